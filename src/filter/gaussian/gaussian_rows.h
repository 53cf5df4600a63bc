// Gaussian filter: what a driver does to one row: the per-type constants,
// the horizontal border rule (padded rows), the vertical one (source rows),
// the widening of three-channel integer rows, and the cache flag.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "border/border_index.h"
#include "filter/gaussian/gaussian_core.h"
#include "filter/gaussian/gaussian_kernel_table.h"
#include "frame/cache.h"
#include "frame/check.h"

namespace oxv::gaussian {

// ---- per-type constants ------------------------------------------------------------
template <typename T, int Ch>
struct GaussianPixelTraits {
  static_assert(Ch == 1 || Ch == 3);
  static constexpr int kColumnGroup = std::is_same_v<T, uint8_t>    ? kColumnGroup8u
                                      : std::is_same_v<T, uint16_t> ? kColumnGroup16u
                                      : std::is_same_v<T, int16_t>  ? kColumnGroup16s
                                                                    : kColumnGroup32f;
  static constexpr int kTypeIndex = std::is_same_v<T, uint8_t>    ? 0
                                    : std::is_same_v<T, uint16_t> ? 1
                                    : std::is_same_v<T, int16_t>  ? 2
                                                                  : 3;
  static constexpr int kRowGroup = 2 * kTypeIndex + (Ch == 3 ? 1 : 0);
  // Bytes per element of the size measure that decides the cache query.
  static constexpr int64_t kCacheBytesPerElement = std::is_same_v<T, uint8_t>   ? 1
                                                   : std::is_same_v<T, float> ? 8
                                                                              : 4;
  // One-channel integer rows compute the ends of 3- and 5-tap kernels directly.
  static constexpr bool kDirectEnds = Ch == 1 && std::is_integral_v<T>;
};

// ---- small helpers -------------------------------------------------------------------
template <typename T>
inline const T* srcRow(const T* pSrc, int64_t srcStep, int64_t y) {
  return rowAt(pSrc, srcStep, y);
}

// Integer pair sums are exact in float (|sum| < 2^24); float pairs round once.
template <typename T>
inline float pairSum(T a, T b) {
  if constexpr (std::is_same_v<T, float>) {
    return a + b;
  } else {
    return static_cast<float>(static_cast<int32_t>(a) + static_cast<int32_t>(b));
  }
}

// Which pixel stands for position x outside a line of n pixels (x < 0 or
// x >= n), by the kind and the in-memory flags of the low and high ends.
// Returns the index to read from memory, or kUseBorderValue for a constant.
inline constexpr int64_t kUseBorderValue = INT64_MIN;
constexpr int64_t outsideIndex(int64_t x, int64_t n, uint32_t kind, bool lowInMem,
                               bool highInMem) {
  const bool low = x < 0;
  if (low ? lowInMem : highInMem) return x;
  switch (kind) {
    case BorderConst:
      return kUseBorderValue;
    case BorderReplicate:
      return low ? 0 : n - 1;
    default:  // BorderMirror
      if (low && highInMem) return -x;
      if (!low && lowInMem) return (n - 1) + (n - 1 - x);  // 2n - 2 - x, no 2n formed
      // One reflection (what mirrorIndex gives there, without its division).
      if (low ? -x < n : x - (n - 1) < n - 1) return low ? -x : (n - 1) + (n - 1 - x);
      return mirrorIndex(x, n);
  }
}

// ---- widened rows --------------------------------------------------------------------------
// Three-channel rows of 8u and 16s sources for the any-size kernels are
// widened to float once per row (or strip row) and filtered by the float
// kernel: its pair sums of integer-valued floats are the exact integer pair
// sums and the order is the same standard order, so the values are the
// integer kernel's, without converting every pixel once per tap.  Only with
// the vector kernels; the plain ones stay the reference.
template <typename T, int Ch>
inline constexpr bool kWidensRows =
    Ch == 3 && (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t>);
// With `ahead` (8u: the same span of a row read later), its cache lines are
// requested along the way.
void widenRowToFloat(const uint8_t* p, int64_t n, float* out, const uint8_t* ahead = nullptr);
void widenRowToFloat(const int16_t* p, int64_t n, float* out, const int16_t* ahead = nullptr);

// The row kernel's call over `length` pixels at src (reading r pixels beyond
// each end), through a float copy at wide ((length + 2r) * Ch floats) when
// wideKernel is set; `ahead`, when set, is the same position in a row read
// later, whose span the widening requests.
template <typename T, int Ch>
inline void gaussianRowCall(RowKernel kernel, RowKernel wideKernel, float* wide, const T* src,
                            float* dst, int64_t length, const float* h, int32_t k,
                            const T* ahead = nullptr) {
  if constexpr (kWidensRows<T, Ch>) {
    if (wideKernel != nullptr) {
      const int64_t r = k >> 1;
      widenRowToFloat(src - r * Ch, (length + 2 * r) * Ch, wide,
                      ahead != nullptr ? ahead - r * Ch : nullptr);
      wideKernel(wide + r * Ch, dst, length, h, k);
      return;
    }
  }
  kernel(src, dst, length, h, k);
}

// ---- padded rows ------------------------------------------------------------------------
// Pixels of image row `row` (W pixels) for positions -r .. W + r - 1 under the
// horizontal rule.
template <typename T, int Ch>
struct GaussianRowPixels {
  const T* row;
  int64_t W;
  uint32_t kind;
  bool inMemLeft, inMemRight;
  const T* pBorderValue;

  GaussianRowPixels(const T* pRow, int64_t width, uint32_t borderType, const T* pValue)
      : row(pRow),
        W(width),
        kind(borderType & 0x0F),
        inMemLeft((borderType & BorderInMemLeft) != 0),
        inMemRight((borderType & BorderInMemRight) != 0),
        pBorderValue(pValue) {}

  const T* pixel(int64_t x) const {
    if (x >= 0 && x < W) return row + x * Ch;
    const int64_t m = outsideIndex(x, W, kind, inMemLeft, inMemRight);
    return m == kUseBorderValue ? pBorderValue : row + m * Ch;
  }
  void copyPixels(T* dst, int64_t from, int64_t count) const {
    for (int64_t i = 0; i < count; ++i) {
      const T* p = pixel(from + i);
      for (int c = 0; c < Ch; ++c) dst[i * Ch + c] = p[c];
    }
  }
};

// The r outputs at one end of a wide row (W >= 2r) whose end is not in
// memory: pixels 0 .. r-1 (left) or W-r .. W-1 (right) into pOut[0 .. r*Ch).
// One-channel integer rows of 3 and 5 taps compute them directly (outermost
// product first, then the inner pair and the centre, each fused); the others
// filter a padded copy of 3r pixels in one kernel call of r outputs.
template <typename T, int Ch>
void gaussianRowEnd(const GaussianRowPixels<T, Ch>& px, bool left, float* pOut, RowKernel kernel,
                    const float* pHalfKernel, int32_t kernelSize, T* pPadRow) {
  using Traits = GaussianPixelTraits<T, Ch>;
  const int64_t r = kernelSize >> 1;
  const int64_t x0 = left ? 0 : px.W - r;
  if (Traits::kDirectEnds && r <= 2) {
    const float* h = pHalfKernel;
    for (int64_t x = x0; x < x0 + r; ++x) {
      float t = h[0] * pairSum(*px.pixel(x - r), *px.pixel(x + r));
      if (r == 2) t = std::fma(h[1], pairSum(*px.pixel(x - 1), *px.pixel(x + 1)), t);
      pOut[x - x0] = std::fma(h[r], static_cast<float>(*px.pixel(x)), t);
    }
    return;
  }
  px.copyPixels(pPadRow, x0 - r, 3 * r);
  kernel(pPadRow + r * Ch, pOut, r, pHalfKernel, kernelSize);
}

// Filters image row y (at pSrc + y * srcStep, wherever it lies) into pDstRow,
// supplying the r pixels beyond each end by the horizontal rule.  pPadRow is
// scratch of source elements (W + 2r pixels for a narrow row, 3r otherwise);
// with wideKernel set it also takes the widened row, (W + 2r) * Ch floats.
template <typename T, int Ch>
void gaussianPaddedRow(const T* pSrc, int64_t srcStep, int64_t y, float* pDstRow, int64_t width,
                       int32_t tapClass, uint32_t borderType, const T* pBorderValue,
                       const float* pHalfKernel, int32_t kernelSize, T* pPadRow,
                       const GaussianKernelTable& kernels, RowKernel wideKernel = nullptr) {
  using Traits = GaussianPixelTraits<T, Ch>;
  const RowKernel kernel = kernels.row[4 * Traits::kRowGroup + tapClass];
  float* wide = reinterpret_cast<float*>(pPadRow);
  auto call = [&](const T* src, float* dst, int64_t length) {
    gaussianRowCall<T, Ch>(kernel, wideKernel, wide, src, dst, length, pHalfKernel, kernelSize);
  };
  const T* row = srcRow(pSrc, srcStep, y);
  const int64_t W = width;
  const int64_t r = kernelSize >> 1;
  if ((borderType & BorderInMem) == BorderInMem) {
    call(row, pDstRow, W);
    return;
  }
  const GaussianRowPixels<T, Ch> px(row, W, borderType, pBorderValue);

  if (W < kernelSize - 1) {  // narrow: the whole row padded
    px.copyPixels(pPadRow, -r, W + 2 * r);
    kernel(pPadRow + r * Ch, pDstRow, W, pHalfKernel, kernelSize);
    return;
  }

  const T* src = row;
  float* dst = pDstRow;
  int64_t remaining = W;
  if (!px.inMemLeft) {
    gaussianRowEnd<T, Ch>(px, true, pDstRow, kernel, pHalfKernel, kernelSize, pPadRow);
    src += r * Ch;
    dst += r * Ch;
    remaining -= r;
  }
  if (px.inMemRight) {
    call(src, dst, remaining);
    return;
  }
  if (remaining > r) call(src, dst, remaining - r);
  gaussianRowEnd<T, Ch>(px, false, pDstRow + (W - r) * Ch, kernel, pHalfKernel, kernelSize,
                        pPadRow);
}

// ---- source rows -------------------------------------------------------------------------
// The row that stands for source index y under the vertical rule; false when
// a constant row stands for it.
constexpr bool sourceRowFor(int64_t y, int64_t height, uint32_t borderType, int64_t* chosen) {
  if (y >= 0 && y < height) {
    *chosen = y;
    return true;
  }
  const uint32_t kind = borderType & 0x0F;
  const bool top = (borderType & BorderInMemTop) != 0;
  const bool bottom = (borderType & BorderInMemBottom) != 0;
  if (kind == BorderConst && !(y < 0 ? top : bottom)) return false;
  *chosen = outsideIndex(y, height, kind, top, bottom);
  return true;
}

// Fills a ring row with the border value converted exactly to float.
template <typename T, int Ch>
void gaussianConstantRow(float* pDstRow, int64_t width, const T* pBorderValue) {
  float v[Ch];
  for (int c = 0; c < Ch; ++c) v[c] = static_cast<float>(pBorderValue[c]);
  for (int64_t x = 0; x < width; ++x)
    for (int c = 0; c < Ch; ++c) pDstRow[x * Ch + c] = v[c];
}

// The horizontally filtered row that stands for source index y, inside or
// outside the region.
template <typename T, int Ch>
void gaussianSourceRow(const T* pSrc, int64_t srcStep, int64_t y, float* pDstRow, int64_t width,
                       int64_t height, int32_t tapClass, uint32_t borderType,
                       const T* pBorderValue, const float* pHalfKernel, int32_t kernelSize,
                       T* pPadRow, const GaussianKernelTable& kernels,
                       RowKernel wideKernel = nullptr) {
  if ((borderType & BorderInMem) == BorderInMem) {
    const RowKernel kernel = kernels.row[4 * GaussianPixelTraits<T, Ch>::kRowGroup + tapClass];
    gaussianRowCall<T, Ch>(kernel, wideKernel, reinterpret_cast<float*>(pPadRow),
                           srcRow(pSrc, srcStep, y), pDstRow, width, pHalfKernel, kernelSize);
    return;
  }
  int64_t chosen = 0;
  if (!sourceRowFor(y, height, borderType, &chosen)) {
    gaussianConstantRow<T, Ch>(pDstRow, width, pBorderValue);
    return;
  }
  gaussianPaddedRow<T, Ch>(pSrc, srcStep, chosen, pDstRow, width, tapClass, borderType,
                           pBorderValue, pHalfKernel, kernelSize, pPadRow, kernels, wideKernel);
}

// ---- the cache flag ----------------------------------------------------------------------
// 1 when the size measure reaches the largest cache (asked only from the
// threshold on; a failed query leaves 0 and so gives 1).
inline int32_t gaussianExceedsCache(int64_t measure) {
  if (measure < kCacheQueryThreshold) return 0;
  int32_t cache = 0;
  queryMaxCacheSize(&cache);
  return measure >= int64_t{cache} ? 1 : 0;
}

// Size measure W * Ch * H * bytes, saturated instead of wrapping.
inline int64_t gaussianCacheMeasure(int64_t width, int64_t height, int64_t bytesPerPixel) {
  const __int128 m = static_cast<__int128>(width) * height * bytesPerPixel;
  return m > INT64_MAX ? INT64_MAX : static_cast<int64_t>(m);
}

}  // namespace oxv::gaussian
