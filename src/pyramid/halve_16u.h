// Pyramids: the 16u layer down at rate 2 in one pass.  Decimation keeps
// plane element (2i, 2j) only, so this pass smooths horizontally at the even
// pixels of every source row and vertically at the even rows, converts each
// value as the resampling would and writes the destination: the same bytes
// as the 16u smoothing kernel of its spec's size (smooth_16u.h) followed by
// the decimation, element by element (the same sums, the same float order,
// the same rounding rule chosen by the element's position in the full row),
// at a quarter of the vertical work and half the horizontal.
//
// The window's sum rows hold the compact horizontal sums: element m = j c + ch
// (channel ch of destination pixel j, DW = ceil(w / 2) pixels) is the sum at
// full-row element 2 j c + ch.  The vertical pass of an even output row y
// writes destination row y / 2, each element by the rounding rule of its
// full-row position.  The vector passes read one-channel rows straight from
// the source (even and odd pixels from the two halves of 32-bit lanes) and
// split three-channel rows into pairs of an even and an odd pixel's channel
// first (in the PyramidLayerDownSpec's work area, unused on this path).
//
// Runs in the row-window frame (smooth_frame.h) with its PyramidLayerDownSpec's context; it
// writes the destination while it reads the source, which the layer-down
// operation allows only when the two share no byte.
#pragma once
#include <cstdint>

#include "pyramid/resample.h"
#include "pyramid/smooth_16u.h"

namespace oxv::pyramid {

// The work runs in strips of destination pixels j0 .. j1 - 1 (the whole
// window for one strip, then the next), so that the window's sum rows stay
// in the first-level cache; a sum row holds the strip's compact sums,
// element (j - j0) c + ch.
namespace plain {

// Full-row position of compact element m (ch channels).
inline int64_t fullPosition(int64_t m, int32_t ch) { return 2 * (m / ch) * ch + m % ch; }

// The compact sums of pixels j0 .. j1 - 1 of a row of w pixels (scratch and
// ahead: unused by the plain pass).
inline void horizontalEvenRow(const uint16_t* x, int32_t* out, int64_t w, int32_t ch, int64_t j0,
                              int64_t j1, uint16_t* /*scratch*/, const uint16_t* /*ahead*/,
                              const Taps16u& t) {
  for (int64_t m = j0 * ch; m < j1 * ch; ++m)
    out[m - j0 * ch] = horizontalAt(x, fullPosition(m, ch), w, ch, t);
}

// Destination pixels j0 .. j1 - 1 of a row (dst: the row's start) from the
// window of the strip's compact sum rows; G = 8 floor(N / 8), N = ch w: the
// group rule holds for full-row positions below it.
inline void verticalEvenRow(int32_t* const* win, uint16_t* dst, int32_t ch, int64_t j0, int64_t j1,
                            const Taps16u& t, SmoothClass cls, int32_t n, int64_t G) {
  for (int64_t m = j0 * ch; m < j1 * ch; ++m) {
    const int32_t v = verticalAt(win, m - j0 * ch, t, cls, fullPosition(m, ch) < G, n);
    dst[m] = convertToDestination<uint16_t>(v, 3);
  }
}

}  // namespace plain

struct Halve16uRowPasses {
  // scratch: room for 2 c (j1 - j0 + 2 R + 8) u16 entries.  ahead: the
  // next source row or null; the three-channel vector pass requests its
  // bytes from the cache as it reads the same bytes of x, a line at a time
  // (a request for the whole row at once, hundreds of lines on wide rows,
  // stalls the loads behind it).
  void (*horizontal)(const uint16_t* x, int32_t* out, int64_t w, int32_t ch, int64_t j0, int64_t j1,
                     uint16_t* scratch, const uint16_t* ahead, const Taps16u& t);
  void (*vertical)(int32_t* const* win, uint16_t* dst, int32_t ch, int64_t j0, int64_t j1,
                   const Taps16u& t, SmoothClass cls, int32_t n, int64_t G);
};

// The vector passes where the processor runs them, else null.
const Halve16uRowPasses* halve16uVectorPasses();

// The halving kernels of the layer-down table (always run; true).
bool pyramidDownHalve_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                              const PyramidLayerDownSpec* pSpec, int32_t workRowLen,
                              uint16_t* pDst, int32_t dstStep, int32_t scaleShift,
                              int32_t fracBits, int32_t halvingMode);
bool pyramidDownHalve_16u_C3R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                              const PyramidLayerDownSpec* pSpec, int32_t workRowLen,
                              uint16_t* pDst, int32_t dstStep, int32_t scaleShift,
                              int32_t fracBits, int32_t halvingMode);

}  // namespace oxv::pyramid
