// Top-hat, black-hat and gradient with 64-bit sizes: whole calls against the
// plain reference (every mode), the worked gradient rows, shared memory, and
// the check orders of both families.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "composite64_support.h"

namespace {

using namespace ctest;

std::vector<Mask> hatMasks() {
  return {mtest::rectMask(3, 3),
          mtest::cross3(),
          mtest::maskFrom("001", {"001"}),
          mtest::maskFrom("corner2x2", {"11", "10"}),
          mtest::maskFrom("4x3", {"1001", "0110", "0011"}),
          mtest::maskFrom("off-centre", {"000", "001", "011"}),
          mtest::maskFrom("ring", {"111", "101", "111"}),
          mtest::randomMask(5, 3, 3, 0.5)};
}

template <typename T, int CH>
void checkCall(Composition comp, const Mask& m, ImageSizeL roi, uint32_t border, int mode,
               uint32_t seed) {
  SCOPED_TRACE(testing::Message() << compositionName(comp) << " " << m.name << " " << roi.width
                                  << "x" << roi.height << " border 0x" << std::hex << border
                                  << std::dec << " mode " << mode);
  const Sides sides = sidesOf(border);
  const Window<T> src = sourceFor<T>(roi.width, roi.height, CH, m, sides, seed, sizeof(T));
  const Composite c = makeComposite(roi, m, dataTypeOf<T>(), CH);
  if (mode != 0) ASSERT_EQ(oxviMorphSetMode_L(mode, c.get()), StatusNoError);
  GuardedPlane<T> dst(roi.width, roi.height, CH, roi.width * CH * sizeof(T) + 2 * sizeof(T));
  T value[CH];
  for (int k = 0; k < CH; ++k) value[k] = static_cast<T>(90 + 30 * k);
  const uint32_t kind = sides.memory == 0xF0 && (border & 0xF) != 1 && (border & 0xF) != 3 &&
                                (border & 0xF) != 6
                            ? 5
                            : border & 0xF;
  const auto run = &Composites<T, CH>::run;
  ASSERT_EQ(run(comp, src.region(), src.step(), dst.data(), dst.step(), &roi, border, value,
                c.get(), c.work()),
            StatusNoError);
  EXPECT_EQ(regionPixels(dst), expectedOf(src, m, comp, static_cast<int>(kind), sides, value, mode));
  EXPECT_TRUE(dst.canariesIntact());
}

template <typename T, int CH>
void sweep(uint32_t seed) {
  const ImageSizeL regions[] = {{2, 3}, {7, 5}, {13, 4}};
  const uint32_t borders[] = {0x01, 0x03, 0x05, 0x06, 0xF0, 0x23, 0x405, 0x111, 0x105};
  std::vector<int> modes = {0, 5};
  if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, float>) modes = {0, 4, 5, 1};
  for (const Mask& m : hatMasks())
    for (const ImageSizeL& roi : regions)
      for (const uint32_t border : borders)
        for (const Composition comp : {kTophat, kBlackhat, kGradient})
          for (const int mode : modes) checkCall<T, CH>(comp, m, roi, border, mode, seed++);
}

TEST(HatsGradientL, AgainstReference8u) {
  sweep<uint8_t, 1>(11);
  sweep<uint8_t, 3>(12);
  sweep<uint8_t, 4>(13);
}
TEST(HatsGradientL, AgainstReference16) {
  sweep<uint16_t, 1>(14);
  sweep<int16_t, 1>(15);
}
TEST(HatsGradientL, AgainstReference32f) {
  sweep<float, 1>(16);
  sweep<float, 3>(17);
}
TEST(HatsGradientL, AgainstReference32fC4) { sweep<float, 4>(18); }

// Rows long enough that the difference and its clamp run in several bands.
TEST(HatsGradientL, WideRowsInBands) {
  const Mask m = mtest::maskFrom("off-centre", {"000", "001", "011"});
  for (const Composition comp : {kTophat, kBlackhat}) {
    checkCall<int16_t, 1>(comp, m, {40000, 5}, 0x06, 0, 31);
    checkCall<float, 1>(comp, m, {7000, 7}, 0x06, 0, 32);
    checkCall<float, 3>(comp, m, {3000, 9}, 0x23, 4, 33);
  }
}

// A work buffer at an odd address: the intermediate and eroded images are
// placed at an aligned address inside it, so the passes see aligned
// elements, and the bytes equal a run with an aligned buffer.
TEST(HatsGradientL, WorkBufferAtAnyAddress) {
  const Mask m = mtest::maskFrom("4x3", {"1001", "0110", "0011"});
  const ImageSizeL roi{13, 6};
  for (const Composition comp : {kOpen, kClose, kTophat, kBlackhat, kGradient})
    for (const int shift : {1, 2, 3, 5}) {
      SCOPED_TRACE(testing::Message() << compositionName(comp) << " shift " << shift);
      const Composite c = makeComposite(roi, m, DataType32f, 3);
      const Window<float> src = sourceFor<float>(roi.width, roi.height, 3, m, sidesOf(0xF1), 3);
      GuardedPlane<float> a(roi.width, roi.height, 3), b(roi.width, roi.height, 3);
      const auto run = &Composites<float, 3>::run;
      ASSERT_EQ(run(comp, src.region(), src.step(), a.data(), a.step(), &roi, 0xF1, nullptr,
                    c.get(), c.work()),
                StatusNoError);
      GuardedBuffer odd(static_cast<size_t>(c.bufferSize) + shift);
      ASSERT_EQ(run(comp, src.region(), src.step(), b.data(), b.step(), &roi, 0xF1, nullptr,
                    c.get(), odd.data() + shift),
                StatusNoError);
      EXPECT_EQ(regionPixels(b), regionPixels(a));
    }
}

// The worked gradient: a 3x1 mask 0 0 1 dilates with the right neighbour
// and erodes with the left one (its turn), so interior pixels of a row rising
// by 10 give 20, of a falling row -20 (16s, 32f) or 0 (8u, 16u); with mode 1
// both passes read the right neighbour and every interior result is 0.
template <typename T>
void workedGradient(T rise, T fall, T mode1) {
  const Mask m = mtest::maskFrom("001", {"001"});
  const ImageSizeL roi{12, 2};
  for (const bool rising : {true, false})
    for (const int mode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << (rising ? "rising" : "falling") << " mode " << mode);
      const Composite c = makeComposite(roi, m, dataTypeOf<T>(), 1);
      if (mode) ASSERT_EQ(oxviMorphSetMode_L(mode, c.get()), StatusNoError);
      GuardedPlane<T> src(roi.width, roi.height), dst(roi.width, roi.height);
      src.fill([&](int64_t x, int64_t, int) { return rising ? 100 + 10 * x : 200 - 10 * x; });
      const auto run = &Composites<T, 1>::run;
      ASSERT_EQ(run(kGradient, src.data(), src.step(), dst.data(), dst.step(), &roi,
                    BorderReplicate, nullptr, c.get(), c.work()),
                StatusNoError);
      const T want = mode ? mode1 : rising ? rise : fall;
      for (int64_t y = 0; y < roi.height; ++y)
        for (int64_t x = 1; x + 1 < roi.width; ++x) EXPECT_EQ(dst.at(x, y), want) << x;
    }
}
TEST(HatsGradientL, WorkedGradientRows) {
  workedGradient<uint8_t>(20, 0, 0);
  workedGradient<uint16_t>(20, 0, 0);
  workedGradient<int16_t>(20, -20, 0);
  workedGradient<float>(20.0f, -20.0f, 0.0f);
}

// 32f top-hat where the opening exceeds the source (an off-centre mask and a
// high constant border): 0 with the mode flag 0 (modes 0 and 1), the
// negative difference after modes 4 and 5.
TEST(HatsGradientL, TophatModeFlag32f) {
  const Mask m = mtest::maskFrom("right", {"001"});
  const ImageSizeL roi{3, 1};
  for (const int mode : {0, 4, 5, 1}) {
    SCOPED_TRACE(mode);
    const Composite c = makeComposite(roi, m, DataType32f, 1);
    if (mode) ASSERT_EQ(oxviMorphSetMode_L(mode, c.get()), StatusNoError);
    // Erosion (right neighbour, border 10.5 beyond the last pixel):
    // 3.5 10 10.5; dilation of that with the left (mode 0, 4) or right
    // (mode 1, 5) neighbour; the pixel where it exceeds the source by 2.5.
    const float src[3] = {1.0f, 3.5f, 10.0f};
    float dst[3] = {};
    const float value = 10.5f;
    ASSERT_EQ(oxviMorphTophat_32f_C1R_L(src, 12, dst, 12, &roi, BorderConst, &value, c.get(),
                                        c.work()),
              StatusNoError);
    // Mode 0/4: opening = {10.5 (border), 3.5, 10}: the first pixel 1 - 10.5.
    // Mode 1/5: opening = {10, 10.5, 10.5}.
    const std::vector<float> signedWant =
        (mode & 1) ? std::vector<float>{1.0f - 10.0f, 3.5f - 10.5f, 10.0f - 10.5f}
                   : std::vector<float>{1.0f - 10.5f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(dst[i], mode >= 4 ? signedWant[i] : std::max(signedWant[i], 0.0f)) << i;
  }
}

// Shared memory: the hats refuse a source that shares a byte with the
// destination (equal pointers, rows one apart) and leave it untouched;
// interleaved rows of one buffer run and give the out-of-place bytes.  The
// gradient refuses equal pointers for every type (and overlap through its
// dilation pass).
TEST(HatsGradientL, SharedMemory) {
  const Mask m = mtest::rectMask(3, 3);
  const ImageSizeL roi{6, 4};
  const Composite c = makeComposite(roi, m, DataType16s, 1);
  for (const Composition comp : {kTophat, kBlackhat, kGradient}) {
    SCOPED_TRACE(compositionName(comp));
    std::vector<int16_t> plane(6 * 16);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<int16_t>((i * 37) % 101 - 50);
    const std::vector<int16_t> before = plane;
    const auto run = &Composites<int16_t, 1>::run;
    EXPECT_EQ(run(comp, plane.data(), 12, plane.data(), 12, &roi, 1, nullptr, c.get(), c.work()),
              StatusInPlaceNotSupported);
    EXPECT_EQ(run(comp, plane.data(), 12, plane.data() + 6, 12, &roi, 1, nullptr, c.get(),
                  c.work()),
              StatusInPlaceNotSupported);
    EXPECT_EQ(run(comp, plane.data(), 24, plane.data() + 5, 24, &roi, 1, nullptr, c.get(),
                  c.work()),
              StatusInPlaceNotSupported);
    EXPECT_EQ(plane, before);
    // Rows of the source at even rows, the destination at odd rows.
    Window<int16_t> alone(6, 4, 1, 0, 0, 0, 0);
    for (int64_t y = 0; y < 4; ++y)
      for (int64_t x = 0; x < 6; ++x) alone.at(x, y, 0) = plane[static_cast<size_t>(y * 12 + x)];
    const std::vector<int16_t> want = expectedOf<int16_t>(alone, m, comp, 1, Sides{}, nullptr);
    ASSERT_EQ(run(comp, plane.data(), 24, plane.data() + 6, 24, &roi, 1, nullptr, c.get(),
                  c.work()),
              StatusNoError);
    std::vector<int16_t> got;
    for (int64_t y = 0; y < 4; ++y)
      for (int64_t x = 0; x < 6; ++x) got.push_back(plane[static_cast<size_t>(y * 12 + 6 + x)]);
    EXPECT_EQ(got, want);
  }
  // Equal pointers for the gradient of every type.
  std::vector<float> f(64, 1.0f);
  std::vector<uint8_t> b(256, 7);
  const Composite cf = makeComposite(roi, m, DataType32f, 4);
  const Composite cb = makeComposite(roi, m, DataType8u, 1);
  EXPECT_EQ(oxviMorphGradient_32f_C1R_L(f.data(), 24, f.data(), 24, &roi, BorderReplicate, nullptr,
                                        cf.get(), cf.work()),
            StatusInPlaceNotSupported);
  EXPECT_EQ(oxviMorphGradient_32f_C4R_L(f.data(), 96, f.data(), 96, &roi, BorderReplicate, nullptr,
                                        cf.get(), cf.work()),
            StatusInPlaceNotSupported);
  EXPECT_EQ(oxviMorphGradient_8u_C1R_L(b.data(), 8, b.data(), 8, &roi, BorderReplicate, nullptr,
                                       cb.get(), cb.work()),
            StatusInPlaceNotSupported);
  EXPECT_EQ(f, std::vector<float>(64, 1.0f));
  EXPECT_EQ(b, std::vector<uint8_t>(256, 7));
}

// Check orders.  Hats: -232 before the pointers, then the opening's tests,
// then shared memory.  Gradient: its table by type (the 32f C3/C4 border test
// before the sizes; 32f's null border value only from the dilation pass).
TEST(HatsGradientL, CheckOrder) {
  constexpr int64_t kMax = 0x7FFFFFFF;
  const Mask m = mtest::rectMask(3, 3);
  const ImageSizeL small{8, 4};
  const Composite c16 = makeComposite(small, m, DataType16s, 1);
  const Composite c32 = makeComposite(small, m, DataType32f, 3);
  std::vector<int16_t> s(64, 5), d(64, 9);
  std::vector<float> fs(128, 1.0f), fd(128, 2.0f);
  const int16_t v16 = 0;
  struct Row {
    const char* what;
    Composition comp;
    int64_t w, h, step;
    uint32_t border;
    bool nulls, nullValue;
    StatusCode want;
  };
  const Row rows16[] = {
      {"hat: width 2^31 - 1 with nulls", kTophat, kMax, 4, 16, 1, true, false, StatusSizeTooLarge},
      {"hat: height 2^31 - 1 with nulls", kBlackhat, 4, kMax, 16, 1, true, false, StatusSizeTooLarge},
      {"hat: width 2^31 - 2 passes on to -8", kTophat, kMax - 1, 4, 16, 1, true, false,
       StatusNullPointer},
      {"hat: negative width passes on to -6", kTophat, -1, 4, 16, 1, false, false, StatusSizeError},
      {"hat: const without a value", kBlackhat, 8, 4, 16, 6, false, true, StatusNullPointer},
      {"hat: odd step", kTophat, 8, 4, 17, 1, false, false, StatusStepAlignmentError},
      {"hat: border above 4095", kTophat, 8, 4, 16, 0x1001, false, false, StatusBorderError},
      {"gradient: width 2^31 - 1 with nulls", kGradient, kMax, 4, 16, 1, true, false,
       StatusSizeTooLarge},
      {"gradient: 2^31 - 2 passes on to -8", kGradient, kMax - 1, 4, 16, 1, true, false,
       StatusNullPointer},
      {"gradient: const without a value before -6", kGradient, 0, 4, 16, 6, false, true,
       StatusNullPointer},
      {"gradient: width 0", kGradient, 0, 4, 16, 1, false, false, StatusSizeError},
      {"gradient: step below the row", kGradient, 8, 4, 14, 1, false, false, StatusStepError},
      {"gradient: odd step before the border", kGradient, 8, 4, 17, 0x1000, false, false,
       StatusStepAlignmentError},
      {"gradient: border above 4095", kGradient, 8, 4, 16, 0x1000, false, false,
       StatusBorderError},
      {"gradient: 0xF2 refused by the dilation pass", kGradient, 8, 4, 16, 0xF2, false, false,
       StatusBorderError},
      {"gradient: kind 2 with first-pass bits", kGradient, 8, 4, 16, 0x302, false, false,
       StatusBorderError},
  };
  for (const Row& r : rows16) {
    SCOPED_TRACE(r.what);
    const ImageSizeL roi{r.w, r.h};
    const auto run = &Composites<int16_t, 1>::run;
    EXPECT_EQ(run(r.comp, r.nulls ? nullptr : s.data(), r.step, d.data(), r.step, &roi, r.border,
                  r.nullValue ? nullptr : &v16, c16.get(), c16.work()),
              r.want);
    EXPECT_EQ(d, std::vector<int16_t>(64, 9));
  }
  const Row rows32[] = {
      {"C3: border above 4095 before width 0", kGradient, 0, 4, 96, 0x1001, false, false,
       StatusBorderError},
      {"C3: width 0", kGradient, 0, 4, 96, 1, false, false, StatusSizeError},
      {"C3: step not a multiple of 4", kGradient, 8, 4, 98, 1, false, false,
       StatusStepAlignmentError},
      {"C3: const without a value from the pass", kGradient, 8, 4, 96, 6, false, true,
       StatusNullPointer},
      {"C3 hat: const without a value first", kTophat, 0, 4, 96, 6, false, true,
       StatusNullPointer},
  };
  for (const Row& r : rows32) {
    SCOPED_TRACE(r.what);
    const ImageSizeL roi{r.w, r.h};
    const float v[3] = {};
    const auto run = &Composites<float, 3>::run;
    EXPECT_EQ(run(r.comp, fs.data(), r.step, fd.data(), r.step, &roi, r.border,
                  r.nullValue ? nullptr : v, c32.get(), c32.work()),
              r.want);
    EXPECT_EQ(fd, std::vector<float>(128, 2.0f));
  }
  // 32f C1: -6 for width 0 with a bad border; a null value with an odd step
  // is -108, with a good step -8 (the dilation pass).
  const Composite c1 = makeComposite(small, m, DataType32f, 1);
  const ImageSizeL zero{0, 4};
  EXPECT_EQ(oxviMorphGradient_32f_C1R_L(fs.data(), 32, fd.data(), 32, &zero,
                                        static_cast<BorderType>(0x1001), nullptr, c1.get(),
                                        c1.work()),
            StatusSizeError);
  EXPECT_EQ(oxviMorphGradient_32f_C1R_L(fs.data(), 34, fd.data(), 32, &small, BorderConst,
                                        nullptr, c1.get(), c1.work()),
            StatusStepAlignmentError);
  EXPECT_EQ(oxviMorphGradient_32f_C1R_L(fs.data(), 32, fd.data(), 32, &small, BorderConst,
                                        nullptr, c1.get(), c1.work()),
            StatusNullPointer);
  EXPECT_EQ(fd, std::vector<float>(128, 2.0f));
}

}  // namespace
