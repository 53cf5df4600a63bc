// MorphAdvSpec sizes and Init, and the one-bit mode setter.
#include <gtest/gtest.h>

#include <cstring>

#include "composite_support.h"
#include "morphology/morph1u.h"

using namespace ctest;

namespace {

// WorkedRecords uses this 8u one-channel size to find its way through a 32f three-channel record,
// so its offsets rely on the flat spec size being the same for both types. EXPECT is used because
// ASSERT cannot appear in a function that returns a value.
int32_t flatSpecSize(ImageSize roi, ImageSize mask) {
  int32_t s = 0, b = 0;
  EXPECT_EQ(oxviMorphologyBorderGetSize_8u_C1R(roi, mask, &s, &b), 0);
  return s;
}

// Copied bytewise because WorkedRecords puts the record at an odd address, where a direct pointer
// read would be misaligned.
const uint8_t* loadPtr(const uint8_t* base, int off) {
  const uint8_t* p;
  std::memcpy(&p, base + off, sizeof p);
  return p;
}

}  // namespace

// By the formula given for SizesByType, the spec is 3 x 3 + 2 x 193 + 64 = 459 bytes. The buffer
// has 50 + 2 = 52 rows of 102 bytes rounded up to 128, which makes 6656, plus 2 x 816 = 8288.
TEST(CompositeRecord, WorkedSizes) {
  int32_t spec = 0, buffer = 0;
  ASSERT_EQ(oxviMorphAdvGetSize_8u_C1R({100, 50}, {3, 3}, &spec, &buffer), 0);
  EXPECT_EQ(spec, 459);
  EXPECT_EQ(buffer, 8288);
}

// Every member's sizes from the formula, with S and P from the flat queries
// of the same type: spec W1 H1 + 2 S + 64, buffer (H + 2 hh) x
// align32((W + 2 hw) x pixel bytes) + 2 P, and for elements of two and four
// bytes 64 more (the image behind the work area starts at a 64-byte
// boundary, wherever the buffer lies).
TEST(CompositeRecord, SizesByType) {
  // Pairing each composite query with the flat query of its type lets the expected sizes follow
  // the flat ones instead of being fixed numbers.
  struct Form {
    GetSizeFn adv, flat;
    int pixelBytes, slack;
  } forms[] = {
      {oxviMorphAdvGetSize_8u_C1R, oxviMorphologyBorderGetSize_8u_C1R, 1, 0},
      {oxviMorphAdvGetSize_8u_C3R, oxviMorphologyBorderGetSize_8u_C3R, 3, 0},
      {oxviMorphAdvGetSize_8u_C4R, oxviMorphologyBorderGetSize_8u_C4R, 4, 0},
      {oxviMorphAdvGetSize_16u_C1R, oxviMorphologyBorderGetSize_16u_C1R, 2, 64},
      {oxviMorphAdvGetSize_16s_C1R, oxviMorphologyBorderGetSize_16s_C1R, 2, 64},
      {oxviMorphAdvGetSize_32f_C1R, oxviMorphologyBorderGetSize_32f_C1R, 4, 64},
      {oxviMorphAdvGetSize_32f_C3R, oxviMorphologyBorderGetSize_32f_C3R, 12, 64},
      {oxviMorphAdvGetSize_32f_C4R, oxviMorphologyBorderGetSize_32f_C4R, 16, 64},
  };
  const ImageSize rois[] = {{1, 1}, {7, 3}, {100, 50}, {33, 1}};
  const ImageSize masks[] = {{1, 1}, {2, 2}, {3, 3}, {4, 1}, {1, 6}, {9, 5}};
  for (const Form& f : forms)
    for (ImageSize roi : rois)
      for (ImageSize m : masks) {
        int32_t fs = 0, fb = 0, s = 0, b = 0;
        // The record keeps odd-sized mask copies, so S comes from the query for the odd size: a 4
        // x 1 mask is asked for as 5 x 1.
        ASSERT_EQ(f.flat(roi, ImageSize{m.width | 1, m.height | 1}, &fs, &fb), 0);
        int32_t fs2 = 0, fb2 = 0;
        ASSERT_EQ(f.flat(roi, m, &fs2, &fb2), 0);
        EXPECT_EQ(fb, fb2) << "P is the same for an even size and the odd one above";
        ASSERT_EQ(f.adv(roi, m, &s, &b), 0);
        const int64_t w1 = m.width | 1, h1 = m.height | 1;
        EXPECT_EQ(s, w1 * h1 + 2 * fs + 64);
        // Halving an even size gives the same margin as the odd size above it (4 >> 1 and 5 >> 1
        // are both 2). With three float channels, width 7 and mask width 4, a row is (7 + 4) x 12
        // = 132 bytes, rounded up to 160.
        const int64_t row = (int64_t{roi.width} + 2 * (m.width >> 1)) * f.pixelBytes;
        EXPECT_EQ(b, (roi.height + 2 * (m.height >> 1)) * ((row + 31) & ~int64_t{31}) +
                         2 * int64_t{fb} + f.slack);
      }
}

TEST(CompositeRecord, QueryAndInitChecks) {
  // The sizes start at 7 so that the last two checks can show that no refused query wrote them.
  int32_t s = 7, b = 7;
  uint8_t mask[4] = {1, 1, 1, 1}, rec[1024], buf[4];
  auto* spec = reinterpret_cast<MorphAdvSpec*>(rec);
  // The calls run while this table is initialised, before the loop. The first row also has zero
  // sizes, which fixes that the null check comes first.
  struct Row {
    const char* what;
    StatusCode got, expected;
  } rows[] = {
      {"null spec size", oxviMorphAdvGetSize_16s_C1R({0, 0}, {0, 0}, nullptr, &b), StatusNullPointer},
      {"null buffer size", oxviMorphAdvGetSize_32f_C3R({1, 1}, {1, 1}, &s, nullptr), StatusNullPointer},
      {"roi width 0", oxviMorphAdvGetSize_8u_C1R({0, 1}, {1, 1}, &s, &b), StatusSizeError},
      {"mask height 0", oxviMorphAdvGetSize_8u_C4R({1, 1}, {1, 0}, &s, &b), StatusSizeError},
      {"mask wider than 65535", oxviMorphAdvGetSize_8u_C1R({1, 1}, {65536, 1}, &s, &b), StatusMaskSizeError},
      {"buffer above 2^31 - 1", oxviMorphAdvGetSize_32f_C4R({40000, 40000}, {3, 3}, &s, &b), StatusSizeTooLarge},
      {"spec above 2^31 - 1", oxviMorphAdvGetSize_8u_C1R({1, 1}, {65535, 7000}, &s, &b), StatusSizeTooLarge},
      {"init null mask", oxviMorphAdvInit_8u_C1R({0, 0}, nullptr, {2, 2}, spec, buf), StatusNullPointer},
      {"init null buffer", oxviMorphAdvInit_16u_C1R({1, 1}, mask, {2, 2}, spec, nullptr), StatusNullPointer},
      {"init roi height 0", oxviMorphAdvInit_32f_C1R({1, 0}, mask, {2, 2}, spec, buf), StatusSizeError},
      {"init mask width 0", oxviMorphAdvInit_8u_C3R({1, 1}, mask, {0, 2}, spec, buf), StatusSizeError},
      {"init mask wider than 65535", oxviMorphAdvInit_8u_C1R({1, 1}, mask, {65536, 1}, spec, buf), StatusMaskSizeError},
      {"init spec above 2^31 - 1", oxviMorphAdvInit_8u_C1R({1, 1}, mask, {65535, 7000}, spec, buf), StatusSizeTooLarge},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
  EXPECT_EQ(s, 7);
  EXPECT_EQ(b, 7);
}

// The record byte by byte for the worked masks, at an odd address, exactly
// the reported bytes behind a guard page: the two pointers, the padded
// copies of A and B, the turned mask, and the header bytes 16..63 untouched.
TEST(CompositeRecord, WorkedRecords) {
  // In copyA and copyB a non-zero mask byte becomes 0xFF, and an even size gains a column on the
  // left or a row on top. For 4x2 the copy is 5 x 3, with the mask's 1, 2 and 5 at (1,1), (2,1)
  // and (4,2). copyB is the half turn of that padded copy, giving (3,1), (2,1) and (0,0). turned
  // keeps the caller's size and byte values, in reverse order.
  struct Case {
    const char* name;
    int w, h;
    std::vector<uint8_t> mask, copyA, copyB, turned;
  } cases[] = {
      {"1x1", 1, 1, {1}, {0xFF}, {0xFF}, {1}},
      {"3x3 corner", 3, 3, {1, 1, 0, 0, 1, 0, 0, 0, 0},
       {0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0}, {0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF},
       {0, 0, 0, 0, 1, 0, 0, 1, 1}},
      {"2x2", 2, 2, {1, 0, 0, 0}, {0, 0, 0, 0, 0xFF, 0, 0, 0, 0}, {0, 0, 0, 0, 0xFF, 0, 0, 0, 0},
       {0, 0, 0, 1}},
      {"4x2", 4, 2, {1, 2, 0, 0, 0, 0, 0, 5},
       {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF},
       {0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0},
       {5, 0, 0, 0, 0, 0, 2, 1}},
  };
  for (const Case& c : cases) {
    const ImageSize roi{9, 4}, m{c.w, c.h};
    int32_t specBytes = 0, bufBytes = 0;
    ASSERT_EQ(oxviMorphAdvGetSize_32f_C3R(roi, m, &specBytes, &bufBytes), 0);
    GuardedBuffer mem(static_cast<size_t>(specBytes) + 1);
    uint8_t* rec = mem.data() + 1;  // odd address, ending at the guard
    // The caller's mask, exactly its bytes, behind a guard page.
    GuardedBuffer maskMem(c.mask.size());
    std::memcpy(maskMem.data(), c.mask.data(), c.mask.size());
    // Init wants a non-null buffer but must not write to it, so one marked byte is enough.
    uint8_t buf[1] = {0x3C};
    ASSERT_EQ(oxviMorphAdvInit_32f_C3R(roi, maskMem.data(), m, reinterpret_cast<MorphAdvSpec*>(rec), buf), 0) << c.name;
    EXPECT_EQ(buf[0], 0x3C);
    const int32_t s = flatSpecSize(roi, m);
    // The record stores absolute addresses into itself, so a bytewise copy at another address
    // would still point into the old one.
    EXPECT_EQ(loadPtr(rec, 0), rec + 64) << c.name;
    EXPECT_EQ(loadPtr(rec, 8), rec + 64 + s) << c.name;
    for (int i = 16; i < 64; ++i) EXPECT_EQ(rec[i], 0xA5) << c.name << " header byte " << i;
    const uint8_t* a = rec + 64;
    const uint8_t* b = rec + 64 + s;
    EXPECT_EQ(loadPtr(a, 0), a + 136) << c.name << ": spec A points into itself";
    EXPECT_EQ(loadPtr(b, 0), b + 136);
    EXPECT_EQ(std::vector<uint8_t>(a + 136, a + 136 + c.copyA.size()), c.copyA) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(b + 136, b + 136 + c.copyB.size()), c.copyB) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(rec + 64 + 2 * s, rec + 64 + 2 * s + c.turned.size()), c.turned) << c.name;
    // Spec A holds what the flat Init writes for the same mask.
    std::vector<uint8_t> flat(static_cast<size_t>(s));
    ASSERT_EQ(oxviMorphologyBorderInit_8u_C1R(roi, c.mask.data(), m,
                                              reinterpret_cast<MorphologyBorderSpec*>(flat.data()), buf), 0);
    // Only ranges without the pointer at offset 0 are compared, since that one differs with the
    // address of each spec.
    EXPECT_EQ(std::memcmp(flat.data() + 8, a + 8, 16), 0) << c.name << ": sizes and anchor";
    EXPECT_EQ(std::memcmp(flat.data() + 48, a + 48, 12), 0) << c.name << ": flags and shape tests";
  }
}

TEST(CompositeRecord, SetMode) {
  using A = oxv::morph1u::Adv1uOffsets;
  // These six bytes read the same backwards, so the test tells the given and the turned mask apart
  // by address, not by content.
  const uint8_t mask[6] = {1, 1, 0, 0, 1, 1};
  int32_t specBytes = 0, bufBytes = 0;
  ASSERT_EQ(oxviMorphAdvGetSize_1u_C1R({20, 5}, {3, 2}, &specBytes, &bufBytes), 0);
  std::vector<uint8_t> rec(static_cast<size_t>(specBytes)), buf(static_cast<size_t>(bufBytes));
  auto* spec = reinterpret_cast<MorphAdv1uSpec*>(rec.data());
  ASSERT_EQ(oxviMorphAdvInit_1u_C1R({20, 5}, mask, {3, 2}, spec, buf.data()), 0);
  const uint8_t* first = loadPtr(rec.data(), A::first);
  const uint8_t* turned = loadPtr(rec.data(), A::reflected);
  ASSERT_NE(first, turned);
  auto second = [&] { return loadPtr(rec.data(), A::second); };
  auto flag = [&] {
    int32_t f;
    std::memcpy(&f, rec.data() + A::mode, 4);
    return f;
  };
  EXPECT_EQ(second(), turned);
  // Bit 0 of the mode selects the mask as given for the second pass, and bit 2 sets the flag;
  // other bits are refused. The rows share one record and their order matters: the refused modes
  // follow mode 4, so the flag is 1 when they must leave it alone, and the final 0 clears it.
  struct Row {
    int32_t mode;
    StatusCode status;
    bool asGiven;
    int32_t flag;
  } rows[] = {
      {5, StatusNoError, true, 1},   {0, StatusNoError, false, 0},  {1, StatusNoError, true, 0},
      {4, StatusNoError, false, 1},  {2, StatusModeNotSupported, false, 1},
      {3, StatusModeNotSupported, false, 1}, {6, StatusModeNotSupported, false, 1},
      {-1, StatusModeNotSupported, false, 1}, {0x7FFFFFFF, StatusModeNotSupported, false, 1},
      {0, StatusNoError, false, 0},
  };
  for (const Row& r : rows) {
    const std::vector<uint8_t> before = rec;
    EXPECT_EQ(oxviMorphSetMode(r.mode, spec), r.status) << r.mode;
    if (r.status != StatusNoError) {
      EXPECT_EQ(rec, before) << "untouched after mode " << r.mode;
      continue;
    }
    EXPECT_EQ(second(), r.asGiven ? first : turned) << r.mode;
    EXPECT_EQ(flag(), r.flag) << r.mode;
  }
  // Mode 7 is also unsupported, so this fixes that the null check comes before the mode check.
  EXPECT_EQ(oxviMorphSetMode(7, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviMorphSetMode(0, nullptr), StatusNullPointer);
}
