// One-bit opening and closing with 64-bit sizes: whole calls against the
// two-pass reference on unpacked pixels (OR and AND are the maximum and
// minimum of 0 and 1), every source and destination bit offset class, sides
// in memory and first-pass sides (the source start moved back by bits), the
// one-bit composer's own tests, and forced short strips against whole calls
// (every composition; the destination's bits beside the region kept).
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "composite64_support.h"
#include "morphology/morph_composite_l.h"
#include "morphology/morph_composite_l_hats.h"

namespace {

using namespace ctest;

// A one-bit plane: W x H region pixels with margins of readable pixels, the
// region's first pixel at bit `bitOffset` of region(); the last row ends at a
// guard page.
class BitWindow {
 public:
  // lead_ leaves at least one whole byte in front of the left margin. With left margin 1, bit
  // offset 3, W = 13 and right margin 1, lead_ is (1 + 7) / 8 + 1 = 2, rowBytes_ is 2 + (3 + 13 +
  // 1 + 7) / 8 = 5, and step_ is max(5, 13) + extraStep.
  BitWindow(int64_t W, int64_t H, int32_t bitOffset, Margins g, int64_t extraStep)
      : W_(W), H_(H), off_(bitOffset), g_(g) {
    lead_ = (g.left + 7) / 8 + 1;
    rowBytes_ = lead_ + (bitOffset + W + g.right + 7) / 8;
    // The composites test steps against the width in pixels.
    step_ = std::max(rowBytes_, W) + extraStep;
    const int64_t rows = g.top + H + g.bottom;
    // The last row gets rowBytes_ bytes and no step padding; a full step there would let reads
    // past the right margin of the bottom row go unnoticed.
    buf_ = GuardedBuffer(static_cast<size_t>((rows - 1) * step_ + rowBytes_));
  }
  // Points at the byte that bit offsets count from, not at the first pixel's byte: with offset 13,
  // pixel (0, 0) is bit 5 of the byte after it. The offset must therefore be passed along with
  // this pointer.
  uint8_t* region() { return buf_.data() + g_.top * step_ + lead_; }
  int64_t step() const { return step_; }
  int32_t bitOffset() const { return off_; }
  // Bit index of pixel (x, y) from the start of the plane's memory.
  int64_t bitIndex(int64_t x, int64_t y) const {
    // Negative x and y address the margins; lead_ and g_.top keep the index from going below zero
    // there.
    return (g_.top + y) * step_ * 8 + lead_ * 8 + off_ + x;
  }
  bool get(int64_t x, int64_t y) const {
    const int64_t bit = bitIndex(x, y);
    // Pixels fill a byte from its lowest bit upwards: bit index 13 is byte 1, shifted right by 5.
    return (buf_.data()[bit >> 3] >> (bit & 7)) & 1;
  }
  // Rewrites one bit and keeps the other seven, so pixels can be set in any order. There is no
  // bounds check; callers must keep the index inside the buffer.
  void set(int64_t x, int64_t y, bool v) {
    const int64_t bit = bitIndex(x, y);
    uint8_t& b = buf_.data()[bit >> 3];
    b = static_cast<uint8_t>(v ? b | (1u << (bit & 7)) : b & ~(1u << (bit & 7)));
  }
  // Copies the whole plane with margins and step padding, so comparing two such copies also
  // catches a write outside the region.
  std::vector<uint8_t> bytes() const {
    return std::vector<uint8_t>(buf_.data(), buf_.data() + buf_.size());
  }

 private:
  int64_t W_, H_;
  int32_t off_;
  Margins g_;
  int64_t lead_ = 0, rowBytes_ = 0, step_ = 0;
  GuardedBuffer buf_;
};

// Calls the public function of each composition. The border word is cast as it is, so tests can
// pass combined words and words that must be refused. Gradient is the default branch: a new
// composition without its own case would run as a gradient.
StatusCode run1u(Composition c, const uint8_t* s, int64_t ss, int32_t so, uint8_t* d, int64_t ds,
                 int32_t dof, const ImageSizeL* roi, uint32_t border, const uint8_t* value,
                 const MorphSpecL* spec, uint8_t* buf) {
  const BorderType b = static_cast<BorderType>(border);
  switch (c) {
    case kOpen: return oxviMorphOpen_1u_C1R_L(s, ss, so, d, ds, dof, roi, b, value, spec, buf);
    case kClose: return oxviMorphClose_1u_C1R_L(s, ss, so, d, ds, dof, roi, b, value, spec, buf);
    case kTophat: return oxviMorphTophat_1u_C1R_L(s, ss, so, d, ds, dof, roi, b, value, spec, buf);
    case kBlackhat:
      return oxviMorphBlackhat_1u_C1R_L(s, ss, so, d, ds, dof, roi, b, value, spec, buf);
    default: return oxviMorphGradient_1u_C1R_L(s, ss, so, d, ds, dof, roi, b, value, spec, buf);
  }
}

// Runs one call on packed bits and compares it with the reference computed on the same pixels held
// as bytes. The seed fixes both the pixels and the destination's starting bits, so a failing case
// can be repeated from the values it was called with.
void checkOneBit(Composition comp, const Mask& m, ImageSizeL roi, uint32_t border, int32_t so,
                 int32_t dof, uint8_t value, uint32_t seed, int mode = 0) {
  SCOPED_TRACE(testing::Message() << compositionName(comp) << " " << m.name << " " << roi.width
                                  << "x" << roi.height << " border 0x" << std::hex << border
                                  << std::dec << " offsets " << so << "/" << dof << " mode "
                                  << mode);
  const Sides sides = sidesOf(border);
  const Margins g = sourceMargins(m, sides);
  std::mt19937 rng(seed);
  // The pixels as bytes 0/1 with the same margins, and the packed source.
  Window<uint8_t> pixels(roi.width, roi.height, 1, g.left, g.right, g.top, g.bottom);
  // Two pixels out of three are 1 on average, margins included, so that erosion does not clear
  // nearly everything.
  pixels.fillAll([&](int64_t, int64_t, int) { return (rng() % 3) != 0 ? 1 : 0; });
  BitWindow src(roi.width, roi.height, so, g, 2);
  for (int64_t y = -g.top; y < roi.height + g.bottom; ++y)
    for (int64_t x = -g.left; x < roi.width + g.right; ++x) src.set(x, y, pixels.at(x, y, 0));
  // No margins here, so lead_ is 1. The loop below also fills bits on both sides of the region and
  // needs its size test because the last row has no padding: with width 13 and offset 2 that row
  // holds bits 0 to 15, while x = 14 would be bit 16.
  BitWindow dst(roi.width, roi.height, dof, Margins{}, 3);
  // Bits around the region in the destination bytes: a pattern to keep.
  for (int64_t y = 0; y < roi.height; ++y)
    for (int64_t x = -dof; x < roi.width + 8; ++x)
      if (dst.bitIndex(x, y) >> 3 < static_cast<int64_t>(dst.bytes().size()))
        dst.set(x, y, (rng() & 1) != 0);
  // Taken before the call. Only the region's bits are replaced further down, so every other bit
  // must come back as it was.
  std::vector<uint8_t> expected = dst.bytes();
  const Composite c = makeComposite(roi, m, DataType1u, 1);
  // The mode is stored in the spec, so it has to be set before the call that reads it; the
  // reference gets the same number as an argument.
  if (mode != 0) ASSERT_EQ(oxviMorphSetMode_L(mode, c.get()), StatusNoError);
  ASSERT_EQ(run1u(comp, src.region(), src.step(), so, dst.region(), dst.step(), dof, &roi, border,
                  &value, c.get(), c.work()),
            StatusNoError);
  // The library gets the raw byte and the reference gets 0 or 1: 100 and 200 must both act as a
  // border pixel of 1.
  const uint8_t bit = value != 0 ? 1 : 0;
  // With all four sides in memory, a word such as 0xF0 or 0xF2 is compared as kind 5, while low
  // digits 1 and 6 stay as they are. All other words use their low digit directly.
  const uint32_t kind = sides.memory == 0xF0 && (border & 0xF) != 1 && (border & 0xF) != 6
                            ? 5
                            : border & 0xF;
  const std::vector<uint8_t> want =
      expectedOf<uint8_t>(pixels, m, comp, static_cast<int>(kind), sides, &bit, mode);
  for (int64_t y = 0; y < roi.height; ++y)
    for (int64_t x = 0; x < roi.width; ++x) {
      const int64_t b = dst.bitIndex(x, y);
      const bool v = want[static_cast<size_t>(y * roi.width + x)] != 0;
      expected[b >> 3] = static_cast<uint8_t>(v ? expected[b >> 3] | (1u << (b & 7))
                                                : expected[b >> 3] & ~(1u << (b & 7)));
    }
  // One comparison covers the result, the neighbouring bits in shared bytes and the padding
  // between rows.
  EXPECT_EQ(dst.bytes(), expected);
}

// Full rectangles look the same when mirrored, so they cannot show a swapped direction; 110,
// corner2x2 and 4x3 can. The 1x1 mask has a window of a single pixel.
std::vector<Mask> masks1u() {
  return {mtest::rectMask(3, 3), mtest::maskFrom("110", {"110"}),
          mtest::maskFrom("corner2x2", {"11", "10"}), mtest::maskFrom("4x3", {"1001", "0110", "0011"}),
          mtest::maskFrom("1x1", {"1"}), mtest::randomMask(9, 3, 11, 0.6),
          mtest::rectMask(17, 1)};
}

TEST(OneBitOpenCloseL, AgainstReference) {
  // The widths go from less than a byte to 70 pixels, which is more than 64 bits and touches at
  // least nine bytes at any offset.
  const ImageSizeL regions[] = {{1, 1}, {5, 3}, {13, 4}, {29, 2}, {70, 3}};
  const uint32_t borders[] = {0x01, 0x05, 0x06, 0xF0, 0xF2, 0x41, 0x85, 0x36,
                              0x401, 0x805, 0x106, 0xC01, 0x4C5, 0xF01};
  // Pairs of source and destination offsets: equal, only one of them shifted, and source above or
  // below destination. In {13, 2} the source offset is above 7, so the first pixel lies a byte
  // further on.
  const int32_t offsets[][2] = {{0, 0}, {3, 0}, {0, 5}, {7, 7}, {13, 2}, {1, 6}};
  uint32_t seed = 1;
  for (const Mask& m : masks1u())
    for (const ImageSizeL& roi : regions)
      for (const uint32_t border : borders)
        for (const auto& off : offsets)
          for (const Composition comp : {kOpen, kClose}) {
            // The value cycles through 0, 100 and 200. Each border takes 12 seeds, a multiple of
            // 3, so every border meets zero and nonzero values for both compositions.
            checkOneBit(comp, m, roi, border, off[0], off[1], static_cast<uint8_t>(seed % 3 * 100),
                        seed);
            ++seed;
          }
}

// The one-bit composer's tests: steps against the width itself, bit offsets
// refused by the passes (or before a moved start), BorderMirror refused.
// Top-hat, black-hat and gradient: the same geometries, modes 0 and 5.
TEST(OneBitOpenCloseL, HatsAndGradientAgainstReference) {
  const ImageSizeL regions[] = {{4, 1}, {13, 4}, {70, 3}};
  const uint32_t borders[] = {0x01, 0x05, 0x06, 0xF0, 0x41, 0x805, 0xC01, 0x105};
  const int32_t offsets[][2] = {{0, 0}, {5, 0}, {3, 6}, {13, 9}};
  uint32_t seed = 7;
  for (const Mask& m : masks1u())
    for (const ImageSizeL& roi : regions)
      for (const uint32_t border : borders)
        for (const auto& off : offsets)
          for (const Composition comp : {kTophat, kBlackhat, kGradient})
            for (const int mode : {0, 5}) {
              // The seed starts odd and goes up by one per mode, so mode 0 runs with border value
              // 1 and mode 5 with 0.
              checkOneBit(comp, m, roi, border, off[0], off[1], static_cast<uint8_t>(seed % 2),
                          seed, mode);
              ++seed;
            }
}

// Several rows break two rules at once; the status wanted then tells which test runs first. Moving
// a test in the library can change these results even when each single test stays correct.
TEST(OneBitOpenCloseL, CheckOrder) {
  const Mask m = mtest::rectMask(3, 3);
  const ImageSizeL roi{20, 3};
  const Composite c = makeComposite(roi, m, DataType1u, 1);
  // Calls start at byte 64 of 256. With step 40 the three rows begin at 64, 104 and 144 and take 3
  // bytes each, which leaves room on both sides.
  std::vector<uint8_t> src(256, 0xF0), dst(256, 0x0F);
  const uint8_t one = 1;
  struct Row {
    const char* what;
    int64_t srcStep, dstStep;
    int32_t so, dof;
    uint32_t border;
    bool nullValue;
    StatusCode want;
  };
  // The region is 20 pixels wide, or 3 bytes. Step 19 would hold the bytes and is still refused,
  // while 20 is accepted. In the row with step 3 and no value, both are wrong and the missing
  // value is reported.
  const Row rows[] = {
      {"step between (w + 7) / 8 and w - 1", 19, 40, 0, 0, 1, false, StatusStepError},
      {"destination step of the width passes", 40, 20, 0, 0, 1, false, StatusNoError},
      {"const without a value", 40, 40, 0, 0, 6, true, StatusNullPointer},
      {"null value before the step", 3, 40, 0, 0, 6, true, StatusNullPointer},
      {"mirror refused by the pass", 40, 40, 0, 0, 3, false, StatusBorderError},
      {"mirror with a first-pass side", 40, 40, 0, 0, 0x403, false, StatusBorderError},
      {"negative source offset", 40, 40, -1, 0, 1, false, StatusSizeError},
      {"negative offset with the left side in memory", 40, 40, -1, 0, 0x41, false, StatusSizeError},
      {"negative destination offset", 40, 40, 0, -3, 1, false, StatusSizeError},
      {"border before the offset", 40, 40, -1, 0, 0x1001, false, StatusBorderError},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const Composition comp : {kOpen, kClose}) {
      // Refill before each call: the accepted row writes to dst, and the check for an untouched
      // destination would otherwise fail in a later row.
      std::fill(dst.begin(), dst.end(), 0x0F);
      EXPECT_EQ(run1u(comp, src.data() + 64, r.srcStep, r.so, dst.data() + 64, r.dstStep, r.dof,
                      &roi, r.border, r.nullValue ? nullptr : &one, c.get(), c.work()),
                r.want);
      if (r.want != StatusNoError) EXPECT_EQ(dst, std::vector<uint8_t>(256, 0x0F));
    }
  }
  // Gradient: its own table (steps against the bytes, mirror refused by the
  // gradient itself); hats: the opening's tests, then shared bytes.
  const Row gradientRows[] = {
      {"gradient: step of the bytes passes", 3, 3, 0, 0, 1, false, StatusNoError},
      {"gradient: step below the bytes", 2, 3, 0, 0, 1, false, StatusStepError},
      {"gradient: negative offset before a missing value", 40, 40, -1, 0, 6, true,
       StatusSizeError},
      {"gradient: missing value before the step", 1, 40, 0, 0, 6, true, StatusNullPointer},
      {"gradient: mirror", 40, 40, 0, 0, 3, false, StatusBorderError},
      {"gradient: 0xF3", 40, 40, 0, 0, 0xF3, false, StatusBorderError},
      {"gradient: 0xF2 refused by the dilation pass", 40, 40, 8, 8, 0xF2, false,
       StatusBorderError},
      {"gradient: above 4095", 40, 40, 0, 0, 0x1001, false, StatusBorderError},
  };
  // Here 3 bytes, (20 + 7) / 8, are enough as a step and 2 are not, unlike the opening and closing
  // above, which need 20.
  for (const Row& r : gradientRows) {
    SCOPED_TRACE(r.what);
    std::fill(dst.begin(), dst.end(), 0x0F);
    EXPECT_EQ(run1u(kGradient, src.data() + 64, r.srcStep, r.so, dst.data() + 64, r.dstStep,
                    r.dof, &roi, r.border, r.nullValue ? nullptr : &one, c.get(), c.work()),
              r.want);
    if (r.want != StatusNoError) EXPECT_EQ(dst, std::vector<uint8_t>(256, 0x0F));
  }
  // Every pointer is null and the steps are 1, yet the size status is wanted: for these three
  // compositions the 2^31 - 1 width is tested before nulls and steps.
  const ImageSizeL wide{0x7FFFFFFF, 1};
  for (const Composition comp : {kTophat, kBlackhat, kGradient}) {
    SCOPED_TRACE(compositionName(comp));
    EXPECT_EQ(run1u(comp, nullptr, 1, 0, nullptr, 1, 0, &wide, 1, nullptr, nullptr, nullptr),
              StatusSizeTooLarge);
    std::fill(dst.begin(), dst.end(), 0x0F);
    // Source bits 0..19 and destination bits 20..39 of one row share a byte.
    EXPECT_EQ(run1u(comp, dst.data() + 64, 40, 0, dst.data() + 64, 40, 20, &roi, 1, nullptr,
                    c.get(), c.work()),
              StatusInPlaceNotSupported);
    EXPECT_EQ(dst, std::vector<uint8_t>(256, 0x0F));
  }
  // Opening and closing must refuse a missing region size and a missing work buffer. The null
  // border value is no error here, since border 1 needs none.
  EXPECT_EQ(run1u(kOpen, src.data(), 40, 0, dst.data(), 40, 0, nullptr, 1, nullptr, c.get(),
                  c.work()),
            StatusNullPointer);
  EXPECT_EQ(run1u(kClose, src.data(), 40, 0, dst.data(), 40, 0, &roi, 1, nullptr, c.get(),
                  nullptr),
            StatusNullPointer);
}

// ---- strips ---------------------------------------------------------------------------
StatusCode strip1u(Composition c, const uint8_t* s, int64_t ss, int32_t so, uint8_t* d,
                   int64_t ds, int32_t dof, const ImageSizeL* roi, uint32_t border,
                   const uint8_t* value, const Composite& comp, int64_t rows) {
  namespace om = oxv::morph;
  switch (c) {
    case kOpen:
      return om::composeTwoOps_1u_L(s, ss, so, d, ds, dof, *roi, border, value, comp.get(),
                                    comp.work(), oxviErode_1u_C1R_L, oxviDilate_1u_C1R_L, rows);
    case kClose:
      return om::composeTwoOps_1u_L(s, ss, so, d, ds, dof, *roi, border, value, comp.get(),
                                    comp.work(), oxviDilate_1u_C1R_L, oxviErode_1u_C1R_L, rows);
    case kTophat:
      return om::hatCore_1u(true, s, ss, so, d, ds, dof, roi, border, value, comp.get(),
                            comp.work(), oxviErode_1u_C1R_L, oxviDilate_1u_C1R_L, rows);
    case kBlackhat:
      return om::hatCore_1u(false, s, ss, so, d, ds, dof, roi, border, value, comp.get(),
                            comp.work(), oxviDilate_1u_C1R_L, oxviErode_1u_C1R_L, rows);
    default:
      return om::gradientCore_1u(s, ss, so, d, ds, dof, roi, border, value, comp.get(),
                                 comp.work(), rows);
  }
}

// Runs the same source once through the public call and once with forced rows, then compares all
// bytes. No reference is involved, so this shows only that both ways agree; the tests above check
// the pixels themselves.
void compareStrips1u(Composition comp, const Mask& m, ImageSizeL roi, uint32_t border,
                     int32_t so, int32_t dof, int64_t rows, uint32_t seed) {
  SCOPED_TRACE(testing::Message() << compositionName(comp) << " " << m.name << " " << roi.width
                                  << "x" << roi.height << " border 0x" << std::hex << border
                                  << std::dec << " offsets " << so << "/" << dof << " rows "
                                  << rows);
  const Margins g = sourceMargins(m, sidesOf(border));
  std::mt19937 rng(seed);
  BitWindow src(roi.width, roi.height, so, g, 1);
  for (int64_t y = -g.top; y < roi.height + g.bottom; ++y)
    for (int64_t x = -g.left; x < roi.width + g.right; ++x) src.set(x, y, (rng() % 3) != 0);
  // Both planes have the same geometry and get the same random bits around the region. Different
  // starting bits would fail the final comparison even with equal results.
  BitWindow whole(roi.width, roi.height, dof, Margins{}, 2), strips(roi.width, roi.height, dof,
                                                                    Margins{}, 2);
  for (int64_t y = 0; y < roi.height; ++y)
    for (int64_t x = -dof; x < roi.width + 8; ++x)
      if (whole.bitIndex(x, y) >> 3 < static_cast<int64_t>(whole.bytes().size())) {
        const bool v = (rng() & 1) != 0;
        whole.set(x, y, v);
        strips.set(x, y, v);
      }
  // Each run gets its own spec and work buffer, so the second cannot depend on anything the first
  // left there.
  const Composite cw = makeComposite(roi, m, DataType1u, 1);
  const Composite cs = makeComposite(roi, m, DataType1u, 1);
  const uint8_t value = static_cast<uint8_t>(seed & 1);
  ASSERT_EQ(run1u(comp, src.region(), src.step(), so, whole.region(), whole.step(), dof, &roi,
                  border, &value, cw.get(), cw.work()),
            StatusNoError);
  ASSERT_EQ(strip1u(comp, src.region(), src.step(), so, strips.region(), strips.step(), dof, &roi,
                    border, &value, cs, rows),
            StatusNoError);
  EXPECT_EQ(strips.bytes(), whole.bytes());
}

TEST(OneBitStripsL, SameBitsAsWholeRegion) {
  struct Case {
    Mask mask;
    ImageSizeL roi;
    int64_t rows;
  };
  // With one row per strip, the masks of several rows need source rows outside the strip. In the
  // third case 31 is not a multiple of 13, so equal strips of 13 rows cannot cover the region.
  const Case cases[] = {
      {mtest::rectMask(3, 3), {37, 29}, 1},
      {mtest::maskFrom("4x3", {"1001", "0110", "0011"}), {21, 40}, 1},
      {mtest::randomMask(9, 3, 11, 0.6), {70, 31}, 13},
      {mtest::rectMask(5, 7), {19, 75}, 1},
  };
  // The low digit is the kind, the next the sides in memory, the third the first-pass sides: 0x4C5
  // is kind 5 with memory bits 0xC0 and first-pass bit 0x400.
  const uint32_t borders[] = {0x01, 0x05, 0x06, 0xF0, 0x11, 0x26, 0x41, 0x85, 0xF1, 0x101, 0x805, 0x4C5};
  const int32_t offsets[][2] = {{0, 0}, {3, 5}, {13, 2}};
  uint32_t seed = 7;
  for (const Case& c : cases)
    for (const uint32_t border : borders)
      for (const auto& off : offsets)
        for (Composition comp : {kOpen, kClose, kTophat, kBlackhat, kGradient}) {
          compareStrips1u(comp, c.mask, c.roi, border, off[0], off[1], c.rows, seed++);
          // An ASSERT leaves only the helper, so the loops have to stop here themselves.
          // Mismatched bytes come from an EXPECT and do not end the sweep.
          if (::testing::Test::HasFatalFailure()) return;
        }
}

}  // namespace
