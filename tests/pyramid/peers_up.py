#!/usr/bin/env python3
"""Layer up against numpy, through the shared library: the bordered copy that
a generic layer-up run leaves at the start of its spec's work area equals
numpy.pad(mode="reflect") of the source; the results equal a float64 numpy
model of the normalised weighted mean (positions placed in float32 as the
library places them) within 1 for 8u and 16u and 1e-5 relative for 32f.
Specs lie in exactly the reported bytes, ending at an inaccessible page.
Exits 77 (skipped) without numpy.
"""
import ctypes
import mmap

from peer_support import F, I, ImageSize, P, check, finish, lib, need, ptr

np, = need("numpy")
libc = ctypes.CDLL(None, use_errno=True)
libc.mprotect.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
MEMBERS = {  # name: (numpy dtype, channels, tap dtype)
    "8u_C1R": (np.uint8, 1, np.int16), "8u_C3R": (np.uint8, 3, np.int16),
    "16u_C1R": (np.uint16, 1, np.int16), "16u_C3R": (np.uint16, 3, np.int16),
    "32f_C1R": (np.float32, 1, np.float32), "32f_C3R": (np.float32, 3, np.float32),
}
for m in MEMBERS:
    getattr(lib, "oxviPyramidLayerUpGetSize_" + m).argtypes = [ImageSize, F, I, ctypes.POINTER(I)]
    getattr(lib, "oxviPyramidLayerUpInit_" + m).argtypes = [ctypes.POINTER(P), ImageSize, F, P, I, I, P]
    getattr(lib, "oxviPyramidLayerUp_" + m).argtypes = [P, I, ImageSize, P, I, ImageSize, P]
lib.oxviGetPyramidUpROI.argtypes = [ImageSize, ctypes.POINTER(ImageSize), ctypes.POINTER(ImageSize), F]
for fn in ("oxviPyramidLayerUpGetSize_", "oxviPyramidLayerUpInit_", "oxviPyramidLayerUp_"):
    for m in MEMBERS:
        getattr(lib, fn + m).restype = I
lib.oxviGetPyramidUpROI.restype = I

PAGE = mmap.PAGESIZE


class Guarded:
    """n bytes ending at a PROT_NONE page."""

    def __init__(self, n):
        body = (n + PAGE - 1) // PAGE * PAGE
        self.map = mmap.mmap(-1, body + PAGE)
        base = ctypes.addressof(ctypes.c_char.from_buffer(self.map))
        if libc.mprotect(base + body, PAGE, 0) != 0:
            raise OSError(ctypes.get_errno(), "mprotect")
        self.address = base + body - n
        self.n = n

    def bytes(self, offset, count):
        return ctypes.string_at(self.address + offset, count)


def up_range(w, h, rate):
    lo, hi = ImageSize(), ImageSize()
    assert lib.oxviGetPyramidUpROI(ImageSize(w, h), ctypes.byref(lo), ctypes.byref(hi), rate) == 0
    return (lo.width, lo.height), (hi.width, hi.height)


def layer_up(member, src, taps, rate, dw, dh):
    """Runs one member; returns the destination, this spec memory and its record address."""
    dtype, c, tap_type = MEMBERS[member]
    h, w = src.shape[0], src.shape[1]
    size = I()
    k = len(taps)
    st = getattr(lib, "oxviPyramidLayerUpGetSize_" + member)(ImageSize(w, h), rate, k, ctypes.byref(size))
    assert st == 0, (member, st)
    mem = Guarded(size.value)
    t = np.array(taps, dtype=tap_type)
    spec = P()
    st = getattr(lib, "oxviPyramidLayerUpInit_" + member)(ctypes.byref(spec), ImageSize(w, h), rate,
                                                          ptr(t), k, 2, P(mem.address))
    assert st == 0, (member, st)
    dst = np.zeros((dh, dw, c) if c == 3 else (dh, dw), dtype=dtype)
    s = np.ascontiguousarray(src)
    st = getattr(lib, "oxviPyramidLayerUp_" + member)(ptr(s), s.strides[0], ImageSize(w, h), ptr(dst),
                                                      dst.strides[0], ImageSize(dw, dh), spec)
    assert st == 0, (member, st)
    return dst, mem


def stored_taps(member, mem):
    _, _, tap_type = MEMBERS[member]
    rec = mem.bytes(0, 24)
    p_taps = int.from_bytes(rec[0:8], "little")
    k = int.from_bytes(rec[16:20], "little")
    return np.frombuffer(ctypes.string_at(p_taps, k * np.dtype(tap_type).itemsize), dtype=tap_type)


def bordered_copy(member, mem, w, h, k):
    dtype, c, _ = MEMBERS[member]
    work = int.from_bytes(mem.bytes(8, 8), "little")
    half = k // 2
    shape = (h + 2 * half, w + 2 * half) + ((3,) if c == 3 else ())
    n = int(np.prod(shape)) * np.dtype(dtype).itemsize
    return np.frombuffer(ctypes.string_at(work, n), dtype=dtype).reshape(shape)


def weights(n, m, rate, K):
    """[m, n + 2 hk] weights of the bordered positions, positions placed in float32."""
    hk = len(K) // 2
    sigma = 1 if K[0] == 0 else 0
    W = np.zeros((m, n + 2 * hk))
    for s in range(-hk, n + hk):
        x = float(np.float32(s) * np.float32(rate))
        f = int(np.floor(x))
        phi = x - f
        if abs(phi) <= 2.0 ** -126:
            entries = [(f - hk + t, K[t]) for t in range(sigma, 2 * hk - sigma + 1)]
        else:
            entries = [(f - hk + u, phi * K[u - 1] + (1 - phi) * K[u]) for u in range(1, 2 * hk + 1)]
        for d, wt in entries:
            if 0 <= d < m:
                W[d, s + hk] += wt
    return W


def model(src, dw, dh, rate, K):
    K = [float(v) for v in K]
    hk = len(K) // 2
    h, w = src.shape[0], src.shape[1]
    B = np.pad(src.astype(np.float64), ((hk, hk), (hk, hk)) + (((0, 0),) if src.ndim == 3 else ()),
               mode="reflect")
    Wx, Wy = weights(w, dw, rate, K), weights(h, dh, rate, K)
    sx, sy = Wx.sum(axis=1), Wy.sum(axis=1)
    if src.ndim == 3:
        num = np.einsum("ys,stc,xt->yxc", Wy, B, Wx)
        den = np.outer(sy, sx)[:, :, None]
    else:
        num = Wy @ B @ Wx.T
        den = np.outer(sy, sx)
    with np.errstate(invalid="ignore", divide="ignore"):
        out = np.where(den != 0, num / np.where(den != 0, den, 1), 0.0)
    return out


rng = np.random.default_rng(7)
CASES = [  # member, source w x h, kernel, rate
    ("8u_C1R", 7, 5, [1, 2, 1], 1.5), ("8u_C3R", 9, 4, [1, 4, 6, 4, 1], 2.0),
    ("8u_C3R", 3, 6, [1, 2, 3, 4, 3, 2, 1], 3.0), ("8u_C1R", 2, 2, [1, 4, 6, 4, 1], 7.3),
    ("16u_C1R", 6, 6, [0, 1, 2, 1, 0], 1.1), ("16u_C3R", 5, 3, [1, 4, 6, 4, 1], 10.0),
    ("32f_C1R", 8, 3, [1, 3, 1], 2.5), ("32f_C3R", 4, 7, [1, 2, 3, 2, 1], 1.5),
    ("8u_C1R", 1, 4, [1, 2, 3, 4, 5, 4, 3, 2, 1], 2.0), ("32f_C1R", 5, 1, [1, 2, 1], 9.0),
]
for member, w, h, taps, rate in CASES:
    dtype, c, _ = MEMBERS[member]
    shape = (h, w, 3) if c == 3 else (h, w)
    if dtype == np.float32:
        src = rng.uniform(-1, 1, shape).astype(np.float32)
    else:
        src = rng.integers(0, np.iinfo(dtype).max + 1, shape).astype(dtype)
    for end in range(4):
        lo, hi = up_range(w, h, rate)
        dw = hi[0] if end & 1 else lo[0]
        dh = hi[1] if end & 2 else lo[1]
        name = "%s %dx%d -> %dx%d rate %g k %d" % (member, w, h, dw, dh, rate, len(taps))
        dst, mem = layer_up(member, src, taps, rate, dw, dh)
        half = len(taps) // 2
        pad = ((half, half), (half, half)) + (((0, 0),) if c == 3 else ())
        check(np.array_equal(bordered_copy(member, mem, w, h, len(taps)), np.pad(src, pad, mode="reflect")),
              name + ": bordered copy differs from numpy.pad(reflect)")
        expected = model(src, dw, dh, rate, stored_taps(member, mem))
        if dtype == np.float32:
            scale = np.maximum(1.0, np.abs(expected))
            check(np.all(np.abs(dst - expected) <= 1e-5 * scale), name + ": beyond 1e-5 of the model")
        else:
            top = float(np.iinfo(dtype).max)
            e = np.clip(expected, 0, top)
            check(np.all(np.abs(dst.astype(np.float64) - e) <= 1.0 + 1e-6 * e), name + ": beyond 1 of the model")

finish("layer up: %d cases agree with numpy" % (4 * len(CASES)))
