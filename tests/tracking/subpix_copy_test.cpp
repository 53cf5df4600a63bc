// oxviCopySubpix: argument checks in order, the fractions and Q14 weights
// of worked examples, bit-exact results against a per-pixel reference on
// both sides of every kernel threshold (vector and plain kernels), tight
// steps with the last pixel read against a guard page, whole and negative
// offsets, scale factors, NaN and the caller's rounding mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "frame/simd.h"
#include "mxcsr.h"
#include "subpix_reference.h"
#include "tracking/subpix.h"

namespace {

using subtest::Copy;
using subtest::Source;

// ---- checks ---------------------------------------------------------------------------
struct CheckCase {
  // Printed together with the form name when a check fails, since the loops over cases and forms
  // would not otherwise show which combination broke.
  const char* what;
  bool nullSrc = false, nullDst = false;
  int width = 8, height = 4;
  int srcExtra = 0, dstExtra = 0;  // bytes added to the exact row bytes
  float dx = 0.5f, dy = 0.5f;
  bool inPlace = false;
  // Expected status for each pixel form. The byForm array in the test lists these fields in the
  // same order and is indexed by the integer value of subtest::Form, so field, array entry and
  // enumerator have to stay in step.
  StatusCode e8u, e16u, e32f, e8u32f, e16u32f, e8u16u;
};

// Runs one table row for one pair of pixel types. The steps follow from the width and the element
// sizes, so a single row fits the different forms: width 8 with srcExtra -1 gives 7 bytes for 8u,
// 15 for 16u and 31 for 32f. The last two are misaligned as well, yet the table expects the step
// error, which fixes the order of those two checks.
template <typename S, typename D>
void runChecks(const CheckCase& c, StatusCode expect, const char* form) {
  const int64_t ss = int64_t(c.width) * sizeof(S) + c.srcExtra;
  const int64_t ds = int64_t(c.width) * sizeof(D) + c.dstExtra;
  std::vector<uint8_t> src(4096, 7), dst(4096, 0xAB);
  const S* ps = c.nullSrc ? nullptr : reinterpret_cast<const S*>(src.data());
  D* pd = c.nullDst ? nullptr : reinterpret_cast<D*>(dst.data());
  if (c.inPlace) pd = reinterpret_cast<D*>(src.data());
  // An in-place case points the destination at the source buffer, so that is the buffer to save.
  // The copy must be taken before the call to be of use in the comparison below.
  const std::vector<uint8_t> before = c.inPlace ? src : dst;
  const StatusCode st = subtest::copySubpix<S, D>(ps, int32_t(ss), pd, int32_t(ds),
                                                  ImageSize{c.width, c.height}, c.dx, c.dy, -7);
  EXPECT_EQ(st, expect) << c.what << " " << form;
  // A refused call must leave the whole 4096-byte buffer as it was, not just the destination rows.
  // After a successful call the pixels are not looked at here; the result tests do that.
  if (st != StatusNoError) EXPECT_EQ(c.inPlace ? src : dst, before) << c.what << " " << form;
}

// Rows that break two rules at once pin the order of the checks: null pointer, size, step length,
// step alignment, offset, shared memory. Reordering two neighbouring checks in the library changes
// the status of at least one such row.
TEST(CopySubpixChecks, OrderAndNothingWritten) {
  constexpr StatusCode N = StatusNullPointer, Z = StatusSizeError, T = StatusStepError,
                       A = StatusStepAlignmentError, B = StatusBadArgument,
                       P = StatusInPlaceNotSupported, O = StatusNoError;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Alignment goes by the element size of each side. With "dst step 2 mod 4" a row of 8 pixels
  // takes 18 bytes in 8u16u, a whole number of 2-byte elements, but 34 bytes in 8u32f, which
  // 4-byte elements do not divide. NaN and infinite offsets are bad arguments for integer
  // destinations only; float destinations accept them.
  const CheckCase cases[] = {
      //                                                       8u 16u 32f 8u32f 16u32f 8u16u
      {"null src", true, false, 8, 4, 0, 0, 0.5f, 0.5f, false, N, N, N, N, N, N},
      {"null dst", false, true, 8, 4, 0, 0, 0.5f, 0.5f, false, N, N, N, N, N, N},
      {"null before size", true, false, 0, 0, -9, 0, 0.5f, 0.5f, false, N, N, N, N, N, N},
      {"height 0", false, false, 8, 0, 0, 0, 0.5f, 0.5f, false, Z, Z, Z, Z, Z, Z},
      {"width 0", false, false, 0, 4, 0, 0, 0.5f, 0.5f, false, Z, Z, Z, Z, Z, Z},
      {"negative height", false, false, 8, -1, 0, 0, 0.5f, 0.5f, false, Z, Z, Z, Z, Z, Z},
      {"size before step", false, false, 8, 0, -1, -1, 0.5f, 0.5f, false, Z, Z, Z, Z, Z, Z},
      {"src step short", false, false, 8, 4, -1, 0, 0.5f, 0.5f, false, T, T, T, T, T, T},
      {"dst step short", false, false, 8, 4, 0, -1, 0.5f, 0.5f, false, T, T, T, T, T, T},
      {"src short, dst odd", false, false, 8, 4, -1, 1, 0.5f, 0.5f, false, T, T, T, T, T, T},
      {"src step odd", false, false, 8, 4, 1, 0, 0.5f, 0.5f, false, O, A, A, O, A, O},
      {"src step 2 mod 4", false, false, 8, 4, 2, 0, 0.5f, 0.5f, false, O, O, A, O, O, O},
      {"dst step odd", false, false, 8, 4, 0, 1, 0.5f, 0.5f, false, O, A, A, A, A, A},
      {"dst step 2 mod 4", false, false, 8, 4, 0, 2, 0.5f, 0.5f, false, O, O, A, A, A, O},
      {"alignment before NaN", false, false, 8, 4, 0, 1, nan, 0.5f, false, B, A, A, A, A, A},
      {"NaN dx", false, false, 8, 4, 0, 0, nan, 0.5f, false, B, B, O, O, O, B},
      {"NaN dy", false, false, 8, 4, 0, 0, 0.5f, nan, false, B, B, O, O, O, B},
      {"infinite dx", false, false, 8, 4, 0, 0, inf, 0.5f, false, B, B, O, O, O, B},
      {"NaN before in place", false, false, 8, 4, 0, 0, nan, 0.5f, true, B, B, P, P, P, B},
      {"in place", false, false, 8, 4, 0, 0, 0.5f, 0.5f, true, P, P, P, P, P, P},
      {"huge dx", false, false, 8, 4, 0, 0, 3e38f, -3e38f, false, O, O, O, O, O, O},
  };
  for (const CheckCase& c : cases) {
    const StatusCode byForm[] = {c.e8u, c.e16u, c.e32f, c.e8u32f, c.e16u32f, c.e8u16u};
    subtest::forEachForm([&]<class S, class D>(subtest::Form f, const char* name) {
      runChecks<S, D>(c, byForm[static_cast<int>(f)], name);
    });
  }
}

// ---- weights ------------------------------------------------------------------------------
TEST(CopySubpixWeights, Q14WorkedExamples) {
  // The rows fit one rule: three weights are the product of fractions times 16384, truncated, plus
  // 1, and the largest weight takes what is left. For (0.25, 0.75) the products give 3072, 1024,
  // 9216 and 3072; three become 3073, 1025 and 3073, and the largest becomes 16384 - 7171 = 9213.
  // No weight is 0, even at whole offsets.
  struct Case {
    float fx, fy;
    int w00, w10, w01, w11;
  } const cases[] = {
      {0.0f, 0.0f, 16381, 1, 1, 1},
      {0.5f, 0.5f, 4093, 4097, 4097, 4097},
      {0.25f, 0.75f, 3073, 1025, 9213, 3073},
      {1.0f / 3.0f, 1.0f / 3.0f, 7281, 3641, 3641, 1821},
      {1.0f, 0.0f, 1, 16381, 1, 1},   // dx = -1e-9
      {0.0f, 1.0f, 1, 1, 16381, 1},
      {1.0f, 1.0f, 1, 1, 1, 16381},   // w11 strictly largest
      {0.5f, 0.0f, 8189, 8193, 1, 1},        // tie of w00 and w10: w00 first
      {0.75f, 0.5f, 2049, 6141, 2049, 6145},  // tie of w10 and w11: w10 first
      {0.5f, 0.75f, 2049, 2049, 6141, 6145},  // tie of w01 and w11: w01 first
  };
  for (const Case& c : cases) {
    const oxv::subpix::Q14 q = oxv::subpix::makeQ14(c.fx, c.fy);
    EXPECT_EQ(q.w00, c.w00) << c.fx << "," << c.fy;
    EXPECT_EQ(q.w10, c.w10) << c.fx << "," << c.fy;
    EXPECT_EQ(q.w01, c.w01) << c.fx << "," << c.fy;
    EXPECT_EQ(q.w11, c.w11) << c.fx << "," << c.fy;
    // An exact sum keeps flat areas flat: a constant 255 gives 255 * 16384, and adding 8192 and
    // shifting right by 14 returns 255.
    EXPECT_EQ(q.w00 + q.w10 + q.w01 + q.w11, 16384);
  }
}

// Only a negative remainder gets 1 added, so -0.25 becomes 0.75 while -2.0 stays 0. For -1e-9 the
// sum rounds to 1.0f, so a fraction of exactly 1 is a legal value that the weights must cope with.
// The two functions are compared exactly because a difference in the last bit would reach the
// pixels.
TEST(CopySubpixWeights, Fractions) {
  struct Case {
    float d, flt, q14;
  } const cases[] = {
      {2.25f, 0.25f, 0.25f},  {0.25f, 0.25f, 0.25f}, {-0.25f, 0.75f, 0.75f},
      {-1e-9f, 1.0f, 1.0f},   {3.0f, 0.0f, 0.0f},    {-2.0f, 0.0f, 0.0f},
      // -2.3: f + 1 and (d + 1) - trunc(d) round differently.
      {-2.3f, -2.3f - std::trunc(-2.3f) + 1.0f, (-2.3f + 1.0f) - std::trunc(-2.3f)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oxv::subpix::fractionFloat(c.d), c.flt) << c.d;
    EXPECT_EQ(oxv::subpix::fractionQ14(c.d), c.q14) << c.d;
  }
  // Infinity minus its own truncation is infinity minus infinity, which is NaN.
  EXPECT_TRUE(std::isnan(oxv::subpix::fractionFloat(std::numeric_limits<float>::infinity())));
}

// The record layout the optical-flow windows fill.
TEST(CopySubpixWeights, RecordLayout) {
  oxv::subpix::SubpixWeightsQ14 q;
  // With scale -7 the shift is 14 - 7 = 7 and the rounding term is half of 2^7, or 64. The weights
  // sit in pairs, w00 with w10 in the top row and w01 with w11 in the bottom row, each pair
  // repeated four times.
  oxv::subpix::fillWeightsQ14(oxv::subpix::makeQ14(0.25f, 0.75f), true, -7, &q);
  const int16_t top[8] = {3073, 1025, 3073, 1025, 3073, 1025, 3073, 1025};
  const int16_t bottom[8] = {9213, 3073, 9213, 3073, 9213, 3073, 9213, 3073};
  EXPECT_EQ(0, std::memcmp(q.top, top, sizeof top));
  EXPECT_EQ(0, std::memcmp(q.bottom, bottom, sizeof bottom));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q.rounding[i], 64);
  EXPECT_EQ(q.shift, 7u);
  EXPECT_EQ(q.reserved, 0u);
  // Here 14 - 20 = -6, so the count is negative before it is stored as an unsigned value.
  oxv::subpix::fillWeightsQ14(oxv::subpix::makeQ14(0.0f, 0.0f), true, -20, &q);
  EXPECT_EQ(q.shift, 0xFFFFFFFAu);  // 32-bit count, zero-extended
  oxv::subpix::fillWeightsQ14(oxv::subpix::makeQ14(0.0f, 0.0f), false, 0, &q);
  EXPECT_EQ(q.rounding[0], 8192);

  oxv::subpix::SubpixWeights32f w;
  // Both fractions are sums of powers of two, so the products are exact and can be compared with
  // ==: w00 is 0.75 * 0.5 = 0.375. At fy = 0.5 the two rows weigh the same, which makes the row
  // ratio 1.
  oxv::subpix::makeWeights32f(0.25f, 0.5f, &w);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w.w00[i], 0.375f);
    EXPECT_EQ(w.w10[i], 0.125f);
    EXPECT_EQ(w.w01[i], 0.375f);
    EXPECT_EQ(w.w11[i], 0.125f);
    EXPECT_EQ(w.rowRatio[i], 1.0f);
  }
}

// ---- results against the reference ----------------------------------------------------------
using subtest::formOf;

// One call: a source of exactly (w + 1) x (h + 1) pixels, or at a step of
// the region's row bytes (tight), ending at a guard page; a destination
// plane with canaries.  Returns a failure message or "".
template <typename S, typename D>
std::string compareOne(const char* name, int w, int h, float dx, float dy, bool tight,
                       int dstPad, int scale, uint32_t seed) {
  // For 8 float pixels the tight step is 32 bytes and the loose one 52: nine pixels read per row
  // plus four elements of padding.
  const int64_t step = tight ? int64_t(w) * sizeof(S) : int64_t(w + 1) * sizeof(S) + 4 * sizeof(S);
  // Tight: S(w, y) is the first pixel of row y + 1; the last read is S(w, h).
  Source<S> src(tight ? w + 1 : w + 1, h + 1, step);
  src.randomize(seed);
  oxvtest::GuardedPlane<D> dst(w, h, 1, int64_t(w) * sizeof(D) + dstPad * sizeof(D));
  const StatusCode st = subtest::copySubpix<S, D>(src.data(), int32_t(step), dst.data(),
                                                  dst.step32(), ImageSize{w, h}, dx, dy, scale);
  // Failures come back as text instead of being asserted here, so that the caller can add the
  // size, offset and kernel to the message.
  if (st != StatusNoError) return "status " + std::to_string(st);
  if (!dst.canariesIntact()) return "wrote between rows";
  // The form name selects the reference arithmetic, so it must agree with S and D. The reference
  // is computed here, after the call, under whatever rounding mode the caller has set; the
  // rounding-mode test depends on that.
  const std::vector<D> ref = subtest::referenceCopy<S, D>(formOf(name), src, w, h, dx, dy, scale);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!subtest::sameBits(dst.at(x, y), ref[size_t(y) * w + x]))
        return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") " +
               std::to_string(double(dst.at(x, y))) + " expected " +
               std::to_string(double(ref[size_t(y) * w + x]));
  return "";
}

// Crosses sizes, offsets, steps and both kernel families; the nine widths and five heights of the
// 8u sweep make 900 calls. The seed runs on through the vector and plain passes, so they are not
// compared with each other but each with the reference.
template <typename S, typename D>
void sweep(const char* name, std::initializer_list<int> widths, std::initializer_list<int> heights) {
  // The pairs cover ordinary fractions, a negative offset and one above 2, whole offsets,
  // interpolation in y alone, and an x fraction that rounds up to 1.
  const float offsets[][2] = {{0.3f, 0.7f}, {-0.25f, 2.6f}, {1.0f, 0.0f}, {0.0f, 0.5f},
                              {-1e-9f, 0.125f}};
  uint32_t seed = 1;
  for (bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int w : widths)
      for (int h : heights)
        for (const auto& o : offsets)
          for (bool tight : {false, true}) {
            // Tight sources go with unpadded destinations, loose ones with three spare elements
            // per destination row, where a write past the row end would land.
            const std::string err = compareOne<S, D>(name, w, h, o[0], o[1], tight, tight ? 0 : 3,
                                                     -7, seed++);
            EXPECT_EQ(err, "") << name << " " << w << "x" << h << " d=(" << o[0] << "," << o[1]
                               << ") tight=" << tight << " vector=" << vector;
          }
  }
}

TEST(CopySubpixResults, Q14Forms) {
  sweep<uint8_t, uint8_t>("8u", {1, 2, 7, 8, 9, 17, 31, 33, 65}, {1, 2, 3, 4, 5});
  sweep<uint8_t, uint16_t>("8u16u", {1, 3, 8, 9, 16, 17, 40}, {1, 2, 5});
}

TEST(CopySubpixResults, Float32Thresholds) {
  // 64 x 64 takes the small kernel (carried rows), 65 either way the other.
  sweep<float, float>("32f", {1, 3, 8, 9, 63, 64, 65}, {1, 2, 3, 4, 5, 64, 65});
}

TEST(CopySubpixResults, WidenedThresholds) {
  // Width 128 takes the narrow kernel (direct rows up to height 3), 129 the wide.
  sweep<uint8_t, float>("8u32f", {1, 5, 8, 17, 127, 128, 129, 200}, {1, 2, 3, 4, 5});
  sweep<uint16_t, float>("16u32f", {1, 5, 8, 17, 127, 128, 129, 200}, {1, 2, 3, 4, 5});
}

// Widths on both sides of 8 and a few odd ones leave remainders of different lengths after any
// full vectors, and heights 1 to 5 cover odd and even row counts.
TEST(CopySubpixResults, Sixteen) {
  sweep<uint16_t, uint16_t>("16u", {1, 2, 7, 8, 9, 17, 33, 100}, {1, 2, 3, 4, 5});
}

// The scale factor of 8u16u over its whole range: saturated to 16 bits below
// -8, zero from 9 on, rounded half up.
TEST(CopySubpixResults, ScaleFactors) {
  // The shift is 14 + scale, and the largest sum is 255 * 16384 = 4177920. At -8 it gives 65280,
  // which still fits 16 bits; at -9 it would be 130560 and saturates. At 8, adding 2^21 and
  // shifting by 22 gives 1; at 9, adding 2^22 and shifting by 23 gives 0. Scales 17 and 18 stand
  // for shifts of 31 and 32, either side of the last valid 32-bit shift.
  for (int scale : {-40, -31, -20, -14, -13, -9, -8, -7, -1, 0, 1, 8, 9, 17, 18, 31, 40, 100}) {
    for (bool vector : {true, false}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      const std::string err =
          compareOne<uint8_t, uint16_t>("8u16u", 19, 3, 0.4f, 0.8f, false, 1, scale, 99);
      EXPECT_EQ(err, "") << "scale " << scale << " vector " << vector;
    }
  }
  // Scale -7 of a 0 pixel with three neighbours of 255 at whole offsets: (3 * 255 + 64) >> 7.
  Source<uint8_t> src(2, 2, 2);
  src.at(0, 0) = 0;
  src.at(1, 0) = src.at(0, 1) = src.at(1, 1) = 255;
  uint16_t out = 0;
  // The offset 3.0 does not move the read position: only its fraction, 0, counts, so the call
  // stays within this 2 x 2 source.
  ASSERT_EQ(oxviCopySubpix_8u16u_C1R_Sfs(src.data(), 2, &out, 2, ImageSize{1, 1}, 3.0f, 0.0f, -7),
            StatusNoError);
  EXPECT_EQ(out, 6);
  ASSERT_EQ(oxviCopySubpix_8u16u_C1R_Sfs(src.data(), 2, &out, 2, ImageSize{1, 1}, 0.5f, 0.5f, -7),
            StatusNoError);
  // 3 * 4097 * 255 = 3134205; (3134205 + 2^6) >> 7 = 24486.
  EXPECT_EQ(out, 24486);
}

// Whole offsets copy 8u and 16u exactly; 32f keeps its floors.  -1e-9 samples
// the next column; 2.25 is 0.25.
TEST(CopySubpixResults, WholeAndNegativeOffsets) {
  Source<uint8_t> s8(10, 5, 10);
  s8.randomize(5);
  Source<uint16_t> s16(10, 5, 20);
  s16.randomize(6);
  Source<float> s32(10, 5, 40);
  s32.randomize(7);
  std::vector<uint8_t> d8(36);
  std::vector<uint16_t> d16(36);
  std::vector<float> d32(36), e32(36);
  // Whole offsets leave the window at the source origin. The weights are then 16381, 1, 1 and 1,
  // so an 8u sum differs from pixel * 16384 by at most 3 * 255 = 765, far less than the rounding
  // half of 8192, and the pixel comes back unchanged.
  ASSERT_EQ(oxviCopySubpix_8u_C1R(s8.data(), 10, d8.data(), 9, ImageSize{9, 4}, 4.0f, -2.0f), 0);
  ASSERT_EQ(oxviCopySubpix_16u_C1R(s16.data(), 20, d16.data(), 18, ImageSize{9, 4}, 1.0f, 7.0f), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(d8[y * 9 + x], s8.at(x, y));
      EXPECT_EQ(d16[y * 9 + x], s16.at(x, y));
    }
  // The x fraction rounds to 1, which puts the main weight on the right neighbour. The tenth
  // source column exists for this: output column 8 reads column 9.
  ASSERT_EQ(oxviCopySubpix_8u_C1R(s8.data(), 10, d8.data(), 9, ImageSize{9, 4}, -1e-9f, 3.0f), 0);
  ASSERT_EQ(oxviCopySubpix_16u_C1R(s16.data(), 20, d16.data(), 18, ImageSize{9, 4}, -1e-9f, 0.0f), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(d8[y * 9 + x], s8.at(x + 1, y));
      EXPECT_EQ(d16[y * 9 + x], s16.at(x + 1, y));
    }
  ASSERT_EQ(oxviCopySubpix_32f_C1R(s32.data(), 40, d32.data(), 36, ImageSize{9, 4}, 0.0f, 0.0f), 0);
  // The 32f form raises a fraction of 0 to 1e-6, so the neighbours keep a small share even at a
  // whole offset. These are the weights that follow from fractions of 1e-6 in both directions.
  const float a = 1.0f - 1e-6f, w00 = a * a, w10 = 1e-6f * a, w11 = 1e-6f * 1e-6f;
  EXPECT_EQ(w00, (1.0f - 1e-6f) * (1.0f - 1e-6f));
  int exact = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      exact += d32[y * 9 + x] == s32.at(x, y);
      EXPECT_NEAR(d32[y * 9 + x], s32.at(x, y) * w00 + (s32.at(x + 1, y) + s32.at(x, y + 1)) * w10 +
                                      s32.at(x + 1, y + 1) * w11, 1e-3);
    }
  // If the floors were dropped, this call would be a plain copy and the count would reach 36.
  EXPECT_LT(exact, 36);
  ASSERT_EQ(oxviCopySubpix_32f_C1R(s32.data(), 40, d32.data(), 36, ImageSize{9, 4}, 2.25f, 1.5f), 0);
  ASSERT_EQ(oxviCopySubpix_32f_C1R(s32.data(), 40, e32.data(), 36, ImageSize{9, 4}, 0.25f, -0.5f), 0);
  EXPECT_EQ(d32, e32);
  ASSERT_EQ(oxviCopySubpix_32f_C1R(s32.data(), 40, e32.data(), 36, ImageSize{9, 4}, -0.75f, 0.5f), 0);
  EXPECT_EQ(d32, e32);
}

// Float destinations carry NaN through; the 16u conversion follows the
// caller's rounding mode.
TEST(CopySubpixResults, NaNAndRoundingMode) {
  Source<float> s(6, 3, 24);
  s.randomize(3);
  std::vector<float> d(10);
  // A NaN offset is accepted for a float destination and makes the weights NaN, so it reaches the
  // pixels instead of the status.
  ASSERT_EQ(oxviCopySubpix_32f_C1R(s.data(), 24, d.data(), 20, ImageSize{5, 2},
                                   std::numeric_limits<float>::quiet_NaN(), 0.5f), 0);
  for (float v : d) EXPECT_TRUE(std::isnan(v));

  for (auto mode : oxvtest::kAllRoundingModes) {
    for (bool vector : {true, false}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      // The mode has to stay set over the whole of compareOne, because the library call and the
      // reference must round alike to match bit for bit.
      oxvtest::ScopedMxcsr m = oxvtest::ScopedMxcsr::rounding(mode);
      const std::string err =
          compareOne<uint16_t, uint16_t>("16u", 37, 3, 0.37f, 0.61f, false, 2, 0, 11);
      EXPECT_EQ(err, "") << "mode " << mode << " vector " << vector;
      const std::string errF =
          compareOne<uint8_t, float>("8u32f", 150, 3, 0.37f, 0.61f, false, 2, 0, 12);
      EXPECT_EQ(errF, "") << "mode " << mode << " vector " << vector;
    }
  }
}

// Sources of the largest values: the 16u sums never leave 0..65535 and 8u
// never wraps, under every rounding mode.
TEST(CopySubpixResults, Extremes) {
  // One column and one row more than the 19 x 3 window, since interpolation reads the right and
  // lower neighbours.
  Source<uint16_t> s16(20, 4, 40);
  Source<uint8_t> s8(20, 4, 20);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x) {
      s16.at(x, y) = 65535;
      s8.at(x, y) = 255;
    }
  std::vector<uint16_t> d16(19 * 3);
  std::vector<uint8_t> d8(19 * 3);
  for (auto mode : oxvtest::kAllRoundingModes) {
    oxvtest::ScopedMxcsr m = oxvtest::ScopedMxcsr::rounding(mode);
    for (float f : {0.1f, 0.3f, 1.0f / 3.0f, 0.77f, 0.999f}) {
      ASSERT_EQ(oxviCopySubpix_16u_C1R(s16.data(), 40, d16.data(), 38, ImageSize{19, 3}, f, f), 0);
      ASSERT_EQ(oxviCopySubpix_8u_C1R(s8.data(), 20, d8.data(), 19, ImageSize{19, 3}, f, 1 - f), 0);
      // The weights add up to one within rounding: directed modes may land
      // one below, never above.
      for (uint16_t v : d16) {
        if (mode == oxvtest::kRoundNearest) EXPECT_EQ(v, 65535) << f;
        else EXPECT_GE(v, 65534) << f;
      }
      // Integer arithmetic does not depend on the rounding mode, so 8u has no tolerance here.
      for (uint8_t v : d8) EXPECT_EQ(v, 255) << f;
    }
  }
}

}  // namespace

namespace {

// Destinations in the same buffer as the source: refused where a pixel
// written shares a byte with a pixel read, else the out-of-place result.
template <typename S, typename D>
void overlapCases(const char* name) {
  // A 6 x 4 window reads 7 x 5 pixels, so the bytes that count as read include one extra column
  // and row. Overlap with those alone must be refused too.
  const int w = 6, h = 4;
  const int64_t e = sizeof(S), rowRead = (w + 1) * e;
  struct Case {
    const char* what;
    int64_t srcStep, dstOffset, dstStep;
    bool refused;
  };
  // Room for a destination row in each gap, at steps of whole elements.
  const int64_t R = (rowRead + 8 * int64_t(sizeof(D)) + 15) / 16 * 16;
  // The first element boundary after the last pixel read.
  const int64_t after = ((h + 1) * rowRead + int64_t(sizeof(D)) - 1) / int64_t(sizeof(D)) * int64_t(sizeof(D));
  // For 8u to 32f, rowRead is 7 and the source ends at byte 35, so the first free float slot
  // starts at 36. In the gaps case each source row begins a stride of 2 * R and the destination
  // row sits R bytes later; starting at rowRead - 1 instead shares the last byte read of row 0.
  const Case cases[] = {
      {"same address", rowRead, 0, w * int64_t(sizeof(D)), true},
      {"one row down", rowRead, rowRead, w * int64_t(sizeof(D)), true},
      {"last byte read", rowRead, (h + 1) * rowRead - int64_t(sizeof(D)), w * int64_t(sizeof(D)), true},
      {"after the last row read", rowRead, after, w * int64_t(sizeof(D)), false},
      {"in the gaps", 2 * R, R, 2 * R, false},
      {"gap too short", 2 * R, rowRead - 1, 2 * R, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buf(size_t(c.srcStep * (h + 1) + c.dstOffset + c.dstStep * h + 64), 0);
    std::mt19937 g(3);
    for (auto& b : buf) b = uint8_t(g() % 200);
    // Random bytes taken as floats could spell NaN or huge values, so each group of four is
    // replaced by a small whole number made from its first byte.
    if constexpr (std::is_same_v<S, float>) {
      for (int64_t i = 0; i + 4 <= int64_t(buf.size()); i += 4) {
        const float v = float(buf[size_t(i)]);
        std::memcpy(&buf[size_t(i)], &v, 4);
      }
    }
    // Serves twice: as the expected contents after a refusal, and as an untouched source for the
    // out-of-place run.
    std::vector<uint8_t> copy = buf;
    const S* src = reinterpret_cast<const S*>(buf.data());
    D* dst = reinterpret_cast<D*>(buf.data() + c.dstOffset);
    const StatusCode st = subtest::copySubpix<S, D>(src, int32_t(c.srcStep), dst, int32_t(c.dstStep),
                                                    ImageSize{w, h}, 0.4f, 0.3f, 0);
    if (c.refused) {
      EXPECT_EQ(st, StatusInPlaceNotSupported) << name << " " << c.what;
      EXPECT_EQ(buf, copy) << name << " " << c.what;
      continue;
    }
    ASSERT_EQ(st, StatusNoError) << name << " " << c.what;
    std::vector<D> out(size_t(w) * h);
    const StatusCode ref = subtest::copySubpix<S, D>(reinterpret_cast<const S*>(copy.data()),
                                                     int32_t(c.srcStep), out.data(),
                                                     w * int32_t(sizeof(D)), ImageSize{w, h}, 0.4f,
                                                     0.3f, 0);
    ASSERT_EQ(ref, StatusNoError);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        D v;
        // The destination rows are located by byte offset in a byte buffer, so each element is
        // copied out instead of read through a typed pointer.
        std::memcpy(&v, buf.data() + c.dstOffset + y * c.dstStep + x * int64_t(sizeof(D)), sizeof(D));
        EXPECT_TRUE(subtest::sameBits(v, out[size_t(y) * w + x])) << name << " " << c.what;
      }
  }
}

TEST(CopySubpixChecks, SharedBuffers) {
  subtest::forEachForm([]<class S, class D>(subtest::Form, const char* name) { overlapCases<S, D>(name); });
}

}  // namespace
