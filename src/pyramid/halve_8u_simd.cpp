// Pyramids: the row passes of the one-pass five-tap halving, sixteen
// destination columns a step, compiled once per target (x86 targets with
// fused multiply-adds; 256-bit vectors on every one of them).  Each column
// goes through exactly the operations of the plain passes (halve_8u.h):
//   horizontal: a 32-byte load read as sixteen 16-bit lanes holds sixteen
//     even pixels in its low bytes and the odd pixels after them in its high
//     bytes, so three loads (at 2j - 2, 2j, 2j + 2) give x[2j + d] for
//     d = -2 .. 2; the taps apply as 16-bit pairs summed into 32 bits
//     (pmaddwd), the sums shifted by 8 and packed back to 16 bits;
//   vertical, block columns: the 32-bit lane sums of the ring rows, the low
//     and high halves of the 16-bit products, their 32-bit lane sums and V as
//     high x 65536 + low are what the instructions compute; the destination
//     ((V >> 2) + 49152) >> 16 equals (V + 196608) >> 18 without overflow.
// Row ends, columns from the block end on and leftovers run the plain code.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/halve_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <immintrin.h>

#include "frame/simd.h"
#include "pyramid/halve_8u.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid {
namespace HWY_NAMESPACE {
#include "pyramid/pyramid_simd-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {

// Pairs (a, b) of 16-bit taps in every 32-bit lane.
HWY_INLINE __m256i tapPair(int32_t a, int32_t b) {
  return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(b) << 16) | static_cast<uint16_t>(a)));
}

// H at pixels 2j .. 2j + 30 (j .. j + 15); reads x[2j - 2 .. 2j + 33].
HWY_INLINE __m256i horizontal16(const uint8_t* x, int64_t j, __m256i t01, __m256i t2) {
  const __m256i lowByte = _mm256_set1_epi16(0x00FF);
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 2 * j - 2));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 2 * j));
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 2 * j + 2));
  const __m256i x0 = _mm256_and_si256(b, lowByte);
  const __m256i p1 = _mm256_add_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
  const __m256i p2 = _mm256_add_epi16(_mm256_and_si256(a, lowByte), _mm256_and_si256(c, lowByte));
  // Per 128-bit block: columns 0 .. 3 (and 8 .. 11) in lo, 4 .. 7 (12 .. 15) in hi.
  const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(x0, p1), t01),
                                      _mm256_madd_epi16(_mm256_unpacklo_epi16(p2, _mm256_setzero_si256()), t2));
  const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(x0, p1), t01),
                                      _mm256_madd_epi16(_mm256_unpackhi_epi16(p2, _mm256_setzero_si256()), t2));
  // The sums fit 16 bits for the taps served: the pack keeps them.
  return _mm256_packs_epi32(_mm256_srai_epi32(lo, 8), _mm256_srai_epi32(hi, 8));
}

void horizontal(const uint8_t* x, int16_t* out, int64_t w, const Halve5Taps& t) {
  const int64_t DW = (w + 1) / 2;
  // Vector steps for j >= 1 with 2j + 33 <= w - 1.
  const int64_t jEnd = (w - 34) / 2 + 1;  // one past the last j a step may start at
  if (w < 36) {
    plain8u::halve5HorizontalRange(x, out, w, t, 0, DW);
    return;
  }
  const __m256i t01 = tapPair(t.t0, t.t1), t2 = tapPair(t.t2, 0);
  plain8u::halve5HorizontalRange(x, out, w, t, 0, 1);
  // Steps start at 1, 17, ..; the last one at jEnd - 1 (over the one before
  // it), ending at jEnd + 14 < DW.
  const int64_t last = jEnd - 1;
  for (int64_t j = 1; j < last; j += 16)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), horizontal16(x, j, t01, t2));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + last), horizontal16(x, last, t01, t2));
  plain8u::halve5HorizontalRange(x, out, w, t, jEnd + 15, DW);
}

// Sixteen block columns from j on (j even, j + 16 <= the block end).
HWY_INLINE __m128i vertical16(const int16_t* const* win, int64_t j, __m256i T0, __m256i T1, __m256i T2) {
  auto load = [&](int32_t r) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(win[r] + j)); };
  const __m256i w0 = load(2);
  const __m256i w1 = _mm256_add_epi32(load(1), load(3));
  const __m256i w2 = _mm256_add_epi32(load(0), load(4));
  const __m256i low = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi16(T0, w0), _mm256_mullo_epi16(T1, w1)),
                                       _mm256_mullo_epi16(T2, w2));
  const __m256i high = _mm256_add_epi32(_mm256_add_epi32(_mm256_mulhi_epi16(T0, w0), _mm256_mulhi_epi16(T1, w1)),
                                        _mm256_mulhi_epi16(T2, w2));
  const __m256i bias = _mm256_set1_epi32(49152);
  auto finish = [&](__m256i V) { return _mm256_srai_epi32(_mm256_add_epi32(_mm256_srai_epi32(V, 2), bias), 16); };
  const __m256i lo = finish(_mm256_unpacklo_epi16(low, high));
  const __m256i hi = finish(_mm256_unpackhi_epi16(low, high));
  const __m256i r16 = _mm256_packs_epi32(lo, hi);  // columns in order within each block
  return _mm_packus_epi16(_mm256_castsi256_si128(r16), _mm256_extracti128_si256(r16, 1));
}

void vertical(const int16_t* const* win, uint8_t* dst, int64_t DW, int64_t B, const Halve5Taps& t, int32_t n) {
  int64_t j = 0;
  if (n == 18) {
    const __m256i T0 = _mm256_set1_epi16(static_cast<int16_t>(t.t0));
    const __m256i T1 = _mm256_set1_epi16(static_cast<int16_t>(t.t1));
    const __m256i T2 = _mm256_set1_epi16(static_cast<int16_t>(t.t2));
    for (; j + 16 <= B; j += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), vertical16(win, j, T0, T1, T2));
  }
  plain8u::halve5VerticalRange(win, dst, j, DW, B, t, n);
}

const Halve5RowPasses kVectorPasses{&horizontal, &vertical};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(Halve5RowPasses, VectorPassesHalve5, kVectorPasses, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid {

OXV_SIMD_VECTOR_QUERY(Halve5RowPasses, halve5VectorPasses, VectorPassesHalve5)

}  // namespace oxv::pyramid
#endif
