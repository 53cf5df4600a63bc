// 3x3 peaks of 32f and 32s images: the size query, the checks in order,
// worked cases (spikes, plateaus, the diagonal neighbour, thresholds), the
// frame, the peak limit, and random planes against a direct scan of every
// neighbourhood, with buffers of exactly the reported size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"

namespace {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

// Picks the entry point at compile time, so one test body serves both pixel types. With if
// constexpr the branch not taken is dropped for that T, which matters because passing a float
// pointer to the 32s function would not compile. A T other than float goes to the 32s function.
template <typename T>
StatusCode findPeaks(const T* src, int32_t step, ImageSize roi, T threshold, ImagePoint* peaks, int32_t maxPeaks,
                     int32_t* count, NormKind norm, int32_t border, uint8_t* buf) {
  if constexpr (std::is_same_v<T, float>)
    return oxviFindPeaks3x3_32f_C1R(src, step, roi, threshold, peaks, maxPeaks, count, norm, border, buf);
  else
    return oxviFindPeaks3x3_32s_C1R(src, step, roi, threshold, peaks, maxPeaks, count, norm, border, buf);
}

// Every pixel inside the frame, tested against its whole neighbourhood.
template <typename T>
std::vector<ImagePoint> directScan(const std::vector<T>& img, int w, int h, T threshold, NormKind norm, int border,
                                   int maxPeaks) {
  // The scan runs row by row, so its result can be compared element by element with the library's
  // list. The border must be at least 1, because the tests below read one pixel past the scanned
  // area on each side. With w = 8, h = 7 and border 2 it visits x 2..5 and y 2..4.
  std::vector<ImagePoint> out;
  for (int y = border; y < h - border; ++y)
    for (int x = border; x < w - border; ++x) {
      const T v = img[static_cast<size_t>(y) * w + x];
      // The magnitude is taken in double because 2^31, the magnitude of INT32_MIN, does not fit in
      // int32_t. The negated comparison also drops a NaN, and a negative threshold lets zeros
      // through.
      const double mag = std::fabs(static_cast<double>(v));
      if (!(mag > static_cast<double>(threshold))) continue;
      // INT32_MIN is skipped as a candidate only. It is still read as a neighbour, so a zero
      // beside it is no minimum.
      if (std::is_same_v<T, int32_t> && v == std::numeric_limits<T>::min()) continue;
      bool extreme = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (norm == NormKindL1 && dx != 0 && dy != 0) continue;
          const T u = img[static_cast<size_t>(y + dy) * w + x + dx];
          // A positive pixel must be a maximum; a negative or zero one must be a minimum. Only a
          // strictly greater or smaller neighbour disqualifies, so equal pixels of a plateau are
          // each reported.
          if (v > 0 ? u > v : u < v) extreme = false;
        }
      if (extreme) out.push_back({x, y});
      if (static_cast<int>(out.size()) == maxPeaks) return out;
    }
  return out;
}

// Runs one search in a buffer of exactly the queried size and returns the peaks found. The checks
// are EXPECT because ASSERT returns without a value and cannot be used in a function that returns
// one.
template <typename T>
std::vector<ImagePoint> run(const std::vector<T>& img, int w, int h, T threshold, NormKind norm, int border,
                            int maxPeaks, int stepPad = 0, StatusCode want = StatusNoError) {
  int32_t size = 0;
  // The 32f query also serves int32_t planes; OneQueryTwoNames checks that both queries report the
  // same size.
  EXPECT_EQ(oxviFindPeaks3x3GetBufferSize_32f_C1R(w, &size), StatusNoError);
  GuardedBuffer buf(static_cast<size_t>(size));
  // The padding counts pixels, not bytes, so the step stays a multiple of the pixel size: w = 5
  // with stepPad 3 gives 32 bytes.
  GuardedPlane<T> src(w, h, 1, static_cast<int64_t>(sizeof(T)) * (w + stepPad));
  src.fill([&](int64_t x, int64_t y, int) { return img[static_cast<size_t>(y) * w + x]; });
  std::vector<ImagePoint> peaks(static_cast<size_t>(maxPeaks));
  int32_t n = -1;
  EXPECT_EQ(findPeaks<T>(src.data(), src.step32(), {w, h}, threshold, peaks.data(), maxPeaks, &n, norm, border,
                         buf.data()),
            want);
  // A refused call leaves n at -1, which must not reach the resize below as a huge size_t.
  if (want != StatusNoError) return {};
  peaks.resize(static_cast<size_t>(n));
  return peaks;
}

// Order counts as well as content: two lists with the same points in another order are different.
// The size test comes first so that b[k] stays in range.
bool same(const std::vector<ImagePoint>& a, const std::vector<ImagePoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].x != b[k].x || a[k].y != b[k].y) return false;
  return true;
}

TEST(FindPeaksSize, OneQueryTwoNames) {
  int32_t a = -1, b = -1;
  EXPECT_EQ(oxviFindPeaks3x3GetBufferSize_32f_C1R(10, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviFindPeaks3x3GetBufferSize_32s_C1R(0, &a), StatusSizeError);
  EXPECT_EQ(a, -1);
  for (int w : {1, 3, 4, 5, 100, 1001}) {
    ASSERT_EQ(oxviFindPeaks3x3GetBufferSize_32f_C1R(w, &a), StatusNoError);
    ASSERT_EQ(oxviFindPeaks3x3GetBufferSize_32s_C1R(w, &b), StatusNoError);
    // The size moves in steps of 128 bytes: w = 3, 4 and 5 give 256, 288 and 320 before rounding,
    // and all end at 256 + 32 = 288.
    EXPECT_EQ(a, ((32 * w + 160) & ~127) + 32);
    EXPECT_EQ(a, b);
  }
  // The width is 134217727, and 32 bytes for each pixel come to nearly 2^32, more than an int32_t
  // can report.
  EXPECT_EQ(oxviFindPeaks3x3GetBufferSize_32f_C1R(INT32_MAX / 16, &a), StatusSizeTooLarge);
}

TEST(FindPeaks, ChecksInOrder) {
  std::vector<float> img(100, 0.0f);
  std::vector<uint8_t> buf(4096);
  ImagePoint pk[4];
  int32_t n = 9;
  const float* s = img.data();
  struct Case {
    const float* src;
    ImagePoint* pk;
    int32_t* count;
    uint8_t* buf;
    int32_t step;
    ImageSize roi;
    int32_t maxPeaks, norm, border;
    StatusCode want;
  };
  // Many rows carry a second fault that a later check would catch, so the code returned shows
  // which check runs first. The size rows also have step 1 and norm 7, and the step rows keep norm
  // 7. Rows of ten floats need 40 bytes, so 36 is too short, while 41 is long enough but no
  // multiple of 4.
  const Case cases[] = {
      {nullptr, pk, &n, buf.data(), 40, {10, 10}, 4, 0, 1, StatusNullPointer},
      {s, nullptr, &n, buf.data(), 40, {10, 10}, 4, 0, 1, StatusNullPointer},
      {s, pk, nullptr, buf.data(), 40, {10, 10}, 4, 0, 1, StatusNullPointer},
      {s, pk, &n, nullptr, 40, {10, 10}, 4, 0, 1, StatusNullPointer},
      {s, pk, &n, buf.data(), 1, {10, 0}, 4, 7, 1, StatusSizeError},
      {s, pk, &n, buf.data(), 1, {10, 10}, 0, 7, 1, StatusSizeError},
      {s, pk, &n, buf.data(), 1, {10, 10}, 4, 7, 0, StatusSizeError},
      {s, pk, &n, buf.data(), 1, {10, 10}, 4, 7, 6, StatusSizeError},  // w / 2 + 1
      {s, pk, &n, buf.data(), 1, {10, 7}, 4, 7, 4, StatusSizeError},   // h / 2 = 3.5
      {s, pk, &n, buf.data(), 36, {10, 10}, 4, 7, 1, StatusStepError},
      {s, pk, &n, buf.data(), 41, {10, 10}, 4, 7, 1, StatusStepAlignmentError},
      {s, pk, &n, buf.data(), 40, {10, 10}, 4, 2, 1, StatusBadArgument},
      {s, pk, &n, buf.data(), 40, {10, 10}, 4, 1, 5, StatusNoError},  // border w / 2: nothing tested
  };
  for (const Case& c : cases) {
    n = 9;
    EXPECT_EQ(oxviFindPeaks3x3_32f_C1R(c.src, c.step, c.roi, 0.5f, c.pk, c.maxPeaks, c.count,
                                       static_cast<NormKind>(c.norm), c.border, c.buf),
              c.want)
        << &c - cases;
    // Error codes are negative and must leave the count at 9. The accepted row must overwrite it
    // with 0, which shows that the count is written even when no peak is found.
    EXPECT_EQ(n, c.want < 0 ? 9 : 0) << &c - cases;
  }
}

TEST(FindPeaks, WorkedCases) {
  const int w = 8, h = 7;
  const auto blank = [&] { return std::vector<float>(static_cast<size_t>(w) * h, 0.0f); };
  const auto at = [&](std::vector<float>& v, int x, int y) -> float& { return v[static_cast<size_t>(y) * w + x]; };
  for (NormKind norm : {NormKindInf, NormKindL1}) {
    SCOPED_TRACE(norm);
    // A positive spike and a negative one.
    auto img = blank();
    at(img, 2, 2) = 5.0f;
    at(img, 5, 4) = -5.0f;
    EXPECT_TRUE(same(run(img, w, h, 1.0f, norm, 1, 10), {{2, 2}, {5, 4}}));
    // |v| equal to the threshold is not reported.
    EXPECT_TRUE(run(img, w, h, 5.0f, norm, 1, 10).empty());
    // A 2x2 plateau reports all four pixels.
    img = blank();
    // No pixel of the square has a strictly greater neighbour, so all four pass, in raster order.
    at(img, 3, 3) = at(img, 4, 3) = at(img, 3, 4) = at(img, 4, 4) = 2.0f;
    EXPECT_TRUE(same(run(img, w, h, 1.0f, norm, 1, 10), {{3, 3}, {4, 3}, {3, 4}, {4, 4}}));
    // The limit stops at the first peak in raster order.
    EXPECT_TRUE(same(run(img, w, h, 1.0f, norm, 1, 1), {{3, 3}}));
    // A negative threshold reports zero pixels that are minima.
    img = blank();
    // Each pixel passes the threshold, since even 0 is greater than -1. The limit of 100 lies
    // above the 30 pixels inside the frame, so it does not cut the list.
    at(img, 1, 1) = 1.0f;
    const auto all = run(img, w, h, -1.0f, norm, 1, 100);
    const auto want = directScan(img, w, h, -1.0f, norm, 1, 100);
    EXPECT_TRUE(same(all, want));
    EXPECT_EQ(all.size(), size_t((w - 2) * (h - 2)));  // the 1 is a maximum, the zeros minima
  }
  // Exceeded only by a diagonal neighbour: a peak of the cross, not the block.
  auto img = blank();
  at(img, 3, 3) = 2.0f;
  at(img, 4, 4) = 3.0f;
  EXPECT_TRUE(same(run(img, w, h, 1.0f, NormKindL1, 1, 10), {{3, 3}, {4, 4}}));
  EXPECT_TRUE(same(run(img, w, h, 1.0f, NormKindInf, 1, 10), {{4, 4}}));
  // The frame: a border of 2 leaves (2, 2) .. (5, 4).
  img = blank();
  // The pixels at x = 1 and x = 6 lie outside the frame and are not reported, but they are
  // neighbours of reported ones. Their equal value does not disqualify those.
  at(img, 1, 3) = 4.0f;
  at(img, 2, 2) = 4.0f;
  at(img, 5, 4) = 4.0f;
  at(img, 6, 4) = 4.0f;
  EXPECT_TRUE(same(run(img, w, h, 1.0f, NormKindInf, 2, 10), {{2, 2}, {5, 4}}));
  // 32f equality within the smallest normal value; 32s exact, -2^31 never.
  img = blank();
  // The expected list is written by hand because directScan compares exactly and would drop (3, 3)
  // for its slightly greater neighbour.
  at(img, 3, 3) = 1e-37f;
  at(img, 4, 3) = 1e-37f + 1e-44f;  // one unit in the last place above
  EXPECT_TRUE(same(run(img, w, h, 0.0f, NormKindL1, 1, 10), {{3, 3}, {4, 3}}));
  std::vector<int32_t> ints(static_cast<size_t>(w) * h, 0);
  ints[3 * w + 3] = INT32_MIN;
  ints[3 * w + 5] = 7;
  ints[4 * w + 5] = 7;
  EXPECT_TRUE(same(run<int32_t>(ints, w, h, 0, NormKindInf, 1, 10), {{5, 3}, {5, 4}}));
  ints[4 * w + 5] = 8;
  EXPECT_TRUE(same(run<int32_t>(ints, w, h, 0, NormKindInf, 1, 10), {{5, 4}}));
  // This threshold is below every magnitude, so zeros are candidates too. Those touching the
  // INT32_MIN pixel fail as minima.
  EXPECT_TRUE(same(run<int32_t>(ints, w, h, INT32_MIN, NormKindInf, 1, 100),
                   directScan<int32_t>(ints, w, h, INT32_MIN, NormKindInf, 1, 100)));
}

TEST(FindPeaks, StepsAndSmallPlanes) {
  std::vector<float> img(4 * 3, 0.0f);
  // The plane is 4 x 3, so only (1, 1) and (2, 1) lie inside the border. Its rows are packed at 16
  // bytes; 12 is too short and 17 is misaligned.
  img[1 * 4 + 1] = 3.0f;
  int32_t size = 0;
  ASSERT_EQ(oxviFindPeaks3x3GetBufferSize_32f_C1R(4, &size), StatusNoError);
  std::vector<uint8_t> buf(static_cast<size_t>(size));
  ImagePoint pk[4];
  int32_t n = 0;
  EXPECT_EQ(oxviFindPeaks3x3_32f_C1R(img.data(), 16, {4, 3}, 1.0f, pk, 4, &n, NormKindInf, 1, buf.data()),
            StatusNoError);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(pk[0].x, 1);
  EXPECT_EQ(pk[0].y, 1);
  EXPECT_EQ(oxviFindPeaks3x3_32f_C1R(img.data(), 12, {4, 3}, 1.0f, pk, 4, &n, NormKindInf, 1, buf.data()),
            StatusStepError);
  EXPECT_EQ(oxviFindPeaks3x3_32f_C1R(img.data(), 17, {4, 3}, 1.0f, pk, 4, &n, NormKindInf, 1, buf.data()),
            StatusStepAlignmentError);
}

TEST(FindPeaks, RandomPlanesMatchDirectScan) {
  std::mt19937 rng(17);
  struct Case {
    int w, h, border, stepPad;
  };
  // The 3x3 plane has a single pixel to test and the 2x2 plane none, where both lists must be
  // empty.
  const Case cases[] = {{3, 3, 1, 0}, {5, 4, 1, 3}, {9, 9, 2, 0}, {31, 17, 1, 1}, {64, 40, 3, 0}, {2, 2, 1, 0}};
  for (const Case& c : cases)
    for (NormKind norm : {NormKindInf, NormKindL1}) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " border " << c.border << " norm " << norm);
      std::vector<float> f(static_cast<size_t>(c.w) * c.h);
      std::vector<int32_t> s(f.size());
      for (size_t k = 0; k < f.size(); ++k) {
        // The values run from -4 to 4 and their halves are exact in float. The thresholds 0.7 and
        // 1 drop the small values, while -1 lets zeros through and the limit of 5 can end the
        // search early.
        s[k] = static_cast<int32_t>(rng() % 9) - 4;  // plateaus are frequent
        f[k] = static_cast<float>(s[k]) * 0.5f;
      }
      EXPECT_TRUE(same(run<float>(f, c.w, c.h, 0.7f, norm, c.border, 1000, c.stepPad),
                       directScan<float>(f, c.w, c.h, 0.7f, norm, c.border, 1000)));
      EXPECT_TRUE(same(run<int32_t>(s, c.w, c.h, 1, norm, c.border, 1000, c.stepPad),
                       directScan<int32_t>(s, c.w, c.h, 1, norm, c.border, 1000)));
      EXPECT_TRUE(same(run<int32_t>(s, c.w, c.h, -1, norm, c.border, 5, c.stepPad),
                       directScan<int32_t>(s, c.w, c.h, -1, norm, c.border, 5)));
    }
}

}  // namespace

namespace {

// The plain and vector kernels give the same peaks, NaNs and infinities
// included, at every width around the vector lengths.
TEST(FindPeaks, PlainAndVectorKernelsAgree) {
  std::mt19937 rng(23);
  for (int w : {3, 4, 7, 8, 9, 15, 16, 17, 18, 33, 70, 131}) {
    const int h = 6;
    std::vector<float> f(static_cast<size_t>(w) * h);
    std::vector<int32_t> s(f.size());
    for (size_t k = 0; k < f.size(); ++k) {
      const unsigned r = rng() % 20;
      // About one pixel in five is a special value; the rest are small integers, so ties are
      // common.
      f[k] = r == 0 ? NAN : r == 1 ? INFINITY : r == 2 ? -INFINITY : r == 3 ? -0.0f : float(int(rng() % 7) - 3);
      s[k] = r == 0 ? INT32_MIN : r == 1 ? INT32_MAX : int32_t(rng() % 7) - 3;
    }
    for (NormKind norm : {NormKindInf, NormKindL1})
      for (int maxPeaks : {1000, 3}) {
        std::vector<ImagePoint> pf[2], ps[2];
        for (int v = 0; v < 2; ++v) {
          // The choice lives for one pass of the loop, so both runs of that pass are made under it
          // and the next pass starts with its own.
          oxv::simd::ScopedKernelChoice choice(v == 1);
          pf[v] = run<float>(f, w, h, 0.5f, norm, 1, maxPeaks);
          ps[v] = run<int32_t>(s, w, h, 0, norm, 1, maxPeaks);
        }
        EXPECT_TRUE(same(pf[0], pf[1])) << w << " norm " << norm;
        EXPECT_TRUE(same(ps[0], ps[1])) << w << " norm " << norm;
        // Agreement alone would miss an error common to both kernels, so the integer peaks are
        // also held against the reference scan.
        EXPECT_TRUE(same(ps[0], directScan<int32_t>(s, w, h, 0, norm, 1, maxPeaks))) << w;
      }
  }
}

}  // namespace
