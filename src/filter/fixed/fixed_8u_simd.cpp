// Fixed-kernel integer kernels from 8u sources across sixteen 16-bit lanes,
// compiled once per target: fixed_int_kernels-inl.h (rows from 8u pixels,
// columns to 16s and to 8u, the wide 3x3 Sobel cross interior) over vector
// lanes, giving the integers of the plain kernels (fixed_rows_8u.cpp,
// fixed_columns_8u.cpp).
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file at this path once per target, so the path must name this very
// file and has to follow any rename.
#define HWY_TARGET_INCLUDE "filter/fixed/fixed_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

#include "filter/fixed/fixed_kernels_8u.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::fixed {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {
namespace hn = hwy::HWY_NAMESPACE;

#include "filter/fixed/fixed_int_vector-inl.h"

// ---- rows -----------------------------------------------------------------------------
template <uint32_t K, int Slot>
void rowLong(const uint8_t* s, int16_t* const* d, int64_t count, int64_t rows, int64_t gap,
             uint8_t value, int64_t borderType) {
  // The literal 0 fills the centre offset, which only the Laplacian rows take from their caller.
  rowLongRows8u<VecIntOps, K, Slot>(s, d, count, rows, gap, 0, value, borderType);
}

template <int Slot>
void laplacianLong(const uint8_t* s, int16_t* const* d, int64_t count, int64_t rows, int64_t gap,
                   int64_t centreOffset, uint8_t value, int32_t borderType) {
  rowLongRows8u<VecIntOps, kRowLaplacian3, Slot>(s, d, count, rows, gap, centreOffset, value,
                                                 borderType);
}

void laplacianBody(const uint8_t* s, int16_t* const* d, uint8_t* excerpt, int64_t step,
                   int64_t width, int64_t rows, uint32_t borderType, uint8_t value) {
  // The last argument is the width rounded up to a multiple of 8: 13 gives 20 & ~7 = 16, while 16
  // stays 16.
  excerptRows8u<VecIntOps, kRowLaplacian3>(s, d, excerpt, step, width, rows, borderType, value,
                                           (width + 7) & ~int64_t{7});
}

// K is both the table index and the template argument, so an entry cannot end up with another
// kind's kernel; the slot constants are paired in the same way.
template <uint32_t K>
constexpr void setRow(FixedVectorRowKernels_8u16s& t) {
  t.rowLong[K][kSlotConst] = &rowLong<K, kSlotConst>;
  t.rowLong[K][kSlotReplicate] = &rowLong<K, kSlotReplicate>;
  t.rowLong[K][kSlotMirror] = &rowLong<K, kSlotMirror>;
}

// kRowLaplacian3 gets no rowLong entry here: its kernels take an extra centreOffset, hence a
// different signature, and go into laplacianLong and laplacianBody instead.
constexpr FixedVectorRowKernels_8u16s buildRowTable() {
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
// Each target's namespace holds its own copy, whose pointers lead to the code compiled for that
// target.
constexpr FixedVectorRowKernels_8u16s kRowTable = buildRowTable();

// ---- columns and the 3x3 Sobel cross interior -----------------------------------------
template <uint32_t Kind>
void column(const int16_t* const* r, int16_t* d, int64_t step, int64_t width, int64_t rows,
            bool streaming) {
  columnRows16s<VecIntOps, Kind>(r, d, step, width, rows, streaming);
}

template <int Taps>
void lowpass(const int16_t* const* r, uint8_t* d, int64_t step, int64_t width, int64_t rows,
             bool streaming) {
  lowpassRows8u<VecIntOps, Taps>(r, d, step, width, rows, streaming);
}

// The unnamed argument is the fits flag, which has no effect here. The border value comes in by
// value and goes on as the address of that local copy, so the pointer is good only until this call
// returns. The result is always 0.
template <int Slot>
int32_t interior(const uint8_t* s, int16_t* d, int16_t** ring, int64_t count, int64_t rowsPlusOne,
                 int64_t srcGap, int64_t dstGap, int64_t, uint8_t value, int64_t borderType) {
  interiorRowsOf<VecIntOps, Slot>(s, d, ring, count, rowsPlusOne, srcGap, dstGap, &value, borderType);
  return 0;
}

constexpr FixedVectorColumnKernels_8u buildColumnTable() {
  FixedVectorColumnKernels_8u t{};
  t.column[kColumnSobel3] = &column<kColumnSobel3>;
  t.column[kColumnSobel5] = &column<kColumnSobel5>;
  t.column[kColumnSecondDiff5] = &column<kColumnSecondDiff5>;
  t.column[kColumnLaplacian3] = &column<kColumnLaplacian3>;
  t.column[kColumnBinomial5Acc] = &column<kColumnBinomial5Acc>;
  // Index 0 means 3 taps and index 1 means 5; lowpassEntry in fixed_columns_8u.cpp selects by the
  // same rule, so the two must change together.
  t.lowpass[0] = &lowpass<3>;
  t.lowpass[1] = &lowpass<5>;
  t.interior[kSlotConst] = &interior<kSlotConst>;
  t.interior[kSlotReplicate] = &interior<kSlotReplicate>;
  t.interior[kSlotMirror] = &interior<kSlotMirror>;
  return t;
}
constexpr FixedVectorColumnKernels_8u kColumnTable = buildColumnTable();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// These stand outside the OXV_SIMD_FMA_TARGET block, so they expand for every target, including
// those where kRowTable and kColumnTable are not declared.
OXV_SIMD_VECTOR_ENTRY(FixedVectorRowKernels_8u16s, VectorRowKernels8u, kRowTable, true)
OXV_SIMD_VECTOR_ENTRY(FixedVectorColumnKernels_8u, VectorColumnKernels8u, kColumnTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::fixed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::fixed {

// Defined under HWY_ONCE because a second pass over the file would define the same functions
// again. Callers take a null result to mean that the plain kernels must run.
OXV_SIMD_VECTOR_QUERY(FixedVectorRowKernels_8u16s, fixedVectorRowKernels_8u16s, VectorRowKernels8u)
OXV_SIMD_VECTOR_QUERY(FixedVectorColumnKernels_8u, fixedVectorColumnKernels_8u, VectorColumnKernels8u)

}  // namespace oxv::fixed
#endif
