// Fixed-kernel filters: the drivers with 8u sources and the work of the 8u
// exports.
#include <algorithm>
#include <cstdint>

#include "filter/fixed/fixed_driver.h"
#include "filter/fixed/fixed_kernels_8u.h"
#include "filter/pipeline/pipeline.h"

namespace oxv::fixed {
namespace {

// 8u source, 16-bit work rows; source step in bytes, work rows of (w + 7) &
// ~7 elements (doubled for the Laplacian row pass's two half-rows); the
// constant border row is Sum x v clamped to 16 bits.
template <typename D>
struct Driver8uBase {
  using Src = uint8_t;
  using Work = int16_t;
  using Dst = D;
  using Coef = int16_t;
  using Value = uint8_t;
  using RowKernel = FixedRowKernel_8u16s;

  static RowKernel row(uint32_t kind) { return fixedRowKernels_8u16s[kind]; }
  static int64_t stride(int64_t width, uint32_t rowKind) {
    const int64_t w8 = (width + 7) & ~int64_t{7};
    return rowKind == kRowLaplacian3 ? 2 * w8 : w8;
  }
  static int32_t srcStepArg(int32_t bytes) { return bytes; }
  static int32_t rowScratch(ImageSize roiSize, int32_t k) {
    return pipelineScratchBytes(&pipeline::rowBorderPipelineBufferSize_8u16s_C1R, roiSize, k);
  }
  static int32_t columnScratch(ImageSize roiSize, int32_t k) {
    return pipelineScratchBytes(&pipeline::columnPipelineBufferSize_16s_C1R, roiSize, k);
  }
  static void constantRow(int16_t* row, int64_t width, const int16_t* k, uint32_t length,
                          uint8_t v) {
    int32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += k[i];
    const int32_t value = std::clamp(sum * int32_t{v}, -32768, 32767);
    std::fill(row, row + width, static_cast<int16_t>(value));
  }
};

// 16s destinations (Laplacian, Sobel cross): destination step in elements;
// non-temporal stores once the source and destination bytes (3 w h) reach
// one half of the largest cache: the work rows and whatever else runs share
// the rest, so a destination that large does not stay in the cache.
struct Driver8u16s : Driver8uBase<int16_t> {
  using ColumnKernel = FixedColumnKernel_16s;
  static constexpr int kCacheShift = 1;
  static constexpr bool kCacheInclusive = false;
  static constexpr int64_t kCacheWeight = 3;
  static constexpr int64_t kSobelCross3x3MaxPixels = kSobelCross3x3MaxPixels8u;
  static ColumnKernel column(uint32_t kind) { return fixedColumnKernels_16s[kind]; }
  static int32_t dstStepArg(int32_t bytes) { return bytes / 2; }
  static RowKernel sobel3Row() { return &fixedRowSobel3_8u16s; }
  static ColumnKernel sobel3Column() { return &fixedColumnSobel3_16s; }
  static int32_t interior(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                          int16_t** ppRing, uint8_t* pScratch, int32_t anchor, ImageSize size,
                          uint32_t borderType, uint8_t borderValue, int32_t fits) {
    return sobelCrossInterior3x3_8u16s(pSrc, srcStep, pDst, dstStep, ppRing, pScratch, anchor,
                                       size, borderType, borderValue, fits);
  }
};

// The 8u low-pass: destination step in bytes; non-temporal stores once w x
// h exceeds one half of the largest cache.
struct Driver8u : Driver8uBase<uint8_t> {
  using ColumnKernel = LowpassColumnKernel_8u;
  static constexpr int kCacheShift = 1;
  static constexpr bool kCacheInclusive = true;
  static constexpr int64_t kCacheWeight = 1;
  // Column kinds 0 (box 3) and 1 (box 5) of lowpassColumnKernels_8u.
  static constexpr uint32_t kColumnBox3Kind = 0;
  static constexpr uint32_t kColumnBox5Kind = 1;
  static ColumnKernel column(uint32_t kind) { return lowpassColumnKernels_8u[kind]; }
  static int32_t dstStepArg(int32_t bytes) { return bytes; }
};

constexpr int16_t kLaplacian3Row[3] = {1, 0, 1};
constexpr int16_t kBinomial5[5] = {1, 4, 6, 4, 1};
constexpr int16_t kSecondDiff5[5] = {1, 0, -2, 0, 1};

}  // namespace

void fixedSeparableDriver_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst,
                                    int32_t dstStep, ImageSize roiSize, const int16_t* pKernel,
                                    uint32_t kernelWidth, uint32_t kernelHeight,
                                    uint32_t borderType, uint8_t borderValue, uint8_t* pBuffer,
                                    uint32_t rowKind, uint32_t columnKind) {
  fixedSeparableDriver<Driver8u16s>(pSrc, srcStep, pDst, dstStep, roiSize, pKernel, kernelWidth,
                                    kernelHeight, borderType, borderValue, pBuffer, rowKind,
                                    columnKind);
}

void sobelCrossDriver3x3_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst,
                                   int32_t dstStep, ImageSize roiSize, const int16_t* pKernel,
                                   uint32_t borderType, uint8_t borderValue, uint8_t* pBuffer) {
  sobelCross3x3Driver<Driver8u16s>(pSrc, srcStep, pDst, dstStep, roiSize, pKernel, borderType,
                                   borderValue, pBuffer);
}

// The algorithm of fixedSeparableDriver_8u16s_C1R step for step; no row
// kind 6 reaches it, so its work rows are never doubled.
void sobelCrossSeparableDriver_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst,
                                         int32_t dstStep, ImageSize roiSize,
                                         const int16_t* pKernel, int32_t kernelWidth,
                                         int32_t kernelHeight, uint32_t borderType,
                                         uint8_t borderValue, uint8_t* pBuffer, uint32_t rowKind,
                                         uint32_t columnKind) {
  fixedSeparableDriver<Driver8u16s>(pSrc, srcStep, pDst, dstStep, roiSize, pKernel,
                                    static_cast<uint32_t>(kernelWidth),
                                    static_cast<uint32_t>(kernelHeight), borderType, borderValue,
                                    pBuffer, rowKind, columnKind);
}

void laplacianWork_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                         ImageSize roiSize, int32_t mask, uint32_t borderType,
                         uint8_t borderValue, uint8_t* pBuffer) {
  if (mask == MaskSize3x3) {
    fixedSeparableDriver_8u16s_C1R(pSrc, srcStep, pDst, dstStep, roiSize, kLaplacian3Row, 3, 3,
                                   borderType, borderValue, pBuffer, kRowLaplacian3,
                                   kColumnLaplacian3);
    return;
  }
  // Binomial rows by second-difference columns into the destination, then
  // second-difference rows by binomial columns added onto it.
  fixedSeparableDriver_8u16s_C1R(pSrc, srcStep, pDst, dstStep, roiSize, kBinomial5, 5, 5,
                                 borderType, borderValue, pBuffer, kRowBinomial5,
                                 kColumnSecondDiff5);
  fixedSeparableDriver_8u16s_C1R(pSrc, srcStep, pDst, dstStep, roiSize, kSecondDiff5, 5, 5,
                                 borderType, borderValue, pBuffer, kRowSecondDiff5,
                                 kColumnBinomial5Acc);
}

void lowpassWork_8u(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                    ImageSize roiSize, int32_t mask, uint32_t borderType, uint8_t borderValue,
                    uint8_t* pBuffer) {
  lowpassWork<Driver8u>(pSrc, srcStep, pDst, dstStep, roiSize, mask, borderType, borderValue, pBuffer);
}

void sobelCrossWork_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                          ImageSize roiSize, int32_t mask, uint32_t borderType,
                          uint8_t borderValue, uint8_t* pBuffer) {
  sobelCrossWork<Driver8u16s>(pSrc, srcStep, pDst, dstStep, roiSize, mask, borderType, borderValue, pBuffer);
}

}  // namespace oxv::fixed
