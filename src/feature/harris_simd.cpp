// Harris response and line suppression: the final-step rows across many
// pixels at once, compiled once per target.  Every lane computes the plain
// row's steps in the same order (the fused steps as MulAdd of the negated
// subtrahend, as the plain row writes them; the others unfused); the pixels after the last full vector go through the
// plain row, so nothing past a row's last pixel is read or written.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "feature/harris_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "feature/harris.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::harris {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

void ResponseRowV(const float* a, const float* b, const float* c, float* dst, int64_t n,
                  float k, float s) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  const V vk = hn::Set(d, k), vs = hn::Set(d, s);
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    const V A = hn::LoadU(d, a + x), B = hn::LoadU(d, b + x), C = hn::LoadU(d, c + x);
    const V t = hn::Add(A, C);
    const V u = hn::MulAdd(vk, hn::Mul(t, t), hn::Mul(B, B));
    hn::StoreU(hn::Mul(hn::MulAdd(C, A, hn::Neg(u)), vs), d, dst + x);
  }
  plain::responseRow(a + x, b + x, c + x, dst + x, n - x, k, s);
}

// N pixels a pass: the lanes whose test keeps the feature pixel (q >= t2
// or unordered) become 0xFF bytes, the others 0, and mask the feature bytes.
void SuppressionRowV(const float* a, const float* b, const float* c, const uint8_t* feature,
                     uint8_t* dst, int64_t n, float threshold) {
  const hn::ScalableTag<float> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const hn::Rebind<uint8_t, decltype(d)> d8;
  using V = hn::Vec<decltype(d)>;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  const V vt = hn::Set(d, threshold);
  const auto ones = hn::Set(di, 0xFF);
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    const V A = hn::LoadU(d, a + x), B = hn::LoadU(d, b + x), C = hn::LoadU(d, c + x);
    const V t = hn::Add(A, C);
    const V det = hn::MulAdd(A, C, hn::Neg(hn::Mul(B, B)));
    const auto drop = hn::RebindMask(di, hn::Lt(hn::Mul(vt, det), hn::Mul(t, t)));
    const auto keep = hn::DemoteTo(d8, hn::IfThenZeroElse(drop, ones));
    hn::StoreU(hn::And(keep, hn::LoadU(d8, feature + x)), d8, dst + x);
  }
  plain::suppressionRow(a + x, b + x, c + x, feature + x, dst + x, n - x, threshold);
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

VectorRows Rows() {
#if OXV_SIMD_FMA_TARGET
  return VectorRows{&ResponseRowV, &SuppressionRowV};
#else
  return VectorRows{nullptr, nullptr};
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::harris
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::harris {

HWY_EXPORT(Rows);

VectorRows vectorRows() { return HWY_DYNAMIC_DISPATCH(Rows)(); }

}  // namespace oxv::harris
#endif
