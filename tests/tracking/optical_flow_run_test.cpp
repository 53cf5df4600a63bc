// Pyramidal Lucas-Kanade run exports: checks and their order, the level
// split, the outputs of every outcome, accuracy on shifted textures for 8u,
// 16u and 32f, states of exactly the reported size, and OpenCV as a peer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "guarded.h"
#include "optical_flow_fixture.h"
#include "oxvcv.h"
#include "tracking/optical_flow.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>
#endif

using namespace oxvtest;
using namespace oxvtest::flow;

namespace {

// Displacement in level-0 pixels between the two images of a shifted pair, so a point that starts
// at x = 40.3 should end near 41.67. Both parts are fractional, and landing on the nearest whole
// pixel would miss the 0.05 tolerance of trackShift.
constexpr float kShiftX = 1.37f, kShiftY = -0.82f;

// Walks row by row from margin up to, but not including, size minus margin: 160 x 120 with margin
// 20 and step 13 gives 10 columns and 7 rows, 70 points. The offsets 0.25 and 0.6 put the points
// between pixels, so their windows need interpolation in both directions.
std::vector<ImagePointF> gridPoints(int32_t w, int32_t h, int32_t margin, int32_t stepPx) {
  std::vector<ImagePointF> pts;
  for (int y = margin; y < h - margin; y += stepPx)
    for (int x = margin; x < w - margin; x += stepPx)
      pts.push_back({static_cast<float>(x) + 0.25f, static_cast<float>(y) + 0.6f});
  return pts;
}

// ---- checks --------------------------------------------------------------------------------

struct RunFixture {
  // Members initialise in the order they are declared, so the images must stay above the pyramids
  // built from them, and prev above next, which copies it.
  Image<uint8_t> i1 = texture8u(64, 48, 0, 0), i2 = texture8u(64, 48, 0.5f, 0.25f);
  Pyramid<uint8_t> p1{i1, 2}, p2{i2, 2};
  State state{DataType8u, {64, 48}, 7};
  std::vector<ImagePointF> prev{{20.5f, 20.5f}, {30, 25}}, next = prev;
  // Marks that a finished run does not leave here: a status lies between 0 and maxLev + 1, and an
  // error is not negative. The parenthesised form matters, since braces would make a list holding
  // 2 and 99 instead of two copies of 99.
  std::vector<int8_t> status = std::vector<int8_t>(2, 99);
  std::vector<float> error = std::vector<float>(2, -1.0f);
};

// Each case damages an otherwise matching set of arguments, and the expected code tells which
// check spoke first. Rows with two bad values show the order: a count of 0 (size) together with
// maxIter 0 (bad argument) must give StatusSizeError.
TEST(OpticalFlowRun, CheckOrder) {
  using Mutate = void (*)(RunFixture&, const PyramidRecord*&, const PyramidRecord*&,
                          OpticalFlowPyrLKState*&, int32_t&, int32_t&, int32_t&, int32_t&, float&,
                          ImagePointF*&, int8_t*&, float*&);
  struct Case {
    const char* what;
    Mutate m;
    StatusCode want;
  };
// Shared lambda header of the table rows. The pointers are reference parameters, so setting a to
// nullptr changes the argument of the call, while writing through f changes the record or the
// state behind it.
#define M [](RunFixture & f, const PyramidRecord*& a, const PyramidRecord*& b, \
             OpticalFlowPyrLKState*& st, int32_t& n, int32_t& win, int32_t& lev, int32_t& it, \
             float& t, ImagePointF*& next, int8_t*& status, float*& err)
#define UNUSED (void)f, (void)a, (void)b, (void)st, (void)n, (void)win, (void)lev, (void)it, \
               (void)t, (void)next, (void)status, (void)err
  // The record edits sit at different levels, and they count because the baseline maxLev of 2 puts
  // levels 0 to 2 in use. A step of 31 bytes is one short of level 1's row of 32.
  const Case cases[] = {
      {"null pyr1 beats a zero count", M { UNUSED; a = nullptr; n = 0; }, StatusNullPointer},
      {"null state", M { UNUSED; st = nullptr; }, StatusNullPointer},
      {"null error", M { UNUSED; err = nullptr; win = 0; }, StatusNullPointer},
      {"count 0 beats maxIter 0", M { UNUSED; n = 0; it = 0; }, StatusSizeError},
      {"window unlike the state's", M { UNUSED; win = 9; }, StatusSizeError},
      {"window 0", M { UNUSED; win = 0; lev = -1; }, StatusSizeError},
      {"maxLev -1", M { UNUSED; lev = -1; }, StatusBadArgument},
      {"maxIter 0", M { UNUSED; it = 0; }, StatusBadArgument},
      {"threshold -1", M { UNUSED; t = -1.0f; }, StatusBadArgument},
      {"threshold NaN", M { UNUSED; t = std::nanf(""); }, StatusBadArgument},
      {"16u state beats maxLev", M { UNUSED; f.state.st->dataType = DataType16u; lev = 5; },
       StatusDataTypeError},
      {"maxLev above the records", M { UNUSED; lev = 3; }, StatusBadArgument},
      {"maxLev above the second record", M { UNUSED; f.p2.rec->level = 1; }, StatusBadArgument},
      {"null level image beats a size", M { UNUSED; f.p2.rec->pImage[2] = nullptr;
                                            f.p1.rec->pRoi[0].width = 0; }, StatusNullPointer},
      {"size 0 beats a step", M { UNUSED; f.p1.rec->pRoi[1].height = 0; f.p1.rec->pStep[0] = 1; },
       StatusSizeError},
      {"second size unlike the first", M { UNUSED; f.p2.rec->pRoi[2].width += 1; },
       StatusSizeError},
      {"step below the row", M { UNUSED; f.p2.rec->pStep[1] = 31; }, StatusStepError},
      {"outputs over the points", M { UNUSED; next = const_cast<ImagePointF*>(f.prev.data()); },
       StatusInPlaceNotSupported},
      {"status over the errors", M { UNUSED; status = reinterpret_cast<int8_t*>(err) + 1; },
       StatusInPlaceNotSupported},
  };
#undef M
#undef UNUSED
  for (const Case& c : cases) {
    // A new fixture per row, because rows write into the state and the records, and that damage
    // must not reach the next row.
    RunFixture f;
    const PyramidRecord* a = f.p1.rec;
    const PyramidRecord* b = f.p2.rec;
    OpticalFlowPyrLKState* st = f.state.st;
    // Baseline that agrees with the fixture: two points, the state's window of 7 and the pyramids'
    // top level 2. What a row changes is then the sole reason for a refusal.
    int32_t n = 2, win = 7, lev = 2, it = 10;
    float t = 0.01f;
    ImagePointF* next = f.next.data();
    int8_t* status = f.status.data();
    float* err = f.error.data();
    c.m(f, a, b, st, n, win, lev, it, t, next, status, err);
    const std::vector<ImagePointF> before = f.next;
    EXPECT_EQ(oxviOpticalFlowPyrLK_8u_C1R(a, b, f.prev.data(), next, status, err, n, win, lev, it,
                                          t, st),
              c.want)
        << c.what;
    // A refused call must leave the outputs as they were, so the marks from the fixture are still
    // expected.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(f.status[i], 99) << c.what;
      EXPECT_EQ(f.error[i], -1.0f) << c.what;
      EXPECT_EQ(f.next[i].x, before[i].x) << c.what;
    }
  }
  // Misaligned steps (-108) for the wider types, and threshold 0 accepted.
  Image<float> f1 = textureF(40, 30, 0, 0);
  Pyramid<float> q1(f1, 1), q2(f1, 1);
  State s32(DataType32f, {40, 30}, 5);
  ImagePointF pr{20, 15}, nx{20, 15};
  int8_t stt = 0;
  float e = 0;
  // Two more bytes leave the level 1 step long enough for its row but no longer a multiple of the
  // 4-byte element, so alignment is what fails, and only when level 1 is in use.
  q2.rec->pStep[1] += 2;
  EXPECT_EQ(oxviOpticalFlowPyrLK_32f_C1R(q1.rec, q2.rec, &pr, &nx, &stt, &e, 1, 5, 1, 5, 0.0f,
                                         s32.st),
            StatusStepAlignmentError);
  EXPECT_EQ(oxviOpticalFlowPyrLK_32f_C1R(q1.rec, q2.rec, &pr, &nx, &stt, &e, 1, 5, 0, 5, 0.0f,
                                         s32.st),
            StatusNoError);  // level 1 not used
  EXPECT_EQ(oxviOpticalFlowPyrLK_16u_C1R(q1.rec, q2.rec, &pr, &nx, &stt, &e, 1, 5, 0, 5, 0.0f,
                                         s32.st),
            StatusDataTypeError);
}

// ---- accuracy ------------------------------------------------------------------------------

template <typename T>
struct ShiftedPair {
  Image<T> a, b;
};

// The 16u pair goes through 8u and is multiplied by 257, which maps 255 to 65535. It therefore
// carries the same quantisation as the 8u pair, and its errors come out 257 times as large.
template <typename T>
ShiftedPair<T> shiftedPair(int32_t w, int32_t h) {
  const Image<float> fa = textureF(w, h, 0, 0), fb = textureF(w, h, kShiftX, kShiftY);
  if constexpr (std::is_same_v<T, float>) return {fa, fb};
  else if constexpr (std::is_same_v<T, uint8_t>)
    return {convertImage<uint8_t>(fa, 1.0), convertImage<uint8_t>(fb, 1.0)};
  else
    return {convertImage<uint16_t>(convertImage<uint8_t>(fa, 1.0), 257.0),
            convertImage<uint16_t>(convertImage<uint8_t>(fb, 1.0), 257.0)};
}

// Tracks the grid on a 160 x 120 pair, starting from zero motion, and checks each point against
// the known shift itself. Callers vary the level count, the state size and the hint, and use the
// returned positions to compare runs.
template <typename T>
std::vector<ImagePointF> trackShift(int32_t maxLev, ImageSize stateRoi, int32_t hint = 0,
                                    std::vector<int8_t>* statusOut = nullptr,
                                    std::vector<float>* errorOut = nullptr) {
  const int32_t w = 160, h = 120;
  const ShiftedPair<T> pair = shiftedPair<T>(w, h);
  Pyramid<T> p1(pair.a, 3), p2(pair.b, 3);
  State st(typeOf<T>(), stateRoi, 15, hint);
  // Margin 20 keeps the window of 15, which reaches 7 pixels from its centre, inside level 0 even
  // after the shift: 20.25 - 7 is 13.25.
  const std::vector<ImagePointF> prev = gridPoints(w, h, 20, 13);
  std::vector<ImagePointF> next = prev;
  std::vector<int8_t> status(prev.size(), -9);
  std::vector<float> error(prev.size(), -1.0f);
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot stand
  // in a function that returns one.
  EXPECT_EQ(
      flowcall::track<T>(p1.rec, p2.rec, prev.data(), next.data(), status.data(), error.data(),
                         static_cast<int32_t>(prev.size()), 15, maxLev, 30, 0.01f, st.st),
      StatusNoError);
  for (size_t i = 0; i < prev.size(); ++i) {
    EXPECT_EQ(status[i], 0) << i;
    EXPECT_NEAR(next[i].x, prev[i].x + kShiftX, 0.05f) << "level " << maxLev << " point " << i;
    EXPECT_NEAR(next[i].y, prev[i].y + kShiftY, 0.05f) << "level " << maxLev << " point " << i;
    EXPECT_GE(error[i], 0.0f);
    // The error is in grey levels, so its limit grows with the pixel scale: 3 for 8u and 32f, 3 *
    // 257 = 771 for 16u.
    EXPECT_LT(error[i], 3.0f * (std::is_same_v<T, uint16_t> ? 257.0f : 1.0f));
  }
  if (statusOut) *statusOut = status;
  if (errorOut) *errorOut = error;
  return next;
}

TEST(OpticalFlowRun, TracksAKnownShiftAtEveryLevelCount) {
  for (int32_t maxLev = 0; maxLev <= 3; ++maxLev) {
    // State of level 0's size: levels 1.. level-major, level 0 point-major;
    // a tiny state: all point-major; a big one: all level-major.
    for (ImageSize roi : {ImageSize{160, 120}, ImageSize{1, 1}, ImageSize{200, 130}}) {
      SCOPED_TRACE(testing::Message() << "maxLev " << maxLev << " state " << roi.width);
      const auto a = trackShift<uint8_t>(maxLev, roi);
      const auto b = trackShift<uint16_t>(maxLev, roi);
      const auto c = trackShift<float>(maxLev, roi);
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 0.05f);
        EXPECT_NEAR(a[i].y, c[i].y, 0.05f);
        EXPECT_NEAR(b[i].x, c[i].x, 0.05f);
      }
    }
  }
}

// The runs differ in the hint only (0 and 7), and the comparison is exact: a hint that led to
// another order of rounding would show.
TEST(OpticalFlowRun, HintDoesNotMatter) {
  std::vector<int8_t> s0, s1;
  std::vector<float> e0, e1;
  const auto a = trackShift<uint8_t>(2, {160, 120}, 0, &s0, &e0);
  const auto b = trackShift<uint8_t>(2, {160, 120}, 7, &s1, &e1);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x);
    EXPECT_EQ(a[i].y, b[i].y);
    EXPECT_EQ(e0[i], e1[i]);
  }
}

// ---- outcomes ------------------------------------------------------------------------------

template <typename T>
void outcomesFor(ImageSize stateRoi) {
  // Levels 0..3 of 96 x 72; level 2 of both pyramids is flat, so a point
  // tracked at level 3 is lost (singular) at level 2.
  const ShiftedPair<T> pair = shiftedPair<T>(96, 72);
  // The pyramids are built before level 2 is flattened, so level 3 still carries the texture and a
  // point can be tracked there first.
  Pyramid<T> p1(pair.a, 3), p2(pair.b, 3);
  for (auto* p : {&p1, &p2})
    for (auto& v : p->levels[2].px) v = static_cast<T>(100);
  State st(typeOf<T>(), stateRoi, 9);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<ImagePointF> prev = {{40.3f, 30.7f}, {nan, 30.0f}, {50.0f, 40.0f}, {45.0f, 35.0f}};
  std::vector<ImagePointF> next = {{40.3f, 30.7f}, {41.0f, 31.0f}, {50.0f, nan}, {5000.7f, -77.1f}};
  std::vector<int8_t> status(4, 55);
  std::vector<float> error(4, -1.0f);
  ASSERT_EQ(flowcall::track<T>(p1.rec, p2.rec, prev.data(), next.data(), status.data(),
                               error.data(), 4, 9, 3, 20, 0.01f, st.st),
            StatusNoError);
  // Level 2 is 24 x 18, and the comparison with the state's size is strict in both dimensions: a
  // 96 x 72 state makes the level level-major, a 2 x 2 state point-major.
  const bool levelMajor = 2 > -1 && p1.rec->pRoi[2].width < stateRoi.width &&
                          p1.rec->pRoi[2].height < stateRoi.height;
  // Point 0: lost at level 2.
  EXPECT_EQ(status[0], 3);
  // The status is the level of the loss plus one, so level 2 gives 3, and 0 stays free to mean
  // tracked. A lost point has error 0, which replaces the -1 set above.
  EXPECT_EQ(error[0], 0.0f);
  // The tolerance of 0.5 is wide because this position was found at level 3 only, where one pixel
  // covers 1 / pRate[3] pixels of level 0.
  if (levelMajor) {
    // Level 3's result was written back in level-0 coordinates.
    EXPECT_NEAR(next[0].x, 40.3f + kShiftX, 0.5f);
    EXPECT_NE(next[0].x, 40.3f);
  } else {
    // Point-major keeps what the stage took.
    EXPECT_EQ(next[0].x, 40.3f);
    EXPECT_EQ(next[0].y, 30.7f);
  }
  // Point 1: a NaN point is lost at maxLev with its estimate kept.
  EXPECT_EQ(status[1], 4);
  EXPECT_EQ(error[1], 0.0f);
  EXPECT_EQ(next[1].x, 41.0f);
  // Point 2: a NaN estimate: its next window is refused at maxLev.
  EXPECT_EQ(status[2], 4);
  EXPECT_EQ(error[2], 0.0f);
  EXPECT_TRUE(std::isnan(next[2].y));
  // Point 3: the estimate is far outside: lost at maxLev with the estimate
  // converted back to level 0.
  EXPECT_EQ(status[3], 4);
  EXPECT_EQ(error[3], 0.0f);
  const double r3 = p1.rec->pRate[3];
  // Repeats the rounding of the conversion: scale to level 3, round to float, scale back in
  // double, round again. The comparison is exact, so a change in the order of these steps can
  // break it.
  EXPECT_EQ(next[3].x, static_cast<float>(static_cast<double>(static_cast<float>(r3 * 5000.7f)) *
                                          (1.0 / r3)));
  EXPECT_EQ(next[3].y, static_cast<float>(static_cast<double>(static_cast<float>(r3 * -77.1)) *
                                          (1.0 / r3)));

  // A point tracked through level 0 ends with status 0.
  std::vector<ImagePointF> one = {{40.3f, 30.7f}}, oneNext = one;
  int8_t s = 9;
  float e = -1;
  // maxLev 1 keeps the flat level 2 out of this run, so the same point that was lost above gets
  // through.
  ASSERT_EQ(flowcall::track<T>(p1.rec, p2.rec, one.data(), oneNext.data(), &s, &e, 1, 9, 1, 20,
                               0.01f, st.st),
            StatusNoError);
  EXPECT_EQ(s, 0);
  EXPECT_NEAR(oneNext[0].x, 40.3f + kShiftX, 0.1f);
}

TEST(OpticalFlowRun, OutputsOfEveryOutcome) {
  // The smallest level, 12 x 9, is larger than 2 x 2, so the second state makes the whole run
  // point-major. With 96 x 72 only level 0 is, as equal sizes do not count as smaller.
  for (ImageSize roi : {ImageSize{96, 72}, ImageSize{2, 2}}) {
    SCOPED_TRACE(roi.width);
    outcomesFor<uint8_t>(roi);
    outcomesFor<uint16_t>(roi);
    outcomesFor<float>(roi);
  }
}

// The 640 x 480 split: levels 2 and 1 level-major with planes of step 325
// elements, level 0 point-major.  The planes left in the state hold level 1's
// 8u derivatives (4 x Scharr, edge replicated) at that step.
TEST(OpticalFlowRun, SplitAndPlaneStep) {
  const Image<uint8_t> a = texture8u(640, 480, 0, 0), b = texture8u(640, 480, 0.5f, 0.5f);
  Pyramid<uint8_t> p1(a, 2), p2(b, 2);
  // The literals below rest on this width: 319 is its last column, and 325 is its plane step, 320
  // + 5.
  ASSERT_EQ(p1.rec->pRoi[1].width, 320);
  State st(DataType8u, {640, 480}, 5);
  ImagePointF prev{300.0f, 200.0f}, next = prev;
  int8_t s = 0;
  float e = 0;
  ASSERT_EQ(oxviOpticalFlowPyrLK_8u_C1R(p1.rec, p2.rec, &prev, &next, &s, &e, 1, 5, 2, 10, 0.01f,
                                        st.st),
            StatusNoError);
  EXPECT_EQ(s, 0);
  // The offsets are in bytes: the derivative planes start after 4 * window + 2 * scratch bytes of
  // work memory, dx first and dy one plane later.
  const oxv::flow::WorkLayout l = oxv::flow::workLayout(DataType8u, 5, {640, 480});
  const auto* dx = reinterpret_cast<const int16_t*>(static_cast<uint8_t*>(st.st->pWork) +
                                                    4 * l.window + 2 * l.scratch);
  const auto* dy = reinterpret_cast<const int16_t*>(reinterpret_cast<const uint8_t*>(dx) + l.plane);
  const Image<uint8_t>& L1 = p1.levels[1];
  auto px = [&](int x, int y) {
    return int(L1.at(std::clamp(x, 0, L1.w - 1), std::clamp(y, 0, L1.h - 1)));
  };
  for (int y : {0, 1, 100, 239})
    for (int x : {0, 5, 160, 319}) {
      // The weights 3, 10, 3 add up to 16, so an 8u step of 255 gives at most 16 * 255 = 4080, and
      // 16320 after the factor 4. That is inside the 16-bit range, so the clamp below does not
      // change 8u results.
      const int gx = 3 * (px(x + 1, y - 1) - px(x - 1, y - 1)) + 10 * (px(x + 1, y) - px(x - 1, y)) +
                     3 * (px(x + 1, y + 1) - px(x - 1, y + 1));
      const int gy = 3 * (px(x - 1, y + 1) - px(x - 1, y - 1)) + 10 * (px(x, y + 1) - px(x, y - 1)) +
                     3 * (px(x + 1, y + 1) - px(x + 1, y - 1));
      EXPECT_EQ(dx[y * 325 + x], std::clamp(4 * gx, -32768, 32767)) << x << "," << y;
      EXPECT_EQ(dy[y * 325 + x], std::clamp(4 * gy, -32768, 32767)) << x << "," << y;
    }
}

// Level rows with gaps (steps wider than the rows, odd element counts) give
// the bits of packed levels; the gap values are never read.
template <typename T>
void rowGapsFor() {
  const ShiftedPair<T> pair = shiftedPair<T>(61, 47);
  Pyramid<T> p1(pair.a, 2), p2(pair.b, 2);
  const std::vector<ImagePointF> prev = gridPoints(61, 47, 6, 7);
  const int32_t n = static_cast<int32_t>(prev.size());
  std::vector<ImagePointF> out[2];
  std::vector<float> err[2];
  std::vector<int8_t> sts[2];
  for (int k = 0; k < 2; ++k) {
    if (k == 1) {
      for (auto* p : {&p1, &p2}) {
        for (auto& level : p->levels) level = padded(level, 13, static_cast<T>(k == 1 ? 250 : 0));
        // The padded levels have new storage and wider steps, so the records must be bound again
        // or they would keep describing the packed images.
        p->bind();
      }
    }
    State st(typeOf<T>(), {61, 47}, 7);
    out[k] = prev;
    err[k].assign(n, 0.0f);
    sts[k].assign(n, 0);
    ASSERT_EQ(flowcall::track<T>(p1.rec, p2.rec, prev.data(), out[k].data(), sts[k].data(),
                                 err[k].data(), n, 7, 2, 20, 0.01f, st.st),
              StatusNoError);
  }
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(sts[0][i], sts[1][i]);
    EXPECT_EQ(out[0][i].x, out[1][i].x);
    EXPECT_EQ(out[0][i].y, out[1][i].y);
    EXPECT_EQ(err[0][i], err[1][i]);
  }
}

TEST(OpticalFlowRun, RowGapsAreNotRead) {
  rowGapsFor<uint8_t>();
  rowGapsFor<uint16_t>();
  rowGapsFor<float>();
}

// ---- states of exactly the reported size ---------------------------------------------------

template <typename T>
void guardedStateFor(ImageSize roi, int32_t win) {
  const ShiftedPair<T> pair = shiftedPair<T>(48, 37);
  Pyramid<T> p1(pair.a, 3), p2(pair.b, 3);
  int32_t size = 0;
  ASSERT_EQ(oxviOpticalFlowPyrLKGetSize(win, roi, typeOf<T>(), 0, &size), StatusNoError);
  // Alignment 1 lets the buffer begin at an address that is no multiple of 16, so the bytes
  // skipped to align the work memory must already be part of the reported size.
  for (size_t align : {size_t{1}, size_t{16}}) {
    GuardedBuffer mem(static_cast<size_t>(size), align);
    OpticalFlowPyrLKState* st = nullptr;
    ASSERT_EQ(flowcall::init<T>(&st, roi, win, 0, mem.data()), StatusNoError);
    const std::vector<ImagePointF> prev = {{24.2f, 18.1f}, {1.0f, 1.0f}, {46.5f, 35.5f}};
    std::vector<ImagePointF> next = prev;
    std::vector<int8_t> status(3);
    std::vector<float> error(3);
    ASSERT_EQ(flowcall::track<T>(p1.rec, p2.rec, prev.data(), next.data(), status.data(),
                                 error.data(), 3, win, 3, 10, 0.01f, st),
              StatusNoError);
    if (win >= 4) EXPECT_EQ(status[0], 0);  // a window of one pixel is singular
  }
}

TEST(OpticalFlowRun, StateOfExactlyTheReportedSize) {
  // Level 0's size, and one larger than every level (all level-major).
  for (ImageSize roi : {ImageSize{48, 37}, ImageSize{49, 38}}) {
    for (int32_t win : {1, 4, 9}) {
      SCOPED_TRACE(testing::Message() << roi.width << " win " << win);
      guardedStateFor<uint8_t>(roi, win);
      guardedStateFor<uint16_t>(roi, win);
      guardedStateFor<float>(roi, win);
    }
  }
}

#ifdef OXV_HAVE_OPENCV
// cv::calcOpticalFlowPyrLK on the same 8u levels (given as a pyramid with a
// reflected border, so that it computes its own derivatives): its status is
// 1 for tracked, its error differs; the positions of points both track agree.
TEST(OpticalFlowPeer, AgreesWithOpenCV) {
  const int32_t w = 320, h = 240, win = 21, maxLev = 3;
  const Image<uint8_t> a = texture8u(w, h, 0, 0);
  const Image<uint8_t> b = texture8u(w, h, 2.3f, -1.7f);
  Pyramid<uint8_t> p1(a, maxLev), p2(b, maxLev);
  // Each returned matrix is a view into a larger one with a border of win pixels on each side;
  // OpenCV refuses a ready-made pyramid whose levels lack that padding. The view shares ownership
  // of the memory, so bordered may go out of scope.
  auto cvPyr = [&](const Pyramid<uint8_t>& p) {
    std::vector<cv::Mat> out;
    for (int l = 0; l <= maxLev; ++l) {
      const Image<uint8_t>& im = p.levels[l];
      cv::Mat m(im.h, im.w, CV_8UC1, const_cast<uint8_t*>(im.data()), im.step());
      cv::Mat bordered;
      cv::copyMakeBorder(m, bordered, win, win, win, win, cv::BORDER_REFLECT_101);
      out.push_back(bordered(cv::Rect(win, win, im.w, im.h)));
    }
    return out;
  };
  const std::vector<cv::Mat> c1 = cvPyr(p1), c2 = cvPyr(p2);
  const std::vector<ImagePointF> prev = gridPoints(w, h, 25, 9);
  std::vector<cv::Point2f> cprev, cnext;
  for (const ImagePointF& p : prev) cprev.emplace_back(p.x, p.y);
  std::vector<uchar> cstatus;
  std::vector<float> cerr;
  cv::setNumThreads(1);
  cv::calcOpticalFlowPyrLK(c1, c2, cprev, cnext, cstatus, cerr, cv::Size(win, win), maxLev,
                           cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30,
                                            0.01));
  State st(DataType8u, {w, h}, win);
  std::vector<ImagePointF> next = prev;
  std::vector<int8_t> status(prev.size());
  std::vector<float> error(prev.size());
  ASSERT_EQ(oxviOpticalFlowPyrLK_8u_C1R(p1.rec, p2.rec, prev.data(), next.data(), status.data(),
                                        error.data(), static_cast<int32_t>(prev.size()), win,
                                        maxLev, 30, 0.01f, st.st),
            StatusNoError);
  size_t both = 0, close = 0;
  for (size_t i = 0; i < prev.size(); ++i) {
    if (status[i] != 0 || cstatus[i] != 1) continue;
    ++both;
    if (std::abs(next[i].x - cnext[i].x) < 0.1f && std::abs(next[i].y - cnext[i].y) < 0.1f)
      ++close;
  }
  // Gives the percentage below its weight: of the 660 grid points more than 594 must be tracked by
  // both, so agreement on a handful is not enough.
  ASSERT_GT(both, prev.size() * 9 / 10);
  EXPECT_GE(close * 100, both * 95) << close << " of " << both;
}
#endif

}  // namespace
