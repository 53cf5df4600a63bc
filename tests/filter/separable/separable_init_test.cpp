// Spec and buffer sizes, Init: worked values, check order, the record.
#include <gtest/gtest.h>

#include <cstring>

#include "filter/separable/separable_core.h"
#include "separable_test_util.h"

namespace septest {
namespace {

// The size is expected to depend on the kernel's two lengths and the coefficient type but not on
// the channel count, so one expected value serves 1, 3 and 4 channels.
TEST(SeparableSpecSize, WorkedValues) {
  struct Case {
    ImageSize kernel;
    DataType type;
    // Width plus height coefficients, at 2 bytes for 16s or 4 for 32f, plus a constant 127. A 3x3
    // kernel in 16s gives 6 * 2 + 127 = 139; 1x31 in 32f gives 32 * 4 + 127 = 255.
    int32_t expected;
  } cases[] = {
      {{3, 3}, DataType16s, 139}, {{5, 5}, DataType32f, 167}, {{1, 1}, DataType16s, 131},
      {{2, 4}, DataType16s, 139}, {{1, 31}, DataType32f, 255},
  };
  for (const Case& c : cases)
    for (int32_t channels : {1, 3, 4}) {
      // Starting at -1 keeps a query that reports success without writing its result from passing.
      int32_t size = -1, sizeL = -1;
      EXPECT_EQ(oxviFilterSeparableGetSpecSize(c.kernel, c.type, channels, &size), StatusNoError);
      EXPECT_EQ(oxviFilterSeparableGetSpecSize_L(c.kernel, c.type, channels, &sizeL),
                StatusNoError);
      EXPECT_EQ(size, c.expected);
      EXPECT_EQ(sizeL, c.expected);
    }
}

// Most rows break more than one rule at once, so the status that comes back shows which check runs
// first: kernel size before data type, and data type before channel count ({3, 3} with 8u and 2
// channels is a data type error).
TEST(SeparableSpecSize, CheckOrder) {
  struct Case {
    ImageSize kernel;
    DataType type;
    int32_t channels;
    bool nullOut;
    // The two entry points differ when the output pointer is null and the kernel is bad as well:
    // the plain one reports the null pointer, the _L one the size error. With a good kernel both
    // report the null pointer.
    StatusCode expect32, expectL;
  } cases[] = {
      {{3, 3}, DataType16s, 1, true, StatusNullPointer, StatusNullPointer},
      {{0, 3}, DataType16s, 1, true, StatusNullPointer, StatusSizeError},
      {{3, -1}, DataType16s, 1, true, StatusNullPointer, StatusSizeError},
      {{0, 3}, DataType16s, 1, false, StatusSizeError, StatusSizeError},
      {{0, 3}, DataType8u, 2, false, StatusSizeError, StatusSizeError},
      {{3, 3}, DataType8u, 2, false, StatusDataTypeError, StatusDataTypeError},
      {{3, 3}, DataType8u, 1, false, StatusDataTypeError, StatusDataTypeError},
      {{3, 3}, DataType16u, 1, false, StatusDataTypeError, StatusDataTypeError},
      {{3, 3}, 14, 1, false, StatusDataTypeError, StatusDataTypeError},
      {{3, 3}, DataType32f, 2, false, StatusChannelCountError, StatusChannelCountError},
      {{3, 3}, DataType32f, 0, false, StatusChannelCountError, StatusChannelCountError},
      // 64-bit arithmetic: the size would not fit the i32 result.
      {{0x3FFFFFFF, 0x3FFFFFFF}, DataType16s, 1, false, StatusSizeTooLarge, StatusSizeTooLarge},
      {{0x20000000, 0x20000000}, DataType32f, 1, false, StatusSizeTooLarge, StatusSizeTooLarge},
  };
  // The two oversized kernels are picked so that wrapped 32-bit arithmetic would look plausible.
  // 0x3FFFFFFF twice sums to 0x7FFFFFFE, and doubled that is 0xFFFFFFFC, or -4 as an int32, which
  // plus 127 would give 123. The 32f row comes to 2^32 bytes of coefficients, which would wrap to
  // 0 and give 127.
  for (const Case& c : cases) {
    int32_t out = 12345;
    int32_t* p = c.nullOut ? nullptr : &out;
    EXPECT_EQ(oxviFilterSeparableGetSpecSize(c.kernel, c.type, c.channels, p), c.expect32);
    EXPECT_EQ(oxviFilterSeparableGetSpecSize_L(c.kernel, c.type, c.channels, p), c.expectL);
    EXPECT_EQ(out, 12345) << "written on failure";
  }
  // The largest size that fits.
  int32_t out = 0;
  // The zero height alone causes this refusal: 0x3FFFFFC0 * 2 + 127 is exactly 0x7FFFFFFF and
  // would still fit.
  EXPECT_EQ(oxviFilterSeparableGetSpecSize(ImageSize{0x3FFFFFC0, 0}, DataType16s, 1, &out),
            StatusSizeError);
  // With 0x40 rows the sum is 0x40000000 coefficients, or 2^31 bytes, one past the int32 maximum
  // even before the 127 is added.
  EXPECT_EQ(oxviFilterSeparableGetSpecSize(ImageSize{0x3FFFFFC0, 0x40}, DataType16s, 1, &out),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviFilterSeparableGetSpecSize(ImageSize{0x3FFFFF00, 0x40}, DataType16s, 1, &out),
            StatusNoError);
  // 0x3FFFFF00 + 0x40 = 0x3FFFFF40 coefficients take 0x7FFFFE80 bytes, and the added 127 does not
  // carry the total past the int32 maximum.
  EXPECT_EQ(out, 0x7FFFFE80 + 127);
}

TEST(SeparableBufferSize, WorkedValues) {
  struct Case {
    int64_t width;
    ImageSize kernel;
    DataType kernelType;
    int32_t channels;
    // For 16s kernels the values follow 256 * kw + 8 * kh + 4 * channels * (2 * kw + (width + kw -
    // 1) * kh), with kw and kh the kernel's width and height. Width 100 with 3x3 and one channel
    // gives 768 + 24 + 4 * (6 + 306) = 2040. The 32f kernel of the same shape needs 24 bytes more.
    int64_t expected;
  } cases[] = {
      {100, {3, 3}, DataType16s, 1, 2040}, {100, {3, 3}, DataType32f, 1, 2064},
      {640, {5, 5}, DataType16s, 3, 40080}, {1, {1, 1}, DataType16s, 1, 276},
  };
  // Neither the image data type nor the image height may change the answer: the row storage is
  // counted in kernel heights, so a region of 7 rows needs no more than a region of one.
  for (const Case& c : cases)
    for (DataType dataType : {DataType8u, DataType16u, DataType16s, DataType32f})
      for (int64_t height : {1, 7}) {
        int32_t size = -1;
        int64_t sizeL = -1;
        const ImageSizeL roiL{c.width, height};
        EXPECT_EQ(oxviFilterSeparableGetBufferSize(
                      ImageSize{static_cast<int32_t>(c.width), static_cast<int32_t>(height)},
                      c.kernel, dataType, c.kernelType, c.channels, &size),
                  StatusNoError);
        EXPECT_EQ(oxviFilterSeparableGetBufferSize_L(&roiL, c.kernel, dataType, c.kernelType,
                                                     c.channels, &sizeL),
                  StatusNoError);
        EXPECT_EQ(size, c.expected);
        EXPECT_EQ(sizeL, c.expected);
      }
}

// The order under test is sizes, then data types, then channel count. The image type and the
// kernel type are both checked before the channels, so 16u data with an 8u kernel and 2 channels
// is a data type error.
TEST(SeparableBufferSize, CheckOrder) {
  struct Case {
    int64_t w, h;
    ImageSize kernel;
    DataType dataType, kernelType;
    int32_t channels;
    bool nullOut;
    // With a null output and an empty region the plain query reports the null pointer first, while
    // the _L query reports the size error. Once the sizes are valid, both report the null pointer.
    StatusCode expect32, expectL;
  } cases[] = {
      {0, 5, {3, 3}, DataType8u, DataType16s, 1, true, StatusNullPointer, StatusSizeError},
      {5, 0, {3, 3}, DataType8u, DataType16s, 1, true, StatusNullPointer, StatusSizeError},
      {5, 5, {3, 3}, DataType8u, DataType16s, 1, true, StatusNullPointer, StatusNullPointer},
      {5, 5, {3, 0}, DataType8u, DataType16s, 1, false, StatusSizeError, StatusSizeError},
      {5, -1, {3, 3}, 3, 3, 2, false, StatusSizeError, StatusSizeError},
      {5, 5, {3, 3}, 3, 3, 2, false, StatusDataTypeError, StatusDataTypeError},
      {5, 5, {3, 3}, DataType32s, DataType16s, 1, false, StatusDataTypeError,
       StatusDataTypeError},
      {5, 5, {3, 3}, DataType16u, DataType8u, 2, false, StatusDataTypeError, StatusDataTypeError},
      {5, 5, {3, 3}, DataType16u, DataType16s, 2, false, StatusChannelCountError,
       StatusChannelCountError},
      {5, 5, {3, 3}, DataType64f, DataType16s, 1, false, StatusDataTypeError,
       StatusDataTypeError},
  };
  // Both outputs start at 777 and must still hold it after the calls, since every row here is a
  // refusal.
  for (const Case& c : cases) {
    int32_t out = 777;
    int64_t outL = 777;
    const ImageSizeL roiL{c.w, c.h};
    EXPECT_EQ(oxviFilterSeparableGetBufferSize(
                  ImageSize{static_cast<int32_t>(c.w), static_cast<int32_t>(c.h)}, c.kernel,
                  c.dataType, c.kernelType, c.channels, c.nullOut ? nullptr : &out),
              c.expect32);
    EXPECT_EQ(oxviFilterSeparableGetBufferSize_L(&roiL, c.kernel, c.dataType, c.kernelType,
                                                 c.channels, c.nullOut ? nullptr : &outL),
              c.expectL);
    EXPECT_EQ(out, 777);
    EXPECT_EQ(outL, 777);
  }
  // A null region size is refused before it is read.
  int64_t outL = 0;
  EXPECT_EQ(oxviFilterSeparableGetBufferSize_L(nullptr, ImageSize{3, 3}, DataType8u, DataType16s,
                                               1, &outL),
            StatusNullPointer);
  // A null region also wins over a zero kernel width, so the region pointer is tested before the
  // kernel size.
  EXPECT_EQ(oxviFilterSeparableGetBufferSize_L(nullptr, ImageSize{0, 3}, DataType8u, DataType16s,
                                               1, nullptr),
            StatusNullPointer);
}

TEST(SeparableBufferSize, SixtyFourBitSizes) {
  // 32-bit result: -232 once the size passes 2^31 - 1, never a wrapped value.
  int32_t out = 5;
  // Here even width + kernel width - 1 exceeds int32 (2147483649), so the sum has to be widened
  // before it is multiplied.
  EXPECT_EQ(oxviFilterSeparableGetBufferSize(ImageSize{0x7FFFFFFF, 1}, ImageSize{3, 3}, DataType8u,
                                             DataType16s, 4, &out),
            StatusSizeTooLarge);
  // The exact need is 2415921192 bytes, above the int32 maximum of 2147483647 although the width
  // and the kernel are each well within range.
  EXPECT_EQ(oxviFilterSeparableGetBufferSize(ImageSize{1 << 24, 1}, ImageSize{5, 9}, DataType8u,
                                             DataType16s, 4, &out),
            StatusSizeTooLarge);
  EXPECT_EQ(out, 5);
  // The same request in the 64-bit query is answered exactly.
  const ImageSizeL roi{1 << 24, 1};
  int64_t outL = 0;
  EXPECT_EQ(oxviFilterSeparableGetBufferSize_L(&roi, ImageSize{5, 9}, DataType8u, DataType16s, 4,
                                               &outL),
            StatusNoError);
  EXPECT_EQ(outL, 256 * 5 + 8 * 9 + 16 * (2 * 5 + ((int64_t(1) << 24) + 4) * 9));
  // Beyond int64 the 64-bit query refuses too.
  const ImageSizeL huge{INT64_MAX / 2, 1};
  // About 2^62 pixels times 2^31 - 1 kernel rows overflows int64 before the bytes per pixel are
  // even applied.
  EXPECT_EQ(oxviFilterSeparableGetBufferSize_L(&huge, ImageSize{3, 0x7FFFFFFF}, DataType8u,
                                               DataType32f, 4, &outL),
            StatusSizeTooLarge);
  // The largest 32-bit answer still fits.
  EXPECT_EQ(oxviFilterSeparableGetBufferSize(ImageSize{1000, 1}, ImageSize{1, 1}, DataType8u,
                                             DataType16s, 1, &out),
            StatusNoError);
  // This comes to 4272 bytes, the 16s sum with both kernel lengths and the channel count at 1.
  EXPECT_EQ(out, 256 + 8 + 4 * (2 + 1000));
}

// ---- Init ---------------------------------------------------------------------------
FilterSeparableSpec recordAt(const uint8_t* p) {
  // The record may start at an odd address, so it is copied out bytewise instead of being read
  // through a cast pointer. The pointers inside the copy still refer to the coefficients in the
  // original memory.
  FilterSeparableSpec s;
  std::memcpy(&s, p, sizeof s);
  return s;
}

// Init must accept memory of any alignment: the record goes exactly where the caller points, with
// the row and then the column coefficients packed directly behind it. The 16s pass uses the plain
// entry point and the 32f pass the _L one.
TEST(SeparableInit, WritesTheRecordAndCoefficientsAtAnyAddress) {
  const int16_t row[3] = {1, -2, 3};
  const int16_t col[2] = {-4, 5};
  for (size_t offset : {0u, 1u, 3u}) {
    int32_t bytes = 0;
    // Asked for one channel although Init is given 4 below, which works because the size ignores
    // the channel count. Here it is 5 * 2 + 127 = 137 bytes.
    ASSERT_EQ(oxviFilterSeparableGetSpecSize(ImageSize{3, 2}, DataType16s, 1, &bytes),
              StatusNoError);
    // The extra offset bytes lie in front of the spec, leaving exactly the queried size from p to
    // the end of the buffer.
    GuardedBuffer mem(static_cast<size_t>(bytes) + offset);
    uint8_t* p = mem.data() + offset;
    ASSERT_EQ(oxviFilterSeparableInit_16s(row, col, ImageSize{3, 2}, -7, 9, DataType16s, 4,
                                          reinterpret_cast<FilterSeparableSpec*>(p)),
              StatusNoError);
    const FilterSeparableSpec s = recordAt(p);
    EXPECT_EQ(s.kind, 0u);
    EXPECT_EQ(s.kernelWidth, 3);
    EXPECT_EQ(s.kernelHeight, 2);
    EXPECT_EQ(s.divisor, -7);
    EXPECT_EQ(s.scaleFactor, 9);
    EXPECT_EQ(s.numChannels, 4);
    // The pointers of the other coefficient type must be null, not left as they were.
    EXPECT_EQ(s.pRowKernel32f, nullptr);
    EXPECT_EQ(s.pColumnKernel32f, nullptr);
    const uint8_t* rk = reinterpret_cast<const uint8_t*>(s.pRowKernel16s);
    const uint8_t* ck = reinterpret_cast<const uint8_t*>(s.pColumnKernel16s);
    // No padding follows the record, so at some offsets the coefficients are misaligned for their
    // type. That is why they are compared as bytes and not read through the typed pointers.
    EXPECT_EQ(rk, p + sizeof(FilterSeparableSpec));
    EXPECT_EQ(ck, rk + 6);
    EXPECT_EQ(std::memcmp(rk, row, 6), 0);
    EXPECT_EQ(std::memcmp(ck, col, 4), 0);
    EXPECT_LE(ck + 4, p + bytes);

    // The same memory re-initialised with float coefficients switches kind.
    const float frow[3] = {0.25f, -1.5f, 3.0f};
    const float fcol[2] = {1e-3f, 7.0f};
    int32_t fbytes = 0;
    ASSERT_EQ(oxviFilterSeparableGetSpecSize(ImageSize{3, 2}, DataType32f, 1, &fbytes),
              StatusNoError);
    GuardedBuffer fmem(static_cast<size_t>(fbytes) + offset);
    uint8_t* q = fmem.data() + offset;
    // Seeding the float memory with the finished 16s record leaves a kind of 0, a divisor of -7, a
    // scale factor of 9 and live 16s pointers there, so the checks below pass only if Init
    // overwrites them. The copy fits, as 137 bytes go into 5 * 4 + 127 = 147.
    std::memcpy(q, p, static_cast<size_t>(bytes));
    ASSERT_EQ(oxviFilterSeparableInit_32f_L(frow, fcol, ImageSize{3, 2}, DataType16u, 3,
                                            reinterpret_cast<FilterSeparableSpec*>(q)),
              StatusNoError);
    const FilterSeparableSpec f = recordAt(q);
    EXPECT_EQ(f.kind, 1u);
    // The float Init takes no divisor or scale factor, so the record holds the neutral values 1
    // and 0.
    EXPECT_EQ(f.divisor, 1);
    EXPECT_EQ(f.scaleFactor, 0);
    EXPECT_EQ(f.numChannels, 3);
    EXPECT_EQ(f.pRowKernel16s, nullptr);
    EXPECT_EQ(f.pColumnKernel16s, nullptr);
    const uint8_t* frk = reinterpret_cast<const uint8_t*>(f.pRowKernel32f);
    const uint8_t* fck = reinterpret_cast<const uint8_t*>(f.pColumnKernel32f);
    EXPECT_EQ(frk, q + sizeof(FilterSeparableSpec));
    EXPECT_EQ(fck, frk + 12);
    EXPECT_EQ(std::memcmp(frk, frow, 12), 0);
    EXPECT_EQ(std::memcmp(fck, fcol, 8), 0);
    EXPECT_LE(fck + 8, q + fbytes);
  }
}

// Both Inits check pointers, kernel size, data type and channel count in that order, and the 16s
// one then checks the divisor. A refused call must leave the spec memory as it was.
TEST(SeparableInit, CheckOrderAndNothingWrittenOnFailure) {
  const int16_t k16[3] = {1, 2, 1};
  const float k32[3] = {1, 2, 1};
  // Large enough for the rows that succeed: a 3x3 kernel needs 139 bytes with 16s coefficients and
  // 151 with 32f.
  uint8_t mem[256];
  auto* spec = reinterpret_cast<FilterSeparableSpec*>(mem);
  // Rows carry later faults along with the one they test; the first has a null row pointer, a zero
  // width, a zero divisor and 2 channels. A negative divisor is valid, only zero is refused, and
  // the 16s Init takes 8u and 16s images but not 16u or 32f.
  struct Case16 {
    const int16_t *row, *col;
    bool nullSpec;
    ImageSize k;
    int32_t divisor;
    DataType type;
    int32_t channels;
    StatusCode expect;
  } cases16[] = {
      {nullptr, k16, false, {0, 3}, 0, 0, 2, StatusNullPointer},
      {k16, nullptr, false, {0, 3}, 0, 0, 2, StatusNullPointer},
      {k16, k16, true, {0, 3}, 0, 0, 2, StatusNullPointer},
      {k16, k16, false, {0, 3}, 0, 0, 2, StatusSizeError},
      {k16, k16, false, {3, 0}, 1, DataType8u, 1, StatusSizeError},
      {k16, k16, false, {3, 3}, 0, DataType16u, 2, StatusDataTypeError},
      {k16, k16, false, {3, 3}, 0, DataType32f, 1, StatusDataTypeError},
      {k16, k16, false, {3, 3}, 0, DataType16s, 2, StatusChannelCountError},
      {k16, k16, false, {3, 3}, 0, DataType8u, 3, StatusDivisorZero},
      {k16, k16, false, {3, 3}, -3, DataType8u, 3, StatusNoError},
  };
  for (const Case16& c : cases16) {
    // Refilled for each case, because a successful case leaves a record behind that would spoil
    // the untouched check of the next one.
    std::memset(mem, 0x5A, sizeof mem);
    EXPECT_EQ(oxviFilterSeparableInit_16s(c.row, c.col, c.k, c.divisor, 0, c.type, c.channels,
                                          c.nullSpec ? nullptr : spec),
              c.expect);
    EXPECT_EQ(oxviFilterSeparableInit_16s_L(c.row, c.col, c.k, c.divisor, 0, c.type, c.channels,
                                            c.nullSpec ? nullptr : spec),
              c.expect);
    // Checked after both entry points have run, so a stray byte from either one shows up here.
    if (c.expect != StatusNoError)
      for (uint8_t b : mem) ASSERT_EQ(b, 0x5A);
  }
  // The accepted image types differ from the 16s Init: 8u, 16u and 32f pass, while 16s is refused.
  // The 32f row with 5 channels gets past the type check and fails on the channel count.
  struct Case32 {
    const float *row, *col;
    bool nullSpec;
    ImageSize k;
    DataType type;
    int32_t channels;
    StatusCode expect;
  } cases32[] = {
      {nullptr, k32, false, {0, 3}, 0, 2, StatusNullPointer},
      {k32, k32, true, {3, 3}, 0, 2, StatusNullPointer},
      {k32, k32, false, {-1, 3}, 0, 2, StatusSizeError},
      {k32, k32, false, {3, 3}, DataType16s, 2, StatusDataTypeError},
      {k32, k32, false, {3, 3}, 15, 1, StatusDataTypeError},
      {k32, k32, false, {3, 3}, DataType32f, 5, StatusChannelCountError},
      {k32, k32, false, {3, 3}, DataType8u, 1, StatusNoError},
      {k32, k32, false, {3, 3}, DataType16u, 4, StatusNoError},
  };
  for (const Case32& c : cases32) {
    std::memset(mem, 0x5A, sizeof mem);
    EXPECT_EQ(oxviFilterSeparableInit_32f(c.row, c.col, c.k, c.type, c.channels,
                                          c.nullSpec ? nullptr : spec),
              c.expect);
    EXPECT_EQ(oxviFilterSeparableInit_32f_L(c.row, c.col, c.k, c.type, c.channels,
                                            c.nullSpec ? nullptr : spec),
              c.expect);
    if (c.expect != StatusNoError)
      for (uint8_t b : mem) ASSERT_EQ(b, 0x5A);
  }
}

}  // namespace
}  // namespace septest
