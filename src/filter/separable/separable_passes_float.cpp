// Separable filter, floating-point path: the row and column passes and the
// kernels they choose.  All the arithmetic lives in
// separable_kernels_float.h (plain) and separable_kernels_float_simd.cpp,
// separable_columns_float_simd.cpp (vector); here each kernel names its order plan and its range functions.
#include "filter/separable/separable_passes_float.h"

#include "frame/simd.h"

namespace oxv::separable {

// Whether vector code runs is asked on every call, not cached here. PlannedRowPass calls this once
// in its constructor and keeps the pointer, so a plan stays on one path for all its rows. Either
// path may be returned because the vector kernels reproduce evalOrder() bit for bit.
RowRangeFn<float> rowRange32f() {
  return simd::enabled() ? chosenRowRange32f() : &plainRowRange<float>;
}
// The type parameter is the source element: 16u samples are widened to float as window values, and
// the ring rows written are float as for 32f. PlannedRowPass::pickRange() takes this one for every
// T other than float.
RowRangeFn<uint16_t> rowRange16u() {
  return simd::enabled() ? chosenRowRange16u() : &plainRowRange<uint16_t>;
}
// Unlike the row choice, this is asked again on every column kernel call. The column macro below
// forms the name by pasting its suffix, so a rename here must be matched there.
ColumnRangeFn<float> columnRange32f() {
  return simd::enabled() ? &vectorColumnRange32f : &plainColumnRange<float>;
}
// Here the type parameter is the destination element; the ring rows are float for both column
// variants, so only the output type differs from columnRange32f().
ColumnRangeFn<uint16_t> columnRange16u() {
  return simd::enabled() ? &vectorColumnRange16u : &plainColumnRange<uint16_t>;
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
// Each expansion defines the 3, 5 and N tap kernels and the pass that picks among them; heights
// such as 1 or 7 go to N. The pass does not forward kernelHeight, so pSize->height must hold the
// same number. The kernels leave dstStep and pEdgeScratch unused. ringStart must lie in
// 0..height-1, because ColumnTaps wraps with a single subtraction: with height 5 and ringStart 3,
// window row 2 gives 5, which becomes ring row 0.
OXV_SEPARABLE_FLOAT_COLUMN_DEFS(float, 32f)
OXV_SEPARABLE_FLOAT_COLUMN_DEFS(uint16_t, 16u)
#undef OXV_SEPARABLE_FLOAT_COLUMN_DEFS

StatusCode separableColumnPassToMemory_32f(float** ppRingRows, float* pDstRow, int64_t,
                                           const ImageSizeL* pSize, const float* pColumnKernel,
                                           int32_t kernelHeight, int32_t ringStart, void*) {
  // This mapping has to stay the same as in separableColumnPass_32f: the kind selects the order of
  // accumulation, so a different choice could change the rounded results.
  const ColumnKernel kind = kernelHeight == 5   ? ColumnKernel::kTaps5
                            : kernelHeight == 3 ? ColumnKernel::kTaps3
                                                : ColumnKernel::kTapsN;
  // filterColumn32f is called directly because the separableColumn kernels always take their range
  // function from columnRange32f(). With vector code disabled, this is the same plain function the
  // ordinary pass uses, so only the vector path stores differently.
  filterColumn32f(kind, ppRingRows, pDstRow, pSize, pColumnKernel, ringStart,
                  simd::enabled() ? &vectorColumnRange32fToMemory : &plainColumnRange<float>);
  return StatusNoError;
}

}  // namespace oxv::separable
