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
  if (column == nullptr) return false;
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
    gaussianSourceRow<uint8_t, Ch>(a.pSrc, a.srcStep, s,
                                   reinterpret_cast<float*>(base + slotOf(s) * ringStep), W, H, t,
                                   a.borderType, a.pBorderValue, h, k, pad, kernels);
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
