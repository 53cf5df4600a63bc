// The size query and the run functions' argument checks, in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "reconstruct_support.h"

namespace {

using namespace rtest;

TEST(ReconstructQuery, ReportsTheLayoutSizes) {
  struct Case {
    int32_t type;
    int w, h;
    int32_t bytes;
  };
  // The rows fit 4w + h + 161 bytes for 8u, twice that for 16u, 16w + h + 164 for 32f and 32w + h
  // + 168 for 64f. For 8u at 100 x 7 that is 400 + 7 + 161 = 568, which 16u doubles to 1136. A
  // change of the buffer layout has to change these numbers too.
  const Case cases[] = {
      {DataType8u, 1, 1, 166},    {DataType16u, 1, 1, 332},  {DataType32f, 1, 1, 181},
      {DataType64f, 1, 1, 201},   {DataType8u, 100, 7, 568}, {DataType16u, 100, 7, 1136},
      {DataType32f, 100, 7, 1771}, {DataType64f, 100, 7, 3375},
  };
  for (const Case& c : cases) {
    // No row expects -1, so a query that returns 0 without writing the size still fails.
    int32_t size = -1;
    EXPECT_EQ(oxviMorphReconstructGetBufferSize(ImageSize{c.w, c.h}, c.type, 1, &size), 0);
    EXPECT_EQ(size, c.bytes) << c.type << " " << c.w << "x" << c.h;
  }
}

TEST(ReconstructQuery, RefusesInOrder) {
  struct Case {
    ImageSize roi;
    int32_t type, channels;
    bool nullOut;
    StatusCode want;
  };
  // Where a row is wrong in several arguments, the wanted status belongs to the check that runs
  // first. The first row has a bad size, type and channel count besides the null output, yet wants
  // the null status; the 16s row with 3 channels puts the type before the channels.
  const Case cases[] = {
      {{0, 0}, 7, 3, true, StatusNullPointer},
      {{0, 1}, 7, 3, false, StatusSizeError},
      {{1, 0}, 7, 3, false, StatusSizeError},
      {{-5, 1}, DataType8u, 1, false, StatusSizeError},
      {{1, 1}, DataType16s, 3, false, StatusDataTypeError},
      {{1, 1}, 0, 1, false, StatusDataTypeError},
      {{1, 1}, 2, 1, false, StatusDataTypeError},
      {{1, 1}, 3, 1, false, StatusDataTypeError},  // an odd code outside the set
      {{1, 1}, 6, 1, false, StatusDataTypeError},
      {{1, 1}, 11, 1, false, StatusDataTypeError},  // 32s
      {{1, 1}, 20, 1, false, StatusDataTypeError},
      {{1, 1}, -1, 1, false, StatusDataTypeError},
      {{1, 1}, DataType8u, 3, false, StatusChannelsNotSupported},
      {{1, 1}, DataType64f, 0, false, StatusChannelsNotSupported},
      // 32 * w + h + 168 above 2^31 - 1, and one below.
      {{67108859, 1}, DataType64f, 1, false, StatusSizeTooLarge},
      {{0x7FFFFFFF, 1}, DataType8u, 1, false, StatusSizeTooLarge},
      {{1, 0x7FFFFFFF}, DataType16u, 1, false, StatusSizeTooLarge},
      {{1, 0x7FFFFFFF - 164}, DataType8u, 1, false, StatusSizeTooLarge},
  };
  for (const Case& c : cases) {
    int32_t size = 12345;
    EXPECT_EQ(oxviMorphReconstructGetBufferSize(c.roi, c.type, c.channels,
                                                c.nullOut ? nullptr : &size),
              c.want)
        << c.roi.width << "x" << c.roi.height << " type " << c.type;
    // A refused query must leave the output as it was, so a caller cannot take a stale or partial
    // size for a result.
    EXPECT_EQ(size, 12345);
  }
  // At width 1 the 8u size is h + 165, so this height lands exactly on 2^31 - 1, the largest size
  // accepted. One row more is the refused 8u case in the table.
  int32_t size = 0;
  EXPECT_EQ(oxviMorphReconstructGetBufferSize(ImageSize{1, 0x7FFFFFFF - 165}, DataType8u, 1, &size),
            0);
  EXPECT_EQ(size, 0x7FFFFFFF);
  // 32 * 67108858 + 169 is 2147483625, 22 below the limit. One more column adds 32 bytes and
  // overshoots by 10, which is why width 67108859 is refused above.
  EXPECT_EQ(oxviMorphReconstructGetBufferSize(ImageSize{67108858, 1}, DataType64f, 1, &size), 0);
  EXPECT_EQ(size, 32 * 67108858 + 169);
}

// The checks of one element type, in order; the marker and buffer are
// untouched on every failure.
template <class T>
void checkOrder() {
  SCOPED_TRACE(Type<T>::kName);
  const int32_t e = sizeof(T);
  std::vector<T> lim(64, T(9)), mark(64, T(1));
  std::vector<uint8_t> buf(4096, 0xAB);
  struct Case {
    bool nullLim, nullMark, nullBuf;
    ImageSize roi;
    int32_t limStep, markStep, norm;
    StatusCode want;
  };
  // The tightest legal step for the 4-pixel rows below, in bytes; row - 1 is therefore the first
  // step that is too short.
  const int32_t row = 4 * e;
  // The norm 9 is itself invalid, so rows that carry it and want another status prove that the
  // norm is looked at later. For the wider types row - 1 is also misaligned, which puts the step's
  // length before its alignment. Only norms 0 and 1 pass.
  std::vector<Case> cases = {
      {true, false, false, {0, 0}, 0, 0, 9, StatusNullPointer},
      {false, true, false, {0, 0}, 0, 0, 9, StatusNullPointer},
      {false, false, true, {4, 4}, row, row, 0, StatusNullPointer},
      {false, false, false, {0, 0}, 0, 0, 9, StatusSizeError},
      {false, false, false, {4, 0}, 0, 0, 9, StatusSizeError},
      {false, false, false, {4, -1}, row, row, 0, StatusSizeError},
      {false, false, false, {4, 4}, row - 1, 1, 9, StatusStepError},
      {false, false, false, {4, 4}, row, row - 1, 9, StatusStepError},
      {false, false, false, {4, 4}, -row, row, 0, StatusStepError},
      {false, false, false, {4, 4}, row, row, 2, StatusBadArgument},
      {false, false, false, {4, 4}, row, row, -1, StatusBadArgument},
      {false, false, false, {4, 4}, row, row, 0x7FFFFFFF, StatusBadArgument},
      {false, false, false, {4, 4}, row, row, NormKindL2, StatusBadArgument},
      {false, false, false, {4, 4}, row, row, 0, StatusNoError},
      {false, false, false, {4, 4}, row, row, 1, StatusNoError},
  };
  // row + 1 is long enough but no multiple of the element size, so it reaches the alignment check,
  // which still precedes the norm. Bytes have no such rule: 3 pixels at a step of 5 succeed.
  if (e > 1) {
    cases.push_back({false, false, false, {4, 4}, row + 1, row, 9, StatusStepAlignmentError});
    cases.push_back({false, false, false, {4, 4}, row, row + 1, 9, StatusStepAlignmentError});
  } else {
    cases.push_back({false, false, false, {3, 4}, 5, 5, 0, StatusNoError});  // odd 8u steps
  }
  for (const Case& c : cases) {
    // Fresh copies for each case, because the succeeding cases may write the marker and the work
    // buffer.
    std::vector<T> m = mark;
    std::vector<uint8_t> b = buf;
    const StatusCode st = call(kDilate, c.nullLim ? nullptr : lim.data(), c.limStep,
                               c.nullMark ? nullptr : m.data(), c.markStep, c.roi,
                               c.nullBuf ? nullptr : b.data(), c.norm);
    EXPECT_EQ(st, c.want) << c.roi.width << "x" << c.roi.height << " steps " << c.limStep << ","
                          << c.markStep << " norm " << c.norm;
    if (c.want != StatusNoError) {
      EXPECT_EQ(m, mark);
      EXPECT_EQ(b, buf);
    }
    // The dilation may have changed the marker, so the erosion starts from the original again.
    // Only its status is compared.
    m = mark;
    EXPECT_EQ(call(kErode, c.nullLim ? nullptr : lim.data(), c.limStep,
                   c.nullMark ? nullptr : m.data(), c.markStep, c.roi,
                   c.nullBuf ? nullptr : b.data(), c.norm),
              c.want);
  }
}

TEST(ReconstructChecks, OrderPerType) {
  checkOrder<uint8_t>();
  checkOrder<uint16_t>();
  checkOrder<float>();
  checkOrder<double>();
}

// Limit and marker planes, or the work buffer and a plane, that share a byte:
// the passes read the limit and scratch rows after writing the marker.
template <class T>
void sharedMemory() {
  SCOPED_TRACE(Type<T>::kName);
  const int w = 5, h = 4, e = sizeof(T);
  const int32_t size = bufferSize<T>(w, h);
  // The planes and their gaps end at element 2 * w * h, and the last case puts the whole work
  // buffer after that. Counting size in elements rather than bytes leaves room for it with every
  // type.
  std::vector<T> mem(4 * w * h + size);
  std::vector<uint8_t> buf(size);
  T* a = mem.data();
  struct Case {
    const T* lim;
    int32_t limStep;
    T* mark;
    int32_t markStep;
    uint8_t* buffer;
    StatusCode want;
  };
  uint8_t* asBytes = reinterpret_cast<uint8_t*>(a);
  // With w = 5 and h = 4 the marker of the second case covers elements 0 to 19 and the limit
  // starts at 15, so one row is shared. In the interleaved pair the marker holds 0-4, 10-14 and so
  // on, the limit 5-9, 15-19; moved back by one, the limit begins on element 4 and collides. The
  // test must therefore look at rows, not at the outer range of each plane.
  const Case cases[] = {
      {a, w * e, a, w * e, buf.data(), StatusInPlaceNotSupported},  // one plane
      {a + (h - 1) * w, w * e, a, w * e, buf.data(), StatusInPlaceNotSupported},
      {a + h * w, w * e, a, w * e, buf.data(), StatusNoError},     // just apart
      // Rows interleaved at twice the step: no byte shared.
      {a + w, 2 * w * e, a, 2 * w * e, buf.data(), StatusNoError},
      {a + w - 1, 2 * w * e, a, 2 * w * e, buf.data(), StatusInPlaceNotSupported},
      // The work buffer over the marker, over the limit, and just after both.
      {a, w * e, a + h * w, w * e, asBytes, StatusInPlaceNotSupported},
      {a + h * w, w * e, a, w * e, asBytes + (2 * h * w - 1) * e, StatusInPlaceNotSupported},
      {a + h * w, w * e, a, w * e, asBytes + 2 * h * w * e, StatusNoError},
  };
  for (size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<T>((i * 7) % 11);
  for (const Case& c : cases) {
    // The out-of-place result, from separate copies of both planes.
    std::vector<T> lim(h * w), mark(h * w);
    // Copied before the call, which overwrites the marker in mem. Steps are in bytes, so they are
    // divided by e to index elements.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        lim[y * w + x] = c.lim[y * (c.limStep / e) + x];
        mark[y * w + x] = c.mark[y * (c.markStep / e) + x];
      }
    const std::vector<T> saved = mem;
    const StatusCode st =
        call(kDilate, c.lim, c.limStep, c.mark, c.markStep, ImageSize{w, h}, c.buffer, 0);
    EXPECT_EQ(st, c.want);
    // An accepted layout must give the same marker as the run on separate planes with its own
    // buffer, which shows that closeness alone does no harm.
    if (st == StatusNoError) {
      std::vector<uint8_t> own(size);
      ASSERT_EQ(call(kDilate, lim.data(), w * e, mark.data(), w * e, ImageSize{w, h}, own.data(), 0),
                0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          EXPECT_EQ(c.mark[y * (c.markStep / e) + x], mark[y * w + x]) << x << "," << y;
    } else {
      EXPECT_EQ(mem, saved);
    }
    // Both vectors have the same length, so the assignment reuses the storage of mem and the
    // pointers held in cases stay valid.
    mem = saved;
    // Bad norms come before the in-place test.
    EXPECT_EQ(call(kErode, c.lim, c.limStep, c.mark, c.markStep, ImageSize{w, h}, c.buffer, 3),
              StatusBadArgument);
  }
}

TEST(ReconstructChecks, SharedMemory) {
  sharedMemory<uint8_t>();
  sharedMemory<uint16_t>();
  sharedMemory<float>();
  sharedMemory<double>();
}

TEST(ReconstructChecks, UnreachablePlanesAreTooLarge) {
  // A marker whose last row lies beyond the address space: -232 before the
  // in-place test, and nothing is touched.
  uint8_t lim[4] = {1, 2, 3, 4};
  uint8_t buf[256];
  // The first row of 4 bytes still fits in the last 100 bytes of the address space, but row 2
  // starts 2 * 0x7FFFFFFF bytes further on and would wrap. The call has to refuse from the
  // arithmetic alone, since touching this pointer would fault.
  uint8_t* far = reinterpret_cast<uint8_t*>(~uintptr_t{0} - 100);
  EXPECT_EQ(oxviMorphReconstructDilate_8u_C1IR(lim, 4, far, 0x7FFFFFFF, ImageSize{4, 3}, buf, 0),
            StatusSizeTooLarge);
  // The same unreachable plane as the limit, so both planes are covered by the range check.
  EXPECT_EQ(oxviMorphReconstructErode_8u_C1IR(far, 0x7FFFFFFF, lim, 4, ImageSize{4, 3}, buf, 1),
            StatusSizeTooLarge);
}

}  // namespace
