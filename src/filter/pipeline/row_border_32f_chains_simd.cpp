// The vector 32f row-border pass's interior runs of the chained orders
// (ProductChain, MiddleFirst, Chain; row_border_32f_vector-inl.h), compiled per
// target; row_border_32f_simd.cpp chooses them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/pipeline/row_border_32f_chains_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "filter/pipeline/row_border_32f_vector-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pipeline {
namespace HWY_NAMESPACE {
namespace rows32f_vector {

void chainedRun(Order32 o, const float* table, int64_t taps, const float* src, float* dst, int64_t count,
                int64_t stride) {
  switch (o) {
    case Order32::ProductChain: return runTaps<Order32::ProductChain>(table, taps, src, dst, count, stride);
    case Order32::MiddleFirst: return runTaps<Order32::MiddleFirst>(table, taps, src, dst, count, stride);
    default: return runTaps<Order32::Chain>(table, taps, src, dst, count, stride);
  }
}

}  // namespace rows32f_vector
}  // namespace HWY_NAMESPACE
}  // namespace oxv::pipeline
HWY_AFTER_NAMESPACE();
