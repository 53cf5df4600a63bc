// Fixed-kernel float kernels across eight floats at once, compiled once per
// target: fixed_kernels-inl.h (long rows, columns, the wide 3x3 Sobel cross
// interior) and fixed_laplacian-inl.h (the 32f Laplacian blocks) over
// vector lanes, giving the bits of the plain kernels (fixed_rows.cpp,
// fixed_columns.cpp, fixed_laplacian_32f.cpp).
#undef HWY_TARGET_INCLUDE
// Must stay the path of this very file: it is what foreach_target.h includes again for each
// further target.
#define HWY_TARGET_INCLUDE "filter/fixed/fixed_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>

#include "filter/fixed/fixed_kernels.h"
#include "filter/fixed/fixed_laplacian.h"
#include "frame/request_ahead.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::fixed {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {
namespace hn = hwy::HWY_NAMESPACE;

#include "filter/fixed/fixed_vector-inl.h"
#include "filter/fixed/fixed_laplacian-inl.h"

// ---- long rows ----------------------------------------------------------------------
template <uint32_t Op, int Slot>
void rowLong(const float* pSrc, float* const* ppDst, int64_t count, int64_t rows,
             int64_t srcSkipBytes, const float* pBorderValue, int64_t borderType) {
  // Supplies 0 for the one rowLongRows parameter that the rowLong table signature does not carry.
  rowLongRows<VecOps, Op, Slot>(pSrc, ppDst, count, rows, srcSkipBytes, 0, pBorderValue,
                                borderType);
}

// Fills the three border slots of one operation. The slot is a template argument as well as the
// index, so the border case is settled when the table is built and not per row.
template <uint32_t Op>
constexpr void setRow(FixedVectorRowKernels& t, int i) {
  t.rowLong[i][kSlotConst] = &rowLong<Op, kSlotConst>;
  t.rowLong[i][kSlotReplicate] = &rowLong<Op, kSlotReplicate>;
  t.rowLong[i][kSlotMirror] = &rowLong<Op, kSlotMirror>;
}

constexpr FixedVectorRowKernels buildRowTable() {
  FixedVectorRowKernels t{};
  setRow<kRowSobel3>(t, 0);
  setRow<kRowSobel5>(t, 1);
  setRow<kRowSecondDiff5>(t, 2);
  setRow<kRowBinomial5>(t, 3);
  setRow<kRowBox3>(t, 4);
  setRow<kRowBox5>(t, 5);
  // No wrapper here: these entries keep the full rowLongRows signature, including the argument
  // that rowLong fixes at 0.
  t.laplacianLong[kSlotConst] = &rowLongRows<VecOps, kRowLaplacian3, kSlotConst>;
  t.laplacianLong[kSlotReplicate] = &rowLongRows<VecOps, kRowLaplacian3, kSlotReplicate>;
  t.laplacianLong[kSlotMirror] = &rowLongRows<VecOps, kRowLaplacian3, kSlotMirror>;
  return t;
}
constexpr FixedVectorRowKernels kRowTable = buildRowTable();

// ---- columns and the 3x3 Sobel cross interior -----------------------------------------
template <uint32_t Kind>
void column(const float* const* ppRows, float* pDst, int32_t dstStep, ImageSize size, uint8_t*,
            int32_t fits) {
  // An empty or negative height returns before any kernel or fence; the width goes to the kernels
  // untested.
  if (size.height < 1) return;
  // The flag is inverted: fits == 0 asks for streaming stores, and any other value for ordinary
  // ones.
  const bool streaming = fits == 0;
  // The 5-row box has a kernel function of its own; with if constexpr, columnRows is never
  // instantiated for that kind.
  if constexpr (Kind == kColumnBox5) {
    columnBox5Rows<VecOps>(ppRows, pDst, dstStep, size.width, size.height, streaming);
  } else {
    columnRows<VecOps, Kind>(ppRows, pDst, dstStep, size.width, size.height, streaming);
  }
  // Streaming stores are weakly ordered on x86. The fence, once after all rows, puts them ahead of
  // every later store, so a thread that sees a later "done" flag also sees the pixels.
  if (streaming) _mm_sfence();
}

// Here streaming is fixed by the template argument, where column reads it from fits at run time.
// The unnamed int64_t only keeps the table signature and is ignored.
template <bool Streaming>
void sobel3Pairs(const float* const* ppRows, float* pDst, int64_t rowGapBytes, int64_t,
                 int64_t width, int64_t rowCount) {
  columnSobel3Rows<VecOps>(ppRows, pDst, rowGapBytes, width, rowCount, Streaming);
  // Streaming is a constant, so the false instance carries no fence.
  if (Streaming) _mm_sfence();
}

template <int Slot>
void interior(const float* pSrc, float* pDst, float** ppRing, int64_t count, int64_t sourceRows,
              int64_t srcSkipBytes, int64_t dstSkipBytes, int64_t, const float* pBorderValue,
              int64_t borderType) {
  // Drops the unnamed eighth argument, which is in the signature only for the table; everything
  // else passes through in order.
  interiorRowsOf<VecOps, Slot>(pSrc, pDst, ppRing, count, sourceRows, srcSkipBytes, dstSkipBytes,
                               pBorderValue, borderType);
}

// Each column entry is indexed by the same kColumn constant that instantiates it, so renumbering
// those constants keeps slot and kernel together.
constexpr FixedVectorColumnKernels buildColumnTable() {
  FixedVectorColumnKernels t{};
  t.column[kColumnSobel3] = &column<kColumnSobel3>;
  t.column[kColumnSobel5] = &column<kColumnSobel5>;
  t.column[kColumnSecondDiff5] = &column<kColumnSecondDiff5>;
  t.column[kColumnLaplacian3] = &column<kColumnLaplacian3>;
  t.column[kColumnBinomial5Acc] = &column<kColumnBinomial5Acc>;
  t.column[kColumnBox3] = &column<kColumnBox3>;
  t.column[kColumnBox5] = &column<kColumnBox5>;
  // The index is the streaming choice as a number: 0 for ordinary stores, 1 for streaming ones
  // with the closing fence.
  t.sobel3Pairs[0] = &sobel3Pairs<false>;
  t.sobel3Pairs[1] = &sobel3Pairs<true>;
  t.interior[kSlotConst] = &interior<kSlotConst>;
  t.interior[kSlotReplicate] = &interior<kSlotReplicate>;
  t.interior[kSlotMirror] = &interior<kSlotMirror>;
  return t;
}
constexpr FixedVectorColumnKernels kColumnTable = buildColumnTable();

// ---- the 32f Laplacian --------------------------------------------------------------
constexpr FixedVectorLaplacianKernels kLaplacianTable{&laplacian3x3Block<VecOps>,
                                             &laplacian5x5Block<VecOps>};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// These entries stand outside the #if, so they are expanded for each target, also where the tables
// are not declared. The second argument is the name that the matching query below must repeat.
OXV_SIMD_VECTOR_ENTRY(FixedVectorRowKernels, VectorRowKernels, kRowTable, true)
OXV_SIMD_VECTOR_ENTRY(FixedVectorColumnKernels, VectorColumnKernels, kColumnTable, true)
OXV_SIMD_VECTOR_ENTRY(FixedVectorLaplacianKernels, VectorLaplacianKernels, kLaplacianTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::fixed
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::fixed {

// Defined under HWY_ONCE because the file body is compiled several times, and a second definition
// of a query would not build.
OXV_SIMD_VECTOR_QUERY(FixedVectorRowKernels, fixedVectorRowKernels, VectorRowKernels)
OXV_SIMD_VECTOR_QUERY(FixedVectorColumnKernels, fixedVectorColumnKernels, VectorColumnKernels)
OXV_SIMD_VECTOR_QUERY(FixedVectorLaplacianKernels, fixedVectorLaplacianKernels, VectorLaplacianKernels)

}  // namespace oxv::fixed
#endif
