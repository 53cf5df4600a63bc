// Gradient filters, 8u to 16s: the column and row kernels across many
// pixels at once, compiled once per target.  Each element goes through the
// formula of gradient_formulas-inl.h in 16-bit lanes (bytes zero-extended),
// exact like the plain kernels.  A row shorter than one vector is computed
// element by element; otherwise the last vector is placed over the end of
// the row (some elements computed twice, the same values), so no byte
// outside the row is read or written.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/gradient/gradient_kernels_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>
#include <utility>

#include "filter/gradient/gradient_kernels_8u.h"
#include "filter/gradient/gradient_ops.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gradient {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using DI = hn::ScalableTag<int16_t>;
using VI = hn::Vec<DI>;
using DU8 = hn::Rebind<uint8_t, DI>;

struct VecOps {
  using V = VI;
  static HWY_INLINE V add(V a, V b) { return hn::Add(a, b); }
  static HWY_INLINE V sub(V a, V b) { return hn::Sub(a, b); }
  static HWY_INLINE V mul(V a, V b) { return hn::Mul(a, b); }
  static HWY_INLINE V fma(V a, V b, V c) { return hn::Add(hn::Mul(a, b), c); }
  static HWY_INLINE V k(float c) { return hn::Set(DI(), static_cast<int16_t>(c)); }
};

using IntOps = GradientIntOps;

#include "filter/gradient/gradient_formulas-inl.h"

template <int Id>
HWY_INLINE int16_t columnScalar(const uint8_t* const* rows, int64_t x) {
  constexpr int R = Formula<Id>::kRadius;
  return static_cast<int16_t>(
      Formula<Id>::template eval<IntOps>([rows, x](int k) -> int32_t { return rows[k + R][x]; }));
}

template <int Id>
HWY_INLINE int16_t rowScalar(const int16_t* s) {
  return static_cast<int16_t>(
      Formula<Id>::template eval<IntOps>([s](int k) -> int32_t { return s[k]; }));
}

// Stores vec(x) at dst + x for x = 0, N, 2N, ... and one vector ending at
// len; len >= N.
template <class Vec>
HWY_INLINE void vectorsOver(int16_t* dst, int64_t len, const Vec& vec) {
  const DI di;
  const int64_t N = static_cast<int64_t>(hn::Lanes(di));
  int64_t x = 0;
  for (; x + 2 * N <= len; x += 2 * N) {
    const VI a = vec(x), b = vec(x + N);
    hn::StoreU(a, di, dst + x);
    hn::StoreU(b, di, dst + x + N);
  }
  for (; x + N <= len; x += N) hn::StoreU(vec(x), di, dst + x);
  if (x < len) hn::StoreU(vec(len - N), di, dst + len - N);
}

template <int Id>
void columnKernel(const uint8_t* const* rows, int16_t* dst, int64_t len) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(DI()));
  if (len < N) {
    for (int64_t x = 0; x < len; ++x) dst[x] = columnScalar<Id>(rows, x);
    return;
  }
  constexpr int R = Formula<Id>::kRadius;
  vectorsOver(dst, len, [rows](int64_t x) HWY_ATTR {
    return Formula<Id>::template eval<VecOps>(
        [rows, x](int k) { return hn::PromoteTo(DI(), hn::LoadU(DU8(), rows[k + R] + x)); });
  });
}

template <int Id>
void rowKernel(const int16_t* src, int16_t* dst, int64_t len) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(DI()));
  if (len < N) {
    for (int64_t x = 0; x < len; ++x) dst[x] = rowScalar<Id>(src + x);
    return;
  }
  vectorsOver(dst, len, [src](int64_t x) HWY_ATTR {
    return Formula<Id>::template eval<VecOps>(
        [s = src + x](int k) { return hn::LoadU(DI(), s + k); });
  });
}

// gx and gy of one window from one set of loads: each column formula at the
// 2R + 1 offsets, then each row formula over them.
template <int P>
void pairKernel(const uint8_t* const* rows, int16_t* gx, int16_t* gy, int64_t len) {
  constexpr PairFormulas F = kPairFormulas[P];
  const DI di;
  const int64_t N = static_cast<int64_t>(hn::Lanes(di));
  auto scalar = [&](int64_t x) {
    constexpr int R = kPairRadius<P>;
    auto v = [rows, x](int i, int k) -> int32_t { return rows[k + R][x + i]; };
    gx[x] = static_cast<int16_t>(separableValue<F.gxColumn, F.gxRow, R, IntOps>(v));
    gy[x] = static_cast<int16_t>(separableValue<F.gyColumn, F.gyRow, R, IntOps>(v));
  };
  if (len < N) {
    for (int64_t x = 0; x < len; ++x) scalar(x);
    return;
  }
  auto block = [&](int64_t x) HWY_ATTR {
    VI a[2 * kPairRadius<P> + 1], b[2 * kPairRadius<P> + 1];
    for (int i = -kPairRadius<P>; i <= kPairRadius<P>; ++i) {
      VI p[2 * kPairRadius<P> + 1];
      for (int k = 0; k <= 2 * kPairRadius<P>; ++k) p[k] = hn::PromoteTo(di, hn::LoadU(DU8(), rows[k] + x + i));
      auto v = [&p](int k) { return p[k + kPairRadius<P>]; };
      a[i + kPairRadius<P>] = Formula<F.gxColumn>::template eval<VecOps>(v);
      b[i + kPairRadius<P>] = Formula<F.gyColumn>::template eval<VecOps>(v);
    }
    hn::StoreU(Formula<F.gxRow>::template eval<VecOps>([&a](int k) { return a[k + kPairRadius<P>]; }), di, gx + x);
    hn::StoreU(Formula<F.gyRow>::template eval<VecOps>([&b](int k) { return b[k + kPairRadius<P>]; }), di, gy + x);
  };
  // After the first vector, the stores start at gx's next vector boundary
  // (the elements between are computed twice, the same values).
  int64_t x = 0;
  const uintptr_t misalign = reinterpret_cast<uintptr_t>(gx) % (N * sizeof(int16_t));
  if (len >= 2 * N && misalign % sizeof(int16_t) == 0 && misalign != 0) {
    block(0);
    x = N - static_cast<int64_t>(misalign / sizeof(int16_t));
  }
  for (; x + N <= len; x += N) block(x);
  if (x < len) block(len - N);
}

template <int... I, int... P>
constexpr GradientKernelTable8u makeTable(std::integer_sequence<int, I...>,
                                          std::integer_sequence<int, P...>) {
  return GradientKernelTable8u{{&columnKernel<I>...}, {&rowKernel<I>...}, {&pairKernel<P>...}};
}

const GradientKernelTable8u kVectorTable =
    makeTable(std::make_integer_sequence<int, kFormulaCount>(),
              std::make_integer_sequence<int, kPairCount>());

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(GradientKernelTable8u, VectorGradientKernels8u, kVectorTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::gradient
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::gradient {

OXV_SIMD_VECTOR_QUERY(GradientKernelTable8u, gradientVectorKernels8u, VectorGradientKernels8u)

}  // namespace oxv::gradient
#endif
