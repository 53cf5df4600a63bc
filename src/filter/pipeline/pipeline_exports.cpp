// The filter-pipeline exports, each generated from one row of a table.
#include <type_traits>

#include "filter/pipeline/pipeline_core.h"

namespace oxv::pipeline {
namespace {

// A row-border export: its checks in its order, then its dispatcher (for
// 32f sources after laying the coefficient table, with the work area behind
// it).
template <typename T, typename D, typename Coef, typename BorderArg, typename Dispatch>
StatusCode rowBorderPipeline(const RowBorderVariant& v, Dispatch dispatch, const T* pSrc,
                             int32_t srcStep, D** ppDst, ImageSize roiSize, const Coef* pKernel,
                             int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                             BorderArg borderValue, int32_t divisor, uint8_t* pBuffer) {
  // The checks take the border value as an untyped pointer, so variants that receive it by value
  // hand them null here. borderValue itself still reaches the dispatcher unchanged, with its own
  // type.
  const void* pBorderValue = nullptr;
  // BorderArg is fixed for each export, so the choice is made at compile time. For a by-value
  // border the assignment is discarded, and it has to be: a number does not convert to const
  // void*, and an ordinary if would not compile.
  if constexpr (std::is_pointer_v<BorderArg>) pBorderValue = borderValue;
  // This has to come before the coefficient table is laid, because laying reads kernelSize values
  // through pKernel and writes into pBuffer. A failed check ends the call with its status before
  // that happens.
  OXV_CHECK(checkRowBorderArgs(v, pSrc, srcStep, ppDst, roiSize, pKernel, kernelSize, xAnchor,
                               borderType, pBorderValue, divisor, pBuffer));
  // The two kinds of dispatcher have different parameter lists: the float one takes scratch space
  // and no divisor, the other a divisor and the caller's own coefficients. Only the branch that
  // matches T is instantiated, so an ordinary if would not do here.
  if constexpr (std::is_same_v<T, float>) {
    // The table starts at the first 32-byte boundary in pBuffer, at most 31 bytes in, and holds
    // eight copies of each coefficient. It lives in the caller's buffer, so nothing is allocated
    // or freed here, and two calls running at once must not share one buffer.
    float* table = layRowBorderCoefficients_32f(pKernel, kernelSize, pBuffer);
    // The offset counts bytes from the aligned table, not from pBuffer, hence the cast. With 5
    // coefficients it is 160 bytes for one channel and 480 for three. Of the 96 * 5 + 96 = 576
    // bytes the one-channel size query reports, alignment takes at most 31 and the table 160,
    // which leaves at least 385 for scratch. The int64_t factor keeps the product in 64 bits.
    uint8_t* scratch = reinterpret_cast<uint8_t*>(table) + int64_t{32} * v.channels * kernelSize;
    // The table takes the place of pKernel, but kernelSize still counts coefficients, not the
    // floats in the table, which are eight times as many. The divisor goes no further than the
    // checks above.
    return dispatch(pSrc, srcStep, ppDst, roiSize, table, kernelSize, xAnchor, borderType, borderValue,
                    scratch, KernelPath::Auto);
  } else {
    // No table is laid for these types. The dispatcher gets pKernel as the caller passed it and
    // pBuffer from its very start, with no alignment applied here.
    return dispatch(pSrc, srcStep, ppDst, roiSize, pKernel, kernelSize, xAnchor, borderType, borderValue,
                    divisor, pBuffer, KernelPath::Auto);
  }
}

// A column export: its checks in its order, then its dispatcher with the
// row's element count and dstStep in elements.
template <typename Src, typename Dst, typename Coef, typename Dispatch>
StatusCode columnPipeline(const ColumnVariant& v, Dispatch dispatch, const Src* const* ppSrc, Dst* pDst,
                          int32_t dstStep, ImageSize dstRoiSize, const Coef* pKernel, int32_t kernelSize,
                          int32_t divisor, uint8_t* pBuffer) {
  // The coefficients, the divisor and the work buffer are examined only in this step. The 32f
  // exports have no divisor parameter and pass 1, so they can share this template and its argument
  // list.
  OXV_CHECK(checkColumnArgs(v, ppSrc, pDst, dstStep, dstRoiSize, pKernel, kernelSize, divisor, pBuffer));
  // Runs second, so when both checks would fail the caller sees the status of the first.
  // kernelSize is needed again because the number of source rows read depends on it: height +
  // kernelSize - 1 row pointers.
  OXV_CHECK(checkColumnOutputs(v, ppSrc, pDst, dstStep, dstRoiSize, kernelSize));
  // Channels are folded into the width, so the kernels see a plain run of elements: 100 pixels of
  // three channels become 300. The product is formed in 64 bits because a large int32_t width
  // times three can exceed 32 bits. The height stays in rows.
  const ImageSizeL size{int64_t{dstRoiSize.width} * v.channels, dstRoiSize.height};
  // dstStep arrives in bytes and leaves in elements, so a step of 640 bytes becomes 320 for a
  // 2-byte destination. The division is exact only when the step is a multiple of the element
  // size.
  return dispatch(ppSrc, pDst, dstStep / v.dstElementBytes, size, pKernel, kernelSize, divisor, pBuffer,
                  KernelPath::Auto);
}

}  // namespace
}  // namespace oxv::pipeline

// The row-border exports, one per row of OXV_ROW_BORDER_RUN_VARIANTS (pipeline.h).
#define OXV_DEFINE_ROW_BORDER_RUN(suffix, T, D, Coef, BorderArg, variant, div)                    \
  extern "C" OXV_API StatusCode oxviFilterRowBorderPipeline_##suffix(                              \
      const T* pSrc, int32_t srcStep, D** ppDst, ImageSize roiSize, const Coef* pKernel,           \
      int32_t kernelSize, int32_t xAnchor, BorderType borderType,                                  \
      BorderArg borderValue OXV_ROW_BORDER_DIVISOR_PARAM_##div, uint8_t* pBuffer) {                \
    return oxv::pipeline::rowBorderPipeline<T, D, Coef, BorderArg>(                                \
        oxv::pipeline::variant, oxv::pipeline::rowBorderPipelineDispatch_##suffix, pSrc, srcStep,  \
        ppDst, roiSize, pKernel, kernelSize, xAnchor, borderType, borderValue,                     \
        OXV_ROW_BORDER_DIVISOR_ARG_##div, pBuffer);                                                \
  }

// The suffix is pasted into both the export name and the dispatcher name, so each row needs a
// rowBorderPipelineDispatch_ function with the same suffix, and no suffix may repeat because
// extern "C" names cannot be overloaded. The div column selects the macros that shape the divisor
// parameter and the argument passed for it, and BorderArg decides whether the border value travels
// by pointer or by value.
OXV_ROW_BORDER_RUN_VARIANTS(OXV_DEFINE_ROW_BORDER_RUN)

// (suffix, row type, destination type, variant constants, dispatcher); the
// coefficients have the row type.
#define OXV_COLUMN_RUN_VARIANTS(X)                                                  \
  X(16s8s_C1R, int16_t, int8_t, kColumn16s8sC1, columnPipelineDispatch_16s8s)       \
  X(16s8s_C3R, int16_t, int8_t, kColumn16s8sC3, columnPipelineDispatch_16s8s)       \
  X(16s8u_C1R, int16_t, uint8_t, kColumn16s8uC1, columnPipelineDispatch_16s8u)      \
  X(16s8u_C3R, int16_t, uint8_t, kColumn16s8uC3, columnPipelineDispatch_16s8u)      \
  X(16s_C1R, int16_t, int16_t, kColumn16sC1, columnPipelineDispatch_16s)            \
  X(16s_C3R, int16_t, int16_t, kColumn16sC3, columnPipelineDispatch_16s)            \
  X(16u_C1R, uint16_t, uint16_t, kColumn16uC1, columnPipelineDispatch_16u)          \
  X(16u_C3R, uint16_t, uint16_t, kColumn16uC3, columnPipelineDispatch_16u)          \
  X(Low_16s_C1R, int16_t, int16_t, kColumnLow16sC1, columnPipelineDispatch_Low_16s) \
  X(Low_16s_C3R, int16_t, int16_t, kColumnLow16sC3, columnPipelineDispatch_Low_16s)

#define OXV_DEFINE_COLUMN_RUN(suffix, Src, Dst, variant, dispatcher)                              \
  extern "C" OXV_API StatusCode oxviFilterColumnPipeline_##suffix(                                \
      const Src** ppSrc, Dst* pDst, int32_t dstStep, ImageSize dstRoiSize, const Src* pKernel,    \
      int32_t kernelSize, int32_t divisor, uint8_t* pBuffer) {                                    \
    return oxv::pipeline::columnPipeline(oxv::pipeline::variant, oxv::pipeline::dispatcher, ppSrc, \
                                         pDst, dstStep, dstRoiSize, pKernel, kernelSize, divisor,  \
                                         pBuffer);                                                 \
  }

OXV_COLUMN_RUN_VARIANTS(OXV_DEFINE_COLUMN_RUN)

// The 32f column exports take no divisor.
#define OXV_DEFINE_COLUMN_RUN_32F(suffix, variant)                                                 \
  extern "C" OXV_API StatusCode oxviFilterColumnPipeline_##suffix(                                \
      const float** ppSrc, float* pDst, int32_t dstStep, ImageSize dstRoiSize, const float* pKernel, \
      int32_t kernelSize, uint8_t* pBuffer) {                                                     \
    return oxv::pipeline::columnPipeline(oxv::pipeline::variant,                                   \
                                         oxv::pipeline::columnPipelineDispatch_32f, ppSrc, pDst,   \
                                         dstStep, dstRoiSize, pKernel, kernelSize, 1, pBuffer);    \
  }

OXV_DEFINE_COLUMN_RUN_32F(32f_C1R, kColumn32fC1)
OXV_DEFINE_COLUMN_RUN_32F(32f_C3R, kColumn32fC3)

// (export, internal size function)
#define OXV_PIPELINE_SIZE_QUERIES(X)                                                         \
  X(oxviFilterRowBorderPipelineGetBufferSize_16s_C1R, rowBorderPipelineBufferSize_16s_C1R)     \
  X(oxviFilterRowBorderPipelineGetBufferSize_16s_C3R, rowBorderPipelineBufferSize_16s_C3R)     \
  X(oxviFilterRowBorderPipelineGetBufferSize_16u_C1R, rowBorderPipelineBufferSize_16u_C1R)     \
  X(oxviFilterRowBorderPipelineGetBufferSize_16u_C3R, rowBorderPipelineBufferSize_16u_C3R)     \
  X(oxviFilterRowBorderPipelineGetBufferSize_32f_C1R, rowBorderPipelineBufferSize_32f_C1R)     \
  X(oxviFilterRowBorderPipelineGetBufferSize_32f_C3R, rowBorderPipelineBufferSize_32f_C3R)     \
  X(oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R, rowBorderPipelineBufferSize_8u16s_C1R) \
  X(oxviFilterRowBorderPipelineGetBufferSize_8u16s_C3R, rowBorderPipelineBufferSize_8u16s_C3R) \
  X(oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C1R, rowBorderPipelineBufferSize_Low_16s_C1R) \
  X(oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C3R, rowBorderPipelineBufferSize_Low_16s_C3R) \
  X(oxviFilterColumnPipelineGetBufferSize_16s8s_C1R, columnPipelineBufferSize_16s_C1R)         \
  X(oxviFilterColumnPipelineGetBufferSize_16s8s_C3R, columnPipelineBufferSize_16s_C3R)         \
  X(oxviFilterColumnPipelineGetBufferSize_16s8u_C1R, columnPipelineBufferSize_16s_C1R)         \
  X(oxviFilterColumnPipelineGetBufferSize_16s8u_C3R, columnPipelineBufferSize_16s_C3R)         \
  X(oxviFilterColumnPipelineGetBufferSize_16s_C1R, columnPipelineBufferSize_16s_C1R)           \
  X(oxviFilterColumnPipelineGetBufferSize_16s_C3R, columnPipelineBufferSize_16s_C3R)           \
  X(oxviFilterColumnPipelineGetBufferSize_16u_C1R, columnPipelineBufferSize_16u_C1R)           \
  X(oxviFilterColumnPipelineGetBufferSize_16u_C3R, columnPipelineBufferSize_16u_C3R)           \
  X(oxviFilterColumnPipelineGetBufferSize_32f_C1R, columnPipelineBufferSize_32f)               \
  X(oxviFilterColumnPipelineGetBufferSize_32f_C3R, columnPipelineBufferSize_32f)               \
  X(oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R, columnPipelineBufferSize_Low_16s_C1R)   \
  X(oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R, columnPipelineBufferSize_Low_16s_C3R)

#define OXV_DEFINE_SIZE_QUERY(name, internal)                                                 \
  extern "C" OXV_API StatusCode name(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize) { \
    return oxv::pipeline::internal(roiSize, kernelSize, pBufferSize);                         \
  }

OXV_PIPELINE_SIZE_QUERIES(OXV_DEFINE_SIZE_QUERY)
