// DilateErodeSpecL: sizes from the formulas worked in the test, the record's
// bytes for the worked masks, and the check orders of the three spec
// functions under both names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sizes64_support.h"

namespace {

using namespace mtest;

// Rounds a non-negative byte count up to a multiple of 16: 9 gives 24 / 16 * 16 = 16, 16 stays 16
// and 0 stays 0; a32 does the same for 32. The expected sizes and the pointer distances in the
// record tests both go through these two, so a change here moves both together.
constexpr int64_t a16(int64_t n) { return (n + 15) / 16 * 16; }
constexpr int64_t a32(int64_t n) { return (n + 31) / 32 * 32; }

// ---- sizes, written from the documented formulas ----------------------------------------
int64_t maskInfoBytes(int64_t mw, int64_t mh) { return (5 * (mw | 1) + 4) * (mh | 1) + 160; }
// The 64 bytes and 16 * mh match the run descriptor and its four 32-bit tables of up to mh
// entries, as WorkedMasks reads them. The working space behind them serves two alternatives, so
// just the larger one counts. For width 10 and a 3x3 mask, work is 64 + 96 + 32 + 32 = 224 and
// rows is 128 + 420 + 32 = 580, giving 16 + 80 + 48 + 64 + 580 = 788.
int64_t kernelDataBytes(int64_t rw, int64_t mw, int64_t mh) {
  const int64_t work = a32(mh * (rw + mw - 1)) + mh * a32(rw) + a32(mw) + 32;
  const int64_t rows = 8 * (5 * mh + 1) + (mh * mh + 1) * (rw + 32) + 32;
  return a16(mw * mh) + a16(24 * mh) + 16 * mh + 64 + std::max(work, rows);
}
// The block must hold the kernel data, but a wide region with few mask rows makes the first term
// larger. At width 100 with a 3x1 mask that term is 416 * 2 + 16 = 848 against 472 bytes of kernel
// data. The difference, 376, is where the record tests find the decomposition; when the kernel
// data is the larger, the difference is zero.
int64_t kernelBlockBytes(int64_t rw, int64_t mw, int64_t mh) {
  return std::max(a16(4 * (rw + mw)) * 2 * mh + 16, kernelDataBytes(rw, mw, mh));
}
int64_t specBytes(int64_t rw, int64_t mw, int64_t mh) {
  // The last 16 bytes are the leading part of the record, in front of the mask info. The region's
  // height has no part in the size.
  return maskInfoBytes(mw, mh) + kernelBlockBytes(rw, mw, mh) + 16;
}
// Size of the driver's own work area, with e bytes per channel value and ch channels. It depends
// on the region's height, unlike the kernel sizes, and the buffer query reports the larger of this
// and the kernel block.
int64_t driverBytes(int64_t rw, int64_t rh, int64_t mw, int64_t mh, int64_t e, int64_t ch) {
  const int64_t body = 16 * e + a32((mw | 1) * ch * e) + (mh | 1) * a32(rw * ch * e);
  // Border widths on one side. A mask of width or height 1 has none in that direction, which is
  // why the strip terms below fall to zero.
  const int64_t bx = mw >> 1, by = mh >> 1;
  int64_t area = 0;
  // When the odd-padded mask is smaller than the region both ways, room for border strips is
  // enough; otherwise the area covers the whole region with its borders. A 10x10 region with a 3x3
  // mask needs 3 * 1 * 12 = 36, while a 1000x2 region with a 6x7 mask fails the height test and
  // needs 1006 * 8 = 8048.
  if ((mw | 1) < rw && (mh | 1) < rh)
    area = std::max(by > 0 ? 3 * by * (rw + 2 * bx) : 0, bx > 0 ? 3 * bx * (rh + 2 * by) : 0);
  else
    area = (rw + 2 * bx) * (rh + 2 * by);
  // For 10x10, 3x3, one 8-bit channel: the body is 16 + 32 + 96 = 144, the area rounds from 36 to
  // 64, and the sum is 144 + 64 + 64 = 272.
  return body + a32(area * e * ch) + 64;
}

struct SizeCase {
  int64_t rw, rh, mw, mh;
  DataType type;
  int ch;
  // Bytes per channel value, entered by hand to match the type; the one-bit type counts as 1.
  int64_t e;
};

TEST(SpecSizesL, FollowTheFormulas) {
  // The rows pick both branches of the driver's area and both winners of the buffer maximum. The
  // first row is decided by the kernel block (788 against 272); the second, with four float
  // channels, by the driver, at 608 + 576 + 64 = 1248.
  const SizeCase cases[] = {
      {10, 10, 3, 3, DataType8u, 1, 1},     {10, 10, 3, 3, DataType32f, 4, 4},
      {1, 1, 1, 1, DataType8u, 1, 1},       {7, 3, 2, 2, DataType16u, 1, 2},
      {100, 40, 3, 1, DataType16s, 1, 2},   {100, 40, 1, 9, DataType8u, 3, 1},
      {64, 64, 15, 15, DataType32f, 3, 4},  {5, 200, 31, 4, DataType8u, 4, 1},
      {1000, 2, 6, 7, DataType1u, 1, 1},    {33, 33, 33, 33, DataType32f, 1, 4},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rw << "x" << c.rh << " mask " << c.mw << "x" << c.mh
                                    << " type " << c.type << " ch " << c.ch);
    const ImageSizeL roi{c.rw, c.rh}, mask{c.mw, c.mh};
    // Both names must report the same number, since one expected value serves the pair.
    for (auto specFn : {oxviErodeGetSpecSize_L, oxviDilateGetSpecSize_L}) {
      // A negative start value cannot be mistaken for a size, so a query that returns success
      // without writing its output still fails.
      int64_t spec = -1;
      ASSERT_EQ(specFn(&roi, &mask, &spec), StatusNoError);
      EXPECT_EQ(spec, specBytes(c.rw, c.mw, c.mh));
    }
    for (auto bufferFn : {oxviErodeGetBufferSize_L, oxviDilateGetBufferSize_L}) {
      int64_t buffer = -1;
      ASSERT_EQ(bufferFn(&roi, &mask, c.type, c.ch, &buffer), StatusNoError);
      // Type and channel count enter through the driver term alone; the kernel block is the same
      // for each type, which sets a lower limit on the result.
      EXPECT_EQ(buffer, std::max(driverBytes(c.rw, c.rh, c.mw, c.mh, c.e, c.ch),
                                 kernelBlockBytes(c.rw, c.mw, c.mh)));
    }
  }
}

// The worked sizes of a 3x3 mask on a region ten pixels wide.
TEST(SpecSizesL, WorkedThreeByThree) {
  // Literal totals, kept apart from the formula helpers above, so that a mistake shared by helper
  // and library cannot pass unnoticed here.
  const ImageSizeL roi{10, 10}, mask{3, 3};
  int64_t spec = 0, buffer = 0;
  ASSERT_EQ(oxviErodeGetSpecSize_L(&roi, &mask, &spec), StatusNoError);
  ASSERT_EQ(oxviErodeGetBufferSize_L(&roi, &mask, DataType8u, 1, &buffer), StatusNoError);
  EXPECT_EQ(spec, 217 + 788 + 16);  // mask info 217, kernel block = kernel data 788
  EXPECT_EQ(buffer, 788);           // the kernel block beats the driver's 272
}

// ---- check orders ---------------------------------------------------------------------
constexpr int64_t k2p31 = int64_t{1} << 31;

// One set of arguments and the status expected from the buffer query, the spec query and the init.
// A row with two faults shows by its status which check comes first.
struct OrderCase {
  const char* what;
  ImageSizeL roi, mask;
  DataType type;
  int ch;
  // Passes a null output pointer to the two queries and a null record to the init.
  bool nullOut;
  StatusCode buffer, spec, init;
};

TEST(SpecChecksL, Orders) {
  // Order read from the rows: null pointers come before sizes. The queries finish with the region,
  // including its upper limit, before they look at the mask, whereas the init reports a zero mask
  // width ahead of a region width of 2^31. Type and channels are arguments of the buffer query
  // alone, so a bad type leaves the other two columns at success, and within that query the mask
  // is tested before the type and the type before the channels.
  const OrderCase cases[] = {
      {"valid", {8, 8}, {3, 3}, DataType8u, 1, false, StatusNoError, StatusNoError, StatusNoError},
      {"null out", {8, 8}, {3, 3}, DataType8u, 1, true, StatusNullPointer, StatusNullPointer,
       StatusNullPointer},
      {"null beats width 2^31", {k2p31, 8}, {3, 3}, DataType8u, 1, true, StatusNullPointer,
       StatusNullPointer, StatusNullPointer},
      {"width 0, null out", {0, 8}, {3, 3}, DataType8u, 1, true, StatusNullPointer,
       StatusNullPointer, StatusNullPointer},
      {"width 2^31", {k2p31, 8}, {3, 3}, DataType8u, 1, false, StatusSizeTooLarge,
       StatusSizeTooLarge, StatusSizeTooLarge},
      {"height 2^31", {8, k2p31}, {3, 3}, DataType8u, 1, false, StatusSizeTooLarge,
       StatusSizeTooLarge, StatusSizeTooLarge},
      {"width 2^31, mask 0: queries test the region first", {k2p31, 8}, {0, 3}, DataType8u, 1,
       false, StatusSizeTooLarge, StatusSizeTooLarge, StatusSizeError},
      {"width 0", {0, 8}, {3, 3}, DataType8u, 1, false, StatusSizeError, StatusSizeError,
       StatusSizeError},
      {"height -1", {8, -1}, {3, 3}, DataType8u, 1, false, StatusSizeError, StatusSizeError,
       StatusSizeError},
      {"mask width 0", {8, 8}, {0, 3}, DataType8u, 1, false, StatusSizeError, StatusSizeError,
       StatusSizeError},
      {"mask height 0 before the type", {8, 8}, {3, 0}, 2, 2, false, StatusSizeError,
       StatusSizeError, StatusSizeError},
      {"mask width 2^31", {8, 8}, {k2p31, 3}, DataType8u, 1, false, StatusSizeTooLarge,
       StatusSizeTooLarge, StatusSizeTooLarge},
      {"mask height 2^31", {8, 8}, {3, k2p31}, DataType8u, 1, false, StatusSizeTooLarge,
       StatusSizeTooLarge, StatusSizeTooLarge},
      {"mask wider than 65535", {8, 8}, {65536, 1}, DataType8u, 1, false, StatusMaskSizeError,
       StatusMaskSizeError, StatusMaskSizeError},
      {"dataType 2", {8, 8}, {3, 3}, 2, 1, false, StatusDataTypeError, StatusNoError,
       StatusNoError},
      {"dataType 2 before channels 2", {8, 8}, {3, 3}, 2, 2, false, StatusDataTypeError,
       StatusNoError, StatusNoError},
      {"channels 2", {8, 8}, {3, 3}, DataType8u, 2, false, StatusChannelCountError,
       StatusNoError, StatusNoError},
      {"one-bit type", {8, 8}, {3, 3}, DataType1u, 1, false, StatusNoError, StatusNoError,
       StatusNoError},
      {"64f refused", {8, 8}, {3, 3}, DataType64f, 1, false, StatusDataTypeError, StatusNoError,
       StatusNoError},
      // The row-buffer formula (mask height squared rows of the region) does
      // not fit 31 bits for this width: refused, never a wrapped size.
      {"width 2^31 - 1", {k2p31 - 1, 1}, {3, 3}, DataType8u, 1, false, StatusSizeTooLarge,
       StatusSizeTooLarge, StatusSizeTooLarge},
  };
  // Nine bytes are enough even for rows that declare a mask 65536 or 2^31 wide, because those
  // calls must be refused before the mask is read.
  std::vector<uint8_t> maskBytes(9, 1);
  // Target for init calls that are expected to fail; its whole content is compared afterwards.
  GuardedBuffer specMemory(4096);
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (Op name : {kErode, kDilate}) {
      // A marker no query could produce as a size. It shows whether a refused call wrote its
      // output.
      int64_t out = -7;
      auto bufferFn = name == kErode ? oxviErodeGetBufferSize_L : oxviDilateGetBufferSize_L;
      auto specFn = name == kErode ? oxviErodeGetSpecSize_L : oxviDilateGetSpecSize_L;
      auto initFn = name == kErode ? oxviErodeInit_L : oxviDilateInit_L;
      EXPECT_EQ(bufferFn(&c.roi, &c.mask, c.type, c.ch, c.nullOut ? nullptr : &out), c.buffer);
      if (c.buffer != StatusNoError) EXPECT_EQ(out, -7);
      // Set back because a buffer query that succeeded has replaced the marker, as happens for no
      // row with a bad type but for valid ones.
      out = -7;
      EXPECT_EQ(specFn(&c.roi, &c.mask, c.nullOut ? nullptr : &out), c.spec);
      if (c.spec != StatusNoError) EXPECT_EQ(out, -7);
      if (c.init == StatusNoError) continue;  // built by the worked tests
      // Refilled before each init, so that the comparison below finds a write made by this call
      // and not one left from an earlier row.
      std::memset(specMemory.data(), 0x5A, specMemory.size());
      EXPECT_EQ(initFn(&c.roi, maskBytes.data(), &c.mask,
                       c.nullOut ? nullptr : reinterpret_cast<DilateErodeSpecL*>(specMemory.data())),
                c.init);
      // A refused init must leave the record memory as it was, down to the last byte, and not half
      // built.
      EXPECT_TRUE(std::all_of(specMemory.data(), specMemory.data() + specMemory.size(),
                              [](uint8_t b) { return b == 0x5A; }));
    }
  }
  // The table keeps its mask pointer valid throughout, so the null mask is tried here with the
  // other arguments in order.
  const ImageSizeL roi{8, 8}, mask{3, 3};
  EXPECT_EQ(oxviErodeInit_L(&roi, nullptr, &mask, reinterpret_cast<DilateErodeSpecL*>(specMemory.data())),
            StatusNullPointer);
}

// ---- the record ---------------------------------------------------------------------------
// Offsets of the kernel-data header and the run descriptor.
enum : int64_t {
  // Byte offsets from the start of the kernel data. The gaps between neighbours give the widths:
  // the pointers and the 64-bit sizes take 8 bytes, while the anchor and reach fields and two of
  // the scratch fields take 4. They mirror the library's layout by hand and must change with it.
  kMaskBytes = 0, kZeroMask = 8, kNonzeroMask = 16, kScratch0 = 24, kAllZero = 32, kMaskW = 40,
  kMaskH = 48, kAnchorX = 56, kAnchorY = 60, kReachR = 64, kReachB = 68, kRowBytes = 72,
  kScratch1 = 80, kScratch2 = 88, kScratch3 = 92, kRoiW = 96, kScratch4 = 104, kKind = 112,
};
// Byte offsets from the start of the descriptor. Offsets 16 to 23 have no name here because the
// build leaves them unwritten, which WorkedMasks checks.
enum : int64_t {
  kBoxW = 0, kBoxH = 4, kBoxAx = 8, kBoxAy = 12, kRowCount = 24, kLengthCount = 28, kRowTable = 32,
  kLengthIndexTable = 40, kLengthTable = 48, kOffsetTable = 56,
};
constexpr uint32_t kUntouched = 0xA5A5A5A5u;  // what buildSpecL leaves in unwritten bytes

// Expected outcome of splitting a mask into horizontal runs. kRect fills in the box alone, kTables
// adds the four tables, and kStopped writes none of the descriptor fields tested below.
struct Decomposition {
  enum Kind { kRect, kTables, kStopped } kind;
  uint32_t boxW = 0, boxH = 0;
  // Anchor measured from the top-left corner of the box, so it is negative when the box starts
  // past the anchor. In "offrect" the anchor is column 2, row 1 and the box starts at column 3,
  // row 2, which gives -1 and -1.
  int32_t boxAx = 0, boxAy = 0;
  // rows and lengthIndex have one entry per row holding a run, counted from the top of the box;
  // lengths and offsets have one per distinct run length. In the cross, row 1 has index 0, meaning
  // length 3 starting 1 column left of the anchor, while rows 0 and 2 have index 1, meaning length
  // 1 at offset 0. As a length has a single offset, two runs of equal length at different offsets
  // cannot be stored.
  std::vector<uint32_t> rows, lengthIndex, lengths, offsets;
};

struct RecordCase {
  Mask mask;
  int64_t rw;
  // Expected flag word at offset 72 of the mask info, given as a literal and compared whole.
  uint32_t flags;
  Decomposition d;
};

// Copies n consecutive 32-bit values out of the record so that a table can be compared with its
// expected vector in one step.
std::vector<uint32_t> u32s(const uint8_t* p, size_t n) {
  std::vector<uint32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = fieldAt<uint32_t>(p, 4 * static_cast<int64_t>(i));
  return v;
}

TEST(SpecRecordL, WorkedMasks) {
  const RecordCase cases[] = {
      {maskFrom("one", {"7"}), 100, 0x12, {Decomposition::kRect, 1, 1, 0, 0}},
      {rectMask(2, 2), 100, 0x18, {Decomposition::kRect, 2, 2, 0, 0}},
      {cross3(), 64, 0x130, {Decomposition::kTables, 3, 3, 1, 1, {0, 1, 2}, {1, 0, 1}, {3, 1}, {1, 0}}},
      // A solid rectangle off the centre: the anchor lies outside the box.
      {maskFrom("offrect", {"00000", "00000", "00011", "00011"}), 200, 0x18,
       {Decomposition::kRect, 2, 2, -1, -1}},
      // A row with two runs stops the decomposition.
      {maskFrom("tworuns", {"111", "101", "010"}), 200, 0x0, {Decomposition::kStopped}},
      // Runs of length 2 with offsets 1 and 0 around the anchor column.
      {maskFrom("offsets", {"01100", "11111", "00110"}), 200, 0x10, {Decomposition::kStopped}},
      // Runs not covering the anchor column: no tables.
      {maskFrom("aside", {"100", "001", "000"}), 200, 0x18, {Decomposition::kStopped}},
      // A diamond: lengths 5, 3, 1 at offsets 2, 1, 0; rows 0..4.
      {diamond5(), 200, 0x310,
       {Decomposition::kTables, 5, 5, 2, 2, {0, 1, 2, 3, 4}, {2, 1, 0, 1, 2}, {5, 3, 1}, {2, 1, 0}}},
      // Runs on rows 1 and 3 only (row 2 empty), both covering the anchor.
      {maskFrom("gapped", {"000", "111", "000", "010", "000"}), 200, 0x18,
       {Decomposition::kTables, 3, 3, 1, 1, {0, 2}, {0, 1}, {3, 1}, {1, 0}}},
      // A row mask whose kernel-block term exceeds the kernel data: the
      // decomposition lies behind the header and arrays.
      {rectMask(3, 1), 100, 0x12, {Decomposition::kRect, 3, 1, 1, 0}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.mask.name);
    // w1 and h1 are the sides padded to odd, used by the mask info; n is the rounded distance
    // between the three byte arrays of the kernel data, which keep the unpadded sides. For a 2x2
    // mask that is 3, 3 and 16.
    const int64_t mw = c.mask.w, mh = c.mask.h, w1 = mw | 1, h1 = mh | 1, n = a16(mw * mh);
    const SpecL s = buildSpecL(ImageSizeL{c.rw, 6}, c.mask);
    // Fatal on a mismatch, because the offsets that follow are derived from the same formulas.
    ASSERT_EQ(s.size, specBytes(c.rw, mw, mh));
    const uint8_t* info = s.maskInfo();
    const uint8_t* kd = s.kernelData();
    ASSERT_EQ(info, s.bytes() + 16);
    ASSERT_EQ(kd, info + maskInfoBytes(mw, mh));

    // Mask-info block.
    const uint8_t* copy = fieldAt<const uint8_t*>(info, 0);
    EXPECT_EQ(copy, info + 160);
    EXPECT_EQ(fieldAt<int64_t>(info, 8), w1);
    EXPECT_EQ(fieldAt<int64_t>(info, 16), h1);
    // The centre of the padded mask. It names the same element as the kernel-data anchor (mw - 1)
    // >> 1: for width 4 the anchor is 1, the padding shifts it by one column, and 4 >> 1 is 2.
    EXPECT_EQ(fieldAt<int32_t>(info, 24), mw >> 1);
    EXPECT_EQ(fieldAt<int32_t>(info, 28), mh >> 1);
    EXPECT_EQ(fieldAt<int64_t>(info, 32), w1);
    EXPECT_EQ(fieldAt<int64_t>(info, 40), h1);
    const uint8_t* lists = fieldAt<const uint8_t*>(info, 48);
    EXPECT_EQ(lists, copy + w1 * h1);
    // The second block starts right behind the column lists. Its size equals theirs, which is how
    // the mask-info total reaches 5 * w1 + 4 bytes per row plus 160.
    EXPECT_EQ(fieldAt<const uint8_t*>(info, 64), lists + 2 * h1 * (w1 + 1));
    EXPECT_EQ(fieldAt<uint32_t>(info, 72), c.flags);
    // The padded mask, the caller's mask in the bottom-right corner.
    for (int64_t y = 0; y < h1; ++y)
      for (int64_t x = 0; x < w1; ++x) {
        // The shift is 0 for an odd side and 1 for an even one. With a 2x2 mask the caller's
        // element 0,0 lands at 1,1, and row 0 and column 0 of the copy stay zero.
        const int64_t mx = x - (w1 - mw), my = y - (h1 - mh);
        const bool on = mx >= 0 && my >= 0 && c.mask.at(static_cast<int>(mx), static_cast<int>(my)) != 0;
        // The copy is normalised: a nonzero byte, such as the 7 of the first case, becomes 0xFF.
        EXPECT_EQ(copy[y * w1 + x], on ? 0xFF : 0x00) << x << "," << y;
      }
    // Column lists: count, then the columns.
    for (int64_t y = 0; y < h1; ++y) {
      std::vector<uint16_t> want;
      for (int64_t x = 0; x < w1; ++x)
        if (copy[y * w1 + x]) want.push_back(static_cast<uint16_t>(x));
      // A list row has w1 + 1 entries of 16 bits, the count and room for w1 columns, so rows of a
      // 3-wide mask lie 8 bytes apart. The count must match before the entries are compared, as
      // those behind it are not checked.
      ASSERT_EQ(fieldAt<uint16_t>(lists, 2 * y * (w1 + 1)), want.size());
      for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(fieldAt<uint16_t>(lists, 2 * (y * (w1 + 1) + 1 + static_cast<int64_t>(i))), want[i]);
    }

    // Kernel-data header and arrays.
    const int32_t ax = static_cast<int32_t>((mw - 1) >> 1), ay = static_cast<int32_t>((mh - 1) >> 1);
    const uint8_t* bytes = fieldAt<const uint8_t*>(kd, kMaskBytes);
    EXPECT_EQ(bytes, kd + 160);
    EXPECT_EQ(fieldAt<const uint8_t*>(kd, kZeroMask), bytes + n);
    EXPECT_EQ(fieldAt<const uint8_t*>(kd, kNonzeroMask), bytes + 2 * n);
    EXPECT_EQ(fieldAt<uint64_t>(kd, kScratch0), 0u);
    EXPECT_EQ(fieldAt<const uint8_t*>(kd, kAllZero), nullptr);
    EXPECT_EQ(fieldAt<int64_t>(kd, kMaskW), mw);
    EXPECT_EQ(fieldAt<int64_t>(kd, kMaskH), mh);
    EXPECT_EQ(fieldAt<int32_t>(kd, kAnchorX), ax);
    EXPECT_EQ(fieldAt<int32_t>(kd, kAnchorY), ay);
    // What remains right of the anchor. With an even width the right side reaches one further:
    // width 2 has anchor 0 and reach 1.
    EXPECT_EQ(fieldAt<int32_t>(kd, kReachR), mw - 1 - ax);
    EXPECT_EQ(fieldAt<int32_t>(kd, kReachB), mh - 1 - ay);
    // The row length is rounded up to 16, so width 100 gives 112, while kRoiW below keeps the
    // exact width.
    EXPECT_EQ(fieldAt<int64_t>(kd, kRowBytes), a16(c.rw));
    EXPECT_EQ(fieldAt<uint64_t>(kd, kScratch1), 0u);
    EXPECT_EQ(fieldAt<uint32_t>(kd, kScratch2), 0u);
    EXPECT_EQ(fieldAt<uint32_t>(kd, kScratch3), 1u);
    EXPECT_EQ(fieldAt<int64_t>(kd, kRoiW), c.rw);
    EXPECT_EQ(fieldAt<int64_t>(kd, kScratch4), -1);
    EXPECT_EQ(fieldAt<uint32_t>(kd, kKind), 0u);
    for (int64_t i = 0; i < mw * mh; ++i) {
      // Here the caller's bytes are kept as given, so a 7 stays 7; the two arrays behind them hold
      // its complementary 0x00 and 0xFF forms. Indexing is by mw without padding.
      EXPECT_EQ(bytes[i], c.mask.bytes[i]);
      EXPECT_EQ(bytes[n + i], c.mask.bytes[i] ? 0x00 : 0xFF);
      EXPECT_EQ(bytes[2 * n + i], c.mask.bytes[i] ? 0xFF : 0x00);
    }

    // The decomposition, in the last kernel-data-size bytes of the block.
    const int64_t start = kernelBlockBytes(c.rw, mw, mh) - kernelDataBytes(c.rw, mw, mh);
    // If the two overlapped, the header would have overwritten part of the descriptor and the
    // checks below would read header values. The cross at width 64 has a block of 1648 and kernel
    // data of 1328, so start is 320, beyond 160 + 48 = 208.
    ASSERT_GT(start, 160 + 3 * n) << "the case must keep the descriptor clear of the header";
    const uint8_t* desc = kd + start + a16(24 * mh);
    if (c.d.kind == Decomposition::kStopped) {
      // The fill pattern must still be there, which shows that the split was given up before the
      // box or the row count was stored.
      EXPECT_EQ(fieldAt<uint32_t>(desc, kBoxW), kUntouched);
      EXPECT_EQ(fieldAt<uint32_t>(desc, kRowCount), kUntouched);
      continue;
    }
    EXPECT_EQ(fieldAt<uint32_t>(desc, kBoxW), c.d.boxW);
    EXPECT_EQ(fieldAt<uint32_t>(desc, kBoxH), c.d.boxH);
    EXPECT_EQ(fieldAt<int32_t>(desc, kBoxAx), c.d.boxAx);
    EXPECT_EQ(fieldAt<int32_t>(desc, kBoxAy), c.d.boxAy);
    EXPECT_EQ(fieldAt<uint32_t>(desc, 16), kUntouched);
    EXPECT_EQ(fieldAt<uint32_t>(desc, 20), kUntouched);
    if (c.d.kind == Decomposition::kRect) {
      // A full rectangle is described by its box alone. The table pointers are not looked at, as
      // there are no tables to follow.
      EXPECT_EQ(fieldAt<uint32_t>(desc, kRowCount), kUntouched);
      EXPECT_EQ(fieldAt<uint32_t>(desc, kLengthCount), kUntouched);
      continue;
    }
    const size_t rows = c.d.rows.size(), lengths = c.d.lengths.size();
    // Counts are fatal on mismatch because they set how far the table reads below go.
    ASSERT_EQ(fieldAt<uint32_t>(desc, kRowCount), rows);
    ASSERT_EQ(fieldAt<uint32_t>(desc, kLengthCount), lengths);
    const uint8_t* rowTable = fieldAt<const uint8_t*>(desc, kRowTable);
    EXPECT_EQ(rowTable, desc + 64);
    // The four tables follow one another without padding. For the cross, with 3 rows and 2
    // lengths, they start 64, 76, 88 and 96 bytes into the descriptor.
    EXPECT_EQ(fieldAt<const uint8_t*>(desc, kLengthIndexTable), rowTable + 4 * rows);
    EXPECT_EQ(fieldAt<const uint8_t*>(desc, kLengthTable), rowTable + 8 * rows);
    EXPECT_EQ(fieldAt<const uint8_t*>(desc, kOffsetTable), rowTable + 8 * rows + 4 * lengths);
    EXPECT_EQ(u32s(rowTable, rows), c.d.rows);
    EXPECT_EQ(u32s(rowTable + 4 * rows, rows), c.d.lengthIndex);
    EXPECT_EQ(u32s(rowTable + 8 * rows, lengths), c.d.lengths);
    EXPECT_EQ(u32s(rowTable + 8 * rows + 4 * lengths, lengths), c.d.offsets);
  }
}

TEST(SpecRecordL, AllZeroMask) {
  for (const Mask& m : {rectMask(3, 2, 0), rectMask(1, 1, 0), rectMask(6, 5, 0)}) {
    SCOPED_TRACE(m.name);
    const SpecL s = buildSpecL(ImageSizeL{70, 4}, m);
    // The flag word is tested for this one bit, since the other bits may differ between the three
    // mask sizes.
    EXPECT_NE(fieldAt<uint32_t>(s.maskInfo(), 72) & 0x4u, 0u);  // MorphMaskEmpty
    const uint8_t* kd = s.kernelData();
    const uint8_t* bytes = fieldAt<const uint8_t*>(kd, kMaskBytes);
    EXPECT_EQ(bytes, kd + 160);
    // With no nonzero element there are no complementary arrays; kAllZero points at the plain mask
    // bytes instead, whereas a normal record has null there.
    EXPECT_EQ(fieldAt<const uint8_t*>(kd, kZeroMask), nullptr);
    EXPECT_EQ(fieldAt<const uint8_t*>(kd, kNonzeroMask), nullptr);
    EXPECT_EQ(fieldAt<const uint8_t*>(kd, kAllZero), bytes);
    EXPECT_EQ(fieldAt<int64_t>(kd, kMaskW), m.w);
    EXPECT_EQ(fieldAt<int64_t>(kd, kMaskH), m.h);
    // The anchor and reaches are zero even for 6x5, so the mask claims no neighbours, although
    // kMaskW and kMaskH keep the caller's sides.
    for (int64_t off : {kAnchorX, kAnchorY, kReachR, kReachB}) EXPECT_EQ(fieldAt<int32_t>(kd, off), 0);
    EXPECT_EQ(fieldAt<int64_t>(kd, kRowBytes), 0);
    EXPECT_EQ(fieldAt<uint64_t>(kd, kScratch1), 0u);
    EXPECT_EQ(fieldAt<uint32_t>(kd, kScratch3), 1u);
    EXPECT_EQ(fieldAt<int64_t>(kd, kRoiW), 70);
    EXPECT_EQ(fieldAt<int64_t>(kd, kScratch4), -1);
    // Kind 3 marks the empty mask; the worked masks above have 0.
    EXPECT_EQ(fieldAt<uint32_t>(kd, kKind), 3u);
    for (int i = 0; i < m.w * m.h; ++i) EXPECT_EQ(bytes[i], 0);
    const int64_t start = kernelBlockBytes(70, m.w, m.h) - kernelDataBytes(70, m.w, m.h);
    // For 6x5 at width 70 the kernel data is 3196 bytes and the other block term 3056, so start is
    // 0 and the descriptor begins at byte 128. Its box fields still survive, as they lie behind
    // kKind at 112 and in front of the mask bytes at 160.
    const uint8_t* desc = kd + start + a16(24 * m.h);
    // The box is a single element at the anchor, the same as for a one-element mask.
    EXPECT_EQ(fieldAt<uint32_t>(desc, kBoxW), 1u);
    EXPECT_EQ(fieldAt<uint32_t>(desc, kBoxH), 1u);
    EXPECT_EQ(fieldAt<int32_t>(desc, kBoxAx), 0);
    EXPECT_EQ(fieldAt<int32_t>(desc, kBoxAy), 0);
    EXPECT_EQ(fieldAt<uint32_t>(desc, kRowCount), kUntouched);
  }
}

// The Dilate and Erode Init give the same bytes at the same address, also
// when the decomposition lies under the header (kernel data beyond the
// kernel-block term).
TEST(SpecRecordL, DilateAndErodeNamesAgree) {
  for (const Mask& m : {cross3(), randomMask(4, 6, 3, 0.5), rectMask(2, 5), rectMask(4, 4, 0)}) {
    SCOPED_TRACE(m.name);
    // Narrow widths put the descriptor under the header. For the cross at width 3, start is 0 and
    // the descriptor begins at byte 80, so its row-table pointer shares byte 112 with kKind. Width
    // 200 keeps the two apart for the cross.
    for (int64_t rw : {3, 10, 200}) {
      const ImageSizeL roi{rw, 5}, mask{m.w, m.h};
      int64_t size = 0;
      ASSERT_EQ(oxviErodeGetSpecSize_L(&roi, &mask, &size), StatusNoError);
      // Both inits use this same memory because the record holds pointers into itself; at two
      // addresses the bytes would differ even for equal records.
      GuardedBuffer mem(static_cast<size_t>(size));
      std::memset(mem.data(), 0x11, mem.size());
      ASSERT_EQ(oxviErodeInit_L(&roi, m.bytes.data(), &mask, reinterpret_cast<DilateErodeSpecL*>(mem.data())),
                StatusNoError);
      const std::vector<uint8_t> erode(mem.data(), mem.data() + size);
      // The same fill as before the first init, so that bytes neither call writes compare equal.
      std::memset(mem.data(), 0x11, mem.size());
      ASSERT_EQ(oxviDilateInit_L(&roi, m.bytes.data(), &mask, reinterpret_cast<DilateErodeSpecL*>(mem.data())),
                StatusNoError);
      EXPECT_EQ(std::vector<uint8_t>(mem.data(), mem.data() + size), erode);
      // The header written last holds its values over the decomposition.
      const uint8_t* kd = fieldAt<const uint8_t*>(mem.data(), 8);
      EXPECT_EQ(fieldAt<int64_t>(kd, kRoiW), rw);
      // Kind 3 is expected for the all-zero 4x4 mask and 0 for a mask with at least one element
      // set.
      EXPECT_EQ(fieldAt<uint32_t>(kd, kKind), m.count() ? 0u : 3u);
    }
  }
}

}  // namespace
