// Motion history update: the per-pixel rule on worked values (threshold
// edges, signed zeros, denormal and NaN silhouettes, NaN history), a sweep
// against a plain reference, check order, and OpenCV's
// motempl::updateMotionHistory as a peer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"
#include "pixel_rows_test_support.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/optflow/motempl.hpp>
#endif

namespace {

using oxvtest::GuardedPlane;
using oxvtest::pixelrows::bitsOf;
using oxvtest::pixelrows::kNaN;

// A row's threshold is timestamp - duration. A non-zero silhouette yields the timestamp; otherwise
// a history below the threshold becomes +0.0 and anything else stays as it was.
struct Pixel {
  const char* what;
  float silhouette;  // as a 32f silhouette
  float history;
  float timestamp, duration;
  float expected;
};

// One 32f pixel placed among others (so both kernels and the tail meet it).
TEST(MotionHistory, WorkedValues) {
  // The smallest positive float still compares unequal to zero, so it counts as set. Arithmetic
  // that treats denormals as zero would lose it.
  const float denormal = std::numeric_limits<float>::denorm_min();
  // With timestamp 1 and duration 4 the threshold is -3, so -5 is cleared and -2 stays. A NaN on
  // either side makes the less-than test false, which is why NaN history and a NaN threshold both
  // keep the old value.
  const Pixel rows[] = {
      {"set writes the timestamp", 1.0f, 3.0f, 10.0f, 2.0f, 10.0f},
      {"duration 0: below the timestamp cleared", 0.0f, 9.5f, 10.0f, 0.0f, 0.0f},
      {"duration 0: the timestamp kept", 0.0f, 10.0f, 10.0f, 0.0f, 10.0f},
      {"equal to the threshold kept", 0.0f, 8.0f, 10.0f, 2.0f, 8.0f},
      {"just below the threshold cleared", 0.0f, std::nextafter(8.0f, 0.0f), 10.0f, 2.0f, 0.0f},
      {"negative threshold clears lower values", 0.0f, -5.0f, 1.0f, 4.0f, 0.0f},
      {"negative threshold keeps higher values", 0.0f, -2.0f, 1.0f, 4.0f, -2.0f},
      {"-0.0 silhouette is not set", -0.0f, 9.0f, 10.0f, 5.0f, 9.0f},
      {"denormal silhouette is set", denormal, 1.0f, 10.0f, 5.0f, 10.0f},
      {"NaN silhouette is set", kNaN, 1.0f, 10.0f, 5.0f, 10.0f},
      {"infinite silhouette is set", -std::numeric_limits<float>::infinity(), 1.0f, 10.0f, 5.0f,
       10.0f},
      {"NaN history kept", 0.0f, kNaN, 10.0f, 5.0f, kNaN},
      {"NaN threshold keeps", 0.0f, 1.0f, 10.0f, kNaN, 1.0f},
      {"-0.0 duration", 0.0f, 9.0f, 10.0f, -0.0f, 0.0f},
  };
  for (const bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Pixel& p : rows) {
      // In a row of 19, index 18 lies past the last whole group of 4, 8 or 16 pixels, while 0 lies
      // at the start of the first.
      for (const int at : {0, 5, 18}) {
        SCOPED_TRACE(testing::Message() << p.what << " at " << at << " vector " << vector);
        std::vector<float> sil(19, 0.0f), mhi(19, 7.0f);
        sil[at] = p.silhouette;
        mhi[at] = p.history;
        // The step is in bytes: 19 floats take 76, so the row has no padding.
        ASSERT_EQ(oxviUpdateMotionHistory_32f_C1IR(sil.data(), 76, mhi.data(), 76, {19, 1},
                                                   p.timestamp, p.duration),
                  StatusNoError);
        // NaN compares unequal even to itself and its payload is not part of the rule, so it is
        // only tested for being NaN. Other results are compared by bits, because +0.0 == -0.0
        // would hide a wrong sign on a cleared pixel.
        if (std::isnan(p.expected))
          EXPECT_TRUE(std::isnan(mhi[at]));
        else
          EXPECT_EQ(bitsOf(mhi[at]), bitsOf(p.expected));
      }
    }
  }
  // -0.0 history outside the silhouette stays -0.0 (not below +0.0).
  float sil = 0.0f, mhi = -0.0f;
  ASSERT_EQ(oxviUpdateMotionHistory_32f_C1IR(&sil, 4, &mhi, 4, {1, 1}, 1.0f, 1.0f), StatusNoError);
  EXPECT_EQ(bitsOf(mhi), bitsOf(-0.0f));
  // 16u 0x8000 and 8u 1 count as set.
  uint16_t s16 = 0x8000;
  // 0x8000 is negative when read as a signed 16-bit value, so a signed greater-than-zero test
  // would take it for unset. Both histories start at 0, below the thresholds 3 and 4, so an unset
  // pixel would leave 0 rather than 4 or 5.
  uint8_t s8 = 1;
  float h16 = 0, h8 = 0;
  ASSERT_EQ(oxviUpdateMotionHistory_16u32f_C1IR(&s16, 2, &h16, 4, {1, 1}, 4.0f, 1.0f),
            StatusNoError);
  ASSERT_EQ(oxviUpdateMotionHistory_8u32f_C1IR(&s8, 1, &h8, 4, {1, 1}, 5.0f, 1.0f),
            StatusNoError);
  EXPECT_EQ(h16, 4.0f);
  EXPECT_EQ(h8, 5.0f);
}

template <typename S>
S randomSilhouette(std::mt19937& rng) {
  if (rng() % 2) return S(0);
  // Gives -2 to 2, so negative silhouettes occur too. The cast comes before the subtraction
  // because the remainder is unsigned and would wrap below zero.
  if constexpr (std::is_same_v<S, float>) return static_cast<float>(rng() % 5) - 2.0f;
  return static_cast<S>(rng());
}

// Runs one entry point over the sizes and compares it with the scalar rule. The silhouette type S
// must match the one fn takes.
template <typename S, typename Fn>
void sweep(Fn fn) {
  // Each entry is width, height and extra pixels per row. For {33, 5, 3} an 8u silhouette has a
  // step of 36 bytes and the history one of 144.
  const int sizes[][3] = {{1, 1, 0}, {7, 3, 1}, {8, 2, 0}, {33, 5, 3}, {70, 2, 9}};
  std::mt19937 rng(2);
  oxvtest::pixelrows::forKernelsAndSizes(sizes, [&](int w, int h, int gap) {
    // The gap is counted in elements, so the step stays a multiple of the element size, as the 16u
    // and 32f silhouettes and the history require.
    GuardedPlane<S> sil(w, h, 1, static_cast<int>(sizeof(S)) * (w + gap));
    GuardedPlane<float> mhi(w, h, 1, 4 * (w + gap));
    sil.fill([&](int64_t, int64_t, int) { return randomSilhouette<S>(rng); });
    // Whole numbers 0 to 19 fall on both sides of the threshold 20 - 9 = 11: 10 is cleared, 11 is
    // kept. None equals the timestamp 20, so a written pixel can't be mistaken for a kept one.
    mhi.fill([&](int64_t, int64_t, int) { return static_cast<float>(rng() % 20); });
    const float ts = 20.0f, dur = 9.0f;
    // Must be computed before the call, which overwrites the history in place.
    std::vector<float> expected;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const float v = mhi.at(x, y);
        expected.push_back(sil.at(x, y) != 0 ? ts : (v < ts - dur ? 0.0f : v));
      }
    ASSERT_EQ(fn(sil.data(), sil.step32(), mhi.data(), mhi.step32(), ImageSize{w, h}, ts, dur),
              StatusNoError);
    EXPECT_EQ(mhi.pixels(), expected);
    EXPECT_TRUE(mhi.canariesIntact());
  });
}

TEST(MotionHistory, EverySilhouetteTypeMatchesTheRule) {
  sweep<uint8_t>(oxviUpdateMotionHistory_8u32f_C1IR);
  sweep<uint16_t>(oxviUpdateMotionHistory_16u32f_C1IR);
  sweep<float>(oxviUpdateMotionHistory_32f_C1IR);
}

TEST(MotionHistory, CheckOrder) {
  std::vector<uint8_t> sil(1024, 0);
  std::vector<float> mhi(256, 3.0f);
  const auto* s16 = reinterpret_cast<const uint16_t*>(sil.data());
  const auto* s32 = reinterpret_cast<const float*>(sil.data());
  float* m = mhi.data();
  const uint8_t* s8 = sil.data();
  struct Row {
    const char* what;
    StatusCode got, expected;
  };
  // Rows with two faults pin which check wins: null and size come before duration, a short step
  // before a misaligned one even when they are in different planes, and alignment before duration.
  // For {4, 2} a row needs 4 bytes in 8u, 8 in 16u and 16 in 32f. Durations of -0.0 and NaN pass,
  // since neither is less than zero.
  const Row rows[] = {
      {"null, negative duration",
       oxviUpdateMotionHistory_8u32f_C1IR(nullptr, 4, m, 16, {4, 2}, 1, -1), StatusNullPointer},
      {"null history", oxviUpdateMotionHistory_8u32f_C1IR(s8, 4, nullptr, 16, {4, 2}, 1, 1),
       StatusNullPointer},
      {"width 0, negative duration",
       oxviUpdateMotionHistory_8u32f_C1IR(s8, 4, m, 16, {0, 2}, 1, -1), StatusSizeError},
      {"8u odd silhouette step", oxviUpdateMotionHistory_8u32f_C1IR(s8, 5, m, 16, {4, 2}, 1, 1),
       StatusNoError},
      {"8u short silhouette", oxviUpdateMotionHistory_8u32f_C1IR(s8, 3, m, 16, {4, 2}, 1, 1),
       StatusStepError},
      {"8u short history", oxviUpdateMotionHistory_8u32f_C1IR(s8, 4, m, 15, {4, 2}, 1, 1),
       StatusStepError},
      {"8u history misaligned", oxviUpdateMotionHistory_8u32f_C1IR(s8, 4, m, 18, {4, 2}, 1, -1),
       StatusStepAlignmentError},
      {"16u odd silhouette", oxviUpdateMotionHistory_16u32f_C1IR(s16, 9, m, 16, {4, 2}, 1, 1),
       StatusStepAlignmentError},
      {"16u odd silhouette, short history",
       oxviUpdateMotionHistory_16u32f_C1IR(s16, 9, m, 12, {4, 2}, 1, 1), StatusStepError},
      {"16u short silhouette", oxviUpdateMotionHistory_16u32f_C1IR(s16, 7, m, 16, {4, 2}, 1, 1),
       StatusStepError},
      {"32f silhouette 4w + 2", oxviUpdateMotionHistory_32f_C1IR(s32, 18, m, 16, {4, 2}, 1, 1),
       StatusStepAlignmentError},
      {"negative duration", oxviUpdateMotionHistory_32f_C1IR(s32, 16, m, 16, {4, 2}, 1, -1e-30f),
       StatusOutOfRange},
      {"-0.0 duration", oxviUpdateMotionHistory_32f_C1IR(s32, 16, m, 16, {4, 2}, 1, -0.0f),
       StatusNoError},
      {"NaN duration", oxviUpdateMotionHistory_32f_C1IR(s32, 16, m, 16, {4, 2}, 1, kNaN),
       StatusNoError},
      {"silhouette sharing the history's bytes",
       oxviUpdateMotionHistory_8u32f_C1IR(reinterpret_cast<const uint8_t*>(m), 16, m, 16, {4, 2},
                                          1, 1),
       StatusInPlaceNotSupported},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
}

// A 32f silhouette that is the history plane itself: set pixels (non-zero
// history) take the timestamp, zero ones are below the threshold and become +0.0.
TEST(MotionHistory, SilhouetteIsTheHistory) {
  // Each pixel is both input and output, so it has to be read as silhouette before it is written.
  // The 9 is above the threshold 7 - 1 = 6 but still becomes 7, because being set takes
  // precedence.
  std::vector<float> m = {0.0f, 3.0f, -0.0f, 5.0f, 0.0f, 1.0f, 2.0f, 0.0f, 9.0f};
  ASSERT_EQ(oxviUpdateMotionHistory_32f_C1IR(m.data(), 12, m.data(), 12, {3, 3}, 7.0f, 1.0f),
            StatusNoError);
  const std::vector<float> expected = {0, 7, 0, 7, 0, 7, 7, 0, 7};
  // Float equality treats -0.0 and +0.0 as the same, so the sign needs the separate bit check that
  // follows.
  EXPECT_EQ(m, expected);
  EXPECT_EQ(bitsOf(m[2]), 0u);  // -0.0 below the threshold 6: cleared to +0.0
}

#ifdef OXV_HAVE_OPENCV
// Both histories are carried through six frames, so a difference in one frame would feed into the
// next.
TEST(MotionHistory, AgreesWithOpenCV) {
  const int w = 61, h = 9;
  cv::RNG rng(8);
  cv::Mat mhi(h, w, CV_32F), sil(h, w, CV_8U);
  rng.fill(mhi, cv::RNG::UNIFORM, 0.0, 10.0);
  // A deep copy is needed: plain Mat assignment shares the pixels, and the two updates would then
  // work on the same history.
  cv::Mat ours = mhi.clone();
  for (int frame = 0; frame < 6; ++frame) {
    // The upper bound is exclusive for integers, so the silhouette holds only 0 and 1.
    rng.fill(sil, cv::RNG::UNIFORM, 0, 2);
    // The threshold rises from 7 to 12 over the frames, so pixels set in one frame expire later:
    // those stamped 10 are cleared at 14, when the threshold is 11, unless set again.
    const double ts = 10.0 + frame;
    cv::motempl::updateMotionHistory(sil, mhi, ts, 3.0);
    ASSERT_EQ(oxviUpdateMotionHistory_8u32f_C1IR(sil.ptr(), static_cast<int>(sil.step),
                                                 ours.ptr<float>(), static_cast<int>(ours.step),
                                                 {w, h}, static_cast<float>(ts), 3.0f),
              StatusNoError);
    ASSERT_EQ(cv::norm(ours, mhi, cv::NORM_INF), 0.0) << frame;
  }
}
#endif

}  // namespace
