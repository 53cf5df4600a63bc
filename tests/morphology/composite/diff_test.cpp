// Differences and clamps of the composite operations: the scale ladder,
// the clamp forms, the check orders, the 64-bit walks, the 8u and one-bit
// loops; vector kernels against the plain ones at every tail length.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "morphology/morph_diff.h"

using namespace oxv::morph;
using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

namespace {

// D x 2^-scale rounded half to even in double (exact for these magnitudes),
// saturated to [lo, hi].
int32_t scaledReference(int32_t d, int32_t scale, int32_t lo, int32_t hi) {
  double v;
  if (scale >= 0) v = std::nearbyint(std::ldexp(static_cast<double>(d), -scale));
  else v = std::ldexp(static_cast<double>(d), scale < -40 ? 40 : -scale);
  return v > hi ? hi : v < lo ? lo : static_cast<int32_t>(v);
}

int16_t run16s(int16_t src2, int16_t src1, int32_t scale) {
  int16_t out = 0x5555;
  EXPECT_EQ(subtractScaled_16s_C1R(&src1, 2, &src2, 2, &out, 2, ImageSize{1, 1}, scale), StatusNoError);
  return out;
}
uint16_t run16u(uint16_t src2, uint16_t src1, int32_t scale) {
  uint16_t out = 0x5555;
  EXPECT_EQ(subtractScaled_16u_C1R(&src1, 2, &src2, 2, &out, 2, ImageSize{1, 1}, scale), StatusNoError);
  return out;
}

struct ScaleCase {
  int32_t src2, src1, scale, expected;
};

}  // namespace

TEST(CompositeDiff, ScaleLadderWorkedValues16s) {
  const ScaleCase cases[] = {
      {100, -32768, 0, 32767},   {-32768, 1, 0, -32768},   {32767, -32768, 1, 32767},
      {-32768, 32767, 1, -32768}, {1, 0, 1, 0},            {3, 0, 1, 2},
      {-1, 0, 1, 0},             {-3, 0, 1, -2},           {6, 0, 2, 2},
      {10, 0, 2, 2},             {32767, -1, 16, 0},       {16384, -32768, 16, 1},
      {32767, -32768, 16, 1},    {32767, -32768, 17, 0},   {20000, 0, -1, 32767},
      {1, 0, -15, 32767},        {-1, 0, -15, -32768},     {5, 4, -16, 32767},
      {4, 5, -16, -32768},       {7, 7, -16, 0},           {7, 7, -15, 0},
      {100, 1, 0, 99},           {1, 100, 0, -99},         {-12, 0, -2, -48},
  };
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const ScaleCase& c : cases)
      EXPECT_EQ(run16s(static_cast<int16_t>(c.src2), static_cast<int16_t>(c.src1), c.scale), c.expected)
          << c.src2 << " - " << c.src1 << " scale " << c.scale;
  }
}

TEST(CompositeDiff, ScaleLadderWorkedValues16u) {
  const ScaleCase cases[] = {
      {3, 5, 0, 0},          {3, 5, 3, 0},        {3, 5, -3, 0},      {3, 5, -16, 0},
      {40000, 0, -1, 65535}, {32768, 0, 16, 0},   {49152, 0, 16, 1},  {65535, 0, 16, 1},
      {65535, 0, 17, 0},     {5, 4, -16, 65535},  {4, 4, -16, 0},     {65535, 0, 0, 65535},
      {7, 0, 1, 4},          {5, 0, 1, 2},        {300, 0, -8, 65535}, {255, 0, -8, 65280},
  };
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const ScaleCase& c : cases)
      EXPECT_EQ(run16u(static_cast<uint16_t>(c.src2), static_cast<uint16_t>(c.src1), c.scale), c.expected)
          << c.src2 << " - " << c.src1 << " scale " << c.scale;
  }
}

// Every scale from -20 to 20 against the rounding done in double, on a row
// long enough for whole vectors and a tail, through the 32-bit form, the
// vector function and the chunked 64-bit walk.
TEST(CompositeDiff, ScaleLadderAgainstReference) {
  std::mt19937 rng(7);
  const int n = 77;
  std::vector<int16_t> a(n), b(n);
  std::vector<uint16_t> ua(n), ub(n);
  for (int i = 0; i < n; ++i) {
    a[i] = static_cast<int16_t>(rng());
    b[i] = static_cast<int16_t>(i % 5 == 0 ? a[i] + (i % 3) - 1 : rng());
    ua[i] = static_cast<uint16_t>(rng());
    ub[i] = static_cast<uint16_t>(i % 4 == 0 ? ua[i] + (i % 3) : rng());
  }
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int32_t scale = -20; scale <= 20; ++scale) {
      std::vector<int16_t> d1(n), d2(n), d3(n);
      std::vector<uint16_t> u1(n), u2(n), u3(n);
      ASSERT_EQ(subtractScaled_16s_C1R(a.data(), 2 * n, b.data(), 2 * n, d1.data(), 2 * n, ImageSize{n, 1}, scale), 0);
      ASSERT_EQ(subtractScaledVector_16s(a.data(), b.data(), d2.data(), n, scale), 0);
      const ImageSizeL roi{n, 1};
      ASSERT_EQ(subtractScaledChunked_16s_C1R_L(a.data(), 0, b.data(), 0, d3.data(), 0, &roi, scale, 10), 0);
      ASSERT_EQ(subtractScaled_16u_C1R(ua.data(), 2 * n, ub.data(), 2 * n, u1.data(), 2 * n, ImageSize{n, 1}, scale), 0);
      ASSERT_EQ(subtractScaledVector_16u(ua.data(), ub.data(), u2.data(), n, scale), 0);
      ASSERT_EQ(subtractScaledChunked_16u_C1R_L(ua.data(), 0, ub.data(), 0, u3.data(), 0, &roi, scale, 10), 0);
      for (int i = 0; i < n; ++i) {
        const int32_t e = scaledReference(int32_t{b[i]} - a[i], scale, -32768, 32767);
        ASSERT_EQ(d1[i], e) << "16s scale " << scale << " i " << i << " " << b[i] << "-" << a[i];
        ASSERT_EQ(d2[i], e);
        ASSERT_EQ(d3[i], e);
        const int32_t eu = scaledReference(int32_t{ub[i]} - ua[i], scale, 0, 65535);
        ASSERT_EQ(u1[i], eu) << "16u scale " << scale << " i " << i;
        ASSERT_EQ(u2[i], eu);
        ASSERT_EQ(u3[i], eu);
      }
    }
  }
}

// Scale 17 and above writes zeros without reading the sources; 16u checks
// its sources for null first, then the fill checks the destination and sizes.
TEST(CompositeDiff, CheckOrders) {
  int16_t s[4] = {1, 2, 3, 4}, d[4] = {};
  uint16_t us[4] = {1, 2, 3, 4}, ud[4] = {};
  float f[12] = {}, fd[12] = {};
  const ImageSize one{1, 1};
  struct Row {
    const char* what;
    StatusCode got, expected;
  } rows[] = {
      {"16s null src1", subtractScaled_16s_C1R(nullptr, 2, s, 2, d, 2, ImageSize{0, 0}, 0), StatusNullPointer},
      {"16s null dst", subtractScaled_16s_C1R(s, 2, s, 2, nullptr, 2, one, 0), StatusNullPointer},
      {"16s height 0", subtractScaled_16s_C1R(s, 2, s, 2, d, 2, ImageSize{1, 0}, 0), StatusSizeError},
      {"16s width 0 scale 17", subtractScaled_16s_C1R(s, 2, s, 2, d, 2, ImageSize{0, 1}, 17), StatusSizeError},
      {"16s steps unchecked", subtractScaled_16s_C1R(s, -7, s, 0, d, 1, one, 0), StatusNoError},
      {"16u null src scale 17", subtractScaled_16u_C1R(nullptr, 2, us, 2, ud, 2, one, 17), StatusNullPointer},
      {"16u null dst scale 17", subtractScaled_16u_C1R(us, 2, us, 2, nullptr, 2, ImageSize{0, 0}, 17), StatusNullPointer},
      {"16u width 0 scale 40", subtractScaled_16u_C1R(us, 2, us, 2, ud, 2, ImageSize{0, 1}, 40), StatusSizeError},
      {"16u null dst", subtractScaled_16u_C1R(us, 2, us, 2, nullptr, 2, ImageSize{0, 0}, 0), StatusNullPointer},
      {"32f null", subtract_32f_C1R(f, 4, nullptr, 4, fd, 4, ImageSize{0, 0}), StatusNullPointer},
      {"32f width 0", subtract_32f_C1R(f, 4, f, 4, fd, 4, ImageSize{0, 1}), StatusSizeError},
      {"32f C3 width 0 before null", subtract_32f_C3R(nullptr, 4, f, 4, fd, 4, ImageSize{0, 1}), StatusSizeError},
      {"32f C4 width 0 before null", subtract_32f_C4R(nullptr, 4, f, 4, fd, 4, ImageSize{0, 1}), StatusSizeError},
      {"32f C3 null", subtract_32f_C3R(nullptr, 4, f, 4, fd, 4, ImageSize{1, 0}), StatusNullPointer},
      {"32f C4 height 0", subtract_32f_C4R(f, 4, f, 4, fd, 4, ImageSize{1, 0}), StatusSizeError},
      {"clamp null", thresholdLess_32f_C1R(nullptr, 0, fd, 0, ImageSize{0, 0}, 0.f), StatusNullPointer},
      {"clamp width 0", thresholdLess_32f_C1R(f, 0, fd, 0, ImageSize{0, 1}, 0.f), StatusSizeError},
      {"clamp step 0", thresholdLess_32f_C1R(f, 0, fd, 4, one, 0.f), StatusStepError},
      {"clamp dst step -4", thresholdLess_32f_C1R(f, 4, fd, -4, one, 0.f), StatusStepError},
      {"clamp step below width", thresholdLess_32f_C1R(f, 1, fd, 1, ImageSize{3, 1}, 0.f), StatusNoError},
      {"clamp 16s null", thresholdLess_16s_C1R(s, 2, nullptr, 2, ImageSize{0, 0}, 0), StatusNullPointer},
      {"clamp 16s height 0", thresholdLess_16s_C1R(s, 0, d, 0, ImageSize{1, 0}, 0), StatusSizeError},
      {"clamp 16s step 0", thresholdLess_16s_C1R(s, 2, d, 0, one, 0), StatusStepError},
      {"vector 16s null", subtractScaledVector_16s(s, nullptr, d, 0, 0), StatusNullPointer},
      {"vector 16s len 0", subtractScaledVector_16s(s, s, d, 0, 30), StatusSizeError},
      {"vector 16u len 0", subtractScaledVector_16u(us, us, ud, 0, 0), StatusSizeError},
      {"vector 16u null", subtractScaledVector_16u(us, us, nullptr, 1, 30), StatusNullPointer},
      {"vector 32f null", subtractVector_32f(nullptr, f, fd, 0), StatusNullPointer},
      {"vector 32f len -1", subtractVector_32f(f, f, fd, -1), StatusSizeError},
      {"vector clamp null", thresholdLessVector_32f(f, nullptr, 1, 0.f), StatusNullPointer},
      {"vector clamp len 0", thresholdLessVector_32f(f, fd, 0, 0.f), StatusSizeError},
      {"vector clamp 16s len 0", thresholdLessVector_16s(s, d, 0, 0), StatusSizeError},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
}

// Nothing written on failure, and scale 17 never reads its sources (guarded
// plane of zero bytes in front of a guard page would fault).
TEST(CompositeDiff, LargeScaleFillsWithoutReading) {
  GuardedBuffer none(0);
  const auto* src = reinterpret_cast<const int16_t*>(none.guard());
  GuardedPlane<int16_t> dst(5, 3, 1, 14);
  dst.fill([](int64_t x, int64_t y, int) { return x + 10 * y + 1; });
  ASSERT_EQ(subtractScaled_16s_C1R(src, 2, src, 2, dst.data(), dst.step32(), ImageSize{5, 3}, 17), 0);
  for (int16_t v : dst.pixels()) EXPECT_EQ(v, 0);
  EXPECT_TRUE(dst.canariesIntact());
  auto* udst = reinterpret_cast<uint16_t*>(dst.data());
  dst.fill([](int64_t, int64_t, int) { return 9; });
  ASSERT_EQ(subtractScaled_16u_C1R(reinterpret_cast<const uint16_t*>(src), 2,
                                   reinterpret_cast<const uint16_t*>(src), 2, udst, dst.step32(),
                                   ImageSize{5, 3}, 1000),
            0);
  for (int16_t v : dst.pixels()) EXPECT_EQ(v, 0);
  std::vector<int16_t> z(4, 3);
  ASSERT_EQ(subtractScaledVector_16s(src, src, z.data(), 4, 17), 0);
  EXPECT_EQ(z, std::vector<int16_t>(4, 0));
}

TEST(CompositeDiff, ClampForms) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float in[6] = {-3.5f, 2.0f, -0.0f, nan, -1e-30f, 0.0f};
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    float keep[6], repl[6];
    ASSERT_EQ(thresholdLess_32f_C1R(in, 24, keep, 24, ImageSize{6, 1}, 0.0f), 0);
    ASSERT_EQ(thresholdLessVector_32f(in, repl, 6, 0.0f), 0);
    EXPECT_EQ(keep[0], 0.0f);
    EXPECT_FALSE(std::signbit(keep[0]));
    EXPECT_EQ(keep[1], 2.0f);
    EXPECT_TRUE(std::signbit(keep[2]) && keep[2] == 0.0f) << "-0.0 stays";
    EXPECT_TRUE(std::isnan(keep[3])) << "NaN stays";
    EXPECT_EQ(keep[4], 0.0f);
    for (int i : {0, 2, 3, 4, 5}) {
      EXPECT_EQ(repl[i], 0.0f) << i;
      EXPECT_FALSE(std::signbit(repl[i])) << i;
    }
    EXPECT_EQ(repl[1], 2.0f);
    const int16_t s16[4] = {-5, 5, -32768, 0};
    int16_t d16[4];
    ASSERT_EQ(thresholdLess_16s_C1R(s16, 8, d16, 8, ImageSize{4, 1}, 0), 0);
    EXPECT_EQ(d16[0], 0);
    EXPECT_EQ(d16[1], 5);
    EXPECT_EQ(d16[2], 0);
    ASSERT_EQ(thresholdLess_16s_C1R(s16, 8, d16, 8, ImageSize{4, 1}, -6), 0);
    EXPECT_EQ(d16[0], -5);
    EXPECT_EQ(d16[2], -6);
  }
}

// Steps count in whole elements: 4 x width + 2 bytes is width floats, so
// the rows are processed as one contiguous row of width x height floats.
TEST(CompositeDiff, ClampStepsInWholeElements) {
  const int w = 5, h = 3;
  std::vector<float> buf(w * h + 8, -1.0f);
  buf[w * h] = -7.0f;  // beyond the merged row: untouched
  ASSERT_EQ(thresholdLess_32f_C1R(buf.data(), 4 * w + 2, buf.data(), 4 * w + 2, ImageSize{w, h}, 0.f), 0);
  for (int i = 0; i < w * h; ++i) EXPECT_EQ(buf[i], 0.0f) << i;
  EXPECT_EQ(buf[w * h], -7.0f);
  // Steps of 7 floats: rows 7 apart, the gap untouched.
  std::vector<float> g(7 * h, -2.0f);
  ASSERT_EQ(thresholdLess_32f_C1R(g.data(), 28, g.data(), 30, ImageSize{w, h}, 0.f), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(g[7 * y + x], x < w ? 0.0f : -2.0f) << x << "," << y;
}

// Vector kernels against the plain ones at lengths around every vector
// width, the rows ending at a guard page, out of place and in place on
// either operand.
TEST(CompositeDiff, VectorKernelsMatchPlain) {
  std::mt19937 rng(11);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<int> lengths;
  for (int n = 0; n <= 70; ++n) lengths.push_back(n);
  for (int n : {127, 128, 129, 255, 256, 257, 1000}) lengths.push_back(n);
  for (int n : lengths) {
    GuardedBuffer a(n * 4), b(n * 4);
    for (int i = 0; i < n * 4; ++i) {
      a.data()[i] = static_cast<uint8_t>(rng());
      b.data()[i] = static_cast<uint8_t>(rng());
    }
    auto* fa = reinterpret_cast<float*>(a.data());
    for (int i = 0; i < n; i += 7) fa[i] = (i % 2) ? nan : -0.0f;
    auto runAll = [&](bool vector, int where) {
      oxv::simd::ScopedKernelChoice choice(vector);
      // where: 0 out of place, 1 into the first operand, 2 into the second
      std::vector<uint8_t> ca(a.data(), a.data() + 4 * n), cb(b.data(), b.data() + 4 * n);
      std::vector<std::vector<uint8_t>> out;
      auto go = [&](auto kernel, int bytes) {
        std::vector<uint8_t> x(ca), y(cb), d(4 * n + 1, 0xEE);
        uint8_t* dst = where == 1 ? x.data() : where == 2 ? y.data() : d.data();
        kernel(x.data(), y.data(), dst, n);
        out.push_back(std::vector<uint8_t>(dst, dst + bytes * n));
        if (where == 0) out.push_back({d[bytes * n]});
      };
      go([](uint8_t* p, uint8_t* q, uint8_t* d, int len) {
        subtractSatKernel_16s(reinterpret_cast<int16_t*>(p), reinterpret_cast<int16_t*>(q), reinterpret_cast<int16_t*>(d), len);
      }, 2);
      go([](uint8_t* p, uint8_t* q, uint8_t* d, int len) {
        subtractScaledKernel_16u(reinterpret_cast<uint16_t*>(p), reinterpret_cast<uint16_t*>(q), reinterpret_cast<uint16_t*>(d), len, 0);
      }, 2);
      go([](uint8_t* p, uint8_t* q, uint8_t* d, int len) {
        subtractKernel_32f(reinterpret_cast<float*>(p), reinterpret_cast<float*>(q), reinterpret_cast<float*>(d), len);
      }, 4);
      go([](uint8_t* p, uint8_t* q, uint8_t* d, int len) { subtractSatKernel_8u(p, q, d, len); }, 1);
      go([](uint8_t* p, uint8_t*, uint8_t* d, int len) {
        thresholdLessKernel_32f(reinterpret_cast<float*>(p), reinterpret_cast<float*>(d), len, 0.0f, true);
      }, 4);
      go([](uint8_t* p, uint8_t*, uint8_t* d, int len) {
        thresholdLessKernel_32f(reinterpret_cast<float*>(p), reinterpret_cast<float*>(d), len, 0.0f, false);
      }, 4);
      go([](uint8_t* p, uint8_t*, uint8_t* d, int len) {
        thresholdLessKernel_16s(reinterpret_cast<int16_t*>(p), reinterpret_cast<int16_t*>(d), len, 3);
      }, 2);
      return out;
    };
    for (int where : {0, 1, 2}) {
      const auto plain = runAll(false, where), vec = runAll(true, where);
      ASSERT_EQ(plain.size(), vec.size());
      for (size_t k = 0; k < plain.size(); ++k)
        ASSERT_TRUE(plain[k] == vec[k]) << "kernel " << k << " length " << n << " where " << where;
    }
    // Sources ending exactly at the guard page (reads beyond them fault).
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      GuardedBuffer d8(n), d16(2 * n), d32(4 * n);
      const uint8_t* a8 = a.guard() - n;
      const uint8_t* b8 = b.guard() - n;
      subtractSatKernel_8u(a8, b8, d8.data(), n);
      subtractSatKernel_16s(reinterpret_cast<const int16_t*>(a.guard() - 2 * n),
                            reinterpret_cast<const int16_t*>(b.guard() - 2 * n),
                            reinterpret_cast<int16_t*>(d16.data()), n);
      subtractKernel_32f(reinterpret_cast<const float*>(a.data()), reinterpret_cast<const float*>(b.data()),
                         reinterpret_cast<float*>(d32.data()), n);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(d8.data()[i], b8[i] > a8[i] ? b8[i] - a8[i] : 0) << i;
    }
  }
}

// The 64-bit forms: the fast path within the 32-bit limits (its checks), the
// chunked walk beyond them (a step above 2^31 - 2 with one row), and the walk
// itself with a small chunk over rows wider than the chunk.
TEST(CompositeDiff, WideFormsPathsAndChunks) {
  int16_t s[8] = {5, -5, 7, 100, -32768, 32767, 0, 1}, d[8] = {};
  const ImageSizeL zeroW{0, 1}, one{8, 1};
  const int64_t huge = int64_t{1} << 33;
  EXPECT_EQ(subtractScaled_16s_C1R_L(s, 16, s, 16, d, 16, &zeroW, 0), StatusSizeError);
  EXPECT_EQ(subtractScaled_16s_C1R_L(s, huge, s, 16, d, 16, &zeroW, 0), StatusNoError);
  EXPECT_EQ(subtractScaled_16s_C1R_L(s, 16, s, 16, d, 16, nullptr, 0), StatusNullPointer);
  EXPECT_EQ(subtractScaled_16s_C1R_L(nullptr, huge, s, 16, d, 16, &one, 0), StatusNullPointer);
  EXPECT_EQ(clampBelowZero_16s_C1R_L(s, huge, d, 16, 0, 1), StatusNoError);
  EXPECT_EQ(clampBelowZero_16s_C1R_L(s, 16, d, 16, 0, 1), StatusSizeError);
  float f[8] = {}, fd[8] = {};
  EXPECT_EQ(subtract_32f_C3R_L(f, 96, f, 96, fd, 96, &zeroW), StatusSizeError);
  EXPECT_EQ(subtract_32f_C3R_L(f, -huge, f, 96, fd, 96, &zeroW), StatusNoError);
  EXPECT_EQ(clampBelowZero_32f_C1R_L(f, huge, fd, 32, &zeroW), StatusNoError);
  EXPECT_EQ(clampBelowZero_32f_C1R_L(nullptr, huge, fd, 32, &one), StatusNullPointer);

  // One row through the chunked path: same values as the 32-bit form.
  int16_t d2[8] = {};
  ImageSizeL seven{7, 1};
  ASSERT_EQ(subtractScaled_16s_C1R_L(s + 1, huge, s, huge, d, huge, &seven, 1), 0);
  ASSERT_EQ(subtractScaled_16s_C1R(s + 1, 14, s, 14, d2, 14, ImageSize{7, 1}, 1), 0);
  EXPECT_EQ(std::memcmp(d, d2, 14), 0);

  // The walk over 3 rows of 10 pixels in chunks of 3, steps wider than the rows,
  // in place on the second operand; gaps untouched.
  for (int32_t ch : {1, 3, 4}) {
    const int w = 10, h = 3, stride = w * ch + 5;
    std::vector<float> a(stride * h), b(stride * h);
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = static_cast<float>(i % 7) - 3.0f;
      b[i] = static_cast<float>(i % 5) * 0.5f;
    }
    std::vector<float> expect(b);
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < w * ch; ++i) expect[y * stride + i] = b[y * stride + i] - a[y * stride + i];
    const ImageSizeL roi{w, h};
    ASSERT_EQ(subtractChunked_32f_L(a.data(), 4 * stride, b.data(), 4 * stride, b.data(), 4 * stride, &roi, ch, 3), 0);
    EXPECT_EQ(b, expect) << ch;
    std::vector<float> c(expect);
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < w * ch; ++i) {
        float& v = expect[y * stride + i];
        v = v < 0 ? 0.0f : v;
      }
    const ImageSizeL roiF{w * ch, h};
    ASSERT_EQ(clampBelowZeroChunked_32f_C1R_L(c.data(), 4 * stride, c.data(), 4 * stride, &roiF, 4), 0);
    EXPECT_EQ(c, expect) << ch;
  }
  std::vector<int16_t> c16 = {-1, 2, -3, 4, -5, 99, -7, -8, 9, -10, 99, 99};
  ASSERT_EQ(clampBelowZeroChunked_16s_C1R_L(c16.data(), 12, c16.data(), 12, 5, 2, 2), 0);
  EXPECT_EQ(c16, (std::vector<int16_t>{0, 2, 0, 4, 0, 99, 0, 0, 9, 0, 99, 99}));
  // A null pointer found in a chunk ends the walk with -8.
  EXPECT_EQ(clampBelowZeroChunked_16s_C1R_L(nullptr, 12, c16.data(), 12, 5, 2, 2), StatusNullPointer);
}

// The 8u loop on C3 rows: width 5 changes exactly 15 bytes a row.
TEST(CompositeDiff, Saturating8uRows) {
  const int w = 5, h = 2, step = 19;
  std::vector<uint8_t> a(step * h, 10), b(step * h, 200), d(step * h, 0xEE);
  a[3] = 250;  // saturates
  morphGradientDiff_8u_C3R(a.data(), step, b.data(), step, d.data(), step, ImageSize{w, h});
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < step; ++i)
      EXPECT_EQ(d[y * step + i], i >= 3 * w ? 0xEE : (y == 0 && i == 3) ? 0 : 190) << i << "," << y;
  // In place on either operand.
  std::vector<uint8_t> x(b);
  morphGradientDiff_8u_C4R(a.data(), step, x.data(), step, x.data(), step, ImageSize{4, h});
  EXPECT_EQ(x[0], 190);
  EXPECT_EQ(x[3], 0);
  EXPECT_EQ(x[16], 200);
  std::vector<uint8_t> y(a);
  subtractSat_8u(y.data(), step, b.data(), step, y.data(), step, 7, h);
  EXPECT_EQ(y[0], 190);
  EXPECT_EQ(y[7], 10);
}

// Bit x (after `off` bits) of row y of a one-bit plane.
int bitOf(const std::vector<uint8_t>& p, int64_t step, int64_t off, int64_t x, int64_t y) {
  const int64_t i = off + x;
  return (p[y * step + (i >> 3)] >> (i & 7)) & 1;
}

// d, after the AND NOT of a and b into its region (width x h at offset offD),
// holds b & !a there and its bits from before everywhere else in its rows.
struct BitPlane {
  const std::vector<uint8_t>& bytes;
  int64_t step, off;
};
void expectAndNot(const BitPlane& d, const BitPlane& a, const BitPlane& b, const std::vector<uint8_t>& before,
                  int64_t width, int64_t h, const std::string& what) {
  for (int64_t y = 0; y < h; ++y)
    for (int64_t i = 0; i < 8 * d.step; ++i) {
      const int64_t x = i - d.off;
      const int expect = (x >= 0 && x < width) ? (bitOf(b.bytes, b.step, b.off, x, y) & !bitOf(a.bytes, a.step, a.off, x, y))
                                               : bitOf(before, d.step, 0, i, y);
      ASSERT_EQ(bitOf(d.bytes, d.step, 0, i, y), expect) << what << " bit " << i;
    }
}

// One-bit AND NOT: only the region's bits of the destination change, at any
// offsets of the three planes (0 .. 15).
TEST(CompositeDiff, OneBitAndNot) {
  std::mt19937 rng(3);
  for (int width : {1, 2, 3, 7, 8, 9, 10, 17, 40}) {
    for (int offA = 0; offA < 16; offA += 3)
      for (int offB = 0; offB < 16; offB += 5)
        for (int offD = 0; offD < 16; ++offD) {
          const int h = 2, step = 8;
          std::vector<uint8_t> a(step * h), b(step * h), d(step * h);
          for (auto* v : {&a, &b, &d})
            for (auto& c : *v) c = static_cast<uint8_t>(rng());
          std::vector<uint8_t> before(d);
          andNotBits_1u(a.data(), step, offA, b.data(), step, offB, d.data(), step, offD, width, h);
          expectAndNot({d, step, offD}, {a, step, offA}, {b, step, offB}, before, width, h,
                       "w " + std::to_string(width) + " offs " + std::to_string(offA) + "," +
                           std::to_string(offB) + "," + std::to_string(offD));
          if (testing::Test::HasFatalFailure()) return;
        }
  }
  // Offset 3, width 2: only bits 3 and 4 of the byte change.
  uint8_t dst = 0xFF;
  const uint8_t src = 0x00;
  morphGradientDiff_1u_C1R(&src, 1, 0, &dst, 1, 3, ImageSize{2, 1});
  EXPECT_EQ(dst, 0xFF);
  const uint8_t ones = 0xFF;
  morphGradientDiff_1u_C1R(&ones, 1, 0, &dst, 1, 3, ImageSize{2, 1});
  EXPECT_EQ(dst, 0xE7);
  // Destination offset 5, width 10: bits 5-7 of byte 0, 0-6 of byte 1.
  uint8_t two[2] = {0xFF, 0xFF};
  const uint8_t full[2] = {0xFF, 0xFF};
  morphGradientDiff_1u_C1R(full, 2, 0, two, 2, 5, ImageSize{10, 1});
  EXPECT_EQ(two[0], 0x1F);
  EXPECT_EQ(two[1], 0x80);
}

// One-bit AND NOT over rows of whole words: every plane exactly as long as
// the bytes holding its pixels (an over-read is a heap overflow under the
// sanitizer), any offsets, and each operand as the destination.
TEST(CompositeDiff, OneBitAndNotLongRows) {
  std::mt19937 rng(11);
  for (int width : {63, 64, 65, 71, 72, 127, 128, 129, 200, 515})
    for (int offA : {0, 1, 5, 8, 13})
      for (int offB : {0, 3, 7, 9})
        for (int offD : {0, 2, 7, 8, 12})
          for (int alias = 0; alias < 3; ++alias) {  // 0 none, 1 the destination is A, 2 it is B
            const int h = 3;
            const int oA = alias == 1 ? offD : offA, oB = alias == 2 ? offD : offB;
            auto bytes = [&](int off) { return (off + width + 7) / 8; };
            const int64_t sA = bytes(oA), sB = bytes(oB), sD = bytes(offD);
            std::vector<uint8_t> a(sA * h), b(sB * h), d(sD * h);
            for (auto* v : {&a, &b, &d})
              for (auto& c : *v) c = static_cast<uint8_t>(rng());
            if (alias == 1) a = d;
            if (alias == 2) b = d;
            const std::vector<uint8_t> a0(a), b0(b), d0(d);
            const uint8_t* pa = alias == 1 ? d.data() : a.data();
            const uint8_t* pb = alias == 2 ? d.data() : b.data();
            andNotBits_1u(pa, alias == 1 ? sD : sA, oA, pb, alias == 2 ? sD : sB, oB, d.data(), sD, offD,
                          width, h);
            expectAndNot({d, sD, offD}, {a0, sA, oA}, {b0, sB, oB}, d0, width, h,
                         "w " + std::to_string(width) + " offs " + std::to_string(oA) + "," + std::to_string(oB) +
                             "," + std::to_string(offD) + " alias " + std::to_string(alias));
            if (testing::Test::HasFatalFailure()) return;
          }
}

// The composites' one-pass 32f difference and clamp gives the bits of the
// subtraction followed by the clamp, NaN, -0.0 and infinities included.
TEST(CompositeDiff, FusedSubtractClampMatchesTwoSteps) {
  const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::denorm_min(), -3.5f, 1e38f, -1e38f};
  std::mt19937 rng(17);
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int n = 1; n <= 70; ++n) {
      const int rows = 2, step = n + 3;
      std::vector<float> a(step * rows), b(step * rows);
      for (size_t i = 0; i < a.size(); ++i) {
        a[i] = rng() % 3 == 0 ? special[rng() % 11] : static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 7.0f;
        b[i] = rng() % 3 == 0 ? special[rng() % 11] : static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 7.0f;
      }
      std::vector<float> two(b), one(b);
      ASSERT_EQ(subtract_32f_C1R(a.data(), 4 * step, two.data(), 4 * step, two.data(), 4 * step, ImageSize{n, rows}), 0);
      ASSERT_EQ(thresholdLess_32f_C1R(two.data(), 4 * step, two.data(), 4 * step, ImageSize{n, rows}, 0.0f), 0);
      subtractClamp_32f(a.data(), 4 * step, one.data(), 4 * step, one.data(), 4 * step, n, rows);
      ASSERT_EQ(std::memcmp(one.data(), two.data(), 4 * one.size()), 0) << "length " << n << " vector " << vector;
    }
  }
}
