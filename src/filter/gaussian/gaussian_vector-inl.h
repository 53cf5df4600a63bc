// Gaussian filter: what every vector kernel file shares, compiled once per
// target by each kernel file that includes it after hwy/highway.h (the usual
// per-target include guard).  Only the fused targets (AVX2, AVX-512) use it.
//
//   DF, VF, DI          the float vector and its signed twin
//   vectorLanes         lanes of one vector (0 where they do not divide 16)
//   loadAsFloat         N source elements widened to float
//   pairAsFloat         the pair sum of two spans (exact for integers)
//   broadcastTaps       the R + 1 half-kernel coefficients, one vector each
//   columnSumVec        one vector of a column sum in the standard order
//   kernelForRadius     the kernel of a radius from a compile-time table
#if defined(OXV_FILTER_GAUSSIAN_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_FILTER_GAUSSIAN_VECTOR_INL_H_
#undef OXV_FILTER_GAUSSIAN_VECTOR_INL_H_
#else
#define OXV_FILTER_GAUSSIAN_VECTOR_INL_H_
#endif

#include <hwy/highway.h>

#include <array>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "frame/simd.h"

// Lambdas handed to the per-vector loops are inlined into them: a call per
// vector costs more than the vector's own arithmetic.
#ifndef OXV_GAUSSIAN_LAMBDA_INLINE
#define OXV_GAUSSIAN_LAMBDA_INLINE __attribute__((always_inline))
#endif

HWY_BEFORE_NAMESPACE();
namespace oxv::gaussian {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;

// Radii 4 .. kMaxFixedRadius (kernel sizes 9 .. 31) of the any-size kernels
// are compiled with every tap unrolled; other radii take run-time loops.
inline constexpr int kMinFixedRadius = 4;
inline constexpr int kMaxFixedRadius = 15;

// Lanes of one vector; the position rules need it to divide 16.
HWY_INLINE int64_t vectorLanes() {
  const int64_t n = static_cast<int64_t>(hn::Lanes(DF()));
  return n <= 16 ? n : 0;
}

#include "frame/load_float-inl.h"

// Integer pairs are summed exactly in 32-bit lanes; float pairs round once.
template <typename T>
HWY_INLINE VF pairAsFloat(const T* a, const T* b) {
  const DF df;
  if constexpr (std::is_same_v<T, float>) {
    return hn::Add(hn::LoadU(df, a), hn::LoadU(df, b));
  } else {
    const hn::Rebind<T, DF> dt;
    const DI di;
    return hn::ConvertTo(df, hn::Add(hn::PromoteTo(di, hn::LoadU(dt, a)),
                                     hn::PromoteTo(di, hn::LoadU(dt, b))));
  }
}

// hk[j] = h[j] in every lane, j = 0 .. R (the destination may alias the half
// kernel as far as the compiler knows, so the kernels load them once).
template <int R>
HWY_INLINE void broadcastTaps(const float* h, VF* hk) {
  const DF df;
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
}

// The column sum at element i of the window rows[0 .. 2R] (rows[R] the
// centre) in the standard order: h[0] * P_R, then fma(h[j], P_(R-j), .) for
// j = 1 .. R - 1, then fma(h[R], centre, .); a receives the sum before the
// centre tap.
template <int R>
HWY_INLINE VF columnSumVec(const float* const* rows, int64_t i, const VF* hk, VF& a) {
  const DF df;
  a = hn::Mul(hk[0], hn::Add(hn::LoadU(df, rows[0] + i), hn::LoadU(df, rows[2 * R] + i)));
  for (int j = 1; j < R; ++j)
    a = hn::MulAdd(hk[j], hn::Add(hn::LoadU(df, rows[j] + i), hn::LoadU(df, rows[2 * R - j] + i)), a);
  return hn::MulAdd(hk[R], hn::LoadU(df, rows[R] + i), a);
}
template <int R>
HWY_INLINE VF columnSumVec(const float* const* rows, int64_t i, const VF* hk) {
  VF a;
  return columnSumVec<R>(rows, i, hk, a);
}

// The kernel `pick` names for radius r in Lo .. Hi, or null; pick is a
// lambda []<int R>() { return &kernel<..., R>; }, evaluated at compile time
// for every radius of the range.
template <int Lo, int Hi, class Pick>
HWY_INLINE auto kernelForRadius(int r, Pick) {
  static constexpr auto kTable = []<int... I>(std::integer_sequence<int, I...>) {
    return std::array{Pick{}.template operator()<Lo + I>()...};
  }(std::make_integer_sequence<int, Hi - Lo + 1>());
  using Fn = typename decltype(kTable)::value_type;
  if (r < Lo || r > Hi) return Fn{nullptr};
  return kTable[static_cast<size_t>(r - Lo)];
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET
}  // namespace HWY_NAMESPACE
}  // namespace oxv::gaussian
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
