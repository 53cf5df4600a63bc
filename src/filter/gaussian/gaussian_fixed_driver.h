// Gaussian filter: the two-row driver of 8u planes with 3-, 5- and 7-tap
// kernels.
//
// The column pass of the fixed kernels loads 2r + 1 ring rows per
// destination row; over a ring of k + 1 rows two destination rows share
// 2r + 2 loads.  The row pass fills the ring rows exactly as the one-row
// driver (gaussianSourceRow: the same kernel calls on the same rows, rows
// outside the region filtered from the row that stands for them rather than
// copied from the ring), and the two-row column kernel gives each element
// the bytes of the one-row kernel, so the image is the same.
//
// Work buffer (the one-row driver's, lBufferSize): the k ring rows and the
// spare row make k + 1 ring rows; the padded copy of a source row moves to
// the 12k-byte tail, which holds it for 8u rows: 3r pixels for a row of at
// least 2r pixels, W + 2r below (at most 3 (4r - 1) bytes).
//
// Row ends that are not in memory (rows of at least 2r pixels) are computed
// by the end kernel of this driver (gaussianVectorRowEnd8u) with the
// operations of gaussianRowEnd, the interior by one row-kernel call, as in
// gaussianPaddedRow; other rows go through gaussianSourceRow.
//
// Order of reads and writes: source row y + r + 1 is filtered before
// destination rows y and y + 1 are written, where the one-row driver writes
// row y first.  Every source row is read no later, relative to the
// destination writes, than in the one-row order, so a call the in-place
// checks accept reads exactly what it read before.
#pragma once
#include <cstdint>

#include "filter/gaussian/gaussian_driver.h"

namespace oxv::gaussian {

// Column kernel of 3, 5 or 7 taps over a ring of `slots` rows for an 8u
// destination: row pDst0 from the window centred on ring row `centre` and,
// when pDst1 is not null, row pDst1 from the window centred on the next ring
// row, each with the bytes of the one-row kernel.
using ColumnRowsKernel = void (*)(uint8_t* pRing, int64_t ringStep, int32_t centre, int32_t slots,
                                  uint8_t* pDst0, uint8_t* pDst1, int64_t elementCount,
                                  const float* pHalfKernel);
// The vector kernel for tap class 0, 1 or 2; null where there is none.
ColumnRowsKernel gaussianVectorColumnRows8u(int32_t tapClass);

// The r outputs of one end of image row pRow (width >= 2r pixels, the end not
// in memory) into pOut[0 .. r * Ch): pixels 0 .. r-1 when `left`, else
// W-r .. W-1, with the bytes of gaussianRowEnd.
using RowEndKernel = void (*)(const uint8_t* pRow, int64_t width, uint32_t borderType,
                              const uint8_t* pBorderValue, int32_t left, float* pOut,
                              const float* pHalfKernel);
// The kernel for 1 or 3 channels and tap class 0, 1 or 2; null where there is none.
RowEndKernel gaussianVectorRowEnd8u(int32_t channels, int32_t tapClass);

// The row kernel's outputs 0 .. m - 1 of an 8u row of n elements (the
// centre-first order), reading elements -r Ch .. n - 1 + r Ch only; returns
// m, a multiple of 8 (0 when the row is too short).
using RowInteriorKernel = int64_t (*)(const uint8_t* pSrc, float* pDst, int64_t length,
                                      const float* pHalfKernel);
// The kernel for 1 channel and tap class 1 or 2, or 3 channels and tap class
// 1; null for the others (the row kernel serves them as fast or faster) and
// where there is none.
RowInteriorKernel gaussianVectorRowInterior8u(int32_t channels, int32_t tapClass);

// The entry of a table of kernels by channel count (1, 3) and tap class
// (0, 1, 2), or null outside it.
template <typename Fn>
constexpr Fn byChannelsAndTapClass(const Fn (&table)[2][3], int32_t channels, int32_t tapClass) {
  if ((channels != 1 && channels != 3) || tapClass < 0 || tapClass > 2) return nullptr;
  return table[channels == 3 ? 1 : 0][tapClass];
}

// gaussianSourceRow with the ends of wide rows by `end`.
template <int Ch>
void gaussianFixedSourceRow(const GaussianDriverArgs<uint8_t>& a, int64_t y, float* pDstRow,
                            int32_t tapClass, const float* h, int32_t k, uint8_t* pad,
                            const GaussianKernelTable& kernels, RowEndKernel end,
                            RowInteriorKernel interior) {
  const int64_t W = a.roiSize.width;
  const int64_t H = a.roiSize.height;
  const uint32_t b = a.borderType;
  int64_t chosen = 0;
  if ((b & BorderInMem) == BorderInMem || W < k - 1 || !sourceRowFor(y, H, b, &chosen)) {
    gaussianSourceRow<uint8_t, Ch>(a.pSrc, a.srcStep, y, pDstRow, W, H, tapClass, b,
                                   a.pBorderValue, h, k, pad, kernels);
    return;
  }
  const RowKernel kernel = kernels.row[4 * GaussianPixelTraits<uint8_t, Ch>::kRowGroup + tapClass];
  const uint8_t* row = srcRow(a.pSrc, a.srcStep, chosen);
  const int64_t r = k >> 1;
  const bool leftEnd = (b & BorderInMemLeft) == 0;
  const bool rightEnd = (b & BorderInMemRight) == 0;
  const int64_t x0 = leftEnd ? r : 0;
  const int64_t x1 = rightEnd ? W - r : W;
  // Left to right through the row, as gaussianPaddedRow.
  if (leftEnd) end(row, W, b, a.pBorderValue, 1, pDstRow, h);
  if (x1 > x0) {
    // The interior kernel's outputs, then the row kernel from the first
    // pixel it did not finish (the same values again).
    const int64_t done =
        interior != nullptr ? interior(row + x0 * Ch, pDstRow + x0 * Ch, (x1 - x0) * Ch, h) / Ch : 0;
    if (x1 > x0 + done) kernel(row + (x0 + done) * Ch, pDstRow + (x0 + done) * Ch, x1 - x0 - done, h, k);
  }
  if (rightEnd) end(row, W, b, a.pBorderValue, 0, pDstRow + (W - r) * Ch, h);
}

// Runs the whole region two destination rows at a time and returns true,
// or returns false where the one-row driver serves (other kernels, the plain
// kernels, no vector kernel).
template <int Ch>
bool gaussianDriverTwoRows(const GaussianDriverArgs<uint8_t>& a, const GaussianKernelTable& kernels) {
  if (&kernels != gaussianVectorKernels()) return false;
  const int32_t k = specKernelSize(a.pSpec);
  const int32_t t = gaussianTapClass(k);
  if (t == 3) return false;
  const ColumnRowsKernel column = gaussianVectorColumnRows8u(t);
  const RowEndKernel end = gaussianVectorRowEnd8u(Ch, t);
  const RowInteriorKernel interior = gaussianVectorRowInterior8u(Ch, t);
  if (column == nullptr || end == nullptr) return false;
  const int64_t r = k >> 1;
  const int64_t W = a.roiSize.width;
  const int64_t H = a.roiSize.height;
  const int64_t padBytes = (W < k - 1 ? W + 2 * r : 3 * r) * Ch;
  if (padBytes > 12 * int64_t{k}) return false;
  const float* h = halfKernelOf(a.pSpec);
  const int64_t n = W * Ch;
  // The cache flag matters to float destinations only; the query is made
  // as by the one-row driver.
  (void)gaussianExceedsCache(gaussianCacheMeasure(
      W, H, Ch * GaussianPixelTraits<uint8_t, Ch>::kCacheBytesPerElement));
  uint8_t* base = alignUp(a.pBuffer, 64);
  const int64_t ringStep = ringStepBytes(W, Ch);
  const int32_t slots = k + 1;
  uint8_t* pad = base + int64_t{slots} * ringStep;
  // Ring row of source row s (s >= -r).
  auto slotOf = [&](int64_t s) { return static_cast<int32_t>((s + r) % slots); };
  auto fill = [&](int64_t s) {
    gaussianFixedSourceRow<Ch>(a, s, reinterpret_cast<float*>(base + slotOf(s) * ringStep), t, h,
                               k, pad, kernels, end, interior);
  };
  for (int64_t s = -r; s < r; ++s) fill(s);
  for (int64_t y = 0; y < H; y += 2) {
    const bool two = y + 1 < H;
    fill(y + r);
    if (two) fill(y + r + 1);
    column(base, ringStep, slotOf(y), slots, rowAt(a.pDst, a.dstStep, y),
           two ? rowAt(a.pDst, a.dstStep, y + 1) : nullptr, n, h);
  }
  return true;
}

}  // namespace oxv::gaussian
