// Every route of every chamfer export against the shortest-path reference on
// random regions, seeds and weights: integers identical, 32f within the
// rounding of its sums.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "chamfer_test_util.h"
#include "frame/simd.h"

using namespace chamfertest;

namespace {

// Weight sets that reach every route: 3x3 cross (b >= 2a), zig-zag (b < a),
// 8-neighbour; 5x5 hand-over, regular and general classes, corner cases.
struct WeightDraw {
  const char* name;
  double lo, hi;       // range of each weight
  bool integer;
};

// Integer draws are floored, so the range 1 to 4 yields 1, 2 or 3. Float draws pass through float
// first: run() narrows its weights to float, and the double reference must add up exactly the same
// values.
std::vector<double> drawWeights(std::mt19937& rng, bool integer, double lo, double hi) {
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> w(3);
  for (double& v : w) v = integer ? std::floor(u(rng)) : double(float(u(rng)));
  return w;
}

// A seedShare of 0 gives no seed at all, because u never falls below 0 and the other pixels are
// drawn from 1 to 255.
Image randomImage(std::mt19937& rng, int w, int h, double seedShare) {
  Image im{w, h, std::vector<uint8_t>(size_t(w) * h)};
  std::uniform_real_distribution<double> u(0, 1);
  std::uniform_int_distribution<int> v(1, 255);
  for (auto& p : im.px) p = u(rng) < seedShare ? 0 : uint8_t(v(rng));
  return im;
}

// Relative tolerance of the float sums: one rounding per step of a chain.
double floatTolerance(int w, int h) { return std::max(1e-6, (w + h) * std::ldexp(1.0, -24)); }

// A failed ASSERT returns from this helper only, so a caller that loops has to test
// HasFatalFailure() itself.
void compareWithReference(int mask, Form form, const Image& im, const std::vector<double>& wt,
                          const std::string& what) {
  const Result r = run(mask, form, im, wt.data());
  ASSERT_EQ(r.status, StatusNoError) << what;
  const std::vector<double> ref = chainDistances(im, mask, wt.data());
  // The 1e-6 floor holds up to w + h = 16; from 17 on the per-step term is larger, reaching about
  // 8.3e-6 for a 70x70 region.
  const double tol = floatTolerance(im.w, im.h);
  for (int i = 0; i < im.w * im.h; ++i) {
    const double e = expected(form, ref[i]);
    // The bound is relative, so a seed, where e is 0, must come out as exactly 0.
    if (isFloat(form)) {
      ASSERT_LE(std::fabs(r.values[i] - e), tol * e)
          << what << " pixel " << i % im.w << "," << i / im.w << " got " << r.values[i]
          << " want " << e;
    } else {
      ASSERT_EQ(r.values[i], e) << what << " pixel " << i % im.w << "," << i / im.w;
    }
  }
}

struct SweepCase {
  int mask;
  // Both bounds are inclusive, and width and height are drawn independently between them.
  int minSide, maxSide;
  int images;
};

class ChamferReference : public ::testing::TestWithParam<std::tuple<SweepCase, bool>> {};

TEST_P(ChamferReference, RandomRegionsSeedsAndWeights) {
  const auto [sc, vector] = GetParam();
  oxv::simd::ScopedKernelChoice choice(vector);
  // The kernel choice is part of the seed, so the plain and vector runs of a sweep see different
  // cases. Their bitwise agreement is checked by ChamferKernels below.
  std::mt19937 rng(1234 + sc.mask * 7 + sc.maxSide + vector);
  std::uniform_int_distribution<int> side(sc.minSide, sc.maxSide);
  std::uniform_int_distribution<int> pick(0, 7);
  // Weight ranges: integer and float, narrow (near the standard sets) and
  // wide (any class), large (saturation of 8u).
  for (int n = 0; n < sc.images; ++n) {
    const int w = side(rng), h = side(rng);
    const double share = std::array<double, 4>{0.0, 0.02, 0.1, 0.5}[n % 4];
    Image im = randomImage(rng, w, h, share);
    // Every fourth image has share 0. Of these, n = 0, 8, 16 get a single seed, while n = 4, 12,
    // 20 stay empty and must hold the form's top value everywhere.
    if (share == 0.0 && n % 8 == 0) im.px[rng() % im.px.size()] = 0;  // one seed
    for (int k = 0; k < 3; ++k) {
      const int kind = pick(rng);
      std::vector<double> iwt, fwt;
      switch (kind) {
        case 0: iwt = drawWeights(rng, true, 1, 4); fwt = drawWeights(rng, false, 0.25, 3); break;
        case 1: iwt = drawWeights(rng, true, 1, 12); fwt = drawWeights(rng, false, 0.5, 8); break;
        case 2: iwt = drawWeights(rng, true, 5, 60); fwt = drawWeights(rng, false, 0.1, 40); break;
        case 3: iwt = drawWeights(rng, true, 40, 300); fwt = drawWeights(rng, false, 1, 1000); break;
        case 4: iwt = {5, 7, 11}; fwt = {1, 1.4f, 2.1969f}; break;
        // One integer step here already exceeds 255, and two steps of 39999 exceed 65535, so both
        // integer caps are reached.
        case 5: iwt = drawWeights(rng, true, 2000, 40000); fwt = drawWeights(rng, false, 1e3, 1e6); break;
        // The knight's move costs less than one straight step, so the cheapest chain to a direct
        // neighbour can be a detour.
        case 6: iwt = {3, 5, 2}; fwt = {3, 5, 2}; break;
        default: {
          // c just around a + b' and b just around a and 2a.
          const double a = 1 + rng() % 6, b = a + double(int(rng() % 5) - 2) + (rng() % 2) * a;
          const double bb = std::max(1.0, b);
          // With a = 3 and bb = 7, c is 3 + 6 plus -1, 0 or 1, so 8 to 10. The smallest case, a =
          // bb = 1, still gives c >= 1.
          iwt = {a, bb, a + std::min(bb, 2 * a) + double(int(rng() % 3) - 1)};
          fwt = iwt;
          break;
        }
      }
      for (Form form : kAllForms) {
        const auto& wt = isFloat(form) ? fwt : iwt;
        const std::string what = std::string(formName(form)) + " mask " +
                                 std::to_string(sc.mask) + " " + std::to_string(w) + "x" +
                                 std::to_string(h) + " weights " + std::to_string(wt[0]) + "," +
                                 std::to_string(wt[1]) + "," + std::to_string(wt[2]);
        compareWithReference(sc.mask, form, im, wt, what);
        // Stops at the first failing form; otherwise the loops would go on and report the same
        // fault for many more cases.
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

#ifdef OXV_SANITIZE_BUILD
// Sanitizer builds run a quarter of the images, for example 60 instead of 240 per small sweep.
constexpr int kScale = 1;
#else
constexpr int kScale = 4;
#endif

INSTANTIATE_TEST_SUITE_P(
    Sweeps, ChamferReference,
    ::testing::Combine(::testing::Values(SweepCase{3, 1, 9, 60 * kScale},
                                         SweepCase{5, 1, 9, 60 * kScale},
                                         SweepCase{3, 10, 24, 8 * kScale},
                                         SweepCase{5, 10, 24, 8 * kScale},
                                         SweepCase{3, 30, 70, 2 * kScale},
                                         SweepCase{5, 30, 70, 2 * kScale}),
                       ::testing::Bool()),
    [](const auto& info) {
      // The name must be unique and made of letters, digits and underscores, as in
      // mask3_1to9_vector.
      const SweepCase& s = std::get<0>(info.param);
      return "mask" + std::to_string(s.mask) + "_" + std::to_string(s.minSide) + "to" +
             std::to_string(s.maxSide) + (std::get<1>(info.param) ? "_vector" : "_plain");
    });

}  // namespace

namespace {

// The vector kernels give the plain kernels' bits on every form and route,
// for widths around each vector length and its remainders.
TEST(ChamferKernels, VectorKernelsGiveThePlainBits) {
  std::mt19937 rng(2024);
  const std::vector<double> sets[] = {{1, 2, 3},         {1, 1, 2},      {0.955f, 1.3693f, 2},
                                      {1, 1.4f, 2.1969f}, {5, 7, 11},    {0.3f, 0.42f, 0.7f},
                                      {3, 1, 2},         {200, 250, 300}, {3, 5, 2}};
  // Takes every width from 1 to 40, then 47, 54, 61, 68 and 75.
  for (int w = 1; w <= 75; w += (w < 40 ? 1 : 7))
    for (int h : {1, 2, 5, 9}) {
      for (double share : {0.003, 0.05, 0.3}) {
        Image im = randomImage(rng, w, h, share);
        const auto& fwt = sets[rng() % std::size(sets)];
        std::vector<double> iwt;
        // Rounding alone could give a weight of 0, so the result is raised to 1: {0.3, 0.42, 0.7}
        // becomes {1, 1, 1}.
        for (double v : fwt) iwt.push_back(std::max(1.0, std::round(v)));
        for (int mask : {3, 5})
          for (Form form : kAllForms) {
            const auto& wt = isFloat(form) ? fwt : iwt;
            Result plain, vec;
            {
              oxv::simd::ScopedKernelChoice c(false);
              // Each run draws its own row padding of 0 to 2 elements, so the comparison also
              // shows that results do not depend on the steps.
              plain = run(mask, form, im, wt.data(), int(rng() % 3));
            }
            {
              oxv::simd::ScopedKernelChoice c(true);
              vec = run(mask, form, im, wt.data(), int(rng() % 3));
            }
            ASSERT_EQ(plain.status, StatusNoError);
            // Floats are compared as bit patterns, which is stricter than ==, since that treats 0
            // and -0 as equal.
            if (isFloat(form))
              ASSERT_EQ(plain.bits, vec.bits) << w << "x" << h << " mask " << mask;
            else
              ASSERT_EQ(plain.values, vec.values) << formName(form) << " " << w << "x" << h;
          }
      }
    }
}

}  // namespace
