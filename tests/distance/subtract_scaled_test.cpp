// Scaled saturating subtraction of 8u planes: worked values per scale
// factor, a plain per-pixel reference over odd widths behind a guard page,
// in place with either source, and the checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "distance/inpaint.h"
#include "guarded.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using oxv::distance::subtractScaled_8u_C1R;
using oxvtest::GuardedPlane;

// Independent reference: the difference times 2^-s rounded half to even (by
// exact rational arithmetic), saturated.
uint8_t reference(uint8_t a, uint8_t b, int s) {
  // The first operand is the one taken away. Clamping at 0 before scaling gives the same as
  // saturating afterwards, since a power of two never changes the sign.
  const int d = b > a ? b - a : 0;
  if (s <= 0) {
    // Working in double keeps far factors defined: at -100 the product 255 * 2^100 is still
    // finite, where shifting an int that far would be undefined.
    const double v = std::ldexp(static_cast<double>(d), -s);
    return static_cast<uint8_t>(v > 255.0 ? 255 : v);
  }
  // The quotient is exact, as an 8-bit difference times 2^-100 still fits a double, so the
  // comparison with 0.5 below finds true ties only.
  const double q = std::ldexp(static_cast<double>(d), -s);
  const double fl = std::floor(q);
  double v = fl;
  // A tie moves up only from an odd floor: 3 / 2 = 1.5 becomes 2, while 5 / 2 = 2.5 stays at 2.
  if (q - fl > 0.5 || (q - fl == 0.5 && std::fmod(fl, 2.0) != 0.0)) v = fl + 1.0;
  return static_cast<uint8_t>(v > 255.0 ? 255 : v);
}

struct Worked {
  int scale;
  uint8_t src1, src2, expected;
};

TEST(SubtractScaled, WorkedValues) {
  // The rows sit on the turning points: at factor 8, 128 / 256 is a tie that falls to 0 and 129 /
  // 256 rises to 1; at -3, 31 * 8 = 248 still fits and 32 * 8 = 256 saturates.
  const Worked cases[] = {
      {0, 100, 200, 100}, {0, 200, 100, 0},   {1, 0, 1, 0},     {1, 0, 3, 2},
      {1, 0, 5, 2},       {1, 10, 17, 4},     {8, 0, 255, 1},   {8, 0, 129, 1},
      {8, 0, 128, 0},     {9, 0, 255, 0},     {100, 0, 255, 0}, {-3, 0, 31, 248},
      {-3, 0, 32, 255},   {-3, 50, 20, 0},    {-8, 0, 1, 255},  {-8, 7, 7, 0},
      {-100, 3, 4, 255},  {-100, 4, 3, 0},    {2, 0, 6, 2},     {2, 0, 10, 2},
  };
  for (const Worked& c : cases) {
    // No case expects 77, so a call that reports success without writing fails.
    uint8_t a = c.src1, b = c.src2, d = 77;
    ASSERT_EQ(subtractScaled_8u_C1R(&a, 1, &b, 1, &d, 1, ImageSize{1, 1}, c.scale), StatusNoError);
    EXPECT_EQ(d, c.expected) << "scale " << c.scale << " " << int(c.src2) << "-" << int(c.src1);
    // Holding the reference to the same hand-worked values is what lets the random sweep below
    // lean on it.
    EXPECT_EQ(d, reference(c.src1, c.src2, c.scale));
  }
}

// Every scale factor range over widths that are not multiples of a block,
// planes ending at a guard page, steps wider than the row; in place with the
// destination as either source gives the same bytes.
TEST(SubtractScaled, ReferenceWidthsAndInPlace) {
  std::mt19937 rng(7);
  // 8 is the last factor that can give a nonzero result (255 / 256 rounds to 1), and from -8 down
  // a difference of 1 already saturates.
  const int scales[] = {0, 1, 3, 8, 9, 100, -1, -3, -7, -8, -100};
  for (int w : {1, 7, 63, 65, 130}) {
    const int h = 3;
    for (int s : scales) {
      // The three steps differ, so using one plane's step for another would show from the second
      // row on.
      GuardedPlane<uint8_t> a(w, h, 1, w + 5), b(w, h, 1, w), d(w, h, 1, w + 3);
      a.fill([&](int64_t, int64_t, int) { return rng() & 255; });
      b.fill([&](int64_t, int64_t, int) { return rng() & 255; });
      ASSERT_EQ(subtractScaled_8u_C1R(a.data(), a.step32(), b.data(), b.step32(), d.data(),
                                      d.step32(), ImageSize{w, h}, s),
                StatusNoError);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(d.at(x, y), reference(a.at(x, y), b.at(x, y), s))
              << "w " << w << " scale " << s << " at " << x << "," << y;
      EXPECT_TRUE(d.canariesIntact());
      EXPECT_TRUE(a.canariesIntact());

      // In place: destination = src2, then destination = src1.
      const std::vector<uint8_t> want = d.pixels();
      // The copies take the overwriting, so a and b stay intact as the other source of each
      // in-place call. Their bytes can be compared with want because d has already matched the
      // reference.
      GuardedPlane<uint8_t> b2(w, h, 1, w + 5), a2(w, h, 1, w + 5);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          b2.at(x, y) = b.at(x, y);
          a2.at(x, y) = a.at(x, y);
        }
      ASSERT_EQ(subtractScaled_8u_C1R(a.data(), a.step32(), b2.data(), b2.step32(), b2.data(),
                                      b2.step32(), ImageSize{w, h}, s),
                StatusNoError);
      EXPECT_EQ(b2.pixels(), want) << "in place on src2, w " << w << " scale " << s;
      ASSERT_EQ(subtractScaled_8u_C1R(a2.data(), a2.step32(), b.data(), b.step32(), a2.data(),
                                      a2.step32(), ImageSize{w, h}, s),
                StatusNoError);
      EXPECT_EQ(a2.pixels(), want) << "in place on src1, w " << w << " scale " << s;
    }
  }
}

TEST(SubtractScaled, Checks) {
  uint8_t a = 1, b = 2, d = 9;
  const ImageSize one{1, 1};
  struct Case {
    const uint8_t *s1, *s2;
    uint8_t* dst;
    ImageSize size;
    int scale;
    StatusCode expected;
  };
  // The null source with width 0 fixes the order of the checks: pointers come before the size.
  const Case cases[] = {
      {nullptr, &b, &d, one, 0, StatusNullPointer},
      {&a, nullptr, &d, one, 0, StatusNullPointer},
      {&a, &b, nullptr, one, 9, StatusNullPointer},  // even where a fill would serve
      {nullptr, &b, &d, ImageSize{0, 1}, 0, StatusNullPointer},
      {&a, &b, &d, ImageSize{0, 1}, 0, StatusSizeError},
      {&a, &b, &d, ImageSize{1, 0}, 100, StatusSizeError},
      {&a, &b, &d, ImageSize{1, -1}, -8, StatusSizeError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(subtractScaled_8u_C1R(c.s1, 1, c.s2, 1, c.dst, 1, c.size, c.scale), c.expected);
    // A rejected call must leave the destination alone; d is shared by the cases, so a stray write
    // would also show in later ones.
    EXPECT_EQ(d, 9);
  }
}

// Scale factors of 9 and above never read the sources.
TEST(SubtractScaled, LargeFactorsReadNoSource) {
  GuardedPlane<uint8_t> d(5, 2);
  // Starting from 200 shows that the zeros are really written.
  d.fill([](int64_t, int64_t, int) { return 200; });
  // An address this low is normally unmapped, so reading either source would fault.
  const uint8_t* gone = reinterpret_cast<const uint8_t*>(uintptr_t{16});
  ASSERT_EQ(subtractScaled_8u_C1R(gone, 5, gone, 5, d.data(), d.step32(), ImageSize{5, 2}, 9),
            StatusNoError);
  for (uint8_t v : d.pixels()) EXPECT_EQ(v, 0);
}

#ifdef OXV_HAVE_OPENCV
TEST(SubtractScaled, FactorZeroMatchesOpenCvSubtract) {
  std::mt19937 rng(3);
  const int w = 97, h = 13;
  cv::Mat a(h, w, CV_8UC1), b(h, w, CV_8UC1), want;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      a.at<uint8_t>(y, x) = static_cast<uint8_t>(rng());
      b.at<uint8_t>(y, x) = static_cast<uint8_t>(rng());
    }
  // The operands are swapped here because cv::subtract takes its second argument from its first.
  cv::subtract(b, a, want);
  cv::Mat got(h, w, CV_8UC1);
  ASSERT_EQ(subtractScaled_8u_C1R(a.data, static_cast<int32_t>(a.step), b.data,
                                  static_cast<int32_t>(b.step), got.data,
                                  static_cast<int32_t>(got.step), ImageSize{w, h}, 0),
            StatusNoError);
  EXPECT_EQ(cv::countNonZero(got != want), 0);
}
#endif

}  // namespace
