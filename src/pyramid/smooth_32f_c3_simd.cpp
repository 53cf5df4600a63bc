// Pyramids: the 32f three-channel horizontal passes across eight floats at a
// time, compiled once per target: the templates of
// smooth_32f_c3_passes-inl.h with the vector operation set of
// smooth_32f_simd.cpp (the same operations lane by lane, so the same bits
// as the plain passes).  The rules of single floats at the row ends run the
// plain code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/smooth_32f_c3_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "pyramid/smooth_32f.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

#include "pyramid/smooth_32f_passes-inl.h"
#include "pyramid/smooth_32f_c3_passes-inl.h"

using DF = hn::CappedTag<float, 8>;

struct VecOps {
  using V = hn::Vec<DF>;
  static constexpr int64_t kLanes = 8;
  static HWY_INLINE V mul(V a, V b) { return hn::Mul(a, b); }
  static HWY_INLINE V add(V a, V b) { return hn::Add(a, b); }
  static HWY_INLINE V fma(V a, V b, V c) { return hn::MulAdd(a, b, c); }
  static HWY_INLINE V set(float v) { return hn::Set(DF(), v); }
  static HWY_INLINE V load(const float* p) { return hn::LoadU(DF(), p); }
  static HWY_INLINE void store(V v, float* p) { hn::StoreU(v, DF(), p); }
};

constexpr Smooth32fC3RowPasses kVectorPasses = rowPasses32fC3<VecOps>();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

const Smooth32fC3RowPasses* VectorPasses32fC3() {
#if OXV_SIMD_FMA_TARGET
  if (hn::Lanes(DF()) != 8) return nullptr;
  return &kVectorPasses;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid {

HWY_EXPORT(VectorPasses32fC3);

const Smooth32fC3RowPasses* smooth32fC3VectorPasses() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorPasses32fC3)();
}

}  // namespace oxv::pyramid
#endif
