// Flat dilation and erosion with border: the argument checks of every member
// in their order (through the exports), the accepted border words, and the
// values of BorderDefault.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <vector>

#include "morph_support.h"
#include "morphology/morph_member.h"
#include "oxvcv.h"

namespace {

using namespace mtest;
using oxv::morph::MorphOpDilate;
using oxv::morph::MorphOpErode;

// Matches the signature of a table entry and does nothing, so a member can be instantiated with a
// complete table and no kernel runs if a call gets that far.
void noEntry(const void*, int32_t, void*, int32_t, ImageSize, ImageSize, const uint8_t*, uint32_t,
             uint8_t*) {}
// The table is a function-local static, built by the lambda on first use and shared by later
// callers through the const reference. Every slot is filled, so no choice of entry can land on a
// null function pointer.
const oxv::morph::MorphEntryTable& noTable() {
  static const oxv::morph::MorphEntryTable t = [] {
    oxv::morph::MorphEntryTable table{};
    for (auto& e : table.entries) e = noEntry;
    return table;
  }();
  return t;
}

// The arguments of one call, valid until a case changes them.
template <typename T>
struct Args {
  // The case list works on Args<uint8_t> for every member, whatever its element type; runChecks
  // casts src, dst and value back to T just before the call.
  const T* src;
  // Steps are in bytes, not elements: a tight row of 8 pixels takes 24 bytes for 8u C3 and 128 for
  // 32f C4.
  int32_t srcStep;
  T* dst;
  int32_t dstStep;
  ImageSize roi;
  uint32_t border;
  // The cases expect a null here to be refused only for BorderConst, and only by the members with
  // several channels.
  const T* value;
  const MorphologyBorderSpec* spec;
  uint8_t* buffer;
};

// One change to an otherwise valid argument set, with the status it must give. A case that breaks
// two rules at once pins the order of the checks: the expected status is that of the check that
// runs first.
struct CheckCase {
  const char* name;
  // Applies the case to arguments of element size e and `channels`; row bytes rb.
  std::function<void(Args<uint8_t>&, int e, int channels, int rb)> change;
  // Expected status per member group: 8-bit one channel, 8-bit many, 16/32-bit one, 16/32-bit many.
  StatusCode one8, many8, one16, many16;
};

// Fills the four status fields one8, many8, one16 and many16 of a CheckCase when the member group
// makes no difference.
#define SAME(s) s, s, s, s

// Taken together, the two-fault cases fix this order: null pointers, region size, step too short,
// step alignment, border word, in place. A new check needs a case against its neighbours on both
// sides, or its position stays untested.
std::vector<CheckCase> checkCases() {
  using A = Args<uint8_t>;
  // Among the border words, bits above the low four do not decide alone: 0x106 and 0xFF3 pass
  // while 0xFFD and 0xF7 fail. With a low digit of zero, 0xF0 passes but 0x1F0 and 0x00 do not.
  return {
      {"valid", [](A&, int, int, int) {}, SAME(StatusNoError)},
      {"null source", [](A& a, int, int, int) { a.src = nullptr; }, SAME(StatusNullPointer)},
      {"null destination", [](A& a, int, int, int) { a.dst = nullptr; }, SAME(StatusNullPointer)},
      {"null spec", [](A& a, int, int, int) { a.spec = nullptr; }, SAME(StatusNullPointer)},
      {"null buffer", [](A& a, int, int, int) { a.buffer = nullptr; }, SAME(StatusNullPointer)},
      {"constant, null value, zero width",
       [](A& a, int, int, int) { a.border = BorderConst; a.value = nullptr; a.roi.width = 0; },
       StatusSizeError, StatusNullPointer, StatusSizeError, StatusNullPointer},
      {"replicate, null value", [](A& a, int, int, int) { a.value = nullptr; }, SAME(StatusNoError)},
      {"mirror, null value", [](A& a, int, int, int) { a.border = BorderMirror; a.value = nullptr; },
       SAME(StatusNoError)},
      {"default, null value", [](A& a, int, int, int) { a.border = BorderDefault; a.value = nullptr; },
       SAME(StatusNoError)},
      {"null source before zero width", [](A& a, int, int, int) { a.src = nullptr; a.roi.width = 0; },
       SAME(StatusNullPointer)},
      {"zero width", [](A& a, int, int, int) { a.roi.width = 0; }, SAME(StatusSizeError)},
      {"negative height", [](A& a, int, int, int) { a.roi.height = -1; }, SAME(StatusSizeError)},
      {"zero width before short step",
       [](A& a, int, int, int) { a.roi.width = 0; a.srcStep = 0; }, SAME(StatusSizeError)},
      {"source step one byte short", [](A& a, int, int, int rb) { a.srcStep = rb - 1; },
       SAME(StatusStepError)},
      {"destination step one element short", [](A& a, int e, int, int rb) { a.dstStep = rb - e; },
       SAME(StatusStepError)},
      {"zero step", [](A& a, int, int, int) { a.srcStep = 0; }, SAME(StatusStepError)},
      {"negative step", [](A& a, int, int, int) { a.dstStep = -64; }, SAME(StatusStepError)},
      {"odd source step", [](A& a, int, int, int rb) { a.srcStep = rb + 1; }, StatusNoError,
       StatusNoError, StatusStepAlignmentError, StatusStepAlignmentError},
      {"destination step 2 mod 4", [](A& a, int, int, int rb) { a.dstStep = rb + 2; },
       StatusNoError, StatusNoError, StatusNoError, StatusNoError},  // overridden for 32f below
      {"short step before odd step",
       [](A& a, int, int, int rb) { a.srcStep = rb - 1; a.dstStep = rb + 1; }, SAME(StatusStepError)},
      {"odd step before bad border",
       [](A& a, int, int, int rb) { a.srcStep = rb + 1; a.border = 0x1000; }, StatusBorderError,
       StatusBorderError, StatusStepAlignmentError, StatusStepAlignmentError},
      {"border 0xF0", [](A& a, int, int, int) { a.border = 0xF0; }, SAME(StatusNoError)},
      {"border 0x1F0", [](A& a, int, int, int) { a.border = 0x1F0; }, SAME(StatusBorderError)},
      {"border 0x00", [](A& a, int, int, int) { a.border = 0x00; }, SAME(StatusBorderError)},
      {"border 0x02", [](A& a, int, int, int) { a.border = 0x02; }, SAME(StatusBorderError)},
      {"border 0x04", [](A& a, int, int, int) { a.border = 0x04; }, SAME(StatusBorderError)},
      {"border 0x07", [](A& a, int, int, int) { a.border = 0x07; }, SAME(StatusBorderError)},
      {"border 0x0B", [](A& a, int, int, int) { a.border = 0x0B; }, SAME(StatusBorderError)},
      {"border 0xF7", [](A& a, int, int, int) { a.border = 0xF7; }, SAME(StatusBorderError)},
      {"border 0x1000", [](A& a, int, int, int) { a.border = 0x1000; }, SAME(StatusBorderError)},
      {"border 0xFFFFFFFF", [](A& a, int, int, int) { a.border = 0xFFFFFFFFu; }, SAME(StatusBorderError)},
      {"border 0x106", [](A& a, int, int, int) { a.border = 0x106; }, SAME(StatusNoError)},
      {"border 0xFF3", [](A& a, int, int, int) { a.border = 0xFF3; }, SAME(StatusNoError)},
      {"border 0xF5", [](A& a, int, int, int) { a.border = 0xF5; }, SAME(StatusNoError)},
      {"border 0xFFD", [](A& a, int, int, int) { a.border = 0xFFD; }, SAME(StatusBorderError)},
      {"in place", [](A& a, int, int, int) { a.dst = const_cast<uint8_t*>(a.src); },
       SAME(StatusInPlaceNotSupported)},
      {"bad border before in place",
       [](A& a, int, int, int) { a.dst = const_cast<uint8_t*>(a.src); a.border = 4; },
       SAME(StatusBorderError)},
      {"short step before in place",
       [](A& a, int, int, int rb) { a.dst = const_cast<uint8_t*>(a.src); a.srcStep = rb - 1; a.dstStep = rb - 1; },
       SAME(StatusStepError)},
      {"constant in place with null value (many channels: null first)",
       [](A& a, int, int, int) { a.dst = const_cast<uint8_t*>(a.src); a.border = 6; a.value = nullptr; },
       StatusInPlaceNotSupported, StatusNullPointer, StatusInPlaceNotSupported, StatusNullPointer},
  };
}

// One member run on the case's arguments.  Planes of 8 x 6 pixels with room
// for the steps the cases set; nothing may be written on failure.
template <typename T, int CH, oxv::morph::MorphOp OP>
void runChecks(const char* member) {
  const bool wide = sizeof(T) > 1;
  const ImageSize roi{8, 6};
  // Bytes in a tight row, the smallest step accepted: 8 for 8u C1, 16 for 16u C1, 128 for 32f C4.
  const int e = sizeof(T), rb = roi.width * CH * e;
  const Mask m = rectMask(3, 3);
  // Built once and shared by all cases. That works because the cases only shrink the region (width
  // 0, height -1) and never enlarge it past the 8 x 6 used here.
  const BuiltSpec spec = buildSpec(
      sizeof(T) == 1 ? (CH == 1 ? oxviMorphologyBorderGetSize_8u_C1R
                                : CH == 3 ? oxviMorphologyBorderGetSize_8u_C3R : oxviMorphologyBorderGetSize_8u_C4R)
                     : oxviMorphologyBorderGetSize_32f_C4R,  // the largest buffer of the 16/32-bit forms
      roi, m);
  // Memory, buffer and arguments are created anew for each case, so neither a change nor the
  // pixels written by an accepted call reach the next one.
  for (const CheckCase& c : checkCases()) {
    SCOPED_TRACE(testing::Message() << member << ": " << c.name);
    // A row and more of readable memory around the region: the accepted
    // borders with in-memory sides read one row and one pixel beyond it.
    const int margin = rb + 32;
    // The steps of accepted cases exceed rb by at most 2, which the 8 spare bytes per row cover.
    // The margin holds the row above plus one pixel: for 32f C4 that is 128 + 16 = 144 of the 160
    // bytes.
    std::vector<uint8_t> srcMem(static_cast<size_t>((rb + 8) * (roi.height + 2) + 2 * margin), 0x11);
    // A different fill from the source, so that filtered source pixels written here would show up
    // in the comparison below.
    std::vector<uint8_t> dstMem(srcMem.size(), 0x22);
    GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
    const T value[4] = {};
    // The valid starting point: tight steps, separate source and destination, replicated border.
    // The "valid" case passes it on untouched.
    Args<uint8_t> a{srcMem.data() + margin, rb, dstMem.data() + margin, rb, roi, BorderReplicate,
                    reinterpret_cast<const uint8_t*>(value), spec.spec(), buffer.data()};
    c.change(a, e, CH, rb);
    // Picks the column for this member; uint16_t with one channel reads one16, float with four
    // reads many16.
    StatusCode expected = CH == 1 ? (wide ? c.one16 : c.one8) : (wide ? c.many16 : c.many8);
    // The 16-bit and 32-bit forms share a column but differ here: for one channel the step is 18
    // for 16u, a multiple of 2, and 34 for 32f, not a multiple of 4. The case is found by its
    // name, so the string must stay equal to the one in the list.
    if (sizeof(T) == 4 && std::string(c.name) == "destination step 2 mod 4")
      expected = StatusStepAlignmentError;
    // Copied after the case is applied and right before the call, margins included, so a stray
    // write outside the region is caught too.
    const std::vector<uint8_t> dstBefore = dstMem;
    StatusCode st;
    const T* s = reinterpret_cast<const T*>(a.src);
    T* d = reinterpret_cast<T*>(a.dst);
    const T* v = reinterpret_cast<const T*>(a.value);
    st = runMember<T, CH>(OP == MorphOpDilate ? kDilate : kErode, s, a.srcStep, d, a.dstStep, a.roi,
                          a.border, v, a.spec, a.buffer);
    EXPECT_EQ(st, expected);
    // Skipped when dst is null or equals src, since dstMem is then not the destination of the
    // call.
    if (st != StatusNoError && a.dst != nullptr && a.dst != a.src) EXPECT_EQ(dstMem, dstBefore);
  }
}

// The template arguments select the member under test; the string only labels failures and must be
// kept in step by hand.
TEST(MorphChecks, Dilate8uC1) { runChecks<uint8_t, 1, MorphOpDilate>("oxviDilateBorder_8u_C1R"); }
TEST(MorphChecks, Dilate8uC3) { runChecks<uint8_t, 3, MorphOpDilate>("oxviDilateBorder_8u_C3R"); }
TEST(MorphChecks, Dilate8uC4) { runChecks<uint8_t, 4, MorphOpDilate>("oxviDilateBorder_8u_C4R"); }
TEST(MorphChecks, Erode8uC1) { runChecks<uint8_t, 1, MorphOpErode>("oxviErodeBorder_8u_C1R"); }
TEST(MorphChecks, Erode8uC3) { runChecks<uint8_t, 3, MorphOpErode>("oxviErodeBorder_8u_C3R"); }
TEST(MorphChecks, Erode8uC4) { runChecks<uint8_t, 4, MorphOpErode>("oxviErodeBorder_8u_C4R"); }
TEST(MorphChecks, Dilate16uC1) { runChecks<uint16_t, 1, MorphOpDilate>("oxviDilateBorder_16u_C1R"); }
TEST(MorphChecks, Erode16uC1) { runChecks<uint16_t, 1, MorphOpErode>("oxviErodeBorder_16u_C1R"); }
TEST(MorphChecks, Dilate16sC1) { runChecks<int16_t, 1, MorphOpDilate>("oxviDilateBorder_16s_C1R"); }
TEST(MorphChecks, Erode16sC1) { runChecks<int16_t, 1, MorphOpErode>("oxviErodeBorder_16s_C1R"); }
TEST(MorphChecks, Dilate32fC1) { runChecks<float, 1, MorphOpDilate>("oxviDilateBorder_32f_C1R"); }
TEST(MorphChecks, Dilate32fC3) { runChecks<float, 3, MorphOpDilate>("oxviDilateBorder_32f_C3R"); }
TEST(MorphChecks, Dilate32fC4) { runChecks<float, 4, MorphOpDilate>("oxviDilateBorder_32f_C4R"); }
TEST(MorphChecks, Erode32fC1) { runChecks<float, 1, MorphOpErode>("oxviErodeBorder_32f_C1R"); }
TEST(MorphChecks, Erode32fC3) { runChecks<float, 3, MorphOpErode>("oxviErodeBorder_32f_C3R"); }
TEST(MorphChecks, Erode32fC4) { runChecks<float, 4, MorphOpErode>("oxviErodeBorder_32f_C4R"); }

// BorderDefault: the type's smallest value for dilation, its largest for
// erosion, in every channel, as the constant the strips are built with.  A
// recording entry reads the top-left window pixel of the first piece (a
// border corner for a 3x3 mask).
double gCorner[4];
// Stands in for a kernel and only reads. Each call overwrites gCorner, so the values are
// meaningful only when the region is handled as a single piece.
template <typename T, int CH>
void cornerEntry(const void* pSrc, int32_t srcStep, void*, int32_t, ImageSize, ImageSize, const uint8_t*,
                 uint32_t, uint8_t*) {
  // The row step is subtracted on a byte pointer and the pixel step after the cast to T, because
  // srcStep counts bytes and CH counts elements.
  const T* corner = reinterpret_cast<const T*>(static_cast<const uint8_t*>(pSrc) - srcStep) - CH;
  for (int c = 0; c < CH; ++c) gCorner[c] = static_cast<double>(corner[c]);
}

// Calls the member template directly instead of an export, since that is where the recording table
// can be passed in.
template <typename T, int CH, oxv::morph::MorphOp OP>
void checkDefault(double expected) {
  oxv::morph::MorphEntryTable table{};
  // All slots get the recorder, so the test does not depend on which entry the member picks for
  // this mask.
  for (auto& e : table.entries) e = cornerEntry<T, CH>;
  const ImageSize roi{2, 2};  // a 3x3 mask is not smaller: one bordered copy
  const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_32f_C4R, roi, rectMask(3, 3));
  // The source is all ones, a value no caller expects, so reading an image pixel instead of the
  // border fails the test.
  std::vector<T> src(static_cast<size_t>(roi.width * roi.height * CH), T{1}), dst(src.size());
  GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
  const int32_t step = roi.width * CH * sizeof(T);
  // A marker that no caller expects either: if the entry never ran, the values of a previous check
  // could otherwise pass for fresh ones.
  for (double& g : gCorner) g = 12345;
  // The null value pointer is deliberate, as BorderDefault supplies its own constant. A failed
  // ASSERT leaves only this function, and the remaining types are still checked.
  ASSERT_EQ((oxv::morph::morphBorderMember<T, CH, OP>(src.data(), step, dst.data(), step, roi, BorderDefault,
                                                      nullptr, spec.spec(), buffer.data(), table)),
            StatusNoError);
  for (int c = 0; c < CH; ++c) EXPECT_EQ(gCorner[c], expected) << "channel " << c;
}

// The defaults are neutral for the operation: a maximum is never raised by the type's smallest
// value, nor a minimum lowered by its largest.
TEST(MorphChecks, DefaultBorderValues) {
  checkDefault<uint8_t, 1, MorphOpDilate>(0);
  checkDefault<uint8_t, 3, MorphOpErode>(255);
  checkDefault<uint8_t, 4, MorphOpErode>(255);
  checkDefault<uint16_t, 1, MorphOpDilate>(0);
  checkDefault<uint16_t, 1, MorphOpErode>(65535);
  // For signed elements the smallest value is negative; a zero border would win over negative
  // pixels in a dilation.
  checkDefault<int16_t, 1, MorphOpDilate>(-32768);
  checkDefault<int16_t, 1, MorphOpErode>(32767);
  // The lowest finite float is -FLT_MAX; FLT_MIN is the smallest positive normal number and would
  // be wrong here.
  checkDefault<float, 1, MorphOpDilate>(-FLT_MAX);
  checkDefault<float, 3, MorphOpDilate>(-FLT_MAX);
  checkDefault<float, 4, MorphOpErode>(FLT_MAX);
}

// The step test multiplies width, channels and element size in 64 bits: a
// product that wraps in 32 bits to a number below the step is still refused.
TEST(MorphChecks, StepProductIn64Bits) {
  const BuiltSpec spec = buildSpec(oxviMorphologyBorderGetSize_8u_C1R, {8, 8}, rectMask(3, 3));
  // One byte serves as source, destination and work buffer, so the calls must return before
  // touching pixels. Equal pointers do not hide the result, because the step check comes before
  // the in-place check.
  GuardedBuffer tiny(1);
  const uint8_t* p = tiny.data();
  uint8_t* q = tiny.data();
  const uint8_t value[4] = {};
  // 3 x (2^31 - 1) = 2^31 - 3 modulo 2^32; 4 x 2^30 = 0 modulo 2^32.
  EXPECT_EQ(oxviDilateBorder_8u_C3R(p, 0x7FFFFFFF, q, 0x7FFFFFFF, {0x7FFFFFFF, 1}, BorderReplicate, value,
                                    spec.spec(), q),
            StatusStepError);
  EXPECT_EQ(oxviErodeBorder_8u_C4R(p, 0x7FFFFFFF, q, 0x7FFFFFFF, {1 << 30, 1}, BorderReplicate, value,
                                   spec.spec(), q),
            StatusStepError);
  // Here 2^28 pixels of 16 bytes make 2^32, which is 0 in 32 bits. The step 0x7FFFFFF0 is a
  // multiple of 4, so only its length can be at fault.
  EXPECT_EQ((oxv::morph::morphBorderMember<float, 4, MorphOpErode>(
                reinterpret_cast<const float*>(p), 0x7FFFFFF0, reinterpret_cast<float*>(q), 0x7FFFFFF0,
                {1 << 28, 1}, BorderReplicate, nullptr, spec.spec(), q, noTable())),
            StatusStepError);
}

}  // namespace
