// Layer down: worked values of the 16u kernels, the small-image path and the
// resampling, computed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "frame/simd.h"
#include "layer_down_run_util.h"
#include "mxcsr.h"
#include "pyramid/layer_down.h"
#include "pyramid/pow2.h"
#include "pyramid/resample.h"
#include "pyramid/smooth_16u.h"
#include "pyramid/smooth_small.h"

namespace {

using namespace pyrtest;
using oxv::pyramid::LayerDownForm;

TEST(LayerDownWorked, PowersOfTwo) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    int32_t n;
    float want;
  } cases[] = {{11, 1.0f / 2048.0f},
               {0, 1.0f},
               {-1, 2.0f},
               {-127, std::ldexp(1.0f, 127)},
               {-128, inf},
               {-100000, inf},
               {126, std::ldexp(1.0f, -126)},
               {127, std::ldexp(1.0f, -127)},  // subnormal
               {149, std::numeric_limits<float>::denorm_min()},
               {150, 0.0f},
               {100000, 0.0f}};
  for (const auto& c : cases) {
    const float got = oxv::pyramid::pow2Negative_32f(c.n);
    EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0) << c.n;
  }
}

TEST(LayerDownWorked, RepeatedReflection) {
  const struct {
    int64_t i, n, want;
  } cases[] = {
      {-5, 1, 0}, {0, 1, 0},  {7, 1, 0},                // one pixel repeats itself
      {-1, 2, 1}, {-2, 2, 0}, {2, 2, 0},  {3, 2, 1},    // 2 wide, k 5: left 1, 0; right 0, 1
      {-3, 3, 1}, {5, 3, 1},  {-1, 3, 1}, {3, 3, 1},    // 3 high, k 7: rows -3 and 5 are row 1
      {-4, 3, 0}, {6, 3, 2},  {-9, 4, 3}, {10, 4, 2},   // back and forth
  };
  for (const auto& c : cases)
    EXPECT_EQ(oxv::pyramid::reflectIndex(c.i, c.n), c.want) << c.i << " in " << c.n;
}

// ---- the 16u kernels at work-buffer level ------------------------------------------------------
// A 16u C1 or C3 spec for w x h and the kernel's work plane after one run.
struct KernelRun {
  LaidSpec spec;
  std::vector<int32_t> work;  // rowLen * (h + 1) elements from pWork
  int64_t rowLen = 0;
};

template <class Kernel>
KernelRun runKernel(Kernel kernel, int32_t ch, const Image<uint16_t>& src,
                    const std::vector<double>& taps, uint32_t flags = 3, int32_t rowsAbove = 0) {
  KernelRun r;
  // Laid for the whole image (rowsAbove rows more at both ends for flags 0).
  r.spec = laySpec(form16u(ch), src.w, src.h, 2.0f, taps);
  const SpecFields f = readSpec(form16u(ch), r.spec.mem.data());
  r.rowLen = (ch * src.w + 3) / 4 * 4;
  const int64_t h = src.h - 2 * rowsAbove;
  int32_t* work = reinterpret_cast<int32_t*>(f.work);
  std::fill(work, work + r.rowLen * (h + 1), int32_t{-77});  // canaries
  auto p = toPlane(src);
  kernel(p.row(rowsAbove), p.step32() / 2, work, reinterpret_cast<PyramidDownFilterContext*>(f.context),
         static_cast<int32_t>(r.rowLen),
         ImageSize{static_cast<int32_t>(src.w), static_cast<int32_t>(h)},
         static_cast<int32_t>(taps.size()), 11, flags, 0);
  r.work.assign(work, work + r.rowLen * (h + 1));
  return r;
}

TEST(LayerDownWorked, ExactHalvesOfTheThreeTapKernel) {
  // 10 x 4, 0 but 1 at columns 6 and 9 of row 0, kernel 1-2-1: sums of row
  // 0 are 0 0 0 0 0 1 2 1 1 2; row 1 halves them.  Columns 5 and 7 of row 1
  // lie in the first group of eight and round under MXCSR; column 8 is one
  // of the last two and rounds half up.
  Image<uint16_t> src{10, 4, 1, std::vector<uint16_t>(40, 0)};
  src.v[6] = 1;
  src.v[9] = 1;
  const std::vector<int32_t> row0 = {0, 0, 0, 0, 0, 1, 2, 1, 1, 2};
  for (auto mode : oxvtest::kAllRoundingModes)
    for (bool vector : {false, true}) {
      auto guard = oxvtest::ScopedMxcsr::rounding(mode);
      oxv::simd::ScopedKernelChoice choice(vector);
      const KernelRun r = runKernel(&oxv::pyramid::pyramidDownSmooth3_16u_C1R, 1, src, {1, 2, 1});
      const int32_t half = mode == oxvtest::kRoundUp ? 1 : 0;
      const std::vector<int32_t> row1 = {0, 0, 0, 0, 0, half, 1, half, 1, 1};
      auto row = [&](int64_t y) {
        return std::vector<int32_t>(r.work.begin() + y * r.rowLen, r.work.begin() + y * r.rowLen + 10);
      };
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " vector " << vector);
      EXPECT_EQ(row(0), row0);
      EXPECT_EQ(row(1), row1);
      EXPECT_EQ(row(2), std::vector<int32_t>(10, 0));
      EXPECT_EQ(row(3), std::vector<int32_t>(10, 0));
      // Elements 10 and 11 of every row, and row 4, keep what they held.
      for (int64_t y = 0; y < 4; ++y) {
        EXPECT_EQ(r.work[y * r.rowLen + 10], -77);
        EXPECT_EQ(r.work[y * r.rowLen + 11], -77);
      }
      for (int64_t e = 0; e < r.rowLen; ++e) EXPECT_EQ(r.work[4 * r.rowLen + e], -77);
    }
}

TEST(LayerDownWorked, TiesInTheGroupsAndInTheTail) {
  // 1-2-1 taps 2048 / 1024: an element whose own sum is 2 and whose upper
  // neighbour's is 1 has V = 5 * 2^10 (2.5 scaled): 2 in a group of eight,
  // 3 among the last N mod 8; V = 3 * 2^10 (1.5) gives 2 in both.
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    Image<uint16_t> a{10, 5, 1, std::vector<uint16_t>(50, 0)};
    a.v[1 * 10 + 5] = 1;  // row 1: sum 1 at column 4
    a.v[2 * 10 + 4] = 1;  // row 2: sum 2 at column 4
    a.v[1 * 10 + 9] = 1;  // the same at column 8
    a.v[2 * 10 + 8] = 1;
    const KernelRun ra = runKernel(&oxv::pyramid::pyramidDownSmooth3_16u_C1R, 1, a, {1, 2, 1});
    EXPECT_EQ(ra.work[2 * ra.rowLen + 4], 2) << vector;
    EXPECT_EQ(ra.work[2 * ra.rowLen + 8], 3) << vector;

    Image<uint16_t> b{10, 5, 1, std::vector<uint16_t>(50, 0)};
    b.v[1 * 10 + 2] = 1;  // sums 1 at column 1 of rows 1 and 2
    b.v[2 * 10 + 2] = 1;
    b.v[1 * 10 + 9] = 1;  // sums 1 at column 8 of rows 1 and 2
    b.v[2 * 10 + 9] = 1;
    const KernelRun rb = runKernel(&oxv::pyramid::pyramidDownSmooth3_16u_C1R, 1, b, {1, 2, 1});
    EXPECT_EQ(rb.work[2 * rb.rowLen + 1], 2) << vector;
    EXPECT_EQ(rb.work[2 * rb.rowLen + 8], 2) << vector;
  }
}

TEST(LayerDownWorked, UniformFullScaleWithExactKernels) {
  // Kernels whose Q12 taps sum to exactly 4096: sum rows of 4 v and work
  // values of 8 v in every element, v = 65535 included (pixels of 32768 and
  // more, and pairs beyond 65535, enter at their full unsigned value).
  using oxv::pyramid::pyramidDownSmooth3_16u_C1R;
  const struct {
    std::vector<double> taps;
    decltype(&pyramidDownSmooth3_16u_C1R) c1, c3;
  } kernels[] = {
      {{1, 2, 1}, &oxv::pyramid::pyramidDownSmooth3_16u_C1R, &oxv::pyramid::pyramidDownSmooth3_16u_C3R},
      {{1, 4, 6, 4, 1}, &oxv::pyramid::pyramidDownSmooth5_16u_C1R, &oxv::pyramid::pyramidDownSmooth5_16u_C3R},
      {{1, 6, 15, 20, 15, 6, 1}, &oxv::pyramid::pyramidDownSmoothAny_16u_C1R,
       &oxv::pyramid::pyramidDownSmoothAny_16u_C3R},
  };
  for (const auto& k : kernels)
    for (int32_t ch : {1, 3})
      for (bool vector : {false, true})
        for (uint16_t v : {uint16_t{65535}, uint16_t{32768}, uint16_t{40000}}) {
          oxv::simd::ScopedKernelChoice choice(vector);
          const int64_t w = 13, h = 9, N = ch * w;
          Image<uint16_t> src{w, h, ch, std::vector<uint16_t>(static_cast<size_t>(N * h), v)};
          const KernelRun r = runKernel(ch == 1 ? k.c1 : k.c3, ch, src, k.taps);
          SCOPED_TRACE(::testing::Message() << "k" << k.taps.size() << " C" << ch << " v " << v
                                            << " vector " << vector);
          for (int64_t y = 0; y < h; ++y)
            for (int64_t e = 0; e < N; ++e) ASSERT_EQ(r.work[y * r.rowLen + e], 8 * int32_t{v});
          // The ring rows hold the sums of the last window.
          const ContextFields c = readContext(form16u(ch), readSpec(form16u(ch), r.spec.mem.data()).context);
          for (size_t i = 0; i < k.taps.size(); ++i) {
            const int32_t* sums = reinterpret_cast<int32_t* const*>(c.ringRows)[i];
            for (int64_t e = 0; e < N; ++e) ASSERT_EQ(sums[e], 4 * int32_t{v});
          }
          // Through the export: every destination pixel is v again.
          LaidSpec s = laySpec(form16u(ch), w, h, 2.0f, k.taps);
          auto sp = toPlane(src);
          oxvtest::GuardedPlane<uint16_t> dst(7, 5, ch);
          ASSERT_EQ(layerDown16u(ch, sp.data(), sp.step32(), ImageSize{13, 9}, dst.data(), dst.step32(),
                                 ImageSize{7, 5}, s.spec),
                    StatusNoError);
          EXPECT_EQ(dst.pixels(), std::vector<uint16_t>(7 * 5 * ch, v));
        }
}

TEST(LayerDownWorked, RowsFromMemoryAboveAndBelow) {
  // With both border bits clear, the R rows above and below are read from
  // memory: every output row equals the same row of the taller region
  // smoothed with the mirror.
  const struct {
    std::vector<double> taps;
    decltype(&oxv::pyramid::pyramidDownSmooth3_16u_C1R) fn;
    int32_t ch;
  } cases[] = {
      {{1, 2, 1}, &oxv::pyramid::pyramidDownSmooth3_16u_C1R, 1},
      {{1, 4, 6, 4, 1}, &oxv::pyramid::pyramidDownSmooth5_16u_C3R, 3},
      {{1, 3, 8, 14, 17, 14, 8, 3, 1}, &oxv::pyramid::pyramidDownSmoothAny_16u_C1R, 1},
  };
  for (const auto& c : cases)
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      const int32_t R = static_cast<int32_t>(c.taps.size() / 2);
      const Image<uint16_t> src = randomImage<uint16_t>(21, 12 + 2 * R, c.ch, 7, 0, 65535);
      const KernelRun all = runKernel(c.fn, c.ch, src, c.taps);
      const KernelRun inner = runKernel(c.fn, c.ch, src, c.taps, 0, R);
      for (int64_t y = 0; y < 12; ++y)
        for (int64_t e = 0; e < 21 * c.ch; ++e)
          ASSERT_EQ(inner.work[y * inner.rowLen + e], all.work[(y + R) * all.rowLen + e])
              << "k" << c.taps.size() << " row " << y << " element " << e << " vector " << vector;
    }
}

TEST(LayerDownWorked, ThreeChannelsStayApart) {
  // Changing one channel of the source changes no element of the other two,
  // on every path: small image, halving, streaming, and both stages (the
  // destination inside the source).
  const struct {
    int64_t w, h;
    float rate;
    const char* path;
  } cases[] = {{4, 30, 2.0f, "small"}, {33, 17, 2.0f, "halving"}, {33, 17, 1.5f, "streaming"}};
  for (const auto& c : cases)
    for (bool vector : {false, true})
      for (bool inPlace : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        LaidSpec s = laySpec(k16uC3, c.w, c.h, c.rate, {1, 4, 6, 4, 1});
        const ImageSize d = downOf(c.w, c.h, c.rate);
        Image<uint16_t> src = randomImage<uint16_t>(c.w, c.h, 3, 11, 0, 65535);
        auto run = [&](const Image<uint16_t>& im) {
          auto p = toPlane(im);
          std::vector<uint16_t> out;
          if (inPlace) {
            EXPECT_EQ(layerDown16u(3, p.data(), p.step32(), ImageSize{int32_t(c.w), int32_t(c.h)},
                                   p.data(), p.step32(), d, s.spec),
                      StatusNoError);
            for (int64_t y = 0; y < d.height; ++y)
              out.insert(out.end(), p.row(y), p.row(y) + 3 * d.width);
          } else {
            oxvtest::GuardedPlane<uint16_t> dst(d.width, d.height, 3);
            EXPECT_EQ(layerDown16u(3, p.data(), p.step32(), ImageSize{int32_t(c.w), int32_t(c.h)},
                                   dst.data(), dst.step32(), d, s.spec),
                      StatusNoError);
            out = dst.pixels();
          }
          return out;
        };
        const std::vector<uint16_t> before = run(src);
        for (size_t i = 1; i < src.v.size(); i += 3) src.v[i] = static_cast<uint16_t>(65535 - src.v[i]);
        const std::vector<uint16_t> after = run(src);
        for (size_t i = 0; i < before.size(); ++i)
          if (i % 3 != 1) ASSERT_EQ(before[i], after[i]) << c.path << " element " << i << " vector " << vector;
        EXPECT_NE(before, after);
      }
}

// ---- the small-image path of every member ---------------------------------------------------
// Runs the operation's core for a member (the 8u and 32f exports come with
// their kernels; the small-image path needs none) and returns the plane the
// smoothing left and the destination.
template <LayerDownForm F>
struct CoreRun {
  using T = oxv::pyramid::LayerDownTraits<F>;
  StatusCode status;
  std::vector<typename T::Work> plane;  // c w h elements
  std::vector<typename T::Src> dst;
};

template <LayerDownForm F>
CoreRun<F> runCore(Form f, const Image<typename oxv::pyramid::LayerDownTraits<F>::Src>& src,
                   const std::vector<double>& taps, float rate, int64_t specW, int64_t specH) {
  using T = oxv::pyramid::LayerDownTraits<F>;
  CoreRun<F> out;
  LaidSpec s = laySpec(f, specW, specH, rate, taps);
  EXPECT_GE(s.status, 0);
  auto p = toPlane(src);
  ImageSize d{};
  oxviGetPyramidDownROI(ImageSize{int32_t(src.w), int32_t(src.h)}, &d, rate);
  oxvtest::GuardedPlane<typename T::Src> dst(d.width, d.height, src.c);
  if constexpr (T::kSizesL) {
    const ImageSizeL sr{src.w, src.h}, dr{d.width, d.height};
    out.status = oxv::pyramid::pyramidLayerDownCore<F>(p.data(), p.step(), sr, dst.data(), dst.step(), dr,
                                                      static_cast<typename T::Spec*>(s.spec));
  } else {
    out.status = oxv::pyramid::pyramidLayerDownCore<F>(p.data(), p.step32(), ImageSize{int32_t(src.w), int32_t(src.h)},
                                                      dst.data(), dst.step32(), d,
                                                      static_cast<typename T::Spec*>(s.spec));
  }
  const SpecFields fields = readSpec(f, s.mem.data());
  const auto* plane = reinterpret_cast<const typename T::Work*>(fields.work);
  out.plane.assign(plane, plane + src.w * src.h * src.c);
  out.dst = dst.pixels();
  return out;
}

TEST(LayerDownWorked, SmallImageFullScale8u) {
  // 8u, the Q13 kernel 2048, 4096, 2048 on a region of 255: work values
  // 2040 everywhere, destination 255.
  for (int32_t ch : {1, 3}) {
    const Image<uint8_t> src{2, 5, ch, std::vector<uint8_t>(static_cast<size_t>(10 * ch), 255)};
    auto run = [&](auto r) {
      EXPECT_EQ(r.status, StatusNoError);
      for (auto v : r.plane) EXPECT_EQ(v, 2040);
      for (auto v : r.dst) EXPECT_EQ(v, 255);
    };
    if (ch == 1)
      run(runCore<LayerDownForm::k8uC1>(k8uC1, src, {1, 2, 1}, 2.0f, 2, 5));
    else
      run(runCore<LayerDownForm::k8uC3>(k8uC3, src, {1, 2, 1}, 2.0f, 2, 5));
  }
}

TEST(LayerDownWorked, SmallImageOfEveryMember) {
  // The plane and the destination against the model for the cases the
  // reflection has to repeat: one pixel wide or high, 2 wide with 5 taps,
  // 3 x 3 with 7, kernels longer than both sides; C1 rounds where C3
  // truncates; 32f one channel sums its taps in lane folds (17 and 27 taps
  // take both fold rules behind the full groups of 16).
  const struct {
    int64_t w, h;
    std::vector<double> taps;
    float rate;
  } cases[] = {
      {1, 1, {1, 4, 6, 4, 1}, 2.0f},           {1, 10, {1, 2, 1}, 2.0f},
      {10, 1, {1, 2, 1}, 1.5f},                {2, 7, {1, 4, 6, 4, 1}, 2.0f},
      {3, 3, {1, 6, 15, 20, 15, 6, 1}, 2.0f},  {5, 4, {1, 3, 8, 14, 17, 14, 8, 3, 1}, 1.3f},
      {4, 9, {-1, 2, 6, 2, -1}, 2.0f},         {30, 3, {1, 4, 6, 4, 1}, 1.7f},
      {7, 40, {1, 6, 15, 20, 15, 6, 1}, 3.0f}, {6, 6, std::vector<double>(17, 1.0), 2.0f},
      {9, 2, std::vector<double>(27, 1.0), 2.0f}, {3, 12, std::vector<double>(11, 2.0), 1.5f},
  };
  uint32_t seed = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " k" << c.taps.size() << " rate " << c.rate);
    const float r = c.rate;
    // The interpolation resamples the plane's rows in place; decimation
    // leaves the plane as the smoothing made it.
    const bool decimates = r == 2.0f;
    {  // 8u
      for (int32_t ch : {1, 3}) {
        const auto src = randomImage<uint8_t>(c.w, c.h, ch, seed++, 0, 255.99);
        const Form f = ch == 1 ? k8uC1 : k8uC3;
        LaidSpec s = laySpec(f, c.w, c.h, r, c.taps);
        std::vector<int16_t> taps;
        for (int32_t t : copyAsInt(f, s)) taps.push_back(static_cast<int16_t>(t));
        const auto plane = modelSmoothSmall<uint8_t, int16_t>(src, taps);
        const ImageSize d = downOf(c.w, c.h, r);
        const auto want = modelResample<uint8_t>(plane, d.width, d.height, r);
        auto check = [&](auto run) {
          EXPECT_EQ(run.status, StatusNoError);
          if (decimates) EXPECT_EQ(run.plane, plane.v) << "8u C" << ch;
          EXPECT_EQ(run.dst, want.v) << "8u C" << ch;
        };
        if (ch == 1)
          check(runCore<LayerDownForm::k8uC1>(f, src, c.taps, r, c.w, c.h));
        else
          check(runCore<LayerDownForm::k8uC3>(f, src, c.taps, r, c.w, c.h));
      }
    }
    {  // 32f
      for (int f : {k32fC1, k32fC3, k32fC1L}) {
        const int32_t ch = f == k32fC3 ? 3 : 1;
        const auto src = randomImage<float>(c.w, c.h, ch, seed++, -1.0, 2.0);
        LaidSpec s = laySpec(static_cast<Form>(f), c.w, c.h, r, c.taps);
        const auto plane = modelSmoothSmall<float, float>(src, copyAsFloat(static_cast<Form>(f), s), f == k32fC1);
        const ImageSize d = downOf(c.w, c.h, r);
        const auto want = modelResample<float>(plane, d.width, d.height, r);
        auto check = [&](auto run) {
          EXPECT_EQ(run.status, StatusNoError);
          if (decimates)
            EXPECT_EQ(std::memcmp(run.plane.data(), plane.v.data(), plane.v.size() * 4), 0) << "32f form " << f;
          EXPECT_EQ(std::memcmp(run.dst.data(), want.v.data(), want.v.size() * 4), 0) << "32f form " << f;
        };
        if (f == k32fC1)
          check(runCore<LayerDownForm::k32fC1>(k32fC1, src, c.taps, r, c.w, c.h));
        else if (f == k32fC3)
          check(runCore<LayerDownForm::k32fC3>(k32fC3, src, c.taps, r, c.w, c.h));
        else
          check(runCore<LayerDownForm::k32fC1L>(k32fC1L, src, c.taps, r, c.w, c.h));
      }
    }
  }
}

// ---- resampling ------------------------------------------------------------------------------------
// The row resampler on a plane of W x H values f(x, y) (C1), with plain or
// vector passes.
template <class Work, class Dst>
std::vector<Dst> resampleRows(int64_t W, int64_t H, int64_t DW, int64_t DH, float rate,
                              const std::function<Work(int64_t, int64_t)>& f, bool vector,
                              int32_t ch = 1, StatusCode* status = nullptr) {
  oxv::simd::ScopedKernelChoice choice(vector);
  const int64_t rowLen = W * ch + 4;
  std::vector<Work> plane(static_cast<size_t>(rowLen * H + DW * ch + 64));
  for (int64_t y = 0; y < H; ++y)
    for (int64_t e = 0; e < W * ch; ++e) plane[static_cast<size_t>(y * rowLen + e)] = f(e, y);
  std::vector<Dst> dst(static_cast<size_t>(DW * DH * ch), Dst(77));
  const StatusCode st = oxv::pyramid::pyramidDownResampleRows(
      plane.data(), rowLen, W, H, dst.data(), DW * ch * int64_t{sizeof(Dst)}, DW, DH, rate, ch,
      plane.data() + rowLen * H, 3);
  if (status != nullptr) *status = st;
  return dst;
}

TEST(LayerDownWorked, ResamplingAtRateTwo) {
  // 25 x 4 at rate 2: 13 x 2 pixels from columns 0, 2, .., 24 of rows 0, 2.
  for (bool vector : {false, true}) {
    const auto d = resampleRows<int32_t, uint16_t>(
        25, 4, 13, 2, 2.0f, [](int64_t x, int64_t y) { return int32_t(8 * (100 * y + x)); }, vector);
    for (int64_t i = 0; i < 2; ++i)
      for (int64_t j = 0; j < 13; ++j) EXPECT_EQ(d[size_t(i * 13 + j)], 100 * 2 * i + 2 * j) << vector;
  }
}

TEST(LayerDownWorked, ResamplingPositionsAndTheLastSample) {
  // Rate 1.5, W = 30 (20 columns): column 1 samples p = 1.5 (between columns
  // 1 and 2, f = 0.5), column 2 samples p = 3.0 (column 3 alone, f = 0).
  // Plane values 80 x: column 1 is trunc(80 + 0.5 + 0.5 * 80) = 120 -> 15.
  for (bool vector : {false, true}) {
    const auto d = resampleRows<int32_t, uint16_t>(
        30, 4, 20, 3, 1.5f, [](int64_t x, int64_t) { return int32_t(80 * x); }, vector);
    EXPECT_EQ(d[1], 15);
    EXPECT_EQ(d[2], 30);
    // Column 19 samples p = 28.5: 28 and 29 interpolated (b + 1 = 29 < 30).
    EXPECT_EQ(d[19], (80 * 28 + 40 + 4) / 8);
  }
  // W = 5 at 1.5 gives 4 columns at 0, 1.5, 3.0 and 4.5: the last, with
  // b = 4 and b + 1 = 5 beyond the row, takes element 4 unchanged (the
  // scalar pass; 4 rows at 1.5 give 3).
  for (bool vector : {false, true}) {
    const auto d = resampleRows<int32_t, uint16_t>(
        5, 4, 4, 3, 1.5f, [](int64_t x, int64_t) { return int32_t(8 * 10 * x + 3); }, vector);
    EXPECT_EQ(d[3], (8 * 40 + 3 + 4) / 8);
    EXPECT_EQ(d[1], (8 * 15 + 3 + 4) / 8);
  }
  // A destination one pixel wide takes column 0.
  for (bool vector : {false, true}) {
    const auto d = resampleRows<int32_t, uint16_t>(
        30, 30, 1, 1, 9.0f, [](int64_t x, int64_t y) { return int32_t(8 * (x + 1) * (y + 1)); }, vector);
    EXPECT_EQ(d[0], 1);
  }
}

TEST(LayerDownWorked, ConversionToTheDestination) {
  // (v + 4) >> 3, clamped: negative work values give 0, 2036 and more 255
  // (8u), 524,276 .. 524,287 and beyond 65535 (16u).
  const struct {
    int32_t v;
    int32_t want8, want16;
  } cases[] = {{-5, 0, 0},       {-4, 0, 0},         {-3, 0, 0},           {3, 0, 0},
               {4, 1, 1},        {2035, 254, 254},   {2036, 255, 255},     {32767, 255, 4096},
               {524275, 255, 65534}, {524276, 255, 65535}, {524280, 255, 65535}, {524284, 255, 65535},
               {600000, 255, 65535}, {INT32_MAX, 255, 65535}, {INT32_MIN, 0, 0}};
  for (const auto& c : cases)
    for (bool vector : {false, true}) {
      // Rate 2 decimation and a rate that interpolates between equal values.
      for (float rate : {2.0f, 1.5f}) {
        const int64_t DW = rate == 2.0f ? 13 : 17;
        const auto d16 = resampleRows<int32_t, uint16_t>(25, 4, DW, rate == 2.0f ? 2 : 3, rate,
                                                        [&](int64_t, int64_t) { return c.v; }, vector);
        for (auto v : d16) EXPECT_EQ(v, c.want16) << c.v << " rate " << rate << " vector " << vector;
        if (c.v >= -32768 && c.v <= 32767) {
          const auto d8 = resampleRows<int16_t, uint8_t>(
              25, 4, DW, rate == 2.0f ? 2 : 3, rate, [&](int64_t, int64_t) { return int16_t(c.v); }, vector);
          for (auto v : d8) EXPECT_EQ(v, c.want8) << c.v << " rate " << rate << " vector " << vector;
        }
      }
    }
}

TEST(LayerDownWorked, ResamplerChannelCount) {
  for (int32_t ch : {0, 2, 4}) {
    StatusCode st = StatusNoError;
    const auto d = resampleRows<int32_t, uint16_t>(25, 4, 13, 2, 2.0f, [](int64_t, int64_t) { return 8; },
                                                  true, ch == 0 ? 1 : ch, &st);
    (void)d;
    if (ch == 0) continue;
    EXPECT_EQ(st, StatusChannelsNotSupported) << ch;
    for (auto v : d) EXPECT_EQ(v, 77) << ch;  // nothing written
  }
}

}  // namespace
