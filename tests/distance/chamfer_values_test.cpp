// Chamfer transforms: worked examples (values worked out by hand from the
// cheapest chains inside the region), saturation, the float rounding of a
// group of four, and the routes' edges (lines, one pixel, no seed).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "chamfer_test_util.h"
#include "frame/simd.h"

using namespace chamfertest;

namespace {

enum FormSet { kInts = 1, kFloat = 2, kAll = 3 };

struct Worked {
  const char* name;
  int mask;
  int forms;
  int w, h;
  std::vector<std::pair<int, int>> seeds;
  std::vector<double> weights;  // a, b[, c]
  int row;
  std::vector<double> values;  // the row, before any cap of the form
};

std::vector<Form> formsOf(int set) {
  std::vector<Form> f;
  if (set & kInts) f.insert(f.end(), {Form::k16u, Form::k8u, Form::k8uInPlace});
  if (set & kFloat) f.push_back(Form::k32f);
  return f;
}

const Worked kWorked[] = {
    {"3x3_a3_b4_row0", 3, kInts, 6, 5, {{3, 2}}, {3, 4, 0}, 0, {11, 8, 7, 6, 7, 8}},
    {"3x3_a3_b4_row2", 3, kInts, 6, 5, {{3, 2}}, {3, 4, 0}, 2, {9, 6, 3, 0, 3, 6}},
    {"5x5_5_7_11_row0", 5, kInts, 6, 5, {{3, 2}}, {5, 7, 11}, 0, {18, 14, 11, 10, 11, 14}},
    {"5x5_5_7_11_row1", 5, kInts, 6, 5, {{3, 2}}, {5, 7, 11}, 1, {16, 11, 7, 5, 7, 11}},
    {"5x5_5_7_13_hands_over", 5, kInts, 6, 5, {{3, 2}}, {5, 7, 13}, 0, {19, 14, 12, 10, 12, 14}},
    {"3x3_zigzag_top", 3, kAll, 5, 2, {{0, 1}}, {10, 3, 0}, 0, {10, 3, 13, 9, 19}},
    {"3x3_zigzag_bottom", 3, kAll, 5, 2, {{0, 1}}, {10, 3, 0}, 1, {0, 10, 6, 16, 12}},
    {"3x3_saturation", 3, kInts, 3, 1, {{0, 0}}, {40000, 50000, 0}, 0, {0, 40000, 65535}},
    {"5x5_corner_rule_5x5", 5, kAll, 5, 5, {{1, 1}}, {3, 5, 2}, 0, {5, 3, 4, 2, 4}},
    {"5x5_corner_rule_7x4", 5, kAll, 7, 4, {{0, 3}}, {3, 5, 2}, 0, {7, 4, 6, 4, 6, 8, 6}},
    {"5x5_general_6x4", 5, kAll, 6, 4, {{4, 1}}, {7, 50, 2}, 0, {6, 4, 2, 4, 6, 8}},
    {"3x3_1_1p5_row0", 3, kFloat, 6, 5, {{3, 2}}, {1, 1.5, 0}, 0, {4, 3, 2.5, 2, 2.5, 3}},
    {"3x3_1_1p5_row1", 3, kFloat, 6, 5, {{3, 2}}, {1, 1.5, 0}, 1, {3.5, 2.5, 1.5, 1, 1.5, 2.5}},
    {"3x3_1_1p5_row2", 3, kFloat, 6, 5, {{3, 2}}, {1, 1.5, 0}, 2, {3, 2, 1, 0, 1, 2}},
    {"3x3_cross_b2", 3, kAll, 6, 5, {{3, 2}}, {1, 2, 0}, 0, {5, 4, 3, 2, 3, 4}},
    {"3x3_cross_b2p5", 3, kFloat, 6, 5, {{3, 2}}, {1, 2.5, 0}, 0, {5, 4, 3, 2, 3, 4}},
    {"5x5_regular_float_row0", 5, kFloat, 6, 5, {{3, 2}}, {1, 1.5, 2.375}, 0,
     {3.875, 3, 2.375, 2, 2.375, 3}},
    {"5x5_regular_float_row1", 5, kFloat, 6, 5, {{3, 2}}, {1, 1.5, 2.375}, 1,
     {3.375, 2.375, 1.5, 1, 1.5, 2.375}},
    {"5x5_general_b_below_a_row0", 5, kFloat, 6, 5, {{3, 2}}, {1, 0.75, 1.5}, 0,
     {2.25, 1.5, 1.5, 1.5, 1.5, 1.5}},
    {"5x5_general_b_below_a_row1", 5, kFloat, 6, 5, {{3, 2}}, {1, 0.75, 1.5}, 1,
     {2.25, 1.5, 0.75, 1, 0.75, 1.5}},
    {"5x5_general_b_below_a_row2", 5, kFloat, 6, 5, {{3, 2}}, {1, 0.75, 1.5}, 2,
     {2.25, 1.5, 1, 0, 1, 1.5}},
    // One seed in the middle of 9x9: orthogonal, diagonal, knight, two
    // straight and two diagonal steps away.
    {"5x5_9x9_row4", 5, kAll, 9, 9, {{4, 4}}, {5, 7, 11}, 4, {20, 15, 10, 5, 0, 5, 10, 15, 20}},
    {"5x5_9x9_row3", 5, kAll, 9, 9, {{4, 4}}, {5, 7, 11}, 3, {21, 16, 11, 7, 5, 7, 11, 16, 21}},
    {"5x5_9x9_row2", 5, kAll, 9, 9, {{4, 4}}, {5, 7, 11}, 2, {22, 18, 14, 11, 10, 11, 14, 18, 22}},
    // The zig-zag two steps along the last row when b < a.
    {"3x3_a3_b1_last_row", 3, kAll, 6, 3, {{0, 2}}, {3, 1, 0}, 2, {0, 3, 2, 5, 4, 7}},
    // 5x5 weights that hand over: 1,2,3 is 1,2; 1,1,2 is 1,1; 1,3,5 is 1,3.
    {"5x5_1_2_3", 5, kAll, 7, 5, {{2, 1}}, {1, 2, 3}, 4, {5, 4, 3, 4, 5, 6, 7}},
    {"5x5_1_1_2", 5, kAll, 7, 5, {{2, 1}}, {1, 1, 2}, 4, {3, 3, 3, 3, 3, 3, 4}},
    {"5x5_1_3_5", 5, kAll, 7, 5, {{2, 1}}, {1, 3, 5}, 4, {5, 4, 3, 4, 5, 6, 7}},
};

class ChamferWorked : public ::testing::TestWithParam<std::tuple<Worked, bool, int>> {};

TEST_P(ChamferWorked, RowValues) {
  const auto& [c, vector, pad] = GetParam();
  oxv::simd::ScopedKernelChoice choice(vector);
  const Image im = seeded(c.w, c.h, {});
  Image src = im;
  for (auto [x, y] : c.seeds) src.px[size_t(y) * c.w + x] = 0;
  for (Form form : formsOf(c.forms)) {
    const Result r = run(c.mask, form, src, c.weights.data(), pad);
    ASSERT_EQ(r.status, StatusNoError) << formName(form);
    for (int x = 0; x < c.w; ++x)
      EXPECT_EQ(r.at(x, c.row, c.w), std::min(c.values[x], capOf(form)))
          << formName(form) << " x " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ChamferWorked,
                         ::testing::Combine(::testing::ValuesIn(kWorked), ::testing::Bool(),
                                            ::testing::Values(0, 5)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_vector" : "_plain") + "_pad" +
                                  std::to_string(std::get<2>(info.param));
                         });

// ---- no seed, all seeds, one pixel, lines ----------------------------------------

struct Shape {
  int w, h;
};
const Shape kShapes[] = {{1, 1}, {1, 7}, {9, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 3},
                         {3, 6}, {6, 6}, {17, 5}, {40, 9}};
// Weights reaching each route: cross, 8-neighbour, zig-zag; 5x5 hand-over,
// regular, general.
const std::vector<double> kRouteWeights[] = {{1, 2, 3}, {2, 3, 4}, {3, 1, 2},
                                             {5, 7, 11}, {3, 5, 2}, {1, 1, 2}};

TEST(ChamferEdges, NoSeedGivesTheTopValueAndAllSeedsZero) {
  for (int vector = 0; vector < 2; ++vector) {
    oxv::simd::ScopedKernelChoice choice(vector != 0);
    for (const Shape& s : kShapes)
      for (const auto& wt : kRouteWeights)
        for (int mask : {3, 5})
          for (Form form : kAllForms)
            for (uint8_t bg : {1, 7, 255}) {
              const Result r = run(mask, form, seeded(s.w, s.h, {}, bg), wt.data());
              ASSERT_EQ(r.status, StatusNoError);
              for (size_t i = 0; i < r.values.size(); ++i) {
                if (isFloat(form))
                  ASSERT_EQ(r.bits[i], 0x7F7FFFFFu) << s.w << "x" << s.h << " mask " << mask;
                else
                  ASSERT_EQ(r.values[i], capOf(form)) << formName(form) << " " << s.w << "x" << s.h;
              }
              Image zeros = seeded(s.w, s.h, {}, 0);
              const Result z = run(mask, form, zeros, wt.data());
              for (double v : z.values) ASSERT_EQ(v, 0.0);
            }
  }
}

TEST(ChamferEdges, LinesAddTheOrthogonalWeightOncePerPixel) {
  // One-pixel lines with seeds at both ends and in the middle: the k-th pixel
  // from the nearest seed holds a added k times, one after the other.
  const float a = 0.3f;
  for (int mask : {3, 5})
    for (bool column : {false, true}) {
      const int n = 23;
      Image im = column ? seeded(1, n, {{0, 0}, {0, 15}}) : seeded(n, 1, {{0, 0}, {15, 0}});
      const double fw[3] = {a, 0.42f, 0.7f};
      const Result r = run(mask, Form::k32f, im, fw);
      const int seeds[2] = {0, 15};
      for (int i = 0; i < n; ++i) {
        int k = n;
        for (int s : seeds) k = std::min(k, std::abs(i - s));
        float want = 0;
        for (int j = 0; j < k; ++j) want = want + a;
        EXPECT_EQ(float(r.values[i]), want) << "pixel " << i << " mask " << mask;
      }
      const double iw[3] = {70, 90, 100};
      for (Form form : {Form::k16u, Form::k8u, Form::k8uInPlace}) {
        const Result q = run(mask, form, im, iw);
        for (int i = 0; i < n; ++i) {
          int k = n;
          for (int s : seeds) k = std::min(k, std::abs(i - s));
          EXPECT_EQ(q.values[i], std::min(70.0 * k, capOf(form))) << formName(form) << " " << i;
        }
      }
    }
}

// ---- float rounding -----------------------------------------------------------------

TEST(ChamferFloat, GroupOfFourAddsMultiplesOfTheWeight) {
  // 9x3, seed (0,1), a = 0.3f, b = 0.42f: pixels 1..3 of row 1 are formed one
  // at a time (a, a + a, (a + a) + a); pixels 4..7 are a group with
  // L = d(3,1), so pixel 6 is L + a*3, not ((L + a) + a) + a.
  volatile float a = 0.3f, b = 0.42f;
  const float d1 = a, d2 = d1 + a, d3 = d2 + a;
  const float three = a * 3.0f;
  const float grouped6 = d3 + three;
  const float sequential6 = ((d3 + a) + a) + a;
  uint32_t g, s;
  std::memcpy(&g, &grouped6, 4);
  std::memcpy(&s, &sequential6, 4);
  ASSERT_EQ(g, s + 1) << "the example needs the group to round one unit higher";
  const float want[9] = {0, d1, d2, d3, d3 + a, d3 + (a + a), grouped6, d3 + a * 4.0f, 0};
  for (int vector = 0; vector < 2; ++vector) {
    oxv::simd::ScopedKernelChoice choice(vector != 0);
    const double w[3] = {a, b, 0};
    const Result r = run(3, Form::k32f, seeded(9, 3, {{0, 1}}), w);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(float(r.at(x, 1, 9)), want[x]) << "x " << x;
  }
}

TEST(ChamferFloat, KnightWeightHandsOverWithinARelativeTenthOfAMillionth) {
  // a = 1, b = 1.5: c = 2.5 and one unit below it hand over to the 3x3 work
  // (the knight's position (1,1) from the seed (3,2) reads b + a = 2.5);
  // two units below, the knight's move is taken.
  const float c0 = 2.5f, c1 = std::nextafter(c0, 0.0f), c2 = std::nextafter(c1, 0.0f);
  const struct {
    float c;
    float knight;
  } cases[] = {{c0, 2.5f}, {c1, 2.5f}, {c2, c2}};
  for (const auto& k : cases) {
    const double w[3] = {1, 1.5, k.c};
    const Result r = run(5, Form::k32f, seeded(6, 5, {{3, 2}}), w);
    EXPECT_EQ(float(r.at(1, 1, 6)), k.knight) << k.c;
    EXPECT_EQ(float(r.at(5, 3, 6)), k.knight) << k.c;
  }
  // 2.25 = 1.5 b' is of the general class; its values are still the chains'.
  const double g[3] = {1, 1.5, 2.25};
  const Result r = run(5, Form::k32f, seeded(6, 5, {{3, 2}}), g);
  EXPECT_EQ(r.at(1, 1, 6), 2.25);
  EXPECT_EQ(r.at(0, 0, 6), 3.75);
}

TEST(ChamferFloat, HugeWeightsGiveFltMaxNotInfinity) {
  // Every sum that would pass FLT_MAX is FLT_MAX, whatever the route.
  const float big[] = {std::ldexp(1.0f, 103), std::ldexp(1.0f, 120), FLT_MAX,
                       std::numeric_limits<float>::infinity()};
  for (int vector = 0; vector < 2; ++vector) {
    oxv::simd::ScopedKernelChoice choice(vector != 0);
    for (float v : big)
      for (int mask : {3, 5})
        for (const Shape& s : kShapes) {
          const double combos[][3] = {{v, v, v}, {1, v, v}, {v, 1, 1}, {2, 3, v}};
          for (const auto& wt : combos) {
            Image im = seeded(s.w, s.h, {{0, 0}});
            const Result r = run(mask, Form::k32f, im, wt);
            ASSERT_EQ(r.status, StatusNoError);
            const std::vector<double> ref = chainDistances(im, mask, wt);
            for (size_t i = 0; i < r.values.size(); ++i) {
              ASSERT_TRUE(std::isfinite(r.values[i])) << s.w << "x" << s.h << " " << v;
              if (ref[i] > FLT_MAX) ASSERT_EQ(r.bits[i], 0x7F7FFFFFu);
            }
          }
        }
  }
}

// ---- integer saturation -------------------------------------------------------------------

TEST(ChamferIntegers, WeightsAtAndAboveTheTopSaturate) {
  const Image im = seeded(7, 6, {{2, 3}});
  for (int mask : {3, 5})
    for (Form form : {Form::k8u, Form::k8uInPlace, Form::k16u}) {
      const double top = capOf(form);
      const double cases[][3] = {{top, top, top},
                                 {top + 45, top + 45, top + 45},
                                 {2147483647.0, 2147483647.0, 2147483647.0},
                                 {2147483647.0, 1, 2147483647.0}};
      for (const auto& wt : cases) {
        const Result r = run(mask, form, im, wt);
        ASSERT_EQ(r.status, StatusNoError);
        const std::vector<double> ref = chainDistances(im, mask, wt);
        for (size_t i = 0; i < r.values.size(); ++i)
          ASSERT_EQ(r.values[i], std::min(ref[i], top)) << formName(form) << " " << i;
      }
    }
}

TEST(ChamferIntegers, InPlaceEqualsTheSeparateDestination) {
  std::mt19937 rng(77);
  for (int n = 0; n < 40; ++n) {
    Image im{int(1 + rng() % 37), int(1 + rng() % 11), {}};
    im.px.resize(size_t(im.w) * im.h);
    for (auto& p : im.px) p = rng() % 5 == 0 ? 0 : uint8_t(rng());
    const double wt[3] = {double(1 + rng() % 9), double(1 + rng() % 13), double(1 + rng() % 20)};
    for (int mask : {3, 5}) {
      const Result a = run(mask, Form::k8u, im, wt, int(rng() % 4));
      const Result b = run(mask, Form::k8uInPlace, im, wt, int(rng() % 4));
      ASSERT_EQ(a.values, b.values);
    }
  }
}

}  // namespace

namespace {

// Long strips under 4 pixels across: chains that zig-zag across the strip
// all along it (b < a, or knight's moves cheaper than straight steps) come
// out as the shortest chains, in time linear in the strip's length.
TEST(ChamferEdges, LongStripsZigZag) {
#ifdef OXV_SANITIZE_BUILD
  const int n = 700;
#else
  const int n = 3000;
#endif
  const Shape strips[] = {{n, 2}, {n, 3}, {2, n}, {3, n}, {n, 1}, {1, n}, {n, 4}, {4, n}};
  const std::vector<double> weights[] = {{3, 1, 3}, {3, 5, 2}, {10, 3, 12}, {4, 7, 5}};
  for (const Shape& s : strips)
    for (const auto& wt : weights)
      for (int mask : {3, 5})
        for (Form form : {Form::k16u, Form::k32f, Form::k8u}) {
          Image im = seeded(s.w, s.h, {{0, 0}, {s.w - 1, s.h - 1}});
          const Result r = run(mask, form, im, wt.data());
          ASSERT_EQ(r.status, StatusNoError);
          const std::vector<double> ref = chainDistances(im, mask, wt.data());
          for (size_t i = 0; i < ref.size(); ++i) {
            const double e = expected(form, ref[i]);
            if (isFloat(form))
              ASSERT_NEAR(r.values[i], e, 1e-5 * e) << s.w << "x" << s.h << " mask " << mask;
            else
              ASSERT_EQ(r.values[i], e) << formName(form) << " " << s.w << "x" << s.h << " mask "
                                        << mask << " pixel " << i;
          }
        }
}

}  // namespace
