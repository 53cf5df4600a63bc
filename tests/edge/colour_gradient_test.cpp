// Colour-to-gray gradient: worked values, exhaustive integer cases, checks
// and their order, widths around every vector and chunk boundary against a
// per-pixel reference, in place, vector kernels against the plain ones, and
// OpenCV where it is found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "edge/colour_gradient_kernels.h"
#include "edge_calls.h"
#include "frame/simd.h"
#include "guarded.h"
#include "mxcsr.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using oxvtest::GuardedPlane;

using edgecall::colourGradient;

template <typename T>
T onePixel(T a, T b, T c, int32_t norm) {
  const T src[3] = {a, b, c};
  T dst[1] = {};
  EXPECT_EQ(colourGradient(src, 3 * sizeof(T), dst, sizeof(T), {1, 1}, norm), StatusNoError);
  return dst[0];
}

// ---- worked values -----------------------------------------------------------

TEST(ColourGradient, WorkedPixels) {
  EXPECT_EQ(onePixel<uint8_t>(1, 1, 0, NormKindL1), 1);
  EXPECT_EQ(onePixel<uint8_t>(1, 0, 0, NormKindL1), 0);
  for (int32_t norm : {NormKindInf, NormKindL1, NormKindL2})
    EXPECT_EQ(onePixel<uint8_t>(255, 255, 255, norm), 255) << norm;
  EXPECT_EQ(onePixel<uint16_t>(65535, 65535, 65535, NormKindInf), 65535);
  EXPECT_EQ(onePixel<uint16_t>(65535, 65535, 65535, NormKindL2), 65535);
  EXPECT_EQ(onePixel<uint16_t>(65535, 65535, 65535, NormKindL1), 65531);  // 5461/16384 < 1/3
  EXPECT_EQ(onePixel<uint16_t>(30000, 30000, 30000, NormKindL1), 29998);
  EXPECT_EQ(onePixel<uint16_t>(65535, 0, 7, NormKindInf), 65535);
  EXPECT_EQ(onePixel<float>(-3, 2, 1, NormKindInf), 3.0f);
  EXPECT_EQ(onePixel<float>(-3, 2, 1, NormKindL1), 6.0f);
  EXPECT_EQ(onePixel<float>(-2, 1, 0, NormKindInf), 2.0f);
  EXPECT_EQ(onePixel<float>(-2, 1, 0, NormKindL1), 3.0f);
  // sqrt(5 * 0.33333334f) in single precision.
  EXPECT_NEAR(onePixel<float>(-2, 1, 0, NormKindL2), std::sqrt(5.0 / 3.0), 2e-7);
  // A gray 32f pixel sums, it does not average.
  EXPECT_EQ(onePixel<float>(-4, 4, 4, NormKindL1), 12.0f);
}

// The absolute value is max(-x, x): a negative zero stays negative.
TEST(ColourGradient, NegativeZeroKeepsItsSign) {
  const float z = -0.0f;
  EXPECT_TRUE(std::signbit(onePixel<float>(z, z, z, NormKindInf)));
  EXPECT_TRUE(std::signbit(onePixel<float>(z, z, z, NormKindL1)));
  EXPECT_FALSE(std::signbit(onePixel<float>(z, 0.0f, z, NormKindL1)));
  EXPECT_TRUE(std::isnan(onePixel<float>(1.0f, NAN, 2.0f, NormKindL1)));
}

// 8u L1 is the mean rounded (s/3 never ties) for every sum 0..765.
TEST(ColourGradient, Exhaustive8uMean) {
  const int w = 766;
  GuardedPlane<uint8_t> src(w, 1, 3), dst(w, 1, 1);
  for (int s = 0; s < w; ++s) {
    const int a = s < 255 ? s : 255, b = s - a < 255 ? s - a : 255, c = s - a - b;
    src.at(s, 0, 0) = static_cast<uint8_t>(c);  // the sum alone decides
    src.at(s, 0, 1) = static_cast<uint8_t>(a);
    src.at(s, 0, 2) = static_cast<uint8_t>(b);
  }
  ASSERT_EQ(colourGradient(src.data(), src.step32(), dst.data(), dst.step32(), {w, 1}, NormKindL1),
            StatusNoError);
  for (int s = 0; s < w; ++s) EXPECT_EQ(dst.at(s, 0), (s + 1) / 3) << s;
}

// 16u L2 gives (v, v, v) back as v for every v under every caller rounding
// mode, also where the sum of squares passes 2^32.
TEST(ColourGradient, Exhaustive16uRootMeanSquareOfGray) {
  const int w = 65536;
  GuardedPlane<uint16_t> src(w, 1, 3), dst(w, 1, 1);
  src.fill([](int64_t x, int64_t, int) { return x; });
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto scope = oxvtest::ScopedMxcsr::rounding(mode);
    const uint32_t before = oxvtest::currentMxcsr();
    ASSERT_EQ(
        colourGradient(src.data(), src.step32(), dst.data(), dst.step32(), {w, 1}, NormKindL2),
        StatusNoError);
    EXPECT_EQ(oxvtest::currentMxcsr(), before);
    int bad = 0;
    for (int v = 0; v < w; ++v) bad += dst.at(v, 0) != v;
    EXPECT_EQ(bad, 0) << "mode " << mode;
  }
}

// ---- the root is correctly rounded ------------------------------------------

// The single-precision mean of squares as the kernels form it, and its
// correctly rounded root (the double root of a float, rounded once to float,
// is the correctly rounded float root).
float meanOfSquares(double q) {
  volatile float m = static_cast<float>(q);
  m = m * 0.33333334f;
  return m;
}
float meanOfSquares(float a, float b, float c) {
  volatile float b2 = b * b, a2 = a * a, c2 = c * c;
  volatile float q = b2 + a2;
  q = q + c2;
  return meanOfSquares(static_cast<double>(q));
}
float correctRoot(float m) { return static_cast<float>(std::sqrt(static_cast<double>(m))); }

// Worked pixels whose root an estimate gets wrong, then every pixel of long
// rows (vector blocks and single-pixel tails) against the correctly rounded
// root, rounded to nearest with ties to even for the integer types.
TEST(ColourGradient, RootIsCorrectlyRounded) {
  struct Case {
    uint16_t a, b, c, want;
  };
  const Case cases[] = {
      {29503, 46796, 44598, 41025},  // the root is 41025.496
      {56603, 24928, 62272, 50672},  // the root is exactly 50672.5: ties to even
      {65535, 65535, 65535, 65535},
      {1, 0, 0, 1},                  // 0.577 rounds up
      {200, 1, 3, 115},
  };
  for (const Case& c : cases) EXPECT_EQ(onePixel<uint16_t>(c.a, c.b, c.c, NormKindL2), c.want) << c.a;
  EXPECT_EQ(onePixel<uint8_t>(200, 1, 3, NormKindL2), 115);
  EXPECT_EQ(onePixel<uint8_t>(1, 0, 0, NormKindL2), 1);

  const int w = 1000;
  std::mt19937 rng(7);
  for (int pass = 0; pass < 40; ++pass) {
    GuardedPlane<uint16_t> s16(w, 1, 3), d16(w, 1, 1);
    GuardedPlane<uint8_t> s8(w, 1, 3), d8(w, 1, 1);
    GuardedPlane<float> s32(w, 1, 3), d32(w, 1, 1);
    s16.fill([&](int64_t, int64_t, int) { return rng() & 0xFFFF; });
    s8.fill([&](int64_t, int64_t, int) { return rng() & 0xFF; });
    // Half the float pixels (c, 0, 0), half general.
    s32.fill([&](int64_t x, int64_t, int ch) {
      const float v = std::uniform_real_distribution<float>(-3e4f, 3e4f)(rng);
      return x % 2 == 0 && ch != 0 ? 0.0f : v;
    });
    ASSERT_EQ(
        colourGradient(s16.data(), s16.step32(), d16.data(), d16.step32(), {w, 1}, NormKindL2),
        StatusNoError);
    ASSERT_EQ(colourGradient(s8.data(), s8.step32(), d8.data(), d8.step32(), {w, 1}, NormKindL2),
              StatusNoError);
    ASSERT_EQ(
        colourGradient(s32.data(), s32.step32(), d32.data(), d32.step32(), {w, 1}, NormKindL2),
        StatusNoError);
    for (int x = 0; x < w; ++x) {
      double q16 = 0, q8 = 0;
      for (int ch = 0; ch < 3; ++ch) {
        q16 += double(s16.at(x, 0, ch)) * s16.at(x, 0, ch);
        q8 += double(s8.at(x, 0, ch)) * s8.at(x, 0, ch);
      }
      ASSERT_EQ(d16.at(x, 0), std::nearbyint(correctRoot(meanOfSquares(q16)))) << x;
      ASSERT_EQ(d8.at(x, 0), std::nearbyint(correctRoot(meanOfSquares(q8)))) << x;
      const float want = correctRoot(meanOfSquares(s32.at(x, 0, 0), s32.at(x, 0, 1), s32.at(x, 0, 2)));
      ASSERT_EQ(d32.at(x, 0), want) << x << " " << s32.at(x, 0, 0);
    }
  }
}

// ---- checks ------------------------------------------------------------------

struct CheckCase {
  const char* what;
  int type;  // 0 8u, 1 16u, 2 32f
  bool nullSrc, nullDst;
  int32_t width, height;
  int32_t srcStepDelta, dstStepDelta;  // added to the tight steps
  int32_t norm;
  StatusCode expected;
};

template <typename T>
StatusCode runCheck(const CheckCase& c) {
  static std::vector<T> src(3 * 64 * 8 + 64), dst(64 * 8 + 64);
  const int32_t e = sizeof(T);
  const int32_t ss = 3 * e * (c.width > 0 ? c.width : 0) + c.srcStepDelta;
  const int32_t ds = e * (c.width > 0 ? c.width : 0) + c.dstStepDelta;
  const std::vector<T> before = dst;
  const StatusCode st =
      colourGradient(c.nullSrc ? nullptr : src.data(), ss, c.nullDst ? nullptr : dst.data(), ds,
                     {c.width, c.height}, c.norm);
  if (st != StatusNoError) EXPECT_TRUE(before == dst) << c.what << ": written on failure";
  return st;
}

TEST(ColourGradient, ChecksInOrder) {
  const CheckCase cases[] = {
      {"ok", 0, false, false, 4, 2, 0, 0, NormKindL2, StatusNoError},
      {"norm -1", 0, false, false, 4, 2, 0, 0, -1, StatusBadArgument},
      {"norm 3", 2, false, false, 4, 2, 0, 0, 3, StatusBadArgument},
      {"8u odd source step", 0, false, false, 4, 2, 1, 0, NormKindL1, StatusNoError},
      {"8u odd destination step", 0, false, false, 4, 2, 0, 1, NormKindL1, StatusNoError},
      {"16u source step 6w+1", 1, false, false, 4, 2, 1, 0, NormKindL1, StatusStepAlignmentError},
      {"32f destination step 4w+2", 2, false, false, 4, 2, 0, 2, NormKindInf,
       StatusStepAlignmentError},
      {"source step one short", 0, false, false, 4, 2, -1, 0, NormKindInf, StatusStepError},
      {"destination step one short", 2, false, false, 4, 2, 0, -4, NormKindInf, StatusStepError},
      {"null source", 1, true, false, 4, 2, 0, 0, NormKindInf, StatusNullPointer},
      {"null destination before size", 2, false, true, 0, 2, 0, 0, 7, StatusNullPointer},
      {"size before step", 1, false, false, 4, 0, -3, 0, 7, StatusSizeError},
      {"width 0", 2, false, false, 0, 2, 0, 0, NormKindInf, StatusSizeError},
      {"step below row before alignment", 1, false, false, 4, 2, -1, 1, 7, StatusStepError},
      {"alignment before norm", 2, false, false, 4, 2, 2, 0, 7, StatusStepAlignmentError},
      {"negative step", 0, false, false, 4, 2, -100, 0, NormKindInf, StatusStepError},
  };
  for (const CheckCase& c : cases) {
    StatusCode st = c.type == 0   ? runCheck<uint8_t>(c)
                    : c.type == 1 ? runCheck<uint16_t>(c)
                                  : runCheck<float>(c);
    EXPECT_EQ(st, c.expected) << c.what;
  }
}

// A destination overlapping the source other than at the same address and
// step would overwrite rows still to be read.
TEST(ColourGradient, OtherOverlapsRefused) {
  std::vector<float> buf(3 * 8 * 4 + 64, 1.0f);
  // Destination one row below, same step.
  EXPECT_EQ(oxviGradientColorToGray_32f_C3C1R(buf.data(), 96, buf.data() + 24, 96, {8, 3},
                                              NormKindL1),
            StatusInPlaceNotSupported);
  // Same address, another step.
  EXPECT_EQ(oxviGradientColorToGray_32f_C3C1R(buf.data(), 96, buf.data(), 32, {8, 3}, NormKindL1),
            StatusInPlaceNotSupported);
  // The norm is checked first.
  EXPECT_EQ(oxviGradientColorToGray_32f_C3C1R(buf.data(), 96, buf.data(), 32, {8, 3}, 3),
            StatusBadArgument);
}

// ---- widths against a per-pixel reference --------------------------------------

double reference(uint8_t a, uint8_t b, uint8_t c, int norm) {
  if (norm == 0) return std::max({a, b, c});
  if (norm == 1) return std::floor((a + b + c) / 3.0 + 0.5);
  return std::sqrt((double(a) * a + double(b) * b + double(c) * c) / 3.0);
}
double reference(uint16_t a, uint16_t b, uint16_t c, int norm) {
  if (norm == 0) return std::max({a, b, c});
  if (norm == 1) return ((int64_t{a} + b + c) * 5461 + 8192) >> 14;
  return std::sqrt((double(a) * a + double(b) * b + double(c) * c) / 3.0);
}
double reference(float a, float b, float c, int norm) {
  if (norm == 0) return std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
  if (norm == 1) return double(std::fabs(a)) + std::fabs(b) + std::fabs(c);
  return std::sqrt((double(a) * a + double(b) * b + double(c) * c) / 3.0);
}

template <typename T>
T randomValue(std::mt19937& rng) {
  if constexpr (std::is_floating_point_v<T>)
    return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(rng);
  else
    return static_cast<T>(rng() % (std::numeric_limits<T>::max() + 1u));
}

template <typename T>
void checkWidths() {
  std::mt19937 rng(42 + sizeof(T));
  for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 65, 255, 256, 257, 600}) {
    const int h = 3;
    // Steps wider than the rows: canaries after every row.
    GuardedPlane<T> src(w, h, 3, 3 * w * sizeof(T) + 3 * sizeof(T)),
        dst(w, h, 1, w * sizeof(T) + 2 * sizeof(T));
    src.fill([&](int64_t, int64_t, int) { return randomValue<T>(rng); });
    for (int norm = 0; norm < 3; ++norm) {
      ASSERT_EQ(colourGradient(src.data(), src.step32(), dst.data(), dst.step32(), {w, h}, norm),
                StatusNoError);
      EXPECT_TRUE(dst.canariesIntact()) << w;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double want = reference(src.at(x, y, 0), src.at(x, y, 1), src.at(x, y, 2), norm);
          const double got = dst.at(x, y);
          if (std::is_floating_point_v<T>)
            EXPECT_NEAR(got, want, std::fabs(want) * 4e-7) << w << " " << norm << " " << x;
          else if (norm < 2)
            EXPECT_EQ(got, want) << w << " " << norm << " " << x;
          else
            EXPECT_LE(std::fabs(got - want), 0.5 + 1e-4 * want) << w << " " << x;
        }
    }
  }
}

TEST(ColourGradient, WidthsAgainstReference8u) { checkWidths<uint8_t>(); }
TEST(ColourGradient, WidthsAgainstReference16u) { checkWidths<uint16_t>(); }
TEST(ColourGradient, WidthsAgainstReference32f) { checkWidths<float>(); }

// ---- vector kernels, in place ------------------------------------------------------

template <typename T>
std::vector<T> runKernels(bool vector, const GuardedPlane<T>& src, int w, int h, int norm) {
  oxv::simd::ScopedKernelChoice choice(vector);
  GuardedPlane<T> dst(w, h, 1);
  EXPECT_EQ(colourGradient(src.data(), src.step32(), dst.data(), dst.step32(), {w, h}, norm),
            StatusNoError);
  return dst.pixels();
}

template <typename T>
void vectorMatchesPlain() {
  std::mt19937 rng(7);
  for (int w : {1, 5, 8, 13, 16, 17, 31, 33, 64, 100, 257, 513}) {
    GuardedPlane<T> src(w, 2, 3);
    src.fill([&](int64_t, int64_t, int) { return randomValue<T>(rng); });
    if constexpr (std::is_floating_point_v<T>) {
      // Specials where the order of max and abs decides.
      const float specials[] = {-0.0f, 0.0f, NAN, -NAN, INFINITY, -INFINITY, 1e-40f, -3e38f};
      for (int i = 0; i < 3 * w; i += 5) src.row(i % 2)[i] = specials[(i / 5) % 8];
    }
    for (int norm = 0; norm < 3; ++norm) {
      const auto a = runKernels<T>(false, src, w, 2, norm), b = runKernels<T>(true, src, w, 2, norm);
      ASSERT_EQ(a.size(), b.size());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(T)), 0) << w << " " << norm;
    }
  }
}

TEST(ColourGradient, VectorMatchesPlain8u) { vectorMatchesPlain<uint8_t>(); }
TEST(ColourGradient, VectorMatchesPlain16u) { vectorMatchesPlain<uint16_t>(); }
TEST(ColourGradient, VectorMatchesPlain32f) { vectorMatchesPlain<float>(); }

// Extreme and boundary values in every pixel position of a vector step, widths
// around the 32- and 16-pixel steps and the single pixels after them, the last
// row ending at the guard page.  Pattern 3 walks the channel sums through every
// rounding step of the integer means (for 8u: s = 0 .. 765, shifted by one
// pixel a row so each sum meets each lane); pattern 4 puts the maximum in one
// channel only, the channel turning from pixel to pixel.
template <typename T>
T patternValue(int pattern, int64_t x, int64_t y, int ch, std::mt19937& rng) {
  constexpr double kMax = std::is_floating_point_v<T> ? 3.0e38 : double(std::numeric_limits<T>::max());
  switch (pattern) {
    case 0: return static_cast<T>(kMax);
    case 1: return T(0);
    case 2: return (x + ch) % 2 ? static_cast<T>(kMax) : T(0);
    case 3: {
      if constexpr (std::is_floating_point_v<T>) return static_cast<T>((x + y) * 0.5 - 60.0);
      const int64_t top = 3 * int64_t(kMax);
      const int64_t s = ((x + y) * (sizeof(T) == 1 ? 1 : 257) + (sizeof(T) == 1 ? 0 : y)) % (top + 1);
      const int64_t a = std::min<int64_t>(s, int64_t(kMax));
      const int64_t b = std::min<int64_t>(s - a, int64_t(kMax));
      return static_cast<T>(ch == 0 ? a : ch == 1 ? b : s - a - b);
    }
    case 4: return ch == (x + y) % 3 ? static_cast<T>(std::is_floating_point_v<T> ? -kMax : kMax) : T(1);
    default: return randomValue<T>(rng);
  }
}

template <typename T>
void vectorMatchesPlainAtExtremes() {
  std::mt19937 rng(11);
  for (int w : {2, 3, 15, 16, 17, 31, 32, 33, 35, 47, 48, 49, 63, 64, 65, 79, 95, 96, 97, 127, 766}) {
    const int h = 4;
    for (int pattern = 0; pattern < 6; ++pattern) {
      GuardedPlane<T> src(w, h, 3);
      src.fill([&](int64_t x, int64_t y, int ch) { return patternValue<T>(pattern, x, y, ch, rng); });
      for (int norm = 0; norm < 3; ++norm) {
        const auto a = runKernels<T>(false, src, w, h, norm), b = runKernels<T>(true, src, w, h, norm);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
          ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0)
              << "width " << w << " pattern " << pattern << " norm " << norm << " pixel " << i % w
              << " row " << i / w;
      }
    }
  }
}

TEST(ColourGradient, VectorMatchesPlainAtExtremes8u) { vectorMatchesPlainAtExtremes<uint8_t>(); }
TEST(ColourGradient, VectorMatchesPlainAtExtremes16u) { vectorMatchesPlainAtExtremes<uint16_t>(); }
TEST(ColourGradient, VectorMatchesPlainAtExtremes32f) { vectorMatchesPlainAtExtremes<float>(); }

template <typename T>
void inPlaceMatchesSeparate() {
  std::mt19937 rng(3);
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int w : {1, 7, 16, 33, 49, 300}) {
      const int h = 4;
      const int32_t step = 3 * w * sizeof(T) + 4 * sizeof(T);
      GuardedPlane<T> src(w, h, 3, step), dst(w, h, 1), same(w, h, 3, step);
      src.fill([&](int64_t, int64_t, int) { return randomValue<T>(rng); });
      for (int norm = 0; norm < 3; ++norm) {
        std::memcpy(same.bytes(), src.bytes(), (h - 1) * step + 3 * w * sizeof(T));
        ASSERT_EQ(colourGradient(src.data(), step, dst.data(), dst.step32(), {w, h}, norm),
                  StatusNoError);
        ASSERT_EQ(colourGradient(same.data(), step, same.data(), step, {w, h}, norm),
                  StatusNoError);
        for (int y = 0; y < h; ++y)
          EXPECT_EQ(std::memcmp(same.row(y), dst.row(y), w * sizeof(T)), 0) << w << " " << norm;
      }
    }
  }
}

TEST(ColourGradient, InPlaceMatchesSeparate8u) { inPlaceMatchesSeparate<uint8_t>(); }
TEST(ColourGradient, InPlaceMatchesSeparate16u) { inPlaceMatchesSeparate<uint16_t>(); }
TEST(ColourGradient, InPlaceMatchesSeparate32f) { inPlaceMatchesSeparate<float>(); }

#ifdef OXV_HAVE_OPENCV
// Inf is the channel maximum; the 8u mean is cv::transform's (1/3, 1/3, 1/3).
TEST(ColourGradient, OpenCvAgrees) {
  std::mt19937 rng(11);
  const int w = 640, h = 48;
  cv::Mat img(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) img.ptr<uint8_t>(y)[x] = static_cast<uint8_t>(rng());
  cv::Mat ours(h, w, CV_8UC1);
  ASSERT_EQ(oxviGradientColorToGray_8u_C3C1R(img.data, static_cast<int32_t>(img.step), ours.data,
                                             static_cast<int32_t>(ours.step), {w, h}, NormKindInf),
            StatusNoError);
  std::vector<cv::Mat> ch;
  cv::split(img, ch);
  cv::Mat peer = cv::max(cv::max(ch[0], ch[1]), ch[2]);
  EXPECT_EQ(cv::norm(ours, peer, cv::NORM_INF), 0.0);

  ASSERT_EQ(oxviGradientColorToGray_8u_C3C1R(img.data, static_cast<int32_t>(img.step), ours.data,
                                             static_cast<int32_t>(ours.step), {w, h}, NormKindL1),
            StatusNoError);
  cv::transform(img, peer, cv::Matx13f(1.0f / 3, 1.0f / 3, 1.0f / 3));
  EXPECT_EQ(cv::norm(ours, peer, cv::NORM_INF), 0.0);
}
#endif

}  // namespace
