// Rectangle standard deviations: the row kernels across many pixels at once,
// compiled once per target.  Each lane computes rectStdDevPixel's operations
// in its order (the one fused multiply-add of the variance, and for the 32s
// form of the rounding); rows of a vector and more end with a vector that
// ends at their last pixel (its overlap with the one before written twice,
// with the same values), the last pixels of shorter rows go through the
// plain formula.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "integral/rect_stddev_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "integral/rect_stddev.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::integral {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

template <class V>
HWY_INLINE V ClampBelowZero(V v) {
  const hn::DFromV<V> d;
  return hn::IfThenZeroElse(hn::Gt(hn::Zero(d), v), v);
}

template <class D, class V>
HWY_INLINE V Wrap(D d, V a, V b, V c, V e) {
  const hn::RebindToUnsigned<D> du;
  const auto r = hn::Add(hn::Sub(hn::Sub(hn::BitCast(du, a), hn::BitCast(du, b)), hn::BitCast(du, c)),
                         hn::BitCast(du, e));
  return hn::BitCast(d, r);
}

// 32f and 32s32f: float results, double variance.  The rectangle sums and
// the square roots run on whole vectors of floats (the square root's
// throughput per vector does not depend on its width), the variance on the
// two halves as doubles; rows of a whole vector and more end with one that
// ends at the row's last pixel, shorter rows take half vectors, then the
// plain formula.
template <typename Src, class DD>
HWY_INLINE hn::Vec<DD> RectSums(DD dd, const RectStdDevRow<Src, double>& row, int64_t j) {
  const auto qa = hn::LoadU(dd, row.q[0] + j), qb = hn::LoadU(dd, row.q[1] + j);
  const auto qc = hn::LoadU(dd, row.q[2] + j), qd = hn::LoadU(dd, row.q[3] + j);
  return row.tilted ? hn::Sub(hn::Sub(qa, qc), hn::Sub(qb, qd))
                    : hn::Sub(hn::Sub(qa, qb), hn::Sub(qc, qd));
}

// The rectangle sums of the first plane, in Src lanes of tag ds.
template <typename Src, class DS>
HWY_INLINE hn::Vec<DS> CornerSums(DS ds, const RectStdDevRow<Src, double>& row, int64_t j) {
  const auto a = hn::LoadU(ds, row.s[0] + j), b = hn::LoadU(ds, row.s[1] + j);
  const auto c = hn::LoadU(ds, row.s[2] + j), d = hn::LoadU(ds, row.s[3] + j);
  if constexpr (std::is_same_v<Src, float>)
    return row.tilted ? hn::Sub(hn::Sub(a, c), hn::Sub(b, d)) : hn::Sub(hn::Sub(a, b), hn::Sub(c, d));
  else
    return Wrap(ds, a, b, c, d);
}

// The variance of one vector of doubles, as floats clamped below at zero.
template <class DD, class VD>
HWY_INLINE auto Variance(DD dd, VD sum, VD q, VD inv) {
  const hn::Rebind<float, DD> df;
  (void)dd;
  const auto mean = hn::Mul(sum, inv), p = hn::Mul(q, inv);
  return ClampBelowZero(hn::DemoteTo(df, hn::NegMulAdd(mean, mean, p)));
}

// The row kernels work on a copy of the row record: its pointers then stay
// in registers (the stores through out could otherwise change them, and
// every vector would load them again).
template <typename Src>
void RowFloat(const RectStdDevRow<Src, double>& rowRecord, float* out, int64_t n,
              const RectStdDevConstants& k) {
  const RectStdDevRow<Src, double> row = rowRecord;
  const hn::ScalableTag<double> dd;
  const hn::Rebind<float, decltype(dd)> dh;     // half a vector of floats
  const hn::Rebind<Src, decltype(dd)> dsh;
  const hn::Twice<decltype(dh)> df;             // a whole vector of floats
  const hn::Twice<decltype(dsh)> ds;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dd));
  const auto inv = hn::Set(dd, k.inv);
  // Outputs j .. j + 2N - 1.
  const auto whole = [&](int64_t j) {
    const auto sums = CornerSums<Src>(ds, row, j);
    const auto lo = Variance(dd, hn::PromoteTo(dd, hn::LowerHalf(dsh, sums)),
                             RectSums<Src>(dd, row, j), inv);
    const auto hi = Variance(dd, hn::PromoteTo(dd, hn::UpperHalf(dsh, sums)),
                             RectSums<Src>(dd, row, j + N), inv);
    hn::StoreU(hn::Sqrt(hn::Combine(df, hi, lo)), df, out + j);
  };
  int64_t j = 0;
  if (n >= 2 * N) {
    // Whole vectors, the last one ending at n - 1 (its overlap with the one
    // before is written twice, with the same values).
    for (; j + 2 * N <= n; j += 2 * N) whole(j);
    if (j < n) whole(n - 2 * N);
    return;
  }
  for (; j + N <= n; j += N) {
    const auto var = Variance(dd, hn::PromoteTo(dd, CornerSums<Src>(dsh, row, j)),
                              RectSums<Src>(dd, row, j), inv);
    hn::StoreU(hn::Sqrt(var), dh, out + j);
  }
  for (; j < n; ++j)
    out[j] = rectStdDevPixel<float>(row.s[0][j], row.s[1][j], row.s[2][j], row.s[3][j],
                                    row.q[0][j], row.q[1][j], row.q[2][j], row.q[3][j], k,
                                    row.tilted);
}

void Row32f(const RectStdDevRow<float, double>& r, float* o, int64_t n,
            const RectStdDevConstants& k) {
  RowFloat<float>(r, o, n, k);
}
void Row32s32f(const RectStdDevRow<int32_t, double>& r, float* o, int64_t n,
               const RectStdDevConstants& k) {
  RowFloat<int32_t>(r, o, n, k);
}

// 32s: everything in single precision, truncation of sd * scale + 0.5.
void Row32s(const RectStdDevRow<int32_t, int32_t>& rowRecord, int32_t* out, int64_t n,
            const RectStdDevConstants& k) {
  const RectStdDevRow<int32_t, int32_t> row = rowRecord;
  const hn::ScalableTag<int32_t> di;
  const hn::RebindToFloat<decltype(di)> df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(di));
  const auto inv = hn::Set(df, k.invF), scale = hn::Set(df, k.scale), half = hn::Set(df, 0.5f);
  const auto limit = hn::Set(df, 2147483648.0f);
  const auto intMin = hn::Set(di, INT32_MIN);
  // Outputs j .. j + N - 1.
  const auto whole = [&](int64_t j) {
    const auto s = Wrap(di, hn::LoadU(di, row.s[0] + j), hn::LoadU(di, row.s[1] + j),
                        hn::LoadU(di, row.s[2] + j), hn::LoadU(di, row.s[3] + j));
    const auto q = Wrap(di, hn::LoadU(di, row.q[0] + j), hn::LoadU(di, row.q[1] + j),
                        hn::LoadU(di, row.q[2] + j), hn::LoadU(di, row.q[3] + j));
    const auto mean = hn::Mul(inv, hn::ConvertTo(df, s)), p = hn::Mul(inv, hn::ConvertTo(df, q));
    const auto sd = hn::Sqrt(ClampBelowZero(hn::NegMulAdd(mean, mean, p)));
    const auto t = hn::MulAdd(sd, scale, half);
    const auto inRange = hn::RebindMask(di, hn::Lt(t, limit));
    const auto truncated = hn::ConvertTo(di, hn::IfThenElseZero(hn::Lt(t, limit), t));
    hn::StoreU(hn::IfThenElse(inRange, truncated, intMin), di, out + j);
  };
  int64_t j = 0;
  if (n >= N) {
    // The last vector ends at n - 1, as in RowFloat.
    for (; j + N <= n; j += N) whole(j);
    if (j < n) whole(n - N);
    return;
  }
  for (; j < n; ++j)
    out[j] = rectStdDevPixel<int32_t>(row.s[0][j], row.s[1][j], row.s[2][j], row.s[3][j],
                                      row.q[0][j], row.q[1][j], row.q[2][j], row.q[3][j], k,
                                      row.tilted);
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

RectStdDevRowFn<float, double, float> Vector32f() {
#if OXV_SIMD_FMA_TARGET
  return Row32f;
#else
  return nullptr;
#endif
}
RectStdDevRowFn<int32_t, double, float> Vector32s32f() {
#if OXV_SIMD_FMA_TARGET
  return Row32s32f;
#else
  return nullptr;
#endif
}
RectStdDevRowFn<int32_t, int32_t, int32_t> Vector32s() {
#if OXV_SIMD_FMA_TARGET
  return Row32s;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::integral
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::integral {

HWY_EXPORT(Vector32f);
HWY_EXPORT(Vector32s32f);
HWY_EXPORT(Vector32s);

RectStdDevRowFn<float, double, float> vectorRectStdDevRow_32f() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(Vector32f)() : nullptr;
}
RectStdDevRowFn<int32_t, double, float> vectorRectStdDevRow_32s32f() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(Vector32s32f)() : nullptr;
}
RectStdDevRowFn<int32_t, int32_t, int32_t> vectorRectStdDevRow_32s() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(Vector32s)() : nullptr;
}

}  // namespace oxv::integral
#endif
