// Gradient filters, 32f: the plain kernels, the kernel tables, the kernels by
// name and the whole-image kernels.
#include "filter/gradient/gradient_kernels.h"

#include <hwy/cache_control.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "filter/gradient/gradient_ops.h"
#include "frame/check.h"
#include "frame/request_ahead.h"
#include "frame/simd.h"

namespace oxv::gradient {
namespace plain {

using ScalarOps = GradientFloatOps;

#include "filter/gradient/gradient_formulas-inl.h"

// Each output is stored before the next one reads its neighbours, so src and dst must not overlap:
// with dst equal to src, dst[0] would already have replaced the v(-1) operand of element 1. A len
// of 0 or less writes nothing.
template <int Id>
void rowKernel(const float* src, float* dst, int64_t len) {
  for (int64_t x = 0; x < len; ++x) dst[x] = rowValue<Id, ScalarOps>(src + x);
}

template <int Id>
void columnKernel(const float* const* rows, float* dst, int64_t len) {
  for (int64_t x = 0; x < len; ++x) dst[x] = columnValue<Id, ScalarOps>(rows, x);
}

// Both formulas of a pair must have the same radius, because columnValue centres each on its own
// R: a radius 1 formula takes rows[1] as its centre row, a radius 2 formula rows[2]. Neither
// output may share memory with the window, since a[x] is stored before b[x] reads the rows.
template <int P>
void columnPairKernel(const float* const* rows, float* a, float* b, int64_t len) {
  constexpr int A = kColumnPairFormulas[P][0], B = kColumnPairFormulas[P][1];
  for (int64_t x = 0; x < len; ++x) {
    a[x] = columnValue<A, ScalarOps>(rows, x);
    b[x] = columnValue<B, ScalarOps>(rows, x);
  }
}

// The packs expand in enum order, so entry i of every array is the kernel of formula i, and
// callers can index the table with a FormulaId. A formula id added before kFormulaCount needs a
// Formula specialization, or this expansion does not compile.
template <int... I, int... P>
constexpr GradientKernelTable makeTable(std::integer_sequence<int, I...>,
                                        std::integer_sequence<int, P...>) {
  return GradientKernelTable{{&rowKernel<I>...},
                             {&columnKernel<I>...},
                             {&rowKernel<I>...},
                             {&columnKernel<I>...},
                             {&columnPairKernel<P>...}};
}

constexpr GradientKernelTable kTable = makeTable(std::make_integer_sequence<int, kFormulaCount>(),
                                                 std::make_integer_sequence<int, kColumnPairCount>());

}  // namespace plain

const GradientKernelTable& gradientPlainKernels() { return plain::kTable; }

const GradientKernelTable& gradientKernels() {
  const GradientKernelTable* vector = gradientVectorKernels();
  return vector != nullptr ? *vector : plain::kTable;
}

// Only the column formula's radius is looked up, so the row formula must have the same one. With
// width 1500 and radius 2, the first strip writes columns 0 to 1023 and the second 1024 to 1499;
// the second sums columns 1022 to 1501, so the sums around a strip edge are computed twice and no
// state passes between strips.
void gradientInMemory(const GradientKernelTable& k, int columnFormula, int rowFormula,
                      const float* src, int64_t srcStep, float* dst, int64_t dstStep, int64_t width,
                      int64_t height, bool stream, bool ahead) {
  if (width < 1 || height < 1) return;
  const int r = formulaRadius(columnFormula);
  // Column sums of one strip, its r columns either side included.
  constexpr int64_t kStrip = 1024;
  // The 4 extra sums are 2 * r at the largest radius, 2; the 5 row pointers are 2 * r + 1. A
  // formula of larger radius would overrun both arrays.
  float sums[kStrip + 4];
  const float* rows[5];
  const ColumnKernel column = k.column[columnFormula];
  // Only the row kernel has a streaming choice: the column sums are read back at once, so they
  // stay in the cache.
  const RowKernel row = stream ? k.rowStream[rowFormula] : k.row[rowFormula];
  for (int64_t y = 0; y < height; ++y) {
    float* out = rowAt(dst, dstStep, y);
    // The last row requests nothing, as row height + r lies below the last source row the formulas
    // read.
    const float* next = ahead && y + 1 < height ? rowAt(src, srcStep, y + 1 + r) : nullptr;
    for (int64_t x0 = 0; x0 < width; x0 += kStrip) {
      const int64_t n = std::min(kStrip, width - x0);
      if (next != nullptr) requestAhead(next + (x0 - r), (n + 2 * r) * int64_t{sizeof(float)});
      for (int j = 0; j <= 2 * r; ++j) rows[j] = rowAt(src, srcStep, y - r + j) + (x0 - r);
      column(rows, sums, n + 2 * r);
      // Starting at sums + r puts the sum of column x0 at index 0, so the row formula's v(-r)
      // falls on sums[0].
      row(sums + r, out + x0, n);
    }
  }
  // Streamed stores are weakly ordered; the flush orders them before later stores, such as a flag
  // telling another thread that the image is done.
  if (stream) hwy::FlushStream();
}

// ---- by name ----------------------------------------------------------------------------
// name, formula
#define OXV_GRADIENT_NAMED_ROWS(X)         \
  X(derivRowDiffX_32f, kDiff3)             \
  X(derivRowDiffNegX_32f, kNegDiff3)       \
  X(derivRowSmooth121_32f, kSmooth121)     \
  X(derivRowDiffX5_32f, kDiff5)            \
  X(derivRowDiffNegX5_32f, kNegDiff5)      \
  X(derivRowSmooth14641_32f, kSmooth14641) \
  X(scharrRowSmooth_32f, kScharrSmooth)
// The list a name stands in, not the name, decides its axis: kDiff3 is a horizontal difference in
// the row list and a vertical one here.
#define OXV_GRADIENT_NAMED_COLUMNS(X)         \
  X(derivColumnSmooth121_32f, kSmooth121)     \
  X(derivRowDiffYRows_32f, kDiff3)            \
  X(derivColumnSmooth14641_32f, kSmooth14641) \
  X(derivRowDiffYRows5_32f, kDiff5)           \
  X(scharrColumnSmoothNeg_32f, kScharrSmoothNeg)
// name, column formula, row formula
#define OXV_GRADIENT_NAMED_IN_MEMORY(X)                \
  X(sobelXInMemory3x3_32f, kSmooth121, kDiff3)         \
  X(sobelNegXInMemory3x3_32f, kSmooth121, kNegDiff3)   \
  X(sobelYInMemory3x3_32f, kDiff3, kSmooth121)         \
  X(sobelXInMemory5x5_32f, kSmooth14641, kDiff5)       \
  X(sobelNegXInMemory5x5_32f, kSmooth14641, kNegDiff5) \
  X(sobelYInMemory5x5_32f, kDiff5, kSmooth14641)       \
  X(scharrXInMemory_32f, kScharrSmooth, kDiff3)        \
  X(scharrYInMemory_32f, kDiff3, kScharrSmooth)

#define OXV_DEFINE_NAMED_ROW(name, id) \
  void name(const float* s, float* d, int32_t n) { gradientKernels().row[id](s, d, n); }
#define OXV_DEFINE_NAMED_COLUMN(name, id)                    \
  void name(const float* const* rows, float* d, int32_t n) { \
    gradientKernels().column[id](rows, d, n);                \
  }
#define OXV_DEFINE_NAMED_IN_MEMORY(name, columnId, rowId)                                      \
  void name(const float* s, int32_t ss, float* d, int32_t ds, ImageSize roi) {                 \
    gradientInMemory(gradientKernels(), columnId, rowId, s, ss, d, ds, roi.width, roi.height); \
  }
OXV_GRADIENT_NAMED_ROWS(OXV_DEFINE_NAMED_ROW)
OXV_GRADIENT_NAMED_COLUMNS(OXV_DEFINE_NAMED_COLUMN)
OXV_GRADIENT_NAMED_IN_MEMORY(OXV_DEFINE_NAMED_IN_MEMORY)
#undef OXV_DEFINE_NAMED_ROW
#undef OXV_DEFINE_NAMED_COLUMN
#undef OXV_DEFINE_NAMED_IN_MEMORY
#undef OXV_GRADIENT_NAMED_ROWS
#undef OXV_GRADIENT_NAMED_COLUMNS
#undef OXV_GRADIENT_NAMED_IN_MEMORY

}  // namespace oxv::gradient
