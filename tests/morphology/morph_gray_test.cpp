// Gray-scale morphology: worked values, the checks of the size query, Init
// and the run functions in their order, this spec's memory, and whole calls of
// both types and operations, vector and plain, against a plain reference
// written from the documented behaviour:
//
//   dilation (x, y) = max over mask (i, j) of S(x + i - ax, y + j - ay) + b(i, j)
//   erosion  (x, y) = min of the same sums
//
// with S clamped into the region; 8u exact sums, dilation from 0 stored at
// most 255, erosion from 255 stored at least 0; 32f f32 sums folded from
// -FLT_MAX / FLT_MAX in mask order (the accumulator first in each
// comparison), stored as they are.  Sources are planes of exactly the region
// behind a guard page, so any read outside the region faults.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "morph_support.h"
#include "oxvcv.h"

namespace {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;
using mtest::bitsOf;
using mtest::kDilate;
using mtest::kErode;
using mtest::Op;

// Both choices are 4 bytes wide, so a mask of the same dimensions needs the same spec size for
// either pixel type; makeSpec relies on that.
template <typename T>
using MaskValue = std::conditional_t<std::is_same_v<T, uint8_t>, int32_t, float>;

// An aggregate filled in the order w, h, anchor, values, which the case tables depend on. Values
// must hold w x h entries before use, and the anchor must lie inside the mask: 0 <= x < w and 0 <=
// y < h, or Init refuses it.
template <typename T>
struct GrayMask {
  int w = 1, h = 1;
  ImagePoint anchor{0, 0};
  std::vector<MaskValue<T>> values;  // w x h, row after row
};

// A spec of exactly the reported size behind a guard page.
struct GraySpec {
  // Owns the bytes; spec() is only a view of them, so the GraySpec must outlive any pointer taken
  // from it.
  GuardedBuffer memory;
  MorphGraySpec* spec() { return reinterpret_cast<MorphGraySpec*>(memory.data()); }
};

// Sizes, allocates and initialises a spec in the order the library needs. It uses EXPECT rather
// than ASSERT because gtest's ASSERT macros return without a value and cannot stand in a function
// that returns one.
template <typename T>
std::unique_ptr<GraySpec> makeSpec(const GrayMask<T>& m, ImageSize roi) {
  int32_t size = 0;
  const ImageSize ms{m.w, m.h};
  // The 8u query serves float masks too. SizeAndInitChecks holds both queries to the same answers,
  // so a 3x2 mask gives 3 x 2 x 4 + 32 = 56 bytes for either type.
  EXPECT_EQ(oxviMorphGrayGetSize_8u_C1R(roi, m.values.data(), ms, &size), StatusNoError);
  auto s = std::make_unique<GraySpec>();
  // No slack is added, so an Init that writes even one byte past the reported size runs into the
  // guard page.
  s->memory = GuardedBuffer(static_cast<size_t>(size));
  StatusCode st;
  if constexpr (std::is_same_v<T, uint8_t>)
    st = oxviMorphGrayInit_8u_C1R(s->spec(), roi, m.values.data(), ms, m.anchor);
  else
    st = oxviMorphGrayInit_32f_C1R(s->spec(), roi, m.values.data(), ms, m.anchor);
  EXPECT_EQ(st, StatusNoError);
  return s;
}

// Picks one of the four run functions from T and op and passes the arguments on untouched, so
// runChecks can send null pointers and bad steps through it.
template <typename T>
StatusCode runGray(Op op, const T* s, int32_t ss, T* d, int32_t ds, ImageSize roi, int32_t border,
                   const MorphGraySpec* spec) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return op == kDilate ? oxviGrayDilateBorder_8u_C1R(s, ss, d, ds, roi, border, spec)
                         : oxviGrayErodeBorder_8u_C1R(s, ss, d, ds, roi, border, spec);
  else
    return op == kDilate ? oxviGrayDilateBorder_32f_C1R(s, ss, d, ds, roi, border, spec)
                         : oxviGrayErodeBorder_32f_C1R(s, ss, d, ds, roi, border, spec);
}

// Replicates the border by moving an index to the nearest valid one: with n = 5, -2 becomes 0 and
// 7 becomes 4. It needs n >= 1, since n = 0 would turn index 0 into -1.
int64_t clampTo(int64_t v, int64_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; }

// Computes each output directly from the formula, visiting the whole mask per pixel. The result
// holds the region's rows without padding, which is how the tests compare it.
template <typename T>
std::vector<T> reference(const GuardedPlane<T>& src, const GrayMask<T>& m, Op op) {
  const int64_t W = src.width(), H = src.height();
  std::vector<T> out;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x) {
      if constexpr (std::is_same_v<T, uint8_t>) {
        // The start value is also one of the storage limits: a dilation can never drop below 0 nor
        // an erosion rise above 255. Only the opposite limit is left to apply when storing. With
        // all values -300, even 255 sums to -45 and the dilation stays 0.
        int64_t acc = op == kDilate ? 0 : 255;
        for (int j = 0; j < m.h; ++j)
          for (int i = 0; i < m.w; ++i) {
            // The pixel is widened before the addition, so the sum is 64-bit: 200 + 2147483647 =
            // 2147483847 would not fit in 32 bits. The coordinates may be negative before
            // clamping, as at x = 0, i = 0 with anchor 1.
            const int64_t v = int64_t{src.at(clampTo(x + i - m.anchor.x, W), clampTo(y + j - m.anchor.y, H))} +
                              m.values[j * m.w + i];
            acc = op == kDilate ? std::max(acc, v) : std::min(acc, v);
          }
        out.push_back(static_cast<uint8_t>(op == kDilate ? std::min<int64_t>(acc, 255) : std::max<int64_t>(acc, 0)));
      } else {
        // These finite start values show in the result: a sum of -inf never replaces -FLT_MAX in a
        // dilation, and a sum of +inf never replaces FLT_MAX in an erosion.
        float acc = op == kDilate ? -FLT_MAX : FLT_MAX;
        for (int j = 0; j < m.h; ++j)
          for (int i = 0; i < m.w; ++i) {
            const float v = src.at(clampTo(x + i - m.anchor.x, W), clampTo(y + j - m.anchor.y, H)) + m.values[j * m.w + i];
            // Operand order matters because results are compared as bits. On a tie v is taken,
            // which decides between -0 and +0, and a NaN on either side also selects v. Swapping
            // the operands, or using std::max and std::min, would change those cases.
            acc = op == kDilate ? (acc > v ? acc : v) : (acc < v ? acc : v);
          }
        out.push_back(acc);
      }
    }
  return out;
}

// ---- worked values -------------------------------------------------------------------------
template <typename T>
struct WorkedCase {
  const char* name;
  GrayMask<T> mask;
  // Its length is the region width. With a height of 1, the rows above and below are the same row
  // repeated.
  std::vector<T> row;  // a one-row image
  std::vector<T> dilated, eroded;
};

// Each case's row dilated and eroded, with a replicated border, on the
// vector and the plain kernels, to the bit.
template <typename T, size_t N>
void checkWorked(const WorkedCase<T> (&cases)[N]) {
  // The same expected values are required of both kernel sets, so a difference between them shows
  // up as a failure in one pass.
  for (const bool vector : {true, false}) {
    // Scoped to the loop body, so the choice for one pass ends before the next one is made.
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const WorkedCase<T>& c : cases) {
      SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << c.name);
      const ImageSize roi{static_cast<int>(c.row.size()), 1};
      const int32_t step = roi.width * int32_t{sizeof(T)};
      // One spec serves both operations; nothing in it is built for dilation or erosion alone.
      auto spec = makeSpec(c.mask, roi);
      for (const Op op : {kDilate, kErode}) {
        // The prefill, 0xEE or 99, occurs in no expected row, so an element the call leaves
        // unwritten fails the comparison.
        std::vector<T> out(c.row.size(), static_cast<T>(std::is_same_v<T, uint8_t> ? 0xEE : 99));
        ASSERT_EQ(runGray<T>(op, c.row.data(), step, out.data(), step, roi, BorderReplicate, spec->spec()),
                  StatusNoError);
        // Comparing bits rather than floats tells -0 from +0 and would let equal NaNs match.
        EXPECT_EQ(bitsOf(out), bitsOf(op == kDilate ? c.dilated : c.eroded)) << (op == kDilate ? "dilation" : "erosion");
      }
    }
  }
}

TEST(MorphGray, WorkedValues8u) {
  // Tracing the 2x1 mask (0, 5) on 10, 3, 200: x = 0 sees 10 + 0 and 3 + 5, giving 10 and 8; x = 1
  // sees 3 and 205; x = 2 has no right neighbour, so 200 repeats and it sees 200 and 205. For (7,
  // 0, 0), x = 2 dilates to 50 + 7 = 57; a reflected mask would give 50.
  const WorkedCase<uint8_t> cases[] = {
      {"1x1 value 0 copies", {1, 1, {0, 0}, {0}}, {0, 7, 250, 255}, {0, 7, 250, 255}, {0, 7, 250, 255}},
      {"1x1 value 10 adds, saturating", {1, 1, {0, 0}, {10}}, {250, 100, 0}, {255, 110, 10}, {255, 110, 10}},
      {"1x1 value -20: erosion adds it too", {1, 1, {0, 0}, {-20}}, {100, 10, 255}, {80, 0, 235}, {80, 0, 235}},
      {"3x1 zeros, anchor 1: the neighbours, edges repeated", {3, 1, {1, 0}, {0, 0, 0}}, {5, 1, 9, 3},
       {5, 9, 9, 9}, {1, 1, 1, 3}},
      {"values -300: 0 everywhere", {3, 1, {1, 0}, {-300, -300, -300}}, {255, 0, 128}, {0, 0, 0}, {0, 0, 0}},
      {"2x1 (0, 5) anchor 0: the right neighbour plus 5", {2, 1, {0, 0}, {0, 5}}, {10, 3, 200},
       {10, 205, 205}, {8, 3, 200}},
      {"not reflected: (7, 0, 0) anchor 1 adds 7 to the left neighbour", {3, 1, {1, 0}, {7, 0, 0}}, {1, 50, 2},
       {50, 50, 57}, {1, 2, 2}},
      // Sums in 64 bits: a 32-bit sum would wrap to a negative number.
      {"value 2^31 - 1", {1, 1, {0, 0}, {2147483647}}, {1, 200}, {255, 255}, {255, 255}},
      {"value -2^31", {1, 1, {0, 0}, {-2147483647 - 1}}, {0, 255}, {0, 0}, {0, 0}},
      {"values of both extremes", {2, 1, {0, 0}, {2147483647, -2147483647 - 1}}, {3, 4}, {255, 255}, {0, 0}},
  };
  checkWorked(cases);
}

TEST(MorphGray, WorkedValues32f) {
  const float kInf = std::numeric_limits<float>::infinity();
  // Tracing (1, 0, -1) on 2, 8, 4: x = 0 has the sums 3, 2, 7, x = 1 has 3, 8, 3 and x = 2 has 9,
  // 4, 3, whose largest and smallest are the rows given. In the infinity cases one operation keeps
  // its start value and the other stores the infinity.
  const WorkedCase<float> cases[] = {
      {"1x1 value 0 copies", {1, 1, {0, 0}, {0}}, {-3.5f, 0, 1e30f}, {-3.5f, 0, 1e30f}, {-3.5f, 0, 1e30f}},
      {"1x1 value 0.25 adds, unclamped", {1, 1, {0, 0}, {0.25f}}, {300, -1}, {300.25f, -0.75f}, {300.25f, -0.75f}},
      {"3x1 (1, 0, -1) anchor 1", {3, 1, {1, 0}, {1, 0, -1}}, {2, 8, 4}, {7, 8, 9}, {2, 3, 3}},
      {"-inf sums: the start values", {1, 1, {0, 0}, {-kInf}}, {5}, {-FLT_MAX}, {-kInf}},
      {"+inf sums: erosion's start value", {1, 1, {0, 0}, {kInf}}, {5}, {kInf}, {FLT_MAX}},
  };
  checkWorked(cases);
}

// ---- checks ---------------------------------------------------------------------------------
TEST(MorphGray, SizeAndInitChecks) {
  const int32_t mask[6] = {1, 2, 3, 4, 5, 6};
  // Declared before the table because the cases hold its address; the loop resets it before each
  // call.
  int32_t size = -1;
  struct SizeCase {
    const char* name;
    ImageSize roi, maskSize;
    const void* pMask;
    int32_t* pSize;
    StatusCode expected;
    // What size must hold after the call; -1 means that the query left it alone.
    int32_t reported;
  };
  // The mask array has 6 values while some cases claim hundreds of millions, so a query that read
  // them all would run off it. The largest accepted height is 536870903: times 4 plus 32 is
  // 2147483644, and one more row would pass 2^31 - 1. For 65536 x 65536 the element count is 2^32,
  // which is 0 in 32 bits and would pass for an empty mask.
  const SizeCase sizes[] = {
      {"3x2", {10, 10}, {3, 2}, mask, &size, StatusNoError, 3 * 2 * 4 + 32},
      {"1x1", {1, 1}, {1, 1}, mask, &size, StatusNoError, 36},
      {"null mask", {10, 10}, {3, 2}, nullptr, &size, StatusNullPointer, -1},
      {"null size", {10, 10}, {3, 2}, mask, nullptr, StatusNullPointer, -1},
      {"null mask before zero width", {0, 10}, {3, 2}, nullptr, &size, StatusNullPointer, -1},
      {"zero region width", {0, 10}, {3, 2}, mask, &size, StatusSizeError, -1},
      {"zero region height", {10, 0}, {3, 2}, mask, &size, StatusSizeError, -1},
      {"negative mask width", {10, 10}, {-3, 2}, mask, &size, StatusSizeError, -1},
      {"zero mask height", {10, 10}, {3, 0}, mask, &size, StatusSizeError, -1},
      {"largest size", {10, 10}, {1, (0x7FFFFFFF - 32) / 4}, mask, &size, StatusNoError, 0x7FFFFFFF - 3},
      {"2^31 bytes and more", {10, 10}, {65536, 8192}, mask, &size, StatusSizeTooLarge, -1},
      {"a wrapped 32-bit product", {10, 10}, {65536, 65536}, mask, &size, StatusSizeTooLarge, -1},
  };
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.name);
    size = -1;
    EXPECT_EQ(oxviMorphGrayGetSize_8u_C1R(c.roi, c.pMask, c.maskSize, c.pSize), c.expected);
    EXPECT_EQ(size, c.reported);
    // Reset again so that the second query cannot pass on the value left by the first.
    size = -1;
    EXPECT_EQ(oxviMorphGrayGetSize_32f_C1R(c.roi, c.pMask, c.maskSize, c.pSize), c.expected);
    EXPECT_EQ(size, c.reported);
  }

  struct InitCase {
    const char* name;
    ImageSize roi, maskSize;
    ImagePoint anchor;
    // Flags rather than pointers, because each case runs with an int32_t mask and a float mask.
    bool nullMask, nullSpec;
    StatusCode expected;
  };
  // Cases with two faults fix the order of the checks: null pointers, then sizes, then the anchor,
  // then the spec size. The valid case uses anchor (2, 1), the last position inside a 3x2 mask.
  const InitCase inits[] = {
      {"valid", {10, 10}, {3, 2}, {2, 1}, false, false, StatusNoError},
      {"null mask", {10, 10}, {3, 2}, {0, 0}, true, false, StatusNullPointer},
      {"null spec", {10, 10}, {3, 2}, {0, 0}, false, true, StatusNullPointer},
      {"zero region height", {10, 0}, {3, 2}, {0, 0}, false, false, StatusSizeError},
      {"zero mask width before a bad anchor", {10, 10}, {0, 2}, {5, 0}, false, false, StatusSizeError},
      {"anchor x = mask width", {10, 10}, {3, 2}, {3, 0}, false, false, StatusAnchorError},
      {"anchor x = -1", {10, 10}, {3, 2}, {-1, 0}, false, false, StatusAnchorError},
      {"anchor y = mask height", {10, 10}, {3, 2}, {0, 2}, false, false, StatusAnchorError},
      {"anchor y = -1", {10, 10}, {3, 2}, {0, -1}, false, false, StatusAnchorError},
      {"a spec above 2^31 - 1 bytes", {10, 10}, {65536, 8192}, {0, 0}, false, false, StatusSizeTooLarge},
      {"a bad anchor before the size", {10, 10}, {65536, 8192}, {0, 8192}, false, false, StatusAnchorError},
  };
  for (const InitCase& c : inits) {
    SCOPED_TRACE(c.name);
    // 64 bytes hold the 56 that the valid 3x2 case needs. The oversized cases have no such room,
    // so they must be refused before anything is written.
    std::vector<uint8_t> memory(64, 0x5A);
    const std::vector<uint8_t> before = memory;
    auto* spec = c.nullSpec ? nullptr : reinterpret_cast<MorphGraySpec*>(memory.data());
    EXPECT_EQ(oxviMorphGrayInit_8u_C1R(spec, c.roi, c.nullMask ? nullptr : mask, c.maskSize, c.anchor), c.expected);
    if (c.expected != StatusNoError) EXPECT_EQ(memory, before);
    const float fmask[6] = {};
    EXPECT_EQ(oxviMorphGrayInit_32f_C1R(spec, c.roi, c.nullMask ? nullptr : fmask, c.maskSize, c.anchor), c.expected);
  }
}

// The run functions' checks in their order; nothing is written on failure.
template <typename T>
void runChecks() {
  const bool is32f = std::is_floating_point_v<T>;
  const int e = sizeof(T);
  // A flat 3x3 mask with its anchor in the centre; these cases are about statuses, so the values
  // stay 0.
  GrayMask<T> m{3, 3, {1, 1}, std::vector<MaskValue<T>>(9, 0)};
  // The spec is bound to this size: the run functions accept regions up to 8 x 6 and refuse a
  // width of 9 or a height of 7.
  const ImageSize initRoi{8, 6};
  auto spec = makeSpec(m, initRoi);
  // One complete set of run arguments. Each case starts from a valid set and changes only what it
  // is about.
  struct Args {
    const T* src;
    int32_t ss;
    T* dst;
    int32_t ds;
    ImageSize roi;
    int32_t border;
    const MorphGraySpec* spec;
  };
  std::vector<T> srcMem(200), dstMem(200);
  // Bytes in a tight row of 8 elements: 8 for 8u, 32 for 32f.
  const int rb = 8 * e;
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; the row size comes in as an
    // argument instead.
    void (*change)(Args&, int rb);
    // The two types differ where a step is not a multiple of the element size: rb + 2 is 10 for
    // 8u, which is fine, but 34 for 32f, which is an alignment error.
    StatusCode expected8u, expected32f;
  };
  // The double faults fix the order: null, size, short step, step alignment, border, Init's size,
  // overlap. For overlap, the destination spans 6 rows of 8 = 48 elements. Starting 47 before the
  // source, its last element is the source's first and it is refused; starting 48 before, the
  // planes only touch and it is accepted.
  const Case cases[] = {
      {"valid", [](Args&, int) {}, StatusNoError, StatusNoError},
      {"smaller region", [](Args& a, int) { a.roi = {3, 2}; }, StatusNoError, StatusNoError},
      {"null source", [](Args& a, int) { a.src = nullptr; }, StatusNullPointer, StatusNullPointer},
      {"null destination", [](Args& a, int) { a.dst = nullptr; }, StatusNullPointer, StatusNullPointer},
      {"null spec", [](Args& a, int) { a.spec = nullptr; }, StatusNullPointer, StatusNullPointer},
      {"null spec before zero width", [](Args& a, int) { a.spec = nullptr; a.roi.width = 0; }, StatusNullPointer,
       StatusNullPointer},
      {"zero width", [](Args& a, int) { a.roi.width = 0; }, StatusSizeError, StatusSizeError},
      {"negative height", [](Args& a, int) { a.roi.height = -2; }, StatusSizeError, StatusSizeError},
      {"zero height before a short step", [](Args& a, int) { a.roi.height = 0; a.ss = 1; }, StatusSizeError,
       StatusSizeError},
      {"source step short", [](Args& a, int rb) { a.ss = rb - 1; }, StatusStepError, StatusStepError},
      {"destination step short", [](Args& a, int rb) { a.ds = rb - 4; }, StatusStepError, StatusStepError},
      {"step 4 w + 2", [](Args& a, int rb) { a.ss = rb + 2; }, StatusNoError, StatusStepAlignmentError},
      {"odd destination step", [](Args& a, int rb) { a.ds = rb + 1; }, StatusNoError, StatusStepAlignmentError},
      {"short step before odd step", [](Args& a, int rb) { a.ss = rb - 1; a.ds = rb + 1; }, StatusStepError,
       StatusStepError},
      {"odd step before a bad border", [](Args& a, int rb) { a.ss = rb + 1; a.border = 6; }, StatusBadArgument,
       StatusStepAlignmentError},
      {"border constant", [](Args& a, int) { a.border = BorderConst; }, StatusBadArgument, StatusBadArgument},
      {"border replicate with top in memory", [](Args& a, int) { a.border = 0x11; }, StatusBadArgument,
       StatusBadArgument},
      {"border mirror", [](Args& a, int) { a.border = BorderMirror; }, StatusBadArgument, StatusBadArgument},
      {"border in memory", [](Args& a, int) { a.border = BorderInMem; }, StatusBadArgument, StatusBadArgument},
      {"border 0", [](Args& a, int) { a.border = 0; }, StatusBadArgument, StatusBadArgument},
      {"width one above Init's", [](Args& a, int rb) { a.roi.width = 9; a.ss = a.ds = rb * 2; }, StatusSizeError,
       StatusSizeError},
      {"height one above Init's", [](Args& a, int) { a.roi.height = 7; }, StatusSizeError, StatusSizeError},
      {"bad border before the Init size", [](Args& a, int) { a.roi.height = 7; a.border = 2; }, StatusBadArgument,
       StatusBadArgument},
      {"in place", [](Args& a, int) { a.dst = const_cast<T*>(a.src); }, StatusInPlaceNotSupported,
       StatusInPlaceNotSupported},
      {"Init size before in place",
       [](Args& a, int rb) { a.dst = const_cast<T*>(a.src); a.roi.width = 9; a.ss = a.ds = rb * 2; },
       StatusSizeError, StatusSizeError},
      {"bad border before in place", [](Args& a, int) { a.dst = const_cast<T*>(a.src); a.border = 6; },
       StatusBadArgument, StatusBadArgument},
      {"destination one row below the source", [](Args& a, int rb) { a.dst = const_cast<T*>(a.src) + rb / sizeof(T); },
       StatusInPlaceNotSupported, StatusInPlaceNotSupported},
      {"destination row ends at the source's first element",
       [](Args& a, int rb) { a.dst = const_cast<T*>(a.src) - 6 * (rb / sizeof(T)) + 1; }, StatusInPlaceNotSupported,
       StatusInPlaceNotSupported},
      {"destination rows just before the source", [](Args& a, int rb) { a.dst = const_cast<T*>(a.src) - 6 * (rb / sizeof(T)); },
       StatusNoError, StatusNoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The source starts at element 100, leaving room for a destination that begins 48 elements
    // earlier or one row later.
    std::vector<T> memory(400);
    // Values stay below 200, so they fit both types exactly, and the pattern makes a stray write
    // likely to show.
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<T>(i % 200);
    Args a{memory.data() + 100, rb, dstMem.data(), rb, initRoi, BorderReplicate, spec->spec()};
    c.change(a, rb);
    // Destinations that point into `memory` stay inside it.
    const std::vector<T> before = memory, dstBefore = dstMem;
    const StatusCode st = runGray<T>(kDilate, a.src, a.ss, a.dst, a.ds, a.roi, a.border, a.spec);
    EXPECT_EQ(st, is32f ? c.expected32f : c.expected8u);
    // Only failures are compared: a successful call may write into memory itself, as when the
    // destination lies just before the source.
    if (st != StatusNoError) {
      EXPECT_EQ(memory, before);
      EXPECT_EQ(dstMem, dstBefore);
    }
    // Erosion gets the same arguments and must answer with the same status as dilation.
    EXPECT_EQ(runGray<T>(kErode, a.src, a.ss, a.dst, a.ds, a.roi, a.border, a.spec), is32f ? c.expected32f : c.expected8u);
  }
}

TEST(MorphGray, RunChecks8u) { runChecks<uint8_t>(); }
TEST(MorphGray, RunChecks32f) { runChecks<float>(); }

// Planes 64-bit offsets cannot reach (made-up addresses near the top of the
// address space): -232 before anything is touched.
TEST(MorphGray, PlanesBeyond64Bits) {
  GrayMask<float> m{1, 1, {0, 0}, {0}};
  // Init gets the same region as the runs, so the region check passes and the address range is
  // what decides the result.
  auto spec = makeSpec(m, ImageSize{16, 1 << 20});
  // This address is 65536 bytes below 2^64, so at a step of 4096 the plane passes the top after 16
  // of its 2^20 rows. It is a multiple of 4 and must never be dereferenced.
  auto* high = reinterpret_cast<float*>(uintptr_t{0xFFFFFFFFFFFF0000u});
  // Holds a single row of 16, while the region has 2^20 rows; the calls must fail before they
  // touch either plane.
  std::vector<float> dst(16);
  EXPECT_EQ(oxviGrayDilateBorder_32f_C1R(high, 4096, dst.data(), 64, {16, 1 << 20}, BorderReplicate, spec->spec()),
            StatusSizeTooLarge);
  // The planes swap roles, so the destination's range is checked as well as the source's.
  EXPECT_EQ(oxviGrayErodeBorder_32f_C1R(dst.data(), 64, high, 4096, {16, 1 << 20}, BorderReplicate, spec->spec()),
            StatusSizeTooLarge);
}

// ---- whole calls --------------------------------------------------------------------------------
template <typename T>
GrayMask<T> randomGrayMask(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  // The anchor can be any mask element, not just the centre. Braced initialisers are evaluated
  // left to right, so x is always drawn before y and a seed gives the same anchor everywhere.
  GrayMask<T> m{w, h, {static_cast<int32_t>(rng() % w), static_cast<int32_t>(rng() % h)}, {}};
  for (int i = 0; i < w * h; ++i) {
    if constexpr (std::is_same_v<T, uint8_t>) {
      // Any 32-bit value, -300, values where a byte sum saturates, small ones.
      const int32_t edges[] = {254, 255, 256, -254, -255, -256};
      const int kind = rng() % 8;
      // About one value in eight is any 32-bit number, one is -300 and one comes from the edges
      // list; the rest lie in -60 to 60. The cast comes before the subtraction, since subtracting
      // 60 from the unsigned draw would wrap for small values.
      m.values.push_back(kind == 0   ? static_cast<int32_t>(rng())
                         : kind == 1 ? -300
                         : kind == 2 ? edges[rng() % 6]
                                     : static_cast<int32_t>(rng() % 121) - 60);
    } else {
      m.values.push_back(std::uniform_real_distribution<float>(-50.0f, 50.0f)(rng));
    }
  }
  return m;
}

// Runs 7 masks on 7 regions with each kernel set, 98 calls, and requires the bits of the plain
// reference every time.
template <typename T>
void sweep(Op op) {
  // Even sizes have no centre element, and 7x1 and 1x4 extend in one direction only.
  const ImageSize masks[] = {{1, 1}, {3, 3}, {5, 5}, {2, 3}, {7, 1}, {1, 4}, {6, 5}};
  // Some regions are smaller than the mask, so every row or column there meets the border. Widths
  // such as 17 and 67 leave a remainder after blocks of 16 or 64.
  const ImageSize regions[] = {{1, 1}, {2, 5}, {5, 2}, {17, 9}, {40, 6}, {67, 3}, {130, 2}};
  // Each run adds one, so 8u uses seeds 2 to 99 and 32f uses 1001 to 1098. The vector and plain
  // passes therefore see different data.
  uint32_t seed = std::is_same_v<T, uint8_t> ? 1 : 1000;
  for (const bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const ImageSize ms : masks)
      for (const ImageSize roi : regions) {
        // The seed also sets the layout: odd seeds give Init one extra column and the destination
        // 5 padding elements, and seed % 3 gives the source 0, 3 or 6. All combinations recur
        // every six runs.
        ++seed;
        SCOPED_TRACE(testing::Message() << (vector ? "vector " : "plain ") << (op == kDilate ? "dilate" : "erode")
                                        << " mask " << ms.width << "x" << ms.height << " roi " << roi.width << "x"
                                        << roi.height);
        const GrayMask<T> m = randomGrayMask<T>(ms.width, ms.height, seed);
        // Init for a larger region: smaller ones are accepted.
        auto spec = makeSpec(m, ImageSize{roi.width + static_cast<int>(seed % 2), roi.height});
        // The source: exactly the region behind a guard page, tight or padded rows.
        GuardedPlane<T> src(roi.width, roi.height, 1, (roi.width + (seed % 3) * 3) * sizeof(T));
        std::mt19937 rng(seed);
        // Float pixels and mask values are both finite and moderate here; infinities are left to
        // the worked cases.
        src.fill([&](int64_t, int64_t, int) {
          if constexpr (std::is_same_v<T, uint8_t>) return rng() % 256;
          else return std::uniform_real_distribution<float>(-100.0f, 100.0f)(rng);
        });
        GuardedPlane<T> dst(roi.width, roi.height, 1, (roi.width + (seed % 2) * 5) * sizeof(T));
        ASSERT_EQ(runGray<T>(op, src.data(), src.step32(), dst.data(), dst.step32(), roi, BorderReplicate, spec->spec()),
                  StatusNoError);
        ASSERT_EQ(bitsOf(dst.pixels()), bitsOf(reference(src, m, op)));
        // The pixel comparison covers only the region, so writes outside it need this separate
        // check.
        ASSERT_TRUE(dst.canariesIntact());
      }
  }
}

TEST(MorphGray, Dilate8u) { sweep<uint8_t>(kDilate); }
TEST(MorphGray, Erode8u) { sweep<uint8_t>(kErode); }
TEST(MorphGray, Dilate32f) { sweep<float>(kDilate); }
TEST(MorphGray, Erode32f) { sweep<float>(kErode); }

// A spec at any alignment, and Init from a mask that lies in this spec's own
// memory (the values move back by the header).
TEST(MorphGray, SpecMemory) {
  const GrayMask<uint8_t> m = randomGrayMask<uint8_t>(3, 2, 5);
  const ImageSize roi{12, 7};
  GuardedPlane<uint8_t> src(roi.width, roi.height, 1);
  std::mt19937 rng(3);
  src.fill([&](int64_t, int64_t, int) { return rng() % 256; });
  // Computed once from m, not from the spec's memory, so overwriting the inner copy of the mask
  // cannot affect it.
  const auto expected = reference(src, m, kErode);
  // Offsets 0 to 7 cover every position relative to an 8-byte boundary.
  for (int offset = 0; offset < 8; ++offset)
    for (const bool inside : {false, true}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << (inside ? ", mask inside this spec" : ""));
      // The spec takes 3 x 2 x 4 + 32 = 56 bytes, so even at offset 7 it ends at byte 63. The
      // buffer is made anew, and zeroed, for each combination.
      std::vector<uint8_t> memory(3 * 2 * 4 + 32 + 8 + 40);
      auto* spec = reinterpret_cast<MorphGraySpec*>(memory.data() + offset);
      const int32_t* mask = m.values.data();
      if (inside) {
        // The caller's values 8 bytes into this spec's memory.
        std::memcpy(memory.data() + offset + 8, m.values.data(), m.values.size() * 4);
        // The 24 mask bytes occupy bytes 8 to 31 of the spec, inside the 32 bytes it needs beyond
        // the values. An Init that filled those first would destroy its own input, so it has to
        // move the values beforehand.
        mask = reinterpret_cast<const int32_t*>(memory.data() + offset + 8);
      }
      ASSERT_EQ(oxviMorphGrayInit_8u_C1R(spec, roi, mask, {3, 2}, m.anchor), StatusNoError);
      std::vector<uint8_t> dst(static_cast<size_t>(roi.width * roi.height));
      ASSERT_EQ(oxviGrayErodeBorder_8u_C1R(src.data(), src.step32(), dst.data(), roi.width, roi, BorderReplicate, spec),
                StatusNoError);
      // The destination step equals the region width, so the rows lie without gaps and the vector
      // compares directly with the reference.
      EXPECT_EQ(dst, expected);
    }
}

}  // namespace
