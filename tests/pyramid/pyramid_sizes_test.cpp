// Level sizes: worked values, the check order, a sweep against the plain
// model under every rounding mode, the tiling of the up ranges, the _L forms
// and sizes whose bounds do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "mxcsr.h"
#include "oxvcv.h"
#include "pyramid/pyramid_sizes.h"
#include "pyramid_test_util.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using pyrtest::Size2;

// Every ordered comparison with NaN is false, so it probes the rate check separately from plain
// out-of-range values. Negating it changes only the sign bit, which gives RateLimits a second NaN
// input.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Both bounds of the up range are inclusive. One row serves both dimensions, because the test
// passes n as width and as height.
struct Side {
  int32_t n;
  float rate;
  int32_t down, lo, hi;  // down size of n; up range of n
};

// Worked by hand from the rules: products r * f32(n) and the search.
TEST(PyramidSizes, WorkedSides) {
  // Take 14 at 1.5. Down: 14 / 1.5 + 0.5 truncates to an estimate of 9, whose range is only
  // 13..13, so the search steps to 10, whose range 14..15 holds 14. Up: 1.5 * 13 = 19.5 gives lo
  // 19 + 1 = 20, and 1.5 * 14 gives hi 21. For 2 at 1.1 the products truncate to 1 and 2, neither
  // above n, so both bounds become n + 1 = 3.
  const Side cases[] = {
      {1, 2.0f, 1, 1, 2},     {2, 2.0f, 1, 3, 4},     {3, 2.0f, 2, 5, 6},
      {4, 2.0f, 2, 7, 8},     {5, 2.0f, 3, 9, 10},    {10, 2.0f, 5, 19, 20},
      {14, 2.0f, 7, 27, 28},  {15, 2.0f, 8, 29, 30},
      {2, 1.5f, 1, 3, 3},     {4, 1.5f, 3, 5, 6},     {5, 1.5f, 4, 7, 7},
      {8, 1.5f, 6, 11, 12},   {14, 1.5f, 10, 20, 21},
      {2, 1.1f, 1, 3, 3},     {3, 1.1f, 2, 4, 4},     {5, 1.1f, 4, 6, 6},
      {1, 10.0f, 1, 1, 10},   {2, 10.0f, 1, 11, 20},  {10, 10.0f, 1, 91, 100},
      {11, 10.0f, 2, 101, 110},
  };
  for (const Side& c : cases) {
    // Starting from -1, which is no valid size, means a field the call leaves unwritten cannot
    // match an expected value by chance.
    ImageSize down{-1, -1}, lo{-1, -1}, hi{-1, -1};
    ASSERT_EQ(oxviGetPyramidDownROI(ImageSize{c.n, c.n}, &down, c.rate), StatusNoError);
    EXPECT_EQ(down.width, c.down) << c.n << " at " << c.rate;
    EXPECT_EQ(down.height, c.down) << c.n << " at " << c.rate;
    ASSERT_EQ(oxviGetPyramidUpROI(ImageSize{c.n, c.n}, &lo, &hi, c.rate), StatusNoError);
    EXPECT_EQ(lo.width, c.lo) << c.n << " at " << c.rate;
    EXPECT_EQ(hi.width, c.hi) << c.n << " at " << c.rate;
    EXPECT_EQ(lo.height, c.lo);
    EXPECT_EQ(hi.height, c.hi);
  }
  // Sides are independent.
  ImageSize d{};
  // A side of 1 stays at 1, since the range of 1 begins at 1, while the other side still halves. A
  // result mixed up between width and height would show here.
  ASSERT_EQ(oxviGetPyramidDownROI(ImageSize{1, 100}, &d, 2.0f), StatusNoError);
  EXPECT_EQ(d.width, 1);
  EXPECT_EQ(d.height, 50);
  ImageSize lo{}, hi{};
  ASSERT_EQ(oxviGetPyramidUpROI(ImageSize{10, 7}, &lo, &hi, 2.0f), StatusNoError);
  EXPECT_EQ(lo.width, 19);
  EXPECT_EQ(hi.width, 20);
  EXPECT_EQ(lo.height, 13);
  EXPECT_EQ(hi.height, 14);
}

TEST(PyramidSizes, RateLimits) {
  // The accepted rates are greater than 1 and at most 10. std::nextafter supplies the adjacent
  // float on the far side of each limit, so a check with the wrong strictness at either end fails
  // a row.
  const struct {
    float rate;
    StatusCode status;
  } cases[] = {
      {1.0f, StatusBadArgument},   {std::nextafter(1.0f, 2.0f), StatusNoError},
      {10.0f, StatusNoError},      {std::nextafter(10.0f, 11.0f), StatusBadArgument},
      {kNaN, StatusBadArgument},   {-kNaN, StatusBadArgument},
      {0.5f, StatusBadArgument},   {-2.0f, StatusBadArgument},
      {INFINITY, StatusBadArgument},
  };
  for (const auto& c : cases) {
    ImageSize d{}, lo{}, hi{};
    EXPECT_EQ(oxviGetPyramidDownROI(ImageSize{7, 7}, &d, c.rate), c.status) << c.rate;
    EXPECT_EQ(oxviGetPyramidUpROI(ImageSize{7, 7}, &lo, &hi, c.rate), c.status) << c.rate;
    const ImageSizeL s{7, 7};
    ImageSizeL dl{}, lol{}, hil{};
    EXPECT_EQ(oxviGetPyramidDownROI_L(&s, &dl, c.rate), c.status) << c.rate;
    EXPECT_EQ(oxviGetPyramidUpROI_L(&s, &lol, &hil, c.rate), c.status) << c.rate;
  }
}

// Null pointers, then height, then width, then the rate; nothing written.
TEST(PyramidSizes, CheckOrder) {
  // Every row below ends in an error, so the sentinel has to survive each call; a changed field
  // means something was written before the checks finished.
  const ImageSize kSentinel{-77, -77};
  // Most rows break several rules at once, and the returned status tells which check came first.
  // For example, a zero side with a NaN rate must report the size, and a null pointer must win
  // over both. nullA stands for the down destination and the first up destination, nullB for the
  // second up destination.
  struct Case {
    bool nullA, nullB;
    int32_t w, h;
    float rate;
    StatusCode status;
  } cases[] = {
      {true, false, 0, 0, kNaN, StatusNullPointer},
      {false, true, 0, 0, kNaN, StatusNullPointer},
      {false, false, 5, 0, kNaN, StatusSizeError},
      {false, false, 0, 5, kNaN, StatusSizeError},
      {false, false, -3, -3, 1.0f, StatusSizeError},
      {false, false, 5, 5, kNaN, StatusBadArgument},
      {false, false, 5, 5, 1.0f, StatusBadArgument},
  };
  for (const Case& c : cases) {
    ImageSize a = kSentinel, b = kSentinel;
    const ImageSize src{c.w, c.h};
    // Down: one destination (A).
    if (!c.nullB) {
      // Down has no second destination, so the row with only nullB set is skipped: its zero sides
      // would give StatusSizeError here, not the row's StatusNullPointer.
      EXPECT_EQ(oxviGetPyramidDownROI(src, c.nullA ? nullptr : &a, c.rate), c.status);
      EXPECT_EQ(a.width, kSentinel.width);
    }
    EXPECT_EQ(oxviGetPyramidUpROI(src, c.nullA ? nullptr : &a, c.nullB ? nullptr : &b, c.rate),
              c.status);
    EXPECT_EQ(a.width, kSentinel.width);
    EXPECT_EQ(b.height, kSentinel.height);

    const ImageSizeL srcL{c.w, c.h};
    ImageSizeL al{-77, -77}, bl{-77, -77};
    if (!c.nullB) {
      EXPECT_EQ(oxviGetPyramidDownROI_L(&srcL, c.nullA ? nullptr : &al, c.rate), c.status);
    }
    EXPECT_EQ(
        oxviGetPyramidUpROI_L(&srcL, c.nullA ? nullptr : &al, c.nullB ? nullptr : &bl, c.rate),
        c.status);
    EXPECT_EQ(al.width, -77);
    EXPECT_EQ(bl.height, -77);
  }
  // A null source record of an _L form, whatever else is wrong.
  ImageSizeL d{};
  // The destination is valid and the rate is NaN, so only the source pointer check can produce
  // this status.
  EXPECT_EQ(oxviGetPyramidDownROI_L(nullptr, &d, kNaN), StatusNullPointer);
  EXPECT_EQ(oxviGetPyramidUpROI_L(nullptr, &d, &d, kNaN), StatusNullPointer);
}

// Every n up to the limit and each rate: the library equals the model, the
// down size's up range holds n, consecutive ranges tile the integers, and
// the _L forms give the same.
void sweep(int32_t limit, const float* rates, size_t rateCount) {
  for (size_t ri = 0; ri < rateCount; ++ri) {
    const float r = rates[ri];
    // Tiling without gaps or overlaps means each finer size belongs to exactly one coarser size,
    // which is what makes the down size unique. At rate 2 the ranges run 1..2, 3..4, 5..6 and so
    // on.
    int64_t expectLo = 1;  // the range of n starts right after the range of n - 1
    for (int32_t n = 1; n <= limit; ++n) {
      ImageSize lo{}, hi{}, d{};
      // The height stays at 1, whose bounds are small for every rate, so the outcome depends on
      // the width alone.
      ASSERT_EQ(oxviGetPyramidUpROI(ImageSize{n, 1}, &lo, &hi, r), StatusNoError);
      const auto m = pyrtest::modelUp(n, r, pyrtest::kLimit32);
      ASSERT_TRUE(m.has_value());
      ASSERT_EQ(lo.width, m->lo) << "n=" << n << " r=" << r;
      ASSERT_EQ(hi.width, m->hi) << "n=" << n << " r=" << r;
      ASSERT_EQ(lo.width, expectLo) << "ranges do not tile at n=" << n << " r=" << r;
      ASSERT_GE(hi.width, lo.width);
      expectLo = hi.width + 1;

      ASSERT_EQ(oxviGetPyramidDownROI(ImageSize{n, n}, &d, r), StatusNoError);
      const auto md = pyrtest::modelDown(Size2{n, n}, r, pyrtest::kLimit32);
      ASSERT_TRUE(md.has_value());
      ASSERT_EQ(d.width, md->w) << "n=" << n << " r=" << r;
      ASSERT_EQ(d.height, md->h);
      ImageSize dlo{}, dhi{};
      // Round trip: the range of the down size has to contain the n it came from. Both sides of d
      // come from the same n, so checking the width is enough.
      ASSERT_EQ(oxviGetPyramidUpROI(d, &dlo, &dhi, r), StatusNoError);
      ASSERT_LE(dlo.width, n);
      ASSERT_GE(dhi.width, n);
      // For n > 1 the lower up bound is at least n + 1, so n can never be its own down size and
      // repeated reduction makes progress. Only 1 maps to itself.
      if (n > 1) ASSERT_LT(d.width, n);

      const ImageSizeL s{n, n};
      ImageSizeL dl{}, lol{}, hil{};
      ASSERT_EQ(oxviGetPyramidDownROI_L(&s, &dl, r), StatusNoError);
      ASSERT_EQ(dl.width, d.width);
      ASSERT_EQ(oxviGetPyramidUpROI_L(&s, &lol, &hil, r), StatusNoError);
      ASSERT_EQ(lol.width, lo.width);
      ASSERT_EQ(hil.width, hi.width);
    }
  }
}

// The values crowd the places where truncation changes the answer. At 1.0001 the product r * n
// truncates back to n for sides below about 10000, so the n + 1 floor decides the bounds. Just
// under 2 the range of 10 is 18..19, while at exactly 2 it is 19..20.
const float kSweepRates[] = {1.0001f, 1.1f, 1.5f, 1.99999f, 2.0f, 2.00001f, 3.7f, 10.0f};

TEST(PyramidSizes, SweepAgainstModel) {
  sweep(10000, kSweepRates, std::size(kSweepRates));
}

// Conversions and products round under the caller's MXCSR.
TEST(PyramidSizes, SweepUnderEachRoundingMode) {
#ifdef OXV_SANITIZE_BUILD
  constexpr int32_t kLimit = 600;
#else
  constexpr int32_t kLimit = 3000;
#endif
  // Rates whose products and reciprocals are inexact.
  const float rates[] = {1.0001f, 1.1f, 1.99999f, 2.00001f, 3.7f, 7.3f};
  for (auto mode : oxvtest::kAllRoundingModes) {
    // The object must stay named so that it lives through the whole loop body: the library and the
    // model's double to float conversions have to round under the same mode to be comparable.
    auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
    sweep(kLimit, rates, std::size(rates));
    // A failed ASSERT inside sweep returns from sweep only, not from this test. Without this check
    // the loop would go on to the next mode, and the report would not say which mode failed.
    if (HasFatalFailure()) {
      ADD_FAILURE() << "rounding mode " << std::hex << mode;
      return;
    }
  }
  // Sides whose conversion to f32 rounds: the mode decides the bound.
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
    // 16777217 is 2^24 + 1, which float cannot hold. To nearest it becomes 16777216 and the upper
    // bound is 25165824; rounding up it becomes 16777218 and the bound is 25165828.
    for (int32_t n : {16777217, 16777219, 100000001, 536870913}) {
      const float r = 1.5f;
      ImageSize lo{}, hi{}, d{};
      ASSERT_EQ(oxviGetPyramidUpROI(ImageSize{n, 3}, &lo, &hi, r), StatusNoError);
      const auto m = pyrtest::modelUp(n, r, pyrtest::kLimit32);
      ASSERT_TRUE(m.has_value());
      EXPECT_EQ(lo.width, m->lo) << n << " mode " << mode;
      EXPECT_EQ(hi.width, m->hi) << n << " mode " << mode;
      ASSERT_EQ(oxviGetPyramidDownROI(ImageSize{n, 3}, &d, r), StatusNoError);
      const auto md = pyrtest::modelDown(Size2{n, 3}, r, pyrtest::kLimit32);
      ASSERT_TRUE(md.has_value());
      EXPECT_EQ(d.width, md->w) << n << " mode " << mode;
    }
  }
}

// Large 64-bit sides: the model's one-step search is still short enough to
// run, and the library's result is the same; far above it the result is the
// one size whose up range holds the side.
TEST(PyramidSizes, LargeSidesL) {
  // The first side is the smallest that int32_t cannot hold, and all stay below 2^40, where the
  // model's double arithmetic is exact. Floats just under 2^39 are 2^15 apart, so an estimate may
  // be many thousands off, yet stepping by one still ends quickly.
  const int64_t sides[] = {int64_t{1} << 31, (int64_t{1} << 33) + 12345, 987654321987LL,
                           (int64_t{1} << 39) - 1};
  for (float r : {1.0001f, 1.5f, 2.0f, 2.00001f, 9.99f}) {
    for (int64_t n : sides) {
      const ImageSizeL s{n, 5};
      ImageSizeL d{};
      ASSERT_EQ(oxviGetPyramidDownROI_L(&s, &d, r), StatusNoError);
      const auto md = pyrtest::modelDown(Size2{n, 5}, r, pyrtest::kLimit64);
      ASSERT_TRUE(md.has_value());
      EXPECT_EQ(d.width, md->w) << n << " at " << r;
      EXPECT_EQ(d.height, md->h);
    }
  }
  // At 2^58 neighbouring floats are 2^35 apart, too far for the model to walk by ones. The check
  // uses the defining property instead: the up range of the result must contain the original side.
  for (float r : {std::nextafter(1.0f, 2.0f), 1.0001f, 2.0f, 10.0f}) {
    for (int64_t n : {int64_t{1} << 50, (int64_t{1} << 58) + 7, (int64_t{1} << 61) - 3}) {
      // A height of n / 3 gives the second dimension its own large value, so both sides go through
      // the search.
      const ImageSizeL s{n, n / 3};
      ImageSizeL d{}, lo{}, hi{};
      ASSERT_EQ(oxviGetPyramidDownROI_L(&s, &d, r), StatusNoError) << n << " at " << r;
      ASSERT_EQ(oxviGetPyramidUpROI_L(&d, &lo, &hi, r), StatusNoError);
      EXPECT_LE(lo.width, n);
      EXPECT_GE(hi.width, n);
      EXPECT_LE(lo.height, n / 3);
      EXPECT_GE(hi.height, n / 3);
      EXPECT_LT(d.width, n);
    }
  }
}

// Bounds that do not fit the integer width: -232 and nothing written.
TEST(PyramidSizes, BoundsBeyondTheIntegerWidth) {
  // Down can fail too, because the chosen size must have an up range that fits. INT32_MAX converts
  // to 2^31 to nearest, its estimate at rate 2 is 2^30, and the upper bound of that is 2^31 again,
  // one past the largest int32_t.
  const struct {
    int32_t n;
    float rate;
    StatusCode up, down;
  } cases[] = {
      {(1 << 30) - 64, 2.0f, StatusNoError, StatusNoError},  // 2 * f32(n) = 2^31 - 128
      {1 << 30, 2.0f, StatusSizeTooLarge, StatusNoError},    // 2^31
      {(1 << 30) - 1, 2.0f, StatusSizeTooLarge, StatusNoError},  // f32(n) rounds to 2^30
      {INT32_MAX, 2.0f, StatusSizeTooLarge, StatusSizeTooLarge},
      {INT32_MAX, 10.0f, StatusSizeTooLarge, StatusSizeTooLarge},
      {300000000, 10.0f, StatusSizeTooLarge, StatusNoError},
      {200000000, 10.0f, StatusNoError, StatusNoError},
  };
  for (const auto& c : cases) {
    ImageSize lo{-9, -9}, hi{-9, -9}, d{-9, -9};
    // The tested side is the height here and the width in the down call, with 3 as the other side,
    // so an overflow in either dimension has to reject the whole call.
    EXPECT_EQ(oxviGetPyramidUpROI(ImageSize{3, c.n}, &lo, &hi, c.rate), c.up) << c.n;
    if (c.up != StatusNoError) {
      // The width of 3 has bounds that fit, yet it must stay unwritten: results are stored for
      // both sides or for neither.
      EXPECT_EQ(lo.width, -9);
      EXPECT_EQ(hi.height, -9);
    }
    EXPECT_EQ(oxviGetPyramidDownROI(ImageSize{c.n, 3}, &d, c.rate), c.down) << c.n;
    if (c.down != StatusNoError) EXPECT_EQ(d.height, -9);
    const auto m = pyrtest::modelDown(Size2{c.n, 3}, c.rate, pyrtest::kLimit32);
    EXPECT_EQ(m.has_value(), c.down == StatusNoError) << c.n;
    // The test on m keeps an empty optional from being dereferenced when the model and the
    // expected status disagree; the line before has already reported that.
    if (m && c.down == StatusNoError) EXPECT_EQ(d.width, m->w) << c.n;
  }
  // Between 2^61 and 2^62 floats are 2^38 apart, so 2^62 - 2^38 is the last one below 2^62, and
  // doubling it gives 2^63 - 2^39, which still fits. INT64_MAX and its neighbour round to 2^63 to
  // nearest.
  const int64_t big = INT64_MAX;
  const struct {
    int64_t n;
    float rate;
    StatusCode up, down;
  } casesL[] = {
      {int64_t{1} << 62, 2.0f, StatusSizeTooLarge, StatusNoError},
      {(int64_t{1} << 62) - (int64_t{1} << 38), 2.0f, StatusNoError, StatusNoError},
      {big, 2.0f, StatusSizeTooLarge, StatusSizeTooLarge},
      {big, 1.0001f, StatusSizeTooLarge, StatusSizeTooLarge},
      {big - 1, std::nextafter(1.0f, 2.0f), StatusSizeTooLarge, StatusSizeTooLarge},
  };
  for (const auto& c : casesL) {
    const ImageSizeL s{c.n, 3};
    ImageSizeL lo{-9, -9}, hi{-9, -9}, d{-9, -9};
    EXPECT_EQ(oxviGetPyramidUpROI_L(&s, &lo, &hi, c.rate), c.up) << c.n;
    if (c.up != StatusNoError) EXPECT_EQ(lo.width, -9);
    EXPECT_EQ(oxviGetPyramidDownROI_L(&s, &d, c.rate), c.down) << c.n;
    if (c.down != StatusNoError) EXPECT_EQ(d.width, -9);
  }
}

// The _L exports read the source before writing: a destination may be it.
TEST(PyramidSizes, DestinationIsTheSourceRecordL) {
  ImageSizeL s{100, 51};
  ASSERT_EQ(oxviGetPyramidDownROI_L(&s, &s, 2.0f), StatusNoError);
  EXPECT_EQ(s.width, 50);
  EXPECT_EQ(s.height, 26);
  // The upper bounds must come from the original 10 and 7. If t were read again after the lower
  // bounds 19 and 13 had been stored in it, other would become 38 and 26. The next case does the
  // same with the second destination.
  ImageSizeL t{10, 7}, other{};
  ASSERT_EQ(oxviGetPyramidUpROI_L(&t, &t, &other, 2.0f), StatusNoError);
  EXPECT_EQ(t.width, 19);
  EXPECT_EQ(t.height, 13);
  EXPECT_EQ(other.width, 20);
  EXPECT_EQ(other.height, 14);
  ImageSizeL u{10, 7}, lower{};
  ASSERT_EQ(oxviGetPyramidUpROI_L(&u, &lower, &u, 2.0f), StatusNoError);
  EXPECT_EQ(lower.width, 19);
  EXPECT_EQ(u.width, 20);
  EXPECT_EQ(u.height, 14);
}

#ifdef OXV_HAVE_OPENCV
// At rate 2 the coarser level has the size cv::pyrDown gives by default.
TEST(PyramidSizes, RateTwoMatchesOpenCvPyrDown) {
  for (int n = 1; n <= 10000; ++n) {
    // Two thin images, one n columns wide and one n rows high, test both dimensions without
    // allocating n * n pixels. Only the output sizes matter, so the fill value is arbitrary. By
    // default pyrDown gives (n + 1) / 2, for example 4 for 7.
    cv::Mat wide(2, n, CV_8UC1, cv::Scalar(7)), tall(n, 2, CV_8UC1, cv::Scalar(7));
    cv::Mat a, b;
    cv::pyrDown(wide, a);
    cv::pyrDown(tall, b);
    ImageSize d{};
    ASSERT_EQ(oxviGetPyramidDownROI(ImageSize{n, n}, &d, 2.0f), StatusNoError);
    ASSERT_EQ(d.width, a.cols) << n;
    ASSERT_EQ(d.height, b.rows) << n;
  }
}
#endif

}  // namespace
