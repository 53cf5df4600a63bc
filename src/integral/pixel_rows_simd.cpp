// Absolute differences and motion history: the row kernels across a vector
// of pixels, compiled once per target, and the one table per target that
// holds them for every pixel type.  Integer differences are the sum of the
// two saturating differences, float ones have their sign bit cleared; the
// motion history rule is compares and blends.  The last pixels of a row go
// through the plain formula, so nothing past the row is touched.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "integral/pixel_rows_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "integral/pixel_rows.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::integral {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// ---- absolute differences ----------------------------------------------------

template <class V>
HWY_INLINE V AbsDiffV(V a, V b) {
  if constexpr (hwy::IsFloat<hn::TFromV<V>>())
    return hn::Abs(hn::Sub(a, b));
  else
    return hn::Add(hn::SaturatedSub(a, b), hn::SaturatedSub(b, a));
}

template <typename T>
void AbsDiffRow(const T* a, const T* b, T value, T* dst, int64_t n) {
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

// ---- motion history ----------------------------------------------------------

using DF = hn::ScalableTag<float>;
using DU = hn::RebindToUnsigned<DF>;

template <typename S>
HWY_INLINE hn::Mask<DF> SetLanes(const S* s) {
  const DF df;
  const DU du;
  if constexpr (std::is_same_v<S, float>) {
    const auto bits = hn::And(hn::BitCast(du, hn::LoadU(df, s)), hn::Set(du, 0x7FFFFFFFu));
    return hn::RebindMask(df, hn::Ne(bits, hn::Zero(du)));
  } else {
    const hn::Rebind<S, DU> ds;
    const auto v = hn::PromoteTo(du, hn::LoadU(ds, s));
    return hn::RebindMask(df, hn::Ne(v, hn::Zero(du)));
  }
}

template <typename S>
void MotionRow(const S* silhouette, float* history, int64_t n, float timestamp, float threshold) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const auto ts = hn::Set(df, timestamp), thr = hn::Set(df, threshold);
  int64_t j = 0;
  for (; j + N <= n; j += N) {
    const auto h = hn::LoadU(df, history + j);
    const auto kept = hn::IfThenZeroElse(hn::Lt(h, thr), h);
    hn::StoreU(hn::IfThenElse(SetLanes(silhouette + j), ts, kept), df, history + j);
  }
  if (j < n) plainMotionHistoryRow<S>(silhouette + j, history + j, n - j, timestamp, threshold);
}

constexpr PixelRowVectors kTable = {
    {AbsDiffRow<uint8_t>, AbsDiffRow<uint16_t>, AbsDiffRow<float>},
    {MotionRow<uint8_t>, MotionRow<uint16_t>, MotionRow<float>}};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(PixelRowVectors, RowVectors, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::integral
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::integral {

OXV_SIMD_VECTOR_QUERY(PixelRowVectors, pixelRowVectors, RowVectors)

}  // namespace oxv::integral
#endif
