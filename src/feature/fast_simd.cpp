// FAST-N keypoints: the segment test of 32 centres at once (radius 3,
// N = 9), with saturating byte arithmetic: bright I > min(255, Ip + t), dark
// I < max(0, Ip - t), exactly the integer tests of the pixel rule.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "feature/fast_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "feature/fast.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::fast {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Bits of the lanes of a mask of 32 or 64 lanes.
template <class D, class M>
HWY_INLINE uint64_t MaskBits(D d, M m) {
  uint8_t bits[8] = {};
  hn::StoreMaskBits(d, m, bits);
  uint64_t v;
  __builtin_memcpy(&v, bits, 8);
  return v;
}

template <class D>
void Corners(const uint8_t* p, const int64_t* off, int32_t t, uint64_t* bright, uint64_t* dark) {
  const D d;
  using V = hn::Vec<decltype(d)>;
  const V tv = hn::Set(d, static_cast<uint8_t>(t));
  const V c = hn::LoadU(d, p);
  const V hi = hn::SaturatedAdd(c, tv), lo = hn::SaturatedSub(c, tv);
  // Quick test on the points 0, 4, 8, 12: an arc of nine holds two of them
  // four apart, both of its kind.
  V b[13], k[13];
  for (int i : {0, 4, 8, 12}) {
    const V v = hn::LoadU(d, p + off[i]);
    b[i] = hn::VecFromMask(d, hn::Gt(v, hi));
    k[i] = hn::VecFromMask(d, hn::Lt(v, lo));
  }
  const auto pairs = [](const V* m) {
    return hn::Or(hn::Or(hn::And(m[0], m[4]), hn::And(m[4], m[8])),
                  hn::Or(hn::And(m[8], m[12]), hn::And(m[12], m[0])));
  };
  const V maybeB = pairs(b), maybeK = pairs(k);
  if (hn::AllTrue(d, hn::Eq(hn::Or(maybeB, maybeK), hn::Zero(d)))) {
    *bright = *dark = 0;
    return;
  }
  // Arcs of nine by doubling, one kind at a time: pairs, fours, eights, and
  // two overlapping eights (points i .. i + 8).
  const V flip = hn::Set(d, uint8_t{0x80});
  const hn::RebindToSigned<decltype(d)> ds;
  const auto hiS = hn::BitCast(ds, hn::Xor(hi, flip)), loS = hn::BitCast(ds, hn::Xor(lo, flip));
  const auto arcsOf = [&](bool brighter) {
    V m[16];
    for (int i = 0; i < 16; ++i) {
      const auto v = hn::BitCast(ds, hn::Xor(hn::LoadU(d, p + off[i]), flip));
      m[i] = hn::BitCast(d, hn::VecFromMask(ds, brighter ? hn::Gt(v, hiS) : hn::Lt(v, loS)));
    }
    V t[16];
    for (int i = 0; i < 16; ++i) t[i] = hn::And(m[i], m[(i + 1) & 15]);
    for (int i = 0; i < 16; ++i) m[i] = hn::And(t[i], t[(i + 2) & 15]);
    for (int i = 0; i < 16; ++i) t[i] = hn::And(m[i], m[(i + 4) & 15]);
    V any = hn::And(t[0], t[1]);
    for (int i = 1; i < 16; ++i) any = hn::Or(any, hn::And(t[i], t[(i + 1) & 15]));
    return any;
  };
  const V zero = hn::Zero(d);
  *bright = hn::AllTrue(d, hn::Eq(maybeB, zero)) ? 0 : MaskBits(d, hn::Ne(hn::And(arcsOf(true), maybeB), zero));
  *dark = hn::AllTrue(d, hn::Eq(maybeK, zero)) ? 0 : MaskBits(d, hn::Ne(hn::And(arcsOf(false), maybeK), zero));
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

VectorCorners VectorCornerTests() {
  VectorCorners v;
#if OXV_SIMD_FMA_TARGET
  using Narrow = hn::FixedTag<uint8_t, 32>;
  using Wide = hn::CappedTag<uint8_t, 64>;
  v.narrow = Corners<Narrow>;
  v.wide = Corners<Wide>;
  v.wideLanes = static_cast<int32_t>(hn::Lanes(Wide()));
  if (v.wideLanes < 32) v = VectorCorners{};
#endif
  return v;
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::fast
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::fast {

HWY_EXPORT(VectorCornerTests);

VectorCorners vectorCorners() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorCornerTests)() : VectorCorners{};
}

}  // namespace oxv::fast
#endif
