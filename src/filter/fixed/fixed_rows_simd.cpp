// Fixed-kernel long-row kernels across eight floats at once, compiled once
// per target: fixed_kernels-inl.h over vector lanes, giving the bits of the
// plain kernels (fixed_rows.cpp).
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must name this very
// file; the #undef lets every pass set it afresh.
#define HWY_TARGET_INCLUDE "filter/fixed/fixed_rows_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstdint>

#include "filter/fixed/fixed_kernels.h"
#include "frame/simd.h"

// Code from here to HWY_AFTER_NAMESPACE is compiled with the current target's instructions, so
// ordinary headers stay above it.
HWY_BEFORE_NAMESPACE();
namespace oxv::fixed {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {
namespace hn = hwy::HWY_NAMESPACE;

#include "filter/fixed/fixed_vector-inl.h"

template <uint32_t Op, int Slot>
void rowLong(const float* pSrc, float* const* ppDst, int64_t count, int64_t rows,
             int64_t srcSkipBytes, const float* pBorderValue, int64_t borderType) {
  // The literal 0 fills a parameter that the rowLong signature lacks; the laplacianLong entries
  // point at rowLongRows itself, so their caller passes that value.
  rowLongRows<VecOps, Op, Slot>(pSrc, ppDst, count, rows, srcSkipBytes, 0, pBorderValue,
                                borderType);
}

template <uint32_t Op>
constexpr void setRow(FixedVectorRowKernels& t, int i) {
  t.rowLong[i][kSlotConst] = &rowLong<Op, kSlotConst>;
  t.rowLong[i][kSlotReplicate] = &rowLong<Op, kSlotReplicate>;
  t.rowLong[i][kSlotMirror] = &rowLong<Op, kSlotMirror>;
}

// Row positions 0 to 5 are bare numbers, not the kRow constants, so a reader of the table must use
// this same order.
constexpr FixedVectorRowKernels buildTable() {
  FixedVectorRowKernels t{};
  setRow<kRowSobel3>(t, 0);
  setRow<kRowSobel5>(t, 1);
  setRow<kRowSecondDiff5>(t, 2);
  setRow<kRowBinomial5>(t, 3);
  setRow<kRowBox3>(t, 4);
  setRow<kRowBox5>(t, 5);
  t.laplacianLong[kSlotConst] = &rowLongRows<VecOps, kRowLaplacian3, kSlotConst>;
  t.laplacianLong[kSlotReplicate] = &rowLongRows<VecOps, kRowLaplacian3, kSlotReplicate>;
  t.laplacianLong[kSlotMirror] = &rowLongRows<VecOps, kRowLaplacian3, kSlotMirror>;
  return t;
}
constexpr FixedVectorRowKernels kTable = buildTable();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(FixedVectorRowKernels, VectorRowKernels, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::fixed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::fixed {

// HWY_ONCE keeps this query out of the repeated passes, which would otherwise define it several
// times.
OXV_SIMD_VECTOR_QUERY(FixedVectorRowKernels, fixedVectorRowKernels, VectorRowKernels)

}  // namespace oxv::fixed
#endif
