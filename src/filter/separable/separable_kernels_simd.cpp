// Separable filter, integer path: vector stream and column kernels, compiled
// per target and chosen at run time.  Each computes, lane by lane, exactly
// the operations of its plain kernel in separable_kernels.h; tails run the
// plain arithmetic element by element, so no byte outside a row is touched.
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/separable/separable_kernels_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <utility>

#include "filter/separable/separable_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::separable {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;

template <typename Src>
HWY_INLINE hn::Vec<DI> LoadWide(const Src* p) {
  const DI di;
  const hn::Rebind<Src, DI> ds;
  return hn::PromoteTo(di, hn::LoadU(ds, p));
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
  auto loadF = [&](const Src* q) { return hn::ConvertTo(df, LoadWide(q)); };
  // f32 of an integer sum of 0 is +0; the float chain may end on -0.
  const auto zero = hn::Zero(df);
  auto scale = [&](hn::Vec<DF> sum) { return hn::Mul(hn::IfThenElseZero(hn::Ne(sum, zero), sum), r); };
  int64_t e = 0;
  if (rc.sumExactInFloat) {
    for (; e + 4 * L <= n; e += 4 * L) {
      const auto c0 = hn::Set(df, rc.coefFloat[0]);
      auto s0 = hn::Mul(c0, loadF(p + e));
      auto s1 = hn::Mul(c0, loadF(p + e + L));
      auto s2 = hn::Mul(c0, loadF(p + e + 2 * L));
      auto s3 = hn::Mul(c0, loadF(p + e + 3 * L));
      for (int32_t k = 1; k < kw; ++k) {
        const auto c = hn::Set(df, rc.coefFloat[k]);
        const Src* q = p + e + k * stride;
        s0 = hn::MulAdd(c, loadF(q), s0);
        s1 = hn::MulAdd(c, loadF(q + L), s1);
        s2 = hn::MulAdd(c, loadF(q + 2 * L), s2);
        s3 = hn::MulAdd(c, loadF(q + 3 * L), s3);
      }
      hn::StoreU(scale(s0), df, out + e);
      hn::StoreU(scale(s1), df, out + e + L);
      hn::StoreU(scale(s2), df, out + e + 2 * L);
      hn::StoreU(scale(s3), df, out + e + 3 * L);
    }
    for (; e + L <= n; e += L) {
      auto s0 = hn::Mul(hn::Set(df, rc.coefFloat[0]), loadF(p + e));
      for (int32_t k = 1; k < kw; ++k)
        s0 = hn::MulAdd(hn::Set(df, rc.coefFloat[k]), loadF(p + e + k * stride), s0);
      hn::StoreU(scale(s0), df, out + e);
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
  auto load = [&](const Src* q) { return hn::ConvertTo(df, LoadWide(q)); };
  int64_t e = 0;
  for (; e + 4 * L <= n; e += 4 * L) {
    const auto c0 = hn::Set(df, rc.scaled[0]);
    auto t0 = hn::Mul(c0, load(p + e));
    auto t1 = hn::Mul(c0, load(p + e + L));
    auto t2 = hn::Mul(c0, load(p + e + 2 * L));
    auto t3 = hn::Mul(c0, load(p + e + 3 * L));
    for (int32_t k = 1; k < kw; ++k) {
      const auto c = hn::Set(df, rc.scaled[k]);
      const Src* q = p + e + k * stride;
      t0 = hn::MulAdd(c, load(q), t0);
      t1 = hn::MulAdd(c, load(q + L), t1);
      t2 = hn::MulAdd(c, load(q + 2 * L), t2);
      t3 = hn::MulAdd(c, load(q + 3 * L), t3);
    }
    hn::StoreU(t0, df, out + e);
    hn::StoreU(t1, df, out + e + L);
    hn::StoreU(t2, df, out + e + 2 * L);
    hn::StoreU(t3, df, out + e + 3 * L);
  }
  for (; e + L <= n; e += L) {
    auto t0 = hn::Mul(hn::Set(df, rc.scaled[0]), load(p + e));
    for (int32_t k = 1; k < kw; ++k)
      t0 = hn::MulAdd(hn::Set(df, rc.scaled[k]), load(p + e + k * stride), t0);
    hn::StoreU(t0, df, out + e);
  }
  blockStreamPlain(p + e, n - e, stride, rc, kw, out + e);
}

// The exact form from rows already widened to f32 (every partial sum an
// integer of at most 2^24, so the fused chain is exact): the float branch of
// ExactStream with U chains per step; eight hide the multiply-add latency.
// Coefficient k comes from coef(k): a broadcast per step, or a vector held
// for the whole range (kernels of 3, 5 and 7 taps).
template <int U, class Coef>
HWY_INLINE void ExactSumsFloat(const float* p, int64_t stride, int32_t kw, const Coef& coef,
                               hn::Vec<DF> (&s)[U]) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  const auto c0 = coef(0);
  for (int u = 0; u < U; ++u) s[u] = hn::Mul(c0, hn::LoadU(df, p + u * L));
  for (int32_t k = 1; k < kw; ++k) {
    const auto c = coef(k);
    const float* q = p + k * stride;
    for (int u = 0; u < U; ++u) s[u] = hn::MulAdd(c, hn::LoadU(df, q + u * L), s[u]);
  }
}

// The same sums for a symmetric kernel (c_k == c_{kw-1-k}): the two pixels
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

// Weight k of a kernel as a vector: held in registers for the whole range
// when the kernel has kN taps (3, 5 and 7), else broadcast where it is used.
template <int kN>
struct HeldWeights {
  explicit HeldWeights(const float* weights) : weights_(weights) {
    if constexpr (kN > 0)
      for (int k = 0; k < kN; ++k) held_[k] = hn::Set(DF(), weights[k]);
  }
  hn::Vec<DF> operator()(int32_t k) const {
    if constexpr (kN > 0)
      return held_[k];
    else
      return hn::Set(DF(), weights_[k]);
  }

 private:
  const float* weights_;
  hn::Vec<DF> held_[kN > 0 ? kN : 1];
};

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
    ExactSumsFloat<8>(p + e, stride, taps, coef, s);
    for (int u = 0; u < 8; ++u) hn::StoreU(scale(s[u]), df, out + e + u * L);
  }
  for (; e + L <= n; e += L) {
    hn::Vec<DF> s[1];
    ExactSumsFloat<1>(p + e, stride, taps, coef, s);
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
void Widen16s(const int16_t* p, int64_t n, float* out) { Widen(p, n, out); }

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

// acc = w_0 * R_0[x], acc = fma(w_k, R_k[x], acc); clamp; round under MXCSR.
// U accumulators per step: eight keep both multiply-add pipes busy across
// the latency of a chain.  Tap k's row and weight come from taps(k): read
// from the window per step, or held for the whole range (3, 5 and 7 rows).
template <int U, class Taps>
HWY_INLINE void ColumnSums(const Taps& taps, int32_t count, int64_t x, hn::Vec<DF> (&acc)[U]) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  {
    const auto [r0, w0] = taps(0);
    for (int u = 0; u < U; ++u) acc[u] = hn::Mul(w0, hn::LoadU(df, r0 + x + u * L));
  }
  for (int32_t k = 1; k < count; ++k) {
    const auto [rk, wk] = taps(k);
    for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(wk, hn::LoadU(df, rk + x + u * L), acc[u]);
  }
}

// Clamped to the destination range (Max(acc, lo) gives lo for NaN, as the
// plain kernel does) and rounded under MXCSR; the clamp keeps the conversion
// in range.
template <typename Dst>
HWY_INLINE hn::Vec<DI> ColumnRound(hn::Vec<DF> acc, bool clamp = true) {
  const DF df;
  const auto lo = hn::Set(df, sizeof(Dst) == 1 ? 0.0f : -32768.0f);
  const auto hi = hn::Set(df, sizeof(Dst) == 1 ? 255.0f : 32767.0f);
  if (clamp) acc = hn::Min(hn::Max(acc, lo), hi);
#if HWY_TARGET == HWY_AVX2
  return hn::Vec<DI>{_mm256_cvtps_epi32(acc.raw)};
#else
  return hn::NearestInt(acc);
#endif
}

// Stores U vectors of rounded, in-range values as U * L elements.
// When the sums are in range (win.sumsInRange) the float clamp is left out:
// rounding is monotonic and keeps 0, 255, -32768 and 32767, so saturating the
// rounded value gives the rounded clamped value.
// kStream: vectors at 32-byte aligned addresses bypass the cache.
template <typename Dst, int U, bool kStream = false>
HWY_INLINE void ColumnStore(const hn::Vec<DF> (&acc)[U], bool inRange, Dst* HWY_RESTRICT dst) {
#if HWY_TARGET == HWY_AVX2
  if constexpr (U % 4 == 0) {
    const bool clamp = !inRange;
    auto store = [](Dst* p, __m256i v) HWY_ATTR {
      if (kStream && reinterpret_cast<uintptr_t>(p) % 32 == 0)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
      else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    };
    for (int u = 0; u < U; u += 4) {
      const __m256i a = ColumnRound<Dst>(acc[u], clamp).raw;
      const __m256i b = ColumnRound<Dst>(acc[u + 1], clamp).raw;
      const __m256i c = ColumnRound<Dst>(acc[u + 2], clamp).raw;
      const __m256i d = ColumnRound<Dst>(acc[u + 3], clamp).raw;
      // Packing works within 128-bit halves and saturates.
      const __m256i ab = _mm256_packs_epi32(a, b), cd = _mm256_packs_epi32(c, d);
      if constexpr (sizeof(Dst) == 1) {
        const __m256i bytes = _mm256_packus_epi16(ab, cd);
        const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
        store(dst + 8 * u, _mm256_permutevar8x32_epi32(bytes, order));
      } else {
        store(dst + 8 * u, _mm256_permute4x64_epi64(ab, 0xD8));
        store(dst + 8 * u + 16, _mm256_permute4x64_epi64(cd, 0xD8));
      }
    }
    return;
  }
#endif
  const DF df;
  const hn::Rebind<Dst, DI> dd;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  (void)inRange;
  for (int u = 0; u < U; ++u) hn::StoreU(hn::DemoteTo(dd, ColumnRound<Dst>(acc[u])), dd, dst + u * L);
}

// One element: clamped to the destination range and rounded under MXCSR.
template <typename Dst>
HWY_INLINE Dst ColumnScalar(float acc) {
  acc = acc > (sizeof(Dst) == 1 ? 0.0f : -32768.0f) ? acc : (sizeof(Dst) == 1 ? 0.0f : -32768.0f);
  acc = acc < (sizeof(Dst) == 1 ? 255.0f : 32767.0f) ? acc : (sizeof(Dst) == 1 ? 255.0f : 32767.0f);
  return static_cast<Dst>(roundCurrent(acc));
}

template <typename Dst, int kRows, bool kStream>
void ColumnTapsRun(const ColumnWindow& win, int64_t n, Dst* HWY_RESTRICT dst) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  const HeldWeights<kRows> weight(win.weights);
  constexpr int kHeld = kRows > 0 ? kRows : 1;
  const float* heldRow[kHeld];
  if constexpr (kRows > 0)
    for (int k = 0; k < kRows; ++k) heldRow[k] = win.rows[k];
  auto taps = [&](int32_t k) HWY_ATTR {
    return std::pair<const float*, hn::Vec<DF>>(kRows > 0 ? heldRow[k] : win.rows[k], weight(k));
  };
  const int32_t count = kRows > 0 ? kRows : win.taps;
  int64_t x = 0;
  for (; x + 8 * L <= n; x += 8 * L) {
    hn::Vec<DF> acc[8];
    ColumnSums<8>(taps, count, x, acc);
    ColumnStore<Dst, 8, kStream>(acc, win.sumsInRange, dst + x);
  }
  for (; x + 4 * L <= n; x += 4 * L) {
    hn::Vec<DF> acc[4];
    ColumnSums<4>(taps, count, x, acc);
    ColumnStore<Dst, 4, kStream>(acc, win.sumsInRange, dst + x);
  }
  for (; x + L <= n; x += L) {
    hn::Vec<DF> acc[1];
    ColumnSums<1>(taps, count, x, acc);
    ColumnStore<Dst, 1>(acc, win.sumsInRange, dst + x);
  }
  for (; x < n; ++x) {
    float acc = win.weights[0] * win.rows[0][x];
    for (int32_t k = 1; k < win.taps; ++k) acc = std::fma(win.weights[k], win.rows[k][x], acc);
    dst[x] = ColumnScalar<Dst>(acc);
  }
  if (kStream) hwy::FlushStream();
}

template <typename Dst, int kRows>
void ColumnTaps(const ColumnWindow& win, int64_t n, Dst* HWY_RESTRICT dst) {
  if (win.stream) return ColumnTapsRun<Dst, kRows, true>(win, n, dst);
  ColumnTapsRun<Dst, kRows, false>(win, n, dst);
}

template <typename Dst>
void Column(const ColumnWindow& win, int64_t n, Dst* HWY_RESTRICT dst) {
  switch (win.taps) {
    case 3: return ColumnTaps<Dst, 3>(win, n, dst);
    case 5: return ColumnTaps<Dst, 5>(win, n, dst);
    case 7: return ColumnTaps<Dst, 7>(win, n, dst);
    default: return ColumnTaps<Dst, 0>(win, n, dst);
  }
}

// Two destination rows from kh + 1 ring rows: dst0 from window rows 0 ... kh-1,
// dst1 from rows 1 ... kh-1 and then `next`, each sum in the tap order of
// ColumnSums.  Rows are read at x0 + i, `next` at i; once row 0 is read at an
// element, next's value is stored over it (dst1 was the last to need it), so
// each window row is loaded once for both destination rows.
template <typename Dst, int kRows>
void ColumnPairTaps(const ColumnWindow& win, int64_t x0, const float* next, int64_t n,
                    Dst* dst0, Dst* dst1, float* retire) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  const HeldWeights<kRows> weight(win.weights);
  const int32_t count = kRows > 0 ? kRows : win.taps;
  auto sums = [&](auto& acc0, auto& acc1, int64_t i) HWY_ATTR {
    constexpr int U = sizeof(acc0) / sizeof(acc0[0]);
    const int64_t x = x0 + i;
    const auto w0 = weight(0);
    for (int u = 0; u < U; ++u) acc0[u] = hn::Mul(w0, hn::LoadU(df, win.rows[0] + x + u * L));
    if (count == 1) {
      for (int u = 0; u < U; ++u) {
        const auto v = hn::LoadU(df, next + i + u * L);
        acc1[u] = hn::Mul(w0, v);
        hn::StoreU(v, df, retire + x + u * L);
      }
      return;
    }
    {
      const auto w1 = weight(1);
      for (int u = 0; u < U; ++u) {
        const auto v = hn::LoadU(df, win.rows[1] + x + u * L);
        acc0[u] = hn::MulAdd(w1, v, acc0[u]);
        acc1[u] = hn::Mul(w0, v);
      }
    }
    for (int32_t k = 2; k < count; ++k) {
      const auto wk = weight(k), wPrev = weight(k - 1);
      const float* row = win.rows[k] + x;
      for (int u = 0; u < U; ++u) {
        const auto v = hn::LoadU(df, row + u * L);
        acc0[u] = hn::MulAdd(wk, v, acc0[u]);
        acc1[u] = hn::MulAdd(wPrev, v, acc1[u]);
      }
    }
    const auto wLast = weight(count - 1);
    for (int u = 0; u < U; ++u) {
      const auto v = hn::LoadU(df, next + i + u * L);
      acc1[u] = hn::MulAdd(wLast, v, acc1[u]);
      hn::StoreU(v, df, retire + x + u * L);
    }
  };
  int64_t i = 0;
  for (; i + 4 * L <= n; i += 4 * L) {
    hn::Vec<DF> acc0[4], acc1[4];
    sums(acc0, acc1, i);
    ColumnStore<Dst, 4>(acc0, win.sumsInRange, dst0 + x0 + i);
    ColumnStore<Dst, 4>(acc1, win.sumsInRange, dst1 + x0 + i);
  }
  for (; i + L <= n; i += L) {
    hn::Vec<DF> acc0[1], acc1[1];
    sums(acc0, acc1, i);
    ColumnStore<Dst, 1>(acc0, win.sumsInRange, dst0 + x0 + i);
    ColumnStore<Dst, 1>(acc1, win.sumsInRange, dst1 + x0 + i);
  }
  for (; i < n; ++i) {
    const int64_t x = x0 + i;
    float acc0 = win.weights[0] * win.rows[0][x];
    for (int32_t k = 1; k < win.taps; ++k) acc0 = std::fma(win.weights[k], win.rows[k][x], acc0);
    float acc1 = win.weights[0] * (win.taps > 1 ? win.rows[1][x] : next[i]);
    for (int32_t k = 1; k < win.taps; ++k)
      acc1 = std::fma(win.weights[k], k + 1 < win.taps ? win.rows[k + 1][x] : next[i], acc1);
    retire[x] = next[i];
    dst0[x] = ColumnScalar<Dst>(acc0);
    dst1[x] = ColumnScalar<Dst>(acc1);
  }
}

template <typename Dst>
void ColumnPair(const ColumnWindow& win, int64_t x0, const float* next, int64_t n, Dst* dst0,
                Dst* dst1, float* retire) {
  switch (win.taps) {
    case 3: return ColumnPairTaps<Dst, 3>(win, x0, next, n, dst0, dst1, retire);
    case 5: return ColumnPairTaps<Dst, 5>(win, x0, next, n, dst0, dst1, retire);
    case 7: return ColumnPairTaps<Dst, 7>(win, x0, next, n, dst0, dst1, retire);
    default: return ColumnPairTaps<Dst, 0>(win, x0, next, n, dst0, dst1, retire);
  }
}

void Column16s(const ColumnWindow& win, int64_t n, int16_t* dst) { Column(win, n, dst); }
void Column8u(const ColumnWindow& win, int64_t n, uint8_t* dst) { Column(win, n, dst); }
void ColumnPair16s(const ColumnWindow& win, int64_t x0, const float* next, int64_t n,
                   int16_t* dst0, int16_t* dst1, float* retire) {
  ColumnPair(win, x0, next, n, dst0, dst1, retire);
}
void ColumnPair8u(const ColumnWindow& win, int64_t x0, const float* next, int64_t n,
                  uint8_t* dst0, uint8_t* dst1, float* retire) {
  ColumnPair(win, x0, next, n, dst0, dst1, retire);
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
HWY_EXPORT(Column16s);
HWY_EXPORT(Column8u);
HWY_EXPORT(ColumnPair16s);
HWY_EXPORT(ColumnPair8u);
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
void widenVector(const int16_t* p, int64_t n, float* out) {
  HWY_DYNAMIC_DISPATCH(Widen16s)(p, n, out);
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
void columnVector16s(const ColumnWindow& win, int64_t n, int16_t* dst) {
  HWY_DYNAMIC_DISPATCH(Column16s)(win, n, dst);
}
void columnVector8u(const ColumnWindow& win, int64_t n, uint8_t* dst) {
  HWY_DYNAMIC_DISPATCH(Column8u)(win, n, dst);
}
void columnPairVector(const ColumnWindow& win, int64_t x0, const float* next, int64_t n,
                      int16_t* dst0, int16_t* dst1, float* retire) {
  HWY_DYNAMIC_DISPATCH(ColumnPair16s)(win, x0, next, n, dst0, dst1, retire);
}
void columnPairVector(const ColumnWindow& win, int64_t x0, const float* next, int64_t n,
                      uint8_t* dst0, uint8_t* dst1, float* retire) {
  HWY_DYNAMIC_DISPATCH(ColumnPair8u)(win, x0, next, n, dst0, dst1, retire);
}

}  // namespace oxv::separable
#endif  // HWY_ONCE
