#!/usr/bin/env python3
"""Pyramid layer down (32f, one and three channels, 32- and 64-bit sizes)
against independent peers, through the shared library, on scikit-image
photographs as floats: the smoothing as scipy.ndimage.correlate1d with a
mirrored border (reflection without repeating the edge pixel) along both
axes in float64 with the normalised taps, then every second pixel of every
second row at rate 2, or scipy.ndimage.map_coordinates (linear, edge
repeated) at j * rate for other rates.  Within a few float ulp per tap of
the value range.  Exits 77 (skipped) without the peers.
"""
import ctypes
import sys

try:
    import numpy as np
    from scipy import ndimage
    from skimage import data
except ImportError as e:  # pragma: no cover
    print("peers not installed:", e)
    sys.exit(77)


class ImageSize(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32)]


class ImageSizeL(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int64), ("height", ctypes.c_int64)]


lib = ctypes.CDLL(sys.argv[1])
P = ctypes.c_void_p
I = ctypes.c_int32
L = ctypes.c_int64
F = ctypes.c_float
for ch in ("C1R", "C3R"):
    getattr(lib, "oxviPyramidLayerDownGetSize_32f_" + ch).argtypes = [ImageSize, F, I, P, P]
    getattr(lib, "oxviPyramidLayerDownInit_32f_" + ch).argtypes = [P, ImageSize, F, P, I, I, P, P]
    getattr(lib, "oxviPyramidLayerDown_32f_" + ch).argtypes = [P, I, ImageSize, P, I, ImageSize, P]
lib.oxviPyramidLayerDownGetSize_32f_C1R_L.argtypes = [P, F, I, P, P]
lib.oxviPyramidLayerDownInit_32f_C1R_L.argtypes = [P, P, F, P, I, I, P, P]
lib.oxviPyramidLayerDown_32f_C1R_L.argtypes = [P, L, P, P, L, P, P]
lib.oxviGetPyramidDownROI.argtypes = [ImageSize, P, F]

failures = []


def ptr(a):
    return a.ctypes.data_as(ctypes.c_void_p)


def layer_down(img, taps, rate, sizes_l=False):
    """The library's next level of a 32f image (h x w or h x w x 3)."""
    h, w = img.shape[:2]
    ch = "C3R" if img.ndim == 3 else "C1R"
    k = len(taps)
    t = np.array(taps, np.float32)
    roi = ImageSize(w, h)
    d = ImageSize()
    lib.oxviGetPyramidDownROI(roi, ctypes.byref(d), rate)
    src = np.ascontiguousarray(img, np.float32)
    dst = np.zeros((d.height, d.width) + img.shape[2:], np.float32)
    spec = ctypes.c_void_p()
    if sizes_l:
        roil, dl = ImageSizeL(w, h), ImageSizeL(d.width, d.height)
        spec_size, buf_size = ctypes.c_int64(0), ctypes.c_int64(0)
        assert lib.oxviPyramidLayerDownGetSize_32f_C1R_L(ctypes.byref(roil), rate, k, ctypes.byref(spec_size),
                                                         ctypes.byref(buf_size)) == 0
        mem = np.zeros(spec_size.value + 8, np.uint8)
        buf = np.zeros(max(buf_size.value, 1), np.uint8)
        assert lib.oxviPyramidLayerDownInit_32f_C1R_L(ctypes.byref(spec), ctypes.byref(roil), rate, ptr(t), k, 2,
                                                      ptr(mem), ptr(buf)) >= 0
        st = lib.oxviPyramidLayerDown_32f_C1R_L(ptr(src), src.strides[0], ctypes.byref(roil), ptr(dst),
                                                dst.strides[0], ctypes.byref(dl), spec)
    else:
        spec_size, buf_size = ctypes.c_int32(0), ctypes.c_int32(0)
        assert getattr(lib, "oxviPyramidLayerDownGetSize_32f_" + ch)(roi, rate, k, ctypes.byref(spec_size),
                                                                     ctypes.byref(buf_size)) == 0
        mem = np.zeros(spec_size.value + 8, np.uint8)
        buf = np.zeros(max(buf_size.value, 1), np.uint8)
        assert getattr(lib, "oxviPyramidLayerDownInit_32f_" + ch)(ctypes.byref(spec), roi, rate, ptr(t), k, 2,
                                                                  ptr(mem), ptr(buf)) >= 0
        st = getattr(lib, "oxviPyramidLayerDown_32f_" + ch)(ptr(src), src.strides[0], roi, ptr(dst),
                                                            dst.strides[0], d, spec)
    assert st == 0, st
    return dst


def reference(img, taps, rate, shape):
    k = len(taps)
    h = k // 2
    first = np.array(taps[:h + 1], np.float64)
    wts = np.concatenate([first, first[:h][::-1]])
    wts /= wts[h] + 2 * wts[:h].sum()
    planes = img[..., None] if img.ndim == 2 else img
    out = []
    for c in range(planes.shape[2]):
        p = planes[..., c].astype(np.float64)
        p = ndimage.correlate1d(p, wts, axis=1, mode="mirror")
        p = ndimage.correlate1d(p, wts, axis=0, mode="mirror")
        if abs(rate - 2.0) <= 2e-5:
            out.append(p[::2, ::2][:shape[0], :shape[1]])
        else:
            ys, xs = np.mgrid[0:shape[0], 0:shape[1]]
            r = np.float32(rate)
            out.append(ndimage.map_coordinates(p, [ys * np.float64(r), xs * np.float64(r)], order=1,
                                               mode="nearest"))
    res = np.stack(out, axis=-1)
    return res[..., 0] if img.ndim == 2 else res


camera = data.camera().astype(np.float32) / 255.0
astronaut = data.astronaut().astype(np.float32) * 3.0 - 100.0
cases = [
    ([1, 4, 6, 4, 1], 2.0),
    ([1, 2, 1], 2.0),
    ([1, 6, 15, 20, 15, 6, 1], 2.0),
    ([1, 2, 3, 8, 14, 17, 20, 17, 14, 8, 3, 2, 1], 2.0),
    ([1, 4, 6, 4, 1], 1.5),
    ([1, 3, 8, 14, 17, 14, 8, 3, 1], 3.7),
]
eps = float(np.finfo(np.float32).eps)
for name, img in (("camera", camera), ("astronaut", astronaut), ("camera crop", camera[3:70, 5:91]),
                  ("astronaut crop", astronaut[100:111, 200:229])):
    value_range = float(np.abs(img).max())
    for taps, rate in cases:
        for sizes_l in ((False, True) if img.ndim == 2 else (False,)):
            got = layer_down(img, taps, rate, sizes_l)
            want = reference(img, taps, rate, got.shape)
            diff = np.abs(got.astype(np.float64) - want).max()
            tol = 4 * (len(taps) + 2) * eps * value_range
            if diff > tol:
                failures.append(f"{name} k{len(taps)} rate {rate} L {sizes_l}: max difference {diff} > {tol}")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
