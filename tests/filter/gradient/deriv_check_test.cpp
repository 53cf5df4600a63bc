// Argument checks of the derivative filters with border: the order of the
// codes in the five 32f entries and in the shared frame with 8u-to-16s
// element types, the steps that pass although they are zero or negative,
// the -232 limit of the work buffer, the overlap rules (-9998), and the four
// work-buffer size queries.
#include "filter/gradient/deriv_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gradient_test_support.h"

namespace {

using namespace oxv::gradient;
using gradtest::Filter;

// Enough readable memory around a small region for any border: rows of 64
// floats, the region at (8, 8).
struct Scratch {
  // With the region at row 8, column 8 of a 64 by 40 plane, the 10x6 cases have 8 readable rows
  // above and 8 readable columns to the left. That covers the two pixels a 5x5 mask reaches past a
  // side declared in memory.
  std::vector<float> src = std::vector<float>(64 * 40, 1.0f);
  std::vector<float> dst = std::vector<float>(64 * 40, 0.0f);
  // More than these cases need: width 10 counts as 16, so the 3x3 size is 12 * 16 + 32 = 224 bytes
  // and the 5x5 size 20 * 16 + 32 = 352.
  std::vector<uint8_t> buffer = std::vector<uint8_t>(4096);
  const float* s() const { return src.data() + 8 * 64 + 8; }
  float* d() { return dst.data() + 8 * 64 + 8; }
};

// One call with one expected code per entry family. Cases named "before" carry two or more faults
// at once, so the code returned tells which check ran first: width 0 with mask 44 must give -6,
// not -33. A new check needs such a pair against its neighbours to fix its place in the order.
struct EntryCase {
  const char* what;
  bool nullSrc, nullDst, nullBuffer;
  int32_t width, height, srcStep, dstStep, mask;
  // The low four bits hold the border kind, the next four the in-memory flags: 0x10 top, 0x20
  // bottom, 0x40 left, 0x80 right. Flags need a valid kind beside them unless all four are set, so
  // 0x10 is refused while 0xF0 passes.
  uint32_t border;
  // The two differ just where mask 55 is passed, which the Scharr entries refuse. With border 0x15
  // as well, Sobel accepts the mask and fails on the border (-225), while Scharr has already
  // stopped at the mask (-33).
  StatusCode sobel, scharr;  // expected for the Sobel entries and the Scharr entries
};

// Steps are in bytes; 256 is the scratch row.
const EntryCase kEntryCases[] = {
    {"valid 3x3", false, false, false, 10, 6, 256, 256, 33, 0x01, 0, 0},
    {"valid 5x5", false, false, false, 10, 6, 256, 256, 55, 0x03, 0, -33},
    {"null source", true, false, false, 10, 6, 256, 256, 33, 0x01, -8, -8},
    {"null destination", false, true, false, 10, 6, 256, 256, 33, 0x01, -8, -8},
    {"null buffer", false, false, true, 10, 6, 256, 256, 33, 0x01, -8, -8},
    {"null destination before width 0", false, true, false, 0, 6, 256, 256, 33, 0x01, -8, -8},
    {"null buffer before every other fault", false, false, true, 0, 0, 6, 6, 44, 0x100, -8, -8},
    {"width 0", false, false, false, 0, 6, 256, 256, 33, 0x01, -6, -6},
    {"height 0", false, false, false, 10, 0, 256, 256, 33, 0x01, -6, -6},
    {"negative width", false, false, false, -3, 6, 256, 256, 33, 0x01, -6, -6},
    {"width 0 before mask 44", false, false, false, 0, 6, 256, 256, 44, 0x01, -6, -6},
    {"source step 6", false, false, false, 10, 6, 6, 256, 33, 0x01, -108, -108},
    {"destination step 6", false, false, false, 10, 6, 256, 6, 33, 0x01, -108, -108},
    {"step -6", false, false, false, 10, 6, -6, 256, 33, 0x01, -108, -108},
    {"step 6 before mask 35", false, false, false, 10, 6, 6, 256, 35, 0x01, -108, -108},
    {"step 2 before border 0x100", false, false, false, 10, 6, 256, 2, 33, 0x100, -108, -108},
    {"mask 35", false, false, false, 10, 6, 256, 256, 35, 0x01, -33, -33},
    {"mask 0", false, false, false, 10, 6, 256, 256, 0, 0x01, -33, -33},
    {"mask 44 before border 0x102", false, false, false, 10, 6, 256, 256, 44, 0x102, -33, -33},
    {"Scharr mask 55 before border 0x15", false, false, false, 10, 6, 256, 256, 55, 0x15, -225,
     -33},
    {"border 0x10: a flag without a kind", false, false, false, 10, 6, 256, 256, 33, 0x10, -225,
     -225},
    {"border 0x12", false, false, false, 10, 6, 256, 256, 33, 0x12, -225, -225},
    {"border 0x14", false, false, false, 10, 6, 256, 256, 33, 0x14, -225, -225},
    {"border 0x15", false, false, false, 10, 6, 256, 256, 33, 0x15, -225, -225},
    {"border 0x100", false, false, false, 10, 6, 256, 256, 33, 0x100, -225, -225},
    {"border 0x101", false, false, false, 10, 6, 256, 256, 33, 0x101, -225, -225},
    {"border 0x02", false, false, false, 10, 6, 256, 256, 33, 0x02, -225, -225},
    {"border 0x05 (default kind)", false, false, false, 10, 6, 256, 256, 33, 0x05, -225, -225},
    {"border 0x00", false, false, false, 10, 6, 256, 256, 33, 0x00, -225, -225},
    {"border -1", false, false, false, 10, 6, 256, 256, 33, 0xFFFFFFFFu, -225, -225},
    {"border 0xF0", false, false, false, 10, 6, 256, 256, 33, 0xF0, 0, 0},
    {"border 0xF6", false, false, false, 10, 6, 256, 256, 33, 0xF6, 0, 0},
    {"border 0x41", false, false, false, 10, 6, 256, 256, 33, 0x41, 0, 0},
    {"border 0x83", false, false, false, 10, 6, 256, 256, 33, 0x83, 0, 0},
    {"border 0x0E (kind 14)", false, false, false, 10, 6, 256, 256, 33, 0x0E, -225, -225},
    {"step 0 passes", false, false, false, 10, 6, 0, 256, 33, 0x01, 0, 0},
    {"destination step 0 with one row passes", false, false, false, 10, 1, 256, 0, 33, 0x01, 0, 0},
    {"negative steps pass", false, false, false, 10, 6, -256, -256, 33, 0x01, 0, 0},
};

// Runs every case through each entry. The mask passed is the case's and not the filter's, so the
// rows with 55 reach the 5x5 side of the Sobel entries although the 5x5 filters are skipped.
TEST(DerivChecks, EntriesReturnTheFirstFailingCheckInOrder) {
  for (const Filter& f : gradtest::allFilters()) {
    if (f.mask == MaskSize5x5) continue;  // the same entries as the 3x3 ones
    for (const EntryCase& c : kEntryCases) {
      // Fresh planes for each case, so that output from an accepted call cannot show up in the
      // comparison of a later one.
      Scratch m;
      // Negative steps walk upwards from a region at the bottom of the scratch.
      const float* s = c.srcStep < 0 ? m.src.data() + 32 * 64 + 8 : m.s();
      // Each plane picks its start by the sign of its own step. At -256 bytes the six rows are 32
      // down to 27, inside the 40 of the scratch; from row 8 they would go down to row 3.
      float* d = c.dstStep < 0 ? m.dst.data() + 32 * 64 + 8 : m.d();
      // A copy of the whole plane, surroundings included, since a refused call must leave the
      // pixels outside the region alone too.
      const std::vector<float> before = m.dst;
      const StatusCode st = f.entry(c.nullSrc ? nullptr : s, c.srcStep, c.nullDst ? nullptr : d,
                                    c.dstStep, ImageSize{c.width, c.height}, c.mask, c.border, 0.5f,
                                    c.nullBuffer ? nullptr : m.buffer.data());
      EXPECT_EQ(st, f.scharr() ? c.scharr : c.sobel) << f.name << ": " << c.what;
      if (st != StatusNoError) EXPECT_TRUE(m.dst == before) << f.name << ": " << c.what << " wrote";
    }
  }
}

// The frame with 8u-to-16s element types: no test of the 8u source step, an
// odd destination step refused, the buffer required although those members
// need only 32 bytes of it.
TEST(DerivChecks, FrameWith8uSourcesTestsOnlyTheDestinationStep) {
  // A step must be a multiple of the element size, and zero and negative multiples count. Any step
  // suits 1-byte sources, so 63 runs, while 127 is no multiple of the 2-byte destination element
  // and gives -108.
  std::vector<uint8_t> src(64 * 16, 0);
  std::vector<int16_t> dst(64 * 16, 0);
  uint8_t buffer[32];
  struct Case {
    const char* what;
    int32_t srcStep, dstStep, mask;
    // The mask set is an argument of the frame, not something it derives from the element types:
    // the same 55 passes under kSobel and gives -33 under kScharr.
    DerivMasks masks;
    bool nullBuffer;
    StatusCode want;
  } cases[] = {
      {"odd source step runs", 63, 128, 33, DerivMasks::kSobel, false, 0},
      {"odd destination step", 64, 127, 33, DerivMasks::kSobel, false, -108},
      {"odd destination step before mask 44", 64, 127, 44, DerivMasks::kSobel, false, -108},
      {"Sobel takes 55", 64, 128, 55, DerivMasks::kSobel, false, 0},
      {"Scharr refuses 55", 64, 128, 55, DerivMasks::kScharr, false, -33},
      {"null buffer", 64, 128, 33, DerivMasks::kSobel, true, -8},
  };
  for (const Case& c : cases) {
    // The offsets are in elements and the steps in bytes: row 2, column 2 of planes 64 elements
    // wide, which is 64 bytes per source row and 128 per destination row.
    const StatusCode st = checkDerivBorder(
        src.data() + 2 * 64 + 2, c.srcStep, dst.data() + 2 * 64 + 2, c.dstStep, ImageSize{8, 4},
        c.mask, 0x01, c.nullBuffer ? nullptr : buffer, c.masks, DerivInPlace::kNone);
    EXPECT_EQ(st, c.want) << c.what;
  }
  // Source and destination overlapping: -9998 for these members.
  std::vector<uint8_t> shared(64 * 16, 0);
  // Destination row 0 starts at byte 64, which is source row 1, so the planes share bytes although
  // their pointers differ. kNone grants no in-place exception, unlike the 32f entries, which
  // accept a destination that is the source with the same step.
  EXPECT_EQ(
      checkDerivBorder(shared.data(), 64, reinterpret_cast<int16_t*>(shared.data() + 64), 64,
                       ImageSize{8, 4}, 33, 0x01, buffer, DerivMasks::kSobel, DerivInPlace::kNone),
      StatusInPlaceNotSupported);
}

// A region whose work buffer cannot be reported is refused before anything
// is read: 12 * 178956960 + 32 is the largest 3x3 size below 2^31.
TEST(DerivChecks, WidthsWhoseBufferExceeds32BitsAreRefused) {
  // Single floats stand behind widths of over a hundred million, so each call here has to be
  // refused before it touches a pixel or the work buffer. A case that passed all checks would run
  // far out of bounds.
  float pixel = 0.0f, out = 0.0f;
  uint8_t buffer[64];
  // Widths are rounded up to a multiple of 16 first. 178956961 becomes 178956976, and 12 *
  // 178956976 + 32 = 2147483744 is over 2147483647; for 5x5, 107374177 becomes 107374192 and 20 *
  // 107374192 + 32 = 2147483872.
  struct Case {
    int32_t width, mask;
    StatusCode want;
  } cases[] = {{178956961, 33, -232}, {107374177, 55, -232}, {0x7FFFFFFF, 55, -232}};
  for (const Filter& f : gradtest::allFilters())
    for (const Case& c : cases) {
      // Each filter takes the widths of its own mask: 178956961 is the limit for 3x3 only, and a
      // Scharr entry given 55 would answer -33 before the size mattered.
      if (c.mask != f.mask) continue;
      EXPECT_EQ(f.entry(&pixel, 0, &out, 0, ImageSize{c.width, 1}, c.mask, 0x01, 0.0f, buffer),
                c.want)
          << f.name << " width " << c.width;
    }
  // The largest widths that fit go on to the last check (here: a destination
  // that is the source with another step).
  EXPECT_EQ(
      sobelXBorder_32f_C1R(&pixel, 0, &pixel, 4, ImageSize{178956960, 1}, 33, 0x01, 0.0f, buffer),
      StatusInPlaceNotSupported);
  // The 5x5 limit: 20 * 107374176 + 32 = 2147483552 still fits. The steps 0 and 4 must stay
  // different, because equal pointers with equal steps are a valid in-place call and would go on
  // to filter.
  EXPECT_EQ(
      sobelXBorder_32f_C1R(&pixel, 0, &pixel, 4, ImageSize{107374176, 1}, 55, 0x01, 0.0f, buffer),
      StatusInPlaceNotSupported);
}

struct SizeCase {
  const char* what;
  int fn;  // 0 derivBorderGetBufferSize, 1 ...No16sSrc, 2 ...Entry, 3 scharrBorderGetBufferSize
  // Type codes as the case names use them: 1 is 8u, 5 is 16u, 7 is 16s and 13 is 32f.
  int32_t width, height, mask, srcType, dstType, channels;
  bool nullSize;
  StatusCode want;
  // Compared only when want is 0; the failing rows hold 0 here as filler.
  int32_t size;
};

// Sizes are 12 * W + 32 for mask 33 and 20 * W + 32 for mask 55, W being the width rounded up to
// 16: width 100 gives W = 112, hence 1376 and 2272. An 8u source needs 32 bytes at any width and
// so never meets the -232 limit. The plain query checks null, size, mask, types, then channels;
// the no-16s query tests for a 16s source first, and the Scharr query refuses mask 55 first.
const SizeCase kSizeCases[] = {
    {"32f mask 33 width 100", 0, 100, 7, 33, 13, 13, 1, false, 0, 1376},
    {"32f mask 55 width 100", 0, 100, 7, 55, 13, 13, 1, false, 0, 2272},
    {"16s source mask 33 width 1", 0, 1, 1, 33, 7, 7, 1, false, 0, 224},
    {"8u source, any width", 0, 5000, 3, 55, 1, 7, 1, false, 0, 32},
    {"32f width 16", 0, 16, 1, 33, 13, 13, 1, false, 0, 224},
    {"32f width 17", 0, 17, 1, 33, 13, 13, 1, false, 0, 416},
    {"null size", 0, 100, 7, 33, 13, 13, 1, true, -8, 0},
    {"null size before width 0", 0, 0, 7, 33, 13, 13, 1, true, -8, 0},
    {"width 0", 0, 0, 7, 33, 13, 13, 1, false, -6, 0},
    {"height 0", 0, 100, 0, 33, 13, 13, 1, false, -6, 0},
    {"height 0 before mask 44", 0, 100, 0, 44, 13, 13, 1, false, -6, 0},
    {"mask 44", 0, 100, 7, 44, 13, 13, 1, false, -33, 0},
    {"mask 44 before type 2", 0, 100, 7, 44, 2, 2, 1, false, -33, 0},
    {"32f destination, 8u source", 0, 100, 7, 33, 1, 13, 1, false, -59, 0},
    {"16s destination, 32f source", 0, 100, 7, 33, 13, 7, 1, false, -59, 0},
    {"16s destination, 16u source", 0, 100, 7, 33, 5, 7, 1, false, -59, 0},
    {"16u destination", 0, 100, 7, 33, 5, 5, 1, false, -59, 0},
    {"type before channels", 0, 100, 7, 33, 1, 13, 3, false, -59, 0},
    {"channels 3", 0, 100, 7, 33, 7, 7, 3, false, -53, 0},
    {"channels 0", 0, 100, 7, 33, 13, 13, 0, false, -53, 0},
    {"largest 3x3 width below 2^31", 0, 178956960, 1, 33, 13, 13, 1, false, 0, 2147483552},
    {"3x3 width above it", 0, 178956961, 1, 33, 13, 13, 1, false, -232, 0},
    {"largest 5x5 width below 2^31", 0, 107374176, 1, 55, 13, 13, 1, false, 0, 2147483552},
    {"5x5 width above it", 0, 107374177, 1, 55, 13, 13, 1, false, -232, 0},
    {"widest 5x5", 0, 0x7FFFFFFF, 1, 55, 13, 13, 1, false, -232, 0},
    {"widest 8u", 0, 0x7FFFFFFF, 1, 55, 1, 7, 1, false, 0, 32},
    {"no-16s: 16s source before a null size", 1, 100, 7, 33, 7, 7, 1, true, -59, 0},
    {"no-16s: 16s source before width 0", 1, 0, 7, 33, 7, 7, 1, false, -59, 0},
    {"no-16s: 32f as the plain query", 1, 100, 7, 55, 13, 13, 1, false, 0, 2272},
    {"no-16s: null size", 1, 100, 7, 33, 13, 13, 1, true, -8, 0},
    {"entry: as the plain query", 2, 100, 7, 33, 13, 13, 1, false, 0, 1376},
    {"entry: 16s source", 2, 1, 1, 33, 7, 7, 1, false, 0, 224},
    {"scharr: mask 55 before a null size", 3, 100, 7, 55, 13, 13, 1, true, -33, 0},
    {"scharr: mask 55 before width 0", 3, 0, 7, 55, 13, 13, 1, false, -33, 0},
    {"scharr: 32f", 3, 100, 7, 33, 13, 13, 1, false, 0, 1376},
    {"scharr: 8u", 3, 100, 7, 33, 1, 7, 1, false, 0, 32},
    {"scharr: null size", 3, 100, 7, 33, 13, 13, 1, true, -8, 0},
    {"scharr: channels 3", 3, 100, 7, 33, 13, 13, 3, false, -53, 0},
};

TEST(DerivSizes, QueriesCheckInOrderAndReportTheWorkedSizes) {
  using Query = StatusCode (*)(ImageSize, int32_t, int32_t, int32_t, int32_t, int32_t*);
  // Indexed by SizeCase::fn, so the order here must match the numbers in the table.
  const Query queries[] = {&derivBorderGetBufferSize, &derivBorderGetBufferSizeNo16sSrc,
                           &derivBorderGetBufferSizeEntry, &scharrBorderGetBufferSize};
  for (const SizeCase& c : kSizeCases) {
    // A value no query reports, so an untouched output can be told from a written one, even from a
    // written 0.
    int32_t size = -12345;
    const StatusCode st = queries[c.fn](ImageSize{c.width, c.height}, c.mask, c.srcType, c.dstType,
                                        c.channels, c.nullSize ? nullptr : &size);
    EXPECT_EQ(st, c.want) << c.what;
    if (c.want == StatusNoError)
      EXPECT_EQ(size, c.size) << c.what;
    else
      EXPECT_EQ(size, -12345) << c.what << ": size written on failure";
  }
}

}  // namespace
