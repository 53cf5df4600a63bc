// Gradient filters, 8u to 16s: the plain kernels and the kernel tables.
#include "filter/gradient/gradient_kernels_8u.h"

#include <array>
#include <utility>

namespace oxv::gradient {
namespace plain8u {

// Exact integer arithmetic: each formula's fused steps are a product and a
// sum, and no rounding happens anywhere.
struct IntOps {
  using V = int32_t;
  static V add(V a, V b) { return a + b; }
  static V sub(V a, V b) { return a - b; }
  static V mul(V a, V b) { return a * b; }
  static V fma(V a, V b, V c) { return a * b + c; }
  static V k(float c) { return static_cast<V>(c); }
};

#define OXV_GRADIENT_FORMULA_INLINE inline
#include "filter/gradient/gradient_formulas-inl.h"
#undef OXV_GRADIENT_FORMULA_INLINE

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
    const int16_t* s = src + x;
    dst[x] = static_cast<int16_t>(
        Formula<Id>::template eval<IntOps>([s](int k) -> int32_t { return s[k]; }));
  }
}

template <int Id>
int32_t value(const int32_t* operands) {
  constexpr int R = Formula<Id>::kRadius;
  return Formula<Id>::template eval<IntOps>([operands](int k) { return operands[k + R]; });
}

template <int... I>
constexpr GradientKernelTable8u makeTable(std::integer_sequence<int, I...>) {
  return GradientKernelTable8u{{&columnKernel<I>...}, {&rowKernel<I>...}};
}

template <int... I>
constexpr std::array<int32_t (*)(const int32_t*), sizeof...(I)> makeValues(
    std::integer_sequence<int, I...>) {
  return {&value<I>...};
}

constexpr GradientKernelTable8u kTable = makeTable(std::make_integer_sequence<int, kFormulaCount>());
constexpr auto kValues = makeValues(std::make_integer_sequence<int, kFormulaCount>());

}  // namespace plain8u

const GradientKernelTable8u& gradientPlainKernels8u() { return plain8u::kTable; }

const GradientKernelTable8u& gradientKernels8u() {
  const GradientKernelTable8u* vector = gradientVectorKernels8u();
  return vector != nullptr ? *vector : plain8u::kTable;
}

int32_t formulaValue8u(int formula, const int32_t* operands) {
  return plain8u::kValues[static_cast<size_t>(formula)](operands);
}

}  // namespace oxv::gradient
