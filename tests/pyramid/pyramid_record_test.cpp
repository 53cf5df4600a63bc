// Pyramid record: level counts, sizes and scales, the layout of the record
// buffer at every alignment, buffers of exactly the reported size behind a
// guard page, the chain in the work buffer, check orders and -232.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"
#include "pyramid_test_util.h"

namespace {

using pyrtest::loadAt;

// NaN fails each comparison with a number, so a range check written the wrong way round would let
// it through. In the order tests it also marks rows where an earlier check has to answer first.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// levels is the count asked for, and L is the count laid below level 0, which is smaller when the
// chain reaches 1 x 1 first. In the table recordSize is 52 * L + 152 and workSize is 8 times the
// longer side: 640 x 480 with L = 3 gives 156 + 152 = 308 and 5120.
struct Worked {
  int32_t w, h, levels;
  float rate;
  int32_t L, recordSize, workSize;
  std::vector<ImageSize> sizes;  // L + 1 level sizes
};

// The record read field by field (the buffer need not be aligned).
template <typename Record>
struct Fields {
  // Array addresses are held as integers for comparison. Record is not used inside; it only keeps
  // the results for the two record types apart.
  uintptr_t image, roi, rate, step, state;
  int32_t level;
};

// Offsets come from offsetof on the record type, so one function reads both the 32-bit and the
// 64-bit record.
template <typename Record>
Fields<Record> fieldsOf(const uint8_t* b) {
  return {loadAt<uintptr_t>(b, offsetof(Record, pImage)), loadAt<uintptr_t>(b, offsetof(Record, pRoi)),
          loadAt<uintptr_t>(b, offsetof(Record, pRate)), loadAt<uintptr_t>(b, offsetof(Record, pStep)),
          loadAt<uintptr_t>(b, offsetof(Record, pState)), loadAt<int32_t>(b, offsetof(Record, level))};
}

// Multiplies step by step instead of using a power, because the tests compare doubles for equality
// and another order of operations could round differently. The rate is widened from float first,
// so 1.1f enters as its float value, not as the double 1.1.
std::vector<double> repeatedScales(float rate, int32_t L) {
  const double q = 1.0 / static_cast<double>(rate);
  std::vector<double> s{1.0};
  for (int32_t i = 0; i < L; ++i) s.push_back(s.back() * q);
  return s;
}

const Worked kWorked[] = {
    {1, 1, 1, 2.0f, 0, 152, 8, {{1, 1}}},
    {1, 1, 5, 7.0f, 0, 152, 8, {{1, 1}}},
    {640, 480, 3, 2.0f, 3, 308, 5120, {{640, 480}, {320, 240}, {160, 120}, {80, 60}}},
    {8, 8, 10, 2.0f, 3, 308, 64, {{8, 8}, {4, 4}, {2, 2}, {1, 1}}},
    {1, 100, 20, 2.0f, 7, 516, 800,
     {{1, 100}, {1, 50}, {1, 25}, {1, 13}, {1, 7}, {1, 4}, {1, 2}, {1, 1}}},
    {5, 3, 1, 2.0f, 1, 204, 40, {{5, 3}, {3, 2}}},
    {10, 10, 100, 1.5f, 6, 464, 80,
     {{10, 10}, {7, 7}, {5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}}},
    {6, 2, 3, 1.1f, 3, 308, 48, {{6, 2}, {5, 1}, {4, 1}, {3, 1}}},
};

// Initialises the 32-bit record into buffers of exactly the reported sizes,
// each ending at a guard page, and checks it against the worked case.
TEST(PyramidRecord, WorkedCasesInExactBuffers) {
  for (const Worked& c : kWorked) {
    // Starts at -1, a value that no correct answer has.
    int32_t recordSize = -1, workSize = -1;
    ASSERT_EQ(oxviPyramidGetSize(&recordSize, &workSize, c.levels, ImageSize{c.w, c.h}, c.rate),
              StatusNoError);
    EXPECT_EQ(recordSize, c.recordSize) << c.w << "x" << c.h;
    EXPECT_EQ(workSize, c.workSize) << c.w << "x" << c.h;
    oxvtest::GuardedBuffer record(static_cast<size_t>(recordSize));
    oxvtest::GuardedBuffer work(static_cast<size_t>(workSize));
    PyramidRecord* p = nullptr;
    ASSERT_EQ(oxviPyramidInit(&p, c.levels, ImageSize{c.w, c.h}, c.rate, record.data(), work.data()),
              StatusNoError);
    // Init lays the record at the very start of the buffer. The reads below take their offsets
    // from there, so the test stops here if that does not hold.
    ASSERT_EQ(reinterpret_cast<uint8_t*>(p), record.data());
    const auto f = fieldsOf<PyramidRecord>(record.data());
    ASSERT_EQ(f.level, c.L);
    EXPECT_EQ(f.state, 0u);
    const auto scales = repeatedScales(c.rate, c.L);
    for (int32_t i = 0; i <= c.L; ++i) {
      // An ImageSize takes 8 bytes, so level i is at 8 * i. Level 0, the full size, is stored too,
      // hence the loop runs to L inclusive.
      const auto size = loadAt<ImageSize>(reinterpret_cast<void*>(f.roi), 8 * i);
      EXPECT_EQ(size.width, c.sizes[i].width) << "level " << i;
      EXPECT_EQ(size.height, c.sizes[i].height) << "level " << i;
      EXPECT_EQ(loadAt<double>(reinterpret_cast<void*>(f.rate), 8 * i), scales[i]) << "level " << i;
      // Init leaves the image pointers and the steps at zero, so a level that has not been filled
      // in can be recognised.
      EXPECT_EQ(loadAt<uintptr_t>(reinterpret_cast<void*>(f.image), 8 * i), 0u);
      EXPECT_EQ(loadAt<int32_t>(reinterpret_cast<void*>(f.step), 4 * i), 0);
    }
    // The last array ends inside the record buffer.
    EXPECT_LE(f.step + 4 * (c.L + 1), pyrtest::addressOf(record.guard()));

    // The same through the 64-bit interface.
    int64_t recordSizeL = -1, workSizeL = -1;
    const ImageSizeL roiL{c.w, c.h};
    ASSERT_EQ(oxviPyramidGetSize_L(&recordSizeL, &workSizeL, c.levels, &roiL, c.rate),
              StatusNoError);
    EXPECT_EQ(recordSizeL, c.recordSize);
    // An ImageSizeL is 16 bytes instead of 8, so the chain needs twice the room. The record size
    // is the same for both interfaces: with spare entries and the worst alignment the 64-bit
    // arrays end at 40 * (L + 2) + 59 = 40 * L + 139, which is below 52 * L + 152.
    EXPECT_EQ(workSizeL, 2 * c.workSize);
    oxvtest::GuardedBuffer recordL(static_cast<size_t>(recordSizeL));
    oxvtest::GuardedBuffer workL(static_cast<size_t>(workSizeL));
    PyramidRecordL* pl = nullptr;
    ASSERT_EQ(oxviPyramidInit_L(&pl, c.levels, &roiL, c.rate, recordL.data(), workL.data()),
              StatusNoError);
    const auto fl = fieldsOf<PyramidRecordL>(recordL.data());
    ASSERT_EQ(fl.level, c.L);
    for (int32_t i = 0; i <= c.L; ++i) {
      // Sizes are 16 bytes apart here, and steps are 8 apart instead of 4.
      const auto size = loadAt<ImageSizeL>(reinterpret_cast<void*>(fl.roi), 16 * i);
      EXPECT_EQ(size.width, c.sizes[i].width);
      EXPECT_EQ(size.height, c.sizes[i].height);
      EXPECT_EQ(loadAt<double>(reinterpret_cast<void*>(fl.rate), 8 * i), scales[i]);
      EXPECT_EQ(loadAt<int64_t>(reinterpret_cast<void*>(fl.step), 8 * i), 0);
    }
    EXPECT_LE(fl.step + 8 * (c.L + 1), pyrtest::addressOf(recordL.guard()));
  }
}

// The arrays lie in a fixed order behind the fields, from the first 8-byte
// (16-byte for _L) boundary at or after byte 44, each followed by a spare
// entry; wherever the buffer starts.
TEST(PyramidRecord, ArraysAtEveryAlignment) {
  // The longer side runs 33, 17, 9, 5, 3 and on, so it is the request that limits L to 4. With
  // level 0 and the spare, each array then has 4 + 2 = 6 entries, which gives the 6, 12 and 18
  // below.
  const int32_t levels = 4;
  const ImageSize roi{33, 20};  // 5 levels below it at rate 2: L = 4
  std::vector<uint8_t> mem(1024 + 64);
  // 16 bytes for each of 33 entries, the amount for the 64-bit member, so one buffer serves both.
  std::vector<uint8_t> work(8 * 33 * 2);
  for (int offset = 0; offset < 32; ++offset) {
    // Moves up to a 64-byte boundary, or a full 64 bytes if already on one, and then adds the
    // offset. Offsets 0 to 31 cover each remainder modulo 8 and modulo 16, and 95 + 360 bytes stay
    // well inside mem.
    uint8_t* base = mem.data() + (64 - pyrtest::addressOf(mem.data()) % 64) + offset;
    PyramidRecord* p = nullptr;
    ASSERT_EQ(oxviPyramidInit(&p, levels, roi, 2.0f, base, work.data()), StatusNoError);
    const auto f = fieldsOf<PyramidRecord>(base);
    ASSERT_EQ(f.level, 4);
    const uintptr_t b = pyrtest::addressOf(base);
    // Adding 7 and dividing in integers rounds up to a multiple of 8. Counted from the aligned
    // base, offset 0 gives 51 / 8 * 8 = 48 and offset 5 gives 56 / 8 * 8 = 56.
    const uintptr_t sizes = (b + 44 + 7) / 8 * 8;
    EXPECT_EQ(f.roi, sizes) << offset;
    EXPECT_EQ(f.image, sizes + 8 * 6) << offset;
    EXPECT_EQ(f.rate, sizes + 8 * 12) << offset;
    EXPECT_EQ(f.step, sizes + 8 * 18) << offset;
    // The bound is the reported size for L = 4, 52 * 4 + 152 = 360, so that size has to suffice at
    // the worst alignment as well.
    EXPECT_LE(f.step + 4 * 5, b + 52 * 4 + 152);

    PyramidRecordL* pl = nullptr;
    const ImageSizeL roiL{roi.width, roi.height};
    // Lays the 64-bit record over the 32-bit one, whose checks for this offset are done by now.
    ASSERT_EQ(oxviPyramidInit_L(&pl, levels, &roiL, 2.0f, base, work.data()), StatusNoError);
    const auto fl = fieldsOf<PyramidRecordL>(base);
    const uintptr_t sizesL = (b + 44 + 15) / 16 * 16;
    EXPECT_EQ(fl.roi, sizesL) << offset;
    EXPECT_EQ(fl.image, sizesL + 16 * 6) << offset;
    EXPECT_EQ(fl.rate, fl.image + 8 * 6) << offset;
    EXPECT_EQ(fl.step, fl.rate + 8 * 6) << offset;
    EXPECT_LE(fl.step + 8 * 5, b + 52 * 4 + 152);
  }
}

// Init writes the whole chain down to 1 x 1 into the work buffer, however
// few levels were asked for, and nothing behind it.
TEST(PyramidRecord, ChainInTheWorkBuffer) {
  // Sides are rounded up on the way down, so 15 becomes 8 and 5 becomes 3. The list has 11 sizes,
  // level 0 included.
  const ImageSize expect[] = {{640, 480}, {320, 240}, {160, 120}, {80, 60}, {40, 30}, {20, 15},
                              {10, 8},    {5, 4},     {3, 2},     {2, 1},   {1, 1}};
  int32_t recordSize = 0, workSize = 0;
  ASSERT_EQ(oxviPyramidGetSize(&recordSize, &workSize, 1, ImageSize{640, 480}, 2.0f),
            StatusNoError);
  EXPECT_EQ(recordSize, 204);
  std::vector<uint8_t> record(static_cast<size_t>(recordSize));
  // Filled with a marker to show where Init stops writing: of the 5120 bytes, the chain takes 11 *
  // 8 = 88.
  std::vector<uint8_t> work(static_cast<size_t>(workSize), 0xEE);
  PyramidRecord* p = nullptr;
  ASSERT_EQ(oxviPyramidInit(&p, 1, ImageSize{640, 480}, 2.0f, record.data(), work.data()),
            StatusNoError);
  for (size_t i = 0; i < std::size(expect); ++i) {
    const auto s = loadAt<ImageSize>(work.data(), 8 * i);
    EXPECT_EQ(s.width, expect[i].width) << i;
    EXPECT_EQ(s.height, expect[i].height) << i;
  }
  // Goes on from byte 88 to the end of the buffer, where the marker must have survived.
  for (size_t i = 8 * std::size(expect); i < work.size(); ++i) ASSERT_EQ(work[i], 0xEE) << i;

  const ImageSizeL roiL{640, 480};
  // Sized like the 64-bit query would report, twice the 32-bit work size.
  std::vector<uint8_t> workL(2 * work.size(), 0xEE);
  PyramidRecordL* pl = nullptr;
  ASSERT_EQ(oxviPyramidInit_L(&pl, 2, &roiL, 2.0f, record.data(), workL.data()), StatusNoError);
  for (size_t i = 0; i < std::size(expect); ++i) {
    const auto s = loadAt<ImageSizeL>(workL.data(), 16 * i);
    EXPECT_EQ(s.width, expect[i].width) << i;
    EXPECT_EQ(s.height, expect[i].height) << i;
  }
  // With 16-byte entries the chain ends at 11 * 16 = 176.
  for (size_t i = 16 * std::size(expect); i < workL.size(); ++i) ASSERT_EQ(workL[i], 0xEE) << i;
}

// A side of 1: the other side alone counts the levels; the record of a
// one-level request always has one step when level 0 is not 1 x 1.
TEST(PyramidRecord, LevelCounts) {
  // L is the smaller of the request and the chain length. At rate 10 a side of 11 goes to 2 and
  // then 1, so L = 2, while 10 reaches 1 in one step. At 1.1 a side of 3 would round back up to 3,
  // so it drops to 2 and then 1.
  const struct {
    ImageSize roi;
    int32_t levels;
    float rate;
    int32_t L;
  } cases[] = {
      {{1, 1000}, 100, 2.0f, 10},  {{1000, 1}, 100, 2.0f, 10}, {{2, 1}, 1, 10.0f, 1},
      {{1, 11}, 100, 10.0f, 2},    {{1, 10}, 100, 10.0f, 1},  {{3, 3}, 1, 1.1f, 1},
      {{3, 3}, 100, 1.1f, 2},      {{4097, 1}, 1000, 2.0f, 13},
  };
  for (const auto& c : cases) {
    int32_t recordSize = 0, workSize = 0;
    ASSERT_EQ(oxviPyramidGetSize(&recordSize, &workSize, c.levels, c.roi, c.rate), StatusNoError);
    // The record size depends on L, not on the levels asked for: 1 x 1000 with 100 levels asked
    // gives 52 * 10 + 152 = 672.
    EXPECT_EQ(recordSize, 52 * c.L + 152) << c.roi.width << "x" << c.roi.height;
    std::vector<uint8_t> record(static_cast<size_t>(recordSize)), work(static_cast<size_t>(workSize));
    PyramidRecord* p = nullptr;
    ASSERT_EQ(oxviPyramidInit(&p, c.levels, c.roi, c.rate, record.data(), work.data()),
              StatusNoError);
    EXPECT_EQ(fieldsOf<PyramidRecord>(record.data()).level, c.L);
  }
}

TEST(PyramidRecord, SizeQueryCheckOrder) {
  // Rows break several rules at once, and the status shows which check came first: null pointers,
  // then sides, then rate and levels. The last rows mark the range of the rate: 1.0 is refused and
  // 10.0 is still accepted.
  const struct {
    bool nullRecord, nullWork;
    int32_t w, h, levels;
    float rate;
    StatusCode status;
  } cases[] = {
      {true, true, 0, 0, 0, kNaN, StatusNullPointer},
      {false, true, 0, 0, 0, kNaN, StatusNullPointer},
      {false, false, 5, 0, 0, kNaN, StatusSizeError},
      {false, false, 0, 5, 0, kNaN, StatusSizeError},
      {false, false, 5, 5, 0, 2.0f, StatusBadArgument},
      {false, false, 5, 5, -1, 2.0f, StatusBadArgument},
      {false, false, 5, 5, 1, kNaN, StatusBadArgument},
      {false, false, 5, 5, 1, 1.0f, StatusBadArgument},
      {false, false, 5, 5, 1, 10.5f, StatusBadArgument},
      {false, false, 5, 5, 1, 10.0f, StatusNoError},
  };
  for (const auto& c : cases) {
    // The -7 markers show that a refused query writes neither result, even when only one of the
    // pointers was null.
    int32_t a = -7, b = -7;
    EXPECT_EQ(oxviPyramidGetSize(c.nullRecord ? nullptr : &a, c.nullWork ? nullptr : &b, c.levels,
                                 ImageSize{c.w, c.h}, c.rate),
              c.status);
    if (c.status != StatusNoError) EXPECT_TRUE(a == -7 && b == -7);
    int64_t al = -7, bl = -7;
    const ImageSizeL roi{c.w, c.h};
    EXPECT_EQ(oxviPyramidGetSize_L(c.nullRecord ? nullptr : &al, c.nullWork ? nullptr : &bl,
                                   c.levels, &roi, c.rate),
              c.status);
    if (c.status != StatusNoError) EXPECT_TRUE(al == -7 && bl == -7);
  }
  // Only the 64-bit interface takes the sides by pointer, so a null there is a case of its own.
  int64_t a = 0, b = 0;
  EXPECT_EQ(oxviPyramidGetSize_L(&a, &b, 1, nullptr, 2.0f), StatusNullPointer);
}

TEST(PyramidRecord, InitCheckOrder) {
  // The rows with zero sides, zero levels and a NaN rate expect the null status, so the pointers
  // have to be checked before the values.
  const struct {
    bool nullOut, nullRecord, nullWork;
    int32_t w, h, levels;
    float rate;
    StatusCode status;
  } cases[] = {
      {true, false, false, 0, 0, 0, kNaN, StatusNullPointer},
      {false, true, false, 0, 0, 0, kNaN, StatusNullPointer},
      {false, false, true, 0, 0, 0, kNaN, StatusNullPointer},
      {false, false, false, 5, 0, 0, kNaN, StatusSizeError},
      {false, false, false, 0, 5, 0, kNaN, StatusSizeError},
      {false, false, false, 5, 5, 0, kNaN, StatusBadArgument},  // rate before levels
      {false, false, false, 5, 5, 0, 2.0f, StatusBadArgument},
      {false, false, false, 5, 5, 1, 1.0f, StatusBadArgument},
      {false, false, false, 5, 5, 1, 2.0f, StatusNoError},
  };
  for (const auto& c : cases) {
    // 512 bytes are enough for the one row that succeeds: L = 1 needs 204 for the record and at
    // most 16 * 5 = 80 for the chain.
    std::vector<uint8_t> record(512, 0x5C), work(512, 0x5C);
    // An arbitrary address that is only compared, never followed. If it is unchanged after a
    // failure, Init did not touch the caller's pointer, not even to set it to null.
    PyramidRecord* p = reinterpret_cast<PyramidRecord*>(uintptr_t{0x1234});
    EXPECT_EQ(oxviPyramidInit(c.nullOut ? nullptr : &p, c.levels, ImageSize{c.w, c.h}, c.rate,
                              c.nullRecord ? nullptr : record.data(),
                              c.nullWork ? nullptr : work.data()),
              c.status);
    if (c.status != StatusNoError) {
      EXPECT_EQ(p, reinterpret_cast<PyramidRecord*>(uintptr_t{0x1234}));
      for (uint8_t v : record) ASSERT_EQ(v, 0x5C);
      for (uint8_t v : work) ASSERT_EQ(v, 0x5C);
    }
    // Only the status is compared here, since in the succeeding row the buffers already hold the
    // 32-bit result.
    PyramidRecordL* pl = reinterpret_cast<PyramidRecordL*>(uintptr_t{0x1234});
    const ImageSizeL roi{c.w, c.h};
    EXPECT_EQ(oxviPyramidInit_L(c.nullOut ? nullptr : &pl, c.levels, &roi, c.rate,
                                c.nullRecord ? nullptr : record.data(),
                                c.nullWork ? nullptr : work.data()),
              c.status);
  }
  std::vector<uint8_t> record(512), work(512);
  PyramidRecordL* pl = nullptr;
  EXPECT_EQ(oxviPyramidInit_L(&pl, 1, nullptr, 2.0f, record.data(), work.data()),
            StatusNullPointer);
}

// Sizes that do not fit the result's width: -232, nothing written.
TEST(PyramidRecord, SizesBeyondTheResultWidth) {
  // The limit comes from 8 bytes for each pixel of the longer side. 8 * 2^28 is 2^31, one more
  // than INT32_MAX, while 8 * (2^28 - 1) = 2147483640 still fits. Either side can be the one that
  // goes over.
  const struct {
    int32_t w, h;
    StatusCode status;
    int32_t work;
  } cases[] = {
      {1 << 28, 3, StatusSizeTooLarge, 0},
      {3, 1 << 28, StatusSizeTooLarge, 0},
      {INT32_MAX, INT32_MAX, StatusSizeTooLarge, 0},
      {(1 << 28) - 1, 3, StatusNoError, 8 * ((1 << 28) - 1)},
  };
  for (const auto& c : cases) {
    int32_t a = -7, b = -7;
    EXPECT_EQ(oxviPyramidGetSize(&a, &b, 5, ImageSize{c.w, c.h}, 2.0f), c.status);
    if (c.status == StatusNoError) {
      EXPECT_EQ(b, c.work);
      EXPECT_EQ(a, 52 * 5 + 152);
    } else {
      EXPECT_TRUE(a == -7 && b == -7);
      // These buffers are far too small for a record or a chain, so Init has to refuse before it
      // writes anything.
      uint8_t record[8] = {}, work[8] = {};
      PyramidRecord* p = nullptr;
      EXPECT_EQ(oxviPyramidInit(&p, 5, ImageSize{c.w, c.h}, 2.0f, record, work), c.status);
      EXPECT_EQ(p, nullptr);
    }
  }
  // The same limit with 16-byte entries: 16 * 2^59 is 2^63, one more than INT64_MAX, and one pixel
  // less fits.
  const struct {
    int64_t w, h;
    StatusCode status;
  } casesL[] = {
      {int64_t{1} << 59, 3, StatusSizeTooLarge},
      {3, INT64_MAX, StatusSizeTooLarge},
      {(int64_t{1} << 59) - 1, 3, StatusNoError},
  };
  for (const auto& c : casesL) {
    int64_t a = -7, b = -7;
    const ImageSizeL roi{c.w, c.h};
    EXPECT_EQ(oxviPyramidGetSize_L(&a, &b, 100, &roi, 2.0f), c.status);
    if (c.status == StatusNoError) {
      EXPECT_EQ(b, 16 * c.w);
      // 2^59 - 1 halves and rounds up to 2^58, and 58 more steps reach 1. The chain therefore has
      // 59 steps, fewer than the 100 asked for.
      EXPECT_EQ(a, 52 * 59 + 152);
    } else {
      EXPECT_TRUE(a == -7 && b == -7);
    }
  }
}

// At a rate just above 1 a large side takes about ln(n) / (rate - 1) steps
// down to 1 x 1; a query for a few levels answers at once with those levels
// (it once walked the whole chain: some 10^8 steps).
TEST(PyramidRecord, FewLevelsAtARateJustAboveOne) {
  // The smallest float above 1, so each step takes off as little as possible and the full chain is
  // as long as it can get.
  const float rate = 1.0f + 0x1p-23f;
  // A steady clock, so a change of the system time cannot upset the limit. It covers both queries
  // below.
  const auto start = std::chrono::steady_clock::now();
  int32_t a = -7, b = -7;
  // The longest side whose 32-bit work size still fits. The work size follows from the side alone,
  // so no walk down the chain is needed for it.
  EXPECT_EQ(oxviPyramidGetSize(&a, &b, 3, ImageSize{(1 << 28) - 1, 5}, rate), StatusNoError);
  EXPECT_EQ(a, 52 * 3 + 152);
  EXPECT_EQ(b, 8 * ((1 << 28) - 1));
  int64_t aL = -7, bL = -7;
  const ImageSizeL roi{int64_t{1} << 58, 5};
  EXPECT_EQ(oxviPyramidGetSize_L(&aL, &bL, 4, &roi, rate), StatusNoError);
  EXPECT_EQ(aL, 52 * 4 + 152);
  // 16 * 2^58 = 2^62, within the 64-bit range.
  EXPECT_EQ(bL, int64_t{16} << 58);
  // Microseconds now; the whole walk took tens of seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // The levels Init lays are the down sizes of each other.
  const ImageSize small{100000, 3};
  // A smaller side is used for Init, which writes the whole chain and so needs a work buffer that
  // can really be allocated.
  ASSERT_EQ(oxviPyramidGetSize(&a, &b, 3, small, rate), StatusNoError);
  std::vector<uint8_t> record(static_cast<size_t>(a)), work(static_cast<size_t>(b));
  PyramidRecord* p = nullptr;
  ASSERT_EQ(oxviPyramidInit(&p, 3, small, rate, record.data(), work.data()), StatusNoError);
  const auto f = fieldsOf<PyramidRecord>(record.data());
  EXPECT_EQ(f.level, 3);
  // Compares each level with the next, so three rounds cover levels 0 to 3. The expected size
  // comes from the exported down query, which ties the record to the sizes that function reports.
  for (int i = 0; i < 3; ++i) {
    const auto size = loadAt<ImageSize>(reinterpret_cast<void*>(f.roi), 8 * i);
    const auto next = loadAt<ImageSize>(reinterpret_cast<void*>(f.roi), 8 * (i + 1));
    ImageSize d{0, 0};
    ASSERT_EQ(oxviGetPyramidDownROI(size, &d, rate), StatusNoError);
    EXPECT_EQ(next.width, d.width) << "level " << i + 1;
    EXPECT_EQ(next.height, d.height) << "level " << i + 1;
  }
}

// The work-buffer size is written before the record size: with both pointers
// on one variable the record size remains.
TEST(PyramidRecord, SizesWrittenWorkFirst) {
  // The two results differ, 5120 for the work buffer and 308 for the record, so the value left in
  // v tells which was written last.
  int32_t v = 0;
  ASSERT_EQ(oxviPyramidGetSize(&v, &v, 3, ImageSize{640, 480}, 2.0f), StatusNoError);
  EXPECT_EQ(v, 308);
  int64_t vl = 0;
  const ImageSizeL roi{640, 480};
  ASSERT_EQ(oxviPyramidGetSize_L(&vl, &vl, 3, &roi, 2.0f), StatusNoError);
  EXPECT_EQ(vl, 308);
}

}  // namespace

// Declared outside the unnamed namespace, which would give the name internal linkage and keep it
// from reaching the C definition.
extern "C" int oxvtestPyramidRecordFromC(void);

namespace {
// The C function returns 1 only if its offset checks and its check of the warning's value hold, so
// the C compiler's view of the header is tested along with the C++ one.
TEST(PyramidRecord, LayoutSeenFromC) { EXPECT_EQ(oxvtestPyramidRecordFromC(), 1); }
}  // namespace
