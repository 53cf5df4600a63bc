// Worked values of the minimum and maximum exports: first occurrences,
// the channel of interest, ties of equal values and of signed zeros, masks
// (empty, one pixel, unselected extremes, the warning read back from the
// outputs), infinities, 1 x 1 regions, steps wider than rows and the
// searches' early stops.  Each case runs through every set of output
// pointers that reaches a position, so that every search the exports
// choose from is covered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "minmax_test_support.h"

namespace {

using mmtest::Expected;
using mmtest::Form;
using mmtest::Planes;
using mmtest::Result;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The output sets that select the searches: the minimum or maximum alone,
// with its position, both values, both with one or two positions, and the
// sets whose positions come without their own value.
constexpr unsigned kSearchSets[] = {1, 2, 3, 4, 5, 8, 10, 12, 6, 9, 7, 11, 13, 14, 15};

// Checks the outputs a set gives against the expected ones; the values as
// floats (a zero of either sign standing for a zero).
void expectSet(const Result& r, const Expected& e, unsigned given) {
  if (given & 1u) EXPECT_TRUE(r.min == e.min) << r.min << " vs " << e.min;
  if (given & 2u) EXPECT_TRUE(r.max == e.max) << r.max << " vs " << e.max;
  if (given & 4u)
    EXPECT_TRUE(mmtest::samePoint(r.minIndex, e.minIndex))
        << "(" << r.minIndex.x << ", " << r.minIndex.y << ") vs (" << e.minIndex.x << ", "
        << e.minIndex.y << ")";
  if (given & 8u)
    EXPECT_TRUE(mmtest::samePoint(r.maxIndex, e.maxIndex))
        << "(" << r.maxIndex.x << ", " << r.maxIndex.y << ") vs (" << e.maxIndex.x << ", "
        << e.maxIndex.y << ")";
}

template <typename T>
void runAllSets(const Planes<T>& p, Form f, int coi, const Expected& e, StatusCode status) {
  for (unsigned given : kSearchSets) {
    SCOPED_TRACE(mmtest::exportName<T>(f) + " coi " + std::to_string(coi) + ", given " +
                 mmtest::givenName(given));
    const Result r = p.run(f, coi, given);
    EXPECT_EQ(r.status, status);
    expectSet(r, e, given);
  }
}

// ---- first occurrences -----------------------------------------------------------------------
struct Placed {
  int x, y;
  double v;
};
struct OccurrenceCase {
  const char* what;
  int w, h;
  std::vector<Placed> values;  // on a background of 100
  float min, max;
  ImagePoint minAt, maxAt;
};

std::vector<OccurrenceCase> occurrenceCases() {
  return {
      {"an earlier row beats a smaller column", 8, 5, {{5, 2, 3}, {1, 3, 3}, {6, 1, 200}, {0, 4, 200}},
       3, 200, {5, 2}, {6, 1}},
      {"the leftmost in a row", 8, 3, {{4, 1, 3}, {2, 1, 3}, {7, 2, 200}, {3, 2, 200}}, 3, 200,
       {2, 1}, {3, 2}},
      {"twice in row 2 and again in row 5", 9, 7, {{6, 2, 4}, {3, 2, 4}, {0, 5, 4}, {8, 6, 201}},
       4, 201, {3, 2}, {8, 6}},
      {"first pixel, last pixel", 33, 4, {{0, 0, 1}, {32, 3, 250}, {16, 2, 1}, {31, 3, 250}}, 1,
       250, {0, 0}, {31, 3}},
      {"last row, first column; wide row", 70, 5, {{0, 4, 2}, {69, 0, 222}, {35, 4, 2}}, 2, 222,
       {0, 4}, {69, 0}},
      {"minimum at (5, 0) and (0, 1)", 7, 2, {{5, 0, 3}, {0, 1, 3}}, 3, 100, {5, 0}, {0, 0}},
  };
}

// Three-channel forms: the other two channels hold decoys below and above
// every value of the channel of interest.
template <typename T>
void occurrences() {
  for (const OccurrenceCase& c : occurrenceCases()) {
    for (Form f : mmtest::kAllForms) {
      for (int coi = 1; coi <= (mmtest::threeChannel(f) ? 3 : 1); ++coi) {
        Planes<T> p(c.w, c.h, mmtest::threeChannel(f), 3 * sizeof(T), 5);
        p.src.fill([](int64_t x, int64_t, int ch) { return (x + ch) % 2 == 0 ? 0 : 255; });
        for (int64_t y = 0; y < c.h; ++y)
          for (int64_t x = 0; x < c.w; ++x) p.at(x, y, coi) = T(100);
        for (const Placed& v : c.values) p.at(v.x, v.y, coi) = T(v.v);
        Expected e;
        e.min = c.min;
        e.max = c.max;
        e.minIndex = c.minAt;
        e.maxIndex = c.maxAt;
        e.empty = false;
        SCOPED_TRACE(c.what);
        runAllSets(p, f, coi, e, StatusNoError);
      }
    }
  }
}

TEST(MinMaxValues, FirstOccurrenceInRasterOrder) {
  occurrences<uint8_t>();
  occurrences<uint16_t>();
  occurrences<float>();
}

// A minimum of channel 0 at (4, 2), of channel 1 at (0, 0) and of channel 2
// at (9, 9): the channel of interest alone decides, x counts pixels.
template <typename T>
void channelExample() {
  Planes<T> p(10, 10, true, 0, 0);
  p.src.fill([](int64_t x, int64_t y, int) { return 20 + (x + y) % 5; });
  p.src.at(4, 2, 0) = 1;
  p.src.at(0, 0, 1) = 2;
  p.src.at(9, 9, 2) = 3;
  const ImagePoint at[3] = {{4, 2}, {0, 0}, {9, 9}};
  for (Form f : {Form::C3CR, Form::C3CMR})
    for (int coi = 1; coi <= 3; ++coi) {
      Expected e;
      e.min = float(coi);
      e.max = 24;
      e.minIndex = at[coi - 1];
      e.maxIndex = {4, 0};
      e.empty = false;
      runAllSets(p, f, coi, e, StatusNoError);
    }
}

TEST(MinMaxValues, ChannelOfInterest) {
  channelExample<uint8_t>();
  channelExample<uint16_t>();
  channelExample<float>();
}

// ---- equal values ------------------------------------------------------------------------------
template <typename T>
void allEqual(T v, int w, int h) {
  for (Form f : mmtest::kAllForms) {
    Planes<T> p(w, h, mmtest::threeChannel(f), sizeof(T), 1);
    p.src.fill([&](int64_t, int64_t, int) { return v; });
    Expected e;
    e.min = e.max = float(v);
    e.empty = false;
    for (int coi = 1; coi <= (mmtest::threeChannel(f) ? 3 : 1); ++coi)
      runAllSets(p, f, coi, e, StatusNoError);
  }
}

TEST(MinMaxValues, AllEqualRegionsAtTheFirstPixel) {
  for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {40, 2}, {70, 5}}) {
    allEqual<uint8_t>(255, w, h);
    allEqual<uint8_t>(0, w, h);
    allEqual<uint8_t>(77, w, h);
    allEqual<uint16_t>(65535, w, h);
    allEqual<uint16_t>(0, w, h);
    allEqual<float>(std::numeric_limits<float>::max(), w, h);
    allEqual<float>(-2.5f, w, h);
  }
}

// Zeros of both signs as the minimum (or the maximum): the first zero of
// either sign in raster order, and a zero.
TEST(MinMaxValues, SignedZerosGiveTheFirstZero) {
  struct Z {
    const char* what;
    std::vector<Placed> zeros;  // v = +1 for +0.0, -1 for -0.0
    ImagePoint first;
  };
  const Z cases[] = {
      {"+0 at (6, 1), -0 at (2, 1)", {{6, 1, 1}, {2, 1, -1}}, {2, 1}},
      {"-0 at (6, 1), +0 at (2, 1)", {{6, 1, -1}, {2, 1, 1}}, {2, 1}},
      {"-0 in row 0 after +0 in row 1", {{9, 0, -1}, {0, 1, 1}}, {9, 0}},
      {"+0 then -0 in one row", {{3, 2, 1}, {4, 2, -1}, {33, 2, -1}}, {3, 2}},
  };
  for (const Z& c : cases)
    for (Form f : mmtest::kAllForms)
      for (bool asMax : {false, true}) {
        Planes<float> p(40, 3, mmtest::threeChannel(f), 8, 2);
        p.src.fill([&](int64_t x, int64_t y, int) { return (asMax ? -1.0f : 1.0f) * (1 + x + y); });
        for (const Placed& z : c.zeros) p.at(z.x, z.y, 2) = z.v > 0 ? 0.0f : -0.0f;
        Expected e;
        e.min = asMax ? -42.0f : 0.0f;
        e.max = asMax ? 0.0f : 42.0f;
        (asMax ? e.maxIndex : e.minIndex) = c.first;
        (asMax ? e.minIndex : e.maxIndex) = {39, 2};
        e.empty = false;
        SCOPED_TRACE(std::string(c.what) + (asMax ? ", as the maximum" : ", as the minimum"));
        runAllSets(p, f, 2, e, StatusNoError);
      }
}

// ---- masks -----------------------------------------------------------------------------------
// One selected pixel, (0, 0) among them: both extremes there, status 0.
template <typename T>
void onePixel() {
  for (Form f : {Form::C1MR, Form::C3CMR})
    for (ImagePoint at : {ImagePoint{0, 0}, ImagePoint{3, 2}, ImagePoint{39, 0}, ImagePoint{0, 3}}) {
      Planes<T> p(40, 4, mmtest::threeChannel(f), 0, 3);
      p.src.fill([](int64_t x, int64_t y, int) { return (x * 7 + y * 3) % 50 + 1; });
      p.mask.fill([](int64_t, int64_t, int) { return 0; });
      p.mask.at(at.x, at.y) = 128;
      p.at(at.x, at.y, 3) = 33;
      Expected e;
      e.min = e.max = 33;
      e.minIndex = e.maxIndex = at;
      e.empty = false;
      SCOPED_TRACE("pixel (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")");
      runAllSets(p, f, 3, e, StatusNoError);
    }
}

TEST(MinMaxMasked, OneSelectedPixel) {
  onePixel<uint8_t>();
  onePixel<uint16_t>();
  onePixel<float>();
}

// Unselected pixels never count, even where they hold the ends of the range.
template <typename T>
void unselectedExtremes() {
  const T bottom = std::is_same_v<T, float> ? T(-kInf) : T(0);
  const T top = std::is_same_v<T, float> ? T(kInf) : std::numeric_limits<T>::max();
  for (Form f : {Form::C1MR, Form::C3CMR}) {
    Planes<T> p(37, 4, mmtest::threeChannel(f), 0, 0);
    p.src.fill([](int64_t x, int64_t y, int) { return 10 + (x + 2 * y) % 20; });
    p.mask.fill([](int64_t x, int64_t, int) { return x % 3 == 0 ? 0 : 1; });
    for (int64_t y = 0; y < 4; ++y)
      for (int64_t x = 0; x < 37; x += 3) p.at(x, y, 1) = (x + y) % 2 ? bottom : top;
    if constexpr (std::is_same_v<T, float>) p.at(3, 1, 1) = std::numeric_limits<float>::quiet_NaN();
    runAllSets(p, f, 1, mmtest::scan(p, f, 1), StatusNoError);
  }
}

TEST(MinMaxMasked, UnselectedExtremesNeverCount) {
  unselectedExtremes<uint8_t>();
  unselectedExtremes<uint16_t>();
  unselectedExtremes<float>();
}

// The warning read back from the outputs: with no output at all +1 even
// though pixels are selected; with only a value output and selected zeros
// the mask is scanned (0); a zero selected at (0, 0) with its position is 0;
// a zero found with an unselected pixel (0, 0) still reports 0 by position.
template <typename T>
void warningFromOutputs() {
  for (Form f : {Form::C1MR, Form::C3CMR}) {
    Planes<T> p(20, 3, mmtest::threeChannel(f), 0, 1);
    p.src.fill([](int64_t, int64_t, int) { return 0; });
    p.mask.fill([](int64_t x, int64_t y, int) { return x == 7 && y == 2; });
    SCOPED_TRACE(mmtest::exportName<T>(f));
    EXPECT_EQ(p.run(f, 2, 0u).status, StatusWarningNoMaskPixels);
    for (unsigned given : {1u, 2u, 3u}) {
      const Result r = p.run(f, 2, given);
      EXPECT_EQ(r.status, StatusNoError) << mmtest::givenName(given);
      if (given & 1u) EXPECT_EQ(r.min, 0.0f);
    }
    const Result at = p.run(f, 2, 4u);
    EXPECT_EQ(at.status, StatusNoError);
    EXPECT_TRUE(mmtest::samePoint(at.minIndex, ImagePoint{7, 2}));
    p.mask.at(0, 0) = 1;
    EXPECT_EQ(p.run(f, 2, 12u).status, StatusNoError);
    EXPECT_TRUE(mmtest::samePoint(p.run(f, 2, 8u).maxIndex, ImagePoint{0, 0}));
    // Pixel (0, 0) alone selected and holding both extremes: (0, 0), status 0.
    p.mask.at(7, 2) = 0;
    for (unsigned given : kSearchSets) EXPECT_EQ(p.run(f, 2, given).status, StatusNoError);
  }
}

TEST(MinMaxMasked, WarningReadFromTheOutputs) {
  warningFromOutputs<uint8_t>();
  warningFromOutputs<uint16_t>();
  warningFromOutputs<float>();
}

// ---- infinities ------------------------------------------------------------------------------
// Regions, or selections, of infinities report them at the first pixel examined.
TEST(MinMaxValues, InfinitiesAreOrdinaryValues) {
  for (float v : {kInf, -kInf})
    for (Form f : mmtest::kAllForms)
      for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {40, 3}, {67, 2}}) {
        Planes<float> p(w, h, mmtest::threeChannel(f), 4, 0);
        p.src.fill([&](int64_t, int64_t, int) { return v; });
        Expected e;
        e.min = e.max = v;
        e.empty = false;
        if (mmtest::masked(f) && w > 1) {
          p.mask.at(0, 0) = 0;
          e.minIndex = e.maxIndex = {1, 0};
        }
        SCOPED_TRACE(std::to_string(v) + ", " + std::to_string(w) + "x" + std::to_string(h));
        runAllSets(p, f, 3, e, StatusNoError);
      }
  // One infinity of each sign among finite values.
  for (Form f : mmtest::kAllForms) {
    Planes<float> p(45, 4, mmtest::threeChannel(f), 0, 0);
    p.src.fill([](int64_t x, int64_t y, int) { return float(x - y); });
    p.at(17, 2, 2) = kInf;
    p.at(44, 3, 2) = -kInf;
    Expected e;
    e.min = -kInf;
    e.max = kInf;
    e.minIndex = {44, 3};
    e.maxIndex = {17, 2};
    e.empty = false;
    runAllSets(p, f, 2, e, StatusNoError);
  }
  // The largest finite values first: no search stops at them, so the
  // infinities of later rows are found.
  for (Form f : mmtest::kAllForms)
    for (int w : {1, 9, 45}) {
      const float top = std::numeric_limits<float>::max();
      Planes<float> p(w, 4, mmtest::threeChannel(f), 0, 0);
      p.src.fill([](int64_t x, int64_t y, int) { return float(x + y); });
      p.at(0, 0, 2) = -top;
      p.at(w - 1, 0, 2) = top;
      p.at(w - 1, 2, 2) = -kInf;
      p.at(0, 3, 2) = kInf;
      Expected e;
      e.min = -kInf;
      e.max = kInf;
      e.minIndex = {w - 1, 2};
      e.maxIndex = {0, 3};
      e.empty = false;
      SCOPED_TRACE("FLT_MAX first, width " + std::to_string(w));
      runAllSets(p, f, 2, e, StatusNoError);
    }
}

// ---- small regions and wide steps ---------------------------------------------------------------
template <typename T>
void wideSteps() {
  for (Form f : mmtest::kAllForms)
    for (int w : {1, 2, 15, 16, 17, 31, 32, 33, 47, 64, 65}) {
      const int64_t pad = 13 * sizeof(T);
      Planes<T> p(w, 4, mmtest::threeChannel(f), pad, 7);
      std::mt19937 gen{uint32_t(w)};
      p.src.fill([&](int64_t, int64_t, int) { return 5 + gen() % 100; });
      // The gaps between rows hold the ends of the range (and NaN for 32f).
      p.fillGaps([](int64_t i) -> T {
        if constexpr (std::is_same_v<T, float>) {
          return i % 3 == 0 ? -kInf : i % 3 == 1 ? kInf : std::numeric_limits<float>::quiet_NaN();
        } else {
          return i % 2 ? std::numeric_limits<T>::max() : T(0);
        }
      });
      for (int coi = 1; coi <= 3; ++coi) {
        SCOPED_TRACE("width " + std::to_string(w));
        runAllSets(p, f, coi, mmtest::scan(p, f, coi), StatusNoError);
      }
    }
}

TEST(MinMaxValues, StepWiderThanTheRowWithExtremesInTheGap) {
  wideSteps<uint8_t>();
  wideSteps<uint16_t>();
  wideSteps<float>();
}

// ---- 32f NaN -------------------------------------------------------------------------------------
// No element equals a NaN: the one-channel searches of both extremes with
// a position answer (-1, -1); under a mask, no match at all gives 0.0 and
// (0, 0) (status 0 from the selected pixel (0, 0)); the three-channel
// searches stay inside the region.
TEST(MinMaxValues, NaNOnlyRegions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (auto [w, h] : {std::pair{1, 1}, {9, 2}, {40, 1}}) {
    Planes<float> p(w, h, false);
    p.src.fill([&](int64_t, int64_t, int) { return nan; });
    for (unsigned given : {7u, 9u, 13u, 14u, 15u}) {
      const Result r = p.run(Form::C1R, 1, given);
      EXPECT_EQ(r.status, StatusNoError);
      if (given & 4u) EXPECT_TRUE(mmtest::samePoint(r.minIndex, ImagePoint{-1, -1}));
      if (given & 8u) EXPECT_TRUE(mmtest::samePoint(r.maxIndex, ImagePoint{-1, -1}));
      const Result m = p.run(Form::C1MR, 1, given);
      EXPECT_EQ(m.status, StatusNoError);
      if (given & 1u) EXPECT_EQ(mmtest::bitsOf(m.min), 0u);
      if (given & 4u) EXPECT_TRUE(mmtest::samePoint(m.minIndex, ImagePoint{0, 0}));
    }
    Planes<float> p3(w, h, true);
    p3.src.fill([&](int64_t, int64_t, int) { return nan; });
    for (Form f : mmtest::kAllForms)
      for (unsigned given : kSearchSets) {
        const Result r = (mmtest::threeChannel(f) ? p3 : p).run(f, 2, given);
        if (!mmtest::threeChannel(f)) continue;
        EXPECT_EQ(r.status, StatusNoError);
        if (given & 4u) {
          EXPECT_GE(r.minIndex.x, 0);
          EXPECT_LT(r.minIndex.x, w);
          EXPECT_GE(r.minIndex.y, 0);
          EXPECT_LT(r.minIndex.y, h);
        }
      }
  }
}

// ---- early stops --------------------------------------------------------------------------------
// A search that stops after the row in which its extreme reaches the end of
// the range never reads the rows after it: the call's height passes the
// plane, whose next row would lie in the guard page.
template <typename T>
void stopsEarly() {
  const T top = std::numeric_limits<T>::max();
  for (bool three : {false, true}) {
    Planes<T> p(40, 4, three, 0, 0);
    p.src.fill([](int64_t x, int64_t y, int) { return 50 + (x + y) % 9; });
    // Every channel's 0 first in row 3, at column 5; its 255 / 65535 in row 2.
    for (int c = 1; c <= 3; ++c) {
      p.at(5, 3, c) = 0;
      p.at(30, 3, c) = 0;
      p.at(12, 2, c) = top;
    }
    const ImageSize taller = {40, 6};
    const Form f = three ? Form::C3CR : Form::C1R;
    for (unsigned given : {1u, 3u, 4u, 5u, 7u, 15u}) {
      // The three-channel 8u min-and-max kernel reads every row.
      if (three && sizeof(T) == 1 && given == 3u) continue;
      Result r = mmtest::untouched();
      EXPECT_EQ(mmtest::call(f, p.src.data(), p.src.step32(), nullptr, 0, taller, 2,
                             mmtest::outputsOf(r, given)),
                StatusNoError);
      if (given & 1u) EXPECT_EQ(r.min, 0.0f);
      if (given & 4u) EXPECT_TRUE(mmtest::samePoint(r.minIndex, ImagePoint{5, 3}));
    }
  }
}

TEST(MinMaxValues, SearchesStopAtTheEndsOfTheRange) {
  stopsEarly<uint8_t>();
  stopsEarly<uint16_t>();
}

}  // namespace
