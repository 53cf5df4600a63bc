// Every export against the plain reference of mean_test_support.h, bit for
// bit: widths around the 8-pixel groups, the 16-pixel blocks and the vector
// lengths, steps wider than rows (odd for 8u), guarded planes, random masks,
// every channel of interest, every rounding mode for 32f, plain and vector
// kernels; heights that cross the block counter's moves of the masked 32f
// mean; rows wide enough to pass 32 bits in 32-bit integer lanes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "mean_test_support.h"
#include "mxcsr.h"

namespace {

using mstest::Form;
using mstest::kernelChoices;
using mstest::Planes;

// Data sets: wide-ranging values (the 32f first pass), and values close to
// their mean (the 32f second pass runs).
enum class Data { kSpread, kNarrow };

template <typename T>
void fillData(Planes<T>& p, std::mt19937& rng, Data data) {
  if constexpr (std::is_same_v<T, float>) {
    if (data == Data::kNarrow) {
      std::uniform_real_distribution<float> u(-1.0f, 1.0f);
      const float base = 100.0f + float(rng() % 1000);
      p.src.fill([&](int64_t, int64_t, int) { return base + u(rng) * 3.0f; });
      return;
    }
  } else if (data == Data::kNarrow) {
    const uint32_t base = rng() % 200;
    p.src.fill([&](int64_t, int64_t, int) { return T(base + rng() % 8); });
    return;
  }
  mstest::fillRandom(p.src, rng);
}

struct Case {
  int w, h;
  int64_t pad;      // source step minus row bytes
  int64_t maskPad;  // mask step minus width
  Data data;
};

template <typename T>
std::vector<Case> cases() {
  std::vector<Case> t;
  const int widths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 47, 48, 63, 64, 65, 100};
  const int64_t e = sizeof(T);
  int i = 0;
  for (int w : widths)
    for (int h : {1, 2, 3, 6}) {
      const int64_t pad = (i % 3 == 0) ? 0 : (i % 3 == 1) ? e : 5 * e + (e == 1 ? 2 : 0);
      t.push_back({w, h, pad, int64_t(i % 4 == 3 ? 0 : 3), i % 2 ? Data::kNarrow : Data::kSpread});
      ++i;
    }
  return t;
}

template <typename T>
std::vector<uint32_t> roundingModes() {
  if constexpr (std::is_same_v<T, float>) {
    return {oxvtest::kRoundNearest, oxvtest::kRoundDown, oxvtest::kRoundUp, oxvtest::kRoundTowardZero};
  } else {
    return {oxvtest::kRoundNearest};
  }
}

template <typename T>
void checkCase(Form f, Planes<T>& p, int coi, const std::string& what) {
  const mstest::ref::View<T> view = mstest::viewOf(p, f, coi);
  const mstest::MeanSd want = mstest::ref::meanStdDev(view);
  mstest::MeanSd got{-1.0, -1.0};
  ASSERT_EQ(mstest::callMeanStdDev(f, p.src.data(), p.src.step32(), p.mask.data(), p.mask.step32(),
                                   p.roi(), coi, &got.mean, &got.sd),
            0)
      << what;
  EXPECT_SAME_BITS(got.mean, want.mean) << what;
  EXPECT_SAME_BITS(got.sd, want.sd) << what;
  if (mstest::masked(f)) {
    double m = -1.0;
    ASSERT_EQ(mstest::callMean(f, p.src.data(), p.src.step32(), p.mask.data(), p.mask.step32(),
                               p.roi(), coi, &m),
              0);
    EXPECT_SAME_BITS(m, mstest::ref::mean(view)) << what;
  }
}

template <typename T>
void againstReference() {
  std::mt19937 rng(7 + sizeof(T));
  for (uint32_t mode : roundingModes<T>()) {
    const auto mxcsr = oxvtest::ScopedMxcsr::rounding(oxvtest::RoundingMode(mode));
    for (bool vector : kernelChoices()) {
      oxv::simd::ScopedKernelChoice choice(vector);
      int coi = 0;
      for (const Case& c : cases<T>()) {
        for (Form f : mstest::kAllForms) {
          coi = coi % 3 + 1;
          Planes<T> p(c.w, c.h, mstest::channels(f), c.pad, c.maskPad);
          fillData(p, rng, c.data);
          mstest::fillMask(p.mask, rng, 0.5);
          const std::string what = std::string(mstest::typeName<T>()) + " " + mstest::name(f) + " " +
                                   std::to_string(c.w) + "x" + std::to_string(c.h) + " pad " +
                                   std::to_string(c.pad) + " coi " + std::to_string(coi) +
                                   " mode " + std::to_string(mode) + (vector ? " vector" : " plain");
          checkCase(f, p, coi, what);
          EXPECT_TRUE(p.src.canariesIntact()) << what;
        }
      }
    }
  }
}

TEST(MeanReference, Exports8u) { againstReference<uint8_t>(); }
TEST(MeanReference, Exports16u) { againstReference<uint16_t>(); }
TEST(MeanReference, Exports32f) { againstReference<float>(); }

// The masked 32f mean moves its partial sums after the 241st 16-pixel block
// and every 240 blocks after it, counted over the whole call; a single group
// per row (w mod 16 >= 8) adds 1 untested and moves them earlier.  The data
// are checked to tell the right counter from one off by two.
TEST(MeanReference, BlockCounterMoves) {
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{16, 240}, {16, 241}, {16, 242}, {16, 243}, {16, 481}, {16, 482},
                          {24, 159}, {24, 160}, {24, 161}, {24, 162}, {24, 321}, {40, 97},
                          {40, 98},  {32, 121}, {15, 300}, {8, 500},  {56, 70}};
  std::mt19937 rng(99);
  int sensitive = 0;
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Shape& s : shapes) {
      for (Form f : mstest::kMaskedForms) {
        Planes<float> p(s.w, s.h, mstest::channels(f), 4, 1);
        mstest::fillRandom(p.src, rng);
        mstest::fillMask(p.mask, rng, 0.2);
        const auto view = mstest::viewOf(p, f, 3);
        const std::string what = std::string(mstest::name(f)) + " " + std::to_string(s.w) + "x" +
                                 std::to_string(s.h) + (vector ? " vector" : " plain");
        const double want = mstest::ref::meanOf(mstest::ref::maskedSum32f(view));
        if (!mstest::sameBits(want, mstest::ref::meanOf(mstest::ref::maskedSum32f(view, 478))) ||
            !mstest::sameBits(want, mstest::ref::meanOf(mstest::ref::maskedSum32f(view, 482))))
          ++sensitive;
        double got = -1.0;
        ASSERT_EQ(mstest::callMean(f, p.src.data(), p.src.step32(), p.mask.data(), p.mask.step32(),
                                   p.roi(), 3, &got),
                  0);
        EXPECT_SAME_BITS(got, want) << what;
      }
    }
  }
  // Most shapes that reach the counter tell a move two blocks early or late.
  EXPECT_GE(sensitive, 10 * int(kernelChoices().size()));
}

// The lane map of the C3C forms: lane k of a group takes pixel g + 3k mod 8,
// and lanes j and j + 4 meet in double lane j.  Two rows of eight pixels,
// channel 2 holding 2^53 at pixel 2 of row 0, then 1 at pixel 2 and -2^53 at
// pixel 6 of row 1: pixel 2 lies in lane 6 and pixel 6 in lane 2, so double
// lane 2 becomes (2^53 + 1) - 2^53 = 0 (pixels in lane order would give
// (2^53 - 2^53) + 1 = 1 and a mean of 1/16).
TEST(MeanReference, ChannelLaneMap) {
  const float big = 0x1p53f;
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (Form f : {Form::C3CR, Form::C3CMR}) {
      Planes<float> p(8, 2, 3, 12, 0);
      p.src.fill([](int64_t x, int64_t y, int c) { return c == 1 ? 0.0f : float(x * 7 + y * 11); });
      p.src.at(2, 0, 1) = big;
      p.src.at(2, 1, 1) = 1.0f;
      p.src.at(6, 1, 1) = -big;
      mstest::MeanSd got{-1.0, -1.0};
      ASSERT_EQ(mstest::callMeanStdDev(f, p.src.data(), p.src.step32(), p.mask.data(),
                                       p.mask.step32(), p.roi(), 2, &got.mean, &got.sd),
                0);
      EXPECT_SAME_BITS(got.mean, 0.0) << mstest::name(f) << (vector ? " vector" : " plain");
      checkCase(f, p, 2, std::string("lane map ") + mstest::name(f));
    }
  }
}

// Rows whose integer sums pass 32 bits in 32-bit lanes (8u squares from
// about 2^19 pixels, 16u values from about 2^18): every sum stays exact.
TEST(MeanReference, WideIntegerRows) {
#ifdef OXV_SANITIZE_BUILD
  const int w8 = (1 << 20) + 37, w16 = 600001;
#else
  const int w8 = (1 << 21) + 37, w16 = 1200001;
#endif
  for (bool vector : kernelChoices()) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (Form f : {Form::C1R, Form::C1MR, Form::C3CR}) {
      for (bool full : {true, false}) {
        std::mt19937 rng(3);
        {
          Planes<uint8_t> p(mstest::threeChannel(f) ? w8 / 3 : w8, 2, mstest::channels(f));
          if (full) p.src.fill([](int64_t, int64_t, int) { return 255; });
          else mstest::fillRandom(p.src, rng);
          checkCase(f, p, 3, std::string("8u wide ") + mstest::name(f));
        }
        {
          Planes<uint16_t> p(mstest::threeChannel(f) ? w16 / 3 : w16, 2, mstest::channels(f));
          if (full) p.src.fill([](int64_t, int64_t, int) { return 65535; });
          else mstest::fillRandom(p.src, rng);
          checkCase(f, p, 1, std::string("16u wide ") + mstest::name(f));
        }
      }
    }
  }
}

}  // namespace
