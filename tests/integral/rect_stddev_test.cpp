// Rectangle standard deviations over integral images: worked values, a
// double-precision reference from the source pixels, checks and their
// order, tilted rectangles, overlap, and vector kernels against plain ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "integral/rect_stddev.h"
#include "mxcsr.h"
#include "oxvcv.h"

namespace {

using oxvtest::GuardedPlane;

struct Planes {
  int w, h;
  GuardedPlane<uint8_t> src;
  GuardedPlane<float> sumF;
  GuardedPlane<int32_t> sumI, sqrI;
  GuardedPlane<double> sqrD;
};

// Upright (tilted = false) or tilted integrals of a random w x h image.
// Rows carry `pad` more entries than the planes need (the step tests of the
// tilted rectangles count x + y columns).
Planes makePlanes(int w, int h, bool tilted, uint32_t seed, int maxValue = 255, int pad = 0) {
  const int e = tilted ? 2 : 1, n = w + e + pad;
  Planes p{w, h, GuardedPlane<uint8_t>(w, h, 1), GuardedPlane<float>(w + e, h + e, 1, 4 * n),
           GuardedPlane<int32_t>(w + e, h + e, 1, 4 * n), GuardedPlane<int32_t>(w + e, h + e, 1, 4 * n),
           GuardedPlane<double>(w + e, h + e, 1, 8 * n)};
  std::mt19937 rng(seed);
  p.src.fill([&](int64_t, int64_t, int) { return rng() % (maxValue + 1); });
  const ImageSize roi{w, h};
  if (!tilted) {
    EXPECT_EQ(oxviSqrIntegral_8u32f64f_C1R(p.src.data(), p.src.step32(), p.sumF.data(),
                                           p.sumF.step32(), p.sqrD.data(), p.sqrD.step32(), roi,
                                           0.0f, 0.0),
              StatusNoError);
    EXPECT_EQ(oxviSqrIntegral_8u32s_C1R(p.src.data(), p.src.step32(), p.sumI.data(),
                                        p.sumI.step32(), p.sqrI.data(), p.sqrI.step32(), roi, 0, 0),
              StatusNoError);
  } else {
    EXPECT_EQ(oxviTiltedSqrIntegral_8u32f64f_C1R(p.src.data(), p.src.step32(), p.sumF.data(),
                                                 p.sumF.step32(), p.sqrD.data(), p.sqrD.step32(),
                                                 roi, 0.0f, 0.0),
              StatusNoError);
    EXPECT_EQ(oxviTiltedSqrIntegral_8u32s_C1R(p.src.data(), p.src.step32(), p.sumI.data(),
                                              p.sumI.step32(), p.sqrI.data(), p.sqrI.step32(), roi,
                                              0, 0),
              StatusNoError);
  }
  return p;
}

double populationSd(const std::vector<int>& v) {
  double s = 0, q = 0;
  for (int x : v) s += x, q += double(x) * x;
  const double m = s / v.size();
  return std::sqrt(std::max(0.0, q / v.size() - m * m));
}

TEST(RectStdDev, UprightAgainstSourcePixels) {
  const int w = 40, h = 30;
  Planes p = makePlanes(w, h, false, 3);
  for (ImageRect r : {ImageRect{0, 0, 1, 1}, ImageRect{0, 0, 3, 3}, ImageRect{2, 1, 5, 4},
                      ImageRect{7, 3, 9, 2}}) {
    const int ow = w - r.x - r.width + 1, oh = h - r.y - r.height + 1;
    GuardedPlane<float> df(ow, oh, 1, 4 * ow + 8), ds(ow, oh, 1);
    GuardedPlane<int32_t> di(ow, oh, 1);
    ASSERT_EQ(oxviRectStdDev_32f_C1R(p.sumF.data(), p.sumF.step32(), p.sqrD.data(),
                                     p.sqrD.step32(), df.data(), df.step32(), {ow, oh}, r),
              StatusNoError);
    ASSERT_EQ(oxviRectStdDev_32s32f_C1R(p.sumI.data(), p.sumI.step32(), p.sqrD.data(),
                                        p.sqrD.step32(), ds.data(), ds.step32(), {ow, oh}, r),
              StatusNoError);
    ASSERT_EQ(oxviRectStdDev_32s_C1RSfs(p.sumI.data(), p.sumI.step32(), p.sqrI.data(),
                                        p.sqrI.step32(), di.data(), di.step32(), {ow, oh}, r, 0),
              StatusNoError);
    EXPECT_TRUE(df.canariesIntact());
    for (int i = 0; i < oh; ++i)
      for (int j = 0; j < ow; ++j) {
        std::vector<int> v;
        for (int y = 0; y < r.height; ++y)
          for (int x = 0; x < r.width; ++x) v.push_back(p.src.at(j + r.x + x, i + r.y + y));
        const double want = populationSd(v);
        EXPECT_NEAR(df.at(j, i), want, 1e-5 * want + 2e-3) << i << " " << j;
        EXPECT_NEAR(ds.at(j, i), want, 1e-5 * want + 2e-3);
        EXPECT_NEAR(di.at(j, i), want, 1.0);
        if (r.width == 1 && r.height == 1) {
          EXPECT_EQ(df.at(j, i), 0.0f);
          EXPECT_EQ(ds.at(j, i), 0.0f);
          EXPECT_EQ(di.at(j, i), 0);
        }
      }
  }
}

TEST(RectStdDev, TiltedAgainstSourcePixels) {
  const int w = 24, h = 20;
  Planes p = makePlanes(w, h, true, 8, 255, 16);
  // Rectangles whose corners stay inside the planes for every output pixel.
  for (ImageRect r : {ImageRect{3, 1, 2, 2}, ImageRect{4, 2, 3, 1}, ImageRect{5, 0, 1, 4}}) {
    const int minCol = r.y + r.height - r.x;  // columns left of the base the first pixel reads
    const int left = minCol > 0 ? minCol : 0;
    const int ow = w + 2 - (r.x - r.y + r.width) - left, oh = h + 2 - (r.x + r.y + r.width + r.height);
    ASSERT_GT(ow, 0);
    ASSERT_GT(oh, 0);
    GuardedPlane<float> df(ow, oh, 1), ds(ow, oh, 1);
    GuardedPlane<int32_t> di(ow, oh, 1);
    ASSERT_EQ(oxviTiltedRectStdDev_32f_C1R(p.sumF.data() + left, p.sumF.step32(),
                                           p.sqrD.data() + left, p.sqrD.step32(), df.data(),
                                           df.step32(), {ow, oh}, r),
              StatusNoError);
    ASSERT_EQ(oxviTiltedRectStdDev_32s32f_C1R(p.sumI.data() + left, p.sumI.step32(),
                                              p.sqrD.data() + left, p.sqrD.step32(), ds.data(),
                                              ds.step32(), {ow, oh}, r),
              StatusNoError);
    ASSERT_EQ(oxviTiltedRectStdDev_32s_C1RSfs(p.sumI.data() + left, p.sumI.step32(),
                                              p.sqrI.data() + left, p.sqrI.step32(), di.data(),
                                              di.step32(), {ow, oh}, r, -2),
              StatusNoError);
    auto pix = [&](int y, int x) { return (y >= 0 && y < h && x >= 0 && x < w) ? p.src.at(x, y) : 0; };
    for (int i = 0; i < oh; ++i)
      for (int j = 0; j < ow; ++j) {
        std::vector<int> v;
        const int jj = j + left;
        for (int s = 0; s < r.width; ++s)
          for (int t = 0; t < r.height; ++t) {
            const int row = i + r.x + r.y + s + t;
            v.push_back(pix(row, jj + r.x - r.y - 1 + s - t));
            v.push_back(pix(row, jj + r.x - r.y + s - t));
          }
        const double want = populationSd(v);
        EXPECT_NEAR(df.at(j, i), want, 1e-5 * want + 2e-3) << i << " " << j;
        EXPECT_NEAR(ds.at(j, i), want, 1e-5 * want + 2e-3);
        EXPECT_NEAR(di.at(j, i), 4 * want, 1.0);
      }
  }
}

// 2 x 1 rectangle over the pixels 0 and 5: standard deviation 2.5, rounded
// half up after the scale.
TEST(RectStdDev, ScaleFactorRoundsHalfUp) {
  const int32_t sum[4] = {0, 0, 0, 5}, sqr[4] = {0, 0, 0, 25};
  // A 3 x 2 integral of the row (0, 5): row 0 zeros, row 1 = 0, 0, 5.
  const int32_t s[6] = {0, 0, 0, 0, 0, 5}, q[6] = {0, 0, 0, 0, 0, 25};
  (void)sum;
  (void)sqr;
  for (auto [sf, want] : {std::pair{0, 3}, {1, 1}, {-1, 5}, {-30, 0x7FFFFFFF}}) {
    int32_t d = -7;
    ASSERT_EQ(oxviRectStdDev_32s_C1RSfs(s, 12, q, 12, &d, 4, {1, 1}, {0, 0, 2, 1}, sf),
              StatusNoError);
    if (sf == -30)
      EXPECT_EQ(d, INT32_MIN);  // 2.5 * 2^30 + 0.5 is beyond the i32 range
    else
      EXPECT_EQ(d, want) << sf;
  }
  int32_t d = 0;
  ASSERT_EQ(oxviRectStdDev_32s_C1RSfs(s, 12, q, 12, &d, 4, {1, 1}, {0, 0, 2, 1}, 40),
            StatusNoError);
  EXPECT_EQ(d, 0);  // scale 2^-8 (the count modulo 32)
}

// Scale factors a hostile caller passes.  The scale is 1 << |sf| formed as a
// 32-bit integer with the count modulo 32 (1 << 31 being -2^31), its
// reciprocal for sf >= 0: worked on the 2 x 1 rectangle over 0 and 5
// (standard deviation 2.5), and each factor gives what the factor of the
// same scale inside -31 .. 31 gives, upright and tilted.
TEST(RectStdDev, HostileScaleFactors) {
  const int32_t s[6] = {0, 0, 0, 0, 0, 5}, q[6] = {0, 0, 0, 0, 0, 25};
  struct Case {
    int32_t sf, same;  // a factor of the same scale
    int32_t want;      // on the 2 x 1 rectangle
  };
  const Case cases[] = {
      {INT32_MIN, 0, 3},          // count 2^31 mod 32 = 0: scale 1
      {INT32_MIN + 1, -31, INT32_MIN},  // count 31: -2^31, far below the i32 range
      {INT32_MAX, 31, 0},         // 1 / -2^31: 0.5 - 1.2e-9 rounds to 0.5
      {INT32_MAX - 1, 30, 0},
      {-31, -31, INT32_MIN},
      {-32, 0, 3},
      {-33, -1, 5},
      {-64, 0, 3},
      {-65, -1, 5},
      {31, 31, 0},
      {32, 0, 3},
      {33, 1, 1},                 // 2.5 / 2 + 0.5 = 1.75
      {40, 8, 0},
      {63, 31, 0},
      {64, 0, 3},
  };
  for (const Case& c : cases) {
    int32_t d = -7;
    ASSERT_EQ(oxviRectStdDev_32s_C1RSfs(s, 12, q, 12, &d, 4, {1, 1}, {0, 0, 2, 1}, c.sf), StatusNoError)
        << c.sf;
    EXPECT_EQ(d, c.want) << c.sf;
  }
  const int w = 19, h = 9;
  const ImageRect r{2, 1, 3, 2};
  for (bool tilted : {false, true}) {
    Planes p = makePlanes(w, h, tilted, 5, 255, 16);
    const int left = tilted ? 1 : 0;
    const int ow = tilted ? w - 8 : w - 5, oh = tilted ? h - 6 : h - 3;
    const auto run = [&](int32_t sf, GuardedPlane<int32_t>& out) {
      const int32_t* base = p.sumI.data() + left;
      const int32_t* sq = p.sqrI.data() + left;
      return tilted ? oxviTiltedRectStdDev_32s_C1RSfs(base, p.sumI.step32(), sq, p.sqrI.step32(), out.data(),
                                                      out.step32(), {ow, oh}, r, sf)
                    : oxviRectStdDev_32s_C1RSfs(base, p.sumI.step32(), sq, p.sqrI.step32(), out.data(),
                                                out.step32(), {ow, oh}, r, sf);
    };
    for (const Case& c : cases) {
      GuardedPlane<int32_t> got(ow, oh, 1), want(ow, oh, 1);
      ASSERT_EQ(run(c.sf, got), StatusNoError) << c.sf;
      ASSERT_EQ(run(c.same, want), StatusNoError) << c.same;
      for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) ASSERT_EQ(got.at(x, y), want.at(x, y)) << tilted << " " << c.sf;
    }
  }
}

TEST(RectStdDev, NaNAndNegativeVariance) {
  // NaN entries give NaN; a rectangle whose float sums make the variance
  // negative gives 0.
  const float s[6] = {0, 0, 0, 0, 1, NAN};
  const double q[6] = {0, 0, 0, 0, 1, 1};
  float d[1] = {};
  ASSERT_EQ(oxviRectStdDev_32f_C1R(s, 12, q, 24, d, 4, {1, 1}, {0, 0, 2, 1}), StatusNoError);
  EXPECT_TRUE(std::isnan(d[0]));
  const float s2[6] = {0, 0, 0, 0, 0, 4};
  const double q2[6] = {0, 0, 0, 0, 0, 7};  // mean 2, mean of squares 3.5 < 4
  ASSERT_EQ(oxviRectStdDev_32f_C1R(s2, 12, q2, 24, d, 4, {1, 1}, {0, 0, 2, 1}), StatusNoError);
  EXPECT_EQ(d[0], 0.0f);
}

// An address 2^40 bytes above p, for calls that must refuse before reading.
template <typename T>
const T* far(const void* p) {
  return reinterpret_cast<const T*>(reinterpret_cast<uintptr_t>(p) + (uintptr_t{1} << 40));
}

TEST(RectStdDev, ChecksInOrder) {
  std::vector<double> mem(4096);
  auto* f = reinterpret_cast<float*>(mem.data());
  auto* i = reinterpret_cast<int32_t*>(mem.data());
  const double* q = mem.data() + 1024;
  auto* qi = reinterpret_cast<const int32_t*>(q);
  std::vector<float> out(256);
  std::vector<int32_t> outI(256);
  const ImageSize roi{8, 4};
  const ImageRect r{1, 1, 2, 2};  // N = 1 + 8 + 2 = 11
  struct Case {
    const char* what;
    StatusCode got, want;
  };
  const Case cases[] = {
      {"ok", oxviRectStdDev_32f_C1R(f, 44, q, 88, out.data(), 32, roi, r), StatusNoError},
      {"null sqr with width 0", oxviRectStdDev_32f_C1R(f, 44, nullptr, 88, out.data(), 32, {0, 4}, r),
       StatusNullPointer},
      {"size", oxviRectStdDev_32s32f_C1R(i, 44, q, 88, out.data(), 32, {8, 0}, r), StatusSizeError},
      {"source step 4N-4", oxviRectStdDev_32f_C1R(f, 40, q, 88, out.data(), 32, roi, r), StatusStepError},
      {"destination step", oxviRectStdDev_32f_C1R(f, 44, q, 88, out.data(), 31, roi, r), StatusStepError},
      {"sqr step 8N-8", oxviRectStdDev_32f_C1R(f, 44, q, 80, out.data(), 32, roi, r), StatusStepError},
      {"f64 sqr step multiple of 4 only", oxviRectStdDev_32f_C1R(f, 44, q, 92, out.data(), 32, roi, r),
       StatusStepAlignmentError},
      {"32s sqr step 4N+4 fine", oxviRectStdDev_32s_C1RSfs(i, 44, qi, 48, outI.data(), 32, roi, r, 0),
       StatusNoError},
      {"x = -1", oxviRectStdDev_32f_C1R(f, 44, q, 88, out.data(), 32, roi, {-1, 1, 2, 2}), StatusSizeError},
      {"x = -1 with a short step", oxviRectStdDev_32f_C1R(f, 32, q, 88, out.data(), 32, roi, {-1, 1, 2, 2}),
       StatusStepError},
      {"height 0", oxviRectStdDev_32s_C1RSfs(i, 44, qi, 44, outI.data(), 32, roi, {1, 1, 2, 0}, 0),
       StatusSizeError},
      {"misaligned destination", oxviRectStdDev_32s_C1RSfs(i, 44, qi, 44, outI.data(), 34, roi, r, 0),
       StatusStepAlignmentError},
      // Tilted: N = x + y + w + h + W - 1 = 1 + 1 + 2 + 2 + 7 = 13.
      {"tilted ok", oxviTiltedRectStdDev_32f_C1R(f + 4, 52, q + 4, 104, out.data(), 32, roi, r), StatusNoError},
      {"tilted step 4N-4", oxviTiltedRectStdDev_32f_C1R(f + 4, 48, q + 4, 104, out.data(), 32, roi, r),
       StatusStepError},
      {"destination over the integral",
       oxviRectStdDev_32f_C1R(f, 44, q, 88, f + 20, 44, roi, r), StatusInPlaceNotSupported},
      // Rows y + height + H = 2^32 + 2^30 - 2 at a step near 2^31: offsets
      // past 2^63, so no plane holds them.  The integrals lie 2^40 bytes
      // above the destination (the call touches no byte of either).
      {"upright rows past 64-bit offsets",
       oxviRectStdDev_32f_C1R(far<float>(out.data()), 2147483640, far<double>(out.data()), 2147483640,
                              out.data(), 4, {1, 1 << 30}, {0, INT32_MAX, 1, INT32_MAX}),
       StatusSizeTooLarge},
      {"upright 32s rows past 64-bit offsets",
       oxviRectStdDev_32s_C1RSfs(far<int32_t>(outI.data()), 2147483640, far<int32_t>(outI.data()),
                                 2147483640, outI.data(), 4, {1, 1 << 30}, {0, INT32_MAX, 1, INT32_MAX}, 0),
       StatusSizeTooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Vector kernels against plain ones under every rounding mode, on rows
// shorter than a vector, of one or two vectors and a few pixels, and wider
// (the last vector of a row overlaps the one before); destination rows have
// gaps after them that keep their canaries, and the last row ends at the
// guard page.
TEST(RectStdDev, VectorMatchesPlain) {
  const int h = 9;
  for (int ow : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 24, 31, 33, 47, 65}) {
    for (bool tilted : {false, true}) {
      const int w = ow + (tilted ? 8 : 5);
      Planes p = makePlanes(w, h, tilted, 21 + ow, 255, 16);
      const ImageRect r{2, 1, 3, 2};
      const int left = tilted ? 1 : 0;
      const int oh = tilted ? h - 6 : h - 3;
      const int64_t step = 4 * (ow + 3);
      for (auto mode : oxvtest::kAllRoundingModes) {
        auto scope = oxvtest::ScopedMxcsr::rounding(mode);
        std::vector<float> a[2], b[2];
        std::vector<int32_t> c[2];
        for (int v = 0; v < 2; ++v) {
          oxv::simd::ScopedKernelChoice choice(v == 1);
          GuardedPlane<float> df(ow, oh, 1, step), ds(ow, oh, 1, step);
          GuardedPlane<int32_t> di(ow, oh, 1, step);
          auto f32 = tilted ? oxviTiltedRectStdDev_32f_C1R : oxviRectStdDev_32f_C1R;
          auto f3232 = tilted ? oxviTiltedRectStdDev_32s32f_C1R : oxviRectStdDev_32s32f_C1R;
          auto f32s = tilted ? oxviTiltedRectStdDev_32s_C1RSfs : oxviRectStdDev_32s_C1RSfs;
          ASSERT_EQ(f32(p.sumF.data() + left, p.sumF.step32(), p.sqrD.data() + left,
                        p.sqrD.step32(), df.data(), df.step32(), {ow, oh}, r),
                    StatusNoError);
          ASSERT_EQ(f3232(p.sumI.data() + left, p.sumI.step32(), p.sqrD.data() + left,
                          p.sqrD.step32(), ds.data(), ds.step32(), {ow, oh}, r),
                    StatusNoError);
          ASSERT_EQ(f32s(p.sumI.data() + left, p.sumI.step32(), p.sqrI.data() + left,
                         p.sqrI.step32(), di.data(), di.step32(), {ow, oh}, r, -3),
                    StatusNoError);
          EXPECT_TRUE(df.canariesIntact() && ds.canariesIntact() && di.canariesIntact())
              << ow << " " << tilted;
          a[v] = df.pixels();
          b[v] = ds.pixels();
          c[v] = di.pixels();
        }
        EXPECT_EQ(std::memcmp(a[0].data(), a[1].data(), 4 * a[0].size()), 0) << ow << " " << tilted;
        EXPECT_EQ(std::memcmp(b[0].data(), b[1].data(), 4 * b[0].size()), 0) << ow << " " << tilted;
        EXPECT_EQ(c[0], c[1]) << ow << " " << tilted;
      }
    }
  }
}

// Corners where the order of the float sums shows: the upright
// (A - B) - (C - D) and the tilted (A - C) - (B - D) of the same corners
// round apart (A near 2^25, the others small), and the squared sums' first
// corner is the square of the sum in the row's own order plus 1/4, so that
// with a rectangle of area 1 each output is sqrt(1/4) = 0.5 exactly, and any
// other order of the float sums moves it.  The row kernels, vector and
// plain, under every rounding mode.
TEST(RectStdDev, RowKernelsKeepTheOrderOfTheSums) {
  using namespace oxv::integral;
  const auto vector = vectorRectStdDevRow_32f();
  const auto plain = plainRectStdDevRow<float, double, float>();
  const int n = 45;
  std::mt19937 rng(99);
  std::vector<float> s[4];
  std::vector<double> q[4];
  for (int k = 0; k < 4; ++k) s[k].resize(n), q[k].assign(n, 0.0);
  for (int j = 0; j < n; ++j) {
    s[0][j] = 33554432.0f + 4.0f * float(rng() % 1000);
    s[1][j] = float(1 + rng() % 7);
    s[2][j] = float(1 + rng() % 7);
    s[3][j] = float(rng() % 3);
  }
  int apart = 0;
  for (int j = 0; j < n; ++j) {
    const float a = s[0][j], b = s[1][j], c = s[2][j], d = s[3][j];
    apart += (a - b) - (c - d) != (a - c) - (b - d);
  }
  ASSERT_GT(apart, n / 4);
  const RectStdDevConstants k = rectStdDevConstants(1, 0);
  for (bool tilted : {false, true}) {
    const RectStdDevRow<float, double> row{{s[0].data(), s[1].data(), s[2].data(), s[3].data()},
                                           {q[0].data(), q[1].data(), q[2].data(), q[3].data()},
                                           tilted};
    for (auto mode : oxvtest::kAllRoundingModes) {
      auto scope = oxvtest::ScopedMxcsr::rounding(mode);
      // The sums round under the mode too.
      for (int j = 0; j < n; ++j) {
        const float a = s[0][j], b = s[1][j], c = s[2][j], d = s[3][j];
        const double sum = tilted ? (a - c) - (b - d) : (a - b) - (c - d);
        q[0][j] = sum * sum + 0.25;
      }
      for (auto kernel : {plain, vector}) {
        if (kernel == nullptr) continue;
        std::vector<float> out(n, -1.0f);
        kernel(row, out.data(), n, k);
        for (int j = 0; j < n; ++j)
          EXPECT_EQ(out[j], 0.5f) << j << " tilted " << tilted << " mode " << mode
                                  << (kernel == plain ? " plain" : " vector");
      }
    }
  }
}

}  // namespace
