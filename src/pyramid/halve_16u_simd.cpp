// Pyramids: the row passes of the 16u one-pass halving across eight
// elements at a time, compiled once per target; each element goes through
// exactly the operations of the plain passes (halve_16u.h, smooth_16u.h).
//
// One channel: a vector of 16 pixels read as eight 32-bit lanes holds eight
// even pixels in its low halves and eight odd pixels in its high halves, so
// the sums at pixels 2j .. 2j + 14 come from a few loads at even offsets.
// Three channels: the strip's pixels are first split into even and odd ones
// (interleaved, with mirrored margins), whose sums then read neighbours 3,
// 6, ... entries apart.  Row ends, leftovers and the destination elements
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

using DU32 = hn::Rebind<uint32_t, DI>;
using DU16 = hn::Rebind<uint16_t, DI>;       // 8 lanes
using D16 = hn::Repartition<uint16_t, DI>;   // 16 lanes, the same bytes as DI

constexpr int64_t kLanes = 8;

#include "pyramid/smooth_int_vector-inl.h"

// The taps, as vectors for a radius known here (kR > 0), read per use
// otherwise.
template <int32_t kR>
struct TapVectors {
  VI t[kR + 1];
  VF tf[kR + 1];
  const Taps16u& taps;
  explicit TapVectors(const Taps16u& tp) : taps(tp) {
    for (int32_t d = 0; d <= kR; ++d) {
      t[d] = hn::Set(DI(), tp.tap(d));
      tf[d] = hn::Set(DF(), tp.tapF(d));
    }
  }
  int32_t radius() const { return kR > 0 ? kR : taps.R; }
  VI tap(int32_t d) const { return kR > 0 ? t[d] : hn::Set(DI(), taps.tap(d)); }
  VF tapF(int32_t d) const { return kR > 0 ? tf[d] : hn::Set(DF(), taps.tapF(d)); }
};

// ---- horizontal, one channel ----------------------------------------------------------------
// Sums at pixels 2j .. 2j + 14: pixel 2j + d is the low half of the lane
// loaded at 2j + d (d even) or the high half of the one at 2j + d - 1.
template <int32_t kR>
HWY_INLINE VI horizontalC1Vec(const uint16_t* x, int64_t j, const TapVectors<kR>& tv) {
  const DI di;
  const VI low = hn::Set(di, 0xFFFF);
  auto lanes = [&](int64_t o) { return hn::BitCast(di, hn::LoadU(D16(), x + 2 * j + o)); };
  auto pixel = [&](int32_t d) {
    if (d % 2 == 0) return hn::And(lanes(d), low);
    return hn::BitCast(di, hn::ShiftRight<16>(hn::BitCast(DU32(), lanes(d - 1))));
  };
  VI acc = hn::Mul(tv.tap(0), pixel(0));
  for (int32_t d = 1; d <= tv.radius(); ++d) acc = hn::Add(acc, hn::Mul(tv.tap(d), hn::Add(pixel(-d), pixel(d))));
  return hn::ShiftRight<10>(acc);
}

template <int32_t kR>
void horizontalC1(const uint16_t* x, int32_t* out, int64_t w, int64_t j0, int64_t j1, const Taps16u& t) {
  const DI di;
  const TapVectors<kR> tv(t);
  const int64_t R = tv.radius();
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
  for (; j + kLanes <= jEnd; j += kLanes) hn::StoreU(horizontalC1Vec<kR>(x, j, tv), di, out + (j - j0));
  if (j < jEnd) hn::StoreU(horizontalC1Vec<kR>(x, jEnd - kLanes, tv), di, out + (jEnd - kLanes - j0));
  scalar(jEnd, j1);
}

// ---- horizontal, three channels ----------------------------------------------------------------
// Pixel pairs i0 .. i1 - 1 (all inside the row) of a three-channel row into
// E and O (entry 3 (i - i0) + c).  Four pairs a step in two 128-bit halves:
// the first 64 bits of each pair side by side, the channels of the even
// pixels (u16 0 .. 2 of each) packed together and the halves joined; the
// same after a 6-byte shift for the odd pixels.  Each store writes two
// entries beyond its twelve, which the next step (or what follows the last
// pair) overwrites.  The last pairs, where the loads would pass the row's
// end, by 6-byte moves.
HWY_INLINE void splitPairs(const uint16_t* x, int64_t w, int64_t i0, int64_t i1, uint16_t* E, uint16_t* O,
                           const uint16_t* ahead) {
  const hn::CappedTag<uint16_t, 8> d;
  const hn::Twice<decltype(d)> dd;
  const hn::Repartition<uint64_t, decltype(dd)> dd64;
  const hn::Repartition<uint8_t, decltype(dd)> dd8;
  const hn::Repartition<uint32_t, decltype(dd)> dd32;
  // Bytes of u16 lanes 0, 1, 2, 4, 5, 6 (then anything), in both halves.
  alignas(32) static constexpr uint8_t kPack[32] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 0, 1, 0, 1,
                                                    0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 0, 1, 0, 1};
  alignas(32) static constexpr uint32_t kJoin[8] = {0, 1, 2, 4, 5, 6, 7, 7};
  const auto pack = hn::Load(dd8, kPack);
  const auto join = hn::SetTableIndices(dd32, kJoin);
  int64_t i = i0;
  // Loads reach element 6i + 25, pixel 2i + 8.
  for (; 2 * i + 8 < w && i + 4 <= i1; i += 4) {
    if (ahead != nullptr) requestAhead(ahead + 6 * i, 1);
    const auto a = hn::Combine(dd, hn::LoadU(d, x + 6 * i + 12), hn::LoadU(d, x + 6 * i));
    const auto b = hn::Combine(dd, hn::LoadU(d, x + 6 * i + 18), hn::LoadU(d, x + 6 * i + 6));
    const auto even = hn::InterleaveLower(dd64, hn::BitCast(dd64, a), hn::BitCast(dd64, b));
    const auto odd = hn::InterleaveLower(dd64, hn::BitCast(dd64, hn::ShiftRightBytes<6>(dd, a)),
                                         hn::BitCast(dd64, hn::ShiftRightBytes<6>(dd, b)));
    const auto e = hn::TableLookupLanes(hn::BitCast(dd32, hn::TableLookupBytes(hn::BitCast(dd8, even), pack)), join);
    const auto o = hn::TableLookupLanes(hn::BitCast(dd32, hn::TableLookupBytes(hn::BitCast(dd8, odd), pack)), join);
    hn::StoreU(hn::BitCast(dd, e), dd, E + 3 * (i - i0));
    hn::StoreU(hn::BitCast(dd, o), dd, O + 3 * (i - i0));
  }
  for (; i < i1; ++i) {
    std::memcpy(E + 3 * (i - i0), x + 6 * i, 6);
    std::memcpy(O + 3 * (i - i0), x + 6 * i + 3, 6);
  }
}

// Sums at compact entries m .. m + 7 of the split (E[m] channel c of an even
// pixel, O[m] of the odd pixel after it).
template <int32_t kR>
HWY_INLINE VI horizontalC3Vec(const uint16_t* E, const uint16_t* O, int64_t m, const TapVectors<kR>& tv) {
  auto pair = [&](int32_t d) {
    if (d % 2 == 0) return hn::Add(widen(E + m - 3 * (d / 2)), widen(E + m + 3 * (d / 2)));
    return hn::Add(widen(O + m - 3 * ((d + 1) / 2)), widen(O + m + 3 * ((d - 1) / 2)));
  };
  VI acc = hn::Mul(tv.tap(0), widen(E + m));
  for (int32_t d = 1; d <= tv.radius(); ++d) acc = hn::Add(acc, hn::Mul(tv.tap(d), pair(d)));
  return hn::ShiftRight<10>(acc);
}

template <int32_t kR>
void horizontalC3(const uint16_t* x, int32_t* out, int64_t w, int64_t j0, int64_t j1, uint16_t* scratch,
                  const uint16_t* ahead, const Taps16u& t) {
  const DI di;
  const TapVectors<kR> tv(t);
  const int64_t n = 3 * (j1 - j0);
  if (n < kLanes) {
    for (int64_t m = 0; m < n; ++m) out[m] = plain::horizontalAt(x, plain::fullPosition(m + 3 * j0, 3), w, 3, t);
    return;
  }
  // Pairs j0 - M .. j1 + M - 1 split; those outside the row mirrored.
  const int64_t M = (tv.radius() + 1) / 2;
  const int64_t entries = 3 * (j1 - j0 + 2 * M) + 8;
  uint16_t* const E = scratch + 3 * M;  // entry of pair j0
  uint16_t* const O = scratch + entries + 3 * M;
  const int64_t inFrom = std::max(j0 - M, int64_t{0});
  const int64_t inTo = std::min(j1 + M, w / 2);  // pairs whose two pixels lie in the row
  if (inFrom < inTo) splitPairs(x, w, inFrom, inTo, E + 3 * (inFrom - j0), O + 3 * (inFrom - j0), ahead);
  auto mirrored = [&](int64_t i) {
    for (int32_t c = 0; c < 3; ++c) {
      E[3 * (i - j0) + c] = x[plain::mirrorOnce(2 * i, w) * 3 + c];
      O[3 * (i - j0) + c] = x[plain::mirrorOnce(2 * i + 1, w) * 3 + c];
    }
  };
  for (int64_t i = j0 - M; i < std::min(inFrom, j1 + M); ++i) mirrored(i);
  for (int64_t i = std::max(inTo, j0 - M); i < j1 + M; ++i) mirrored(i);
  int64_t m = 0;
  for (; m + kLanes <= n; m += kLanes) hn::StoreU(horizontalC3Vec<kR>(E, O, m, tv), di, out + m);
  if (m < n) hn::StoreU(horizontalC3Vec<kR>(E, O, n - kLanes, tv), di, out + n - kLanes);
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
