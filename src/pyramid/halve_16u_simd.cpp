// Pyramids: the row passes of the 16u one-pass halving across eight
// elements at a time, compiled once per target; each element goes through
// exactly the operations of the plain passes (halve_16u.h, smooth_16u.h),
// except the horizontal sums, which reach the same i32 values modulo 2^32
// (the plain pass wraps there too) by other products: each is one pmaddwd
// per entry of an even pixel (or channel) and the odd one after it, biased
// to i16, each applying a pair of taps.
//
// One channel: a vector of 16 pixels read as eight 32-bit lanes holds eight
// such entries, so the sums at pixels 2j .. 2j + 14 come from a few loads
// at even offsets.  Three channels: the strip's pixels are first split into
// entries of an even pixel's channel and the odd pixel's after it (with
// mirrored margins), whose sums then read entries 0, 3, 6, ... apart.  Row ends, leftovers and the destination elements
// under the second rounding rule run the plain per-element code.
//
// The radius is a template argument for 3, 5 and 7 taps (taps hoisted into
// registers) and 0 for any other size (read at run time).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/halve_16u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "frame/request_ahead.h"
#include "frame/simd.h"
#include "pyramid/halve_16u.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid {
namespace HWY_NAMESPACE {
#include "pyramid/pyramid_simd-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {

using DU16 = hn::Rebind<uint16_t, DI>;       // 8 lanes
using D16 = hn::Repartition<uint16_t, DI>;   // 16 lanes, the same bytes as DI

constexpr int64_t kLanes = 8;

#include "pyramid/smooth_int_vector-inl.h"

// The float taps of the vertical pass, as vectors for a radius known here
// (kR > 0), read per use otherwise.
template <int32_t kR>
struct TapVectors {
  VF tf[kR + 1];
  const Taps16u& taps;
  explicit TapVectors(const Taps16u& tp) : taps(tp) {
    for (int32_t d = 0; d <= kR; ++d) tf[d] = hn::Set(DF(), tp.tapF(d));
  }
  int32_t radius() const { return kR > 0 ? kR : taps.R; }
  VF tapF(int32_t d) const { return kR > 0 ? tf[d] : hn::Set(DF(), taps.tapF(d)); }
};

// ---- horizontal: tap pairs ---------------------------------------------------------------
// Both passes read a row as entries of two u16, a pixel 2i (or its channel)
// and pixel 2i + 1 after it, each less 2^15 (as i16), so that one pmaddwd
// forms the products of a tap pair with an entry (exact; the 2^15 terms are
// added back as one constant, and every sum agrees with the plain pass's
// modulo 2^32, where that wraps too).
inline constexpr uint16_t kBias = 0x8000;

// The tap pairs of the entries k away (k = -M .. R / 2, M = ceil(R / 2)):
// the even pixel lies 2k pixels away, the odd one 2k + 1 (taps beyond R:
// 0), as the i32 lanes pmaddwd reads; and the bias terms added back,
// 2^15 (t0 + 2 t1 + ... + 2 tR) modulo 2^32.  kR > 0: the radius known,
// the pairs hoisted into registers.
template <int32_t kR>
struct PairTaps {
  VI pair[kR > 0 ? kR + 1 : 1];
  VI bias;
  const Taps16u& taps;
  explicit PairTaps(const Taps16u& t) : taps(t) {
    uint32_t sum = static_cast<uint32_t>(t.tap(0));
    for (int32_t j = 1; j <= t.R; ++j) sum += 2u * static_cast<uint32_t>(t.tap(j));
    bias = hn::Set(DI(), static_cast<int32_t>(sum * 32768u));
    if constexpr (kR > 0)
      for (int32_t k = -first(); k <= kR / 2; ++k) pair[k + first()] = at(k);
  }
  int32_t radius() const { return kR > 0 ? kR : taps.R; }
  int32_t first() const { return (radius() + 1) / 2; }
  VI at(int32_t k) const {
    auto tap = [&](int32_t off) {
      if (off < 0) off = -off;
      return off <= radius() ? taps.tap(off) : 0;
    };
    const uint32_t v = static_cast<uint16_t>(tap(2 * k)) | uint32_t{static_cast<uint16_t>(tap(2 * k + 1))} << 16;
    return hn::Set(DI(), static_cast<int32_t>(v));
  }
  VI get(int32_t k) const { return kR > 0 ? pair[k + first()] : at(k); }
};

// Eight sums from the entries entry(k) (k = -M .. R / 2; eight entries in
// 16 i16 lanes each).  x86 targets, the only ones these passes build for,
// form ReorderWidenMulAccumulate of i16 by pmaddwd: lane l gets a[2l] b[2l]
// + a[2l + 1] b[2l + 1] (the product pair of one entry), added to the sum.
template <int32_t kR, class Entry>
HWY_INLINE VI pairSums(const PairTaps<kR>& pt, Entry entry) {
  const DI di;
  const hn::Repartition<int16_t, DI> d16;
  VI acc = pt.bias, unused = hn::Zero(di);
  for (int32_t k = -pt.first(); k <= pt.radius() / 2; ++k)
    acc = hn::ReorderWidenMulAccumulate(di, entry(k), hn::BitCast(d16, pt.get(k)), acc, unused);
  return hn::ShiftRight<10>(acc);
}

// ---- horizontal, one channel ----------------------------------------------------------------
// Sums at pixels 2j .. 2j + 14: the lane loaded at 2j + 2k holds pixels
// 2j + 2k and 2j + 2k + 1, the entry k away.
template <int32_t kR>
HWY_INLINE VI horizontalC1Vec(const uint16_t* x, int64_t j, const PairTaps<kR>& pt) {
  const hn::Repartition<int16_t, DI> d16;
  const auto bias = hn::Set(D16(), kBias);
  return pairSums(pt, [&](int32_t k) { return hn::BitCast(d16, hn::Xor(hn::LoadU(D16(), x + 2 * (j + k)), bias)); });
}

template <int32_t kR>
void horizontalC1(const uint16_t* x, int32_t* out, int64_t w, int64_t j0, int64_t j1, const Taps16u& t) {
  const DI di;
  const PairTaps<kR> pt(t);
  const int64_t R = pt.radius();
  // Loads reach from 2j - 2 ceil(R / 2) to 2j + 15 + 2 floor(R / 2): blocks
  // start from jLo on and end by jEnd.
  const int64_t jLo = std::max(j0, (R + 1) / 2);
  const int64_t spanEnd = 15 + 2 * (R / 2);
  const int64_t jEnd = std::min(j1, w - 1 - spanEnd >= 0 ? (w - 1 - spanEnd) / 2 + kLanes : int64_t{0});
  auto scalar = [&](int64_t a, int64_t b) {
    for (int64_t j = a; j < b; ++j) out[j - j0] = plain::horizontalAt(x, 2 * j, w, 1, t);
  };
  if (jEnd - jLo < kLanes) {
    scalar(j0, j1);
    return;
  }
  scalar(j0, jLo);
  int64_t j = jLo;
  for (; j + kLanes <= jEnd; j += kLanes) hn::StoreU(horizontalC1Vec<kR>(x, j, pt), di, out + (j - j0));
  if (j < jEnd) hn::StoreU(horizontalC1Vec<kR>(x, jEnd - kLanes, pt), di, out + (jEnd - kLanes - j0));
  scalar(jEnd, j1);
}

// ---- horizontal, three channels ----------------------------------------------------------------
// Pixel pairs i0 .. i1 - 1 (all inside the row) into P from its entry of
// pair i0 on.  Four pairs a step in two 128-bit halves: the first 64 bits
// of each pair side by side, the channels of the even pixels (u16 0 .. 2 of
// each) packed together; the same after a 6-byte shift for the odd pixels;
// the two interleaved and stored by halves (entries 0 .. 3, 4 .. 7, 6 .. 9,
// 10 .. 13, each overwriting the two it passes beyond; the next step, or
// what follows the last pair, overwrites entries 12 and 13).  The last
// pairs, where the loads would pass the row's end, one by one.  ahead (or
// null): the next row, requested a line a step.
HWY_INLINE void splitPairs(const uint16_t* x, int64_t w, int64_t i0, int64_t i1, uint16_t* P,
                           const uint16_t* ahead) {
  const hn::CappedTag<uint16_t, 8> d;
  const hn::Twice<decltype(d)> dd;
  const hn::Repartition<uint64_t, decltype(dd)> dd64;
  const hn::Repartition<uint8_t, decltype(dd)> dd8;
  // Bytes of u16 lanes 0, 1, 2, 4, 5, 6 (then anything), in both halves.
  alignas(32) static constexpr uint8_t kPack[32] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 0, 1, 0, 1,
                                                    0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 0, 1, 0, 1};
  const auto pack = hn::Load(dd8, kPack);
  const auto bias = hn::Set(dd, kBias);
  int64_t i = i0;
  // Loads reach element 6i + 25, pixel 2i + 8.
  for (; 2 * i + 8 < w && i + 4 <= i1; i += 4) {
    if (ahead != nullptr) requestAhead(ahead + 6 * i, 1);
    const auto a = hn::Xor(hn::Combine(dd, hn::LoadU(d, x + 6 * i + 12), hn::LoadU(d, x + 6 * i)), bias);
    const auto b = hn::Xor(hn::Combine(dd, hn::LoadU(d, x + 6 * i + 18), hn::LoadU(d, x + 6 * i + 6)), bias);
    const auto even = hn::InterleaveLower(dd64, hn::BitCast(dd64, a), hn::BitCast(dd64, b));
    const auto odd = hn::InterleaveLower(dd64, hn::BitCast(dd64, hn::ShiftRightBytes<6>(dd, a)),
                                         hn::BitCast(dd64, hn::ShiftRightBytes<6>(dd, b)));
    const auto e = hn::BitCast(dd, hn::TableLookupBytes(hn::BitCast(dd8, even), pack));
    const auto o = hn::BitCast(dd, hn::TableLookupBytes(hn::BitCast(dd8, odd), pack));
    const auto lo = hn::InterleaveLower(dd, e, o), hi = hn::InterleaveUpper(dd, e, o);
    uint16_t* const q = P + 6 * (i - i0);
    hn::StoreU(hn::LowerHalf(d, lo), d, q);
    hn::StoreU(hn::LowerHalf(d, hi), d, q + 8);
    hn::StoreU(hn::UpperHalf(d, lo), d, q + 12);
    hn::StoreU(hn::UpperHalf(d, hi), d, q + 20);
  }
  for (; i < i1; ++i)
    for (int32_t c = 0; c < 3; ++c) {
      P[6 * (i - i0) + 2 * c] = static_cast<uint16_t>(x[6 * i + c] ^ kBias);
      P[6 * (i - i0) + 2 * c + 1] = static_cast<uint16_t>(x[6 * i + 3 + c] ^ kBias);
    }
}

// Sums at compact entries m .. m + 7 of the split (P: the entry of pair
// j0; entry m + 3k is the one k pairs away).
template <int32_t kR>
HWY_INLINE VI horizontalC3Vec(const uint16_t* P, int64_t m, const PairTaps<kR>& pt) {
  const hn::Repartition<int16_t, DI> d16;
  return pairSums(pt, [&](int32_t k) { return hn::BitCast(d16, hn::LoadU(D16(), P + 2 * (m + 3 * k))); });
}

template <int32_t kR>
void horizontalC3(const uint16_t* x, int32_t* out, int64_t w, int64_t j0, int64_t j1, uint16_t* scratch,
                  const uint16_t* ahead, const Taps16u& t) {
  const DI di;
  const PairTaps<kR> pt(t);
  const int64_t n = 3 * (j1 - j0);
  if (n < kLanes) {
    for (int64_t m = 0; m < n; ++m) out[m] = plain::horizontalAt(x, plain::fullPosition(m + 3 * j0, 3), w, 3, t);
    return;
  }
  // Pairs j0 - M .. j1 + M - 1 split; those outside the row mirrored.
  const int64_t M = pt.first();
  uint16_t* const P = scratch + 6 * M;  // entry of pair j0
  const int64_t inFrom = std::max(j0 - M, int64_t{0});
  const int64_t inTo = std::min(j1 + M, w / 2);  // pairs whose two pixels lie in the row
  if (inFrom < inTo) splitPairs(x, w, inFrom, inTo, P + 6 * (inFrom - j0), ahead);
  auto mirrored = [&](int64_t i) {
    for (int32_t c = 0; c < 3; ++c) {
      P[6 * (i - j0) + 2 * c] = static_cast<uint16_t>(x[plain::mirrorOnce(2 * i, w) * 3 + c] ^ kBias);
      P[6 * (i - j0) + 2 * c + 1] = static_cast<uint16_t>(x[plain::mirrorOnce(2 * i + 1, w) * 3 + c] ^ kBias);
    }
  };
  for (int64_t i = j0 - M; i < std::min(inFrom, j1 + M); ++i) mirrored(i);
  for (int64_t i = std::max(inTo, j0 - M); i < j1 + M; ++i) mirrored(i);
  int64_t m = 0;
  for (; m + kLanes <= n; m += kLanes) hn::StoreU(horizontalC3Vec<kR>(P, m, pt), di, out + m);
  if (m < n) hn::StoreU(horizontalC3Vec<kR>(P, n - kLanes, pt), di, out + n - kLanes);
}

void horizontal(const uint16_t* x, int32_t* out, int64_t w, int32_t ch, int64_t j0, int64_t j1,
                uint16_t* scratch, const uint16_t* ahead, const Taps16u& t) {
  if (ch == 1) {
    switch (t.R) {
      case 1: return horizontalC1<1>(x, out, w, j0, j1, t);
      case 2: return horizontalC1<2>(x, out, w, j0, j1, t);
      case 3: return horizontalC1<3>(x, out, w, j0, j1, t);
      default: return horizontalC1<0>(x, out, w, j0, j1, t);
    }
  }
  switch (t.R) {
    case 1: return horizontalC3<1>(x, out, w, j0, j1, scratch, ahead, t);
    case 2: return horizontalC3<2>(x, out, w, j0, j1, scratch, ahead, t);
    case 3: return horizontalC3<3>(x, out, w, j0, j1, scratch, ahead, t);
    default: return horizontalC3<0>(x, out, w, j0, j1, scratch, ahead, t);
  }
}

// ---- vertical ------------------------------------------------------------------------------------
// The destination values of sum-row elements m .. m + 7 (all under the
// group rule).  kBounded: the taps keep every value far inside the i32
// range, so no conversion overflows and v + 4 cannot wrap.
// The window of verticalSum (smooth_int_vector-inl.h) over the strip's sum
// rows.
template <int32_t kR>
struct StripWindow {
  int32_t* const* win;
  const TapVectors<kR>& tv;
  int32_t radius() const { return tv.radius(); }
  VI load(int32_t i, int64_t m) const { return hn::LoadU(DI(), win[i] + m); }
  VF tapF(int32_t j) const { return tv.tapF(j); }
};

template <SmoothClass Cls, int32_t kR, bool kBounded>
HWY_INLINE VI verticalVec(int32_t* const* win, int64_t m, const TapVectors<kR>& tv, VF scale) {
  const DI di;
  const VF A = verticalSum<Cls>(StripWindow<kR>{win, tv}, m);
  if constexpr (kBounded) {
    // cvtps2dq under MXCSR; the values stay below 2^26.
#if HWY_TARGET == HWY_AVX2
    const VI v{_mm256_cvtps_epi32(hn::Mul(A, scale).raw)};
#else
    const VI v = hn::NearestInt(hn::Mul(A, scale));
#endif
    return hn::ShiftRight<3>(hn::Add(v, hn::Set(di, 4)));
  } else {
    const VI v = hn::NearestInt(hn::Mul(A, scale));  // a lane beyond 2^31 becomes INT32_MAX
    // (v + 4) >> 3 without overflow: ((v >> 1) + 2) >> 2.
    return hn::ShiftRight<2>(hn::Add(hn::ShiftRight<1>(v), hn::Set(di, 2)));
  }
}

// Sixteen lanes of i32 as u16, saturated, in order.
HWY_INLINE hn::Vec<hn::Repartition<uint16_t, DI>> demote2(VI a, VI b) {
#if HWY_TARGET == HWY_AVX2
  return hn::Vec<hn::Repartition<uint16_t, DI>>{
      _mm256_permute4x64_epi64(_mm256_packus_epi32(a.raw, b.raw), 0xD8)};
#else
  const DU16 du;
  return hn::Combine(hn::Repartition<uint16_t, DI>(), hn::DemoteTo(du, b), hn::DemoteTo(du, a));
#endif
}

template <SmoothClass Cls, int32_t kR, bool kBounded>
void verticalT(int32_t* const* win, uint16_t* dst, int32_t ch, int64_t j0, int64_t j1, const Taps16u& t,
               int32_t n, int64_t G) {
  const DU16 du;
  const hn::Repartition<uint16_t, DI> du16;
  const TapVectors<kR> tv(t);
  const VF scale = hn::Set(DF(), pow2Negative_32f(n));
  const int64_t first = j0 * ch, count = (j1 - j0) * ch;
  int64_t m = 0;
  // Whole blocks under the group rule: their full-row positions stay below
  // 2 (first + m + 7) + 1.
  auto grouped = [&](int64_t e) { return 2 * (first + e - 1) < G; };
  for (; m + 2 * kLanes <= count && grouped(m + 2 * kLanes); m += 2 * kLanes) {
    const VI a = verticalVec<Cls, kR, kBounded>(win, m, tv, scale);
    const VI b = verticalVec<Cls, kR, kBounded>(win, m + kLanes, tv, scale);
    hn::StoreU(demote2(a, b), du16, dst + first + m);
  }
  for (; m + kLanes <= count && grouped(m + kLanes); m += kLanes)
    hn::StoreU(hn::DemoteTo(du, verticalVec<Cls, kR, kBounded>(win, m, tv, scale)), du, dst + first + m);
  for (; m < count; ++m) {
    const int32_t v = plain::verticalAt(win, m, t, Cls, plain::fullPosition(first + m, ch) < G, n);
    dst[first + m] = convertToDestination<uint16_t>(v, 3);
  }
}

template <SmoothClass Cls, int32_t kR>
void verticalB(int32_t* const* win, uint16_t* dst, int32_t ch, int64_t j0, int64_t j1, const Taps16u& t,
               int32_t n, int64_t G) {
  if (t.bounded)
    verticalT<Cls, kR, true>(win, dst, ch, j0, j1, t, n, G);
  else
    verticalT<Cls, kR, false>(win, dst, ch, j0, j1, t, n, G);
}

void vertical(int32_t* const* win, uint16_t* dst, int32_t ch, int64_t j0, int64_t j1, const Taps16u& t,
              SmoothClass cls, int32_t n, int64_t G) {
  switch (cls) {
    case SmoothClass::k3: return verticalB<SmoothClass::k3, 1>(win, dst, ch, j0, j1, t, n, G);
    case SmoothClass::k5: return verticalB<SmoothClass::k5, 2>(win, dst, ch, j0, j1, t, n, G);
    default:
      if (t.R == 3) return verticalB<SmoothClass::kAny, 3>(win, dst, ch, j0, j1, t, n, G);
      return verticalB<SmoothClass::kAny, 0>(win, dst, ch, j0, j1, t, n, G);
  }
}

const Halve16uRowPasses kVectorPasses{&horizontal, &vertical};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(Halve16uRowPasses, VectorPassesHalve16u, kVectorPasses, eightLanes())

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid {

OXV_SIMD_VECTOR_QUERY(Halve16uRowPasses, halve16uVectorPasses, VectorPassesHalve16u)

}  // namespace oxv::pyramid
#endif
