// Vector row kernels for frame/vector_math.cpp, compiled once per target.
// Every lane computes the operations of frame/vector_math_lanes.h in the same
// order (MulAdd where the plain formula uses std::fma, nothing else fused);
// the last n % N elements go through the plain formulas.
#undef HWY_TARGET_INCLUDE
// Runs rows of floats or 16-bit pairs through square root, magnitude, saturating conversion and
// two-argument arctangent, N lanes at a time. foreach_target.h includes this file again for each
// enabled target, so the code between the BEFORE and AFTER macros exists once per instruction set,
// while the HWY_ONCE part exports the rows and picks one at run time. The square root, float
// magnitude and arctangent rows apply the common-case formula to every lane, then replace the
// lanes it does not cover. Operation order and grouping must change here and in oxv::lanes
// together, or a row's tail would stop matching its vector part.
#define HWY_TARGET_INCLUDE "frame/vector_math_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/vector_math_lanes.h"
#include "frame/vector_math_simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::simdrow::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;

// asF, asI and asU reinterpret lane bits and convert nothing: asI of 1.0f is 0x3F800000. The
// choice between asI and asU also decides whether a later ShiftRight copies the sign bit or shifts
// in zeros.
template <typename V>
HWY_INLINE VF asF(V v) { return hn::BitCast(DF(), v); }
template <typename V>
HWY_INLINE VI asI(V v) { return hn::BitCast(DI(), v); }
template <typename V>
HWY_INLINE VU asU(V v) { return hn::BitCast(DU(), v); }

// ---- square roots ----

HWY_INLINE VF rsqrtEstimate(VF x) {
  const DF df;
  const DU du;
  const VF h = hn::Mul(hn::Set(df, 0.5f), x);
  // Halving the bit pattern and subtracting it from the seed roughly halves and negates the
  // exponent. For x = 1.0 this is 0x5F3759DF - 0x1FC00000 = 0x3F7759DF, about 0.966; the two steps
  // below bring it to about 0.9983 and then 0.999996.
  VF r = asF(hn::Sub(hn::Set(du, lanes::kRsqrtSeed), hn::ShiftRight<1>(asU(x))));
  const VF threeHalves = hn::Set(df, 1.5f);
  // Kept as separate Mul and Sub, grouped as (h * r) * r: a fused or regrouped step rounds
  // differently and would no longer match the plain formula.
  r = hn::Mul(r, hn::Sub(threeHalves, hn::Mul(hn::Mul(h, r), r)));
  r = hn::Mul(r, hn::Sub(threeHalves, hn::Mul(hn::Mul(h, r), r)));
  return r;
}

// With e = 1 - x*r*r, the exact reciprocal root is r / sqrt(1 - e), and r + r*e*(0.5 + 0.375*e) is
// the start of its series. The result means nothing for zero, subnormal, negative, infinite or NaN
// lanes, so callers must overwrite those.
HWY_INLINE VF sqrtApprox(VF x) {
  const DF df;
  const VF r = rsqrtEstimate(x);
  const VF t = hn::Mul(x, r);
  const VF e = hn::NegMulAdd(t, r, hn::Set(df, 1.0f));
  const VF p = hn::MulAdd(hn::Set(df, 0.375f), e, hn::Set(df, 0.5f));
  const VF u = hn::Mul(e, r);
  const VF r2 = hn::MulAdd(u, p, r);
  return hn::Mul(r2, x);
}

int32_t SqrtRow(const float* pSrc, float* pDst, int64_t n) {
  const DF df;
  const DI di;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF zero = hn::Zero(df);
  // (bits - 0x00800000) >= 0x7F000000 unsigned, as a signed comparison.
  const VI bias = hn::Set(di, 0x00800000);
  // Flipping the top bit maps unsigned order onto signed order. The threshold 0x7F000000 becomes
  // 0xFF000000, and limit is one less because the test is "greater than" rather than "at least".
  const VI flip = hn::Set(di, static_cast<int32_t>(0x80000000u));
  const VI limit = hn::Set(di, static_cast<int32_t>(0xFEFFFFFFu));
  int32_t report = 0;
  int64_t i = 0;
  for (; i + N <= n; i += N) {
    const VF x = hn::LoadU(df, pSrc + i);
    // For x = 1.0 the difference 0x3F000000 flips to 0xBF000000, a negative number below limit, so
    // the lane is ordinary. For x = 0 the subtraction wraps to 0xFF800000, which flips to
    // 0x7F800000 and marks the lane special.
    const auto special = hn::Gt(hn::Xor(hn::Sub(asI(x), bias), flip), limit);
    VF y = sqrtApprox(x);
    if (!hn::AllFalse(df, hn::RebindMask(df, special))) {
      y = hn::IfThenElse(hn::RebindMask(df, special), hn::Sqrt(x), y);
      // Testing for negatives only inside this branch is enough: a set sign bit always makes a
      // lane special. -0.0 and NaN do not compare below zero and leave report alone.
      if (!hn::AllFalse(df, hn::Lt(x, zero))) report = 1;
    }
    hn::StoreU(y, df, pDst + i);
  }
  for (; i < n; ++i) {
    const float x = pSrc[i];
    report |= x < 0.0f ? 1 : 0;
    pDst[i] = lanes::sqrtElement(x);
  }
  return report;
}

void Magnitude32fRow(const float* pX, const float* pY, float* pDst, int64_t n) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF low = hn::Set(df, lanes::floatOf(lanes::kMagnitudeExactBelow));
  const VF inf = hn::Set(df, lanes::floatOf(0x7F800000u));
  int64_t i = 0;
  for (; i + N <= n; i += N) {
    const VF x = hn::LoadU(df, pX + i);
    const VF y = hn::LoadU(df, pY + i);
    const VF s = hn::MulAdd(x, x, hn::Mul(y, y));
    // Both comparisons are false for NaN, so a NaN sum takes the exact root together with sums
    // that are too small or infinite.
    const auto ordinary = hn::And(hn::Ge(s, low), hn::Lt(s, inf));
    VF r = sqrtApprox(s);
    if (!hn::AllTrue(df, ordinary)) r = hn::IfThenElse(ordinary, r, hn::Sqrt(s));
    hn::StoreU(r, df, pDst + i);
  }
  for (; i < n; ++i) pDst[i] = lanes::magnitudeElement(pX[i], pY[i]);
}

void Magnitude16sRow(const int16_t* pX, const int16_t* pY, int16_t* pDst, int64_t n) {
  const DF df;
  const DI di;
  const hn::Rebind<int16_t, DF> d16;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF zero = hn::Zero(df);
  const VF three = hn::Set(df, 3.0f);
  const VF half = hn::Set(df, 0.5f);
  const VI maxQ = hn::Set(di, 32767);
  const VI flip = hn::Set(di, static_cast<int32_t>(0x80000000u));
  const VI one = hn::Set(di, 1);
  int64_t i = 0;
  for (; i + N <= n; i += N) {
    const VI x = hn::PromoteTo(di, hn::LoadU(d16, pX + i));
    const VI y = hn::PromoteTo(di, hn::LoadU(d16, pY + i));
    // s wraps to -2^31 for (-32768, -32768); its float is taken by magnitude.
    const VI s = hn::Add(hn::Mul(x, x), hn::Mul(y, y));
    const VF f = hn::Abs(hn::ConvertTo(df, s));
    // At f = 0 the reciprocal root would be infinite and 0 * infinity is NaN. With r = 3 instead,
    // t is 0 and the estimate m comes out as 0.
    const VF r = hn::IfThenElse(hn::Eq(f, zero), three, hn::ApproximateReciprocalSqrt(f));
    const VF t = hn::Mul(f, r);
    const VF m = hn::Mul(hn::Mul(t, hn::Sub(three, hn::Mul(t, r))), half);
    // The cap at 32767 also keeps q*q + q within a signed 32-bit lane: 32767 * 32768 = 1073709056.
    const VI q = hn::Min(hn::ConvertTo(di, m), maxQ);
    // q + 1 when s > q^2 + q (unsigned comparison) and q < 32767.
    const VI qq = hn::Add(hn::Mul(q, q), q);
    // (q + 1/2)^2 is q^2 + q + 1/4 and s is an integer, so s > q^2 + q means exactly that the root
    // lies above q + 1/2, and no tie can occur. For (3, 4), s is 25: a candidate 4 gives 25 > 20
    // and moves up to 5, while a candidate 5 gives 25 > 30 and stays. The flips let s = 2^31
    // compare as a large value.
    const auto up = hn::And(hn::Gt(hn::Xor(s, flip), hn::Xor(qq, flip)), hn::Lt(q, maxQ));
    const VI result = hn::IfThenElse(up, hn::Add(q, one), q);
    hn::StoreU(hn::DemoteTo(d16, result), d16, pDst + i);
  }
  for (; i < n; ++i) pDst[i] = lanes::magnitude16sShort(pX[i], pY[i], 0);
}

// ---- conversions ----

template <int kMax, typename T>
HWY_INLINE void ConvertRow(const float* pSrc, T* pDst, int64_t n, bool truncateMode, bool scaled,
                           float f) {
  // Clamping to kMax comes before the integer conversion, so large inputs and +infinity cannot
  // overflow it. Negative results are raised to 0 afterwards, in the integer domain.
  const DF df;
  const DI di;
  const hn::Rebind<T, DF> dt;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF vf = hn::Set(df, f);
  const VF vmax = hn::Set(df, float(kMax));
  const VF zero = hn::Zero(df);
  const VI izero = hn::Zero(di);
  int64_t i = 0;
  for (; i + N <= n; i += N) {
    VF v = hn::LoadU(df, pSrc + i);
    if (scaled) v = hn::Mul(v, vf);
    // Gt is false for NaN, which therefore passes through here and is caught by the next step.
    v = hn::IfThenElse(hn::Gt(v, vmax), vmax, v);
    v = hn::IfThenElse(hn::IsNaN(v), zero, v);  // NaN gives 0, as its integer indefinite does
    // NearestInt follows the rounding mode in force; under round-to-nearest 2.5 gives 2 and 3.5
    // gives 4, while truncation gives 2 and 3.
    const VI k = truncateMode ? hn::ConvertTo(di, v) : hn::NearestInt(v);
    hn::StoreU(hn::DemoteTo(dt, hn::Max(k, izero)), dt, pDst + i);
  }
  for (; i < n; ++i) {
    const float v = scaled ? pSrc[i] * f : pSrc[i];
    pDst[i] = static_cast<T>(lanes::convertNearestOrTruncate<kMax>(v, truncateMode));
  }
}

void Convert16uRow(const float* pSrc, uint16_t* pDst, int64_t n, bool truncateMode, bool scaled,
                   float f) {
  ConvertRow<65535>(pSrc, pDst, n, truncateMode, scaled, f);
}
void Convert8uRow(const float* pSrc, uint8_t* pDst, int64_t n, bool truncateMode, bool scaled,
                  float f) {
  ConvertRow<255>(pSrc, pDst, n, truncateMode, scaled, f);
}

void HalfUp16uRow(const float* pSrc, uint16_t* pDst, int64_t n, bool scaled, float f) {
  const DF df;
  const DI di;
  const hn::Rebind<uint16_t, DF> dt;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF vf = hn::Set(df, f);
  const VF zero = hn::Zero(df);
  const VF half = hn::Set(df, 0.5f);
  const VI imax = hn::Set(di, 65535);
  int64_t i = 0;
  for (; i + N <= n; i += N) {
    VF v = hn::LoadU(df, pSrc + i);
    if (scaled) v = hn::Mul(v, vf);
    // The operand order matters: NaN fails the comparison and selects zero.
    v = hn::IfThenElse(hn::Gt(v, zero), v, zero);
    // The addition relies on the caller having set rounding toward zero. For the float just below
    // 0.5, the sum then stays just below 1 and truncates to 0; under round-to-nearest it would
    // become 1.0 and give 1.
    const VI k = hn::ConvertTo(di, hn::Add(v, half));  // overflow saturates high
    hn::StoreU(hn::DemoteTo(dt, hn::Min(k, imax)), dt, pDst + i);
  }
  for (; i < n; ++i)
    pDst[i] = static_cast<uint16_t>(lanes::convertHalfUp16u(scaled ? pSrc[i] * f : pSrc[i]));
}

void HalfUp8uRow(const float* pSrc, uint8_t* pDst, int64_t n, bool scaled, float f) {
  const DF df;
  const DI di;
  const hn::Rebind<uint8_t, DF> dt;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF vf = hn::Set(df, f);
  const VF vmax = hn::Set(df, 255.0f);
  const VF half = hn::Set(df, 0.5f);
  const VI izero = hn::Zero(di);
  int64_t i = 0;
  for (; i + N <= n; i += N) {
    VF v = hn::LoadU(df, pSrc + i);
    if (scaled) v = hn::Mul(v, vf);
    // NaN fails this comparison too, but here it selects 255, unlike the 16-bit row, where it
    // gives 0.
    v = hn::IfThenElse(hn::Lt(v, vmax), v, vmax);
    // v is at most 255, so the sum is at most 255.5 and truncates to 255. Only the lower bound is
    // left to enforce after the conversion.
    const VI k = hn::ConvertTo(di, hn::Add(v, half));
    hn::StoreU(hn::DemoteTo(dt, hn::Max(k, izero)), dt, pDst + i);
  }
  for (; i < n; ++i)
    pDst[i] = static_cast<uint8_t>(lanes::convertHalfUp8u(scaled ? pSrc[i] * f : pSrc[i]));
}

// ---- arctangent ----

HWY_INLINE VF atanReciprocal(VF md) {
  const DF df;
  const VF one = hn::Set(df, 1.0f);
  VF r = hn::NegMulAdd(hn::Set(df, 0.470588237f), md, hn::Set(df, 1.41176474f));
  // Each step squares the relative error. At md = 1 the seed is 16/17, off by 1/17; the steps
  // reduce that to about 1/289 and then 1/83521.
  r = hn::MulAdd(r, hn::NegMulAdd(md, r, one), r);
  r = hn::MulAdd(r, hn::NegMulAdd(md, r, one), r);
  return r;
}

HWY_INLINE VF powerOfTwo(VI nexp) {
  const DI di;
  // Normal powers go straight into the exponent field. From -127 down to -149 the value is
  // subnormal, a single significand bit: -127 gives 1 << 22 and -149 gives 1 << 0. Both forms are
  // computed and the lane's exponent selects one.
  const VI normal = hn::ShiftLeft<23>(hn::Add(nexp, hn::Set(di, 127)));
  const VI sub = hn::Shl(hn::Set(di, 1), hn::Add(nexp, hn::Set(di, 149)));
  return asF(hn::IfThenElse(hn::Gt(nexp, hn::Set(di, -127)), normal, sub));
}

HWY_INLINE VF atanQuotient(VF num, VF den) {
  const DI di;
  const VI bn = asI(num), bd = asI(den);
  const VI expMask = hn::Set(di, 0xFF);
  // The shift is arithmetic on signed lanes, so the mask is needed to remove the copies of num's
  // sign bit.
  const VI en = hn::And(hn::ShiftRight<23>(bn), expMask);
  const VI ed = hn::And(hn::ShiftRight<23>(bd), expMask);
  const VI one = hn::Set(di, 0x3F800000);
  // Forces the exponent to that of 1.0 but keeps the sign, giving |mn| in [1, 2); md gets the same
  // treatment without a sign.
  const VF mn = asF(hn::Or(hn::And(bn, hn::Set(di, static_cast<int32_t>(0x807FFFFFu))), one));
  const VF md = asF(hn::Or(hn::And(bd, hn::Set(di, 0x007FFFFF)), one));
  const VF rc = atanReciprocal(md);
  const VF q0 = hn::Mul(mn, rc);
  const VF e = hn::NegMulAdd(q0, md, mn);
  const VF q = hn::MulAdd(e, rc, q0);
  const VI k = hn::Sub(en, ed);
  // Splitting the scale keeps the first product normal, so rounding can occur only in the second.
  // For k = -130 the factors are 2^-100 and 2^-30. For ordinary lanes k is at least -247, which
  // leaves k - a at -147 or above, within powerOfTwo's range.
  const VI a = hn::Max(k, hn::Set(di, -100));
  return hn::Mul(hn::Mul(q, powerOfTwo(a)), powerOfTwo(hn::Sub(k, a)));
}

HWY_INLINE VF atan2Ordinary(VF y, VF x) {
  const DF df;
  const DI di;
  const VI signMask = hn::Set(di, static_cast<int32_t>(0x80000000u));
  const VI sx = hn::And(asI(x), signMask), sy = hn::And(asI(y), signMask);
  const VF ax = hn::Abs(x), ay = hn::Abs(y);
  // Keeps the quotient within [-1, 1): |y| < |x| uses |y|/|x| with base 0, anything else uses
  // -|x|/|y| with base pi/2. Equal magnitudes take the second form, where t = -1 gives pi/2 -
  // pi/4.
  const auto below = hn::Lt(ay, ax);
  const VF num = hn::IfThenElse(below, ay, hn::Neg(ax));
  const VF den = hn::IfThenElse(below, ax, ay);
  const VF base = hn::IfThenElseZero(hn::Not(below), hn::Set(df, lanes::floatOf(lanes::kPiOver2Bits)));
  const VF t = atanQuotient(num, den);
  const VF s = hn::Mul(t, t);
  const VF u = hn::Mul(s, s);
  auto c = [&](int k) { return hn::Set(df, lanes::atanC(k)); };
  // The polynomial in s is split into even and odd powers, each evaluated in u = s*s, so the two
  // chains can run side by side before p joins them.
  const VF even = hn::MulAdd(
      hn::MulAdd(hn::MulAdd(hn::MulAdd(c(8), u, c(6)), u, c(4)), u, c(2)), u, c(0));
  const VF odd = hn::MulAdd(hn::MulAdd(hn::MulAdd(c(7), u, c(5)), u, c(3)), u, c(1));
  const VF p = hn::MulAdd(s, odd, even);
  const VF r = hn::MulAdd(t, p, base);
  // r is not negative, so OR-ing in x's sign negates it, and adding pi then gives pi - r. For y =
  // 1, x = -1, r is pi/4 and the result is 3*pi/4; y's sign is OR-ed in last in the same way.
  VF a = asF(hn::Or(asI(r), sx));
  const auto xNegative = hn::RebindMask(df, hn::Ne(sx, hn::Zero(di)));
  a = hn::IfThenElse(xNegative, hn::Add(a, hn::Set(df, lanes::floatOf(lanes::kPiBits))), a);
  return asF(hn::Or(asI(a), sy));
}

void Atan2Row(const float* pSrcY, const float* pSrcX, float* pDst, int64_t n,
              const Atan2EdgeFinisher& edge) {
  const DF df;
  const DI di;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VI magMask = hn::Set(di, 0x7FFFFFFF);
  const VI shift = hn::Set(di, 0x7F000000);
  // One below 0xFC000000, because the mask uses "greater than". After the shift, 2^-125
  // (0x01000000) becomes 0x80000000, the smallest signed value, and 2^123 (0x7D000000) becomes
  // 0xFC000000. Zero becomes 0x7F000000, a large positive value, so one signed comparison catches
  // both ends.
  const VI edgeFrom = hn::Set(di, static_cast<int32_t>(0xFBFFFFFFu));
  constexpr size_t kMaxLanes = HWY_MAX_BYTES / sizeof(float);
  // Sized for the largest vector of any target, since N may not be a compile-time constant; the
  // alignment is required by the Store and Load calls below.
  HWY_ALIGN float ys[kMaxLanes], xs[kMaxLanes], rs[kMaxLanes];
  auto edgeMask = [&](VF y, VF x) {
    const VI mx = hn::Add(hn::And(asI(x), magMask), shift);
    const VI my = hn::Add(hn::And(asI(y), magMask), shift);
    return hn::Gt(hn::Max(mx, my), edgeFrom);
  };
  // A group whose lanes include edge lanes: those lanes finished one by one.
  auto storeWithEdges = [&](VF y, VF x, VF r, float* out) {
    hn::Store(y, df, ys);
    hn::Store(x, df, xs);
    hn::Store(r, df, rs);
    for (int64_t j = 0; j < N; ++j)
      if (lanes::atanEdgeLane(ys[j], xs[j])) rs[j] = edge.finish(ys[j], xs[j], edge.context);
    hn::StoreU(hn::Load(df, rs), df, out);
  };
  int64_t i = 0;
  // Two independent groups a step, so that their latencies overlap.
  for (; i + 2 * N <= n; i += 2 * N) {
    const VF y0 = hn::LoadU(df, pSrcY + i), y1 = hn::LoadU(df, pSrcY + i + N);
    const VF x0 = hn::LoadU(df, pSrcX + i), x1 = hn::LoadU(df, pSrcX + i + N);
    const VF r0 = atan2Ordinary(y0, x0);
    const VF r1 = atan2Ordinary(y1, x1);
    const auto e0 = edgeMask(y0, x0), e1 = edgeMask(y1, x1);
    // One edge lane in either group sends both through the buffers. A group without any is then
    // stored unchanged, because each lane is tested again there.
    if (hn::AllFalse(di, hn::Or(e0, e1))) {
      hn::StoreU(r0, df, pDst + i);
      hn::StoreU(r1, df, pDst + i + N);
      continue;
    }
    storeWithEdges(y0, x0, r0, pDst + i);
    storeWithEdges(y1, x1, r1, pDst + i + N);
  }
  for (; i + N <= n; i += N) {
    const VF y = hn::LoadU(df, pSrcY + i);
    const VF x = hn::LoadU(df, pSrcX + i);
    const VF r = atan2Ordinary(y, x);
    if (hn::AllFalse(di, edgeMask(y, x)))
      hn::StoreU(r, df, pDst + i);
    else
      storeWithEdges(y, x, r, pDst + i);
  }
  for (; i < n; ++i) {
    const float y = pSrcY[i], x = pSrcX[i];
    pDst[i] = lanes::atanEdgeLane(y, x) ? edge.finish(y, x, edge.context)
                                        : lanes::atan2Ordinary(y, x);
  }
}

}  // namespace oxv::simdrow::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::simdrow {

// Builds a table of the per-target versions of the row, from which HWY_DYNAMIC_DISPATCH selects
// the entry for the running CPU.
HWY_EXPORT(SqrtRow);
HWY_EXPORT(Magnitude32fRow);
HWY_EXPORT(Magnitude16sRow);
HWY_EXPORT(Convert16uRow);
HWY_EXPORT(Convert8uRow);
HWY_EXPORT(HalfUp16uRow);
HWY_EXPORT(HalfUp8uRow);
HWY_EXPORT(Atan2Row);

int32_t sqrtRow(const float* pSrc, float* pDst, int64_t n) {
  return HWY_DYNAMIC_DISPATCH(SqrtRow)(pSrc, pDst, n);
}
void magnitude32fRow(const float* pX, const float* pY, float* pDst, int64_t n) {
  HWY_DYNAMIC_DISPATCH(Magnitude32fRow)(pX, pY, pDst, n);
}
void magnitude16sRow(const int16_t* pX, const int16_t* pY, int16_t* pDst, int64_t n) {
  HWY_DYNAMIC_DISPATCH(Magnitude16sRow)(pX, pY, pDst, n);
}
void convert16uRow(const float* pSrc, uint16_t* pDst, int64_t n, bool truncateMode, bool scaled,
                   float f) {
  HWY_DYNAMIC_DISPATCH(Convert16uRow)(pSrc, pDst, n, truncateMode, scaled, f);
}
void convert8uRow(const float* pSrc, uint8_t* pDst, int64_t n, bool truncateMode, bool scaled,
                  float f) {
  HWY_DYNAMIC_DISPATCH(Convert8uRow)(pSrc, pDst, n, truncateMode, scaled, f);
}
void halfUp16uRow(const float* pSrc, uint16_t* pDst, int64_t n, bool scaled, float f) {
  HWY_DYNAMIC_DISPATCH(HalfUp16uRow)(pSrc, pDst, n, scaled, f);
}
void halfUp8uRow(const float* pSrc, uint8_t* pDst, int64_t n, bool scaled, float f) {
  HWY_DYNAMIC_DISPATCH(HalfUp8uRow)(pSrc, pDst, n, scaled, f);
}
void atan2Row(const float* pSrcY, const float* pSrcX, float* pDst, int64_t n,
              const Atan2EdgeFinisher& edge) {
  HWY_DYNAMIC_DISPATCH(Atan2Row)(pSrcY, pSrcX, pDst, n, edge);
}

}  // namespace oxv::simdrow
#endif
