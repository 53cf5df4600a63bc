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

#include <atomic>
#include <cstdint>

namespace oxv::simd {

inline constexpr int64_t kFmaTargets = HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL;

// In a kernel file compiled per target: 1 while the current target fuses
// multiply-adds.  Kernels guarded by it are compiled for those targets only;
// the other targets' dispatch entries answer "no vector kernel".
#define OXV_SIMD_FMA_TARGET ((HWY_TARGET & (HWY_AVX2 | HWY_AVX3 | HWY_AVX3_DL)) != 0)

namespace detail {
// -1: follow the processor; 0: plain kernels only; 1: vector kernels.
inline std::atomic<int>& forced() {
  static std::atomic<int> value{-1};
  return value;
}
}  // namespace detail

// True when the best target Highway would dispatch to fuses multiply-adds.
// The processor is asked once, on first use (not at load).
inline bool processorHasVectors() {
  static const bool kHas = [] {
    const int64_t best = hwy::SupportedTargets() & HWY_TARGETS;
    // The lowest set bit is the best target.
    const int64_t chosen = best & -best;
    return (chosen & kFmaTargets) != 0;
  }();
  return kHas;
}

// True when the vector kernels run.
inline bool enabled() {
  const int f = detail::forced().load(std::memory_order_relaxed);
  if (f >= 0) return f != 0;
  return processorHasVectors();
}

// Tests: run the plain kernels, or the vector ones where the processor has
// them, for the scope.  On a processor without a vector target both choices
// run the plain kernels: the dispatch tables hold no vector kernel to run.
class ScopedKernelChoice {
 public:
  explicit ScopedKernelChoice(bool vector) : saved_(detail::forced().load()) {
    detail::forced().store(vector && processorHasVectors() ? 1 : 0);
  }
  ~ScopedKernelChoice() { detail::forced().store(saved_); }
  ScopedKernelChoice(const ScopedKernelChoice&) = delete;
  ScopedKernelChoice& operator=(const ScopedKernelChoice&) = delete;

 private:
  int saved_;
};

}  // namespace oxv::simd
