// Gradient filters, 32f: the row and column kernels across many pixels at
// once, compiled once per target.  Each element goes through the formula of
// gradient_formulas-inl.h with Highway operations (MulAdd where the formula
// fuses, Mul then Add elsewhere), so it gets the plain kernel's bits.  A row
// shorter than one vector is computed element by element with the scalar
// operations; otherwise the last partial vector is placed over the end of
// the row (some elements computed twice, the same values), so no byte
// outside the row is read or written.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/gradient/gradient_kernels_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "filter/gradient/gradient_kernels.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gradient {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

struct VecOps {
  using V = VF;
  static HWY_INLINE V add(V a, V b) { return hn::Add(a, b); }
  static HWY_INLINE V sub(V a, V b) { return hn::Sub(a, b); }
  static HWY_INLINE V mul(V a, V b) { return hn::Mul(a, b); }
  static HWY_INLINE V fma(V a, V b, V c) { return hn::MulAdd(a, b, c); }
  static HWY_INLINE V k(float c) { return hn::Set(DF(), c); }
};

struct ScalarOps {
  using V = float;
  static HWY_INLINE V add(V a, V b) { return a + b; }
  static HWY_INLINE V sub(V a, V b) { return a - b; }
  static HWY_INLINE V mul(V a, V b) { return a * b; }
  static HWY_INLINE V fma(V a, V b, V c) { return std::fma(a, b, c); }
  static HWY_INLINE V k(float c) { return c; }
};

#include "filter/gradient/gradient_formulas-inl.h"

template <int Id>
HWY_INLINE VF rowVector(const float* s) {
  return Formula<Id>::template eval<VecOps>([s](int k) { return hn::LoadU(DF(), s + k); });
}

template <int Id>
HWY_INLINE VF columnVector(const float* const* rows, int64_t x) {
  constexpr int R = Formula<Id>::kRadius;
  return Formula<Id>::template eval<VecOps>(
      [rows, x](int k) { return hn::LoadU(DF(), rows[k + R] + x); });
}

// Stores vec(x) at dst + x for x = 0, N, 2N, ... and one vector ending at
// len; len >= N.  kStream: the whole cache lines of dst (64 bytes, or a
// vector where that is more) are written past the cache, and no ordinary
// store touches a line that is streamed (one would wait for the streamed
// bytes to reach memory): the elements before the first line and after the
// last are stored through masks, from vectors that read only the row.
template <bool kStream = false, class Vec>
HWY_INLINE void vectorsOver(float* dst, int64_t len, const Vec& vec) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  // The vectors from x while x + N <= end; nt: past the cache.
  const auto from = [&](auto nt, int64_t x, int64_t end) HWY_ATTR {
    const auto put = [&](VF v, int64_t at) HWY_ATTR {
      if constexpr (decltype(nt)::value)
        hn::Stream(v, df, dst + at);
      else
        hn::StoreU(v, df, dst + at);
    };
    for (; x + 4 * N <= end; x += 4 * N) {
      const VF a = vec(x), b = vec(x + N), c = vec(x + 2 * N), d = vec(x + 3 * N);
      put(a, x);
      put(b, x + N);
      put(c, x + 2 * N);
      put(d, x + 3 * N);
    }
    for (; x + N <= end; x += N) put(vec(x), x);
    return x;
  };
  if constexpr (kStream) {
    const int64_t lineElems = N * 4 > 64 ? N : 64 / 4;
    const uintptr_t at = reinterpret_cast<uintptr_t>(dst);
    const uintptr_t lineBytes = static_cast<uintptr_t>(lineElems) * sizeof(float);
    const int64_t lead = static_cast<int64_t>(((lineBytes - at % lineBytes) % lineBytes) / sizeof(float));
    if (at % sizeof(float) == 0 && lead + lineElems <= len) {
      int64_t x = from(std::false_type(), 0, lead);
      if (x < lead) hn::BlendedStore(vec(x), hn::FirstN(df, static_cast<size_t>(lead - x)), df, dst + x);
      const int64_t lineEnd = lead + (len - lead) / lineElems * lineElems;
      x = from(std::true_type(), lead, lineEnd);
      x = from(std::false_type(), x, len);
      if (x < len) {
        // The last len - x elements of the vector ending at len.
        const auto keep = hn::Not(hn::FirstN(df, static_cast<size_t>(N - (len - x))));
        hn::BlendedStore(vec(len - N), keep, df, dst + len - N);
      }
      return;
    }
  }
  const int64_t x = from(std::false_type(), 0, len);
  if (x < len) hn::StoreU(vec(len - N), df, dst + len - N);
}

template <int Id, bool kStream = false>
void rowKernel(const float* src, float* dst, int64_t len) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(DF()));
  if (len < N) {
    for (int64_t x = 0; x < len; ++x) dst[x] = rowValue<Id, ScalarOps>(src + x);
    return;
  }
  vectorsOver<kStream>(dst, len, [src](int64_t x) HWY_ATTR { return rowVector<Id>(src + x); });
}

template <int Id, bool kStream = false>
void columnKernel(const float* const* rows, float* dst, int64_t len) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(DF()));
  if (len < N) {
    for (int64_t x = 0; x < len; ++x) dst[x] = columnValue<Id, ScalarOps>(rows, x);
    return;
  }
  vectorsOver<kStream>(dst, len, [rows](int64_t x) HWY_ATTR { return columnVector<Id>(rows, x); });
}

// Both formulas of a pair from one load of each window row per vector.
template <int P>
void columnPairKernel(const float* const* rows, float* a, float* b, int64_t len) {
  constexpr int A = kColumnPairFormulas[P][0], B = kColumnPairFormulas[P][1];
  constexpr int R = Formula<A>::kRadius;
  static_assert(Formula<B>::kRadius == R, "the formulas of a pair share their window");
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  if (len < N) {
    for (int64_t x = 0; x < len; ++x) {
      a[x] = columnValue<A, ScalarOps>(rows, x);
      b[x] = columnValue<B, ScalarOps>(rows, x);
    }
    return;
  }
  const auto step = [&](int64_t x) HWY_ATTR {
    VF v[2 * R + 1];
    for (int j = 0; j <= 2 * R; ++j) v[j] = hn::LoadU(df, rows[j] + x);
    const auto at = [&v](int k) HWY_ATTR { return v[k + Formula<A>::kRadius]; };
    hn::StoreU(Formula<A>::template eval<VecOps>(at), df, a + x);
    hn::StoreU(Formula<B>::template eval<VecOps>(at), df, b + x);
  };
  int64_t x = 0;
  for (; x + 2 * N <= len; x += 2 * N) {
    step(x);
    step(x + N);
  }
  for (; x + N <= len; x += N) step(x);
  if (x < len) step(len - N);
}

template <int... I, int... P>
constexpr GradientKernelTable makeTable(std::integer_sequence<int, I...>,
                                        std::integer_sequence<int, P...>) {
  return GradientKernelTable{{&rowKernel<I>...},
                             {&columnKernel<I>...},
                             {&rowKernel<I, true>...},
                             {&columnKernel<I, true>...},
                             {&columnPairKernel<P>...}};
}

const GradientKernelTable kVectorTable = makeTable(
    std::make_integer_sequence<int, kFormulaCount>(), std::make_integer_sequence<int, kColumnPairCount>());

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// Only targets whose MulAdd fuses may serve.
OXV_SIMD_VECTOR_ENTRY(GradientKernelTable, VectorGradientKernels, kVectorTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::gradient
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::gradient {

OXV_SIMD_VECTOR_QUERY(GradientKernelTable, gradientVectorKernels, VectorGradientKernels)

}  // namespace oxv::gradient
#endif
