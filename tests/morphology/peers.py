#!/usr/bin/env python3
"""Gray-scale morphology against an independent peer, through the shared
library: scipy.ndimage.grey_dilation with the mask point-reflected and
grey_erosion with the mask negated, both with mode='nearest' and the origin
that puts the anchor on the pixel; clipped to 0..255 for 8u (identical), for
32f within one unit in the last place.  Exits 77 (skipped) without the peer.
"""
import ctypes

from peer_support import I, ImageSize, P, bind, failures, finish, lib, need, ptr

np, ndimage = need("numpy", "scipy.ndimage")


class ImagePoint(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32)]


bind({
    "oxviMorphGrayGetSize_8u_C1R": [ImageSize, P, ImageSize, P],
    "oxviMorphGrayGetSize_32f_C1R": [ImageSize, P, ImageSize, P],
    "oxviMorphGrayInit_8u_C1R": [P, ImageSize, P, ImageSize, ImagePoint],
    "oxviMorphGrayInit_32f_C1R": [P, ImageSize, P, ImageSize, ImagePoint],
    "oxviGrayDilateBorder_8u_C1R": [P, I, P, I, ImageSize, I, P],
    "oxviGrayErodeBorder_8u_C1R": [P, I, P, I, ImageSize, I, P],
    "oxviGrayDilateBorder_32f_C1R": [P, I, P, I, ImageSize, I, P],
    "oxviGrayErodeBorder_32f_C1R": [P, I, P, I, ImageSize, I, P],
})
BORDER_REPLICATE = 1


def gray(kind, op, img, mask, anchor):
    """Our dilation or erosion of img (h x w) with mask (mh x mw)."""
    h, w = img.shape
    mh, mw = mask.shape
    roi, msize, pt = ImageSize(w, h), ImageSize(mw, mh), ImagePoint(anchor[0], anchor[1])
    size = ctypes.c_int32(0)
    assert getattr(lib, "oxviMorphGrayGetSize_%s_C1R" % kind)(roi, ptr(mask), msize, ctypes.byref(size)) == 0
    spec = np.zeros(size.value, np.uint8)
    assert getattr(lib, "oxviMorphGrayInit_%s_C1R" % kind)(ptr(spec), roi, ptr(mask), msize, pt) == 0
    out = np.zeros_like(img)
    name = "oxviGray%sBorder_%s_C1R" % ("Dilate" if op == "dilate" else "Erode", kind)
    st = getattr(lib, name)(ptr(img), img.strides[0], ptr(out), out.strides[0], roi, BORDER_REPLICATE, ptr(spec))
    assert st == 0, (name, st)
    return out


def peer(op, img, mask, anchor):
    mh, mw = mask.shape
    ax, ay = anchor
    b = mask.astype(np.float64)
    f = img.astype(np.float64)
    if op == "dilate":
        return ndimage.grey_dilation(f, structure=b[::-1, ::-1], mode="nearest",
                                     origin=((mh - 1) // 2 - ay, (mw - 1) // 2 - ax))
    return ndimage.grey_erosion(f, structure=-b, mode="nearest", origin=(ay - mh // 2, ax - mw // 2))


rng = np.random.default_rng(2024)
cases = 0
for kind in ("8u", "32f"):
    for (mw, mh) in [(1, 1), (3, 3), (5, 5), (2, 3), (4, 4), (7, 1), (1, 6), (6, 5)]:
        for (w, h) in [(1, 1), (3, 2), (23, 17), (64, 9), (100, 5)]:
            anchor = (int(rng.integers(0, mw)), int(rng.integers(0, mh)))
            if kind == "8u":
                img = rng.integers(0, 256, size=(h, w), dtype=np.uint8)
                mask = rng.integers(-60, 61, size=(mh, mw)).astype(np.int32)
                mask[rng.random(size=mask.shape) < 0.1] = -300
            else:
                img = rng.uniform(-100, 100, size=(h, w)).astype(np.float32)
                mask = rng.uniform(-20, 20, size=(mh, mw)).astype(np.float32)
            for op in ("dilate", "erode"):
                ours = gray(kind, op, img, mask, anchor)
                theirs = peer(op, img, mask, anchor)
                what = "%s %s mask %dx%d anchor %s image %dx%d" % (kind, op, mw, mh, anchor, w, h)
                if kind == "8u":
                    if not np.array_equal(ours, np.clip(theirs, 0, 255).astype(np.uint8)):
                        failures.append(what)
                else:
                    expected = theirs.astype(np.float32)
                    ulps = np.abs(ours.view(np.int32).astype(np.int64) - expected.view(np.int32).astype(np.int64))
                    if ulps.max() > 1:
                        failures.append(what + " (%d ulps)" % ulps.max())
                cases += 1

finish("%d cases, %d failures" % (cases, len(failures)))
