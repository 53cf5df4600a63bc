// Worked values and edges of the norm exports and kernels, with the plain
// and (where the processor has them) the vector kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "norm_test_support.h"
#include "statistics/norm_kernels.h"

namespace {

using ntest::Family;
using ntest::Norm;
using ntest::Planes;
using oxv::simd::ScopedKernelChoice;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kTwo24 = std::ldexp(1.0, 24);
constexpr uint64_t kRelNaNBits = 0xFFF8000000000000;

std::string trace(const std::string& what, const std::string& form, bool vector) {
  return what + ": " + form + (vector ? " (vector)" : " (plain)");
}

// Planes whose channel of interest holds a(x, y) and b(x, y), with every
// mask byte set (1, 128 and 255 in turn) and the other two channels of a
// three-channel image holding the largest value (32f: NaN).
template <typename T>
Planes<T> planesOf(int64_t w, int64_t h, bool three, int coi,
                   const std::function<double(int64_t, int64_t)>& a,
                   const std::function<double(int64_t, int64_t)>& b) {
  Planes<T> p(w, h, three, 2 * int64_t(sizeof(T)), 5 * int64_t(sizeof(T)), 3);
  const T other = std::is_same_v<T, float> ? T(std::numeric_limits<float>::quiet_NaN())
                                           : std::numeric_limits<T>::max();
  p.a.fill([&](int64_t x, int64_t y, int c) { return !three || c == coi - 1 ? T(a(x, y)) : other; });
  p.b.fill([&](int64_t x, int64_t y, int c) { return !three || c == coi - 1 ? T(b(x, y)) : other; });
  const uint8_t on[3] = {1, 128, 255};
  p.mask.fill([&](int64_t x, int64_t y, int) { return on[(x + 2 * y) % 3]; });
  return p;
}

double zero(int64_t, int64_t) { return 0.0; }

// ---- worked values of the exports ---------------------------------------------------------------
struct Worked {
  const char* what;
  Norm norm;
  std::vector<Family> families;
  int64_t width, height;
  std::function<double(int64_t, int64_t)> a, b;
  double expect;
  bool oneChannelOnly = false;    // the value depends on the one-channel arrangement
  bool threeChannelOnly = false;  // ... or on the channel-of-interest one
};

template <typename T>
void runWorked(const std::vector<Worked>& table) {
  for (const Worked& w : table)
    for (bool three : {false, true}) {
      if ((three && w.oneChannelOnly) || (!three && w.threeChannelOnly)) continue;
      const int coi = three ? 3 : 1;
      const Planes<T> p = planesOf<T>(w.width, w.height, three, coi, w.a, w.b);
      for (bool vector : mstest::kernelChoices()) {
        const ScopedKernelChoice choice(vector);
        for (Family f : w.families) {
          double out = -1.0;
          const StatusCode s = p.run(f, w.norm, coi, &out);
          const std::string form = ntest::exportName<T>(f, w.norm, three);
          EXPECT_EQ(s, 0) << trace(w.what, form, vector);
          EXPECT_SAME_BITS(out, w.expect) << trace(w.what, form, vector);
        }
      }
    }
}

const std::vector<Family> kOneNorm = {Family::Norm, Family::Diff};

TEST(NormValues, Worked8u) {
  auto full = [](int64_t, int64_t) { return 255.0; };
  runWorked<uint8_t>({
      {"100 x 100 of 255", Norm::L2, kOneNorm, 100, 100, full, zero, 25500.0},
      {"1000 x 1000 of 255", Norm::L1, kOneNorm, 1000, 1000, full, zero, 255000000.0},
      {"1000 x 1000 of 255", Norm::Inf, kOneNorm, 1000, 1000, full, zero, 255.0},
      {"0 and 255", Norm::Inf, {Family::Diff}, 1, 1, zero, full, 255.0},
      {"255 and 0", Norm::Inf, {Family::Diff}, 1, 1, full, zero, 255.0},
      {"one 255 among zeros", Norm::Inf, kOneNorm, 37, 3,
       [](int64_t x, int64_t y) { return x == 33 && y == 2 ? 255.0 : 0.0; }, zero, 255.0},
      // 600000 * 255^2 passes 2^32 in one row, as 8-bit squares in 32-bit sums would.
      {"a row of 600000 squares of 255", Norm::L2, kOneNorm, 600000, 1, full, zero,
       std::sqrt(600000.0 * 65025.0)},
  });
}

TEST(NormValues, Worked16u) {
  auto full = [](int64_t, int64_t) { return 65535.0; };
  runWorked<uint16_t>({
      {"0 and 65535", Norm::L2, {Family::Diff}, 1, 1, zero, full, 65535.0},
      {"65535 and 0", Norm::L2, {Family::Diff}, 1, 1, full, zero, 65535.0},
      {"0 and 65535", Norm::Inf, {Family::Diff}, 1, 1, zero, full, 65535.0},
      {"a row of 262144 of 65535", Norm::L1, kOneNorm, 262144, 1, full, zero,
       262144.0 * 65535.0},
      // 600000 * 65535 passes 2^32 in one row, as 32-bit row sums would.
      {"a row of 600000 of 65535", Norm::L1, kOneNorm, 600000, 1, full, zero,
       600000.0 * 65535.0},
      {"two rows of 65535 squares", Norm::L2, kOneNorm, 40, 2, full, zero,
       std::sqrt(80.0 * 65535.0 * 65535.0)},
  });
}

TEST(NormValues, Worked32f) {
  const double e24 = std::ldexp(1.0, -24);
  auto at = [](std::vector<std::pair<int64_t, double>> v) {
    return [v](int64_t x, int64_t) {
      for (auto& [px, val] : v)
        if (px == x) return val;
      return 0.0;
    };
  };
  runWorked<float>({
      // Column 16 goes into the row's last sum s at width 17, and meets column 0 in one
      // f32 addition at width 33.
      {"width 17: 1 and 2^-24", Norm::L1, kOneNorm, 17, 1, at({{0, 1.0}, {16, e24}}), zero,
       1.0 + e24, true},
      {"width 33: 1 and 2^-24", Norm::L1, kOneNorm, 33, 1, at({{0, 1.0}, {16, e24}}), zero, 1.0,
       true},
      {"negative values", Norm::L1, kOneNorm, 17, 1, at({{0, -1.0}, {16, -e24}}), zero, 1.0 + e24,
       true},
      {"-3.5 and 2", Norm::Inf, kOneNorm, 2, 1, at({{0, -3.5}, {1, 2.0}}), zero, 3.5},
      {"-inf", Norm::Inf, kOneNorm, 9, 1, at({{4, -kInf}}), zero, kInf},
      {"-inf", Norm::L1, kOneNorm, 9, 1, at({{4, -kInf}}), zero, kInf},
      {"-inf", Norm::L2, kOneNorm, 9, 1, at({{4, -kInf}}), zero, kInf},
      {"magnitude 2^64", Norm::L2, kOneNorm, 3, 1, at({{1, -std::ldexp(1.0, 64)}}), zero, kInf},
      {"magnitude 2^63", Norm::L2, kOneNorm, 3, 1, at({{1, std::ldexp(1.0, 63)}}), zero,
       std::ldexp(1.0, 63)},
      // Three rows of one pixel: row sums meet in double precision.
      {"2^24, 1, 1 over three rows", Norm::L1, kOneNorm, 1, 3,
       [&](int64_t, int64_t y) { return y == 0 ? kTwo24 : 1.0; }, zero, kTwo24 + 2.0},
      {"1 x 1 of -0.75", Norm::Inf, kOneNorm, 1, 1, at({{0, -0.75}}), zero, 0.75},
      // Channel of interest, width 24: pixels below 16 in pixel order (pixel 3 in Y3),
      // the block from 16 in the lane map (pixel 16 + q(i) in Yi, q(3) = 1).
      {"C3C: 2^24 at 3, 1 at 17", Norm::L1, kOneNorm, 24, 1, at({{3, kTwo24}, {17, 1.0}}), zero,
       kTwo24, false, true},
      {"C3C: 2^24 at 1, 1 at 17", Norm::L1, kOneNorm, 24, 1, at({{1, kTwo24}, {17, 1.0}}), zero,
       kTwo24 + 1.0, false, true},
      {"C3C: 2^24 at 3, 1 at 19", Norm::L1, kOneNorm, 24, 1, at({{3, kTwo24}, {19, 1.0}}), zero,
       kTwo24 + 1.0, false, true},
      {"C3C: 2^24 at 1, 1 at 9", Norm::L1, kOneNorm, 24, 1, at({{1, kTwo24}, {9, 1.0}}), zero,
       kTwo24, false, true},
  });
}

// A 2-pixel row: each square enters the last sum by one fused step; rounding
// the square of 1 + 2^-12 first would give 1 + 2^-11.
TEST(NormValues, FusedSquares32f) {
  const double lo = std::ldexp(1.0, -12), hi = 1.0 + std::ldexp(1.0, -12);
  const double sum = 1.0004884004592896;
  ASSERT_EQ(sum, 1.0 + std::ldexp(1.0, -11) + std::ldexp(1.0, -23));
  auto a = [&](int64_t x, int64_t) { return x == 0 ? lo : hi; };
  for (bool vector : mstest::kernelChoices()) {
    const ScopedKernelChoice choice(vector);
    const Planes<float> p = planesOf<float>(2, 1, false, 1, a, zero);
    oxv::stats::norms::Planes k;
    k.first = oxv::stats::makeRegion<oxv::stats::Layout::C1>(p.a.data(), p.a.step32(),
                                                              p.mask.data(), p.mask.step32(),
                                                              p.roi(), 1);
    k.second = p.b.data();
    k.secondStep = p.b.step();
    EXPECT_SAME_BITS(oxv::stats::norms::normL2Kernel_32f_C1MR(k), sum) << vector;
    EXPECT_SAME_BITS(oxv::stats::norms::normDiffL2Kernel_32f_C1MR(k), sum) << vector;
    double out = 0.0;
    EXPECT_EQ(p.run(Family::Norm, Norm::L2, 1, &out), 0);
    EXPECT_SAME_BITS(out, std::sqrt(sum));
    // NormRel: zero first source, second source 2^-12 and 1 + 2^-12.
    const Planes<float> r = planesOf<float>(2, 1, false, 1, zero, a);
    k.first.src = r.a.data();
    k.first.mask = r.mask.data();
    k.second = r.b.data();
    const oxv::stats::norms::Pair pair = oxv::stats::norms::normRelL2Kernel_32f_C1MR(k);
    EXPECT_SAME_BITS(pair.diff, sum) << vector;
    EXPECT_SAME_BITS(pair.src2, sum) << vector;
  }
}

// ---- the relative-norm arrangements -----------------------------------------------------------
struct Arranged {
  const char* what;
  bool three;
  Norm norm;
  int64_t width;
  std::vector<std::pair<int64_t, double>> src2;  // pixel, value; zero elsewhere
  double expect;                                 // both norms: the first source is zero
};

TEST(NormValues, RelativeArrangements32f) {
  const double big = kTwo24, sq = std::ldexp(1.0, 48), e53 = std::ldexp(1.0, 53);
  const std::vector<Arranged> table = {
      // A1: pixels 0 and 16 share a0, where 2^24 + 1 rounds to 2^24.
      {"A1: 2^24 at 0, 1 at 16", false, Norm::L1, 32, {{0, big}, {16, 1.0}}, big},
      {"A1: 2^24 at 0, 1 at 1", false, Norm::L1, 32, {{0, big}, {1, 1.0}}, big + 1.0},
      // A1: pixel 8 joins a8, then P0 = a0 + a8 in f32.
      {"A1: 2^24 at 0, 1 at 8", false, Norm::L1, 16, {{0, big}, {8, 1.0}}, big},
      // A1 at width 23: pixels 16 .. 19 go to P0 .. P3, pixels 20 .. 22 to q.
      {"A1: 2^24 at 0, 1 at 16 of 23", false, Norm::L1, 23, {{0, big}, {16, 1.0}}, big},
      {"A1: 2^24 at 0, 1 at 20 of 23", false, Norm::L1, 23, {{0, big}, {20, 1.0}}, big + 1.0},
      {"A1: 2^24 at 4, 1 at 20 of 28", false, Norm::L1, 28, {{4, big}, {20, 1.0}}, big},
      // A2: pixels 16 .. 23 go to P, 24 on to q.
      {"A2: 2^24 at 0, 1 at 16 of 28", false, Norm::L2, 28, {{0, big}, {16, 1.0}}, sq},
      {"A2: 2^24 at 4, 1 at 24 of 28", false, Norm::L2, 28, {{4, big}, {24, 1.0}}, sq + 1.0},
      {"A2: 2^24 at 4, 1 at 20 of 23", false, Norm::L2, 23, {{4, big}, {20, 1.0}}, sq + 1.0},
      // B: pixel x goes to P(3x mod 8); pixels 0 and 8 share P0, pixel 1 is in P3.
      {"B: 2^24 at 0, 1 at 8", true, Norm::L1, 16, {{0, big}, {8, 1.0}}, big},
      {"B: 2^24 at 0, 1 at 1", true, Norm::L1, 16, {{0, big}, {1, 1.0}}, big + 1.0},
      {"B: 2^24 at 3, 1 at 9", true, Norm::L1, 16, {{3, big}, {9, 1.0}}, big + 1.0},
      {"B: 2^24 at 1, 1 at 9", true, Norm::L1, 16, {{1, big}, {9, 1.0}}, big},
      // The lanes' totals: T0 = {0, 4}, T1 = {3, 7}, T2 = {2, 6}, T3 = {1, 5} by pixel,
      // gathered as (T0 + T1) + (T2 + T3): 2^53 + 1 rounds to 2^53 where 1 + 1 would not.
      {"B: 2^53 at 0, 1 at 2 and 3", true, Norm::L1, 8, {{0, e53}, {2, 1.0}, {3, 1.0}}, e53},
      {"B: 2^53 at 0, 1 at 1 and 2", true, Norm::L1, 8, {{0, e53}, {1, 1.0}, {2, 1.0}},
       e53 + 2.0},
      {"A1: 2^53 at 0, 1 at 2 and 3", false, Norm::L1, 8, {{0, e53}, {2, 1.0}, {3, 1.0}},
       e53 + 2.0},
      {"A1: 2^53 at 0, 1 at 1 and 2", false, Norm::L1, 8, {{0, e53}, {1, 1.0}, {2, 1.0}}, e53},
      {"B: 2^24 at 0, 1 at 8", true, Norm::L2, 16, {{0, big}, {8, 1.0}}, sq},
      {"B: 2^24 at 0, 1 at 1", true, Norm::L2, 16, {{0, big}, {1, 1.0}}, sq + 1.0},
      {"B: 2^24 at 0, 1 at 8 of 11", true, Norm::L1, 11, {{0, big}, {8, 1.0}}, big + 1.0},
  };
  for (const Arranged& c : table)
    for (int coi = 1; coi <= (c.three ? 3 : 1); ++coi) {
      auto b = [&](int64_t x, int64_t) {
        for (auto& [px, v] : c.src2)
          if (px == x) return v;
        return 0.0;
      };
      const Planes<float> p = planesOf<float>(c.width, 1, c.three, coi, zero, b);
      oxv::stats::norms::Planes k;
      k.first.src = p.a.data();
      k.first.srcStep = p.a.step();
      k.first.mask = p.mask.data();
      k.first.maskStep = p.mask.step();
      k.first.width = c.width;
      k.first.height = 1;
      k.first.channel = c.three ? coi - 1 : 0;
      k.second = p.b.data();
      k.secondStep = p.b.step();
      for (bool vector : mstest::kernelChoices()) {
        const ScopedKernelChoice choice(vector);
        using namespace oxv::stats::norms;
        const Pair r = c.three ? (c.norm == Norm::L1 ? normRelL1Kernel_32f_C3CMR(k)
                                                     : normRelL2Kernel_32f_C3CMR(k))
                               : (c.norm == Norm::L1 ? normRelL1Kernel_32f_C1MR(k)
                                                     : normRelL2Kernel_32f_C1MR(k));
        EXPECT_SAME_BITS(r.diff, c.expect) << c.what << " coi " << coi << " vector " << vector;
        EXPECT_SAME_BITS(r.src2, c.expect) << c.what << " coi " << coi << " vector " << vector;
      }
    }
}

// ---- relative norms and the zero rule ------------------------------------------------------------
struct Relative {
  const char* what;
  std::function<double(int64_t, int64_t)> a, b;
  double expect[3];  // Inf, L1, L2
  StatusCode status;
  bool emptyMask = false;
};

template <typename T>
void runRelative(const std::vector<Relative>& table) {
  for (const Relative& c : table)
    for (bool three : {false, true})
      for (int coi = 1; coi <= (three ? 3 : 1); ++coi) {
        Planes<T> p = planesOf<T>(5, 3, three, coi, c.a, c.b);
        if (c.emptyMask) p.mask.fill([](int64_t, int64_t, int) { return 0; });
        for (bool vector : mstest::kernelChoices()) {
          const ScopedKernelChoice choice(vector);
          for (Norm n : ntest::kNorms) {
            double out = -1.0;
            const std::string form = ntest::exportName<T>(Family::Rel, n, three);
            EXPECT_EQ(p.run(Family::Rel, n, coi, &out), c.status) << trace(c.what, form, vector);
            EXPECT_SAME_BITS(out, c.expect[int(n)]) << trace(c.what, form, vector);
          }
        }
      }
}

// One selected pixel (2, 1) holding a and b, the others 0 in both sources.
std::function<double(int64_t, int64_t)> onePixel(double v) {
  return [v](int64_t x, int64_t y) { return x == 2 && y == 1 ? v : 0.0; };
}

template <typename T>
std::vector<Relative> relativeTable() {
  const double nan = std::bit_cast<double>(kRelNaNBits);
  return {
      {"3 and 4", onePixel(3), onePixel(4), {0.25, 0.25, 0.25}, 0},
      {"7 and 4: |3| / 4", onePixel(7), onePixel(4), {0.75, 0.75, 0.75}, 0},
      {"equal sources", onePixel(9), onePixel(9), {0.0, 0.0, 0.0}, 0},
      {"second source zero", onePixel(5), zero, {kInf, kInf, kInf}, StatusWarningDivideByZero},
      {"both zero", zero, zero, {nan, nan, nan}, StatusWarningDivideByZero},
      {"mask selects nothing", onePixel(3), onePixel(4), {nan, nan, nan},
       StatusWarningDivideByZero, true},
      // ||a - b|| = 3 + 4 (L1) against ||b|| = 2 + 2.
      // Differences 3 and 4 against 6 and 5.
      {"two pixels", [](int64_t x, int64_t y) { return y == 0 && x < 2 ? 3.0 + 6 * x : 0.0; },
       [](int64_t x, int64_t y) { return y == 0 && x < 2 ? 6.0 - x : 0.0; },
       {4.0 / 6.0, 7.0 / 11.0, std::sqrt(25.0 / 61.0)}, 0},
  };
}

TEST(NormValues, Relative8u) { runRelative<uint8_t>(relativeTable<uint8_t>()); }
TEST(NormValues, Relative16u) { runRelative<uint16_t>(relativeTable<uint16_t>()); }
TEST(NormValues, Relative32f) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto table = relativeTable<float>();
  // A NaN difference over a zero second source: -inf.  A NaN second source
  // is divided by like any other.
  table.push_back({"NaN over zero", onePixel(nan), zero, {-kInf, -kInf, -kInf},
                   StatusWarningDivideByZero});
  runRelative<float>(table);
  // NaN second source: the quotient is NaN with no warning.
  for (Norm n : ntest::kNorms) {
    const Planes<float> p = planesOf<float>(5, 3, false, 1, onePixel(1), onePixel(nan));
    double out = 0.0;
    EXPECT_EQ(p.run(Family::Rel, n, 1, &out), 0) << ntest::name(n);
    EXPECT_TRUE(std::isnan(out)) << ntest::name(n);
  }
}

// ---- empty masks, zeros and NaN ------------------------------------------------------------------
TEST(NormValues, EmptyMaskGivesPositiveZero) {
  auto big = [](int64_t x, int64_t y) { return double(1 + x + y); };
  for (bool three : {false, true})
    for (bool vector : mstest::kernelChoices()) {
      const ScopedKernelChoice choice(vector);
      auto check = [&](auto p) {
        p.mask.fill([](int64_t, int64_t, int) { return 0; });
        for (Family f : kOneNorm)
          for (Norm n : ntest::kNorms) {
            double out = -1.0;
            EXPECT_EQ(p.run(f, n, 2, &out), 0);
            EXPECT_EQ(ntest::bitsOf(out), 0u) << ntest::name(f) << ntest::name(n) << three;
          }
      };
      check(planesOf<uint8_t>(40, 3, three, 2, big, zero));
      check(planesOf<uint16_t>(40, 3, three, 2, big, zero));
      check(planesOf<float>(40, 3, three, 2, big, zero));
    }
}

TEST(NormValues, ZeroInfinityNormIsPositiveZero32f) {
  // -0 - (+0) = -0 at every pixel; -0 in the first source alone for Norm.
  auto negZero = [](int64_t, int64_t) { return -0.0; };
  for (int w : {1, 3, 8, 13, 40})
    for (bool three : {false, true})
      for (bool vector : mstest::kernelChoices()) {
        const ScopedKernelChoice choice(vector);
        const Planes<float> p = planesOf<float>(w, 2, three, 1, negZero, zero);
        for (Family f : kOneNorm) {
          double out = -1.0;
          EXPECT_EQ(p.run(f, Norm::Inf, 1, &out), 0);
          EXPECT_EQ(ntest::bitsOf(out), 0u) << ntest::name(f) << " width " << w;
        }
        if (w > 2) {
          // |-0 - -2| / |-2| at one pixel, the zeros elsewhere.
          double out = 0.0;
          const Planes<float> r = planesOf<float>(w, 2, three, 1, negZero, onePixel(-2.0));
          EXPECT_EQ(r.run(Family::Rel, Norm::Inf, 1, &out), 0);
          EXPECT_SAME_BITS(out, 1.0) << " width " << w;
        }
      }
}

TEST(NormValues, SelectedNaNMakesEveryNormNaN32f) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int w : {1, 5, 8, 16, 23, 40, 70})
    for (bool three : {false, true})
      for (bool vector : mstest::kernelChoices()) {
        const ScopedKernelChoice choice(vector);
        for (int64_t at : {int64_t(0), int64_t(w - 1), int64_t(w / 2)}) {
          // The NaN beside a larger value, so that a maximum could drop it.
          auto a = [&](int64_t x, int64_t y) { return y == 1 && x == at ? nan : 1e30 * (x % 2); };
          const Planes<float> p = planesOf<float>(w, 2, three, 2, a, zero);
          for (Family f : kOneNorm)
            for (Norm n : ntest::kNorms) {
              double out = 0.0;
              EXPECT_EQ(p.run(f, n, 2, &out), 0);
              EXPECT_TRUE(std::isnan(out)) << ntest::exportName<float>(f, n, three) << " width "
                                           << w << " at " << at << " vector " << vector;
            }
        }
      }
}

// Mask bytes 1, 128 and 255 select alike; a zero byte hides 255, 65535 or NaN.
TEST(NormValues, MaskBytesSelectAlike) {
  for (uint8_t on : {uint8_t(1), uint8_t(128), uint8_t(255)})
    for (bool vector : mstest::kernelChoices()) {
      const ScopedKernelChoice choice(vector);
      auto a = [](int64_t x, int64_t) { return double(x % 2 == 0 ? 200 : 7); };
      Planes<uint8_t> p = planesOf<uint8_t>(67, 2, false, 1, a, zero);
      p.mask.fill([&](int64_t x, int64_t, int) { return x % 2 == 0 ? 0 : on; });
      for (Norm n : ntest::kNorms) {
        double out = 0.0;
        EXPECT_EQ(p.run(Family::Norm, n, 1, &out), 0);
        const double cnt = 2.0 * 33.0;
        const double want = n == Norm::Inf ? 7.0 : n == Norm::L1 ? 7.0 * cnt : std::sqrt(49.0 * cnt);
        EXPECT_EQ(out, want) << int(on) << ntest::name(n);
      }
    }
}

// ---- integer totals beyond 64 bits ----------------------------------------------------------------
// 16u L2 over 65536 x 65540 pixels of 65535 (one row read again and again):
// the sum of squares passes 2^64.
TEST(NormValues, SixteenBitSquaresPastTwoTo64) {
#ifdef OXV_SANITIZE_BUILD
  GTEST_SKIP() << "4.3e9 pixels: optimised build only";
#else
  if (!oxv::simd::enabled()) GTEST_SKIP() << "vector kernels only (time)";
  const int64_t w = 65536, h = 65540;
  std::vector<uint16_t> row(size_t(w), 65535);
  std::vector<uint8_t> mask(size_t(w), 1);
  oxv::stats::norms::Planes k;
  k.first.src = row.data();
  k.first.srcStep = 0;
  k.first.mask = mask.data();
  k.first.maskStep = 0;
  k.first.width = w;
  k.first.height = h;
  k.second = row.data();
  k.secondStep = 0;
  // 65535^2 * 2^16 * (2^16 + 4) = 65535^2 * 16385 * 2^18: above 2^64, and a double.
  const unsigned __int128 exact = (unsigned __int128)(65535ull * 65535ull) * uint64_t(w * h);
  ASSERT_GT(uint64_t(exact >> 64), 0u);
  const double want = std::ldexp(double(65535ull * 65535ull * 16385ull), 18);
  ASSERT_EQ((unsigned __int128)(65535ull * 65535ull * 16385ull) << 18, exact);
  EXPECT_EQ(oxv::stats::norms::normL2Kernel_16u_C1MR(k), want);
  EXPECT_EQ(oxv::stats::norms::normRelL2Kernel_16u_C1MR(k).src2, want);
#endif
}

}  // namespace
