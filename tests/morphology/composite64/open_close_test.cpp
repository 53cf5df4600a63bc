// Opening and closing with 64-bit sizes: whole calls against the two-pass
// reference, in-memory and first-pass sides, even masks with work buffers of
// exactly the reported size, in place, and the composer's check order.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "composite64_support.h"

namespace {

using namespace ctest;

// The masks with an even side have no middle cell, and off-centre has its cells only towards one
// corner, so a reach that is wrong on one side shows up. Symmetric masks alone would hide a
// mirrored window.
std::vector<Mask> masks() {
  return {mtest::rectMask(3, 3),
          mtest::cross3(),
          mtest::maskFrom("110", {"110"}),
          mtest::maskFrom("col", {"1", "0", "1"}),
          mtest::maskFrom("corner2x2", {"11", "10"}),
          mtest::maskFrom("4x3", {"1001", "0110", "0011"}),
          mtest::maskFrom("1x1", {"1"}),
          mtest::randomMask(5, 3, 7, 0.5),
          mtest::maskFrom("off-centre", {"000", "001", "011"}),
          mtest::rectMask(2, 1)};
}

// The first two regions are narrower than a 3x3 mask, so every window there reaches over the
// region's edge.
const ImageSizeL kRegions[] = {{1, 1}, {2, 3}, {7, 5}, {13, 4}, {3, 11}};

// Border words: plain kinds, in-memory sides, first-pass sides, both.
const uint32_t kBorders[] = {0x01, 0x03, 0x05, 0x06, 0xF0, 0xF2, 0x11,  0x23, 0x45,
                             0x86, 0xF1, 0x101, 0x203, 0x405, 0x806, 0xF01, 0x111, 0x5A3};

// Compares one call with the reference for element type T and CH channels. The same side flags go
// to the source builder and to the reference, so both agree on which pixels outside the region are
// real.
template <typename T, int CH>
void checkAgainstReference(Composition comp, const Mask& m, ImageSizeL roi, uint32_t border,
                           uint32_t seed) {
  SCOPED_TRACE(testing::Message() << compositionName(comp) << " " << m.name << " " << roi.width
                                  << "x" << roi.height << " border 0x" << std::hex << border);
  const Sides sides = sidesOf(border);
  const Window<T> src = sourceFor<T>(roi.width, roi.height, CH, m, sides, seed,
                                     /*extraStep=*/static_cast<int64_t>(sizeof(T)) * 3);
  const Composite c = makeComposite(roi, m, dataTypeOf<T>(), CH);
  // The padding is five whole elements, which keeps the step a multiple of sizeof(T); for three
  // float channels and width 7 it is 84 + 20 = 104 bytes.
  GuardedPlane<T> dst(roi.width, roi.height, CH, roi.width * CH * sizeof(T) + 5 * sizeof(T));
  T value[CH];
  // Values 17, 57, 97 and 137 differ per channel, so mixed-up channels show, and they fit every
  // element type used here.
  for (int k = 0; k < CH; ++k) value[k] = static_cast<T>(17 + 40 * k);
  // Low digits 1, 3 and 6 keep their kind even with all sides in memory; others, as in 0xF0 and
  // 0xF2, are compared as kind 5. A word such as 0xF01 has no memory bits and stays kind 1.
  const uint32_t kind = (border & 0xF0) == 0xF0 && (border & 0xF) != 1 && (border & 0xF) != 3 &&
                                (border & 0xF) != 6
                            ? 5
                            : border & 0xF;
  // Naming the function first keeps the comma of the template arguments out of ASSERT_EQ, where
  // the preprocessor would take it for a separator between macro arguments.
  const auto run = &Composites<T, CH>::run;
  ASSERT_EQ(run(comp, src.region(), src.step(), dst.data(), dst.step(), &roi,
                                   border, value, c.get(), c.work()),
            StatusNoError);
  EXPECT_EQ(regionPixels(dst), twoPassReference(src, m, comp, static_cast<int>(kind), sides, value));
  EXPECT_TRUE(dst.canariesIntact());
}

// Ten masks, five regions, 18 border words and two compositions make 1800 calls per type. The seed
// goes up each time, so each call in a sweep has its own seed.
template <typename T, int CH>
void sweep(uint32_t seed) {
  for (const Mask& m : masks())
    for (const ImageSizeL& roi : kRegions)
      for (const uint32_t border : kBorders)
        for (const Composition comp : {kOpen, kClose})
          checkAgainstReference<T, CH>(comp, m, roi, border, seed++);
}

TEST(OpenCloseL, AgainstReference8u) {
  sweep<uint8_t, 1>(1);
  sweep<uint8_t, 3>(2);
}
TEST(OpenCloseL, AgainstReference8uC4) { sweep<uint8_t, 4>(3); }
TEST(OpenCloseL, AgainstReference16) {
  sweep<uint16_t, 1>(4);
  sweep<int16_t, 1>(5);
}
TEST(OpenCloseL, AgainstReference32f) {
  sweep<float, 1>(6);
  sweep<float, 3>(7);
}
TEST(OpenCloseL, AgainstReference32fC4) { sweep<float, 4>(8); }

// A region inside a larger image with every side in memory equals the same
// composite on the larger image, cropped, wherever both passes' windows stay
// inside it; and the call reads nothing beyond the margins both passes need
// (the source window ends at a guard page).
TEST(OpenCloseL, RegionInsideLargerImage) {
  for (const Mask& m : masks()) {
    SCOPED_TRACE(m.name);
    // The reach of one pass, with even sizes rounded up: widths 3, 4 and 1 give 1, 2 and 0.
    const int64_t rx = (m.w | 1) >> 1, ry = (m.h | 1) >> 1;
    // Two passes need twice the reach on each side, hence 4 * rx in total. For a 3x3 mask the
    // large image is 13 x 10 and the region starts at (2, 2): the second pass reads back to column
    // 1, the first to column 0.
    const ImageSizeL roi{9, 6}, big{9 + 4 * rx, 6 + 4 * ry};
    const Window<uint8_t> src =
        sourceFor<uint8_t>(big.width, big.height, 1, m, Sides{}, 99);
    for (const Composition comp : {kOpen, kClose}) {
      const Composite whole = makeComposite(big, m, DataType8u, 1);
      GuardedPlane<uint8_t> all(big.width, big.height, 1);
      const auto run = &Composites<uint8_t, 1>::run;
      ASSERT_EQ(run(comp, src.region(), src.step(), all.data(),
                                            all.step(), &big, BorderReplicate, nullptr,
                                            whole.get(), whole.work()),
                StatusNoError);
      const Composite part = makeComposite(roi, m, DataType8u, 1);
      // With every side in memory the kind must not matter, so all four words have to give the
      // same crop.
      for (const uint32_t border : {0xF0u, 0xF1u, 0xF3u, 0xF6u}) {
        SCOPED_TRACE(border);
        GuardedPlane<uint8_t> crop(roi.width, roi.height, 1);
        // Needed for 0xF6, since a constant border without a value is refused even where no border
        // pixel is used.
        const uint8_t zero = 0;
        ASSERT_EQ(run(comp, &src.at(2 * rx, 2 * ry, 0), src.step(),
                                              crop.data(), crop.step(), &roi, border, &zero,
                                              part.get(), part.work()),
                  StatusNoError);
        for (int64_t y = 0; y < roi.height; ++y)
          for (int64_t x = 0; x < roi.width; ++x)
            ASSERT_EQ(crop.at(x, y), all.at(x + 2 * rx, y + 2 * ry)) << x << "," << y;
      }
    }
  }
}

// The same source and destination: the first pass writes only the
// intermediate image, so the call runs and gives the out-of-place bytes, with
// and without sides in memory.
TEST(OpenCloseL, InPlace) {
  // The words cover no side, all sides and some sides in memory, and first-pass sides. None is the
  // constant kind, so the value may be null.
  for (const Mask& m : {mtest::rectMask(3, 3), mtest::maskFrom("4x3", {"1001", "0110", "0011"})})
    for (const uint32_t border : {0x01u, 0xF0u, 0x31u, 0x503u})
      for (const Composition comp : {kOpen, kClose}) {
        SCOPED_TRACE(testing::Message() << m.name << " " << border << " " << comp);
        const ImageSizeL roi{11, 7};
        const Sides sides = sidesOf(border);
        Window<int16_t> src = sourceFor<int16_t>(roi.width, roi.height, 1, m, sides, 5);
        const Composite c = makeComposite(roi, m, DataType16s, 1);
        // Has to be computed before the call, which overwrites the region that the reference
        // reads.
        const std::vector<int16_t> want = twoPassReference<int16_t>(src, m, comp,
                                                                    (border & 0xF) == 0 ? 5 : border & 0xF,
                                                                    sides, nullptr);
        const auto run = &Composites<int16_t, 1>::run;
        ASSERT_EQ(run(comp, src.region(), src.step(), src.region(),
                                              src.step(), &roi, border, nullptr, c.get(),
                                              c.work()),
                  StatusNoError);
        std::vector<int16_t> got;
        for (int64_t y = 0; y < roi.height; ++y)
          for (int64_t x = 0; x < roi.width; ++x) got.push_back(src.at(x, y, 0));
        EXPECT_EQ(got, want);
      }
}

// The composer's tests in order, on members whose step rules differ.
TEST(OpenCloseL, CheckOrder) {
  // 2^31 - 1 and 2^31 are refused by separate tests with the same status. The larger one fails
  // before the steps are looked at, the smaller only after the border has been accepted.
  constexpr int64_t kMax = 0x7FFFFFFF;
  struct Row {
    const char* what;
    int64_t w, h, srcStep, dstStep;
    uint32_t border;
    bool nullSrc, nullValue;
    StatusCode want;
  };
  // A float row of 8 pixels takes 32 bytes: step 31 is too short, while 33 is long enough but not
  // a multiple of 4. Rows with width 2^31 - 1 use a step of 4 * kMax, so the step test passes and
  // a later one decides.
  const Row rows[] = {
      {"null source before sizes", 0, 0, 64, 64, 1, true, false, StatusNullPointer},
      {"const without value before sizes", 0, 4, 64, 64, 6, false, true, StatusNullPointer},
      {"const without value, border refused later", 4, 4, 64, 64, 0x1006, false, true,
       StatusNullPointer},
      {"width 0 before 2^31", 0, kMax + 1, 64, 64, 1, false, false, StatusSizeError},
      {"height 2^31", 4, kMax + 1, 64, 64, 1, false, false, StatusSizeTooLarge},
      {"2^31 before the step", kMax + 1, 4, 1, 1, 1, false, false, StatusSizeTooLarge},
      {"step below the row", 8, 4, 31, 64, 1, false, false, StatusStepError},
      {"odd step after the row test", 8, 4, 64, 33, 0x1000, false, false, StatusStepAlignmentError},
      {"odd step before the border", 8, 4, 65, 64, 0x1000, false, false, StatusStepAlignmentError},
      {"border above 4095", 8, 4, 64, 64, 0x1000, false, false, StatusBorderError},
      {"kind 2", 8, 4, 64, 64, 0x02, false, false, StatusBorderError},
      {"kind 2 with three sides", 8, 4, 64, 64, 0x72, false, false, StatusBorderError},
      {"border before 2^31 - 1", kMax, 4, 4 * kMax, 4 * kMax, 0x02, false, false,
       StatusBorderError},
      {"height 2^31 - 1", 4, kMax, 64, 64, 1, false, false, StatusSizeTooLarge},
      {"width 2^31 - 1", kMax, 4, 4 * kMax, 4 * kMax, 1, false, false, StatusSizeTooLarge},
  };
  const Mask m = mtest::rectMask(3, 3);
  // The spec is built for 8 x 4 even though rows ask for other sizes; those calls must be refused
  // before it matters.
  const Composite c = makeComposite({8, 4}, m, DataType32f, 1);
  std::vector<float> src(16 * 8, 1.0f), dst(16 * 8, 2.0f);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const ImageSizeL roi{r.w, r.h};
    const float value = 0.0f;
    for (const Composition comp : {kOpen, kClose}) {
      // The result is stored first because the comma in the template arguments would break the
      // macro call.
      const StatusCode got = Composites<float, 1>::run(
          comp, r.nullSrc ? nullptr : src.data(), r.srcStep, dst.data(), r.dstStep, &roi,
          r.border, r.nullValue ? nullptr : &value, c.get(), c.work());
      EXPECT_EQ(got, r.want);
      if (r.want != StatusNoError) EXPECT_EQ(dst, std::vector<float>(16 * 8, 2.0f));
    }
    std::fill(dst.begin(), dst.end(), 2.0f);
  }
  // The remaining nulls, through another member.
  const ImageSizeL roi{8, 4};
  // Four rows with step 8 use 32 of the 64 bytes; the last call, with step 9 and a destination one
  // byte further on, ends at byte 36.
  uint8_t b8[64] = {};
  const Composite c8 = makeComposite(roi, m, DataType8u, 1);
  EXPECT_EQ(oxviMorphOpen_8u_C1R_L(b8, 8, nullptr, 8, &roi, BorderReplicate, nullptr, c8.get(), c8.work()),
            StatusNullPointer);
  EXPECT_EQ(oxviMorphOpen_8u_C1R_L(b8, 8, b8, 8, &roi, BorderReplicate, nullptr, nullptr, c8.work()),
            StatusNullPointer);
  EXPECT_EQ(oxviMorphClose_8u_C1R_L(b8, 8, b8, 8, &roi, BorderReplicate, nullptr, c8.get(), nullptr),
            StatusNullPointer);
  EXPECT_EQ(oxviMorphClose_8u_C1R_L(b8, 8, b8, 8, nullptr, BorderReplicate, nullptr, c8.get(), c8.work()),
            StatusNullPointer);
  // 8u steps are not tested against a multiple; the 16s closing of a region
  // 2^31 - 1 wide is -232 from the size limit.
  EXPECT_EQ(oxviMorphClose_8u_C1R_L(b8, 9, b8 + 1, 9, &roi, BorderReplicate, nullptr, c8.get(),
                                    c8.work()),
            StatusNoError);
  const ImageSizeL wide{kMax, 1};
  // The array has four elements but the region claims 2^31 - 1, so this relies on the refusal
  // coming before any pixel is touched. The step 2 * kMax is exactly one row, which leaves the
  // width as the only error.
  int16_t s16[4] = {};
  const Composite c16 = makeComposite({8, 4}, m, DataType16s, 1);
  EXPECT_EQ(oxviMorphClose_16s_C1R_L(s16, 2 * kMax, s16, 2 * kMax, &wide, BorderReplicate,
                                     nullptr, c16.get(), c16.work()),
            StatusSizeTooLarge);
}

// A failing pass is returned as it is: the 16u dilation refuses a step above
// 2^31 - 2 with -16 (its own rule), and the destination stays untouched.
TEST(OpenCloseL, PassStatusReturned) {
  const Mask m = mtest::rectMask(3, 3);
  const ImageSizeL roi{4, 2};
  const Composite c = makeComposite(roi, m, DataType16u, 1);
  // The source holds just two rows of four pixels. A step of 2^31 is even and longer than a row,
  // so it gets past the composer's own tests, and the dilation, first in a closing, must refuse it
  // before reading a second row.
  std::vector<uint16_t> src(8, 1), dst(8, 9);
  EXPECT_EQ(oxviMorphClose_16u_C1R_L(src.data(), 0x80000000LL, dst.data(), 8, &roi,
                                     BorderReplicate, nullptr, c.get(), c.work()),
            StatusStepError);
  EXPECT_EQ(dst, std::vector<uint16_t>(8, 9));
}

}  // namespace
