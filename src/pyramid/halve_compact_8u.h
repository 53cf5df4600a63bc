// Pyramids: the 8u layer down at rate 2 with 3 or 5 taps through the
// smoothing members' arithmetic, computed at the even pixels only: the
// bytes of the member (smooth_8u.h) followed by the decimation, element by
// element (the same sums, the same float order, the rounding rule chosen by
// the element's position in the full row, then (v + 4) >> 3 clamped).
//
// The window's sum rows hold compact sums: element m = j c + ch (channel ch
// of destination pixel j) is the sum at full-row element 2 j c + ch.  The
// vertical pass of an even output row y writes destination row y / 2.  The
// vector horizontal pass of one channel first splits a row into its even and
// odd pixels (in the work area of its PyramidLayerDownSpec, unused on this
// path), whose sums then read neighbours one entry apart; three channels pick
// each tap's bytes of the even pixels straight from the row by byte shuffles.
#pragma once
#include <cstdint>

#include "pyramid/halve_16u.h"
#include "pyramid/smooth_8u.h"

namespace oxv::pyramid {

namespace plain8u {

using plain::fullPosition;

// The compact sums of a row of w pixels (scratch and ahead: unused here);
// Out int16_t for sums known to fit.
template <class Out>
inline void horizontalEvenRow(const uint8_t* x, Out* out, int64_t w, int32_t ch, const Taps8u& t,
                              uint8_t* /*scratch*/, const uint8_t* /*ahead*/ = nullptr) {
  const int64_t n = (w + 1) / 2 * ch;
  for (int64_t m = 0; m < n; ++m) out[m] = static_cast<Out>(horizontalAt(x, fullPosition(m, ch), w, ch, t));
}

inline uint8_t toDestination(int16_t v) {
  const int32_t r = (int32_t{v} + 4) >> 3;
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// A destination row (n = DW c elements) from the window of compact sum rows;
// G = 8 floor(N / 8), N = c w: the group rule holds for full-row positions
// below it.
template <class Row>
inline void verticalEvenRow(Row* const* win, uint8_t* dst, int64_t n, int32_t ch, const Taps8u& t,
                            SmoothClass cls, int32_t s, int64_t G) {
  for (int64_t m = 0; m < n; ++m) dst[m] = toDestination(verticalAt(win, m, t, cls, fullPosition(m, ch) < G, s));
}

}  // namespace plain8u

struct HalveCompact8uRowPasses {
  // scratch: room for 2 (c (w + 1) / 2 + 64) bytes.  ahead: the next
  // source row or null; the three-channel vector passes request its bytes
  // as they read the same bytes of x.
  void (*horizontal)(const uint8_t* x, int32_t* out, int64_t w, int32_t ch, const Taps8u& t, uint8_t* scratch,
                     const uint8_t* ahead);
  void (*vertical)(int32_t* const* win, uint8_t* dst, int64_t n, int32_t ch, const Taps8u& t, SmoothClass cls,
                   int32_t s, int64_t G);
  // The same with i16 sum rows, for taps whose sums fit 16 bits
  // (narrowTaps); null in the plain passes.
  void (*horizontalNarrow)(const uint8_t* x, int16_t* out, int64_t w, int32_t ch, const Taps8u& t,
                           uint8_t* scratch, const uint8_t* ahead);
  void (*verticalNarrow)(int16_t* const* win, uint8_t* dst, int64_t n, int32_t ch, const Taps8u& t,
                         SmoothClass cls, int32_t s, int64_t G);
};

// Taps whose horizontal sums lie inside 16 bits: 255 (|t0| + 2 sum |tj|)
// below 2^23.
inline bool narrowTaps(const Taps8u& t) {
  int64_t a = 0;
  for (int32_t j = 0; j <= t.R; ++j) a += (j == 0 ? 1 : 2) * int64_t{t.tap(j) < 0 ? -t.tap(j) : t.tap(j)};
  return 255 * a < (int64_t{1} << 23);
}

// The vector passes where the processor runs them (3 and 5 taps), else null.
const HalveCompact8uRowPasses* halveCompact8uVectorPasses();

// The halving of pyramidDownHalveRows_8u (smooth_8u.h) for 3 and 5 taps.
void pyramidDownHalveCompact_8u(const uint8_t* pSrc, int32_t srcStep, ImageSize roi,
                                const PyramidLayerDownSpec* pSpec, uint8_t* pDst, int32_t dstStep, int32_t ch,
                                bool anyClass);

}  // namespace oxv::pyramid
