// The 8u low-pass, 8u16s Laplacian and 8u16s Sobel cross filters end to end:
// against the masks evaluated in integers over the extended source, for
// every accepted border, heights around the block boundaries and widths
// around the row-kernel and interior switches; reads confined to the region
// and the flagged sides (guard pages), writes to the region; both Sobel
// cross drivers alike; the same plane for the low-pass; in-place refusals;
// both store paths; worked cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fake_core.h"
#include "filter/fixed/fixed_driver.h"
#include "fixed_8u_support.h"

namespace {

using fx8::Export;
using fx8::Plane;

struct Config {
  Export e;
  int32_t mask;
};
const Config kConfigs[] = {{Export::Laplacian8u16s, 33}, {Export::Laplacian8u16s, 55},
                           {Export::Lowpass8u, 33},      {Export::Lowpass8u, 55},
                           {Export::SobelCross8u16s, 33}, {Export::SobelCross8u16s, 55}};

std::string describe(const Config& c, int64_t w, int64_t h, uint32_t bt) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s mask %d %lldx%lld border 0x%X", fx8::exportName(c.e), c.mask,
                static_cast<long long>(w), static_cast<long long>(h), bt);
  return buf;
}

// The destination of one call as integers, with a check that nothing beside
// the region changed.
template <typename D>
std::vector<int32_t> runPlanes(const Config& c, const Plane<uint8_t>& src, uint32_t bt, uint8_t v,
                               bool* outsideIntact) {
  const int64_t w = src.w, h = src.h;
  Plane<D> dst(w, h, 1, 3, D(0x5A));
  const std::vector<D> before = dst.mem;
  const ImageSize roi{int32_t(w), int32_t(h)};
  auto buf = fx8::workBuffer(c.e, roi, c.mask);
  EXPECT_EQ(fx8::run(c.e, src.row(0), src.stepBytes(), dst.row(0), dst.stepBytes(), roi, c.mask, bt,
                     float(v), buf.data()),
            StatusNoError)
      << describe(c, w, h, bt);
  std::vector<int32_t> out;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) out.push_back(dst.at(x, y));
  *outsideIntact = true;
  for (int64_t y = -1; y <= h; ++y)
    for (int64_t x = -1; x < w + 4; ++x) {
      if (y >= 0 && y < h && x >= 0 && x < w) continue;
      const size_t i = static_cast<size_t>(&dst.at(x, y) - dst.mem.data());
      if (dst.mem[i] != before[i]) *outsideIntact = false;
    }
  return out;
}

std::vector<int32_t> runFilter(const Config& c, const Plane<uint8_t>& src, uint32_t bt, uint8_t v,
                               bool* intact) {
  return c.e == Export::Lowpass8u ? runPlanes<uint8_t>(c, src, bt, v, intact)
                                  : runPlanes<int16_t>(c, src, bt, v, intact);
}

void checkAgainstModel(const Config& c, int64_t w, int64_t h, uint32_t bt, uint8_t v,
                       uint32_t seed, const char* choice) {
  Plane<uint8_t> src(w, h, 3, 5);
  fx8::fillRandom(src, seed);
  bool intact = false;
  const auto got = runFilter(c, src, bt, v, &intact);
  ASSERT_TRUE(intact) << choice << " " << describe(c, w, h, bt) << " wrote beside the region";
  const int k = c.mask == 33 ? 3 : 5;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      ASSERT_EQ(got[static_cast<size_t>(y * w + x)], fx8::maskValue(fx8::filterOf(c.e), k, src, x, y, bt, v))
          << choice << " " << describe(c, w, h, bt) << " at (" << x << ", " << y << ")";
}

TEST(Fixed8uFilters, EveryBorderMatchesTheMasks) {
  uint32_t seed = 100;
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (const auto& c : kConfigs)
      for (uint32_t bt : fxtest::allBorderTypes())
        for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {2, 2}, {3, 1}, {1, 4}, {7, 3},
                            {17, 5}, {18, 4}, {34, 19}})
          checkAgainstModel(c, w, h, bt, uint8_t(seed * 37), seed++, choice.name);
  }
}

TEST(Fixed8uFilters, HeightsAndWidthsMatchTheMasks) {
#ifdef OXV_SANITIZE_BUILD
  const std::vector<int64_t> heights = {1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 21, 33, 34, 35, 36};
#else
  const std::vector<int64_t> heights = {1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 21, 33, 34, 35, 36, 131, 1000};
#endif
  const std::vector<int64_t> widths = {1, 2, 3, 5, 9, 16, 17, 18, 19, 23, 24, 32, 33, 34, 40, 77, 257, 258};
  uint32_t seed = 900;
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (const auto& c : kConfigs)
      for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0xF0u, 0x33u})
        for (int64_t h : heights)
          for (int64_t w : widths) {
            if (h >= 131 && w > 19) continue;
            if (w > 77 && h > 21) continue;
            checkAgainstModel(c, w, h, bt, uint8_t(seed), seed++, choice.name);
          }
  }
}

// Source planes flush against guard pages before the first pixel when the
// top and left sides are not read, after the last when the bottom and right
// are not; destination rows with canaries in their gaps; work buffers of
// exactly the reported size end at a guard page.
TEST(Fixed8uFilters, ReadOnlyTheRegionAndFlaggedSides) {
  for (const auto& c : kConfigs)
    for (uint32_t bt : {0x01u, 0x03u, 0x06u, 0x43u, 0x83u, 0x13u, 0x23u})
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {3, 2}, {17, 5}, {40, 21}, {300, 3}})
        for (bool front : {true, false}) {
          const bool readsBefore = (bt & (BorderInMemTop | BorderInMemLeft)) != 0;
          const bool readsAfter = (bt & (BorderInMemBottom | BorderInMemRight)) != 0;
          if ((front && readsBefore) || (!front && readsAfter)) continue;
          const int64_t r = c.mask / 22;
          const int64_t stride = w + 2 * r + 1;
          const int64_t lead = ((bt & BorderInMemTop) ? r * stride : 0) + ((bt & BorderInMemLeft) ? r : 0);
          const int64_t tail = ((bt & BorderInMemBottom) ? r * stride : 0) + ((bt & BorderInMemRight) ? r : 0);
          const int64_t bytes = lead + (h - 1) * stride + w + tail;
          fx8::GuardedBytes mem(bytes, front);
          for (int64_t i = 0; i < bytes; ++i) mem.data()[i] = uint8_t(i * 29 + 3);
          const ImageSize roi{int32_t(w), int32_t(h)};
          auto buf = fx8::workBuffer(c.e, roi, c.mask);
          if (c.e == Export::Lowpass8u) {
            oxvtest::GuardedPlane<uint8_t> dst(w, h, 1, w + 5);
            ASSERT_EQ(fx8::run(c.e, mem.data() + lead, int32_t(stride), dst.data(), dst.step32(), roi,
                               c.mask, bt, 9.0f, buf.data()),
                      StatusNoError);
            EXPECT_TRUE(dst.canariesIntact()) << describe(c, w, h, bt);
          } else {
            oxvtest::GuardedPlane<int16_t> dst(w, h, 1, 2 * (w + 3));
            ASSERT_EQ(fx8::run(c.e, mem.data() + lead, int32_t(stride), dst.data(), dst.step32(), roi,
                               c.mask, bt, 9.0f, buf.data()),
                      StatusNoError);
            EXPECT_TRUE(dst.canariesIntact()) << describe(c, w, h, bt);
          }
        }
}

// The 3x3 Sobel cross has two drivers, chosen by the area: both give the
// same bytes for every border, and each region on either side of the
// cut-over gives the masks.
TEST(Fixed8uFilters, SobelCrossDriversAgree) {
  using namespace oxv::fixed;
  const int16_t kernel[3] = {1, 0, -1};
  uint32_t seed = 7;
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (uint32_t bt : fxtest::allBorderTypes())
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {2, 3}, {5, 2}, {32, 7}, {33, 18}, {70, 40}}) {
        Plane<uint8_t> src(w, h, 2, 3);
        fx8::fillRandom(src, seed++);
        const ImageSize roi{int32_t(w), int32_t(h)};
        auto buf = fx8::workBuffer(Export::SobelCross8u16s, roi, 33);
        std::vector<int16_t> a(static_cast<size_t>(w * h), 1), b(static_cast<size_t>(w * h), 2);
        sobelCrossDriver3x3_8u16s_C1R(src.row(0), src.stepBytes(), a.data(), int32_t(2 * w), roi,
                                      kernel, bt, 77, buf.data());
        sobelCrossSeparableDriver_8u16s_C1R(src.row(0), src.stepBytes(), b.data(), int32_t(2 * w),
                                            roi, kernel, 3, 3, bt, 77, buf.data(), kRowSobel3,
                                            kColumnSobel3);
        ASSERT_EQ(a, b) << choice.name << " " << w << "x" << h << " border 0x" << std::hex << bt;
      }
  }
  // 1023 x 1025 (0xFFFFF pixels) and 1024 x 1024 take different drivers.
  for (auto [w, h] : {std::pair<int64_t, int64_t>{1023, 1025}, {1024, 1024}})
    checkAgainstModel({Export::SobelCross8u16s, 33}, w, h, BorderMirror, 0, 99, "cut-over");
}

// One plane as source and destination of the 8u low-pass (same address and
// step), tight and padded steps, every border: the bytes of separate planes.
TEST(Fixed8uFilters, LowpassSamePlaneGivesTheSeparatePlaneResult) {
  uint32_t seed = 77;
  for (int32_t mask : {33, 55})
    for (uint32_t bt : fxtest::allBorderTypes())
      for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {2, 3}, {5, 2}, {9, 7}, {36, 40}})
        for (int64_t extra : {0, 3}) {
          const int64_t stride = w + extra;
          const int64_t bytes = (h + 4) * stride + 4;
          std::vector<uint8_t> mem(static_cast<size_t>(bytes));
          std::mt19937 g(seed++);
          for (uint8_t& b : mem) b = uint8_t(g());
          const int64_t origin = 2 * stride + 2;
          const ImageSize roi{int32_t(w), int32_t(h)};
          auto buf = fx8::workBuffer(Export::Lowpass8u, roi, mask);
          std::vector<uint8_t> out(mem.size(), 0);
          ASSERT_EQ(oxviFilterLowpassBorder_8u_C1R(mem.data() + origin, int32_t(stride),
                                                   out.data() + origin, int32_t(stride), roi, mask,
                                                   BorderType(bt), 40, buf.data()),
                    StatusNoError);
          std::vector<uint8_t> one = mem;
          ASSERT_EQ(oxviFilterLowpassBorder_8u_C1R(one.data() + origin, int32_t(stride),
                                                   one.data() + origin, int32_t(stride), roi, mask,
                                                   BorderType(bt), 40, buf.data()),
                    StatusNoError);
          for (int64_t i = 0; i < bytes; ++i) {
            const int64_t rel = i - origin;
            const bool inside = rel >= 0 && rel / stride < h && rel % stride < w;
            ASSERT_EQ(one[static_cast<size_t>(i)], inside ? out[static_cast<size_t>(i)] : mem[static_cast<size_t>(i)])
                << "mask " << mask << " " << w << "x" << h << " border 0x" << std::hex << bt
                << std::dec << " step " << stride << " byte " << rel;
          }
        }
}

// In place with a 16-bit destination over the 8-bit source: refused
// whatever the border or step, nothing written.
TEST(Fixed8uFilters, InPlaceIsRefused) {
  struct Row {
    int64_t w, h;
    int64_t step;  // bytes; at least 2w
    uint32_t border;
  };
  const Row table[] = {{8, 12, 16, BorderMirror}, {8, 12, 16, BorderReplicate}, {194, 37, 388, 0x3},
                       {3, 2, 6, 0x41},            {6, 48, 24, 0xF0},            {20, 20, 64, 0x96}};
  for (Export e : {Export::Laplacian8u16s, Export::SobelCross8u16s})
    for (int32_t mask : {33, 55})
      for (const auto& r : table) {
        std::vector<uint8_t> mem(static_cast<size_t>((r.h + 6) * r.step + 8), 3);
        uint8_t* p = mem.data() + 3 * r.step + 4;
        const std::vector<uint8_t> before = mem;
        const ImageSize roi{int32_t(r.w), int32_t(r.h)};
        auto buf = fx8::workBuffer(e, roi, mask);
        EXPECT_EQ(fx8::run(e, p, int32_t(r.step), p, int32_t(r.step), roi, mask, r.border, 0.0f,
                           buf.data()),
                  StatusInPlaceNotSupported)
            << fx8::exportName(e) << " mask " << mask << " " << r.w << "x" << r.h;
        EXPECT_EQ(mem, before);
      }
}

// fitsInCache 0 (non-temporal stores) and 1 give the same bytes; a failed
// query keeps ordinary stores; one query per driver call (two for the 5x5
// Laplacian, whose second pass adds onto the first).
TEST(Fixed8uFilters, StorePathsAgreeAndTheCacheIsAsked) {
  for (const auto& c : kConfigs)
    for (auto [w, h] : {std::pair<int64_t, int64_t>{1, 1}, {13, 9}, {64, 40}, {70, 33}}) {
      Plane<uint8_t> src(w, h, 3, 1);
      fx8::fillRandom(src, uint32_t(w * h));
      const ImageSize roi{int32_t(w), int32_t(h)};
      auto buf = fx8::workBuffer(c.e, roi, c.mask);
      const int64_t step = ((w + 31) & ~int64_t{31}) * 2;  // rows on 32-byte boundaries
      std::vector<std::vector<uint8_t>> results;
      for (const auto& scenario : oxvtest::kCacheScenarios) {
        oxvtest::ScopedFakeCache cache(scenario);
        std::vector<uint8_t> mem(static_cast<size_t>((h + 1) * step + 64), 0);
        uint8_t* d = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mem.data()) + 63) & ~uintptr_t{63});
        oxvtest::resetFakeCacheQueries();
        ASSERT_EQ(fx8::run(c.e, src.row(0), src.stepBytes(), d, int32_t(step), roi, c.mask,
                           BorderMirror, 0.0f, buf.data()),
                  StatusNoError);
        EXPECT_EQ(oxvtest::fakeCacheQueries(), c.e == Export::Laplacian8u16s && c.mask == 55 ? 2 : 1);
        std::vector<uint8_t> r;
        for (int64_t y = 0; y < h; ++y) r.insert(r.end(), d + y * step, d + y * step + w * fx8::dstBytes(c.e));
        results.push_back(r);
      }
      for (size_t i = 1; i < results.size(); ++i)
        ASSERT_EQ(results[i], results[0]) << describe(c, w, h, 3) << " scenario " << i;
    }
}

// Worked cases from the definitions.
TEST(Fixed8uFilters, WorkedCases) {
  auto run16 = [](Export e, int32_t mask, const Plane<uint8_t>& src, uint32_t bt, uint8_t v) {
    Plane<int16_t> dst(src.w, src.h, 0, 0);
    const ImageSize roi{int32_t(src.w), int32_t(src.h)};
    auto buf = fx8::workBuffer(e, roi, mask);
    EXPECT_EQ(fx8::run(e, src.row(0), src.stepBytes(), dst.row(0), dst.stepBytes(), roi, mask, bt,
                       float(v), buf.data()),
              StatusNoError);
    return dst;
  };
  // A constant image: the Laplacian is 0 with replicate, mirror and an equal
  // constant; another constant v changes the r rows and columns at the edges
  // only.
  for (int32_t mask : {33, 55}) {
    const int64_t r = mask / 22, w = 20, h = 11;
    Plane<uint8_t> src(w, h, 3, 0, 90);
    for (uint32_t bt : {1u, 3u, 6u}) {
      const auto d = run16(Export::Laplacian8u16s, mask, src, bt, 90);
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) ASSERT_EQ(d.at(x, y), 0) << "mask " << mask << " bt " << bt;
    }
    const auto d = run16(Export::Laplacian8u16s, mask, src, BorderConst, 200);
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) {
        const bool edge = x < r || y < r || x >= w - r || y >= h - r;
        EXPECT_EQ(d.at(x, y) != 0, edge) << "mask " << mask << " (" << x << ", " << y << ")";
      }
  }
  // Sobel cross extremes: 255 at the top-right and bottom-left corners of a
  // 3x3 neighbourhood gives +510, the corners swapped -510.
  for (bool swapped : {false, true}) {
    Plane<uint8_t> src(5, 5, 3, 0, 0);
    src.at(swapped ? 1 : 3, 1) = 255;
    src.at(swapped ? 3 : 1, 3) = 255;
    const auto d = run16(Export::SobelCross8u16s, 33, src, BorderReplicate, 0);
    EXPECT_EQ(d.at(2, 2), swapped ? -510 : 510);
  }
  // A one-row image with mirror: every border row is row 0, so 0.
  for (int32_t mask : {33, 55}) {
    Plane<uint8_t> src(40, 1, 3, 0);
    fx8::fillRandom(src, 5);
    const auto d = run16(Export::SobelCross8u16s, mask, src, BorderMirror, 0);
    for (int64_t x = 0; x < 40; ++x) EXPECT_EQ(d.at(x, 0), 0) << "mask " << mask;
  }
  // The low-pass keeps a uniform image, whatever the border.
  for (int32_t mask : {33, 55})
    for (uint32_t bt : {1u, 3u, 6u, 0xF0u}) {
      Plane<uint8_t> src(19, 6, 3, 0, 201);
      Plane<uint8_t> dst(19, 6, 0, 0);
      auto buf = fx8::workBuffer(Export::Lowpass8u, {19, 6}, mask);
      ASSERT_EQ(oxviFilterLowpassBorder_8u_C1R(src.row(0), src.stepBytes(), dst.row(0), 19, {19, 6},
                                               mask, BorderType(bt), 201, buf.data()),
                StatusNoError);
      for (uint8_t b : dst.mem) EXPECT_EQ(b, 201) << "mask " << mask << " bt " << bt;
    }
}

}  // namespace
