/*
 * Checks that the version record holds the expected values at one stable address, keeps fixed
 * field offsets and cannot be written.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "oxvcv.h"

extern "C" int oxvtestHeaderFromC(void);

TEST(Version, RecordFieldsAndStableAddress) {
  const LibraryVersion* v = oxvcvGetLibVersion();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v, oxvcvGetLibVersion());
  EXPECT_EQ(v->major, 2022);
  EXPECT_EQ(v->minor, 3);
  EXPECT_EQ(v->majorBuild, 0);
  EXPECT_EQ(v->build, 0x0fc08bb1);
  const char cpu[4] = {'z', '5', 0, 0};
  EXPECT_EQ(std::memcmp(v->targetCpu, cpu, 4), 0);
  EXPECT_STREQ(v->name, "oxvCV AVX-512F/CD/BW/DQ/VL (z5)");
  EXPECT_STREQ(v->version, "2022.3.0 (r0x0fc08bb1)");
  EXPECT_STREQ(v->buildDate, "Sep 19 2025");
}

// The three strings sit 8 bytes apart, the size of a pointer on a 64-bit target.
TEST(Version, RecordLayout) {
  EXPECT_EQ(offsetof(LibraryVersion, targetCpu), 16u);
  EXPECT_EQ(offsetof(LibraryVersion, name), 24u);
  EXPECT_EQ(offsetof(LibraryVersion, version), 32u);
  EXPECT_EQ(offsetof(LibraryVersion, buildDate), 40u);
}

TEST(Version, RecordIsReadOnly) {
  const LibraryVersion* v = oxvcvGetLibVersion();
  // The write has to kill the process, so it runs in a death-test child and the parent carries on.
  EXPECT_DEATH({ const_cast<LibraryVersion*>(v)->major = 1; }, "");
  EXPECT_DEATH({ const_cast<char*>(v->name)[0] = 'x'; }, "");
}

TEST(Header, CompilesAsC) { EXPECT_EQ(oxvtestHeaderFromC(), 1); }
