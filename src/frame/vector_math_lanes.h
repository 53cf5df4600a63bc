// Per-element formulas of the square roots, conversions, magnitudes and the
// arctangent: the plain kernels are loops over these, and the vector kernels
// compute the same operations lane by lane (fused steps are std::fma here and
// MulAdd there; nothing else is fused).
#pragma once
#include <emmintrin.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace oxv::lanes {

inline uint32_t bitsOf(float v) { return std::bit_cast<uint32_t>(v); }
inline float floatOf(uint32_t b) { return std::bit_cast<float>(b); }

// ---------------------------------------------------------------------------
// Square roots

// Reciprocal square-root estimate of a normal positive float: a bit-pattern
// seed and two Newton steps (relative error below 5e-6).  Defined by
// operations alone, so every machine and every kernel gives the same value.
inline constexpr uint32_t kRsqrtSeed = 0x5F3759DF;
inline float rsqrtEstimate(float x) {
  const float h = 0.5f * x;
  float r = floatOf(kRsqrtSeed - (bitsOf(x) >> 1));
  r = r * (1.5f - (h * r) * r);
  r = r * (1.5f - (h * r) * r);
  return r;
}

// The estimate path: one correction step, y = r' * x.
inline float sqrtApprox(float x) {
  const float r = rsqrtEstimate(x);
  const float t = x * r;
  const float e = std::fma(-t, r, 1.0f);
  const float p = std::fma(0.375f, e, 0.5f);
  const float u = e * r;
  const float r2 = std::fma(u, p, r);
  return r2 * x;
}

// Zero, denormal, negative (any sign bit), infinite or NaN: the exact root.
inline bool sqrtNeedsExact(float x) {
  const uint32_t b = bitsOf(x);
  return b - 0x00800000u >= 0x7F000000u;  // outside [0x00800000, 0x7F7FFFFF]
}

inline float sqrtElement(float x) { return sqrtNeedsExact(x) ? std::sqrt(x) : sqrtApprox(x); }

// ---------------------------------------------------------------------------
// Float magnitude: s = x*x + y*y with x*x fused; the estimate path from
// 2.0000000102e-38 (0x00D9C7DD) to the largest float, else the exact root.
inline constexpr uint32_t kMagnitudeExactBelow = 0x00D9C7DD;
inline float magnitudeSum(float x, float y) { return std::fma(x, x, y * y); }
inline bool magnitudeNeedsExact(float s) {
  return !(s >= floatOf(kMagnitudeExactBelow)) || bitsOf(s) == 0x7F800000u;
}
inline float magnitudeElement(float x, float y) {
  const float s = magnitudeSum(x, y);
  return magnitudeNeedsExact(s) ? std::sqrt(s) : sqrtApprox(s);
}

// ---------------------------------------------------------------------------
// 16-bit magnitude

// The correction of a candidate q (the floor of the exact magnitude or one
// off it): q + 1 when the exact magnitude lies above q + 1/2, exact ties up
// only from an odd q.  s = x^2 + y^2 (0 ... 2^31), scaleFactor -14 ... 15.
inline int32_t magnitudeCorrect(int64_t s, int32_t q, int32_t scaleFactor) {
  bool up;
  const int64_t q64 = q;
  if (scaleFactor == 0) {
    up = s > q64 * q64 + q64;
  } else if (scaleFactor < 0) {
    up = (s << (-2 * scaleFactor)) > q64 * q64 + q64;
  } else {
    const int64_t twoQ1 = 2 * q64 + 1;
    up = s + (q64 & 1) > ((twoQ1 * twoQ1) << (2 * (scaleFactor - 1)));
  }
  return up && q < 32767 ? q + 1 : q;
}

// float estimate m of sqrt(s) * 2^-scaleFactor from the reciprocal-square-
// root estimate r of f = float(s) (r = 3 when s = 0), one Newton step with
// the scaling folded in: t = f*r; m = t * (3 - t*r) * (0.5 * 2^-scaleFactor).
inline float magnitudeEstimate(float f, float r, float halfScale) {
  const float t = f * r;
  return (t * (3.0f - t * r)) * halfScale;
}

// 0.5 * 2^-scaleFactor for scaleFactor -14 ... 15 (exact).
inline float magnitudeHalfScale(int32_t scaleFactor) {
  return floatOf(static_cast<uint32_t>(126 - scaleFactor) << 23);
}

inline int32_t truncateSaturate16(float m) {
  // m >= 0; truncation toward zero, then at most 32767.
  const int32_t q = _mm_cvttss_si32(_mm_set_ss(m));
  return q < 0 || q > 32767 ? 32767 : q;  // q < 0: beyond 2^31
}

inline float rsqrtHardwareEstimate(float f) {
  return f == 0.0f ? 3.0f : _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(f)));
}

inline int16_t magnitude16sShort(int16_t x, int16_t y, int32_t scaleFactor) {
  const int64_t s = int64_t{x} * x + int64_t{y} * y;
  const float f = static_cast<float>(s);
  const float m = magnitudeEstimate(f, rsqrtHardwareEstimate(f), magnitudeHalfScale(scaleFactor));
  return static_cast<int16_t>(magnitudeCorrect(s, truncateSaturate16(m), scaleFactor));
}

// Scale factors outside -14 ... 15.
inline int16_t magnitude16sOutside(int16_t x, int16_t y, int32_t scaleFactor) {
  const int64_t s = int64_t{x} * x + int64_t{y} * y;
  if (scaleFactor < 0) return s == 0 ? 0 : 32767;
  if (scaleFactor == 16) return s > (int64_t{1} << 30) ? 1 : 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Float -> 8u / 16u

// 2^-scaleFactor by the exponent field, for scaleFactor -127 ... 126.
inline float exponentScale(int32_t scaleFactor) {
  return floatOf(static_cast<uint32_t>(0x3F800000 - scaleFactor * (1 << 23)));
}

// Modes 0 (truncate) and 1 (current rounding, set to nearest by the kernel):
// v > MAX gives MAX (NaN stays), the integer conversion (NaN, -inf and
// overflow give INT32_MIN), then saturation to 0 ... MAX.
template <int kMax>
inline int32_t convertNearestOrTruncate(float v, bool truncateMode) {
  v = v > float(kMax) ? float(kMax) : v;
  const int32_t i = truncateMode ? _mm_cvttss_si32(_mm_set_ss(v)) : _mm_cvtss_si32(_mm_set_ss(v));
  return i < 0 ? 0 : i;
}

// Round-half-up under rounding toward zero.
inline int32_t convertHalfUp16u(float v) {
  v = v > 0.0f ? v : 0.0f;  // NaN gives 0
  const int32_t i = _mm_cvttss_si32(_mm_set_ss(v + 0.5f));
  return i < 0 || i > 65535 ? 65535 : i;  // i < 0: 2^31 and beyond
}
inline int32_t convertHalfUp8u(float v) {
  v = v < 255.0f ? v : 255.0f;  // NaN gives 255
  const int32_t i = _mm_cvttss_si32(_mm_set_ss(v + 0.5f));
  return i < 0 ? 0 : (i > 255 ? 255 : i);
}

// ---------------------------------------------------------------------------
// Arctangent, ordinary lanes

inline constexpr uint32_t kPiOver2Bits = 0x3FC90FDB;
inline constexpr uint32_t kPiBits = 0x40490FDB;
inline constexpr uint32_t kAtanCoefficients[9] = {0x3F800000, 0xBEAAAA49, 0x3E4CB79F,
                                                   0xBE1161F8, 0x3DD96474, 0xBD987629,
                                                   0x3D2BC384, 0xBC7F2631, 0x3B322CC0};
inline float atanC(int i) { return floatOf(kAtanCoefficients[i]); }

// Lanes whose |x| or |y| is below 2^-125 or at least 2^123 (zeros,
// subnormals, infinities and NaN included): the test of the magnitude bit
// patterns plus 0x7F000000 (wrapping) against 0xFC000000, signed.
inline bool atanEdgeLane(float y, float x) {
  const int32_t sx = static_cast<int32_t>((bitsOf(x) & 0x7FFFFFFFu) + 0x7F000000u);
  const int32_t sy = static_cast<int32_t>((bitsOf(y) & 0x7FFFFFFFu) + 0x7F000000u);
  return (sx > sy ? sx : sy) >= static_cast<int32_t>(0xFC000000u);
}

// Reciprocal estimate of md in [1, 2): linear seed and two fused Newton
// steps (relative error below 2^-16).
inline float atanReciprocal(float md) {
  float r = std::fma(-0.470588237f, md, 1.41176474f);  // 24/17 - 8/17 * md
  r = std::fma(r, std::fma(-md, r, 1.0f), r);
  r = std::fma(r, std::fma(-md, r, 1.0f), r);
  return r;
}

// 2^n as a float for n in -149 ... 127.
inline float powerOfTwo(int32_t n) {
  return n >= -126 ? floatOf(static_cast<uint32_t>(n + 127) << 23)
                   : floatOf(1u << static_cast<uint32_t>(n + 149));
}

// num / den for normal num (any sign) and den > 0 with |num| <= |den|: the
// significand quotient refined once, then scaled by the exponent difference
// (rounded only where the result is subnormal).
inline float atanQuotient(float num, float den) {
  const uint32_t bn = bitsOf(num), bd = bitsOf(den);
  const int32_t en = static_cast<int32_t>((bn >> 23) & 0xFF);
  const int32_t ed = static_cast<int32_t>((bd >> 23) & 0xFF);
  const float mn = floatOf((bn & 0x807FFFFFu) | 0x3F800000u);
  const float md = floatOf((bd & 0x007FFFFFu) | 0x3F800000u);
  const float rc = atanReciprocal(md);
  const float q0 = mn * rc;
  const float e = std::fma(-q0, md, mn);
  const float q = std::fma(e, rc, q0);
  const int32_t k = en - ed;
  const int32_t a = k > -100 ? k : -100;
  return (q * powerOfTwo(a)) * powerOfTwo(k - a);
}

inline float atan2Ordinary(float y, float x) {
  const uint32_t sxb = bitsOf(x) & 0x80000000u, syb = bitsOf(y) & 0x80000000u;
  const float ax = floatOf(bitsOf(x) & 0x7FFFFFFFu), ay = floatOf(bitsOf(y) & 0x7FFFFFFFu);
  const bool below = ay < ax;
  const float num = below ? ay : -ax;
  const float den = below ? ax : ay;
  const float base = below ? 0.0f : floatOf(kPiOver2Bits);
  const float t = atanQuotient(num, den);
  const float s = t * t;
  const float u = s * s;
  const float even =
      std::fma(std::fma(std::fma(std::fma(atanC(8), u, atanC(6)), u, atanC(4)), u, atanC(2)), u,
               atanC(0));
  const float odd = std::fma(std::fma(std::fma(atanC(7), u, atanC(5)), u, atanC(3)), u, atanC(1));
  const float p = std::fma(s, odd, even);
  const float r = std::fma(t, p, base);
  float a = floatOf(bitsOf(r) | sxb);
  if (sxb != 0) a = a + floatOf(kPiBits);
  return floatOf(bitsOf(a) | syb);
}

// Edge lanes without NaN with a zero operand (a subnormal is not zero).
inline bool atanZeroLane(float y, float x) {
  return !std::isnan(x) && !std::isnan(y) && (x == 0.0f || y == 0.0f);
}
inline float atan2ZeroOperand(float y, float x) {
  const uint32_t sxb = bitsOf(x) & 0x80000000u, syb = bitsOf(y) & 0x80000000u;
  const float ax = std::fabs(x), ay = std::fabs(y);
  float v = (ax == 0.0f && ay == 0.0f) ? 0.0f : (ay < ax ? 0.0f : floatOf(kPiOver2Bits));
  v = floatOf(bitsOf(v) | sxb);
  if (sxb != 0) v = v + floatOf(kPiBits);
  return floatOf(bitsOf(v) | syb);
}

}  // namespace oxv::lanes
