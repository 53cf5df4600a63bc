// Vector interiors of the 16-bit row-border pass: the formulas of
// row_border.h over many consecutive output elements at once, the same bits
// as the plain interiors.  Three-channel rows need no separation: element i
// takes its taps at i, i + 3, i + 6, ..., so one code serves both layouts.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/pipeline/row_border_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "filter/pipeline/row_border.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pipeline {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Lanes(df) 16-bit elements from p as i32 lanes (sign- or zero-extended).
template <class DI, typename T>
HWY_INLINE hn::Vec<DI> loadWide(DI di, const T* p) {
  const hn::Rebind<T, DI> d16;
  return hn::PromoteTo(di, hn::LoadU(d16, p));
}

template <class DF, typename T>
HWY_INLINE hn::Vec<DF> loadFloat(DF df, const T* p) {
  const hn::RebindToSigned<DF> di;
  return hn::ConvertTo(df, loadWide(di, p));
}

// Clamp to [lo, hi], round under MXCSR, store Lanes(df) 16-bit values.
template <class DF, typename T>
HWY_INLINE void storeRounded(DF df, hn::Vec<DF> v, float lo, float hi, T* out) {
  const hn::Rebind<T, DF> d16;
  v = hn::Min(hn::Max(v, hn::Set(df, lo)), hn::Set(df, hi));
  hn::StoreU(hn::DemoteTo(d16, hn::NearestInt(v)), d16, out);
}

// f32 of the exact sum of k[t] x_t over t0 <= t < t1: in i32 lanes where the
// group cannot leave 32 bits, else each exact i32 product summed in f64
// (exact) and rounded once to f32, as a 64-bit integer converts.
template <class DF, bool kWide, int kCount>
HWY_INLINE hn::Vec<DF> groupSum(DF df, const int16_t* p, int64_t stride, const int16_t* k,
                                int64_t t0, int64_t t1) {
  const hn::RebindToSigned<DF> di;
  const int64_t end = kCount > 0 ? t0 + kCount : t1;
  if constexpr (!kWide) {
    auto acc = hn::Set(di, k[t0]) * loadWide(di, p + t0 * stride);
    for (int64_t t = t0 + 1; t < end; ++t) acc = acc + hn::Set(di, k[t]) * loadWide(di, p + t * stride);
    return hn::ConvertTo(df, acc);
  } else {
    const hn::Rebind<double, DF> dd;
    auto acc = hn::PromoteTo(dd, hn::Set(di, k[t0]) * loadWide(di, p + t0 * stride));
    for (int64_t t = t0 + 1; t < end; ++t)
      acc = acc + hn::PromoteTo(dd, hn::Set(di, k[t]) * loadWide(di, p + t * stride));
    return hn::DemoteTo(df, acc);
  }
}

// ---- block formulas: Lanes(df) outputs from the windows at p + i -----------

template <bool kWide, int kGroup>
struct IntGroups16s {
  template <class DF>
  HWY_INLINE void operator()(DF df, const Coefficients& k, const int16_t* p, int64_t stride,
                             int16_t* out) const {
    auto s = hn::Zero(df);
    int64_t t = 0;
    for (; t < k.groupedTaps; t += k.groupSize)
      s = s + groupSum<DF, kWide, kGroup>(df, p, stride, k.k16s, t, t + k.groupSize);
    for (; t < k.taps; ++t) s = s + groupSum<DF, false, 1>(df, p, stride, k.k16s, t, t + 1);
    storeRounded(df, s * hn::Set(df, k.r), -32768.0f, 32767.0f, out);
  }
};

template <int kTaps>
struct ScaledChain16s {
  template <class DF>
  HWY_INLINE void operator()(DF df, const Coefficients& k, const int16_t* p, int64_t stride,
                             int16_t* out) const {
    const int64_t taps = kTaps > 0 ? kTaps : k.taps;
    auto s = hn::Set(df, k.c[0]) * loadFloat(df, p);
    for (int64_t t = 1; t < taps; ++t)
      s = hn::MulAdd(hn::Set(df, k.c[t]), loadFloat(df, p + t * stride), s);
    storeRounded(df, s, -32768.0f, 32767.0f, out);
  }
};

// Tap t of a 16u block and its coefficient.
template <class DF>
HWY_INLINE hn::Vec<DF> tap(DF df, const uint16_t* p, int64_t stride, int64_t t) {
  return loadFloat(df, p + t * stride);
}
template <class DF>
HWY_INLINE hn::Vec<DF> coef(DF df, const Coefficients& k, int64_t t) {
  return hn::Set(df, k.c[t]);
}
template <class DF>
HWY_INLINE void store16u(DF df, const Coefficients& k, hn::Vec<DF> s, uint16_t* out) {
  storeRounded(df, s * hn::Set(df, k.r), 0.0f, 65535.0f, out);
}

struct Fma3_16u {
  template <class DF>
  HWY_INLINE void operator()(DF df, const Coefficients& k, const uint16_t* p, int64_t stride,
                             uint16_t* out) const {
    const auto p1 = coef(df, k, 1) * tap(df, p, stride, 1);
    const auto t = hn::MulAdd(coef(df, k, 0), tap(df, p, stride, 0), p1);
    store16u(df, k, hn::MulAdd(coef(df, k, 2), tap(df, p, stride, 2), t), out);
  }
};

struct Split5_16u {
  template <class DF>
  HWY_INLINE void operator()(DF df, const Coefficients& k, const uint16_t* p, int64_t stride,
                             uint16_t* out) const {
    const auto u = hn::MulAdd(coef(df, k, 2), tap(df, p, stride, 2), coef(df, k, 3) * tap(df, p, stride, 3));
    auto t = hn::MulAdd(coef(df, k, 0), tap(df, p, stride, 0), coef(df, k, 1) * tap(df, p, stride, 1));
    t = hn::MulAdd(coef(df, k, 4), tap(df, p, stride, 4), t);
    store16u(df, k, u + t, out);
  }
};

struct Leading5_16u {
  template <class DF>
  HWY_INLINE void operator()(DF df, const Coefficients& k, const uint16_t* p, int64_t stride,
                             uint16_t* out) const {
    auto t = hn::MulAdd(coef(df, k, 0), tap(df, p, stride, 0), coef(df, k, 1) * tap(df, p, stride, 1));
    t = hn::MulAdd(coef(df, k, 2), tap(df, p, stride, 2), t);
    t = hn::MulAdd(coef(df, k, 3), tap(df, p, stride, 3), t);
    t = hn::MulAdd(coef(df, k, 4), tap(df, p, stride, 4), t);
    store16u(df, k, t, out);
  }
};

struct Groups6_16u {
  template <class DF>
  HWY_INLINE void operator()(DF df, const Coefficients& k, const uint16_t* p, int64_t stride,
                             uint16_t* out) const {
    const int64_t groups = sixTapGroups(k.taps);
    auto s = hn::Zero(df);
    for (int64_t g = 0; g < groups; ++g) {
      const int64_t b = 6 * g;
      auto t = coef(df, k, b + 1) * tap(df, p, stride, b + 1);
      t = hn::MulAdd(coef(df, k, b), tap(df, p, stride, b), t);
      for (int64_t u = b + 2; u < b + 6; ++u) t = hn::MulAdd(coef(df, k, u), tap(df, p, stride, u), t);
      s = s + t;
    }
    for (int64_t u = 6 * groups; u < k.taps; ++u) s = hn::MulAdd(coef(df, k, u), tap(df, p, stride, u), s);
    store16u(df, k, s, out);
  }
};

struct Chain16u {
  template <class DF>
  HWY_INLINE void operator()(DF df, const Coefficients& k, const uint16_t* p, int64_t stride,
                             uint16_t* out) const {
    auto s = hn::Zero(df);
    for (int64_t t = 0; t < k.taps; ++t) s = hn::MulAdd(coef(df, k, t), tap(df, p, stride, t), s);
    store16u(df, k, s, out);
  }
};

#if OXV_SIMD_FMA_TARGET
#include "frame/round_current-inl.h"

// 8u source, 16s output: Lanes(d16) outputs at once.  The taps go in pairs
// (t, t + 1): the two sample rows interleaved as 16-bit words against the
// coefficient pair, multiplied and added pairwise into exact i32 sums (an
// odd last tap pairs with a zero coefficient); f32 of each sum times r.
// The interleave and the pack both work per 128-bit block, so the packed
// words come out in output order.  The clamp keeps the top (32767); the
// pack's saturation does the bottom (|sum| < 2^31 and |r| <= 1, so every
// product converts without overflow).  Up to kHeldPairs pairs are held in
// registers for the whole interior (kTaps: their count known at compile
// time), longer kernels set each pair per block.
constexpr int64_t kHeldPairs = 8;

template <class D16, int kTaps>
struct RoundedSum8u16s {
  using V16 = hn::Vec<D16>;
  static size_t outputs() { return hn::Lanes(D16()); }
  static V16 pair(int16_t c0, int16_t c1) {
    const hn::RepartitionToWide<D16> d32;
    const uint32_t word = static_cast<uint16_t>(c0) | (uint32_t{static_cast<uint16_t>(c1)} << 16);
    return hn::BitCast(D16(), hn::Set(d32, static_cast<int32_t>(word)));
  }
  // c[j]: the pair of taps 2j and 2j + 1 (0 past the last tap).
  static void holdPairs(const Coefficients& k, V16* c) {
    for (int64_t t = 0; t < k.taps; t += 2) c[t / 2] = pair(k.k16s[t], t + 1 < k.taps ? k.k16s[t + 1] : 0);
  }
  // held: the pairs of holdPairs, or null to set them from k.
  HWY_INLINE void operator()(const Coefficients& k, const V16* held, const uint8_t* p, int64_t stride,
                             int16_t* out) const {
    const D16 d16;
    const hn::Rebind<uint8_t, D16> d8;
    const hn::RepartitionToWide<D16> d32;
    const hn::Repartition<float, D16> df;
    const int64_t taps = kTaps > 0 ? kTaps : k.taps;
    auto samples = [&](int64_t t) { return hn::PromoteTo(d16, hn::LoadU(d8, p + t * stride)); };
    auto coef = [&](int64_t t) {
      return held != nullptr ? held[t / 2] : pair(k.k16s[t], t + 1 < taps ? k.k16s[t + 1] : 0);
    };
    auto lo0 = hn::Zero(d32), lo1 = hn::Zero(d32), hi0 = hn::Zero(d32), hi1 = hn::Zero(d32);
    int64_t t = 0;
    for (; t + 1 < taps; t += 2) {
      const auto a = samples(t), b = samples(t + 1);
      const auto c = coef(t);
      lo0 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveLower(d16, a, b), c, lo0, lo1);
      hi0 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveUpper(d16, a, b), c, hi0, hi1);
    }
    if (t < taps) {
      const auto a = samples(t), z = hn::Zero(d16);
      const auto c = coef(t);
      lo0 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveLower(d16, a, z), c, lo0, lo1);
      hi0 = hn::ReorderWidenMulAccumulate(d32, hn::InterleaveUpper(d16, a, z), c, hi0, hi1);
    }
    const auto r = hn::Set(df, k.r);
    const auto upper = hn::Set(df, 32767.0f);
    const auto lo = hn::Min(hn::ConvertTo(df, hn::RearrangeToOddPlusEven(lo0, lo1)) * r, upper);
    const auto hi = hn::Min(hn::ConvertTo(df, hn::RearrangeToOddPlusEven(hi0, hi1)) * r, upper);
    hn::StoreU(hn::ReorderDemote2To(d16, RoundCurrent(lo), RoundCurrent(hi)), d16, out);
  }
};

// Full vectors, then 16-output blocks, then one 16-output block ending at
// the last output (it recomputes a few outputs with the same bits).
template <int kTaps>
HWY_INLINE void RoundedSumRow8u16s(const Coefficients& k, const uint8_t* src, int16_t* dst, int64_t count,
                                   int64_t stride) {
  using Wide = RoundedSum8u16s<hn::ScalableTag<int16_t>, kTaps>;
  using Block = RoundedSum8u16s<hn::FixedTag<int16_t, 16>, kTaps>;
  const Wide wide;
  const Block block;
  const bool hold = k.taps <= 2 * kHeldPairs;
  typename Wide::V16 wideHeld[kHeldPairs];
  typename Block::V16 blockHeld[kHeldPairs];
  if (hold) {
    Wide::holdPairs(k, wideHeld);
    Block::holdPairs(k, blockHeld);
  }
  const int64_t n = static_cast<int64_t>(Block::outputs());
  const int64_t nw = static_cast<int64_t>(Wide::outputs());
  int64_t i = 0;
  for (; i + nw <= count; i += nw) wide(k, hold ? wideHeld : nullptr, src + i, stride, dst + i);
  for (; i + n <= count; i += n) block(k, hold ? blockHeld : nullptr, src + i, stride, dst + i);
  if (i < count) block(k, hold ? blockHeld : nullptr, src + count - n, stride, dst + count - n);
}
#endif  // OXV_SIMD_FMA_TARGET

// ---- the interior loop ---------------------------------------------------------
// Whole blocks, then one block ending at the last output (it recomputes a
// few outputs with the same bits) so that no load passes the row; a row
// shorter than one block goes element by element.
template <Formula F, class DF, class Block>
HWY_INLINE void interior(DF df, const Coefficients& k, const EvalSrc<F>* src, EvalDst<F>* dst,
                         int64_t count, int64_t stride, Block block) {
  const int64_t n = static_cast<int64_t>(hn::Lanes(df));
  if (count < n) {
    for (int64_t i = 0; i < count; ++i) dst[i] = Eval<F>::at(k, src + i, stride);
    return;
  }
  int64_t i = 0;
  for (; i + n <= count; i += n) block(df, k, src + i, stride, dst + i);
  if (i < count) block(df, k, src + count - n, stride, dst + count - n);
}

void Interior16s(Formula f, const Coefficients& k, const int16_t* src, int16_t* dst, int64_t count,
                 int64_t stride) {
  const hn::ScalableTag<float> df;
  if (f == Formula::ScaledChain16s) {
    constexpr Formula F = Formula::ScaledChain16s;
    if (k.taps == 3) return interior<F>(df, k, src, dst, count, stride, ScaledChain16s<3>());
    if (k.taps == 5) return interior<F>(df, k, src, dst, count, stride, ScaledChain16s<5>());
    return interior<F>(df, k, src, dst, count, stride, ScaledChain16s<0>());
  }
  constexpr Formula F = Formula::IntGroups16s;
  if (k.wideGroups) {
    // f64 group sums: as many f32 lanes as there are f64 lanes.
    const hn::Rebind<float, hn::ScalableTag<double>> dfw;
    return interior<F>(dfw, k, src, dst, count, stride, IntGroups16s<true, 0>());
  }
  const bool whole = k.groupSize == k.taps;
  if (whole && k.taps == 3) return interior<F>(df, k, src, dst, count, stride, IntGroups16s<false, 3>());
  if (whole && k.taps == 5) return interior<F>(df, k, src, dst, count, stride, IntGroups16s<false, 5>());
  if (k.groupSize == 4) return interior<F>(df, k, src, dst, count, stride, IntGroups16s<false, 4>());
  return interior<F>(df, k, src, dst, count, stride, IntGroups16s<false, 0>());
}

void Interior16u(Formula f, const Coefficients& k, const uint16_t* src, uint16_t* dst, int64_t count,
                 int64_t stride) {
  const hn::ScalableTag<float> df;
  switch (f) {
    case Formula::Fma3_16u:
      return interior<Formula::Fma3_16u>(df, k, src, dst, count, stride, Fma3_16u());
    case Formula::Split5_16u:
      return interior<Formula::Split5_16u>(df, k, src, dst, count, stride, Split5_16u());
    case Formula::Leading5_16u:
      return interior<Formula::Leading5_16u>(df, k, src, dst, count, stride, Leading5_16u());
    case Formula::Groups6_16u:
      return interior<Formula::Groups6_16u>(df, k, src, dst, count, stride, Groups6_16u());
    default:
      return interior<Formula::Chain16u>(df, k, src, dst, count, stride, Chain16u());
  }
}

void Interior8u16s(const Coefficients& k, const uint8_t* src, int16_t* dst, int64_t count,
                   int64_t stride) {
  constexpr Formula F = Formula::RoundedSum8u16s;
#if OXV_SIMD_FMA_TARGET
  if (k.wideGroups || count < 16) return interiorPlain<F>(k, src, dst, count, stride);
  switch (k.taps) {
    case 3:
      return RoundedSumRow8u16s<3>(k, src, dst, count, stride);
    case 5:
      return RoundedSumRow8u16s<5>(k, src, dst, count, stride);
    case 7:
      return RoundedSumRow8u16s<7>(k, src, dst, count, stride);
    case 9:
      return RoundedSumRow8u16s<9>(k, src, dst, count, stride);
    case 11:
      return RoundedSumRow8u16s<11>(k, src, dst, count, stride);
    case 13:
      return RoundedSumRow8u16s<13>(k, src, dst, count, stride);
    case 15:
      return RoundedSumRow8u16s<15>(k, src, dst, count, stride);
    default:
      return RoundedSumRow8u16s<0>(k, src, dst, count, stride);
  }
#else
  interiorPlain<F>(k, src, dst, count, stride);
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pipeline
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pipeline {

HWY_EXPORT(Interior16s);
HWY_EXPORT(Interior16u);
HWY_EXPORT(Interior8u16s);

void interiorVector_16s(Formula f, const Coefficients& k, const int16_t* src, int16_t* dst,
                        int64_t count, int64_t stride) {
  HWY_DYNAMIC_DISPATCH(Interior16s)(f, k, src, dst, count, stride);
}

void interiorVector_16u(Formula f, const Coefficients& k, const uint16_t* src, uint16_t* dst,
                        int64_t count, int64_t stride) {
  HWY_DYNAMIC_DISPATCH(Interior16u)(f, k, src, dst, count, stride);
}

void interiorVector_8u16s(const Coefficients& k, const uint8_t* src, int16_t* dst, int64_t count,
                          int64_t stride) {
  HWY_DYNAMIC_DISPATCH(Interior8u16s)(k, src, dst, count, stride);
}

}  // namespace oxv::pipeline
#endif  // HWY_ONCE
