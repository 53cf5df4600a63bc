// The vector 32f row-border driver: the summation orders of
// row_border_32f-inl.h over Lanes(d) consecutive output elements at once
// (lane i takes the window at src + i), runs shorter than a vector one by
// one; the same bits as the plain driver.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/pipeline/row_border_32f_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>

#include "filter/pipeline/row_border_32f.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pipeline {
namespace HWY_NAMESPACE {
namespace rows32f_vector {
namespace hn = hwy::HWY_NAMESPACE;

#include "filter/pipeline/row_border_32f-inl.h"

template <class D>
struct VectorWindow {
  using V = hn::Vec<D>;
  D d;
  const float* win;
  int64_t stride;
  const float* table;
  V zero() const { return hn::Zero(d); }
  V tap(int64_t k) const { return hn::LoadU(d, win + k * stride); }
  V coef(int64_t k) const { return hn::Set(d, table[8 * k]); }
  static V mul(V a, V b) { return hn::Mul(a, b); }
  static V fma(V c, V x, V t) { return hn::MulAdd(c, x, t); }
  static V add(V a, V b) { return hn::Add(a, b); }
};

// Whole vectors, then one vector ending at the last element (it recomputes
// a few outputs with the same bits), so that no load passes the window of
// the run's last output; runs shorter than a vector go one by one.
template <Order32 O, int kTaps>
void run(const float* table, int64_t taps, const float* src, float* dst, int64_t count, int64_t stride) {
  const hn::ScalableTag<float> d;
  const int64_t n = static_cast<int64_t>(hn::Lanes(d));
  if (count < n) return outputsOneByOne(O, table, taps, src, dst, count, stride);
  auto block = [&](int64_t i) {
    hn::StoreU(evalOrder<O, kTaps>(VectorWindow<decltype(d)>{d, src + i, stride, table}, taps), d, dst + i);
  };
  int64_t i = 0;
  for (; i + n <= count; i += n) block(i);
  if (i < count) block(count - n);
}

template <Order32 O>
void runTaps(const float* table, int64_t taps, const float* src, float* dst, int64_t count,
             int64_t stride) {
  if (taps == 3) return run<O, 3>(table, taps, src, dst, count, stride);
  if (taps == 5) return run<O, 5>(table, taps, src, dst, count, stride);
  return run<O, 0>(table, taps, src, dst, count, stride);
}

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
    case Order32::Groups5: return run<Order32::Groups5, 0>(table, taps, src, dst, count, stride);
    case Order32::Groups6: return run<Order32::Groups6, 0>(table, taps, src, dst, count, stride);
    case Order32::Groups3: return run<Order32::Groups3, 0>(table, taps, src, dst, count, stride);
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

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pipeline
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pipeline {

HWY_EXPORT(Rows32fVector);

void rows32fVector(const Rows32f& p) { HWY_DYNAMIC_DISPATCH(Rows32fVector)(p); }

}  // namespace oxv::pipeline
#endif  // HWY_ONCE
