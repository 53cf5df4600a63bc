#!/usr/bin/env python3
"""Reconstruction against an independent peer, through the shared library:
skimage.morphology.reconstruction(seed, limit, method, footprint) with the
cross of scipy.ndimage.generate_binary_structure(2, 1) for NormKindL1 and the
square (2, 2) for NormKindInf, and the seed np.minimum(marker, limit)
(dilation) or np.maximum(marker, limit) (erosion): identical values for 8u,
16u, 32f and 64f on random images and h-domes.  Exits 77 (skipped) without
the peer.
"""
import ctypes

from peer_support import I, ImageSize, P, bind, failures, finish, lib, need, ptr

np, ndimage, skm = need("numpy", "scipy.ndimage", "skimage.morphology")
reconstruction = skm.reconstruction

bind({"oxviMorphReconstructGetBufferSize": [ImageSize, I, I, P]})
TYPES = {"8u": (np.uint8, 1), "16u": (np.uint16, 5), "32f": (np.float32, 13), "64f": (np.float64, 19)}
bind({"oxviMorphReconstruct%s_%s_C1IR" % (op, sfx): [P, I, P, I, ImageSize, P, I]
      for sfx in TYPES for op in ("Dilate", "Erode")})


def ours(sfx, op, limit, marker, norm):
    h, w = limit.shape
    roi = ImageSize(w, h)
    size = ctypes.c_int32(0)
    assert lib.oxviMorphReconstructGetBufferSize(roi, TYPES[sfx][1], 1, ctypes.byref(size)) == 0
    buf = np.zeros(size.value, np.uint8)
    out = np.ascontiguousarray(marker.copy())
    lim = np.ascontiguousarray(limit)
    fn = getattr(lib, "oxviMorphReconstruct%s_%s_C1IR" % (op, sfx))
    st = fn(ptr(lim), lim.strides[0], ptr(out), out.strides[0], roi, ptr(buf), norm)
    assert st == 0, st
    return out


def peer(op, limit, marker, norm):
    footprint = ndimage.generate_binary_structure(2, 1 if norm == 1 else 2)
    if op == "Dilate":
        seed = np.minimum(marker, limit)
        res = reconstruction(seed, limit, method="dilation", footprint=footprint)
    else:
        seed = np.maximum(marker, limit)
        res = reconstruction(seed, limit, method="erosion", footprint=footprint)
    return res.astype(limit.dtype)


rng = np.random.default_rng(51)
for sfx, (dt, _) in TYPES.items():
    top = {"8u": 255, "16u": 65535}.get(sfx, 1000)
    for (h, w) in [(1, 1), (1, 9), (7, 1), (13, 17), (48, 64), (101, 37)]:
        smooth = ndimage.uniform_filter(rng.random((h, w)), size=5)
        smooth = (smooth - smooth.min()) / max(np.ptp(smooth), 1e-9)
        cases = {
            "random": (rng.integers(0, top, (h, w)).astype(dt), rng.integers(0, top, (h, w)).astype(dt)),
            "h-dome": None,
        }
        limit = (smooth * (top - 40) + 40).astype(dt)
        cases["h-dome"] = (limit, (limit - dt(30)).astype(dt))
        for name, (lim, mark) in cases.items():
            if sfx in ("32f", "64f"):
                lim = lim + dt(0.25)
            for op in ("Dilate", "Erode"):
                m = mark if op == "Dilate" else (lim + (lim - mark) if sfx in ("32f", "64f") else np.maximum(mark, lim))
                m = m.astype(dt)
                for norm in (0, 1):
                    got = ours(sfx, op, lim, m, norm)
                    want = peer(op, lim, m, norm)
                    if not np.array_equal(got, want):
                        bad = np.argwhere(got != want)[0]
                        failures.append("%s %s %s %dx%d norm %d at %s: %s vs %s" % (
                            sfx, op, name, w, h, norm, bad, got[tuple(bad)], want[tuple(bad)]))

finish("0 failures", most=20)
