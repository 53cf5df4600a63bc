// Morphology under a hostile caller: null size records, sizes whose products
// pass 2^31 and 2^63, huge steps with in-memory borders, and work buffers at
// any byte address.  Each case names the call, the status it must answer and,
// where the call succeeds, what it must write.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../composite/composite_support.h"
#include "morphology/morph_element.h"
#include "morphology/morph_l_record.h"
#include "oxvcv.h"

namespace {

using mtest::GuardedBuffer;
using mtest::Mask;

// One row of a status table. The calls stand inside the braces of the table itself, so they run,
// first row to last, while the vector is being built. A check placed after the table therefore
// sees the effects of the whole list.
struct StatusCase {
  std::string name;
  StatusCode got, want;
};

// Uses EXPECT, not ASSERT, so one wrong status does not hide the rows after it. The name is the
// only clue to the failing row, so it should be unique within its table.
void expectAll(const std::vector<StatusCase>& cases) {
  for (const StatusCase& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// ---- null size records --------------------------------------------------------------
TEST(MorphHostile, NullSizeRecordsOfTheFlatSpecFunctions) {
  // Both records are valid in themselves, so a row that passes one of them together with a null
  // has only the null to answer for.
  const ImageSizeL roi{16, 8}, mask{3, 3};
  const uint8_t m[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // All the size queries of the table share this one output. It starts at -1, a value no size can
  // take, so a write by any of them shows in the single check after the table.
  int64_t size = -1;
  std::vector<uint8_t> spec(4096, 0);
  // The record pointer is real and zero-filled: the Init rows are refused for their null size
  // record, and a partial write into the 4096 bytes would leave a nonzero byte.
  auto* s = reinterpret_cast<DilateErodeSpecL*>(spec.data());
  const std::vector<StatusCase> cases = {
      {"dilate buffer, null roi", oxviDilateGetBufferSize_L(nullptr, &mask, DataType8u, 1, &size), StatusNullPointer},
      {"dilate buffer, null mask", oxviDilateGetBufferSize_L(&roi, nullptr, DataType8u, 1, &size), StatusNullPointer},
      {"erode buffer, null roi", oxviErodeGetBufferSize_L(nullptr, &mask, DataType32f, 3, &size), StatusNullPointer},
      {"erode buffer, null mask", oxviErodeGetBufferSize_L(&roi, nullptr, DataType16s, 1, &size), StatusNullPointer},
      {"dilate spec, null roi", oxviDilateGetSpecSize_L(nullptr, &mask, &size), StatusNullPointer},
      {"dilate spec, null mask", oxviDilateGetSpecSize_L(&roi, nullptr, &size), StatusNullPointer},
      {"erode spec, null roi", oxviErodeGetSpecSize_L(nullptr, &mask, &size), StatusNullPointer},
      {"erode spec, null mask", oxviErodeGetSpecSize_L(&roi, nullptr, &size), StatusNullPointer},
      {"dilate init, null roi", oxviDilateInit_L(nullptr, m, &mask, s), StatusNullPointer},
      {"dilate init, null mask", oxviDilateInit_L(&roi, m, nullptr, s), StatusNullPointer},
      {"erode init, null roi", oxviErodeInit_L(nullptr, m, &mask, s), StatusNullPointer},
      {"erode init, null mask", oxviErodeInit_L(&roi, m, nullptr, s), StatusNullPointer},
      // The null records come with the other pointer tests, before the sizes.
      {"buffer, null roi before a bad type", oxviErodeGetBufferSize_L(nullptr, &mask, DataType64f, 2, &size), StatusNullPointer},
      {"init, null mask record before a bad roi", oxviErodeInit_L(&roi, m, nullptr, s), StatusNullPointer},
  };
  expectAll(cases);
  EXPECT_EQ(size, -1) << "nothing written";
  for (uint8_t b : spec) ASSERT_EQ(b, 0) << "nothing written";
}

// ---- gray-scale spec sizes past 2^31 ---------------------------------------------------
TEST(MorphHostile, GraySpecSizesThatPassTheirRange) {
  // Only four values stand behind masks that claim up to INT_MAX x INT_MAX cells. The calls must
  // decide from the sizes alone, since reading the values to the claimed extent would run off this
  // array.
  const int32_t values[4] = {0, 0, 0, 0};
  // The Init rows get a record of 256 bytes, far less than the sizes they ask for. The 0xEE
  // pattern shows any header written before the size test.
  std::vector<uint8_t> spec(256, 0xEE);
  auto* s = reinterpret_cast<MorphGraySpec*>(spec.data());
  int32_t size = -1;
  // The limits worked out: 46341 x 46341 = 2147488281 cells, above 2147483647 before the factor of
  // 4 bytes. 2^15 x 2^14 x 4 is exactly 2^31, so that row is too large even without the 32 extra
  // bytes.
  const std::vector<StatusCase> cases = {
      // INT_MAX x INT_MAX x 4 passes 2^63; INT_MAX x (INT_MAX - 1) too.
      {"8u INT_MAX x INT_MAX", oxviMorphGrayGetSize_8u_C1R({16, 16}, values, {INT_MAX, INT_MAX}, &size), StatusSizeTooLarge},
      {"8u INT_MAX x INT_MAX-1", oxviMorphGrayGetSize_8u_C1R({16, 16}, values, {INT_MAX, INT_MAX - 1}, &size), StatusSizeTooLarge},
      {"32f INT_MAX x INT_MAX", oxviMorphGrayGetSize_32f_C1R({16, 16}, values, {INT_MAX, INT_MAX}, &size), StatusSizeTooLarge},
      {"46341 x 46341 passes 2^31", oxviMorphGrayGetSize_8u_C1R({1, 1}, values, {46341, 46341}, &size), StatusSizeTooLarge},
      {"2^31 / 4 values: 2^31 + 32 bytes", oxviMorphGrayGetSize_8u_C1R({1, 1}, values, {1 << 15, 1 << 14}, &size), StatusSizeTooLarge},
      {"8u init INT_MAX x INT_MAX", oxviMorphGrayInit_8u_C1R(s, {16, 16}, values, {INT_MAX, INT_MAX}, {0, 0}), StatusSizeTooLarge},
      {"32f init INT_MAX x INT_MAX-1", oxviMorphGrayInit_32f_C1R(s, {16, 16}, reinterpret_cast<const float*>(values), {INT_MAX, INT_MAX - 1}, {0, 0}), StatusSizeTooLarge},
      {"init 65536 x 65536 (2^34 bytes)", oxviMorphGrayInit_8u_C1R(s, {1, 1}, values, {65536, 65536}, {1, 1}), StatusSizeTooLarge},
  };
  expectAll(cases);
  // One output serves the size rows, so it is tested here, before the successful queries below
  // overwrite it.
  EXPECT_EQ(size, -1);
  for (uint8_t b : spec) ASSERT_EQ(b, 0xEE) << "nothing written";
  // The largest that fits: 23170 x 23170 x 4 + 32 = 2147395632.
  ASSERT_EQ(oxviMorphGrayGetSize_8u_C1R({1, 1}, values, {23170, 23170}, &size), StatusNoError);
  // 23170 x 23170 is 536848900 cells, times 4 is 2147395600, plus 32 gives this number. One more
  // on each side, 23171 x 23171 x 4 = 2147580964, passes 2147483647.
  EXPECT_EQ(size, 2147395632);
  ASSERT_EQ(oxviMorphGrayGetSize_32f_C1R({1, 1}, values, {(1 << 15) - 8, 1 << 14}, &size), StatusNoError);
  // The expected value is computed in int and must itself stay in range: 32760 x 16384 x 4 + 32 =
  // 2146959392. Taking 8 off the width is what keeps it below 2^31.
  EXPECT_EQ(size, ((1 << 15) - 8) * (1 << 14) * 4 + 32);
}

// ---- composites with a huge step and a side in memory ----------------------------------
// The first pass reads above the region: the step must be refused before the
// source pointer moves back by it.
struct CompositeL {
  // The struct owns the record and its work buffer, so both live as long as the test's local
  // variable. The record is good only at the address where Init wrote it, so the bytes behind spec
  // must not change place while the struct is in use.
  GuardedBuffer spec, buffer;
  MorphSpecL* get() { return reinterpret_cast<MorphSpecL*>(spec.data()); }
};

// Asks for both sizes, allocates exactly those and then runs Init. The checks are EXPECT because
// gtest's ASSERT macros return without a value and so cannot stand in a function that returns one.
CompositeL makeCompositeL(ImageSizeL roi, ImageSizeL mask, DataType type) {
  int64_t specSize = 0, bufferSize = 0;
  EXPECT_EQ(oxviMorphGetSpecSize_L(&roi, &mask, type, 1, &specSize), StatusNoError);
  EXPECT_EQ(oxviMorphGetBufferSize_L(&roi, &mask, type, 1, &bufferSize), StatusNoError);
  CompositeL c{GuardedBuffer(static_cast<size_t>(specSize)), GuardedBuffer(static_cast<size_t>(bufferSize))};
  // A full mask, one byte per cell: nine ones for the 3 x 3 mask used below. Init is the last
  // reader of m here, and m dies with this function.
  std::vector<uint8_t> m(static_cast<size_t>(mask.width * mask.height), 1);
  EXPECT_EQ(oxviMorphInit_L(&roi, m.data(), &mask, type, 1, c.get()), StatusNoError);
  // Init has stored its record in c.spec, and callers pass get() of the returned object to the
  // runs. This relies on the return keeping that storage at the same address, because a record
  // copied elsewhere is refused (see the moved cases further down).
  return c;
}

TEST(MorphHostile, HugeStepsWithInMemoryBordersAreRefusedBeforeThePointerMoves) {
  const ImageSizeL roi{2, 4}, mask{3, 3};
  // Two records are needed because the type is fixed at Init: one for the one-bit calls and one
  // for the byte calls. Each comes with a work buffer of the size reported for its type.
  CompositeL bits = makeCompositeL(roi, mask, DataType1u);
  CompositeL bytes = makeCompositeL(roi, mask, DataType8u);
  // The source is a real 64-byte block, so only the step is out of range in the INT64_MAX rows. A
  // pointer moved up by such a step would leave the block at once.
  std::vector<uint8_t> src(64, 0x5A), dst(64, 0x11);
  const BorderType top = static_cast<BorderType>(BorderReplicate | BorderInMemTop);
  const BorderType all = static_cast<BorderType>(BorderInMem);
  const BorderType firstTop = static_cast<BorderType>(BorderReplicate | 0x100);
  // An address whose rows above lie below 0: no memory can be there.
  const uint8_t* low = reinterpret_cast<const uint8_t*>(uintptr_t{4096});
  // With low = 4096 and a step of 2^20 = 1048576, the row above would start at 4096 - 1048576,
  // below zero. The byte rows reach the same state with 0x7FFFFFFE = 2^31 - 2, the largest step
  // the passes accept. The table also fixes which status wins: for INT64_MAX the 8u opening and
  // closing answer StatusStepError, while the 8u tophat answers StatusSizeTooLarge.
  const std::vector<StatusCase> cases = {
      // One bit: the rows the first pass reads lie beyond 64-bit offsets.
      {"1u open, INT64_MAX step, top", oxviMorphOpen_1u_C1R_L(src.data(), INT64_MAX, 0, dst.data(), 8, 0, &roi, top, nullptr, bits.get(), bits.buffer.data()), StatusSizeTooLarge},
      {"1u close, INT64_MAX step, all sides", oxviMorphClose_1u_C1R_L(src.data(), INT64_MAX, 3, dst.data(), 8, 0, &roi, all, nullptr, bits.get(), bits.buffer.data()), StatusSizeTooLarge},
      {"1u open, INT64_MAX / 2 step, first-pass top", oxviMorphOpen_1u_C1R_L(src.data(), INT64_MAX / 2, 0, dst.data(), 8, 0, &roi, firstTop, nullptr, bits.get(), bits.buffer.data()), StatusSizeTooLarge},
      {"1u tophat, INT64_MAX step, top", oxviMorphTophat_1u_C1R_L(src.data(), INT64_MAX, 0, dst.data(), 8, 0, &roi, top, nullptr, bits.get(), bits.buffer.data()), StatusSizeTooLarge},
      {"1u blackhat, INT64_MAX step, all sides", oxviMorphBlackhat_1u_C1R_L(src.data(), INT64_MAX, 0, dst.data(), 8, 0, &roi, all, nullptr, bits.get(), bits.buffer.data()), StatusSizeTooLarge},
      {"1u open, rows above address 0", oxviMorphOpen_1u_C1R_L(low, 1 << 20, 0, dst.data(), 8, 0, &roi, top, nullptr, bits.get(), bits.buffer.data()), StatusSizeTooLarge},
      // Bytes: a step above 2^31 - 2 is the first pass's own refusal (the
      // erosion's step status for the opening, the dilation's for the closing).
      {"8u open, INT64_MAX step, top", oxviMorphOpen_8u_C1R_L(src.data(), INT64_MAX, dst.data(), 8, &roi, top, nullptr, bytes.get(), bytes.buffer.data()), StatusStepError},
      {"8u close, INT64_MAX step, all sides", oxviMorphClose_8u_C1R_L(src.data(), INT64_MAX, dst.data(), 8, &roi, all, nullptr, bytes.get(), bytes.buffer.data()), StatusStepError},
      {"8u tophat, INT64_MAX step, top", oxviMorphTophat_8u_C1R_L(src.data(), INT64_MAX, dst.data(), 8, &roi, top, nullptr, bytes.get(), bytes.buffer.data()), StatusSizeTooLarge},
      // A step the passes take, but rows above the source that lie below 0.
      {"8u open, rows above address 0", oxviMorphOpen_8u_C1R_L(low, 0x7FFFFFFE, dst.data(), 8, &roi, top, nullptr, bytes.get(), bytes.buffer.data()), StatusSizeTooLarge},
      {"8u close, rows above address 0, first-pass top", oxviMorphClose_8u_C1R_L(low, 0x7FFFFFFE, dst.data(), 8, &roi, firstTop, nullptr, bytes.get(), bytes.buffer.data()), StatusSizeTooLarge},
  };
  expectAll(cases);
  // The rows share one destination and are all refusals, so a single scan at the end covers them
  // together.
  for (uint8_t b : dst) ASSERT_EQ(b, 0x11) << "the destination is untouched";
}

// ---- composites with 32-bit sizes: work buffers at any address --------------------------
// Every composite of every form, its work buffer exactly the reported size at
// byte offsets 0 .. 7 from a 16-byte boundary (a heap block of exactly that
// size, so that the sanitizers see any byte past it), gives the bytes of a
// 64-byte aligned buffer.
template <typename T, int CH>
void compositesAtEveryAddress(const char* form) {
  using C = ctest::Composites<T, CH>;
  // 13 x 7 is odd both ways, so rows do not end on a multiple of 2, 4 or 8 pixels, and leftover
  // pixels at the row end are part of what is compared.
  const ImageSize roi{13, 7};
  // Two cells are zero, the last of the first row and the first of the second, so the mask is not
  // a full rectangle.
  const Mask m = mtest::maskFrom("l", {"110", "011", "111"});
  int32_t specBytes = 0, bufBytes = 0;
  ASSERT_EQ(C::getSize(roi, m.size(), &specBytes, &bufBytes), StatusNoError);
  GuardedBuffer spec(static_cast<size_t>(specBytes));
  // Init works in this buffer while the runs below get other ones. The test thus also requires
  // that a record keeps nothing it needs in the buffer Init was given.
  std::vector<uint8_t> initBuffer(static_cast<size_t>(bufBytes));
  auto* s = reinterpret_cast<MorphAdvSpec*>(spec.data());
  ASSERT_EQ(C::init(roi, m.bytes.data(), m.size(), s, initBuffer.data()), StatusNoError);

  // Bytes per row plus 8 of padding. The 8 is a multiple of 1, 2 and 4, so the step stays a whole
  // number of elements: 13 x 3 x 4 + 8 = 164 bytes, or 41 floats, for the 32f C3 form.
  const int32_t step = roi.width * CH * static_cast<int32_t>(sizeof(T)) + 8;
  std::vector<T> src(static_cast<size_t>(step / sizeof(T)) * roi.height);
  // The values run from 0 to 199, so they fit each element type without wrapping and are exact as
  // floats. The step of 37 keeps neighbours different.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<T>((i * 37 + 11) % 200);
  // Four entries so that the four-channel forms find a border value for each channel. A form with
  // fewer channels is handed the same array.
  const T value[4] = {T(3), T(5), T(7), T(9)};
  for (ctest::Kind k : ctest::kAllKinds) {
    // The constant border brings the value array into play, the replicated one does not need it.
    // Both are compared at each shift.
    for (uint32_t border : {uint32_t{BorderReplicate}, uint32_t{BorderConst}}) {
      // The reference starts at 1, as does each result below. Row padding that a run leaves alone
      // therefore compares equal, and padding written in only one of the two runs shows up.
      std::vector<T> want(src.size(), T(1));
      {
        // The reference run, in its own scope so that the guarded buffer is released before the
        // shifted runs begin.
        GuardedBuffer aligned(static_cast<size_t>(bufBytes), 64);
        ASSERT_EQ(C::run(k, src.data(), step, want.data(), step, roi, border, value, s, aligned.data()), StatusNoError);
      }
      for (int shift = 0; shift < 8; ++shift) {
        // The block is longer by exactly the shift, so the work buffer at data() + shift ends
        // where the heap block ends. With shift 3 and a buffer of N bytes the block has N + 3, and
        // the first byte past the buffer is already outside. The 0xC3 fill also means that no run
        // starts from zeroed memory.
        std::vector<uint8_t> block(static_cast<size_t>(bufBytes) + shift, 0xC3);
        uint8_t* buf = block.data() + shift;
        // The shifts mean offsets from a 16-byte boundary only if the block itself starts on one.
        // Otherwise the test is marked as skipped and this helper returns, while the caller goes
        // on with the next form.
        if (reinterpret_cast<uintptr_t>(block.data()) % 16 != 0) {
          GTEST_SKIP() << "the heap does not align to 16";
        }
        std::vector<T> got(src.size(), T(1));
        ASSERT_EQ(C::run(k, src.data(), step, got.data(), step, roi, border, value, s, buf), StatusNoError)
            << form << " " << ctest::kindName(k) << " shift " << shift;
        // A comparison of bytes, not of values: for floats it also tells 0 from -0, and it takes
        // in the 8 padding bytes of each row.
        ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(T)), 0)
            << form << " " << ctest::kindName(k) << " border " << border << " shift " << shift;
      }
    }
  }
}

// A failed ASSERT in the helper returns from the helper only, so the remaining forms still run.
// The form string is passed along because the messages could not otherwise tell the instances
// apart.
TEST(MorphHostile, CompositeWorkBuffersAtAnyAddress) {
  compositesAtEveryAddress<uint8_t, 1>("8u C1");
  compositesAtEveryAddress<uint8_t, 3>("8u C3");
  compositesAtEveryAddress<uint8_t, 4>("8u C4");
  compositesAtEveryAddress<uint16_t, 1>("16u C1");
  compositesAtEveryAddress<int16_t, 1>("16s C1");
  compositesAtEveryAddress<float, 1>("32f C1");
  compositesAtEveryAddress<float, 3>("32f C3");
  compositesAtEveryAddress<float, 4>("32f C4");
}

// The worked call: a 32f opening of 16 x 8 with the buffer one byte in.
TEST(MorphHostile, OpeningOf32fWithTheBufferOneByteIn) {
  const ImageSize roi{16, 8}, mask{3, 3};
  int32_t specBytes = 0, bufBytes = 0;
  ASSERT_EQ(oxviMorphAdvGetSize_32f_C1R(roi, mask, &specBytes, &bufBytes), StatusNoError);
  GuardedBuffer spec(static_cast<size_t>(specBytes));
  // One spare byte in front: the buffer starts at data() + 1 and still has exactly bufBytes bytes
  // up to the end of the block.
  std::vector<uint8_t> block(static_cast<size_t>(bufBytes) + 1);
  const uint8_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  auto* s = reinterpret_cast<MorphAdvSpec*>(spec.data());
  // Here Init too gets the odd address, unlike in the sweep above, where only the runs do.
  ASSERT_EQ(oxviMorphAdvInit_32f_C1R(roi, ones, mask, s, block.data() + 1), StatusNoError);
  // The source holds only 0, 5 and 9, so an opening can never give -1. A pixel the run failed to
  // write would keep it and fail the comparison.
  std::vector<float> src(16 * 8, 0.f), dst(16 * 8, -1.f);
  // One bright pixel vanishes under the opening; a 3x3 block of them stays.
  src[2 * 16 + 2] = 9.f;
  // The block covers x 10..12 and y 4..6, the size of the mask. The erosion leaves one 5 at (11,
  // 5), where the mask fits, and the dilation spreads it back over the same nine pixels. The
  // single 9 at (2, 2) has zeros around it, so the erosion already removes it.
  for (int y = 4; y < 7; ++y)
    for (int x = 10; x < 13; ++x) src[y * 16 + x] = 5.f;
  // The steps are in bytes: 16 floats of 4 bytes make 64, with no padding between rows.
  ASSERT_EQ(oxviMorphOpenBorder_32f_C1R(src.data(), 64, dst.data(), 64, roi, BorderReplicate, 0.f, s, block.data() + 1),
            StatusNoError);
  // Compared exactly, without a tolerance: an opening only picks minima and maxima of its input
  // and does no arithmetic that could round.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(dst[y * 16 + x], (y >= 4 && y < 7 && x >= 10 && x < 13) ? 5.f : 0.f) << x << "," << y;
}

}  // namespace

namespace {

// ---- every size query and Init with extents whose products pass 2^31 and 2^63 --------
// Each query answers 0 with a positive size, -232, or (a mask wider than
// 65535) -33, forms every product without overflow (the sanitizer build
// watches) and writes nothing when it refuses.  Shapes that cannot fit a
// 32-bit size are refused outright.
using Query32 = StatusCode (*)(ImageSize, ImageSize, int32_t*, int32_t*);

TEST(MorphHostile, SizeQueriesWithExtentsThatPassTheirRange) {
  // The queries share one signature, so a table of function pointers drives them through the same
  // loops. A form added here is swept without further code.
  const struct {
    const char* name;
    Query32 query;
  } queries[] = {
      {"border 1u", oxviMorphologyBorderGetSize_1u_C1R},   {"border 8u C1", oxviMorphologyBorderGetSize_8u_C1R},
      {"border 8u C3", oxviMorphologyBorderGetSize_8u_C3R}, {"border 8u C4", oxviMorphologyBorderGetSize_8u_C4R},
      {"border 16u", oxviMorphologyBorderGetSize_16u_C1R}, {"border 16s", oxviMorphologyBorderGetSize_16s_C1R},
      {"border 32f C1", oxviMorphologyBorderGetSize_32f_C1R}, {"border 32f C3", oxviMorphologyBorderGetSize_32f_C3R},
      {"border 32f C4", oxviMorphologyBorderGetSize_32f_C4R}, {"adv 1u", oxviMorphAdvGetSize_1u_C1R},
      {"adv 8u C1", oxviMorphAdvGetSize_8u_C1R},           {"adv 8u C3", oxviMorphAdvGetSize_8u_C3R},
      {"adv 8u C4", oxviMorphAdvGetSize_8u_C4R},           {"adv 16u", oxviMorphAdvGetSize_16u_C1R},
      {"adv 16s", oxviMorphAdvGetSize_16s_C1R},            {"adv 32f C1", oxviMorphAdvGetSize_32f_C1R},
      {"adv 32f C3", oxviMorphAdvGetSize_32f_C3R},         {"adv 32f C4", oxviMorphAdvGetSize_32f_C4R},
  };
  // 46341 is the smallest side whose square passes 2^31 - 1 (46340 x 46340 = 2147395600 still
  // fits). 65535 and 65536 lie on either side of the widest mask accepted. The top values overflow
  // as soon as something is added to them or they are multiplied in 32 bits.
  const int32_t sides[] = {1, 3, 46341, 65535, 65536, 1 << 30, INT_MAX - 1, INT_MAX};
  // Four nested loops over 8 sides give 4096 shapes per query, 73728 calls in all. The calls take
  // sizes only, so no image is ever allocated. The last check of the body leaves out masks wider
  // than 65535, since those may answer StatusMaskSizeError instead.
  for (const auto& q : queries)
    for (int32_t rw : sides)
      for (int32_t rh : sides)
        for (int32_t mw : sides)
          for (int32_t mh : sides) {
            // Set afresh for each shape, so that a value left by an earlier success cannot pass
            // for a write made by a refused call.
            int32_t spec = -1, buffer = -1;
            const StatusCode st = q.query({rw, rh}, {mw, mh}, &spec, &buffer);
            const std::string where = std::string(q.name) + " roi " + std::to_string(rw) + "x" +
                                      std::to_string(rh) + " mask " + std::to_string(mw) + "x" +
                                      std::to_string(mh);
            if (st == StatusNoError) {
              EXPECT_GT(spec, 0) << where;
              // A form may need no work buffer for some shapes, so 0 is accepted here, while a
              // record always takes some bytes.
              EXPECT_GE(buffer, 0) << where;
            } else {
              // Which of the two statuses comes first is left open here for wide masks, because
              // such a shape can break both limits at once.
              EXPECT_TRUE(st == StatusSizeTooLarge || st == StatusMaskSizeError) << where << ": " << st;
              // Both outputs are tested: a query that stored the record size and only then found
              // the buffer too large would fail here.
              EXPECT_EQ(spec, -1) << where;
              EXPECT_EQ(buffer, -1) << where;
            }
            // A region or mask of 2^31 - 1 pixels each way needs more than
            // 2^31 - 1 bytes of record or buffer.
            if (mw <= 65535 && ((rw == INT_MAX && rh == INT_MAX) || (mw >= 46341 && mh >= 46341)))
              EXPECT_EQ(st, StatusSizeTooLarge) << where;
          }
}

TEST(MorphHostile, SizeQueriesOfTheLongFormsWithExtentsThatPassTheirRange) {
  // 3037000500 plays the part here that 46341 plays for 32 bits: its square, 9223372037000250000,
  // is just above 2^63 - 1. INT_MAX and 2^31 stand on either side of the largest region side
  // accepted.
  const int64_t sides[] = {1, 3, 46341, 65535, 65536, INT_MAX, int64_t{1} << 31, int64_t{1} << 40,
                           3037000500, INT64_MAX};
  const DataType types[] = {DataType1u, DataType8u, DataType16u, DataType16s, DataType32f};
  for (DataType t : types)
    for (int64_t rw : sides)
      for (int64_t rh : sides)
        for (int64_t mw : sides)
          for (int64_t mh : sides) {
            const ImageSizeL roi{rw, rh}, mask{mw, mh};
            const std::string where = "type " + std::to_string(t) + " roi " + std::to_string(rw) + "x" +
                                      std::to_string(rh) + " mask " + std::to_string(mw) + "x" +
                                      std::to_string(mh);
            // One-bit data is asked for with one channel. The other types use three, which raises
            // the products further: a 32f pixel then takes 12 bytes.
            const int ch = t == DataType1u ? 1 : 3;
            int64_t sizes[4] = {-1, -1, -1, -1};
            // Each query has its own slot in sizes, so index i joins a status to its output in the
            // checks below. The second query takes no type, so it repeats the same question for
            // each type of the outer loop.
            const StatusCode st[4] = {
                oxviErodeGetBufferSize_L(&roi, &mask, t, ch, &sizes[0]),
                oxviErodeGetSpecSize_L(&roi, &mask, &sizes[1]),
                oxviMorphGetSpecSize_L(&roi, &mask, t, ch, &sizes[2]),
                oxviMorphGetBufferSize_L(&roi, &mask, t, ch, &sizes[3]),
            };
            for (int i = 0; i < 4; ++i) {
              if (st[i] == StatusNoError) {
                // Stricter than the 32-bit sweep: a buffer size must be positive too when the
                // query succeeds.
                EXPECT_GT(sizes[i], 0) << where << " query " << i;
              } else {
                EXPECT_TRUE(st[i] == StatusSizeTooLarge || st[i] == StatusMaskSizeError)
                    << where << " query " << i << ": " << st[i];
                EXPECT_EQ(sizes[i], -1) << where << " query " << i;
              }
            }
            // A region side above 2^31 - 1 decides the answer alone, whatever the mask. A region
            // of 2^31 x 1 with a 1 x 1 mask must be refused by the four queries, and so must one
            // with a mask wider than 65535, with StatusSizeTooLarge rather than the mask's status.
            if (rw > INT_MAX || rh > INT_MAX)
              for (int i = 0; i < 4; ++i) EXPECT_EQ(st[i], StatusSizeTooLarge) << where << " query " << i;
          }
}

// Inits of masks whose records pass 2^31 - 1 bytes refuse before they read
// the mask or write the record.
TEST(MorphHostile, InitsOfMasksWhoseRecordsPassTheirRange) {
  // A single byte of mask and a single value: an Init that looked at the second cell before
  // testing the sizes would read past them, which the sanitizers report.
  const uint8_t mask[1] = {1};
  const int32_t values[1] = {0};
  std::vector<uint8_t> record(4096, 0x5C);
  std::vector<uint8_t> buffer(4096, 0x5C);
  uint8_t* r = record.data();
  // The last two shapes have the same 3 x 2^30 = 3221225472 cells, turned by a quarter. The first
  // of them also breaks the width limit, the second breaks only the size limit, which separates
  // the two statuses.
  const ImageSize masks[] = {{INT_MAX, INT_MAX}, {46341, 46341}, {65535, 65535}, {1 << 30, 3}, {3, 1 << 30}};
  for (ImageSize m : masks) {
    const std::string where = std::to_string(m.width) + "x" + std::to_string(m.height);
    // Only the width counts: {3, 1 << 30} is not wide although its height is huge. The flag
    // selects the expected status for the byte and float border, composite and flat _L forms; the
    // one-bit, gray and composite _L rows expect the size status either way.
    const bool wide = m.width > 65535;
    const ImageSizeL roiL{8, 8}, maskL{m.width, m.height};
    const std::vector<StatusCase> cases = {
        {"border " + where, oxviMorphologyBorderInit_8u_C1R({8, 8}, mask, m, reinterpret_cast<MorphologyBorderSpec*>(r), buffer.data()),
         wide ? StatusMaskSizeError : StatusSizeTooLarge},
        {"border 1u " + where, oxviMorphologyBorderInit_1u_C1R({8, 8}, mask, m, reinterpret_cast<MorphologyBorder1uSpec*>(r), buffer.data()),
         StatusSizeTooLarge},
        {"adv " + where, oxviMorphAdvInit_32f_C1R({8, 8}, mask, m, reinterpret_cast<MorphAdvSpec*>(r), buffer.data()),
         wide ? StatusMaskSizeError : StatusSizeTooLarge},
        {"adv 1u " + where, oxviMorphAdvInit_1u_C1R({8, 8}, mask, m, reinterpret_cast<MorphAdv1uSpec*>(r), buffer.data()),
         StatusSizeTooLarge},
        {"gray " + where, oxviMorphGrayInit_8u_C1R(reinterpret_cast<MorphGraySpec*>(r), {8, 8}, values, m, {0, 0}),
         StatusSizeTooLarge},
        {"flat _L " + where, oxviErodeInit_L(&roiL, mask, &maskL, reinterpret_cast<DilateErodeSpecL*>(r)),
         wide ? StatusMaskSizeError : StatusSizeTooLarge},
        // The region widened by the mask passes 2^31 - 1 before the mask's
        // width is tested.
        {"composite _L " + where, oxviMorphInit_L(&roiL, mask, &maskL, DataType8u, 1, reinterpret_cast<MorphSpecL*>(r)),
         StatusSizeTooLarge},
    };
    expectAll(cases);
    // Checked once per mask. The seven Inits of a table share this record, so a write by any of
    // them is seen here.
    for (uint8_t b : record) ASSERT_EQ(b, 0x5C) << where << ": nothing written";
  }
}

// Null region records in the run functions of the long forms.
TEST(MorphHostile, NullRegionRecordsOfTheLongRuns) {
  // One plane serves as both images: the first 32 bytes are the source, the last 32 the
  // destination. Only the second half is tested for writes at the end.
  std::vector<uint8_t> plane(64, 0x21), spec(64, 0), buf(64, 0);
  const auto* s = reinterpret_cast<const DilateErodeSpecL*>(spec.data());
  const auto* c = reinterpret_cast<const MorphSpecL*>(spec.data());
  // The float and 16-bit rows look at the same bytes through other pointer types. With a step of
  // 16 bytes, two rows fill each half.
  const float* pf = reinterpret_cast<const float*>(plane.data());
  float* df = reinterpret_cast<float*>(plane.data() + 32);
  // The last row is a size query with its three pointers null, including the output, so there is
  // nowhere to write and the status is the only answer.
  const std::vector<StatusCase> cases = {
      {"dilate 8u", oxviDilate_8u_C1R_L(plane.data(), 8, plane.data() + 32, 8, nullptr, BorderReplicate, nullptr, s, buf.data()), StatusNullPointer},
      {"erode 32f C3", oxviErode_32f_C3R_L(pf, 16, df, 16, nullptr, BorderReplicate, nullptr, s, buf.data()), StatusNullPointer},
      {"dilate 1u", oxviDilate_1u_C1R_L(plane.data(), 8, 0, plane.data() + 32, 8, 0, nullptr, BorderReplicate, nullptr, s, buf.data()), StatusNullPointer},
      {"open 8u", oxviMorphOpen_8u_C1R_L(plane.data(), 8, plane.data() + 32, 8, nullptr, BorderReplicate, nullptr, c, buf.data()), StatusNullPointer},
      {"tophat 32f", oxviMorphTophat_32f_C1R_L(pf, 16, df, 16, nullptr, BorderReplicate, nullptr, c, buf.data()), StatusNullPointer},
      {"gradient 16s", oxviMorphGradient_16s_C1R_L(reinterpret_cast<const int16_t*>(plane.data()), 16, reinterpret_cast<int16_t*>(plane.data() + 32), 16, nullptr, BorderReplicate, nullptr, c, buf.data()), StatusNullPointer},
      {"close 1u", oxviMorphClose_1u_C1R_L(plane.data(), 8, 0, plane.data() + 32, 8, 0, nullptr, BorderReplicate, nullptr, c, buf.data()), StatusNullPointer},
      {"gradient 1u", oxviMorphGradient_1u_C1R_L(plane.data(), 8, 0, plane.data() + 32, 8, 0, nullptr, BorderReplicate, nullptr, c, buf.data()), StatusNullPointer},
      {"spec size, null output", oxviMorphGetSpecSize_L(nullptr, nullptr, DataType8u, 1, nullptr), StatusNullPointer},
  };
  expectAll(cases);
  // Starts at byte 32, where the destination half begins.
  for (size_t i = 32; i < plane.size(); ++i) ASSERT_EQ(plane[i], 0x21) << "nothing written";
}

}  // namespace

namespace {

// ---- specs no Init wrote at the run's address ------------------------------------------
// A record never initialised (zeros, garbage), one whose first byte (the low
// byte of its first pointer) is wrong, a copy at another address, and records
// with one field overwritten: each run refuses them with -8 before it follows
// anything in them, and writes nothing.  The border test comes first.
enum class Spoil { None, Zeros, Garbage, FirstByte, Moved, EvenWidth, WideMask, AnchorX, PatternOn1x1, UnknownFlag };

// One way to damage a record. The offset matters to the field overwrites and the flipped byte;
// filling and moving act on the record as a whole.
struct SpoilCase {
  const char* name;
  Spoil spoil;
  int64_t offset;  // the field an overwrite hits, from the flat record's start
};

// The offsets repeat the layout of the flat record: the padded width at byte 8, anchor x at 16,
// the analysis flags at 48. If that layout changes, they must change with it, or an overwrite
// would land in another field and test something else.
const SpoilCase kFlatSpoils[] = {
    {"intact", Spoil::None, 0},
    {"never initialised: zeros", Spoil::Zeros, 0},
    {"never initialised: garbage", Spoil::Garbage, 0},
    {"a wrong first byte", Spoil::FirstByte, 0},
    {"moved to another address", Spoil::Moved, 0},
    {"padded width made even", Spoil::EvenWidth, 8},
    {"padded width made 7 (the record is of a 3 x 3 mask)", Spoil::WideMask, 8},
    {"anchor x overwritten", Spoil::AnchorX, 16},
    {"the 3 x 3 pattern flag on a 1 x 1 mask", Spoil::PatternOn1x1, 48},
    {"an analysis flag Init never sets", Spoil::UnknownFlag, 48},
};

// Spoils the record in `bytes` (Init's record at bytes.data() + base) and
// returns the record the run is given.
uint8_t* spoilRecord(std::vector<uint8_t>& bytes, size_t base, size_t size, const SpoilCase& c,
                     std::vector<uint8_t>& moved) {
  // rec is the start of the record as a whole and flat the place of the overwrite. The two differ
  // when the caller has added the offset of an inner record.
  uint8_t* rec = bytes.data() + base;
  uint8_t* flat = rec + c.offset;
  // Callers place records at odd addresses, so a store through an int32_t pointer would be
  // misaligned. memcpy has no such demand.
  auto put32 = [](uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); };
  switch (c.spoil) {
    case Spoil::None: break;
    case Spoil::Zeros: std::memset(rec, 0, size); break;
    case Spoil::Garbage:
      // A fixed pattern, not a random one, so a failure repeats: byte 0 is 0xA5 and byte 1 is 0xA5
      // ^ 0x25 = 0x80.
      for (size_t i = 0; i < size; ++i) rec[i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
      break;
    // Flipping a bit changes the byte whatever it held, which storing a constant would not ensure.
    // The other bytes stay as Init left them.
    case Spoil::FirstByte: flat[0] ^= 0x40; break;
    case Spoil::Moved:
      // The copy has the same bytes, and the original stays alive in `bytes`, so pointers stored
      // in the record still lead to readable memory. Only its own address gives the copy away. The
      // caller owns `moved`, so the pointer returned stays good after this function ends.
      moved.assign(rec, rec + size);
      return moved.data();
    // The padded width is odd for a mask that Init has accepted, so 2 cannot come from it.
    case Spoil::EvenWidth: put32(flat, 2); break;
    case Spoil::WideMask: put32(flat, 7); break;
    // Column 5 lies outside a 3 x 3 mask, whose columns are 0 to 2.
    case Spoil::AnchorX: put32(flat, 5); break;
    // Replaces the whole flag field. The header stays intact otherwise, so a run has to compare
    // the flag with the mask size to notice it.
    case Spoil::PatternOn1x1: put32(flat, 0x100); break;
    case Spoil::UnknownFlag: put32(flat, 0x1000); break;
  }
  // Whatever was overwritten in place is still at Init's address, so such a record must be refused
  // for its contents and not for where it lies.
  return rec;
}

TEST(MorphHostile, FlatRunsRefuseSpecsNoInitWroteThere) {
  const ImageSize roi{9, 5};
  const std::vector<uint8_t> m3(9, 1), m1(1, 1);
  std::vector<uint8_t> src(9 * 5), dst(9 * 5, 0x11);
  // The values wrap at 256, which gives an uneven picture; its contents matter little, since
  // statuses and untouched bytes are what is compared.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 29);
  for (const SpoilCase& c : kFlatSpoils) {
    // The pattern case needs a 1 x 1 mask: the others a 3 x 3 one.
    const bool one = c.spoil == Spoil::PatternOn1x1;
    const ImageSize mask = one ? ImageSize{1, 1} : ImageSize{3, 3};
    int32_t specSize = 0, bufferSize = 0;
    ASSERT_EQ(oxviMorphologyBorderGetSize_8u_C1R(roi, mask, &specSize, &bufferSize), StatusNoError);
    // The 16 extra bytes leave room for the record to start 3 bytes in, on purpose at an odd
    // address. The intact case must succeed there, which shows that the refusals come from the
    // damage and not from the alignment.
    std::vector<uint8_t> spec(static_cast<size_t>(specSize) + 16), moved;
    GuardedBuffer buffer(static_cast<size_t>(bufferSize));
    auto* s = reinterpret_cast<MorphologyBorderSpec*>(spec.data() + 3);
    ASSERT_EQ(oxviMorphologyBorderInit_8u_C1R(roi, (one ? m1 : m3).data(), mask, s, buffer.data()), StatusNoError);
    auto* run = reinterpret_cast<MorphologyBorderSpec*>(
        spoilRecord(spec, 3, static_cast<size_t>(specSize), c, moved));
    // The intact case, which comes first, really writes dst. Without a new fill its result would
    // look like a write by the next, refused run.
    std::fill(dst.begin(), dst.end(), 0x11);
    const StatusCode want = c.spoil == Spoil::None ? StatusNoError : StatusNullPointer;
    // Dilation and erosion take the same record, so each damaged one is offered to both. For a
    // refusal the scan below covers the two runs together.
    EXPECT_EQ(oxviDilateBorder_8u_C1R(src.data(), 9, dst.data(), 9, roi, BorderReplicate, 0, run, buffer.data()), want) << c.name;
    EXPECT_EQ(oxviErodeBorder_8u_C1R(src.data(), 9, dst.data(), 9, roi, BorderReplicate, 0, run, buffer.data()), want) << c.name;
    if (want != StatusNoError) {
      for (uint8_t b : dst) ASSERT_EQ(b, 0x11) << c.name << ": nothing written";
      // The border argument is tested before the record.
      EXPECT_EQ(oxviDilateBorder_8u_C1R(src.data(), 9, dst.data(), 9, roi, static_cast<BorderType>(2), 0, run, buffer.data()), StatusBorderError) << c.name;
    }
  }
}

TEST(MorphHostile, CompositeRunsRefuseSpecsNoInitWroteThere) {
  const ImageSize roi{9, 5};
  std::vector<uint8_t> src(9 * 5), dst(9 * 5, 0x11);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 29);
  // Overwrites of the inner records: A at + 64, B at + 64 + S.
  for (int inner = 0; inner < 3; ++inner) {
    for (const SpoilCase& c0 : kFlatSpoils) {
      // That case sets the 3 x 3 flag on a 1 x 1 mask. On the 3 x 3 mask used here the flag would
      // not contradict the size.
      if (c0.spoil == Spoil::PatternOn1x1) continue;  // a 3 x 3 mask here
      const ImageSize mask{3, 3};
      const std::vector<uint8_t> m(9, 1);
      int32_t specSize = 0, bufferSize = 0;
      ASSERT_EQ(oxviMorphAdvGetSize_8u_C1R(roi, mask, &specSize, &bufferSize), StatusNoError);
      // The byte size S of one inner record for a 3 x 3 mask: (15 + 4) x 3 + 136 = 193. B
      // therefore starts at 64 + 193 = 257. The formula follows the record's layout and must be
      // kept in step with it.
      const int64_t s = (5 * 3 + 4) * 3 + 136;
      std::vector<uint8_t> spec(static_cast<size_t>(specSize) + 16), moved;
      GuardedBuffer buffer(static_cast<size_t>(bufferSize));
      auto* rec = reinterpret_cast<MorphAdvSpec*>(spec.data() + 5);
      ASSERT_EQ(oxviMorphAdvInit_8u_C1R(roi, m.data(), mask, rec, buffer.data()), StatusNoError);
      // A copy, because the table is constant and shared by the three rounds while the offset is
      // moved for each of them.
      SpoilCase c = c0;
      // inner 0: the outer record (its own pointers first); 1, 2: A and B.
      const int64_t at = inner == 0 ? 0 : inner == 1 ? 64 : 64 + s;
      // From here on the offset counts from the outer record. The padded width of B, for example,
      // is at 257 + 8 = 265.
      c.offset += at;
      // Whole-record spoils on the record itself; field overwrites on A and B
      // (the outer record's bytes 16 .. 63 are not written by Init).
      const bool whole = c.spoil == Spoil::None || c.spoil == Spoil::Zeros || c.spoil == Spoil::Garbage ||
                         c.spoil == Spoil::Moved || c.spoil == Spoil::FirstByte;
      // Of the nine spoils left, the outer record takes the five whole-record ones. A and B take
      // the first byte and the four field overwrites, so each round runs five cases, fifteen in
      // all.
      if ((inner != 0 && whole && c.spoil != Spoil::FirstByte) || (inner == 0 && !whole)) continue;
      auto* run = reinterpret_cast<MorphAdvSpec*>(
          spoilRecord(spec, 5, static_cast<size_t>(specSize), c, moved));
      std::fill(dst.begin(), dst.end(), 0x11);
      const StatusCode want = c.spoil == Spoil::None ? StatusNoError : StatusNullPointer;
      const std::string name = std::string(inner == 0 ? "record: " : inner == 1 ? "A: " : "B: ") + c.name;
      // The four composites must each refuse the record whichever of A and B is damaged, so a run
      // has to check both inner records before its first pass writes anything.
      EXPECT_EQ(oxviMorphOpenBorder_8u_C1R(src.data(), 9, dst.data(), 9, roi, BorderReplicate, 0, run, buffer.data()), want) << name;
      EXPECT_EQ(oxviMorphCloseBorder_8u_C1R(src.data(), 9, dst.data(), 9, roi, BorderReplicate, 0, run, buffer.data()), want) << name;
      EXPECT_EQ(oxviMorphGradientBorder_8u_C1R(src.data(), 9, dst.data(), 9, roi, BorderReplicate, 0, run, buffer.data()), want) << name;
      EXPECT_EQ(oxviMorphTophatBorder_8u_C1R(src.data(), 9, dst.data(), 9, roi, BorderReplicate, 0, run, buffer.data()), want) << name;
      if (want != StatusNoError) {
        for (uint8_t b : dst) ASSERT_EQ(b, 0x11) << name << ": nothing written";
        // Border value 2 is answered first, even with a damaged record, as in the flat runs.
        EXPECT_EQ(oxviMorphOpenBorder_8u_C1R(src.data(), 9, dst.data(), 9, roi, static_cast<BorderType>(2), 0, run, buffer.data()), StatusBorderError) << name;
      }
    }
  }
}

// Every other spec kind under the whole-record spoils: the record given to a
// run is Init's, zeros, garbage, Init's with a wrong first byte, or Init's
// copied to another address.  Intact: 0; else -8 and nothing written.
struct SpecKind {
  const char* name;
  // Taken from the size query of the same kind; the zero, garbage and move spoils cover exactly
  // this many bytes.
  int64_t specSize;
  // The pointers are untyped so that one loop can drive record types that have nothing in common.
  // Each closure casts back to the type its own functions take, so init and run of a row must
  // agree on it.
  std::function<StatusCode(void*)> init;
  std::function<StatusCode(const void*, uint8_t*)> run;  // dst of 64 bytes
};

TEST(MorphHostile, EveryRunRefusesRecordsNoInitWroteThere) {
  const std::vector<uint8_t> m9(9, 1);
  const ImageSize roi{6, 4};
  // The float run uses roi44, since 4 rows of 4 floats fill the 64 bytes of the source and of the
  // destination exactly. Its record is initialised for 6 x 4, so the intact case also shows that a
  // run may use a smaller region than Init was given.
  const ImageSizeL roiL{6, 4}, maskL{3, 3}, roi44{4, 4};
  static uint8_t src[64];
  for (int i = 0; i < 64; ++i) src[i] = static_cast<uint8_t>(i * 37);
  // One block of 65536 bytes serves as the work buffer of each kind, so the buffer sizes returned
  // in b32 below are not used.
  GuardedBuffer buffer(1 << 16);
  uint8_t* buf = buffer.data();
  int64_t flatL = 0, compL = 0, flatL1 = 0;
  ASSERT_EQ(oxviErodeGetSpecSize_L(&roiL, &maskL, &flatL), StatusNoError);
  ASSERT_EQ(oxviMorphGetSpecSize_L(&roiL, &maskL, DataType8u, 1, &compL), StatusNoError);
  // Despite its name, flatL1 holds the size of the one-bit composite record and goes with the
  // one-bit closing in the table.
  ASSERT_EQ(oxviMorphGetSpecSize_L(&roiL, &maskL, DataType1u, 1, &flatL1), StatusNoError);
  int32_t one = 0, adv1 = 0, gray = 0, b32 = 0;
  ASSERT_EQ(oxviMorphologyBorderGetSize_1u_C1R(roi, {3, 3}, &one, &b32), StatusNoError);
  ASSERT_EQ(oxviMorphAdvGetSize_1u_C1R(roi, {3, 3}, &adv1, &b32), StatusNoError);
  const int32_t values[9] = {0, 1, 0, 1, 2, 1, 0, 1, 0};
  ASSERT_EQ(oxviMorphGrayGetSize_8u_C1R(roi, values, {3, 3}, &gray), StatusNoError);
  const BorderType rep = BorderReplicate;
  // The closures hold references to the sizes, masks and buffer above, so this table must not
  // outlive the test body.
  const std::vector<SpecKind> kinds = {
      {"flat _L 8u erode", flatL,
       [&](void* s) { return oxviErodeInit_L(&roiL, m9.data(), &maskL, static_cast<DilateErodeSpecL*>(s)); },
       [&](const void* s, uint8_t* d) { return oxviErode_8u_C1R_L(src, 8, d, 8, &roiL, rep, nullptr, static_cast<const DilateErodeSpecL*>(s), buf); }},
      {"flat _L 32f dilate", flatL,
       [&](void* s) { return oxviDilateInit_L(&roiL, m9.data(), &maskL, static_cast<DilateErodeSpecL*>(s)); },
       [&](const void* s, uint8_t* d) { return oxviDilate_32f_C1R_L(reinterpret_cast<const float*>(src), 16, reinterpret_cast<float*>(d), 16, &roi44, rep, nullptr, static_cast<const DilateErodeSpecL*>(s), buf); }},
      {"flat _L one-bit dilate", flatL,
       [&](void* s) { return oxviDilateInit_L(&roiL, m9.data(), &maskL, static_cast<DilateErodeSpecL*>(s)); },
       [&](const void* s, uint8_t* d) { return oxviDilate_1u_C1R_L(src, 8, 0, d, 8, 0, &roiL, rep, nullptr, static_cast<const DilateErodeSpecL*>(s), buf); }},
      {"composite _L 8u open", compL,
       [&](void* s) { return oxviMorphInit_L(&roiL, m9.data(), &maskL, DataType8u, 1, static_cast<MorphSpecL*>(s)); },
       [&](const void* s, uint8_t* d) { return oxviMorphOpen_8u_C1R_L(src, 8, d, 8, &roiL, rep, nullptr, static_cast<const MorphSpecL*>(s), buf); }},
      {"composite _L 8u gradient", compL,
       [&](void* s) { return oxviMorphInit_L(&roiL, m9.data(), &maskL, DataType8u, 1, static_cast<MorphSpecL*>(s)); },
       [&](const void* s, uint8_t* d) { return oxviMorphGradient_8u_C1R_L(src, 8, d, 8, &roiL, rep, nullptr, static_cast<const MorphSpecL*>(s), buf); }},
      {"composite _L one-bit close", flatL1,
       [&](void* s) { return oxviMorphInit_L(&roiL, m9.data(), &maskL, DataType1u, 1, static_cast<MorphSpecL*>(s)); },
       [&](const void* s, uint8_t* d) { return oxviMorphClose_1u_C1R_L(src, 8, 0, d, 8, 0, &roiL, rep, nullptr, static_cast<const MorphSpecL*>(s), buf); }},
      {"one-bit erode", one,
       [&](void* s) { return oxviMorphologyBorderInit_1u_C1R(roi, m9.data(), {3, 3}, static_cast<MorphologyBorder1uSpec*>(s), buf); },
       [&](const void* s, uint8_t* d) { return oxviErodeBorder_1u_C1R(src, 8, 0, d, 8, 0, roi, rep, 0, static_cast<const MorphologyBorder1uSpec*>(s), buf); }},
      {"one-bit composite tophat", adv1,
       [&](void* s) { return oxviMorphAdvInit_1u_C1R(roi, m9.data(), {3, 3}, static_cast<MorphAdv1uSpec*>(s), buf); },
       [&](const void* s, uint8_t* d) { return oxviMorphTophatBorder_1u_C1R(src, 8, 0, d, 8, 0, roi, rep, 0, static_cast<const MorphAdv1uSpec*>(s), buf); }},
      {"gray 8u dilate", gray,
       [&](void* s) { return oxviMorphGrayInit_8u_C1R(static_cast<MorphGraySpec*>(s), roi, values, {3, 3}, {1, 1}); },
       [&](const void* s, uint8_t* d) { return oxviGrayDilateBorder_8u_C1R(src, 8, d, 8, roi, rep, static_cast<const MorphGraySpec*>(s)); }},
  };
  // Only spoils that need no field offset are used, because the kinds lay out their fields
  // differently.
  const Spoil spoils[] = {Spoil::None, Spoil::Zeros, Spoil::Garbage, Spoil::FirstByte, Spoil::Moved};
  for (const SpecKind& k : kinds) {
    for (Spoil sp : spoils) {
      // A new record for each spoil, initialised again at the same odd offset, so damage does not
      // carry over from one case to the next.
      std::vector<uint8_t> spec(static_cast<size_t>(k.specSize) + 16), moved;
      ASSERT_EQ(k.init(spec.data() + 3), StatusNoError) << k.name;
      const SpoilCase c{"", sp, 0};
      void* run = spoilRecord(spec, 3, static_cast<size_t>(k.specSize), c, moved);
      uint8_t dst[64];
      std::memset(dst, 0x11, sizeof dst);
      const StatusCode want = sp == Spoil::None ? StatusNoError : StatusNullPointer;
      // The number in the message is the position in Spoil: 0 intact, 1 zeros, 2 garbage, 3 first
      // byte, 4 moved.
      EXPECT_EQ(k.run(run, dst), want) << k.name << ", spoil " << static_cast<int>(sp);
      if (want != StatusNoError)
        for (uint8_t b : dst) ASSERT_EQ(b, 0x11) << k.name << ": nothing written";
    }
  }
}

// Column lists and run pairs overwritten behind an intact header: a count or
// a listed column past the padded width, a run past it, the plus sign's row
// or column outside the copy.  The kernels would read that far from each
// window (past the source's last row here, which ends at a guard page); the
// runs refuse such records with -8 before a pixel is written.  Values that
// stay inside the copy only change the result.
TEST(MorphHostile, FlatRunsRefuseBodiesOverwrittenBehindTheirHeaders) {
  using oxv::morph::kDilateErodeBlockHeaderBytes;
  using oxv::morph::kDilateErodeSpecLHeaderBytes;
  using oxv::morph::kMorphSpecHeaderBytes;
  // A plain enum, because the case name passes the part to std::to_string, which needs the
  // implicit conversion to int that an enum class lacks.
  enum Part { kCount, kColumn, kRunLength, kRunStart, kCrossRow, kCrossColumn };
  struct Mask5 {
    const char* name;
    // The 25 cells row by row, five to a row, nonzero where the cell belongs to the mask.
    uint8_t m[25];
  };
  // Two runs in row 1 (lists), one run per row (pairs), a plus sign.
  const Mask5 generic{"lists", {1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1}};
  // The middle row is full, a run of length 5 from column 0. Moving its start to 1 makes it end at
  // 6, one past the padded width, and that is the smallest overrun tested.
  const Mask5 runs{"runs", {0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0}};
  const Mask5 cross{"cross", {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}};
  // A full mask runs the rectangle passes: no kernel reads its lists.
  const Mask5 full{"full", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
  struct Case {
    // Points to one of the four masks above, which therefore must stay in scope while the table is
    // used.
    const Mask5* mask;
    Part part;
    // The row of the lists or pairs to overwrite. The two plus-sign parts do not use it.
    int64_t row;
    uint16_t value;
    bool refused;
  };
  // The limits come in pairs on either side of the edge: a count of 6 is refused and 5 taken,
  // column 5 refused and 4 taken, plus row 5 refused and 4 taken. 0xFFFF stands for the far end of
  // a 16-bit entry. The rows with the full mask must succeed even so.
  const Case cases[] = {
      {&generic, kCount, 1, 6, true},       {&generic, kCount, 4, 0xFFFF, true},
      {&generic, kCount, 1, 5, false},      {&generic, kColumn, 2, 5, true},
      {&generic, kColumn, 0, 0xFFFF, true}, {&generic, kColumn, 3, 4, false},
      {&runs, kRunLength, 0, 0xFFFF, true}, {&runs, kRunStart, 2, 1, true},
      {&runs, kRunStart, 4, 0xFFFF, true},  {&runs, kRunLength, 0, 2, false},
      {&cross, kCrossRow, 0, 5, true},      {&cross, kCrossColumn, 0, 0xFFFF, true},
      {&cross, kCrossRow, 0, 4, false},     {&runs, kCount, 3, 0xFFFF, true},
      {&full, kCount, 2, 0xFFFF, false},    {&full, kRunLength, 0, 0xFFFF, false},
  };
  const ImageSize roi{11, 7}, mask{5, 5};
  const ImageSizeL roiL{11, 7}, maskL{5, 5};
  // The source with the 2-pixel sides the in-memory border reads, ending at
  // a guard page.
  constexpr int32_t kStep = 15;
  // A step of 15 is 11 pixels with 2 on each side, and 11 rows are 7 with 2 above and 2 below, 165
  // bytes in all. The window of the last region row thus ends on the last byte before the guard
  // page, and one row more would fault.
  GuardedBuffer source(static_cast<size_t>(kStep) * 11);
  for (size_t i = 0; i < source.size(); ++i) source.data()[i] = static_cast<uint8_t>(i * 53 + 7);
  // The region starts 2 rows down and 2 columns in, at byte 2 x 15 + 2 = 32, so a 5 x 5 window
  // stays inside the block at each pixel.
  const uint8_t* src = source.data() + 2 * kStep + 2;
  for (const Case& c : cases) {
    const std::string name = std::string(c.mask->name) + ", part " + std::to_string(c.part) + ", row " +
                             std::to_string(c.row) + ", value " + std::to_string(c.value);
    // Where the lists and pairs of a copy at `copy` keep the value.
    auto put = [&](uint8_t* copy) {
      // The library's own functions locate the lists and pairs, so the test does not repeat that
      // layout. They return const pointers; casting that away is allowed because the record lies
      // in an ordinary writable vector.
      auto* lists = const_cast<uint8_t*>(oxv::morph::maskColumnLists(copy, 5, 5));
      auto* pairs = const_cast<uint8_t*>(oxv::morph::maskRunPairs(copy, 5, 5));
      uint8_t* at = nullptr;
      switch (c.part) {
        // Each row of the lists has 6 entries of 2 bytes, the count and then up to 5 columns. The
        // count of row 1 is at byte 12.
        case kCount: at = lists + 2 * (c.row * 6); break;
        // The first listed column follows the count, so for row 2 it is entry 13, at byte 26.
        case kColumn: at = lists + 2 * (c.row * 6 + 1); break;
        // The pairs take two entries per row, the length first and the start second. For row 2 the
        // length is at byte 8 and the start at byte 10.
        case kRunLength: at = pairs + 2 * (2 * c.row); break;
        case kRunStart: at = pairs + 2 * (2 * c.row + 1); break;
        // For a plus sign the first two entries hold its row and column in place of a first pair,
        // so the two cases write to the same bytes as length and start of row 0.
        case kCrossRow: at = pairs; break;
        case kCrossColumn: at = pairs + 2; break;
      }
      // The records start 1 or 3 bytes into their vectors, so the entry may lie at an odd address
      // and is copied in as bytes.
      std::memcpy(at, &c.value, 2);
    };
    int32_t specSize = 0, bufferSize = 0;
    ASSERT_EQ(oxviMorphologyBorderGetSize_8u_C1R(roi, mask, &specSize, &bufferSize), StatusNoError);
    std::vector<uint8_t> spec(static_cast<size_t>(specSize) + 8);
    GuardedBuffer buffer(static_cast<size_t>(bufferSize));
    auto* s = reinterpret_cast<MorphologyBorderSpec*>(spec.data() + 1);
    ASSERT_EQ(oxviMorphologyBorderInit_8u_C1R(roi, c.mask->m, mask, s, buffer.data()), StatusNoError);
    // Done after Init, at the mask copy that follows the header. The header itself keeps its valid
    // values, so a run that checked only the header would accept the record.
    put(spec.data() + 1 + kMorphSpecHeaderBytes);
    std::vector<uint8_t> dst(11 * 7, 0x11);
    const StatusCode want = c.refused ? StatusNullPointer : StatusNoError;
    // With BorderInMem the kernels read the real neighbours around the region, so a column or row
    // out of range would turn into a read outside the source.
    EXPECT_EQ(oxviDilateBorder_8u_C1R(src, kStep, dst.data(), 11, roi, BorderInMem, 0, s, buffer.data()), want) << name;
    EXPECT_EQ(oxviErodeBorder_8u_C1R(src, kStep, dst.data(), 11, roi, BorderInMem, 0, s, buffer.data()), want) << name;
    if (c.refused)
      for (uint8_t b : dst) ASSERT_EQ(b, 0x11) << name << ": nothing written";

    // The 64-bit record of the same mask (lists and pairs in its mask-info block).
    int64_t specL = 0, bufferL = 0;
    ASSERT_EQ(oxviErodeGetSpecSize_L(&roiL, &maskL, &specL), StatusNoError);
    ASSERT_EQ(oxviErodeGetBufferSize_L(&roiL, &maskL, DataType8u, 1, &bufferL), StatusNoError);
    std::vector<uint8_t> recL(static_cast<size_t>(specL) + 8);
    GuardedBuffer bufL(static_cast<size_t>(bufferL));
    auto* sl = reinterpret_cast<DilateErodeSpecL*>(recL.data() + 3);
    ASSERT_EQ(oxviErodeInit_L(&roiL, c.mask->m, &maskL, sl), StatusNoError);
    // Two headers come before the copy in this record, its own and that of the mask-info block,
    // and both are skipped so that the same closure fits both layouts.
    put(recL.data() + 3 + kDilateErodeSpecLHeaderBytes + kDilateErodeBlockHeaderBytes);
    std::fill(dst.begin(), dst.end(), 0x11);
    EXPECT_EQ(oxviErode_8u_C1R_L(src, kStep, dst.data(), 11, &roiL, BorderInMem, nullptr, sl, bufL.data()), want)
        << name << " (_L)";
    if (c.refused)
      for (uint8_t b : dst) ASSERT_EQ(b, 0x11) << name << " (_L): nothing written";
  }
}

}  // namespace
