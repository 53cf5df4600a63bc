// The shared index rules against the repeated-reflection reference, and at
// the ends of the 64-bit range.
#include <gtest/gtest.h>

#include <cstdint>

#include "border/border_index.h"
#include "border_test_util.h"

namespace {

TEST(BorderIndex, MatchesReference) {
  for (int64_t n = 1; n <= 9; ++n) {
    for (int64_t x = -60; x <= 60; ++x) {
      EXPECT_EQ(oxv::mirrorIndex(x, n), bordertest::refReflect(x, n)) << x << " " << n;
      EXPECT_EQ(oxv::replicateIndex(x, n), bordertest::refEdge(x, n)) << x << " " << n;
    }
  }
  // Examples: n = 3, offsets -5 .. 7; n = 4, offset 7 + 3.
  const int64_t want3[] = {1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1};
  for (int64_t x = -5; x <= 7; ++x) EXPECT_EQ(oxv::mirrorIndex(x, 3), want3[x + 5]);
  EXPECT_EQ(oxv::mirrorIndex(10, 4), 2);
}

TEST(BorderIndex, WholeRange) {
  const int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  EXPECT_EQ(oxv::mirrorIndex(kMin, 1), 0);
  EXPECT_EQ(oxv::mirrorIndex(kMax, 1), 0);
  EXPECT_EQ(oxv::mirrorIndex(-1, kMax), 1);
  EXPECT_EQ(oxv::mirrorIndex(kMax, kMax - 1), kMax - 4);  // offset (n-1)+2
  EXPECT_EQ(oxv::mirrorIndex(kMin, kMax), kMax - 3);  // offset -(n+1)
  EXPECT_EQ(oxv::mirrorIndex(kMin, 2), 0);
  EXPECT_EQ(oxv::mirrorIndex(kMax, 2), 1);
  EXPECT_EQ(oxv::replicateIndex(kMin, kMax), 0);
  EXPECT_EQ(oxv::replicateIndex(kMax, 5), 4);
}

}  // namespace
