// Colour-to-gray gradient: the row kernels across many pixels at once,
// compiled once per target.  Channels are deinterleaved on load (the AVX2
// 8u mean adds them in place instead); every lane computes the formulas of
// colour_gradient_kernels.h in the same order, and the pixels after the last
// full vector go through those formulas one by one, so nothing past a row's
// last pixel is read or written.  Each vector
// of pixels is loaded whole before its outputs are stored, which keeps the
// in-place form (destination = source, same step) exact.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "edge/colour_gradient_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <immintrin.h>

#include "edge/colour_gradient_kernels.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::edge {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// ---- Inf and L1 ----

template <typename T>
void InfRow(const void* s, void* d, int64_t n) {
  const auto* src = static_cast<const T*>(s);
  auto* dst = static_cast<T*>(d);
  const hn::ScalableTag<T> dt;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dt));
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    hn::Vec<decltype(dt)> a, b, c;
    hn::LoadInterleaved3(dt, src + 3 * x, a, b, c);
    hn::StoreU(hn::Max(hn::Max(a, b), c), dt, dst + x);
  }
  plain::reduceRow<T, kColourInf>(src + 3 * x, dst + x, n - x);
}

template <class D>
HWY_INLINE hn::Vec<D> AbsMax(D, hn::Vec<D> v) {
  return hn::Max(hn::Neg(v), v);
}

template <int32_t Norm>
void Reduce32f(const void* s, void* d, int64_t n) {
  const auto* src = static_cast<const float*>(s);
  auto* dst = static_cast<float*>(d);
  const hn::ScalableTag<float> df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    hn::Vec<decltype(df)> a, b, c;
    hn::LoadInterleaved3(df, src + 3 * x, a, b, c);
    a = AbsMax(df, a);
    b = AbsMax(df, b);
    c = AbsMax(df, c);
    const auto r = Norm == kColourInf ? hn::Max(hn::Max(a, b), c) : hn::Add(hn::Add(b, a), c);
    hn::StoreU(r, df, dst + x);
  }
  plain::reduceRow<float, Norm>(src + 3 * x, dst + x, n - x);
}

// 8u mean: s = a + b + c, then (s * 10920 + 2^14) >> 15 (pmulhrsw), which
// is (s * 1365 + 2048) >> 12 exactly.
#if HWY_TARGET == HWY_AVX2
// AVX2, 32 pixels a step (then one of 16) with no deinterleave, whose byte
// shuffles would cost more than the mean: one shuffle spreads four pixels of
// a 128-bit block into (a, b, c, 0) dwords, pmaddubsw with ones gives
// (a + b, c) and pmaddwd with ones the sum in 32 bits.  Block j of group k
// (0 .. 3) holds pixels 16j + 4k .. 16j + 4k + 3, so the two packs leave
// pixels 16j .. 16j + 15 in block j in order.  Groups after the first are
// loaded 4 bytes early (their shuffle reads bytes 4 .. 15), so a step reads
// only the bytes of its own pixels.
HWY_INLINE __m128i pixelSums4(const uint8_t* p, __m128i idx) {
  const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), idx);
  return _mm_madd_epi16(_mm_maddubs_epi16(v, _mm_set1_epi8(1)), _mm_set1_epi16(1));
}

HWY_INLINE __m256i pixelSums4x2(const uint8_t* p, __m256i idx) {
  const __m256i v = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), 1);
  return _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(v, idx), _mm256_set1_epi8(1)),
                           _mm256_set1_epi16(1));
}

void L1_8u(const void* s, void* d, int64_t n) {
  const auto* src = static_cast<const uint8_t*>(s);
  auto* dst = static_cast<uint8_t*>(d);
  const __m128i idx0 = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i idx4 = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  const __m256i idx0x2 = _mm256_broadcastsi128_si256(idx0);
  const __m256i idx4x2 = _mm256_broadcastsi128_si256(idx4);
  const __m256i k = _mm256_set1_epi16(10920);
  int64_t x = 0;
  for (; x + 32 <= n; x += 32) {
    const uint8_t* p = src + 3 * x;
    const __m256i s01 = _mm256_packs_epi32(pixelSums4x2(p, idx0x2), pixelSums4x2(p + 8, idx4x2));
    const __m256i s23 = _mm256_packs_epi32(pixelSums4x2(p + 20, idx4x2), pixelSums4x2(p + 32, idx4x2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x),
                        _mm256_packus_epi16(_mm256_mulhrs_epi16(s01, k), _mm256_mulhrs_epi16(s23, k)));
  }
  if (x + 16 <= n) {
    const uint8_t* p = src + 3 * x;
    const __m128i s01 = _mm_packs_epi32(pixelSums4(p, idx0), pixelSums4(p + 8, idx4));
    const __m128i s23 = _mm_packs_epi32(pixelSums4(p + 20, idx4), pixelSums4(p + 32, idx4));
    const __m128i k1 = _mm256_castsi256_si128(k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x),
                     _mm_packus_epi16(_mm_mulhrs_epi16(s01, k1), _mm_mulhrs_epi16(s23, k1)));
    x += 16;
  }
  plain::reduceRow<uint8_t, kColourL1>(src + 3 * x, dst + x, n - x);
}
#else
// AVX-512: the channels of 32 pixels deinterleaved, the sums in 16 bits.
void L1_8u(const void* s, void* d, int64_t n) {
  const auto* src = static_cast<const uint8_t*>(s);
  auto* dst = static_cast<uint8_t*>(d);
  const hn::ScalableTag<int16_t> di16;
  const hn::Rebind<uint8_t, decltype(di16)> du8;
  const int64_t N = static_cast<int64_t>(hn::Lanes(di16));
  const auto k = hn::Set(di16, int16_t{10920});
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    hn::Vec<decltype(du8)> a, b, c;
    hn::LoadInterleaved3(du8, src + 3 * x, a, b, c);
    const auto sum = hn::Add(hn::Add(hn::PromoteTo(di16, a), hn::PromoteTo(di16, b)),
                             hn::PromoteTo(di16, c));
    hn::StoreU(hn::DemoteTo(du8, hn::MulFixedPoint15(sum, k)), du8, dst + x);
  }
  plain::reduceRow<uint8_t, kColourL1>(src + 3 * x, dst + x, n - x);
}
#endif

// 16u mean in 32-bit lanes: each 128-bit block of pixels widens in place
// (interleaved with zeros), the means go back through a signed pack of
// r - 32768, which keeps the pixel order.
void L1_16u(const void* s, void* d, int64_t n) {
  const auto* src = static_cast<const uint16_t*>(s);
  auto* dst = static_cast<uint16_t*>(d);
  const hn::ScalableTag<uint16_t> du16;
  const hn::RebindToSigned<decltype(du16)> di16;
  const hn::Repartition<int32_t, decltype(du16)> di32;
  const int64_t N = static_cast<int64_t>(hn::Lanes(du16));
  const auto zero = hn::Zero(du16);
  const auto k = hn::Set(di32, 5461);
  // (s * 5461 + 8192 - 2^29) >> 14 is the mean minus 32768.
  const auto bias = hn::Set(di32, 8192 - (1 << 29));
  const auto flip = hn::Set(du16, uint16_t{0x8000});
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    hn::Vec<decltype(du16)> a, b, c;
    hn::LoadInterleaved3(du16, src + 3 * x, a, b, c);
    auto lo = [&](hn::Vec<decltype(du16)> v) {
      return hn::BitCast(di32, hn::InterleaveLower(du16, v, zero));
    };
    auto hi = [&](hn::Vec<decltype(du16)> v) {
      return hn::BitCast(di32, hn::InterleaveUpper(du16, v, zero));
    };
    const auto sumLo = hn::Add(hn::Add(lo(a), lo(b)), lo(c));
    const auto sumHi = hn::Add(hn::Add(hi(a), hi(b)), hi(c));
    const auto meanLo = hn::ShiftRight<14>(hn::Add(hn::Mul(sumLo, k), bias));
    const auto meanHi = hn::ShiftRight<14>(hn::Add(hn::Mul(sumHi, k), bias));
    const auto packed = hn::BitCast(du16, hn::ReorderDemote2To(di16, meanLo, meanHi));
    hn::StoreU(hn::Xor(packed, flip), du16, dst + x);
  }
  plain::reduceRow<uint16_t, kColourL1>(src + 3 * x, dst + x, n - x);
}

// ---- roots of the means of squares (correctly rounded) ----

// 8u: exact 32-bit sums, exactly representable as floats.
void RootMeanSquares8u(const void* s, float* out, int64_t n) {
  const auto* src = static_cast<const uint8_t*>(s);
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di32;
  const hn::Rebind<uint8_t, decltype(di32)> du8;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const auto third = hn::Set(df, kOneThird);
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    hn::Vec<decltype(du8)> a, b, c;
    hn::LoadInterleaved3(du8, src + 3 * x, a, b, c);
    const auto a32 = hn::PromoteTo(di32, a), b32 = hn::PromoteTo(di32, b),
               c32 = hn::PromoteTo(di32, c);
    const auto q = hn::Add(hn::Add(hn::Mul(a32, a32), hn::Mul(b32, b32)), hn::Mul(c32, c32));
    hn::StoreU(hn::Sqrt(hn::Mul(hn::ConvertTo(df, q), third)), df, out + x);
  }
  plain::rootMeanSquaresRow<uint8_t>(src + 3 * x, out + x, n - x);
}

// 16u: the sum of squares needs 34 bits; in double it is exact and its one
// rounding to single precision is that of the integer.
void RootMeanSquares16u(const void* s, float* out, int64_t n) {
  const auto* src = static_cast<const uint16_t*>(s);
  const hn::ScalableTag<double> dd;
  const hn::Rebind<int32_t, decltype(dd)> di32;
  const hn::Rebind<uint16_t, decltype(dd)> du16;
  const hn::Rebind<float, decltype(dd)> df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dd));
  const auto third = hn::Set(df, kOneThird);
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    hn::Vec<decltype(du16)> a, b, c;
    hn::LoadInterleaved3(du16, src + 3 * x, a, b, c);
    const auto ad = hn::PromoteTo(dd, hn::PromoteTo(di32, a));
    const auto bd = hn::PromoteTo(dd, hn::PromoteTo(di32, b));
    const auto cd = hn::PromoteTo(dd, hn::PromoteTo(di32, c));
    const auto q = hn::Add(hn::Add(hn::Mul(ad, ad), hn::Mul(bd, bd)), hn::Mul(cd, cd));
    hn::StoreU(hn::Sqrt(hn::Mul(hn::DemoteTo(df, q), third)), df, out + x);
  }
  plain::rootMeanSquaresRow<uint16_t>(src + 3 * x, out + x, n - x);
}

// 32f: rounded squares, added as (b^2 + a^2) + c^2.
void RootMeanSquares32f(const void* s, float* out, int64_t n) {
  const auto* src = static_cast<const float*>(s);
  const hn::ScalableTag<float> df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const auto third = hn::Set(df, kOneThird);
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    hn::Vec<decltype(df)> a, b, c;
    hn::LoadInterleaved3(df, src + 3 * x, a, b, c);
    const auto q = hn::Add(hn::Add(hn::Mul(b, b), hn::Mul(a, a)), hn::Mul(c, c));
    hn::StoreU(hn::Sqrt(hn::Mul(q, third)), df, out + x);
  }
  plain::rootMeanSquaresRow<float>(src + 3 * x, out + x, n - x);
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

ReduceRowFn ReduceRowVector(int32_t typeIndex, int32_t norm) {
#if OXV_SIMD_FMA_TARGET
  static constexpr ReduceRowFn kTable[3][2] = {
      {InfRow<uint8_t>, L1_8u}, {InfRow<uint16_t>, L1_16u}, {Reduce32f<kColourInf>, Reduce32f<kColourL1>}};
  if (typeIndex < 0 || typeIndex > 2 || norm < 0 || norm > 1) return nullptr;
  return kTable[typeIndex][norm];
#else
  (void)typeIndex;
  (void)norm;
  return nullptr;
#endif
}

RootMeanSquaresRowFn RootMeanSquaresRowVector(int32_t typeIndex) {
#if OXV_SIMD_FMA_TARGET
  static constexpr RootMeanSquaresRowFn kTable[3] = {RootMeanSquares8u, RootMeanSquares16u,
                                                         RootMeanSquares32f};
  return typeIndex >= 0 && typeIndex <= 2 ? kTable[typeIndex] : nullptr;
#else
  (void)typeIndex;
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::edge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::edge {

HWY_EXPORT(ReduceRowVector);
HWY_EXPORT(RootMeanSquaresRowVector);

ReduceRowFn colourReduceRowVector(int32_t typeIndex, int32_t norm) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(ReduceRowVector)(typeIndex, norm);
}

RootMeanSquaresRowFn colourRootMeanSquaresRowVector(int32_t typeIndex) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(RootMeanSquaresRowVector)(typeIndex);
}

}  // namespace oxv::edge
#endif
