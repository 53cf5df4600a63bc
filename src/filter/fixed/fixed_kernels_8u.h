// Fixed-kernel filters: the integer kernels of the 8-bit filters, their
// tables and call forms.
//
//   row kernels     fixedRowKernels_8u16s[FixedRowKind]: a block of 8u source
//                   rows into 16-bit work rows.  Rows with width - radius of
//                   at most 15 are summed by the member itself (the row ends
//                   through an excerpt in the scratch), longer rows go, the
//                   whole block at once, to the member's BorderKernelTable
//                   (border-kind kernels), and the Laplacian row pass takes
//                   width - 1 of 256 or more to its wide body.
//   column kernels  fixedColumnKernels_16s[FixedColumnKind] (16s destination)
//                   and lowpassColumnKernels_8u (the 8u means): windows of
//                   work rows into destination rows.
//   interior        sobelCrossInterior3x3_8u16s: all rows but the last of the
//                   small 3x3 Sobel cross filter, straight from the source.
//
// Every value is an exact integer inside the 16-bit range (the ranges are
// listed with the kernels), so every path, plain or vector, short or long,
// gives the same integers.  The long-row, wide-body, column and wide
// interior kernels exist twice: plain (the reference and the fallback) and
// vector (fixed_8u_simd.cpp, Highway); the table entries choose on every
// call (simd::enabled()).  Lanes wrap like 16-bit integers in both.
#pragma once
#include <cstdint>

#include "filter/fixed/fixed_borders.h"
#include "filter/fixed/fixed_core.h"
#include "filter/fixed/fixed_kernels.h"
#include "oxvcv.h"

namespace oxv::fixed {

// ---- row kernels ----------------------------------------------------------------
// (first source row, destination row pointers, scratch (at least 21 bytes),
// source step in bytes, anchor = the member's radius, {width, rows}, border
// type, border value); returns StatusNoError.  Source row i starts i x step
// bytes after the first and is filtered into ppDst[i][0 .. width-1]; kind 6
// writes a LaplacianRowPair: p(x-1) + p(x+1) at elements 0 .. width-1 and
// 8 p(x) at elements H .. H + width - 1, H = (width + 7) & ~7 (the elements
// between are not written).  A row count below 1 writes nothing.  Rows that
// reach a border-kind kernel need every destination row on a 16-byte
// boundary.
using FixedRowKernel_8u16s = StatusCode (*)(const uint8_t* pSrc, int16_t* const* ppDst,
                                            uint8_t* pScratch, int32_t srcStep, int32_t anchor,
                                            ImageSize size, uint32_t borderType,
                                            uint8_t borderValue);

// Border-kind kernels: (first source row, destination row pointers, count =
// width - radius (at least 16), rows (at least 1), srcGap = step - width
// bytes, border value, border type).  The Laplacian's take centreOffset =
// 2H bytes (the second half-row of each destination row) before the value.
using RowBorderKernel_8u16s = void (*)(const uint8_t* pSrc, int16_t* const* ppDst, int64_t count,
                                       int64_t rows, int64_t srcGap, uint8_t borderValue,
                                       int64_t borderType);
using RowLaplacianBorderKernel_8u16s = void (*)(const uint8_t* pSrc, int16_t* const* ppDst,
                                                int64_t count, int64_t rows, int64_t srcGap,
                                                int64_t centreOffset, uint8_t borderValue,
                                                int32_t borderType);
using BorderKernelTable_8u16s = BorderKernelTableOf<RowBorderKernel_8u16s>;
using LaplacianBorderKernelTable_8u16s = BorderKernelTableOf<RowLaplacianBorderKernel_8u16s>;

// One table per member, entries (const, replicate, replicate, mirror,
// replicate): entries 2 and 4 (kinds no filter passes) repeat replicate.
extern const BorderKernelTable_8u16s fixedRowSobel3BorderKernels_8u16s;
extern const BorderKernelTable_8u16s fixedRowSobel5BorderKernels_8u16s;
extern const BorderKernelTable_8u16s fixedRowSecondDiff5BorderKernels_8u16s;
extern const BorderKernelTable_8u16s fixedRowBinomial5BorderKernels_8u16s;
extern const BorderKernelTable_8u16s fixedRowBox3BorderKernels_8u16s;
extern const BorderKernelTable_8u16s fixedRowBox5BorderKernels_8u16s;
extern const LaplacianBorderKernelTable_8u16s fixedRowLaplacian3BorderKernels_8u16s;

// The members (value at x, range for 8-bit pixels p):
//   Sobel3       p(x-1) - p(x+1)                                -255 .. 255
//   Sobel5       p(x-2) + 2p(x-1) - 2p(x+1) - p(x+2)            -765 .. 765
//   SecondDiff5  p(x-2) - 2p(x) + p(x+2)                        -510 .. 510
//   Binomial5    p(x-2) + 4p(x-1) + 6p(x) + 4p(x+1) + p(x+2)    0 .. 4080
//   Box3         p(x-1) + p(x) + p(x+1)                         0 .. 765
//   Box5         p(x-2) + .. + p(x+2)                           0 .. 1275
//   Laplacian3   p(x-1) + p(x+1) and 8 p(x)                     0 .. 510, 0 .. 2040
#define OXV_FIXED_ROW_8U_DECLARE(name)                                                      \
  StatusCode fixedRow##name##_8u16s(const uint8_t*, int16_t* const*, uint8_t*, int32_t,      \
                                    int32_t, ImageSize, uint32_t, uint8_t);
OXV_FIXED_ROW_8U_DECLARE(Sobel3)
OXV_FIXED_ROW_8U_DECLARE(Sobel5)
OXV_FIXED_ROW_8U_DECLARE(SecondDiff5)
OXV_FIXED_ROW_8U_DECLARE(Binomial5)
OXV_FIXED_ROW_8U_DECLARE(Box3)
OXV_FIXED_ROW_8U_DECLARE(Box5)
OXV_FIXED_ROW_8U_DECLARE(Laplacian3)
#undef OXV_FIXED_ROW_8U_DECLARE
// The Laplacian row pass for width - 1 of 256 or more; the arguments of
// fixedRowLaplacian3_8u16s.  Its row ends go through an excerpt at the first
// 16-byte boundary of the scratch (at most 21 bytes touched).
void fixedRowLaplacian3Body_8u16s(const uint8_t*, int16_t* const*, uint8_t*, int32_t, int32_t,
                                  ImageSize, uint32_t, uint8_t);

extern const FixedRowKernel_8u16s fixedRowKernels_8u16s[kRowKinds];

// Short-path bound of width - radius, and the wide Laplacian body's start.
inline constexpr int64_t kRowShortMax8u = 15;
inline constexpr int64_t kLaplacianBodyMin8u = 256;

// ---- column kernels -------------------------------------------------------------
// (window: the slot of row 0 of output row 0, destination, destination step
// in elements of the destination, {width, rows}, column scratch (not read),
// fitsInCache).  Output row j reads window slots j .. j + taps - 1; rows 0
// writes nothing.
using FixedColumnKernel_16s = void (*)(const int16_t* const* ppRows, int16_t* pDst,
                                       int32_t dstStep, ImageSize size, uint8_t* pColumnScratch,
                                       int32_t fitsInCache);
using LowpassColumnKernel_8u = void (*)(const int16_t* const* ppRows, uint8_t* pDst,
                                        int32_t dstStep, ImageSize size,
                                        uint8_t* pColumnScratch, int32_t fitsInCache);

// R0 .. R4 the window rows of output row j, C1 the second half of R1's
// LaplacianRowPair (H = (width + 7) & ~7 elements on), all in 16-bit lanes:
//   Sobel3        R2 - R0                                      -510 .. 510
//   Sobel5        (R4 - R0) + 2 (R3 - R1)                      -4590 .. 4590
//   SecondDiff5   (R0 + R4) - 2 R2                             -8160 .. 8160
//   Laplacian3    2 (R0 + R2) - C1                             -2040 .. 2040
//   Binomial5Acc  D + (R0 + R4) + 4 (R1 + R3) + 6 R2 onto the destination
// With fitsInCache 0 the full vector groups of rows starting on a 32-byte
// boundary are written with non-temporal stores (not kind 4, which reads its
// destination); kinds 0 and 2 then end with a store fence, kinds 1 and 3
// fence at the end of every call.
void fixedColumnSobel3_16s(const int16_t* const*, int16_t*, int32_t, ImageSize, uint8_t*,
                           int32_t);
void fixedColumnSobel5_16s(const int16_t* const*, int16_t*, int32_t, ImageSize, uint8_t*,
                           int32_t);
void fixedColumnSecondDiff5_16s(const int16_t* const*, int16_t*, int32_t, ImageSize, uint8_t*,
                                int32_t);
void fixedColumnLaplacian3_16s(const int16_t* const*, int16_t*, int32_t, ImageSize, uint8_t*,
                               int32_t);
void fixedColumnBinomial5Acc_16s(const int16_t* const*, int16_t*, int32_t, ImageSize, uint8_t*,
                                 int32_t);
inline constexpr int kColumnKinds16s = 5;
extern const FixedColumnKernel_16s fixedColumnKernels_16s[kColumnKinds16s];

// The 8u means from the 16-bit sum S of the 9 or 25 pixels:
//   Box3  ((S + 5) x 7280) >> 16 (a 16-bit multiply-high), = floor((S + 4) / 9)
//   Box5  ((S + 12) x 20972) >> 19 (multiply-high, then >> 3), = floor((S + 12) / 25)
// saturated to 0 .. 255.  With fitsInCache 0 the full groups of 16 of rows
// starting on a 16-byte boundary are written with non-temporal stores; both
// end every call with a store fence.
void fixedColumnBox3_16s8u(const int16_t* const*, uint8_t*, int32_t, ImageSize, uint8_t*,
                           int32_t);
void fixedColumnBox5_16s8u(const int16_t* const*, uint8_t*, int32_t, ImageSize, uint8_t*,
                           int32_t);
extern const LowpassColumnKernel_8u lowpassColumnKernels_8u[2];

inline constexpr int16_t kBox3Multiplier = 7280;
inline constexpr int16_t kBox5Multiplier = 20972;

// ---- Sobel cross 3x3 interior -----------------------------------------------------
// The ring is the one of the 32f interior (kRingOlder, kRingNewer, kRingSpare,
// turnRing): on entry older names d(-1), the differences of the row above
// source row 0; on return older names d(rows - 1) and newer d(rows).

// Wide rows (33 pixels or more): (source, destination, ring, count = width
// - 1, rowsPlusOne = destination rows + 1, srcGap = step - width bytes,
// dstGap = (step - width) x 2 bytes, fitsInCache, border value, border type);
// returns 0.  Ordinary stores only.
using SobelCrossInteriorKernel_8u16s = int32_t (*)(const uint8_t* pSrc, int16_t* pDst,
                                                   int16_t** ppRing, int64_t count,
                                                   int64_t rowsPlusOne, int64_t srcGap,
                                                   int64_t dstGap, int64_t fitsInCache,
                                                   uint8_t borderValue, int64_t borderType);
extern const BorderKernelTableOf<SobelCrossInteriorKernel_8u16s> sobelCrossInteriorKernels_8u16s;

// Destination rows 0 .. rows-1 as d(y + 1) - d(y - 1), d(y)[x] = s(x-1, y) -
// s(x+1, y), from source rows 0 .. rows (source step in bytes, destination
// step in elements, anchor 1).  width - 1 of 32 or more (and rows >= 1) goes
// to sobelCrossInteriorKernels_8u16s; narrower rows take the row ends from
// sobelCrossInteriorRows3x3_8u16s.  Returns 0.
int32_t sobelCrossInterior3x3_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst,
                                    int32_t dstStep, int16_t** ppRing, uint8_t* pScratch,
                                    int32_t anchor, ImageSize size, uint32_t borderType,
                                    uint8_t borderValue, int32_t fitsInCache);

// The row-end excerpt of one row into scratch: width 1: s(-1), s(0), s(1);
// width 2: s(-1), s(0), s(1), s(2); wider: s(-1), s(0), s(1), s(w-2),
// s(w-1), s(w).  Returns k, the index of s(w-2) (3 for widths from 3, else
// 1): d[0] = e[0] - e[2], d[w-1] = e[k] - e[k+2].
int32_t sobelCrossInteriorRows3x3_8u16s(const uint8_t* pRow, uint8_t* pScratch, int32_t width,
                                        int32_t anchor, uint32_t borderType,
                                        uint8_t borderValue);

// ---- vector kernels ---------------------------------------------------------------
// The vector kernels of the current processor (null when the plain ones run).
using RowBodyKernel_8u16s = void (*)(const uint8_t* pSrc, int16_t* const* ppDst, uint8_t* excerpt,
                                     int64_t srcStep, int64_t width, int64_t rows,
                                     uint32_t borderType, uint8_t borderValue);
struct FixedVectorRowKernels_8u16s {
  // [Sobel3, Sobel5, SecondDiff5, Binomial5, Box3, Box5][const, replicate, mirror]
  RowBorderKernel_8u16s rowLong[6][3];
  RowLaplacianBorderKernel_8u16s laplacianLong[3];
  RowBodyKernel_8u16s laplacianBody;
};
const FixedVectorRowKernels_8u16s* fixedVectorRowKernels_8u16s();

struct FixedVectorColumnKernels_8u {
  void (*column[kColumnKinds16s])(const int16_t* const*, int16_t*, int64_t dstStep, int64_t width,
                                  int64_t rows, bool streaming);
  void (*lowpass[2])(const int16_t* const*, uint8_t*, int64_t dstStep, int64_t width,
                     int64_t rows, bool streaming);
  SobelCrossInteriorKernel_8u16s interior[3];  // const, replicate, mirror
};
const FixedVectorColumnKernels_8u* fixedVectorColumnKernels_8u();

}  // namespace oxv::fixed
