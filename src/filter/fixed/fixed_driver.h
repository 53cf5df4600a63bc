// Fixed-kernel filters: the drivers, one template per algorithm over a
// settings struct S that fixes the types, kernel tables, scratch sizes,
// cache fraction and constant border row of one type pair:
//
//   struct S {
//     using Src, Work, Dst, Coef, Value;       // source, work-row, destination,
//                                              // kernel-vector and border-value types
//     using RowKernel = void (*)(const Src*, Work* const*, uint8_t*, int32_t step,
//                                int32_t anchor, ImageSize, uint32_t, Value);
//     using ColumnKernel = void (*)(const Work* const*, Dst*, int32_t step, ImageSize,
//                                   uint8_t*, int32_t fitsInCache);
//     static RowKernel row(uint32_t kind);   static ColumnKernel column(uint32_t kind);
//     static constexpr int kCacheShift;      static constexpr bool kCacheInclusive;
//     static constexpr int64_t kCacheWeight;  // pixel count multiplier of the cache test
//     static int64_t stride(int64_t width, uint32_t rowKind);   // work-row elements
//     static int32_t srcStepArg(int32_t bytes), dstStepArg(int32_t bytes);
//     static int32_t rowScratch(ImageSize, int32_t k), columnScratch(ImageSize, int32_t k);
//     static void constantRow(Work* row, int64_t width, const Coef* kernel, uint32_t k, Value v);
//   };
//
// and, for sobelCross3x3Driver, also
//
//     static RowKernel sobel3Row();  static ColumnKernel sobel3Column();
//     static int32_t interior(const Src*, int32_t srcStep, Dst*, int32_t dstStep, Work** ring,
//                             uint8_t* scratch, int32_t half, ImageSize, uint32_t, Value,
//                             int32_t fitsInCache);
//
// The drivers check nothing: their callers have checked every argument
// (fixed_core.h).  All offsets are 64-bit.
//
// Separable driver work buffer (kw, kh the kernel size, ay = kh / 2):
//   row-kernel scratch (R bytes) | column-kernel scratch (C bytes) | gap to 32 |
//   3 kh + 30 row-pointer slots P | gap to 32 | kh border rows B(0 .. kh-1) |
//   ring of kh + 15 rows.  Slot P(kh + s) names ring row s mod (kh + 15) for
//   s = 0 .. 2 kh + 29, so a run of up to 16 + kh - 1 slots from any window
//   start never wraps; P(kh - ay) .. P(kh - 1) name the rows above the region.
//   Source row r lives in ring row r mod (kh + 15) while it is needed.
//
// 3x3 Sobel cross driver work buffer: R | C | gap to 32 | 312 bytes of slots
//   (P2, P3, P4 the window: older, newer, spare of the interior kernel) |
//   gap to 64 | six work rows of (width + 15) & ~15 elements: rows 0, 3, 4
//   the ring, rows 1 and 2 (4 and 5 for a one-row image) the row below.
//
// Same plane as source and destination: each source row is filtered before
// any destination row at or below it is written, and the rows below the
// region that mirror region rows are taken from the ring (separable driver)
// or filtered before the interior kernel overwrites them (3x3 Sobel cross),
// so the result equals that of separate planes for every border.
#pragma once
#include <algorithm>
#include <cstdint>

#include "filter/fixed/fixed_core.h"
#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::fixed {

namespace detail {

template <typename T>
inline T* alignPointer(uint8_t* p, uintptr_t a) {
  return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

// Reflection about the edge rows without repeating them, period 2h - 2; a
// one-row image gives row 0.
inline int64_t reflectRow(int64_t r, int64_t h) {
  if (h == 1) return 0;
  const int64_t p = 2 * h - 2;
  int64_t m = r % p;
  if (m < 0) m += p;
  return m >= h ? p - m : m;
}

// The source row a mirrored row r beyond an edge is filtered from.  With the
// far side in memory the single reflection stands, read from that memory.
inline int64_t mirrorSourceRow(int64_t r, int64_t h, uint32_t borderType) {
  if (r < 0) return (borderType & BorderInMemBottom) ? -r : reflectRow(r, h);
  return (borderType & BorderInMemTop) ? 2 * (h - 1) - r : reflectRow(r, h);
}

}  // namespace detail

// ---- separable driver -----------------------------------------------------------------
template <class S>
void fixedSeparableDriver(const typename S::Src* pSrc, int32_t srcStep, typename S::Dst* pDst,
                          int32_t dstStep, ImageSize roiSize, const typename S::Coef* pKernel,
                          uint32_t kernelWidth, uint32_t kernelHeight, uint32_t borderType,
                          typename S::Value borderValue, uint8_t* pBuffer, uint32_t rowKind,
                          uint32_t columnKind) {
  using Work = typename S::Work;
  const int64_t w = roiSize.width, h = roiSize.height;
  const int64_t kh = kernelHeight, ay = kh / 2, ax = kernelWidth / 2;
  const int64_t ringRows = kh + 15;
  const int32_t fits = fitsInCache(w * S::kCacheWeight, h, S::kCacheShift, S::kCacheInclusive);
  const int64_t rowScratch = S::rowScratch(roiSize, static_cast<int32_t>(kernelWidth));
  const int64_t columnScratch = S::columnScratch(roiSize, static_cast<int32_t>(kh));
  uint8_t* const pColumnScratch = pBuffer + rowScratch;
  Work** const P = detail::alignPointer<Work*>(pColumnScratch + columnScratch, 32);
  Work* const base = detail::alignPointer<Work>(reinterpret_cast<uint8_t*>(P + 3 * kh + 30), 32);
  const int64_t stride = S::stride(w, rowKind);
  auto B = [&](int64_t i) { return base + i * stride; };
  auto ring = [&](int64_t i) { return B(kh + i); };
  for (int64_t s = 0; s < 2 * ringRows; ++s) P[kh + s] = ring(s % ringRows);

  const auto rowKernel = S::row(rowKind);
  const auto columnKernel = S::column(columnKind);
  const int32_t srcStepArg = S::srcStepArg(srcStep);
  const int32_t dstStepArg = S::dstStepArg(dstStep);
  // n source rows from row y (possibly beyond the region) into the slots.
  auto filter = [&](int64_t y, Work** slots, int64_t n) {
    rowKernel(rowAt(pSrc, srcStep, y), slots, pBuffer, srcStepArg, static_cast<int32_t>(ax),
              ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(n)}, borderType,
              borderValue);
  };
  // n destination rows from row y, from the window at slot `window`.
  auto columns = [&](int64_t window, int64_t y, int64_t n) {
    columnKernel(P + window, rowAt(pDst, dstStep, y), dstStepArg,
                 ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(n)}, pColumnScratch,
                 fits);
  };
  const uint32_t kind = borderType & 15;
  const bool memTop = (borderType & BorderInMemTop) != 0;
  const bool memBottom = (borderType & BorderInMemBottom) != 0;

  // Rows above the region.
  if (memTop) {
    for (int64_t i = 0; i < ay; ++i) P[kh - ay + i] = B(i);
    filter(-ay, P + kh - ay, ay);
  } else if (kind == BorderReplicate) {
    for (int64_t i = 0; i < ay; ++i) P[kh - ay + i] = ring(0);
  } else if (kind == BorderMirror) {
    for (int64_t i = 1; i <= ay; ++i) {
      P[kh - i] = B(ay - i);
      filter(detail::mirrorSourceRow(-i, h, borderType), P + kh - i, 1);
    }
  } else {
    S::constantRow(B(0), w, pKernel, kernelWidth, borderValue);
    for (int64_t i = 0; i < ay; ++i) P[kh - ay + i] = B(0);
  }

  // First block: up to 16 + ay source rows, 16 destination rows.
  const int64_t full = ringRows - ay;
  const int64_t first = std::min(h, full);
  filter(0, P + kh, first);
  int64_t filled = first, fill = kh + first;
  int64_t window = kh - ay;
  int64_t written = h >= full ? 16 : std::max<int64_t>(h - ay, 0);
  columns(window, 0, written);
  window += written;

  // Further blocks of up to 16 rows.
  while (filled < h) {
    const int64_t c = std::min<int64_t>(h - filled, 16);
    if (fill >= kh + ringRows) fill -= ringRows;
    filter(filled, P + fill, c);
    fill += c;
    filled += c;
    if (window >= kh + ringRows) window -= ringRows;
    columns(window, written, c);
    window += c;
    written += c;
  }

  // Rows below the region, into the slots after the one naming row h - 1.
  const int64_t q = std::min(ay, h);
  if (window >= kh + ringRows) window -= ringRows;
  const int64_t below = window + q + ay;
  if (memBottom) {
    for (int64_t i = 0; i < ay; ++i) P[below + i] = B(ay + 1 + i);
    filter(h, P + below, ay);
  } else if (kind == BorderReplicate) {
    for (int64_t i = 0; i < ay; ++i) P[below + i] = P[below - 1];
  } else if (kind == BorderMirror) {
    for (int64_t i = 0; i < ay; ++i) {
      const int64_t m = detail::mirrorSourceRow(h + i, h, borderType);
      if (m >= 0 && m < h) {
        P[below + i] = ring(m % ringRows);  // still in the ring: filtered once
      } else {
        P[below + i] = B(ay + 1 + i);
        filter(m, P + below + i, 1);
      }
    }
  } else {
    S::constantRow(B(ay), w, pKernel, kernelWidth, borderValue);
    for (int64_t i = 0; i < ay; ++i) P[below + i] = B(ay);
  }
  columns(window, written, q);
}

// ---- 3x3 Sobel cross driver --------------------------------------------------------------
template <class S>
void sobelCross3x3Driver(const typename S::Src* pSrc, int32_t srcStep, typename S::Dst* pDst,
                         int32_t dstStep, ImageSize roiSize, const typename S::Coef* pKernel,
                         uint32_t borderType, typename S::Value borderValue, uint8_t* pBuffer) {
  using Work = typename S::Work;
  const int64_t w = roiSize.width, h = roiSize.height;
  const int32_t fits = fitsInCache(w * S::kCacheWeight, h, S::kCacheShift, S::kCacheInclusive);
  const int64_t rowScratch = S::rowScratch(roiSize, 3);
  const int64_t columnScratch = S::columnScratch(roiSize, 3);
  uint8_t* const pColumnScratch = pBuffer + rowScratch;
  Work** const P = detail::alignPointer<Work*>(pColumnScratch + columnScratch, 32);
  Work* const base = detail::alignPointer<Work>(reinterpret_cast<uint8_t*>(P) + 312, 64);
  const int64_t stride = (w + 15) & ~int64_t{15};
  auto row = [&](int64_t i) { return base + i * stride; };
  const auto rowKernel = S::sobel3Row();
  const int32_t srcStepArg = S::srcStepArg(srcStep);
  const int32_t dstStepArg = S::dstStepArg(dstStep);
  // Source row y (possibly beyond the region) into the row of one slot.
  auto filter = [&](int64_t y, Work** slot) {
    rowKernel(rowAt(pSrc, srcStep, y), slot, pBuffer, srcStepArg, 1,
              ImageSize{static_cast<int32_t>(w), 1}, borderType, borderValue);
  };
  const uint32_t kind = borderType & 15;
  const bool memTop = (borderType & BorderInMemTop) != 0;
  const bool memBottom = (borderType & BorderInMemBottom) != 0;

  // Row above, into work row 0.
  P[2] = row(0);
  P[3] = row(3);
  P[4] = row(4);
  if (memTop) {
    filter(-1, P + 2);
  } else if (kind == BorderReplicate) {
    filter(0, P + 2);
  } else if (kind == BorderMirror) {
    filter(h >= 2 || memBottom ? 1 : 0, P + 2);
  } else {
    S::constantRow(row(0), w, pKernel, 3, borderValue);
  }

  // A mirrored row below reflects row h - 2: filtered now, before the
  // interior kernel writes over it when the planes are one.
  Work* mirrored = row(2);
  const bool mirrorBelow = !memBottom && kind == BorderMirror && h >= 2;
  if (mirrorBelow) filter(h - 2, &mirrored);

  if (h >= 2) {
    S::interior(pSrc, srcStepArg, pDst, dstStepArg, P + 2, pBuffer, 1,
                ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(h - 1)}, borderType,
                borderValue, fits);
  } else {
    filter(0, P + 3);
  }
  const int64_t up = h >= 2 ? 0 : 3;

  // Row below, into slot P4 (never one of the three ring rows).
  if (memBottom) {
    P[4] = row(2 + up);
    filter(h, P + 4);
  } else if (kind == BorderReplicate) {
    P[4] = P[3];
  } else if (kind == BorderMirror) {
    if (mirrorBelow) {
      P[4] = mirrored;
    } else {
      P[4] = row(2 + up);
      filter(memTop ? -1 : 0, P + 4);
    }
  } else {
    P[4] = row(1 + up);
    S::constantRow(P[4], w, pKernel, 3, borderValue);
  }
  S::sobel3Column()(P + 2, rowAt(pDst, dstStep, h - 1), dstStepArg,
                    ImageSize{static_cast<int32_t>(w), 1}, pColumnScratch, fits);
}

// ---- the work of the exports, by mask --------------------------------------------------
// The kernel vectors of the family in a settings struct's coefficient type.
template <class C>
inline constexpr C kBox3Taps[3] = {1, 1, 1};
template <class C>
inline constexpr C kBox5Taps[5] = {1, 1, 1, 1, 1};
template <class C>
inline constexpr C kSobel3Taps[3] = {1, 0, -1};
template <class C>
inline constexpr C kSobel5Taps[5] = {1, 2, 0, -2, -1};

// The low-pass: box rows by box columns (column kinds S::kColumnBox3Kind,
// S::kColumnBox5Kind of the settings' column table).
template <class S>
void lowpassWork(const typename S::Src* pSrc, int32_t srcStep, typename S::Dst* pDst, int32_t dstStep,
                 ImageSize roiSize, int32_t mask, uint32_t borderType, typename S::Value borderValue,
                 uint8_t* pBuffer) {
  using C = typename S::Coef;
  if (mask == MaskSize3x3) {
    fixedSeparableDriver<S>(pSrc, srcStep, pDst, dstStep, roiSize, kBox3Taps<C>, 3, 3, borderType, borderValue,
                            pBuffer, kRowBox3, S::kColumnBox3Kind);
  } else {
    fixedSeparableDriver<S>(pSrc, srcStep, pDst, dstStep, roiSize, kBox5Taps<C>, 5, 5, borderType, borderValue,
                            pBuffer, kRowBox5, S::kColumnBox5Kind);
  }
}

// The Sobel cross: 5x5 by the separable driver with the Sobel5 kernels (a
// ring of twenty rows, border rows 0 .. 4, blocks of 16); 3x3 by the 3x3
// driver for regions of at most S::kSobelCross3x3MaxPixels pixels (a 64-bit
// product), by the separable driver beyond (both give the same result).
template <class S>
void sobelCrossWork(const typename S::Src* pSrc, int32_t srcStep, typename S::Dst* pDst, int32_t dstStep,
                    ImageSize roiSize, int32_t mask, uint32_t borderType, typename S::Value borderValue,
                    uint8_t* pBuffer) {
  using C = typename S::Coef;
  const int64_t pixels = int64_t{roiSize.width} * roiSize.height;
  if (mask == MaskSize5x5) {
    fixedSeparableDriver<S>(pSrc, srcStep, pDst, dstStep, roiSize, kSobel5Taps<C>, 5, 5, borderType, borderValue,
                            pBuffer, kRowSobel5, kColumnSobel5);
  } else if (pixels <= S::kSobelCross3x3MaxPixels) {
    sobelCross3x3Driver<S>(pSrc, srcStep, pDst, dstStep, roiSize, kSobel3Taps<C>, borderType, borderValue, pBuffer);
  } else {
    fixedSeparableDriver<S>(pSrc, srcStep, pDst, dstStep, roiSize, kSobel3Taps<C>, 3, 3, borderType, borderValue,
                            pBuffer, kRowSobel3, kColumnSobel3);
  }
}

// ---- 32f ------------------------------------------------------------------------------
// The work of the 32f exports after their checks, by mask.
void lowpassWork_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                     ImageSize roiSize, int32_t mask, uint32_t borderType, float borderValue,
                     uint8_t* pBuffer);
void sobelCrossWork_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                        ImageSize roiSize, int32_t mask, uint32_t borderType, float borderValue,
                        uint8_t* pBuffer);

// ---- 8u sources ----------------------------------------------------------------------
// The drivers of the filters with 8u sources (16-bit work rows).
void fixedSeparableDriver_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst,
                                    int32_t dstStep, ImageSize roiSize, const int16_t* pKernel,
                                    uint32_t kernelWidth, uint32_t kernelHeight,
                                    uint32_t borderType, uint8_t borderValue, uint8_t* pBuffer,
                                    uint32_t rowKind, uint32_t columnKind);
void sobelCrossDriver3x3_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst,
                                   int32_t dstStep, ImageSize roiSize, const int16_t* pKernel,
                                   uint32_t borderType, uint8_t borderValue, uint8_t* pBuffer);
void sobelCrossSeparableDriver_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst,
                                         int32_t dstStep, ImageSize roiSize,
                                         const int16_t* pKernel, int32_t kernelWidth,
                                         int32_t kernelHeight, uint32_t borderType,
                                         uint8_t borderValue, uint8_t* pBuffer, uint32_t rowKind,
                                         uint32_t columnKind);

// The 8u Sobel cross takes the 3x3 driver for regions of at most this many
// pixels (sobelCrossWork).
inline constexpr int64_t kSobelCross3x3MaxPixels8u = 0xFFFFF;

// The work of the 8u exports after their checks, by mask.
void laplacianWork_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                         ImageSize roiSize, int32_t mask, uint32_t borderType,
                         uint8_t borderValue, uint8_t* pBuffer);
void lowpassWork_8u(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                    ImageSize roiSize, int32_t mask, uint32_t borderType, uint8_t borderValue,
                    uint8_t* pBuffer);
void sobelCrossWork_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                          ImageSize roiSize, int32_t mask, uint32_t borderType,
                          uint8_t borderValue, uint8_t* pBuffer);

// ---- bordered 32f Laplacian ----------------------------------------------------------
// The work of oxviFilterLaplacianBorder_32f_C1R after its checks
// (fixed_laplacian_32f.cpp).
void laplacianWork_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                       ImageSize roiSize, int32_t mask, uint32_t borderType, float borderValue,
                       uint8_t* pBuffer);

}  // namespace oxv::fixed
