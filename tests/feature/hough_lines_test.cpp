// Hough lines: the size query, the checks in order, the whole-plane and
// region transforms against a plain full-accumulator reference, the peak
// test's asymmetry and order, the limits of the steps, work buffers of
// exactly the reported size, and OpenCV's lines on drawn images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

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
using oxvtest::GuardedPlane;

// Rounded to float, this step makes 3.14159 / kDegree about 179.9998, which truncates to 179, so
// the count formula gives 180 angles, with indices 0 to 179.
constexpr float kDegree = 3.14159265f / 180.0f;

// ---- plain reference: the whole (theta, rho) accumulator --------------------

struct RefLine {
  // rho and theta are indices here, a bin and an angle number. asLines turns them into distances
  // and radians.
  int32_t rho, theta, votes;
};

// One row of nRho bins per angle, with rho = 0 in bin center.
struct Reference {
  int nAng, nRho, center;
  std::vector<int32_t> acc;  // nAng x nRho
  // Cells outside the accumulator read as 0, so a peak in the first or last bin or angle is
  // compared with zero there and needs no special case in peaks.
  int32_t at(int j, int b) const {
    if (j < 0 || j >= nAng || b < 0 || b >= nRho) return 0;
    return acc[static_cast<size_t>(j) * nRho + b];
  }
};

// Votes of every non-zero pixel for every angle; `region` limits the angles
// and bins and votes by exact integer arithmetic.
Reference accumulate(const std::vector<uint8_t>& img, int w, int h, PolarPoint d,
                     const PolarPoint* region = nullptr) {
  // For a 100 x 50 image with a rho step of 1 this gives 301 bins and center 150, so bin 155
  // stands for rho 5. A coarse step leaves few bins: 100 x 10 with step 110 gives 221 / 110,
  // truncated to 2 bins, and center 0, which leaves no bin for negative rho.
  Reference r;
  r.nAng = static_cast<int>(3.14159 / static_cast<double>(d.theta)) + 1;
  r.nRho = static_cast<int>(static_cast<float>(2 * (w + h) + 1) / d.rho);
  r.center = (r.nRho - 1) / 2;
  r.acc.assign(static_cast<size_t>(r.nAng) * r.nRho, 0);
  // Cosine and sine per angle, divided by the rho step and held in fixed point with 10 fraction
  // bits. The casts truncate toward zero, so cos(89 degrees) * 1024 = 17.87 becomes 17.
  std::vector<int32_t> ct(r.nAng), st(r.nAng);
  float theta = 0.0f;
  // The reciprocal is rounded to float before it is widened. Dividing in double would give
  // slightly different table entries and could move votes to a neighbouring bin.
  const double inv = static_cast<double>(1.0f / d.rho);
  for (int i = 0; i < r.nAng; ++i) {
    ct[i] = static_cast<int32_t>(inv * (1024.0 * std::cos(static_cast<double>(theta))));
    st[i] = static_cast<int32_t>(inv * (1024.0 * std::sin(static_cast<double>(theta))));
    // The table angle is a running float sum, while reported angles are products of the index. The
    // two can differ in the last bits, so exchanging one for the other may change votes or break
    // the exact comparison of lines.
    theta += d.theta;
  }
  int lo = 0, hi = 0;
  if (region) {
    // The rho bounds become inclusive bin numbers, truncated toward zero. For 40 x 30 with step 1
    // the center is 70, so bounds of -20 and 30 select bins 50 to 100. They may lie outside the
    // accumulator; the range test before the vote covers that.
    lo = static_cast<int>(region[0].rho / d.rho + static_cast<float>(r.center));
    hi = static_cast<int>(region[1].rho / d.rho + static_cast<float>(r.center));
  }
  for (int i = 0; i < r.nAng; ++i) {
    if (region) {
      // Angle selection uses the product of index and step, not the running sum behind the tables.
      // Both ends are inclusive, and the range may hold no angle: with a step of two degrees,
      // nothing falls between 2.0 and 2.0001, as angle 57 is about 1.990 and angle 58 about 2.025.
      const float t = static_cast<float>(i) * d.theta;
      if (!(region[0].theta <= t && t <= region[1].theta)) continue;
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!img[static_cast<size_t>(y) * w + x]) continue;
        int b;
        if (region) {
          // Adding 512, half of 1024, before the shift rounds to the nearest bin. With x = 5 at
          // angle 0 and step 1, (5 * 1024 + 512) >> 10 = 5.
          b = ((x * ct[i] + y * st[i] + 512) >> 10) + r.center;
          if (b < lo || b > hi) continue;
        } else {
          // The whole-plane vote is summed in float, so products too large for float's 24-bit
          // significand are rounded by the current mode, which the integer form above does not do.
          const float s = static_cast<float>(x) * static_cast<float>(ct[i]) +
                          static_cast<float>(y) * static_cast<float>(st[i]);
          b = ((static_cast<int32_t>(std::nearbyint(s)) + 512) >> 10) + r.center;
        }
        // Votes that land outside the bins are dropped, not clamped to the edge. With 100 x 10,
        // rho step 110 and theta step 0.3, pixel (99, 0) at angle 10 has a table cosine of -9:
        // (-891 + 512) >> 10 = -1, and with center 0 that is bin -1.
        if (b >= 0 && b < r.nRho) ++r.acc[static_cast<size_t>(i) * r.nRho + b];
      }
  }
  return r;
}

// Peaks by the asymmetric four-neighbour test, strongest first, equal votes
// in (angle, bin) order, at most maxLines.
std::vector<RefLine> peaks(const Reference& r, int threshold, int maxLines) {
  std::vector<RefLine> out;
  for (int j = 0; j < r.nAng; ++j)
    for (int b = 0; b < r.nRho; ++b) {
      const int32_t v = r.at(j, b);
      // The threshold is exclusive. The comparison is strict toward the previous bin and angle and
      // loose toward the next, so a run of equal neighbours yields its first cell: of 25, 25, 25
      // at angles 89 to 91, angle 90 fails because it does not exceed angle 89.
      if (v > threshold && v > r.at(j, b - 1) && v >= r.at(j, b + 1) && v > r.at(j - 1, b) &&
          v >= r.at(j + 1, b))
        out.push_back({b, j, v});
    }
  // The sort has to be stable: candidates were collected in angle, then bin order, and that order
  // decides between equal votes. Cutting to maxLines comes after it, or a strong peak at a high
  // angle would lose its place to weaker ones found earlier.
  std::stable_sort(out.begin(), out.end(), [](const RefLine& a, const RefLine& b) { return a.votes > b.votes; });
  if (static_cast<int>(out.size()) > maxLines) out.resize(maxLines);
  return out;
}

// expectLines compares floats exactly, so rho and theta are each formed by one float
// multiplication of an index. For 64 x 48 with step 0.5 there are 450 bins and center 224, so bin
// 230 gives rho 3.0.
std::vector<PolarPoint> asLines(const std::vector<RefLine>& ls, const Reference& r, PolarPoint d) {
  std::vector<PolarPoint> out;
  for (const RefLine& l : ls)
    out.push_back({static_cast<float>(l.rho - r.center) * d.rho, static_cast<float>(l.theta) * d.theta});
  return out;
}

// ---- calls through a buffer of exactly the reported size -------------------

struct LineRun {
  // After a failed call lines keeps all maxLines entries; after a successful one it is cut to the
  // reported count.
  StatusCode status;
  std::vector<PolarPoint> lines;
};

// The size query and the transform get the same image size, steps and maxLines, because the buffer
// size depends on all of them. stepPad widens the source rows beyond w to exercise a step that
// differs from the width.
LineRun houghLines(const std::vector<uint8_t>& img, int w, int h, PolarPoint d, int threshold, int maxLines,
               int stepPad = 0) {
  int32_t size = 0;
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({w, h}, d, maxLines, &size), StatusNoError);
  GuardedBuffer buf(static_cast<size_t>(size));
  GuardedPlane<uint8_t> src(w, h, 1, w + stepPad);
  src.fill([&](int64_t x, int64_t y, int) { return img[static_cast<size_t>(y) * w + x]; });
  std::vector<PolarPoint> lines(static_cast<size_t>(maxLines), PolarPoint{-7.0f, -7.0f});
  // A successful call that left the count at -1 would make the resize below throw, as -1 converts
  // to a huge size_t.
  int32_t n = -1;
  LineRun r;
  r.status = oxviHoughLine_8u32f_C1R(src.data(), src.step32(), {w, h}, d, threshold, lines.data(), maxLines, &n,
                                     buf.data());
  if (r.status == StatusNoError) lines.resize(static_cast<size_t>(n));
  r.lines = lines;
  return r;
}

// region is passed through without a copy, and the transform writes its clamped bounds back into
// it, so the caller sees the changed values afterwards.
LineRun houghRegion(const std::vector<uint8_t>& img, int w, int h, PolarPoint d, int threshold, int maxLines,
                PolarPoint* region) {
  int32_t size = 0;
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({w, h}, d, maxLines, &size), StatusNoError);
  GuardedBuffer buf(static_cast<size_t>(size));
  std::vector<PolarPoint> lines(static_cast<size_t>(maxLines));
  int32_t n = -1;
  LineRun r;
  r.status = oxviHoughLine_Region_8u32f_C1R(img.data(), w, {w, h}, lines.data(), region, maxLines, &n, d,
                                            threshold, buf.data());
  if (r.status == StatusNoError) lines.resize(static_cast<size_t>(n));
  r.lines = lines;
  return r;
}

// Equality is exact, with no tolerance, and covers the order as well. The size assertion leaves
// this helper before the loop could index past the shorter list.
void expectLines(const std::vector<PolarPoint>& got, const std::vector<PolarPoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].rho, want[k].rho) << "line " << k;
    EXPECT_EQ(got[k].theta, want[k].theta) << "line " << k;
  }
}

// Set pixels take values 1 to 255, since a pixel votes by being non-zero whatever its value. A
// percent of 100 sets every pixel, and the same seed gives the same image.
std::vector<uint8_t> randomEdges(int w, int h, int percent, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> img(static_cast<size_t>(w) * h);
  for (auto& p : img) p = static_cast<int>(rng() % 100) < percent ? static_cast<uint8_t>(1 + rng() % 255) : 0;
  return img;
}

TEST(HoughLineSize, ChecksAndSizes) {
  int32_t size = -1;
  const PolarPoint d{1.0f, kDegree};
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({10, 10}, d, 4, nullptr), StatusNullPointer);
  // Both the width and the steps are invalid here; the expected status fixes that the size is
  // checked before the steps.
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({0, 10}, {0.0f, 0.0f}, 4, &size), StatusSizeError);
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({10, -1}, d, 4, &size), StatusSizeError);
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({10, 10}, {0.0f, kDegree}, 4, &size), StatusBadArgument);
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({10, 10}, {NAN, kDegree}, 4, &size), StatusBadArgument);
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({10, 10}, {1.0f, -1.0f}, 4, &size), StatusBadArgument);
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({10, 10}, {1.0f, NAN}, 4, &size), StatusBadArgument);
  EXPECT_EQ(size, -1);
  // At least h (4 w + 64) + 16 maxLines + 8 nAng + 16 nRho + 288.
  ASSERT_EQ(oxviHoughLineGetSize_8u_C1R({100, 50}, d, 8, &size), StatusNoError);
  // With 180 angles and 301 bins the bound is 23200 + 128 + 1440 + 4816 + 288 = 29872 bytes.
  const int nAng = static_cast<int>(3.14159 / double(kDegree)) + 1, nRho = 301;
  EXPECT_GE(size, 50 * (4 * 100 + 64) + 16 * 8 + 8 * nAng + 16 * nRho + 288);
  // Sizes beyond 32 bits are refused, nothing written.
  size = -1;
  // The per-row term alone is 40000 * 160064, about 6.4e9 bytes. In the next two calls it is the
  // number of angles and the 16 bytes per line that pass the 32-bit limit.
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({40000, 40000}, d, 8, &size), StatusSizeTooLarge);
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({10, 10}, {1.0f, 1e-30f}, 8, &size), StatusSizeTooLarge);
  EXPECT_EQ(oxviHoughLineGetSize_8u_C1R({10, 10}, d, INT32_MAX, &size), StatusSizeTooLarge);
  EXPECT_EQ(size, -1);
}

TEST(HoughLine, ChecksInOrder) {
  uint8_t img[100] = {};
  PolarPoint lines[4];
  int32_t n = 5;
  std::vector<uint8_t> buf(1 << 16);
  const PolarPoint d{1.0f, kDegree};
  struct Case {
    const uint8_t* src;
    PolarPoint* lines;
    int32_t* count;
    uint8_t* buf;
    int32_t step;
    ImageSize roi;
    PolarPoint d;
    int32_t threshold, maxLines;
    StatusCode want;
  };
  // Several entries break more than one rule, and the expected status shows which check comes
  // first: null pointers, then step, then size and maxLines, then the steps and the threshold. The
  // pairs around a limit use neighbouring floats: 20.000002f is the first float above w + h = 20,
  // and 3.1415899f and 3.1415901f lie directly on either side of 3.14159.
  const Case cases[] = {
      {nullptr, lines, &n, buf.data(), 0, {0, 0}, d, 0, 0, StatusNullPointer},
      {img, nullptr, &n, buf.data(), 10, {10, 10}, d, 1, 4, StatusNullPointer},
      {img, lines, nullptr, buf.data(), 10, {10, 10}, d, 1, 4, StatusNullPointer},
      {img, lines, &n, nullptr, 10, {10, 10}, d, 1, 4, StatusNullPointer},
      {img, lines, &n, buf.data(), 0, {0, 10}, {0.0f, 0.0f}, 0, 0, StatusStepError},
      {img, lines, &n, buf.data(), 1, {0, 10}, {0.0f, 0.0f}, 0, 4, StatusSizeError},  // step not compared
      {img, lines, &n, buf.data(), 10, {10, 0}, d, 1, 4, StatusSizeError},
      {img, lines, &n, buf.data(), 10, {10, 10}, {0.0f, 0.0f}, 0, 0, StatusSizeError},
      {img, lines, &n, buf.data(), 10, {10, 10}, {0.0f, kDegree}, 1, 4, StatusBadArgument},
      {img, lines, &n, buf.data(), 10, {10, 10}, {NAN, kDegree}, 1, 4, StatusBadArgument},
      {img, lines, &n, buf.data(), 10, {10, 10}, {20.0f, kDegree}, 1, 4, StatusNoError},  // w + h
      {img, lines, &n, buf.data(), 10, {10, 10}, {20.000002f, kDegree}, 1, 4, StatusBadArgument},
      {img, lines, &n, buf.data(), 10, {10, 10}, {1.0f, 0.0f}, 1, 4, StatusBadArgument},
      {img, lines, &n, buf.data(), 10, {10, 10}, {1.0f, NAN}, 1, 4, StatusBadArgument},
      {img, lines, &n, buf.data(), 10, {10, 10}, {1.0f, 3.1415899f}, 1, 4, StatusNoError},
      {img, lines, &n, buf.data(), 10, {10, 10}, {1.0f, 3.1415901f}, 1, 4, StatusBadArgument},
      {img, lines, &n, buf.data(), 10, {10, 10}, d, 0, 4, StatusBadArgument},
      {img, lines, &n, buf.data(), 10, {10, 10}, d, 1, 4, StatusNoError},
  };
  for (const Case& c : cases) {
    // Successful cases write the count, so it is set again for each case; otherwise the check for
    // an untouched count would depend on the case before.
    n = 5;
    EXPECT_EQ(oxviHoughLine_8u32f_C1R(c.src, c.step, c.roi, c.d, c.threshold, c.lines, c.maxLines, c.count, c.buf),
              c.want)
        << &c - cases;
    // Error statuses are negative, and a rejected call must leave the count alone.
    if (c.want < 0) EXPECT_EQ(n, 5) << &c - cases;
  }
  // A rho step whose fixed-point products leave 32 bits: 1024 (w + h) / deltaRho + 512 > 2^31 - 1.
  std::vector<uint8_t> square(100 * 100, 0);
  EXPECT_EQ(oxviHoughLine_8u32f_C1R(square.data(), 100, {100, 100}, {1e-5f, 1.0f}, 1, lines, 4, &n, buf.data()),
            StatusBadArgument);
  // A step whose work buffer size cannot be reported.
  EXPECT_EQ(oxviHoughLine_8u32f_C1R(square.data(), 100, {100, 100}, {1.0f, 1e-30f}, 1, lines, 4, &n, buf.data()),
            StatusSizeTooLarge);
}

TEST(HoughLine, MatchesFullAccumulator) {
  struct Case {
    int w, h, percent, threshold, maxLines, stepPad;
    PolarPoint d;
  };
  // The 1 x 1 case expects an empty list: its single pixel gives a cell at most one vote, which
  // does not exceed the threshold of 1. The 7 x 5 case has 25 / 12, truncated to 2 bins, and 3
  // angles, so every bin lies on an edge of the accumulator.
  const Case cases[] = {
      {40, 30, 8, 3, 50, 0, {1.0f, kDegree}},
      {33, 17, 20, 4, 200, 5, {1.0f, 2 * kDegree}},
      {64, 48, 3, 2, 1000, 3, {0.5f, 0.7f * kDegree}},
      {100, 10, 2, 1, 30, 0, {110.0f, 0.3f}},   // votes reach beyond bin 0
      {20, 20, 30, 5, 8, 1, {2.5f, 0.05f}},      // a full list
      {7, 5, 60, 1, 64, 0, {12.0f, 1.3f}},       // few bins and angles
      {1, 1, 100, 0 + 1, 4, 0, {1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    // Seeding from the image size keeps each case reproducible and independent of the order of the
    // table.
    const auto img = randomEdges(c.w, c.h, c.percent, static_cast<unsigned>(c.w * 131 + c.h));
    const Reference ref = accumulate(img, c.w, c.h, c.d);
    const auto want = asLines(peaks(ref, c.threshold, c.maxLines), ref, c.d);
    const LineRun got = houghLines(img, c.w, c.h, c.d, c.threshold, c.maxLines, c.stepPad);
    ASSERT_EQ(got.status, StatusNoError) << c.w << "x" << c.h;
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " lines " << want.size());
    expectLines(got.lines, want);
  }
}

TEST(HoughLine, VotesFollowTheCallersRounding) {
  const auto img = randomEdges(50, 40, 10, 7);
  const PolarPoint d{0.7f, 1.1f * kDegree};
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
    const uint32_t before = oxvtest::currentMxcsr();
    // The mode also reaches the running theta sum, the reciprocal of the rho step and the products
    // in asLines. Reference, call and expected lines therefore all have to be computed while
    // scoped is alive.
    const Reference ref = accumulate(img, 50, 40, d);  // nearbyint under the same mode
    const LineRun got = houghLines(img, 50, 40, d, 2, 300);
    EXPECT_EQ(oxvtest::currentMxcsr(), before);
    ASSERT_EQ(got.status, StatusNoError);
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    expectLines(got.lines, asLines(peaks(ref, 2, 300), ref, d));
  }
}

TEST(HoughLine, PeakTestAndOrder) {
  const PolarPoint d{1.0f, kDegree};
  // Empty image.
  std::vector<uint8_t> empty(30 * 20, 0);
  LineRun r = houghLines(empty, 30, 20, d, 1, 10);
  EXPECT_EQ(r.status, StatusNoError);
  EXPECT_TRUE(r.lines.empty());
  // A column of 12 pixels at x = 5 gives 12 votes at angle 0, rho 5: a
  // threshold of 12 reports nothing there, 11 reports it first.
  std::vector<uint8_t> col(30 * 20, 0);
  for (int y = 0; y < 12; ++y) col[static_cast<size_t>(y) * 30 + 5] = 1;
  r = houghLines(col, 30, 20, d, 12, 10);
  EXPECT_TRUE(r.lines.empty());
  r = houghLines(col, 30, 20, d, 11, 10);
  ASSERT_FALSE(r.lines.empty());
  EXPECT_EQ(r.lines[0].rho, 5.0f);
  EXPECT_EQ(r.lines[0].theta, 0.0f);  // the first angle, compared with zero before it
  // A row of 25 pixels at y = 3 gives 25 votes at rho 3 for angles 89, 90
  // and 91: of equal neighbours only the lowest angle is a peak.
  std::vector<uint8_t> row(30 * 20, 0);
  for (int x = 0; x < 25; ++x) row[3 * 30 + x] = 1;
  // At angle 88 the table cosine is 35, so pixels from x = 15 on round to rho 4 and 15 of the 25
  // votes stay at rho 3. Angle 89 is thus the first with all 25, and the list of one must hold it.
  r = houghLines(row, 30, 20, d, 20, 1);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].rho, 3.0f);
  EXPECT_EQ(r.lines[0].theta, 89.0f * kDegree);  // a product of the index, not the running sum
  // One pixel: every angle gets one vote; with threshold 0 ... the lowest
  // bin and angle of equal neighbours win: compare with the reference.
  std::vector<uint8_t> dot(9 * 9, 0);
  dot[4 * 9 + 4] = 1;
  for (PolarPoint dd : {PolarPoint{1.0f, kDegree}, PolarPoint{3.0f, 0.4f}, PolarPoint{1.0f, 3.1415899f}}) {
    const Reference ref = accumulate(dot, 9, 9, dd);
    r = houghLines(dot, 9, 9, dd, 1, 400);
    const auto want = asLines(peaks(ref, 1, 400), ref, dd);
    expectLines(r.lines, want);
  }
  // Two angles only at deltaTheta 3.1415899: angle 1 is 3.1415899.
  std::vector<uint8_t> two(9 * 9, 0);
  for (int y = 0; y < 9; ++y) two[static_cast<size_t>(y) * 9 + 2] = 1;
  r = houghLines(two, 9, 9, {1.0f, 3.1415899f}, 1, 10);
  ASSERT_FALSE(r.lines.empty());
  for (const PolarPoint& l : r.lines) EXPECT_TRUE(l.theta == 0.0f || l.theta == 3.1415899f);
  // A full list drops a candidate equal to its last entry: with the list of
  // one, of two equal peaks the earlier (lower angle) stays.
  std::vector<uint8_t> cross(40 * 40, 0);
  for (int k = 0; k < 30; ++k) {
    cross[static_cast<size_t>(k + 5) * 40 + 10] = 1;  // column x = 10: angle 0
    cross[10 * 40 + k + 5] = 1;                        // row y = 10: angle 90
  }
  cross[10 * 40 + 10] = 1;
  const Reference ref = accumulate(cross, 40, 40, d);
  // Both peaks hold 30 votes. The tie is a precondition of the two calls below: with unequal votes
  // they would test the order by strength and not the order by angle.
  ASSERT_EQ(ref.at(0, ref.center + 10), ref.at(90, ref.center + 10));
  r = houghLines(cross, 40, 40, d, 5, 1);
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].theta, 0.0f);
  r = houghLines(cross, 40, 40, d, 5, 2);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].theta, 0.0f);
  EXPECT_EQ(r.lines[1].theta, 90.0f * kDegree);
}

TEST(HoughLine, WholeImageSteps) {
  // deltaRho = w + h: a handful of bins; deltaTheta just inside the limit.
  const auto img = randomEdges(23, 19, 25, 3);
  // The first step pair gives 85 / 42, truncated to 2 bins, with center 0. The second has 2
  // angles, and the last is fine in both directions, with 340 bins and 315 angles.
  for (PolarPoint d : {PolarPoint{42.0f, 0.1f}, PolarPoint{1.0f, 3.1415899f}, PolarPoint{0.25f, 0.01f}}) {
    const Reference ref = accumulate(img, 23, 19, d);
    const LineRun got = houghLines(img, 23, 19, d, 1, 500);
    ASSERT_EQ(got.status, StatusNoError);
    expectLines(got.lines, asLines(peaks(ref, 1, 500), ref, d));
  }
}

TEST(HoughLineRegion, ChecksBoundsAndClamping) {
  const auto img = randomEdges(40, 30, 10, 11);
  const PolarPoint d{1.0f, kDegree};
  PolarPoint lines[8];
  int32_t n = 5;
  std::vector<uint8_t> buf(1 << 16);
  // The theta bounds are reversed on purpose. The call with threshold 0 must still report the bad
  // argument and leave n at 5, so the region is judged after the arguments; with threshold 1 the
  // same region gives the range error.
  PolarPoint region[2] = {{-10.0f, 0.5f}, {10.0f, 0.4f}};
  EXPECT_EQ(oxviHoughLine_Region_8u32f_C1R(img.data(), 40, {40, 30}, lines, nullptr, 8, &n, d, 1, buf.data()),
            StatusNullPointer);
  EXPECT_EQ(oxviHoughLine_Region_8u32f_C1R(img.data(), 40, {40, 30}, lines, region, 8, &n, d, 0, buf.data()),
            StatusBadArgument);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(oxviHoughLine_Region_8u32f_C1R(img.data(), 40, {40, 30}, lines, region, 8, &n, d, 1, buf.data()),
            StatusRangeError);
  // Unlike the argument errors, a range error sets the count to 0. That is why n goes back to 5
  // before the next call.
  EXPECT_EQ(n, 0);
  n = 5;
  region[0] = {11.0f, 0.1f};
  region[1] = {10.0f, 0.4f};
  EXPECT_EQ(oxviHoughLine_Region_8u32f_C1R(img.data(), 40, {40, 30}, lines, region, 8, &n, d, 1, buf.data()),
            StatusRangeError);
  EXPECT_EQ(n, 0);
  region[0] = {NAN, 0.1f};
  EXPECT_EQ(oxviHoughLine_Region_8u32f_C1R(img.data(), 40, {40, 30}, lines, region, 8, &n, d, 1, buf.data()),
            StatusRangeError);
  // Bounds written back: 4.0 -> 3.1415901, -1 -> 0; equal bounds accepted.
  region[0] = {-5.0f, -1.0f};
  region[1] = {-5.0f, 4.0f};
  EXPECT_EQ(oxviHoughLine_Region_8u32f_C1R(img.data(), 40, {40, 30}, lines, region, 8, &n, d, 1, buf.data()),
            StatusNoError);
  EXPECT_EQ(region[0].theta, 0.0f);
  EXPECT_EQ(region[1].theta, 3.1415901f);
  EXPECT_EQ(region[0].rho, -5.0f);
}

TEST(HoughLineRegion, MatchesRestrictedAccumulator) {
  struct Case {
    int w, h, percent, threshold, maxLines;
    PolarPoint d;
    PolarPoint region[2];
  };
  // In the one-bin case 136 bins give center 67, and rho 0 to 0 selects bin 67 alone. In the next
  // case rho 500 / 0.8 + 67 is about 692, far beyond the last bin, 135, so success with an empty
  // list is expected.
  const Case cases[] = {
      {40, 30, 8, 2, 100, {1.0f, kDegree}, {{-20.0f, 0.2f}, {30.0f, 1.2f}}},
      {40, 30, 8, 2, 100, {1.0f, kDegree}, {{-100.0f, 0.0f}, {100.0f, 3.1415901f}}},
      {33, 21, 15, 3, 20, {0.8f, 2 * kDegree}, {{0.0f, 1.0f}, {0.0f, 2.5f}}},  // one bin
      {33, 21, 15, 3, 20, {0.8f, 2 * kDegree}, {{500.0f, 0.0f}, {900.0f, 3.0f}}},  // no bin inside
      {33, 21, 15, 3, 20, {0.8f, 2 * kDegree}, {{-5.0f, 2.0f}, {5.0f, 2.0001f}}},  // no angle inside
      {100, 10, 5, 1, 40, {110.0f, 0.3f}, {{-500.0f, 0.0f}, {500.0f, 3.0f}}},
  };
  for (const Case& c : cases) {
    const auto img = randomEdges(c.w, c.h, c.percent, static_cast<unsigned>(c.w + 7 * c.h));
    // The call needs a writable copy because it may clamp the bounds. The reference is built after
    // it, from the bounds as written back, so both work on the same range.
    PolarPoint region[2] = {c.region[0], c.region[1]};
    const LineRun got = houghRegion(img, c.w, c.h, c.d, c.threshold, c.maxLines, region);
    ASSERT_EQ(got.status, StatusNoError);
    const Reference ref = accumulate(img, c.w, c.h, c.d, region);
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    expectLines(got.lines, asLines(peaks(ref, c.threshold, c.maxLines), ref, c.d));
  }
}

// The row and the column use different pixel values, 1 and 9, to show that votes count pixels and
// are not weighted: the row's 120 pixels must come before the column's 90.
TEST(HoughLine, RecoversDrawnLines) {
  const int w = 120, h = 90;
  std::vector<uint8_t> img(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) img[static_cast<size_t>(y) * w + 30] = 9;  // x = 30
  for (int x = 0; x < w; ++x) img[60 * w + x] = 1;                       // y = 60
  const LineRun r = houghLines(img, w, h, {1.0f, kDegree}, 60, 2);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].rho, 60.0f);  // 120 votes before 90
  EXPECT_NEAR(r.lines[0].theta, 3.14159265f / 2, 1e-5);
  EXPECT_EQ(r.lines[1].rho, 30.0f);
  EXPECT_EQ(r.lines[1].theta, 0.0f);
}

#ifdef OXV_HAVE_OPENCV
// cv::HoughLines has the same peak test with its own angle count and
// rounding: each of its strongest lines lies within one bin and one angle
// of one of ours.
TEST(HoughLine, AgreesWithOpenCV) {
  const int w = 200, h = 160;
  std::vector<uint8_t> img(static_cast<size_t>(w) * h, 0);
  drawLine(img, w, 10, 10, 190, 150);
  drawLine(img, w, 20, 140, 180, 30);
  drawLine(img, w, 100, 5, 100, 155);
  drawLine(img, w, 5, 80, 195, 80);
  const PolarPoint d{1.0f, kDegree};
  // The threshold of 60 is below the 100 given to OpenCV, and up to 40 lines are kept, so small
  // differences in vote counts do not remove a counterpart from our list.
  const LineRun ours = houghLines(img, w, h, d, 60, 40);
  // The matrix header wraps the memory of img without copying it, so img must stay alive and
  // unresized until cv::HoughLines returns.
  cv::Mat m(h, w, CV_8U, img.data());
  std::vector<cv::Vec2f> cvLines;
  cv::HoughLines(m, cvLines, 1.0, CV_PI / 180, 100);
  ASSERT_FALSE(cvLines.empty());
  // The strongest lines, at most four, are compared. Distance and angle must match within the same
  // one of our lines, and the factor 1.01 leaves room for float rounding on a difference of
  // exactly one step.
  for (size_t k = 0; k < std::min<size_t>(cvLines.size(), 4); ++k) {
    bool found = false;
    for (const PolarPoint& l : ours.lines)
      found |= std::fabs(l.rho - cvLines[k][0]) <= 1.01f && std::fabs(l.theta - cvLines[k][1]) <= 1.01f * kDegree;
    EXPECT_TRUE(found) << "cv line rho " << cvLines[k][0] << " theta " << cvLines[k][1];
  }
}
#endif

}  // namespace
