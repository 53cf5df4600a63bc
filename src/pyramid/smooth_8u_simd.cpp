// Pyramids: the 8u smoothing row passes across eight elements at a time,
// compiled once per target, from the pieces of smooth_int_vector-inl.h and
// 16-bit pair sums for 3 and 5 taps.  Every element goes through exactly
// the operations of the plain passes (smooth_int.h): 32-bit sums, the float
// order of the kernel class (MulAdd where the plain pass has std::fma), the
// float clamp and the conversion under MXCSR.  Eight lanes match the vertical
// pass's groups of eight, so the group rule holds for whole vectors; the
// last N mod 8 elements, and the row ends of the horizontal pass, run the
// plain per-element code.  The horizontal pass covers an interior shorter
// than a vector's multiple with one more vector placed over the last full
// one (the same values written twice).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pyramid/smooth_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <immintrin.h>

#include <type_traits>

#include "frame/request_ahead.h"
#include "frame/simd.h"
#include "pyramid/halve_compact_8u.h"
#include "pyramid/smooth_8u.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid {
namespace HWY_NAMESPACE {
#include "pyramid/pyramid_simd-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {

using D16 = hn::Rebind<int16_t, DI>;

#include "pyramid/smooth_int_vector-inl.h"

// Sixteen sums from element e on, 3 and 5 taps: the pixel and its pair sums
// as 16-bit lanes, the taps applied as 16-bit pairs summed into 32 bits
// (pmaddwd; every product and sum is exact), the unpacked halves put back in
// order.
template <int32_t kR>
HWY_INLINE void horizontal16(const uint8_t* x, int64_t e, int64_t d, __m256i t01, __m256i t2, int32_t* out) {
  auto at = [&](int64_t o) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + e + o))); };
  const __m256i x0 = at(0);
  const __m256i p1 = _mm256_add_epi16(at(-d), at(d));
  __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(x0, p1), t01);
  __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(x0, p1), t01);
  if constexpr (kR == 2) {
    const __m256i p2 = _mm256_add_epi16(at(-2 * d), at(2 * d));
    const __m256i z = _mm256_setzero_si256();
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(p2, z), t2));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(p2, z), t2));
  }
  lo = _mm256_srai_epi32(lo, 8);
  hi = _mm256_srai_epi32(hi, 8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + e), _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + e + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
}

HWY_INLINE __m256i tapPair(int32_t a, int32_t b) {
  return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(b) << 16) | static_cast<uint16_t>(a)));
}

template <int32_t kR>
void horizontalRowPairs(const uint8_t* x, int32_t* out, int64_t w, int32_t ch, const Taps8u& t,
                        const uint8_t* left, const uint8_t* right) {
  const int64_t N = w * ch;
  const int64_t halo = int64_t{kR} * ch;
  const int64_t e1 = N - halo;  // interior: halo .. e1 - 1
  if (e1 - halo < 16) return horizontalRowT<kR>(x, out, w, ch, t, left, right);
  plain8u::horizontalRange(x, out, w, ch, t, left, right, 0, halo);
  plain8u::horizontalRange(x, out, w, ch, t, left, right, e1, N);
  const __m256i t01 = tapPair(t.tap(0), t.tap(1));
  const __m256i t2 = tapPair(kR == 2 ? t.tap(2) : 0, 0);
  int64_t e = halo;
  for (; e + 16 <= e1; e += 16) horizontal16<kR>(x, e, ch, t01, t2, out);
  if (e < e1) horizontal16<kR>(x, e1 - 16, ch, t01, t2, out);
}

void horizontalRow(const uint8_t* x, int32_t* out, int64_t w, int32_t ch, const Taps8u& t,
                   const uint8_t* left, const uint8_t* right) {
  switch (t.R) {
    case 1: return horizontalRowPairs<1>(x, out, w, ch, t, left, right);
    case 2: return horizontalRowPairs<2>(x, out, w, ch, t, left, right);
    case 3: return horizontalRowT<3>(x, out, w, ch, t, left, right);
    default: return horizontalRowT<0>(x, out, w, ch, t, left, right);
  }
}

// Eight work values, rounded, as i32 lanes: A s clamped to the i16 range as
// floats, then cvtps2dq under MXCSR (in range).
template <SmoothClass Cls, int32_t kR, class Row>
HWY_INLINE VI verticalVecI(const VerticalWindow<kR, Row>& w, int64_t e, VF scale) {
  const DF df;
  const VF A = verticalSum<Cls>(w, e);
  const VF v = hn::Min(hn::Max(hn::Mul(A, scale), hn::Set(df, -32768.0f)), hn::Set(df, 32767.0f));
  return hn::NearestInt(v);
}

template <SmoothClass Cls, int32_t kR, class Row>
HWY_INLINE hn::Vec<D16> verticalVec(const VerticalWindow<kR, Row>& w, int64_t e, VF scale) {
  return hn::DemoteTo(D16(), verticalVecI<Cls, kR>(w, e, scale));
}

template <SmoothClass Cls, int32_t kR>
void verticalRowT(int32_t* const* win, int16_t* out, int64_t N, const Taps8u& t, int32_t n) {
  const D16 d16;
  const VF scale = hn::Set(DF(), pow2Negative_32f(n));
  const int64_t G = N / 8 * 8;
  const VerticalWindow<kR> w(win, t);
  int64_t e = 0;
  for (; e + 16 <= G; e += 16) {
    const auto a = verticalVec<Cls, kR>(w, e, scale);
    const auto b = verticalVec<Cls, kR>(w, e + 8, scale);
    hn::StoreU(a, d16, out + e);
    hn::StoreU(b, d16, out + e + 8);
  }
  for (; e < G; e += 8) hn::StoreU(verticalVec<Cls, kR>(w, e, scale), d16, out + e);
  for (e = G; e < N; ++e) out[e] = plain8u::verticalAt(win, e, t, Cls, false, n);
}

void verticalRow(int32_t* const* win, int16_t* out, int64_t N, const Taps8u& t, SmoothClass cls,
                 int32_t n) {
  switch (cls) {
    case SmoothClass::k3: return verticalRowT<SmoothClass::k3, 1>(win, out, N, t, n);
    case SmoothClass::k5: return verticalRowT<SmoothClass::k5, 2>(win, out, N, t, n);
    default:
      if (t.R == 3) return verticalRowT<SmoothClass::kAny, 3>(win, out, N, t, n);
      return verticalRowT<SmoothClass::kAny, 0>(win, out, N, t, n);
  }
}

const Smooth8uRowPasses kVectorPasses{&horizontalRow, &verticalRow};

// ---- decimation ---------------------------------------------------------------------------------
// (v + 4) >> 3 as a saturating 16-bit add and a shift (32767 + 4 and the
// saturated 32767 both give 255), then every second pixel: one channel by
// lane selection, three channels by byte shuffles of 16 pixels (48 bytes)
// into 8 (24 bytes).
void decimateRow(const int16_t* in, uint8_t* out, int64_t DW, int32_t ch) {
  int64_t j = 0;
  if (ch == 1) {
    const hn::CappedTag<int16_t, 16> d;
    const hn::Rebind<uint8_t, decltype(d)> du8;
    // Elements 2j .. 2j + 31 lie in the row (at least 2 DW - 1 elements).
    for (; 2 * j + 32 <= 2 * DW - 1; j += 16) {
      const auto v = hn::ConcatEven(d, hn::LoadU(d, in + 2 * j + 16), hn::LoadU(d, in + 2 * j));
      hn::StoreU(hn::DemoteTo(du8, hn::ShiftRight<3>(hn::SaturatedAdd(v, hn::Set(d, int16_t{4})))), du8, out + j);
    }
  } else {
    const __m128i four = _mm_set1_epi16(4);
    auto bytes = [&](const int16_t* p) {
      const __m128i a = _mm_srai_epi16(_mm_adds_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), four), 3);
      const __m128i b =
          _mm_srai_epi16(_mm_adds_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), four), 3);
      return _mm_packus_epi16(a, b);
    };
    const __m128i mA = _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m128i mB = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 4, 8, 9, 10, 14);
    const __m128i mB2 = _mm_setr_epi8(15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i mC = _mm_setr_epi8(-1, 0, 4, 5, 6, 10, 11, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    // Elements 6j .. 6j + 47 lie in the row (at least 6 DW - 3 elements).
    for (; 6 * j + 48 <= 6 * DW - 3; j += 8) {
      const __m128i A = bytes(in + 6 * j), B = bytes(in + 6 * j + 16), C = bytes(in + 6 * j + 32);
      const __m128i lo = _mm_or_si128(_mm_shuffle_epi8(A, mA), _mm_shuffle_epi8(B, mB));
      const __m128i hi = _mm_or_si128(_mm_shuffle_epi8(B, mB2), _mm_shuffle_epi8(C, mC));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * j), lo);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * j + 16), hi);
    }
  }
  plain8u::decimateRow(in + 2 * j * ch, out + j * ch, DW - j, ch);
}

const Decimate8u kDecimate = &decimateRow;

// ---- the compact halving (halve_compact_8u.h), 3 and 5 taps --------------------------------------
// One channel: the row's pixel pairs i (even pixel 2i, odd pixel 2i + 1)
// split into E and O, entry i, for pairs -1 .. DW (mirrored outside the row).
void splitPairs(const uint8_t* x, int64_t w, uint8_t* E, uint8_t* O) {
  const int64_t DW = (w + 1) / 2;
  int64_t i = 0;
  const __m256i low = _mm256_set1_epi16(0x00FF);
  for (; 2 * i + 31 <= w - 1; i += 16) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 2 * i));
    const __m256i p =
        _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_and_si256(v, low), _mm256_srli_epi16(v, 8)), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(E + i), _mm256_castsi256_si128(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(O + i), _mm256_extracti128_si256(p, 1));
  }
  auto pair = [&](int64_t q) {
    E[q] = x[plain::mirrorOnce(2 * q, w)];
    O[q] = x[plain::mirrorOnce(2 * q + 1, w)];
  };
  pair(-1);
  for (; i <= DW; ++i) pair(i);
}

// Sixteen compact sums from entry m on, as i32 or (Out int16_t, the sums
// known to fit) i16.
template <int32_t kR, class Out>
HWY_INLINE void horizontalEven16(const uint8_t* E, const uint8_t* O, int64_t m, int64_t c, __m256i t01,
                                 __m256i t2, Out* out) {
  auto at = [](const uint8_t* p) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); };
  const __m256i x0 = at(E + m);
  const __m256i p1 = _mm256_add_epi16(at(O + m - c), at(O + m));
  __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(x0, p1), t01);
  __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(x0, p1), t01);
  if constexpr (kR == 2) {
    const __m256i p2 = _mm256_add_epi16(at(E + m - c), at(E + m + c));
    const __m256i z = _mm256_setzero_si256();
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(p2, z), t2));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(p2, z), t2));
  }
  lo = _mm256_srai_epi32(lo, 8);
  hi = _mm256_srai_epi32(hi, 8);
  if constexpr (std::is_same_v<Out, int16_t>) {
    // The pack undoes the unpacks' order within each 128-bit block.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + m), _mm256_packs_epi32(lo, hi));
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + m), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + m + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
}

// Three channels without the split: fifteen compact sums (five even pixels
// from pixel 2 j) as two 128-bit lanes of eight, entries 3 j .. 3 j + 7 and
// 3 j + 7 .. 3 j + 14, each lane's bytes at one tap offset picked out of one
// 16-byte load and widened by the same byte shuffle.  Loads reach bytes
// 6 j - 6 .. 6 j + 34; entry 3 j + 7 is stored twice with the same value.
template <int32_t kR, class Out>
HWY_INLINE void horizontalEven15C3(const uint8_t* x, int64_t j, __m256i pick, __m256i t01, __m256i t2, Out* out) {
  const uint8_t* const p = x + 6 * j;
  auto at = [&](int64_t o) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + o));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 13 + o));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), pick);
  };
  const __m256i x0 = at(0);
  const __m256i p1 = _mm256_add_epi16(at(-3), at(3));
  __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(x0, p1), t01);
  __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(x0, p1), t01);
  if constexpr (kR == 2) {
    const __m256i p2 = _mm256_add_epi16(at(-6), at(6));
    const __m256i z = _mm256_setzero_si256();
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(p2, z), t2));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(p2, z), t2));
  }
  lo = _mm256_srai_epi32(lo, 8);
  hi = _mm256_srai_epi32(hi, 8);
  Out* const o = out + 3 * j;
  if constexpr (std::is_same_v<Out, int16_t>) {
    const __m256i v = _mm256_packs_epi32(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 7), _mm256_extracti128_si256(v, 1));
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 4), _mm256_castsi256_si128(hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 7), _mm256_extracti128_si256(lo, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 11), _mm256_extracti128_si256(hi, 1));
  }
}

template <int32_t kR, class Out>
void horizontalEvenRowC3(const uint8_t* x, Out* out, int64_t w, const Taps8u& t, const uint8_t* ahead) {
  const int64_t n = (w + 1) / 2 * 3;
  // Relative bytes 0 1 2 6 7 8 12 13 (entries from channel 0) and 0 1 5 6 7
  // 11 12 13 (from channel 1), each the low byte of a 16-bit lane.
  const __m256i pick = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 6, -1, 7, -1, 8, -1, 12, -1, 13, -1,  //
                                        0, -1, 1, -1, 5, -1, 6, -1, 7, -1, 11, -1, 12, -1, 13, -1);
  const __m256i t01 = tapPair(t.tap(0), t.tap(1));
  const __m256i t2 = tapPair(kR == 2 ? t.tap(2) : 0, 0);
  const int64_t last = (3 * w - 35) / 6;  // the last j whose loads lie in the row
  auto plainRange = [&](int64_t a, int64_t b) {
    for (int64_t m = a; m < b; ++m) out[m] = static_cast<Out>(plain8u::horizontalAt(x, plain8u::fullPosition(m, 3), w, 3, t));
  };
  plainRange(0, 3);
  int64_t j = 1;
  for (; j <= last; j += 5) {
    if (ahead != nullptr) requestAhead(ahead + 6 * j, 30);
    horizontalEven15C3<kR>(x, j, pick, t01, t2, out);
  }
  if (j - 5 < last) horizontalEven15C3<kR>(x, last, pick, t01, t2, out);
  plainRange(3 * last + 15, n);
}

// Rows of at least this many pixels take the vector passes (the split's
// scratch then fits the work area with room to spare).
constexpr int64_t kCompactMinWidth = 64;

template <class Out>
void horizontalEvenRowT(const uint8_t* x, Out* out, int64_t w, int32_t ch, const Taps8u& t, uint8_t* scratch,
                        const uint8_t* ahead) {
  const int64_t n = (w + 1) / 2 * ch;
  if (w < kCompactMinWidth || t.R > 2) return plain8u::horizontalEvenRow(x, out, w, ch, t, scratch);
  if (ch == 3) {
    if (t.R == 1) return horizontalEvenRowC3<1>(x, out, w, t, ahead);
    return horizontalEvenRowC3<2>(x, out, w, t, ahead);
  }
  // One channel: E and O with one pair before entry 0 and two after the last.
  uint8_t* const E = scratch + ch;
  uint8_t* const O = E + n + 3 * ch + 32;
  splitPairs(x, w, E, O);
  const __m256i t01 = tapPair(t.tap(0), t.tap(1));
  const __m256i t2 = tapPair(t.R == 2 ? t.tap(2) : 0, 0);
  int64_t m = 0;
  if (t.R == 1) {
    for (; m + 16 <= n; m += 16) horizontalEven16<1>(E, O, m, ch, t01, t2, out);
    if (m < n) horizontalEven16<1>(E, O, n - 16, ch, t01, t2, out);
  } else {
    for (; m + 16 <= n; m += 16) horizontalEven16<2>(E, O, m, ch, t01, t2, out);
    if (m < n) horizontalEven16<2>(E, O, n - 16, ch, t01, t2, out);
  }
}

void horizontalEvenRow(const uint8_t* x, int32_t* out, int64_t w, int32_t ch, const Taps8u& t, uint8_t* scratch,
                       const uint8_t* ahead) {
  horizontalEvenRowT(x, out, w, ch, t, scratch, ahead);
}
void horizontalEvenRowNarrow(const uint8_t* x, int16_t* out, int64_t w, int32_t ch, const Taps8u& t,
                             uint8_t* scratch, const uint8_t* ahead) {
  horizontalEvenRowT(x, out, w, ch, t, scratch, ahead);
}

template <SmoothClass Cls, int32_t kR, class Row>
void verticalEvenT(Row* const* win, uint8_t* dst, int64_t n, int32_t ch, const Taps8u& t, int32_t s, int64_t G) {
  const D16 d16;
  const hn::Rebind<uint8_t, D16> du8;
  const VF scale = hn::Set(DF(), pow2Negative_32f(s));
  const VerticalWindow<kR, Row> vw(win, t);
  int64_t m = 0;
  // Sixteen a step: both halves packed to 16 bits, then to bytes, in order.
  const __m256i four = _mm256_set1_epi16(4);
  for (; m + 16 <= n && plain8u::fullPosition(m + 15, ch) < G; m += 16) {
    const VI a = verticalVecI<Cls, kR>(vw, m, scale);
    const VI b = verticalVecI<Cls, kR>(vw, m + 8, scale);
    __m256i p = _mm256_permute4x64_epi64(_mm256_packs_epi32(a.raw, b.raw), 0xD8);
    p = _mm256_srai_epi16(_mm256_adds_epi16(p, four), 3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + m),
                     _mm_packus_epi16(_mm256_castsi256_si128(p), _mm256_extracti128_si256(p, 1)));
  }
  for (; m + 8 <= n && plain8u::fullPosition(m + 7, ch) < G; m += 8) {
    const auto v = verticalVec<Cls, kR>(vw, m, scale);
    hn::StoreU(hn::DemoteTo(du8, hn::ShiftRight<3>(hn::SaturatedAdd(v, hn::Set(d16, int16_t{4})))), du8, dst + m);
  }
  for (; m < n; ++m)
    dst[m] = plain8u::toDestination(plain8u::verticalAt(win, m, t, Cls, plain8u::fullPosition(m, ch) < G, s));
}

template <class Row>
void verticalEvenRowT(Row* const* win, uint8_t* dst, int64_t n, int32_t ch, const Taps8u& t, SmoothClass cls,
                      int32_t s, int64_t G) {
  if (cls == SmoothClass::k3) return verticalEvenT<SmoothClass::k3, 1>(win, dst, n, ch, t, s, G);
  if (cls == SmoothClass::k5) return verticalEvenT<SmoothClass::k5, 2>(win, dst, n, ch, t, s, G);
  if (t.R == 2) return verticalEvenT<SmoothClass::kAny, 2>(win, dst, n, ch, t, s, G);
  return plain8u::verticalEvenRow(win, dst, n, ch, t, cls, s, G);
}

void verticalEvenRow(int32_t* const* win, uint8_t* dst, int64_t n, int32_t ch, const Taps8u& t, SmoothClass cls,
                     int32_t s, int64_t G) {
  verticalEvenRowT(win, dst, n, ch, t, cls, s, G);
}
void verticalEvenRowNarrow(int16_t* const* win, uint8_t* dst, int64_t n, int32_t ch, const Taps8u& t,
                           SmoothClass cls, int32_t s, int64_t G) {
  verticalEvenRowT(win, dst, n, ch, t, cls, s, G);
}

const HalveCompact8uRowPasses kCompactPasses{&horizontalEvenRow, &verticalEvenRow, &horizontalEvenRowNarrow,
                                             &verticalEvenRowNarrow};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(Smooth8uRowPasses, VectorPasses8u, kVectorPasses, eightLanes())
OXV_SIMD_VECTOR_ENTRY(HalveCompact8uRowPasses, VectorPassesCompact8u, kCompactPasses, eightLanes())
OXV_SIMD_VECTOR_ENTRY(Decimate8u, VectorDecimate8u, kDecimate, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid {

OXV_SIMD_VECTOR_QUERY(HalveCompact8uRowPasses, halveCompact8uVectorPasses, VectorPassesCompact8u)
OXV_SIMD_VECTOR_QUERY(Decimate8u, decimate8uVector, VectorDecimate8u)
OXV_SIMD_VECTOR_QUERY(Smooth8uRowPasses, smooth8uVectorPasses, VectorPasses8u)

}  // namespace oxv::pyramid
#endif
