// Pyramids: the row passes of the 16u one-pass halving across many pixels
// at once, compiled once per target; each element goes through exactly the
// operations of the plain passes (halve_16u.h, smooth_16u.h).  The split
// takes 32 pixels a step (two loads, even and odd lanes apart; three
// channels deinterleaved first), the sums eight at a time; margins, the
// pixels left over and the destination elements under the second rounding
// rule run the plain per-element code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/halve_16u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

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
using DU16 = hn::Rebind<uint16_t, DI>;  // 8 lanes
using D16 = hn::CappedTag<uint16_t, 16>;  // 16 lanes for the split
using VI = hn::Vec<DI>;
using VF = hn::Vec<DF>;

HWY_INLINE VI load16(const uint16_t* p) {
  return hn::BitCast(DI(), hn::PromoteTo(hn::Rebind<uint32_t, DI>(), hn::LoadU(DU16(), p)));
}

// Entries -M .. DW + M of one channel's planes, by the plain rule.
void splitScalar(const uint16_t* x, int64_t w, int32_t ch, int32_t c, int64_t i0, int64_t i1,
                 uint16_t* e, uint16_t* o) {
  for (int64_t i = i0; i < i1; ++i) {
    e[i] = x[plain::mirrorOnce(2 * i, w) * ch + c];
    o[i] = x[plain::mirrorOnce(2 * i + 1, w) * ch + c];
  }
}

void split(const uint16_t* x, int64_t w, int32_t ch, int32_t M, uint16_t* e, uint16_t* o,
           int64_t stride) {
  const D16 d;
  const int64_t DW = (w + 1) / 2;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));  // pixel pairs a step
  // Whole pairs 2i, 2i + 1 inside the row, L at a time.
  const int64_t vecEnd = w >= 2 * L ? (w - 2 * L) / 2 + 1 : 0;  // i with 2i + 2L <= w
  int64_t i = 0;
  if (ch == 1) {
    uint16_t* const E = e + M;
    uint16_t* const O = o + M;
    for (; i < vecEnd; i += L) {
      const auto lo = hn::LoadU(d, x + 2 * i);
      const auto hi = hn::LoadU(d, x + 2 * i + L);
      hn::StoreU(hn::ConcatEven(d, hi, lo), d, E + i);
      hn::StoreU(hn::ConcatOdd(d, hi, lo), d, O + i);
    }
  } else {
    uint16_t* E[3];
    uint16_t* O[3];
    for (int32_t c = 0; c < 3; ++c) {
      E[c] = e + c * stride + M;
      O[c] = o + c * stride + M;
    }
    for (; i < vecEnd; i += L) {
      hn::Vec<D16> a0, a1, a2, b0, b1, b2;
      hn::LoadInterleaved3(d, x + 6 * i, a0, a1, a2);
      hn::LoadInterleaved3(d, x + 6 * i + 3 * L, b0, b1, b2);
      hn::StoreU(hn::ConcatEven(d, b0, a0), d, E[0] + i);
      hn::StoreU(hn::ConcatOdd(d, b0, a0), d, O[0] + i);
      hn::StoreU(hn::ConcatEven(d, b1, a1), d, E[1] + i);
      hn::StoreU(hn::ConcatOdd(d, b1, a1), d, O[1] + i);
      hn::StoreU(hn::ConcatEven(d, b2, a2), d, E[2] + i);
      hn::StoreU(hn::ConcatOdd(d, b2, a2), d, O[2] + i);
    }
  }
  for (int32_t c = 0; c < ch; ++c) {
    uint16_t* const E = e + c * stride + M;
    uint16_t* const O = o + c * stride + M;
    splitScalar(x, w, ch, c, -M, 0, E, O);
    splitScalar(x, w, ch, c, i, DW + M, E, O);
  }
}

void horizontal(const SplitRow& s, int32_t* out, int64_t DW, const Taps16u& t) {
  const DI di;
  const int64_t L = static_cast<int64_t>(hn::Lanes(di));
  int64_t j = 0;
  for (; j + L <= DW; j += L) {
    VI acc = hn::Mul(hn::Set(di, t.tap(0)), load16(s.e + j));
    for (int32_t d = 1; d <= t.R; ++d) {
      // Pixels 2j - d and 2j + d: even d in E, odd d in O.
      const VI pair = (d % 2 == 0) ? hn::Add(load16(s.e + j - d / 2), load16(s.e + j + d / 2))
                                   : hn::Add(load16(s.o + j - (d + 1) / 2),
                                             load16(s.o + j + (d - 1) / 2));
      acc = hn::Add(acc, hn::Mul(hn::Set(di, t.tap(d)), pair));
    }
    hn::StoreU(hn::ShiftRight<10>(acc), di, out + j);
  }
  for (; j < DW; ++j) out[j] = plain::horizontalEvenAt(s, j, t);
}

template <SmoothClass Cls>
HWY_INLINE VI verticalVec(int32_t* const* win, int64_t at, const Taps16u& t, VF scale) {
  const DI di;
  const DF df;
  const int32_t R = t.R;
  auto S = [&](int32_t j) {
    return hn::ConvertTo(df, hn::Add(hn::LoadU(di, win[R - j] + at), hn::LoadU(di, win[R + j] + at)));
  };
  auto tf = [&](int32_t j) { return hn::Set(df, t.tapF(j)); };
  const VF M = hn::ConvertTo(df, hn::LoadU(di, win[R] + at));
  VF A;
  if constexpr (Cls == SmoothClass::k3) {
    A = hn::Mul(tf(1), S(1));
    A = hn::MulAdd(tf(0), M, A);
  } else if constexpr (Cls == SmoothClass::k5) {
    A = hn::Mul(tf(2), S(2));
    A = hn::MulAdd(tf(1), S(1), A);
    A = hn::MulAdd(tf(0), M, A);
  } else {
    A = hn::Mul(tf(0), M);
    for (int32_t j = 1; j <= R; ++j) A = hn::MulAdd(tf(j), S(j), A);
  }
  const VI v = hn::NearestInt(hn::Mul(A, scale));
  // (v + 4) >> 3 without overflow: ((v >> 1) + 2) >> 2.
  return hn::ShiftRight<2>(hn::Add(hn::ShiftRight<1>(v), hn::Set(di, 2)));
}

template <SmoothClass Cls>
void verticalT(int32_t* const* win, uint16_t* dst, int64_t DW, int32_t ch, const Taps16u& t,
               int32_t n, int64_t G) {
  const DI di;
  const DU16 du;
  const int64_t L = static_cast<int64_t>(hn::Lanes(di));
  const VF scale = hn::Set(DF(), pow2Negative_32f(n));
  // Pixels j whose every channel lies below G in the full row: 2 j ch + ch - 1 < G.
  const int64_t jGroup = std::min(DW, G >= ch ? (G - ch) / (2 * ch) + 1 : int64_t{0});
  int64_t j = 0;
  if (ch == 1) {
    for (; j + L <= jGroup; j += L)
      hn::StoreU(hn::DemoteTo(du, verticalVec<Cls>(win, j, t, scale)), du, dst + j);
  } else {
    for (; j + L <= jGroup; j += L) {
      const auto v0 = hn::DemoteTo(du, verticalVec<Cls>(win, j, t, scale));
      const auto v1 = hn::DemoteTo(du, verticalVec<Cls>(win, DW + j, t, scale));
      const auto v2 = hn::DemoteTo(du, verticalVec<Cls>(win, 2 * DW + j, t, scale));
      hn::StoreInterleaved3(v0, v1, v2, du, dst + 3 * j);
    }
  }
  for (; j < DW; ++j)
    for (int32_t c = 0; c < ch; ++c) {
      const int32_t v = plain::verticalAt(win, c * DW + j, t, Cls, 2 * j * ch + c < G, n);
      dst[j * ch + c] = convertToDestination<uint16_t>(v, 3);
    }
}

void vertical(int32_t* const* win, uint16_t* dst, int64_t DW, int32_t ch, const Taps16u& t,
              SmoothClass cls, int32_t n, int64_t G) {
  switch (cls) {
    case SmoothClass::k3: return verticalT<SmoothClass::k3>(win, dst, DW, ch, t, n, G);
    case SmoothClass::k5: return verticalT<SmoothClass::k5>(win, dst, DW, ch, t, n, G);
    default: return verticalT<SmoothClass::kAny>(win, dst, DW, ch, t, n, G);
  }
}

const Halve16uRowPasses kVectorPasses{&split, &horizontal, &vertical};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

const Halve16uRowPasses* VectorPassesHalve16u() {
#if OXV_SIMD_FMA_TARGET
  if (hn::Lanes(DI()) != 8) return nullptr;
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
