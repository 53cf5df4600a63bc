// The 32f low-pass and Sobel cross filters end to end: bit for bit against
// the model (row kernels, border rows, block plan, column kernels) over the
// heights around the block boundaries, widths around the row-kernel and
// interior thresholds and every accepted border; close to a double-precision
// evaluation of the masks; reads confined to the region and the flagged
// sides (guard pages), writes to the region; the same plane as source and
// destination; both store paths; the cache query.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "fake_core.h"
#include "fixed_model.h"
#include "fixed_test_support.h"

namespace {

using fxmodel::sameBits;
using fxtest::Filter;

struct Config {
  Filter f;
  int32_t mask;
};
const Config kConfigs[] = {{Filter::Lowpass, 33}, {Filter::Lowpass, 55},
                           {Filter::SobelCross, 33}, {Filter::SobelCross, 55}};

std::string describe(const Config& c, int64_t w, int64_t h, uint32_t bt) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s mask %d %lldx%lld border 0x%X", fxtest::filterName(c.f), c.mask,
                static_cast<long long>(w), static_cast<long long>(h), bt);
  return buf;
}

// Runs one configuration on a padded source into a padded destination with
// a work buffer of the reported size; checks the model's bits and that
// nothing beside the destination region changed.
void checkAgainstModel(const Config& c, int64_t w, int64_t h, uint32_t bt, float v, uint32_t seed,
                       const char* choice) {
  fxmodel::Image src(w, h, 3, 5);
  fxtest::fillRandom(src, seed);
  fxmodel::Image dst(w, h, 1, 3);
  for (float& f : dst.mem) f = -1234.5f;
  const std::vector<float> before = dst.mem;
  const ImageSize roi{int32_t(w), int32_t(h)};
  auto buf = fxtest::workBuffer(c.f, roi, c.mask);
  ASSERT_EQ(fxtest::run(c.f, src.row(0), src.stepBytes(), dst.row(0), dst.stepBytes(), roi, c.mask,
                        bt, v, buf.data()),
            StatusNoError)
      << describe(c, w, h, bt);
  const auto want = fxtest::model(c.f, c.mask, src, bt, v);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      ASSERT_TRUE(sameBits(dst.at(x, y), want[size_t(y)][size_t(x)]))
          << choice << " " << describe(c, w, h, bt) << " at (" << x << ", " << y
          << "): " << dst.at(x, y) << " vs " << want[size_t(y)][size_t(x)];
  for (int64_t y = -1; y <= h; ++y)
    for (int64_t x = -1; x < w + 4; ++x) {
      if (y >= 0 && y < h && x >= 0 && x < w) continue;
      const size_t i = size_t(&dst.at(x, y) - dst.mem.data());
      ASSERT_TRUE(sameBits(dst.mem[i], before[i])) << describe(c, w, h, bt) << " wrote (" << x << ", " << y << ")";
    }
}

TEST(FixedFilters, EveryBorderMatchesTheModel) {
  uint32_t seed = 100;
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (const auto& c : kConfigs)
      for (uint32_t bt : fxtest::allBorderTypes())
        for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {2, 2}, {3, 1}, {7, 3}, {11, 5},
                            {21, 4}, {34, 19}})
          checkAgainstModel(c, w, h, bt, 2.5f, seed++, choice.name);
  }
}

TEST(FixedFilters, HeightsAndWidthsMatchTheModel) {
#ifdef OXV_SANITIZE_BUILD
  const std::vector<int64_t> heights = {1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 21, 33, 34, 35, 36, 131};
#else
  const std::vector<int64_t> heights = {1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 21, 33, 34, 35, 36, 131, 1000};
#endif
  const std::vector<int64_t> widths = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 20, 21, 32, 33, 40, 77};
  uint32_t seed = 900;
  for (const auto& choice : fxtest::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (const auto& c : kConfigs)
      for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0xF0u, 0x33u})
        for (int64_t h : heights)
          for (int64_t w : widths) {
            if (h == 1000 && w > 12) continue;
            checkAgainstModel(c, w, h, bt, -0.75f, seed++, choice.name);
          }
  }
}

// The model itself against the masks evaluated in double precision.
TEST(FixedFilters, CloseToTheMasksInDoublePrecision) {
  uint32_t seed = 5000;
  for (const auto& c : kConfigs)
    for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0xF0u, 0x13u, 0x23u, 0xC3u, 0x46u})
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {2, 2}, {5, 3}, {23, 20}}) {
        fxmodel::Image src(w, h, 3, 2);
        fxtest::fillRandom(src, seed++);
        fxmodel::Image dst(w, h, 0, 0);
        const ImageSize roi{int32_t(w), int32_t(h)};
        auto buf = fxtest::workBuffer(c.f, roi, c.mask);
        ASSERT_EQ(fxtest::run(c.f, src.row(0), src.stepBytes(), dst.row(0), dst.stepBytes(), roi,
                              c.mask, bt, 3.25f, buf.data()),
                  StatusNoError);
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < w; ++x) {
            const double want = fxmodel::maskAt(src, x, y, c.mask == 33 ? 3 : 5,
                                                c.f == Filter::SobelCross, bt, 3.25f);
            // Inputs up to 100 in magnitude; a few roundings of sums of them.
            EXPECT_NEAR(dst.at(x, y), want, 1e-4 * (c.f == Filter::SobelCross ? 40 : 1))
                << describe(c, w, h, bt) << " at (" << x << ", " << y << ")";
          }
      }
}

// Source planes flush against guard pages, before the first pixel when the
// top and left sides are not read, after the last when the bottom and right
// are not; destination rows with canaries in their gaps.
TEST(FixedFilters, ReadOnlyTheRegionAndFlaggedSides) {
  for (const auto& c : kConfigs)
    for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0x43u, 0x83u, 0x13u, 0x23u})
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {3, 2}, {12, 5}, {40, 21}})
        for (bool front : {true, false}) {
          const bool readsBefore = (bt & (BorderInMemTop | BorderInMemLeft)) != 0;
          const bool readsAfter = (bt & (BorderInMemBottom | BorderInMemRight)) != 0;
          if ((front && readsBefore) || (!front && readsAfter)) continue;
          const int64_t r = c.mask / 22;  // 1 or 2
          const int64_t stride = w + 2 * r + 1;
          const int64_t rowsAbove = (bt & BorderInMemTop) ? r : 0;
          const int64_t rowsBelow = (bt & BorderInMemBottom) ? r : 0;
          const int64_t lead = rowsAbove * stride + ((bt & BorderInMemLeft) ? r : 0);
          const int64_t tail = rowsBelow * stride + ((bt & BorderInMemRight) ? r : 0);
          const int64_t floats = lead + (h - 1) * stride + w + tail;
          fxtest::GuardedFloats mem(floats, front);
          for (int64_t i = 0; i < floats; ++i) mem.data()[i] = float((i * 7) % 23) - 11.0f;
          oxvtest::GuardedPlane<float> dst(w, h, 1, 4 * (w + 3));
          const ImageSize roi{int32_t(w), int32_t(h)};
          auto buf = fxtest::workBuffer(c.f, roi, c.mask);
          ASSERT_EQ(fxtest::run(c.f, mem.data() + lead, int32_t(stride * 4), dst.data(), dst.step32(),
                                roi, c.mask, bt, 1.0f, buf.data()),
                    StatusNoError);
          EXPECT_TRUE(dst.canariesIntact()) << describe(c, w, h, bt);
        }
}

// Same plane as source and destination (same address and step), tight and
// padded steps, every border: the bytes of separate planes.
TEST(FixedFilters, SamePlaneGivesTheSeparatePlaneResult) {
  uint32_t seed = 77;
  for (const auto& c : kConfigs)
    for (uint32_t bt : fxtest::allBorderTypes())
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {2, 3}, {5, 2}, {9, 7}, {36, 40}})
        for (int64_t extra : {0, 3}) {
          // Two rows and two floats of readable memory around the region.
          const int64_t stride = w + extra;
          const int64_t floats = (h + 4) * stride + 4;
          std::vector<float> mem(static_cast<size_t>(floats));
          std::mt19937 g(seed++);
          for (float& f : mem) f = fxtest::randomValue(g);
          const int64_t origin = 2 * stride + 2;
          const ImageSize roi{int32_t(w), int32_t(h)};
          auto buf = fxtest::workBuffer(c.f, roi, c.mask);
          // Separate planes.
          std::vector<float> out(mem.size(), 0.0f);
          ASSERT_EQ(fxtest::run(c.f, mem.data() + origin, int32_t(stride * 4), out.data() + origin,
                                int32_t(stride * 4), roi, c.mask, bt, 0.5f, buf.data()),
                    StatusNoError);
          // One plane.
          std::vector<float> one = mem;
          ASSERT_EQ(fxtest::run(c.f, one.data() + origin, int32_t(stride * 4), one.data() + origin,
                                int32_t(stride * 4), roi, c.mask, bt, 0.5f, buf.data()),
                    StatusNoError);
          for (int64_t i = 0; i < floats; ++i) {
            const int64_t rel = i - origin;
            const bool inside = rel >= 0 && rel / stride < h && rel % stride < w;
            const float want = inside ? out[size_t(i)] : mem[size_t(i)];
            ASSERT_TRUE(sameBits(one[size_t(i)], want))
                << describe(c, w, h, bt) << " step " << stride << " element " << rel;
          }
        }
}

// fitsInCache 0 (non-temporal stores) and 1 give the same bits; a failed
// query keeps ordinary stores; one query per call.
TEST(FixedFilters, StorePathsAgreeAndTheCacheIsAskedOnce) {
  for (const auto& c : kConfigs)
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {13, 9}, {64, 40}, {70, 33}}) {
      fxmodel::Image src(w, h, 3, 1);
      fxtest::fillRandom(src, uint32_t(w * h));
      const ImageSize roi{int32_t(w), int32_t(h)};
      auto buf = fxtest::workBuffer(c.f, roi, c.mask);
      std::vector<std::vector<float>> results;
      for (const auto& scenario : oxvtest::kCacheScenarios) {
        oxvtest::ScopedFakeCache cache(scenario);
        // Destination rows on 32-byte boundaries, so that the streams run.
        std::vector<float> mem(size_t((h + 1) * ((w + 7) & ~int64_t{7}) + 8));
        float* d = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(mem.data()) + 31) & ~uintptr_t{31});
        oxvtest::resetFakeCacheQueries();
        ASSERT_EQ(fxtest::run(c.f, src.row(0), src.stepBytes(), d, int32_t(((w + 7) & ~int64_t{7}) * 4),
                              roi, c.mask, BorderMirror, 0.0f, buf.data()),
                  StatusNoError);
        EXPECT_EQ(oxvtest::fakeCacheQueries(), 1);
        std::vector<float> r;
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < w; ++x) r.push_back(d[y * ((w + 7) & ~int64_t{7}) + x]);
        results.push_back(r);
      }
      for (size_t i = 1; i < results.size(); ++i)
        for (size_t k = 0; k < results[0].size(); ++k)
          ASSERT_TRUE(sameBits(results[i][k], results[0][k])) << describe(c, w, h, 3) << " scenario " << i;
    }
}

// Worked cases from the definitions.
TEST(FixedFilters, WorkedCases) {
  const float inf = std::numeric_limits<float>::infinity();
  auto runOn = [](const Config& c, fxmodel::Image& src, uint32_t bt, float v) {
    fxmodel::Image dst(src.w, src.h, 0, 0);
    const ImageSize roi{int32_t(src.w), int32_t(src.h)};
    auto buf = fxtest::workBuffer(c.f, roi, c.mask);
    EXPECT_EQ(fxtest::run(c.f, src.row(0), src.stepBytes(), dst.row(0), dst.stepBytes(), roi, c.mask,
                          bt, v, buf.data()),
              StatusNoError);
    return dst;
  };
  // One-row Sobel cross under mirror: every border row is row 0, so 0.
  for (int32_t mask : {33, 55})
    for (int64_t w : {1, 5, 30}) {
      fxmodel::Image src(w, 1, 3, 0);
      fxtest::fillRandom(src, 9);
      const auto d = runOn({Filter::SobelCross, mask}, src, BorderMirror, 0.0f);
      for (int64_t x = 0; x < w; ++x) EXPECT_EQ(d.at(x, 0), 0.0f) << "mask " << mask << " w " << w;
    }
  // Constant images: the low-pass keeps the value (the mean of equal values
  // times 1/9 or 1/25 of their sum), replicate and mirror alike.
  for (int32_t mask : {33, 55})
    for (uint32_t bt : {1u, 3u}) {
      fxmodel::Image src(17, 6, 3, 0);
      for (float& f : src.mem) f = 9.0f;
      const auto d = runOn({Filter::Lowpass, mask}, src, bt, 0.0f);
      const float want = mask == 33 ? 81.0f * 0.11111111f : 225.0f * 0.04f;
      for (int64_t y = 0; y < 6; ++y)
        for (int64_t x = 0; x < 17; ++x) EXPECT_EQ(d.at(x, y), want) << "mask " << mask << " x " << x;
    }
  // Sobel cross with an infinite constant border: the built rows are 0 x inf
  // = NaN, so the first and last rows are NaN; the inner ones are finite.
  for (int32_t mask : {33, 55}) {
    fxmodel::Image src(8, 7, 3, 0);
    fxtest::fillRandom(src, 3);
    const auto d = runOn({Filter::SobelCross, mask}, src, BorderConst, inf);
    const int64_t edge = mask == 33 ? 1 : 2;
    for (int64_t y = 0; y < 7; ++y)
      for (int64_t x = edge; x < 8 - edge; ++x) {
        const bool nearEdge = y < edge || y >= 7 - edge;
        EXPECT_EQ(std::isnan(d.at(x, y)), nearEdge) << "mask " << mask << " (" << x << ", " << y << ")";
      }
  }
  // A NaN well inside reaches only the outputs whose mask weights it.
  for (int32_t mask : {33, 55}) {
    fxmodel::Image src(11, 11, 3, 0);
    fxtest::fillRandom(src, 4);
    src.at(5, 5) = std::nanf("");
    const auto d = runOn({Filter::SobelCross, mask}, src, BorderReplicate, 0.0f);
    for (int64_t y = 0; y < 11; ++y)
      for (int64_t x = 0; x < 11; ++x) {
        const int64_t dx = std::abs(x - 5), dy = std::abs(y - 5);
        const bool weighted = dx >= 1 && dy >= 1 && dx <= mask / 22 && dy <= mask / 22;
        EXPECT_EQ(std::isnan(d.at(x, y)), weighted) << "mask " << mask << " (" << x << ", " << y << ")";
      }
  }
}

}  // namespace
