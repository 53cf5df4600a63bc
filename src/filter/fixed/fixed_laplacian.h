// The bordered 32f Laplacian: a generic worker for fixed kernels with a
// border, its kernel table and the two Laplacian kernels.
//
// fixedKernelBorderWorker builds the pixels beyond the region's edges in the
// work buffer with the border copies (src/border) and runs the kernel over
// pieces of the image, so that every output pixel sees the source extended
// by the border rule:
//   - all four sides in memory (border & 0xF0 == 0xF0): one kernel call on
//     the source;
//   - k below both width and height: strips (top and bottom r rows, then the
//     left and right r columns of the band between, each copied with its
//     border into the copy area) and the rest straight from the source;
//   - otherwise the whole region, widened by r on the sides read from
//     memory and bordered on the others, copied once.
//
// Work buffer: gap to 32 | kernel scratch of 3 (3x3) or 12 (5x5) rows of
// align32(4 x width) bytes | copy area (pieces packed at width x 4 bytes).
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::fixed {

// (first pixel of the block, source step in bytes, destination, destination
// step in bytes, block, kernel scratch on a 32-byte boundary).  The r rows
// and columns around the block are read; every pixel of the block is
// written.
using FixedBorderKernel = void (*)(const float* pSrc, int32_t srcStep, float* pDst,
                                   int32_t dstStep, ImageSize block, float* pScratch);

// 3x3 [2 0 2; 0 -8 0; 2 0 2]: fma(I(x, y), -8, u + u), u = s(y-1) + s(y+1),
// s(y) = I(x-1, y) + I(x+1, y); the zero weights are never multiplied.
void laplacian3x3Kernel_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                ImageSize block, float* pScratch);
// The 3x3 kernel over a large block: with `stream` the vector kernels write
// the destination rows past the cache (and fence), with `ahead` they request
// each next source row before its turn; the same values.
void laplacian3x3LargeKernel_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                     int32_t dstStep, ImageSize block, float* pScratch,
                                     bool stream, bool ahead);
// 5x5: the sum of the row profiles A(y-2) + B(y-1) + C(y) + B(y+1) + A(y+2),
// in an order that depends on the column's place in the block (see
// fixed_laplacian-inl.h), so the bits depend on the pieces of the worker.
void laplacian5x5Kernel_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                ImageSize block, float* pScratch);

// 32 entries: kind x 24 + type slot (8u 0, 16s 8, 32f 16, other 0) + size
// slot (4 for mask 55) + channel slot (codes 1, 3, 9, 4 -> 0 .. 3).  Only 16
// (32f, 3x3, one channel) and 20 (5x5) hold kernels.
inline constexpr int kFixedBorderKernels = 32;
extern const FixedBorderKernel fixedBorderKernels[kFixedBorderKernels];

// (source, source step, destination, destination step, region, mask,
// border type, address of the border value, work buffer, data type,
// channel code, kernel kind).  Always StatusNoError; the caller has checked
// every argument (an empty table entry does nothing).
StatusCode fixedKernelBorderWorker(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                   int32_t dstStep, ImageSize roiSize, int32_t mask,
                                   uint32_t borderType, const void* pBorderValue,
                                   uint8_t* pBuffer, int32_t dataType, int32_t channelCode,
                                   int32_t kind);

// The vector kernels of the current processor (null when the plain ones run).
// block3's last two arguments: stream, ahead (fixed_laplacian-inl.h).
struct FixedVectorLaplacianKernels {
  void (*block3)(const float*, int64_t, float*, int64_t, int64_t, int64_t, float*, bool, bool);
  void (*block5)(const float*, int64_t, float*, int64_t, int64_t, int64_t, float*);
};
const FixedVectorLaplacianKernels* fixedVectorLaplacianKernels();

}  // namespace oxv::fixed
