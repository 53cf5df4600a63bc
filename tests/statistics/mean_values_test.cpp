// Worked values and edges of the mean and standard-deviation exports, with
// the plain and (where the processor has them) the vector kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "mean_test_support.h"
#include "mxcsr.h"
#include "statistics/mean_kernels.h"

namespace {

using mstest::Form;
using mstest::kernelChoices;
using mstest::Planes;

std::string trace(const char* type, Form f, const char* what, bool vector) {
  return std::string(type) + " " + mstest::name(f) + " " + what + (vector ? " vector" : " plain");
}

template <typename T>
mstest::MeanSd runMeanStdDev(Form f, Planes<T>& p, int coi) {
  mstest::MeanSd out{-1.0, -1.0};
  EXPECT_EQ(mstest::callMeanStdDev(f, p.src.data(), p.src.step32(), p.mask.data(), p.mask.step32(),
                                   p.roi(), coi, &out.mean, &out.sd),
            0);
  EXPECT_TRUE(p.src.canariesIntact());
  return out;
}

template <typename T>
double runMean(Form f, Planes<T>& p, int coi) {
  double out = -1.0;
  EXPECT_EQ(mstest::callMean(f, p.src.data(), p.src.step32(), p.mask.data(), p.mask.step32(),
                             p.roi(), coi, &out),
            0);
  return out;
}

// Planes whose visited channel holds `value` and whose other channels hold
// `other`, every mask byte selecting (1, 128 and 255 in turn).
template <typename T>
Planes<T> constantPlanes(Form f, int w, int h, T value, T other, int coi) {
  Planes<T> p(w, h, mstest::channels(f), 3 * int64_t(sizeof(T)), 7);
  p.src.fill([&](int64_t, int64_t, int c) {
    return !mstest::threeChannel(f) || c == coi - 1 ? value : other;
  });
  const uint8_t on[3] = {1, 128, 255};
  p.mask.fill([&](int64_t x, int64_t y, int) { return on[(x + y) % 3]; });
  return p;
}

// ---- worked values ------------------------------------------------------------------------------
struct Worked {
  const char* what;
  int w, h;
  double value;
  double mean, sd;  // sd: 8u and 16u; the 32f forms end with 0 (see below)
};

// mean = S1 (1/n) and sd = sqrt(|var|): 49 ones give a mean one step below 1
// and a deviation from the rounding of 1/49; 75 sevens a mean one step above
// 7 and a variance of -1.2434497875801753e-14, whose absolute value is taken.
const Worked kWorked[] = {
    {"7 x 7 ones", 7, 7, 1.0, 0.9999999999999999, 1.0536712127723507e-08},
    {"75 sevens, 15 x 5", 15, 5, 7.0, 7.000000000000001, 1.1151007970493857e-07},
    {"75 sevens in one row", 75, 1, 7.0, 7.000000000000001, 1.1151007970493857e-07},
    {"75 sevens in one column", 1, 75, 7.0, 7.000000000000001, 1.1151007970493857e-07},
    {"one pixel", 1, 1, 200.0, 200.0, 0.0},
};

template <typename T>
void workedValues() {
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Worked& k : kWorked) {
      for (Form f : mstest::kAllForms) {
        SCOPED_TRACE(trace(mstest::typeName<T>(), f, k.what, vector));
        for (int coi : {1, 2, 3}) {
          if (!mstest::threeChannel(f) && coi != 1) continue;
          Planes<T> p = constantPlanes<T>(f, k.w, k.h, T(k.value), T(99), coi);
          const mstest::MeanSd r = runMeanStdDev(f, p, coi);
          EXPECT_EQ(r.mean, k.mean);
          // 32f: the deviation is small against the mean, so the second pass
          // sums the squared deviations from the mean rounded to float: zeros.
          EXPECT_EQ(r.sd, (std::is_same_v<T, float> ? 0.0 : k.sd));
          if (mstest::masked(f)) EXPECT_EQ(runMean(f, p, coi), k.value);
        }
      }
    }
  }
}

TEST(MeanValues, Worked8u) { workedValues<uint8_t>(); }
TEST(MeanValues, Worked16u) { workedValues<uint16_t>(); }
TEST(MeanValues, Worked32f) { workedValues<float>(); }

// One 32f pixel of 0.1f: S2 is its single-precision square, so the first
// pass gives a deviation of 2.0243071175351937e-05; the second pass mends it to 0.
TEST(MeanValues, OnePixelOfOneTenth) {
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (Form f : mstest::kAllForms) {
      SCOPED_TRACE(trace("32f", f, "0.1", vector));
      Planes<float> p = constantPlanes<float>(f, 1, 1, 0.1f, 5.0f, 3);
      const oxv::stats::Region region{p.src.data(), p.src.step(),
                                      mstest::masked(f) ? p.mask.data() : nullptr,
                                      p.mask.step(), 1, 1, mstest::threeChannel(f) ? 2 : 0};
      oxv::stats::SumsOfSquares s;
      switch (f) {
        case Form::C1R: s = oxv::stats::sumAndSquares_32f_C1R(region); break;
        case Form::C3CR: s = oxv::stats::sumAndSquares_32f_C3CR(region); break;
        case Form::C1MR: s = oxv::stats::sumAndSquares_32f_C1MR(region); break;
        default: s = oxv::stats::sumAndSquares_32f_C3CMR(region); break;
      }
      EXPECT_EQ(s.s1, double(0.1f));
      EXPECT_EQ(s.s2, double(0.1f * 0.1f));
      const mstest::MeanSd first = mstest::ref::formulas(s.s1, s.s2, 1, f == Form::C3CR);
      EXPECT_EQ(first.sd, 2.0243071175351937e-05);
      const mstest::MeanSd r = runMeanStdDev(f, p, 3);
      EXPECT_EQ(r.mean, double(0.1f));
      EXPECT_EQ(r.sd, 0.0);
    }
  }
}

// A one-pixel 8u or 16u region has a deviation of exactly 0; all-255 and
// all-65535 regions have exact means at any size.
TEST(MeanValues, FullScaleRegions) {
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (Form f : mstest::kAllForms) {
      for (auto [w, h] : {std::pair{1, 1}, {33, 3}, {64, 2}, {97, 5}, {1000, 7}}) {
        SCOPED_TRACE(trace("8u/16u", f, "full scale", vector) + " " + std::to_string(w) + "x" +
                     std::to_string(h));
        Planes<uint8_t> p8 = constantPlanes<uint8_t>(f, w, h, 255, 0, 2);
        Planes<uint16_t> p16 = constantPlanes<uint16_t>(f, w, h, 65535, 0, 2);
        if (mstest::masked(f)) {
          EXPECT_EQ(runMean(f, p8, 2), 255.0);
          EXPECT_EQ(runMean(f, p16, 2), 65535.0);
        }
        const int64_t n = int64_t(w) * h;
        const mstest::MeanSd want8 = mstest::ref::formulas(255.0 * n, 65025.0 * n, n);
        const mstest::MeanSd want16 = mstest::ref::formulas(65535.0 * n, 4294836225.0 * n, n);
        const mstest::MeanSd r8 = runMeanStdDev(f, p8, 2), r16 = runMeanStdDev(f, p16, 2);
        EXPECT_EQ(r8.mean, want8.mean);
        EXPECT_EQ(r8.sd, want8.sd);
        EXPECT_EQ(r16.mean, want16.mean);
        EXPECT_EQ(r16.sd, want16.sd);
        if (n == 1) {
          EXPECT_EQ(r8.sd, 0.0);
          EXPECT_EQ(r16.sd, 0.0);
        }
      }
    }
  }
}

// ---- empty masks -----------------------------------------------------------------------------------
template <typename T>
void emptyMasks() {
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (Form f : mstest::kMaskedForms) {
      for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {16, 2}, {40, 5}, {33, 1}}) {
        SCOPED_TRACE(trace(mstest::typeName<T>(), f, "empty mask", vector));
        Planes<T> p(w, h, mstest::channels(f), 0, 3);
        p.src.fill([](int64_t x, int64_t, int) { return T(x + 1); });
        if constexpr (std::is_same_v<T, float>)
          p.src.at(0, 0) = std::numeric_limits<float>::quiet_NaN();
        p.mask.fill([](int64_t, int64_t, int) { return 0; });
        EXPECT_EQ(runMean(f, p, 1), 0.0);
        const mstest::MeanSd r = runMeanStdDev(f, p, 1);
        EXPECT_EQ(r.mean, 0.0);
        EXPECT_FALSE(std::signbit(r.mean));
        EXPECT_EQ(r.sd, 0.0);
      }
    }
  }
}

TEST(MeanValues, EmptyMask8u) { emptyMasks<uint8_t>(); }
TEST(MeanValues, EmptyMask16u) { emptyMasks<uint16_t>(); }
TEST(MeanValues, EmptyMask32f) { emptyMasks<float>(); }

// ---- masks, channels, special values ----------------------------------------------------------------
// A selected -0.0 gives +0.0 (every sum starts at +0.0); NaN and infinity
// under a zero mask byte change nothing; a selected NaN makes both results NaN.
TEST(MeanValues, SpecialFloats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (Form f : mstest::kAllForms) {
      for (int w : {1, 7, 8, 9, 16, 17, 24, 40}) {
        SCOPED_TRACE(trace("32f", f, "special", vector) + " width " + std::to_string(w));
        {
          Planes<float> p = constantPlanes<float>(f, w, 3, -0.0f, 5.0f, 2);
          const mstest::MeanSd r = runMeanStdDev(f, p, 2);
          EXPECT_EQ(r.mean, 0.0);
          EXPECT_FALSE(std::signbit(r.mean));
          EXPECT_EQ(r.sd, 0.0);
          if (mstest::masked(f)) {
            const double m = runMean(f, p, 2);
            EXPECT_EQ(m, 0.0);
            EXPECT_FALSE(std::signbit(m));
          }
        }
        if (mstest::masked(f)) {
          // Every pixel 2.5 but NaN and infinities at unselected pixels.
          Planes<float> p = constantPlanes<float>(f, w, 3, 2.5f, nan, 2);
          p.mask.fill([](int64_t x, int64_t y, int) { return (x + y) % 3 == 1 ? 0 : 255; });
          for (int64_t y = 0; y < 3; ++y)
            for (int64_t x = 0; x < w; ++x)
              if (p.mask.at(x, y) == 0) p.src.at(x, y, mstest::threeChannel(f) ? 1 : 0) = (x % 2) ? nan : -inf;
          int64_t n = 0;
          for (int64_t y = 0; y < 3; ++y)
            for (int64_t x = 0; x < w; ++x) n += p.mask.at(x, y) != 0;
          const mstest::MeanSd r = runMeanStdDev(f, p, 2);
          EXPECT_EQ(r.mean, mstest::ref::formulas(2.5 * n, 6.25 * n, n).mean);
          EXPECT_EQ(r.sd, 0.0);
          EXPECT_EQ(runMean(f, p, 2), 2.5);
          // The same NaN selected.
          p.mask.at(w - 1, 1) = 1;
          p.src.at(w - 1, 1, mstest::threeChannel(f) ? 1 : 0) = nan;
          const mstest::MeanSd withNan = runMeanStdDev(f, p, 2);
          EXPECT_TRUE(std::isnan(withNan.mean));
          EXPECT_TRUE(std::isnan(withNan.sd));
          EXPECT_TRUE(std::isnan(runMean(f, p, 2)));
        } else {
          Planes<float> p = constantPlanes<float>(f, w, 2, 1.5f, nan, 3);
          const mstest::MeanSd r = runMeanStdDev(f, p, 3);
          EXPECT_EQ(r.mean, mstest::ref::formulas(1.5 * 2 * w, 2.25 * 2 * w, 2 * w).mean)
              << "NaN in the other channels";
          EXPECT_EQ(r.sd, 0.0);
          p.src.at(w / 2, 1, mstest::threeChannel(f) ? 2 : 0) = nan;
          const mstest::MeanSd n = runMeanStdDev(f, p, 3);
          EXPECT_TRUE(std::isnan(n.mean));
          EXPECT_TRUE(std::isnan(n.sd));
        }
      }
    }
  }
}

// Mask bytes 1, 128 and 255 select alike; the channel of interest reads only
// its own channel.
template <typename T>
void masksAndChannels() {
  std::mt19937 rng(42);
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (Form f : mstest::kAllForms) {
      for (int w : {5, 16, 37, 70}) {
        SCOPED_TRACE(trace(mstest::typeName<T>(), f, "mask bytes and channels", vector));
        Planes<T> p(w, 4, mstest::channels(f), 8, 1);
        mstest::fillRandom(p.src, rng);
        mstest::fillMask(p.mask, rng, 0.4);
        const mstest::MeanSd a = runMeanStdDev(f, p, 2);
        const double am = mstest::masked(f) ? runMean(f, p, 2) : 0.0;
        // Other non-zero mask bytes; other values in channels 1 and 3.
        for (int64_t y = 0; y < 4; ++y)
          for (int64_t x = 0; x < w; ++x) {
            uint8_t& m = p.mask.at(x, y);
            if (m != 0) m = uint8_t(1 + (m * 7 + x) % 255);
            if (mstest::threeChannel(f)) {
              p.src.at(x, y, 0) = T(y + 3);
              p.src.at(x, y, 2) = T(x * 5);
            }
          }
        const mstest::MeanSd b = runMeanStdDev(f, p, 2);
        EXPECT_SAME_BITS(a.mean, b.mean);
        EXPECT_SAME_BITS(a.sd, b.sd);
        if (mstest::masked(f)) EXPECT_SAME_BITS(am, runMean(f, p, 2));
      }
    }
  }
}

TEST(MeanValues, MaskBytesAndChannel8u) { masksAndChannels<uint8_t>(); }
TEST(MeanValues, MaskBytesAndChannel16u) { masksAndChannels<uint16_t>(); }
TEST(MeanValues, MaskBytesAndChannel32f) { masksAndChannels<float>(); }

// ---- the 32f second pass --------------------------------------------------------------------------
// Mean 0 never runs the second pass: four tail values x, -x, y, -y whose
// first-pass squares (rounded alone) and second-pass squares (fused) sum to
// different values, found among a few candidates.
TEST(MeanValues, MeanZeroKeepsFirstPass) {
  Planes<float> p(4, 1, 1);
  const mstest::ref::View<float> view{&p.src, &p.mask, 1};
  bool found = false;
  for (int i = 1; i < 200 && !found; ++i)
    for (int j = i + 1; j < 200 && !found; ++j) {
      const float x = 1.0f + float(i) * 0x1p-13f, y = 3.0f + float(j) * 0x1p-12f;
      p.src.at(0, 0) = x;
      p.src.at(1, 0) = -x;
      p.src.at(2, 0) = y;
      p.src.at(3, 0) = -y;
      const mstest::ref::FloatSums s = mstest::ref::firstPass32f(view);
      const mstest::MeanSd first = mstest::ref::formulas(s.s1, s.s2, s.n);
      const double second = std::sqrt(mstest::ref::secondPass32f(view, 0.0f) / 4.0);
      if (first.mean == 0.0 && second != first.sd) found = true;
    }
  ASSERT_TRUE(found);
  const mstest::ref::FloatSums s = mstest::ref::firstPass32f(view);
  const mstest::MeanSd want = mstest::ref::formulas(s.s1, s.s2, s.n);
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    const mstest::MeanSd r = runMeanStdDev(Form::C1MR, p, 1);
    EXPECT_EQ(r.mean, 0.0);
    EXPECT_SAME_BITS(r.sd, want.sd);
  }
}

// The second pass takes the deviations from the mean rounded to float under
// the caller's rounding mode.  With u = 2^-23, eight pixels (one per lane, so
// every sum is exact), six of 1 and two of 1 + u have the mean 1 + u/4
// (m32 = 1 + u rounding up, else 1); two of 1 and six of 1 + u the mean
// 1 + 3u/4 (m32 = 1 rounding down or toward zero, else 1 + u).  The squared
// deviations sum to 2 u^2 or 6 u^2 accordingly.
TEST(MeanValues, SecondPassMeanRoundsUnderCallersMode) {
  const float one = 1.0f, next = 1.0f + 0x1p-23f;
  const double u2 = 0x1p-46;
  struct Row {
    oxvtest::RoundingMode mode;
    double lowT, highT;  // T for six ones, and for two ones
  };
  const Row rows[] = {
      {oxvtest::kRoundNearest, 2 * u2, 2 * u2},
      {oxvtest::kRoundDown, 2 * u2, 6 * u2},
      {oxvtest::kRoundUp, 6 * u2, 2 * u2},
      {oxvtest::kRoundTowardZero, 2 * u2, 6 * u2},
  };
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Row& r : rows) {
      const auto mxcsr = oxvtest::ScopedMxcsr::rounding(r.mode);
      for (Form f : mstest::kAllForms) {
        for (bool high : {false, true}) {
          SCOPED_TRACE(trace("32f", f, high ? "two ones" : "six ones", vector) + " mode " +
                       std::to_string(r.mode));
          Planes<float> p(8, 1, mstest::channels(f));
          const int64_t ones = high ? 2 : 6;
          p.src.fill([&](int64_t x, int64_t, int) { return (x * 5) % 8 < ones ? one : next; });
          const mstest::MeanSd got = runMeanStdDev(f, p, 1);
          EXPECT_SAME_BITS(got.sd, std::sqrt((high ? r.highT : r.lowT) / 8.0));
        }
      }
    }
  }
}

}  // namespace
