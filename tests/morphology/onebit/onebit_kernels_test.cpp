// One-bit kernels on their own: row kernels, border copies, edge columns,
// the region copy.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "morphology/morph1u.h"
#include "oxvcv.h"

namespace {

using namespace oxv::morph1u;

// Pixel i sits in byte i / 8 at bit i % 8, counted from the least significant end: pixel 11 is bit
// 3 of byte 1. The expected images built below follow the same numbering.
bool bit(const uint8_t* p, int64_t i) { return (p[i >> 3] >> (i & 7)) & 1; }

std::vector<uint8_t> randomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Row kernels against the definition: widths 0-17 (and wider) at every pair
// of offsets, mask widths 1, 8, 9, 16, 17; each source row ends exactly at
// the byte of its last pixel read, behind a guard page; bits beside the
// segment unchanged.
TEST(OneBitRowKernel, AgainstDefinition) {
  std::mt19937 rng(106);
  const int64_t widths[] = {0, 1, 2, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65, 300};
  const int64_t maskWidths[] = {1, 8, 9, 16, 17};
  const int64_t maskHeights[] = {1, 3, 8, 9, 17};
  // Every combination runs under both kernel choices; the choice object lives for one pass of this
  // loop, so the second pass starts with a fresh one.
  for (bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int64_t w : widths)
      for (int64_t mW : maskWidths)
        for (int64_t mH : maskHeights) {
          // Keeps the run time down: for widths above 17, masks taller than 3 rows are tried only
          // when they are one column wide. Width 64 with a 9x8 mask is skipped, with a 1x17 mask
          // it runs.
          if (mH > 3 && mW > 1 && w > 17) continue;
          for (uint32_t sb = 0; sb < 8; ++sb)
            for (uint32_t db : {0u, 1u, 5u, 7u}) {
              // Source: mH rows of exactly the bytes of pixels 0 .. w + mW - 2.
              const int64_t rowBytes = w > 0 ? ((sb + w + mW - 2) >> 3) + 1 : 1;
              // Rows are packed without padding. With sb = 3, w = 8 and mW = 9 the last pixel read
              // is bit 18, so a row takes 3 bytes. Width 0 still gets one byte a row, which keeps
              // the buffer from being empty.
              oxvtest::GuardedBuffer src(static_cast<size_t>(rowBytes * mH));
              for (size_t i = 0; i < src.size(); ++i) src.data()[i] = static_cast<uint8_t>(rng());
              std::vector<uint8_t> flags(static_cast<size_t>(mW * mH));
              // A flag is a whole byte, 0x00 or 0xFF; about one in three is 0x00, so masks with
              // holes, and small masks with nothing selected, both turn up.
              for (auto& f : flags) f = (rng() % 3 == 0) ? 0x00 : 0xFF;
              for (bool dilate : {true, false}) {
                std::vector<uint8_t> used = flags;
                // The erosion kernel takes the mask inverted, with 0x00 marking a selected pixel.
                // Only the copy is inverted, since the reference below reads the same uninverted
                // flags for both operations.
                if (!dilate)
                  for (auto& f : used) f = static_cast<uint8_t>(~f);  // clear flags
                // Leaves at least one byte past the segment. With db = 7 and w = 9 the pixels fill
                // bits 7 to 15, and the third byte must come back unchanged. Random contents make
                // a stray write likely to show.
                const int64_t dstBytes = ((db + w + 7) >> 3) + 1;
                std::vector<uint8_t> dst = randomBytes(rng, static_cast<size_t>(dstBytes));
                std::vector<uint8_t> want = dst;
                for (int64_t x = 0; x < w; ++x) {
                  // Starts from the result of an empty mask, 0 for dilation and 1 for erosion; one
                  // selected source pixel of the opposite value flips it. The mask's left column
                  // lies on pixel x itself, so the kernels see no anchor.
                  bool v = !dilate;
                  for (int64_t r = 0; r < mH; ++r)
                    for (int64_t c = 0; c < mW; ++c)
                      if (flags[size_t(r * mW + c)] && bit(src.data() + r * rowBytes, sb + x + c) == dilate)
                        v = dilate;
                  const int64_t p = db + x;
                  // Clears the target bit before setting it, leaving its seven neighbours as they
                  // were. For db = 7 and x = 2, p is 9, which is bit 1 of byte 1.
                  want[size_t(p >> 3)] = static_cast<uint8_t>((want[size_t(p >> 3)] & ~(1 << (p & 7))) | (v << (p & 7)));
                }
                (dilate ? dilateRow_1u_C1R : erodeRow_1u_C1R)(src.data(), rowBytes, sb, dst.data(), db, w,
                                                              used.data(), mW, mH);
                // Compares whole bytes, so the bits before db and after the last pixel are checked
                // together with the result.
                ASSERT_EQ(dst, want) << "vector " << vector << " dilate " << dilate << " w " << w
                                     << " mask " << mW << "x" << mH << " bits " << sb << "/" << db;
              }
            }
        }
  }
}

// Erosion is the inverse of the dilation of the inverted source with the
// same mask.
TEST(OneBitRowKernel, Duality) {
  std::mt19937 rng(2);
  for (int64_t w : {1, 13, 40, 129, 1000})
    for (int64_t mW : {1, 3, 9, 17})
      for (uint32_t sb : {0u, 3u}) {
        const int64_t mH = 3, rowBytes = ((sb + w + mW - 2) >> 3) + 1;
        std::vector<uint8_t> src = randomBytes(rng, size_t(rowBytes * mH)), inv = src;
        // Inverts every bit, including those outside the pixels read, which do no harm because
        // neither call uses them.
        for (auto& b : inv) b = static_cast<uint8_t>(~b);
        std::vector<uint8_t> set(size_t(mW * mH)), clear(set.size());
        for (size_t i = 0; i < set.size(); ++i) {
          set[i] = rng() % 2 ? 0xFF : 0x00;
          // The same mask in the two encodings: 0xFF selects a pixel for dilation, 0x00 selects it
          // for erosion. They must stay exact complements or the two calls would use different
          // masks.
          clear[i] = static_cast<uint8_t>(~set[i]);
        }
        // Guarantees at least one selected pixel whatever the random draws gave; both encodings
        // have to be changed together.
        set[0] = 0xFF;
        clear[0] = 0x00;
        const int64_t bytes = (w + 7) / 8;
        std::vector<uint8_t> e(static_cast<size_t>(bytes)), d(static_cast<size_t>(bytes));
        erodeRow_1u_C1R(src.data(), rowBytes, sb, e.data(), 0, w, clear.data(), mW, mH);
        dilateRow_1u_C1R(inv.data(), rowBytes, sb, d.data(), 0, w, set.data(), mW, mH);
        // Only the w result pixels are compared. The outputs both start at zero, so spare bits in
        // the last byte, such as the last three for w = 13, would be equal instead of opposite.
        for (int64_t x = 0; x < w; ++x) ASSERT_NE(bit(e.data(), x), bit(d.data(), x)) << w << " " << x;
      }
}

// Border copies: each buffer pixel against the rule, W bits of every row and
// nothing beyond; source bytes read exactly those the rule names.
TEST(OneBitBorderCopy, AgainstRule) {
  std::mt19937 rng(105);
  // Source size, then border widths at the top, left, right and bottom, the bit offset of the
  // first pixel, the border type with its flags, and the constant. Flags 0x10, 0x20, 0x40 and 0x80
  // say that the top, bottom, left and right borders are read from memory.
  struct Case {
    int64_t w, h, t, l, r, b;
    uint32_t sb;
    int32_t border;
    uint8_t value;
  };
  const Case cases[] = {
      {5, 3, 0, 0, 0, 0, 0, BorderReplicate, 0},       // no border at all
      {5, 3, 1, 5, 2, 1, 3, BorderReplicate | 0x40, 0},  // left from memory, offset 3
      {9, 2, 2, 3, 3, 2, 0, BorderReplicate, 0},        // corners replicate
      {9, 2, 2, 3, 3, 2, 7, BorderReplicate | 0x10, 0},
      {9, 2, 2, 3, 3, 2, 1, BorderConst | 0xC0, 1},    // no memory above or below
      {9, 2, 2, 3, 3, 2, 6, BorderConst | 0x10, 128},  // top middle from memory
      {12, 4, 1, 9, 9, 3, 5, BorderInMem, 0},          // the source window
      {1, 1, 3, 4, 4, 3, 2, BorderReplicate, 0},       // one pixel, h = 1
      {20, 3, 0, 0, 11, 0, 4, BorderReplicate | 0x80, 0},
      {20, 3, 2, 17, 0, 2, 0, BorderConst | 0x60, 0},
  };
  for (const Case& c : cases)
    for (bool inMemForm : {true, false}) {
      // The plain form has no in-memory sides, so cases with any such flag go through the
      // in-memory form alone.
      if (!inMemForm && (c.border & 0xF0)) continue;
      // BorderInMem stands for all four sides; other types keep just the flags they carry.
      const uint32_t flags = inMemForm ? (c.border == BorderInMem ? 0xF0u : c.border & 0xF0u) : 0u;
      const int64_t before = (flags & 0x40) ? c.l : 0, after = (flags & 0x80) ? c.r : 0;
      const int64_t above = (flags & 0x10) ? c.t : 0, below = (flags & 0x20) ? c.b : 0;
      // Source memory: exactly the bytes read, behind a guard page.
      const int64_t step = ((c.sb + c.w + after + 7) >> 3) + 2;
      // Bytes needed ahead of the origin, after using the sb pixels already in its first byte.
      // With 5 pixels to the left and sb = 3, two remain and take one byte.
      const int64_t leftBytes = before > c.sb ? (before - c.sb + 7) / 8 : 0;
      const int64_t lastByte = (c.sb + c.w + after - 1) >> 3;
      // The last row stops at its last byte read instead of a full step. The 12x4 case has step 6
      // and 8 rows, giving 1 + 7 * 6 + 3 + 1 = 47 bytes, and its origin lies 7 bytes in.
      oxvtest::GuardedBuffer src(size_t(leftBytes + (above + c.h + below - 1) * step + lastByte + 1));
      for (size_t i = 0; i < src.size(); ++i) src.data()[i] = static_cast<uint8_t>(rng());
      const uint8_t* origin = src.data() + leftBytes + above * step;
      const int64_t W = c.w + c.l + c.r, H = c.h + c.t + c.b;
      const int64_t dstStep = (W + 7) / 8 + 1;
      std::vector<uint8_t> buf = randomBytes(rng, size_t(dstStep * H + 3)), want = buf;
      const bool replicate = (c.border & 0xF) == BorderReplicate;
      for (int64_t d = 0; d < H; ++d)
        for (int64_t p = 0; p < W; ++p) {
          // Position relative to the source origin, negative in the top and left borders.
          int64_t k = d - c.t, x = p - c.l;
          bool v;
          bool constRow = false;
          if ((k < 0 && !(flags & 0x10)) || (k >= c.h && !(flags & 0x20))) {
            // Replication clamps the row and still goes through the column rule, which is how
            // corners get the corner pixel. A constant row is constant over its full width, even
            // above a left border that is read from memory, as in the 0x60 case.
            if (replicate) k = k < 0 ? 0 : c.h - 1;
            else constRow = true;
          }
          if (constRow) {
            v = c.value != 0;
          } else if ((x < 0 && !(flags & 0x40)) || (x >= c.w && !(flags & 0x80))) {
            // Clamps within row k, which may itself be a row above or below the image in memory.
            // With 0x10 set, the top left corner therefore repeats the first pixel of that memory
            // row, not of the image.
            v = replicate ? bit(origin + k * step, c.sb + (x < 0 ? 0 : c.w - 1)) : c.value != 0;
          } else {
            // Counts bits from the start of the buffer so that the index stays non-negative left
            // of the origin. For x = -5 with leftBytes = 1 and sb = 3 in the first row it is 8 + 3
            // - 5 = 6.
            const int64_t at = (leftBytes + (above + k) * step) * 8 + c.sb + x;
            v = bit(src.data(), at);
          }
          const int64_t i = d * dstStep * 8 + p;
          want[size_t(i >> 3)] = static_cast<uint8_t>((want[size_t(i >> 3)] & ~(1 << (i & 7))) | (v << (i & 7)));
        }
      // The calls receive only the top and left widths; right and bottom follow from the
      // difference of the two sizes.
      const ImageSizeL from{c.w, c.h}, to{W, H};
      (inMemForm ? copyBorderInMem_1u_C1R : copyBorder_1u_C1R)(origin, step, c.sb, &from, buf.data(), dstStep,
                                                              &to, c.border, c.value, c.t, c.l);
      EXPECT_EQ(buf, want) << c.w << "x" << c.h << " border " << c.border << " in-memory form " << inMemForm;
    }
}

// The region copy at every pair of offsets and widths around 16, guarded.
TEST(OneBitCopyRegion, Offsets) {
  std::mt19937 rng(103);
  for (int64_t w : {1, 5, 7, 8, 15, 16, 17, 31, 64, 100})
    for (uint32_t sb = 0; sb < 8; ++sb)
      for (uint32_t db = 0; db < 8; ++db) {
        const int64_t h = 3, sStep = ((sb + w + 7) >> 3), dStep = ((db + w + 7) >> 3) + 1;
        // Both buffers end at the byte of the last row's last pixel. For sb = 7 and w = 1 the
        // source is 3 bytes, one per row.
        oxvtest::GuardedBuffer src(size_t((h - 1) * sStep + ((sb + w - 1) >> 3) + 1));
        for (size_t i = 0; i < src.size(); ++i) src.data()[i] = static_cast<uint8_t>(rng());
        oxvtest::GuardedBuffer dst(size_t((h - 1) * dStep + ((db + w - 1) >> 3) + 1));
        for (size_t i = 0; i < dst.size(); ++i) dst.data()[i] = static_cast<uint8_t>(rng());
        std::vector<uint8_t> want(dst.data(), dst.data() + dst.size());
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < w; ++x) {
            const int64_t i = y * dStep * 8 + db + x;
            const bool v = bit(src.data() + y * sStep, sb + x);
            want[size_t(i >> 3)] = static_cast<uint8_t>((want[size_t(i >> 3)] & ~(1 << (i & 7))) | (v << (i & 7)));
          }
        copyRegion_1u_C1R(src.data(), sStep, sb, dst.data(), dStep, db, w, h);
        ASSERT_EQ(std::vector<uint8_t>(dst.data(), dst.data() + dst.size()), want) << w << " " << sb << " " << db;
        // The _L form reduces its offsets itself.
        for (size_t i = 0; i < dst.size(); ++i) dst.data()[i] = static_cast<uint8_t>(~want[i]);
        // Two bytes back and 16 bits on is the same first pixel. The destination was refilled with
        // the inverse of the expected bytes, so a pixel left unwritten fails the check below.
        copyRegion_1u_C1R_L(src.data() - 2, sStep, sb + 16, dst.data(), dStep, db, w, h);
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < w; ++x)
            ASSERT_EQ(bit(dst.data() + y * dStep, db + x), bit(src.data() + y * sStep, sb + x));
      }
}

// Edge columns: nothing for a one-column mask; with the mask as wide as the
// region every pixel but the anchor column is written.
TEST(OneBitEdgeColumns, Coverage) {
  std::mt19937 rng(107);
  for (int32_t mw : {1, 2, 5, 8}) {
    std::vector<uint8_t> mask(size_t(mw) * 2, 1);
    int32_t specSize = 0, bufferSize = 0;
    // The sizes come first, then the memory, then Init; spec points into rec, so rec has to
    // outlive the calls that use it.
    ASSERT_EQ(oxviMorphologyBorderGetSize_1u_C1R({mw, 2}, {mw, 2}, &specSize, &bufferSize), StatusNoError);
    std::vector<uint8_t> rec(static_cast<size_t>(specSize)), buf(static_cast<size_t>(bufferSize));
    ASSERT_EQ(oxviMorphologyBorderInit_1u_C1R({mw, 2}, mask.data(), {mw, 2},
                                              reinterpret_cast<MorphologyBorder1uSpec*>(rec.data()), buf.data()),
              StatusNoError);
    const auto* spec = reinterpret_cast<MorphologyBorder1uSpec*>(rec.data());
    std::vector<uint8_t> src(8, 0xFF), dst(8, 0x00);
    // Dilation of ones: every pixel written becomes 1.
    dilateEdgeColumns_1u_C1R(src.data(), 2, 0, dst.data(), 2, 3, {mw, 3}, spec, 2, BorderReplicate, 0);
    const int32_t ax = (mw - 1) >> 1;
    // The row count passed is 2 although the region is 3 rows tall, so rows 2 and 3 must stay
    // zero. For mw = 5 the anchor is column 2 and columns 0, 1, 3 and 4 are written; for mw = 1
    // the anchor is the only column.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < mw; ++x)
        EXPECT_EQ(bit(dst.data() + 2 * y, 3 + x), (y == 0 || y == 1) && x != ax ? 1 : 0)
            << mw << " " << x << "," << y;
    // rows 0: nothing.
    std::vector<uint8_t> d2(8, 0x00);
    // The region is still 3 rows tall; the row count of 0 alone must stop all writing.
    erodeEdgeColumnsInMem_1u_C1R(src.data(), 2, 0, d2.data(), 2, 0, {mw, 3}, spec, 0, BorderInMem, 0);
    EXPECT_EQ(d2, std::vector<uint8_t>(8, 0x00));
  }
  (void)rng;
}

}  // namespace
