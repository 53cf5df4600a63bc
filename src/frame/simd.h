// Vector kernels run only on targets with fused multiply-add vectors (AVX2,
// AVX-512); below them the plain kernel runs.  Both give the same bits.
//
// In a kernel file compiled per target through hwy/foreach_target.h, a
// dispatching wrapper reads:
//
//   if (oxv::simd::enabled()) return HWY_DYNAMIC_DISPATCH(rowKernel)(args...);
//   return plain::rowKernel(args...);
#pragma once
#include <hwy/targets.h>

namespace oxv::simd {

inline constexpr int64_t kFmaTargets = HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL;

// True when the best target Highway would dispatch to fuses multiply-adds.
// Asked once, on first use (not at load), then read from a local static.
inline bool enabled() {
  static const bool kEnabled = [] {
    const int64_t best = hwy::SupportedTargets() & HWY_TARGETS;
    // The lowest set bit is the best target.
    const int64_t chosen = best & -best;
    return (chosen & kFmaTargets) != 0;
  }();
  return kEnabled;
}

}  // namespace oxv::simd
