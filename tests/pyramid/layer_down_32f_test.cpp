// Layer down, 32f one channel: the exports (32- and 64-bit sizes) against
// the smoothing model and the resampling model, every path (halving at rate
// 2, the two stages, the small image); the two forms alike; the codes of
// the 32f checks; in place; cv::pyrDown as a peer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fake_core.h"
#include "frame/simd.h"
#include "layer_down_run_util.h"
#include "mxcsr.h"
#include "smooth_32f_model.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace pyrtest;

std::vector<double> kernelOf(int32_t k) {
  if (k == 5) return {1, 4, 6, 4, 1};
  std::vector<double> t;
  for (int32_t i = 0; i < k; ++i) t.push_back(1.0 + (k / 2 - std::abs(i - k / 2)) * 2.5);
  return t;
}

// The model's destination: smoothing (normal or small path) and resampling.
// (The small path of the 64-bit form sums its taps in order.)
Image<float> model32f(const Image<float>& src, const LaidSpec& s, float rate, int64_t DW, int64_t DH,
                      bool sizesL = false) {
  const std::vector<float> copy = copyAsFloat(sizesL ? k32fC1L : k32fC1, s);
  const int32_t k = static_cast<int32_t>(copy.size());
  Plane<float> p{src.w, src.h, 1, {}};
  if (k < src.w && k < src.h) {
    const SpecFields f = readSpec(sizesL ? k32fC1L : k32fC1, s.mem.data());
    const ContextFields c = readContext(sizesL ? k32fC1L : k32fC1, f.context);
    const Taps32fModel T{reinterpret_cast<const float*>(c.halfTaps), reinterpret_cast<const float*>(c.allTapsF32x8), k};
    p.v = modelSmooth32f([&](int64_t r) { return src.v.data() + r * src.w; }, src.w, src.h, T);
  } else {
    p = modelSmoothSmall<float, float, float>(src, copy, !sizesL);
  }
  return modelResample<float>(p, DW, DH, rate);
}

StatusCode run(bool sizesL, const float* src, int64_t srcStep, int64_t w, int64_t h, float* dst,
               int64_t dstStep, int64_t dw, int64_t dh, void* spec) {
  if (sizesL) {
    const ImageSizeL s{w, h}, d{dw, dh};
    return oxviPyramidLayerDown_32f_C1R_L(src, srcStep, &s, dst, dstStep, &d,
                                          static_cast<PyramidLayerDownSpecL*>(spec));
  }
  return oxviPyramidLayerDown_32f_C1R(src, int32_t(srcStep), ImageSize{int32_t(w), int32_t(h)}, dst,
                                      int32_t(dstStep), ImageSize{int32_t(dw), int32_t(dh)},
                                      static_cast<PyramidLayerDownSpec*>(spec));
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

TEST(LayerDown32f, MatchesTheModel) {
  const int64_t sizes[][2] = {{4, 4},  {6, 7},  {9, 6},   {17, 9},  {22, 23}, {40, 41},
                              {43, 16}, {64, 64}, {101, 37}, {130, 10}, {173, 6}, {8, 200}, {3, 50}};
  const float rates[] = {2.0f, 1.5f, 2.7f};
  uint32_t seed = 1;
  for (int32_t k : {3, 5, 7, 13})
    for (const auto& sz : sizes)
      for (float rate : rates)
        for (bool sizesL : {false, true}) {
          const int64_t w = sz[0], h = sz[1];
          const Form f = sizesL ? k32fC1L : k32fC1;
          LaidSpec s = laySpec(f, w, h, rate, kernelOf(k), 8);
          ASSERT_EQ(s.status, StatusNoError);
          const Image<float> im = randomImage<float>(w, h, 1, seed++, -300.0, 300.0);
          const ImageSize d = downOf(w, h, rate);
          const Image<float> want = model32f(im, s, rate, d.width, d.height, sizesL);
          for (bool vector : {false, true}) {
            oxv::simd::ScopedKernelChoice choice(vector);
            for (int64_t pad : {int64_t{0}, int64_t{12}}) {
              auto sp = toPlane(im, pad > 0 ? w * 4 + pad : 0);
              oxvtest::GuardedPlane<float> dst(d.width, d.height, 1, pad > 0 ? d.width * 4 + 2 * pad : 0);
              ASSERT_EQ(run(sizesL, sp.data(), sp.step(), w, h, dst.data(), dst.step(), d.width, d.height, s.spec),
                        StatusNoError);
              EXPECT_TRUE(sameBits(dst.pixels(), want.v))
                  << w << "x" << h << " k " << k << " rate " << rate << " L " << sizesL << " vector " << vector
                  << " pad " << pad;
              EXPECT_TRUE(dst.canariesIntact());
            }
          }
        }
}

// Halving of im (the layer-down state s laid out for it, rate 2) under every cache answer
// (failing, zero, tiny, huge), plain and vector kernels, for each pair of
// source and destination steps in bytes (0: the row's bytes; the last
// source row ends at a guard page): the model's bytes, the destination's
// canaries intact.
void expectHalvingUnderEveryCache(bool sizesL, const Image<float>& im, const LaidSpec& s,
                                  const std::vector<std::pair<int64_t, int64_t>>& steps, const std::string& what) {
  const int64_t w = im.w, h = im.h;
  const ImageSize d = downOf(w, h, 2.0f);
  const Image<float> want = model32f(im, s, 2.0f, d.width, d.height, sizesL);
  for (const oxvtest::FakeCache& cache : oxvtest::kCacheScenarios) {
    oxvtest::ScopedFakeCache scoped(cache);
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      for (const auto& [srcStep, dstStep] : steps) {
        auto sp = toPlane(im, srcStep);
        oxvtest::GuardedPlane<float> dst(d.width, d.height, 1, dstStep);
        ASSERT_EQ(run(sizesL, sp.data(), sp.step(), w, h, dst.data(), dst.step(), d.width, d.height, s.spec),
                  StatusNoError);
        EXPECT_TRUE(sameBits(dst.pixels(), want.v))
            << what << " L " << sizesL << " cache " << cache.status << "/" << cache.sizeBytes << " vector "
            << vector << " steps " << srcStep << "/" << dstStep;
        EXPECT_TRUE(dst.canariesIntact());
      }
    }
  }
}

// Halving where the source and destination outgrow half the reported cache
// writes the destination past the cache: the same bytes as the model under
// every cache answer, on odd sizes whose last row and column end the
// halving, destination rows starting at every alignment (steps of odd float
// counts) and rows shorter than one line.
TEST(LayerDown32f, HalvingPastTheCacheMatchesTheModel) {
  const int64_t sizes[][2] = {{9, 6}, {23, 21}, {37, 9}, {61, 40}, {130, 11}, {333, 17}, {1100, 9}, {1301, 14}};
  uint32_t seed = 300;
  for (int32_t k : {3, 5, 7, 13})
    for (const auto& sz : sizes)
      for (bool sizesL : {false, true}) {
        const int64_t w = sz[0], h = sz[1];
        if (k >= w || k >= h) continue;
        LaidSpec s = laySpec(sizesL ? k32fC1L : k32fC1, w, h, 2.0f, kernelOf(k), 8);
        ASSERT_EQ(s.status, StatusNoError);
        const Image<float> im = randomImage<float>(w, h, 1, seed++, -300.0, 300.0);
        const int64_t dw = downOf(w, h, 2.0f).width;
        expectHalvingUnderEveryCache(sizesL, im, s, {{0, 0}, {0, dw * 4 + 4}, {0, dw * 4 + 28}},
                                     std::to_string(w) + "x" + std::to_string(h) + " k " + std::to_string(k));
      }
}

// Halving with 5 taps across the widths where the row pass's vector steps
// begin, end and leave tails (each width from 18 to 49 and around the
// multiples of 16 and 64 columns), source and destination rows starting at
// every float alignment (steps one float longer than the row, and seven),
// under every cache answer (the source past half the cache takes the form
// that requests rows ahead): the model's bytes.
TEST(LayerDown32f, Halving5TapsEveryWidthAndAlignment) {
  std::vector<int64_t> widths;
  for (int64_t w = 18; w <= 49; ++w) widths.push_back(w);
  for (int64_t w : {63, 64, 65, 66, 127, 130, 131, 257}) widths.push_back(w);
  uint32_t seed = 700;
  for (int64_t w : widths)
    for (bool sizesL : {false, true}) {
      const int64_t h = 19;
      LaidSpec s = laySpec(sizesL ? k32fC1L : k32fC1, w, h, 2.0f, kernelOf(5), 8);
      ASSERT_EQ(s.status, StatusNoError);
      const Image<float> im = randomImage<float>(w, h, 1, seed++, -300.0, 300.0);
      const int64_t dw = downOf(w, h, 2.0f).width;
      std::vector<std::pair<int64_t, int64_t>> steps;
      for (int64_t pad : {0, 1, 7}) steps.emplace_back((w + pad) * 4, (dw + pad) * 4);
      expectHalvingUnderEveryCache(sizesL, im, s, steps, std::to_string(w) + "x" + std::to_string(h));
    }
}

TEST(LayerDown32f, MatchesTheModelUnderEveryRoundingMode) {
  const struct {
    int64_t w, h;
    int32_t k;
    float rate;
  } cases[] = {{40, 12, 3, 2.0f}, {37, 9, 5, 2.0f}, {37, 9, 5, 1.5f}, {45, 20, 9, 2.0f}, {30, 30, 33, 2.0f}};
  uint32_t seed = 50;
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto guard = oxvtest::ScopedMxcsr::rounding(mode);
    for (const auto& c : cases) {
      LaidSpec s = laySpec(k32fC1, c.w, c.h, c.rate, kernelOf(c.k), 8);
      const Image<float> im = randomImage<float>(c.w, c.h, 1, seed++, -1.0, 1.0);
      const ImageSize d = downOf(c.w, c.h, c.rate);
      const Image<float> want = model32f(im, s, c.rate, d.width, d.height);
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        auto sp = toPlane(im);
        oxvtest::GuardedPlane<float> dst(d.width, d.height, 1);
        ASSERT_EQ(run(false, sp.data(), sp.step(), c.w, c.h, dst.data(), dst.step(), d.width, d.height, s.spec),
                  StatusNoError);
        EXPECT_TRUE(sameBits(dst.pixels(), want.v)) << c.w << "x" << c.h << " k " << c.k << " mode " << mode;
      }
    }
  }
}

// The codes the 32f members add (step alignment) and the 64-bit export's
// size records, in the check order.
TEST(LayerDown32f, Checks) {
  LaidSpec s = laySpec(k32fC1, 20, 10, 2.0f, kernelOf(5), 8);
  LaidSpec sl = laySpec(k32fC1L, 20, 10, 2.0f, kernelOf(5), 8);
  LaidSpec s16 = laySpec(k16uC1, 20, 10, 2.0f, kernelOf(5), 8);
  std::vector<float> src(20 * 10 + 8), dst(10 * 5 + 8);
  const ImageSize r{20, 10}, d{10, 5};
  auto* sp = static_cast<PyramidLayerDownSpec*>(s.spec);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R(nullptr, 80, r, dst.data(), 40, d, sp), StatusNullPointer);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R(src.data(), 79, r, dst.data(), 40, d, sp), StatusStepError);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R(src.data(), 82, r, dst.data(), 40, d, sp), StatusStepAlignmentError);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R(src.data(), 80, r, dst.data(), 42, d, sp), StatusStepAlignmentError);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R(src.data(), 80, r, dst.data(), 40, ImageSize{10, 6}, sp), StatusSizeError);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R(src.data(), 80, r, dst.data(), 40, d,
                                         static_cast<PyramidLayerDownSpec*>(s16.spec)),
            StatusBadArgument);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R(src.data(), 80, r, dst.data(), 40, d, sp), StatusNoError);

  auto* spl = static_cast<PyramidLayerDownSpecL*>(sl.spec);
  const ImageSizeL rl{20, 10}, dl{10, 5};
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R_L(src.data(), 80, nullptr, dst.data(), 40, &dl, spl), StatusNullPointer);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R_L(src.data(), 80, &rl, dst.data(), 40, nullptr, spl), StatusNullPointer);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R_L(src.data(), 80, &rl, nullptr, 40, &dl, spl), StatusNullPointer);
  // The low 32 bits of the steps are tested for alignment.
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R_L(src.data(), 80 + (int64_t{1} << 32) + 2, &rl, dst.data(), 40, &dl, spl),
            StatusStepAlignmentError);
  const ImageSizeL big{int64_t{1} << 40, 10};
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R_L(src.data(), int64_t{1} << 42, &big, dst.data(), 40, &dl, spl),
            StatusSizeError);
  EXPECT_EQ(oxviPyramidLayerDown_32f_C1R_L(src.data(), 80, &rl, dst.data(), 40, &dl, spl), StatusNoError);
}

// The destination inside the source gives the out-of-place bytes on every
// path (the halving path only runs apart from the source).
TEST(LayerDown32f, InPlaceGivesTheOutOfPlaceBytes) {
  const struct {
    int64_t w, h;
    float rate;
    int32_t k;
  } cases[] = {{37, 21, 2.0f, 5}, {37, 21, 1.5f, 3}, {30, 12, 2.0f, 7}, {3, 40, 2.0f, 5}};
  for (const auto& c : cases)
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      LaidSpec s = laySpec(k32fC1, c.w, c.h, c.rate, kernelOf(c.k), 8);
      const ImageSize d = downOf(c.w, c.h, c.rate);
      const Image<float> im = randomImage<float>(c.w, c.h, 1, 21, -5.0, 5.0);
      for (int variant = 0; variant < 3; ++variant) {
        auto sp = toPlane(im), ref = toPlane(im);
        oxvtest::GuardedPlane<float> out(d.width, d.height, 1);
        ASSERT_EQ(run(false, ref.data(), ref.step(), c.w, c.h, out.data(), out.step(), d.width, d.height, s.spec),
                  StatusNoError);
        float* dst = variant == 0 ? sp.data() : variant == 1 ? sp.row(1) : sp.data() + 1;
        ASSERT_EQ(run(false, sp.data(), sp.step(), c.w, c.h, dst, sp.step(), d.width, d.height, s.spec),
                  StatusNoError);
        for (int64_t y = 0; y < d.height; ++y)
          ASSERT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(dst) + y * sp.step(), out.row(y), size_t(d.width) * 4), 0)
              << c.w << "x" << c.h << " rate " << c.rate << " variant " << variant << " row " << y;
      }
    }
}

#ifdef OXV_HAVE_OPENCV
// cv::pyrDown (1-4-6-4-1, reflected border, every second pixel of every
// second row) as an independent peer, within 1e-5 of the value range.
TEST(LayerDown32fPeer, OpenCvPyrDown) {
  const int64_t sizes[][2] = {{640, 480}, {333, 97}, {64, 9}, {31, 40}, {7, 7}};
  for (const auto& sz : sizes)
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      const int64_t w = sz[0], h = sz[1];
      Image<float> im{w, h, 1, {}};
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
          im.v.push_back(static_cast<float>(100.0 * std::sin(0.07 * x) * std::cos(0.05 * y) +
                                            ((x / 17 + y / 13) % 5 == 0 ? 150.0 : 0.0)));
      LaidSpec s = laySpec(k32fC1, w, h, 2.0f, {1, 4, 6, 4, 1}, 8);
      const ImageSize d = downOf(w, h, 2.0f);
      auto sp = toPlane(im);
      oxvtest::GuardedPlane<float> dst(d.width, d.height, 1);
      ASSERT_EQ(run(false, sp.data(), sp.step(), w, h, dst.data(), dst.step(), d.width, d.height, s.spec),
                StatusNoError);
      const cv::Mat src(int(h), int(w), CV_32F, im.v.data());
      cv::Mat ref;
      cv::pyrDown(src, ref, cv::Size(d.width, d.height), cv::BORDER_REFLECT_101);
      const std::vector<float> got = dst.pixels();
      EXPECT_LE(worstDifference(got, ref, d, 1), 1e-5 * 250.0) << w << "x" << h << " vector " << vector;
    }
}
#endif

}  // namespace
