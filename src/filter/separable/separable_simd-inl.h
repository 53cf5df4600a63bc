// Separable filter: what the vector row and column kernel files share, compiled once per target by each file that includes it after
// hwy/highway.h (the usual per-target include guard).
//
//   DF, DI, VF      the float vector tag, its signed twin, the float vector
//   HeldWeights<kN> the kernel's weights as vectors, held or broadcast
#if defined(OXV_FILTER_SEPARABLE_SIMD_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_FILTER_SEPARABLE_SIMD_INL_H_
#undef OXV_FILTER_SEPARABLE_SIMD_INL_H_
#else
#define OXV_FILTER_SEPARABLE_SIMD_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace oxv::separable {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;

// Weight k of a kernel as a vector: held in registers for the whole range
// when the kernel has kN taps (3, 5 and 7), else broadcast where it is used.
template <int kN>
struct HeldWeights {
  explicit HeldWeights(const float* weights) : weights_(weights) {
    if constexpr (kN > 0)
      for (int k = 0; k < kN; ++k) held_[k] = hn::Set(DF(), weights[k]);
  }
  hn::Vec<DF> operator()(int32_t k) const {
    if constexpr (kN > 0)
      return held_[k];
    else
      return hn::Set(DF(), weights_[k]);
  }

 private:
  const float* weights_;
  hn::Vec<DF> held_[kN > 0 ? kN : 1];
};

}  // namespace HWY_NAMESPACE
}  // namespace oxv::separable
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
