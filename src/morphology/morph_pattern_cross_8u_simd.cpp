// 8u vector kernels of the cross pattern (morph_pattern_8u-inl.h), compiled
// per target and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_pattern_cross_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_kernels-inl.h"
#include "morphology/morph_kernels_8u.h"
#include "morphology/morph_pattern_8u-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {
OXV_MORPH_TARGET_PATTERN(Cross, kMorphCrossRows)
}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {
OXV_MORPH_EXPORT_PATTERN(Cross)
}  // namespace oxv::morph
#endif  // HWY_ONCE
