// The lane operations of fixed_kernels-inl.h over eight floats, and the
// kernels themselves, for one vector target.  Included by the per-target
// kernel files inside HWY_NAMESPACE (no include guard), after
// fixed_kernels.h and with `hn` naming hwy::HWY_NAMESPACE.

#include "filter/fixed/fixed_kernels-inl.h"

using DF = hn::FixedTag<float, 8>;
struct VecOps {
  using V = hn::Vec<DF>;
  static constexpr int64_t kLanes = 8;
  static V load(const float* p) { return hn::LoadU(DF(), p); }
  static void store(float* p, V v) { hn::StoreU(v, DF(), p); }
  static void stream(float* p, V v) { hn::Stream(v, DF(), p); }
  static V add(V a, V b) { return hn::Add(a, b); }
  static V sub(V a, V b) { return hn::Sub(a, b); }
  static V mul(V a, V b) { return hn::Mul(a, b); }
  static V neg(V a) { return hn::Neg(a); }
  static V mulAdd(V a, V b, V c) { return hn::MulAdd(a, b, c); }
  static V set(float f) { return hn::Set(DF(), f); }
};
