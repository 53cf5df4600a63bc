// Argument checks of the row-border and column pipelines: which status each
// bad argument gives, and which wins when two are bad.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/pipeline/pipeline.h"
#include "oxvcv.h"

namespace {

using namespace oxv::pipeline;

// ---- row-border ----------------------------------------------------------------

struct RowArgs {
  // Every default together forms a valid call of 4 x 3 pixels with three taps, so a case states
  // just the arguments it spoils and its status can be traced to them.
  bool srcNull = false, dstNull = false, kernelNull = false, bufferNull = false, borderValueNull = false;
  int32_t width = 4, height = 3;
  // Must stay below height + 1, the number of entries run() allocates; with height 3, index 2 is
  // the last output row.
  int64_t nullEntry = -1;   // index of a null ppDst entry
  int32_t kernelSize = 3, anchor = 1;
  // A delta of 1 on a 16s_C1 row of 8 bytes gives step 9, long enough but not a multiple of the
  // 2-byte element; a delta of -1 gives 7, which is too short.
  int32_t stepDelta = 0;    // added to the row's bytes
  int32_t step = 0;         // used instead when non-zero
  int32_t divisor = 1;
  int32_t border = BorderReplicate;
  // Where the output rows lie: their own memory (all rows on one block), or
  // row y over source row y + rowOverSource (kOwnRows: not over the source;
  // kFarBelow: 2^32 bytes below the source, clear of rows of 2^31 bytes).
  int64_t rowOverSource = kOwnRows;
  // The extreme values serve as markers because real row offsets in the table are tiny (-2 to 1).
  // run() must test for both before doing arithmetic with the offset.
  static constexpr int64_t kOwnRows = INT64_MIN, kFarBelow = INT64_MAX;
};

// The order is shared by kVariantsTable, kVariantNames and the expected columns of RowCase. Moving
// an enumerator means moving the matching entry in all of them, or statuses get compared with the
// wrong variant.
enum Variant { V16sC1, V16sC3, V16uC1, V16uC3, V32fC1, V32fC3, V8u16sC1, V8u16sC3, VLowC1, VLowC3, kVariants };

const RowBorderVariant kVariantsTable[kVariants] = {
    kRowBorder16sC1, kRowBorder16sC3, kRowBorder16uC1, kRowBorder16uC3, kRowBorder32fC1,
    kRowBorder32fC3, kRowBorder8u16sC1, kRowBorder8u16sC3, kRowBorderLow16sC1, kRowBorderLow16sC3};
const char* const kVariantNames[kVariants] = {"16s_C1", "16s_C3", "16u_C1", "16u_C3", "32f_C1",
                                              "32f_C3", "8u16s_C1", "8u16s_C3", "Low_16s_C1", "Low_16s_C3"};

// Owns the memory behind the pointers handed to the checks. One fixture serves many calls, since
// run() rebuilds the row array from scratch and so a null or overlapping entry never leaks into
// the next case.
struct RowFixture {
  std::vector<uint8_t> src = std::vector<uint8_t>(4096);
  std::vector<uint8_t> rowsMem = std::vector<uint8_t>(4096);
  std::vector<int16_t*> rows;
  int16_t kernel[8] = {1, 2, 1, 0, 0, 0, 0, 0};
  int16_t borderValues[3] = {0, 0, 0};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(4096);

  StatusCode run(const RowBorderVariant& v, const RowArgs& a) {
    // A height of 0 or -1 still yields two entries, so the array pointer is non-null and a size
    // error cannot be mistaken for a null array. The clamp also keeps a negative height from
    // becoming a huge size_t.
    rows.assign(static_cast<size_t>(a.height > 0 ? a.height : 1) + 1,
                reinterpret_cast<int16_t*>(rowsMem.data()));
    const int32_t rowBytes = a.width * v.channels * v.srcElementBytes;
    // The tight step for 4 pixels is 8 bytes for 16s_C1 and 24 for 16s_C3. Deriving it from the
    // variant lets one stepDelta mean the same thing in every column of the table.
    const int32_t step = a.step != 0 ? a.step : rowBytes + a.stepDelta;
    // Addresses only: the checks never touch the rows.
    const uintptr_t source = reinterpret_cast<uintptr_t>(src.data());
    // Skipped for kOwnRows, where the entries keep pointing at rowsMem. The spare entry past the
    // height is placed too, which is harmless as it is only an address.
    for (size_t y = 0; y < rows.size() && a.rowOverSource != RowArgs::kOwnRows; ++y) {
      // The product is formed in 64 bits and added as an unsigned address, so a negative offset
      // wraps to the right place: offset -1 with step 8 puts row 0 at source - 8 and row 1 at
      // source.
      const uintptr_t at = a.rowOverSource == RowArgs::kFarBelow
                               ? source - (uintptr_t{1} << 32)
                               : source + static_cast<uintptr_t>((int64_t(y) + a.rowOverSource) * step);
      rows[y] = reinterpret_cast<int16_t*>(at);
    }
    // Has to come after the placement loop, which would otherwise overwrite the null with an
    // address.
    if (a.nullEntry >= 0) rows[static_cast<size_t>(a.nullEntry)] = nullptr;
    // The flags replace pointers only here, so the step and row placement above are computed from
    // real memory even when the call receives a null.
    return checkRowBorderArgs(v, a.srcNull ? nullptr : src.data(), step,
                              a.dstNull ? nullptr : rows.data(), ImageSize{a.width, a.height},
                              a.kernelNull ? nullptr : kernel, a.kernelSize, a.anchor, a.border,
                              a.borderValueNull ? nullptr : borderValues, a.divisor,
                              a.bufferNull ? nullptr : buffer.data());
  }
};

// One set of arguments run against every row variant. The statuses differ by column because
// element size, channel count and use of the divisor decide which checks apply.
struct RowCase {
  const char* name;
  RowArgs args;
  StatusCode expected[kVariants];  // by Variant
};

// Needs exactly kVariants copies. With one too few, the last element would silently become 0, the
// passing status.
#define ALL(s) {s, s, s, s, s, s, s, s, s, s}

// Takes a plain function pointer, which a lambda without captures converts to, so the edits can
// sit inside the static table. The edit starts from the valid defaults.
RowArgs with(void (*f)(RowArgs&)) {
  RowArgs a;
  f(a);
  return a;
}

// Cases with two faults pin the order. Null src, row array, kernel or buffer beats a bad size; a
// null row entry beats kernel size and anchor; a null border value matters only for C3 and also
// beats kernel size. Kernel size and anchor beat step, a short step beats divisor and border, and
// misalignment beats divisor. Divisor against border depends on the variant: with both bad, 16s_C3
// and 8u16s_C1 report the border (-225), 16s_C1 the divisor (-5). The 32f variants accept divisor
// 0, and 16u alone refuses negative ones.
const RowCase kRowCases[] = {
    {"valid", {}, ALL(StatusNoError)},
    {"null src", with([](RowArgs& a) { a.srcNull = true; a.height = 0; }), ALL(StatusNullPointer)},
    {"null row array before size", with([](RowArgs& a) { a.dstNull = true; a.height = 0; }), ALL(StatusNullPointer)},
    {"null kernel", with([](RowArgs& a) { a.kernelNull = true; a.width = 0; }), ALL(StatusNullPointer)},
    {"null buffer", with([](RowArgs& a) { a.bufferNull = true; a.kernelSize = 0; }), ALL(StatusNullPointer)},
    {"height 0", with([](RowArgs& a) { a.height = 0; }), ALL(StatusSizeError)},
    {"height -1 width 0", with([](RowArgs& a) { a.height = -1; a.width = 0; }), ALL(StatusSizeError)},
    {"width 0", with([](RowArgs& a) { a.width = 0; a.kernelSize = 0; }), ALL(StatusSizeError)},
    {"null last entry of odd height", with([](RowArgs& a) { a.height = 3; a.nullEntry = 2; }), ALL(StatusNullPointer)},
    {"null entry before kernel size and anchor",
     with([](RowArgs& a) { a.nullEntry = 0; a.kernelSize = 0; a.anchor = -1; a.border = 2; }), ALL(StatusNullPointer)},
    {"null border value with replicate", with([](RowArgs& a) { a.borderValueNull = true; }),
     {0, -8, 0, -8, 0, -8, 0, -8, 0, -8}},
    {"null border value before kernel size", with([](RowArgs& a) { a.borderValueNull = true; a.kernelSize = 0; }),
     {-6, -8, -6, -8, -6, -8, -6, -8, -6, -8}},
    {"kernel size 0", with([](RowArgs& a) { a.kernelSize = 0; a.anchor = 0; }), ALL(StatusSizeError)},
    {"kernel size -1 before step", with([](RowArgs& a) { a.kernelSize = -1; a.anchor = 0; a.stepDelta = -1; }), ALL(StatusSizeError)},
    {"anchor -1", with([](RowArgs& a) { a.anchor = -1; }), ALL(StatusAnchorError)},
    {"anchor = kernel size", with([](RowArgs& a) { a.anchor = 3; }), ALL(StatusAnchorError)},
    {"anchor last tap", with([](RowArgs& a) { a.anchor = 2; }), ALL(StatusNoError)},
    {"kernel size 1 anchor 0", with([](RowArgs& a) { a.kernelSize = 1; a.anchor = 0; }), ALL(StatusNoError)},
    {"anchor before step", with([](RowArgs& a) { a.anchor = 5; a.stepDelta = -1; }), ALL(StatusAnchorError)},
    {"step one below the row", with([](RowArgs& a) { a.stepDelta = -1; }), ALL(StatusStepError)},
    {"step 0", with([](RowArgs& a) { a.step = -2; }), ALL(StatusStepError)},
    {"step one above the row", with([](RowArgs& a) { a.stepDelta = 1; }),
     {-108, -108, -108, -108, -108, -108, 0, 0, -108, -108}},
    {"32f step two above the row", with([](RowArgs& a) { a.stepDelta = 2; }),
     {0, 0, 0, 0, -108, -108, 0, 0, 0, 0}},
    {"step before divisor and border", with([](RowArgs& a) { a.stepDelta = -2; a.divisor = 0; a.border = 2; }),
     ALL(StatusStepError)},
    {"alignment before divisor", with([](RowArgs& a) { a.stepDelta = 1; a.divisor = 0; }),
     {-108, -108, -108, -108, -108, -108, -5, -5, -108, -108}},
    {"divisor 0", with([](RowArgs& a) { a.divisor = 0; }), {-5, -5, -5, -5, 0, 0, -5, -5, -5, -5}},
    {"divisor -3", with([](RowArgs& a) { a.divisor = -3; }), {0, 0, -5, -5, 0, 0, 0, 0, 0, 0}},
    {"divisor 0 and border 2", with([](RowArgs& a) { a.divisor = 0; a.border = 2; }),
     {-5, -225, -5, -5, -225, -225, -225, -5, -5, -5}},
    {"divisor -1 and border 2", with([](RowArgs& a) { a.divisor = -1; a.border = 2; }),
     {-225, -225, -5, -5, -225, -225, -225, -225, -225, -225}},
    // The row's bytes are formed in 64 bits: 2^30 pixels never fit a 32-bit step
    // but for one-channel 8-bit sources.
    {"row bytes beyond 32 bits",
     with([](RowArgs& a) { a.width = 0x40000000; a.step = 0x7FFFFFFE; a.rowOverSource = RowArgs::kFarBelow; }),
     {-16, -16, -16, -16, -16, -16, 0, -16, -16, -16}},
    // Output rows over the source, last.  Rows are filtered top down, so an
    // output row may cover source rows already read, never its own row or a
    // later one.  Row y over row y - 1 of a tight plane of 4 pixels: the
    // output's 4 * out bytes reach row y when 4 * out > 4 * pixel (8u16s),
    // and its left border pixel when 4 * out > 3 * pixel (16-bit sources too;
    // 32f pixels are wider than the 16-bit outputs of this fixture).
    {"in place", with([](RowArgs& a) { a.rowOverSource = 0; }), ALL(StatusInPlaceNotSupported)},
    {"in place, last check", with([](RowArgs& a) { a.rowOverSource = 0; a.divisor = 0; }),
     {-5, -5, -5, -5, -9998, -9998, -5, -5, -5, -5}},
    {"over the next row", with([](RowArgs& a) { a.rowOverSource = 1; }), ALL(StatusInPlaceNotSupported)},
    {"over the row above", with([](RowArgs& a) { a.rowOverSource = -1; }),
     {0, 0, 0, 0, 0, 0, -9998, -9998, 0, 0}},
    {"over the row above, left border in memory",
     with([](RowArgs& a) { a.rowOverSource = -1; a.border = BorderReplicate | BorderInMemLeft; }),
     {-9998, -9998, -9998, -9998, 0, 0, -9998, -9998, -9998, -9998}},
    {"over the row above, anchor 0 reads nothing on the left",
     with([](RowArgs& a) { a.rowOverSource = -1; a.anchor = 0; a.border = BorderReplicate | BorderInMemLeft; }),
     {0, 0, 0, 0, 0, 0, -9998, -9998, 0, 0}},
    // Two rows above: only the 8u16s outputs, twice as wide as their source
    // rows, still reach the left border of the row they stand for.
    {"two rows above, left border in memory",
     with([](RowArgs& a) { a.rowOverSource = -2; a.border = BorderReplicate | BorderInMemLeft; }),
     {0, 0, 0, 0, 0, 0, -9998, -9998, 0, 0}},
};

TEST(RowBorderChecks, OrderTable) {
  // Sharing the fixture across cases works because the checks write neither the rows nor the
  // buffer.
  RowFixture f;
  for (const RowCase& c : kRowCases)
    for (int v = 0; v < kVariants; ++v)
      EXPECT_EQ(f.run(kVariantsTable[v], c.args), c.expected[v]) << c.name << " / " << kVariantNames[v];
}

// The low four bits select the border kind and the next four flag sides whose pixels are in
// memory. Kind 0 passes only with all four flags: 0xF0 is accepted, 0xE0 and 0x40 are not. Kinds
// 1, 3 and 6 pass with or without flags.
TEST(RowBorderChecks, BorderValues) {
  RowFixture f;
  const int32_t accepted[] = {0xF0, 0x41, 0x83, 0xC6, 0xF1, 0xF3, 0xF6, 0x31, 1, 3, 6, 0x16};
  // 0x101 and 0x1F0 have an acceptable low byte, so they prove that bits above it are examined and
  // not masked away.
  const int32_t refused[] = {0x40, 0xE0, 2, 4, 5, 0, 0x101, 0x106, -1, 0x7F, 0xF5, 0x1F0};
  for (int v = 0; v < kVariants; ++v) {
    for (int32_t b : accepted) {
      RowArgs a;
      a.border = b;
      EXPECT_EQ(f.run(kVariantsTable[v], a), StatusNoError) << kVariantNames[v] << " " << b;
    }
    for (int32_t b : refused) {
      RowArgs a;
      a.border = b;
      EXPECT_EQ(f.run(kVariantsTable[v], a), StatusBorderError) << kVariantNames[v] << " " << b;
    }
  }
}

// The exports run the same checks, and a refused call writes nothing.
TEST(RowBorderChecks, ExportsRefuseWithoutWriting) {
  // Expected statuses of the four 16-bit exports. Only the fields used below take effect: setting
  // srcNull, step or rowOverSource in a case here would change nothing.
  struct Case { RowArgs args; StatusCode s16sC1, s16sC3, s16uC1, s16uC3; };
  const Case cases[] = {
      {with([](RowArgs& a) { a.height = 0; }), -6, -6, -6, -6},
      {with([](RowArgs& a) { a.nullEntry = 2; }), -8, -8, -8, -8},
      {with([](RowArgs& a) { a.borderValueNull = true; }), 0, -8, 0, -8},
      {with([](RowArgs& a) { a.anchor = -1; }), -34, -34, -34, -34},
      {with([](RowArgs& a) { a.stepDelta = 3; }), -108, -108, -108, -108},
      {with([](RowArgs& a) { a.divisor = 0; a.border = 2; }), -5, -225, -5, -5},
      {with([](RowArgs& a) { a.divisor = -3; a.border = 0x40; }), -225, -225, -5, -5},
      {with([](RowArgs& a) { a.border = 0x101; }), -225, -225, -225, -225},
  };
  for (const Case& c : cases) {
    const RowArgs& a = c.args;
    // Keeps one real output row for the height 0 case, so there is still memory in which a stray
    // write would show.
    const int32_t h = a.height > 0 ? a.height : 1;
    // The 0xBEEF fill marks untouched elements. Output rows are 64 elements apart, far more than
    // the 12 that a three-channel row of 4 pixels needs.
    std::vector<uint16_t> src(64, 7), out(static_cast<size_t>(h) * 64, 0xBEEF), buffer(512, 0xBEEF);
    std::vector<uint16_t*> rowsU;
    std::vector<int16_t*> rowsS;
    for (int32_t y = 0; y < h; ++y) {
      // The default nullEntry of -1 matches no y, so the array then holds no null.
      rowsU.push_back(y == a.nullEntry ? nullptr : out.data() + y * 64);
      rowsS.push_back(y == a.nullEntry ? nullptr : reinterpret_cast<int16_t*>(out.data() + y * 64));
    }
    // Three taps match the default kernelSize. A case that passes the checks must not ask for
    // more, because the filter then really runs.
    const uint16_t kU[3] = {1, 2, 1};
    const int16_t kS[3] = {1, 2, 1};
    const uint16_t bvU[3] = {0, 0, 0};
    const int16_t bvS[3] = {0, 0, 0};
    const ImageSize roi{a.width, a.height};
    uint8_t* buf = reinterpret_cast<uint8_t*>(buffer.data());
    const auto* sS = reinterpret_cast<const int16_t*>(src.data());
    // Elements are 2 bytes wide, giving 8 and 24 for 4 pixels. A delta of 3 makes them 11 and 27,
    // both odd and so refused for alignment.
    const int32_t step1 = a.width * 2 + a.stepDelta, step3 = a.width * 6 + a.stepDelta;
    // The one-channel exports take the border value itself, not a pointer, so borderValueNull
    // cannot affect them and that case expects 0.
    EXPECT_EQ(oxviFilterRowBorderPipeline_16s_C1R(sS, step1, rowsS.data(), roi, kS, a.kernelSize, a.anchor,
                                                  a.border, 0, a.divisor, buf), c.s16sC1);
    EXPECT_EQ(oxviFilterRowBorderPipeline_16s_C3R(sS, step3, rowsS.data(), roi, kS, a.kernelSize, a.anchor,
                                                  a.border, a.borderValueNull ? nullptr : bvS, a.divisor, buf),
              c.s16sC3);
    EXPECT_EQ(oxviFilterRowBorderPipeline_16u_C1R(src.data(), step1, rowsU.data(), roi, kU, a.kernelSize,
                                                  a.anchor, a.border, 0, a.divisor, buf), c.s16uC1);
    EXPECT_EQ(oxviFilterRowBorderPipeline_16u_C3R(src.data(), step3, rowsU.data(), roi, kU, a.kernelSize,
                                                  a.anchor, a.border, a.borderValueNull ? nullptr : bvU,
                                                  a.divisor, buf), c.s16uC3);
    // The four calls share out and buffer, so the fill can be checked only if all were refused.
    // With a null border value the C1 calls succeed and write, and the comparison is skipped.
    if (c.s16sC1 != 0 && c.s16sC3 != 0 && c.s16uC1 != 0 && c.s16uC3 != 0) {
      for (uint16_t v : out) ASSERT_EQ(v, 0xBEEF);
      for (uint16_t v : buffer) ASSERT_EQ(v, 0xBEEF);
    }
  }
}

// ---- column ------------------------------------------------------------------------

struct ColumnArgs {
  bool srcNull = false, dstNull = false, kernelNull = false, bufferNull = false;
  int32_t width = 4, height = 3, kernelSize = 3;
  // Indices into the 64 entries built by runColumn, so they must stay below 64.
  std::vector<int64_t> nullRows;
  // Added to the tight destination step; the source is an array of row pointers and has no step.
  int32_t stepDelta = 0;
  int32_t divisor = 1;
};

// Fixes the column order of kColumnTable and of ColumnCase::expected, and is the number printed
// when a case fails.
enum ColumnVariantId { C16s8sC1, C16s8sC3, C16s8uC1, C16s8uC3, C16sC1, C16sC3, C16uC1, C16uC3,
                       C32fC1, C32fC3, CLowC1, CLowC3, kColumnVariants };
const ColumnVariant kColumnTable[kColumnVariants] = {
    kColumn16s8sC1, kColumn16s8sC3, kColumn16s8uC1, kColumn16s8uC3, kColumn16sC1, kColumn16sC3,
    kColumn16uC1,   kColumn16uC3,   kColumn32fC1,   kColumn32fC3,   kColumnLow16sC1, kColumnLow16sC3};

StatusCode runColumn(const ColumnVariant& v, const ColumnArgs& a) {
  static std::vector<uint8_t> mem(4096), buffer(4096);
  static const int16_t kernel[8] = {1, 2, 1};
  // The entries share one block, since only whether they are null matters. The array is much
  // longer than the 5 rows of the default window, which leaves room for a null behind it.
  std::vector<const int16_t*> rows(64, reinterpret_cast<const int16_t*>(mem.data()));
  for (int64_t i : a.nullRows) rows[static_cast<size_t>(i)] = nullptr;
  // Uses the destination element size: 4 pixels take 4 bytes for 16s8s_C1 but 16 for 32f_C1.
  const int32_t step = a.width * v.channels * v.dstElementBytes + a.stepDelta;
  return checkColumnArgs(v, a.srcNull ? nullptr : rows.data(), a.dstNull ? nullptr : mem.data(), step,
                         ImageSize{a.width, a.height}, a.kernelNull ? nullptr : kernel, a.kernelSize,
                         a.divisor, a.bufferNull ? nullptr : buffer.data());
}

ColumnArgs col(void (*f)(ColumnArgs&)) {
  ColumnArgs a;
  f(a);
  return a;
}

struct ColumnCase {
  const char* name;
  ColumnArgs args;
  StatusCode expected[kColumnVariants];
};
#define ALL12(s) {s, s, s, s, s, s, s, s, s, s, s, s}

// The window spans height + kernelSize - 1 rows, and its entries are examined before the kernel
// size is refused. Height 3 with 3 taps reads rows 0 to 4, so a null at 4 fails and one at 5
// passes. Kernel 0 with height 3 still looks at rows 0 and 1, but with height 1 at none. Height 2
// with 0x7FFFFFFF taps needs 2^31 rows, one more than int32_t holds, hence -232. Unlike the row
// pass, a null buffer is reported only after the step.
const ColumnCase kColumnCases[] = {
    {"valid", {}, ALL12(0)},
    {"null rows", col([](ColumnArgs& a) { a.srcNull = true; a.height = 0; }), ALL12(-8)},
    {"null dst", col([](ColumnArgs& a) { a.dstNull = true; a.width = 0; }), ALL12(-8)},
    {"null kernel", col([](ColumnArgs& a) { a.kernelNull = true; a.kernelSize = 0; }), ALL12(-8)},
    {"height 0", col([](ColumnArgs& a) { a.height = 0; }), ALL12(-6)},
    {"width 0", col([](ColumnArgs& a) { a.width = 0; }), ALL12(-6)},
    {"kernel 0, height 3, null row 1", col([](ColumnArgs& a) { a.kernelSize = 0; a.nullRows = {1}; }), ALL12(-8)},
    {"kernel 0, height 3, null row 2 not looked at", col([](ColumnArgs& a) { a.kernelSize = 0; a.nullRows = {2}; }),
     ALL12(-6)},
    {"kernel 0, height 1, null row 0 not looked at",
     col([](ColumnArgs& a) { a.kernelSize = 0; a.height = 1; a.nullRows = {0}; }), ALL12(-6)},
    {"kernel -5, height 3", col([](ColumnArgs& a) { a.kernelSize = -5; a.nullRows = {0}; }), ALL12(-6)},
    {"null last window row", col([](ColumnArgs& a) { a.nullRows = {4}; }), ALL12(-8)},
    {"null row behind the window", col([](ColumnArgs& a) { a.nullRows = {5}; }), ALL12(0)},
    {"null row before step", col([](ColumnArgs& a) { a.nullRows = {0}; a.stepDelta = -1; }), ALL12(-8)},
    {"step below the row", col([](ColumnArgs& a) { a.stepDelta = -1; }), ALL12(-16)},
    {"odd step", col([](ColumnArgs& a) { a.stepDelta = 1; }), {0, 0, 0, 0, -108, -108, -108, -108, -108, -108, -108, -108}},
    {"step two above", col([](ColumnArgs& a) { a.stepDelta = 2; }), {0, 0, 0, 0, 0, 0, 0, 0, -108, -108, 0, 0}},
    {"step before buffer", col([](ColumnArgs& a) { a.stepDelta = -2; a.bufferNull = true; }), ALL12(-16)},
    {"null buffer before divisor", col([](ColumnArgs& a) { a.bufferNull = true; a.divisor = 0; }), ALL12(-8)},
    {"divisor 0", col([](ColumnArgs& a) { a.divisor = 0; }), {-5, -5, -5, -5, -5, -5, -5, -5, 0, 0, -5, -5}},
    {"divisor -1", col([](ColumnArgs& a) { a.divisor = -1; }), ALL12(0)},
    {"window beyond 32 bits", col([](ColumnArgs& a) { a.height = 2; a.kernelSize = 0x7FFFFFFF; }), ALL12(-232)},
};

TEST(ColumnChecks, OrderTable) {
  for (const ColumnCase& c : kColumnCases)
    for (int v = 0; v < kColumnVariants; ++v)
      EXPECT_EQ(runColumn(kColumnTable[v], c.args), c.expected[v]) << c.name << " / variant " << v;
}

TEST(ColumnChecks, ThreeChannelStepBounds) {
  // 16s8s C3 needs 3 x width bytes, Low_16s C3 6 x width.
  ColumnArgs a;
  // An odd width makes the tight 16s8s row 15 bytes, so the accepted step is odd and shows that
  // 8-bit output has no alignment demand.
  a.width = 5;
  a.stepDelta = -1;
  EXPECT_EQ(runColumn(kColumn16s8sC3, a), StatusStepError);
  a.stepDelta = 0;
  EXPECT_EQ(runColumn(kColumn16s8sC3, a), StatusNoError);
  // Low_16s needs 30 bytes here. Taking off 2 leaves 28, still even, so the refusal can come only
  // from the length.
  a.stepDelta = -2;
  EXPECT_EQ(runColumn(kColumnLow16sC3, a), StatusStepError);
}

}  // namespace
