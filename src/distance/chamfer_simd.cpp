// Chamfer row kernels across many pixels at once, compiled once per target.
//
// Forward rows: the candidates of a group of four that do not depend on the
// pixel left of the group (the rows above and the zero run) are formed for
// whole vectors and stored in the row; then each group takes its chain from
// the left, L + step[i], one group after the other (chainGroup).  Backward
// rows: the candidates from the rows below and the pixel's own value are
// formed for whole vectors; then the chain from the right, d(x+1) + a, runs
// pixel by pixel, except over vectors in which no pixel is lowered by its
// right neighbour's value as it stands, where nothing can change.  Lanes
// hold the output type: float sums, or saturating u16 / u8 sums of weights
// capped at the top value, which give the plain kernels' bits.  Single
// pixels, the ends of rows and the remainders go through the plain rules, so
// nothing past a row is touched, and the 8u forms may share their planes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "distance/chamfer_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "distance/chamfer_kernels.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::distance {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

template <class Out>
using Tag = hn::ScalableTag<Out>;

template <class D, class Vec>
HWY_INLINE Vec AddW(D, Vec x, Vec w) {
  if constexpr (hwy::IsFloat<hn::TFromD<D>>())
    return hn::Add(x, w);
  else
    return hn::SaturatedAdd(x, w);
}

template <class Out>
HWY_INLINE Out lane(typename Arith<Out>::V v) {
  using A = Arith<Out>;
  return A::store(v);
}

// Masks of s[p] == 0 over the lanes of d.
template <class D>
HWY_INLINE hn::Mask<D> ZeroAt(D d, const uint8_t* s) {
  using T = hn::TFromD<D>;
  if constexpr (sizeof(T) == 1) {
    return hn::Eq(hn::LoadU(d, s), hn::Zero(d));
  } else {
    const hn::RebindToUnsigned<D> du;
    const hn::Rebind<uint8_t, decltype(du)> d8;
    const auto wide = hn::PromoteTo(du, hn::LoadU(d8, s));
    return hn::RebindMask(d, hn::Eq(wide, hn::Zero(du)));
  }
}

// The zero-run candidate of each lane for groups of four that start at
// lane 0 (the vector starts at a group).
template <class Out>
struct ZeroRunVec {
  using D = Tag<Out>;
  using Vec = hn::Vec<D>;
  Vec far, m1, m2, m3;
  hn::Mask<D> k1, k2, k3;
  explicit ZeroRunVec(const ZeroRunTable<typename Arith<Out>::V>& t) {
    const D d;
    // The table's entry with a seed in lane 0 holds 0, a, a + a, a*3.
    far = hn::Set(d, lane<Out>(t.lane[0][0]));
    m1 = hn::Set(d, lane<Out>(t.lane[1][1]));
    m2 = hn::Set(d, lane<Out>(t.lane[1][2]));
    m3 = hn::Set(d, lane<Out>(t.lane[1][3]));
    const hn::RebindToUnsigned<D> du;
    using U = hn::TFromD<decltype(du)>;
    const auto k = hn::And(hn::Iota(du, 0), hn::Set(du, U(3)));
    k1 = hn::RebindMask(d, hn::Gt(k, hn::Zero(du)));
    k2 = hn::RebindMask(d, hn::Gt(k, hn::Set(du, U(1))));
    k3 = hn::RebindMask(d, hn::Eq(k, hn::Set(du, U(3))));
  }
  HWY_INLINE Vec At(const uint8_t* s) const {
    const D d;
    Vec z = far;
    z = hn::IfThenElse(hn::And(k3, ZeroAt(d, s - 3)), m3, z);
    z = hn::IfThenElse(hn::And(k2, ZeroAt(d, s - 2)), m2, z);
    z = hn::IfThenElse(hn::And(k1, ZeroAt(d, s - 1)), m1, z);
    return hn::IfThenZeroElse(ZeroAt(d, s), z);
  }
};

// The groups of a forward row from x = 4 up to gEnd (a multiple of four
// past 4): W_i = min(U_i, zero run) for whole vectors, then by group for the
// rest, then the chains.  U(p) forms one pixel's candidates from the rows
// above (vector and scalar forms).
template <class Out, class VecU, class ScalarU>
HWY_INLINE void forwardGroups(const uint8_t* s, Out* d, int64_t gEnd,
                              const ZeroRunTable<typename Arith<Out>::V>& t, VecU vecU,
                              ScalarU scalarU) {
  using A = Arith<Out>;
  const Tag<Out> dv;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dv));
  const ZeroRunVec<Out> zr(t);
  int64_t x = 4;
  for (; x + N <= gEnd; x += N) hn::StoreU(hn::Min(vecU(x), zr.At(s + x)), dv, d + x);
  for (; x < gEnd; x += 4) {
    const auto* z = t.lane[zeroMask4<typename A::V>(s + x)];
    for (int i = 0; i < 4; ++i) d[x + i] = A::store(A::mn(scalarU(x + i), z[i]));
  }
  for (x = 4; x < gEnd; x += 4) plain::chainGroup(d, x, t.step);
}

template <class Out, class V = typename Arith<Out>::V>
void ForwardCross(const uint8_t* s, const Out* up, Out* d, int64_t w, V a,
                  const ZeroRunTable<V>& t) {
  using A = Arith<Out>;
  const Tag<Out> dv;
  const auto va = hn::Set(dv, lane<Out>(a));
  d[0] = s[0] == 0 ? Out(0) : A::store(A::add(A::load(up[0]), a));
  int64_t x = 1;
  for (; x <= 3 && x < w; ++x) plain::singleCross(s, up, d, x, a);
  const int64_t gEnd = x < 4 ? 4 : 4 + (w - 4) / 4 * 4;
  forwardGroups<Out>(
      s, d, gEnd, t, [&](int64_t p) { return AddW(dv, hn::LoadU(dv, up + p), va); },
      [&](int64_t p) { return A::add(A::load(up[p]), a); });
  for (x = gEnd > 4 ? gEnd : x; x < w; ++x) plain::singleCross(s, up, d, x, a);
}

template <class Out, class V = typename Arith<Out>::V>
void Forward8(const uint8_t* s, const Out* up, Out* d, int64_t w, V a, V b,
              const ZeroRunTable<V>& t) {
  using A = Arith<Out>;
  const Tag<Out> dv;
  const auto va = hn::Set(dv, lane<Out>(a)), vb = hn::Set(dv, lane<Out>(b));
  auto u = [&](int64_t i) { return A::load(up[i]); };
  d[0] = s[0] == 0 ? Out(0) : A::store(A::mn(A::add(u(0), a), A::add(u(1), b)));
  int64_t x = 1;
  for (; x <= 3 && x <= w - 2; ++x) plain::single8(s, up, d, x, a, b);
  const int64_t gEnd = x < 4 ? 4 : 4 + (w - 5) / 4 * 4;
  forwardGroups<Out>(
      s, d, gEnd, t,
      [&](int64_t p) {
        const auto side = hn::Min(hn::LoadU(dv, up + p - 1), hn::LoadU(dv, up + p + 1));
        return hn::Min(AddW(dv, hn::LoadU(dv, up + p), va), AddW(dv, side, vb));
      },
      [&](int64_t p) {
        return A::mn(A::add(u(p), a), A::add(A::mn(u(p - 1), u(p + 1)), b));
      });
  for (x = gEnd > 4 ? gEnd : x; x <= w - 2; ++x) plain::single8(s, up, d, x, a, b);
  const int64_t e = w - 1;
  d[e] = s[e] == 0 ? Out(0)
                   : A::store(A::mn(A::add(A::mn(u(e), A::load(d[e - 1])), a), A::add(u(e - 1), b)));
}

template <class Out, class V = typename Arith<Out>::V>
void Forward5x5(const uint8_t* s, const Out* up2, const Out* up1, Out* d, int64_t w, V a, V bp,
                V c, const ZeroRunTable<V>& t) {
  using A = Arith<Out>;
  const Tag<Out> dv;
  const auto va = hn::Set(dv, lane<Out>(a)), vb = hn::Set(dv, lane<Out>(bp)),
             vc = hn::Set(dv, lane<Out>(c));
  auto single = [&](int64_t i) {
    d[i] = s[i] == 0 ? Out(0) : A::store(plain::forward5x5Pixel(up2, up1, d, i, w, a, bp, c));
  };
  for (int64_t x = 0; x <= 3; ++x) single(x);
  const int64_t gEnd = w >= 10 ? 4 + (w - 6) / 4 * 4 : 4;
  forwardGroups<Out>(
      s, d, gEnd, t,
      [&](int64_t p) {
        auto v = AddW(dv, hn::LoadU(dv, up1 + p), va);
        const auto kn = hn::Min(hn::Min(hn::LoadU(dv, up1 + p - 2), hn::LoadU(dv, up1 + p + 2)),
                                hn::Min(hn::LoadU(dv, up2 + p - 1), hn::LoadU(dv, up2 + p + 1)));
        v = hn::Min(v, AddW(dv, kn, vc));
        const auto dg = hn::Min(hn::LoadU(dv, up1 + p - 1), hn::LoadU(dv, up1 + p + 1));
        return hn::Min(v, AddW(dv, dg, vb));
      },
      [&](int64_t p) {
        V v = A::add(A::load(up1[p]), a);
        const V kn = A::mn(A::mn(A::load(up1[p - 2]), A::load(up1[p + 2])),
                           A::mn(A::load(up2[p - 1]), A::load(up2[p + 1])));
        v = A::mn(v, A::add(kn, c));
        return A::mn(v, A::add(A::mn(A::load(up1[p - 1]), A::load(up1[p + 1])), bp));
      });
  for (int64_t x = gEnd; x < w; ++x) single(x);
}

// The chain from the right over a row whose other candidates are in d:
// d(x) = min(d(x), d(x+1) + a) for x = w - 2 down to 0.
template <class Out, class V = typename Arith<Out>::V>
HWY_INLINE void backwardChain(Out* d, int64_t w, V a) {
  using A = Arith<Out>;
  const Tag<Out> dv;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dv));
  const auto va = hn::Set(dv, lane<Out>(a));
  int64_t x = w - 2;
  auto step = [&](int64_t i) {
    d[i] = A::store(A::mn(A::load(d[i]), A::add(A::load(d[i + 1]), a)));
  };
  for (; x - N + 1 >= 0; x -= N) {
    const auto v = hn::LoadU(dv, d + x - N + 1);
    const auto right = AddW(dv, hn::LoadU(dv, d + x - N + 2), va);
    if (hn::AllFalse(dv, hn::Lt(right, v))) continue;
    for (int64_t i = x; i > x - N; --i) step(i);
  }
  for (; x >= 0; --x) step(x);
}

template <class Out, class V = typename Arith<Out>::V>
void BackwardCross(Out* d, const Out* dn, int64_t w, V a) {
  using A = Arith<Out>;
  const Tag<Out> dv;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dv));
  const auto va = hn::Set(dv, lane<Out>(a));
  int64_t x = 0;
  for (; x + N <= w; x += N)
    hn::StoreU(hn::Min(hn::LoadU(dv, d + x), AddW(dv, hn::LoadU(dv, dn + x), va)), dv, d + x);
  for (; x < w; ++x) d[x] = A::store(A::mn(A::load(d[x]), A::add(A::load(dn[x]), a)));
  backwardChain(d, w, a);
}

template <class Out, class V = typename Arith<Out>::V>
void Backward8(Out* d, const Out* dn, int64_t w, V a, V b) {
  using A = Arith<Out>;
  const Tag<Out> dv;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dv));
  const auto va = hn::Set(dv, lane<Out>(a)), vb = hn::Set(dv, lane<Out>(b));
  auto n = [&](int64_t i) { return A::load(dn[i]); };
  auto below = [&](int64_t i) {
    V v = A::mn(A::load(d[i]), A::add(n(i), a));
    if (i >= 1) v = A::mn(v, A::add(n(i - 1), b));
    if (i + 1 < w) v = A::mn(v, A::add(n(i + 1), b));
    d[i] = A::store(v);
  };
  below(0);
  int64_t x = 1;
  for (; x + N <= w - 1; x += N) {
    const auto side = hn::Min(hn::LoadU(dv, dn + x - 1), hn::LoadU(dv, dn + x + 1));
    const auto v = hn::Min(hn::LoadU(dv, d + x),
                           hn::Min(AddW(dv, hn::LoadU(dv, dn + x), va), AddW(dv, side, vb)));
    hn::StoreU(v, dv, d + x);
  }
  for (; x < w; ++x) below(x);
  backwardChain(d, w, a);
}

template <class Out, class V = typename Arith<Out>::V>
void Backward5x5(Out* d, const Out* dn1, const Out* dn2, int64_t w, V a, V bp, V c) {
  using A = Arith<Out>;
  const Tag<Out> dv;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dv));
  const auto va = hn::Set(dv, lane<Out>(a)), vb = hn::Set(dv, lane<Out>(bp)),
             vc = hn::Set(dv, lane<Out>(c));
  auto below = [&](int64_t x) { plain::backward5x5Pixel<false>(d, dn1, dn2, x, w, a, bp, c); };
  below(0);
  below(1);
  int64_t x = 2;
  for (; x + N <= w - 2; x += N) {
    auto v = hn::Min(hn::LoadU(dv, d + x), AddW(dv, hn::LoadU(dv, dn1 + x), va));
    const auto kn = hn::Min(hn::Min(hn::LoadU(dv, dn1 + x - 2), hn::LoadU(dv, dn1 + x + 2)),
                            hn::Min(hn::LoadU(dv, dn2 + x - 1), hn::LoadU(dv, dn2 + x + 1)));
    v = hn::Min(v, AddW(dv, kn, vc));
    const auto dg = hn::Min(hn::LoadU(dv, dn1 + x - 1), hn::LoadU(dv, dn1 + x + 1));
    hn::StoreU(hn::Min(v, AddW(dv, dg, vb)), dv, d + x);
  }
  for (; x < w; ++x) below(x);
  backwardChain(d, w, a);
}

template <class Out>
const RowKernels<Out> kVectorKernels = {ForwardCross<Out>, Forward8<Out>, BackwardCross<Out>,
                                        Backward8<Out>,    Forward5x5<Out>, Backward5x5<Out>};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

const RowKernels<float>* VectorKernels32f() {
#if OXV_SIMD_FMA_TARGET
  return &kVectorKernels<float>;
#else
  return nullptr;
#endif
}
const RowKernels<uint16_t>* VectorKernels16u() {
#if OXV_SIMD_FMA_TARGET
  return &kVectorKernels<uint16_t>;
#else
  return nullptr;
#endif
}
const RowKernels<uint8_t>* VectorKernels8u() {
#if OXV_SIMD_FMA_TARGET
  return &kVectorKernels<uint8_t>;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::distance
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::distance {

HWY_EXPORT(VectorKernels32f);
HWY_EXPORT(VectorKernels16u);
HWY_EXPORT(VectorKernels8u);

template <class Out>
const RowKernels<Out>& rowKernels() {
  const RowKernels<Out>* vector = nullptr;
  if (simd::enabled()) {
    if constexpr (sizeof(Out) == 4)
      vector = HWY_DYNAMIC_DISPATCH(VectorKernels32f)();
    else if constexpr (sizeof(Out) == 2)
      vector = HWY_DYNAMIC_DISPATCH(VectorKernels16u)();
    else
      vector = HWY_DYNAMIC_DISPATCH(VectorKernels8u)();
  }
  return vector != nullptr ? *vector : plain::kRowKernels<Out>;
}

template const RowKernels<float>& rowKernels<float>();
template const RowKernels<uint16_t>& rowKernels<uint16_t>();
template const RowKernels<uint8_t>& rowKernels<uint8_t>();

}  // namespace oxv::distance
#endif
