// The sixteen members with 64-bit sizes: the bytes of their 32-bit twins and
// of the plain reference, border words, check orders and their per-member
// statuses, steps, in place, and the copies of one-element and empty masks.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sizes64_support.h"

namespace {

using namespace mtest;

// The in-memory sides a word gives a single pass: bits 0x10..0x80 and
// 0x100..0x800 alike.
uint32_t memorySides(uint32_t word) {
  // Moves 0x100..0x800 down onto 0x10..0x80 and compares the result, kind bits included, with all
  // four sides and no kind.
  if (((word & 0xFFu) | ((word >> 4) & 0xF0u)) == 0xF0u) return 0xF0u;
  // Shifting right by 4 puts the first-pass bits on the single-pass ones, and the mask drops the
  // kind: 0xA00 gives 0xA0 and 0x105 gives 0x10. Bits from 0x1000 up have no effect.
  return (word | (word >> 4)) & 0xF0u;
}

// Runs one 64-bit member on fresh guarded memory and returns the destination pixels. The caller
// gets the status and has to test it, because failing calls are run through here as well.
template <typename T, int CH>
std::vector<T> runL(Op op, const Window<T>& src, const Mask& m, uint32_t word, const T* value,
                    StatusCode* status, int64_t extraStep = 0) {
  const ImageSizeL roi{src.width(), src.height()};
  const SpecL spec = buildSpecL(roi, m, op);
  // Exactly the size the query reports, so that use of the buffer beyond that size runs into the
  // guard.
  GuardedBuffer buffer(static_cast<size_t>(bufferSizeL(roi, m, dataTypeOf<T>(), CH)));
  // extraStep widens the destination rows beyond their pixel bytes; the returned pixels can still
  // be compared between different steps.
  GuardedPlane<T> dst(src.width(), src.height(), CH,
                      src.width() * CH * static_cast<int64_t>(sizeof(T)) + extraStep);
  // Taken before the call, so that a refusal can be shown to have left the destination alone.
  const std::vector<T> before = dst.pixels();
  *status = MembersL<T, CH>::run(op, src.region(), src.step(), dst.data(), dst.step(), &roi, word,
                                 value, spec.spec(), buffer.data());
  // Checked whatever the status, since even a refused call must not write around the rows.
  EXPECT_TRUE(dst.canariesIntact());
  if (*status != StatusNoError) EXPECT_EQ(dst.pixels(), before) << "written on failure";
  return dst.pixels();
}

// The 32-bit counterpart of runL, used as one of the two expectations in the sweep. It demands
// success itself, so a failure in the twin is reported here and not as a difference in pixels.
template <typename T, int CH>
std::vector<T> run32(Op op, const Window<T>& src, const Mask& m, uint32_t word, const T* value) {
  // The narrowing holds for the sweep's regions, whose largest side is 17.
  const ImageSize roi{static_cast<int32_t>(src.width()), static_cast<int32_t>(src.height())};
  const BuiltSpec spec = buildSpec(Members<T, CH>::getSize(), roi, m);
  GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
  GuardedPlane<T> dst(src.width(), src.height(), CH);
  EXPECT_EQ((runMember<T, CH>(op, src.region(), src.step(), dst.data(), dst.step32(), roi, word, value,
                             spec.spec(), buffer.data())),
            StatusNoError);
  return dst.pixels();
}

// ---- every member against its 32-bit twin and the reference --------------------------------
template <typename T, int CH>
void sweep(Op op) {
  // Ten masks, five regions, four kinds and four flag sets make 800 runs per member. The masks
  // include even sides, a single element, single rows and columns and an all-zero one.
  const std::vector<Mask> masks = {rectMask(3, 3),  rectMask(5, 5),  cross3(),          rectMask(1, 1),
                                   rectMask(2, 2),  diamond5(),      randomMask(4, 3, 9, 0.6),
                                   rectMask(1, 5),  rectMask(7, 1),  rectMask(3, 2, 0)};
  // Several regions are smaller than the masks, down to one pixel, so a window can cross opposite
  // borders at once.
  const int64_t regions[][2] = {{1, 1}, {2, 3}, {5, 4}, {13, 7}, {3, 17}};
  const int kinds[] = {BorderReplicate, BorderMirror, BorderDefault, BorderConst};
  // Single-pass flags, the same sides as first-pass bits, and all four.
  const uint32_t flagSets[] = {0x00, 0x50, 0xA00, 0xF0};
  // Four different values, so that a border constant applied to the wrong channel changes the
  // result.
  const T value[4] = {static_cast<T>(17), static_cast<T>(100), static_cast<T>(3), static_cast<T>(55)};
  uint32_t seed = 7;
  for (const Mask& m : masks)
    for (const auto& r : regions)
      for (int kind : kinds)
        for (uint32_t flags : flagSets) {
          const uint32_t word = flags | static_cast<uint32_t>(kind);
          // The source window and both expectations use these folded sides, while the member under
          // test gets the word as written.
          const uint32_t sides = memorySides(word);
          SCOPED_TRACE(testing::Message() << opName(op) << " C" << CH << " " << m.name << " " << r[0] << "x"
                                          << r[1] << " word 0x" << std::hex << word);
          // The seed goes up for each run, so no two runs share their random data by design.
          const Window<T> src = windowFor<T>(r[0], r[1], CH, m, sides, ++seed);
          StatusCode status = StatusNoError;
          const std::vector<T> got = runL<T, CH>(op, src, m, word, value, &status);
          // Fatal, because after a refusal the destination holds its initial content and comparing
          // it would tell nothing.
          ASSERT_EQ(status, StatusNoError);
          // The twin gets the sides in their single-pass form, so 0xA00 with a kind is compared
          // with 0xA0 and the same kind.
          ASSERT_EQ(got, (run32<T, CH>(op, src, m, sides | static_cast<uint32_t>(kind), value)));
          T fill[4];
          // A default border is modelled as a constant one: the reference is told BorderConst and
          // given the default value of the operation in each channel. For a constant border the
          // caller's values are used, and the other kinds do not depend on fill.
          for (int c = 0; c < 4; ++c)
            fill[c] = kind == BorderConst ? value[c]
                      : op == kDilate     ? defaultBorderValue<T, kDilate>()
                                          : defaultBorderValue<T, kErode>();
          // The second, independent expectation. A mistake shared by the 64-bit and the 32-bit
          // member would pass the comparison above but not this one.
          ASSERT_EQ(got, reference(src, m, op, kind == BorderDefault ? BorderConst : kind, sides, fill));
        }
  // Exactly BorderInMem.
  for (const Mask& m : {rectMask(3, 3), randomMask(5, 4, 2, 0.5)}) {
    // All four sides lie in memory, so the word needs no kind. The null value shows that no
    // constant is wanted, and the kind handed to the reference cannot matter as no pixel comes
    // from a border.
    const Window<T> src = windowFor<T>(9, 6, CH, m, 0xF0, ++seed);
    StatusCode status = StatusNoError;
    const std::vector<T> got = runL<T, CH>(op, src, m, 0xF0, nullptr, &status);
    ASSERT_EQ(status, StatusNoError);
    ASSERT_EQ(got, reference(src, m, op, BorderReplicate, 0xF0, value));
  }
}

// One test per member, eight type and channel layouts times two operations, so that a failure
// names the member.
TEST(RunL, Dilate8uC1) { sweep<uint8_t, 1>(kDilate); }
TEST(RunL, Erode8uC1) { sweep<uint8_t, 1>(kErode); }
TEST(RunL, Dilate8uC3) { sweep<uint8_t, 3>(kDilate); }
TEST(RunL, Erode8uC3) { sweep<uint8_t, 3>(kErode); }
TEST(RunL, Dilate8uC4) { sweep<uint8_t, 4>(kDilate); }
TEST(RunL, Erode8uC4) { sweep<uint8_t, 4>(kErode); }
TEST(RunL, Dilate16u) { sweep<uint16_t, 1>(kDilate); }
TEST(RunL, Erode16u) { sweep<uint16_t, 1>(kErode); }
TEST(RunL, Dilate16s) { sweep<int16_t, 1>(kDilate); }
TEST(RunL, Erode16s) { sweep<int16_t, 1>(kErode); }
TEST(RunL, Dilate32fC1) { sweep<float, 1>(kDilate); }
TEST(RunL, Erode32fC1) { sweep<float, 1>(kErode); }
TEST(RunL, Dilate32fC3) { sweep<float, 3>(kDilate); }
TEST(RunL, Erode32fC3) { sweep<float, 3>(kErode); }
TEST(RunL, Dilate32fC4) { sweep<float, 4>(kDilate); }
TEST(RunL, Erode32fC4) { sweep<float, 4>(kErode); }

// ---- border words ------------------------------------------------------------------------------
struct WordCase {
  // The border argument under test, sides and kind together.
  uint32_t word;
  StatusCode status;
  uint32_t same;  // the word it behaves as
};

// Compares each accepted word with a plainer word that must give the same pixels, and checks that
// the remaining words are refused.
template <typename T, int CH>
void borderWords(Op op) {
  // A valid kind is needed unless the word amounts to exactly the four sides, as 0xF0 and 0xF00
  // do. One side without a kind, as in 0x110, is refused, and four sides do not excuse a bad kind,
  // as 0xF2 shows. Side bits from the first pass count like the others, so 0x105 acts as 0x15, and
  // higher bits are ignored, so 0x1001 acts as 0x01.
  const WordCase cases[] = {
      {0xF0, StatusNoError, 0xF0},      {0xF1, StatusNoError, 0xF1},     {0xF2, StatusBorderError, 0},
      {0x105, StatusNoError, 0x15},     {0x1001, StatusNoError, 0x01},   {0xF00, StatusNoError, 0xF0},
      {0x103, StatusNoError, 0x13},     {0x10006, StatusNoError, 0x06},  {0x00, StatusBorderError, 0},
      {0x02, StatusBorderError, 0},     {0x04, StatusBorderError, 0},    {0x07, StatusBorderError, 0},
      {0x0B, StatusBorderError, 0},     {0x110, StatusBorderError, 0},   {0xFF5, StatusNoError, 0xF5},
  };
  const Mask m = randomMask(5, 3, 4, 0.6);
  const T value[4] = {static_cast<T>(9), static_cast<T>(8), static_cast<T>(7), static_cast<T>(6)};
  // The window has memory on all four sides, whatever the word, so each listed combination of
  // sides can read its neighbours.
  const Window<T> src = windowFor<T>(11, 8, CH, m, 0xF0, 5);
  for (const WordCase& c : cases) {
    SCOPED_TRACE(testing::Message() << opName(op) << " C" << CH << " word 0x" << std::hex << c.word);
    StatusCode status = StatusNoError;
    const std::vector<T> got = runL<T, CH>(op, src, m, c.word, value, &status);
    ASSERT_EQ(status, c.status);
    if (c.status != StatusNoError) continue;  // runL checks the destination is untouched
    // Same source, mask and values; just the word differs, so a difference in pixels comes from
    // how it was decoded.
    ASSERT_EQ(got, (runL<T, CH>(op, src, m, c.same, value, &status)));
  }
}

// Four members stand for the rest here: both operations, one to four channels, and 8-bit, 16-bit
// and float values.
TEST(RunL, BorderWords) {
  borderWords<uint8_t, 1>(kDilate);
  borderWords<uint8_t, 3>(kErode);
  borderWords<int16_t, 1>(kDilate);
  borderWords<float, 4>(kErode);
}

// A default border: 65535 for the 16u erosion, -32768 for the 16s dilation,
// -FLT_MAX for the 32f dilation; none of them ever decides a result.
TEST(RunL, DefaultConstants) {
  const Mask m = rectMask(3, 3);
  StatusCode st = StatusNoError;
  {
    Window<uint16_t> src(4, 3, 1, 0, 0, 0, 0);
    // Values run from 60000 to 60302, below the 65535 border, so the minimum at the edges still
    // comes from the region.
    src.fillAll([](int64_t x, int64_t y, int) { return 60000 + 100 * x + y; });
    // The zero is passed as the border value and must be ignored. If it were taken, the eroded
    // edge pixels would be 0.
    const uint16_t high = 65535, any = 0;
    EXPECT_EQ((runL<uint16_t, 1>(kErode, src, m, BorderDefault, &any, &st)),
              reference(src, m, kErode, BorderConst, 0, &high));
  }
  {
    Window<int16_t> src(5, 2, 1, 0, 0, 0, 0);
    // With a border of 0 the dilation would raise the edge pixels to 0. With -32768 the maximum
    // stays -20000 in all ten.
    src.fillAll([](int64_t, int64_t, int) { return -20000; });
    EXPECT_EQ((runL<int16_t, 1>(kDilate, src, m, BorderDefault, nullptr, &st)),
              std::vector<int16_t>(10, -20000));
  }
  {
    Window<float> src(4, 3, 1, 0, 0, 0, 0);
    // The same reasoning for float: -1e30 is far above -FLT_MAX but below 0, so a border of 0 or
    // of the smallest positive float would show.
    src.fillAll([](int64_t, int64_t, int) { return -1e30f; });
    EXPECT_EQ((runL<float, 1>(kDilate, src, m, BorderDefault, nullptr, &st)),
              std::vector<float>(12, -1e30f));
  }
}

// ---- check orders per member ------------------------------------------------------------------
template <typename T, int CH>
struct MemberChecks {
  // Many calls combine two or more faults, and the status returned tells which test comes first.
  // The order is shared apart from the null border value, which depends on the channel count, and
  // from the two statuses passed in, which differ by member.
  static void run(Op op, StatusCode sizeStatus, StatusCode stepStatus) {
    SCOPED_TRACE(testing::Message() << opName(op) << " " << sizeof(T) << "-byte C" << CH);
    constexpr int64_t px = CH * static_cast<int64_t>(sizeof(T));
    const int64_t big = int64_t{1} << 31;
    const Mask m = rectMask(3, 3);
    // The record is built once for 8x8 and reused with smaller regions, and with huge ones that
    // must be refused before any pixel is touched.
    const SpecL spec = buildSpecL(ImageSizeL{8, 8}, m);
    static T srcMem[64 * 64], dstMem[64 * 64];
    // Sixteen bytes do for calls that are refused; those expected to succeed use the properly
    // sized work vector below.
    static uint8_t buffer[16];
    const T value[4] = {};
    // Takes the region by value, which keeps the calls short but cannot express a null region;
    // that case calls the member directly.
    auto call = [&](const T* s, int64_t ss, T* d, int64_t ds, ImageSizeL roi, uint32_t word,
                    const T* v, const DilateErodeSpecL* sp, uint8_t* buf) {
      return MembersL<T, CH>::run(op, s, ss, d, ds, &roi, word, v, sp, buf);
    };
    const DilateErodeSpecL* sp = spec.spec();
    // Eight pixels per row, twice what the 4-wide regions need, and a multiple of the element
    // size.
    const int64_t st = 8 * px;
    // Members with several channels test the constant border's value together with the pointers;
    // single-channel members leave it until after the sizes, steps and in-place test.
    const bool early = CH > 1;
    // Null pointers, then the early or late border-value test.
    EXPECT_EQ(call(nullptr, st, dstMem, st, {4, 4}, 1, value, sp, buffer), StatusNullPointer);
    EXPECT_EQ(call(srcMem, st, nullptr, st, {4, 4}, 1, value, sp, buffer), StatusNullPointer);
    EXPECT_EQ(call(srcMem, st, dstMem, st, {4, 4}, 1, value, nullptr, buffer), StatusNullPointer);
    EXPECT_EQ(call(srcMem, st, dstMem, st, {4, 4}, 1, value, sp, nullptr), StatusNullPointer);
    EXPECT_EQ((MembersL<T, CH>::run(op, srcMem, st, dstMem, st, nullptr, 1, value, sp, buffer)),
              StatusNullPointer);
    EXPECT_EQ(call(srcMem, st, dstMem, st, {4, 4}, BorderConst, nullptr, sp, buffer), StatusNullPointer);
    // A side bit next to the constant kind does not remove the need for a value.
    EXPECT_EQ(call(srcMem, st, dstMem, st, {4, 4}, 0x16, nullptr, sp, buffer), StatusNullPointer);
    EXPECT_EQ(call(srcMem, st, dstMem, st, {0, 4}, BorderConst, nullptr, sp, buffer),
              early ? StatusNullPointer : StatusSizeError);
    // Source and destination are the same and the value is null: the single-channel members report
    // the shared memory first.
    EXPECT_EQ(call(srcMem, st, srcMem, st, {4, 4}, BorderConst, nullptr, sp, buffer),
              early ? StatusNullPointer : StatusInPlaceNotSupported);
    // The step of 2^31 fits the element size and the row, so it gets as far as the final range
    // tests, and those still come before the late value test.
    EXPECT_EQ(call(srcMem, big, dstMem, st, {4, 4}, BorderConst, nullptr, sp, buffer),
              early ? StatusNullPointer : stepStatus);
    // Other kinds never read the value.
    std::vector<uint8_t> work(static_cast<size_t>(bufferSizeL({4, 4}, m, dataTypeOf<T>(), CH)));
    EXPECT_EQ(call(srcMem, st, dstMem, st, {4, 4}, BorderDefault, nullptr, sp, work.data()), StatusNoError);
    // Sizes: -6 (width, then height), then -232 above 2^31 - 1.
    EXPECT_EQ(call(srcMem, st, dstMem, st, {0, 4}, 1, value, sp, buffer), StatusSizeError);
    EXPECT_EQ(call(srcMem, st, dstMem, st, {4, -1}, 1, value, sp, buffer), StatusSizeError);
    // Height 0 wins over width 2^31: both sides are tested for being positive before either is
    // tested for being too large.
    EXPECT_EQ(call(srcMem, st, dstMem, st, {big, 0}, 1, value, sp, buffer), StatusSizeError);
    // Steps of 1 and border word 7 are wrong too, so the upper limit of the sizes comes before
    // both.
    EXPECT_EQ(call(srcMem, 1, dstMem, 1, {big, 4}, 7, value, sp, buffer), StatusSizeTooLarge);
    EXPECT_EQ(call(srcMem, 1, dstMem, 1, {4, big}, 7, value, sp, buffer), StatusSizeTooLarge);
    // Steps: below the row (-16), before not a multiple (-108), before the border (-225).
    EXPECT_EQ(call(srcMem, 4 * px - 1, dstMem, st, {4, 4}, 7, value, sp, buffer), StatusStepError);
    // One byte short of a 4-pixel row. For wider types this is no multiple of the element size
    // either, yet the short step is what gets reported.
    EXPECT_EQ(call(srcMem, st, dstMem, 4 * px - 1, {4, 4}, 7, value, sp, buffer), StatusStepError);
    // A negative step counts as shorter than the row.
    EXPECT_EQ(call(srcMem, -st, dstMem, st, {4, 4}, 7, value, sp, buffer), StatusStepError);
    if (sizeof(T) > 1) {
      EXPECT_EQ(call(srcMem, st + 1, dstMem, st, {4, 4}, 7, value, sp, buffer), StatusStepAlignmentError);
      // An excess of 3 bytes is no multiple of 2 or of 4, so it is misaligned for each of the
      // wider types.
      EXPECT_EQ(call(srcMem, st, dstMem, st + 3, {4, 4}, 7, value, sp, buffer), StatusStepAlignmentError);
    } else {
      // For bytes any step that covers the row is valid, so this call runs through and needs the
      // full work buffer.
      EXPECT_EQ(call(srcMem, st + 1, dstMem, st + 3, {4, 4}, 1, value, sp, work.data()), StatusNoError);
    }
    EXPECT_EQ(call(srcMem, st, dstMem, st, {4, 4}, 7, value, sp, buffer), StatusBorderError);
    // In place after the border test, before the final range tests.
    EXPECT_EQ(call(srcMem, st, srcMem, st, {4, 4}, 1, value, sp, buffer), StatusInPlaceNotSupported);
    // A bad kind on shared memory, which puts the border test ahead of the in-place test.
    EXPECT_EQ(call(srcMem, st, srcMem, st, {4, 4}, 2, value, sp, buffer), StatusBorderError);
    // Width 2^31 - 1 still passes the first size limit, and the step covers such a row. The final
    // range tests would refuse it, but the shared memory is reported first.
    EXPECT_EQ(call(srcMem, big * px, srcMem, big * px, {big - 1, 4}, 1, value, sp, buffer),
              StatusInPlaceNotSupported);
    // The member's final range statuses: height, then width, above 2^31 - 2;
    // then a step above 2^31 - 2.
    EXPECT_EQ(call(srcMem, big * px, dstMem, big * px, {big - 1, 4}, 1, value, sp, buffer), sizeStatus);
    // The height alone is out of range here, while the call above also has steps beyond the limit
    // and still returns the size status.
    EXPECT_EQ(call(srcMem, st, dstMem, st, {4, big - 1}, 1, value, sp, buffer), sizeStatus);
    // 2^31 - 1 is odd, so the wider types stop at the alignment test; just the byte members reach
    // the range test with it.
    EXPECT_EQ(call(srcMem, big - 1, dstMem, st, {1, 4}, 1, value, sp, buffer),
              sizeof(T) > 1 ? StatusStepAlignmentError : stepStatus);
    // The smallest multiple of the element size above 2^31 - 2. For bytes that is 2^31 - 1; for 2
    // and 4 bytes the division gives 2^31 - 2 and 2^31 - 4, and adding one element makes 2^31 in
    // both cases.
    const int64_t wideStep = (big - 1) / static_cast<int64_t>(sizeof(T)) * static_cast<int64_t>(sizeof(T)) +
                             (sizeof(T) > 1 ? static_cast<int64_t>(sizeof(T)) : 0);
    EXPECT_EQ(call(srcMem, wideStep, dstMem, st, {1, 4}, 1, value, sp, buffer), stepStatus);
    // The destination step has the same limit and status as the source step.
    EXPECT_EQ(call(srcMem, st, dstMem, wideStep, {1, 4}, 1, value, sp, buffer), stepStatus);
  }
};

TEST(RunChecksL, OrderPerMember) {
  // The last two arguments are the statuses of the final size and step tests. Six members answer
  // with the size and step errors and ten with the too-large status for both. The split follows
  // neither type nor channels: 8-bit C3 differs between dilation and erosion, so a new member
  // needs its own observed pair.
  MemberChecks<uint8_t, 1>::run(kDilate, StatusSizeError, StatusStepError);
  MemberChecks<uint8_t, 3>::run(kDilate, StatusSizeTooLarge, StatusSizeTooLarge);
  MemberChecks<uint8_t, 4>::run(kDilate, StatusSizeTooLarge, StatusSizeTooLarge);
  MemberChecks<uint16_t, 1>::run(kDilate, StatusSizeError, StatusStepError);
  MemberChecks<int16_t, 1>::run(kDilate, StatusSizeError, StatusStepError);
  MemberChecks<float, 1>::run(kDilate, StatusSizeError, StatusStepError);
  MemberChecks<float, 3>::run(kDilate, StatusSizeTooLarge, StatusSizeTooLarge);
  MemberChecks<float, 4>::run(kDilate, StatusSizeTooLarge, StatusSizeTooLarge);
  MemberChecks<uint8_t, 1>::run(kErode, StatusSizeError, StatusStepError);
  MemberChecks<uint8_t, 3>::run(kErode, StatusSizeError, StatusStepError);
  MemberChecks<uint8_t, 4>::run(kErode, StatusSizeTooLarge, StatusSizeTooLarge);
  MemberChecks<uint16_t, 1>::run(kErode, StatusSizeTooLarge, StatusSizeTooLarge);
  MemberChecks<int16_t, 1>::run(kErode, StatusSizeTooLarge, StatusSizeTooLarge);
  MemberChecks<float, 1>::run(kErode, StatusSizeTooLarge, StatusSizeTooLarge);
  MemberChecks<float, 3>::run(kErode, StatusSizeTooLarge, StatusSizeTooLarge);
  MemberChecks<float, 4>::run(kErode, StatusSizeTooLarge, StatusSizeTooLarge);
}

// ---- steps ----------------------------------------------------------------------------------------
// A step of exactly the row's bytes, and wider steps (odd for 8u), give the
// same bytes; the last row of the source ends at a guard page.
TEST(RunL, StepsExactAndWide) {
  // Three wide and five high, so that the mirrored border takes in two rows above and below the
  // region.
  const Mask m = randomMask(3, 5, 12, 0.7);
  for (int64_t extra : {0, 1, 7, 64, 1000}) {
    SCOPED_TRACE(extra);
    const Window<uint8_t> tight = windowFor<uint8_t>(9, 7, 3, m, 0, 3);
    // Same pixels as the tight window, but with rows that lie extra bytes further apart.
    Window<uint8_t> wide(9, 7, 3, 0, 0, 0, 0, extra);
    for (int64_t y = 0; y < 7; ++y)
      for (int64_t x = 0; x < 9; ++x)
        for (int c = 0; c < 3; ++c) wide.at(x, y, c) = tight.at(x, y, c);
    StatusCode a = StatusNoError, b = StatusNoError;
    EXPECT_EQ((runL<uint8_t, 3>(kDilate, wide, m, BorderMirror, nullptr, &a, extra)),
              (runL<uint8_t, 3>(kDilate, tight, m, BorderMirror, nullptr, &b)));
    EXPECT_EQ(a, StatusNoError);
    const Window<float> tf = windowFor<float>(6, 5, 4, m, 0, 4);
    // Rounded down to whole floats, because a step that is no multiple of 4 is refused: 1 becomes
    // 0, 7 becomes 4, and 64 and 1000 stay.
    Window<float> wf(6, 5, 4, 0, 0, 0, 0, extra / 4 * 4);
    for (int64_t y = 0; y < 5; ++y)
      for (int64_t x = 0; x < 6; ++x)
        for (int c = 0; c < 4; ++c) wf.at(x, y, c) = tf.at(x, y, c);
    EXPECT_EQ((runL<float, 4>(kErode, wf, m, BorderReplicate, nullptr, &a, extra / 4 * 4)),
              (runL<float, 4>(kErode, tf, m, BorderReplicate, nullptr, &b)));
  }
}

// ---- in place ---------------------------------------------------------------------------------
template <typename T, int CH>
void inPlace(Op op) {
  // Tries overlapping and merely neighbouring regions within one plane: the first must be refused,
  // the second must work.
  SCOPED_TRACE(testing::Message() << opName(op) << " " << sizeof(T) << "-byte C" << CH);
  const Mask m = rectMask(3, 3);
  const int64_t W = 6, H = 5, px = CH * static_cast<int64_t>(sizeof(T));
  const ImageSizeL roi{W, H};
  const SpecL spec = buildSpecL(roi, m);
  GuardedBuffer buffer(static_cast<size_t>(bufferSizeL(roi, m, dataTypeOf<T>(), CH)));
  // One plane two regions wide with a row above and below.
  GuardedPlane<T> plane(2 * W + 2, H + 2, CH);
  std::mt19937 rng(5);
  plane.fill([&](int64_t, int64_t, int) { return randomValue<T>(rng); });
  const std::vector<T> before = plane.pixels();
  // The source starts one pixel in on row 1, which leaves a margin for the shifted destinations.
  // In a plane 14 wide it takes columns 1 to 6.
  T* s = plane.row(1) + CH;
  // A plain kind, all four sides in memory, and two sides with a kind; the refusal must not depend
  // on which.
  for (uint32_t word : {0x01u, 0xF0u, 0x31u}) {
    SCOPED_TRACE(word);
    // The same region, one row lower, one pixel right: refused, untouched.
    for (T* d : {s, s + CH, plane.row(2) + CH, plane.row(0) + 2 * CH}) {
      // The fourth destination starts a row higher and a pixel to the right, so it begins before
      // the source in memory and still overlaps it.
      EXPECT_EQ((MembersL<T, CH>::run(op, s, plane.step(), d, plane.step(), &roi, word, nullptr,
                                      spec.spec(), buffer.data())),
                StatusInPlaceNotSupported);
      // The whole plane is compared, since source and destination both lie in it.
      EXPECT_EQ(plane.pixels(), before);
    }
  }
  // Without in-memory sides the region beside the source is not read: the
  // call runs on the shared plane and writes the separate-memory bytes.
  Window<T> copy(W, H, CH, 0, 0, 0, 0);
  // The source is copied out so the reference can work on memory of its own. The plane's step is
  // in bytes and is divided by the element size to index its rows.
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < CH; ++c) copy.at(x, y, c) = s[y * (plane.step() / static_cast<int64_t>(sizeof(T))) + x * CH + c];
  // Columns 7 to 12, directly right of the source. The rows of the two regions alternate in
  // memory, so their address ranges overlap although no pixel is shared; a test of first and last
  // address alone would refuse this call.
  T* d = s + W * CH;
  ASSERT_EQ((MembersL<T, CH>::run(op, s, plane.step(), d, plane.step(), &roi, BorderReplicate, nullptr,
                                  spec.spec(), buffer.data())),
            StatusNoError);
  const std::vector<T> want = reference(copy, m, op, BorderReplicate, 0, static_cast<const T*>(nullptr));
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < CH; ++c)
        ASSERT_EQ(d[y * (plane.step() / static_cast<int64_t>(sizeof(T))) + x * CH + c],
                  want[static_cast<size_t>((y * W + x) * CH + c)]);
  (void)px;
}

// Each of the eight layouts appears once, with the operation changing from line to line.
TEST(RunL, InPlace) {
  inPlace<uint8_t, 1>(kDilate);
  inPlace<uint8_t, 3>(kErode);
  inPlace<uint8_t, 4>(kDilate);
  inPlace<uint16_t, 1>(kErode);
  inPlace<int16_t, 1>(kDilate);
  inPlace<float, 1>(kErode);
  inPlace<float, 3>(kDilate);
  inPlace<float, 4>(kErode);
}

// ---- copies --------------------------------------------------------------------------------------
// A one-element mask (whatever its byte) and an all-zero mask copy the
// region exactly, row by row, and touch nothing beyond it.
TEST(RunL, OneElementAndEmptyMasksCopy) {
  for (const Mask& m : {rectMask(1, 1), maskFrom("x", {"7"}), rectMask(4, 3, 0)}) {
    SCOPED_TRACE(m.name);
    // A border kind without a value, one run with a constant at hand, and all sides in memory. The
    // copy must come out the same, with none of the values 1 to 4 brought in from the border.
    for (uint32_t word : {0x01u, 0x06u, 0xF0u}) {
      // The window is made without in-memory sides even for the 0xF0 runs, so a member that read
      // neighbours for the 4x3 empty mask would leave the memory prepared for it.
      const Window<float> src = windowFor<float>(5, 4, 4, m, 0, 8);
      const float value[4] = {1, 2, 3, 4};
      StatusCode st = StatusNoError;
      std::vector<float> want;
      for (int64_t y = 0; y < 4; ++y)
        for (int64_t x = 0; x < 5; ++x)
          for (int c = 0; c < 4; ++c) want.push_back(src.at(x, y, c));
      // Twelve extra bytes, three floats, follow each destination row, and runL checks that
      // nothing was written there.
      EXPECT_EQ((runL<float, 4>(kErode, src, m, word, value, &st, 12)), want);
      EXPECT_EQ(st, StatusNoError);
      const Window<int16_t> s16 = windowFor<int16_t>(7, 3, 1, m, 0, 9);
      const int16_t v16 = 5;
      std::vector<int16_t> want16;
      for (int64_t y = 0; y < 3; ++y)
        for (int64_t x = 0; x < 7; ++x) want16.push_back(s16.at(x, y, 0));
      // The same for a single-channel dilation, with one spare 16-bit value per row. The constant
      // 5 must not show up at the edges.
      EXPECT_EQ((runL<int16_t, 1>(kDilate, s16, m, word, &v16, &st, 2)), want16);
    }
  }
}

}  // namespace
