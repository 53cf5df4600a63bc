// Pyramids: the 16u smoothing row passes across eight elements at a time,
// compiled once per target, from the pieces of smooth_int_vector-inl.h.
// Every element goes through exactly the operations of the plain passes
// (smooth_int.h): wrapping 32-bit sums, the float order of the kernel
// class (MulAdd where the plain pass has std::fma), conversion under MXCSR.  Eight lanes match the vertical pass's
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

#include "pyramid/smooth_int_vector-inl.h"

void horizontalRow(const uint16_t* x, int32_t* out, int64_t w, int32_t ch, const Taps16u& t,
                   const uint16_t* left, const uint16_t* right) {
  switch (t.R) {
    case 1: return horizontalRowT<1>(x, out, w, ch, t, left, right);
    case 2: return horizontalRowT<2>(x, out, w, ch, t, left, right);
    case 3: return horizontalRowT<3>(x, out, w, ch, t, left, right);
    default: return horizontalRowT<0>(x, out, w, ch, t, left, right);
  }
}

// Eight plane values: A s rounded under MXCSR (cvtps2dq; a lane beyond
// 2^31 becomes INT32_MAX).
template <SmoothClass Cls, int32_t kR>
HWY_INLINE VI verticalVec(const VerticalWindow<kR>& w, int64_t e, VF scale) {
  return hn::NearestInt(hn::Mul(verticalSum<Cls>(w, e), scale));
}

template <SmoothClass Cls>
void verticalRowT(int32_t* const* win, int32_t* out, int64_t N, const Taps16u& t, int32_t n) {
  const DI di;
  const VF scale = hn::Set(DF(), pow2Negative_32f(n));
  const int64_t G = N / 8 * 8;
  int64_t e = 0;
  if (Cls == SmoothClass::kAny && t.R == 3) {
    const VerticalWindow<3> w(win, t);
    for (; e < G; e += 8) hn::StoreU(verticalVec<SmoothClass::kAny>(w, e, scale), di, out + e);
  } else if constexpr (Cls == SmoothClass::kAny) {
    const VerticalWindow<0> w(win, t);
    for (; e < G; e += 8) hn::StoreU(verticalVec<SmoothClass::kAny>(w, e, scale), di, out + e);
  } else {
    constexpr int32_t kR = Cls == SmoothClass::k3 ? 1 : 2;
    const VerticalWindow<kR> w(win, t);
    for (; e + 16 <= G; e += 16) {
      const VI a = verticalVec<Cls>(w, e, scale);
      const VI b = verticalVec<Cls>(w, e + 8, scale);
      hn::StoreU(a, di, out + e);
      hn::StoreU(b, di, out + e + 8);
    }
    for (; e < G; e += 8) hn::StoreU(verticalVec<Cls>(w, e, scale), di, out + e);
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

OXV_SIMD_VECTOR_ENTRY(Smooth16uRowPasses, VectorPasses16u, kVectorPasses, eightLanes())

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid {

OXV_SIMD_VECTOR_QUERY(Smooth16uRowPasses, smooth16uVectorPasses, VectorPasses16u)

}  // namespace oxv::pyramid
#endif
