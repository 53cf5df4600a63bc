// Gradient filters, 32f: the row, column and whole-image kernels.
//
// Every Sobel and Scharr derivative is separable: a horizontal pass over each
// source row (a difference or a smoothing) and a vertical pass over 3 or 5
// consecutive rows.  Each weight set is one formula (gradient_formulas-inl.h)
// that serves as a row kernel and as a column kernel:
//
//   formula          element x                                 kernels named after it
//   kDiff3           v(1) - v(-1)                              derivRowDiffX_32f,
//                                                              derivRowDiffYRows_32f (column)
//   kNegDiff3        v(-1) - v(1)                              derivRowDiffNegX_32f
//   kSmooth121       fma(2, v(0), v(-1) + v(1))                derivRowSmooth121_32f,
//                                                              derivColumnSmooth121_32f
//   kDiff5           fma(2, v(1) - v(-1), v(2) - v(-2))        derivRowDiffX5_32f,
//                                                              derivRowDiffYRows5_32f (column)
//   kNegDiff5        fma(2, v(-1) - v(1), v(-2) - v(2))        derivRowDiffNegX5_32f
//   kSmooth14641     fma(4, v(-1) + v(1),                      derivRowSmooth14641_32f,
//                        fma(6, v(0), v(-2) + v(2)))           derivColumnSmooth14641_32f
//   kScharrSmooth    fma(v(0), 10, 3 * (v(-1) + v(1)))         scharrRowSmooth_32f
//   kScharrSmoothNeg fma(v(0), -10, -3 * (v(-1) + v(1)))       scharrColumnSmoothNeg_32f
//   kPairSum121      (v(-1) + v(0)) + (v(0) + v(1))            the gradient-vector Sobel 3x3
//   kDiff5Doubled    (v(2) - v(-2)) + (f + f),                 the gradient-vector Sobel 5x5
//                    f = v(1) - v(-1)                          y difference
//   kNegDiff5Doubled (v(-2) - v(2)) + (e + e),                 the gradient-vector Sobel 5x5
//                    e = v(-1) - v(1)                          x difference
//
// Row kernels take the source row at column 0 and read exactly columns
// -R .. len - 1 + R; column kernels read exactly elements 0 .. len - 1 of the
// rows the formula uses (a difference never reads the centre row).  Both
// write exactly len elements, nothing beyond.  One exact-read form serves
// every caller.
//
// The whole-image kernels (every neighbour of the region in memory) compute
// each pixel by the separable sums: the column formula over the source rows
// first, then the row formula along the row, whatever the destination's
// address.  They work through a stack strip of column sums, so they use no
// work buffer; source and destination must not overlap.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::gradient {

enum FormulaId : int {
  kDiff3,
  kNegDiff3,
  kSmooth121,
  kDiff5,
  kNegDiff5,
  kSmooth14641,
  kScharrSmooth,
  kScharrSmoothNeg,
  kPairSum121,
  kDiff5Doubled,
  kNegDiff5Doubled,
  kFormulaCount
};

constexpr int formulaRadius(int id) {
  return (id == kDiff5 || id == kNegDiff5 || id == kSmooth14641 || id == kDiff5Doubled ||
          id == kNegDiff5Doubled)
             ? 2
             : 1;
}

// Pairs of column formulas over the same window, one pass for both (the
// gradient-vector stages' gx and gy column sums): each element gets the bits
// of the two column kernels.
enum ColumnPairId : int { kColumnsSobel3, kColumnsSobel5, kColumnsScharr, kColumnPairCount };

inline constexpr int kColumnPairFormulas[kColumnPairCount][2] = {
    {kPairSum121, kDiff3},           // Sobel 3x3: gx, gy
    {kSmooth14641, kDiff5Doubled},   // Sobel 5x5
    {kScharrSmooth, kDiff3},         // Scharr
};

// src at column 0 of a row; writes dst[0 .. len - 1].
using RowKernel = void (*)(const float* src, float* dst, int64_t len);
// rows[0 .. 2R] the window, top first; writes dst[0 .. len - 1].
using ColumnKernel = void (*)(const float* const* rows, float* dst, int64_t len);
// rows[0 .. 2R] the window; writes a[0 .. len - 1] by the first formula of
// the pair and b[0 .. len - 1] by the second.
using ColumnPairKernel = void (*)(const float* const* rows, float* a, float* b, int64_t len);

struct GradientKernelTable {
  RowKernel row[kFormulaCount];
  ColumnKernel column[kFormulaCount];
  // The row and column kernels again, their whole vectors at vector-aligned
  // addresses written past the cache (the same values; the plain table's
  // are its row and column kernels).  A pass of them ends with
  // hwy::FlushStream.
  RowKernel rowStream[kFormulaCount];
  ColumnKernel columnStream[kFormulaCount];
  ColumnPairKernel columnPair[kColumnPairCount];
};

// The plain kernels: the reference, and the kernels used below AVX2.
const GradientKernelTable& gradientPlainKernels();
// The vector kernels of the best fused target, or null where there is none.
const GradientKernelTable* gradientVectorKernels();
// The vector table where it exists, else the plain one.
const GradientKernelTable& gradientKernels();

// Whole image by the separable sums: for every destination row y, the
// column formula over source rows y - R .. y + R at columns -R .. w - 1 + R,
// then the row formula over those sums (R the radius of both formulas).
// Returns at once for a width or height below 1.  `stream` writes the
// destination past the cache (rowStream), for a destination that shares no
// byte with the source rows read.  `ahead` requests the columns of source
// row y + R + 1 as each strip of row y is made (the same values).
void gradientInMemory(const GradientKernelTable& k, int columnFormula, int rowFormula,
                      const float* src, int64_t srcStep, float* dst, int64_t dstStep, int64_t width,
                      int64_t height, bool stream = false, bool ahead = false);

// ---- the kernels by name (through gradientKernels()) ---------------------------------------
// Row kernels: (src at column 0 of a row, dst, len).  Column kernels: (the
// window of 3 rows (3x3) or 5 rows (5x5), top first; dst, len).  Whole-image
// kernels: (source at the region, its step, destination, its step, region).
using NamedRowKernel = void(const float* src, float* dst, int32_t len);
using NamedColumnKernel = void(const float* const* rows, float* dst, int32_t len);
using NamedInMemoryKernel = void(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                                 ImageSize roi);
NamedRowKernel derivRowDiffX_32f, derivRowDiffNegX_32f, derivRowSmooth121_32f;
NamedRowKernel derivRowDiffX5_32f, derivRowDiffNegX5_32f, derivRowSmooth14641_32f;
NamedRowKernel scharrRowSmooth_32f;
NamedColumnKernel derivColumnSmooth121_32f, derivRowDiffYRows_32f;
NamedColumnKernel derivColumnSmooth14641_32f, derivRowDiffYRows5_32f;
NamedColumnKernel scharrColumnSmoothNeg_32f;
NamedInMemoryKernel sobelXInMemory3x3_32f, sobelNegXInMemory3x3_32f, sobelYInMemory3x3_32f;
NamedInMemoryKernel sobelXInMemory5x5_32f, sobelNegXInMemory5x5_32f, sobelYInMemory5x5_32f;
NamedInMemoryKernel scharrXInMemory_32f, scharrYInMemory_32f;

}  // namespace oxv::gradient
