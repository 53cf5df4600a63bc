// Fixed-kernel column kernels and the wide 3x3 Sobel cross interior across
// eight floats at once, compiled once per target: fixed_kernels-inl.h over
// vector lanes, giving the bits of the plain kernels (fixed_columns.cpp).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/fixed/fixed_columns_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>

#include "filter/fixed/fixed_kernels.h"
#include "frame/simd.h"

// Highway switches the compiler to the current target's instruction set from here to
// HWY_AFTER_NAMESPACE, so vector code has to stay between the two.
HWY_BEFORE_NAMESPACE();
namespace oxv::fixed {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {
namespace hn = hwy::HWY_NAMESPACE;

#include "filter/fixed/fixed_vector-inl.h"

// A fits of 0 asks for non-temporal stores, any other value for ordinary ones. The scratch pointer
// is left unused.
template <uint32_t Kind>
void column(const float* const* ppRows, float* pDst, int32_t dstStep, ImageSize size, uint8_t*,
            int32_t fits) {
  if (size.height < 1) return;
  const bool streaming = fits == 0;
  // The five-row box has a body of its own; if constexpr keeps columnRows from being instantiated
  // for that kind.
  if constexpr (Kind == kColumnBox5) {
    columnBox5Rows<VecOps>(ppRows, pDst, dstStep, size.width, size.height, streaming);
  } else {
    columnRows<VecOps, Kind>(ppRows, pDst, dstStep, size.width, size.height, streaming);
  }
  // Non-temporal stores are weakly ordered, so the fence puts them ahead of any later store, such
  // as one that tells another thread the rows are ready.
  if (streaming) _mm_sfence();
}

// The template argument fixes the store type: table index 0 holds the ordinary version and index 1
// the streaming one.
template <bool Streaming>
void sobel3Pairs(const float* const* ppRows, float* pDst, int64_t rowGapBytes, int64_t,
                 int64_t width, int64_t rowCount) {
  columnSobel3Rows<VecOps>(ppRows, pDst, rowGapBytes, width, rowCount, Streaming);
  if (Streaming) _mm_sfence();
}

// sobelCross3x3Driver reads its ring slots again after its interior call, so the order in which
// the row pointers are left matters as much as the pixels.
template <int Slot>
void interior(const float* pSrc, float* pDst, float** ppRing, int64_t count, int64_t sourceRows,
              int64_t srcSkipBytes, int64_t dstSkipBytes, int64_t, const float* pBorderValue,
              int64_t borderType) {
  interiorRowsOf<VecOps, Slot>(pSrc, pDst, ppRing, count, sourceRows, srcSkipBytes, dstSkipBytes,
                               pBorderValue, borderType);
}

// Slots are filled by enumerator and cover all seven column kinds; a new kind needs its own line
// here.
constexpr FixedVectorColumnKernels buildTable() {
  FixedVectorColumnKernels t{};
  t.column[kColumnSobel3] = &column<kColumnSobel3>;
  t.column[kColumnSobel5] = &column<kColumnSobel5>;
  t.column[kColumnSecondDiff5] = &column<kColumnSecondDiff5>;
  t.column[kColumnLaplacian3] = &column<kColumnLaplacian3>;
  t.column[kColumnBinomial5Acc] = &column<kColumnBinomial5Acc>;
  t.column[kColumnBox3] = &column<kColumnBox3>;
  t.column[kColumnBox5] = &column<kColumnBox5>;
  t.sobel3Pairs[0] = &sobel3Pairs<false>;
  t.sobel3Pairs[1] = &sobel3Pairs<true>;
  t.interior[kSlotConst] = &interior<kSlotConst>;
  t.interior[kSlotReplicate] = &interior<kSlotReplicate>;
  t.interior[kSlotMirror] = &interior<kSlotMirror>;
  return t;
}
constexpr FixedVectorColumnKernels kTable = buildTable();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(FixedVectorColumnKernels, VectorColumnKernels, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::fixed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::fixed {

OXV_SIMD_VECTOR_QUERY(FixedVectorColumnKernels, fixedVectorColumnKernels, VectorColumnKernels)

}  // namespace oxv::fixed
#endif
