// The 8u -> 16s row-border pass: dispatch by kernel length and row width,
// and the one formula every output takes.
//
// Whatever its column, the row width or the kernel length, an output is the
// exact integer sum S of its window (in 64 bits where 255 x sum |c| can pass
// 2^31 - 1), converted to f32, times the f32 reciprocal of the divisor taken
// once per call, rounded under the caller's MXCSR and saturated to 16s.  The
// width tests (256 pixels for one channel, 513 for three) and the length
// classes only choose code paths; they never change a value.
#include <cstdint>
#include <cstdlib>

#include "filter/pipeline/pipeline.h"
#include "filter/pipeline/row_border.h"
#include "frame/simd.h"

namespace oxv::pipeline {
namespace {

constexpr Formula kFormula = Formula::RoundedSum8u16s;

StatusCode rowBorder8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* const* ppDst,
                          ImageSize roiSize, const int16_t* pKernel, int32_t kernelSize,
                          int32_t xAnchor, int32_t borderType, const uint8_t* constPixel,
                          int64_t channels, int32_t divisor, uint8_t* pBuffer, KernelPath path) {
  Coefficients k;
  k.k16s = pKernel;
  k.taps = kernelSize;
  k.r = 1.0f / static_cast<float>(divisor);
  int64_t magnitude = 0;
  for (int64_t t = 0; t < kernelSize; ++t) magnitude += std::abs(int32_t{pKernel[t]});
  k.wideGroups = 255 * magnitude > INT32_MAX;
  const RowBorderBuffer buf = rowBorderBuffer(pBuffer, kernelSize, channels, 1);
  const RowPass<uint8_t, int16_t> pass{pSrc,     srcStep,    ppDst,    roiSize.width, roiSize.height,
                                       kernelSize, xAnchor,  channels, borderType,    constPixel,
                                       buf.edge};
  runRows<kFormula>(pass, k, path != KernelPath::Plain && simd::enabled());
  return StatusNoError;
}

}  // namespace

StatusCode rowBorderPipelineDispatch_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, int16_t* const* ppDst,
                                               ImageSize roiSize, const int16_t* pKernel,
                                               int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                                               uint8_t borderValue, int32_t divisor, uint8_t* pBuffer,
                                               KernelPath path) {
  if (divisor == 0) return StatusBadArgument;
  const uint8_t constPixel[1] = {borderValue};
  return rowBorder8u16s(pSrc, srcStep, ppDst, roiSize, pKernel, kernelSize, xAnchor, borderType, constPixel,
                        1, divisor, pBuffer, path);
}

StatusCode rowBorderPipelineDispatch_8u16s_C3R(const uint8_t* pSrc, int32_t srcStep, int16_t* const* ppDst,
                                               ImageSize roiSize, const int16_t* pKernel,
                                               int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                                               const uint8_t* pBorderValue, int32_t divisor,
                                               uint8_t* pBuffer, KernelPath path) {
  return rowBorder8u16s(pSrc, srcStep, ppDst, roiSize, pKernel, kernelSize, xAnchor, borderType,
                        pBorderValue, 3, divisor, pBuffer, path);
}

}  // namespace oxv::pipeline
