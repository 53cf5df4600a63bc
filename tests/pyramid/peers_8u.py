#!/usr/bin/env python3
"""Pyramid layer down (8u, one and three channels) at rate 2 against
independent peers, through the shared library, on scikit-image photographs
and on random images: the smoothing as scipy.ndimage.correlate1d with a
mirrored border (reflection without repeating the edge pixel, OpenCV's
BORDER_REFLECT_101) along both axes in float64, with the taps the library
normalises to 8192, then every second pixel of every second row (what
cv2.pyrDown computes for 1-4-6-4-1), rounded.  Within one level.  Exits 77
(skipped) without the peers.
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


lib = ctypes.CDLL(sys.argv[1])
P = ctypes.c_void_p
I = ctypes.c_int32
F = ctypes.c_float
for ch in ("C1R", "C3R"):
    getattr(lib, "oxviPyramidLayerDownGetSize_8u_" + ch).argtypes = [ImageSize, F, I, P, P]
    getattr(lib, "oxviPyramidLayerDownInit_8u_" + ch).argtypes = [P, ImageSize, F, P, I, I, P, P]
    getattr(lib, "oxviPyramidLayerDown_8u_" + ch).argtypes = [P, I, ImageSize, P, I, ImageSize, P]
lib.oxviGetPyramidDownROI.argtypes = [ImageSize, P, F]
for fn in ("oxviGetPyramidDownROI",):
    getattr(lib, fn).restype = I

failures = []


def ptr(a):
    return a.ctypes.data_as(ctypes.c_void_p)


def layer_down(img, taps, rate):
    """The library's next level of an 8u image (h x w or h x w x 3)."""
    h, w = img.shape[:2]
    ch = "C3R" if img.ndim == 3 else "C1R"
    roi = ImageSize(w, h)
    k = len(taps)
    spec_size, buf_size = ctypes.c_int32(0), ctypes.c_int32(0)
    st = getattr(lib, "oxviPyramidLayerDownGetSize_8u_" + ch)(roi, rate, k, ctypes.byref(spec_size),
                                                                ctypes.byref(buf_size))
    assert st == 0, st
    spec_mem = np.zeros(spec_size.value + 8, np.uint8)
    buf = np.zeros(max(buf_size.value, 1), np.uint8)
    t = np.array(taps, np.int16)
    spec = ctypes.c_void_p()
    st = getattr(lib, "oxviPyramidLayerDownInit_8u_" + ch)(ctypes.byref(spec), roi, rate, ptr(t), k, 2,
                                                             ptr(spec_mem), ptr(buf))
    assert st >= 0, st
    d = ImageSize()
    lib.oxviGetPyramidDownROI(roi, ctypes.byref(d), rate)
    src = np.ascontiguousarray(img)
    dst = np.zeros((d.height, d.width) + img.shape[2:], np.uint8)
    st = getattr(lib, "oxviPyramidLayerDown_8u_" + ch)(ptr(src), src.strides[0], roi, ptr(dst),
                                                        dst.strides[0], d, spec)
    assert st == 0, st
    return dst


def normalised(taps):
    """The taps as the 8u spec holds them (sum about 8192), as weights."""
    k = len(taps)
    h = k // 2
    s = taps[h] + 2 * sum(taps[:h])
    q = [int(t * 16384 / s) >> 1 for t in taps[:h + 1]]  # truncating division, floor shift
    full = q[:h] + [q[h]] + q[:h][::-1]
    return np.array(full, np.float64) / 8192.0


def reference(img, taps, shape):
    """Smoothing in float64 and every second pixel of every second row."""
    wts = normalised(taps)
    planes = img[..., None] if img.ndim == 2 else img
    out = []
    for c in range(planes.shape[2]):
        p = planes[..., c].astype(np.float64)
        p = ndimage.correlate1d(p, wts, axis=1, mode="mirror")
        p = ndimage.correlate1d(p, wts, axis=0, mode="mirror")
        out.append(p[::2, ::2][:shape[0], :shape[1]])
    res = np.stack(out, axis=-1)
    return res[..., 0] if img.ndim == 2 else res


camera = data.camera()
astronaut = data.astronaut()
rng = np.random.default_rng(5)
noise = rng.integers(0, 256, (97, 133), dtype=np.uint8)
noise3 = rng.integers(0, 256, (61, 90, 3), dtype=np.uint8)
kernels = [[1, 4, 6, 4, 1], [1, 2, 3, 2, 1], [1, 2, 1], [1, 6, 15, 20, 15, 6, 1]]
for name, img in (("camera", camera), ("astronaut", astronaut), ("camera crop", camera[3:70, 5:91]),
                  ("astronaut crop", astronaut[100:111, 200:229]), ("noise", noise), ("noise C3", noise3)):
    for taps in kernels:
        got = layer_down(img, taps, 2.0)
        want = reference(img, taps, got.shape)
        diff = np.abs(got.astype(np.float64) - np.clip(np.round(want), 0, 255)).max()
        if diff > 1:
            failures.append(f"{name} k{len(taps)}: max difference {diff}")

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
