#!/usr/bin/env python3
"""Marker labelling against scipy.ndimage.label through the shared library.

scipy numbers the components of the nonzero pixels in the raster order of
their first pixels, as the labelling does: with the 4-neighbour structure
(generate_binary_structure(2, 1)) for norm 1 and the 8-neighbour one
(generate_binary_structure(2, 2)) for norm 0, its label k becomes
minLabel + (k - 1) mod (maxLabel - minLabel + 1), and its count is the
labelling's.  Random images of several densities and sizes, each form
(8u, 16u in place, 8u32s).  Exits 77 (skipped) without the peers.
"""
import ctypes

from peer_support import I, ImageSize, P, bind, failures, finish, lib, need, ptr

np, ndimage = need("numpy", "scipy.ndimage")
bind({
    "oxviLabelMarkersGetBufferSize_8u_C1R": [ImageSize, P],
    "oxviLabelMarkers_8u_C1IR": [P, I, ImageSize, I, I, I, P, P],
    "oxviLabelMarkers_16u_C1IR": [P, I, ImageSize, I, I, I, P, P],
    "oxviLabelMarkers_8u32s_C1R": [P, I, P, I, ImageSize, I, I, I, P, P],
})


def buffer_for(w, h):
    size = ctypes.c_int32(0)
    assert lib.oxviLabelMarkersGetBufferSize_8u_C1R(ImageSize(w, h), ctypes.byref(size)) == 0
    return np.zeros(size.value, np.uint8)


def expected(markers, norm, lo, hi):
    structure = ndimage.generate_binary_structure(2, 1 if norm == 1 else 2)
    labels, n = ndimage.label(markers != 0, structure=structure)
    out = np.where(labels > 0, lo + (labels.astype(np.int64) - 1) % (hi - lo + 1), 0)
    return out, n


rng = np.random.default_rng(49)
cases = 0
for (w, h) in [(1, 1), (1, 50), (50, 1), (7, 3), (64, 64), (65, 17), (200, 150), (641, 37)]:
    for density in (0.05, 0.3, 0.5, 0.62, 0.9):
        markers = np.where(rng.random((h, w)) < density, rng.integers(1, 256, (h, w)), 0)
        markers = markers.astype(np.uint8)
        for norm in (0, 1):
            for (form, lo, hi) in (("8u", 1, 254), ("8u", 5, 9), ("16u", 1, 65534),
                                   ("16u", 100, 103), ("8u32s", 1, 2**31 - 2), ("8u32s", 7, 7)):
                want, n = expected(markers, norm, lo, hi)
                number = ctypes.c_int32(-1)
                buf = buffer_for(w, h)
                if form == "8u":
                    img = markers.copy()
                    st = lib.oxviLabelMarkers_8u_C1IR(ptr(img), w, ImageSize(w, h), lo, hi, norm,
                                                      ctypes.byref(number), ptr(buf))
                elif form == "16u":
                    img = markers.astype(np.uint16) * 257
                    st = lib.oxviLabelMarkers_16u_C1IR(ptr(img), 2 * w, ImageSize(w, h), lo, hi,
                                                       norm, ctypes.byref(number), ptr(buf))
                else:
                    img = np.full((h, w), -5, np.int32)
                    st = lib.oxviLabelMarkers_8u32s_C1R(ptr(markers), w, ptr(img), 4 * w,
                                                        ImageSize(w, h), lo, hi, norm,
                                                        ctypes.byref(number), ptr(buf))
                what = f"{form} {w}x{h} density {density} norm {norm} labels {lo}..{hi}"
                cases += 1
                if st != 0:
                    failures.append(f"{what}: status {st}")
                elif number.value != n:
                    failures.append(f"{what}: count {number.value}, scipy {n}")
                elif not np.array_equal(img.astype(np.int64), want):
                    bad = np.argwhere(img.astype(np.int64) != want)[0]
                    failures.append(f"{what}: first difference at row {bad[0]} column {bad[1]}")

finish(f"{cases} cases, 0 failures")
