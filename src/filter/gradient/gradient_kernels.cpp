// Gradient filters, 32f: the plain kernels, the kernel tables, the kernels by
// name and the whole-image kernels.
#include "filter/gradient/gradient_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "filter/gradient/gradient_ops.h"
#include "frame/check.h"
#include "frame/simd.h"

namespace oxv::gradient {
namespace plain {

using ScalarOps = GradientFloatOps;

#include "filter/gradient/gradient_formulas-inl.h"

template <int Id>
void rowKernel(const float* src, float* dst, int64_t len) {
  for (int64_t x = 0; x < len; ++x) dst[x] = rowValue<Id, ScalarOps>(src + x);
}

template <int Id>
void columnKernel(const float* const* rows, float* dst, int64_t len) {
  for (int64_t x = 0; x < len; ++x) dst[x] = columnValue<Id, ScalarOps>(rows, x);
}

template <int... I>
constexpr GradientKernelTable makeTable(std::integer_sequence<int, I...>) {
  return GradientKernelTable{{&rowKernel<I>...}, {&columnKernel<I>...}};
}

constexpr GradientKernelTable kTable = makeTable(std::make_integer_sequence<int, kFormulaCount>());

}  // namespace plain

const GradientKernelTable& gradientPlainKernels() { return plain::kTable; }

const GradientKernelTable& gradientKernels() {
  const GradientKernelTable* vector = gradientVectorKernels();
  return vector != nullptr ? *vector : plain::kTable;
}

void gradientInMemory(const GradientKernelTable& k, int columnFormula, int rowFormula,
                      const float* src, int64_t srcStep, float* dst, int64_t dstStep, int64_t width,
                      int64_t height) {
  if (width < 1 || height < 1) return;
  const int r = formulaRadius(columnFormula);
  // Column sums of one strip, its r columns either side included.
  constexpr int64_t kStrip = 1024;
  float sums[kStrip + 4];
  const float* rows[5];
  const ColumnKernel column = k.column[columnFormula];
  const RowKernel row = k.row[rowFormula];
  for (int64_t y = 0; y < height; ++y) {
    float* out = rowAt(dst, dstStep, y);
    for (int64_t x0 = 0; x0 < width; x0 += kStrip) {
      const int64_t n = std::min(kStrip, width - x0);
      for (int j = 0; j <= 2 * r; ++j) rows[j] = rowAt(src, srcStep, y - r + j) + (x0 - r);
      column(rows, sums, n + 2 * r);
      row(sums + r, out + x0, n);
    }
  }
}

// ---- by name ----------------------------------------------------------------------------
namespace {

template <int Id>
inline void rowNamed(const float* src, float* dst, int32_t len) {
  gradientKernels().row[Id](src, dst, len);
}

template <int Id>
inline void columnNamed(const float* const* rows, float* dst, int32_t len) {
  gradientKernels().column[Id](rows, dst, len);
}

template <int ColumnId, int RowId>
inline void inMemoryNamed(const float* src, int32_t srcStep, float* dst, int32_t dstStep,
                          ImageSize roi) {
  gradientInMemory(gradientKernels(), ColumnId, RowId, src, srcStep, dst, dstStep, roi.width,
                   roi.height);
}

}  // namespace

void derivRowDiffX_32f(const float* s, float* d, int32_t n) { rowNamed<kDiff3>(s, d, n); }
void derivRowDiffNegX_32f(const float* s, float* d, int32_t n) { rowNamed<kNegDiff3>(s, d, n); }
void derivRowSmooth121_32f(const float* s, float* d, int32_t n) { rowNamed<kSmooth121>(s, d, n); }
void derivRowDiffX5_32f(const float* s, float* d, int32_t n) { rowNamed<kDiff5>(s, d, n); }
void derivRowDiffNegX5_32f(const float* s, float* d, int32_t n) { rowNamed<kNegDiff5>(s, d, n); }
void derivRowSmooth14641_32f(const float* s, float* d, int32_t n) {
  rowNamed<kSmooth14641>(s, d, n);
}
void scharrRowSmooth_32f(const float* s, float* d, int32_t n) { rowNamed<kScharrSmooth>(s, d, n); }

void derivColumnSmooth121_32f(const float* const rows[3], float* d, int32_t n) {
  columnNamed<kSmooth121>(rows, d, n);
}
void derivRowDiffYRows_32f(const float* const rows[3], float* d, int32_t n) {
  columnNamed<kDiff3>(rows, d, n);
}
void derivColumnSmooth14641_32f(const float* const rows[5], float* d, int32_t n) {
  columnNamed<kSmooth14641>(rows, d, n);
}
void derivRowDiffYRows5_32f(const float* const rows[5], float* d, int32_t n) {
  columnNamed<kDiff5>(rows, d, n);
}
void scharrColumnSmoothNeg_32f(const float* const rows[3], float* d, int32_t n) {
  columnNamed<kScharrSmoothNeg>(rows, d, n);
}

void sobelXInMemory3x3_32f(const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi) {
  inMemoryNamed<kSmooth121, kDiff3>(s, ss, d, ds, roi);
}
void sobelNegXInMemory3x3_32f(const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi) {
  inMemoryNamed<kSmooth121, kNegDiff3>(s, ss, d, ds, roi);
}
void sobelYInMemory3x3_32f(const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi) {
  inMemoryNamed<kDiff3, kSmooth121>(s, ss, d, ds, roi);
}
void sobelXInMemory5x5_32f(const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi) {
  inMemoryNamed<kSmooth14641, kDiff5>(s, ss, d, ds, roi);
}
void sobelNegXInMemory5x5_32f(const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi) {
  inMemoryNamed<kSmooth14641, kNegDiff5>(s, ss, d, ds, roi);
}
void sobelYInMemory5x5_32f(const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi) {
  inMemoryNamed<kDiff5, kSmooth14641>(s, ss, d, ds, roi);
}
void scharrXInMemory_32f(const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi) {
  inMemoryNamed<kScharrSmooth, kDiff3>(s, ss, d, ds, roi);
}
void scharrYInMemory_32f(const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi) {
  inMemoryNamed<kDiff3, kScharrSmooth>(s, ss, d, ds, roi);
}

}  // namespace oxv::gradient
