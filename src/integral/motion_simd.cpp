// Motion history update: the row kernels across a vector of pixels, compiled
// once per target, by compares and blends; the last pixels of a row go
// through the plain rule, so nothing past the row is touched.
#undef HWY_TARGET_INCLUDE
// Applies the motion history rule to a vector of pixels at a time and provides the row kernel for
// each silhouette type. The part between the Highway namespace macros is compiled again for each
// target, while the part under HWY_ONCE appears a single time. There, a query picks the running
// target's kernel, or gives null when none is to be used.
#define HWY_TARGET_INCLUDE "integral/motion_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "integral/motion.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::integral {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using DF = hn::ScalableTag<float>;
using DU = hn::RebindToUnsigned<DF>;

template <typename S>
HWY_INLINE hn::Mask<DF> SetLanes(const S* s) {
  const DF df;
  const DU du;
  if constexpr (std::is_same_v<S, float>) {
    // The test is on integer bits: -0.0 is 0x80000000 and masks to zero, while a denormal keeps a
    // non-zero bit even if float compares would flush it.
    const auto bits = hn::And(hn::BitCast(du, hn::LoadU(df, s)), hn::Set(du, 0x7FFFFFFFu));
    return hn::RebindMask(df, hn::Ne(bits, hn::Zero(du)));
  } else {
    // This tag has as many lanes as the float vector, so with 8 lanes a uint8_t load reads just 8
    // bytes.
    const hn::Rebind<S, DU> ds;
    const auto v = hn::PromoteTo(du, hn::LoadU(ds, s));
    return hn::RebindMask(df, hn::Ne(v, hn::Zero(du)));
  }
}

template <typename S>
void Row(const S* silhouette, float* history, int64_t n, float timestamp, float threshold) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const auto ts = hn::Set(df, timestamp), thr = hn::Set(df, threshold);
  int64_t j = 0;
  // With n = 21 and 8 lanes, blocks start at 0 and 8, and the last 5 pixels go to the plain row.
  for (; j + N <= n; j += N) {
    const auto h = hn::LoadU(df, history + j);
    // A compare with NaN is false, so NaN history or a NaN threshold keeps the old value, as in
    // the plain rule.
    const auto kept = hn::IfThenZeroElse(hn::Lt(h, thr), h);
    hn::StoreU(hn::IfThenElse(SetLanes(silhouette + j), ts, kept), df, history + j);
  }
  if (j < n) plainMotionHistoryRow<S>(silhouette + j, history + j, n - j, timestamp, threshold);
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

#if OXV_SIMD_FMA_TARGET
#define OXV_MOTION_VECTOR(name, S) \
  MotionRowFn<S> name() { return Row<S>; }
#else
// Targets without the kernels still define these functions, since the export tables below refer to
// them by name.
#define OXV_MOTION_VECTOR(name, S) \
  MotionRowFn<S> name() { return nullptr; }
#endif
OXV_MOTION_VECTOR(VectorMotion8u, uint8_t)
OXV_MOTION_VECTOR(VectorMotion16u, uint16_t)
OXV_MOTION_VECTOR(VectorMotion32f, float)
#undef OXV_MOTION_VECTOR

}  // namespace HWY_NAMESPACE
}  // namespace oxv::integral
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::integral {

HWY_EXPORT(VectorMotion8u);
HWY_EXPORT(VectorMotion16u);
HWY_EXPORT(VectorMotion32f);

template <>
MotionRowFn<uint8_t> vectorMotionHistoryRow<uint8_t>() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorMotion8u)() : nullptr;
}
template <>
MotionRowFn<uint16_t> vectorMotionHistoryRow<uint16_t>() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorMotion16u)() : nullptr;
}
template <>
MotionRowFn<float> vectorMotionHistoryRow<float>() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorMotion32f)() : nullptr;
}

}  // namespace oxv::integral
#endif
