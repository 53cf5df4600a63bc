// Layer down, 16u: the whole operation against the plain model, the check
// order, the decided faults and in-place calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/simd.h"
#include "layer_down_run_util.h"
#include "mxcsr.h"

namespace {

using namespace pyrtest;

// The kernels are symmetric and of odd length, as modelSmooth16u needs: it reads the centre and
// the right half only.
const std::vector<double> k121 = {1, 2, 1};
const std::vector<double> k14641 = {1, 4, 6, 4, 1};
// Kernels of 7 and 9 taps reach the model's general branch, with centre-first sums and the integer
// tail, when both sides are larger.
const std::vector<double> k7 = {1, 6, 15, 20, 15, 6, 1};
const std::vector<double> k9 = {1, 3, 8, 14, 17, 14, 8, 3, 1};
// The negative outer taps push results below 0 and above 65535, so the final clamp matters.
const std::vector<double> kNeg = {-1, 3, -1};
const std::vector<double> kNeg5 = {-1, 2, 6, 2, -1};
// Normalised to 8192, 10240, -32768, 10240, 8192: pair products beyond 2^31
// wrap in the sums.
const std::vector<double> kWrap = {4, 5, -16, 5, 4};

// taps points to one of the kernels above and owns nothing. lo and hi bound the random pixels,
// which are truncated to integers, so 0 and 4 give values 0 to 3.
struct Case {
  int64_t w, h;
  int32_t ch;
  const std::vector<double>* taps;
  float rate;
  double lo = 0, hi = 65535;
};

// Runs one case through the export (plain or vector kernels) and the model.
void expectModel(const Case& c, bool vector, uint32_t seed, int64_t srcPad = 0, int64_t dstPad = 0) {
  SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " C" << c.ch << " k" << c.taps->size()
                                    << " rate " << c.rate << (vector ? " vector" : " plain")
                                    << " pad " << srcPad << "/" << dstPad);
  // Stays in force until the function returns, so the spec is laid and run under the same choice.
  oxv::simd::ScopedKernelChoice choice(vector);
  const Form f = form16u(c.ch);
  LaidSpec s = laySpec(f, c.w, c.h, c.rate, *c.taps);
  // A failed ASSERT leaves this function but not the caller's loop, so later cases still run.
  ASSERT_GE(s.status, 0);
  const Image<uint16_t> src = randomImage<uint16_t>(c.w, c.h, c.ch, seed, c.lo, c.hi);
  const ImageSize d = downOf(c.w, c.h, c.rate);
  // A pad is in bytes on top of the tight row, 2 bytes per element: 33 pixels of 3 channels with
  // pad 30 give a step of 228. Zero asks for a tight plane.
  auto sp = toPlane(src, srcPad > 0 ? c.w * c.ch * 2 + srcPad : 0);
  oxvtest::GuardedPlane<uint16_t> dst(d.width, d.height, c.ch, dstPad > 0 ? d.width * c.ch * 2 + dstPad : 0);
  ASSERT_EQ(layerDown16u(c.ch, sp.data(), sp.step32(),
                         ImageSize{static_cast<int32_t>(c.w), static_cast<int32_t>(c.h)}, dst.data(),
                         dst.step32(), d, s.spec),
            StatusNoError);
  // The model takes its taps from the laid spec, so this compares the run and not the kernel's
  // normalisation.
  const Image<uint16_t> want = model16u(src, copyAsInt(f, s), c.rate, d.width, d.height);
  EXPECT_EQ(dst.pixels(), want.v);
  EXPECT_TRUE(dst.canariesIntact());
}

std::vector<Case> modelCases() {
  std::vector<Case> cases;
  // Every path: small (k >= w or h), normal, halving at rate 2, interpolation.
  const std::vector<double>* kernels[] = {&k121, &k14641, &k7, &k9, &kNeg, &kNeg5};
  const float rates[] = {2.0f, 1.5f, 1.1f, 3.7f, 10.0f};
  // Widths 24 and 25 sit on both sides of the model's group-of-eight limit: one channel leaves 0
  // or 1 tail elements, three channels 0 or 3. Sides no longer than the kernel take the
  // repeated-reflection path.
  const int64_t sizes[][2] = {{1, 1},  {2, 2},   {1, 9},   {9, 1},  {3, 3},   {4, 4},  {5, 6},
                              {8, 8},  {10, 4},  {11, 13}, {24, 4}, {25, 4},  {25, 3}, {26, 5},
                              {33, 9}, {40, 17}, {67, 12}, {70, 7}, {4, 30}, {13, 40}};
  for (int32_t ch : {1, 3})
    for (const auto* k : kernels)
      for (float r : rates)
        for (const auto& sz : sizes) cases.push_back({sz[0], sz[1], ch, k, r});
  return cases;
}

TEST(LayerDown16u, MatchesTheModel) {
  uint32_t seed = 1;
  // Plain and vector runs get different seeds, so each is compared with the model and not with the
  // other. Seeds are fixed by position; inserting a case changes the images of those after it.
  for (const Case& c : modelCases())
    for (bool vector : {false, true}) expectModel(c, vector, seed++);
}

TEST(LayerDown16u, MatchesTheModelUnderEveryRoundingMode) {
  // Values whose vertical sums land on halves often (small values, the
  // 1-2-1 and 1-4-6-4-1 kernels), and the wrapping kernel.
  const Case cases[] = {{10, 4, 1, &k121, 2.0f, 0, 4},  {37, 9, 1, &k121, 1.5f, 0, 4},
                        {21, 8, 3, &k14641, 2.0f, 0, 8}, {30, 11, 3, &k7, 1.3f, 0, 16},
                        {29, 7, 1, &kWrap, 2.0f},        {29, 7, 3, &kWrap, 1.7f},
                        {12, 12, 1, &k9, 2.0f},          {5, 40, 3, &k9, 1.2f}};
  uint32_t seed = 100;
  for (auto mode : oxvtest::kAllRoundingModes) {
    // The guard has to cover the whole of expectModel, because the model's own fma and nearbyint
    // calls must round in the same mode as the library.
    auto guard = oxvtest::ScopedMxcsr::rounding(mode);
    for (const Case& c : cases)
      for (bool vector : {false, true}) expectModel(c, vector, seed++);
  }
}

TEST(LayerDown16u, StepsWiderThanRows) {
  const Case cases[] = {{33, 9, 1, &k14641, 2.0f}, {33, 9, 3, &k14641, 1.5f}, {6, 3, 3, &k7, 2.0f},
                        {40, 10, 1, &k7, 2.0f}};
  uint32_t seed = 500;
  for (const Case& c : cases)
    for (bool vector : {false, true}) {
      // Source and destination pads differ, so swapped steps would show. A pad of 2 bytes is one
      // element, which leaves a three-channel step that is no multiple of the pixel size.
      expectModel(c, vector, seed++, 2, 6);
      expectModel(c, vector, seed++, 30, 2);
    }
}

TEST(LayerDown16u, WrappingSumsAndExtremes) {
  // A checkerboard of 0 and 65535 makes the wrapping kernel's sums pass
  // 2^31; the model reduces them mod 2^32 as the kernels must.
  for (int32_t ch : {1, 3})
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      const Form f = form16u(ch);
      for (const auto* taps : {&kWrap, &kNeg, &k14641})
        for (float rate : {2.0f, 1.5f}) {
          // Rows of 31 or 93 elements leave 7 or 5 after the last group of eight, so both rounding
          // rules are used.
          LaidSpec s = laySpec(f, 31, 9, rate, *taps);
          ASSERT_GE(s.status, 0);
          Image<uint16_t> src{31, 9, ch, {}};
          // The board alternates by pixel, with equal channels. Mirroring keeps the parity of a
          // coordinate, so the pattern continues unbroken past the borders.
          for (int64_t y = 0; y < 9; ++y)
            for (int64_t e = 0; e < 31 * ch; ++e)
              src.v.push_back(((e / ch + y) % 2) ? 65535 : 0);
          const ImageSize d = downOf(31, 9, rate);
          auto sp = toPlane(src);
          oxvtest::GuardedPlane<uint16_t> dst(d.width, d.height, ch);
          ASSERT_EQ(layerDown16u(ch, sp.data(), sp.step32(), ImageSize{31, 9}, dst.data(),
                                 dst.step32(), d, s.spec),
                    StatusNoError);
          EXPECT_EQ(dst.pixels(), model16u(src, copyAsInt(f, s), rate, d.width, d.height).v)
              << "C" << ch << " k" << taps->size() << " rate " << rate << " vector " << vector;
        }
    }
}

}  // namespace
