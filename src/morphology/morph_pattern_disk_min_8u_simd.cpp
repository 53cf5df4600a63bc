// 8u vector kernel of the disk pattern (morph_pattern_8u-inl.h), erosion
// only, compiled per target and chosen at run time; the two operations are
// units of their own (morph_pattern_disk_max_8u_simd.cpp the other) so that
// they compile side by side.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_pattern_disk_min_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_kernels-inl.h"
#include "morphology/morph_kernels_8u.h"
#include "morphology/morph_pattern_8u-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {
OXV_MORPH_TARGET_PATTERN_OP(Disk, kMorphDiskRows, Min, false)
}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {
OXV_MORPH_EXPORT_PATTERN_OP(Disk, Min)
}  // namespace oxv::morph
#endif  // HWY_ONCE
