#!/usr/bin/env python3
"""Watershed of 8u and 32f sources against skimage.segmentation.watershed.

Both grow the markers over the source in the order of its levels, but they
break ties differently, so only the pixels whose result is unambiguous are
compared: those whose least bottleneck (the least, over paths from a
label's markers through unlabelled pixels, of the largest source value met,
the marker's own included) is attained by one label alone.  Queue mode
with norm 1 and 0 against connectivity 1 and 2; distance mode with every
norm (0 and 2 grow over 8 neighbours, 1 and 3 over 4).  Random images of
few and of many levels, smooth images, 8u and 16u markers.  The 32f
watershed (every norm, no border flags) on the same images as floats and
on finite random floats.  Exits 77 (skipped) without the peers.
"""
import ctypes
import heapq

from peer_support import I, ImageSize, P, bind, failures, finish, lib, need, ptr

np, segmentation = need("numpy", "skimage.segmentation")
watershed = segmentation.watershed
for name in ("8u16u", "8u", "32f16u"):
    bind({"oxviSegmentWatershedGetBufferSize_%s_C1R" % name: [ImageSize, P],
          "oxviSegmentWatershed_%s_C1IR" % name: [P, I, P, I, ImageSize, I, I, P]})


def segment(src, markers, norm, flag):
    h, w = src.shape
    name = "8u16u" if markers.dtype == np.uint16 else "8u"
    size = ctypes.c_int32(0)
    q = getattr(lib, "oxviSegmentWatershedGetBufferSize_%s_C1R" % name)
    assert q(ImageSize(w, h), ctypes.byref(size)) == 0
    buf = np.zeros(size.value, np.uint8)
    out = np.ascontiguousarray(markers.copy())
    src = np.ascontiguousarray(src)
    f = getattr(lib, "oxviSegmentWatershed_%s_C1IR" % name)
    st = f(ptr(src), w, ptr(out), w * out.itemsize, ImageSize(w, h), norm, flag, ptr(buf))
    assert st == 0, st
    return out


def segment32f(src, markers, norm, flag=0x2):
    h, w = src.shape
    size = ctypes.c_int32(0)
    assert lib.oxviSegmentWatershedGetBufferSize_32f16u_C1R(ImageSize(w, h), ctypes.byref(size)) == 0
    buf = np.zeros(size.value, np.uint8)
    out = np.ascontiguousarray(markers.astype(np.uint16))
    src = np.ascontiguousarray(src.astype(np.float32))
    st = lib.oxviSegmentWatershed_32f16u_C1IR(ptr(src), 4 * w, ptr(out), 2 * w, ImageSize(w, h),
                                              norm, flag, ptr(buf))
    assert st == 0, st
    return out


def unique_bottleneck(src, markers, eight):
    h, w = src.shape
    steps = [(-1, 0), (1, 0), (0, -1), (0, 1)]
    if eight:
        steps += [(-1, -1), (1, -1), (-1, 1), (1, 1)]
    best = np.full((h, w), np.inf)
    who = np.full((h, w), -1, np.int64)
    for l in np.unique(markers[markers != 0]):
        cost = np.full((h, w), np.inf)
        heap = []
        for y, x in zip(*np.nonzero(markers == l)):
            cost[y, x] = src[y, x]
            heap.append((float(src[y, x]), int(y), int(x)))
        heapq.heapify(heap)
        while heap:
            c, y, x = heapq.heappop(heap)
            if c != cost[y, x]:
                continue
            for dx, dy in steps:
                nx, ny = x + dx, y + dy
                if 0 <= nx < w and 0 <= ny < h and markers[ny, nx] == 0:
                    nc = max(c, float(src[ny, nx]))
                    if nc < cost[ny, nx]:
                        cost[ny, nx] = nc
                        heapq.heappush(heap, (nc, ny, nx))
        lower = cost < best
        tie = (cost == best) & (cost < np.inf)
        who[lower] = l
        who[tie & ~lower] = -1
        best = np.minimum(best, cost)
    who[markers != 0] = markers[markers != 0]
    return who


def smooth(rng, w, h):
    y, x = np.mgrid[0:h, 0:w]
    v = np.zeros((h, w))
    for _ in range(6):
        cx, cy, r = rng.uniform(0, w), rng.uniform(0, h), rng.uniform(3, 12)
        v += np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * r * r)) * rng.uniform(-1, 1)
    v = (v - v.min()) / max(1e-9, v.max() - v.min()) * 255
    return v.astype(np.uint8)


rng = np.random.default_rng(50)
compared = 0
for case in range(24):
    w, h = int(rng.integers(4, 48)), int(rng.integers(3, 40))
    kind = case % 3
    if kind == 0:
        src = (rng.integers(0, 4, (h, w)) * 80).astype(np.uint8)
    elif kind == 1:
        src = rng.integers(0, 256, (h, w)).astype(np.uint8)
    else:
        src = smooth(rng, w, h)
    markers = np.zeros((h, w), np.int64)
    for i in range(int(rng.integers(2, 9))):
        markers[rng.integers(0, h), rng.integers(0, w)] = 1 + int(rng.integers(0, 200))
    for dtype in (np.uint16, np.uint8):
        mk = markers.astype(dtype)
        runs = [(1, 0x1, False), (0, 0x1, True)]
        runs += [(n, 0x2, n in (0, 2)) for n in range(4)]
        for norm, flag, eight in runs:
            got = segment(src, mk, norm, flag)
            unique = unique_bottleneck(src, markers, eight)
            sel = unique > 0
            compared += int(sel.sum())
            if flag == 0x1:
                peer = watershed(src, markers, connectivity=2 if eight else 1)
                psel = sel & (peer == unique)
                if not np.array_equal(peer[sel], unique[sel]):
                    failures.append("skimage disagrees with the bottleneck: case %d" % case)
                if not np.array_equal(got[psel], peer[psel]):
                    failures.append("queue norm %d case %d %s: %d pixels differ from skimage"
                                    % (norm, case, dtype.__name__,
                                       int((got[psel] != peer[psel]).sum())))
            if not np.array_equal(got[sel].astype(np.int64), unique[sel]):
                failures.append("%s norm %d case %d %s: %d pixels differ"
                                % ("queue" if flag == 1 else "distance", norm, case,
                                   dtype.__name__, int((got[sel] != unique[sel]).sum())))
            if np.any(got == 0):
                failures.append("unlabelled pixels left: case %d" % case)

# The 32f watershed: the same kinds of images as floats, and finite random
# floats of either sign.
compared32 = 0
for case in range(18):
    w, h = int(rng.integers(1, 40)), int(rng.integers(1, 32))
    kind = case % 3
    if kind == 0:
        src = (rng.integers(0, 5, (h, w)) * 0.25 - 0.5).astype(np.float32)
    elif kind == 1:
        src = rng.uniform(-1e3, 1e3, (h, w)).astype(np.float32)
    else:
        src = smooth(rng, w, h).astype(np.float32) / 7
    markers = np.zeros((h, w), np.int64)
    for i in range(int(rng.integers(1, 8))):
        markers[rng.integers(0, h), rng.integers(0, w)] = 1 + int(rng.integers(0, 60000))
    src64 = src.astype(np.float64)
    for norm in range(4):
        eight = norm in (0, 2) and w > 1
        got = segment32f(src, markers, norm).astype(np.int64)
        unique = unique_bottleneck(src64, markers, eight)
        sel = unique > 0
        compared32 += int(sel.sum())
        peer = watershed(src64, markers, connectivity=2 if eight else 1)
        psel = sel & (peer == unique)
        if not np.array_equal(peer[sel], unique[sel]):
            failures.append("skimage disagrees with the bottleneck: 32f case %d" % case)
        if not np.array_equal(got[psel], peer[psel]):
            failures.append("32f norm %d case %d: %d pixels differ from skimage"
                            % (norm, case, int((got[psel] != peer[psel]).sum())))
        if not np.array_equal(got[sel], unique[sel]):
            failures.append("32f norm %d case %d: %d pixels differ from the bottleneck"
                            % (norm, case, int((got[sel] != unique[sel]).sum())))
        if np.any(got == 0):
            failures.append("unlabelled pixels left: 32f case %d" % case)

print("compared %d pixels (8u), %d (32f)" % (compared, compared32))
finish("watershed peers: all agree")
