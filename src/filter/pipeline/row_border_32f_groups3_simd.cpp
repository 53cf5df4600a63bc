// The vector 32f row-border pass's interior runs of the order of groups of three taps
// (row_border_32f_vector-inl.h), compiled per target; row_border_32f_simd.cpp
// chooses them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/pipeline/row_border_32f_groups3_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "filter/pipeline/row_border_32f_vector-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pipeline::HWY_NAMESPACE::rows32f_vector {
OXV_ROWS32F_INSTANCE(runGroups, Order32::Groups3)
}  // namespace oxv::pipeline::HWY_NAMESPACE::rows32f_vector
HWY_AFTER_NAMESPACE();
