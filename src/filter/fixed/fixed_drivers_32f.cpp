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
  static constexpr int64_t kCacheWeight = 1;
  static constexpr uint32_t kColumnBox3Kind = kColumnBox3;
  static constexpr uint32_t kColumnBox5Kind = kColumnBox5;
  // Every region takes the 3x3 Sobel cross driver.
  static constexpr int64_t kSobelCross3x3MaxPixels = INT64_MAX;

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

void lowpassWork_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                     ImageSize roiSize, int32_t mask, uint32_t borderType, float borderValue,
                     uint8_t* pBuffer) {
  lowpassWork<Driver32f>(pSrc, srcStep, pDst, dstStep, roiSize, mask, borderType, borderValue, pBuffer);
}

void sobelCrossWork_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                        ImageSize roiSize, int32_t mask, uint32_t borderType, float borderValue,
                        uint8_t* pBuffer) {
  sobelCrossWork<Driver32f>(pSrc, srcStep, pDst, dstStep, roiSize, mask, borderType, borderValue, pBuffer);
}

}  // namespace oxv::fixed
