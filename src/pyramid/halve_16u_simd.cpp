// Pyramids: the row passes of the 16u one-pass halving across eight
// elements at a time, compiled once per target; each element goes through
// exactly the operations of the plain passes (halve_16u.h, smooth_16u.h).
//
// One channel: a vector of 16 pixels read as eight 32-bit lanes holds eight
// even pixels in its low halves and eight odd pixels in its high halves, so
// the sums at pixels 2j .. 2j + 14 come from a few loads at even offsets.
// Three channels: the row is first split into its even and odd pixels
// (interleaved, with mirrored margins), whose sums then read neighbours 3,
// 6, ... entries apart.  Row ends, leftovers and the destination elements
// under the second rounding rule run the plain per-element code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/halve_16u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "frame/simd.h"
#include "pyramid/halve_16u.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using DI = hn::CappedTag<int32_t, 8>;
using DF = hn::Rebind<float, DI>;
using DU32 = hn::Rebind<uint32_t, DI>;
using DU16 = hn::Rebind<uint16_t, DI>;       // 8 lanes
using D16 = hn::Repartition<uint16_t, DI>;   // 16 lanes, the same bytes as DI
using VI = hn::Vec<DI>;
using VF = hn::Vec<DF>;

constexpr int64_t kLanes = 8;

HWY_INLINE VI load16(const uint16_t* p) {
  return hn::BitCast(DI(), hn::PromoteTo(DU32(), hn::LoadU(DU16(), p)));
}

// Taps as vectors: t[d] (i32) and tf[d] (float), d = 0 .. R.
template <int32_t kR>
struct TapVectors {
  VI t[kR + 1];
  VF tf[kR + 1];
  explicit TapVectors(const Taps16u& taps) {
    for (int32_t d = 0; d <= kR; ++d) {
      t[d] = hn::Set(DI(), taps.tap(d));
      tf[d] = hn::Set(DF(), taps.tapF(d));
    }
  }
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
  VI acc = hn::Mul(tv.t[0], pixel(0));
  for (int32_t d = 1; d <= kR; ++d) acc = hn::Add(acc, hn::Mul(tv.t[d], hn::Add(pixel(-d), pixel(d))));
  return hn::ShiftRight<10>(acc);
}

template <int32_t kR>
void horizontalC1(const uint16_t* x, int32_t* out, int64_t w, const Taps16u& t) {
  const DI di;
  const TapVectors<kR> tv(t);
  const int64_t DW = (w + 1) / 2;
  // Loads reach from 2j - 2 ceil(R / 2) to 2j + 15 + 2 floor(R / 2).
  const int64_t jLo = (kR + 1) / 2;
  const int64_t spanEnd = 15 + 2 * (kR / 2);
  const int64_t jLast = w - 1 - spanEnd >= 0 ? (w - 1 - spanEnd) / 2 : -1;  // last block start
  int64_t j = 0;
  for (; j < std::min(jLo, DW); ++j) out[j] = plain::horizontalAt(x, 2 * j, w, 1, t);
  if (jLast >= jLo) {
    for (; j <= jLast; j += kLanes) hn::StoreU(horizontalC1Vec<kR>(x, j, tv), di, out + j);
    if (j < jLast + kLanes) {  // one more block over the last one
      hn::StoreU(horizontalC1Vec<kR>(x, jLast, tv), di, out + jLast);
      j = jLast + kLanes;
    }
  }
  for (; j < DW; ++j) out[j] = plain::horizontalAt(x, 2 * j, w, 1, t);
}

// ---- horizontal, three channels ----------------------------------------------------------------
// Pixel pairs 0 .. pairs - 1 of a three-channel row into E and O.  Two
// pairs a step: the first 64 bits of each pair side by side, then the
// channels of the even pixels (u16 0 .. 2 of each) packed together; the same
// after a 6-byte shift for the odd pixels.  Each 16-byte store writes two
// entries beyond its six, which the next step (or the mirrored fill behind
// the last pair) overwrites.  Pairs near the row's end by 6-byte moves.
HWY_INLINE void splitPairs(const uint16_t* x, int64_t w, int64_t pairs, uint16_t* E, uint16_t* O) {
  const hn::CappedTag<uint16_t, 8> d;
  const hn::Repartition<uint64_t, decltype(d)> d64;
  const hn::Repartition<uint8_t, decltype(d)> d8;
  // Bytes of u16 lanes 0, 1, 2, 4, 5, 6 (then anything).
  alignas(16) static constexpr uint8_t kPack[16] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 0, 1, 0, 1};
  int64_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  {
    // Four pairs a step in two 128-bit halves, the halves' six entries
    // joined by a lane permutation.
    const hn::Twice<decltype(d)> dd;
    const hn::Repartition<uint64_t, decltype(dd)> dd64;
    const hn::Repartition<uint8_t, decltype(dd)> dd8;
    const hn::Repartition<uint32_t, decltype(dd)> dd32;
    alignas(32) static constexpr uint8_t kPack2[32] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 0, 1, 0, 1,
                                                       0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 0, 1, 0, 1};
    alignas(32) static constexpr uint32_t kJoin[8] = {0, 1, 2, 4, 5, 6, 7, 7};
    const auto pack2 = hn::Load(dd8, kPack2);
    const auto join = hn::SetTableIndices(dd32, kJoin);
    // Loads reach element 6i + 25, pixel 2i + 8.
    for (; 2 * i + 8 < w && i + 4 <= pairs; i += 4) {
      const auto a = hn::Combine(dd, hn::LoadU(d, x + 6 * i + 12), hn::LoadU(d, x + 6 * i));
      const auto b = hn::Combine(dd, hn::LoadU(d, x + 6 * i + 18), hn::LoadU(d, x + 6 * i + 6));
      const auto even = hn::InterleaveLower(dd64, hn::BitCast(dd64, a), hn::BitCast(dd64, b));
      const auto odd = hn::InterleaveLower(dd64, hn::BitCast(dd64, hn::ShiftRightBytes<6>(dd, a)),
                                           hn::BitCast(dd64, hn::ShiftRightBytes<6>(dd, b)));
      const auto e = hn::TableLookupLanes(hn::BitCast(dd32, hn::TableLookupBytes(hn::BitCast(dd8, even), pack2)), join);
      const auto o = hn::TableLookupLanes(hn::BitCast(dd32, hn::TableLookupBytes(hn::BitCast(dd8, odd), pack2)), join);
      hn::StoreU(hn::BitCast(dd, e), dd, E + 3 * i);
      hn::StoreU(hn::BitCast(dd, o), dd, O + 3 * i);
    }
  }
#endif
  const auto pack = hn::Load(d8, kPack);
  // Loads reach element 6i + 13, pixel 2i + 4.
  for (; 2 * i + 4 < w && i + 2 <= pairs; i += 2) {
    const auto a = hn::LoadU(d, x + 6 * i);
    const auto b = hn::LoadU(d, x + 6 * i + 6);
    const auto even = hn::InterleaveLower(d64, hn::BitCast(d64, a), hn::BitCast(d64, b));
    const auto odd = hn::InterleaveLower(d64, hn::BitCast(d64, hn::ShiftRightBytes<6>(d, a)),
                                         hn::BitCast(d64, hn::ShiftRightBytes<6>(d, b)));
    hn::StoreU(hn::BitCast(d, hn::TableLookupBytes(hn::BitCast(d8, even), pack)), d, E + 3 * i);
    hn::StoreU(hn::BitCast(d, hn::TableLookupBytes(hn::BitCast(d8, odd), pack)), d, O + 3 * i);
  }
  for (; i < pairs; ++i) {
    std::memcpy(E + 3 * i, x + 6 * i, 6);
    std::memcpy(O + 3 * i, x + 6 * i + 3, 6);
  }
}

// Entries m = 3 i + c of the split: E[m] channel c of pixel 2i, O[m] of
// pixel 2i + 1, for i = -M .. DW + M - 1.
template <int32_t kR>
HWY_INLINE VI horizontalC3Vec(const uint16_t* E, const uint16_t* O, int64_t m, const TapVectors<kR>& tv) {
  auto pair = [&](int32_t d) {
    if (d % 2 == 0) return hn::Add(load16(E + m - 3 * (d / 2)), load16(E + m + 3 * (d / 2)));
    return hn::Add(load16(O + m - 3 * ((d + 1) / 2)), load16(O + m + 3 * ((d - 1) / 2)));
  };
  VI acc = hn::Mul(tv.t[0], load16(E + m));
  for (int32_t d = 1; d <= kR; ++d) acc = hn::Add(acc, hn::Mul(tv.t[d], pair(d)));
  return hn::ShiftRight<10>(acc);
}

template <int32_t kR>
void horizontalC3(const uint16_t* x, int32_t* out, int64_t w, uint16_t* scratch, const Taps16u& t) {
  const DI di;
  const TapVectors<kR> tv(t);
  const int64_t DW = (w + 1) / 2;
  const int64_t n = 3 * DW;
  if (n < kLanes) {
    for (int64_t m = 0; m < n; ++m) out[m] = plain::horizontalAt(x, plain::fullPosition(m, 3), w, 3, t);
    return;
  }
  const int64_t M = (kR + 1) / 2;
  const int64_t entries = 3 * (DW + 2 * M);
  uint16_t* const E = scratch + 3 * M;
  uint16_t* const O = scratch + entries + 3 * M;
  // Whole pixel pairs inside the row by copies, the rest mirrored.
  const int64_t pairs = w / 2;
  splitPairs(x, w, pairs, E, O);
  auto mirrored = [&](int64_t i) {
    for (int32_t c = 0; c < 3; ++c) {
      E[3 * i + c] = x[plain::mirrorOnce(2 * i, w) * 3 + c];
      O[3 * i + c] = x[plain::mirrorOnce(2 * i + 1, w) * 3 + c];
    }
  };
  for (int64_t i = -M; i < 0; ++i) mirrored(i);
  for (int64_t i = pairs; i < DW + M; ++i) mirrored(i);
  int64_t m = 0;
  for (; m + kLanes <= n; m += kLanes) hn::StoreU(horizontalC3Vec<kR>(E, O, m, tv), di, out + m);
  if (m < n) hn::StoreU(horizontalC3Vec<kR>(E, O, n - kLanes, tv), di, out + n - kLanes);
}

// The any-size classes: the same with the radius at run time.
void horizontalC1Any(const uint16_t* x, int32_t* out, int64_t w, const Taps16u& t) {
  const DI di;
  const int64_t DW = (w + 1) / 2;
  const int32_t R = t.R;
  const int64_t jLo = (R + 1) / 2;
  const int64_t spanEnd = 15 + 2 * (R / 2);
  const int64_t jLast = w - 1 - spanEnd >= 0 ? (w - 1 - spanEnd) / 2 : -1;
  const VI low = hn::Set(di, 0xFFFF);
  auto block = [&](int64_t j) {
    auto lanes = [&](int64_t o) { return hn::BitCast(di, hn::LoadU(D16(), x + 2 * j + o)); };
    auto pixel = [&](int32_t d) {
      if (d % 2 == 0) return hn::And(lanes(d), low);
      return hn::BitCast(di, hn::ShiftRight<16>(hn::BitCast(DU32(), lanes(d - 1))));
    };
    VI acc = hn::Mul(hn::Set(di, t.tap(0)), pixel(0));
    for (int32_t d = 1; d <= R; ++d)
      acc = hn::Add(acc, hn::Mul(hn::Set(di, t.tap(d)), hn::Add(pixel(-d), pixel(d))));
    return hn::ShiftRight<10>(acc);
  };
  int64_t j = 0;
  for (; j < std::min(jLo, DW); ++j) out[j] = plain::horizontalAt(x, 2 * j, w, 1, t);
  if (jLast >= jLo) {
    for (; j <= jLast; j += kLanes) hn::StoreU(block(j), di, out + j);
    if (j < jLast + kLanes) {
      hn::StoreU(block(jLast), di, out + jLast);
      j = jLast + kLanes;
    }
  }
  for (; j < DW; ++j) out[j] = plain::horizontalAt(x, 2 * j, w, 1, t);
}

void horizontalC3Any(const uint16_t* x, int32_t* out, int64_t w, uint16_t* scratch, const Taps16u& t) {
  const DI di;
  const int64_t DW = (w + 1) / 2;
  const int64_t n = 3 * DW;
  if (n < kLanes) {
    for (int64_t m = 0; m < n; ++m) out[m] = plain::horizontalAt(x, plain::fullPosition(m, 3), w, 3, t);
    return;
  }
  const int32_t R = t.R;
  const int64_t M = (R + 1) / 2;
  const int64_t entries = 3 * (DW + 2 * M);
  uint16_t* const E = scratch + 3 * M;
  uint16_t* const O = scratch + entries + 3 * M;
  const int64_t pairs = w / 2;
  splitPairs(x, w, pairs, E, O);
  auto mirrored = [&](int64_t i) {
    for (int32_t c = 0; c < 3; ++c) {
      E[3 * i + c] = x[plain::mirrorOnce(2 * i, w) * 3 + c];
      O[3 * i + c] = x[plain::mirrorOnce(2 * i + 1, w) * 3 + c];
    }
  };
  for (int64_t i = -M; i < 0; ++i) mirrored(i);
  for (int64_t i = pairs; i < DW + M; ++i) mirrored(i);
  auto block = [&](int64_t m) {
    VI acc = hn::Mul(hn::Set(di, t.tap(0)), load16(E + m));
    for (int32_t d = 1; d <= R; ++d) {
      const VI pair = d % 2 == 0 ? hn::Add(load16(E + m - 3 * (d / 2)), load16(E + m + 3 * (d / 2)))
                                 : hn::Add(load16(O + m - 3 * ((d + 1) / 2)), load16(O + m + 3 * ((d - 1) / 2)));
      acc = hn::Add(acc, hn::Mul(hn::Set(di, t.tap(d)), pair));
    }
    return hn::ShiftRight<10>(acc);
  };
  int64_t m = 0;
  for (; m + kLanes <= n; m += kLanes) hn::StoreU(block(m), di, out + m);
  if (m < n) hn::StoreU(block(n - kLanes), di, out + n - kLanes);
}

void horizontal(const uint16_t* x, int32_t* out, int64_t w, int32_t ch, uint16_t* scratch,
                const Taps16u& t) {
  if (ch == 1) {
    switch (t.R) {
      case 1: return horizontalC1<1>(x, out, w, t);
      case 2: return horizontalC1<2>(x, out, w, t);
      default: return horizontalC1Any(x, out, w, t);
    }
  }
  switch (t.R) {
    case 1: return horizontalC3<1>(x, out, w, scratch, t);
    case 2: return horizontalC3<2>(x, out, w, scratch, t);
    default: return horizontalC3Any(x, out, w, scratch, t);
  }
}

// ---- vertical ------------------------------------------------------------------------------------
// The destination values of elements m .. m + 7 (all under the group rule).
template <SmoothClass Cls, int32_t kR>
HWY_INLINE VI verticalVec(int32_t* const* win, int64_t m, const Taps16u& t, const TapVectors<kR>& tv,
                          VF scale) {
  const DI di;
  const DF df;
  const int32_t R = Cls == SmoothClass::kAny ? t.R : kR;
  auto S = [&](int32_t j) {
    return hn::ConvertTo(df, hn::Add(hn::LoadU(di, win[R - j] + m), hn::LoadU(di, win[R + j] + m)));
  };
  const VF M = hn::ConvertTo(df, hn::LoadU(di, win[R] + m));
  VF A;
  if constexpr (Cls == SmoothClass::k3) {
    A = hn::Mul(tv.tf[1], S(1));
    A = hn::MulAdd(tv.tf[0], M, A);
  } else if constexpr (Cls == SmoothClass::k5) {
    A = hn::Mul(tv.tf[2], S(2));
    A = hn::MulAdd(tv.tf[1], S(1), A);
    A = hn::MulAdd(tv.tf[0], M, A);
  } else {
    A = hn::Mul(hn::Set(df, t.tapF(0)), M);
    for (int32_t j = 1; j <= R; ++j) A = hn::MulAdd(hn::Set(df, t.tapF(j)), S(j), A);
  }
  const VI v = hn::NearestInt(hn::Mul(A, scale));
  // (v + 4) >> 3 without overflow: ((v >> 1) + 2) >> 2.
  return hn::ShiftRight<2>(hn::Add(hn::ShiftRight<1>(v), hn::Set(di, 2)));
}

template <SmoothClass Cls, int32_t kR>
void verticalT(int32_t* const* win, uint16_t* dst, int64_t DW, int32_t ch, const Taps16u& t,
               int32_t n, int64_t G) {
  const DU16 du;
  const TapVectors<kR> tv(t);
  const VF scale = hn::Set(DF(), pow2Negative_32f(n));
  const int64_t count = DW * ch;
  int64_t m = 0;
  // Whole blocks under the group rule: full-row positions stay below 2 (m + 7) + 1.
  for (; m + kLanes <= count && 2 * (m + kLanes - 1) < G; m += kLanes)
    hn::StoreU(hn::DemoteTo(du, verticalVec<Cls, kR>(win, m, t, tv, scale)), du, dst + m);
  for (; m < count; ++m) {
    const int32_t v = plain::verticalAt(win, m, t, Cls, plain::fullPosition(m, ch) < G, n);
    dst[m] = convertToDestination<uint16_t>(v, 3);
  }
}

void vertical(int32_t* const* win, uint16_t* dst, int64_t DW, int32_t ch, const Taps16u& t,
              SmoothClass cls, int32_t n, int64_t G) {
  switch (cls) {
    case SmoothClass::k3: return verticalT<SmoothClass::k3, 1>(win, dst, DW, ch, t, n, G);
    case SmoothClass::k5: return verticalT<SmoothClass::k5, 2>(win, dst, DW, ch, t, n, G);
    default: return verticalT<SmoothClass::kAny, 0>(win, dst, DW, ch, t, n, G);
  }
}

const Halve16uRowPasses kVectorPasses{&horizontal, &vertical};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

const Halve16uRowPasses* VectorPassesHalve16u() {
#if OXV_SIMD_FMA_TARGET
  if (hn::Lanes(DI()) != kLanes) return nullptr;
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

HWY_EXPORT(VectorPassesHalve16u);

const Halve16uRowPasses* halve16uVectorPasses() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorPassesHalve16u)();
}

}  // namespace oxv::pyramid
#endif
