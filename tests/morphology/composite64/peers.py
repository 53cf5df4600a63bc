#!/usr/bin/env python3
"""Composite morphology with 64-bit sizes against an independent peer,
through the shared library.  scipy reflects the footprint in its dilation and
not in its erosion, so: grey_opening with the caller's mask (erosion by the
mask, dilation by its turn), grey_closing and morphological_gradient with the
mask turned by 180 degrees (fp[::-1, ::-1]: dilation by the mask as given,
erosion by its turn); top-hats formed from the opening and closing in wide
integers and clipped at 0, the gradient's difference clipped at 0 for 8u and
16u; all with mode='nearest' (a replicated border).  Identical results are
required.  Exits 77 (skipped) without the peer.
"""
import ctypes

from peer_support import I, ImageSizeL, L, P, bind, failures, finish, lib, need, ptr

np, ndimage = need("numpy", "scipy.ndimage")

U = ctypes.c_uint32
bind({name: [P, P, I, I, P] for name in ("oxviMorphGetSpecSize_L", "oxviMorphGetBufferSize_L")})
bind({"oxviMorphInit_L": [P, P, P, I, I, P]})

TYPES = {"8u": (np.uint8, 1), "16u": (np.uint16, 5), "16s": (np.int16, 7), "32f": (np.float32, 13)}
OPS = ("Open", "Close", "Tophat", "Blackhat", "Gradient")
bind({"oxviMorph%s_%s_C1R_L" % (op, t): [P, L, P, L, P, U, P, P, P] for op in OPS for t in TYPES})

BORDER_REPLICATE = 1


def ours(op, t, img, mask):
    h, w = img.shape
    roi, msize = ImageSizeL(w, h), ImageSizeL(mask.shape[1], mask.shape[0])
    code = TYPES[t][1]
    spec_size, buf_size = L(0), L(0)
    assert lib.oxviMorphGetSpecSize_L(ctypes.byref(roi), ctypes.byref(msize), code, 1, ctypes.byref(spec_size)) == 0
    assert lib.oxviMorphGetBufferSize_L(ctypes.byref(roi), ctypes.byref(msize), code, 1, ctypes.byref(buf_size)) == 0
    spec = np.zeros(spec_size.value, np.uint8)
    buf = np.zeros(buf_size.value, np.uint8)
    m = np.ascontiguousarray(mask.astype(np.uint8))
    assert lib.oxviMorphInit_L(ctypes.byref(roi), ptr(m), ctypes.byref(msize), code, 1, ptr(spec)) == 0
    out = np.zeros_like(img)
    fn = getattr(lib, "oxviMorph%s_%s_C1R_L" % (op, t))
    st = fn(ptr(img), img.strides[0], ptr(out), out.strides[0], ctypes.byref(roi), BORDER_REPLICATE, None,
            ptr(spec), ptr(buf))
    assert st == 0, (op, t, st)
    return out


def difference(t, b, a, clamp):
    """b - a as the library forms it."""
    dtype = TYPES[t][0]
    if t == "32f":
        d = b.astype(np.float32) - a.astype(np.float32)
        return np.maximum(d, np.float32(0)) if clamp else d
    d = b.astype(np.int64) - a.astype(np.int64)
    info = np.iinfo(dtype)
    d = np.clip(d, info.min, info.max)
    return (np.maximum(d, 0) if clamp else d).astype(dtype)


def peer(op, t, img, mask):
    fp = mask != 0
    turned = fp[::-1, ::-1]
    if op == "Open":
        return ndimage.grey_opening(img, footprint=fp, mode="nearest")
    if op == "Close":
        return ndimage.grey_closing(img, footprint=turned, mode="nearest")
    if op == "Tophat":
        return difference(t, img, ndimage.grey_opening(img, footprint=fp, mode="nearest"), True)
    if op == "Blackhat":
        return difference(t, ndimage.grey_closing(img, footprint=turned, mode="nearest"), img, True)
    d = ndimage.grey_dilation(img, footprint=turned, mode="nearest")
    e = ndimage.grey_erosion(img, footprint=turned, mode="nearest")
    return difference(t, d, e, False)


rng = np.random.default_rng(21)
masks = [np.ones((3, 3)), np.ones((5, 3)),
         np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]]),
         np.array([[1, 0, 0], [1, 1, 0], [1, 1, 1]]),
         np.array([[0, 0, 1]]),
         np.array([[1, 0, 1, 1, 0]]),
         (rng.random((5, 7)) < 0.5).astype(np.uint8)]
cases = 0
for t, (dtype, _) in TYPES.items():
    if t == "32f":
        img = rng.uniform(-1000, 1000, size=(23, 37)).astype(np.float32)
    else:
        info = np.iinfo(dtype)
        img = rng.integers(info.min, int(info.max) + 1, size=(23, 37)).astype(dtype)
    for mask in masks:
        if not mask.any():
            continue
        for op in OPS:
            got = ours(op, t, img, mask)
            want = peer(op, t, img, mask)
            cases += 1
            if not np.array_equal(got, want):
                failures.append((op, t, mask.tolist(), int(np.sum(got != want))))

finish("%d cases" % cases, most=len(failures))
