// Optical flow: the vector rows of the bilinear 16s window and of the 8u
// window sums, compiled once per target.  The bilinear lanes go through the
// plain row's operations (four products, two sums, their sum, conversion
// under the current rounding mode, saturation to 16 bits); the sums are exact
// integers (pairs of 16-bit products in 32 bits, below 2^31 for the window
// values the refinement makes, gathered in 64-bit lanes), so any order gives
// the plain row's totals.  A row's tail is one more vector ending at the
// row's end (bilinear: the same values written again; sums: the lanes
// already counted masked to zero); rows shorter than a vector run the plain
// row, so nothing outside a row is read or written.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tracking/optical_flow_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "tracking/optical_flow.h"
#include "tracking/optical_flow_rows.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::flow {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;
using D16 = hn::ScalableTag<int16_t>;
using V16 = hn::Vec<D16>;
using D32 = hn::ScalableTag<int32_t>;
using V32 = hn::Vec<D32>;
using D64 = hn::ScalableTag<int64_t>;
using V64 = hn::Vec<D64>;

HWY_INLINE VF load16F(const int16_t* p) {
  const hn::Rebind<int16_t, DI> ds;
  return hn::ConvertTo(DF(), hn::PromoteTo(DI(), hn::LoadU(ds, p)));
}

HWY_INLINE VI convertCurrent(VF v) {
#if HWY_TARGET == HWY_AVX2
  return VI{_mm256_cvtps_epi32(v.raw)};
#else
  return VI{_mm512_cvtps_epi32(v.raw)};
#endif
}

// Pairs of 16-bit products summed in 32-bit lanes.
HWY_INLINE V32 maddPairs(V16 a, V16 b) {
#if HWY_TARGET == HWY_AVX2
  return V32{_mm256_madd_epi16(a.raw, b.raw)};
#else
  return V32{_mm512_madd_epi16(a.raw, b.raw)};
#endif
}

HWY_INLINE V64 widenAdd(V64 acc, V32 v) {
  const D64 d64;
  const hn::Half<D32> dh;
  return hn::Add(acc, hn::Add(hn::PromoteTo(d64, hn::LowerHalf(dh, v)),
                              hn::PromoteTo(d64, hn::UpperHalf(dh, v))));
}

void bilinearRow(const int16_t* s0, const int16_t* s1, int16_t* d, int64_t n, const float* w) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF w00 = hn::Set(df, w[0]), w10 = hn::Set(df, w[1]), w01 = hn::Set(df, w[2]),
           w11 = hn::Set(df, w[3]);
  const hn::Rebind<int16_t, DI> ds;
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    const VF a = hn::Mul(w00, load16F(s0 + x)), b = hn::Mul(w10, load16F(s0 + x + 1));
    const VF c = hn::Mul(w01, load16F(s1 + x)), e = hn::Mul(w11, load16F(s1 + x + 1));
    const VF v = hn::Add(hn::Add(a, b), hn::Add(c, e));
    hn::StoreU(hn::DemoteTo(ds, convertCurrent(v)), ds, d + x);
  }
  if (x == n) return;
  // The last vector again over the end of the row (the same values written
  // twice), or the plain row when the row is shorter than a vector.
  if (n < N) {
    plainRows().bilinear16s(s0, s1, d, n, w);
    return;
  }
  x = n - N;
  const VF a = hn::Mul(w00, load16F(s0 + x)), b = hn::Mul(w10, load16F(s0 + x + 1));
  const VF c = hn::Mul(w01, load16F(s1 + x)), e = hn::Mul(w11, load16F(s1 + x + 1));
  const VF v = hn::Add(hn::Add(a, b), hn::Add(c, e));
  hn::StoreU(hn::DemoteTo(ds, convertCurrent(v)), ds, d + x);
}

void sums8uRow(const uint16_t* a, const uint16_t* b, const int16_t* ix, const int16_t* iy,
               int64_t n, bool gram, int64_t* out) {
  const D16 d16;
  const D64 d64;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d16));
  V64 xx = hn::Zero(d64), xy = xx, yy = xx, bx = xx, by = xx;
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    const V16 dx = hn::LoadU(d16, ix + x), dy = hn::LoadU(d16, iy + x);
    const V16 va = hn::LoadU(d16, reinterpret_cast<const int16_t*>(a) + x);
    const V16 vb = hn::LoadU(d16, reinterpret_cast<const int16_t*>(b) + x);
    const V16 diff = hn::Sub(va, vb);
    if (gram) {
      xx = widenAdd(xx, maddPairs(dx, dx));
      xy = widenAdd(xy, maddPairs(dx, dy));
      yy = widenAdd(yy, maddPairs(dy, dy));
    }
    bx = widenAdd(bx, maddPairs(diff, dx));
    by = widenAdd(by, maddPairs(diff, dy));
  }
  int64_t tail[5] = {0, 0, 0, 0, 0};
  if (x < n && n < N) {
    plainRows().sums8u(a, b, ix, iy, n, gram, tail);
  } else if (x < n) {
    // The last vector over the end of the row, its lanes already counted
    // made zero in both derivatives (so every product of theirs is 0).
    const int64_t start = n - N;
    const auto fresh = hn::Not(hn::FirstN(d16, static_cast<size_t>(x - start)));
    const V16 dx = hn::IfThenElseZero(fresh, hn::LoadU(d16, ix + start));
    const V16 dy = hn::IfThenElseZero(fresh, hn::LoadU(d16, iy + start));
    const V16 diff = hn::Sub(hn::LoadU(d16, reinterpret_cast<const int16_t*>(a) + start),
                             hn::LoadU(d16, reinterpret_cast<const int16_t*>(b) + start));
    if (gram) {
      xx = widenAdd(xx, maddPairs(dx, dx));
      xy = widenAdd(xy, maddPairs(dx, dy));
      yy = widenAdd(yy, maddPairs(dy, dy));
    }
    bx = widenAdd(bx, maddPairs(diff, dx));
    by = widenAdd(by, maddPairs(diff, dy));
  }
  out[0] = hn::GetLane(hn::SumOfLanes(d64, xx)) + tail[0];
  out[1] = hn::GetLane(hn::SumOfLanes(d64, xy)) + tail[1];
  out[2] = hn::GetLane(hn::SumOfLanes(d64, yy)) + tail[2];
  out[3] = hn::GetLane(hn::SumOfLanes(d64, bx)) + tail[3];
  out[4] = hn::GetLane(hn::SumOfLanes(d64, by)) + tail[4];
}

const FlowRows kVector{bilinearRow, sums8uRow};

}  // namespace
#endif

const FlowRows* VectorFlowRows() {
#if OXV_SIMD_FMA_TARGET
  return &kVector;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::flow
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::flow {

HWY_EXPORT(VectorFlowRows);

const FlowRows* vectorRows() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorFlowRows)();
}

const FlowRows& activeRows() {
  const FlowRows* v = vectorRows();
  return v != nullptr ? *v : plainRows();
}

}  // namespace oxv::flow
#endif
