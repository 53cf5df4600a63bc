// MorphologyBorderSpec: the sizes the queries report, the record Init writes
// byte for byte, and the checks of both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "guarded.h"
#include "morph_support.h"
#include "morphology/morph_element.h"
#include "oxvcv.h"

namespace {

using namespace mtest;
using oxvtest::GuardedBuffer;

// ---- sizes ------------------------------------------------------------------------------
struct SizeCase {
  const char* name;
  GetSizeFn fn;
  ImageSize roi, mask;
  int32_t spec, buffer;  // worked out by hand below
};

// spec = (5 W1 + 4) H1 + 136; buffer = 16 e + align32(W1 ch e) + H1 align32(W ch e)
// + align32(strip pixels x ch e) + 64, the strip the whole enlarged region
// unless W1 < W and H1 < H (then the larger of 3 hh (W + 2 hw), 3 hw (H + 2 hh)).
const SizeCase kSizeCases[] = {
    // 16 + 32 + 3 x 128 = 432; strips max(3 x 102, 3 x 52) = 306 -> 320; + 64.
    {"8u C1 100x50 3x3", oxviMorphologyBorderGetSize_8u_C1R, {100, 50}, {3, 3}, 193, 816},
    // 16 + 32 + 3 x 320 = 1008; 306 x 3 = 918 -> 928; + 64.
    {"8u C3 100x50 3x3", oxviMorphologyBorderGetSize_8u_C3R, {100, 50}, {3, 3}, 193, 2000},
    // 16 + 32 + 5 x 96 = 528; rows 3 x 2 x 20 = 120 pixels x 4 = 480; + 64.
    {"8u C4 20x20 1x5", oxviMorphologyBorderGetSize_8u_C4R, {20, 20}, {1, 5}, 181, 1072},
    // mask 2x2 is padded to 3x3: 32 + 32 + 3 x 1280 = 3904; 3 x 642 = 1926 pixels x 2 = 3852 -> 3872.
    {"16u C1 640x480 2x2", oxviMorphologyBorderGetSize_16u_C1R, {640, 480}, {2, 2}, 193, 7840},
    // H1 = 7 is not below 5: whole region 5 x 11 = 55 pixels x 2 = 110 -> 128; 32 + 32 + 7 x 32 = 288.
    {"16s C1 5x5 1x7", oxviMorphologyBorderGetSize_16s_C1R, {5, 5}, {1, 7}, 199, 480},
    // 4x3 padded to 5x3: 64 + 32 + 3 x 32 = 192; cols 3 x 2 x 11 = 66 pixels x 4 = 264 -> 288.
    {"32f C1 7x9 4x3", oxviMorphologyBorderGetSize_32f_C1R, {7, 9}, {4, 3}, 223, 544},
    // whole 8 x 8 = 64 pixels x 12 = 768; 64 + 96 + 7 x 32 = 384.
    {"32f C3 2x2 7x7", oxviMorphologyBorderGetSize_32f_C3R, {2, 2}, {7, 7}, 409, 1216},
    // whole 24 x 22 = 528 pixels x 16 = 8448; 64 + 256 + 15 x 160 = 2720.
    {"32f C4 10x8 15x15", oxviMorphologyBorderGetSize_32f_C4R, {10, 8}, {15, 15}, 1321, 11232},
    // 16 + 32 + 1 x 32 = 80; a 1x1 mask needs no strip (0 pixels); + 64.
    {"8u C1 9x9 1x1", oxviMorphologyBorderGetSize_8u_C1R, {9, 9}, {1, 1}, 145, 144},
    // The widest mask the lists describe: spec (5 x 65535 + 4) + 136; W1 >= W: whole
    // region (1 + 65534) x 1 pixels.  16 + align32(65535) + align32(1) + align32(65535) + 64.
    {"8u C1 1x1 65535x1", oxviMorphologyBorderGetSize_8u_C1R, {1, 1}, {65535, 1}, 327815,
     16 + 65536 + 32 + 65536 + 64},
};

TEST(MorphSpecSizes, WorkedValues) {
  for (const SizeCase& c : kSizeCases) {
    SCOPED_TRACE(c.name);
    int32_t spec = -1, buffer = -1;
    ASSERT_EQ(c.fn(c.roi, c.mask, &spec, &buffer), StatusNoError);
    EXPECT_EQ(spec, c.spec);
    EXPECT_EQ(buffer, c.buffer);
  }
}

struct SizeErrorCase {
  const char* name;
  ImageSize roi, mask;
  bool nullSpec, nullBuffer;
  StatusCode expected;
};

const SizeErrorCase kSizeErrors[] = {
    {"null spec size", {10, 10}, {3, 3}, true, false, StatusNullPointer},
    {"null buffer size", {10, 10}, {3, 3}, false, true, StatusNullPointer},
    {"null before size", {0, 10}, {3, 3}, true, false, StatusNullPointer},
    {"roi width 0", {0, 10}, {3, 3}, false, false, StatusSizeError},
    {"roi height -1", {10, -1}, {3, 3}, false, false, StatusSizeError},
    {"mask width 0", {10, 10}, {0, 3}, false, false, StatusSizeError},
    {"mask height 0", {10, 10}, {3, 0}, false, false, StatusSizeError},
    {"mask wider than 65535", {10, 10}, {65536, 1}, false, false, StatusMaskSizeError},
    {"size before mask width", {10, 0}, {65536, 1}, false, false, StatusSizeError},
    // (5 x 65535 + 4) x 6555 + 136 > 2^31 - 1.
    {"spec above 2^31-1", {10, 10}, {65535, 6555}, false, false, StatusSizeTooLarge},
    {"mask width before spec size", {10, 10}, {65536, 6555}, false, false, StatusMaskSizeError},
    // 3 x align32(2^30) ring bytes alone exceed 2^31 - 1.
    {"buffer above 2^31-1", {1 << 30, 4}, {3, 3}, false, false, StatusSizeTooLarge},
    // W1 = 1 is not below the height 1: the whole region, 2^31 - 1 pixels plus the ring.
    {"whole region above 2^31-1", {0x7FFFFFFF, 1}, {1, 1}, false, false, StatusSizeTooLarge},
    // The largest arguments: products past 64 bits, answered without overflow.
    {"largest region and mask", {0x7FFFFFFF, 0x7FFFFFFF}, {65535, 0x7FFFFFFF}, false, false,
     StatusSizeTooLarge},
    {"largest region, tall mask", {0x7FFFFFFF, 0x7FFFFFFF}, {1, 0x7FFFFFFF}, false, false,
     StatusSizeTooLarge},
    // H1 = 3 is not below 2: the whole region, 2^29 x 4 pixels of 4 bytes = 2^33,
    // zero modulo 2^32.
    {"wrapping ring", {1 << 29, 2}, {1, 3}, false, false, StatusSizeTooLarge},
};

TEST(MorphSpecSizes, ErrorsInOrderAndNothingWritten) {
  for (const SizeErrorCase& c : kSizeErrors) {
    SCOPED_TRACE(c.name);
    int32_t spec = 12345, buffer = 54321;
    EXPECT_EQ(oxviMorphologyBorderGetSize_8u_C4R(c.roi, c.mask, c.nullSpec ? nullptr : &spec,
                                                 c.nullBuffer ? nullptr : &buffer),
              c.expected);
    EXPECT_EQ(spec, 12345);
    EXPECT_EQ(buffer, 54321);
  }
}

// ---- the record -----------------------------------------------------------------------------
// Header offsets of the record (its documented layout).
constexpr int kMaskCopy = 0, kPaddedW = 8, kPaddedH = 12, kAnchorX = 16, kAnchorY = 20,
              kLists = 24, kRowRuns = 32, kPairs = 40, kFlags = 48, kCross = 52, kPattern = 56;
constexpr int kHeader = 136;

template <typename V>
V field(const uint8_t* rec, int offset) {
  V v;
  std::memcpy(&v, rec + offset, sizeof v);
  return v;
}
uint16_t u16At(const uint8_t* p, int64_t index) {
  uint16_t v;
  std::memcpy(&v, p + 2 * index, 2);
  return v;
}

struct RecordCase {
  const char* name;
  Mask mask;
  int padSide;                   // 0 through the export; 1 through morphologyBorderSpecInit
  std::vector<const char*> copy; // rows of the padded copy, 'F' = 0xFF, '0' = 0x00
  int anchorX, anchorY;
  uint32_t flags;
  int cross, pattern, rowRuns;
  std::vector<std::pair<uint16_t, uint16_t>> pairs;  // the first pairs written
};

std::vector<RecordCase> recordCases() {
  return {
      {"1x1 one", rectMask(1, 1), 0, {"F"}, 0, 0, 0x12, 0, 0, 1, {{1, 0}}},
      {"1x1 zero", rectMask(1, 1, 0), 0, {"0"}, 0, 0, 0x1C, 0, 0, 1, {{0, 0xFFFF}}},
      {"3x3 ones", rectMask(3, 3), 0, {"FFF", "FFF", "FFF"}, 1, 1, 0x12, 0, 0, 1,
       {{3, 0}, {3, 0}, {3, 0}}},
      {"3x3 cross", cross3(), 0, {"0F0", "FFF", "0F0"}, 1, 1, 0x130, 1, 1, 1,
       {{1, 1}, {3, 0}, {1, 1}}},
      {"5x5 plus row 1 column 3",
       maskFrom("plus", {"00010", "11111", "00010", "00010", "00010"}), 0,
       {"000F0", "FFFFF", "000F0", "000F0", "000F0"}, 2, 2, 0x30, 1, 0, 1,
       {{1, 3}, {5, 0}, {1, 3}, {1, 3}, {1, 3}}},
      {"5x3 plus is no cross", maskFrom("plus5x3", {"00100", "11111", "00100"}), 0,
       {"00F00", "FFFFF", "00F00"}, 2, 1, 0x10, 0, 0, 1, {{1, 2}, {5, 0}, {1, 2}}},
      {"3x1 with two runs", maskFrom("101", {"101"}), 0, {"F0F"}, 1, 0, 0x0, 0, 0, 0, {{1, 0}}},
      {"L: full row 0 and column 0", maskFrom("L", {"111", "100", "100"}), 0,
       {"FFF", "F00", "F00"}, 1, 1, 0x30, 1, 0, 1, {{0, 0}, {1, 0}, {1, 0}}},
      {"T: full row 0 and column 1", maskFrom("T", {"111", "010", "010"}), 0,
       {"FFF", "0F0", "0F0"}, 1, 1, 0x30, 1, 0, 1, {{0, 1}, {1, 1}, {1, 1}}},
      {"2x2 ones, padding before", rectMask(2, 2), 0, {"000", "0FF", "0FF"}, 1, 1, 0x18, 0, 0, 1,
       {{0, 0xFFFF}, {2, 1}, {2, 1}}},
      {"2x2 ones, padding after", rectMask(2, 2), 1, {"FF0", "FF0", "000"}, 1, 1, 0x18, 0, 0, 1,
       {{2, 0}, {2, 0}, {0, 0xFFFF}}},
      {"4x3 even width", maskFrom("4x3", {"1001", "0110", "1111"}), 0,
       {"0F00F", "00FF0", "0FFFF"}, 2, 1, 0x08, 0, 0, 0, {{1, 1}}},
      {"bytes 2 and 255 select", Mask{"2-255", 2, 1, {2, 255}}, 0, {"0FF"}, 1, 0, 0x18, 0, 0, 1,
       {{2, 1}}},
      {"5x5 diamond", diamond5(), 0, {"00F00", "0FFF0", "FFFFF", "0FFF0", "00F00"}, 2, 2, 0x310,
       0, 1, 1, {{1, 2}, {3, 1}, {5, 0}, {3, 1}, {1, 2}}},
      {"7x7 disk", disk7(), 0,
       {"000F000", "0FFFFF0", "0FFFFF0", "FFFFFFF", "0FFFFF0", "0FFFFF0", "000F000"}, 3, 3, 0x510,
       0, 1, 1, {{1, 3}, {5, 1}, {5, 1}, {7, 0}, {5, 1}, {5, 1}, {1, 3}}},
      {"disk without its top element",
       maskFrom("disk-1", {"0000000", "0111110", "0111110", "1111111", "0111110", "0111110",
                           "0001000"}),
       0, {"0000000", "0FFFFF0", "0FFFFF0", "FFFFFFF", "0FFFFF0", "0FFFFF0", "000F000"}, 3, 3,
       0x18, 0, 0, 1, {{0, 0xFFFF}, {5, 1}}},
      {"4x2 all zero", rectMask(4, 2, 0), 0, {"00000", "00000", "00000"}, 2, 1, 0x1C, 0, 0, 1,
       {{0, 0xFFFF}, {0, 0xFFFF}, {0, 0xFFFF}}},
      {"second run in the middle row", maskFrom("ring", {"111", "101", "111"}), 0,
       {"FFF", "F0F", "FFF"}, 1, 1, 0x0, 0, 0, 0, {{3, 0}, {1, 0}}},
  };
}

// The record as morphologyBorderSpecInit leaves it, in memory of exactly its spec
// size behind a guard page (prefilled with 0xA5 by the guarded buffer).
struct Record {
  GuardedBuffer mem;
  const uint8_t* rec() const { return mem.data(); }
};

Record writeRecord(const Mask& m, int padSide) {
  const int64_t bytes = oxv::morph::morphologyBorderSpecBytes(m.size());
  Record r{GuardedBuffer(static_cast<size_t>(bytes))};
  auto* spec = reinterpret_cast<MorphologyBorderSpec*>(r.mem.data());
  uint8_t initBuffer[1];
  if (padSide == 0)
    EXPECT_EQ(oxviMorphologyBorderInit_8u_C1R({8, 8}, m.bytes.data(), m.size(), spec, initBuffer),
              StatusNoError);
  else
    EXPECT_EQ(oxv::morph::morphologyBorderSpecInit(m.bytes.data(), m.size(), spec, padSide),
              StatusNoError);
  return r;
}

TEST(MorphSpecRecord, WorkedRecords) {
  for (const RecordCase& c : recordCases()) {
    SCOPED_TRACE(c.name);
    const Record r = writeRecord(c.mask, c.padSide);
    const uint8_t* rec = r.rec();
    const int w1 = c.mask.w | 1, h1 = c.mask.h | 1;
    const uint8_t* copy = rec + kHeader;
    EXPECT_EQ(field<const uint8_t*>(rec, kMaskCopy), copy);
    EXPECT_EQ(field<int32_t>(rec, kPaddedW), w1);
    EXPECT_EQ(field<int32_t>(rec, kPaddedH), h1);
    EXPECT_EQ(field<int32_t>(rec, kAnchorX), c.anchorX);
    EXPECT_EQ(field<int32_t>(rec, kAnchorY), c.anchorY);
    EXPECT_EQ(field<uint32_t>(rec, kFlags), c.flags);
    EXPECT_EQ(field<int32_t>(rec, kCross), c.cross);
    EXPECT_EQ(field<int32_t>(rec, kPattern), c.pattern);
    EXPECT_EQ(field<int32_t>(rec, kRowRuns), c.rowRuns);

    ASSERT_EQ(static_cast<int>(c.copy.size()), h1);
    for (int y = 0; y < h1; ++y)
      for (int x = 0; x < w1; ++x)
        EXPECT_EQ(copy[y * w1 + x], c.copy[y][x] == 'F' ? 0xFF : 0x00) << "copy " << x << "," << y;

    // The lists directly behind the copy, the pairs directly behind the lists.
    const uint8_t* lists = copy + w1 * h1;
    const uint8_t* pairs = lists + 2 * h1 * (w1 + 1);
    EXPECT_EQ(field<const uint8_t*>(rec, kLists), lists);
    EXPECT_EQ(field<const uint8_t*>(rec, kPairs), pairs);
    for (int y = 0; y < h1; ++y) {
      const int64_t block = int64_t{y} * (w1 + 1);
      std::vector<uint16_t> cols;
      for (int x = 0; x < w1; ++x)
        if (c.copy[y][x] == 'F') cols.push_back(static_cast<uint16_t>(x));
      ASSERT_EQ(u16At(lists, block), cols.size()) << "row " << y;
      for (size_t j = 0; j < cols.size(); ++j) EXPECT_EQ(u16At(lists, block + 1 + j), cols[j]);
    }
    for (size_t k = 0; k < c.pairs.size(); ++k) {
      EXPECT_EQ(u16At(pairs, 2 * k), c.pairs[k].first) << "pair " << k;
      EXPECT_EQ(u16At(pairs, 2 * k + 1), c.pairs[k].second) << "pair " << k;
    }
    // A mask with a second run in a row leaves the later rows' pairs unwritten.
    if (c.rowRuns == 0)
      for (int k = static_cast<int>(c.pairs.size()); k < h1; ++k)
        EXPECT_EQ(u16At(pairs, 2 * k), 0xA5A5) << "pair " << k << " written";
  }
}

// Every Init name writes the same record; every size query reports the same spec size.
TEST(MorphSpecRecord, EveryNameIsOneInit) {
  using InitFn = StatusCode (*)(ImageSize, const uint8_t*, ImageSize, MorphologyBorderSpec*, uint8_t*);
  const InitFn inits[] = {oxviMorphologyBorderInit_8u_C1R,  oxviMorphologyBorderInit_8u_C3R,
                          oxviMorphologyBorderInit_8u_C4R,  oxviMorphologyBorderInit_16u_C1R,
                          oxviMorphologyBorderInit_16s_C1R, oxviMorphologyBorderInit_32f_C1R,
                          oxviMorphologyBorderInit_32f_C3R, oxviMorphologyBorderInit_32f_C4R};
  const Mask m = randomMask(6, 5, 7, 0.6);
  const int64_t bytes = oxv::morph::morphologyBorderSpecBytes(m.size());
  std::vector<uint8_t> first;
  for (InitFn init : inits) {
    GuardedBuffer mem(static_cast<size_t>(bytes));
    uint8_t buf[1];
    ASSERT_EQ(init({4, 4}, m.bytes.data(), m.size(), reinterpret_cast<MorphologyBorderSpec*>(mem.data()), buf),
              StatusNoError);
    // Compare everything but the three pointers, which point into each record.
    std::vector<uint8_t> body(mem.data() + kHeader, mem.data() + bytes);
    for (int off : {kPaddedW, kPaddedH, kAnchorX, kAnchorY, kRowRuns, kFlags, kCross, kPattern})
      body.insert(body.end(), mem.data() + off, mem.data() + off + 4);
    if (first.empty()) first = body;
    EXPECT_EQ(body, first);
  }
}

struct InitErrorCase {
  const char* name;
  ImageSize roi, mask;
  bool nullMask, nullSpec, nullBuffer;
  StatusCode expected;
};

const InitErrorCase kInitErrors[] = {
    {"null mask", {8, 8}, {3, 3}, true, false, false, StatusNullPointer},
    {"null spec", {8, 8}, {3, 3}, false, true, false, StatusNullPointer},
    {"null buffer", {8, 8}, {3, 3}, false, false, true, StatusNullPointer},
    {"null before size", {0, 8}, {3, 3}, false, false, true, StatusNullPointer},
    {"roi width 0", {0, 8}, {3, 3}, false, false, false, StatusSizeError},
    {"roi height 0", {8, 0}, {3, 3}, false, false, false, StatusSizeError},
    {"mask width -3", {8, 8}, {-3, 3}, false, false, false, StatusSizeError},
    {"mask height 0", {8, 8}, {3, 0}, false, false, false, StatusSizeError},
    {"mask wider than 65535", {8, 8}, {65536, 1}, false, false, false, StatusMaskSizeError},
    {"spec above 2^31-1", {8, 8}, {65535, 6555}, false, false, false, StatusSizeTooLarge},
};

TEST(MorphSpecRecord, InitErrorsWriteNothing) {
  for (const InitErrorCase& c : kInitErrors) {
    SCOPED_TRACE(c.name);
    // One byte of spec memory before a guard page: any write past it faults,
    // and the byte itself must stay.
    GuardedBuffer spec(1), mask(1), buf(1);
    spec.data()[0] = 0x5A;
    EXPECT_EQ(oxviMorphologyBorderInit_16s_C1R(
                  c.roi, c.nullMask ? nullptr : mask.data(), c.mask,
                  c.nullSpec ? nullptr : reinterpret_cast<MorphologyBorderSpec*>(spec.data()),
                  c.nullBuffer ? nullptr : buf.data()),
              c.expected);
    EXPECT_EQ(spec.data()[0], 0x5A);
  }
}

// roiSize is only checked: a spec built for one region serves any other.
TEST(MorphSpecRecord, RegionOfInitOnlyChecked) {
  const Mask m = diamond5();
  const Record a = writeRecord(m, 0);
  const int64_t bytes = oxv::morph::morphologyBorderSpecBytes(m.size());
  GuardedBuffer b(static_cast<size_t>(bytes));
  uint8_t buf[1];
  ASSERT_EQ(oxviMorphologyBorderInit_8u_C1R({0x7FFFFFFF, 0x7FFFFFFF}, m.bytes.data(), m.size(),
                                            reinterpret_cast<MorphologyBorderSpec*>(b.data()), buf),
            StatusNoError);
  EXPECT_EQ(std::memcmp(a.rec() + kHeader, b.data() + kHeader, static_cast<size_t>(bytes - kHeader)), 0);
}

// The analysis word of masks of any size, rows one after another.
TEST(MorphSpecRecord, AnalysisWord) {
  struct Case {
    Mask mask;
    uint32_t expected;
  };
  const Case cases[] = {
      {rectMask(4, 2), 0x2},
      {rectMask(1, 1, 0), 0xC},
      {rectMask(6, 3, 0), 0xC},
      {maskFrom("edge left empty", {"011", "011"}), 0x8},
      {maskFrom("edge bottom empty", {"111", "000"}), 0x8},
      {maskFrom("all edges hit", {"100", "001"}), 0x0},
      {maskFrom("one row", {"0110"}), 0x8},
      {maskFrom("one column hit", {"1", "0", "1"}), 0x0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask.name);
    uint32_t out = 0xDEAD;
    oxv::morph::analyzeMorphMask(c.mask.bytes.data(), c.mask.size(), &out);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
