// Absolute differences: the row kernels across a vector of pixels, compiled
// once per target.  Integer differences are the sum of the two saturating
// differences, float ones have their sign bit cleared; the last pixels of a
// row go through the plain formula, so nothing past the row is touched.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "integral/absdiff_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "integral/absdiff.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::integral {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

template <class V>
HWY_INLINE V AbsDiffV(V a, V b) {
  if constexpr (hwy::IsFloat<hn::TFromV<V>>())
    return hn::Abs(hn::Sub(a, b));
  else
    return hn::Add(hn::SaturatedSub(a, b), hn::SaturatedSub(b, a));
}

template <typename T>
void Row(const T* a, const T* b, T value, T* dst, int64_t n) {
  const hn::ScalableTag<T> d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  int64_t j = 0;
  if (b != nullptr) {
    for (; j + 2 * N <= n; j += 2 * N) {
      const auto r0 = AbsDiffV(hn::LoadU(d, a + j), hn::LoadU(d, b + j));
      const auto r1 = AbsDiffV(hn::LoadU(d, a + j + N), hn::LoadU(d, b + j + N));
      hn::StoreU(r0, d, dst + j);
      hn::StoreU(r1, d, dst + j + N);
    }
    for (; j + N <= n; j += N)
      hn::StoreU(AbsDiffV(hn::LoadU(d, a + j), hn::LoadU(d, b + j)), d, dst + j);
  } else {
    const auto v = hn::Set(d, value);
    for (; j + 2 * N <= n; j += 2 * N) {
      const auto r0 = AbsDiffV(hn::LoadU(d, a + j), v);
      const auto r1 = AbsDiffV(hn::LoadU(d, a + j + N), v);
      hn::StoreU(r0, d, dst + j);
      hn::StoreU(r1, d, dst + j + N);
    }
    for (; j + N <= n; j += N) hn::StoreU(AbsDiffV(hn::LoadU(d, a + j), v), d, dst + j);
  }
  if (j < n) plainAbsDiffRow<T>(a + j, b != nullptr ? b + j : nullptr, value, dst + j, n - j);
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

#if OXV_SIMD_FMA_TARGET
#define OXV_ABSDIFF_VECTOR(name, T) \
  AbsDiffRowFn<T> name() { return Row<T>; }
#else
#define OXV_ABSDIFF_VECTOR(name, T) \
  AbsDiffRowFn<T> name() { return nullptr; }
#endif
OXV_ABSDIFF_VECTOR(VectorAbsDiff8u, uint8_t)
OXV_ABSDIFF_VECTOR(VectorAbsDiff16u, uint16_t)
OXV_ABSDIFF_VECTOR(VectorAbsDiff32f, float)
#undef OXV_ABSDIFF_VECTOR

}  // namespace HWY_NAMESPACE
}  // namespace oxv::integral
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::integral {

HWY_EXPORT(VectorAbsDiff8u);
HWY_EXPORT(VectorAbsDiff16u);
HWY_EXPORT(VectorAbsDiff32f);

template <>
AbsDiffRowFn<uint8_t> vectorAbsDiffRow<uint8_t>() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorAbsDiff8u)() : nullptr;
}
template <>
AbsDiffRowFn<uint16_t> vectorAbsDiffRow<uint16_t>() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorAbsDiff16u)() : nullptr;
}
template <>
AbsDiffRowFn<float> vectorAbsDiffRow<float>() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorAbsDiff32f)() : nullptr;
}

}  // namespace oxv::integral
#endif
