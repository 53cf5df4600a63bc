// Separable filter, integer path: vector row (stream) kernels, compiled per
// target and chosen at run time (the column kernels are in
// separable_columns_simd.cpp).  Each computes, lane by lane, exactly
// the operations of its plain kernel in separable_kernels.h; tails run the
// plain arithmetic element by element, so no byte outside a row is touched.
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/separable/separable_kernels_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <type_traits>
#include <utility>

#include "filter/separable/separable_kernels.h"
#include "filter/separable/separable_simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::separable {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <typename Src>
HWY_INLINE hn::Vec<DI> LoadWide(const Src* p) {
  const DI di;
  const hn::Rebind<Src, DI> ds;
  return hn::PromoteTo(di, hn::LoadU(ds, p));
}

// U vectors of the fused chain s = c_0 * p_0, then s = fma(c_k, p_k, s),
// from rows of Src (widened to f32); coefficient k comes from coef(k).
template <int U, typename Src, class Coef>
HWY_INLINE void FusedSums(const Src* p, int64_t stride, int32_t kw, const Coef& coef,
                          hn::Vec<DF> (&s)[U]) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  auto load = [&](const Src* q) HWY_ATTR {
    if constexpr (std::is_same_v<Src, float>)
      return hn::LoadU(df, q);
    else
      return hn::ConvertTo(df, LoadWide(q));
  };
  const auto c0 = coef(0);
  for (int u = 0; u < U; ++u) s[u] = hn::Mul(c0, load(p + u * L));
  for (int32_t k = 1; k < kw; ++k) {
    const auto c = coef(k);
    const Src* q = p + k * stride;
    for (int u = 0; u < U; ++u) s[u] = hn::MulAdd(c, load(q + u * L), s[u]);
  }
}

// Four vectors per step keep four independent chains in flight.
// out[e] = f32(sum_k c_k * p[e + k*stride]) * r.  When every partial sum is
// an integer of at most 2^24 the sum is formed in f32 by fused multiply-adds
// (every step exact, so the same value); otherwise in int32.
template <typename Src>
void ExactStream(const Src* HWY_RESTRICT p, int64_t n, int64_t stride, const RowConstants& rc,
                 int32_t kw, float* HWY_RESTRICT out) {
  const DF df;
  const DI di;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  const auto r = hn::Set(df, rc.reciprocal);
  // f32 of an integer sum of 0 is +0; the float chain may end on -0.
  const auto zero = hn::Zero(df);
  auto scale = [&](hn::Vec<DF> sum) { return hn::Mul(hn::IfThenElseZero(hn::Ne(sum, zero), sum), r); };
  int64_t e = 0;
  if (rc.sumExactInFloat) {
    const HeldWeights<0> coef(rc.coefFloat);
    for (; e + 4 * L <= n; e += 4 * L) {
      hn::Vec<DF> s[4];
      FusedSums<4>(p + e, stride, kw, coef, s);
      for (int u = 0; u < 4; ++u) hn::StoreU(scale(s[u]), df, out + e + u * L);
    }
    for (; e + L <= n; e += L) {
      hn::Vec<DF> s[1];
      FusedSums<1>(p + e, stride, kw, coef, s);
      hn::StoreU(scale(s[0]), df, out + e);
    }
  } else {
    for (; e + 2 * L <= n; e += 2 * L) {
      const auto c0 = hn::Set(di, rc.coef[0]);
      auto s0 = hn::Mul(c0, LoadWide(p + e));
      auto s1 = hn::Mul(c0, LoadWide(p + e + L));
      for (int32_t k = 1; k < kw; ++k) {
        const auto c = hn::Set(di, rc.coef[k]);
        const Src* q = p + e + k * stride;
        s0 = hn::Add(s0, hn::Mul(c, LoadWide(q)));
        s1 = hn::Add(s1, hn::Mul(c, LoadWide(q + L)));
      }
      hn::StoreU(hn::Mul(hn::ConvertTo(df, s0), r), df, out + e);
      hn::StoreU(hn::Mul(hn::ConvertTo(df, s1), r), df, out + e + L);
    }
    for (; e + L <= n; e += L) {
      auto s0 = hn::Mul(hn::Set(di, rc.coef[0]), LoadWide(p + e));
      for (int32_t k = 1; k < kw; ++k)
        s0 = hn::Add(s0, hn::Mul(hn::Set(di, rc.coef[k]), LoadWide(p + e + k * stride)));
      hn::StoreU(hn::Mul(hn::ConvertTo(df, s0), r), df, out + e);
    }
  }
  exactStreamPlain(p + e, n - e, stride, rc, kw, out + e);
}

// t = c'_0 * p_0, then t = fma(c'_k, p_k, t).
template <typename Src>
void BlockStream(const Src* HWY_RESTRICT p, int64_t n, int64_t stride, const RowConstants& rc,
                 int32_t kw, float* HWY_RESTRICT out) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  const HeldWeights<0> coef(rc.scaled);
  int64_t e = 0;
  for (; e + 4 * L <= n; e += 4 * L) {
    hn::Vec<DF> t[4];
    FusedSums<4>(p + e, stride, kw, coef, t);
    for (int u = 0; u < 4; ++u) hn::StoreU(t[u], df, out + e + u * L);
  }
  for (; e + L <= n; e += L) {
    hn::Vec<DF> t[1];
    FusedSums<1>(p + e, stride, kw, coef, t);
    hn::StoreU(t[0], df, out + e);
  }
  blockStreamPlain(p + e, n - e, stride, rc, kw, out + e);
}

// FusedSums of float rows for a symmetric kernel (c_k == c_{kw-1-k}): the two pixels
// of each pair of equal coefficients are added first.  Every step is an
// integer of at most 2^24 in magnitude, so the sum is the same exact value.
template <int U, class Coef>
HWY_INLINE void ExactSumsFloatSymmetric(const float* p, int64_t stride, int32_t kw,
                                        const Coef& coef, hn::Vec<DF> (&s)[U]) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  const int32_t half = kw / 2;
  auto pair = [&](int32_t k, int u) HWY_ATTR {
    return hn::Add(hn::LoadU(df, p + k * stride + u * L),
                   hn::LoadU(df, p + (kw - 1 - k) * stride + u * L));
  };
  int32_t k = 0;
  if (kw & 1) {
    const auto c = coef(half);
    for (int u = 0; u < U; ++u) s[u] = hn::Mul(c, hn::LoadU(df, p + half * stride + u * L));
  } else {
    const auto c = coef(0);
    for (int u = 0; u < U; ++u) s[u] = hn::Mul(c, pair(0, u));
    k = 1;
  }
  for (; k < half; ++k) {
    const auto c = coef(k);
    for (int u = 0; u < U; ++u) s[u] = hn::MulAdd(c, pair(k, u), s[u]);
  }
}

// The exact form from rows already widened to f32 (every partial sum an
// integer of at most 2^24, so the fused chain is exact): the float branch of
// ExactStream with eight chains per step, which hide the multiply-add latency.
// Coefficient k comes from coef(k): a broadcast per step, or a vector held
// for the whole range (kernels of 3, 5 and 7 taps).
template <int kTaps>
void ExactStreamFloatTaps(const float* HWY_RESTRICT p, int64_t n, int64_t stride,
                          const RowConstants& rc, int32_t kw, float* HWY_RESTRICT out) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  const auto r = hn::Set(df, rc.reciprocal);
  // f32 of an integer sum of 0 is +0; the float chain may end on -0.
  const auto zero = hn::Zero(df);
  const bool fix = rc.fixSignedZero;
  auto scale = [&](hn::Vec<DF> sum) HWY_ATTR {
    return hn::Mul(fix ? hn::IfThenElseZero(hn::Ne(sum, zero), sum) : sum, r);
  };
  const HeldWeights<kTaps> coef(rc.coefFloat);
  const int32_t taps = kTaps > 0 ? kTaps : kw;
  int64_t e = 0;
  if (rc.symmetric && taps > 1) {
    for (; e + 8 * L <= n; e += 8 * L) {
      hn::Vec<DF> s[8];
      ExactSumsFloatSymmetric<8>(p + e, stride, taps, coef, s);
      for (int u = 0; u < 8; ++u) hn::StoreU(scale(s[u]), df, out + e + u * L);
    }
  }
  for (; e + 8 * L <= n; e += 8 * L) {
    hn::Vec<DF> s[8];
    FusedSums<8>(p + e, stride, taps, coef, s);
    for (int u = 0; u < 8; ++u) hn::StoreU(scale(s[u]), df, out + e + u * L);
  }
  for (; e + L <= n; e += L) {
    hn::Vec<DF> s[1];
    FusedSums<1>(p + e, stride, taps, coef, s);
    hn::StoreU(scale(s[0]), df, out + e);
  }
  for (; e < n; ++e) {
    float t = rc.coefFloat[0] * p[e];
    for (int32_t k = 1; k < kw; ++k) t = std::fma(rc.coefFloat[k], p[e + k * stride], t);
    out[e] = (t != 0.0f ? t : 0.0f) * rc.reciprocal;
  }
}

void ExactStreamFloat(const float* HWY_RESTRICT p, int64_t n, int64_t stride,
                      const RowConstants& rc, int32_t kw, float* HWY_RESTRICT out) {
  switch (kw) {
    case 3: return ExactStreamFloatTaps<3>(p, n, stride, rc, kw, out);
    case 5: return ExactStreamFloatTaps<5>(p, n, stride, rc, kw, out);
    case 7: return ExactStreamFloatTaps<7>(p, n, stride, rc, kw, out);
    default: return ExactStreamFloatTaps<0>(p, n, stride, rc, kw, out);
  }
}

// out[i] = f32(p[i]), exact for 8- and 16-bit integers.  With `ahead` (the
// same span of the row that comes next), its cache lines are requested along
// the way, so that the next row's first loads do not wait on memory.
template <typename Src>
void Widen(const Src* HWY_RESTRICT p, int64_t n, float* HWY_RESTRICT out,
           const Src* ahead = nullptr) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  constexpr int64_t kLine = 64 / sizeof(Src);
  int64_t i = 0;
  for (; i + 4 * L <= n; i += 4 * L) {
    if (ahead != nullptr && i % kLine == 0) __builtin_prefetch(ahead + i);
    for (int u = 0; u < 4; ++u)
      hn::StoreU(hn::ConvertTo(df, LoadWide(p + i + u * L)), df, out + i + u * L);
  }
  for (; i + L <= n; i += L) hn::StoreU(hn::ConvertTo(df, LoadWide(p + i)), df, out + i);
  for (; i < n; ++i) out[i] = static_cast<float>(p[i]);
}
void Widen8u(const uint8_t* p, int64_t n, float* out, const uint8_t* ahead) {
  Widen(p, n, out, ahead);
}
void Widen16s(const int16_t* p, int64_t n, float* out, const int16_t* ahead) {
  Widen(p, n, out, ahead);
}

// One-channel 8u rows of 3, 5 and 7 taps, read from the source row itself:
// outputs x of first ... end - 1 (their pixels x - a ... x + kTaps - 1 - a
// all in the row), 16 at a time.  S = sum_k c_k p[x - a + k] is formed
// exactly in int32 lanes: 16-bit pixels (or, for a symmetric kernel, the
// pair sums p[x - a + k] + p[x + a - k] and the centre pixel) times 16-bit
// coefficients, multiplied in pairs and added.  With every partial sum at
// most 2^24 it is the integer the widened row's sum gives, so f32(S) * r is
// the same value.  Writes out[x - first]; returns the first output it did not
// write: end, or first for fewer than 16 outputs.
#if HWY_TARGET == HWY_AVX2
template <int kTaps, bool kSymmetric>
int64_t RowFromSourceTaps(const uint8_t* row, int64_t first, int64_t end, const RowConstants& rc,
                          float* out, const uint8_t* ahead) {
  constexpr int kA = (kTaps - 1) / 2;
  constexpr int kOperands = kSymmetric ? kTaps / 2 + 1 : kTaps;
  constexpr int kPairs = (kOperands + 1) / 2;
  // Coefficient of operand j: c_j (the centre last for a symmetric kernel).
  auto coef = [&](int j) -> int32_t {
    if (j >= kOperands) return 0;
    return kSymmetric && j == kOperands - 1 ? rc.coef[kA] : rc.coef[j];
  };
  __m256i pairs[kPairs];
  for (int j = 0; j < kPairs; ++j)
    pairs[j] = _mm256_set1_epi32(
        int32_t(uint32_t(uint16_t(coef(2 * j))) | uint32_t(uint16_t(coef(2 * j + 1))) << 16));
  const __m256 r = _mm256_set1_ps(rc.reciprocal);
  auto wide = [&](int64_t i) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
  };
  auto block = [&](int64_t x) {
    __m256i v[kTaps];
    for (int k = 0; k < kTaps; ++k) v[k] = wide(x - kA + k);
    __m256i op[kPairs * 2];
    if constexpr (kSymmetric) {
      for (int k = 0; k < kTaps / 2; ++k) op[k] = _mm256_add_epi16(v[k], v[kTaps - 1 - k]);
      op[kOperands - 1] = v[kA];
    } else {
      for (int k = 0; k < kTaps; ++k) op[k] = v[k];
    }
    if constexpr (kOperands % 2 == 1) op[kOperands] = _mm256_setzero_si256();
    // Outputs 0-3 and 8-11 (lo), 4-7 and 12-15 (hi).
    __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(op[0], op[1]), pairs[0]);
    __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(op[0], op[1]), pairs[0]);
    for (int j = 1; j < kPairs; ++j) {
      lo = _mm256_add_epi32(
          lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(op[2 * j], op[2 * j + 1]), pairs[j]));
      hi = _mm256_add_epi32(
          hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(op[2 * j], op[2 * j + 1]), pairs[j]));
    }
    const __m256 s0 = _mm256_cvtepi32_ps(_mm256_permute2x128_si256(lo, hi, 0x20));
    const __m256 s1 = _mm256_cvtepi32_ps(_mm256_permute2x128_si256(lo, hi, 0x31));
    _mm256_storeu_ps(out + (x - first), _mm256_mul_ps(s0, r));
    _mm256_storeu_ps(out + (x - first) + 8, _mm256_mul_ps(s1, r));
  };
  if (end - first < 16) return first;
  int64_t x = first;
  for (; x + 16 <= end; x += 16) {
    if (ahead != nullptr && (x - first) % 64 == 0) __builtin_prefetch(ahead + x);
    block(x);
  }
  // The last outputs as one block ending at `end` (those it shares with the
  // block before get the same values again).
  if (x < end) block(end - 16);
  return end;
}
#endif

// Rows of 3 taps, and symmetric rows of 5 and 7 (measured: the widened row
// serves the others as fast or faster); null elsewhere and on other targets.
RowFromSourceKernel RowFromSourceFor(int32_t kw, bool symmetric) {
#if HWY_TARGET == HWY_AVX2
  switch (kw) {
    case 3: return symmetric ? &RowFromSourceTaps<3, true> : &RowFromSourceTaps<3, false>;
    case 5: return symmetric ? &RowFromSourceTaps<5, true> : nullptr;
    case 7: return symmetric ? &RowFromSourceTaps<7, true> : nullptr;
    default: return nullptr;
  }
#else
  (void)kw, (void)symmetric;
  return nullptr;
#endif
}

void ExactStream8u(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                   int32_t kw, float* out) {
  ExactStream(p, n, stride, rc, kw, out);
}
void ExactStream16s(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                    int32_t kw, float* out) {
  ExactStream(p, n, stride, rc, kw, out);
}
void BlockStream8u(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                   int32_t kw, float* out) {
  BlockStream(p, n, stride, rc, kw, out);
}
void BlockStream16s(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                    int32_t kw, float* out) {
  BlockStream(p, n, stride, rc, kw, out);
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::separable
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::separable {

HWY_EXPORT(ExactStream8u);
HWY_EXPORT(ExactStream16s);
HWY_EXPORT(BlockStream8u);
HWY_EXPORT(BlockStream16s);
HWY_EXPORT(ExactStreamFloat);
HWY_EXPORT(Widen8u);
HWY_EXPORT(Widen16s);
HWY_EXPORT(RowFromSourceFor);

void exactStreamFloatVector(const float* p, int64_t n, int64_t stride, const RowConstants& rc,
                            int32_t kw, float* out) {
  HWY_DYNAMIC_DISPATCH(ExactStreamFloat)(p, n, stride, rc, kw, out);
}
void widenVector(const uint8_t* p, int64_t n, float* out, const uint8_t* ahead) {
  HWY_DYNAMIC_DISPATCH(Widen8u)(p, n, out, ahead);
}
RowFromSourceKernel rowFromSourceKernel(int32_t kw, bool symmetric) {
  return HWY_DYNAMIC_DISPATCH(RowFromSourceFor)(kw, symmetric);
}
void widenVector(const int16_t* p, int64_t n, float* out, const int16_t* ahead) {
  HWY_DYNAMIC_DISPATCH(Widen16s)(p, n, out, ahead);
}
void exactStreamVector(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out) {
  HWY_DYNAMIC_DISPATCH(ExactStream8u)(p, n, stride, rc, kw, out);
}
void exactStreamVector(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out) {
  HWY_DYNAMIC_DISPATCH(ExactStream16s)(p, n, stride, rc, kw, out);
}
void blockStreamVector(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out) {
  HWY_DYNAMIC_DISPATCH(BlockStream8u)(p, n, stride, rc, kw, out);
}
void blockStreamVector(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out) {
  HWY_DYNAMIC_DISPATCH(BlockStream16s)(p, n, stride, rc, kw, out);
}

}  // namespace oxv::separable
#endif  // HWY_ONCE
