#!/usr/bin/env python3
"""Pyramid layer down against independent peers, through the shared library,
on scikit-image photographs (and random images for 8u): the smoothing as
scipy.ndimage.correlate1d with a mirrored border (reflection without repeating
the edge pixel, OpenCV's BORDER_REFLECT_101) along both axes in float64, then
every second pixel of every second row at rate 2 (what cv2.pyrDown computes
for 1-4-6-4-1), or scipy.ndimage.map_coordinates (linear, edge repeated) at
j * rate for other rates.

Usage: peers_down.py <library> <type>, the type 8u, 16u or 32f.
  8u   taps as the record holds them (normalised to 8192), rate 2, within one level;
  16u  taps normalised to 4096, several rates, photographs x 257, within one level;
  32f  exact normalised taps, 32- and 64-bit sizes, within a few float ulp per
       tap of the value range.
Exits 77 (skipped) without the peers.
"""
import ctypes
import sys

from peer_support import F, I, ImageSize, ImageSizeL, L, P, failures, finish, lib, need, ptr

np, ndimage, data = need("numpy", "scipy.ndimage", "skimage.data")
TYPE = sys.argv[2]
DTYPE = {"8u": np.uint8, "16u": np.uint16, "32f": np.float32}[TYPE]
TAP_TYPE = np.float32 if TYPE == "32f" else np.int16
# Integer specs hold the taps as int(t * 16384 / sum) >> shift, summing to 16384 >> shift.
TAP_SHIFT = {"8u": 1, "16u": 2}.get(TYPE)

for ch in ("C1R", "C3R"):
    getattr(lib, f"oxviPyramidLayerDownGetSize_{TYPE}_{ch}").argtypes = [ImageSize, F, I, P, P]
    getattr(lib, f"oxviPyramidLayerDownInit_{TYPE}_{ch}").argtypes = [P, ImageSize, F, P, I, I, P, P]
    getattr(lib, f"oxviPyramidLayerDown_{TYPE}_{ch}").argtypes = [P, I, ImageSize, P, I, ImageSize, P]
if TYPE == "32f":
    lib.oxviPyramidLayerDownGetSize_32f_C1R_L.argtypes = [P, F, I, P, P]
    lib.oxviPyramidLayerDownInit_32f_C1R_L.argtypes = [P, P, F, P, I, I, P, P]
    lib.oxviPyramidLayerDown_32f_C1R_L.argtypes = [P, L, P, P, L, P, P]
lib.oxviGetPyramidDownROI.argtypes = [ImageSize, P, F]
lib.oxviGetPyramidDownROI.restype = I

def layer_down(img, taps, rate, sizes_l=False):
    """The library's next level of an image (h x w or h x w x 3)."""
    h, w = img.shape[:2]
    ch = "C3R" if img.ndim == 3 else "C1R"
    k = len(taps)
    t = np.array(taps, TAP_TYPE)
    roi = ImageSize(w, h)
    d = ImageSize()
    lib.oxviGetPyramidDownROI(roi, ctypes.byref(d), rate)
    src = np.ascontiguousarray(img, DTYPE)
    dst = np.zeros((d.height, d.width) + img.shape[2:], DTYPE)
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
        st = getattr(lib, f"oxviPyramidLayerDownGetSize_{TYPE}_{ch}")(roi, rate, k, ctypes.byref(spec_size),
                                                                      ctypes.byref(buf_size))
        assert st == 0, st
        mem = np.zeros(spec_size.value + 8, np.uint8)
        buf = np.zeros(max(buf_size.value, 1), np.uint8)
        st = getattr(lib, f"oxviPyramidLayerDownInit_{TYPE}_{ch}")(ctypes.byref(spec), roi, rate, ptr(t), k, 2,
                                                                   ptr(mem), ptr(buf))
        assert st >= 0, st
        st = getattr(lib, f"oxviPyramidLayerDown_{TYPE}_{ch}")(ptr(src), src.strides[0], roi, ptr(dst),
                                                               dst.strides[0], d, spec)
    assert st == 0, st
    return dst


def weights(taps):
    """The normalised taps the library smooths with, as float64 weights."""
    h = len(taps) // 2
    if TAP_SHIFT is None:
        first = np.array(taps[:h + 1], np.float64)
        full = np.concatenate([first, first[:h][::-1]])
        return full / (full[h] + 2 * full[:h].sum())
    s = taps[h] + 2 * sum(taps[:h])
    q = [int(t * 16384 / s) >> TAP_SHIFT for t in taps[:h + 1]]  # truncating division, floor shift
    full = q[:h] + [q[h]] + q[:h][::-1]
    return np.array(full, np.float64) / (16384 >> TAP_SHIFT)


def reference(img, taps, rate, shape):
    wts = weights(taps)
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


camera, astronaut = data.camera(), data.astronaut()
images = [("camera", camera), ("astronaut", astronaut), ("camera crop", camera[3:70, 5:91]),
          ("astronaut crop", astronaut[100:111, 200:229])]
if TYPE == "8u":
    rng = np.random.default_rng(5)
    images += [("noise", rng.integers(0, 256, (97, 133), dtype=np.uint8)),
               ("noise C3", rng.integers(0, 256, (61, 90, 3), dtype=np.uint8))]
    cases = [(t, 2.0) for t in ([1, 4, 6, 4, 1], [1, 2, 3, 2, 1], [1, 2, 1], [1, 6, 15, 20, 15, 6, 1])]
elif TYPE == "16u":
    images = [(n, img.astype(np.uint16) * 257) for n, img in images]
    cases = [([1, 4, 6, 4, 1], 2.0), ([1, 6, 15, 20, 15, 6, 1], 2.0), ([1, 2, 1], 1.5),
             ([1, 4, 6, 4, 1], 1.5), ([1, 3, 8, 14, 17, 14, 8, 3, 1], 3.7), ([1, 4, 6, 4, 1], 1.1)]
else:
    scaled = {"camera": camera.astype(np.float32) / 255.0,
              "astronaut": astronaut.astype(np.float32) * 3.0 - 100.0}
    images = [("camera", scaled["camera"]), ("astronaut", scaled["astronaut"]),
              ("camera crop", scaled["camera"][3:70, 5:91]),
              ("astronaut crop", scaled["astronaut"][100:111, 200:229])]
    cases = [([1, 4, 6, 4, 1], 2.0), ([1, 2, 1], 2.0), ([1, 6, 15, 20, 15, 6, 1], 2.0),
             ([1, 2, 3, 8, 14, 17, 20, 17, 14, 8, 3, 2, 1], 2.0), ([1, 4, 6, 4, 1], 1.5),
             ([1, 3, 8, 14, 17, 14, 8, 3, 1], 3.7)]

eps = float(np.finfo(np.float32).eps)
for name, img in images:
    value_range = float(np.abs(img.astype(np.float64)).max())
    for taps, rate in cases:
        for sizes_l in ((False, True) if TYPE == "32f" and img.ndim == 2 else (False,)):
            got = layer_down(img, taps, rate, sizes_l).astype(np.float64)
            want = reference(img, taps, rate, got.shape)
            if TYPE == "32f":
                tol = 4 * (len(taps) + 2) * eps * value_range
                diff = np.abs(got - want).max()
            else:
                tol = 1
                diff = np.abs(got - np.clip(np.round(want), 0, np.iinfo(DTYPE).max)).max()
            if diff > tol:
                failures.append(f"{name} k{len(taps)} rate {rate} L {sizes_l}: max difference {diff} > {tol}")

finish(f"{TYPE}: 0 failures")
