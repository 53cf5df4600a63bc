// Gradient filters, 8u to 16s: the column and row kernels.
//
// The 8u derivatives are the 32f formulas of gradient_kernels.h evaluated
// in 16-bit integers: a column kernel forms one formula down 2R + 1 source
// rows of bytes (zero-extended), a row kernel one formula along a row of
// 16-bit column values.  Every sum of 8u data stays within 16 bits (a column
// value at most 16 * 255, an output at most 12240), so the results are exact
// and the plain and vector kernels agree bit for bit whatever their order.
//
// Column kernels read exactly elements 0 .. len - 1 of the rows the formula
// uses (a difference never reads the centre row); row kernels read exactly
// columns -R .. len - 1 + R.  Both write exactly len elements.
#pragma once
#include <cstdint>

#include "filter/gradient/gradient_kernels.h"

namespace oxv::gradient {

// rows[0 .. 2R] the window, top first, each at the first column; writes
// dst[0 .. len - 1].
using ColumnKernel8u = void (*)(const uint8_t* const* rows, int16_t* dst, int64_t len);
// src at column 0 of a row of column values; writes dst[0 .. len - 1].
using RowKernel16s = void (*)(const int16_t* src, int16_t* dst, int64_t len);

// Gradient vectors in one pass: gx and gy of the same window, each the row
// formula over its column formula's values, from rows[0 .. 2R] at the first
// output's column (read from column -R to len - 1 + R).
enum GradientPairId : int { kPairSobel3, kPairSobel5, kPairScharr, kPairCount };

struct PairFormulas {
  int gxColumn, gxRow, gyColumn, gyRow;
};

inline constexpr PairFormulas kPairFormulas[kPairCount] = {
    {kSmooth121, kNegDiff3, kDiff3, kSmooth121},          // Sobel 3x3: gx left minus right
    {kSmooth14641, kNegDiff5, kDiff5, kSmooth14641},      // Sobel 5x5
    {kScharrSmooth, kDiff3, kDiff3, kScharrSmooth},       // Scharr: gx right minus left
};

template <int P>
inline constexpr int kPairRadius = formulaRadius(kPairFormulas[P].gxColumn);

using PairKernel8u = void (*)(const uint8_t* const* rows, int16_t* gx, int16_t* gy, int64_t len);

struct GradientKernelTable8u {
  ColumnKernel8u column[kFormulaCount];
  RowKernel16s row[kFormulaCount];
  PairKernel8u pair[kPairCount];
};

// The plain kernels: the reference, and the kernels used below AVX2.
const GradientKernelTable8u& gradientPlainKernels8u();
// The vector kernels of the best fused target, or null where there is none.
const GradientKernelTable8u* gradientVectorKernels8u();
// The vector table where it exists, else the plain one.
const GradientKernelTable8u& gradientKernels8u();

// One value of a formula at a time, for border columns and narrow regions:
// v(k) gives the operand k places along the formula's axis.
int32_t formulaValue8u(int formula, const int32_t* operands);

}  // namespace oxv::gradient
