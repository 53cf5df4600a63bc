// Pyramids: the 32f one-channel smoothing row passes across eight columns at
// a time, compiled once per target.  They are the templates of
// smooth_32f.h instantiated with a vector operation set: every lane goes
// through exactly the operations of the plain pass (MulAdd where it has
// std::fma), so the column classes hold lane by lane whatever the vector
// width; row ends and the lanes a vector cannot cover without reading past
// the row run the plain code.  Compact (even-column) rows read their samples
// with two-way de-interleaving loads.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/smooth_32f_simd.cpp"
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

using DF = hn::CappedTag<float, 8>;

struct VecOps {
  using V = hn::Vec<DF>;
  static constexpr int64_t kLanes = 8;
  static HWY_INLINE V mul(V a, V b) { return hn::Mul(a, b); }
  static HWY_INLINE V add(V a, V b) { return hn::Add(a, b); }
  static HWY_INLINE V fma(V a, V b, V c) { return hn::MulAdd(a, b, c); }
  static HWY_INLINE V set(float v) { return hn::Set(DF(), v); }
  static HWY_INLINE V load(const float* p) { return hn::LoadU(DF(), p); }
  // Floats p[0], p[2], ..., p[14] (reads p[0 .. 15]).
  static HWY_INLINE V loadEven(const float* p) {
    V even, odd;
    hn::LoadInterleaved2(DF(), p, even, odd);
    return even;
  }
  static HWY_INLINE void loadPair(const float* p, V& even, V& odd) {
    hn::LoadInterleaved2(DF(), p, even, odd);
  }
  static HWY_INLINE void store(V v, float* p) { hn::StoreU(v, DF(), p); }
  // Lanes 0 .. 3 of lo, 4 .. 7 of hi.
  static HWY_INLINE V lowerUpper(V lo, V hi) { return hn::ConcatUpperLower(DF(), hi, lo); }
};

constexpr Smooth32fRowPasses kVectorPasses = rowPasses32f<VecOps>();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

const Smooth32fRowPasses* VectorPasses32f() {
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

HWY_EXPORT(VectorPasses32f);

const Smooth32fRowPasses* smooth32fVectorPasses() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorPasses32f)();
}

}  // namespace oxv::pyramid
#endif
