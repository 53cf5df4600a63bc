// Helpers of the separable-filter tests: variant traits over the exports,
// guarded specs, sources with in-memory margins, and a plain double-precision
// reference with its own reading of the border rules.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace septest {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

// ---- variants -----------------------------------------------------------------
template <typename Src, typename Dst, int CH>
struct Variant;

#define SEPTEST_VARIANT(types, ch, S, D, nch)                                                  \
  template <>                                                                                  \
  struct Variant<S, D, nch> {                                                                  \
    using Src = S;                                                                             \
    using Dst = D;                                                                             \
    static constexpr int kChannels = nch;                                                      \
    static constexpr const char* kName = #types "_" #ch;                                       \
    static constexpr auto run = &oxviFilterSeparable_##types##_##ch##R;                        \
    static constexpr auto runL = &oxviFilterSeparable_##types##_##ch##R_L;                     \
  };
SEPTEST_VARIANT(16s, C1, int16_t, int16_t, 1)
SEPTEST_VARIANT(16s, C3, int16_t, int16_t, 3)
SEPTEST_VARIANT(16s, C4, int16_t, int16_t, 4)
SEPTEST_VARIANT(8u16s, C1, uint8_t, int16_t, 1)
SEPTEST_VARIANT(8u16s, C3, uint8_t, int16_t, 3)
SEPTEST_VARIANT(8u16s, C4, uint8_t, int16_t, 4)
SEPTEST_VARIANT(8u, C1, uint8_t, uint8_t, 1)
SEPTEST_VARIANT(8u, C3, uint8_t, uint8_t, 3)
SEPTEST_VARIANT(8u, C4, uint8_t, uint8_t, 4)
#undef SEPTEST_VARIANT

// Calls the 32-bit form (longForm false) or the _L form of a variant.
template <typename V>
StatusCode runVariant(bool longForm, const typename V::Src* pSrc, int64_t srcStep,
                      typename V::Dst* pDst, int64_t dstStep, int64_t width, int64_t height,
                      int32_t borderType, const typename V::Src* borderValues,
                      const FilterSeparableSpec* pSpec, uint8_t* pBuffer) {
  if (longForm) {
    const ImageSizeL roi{width, height};
    if constexpr (V::kChannels == 1)
      return V::runL(pSrc, srcStep, pDst, dstStep, &roi, borderType,
                     borderValues ? borderValues[0] : typename V::Src(0), pSpec, pBuffer);
    else
      return V::runL(pSrc, srcStep, pDst, dstStep, &roi, borderType, borderValues, pSpec, pBuffer);
  }
  const ImageSize roi{static_cast<int32_t>(width), static_cast<int32_t>(height)};
  if constexpr (V::kChannels == 1)
    return V::run(pSrc, static_cast<int32_t>(srcStep), pDst, static_cast<int32_t>(dstStep), roi,
                  borderType, borderValues ? borderValues[0] : typename V::Src(0), pSpec, pBuffer);
  else
    return V::run(pSrc, static_cast<int32_t>(srcStep), pDst, static_cast<int32_t>(dstStep), roi,
                  borderType, borderValues, pSpec, pBuffer);
}

// ---- spec and buffer ------------------------------------------------------------
struct Spec16s {
  std::vector<int16_t> row, column;
  int32_t divisor = 1;
  GuardedBuffer memory;
  FilterSeparableSpec* get() { return reinterpret_cast<FilterSeparableSpec*>(memory.data()); }
};

// A spec in memory of exactly the queried size (ending at a guard page).
inline Spec16s makeSpec16s(std::vector<int16_t> row, std::vector<int16_t> column,
                           int32_t divisor, int32_t channels = 1) {
  Spec16s s;
  s.row = std::move(row);
  s.column = std::move(column);
  s.divisor = divisor;
  const ImageSize k{static_cast<int32_t>(s.row.size()), static_cast<int32_t>(s.column.size())};
  int32_t bytes = 0;
  EXPECT_EQ(oxviFilterSeparableGetSpecSize(k, DataType16s, channels, &bytes), StatusNoError);
  s.memory = GuardedBuffer(static_cast<size_t>(bytes));
  EXPECT_EQ(oxviFilterSeparableInit_16s(s.row.data(), s.column.data(), k, divisor, 0, DataType8u,
                                        channels, s.get()),
            StatusNoError);
  return s;
}

// A work buffer of exactly the queried size, ending at a guard page.
inline GuardedBuffer makeBuffer(int64_t width, int32_t kw, int32_t kh, int32_t channels,
                                DataType kernelType = DataType16s) {
  const ImageSizeL roi{width, 1};
  int64_t bytes = 0;
  EXPECT_EQ(oxviFilterSeparableGetBufferSize_L(&roi, ImageSize{kw, kh}, DataType8u, kernelType,
                                               channels, &bytes),
            StatusNoError);
  return GuardedBuffer(static_cast<size_t>(bytes));
}

// ---- sources with readable margins -------------------------------------------------
// A region W x H inside a plane with margins; a margin is present only where
// a test allows reading beyond the region, and the plane's last byte touches
// the guard page, so that reads beyond the bottom or right side (without
// their flags) fault.
template <typename T>
struct Source {
  int64_t width = 0, height = 0;
  int channels = 1;
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  GuardedPlane<T> plane;

  Source(int64_t w, int64_t h, int ch, int64_t ml, int64_t mt, int64_t mr, int64_t mb)
      : width(w), height(h), channels(ch), left(ml), top(mt), right(mr), bottom(mb),
        plane(ml + w + mr, mt + h + mb, ch) {}

  const T* region() const { return &plane.at(left, top); }
  int64_t step() const { return plane.step(); }
  bool readable(int64_t x, int64_t y) const {
    return x >= -left && x < width + right && y >= -top && y < height + bottom;
  }
  T at(int64_t x, int64_t y, int c) const { return plane.at(x + left, y + top, c); }
  template <typename F>
  void fill(F f) {
    for (int64_t y = -top; y < height + bottom; ++y)
      for (int64_t x = -left; x < width + right; ++x)
        for (int c = 0; c < channels; ++c) plane.at(x + left, y + top, c) = f(x, y, c);
  }
};

// ---- the reference -------------------------------------------------------------------
inline int64_t periodicMirror(int64_t m, int64_t n) {
  if (n == 1) return 0;
  const int64_t period = 2 * n - 2;
  int64_t t = m % period;
  if (t < 0) t += period;
  return t < n ? t : period - t;
}

// Horizontal rule: the source index of extended pixel m of a row of w pixels,
// or nullopt for the border value.
inline std::optional<int64_t> columnOf(int64_t m, int64_t w, int64_t kw, int32_t bt) {
  if (m >= 0 && m < w) return m;
  const int64_t a = (kw - 1) / 2;
  const int64_t r = kw - 1 - a;
  const bool memLeft = bt & 0x40, memRight = bt & 0x80;
  const int kind = bt & 0xF;
  if (m < 0 && memLeft) return m;
  if (m >= w && memRight) return m;
  if (kind == 6) return std::nullopt;
  if (kind == 1) return m < 0 ? 0 : w - 1;
  // mirror
  const int64_t idx = m < 0 ? -m : 2 * w - 2 - m;
  if (idx >= 0 && idx < w) return idx;
  if (idx >= w && memRight && idx < w + r) return idx;
  if (idx < 0 && memLeft && idx >= -a) return idx;
  return periodicMirror(m, w);
}

// Vertical rule: the row that row y stands for, or nullopt for the constant row.
inline std::optional<int64_t> rowOf(int64_t y, int64_t h, int32_t bt) {
  if (y >= 0 && y < h) return y;
  if (y < 0 && (bt & 0x10)) return y;
  if (y >= h && (bt & 0x20)) return y;
  const int kind = bt & 0xF;
  if (kind == 6) return std::nullopt;
  if (kind == 1) return y < 0 ? 0 : h - 1;
  return periodicMirror(y, h);
}

// Double-precision result before saturation, channels interleaved.
template <typename T>
std::vector<double> reference(const Source<T>& src, const std::vector<int16_t>& row,
                              const std::vector<int16_t>& col, int32_t divisor, int32_t bt,
                              const T* borderValues) {
  const int64_t W = src.width, H = src.height;
  const int ch = src.channels;
  const int64_t kw = row.size(), kh = col.size();
  const int64_t a = (kw - 1) / 2, A = (kh - 1) / 2;
  const double d = divisor;
  double rowSum = 0;
  for (int16_t c : row) rowSum += c;
  // Row-filtered rows for y = -A ... H - 1 + kh - 1 - A.
  const int64_t first = -A, count = H + kh - 1;
  std::vector<double> filtered(static_cast<size_t>(count * W * ch));
  for (int64_t i = 0; i < count; ++i) {
    const std::optional<int64_t> y = rowOf(first + i, H, bt);
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < ch; ++c) {
        double s = 0;
        if (!y) {
          s = rowSum * double(borderValues[c]);
        } else {
          for (int64_t k = 0; k < kw; ++k) {
            const std::optional<int64_t> xs = columnOf(x - a + k, W, kw, bt);
            double p;
            if (!xs) {
              p = borderValues[c];
            } else {
              EXPECT_TRUE(src.readable(*xs, *y)) << "reference reads outside the margins";
              p = src.at(*xs, *y, c);
            }
            s += row[k] * p;
          }
        }
        filtered[static_cast<size_t>((i * W + x) * ch + c)] = s / d;
      }
  }
  std::vector<double> out(static_cast<size_t>(W * H * ch));
  for (int64_t y = 0; y < H; ++y)
    for (int64_t e = 0; e < W * ch; ++e) {
      double s = 0;
      for (int64_t j = 0; j < kh; ++j)
        s += col[j] * filtered[static_cast<size_t>((y + j) * W * ch + e)];
      out[static_cast<size_t>(y * W * ch + e)] = s / d;
    }
  return out;
}

// What float arithmetic may move a result: a few roundings of each sum.
inline double tolerance(const std::vector<int16_t>& row, const std::vector<int16_t>& col,
                        int32_t divisor, double maxPixel) {
  double sr = 0, sc = 0;
  for (int16_t c : row) sr += std::abs(c);
  for (int16_t c : col) sc += std::abs(c);
  const double m = sr * sc * maxPixel / (double(divisor) * divisor);
  return double(row.size() + col.size() + 8) * std::ldexp(1.0, -23) * m;
}

template <typename Dst>
double clampTo(double v) {
  const double lo = sizeof(Dst) == 1 ? 0.0 : -32768.0;
  const double hi = sizeof(Dst) == 1 ? 255.0 : 32767.0;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace septest
