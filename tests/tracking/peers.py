#!/usr/bin/env python3
"""Sub-pixel sampling and line sampling against independent peers, through
the shared library: scipy.ndimage.map_coordinates (bilinear, edge replicated)
for the 16u copies and windows and the scaled 8u -> 16u forms, and
skimage.draw.line for the line pixels (equal except where a line passes
exactly half way between two pixels).  Exits 77 (skipped) without the peers.
"""
import ctypes

from peer_support import F, I, ImageSize, P, bind, check, finish, lib, need, ptr

np, ndimage, draw = need("numpy", "scipy.ndimage", "skimage.draw")


class ImagePoint(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32)]


class ImagePointF(ctypes.Structure):
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float)]


bind({
    "oxviCopySubpix_16u_C1R": [P, I, P, I, ImageSize, F, F],
    "oxviCopySubpix_16u32f_C1R": [P, I, P, I, ImageSize, F, F],
    "oxviCopySubpix_8u16u_C1R_Sfs": [P, I, P, I, ImageSize, F, F, I],
    "oxviCopySubpixIntersect_16u_C1R": [P, I, ImageSize, P, I, ImageSize, ImagePointF, P, P],
    "oxviCopySubpixIntersect_16u32f_C1R": [P, I, ImageSize, P, I, ImageSize, ImagePointF, P, P],
    "oxviCopySubpixIntersect_8u16u_C1R_Sfs": [P, I, ImageSize, P, I, ImageSize, ImagePointF, P, P, I],
    "oxviSampleLine_8u_C1R": [P, I, ImageSize, P, ImagePoint, ImagePoint],
})


rng = np.random.default_rng(7)
H, W = 60, 80
yy, xx = np.mgrid[0:H, 0:W]
smooth = 0.5 + 0.35 * np.sin(xx * 0.23 + yy * 0.11) + 0.1 * rng.random((H, W))
img16 = np.ascontiguousarray(np.clip(smooth * 65535, 0, 65535).astype(np.uint16))
img8 = np.ascontiguousarray(np.clip(smooth * 255, 0, 255).astype(np.uint8))


def sample(img, x0, y0, w, h):
    """map_coordinates at (y0 + j, x0 + i), bilinear, edge replicated."""
    ys, xs = np.mgrid[0:h, 0:w]
    return ndimage.map_coordinates(img.astype(np.float64), [ys + y0, xs + x0], order=1,
                                   mode="nearest")


# Sub-pixel copies from inside the image.
for (x0, y0, w, h, dx, dy) in [(3, 4, 40, 30, 0.3, 0.7), (10, 2, 65, 9, 0.5, 0.25),
                                (0, 0, 79, 59, 0.9, 0.1)]:
    ref = sample(img16, x0 + dx, y0 + dy, w, h)
    src = img16[y0:, x0:]
    out = np.zeros((h, w), np.uint16)
    outf = np.zeros((h, w), np.float32)
    st = lib.oxviCopySubpix_16u_C1R(ptr(src), img16.strides[0], ptr(out), out.strides[0],
                                    ImageSize(w, h), dx, dy)
    check(st == 0 and np.abs(out.astype(np.float64) - ref).max() <= 1, f"16u copy {x0},{y0}")
    st = lib.oxviCopySubpix_16u32f_C1R(ptr(src), img16.strides[0], ptr(outf), outf.strides[0],
                                       ImageSize(w, h), dx, dy)
    check(st == 0 and np.abs(outf - ref).max() <= 0.05, f"16u32f copy {x0},{y0}")
    ref8 = sample(img8, x0 + dx, y0 + dy, w, h)
    src8 = img8[y0:, x0:]
    st = lib.oxviCopySubpix_8u16u_C1R_Sfs(ptr(src8), img8.strides[0], ptr(out), out.strides[0],
                                          ImageSize(w, h), dx, dy, -7)
    check(st == 0 and np.abs(out.astype(np.float64) - 128 * ref8).max() <= 7, f"8u16u copy {x0},{y0}")

# Windows inside and across the edges (edge replication is map_coordinates' "nearest").
for (cx, cy, w, h) in [(40.3, 30.6, 21, 21), (1.2, 2.7, 21, 21), (78.6, 58.9, 31, 31),
                       (-6.5, 30.25, 11, 9), (40.0, 70.0, 15, 15), (39.9, 29.1, 100, 80)]:
    vx, vy = cx - (w - 1) * 0.5, cy - (h - 1) * 0.5
    ref = sample(img16, vx, vy, w, h)
    ref8 = sample(img8, vx, vy, w, h)
    out = np.zeros((h, w), np.uint16)
    outf = np.zeros((h, w), np.float32)
    lo, hi = ImagePoint(), ImagePoint()
    args = (ImageSize(W, H),)
    st = lib.oxviCopySubpixIntersect_16u_C1R(ptr(img16), img16.strides[0], ImageSize(W, H),
                                             ptr(out), out.strides[0], ImageSize(w, h),
                                             ImagePointF(cx, cy), ctypes.byref(lo), ctypes.byref(hi))
    check(st == 0 and np.abs(out.astype(np.float64) - ref).max() <= 1, f"16u window {cx},{cy}")
    st = lib.oxviCopySubpixIntersect_16u32f_C1R(ptr(img16), img16.strides[0], ImageSize(W, H),
                                                ptr(outf), outf.strides[0], ImageSize(w, h),
                                                ImagePointF(cx, cy), ctypes.byref(lo),
                                                ctypes.byref(hi))
    check(st == 0 and np.abs(outf - ref).max() <= 0.05, f"16u32f window {cx},{cy}")
    st = lib.oxviCopySubpixIntersect_8u16u_C1R_Sfs(ptr(img8), img8.strides[0], ImageSize(W, H),
                                                   ptr(out), out.strides[0], ImageSize(w, h),
                                                   ImagePointF(cx, cy), ctypes.byref(lo),
                                                   ctypes.byref(hi), -7)
    check(st == 0 and np.abs(out.astype(np.float64) - 128 * ref8).max() <= 7,
          f"8u16u window {cx},{cy}")

# Line pixels against skimage.draw.line: the same, except at exact ties.
codes = np.arange(W * H, dtype=np.int64).reshape(H, W)
lineImg = np.ascontiguousarray((codes % 251).astype(np.uint8))
pts = [(int(x), int(y)) for x, y in zip(rng.integers(0, W, 40), rng.integers(0, H, 40))]
pts += [(0, 0), (W - 1, H - 1), (4, 2), (0, 2), (10, 10)]
for (x1, y1) in pts:
    for (x2, y2) in pts[::3]:
        rr, cc = draw.line(y1, x1, y2, x2)
        n = max(abs(x2 - x1), abs(y2 - y1))
        m = min(abs(x2 - x1), abs(y2 - y1))
        out = np.zeros(n + 1, np.uint8)
        st = lib.oxviSampleLine_8u_C1R(ptr(lineImg), W, ImageSize(W, H), ptr(out),
                                       ImagePoint(x1, y1), ImagePoint(x2, y2))
        check(st == 0 and len(rr) == n + 1, f"line {x1},{y1} -> {x2},{y2}: count")
        for k in range(min(n + 1, len(rr))):
            if out[k] != lineImg[rr[k], cc[k]]:
                tie = n > 0 and (2 * m * k) % (2 * n) == n
                check(tie, f"line {x1},{y1} -> {x2},{y2}: pixel {k}")

finish("sub-pixel and line peers agree")
