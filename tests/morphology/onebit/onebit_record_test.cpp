// One-bit specs: sizes, the records Init writes, the composite spec.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "guarded.h"
#include "morphology/morph1u.h"
#include "onebit_support.h"
#include "oxvcv.h"

namespace {

using namespace onebit;
using oxv::morph1u::Spec1uOffsets;

// Calls the size queries and the Init functions of the plain and the composite one-bit spec and
// compares sizes, status codes and raw record bytes with tables and formulas. Records are read
// back by byte offset, so the tests pin the memory layout and not just the behaviour. Memory is
// filled with a known pattern before Init, which lets a test tell written bytes from untouched
// ones. The composite tests first query the plain sizes, because the composite layout is built
// from them.
template <typename V>
V field(const void* rec, int64_t offset) {
  V v;
  // The copy through memcpy allows any alignment; OneBitSpec.Records places its record at an odd
  // address, where a direct typed load would be undefined.
  std::memcpy(&v, static_cast<const uint8_t*>(rec) + offset, sizeof v);
  return v;
}

// Compares reported sizes with formulas worked out independently of the library, then checks that
// the region height does not change them.
TEST(OneBitSpecSize, WorkedValues) {
  struct Case {
    ImageSize roi, mask;
    int32_t spec, buffer;
  };
  // 1x1 masks: W = 2 * ((w + 31) & ~31) + 64, R = 48 + 2 (w + 32) + 32,
  // P = 128 + max(W, R), Q = 2 ((4w + 19) & ~15) + 16.
  auto oneByOne = [](int32_t w) {
    // Which term wins depends on the width. For w = 1, W = 128, R = 146, P = 274 and Q = 48, so
    // the result is 274; for w = 100, W = 320, R = 344, P = 472 and Q = 848, so Q decides.
    const int32_t W = 2 * ((w + 31) & ~31) + 64, R = 48 + 2 * (w + 32) + 32;
    const int32_t P = 128 + std::max(W, R), Q = 2 * ((4 * w + 19) & ~15) + 16;
    return std::max(P, Q);
  };
  const Case cases[] = {
      {{1, 1}, {1, 1}, 192, oneByOne(1)},
      {{100, 7}, {1, 1}, 192, oneByOne(100)},
      {{1000, 1}, {1, 1}, 192, oneByOne(1000)},
      {{4096, 3}, {1, 1}, 192, oneByOne(4096)},
      // 3x3 on 100 columns, by hand: n 16, spec 192; W = 320 + 3 * 128 + 32 + 32
      // = 768; R = 128 + 10 * 132 + 32 = 1480; P = 112 + 80 + 16 + 1480 = 1688;
      // Q = 6 * 416 + 16 = 2512.
      {{100, 5}, {3, 3}, 192, 2512},
      // 5x4 (area 20, n 32): spec 144 + 96.
      {{10, 10}, {5, 4}, 240, -1},
  };
  for (const Case& c : cases) {
    int32_t spec = -1, buffer = -1;
    ASSERT_EQ(oxviMorphologyBorderGetSize_1u_C1R(c.roi, c.mask, &spec, &buffer), StatusNoError);
    EXPECT_EQ(spec, c.spec) << c.roi.width << " " << c.mask.width << "x" << c.mask.height;
    // A table value of -1 means no buffer size was worked out; such a row still gets the height
    // and lower bound checks below.
    if (c.buffer >= 0) EXPECT_EQ(buffer, c.buffer) << c.roi.width;
    // The roi height takes part only in the check.
    int32_t spec2 = -1, buffer2 = -1;
    ASSERT_EQ(oxviMorphologyBorderGetSize_1u_C1R({c.roi.width, 12345}, c.mask, &spec2, &buffer2),
              StatusNoError);
    EXPECT_EQ(spec2, spec);
    EXPECT_EQ(buffer2, buffer);
    // The buffer holds 2 mH - 1 bordered rows of the region.
    EXPECT_GE(buffer, (2 * c.mask.height - 1) *
                          oxv::morph1u::borderedRowStride(c.roi.width, c.mask.width));
  }
}

// Pins the order of the checks, null pointers before sizes, and the rule that a refused query
// leaves both outputs as they were.
TEST(OneBitSpecSize, Checks) {
  int32_t s = 7, b = 7;
  struct Case {
    ImageSize roi, mask;
    bool nullSpec, nullBuffer;
    StatusCode want;
  };
  // The limits follow from int32 results. With a 1x1 mask, width 2^28 makes the Q term of
  // WorkedValues 2^31 + 48, which does not fit, while 2^26 gives 2^29 + 48. A 40000x20000 mask has
  // 800 million pixels, and the spec needs three bytes for each.
  const Case cases[] = {
      {{0, 0}, {0, 0}, true, false, StatusNullPointer},
      {{0, 0}, {0, 0}, false, true, StatusNullPointer},
      {{0, 5}, {3, 3}, false, false, StatusSizeError},
      {{5, 0}, {3, 3}, false, false, StatusSizeError},
      {{5, 5}, {0, 3}, false, false, StatusSizeError},
      {{5, 5}, {3, -1}, false, false, StatusSizeError},
      {{0x7FFFFFFF, 1}, {1, 1}, false, false, StatusSizeTooLarge},
      {{1 << 28, 1}, {1, 1}, false, false, StatusSizeTooLarge},
      {{1 << 26, 1}, {1, 1}, false, false, StatusNoError},
      {{16, 1}, {40000, 20000}, false, false, StatusSizeTooLarge},
      {{16, 1}, {1, 1 << 20}, false, false, StatusSizeTooLarge},
      {{16, 1}, {0x7FFFFFFF, 1}, false, false, StatusSizeTooLarge},
  };
  for (const Case& c : cases) {
    for (int adv = 0; adv < 2; ++adv) {
      // Reset before each call, since the accepted row overwrites both values and would spoil the
      // untouched check of later calls.
      s = 7;
      b = 7;
      // Both queries have the same signature and must give the same status for each row.
      const auto fn = adv ? &oxviMorphAdvGetSize_1u_C1R : &oxviMorphologyBorderGetSize_1u_C1R;
      EXPECT_EQ(fn(c.roi, c.mask, c.nullSpec ? nullptr : &s, c.nullBuffer ? nullptr : &b), c.want)
          << adv << " " << c.roi.width << " " << c.mask.width << "x" << c.mask.height;
      if (c.want == StatusNoError) continue;
      EXPECT_EQ(s, 7);
      EXPECT_EQ(b, 7);
    }
  }
  // Init refuses what the size query refuses, and writes nothing.
  std::vector<uint8_t> rec(256, 0xAB), buf(64, 0xAB), mask(1, 1);
  EXPECT_EQ(oxviMorphologyBorderInit_1u_C1R({0x7FFFFFFF, 1}, mask.data(), {1, 1},
                                            reinterpret_cast<MorphologyBorder1uSpec*>(rec.data()), buf.data()),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviMorphologyBorderInit_1u_C1R({4, 1}, nullptr, {1, 1},
                                            reinterpret_cast<MorphologyBorder1uSpec*>(rec.data()), buf.data()),
            StatusNullPointer);
  EXPECT_EQ(oxviMorphologyBorderInit_1u_C1R({4, 1}, mask.data(), {1, 1}, nullptr, buf.data()),
            StatusNullPointer);
  EXPECT_EQ(oxviMorphologyBorderInit_1u_C1R({4, 1}, mask.data(), {1, 1},
                                            reinterpret_cast<MorphologyBorder1uSpec*>(rec.data()), nullptr),
            StatusNullPointer);
  EXPECT_EQ(oxviMorphologyBorderInit_1u_C1R({4, 0}, mask.data(), {1, 1},
                                            reinterpret_cast<MorphologyBorder1uSpec*>(rec.data()), buf.data()),
            StatusSizeError);
  EXPECT_EQ(oxviMorphAdvInit_1u_C1R({4, 4}, mask.data(), {0, 1},
                                    reinterpret_cast<MorphAdv1uSpec*>(rec.data()), buf.data()),
            StatusSizeError);
  // The null mask comes with a mask width of 0, so this also shows that the null check precedes
  // the size check.
  EXPECT_EQ(oxviMorphAdvInit_1u_C1R({4, 4}, nullptr, {0, 1},
                                    reinterpret_cast<MorphAdv1uSpec*>(rec.data()), buf.data()),
            StatusNullPointer);
  // Checked once after all the refused Init calls: a write by any of them to the record or the
  // buffer would show here, unless it stored 0xAB itself.
  for (uint8_t v : rec) EXPECT_EQ(v, 0xAB);
  for (uint8_t v : buf) EXPECT_EQ(v, 0xAB);
}

// The record Init writes, at an odd address.
TEST(OneBitSpec, Records) {
  using O = Spec1uOffsets;
  struct Case {
    int32_t mw, mh;
    std::vector<uint8_t> mask;
    int32_t roiWidth;
    int32_t ax, ay, rr, br, stride;
    uint32_t kind;
  };
  // For a mask with a nonzero byte, rr is mw - 1 - ax and br is mh - 1 - ay: 4x3 anchored at (1,
  // 1) gives 2 and 1. The stride is the region width rounded up to 16, so 5 gives 16 and 17 gives
  // 32. An all-zero mask is kind 3 and has zero in all five fields.
  const Case cases[] = {
      {1, 1, {9}, 5, 0, 0, 0, 0, 16, 0},
      {2, 2, {1, 0, 0, 1}, 17, 0, 0, 1, 1, 32, 0},
      {4, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200}, 32, 1, 1, 2, 1, 32, 0},
      {3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 100, 0, 0, 0, 0, 0, 3},
      {5, 1, {0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 3},
      {1, 1, {0}, 1, 0, 0, 0, 0, 0, 3},
  };
  for (const Case& c : cases) {
    // Each per-pixel array is padded to a multiple of 16 bytes. A 4x3 mask has area 12 and n = 16,
    // so the spec takes 144 + 48 = 192 bytes.
    const int32_t area = c.mw * c.mh, n = (area + 15) & ~15;
    int32_t specSize = 0, bufferSize = 0;
    ASSERT_EQ(oxviMorphologyBorderGetSize_1u_C1R({c.roiWidth, 3}, {c.mw, c.mh}, &specSize, &bufferSize),
              StatusNoError);
    ASSERT_EQ(specSize, 144 + 3 * n);
    // One byte in front makes the record address odd, and 64 bytes behind it hold the pattern that
    // shows an overrun.
    std::vector<uint8_t> mem(static_cast<size_t>(specSize) + 1 + 64, 0xEE), buf(static_cast<size_t>(bufferSize));
    uint8_t* rec = mem.data() + 1;
    ASSERT_EQ(oxviMorphologyBorderInit_1u_C1R({c.roiWidth, 3}, c.mask.data(), {c.mw, c.mh},
                                              reinterpret_cast<MorphologyBorder1uSpec*>(rec), buf.data()),
              StatusNoError);
    const bool copy = c.kind == 3;
    // The arrays follow the 144-byte header in the order mask bytes, clear flags, set flags.
    // Pointers hold absolute addresses inside the record, so a bytewise copy of it would still
    // point into the old memory.
    EXPECT_EQ(field<const uint8_t*>(rec, O::maskBytes), rec + 144);
    // An all-zero mask has no flag arrays and both pointers are null, though the size query still
    // counts their space.
    EXPECT_EQ(field<const uint8_t*>(rec, O::clearFlags), copy ? nullptr : rec + 144 + n);
    EXPECT_EQ(field<const uint8_t*>(rec, O::setFlags), copy ? nullptr : rec + 144 + 2 * n);
    EXPECT_EQ(field<uint64_t>(rec, 24), 0u);
    EXPECT_EQ(field<const uint8_t*>(rec, 32), copy ? rec + 144 : nullptr);
    EXPECT_EQ(field<int32_t>(rec, 40), c.mw);
    EXPECT_EQ(field<int32_t>(rec, 44), c.mh);
    EXPECT_EQ(field<int32_t>(rec, 48), c.ax);
    EXPECT_EQ(field<int32_t>(rec, 52), c.ay);
    EXPECT_EQ(field<int32_t>(rec, 56), c.rr);
    EXPECT_EQ(field<int32_t>(rec, 60), c.br);
    EXPECT_EQ(field<int32_t>(rec, 64), c.stride);
    EXPECT_EQ(field<int32_t>(rec, 68), 0);
    EXPECT_EQ(field<int32_t>(rec, 72), 0);
    EXPECT_EQ(field<int32_t>(rec, 76), 1);
    EXPECT_EQ(field<int32_t>(rec, 80), c.roiWidth);
    EXPECT_EQ(field<int32_t>(rec, 84), -1);
    EXPECT_EQ(field<uint32_t>(rec, 88), c.kind);
    // Init leaves the rest of the header as it found it, so nothing may rely on these bytes being
    // zero.
    for (int i = 92; i < 144; ++i) EXPECT_EQ(rec[i], 0xEE) << i;
    for (int i = 0; i < area; ++i) {
      // Mask bytes keep the caller's values, such as 9 or 200; they are not reduced to 0 or 1.
      // Only the first area bytes are compared, not the padding up to n.
      EXPECT_EQ(rec[144 + i], copy ? 0 : c.mask[i]) << i;
      if (copy) continue;
      // The two flag arrays are complements: a nonzero mask byte gives 0x00 here and 0xFF in the
      // set flags.
      EXPECT_EQ(rec[144 + n + i], c.mask[i] ? 0x00 : 0xFF) << i;
      EXPECT_EQ(rec[144 + 2 * n + i], c.mask[i] ? 0xFF : 0x00) << i;
    }
    // Nothing is written beyond the record.
    EXPECT_EQ(mem[1 + specSize], 0xEE);
  }
}

// Ties the composite sizes to the plain ones: two inner specs and two inner buffers, plus a
// header, a reflected mask and an intermediate image.
TEST(OneBitAdvSpec, Sizes) {
  struct Case {
    ImageSize roi, mask;
  };
  const Case cases[] = {{{1, 1}, {1, 1}}, {{10, 5}, {2, 2}}, {{33, 7}, {3, 3}}, {{64, 64}, {4, 5}}};
  for (const Case& c : cases) {
    int32_t s = 0, b = 0, as = 0, ab = 0;
    ASSERT_EQ(oxviMorphologyBorderGetSize_1u_C1R(c.roi, c.mask, &s, &b), StatusNoError);
    ASSERT_EQ(oxviMorphAdvGetSize_1u_C1R(c.roi, c.mask, &as, &ab), StatusNoError);
    // Even mask sides are rounded up to odd: a 2x2 mask reserves 3 * 3 = 9 bytes, giving 9 + 2 *
    // 192 + 64 = 457.
    EXPECT_EQ(as, (c.mask.width | 1) * (c.mask.height | 1) + 2 * s + 64);
    // The intermediate rows are rounded up to 32 bytes. A 10x5 region with a 2x2 mask reserves 32
    // * 7 = 224 bytes besides the two inner buffers.
    EXPECT_EQ(ab, ((c.roi.width + (c.mask.width & ~1) + 31) & ~31) * (c.roi.height + (c.mask.height & ~1)) + 2 * b);
  }
  int32_t as = 0, ab = 0;
  ASSERT_EQ(oxviMorphAdvGetSize_1u_C1R({1, 1}, {1, 1}, &as, &ab), StatusNoError);
  EXPECT_EQ(as, 449);
}

// The composite record: A from the mask, B from its point reflection with the
// mirrored anchor, the intermediate area zeroed, the pass offset.
TEST(OneBitAdvSpec, Records) {
  using A = oxv::morph1u::Adv1uOffsets;
  struct Case {
    ImageSize roi;
    int32_t mw, mh;
    std::vector<uint8_t> mask;
    int32_t ax, ay, bx, by;  // anchors of A and B
    uint32_t kind;
  };
  // The anchor of B is (mw - 1 - ax, mh - 1 - ay), which differs from that of A only for even
  // sides: 4x3 has A at (1, 1) and B at (2, 1).
  const Case cases[] = {
      {{10, 5}, 3, 3, {1, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, 1, 1, 0},
      {{10, 5}, 2, 2, {1, 0, 0, 0}, 0, 0, 1, 1, 0},
      {{7, 3}, 1, 1, {5}, 0, 0, 0, 0, 0},
      {{20, 9}, 4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}, 1, 1, 2, 1, 0},
      {{20, 9}, 3, 2, {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 3},
  };
  for (const Case& c : cases) {
    int32_t s = 0, b = 0, as = 0, ab = 0;
    ASSERT_EQ(oxviMorphologyBorderGetSize_1u_C1R(c.roi, {c.mw, c.mh}, &s, &b), StatusNoError);
    ASSERT_EQ(oxviMorphAdvGetSize_1u_C1R(c.roi, {c.mw, c.mh}, &as, &ab), StatusNoError);
    // Both buffers have exactly the sizes the query reported, with no slack added by the test.
    oxvtest::GuardedBuffer rec(static_cast<size_t>(as)), buf(static_cast<size_t>(ab));
    std::memset(rec.data(), 0xEE, rec.size());
    std::memset(buf.data(), 0xCC, buf.size());
    ASSERT_EQ(oxviMorphAdvInit_1u_C1R(c.roi, c.mask.data(), {c.mw, c.mh},
                                      reinterpret_cast<MorphAdv1uSpec*>(rec.data()), buf.data()),
              StatusNoError);
    uint8_t* r = rec.data();
    // The record is a 64-byte header, spec A, spec B, then the reflected mask at 64 + 2 * s.
    uint8_t* specA = r + 64;
    uint8_t* specB = r + 64 + s;
    EXPECT_EQ(field<uint8_t*>(r, A::first), specA);
    EXPECT_EQ(field<uint8_t*>(r, A::second), specB);
    EXPECT_EQ(field<uint8_t*>(r, A::reflected), specB);
    // The buffer begins with two inner buffers of b bytes each, which is why the pass offset is b
    // and the intermediate area starts at 2 * b.
    EXPECT_EQ(field<uint8_t*>(r, A::intermediate), buf.data() + 2 * b);
    // Init uses the true mask size, not the odd-rounded one of the size query. For 10x5 with a 2x2
    // mask that is 32 * 6 = 192 bytes, within the 224 reserved.
    const int64_t areaBytes = ((c.roi.width + c.mw + 30) & ~31) * int64_t{c.roi.height + c.mh - 1};
    EXPECT_EQ(field<uint32_t>(r, A::intermediateBytes), static_cast<uint32_t>(areaBytes));
    EXPECT_EQ(field<uint32_t>(r, A::passOffset), static_cast<uint32_t>(b));
    EXPECT_EQ(field<int32_t>(r, A::mode), 0);
    for (int i = 44; i < 64; ++i) EXPECT_EQ(r[i], 0xEE) << i;
    // Inner specs: A for the widened width, B for the region width.
    EXPECT_EQ(field<int32_t>(specA, 80), c.roi.width + c.mw - 1);
    // The second pass yields only the region itself, so B is not widened by mw - 1 as A is.
    EXPECT_EQ(field<int32_t>(specB, 80), c.roi.width);
    EXPECT_EQ(field<uint32_t>(specA, 88), c.kind);
    EXPECT_EQ(field<uint32_t>(specB, 88), c.kind);
    if (c.kind == 0) {
      EXPECT_EQ(field<int32_t>(specA, 48), c.ax);
      EXPECT_EQ(field<int32_t>(specA, 52), c.ay);
      EXPECT_EQ(field<int32_t>(specB, 48), c.bx);
      EXPECT_EQ(field<int32_t>(specB, 52), c.by);
      EXPECT_EQ(field<int32_t>(specA, 64), (c.roi.width + c.mw - 1 + 15) & ~15);
      EXPECT_EQ(field<int32_t>(specB, 64), (c.roi.width + 15) & ~15);
    }
    const int32_t area = c.mw * c.mh;
    const uint8_t* maskA = field<const uint8_t*>(specA, 0);
    const uint8_t* maskB = field<const uint8_t*>(specB, 0);
    for (int i = 0; i < area; ++i) {
      EXPECT_EQ(maskA[i], c.kind == 3 ? 0 : c.mask[i]);
      // Reversing the row-major array turns the mask by 180 degrees: pixel (x, y) moves to (mw - 1
      // - x, mh - 1 - y).
      EXPECT_EQ(maskB[i], c.kind == 3 ? 0 : c.mask[area - 1 - i]) << i;
      EXPECT_EQ(r[64 + 2 * s + i], c.mask[area - 1 - i]) << i;
    }
    // The intermediate area is zeroed; nothing else of the buffer is written
    // but the inner fills' scratch (none here).
    for (int64_t i = 0; i < int64_t(buf.size()); ++i)
      EXPECT_EQ(buf.data()[i], (i >= 2 * b && i < 2 * b + areaBytes) ? 0 : 0xCC) << i;
  }
}

}  // namespace
