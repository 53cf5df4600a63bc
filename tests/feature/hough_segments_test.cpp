// Probabilistic Hough segments: sizes, this spec's fields, the checks in
// order, acceptance and gaps on drawn segments, a full output, repeated
// runs, the caller's rounding mode around every return, work buffers of
// exactly the reported size, the edge scan's bits against a reference and
// the same segments from the plain and vector scans, and OpenCV's segments
// on separated lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "feature/hough_scan.h"
#include "frame/simd.h"
#include "guarded.h"
#include "hough_support.h"
#include "mxcsr.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using houghtest::drawLine;
using oxvtest::GuardedBuffer;

constexpr float kDegree = 3.14159265f / 180.0f;
const PolarPoint kStep{1.0f, kDegree};

struct Segment {
  ImagePoint a, b;
};

struct Result {
  StatusCode status;
  std::vector<Segment> segments;
};

// Runs on w x h pixels with a spec and a work buffer of exactly the reported
// sizes, each ending at an inaccessible page.
Result segments(const std::vector<uint8_t>& img, int w, int h, int threshold, int lineLength, int lineGap,
                int maxLines, PolarPoint d = kStep) {
  int32_t specSize = 0, bufSize = 0;
  EXPECT_EQ(oxviHoughProbLineGetSize_8u_C1R({w, h}, d, &specSize, &bufSize), StatusNoError);
  GuardedBuffer spec(static_cast<size_t>(specSize)), buf(static_cast<size_t>(bufSize));
  auto* s = reinterpret_cast<HoughProbLineSpec*>(spec.data());
  EXPECT_EQ(oxviHoughProbLineInit_8u32f_C1R({w, h}, d, 0, s), StatusNoError);
  std::vector<ImagePoint> pts(static_cast<size_t>(2 * std::max(maxLines, 1)));
  int32_t n = -1;
  Result r;
  r.status = oxviHoughProbLine_8u32f_C1R(img.data(), w, {w, h}, threshold, lineLength, lineGap, pts.data(),
                                         maxLines, &n, buf.data(), s);
  if (r.status >= 0)
    for (int k = 0; k < n; ++k) r.segments.push_back({pts[2 * k], pts[2 * k + 1]});
  return r;
}

// Whether a segment joins the two points, in either order, within tol.
bool joins(const Segment& s, ImagePoint p, ImagePoint q, int tol) {
  const auto near = [&](ImagePoint a, ImagePoint b) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol;
  };
  return (near(s.a, p) && near(s.b, q)) || (near(s.a, q) && near(s.b, p));
}

TEST(HoughSegmentsSize, ChecksAndSizes) {
  int32_t spec = -1, buf = -1;
  EXPECT_EQ(oxviHoughProbLineGetSize_8u_C1R({10, 10}, kStep, nullptr, &buf), StatusNullPointer);
  EXPECT_EQ(oxviHoughProbLineGetSize_8u_C1R({10, 10}, kStep, &spec, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviHoughProbLineGetSize_8u_C1R({0, 10}, {0.0f, 0.0f}, &spec, &buf), StatusSizeError);
  EXPECT_EQ(oxviHoughProbLineGetSize_8u_C1R({65537, 1}, kStep, &spec, &buf), StatusSizeError);
  EXPECT_EQ(oxviHoughProbLineGetSize_8u_C1R({10, 10}, {-1.0f, kDegree}, &spec, &buf), StatusBadArgument);
  EXPECT_EQ(oxviHoughProbLineGetSize_8u_C1R({10, 10}, {1.0f, 0.0f}, &spec, &buf), StatusBadArgument);
  EXPECT_EQ(oxviHoughProbLineGetSize_8u_C1R({10, 10}, {1.0f, NAN}, &spec, &buf), StatusBadArgument);
  EXPECT_EQ(oxviHoughProbLineGetSize_8u_C1R({40000, 40000}, kStep, &spec, &buf), StatusSizeTooLarge);
  EXPECT_EQ(spec, -1);
  EXPECT_EQ(buf, -1);
  // h ((w >> 3) + 1) + 4 (w h + nRho nAng) and 8 nAng + 12.
  ASSERT_EQ(oxviHoughProbLineGetSize_8u_C1R({100, 50}, kStep, &spec, &buf), StatusNoError);
  const int nAng = static_cast<int>(3.14159 / double(kDegree)) + 1, nRho = 301;
  EXPECT_EQ(spec, 8 * nAng + 12);
  EXPECT_EQ(buf, 50 * 13 + 4 * (5000 + nRho * nAng));
}

TEST(HoughSegmentsSpec, InitChecksAndFields) {
  std::vector<uint8_t> mem(8 * 400 + 13, 0xEE);
  auto* s = reinterpret_cast<HoughProbLineSpec*>(mem.data() + 1);  // any address
  EXPECT_EQ(oxviHoughProbLineInit_8u32f_C1R({0, 10}, {0.0f, 0.0f}, 0, nullptr), StatusSizeError);
  EXPECT_EQ(oxviHoughProbLineInit_8u32f_C1R({10, 10}, {NAN, 0.1f}, 0, nullptr), StatusBadArgument);
  EXPECT_EQ(oxviHoughProbLineInit_8u32f_C1R({10, 10}, {1.0f, -0.1f}, 0, nullptr), StatusBadArgument);
  EXPECT_EQ(oxviHoughProbLineInit_8u32f_C1R({10, 10}, {1.0f, 0.1f}, 0, nullptr), StatusNullPointer);
  EXPECT_EQ(mem[1], 0xEE);
  ASSERT_EQ(oxviHoughProbLineInit_8u32f_C1R({10, 10}, {2.0f, 0.5f}, 77, s), StatusNoError);
  const uint8_t* p = mem.data() + 1;
  float f;
  int32_t hint;
  std::memcpy(&f, p, 4);
  EXPECT_EQ(f, 2.0f);
  std::memcpy(&f, p + 4, 4);
  EXPECT_EQ(f, 0.5f);
  std::memcpy(&hint, p + 8, 4);
  EXPECT_EQ(hint, 77);
  // Angles by a running sum: 0, 0.5, ..., 3.0 (7 angles); c_i = cos / 2.
  float theta = 0.0f;
  for (int i = 0; i < 7; ++i) {
    float c, sn;
    std::memcpy(&c, p + 12 + 8 * i, 4);
    std::memcpy(&sn, p + 16 + 8 * i, 4);
    EXPECT_EQ(c, static_cast<float>(0.5 * std::cos(double(theta)))) << i;
    EXPECT_EQ(sn, static_cast<float>(0.5 * std::sin(double(theta)))) << i;
    theta += 0.5f;
  }
  EXPECT_EQ(mem[1 + 8 * 7 + 12], 0xEE);  // this spec ends after 7 angles
}

TEST(HoughSegments, ChecksInOrder) {
  std::vector<uint8_t> img(100, 0), mem(1 << 16), specMem(4096);
  auto* spec = reinterpret_cast<HoughProbLineSpec*>(specMem.data());
  ASSERT_EQ(oxviHoughProbLineInit_8u32f_C1R({10, 10}, kStep, 0, spec), StatusNoError);
  ImagePoint pts[8];
  int32_t n = 5;
  struct Case {
    const uint8_t* src;
    ImagePoint* pts;
    int32_t* count;
    uint8_t* buf;
    const HoughProbLineSpec* spec;
    ImageSize roi;
    int32_t threshold, length, gap;
    StatusCode want;
  };
  const Case cases[] = {
      {nullptr, pts, &n, mem.data(), spec, {0, 0}, 0, -1, -1, StatusNullPointer},
      {img.data(), nullptr, &n, mem.data(), spec, {10, 10}, 1, 1, 1, StatusNullPointer},
      {img.data(), pts, nullptr, mem.data(), spec, {10, 10}, 1, 1, 1, StatusNullPointer},
      {img.data(), pts, &n, nullptr, spec, {10, 10}, 1, 1, 1, StatusNullPointer},
      {img.data(), pts, &n, mem.data(), nullptr, {10, 10}, 1, 1, 1, StatusNullPointer},
      {img.data(), pts, &n, mem.data(), spec, {10, 0}, 0, -1, -1, StatusSizeError},
      {img.data(), pts, &n, mem.data(), spec, {70000, 1}, 1, 1, 1, StatusSizeError},
      {img.data(), pts, &n, mem.data(), spec, {10, 10}, 0, -1, -1, StatusBadArgument},
      {img.data(), pts, &n, mem.data(), spec, {10, 10}, 1, -1, 0, StatusBadArgument},
      {img.data(), pts, &n, mem.data(), spec, {10, 10}, 1, 0, -1, StatusBadArgument},
      {img.data(), pts, &n, mem.data(), spec, {10, 10}, 1, 0, 0, StatusNoError},
  };
  for (const Case& c : cases) {
    n = 5;
    EXPECT_EQ(oxviHoughProbLine_8u32f_C1R(c.src, 10, c.roi, c.threshold, c.length, c.gap, c.pts, 4, c.count,
                                          c.buf, c.spec),
              c.want)
        << &c - cases;
    EXPECT_EQ(n, c.want < 0 ? 5 : 0) << &c - cases;
  }
  // A spec whose rho step leaves no bin for the region.
  std::vector<uint8_t> bigStep(4096);
  auto* wide = reinterpret_cast<HoughProbLineSpec*>(bigStep.data());
  ASSERT_EQ(oxviHoughProbLineInit_8u32f_C1R({10, 10}, {100.0f, kDegree}, 0, wide), StatusNoError);
  EXPECT_EQ(oxviHoughProbLine_8u32f_C1R(img.data(), 10, {10, 10}, 1, 0, 0, pts, 4, &n, mem.data(), wide),
            StatusBadArgument);
}

// Records Init never wrote are refused before their tables are walked: a
// record holding only steps whose tables would run far past it (-5 when
// its first table entry is not Init's, -232 when no query sizes such a
// spec, -5 when its bins cannot even be counted), a zeroed one, and Init's
// own with its first entry changed.  Specs Init wrote under any rounding
// mode run under any other.
TEST(HoughSegments, RefusesRecordsInitNeverWrote) {
  std::vector<uint8_t> img(100, 0);
  img[55] = 1;
  std::vector<uint8_t> mem(1 << 20);  // the query's bytes for every step below
  ImagePoint pts[8];
  int32_t n = 5;
  const auto run = [&](const uint8_t* spec) {
    n = 5;
    return oxviHoughProbLine_8u32f_C1R(img.data(), 10, {10, 10}, 1, 0, 0, pts, 4, &n, mem.data(),
                                       reinterpret_cast<const HoughProbLineSpec*>(spec));
  };
  struct Case {
    float rho, theta;
    StatusCode want;
  };
  const Case cases[] = {
      {1.0f, 1e-6f, StatusBadArgument},   // 3141593 angles, 25 MB of tables
      {1.0f, 1e-9f, StatusSizeTooLarge},  // tables past 2^31 bytes
      {1.0f, 1e-30f, StatusBadArgument},  // angles that cannot be counted
      {1e-30f, 0.1f, StatusBadArgument},  // rho bins that cannot be counted
      {0.0f, 0.0f, StatusBadArgument},    // zeroed
      {1.0f, -1e-20f, StatusBadArgument}, // steps Init refuses
      {-1e-20f, 0.1f, StatusBadArgument},
      {NAN, 0.1f, StatusBadArgument},
  };
  for (const Case& c : cases) {
    GuardedBuffer rec(20);
    std::memset(rec.data(), 0, 20);
    std::memcpy(rec.data(), &c.rho, 4);
    std::memcpy(rec.data() + 4, &c.theta, 4);
    if (c.rho != 0.0f) std::memset(rec.data() + 12, 0xA5, 8);
    EXPECT_EQ(run(rec.data()), c.want) << c.theta;
    EXPECT_EQ(n, 5);
  }
  // Init refuses what its query cannot size, writing nothing.
  std::vector<uint8_t> small(64, 0xEE);
  EXPECT_EQ(oxviHoughProbLineInit_8u32f_C1R({10, 10}, {1.0f, 1e-9f}, 0,
                                            reinterpret_cast<HoughProbLineSpec*>(small.data())),
            StatusSizeTooLarge);
  EXPECT_EQ(std::count(small.begin(), small.end(), 0xEE), 64);
  // Init's specs under every rounding mode, runs under every other; then
  // the first entry changed.
  for (const float rho : {1.0f, 3.0f, 0.7f, 0.1f, 13.0f}) {
    for (const auto initMode : oxvtest::kAllRoundingModes) {
      std::vector<uint8_t> spec(8 * 400 + 12);
      {
        const auto scoped = oxvtest::ScopedMxcsr::rounding(initMode);
        ASSERT_EQ(oxviHoughProbLineInit_8u32f_C1R({10, 10}, {rho, kDegree}, 0,
                                                  reinterpret_cast<HoughProbLineSpec*>(spec.data())),
                  StatusNoError);
      }
      for (const auto runMode : oxvtest::kAllRoundingModes) {
        const auto scoped = oxvtest::ScopedMxcsr::rounding(runMode);
        EXPECT_EQ(run(spec.data()), StatusNoError) << rho << " " << initMode << " " << runMode;
      }
      std::vector<uint8_t> changed = spec;
      float c0;
      std::memcpy(&c0, changed.data() + 12, 4);
      c0 = std::nextafter(std::nextafter(c0, 0.0f), 0.0f);
      std::memcpy(changed.data() + 12, &c0, 4);
      EXPECT_EQ(run(changed.data()), StatusBadArgument) << rho;
      changed = spec;
      const float minusZero = -0.0f;
      std::memcpy(changed.data() + 16, &minusZero, 4);
      EXPECT_EQ(run(changed.data()), StatusBadArgument) << rho;
    }
  }
}

TEST(HoughSegments, EmptyAndSinglePixels) {
  std::vector<uint8_t> img(30 * 20, 0);
  Result r = segments(img, 30, 20, 1, 0, 0, 10);
  EXPECT_EQ(r.status, StatusNoError);
  EXPECT_TRUE(r.segments.empty());
  // One pixel of value 1: its best counter (1) equals the threshold, the
  // trace is the pixel alone, and lineLength 0 accepts it.
  img[7 * 30 + 11] = 1;
  r = segments(img, 30, 20, 1, 0, 0, 10);
  ASSERT_EQ(r.status, StatusNoError);
  ASSERT_EQ(r.segments.size(), 1u);
  EXPECT_TRUE(joins(r.segments[0], {11, 7}, {11, 7}, 0));
  // Below the threshold nothing starts; a length of 1 rejects a pixel.
  EXPECT_TRUE(segments(img, 30, 20, 2, 0, 0, 10).segments.empty());
  EXPECT_TRUE(segments(img, 30, 20, 1, 1, 0, 10).segments.empty());
  // A full output: +33 with nothing stored.
  r = segments(img, 30, 20, 1, 0, 0, 0);
  EXPECT_EQ(r.status, StatusWarningOutputFull);
  EXPECT_TRUE(r.segments.empty());
}

TEST(HoughSegments, DrawnSegmentsAndGaps) {
  const int w = 100, h = 80;
  // A horizontal and a vertical segment, far apart.
  std::vector<uint8_t> img(static_cast<size_t>(w) * h, 0);
  drawLine(img, w, 10, 20, 70, 20, 1);
  drawLine(img, w, 85, 10, 85, 70, 200);
  Result r = segments(img, w, h, 10, 30, 2, 10);
  ASSERT_EQ(r.status, StatusNoError);
  ASSERT_EQ(r.segments.size(), 2u);
  bool horizontal = false, vertical = false;
  for (const Segment& s : r.segments) {
    horizontal |= joins(s, {10, 20}, {70, 20}, 0);
    vertical |= joins(s, {85, 10}, {85, 70}, 0);
  }
  EXPECT_TRUE(horizontal && vertical);
  // Ends exactly lineLength apart are accepted, one more rejects.
  EXPECT_EQ(segments(img, w, h, 10, 60, 2, 10).segments.size(), 2u);
  EXPECT_EQ(segments(img, w, h, 10, 61, 2, 10).segments.size(), 0u);
  // A one-pixel hole at x = 40: lineGap 1 bridges it; lineGap 0 stops at
  // it, so a segment covers one part only (10 .. 39 or 41 .. 70).
  std::vector<uint8_t> holed(static_cast<size_t>(w) * h, 0);
  drawLine(holed, w, 10, 20, 70, 20);
  holed[20 * w + 40] = 0;
  r = segments(holed, w, h, 8, 25, 1, 10);
  ASSERT_EQ(r.segments.size(), 1u);
  EXPECT_TRUE(joins(r.segments[0], {10, 20}, {70, 20}, 0));
  r = segments(holed, w, h, 8, 25, 0, 10);
  ASSERT_FALSE(r.segments.empty());
  for (const Segment& s : r.segments) EXPECT_TRUE(joins(s, {10, 20}, {39, 20}, 0) || joins(s, {41, 20}, {70, 20}, 0));
  // The output fills up: the first segment stored, then +33.
  r = segments(img, w, h, 10, 30, 2, 1);
  EXPECT_EQ(r.status, StatusWarningOutputFull);
  EXPECT_EQ(r.segments.size(), 1u);
}

// The work buffer may start at any address: the counters at its start and
// the edge points after the odd-sized pixel mask (81 rows of 13 bytes) are
// 32-bit words at unaligned addresses for some starts.  Every start finds
// the same two drawn segments.
TEST(HoughSegments, WorkBufferAtAnyAddress) {
  const int w = 100, h = 81;
  std::vector<uint8_t> img(static_cast<size_t>(w) * h, 0);
  drawLine(img, w, 10, 20, 70, 20);
  drawLine(img, w, 85, 10, 85, 70);
  int32_t specSize = 0, bufSize = 0;
  ASSERT_EQ(oxviHoughProbLineGetSize_8u_C1R({w, h}, kStep, &specSize, &bufSize), StatusNoError);
  GuardedBuffer spec(static_cast<size_t>(specSize));
  auto* s = reinterpret_cast<HoughProbLineSpec*>(spec.data());
  ASSERT_EQ(oxviHoughProbLineInit_8u32f_C1R({w, h}, kStep, 0, s), StatusNoError);
  for (int shift = 0; shift < 4; ++shift) {
    GuardedBuffer buf(static_cast<size_t>(bufSize) + 3);
    std::vector<ImagePoint> pts(20);
    int32_t n = -1;
    ASSERT_EQ(oxviHoughProbLine_8u32f_C1R(img.data(), w, {w, h}, 10, 30, 2, pts.data(), 10, &n,
                                          buf.data() + shift, s),
              StatusNoError)
        << shift;
    ASSERT_EQ(n, 2) << shift;
    bool horizontal = false, vertical = false;
    for (int k = 0; k < n; ++k) {
      const Segment seg{pts[2 * k], pts[2 * k + 1]};
      horizontal |= joins(seg, {10, 20}, {70, 20}, 0);
      vertical |= joins(seg, {85, 10}, {85, 70}, 0);
    }
    EXPECT_TRUE(horizontal && vertical) << shift;
  }
}

// A HoughProbLineSpec holds the steps' tables and no region: one Init wrote for a
// smaller image is the bytes of one for the run's, and runs the larger image
// with a work buffer of exactly what the query reports for the run's region
// and those steps.
TEST(HoughSegments, SpecFromASmallerImage) {
  const int w = 100, h = 81;
  std::vector<uint8_t> img(static_cast<size_t>(w) * h, 0);
  drawLine(img, w, 10, 20, 70, 20);
  drawLine(img, w, 85, 10, 85, 70);
  int32_t specSize = 0, bufSize = 0, smallSpec = 0, smallBuf = 0;
  ASSERT_EQ(oxviHoughProbLineGetSize_8u_C1R({w, h}, kStep, &specSize, &bufSize), StatusNoError);
  ASSERT_EQ(oxviHoughProbLineGetSize_8u_C1R({10, 10}, kStep, &smallSpec, &smallBuf), StatusNoError);
  ASSERT_EQ(smallSpec, specSize);
  ASSERT_LT(smallBuf, bufSize);
  GuardedBuffer own(static_cast<size_t>(specSize)), small(static_cast<size_t>(smallSpec));
  ASSERT_EQ(oxviHoughProbLineInit_8u32f_C1R({w, h}, kStep, 0, reinterpret_cast<HoughProbLineSpec*>(own.data())),
            StatusNoError);
  ASSERT_EQ(oxviHoughProbLineInit_8u32f_C1R({10, 10}, kStep, 0,
                                            reinterpret_cast<HoughProbLineSpec*>(small.data())),
            StatusNoError);
  EXPECT_EQ(std::memcmp(own.data(), small.data(), static_cast<size_t>(specSize)), 0);
  const Result expected = segments(img, w, h, 10, 30, 2, 10);
  ASSERT_EQ(expected.status, StatusNoError);
  GuardedBuffer buf(static_cast<size_t>(bufSize));
  std::vector<ImagePoint> pts(20);
  int32_t n = -1;
  ASSERT_EQ(oxviHoughProbLine_8u32f_C1R(img.data(), w, {w, h}, 10, 30, 2, pts.data(), 10, &n, buf.data(),
                                        reinterpret_cast<const HoughProbLineSpec*>(small.data())),
            StatusNoError);
  ASSERT_EQ(static_cast<size_t>(n), expected.segments.size());
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(pts[2 * k].x, expected.segments[k].a.x);
    EXPECT_EQ(pts[2 * k].y, expected.segments[k].a.y);
    EXPECT_EQ(pts[2 * k + 1].x, expected.segments[k].b.x);
    EXPECT_EQ(pts[2 * k + 1].y, expected.segments[k].b.y);
  }
}

TEST(HoughSegments, RepeatableAndRestoresRounding) {
  std::mt19937 rng(5);
  const int w = 160, h = 120;
  std::vector<uint8_t> img(static_cast<size_t>(w) * h, 0);
  for (int k = 0; k < 12; ++k)
    drawLine(img, w, rng() % w, rng() % h, rng() % w, rng() % h);
  for (auto& p : img)
    if (rng() % 50 == 0) p = 1;
  const Result first = segments(img, w, h, 12, 15, 3, 100);
  ASSERT_EQ(first.status, StatusNoError);
  ASSERT_FALSE(first.segments.empty());
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
    const uint32_t before = oxvtest::currentMxcsr();
    const Result again = segments(img, w, h, 12, 15, 3, 100);
    EXPECT_EQ(oxvtest::currentMxcsr(), before) << mode;
    const Result full = segments(img, w, h, 12, 15, 3, 2);
    EXPECT_EQ(full.status, StatusWarningOutputFull);
    EXPECT_EQ(oxvtest::currentMxcsr(), before) << mode;
    ASSERT_EQ(again.segments.size(), first.segments.size()) << mode;
    for (size_t k = 0; k < first.segments.size(); ++k) {
      EXPECT_TRUE(joins(again.segments[k], first.segments[k].a, first.segments[k].b, 0));
      EXPECT_EQ(again.segments[k].a.x, first.segments[k].a.x);
    }
    for (int k = 0; k < 2; ++k) EXPECT_EQ(full.segments[k].a.y, first.segments[k].a.y);
  }
}

TEST(HoughSegments, ManyEdgePixels) {
  // More than 32766 edge pixels: every pixel of a 200 x 180 plane.
  std::vector<uint8_t> img(200 * 180, 1);
  const Result r = segments(img, 200, 180, 100, 150, 0, 500);
  EXPECT_EQ(r.status, StatusNoError);
  for (const Segment& s : r.segments)
    EXPECT_TRUE(std::abs(s.a.x - s.b.x) >= 150 || std::abs(s.a.y - s.b.y) >= 150);
}

// The edge scan's bits: bit x & 7 of byte x >> 3 exactly where the pixel is
// nonzero, for every row length up to past several 64-pixel blocks, the row
// and its (n + 7) / 8 bytes of bits each ending at an inaccessible page.
TEST(HoughSegments, EdgeScanBitsMatchTheirPixels) {
  std::mt19937 g(31);
  const bool vector = oxv::simd::enabled();
  for (int n = 0; n <= 300; ++n)
    for (int kernel = 0; kernel < (vector ? 2 : 1); ++kernel) {
      GuardedBuffer row(static_cast<size_t>(n));
      for (int x = 0; x < n; ++x) row.data()[x] = (g() % 3 == 0) ? static_cast<uint8_t>(1 + g() % 255) : 0;
      if (n > 0) row.data()[n - 1] = 0x80;
      const size_t bytes = static_cast<size_t>((n + 7) / 8);
      GuardedBuffer bits(bytes);
      std::memset(bits.data(), 0xA5, bytes);
      (kernel == 1 ? oxv::hough::vectorEdgeBits : oxv::hough::plainEdgeBits)(row.data(), n, bits.data());
      for (int x = 0; x < 8 * static_cast<int>(bytes); ++x) {
        const int bit = (bits.data()[x >> 3] >> (x & 7)) & 1;
        ASSERT_EQ(bit, x < n && row.data()[x] != 0 ? 1 : 0) << "n " << n << " x " << x << " kernel " << kernel;
      }
    }
}

// The plain and the vector edge scans give the same segments (the points in
// the same order), on widths either side of whole 64-pixel blocks.
TEST(HoughSegments, PlainAndVectorScansGiveTheSameSegments) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector kernels";
  std::mt19937 g(32);
  for (int w : {63, 64, 65, 130, 257}) {
    const int h = 90;
    std::vector<uint8_t> img(static_cast<size_t>(w) * h, 0);
    for (int k = 0; k < 6; ++k)
      drawLine(img, w, static_cast<int>(g() % w), static_cast<int>(g() % h), static_cast<int>(g() % w),
               static_cast<int>(g() % h));
    for (int k = 0; k < w * h / 25; ++k) img[(g() % h) * w + g() % w] = static_cast<uint8_t>(1 + g() % 255);
    Result got[2];
    for (int vector = 0; vector < 2; ++vector) {
      oxv::simd::ScopedKernelChoice choice(vector == 1);
      got[vector] = segments(img, w, h, 12, 8, 2, 4000);
      ASSERT_EQ(got[vector].status, StatusNoError);
    }
    ASSERT_EQ(got[0].segments.size(), got[1].segments.size()) << "width " << w;
    EXPECT_FALSE(got[0].segments.empty()) << "width " << w;
    for (size_t k = 0; k < got[0].segments.size(); ++k) {
      const Segment &a = got[0].segments[k], &b = got[1].segments[k];
      EXPECT_TRUE(a.a.x == b.a.x && a.a.y == b.a.y && a.b.x == b.b.x && a.b.y == b.b.y)
          << "width " << w << " segment " << k;
    }
  }
}

#ifdef OXV_HAVE_OPENCV
// cv::HoughLinesP samples in its own order; on a few long separated
// segments both find the same segments, ends within 2 pixels.
TEST(HoughSegments, AgreesWithOpenCV) {
  const int w = 240, h = 180;
  std::vector<uint8_t> img(static_cast<size_t>(w) * h, 0);
  drawLine(img, w, 10, 10, 200, 10);
  drawLine(img, w, 20, 40, 20, 170);
  drawLine(img, w, 60, 60, 220, 160);
  const Result ours = segments(img, w, h, 30, 50, 3, 20);
  ASSERT_EQ(ours.status, StatusNoError);
  cv::Mat m(h, w, CV_8U, img.data());
  std::vector<cv::Vec4i> theirs;
  cv::HoughLinesP(m, theirs, 1.0, CV_PI / 180, 30, 50, 3);
  ASSERT_EQ(ours.segments.size(), theirs.size());
  for (const cv::Vec4i& t : theirs) {
    bool found = false;
    for (const Segment& s : ours.segments) found |= joins(s, {t[0], t[1]}, {t[2], t[3]}, 2);
    EXPECT_TRUE(found) << t[0] << "," << t[1] << " - " << t[2] << "," << t[3];
  }
}
#endif

}  // namespace
