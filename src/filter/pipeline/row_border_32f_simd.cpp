// The vector 32f row-border driver (row_border_32f_vector-inl.h), compiled
// per target and chosen at run time: the row driver, the choice of order and
// the orders of fixed or any length; the chained and grouped orders are
// instantiated by units of their own (row_border_32f_chains_simd.cpp,
// row_border_32f_groups{5,6,3}_simd.cpp).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/pipeline/row_border_32f_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "filter/pipeline/row_border_32f_vector-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pipeline {
namespace HWY_NAMESPACE {
namespace rows32f_vector {

void interiorRun(Order32 o, const float* table, int64_t taps, const float* src, float* dst, int64_t count,
                 int64_t stride) {
  switch (o) {
    case Order32::ProductChain: return runTaps<Order32::ProductChain>(table, taps, src, dst, count, stride);
    case Order32::MiddleFirst: return runTaps<Order32::MiddleFirst>(table, taps, src, dst, count, stride);
    case Order32::Split5: return run<Order32::Split5, 5>(table, taps, src, dst, count, stride);
    case Order32::Quad5: return run<Order32::Quad5, 5>(table, taps, src, dst, count, stride);
    case Order32::Chain: return runTaps<Order32::Chain>(table, taps, src, dst, count, stride);
    case Order32::Pair: return run<Order32::Pair, 0>(table, taps, src, dst, count, stride);
    case Order32::BlockTree: return run<Order32::BlockTree, 0>(table, taps, src, dst, count, stride);
    case Order32::Groups5: return runGroups<Order32::Groups5>(table, taps, src, dst, count, stride);
    case Order32::Groups6: return runGroups<Order32::Groups6>(table, taps, src, dst, count, stride);
    case Order32::Groups3: return runGroups<Order32::Groups3>(table, taps, src, dst, count, stride);
    case Order32::LaneTree8: return run<Order32::LaneTree8, 0>(table, taps, src, dst, count, stride);
    case Order32::LaneTree7: break;
  }
  run<Order32::LaneTree7, 0>(table, taps, src, dst, count, stride);
}

}  // namespace rows32f_vector

void Rows32fVector(const Rows32f& p) {
  rows32f_vector::runRows32f(p, [&](Order32 o, const float* src, float* dst, int64_t count, int64_t stride) {
    rows32f_vector::interiorRun(o, p.table, p.kernelSize, src, dst, count, stride);
  });
}

void Outputs32fVector(Order32 o, const float* table, int64_t taps, const float* src, float* dst,
                      int64_t count, int64_t stride) {
  rows32f_vector::interiorRun(o, table, taps, src, dst, count, stride);
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pipeline
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pipeline {

HWY_EXPORT(Rows32fVector);
HWY_EXPORT(Outputs32fVector);

void rows32fVector(const Rows32f& p) { HWY_DYNAMIC_DISPATCH(Rows32fVector)(p); }

void outputs32fVector(Order32 o, const float* table, int64_t taps, const float* src, float* dst,
                      int64_t count, int64_t stride) {
  HWY_DYNAMIC_DISPATCH(Outputs32fVector)(o, table, taps, src, dst, count, stride);
}

}  // namespace oxv::pipeline
#endif  // HWY_ONCE
