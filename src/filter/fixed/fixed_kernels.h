// Fixed-kernel filters: the float kernels, their tables and call forms.
//
//   row kernels     fixedRowKernels_32f[FixedRowKind]: a block of source rows
//                   into work rows; rows up to a width threshold are summed
//                   here (short path), longer rows are handed, the whole
//                   block at once, to the long-row kernel of the member's
//                   BorderKernelTable chosen by border kind (long path).
//   column kernels  fixedColumnKernels_32f[FixedColumnKind]: windows of work
//                   rows into destination rows.
//   interior        sobelCrossInterior3x3_32f: all rows but the last of the
//                   3x3 Sobel cross filter, straight from the source.
//
// The long-row, column and interior kernels exist twice with the same bits:
// plain (fixed_rows.cpp, fixed_columns.cpp, the reference and the fallback)
// and vector (fixed_simd.cpp, Highway, fused targets only).  The table
// entries named here choose between them on every call (simd::enabled()).
// The short paths and the narrow interior path are plain code for both.
//
// Float arithmetic rounds every step once under the caller's MXCSR; fused
// steps are the ones the comments name, nothing else is fused.
#pragma once
#include <cstdint>
#include <type_traits>

#include "filter/fixed/fixed_borders.h"
#include "filter/fixed/fixed_core.h"
#include "oxvcv.h"

namespace oxv::fixed {

// ---- row kernels ----------------------------------------------------------------
// (first source row, destination row pointers, scratch, source step in
// elements, anchor = the member's radius, {width, rows}, border type, border
// value).  Source row i starts i x step elements after the first; row i is
// filtered into ppDst[i][0 .. width-1] (kind 6 also into the W4 = (width+3)&~3
// floats after those).  Pixels beyond the row ends follow the border type;
// a side flagged in memory is read from the floats beside the row.  A row
// count below 1 writes nothing.  Rows wider than the threshold need every
// destination pointer on a 16-byte boundary.
using FixedRowKernel_32f = void (*)(const float* pSrc, float* const* ppDst, uint8_t* pScratch,
                                    int32_t srcStep, int32_t anchor, ImageSize size,
                                    uint32_t borderType, float borderValue);

// Long-row kernels: (first source row, destination row pointers, count =
// width - radius, rows, bytes from the end of a source row to the start of
// the next, border value address, border type).  Called with rows >= 1 and
// count at least 8 (Sobel3) or 4.
using RowBorderKernel_32f = void (*)(const float* pSrc, float* const* ppDst, int64_t count,
                                     int64_t rows, int64_t srcSkipBytes,
                                     const float* pBorderValue, int64_t borderType);
// The Laplacian row pass: the second half-row lies secondPlaneBytes after
// each destination pointer.
using RowLaplacianBorderKernel_32f = void (*)(const float* pSrc, float* const* ppDst,
                                              int64_t count, int64_t rows, int64_t srcSkipBytes,
                                              int64_t secondPlaneBytes,
                                              const float* pBorderValue, int64_t borderType);

// Five long-row kernels of one row kernel, chosen by the border kind b =
// borderType & 15: entry b for 1 .. 4, entry 0 otherwise (BorderConst and
// BorderInMem).  Entry 1 replicates, entry 3 mirrors; entries 2 and 4 (kinds
// no filter passes) hold the replicate kernel.
template <class K>
struct BorderKernelTableOf {
  K entry[5];
  constexpr K select(int64_t borderType) const {
    const int64_t b = borderType & 15;
    return entry[(b >= 1 && b <= 4) ? b : 0];
  }
};
using BorderKernelTable = BorderKernelTableOf<RowBorderKernel_32f>;
using LaplacianBorderKernelTable = BorderKernelTableOf<RowLaplacianBorderKernel_32f>;

extern const BorderKernelTable sobel3RowBorderKernels_32f;       // width above 20
extern const BorderKernelTable sobel5RowBorderKernels_32f;       // width above 10
extern const BorderKernelTable secondDiff5RowBorderKernels_32f;  // width above 10
extern const BorderKernelTable binomial5RowBorderKernels_32f;    // width above 10
extern const BorderKernelTable box3RowBorderKernels_32f;         // width above 10
extern const BorderKernelTable box5RowBorderKernels_32f;         // width above 10
extern const LaplacianBorderKernelTable laplacian3RowBorderKernels_32f;  // width above 255

// The members of fixedRowKernels_32f.  Short and long paths (a..e = I(x-2)
// .. I(x+2); fma fused):
//   Sobel3      b - d                             the same; mirror without the
//                                                 right side in memory: +0 at w-1
//   Sobel5      fma(b - d, 2, a - e)              (a - e) + ((b - d) + (b - d))
//   SecondDiff5 (a - (c + c)) + e                 (a + e) - (c + c)
//   Binomial5   fma(c, 6, fma(b + d, 4, a)) + e   ((a + e) + c x 6) + (b + d) x 4
//   Box3        (b + c) + d                       (b + d) + c
//   Box5        orders A..D by width and x        ((a + e) + c) + (b + d), with
//                                                 two right-end exceptions
//   Laplacian3  b + d and c x 8 (both paths; fixedRowLaplacian3Body_32f up to 255)
void fixedRowSobel3_32f(const float*, float* const*, uint8_t*, int32_t, int32_t, ImageSize,
                        uint32_t, float);
void fixedRowSobel5_32f(const float*, float* const*, uint8_t*, int32_t, int32_t, ImageSize,
                        uint32_t, float);
void fixedRowSecondDiff5_32f(const float*, float* const*, uint8_t*, int32_t, int32_t, ImageSize,
                             uint32_t, float);
void fixedRowBinomial5_32f(const float*, float* const*, uint8_t*, int32_t, int32_t, ImageSize,
                           uint32_t, float);
void fixedRowBox3_32f(const float*, float* const*, uint8_t*, int32_t, int32_t, ImageSize,
                      uint32_t, float);
void fixedRowBox5_32f(const float*, float* const*, uint8_t*, int32_t, int32_t, ImageSize,
                      uint32_t, float);
void fixedRowLaplacian3_32f(const float*, float* const*, uint8_t*, int32_t, int32_t, ImageSize,
                            uint32_t, float);
void fixedRowLaplacian3Body_32f(const float*, float* const*, uint8_t*, int32_t, int32_t,
                                ImageSize, uint32_t, float);

extern const FixedRowKernel_32f fixedRowKernels_32f[kRowKinds];

// Radius and short-path threshold of a row kind.
constexpr int rowRadius(uint32_t kind) {
  return (kind == kRowSobel3 || kind == kRowBox3 || kind == kRowLaplacian3) ? 1 : 2;
}
constexpr int64_t rowShortThreshold(uint32_t kind) {
  return kind == kRowSobel3 ? 20 : (kind == kRowLaplacian3 ? 255 : 10);
}

// ---- column kernels -------------------------------------------------------------
// (window: the slot of S0 of output row 0, destination, destination step in
// elements, {width, rows}, column scratch (unused), fitsInCache).  Output row
// j reads the window slots j .. j + taps - 1; rows 0 writes nothing.  With
// fitsInCache 0 the full vector groups of 32-byte aligned destination rows
// are written with non-temporal stores and the call ends with a store fence;
// the values are the same either way.
using FixedColumnKernel_32f = void (*)(const float* const* ppRows, float* pDst, int32_t dstStep,
                                       ImageSize size, uint8_t* pColumnScratch,
                                       int32_t fitsInCache);

//   Sobel3        S2 - S0
//   Sobel5        (S4 - S0) + ((S3 - S1) + (S3 - S1))
//   SecondDiff5   (S0 + S4) - (S2 + S2)
//   Laplacian3    t + t - S1[W4 + x], t = S0 + S2
//   Binomial5Acc  D <- fma(S2, 6, fma(S1 + S3, 4, S0 + S4)) + D, in every row
//   Box3          ((S0 + S1) + S2) x 0.11111111
//   Box5          rows in pairs (j, j+1) from the call's first row, the last
//                 row alone when the count is odd; in full groups of 8
//                 elements a pair shares C = (S1 + S2) + (S3 + S4):
//                 (C + S0) x 0.04 and (C + S5) x 0.04; a lone row takes
//                 (((S1 + S2) + S0) + (S3 + S4)) x 0.04; the last width % 8
//                 elements take (((T0 + T1) + (T2 + T3)) + T4) x 0.04 in a
//                 pair and ((((T0 + T1) + T2) + T3) + T4) x 0.04 alone.
void fixedColumnSobel3_32f(const float* const*, float*, int32_t, ImageSize, uint8_t*, int32_t);
void fixedColumnSobel5_32f(const float* const*, float*, int32_t, ImageSize, uint8_t*, int32_t);
void fixedColumnSecondDiff5_32f(const float* const*, float*, int32_t, ImageSize, uint8_t*,
                                int32_t);
void fixedColumnLaplacian3_32f(const float* const*, float*, int32_t, ImageSize, uint8_t*,
                               int32_t);
void fixedColumnBinomial5Acc_32f(const float* const*, float*, int32_t, ImageSize, uint8_t*,
                                 int32_t);
void fixedColumnBox3_32f(const float* const*, float*, int32_t, ImageSize, uint8_t*, int32_t);
void fixedColumnBox5_32f(const float* const*, float*, int32_t, ImageSize, uint8_t*, int32_t);

extern const FixedColumnKernel_32f fixedColumnKernels_32f[kColumnKinds];

// The two row-pair kernels kind 0 runs through (ordinary stores; and
// non-temporal stores with a closing fence): (window, destination, bytes
// from the end of one destination row to the start of the next, destination
// step in bytes, width, rows >= 1).  Window rows lie on 16-byte boundaries.
void fixedColumnSobel3Sse_32f(const float* const* ppRows, float* pDst, int64_t rowGapBytes,
                              int64_t rowStepBytes, int64_t width, int64_t rowCount);
void fixedColumnSobel3SseStream_32f(const float* const* ppRows, float* pDst, int64_t rowGapBytes,
                                    int64_t rowStepBytes, int64_t width, int64_t rowCount);

inline constexpr float kOneNinth = 0.11111111f;       // 0x3DE38E39
inline constexpr float kOneTwentyFifth = 0.04f;       // 0x3D23D70A

// ---- Sobel cross 3x3 interior -----------------------------------------------------
// The ring: three consecutive row-pointer slots, older, newer, spare.  On
// entry older holds D(-1), the differences of the row above source row 0;
// on return older holds D(rows - 1) and newer D(rows); the spare slot keeps
// the pointer it held (its row may now be one of the other two).
inline constexpr int kRingOlder = 0, kRingNewer = 1, kRingSpare = 2;

// After a destination row: older <- newer, newer <- the row just written
// (spare), spare <- the previous older.
template <class Work>
inline void turnRing(Work*& older, Work*& newer, Work*& spare) {
  Work* const t = older;
  older = newer;
  newer = spare;
  spare = t;
}

// Wide rows (33 pixels or more): (source, destination, ring, count =
// width - 1, source rows = destination rows + 1 >= 2, source skip bytes,
// destination skip bytes, fitsInCache (not read), border value address,
// border type).  Ordinary stores only.
using SobelCrossInteriorKernel_32f = void (*)(const float* pSrc, float* pDst, float** ppRing,
                                              int64_t count, int64_t sourceRows,
                                              int64_t srcSkipBytes, int64_t dstSkipBytes,
                                              int64_t fitsInCache, const float* pBorderValue,
                                              int64_t borderType);
extern const BorderKernelTableOf<SobelCrossInteriorKernel_32f> sobelCrossInteriorKernels_32f;

// Destination rows 0 .. rows-1 as D(q + 1) - D(q - 1), D(q)[x] = I(x-1, q) -
// I(x+1, q), from source rows 0 .. rows (steps in elements, half 1).  Rows of
// 33 pixels or more go to sobelCrossInteriorKernels_32f, narrower ones through
// buildRowEdges_32f; both give the same values.  Returns 0.
int32_t sobelCrossInterior3x3_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                  float** ppRing, uint8_t* pScratch, int32_t half, ImageSize size,
                                  uint32_t borderType, float borderValue, int32_t fitsInCache);

// The edge pixels of one source row into scratch (6 floats): width 1:
// x(-1), s0, x(1); width 2: x(-1), s0, s1, x(2); wider: x(-1), s0, s1, s(w-2),
// s(w-1), x(w).  Returns the index of s(w-2) (1 for widths 1 and 2, else 3).
int32_t buildRowEdges_32f(const float* pSrcRow, float* pScratch, int32_t width, int32_t half,
                          uint32_t borderType, float borderValue);

// ---- vector kernels ---------------------------------------------------------------
// The vector kernels of the current processor (null when the plain ones run):
// fixed_simd.cpp.
struct FixedVectorRowKernels {
  // [Sobel3, Sobel5, SecondDiff5, Binomial5, Box3, Box5][const, replicate, mirror]
  RowBorderKernel_32f rowLong[6][3];
  RowLaplacianBorderKernel_32f laplacianLong[3];
};
const FixedVectorRowKernels* fixedVectorRowKernels();

using ColumnPairKernel_32f = void (*)(const float* const*, float*, int64_t, int64_t, int64_t,
                                      int64_t);
struct FixedVectorColumnKernels {
  FixedColumnKernel_32f column[kColumnKinds];  // kind 0 runs through sobel3Pairs
  ColumnPairKernel_32f sobel3Pairs[2];         // ordinary, non-temporal
  SobelCrossInteriorKernel_32f interior[3];    // const, replicate, mirror
};
const FixedVectorColumnKernels* fixedVectorColumnKernels();

}  // namespace oxv::fixed
