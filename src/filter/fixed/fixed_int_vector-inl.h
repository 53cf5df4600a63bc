// The lane operations of fixed_int_kernels-inl.h over sixteen 16-bit lanes
// (pixels loaded sixteen at a time and widened), and the kernels themselves,
// for one vector target.  Included by the per-target kernel files inside
// HWY_NAMESPACE (no include guard), after fixed_kernels_8u.h and with `hn`
// naming hwy::HWY_NAMESPACE.

#include "filter/fixed/fixed_int_kernels-inl.h"

using D16 = hn::FixedTag<int16_t, 16>;
using D8 = hn::FixedTag<uint8_t, 16>;
struct VecIntOps {
  using V = hn::Vec<D16>;
  static constexpr int64_t kLanes = 16;
  static V loadPixels(const uint8_t* p) { return hn::PromoteTo(D16(), hn::LoadU(D8(), p)); }
  static V load(const int16_t* p) { return hn::LoadU(D16(), p); }
  static void store(int16_t* p, V v) { hn::StoreU(v, D16(), p); }
  static void stream(int16_t* p, V v) { hn::Stream(v, D16(), p); }
  static void storePixels(uint8_t* p, V v) { hn::StoreU(hn::DemoteTo(D8(), v), D8(), p); }
  static void streamPixels(uint8_t* p, V v) { hn::Stream(hn::DemoteTo(D8(), v), D8(), p); }
  static V add(V a, V b) { return hn::Add(a, b); }
  static V sub(V a, V b) { return hn::Sub(a, b); }
  template <int N>
  static V shiftLeft(V a) {
    return hn::ShiftLeft<N>(a);
  }
  template <int N>
  static V shiftRight(V a) {
    return hn::ShiftRight<N>(a);
  }
  static V mulHigh(V a, V b) { return hn::MulHigh(a, b); }
  static V set(int16_t v) { return hn::Set(D16(), v); }
};
