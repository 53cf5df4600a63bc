// Gaussian filter: kernel-table shape, border rows and the driver's ring.
//
// One template serves every element type T (uint8_t, uint16_t, int16_t,
// float) and channel count Ch (1, 3).  What differs between the types is in
// GaussianPixelTraits: the kernel groups, the cache measure and whether
// one-channel row ends of 3- and 5-tap kernels are computed directly.
//
// How another driver plugs in (16u, 32f):
//   - Kernels: all 48 row and column kernels live in one GaussianKernelTable
//     (gaussian_kernels.h holds the plain ones, gaussian_kernels_simd.cpp the
//     vector ones); gaussianKernelTable() returns the vector table when
//     oxv::simd::enabled(), else the plain one.  A driver takes column slot
//     4 * columnGroup + tapClass and row slot 16 + 4 * rowGroup + tapClass.
//   - Rows: gaussianPaddedRow<T, Ch> and gaussianSourceRow<T, Ch> implement
//     the horizontal and vertical border rules for every T; a driver of its
//     own may call them or replace them.
//   - Driver: gaussianDriver<T, Ch>(args, kernels) is the complete driver.
//     A type's entry is one line:
//       template <> void gaussianDriverEntry<float, 1>(const GaussianDriverArgs<float>& a) {
//         gaussianDriver<float, 1>(a, gaussianKernelTable());
//       }
//
// Work buffer layout (sized by lBufferSize, gaussian_core.h):
//   base = pBuffer rounded up to 64; ringStep = 4 * W * Ch rounded up to 64;
//   window rows 0 .. k-1 at base + i * ringStep; spare row k after them,
//   followed by 12k bytes of tail.  The spare row holds the padded copy of a
//   source row (source elements) and is the column kernels' staging row.
//   Ring invariant at the column call for destination row y: ring row
//   (centre + d) mod k holds source row y + d, d = -r .. r; the rows rotate
//   by index only, nothing is copied in steady state.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "border/border_index.h"
#include "filter/gaussian/gaussian_core.h"
#include "frame/cache.h"
#include "frame/check.h"
#include "frame/stream_destination.h"

namespace oxv::gaussian {

// ---- kernel signatures and the table -------------------------------------------
// Column kernel: the ring, its step, the centre ring row, the destination row
// (elements of the destination type), elementCount = W * Ch, the half kernel,
// the kernel size (read by the any-size kernels only) and the cache flag.
using ColumnKernel = void (*)(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst,
                              int64_t elementCount, const float* pHalfKernel, int32_t kernelSize,
                              int32_t exceedsCache);
// Row kernel: pSrc is the element under the centre tap of output 0 (the
// kernel reads r pixels beyond each end), pDst receives length * Ch floats.
using RowKernel = void (*)(const void* pSrc, float* pDst, int64_t length, const float* pHalfKernel,
                           int32_t kernelSize);

// Slots 0..15 are column kernels (slot 4g + t, g the destination group),
// slots 16..47 row kernels (slot 16 + 4g + t, g the source group).  The row
// half on its own is the GaussianRowKernelTable: entry i is slot 16 + i.
struct GaussianKernelTable {
  ColumnKernel column[16];
  RowKernel row[32];

  ColumnKernel columnSlot(int slot) const { return column[slot]; }
  RowKernel rowSlot(int slot) const { return row[slot - 16]; }
  const RowKernel* rowKernelTable() const { return row; }
};

// Builds a full table from a kernel set K with the static member templates
//   colFixed<D, R>, colAny<D>, rowFixed<T, Ch, R>, rowAny<T, Ch>
// (D the destination type, T the source type, R = 1, 2, 3 for 3, 5, 7 taps).
template <class K, typename D>
constexpr void setColumnGroup(GaussianKernelTable& t, int g) {
  t.column[4 * g + 0] = &K::template colFixed<D, 1>;
  t.column[4 * g + 1] = &K::template colFixed<D, 2>;
  t.column[4 * g + 2] = &K::template colFixed<D, 3>;
  t.column[4 * g + 3] = &K::template colAny<D>;
}
template <class K, typename T, int Ch>
constexpr void setRowGroup(GaussianKernelTable& t, int g) {
  t.row[4 * g + 0] = &K::template rowFixed<T, Ch, 1>;
  t.row[4 * g + 1] = &K::template rowFixed<T, Ch, 2>;
  t.row[4 * g + 2] = &K::template rowFixed<T, Ch, 3>;
  t.row[4 * g + 3] = &K::template rowAny<T, Ch>;
}
template <class K>
constexpr GaussianKernelTable buildGaussianKernelTable() {
  GaussianKernelTable t{};
  setColumnGroup<K, uint8_t>(t, 0);
  setColumnGroup<K, uint16_t>(t, 1);
  setColumnGroup<K, int16_t>(t, 2);
  setColumnGroup<K, float>(t, 3);
  setRowGroup<K, uint8_t, 1>(t, 0);
  setRowGroup<K, uint8_t, 3>(t, 1);
  setRowGroup<K, uint16_t, 1>(t, 2);
  setRowGroup<K, uint16_t, 3>(t, 3);
  setRowGroup<K, int16_t, 1>(t, 4);
  setRowGroup<K, int16_t, 3>(t, 5);
  setRowGroup<K, float, 1>(t, 6);
  setRowGroup<K, float, 3>(t, 7);
  return t;
}

// Destination groups of the column kernels.
inline constexpr int kColumnGroup8u = 0, kColumnGroup16u = 1, kColumnGroup16s = 2,
                     kColumnGroup32f = 3;
// Source groups of the row kernels.
inline constexpr int kRowGroup8uC1 = 0, kRowGroup8uC3 = 1, kRowGroup16uC1 = 2, kRowGroup16uC3 = 3,
                     kRowGroup16sC1 = 4, kRowGroup16sC3 = 5, kRowGroup32fC1 = 6,
                     kRowGroup32fC3 = 7;

inline constexpr int32_t kGaussianTapClass[5] = {0, 3, 1, 3, 2};
// 3 -> 0, 5 -> 1, 7 -> 2, every other size -> 3 (the any-size kernels).
constexpr int32_t gaussianTapClass(int32_t kernelSize) {
  const uint32_t i = static_cast<uint32_t>(kernelSize) - 3u;
  return i <= 4 ? kGaussianTapClass[i] : 3;
}

// The plain kernels (the reference) and, on targets with fused vectors, the
// vector kernels giving the same bits.
const GaussianKernelTable& gaussianPlainKernels();
// Null when the running processor has no fused-multiply-add vector target.
const GaussianKernelTable* gaussianVectorKernels();
// The table the drivers use.
const GaussianKernelTable& gaussianKernelTable();

// Outputs e0 .. e1 - 1 (elements) of one row-kernel call over n elements,
// pSrc and pDst at the call's output 0: the same floats the whole call gives.
// pAhead, when not null, is the same position in a row read later: the
// cache lines of its span are requested along the way.
using RowRangeKernel = void (*)(const void* pSrc, float* pDst, int64_t n, int64_t e0, int64_t e1,
                                const float* pHalfKernel, int32_t kernelSize,
                                const void* pAhead);
// Vector range kernel of the one-channel any-size row kernel of an integer
// source (type index 0 8u, 1 16u, 2 16s); null where there is none.
RowRangeKernel gaussianVectorRowRangeC1(int32_t typeIndex, int32_t kernelSize);
// Vector any-size column kernel of a destination group that writes the
// destination row only (no accumulator, no staging); null where there is none.
ColumnKernel gaussianVectorColumnNoScratch(int32_t group, int32_t kernelSize);
// Destination rows y and y + 1 (pDst1 null: row y only) of the any-size
// column kernel, the same values as two calls of the kernel above; the ring
// holds `slots` rows, row y + d in slot (centre + d) mod slots.
using ColumnTwoRowsKernel = void (*)(uint8_t* pRing, int64_t ringStep, int32_t centre,
                                     int32_t slots, void* pDst0, void* pDst1,
                                     int64_t elementCount, const float* pHalfKernel);
// The vector kernel of the 8u or 16s destination group; null where there is none.
ColumnTwoRowsKernel gaussianVectorColumnTwoRows(int32_t group, int32_t kernelSize);
// 8u destination rows y .. y + 3 (row y + o at pDst + o * dstStep) of the
// any-size column kernel, the same values as four calls of the kernel above;
// the ring holds `slots` >= k + 3 rows as for the two-row kernel.  Null where
// there is none (kernel sizes 9 .. 31 with the vector kernels).
using ColumnFourRowsKernel = void (*)(uint8_t* pRing, int64_t ringStep, int32_t centre,
                                      int32_t slots, uint8_t* pDst, int64_t dstStep,
                                      int64_t elementCount, const float* pHalfKernel);
ColumnFourRowsKernel gaussianVectorColumnFourRows8u(int32_t kernelSize);
// The vector 32f column kernel of a kernel size (3 .. 15) that stores its
// vector-aligned vectors past the cache and ends with a store fence: the
// values of the table's kernel (fixed sizes, with the same cache flag) or of
// the any-size kernel without scratch rows; null where there is none.
ColumnKernel gaussianVectorColumnPastCache32f(int32_t kernelSize);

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

// ---- vertical strips ---------------------------------------------------------------------------
// A wide region whose ring would not stay in the second-level cache is
// filtered in vertical strips, each with a ring of its own width: every
// strip makes exactly the ring values of its pixels that the whole-row
// scheme makes (the same kernel calls, or for position-dependent kernels the
// same outputs of the same calls), so the results are the same bits.  Only
// for integer sources with the vector kernels, any-size kernels up to 31 taps
// (below 9 taps the ring traffic is small and strips only cost), and planes
// that do not overlap (a strip re-reads source columns its neighbour has
// already filtered).  A strip's ring takes about a quarter of the
// second-level cache: strips narrow enough for the first level walk the
// source and destination a few cache lines per row, which the prefetchers do
// not follow on planes larger than the last-level cache.
// Three-channel strips of kernels of 17 taps and more take half the
// second-level cache where the region holds two such strips, else the
// quarter: a quarter gives them strips of 640 pixels or fewer, whose short
// source and destination runs per row cost more than the larger ring
// (measured 5-13 % faster for 21 taps at 3840 pixels, neutral at 7680; no
// gain for 11 taps).  8u strips, which step four rows, take half the
// second-level cache at every width, in strips of at most half the region
// (measured 15 % faster for 21 taps at 1920 pixels: two strips of 960
// pixels rather than four of 512 or fewer).
inline constexpr int64_t kStripRingBytes = 128 * 1024;
inline constexpr int64_t kStripRingBytesC3 = 256 * 1024;

template <typename T, int Ch>
struct GaussianStrip {
  using Traits = GaussianPixelTraits<T, Ch>;
  const GaussianDriverArgs<T>& a;
  RowKernel rowKernel;
  RowRangeKernel range;  // null: the row kernel's outputs do not depend on position
  const float* h;
  int32_t k;
  int64_t r, W, H;
  int64_t p0, p1;  // the strip's pixels
  T* pad;
  float* endRow;         // r * Ch floats
  RowKernel wideKernel;  // non-null: rows are widened into `wide` first
  float* wide;           // (p1 - p0 + 2r) * Ch floats

  // The part in this strip of one call whose output 0 is pixel o, L pixels;
  // `ahead`, when set, is a row read later (its strip part is requested).
  void callPart(const T* row, int64_t o, int64_t L, float* dst, const T* ahead = nullptr) const {
    const int64_t q0 = o > p0 ? o : p0;
    const int64_t q1 = o + L < p1 ? o + L : p1;
    if (q0 >= q1) return;
    if (range != nullptr) {
      range(row + o * Ch, dst + (o - p0) * Ch, L * Ch, (q0 - o) * Ch, (q1 - o) * Ch, h, k,
            ahead != nullptr ? ahead + o * Ch : nullptr);
    } else {
      gaussianRowCall<T, Ch>(rowKernel, wideKernel, wide, row + q0 * Ch, dst + (q0 - p0) * Ch,
                             q1 - q0, h, k, ahead != nullptr ? ahead + q0 * Ch : nullptr);
    }
  }
  void endPart(const GaussianRowPixels<T, Ch>& px, bool left, float* dst) const {
    const int64_t e0 = left ? 0 : W - r;
    if (e0 + r <= p0 || e0 >= p1) return;
    gaussianRowEnd<T, Ch>(px, left, endRow, rowKernel, h, k, pad);
    const int64_t q0 = e0 > p0 ? e0 : p0;
    const int64_t q1 = e0 + r < p1 ? e0 + r : p1;
    std::memcpy(dst + (q0 - p0) * Ch, endRow + (q0 - e0) * Ch,
                static_cast<size_t>((q1 - q0) * Ch) * sizeof(float));
  }
  // gaussianPaddedRow for a wide row, this strip's part.
  void paddedRow(int64_t y, float* dst, const T* ahead = nullptr) const {
    const T* row = srcRow(a.pSrc, a.srcStep, y);
    if ((a.borderType & BorderInMem) == BorderInMem) {
      callPart(row, 0, W, dst, ahead);
      return;
    }
    const GaussianRowPixels<T, Ch> px(row, W, a.borderType, a.pBorderValue);
    int64_t start = 0;
    if (!px.inMemLeft) {
      endPart(px, true, dst);
      start = r;
    }
    if (px.inMemRight) {
      callPart(row, start, W - start, dst, ahead);
      return;
    }
    if (W - start > r) callPart(row, start, W - start - r, dst, ahead);
    endPart(px, false, dst);
  }
  void constantRow(float* dst) const { gaussianConstantRow<T, Ch>(dst, p1 - p0, a.pBorderValue); }
  // gaussianSourceRow, this strip's part.
  void sourceRow(int64_t y, float* dst) const {
    if ((a.borderType & BorderInMem) == BorderInMem) {
      callPart(srcRow(a.pSrc, a.srcStep, y), 0, W, dst);
      return;
    }
    int64_t chosen = 0;
    if (!sourceRowFor(y, H, a.borderType, &chosen)) {
      constantRow(dst);
      return;
    }
    paddedRow(chosen, dst);
  }
};

// Whether any byte the driver may read from the source lies in the
// destination rows: the region, and r rows above (below) it where the top
// (bottom) border is in memory, r pixels left (right) of it where that side
// is (a.borderType is normalised).
template <typename T, int Ch>
bool gaussianPlanesMayOverlap(const GaussianDriverArgs<T>& a, int64_t r) {
  const int64_t px = int64_t{sizeof(T)} * Ch;
  const int64_t W = a.roiSize.width, H = a.roiSize.height;
  const uint32_t bt = a.borderType;
  const int64_t top = (bt & BorderInMemTop) != 0 ? r : 0;
  const int64_t bottom = (bt & BorderInMemBottom) != 0 ? r : 0;
  const int64_t left = (bt & BorderInMemLeft) != 0 ? r : 0;
  const int64_t right = (bt & BorderInMemRight) != 0 ? r : 0;
  const RowSpan source{a.pSrc, a.srcStep, -top, H + top + bottom, -left * px, (W + right) * px};
  const RowSpan destination{a.pDst, a.dstStep, 0, H, 0, W * px};
  return rowSpansOverlap(source, destination);
}

// Runs the whole region in strips and returns true, or returns false when
// strips do not apply.
template <typename T, int Ch>
bool gaussianDriverStrips(const GaussianDriverArgs<T>& a, const GaussianKernelTable& kernels) {
  using Traits = GaussianPixelTraits<T, Ch>;
  if constexpr (!std::is_integral_v<T>) {
    return false;
  } else {
    if (&kernels != gaussianVectorKernels()) return false;
    const int32_t k = specKernelSize(a.pSpec);
    const int64_t r = k >> 1;
    const int32_t t = gaussianTapClass(k);
    const int64_t W = a.roiSize.width;
    const int64_t H = a.roiSize.height;
    const int64_t ringBytes = int64_t{k} * W * Ch * 4;
    // 8u rows, whose strips step four destination rows at a time (below),
    // take strips from half the ring size on, at most half the region wide.
    constexpr bool kFourRowStrips = std::is_same_v<T, uint8_t>;
    if (t != 3 || r > 15 || ringBytes < (kFourRowStrips ? 1 : 2) * kStripRingBytes) return false;
    // Strip width: a multiple of 16 pixels, at least 4r and 64.
    auto stripWidth = [&](int64_t bytes, bool halfRegion) {
      int64_t pixels = bytes / (int64_t{k} * Ch * 4) / 16 * 16;
      if (halfRegion && pixels > W / 32 * 16) pixels = W / 32 * 16;
      if (pixels < 64) pixels = 64;
      if (pixels < 4 * r) pixels = (4 * r + 15) / 16 * 16;
      return pixels;
    };
    int64_t ws = stripWidth(kStripRingBytes, kFourRowStrips);
    if (Ch == 3 && r >= 8 && (kFourRowStrips || W >= 2 * stripWidth(kStripRingBytesC3, false)))
      ws = stripWidth(kStripRingBytesC3, kFourRowStrips);
    if (W < 2 * ws) return false;
    RowRangeKernel range = nullptr;
    if (Ch == 1 && t == 3) {
      range = gaussianVectorRowRangeC1(Traits::kTypeIndex, k);
      if (range == nullptr) return false;
    }
    if (gaussianPlanesMayOverlap<T, Ch>(a, r)) return false;

    ColumnKernel column = kernels.column[4 * Traits::kColumnGroup + t];
    if (t == 3) {
      if (const ColumnKernel fast = gaussianVectorColumnNoScratch(Traits::kColumnGroup, k))
        column = fast;
    }
    const RowKernel rowKernel = kernels.row[4 * Traits::kRowGroup + t];
    const float* h = halfKernelOf(a.pSpec);
    const int32_t exceeds =
        gaussianExceedsCache(gaussianCacheMeasure(W, H, Ch * Traits::kCacheBytesPerElement));
    uint8_t* base = alignUp(a.pBuffer, 64);
    const int64_t stripStep = (ws * Ch * 4 + 63) / 64 * 64;
    // 8u strips: four destination rows per column pass where the buffer
    // holds a ring of k + 3 strip rows with the pad (and the widened row)
    // behind it (it does whenever strips apply, W >= 2 ws).
    ColumnFourRowsKernel fourRows = nullptr;
    const int64_t fourRowBytes = (k + 4 + (kWidensRows<T, Ch> ? 1 : 0)) * stripStep +
                                 (kWidensRows<T, Ch> ? 2 * r * Ch * 4 : 0) + 64;
    if (std::is_same_v<T, uint8_t> && fourRowBytes <= lBufferSize(W, k, Ch) &&
        gaussianVectorColumnTwoRows(Traits::kColumnGroup, k) != nullptr)
      fourRows = gaussianVectorColumnFourRows8u(k);
    const int32_t slots = fourRows != nullptr ? k + 3 : k + 1;
    T* pad = reinterpret_cast<T*>(base + slots * stripStep);
    // The widened row one strip step behind the pad (3r pixels): slots + 2
    // strip steps and 2r pixels in all, inside the whole-row buffer since
    // W >= 2 ws.
    RowKernel wideKernel = nullptr;
    float* wide = reinterpret_cast<float*>(base + (slots + 1) * stripStep);
    if (kWidensRows<T, Ch> &&
        (slots + 2) * stripStep + 2 * r * Ch * 4 + 64 <= lBufferSize(W, k, Ch))
      wideKernel = kernels.row[4 * kRowGroup32fC3 + t];
    float endRow[16 * 3];
    const uint32_t bt = a.borderType;
    const bool sidesInMem =
        (bt & (BorderInMemLeft | BorderInMemRight)) == (BorderInMemLeft | BorderInMemRight);
    const uint32_t kind = bt & 0x0F;
    // One-channel strips: two destination rows per column pass where the
    // vector kernel exists (half the ring loads; measured no gain for three
    // channels, which step two rows only after their four-row steps).  The
    // strip ring then holds k + 1 rows (the strip step left free by the
    // column kernels that write no scratch), row s in slot (s + r) mod
    // (k + 1).
    const ColumnTwoRowsKernel twoRows = Ch == 1 || fourRows != nullptr
                                            ? gaussianVectorColumnTwoRows(Traits::kColumnGroup, k)
                                            : nullptr;

    for (int64_t p0 = 0; p0 < W; p0 += ws) {
      const int64_t p1 = p0 + ws < W ? p0 + ws : W;
      const int64_t n = (p1 - p0) * Ch;
      const GaussianStrip<T, Ch> st{a, rowKernel, range, h, k, r, W, H, p0, p1, pad, endRow,
                                    wideKernel, wide};
      auto ring = [&](int64_t i) { return reinterpret_cast<float*>(base + i * stripStep); };
      auto columnPass = [&](int32_t centre, int64_t y) {
        column(base, stripStep, centre, rowAt(a.pDst, a.dstStep, y) + p0 * Ch, n, h, k, exceeds);
      };
      int32_t w = k - 1;
      int32_t c = static_cast<int32_t>(r);
      auto advance = [&] {
        if (++w == k) w = 0;
        if (++c == k) c = 0;
      };
      auto slotOf = [&](int64_t s) { return static_cast<int32_t>((s + r) % slots); };
      // Source row s (r <= s < H + r) into its slot, then destination rows
      // y and y + 1 from the window.
      auto fill = [&](int64_t s) {
        float* dst = ring(slotOf(s));
        // The strip's part of the source row two rows ahead is requested
        // while this one is read (rows of a strip are a few cache lines
        // each, which the prefetchers do not follow far enough): along the
        // widening where rows are widened and by the one-channel range
        // kernels (a burst of requests would wait for free miss buffers),
        // else before the row.
        const T* ahead = nullptr;
        if (s + 2 >= 0 && s + 2 < H) {
          ahead = srcRow(a.pSrc, a.srcStep, s + 2);
          if (wideKernel == nullptr && range == nullptr) {
            const char* q = reinterpret_cast<const char*>(ahead + p0 * Ch);
            const char* qEnd = reinterpret_cast<const char*>(ahead + p1 * Ch);
            for (; q < qEnd; q += 64) __builtin_prefetch(q, 0, 3);
            ahead = nullptr;
          }
        }
        if (bt == BorderInMem || (s < H && sidesInMem)) {
          st.callPart(srcRow(a.pSrc, a.srcStep, s), 0, W, dst, ahead);
        } else if (s < H) {
          st.paddedRow(s, dst, ahead);
        } else {
          st.sourceRow(s, dst);
        }
      };
      auto twoRowSteps = [&] {
        int64_t y0 = 0;
        if (fourRows != nullptr) {
          for (; y0 + 4 <= H; y0 += 4) {
            for (int64_t i = 0; i < 4; ++i) fill(y0 + r + i);
            fourRows(base, stripStep, slotOf(y0), slots,
                     reinterpret_cast<uint8_t*>(rowAt(a.pDst, a.dstStep, y0) + p0 * Ch), a.dstStep,
                     n, h);
          }
        }
        for (int64_t y = y0; y < H; y += 2) {
          const bool both = y + 1 < H;
          fill(y + r);
          if (both) fill(y + r + 1);
          twoRows(base, stripStep, slotOf(y), slots, rowAt(a.pDst, a.dstStep, y) + p0 * Ch,
                  both ? rowAt(a.pDst, a.dstStep, y + 1) + p0 * Ch : nullptr, n, h);
        }
      };
      if (bt == BorderInMem) {
        for (int64_t i = 0; i + 1 < k; ++i) st.callPart(srcRow(a.pSrc, a.srcStep, i - r), 0, W, ring(i));
        if (twoRows != nullptr) {
          twoRowSteps();
          continue;
        }
        for (int64_t y = 0; y < H; ++y) {
          st.callPart(srcRow(a.pSrc, a.srcStep, y + r), 0, W, ring(w));
          columnPass(c, y);
          advance();
        }
        continue;
      }
      for (int64_t s = 0; s < r; ++s) st.sourceRow(s, ring(r + s));
      const size_t rowFloats = static_cast<size_t>(n) * sizeof(float);
      if ((bt & BorderInMemTop) != 0) {
        for (int64_t s = -r; s < 0; ++s) st.paddedRow(s, ring(s + r));
      } else if (kind == BorderConst) {
        for (int64_t i = 0; i < r; ++i) st.constantRow(ring(i));
      } else if (kind == BorderMirror) {
        st.sourceRow(r, ring(0));
        for (int64_t i = 1; i < r; ++i) std::memcpy(ring(i), ring(2 * r - i), rowFloats);
      } else {  // BorderReplicate
        for (int64_t i = 0; i < r; ++i) std::memcpy(ring(i), ring(r), rowFloats);
      }
      if (twoRows != nullptr) {
        twoRowSteps();
        continue;
      }
      int64_t y = 0;
      for (; y < H - r; ++y) {
        if (sidesInMem) {
          st.callPart(srcRow(a.pSrc, a.srcStep, y + r), 0, W, ring(w));
        } else {
          st.paddedRow(y + r, ring(w));
        }
        columnPass(c, y);
        advance();
      }
      for (; y < H; ++y) {
        st.sourceRow(y + r, ring(w));
        columnPass(c, y);
        advance();
      }
    }
    return true;
  }
}

// ---- destinations written past the cache ----------------------------------------------------
// Whether a call writes its destination past the cache: a 32f plane of at
// least kStreamPlaneBytes sharing no byte with the source bytes the driver
// may read (frame/stream_destination.h): the region, and r rows above and
// below it where the top or bottom border is in memory, r pixels either side
// where the left or right one is (a.borderType is normalised).
template <typename T, int Ch>
bool gaussianStreamsDestination(const GaussianDriverArgs<T>& a) {
  if constexpr (!std::is_same_v<T, float>) {
    return false;
  } else {
    const int32_t r = specKernelSize(a.pSpec) >> 1;
    const uint32_t bt = a.borderType;
    const int32_t rows = (bt & (BorderInMemTop | BorderInMemBottom)) != 0 ? r : 0;
    const int32_t pixels = (bt & (BorderInMemLeft | BorderInMemRight)) != 0 ? r : 0;
    return streamsDestination<T, Ch>(a.pSrc, a.srcStep, a.pDst, a.dstStep, a.roiSize.width,
                                     a.roiSize.height, pixels, rows);
  }
}

// ---- the driver ------------------------------------------------------------------------------
template <typename T, int Ch>
void gaussianDriver(const GaussianDriverArgs<T>& a, const GaussianKernelTable& kernels) {
  using Traits = GaussianPixelTraits<T, Ch>;
  if (gaussianDriverStrips<T, Ch>(a, kernels)) return;
  const int32_t k = specKernelSize(a.pSpec);
  const int64_t r = k >> 1;
  const int32_t t = gaussianTapClass(k);
  ColumnKernel column = kernels.column[4 * Traits::kColumnGroup + t];
  // Nothing reads the any-size kernel's scratch rows again: the accumulator
  // row is the next to be filled, the spare row the next pad.
  if (t == 3 && &kernels == gaussianVectorKernels()) {
    if (const ColumnKernel fast = gaussianVectorColumnNoScratch(Traits::kColumnGroup, k))
      column = fast;
  }
  if (&kernels == gaussianVectorKernels() && gaussianStreamsDestination<T, Ch>(a)) {
    if (const ColumnKernel past = gaussianVectorColumnPastCache32f(k)) column = past;
  }
  const RowKernel rowKernel = kernels.row[4 * Traits::kRowGroup + t];
  const float* h = halfKernelOf(a.pSpec);
  const int64_t W = a.roiSize.width;
  const int64_t H = a.roiSize.height;
  const int64_t n = W * Ch;
  const int32_t exceeds =
      gaussianExceedsCache(gaussianCacheMeasure(W, H, Ch * Traits::kCacheBytesPerElement));

  uint8_t* base = alignUp(a.pBuffer, 64);
  const int64_t ringStep = ringStepBytes(W, Ch);
  auto ring = [&](int64_t i) { return reinterpret_cast<float*>(base + i * ringStep); };
  T* pad = reinterpret_cast<T*>(ring(k));
  const uint32_t bt = a.borderType;
  // The widened row in the spare row and the tail behind it: (W + 2r) * Ch
  // floats, at most 4 W Ch + 12 (k - 1) bytes of the ringStep + 12k left.
  RowKernel wideKernel = nullptr;
  if (kWidensRows<T, Ch> && t == 3 && &kernels == gaussianVectorKernels())
    wideKernel = kernels.row[4 * kRowGroup32fC3 + t];
  float* wide = reinterpret_cast<float*>(pad);
  auto rowCall = [&](int64_t s, float* dst) {
    gaussianRowCall<T, Ch>(rowKernel, wideKernel, wide, srcRow(a.pSrc, a.srcStep, s), dst, W, h, k);
  };

  auto columnPass = [&](int32_t centre, int64_t y) {
    column(base, ringStep, centre, rowAt(a.pDst, a.dstStep, y), n, h, k, exceeds);
  };
  auto sourceRow = [&](int64_t s, float* dst) {
    gaussianSourceRow<T, Ch>(a.pSrc, a.srcStep, s, dst, W, H, t, bt, a.pBorderValue, h, k, pad,
                             kernels, wideKernel);
  };
  auto paddedRow = [&](int64_t s, float* dst) {
    gaussianPaddedRow<T, Ch>(a.pSrc, a.srcStep, s, dst, W, t, bt, a.pBorderValue, h, k, pad,
                             kernels, wideKernel);
  };

  int32_t w = k - 1;
  int32_t c = static_cast<int32_t>(r);
  auto advance = [&] {
    if (++w == k) w = 0;
    if (++c == k) c = 0;
  };

  if (bt == BorderInMem) {
    for (int64_t i = 0; i + 1 < k; ++i) rowCall(i - r, ring(i));
    for (int64_t y = 0; y < H; ++y) {
      rowCall(y + r, ring(w));
      columnPass(c, y);
      advance();
    }
    return;
  }

  // Rows 0 .. r-1 into ring rows r .. 2r-1.
  for (int64_t s = 0; s < r; ++s) sourceRow(s, ring(r + s));
  // Rows above the region into ring rows 0 .. r-1.
  const uint32_t kind = bt & 0x0F;
  const size_t rowFloats = static_cast<size_t>(n) * sizeof(float);
  if ((bt & BorderInMemTop) != 0) {
    for (int64_t s = -r; s < 0; ++s) paddedRow(s, ring(s + r));
  } else if (kind == BorderConst) {
    for (int64_t i = 0; i < r; ++i) gaussianConstantRow<T, Ch>(ring(i), W, a.pBorderValue);
  } else if (kind == BorderMirror) {
    sourceRow(r, ring(0));
    for (int64_t i = 1; i < r; ++i) std::memcpy(ring(i), ring(2 * r - i), rowFloats);
  } else {  // BorderReplicate
    for (int64_t i = 0; i < r; ++i) std::memcpy(ring(i), ring(r), rowFloats);
  }

  const bool sidesInMem =
      (bt & (BorderInMemLeft | BorderInMemRight)) == (BorderInMemLeft | BorderInMemRight);
  int64_t y = 0;
  for (; y < H - r; ++y) {
    if (sidesInMem) {
      rowCall(y + r, ring(w));
    } else {
      paddedRow(y + r, ring(w));
    }
    columnPass(c, y);
    advance();
  }
  for (; y < H; ++y) {
    sourceRow(y + r, ring(w));
    columnPass(c, y);
    advance();
  }
}

}  // namespace oxv::gaussian
