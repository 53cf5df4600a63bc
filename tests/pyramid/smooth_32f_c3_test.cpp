// 32f three-channel smoothing kernels: the kernels (plain and vector)
// against the model of smooth_32f_model.h bit for bit at the widths where
// the float rules switch, under every rounding mode; the worked rows;
// channel isolation; non-finite samples; the layer down through its export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "fake_core.h"
#include "frame/simd.h"
#include "mxcsr.h"
#include "smooth_32f_test_util.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace pyrtest;

#ifdef OXV_SANITIZE_BUILD
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

Kernel32 kernelC3(int32_t k) {
  return k == 3 ? &pyramidDownSmooth3_32f_C3R : k == 5 ? &pyramidDownSmooth5_32f_C3R
                                                       : &pyramidDownSmoothAny_32f_C3R;
}

struct WidthCase {
  int32_t k;
  std::vector<int64_t> widths;  // pixels
};

// 3 taps: narrow to 8, wide from 9, the first vertical blocks past 128
// floats (43, 50, 60); 5 taps: the one narrow width and odd ones; any size:
// the single-float interior (W < k + half), the two ends rounded
// differently (13, 45), the sixteen-lane blocks (33, 35, 45).
const WidthCase kWidthCases[] = {
    {3, {4, 5, 8, 9, 10, 21, 43, 50, 60}},
    {5, {6, 7, 9, 11, 16, 20, 45}},
    {7, {8, 9, 10, 11, 23}},
    {9, {10, 12, 13, 20}},
    {13, {14, 19, 20, 31}},
    {15, {16, 23, 40}},
    {17, {18, 26, 41}},
    {33, {34, 50, 60}},
    {35, {36, 53}},
    {45, {46, 70}},
};

TEST(Smooth32fC3, KernelsMatchModel) {
  std::mt19937 g(27);
  const bool haveVector = smooth32fC3VectorPasses() != nullptr;
  for (const WidthCase& wc : kWidthCases)
    for (int64_t W : wc.widths) {
      const int32_t k = wc.k;
      const int64_t n = 3 * W;
      for (int64_t H : {int64_t{k} + 1, int64_t{k} + 4}) {
        const int64_t step = n + 2 * (W % 2);  // some steps wider than the row
        const std::vector<float> src = randomFloats(g, (H - 1) * step + n);
        Laid32f l = lay32f(W, H, k, k32fC3);
        const Taps32fModel T = l.taps(k);
        for (auto mode : oxvtest::kAllRoundingModes) {
          if (kSanitized && mode != oxvtest::kAllRoundingModes[0] && mode != oxvtest::kAllRoundingModes[2]) continue;
          auto guard = oxvtest::ScopedMxcsr::rounding(mode);
          const std::vector<float> model =
              modelSmooth32fC3([&](int64_t r) { return src.data() + r * step; }, W, H, T);
          for (bool vector : {false, true}) {
            if (vector && !haveVector) continue;
            oxv::simd::ScopedKernelChoice choice(vector);
            OutRows out(n, H);
            for (int call = 0; call < 2; ++call) {
              kernelC3(k)(src.data(), static_cast<int32_t>(step), out.data(), l.ctx(), static_cast<int32_t>(out.len),
                          ImageSize{int32_t(W), int32_t(H)}, k, 0, 3, 0);
              ASSERT_TRUE(out.matches(model)) << "k " << k << " W " << W << " H " << H << " mode " << mode
                                              << " vector " << vector << " call " << call;
            }
          }
        }
      }
    }
}

std::vector<const Smooth32fC3RowPasses*> passSetsC3() {
  std::vector<const Smooth32fC3RowPasses*> s{&smooth32fC3PlainPasses()};
  if (smooth32fC3VectorPasses() != nullptr) s.push_back(smooth32fC3VectorPasses());
  return s;
}

std::vector<float> filterRowC3(const Smooth32fC3RowPasses& p, const std::vector<float>& x, const TapTables& tt) {
  const Taps32f t = tt.taps();
  const int64_t n = static_cast<int64_t>(x.size()), W = n / 3;
  std::vector<float> left(9 * size_t(t.r) + 1), right(left.size()), h(x.size());
  for (int64_t i = 0; i < 9 * t.r; ++i) {
    left[size_t(i)] = extendedC3(x.data(), W, i - 3 * t.r);
    right[size_t(i)] = extendedC3(x.data(), W, 3 * (W - 2 * t.r) + i);
  }
  p.horizontal[smooth32fClass(t.k)](x.data(), left.data(), right.data(), h.data(), W, t);
  return h;
}

// A single value in one channel and the floats it reaches (exact products).
TEST(Smooth32fC3, WorkedRows) {
  const float v = 8.0f;
  const TapTables t3 = tapTables({0.25f, 0.5f, 0.25f});
  const TapTables t5 = tapTables({0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f});
  const TapTables t7 = tapTables({0.03125f, 0.125f, 0.1875f, 0.3125f, 0.1875f, 0.125f, 0.03125f});
  struct Case {
    const TapTables* taps;
    int64_t W, at;  // float index of v
    std::vector<std::pair<int64_t, float>> expect;
  };
  const Case cases[] = {
      // 3 taps, channel 0 of pixel 1, wide and narrow: 2 s v at float 0, c v, s v
      {&t3, 12, 3, {{0, 4.0f}, {3, 4.0f}, {6, 2.0f}}},
      {&t3, 5, 3, {{0, 4.0f}, {3, 4.0f}, {6, 2.0f}}},
      // 5 taps, channel 0 of pixel 0: c v, s1 v, s2 v
      {&t5, 7, 0, {{0, 3.0f}, {3, 2.0f}, {6, 0.5f}}},
      {&t5, 6, 0, {{0, 3.0f}, {3, 2.0f}, {6, 0.5f}}},
      // 5 taps, channel 2 of the last pixel
      {&t5, 9, 26, {{26, 3.0f}, {23, 2.0f}, {20, 0.5f}}},
      // 7 taps, channel 1 of pixel 1: float 1 is h1 2v (pixel -1 reflects
      // pixel 1); pixels 1 and 2 see the reflection too, at distances 2, 3
      {&t7, 12, 4, {{1, 3.0f}, {4, 2.5f + 1.0f}, {7, 1.5f + 0.25f}, {10, 1.0f}, {13, 0.25f}}},
  };
  for (const auto* p : passSetsC3())
    for (const Case& c : cases) {
      std::vector<float> x(static_cast<size_t>(3 * c.W), 0.0f);
      x[size_t(c.at)] = v;
      const std::vector<float> h = filterRowC3(*p, x, *c.taps);
      std::vector<float> want(x.size(), 0.0f);
      for (auto [j, val] : c.expect) want[size_t(j)] = val;
      for (size_t j = 0; j < x.size(); ++j)
        EXPECT_EQ(h[j], want[j]) << "k " << c.taps->x8.size() / 8 << " W " << c.W << " at " << c.at << " float " << j;
    }
}

// A channel that is zero everywhere stays zero in every output row; an
// infinity or NaN changes only the floats whose window holds it (5 taps).
TEST(Smooth32fC3, ChannelIsolationAndNonFinite) {
  std::mt19937 g(4);
  for (int32_t k : {3, 5, 7, 13})
    for (int64_t W : {int64_t{k} + 1, int64_t{k} + 9, int64_t{50}})
      for (int32_t zero : {0, 1, 2}) {
        const int64_t H = k + 2, n = 3 * W;
        std::vector<float> src = randomFloats(g, H * n);
        for (int64_t i = zero; i < H * n; i += 3) src[size_t(i)] = 0.0f;
        Laid32f l = lay32f(W, H, k, k32fC3);
        OutRows out(n, H);
        kernelC3(k)(src.data(), int32_t(n), out.data(), l.ctx(), int32_t(out.len), ImageSize{int32_t(W), int32_t(H)},
                    k, 0, 3, 0);
        for (int64_t y = 0; y < H; ++y)
          for (int64_t j = zero; j < n; j += 3)
            ASSERT_EQ(bitsOf(out.data()[y * out.len + j]), 0u) << "k " << k << " W " << W << " channel " << zero;
      }
  const TapTables t5 = tapTables({0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f});
  for (const auto* p : passSetsC3())
    for (int64_t W : {6, 7, 12})
      for (float bad : {INFINITY, NAN})
        for (int64_t at = 0; at < 3 * W; at += 4) {
          std::vector<float> x(static_cast<size_t>(3 * W), 1.0f);
          x[size_t(at)] = bad;
          const std::vector<float> h = filterRowC3(*p, x, t5);
          for (int64_t j = 0; j < 3 * W; ++j) {
            bool reached = false;
            for (int64_t d = -2; d <= 2; ++d) {
              const int64_t q = mirrorColumn(j / 3 + d, W);
              reached |= 3 * q + j % 3 == at;
            }
            EXPECT_EQ(std::isfinite(h[size_t(j)]), !reached) << "W " << W << " bad at " << at << " float " << j;
          }
        }
}

// The layer down's destination by the smoothing model (normal or small
// path) and the resampling model.
Image<float> modelLayerDownC3(const Image<float>& im, const LaidSpec& s, int32_t k, float rate,
                              const ImageSize& d) {
  const int64_t w = im.w, h = im.h;
  Plane<float> p{w, h, 3, {}};
  if (k < w && k < h) {
    const SpecFields f = readSpec(k32fC3, s.mem.data());
    const ContextFields c = readContext(k32fC3, f.context);
    const Taps32fModel T{reinterpret_cast<const float*>(c.halfTaps),
                         reinterpret_cast<const float*>(c.allTapsF32x8), k};
    p.v = modelSmooth32fC3([&](int64_t r) { return im.v.data() + r * 3 * w; }, w, h, T);
  } else {
    p = modelSmoothSmall<float, float, float>(im, copyAsFloat(k32fC3, s), false);
  }
  return modelResample<float>(p, d.width, d.height, rate);
}

// The export against the smoothing and resampling models, every path.
TEST(LayerDown32fC3, MatchesTheModel) {
  const int64_t sizes[][2] = {{4, 4}, {6, 7}, {9, 6}, {17, 9}, {22, 23}, {43, 16}, {50, 12}, {8, 40}, {3, 20}};
  uint32_t seed = 1;
  for (int32_t k : {3, 5, 7, 13})
    for (const auto& sz : sizes)
      for (float rate : {2.0f, 1.5f}) {
        const int64_t w = sz[0], h = sz[1];
        LaidSpec s = laySpec(k32fC3, w, h, rate, kernelOf(k), 8);
        ASSERT_EQ(s.status, StatusNoError);
        const Image<float> im = randomImage<float>(w, h, 3, seed++, -300.0, 300.0);
        const ImageSize d = downOf(w, h, rate);
        const Image<float> want = modelLayerDownC3(im, s, k, rate, d);
        for (bool vector : {false, true}) {
          oxv::simd::ScopedKernelChoice choice(vector);
          for (int64_t pad : {int64_t{0}, int64_t{8}}) {
            auto sp = toPlane(im, pad > 0 ? 12 * w + pad : 0);
            oxvtest::GuardedPlane<float> dst(d.width, d.height, 3, pad > 0 ? 12 * d.width + pad : 0);
            ASSERT_EQ(oxviPyramidLayerDown_32f_C3R(sp.data(), sp.step32(), ImageSize{int32_t(w), int32_t(h)},
                                                   dst.data(), dst.step32(), d, static_cast<PyramidLayerDownSpec*>(s.spec)),
                      StatusNoError);
            const std::vector<float> got = dst.pixels();
            EXPECT_EQ(0, std::memcmp(got.data(), want.v.data(), got.size() * 4))
                << w << "x" << h << " k " << k << " rate " << rate << " vector " << vector << " pad " << pad;
            EXPECT_TRUE(dst.canariesIntact());
          }
        }
        // In place: the destination over the source's first rows.
        auto sp = toPlane(im);
        oxvtest::GuardedPlane<float> out(d.width, d.height, 3);
        ASSERT_EQ(oxviPyramidLayerDown_32f_C3R(sp.data(), sp.step32(), ImageSize{int32_t(w), int32_t(h)}, sp.data(),
                                               sp.step32(), d, static_cast<PyramidLayerDownSpec*>(s.spec)),
                  StatusNoError);
        for (int64_t y = 0; y < d.height; ++y)
          ASSERT_EQ(0, std::memcmp(sp.row(y), want.v.data() + y * 3 * d.width, size_t(d.width) * 12))
              << "in place " << w << "x" << h << " k " << k << " rate " << rate;
      }
}

// Halving under every cache answer (failing, zero, tiny, huge; where the
// source and destination outgrow half of it the destination rows stream
// through a row of the work area): the same bytes as the model, with the
// spec in exactly its reported bytes behind a guard page, on odd sizes whose last row and column end the halving, the
// widths where the vector split of a row ends (16-pixel groups) and where
// its pieces of 256 pixels end, destination rows starting at every
// alignment (steps of odd float counts), rows shorter than one line, and
// in place (which keeps the two stages).
TEST(LayerDown32fC3, HalvingUnderEveryCacheAnswerMatchesTheModel) {
  // Also: 3 taps on rows of at most 8 pixels (one rule everywhere) and on
  // either side of where the P2 floats end; any size where the four-float
  // interior begins (W = k + k / 2: 10 and 19 pixels).
  const int64_t sizes[][2] = {{9, 6},    {16, 7},   {17, 9},   {23, 21},  {33, 14},  {49, 15},
                              {61, 40},  {130, 11}, {272, 7},  {273, 9},  {274, 8},  {290, 6},
                              {333, 17}, {529, 7},  {530, 6},  {1100, 9}, {5, 6},    {8, 9},
                              {10, 8},   {11, 9},   {19, 15},  {20, 14},  {25, 7},   {29, 8},
                              // Every width from 34 to 48: where the 3- and 5-tap one-pixel
                              // vectors, their steps of eight and the single floats after them end.
                              {34, 6},   {35, 7},   {36, 6},   {37, 7},   {38, 6},   {39, 7},
                              {40, 6},   {41, 7},   {42, 6},   {43, 7},   {44, 6},   {45, 7},
                              {46, 6},   {47, 7},   {48, 6}};
  uint32_t seed = 400;
  for (int32_t k : {3, 5, 7, 13})
    for (const auto& sz : sizes) {
      const int64_t w = sz[0], h = sz[1];
      if (k >= w || k >= h) continue;
      LaidSpec s = laySpec(k32fC3, w, h, 2.0f, kernelOf(k), 8);
      ASSERT_EQ(s.status, StatusNoError);
      const Image<float> im = randomImage<float>(w, h, 3, seed++, -300.0, 300.0);
      const ImageSize d = downOf(w, h, 2.0f);
      const Image<float> want = modelLayerDownC3(im, s, k, 2.0f, d);
      const ImageSize roi{int32_t(w), int32_t(h)};
      auto* spec = static_cast<PyramidLayerDownSpec*>(s.spec);
      for (const oxvtest::FakeCache& cache : oxvtest::kCacheScenarios) {
        oxvtest::ScopedFakeCache scoped(cache);
        for (bool vector : {false, true}) {
          oxv::simd::ScopedKernelChoice choice(vector);
          for (int64_t pad : {int64_t{0}, int64_t{4}, int64_t{28}}) {
            auto sp = toPlane(im);
            oxvtest::GuardedPlane<float> dst(d.width, d.height, 3, pad > 0 ? 12 * d.width + pad : 0);
            ASSERT_EQ(oxviPyramidLayerDown_32f_C3R(sp.data(), sp.step32(), roi, dst.data(), dst.step32(), d, spec),
                      StatusNoError);
            const std::vector<float> got = dst.pixels();
            EXPECT_EQ(0, std::memcmp(got.data(), want.v.data(), got.size() * 4))
                << w << "x" << h << " k " << k << " cache " << cache.status << "/" << cache.sizeBytes
                << " vector " << vector << " pad " << pad;
            EXPECT_TRUE(dst.canariesIntact());
          }
          auto sp = toPlane(im);
          ASSERT_EQ(oxviPyramidLayerDown_32f_C3R(sp.data(), sp.step32(), roi, sp.data(), sp.step32(), d, spec),
                    StatusNoError);
          for (int64_t y = 0; y < d.height; ++y)
            ASSERT_EQ(0, std::memcmp(sp.row(y), want.v.data() + y * 3 * d.width, size_t(d.width) * 12))
                << "in place " << w << "x" << h << " k " << k << " cache " << cache.sizeBytes;
        }
      }
    }
}

#ifdef OXV_HAVE_OPENCV
TEST(LayerDown32fC3Peer, OpenCvPyrDown) {
  const int64_t sizes[][2] = {{640, 480}, {333, 97}, {31, 40}, {7, 7}};
  for (const auto& sz : sizes) {
    const int64_t w = sz[0], h = sz[1];
    Image<float> im{w, h, 3, {}};
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          im.v.push_back(static_cast<float>(100.0 * std::sin(0.07 * x + c) * std::cos(0.05 * y) +
                                            ((x / 17 + y / 13 + c) % 5 == 0 ? 150.0 : 0.0)));
    LaidSpec s = laySpec(k32fC3, w, h, 2.0f, {1, 4, 6, 4, 1}, 8);
    const ImageSize d = downOf(w, h, 2.0f);
    auto sp = toPlane(im);
    oxvtest::GuardedPlane<float> dst(d.width, d.height, 3);
    ASSERT_EQ(oxviPyramidLayerDown_32f_C3R(sp.data(), sp.step32(), ImageSize{int32_t(w), int32_t(h)}, dst.data(),
                                           dst.step32(), d, static_cast<PyramidLayerDownSpec*>(s.spec)),
              StatusNoError);
    const cv::Mat src(int(h), int(w), CV_32FC3, im.v.data());
    cv::Mat ref;
    cv::pyrDown(src, ref, cv::Size(d.width, d.height), cv::BORDER_REFLECT_101);
    const std::vector<float> got = dst.pixels();
    EXPECT_LE(worstDifference(got, ref, d, 3), 1e-5 * 250.0) << w << "x" << h;
  }
}
#endif

}  // namespace
