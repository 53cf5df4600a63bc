// Separable filter, floating-point path: the row and column passes the 16u
// and 32f drivers call, and the kernels they choose by kernel length.
// Passes and kernels check nothing; the column passes always return
// StatusNoError.
#pragma once
#include <cstdint>
#include <type_traits>

#include "filter/separable/separable_kernels_float.h"
#include "oxvcv.h"

namespace oxv::separable {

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

// The row kernel the row pass of T with C channels runs for kernelWidth taps.
template <class T, int C>
constexpr RowKernel rowKernelFor(int32_t kernelWidth) {
  constexpr bool f = std::is_same_v<T, float>;
  if constexpr (C == 4) {
    return f ? RowKernel::k32fC4 : RowKernel::k16uC4;
  } else if constexpr (C == 3) {
    if (kernelWidth == 3) return f ? RowKernel::k32fC3Taps3 : RowKernel::k16uC3Taps3;
    if (kernelWidth == 5) return f ? RowKernel::k32fC3Taps5 : RowKernel::k16uC3Taps5;
    return f ? RowKernel::k32fC3TapsN : RowKernel::k16uC3TapsN;
  } else {
    if (kernelWidth == 3) return f ? RowKernel::k32fC1Taps3 : RowKernel::k16uC1Taps3;
    if (kernelWidth == 5) return f ? RowKernel::k32fC1Taps5 : RowKernel::k16uC1Taps5;
    return f ? RowKernel::k32fC1TapsN : RowKernel::k16uC1TapsN;
  }
}

// The row pass of one width and kernel length, planned once: a driver calls
// it for every row it filters.
template <class T, int C>
class PlannedRowPass {
 public:
  PlannedRowPass(int64_t width, int32_t kernelWidth)
      : g_(width, kernelWidth),
        plan_(planRow(rowKernelFor<T, C>(kernelWidth), g_)),
        range_(pickRange()) {}

  // `rows` consecutive source rows from pSrc into ppRingRows[0..].  pAhead:
  // the row the driver reads next, when it is a source row, else null (its
  // lines are requested while the last row is filtered).
  void operator()(const T* pSrc, int64_t srcStep, float** ppRingRows, int64_t rows,
                  const float* pRowKernel, uint32_t borderType, const T* pBorderValue,
                  void* pEdgeScratch, const T* pAhead = nullptr) const {
    if (rows < 1 || g_.w < 1) return;
    filterPlannedRows<T, C>(g_, plan_, pSrc, srcStep, ppRingRows, rows, pRowKernel,
                            static_cast<int32_t>(g_.n), borderType, pBorderValue, pEdgeScratch,
                            range_, pAhead);
  }

 private:
  static RowRangeFn<T> pickRange() {
    if constexpr (std::is_same_v<T, float>)
      return rowRange32f();
    else
      return rowRange16u();
  }

  RowGeometry g_;
  RowPlan plan_;
  RowRangeFn<T> range_;
};

}  // namespace oxv::separable
