// The vector 32f row-border pass's interior runs of the grouped orders
// (Groups5, Groups6, Groups3; row_border_32f_vector-inl.h), compiled per target;
// row_border_32f_simd.cpp chooses them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/pipeline/row_border_32f_groups_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "filter/pipeline/row_border_32f_vector-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pipeline {
namespace HWY_NAMESPACE {
namespace rows32f_vector {

void groupedRun(Order32 o, const float* table, int64_t taps, const float* src, float* dst, int64_t count,
                int64_t stride) {
  switch (o) {
    case Order32::Groups5: return runGroups<Order32::Groups5>(table, taps, src, dst, count, stride);
    case Order32::Groups6: return runGroups<Order32::Groups6>(table, taps, src, dst, count, stride);
    default: return runGroups<Order32::Groups3>(table, taps, src, dst, count, stride);
  }
}

}  // namespace rows32f_vector
}  // namespace HWY_NAMESPACE
}  // namespace oxv::pipeline
HWY_AFTER_NAMESPACE();
