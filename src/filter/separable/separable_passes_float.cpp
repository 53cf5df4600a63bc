// Separable filter, floating-point path: the row and column passes and the
// kernels they choose.  All the arithmetic lives in
// separable_kernels_float.h (plain) and separable_kernels_float_simd.cpp
// (vector); here each kernel names its order plan and its range functions.
#include "filter/separable/separable_passes_float.h"

#include "frame/simd.h"

namespace oxv::separable {

RowRangeFn<float> rowRange32f() {
  return simd::enabled() ? chosenRowRange32f() : &plainRowRange<float>;
}
RowRangeFn<uint16_t> rowRange16u() {
  return simd::enabled() ? chosenRowRange16u() : &plainRowRange<uint16_t>;
}
ColumnRangeFn<float> columnRange32f() {
  return simd::enabled() ? &vectorColumnRange32f : &plainColumnRange<float>;
}
ColumnRangeFn<uint16_t> columnRange16u() {
  return simd::enabled() ? &vectorColumnRange16u : &plainColumnRange<uint16_t>;
}

namespace {

template <class T, int C>
StatusCode rows(RowKernel k, const T* pSrc, int64_t srcStep, float** ppRingRows,
                const ImageSizeL* pSize, const float* pRowKernel, int32_t kernelWidth,
                uint32_t borderType, const T* pBorderValue, void* pEdgeScratch) {
  RowRangeFn<T> range;
  if constexpr (std::is_same_v<T, float>)
    range = rowRange32f();
  else
    range = rowRange16u();
  filterRows<T, C>(k, pSrc, srcStep, ppRingRows, pSize, pRowKernel, kernelWidth, borderType,
                   pBorderValue, pEdgeScratch, range);
  return StatusNoError;
}

}  // namespace

// ---- 32f, one channel ------------------------------------------------------------------
StatusCode separableRow3_32f_C1(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, float borderValue, float* pEdgeScratch) {
  return rows<float, 1>(RowKernel::k32fC1Taps3, pSrc, srcStep, ppRingRows, pSize, pRowKernel, 3,
                        borderType, &borderValue, pEdgeScratch);
}
StatusCode separableRow5_32f_C1(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, float borderValue, float* pEdgeScratch) {
  return rows<float, 1>(RowKernel::k32fC1Taps5, pSrc, srcStep, ppRingRows, pSize, pRowKernel, 5,
                        borderType, &borderValue, pEdgeScratch);
}
StatusCode separableRowN_32f_C1(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                int32_t kernelWidth, uint32_t borderType, float borderValue,
                                float* pEdgeScratch) {
  return rows<float, 1>(RowKernel::k32fC1TapsN, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                        kernelWidth, borderType, &borderValue, pEdgeScratch);
}
StatusCode separableRowPass_32f_C1(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType, float borderValue,
                                   float* pEdgeScratch) {
  const ImageSizeL size = *pSize;
  if (kernelWidth == 5)
    return separableRow5_32f_C1(pSrc, srcStep, ppRingRows, &size, pRowKernel, borderType,
                                borderValue, pEdgeScratch);
  if (kernelWidth == 3)
    return separableRow3_32f_C1(pSrc, srcStep, ppRingRows, &size, pRowKernel, borderType,
                                borderValue, pEdgeScratch);
  return separableRowN_32f_C1(pSrc, srcStep, ppRingRows, &size, pRowKernel, kernelWidth,
                              borderType, borderValue, pEdgeScratch);
}

// ---- 32f, three and four channels --------------------------------------------------------
StatusCode separableRow3_32f_C3(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, const float* pBorderValue,
                                float* pEdgeScratch) {
  return rows<float, 3>(RowKernel::k32fC3Taps3, pSrc, srcStep, ppRingRows, pSize, pRowKernel, 3,
                        borderType, pBorderValue, pEdgeScratch);
}
StatusCode separableRow5_32f_C3(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, const float* pBorderValue,
                                float* pEdgeScratch) {
  return rows<float, 3>(RowKernel::k32fC3Taps5, pSrc, srcStep, ppRingRows, pSize, pRowKernel, 5,
                        borderType, pBorderValue, pEdgeScratch);
}
StatusCode separableRowN_32f_C3(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                int32_t kernelWidth, uint32_t borderType,
                                const float* pBorderValue, float* pEdgeScratch) {
  return rows<float, 3>(RowKernel::k32fC3TapsN, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                        kernelWidth, borderType, pBorderValue, pEdgeScratch);
}
StatusCode separableRowPass_32f_C3(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   const float* pBorderValue, float* pEdgeScratch) {
  const ImageSizeL size = *pSize;
  if (kernelWidth == 5)
    return separableRow5_32f_C3(pSrc, srcStep, ppRingRows, &size, pRowKernel, borderType,
                                pBorderValue, pEdgeScratch);
  if (kernelWidth == 3)
    return separableRow3_32f_C3(pSrc, srcStep, ppRingRows, &size, pRowKernel, borderType,
                                pBorderValue, pEdgeScratch);
  return separableRowN_32f_C3(pSrc, srcStep, ppRingRows, &size, pRowKernel, kernelWidth,
                              borderType, pBorderValue, pEdgeScratch);
}
StatusCode separableRowPass_32f_C4(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   const float* pBorderValue, float* pEdgeScratch) {
  return rows<float, 4>(RowKernel::k32fC4, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                        kernelWidth, borderType, pBorderValue, pEdgeScratch);
}

// ---- 16u, one channel ------------------------------------------------------------------
StatusCode separableRow3_16u_C1(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, uint16_t borderValue,
                                uint16_t* pEdgeScratch) {
  return rows<uint16_t, 1>(RowKernel::k16uC1Taps3, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                           3, borderType, &borderValue, pEdgeScratch);
}
StatusCode separableRow5_16u_C1(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, uint16_t borderValue,
                                uint16_t* pEdgeScratch) {
  return rows<uint16_t, 1>(RowKernel::k16uC1Taps5, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                           5, borderType, &borderValue, pEdgeScratch);
}
StatusCode separableRowN_16u_C1(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                int32_t kernelWidth, uint32_t borderType,
                                uint16_t borderValue, uint16_t* pEdgeScratch) {
  return rows<uint16_t, 1>(RowKernel::k16uC1TapsN, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                           kernelWidth, borderType, &borderValue, pEdgeScratch);
}
StatusCode separableRowPass_16u_C1(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   uint16_t borderValue, uint16_t* pEdgeScratch) {
  const ImageSizeL size = *pSize;
  if (kernelWidth == 5)
    return separableRow5_16u_C1(pSrc, srcStep, ppRingRows, &size, pRowKernel, borderType,
                                borderValue, pEdgeScratch);
  if (kernelWidth == 3)
    return separableRow3_16u_C1(pSrc, srcStep, ppRingRows, &size, pRowKernel, borderType,
                                borderValue, pEdgeScratch);
  return separableRowN_16u_C1(pSrc, srcStep, ppRingRows, &size, pRowKernel, kernelWidth,
                              borderType, borderValue, pEdgeScratch);
}

// ---- 16u, three and four channels --------------------------------------------------------
StatusCode separableRow3_16u_C3(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, const uint16_t* pBorderValue,
                                uint16_t* pEdgeScratch) {
  return rows<uint16_t, 3>(RowKernel::k16uC3Taps3, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                           3, borderType, pBorderValue, pEdgeScratch);
}
StatusCode separableRow5_16u_C3(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, const uint16_t* pBorderValue,
                                uint16_t* pEdgeScratch) {
  return rows<uint16_t, 3>(RowKernel::k16uC3Taps5, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                           5, borderType, pBorderValue, pEdgeScratch);
}
StatusCode separableRowN_16u_C3(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                int32_t kernelWidth, uint32_t borderType,
                                const uint16_t* pBorderValue, uint16_t* pEdgeScratch) {
  return rows<uint16_t, 3>(RowKernel::k16uC3TapsN, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                           kernelWidth, borderType, pBorderValue, pEdgeScratch);
}
StatusCode separableRowPass_16u_C3(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   const uint16_t* pBorderValue, uint16_t* pEdgeScratch) {
  const ImageSizeL size = *pSize;
  if (kernelWidth == 3)
    return separableRow3_16u_C3(pSrc, srcStep, ppRingRows, &size, pRowKernel, borderType,
                                pBorderValue, pEdgeScratch);
  if (kernelWidth == 5)
    return separableRow5_16u_C3(pSrc, srcStep, ppRingRows, &size, pRowKernel, borderType,
                                pBorderValue, pEdgeScratch);
  return separableRowN_16u_C3(pSrc, srcStep, ppRingRows, &size, pRowKernel, kernelWidth,
                              borderType, pBorderValue, pEdgeScratch);
}
StatusCode separableRowPass_16u_C4(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   const uint16_t* pBorderValue, uint16_t* pEdgeScratch) {
  return rows<uint16_t, 4>(RowKernel::k16uC4, pSrc, srcStep, ppRingRows, pSize, pRowKernel,
                           kernelWidth, borderType, pBorderValue, pEdgeScratch);
}

// ---- column passes ------------------------------------------------------------------------
#define OXV_SEPARABLE_FLOAT_COLUMN_DEFS(Dst, t)                                                 \
  StatusCode separableColumn3_##t(float** ppRingRows, Dst* pDstRow, int64_t,                    \
                                  const ImageSizeL* pSize, const float* pColumnKernel,          \
                                  int32_t ringStart, void*) {                                   \
    filterColumn##t(ColumnKernel::kTaps3, ppRingRows, pDstRow, pSize, pColumnKernel, ringStart, \
                    columnRange##t());                                                          \
    return StatusNoError;                                                                       \
  }                                                                                             \
  StatusCode separableColumn5_##t(float** ppRingRows, Dst* pDstRow, int64_t,                    \
                                  const ImageSizeL* pSize, const float* pColumnKernel,          \
                                  int32_t ringStart, void*) {                                   \
    filterColumn##t(ColumnKernel::kTaps5, ppRingRows, pDstRow, pSize, pColumnKernel, ringStart, \
                    columnRange##t());                                                          \
    return StatusNoError;                                                                       \
  }                                                                                             \
  StatusCode separableColumnN_##t(float** ppRingRows, Dst* pDstRow, int64_t,                    \
                                  const ImageSizeL* pSize, const float* pColumnKernel,          \
                                  int32_t ringStart, void*) {                                   \
    filterColumn##t(ColumnKernel::kTapsN, ppRingRows, pDstRow, pSize, pColumnKernel, ringStart, \
                    columnRange##t());                                                          \
    return StatusNoError;                                                                       \
  }                                                                                             \
  StatusCode separableColumnPass_##t(float** ppRingRows, Dst* pDstRow, int64_t dstStep,         \
                                     const ImageSizeL* pSize, const float* pColumnKernel,       \
                                     int32_t kernelHeight, int32_t ringStart,                   \
                                     void* pEdgeScratch) {                                      \
    const ImageSizeL size = *pSize;                                                             \
    if (kernelHeight == 5)                                                                      \
      return separableColumn5_##t(ppRingRows, pDstRow, dstStep, &size, pColumnKernel,           \
                                  ringStart, pEdgeScratch);                                     \
    if (kernelHeight == 3)                                                                      \
      return separableColumn3_##t(ppRingRows, pDstRow, dstStep, &size, pColumnKernel,           \
                                  ringStart, pEdgeScratch);                                     \
    return separableColumnN_##t(ppRingRows, pDstRow, dstStep, &size, pColumnKernel, ringStart,  \
                                pEdgeScratch);                                                  \
  }
OXV_SEPARABLE_FLOAT_COLUMN_DEFS(float, 32f)
OXV_SEPARABLE_FLOAT_COLUMN_DEFS(uint16_t, 16u)
#undef OXV_SEPARABLE_FLOAT_COLUMN_DEFS

StatusCode separableColumnPassToMemory_32f(float** ppRingRows, float* pDstRow, int64_t,
                                           const ImageSizeL* pSize, const float* pColumnKernel,
                                           int32_t kernelHeight, int32_t ringStart, void*) {
  const ColumnKernel kind = kernelHeight == 5   ? ColumnKernel::kTaps5
                            : kernelHeight == 3 ? ColumnKernel::kTaps3
                                                : ColumnKernel::kTapsN;
  filterColumn32f(kind, ppRingRows, pDstRow, pSize, pColumnKernel, ringStart,
                  simd::enabled() ? &vectorColumnRange32fToMemory : &plainColumnRange<float>);
  return StatusNoError;
}

}  // namespace oxv::separable
