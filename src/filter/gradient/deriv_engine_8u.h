// The engine template of the 8u-to-16s derivative filters: one template over
// the filter traits (radius R, the column formula down the rows, the row
// formula along them, the border-column gatherer table).
//
// out(x, y) = row formula over V(x - R .. x + R), V(c) = column formula over
// the samples of column c in rows y - R .. y + R, every sum exact in 16 bits.
//
// Paths, chosen in this order (wMin, hMin = 17, 2 for 3x3; 21, 5 for 5x5):
//   per pixel   w < wMin or h < hMin: every sample through pixelWithBorder_8u;
//   in memory   all four in-memory flags: every row and column straight from
//               memory;
//   general     otherwise: each output row from its window of 2R + 1 rows,
//               image rows, memory rows or made rows (the constant row, or
//               the image row a replicated or mirrored row stands for), and
//               the R border columns on each side gathered per window row
//               (from memory on a side whose flag is set).
// All three give the same outputs.  The column values of a row are formed in
// strips of up to kStrip columns on the stack, each source byte read once per
// output row and only the bytes some output needs.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "filter/gradient/deriv_border_index.h"
#include "filter/gradient/gradient.h"
#include "filter/gradient/gradient_kernels_8u.h"
#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::gradient {

template <int R, int ColumnFormula, int RowFormula>
struct Deriv8u {
  static constexpr int kRadius = R;
  static constexpr int kColumn = ColumnFormula;
  static constexpr int kRow = RowFormula;
  static constexpr int64_t kMinWidth = R == 1 ? 17 : 21;
  static constexpr int64_t kMinHeight = R == 1 ? 2 : 5;
};

using SobelX3_8u = Deriv8u<1, kSmooth121, kDiff3>;
using SobelNegX3_8u = Deriv8u<1, kSmooth121, kNegDiff3>;
using SobelY3_8u = Deriv8u<1, kDiff3, kSmooth121>;
using SobelX5_8u = Deriv8u<2, kSmooth14641, kDiff5>;
using SobelNegX5_8u = Deriv8u<2, kSmooth14641, kNegDiff5>;
using SobelY5_8u = Deriv8u<2, kDiff5, kSmooth14641>;
using ScharrX_8u = Deriv8u<1, kScharrSmooth, kDiff3>;
using ScharrY_8u = Deriv8u<1, kDiff3, kScharrSmooth>;

inline constexpr int64_t kDerivStrip8u = 1024;

// The sample at (x, y) relative to the region under the border rule (mode
// 0xF0: memory at (x, y) wherever it lies; else the kind 1, 3 or 6 with the
// flags), with 64-bit positions.
inline int32_t derivFetch8u(const uint8_t* src, int64_t srcStep, int64_t w, int64_t h, int64_t x,
                            int64_t y, int32_t mode, int32_t flags, uint8_t value) {
  if (mode == BorderInMem) return rowAt(src, srcStep, y)[x];
  int64_t r, c;
  if (!derivBorderIndex(y, h, flags & BorderInMemTop, flags & BorderInMemBottom, mode, &r))
    return value;
  if (!derivBorderIndex(x, w, flags & BorderInMemLeft, flags & BorderInMemRight, mode, &c))
    return value;
  return rowAt(src, srcStep, r)[c];
}

// One output row from its window.  rows[j] is window row j at column 0 (a
// constant row is `constant`, kDerivStrip8u + 2R bytes of the value);
// left[j * R + c] and right[j * R + c] are the gathered bytes of window row j
// at columns c - R and w + c, read only when `sides` is false (with `sides`
// the columns beyond both ends are read from the rows themselves).
template <class F>
void derivRowFromWindow(const GradientKernelTable8u& k, const uint8_t* const* rows,
                        const bool* isConstant, const uint8_t* constant, const uint8_t* left,
                        const uint8_t* right, bool sides, int16_t* dst, int64_t w) {
  constexpr int R = F::kRadius;
  // Column values of the strip's columns x0 - R .. x0 + n + R - 1; the right
  // border columns land at w - (x0 - R), up to kStrip + 3R - 1 when the last
  // strip is narrower than R.
  int16_t v[kDerivStrip8u + 3 * R];
  const uint8_t* window[2 * R + 1];
  int32_t operands[2 * R + 1];
  auto borderColumns = [&](const uint8_t* bytes, int16_t* out) {
    for (int c = 0; c < R; ++c) {
      for (int j = 0; j <= 2 * R; ++j) operands[j] = bytes[j * R + c];
      out[c] = static_cast<int16_t>(formulaValue8u(F::kColumn, operands));
    }
  };
  for (int64_t x0 = 0; x0 < w; x0 += kDerivStrip8u) {
    const int64_t n = std::min(kDerivStrip8u, w - x0);
    const int64_t lo = x0 - R, hi = x0 + n + R;
    const int64_t a = sides ? lo : std::max<int64_t>(lo, 0);
    const int64_t b = sides ? hi : std::min(hi, w);
    for (int j = 0; j <= 2 * R; ++j) window[j] = isConstant[j] ? constant : rows[j] + a;
    k.column[F::kColumn](window, v + (a - lo), b - a);
    if (a > lo) borderColumns(left, v);
    if (b < hi) borderColumns(right, v + (w - lo));
    k.row[F::kRow](v + R, dst + x0, n);
  }
}

// Every output from samples of the border rule, one at a time, the column
// values of the 2R + 1 columns around an output kept in a sliding window.
template <class F>
void derivPixelPath8u(const uint8_t* src, int64_t srcStep, int16_t* dst, int64_t dstStep,
                      ImageSize roi, int32_t mode, int32_t flags, uint8_t value) {
  constexpr int R = F::kRadius;
  int32_t window[2 * R + 1];
  int32_t operands[2 * R + 1];
  for (int64_t y = 0; y < roi.height; ++y) {
    auto column = [&](int64_t c) {
      for (int j = 0; j <= 2 * R; ++j)
        operands[j] =
            derivFetch8u(src, srcStep, roi.width, roi.height, c, y - R + j, mode, flags, value);
      return formulaValue8u(F::kColumn, operands);
    };
    for (int j = 0; j < 2 * R; ++j) window[j] = column(j - R);
    int16_t* out = rowAt(dst, dstStep, y);
    for (int64_t x = 0; x < roi.width; ++x) {
      window[2 * R] = column(x + R);
      out[x] = static_cast<int16_t>(formulaValue8u(F::kRow, window));
      for (int j = 0; j < 2 * R; ++j) window[j] = window[j + 1];
    }
  }
}

// Rows y - R .. y + R, columns -R .. w - 1 + R all in memory.
template <class F>
void derivInMemory8u(const GradientKernelTable8u& k, const uint8_t* src, int64_t srcStep,
                     int16_t* dst, int64_t dstStep, int64_t w, int64_t h) {
  constexpr int R = F::kRadius;
  const uint8_t* rows[2 * R + 1];
  const bool isConstant[2 * R + 1] = {};
  for (int64_t y = 0; y < h; ++y) {
    for (int j = 0; j <= 2 * R; ++j) rows[j] = rowAt(src, srcStep, y - R + j);
    derivRowFromWindow<F>(k, rows, isConstant, nullptr, nullptr, nullptr, true,
                          rowAt(dst, dstStep, y), w);
  }
}

template <class F>
void derivEngine8u(const uint8_t* src, int32_t srcStep, int16_t* dst, int32_t dstStep,
                   ImageSize roi, uint32_t borderType, uint8_t value,
                   const BorderColumnGatherer* table) {
  constexpr int R = F::kRadius;
  const int32_t flags = static_cast<int32_t>(borderType & BorderInMem);
  const int32_t mode = flags == BorderInMem ? BorderInMem : static_cast<int32_t>(borderType & 7);
  const int64_t w = roi.width, h = roi.height;
  if (w < F::kMinWidth || h < F::kMinHeight) {
    derivPixelPath8u<F>(src, srcStep, dst, dstStep, roi, mode, flags, value);
    return;
  }
  const GradientKernelTable8u& k = gradientKernels8u();
  if (mode == BorderInMem) {
    derivInMemory8u<F>(k, src, srcStep, dst, dstStep, w, h);
    return;
  }
  const bool top = flags & BorderInMemTop, bottom = flags & BorderInMemBottom;
  const bool sides = (flags & BorderInMemLeft) && (flags & BorderInMemRight);
  const BorderColumnGatherer gather = table[borderType & 7];
  uint8_t constant[kDerivStrip8u + 2 * R];
  if (mode == BorderConst) std::memset(constant, value, sizeof constant);
  uint8_t left[(2 * R + 1) * R], right[(2 * R + 1) * R];
  const uint8_t* rows[2 * R + 1];
  bool isConstant[2 * R + 1];
  for (int64_t y = 0; y < h; ++y) {
    // The window: image and memory rows, or the rows made above and below.
    bool consecutive = true;
    for (int j = 0; j <= 2 * R; ++j) {
      const int64_t v = y - R + j;
      int64_t at = v;
      isConstant[j] = !derivBorderIndex(v, h, top, bottom, mode, &at);
      rows[j] = isConstant[j] ? constant : rowAt(src, srcStep, at);
      consecutive = consecutive && !isConstant[j] && at == v;
    }
    if (!sides) {
      if (consecutive) {
        gather(rows[0], srcStep, roi.width, left, right, value, flags, 2 * R + 1);
      } else {
        for (int j = 0; j <= 2 * R; ++j) {
          if (isConstant[j]) {
            std::memset(left + j * R, value, R);
            std::memset(right + j * R, value, R);
          } else {
            gather(rows[j], srcStep, roi.width, left + j * R, right + j * R, value, flags, 1);
          }
        }
      }
    }
    derivRowFromWindow<F>(k, rows, isConstant, constant, left, right, sides,
                          rowAt(dst, dstStep, y), w);
  }
}

}  // namespace oxv::gradient
