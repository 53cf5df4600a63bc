// FAST-N keypoints: the segment test of a run of centres (radius 3, N = 9),
// 32 or 64 centres a block, with saturating byte arithmetic.  A ring point is
// bright when I - min(255, Ip + t) saturates above zero and dark when
// max(0, Ip - t) - I does: exactly the integer tests of the pixel rule.  An
// arc of nine then is an arc whose smallest such difference is not zero.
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
HWY_INLINE bool AllZero(D d, hn::Vec<D> v) {
  return hn::AllTrue(d, hn::Eq(v, hn::Zero(d)));
}

// The bright and dark differences of the ring points of one block.
template <class D>
struct Ring {
  using V = hn::Vec<D>;
  const uint8_t* p;
  const int64_t* off;
  V hi, lo;
  HWY_INLINE V bright(D d, int i) const { return hn::SaturatedSub(hn::LoadU(d, p + off[i]), hi); }
  HWY_INLINE V dark(D d, int i) const { return hn::SaturatedSub(lo, hn::LoadU(d, p + off[i])); }
  // Any arc of nine holds two points four apart of each class i mod 4:
  // not zero where one of i, i + 8 and one of i + 4, i + 12 are of the kind.
  template <bool kBright>
  HWY_INLINE V pairs(D d, int i) const {
    const auto at = [&](int k) { return kBright ? bright(d, k) : dark(d, k); };
    return hn::Min(hn::Max(at(i), at(i + 8)), hn::Max(at(i + 4), at(i + 12)));
  }
  // Over the arcs of nine, the largest of the arc's smallest difference:
  // not zero where the centre has an arc of the kind.  Arcs of two, four and
  // eight by doubling, then two overlapping eights.
  template <bool kBright>
  HWY_INLINE V arcs(D d) const {
    V a[16], b[16];
    for (int i = 0; i < 16; ++i) a[i] = kBright ? bright(d, i) : dark(d, i);
    for (int i = 0; i < 16; ++i) b[i] = hn::Min(a[i], a[(i + 1) & 15]);
    for (int i = 0; i < 16; ++i) a[i] = hn::Min(b[i], b[(i + 2) & 15]);
    for (int i = 0; i < 16; ++i) b[i] = hn::Min(a[i], a[(i + 4) & 15]);
    V any = hn::Min(b[0], b[1]);
    for (int i = 1; i < 16; ++i) any = hn::Max(any, hn::Min(b[i], b[(i + 1) & 15]));
    return any;
  }
};

// Bits of centres s .. s + 63 into the words.
HWY_INLINE void PutBits(uint64_t bits, int64_t s, uint64_t* words) {
  if (bits == 0) return;
  const int sh = static_cast<int>(s & 63);
  words[s >> 6] |= bits << sh;
  if (sh != 0 && (bits >> (64 - sh)) != 0) words[(s >> 6) + 1] |= bits >> (64 - sh);
}

// The corners among the centres p[s .. s + lanes - 1], and their scores
// when asked.  Classes 0 and 2 first, then 1 and 3, then the arcs where all
// four pass.  The smallest difference of the best arc is its score less t.
template <class D>
HWY_INLINE void BlockAt(D d, const uint8_t* p, int64_t s, const int64_t* off, hn::Vec<D> tv,
                        uint64_t* bright, uint64_t* dark, uint8_t* score) {
  const hn::Vec<D> c = hn::LoadU(d, p + s);
  const Ring<D> r{p + s, off, hn::SaturatedAdd(c, tv), hn::SaturatedSub(c, tv)};
  auto b = hn::Min(r.template pairs<true>(d, 0), r.template pairs<true>(d, 2));
  auto k = hn::Min(r.template pairs<false>(d, 0), r.template pairs<false>(d, 2));
  if (AllZero(d, hn::Or(b, k))) return;
  b = hn::Min(b, hn::Min(r.template pairs<true>(d, 1), r.template pairs<true>(d, 3)));
  k = hn::Min(k, hn::Min(r.template pairs<false>(d, 1), r.template pairs<false>(d, 3)));
  if (AllZero(d, hn::Or(b, k))) return;
  const auto zero = hn::Zero(d);
  const auto arcB = AllZero(d, b) ? zero : r.template arcs<true>(d);
  const auto arcK = AllZero(d, k) ? zero : r.template arcs<false>(d);
  PutBits(MaskBits(d, hn::Ne(arcB, zero)), s, bright);
  PutBits(MaskBits(d, hn::Ne(arcK, zero)), s, dark);
  // No centre has arcs of both kinds (they would need eighteen points).
  if (score != nullptr) hn::StoreU(hn::Add(hn::Max(arcB, arcK), tv), d, score + s);
}

void RowCorners(const uint8_t* p, int64_t n, const int64_t* off, int32_t t, uint64_t* bright,
                uint64_t* dark, uint8_t* score) {
  const int64_t words = (n + 63) >> 6;
  for (int64_t w = 0; w < words; ++w) bright[w] = dark[w] = 0;
  const hn::CappedTag<uint8_t, 64> dw;
  const hn::FixedTag<uint8_t, 32> dn;
  const int64_t wide = static_cast<int64_t>(hn::Lanes(dw));
  const auto tw = hn::Set(dw, static_cast<uint8_t>(t));
  const auto tn = hn::Set(dn, static_cast<uint8_t>(t));
  int64_t s = 0;
  for (; s + wide <= n; s += wide) BlockAt(dw, p, s, off, tw, bright, dark, score);
  for (; s + 32 <= n; s += 32) BlockAt(dn, p, s, off, tn, bright, dark, score);
  // The last block overlaps the one before it: its centres test the same.
  if (s < n) BlockAt(dn, p, n - 32, off, tn, bright, dark, score);
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

RowCornersFn VectorRowCorners() {
#if OXV_SIMD_FMA_TARGET
  if (hn::Lanes(hn::CappedTag<uint8_t, 64>()) >= 32) return RowCorners;
#endif
  return nullptr;
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::fast
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::fast {

HWY_EXPORT(VectorRowCorners);

RowCornersFn vectorCorners() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorRowCorners)() : nullptr;
}

}  // namespace oxv::fast
#endif
