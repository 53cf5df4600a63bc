// Gradient filters, 8u to 16s: the plain kernels and the kernel tables.
#include "filter/gradient/gradient_kernels_8u.h"

#include <array>
#include <utility>

#include "filter/gradient/gradient_ops.h"

namespace oxv::gradient {
namespace plain8u {

using IntOps = GradientIntOps;

// The include sits inside plain8u, so Formula and separableValue are declared in this namespace,
// apart from the vector file's own copies.
#define OXV_GRADIENT_FORMULA_INLINE inline
#include "filter/gradient/gradient_formulas-inl.h"
#undef OXV_GRADIENT_FORMULA_INLINE

// Formula offsets are centred on the output row while rows counts from the top, hence k + R: with
// radius 1, k = -1 reads rows[0] and k = 1 reads rows[2].
template <int Id>
void columnKernel(const uint8_t* const* rows, int16_t* dst, int64_t len) {
  constexpr int R = Formula<Id>::kRadius;
  for (int64_t x = 0; x < len; ++x)
    dst[x] = static_cast<int16_t>(
        Formula<Id>::template eval<IntOps>([rows, x](int k) -> int32_t { return rows[k + R][x]; }));
}

template <int Id>
void rowKernel(const int16_t* src, int16_t* dst, int64_t len) {
  for (int64_t x = 0; x < len; ++x) {
    // Offsets left of the pixel are negative, so src must point at least R elements into its
    // buffer.
    const int16_t* s = src + x;
    dst[x] = static_cast<int16_t>(
        Formula<Id>::template eval<IntOps>([s](int k) -> int32_t { return s[k]; }));
  }
}

// Writes both outputs for each x without a null check; a caller wanting only one passes a scratch
// row for the other, as stageRows does.
template <int P>
void pairKernel(const uint8_t* const* rows, int16_t* gx, int16_t* gy, int64_t len) {
  constexpr PairFormulas F = kPairFormulas[P];
  for (int64_t x = 0; x < len; ++x) {
    // Taken from the gx column formula but applied to all four, so the formulas of a pair must
    // share one radius.
    constexpr int R = kPairRadius<P>;
    auto v = [rows, x](int i, int k) -> int32_t { return rows[k + R][x + i]; };
    gx[x] = static_cast<int16_t>(separableValue<F.gxColumn, F.gxRow, R, IntOps>(v));
    gy[x] = static_cast<int16_t>(separableValue<F.gyColumn, F.gyRow, R, IntOps>(v));
  }
}

// operands holds the window with its centre at index R; the result stays 32-bit, unlike the
// kernels' output.
template <int Id>
int32_t value(const int32_t* operands) {
  constexpr int R = Formula<Id>::kRadius;
  return Formula<Id>::template eval<IntOps>([operands](int k) { return operands[k + R]; });
}

// The packs expand in ascending order, so each array index equals its formula or pair id.
template <int... I, int... P>
constexpr GradientKernelTable8u makeTable(std::integer_sequence<int, I...>,
                                          std::integer_sequence<int, P...>) {
  return GradientKernelTable8u{{&columnKernel<I>...}, {&rowKernel<I>...}, {&pairKernel<P>...}};
}

template <int... I>
constexpr std::array<int32_t (*)(const int32_t*), sizeof...(I)> makeValues(
    std::integer_sequence<int, I...>) {
  return {&value<I>...};
}

constexpr GradientKernelTable8u kTable = makeTable(std::make_integer_sequence<int, kFormulaCount>(),
                                                   std::make_integer_sequence<int, kPairCount>());
constexpr auto kValues = makeValues(std::make_integer_sequence<int, kFormulaCount>());

}  // namespace plain8u

const GradientKernelTable8u& gradientPlainKernels8u() { return plain8u::kTable; }

const GradientKernelTable8u& gradientKernels8u() {
  const GradientKernelTable8u* vector = gradientVectorKernels8u();
  return vector != nullptr ? *vector : plain8u::kTable;
}

// formula must lie in 0 .. kFormulaCount - 1, as it indexes the table directly.
int32_t formulaValue8u(int formula, const int32_t* operands) {
  return plain8u::kValues[static_cast<size_t>(formula)](operands);
}

}  // namespace oxv::gradient
