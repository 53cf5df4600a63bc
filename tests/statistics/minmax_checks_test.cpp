// Argument checks of the twelve minimum and maximum exports, in their order
// (pointers, width then height, the source step then the mask step against
// their rows, the source step's alignment, the channel of interest), and
// which outputs a call writes for each set of output pointers it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "minmax_test_support.h"

namespace {

using mmtest::Form;
using mmtest::Planes;
using mmtest::Result;

struct Case {
  const char* what;
  bool nullSrc = false, nullMask = false;
  int32_t width = 5, height = 3;
  // Bytes added to the tight source row and to the width (mask), unless absolute.
  int64_t step = 0, maskStep = 0;
  bool absoluteStep = false;
  int32_t coi = 2;
  bool threeOnly = false;  // the case is about coi: C1 forms take none and pass
  bool maskedOnly = false;
  StatusCode e[3];  // 8u, 16u, 32f
  bool oneChannelOwn = false;
  StatusCode e1[3];  // the C1 forms, where they differ
};

Case row(const char* what, StatusCode all) {
  Case c;
  c.what = what;
  for (auto& v : c.e) v = all;
  return c;
}
Case row(const char* what, StatusCode e8, StatusCode e16, StatusCode e32) {
  Case c = row(what, e8);
  c.e[1] = e16;
  c.e[2] = e32;
  return c;
}

std::vector<Case> table() {
  std::vector<Case> t;
  t.push_back(row("valid", 0));
  { auto c = row("null source", -8); c.nullSrc = true; t.push_back(c); }
  { auto c = row("null source, coi 0", -8); c.nullSrc = true; c.coi = 0; t.push_back(c); }
  { auto c = row("null source, width 0, short step", -8); c.nullSrc = true; c.width = 0; c.step = -1; t.push_back(c); }
  { auto c = row("null mask", -8); c.nullMask = true; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("null mask, height 0", -8); c.nullMask = true; c.height = 0; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("width 0", -6); c.width = 0; t.push_back(c); }
  { auto c = row("height 0", -6); c.height = 0; t.push_back(c); }
  { auto c = row("width -1", -6); c.width = -1; t.push_back(c); }
  { auto c = row("height -7", -6); c.height = -7; t.push_back(c); }
  { auto c = row("width 0, coi 4", -6); c.width = 0; c.coi = 4; t.push_back(c); }
  { auto c = row("height 0, short step", -6); c.height = 0; c.step = -1; t.push_back(c); }
  { auto c = row("step one byte short", -16); c.step = -1; t.push_back(c); }
  { auto c = row("step 0", -16); c.step = 0; c.absoluteStep = true; t.push_back(c); }
  { auto c = row("step negative", -16); c.step = -64; c.absoluteStep = true; t.push_back(c); }
  { auto c = row("short step, coi 0", -16); c.step = -1; c.coi = 0; t.push_back(c); }
  { auto c = row("mask step one byte short", -16); c.maskStep = -1; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("mask step short, source step odd", -16); c.maskStep = -1; c.step = 1; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("mask step odd", 0); c.maskStep = 3; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("step one byte over", 0, -108, -108); c.step = 1; t.push_back(c); }
  { auto c = row("step two bytes over", 0, 0, -108); c.step = 2; t.push_back(c); }
  {
    auto c = row("step odd, coi 4", -52, -108, -108);
    c.step = 1;
    c.coi = 4;
    c.oneChannelOwn = true;
    c.e1[0] = 0;
    c.e1[1] = c.e1[2] = -108;
    t.push_back(c);
  }
  { auto c = row("coi 0", -52); c.coi = 0; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi 4", -52); c.coi = 4; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi -1", -52); c.coi = -1; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi 1", 0); c.coi = 1; c.threeOnly = true; t.push_back(c); }
  { auto c = row("coi 3", 0); c.coi = 3; c.threeOnly = true; t.push_back(c); }
  return t;
}

template <typename T>
void runTable() {
  const int ti = std::is_same_v<T, uint8_t> ? 0 : std::is_same_v<T, uint16_t> ? 1 : 2;
  for (const Case& c : table()) {
    for (Form f : mmtest::kAllForms) {
      if (c.maskedOnly && !mmtest::masked(f)) continue;
      const bool three = mmtest::threeChannel(f);
      const StatusCode expected = three              ? c.e[ti]
                                  : c.oneChannelOwn ? c.e1[ti]
                                  : c.threeOnly     ? StatusNoError
                                                    : c.e[ti];
      // Planes of the case's size whose steps are those the case sets
      // (where they are not refused; a misaligned step, refused before any
      // read, rounds up to whole elements in the plane), the bytes between
      // rows above every value of the region.
      const int64_t elem = int64_t(sizeof(T));
      const int64_t pad = (std::max<int64_t>(c.step, 0) + elem - 1) / elem * elem;
      Planes<T> p(std::max(c.width, 1), std::max(c.height, 1), three, pad,
                  std::max<int64_t>(c.maskStep, 0));
      p.src.fill([](int64_t x, int64_t y, int ch) { return 10 + x + 3 * y + ch; });
      p.fillGaps([](int64_t) { return T(200); });
      const int64_t tight = int64_t(c.width) * (three ? 3 : 1) * int64_t(sizeof(T));
      const int32_t step = int32_t(c.absoluteStep ? c.step : tight + c.step);
      const int32_t maskStep = int32_t(c.width + c.maskStep);
      Result r = mmtest::untouched();
      r.status = mmtest::call(f, c.nullSrc ? nullptr : p.src.data(), step,
                              c.nullMask ? nullptr : p.mask.data(), maskStep,
                              ImageSize{c.width, c.height}, c.coi, mmtest::outputsOf(r, 15u));
      SCOPED_TRACE(mmtest::exportName<T>(f) + ": " + c.what);
      EXPECT_EQ(r.status, expected);
      if (expected < 0) {
        EXPECT_EQ(r.min, mmtest::kUntouchedValue);
        EXPECT_EQ(r.max, mmtest::kUntouchedValue);
        EXPECT_TRUE(mmtest::samePoint(r.minIndex, mmtest::kUntouchedPoint));
        EXPECT_TRUE(mmtest::samePoint(r.maxIndex, mmtest::kUntouchedPoint));
      } else {
        EXPECT_EQ(r.min, 10.0f + (three ? c.coi - 1 : 0));
      }
    }
  }
}

TEST(MinMaxChecks, OrderTable) {
  runTable<uint8_t>();
  runTable<uint16_t>();
  runTable<float>();
}

// Row products in 64 bits: 32f C3C width 357913942 makes 12 w wrap to 8 in
// 32 bits; such a call is refused before any memory is read (the source is
// far shorter than the width says).
TEST(MinMaxChecks, RowBytesInSixtyFourBits) {
  const float src[8] = {};
  const uint8_t mask[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  float mn = 0.0f;
  const ImageSize roi = {357913942, 1};
  EXPECT_EQ(oxviMinMaxIndx_32f_C3CR(src, 16, roi, 1, &mn, nullptr, nullptr, nullptr), -16);
  EXPECT_EQ(oxviMinMaxIndx_32f_C3CMR(src, 16, mask, 8, roi, 1, &mn, nullptr, nullptr, nullptr),
            -16);
  EXPECT_EQ(oxviMinMaxIndx_16u_C1R(reinterpret_cast<const uint16_t*>(src), 4,
                                   ImageSize{INT32_MAX, 1}, &mn, nullptr, nullptr, nullptr),
            -16);
  EXPECT_EQ(mn, 0.0f);
}

// ---- which outputs are written ---------------------------------------------------------------
// Data whose minimum 3 lies at (2, 1) and maximum 200 at (3, 2) (channel
// coi - 1 of three), pixel (0, 0) holding 50 and, in the masked forms,
// unselected; an unselected 1 and 250 lie beside the extremes.  Every set
// of outputs writes exactly the outputs it gives, each with its value.
// Masked status: 0 with a position or a value output (both non-zero), +1
// with none.
template <typename T>
Planes<T> knownExtremes(bool three, int coi) {
  Planes<T> p(6, 4, three, 2 * sizeof(T), 3);
  p.src.fill([](int64_t x, int64_t y, int c) { return 40 + x + y + 5 * c; });
  p.at(0, 0, coi) = 50;
  p.at(2, 1, coi) = 3;
  p.at(3, 2, coi) = 200;
  p.at(4, 1, coi) = 1;
  p.at(5, 2, coi) = 250;
  p.mask.at(0, 0) = 0;
  p.mask.at(4, 1) = 0;
  p.mask.at(5, 2) = 0;
  // Without a mask, the 1 and the 250 are the extremes.
  return p;
}

template <typename T>
void everyOutputSet() {
  for (Form f : mmtest::kAllForms) {
    const bool m = mmtest::masked(f);
    for (int coi : {1, 3}) {
      if (!mmtest::threeChannel(f) && coi != 1) continue;
      const Planes<T> p = knownExtremes<T>(mmtest::threeChannel(f), coi);
      const float mn = m ? 3.0f : 1.0f, mx = m ? 200.0f : 250.0f;
      const ImagePoint pmn = m ? ImagePoint{2, 1} : ImagePoint{4, 1};
      const ImagePoint pmx = m ? ImagePoint{3, 2} : ImagePoint{5, 2};
      for (unsigned given = 0; given < 16; ++given) {
        SCOPED_TRACE(mmtest::exportName<T>(f) + " coi " + std::to_string(coi) + ", given " +
                     mmtest::givenName(given));
        const Result r = p.run(f, coi, given);
        const StatusCode status = m && given == 0 ? StatusWarningNoMaskPixels : StatusNoError;
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.min, (given & 1u) ? mn : mmtest::kUntouchedValue);
        EXPECT_EQ(r.max, (given & 2u) ? mx : mmtest::kUntouchedValue);
        EXPECT_TRUE(mmtest::samePoint(r.minIndex, (given & 4u) ? pmn : mmtest::kUntouchedPoint));
        EXPECT_TRUE(mmtest::samePoint(r.maxIndex, (given & 8u) ? pmx : mmtest::kUntouchedPoint));
        EXPECT_EQ(r.guard0 & r.guard1 & r.guard2 & r.guard3, mmtest::kGuard);
      }
    }
  }
}

TEST(MinMaxOutputs, EveryOutputSetWritesWhatItGives) {
  everyOutputSet<uint8_t>();
  everyOutputSet<uint16_t>();
  everyOutputSet<float>();
}

// An empty mask: every output given is 0.0 or (0, 0), and the status +1,
// whatever the set of outputs.
template <typename T>
void emptyMaskEveryOutputSet() {
  for (Form f : {Form::C1MR, Form::C3CMR}) {
    Planes<T> p = knownExtremes<T>(mmtest::threeChannel(f), 2);
    p.mask.fill([](int64_t, int64_t, int) { return 0; });
    for (unsigned given = 0; given < 16; ++given) {
      SCOPED_TRACE(mmtest::exportName<T>(f) + ", given " + mmtest::givenName(given));
      const Result r = p.run(f, 2, given);
      EXPECT_EQ(r.status, StatusWarningNoMaskPixels);
      if (given & 1u) EXPECT_EQ(mmtest::bitsOf(r.min), 0u);
      if (given & 2u) EXPECT_EQ(mmtest::bitsOf(r.max), 0u);
      if (given & 4u) EXPECT_TRUE(mmtest::samePoint(r.minIndex, ImagePoint{0, 0}));
      if (given & 8u) EXPECT_TRUE(mmtest::samePoint(r.maxIndex, ImagePoint{0, 0}));
      if (!(given & 1u)) EXPECT_EQ(r.min, mmtest::kUntouchedValue);
      if (!(given & 8u)) EXPECT_TRUE(mmtest::samePoint(r.maxIndex, mmtest::kUntouchedPoint));
    }
  }
}

TEST(MinMaxOutputs, EmptyMaskEveryOutputSet) {
  emptyMaskEveryOutputSet<uint8_t>();
  emptyMaskEveryOutputSet<uint16_t>();
  emptyMaskEveryOutputSet<float>();
}

}  // namespace
