// The work-buffer and row-buffer size formulas of the morphology family:
// values worked out by hand, the order of the checks, and sizes past 32 bits.
#include <gtest/gtest.h>

#include <cstdint>

#include "morphology/morph_sizes.h"
#include "oxvcv.h"

namespace {

using oxv::morph::morphRowsBufferSize;
using oxv::morph::morphWorkBufferSize;
using oxv::morph::morphWorkBufferSizeForward;

struct WorkCase {
  const char* name;
  ImageSize roi, mask;
  int32_t type, channels;
  int32_t expected;  // worked out in the comment
};

const WorkCase kWorkCases[] = {
    // One row high: the enlarged row. 3 * 102 = 306 -> 320; 3 * A32(100) = 384;
    // A32(3) = 32; + 32.
    {"row_8u_c1", {100, 1}, {3, 3}, DataType8u, 1, 320 + 384 + 32 + 32},
    // Strips: down = 1, right = 2; a1 = 3 * 104 = 312, a2 = 6 * 52 = 312 (equal:
    // a1); 312 * 2 * 3 = 1872 -> 1888; A32(600) * 3 = 1824; A32(30) = 32; + 32.
    {"strips_16u_c3", {100, 50}, {5, 3}, DataType16u, 3, 1888 + 1824 + 32 + 32},
    // Even mask: down = 1, right = 2; a1 = 2 * 13 = 26, a2 = 5 * 11 = 55;
    // 55 * 4 = 220 -> 224; A32(40) * 2 = 128; A32(16) = 32; 64 for 32f; + 32.
    {"strips_32f_even", {10, 10}, {4, 2}, DataType32f, 1, 224 + 128 + 32 + 64 + 32},
    // Mask larger than the roi: 7 * 7 = 49 -> 64; A32(3) * 5 = 160; A32(5) = 32; + 32.
    {"mask_covers_roi", {3, 3}, {5, 5}, DataType8u, 1, 64 + 160 + 32 + 32},
    // One mask row: down = 0 (no horizontal strip), right = 1, a2 = 3 * 10 = 30 -> 32;
    // A32(10) * 1 = 32; A32(3) = 32; + 32.
    {"one_mask_row", {10, 10}, {3, 1}, DataType8u, 1, 32 + 32 + 32 + 32},
    // One mask column: right = 0, so a1 alone: down = 1, 3 * 10 = 30 -> 32;
    // A32(20) * 3 = 96; A32(2) = 32; + 32.
    {"one_mask_column", {10, 10}, {1, 3}, DataType16s, 1, 64 + 96 + 32 + 32},
    // Mask as wide as the roi (not narrower): the whole enlarged roi, 15 * 10 = 150 -> 160;
    // A32(8) * 3 = 96; A32(8) = 32; + 32.
    {"mask_as_wide", {8, 8}, {8, 3}, DataType8u, 1, 160 + 96 + 32 + 32},
};

TEST(MorphSizes, WorkBufferWorkedValues) {
  for (const WorkCase& c : kWorkCases) {
    int32_t size = -1, forward = -1;
    EXPECT_EQ(StatusNoError, morphWorkBufferSize(c.roi, c.mask, c.type, c.channels, &size))
        << c.name;
    EXPECT_EQ(c.expected, size) << c.name;
    EXPECT_EQ(StatusNoError, morphWorkBufferSizeForward(c.roi, c.mask, c.type, c.channels, &forward))
        << c.name;
    EXPECT_EQ(size, forward) << c.name;
  }
}

TEST(MorphSizes, WorkBufferChecksInOrder) {
  struct Case {
    const char* name;
    bool nullSize;
    ImageSize roi, mask;
    int32_t type, channels;
    StatusCode expected;
  };
  const Case cases[] = {
      {"null_first", true, {0, 0}, {0, 0}, 99, 2, StatusNullPointer},
      {"roi_width", false, {0, 5}, {0, 0}, 99, 2, StatusSizeError},
      {"roi_height", false, {5, -1}, {0, 0}, 99, 2, StatusSizeError},
      {"mask_width", false, {5, 5}, {0, 3}, 99, 2, StatusMaskSizeError},
      {"mask_height", false, {5, 5}, {3, 0}, 99, 2, StatusMaskSizeError},
      {"channels", false, {5, 5}, {3, 3}, 99, 2, StatusChannelsNotSupported},
      {"channels_zero", false, {5, 5}, {3, 3}, DataType8u, 0, StatusChannelsNotSupported},
      {"type_1u", false, {5, 5}, {3, 3}, DataType1u, 1, StatusDataTypeError},
      {"type_64f", false, {5, 5}, {3, 3}, DataType64f, 4, StatusDataTypeError},
      {"past_32_bits", false, {INT32_MAX, 1}, {1, 1}, DataType32f, 4, StatusSizeTooLarge},
      {"area_past_32_bits", false, {70000, 70000}, {70000, 3}, DataType8u, 1, StatusSizeTooLarge},
  };
  for (const Case& c : cases) {
    int32_t size = 12345;
    EXPECT_EQ(c.expected,
              morphWorkBufferSize(c.roi, c.mask, c.type, c.channels, c.nullSize ? nullptr : &size))
        << c.name;
    EXPECT_EQ(12345, size) << c.name << ": nothing is written on failure";
  }
}

TEST(MorphSizes, RowsBuffer) {
  int32_t size = -1;
  // 8 * 16 + (3 * 3 + 1) * (100 + 32) + 32.
  ASSERT_EQ(StatusNoError, morphRowsBufferSize(100, {3, 3}, 3, DataType8u, 1, &size));
  EXPECT_EQ(128 + 1320 + 32, size);
  // Only the mask height counts: 8 * 11 + (1 * 2 + 1) * (10 * 3 * 4 + 32) + 32.
  ASSERT_EQ(StatusNoError, morphRowsBufferSize(10, {99, 2}, 1, DataType32f, 3, &size));
  EXPECT_EQ(88 + 3 * 152 + 32, size);
  // 16s: e = 2; 8 * 6 + (0 + 1) * (7 * 2 + 32) + 32.
  ASSERT_EQ(StatusNoError, morphRowsBufferSize(7, {5, 1}, 0, DataType16s, 1, &size));
  EXPECT_EQ(48 + 46 + 32, size);

  size = 777;
  EXPECT_EQ(StatusNullPointer, morphRowsBufferSize(1, {1, 1}, 1, DataType8u, 1, nullptr));
  EXPECT_EQ(StatusSizeTooLarge, morphRowsBufferSize(1 << 20, {3, 1 << 10}, 1 << 10, DataType8u, 1, &size));
  EXPECT_EQ(StatusSizeTooLarge, morphRowsBufferSize(-(1 << 30), {3, 8}, 8, DataType8u, 4, &size));
  EXPECT_EQ(777, size);
}

}  // namespace
