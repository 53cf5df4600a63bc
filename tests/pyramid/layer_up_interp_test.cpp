// Layer up, the generic path: the worked examples bit for bit, a
// double-precision model of the normalised weighted mean over rates, kernels,
// channel counts and both ends of the up range (specs of exactly the reported
// size behind a guard page), constant images, the plain and the vector
// kernels bit for bit, and the fused 64-bit member.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "layer_up_test_util.h"
#include "mxcsr.h"

namespace {

using namespace uptest;

const std::vector<double> kBinomial{1, 4, 6, 4, 1};

ImageSize upBounds(int64_t w, int64_t h, float rate, bool largest) {
  ImageSize lo{}, hi{};
  EXPECT_EQ(oxviGetPyramidUpROI({int32_t(w), int32_t(h)}, &lo, &hi, rate), StatusNoError);
  return largest ? hi : lo;
}

// Runs a member on `src` into a guarded destination of dw x dh (rows padded by
// a few canary bytes); the spec is laid in exactly its reported bytes.
template <typename T>
Image<T> runUp(UpForm f, const Image<T>& src, int64_t dw, int64_t dh, float rate,
               const std::vector<double>& taps, std::vector<double>* stored = nullptr) {
  GuardedSpec g = makeSpec(f, src.width, src.height, rate, taps);
  EXPECT_GE(g.status, 0) << info(f).name;
  if (g.status < 0) return {};
  if (stored != nullptr) *stored = storedTaps(f, g.spec);
  oxvtest::GuardedPlane<T> s = planeOf(src, 2 * sizeof(T));
  oxvtest::GuardedPlane<T> d(dw, dh, int(src.channels), dw * src.channels * int64_t(sizeof(T)) + 4);
  EXPECT_EQ(upRun(f, s.data(), s.step(), src.width, src.height, d.data(), d.step(), dw, dh,
                  g.spec),
            StatusNoError)
      << info(f).name << " " << dw << "x" << dh;
  EXPECT_TRUE(d.canariesIntact()) << info(f).name;
  return imageOf(d);
}

// ---- the worked examples -----------------------------------------------------------------
TEST(LayerUpInterpolate, WorkedExamples) {
  {  // 8u C3, rate 2, columns 0 and 255
    Image<uint8_t> src(2, 2, 3);
    for (int64_t y = 0; y < 2; ++y)
      for (int j = 0; j < 3; ++j) src.at(0, y, j) = 0, src.at(1, y, j) = 255;
    std::vector<double> stored;
    const Image<uint8_t> d4 = runUp(u8C3, src, 4, 4, 2.0f, kBinomial, &stored);
    EXPECT_EQ(stored, (std::vector<double>{512, 2048, 3072, 2048, 512}));
    const Image<uint8_t> d3 = runUp(u8C3, src, 3, 3, 2.0f, kBinomial);
    const int expected[4] = {64, 128, 191, 128};
    for (int64_t y = 0; y < 4; ++y)
      for (int64_t x = 0; x < 4; ++x)
        for (int j = 0; j < 3; ++j) {
          EXPECT_EQ(d4.at(x, y, j), expected[x]) << x << "," << y;
          if (x < 3 && y < 3) EXPECT_EQ(d3.at(x, y, j), expected[x]) << x << "," << y;
        }
  }
  {  // 16u C1, rate 2, columns 0 and 1000
    Image<uint16_t> src(2, 2, 1);
    src.at(1, 0) = src.at(1, 1) = 1000;
    const Image<uint16_t> d = runUp(u16C1, src, 4, 4, 2.0f, kBinomial);
    const int expected[4] = {250, 500, 750, 500};
    for (int64_t y = 0; y < 4; ++y)
      for (int64_t x = 0; x < 4; ++x) EXPECT_EQ(d.at(x, y), expected[x]) << x << "," << y;
  }
  {  // 32f C3, rate 2, taps 1/16, 1/4, 3/8, 1/4, 1/16
    Image<float> src(2, 2, 3);
    for (int64_t y = 0; y < 2; ++y)
      for (int j = 0; j < 3; ++j) src.at(1, y, j) = 1000.0f;
    const Image<float> d = runUp(f32C3, src, 4, 4, 2.0f, {0.0625, 0.25, 0.375, 0.25, 0.0625});
    const float expected[4] = {250.0f, 500.0f, 750.0f, 500.0f};
    for (int64_t y = 0; y < 4; ++y)
      for (int64_t x = 0; x < 4; ++x)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(d.at(x, y, j), expected[x]) << x << "," << y;
  }
  {  // 8u C1, taps 1, 2, 1 at rate 2.54: column 4 lies between two footprints
    Image<uint8_t> src(3, 2, 1);
    std::fill(src.v.begin(), src.v.end(), uint8_t{100});
    std::vector<double> stored;
    const Image<uint8_t> d = runUp(u8C1, src, 7, 3, 2.54f, {1, 2, 1}, &stored);
    EXPECT_EQ(stored, (std::vector<double>{2048, 4096, 2048}));
    const int expected[7] = {100, 100, 100, 100, 0, 100, 100};
    for (int64_t y = 0; y < 3; ++y)
      for (int64_t x = 0; x < 7; ++x) EXPECT_EQ(d.at(x, y), expected[x]) << x << "," << y;
  }
}

// ---- the model -----------------------------------------------------------------------------
// One direction: the weight of source position s (bordered range -hk .. n +
// hk - 1) at destination coordinate d, positions placed as the library places
// them (x = f32(s) * rate in single precision), weights in double precision.
struct Direction {
  int64_t n, m, hk;
  std::vector<std::vector<double>> w;  // [d][s + hk]
  std::vector<double> sum, absSum;     // over s, per d
};

Direction direction(int64_t n, int64_t m, float rate, const std::vector<double>& K) {
  Direction D;
  D.n = n;
  D.m = m;
  D.hk = int64_t(K.size()) / 2;
  const int64_t hk = D.hk, sigma = K[0] == 0.0 ? 1 : 0;
  D.w.assign(size_t(m), std::vector<double>(size_t(n + 2 * hk), 0.0));
  D.sum.assign(size_t(m), 0.0);
  D.absSum.assign(size_t(m), 0.0);
  auto footprint = [&](int64_t s, auto add) {
    const float x = static_cast<float>(s) * rate;
    const double f = std::floor(double(x)), phi = double(x) - f;
    if (std::fabs(phi) <= 0x1p-126) {
      for (int64_t t = sigma; t <= 2 * hk - sigma; ++t) add(int64_t(f) - hk + t, K[t]);
    } else {
      for (int64_t u = 1; u <= 2 * hk; ++u)
        add(int64_t(f) - hk + u, phi * K[u - 1] + (1 - phi) * K[u]);
    }
  };
  for (int64_t s = -hk; s < n + hk; ++s)
    footprint(s, [&](int64_t d, double weight) {
      if (d < 0 || d >= m) return;
      D.w[d][s + hk] += weight;
      D.sum[d] += weight;
      D.absSum[d] += std::fabs(weight);
    });
  // Positions outside the bordered copy reach nothing inside the destination.
  for (int64_t s : {-hk - 3, -hk - 2, -hk - 1, n + hk, n + hk + 1, n + hk + 2})
    footprint(s, [&](int64_t d, double) {
      EXPECT_FALSE(d >= 0 && d < m) << "position " << s << " reaches " << d;
    });
  return D;
}

struct Model {
  std::vector<double> value;  // [y][x][j]
  std::vector<double> scale;  // the magnitude behind each value (for float tolerances)
};

template <typename T>
Model model(const Image<T>& src, int64_t dw, int64_t dh, float rate, const std::vector<double>& K) {
  const Direction X = direction(src.width, dw, rate, K), Y = direction(src.height, dh, rate, K);
  const int64_t C = src.channels, hk = X.hk;
  Model M;
  M.value.assign(size_t(dw * dh * C), 0.0);
  M.scale.assign(size_t(dw * dh * C), 0.0);
  double vmax = 0;
  for (const T& v : src.v) vmax = std::max(vmax, std::fabs(double(v)));
  for (int64_t y = 0; y < dh; ++y)
    for (int64_t x = 0; x < dw; ++x)
      for (int64_t j = 0; j < C; ++j) {
        if (X.sum[x] == 0 || Y.sum[y] == 0) continue;  // unreached: 0
        double acc = 0;
        for (int64_t sy = -hk; sy < src.height + hk; ++sy) {
          const double wy = Y.w[y][sy + hk];
          if (wy == 0) continue;
          double row = 0;
          for (int64_t sx = -hk; sx < src.width + hk; ++sx) {
            const double wx = X.w[x][sx + hk];
            if (wx != 0)
              row += wx * double(src.at(reflectIndex(sx, src.width), reflectIndex(sy, src.height), j));
          }
          acc += wy * row;
        }
        const size_t i = size_t((y * dw + x) * C + j);
        M.value[i] = acc / (X.sum[x] * Y.sum[y]);
        M.scale[i] = vmax * X.absSum[x] * Y.absSum[y] / std::fabs(X.sum[x] * Y.sum[y]);
      }
  return M;
}

template <typename T>
void expectNearModel(UpForm f, const Image<T>& got, const Model& M, const std::string& name) {
  int failures = 0;
  for (size_t i = 0; i < got.v.size() && failures < 5; ++i) {
    const double v = double(got.v[i]);
    if constexpr (std::is_same_v<T, uint8_t>) {
      const double e = std::min(255.0, std::max(0.0, M.value[i]));
      if (std::fabs(v - e) > 1.0 + 1e-9 * e) ++failures, ADD_FAILURE() << name << " at " << i << ": " << v << " vs " << e;
    } else if constexpr (std::is_same_v<T, uint16_t>) {
      // Truncated after single-precision sums: a value just above an integer
      // may land a few units of the last place below it, one low.
      const double e = std::min(65535.0, std::max(0.0, M.value[i]));
      if (std::fabs(v - e) > 1.0 + 1e-6 * e) ++failures, ADD_FAILURE() << name << " at " << i << ": " << v << " vs " << e;
    } else {
      if (std::fabs(v - M.value[i]) > 1e-5 * std::max(1.0, M.scale[i]))
        ++failures, ADD_FAILURE() << name << " at " << i << ": " << v << " vs " << M.value[i];
    }
  }
  (void)f;
}

template <typename T>
void sweepModel(UpForm f, double lo, double hi) {
  const float rates[] = {1.1f, 1.5f, 2.0f, 3.0f, 7.3f, 10.0f};
  const std::vector<std::vector<double>> kernels = {
      {1, 2, 1},          {1, 4, 6, 4, 1},          {1, 2, 3, 4, 3, 2, 1},
      {0, 1, 2, 1, 0},    {-1, 5, 10, 5, -1},       {1, 2, 3, 4, 5, 4, 3, 2, 1},
      {1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1}};
  const std::pair<int64_t, int64_t> sizes[] = {{5, 4}, {1, 3}, {3, 1}, {2, 6}};
  const int64_t C = info(f).channels;
  uint32_t seed = 1;
  for (float rate : rates)
    for (const auto& K : kernels)
      for (auto [w, h] : sizes) {
        // The doubling of the 8u and 32f one-channel members has tests of its own.
        if (rate == 2.0f && K == kBinomial && (f == u8C1 || f == f32C1 || f == f32C1L)) continue;
        const Image<T> src = randomImage<T>(w, h, C, seed++, lo, hi);
        for (int end = 0; end < 4; ++end) {  // both ends of the up range, and mixed
          const ImageSize lo2 = upBounds(w, h, rate, false), hi2 = upBounds(w, h, rate, true);
          const int64_t dw = (end & 1) ? hi2.width : lo2.width;
          const int64_t dh = (end & 2) ? hi2.height : lo2.height;
          std::vector<double> stored;
          const Image<T> got = runUp(f, src, dw, dh, rate, K, &stored);
          if (got.v.empty()) continue;
          const std::string name = std::string(info(f).name) + " " + std::to_string(w) + "x" +
                                   std::to_string(h) + " -> " + std::to_string(dw) + "x" +
                                   std::to_string(dh) + " rate " + std::to_string(rate) +
                                   " k " + std::to_string(K.size());
          expectNearModel(f, got, model(src, dw, dh, rate, stored), name);
        }
      }
}

TEST(LayerUpInterpolate, WeightedMeanModel8u) {
  sweepModel<uint8_t>(u8C1, 0, 256);
  sweepModel<uint8_t>(u8C3, 0, 256);
}
TEST(LayerUpInterpolate, WeightedMeanModel16u) {
  sweepModel<uint16_t>(u16C1, 0, 65536);
  sweepModel<uint16_t>(u16C3, 0, 65536);
}
TEST(LayerUpInterpolate, WeightedMeanModel32f) {
  sweepModel<float>(f32C1, -1, 1);
  sweepModel<float>(f32C3, -1000, 1000);
  sweepModel<float>(f32C1L, 0, 1);
}

// ---- constant images ----------------------------------------------------------------------
TEST(LayerUpInterpolate, ConstantImages) {
  for (float rate : {1.1f, 1.5f, 2.0f, 2.5f, 3.0f, 3.7f, 4.0f})
    for (auto [w, h] : {std::pair<int64_t, int64_t>{6, 5}, {1, 4}, {9, 1}}) {
      const ImageSize hi = upBounds(w, h, rate, true);
      for (uint8_t c : {uint8_t{0}, uint8_t{77}, uint8_t{255}}) {
        Image<uint8_t> src(w, h, 3);
        std::fill(src.v.begin(), src.v.end(), c);
        const Image<uint8_t> d = runUp(u8C3, src, hi.width, hi.height, rate, kBinomial);
        for (uint8_t v : d.v) ASSERT_EQ(v, c) << "rate " << rate << " " << w << "x" << h;
      }
      Image<uint16_t> s16(w, h, 1);
      std::fill(s16.v.begin(), s16.v.end(), uint16_t{40000});
      for (uint16_t v : runUp(u16C1, s16, hi.width, hi.height, rate, kBinomial).v)
        ASSERT_TRUE(v == 40000 || v == 39999) << v;
      Image<float> s32(w, h, 1);
      std::fill(s32.v.begin(), s32.v.end(), 0.7f);
      for (float v : runUp(f32C1, s32, hi.width, hi.height, rate, {1, 3, 5, 3, 1}).v)
        ASSERT_NEAR(v, 0.7f, 1e-6f);
    }
}

// Kernels with negative taps push results outside the type's range: 8u and
// 16u clamp, 32f does not.
TEST(LayerUpInterpolate, NegativeTapsClamp) {
  const std::vector<double> K{-1, 0, 5, 0, -1};
  Image<uint8_t> s8(4, 4, 1);
  Image<uint16_t> s16(4, 4, 1);
  Image<float> s32(4, 4, 1);
  for (int64_t y = 0; y < 4; ++y)
    for (int64_t x = 0; x < 4; ++x) {
      const bool on = (x + y) % 2 == 0;
      s8.at(x, y) = on ? 255 : 0;
      s16.at(x, y) = on ? 65535 : 0;
      s32.at(x, y) = on ? 1.0f : 0.0f;
    }
  const Image<uint8_t> d8 = runUp(u8C1, s8, 6, 6, 1.5f, K);
  const Image<uint16_t> d16 = runUp(u16C1, s16, 6, 6, 1.5f, K);
  const Image<float> d32 = runUp(f32C1, s32, 6, 6, 1.5f, K);
  bool low = false, high = false;
  for (size_t i = 0; i < d32.v.size(); ++i) {
    if (d32.v[i] < 0) {
      low = true;
      EXPECT_EQ(d8.v[i], 0);
      EXPECT_EQ(d16.v[i], 0);
    }
    if (d32.v[i] > 1.0001f) {
      high = true;
      EXPECT_EQ(d8.v[i], 255);
      EXPECT_EQ(d16.v[i], 65535);
    }
  }
  EXPECT_TRUE(low && high);
}

// ---- plain and vector kernels -----------------------------------------------------------------
template <typename T>
void compareKernels(UpForm f, double lo, double hi) {
  const int64_t widths[] = {1, 2, 7, 9, 16, 17, 33, 70};
  const int64_t heights[] = {1, 3, 17, 20};
  const float rates[] = {1.1f, 1.5f, 2.0f, 2.54f, 3.7f, 10.0f};
  const std::vector<std::vector<double>> kernels = {
      {1, 2, 1}, {1, 4, 6, 4, 1}, {0, 3, 5, 3, 0}, {1, -2, 1},
      std::vector<double>(31, 1.0), std::vector<double>(63, 2.0)};
  const int64_t C = info(f).channels;
  // destination values times taps: the cost of one case
#ifdef OXV_SANITIZE_BUILD
  constexpr int64_t kMaxWork = 200000;
#else
  constexpr int64_t kMaxWork = 4000000;
#endif
  uint32_t seed = 100;
  int run = 0;
  for (int64_t w : widths)
    for (int64_t h : heights)
      for (float rate : rates)
        for (const auto& K : kernels) {
#ifdef OXV_SANITIZE_BUILD
          if (++run % 7 != 0) continue;  // a seventh of the grid, all of every axis
#else
          if (++run % 3 != 0) continue;  // a third of the grid, all of every axis
#endif
          if (K.size() > 30 && (w > 17 || h > 17 || rate > 2.6f)) continue;
          const ImageSize d = upBounds(w, h, rate, run % 2 == 0);
          if (int64_t(d.width) * d.height * C * int64_t(K.size()) > kMaxWork) continue;
          const Image<T> src = randomImage<T>(w, h, C, seed++, lo, hi);
          Image<T> out[2];
          for (int vector = 0; vector < 2; ++vector) {
            oxv::simd::ScopedKernelChoice choice(vector == 1);
            out[vector] = runUp(f, src, d.width, d.height, rate, K);
          }
          ASSERT_EQ(out[0].v.size(), out[1].v.size());
          for (size_t i = 0; i < out[0].v.size(); ++i)
            ASSERT_EQ(std::memcmp(&out[0].v[i], &out[1].v[i], sizeof(T)), 0)
                << info(f).name << " " << w << "x" << h << " -> " << d.width << "x" << d.height
                << " rate " << rate << " k " << K.size() << " at " << i << ": "
                << double(out[0].v[i]) << " vs " << double(out[1].v[i]);
        }
  // A window beyond the vector kernels' tiles: the plain pass serves both.
  const Image<T> src = randomImage<T>(3, 2, C, 77, lo, hi);
  const ImageSize d = upBounds(3, 2, 2.54f, true);
  Image<T> out[2];
  for (int vector = 0; vector < 2; ++vector) {
    oxv::simd::ScopedKernelChoice choice(vector == 1);
    out[vector] = runUp(f, src, d.width, d.height, 2.54f, std::vector<double>(301, 1.0));
  }
  ASSERT_EQ(std::memcmp(out[0].v.data(), out[1].v.data(), out[0].v.size() * sizeof(T)), 0)
      << info(f).name << " 301 taps";
}

TEST(LayerUpInterpolate, PlainAndVectorKernelsAgree) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector kernels on this processor";
  compareKernels<uint8_t>(u8C1, 0, 256);
  compareKernels<uint8_t>(u8C3, 0, 256);
  compareKernels<uint16_t>(u16C1, 0, 65536);
  compareKernels<uint16_t>(u16C3, 0, 65536);
  compareKernels<float>(f32C1, -1e3, 1e3);
  compareKernels<float>(f32C3, -1, 1);
  compareKernels<float>(f32C1L, 0, 1);
}

// ---- the fused member ---------------------------------------------------------------------------
// With dyadic taps at rate 2 every sum of a small integer image is exact, so
// fusing changes nothing: the 64-bit member gives the 32-bit member's bits.
// Elsewhere they differ by a rounding at most.
TEST(LayerUpInterpolate, FusedMemberMatches) {
  for (auto [w, h] : {std::pair<int64_t, int64_t>{7, 5}, {1, 6}, {13, 2}}) {
    const Image<float> ints = [&] {
      Image<float> img = randomImage<float>(w, h, 1, 7, 0, 100);
      for (float& v : img.v) v = std::floor(v);
      return img;
    }();
    const ImageSize hi = upBounds(w, h, 2.0f, true);
    const std::vector<double> K{0.25, 0.5, 0.25};
    EXPECT_EQ(runUp(f32C1, ints, hi.width, hi.height, 2.0f, K).v,
              runUp(f32C1L, ints, hi.width, hi.height, 2.0f, K).v);
    const Image<float> any = randomImage<float>(w, h, 1, 9, -1, 1);
    for (float rate : {1.3f, 2.0f, 4.1f}) {
      const ImageSize d = upBounds(w, h, rate, true);
      const std::vector<double> K5{1, 3, 5, 3, 1};
      const Image<float> a = runUp(f32C1, any, d.width, d.height, rate, K5);
      const Image<float> b = runUp(f32C1L, any, d.width, d.height, rate, K5);
      for (size_t i = 0; i < a.v.size(); ++i) ASSERT_NEAR(a.v[i], b.v[i], 1e-6) << i;
    }
  }
}

// A kernel that sums to zero is stored unscaled: 301 taps of +-32767 make the
// 8u sums pass 2^31 and wrap (as two's complement, no undefined behaviour),
// and weight sums near zero make huge factors, which saturate.
TEST(LayerUpInterpolate, UnscaledKernelsWrapAndSaturate) {
  std::vector<double> K(301, 0.0);
  for (int i = 0; i < 150; ++i) K[i] = K[300 - i] = (i % 2 == 0 ? 32767 : -32767);
  std::vector<double> stored;
  Image<uint8_t> src(40, 3, 1);
  for (int64_t i = 0; i < 120; ++i) src.v[size_t(i)] = (i / 2) % 2 ? 255 : 0;
  for (float rate : {1.5f, 2.0f, 3.3f}) {
    const ImageSize d = upBounds(40, 3, rate, true);
    Image<uint8_t> out[2];
    for (int vector = 0; vector < 2; ++vector) {
      oxv::simd::ScopedKernelChoice choice(vector == 1);
      out[vector] = runUp(u8C1, src, d.width, d.height, rate, K, &stored);
    }
    EXPECT_EQ(stored[0], 32767);  // unscaled
    EXPECT_EQ(out[0].v, out[1].v) << "rate " << rate;
  }
  const std::vector<double> zeroSum{1, -2, 1};
  const Image<uint8_t> s8 = randomImage<uint8_t>(9, 7, 3, 5, 0, 256);
  const ImageSize d = upBounds(9, 7, 1.7f, true);
  Image<uint8_t> out[2];
  for (int vector = 0; vector < 2; ++vector) {
    oxv::simd::ScopedKernelChoice choice(vector == 1);
    out[vector] = runUp(u8C3, s8, d.width, d.height, 1.7f, zeroSum, &stored);
  }
  EXPECT_EQ(stored, zeroSum);
  EXPECT_EQ(out[0].v, out[1].v);
}

// Conversions follow the caller's rounding mode in both kernels alike.
TEST(LayerUpInterpolate, KernelsAgreeUnderEveryRoundingMode) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector kernels on this processor";
  for (oxvtest::RoundingMode mode : oxvtest::kAllRoundingModes) {
    const auto scope = oxvtest::ScopedMxcsr::rounding(mode);
    for (UpForm f : kAllUpForms)
      for (float rate : {1.37f, 2.0f, 4.6f}) {
        const int64_t C = info(f).channels;
        const ImageSize d = upBounds(19, 6, rate, true);
        const std::vector<double> K{1, 3, 4, 3, 1};
        std::vector<uint8_t> bytes[2];
        for (int vector = 0; vector < 2; ++vector) {
          oxv::simd::ScopedKernelChoice choice(vector == 1);
          if (info(f).dataType == DataType8u) {
            const Image<uint8_t> o = runUp(f, randomImage<uint8_t>(19, 6, C, 3, 0, 256), d.width, d.height, rate, K);
            bytes[vector].assign(o.v.begin(), o.v.end());
          } else if (info(f).dataType == DataType16u) {
            const Image<uint16_t> o = runUp(f, randomImage<uint16_t>(19, 6, C, 3, 0, 65536), d.width, d.height, rate, K);
            bytes[vector].resize(o.v.size() * 2);
            std::memcpy(bytes[vector].data(), o.v.data(), bytes[vector].size());
          } else {
            const Image<float> o = runUp(f, randomImage<float>(19, 6, C, 3, -1, 1), d.width, d.height, rate, K);
            bytes[vector].resize(o.v.size() * 4);
            std::memcpy(bytes[vector].data(), o.v.data(), bytes[vector].size());
          }
        }
        EXPECT_EQ(bytes[0], bytes[1]) << info(f).name << " rate " << rate << " mode " << mode;
      }
  }
}

}  // namespace
