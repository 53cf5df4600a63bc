// Pyramids: the 16u layer down at rate 2 in one pass.  Decimation keeps
// plane element (2i, 2j) only, so this pass smooths horizontally at the even
// pixels of every source row and vertically at the even rows, converts each
// value as the resampling would and writes the destination: the same bytes
// as the 16u smoothing kernel of the spec's size (smooth_16u.h) followed by
// the decimation, element by element (the same sums, the same float order,
// the same rounding rule chosen by the element's position in the full row),
// at a quarter of the vertical work and half the horizontal.
//
// Each source row entering the window is split into its even and odd pixels,
// per channel (planes E_c and O_c, with mirrored margins of ceil(R / 2)
// entries on both sides), in the spec's work area; the horizontal sums of
// the even pixels follow from them without any edge case:
//   H_c[j] = (t0 E_c[j] + sum_d td (P(2j - d) + P(2j + d))) >> 10,
//   P(2i) = E_c[i], P(2i + 1) = O_c[i],
// and go into the window's sum row as c planes of DW = ceil(w / 2) values.
// The vertical pass of an even output row y writes destination row y / 2.
//
// Runs in the row-window frame (smooth_frame.h) with the spec's context; it
// writes the destination while it reads the source, which the layer-down
// operation allows only when the two share no byte.
#pragma once
#include <cstdint>

#include "pyramid/resample.h"
#include "pyramid/smooth_16u.h"

namespace oxv::pyramid {

// The split rows of one channel: E at e[-M .. DW + M), O likewise.
struct SplitRow {
  const uint16_t* e;  // E[0]
  const uint16_t* o;  // O[0]
};

namespace plain {

// H_c[j] from a split row.
inline int32_t horizontalEvenAt(const SplitRow& s, int64_t j, const Taps16u& t) {
  auto P = [&](int64_t q) -> int32_t {  // pixel q (q may be negative)
    const int64_t i = q >= 0 ? q / 2 : -((1 - q) / 2);  // floor(q / 2)
    return (q - 2 * i) == 0 ? s.e[i] : s.o[i];
  };
  uint32_t sum = static_cast<uint32_t>(t.tap(0)) * static_cast<uint32_t>(s.e[j]);
  for (int32_t d = 1; d <= t.R; ++d)
    sum += static_cast<uint32_t>(t.tap(d)) *
           static_cast<uint32_t>(wrapAdd(P(2 * j - d), P(2 * j + d)));
  return static_cast<int32_t>(sum) >> 10;
}

// Splits the w pixels of row x (ch channels) into E and O planes of
// stride entries each (plane c of E at e + c * stride, entry 0 at offset M),
// filled over -M .. DW + M with the row's pixels mirrored once.
inline void splitRow(const uint16_t* x, int64_t w, int32_t ch, int32_t M, uint16_t* e,
                     uint16_t* o, int64_t stride) {
  const int64_t DW = (w + 1) / 2;
  for (int32_t c = 0; c < ch; ++c)
    for (int64_t i = -M; i < DW + M; ++i) {
      e[c * stride + M + i] = x[mirrorOnce(2 * i, w) * ch + c];
      o[c * stride + M + i] = x[mirrorOnce(2 * i + 1, w) * ch + c];
    }
}

inline void horizontalEvenRow(const SplitRow& s, int32_t* out, int64_t DW, const Taps16u& t) {
  for (int64_t j = 0; j < DW; ++j) out[j] = horizontalEvenAt(s, j, t);
}

// Destination row from the window of compact sum rows (plane c at c * DW).
// G = 8 floor(N / 8), N = ch w: the group rule holds for full-row elements
// below it.
inline void verticalEvenRow(int32_t* const* win, uint16_t* dst, int64_t DW, int32_t ch,
                            const Taps16u& t, SmoothClass cls, int32_t n, int64_t G) {
  for (int64_t j = 0; j < DW; ++j)
    for (int32_t c = 0; c < ch; ++c) {
      const int64_t full = 2 * j * ch + c;
      const int32_t v = verticalAt(win, c * DW + j, t, cls, full < G, n);
      dst[j * ch + c] = convertToDestination<uint16_t>(v, 3);
    }
}

}  // namespace plain

struct Halve16uRowPasses {
  void (*split)(const uint16_t* x, int64_t w, int32_t ch, int32_t M, uint16_t* e, uint16_t* o,
                int64_t stride);
  void (*horizontal)(const SplitRow& s, int32_t* out, int64_t DW, const Taps16u& t);
  void (*vertical)(int32_t* const* win, uint16_t* dst, int64_t DW, int32_t ch, const Taps16u& t,
                   SmoothClass cls, int32_t n, int64_t G);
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
