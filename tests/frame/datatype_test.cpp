// DataType codes as table indices: odd codes map to (code - 1) / 2, every
// even or negative code far outside any table.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/datatype.h"
#include "oxvcv.h"

namespace {

TEST(DataTypeIndex, Values) {
  struct Row {
    int32_t code;
    uint32_t index;
  };
  const Row rows[] = {
      {DataType8u, 0},  {3, 1},           {DataType16u, 2},   {DataType16s, 3},
      {9, 4},           {DataType32s, 5}, {DataType32f, 6},   {DataType64f, 9},
      {63, 31},         {65, 32},         {DataType1u, 0xFFFFFFFFu},
      {2, 0x80000000u}, {-1, 0x7FFFFFFFu}, {int32_t(0x80000000), 0xBFFFFFFFu},
      {0x7FFFFFFF, 0x3FFFFFFFu},
  };
  for (const Row& r : rows) EXPECT_EQ(oxv::dataTypeIndex(r.code), r.index) << r.code;
  // No even code lands below 2^31.
  for (int32_t code = -40; code <= 40; code += 2) EXPECT_GE(oxv::dataTypeIndex(code), 0x80000000u);
}

TEST(DataTypeIndex, Membership) {
  constexpr uint32_t kMask = oxv::dataTypeBit(DataType8u) | oxv::dataTypeBit(DataType16u) |
                             oxv::dataTypeBit(DataType16s) | oxv::dataTypeBit(DataType32f);
  static_assert(kMask == 0x4d);
  for (int32_t code : {1, 5, 7, 13}) EXPECT_TRUE(oxv::dataTypeIn(code, kMask)) << code;
  for (int32_t code : {0, 2, 3, 9, 11, 19, -1, -13, 65, 129, 0x7FFFFFFF, int32_t(0x80000001)})
    EXPECT_FALSE(oxv::dataTypeIn(code, kMask)) << code;
  EXPECT_FALSE(oxv::dataTypeIn(65, ~0u));  // index 32: outside a 32-bit mask
  EXPECT_TRUE(oxv::dataTypeIn(63, ~0u));
}

}  // namespace
