// Square roots, float to 8u/16u conversions, rounding control, magnitudes and
// the two-argument arctangent: checks, floating-point environment, and the
// plain kernels (loops over frame/vector_math_lanes.h), with the vector row
// kernels of frame/vector_math_simd.cpp where the processor fuses.
#include "frame/vector_math.h"

#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "frame/atan2_table.h"
#include "frame/check.h"
#include "frame/simd.h"
#include "frame/vector_math_lanes.h"
#include "frame/vector_math_simd.h"

namespace oxv {

namespace {
// Whether the vector kernels run, asked once (the target query costs
// microseconds, far more than a short row).
bool vectorKernels() {
  // The static is set on the first call and C++ makes that initialisation thread-safe, so
  // concurrent first callers agree, and later rows pay only for a flag test.
  static const bool on = simd::enabled();
  return on;
}
}  // namespace

uint32_t setRoundingMode(uint32_t roundingBits) {
  const uint32_t previous = _mm_getcsr();
  // Only the two rounding bits are replaced: 0x1F80 with 0x6000 becomes 0x7F80. The write is
  // skipped when the field already matches.
  if ((previous & 0x6000u) != roundingBits) _mm_setcsr((previous & ~0x6000u) | roundingBits);
  return previous;
}

namespace {

// Every exception masked for the run, the caller's rounding, flush-to-zero,
// denormals-are-zero and precision flag kept, the other flags cleared.
// Returns the entry word.
uint32_t maskAllExceptions() {
  const uint32_t entry = _mm_getcsr();
  // 0x1F80 holds the six mask bits. If all are set already, nothing is written and the sticky
  // flags stay. Otherwise 0xE060 picks what survives: flush-to-zero, rounding, denormals-are-zero
  // and the precision flag.
  if ((entry & 0x1F80u) != 0x1F80u) _mm_setcsr((entry & 0xE060u) | 0x1F80u);
  return entry;
}

// Back to the caller's control bits and its invalid and divide-by-zero
// flags; `keptFlags` of the run's flags survive.
void restoreAfterRun(uint32_t entry, uint32_t keptFlags) {
  const uint32_t exit = _mm_getcsr();
  // The precision flag 0x20 is left out of the comparison because both callers keep it, so a
  // change there alone needs no write. Example for square roots: entry 0x1F80 and exit 0x1FA1
  // differ in the invalid flag, and 0x1F80 | 0x20 = 0x1FA0 is loaded.
  if (((exit ^ entry) & 0xFFDFu) != 0) _mm_setcsr((entry & 0xFFC5u) | (exit & keptFlags));
}

int32_t sqrtPlain(const float* pSrc, float* pDst, int64_t n) {
  int32_t report = 0;
  for (int64_t i = 0; i < n; ++i) {
    const float x = pSrc[i];
    report |= x < 0.0f ? 1 : 0;
    pDst[i] = lanes::sqrtElement(x);
  }
  return report;
}

int32_t sqrtRun(const float* pSrc, float* pDst, int32_t len) {
  const uint32_t entry = maskAllExceptions();
  const int32_t report =
      vectorKernels() ? simdrow::sqrtRow(pSrc, pDst, len) : sqrtPlain(pSrc, pDst, len);
  // 0x003A keeps denormal, overflow, underflow and precision. An invalid flag raised by a negative
  // element is dropped; the return value reports it instead.
  restoreAfterRun(entry, 0x003Au);
  return report != 0 ? 1 : 0;
}

}  // namespace

int32_t sqrtKernel_32f_I(float* pSrcDst, int32_t len) { return sqrtRun(pSrcDst, pSrcDst, len); }

int32_t sqrtKernel_32f(const float* pSrc, float* pDst, int32_t len) {
  return sqrtRun(pSrc, pDst, len);
}

StatusCode sqrtVector_32f_I(float* pSrcDst, int32_t len) {
  OXV_CHECK(check::notNull(pSrcDst));
  OXV_CHECK(check::size(len));
  return sqrtKernel_32f_I(pSrcDst, len) != 0 ? StatusWarningSqrtNegative : StatusNoError;
}

// ---------------------------------------------------------------------------
// Float -> 8u / 16u

float scalePowerOfTwo_32f(int32_t scaleFactor) {
  const float step = scaleFactor > 0 ? 0.5f : 2.0f;
  // Widening before the negation keeps the smallest int32 valid: -2147483648 becomes a count of
  // 2147483648 instead of overflowing.
  int64_t count = scaleFactor > 0 ? int64_t{scaleFactor} : -int64_t{scaleFactor};
  float f = 1.0f;
  // Once the factor stops changing (0, or the largest value the rounding
  // allows) further steps change nothing.
  for (; count > 0; --count) {
    const float next = f * step;
    // Without this stop a huge scaleFactor would loop billions of times. Under rounding toward
    // zero, doubling sticks at the largest finite float and halving reaches 0 after about 150
    // steps.
    if (next == f) break;
    f = next;
  }
  return f;
}

namespace {

// v = x * 2^-scaleFactor for the modes 0 and 1.
inline float scaleForMode(float x, int32_t scaleFactor) {
  // From -127 to 126 the factor runs from 2^127 down to 2^-126, all normal floats. Outside that
  // range no normal float holds it, so ldexp scales the element directly.
  if (scaleFactor >= -127 && scaleFactor <= 126) return x * lanes::exponentScale(scaleFactor);
  return std::ldexp(x, -scaleFactor);
}

template <int kMax, typename T>
void convertPlain(const float* pSrc, T* pDst, int64_t n, bool truncateMode, int32_t scaleFactor) {
  for (int64_t i = 0; i < n; ++i) {
    const float v = scaleFactor != 0 ? scaleForMode(pSrc[i], scaleFactor) : pSrc[i];
    const int32_t r = lanes::convertNearestOrTruncate<kMax>(v, truncateMode);
    pDst[i] = static_cast<T>(r);
  }
}

template <int kMax, typename T, typename Row>
StatusCode convertKernel(const float* pSrc, T* pDst, int32_t len, int32_t roundMode, int32_t scaleFactor,
                   Row row) {
  if (roundMode != 0 && roundMode != 1) return StatusNoError;
  const bool truncateMode = roundMode == 0;
  const uint32_t entry = _mm_getcsr();
  if (truncateMode) {
    // Truncation leaves the caller's rounding field alone and only masks the invalid exception,
    // which NaN or an out-of-range element could otherwise turn into a trap.
    if ((entry & 0x0080u) == 0) _mm_setcsr(entry | 0x0080u);
  } else if ((entry & 0x6080u) != 0x0080u) {
    // Clearing 0x6000 selects round to nearest even, and 0x0080 masks invalid: 0x7F80 becomes
    // 0x1F80.
    _mm_setcsr((entry & ~0x6080u) | 0x0080u);
  }
  const bool inRange = scaleFactor >= -127 && scaleFactor <= 126;
  // The range test also guards the row call, whose exponentScale argument is evaluated only when
  // the factor is a normal float.
  if (vectorKernels() && inRange)
    row(pSrc, pDst, len, truncateMode, scaleFactor != 0, lanes::exponentScale(scaleFactor));
  else
    convertPlain<kMax>(pSrc, pDst, len, truncateMode, scaleFactor);
  const uint32_t exit = _mm_getcsr();
  // The bits compared are the ones this function may have changed plus the invalid flag 0x0001. If
  // one differs, the whole entry word is loaded back.
  if (((exit ^ entry) & (truncateMode ? 0x0081u : 0x6081u)) != 0) _mm_setcsr(entry);
  return StatusNoError;
}

template <typename T, typename Lane>
void halfUpPlain(const float* pSrc, T* pDst, int64_t n, bool scaled, float f, Lane lane) {
  for (int64_t i = 0; i < n; ++i) pDst[i] = static_cast<T>(lane(scaled ? pSrc[i] * f : pSrc[i]));
}

template <typename T, typename Kernel, typename Kernel2>
StatusCode convertVector(const float* pSrc, T* pDst, int32_t len, int32_t roundMode,
                         int32_t scaleFactor, Kernel kernel, Kernel2 halfUp) {
  OXV_CHECK(check::notNull(pSrc));
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  if (roundMode == 0 || roundMode == 1) {
    kernel(pSrc, pDst, len, roundMode, scaleFactor);
    return StatusNoError;
  }
  // Halves up: the addition of one half and the truncation run under
  // rounding toward zero; the caller's whole word comes back afterwards.
  const uint32_t saved = setRoundingMode(0x6000u);
  halfUp(pSrc, pDst, len, scaleFactor);
  // The whole word is compared, flags included, so flags raised by the row are withdrawn along
  // with the rounding change.
  if (_mm_getcsr() != saved) _mm_setcsr(saved);
  return StatusNoError;
}

}  // namespace

StatusCode convertKernel_32f16u(const float* pSrc, uint16_t* pDst, int32_t len,
                                int32_t roundMode, int32_t scaleFactor) {
  return convertKernel<65535>(pSrc, pDst, len, roundMode, scaleFactor, simdrow::convert16uRow);
}

StatusCode convertKernel_32f8u(const float* pSrc, uint8_t* pDst, int32_t len, int32_t roundMode,
                               int32_t scaleFactor) {
  return convertKernel<255>(pSrc, pDst, len, roundMode, scaleFactor, simdrow::convert8uRow);
}

void convertRowHalfUp_32f16u(const float* pSrc, uint16_t* pDst, int32_t len, int32_t scaleFactor) {
  const bool scaled = scaleFactor != 0;
  // The caller's rounding toward zero matters here too: for a very negative scaleFactor the factor
  // stops at the largest finite float, not infinity, so a zero element stays 0 instead of becoming
  // NaN.
  const float f = scaled ? scalePowerOfTwo_32f(scaleFactor) : 1.0f;
  if (vectorKernels())
    simdrow::halfUp16uRow(pSrc, pDst, len, scaled, f);
  else
    halfUpPlain(pSrc, pDst, len, scaled, f, lanes::convertHalfUp16u);
}

void convertRowHalfUp_32f8u(const float* pSrc, uint8_t* pDst, int32_t len, int32_t scaleFactor) {
  const bool scaled = scaleFactor != 0;
  const float f = scaled ? scalePowerOfTwo_32f(scaleFactor) : 1.0f;
  if (vectorKernels())
    simdrow::halfUp8uRow(pSrc, pDst, len, scaled, f);
  else
    halfUpPlain(pSrc, pDst, len, scaled, f, lanes::convertHalfUp8u);
}

StatusCode convertVector_32f16u_Sfs(const float* pSrc, uint16_t* pDst, int32_t len,
                                    int32_t roundMode, int32_t scaleFactor) {
  return convertVector(pSrc, pDst, len, roundMode, scaleFactor, convertKernel_32f16u,
                       convertRowHalfUp_32f16u);
}

StatusCode convertVector_32f8u_Sfs(const float* pSrc, uint8_t* pDst, int32_t len,
                                   int32_t roundMode, int32_t scaleFactor) {
  return convertVector(pSrc, pDst, len, roundMode, scaleFactor, convertKernel_32f8u,
                       convertRowHalfUp_32f8u);
}

// ---------------------------------------------------------------------------
// Magnitudes

void magnitudeKernel_16s(const int16_t* pX, const int16_t* pY, int16_t* pDst, int32_t len,
                         int32_t scaleFactor) {
  if (scaleFactor == 0 && vectorKernels()) {
    simdrow::magnitude16sRow(pX, pY, pDst, len);
    return;
  }
  // Beyond these limits results degenerate. At -15 even magnitude 1 scales to 32768 and saturates.
  // At 16 the largest magnitude, about 46341, scales to about 0.707 and rounds to 1, and from 17
  // on every result is 0.
  const bool shortRange = scaleFactor >= -14 && scaleFactor <= 15;
  for (int32_t i = 0; i < len; ++i) {
    pDst[i] = shortRange ? lanes::magnitude16sShort(pX[i], pY[i], scaleFactor)
                         : lanes::magnitude16sOutside(pX[i], pY[i], scaleFactor);
  }
}

StatusCode magnitude_16s(const int16_t* pX, const int16_t* pY, int16_t* pDst, int32_t len,
                         int32_t scaleFactor) {
  OXV_CHECK(check::notNull(pX));
  OXV_CHECK(check::notNull(pY));
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  magnitudeKernel_16s(pX, pY, pDst, len, scaleFactor);
  return StatusNoError;
}

void magnitudeKernel_32f(const float* pX, const float* pY, float* pDst, int32_t len) {
  const uint32_t entry = maskAllExceptions();
  if (vectorKernels()) {
    simdrow::magnitude32fRow(pX, pY, pDst, len);
  } else {
    for (int32_t i = 0; i < len; ++i) pDst[i] = lanes::magnitudeElement(pX[i], pY[i]);
  }
  // 0x0028 is overflow plus precision; unlike the square-root run, denormal and underflow are not
  // carried over.
  restoreAfterRun(entry, 0x0028u);
}

StatusCode magnitude_32f(const float* pX, const float* pY, float* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pX));
  OXV_CHECK(check::notNull(pY));
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(len));
  magnitudeKernel_32f(pX, pY, pDst, len);
  return StatusNoError;
}

// ---------------------------------------------------------------------------
// Arctangent

namespace {

constexpr double dbl(uint64_t bits) { return std::bit_cast<double>(bits); }
inline uint64_t bitsOfD(double v) { return std::bit_cast<uint64_t>(v); }

// Each High/Low pair is one constant in two doubles: Low holds the part of the value that High is
// too short for.
constexpr double kPiHigh = dbl(0x400921FB54442D18ULL);
constexpr double kPiLow = dbl(0x3CA1A62633145C07ULL);
constexpr double kPiOver2High = dbl(0x3FF921FB54442D18ULL);
constexpr double kPiOver2Low = dbl(0x3C91A62633145C07ULL);
constexpr double kPiOver4 = dbl(0x3FE921FB54442D18ULL);
constexpr double k3PiOver4 = dbl(0x4002D97C7F3321D2ULL);
constexpr double kSplit = 134217729.0;  // 2^27 + 1
// Coefficients of s, s^2 and so on, close to the arctangent series -1/3, 1/5, -1/7. Index 0 only
// keeps index and power equal; tailSeries never reads it.
constexpr double kQ[8] = {0.0,
                          dbl(0xBFD5555555555555ULL),
                          dbl(0x3FC99999999991BBULL),
                          dbl(0xBFC2492492382A27ULL),
                          dbl(0x3FBC71C6F9B157D3ULL),
                          dbl(0xBFB745BE69CCA475ULL),
                          dbl(0x3FB3AB7C1048AFD1ULL),
                          dbl(0xBFB029BD34239994ULL)};

// An unevaluated sum: hi is the rounded value and lo the small error that rounding left out.
struct DD {
  double hi, lo;
};

// Exact product by splitting both factors into 26-bit halves.
DD twoProduct(double a, double b) {
  const double p = a * b;
  const double ca = kSplit * a, cb = kSplit * b;
  // ca - (ca - a) equals a on paper, but its rounding leaves just the upper half of a's bits.
  // Optimisation that simplifies or reorders floating-point arithmetic would destroy the split and
  // the error term.
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  const double err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return {p, err};
}

// Gives the rounded sum and its exact error whichever operand is larger. For a = 1 and b = 2^-60,
// s is 1, bb is 0 and lo is 2^-60.
DD twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// (nh + nl) / (dh + dl): the quotient of the high parts, refined once.
DD divide(DD n, DD d) {
  const double r = 1.0 / d.hi;
  const double qh = n.hi * r;
  const DD p = twoProduct(qh, d.hi);
  // The nearly equal high parts are subtracted first, so they cancel before the small corrections
  // are added. What remains of the numerator is divided again to give ql.
  const double rem = (((n.hi - p.hi) - p.lo) + n.lo) - qh * d.lo;
  const double ql = rem * r;
  return twoSum(qh, ql);
}

// w = s * Q(s), Horner's rule from q7 down.
double tailSeries(double s) {
  // With s = x^2 the result w satisfies atan(x) = x + x * w approximately, so callers can add the
  // small x * w to the low part.
  double q = kQ[7];
  for (int i = 6; i >= 1; --i) q = q * s + kQ[i];
  return s * q;
}

// The mask drops the sign; 1.0 gives 1023. Nonzero floats widened to double are normal, even float
// denormals (2^-149 gives 874), so differences of these exponents are meaningful.
inline int biasedExponent(double v) { return static_cast<int>((bitsOfD(v) >> 52) & 0x7FF); }

// atan(|Y| / |X|) for finite nonzero operands whose exponents differ by at
// most 53, folded to pi - atan when x is negative; without the sign of y.
double atanGeneral(double Y, double X) {
  const double ayRaw = std::fabs(Y), axRaw = std::fabs(X);
  // Scale both by the power of two that brings |Y| into [1, 2).
  const int e = biasedExponent(ayRaw) - 1023;
  // A common power of two leaves the quotient unchanged and is exact. It keeps both operands far
  // from overflow in twoProduct's splitting.
  const double scale = std::ldexp(1.0, -e);
  const double a = ayRaw * scale, b = axRaw * scale;
  // t only selects the method and the interval; the quotient used in the result is recomputed with
  // an error term by divide.
  const double t = a / b;
  double hiPart, tail;
  if (t < 0.125) {
    const DD q = divide({a, 0.0}, {b, 0.0});
    const double w = tailSeries(q.hi * q.hi);
    hiPart = q.hi;
    tail = q.lo + q.hi * w;
  } else {
    const int32_t h = static_cast<int32_t>(bitsOfD(t) >> 32);
    // 0x3FC00000 is the upper word of 0.125, and the shift keeps the exponent and one fraction
    // bit, giving two intervals per power of two. For t = 1.0 the difference 0x300000 gives k = 6,
    // thus c = 1.25. Exponents at most 53 apart end at k = 113.
    int32_t k = (h - 0x3FC00000) >> 19;
    if (k > 113) k = 113;
    const double c = std::ldexp(k % 2 == 0 ? 1.25 : 1.75, k / 2 - 3);
    // c * b and c * a are exact (c has three significant bits).
    const DD num = twoSum(a, -(c * b));
    const DD den = twoSum(b, c * a);
    // Uses atan(t) = atan(c) + atan((a - c*b) / (b + c*a)). For a = b = 1 and c = 1.25 that is
    // -0.25 / 2.25, about -0.111, and 0.8961 - 0.1107 gives pi/4.
    const DD r = divide(num, den);
    const double w = tailSeries(r.hi * r.hi);
    const auto& entry = atan2detail::kAtanMidpointTable[k];
    hiPart = dbl(entry.high);
    tail = r.hi + ((r.hi * w + r.lo) + dbl(entry.low));
  }
  // High and low parts are subtracted separately and joined last, so the small corrections are not
  // rounded away early.
  if (std::signbit(X)) return (kPiHigh - hiPart) + (kPiLow - tail);
  return hiPart + tail;
}

inline float withSignOfY(double v, float y) {
  const float f = static_cast<float>(v);
  // The sign bit is used rather than y < 0, so that y = -0.0 yields -0.0 or -pi.
  return std::signbit(y) ? -std::fabs(f) : std::fabs(f);
}

// x87 state of one run: prepared before the first scalar lane, restored at
// the end.
struct X87Run {
  bool prepared = false;
  // Non-zero only when a new control word was loaded; only then must `saved` be put back.
  int32_t changed = 0;
  uint16_t saved = 0, masked = 0;
};

float finishEdgeLane(float y, float x, X87Run& run) {
  if (lanes::atanZeroLane(y, x)) return lanes::atan2ZeroOperand(y, x);
  // The setup must run once per run: a second call would overwrite `saved` with the already masked
  // word and reset `changed` to 0, losing the caller's word.
  if (!run.prepared) {
    run.changed = setX87ControlWord(&run.saved, &run.masked);
    run.prepared = true;
  }
  float r;
  atan2SpecialValues_32f(y, x, &r);
  return r;
}

// Lets the vector row call back for single lanes through a plain function pointer; context must
// point to the run's X87Run.
float finishEdgeLaneThunk(float y, float x, void* context) {
  return finishEdgeLane(y, x, *static_cast<X87Run*>(context));
}

}  // namespace

void atan2SpecialValues_32f(float y, float x, float* pResult) {
  if (std::isnan(y) || std::isnan(x)) {
    *pResult = y + x;
    return;
  }
  const double Y = y, X = x;
  if (std::isinf(x)) {
    double v;
    if (std::isinf(y))
      v = X < 0 ? k3PiOver4 : kPiOver4;
    else
      v = X < 0 ? kPiHigh : 0.0;
    *pResult = withSignOfY(v, y);
    return;
  }
  if (std::isinf(y)) {
    *pResult = withSignOfY(kPiOver2High, y);
    return;
  }
  // Tested before x == 0, so two zeros are decided by the sign of x: 0 for +0.0 and pi for -0.0.
  if (y == 0.0f) {
    *pResult = withSignOfY(std::signbit(x) ? kPiHigh : 0.0, y);
    return;
  }
  if (x == 0.0f) {
    *pResult = withSignOfY(kPiOver2High, y);
    return;
  }
  const int d = biasedExponent(Y) - biasedExponent(X);
  double v;
  if (d < -53) {
    // The ratio is below 2^-53 here, so atan(r) equals r to double precision, and pi minus it is
    // indistinguishable from pi.
    v = X < 0 ? kPiHigh : std::fabs(Y) / std::fabs(X);
  } else if (d > 73) {
    v = kPiOver2High;
  } else if (d > 53) {
    // Uses atan2 = pi/2 - X/|Y| for a tiny ratio. X keeps its sign, so a negative X moves the
    // result past pi/2 without a separate fold.
    v = (kPiOver2Low - X / std::fabs(Y)) + kPiOver2High;
  } else {
    // The exponent difference is now between -53 and 53, as atanGeneral requires.
    v = atanGeneral(Y, X);
  }
  *pResult = withSignOfY(v, y);
}

int32_t setX87ControlWord(uint16_t* pSavedWord, uint16_t* pNewWord) {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  *pSavedWord = cw;
  // On this return *pNewWord is left unwritten.
  if ((cw & 0x3F) == 0x3F) return 0;
  *pNewWord = static_cast<uint16_t>(cw | 0x3F);
  // Flags are cleared first because fldcw, unlike fnclex, would trap on a pending unmasked
  // exception.
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(*pNewWord));
  return 1;
}

StatusCode atan2Vector_32f(const float* pSrcY, const float* pSrcX, float* pDst, int32_t len) {
  OXV_CHECK(check::size(len));
  OXV_CHECK(check::notNull(pSrcY, pSrcX, pDst));

  const uint32_t entry = _mm_getcsr();
  // Flags are ignored; only control bits that differ from all-masked, round-to-nearest, no
  // flushing force a write. Entry 0x7FA0 becomes 0x1FA0 for the run.
  const bool mxcsrChanged = (entry & 0xFFC0u) != 0x1F80u;
  if (mxcsrChanged) _mm_setcsr((entry & 0xFFFF003Fu) | 0x1F80u);

  X87Run run;
  if (vectorKernels()) {
    simdrow::atan2Row(pSrcY, pSrcX, pDst, len, {finishEdgeLaneThunk, &run});
  } else {
    for (int32_t i = 0; i < len; ++i) {
      // Both operands are read before the store, which lets pDst equal either source.
      const float y = pSrcY[i], x = pSrcX[i];
      pDst[i] = lanes::atanEdgeLane(y, x) ? finishEdgeLane(y, x, run) : lanes::atan2Ordinary(y, x);
    }
  }

  // Runs even when no lane used the x87 unit, and must precede fldcw: restoring an unmasked word
  // with flags still set would leave an exception pending for the next x87 instruction.
  __asm__ volatile("fnclex");
  if (run.changed != 0) __asm__ volatile("fldcw %0" : : "m"(run.saved));

  if (mxcsrChanged) {
    _mm_setcsr(entry);
  } else if (const uint32_t now = _mm_getcsr(); (now & 0x1Fu) != 0) {
    // Clears the five flags but leaves precision (0x20) as it stands.
    _mm_setcsr(now & ~0x1Fu);
  }
  return StatusNoError;
}

// constinit sets the pointer before any dynamic initialisation, so other static initialisers can
// already dispatch. It must always hold a callable function, since atan2Dispatch_32f calls it
// without a test.
constinit Atan2Function atan2Implementation = atan2Vector_32f;

StatusCode atan2Dispatch_32f(const float* pSrcY, const float* pSrcX, float* pDst, int32_t len) {
  return atan2Implementation(pSrcY, pSrcX, pDst, len);
}

}  // namespace oxv
