// Pyramids: the 16u smoothing row passes across eight elements at a time,
// compiled once per target.  Every element goes through exactly the
// operations of the plain passes (smooth_16u.h): wrapping 32-bit sums, the
// float order of the kernel class (MulAdd where the plain pass has
// std::fma), conversion under MXCSR.  Eight lanes match the vertical pass's
// groups of eight, so the group rule holds for whole vectors; the last
// N mod 8 elements, and the row ends of the horizontal pass, run the plain
// per-element code.  The horizontal pass covers an interior shorter than a
// vector's multiple with one more vector placed over the last full one (the
// same values written twice).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/smooth_16u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "pyramid/smooth_16u.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid {
namespace HWY_NAMESPACE {
#include "pyramid/pyramid_simd-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {

using DU16 = hn::Rebind<uint16_t, DI>;

HWY_INLINE VI load16(const uint16_t* p) { return hn::BitCast(DI(), hn::PromoteTo(hn::Rebind<uint32_t, DI>(), hn::LoadU(DU16(), p))); }

// Eight horizontal sums from element e on (all neighbours inside the row);
// kR > 0: the radius known, taps hoisted.
template <int32_t kR>
struct HorizontalTaps {
  VI t[kR > 0 ? kR + 1 : 1];
  explicit HorizontalTaps(const Taps16u& taps) {
    for (int32_t j = 0; j <= (kR > 0 ? kR : 0); ++j) t[j] = hn::Set(DI(), taps.tap(j));
  }
};

template <int32_t kR>
HWY_INLINE VI horizontalVec(const uint16_t* x, int64_t e, int64_t ch, const Taps16u& t,
                            const HorizontalTaps<kR>& ht) {
  const DI di;
  if constexpr (kR > 0) {
    VI acc = hn::Mul(ht.t[0], load16(x + e));
    for (int32_t j = 1; j <= kR; ++j) {
      const int64_t d = j * ch;
      acc = hn::Add(acc, hn::Mul(ht.t[j], hn::Add(load16(x + e - d), load16(x + e + d))));
    }
    return hn::ShiftRight<10>(acc);
  } else {
    VI acc = hn::Mul(hn::Set(di, t.tap(0)), load16(x + e));
    for (int32_t j = 1; j <= t.R; ++j) {
      const int64_t d = j * ch;
      acc = hn::Add(acc, hn::Mul(hn::Set(di, t.tap(j)), hn::Add(load16(x + e - d), load16(x + e + d))));
    }
    return hn::ShiftRight<10>(acc);
  }
}

template <int32_t kR>
void horizontalRowT(const uint16_t* x, int32_t* out, int64_t w, int32_t ch, const Taps16u& t,
                    const uint16_t* left, const uint16_t* right) {
  const DI di;
  const HorizontalTaps<kR> ht(t);
  const int64_t N = w * ch;
  const int64_t halo = int64_t{t.R} * ch;
  const int64_t e1 = N - halo;  // interior: halo .. e1 - 1
  plain::horizontalRange(x, out, w, ch, t, left, right, 0, halo);
  plain::horizontalRange(x, out, w, ch, t, left, right, e1, N);
  const int64_t L = static_cast<int64_t>(hn::Lanes(di));
  if (e1 - halo < L) {
    plain::horizontalRange(x, out, w, ch, t, left, right, halo, e1);
    return;
  }
  int64_t e = halo;
  for (; e + 2 * L <= e1; e += 2 * L) {
    const VI a = horizontalVec<kR>(x, e, ch, t, ht);
    const VI b = horizontalVec<kR>(x, e + L, ch, t, ht);
    hn::StoreU(a, di, out + e);
    hn::StoreU(b, di, out + e + L);
  }
  for (; e + L <= e1; e += L) hn::StoreU(horizontalVec<kR>(x, e, ch, t, ht), di, out + e);
  if (e < e1) hn::StoreU(horizontalVec<kR>(x, e1 - L, ch, t, ht), di, out + e1 - L);
}

void horizontalRow(const uint16_t* x, int32_t* out, int64_t w, int32_t ch, const Taps16u& t,
                   const uint16_t* left, const uint16_t* right) {
  switch (t.R) {
    case 1: return horizontalRowT<1>(x, out, w, ch, t, left, right);
    case 2: return horizontalRowT<2>(x, out, w, ch, t, left, right);
    case 3: return horizontalRowT<3>(x, out, w, ch, t, left, right);
    default: return horizontalRowT<0>(x, out, w, ch, t, left, right);
  }
}

// The window's rows and the float taps, read once per row.
template <int32_t kR>
struct VerticalWindow {
  static constexpr int32_t kRows = 2 * kR + 1;
  const int32_t* row[kRows];
  VF tf[kR + 1];
  VerticalWindow(int32_t* const* win, const Taps16u& t) {
    for (int32_t i = 0; i < kRows; ++i) row[i] = win[i];
    for (int32_t j = 0; j <= kR; ++j) tf[j] = hn::Set(DF(), t.tapF(j));
  }
};

// Cls kAny with a radius known here (7 taps): centre first, then the pairs
// outward, as verticalAny.
template <SmoothClass Cls, int32_t kR>
HWY_INLINE VI verticalFixed(const VerticalWindow<kR>& w, int64_t e, VF scale) {
  const DI di;
  const DF df;
  auto S = [&](int32_t j) {
    return hn::ConvertTo(df, hn::Add(hn::LoadU(di, w.row[kR - j] + e), hn::LoadU(di, w.row[kR + j] + e)));
  };
  const VF M = hn::ConvertTo(df, hn::LoadU(di, w.row[kR] + e));
  VF A;
  if constexpr (Cls == SmoothClass::k3) {
    A = hn::Mul(w.tf[1], S(1));
    A = hn::MulAdd(w.tf[0], M, A);
  } else if constexpr (Cls == SmoothClass::k5) {
    A = hn::Mul(w.tf[2], S(2));
    A = hn::MulAdd(w.tf[1], S(1), A);
    A = hn::MulAdd(w.tf[0], M, A);
  } else {
    A = hn::Mul(w.tf[0], M);
    for (int32_t j = 1; j <= kR; ++j) A = hn::MulAdd(w.tf[j], S(j), A);
  }
  // cvtps2dq under MXCSR; a lane beyond 2^31 becomes INT32_MAX.
  return hn::NearestInt(hn::Mul(A, scale));
}

HWY_INLINE VI verticalAny(int32_t* const* win, int64_t e, const Taps16u& t, VF scale) {
  const DI di;
  const DF df;
  const int32_t R = t.R;
  const VF M = hn::ConvertTo(df, hn::LoadU(di, win[R] + e));
  VF A = hn::Mul(hn::Set(df, t.tapF(0)), M);
  for (int32_t j = 1; j <= R; ++j) {
    const VF S = hn::ConvertTo(df, hn::Add(hn::LoadU(di, win[R - j] + e), hn::LoadU(di, win[R + j] + e)));
    A = hn::MulAdd(hn::Set(df, t.tapF(j)), S, A);
  }
  return hn::NearestInt(hn::Mul(A, scale));
}

template <SmoothClass Cls>
void verticalRowT(int32_t* const* win, int32_t* out, int64_t N, const Taps16u& t, int32_t n) {
  const DI di;
  const VF scale = hn::Set(DF(), pow2Negative_32f(n));
  const int64_t G = N / 8 * 8;
  int64_t e = 0;
  if (Cls == SmoothClass::kAny && t.R == 3) {
    const VerticalWindow<3> w(win, t);
    for (; e < G; e += 8) hn::StoreU(verticalFixed<SmoothClass::kAny, 3>(w, e, scale), di, out + e);
  } else if constexpr (Cls == SmoothClass::kAny) {
    for (; e < G; e += 8) hn::StoreU(verticalAny(win, e, t, scale), di, out + e);
  } else {
    constexpr int32_t kR = Cls == SmoothClass::k3 ? 1 : 2;
    const VerticalWindow<kR> w(win, t);
    for (; e + 16 <= G; e += 16) {
      const VI a = verticalFixed<Cls, kR>(w, e, scale);
      const VI b = verticalFixed<Cls, kR>(w, e + 8, scale);
      hn::StoreU(a, di, out + e);
      hn::StoreU(b, di, out + e + 8);
    }
    for (; e < G; e += 8) hn::StoreU(verticalFixed<Cls, kR>(w, e, scale), di, out + e);
  }
  for (e = G; e < N; ++e) out[e] = plain::verticalAt(win, e, t, Cls, false, n);
}

void verticalRow(int32_t* const* win, int32_t* out, int64_t N, const Taps16u& t, SmoothClass cls,
                 int32_t n) {
  switch (cls) {
    case SmoothClass::k3: return verticalRowT<SmoothClass::k3>(win, out, N, t, n);
    case SmoothClass::k5: return verticalRowT<SmoothClass::k5>(win, out, N, t, n);
    default: return verticalRowT<SmoothClass::kAny>(win, out, N, t, n);
  }
}

const Smooth16uRowPasses kVectorPasses{&horizontalRow, &verticalRow};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_PYRAMID_VECTOR_ENTRY(Smooth16uRowPasses, VectorPasses16u, kVectorPasses, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid {

OXV_PYRAMID_VECTOR_QUERY(Smooth16uRowPasses, smooth16uVectorPasses, VectorPasses16u)

}  // namespace oxv::pyramid
#endif
