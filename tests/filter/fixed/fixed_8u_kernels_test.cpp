// The integer kernels of the 8-bit filters, plain and vector: the row
// kernels of every kind over the widths around their path switches and every
// border (the model's integers, nothing read beyond the row and its flagged
// sides, nothing written beyond the row, the Laplacian's two half-rows, the
// scratch bytes touched); the column kernels to 16s and to 8u (formulas,
// accumulation, the mean tables, both store paths); the 3x3 Sobel cross
// interior with its ring and row-end excerpt.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fake_core.h"
#include "filter/fixed/fixed_kernels_8u.h"
#include "fixed_8u_support.h"

namespace {

using namespace oxv::fixed;
// No row kernel result reaches this value: they run from -765 (Sobel 5) to 4080 (binomial), so an
// element that still holds it was not written.
constexpr int16_t kFence = -12345;

// Destination rows on 16-byte boundaries (or `misalign` elements past one),
// each followed by fence elements.
struct Rows16 {
  // Elements from one row start to the next: the requested count plus 16, rounded up to a multiple
  // of 8. Rows therefore share one 16-byte alignment and at least 16 fence elements follow each of
  // them. For 24 elements this is (24 + 23) & ~7 = 40.
  int64_t perRow;
  // Owns the storage behind ptrs. A copy of the struct would keep pointers into the first object's
  // vector, so leave an instance where it was built.
  std::vector<int16_t> mem;
  std::vector<int16_t*> ptrs;
  Rows16(int64_t rows, int64_t elements, int64_t misalign = 0)
      : perRow((elements + 16 + 7) & ~int64_t{7}) {
    // The 16 extra elements pay for moving base up to a 16-byte boundary, which costs at most 7
    // elements.
    mem.assign(static_cast<size_t>(rows * perRow + 16), kFence);
    int16_t* base = reinterpret_cast<int16_t*>(
        (reinterpret_cast<uintptr_t>(mem.data()) + 15) & ~uintptr_t{15});
    for (int64_t r = 0; r < rows; ++r) ptrs.push_back(base + r * perRow + misalign);
  }
};

// ---- row kernels ----------------------------------------------------------------------
const std::vector<int64_t> kRowWidths = {1,  2,  3,  4,  5,  6,  7,  8,  9,   15,  16,  17,  18,
                                         19, 23, 24, 25, 31, 32, 33, 40, 255, 256, 257, 258, 300};

// Runs kind on n rows of `mem` from `first`, step `step` bytes; compares with
// the model; checks the writes of every row and the scratch bytes touched.
void checkRows(int kind, const std::vector<uint8_t>& mem, int64_t first, int64_t step, int64_t w,
               int64_t n, uint32_t bt, uint8_t v, int scratchOffset, const char* choice) {
  const int r = fx8::radiusOf(kind);
  // The Laplacian kernel fills two half-rows: neighbour sums from element 0 and 8 times the pixel
  // from element half. For w = 9 the second one starts at 16, and elements 9 to 15 must stay
  // untouched.
  const int64_t half = (w + 7) & ~int64_t{7};
  const bool lap = kind == fx8::Laplacian3;
  Rows16 dst(n, lap ? 2 * half : w);
  uint8_t scratchMem[96];
  std::memset(scratchMem, 0x5A, sizeof scratchMem);
  // The 16 bytes in front catch writes before the start. An offset of up to 15 puts the start at
  // index 31 at the latest, which still leaves room for the permitted bytes and a marked tail.
  uint8_t* scratch = scratchMem + 16 + scratchOffset;
  const StatusCode st = fixedRowKernels_8u16s[kind](mem.data() + first, dst.ptrs.data(), scratch,
                                                    int32_t(step), r, ImageSize{int32_t(w), int32_t(n)},
                                                    bt, v);
  EXPECT_EQ(st, StatusNoError);
  for (int64_t row = 0; row < n; ++row) {
    const uint8_t* s = mem.data() + first + row * step;
    const auto want = fx8::rowModel(kind, s, w, bt, v);
    const int16_t* p = dst.ptrs[static_cast<size_t>(row)];
    for (int64_t x = 0; x < w; ++x) {
      ASSERT_EQ(p[x], want[static_cast<size_t>(x)]) << choice << " kind " << kind << " w " << w << " border 0x"
                                       << std::hex << bt << std::dec << " row " << row << " x " << x;
      if (lap) ASSERT_EQ(p[half + x], 8 * s[x]) << choice << " centre, w " << w << " x " << x;
    }
    // Runs on to the start of the next row, so the fence behind the pixels is covered. For the
    // Laplacian the gap between the half-rows and the part after the second one are tested, and
    // just the w centre elements are skipped.
    for (int64_t i = w; i < dst.perRow; ++i) {
      if (lap && i >= half && i < half + w) continue;
      ASSERT_EQ(p[i], kFence) << choice << " kind " << kind << " w " << w << " wrote element " << i;
    }
  }
  // At most 21 bytes of the scratch from its start; nothing before it.
  for (int i = 0; i < 96; ++i) {
    // Index relative to the pointer the kernel was given: with offset 5, array index 21 is byte 0
    // and index 20 is byte -1.
    const int rel = i - 16 - scratchOffset;
    if (rel >= 0 && rel < 21) continue;
    ASSERT_EQ(scratchMem[i], 0x5A) << choice << " kind " << kind << " w " << w << " scratch byte " << rel;
  }
}

// Checks each combination through checkRows with random pixels. The test holds no expected values
// of its own: they come from the model, applied to the same bytes.
TEST(Fixed8uRowKernels, EveryKindWidthAndBorderMatchesTheModel) {
  uint32_t seed = 11;
  for (const auto& choice : fx8::kernelChoices()) {
    // Has to be a named local: a temporary would be destroyed at the semicolon, before the kernels
    // below run.
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int kind = 0; kind < 7; ++kind)
      for (int64_t w : kRowWidths)
        for (uint32_t bt : fxtest::rowBorderTypes()) {
          // Three rows, a step wider than the row, two readable bytes around each.
          const int64_t n = 3, step = w + 7, first = 3;
          // A fresh generator per combination. Data follow from the position in the loops, so
          // inserting a width or a border changes the bytes of the cases after it.
          std::mt19937 g(seed++);
          std::vector<uint8_t> mem(static_cast<size_t>(first + n * step + 4));
          for (uint8_t& b : mem) b = uint8_t(g());
          // The seed has already moved on by one here. Taken modulo 16 it walks the scratch start
          // through 16 successive offsets, so a kernel cannot rely on an aligned scratch.
          checkRows(kind, mem, first, step, w, n, bt, uint8_t(g()), int(seed % 16), choice.name);
        }
  }
}

// Extremes: every pixel 255 or a step from 0 to 255; nothing saturates.
TEST(Fixed8uRowKernels, ExtremeValues) {
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int kind = 0; kind < 7; ++kind)
      for (int64_t w : {3, 9, 18, 40, 300})
        for (int pattern = 0; pattern < 3; ++pattern) {
          // The row starts at byte 4, which leaves four readable bytes on either side. Border 0xF0
          // takes its neighbours from there, up to two per side for the 5-tap kernels.
          std::vector<uint8_t> mem(static_cast<size_t>(w + 8));
          // Pattern 0 is 255 throughout, pattern 1 repeats 0, 0, 255, 255, and pattern 2 is zero
          // throughout because its last factor is 0. Pairs rather than single pixels let both
          // neighbours on one side of a 5-tap window be 255 while the other side is 0.
          for (int64_t i = 0; i < int64_t(mem.size()); ++i)
            mem[static_cast<size_t>(i)] = pattern == 0 ? 255 : uint8_t(((i / 2) % 2) * 255 * (pattern == 1));
          for (uint32_t bt : {1u, 3u, 6u, 0xF0u}) checkRows(kind, mem, 4, w, w, 1, bt, 255, 0, choice.name);
        }
  }
  // The worked values: a row of 255 gives 16 x 255 (binomial) and 5 x 255
  // (box 5); p(x-2) = p(x-1) = 0, p(x+1) = p(x+2) = 255 gives -765 (Sobel 5).
  std::vector<uint8_t> ones(40, 255), step(40, 0);
  // The edge lies between pixels 19 and 20.
  for (size_t i = 20; i < 40; ++i) step[i] = 255;
  Rows16 dst(1, 64);
  uint8_t scratch[32];
  fixedRowBinomial5_8u16s(ones.data(), dst.ptrs.data(), scratch, 40, 2, {40, 1}, BorderReplicate, 0);
  EXPECT_EQ(dst.ptrs[0][17], 4080);
  fixedRowBox5_8u16s(ones.data(), dst.ptrs.data(), scratch, 40, 2, {40, 1}, BorderReplicate, 0);
  // Pixel 0 needs the border: three pixels of the row and two replicated copies of the first make
  // 5 x 255 = 1275.
  EXPECT_EQ(dst.ptrs[0][0], 1275);
  fixedRowSobel5_8u16s(step.data(), dst.ptrs.data(), scratch, 40, 2, {40, 1}, BorderReplicate, 0);
  // The windows of pixels 19 and 20 cover 17 to 21 and 18 to 22. Apart from the centre, which has
  // no weight, both see 0 on the left and 255 on the right, so the two results are equal.
  EXPECT_EQ(dst.ptrs[0][19], -765);
  EXPECT_EQ(dst.ptrs[0][20], -765);
}

// Worked border cases on short and long rows.
TEST(Fixed8uRowKernels, WorkedBorderCases) {
  struct Case {
    const char* what;
    int kind;
    uint32_t border;
    uint8_t value;
    std::vector<uint8_t> row;  // with one readable byte before and after
    std::vector<int> want;
  };
  // The outer 9s are decoys where the border has no side flag. A single pixel 7 with constant 100
  // gives 100 + 7 + 100 = 207. For the row 3, 5 with mirror, p(-2) = 3 and p(-1) = 5, so x = 0
  // gives 3 + 20 + 18 + 20 + 3 = 64. With 0xC3 both neighbours come from memory: 9 - 2 = 7.
  const std::vector<Case> cases = {
      {"w1 replicate sobel3", fx8::Sobel3, 1, 0, {9, 7, 9}, {0}},
      {"w1 replicate box3", fx8::Box3, 1, 0, {9, 7, 9}, {21}},
      {"w1 mirror box3", fx8::Box3, 3, 0, {9, 7, 9}, {21}},
      {"w1 constant box3", fx8::Box3, 6, 100, {9, 7, 9}, {207}},
      {"w1 constant sobel3", fx8::Sobel3, 6, 100, {9, 7, 9}, {0}},
      {"w1 laplacian replicate", fx8::Laplacian3, 1, 0, {9, 7, 9}, {14}},
      {"w2 binomial mirror", fx8::Binomial5, 3, 0, {9, 3, 5, 9}, {64, 64}},
      {"w1 0xC0 sobel3", fx8::Sobel3, 0xC3, 0, {9, 7, 2}, {7}},
  };
  for (const auto& c : cases) {
    // The stored row includes the outer byte on each side, hence the 2 taken off here and the + 1
    // on the source pointer below.
    const int64_t w = int64_t(c.row.size()) - 2;
    Rows16 dst(1, 32);
    uint8_t scratch[32];
    fixedRowKernels_8u16s[c.kind](c.row.data() + 1, dst.ptrs.data(), scratch, int32_t(w),
                                  fx8::radiusOf(c.kind), ImageSize{int32_t(w), 1}, c.border, c.value);
    for (int64_t x = 0; x < w; ++x) EXPECT_EQ(dst.ptrs[0][x], c.want[static_cast<size_t>(x)]) << c.what << " x " << x;
  }
  // Width 2, 5-tap, mirror with only the left side in memory: p(2) = p(0),
  // p(3) is the byte before the row; kind 3 at x = 1: p(-1) + 4 p(0) + 6 p(1)
  // + 4 p(2) + p(3).
  const std::vector<uint8_t> mem = {11, 13, 3, 5, 200};
  Rows16 dst(1, 32);
  uint8_t scratch[32];
  fixedRowBinomial5_8u16s(mem.data() + 2, dst.ptrs.data(), scratch, 2, 2, {2, 1}, 0x43, 0);
  // Gives 80. Index 3 reflects about the last pixel to -1, which lies on the in-memory side, so
  // the byte 13 counts twice. The 200 after the row must not enter, since the right side is not
  // flagged.
  EXPECT_EQ(dst.ptrs[0][1], 13 + 4 * 3 + 6 * 5 + 4 * 3 + 13);
  // Gives 104: both left neighbours are read from memory, while p(2) reflects to p(0) = 3.
  EXPECT_EQ(dst.ptrs[0][0], 11 + 4 * 13 + 6 * 3 + 4 * 5 + 3);
}

// A single row flush against a guard page on each unflagged side.
TEST(Fixed8uRowKernels, ReadOnlyTheRowAndTheFlaggedSides) {
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int kind = 0; kind < 7; ++kind)
      for (int64_t w : {1, 2, 3, 16, 17, 18, 19, 33, 256, 257, 300})
        for (uint32_t bt : {1u, 3u, 6u, 0x41u, 0x83u, 0x46u, 0x86u, 0x43u, 0xF0u}) {
          const int r = fx8::radiusOf(kind);
          const bool left = (bt & 0x40) != 0, right = (bt & 0x80) != 0;
          // The buffer has no spare bytes: it holds the row plus r bytes on a flagged side and
          // nothing on an unflagged one.
          const int64_t lead = left ? r : 0, tail = right ? r : 0;
          for (bool front : {true, false}) {
            // A guard page can stand on a side only if that side has no readable border bytes.
            // With border 0x41, for instance, just the run with the page after the row is made.
            if ((front && left) || (!front && right)) continue;
            fx8::GuardedBytes mem(lead + w + tail, front);
            for (int64_t i = 0; i < lead + w + tail; ++i) mem.data()[i] = uint8_t(i * 37);
            const int64_t half = (w + 7) & ~int64_t{7};
            // Sized for the Laplacian's two half-rows, so one allocation serves the other kinds as
            // well.
            Rows16 dst(1, 2 * half);
            uint8_t scratch[64];
            fixedRowKernels_8u16s[kind](mem.data() + lead, dst.ptrs.data(), scratch, int32_t(w), r,
                                        ImageSize{int32_t(w), 1}, bt, 4);
            const auto want = fx8::rowModel(kind, mem.data() + lead, w, bt, 4);
            for (int64_t x = 0; x < w; ++x)
              ASSERT_EQ(dst.ptrs[0][x], want[static_cast<size_t>(x)]) << choice.name << " kind " << kind << " w " << w;
          }
        }
  }
}

// A height of 0 must be noticed before a first row is handled. A kernel that tests its row count
// at the end of the loop would overwrite the fence. Widths 5 and 300 cover a short and a long row.
TEST(Fixed8uRowKernels, NoRowsWriteNothing) {
  std::vector<uint8_t> src(64, 1);
  for (int kind = 0; kind < 7; ++kind)
    for (int64_t w : {5, 300}) {
      Rows16 dst(1, 2 * 304);
      uint8_t scratch[64];
      fixedRowKernels_8u16s[kind](src.data() + 2, dst.ptrs.data(), scratch, 8, fx8::radiusOf(kind),
                                  ImageSize{int32_t(w), 0}, BorderReplicate, 0);
      for (int16_t e : dst.mem) ASSERT_EQ(e, kFence) << "kind " << kind << " w " << w;
    }
}

// The border-kind kernels directly: slots 2 and 4 hold the replicate entry,
// and the table chooses by the kind alone.
TEST(Fixed8uRowKernels, BorderKernelTables) {
  // The order must follow the kind numbers, because the same index goes to radiusOf and rowModel
  // below. The Laplacian table is checked apart from these.
  const BorderKernelTable_8u16s* tables[] = {
      &fixedRowSobel3BorderKernels_8u16s, &fixedRowSobel5BorderKernels_8u16s,
      &fixedRowSecondDiff5BorderKernels_8u16s, &fixedRowBinomial5BorderKernels_8u16s,
      &fixedRowBox3BorderKernels_8u16s, &fixedRowBox5BorderKernels_8u16s};
  for (int kind = 0; kind < 6; ++kind) {
    EXPECT_EQ(tables[kind]->entry[2], tables[kind]->entry[1]);
    EXPECT_EQ(tables[kind]->entry[4], tables[kind]->entry[1]);
    EXPECT_EQ(tables[kind]->select(0xF0), tables[kind]->entry[0]);
    // The low digit is the border kind and the high digit holds the side flags. Kind 6, the
    // constant border, shares entry 0 with kind 0, and 0x13 selects the mirror entry whatever its
    // flag.
    EXPECT_EQ(tables[kind]->select(0x96), tables[kind]->entry[0]);
    EXPECT_EQ(tables[kind]->select(0x13), tables[kind]->entry[3]);
  }
  EXPECT_EQ(fixedRowLaplacian3BorderKernels_8u16s.entry[4], fixedRowLaplacian3BorderKernels_8u16s.entry[1]);
  // rows = 3 with a source gap: each row starts gap bytes after the last pixel.
  std::mt19937 g(5);
  std::vector<uint8_t> mem(3 * 30 + 4);
  for (uint8_t& b : mem) b = uint8_t(g());
  for (int kind = 0; kind < 6; ++kind) {
    const int r = fx8::radiusOf(kind);
    // Makes the width argument w - r equal to 16 for both radii, although the kernel has to
    // deliver w pixels. The gap is then 13 bytes for radius 1 and 12 for radius 2, so that w plus
    // the gap is the 30-byte row distance.
    const int64_t w = 16 + r;
    Rows16 dst(3, w);
    tables[kind]->entry[3](mem.data() + 2, dst.ptrs.data(), w - r, 3, 30 - w, 0, BorderMirror);
    for (int64_t row = 0; row < 3; ++row) {
      const auto want = fx8::rowModel(kind, mem.data() + 2 + 30 * row, w, BorderMirror, 0);
      for (int64_t x = 0; x < w; ++x) ASSERT_EQ(dst.ptrs[static_cast<size_t>(row)][x], want[static_cast<size_t>(x)]) << kind;
    }
  }
}

// ---- column kernels to 16s ---------------------------------------------------------------
struct ColumnRange {
  // Inclusive limits for the random rows. They are the extremes the matching row kernel can
  // produce, so that the 16-bit sums are tried on inputs of realistic size.
  int lo, hi;          // the window rows' values
  int accLo, accHi;    // the destination before a kind 4 call
};
// Kind 2 on rows of 0 to 4080 yields -8160 to 8160, which is the range kind 4 finds in its
// destination. Kind 4 adds at most 16 x 510 = 8160 to that, so 16320 is the largest magnitude and
// fits 16 bits.
const ColumnRange kColumnRanges[5] = {
    {-255, 255, 0, 0}, {-765, 765, 0, 0}, {0, 4080, 0, 0}, {0, 510, 0, 0}, {-510, 510, -8160, 8160}};

// Reference value for destination row j, computed in int from window rows j onwards. acc counts
// for kind 4 alone, and half for kind 3 alone.
int columnModel(int kind, const std::vector<const int16_t*>& r, int64_t j, int64_t x, int64_t half,
                int acc) {
  auto R = [&](int i) { return int(r[static_cast<size_t>(j + i)][x]); };
  switch (kind) {
    case 0: return R(2) - R(0);
    case 1: return -R(0) - 2 * R(1) + 2 * R(3) + R(4);
    case 2: return R(0) - 2 * R(2) + R(4);
    // The centre term comes from the second half-row of the middle window row, where the row
    // kernel has already multiplied it by 8.
    case 3: return 2 * (R(0) + R(2)) - int(r[static_cast<size_t>(j + 1)][half + x]);
    default: return acc + R(0) + 4 * R(1) + 6 * R(2) + 4 * R(3) + R(4);
  }
}

TEST(Fixed8uColumnKernels, EveryKindMatchesItsFormula) {
  uint32_t seed = 3;
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int kind = 0; kind < 5; ++kind)
      for (int64_t w : {1, 7, 8, 9, 13, 15, 16, 17, 31, 32, 33, 40, 100})
        for (int64_t rows : {0, 1, 2, 3, 5, 16})
          for (int64_t misalign : {0, 1, 8})
            for (int32_t fits : {0, 1}) {
              std::mt19937 g(seed++);
              const ColumnRange cr = kColumnRanges[kind];
              const int taps = (kind == 0 || kind == 3) ? 3 : 5;
              // A window of taps rows yields one destination row, and each further row needs one
              // more. With 0 rows there are still taps - 1 valid pointers.
              const int64_t half = (w + 7) & ~int64_t{7};
              // Distinct work rows, and a window that names one of them twice.
              const int64_t n = rows + taps - 1;
              std::vector<std::vector<int16_t>> work(static_cast<size_t>(n), std::vector<int16_t>(static_cast<size_t>(2 * half + 8)));
              for (auto& row : work)
                for (int16_t& e : row) e = int16_t(cr.lo + int(g() % uint32_t(cr.hi - cr.lo + 1)));
              std::vector<const int16_t*> window;
              for (int64_t i = 0; i < n; ++i) window.push_back(work[static_cast<size_t>(i)].data());
              // The kernels must go through the pointer list and may not assume that rows are
              // distinct or evenly spaced in memory.
              if (n > 3) window[2] = window[1];
              // Counted in int16_t elements, not bytes, as the indexing below shows.
              const int64_t step = w + 5 + misalign;
              std::vector<int16_t> dstMem(static_cast<size_t>((rows + 1) * step + 32), kFence);
              // On a 32-byte boundary for misalign 0, two bytes past it for 1, and 16 bytes past
              // it for 8, which is aligned for 16-byte stores but not for 32-byte ones.
              int16_t* dst = reinterpret_cast<int16_t*>(
                                 (reinterpret_cast<uintptr_t>(dstMem.data()) + 31) & ~uintptr_t{31}) +
                             misalign;
              // Kinds 0 to 3 have equal limits of 0, so their destination starts as zeros. Kind 4
              // gets random values to add onto.
              for (int64_t j = 0; j < rows; ++j)
                for (int64_t x = 0; x < w; ++x)
                  dst[j * step + x] = int16_t(cr.accLo + int(g() % uint32_t(cr.accHi - cr.accLo + 1)));
              // Taken after the fill and before the call: it supplies the old values for kind 4 as
              // well as the contents expected outside the region.
              const std::vector<int16_t> before = dstMem;
              uint8_t scratch[16];
              fixedColumnKernels_16s[kind](window.data(), dst, int32_t(step),
                                           ImageSize{int32_t(w), int32_t(rows)}, scratch, fits);
              for (size_t i = 0; i < dstMem.size(); ++i) {
                const int64_t rel = int64_t(i) - (dst - dstMem.data());
                // The sign test must come first, since division and remainder of a negative rel
                // would not give a valid row and column. With 0 rows nothing is inside, and the
                // whole buffer must be unchanged.
                const bool inside = rel >= 0 && rel / step < rows && rel % step < w;
                if (!inside) {
                  ASSERT_EQ(dstMem[i], before[i]) << choice.name << " kind " << kind << " wrote " << rel;
                  continue;
                }
                const int want = columnModel(kind, window, rel / step, rel % step, half, before[i]);
                ASSERT_EQ(dstMem[i], want) << choice.name << " kind " << kind << " w " << w << " rows "
                                           << rows << " misalign " << misalign << " fits " << fits
                                           << " at " << rel % step << ", " << rel / step;
              }
            }
  }
}

// Kind 4 adds onto the destination: on a zeroed destination it is the
// binomial column sum; a second call doubles it.
TEST(Fixed8uColumnKernels, BinomialAccumulates) {
  const int16_t values[5] = {-20, -10, 7, 10, 20};
  std::vector<std::vector<int16_t>> rows;
  for (int16_t v : values) rows.emplace_back(24, v);
  const int16_t* window[5] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data(),
                              rows[4].data()};
  std::vector<int16_t> dst(24, 0);
  uint8_t scratch[16];
  fixedColumnBinomial5Acc_16s(window, dst.data(), 24, {24, 1}, scratch, 0);
  EXPECT_EQ(dst[0], -20 - 40 + 42 + 40 + 20);
  // Called with the other fits value, so accumulation is exercised with both settings: 42 becomes
  // 84.
  fixedColumnBinomial5Acc_16s(window, dst.data(), 24, {24, 1}, scratch, 1);
  EXPECT_EQ(dst[23], 2 * 42);
}

// ---- low-pass column kernels -------------------------------------------------------------
TEST(Fixed8uColumnKernels, LowpassMeansOfEverySum) {
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int taps : {3, 5}) {
      // The largest sums of 3x3 and 5x5 pixels: 9 x 255 and 25 x 255.
      const int maxSum = taps == 3 ? 2295 : 6375;
      const int64_t w = maxSum + 1;
      // S in the first row, zeros in the others: every sum once.
      std::vector<int16_t> first(static_cast<size_t>(w)), zeros(static_cast<size_t>(w), 0);
      for (int64_t x = 0; x < w; ++x) first[static_cast<size_t>(x)] = int16_t(x);
      // Five pointers serve both sizes; the 3-tap kernel needs the first three.
      const int16_t* window[5] = {first.data(), zeros.data(), zeros.data(), zeros.data(), zeros.data()};
      for (int32_t fits : {0, 1}) {
        std::vector<uint8_t> dst(static_cast<size_t>(w + 16), 0xEE);
        uint8_t scratch[16];
        lowpassColumnKernels_8u[taps == 3 ? 0 : 1](window, dst.data(), int32_t(w), {int32_t(w), 1},
                                                   scratch, fits);
        for (int64_t s = 0; s < w; ++s) {
          // Rounds to the nearest integer. Both divisors are odd, so there are no ties: 4 / 9
          // rounds to 0 and 5 / 9 to 1.
          const int want = taps == 3 ? int((s + 4) / 9) : int((s + 12) / 25);
          ASSERT_EQ(dst[static_cast<size_t>(s)], want) << choice.name << " taps " << taps << " S " << s;
        }
        EXPECT_EQ(dst[static_cast<size_t>(w)], 0xEE);
      }
    }
  }
  // The worked values.
  struct Row {
    int taps, sum, want;
  };
  // The sums sit on either side of a rounding step: (13 + 4) / 9 = 1 but (14 + 4) / 9 = 2, and (37
  // + 12) / 25 = 1 but (38 + 12) / 25 = 2. The largest sums must give 255 and not 256.
  const Row table[] = {{3, 4, 0},   {3, 5, 1},   {3, 13, 1},  {3, 14, 2},  {3, 2295, 255},
                       {5, 12, 0},  {5, 13, 1},  {5, 25, 1},  {5, 37, 1},  {5, 38, 2},
                       {5, 6375, 255}};
  for (const auto& r : table) {
    std::vector<int16_t> a(1, int16_t(r.sum)), z(1, 0);
    const int16_t* window[5] = {a.data(), z.data(), z.data(), z.data(), z.data()};
    uint8_t out = 0xEE, scratch[16];
    lowpassColumnKernels_8u[r.taps == 3 ? 0 : 1](window, &out, 1, {1, 1}, scratch, 1);
    EXPECT_EQ(out, r.want) << "taps " << r.taps << " S " << r.sum;
  }
}

TEST(Fixed8uColumnKernels, LowpassRowsWidthsAndStores) {
  uint32_t seed = 40;
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int taps : {3, 5})
      for (int64_t w : {1, 15, 16, 17, 31, 32, 33, 70})
        for (int64_t rows : {0, 1, 2, 7})
          for (int64_t misalign : {0, 3})
            for (int32_t fits : {0, 1}) {
              std::mt19937 g(seed++);
              const int64_t n = rows + taps - 1;
              std::vector<std::vector<int16_t>> work(static_cast<size_t>(n), std::vector<int16_t>(static_cast<size_t>(w)));
              // Upper limits are 3 x 255 = 765 and 5 x 255 = 1275, the largest row sums, so the
              // total over the window stays within the range whose mean fits a byte.
              for (auto& row : work)
                for (int16_t& e : row) e = int16_t(g() % uint32_t(taps == 3 ? 766 : 1276));
              std::vector<const int16_t*> window;
              for (auto& row : work) window.push_back(row.data());
              // The 9 bytes of gap shift the alignment from row to row: with w = 31 the step is
              // 40, and successive rows start 8 bytes apart modulo 16.
              const int64_t step = w + 9;
              std::vector<uint8_t> mem(static_cast<size_t>((rows + 1) * step + 32), 0xEE);
              uint8_t* dst = reinterpret_cast<uint8_t*>(
                                 (reinterpret_cast<uintptr_t>(mem.data()) + 15) & ~uintptr_t{15}) +
                             misalign;
              uint8_t scratch[16];
              lowpassColumnKernels_8u[taps == 3 ? 0 : 1](window.data(), dst, int32_t(step),
                                                         {int32_t(w), int32_t(rows)}, scratch, fits);
              for (size_t i = 0; i < mem.size(); ++i) {
                const int64_t rel = int64_t(i) - (dst - mem.data());
                const bool inside = rel >= 0 && rel / step < rows && rel % step < w;
                if (!inside) {
                  ASSERT_EQ(mem[i], 0xEE) << choice.name << " wrote " << rel;
                  continue;
                }
                int sum = 0;
                for (int t = 0; t < taps; ++t) sum += work[static_cast<size_t>(rel / step + t)][static_cast<size_t>(rel % step)];
                const int want = taps == 3 ? (sum + 4) / 9 : (sum + 12) / 25;
                ASSERT_EQ(mem[i], want) << choice.name << " taps " << taps << " w " << w;
              }
            }
  }
}

// ---- Sobel cross interior ----------------------------------------------------------------
TEST(Fixed8uInterior, RowEndExcerpt) {
  struct Case {
    uint32_t border;
    std::vector<uint8_t> row;  // one byte before and after the row
    std::vector<uint8_t> want;
    int k;
  };
  // For these widths the excerpt is the whole extended row, from p(-1) to p(w). With mirror and
  // one pixel, an unflagged side reflects onto the other side, so 0x43 yields 90 twice and 0x83
  // yields 91 twice. The returned count is 1 for widths 1 and 2, and 3 for width 4.
  const std::vector<Case> cases = {
      {1, {90, 5, 91}, {5, 5, 5}, 1},
      {3, {90, 5, 91}, {5, 5, 5}, 1},
      {6, {90, 5, 91}, {77, 5, 77}, 1},
      {0x43, {90, 5, 91}, {90, 5, 90}, 1},  // mirror, only the left side in memory
      {0x83, {90, 5, 91}, {91, 5, 91}, 1},
      {0xC3, {90, 5, 91}, {90, 5, 91}, 1},
      {3, {90, 5, 6, 91}, {6, 5, 6, 5}, 1},
      {1, {90, 5, 6, 7, 8, 91}, {5, 5, 6, 7, 8, 8}, 3},
      {3, {90, 5, 6, 7, 8, 91}, {6, 5, 6, 7, 8, 7}, 3},
      {0xF0, {90, 5, 6, 7, 8, 91}, {90, 5, 6, 7, 8, 91}, 3},
      {0x46, {90, 5, 6, 7, 8, 91}, {90, 5, 6, 7, 8, 77}, 3},
  };
  for (const auto& c : cases) {
    uint8_t e[8];
    std::memset(e, 0xEE, sizeof e);
    const int32_t w = int32_t(c.row.size()) - 2;
    EXPECT_EQ(sobelCrossInteriorRows3x3_8u16s(c.row.data() + 1, e, w, 1, c.border, 77), c.k);
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(e[i], c.want[i]) << "w " << w << " byte " << i;
    // The byte right after the excerpt, w + 2 bytes from its start, must be untouched.
    EXPECT_EQ(e[c.want.size()], 0xEE);
  }
}

// Destination rows d(y + 1) - d(y - 1) from the source rows and the supplied
// d(-1); the ring on return; narrow and wide paths alike.
TEST(Fixed8uInterior, MatchesTheModelAndLeavesTheRing) {
  uint32_t seed = 500;
  for (const auto& choice : fx8::kernelChoices()) {
    oxv::simd::ScopedKernelChoice scope(choice.vector);
    for (int64_t w : {1, 2, 3, 4, 16, 17, 31, 32, 33, 34, 40, 49, 100})
      for (int64_t rows : {0, 1, 2, 3, 4, 17})
        for (uint32_t bt : fxtest::rowBorderTypes()) {
          std::mt19937 g(seed++);
          const int64_t step = w + 5;
          // Holds rows + 1 source rows, because the last destination row needs the one below it.
          std::vector<uint8_t> mem(static_cast<size_t>((rows + 1) * step + 4));
          for (uint8_t& b : mem) b = uint8_t(g());
          const uint8_t* src = mem.data() + 2;
          const uint8_t v = uint8_t(g());
          Rows16 ringRows(3, w);
          std::vector<int> above(static_cast<size_t>(w));
          for (int64_t x = 0; x < w; ++x) {
            // Random values from -255 to 255 that match no source row. A kernel that worked out
            // d(-1) by itself instead of taking it from the ring would fail in row 0.
            above[static_cast<size_t>(x)] = int(g() % 511) - 255;
            ringRows.ptrs[0][x] = int16_t(above[static_cast<size_t>(x)]);
          }
          // Just the first row is filled. The other two still hold the fence, so the kernel has to
          // compute d(0) itself.
          int16_t* ring[3] = {ringRows.ptrs[0], ringRows.ptrs[1], ringRows.ptrs[2]};
          const int64_t dstStep = w + 3;  // destination rows off 16-byte boundaries
          std::vector<int16_t> dst(static_cast<size_t>(std::max<int64_t>(rows, 1) * dstStep + 8), kFence);
          uint8_t scratch[32];
          EXPECT_EQ(sobelCrossInterior3x3_8u16s(src, int32_t(step), dst.data() + 1, int32_t(dstStep),
                                                ring, scratch, 1, {int32_t(w), int32_t(rows)}, bt, v,
                                                int32_t(seed % 2)),
                    0);
          std::vector<std::vector<int>> d;
          // Differences of the source rows 0 to rows, one more than there are destination rows.
          for (int64_t y = 0; y <= rows; ++y) d.push_back(fx8::rowModel(fx8::Sobel3, src + y * step, w, bt, v));
          for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < w; ++x) {
              // Row 0 subtracts the supplied d(-1), and row y the difference of source row y - 1.
              const int up = y == 0 ? above[static_cast<size_t>(x)] : d[static_cast<size_t>(y - 1)][static_cast<size_t>(x)];
              ASSERT_EQ(dst[static_cast<size_t>(1 + y * dstStep + x)], d[static_cast<size_t>(y + 1)][static_cast<size_t>(x)] - up)
                  << choice.name << " w " << w << " rows " << rows << " border 0x" << std::hex << bt
                  << std::dec << " at " << x << ", " << y;
            }
          // The destination starts at element 1, so element 0, the three elements after each row
          // and the tail must keep the fence.
          for (size_t i = 0; i < dst.size(); ++i) {
            const int64_t rel = int64_t(i) - 1;
            if (rel >= 0 && rel / dstStep < rows && rel % dstStep < w) continue;
            ASSERT_EQ(dst[i], kFence) << choice.name << " w " << w << " wrote " << rel;
          }
          // older names d(rows - 1) (d(-1) for no rows), newer d(rows).
          for (int64_t x = 0; x < w; ++x) {
            // Read through ring and not through ringRows, because the kernel may exchange the
            // three pointers instead of moving data. After 17 rows the first two stand for d(16)
            // and d(17), which is what a following call needs to continue. With 0 rows the
            // supplied row stays first and d(0) must still be computed.
            const int older = rows == 0 ? above[static_cast<size_t>(x)] : d[static_cast<size_t>(rows - 1)][static_cast<size_t>(x)];
            ASSERT_EQ(ring[0][x], older) << choice.name << " w " << w << " rows " << rows;
            ASSERT_EQ(ring[1][x], d[static_cast<size_t>(rows)][static_cast<size_t>(x)]) << choice.name << " w " << w;
          }
        }
  }
}

}  // namespace
