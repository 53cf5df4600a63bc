// Absolute differences: worked values (signed zeros, infinities, NaN,
// clamped constants), every form against a plain reference across sizes,
// steps and kernels, check order, in place, and cv::absdiff as a peer.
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
#include <opencv2/core.hpp>
#endif

namespace {

using oxvtest::GuardedPlane;
using oxvtest::pixelrows::bitsOf;
using oxvtest::pixelrows::kNaN;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The by-value arguments themselves serve as 1 x 1 planes with a 4-byte step. d starts at 0, so a
// refused call fails the status check here and hands 0 to the caller's own check.
float absDiff32f(float a, float b) {
  float d = 0;
  EXPECT_EQ(oxviAbsDiff_32f_C1R(&a, 4, &b, 4, &d, 4, {1, 1}), StatusNoError);
  return d;
}
float absDiffC32f(float a, float c) {
  float d = 0;
  EXPECT_EQ(oxviAbsDiffC_32f_C1R(&a, 4, &d, 4, {1, 1}, c), StatusNoError);
  return d;
}

TEST(AbsDiff, WorkedValues) {
  // The same answers are required under both kernel settings, so the edge cases below cannot
  // differ between the two paths.
  for (const bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    // Each pair appears in both orders, so a subtraction that wraps or stops at 0 would show: 3 -
    // 250 wraps to 9 in 8 bits, while the distance is 247.
    uint8_t a8[2] = {3, 250}, b8[2] = {250, 3}, d8[2];
    ASSERT_EQ(oxviAbsDiff_8u_C1R(a8, 2, b8, 2, d8, 2, {2, 1}), StatusNoError);
    EXPECT_EQ(d8[0], 247);
    EXPECT_EQ(d8[1], 247);
    uint16_t a16[2] = {0, 65535}, b16[2] = {65535, 0}, d16[2];
    ASSERT_EQ(oxviAbsDiff_16u_C1R(a16, 4, b16, 4, d16, 4, {2, 1}), StatusNoError);
    EXPECT_EQ(d16[0], 65535);
    EXPECT_EQ(d16[1], 65535);

    // The bits of kNaN with the sign cleared. Taking the absolute value of -kNaN may change its
    // sign bit but not its payload, so exactly this pattern is expected below.
    const uint32_t nanBits = bitsOf(kNaN) & 0x7FFFFFFFu;
    // -0.0 - 0.0 is -0.0, so the absolute value still has a sign to clear. The bits are compared
    // because == accepts either zero.
    EXPECT_EQ(bitsOf(absDiff32f(-0.0f, 0.0f)), 0u);
    EXPECT_EQ(bitsOf(absDiff32f(0.0f, -0.0f)), 0u);
    // The NaN that x86 produces for inf - inf has its sign bit set, so a clear bit 31 shows that
    // the sign is removed after the subtraction.
    EXPECT_EQ(bitsOf(absDiff32f(kInf, kInf)) >> 31, 0u);
    EXPECT_TRUE(std::isnan(absDiff32f(kInf, kInf)));
    EXPECT_EQ(bitsOf(absDiff32f(-kNaN, 1.0f)), nanBits);
    // The exact distance 6e38 lies above the largest float, about 3.4e38, so the result overflows
    // to infinity.
    EXPECT_EQ(absDiff32f(3.0e38f, -3.0e38f), kInf);
    EXPECT_EQ(absDiff32f(1.5f, 4.0f), 2.5f);
    EXPECT_TRUE(std::isnan(absDiffC32f(2.0f, kNaN)));
    EXPECT_EQ(bitsOf(absDiffC32f(2.0f, -kNaN)) >> 31, 0u);
    EXPECT_EQ(absDiffC32f(-7.0f, kInf), kInf);
    EXPECT_EQ(absDiffC32f(7.0f, -kInf), kInf);
    EXPECT_EQ(absDiffC32f(1.0f, 3.5f), 2.5f);
  }
}

// The integer constants clamp to the type's range.
TEST(AbsDiff, ConstantsClamp) {
  // value is the constant handed to the library, effective the one the result must be built on
  // once value has been brought into the pixel type's range.
  struct Row {
    int32_t value;
    int32_t effective;
  };
  const Row rows8[] = {{-7, 0}, {-5, 0}, {0, 0}, {100, 100}, {255, 255}, {300, 255}, {1000, 255}};
  const Row rows16[] = {{-1, 0}, {7, 7}, {65535, 65535}, {70000, 65535}, {INT32_MAX, 65535}};
  // 37 is odd, so full vectors alone cannot cover the row and its last pixels need separate
  // treatment.
  std::vector<uint8_t> s8(37);
  std::vector<uint16_t> s16(37);
  // The largest values are 36 * 7 = 252 and 36 * 1811 = 65196, so neither ramp wraps and each
  // spans nearly the whole range of its type.
  for (size_t i = 0; i < s8.size(); ++i) s8[i] = static_cast<uint8_t>(i * 7), s16[i] = i * 1811;
  for (const bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const Row& r : rows8) {
      std::vector<uint8_t> d(37);
      ASSERT_EQ(oxviAbsDiffC_8u_C1R(s8.data(), 37, d.data(), 37, {37, 1}, r.value), StatusNoError);
      // The pixel is promoted to int, so the difference may be negative before std::abs. For the
      // constant 300 and pixel 7 the answer is 255 - 7 = 248; a constant cut to 8 bits would be 44
      // and give 37.
      for (size_t i = 0; i < d.size(); ++i) ASSERT_EQ(d[i], std::abs(s8[i] - r.effective)) << r.value;
    }
    for (const Row& r : rows16) {
      std::vector<uint16_t> d(37);
      // Steps count bytes, so 37 pixels of 2 bytes make 74.
      ASSERT_EQ(oxviAbsDiffC_16u_C1R(s16.data(), 74, d.data(), 74, {37, 1}, r.value),
                StatusNoError);
      for (size_t i = 0; i < d.size(); ++i)
        ASSERT_EQ(d[i], std::abs(s16[i] - r.effective)) << r.value;
    }
  }
}

// Floats come from a bounded range, so their differences stay finite and can be compared with ==,
// which a NaN would fail. Integer types keep the low bits of the generator's output and so reach
// their whole range.
template <typename T>
T randomValue(std::mt19937& rng) {
  if constexpr (std::is_same_v<T, float>) {
    std::uniform_real_distribution<float> u(-1e4f, 1e4f);
    return u(rng);
  } else {
    return static_cast<T>(rng());
  }
}

// For unsigned types the smaller value is taken from the larger, so nothing wraps. For float one
// rounded subtraction loses its sign, which is exact, so the test can demand equality.
template <typename T>
T expectedDiff(T a, T b) {
  if constexpr (std::is_same_v<T, float>)
    return std::fabs(a - b);
  else
    return static_cast<T>(a > b ? a - b : b - a);
}

// Every form against |a - b| over odd widths, rows wider than the data and
// exact rows behind a guard page, with both kernels.
template <typename T, int channels, typename Fn, typename FnC>
void sweep(Fn two, FnC constant) {
  // Each entry is width, height and a gap counted in elements. Scaling the gap by the element size
  // keeps the 16u and 32f steps aligned: {33, 4, 16} for one-channel float gives 132 bytes of data
  // and a step of 196.
  const int sizes[][3] = {{1, 1, 0}, {5, 3, 3}, {31, 2, 0}, {33, 4, 16}, {130, 3, 5}};
  std::mt19937 rng(9);
  oxvtest::pixelrows::forKernelsAndSizes(sizes, [&](int w, int h, int gapUnits) {
    const int gap = gapUnits * static_cast<int>(sizeof(T));
    const int row = w * channels * static_cast<int>(sizeof(T));
    // b has twice the gap of a, so wherever the gap is not 0 the two sources differ in step, and a
    // form that used one step for both would read the wrong pixels.
    GuardedPlane<T> a(w, h, channels, row + gap), b(w, h, channels, row + 2 * gap),
        d(w, h, channels, row + gap), dc(w, h, channels);
    a.fill([&](int64_t, int64_t, int) { return randomValue<T>(rng); });
    b.fill([&](int64_t, int64_t, int) { return randomValue<T>(rng); });
    ASSERT_EQ(two(a.data(), a.step32(), b.data(), b.step32(), d.data(), d.step32(), ImageSize{w, h}),
              StatusNoError);
    const T c = randomValue<T>(rng);
    // The C3 sweep passes nullptr as constant, which cannot be called, so the call must be
    // discarded at compile time and not merely skipped.
    if constexpr (channels == 1)
      ASSERT_EQ(constant(a.data(), a.step32(), dc.data(), dc.step32(), ImageSize{w, h}, c),
                StatusNoError);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * channels; ++x) {
        ASSERT_EQ(d.row(y)[x], expectedDiff(a.row(y)[x], b.row(y)[x]));
        if constexpr (channels == 1) ASSERT_EQ(dc.row(y)[x], expectedDiff(a.row(y)[x], c));
      }
    EXPECT_TRUE(d.canariesIntact());
  });
}

TEST(AbsDiff, EveryFormMatchesTheDifference) {
  // The constant arrives as uint8_t and is therefore within range here; clamping is covered by
  // ConstantsClamp.
  sweep<uint8_t, 1>(oxviAbsDiff_8u_C1R,
                 [](const uint8_t* s, int ss, uint8_t* d, int ds, ImageSize r, uint8_t c) {
                   return oxviAbsDiffC_8u_C1R(s, ss, d, ds, r, c);
                 });
  sweep<uint8_t, 3>(oxviAbsDiff_8u_C3R, nullptr);
  sweep<uint16_t, 1>(oxviAbsDiff_16u_C1R,
                  [](const uint16_t* s, int ss, uint16_t* d, int ds, ImageSize r, uint16_t c) {
                    return oxviAbsDiffC_16u_C1R(s, ss, d, ds, r, c);
                  });
  sweep<float, 1>(oxviAbsDiff_32f_C1R, oxviAbsDiffC_32f_C1R);
}

// Rows with two faults at once pin the order of the checks: null pointer, then size, then step
// length, then step alignment. A row with a single fault shows that the check exists at all.
TEST(AbsDiff, CheckOrder) {
  std::vector<uint8_t> a(4096, 9), b(4096, 2), d(4096, 0);
  const uint8_t* pa = a.data();
  const uint8_t* pb = b.data();
  uint8_t* pd = d.data();
  struct Row {
    const char* what;
    StatusCode got, expected;
  };
  const auto* a16 = reinterpret_cast<const uint16_t*>(pa);
  const auto* b16 = reinterpret_cast<const uint16_t*>(pb);
  auto* d16 = reinterpret_cast<uint16_t*>(pd);
  const auto* a32 = reinterpret_cast<const float*>(pa);
  const auto* b32 = reinterpret_cast<const float*>(pb);
  auto* d32 = reinterpret_cast<float*>(pd);
  // The calls run while this table is being built, and the loop below just compares. Four 16u
  // pixels need 8 bytes, so steps 9, 8 and 6 are both odd and short, and the short one wins.
  // 800000000 C3 pixels would need 2400000000 bytes per row, above 2147483647, which is reported
  // as a size error although the steps are too short as well.
  const Row rows[] = {
      {"8u null dst, width 0", oxviAbsDiff_8u_C1R(pa, 4, pb, 4, nullptr, 4, {0, 1}), StatusNullPointer},
      {"8u null src2", oxviAbsDiff_8u_C1R(pa, 4, nullptr, 4, pd, 4, {4, 1}), StatusNullPointer},
      {"8u width 0", oxviAbsDiff_8u_C1R(pa, 4, pb, 4, pd, 4, {0, 1}), StatusSizeError},
      {"8u height 0", oxviAbsDiff_8u_C1R(pa, 4, pb, 4, pd, 4, {4, 0}), StatusSizeError},
      {"8u odd steps", oxviAbsDiff_8u_C1R(pa, 5, pb, 7, pd, 9, {5, 3}), StatusNoError},
      {"8u steps = width", oxviAbsDiff_8u_C1R(pa, 5, pb, 5, pd, 5, {5, 3}), StatusNoError},
      {"8u dst step one short", oxviAbsDiff_8u_C1R(pa, 5, pb, 5, pd, 4, {5, 3}), StatusStepError},
      {"8u src2 short", oxviAbsDiff_8u_C1R(pa, 5, pb, 4, pd, 5, {5, 3}), StatusStepError},
      {"C3 width 10 steps 30", oxviAbsDiff_8u_C3R(pa, 30, pb, 30, pd, 30, {10, 2}), StatusNoError},
      {"C3 width 10 step 29", oxviAbsDiff_8u_C3R(pa, 30, pb, 29, pd, 30, {10, 2}), StatusStepError},
      {"C3 width 2 dst step 5", oxviAbsDiff_8u_C3R(pa, 6, pb, 6, pd, 5, {2, 2}), StatusStepError},
      {"C3 triple beyond 2^31-1", oxviAbsDiff_8u_C3R(pa, 6, pb, 6, pd, 6, {800000000, 2}),
       StatusSizeError},
      {"C3 null first", oxviAbsDiff_8u_C3R(nullptr, 6, pb, 6, pd, 6, {800000000, 2}),
       StatusNullPointer},
      {"16u odd and short: short first", oxviAbsDiff_16u_C1R(a16, 9, b16, 8, d16, 6, {4, 2}),
       StatusStepError},
      {"16u odd", oxviAbsDiff_16u_C1R(a16, 8, b16, 9, d16, 8, {4, 2}), StatusStepAlignmentError},
      {"16u dst odd", oxviAbsDiff_16u_C1R(a16, 8, b16, 8, d16, 9, {4, 2}), StatusStepAlignmentError},
      {"16uC odd", oxviAbsDiffC_16u_C1R(a16, 9, d16, 8, {4, 2}, 3), StatusStepAlignmentError},
      {"16uC short", oxviAbsDiffC_16u_C1R(a16, 9, d16, 7, {4, 2}, 3), StatusStepError},
      {"32f misaligned and short", oxviAbsDiff_32f_C1R(a32, 17, b32, 16, d32, 12, {4, 2}),
       StatusStepError},
      {"32f misaligned", oxviAbsDiff_32f_C1R(a32, 16, b32, 18, d32, 16, {4, 2}),
       StatusStepAlignmentError},
      {"32fC null", oxviAbsDiffC_32f_C1R(nullptr, 16, d32, 16, {0, 2}, 1.0f), StatusNullPointer},
      {"32fC wide dst step", oxviAbsDiffC_32f_C1R(a32, 16, d32, 20, {4, 2}, 1.0f), StatusNoError},
      {"32fC dst misaligned", oxviAbsDiffC_32f_C1R(a32, 16, d32, 22, {4, 2}, 1.0f),
       StatusStepAlignmentError},
      {"8uC short", oxviAbsDiffC_8u_C1R(pa, 3, pd, 4, {4, 2}, 1), StatusStepError},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
}

// A destination equal to a source gives the separate-destination values;
// other shared bytes are refused before anything is written.
TEST(AbsDiff, InPlace) {
  for (const bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    // The step leaves 5 spare bytes after the 45 pixels of a row.
    const int w = 45, h = 3, step = 50;
    std::vector<uint8_t> a(step * h), b(step * h);
    std::mt19937 rng(1);
    for (auto& v : a) v = static_cast<uint8_t>(rng());
    for (auto& v : b) v = static_cast<uint8_t>(rng());
    std::vector<uint8_t> expected(step * h);
    ASSERT_EQ(oxviAbsDiff_8u_C1R(a.data(), step, b.data(), step, expected.data(), step, {w, h}),
              StatusNoError);
    // Work on copies: a and b must keep the inputs, as the later calls and the final comparison
    // with before use them again.
    std::vector<uint8_t> a1 = a, b1 = b;
    ASSERT_EQ(oxviAbsDiff_8u_C1R(a1.data(), step, b1.data(), step, a1.data(), step, {w, h}),
              StatusNoError);
    // b1 still equals b, because the call above wrote into a1. This one covers the second source
    // as destination.
    ASSERT_EQ(oxviAbsDiff_8u_C1R(a.data(), step, b1.data(), step, b1.data(), step, {w, h}),
              StatusNoError);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(a1[y * step + x], expected[y * step + x]);
        ASSERT_EQ(b1[y * step + x], expected[y * step + x]);
      }
    // In place through the C3 form and the constant forms.
    std::vector<float> f(3 * 20, 2.5f), g(3 * 20);
    // The ramp runs from -30 to 29 and so lies on both sides of the constant 1. g keeps the
    // inputs, which the call overwrites in f.
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(i) - 30.0f;
    g = f;
    ASSERT_EQ(oxviAbsDiffC_32f_C1R(f.data(), 80, f.data(), 80, {20, 3}, 1.0f), StatusNoError);
    for (size_t i = 0; i < f.size(); ++i) ASSERT_EQ(f[i], std::fabs(g[i] - 1.0f));
    // Shifted by one pixel, or the same start with another step: refused.
    std::vector<uint8_t> before = a;
    EXPECT_EQ(oxviAbsDiff_8u_C1R(a.data(), step, b.data(), step, a.data() + 1, step, {w, h}),
              StatusInPlaceNotSupported);
    // One C3 pixel is 3 bytes, so this is the one-pixel shift again, with 15 pixels filling the
    // same 45 bytes.
    EXPECT_EQ(oxviAbsDiff_8u_C3R(a.data() + 3, step, b.data(), step, a.data(), step, {w / 3, h}),
              StatusInPlaceNotSupported);
    // A step of 48 still holds 45 pixels, so the step check passes and the overlap is what gets
    // the call refused.
    EXPECT_EQ(oxviAbsDiffC_8u_C1R(a.data(), step, a.data(), step - 2, {w, h}, 4),
              StatusInPlaceNotSupported);
    EXPECT_EQ(a, before);
    // Interleaved rows that share no byte run.
    std::vector<uint16_t> m(2 * 8 * 4);
    // Each 32-byte step holds two 16-byte rows: elements 0 to 7 are source and 8 to 15
    // destination. The address ranges interleave, yet no byte belongs to both, so a test on the
    // ranges alone would refuse too much.
    EXPECT_EQ(oxviAbsDiffC_16u_C1R(m.data(), 32, m.data() + 8, 32, {8, 4}, 9), StatusNoError);
    EXPECT_EQ(m[8], 9);
  }
}

#ifdef OXV_HAVE_OPENCV
TEST(AbsDiff, AgreesWithOpenCV) {
  const int w = 83, h = 7;
  cv::RNG rng(4);
  for (const int type : {CV_8UC1, CV_8UC3, CV_16UC1, CV_32FC1}) {
    SCOPED_TRACE(type);
    cv::Mat a(h, w, type), b(h, w, type), theirs, ours(h, w, type);
    // The upper bound is exclusive for integers, so 256 and 65536 reach the largest pixel value.
    // The float planes are filled again below with both signs.
    rng.fill(a, cv::RNG::UNIFORM, 0, type == CV_16UC1 ? 65536 : 256);
    rng.fill(b, cv::RNG::UNIFORM, 0, type == CV_16UC1 ? 65536 : 256);
    if (type == CV_32FC1) {
      rng.fill(a, cv::RNG::UNIFORM, -1e3, 1e3);
      rng.fill(b, cv::RNG::UNIFORM, -1e3, 1e3);
    }
    cv::absdiff(a, b, theirs);
    const int as = static_cast<int>(a.step), bs = static_cast<int>(b.step),
              os = static_cast<int>(ours.step);
    StatusCode st = StatusNoError;
    if (type == CV_8UC1) st = oxviAbsDiff_8u_C1R(a.ptr(), as, b.ptr(), bs, ours.ptr(), os, {w, h});
    if (type == CV_8UC3) st = oxviAbsDiff_8u_C3R(a.ptr(), as, b.ptr(), bs, ours.ptr(), os, {w, h});
    if (type == CV_16UC1)
      st = oxviAbsDiff_16u_C1R(a.ptr<uint16_t>(), as, b.ptr<uint16_t>(), bs, ours.ptr<uint16_t>(),
                               os, {w, h});
    if (type == CV_32FC1)
      st = oxviAbsDiff_32f_C1R(a.ptr<float>(), as, b.ptr<float>(), bs, ours.ptr<float>(), os,
                               {w, h});
    ASSERT_EQ(st, StatusNoError);
    // The infinity norm is the largest absolute difference of any element, so 0 means that all
    // pixels agree.
    EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0.0);
  }
}
#endif

}  // namespace
