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
//
// The layers below it: gaussian_kernel_table.h (the table and the vector
// kernels by name), gaussian_rows.h (per-type constants, border rows, the
// cache flag), gaussian_strips.h (the driver in vertical strips).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "filter/gaussian/gaussian_core.h"
#include "filter/gaussian/gaussian_kernel_table.h"
#include "filter/gaussian/gaussian_rows.h"
#include "filter/gaussian/gaussian_strips.h"
#include "frame/stream_destination.h"

namespace oxv::gaussian {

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
