// Separable filter, integer path: vector column kernels (16s and 8u
// destinations), compiled per target and chosen at run time.  Each computes,
// lane by lane, exactly the operations of its plain kernel in
// separable_kernels.cpp; tails run the plain arithmetic element by element,
// so no byte outside a row is touched.
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/separable/separable_columns_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <utility>

#include "filter/separable/separable_kernels.h"
#include "filter/separable/separable_simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::separable {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;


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

HWY_EXPORT(Column16s);
HWY_EXPORT(Column8u);
HWY_EXPORT(ColumnPair16s);
HWY_EXPORT(ColumnPair8u);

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
