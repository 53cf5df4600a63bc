// Fixed-kernel row kernels from 8u pixels across sixteen outputs at once,
// compiled once per target: fixed_int_kernels-inl.h over vector lanes,
// giving the integers of the plain kernels (fixed_rows_8u.cpp).
#undef HWY_TARGET_INCLUDE
// Highway includes this path again for each target, so it must name this very file and be set
// before foreach_target.h.
#define HWY_TARGET_INCLUDE "filter/fixed/fixed_rows_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

#include "filter/fixed/fixed_kernels_8u.h"
#include "frame/simd.h"

// Functions from here to HWY_AFTER_NAMESPACE are compiled with the current target's instructions.
HWY_BEFORE_NAMESPACE();
namespace oxv::fixed {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {
namespace hn = hwy::HWY_NAMESPACE;

#include "filter/fixed/fixed_int_vector-inl.h"

// Fixes the vector operations and the zero centre offset, leaving a signature that fits the table.
template <uint32_t K, int Slot>
void rowLong(const uint8_t* s, int16_t* const* d, int64_t count, int64_t rows, int64_t gap,
             uint8_t value, int64_t borderType) {
  rowLongRows8u<VecIntOps, K, Slot>(s, d, count, rows, gap, 0, value, borderType);
}

// The centre offset arrives in bytes and is passed on unchanged.
template <int Slot>
void laplacianLong(const uint8_t* s, int16_t* const* d, int64_t count, int64_t rows, int64_t gap,
                   int64_t centreOffset, uint8_t value, int32_t borderType) {
  rowLongRows8u<VecIntOps, kRowLaplacian3, Slot>(s, d, count, rows, gap, centreOffset, value,
                                                 borderType);
}

// Expects the excerpt already aligned by the caller. The last argument is the centre offset in
// elements, width rounded up to eight, as in the plain body: 1001 gives 1008.
void laplacianBody(const uint8_t* s, int16_t* const* d, uint8_t* excerpt, int64_t step,
                   int64_t width, int64_t rows, uint32_t borderType, uint8_t value) {
  excerptRows8u<VecIntOps, kRowLaplacian3>(s, d, excerpt, step, width, rows, borderType, value,
                                           (width + 7) & ~int64_t{7});
}

// Fills the three border slots of kind K.
template <uint32_t K>
constexpr void setRow(FixedVectorRowKernels_8u16s& t) {
  t.rowLong[K][kSlotConst] = &rowLong<K, kSlotConst>;
  t.rowLong[K][kSlotReplicate] = &rowLong<K, kSlotReplicate>;
  t.rowLong[K][kSlotMirror] = &rowLong<K, kSlotMirror>;
}

// Starts with null pointers, and callers do not test single entries, so a new kind must be added
// here before it is used.
constexpr FixedVectorRowKernels_8u16s buildTable() {
  FixedVectorRowKernels_8u16s t{};
  setRow<kRowSobel3>(t);
  setRow<kRowSobel5>(t);
  setRow<kRowSecondDiff5>(t);
  setRow<kRowBinomial5>(t);
  setRow<kRowBox3>(t);
  setRow<kRowBox5>(t);
  t.laplacianLong[kSlotConst] = &laplacianLong<kSlotConst>;
  t.laplacianLong[kSlotReplicate] = &laplacianLong<kSlotReplicate>;
  t.laplacianLong[kSlotMirror] = &laplacianLong<kSlotMirror>;
  t.laplacianBody = &laplacianBody;
  return t;
}
// Built at compile time, so it is ready before any start-up code runs.
constexpr FixedVectorRowKernels_8u16s kTable = buildTable();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// Stands outside the #if, so it is also expanded for targets that have no kTable.
OXV_SIMD_VECTOR_ENTRY(FixedVectorRowKernels_8u16s, VectorRowKernels8u, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::fixed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::fixed {

// Compiled in one pass only; defines the query that the row entries call.
OXV_SIMD_VECTOR_QUERY(FixedVectorRowKernels_8u16s, fixedVectorRowKernels_8u16s, VectorRowKernels8u)

}  // namespace oxv::fixed
#endif
