// 16s flat morphology vector kernels: the row and column passes of full
// rectangles, the full 3x3 kernel, the arbitrary-mask kernel and its form for
// the 3x3 cross (morph_kernels-inl.h), compiled per target and chosen at run
// time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_kernels_16s_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_kernels.h"
#include "morphology/morph_kernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {
OXV_MORPH_TARGET_PASSES(16s, int16_t)
OXV_MORPH_TARGET_MASK(16s, int16_t)
OXV_MORPH_TARGET_CROSS(16s, int16_t)
OXV_MORPH_TARGET_3X3(16s, int16_t)
}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {
OXV_MORPH_EXPORT_PASSES(16s, int16_t)
OXV_MORPH_EXPORT_MASK(16s, int16_t)
OXV_MORPH_EXPORT_CROSS(16s, int16_t)
OXV_MORPH_EXPORT_3X3(16s, int16_t)
}  // namespace oxv::morph
#endif  // HWY_ONCE
