#!/usr/bin/env python3
"""Chamfer distance transforms against scipy.ndimage.distance_transform_cdt
through the shared library: the taxicab and chessboard metrics equal our 3x3
transforms with the integer weights (1, 2) and (1, 1), in the 16u, 8u and
32f forms (8u where no distance passes 255).  Exits 77 (skipped) without
scipy.
"""
import ctypes
import sys

try:
    import numpy as np
    from scipy import ndimage
except ImportError as e:  # pragma: no cover
    print("peers not installed:", e)
    sys.exit(77)


class ImageSize(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32)]


lib = ctypes.CDLL(sys.argv[1])
P = ctypes.c_void_p
I = ctypes.c_int32
for name in ("oxviDistanceTransform_3x3_8u16u_C1R", "oxviDistanceTransform_3x3_8u_C1R",
             "oxviDistanceTransform_3x3_8u32f_C1R"):
    fn = getattr(lib, name)
    fn.argtypes = [P, I, P, I, ImageSize, P]
    fn.restype = I

failures = []


def ptr(a):
    return a.ctypes.data_as(ctypes.c_void_p)


def ours(src, form, weights):
    h, w = src.shape
    dtype, fn, mtype = {
        "16u": (np.uint16, lib.oxviDistanceTransform_3x3_8u16u_C1R, np.int32),
        "8u": (np.uint8, lib.oxviDistanceTransform_3x3_8u_C1R, np.int32),
        "32f": (np.float32, lib.oxviDistanceTransform_3x3_8u32f_C1R, np.float32),
    }[form]
    dst = np.zeros((h, w), dtype)
    metrics = np.array(weights, mtype)
    status = fn(ptr(src), src.strides[0], ptr(dst), dst.strides[0], ImageSize(w, h), ptr(metrics))
    if status != 0:
        failures.append("%s status %d" % (form, status))
    return dst


rng = np.random.default_rng(11)
for (h, w, share) in [(1, 1, 1.0), (5, 1, 0.3), (1, 9, 0.3), (37, 53, 0.01), (120, 200, 0.002),
                      (64, 300, 0.05), (7, 7, 0.1)]:
    src = np.where(rng.random((h, w)) < share, 0, rng.integers(1, 256, (h, w))).astype(np.uint8)
    if not (src == 0).any():
        src[h // 2, w // 2] = 0
    src = np.ascontiguousarray(src)
    for metric, weights in (("taxicab", (1, 2)), ("chessboard", (1, 1))):
        ref = ndimage.distance_transform_cdt(src, metric=metric).astype(np.int64)
        for form in ("16u", "8u", "32f"):
            got = ours(src, form, weights).astype(np.float64)
            want = np.minimum(ref, 255) if form == "8u" else ref
            if not np.array_equal(got, want):
                bad = np.argwhere(got != want)[0]
                failures.append("%s %s %dx%d at %s: %s vs %s" % (
                    metric, form, w, h, tuple(bad), got[tuple(bad)], want[tuple(bad)]))

if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print("distance peers: all agree")
