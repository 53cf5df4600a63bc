// Vector rows of the reduced-precision formula (pipeline_columns.h): the
// wrapped 16-bit sum in 16-bit lanes, the product with the scale in 32-bit
// lanes, the arithmetic shift by 14 and a saturating narrowing; the same bits
// as the plain rows.  Whole blocks, then one block ending at the last
// element, or element by element below one block.  Streaming rows store
// their blocks non-temporally where the destination is block-aligned.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/pipeline/pipeline_low_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <xmmintrin.h>

#include "filter/pipeline/pipeline_columns.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pipeline {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if OXV_SIMD_FMA_TARGET

// Coefficient vectors made once per row: kTaps of them, or (any length)
// the first kCached, the rest broadcast where used.
inline constexpr int kCached = 16;
template <int kTaps, class D>
struct LowCoefficients {
  hn::Vec<D> v[kTaps > 0 ? kTaps : kCached];
  const int16_t* k;
  LowCoefficients(D d, const LowColumn& f) : k(f.k) {
    const int64_t n = kTaps > 0 ? kTaps : (f.taps < kCached ? f.taps : kCached);
    for (int64_t t = 0; t < n; ++t) v[t] = hn::Set(d, f.k[t]);
  }
  HWY_INLINE hn::Vec<D> operator()(D d, int64_t t) const {
    return kTaps > 0 || t < kCached ? v[t] : hn::Set(d, k[t]);
  }
};

// The wrapped sums s scaled: the exact 32-bit products s * q from the low
// and high halves of the 16-bit multiplication, interleaved, shifted right
// by 14 and narrowed with saturation.  The interleave and the narrowing both
// work within 128-bit blocks (unpack, packs on every x86 target served), so
// the lanes come back in order.
template <class D>
HWY_INLINE hn::Vec<D> lowScaled(D d, int32_t scale, hn::Vec<D> s) {
  const hn::Repartition<int32_t, D> d32;
  const auto q = hn::Set(d, static_cast<int16_t>(scale));  // |q| <= 16384
  const auto lo = s * q;
  const auto hi = hn::MulHigh(s, q);
  const auto p0 = hn::ShiftRight<14>(hn::BitCast(d32, hn::InterleaveLower(d, lo, hi)));
  const auto p1 = hn::ShiftRight<14>(hn::BitCast(d32, hn::InterleaveUpper(d, lo, hi)));
  return hn::ReorderDemote2To(d, p0, p1);
}

template <int kTaps, class D, class Taps>
HWY_INLINE hn::Vec<D> lowBlock(D d, const LowColumn& f, const LowCoefficients<kTaps, D>& kv,
                               const Taps& taps, int64_t x) {
  const int64_t K = kTaps > 0 ? kTaps : f.taps;
  auto s = kv(d, 0) * hn::LoadU(d, taps.row(0) + x);
  for (int64_t t = 1; t < K; ++t) s = s + kv(d, t) * hn::LoadU(d, taps.row(t) + x);
  return lowScaled(d, f.q, s);
}

// One block of two output rows (taps rows[0 .. K-1] and rows[1 .. K]), each
// source row loaded once.
template <int kTaps, class D>
HWY_INLINE void lowBlockPair(D d, const LowColumn& f, const LowCoefficients<kTaps, D>& kv,
                             const int16_t* const* rows, int64_t x, hn::Vec<D>& a, hn::Vec<D>& b) {
  const int64_t K = kTaps > 0 ? kTaps : f.taps;
  auto v = hn::LoadU(d, rows[0] + x);
  a = kv(d, 0) * v;
  v = hn::LoadU(d, rows[1] + x);
  b = kv(d, 0) * v;
  for (int64_t t = 1; t < K; ++t) {
    a = a + kv(d, t) * v;
    v = hn::LoadU(d, rows[t + 1] + x);
    b = b + kv(d, t) * v;
  }
  a = lowScaled(d, f.q, a);
  b = lowScaled(d, f.q, b);
}

// Output rows y (dst) and y + 1 (next) together.
template <int kTaps>
HWY_INLINE void lowRowPair(const LowColumn& f, const int16_t* const* rows, int16_t* dst, int16_t* next,
                           int64_t n) {
  const hn::ScalableTag<int16_t> d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  if (n < N) {
    lowColumnRowPlain(f, TapsByPointer<int16_t>{rows}, dst, 0, n);
    lowColumnRowPlain(f, TapsByPointer<int16_t>{rows + 1}, next, 0, n);
    return;
  }
  const LowCoefficients<kTaps, hn::ScalableTag<int16_t>> kv(d, f);
  const bool streamA = f.stream && reinterpret_cast<uintptr_t>(dst) % (N * 2) == 0;
  const bool streamB = f.stream && reinterpret_cast<uintptr_t>(next) % (N * 2) == 0;
  auto put = [&](hn::Vec<decltype(d)> v, int16_t* p, bool stream) {
    if (stream)
      hn::Stream(v, d, p);
    else
      hn::StoreU(v, d, p);
  };
  int64_t x = 0;
  hn::Vec<decltype(d)> a, b;
  for (; x + N <= n; x += N) {
    lowBlockPair<kTaps>(d, f, kv, rows, x, a, b);
    put(a, dst + x, streamA);
    put(b, next + x, streamB);
  }
  if (x < n) {
    lowBlockPair<kTaps>(d, f, kv, rows, n - N, a, b);
    hn::StoreU(a, d, dst + n - N);
    hn::StoreU(b, d, next + n - N);
  }
}

template <int kTaps, class Taps>
HWY_INLINE void lowRow(const LowColumn& f, const Taps& taps, int16_t* dst, int64_t n) {
  const hn::ScalableTag<int16_t> d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  if (n < N) {
    lowColumnRowPlain(f, taps, dst, 0, n);
    return;
  }
  const LowCoefficients<kTaps, hn::ScalableTag<int16_t>> kv(d, f);
  const bool stream = f.stream && reinterpret_cast<uintptr_t>(dst) % (N * 2) == 0;
  int64_t x = 0;
  if (stream) {
    for (; x + N <= n; x += N) hn::Stream(lowBlock<kTaps>(d, f, kv, taps, x), d, dst + x);
  } else {
    for (; x + N <= n; x += N) hn::StoreU(lowBlock<kTaps>(d, f, kv, taps, x), d, dst + x);
  }
  if (x < n) hn::StoreU(lowBlock<kTaps>(d, f, kv, taps, n - N), d, dst + n - N);
}

#else
// Targets that never serve (see frame/simd.h) keep the plain rows.
template <int kTaps, class Taps>
HWY_INLINE void lowRow(const LowColumn& f, const Taps& taps, int16_t* dst, int64_t n) {
  lowColumnRowPlain(f, taps, dst, 0, n);
}
template <int kTaps>
HWY_INLINE void lowRowPair(const LowColumn& f, const int16_t* const* rows, int16_t* dst, int16_t* next,
                           int64_t n) {
  lowColumnRowPlain(f, TapsByPointer<int16_t>{rows}, dst, 0, n);
  lowColumnRowPlain(f, TapsByPointer<int16_t>{rows + 1}, next, 0, n);
}
#endif  // OXV_SIMD_FMA_TARGET

template <class Taps>
HWY_INLINE void lowRowOf(const LowColumn& f, const Taps& taps, int16_t* dst, int64_t n) {
  if (f.taps == 3) return lowRow<3>(f, taps, dst, n);
  if (f.taps == 5) return lowRow<5>(f, taps, dst, n);
  return lowRow<0>(f, taps, dst, n);
}

// One output row, or two (next: the row below dst) from one pass.
void LowColumnRow(const LowColumn& f, const int16_t* const* rows, int16_t* dst, int16_t* next, int64_t n) {
  if (next == nullptr) return lowRowOf(f, TapsByPointer<int16_t>{rows}, dst, n);
  if (f.taps == 3) return lowRowPair<3>(f, rows, dst, next, n);
  if (f.taps == 5) return lowRowPair<5>(f, rows, dst, next, n);
  return lowRowPair<0>(f, rows, dst, next, n);
}

void LowStridedRow(const LowColumn& f, const int16_t* base, int64_t stride, int16_t* dst, int64_t n) {
  lowRowOf(f, TapsByStride<int16_t>{base, stride}, dst, n);
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pipeline
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pipeline {

HWY_EXPORT(LowColumnRow);
HWY_EXPORT(LowStridedRow);

void lowColumnRowVector(const LowColumn& f, const int16_t* const* rows, int16_t* dst, int16_t* next,
                        int64_t n) {
  HWY_DYNAMIC_DISPATCH(LowColumnRow)(f, rows, dst, next, n);
}
void lowStridedRowVector(const LowColumn& f, const int16_t* base, int64_t stride, int16_t* dst,
                         int64_t n) {
  HWY_DYNAMIC_DISPATCH(LowStridedRow)(f, base, stride, dst, n);
}
void streamFence() { _mm_sfence(); }

}  // namespace oxv::pipeline
#endif  // HWY_ONCE
