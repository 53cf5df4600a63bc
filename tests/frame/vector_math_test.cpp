// Square roots, conversions, rounding control, magnitudes and arctangent:
// value tables, the floating-point environment before and after, exact
// models, and vector kernels against the plain formulas bit for bit.
#include "frame/vector_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "frame/vector_math_lanes.h"
#include "frame/vector_math_simd.h"
#include "guarded.h"
#include "mxcsr.h"

namespace {

using oxvtest::GuardedBuffer;
using oxvtest::ScopedMxcsr;

// Comparing through the bit pattern separates -0 from +0 and makes NaNs comparable, which == on
// floats cannot do.
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }
float fromBits(uint32_t b) { return std::bit_cast<float>(b); }
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Distance in units in the last place of a float result from an exact value.
double ulpError(float got, double exact) {
  // Two NaNs count as agreement. A NaN on one side gives 1e9, far above every limit the tests use,
  // so it fails the comparison.
  if (std::isnan(got) || std::isnan(exact)) return std::isnan(got) && std::isnan(exact) ? 0 : 1e9;
  // Besides saving work, this return covers equal infinities, whose difference would be NaN, and
  // an exact zero, for which no exponent is meaningful.
  if (static_cast<double>(got) == exact) return 0;
  const double a = std::fabs(exact);
  int e;
  std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
  // A float has 24 significant bits, so for a in [2^(e-1), 2^e) neighbours lie 2^(e-24) apart. For
  // 5.0, frexp gives 0.625 * 2^3 and a unit of 2^-21. The floor of -149 is the spacing of the
  // subnormals.
  const double ulp = std::ldexp(1.0, std::max(e - 24, -149));
  return std::fabs(got - exact) / ulp;
}

// Float elements in a guarded buffer, ending at the guard page.
struct Floats {
  // In the initialiser the parameter n hides the member of that name. So buf, declared first and
  // therefore constructed first, is sized from the argument and not from a member that has no
  // value yet.
  explicit Floats(size_t n) : buf(4 * n), n(n) {}
  float* data() { return reinterpret_cast<float*>(buf.data()); }
  float& operator[](size_t i) { return data()[i]; }
  GuardedBuffer buf;
  size_t n;
};

// The seed is fixed by the caller, so a failing element is the same one in every run with the same
// standard library.
std::vector<float> randomFloats(size_t n, uint32_t seed, float lo, float hi) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(lo, hi);
  std::vector<float> v(n);
  for (auto& x : v) x = dist(rng);
  return v;
}

// ---------------------------------------------------------------------------
// Rounding control

TEST(RoundingControl, SetsOnlyTheFieldAndReturnsTheWholeWord) {
  // The starting word is 0x1F80 + 0x40 + 0x01 = 0x1FC1. The bits outside the rounding field are
  // there to show that a change of mode leaves them alone.
  ScopedMxcsr scope(0x1F80 | 0x0040 | 0x0001);  // DAZ and the invalid flag set
  const uint32_t first = oxv::setRoundingMode(0x6000);
  // The call returns the word as it was before the change. The new word differs by the rounding
  // field alone: 0x1FC1 | 0x6000 = 0x7FC1.
  EXPECT_EQ(first, 0x1FC1u);
  EXPECT_EQ(oxvtest::currentMxcsr(), 0x7FC1u);
  const uint32_t second = oxv::setRoundingMode(0x6000);
  EXPECT_EQ(second & 0x6000u, 0x6000u);
  EXPECT_EQ(second, 0x7FC1u);
  EXPECT_EQ(oxvtest::currentMxcsr(), 0x7FC1u);
  // Passing first & 0x6000, here 0, puts back the rounding field only. The DAZ bit and the invalid
  // flag stay because the function keeps them, giving 0x1FC1 again.
  oxv::setRoundingMode(first & 0x6000);  // the Hough-style restore
  EXPECT_EQ(oxvtest::currentMxcsr(), 0x1FC1u);
}

// ---------------------------------------------------------------------------
// Square roots

TEST(SqrtVector, ChecksAndSpecialValues) {
  EXPECT_EQ(oxv::sqrtVector_32f_I(nullptr, 5), StatusNullPointer);
  Floats a(5);
  const float in[5] = {4.0f, -1.0f, -0.0f, kInf, kNaN};
  std::memcpy(a.data(), in, sizeof in);
  // A refused length must leave the data as it was, which the memcmp checks on the raw bytes
  // because the array holds a NaN.
  EXPECT_EQ(oxv::sqrtVector_32f_I(a.data(), 0), StatusSizeError);
  EXPECT_EQ(std::memcmp(a.data(), in, sizeof in), 0);
  // A negative element gives a warning and not an abort: the whole vector is still processed, as
  // the values after index 1 show.
  EXPECT_EQ(oxv::sqrtVector_32f_I(a.data(), 5), StatusWarningSqrtNegative);
  EXPECT_EQ(a[0], 2.0f);
  // 0xFFC00000 is the quiet NaN with the sign bit set that x86 square roots deliver for invalid
  // operands. The input NaN at index 4 is checked for being NaN only.
  EXPECT_EQ(bits(a[1]), 0xFFC00000u);
  // The root of -0 is -0. Since -0 < 0 is false it also raises no warning, which the second array
  // checks together with a NaN input.
  EXPECT_EQ(bits(a[2]), 0x80000000u);
  EXPECT_EQ(a[3], kInf);
  EXPECT_TRUE(std::isnan(a[4]));

  const float noNegative[4] = {4.0f, -0.0f, kInf, kNaN};
  std::memcpy(a.data(), noNegative, sizeof noNegative);
  EXPECT_EQ(oxv::sqrtVector_32f_I(a.data(), 4), StatusNoError);
  EXPECT_EQ(bits(a[1]), 0x80000000u);
}

TEST(SqrtVector, ZerosDenormalsAndDenormalsAreZero) {
  const float denormals[] = {fromBits(1), fromBits(0x00400000), fromBits(0x007FFFFF),
                             fromBits(0x00800000), 0.0f};
  // The values repeat with period 5, so over the longer lengths each of them lands on many
  // different positions of a block as well as in the remainder.
  for (size_t len : {1u, 5u, 17u, 40u}) {
    Floats a(len);
    for (size_t i = 0; i < len; ++i) a[i] = denormals[i % 5];
    EXPECT_EQ(oxv::sqrtVector_32f_I(a.data(), static_cast<int32_t>(len)), StatusNoError);
    for (size_t i = 0; i < len; ++i) {
      // The root is taken in double and rounded once to float, which gives the correctly rounded
      // result. No tolerance is allowed here, unlike for the ordinary values in the next test.
      const float want = static_cast<float>(std::sqrt(static_cast<double>(denormals[i % 5])));
      EXPECT_EQ(bits(a[i]), bits(want)) << i;  // exact root, never +inf
    }
  }
  // Under denormals-are-zero a negative denormal is -0 and not negative.
  ScopedMxcsr daz(oxvtest::kDefaultMxcsr | 0x0040);
  // This part runs with DAZ in force, since the scope begins halfway through the test; the loop
  // above ran without it. The negative denormal is read as -0, so the status stays clean and its
  // result is 0x80000000.
  Floats b(2);
  b[0] = fromBits(0x80000005);
  b[1] = fromBits(0x00000005);
  EXPECT_EQ(oxv::sqrtVector_32f_I(b.data(), 2), StatusNoError);
  EXPECT_EQ(bits(b[0]), 0x80000000u);
  EXPECT_EQ(bits(b[1]), 0u);
}

TEST(SqrtVector, EstimateWithinTwoUlpAndIndependentOfPosition) {
  // Positive normal values: within two units of the correctly rounded root,
  // and the same value wherever the element sits and whatever its block
  // neighbours are (a negative element elsewhere changes nothing).
  auto v = randomFloats(4000, 7, 1e-6f, 1e6f);
  std::mt19937 rng(8);
  // The patterns run from 0x00800000, the smallest normal float, to at most 0x00800000 +
  // 0x7EFFFFFE = 0x7F7FFFFE, just below the largest finite one. Zeros, denormals, infinities and
  // NaNs thus stay out, as the two-unit bound applies to normal values.
  for (int i = 0; i < 2000; ++i) v.push_back(fromBits(0x00800000u + rng() % 0x7EFFFFFFu));
  std::vector<float> alone(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    alone[i] = oxv::lanes::sqrtElement(v[i]);
    const float exact = std::sqrt(v[i]);
    // Patterns of positive floats are ordered like their values, with neighbours differing by 1,
    // so the integer difference counts units in the last place. The widening to 64 bits keeps an
    // unsigned subtraction from wrapping when the result is below the exact root.
    EXPECT_LE(std::abs(static_cast<int64_t>(bits(alone[i])) - static_cast<int64_t>(bits(exact))), 2)
        << v[i];
  }
  for (size_t offset : {0u, 1u, 3u, 7u}) {
    // The offset moves every value to another place relative to the start of the buffer. The extra
    // element at the end holds the -2, which forces the warning path while all the other results
    // must stay as computed alone.
    Floats a(v.size() + offset + 1);
    for (size_t i = 0; i < v.size(); ++i) a[offset + i] = v[i];
    a[offset + v.size()] = -2.0f;
    EXPECT_EQ(oxv::sqrtVector_32f_I(a.data() + offset, static_cast<int32_t>(v.size() + 1)),
              StatusWarningSqrtNegative);
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(bits(a[offset + i]), bits(alone[i])) << i;
    EXPECT_EQ(bits(a[offset + v.size()]), 0xFFC00000u);
  }
  // Separate destination and in place agree.
  Floats src(v.size()), dst(v.size());
  std::memcpy(src.data(), v.data(), 4 * v.size());
  // The kernel's return value tells whether a negative element was met, 0 meaning none. The run
  // into dst has to come first, because the second one overwrites src with its own roots.
  EXPECT_EQ(oxv::sqrtKernel_32f(src.data(), dst.data(), static_cast<int32_t>(v.size())), 0);
  EXPECT_EQ(oxv::sqrtKernel_32f(src.data(), src.data(), static_cast<int32_t>(v.size())), 0);
  EXPECT_EQ(std::memcmp(src.data(), dst.data(), 4 * v.size()), 0);
}

TEST(SqrtVector, EnvironmentMaskedForTheRunAndRestored) {
  // Invalid unmasked by the caller: negative elements do not trap; the
  // caller's masks, rounding and (clear) invalid flag are back afterwards.
  for (auto mode : oxvtest::kAllRoundingModes) {
    // Clearing bit 0x0080 unmasks the invalid exception. If the roots were taken under this word,
    // the -3 at index 7 would raise a floating-point trap and end the program.
    const uint32_t caller = (oxvtest::kDefaultMxcsr & ~0x0080u) | mode;
    ScopedMxcsr scope(caller);
    Floats a(20);
    for (int i = 0; i < 20; ++i) a[i] = i == 7 ? -3.0f : float(i);
    EXPECT_EQ(oxv::sqrtVector_32f_I(a.data(), 20), StatusWarningSqrtNegative);
    const uint32_t after = oxvtest::currentMxcsr();
    // The low six bits are sticky exception flags, which inexact roots may set, so they are left
    // out. Masks, rounding field, DAZ and FTZ must match the caller's word.
    EXPECT_EQ(after & ~0x3Fu, caller & ~0x3Fu);
    EXPECT_EQ(after & 0x05u, 0u);  // invalid and divide-by-zero as the caller had them
  }
}

TEST(SqrtVector, VectorKernelMatchesPlainFormula) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target";
  std::mt19937 rng(9);
  // The lengths sit at and around multiples of 8 and 16, so that full blocks, remainders and rows
  // shorter than a block are all run.
  for (int64_t n : {1, 7, 8, 15, 16, 17, 31, 32, 33, 100, 1000}) {
    std::vector<float> v(n), out(n);
    for (auto& x : v) {
      const uint32_t r = rng();
      // About one element in eight is an arbitrary bit pattern, which brings in negatives, NaNs,
      // infinities and denormals. The rest are positive normal values, so ordinary lanes often
      // share a block with special ones.
      x = (r & 7) == 0 ? fromBits(rng()) : fromBits(0x00800000u + r % 0x7EFFFFFFu);
    }
    int32_t want = 0;
    std::vector<float> ref(n);
    for (int64_t i = 0; i < n; ++i) {
      // The comparison is false for NaN and for -0, so neither counts as negative. The kernel's
      // answer is compared as zero or non-zero, not as a particular value.
      want |= v[i] < 0.0f;
      ref[i] = oxv::lanes::sqrtElement(v[i]);
    }
    const int32_t got = oxv::simdrow::sqrtRow(v.data(), out.data(), n);
    EXPECT_EQ(got != 0, want != 0);
    for (int64_t i = 0; i < n; ++i) {
      if (std::isnan(ref[i]))
        ASSERT_TRUE(std::isnan(out[i]));
      else
        ASSERT_EQ(bits(out[i]), bits(ref[i])) << n << " " << i << " " << v[i];
    }
  }
}

// ---------------------------------------------------------------------------
// Conversions

TEST(ConvertVector, ChecksInOrder) {
  float src[2] = {1, 2};
  uint16_t d16[2] = {7, 7};
  uint8_t d8[2] = {7, 7};
  // The order of checks is pinned by calls that break several rules at once: null pointers with
  // length 0 must report the pointer. Mode 2 in a later call shows the same order on the half-up
  // path.
  EXPECT_EQ(oxv::convertVector_32f16u_Sfs(nullptr, nullptr, 0, 1, 0), StatusNullPointer);
  EXPECT_EQ(oxv::convertVector_32f16u_Sfs(src, nullptr, 2, 1, 0), StatusNullPointer);
  EXPECT_EQ(oxv::convertVector_32f16u_Sfs(src, d16, 0, 1, 0), StatusSizeError);
  EXPECT_EQ(oxv::convertVector_32f8u_Sfs(nullptr, d8, 2, 2, 0), StatusNullPointer);
  EXPECT_EQ(oxv::convertVector_32f8u_Sfs(src, nullptr, 2, 0, 0), StatusNullPointer);
  EXPECT_EQ(oxv::convertVector_32f8u_Sfs(src, d8, -1, 0, 0), StatusSizeError);
  // The destinations still hold their initial 7, so a refused call has written nothing.
  EXPECT_EQ(d16[0], 7);
  EXPECT_EQ(d8[0], 7);
}

// One input with its expected result for both destination types. The value is x * 2^-scale,
// rounded by mode and then saturated: 0 truncates, 1 rounds to nearest with ties to even, and
// other modes in the table round halves up. So 5 at scale 1 is 2.5, giving 2, 2 and 3.
struct ConvertCase {
  float x;
  int32_t mode, scale;
  int32_t want16, want8;
};

TEST(ConvertVector, ValueTableUnderEveryCallerRounding) {
  // Some rows mark edges. For 0.49999997, adding 0.5 under round to nearest would give exactly 1.0
  // and so a wrong 1. A NaN becomes 0 except in the half-up 8-bit case, where it becomes 255.
  // Scales of 150 and beyond underflow the factor, and -200 overflows it, yet the results must
  // still be 0 or saturated.
  const ConvertCase cases[] = {
      {0.5f, 0, 0, 0, 0},        {1.5f, 0, 0, 1, 1},          {2.5f, 0, 0, 2, 2},
      {-0.7f, 0, 0, 0, 0},       {0.5f, 1, 0, 0, 0},          {1.5f, 1, 0, 2, 2},
      {2.5f, 1, 0, 2, 2},        {3.5f, 1, 0, 4, 4},          {-0.7f, 1, 0, 0, 0},
      {0.5f, 2, 0, 1, 1},        {1.5f, 7, 0, 2, 2},          {2.5f, -1, 0, 3, 3},
      {-0.7f, 2, 0, 0, 0},       {0.49999997f, 2, 0, 0, 0},   {70000.f, 0, 0, 65535, 255},
      {70000.f, 1, 0, 65535, 255}, {70000.f, 2, 0, 65535, 255}, {300.f, 1, 0, 300, 255},
      {kInf, 0, 0, 65535, 255},  {kInf, 1, 0, 65535, 255},    {kInf, 2, 0, 65535, 255},
      {-kInf, 0, 0, 0, 0},       {-kInf, 1, 0, 0, 0},         {-kInf, 2, 0, 0, 0},
      {kNaN, 0, 0, 0, 0},        {kNaN, 1, 0, 0, 0},          {kNaN, 2, 0, 0, 255},
      {-3e9f, 1, 0, 0, 0},       {3e9f, 2, 0, 65535, 255},    {5.0f, 0, 1, 2, 2},
      {5.0f, 1, 1, 2, 2},        {5.0f, 2, 1, 3, 3},          {200.f, 1, -1, 400, 255},
      {200.f, 2, -1, 400, 255},  {1.0f, 1, 126, 0, 0},        {3.0f, 1, -127, 65535, 255},
      {1e30f, 1, 200, 0, 0},     {1e-30f, 1, -200, 65535, 255}, {65535.5f, 2, 0, 65535, 255},
      {254.5f, 2, 0, 255, 255},  {1.0f, 2, 150, 0, 0},        {8.0f, 2, 3, 1, 1},
  };
  // The rounding mode argument decides the result, so the same table must hold under each caller
  // rounding mode, with and without flushing of denormals.
  for (auto mode : oxvtest::kAllRoundingModes) {
    for (uint32_t extra : {0u, 0x0040u, 0x8040u}) {  // DAZ, FTZ + DAZ
      const uint32_t caller = oxvtest::kDefaultMxcsr | mode | extra;
      ScopedMxcsr scope(caller);
      for (const auto& c : cases) {
        // Several lengths so that both the vector part and the tail run.
        for (int32_t len : {1, 9, 37}) {
          std::vector<float> src(len, c.x);
          // The fill values 0xBEEF and 0xEE occur nowhere in the expected columns, so an element
          // left unwritten cannot pass.
          std::vector<uint16_t> d16(len, 0xBEEF);
          std::vector<uint8_t> d8(len, 0xEE);
          // The word is loaded afresh before each call. Otherwise an invalid flag left by an
          // earlier step would still be set and would be blamed on this conversion.
          _mm_setcsr(caller);
          ASSERT_EQ(oxv::convertVector_32f16u_Sfs(src.data(), d16.data(), len, c.mode, c.scale),
                    StatusNoError);
          EXPECT_EQ(oxvtest::currentMxcsr() & ~0x3Fu, caller & ~0x3Fu) << c.x << " " << c.mode;
          EXPECT_EQ(oxvtest::currentMxcsr() & 0x01u, 0u) << "invalid flag left " << c.x;
          _mm_setcsr(caller);
          ASSERT_EQ(oxv::convertVector_32f8u_Sfs(src.data(), d8.data(), len, c.mode, c.scale),
                    StatusNoError);
          EXPECT_EQ(oxvtest::currentMxcsr() & ~0x3Fu, caller & ~0x3Fu);
          EXPECT_EQ(oxvtest::currentMxcsr() & 0x01u, 0u);
          // Every element holds the same input, so a result that depends on the position, in a
          // block or in the tail, shows up as a mismatch.
          for (int32_t i = 0; i < len; ++i) {
            ASSERT_EQ(d16[i], c.want16) << c.x << " mode " << c.mode << " scale " << c.scale
                                        << " caller " << std::hex << caller;
            ASSERT_EQ(d8[i], c.want8) << c.x << " mode " << c.mode << " scale " << c.scale
                                      << " caller " << std::hex << caller;
          }
        }
      }
    }
  }
}

TEST(ConvertVector, HalfUpRestoresTheWholeCallerWord) {
  // Denormals-are-zero and the caller's flags survive a half-up conversion
  // that raises the invalid flag, also when the caller rounds toward zero.
  for (uint32_t caller : {0x1FC0u | 0x6000u, 0x1FC0u, 0x9FC0u | 0x2000u, 0x1F80u | 0x20u}) {
    ScopedMxcsr scope(caller);
    const float src[3] = {kNaN, 1.5f, -kInf};
    uint16_t d16[3];
    uint8_t d8[3];
    ASSERT_EQ(oxv::convertVector_32f16u_Sfs(src, d16, 3, 2, 0), StatusNoError);
    // The whole word is compared here, flags included, although the NaN and -inf inputs raise the
    // invalid flag during the work. Mode 5 below takes the same half-up path as mode 2.
    EXPECT_EQ(oxvtest::currentMxcsr(), caller);
    ASSERT_EQ(oxv::convertVector_32f8u_Sfs(src, d8, 3, 5, 0), StatusNoError);
    EXPECT_EQ(oxvtest::currentMxcsr(), caller);
    EXPECT_EQ(d16[0], 0);
    EXPECT_EQ(d16[1], 2);
    EXPECT_EQ(d16[2], 0);
    // The two widths treat NaN differently in half-up mode: 255 for 8 bits against 0 for 16 bits
    // above. Keep this difference when changing the shared formula.
    EXPECT_EQ(d8[0], 255);
    EXPECT_EQ(d8[1], 2);
    EXPECT_EQ(d8[2], 0);
  }
}

TEST(ConvertVector, PowerOfTwoFactor) {
  // Three scopes are stacked in this block, and the calls after each one see its word. The first
  // rounds toward zero, so a factor that overflows becomes the largest finite float; under
  // rounding to nearest, further down, the same 2^128 is infinity.
  ScopedMxcsr scope(oxvtest::kDefaultMxcsr | oxvtest::kRoundTowardZero);
  EXPECT_EQ(oxv::scalePowerOfTwo_32f(1), 0.5f);
  EXPECT_EQ(oxv::scalePowerOfTwo_32f(-3), 8.0f);
  // The argument is the negated exponent. 2^-149 is the smallest denormal, pattern 1, and 2^-150
  // is cut to 0. The exact denormal result also shows that no step on the way loses it.
  EXPECT_EQ(bits(oxv::scalePowerOfTwo_32f(149)), 1u);
  EXPECT_EQ(oxv::scalePowerOfTwo_32f(150), 0.0f);
  EXPECT_EQ(oxv::scalePowerOfTwo_32f(std::numeric_limits<int32_t>::max()), 0.0f);
  EXPECT_EQ(oxv::scalePowerOfTwo_32f(-127), std::ldexp(1.0f, 127));
  EXPECT_EQ(oxv::scalePowerOfTwo_32f(-128), std::numeric_limits<float>::max());
  // The smallest int32 has no int32 negation, so this argument checks that the exponent is bounded
  // without an overflowing negation.
  EXPECT_EQ(oxv::scalePowerOfTwo_32f(std::numeric_limits<int32_t>::min()),
            std::numeric_limits<float>::max());
  ScopedMxcsr nearest(oxvtest::kDefaultMxcsr);
  EXPECT_EQ(oxv::scalePowerOfTwo_32f(-128), kInf);
  ScopedMxcsr ftz(oxvtest::kDefaultMxcsr | 0x8000);
  // 2^-127 is a denormal, so with FTZ set by the caller the factor is 0. The function therefore
  // follows the environment it is called in.
  EXPECT_EQ(oxv::scalePowerOfTwo_32f(127), 0.0f);
}

TEST(ConvertVector, VectorRowsMatchPlainFormulas) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target";
  std::mt19937 rng(10);
  std::vector<float> v(1003);
  for (auto& x : v) {
    const uint32_t r = rng();
    // Three values in four are multiples of 0.25 from -12500 to 37499.75, so exact halves are
    // frequent and the tie rules are exercised. The others are arbitrary bit patterns that add
    // NaNs, infinities and huge values.
    x = (r & 3) == 0 ? fromBits(rng()) : std::ldexp(static_cast<float>(rng() % 200000) - 50000.f, -2);
  }
  for (int64_t n : {1, 8, 9, 16, 17, 1003}) {
    for (bool scaled : {false, true}) {
      const float f = scaled ? 0.25f : 1.0f;
      for (bool trunc : {false, true}) {
        ScopedMxcsr scope(oxvtest::kDefaultMxcsr);
        std::vector<uint16_t> a(n), b(n);
        std::vector<uint8_t> c(n), d(n);
        // The row functions are called directly and not through the checked entries, so the test
        // itself has to set the rounding mode they run under. They apply the factor themselves,
        // whereas the plain formulas below receive the product.
        oxv::simdrow::convert16uRow(v.data(), a.data(), n, trunc, scaled, f);
        oxv::simdrow::convert8uRow(v.data(), c.data(), n, trunc, scaled, f);
        for (int64_t i = 0; i < n; ++i) {
          const float s = scaled ? v[i] * f : v[i];
          b[i] = static_cast<uint16_t>(oxv::lanes::convertNearestOrTruncate<65535>(s, trunc));
          d[i] = static_cast<uint8_t>(oxv::lanes::convertNearestOrTruncate<255>(s, trunc));
        }
        ASSERT_EQ(a, b) << n;
        ASSERT_EQ(c, d) << n;
      }
      // The half-up rows and their plain formulas run under rounding toward zero. In that mode
      // 0.49999997 + 0.5 stays at 0.99999994 and truncates to 0, where rounding to nearest would
      // reach 1.
      ScopedMxcsr tz(oxvtest::kDefaultMxcsr | oxvtest::kRoundTowardZero);
      std::vector<uint16_t> a(n), b(n);
      std::vector<uint8_t> c(n), d(n);
      oxv::simdrow::halfUp16uRow(v.data(), a.data(), n, scaled, f);
      oxv::simdrow::halfUp8uRow(v.data(), c.data(), n, scaled, f);
      for (int64_t i = 0; i < n; ++i) {
        const float s = scaled ? v[i] * f : v[i];
        b[i] = static_cast<uint16_t>(oxv::lanes::convertHalfUp16u(s));
        d[i] = static_cast<uint8_t>(oxv::lanes::convertHalfUp8u(s));
      }
      ASSERT_EQ(a, b) << n;
      ASSERT_EQ(c, d) << n;
    }
  }
}

// ---------------------------------------------------------------------------
// 16-bit magnitude against an exact integer model

uint64_t isqrt(uint64_t s) {
  // The double root is just a first guess, since above 2^53 the conversion of s already rounds.
  // The two loops move r down and then up until r^2 <= s < (r + 1)^2, so the result is the exact
  // integer root.
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(s)));
  while (r * r > s) --r;
  while ((r + 1) * (r + 1) <= s) ++r;
  return r;
}

// min(32767, sqrt(s) * 2^-sf rounded to nearest, ties to even), in integers.
int16_t magnitudeModel(int x, int y, int sf) {
  // The products are formed in 64 bits because two squares of -32768 add up to 2^31, one more than
  // an int holds.
  const uint64_t s = static_cast<uint64_t>(int64_t{x} * x + int64_t{y} * y);
  uint64_t n;
  if (sf <= 0) {
    // Any non-zero magnitude is at least 1, and times 2^17 that is beyond 32767. Returning early
    // also bounds the shift: at sf = -16 the largest s, 2^31, becomes 2^63 and still fits.
    if (sf < -16) return s == 0 ? 0 : 32767;
    const uint64_t t = s << (-2 * sf);
    const uint64_t q = isqrt(t);
    // The limit for rounding up is (q + 1/2)^2 = q^2 + q + 1/4, so t > q^2 + q decides it in
    // integers. For (1, 1) with sf = -1, t = 8 and q = 2; 8 > 6 gives 3, as sqrt(8) = 2.83 does.
    n = t > q * q + q ? q + 1 : q;  // no ties: (q + 1/2)^2 is never an integer
  } else {
    // The largest magnitude is about 46341, so it has long been rounded to 0 at such factors. The
    // limit also keeps the shift of the 128-bit tie value in range.
    if (sf > 40) return 0;
    const uint64_t q = isqrt(s) >> sf;  // floor of the scaled magnitude
    const unsigned __int128 twice = 2 * q + 1;
    // This is the square of (q + 1/2) * 2^sf, the magnitude that lies halfway. For (3, 4) with sf
    // = 1, s = 25, q = 2 and the tie is 5 * 5 = 25. That is an exact tie, and the even q stays:
    // 2.5 becomes 2. For (3, 0) q = 1 is odd and 1.5 becomes 2.
    const unsigned __int128 tie = (twice * twice) << (2 * sf - 2);
    n = s > tie ? q + 1 : (s == tie ? q + (q & 1) : q);
  }
  return static_cast<int16_t>(n > 32767 ? 32767 : n);
}

TEST(Magnitude16s, WorkedValues) {
  struct Case {
    int16_t x, y;
    int32_t sf;
    int16_t want;
  } cases[] = {{3, 4, 0, 5},          {3, 4, 1, 2},         {5, 12, 1, 6},      {7, 24, 1, 12},
               {1, 0, 1, 0},          {3, 0, 1, 2},         {-32768, -32768, 0, 32767},
               {-32768, -32768, 1, 23170}, {1, 1, 0, 1},    {1, 1, -1, 3},      {32767, 32767, 0, 32767},
               {0, 0, -15, 0},        {0, 1, -15, 32767},   {0, 0, -40, 0},     {-1, 0, -100, 32767},
               {32767, 32767, 16, 1}, {-32768, 0, 16, 0},   {-32768, -32768, 16, 1},
               {32767, 32767, 17, 0}, {-32768, -32768, 1000, 0}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    // The start value -1 cannot be a magnitude, so an output that was not written is noticed.
    int16_t out = -1;
    ASSERT_EQ(oxv::magnitude_16s(&c.x, &c.y, &out, 1, c.sf), StatusNoError);
    EXPECT_EQ(out, c.want) << c.x << "," << c.y << " sf " << c.sf;
    // The hand-worked values are held against the model too, which gives the sweeps below a
    // checked base, as they rely on the model alone.
    EXPECT_EQ(magnitudeModel(c.x, c.y, c.sf), c.want) << "model " << c.x << "," << c.y;
  }
}

TEST(Magnitude16s, ChecksInOrder) {
  int16_t a[1] = {1};
  EXPECT_EQ(oxv::magnitude_16s(nullptr, nullptr, nullptr, 0, 0), StatusNullPointer);
  EXPECT_EQ(oxv::magnitude_16s(a, nullptr, a, 0, 0), StatusNullPointer);
  EXPECT_EQ(oxv::magnitude_16s(a, a, nullptr, 1, 0), StatusNullPointer);
  EXPECT_EQ(oxv::magnitude_16s(a, a, a, 0, 0), StatusSizeError);
  EXPECT_EQ(a[0], 1);
}

TEST(Magnitude16s, WideSweepAgainstExactModel) {
  // Scale factor 0 (what the gradient filters use): every x with a spread of
  // y, through the checked entry (vector kernel where available) and through
  // the plain formula.
  const int ys[] = {0,     1,     -1,    2,     3,     7,     100,   181,   255,   1000,
                    4095,  12345, 16384, 23170, 23171, 30000, 32767, -32768, -23170, -1024};
  std::vector<int16_t> xs(65536), yv(65536), out(65536);
  // The index runs over all 65536 values of int16_t exactly once, and with the 20 values of y this
  // makes 1310720 pairs.
  for (int i = 0; i < 65536; ++i) xs[i] = static_cast<int16_t>(i - 32768);
  for (int y : ys) {
    std::fill(yv.begin(), yv.end(), static_cast<int16_t>(y));
    ASSERT_EQ(oxv::magnitude_16s(xs.data(), yv.data(), out.data(), 65536, 0), StatusNoError);
    for (int i = 0; i < 65536; ++i) {
      const int16_t want = magnitudeModel(xs[i], y, 0);
      ASSERT_EQ(out[i], want) << xs[i] << "," << y;
      // The plain formula is checked on the same pairs, so it is covered even when the entry above
      // ran a vector kernel.
      ASSERT_EQ(oxv::lanes::magnitude16sShort(xs[i], static_cast<int16_t>(y), 0), want);
    }
  }
  // Pairs whose sum of squares lies next to a perfect square or a tie, and
  // random pairs, for every scale factor.
  std::mt19937 rng(11);
  std::vector<int16_t> px, py;
  // Up to 32767 an even q gives the square q^2 itself and an odd q gives q^2 + 1. Beyond that x
  // stays at 32767 and y climbs to 13574, which continues the sums past the point of saturation.
  for (int q = 0; q <= 46341; q += 1) {
    // (q, 0), (q, 1): s = q^2 and q^2 + 1; (q - 1, ...) spreads around.
    px.push_back(static_cast<int16_t>(std::min(q, 32767)));
    py.push_back(static_cast<int16_t>(q > 32767 ? q - 32767 : (q & 1)));
  }
  for (int i = 0; i < 200000; ++i) {
    px.push_back(static_cast<int16_t>(rng()));
    py.push_back(static_cast<int16_t>(rng()));
  }
  std::vector<int16_t> o(px.size());
  // The range goes one step beyond -16, where the model switches to its shortcut, and up to 18,
  // where even the largest magnitude rounds to 0.
  for (int sf = -17; sf <= 18; ++sf) {
    ASSERT_EQ(oxv::magnitude_16s(px.data(), py.data(), o.data(), static_cast<int32_t>(px.size()), sf),
              StatusNoError);
    for (size_t i = 0; i < px.size(); ++i)
      ASSERT_EQ(o[i], magnitudeModel(px[i], py[i], sf)) << px[i] << "," << py[i] << " sf " << sf;
  }
}

TEST(Magnitude16s, InPlaceAndMxcsrUntouched) {
  for (auto mode : oxvtest::kAllRoundingModes) {
    ScopedMxcsr scope(oxvtest::kDefaultMxcsr | mode);
    std::vector<int16_t> x(37), y(37), ref(37);
    for (int i = 0; i < 37; ++i) {
      x[i] = static_cast<int16_t>(i * 997 - 15000);
      y[i] = static_cast<int16_t>(30000 - i * 1500);
      ref[i] = magnitudeModel(x[i], y[i], 0);
    }
    // The word is read after the reference values are computed, because the model takes a double
    // square root that may set the precision flag. Read earlier, a flag raised by the model would
    // look like one raised by the call.
    const uint32_t before = oxvtest::currentMxcsr();
    ASSERT_EQ(oxv::magnitude_16s(x.data(), y.data(), x.data(), 37, 0), StatusNoError);
    EXPECT_EQ(oxvtest::currentMxcsr(), before);
    EXPECT_EQ(x, ref);
  }
}

// ---------------------------------------------------------------------------
// Float magnitude

TEST(Magnitude32f, ValuesSpecialsAndInPlace) {
  float a[1] = {1};
  EXPECT_EQ(oxv::magnitude_32f(a, nullptr, a, 0), StatusNullPointer);
  EXPECT_EQ(oxv::magnitude_32f(a, a, a, 0), StatusSizeError);
  for (size_t len : {1u, 7u, 8u, 9u, 33u, 100u}) {
    Floats x(len), y(len), d(len);
    for (size_t i = 0; i < len; ++i) {
      x[i] = 3.0f;
      y[i] = 4.0f;
    }
    ASSERT_EQ(oxv::magnitude_32f(x.data(), y.data(), d.data(), static_cast<int32_t>(len)),
              StatusNoError);
    // The root is not promised to be exact: for 5.0 two units are 2^-20, about 1e-6.
    for (size_t i = 0; i < len; ++i) EXPECT_LE(ulpError(d[i], 5.0), 2.0) << len << " " << i;
    // The three kinds of special input alternate, so neighbouring lanes of a block take different
    // outcomes. An infinite x wins, a NaN spreads, and squares of 0 and -0 add up to +0.
    for (size_t i = 0; i < len; ++i) {
      x[i] = i % 3 == 0 ? kInf : (i % 3 == 1 ? 0.0f : kNaN);
      y[i] = i % 3 == 0 ? 1.0f : (i % 3 == 1 ? -0.0f : 2.0f);
    }
    ASSERT_EQ(oxv::magnitude_32f(x.data(), y.data(), d.data(), static_cast<int32_t>(len)),
              StatusNoError);
    for (size_t i = 0; i < len; ++i) {
      if (i % 3 == 0) EXPECT_EQ(d[i], kInf);
      if (i % 3 == 1) EXPECT_EQ(bits(d[i]), 0u);
      if (i % 3 == 2) EXPECT_TRUE(std::isnan(d[i]));
    }
    y[0] = -kInf;
    // A negative infinity must count as infinite as well; squaring removes the sign. This call
    // handles a single element.
    x[0] = 5.0f;
    ASSERT_EQ(oxv::magnitude_32f(x.data(), y.data(), d.data(), 1), StatusNoError);
    EXPECT_EQ(d[0], kInf);
  }
  // In place over x gives what a separate destination gives.
  auto xs = randomFloats(300, 12, -1e3f, 1e3f), ys = randomFloats(300, 13, -1e3f, 1e3f);
  std::vector<float> sep(300);
  ASSERT_EQ(oxv::magnitude_32f(xs.data(), ys.data(), sep.data(), 300), StatusNoError);
  // The in-place call comes second, since it replaces the xs that the separate run needed. The
  // 1200 bytes compared are 300 floats.
  ASSERT_EQ(oxv::magnitude_32f(xs.data(), ys.data(), xs.data(), 300), StatusNoError);
  EXPECT_EQ(std::memcmp(xs.data(), sep.data(), 1200), 0);
}

TEST(Magnitude32f, OverflowDoesNotTrapAndLeavesTheFlag) {
  ScopedMxcsr scope(oxvtest::kDefaultMxcsr & ~0x0200u);  // overflow unmasked
  float x[20], y[20], d[20];
  for (int i = 0; i < 20; ++i) {
    x[i] = 3e38f;
    y[i] = 3e38f;
  }
  ASSERT_EQ(oxv::magnitude_32f(x, y, d, 20), StatusNoError);
  const uint32_t after = oxvtest::currentMxcsr();
  EXPECT_EQ(after & ~0x3Fu, (oxvtest::kDefaultMxcsr & ~0x0200u) & ~0x3Fu);
  EXPECT_NE(after & 0x08u, 0u);  // overflow flag
  EXPECT_EQ(after & 0x12u, 0u);  // denormal and underflow clear
  // The sticky flags left by the call are cleared before the results are compared.
  _mm_setcsr(after & ~0x3Fu);
  for (float v : d) EXPECT_EQ(v, kInf);
}

TEST(Magnitude32f, AccurateAndVectorMatchesPlain) {
  std::mt19937 rng(14);
  std::vector<float> x(2000), y(2000), out(2000);
  for (size_t i = 0; i < x.size(); ++i) {
    // The exponents span -130 to 109, so some squares underflow to denormals or 0 and others
    // overflow. For those that overflow both sides are infinite, and ulpError reports 0.
    const int e = static_cast<int>(rng() % 240) - 130;
    x[i] = std::ldexp(static_cast<float>(rng() % 100000) / 1e5f, e) * ((rng() & 1) ? 1 : -1);
    y[i] = std::ldexp(static_cast<float>(rng() % 100000) / 1e5f, e + static_cast<int>(rng() % 5));
  }
  ASSERT_EQ(oxv::magnitude_32f(x.data(), y.data(), out.data(), 2000), StatusNoError);
  for (size_t i = 0; i < x.size(); ++i) {
    // The sum of squares is formed in float with the same rounding steps the plain formula is
    // expected to use, so the two-unit limit measures the error of the root and not that of the
    // sum.
    const float s = std::fma(x[i], x[i], y[i] * y[i]);
    ASSERT_LE(ulpError(out[i], std::sqrt(static_cast<double>(s))), 2.0) << x[i] << "," << y[i];
  }
  // A plain return and not a skip, because the accuracy check above has already run and should
  // count.
  if (!oxv::simd::enabled()) return;
  for (int64_t n : {1, 7, 8, 9, 64, 65, 2000}) {
    std::vector<float> v(n);
    oxv::simdrow::magnitude32fRow(x.data(), y.data(), v.data(), n);
    for (int64_t i = 0; i < n; ++i)
      ASSERT_EQ(bits(v[i]), bits(oxv::lanes::magnitudeElement(x[i], y[i]))) << i;
  }
}

// ---------------------------------------------------------------------------
// Arctangent

float atanOne(float y, float x) {
  // No angle in radians reaches 12345, so this start value exposes a call that reports success
  // without writing.
  float r = 12345.0f;
  EXPECT_EQ(oxv::atan2Dispatch_32f(&y, &x, &r, 1), StatusNoError);
  return r;
}

TEST(Atan2, ChecksLengthBeforePointers) {
  float a[2] = {1, 2}, d[2] = {7, 7};
  // Here the length is checked first: three null pointers with length 0 report a size error. The
  // conversions and magnitudes above do it the other way round, so the checks cannot be shared as
  // they are.
  EXPECT_EQ(oxv::atan2Vector_32f(nullptr, nullptr, nullptr, 0), StatusSizeError);
  EXPECT_EQ(oxv::atan2Dispatch_32f(a, a, d, -3), StatusSizeError);
  EXPECT_EQ(oxv::atan2Dispatch_32f(a, nullptr, d, 1), StatusNullPointer);
  EXPECT_EQ(oxv::atan2Dispatch_32f(nullptr, a, d, 1), StatusNullPointer);
  EXPECT_EQ(oxv::atan2Dispatch_32f(a, a, nullptr, 1), StatusNullPointer);
  EXPECT_EQ(d[0], 7.0f);
  EXPECT_EQ(oxv::atan2Implementation, &oxv::atan2Vector_32f);
}

TEST(Atan2, WorkedValuesAndSpecials) {
  struct Case {
    float y, x;
    uint32_t want;
  } cases[] = {
      {1, 1, 0x3F490FDA},  // one ulp below the float nearest pi/4
      {1, 2, 0x3EED6339},
      {0.5f, 1, 0x3EED6339},
      {2, 1, bits(1.10714877f)},
      {1, -1, bits(2.3561945f)},
      {-1, -1, bits(-2.3561945f)},
      {-0.5f, -1, bits(-2.67794514f)},
      {0.0f, 0.0f, 0x00000000},
      {-0.0f, 0.0f, 0x80000000},
      {0.0f, -0.0f, 0x40490FDB},
      {-0.0f, -0.0f, 0xC0490FDB},
      {0.0f, 5, 0x00000000},
      {-0.0f, 5, 0x80000000},
      {0.0f, -5, 0x40490FDB},
      {-0.0f, -5, 0xC0490FDB},
      {5, 0.0f, 0x3FC90FDB},
      {5, -0.0f, 0x3FC90FDB},
      {-5, 0.0f, 0xBFC90FDB},
      {-5, -0.0f, 0xBFC90FDB},
      {kInf, kInf, 0x3F490FDB},
      {-kInf, kInf, 0xBF490FDB},
      {kInf, -kInf, 0x4016CBE4},
      {-kInf, -kInf, 0xC016CBE4},
      {1, kInf, 0x00000000},
      {-1, kInf, 0x80000000},
      {1, -kInf, 0x40490FDB},
      {-1, -kInf, 0xC0490FDB},
      {kInf, 1, 0x3FC90FDB},
      {-kInf, 1, 0xBFC90FDB},
      {kInf, 0.0f, 0x3FC90FDB},
      {0.0f, kInf, 0x00000000},
      {fromBits(5), 1, 5},           // a subnormal y over 1 is y itself
      {fromBits(0x80000007), 1, 0x80000007},
      {1, fromBits(3), 0x3FC90FDB},  // a subnormal x gives pi/2
      {std::ldexp(1.0f, -130), std::ldexp(1.0f, -130), 0x3F490FDB},
      {std::ldexp(1.0f, 123), std::ldexp(1.0f, 123), 0x3F490FDB},
  };
  // The caller word has FTZ and DAZ set in addition to each rounding mode, yet the table expects
  // denormal inputs to count. Pattern 5 over 1 must return pattern 5, which would be 0 if the
  // arctangent ran under the caller's settings.
  for (auto mode : oxvtest::kAllRoundingModes) {
    ScopedMxcsr scope(oxvtest::kDefaultMxcsr | mode | 0x8040u);
    for (const auto& c : cases)
      EXPECT_EQ(bits(atanOne(c.y, c.x)), c.want) << c.y << ", " << c.x << " mode " << mode;
  }
  EXPECT_TRUE(std::isnan(atanOne(kNaN, 1)));
  EXPECT_TRUE(std::isnan(atanOne(1, kNaN)));
  EXPECT_TRUE(std::isnan(atanOne(kNaN, kNaN)));
}

// The plain formula of one lane, from the pieces the library exposes.
float atanPlainLane(float y, float x) {
  // Most lanes take the ordinary formula. The zero test is made only on lanes already known to be
  // edges, and whatever remains goes to the special-value routine. The tests below use this order
  // as the reference for the vector row.
  if (!oxv::lanes::atanEdgeLane(y, x)) return oxv::lanes::atan2Ordinary(y, x);
  if (oxv::lanes::atanZeroLane(y, x)) return oxv::lanes::atan2ZeroOperand(y, x);
  float r;
  oxv::atan2SpecialValues_32f(y, x, &r);
  return r;
}

TEST(Atan2, RandomSweepWithinFourUlp) {
  ScopedMxcsr scope(oxvtest::kDefaultMxcsr);
  std::mt19937 rng(15);
  const int n = 200000;
  std::vector<float> y(n), x(n), d(n);
  for (int i = 0; i < n; ++i) {
    // Ordinary magnitudes mostly within a few binades of each other, some far.
    const int e = static_cast<int>(rng() % 240) - 120;
    // Every fourth pair may differ by up to 120 binades, and the others by at most 4, where the
    // quotient is neither tiny nor huge and the polynomial matters most.
    const int spread = (i % 4 == 0) ? static_cast<int>(rng() % 240) - 120 : static_cast<int>(rng() % 9) - 4;
    // Shifting leaves 24 random bits, so the factor lies between 1 and 2 and the exponent passed
    // to ldexp sets the binade.
    const float my = 1.0f + static_cast<float>(rng() >> 8) * 0x1p-24f;
    const float mx = 1.0f + static_cast<float>(rng() >> 8) * 0x1p-24f;
    y[i] = std::ldexp(my, e) * ((rng() & 1) ? 1.0f : -1.0f);
    // The clamp keeps x a normal, finite float after the spread is added; e = 119 with a spread of
    // 119 would overflow to infinity otherwise.
    x[i] = std::ldexp(mx, std::clamp(e + spread, -124, 122)) * ((rng() & 1) ? 1.0f : -1.0f);
  }
  ASSERT_EQ(oxv::atan2Dispatch_32f(y.data(), x.data(), d.data(), n), StatusNoError);
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    const double err = ulpError(d[i], std::atan2(static_cast<double>(y[i]), static_cast<double>(x[i])));
    worst = std::max(worst, err);
    ASSERT_LE(err, 4.0) << y[i] << ", " << x[i] << " got " << d[i];
  }
  EXPECT_GT(worst, 1.0);  // the polynomial's error shows: this is not a correctly rounded path
  // Edge operands through the double-precision routine: within one ulp.
  for (int i = 0; i < 20000; ++i) {
    // The mask keeps 24 bits, so a is a denormal, a zero or a normal below 2^-125. The next
    // operand, b, has exponents from -140 to 129, which reaches denormals at one end and infinity
    // at the other.
    const float a = fromBits(rng() & 0x00FFFFFFu) * ((rng() & 1) ? 1.0f : -1.0f);
    const float b = std::ldexp(1.0f + static_cast<float>(rng() >> 8) * 0x1p-24f,
                               static_cast<int>(rng() % 270) - 140) *
                    ((rng() & 1) ? 1.0f : -1.0f);
    // Pattern 0x7D000000 is 2^123, so big lies between 2^123 and 2^124. Each operand is tried both
    // as y and as x.
    const float big = fromBits(0x7D000000u + rng() % 0x007FFFFFu) * ((rng() & 1) ? 1.0f : -1.0f);
    for (auto [yy, xx] : {std::pair{a, b}, std::pair{b, a}, std::pair{big, b}, std::pair{b, big}}) {
      const float got = atanOne(yy, xx);
      ASSERT_LE(ulpError(got, std::atan2(static_cast<double>(yy), static_cast<double>(xx))), 1.0)
          << yy << ", " << xx;
    }
  }
}

TEST(Atan2, LengthsAcrossBlocksWriteExactlyTheirElements) {
  std::mt19937 rng(16);
  for (int len = 1; len <= 70; ++len) {
    // The destination has one more element than the call is told about. A write just past the end
    // changes the 42, and one further on hits the guard page.
    Floats y(len), x(len), d(len + 1);
    for (int i = 0; i < len; ++i) {
      y[i] = static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 7.0f;
      x[i] = static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 3.0f;
      // Zeros and NaNs are scattered among ordinary values, so blocks that mix edge lanes with
      // ordinary ones occur at many lengths.
      if (rng() % 9 == 0) x[i] = 0.0f;
      if (rng() % 13 == 0) y[i] = kNaN;
    }
    d[len] = 42.0f;
    ASSERT_EQ(oxv::atan2Dispatch_32f(y.data(), x.data(), d.data(), len), StatusNoError);
    EXPECT_EQ(d[len], 42.0f);
    for (int i = 0; i < len; ++i) {
      const float want = atanPlainLane(y[i], x[i]);
      if (std::isnan(want))
        ASSERT_TRUE(std::isnan(d[i]));
      else
        ASSERT_EQ(bits(d[i]), bits(want)) << len << " " << i;
    }
    // In place over y and over x.
    std::vector<float> sep(d.data(), d.data() + len);
    // Each in-place call gets its own copy, as it destroys the operand it writes over. The
    // untouched y and x are still needed for the other call.
    std::vector<float> yc(y.data(), y.data() + len), xc(x.data(), x.data() + len);
    ASSERT_EQ(oxv::atan2Dispatch_32f(yc.data(), x.data(), yc.data(), len), StatusNoError);
    ASSERT_EQ(oxv::atan2Dispatch_32f(y.data(), xc.data(), xc.data(), len), StatusNoError);
    for (int i = 0; i < len; ++i) {
      ASSERT_EQ(std::isnan(sep[i]) ? 0u : bits(sep[i]), std::isnan(yc[i]) ? 0u : bits(yc[i]));
      ASSERT_EQ(std::isnan(sep[i]) ? 0u : bits(sep[i]), std::isnan(xc[i]) ? 0u : bits(xc[i]));
    }
  }
}

TEST(Atan2, VectorRowMatchesPlainLanes) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector target";
  ScopedMxcsr scope(oxvtest::kDefaultMxcsr);
  std::mt19937 rng(17);
  // 4099 is 512 * 8 + 3, so the row does not end on a multiple of 8.
  const int n = 4099;
  std::vector<float> y(n), x(n), d(n);
  for (int i = 0; i < n; ++i) {
    // Every 17th y and every 23rd x is an arbitrary bit pattern. Mostly this puts one odd operand
    // against an ordinary one, and at multiples of 391 both are arbitrary.
    y[i] = (i % 17 == 0) ? fromBits(rng()) : std::ldexp(static_cast<float>(rng() % 1000000) - 5e5f, static_cast<int>(rng() % 60) - 40);
    x[i] = (i % 23 == 0) ? fromBits(rng()) : std::ldexp(static_cast<float>(rng() % 1000000) - 5e5f, static_cast<int>(rng() % 60) - 40);
  }
  // The row takes a callback for single lanes together with a context pointer. This one ignores
  // the context, hence the nullptr below. It is the same formula the results are compared with, so
  // a mismatch points at lanes the row computed itself.
  struct Ctx {
    static float finish(float yy, float xx, void*) { return atanPlainLane(yy, xx); }
  };
  oxv::simdrow::atan2Row(y.data(), x.data(), d.data(), n, {Ctx::finish, nullptr});
  for (int i = 0; i < n; ++i) {
    const float want = atanPlainLane(y[i], x[i]);
    if (std::isnan(want))
      ASSERT_TRUE(std::isnan(d[i])) << i;
    else
      ASSERT_EQ(bits(d[i]), bits(want)) << i << " " << y[i] << ", " << x[i];
  }
}

TEST(Atan2, EnvironmentRestored) {
  const float y[3] = {1, kNaN, 0.5f}, x[3] = {2, 1, kNaN};
  float d[3];
  // A caller word other than 0x1F80 comes back exactly, flags included.
  for (uint32_t caller : {0x7F80u | 0x8040u, 0x9F80u | 0x0021u, 0x1E80u | 0x2000u}) {
    ScopedMxcsr scope(caller);
    ASSERT_EQ(oxv::atan2Dispatch_32f(y, x, d, 3), StatusNoError);
    EXPECT_EQ(oxvtest::currentMxcsr(), caller);
    EXPECT_EQ(bits(d[0]), 0x3EED6339u);
  }
  // With 0x1F80 and flags set, the five exception flags are cleared and the
  // precision flag kept.
  {
    ScopedMxcsr scope(0x1F80u | 0x003Fu);
    ASSERT_EQ(oxv::atan2Dispatch_32f(y, x, d, 3), StatusNoError);
    EXPECT_EQ(oxvtest::currentMxcsr(), 0x1FA0u);
  }
  // An x87 control word with an exception unmasked reads back unchanged
  // after a call that met NaN lanes.
  uint16_t saved, cw = 0x037E, now;  // invalid unmasked
  // The control word is saved first and restored before any expectation about the result is
  // evaluated, so the rest of the program does not run with the exception unmasked.
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  __asm__ volatile("fldcw %0" : : "m"(cw));
  ASSERT_EQ(oxv::atan2Dispatch_32f(y, x, d, 3), StatusNoError);
  __asm__ volatile("fnstcw %0" : "=m"(now));
  __asm__ volatile("fldcw %0" : : "m"(saved));
  EXPECT_EQ(now, cw);
  EXPECT_TRUE(std::isnan(d[1]));
  EXPECT_TRUE(std::isnan(d[2]));
}

}  // namespace
