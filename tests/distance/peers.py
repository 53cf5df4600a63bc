#!/usr/bin/env python3
"""Distance transforms against scipy.ndimage through the shared library.

- distance_transform_cdt: the taxicab and chessboard metrics equal our 3x3
  chamfer transforms with the integer weights (1, 2) and (1, 1), in the 16u,
  8u and 32f forms (8u where no distance passes 255).
- distance_transform_edt: our exact Euclidean transform within a relative
  1e-6 on images holding a zero pixel, with steps wider than the rows.

Exits 77 (skipped) without scipy.
"""
import ctypes

from peer_support import ImageSize, I, P, bind, failures, finish, lib, need, ptr

np, ndimage = need("numpy", "scipy.ndimage")
bind({name: [P, I, P, I, ImageSize, P] for name in (
    "oxviDistanceTransform_3x3_8u16u_C1R", "oxviDistanceTransform_3x3_8u_C1R",
    "oxviDistanceTransform_3x3_8u32f_C1R")})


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

lib.oxviTrueDistanceTransformGetBufferSize_8u32f_C1R.argtypes = [ImageSize, P]
lib.oxviTrueDistanceTransformGetBufferSize_8u32f_C1R.restype = I
lib.oxviTrueDistanceTransform_8u32f_C1R.argtypes = [P, I, P, I, ImageSize, P]
lib.oxviTrueDistanceTransform_8u32f_C1R.restype = I


def exact_euclidean(src, pad):
    h, w = src.shape
    wide = np.full((h, w + pad), 77, np.uint8)
    wide[:, :w] = src
    dst = np.zeros((h, w + pad), np.float32)
    size = ctypes.c_int32(0)
    status = lib.oxviTrueDistanceTransformGetBufferSize_8u32f_C1R(ImageSize(w, h), ctypes.byref(size))
    buf = np.zeros(size.value, np.uint8)
    status = status or lib.oxviTrueDistanceTransform_8u32f_C1R(
        ptr(wide), wide.strides[0], ptr(dst), dst.strides[0], ImageSize(w, h), ptr(buf))
    if status != 0:
        failures.append("edt status %d" % status)
    return dst[:, :w]


for (h, w, share) in [(1, 1, 1.0), (1, 40, 0.05), (40, 1, 0.05), (97, 131, 0.001), (240, 320, 0.02),
                      (64, 300, 0.3), (480, 640, 0.0002)]:
    src = np.where(rng.random((h, w)) < share, 0, rng.integers(1, 256, (h, w))).astype(np.uint8)
    src[rng.integers(0, h), rng.integers(0, w)] = 0
    ref = ndimage.distance_transform_edt(src)
    got = exact_euclidean(src, int(rng.integers(0, 5))).astype(np.float64)
    err = np.abs(got - ref) / np.maximum(ref, 1.0)
    if not (err <= 1e-6).all():
        bad = tuple(np.argwhere(err > 1e-6)[0])
        failures.append("edt %dx%d at %s: %r vs %r" % (w, h, bad, got[bad], ref[bad]))

finish("distance peers: all agree")
