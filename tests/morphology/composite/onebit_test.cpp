// One-bit composite members: check orders, whole calls against a bit-level
// reference (the flat one-bit reference passes of onebit_support.h), every
// destination byte compared, offsets 0 to 15, the mode setter's effect.
// Forced short strips give the bits of the whole-region call.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "../onebit/onebit_support.h"
#include "morphology/morph_adv.h"
#include "oxvcv.h"

namespace {

using onebit::BitPlane;
using onebit::Geometry;
using onebit::Mask;

// The order of these values is relied on: a Kind indexes the name table, the function table,
// Case::expect in CheckOrders and both arrays of oxv::morph::Composite further down. A new or
// moved value has to be matched in all of them.
enum Kind { kOpen, kClose, kTophat, kBlackhat, kGradient };
const char* kindName(Kind k) {
  static const char* n[] = {"open", "close", "tophat", "blackhat", "gradient"};
  return n[k];
}
constexpr Kind kAll[] = {kOpen, kClose, kTophat, kBlackhat, kGradient};

using Fn = StatusCode (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, ImageSize,
                          BorderType, uint8_t, const MorphAdv1uSpec*, uint8_t*);
// Maps a Kind to its public entry point. The five calls share one signature, so each test can loop
// over kinds with a single argument list.
Fn fn(Kind k) {
  static const Fn f[] = {oxviMorphOpenBorder_1u_C1R, oxviMorphCloseBorder_1u_C1R,
                         oxviMorphTophatBorder_1u_C1R, oxviMorphBlackhatBorder_1u_C1R,
                         oxviMorphGradientBorder_1u_C1R};
  return f[k];
}

// Owns the two memory blocks one composite call needs: the spec, filled by the init call, and the
// work buffer. Both must outlive the call that receives their pointers, so callers keep the
// returned unique_ptr until the call is done.
struct Adv1u {
  oxvtest::GuardedBuffer spec, buffer;
  MorphAdv1uSpec* get() { return reinterpret_cast<MorphAdv1uSpec*>(spec.data()); }
};

// Builds a spec and work buffer of exactly the sizes the library reports for this region and mask,
// with no slack. EXPECT is used here because ASSERT needs a function returning void.
std::unique_ptr<Adv1u> makeAdv1u(const Mask& m, ImageSize roi) {
  auto a = std::make_unique<Adv1u>();
  int32_t s = 0, b = 0;
  EXPECT_EQ(oxviMorphAdvGetSize_1u_C1R(roi, {m.w, m.h}, &s, &b), 0);
  a->spec = oxvtest::GuardedBuffer(static_cast<size_t>(s));
  a->buffer = oxvtest::GuardedBuffer(static_cast<size_t>(b));
  EXPECT_EQ(oxviMorphAdvInit_1u_C1R(roi, m.bytes.data(), {m.w, m.h}, a->get(), a->buffer.data()), 0);
  return a;
}

// Turns the mask by 180 degrees and pads an even width or height to the next odd number with zeros
// at the right or bottom. For the 3x2 mask with rows 110 and 001 the result is 3x3 with rows 100,
// 011 and 000. It serves as the reference's second-pass mask in even modes.
Mask turnedPadded(const Mask& m) {
  Mask t{m.w | 1, m.h | 1, std::vector<uint8_t>(static_cast<size_t>((m.w | 1) * (m.h | 1)), 0)};
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) t.bytes[static_cast<size_t>(y * t.w + x)] = m.at(m.w - 1 - x, m.h - 1 - y);
  return t;
}

// The reference pass over a whole plane into a fresh plane (offset 0).
std::vector<bool> pass(const BitPlane& s, const Mask& m, uint32_t bt, uint8_t value, bool dilate) {
  // Pixels are appended row by row, so pixel (x, y) ends up at index y * w + x. The other helpers
  // index the vector the same way. The border value counts merely as zero or nonzero.
  std::vector<bool> out;
  for (int64_t y = 0; y < s.geometry().h; ++y)
    for (int64_t x = 0; x < s.geometry().w; ++x)
      out.push_back(onebit::referencePixel(s, m, x, y, bt, value != 0, dilate));
  return out;
}

// Packs a pass result back into a bit plane so that it can be the input of a second pass. Rows are
// tightly packed at bit offset 0, so nothing of the original surroundings is carried over.
BitPlane planeOf(const std::vector<bool>& px, int64_t w, int64_t h) {
  BitPlane p(Geometry{w, h, (w + 7) / 8, 0, 0, 0, 0, 0});
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) p.set(x, y, px[static_cast<size_t>(y * w + x)]);
  return p;
}

// Computes the expected region bits from plain erosion and dilation passes. Differences of one-bit
// images are written as "a and not b", which gives 1 just where a is set and b is clear.
std::vector<bool> reference(Kind k, const BitPlane& src, const Mask& m, const Mask& secondMask,
                            uint32_t bt, uint8_t value) {
  const int64_t w = src.geometry().w, h = src.geometry().h;
  std::vector<bool> srcPx, out;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) srcPx.push_back(src.get(x, y));
  // The gradient takes both passes from the source with the same mask and border, so secondMask
  // plays no part here and the function returns before the two-pass code.
  if (k == kGradient) {
    const auto d = pass(src, m, bt, value, true), e = pass(src, m, bt, value, false);
    for (size_t i = 0; i < d.size(); ++i) out.push_back(d[i] && !e[i]);
    return out;
  }
  // Opening and top-hat erode and then dilate; closing and black-hat do the reverse. The last
  // argument of pass means "dilate", hence !erodeFirst for the first pass and erodeFirst for the
  // second.
  const bool erodeFirst = k == kOpen || k == kTophat;
  const auto first = pass(src, m, bt, value, !erodeFirst);
  // The intermediate image has no pixels in memory around it, so an in-memory border becomes
  // BorderDefault in the second pass. Otherwise the low four bits alone remain: 0xA1 becomes 1 and
  // 0x105 becomes 5.
  const uint32_t second = bt == BorderInMem ? uint32_t{BorderDefault} : bt & 0xFu;
  const auto result = pass(planeOf(first, w, h), secondMask, second, value, erodeFirst);
  if (k == kOpen || k == kClose) return result;
  // Top-hat keeps source pixels the opening removed; black-hat keeps pixels the closing added.
  for (size_t i = 0; i < result.size(); ++i)
    out.push_back(k == kTophat ? (srcPx[i] && !result[i]) : (result[i] && !srcPx[i]));
  return out;
}

// Runs one public call on random planes and checks it against reference(). The ASSERTs leave just
// this function, so a caller that wants to stop at the first mismatch has to test
// HasFatalFailure() itself.
void compare(Kind k, const Mask& m, int64_t w, int64_t h, int32_t sOff, int32_t dOff, uint32_t bt,
             uint8_t value, std::mt19937& rng, int32_t mode = 0) {
  const int64_t extra = 2;
  // The row length is the bytes touched by offset plus width, rounded up, plus two spare ones.
  // With sOff 13 and w 10 that is (13 + 10 + 7) / 8 = 3, plus 2, so 5 bytes.
  BitPlane src(onebit::sourceGeometry(w, h, (sOff + w + 7) / 8 + extra, sOff, m, bt));
  src.randomise(rng, 0.55);
  // One spare byte per row, filled with random bits like the rest, makes a write past the region's
  // right edge show up in the final comparison.
  BitPlane dst(Geometry{w, h, (dOff + w + 7) / 8 + 1, dOff, 0, 0, 0, 0});
  dst.randomise(rng, 0.5);
  auto adv = makeAdv1u(m, {static_cast<int32_t>(w), static_cast<int32_t>(h)});
  // The mode is stored in the spec, so it has to be set after makeAdv1u has initialised the spec
  // and before the composite call.
  ASSERT_EQ(oxviMorphSetMode(mode, adv->get()), 0);
  // Bit 0 of the mode decides: modes 1 and 5 reuse the mask as given, modes 0 and 4 use the turned
  // one.
  const Mask second = (mode & 1) ? m : turnedPadded(m);
  const auto want = reference(k, src, m, second, bt, value);
  // The snapshot has to be taken before the call, since it supplies the expected value of every
  // bit outside the region.
  const auto before = dst.snapshot();
  ASSERT_EQ(fn(k)(src.origin(), static_cast<int32_t>(src.geometry().step), sOff, dst.origin(),
                  dst.step32(), dOff, {static_cast<int32_t>(w), static_cast<int32_t>(h)},
                  static_cast<BorderType>(bt), value, adv->get(), adv->buffer.data()),
            StatusNoError)
      << kindName(k);
  // Every byte: the region's bits as the reference, every other bit as before.
  BitPlane expect(dst.geometry());
  std::memcpy(expect.bytes(), before.data(), before.size());
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) expect.set(x, y, want[static_cast<size_t>(y * w + x)]);
  ASSERT_EQ(dst.snapshot(), expect.snapshot())
      << kindName(k) << " mask " << m.w << "x" << m.h << " region " << w << "x" << h << " offsets "
      << sOff << "," << dOff << " border 0x" << std::hex << bt << " mode " << mode;
}

}  // namespace

// Several cases break more than one rule at once, so the returned status reveals which check comes
// first. Each refused call must also leave the destination and the work buffer untouched.
TEST(CompositeOneBit, CheckOrders) {
  const Mask m = onebit::fullMask(3, 3);
  struct Case {
    const char* what;
    int32_t sOff, dOff, w, h, step;
    uint32_t bt;
    bool nullSrc, same;
    StatusCode expect[5];
  };
  const StatusCode ok = StatusNoError, n8 = StatusNullPointer, n6 = StatusSizeError,
                   n16 = StatusStepError, n225 = StatusBorderError, ip = StatusInPlaceNotSupported;
  // The expected codes stand in Kind order. With a negative source offset and a one-byte step for
  // 9 pixels, open, top-hat and gradient report the size error, while close and black-hat report
  // the step error. A bad border wins over the shared-image refusal. The gradient alone rejects
  // BorderDefault and 0x106.
  const Case cases[] = {
      {"valid", 0, 0, 9, 3, 4, BorderReplicate, false, false, {ok, ok, ok, ok, ok}},
      {"null source", -1, 0, 0, 0, 0, 0xF3, true, false, {n8, n8, n8, n8, n8}},
      {"negative offset, small step", -1, 0, 9, 3, 1, BorderReplicate, false, false, {n6, n16, n6, n16, n6}},
      {"negative destination offset, width 0", 0, -2, 0, 3, 4, BorderReplicate, false, false, {n6, n6, n6, n6, n6}},
      {"negative offset, bad border", 0, -1, 9, 3, 4, 0xF3, false, false, {n6, n6, n6, n6, n6}},
      {"small step before border", 0, 0, 9, 3, 1, 0xF3, false, false, {n16, n16, n16, n16, n16}},
      {"mirror", 0, 0, 9, 3, 4, BorderMirror, false, false, {n225, n225, n225, n225, n225}},
      {"0xF3", 0, 0, 9, 3, 4, 0xF3, false, false, {n225, n225, n225, n225, n225}},
      {"above 4095", 0, 0, 9, 3, 4, 0x1001, false, false, {n225, n225, n225, n225, n225}},
      {"BorderDefault", 0, 0, 9, 3, 4, BorderDefault, false, false, {ok, ok, ok, ok, n225}},
      {"constant with bit 8", 0, 0, 9, 3, 4, 0x106, false, false, {ok, ok, ok, ok, n225}},
      {"0xF0", 0, 0, 9, 3, 4, BorderInMem, false, false, {ok, ok, ok, ok, ok}},
      {"same image", 0, 0, 9, 3, 4, BorderReplicate, false, true, {ok, ok, ip, ip, ip}},
      {"same image, other offsets", 1, 6, 9, 3, 4, BorderConst, false, true, {ok, ok, ip, ip, ip}},
      {"same image, bad border first", 0, 0, 9, 3, 4, 0xF3, false, true, {n225, n225, n225, n225, n225}},
  };
  for (const Case& c : cases)
    for (Kind k : kAll) {
      // The spec always matches a 9x3 region, even for rows of the table that pass another size,
      // so the refusal comes from the call's own arguments.
      auto adv = makeAdv1u(m, {9, 3});
      std::vector<uint8_t> src(64, 0x0F), dst(64, 0xF0);
      // A known fill makes any write to the work buffer by a refused call visible in the memcmp
      // below.
      std::memset(adv->buffer.data(), 0x3C, adv->buffer.size());
      const std::vector<uint8_t> bufBefore(adv->buffer.data(), adv->buffer.data() + adv->buffer.size());
      // Starting 8 bytes in leaves room for the in-memory border: a 3x3 mask reaches one row (4
      // bytes) up and one pixel to the left.
      uint8_t* s = src.data() + 8;
      uint8_t* d = c.same ? s : dst.data();
      const std::vector<uint8_t> dstBefore = c.same ? src : dst;
      const StatusCode got = fn(k)(c.nullSrc ? nullptr : s, c.step, c.sOff, d, c.step, c.dOff, {c.w, c.h},
                                   static_cast<BorderType>(c.bt), 1, adv->get(), adv->buffer.data());
      EXPECT_EQ(got, c.expect[k]) << c.what << " " << kindName(k);
      if (got != ok) {
        EXPECT_EQ(c.same ? src : dst, dstBefore) << c.what << " " << kindName(k);
        EXPECT_EQ(std::memcmp(bufBefore.data(), adv->buffer.data(), bufBefore.size()), 0) << c.what;
      }
    }
}

// Crosses masks, regions, borders and offset pairs for all five kinds. The masks include
// asymmetric, even-sized and all-zero ones, and some regions are smaller than the mask, so the
// border supplies much of the input.
TEST(CompositeOneBit, AgainstReference) {
  std::mt19937 rng(21);
  const Mask masks[] = {onebit::fullMask(3, 3), onebit::fullMask(1, 1),
                        Mask{3, 3, {1, 1, 0, 0, 1, 0, 0, 0, 1}}, Mask{2, 2, {1, 0, 0, 1}},
                        Mask{4, 3, {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1}}, onebit::fullMask(5, 1),
                        Mask{3, 2, {0, 0, 0, 0, 0, 0}}, onebit::fullMask(1, 4)};
  const uint32_t borders[] = {BorderReplicate, BorderConst, BorderDefault, 0x11, 0xF6, BorderInMem, 0xA1, 0x105};
  const int32_t offsets[][2] = {{0, 0}, {3, 5}, {13, 3}, {7, 8}, {0, 15}, {5, 11}};
  const ImageSize regions[] = {{1, 1}, {2, 1}, {10, 3}, {17, 5}, {40, 2}, {3, 7}};
  for (const Mask& m : masks)
    for (ImageSize r : regions)
      for (uint32_t bt : borders)
        for (const auto& off : offsets)
          for (Kind k : kAll) {
            // The gradient answers these borders with StatusBorderError, as CheckOrders pins down,
            // and compare() insists on StatusNoError.
            if (k == kGradient && (bt > 255 || (bt & 0xF) == BorderDefault)) continue;
            compare(k, m, r.width, r.height, off[0], off[1], bt, static_cast<uint8_t>(rng() & 3), rng);
            if (HasFatalFailure()) return;
          }
}

// The second pass follows the mode: odd modes use the mask as given.
TEST(CompositeOneBit, ModeChoosesTheSecondMask) {
  std::mt19937 rng(5);
  // This mask differs from its own 180-degree turn. With a symmetric one, odd and even modes would
  // give equal bits and the test could not tell them apart.
  const Mask m{3, 2, {1, 1, 0, 0, 0, 1}};
  for (int32_t mode : {0, 1, 4, 5})
    for (Kind k : kAll) compare(k, m, 21, 6, 2, 9, BorderReplicate, 0, rng, mode);
}

// Wide rows: the difference loops over many whole bytes, both offsets moving.
TEST(CompositeOneBit, WideRows) {
  // With destination offset 1, a width of 255 ends exactly on a byte boundary (256 bits), while
  // 513 runs two bits into a 65th byte. Source offset 6 keeps the two images out of step within
  // their bytes.
  std::mt19937 rng(8);
  for (int64_t w : {255, 513})
    for (Kind k : kAll) compare(k, onebit::fullMask(3, 3), w, 3, 6, 1, BorderReplicate, 0, rng);
}

// The gradient's eroded image lies at the destination's offset within its
// byte (dstBitOffset & 7): destination offsets of several bytes keep the
// eroded rows inside the work buffer (exactly the reported size, guarded).
TEST(CompositeOneBit, GradientLargeDestinationOffsets) {
  // For example, 517 is 64 whole bytes plus 5 bits, so 517 & 7 = 5, and 1000 is 125 whole bytes
  // with no bits left over.
  std::mt19937 rng(13);
  for (int32_t dOff : {8, 9, 15, 64, 517, 1000})
    for (const Mask& m : {onebit::fullMask(1, 1), onebit::fullMask(3, 3)})
      for (ImageSize r : {ImageSize{10, 3}, ImageSize{1, 1}, ImageSize{33, 2}})
        compare(kGradient, m, r.width, r.height, 3, dOff, BorderReplicate, 0, rng);
}

namespace {

// Forced short strips (rows 1: four mask heights) against the whole call:
// every destination byte, offsets of every class, sides in memory.
void compareStrips(Kind k, const Mask& m, int64_t w, int64_t h, int32_t sOff, int32_t dOff,
                   uint32_t bt, uint8_t value, std::mt19937& rng) {
  BitPlane src(onebit::sourceGeometry(w, h, (sOff + w + 7) / 8 + 2, sOff, m, bt));
  src.randomise(rng, 0.55);
  const Geometry dg{w, h, (dOff + w + 7) / 8 + 1, dOff, 0, 0, 0, 0};
  // Both destinations start from the same random bytes, so the snapshots can be compared whole,
  // including bits outside the region.
  BitPlane whole(dg), strips(dg);
  whole.randomise(rng, 0.5);
  std::memcpy(strips.bytes(), whole.bytes(), static_cast<size_t>(whole.size()));
  // Each call gets its own spec and work buffer, so neither run can pick up state left by the
  // other.
  auto aw = makeAdv1u(m, {static_cast<int32_t>(w), static_cast<int32_t>(h)});
  auto as = makeAdv1u(m, {static_cast<int32_t>(w), static_cast<int32_t>(h)});
  const ImageSize roi{static_cast<int32_t>(w), static_cast<int32_t>(h)};
  const auto step = static_cast<int32_t>(src.geometry().step);
  ASSERT_EQ(fn(k)(src.origin(), step, sOff, whole.origin(), whole.step32(), dOff, roi,
                  static_cast<BorderType>(bt), value, aw->get(), aw->buffer.data()),
            StatusNoError);
  const oxv::morph::Composite c[] = {oxv::morph::Composite::Open, oxv::morph::Composite::Close,
                                     oxv::morph::Composite::Tophat,
                                     oxv::morph::Composite::Blackhat,
                                     oxv::morph::Composite::Gradient};
  // The final argument 1 is what forces the short strips; the other arguments repeat the whole
  // call.
  ASSERT_EQ(oxv::morph::composite1u(c[k], src.origin(), step, sOff, strips.origin(),
                                    strips.step32(), dOff, roi, bt, value, as->get(),
                                    as->buffer.data(), 1),
            StatusNoError);
  ASSERT_EQ(strips.snapshot(), whole.snapshot())
      << kindName(k) << " mask " << m.w << "x" << m.h << " region " << w << "x" << h
      << " offsets " << sOff << "," << dOff << " border 0x" << std::hex << bt;
}

}  // namespace

TEST(CompositeOneBit, StripsSameBitsAsWholeRegion) {
  std::mt19937 rng(31);
  struct Case {
    Mask m;
    int64_t w, h;
  };
  // Each height exceeds four mask heights (30 against 12, 41 against 12, 70 against 28, 35 against
  // 16), so every case needs more than one strip, and none divides evenly.
  const Case cases[] = {{onebit::fullMask(3, 3), 37, 30},
                        {Mask{4, 3, {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1}}, 21, 41},
                        {onebit::fullMask(5, 7), 19, 70},
                        {onebit::fullMask(1, 4), 9, 35}};
  const uint32_t borders[] = {BorderReplicate, BorderConst, BorderDefault, 0x11, 0x26, 0xF6,
                              BorderInMem, 0xA1, 0x105};
  const int32_t offsets[][2] = {{0, 0}, {3, 5}, {13, 3}};
  for (const Case& c : cases)
    for (uint32_t bt : borders)
      for (const auto& off : offsets)
        for (Kind k : kAll) {
          if (k == kGradient && (bt > 255 || (bt & 0xF) == BorderDefault)) continue;
          compareStrips(k, c.m, c.w, c.h, off[0], off[1], bt, static_cast<uint8_t>(rng() & 1), rng);
          if (HasFatalFailure()) return;
        }
}

// The destination two rows below the source in one plane: forced strips give
// the whole call's status and plane bytes (openings and closings run whole;
// the others refuse and write nothing).
TEST(CompositeOneBit, StripsSharedPlaneSameAsWholeCall) {
  // All 15 mask pixels must be set for an erosion to keep a pixel. OR-ing four random bytes leaves
  // a bit clear about once in 16, so roughly 38 percent of such windows are full.
  const Mask m = onebit::fullMask(3, 5);
  // Five bytes hold 40 bits, enough for destination offset 4 plus 30 pixels. The plane has h + 2
  // rows, so the destination, shifted down by two, still fits.
  const int32_t w = 30, h = 48, step = 5;
  const oxv::morph::Composite c[] = {oxv::morph::Composite::Open, oxv::morph::Composite::Close,
                                     oxv::morph::Composite::Tophat,
                                     oxv::morph::Composite::Blackhat,
                                     oxv::morph::Composite::Gradient};
  for (Kind k : kAll) {
    // Reseeding inside the loop gives each kind the same starting plane.
    std::mt19937 rng(4);
    std::vector<uint8_t> a(static_cast<size_t>((h + 2) * step));
    // Mostly set bits, so that erosions keep some.
    for (uint8_t& v : a) v = static_cast<uint8_t>(rng() | rng() | rng() | rng());
    // The copy is made before either call, because both calls write into the plane they read from.
    std::vector<uint8_t> b = a;
    auto aw = makeAdv1u(m, {w, h});
    auto as = makeAdv1u(m, {w, h});
    const StatusCode whole = fn(k)(a.data(), step, 1, a.data() + 2 * step, step, 4, {w, h},
                                   BorderReplicate, 0, aw->get(), aw->buffer.data());
    const StatusCode strips =
        oxv::morph::composite1u(c[k], b.data(), step, 1, b.data() + 2 * step, step, 4, {w, h},
                                BorderReplicate, 0, as->get(), as->buffer.data(), 1);
    EXPECT_EQ(strips, whole) << kindName(k);
    EXPECT_EQ(whole, k == kOpen || k == kClose ? StatusNoError : StatusInPlaceNotSupported)
        << kindName(k);
    // Compares the entire plane, so source rows overwritten through the overlap must agree as
    // well.
    EXPECT_EQ(a, b) << kindName(k);
  }
}
