// Threshold with a value: worked values of both modes, the checks in their
// order, in-place and overlapping calls, odd 16u steps, the one-row form of
// contiguous regions, and random rows of every width near the vector sizes
// at unaligned destinations with canaries, plain and vector rows alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "frame/simd.h"
#include "labels_test_util.h"
#include "segmentation/threshold.h"

namespace {

using lbtest::Plane;

template <typename T>
StatusCode kernel(const T* s, int32_t ss, T* d, int32_t ds, ImageSize r, T t, T v, int32_t mode) {
  if constexpr (sizeof(T) == 1)
    return oxv::thresholdKernel_8u_C1R(s, ss, d, ds, r, t, v, mode);
  else
    return oxv::thresholdKernel_16u_C1R(s, ss, d, ds, r, t, v, mode);
}
template <typename T>
StatusCode greaterVal(const T* s, int32_t ss, T* d, int32_t ds, ImageSize r, T t, T v) {
  if constexpr (sizeof(T) == 1)
    return oxv::thresholdGreaterVal_8u_C1R(s, ss, d, ds, r, t, v);
  else
    return oxv::thresholdGreaterVal_16u_C1R(s, ss, d, ds, r, t, v);
}

template <typename T>
T expected(T p, T t, T v, bool greater) {
  return (greater ? p > t : p < t) ? v : p;
}

TEST(Threshold, WorkedValues) {
  struct Row {
    std::vector<int> src;
    int threshold, value, mode;
    std::vector<int> want;
  };
  const Row rows[] = {
      // Threshold 0, value 255: every nonzero pixel becomes 255.
      {{0, 1, 7, 0, 200, 255}, 0, 255, oxv::ThresholdModeGreater, {0, 255, 255, 0, 255, 255}},
      // A pixel equal to the threshold is kept in both modes.
      {{9, 10, 11}, 10, 99, oxv::ThresholdModeGreater, {9, 10, 99}},
      {{9, 10, 11}, 10, 99, oxv::ThresholdModeLess, {99, 10, 11}},
      // Thresholds that replace nothing.
      {{0, 128, 255}, 255, 1, oxv::ThresholdModeGreater, {0, 128, 255}},
      {{0, 128, 255}, 0, 1, oxv::ThresholdModeLess, {0, 128, 255}},
      // Comparisons are unsigned.
      {{127, 128, 129}, 127, 3, oxv::ThresholdModeGreater, {127, 3, 3}},
  };
  for (const Row& r : rows) {
    const int w = int(r.src.size());
    std::vector<uint8_t> s8(r.src.begin(), r.src.end()), d8(w, 0xEE);
    ASSERT_EQ(oxv::thresholdKernel_8u_C1R(s8.data(), w, d8.data(), w, {w, 1}, uint8_t(r.threshold),
                                          uint8_t(r.value), r.mode),
              StatusNoError);
    EXPECT_EQ(d8, std::vector<uint8_t>(r.want.begin(), r.want.end()));
    // The 16u kernel, with the same values scaled into the upper byte.
    std::vector<uint16_t> s16, d16(w, 0xEEEE), want16;
    for (int v : r.src) s16.push_back(uint16_t(v * 257));
    for (int v : r.want) want16.push_back(uint16_t(v * 257));
    ASSERT_EQ(oxv::thresholdKernel_16u_C1R(s16.data(), 2 * w, d16.data(), 2 * w, {w, 1},
                                           uint16_t(r.threshold * 257), uint16_t(r.value * 257),
                                           r.mode),
              StatusNoError);
    EXPECT_EQ(d16, want16);
  }
  // 16u extremes: 65535 above 65534 and 0 below 1.
  const uint16_t s[3] = {0, 65534, 65535};
  uint16_t d[3];
  ASSERT_EQ(oxv::thresholdGreaterVal_16u_C1R(s, 6, d, 6, {3, 1}, 65534, 7), StatusNoError);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 65534);
  EXPECT_EQ(d[2], 7);
}

TEST(Threshold, ChecksInOrder) {
  uint8_t src[16] = {}, dst[16];
  uint16_t s16[16] = {}, d16[16];
  const ImageSize ok{4, 2};
  struct Row {
    const char* what;
    bool nullSrc, nullDst;
    ImageSize roi;
    int32_t srcStep, dstStep, mode;
    StatusCode want;
  };
  const Row rows[] = {
      {"null source, bad mode", true, false, ok, 4, 4, 7, StatusNullPointer},
      {"null destination, bad size", false, true, {0, 2}, 4, 4, 4, StatusNullPointer},
      {"width 0, bad step", false, false, {0, 2}, 0, 4, 4, StatusSizeError},
      {"height -1", false, false, {4, -1}, 4, 4, 4, StatusSizeError},
      {"source step 0, bad mode", false, false, ok, 0, 4, 1, StatusStepError},
      {"destination step -4", false, false, ok, 4, -4, 4, StatusStepError},
      {"mode 1", false, false, ok, 4, 4, 1, StatusModeNotSupported},
      {"mode 2", false, false, ok, 4, 4, 2, StatusModeNotSupported},
      {"mode 3", false, false, ok, 4, 4, 3, StatusModeNotSupported},
      {"mode 5", false, false, ok, 4, 4, 5, StatusModeNotSupported},
      {"mode -1", false, false, ok, 4, 4, -1, StatusModeNotSupported},
      // A step below the row's bytes but at least 1 is accepted.
      {"step 1", false, false, ok, 1, 4, 4, StatusNoError},
      {"mode 0", false, false, ok, 4, 4, 0, StatusNoError},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::memset(dst, 0xAB, sizeof dst);
    EXPECT_EQ(oxv::thresholdKernel_8u_C1R(r.nullSrc ? nullptr : src, r.srcStep,
                                          r.nullDst ? nullptr : dst, r.dstStep, r.roi, 0, 255,
                                          r.mode),
              r.want);
    if (r.want != StatusNoError)
      for (uint8_t b : dst) EXPECT_EQ(b, 0xAB);
    std::memset(d16, 0xAB, sizeof d16);
    EXPECT_EQ(oxv::thresholdKernel_16u_C1R(r.nullSrc ? nullptr : s16, 2 * r.srcStep,
                                           r.nullDst ? nullptr : d16, 2 * r.dstStep, r.roi, 0,
                                           255, r.mode),
              r.want);
  }
  // The helpers are the kernels in the "greater" mode.
  EXPECT_EQ(oxv::thresholdGreaterVal_8u_C1R(nullptr, 4, dst, 4, ok, 0, 1), StatusNullPointer);
  EXPECT_EQ(oxv::thresholdGreaterVal_8u_C1R(src, 4, dst, 4, {4, 0}, 0, 1), StatusSizeError);
  EXPECT_EQ(oxv::thresholdGreaterVal_16u_C1R(s16, 0, d16, 8, ok, 0, 1), StatusStepError);
  EXPECT_EQ(oxv::thresholdGreaterVal_16u_C1R(s16, 8, d16, 8, ok, 0, 1), StatusNoError);
  // Planes that would run past the end of the address space, after the mode
  // check.
  uint8_t* const top = reinterpret_cast<uint8_t*>(~uintptr_t{0} - 4095);
  EXPECT_EQ(oxv::thresholdKernel_8u_C1R(top, 100, dst, 1, {100, 50}, 0, 1, 4), StatusSizeTooLarge);
  EXPECT_EQ(oxv::thresholdKernel_8u_C1R(src, 1, top, 100, {100, 50}, 0, 1, 4), StatusSizeTooLarge);
  EXPECT_EQ(oxv::thresholdKernel_8u_C1R(top, 100, dst, 1, {100, 50}, 0, 1, 3),
            StatusModeNotSupported);
  EXPECT_EQ(oxv::thresholdKernel_16u_C1R(reinterpret_cast<uint16_t*>(top), 1, d16, 6000, {3000, 2},
                                         0, 1, 0),
            StatusSizeTooLarge);
}

// In place (same pointer and step) gives the out-of-place bytes; planes
// that share bytes in any other way are refused, after the mode check.
TEST(Threshold, InPlaceAndOverlap) {
  std::mt19937 rng(3);
  std::vector<uint8_t> image(6 * 40);
  for (auto& v : image) v = uint8_t(rng() % 4 == 0 ? 0 : rng());
  for (int32_t step : {40, 45, 64}) {
    SCOPED_TRACE(step);
    Plane<uint8_t> a(40, 6, step), b(40, 6, step), out(40, 6, step);
    a.set(image);
    b.set(image);
    ASSERT_EQ(oxv::thresholdKernel_8u_C1R(a.data(), step, out.data(), step, {40, 6}, 100, 1,
                                          oxv::ThresholdModeGreater),
              StatusNoError);
    ASSERT_EQ(oxv::thresholdKernel_8u_C1R(b.data(), step, b.data(), step, {40, 6}, 100, 1,
                                          oxv::ThresholdModeGreater),
              StatusNoError);
    EXPECT_EQ(b.get(), out.get());
    EXPECT_TRUE(b.canariesIntact());
  }
  std::vector<uint8_t> buf(1000, 7);
  uint8_t* p = buf.data();
  struct Row {
    const char* what;
    int64_t dstOffset;
    int32_t srcStep, dstStep, mode;
    StatusCode want;
  };
  const Row rows[] = {
      {"same pointer, other step", 0, 40, 48, 4, StatusInPlaceNotSupported},
      {"one row down", 40, 40, 40, 4, StatusInPlaceNotSupported},
      {"one byte on", 1, 40, 40, 4, StatusInPlaceNotSupported},
      {"overlap with a bad mode", 1, 40, 40, 9, StatusModeNotSupported},
      {"last row meets first", 200, 40, 40, 4, StatusInPlaceNotSupported},
      {"just past the last row", 240, 40, 40, 4, StatusNoError},
      // Rows of one interleaved with rows of the other share no byte.
      {"interleaved rows", 20, 40, 40, 4, StatusNoError},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Six rows of 20 pixels.
    EXPECT_EQ(oxv::thresholdKernel_8u_C1R(p, r.srcStep, p + r.dstOffset, r.dstStep, {20, 6}, 3,
                                          9, r.mode),
              r.want);
  }
  for (uint8_t v : std::vector<uint8_t>(buf.begin(), buf.begin() + 200)) ASSERT_TRUE(v == 7 || v == 9);
}

// 16u rows lie step / 2 elements apart: an odd byte step acts as the even
// step below it.
TEST(Threshold, Odd16uStep) {
  std::vector<uint16_t> src(20), dst(20, 0xEEEE);
  for (int i = 0; i < 20; ++i) src[i] = uint16_t(i * 1000);
  ASSERT_EQ(oxv::thresholdKernel_16u_C1R(src.data(), 9, dst.data(), 9, {3, 4}, 5000, 1,
                                         oxv::ThresholdModeGreater),
            StatusNoError);
  for (int y = 0; y < 4; ++y)
    for (int i = 0; i < 4; ++i) {
      const int k = 4 * y + i;
      const uint16_t want = i < 3 ? (src[k] > 5000 ? 1 : src[k]) : 0xEEEE;
      EXPECT_EQ(dst[k], want) << "row " << y << " element " << i;
    }
  // Step 1: every row starts at the plane's pointer.
  uint16_t one[3] = {0, 9, 3}, out[3] = {5, 5, 5};
  ASSERT_EQ(oxv::thresholdKernel_16u_C1R(one, 1, out, 1, {3, 5}, 4, 8, oxv::ThresholdModeGreater),
            StatusNoError);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(out[2], 3);
}

// Rows that overlap (a step below the row's bytes) are written in row order.
TEST(Threshold, OverlappingRows) {
  std::vector<uint8_t> src(64), dst(64, 0xEE), want(64, 0xEE);
  for (int i = 0; i < 64; ++i) src[i] = uint8_t(i * 37);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) want[3 * y + x] = expected<uint8_t>(src[7 * y + x], 90, 1, false);
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    std::vector<uint8_t> d(64, 0xEE);
    ASSERT_EQ(oxv::thresholdKernel_8u_C1R(src.data(), 7, d.data(), 3, {10, 5}, 90, 1,
                                          oxv::ThresholdModeLess),
              StatusNoError);
    EXPECT_EQ(d, want) << (vector ? "vector" : "plain");
  }
}

// Random rows: every width up to 140 elements and widths around 32 and 64
// bytes, destinations at every offset of 8, steps equal to or wider than
// the rows, in place and not, through the plain and the vector rows.
template <typename T>
void randomRows() {
  std::mt19937 rng(11);
  std::vector<int> widths;
  for (int w = 1; w <= 140; ++w) widths.push_back(w);
  for (int w : {255, 256, 257, 1000}) widths.push_back(w);
  for (int w : widths) {
    const int h = 3;
    for (int offset = 0; offset < 8; offset += (w < 70 ? 1 : 3)) {
      const int64_t pad = (w + offset) % 3;
      const int32_t step = int32_t((w + pad) * sizeof(T));
      std::vector<T> image(size_t(w) * h);
      for (auto& v : image) v = T(rng() % 3 == 0 ? 0 : rng());
      const T t = T(rng()), value = T(rng());
      for (bool greater : {true, false}) {
        std::vector<T> want = image;
        for (auto& v : want) v = expected<T>(v, t, value, greater);
        for (bool vector : {false, true}) {
          SCOPED_TRACE(testing::Message() << "width " << w << " offset " << offset << " step "
                                          << step << (vector ? " vector" : " plain"));
          oxv::simd::ScopedKernelChoice choice(vector);
          const int32_t mode = greater ? oxv::ThresholdModeGreater : oxv::ThresholdModeLess;
          Plane<T> src(w, h, step, offset), dst(w, h, step, 7 - offset);
          src.set(image);
          ASSERT_EQ(kernel<T>(src.data(), step, dst.data(), step, {w, h}, t, value, mode),
                    StatusNoError);
          EXPECT_EQ(dst.get(), want);
          EXPECT_EQ(src.get(), image);
          EXPECT_TRUE(dst.canariesIntact());
          ASSERT_EQ(kernel<T>(src.data(), step, src.data(), step, {w, h}, t, value, mode),
                    StatusNoError);
          EXPECT_EQ(src.get(), want);
          EXPECT_TRUE(src.canariesIntact());
        }
      }
    }
  }
}

TEST(Threshold, RandomRows8u) { randomRows<uint8_t>(); }
TEST(Threshold, RandomRows16u) { randomRows<uint16_t>(); }

// A region whose rows follow one another without a gap gives the same bytes
// as the same rows with a gap (16u: also with an odd step).
TEST(Threshold, ContiguousRegionEqualsRows) {
  std::mt19937 rng(5);
  const int w = 37, h = 29;
  std::vector<uint16_t> image(size_t(w) * h);
  for (auto& v : image) v = uint16_t(rng());
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    // The odd step 2w + 1 addresses the rows of the tight plane.
    Plane<uint16_t> tight(w, h), odd(w, h), gap(w, h, 2 * w + 10);
    for (Plane<uint16_t>* p : {&tight, &odd, &gap}) {
      p->set(image);
      const int32_t step = p == &odd ? 2 * w + 1 : p->step();
      ASSERT_EQ(greaterVal<uint16_t>(p->data(), step, p->data(), step, {w, h}, 30000, 1),
                StatusNoError);
    }
    EXPECT_EQ(tight.get(), gap.get());
    EXPECT_EQ(odd.get(), gap.get());
    std::vector<uint8_t> bytes(size_t(w) * h), a(bytes.size()), b(bytes.size());
    for (auto& v : bytes) v = uint8_t(rng());
    ASSERT_EQ(greaterVal<uint8_t>(bytes.data(), w, a.data(), w, {w, h}, 0, 255), StatusNoError);
    for (int y = 0; y < h; ++y)
      ASSERT_EQ(greaterVal<uint8_t>(bytes.data() + y * w, w, b.data() + y * w, w, {w, 1}, 0, 255),
                StatusNoError);
    EXPECT_EQ(a, b);
  }
}

}  // namespace
