#!/usr/bin/env python3
"""The masked norms against numpy, through the shared library: int64 sums,
squares and maxima as exact references for 8u and 16u (the results must be
equal, and the relative norms the quotient of the exact norms within
1e-12), float64 sums for 32f within 1e-6 relative.  One channel and each
channel of interest of three.  Exits 77 (skipped) without numpy.
"""
import ctypes
import math

from peer_support import D, I, ImageSize, P, check, finish, lib, need, ptr

np, = need("numpy")

TYPES = {"8u": np.uint8, "16u": np.uint16, "32f": np.float32}
NORMS = ["Inf", "L1", "L2"]


def function(family, norm, tn, three):
    fn = getattr(lib, "oxvi%s_%s_%s_%s" % (family, norm, tn, "C3CMR" if three else "C1MR"))
    args = [P, I] if family == "Norm" else [P, I, P, I]
    args += [P, I, ImageSize] + ([I] if three else []) + [D]
    fn.argtypes = args
    fn.restype = I
    return fn


def call(family, norm, tn, a, b, mask, coi):
    three = a.ndim == 3
    h, w = mask.shape
    out = ctypes.c_double(-1.0)
    args = [ptr(a), a.strides[0]]
    if family != "Norm":
        args += [ptr(b), b.strides[0]]
    args += [ptr(mask), mask.strides[0], ImageSize(w, h)]
    if three:
        args.append(coi)
    args.append(ctypes.byref(out))
    status = function(family, norm, tn, three)(*args)
    return status, out.value


def norm_of(v, norm, exact):
    """The norm of the selected terms v (int64 or float64)."""
    if v.size == 0:
        return 0
    if norm == "Inf":
        return v.max()
    if norm == "L1":
        return v.sum()
    s = (v * v).sum()
    return s if exact else math.sqrt(s)


rng = np.random.default_rng(11)
shapes = [(37, 5), (640, 3), (1, 7), (131, 17)]
for tn, dtype in TYPES.items():
    exact = tn != "32f"
    for (w, h) in shapes + ([(600000, 1)] if exact else []):
        for three in (False, True):
            shape = (h, w, 3) if three else (h, w)
            if exact:
                top = np.iinfo(dtype).max
                a = rng.integers(0, top + 1, size=shape).astype(dtype)
                b = rng.integers(0, top + 1, size=shape).astype(dtype)
            else:
                a = (rng.standard_normal(shape) * 100).astype(dtype)
                b = (rng.standard_normal(shape) * 100).astype(dtype)
            mask = (rng.random((h, w)) < 0.6).astype(np.uint8) * rng.integers(1, 256, size=(h, w)).astype(np.uint8)
            for coi in ((1, 2, 3) if three else (1,)):
                ca = a[..., coi - 1] if three else a
                cb = b[..., coi - 1] if three else b
                sel = mask != 0
                if exact:
                    ta, tb = ca[sel].astype(np.int64), cb[sel].astype(np.int64)
                    td = np.abs(ta - tb)
                else:
                    ta, tb = ca[sel].astype(np.float64), cb[sel].astype(np.float64)
                    td = np.abs((ca[sel] - cb[sel]).astype(np.float64))  # f32 differences
                    ta, tb = np.abs(ta), np.abs(tb)
                for norm in NORMS:
                    where = "%s %s %dx%d coi %d" % (norm, tn, w, h, coi)
                    for family, terms in (("Norm", ta), ("NormDiff", td)):
                        status, got = call(family, norm, tn, a, b, mask, coi)
                        check(status == 0, "%s %s status %d" % (family, where, status))
                        want = norm_of(terms, norm, exact)
                        if exact:
                            if norm == "L2":
                                want = math.sqrt(int(want))  # the exact integer, rounded once
                            check(got == float(want), "%s %s: %r vs %r" % (family, where, got, want))
                        else:
                            check(abs(got - want) <= 1e-6 * abs(want),
                                  "%s %s: %r vs %r" % (family, where, got, want))
                    status, got = call("NormRel", norm, tn, a, b, mask, coi)
                    d, r = norm_of(td, norm, True), norm_of(tb, norm, True)
                    want = float(d) / float(r)
                    if norm == "L2":
                        want = math.sqrt(want)
                    tol = 1e-12 if exact else 1e-6
                    check(status == 0 and abs(got - want) <= tol * want,
                          "NormRel %s: %d %r vs %r" % (where, status, got, want))

finish("all norm peers agree")
