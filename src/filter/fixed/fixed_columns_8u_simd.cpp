// Fixed-kernel integer column kernels and the wide 3x3 Sobel cross interior
// from 8u sources across sixteen 16-bit lanes, compiled once per target:
// fixed_int_kernels-inl.h over vector lanes, giving the integers of the
// plain kernels (fixed_columns_8u.cpp).
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here once for each target, so the path must follow this
// file when it moves.
#define HWY_TARGET_INCLUDE "filter/fixed/fixed_columns_8u_simd.cpp"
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

// The border value arrives by value and goes on as the address of this parameter, so that pointer
// is good only until the call returns. The unnamed argument is ignored, and 0 is the sole result.
template <int Slot>
int32_t interior(const uint8_t* s, int16_t* d, int16_t** ring, int64_t count, int64_t rowsPlusOne,
                 int64_t srcGap, int64_t dstGap, int64_t, uint8_t value, int64_t borderType) {
  interiorRowsOf<VecIntOps, Slot>(s, d, ring, count, rowsPlusOne, srcGap, dstGap, &value, borderType);
  return 0;
}

// The box kinds get no column entry here: box sums go through lowpass, where index 0 means three
// taps and index 1 five.
constexpr FixedVectorColumnKernels_8u buildTable() {
  FixedVectorColumnKernels_8u t{};
  t.column[kColumnSobel3] = &column<kColumnSobel3>;
  t.column[kColumnSobel5] = &column<kColumnSobel5>;
  t.column[kColumnSecondDiff5] = &column<kColumnSecondDiff5>;
  t.column[kColumnLaplacian3] = &column<kColumnLaplacian3>;
  t.column[kColumnBinomial5Acc] = &column<kColumnBinomial5Acc>;
  t.lowpass[0] = &lowpass<3>;
  t.lowpass[1] = &lowpass<5>;
  t.interior[kSlotConst] = &interior<kSlotConst>;
  t.interior[kSlotReplicate] = &interior<kSlotReplicate>;
  t.interior[kSlotMirror] = &interior<kSlotMirror>;
  return t;
}
constexpr FixedVectorColumnKernels_8u kTable = buildTable();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// This line is outside the guard that defines kTable, so it is expanded even for a target that has
// no table.
OXV_SIMD_VECTOR_ENTRY(FixedVectorColumnKernels_8u, VectorColumnKernels8u, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::fixed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::fixed {

// HWY_ONCE holds in a single pass over the file; without it the query would be defined again for
// each target.
OXV_SIMD_VECTOR_QUERY(FixedVectorColumnKernels_8u, fixedVectorColumnKernels_8u, VectorColumnKernels8u)

}  // namespace oxv::fixed
#endif
