// 16u flat morphology vector kernel of the separable scheme (the fill and
// the walk over MorphRowRing of morph_walk-inl.h), erosion only, compiled per
// target and chosen at run time; the two operations are units of their own
// (morph_walk_16u_max_simd.cpp the other) so that they compile side by side.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_walk_16u_min_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_kernels.h"
#include "morphology/morph_kernels-inl.h"
#include "morphology/morph_walk-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {
OXV_MORPH_TARGET_WALK_OP(16u, uint16_t, Min, false)
}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {
OXV_MORPH_EXPORT_WALK_OP(16u, uint16_t, Min)
}  // namespace oxv::morph
#endif  // HWY_ONCE
