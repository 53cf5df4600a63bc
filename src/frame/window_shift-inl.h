// The eight floats s (0 < s < 8) past the start of two consecutive
// 256-bit vectors lo and hi, shuffled out of them: one or two shuffles in
// place of a load that would cross a cache line.  For kernels whose windows
// of taps share those loads.  Compiled once per target by each file that
// includes it after hwy/highway.h (the usual per-target include guard);
// defined for the AVX2 target only.
#if defined(OXV_FRAME_WINDOW_SHIFT_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_FRAME_WINDOW_SHIFT_INL_H_
#undef OXV_FRAME_WINDOW_SHIFT_INL_H_
#else
#define OXV_FRAME_WINDOW_SHIFT_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace oxv {
namespace HWY_NAMESPACE {

#if HWY_TARGET == HWY_AVX2
// s is a constant where the caller's tap loops unroll (the switch folds).
template <class D>
HWY_INLINE hwy::HWY_NAMESPACE::Vec<D> shiftedWindow(D d, hwy::HWY_NAMESPACE::Vec<D> lo,
                                                    hwy::HWY_NAMESPACE::Vec<D> hi, int64_t s) {
  namespace hn = hwy::HWY_NAMESPACE;
  const auto mid = hn::ConcatLowerUpper(d, hi, lo);
  switch (s) {
    case 1: return hn::CombineShiftRightBytes<4>(d, mid, lo);
    case 2: return hn::CombineShiftRightBytes<8>(d, mid, lo);
    case 3: return hn::CombineShiftRightBytes<12>(d, mid, lo);
    case 4: return mid;
    case 5: return hn::CombineShiftRightBytes<4>(d, hi, mid);
    case 6: return hn::CombineShiftRightBytes<8>(d, hi, mid);
    default: return hn::CombineShiftRightBytes<12>(d, hi, mid);
  }
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace oxv
HWY_AFTER_NAMESPACE();

#endif  // include guard
