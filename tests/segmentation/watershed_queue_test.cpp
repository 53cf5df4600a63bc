// Watershed of 8u sources: the size queries, the argument checks and the
// choice of mode, and the queue mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "watershed_test_util.h"

using wstest::Api;
using wstest::Image;

namespace {

// ---- size queries -------------------------------------------------------------

int64_t distanceTerm(int64_t w, int64_t h, int64_t e) {
  // A plane row holds e * w bytes rounded up to a multiple of 32, so 17 labels of 2 bytes take 64.
  // The factor 6 * h + 2 agrees with the planes of Fixture in the distance test: four bytes of
  // cost, one of state and one of mark per cell, with two extra rows of marks. Its h + 2 row flags
  // are part of h + 66.
  const int64_t a = (e * w + 31) / 32 * 32;
  return (6 * h + 2) * a + h + 66;
}
int64_t queueTerm(int64_t w, int64_t h, int64_t e) {
  // Sixteen bytes a pixel, plus one label per cell of the region widened by one cell on each side,
  // plus 48. For 1 x 1 with 16-bit labels this is 16 + 18 + 48 = 82.
  return 16 * w * h + (w + 2) * (h + 2) * e + 48;
}

// The query takes no mode or norm, so the one size it reports has to serve both modes: it is the
// larger of the two terms. Narrow regions are ruled by the distance term, because its rows are
// rounded up (1 x 1000: 193130 against 22060 with 16-bit labels), and large ones by the queue
// term.
TEST(WatershedSize, WorkedAndLarger) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {16, 1}, {17, 1}, {100, 100}, {640, 480}, {1, 1000}};
  for (const auto& s : sizes) {
    for (int e : {2, 1}) {
      const int64_t want = std::max(distanceTerm(s[0], s[1], e), queueTerm(s[0], s[1], e));
      // Starting from -1 makes a query that returns success without writing its output fail the
      // comparison below.
      int32_t n = -1;
      const ImageSize roi{s[0], s[1]};
      ASSERT_EQ(e == 2 ? Api<uint16_t>::size(roi, &n) : Api<uint8_t>::size(roi, &n),
                StatusNoError);
      EXPECT_EQ(n, want) << s[0] << "x" << s[1] << " e" << e;
    }
  }
  int32_t n = 0;
  ASSERT_EQ(Api<uint16_t>::size({1, 1}, &n), StatusNoError);
  // 8 * 32 + 67: a row of one label rounds up to 32 bytes for either label size, which is why the
  // 8-bit query gives the same number.
  EXPECT_EQ(n, 323);
  ASSERT_EQ(Api<uint8_t>::size({1, 1}, &n), StatusNoError);
  EXPECT_EQ(n, 323);
  // 17 x 1: 2 x 17 rounds up to 64 for 16-bit markers.
  ASSERT_EQ(Api<uint16_t>::size({17, 1}, &n), StatusNoError);
  EXPECT_EQ(n, 8 * 64 + 67);
  // Large regions: about 18 and 17 bytes a pixel.
  ASSERT_EQ(Api<uint16_t>::size({1000, 1000}, &n), StatusNoError);
  // The queue term wins here: 18008056 bytes against 12101098 for the distance term, whose rows
  // are 2016 bytes.
  EXPECT_EQ(n, 16000000 + 1002 * 1002 * 2 + 48);
  ASSERT_EQ(Api<uint8_t>::size({1000, 1000}, &n), StatusNoError);
  EXPECT_EQ(n, 16000000 + 1002 * 1002 + 48);
}

// Refused queries must leave the output alone: n keeps 77 through all the failing calls and is
// checked once after them.
TEST(WatershedSize, ErrorsAndLimits) {
  for (int e : {2, 1}) {
    const auto q = [&](ImageSize r, int32_t* n) {
      return e == 2 ? Api<uint16_t>::size(r, n) : Api<uint8_t>::size(r, n);
    };
    int32_t n = 77;
    EXPECT_EQ(q({0, 0}, nullptr), StatusNullPointer);  // null before size
    EXPECT_EQ(q({0, 5}, &n), StatusSizeError);
    EXPECT_EQ(q({5, -1}, &n), StatusSizeError);
    // 16 bytes for each of 400 million pixels is 6.4e9, far past the largest int32_t the output
    // can hold.
    EXPECT_EQ(q({20000, 20000}, &n), StatusSizeTooLarge);
    EXPECT_EQ(q({0x7FFFFFFF, 1}, &n), StatusSizeTooLarge);
    EXPECT_EQ(q({1, 0x7FFFFFFF}, &n), StatusSizeTooLarge);
    // Here 16 * w * h is about 2 to the 66th, so a plain int64_t product would overflow and could
    // pass for a small size. The sides have to be bounded before such a product is trusted.
    EXPECT_EQ(q({0x7FFFFFFF, 0x7FFFFFFF}, &n), StatusSizeTooLarge);  // beyond 64 bits
    EXPECT_EQ(n, 77);
    // The edge: the largest height of width 1000 still sized, one more refused.
    const int64_t per = 16 * 1000 + (1000 + 2) * e;
    // The queue term solved for h: per is its growth for one more row, and the constants 48 and 2
    // * (1000 + 2) * e are taken off the limit first. For 16-bit labels per is 18004 and hmax is
    // 119277. The loop below would lower hmax if the distance term were the larger one; at this
    // width it grows by only 12097 a row.
    int64_t hmax = (0x7FFFFFFF - 48 - 2 * (1000 + 2) * e) / per;
    while (std::max(queueTerm(1000, hmax, e), distanceTerm(1000, hmax, e)) > 0x7FFFFFFF) --hmax;
    EXPECT_EQ(q({1000, static_cast<int>(hmax)}, &n), StatusNoError);
    EXPECT_EQ(n, std::max(queueTerm(1000, hmax, e), distanceTerm(1000, hmax, e)));
    EXPECT_EQ(q({1000, static_cast<int>(hmax + 1)}, &n), StatusSizeTooLarge);
  }
}

// ---- checks and dispatch -------------------------------------------------------

template <typename L>
void checkTable() {
  // Steps are counted in bytes, so the smallest valid marker step is w * kE.
  constexpr int kE = sizeof(L);
  const int w = 5, h = 3;
  // Both planes are 64 elements wide, not w, so that the "wide steps" case stays inside them. The
  // 4096 bytes of buf cover the 709 that a 5 x 3 region needs with either label size.
  std::vector<uint8_t> src(64 * h, 0);
  std::vector<L> mk(64 * h, 0);
  std::vector<uint8_t> buf(4096, 0);
  mk[0] = 1;
  // Several rows are wrong in more than one way, and the expected code tells which check comes
  // first: null pointers, then size, then steps, then flag and norm. "step before flag", for
  // example, also has norm 7 and flag 0 but must report the step. Keep those extra faults when
  // editing a row, or it stops testing the order.
  struct Case {
    const char* what;
    bool nullSrc, nullMk, nullBuf;
    int w, h, srcStep, mkStep, norm, flag;
    StatusCode want;
  } cases[] = {
      {"null src", true, false, false, w, h, w, w * kE, 0, 1, StatusNullPointer},
      {"null marker", false, true, false, w, h, w, w * kE, 0, 1, StatusNullPointer},
      {"null buffer before size", false, false, true, 0, 0, 0, 0, 9, 0, StatusNullPointer},
      {"width 0", false, false, false, 0, h, w, w * kE, 0, 1, StatusSizeError},
      {"height 0 before step", false, false, false, w, 0, 0, 0, 0, 1, StatusSizeError},
      {"src step", false, false, false, w, h, w - 1, w * kE, 0, 1, StatusStepError},
      {"marker step", false, false, false, w, h, w, w * kE - 1, 0, 1, StatusStepError},
      {"negative step", false, false, false, w, h, -w, w * kE, 0, 1, StatusStepError},
      {"step before flag", false, false, false, w, h, w - 1, w * kE, 7, 0, StatusStepError},
      {"flag 0", false, false, false, w, h, w, w * kE, 0, 0, StatusBadArgument},
      {"border bits only", false, false, false, w, h, w, w * kE, 0, 0xC0, StatusBadArgument},
      {"queue norm 2", false, false, false, w, h, w, w * kE, 2, 0x3, StatusBadArgument},
      {"queue norm -1", false, false, false, w, h, w, w * kE, -1, 0x1, StatusBadArgument},
      {"distance norm 4", false, false, false, w, h, w, w * kE, 4, 0x2, StatusBadArgument},
      {"distance norm -1", false, false, false, w, h, w, w * kE, -1, 0x2, StatusBadArgument},
      {"queue norm 0", false, false, false, w, h, w, w * kE, 0, 0x1, StatusNoError},
      {"queue norm 1 with 0x2", false, false, false, w, h, w, w * kE, 1, 0x3, StatusNoError},
      {"distance norm 3", false, false, false, w, h, w, w * kE, 3, 0xC2, StatusNoError},
      {"distance norm 2", false, false, false, w, h, w, w * kE, 2, 0x2, StatusNoError},
      {"other bits ignored", false, false, false, w, h, w, w * kE, 0, 0x7F02, StatusNoError},
      {"wide steps", false, false, false, w, h, 64, 64 * kE, 1, 0x1, StatusNoError},
  };
  for (const Case& c : cases) {
    // Successful cases write labels into mk, so the copy is put back after each case and the next
    // one starts again from the single marker. The same copy shows that a refused call changed no
    // label.
    std::vector<L> before = mk;
    const StatusCode st = Api<L>::run(c.nullSrc ? nullptr : src.data(), c.srcStep,
                                      c.nullMk ? nullptr : mk.data(), c.mkStep, {c.w, c.h},
                                      c.norm, c.flag, c.nullBuf ? nullptr : buf.data());
    EXPECT_EQ(st, c.want) << c.what;
    if (st != StatusNoError) EXPECT_EQ(mk, before) << c.what;
    mk = before;
  }
  if (kE == 2) {
    // An odd 16-bit marker step; the 8-bit export takes any step.
    EXPECT_EQ(Api<L>::run(src.data(), w, mk.data(), 2 * w + 1, {w, h}, 0, 1, buf.data()),
              StatusStepAlignmentError);
    // Norm 9 and flag 0 are invalid too, so this fixes the alignment check ahead of the argument
    // check. The step of 11 bytes is above the minimum of 10 and is refused only for being odd.
    EXPECT_EQ(Api<L>::run(src.data(), w, mk.data(), 2 * w + 1, {w, h}, 9, 0, buf.data()),
              StatusStepAlignmentError);
  } else {
    EXPECT_EQ(Api<L>::run(src.data(), w, mk.data(), w + 1, {w, h}, 0, 1, buf.data()),
              StatusNoError);
  }
  // Regions no buffer can describe: after the family's codes.
  EXPECT_EQ(Api<L>::run(src.data(), 0x7FFFFFFF, mk.data(), 0x7FFFFFFE, {20000, 20000}, 9, 1,
                        buf.data()),
            StatusBadArgument);
  // Same call as above but with a valid norm, so the size limit is reached only after the norm has
  // been accepted. The marker step is even to get past the 16-bit alignment check. The planes
  // really hold 192 elements, so the call has to return before it touches any pixel.
  EXPECT_EQ(Api<L>::run(src.data(), 0x7FFFFFFF, mk.data(), 0x7FFFFFFE, {20000, 20000}, 1, 1,
                        buf.data()),
            StatusSizeTooLarge);
}

TEST(WatershedChecks, OrderAndDispatch16u) { checkTable<uint16_t>(); }
TEST(WatershedChecks, OrderAndDispatch8u) { checkTable<uint8_t>(); }

// 0x3 runs queue mode: the queue result, not the distance one.
TEST(WatershedChecks, QueueBitWins) {
  // Source 0 5 9 4 0, markers 1 0 0 0 2: queue 1 1 2 2 2.
  const Image im{5, 1, {0, 5, 9, 4, 0}, {1, 0, 0, 0, 2}};
  // The right front enters at level 4 and the left one at 5, so the right one is served first and
  // claims the peak. Only that middle pixel differs between the two modes, which is what makes
  // this image tell them apart.
  EXPECT_EQ(wstest::asInts(wstest::run<uint16_t>(im, 1, 0x3)),
            (std::vector<int>{1, 1, 2, 2, 2}));
  // Distance mode: the peak's cost is 9 << 23 from either side, and the
  // right front's offer is not lower, so the left front's label stays.
  EXPECT_EQ(wstest::asInts(wstest::run<uint16_t>(im, 1, 0x2)),
            (std::vector<int>{1, 1, 1, 2, 2}));
}

// Shared memory: the work buffer may not overlap the planes; distance mode
// may not run on a source sharing bytes with the markers, queue mode gives
// the bytes of separate planes.
TEST(WatershedChecks, SharedMemory) {
  std::mt19937 rng(7);
  const Image im = wstest::randomImage(rng, 9, 7, 4, 5, 20);
  std::vector<uint8_t> plane(im.w * im.h);
  for (int i = 0; i < im.w * im.h; ++i) plane[i] = static_cast<uint8_t>(im.markers[i]);
  Image same = im;
  // The reference gets the marker bytes as a source plane of its own, so it shows what the shared
  // call must produce although its labels overwrite its source.
  for (int i = 0; i < im.w * im.h; ++i) same.src[i] = plane[i];
  int32_t bytes = 0;
  ASSERT_EQ(Api<uint8_t>::size({im.w, im.h}, &bytes), StatusNoError);
  std::vector<uint8_t> buf(bytes);
  for (int flag : {0x1, 0x41, 0x81}) {
    std::vector<uint8_t> p = plane;
    ASSERT_EQ(oxviSegmentWatershed_8u_C1IR(p.data(), im.w, p.data(), im.w, {im.w, im.h}, 0, flag,
                                           buf.data()),
              StatusNoError);
    EXPECT_EQ(wstest::asInts(p), wstest::queueReference(same, 0, flag, 255)) << flag;
  }
  std::vector<uint8_t> p = plane;
  EXPECT_EQ(oxviSegmentWatershed_8u_C1IR(p.data(), im.w, p.data(), im.w, {im.w, im.h}, 1, 0x2,
                                         buf.data()),
            StatusInPlaceNotSupported);
  // A source row overlapping the last marker row by one byte.
  std::vector<uint8_t> big(2 * im.w * im.h);
  // The source starts at byte 62 of big, the last of the 63 marker bytes, and still ends inside
  // big.
  EXPECT_EQ(oxviSegmentWatershed_8u_C1IR(big.data() + im.w * (im.h - 1) * 1 + im.w - 1, im.w,
                                         big.data(), im.w, {im.w, im.h}, 1, 0x42, buf.data()),
            StatusInPlaceNotSupported);
  // One byte further on the planes only touch, and the call is accepted. This pair of calls pins
  // the overlap test to the exact byte.
  EXPECT_EQ(oxviSegmentWatershed_8u_C1IR(big.data() + im.w * im.h, im.w, big.data(), im.w,
                                         {im.w, im.h}, 1, 0x42, buf.data()),
            StatusNoError);
  // The buffer over the markers or the source: both modes.
  std::vector<uint8_t> wide(bytes + 4 * im.w * im.h);
  // The markers begin on the last byte of the reported size, 1481 for this region. The queue term
  // alone is 1155, so the refusal with flag 0x1 shows that the whole reported size counts as the
  // buffer, not just the share of the chosen mode.
  for (int flag : {0x1, 0x2}) {
    EXPECT_EQ(oxviSegmentWatershed_8u_C1IR(plane.data(), im.w, wide.data() + bytes - 1, im.w,
                                           {im.w, im.h}, 1, flag, wide.data()),
              StatusInPlaceNotSupported);
    EXPECT_EQ(oxviSegmentWatershed_8u_C1IR(wide.data() + 5, im.w, p.data(), im.w, {im.w, im.h}, 1,
                                           flag, wide.data()),
              StatusInPlaceNotSupported);
  }
}

// ---- queue mode: the worked images ---------------------------------------------

constexpr int B = -1;  // the border value of the marker type

// Ties go to the front queued first: in "flat" both fronts are two steps from the middle pixel,
// and the marker that comes first in the row gets it. In the "touching" rows a marker itself turns
// into border, which shows that markers are not exempt in this mode. A marker that already holds
// the border value spreads like any other label.
TEST(WatershedQueue, WorkedImages) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<int> src, markers;
    int norm, flag;
    std::vector<int> want;
  } cases[] = {
      {"no markers", 3, 2, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}, 1, 0x41, {0, 0, 0, 0, 0, 0}},
      {"flat", 5, 1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 2}, 1, 0x1, {1, 1, 1, 2, 2}},
      {"flat norm 0", 5, 1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 2}, 0, 0x1, {1, 1, 1, 2, 2}},
      {"flat border", 5, 1, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 2}, 1, 0x41, {1, 1, B, 2, 2}},
      {"ridge", 5, 1, {0, 5, 9, 4, 0}, {1, 0, 0, 0, 2}, 1, 0x1, {1, 1, 2, 2, 2}},
      {"ridge border", 5, 1, {0, 5, 9, 4, 0}, {1, 0, 0, 0, 2}, 1, 0x41, {1, 1, B, 2, 2}},
      {"touching 0x41", 2, 1, {0, 0}, {1, 2}, 1, 0x41, {B, 2}},
      {"touching 0x81", 2, 1, {0, 0}, {1, 2}, 0, 0x81, {B, 2}},
      {"border marker spreads", 3, 1, {0, 0, 0}, {B, 0, 0}, 1, 0x1, {B, B, B}},
      {"border marker 0x41", 3, 1, {0, 0, 0}, {B, 0, 0}, 0, 0x41, {B, B, B}},
      {"diagonal 0x41", 2, 2, {0, 0, 0, 0}, {1, 0, 0, 2}, 1, 0x41, {1, B, B, 2}},
      {"diagonal 0x81", 2, 2, {0, 0, 0, 0}, {1, 0, 0, 2}, 1, 0x81, {B, 2, 2, 2}},
      {"diagonal 0xC1", 2, 2, {0, 0, 0, 0}, {1, 0, 0, 2}, 1, 0xC1, {B, 2, 2, 2}},
      {"diagonal norm 0", 2, 2, {0, 0, 0, 0}, {1, 0, 0, 2}, 0, 0x1, {1, 1, 1, 2}},
      {"3x2 0x41", 3, 2, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 2, 0}, 1, 0x41, {1, B, 2, B, 2, 2}},
      {"3x2 0xC1", 3, 2, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 2, 0}, 1, 0xC1, {B, 2, 2, 2, 2, 2}},
      {"corners norm 0 0x41", 3, 3, std::vector<int>(9, 0), {1, 0, 0, 0, 0, 0, 0, 0, 2}, 0, 0x41,
       {1, 1, 1, 1, 1, B, 1, B, 2}},
      {"corners norm 0 0x81", 3, 3, std::vector<int>(9, 0), {1, 0, 0, 0, 0, 0, 0, 0, 2}, 0, 0x81,
       {1, 1, 1, 1, B, B, 1, B, 2}},
      {"corners norm 1 0x81", 3, 3, std::vector<int>(9, 0), {1, 0, 0, 0, 0, 0, 0, 0, 2}, 1, 0x81,
       {1, 1, 1, 1, B, B, 1, B, 2}},
      // A pixel below the current level is queued at the current level: the
      // right front crosses the level-0 pixels at level 5, before the 9.
      {"below the level", 6, 1, {0, 9, 0, 0, 5, 0}, {1, 0, 0, 0, 0, 2}, 1, 0x1,
       {1, 1, 2, 2, 2, 2}},
      // The one-pixel region.
      {"1x1", 1, 1, {7}, {3}, 0, 0xC1, {3}},
      {"1x1 empty", 1, 1, {7}, {0}, 1, 0x41, {0}},
  };
  for (const Case& c : cases) {
    for (int e : {2, 1}) {
      // The tables write the border as -1 because its real value depends on the label type. It is
      // replaced in markers and expected labels alike, so one table serves both exports.
      const int b = e == 2 ? 0xFFFF : 0xFF;
      Image im{c.w, c.h, c.src, c.markers};
      for (int& v : im.markers) v = v == B ? b : v;
      std::vector<int> want = c.want;
      for (int& v : want) v = v == B ? b : v;
      for (int pad : {0, 3}) {
        const std::vector<int> got = e == 2 ? wstest::asInts(wstest::run<uint16_t>(im, c.norm, c.flag, pad))
                                            : wstest::asInts(wstest::run<uint8_t>(im, c.norm, c.flag, pad));
        EXPECT_EQ(got, want) << c.what << " e" << e << " pad " << pad;
      }
      // The reference is held to the same hand-worked labels, since the random test below has
      // nothing else to compare with.
      EXPECT_EQ(wstest::queueReference(im, c.norm, c.flag, b), want) << "reference " << c.what;
    }
  }
}

// Random images against the plain reference: every norm and label rule,
// odd sizes, wide steps with canaries, buffers of exactly the reported size.
template <typename L>
void randomAgainstReference(uint32_t seed) {
  // The fixed seed makes failures repeatable. All images draw from this one generator, so adding
  // or reordering sizes changes the images that follow.
  std::mt19937 rng(seed);
  const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 5}, {13, 9}, {31, 17}, {64, 3}};
  int n = 0;
  for (const auto& s : sizes)
    for (int levels : {1, 3, 256})
      for (int seeds : {1, 3, 12}) {
        // One level gives a flat image where queue order alone decides, while 256 levels leave few
        // ties and let the level order decide.
        const Image im = wstest::randomImage(rng, s[0], s[1], levels, seeds, seeds < 4 ? 3 : 200);
        for (int norm : {0, 1})
          for (int flag : {0x1, 0x41, 0x81, 0xC1, 0x3}) {
            const std::vector<int> want = wstest::queueReference(im, norm, flag, Api<L>::kB);
            // The pad runs through 0, 5, 10. Each image takes ten runs, one more than a multiple
            // of three, so a given norm and flag meets all three pads over three successive
            // images.
            const int pad = (n++ % 3) * 5;
            EXPECT_EQ(wstest::asInts(wstest::run<L>(im, norm, flag, pad)), want)
                << s[0] << "x" << s[1] << " levels " << levels << " norm " << norm << " flag "
                << flag;
          }
      }
}

TEST(WatershedQueue, RandomAgainstReference16u) { randomAgainstReference<uint16_t>(50); }
TEST(WatershedQueue, RandomAgainstReference8u) { randomAgainstReference<uint8_t>(51); }

// Without border bits every pixel whose least bottleneck comes from one
// label alone takes that label; pixels joined to no marker keep 0.
TEST(WatershedQueue, BottleneckLabels) {
  std::mt19937 rng(52);
  for (int round = 0; round < 12; ++round) {
    const Image im = wstest::randomImage(rng, 23 + round, 19, 6, 6, 6);
    for (int norm : {0, 1}) {
      const std::vector<int> got = wstest::asInts(wstest::run<uint16_t>(im, norm, 0x1));
      // The neighbourhood has to match the norm, 8 neighbours for norm 0 and 4 for norm 1, because
      // a diagonal step can open a lower path than straight steps allow.
      const std::vector<int> unique = wstest::uniqueBottleneckLabel(im, norm == 0 ? 8 : 4);
      for (size_t i = 0; i < got.size(); ++i) {
        // Pixels that several labels reach at the same least bottleneck are passed over, since
        // there the queue order picks the label.
        if (unique[i] > 0) EXPECT_EQ(got[i], unique[i]) << "pixel " << i;
        // A rectangle is connected even by straight steps, and no border pixels are made with flag
        // 0x1, so a single marker is enough to label it all.
        EXPECT_NE(got[i], 0);  // every marker image here reaches everything
      }
    }
  }
}

}  // namespace
