// Flood fill: worked values (range bounds per type, 32f NaN and signed zeros,
// bounds under every rounding mode, the record's value) and the vector
// engine's runs at widths around its vector lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "floodfill_test_util.h"
#include "mxcsr.h"

namespace {

using fftest::allFills;
using fftest::FillCase;

const FillCase& fillNamed(const std::string& name) {
  for (const FillCase& f : allFills())
    if (f.name == name) return f;
  throw std::runtime_error("no fill " + name);
}

template <typename T, int CH = 1>
fftest::Run<T, CH> runOnce(const std::string& name, const std::vector<T>& img, int w, int h,
                           ImagePoint seed, std::vector<T> nv, std::vector<T> lo = {},
                           std::vector<T> up = {}) {
  lo.resize(CH);
  up.resize(CH);
  return fftest::runFill<T, CH>(fillNamed(name), img, w, h, seed, nv.data(), lo.data(), up.data());
}

// ---- integer bounds ------------------------------------------------------------------------

TEST(FloodFillValues, IntegerBoundsSaturate) {
  struct Row {
    const char* fill;
    std::vector<int> row;  // one row of pixels
    int seedX, lower, upper;
    std::vector<int> expect;  // the row afterwards, newVal 7
  };
  const Row rows[] = {
      // Seed 10, lowerDiff 20: low 0, not 246.
      {"FloodFill_Range4Con_8u_C1IR", {0, 10, 11}, 1, 20, 0, {7, 7, 11}},
      // Seed 250, upperDiff 10: high 255, not 4.
      {"FloodFill_Range4Con_8u_C1IR", {4, 250, 255}, 1, 0, 10, {4, 7, 7}},
      {"FloodFill_Range8Con_8u_C1IR", {255, 250, 4, 251}, 1, 0, 10, {7, 7, 4, 251}},
      // Seed 65530, upperDiff 100: high 65535, not 94.
      {"FloodFill_Range4Con_16u_C1IR", {94, 65530, 65535, 65500}, 1, 0, 100, {94, 7, 7, 65500}},
      {"FloodFill_Range8Con_16u_C1IR", {0, 5, 65535}, 1, 6, 0, {7, 7, 65535}},
      // One step outside the range stays.
      {"FloodFill_Range4Con_8u_C1IR", {107, 108, 110, 113, 114}, 2, 2, 3, {107, 7, 7, 7, 114}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fill);
    const int w = int(r.row.size());
    if (std::string(r.fill).find("16u") != std::string::npos) {
      std::vector<uint16_t> img(r.row.begin(), r.row.end());
      const auto run = runOnce<uint16_t>(r.fill, img, w, 1, {r.seedX, 0}, {7}, {uint16_t(r.lower)},
                                         {uint16_t(r.upper)});
      ASSERT_EQ(run.status, 0);
      EXPECT_EQ(std::vector<int>(run.image.begin(), run.image.end()), r.expect);
    } else {
      std::vector<uint8_t> img(r.row.begin(), r.row.end());
      const auto run = runOnce<uint8_t>(r.fill, img, w, 1, {r.seedX, 0}, {7}, {uint8_t(r.lower)},
                                        {uint8_t(r.upper)});
      ASSERT_EQ(run.status, 0);
      EXPECT_EQ(std::vector<int>(run.image.begin(), run.image.end()), r.expect);
    }
  }
}

// Three channels: inside the range in two channels and outside in the third
// bounds the region.
TEST(FloodFillValues, ThreeChannelRange) {
  const std::vector<uint8_t> img = {50, 60, 70, 51, 59, 72, 50, 60, 75, 52, 61, 70};
  const auto run = runOnce<uint8_t, 3>("FloodFill_Range4Con_8u_C3IR", img, 4, 1, {0, 0}, {1, 2, 3},
                                       {1, 1, 0}, {2, 2, 4});
  ASSERT_EQ(run.status, 0);
  const std::vector<uint8_t> want = {1, 2, 3, 1, 2, 3, 50, 60, 75, 52, 61, 70};
  EXPECT_EQ(run.image, want);
  EXPECT_EQ(run.record.area, 2.0);
  EXPECT_EQ(run.record.value[0], 1.0);
  EXPECT_EQ(run.record.value[1], 2.0);
  EXPECT_EQ(run.record.value[2], 3.0);
}

// The record's value: unsigned 8u and 16u, signed 32s, exact 32f; one
// channel leaves value[1] and value[2] at 0.
TEST(FloodFillValues, RecordValue) {
  {
    const auto r = runOnce<int32_t>("FloodFill_4Con_32s_C1IR", {5, 5}, 2, 1, {0, 0}, {-123456789});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.record.value[0], -123456789.0);
    EXPECT_EQ(r.record.value[1], 0.0);
    EXPECT_EQ(r.record.value[2], 0.0);
    EXPECT_EQ(r.record.area, 2.0);
    EXPECT_EQ(r.record.rect.x, 0);
    EXPECT_EQ(r.record.rect.width, 2);
    EXPECT_EQ(r.record.rect.height, 1);
  }
  {
    const auto r =
        runOnce<uint16_t, 3>("FloodFill_8Con_16u_C3IR", {1, 2, 3}, 1, 1, {0, 0}, {65535, 0, 40000});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.record.value[0], 65535.0);
    EXPECT_EQ(r.record.value[1], 0.0);
    EXPECT_EQ(r.record.value[2], 40000.0);
    EXPECT_EQ(r.record.area, 1.0);
  }
  {
    const auto r = runOnce<uint8_t>("FloodFill_4Con_8u_C1IR", {0}, 1, 1, {0, 0}, {255});
    EXPECT_EQ(r.record.value[0], 255.0);
    EXPECT_EQ(r.record.rect.x, 0);
    EXPECT_EQ(r.record.rect.y, 0);
    EXPECT_EQ(r.record.rect.width, 1);
    EXPECT_EQ(r.record.rect.height, 1);
  }
  {
    const float v = 0.1f;
    const auto r =
        runOnce<float>("FloodFill_Range8Con_32f_C1IR", {1, 1, 1}, 3, 1, {2, 0}, {v}, {0.f}, {0.f});
    EXPECT_EQ(r.record.value[0], double(v));
    EXPECT_EQ(r.record.area, 3.0);
  }
}

// ---- 32f -------------------------------------------------------------------------------------

uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
float fromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

TEST(FloodFillValues, FloatNanAndSignedZeros) {
  const float nan = std::nanf("");
  const float payload = fromBits(0x7FC12345u);
  const char* plainFills[] = {"FloodFill_4Con_32f_C1IR", "FloodFill_8Con_32f_C1IR",
                              "FloodFill_Range4Con_32f_C1IR", "FloodFill_Range8Con_32f_C1IR"};
  for (const char* name : plainFills) {
    SCOPED_TRACE(name);
    // A NaN seed sets the seed pixel alone.
    {
      const std::vector<float> img = {nan, nan, nan, nan, nan, nan};
      const auto r = runOnce<float>(name, img, 3, 2, {1, 1}, {5.f}, {1e30f}, {1e30f});
      ASSERT_EQ(r.status, 0);
      EXPECT_EQ(r.record.area, 1.0);
      EXPECT_EQ(r.record.rect.x, 1);
      EXPECT_EQ(r.record.rect.y, 1);
      EXPECT_EQ(r.record.rect.width, 1);
      EXPECT_EQ(r.record.rect.height, 1);
      EXPECT_EQ(r.image[4], 5.f);
      EXPECT_TRUE(std::isnan(r.image[3]) && std::isnan(r.image[5]) && std::isnan(r.image[1]));
    }
    // A NaN newVal (with a payload) fills the region with exactly its bits;
    // NaN pixels never join.
    {
      const std::vector<float> img = {2.f, 2.f, nan, 2.f, 3.f, 2.f};
      const auto r = runOnce<float>(name, img, 3, 2, {0, 0}, {payload}, {0.f}, {0.f});
      ASSERT_EQ(r.status, 0);
      const bool eight = std::string(name).find("8Con") != std::string::npos;
      EXPECT_EQ(r.record.area, eight ? 4.0 : 3.0);
      EXPECT_TRUE(std::isnan(r.record.value[0]));
      for (int i : {0, 1, 3}) EXPECT_EQ(bitsOf(r.image[i]), 0x7FC12345u) << i;
      EXPECT_EQ(bitsOf(r.image[5]), eight ? 0x7FC12345u : bitsOf(2.f));
      EXPECT_EQ(r.image[4], 3.f);
    }
    // Seed +0 with newVal 5: the -0 and +0 pixels joined to it are set.
    {
      const std::vector<float> img = {0.f, -0.f, 1.f, -0.f, -0.f, 0.f};
      const auto r = runOnce<float>(name, img, 3, 2, {0, 0}, {5.f}, {0.f}, {0.f});
      ASSERT_EQ(r.status, 0);
      const std::vector<float> want = {5.f, 5.f, 1.f, 5.f, 5.f, 5.f};
      EXPECT_EQ(r.image, want);
      EXPECT_EQ(r.record.area, 5.0);
    }
    // Seed -0 with newVal +0: the early return, nothing written.
    {
      const std::vector<float> img = {-0.f, -0.f};
      const auto r = runOnce<float>(name, img, 2, 1, {0, 0}, {0.f}, {1.f}, {1.f});
      ASSERT_EQ(r.status, 0);
      EXPECT_EQ(bitsOf(r.image[0]), 0x80000000u);
      EXPECT_EQ(bitsOf(r.image[1]), 0x80000000u);
      const ConnectedComponent canary = fftest::canaryRecord();
      EXPECT_EQ(std::memcmp(&r.record, &canary, sizeof(canary)), 0);
    }
  }
  // Three channels: a NaN in any channel of the seed sets the seed alone.
  for (const char* name : {"FloodFill_4Con_32f_C3IR", "FloodFill_Range8Con_32f_C3IR"}) {
    SCOPED_TRACE(name);
    const std::vector<float> img = {1.f, 2.f, 3.f, 1.f, nan, 3.f, 1.f, nan, 3.f};
    const auto r = runOnce<float, 3>(name, img, 3, 1, {1, 0}, {7.f, 7.f, 7.f}, {9.f, 9.f, 9.f},
                                     {9.f, 9.f, 9.f});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.record.area, 1.0);
    EXPECT_EQ(r.image[3], 7.f);
    EXPECT_EQ(r.image[0], 1.f);
    EXPECT_TRUE(std::isnan(r.image[7]));
  }
}

// Negative differences narrow the range; the seed is set even outside it.
TEST(FloodFillValues, FloatNegativeDifferences) {
  const std::vector<float> img = {10.f, 12.f, 10.f, 11.f, 14.f};
  struct Row {
    float lower, upper;
    double area;
    std::vector<float> expect;
  };
  const Row rows[] = {
      {-3.f, 2.f, 1.0, {10.f, 12.f, -1.f, 11.f, 14.f}},  // low above high: the seed alone
      {-1.f, 2.f, 3.0, {10.f, -1.f, -1.f, -1.f, 14.f}},  // [11, 12]: not the seed's 10
      {0.f, 0.f, 1.0, {10.f, 12.f, -1.f, 11.f, 14.f}},
      {-0.f, INFINITY, 5.0, {-1.f, -1.f, -1.f, -1.f, -1.f}},  // [10, inf]
      {INFINITY, -11.f, 1.0, {10.f, 12.f, -1.f, 11.f, 14.f}},
  };
  for (const char* name : {"FloodFill_Range4Con_32f_C1IR", "FloodFill_Range8Con_32f_C1IR"}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << name << " lower " << r.lower << " upper " << r.upper);
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        const auto run = runOnce<float>(name, img, 5, 1, {2, 0}, {-1.f}, {r.lower}, {r.upper});
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.image, r.expect);
        EXPECT_EQ(run.record.area, r.area);
      }
    }
  }
}

// The bounds are s - lowerDiff and s + upperDiff rounded under the caller's
// MXCSR: 1 - 2^-30 rounds to 1 or to 1 - 2^-24, 1 + 2^-30 to 1 or 1 + 2^-23.
TEST(FloodFillValues, FloatBoundsFollowRoundingMode) {
  const float below = std::nextafter(1.0f, 0.0f), above = std::nextafter(1.0f, 2.0f);
  const float tiny = std::ldexp(1.0f, -30);
  const std::vector<float> img = {below, 1.0f, above, below, 1.0f, above};
  struct Row {
    oxvtest::RoundingMode mode;
    bool left, right;  // whether below and above join
  };
  const Row rows[] = {{oxvtest::kRoundNearest, false, false},
                      {oxvtest::kRoundDown, true, false},
                      {oxvtest::kRoundUp, false, true},
                      {oxvtest::kRoundTowardZero, true, false}};
  for (const char* name : {"FloodFill_Range4Con_32f_C1IR", "FloodFill_Range8Con_32f_C1IR"}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << name << " mode " << std::hex << r.mode);
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        auto scoped = oxvtest::ScopedMxcsr::rounding(r.mode);
        // The control bits stay (the inexact flag may rise).
        const uint32_t before = oxvtest::currentMxcsr() & ~0x3Fu;
        const auto run = runOnce<float>(name, img, 3, 2, {1, 0}, {9.f}, {tiny}, {tiny});
        EXPECT_EQ(oxvtest::currentMxcsr() & ~0x3Fu, before);
        // The independent bounds agree.
        float lo, hi;
        fftest::referenceBounds<float>(1.0f, tiny, tiny, &lo, &hi);
        EXPECT_EQ(lo == below, r.left);
        EXPECT_EQ(hi == above, r.right);
        ASSERT_EQ(run.status, 0);
        const double perRow = 1 + (r.left ? 1 : 0) + (r.right ? 1 : 0);
        EXPECT_EQ(run.record.area, 2 * perRow);
        EXPECT_EQ(run.image[0] == 9.f, r.left);
        EXPECT_EQ(run.image[2] == 9.f, r.right);
        EXPECT_EQ(run.image[4], 9.f);
      }
    }
  }
}

// ---- vector runs ---------------------------------------------------------------------------

// Rows of runs of random lengths (up to past two vectors) at every width up
// to 140, seeds near both row ends: both engines give the reference's pixels.
// Three-channel runs differ from the seed's value in one channel.
TEST(FloodFillValues, RunsAroundVectorLengths) {
  std::mt19937 rng(4848);
  for (const FillCase& f : allFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
#ifdef OXV_SANITIZE_BUILD
      const int widthStep = 3;
#else
      const int widthStep = 1;
#endif
      for (int w = 1; w <= 140; w += widthStep) {
        SCOPED_TRACE(w);
        const int h = 1 + int(rng() % 4);
        std::vector<T> img(size_t(w) * h * CH);
        for (int y = 0; y < h; ++y) {
          int x = 0;
          while (x < w) {
            const int len = 1 + int(rng() % 70);
            const bool other = rng() % 8 >= 6;
            const int v = other ? 21 + int(rng() % 3) : 20;
            const int channel = int(rng() % CH);
            for (int i = 0; i < len && x < w; ++i, ++x)
              for (int c = 0; c < CH; ++c)
                img[(size_t(y) * w + x) * CH + c] = T(CH == 1 || c == channel ? v : 20);
          }
        }
        T nv[CH], lower[CH], upper[CH];
        const bool inside = f.range && (rng() & 1);
        for (int c = 0; c < CH; ++c) {
          nv[c] = T(inside ? 21 : 90 + c);
          lower[c] = T(rng() % 2);
          upper[c] = T(rng() % 2);
        }
        const ImagePoint seeds[] = {
            {w - 1, 0}, {std::max(0, w - 2), h - 1}, {0, h / 2}, {std::max(0, w - 17), 0}};
        for (const ImagePoint s : seeds)
          fftest::checkBothEngines<T, CH>(f, img, w, h, s, nv, lower, upper,
                                          int(rng() % 2) * 12 * f.elementBytes);
      }
    });
  }
}

// Rows of 16 to 17 passing pixels and longer at widths 15 to 17 and 63 to 65,
// with 110 .. 140 inside the range of seed 120 (lowerDiff 10, upperDiff 20).
TEST(FloodFillValues, RangeAcrossRows) {
  for (int w : {15, 16, 17, 31, 32, 33, 63, 64, 65, 129}) {
    const int h = 5;
    std::vector<uint8_t> img(size_t(w) * h);
    std::mt19937 rng(w);
    for (auto& p : img) p = uint8_t(110 + rng() % 31);
    img[size_t(2) * w + 0] = 109;      // outside, below
    img[size_t(3) * w + w - 1] = 141;  // outside, above
    img[size_t(2) * w + w / 2] = 120;  // the seed
    for (const char* name : {"FloodFill_Range4Con_8u_C1IR", "FloodFill_Range8Con_8u_C1IR"}) {
      SCOPED_TRACE(testing::Message() << name << " width " << w);
      const uint8_t nv = 0, lower = 10, upper = 20;
      for (bool vector : {false, true}) {
        oxv::simd::ScopedKernelChoice choice(vector);
        const auto r = runOnce<uint8_t>(name, img, w, h, {w / 2, 2}, {nv}, {lower}, {upper});
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.record.area, double(w * h - 2));
        EXPECT_EQ(r.record.rect.width, w);
        EXPECT_EQ(r.record.rect.height, h);
        for (size_t i = 0; i < img.size(); ++i)
          EXPECT_EQ(r.image[i], img[i] == 109 || img[i] == 141 ? img[i] : 0) << i;
      }
    }
  }
}

}  // namespace
