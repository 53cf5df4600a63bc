// Fixed-kernel filters: the 32f drivers and the work of the 32f exports.
#include "filter/fixed/fixed_driver.h"
#include "filter/fixed/fixed_kernels.h"
#include "filter/pipeline/pipeline.h"

namespace oxv::fixed {

// 32f source, work rows and destination; steps in elements; non-temporal
// stores from one eighth of the largest cache.
struct Driver32f {
  using Src = float;
  using Work = float;
  using Dst = float;
  using Coef = float;
  using Value = float;
  using RowKernel = FixedRowKernel_32f;
  using ColumnKernel = FixedColumnKernel_32f;

  static constexpr int kCacheShift = 3;
  static constexpr bool kCacheInclusive = false;

  static RowKernel row(uint32_t kind) { return fixedRowKernels_32f[kind]; }
  static ColumnKernel column(uint32_t kind) { return fixedColumnKernels_32f[kind]; }
  static RowKernel sobel3Row() { return &fixedRowSobel3_32f; }
  static ColumnKernel sobel3Column() { return &fixedColumnSobel3_32f; }
  static int32_t interior(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                          float** ppRing, uint8_t* pScratch, int32_t half, ImageSize size,
                          uint32_t borderType, float borderValue, int32_t fits) {
    return sobelCrossInterior3x3_32f(pSrc, srcStep, pDst, dstStep, ppRing, pScratch, half, size,
                                     borderType, borderValue, fits);
  }

  // The Laplacian row pass keeps two half-rows per work row.
  static int64_t stride(int64_t width, uint32_t rowKind) {
    const int64_t w4 = (width + 3) & ~int64_t{3};
    return rowKind == kRowLaplacian3 ? 2 * w4 : w4;
  }
  static int32_t srcStepArg(int32_t bytes) { return bytes / 4; }
  static int32_t dstStepArg(int32_t bytes) { return bytes / 4; }
  static int32_t rowScratch(ImageSize roiSize, int32_t k) {
    return pipelineScratchBytes(&pipeline::rowBorderPipelineBufferSize_32f_C1R, roiSize, k);
  }
  static int32_t columnScratch(ImageSize roiSize, int32_t k) {
    return pipelineScratchBytes(&pipeline::columnPipelineBufferSize_32f, roiSize, k);
  }
  // Sum x v, the sum formed in f32 as (k0 + k1) + k2 or ((k0 + k2) + (k1 + k3)) + k4.
  static void constantRow(float* row, int64_t width, const float* k, uint32_t length, float v) {
    const float sum = length == 3 ? (k[0] + k[1]) + k[2] : ((k[0] + k[2]) + (k[1] + k[3])) + k[4];
    const float value = sum * v;
    for (int64_t x = 0; x < width; ++x) row[x] = value;
  }
};

void fixedSeparableDriver_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                  int32_t dstStep, ImageSize roiSize, const float* pKernel,
                                  uint32_t kernelWidth, uint32_t kernelHeight,
                                  uint32_t borderType, float borderValue, uint8_t* pBuffer,
                                  uint32_t rowKind, uint32_t columnKind) {
  fixedSeparableDriver<Driver32f>(pSrc, srcStep, pDst, dstStep, roiSize, pKernel, kernelWidth,
                                  kernelHeight, borderType, borderValue, pBuffer, rowKind,
                                  columnKind);
}

void sobelCrossDriver3x3_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                 int32_t dstStep, ImageSize roiSize, const float* pKernel,
                                 uint32_t borderType, float borderValue, uint8_t* pBuffer) {
  sobelCross3x3Driver<Driver32f>(pSrc, srcStep, pDst, dstStep, roiSize, pKernel, borderType,
                                 borderValue, pBuffer);
}

// The 5x5 driver is the separable driver with the Sobel5 kernels: a ring of
// twenty rows, border rows 0 .. 4, blocks of 16.
void sobelCrossDriver5x5_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                 int32_t dstStep, ImageSize roiSize, const float* pKernel,
                                 uint32_t borderType, float borderValue, uint8_t* pBuffer) {
  fixedSeparableDriver<Driver32f>(pSrc, srcStep, pDst, dstStep, roiSize, pKernel, 5, 5,
                                  borderType, borderValue, pBuffer, kRowSobel5, kColumnSobel5);
}

namespace {
constexpr float kBox3[3] = {1.0f, 1.0f, 1.0f};
constexpr float kBox5[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSobel3[3] = {1.0f, 0.0f, -1.0f};
constexpr float kSobel5[5] = {1.0f, 2.0f, 0.0f, -2.0f, -1.0f};
}  // namespace

void lowpassWork_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                     ImageSize roiSize, int32_t mask, uint32_t borderType, float borderValue,
                     uint8_t* pBuffer) {
  if (mask == MaskSize3x3) {
    fixedSeparableDriver_32f_C1R(pSrc, srcStep, pDst, dstStep, roiSize, kBox3, 3, 3, borderType,
                                 borderValue, pBuffer, kRowBox3, kColumnBox3);
  } else {
    fixedSeparableDriver_32f_C1R(pSrc, srcStep, pDst, dstStep, roiSize, kBox5, 5, 5, borderType,
                                 borderValue, pBuffer, kRowBox5, kColumnBox5);
  }
}

void sobelCrossWork_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                        ImageSize roiSize, int32_t mask, uint32_t borderType, float borderValue,
                        uint8_t* pBuffer) {
  if (mask == MaskSize3x3) {
    sobelCrossDriver3x3_32f_C1R(pSrc, srcStep, pDst, dstStep, roiSize, kSobel3, borderType,
                                borderValue, pBuffer);
  } else {
    sobelCrossDriver5x5_32f_C1R(pSrc, srcStep, pDst, dstStep, roiSize, kSobel5, borderType,
                                borderValue, pBuffer);
  }
}

}  // namespace oxv::fixed
