// Mean and standard deviation: the named kernels, each the vector kernel
// where the processor has one, else the plain kernel.
#include "statistics/mean_kernels.h"

#include <type_traits>

#include "statistics/mean_kernels_simd.h"

namespace oxv::stats {
namespace {

// Both paths add integers exactly, so which one runs affects speed, not the totals.
template <typename T, Layout L, bool Masked, bool Squares>
IntegerTotals integerTotals(const Region& r) {
  if (const IntegerVectorKernels* v = integerVectorKernels()) {
    // The index must follow the row order of the vector tables, uint8_t first, then uint16_t. Any
    // other T would silently land in the uint16_t row.
    const int type = std::is_same_v<T, uint8_t> ? 0 : 1;
    const auto& table = Squares ? v->sumsAndSquares : v->sums;
    return table[type][formIndex(L, Masked)](r);
  }
  return plain::integerTotals<T, L, Masked, Squares>(r);
}

template <typename T, Layout L>
SumCount maskedSumCount(const Region& r) {
  // Float sums have their own table, with one masked entry per layout: 0 for C1, 1 for C3C.
  if constexpr (std::is_same_v<T, float>) {
    if (const FloatVectorKernels* v = floatVectorKernels())
      return v->maskedSum[L == Layout::C3C ? 1 : 0](r);
    return plain::maskedSum32f<L>(r);
  } else {
    // Masked, without squares; the exact total becomes a double only after the last row.
    const IntegerTotals t = integerTotals<T, L, true, false>(r);
    return {toDouble(t.sum), t.count};
  }
}

template <typename T, Layout L, bool Masked>
SumsOfSquares sumAndSquares(const Region& r) {
  if constexpr (std::is_same_v<T, float>) {
    if (const FloatVectorKernels* v = floatVectorKernels())
      return v->firstPass[formIndex(L, Masked)](r);
    return plain::sumAndSquares32f<L, Masked>(r);
  } else {
    const IntegerTotals t = integerTotals<T, L, Masked, true>(r);
    // Unmasked forms report the region's pixel count instead of the kernel's.
    return {toDouble(t.sum), toDouble(t.squares), Masked ? t.count : r.pixels()};
  }
}

// Exists for float only, hence no T parameter; m32 is the mean already rounded to float.
template <Layout L, bool Masked>
double squaredDeviationSum(const Region& r, float m32) {
  if (const FloatVectorKernels* v = floatVectorKernels())
    return v->secondPass[formIndex(L, Masked)](r, m32);
  return plain::squaredDeviationSum32f<L, Masked>(r, m32);
}

}  // namespace

// L names the Layout enumerator and also forms the suffix with M: C3C and MR give
// maskedSumCount_32f_C3CMR. The masked argument goes unused because this kernel always reads a
// mask.
#define OXV_DEFINE_MEAN_KERNEL(tn, T, L, M, masked)            \
  SumCount maskedSumCount_##tn##_##L##M(const Region& r) {     \
    return maskedSumCount<T, Layout::L>(r);                    \
  }
#define OXV_DEFINE_STDDEV_KERNEL(tn, T, L, M, masked)          \
  SumsOfSquares sumAndSquares_##tn##_##L##M(const Region& r) { \
    return sumAndSquares<T, Layout::L, masked>(r);             \
  }
// T is unused here as well, so this macro suits float forms alone.
#define OXV_DEFINE_SECOND_PASS_KERNEL(tn, T, L, M, masked)                 \
  double squaredDeviationSum_##tn##_##L##M(const Region& r, float m32) {   \
    return squaredDeviationSum<Layout::L, masked>(r, m32);                 \
  }

// Each list calls its macro once per form, so all three macros must accept the same five
// arguments.
OXV_MEAN_KERNEL_FORMS(OXV_DEFINE_MEAN_KERNEL)
OXV_STDDEV_KERNEL_FORMS(OXV_DEFINE_STDDEV_KERNEL)
OXV_SECOND_PASS_FORMS(OXV_DEFINE_SECOND_PASS_KERNEL)

}  // namespace oxv::stats
