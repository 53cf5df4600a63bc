// Gradient flood fill: the checks in their order, worked values, the
// tolerance edge met by whole-vector and one-pixel extensions, stack stress
// shapes, and random images against the breadth-first reference of the
// region's definition (both engines, exact-size guarded buffers at every
// start alignment, steps wider than rows).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fake_core.h"
#include "floodfill_grad_test_util.h"

namespace {

using fftest::checkGrad;
using fftest::Expected;
using fftest::FillCase;
using fftest::gradFills;
using fftest::gradReference;
using fftest::gradSize;
using fftest::GuardedBuffer;
using fftest::GuardedPlane;
using oxvtest::ScopedFakeCache;

const FillCase& gradFill(const char* name) {
  for (const FillCase& f : gradFills())
    if (f.name == name) return f;
  throw std::runtime_error(name);
}

// Runs a fill on a packed image (plain engine and vector engine) and returns
// the vector engine's run after checking both agree with each other.
template <typename T, int CH>
fftest::Run<T, CH> run(const FillCase& f, const std::vector<T>& img, int w, int h, ImagePoint seed,
                       const T* nv, const T* lo, const T* up) {
  fftest::Run<T, CH> r[2];
  for (int v = 0; v < 2; ++v) {
    oxv::simd::ScopedKernelChoice choice(v == 1);
    r[v] = fftest::runFill<T, CH>(f, img, w, h, seed, nv, lo, up, 0, gradSize(w, h));
  }
  EXPECT_EQ(r[0].status, r[1].status);
  EXPECT_EQ(r[0].image.size(), r[1].image.size());
  EXPECT_EQ(std::memcmp(r[0].image.data(), r[1].image.data(), r[0].image.size() * sizeof(T)), 0);
  EXPECT_EQ(std::memcmp(&r[0].record, &r[1].record, sizeof(ConnectedComponent)), 0);
  return r[1];
}

// Pixels set to newVal in a one-row, one-channel result.
template <typename T>
int setCount(const std::vector<T>& out, T nv) {
  int n = 0;
  for (T v : out) n += v == nv;
  return n;
}

// ---- checks ------------------------------------------------------------------------------

// Every fill: each bad argument alone and in pairs whose first member must
// decide; nothing is written (guarded image, canary record, buffer bytes).
TEST(FloodFillGradChecks, OrderAndNothingWritten) {
  for (const FillCase& f : gradFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      const int w = 5, h = 4;
      const int row = w * CH * int(sizeof(T));
      GuardedPlane<T> plane(w, h, CH, row + 2 * int(sizeof(T)));
      plane.fill([](int64_t x, int64_t y, int c) { return (x + y + c) % 3; });
      const std::vector<T> before = plane.pixels();
      const T nv[3] = {T(7), T(8), T(9)}, lo[3] = {T(1), T(1), T(1)}, up[3] = {T(1), T(1), T(1)};
      const int32_t size = gradSize(w, h);
      GuardedBuffer buffer{size_t(size)};
      std::memset(buffer.data(), 0x3C, buffer.size());
      struct Bad {
        const char* what;
        bool nullImage, nullRegion, nullBuffer, nullNew, nullLower, nullUpper;
        ImageSize roi;
        int32_t step;
        ImagePoint seed;
        StatusCode want;
      };
      const int32_t step = plane.step32();
      const bool wide = sizeof(T) > 1;
      const int32_t odd = step + 1;  // not a multiple of 2 or 4
      std::vector<Bad> bad = {
          {"null image", true, 0, 0, 0, 0, 0, {w, h}, step, {0, 0}, StatusNullPointer},
          {"null region", 0, true, 0, 0, 0, 0, {w, h}, step, {0, 0}, StatusNullPointer},
          {"null buffer", 0, 0, true, 0, 0, 0, {w, h}, step, {0, 0}, StatusNullPointer},
          {"null before size", true, 0, 0, 0, 0, 0, {0, h}, step, {0, 0}, StatusNullPointer},
          {"width 0", 0, 0, 0, 0, 0, 0, {0, h}, step, {0, 0}, StatusSizeError},
          {"height -1", 0, 0, 0, 0, 0, 0, {w, -1}, step, {0, 0}, StatusSizeError},
          {"size before step", 0, 0, 0, 0, 0, 0, {w, 0}, 0, {0, 0}, StatusSizeError},
          {"step one short", 0, 0, 0, 0, 0, 0, {w, h}, row - 1, {0, 0}, StatusStepError},
          {"negative step", 0, 0, 0, 0, 0, 0, {w, h}, -step, {0, 0}, StatusStepError},
          {"step before seed", 0, 0, 0, 0, 0, 0, {w, h}, row - 1, {w, 0}, StatusStepError},
          {"seed.x = width", 0, 0, 0, 0, 0, 0, {w, h}, step, {w, 0}, StatusOutOfRange},
          {"seed.x < 0", 0, 0, 0, 0, 0, 0, {w, h}, step, {-1, 0}, StatusOutOfRange},
          {"seed.y = height", 0, 0, 0, 0, 0, 0, {w, h}, step, {0, h}, StatusOutOfRange},
          {"seed.y < 0", 0, 0, 0, 0, 0, 0, {w, h}, step, {0, -1}, StatusOutOfRange},
      };
      if (wide) {
        bad.push_back({"odd step", 0, 0, 0, 0, 0, 0, {w, h}, odd, {0, 0}, StatusStepAlignmentError});
        bad.push_back(
            {"alignment before seed", 0, 0, 0, 0, 0, 0, {w, h}, odd, {w, h}, StatusStepAlignmentError});
      }
      if (sizeof(T) == 4) {
        // 4-byte elements: a step that is even but not a multiple of 4.
        bad.push_back({"step 2 mod 4", 0, 0, 0, 0, 0, 0, {w, h}, step + 2, {0, 0},
                       StatusStepAlignmentError});
      }
      if (CH == 3) {
        bad.push_back({"null newVal", 0, 0, 0, true, 0, 0, {w, h}, step, {0, 0}, StatusNullPointer});
        bad.push_back({"null lowerDiff", 0, 0, 0, 0, true, 0, {w, h}, step, {0, 0}, StatusNullPointer});
        bad.push_back({"null upperDiff", 0, 0, 0, 0, 0, true, {0, h}, step, {w, 0}, StatusNullPointer});
      }
      for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        ConnectedComponent rec = fftest::canaryRecord();
        const StatusCode s = f.call(b.nullImage ? nullptr : plane.data(), b.step, b.roi, b.seed,
                                    b.nullNew ? nullptr : nv, b.nullLower ? nullptr : lo,
                                    b.nullUpper ? nullptr : up, b.nullRegion ? nullptr : &rec,
                                    b.nullBuffer ? nullptr : buffer.data());
        EXPECT_EQ(s, b.want);
        EXPECT_EQ(plane.pixels(), before);
        const ConnectedComponent canary = fftest::canaryRecord();
        EXPECT_EQ(std::memcmp(&rec, &canary, sizeof(rec)), 0);
        for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer.data()[i], 0x3C) << i;
      }
    });
  }
}

// 32f differences: negative or NaN -11 after the seed checks, in any channel;
// -0 and infinity accepted.
TEST(FloodFillGradChecks, FloatDifferences) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    float lower, upper;
    int channel;  // which channel holds them (the others 1)
    bool badSeed;
    StatusCode want;
  };
  const Row rows[] = {
      {-1.0f, 1.0f, 0, false, StatusOutOfRange},  {1.0f, -1.0f, 0, false, StatusOutOfRange},
      {-1e-30f, 1.0f, 1, false, StatusOutOfRange}, {1.0f, -inf, 2, false, StatusOutOfRange},
      {nan, 1.0f, 0, false, StatusOutOfRange},     {1.0f, -nan, 2, false, StatusOutOfRange},
      {-0.0f, -0.0f, 0, false, StatusNoError},     {-0.0f, 2.0f, 1, false, StatusNoError},
      {inf, 0.0f, 2, false, StatusNoError},        {-1.0f, 1.0f, 0, true, StatusOutOfRange},
  };
  for (const FillCase& f : gradFills()) {
    if (f.elem != fftest::Elem::k32f) continue;
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename, int CH>() {
      for (const Row& r : rows) {
        if (CH == 1 && r.channel != 0) continue;
        SCOPED_TRACE(testing::Message() << r.lower << " " << r.upper << " ch " << r.channel);
        float lo[3] = {1, 1, 1}, up[3] = {1, 1, 1}, nv[3] = {5, 5, 5};
        lo[r.channel] = r.lower;
        up[r.channel] = r.upper;
        const std::vector<float> img(size_t(4) * 3 * CH, 0.0f);
        const ImagePoint seed = r.badSeed ? ImagePoint{4, 0} : ImagePoint{1, 1};
        const auto res = fftest::runFill<float, CH>(f, img, 4, 3, seed, nv, lo, up, 0, gradSize(4, 3));
        EXPECT_EQ(res.status, r.want);
        if (r.want != StatusNoError) {
          EXPECT_EQ(res.image, img);
          const ConnectedComponent canary = fftest::canaryRecord();
          EXPECT_EQ(std::memcmp(&res.record, &canary, sizeof(canary)), 0);
        }
      }
    });
  }
}

// -232 for regions the query refuses to size, after -11 and the 32f checks.
TEST(FloodFillGradChecks, TooLarge) {
  for (const FillCase& f : gradFills()) {
    SCOPED_TRACE(f.name);
    uint8_t pixel[16] = {};
    uint8_t buffer[16] = {};
    const float one[3] = {1, 1, 1}, minus[3] = {-1, -1, -1};
    const void* diff = one;
    ConnectedComponent rec = fftest::canaryRecord();
    const ImageSize huge{20000, 20000};
    // A step the first row covers; no row but the first is ever touched.
    const int32_t step = 20000 * f.pixelBytes();
    EXPECT_EQ(f.call(pixel, step, huge, {0, 0}, one, diff, diff, &rec, buffer), StatusSizeTooLarge);
    EXPECT_EQ(f.call(pixel, step, huge, {20000, 0}, one, diff, diff, &rec, buffer),
              StatusOutOfRange);
    if (f.elem == fftest::Elem::k32f)
      EXPECT_EQ(f.call(pixel, step, huge, {0, 0}, one, minus, diff, &rec, buffer),
                StatusOutOfRange);
    const ConnectedComponent canary = fftest::canaryRecord();
    EXPECT_EQ(std::memcmp(&rec, &canary, sizeof(rec)), 0);
  }
}

// ---- worked values -------------------------------------------------------------------------

// A one-row 8u image and the pixels it sets.
struct RowCase {
  const char* what;
  std::vector<int> row;
  int seed;
  int lower, upper;
  std::vector<int> expected;  // 1 where set
};

std::vector<int> ramp(int n) {
  std::vector<int> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = i;
  return v;
}
std::vector<int> ones(int n, int at = -1) {
  std::vector<int> v(size_t(n), at < 0 ? 1 : 0);
  if (at >= 0) v[size_t(at)] = 1;
  return v;
}

TEST(FloodFillGradValues, OneRow8u) {
  const std::vector<RowCase> cases = {
      {"ramp, 1/1, seed 0", ramp(100), 0, 1, 1, ones(100)},
      {"ramp, 1/1, seed 57", ramp(100), 57, 1, 1, ones(100)},
      {"ramp, 1/1, seed 99", ramp(100), 99, 1, 1, ones(100)},
      {"ramp, 0/1, seed 0", ramp(100), 0, 0, 1, ones(100)},
      {"ramp, 0/1, seed 99", ramp(100), 99, 0, 1, ones(100, 99)},
      {"10 +- 20 admits 0", {10, 0}, 0, 20, 20, {1, 1}},
      {"10 +- 20 admits 30", {10, 30}, 0, 20, 20, {1, 1}},
      {"10 +- 20 refuses 31", {10, 31}, 0, 20, 20, {1, 0}},
      {"10 - 20 does not wrap to 246", {10, 246}, 0, 20, 20, {1, 0}},
      {"250 +- 10 admits 255", {250, 255}, 0, 10, 10, {1, 1}},
      {"250 +- 10 admits 240", {250, 240}, 0, 10, 10, {1, 1}},
      {"250 +- 10 refuses 239", {250, 239}, 0, 10, 10, {1, 0}},
      {"250 + 10 does not wrap to 4", {250, 4}, 0, 10, 10, {1, 0}},
      {"floating: 0 5 10 15 with 5/5", {0, 5, 10, 15, 21}, 0, 5, 5, {1, 1, 1, 1, 0}},
      {"directed: down steps need lowerDiff", {9, 6, 3, 0}, 0, 3, 0, {1, 1, 1, 1}},
      {"directed: up steps refused", {0, 3, 6, 9}, 0, 3, 0, {1, 0, 0, 0}},
      {"leftwards too", {0, 3, 6, 9}, 3, 3, 0, {1, 1, 1, 1}},
      {"full upper range: 0 -> 255 joins, 255 -> 0 does not", {0, 255, 0, 255}, 2, 0, 255, {0, 1, 1, 1}},
      {"one pixel", {42}, 0, 0, 0, {1}},
  };
  for (const char* name : {"FloodFill_Grad4Con_8u_C1IR", "FloodFill_Grad8Con_8u_C1IR"}) {
    const FillCase& f = gradFill(name);
    for (const RowCase& c : cases) {
      SCOPED_TRACE(testing::Message() << name << ": " << c.what);
      const int w = int(c.row.size());
      std::vector<uint8_t> img(c.row.begin(), c.row.end());
      const uint8_t nv = 77, lo = uint8_t(c.lower), up = uint8_t(c.upper);
      const auto r = run<uint8_t, 1>(f, img, w, 1, {c.seed, 0}, &nv, &lo, &up);
      ASSERT_EQ(r.status, StatusNoError);
      int area = 0, first = -1, last = -1;
      for (int x = 0; x < w; ++x) {
        const uint8_t want = c.expected[size_t(x)] ? nv : img[size_t(x)];
        EXPECT_EQ(r.image[size_t(x)], want) << "x " << x;
        if (c.expected[size_t(x)]) {
          ++area;
          if (first < 0) first = x;
          last = x;
        }
      }
      EXPECT_EQ(r.record.area, double(area));
      EXPECT_EQ(r.record.rect.x, first);
      EXPECT_EQ(r.record.rect.y, 0);
      EXPECT_EQ(r.record.rect.width, last - first + 1);
      EXPECT_EQ(r.record.rect.height, 1);
      EXPECT_EQ(r.record.value[0], 77.0);
      EXPECT_EQ(r.record.value[1], 0.0);
      EXPECT_EQ(r.record.value[2], 0.0);
    }
  }
}

// 16u: bounds beyond the element's range do not restrict, nothing wraps.
TEST(FloodFillGradValues, OneRow16u) {
  struct Case {
    std::vector<uint16_t> row;
    uint16_t lower, upper;
    int area;
  };
  const Case cases[] = {
      {{65530, 65535, 65535}, 0, 10, 3},
      {{65530, 4}, 10, 10, 1},       // 65530 + 10 does not wrap to 4
      {{5, 65531}, 10, 10, 1},       // 5 - 10 does not wrap to 65531
      {{5, 0, 65535}, 5, 65535, 3},  // 0 + 65535 admits 65535
      {{1000, 1300, 1600}, 0, 300, 3},
      {{1000, 1301}, 0, 300, 1},
  };
  for (const char* name : {"FloodFill_Grad4Con_16u_C1IR", "FloodFill_Grad8Con_16u_C1IR"}) {
    const FillCase& f = gradFill(name);
    for (const Case& c : cases) {
      const int w = int(c.row.size());
      const uint16_t nv = 9;
      const auto r = run<uint16_t, 1>(f, c.row, w, 1, {0, 0}, &nv, &c.lower, &c.upper);
      ASSERT_EQ(r.status, StatusNoError);
      EXPECT_EQ(r.record.area, double(c.area)) << name << " " << c.row[1];
      EXPECT_EQ(setCount(r.image, nv), c.area);
    }
  }
}

// Small images whose regions are worked out by hand, every fill alike
// (values 0 .. 9 in every channel).
struct Shape {
  const char* what;
  int w, h;
  std::vector<int> pixels;  // row-major
  ImagePoint seed;
  int lower, upper;
  int newVal;
  std::vector<int> set4, set8;  // 1 where set, for 4 and 8 neighbours
};

TEST(FloodFillGradValues, Shapes) {
  // clang-format off
  const std::vector<Shape> shapes = {
      {"1x1", 1, 1, {5}, {0, 0}, 0, 0, 3, {1}, {1}},
      {"seed already holds newVal", 3, 1, {3, 3, 9}, {0, 0}, 0, 0, 3, {1, 1, 0}, {1, 1, 0}},
      {"corner contact", 3, 3,
       {1, 9, 9,
        9, 1, 9,
        9, 9, 1}, {0, 0}, 0, 0, 5,
       {1, 0, 0, 0, 0, 0, 0, 0, 0},
       {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"U shape seeded in one arm", 5, 4,
       {2, 9, 9, 9, 2,
        2, 9, 9, 9, 3,
        3, 9, 9, 9, 2,
        2, 3, 2, 3, 2}, {0, 0}, 1, 1, 0,
       {1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1},
       {1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
      {"gradient down a column, 8 neighbours across a gap", 4, 4,
       {0, 9, 9, 9,
        1, 9, 9, 9,
        2, 9, 9, 9,
        9, 3, 4, 5}, {0, 0}, 0, 1, 7,
       {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
       {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1}},
      {"newVal inside the tolerance changes nothing", 4, 2,
       {4, 4, 6, 4,
        8, 4, 4, 4}, {0, 0}, 1, 1, 5,
       {1, 1, 0, 1, 0, 1, 1, 1},
       {1, 1, 0, 1, 0, 1, 1, 1}},
      {"the step back is another test", 3, 2,
       {4, 5, 6,
        3, 9, 9}, {2, 0}, 1, 0, 0,
       {1, 1, 1, 1, 0, 0},
       {1, 1, 1, 1, 0, 0}},
      {"one pixel between full rows", 5, 3,
       {1, 1, 1, 1, 1,
        9, 9, 1, 9, 9,
        1, 1, 1, 1, 1}, {4, 2}, 0, 0, 0,
       {1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1},
       {1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1}},
  };
  // clang-format on
  for (const FillCase& f : gradFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      for (const Shape& s : shapes) {
        SCOPED_TRACE(s.what);
        std::vector<T> img(size_t(s.w) * s.h * CH);
        for (size_t i = 0; i < size_t(s.w) * s.h; ++i)
          for (int c = 0; c < CH; ++c) img[i * CH + c] = T(s.pixels[i]);
        T nv[CH], lo[CH], up[CH];
        for (int c = 0; c < CH; ++c) {
          nv[c] = T(s.newVal);
          lo[c] = T(s.lower);
          up[c] = T(s.upper);
        }
        const auto r = run<T, CH>(f, img, s.w, s.h, s.seed, nv, lo, up);
        ASSERT_EQ(r.status, StatusNoError);
        const std::vector<int>& set = f.conn == 4 ? s.set4 : s.set8;
        int area = 0, minX = s.w, maxX = -1, minY = s.h, maxY = -1;
        for (int y = 0; y < s.h; ++y)
          for (int x = 0; x < s.w; ++x) {
            const size_t i = size_t(y) * s.w + x;
            for (int c = 0; c < CH; ++c)
              EXPECT_EQ(r.image[i * CH + c], set[i] ? nv[c] : img[i * CH + c]) << x << "," << y;
            if (set[i]) {
              ++area;
              minX = std::min(minX, x);
              maxX = std::max(maxX, x);
              minY = std::min(minY, y);
              maxY = std::max(maxY, y);
            }
          }
        EXPECT_EQ(r.record.area, double(area));
        EXPECT_EQ(r.record.rect.x, minX);
        EXPECT_EQ(r.record.rect.y, minY);
        EXPECT_EQ(r.record.rect.width, maxX - minX + 1);
        EXPECT_EQ(r.record.rect.height, maxY - minY + 1);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(r.record.value[c], c < CH ? double(s.newVal) : 0.0);
      }
    });
  }
}

// Three channels: a step within the tolerance in two channels and outside
// it in the third is refused, whichever channel fails.
TEST(FloodFillGradValues, ThreeChannels) {
  for (const FillCase& f : gradFills()) {
    if (f.channels != 3) continue;
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      if constexpr (CH == 3) {
        for (int bad = 0; bad < 3; ++bad) {
          // Second pixel: +2 (upper 2 passes) in two channels, +3 in one.
          std::vector<T> img = {T(10), T(20), T(30), T(12), T(22), T(32)};
          img[3 + size_t(bad)] = T(img[size_t(bad)] + 3);
          const T nv[3] = {T(1), T(2), T(3)}, lo[3] = {T(0), T(0), T(0)},
                  up[3] = {T(2), T(2), T(2)};
          auto r = run<T, 3>(f, img, 2, 1, {0, 0}, nv, lo, up);
          EXPECT_EQ(r.record.area, 1.0) << "channel " << bad;
          EXPECT_EQ(r.image[3 + size_t(bad)], img[3 + size_t(bad)]);
          // With upper 3 in that channel the step passes.
          T up3[3] = {T(2), T(2), T(2)};
          up3[bad] = T(3);
          r = run<T, 3>(f, img, 2, 1, {0, 0}, nv, lo, up3);
          EXPECT_EQ(r.record.area, 2.0) << "channel " << bad;
          EXPECT_EQ(r.record.value[0], 1.0);
          EXPECT_EQ(r.record.value[1], 2.0);
          EXPECT_EQ(r.record.value[2], 3.0);
        }
      }
    });
  }
}

// 32f: NaN pixels, infinite differences, signed zeros.
TEST(FloodFillGradValues, FloatSpecials) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int w, h;
    std::vector<float> pixels;
    ImagePoint seed;
    float lower, upper;
    std::vector<int> set;  // 1 where set, 4 and 8 neighbours alike
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"NaN next to the seed joins, and the pixel after it", 5, 1,
       {0, nan, 5, 100, 101}, {0, 0}, 1, 1, {1, 1, 1, 0, 0}},
      {"NaN left of the seed too", 4, 1,
       {50, 5, nan, 0}, {3, 0}, 1, 1, {0, 1, 1, 1}},
      {"a NaN of the region admits nothing in another row", 4, 2,
       {0, nan, 5, 100,
        nan, 42, 5, 5}, {0, 0}, 1, 1, {1, 1, 1, 0, 0, 0, 1, 1}},
      {"a NaN met outside the seed row never joins", 3, 2,
       {0, 0, 0,
        nan, 0, nan}, {1, 0}, 1, 1, {1, 1, 1, 0, 1, 0}},
      {"infinite differences: the seed row alone", 3, 3,
       {0, 7, -3,
        0, 0, 0,
        1, 2, 3}, {1, 1}, inf, inf, {0, 0, 0, 1, 1, 1, 0, 0, 0}},
      {"infinite lowerDiff: an infinite offset admits every finite step", 3, 2,
       {0, 1e30f, -1e30f,
        0, 5, 0}, {0, 0}, inf, 0, {1, 1, 1, 1, 1, 1}},
      {"+0 and -0 are one value", 3, 2,
       {0.0f, -0.0f, 0.0f,
        -0.0f, 0.0f, 1e-45f}, {0, 0}, 0, 0, {1, 1, 1, 1, 1, 0}},
      {"+inf next to +inf joins along the seed row", 3, 1,
       {inf, inf, 0}, {0, 0}, 1, 1, {1, 1, 0}},
      {"+inf below +inf does not join", 3, 2,
       {inf, 5, 0,
        inf, 9, 9}, {0, 0}, 1, 1, {1, 0, 0, 0, 0, 0}},
      {"-0 differences: equal values only", 3, 2,
       {2, 2, 2.0000002f,
        2, 1.9999999f, 3}, {0, 0}, -0.0f, -0.0f, {1, 1, 0, 1, 0, 0}},
  };
  // clang-format on
  for (const FillCase& f : gradFills()) {
    if (f.elem != fftest::Elem::k32f) continue;
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename, int CH>() {
      for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> img(c.pixels.size() * CH);
        for (size_t i = 0; i < c.pixels.size(); ++i)
          for (int k = 0; k < CH; ++k) img[i * CH + k] = c.pixels[i];
        float nv[CH], lo[CH], up[CH];
        for (int k = 0; k < CH; ++k) {
          nv[k] = -7.5f;
          lo[k] = c.lower;
          up[k] = c.upper;
        }
        const auto r = run<float, CH>(f, img, c.w, c.h, c.seed, nv, lo, up);
        ASSERT_EQ(r.status, StatusNoError);
        int area = 0;
        for (size_t i = 0; i < c.pixels.size(); ++i) {
          area += c.set[i];
          for (int k = 0; k < CH; ++k) {
            const float got = r.image[i * CH + k], want = c.set[i] ? -7.5f : img[i * CH + k];
            EXPECT_EQ(std::memcmp(&got, &want, 4), 0) << "pixel " << i;
          }
        }
        EXPECT_EQ(r.record.area, double(area));
        // The reference agrees.
        const Expected<float> e = gradReference<float, CH>(img, c.w, c.h, c.seed, f.conn, nv, lo, up);
        EXPECT_EQ(e.area, area);
      }
    });
  }
}

// A NaN newVal is stored with its payload; value[0] is NaN.
TEST(FloodFillGradValues, NaNNewVal) {
  float payload;
  const uint32_t bits = 0x7FC01234u;
  std::memcpy(&payload, &bits, 4);
  for (const char* name : {"FloodFill_Grad4Con_32f_C1IR", "FloodFill_Grad8Con_32f_C1IR"}) {
    const FillCase& f = gradFill(name);
    const std::vector<float> img(40, 1.0f);
    const float lo = 0, up = 0;
    const auto r = run<float, 1>(f, img, 20, 2, {3, 1}, &payload, &lo, &up);
    EXPECT_EQ(r.record.area, 40.0);
    for (float v : r.image) {
      uint32_t got;
      std::memcpy(&got, &v, 4);
      EXPECT_EQ(got, bits);
    }
    EXPECT_TRUE(std::isnan(r.record.value[0]));
  }
}

// ---- the tolerance edge ----------------------------------------------------------------------
//
// Pairs (r, n, lower, upper) where |(n - r) + offset| <= half and
// |r - (n + offset)| <= half decide apart.  Row 1 holds r up to column k - 1
// and n from k on; the seed row holds r only above column 0 (far values
// elsewhere), so the step r -> n at column k is met only by the rightward
// extension of row 1's run, as one pixel or inside a whole vector, at every
// k and width.  The region must follow the first form.
TEST(FloodFillGradEdge, OneMagnitudeForm) {
  struct Pair {
    float r, n, lower, upper;
    bool joins;
  };
  std::vector<Pair> pairs;
  std::mt19937 rng(20105);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int joining = 0, refusing = 0;
  for (int tries = 0; tries < 2000000 && (joining < 3 || refusing < 3); ++tries) {
    const float lower = unit(rng) * 4.0f, upper = unit(rng) * 4.0f;
    const float offset = (lower - upper) * 0.5f, half = (lower + upper) * 0.5f;
    const float r = 1.0f + unit(rng) * 100.0f;
    // n at the edge: n - r near upper (or near -lower).
    const float target = (rng() & 1) ? upper : -lower;
    const float n = std::nextafter(r + target, (rng() & 1) ? 1e9f : -1e9f);
    volatile float a0 = n - r;
    volatile float a = std::fabs(a0 + offset);
    volatile float b0 = n + offset;
    volatile float b = std::fabs(r - b0);
    const bool first = a <= half, second = b <= half;
    if (first == second) continue;
    if (first && joining < 3) {
      pairs.push_back({r, n, lower, upper, true});
      ++joining;
    } else if (!first && refusing < 3) {
      pairs.push_back({r, n, lower, upper, false});
      ++refusing;
    }
  }
  ASSERT_EQ(joining, 3);
  ASSERT_EQ(refusing, 3);
  for (const FillCase& f : gradFills()) {
    if (f.elem != fftest::Elem::k32f) continue;
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename, int CH>() {
      for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.r << " -> " << p.n << " (" << p.lower << ", "
                                        << p.upper << ")");
        for (int w = 4; w <= 40; w += (w < 20 ? 1 : 7)) {
          for (int k = 1; k < w; ++k) {
            std::vector<float> img(size_t(2) * w * CH);
            for (int x = 0; x < w; ++x)
              for (int c = 0; c < CH; ++c) {
                img[size_t(x) * CH + c] = x == 0 ? p.r : 1e6f + float(x) * 1e3f;
                img[(size_t(w) + x) * CH + c] = x < k ? p.r : p.n;
              }
            float nv[CH], lo[CH], up[CH];
            for (int c = 0; c < CH; ++c) {
              nv[c] = -1.0f;
              lo[c] = p.lower;
              up[c] = p.upper;
            }
            const Expected<float> e =
                gradReference<float, CH>(img, w, 2, {0, 0}, f.conn, nv, lo, up);
            ASSERT_EQ(e.area, 1 + (p.joins ? w : k)) << "w " << w << " k " << k;
            checkGrad<float, CH>(f, img, w, 2, {0, 0}, nv, lo, up);
            if (HasFailure()) return;
          }
        }
      }
    });
  }
}

// Three integer channels at the tolerance edge: row 1 holds a pixel value
// up to column k - 1 and, from k on, the same value stepped in one channel
// by exactly upper or -lower (joins) or one beyond (refused); the seed row
// holds that value only at column 0 (far values elsewhere), so the step at
// column k is met only by the rightward extension of row 1's run, as one
// pixel or inside a vector of whole pixels, at every k and width.
TEST(FloodFillGradEdge, ThreeChannelSteps) {
  for (const FillCase& f : gradFills()) {
    if (f.channels != 3 || f.elem == fftest::Elem::k32f) continue;
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      if constexpr (CH == 3) {
        const T lo[CH] = {T(2), T(3), T(1)}, up[CH] = {T(3), T(1), T(2)};
        const T base[CH] = {T(40), T(50), T(60)}, nv[CH] = {T(9), T(8), T(7)};
        for (int channel = 0; channel < CH; ++channel)
          for (int delta :
               {int(up[channel]), int(up[channel]) + 1, -int(lo[channel]), -int(lo[channel]) - 1}) {
            const bool joins = delta == int(up[channel]) || delta == -int(lo[channel]);
            for (int w : {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 31, 32, 33, 40, 47, 64, 70})
              for (int k = 1; k < w; ++k) {
                SCOPED_TRACE(testing::Message() << "channel " << channel << " delta " << delta
                                                << " w " << w << " k " << k);
                std::vector<T> img(size_t(2) * w * CH);
                for (int x = 0; x < w; ++x)
                  for (int c = 0; c < CH; ++c) {
                    img[size_t(x) * CH + c] = x == 0 ? base[c] : T(200);
                    img[(size_t(w) + x) * CH + c] =
                        T(base[c] + (x >= k && c == channel ? delta : 0));
                  }
                const auto res = run<T, CH>(f, img, w, 2, {0, 0}, nv, lo, up);
                ASSERT_EQ(res.record.area, 1.0 + (joins ? w : k));
                if (w % 8 == 7 && k % 5 == 1) checkGrad<T, CH>(f, img, w, 2, {0, 0}, nv, lo, up);
                if (HasFailure()) return;
              }
          }
      }
    });
  }
}

// A popped span [l, r] of row 0 over 0s, 5s around it in both rows, lower
// = upper = 1: the region is columns l .. r of both rows (or l .. r - 1 of
// row 1 when row 1 holds 5 at column r, reachable only from the 5 at column
// r + 1 of row 0).  Row 1's run is extended over the span's whole width, so
// every lane count a whole-vector extension can take meets the span's ends
// at every position; a step taken from a column of row 0 outside the span
// lets the 5s in.
TEST(FloodFillGradEdge, SpanEnds) {
  const int w = 75;
  for (const FillCase& f : gradFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      for (int shorter = 0; shorter < 2; ++shorter)
      for (int l : {0, 1, 2, 5}) {
        for (int r = l + shorter; r < w; ++r) {
          SCOPED_TRACE(testing::Message() << "l " << l << " r " << r << " shorter " << shorter);
          std::vector<T> img(size_t(2) * w * CH);
          for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x)
              for (int c = 0; c < CH; ++c)
                img[(size_t(y) * w + x) * CH + c] = T(x >= l && x <= r - y * shorter ? 0 : 5);
          T nv[CH], lo[CH], up[CH];
          for (int c = 0; c < CH; ++c) {
            nv[c] = T(2);
            lo[c] = T(1);
            up[c] = T(1);
          }
          const auto res = run<T, CH>(f, img, w, 2, {l, 0}, nv, lo, up);
          ASSERT_EQ(res.record.area, 2.0 * (r - l + 1) - shorter);
          EXPECT_EQ(res.record.rect.x, l);
          EXPECT_EQ(res.record.rect.width, r - l + 1);
          EXPECT_EQ(res.record.rect.height, 2);
        }
      }
    });
  }
}

// ---- stack stress shapes -------------------------------------------------------------------

// Value 1 where the region lies, 9 elsewhere (lower = upper = 0).
std::vector<int> checkerboard(int w, int h) {
  std::vector<int> v(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = (x + y) % 2 ? 9 : 1;
  return v;
}
std::vector<int> singlesBetweenRows(int w, int h) {
  std::vector<int> v(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = (y % 2 == 0 || x % 2 == 0) ? 1 : 9;
  return v;
}
std::vector<int> spiral(int w, int h) {
  std::vector<int> v(size_t(w) * h, 9);
  int x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;
  while (x0 <= x1 && y0 <= y1) {
    for (int x = x0; x <= x1; ++x) v[size_t(y0) * w + x] = 1;
    for (int y = y0; y <= y1; ++y) v[size_t(y) * w + x1] = 1;
    if (y1 > y0)
      for (int x = x0; x <= x1; ++x) v[size_t(y1) * w + x] = 1;
    if (x1 > x0 + 1)
      for (int y = y0 + 2; y <= y1; ++y) v[size_t(y) * w + x0] = 1;
    x0 += 2;
    y0 += 2;
    x1 -= 2;
    y1 -= 2;
    if (x0 <= x1 && y0 <= y1) v[size_t(y0 - 1) * w + x0 - 1] = 1;
  }
  return v;
}
// A comb: a full top row and teeth every other column (tall stacks).
std::vector<int> comb(int w, int h) {
  std::vector<int> v(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = (y == 0 || x % 2 == 0) ? 1 : 9;
  return v;
}

TEST(FloodFillGradStack, StressShapes) {
  struct Case {
    const char* what;
    std::vector<int> (*make)(int, int);
    int w, h;
  };
#ifdef OXV_SANITIZE_BUILD
  const int big = 61;
#else
  const int big = 201;
#endif
  const Case cases[] = {
      {"checkerboard", checkerboard, big, big},  {"checkerboard 3 wide", checkerboard, 3, 3 * big},
      {"checkerboard 1 row", checkerboard, 2 * big, 1}, {"singles between rows", singlesBetweenRows, big, big},
      {"singles, 2 wide", singlesBetweenRows, 2, 2 * big}, {"spiral", spiral, big, big - 6},
      {"comb", comb, big, big},                          {"comb 1 column", comb, 1, big},
  };
  for (const FillCase& f : gradFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> v = c.make(c.w, c.h);
        std::vector<T> img(v.size() * CH);
        for (size_t i = 0; i < v.size(); ++i)
          for (int k = 0; k < CH; ++k) img[i * CH + k] = T(v[i]);
        T nv[CH], lo[CH], up[CH];
        for (int k = 0; k < CH; ++k) {
          nv[k] = T(0);
          lo[k] = T(0);
          up[k] = T(0);
        }
        checkGrad<T, CH>(f, img, c.w, c.h, {0, 0}, nv, lo, up, 0, 1);
      }
    });
  }
}

// ---- the visited mask --------------------------------------------------------------------------

// What the buffer holds after a fill: the mask with 1 in its frame and at
// every pixel of the region, 0 elsewhere, whatever the buffer held before,
// under every cache answer (a failed query, sizes at which every mask, only
// the larger masks, or none is cleared with streaming stores); rows of
// lengths around whole 64-byte lines, the buffer at all 8 start
// alignments, both engines.  newVal lies outside the noise, so the region
// is where the expected image holds it.
TEST(FloodFillGradMask, FrameAndRegionWhateverTheBufferHeld) {
  std::mt19937 rng(3310);
  const std::pair<int, int> sizes[] = {{1, 1},  {3, 2},  {61, 3},  {62, 4},  {63, 2},
                                       {64, 5}, {65, 3}, {126, 4}, {127, 9}, {200, 7}};
  for (const FillCase& f : gradFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      int trial = 0;
      for (auto [w, h] : sizes) {
        ++trial;
        std::vector<T> img(size_t(w) * h * CH);
        for (T& v : img) v = T(rng() % 6);
        const ImagePoint seed{int(rng() % w), int(rng() % h)};
        T nv[CH], lo[CH], up[CH];
        for (int c = 0; c < CH; ++c) {
          nv[c] = T(100 + c);
          lo[c] = T(1);
          up[c] = T(2);
        }
        const Expected<T> e = gradReference<T, CH>(img, w, h, seed, f.conn, nv, lo, up);
        const int64_t stride = w + 2;
        std::vector<uint8_t> want(size_t(stride) * (h + 2), 1);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            want[size_t(y + 1) * stride + x + 1] = e.image[(size_t(y) * w + x) * CH] == nv[0];
        for (const oxvtest::FakeCache cache : oxvtest::kCacheScenarios)
          for (bool vector : {false, true}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " cache " << cache.status << "/"
                                            << cache.sizeBytes << (vector ? " vector" : " plain"));
            ScopedFakeCache scoped(cache);
            oxv::simd::ScopedKernelChoice choice(vector);
            const int offset = (trial + int(vector)) % 8;
            GuardedBuffer buffer(size_t(gradSize(w, h) + offset));
            for (size_t i = 0; i < buffer.size(); ++i) buffer.data()[i] = uint8_t(rng() | 1);
            std::vector<T> out = img;
            ConnectedComponent rec;
            ASSERT_EQ(f.call(out.data(), w * CH * int(sizeof(T)), ImageSize{w, h}, seed, nv, lo,
                             up, &rec, buffer.data() + offset),
                      StatusNoError);
            EXPECT_EQ(std::memcmp(out.data(), e.image.data(), out.size() * sizeof(T)), 0);
            EXPECT_EQ(rec.area, double(e.area));
            ASSERT_EQ(std::memcmp(buffer.data() + offset, want.data(), want.size()), 0);
          }
      }
    });
  }
}

// ---- random images against the reference ------------------------------------------------------

// Values drift in small steps so regions wind and stop; lowerDiff differs
// from upperDiff; newVal inside and outside the tolerance; seeds on every
// edge and inside; steps wider than rows; the buffer at all 8 alignments.
TEST(FloodFillGradRandom, AgainstReference) {
  std::mt19937 rng(52);
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 9},  {9, 1},  {2, 2},   {3, 5},  {17, 9},
                                       {40, 30}, {70, 3}, {5, 64}, {130, 6}, {33, 33}};
  for (const FillCase& f : gradFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      int trial = 0;
      for (auto [w, h] : sizes) {
        for (int rep = 0; rep < 4; ++rep, ++trial) {
          SCOPED_TRACE(testing::Message() << w << "x" << h << " rep " << rep);
          std::vector<T> img(size_t(w) * h * CH);
          // A smooth field with noise: base + ramp + small random steps.
          const int base = std::is_same_v<T, uint8_t> && rep == 3 ? 240 : 20;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              for (int c = 0; c < CH; ++c) {
                int v = base + (x + 2 * y) % 7 + int(rng() % 4);
                if (rng() % 13 == 0) v += 9;
                if constexpr (std::is_floating_point_v<T>) {
                  float fv = float(v) * 0.25f;
                  if (rng() % 29 == 0) fv = -fv;
                  if (rng() % 31 == 0) fv = (rng() & 1) ? 0.0f : -0.0f;
                  img[(size_t(y) * w + x) * CH + c] = fv;
                } else {
                  img[(size_t(y) * w + x) * CH + c] = T(v);
                }
              }
          if constexpr (std::is_floating_point_v<T>) {
            if (rep == 2) img[rng() % img.size()] = std::numeric_limits<float>::quiet_NaN();
          }
          const int corner = trial % 6;
          const ImagePoint seed = corner == 0   ? ImagePoint{0, 0}
                                  : corner == 1 ? ImagePoint{w - 1, h - 1}
                                  : corner == 2 ? ImagePoint{0, h - 1}
                                  : corner == 3 ? ImagePoint{w - 1, 0}
                                                : ImagePoint{int(rng() % w), int(rng() % h)};
          T nv[CH], lo[CH], up[CH];
          const T* s = &img[(size_t(seed.y) * w + seed.x) * CH];
          for (int c = 0; c < CH; ++c) {
            if constexpr (std::is_floating_point_v<T>) {
              lo[c] = float(rng() % 8) * 0.25f;
              up[c] = float(rng() % 12) * 0.25f;
            } else {
              lo[c] = T(rng() % 3);
              up[c] = T(rng() % 4);
            }
            nv[c] = rep % 2 ? s[c] : T(7 + c);
          }
          const int pad = (trial % 3) * CH * int(sizeof(T));
          checkGrad<T, CH>(f, img, w, h, seed, nv, lo, up, pad, trial % 8);
          if (HasFailure()) return;
        }
      }
    });
  }
}

// Noise (values 0 .. 15, some 32f values NaN or infinite) with tolerances
// of 0 .. 4: regions of short runs, many scans of a few columns whose runs
// meet marked columns and each other, near both row ends and far from them;
// every width 1 .. 70 at a few heights and some larger planes, seeds on
// corners, edges and inside, steps wider than rows.
TEST(FloodFillGradRandom, NoiseScans) {
  std::mt19937 rng(7081);
  std::vector<std::pair<int, int>> sizes;
  for (int w = 1; w <= 70; ++w) sizes.push_back({w, 2 + w % 5});
  for (auto wh : {std::pair{97, 40}, std::pair{64, 64}, std::pair{33, 90}}) sizes.push_back(wh);
  for (const FillCase& f : gradFills()) {
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      int trial = 0;
      for (auto [w, h] : sizes) {
        ++trial;
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        std::vector<T> img(size_t(w) * h * CH);
        for (T& v : img) {
          if constexpr (std::is_floating_point_v<T>) {
            const unsigned u = rng() % 64;
            v = u == 0   ? std::numeric_limits<float>::quiet_NaN()
                : u == 1 ? std::numeric_limits<float>::infinity()
                         : float(rng() % 16) * 0.5f;
          } else {
            v = T(rng() % 16);
          }
        }
        const int corner = trial % 7;
        const ImagePoint seed = corner == 0   ? ImagePoint{0, 0}
                                : corner == 1 ? ImagePoint{w - 1, h - 1}
                                : corner == 2 ? ImagePoint{0, h - 1}
                                : corner == 3 ? ImagePoint{w - 1, 0}
                                : corner == 4 ? ImagePoint{int(rng() % w), 0}
                                              : ImagePoint{int(rng() % w), int(rng() % h)};
        T nv[CH], lo[CH], up[CH];
        for (int c = 0; c < CH; ++c) {
          const int tol = CH == 3 ? 4 + int(rng() % 3) : int(rng() % 5);
          if constexpr (std::is_floating_point_v<T>) {
            lo[c] = float(tol) * 0.5f;
            up[c] = float(rng() % 5) * 0.5f;
          } else {
            lo[c] = T(tol);
            up[c] = T(rng() % 5);
          }
          nv[c] = T(20 + c);
        }
        const int pad = (trial % 3) * CH * int(sizeof(T));
        checkGrad<T, CH>(f, img, w, h, seed, nv, lo, up, pad, trial % 8);
        if (HasFailure()) return;
      }
    });
  }
}

}  // namespace
