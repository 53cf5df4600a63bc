// The column pass of the filter pipelines after the exports' checks: the
// kernel of a call (by type, kernel length and row width), its coefficients
// and its row order, then the rows top down; and the reduced-precision
// row-border pass on the shared edge-row driver.
#include "filter/pipeline/pipeline_columns.h"

#include "filter/pipeline/row_border.h"
#include "frame/cache.h"
#include "frame/simd.h"

namespace oxv::pipeline {

// The Low formula of one row-border window, for the shared row driver.
template <>
struct Eval<Formula::Low16s> {
  using T = int16_t;
  static int16_t at(const Coefficients& k, const int16_t* win, int64_t stride) {
    return lowElement(k.k16s, k.taps, k.q, TapsByStride<int16_t>{win, stride}, 0);
  }
};

void interiorVectorLow_16s(const Coefficients& k, const int16_t* src, int16_t* dst, int64_t count,
                           int64_t stride) {
  lowStridedRowVector(LowColumn{k.k16s, k.taps, k.q, false}, src, stride, dst, count);
}

namespace {

bool useVector(KernelPath path) { return path != KernelPath::Plain && simd::enabled(); }

// The sum order of each float column kernel.  The 16s8u three-tap kernels
// take the narrow order at every width.
ColumnOrder orderOf(ColumnKernel kernel) {
  switch (kernel) {
    case ColumnKernel::Kernel3_16s8s:
    case ColumnKernel::Kernel3Wide_16s8u:
    case ColumnKernel::Kernel3Narrow_16s8u:
    case ColumnKernel::Kernel3_32f:
      return ColumnOrder::Mid3;
    case ColumnKernel::Kernel5_16s8s:
    case ColumnKernel::Kernel5_32f:
      return ColumnOrder::Split5;
    default:
      return ColumnOrder::Chain;
  }
}

// Pairs of rows of sources past half the cache request the two source rows
// the next pair adds as they run; 32f destinations past the cache are
// written with non-temporal stores (no bits change).
template <typename Src, typename Dst>
void floatColumnRows(FloatColumn f, const Src* const* ppSrc, Dst* pDst, int64_t dstStep,
                     ImageSizeL size, bool vector) {
  const bool ahead =
      vector && exceedsCacheShare((size.height + f.taps - 1) * size.width * int64_t{sizeof(Src)}, 1);
  f.stream = std::is_same_v<Dst, float> && vector && size.height > 1 &&
             exceedsCacheShare(size.height * size.width * int64_t{sizeof(Dst)}, 0);
  for (int64_t y = 0; y < size.height; ++y) {
    const Src* const* rows = ppSrc + y;
    Dst* dst = pDst + y * dstStep;
    if (!vector) {
      floatColumnRowPlain<Src, Dst>(f, TapsByPointer<Src>{rows}, dst, 0, size.width);
    } else if (y + 1 < size.height) {
      f.ahead[0] = ahead && y + 2 < size.height ? rows[f.taps + 1] : nullptr;
      f.ahead[1] = ahead && y + 3 < size.height ? rows[f.taps + 2] : nullptr;
      floatColumnRowVector(f, rows, dst, dst + dstStep, size.width);
      ++y;
    } else {
      floatColumnRowVector(f, rows, dst, static_cast<Dst*>(nullptr), size.width);
    }
  }
  if (f.stream) streamFence();
}

// 16s rows to 8s, 8u or 16s: prescaled coefficients formed where used.
template <typename Dst>
StatusCode column16s(ColumnType type, const int16_t* const* ppSrc, Dst* pDst, int64_t dstStep,
                     ImageSizeL size, const int16_t* pKernel, int32_t kernelSize, int32_t divisor,
                     KernelPath path) {
  FloatColumn f;
  f.k16 = pKernel;
  f.r = 1.0f / static_cast<float>(divisor);
  f.taps = kernelSize;
  f.order = orderOf(columnPipelineRoute(type, kernelSize, size.width));
  floatColumnRows(f, ppSrc, pDst, dstStep, size, useVector(path));
  return StatusNoError;
}

}  // namespace

StatusCode columnPipelineDispatch_16s8s(const int16_t* const* ppSrc, int8_t* pDst, int64_t dstStep,
                                        ImageSizeL size, const int16_t* pKernel, int32_t kernelSize,
                                        int32_t divisor, uint8_t*, KernelPath path) {
  return column16s(ColumnType::T16s8s, ppSrc, pDst, dstStep, size, pKernel, kernelSize, divisor, path);
}

StatusCode columnPipelineDispatch_16s8u(const int16_t* const* ppSrc, uint8_t* pDst, int64_t dstStep,
                                        ImageSizeL size, const int16_t* pKernel, int32_t kernelSize,
                                        int32_t divisor, uint8_t*, KernelPath path) {
  return column16s(ColumnType::T16s8u, ppSrc, pDst, dstStep, size, pKernel, kernelSize, divisor, path);
}

StatusCode columnPipelineDispatch_16s(const int16_t* const* ppSrc, int16_t* pDst, int64_t dstStep,
                                      ImageSizeL size, const int16_t* pKernel, int32_t kernelSize,
                                      int32_t divisor, uint8_t*, KernelPath path) {
  return column16s(ColumnType::T16s, ppSrc, pDst, dstStep, size, pKernel, kernelSize, divisor, path);
}

// 16u: the coefficient vectors laid in the buffer, then the sum times the
// reciprocal of the divisor.
StatusCode columnPipelineDispatch_16u(const uint16_t* const* ppSrc, uint16_t* pDst, int64_t dstStep,
                                      ImageSizeL size, const uint16_t* pKernel, int32_t kernelSize,
                                      int32_t divisor, uint8_t* pBuffer, KernelPath path) {
  FloatColumn f;
  f.c = layColumnCoefficients_16u(pKernel, kernelSize, pBuffer);
  f.taps = kernelSize;
  f.scale = 1.0f / static_cast<float>(divisor);
  f.order = orderOf(columnPipelineRoute(ColumnType::T16u, kernelSize, size.width));
  floatColumnRows(f, ppSrc, pDst, dstStep, size, useVector(path));
  return StatusNoError;
}

// 32f: the coefficient vectors laid in the buffer; the 3- and 5-tap kernels
// take their other order in the exception columns.
StatusCode columnPipelineDispatch_32f(const float* const* ppSrc, float* pDst, int64_t dstStep,
                                      ImageSizeL size, const float* pKernel, int32_t kernelSize,
                                      int32_t, uint8_t* pBuffer, KernelPath path) {
  FloatColumn f;
  f.c = layColumnCoefficients_32f(pKernel, kernelSize, pBuffer);
  f.taps = kernelSize;
  const ColumnKernel kernel = columnPipelineRoute(ColumnType::T32f, kernelSize, size.width);
  f.order = orderOf(kernel);
  if (kernel != ColumnKernel::KernelN_32f) {
    f.exceptionBegin = exceptionColumns32f(size.width);
    f.exceptionOrder = kernel == ColumnKernel::Kernel3_32f ? ColumnOrder::Chain : ColumnOrder::Split5Alt;
  }
  floatColumnRows(f, ppSrc, pDst, dstStep, size, useVector(path));
  return StatusNoError;
}

// Low: one formula for every kernel; the choice of kernel decides only
// whether rows of a large image stream (then a store fence ends the call).
StatusCode columnPipelineDispatch_Low_16s(const int16_t* const* ppSrc, int16_t* pDst, int64_t dstStep,
                                          ImageSizeL size, const int16_t* pKernel, int32_t kernelSize,
                                          int32_t divisor, uint8_t*, KernelPath path) {
  ColumnKernel kernel = columnPipelineRoute(ColumnType::Low16s, kernelSize, size.width);
  if (kernel == ColumnKernel::Kernel5_Low_16s)
    kernel = columnPipelineSelect5_Low_16s(ppSrc, pDst, dstStep, size.width, size.height, pKernel, divisor);
  const bool large = size.width * size.height >= 262145;
  const bool streams = kernel == ColumnKernel::Kernel3_Low_16s || kernel == ColumnKernel::Kernel5_Low_16s ||
                       kernel == ColumnKernel::Symmetric5AlignedStream_Low_16s ||
                       kernel == ColumnKernel::Symmetric5UnalignedStream_Low_16s;
  const LowColumn f{pKernel, kernelSize, lowScale(divisor), large && streams};
  const bool vector = useVector(path);
  for (int64_t y = 0; y < size.height; ++y) {
    const int16_t* const* rows = ppSrc + y;
    int16_t* dst = pDst + y * dstStep;
    if (!vector) {
      lowColumnRowPlain(f, TapsByPointer<int16_t>{rows}, dst, 0, size.width);
    } else if (y + 1 < size.height) {
      lowColumnRowVector(f, rows, dst, dst + dstStep, size.width);
      ++y;
    } else {
      lowColumnRowVector(f, rows, dst, nullptr, size.width);
    }
  }
  if (vector && f.stream) streamFence();
  return StatusNoError;
}

// ---- reduced-precision row-border pass ---------------------------------------

namespace {

StatusCode rowBorderLow(const int16_t* pSrc, int32_t srcStep, int16_t* const* ppDst, ImageSize roiSize,
                        const int16_t* pKernel, int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                        const int16_t* constPixel, int64_t channels, int32_t divisor, uint8_t* pBuffer,
                        KernelPath path) {
  const RowBorderBuffer buf = rowBorderBuffer(pBuffer, kernelSize, channels, 2);
  const RowPass<int16_t> pass{pSrc,           int64_t{srcStep} >> 1, ppDst,      roiSize.width,
                              roiSize.height, kernelSize,            xAnchor,    channels,
                              borderType,     constPixel,            reinterpret_cast<int16_t*>(buf.edge)};
  Coefficients k;
  k.k16s = pKernel;
  k.taps = kernelSize;
  k.q = lowScale(divisor);
  runRows<Formula::Low16s>(pass, k, useVector(path));
  return StatusNoError;
}

}  // namespace

StatusCode rowBorderPipelineDispatch_Low_16s_C1R(const int16_t* pSrc, int32_t srcStep,
                                                 int16_t* const* ppDst, ImageSize roiSize,
                                                 const int16_t* pKernel, int32_t kernelSize,
                                                 int32_t xAnchor, int32_t borderType,
                                                 int16_t borderValue, int32_t divisor,
                                                 uint8_t* pBuffer, KernelPath path) {
  const int16_t constPixel[1] = {borderValue};
  return rowBorderLow(pSrc, srcStep, ppDst, roiSize, pKernel, kernelSize, xAnchor, borderType,
                      constPixel, 1, divisor, pBuffer, path);
}

StatusCode rowBorderPipelineDispatch_Low_16s_C3R(const int16_t* pSrc, int32_t srcStep,
                                                 int16_t* const* ppDst, ImageSize roiSize,
                                                 const int16_t* pKernel, int32_t kernelSize,
                                                 int32_t xAnchor, int32_t borderType,
                                                 const int16_t* pBorderValue, int32_t divisor,
                                                 uint8_t* pBuffer, KernelPath path) {
  return rowBorderLow(pSrc, srcStep, ppDst, roiSize, pKernel, kernelSize, xAnchor, borderType,
                      pBorderValue, 3, divisor, pBuffer, path);
}

}  // namespace oxv::pipeline
