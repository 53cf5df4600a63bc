// Separable filter, floating-point path: the row and column passes the 16u
// and 32f drivers call, and the kernels they choose by kernel length.
// Passes and kernels check nothing and always return StatusNoError.
#pragma once
#include <cstdint>

#include "filter/separable/separable_kernels_float.h"
#include "oxvcv.h"

namespace oxv::separable {

// ---- row passes: (pSrc, srcStep, ppRingRows, pSize {width, rows}, pRowKernel,
//      kernelWidth, borderType, border value, pEdgeScratch) ------------------------
StatusCode separableRowPass_32f_C1(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType, float borderValue,
                                   float* pEdgeScratch);
StatusCode separableRow3_32f_C1(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, float borderValue, float* pEdgeScratch);
StatusCode separableRow5_32f_C1(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, float borderValue, float* pEdgeScratch);
StatusCode separableRowN_32f_C1(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                int32_t kernelWidth, uint32_t borderType, float borderValue,
                                float* pEdgeScratch);

StatusCode separableRowPass_32f_C3(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   const float* pBorderValue, float* pEdgeScratch);
StatusCode separableRow3_32f_C3(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, const float* pBorderValue,
                                float* pEdgeScratch);
StatusCode separableRow5_32f_C3(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, const float* pBorderValue,
                                float* pEdgeScratch);
StatusCode separableRowN_32f_C3(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                int32_t kernelWidth, uint32_t borderType,
                                const float* pBorderValue, float* pEdgeScratch);

StatusCode separableRowPass_32f_C4(const float* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   const float* pBorderValue, float* pEdgeScratch);

StatusCode separableRowPass_16u_C1(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   uint16_t borderValue, uint16_t* pEdgeScratch);
StatusCode separableRow3_16u_C1(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, uint16_t borderValue,
                                uint16_t* pEdgeScratch);
StatusCode separableRow5_16u_C1(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, uint16_t borderValue,
                                uint16_t* pEdgeScratch);
StatusCode separableRowN_16u_C1(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                int32_t kernelWidth, uint32_t borderType,
                                uint16_t borderValue, uint16_t* pEdgeScratch);

StatusCode separableRowPass_16u_C3(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   const uint16_t* pBorderValue, uint16_t* pEdgeScratch);
StatusCode separableRow3_16u_C3(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, const uint16_t* pBorderValue,
                                uint16_t* pEdgeScratch);
StatusCode separableRow5_16u_C3(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                uint32_t borderType, const uint16_t* pBorderValue,
                                uint16_t* pEdgeScratch);
StatusCode separableRowN_16u_C3(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                const ImageSizeL* pSize, const float* pRowKernel,
                                int32_t kernelWidth, uint32_t borderType,
                                const uint16_t* pBorderValue, uint16_t* pEdgeScratch);

StatusCode separableRowPass_16u_C4(const uint16_t* pSrc, int64_t srcStep, float** ppRingRows,
                                   const ImageSizeL* pSize, const float* pRowKernel,
                                   int32_t kernelWidth, uint32_t borderType,
                                   const uint16_t* pBorderValue, uint16_t* pEdgeScratch);

// ---- column passes: (ppRingRows, pDstRow, dstStep, pSize {width x channels,
//      kernelHeight}, pColumnKernel, kernelHeight, ringStart, pEdgeScratch) --------
// The kernels take the same arguments without kernelHeight.
#define OXV_SEPARABLE_FLOAT_COLUMN_KERNELS(Dst, t)                                            \
  StatusCode separableColumnPass_##t(float** ppRingRows, Dst* pDstRow, int64_t dstStep,       \
                                     const ImageSizeL* pSize, const float* pColumnKernel,     \
                                     int32_t kernelHeight, int32_t ringStart,                 \
                                     void* pEdgeScratch);                                     \
  StatusCode separableColumn3_##t(float** ppRingRows, Dst* pDstRow, int64_t dstStep,          \
                                  const ImageSizeL* pSize, const float* pColumnKernel,        \
                                  int32_t ringStart, void* pEdgeScratch);                     \
  StatusCode separableColumn5_##t(float** ppRingRows, Dst* pDstRow, int64_t dstStep,          \
                                  const ImageSizeL* pSize, const float* pColumnKernel,        \
                                  int32_t ringStart, void* pEdgeScratch);                     \
  StatusCode separableColumnN_##t(float** ppRingRows, Dst* pDstRow, int64_t dstStep,          \
                                  const ImageSizeL* pSize, const float* pColumnKernel,        \
                                  int32_t ringStart, void* pEdgeScratch);
OXV_SEPARABLE_FLOAT_COLUMN_KERNELS(float, 32f)
// separableColumnPass_32f's values, the vector stores past the cache (for
// destination planes much larger than it).
StatusCode separableColumnPassToMemory_32f(float** ppRingRows, float* pDstRow, int64_t dstStep,
                                           const ImageSizeL* pSize, const float* pColumnKernel,
                                           int32_t kernelHeight, int32_t ringStart,
                                           void* pEdgeScratch);
OXV_SEPARABLE_FLOAT_COLUMN_KERNELS(uint16_t, 16u)
#undef OXV_SEPARABLE_FLOAT_COLUMN_KERNELS

// The range functions the passes use: the vector twins where the processor
// fuses vector multiply-adds, the plain ones otherwise.
RowRangeFn<float> rowRange32f();
RowRangeFn<uint16_t> rowRange16u();
ColumnRangeFn<float> columnRange32f();
ColumnRangeFn<uint16_t> columnRange16u();

}  // namespace oxv::separable
