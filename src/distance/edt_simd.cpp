// Column pass of the exact Euclidean distance transform across a group of
// kEdtGroup columns, one column per 32-bit lane, compiled once per target.
// The same clamped distances as the plain pass; squares as float(m) * float(m),
// exact rounding of m^2 for the heights it is used for (h <= 2^24).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "distance/edt_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cfloat>

#include "distance/edt.h"
#include "frame/check.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::distance {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

void ColumnGroup(const EdtPlane& p, int64_t x0, int32_t* b) {
  const hn::ScalableTag<int32_t> di;
  const hn::Rebind<float, decltype(di)> df;
  const hn::Rebind<uint8_t, decltype(di)> d8;
  constexpr size_t N = hn::MaxLanes(di);
  constexpr size_t V = static_cast<size_t>(kEdtGroup) / N;
  static_assert(V >= 1 && V * N == static_cast<size_t>(kEdtGroup));
  const int64_t h = p.h;
  const auto top = hn::Set(di, static_cast<int32_t>(h));
  const auto one = hn::Set(di, 1);
  const auto zero = hn::Zero(di);
  const auto fmax = hn::Set(df, FLT_MAX);
  hn::Vec<decltype(di)> prev[V];
  for (size_t j = 0; j < V; ++j) prev[j] = hn::Sub(top, one);
  for (int64_t y = h - 1; y >= 0; --y) {
    const uint8_t* s = rowAt(p.src, p.srcStep, y) + x0;
    int32_t* by = b + y * kEdtGroup;
    for (size_t j = 0; j < V; ++j) {
      const auto px = hn::PromoteTo(di, hn::LoadU(d8, s + j * N));
      const auto up = hn::Min(hn::Add(prev[j], one), top);
      prev[j] = hn::IfThenZeroElse(hn::Eq(px, zero), up);
      hn::Store(prev[j], di, by + j * N);
    }
  }
  for (size_t j = 0; j < V; ++j) prev[j] = hn::Sub(top, one);
  for (int64_t y = 0; y < h; ++y) {
    float* d = rowAt(p.dst, p.dstStep, y) + x0;
    const int32_t* by = b + y * kEdtGroup;
    for (size_t j = 0; j < V; ++j) {
      const auto down = hn::Min(hn::Add(prev[j], one), top);
      const auto m = hn::Min(down, hn::Load(di, by + j * N));
      prev[j] = m;
      const auto mf = hn::ConvertTo(df, m);
      const auto sq = hn::Mul(mf, mf);
      hn::StoreU(hn::IfThenElse(hn::RebindMask(df, hn::Lt(m, top)), sq, fmax), df, d + j * N);
    }
  }
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

EdtColumnGroup ColumnGroupKernel() {
#if OXV_SIMD_FMA_TARGET
  return &ColumnGroup;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::distance
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::distance {

HWY_EXPORT(ColumnGroupKernel);

EdtColumnGroup edtColumnGroupKernel() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(ColumnGroupKernel)();
}

}  // namespace oxv::distance
#endif
