// Argument checks of the mean and standard-deviation exports, in their
// order: pointers, width then height, the source step against the row, the
// mask step and the source alignment (16u: alignment first; 8u, 32f: mask
// step first), the channel of interest last.  A failing call writes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "mean_test_support.h"

namespace {

using mstest::Form;

// The defaults describe a call that passes: a 5 x 3 region, both steps exactly one row long, coi
// 2. A table row changes only the fields it is about, so its status comes from those changes. The
// three expected statuses have no initialiser and must be set, which row() does.
struct Call {
  const char* what;
  bool nullSrc = false, nullMask = false, nullOut = false;
  int32_t width = 5, height = 3;
  // Steps relative to the row's bytes (source) or to the width (mask),
  // unless absolute.
  int64_t srcStep = 0, maskStep = 0;
  // When set, the step is passed as given instead of being added to the row length. For three 16u
  // channels at width 5 the row is 30 bytes, so a relative -1 gives 29 while an absolute -64 stays
  // -64.
  bool absoluteSrc = false, absoluteMask = false;
  int32_t coi = 2;
  // Expected status for 8u, 16u and 32f.
  StatusCode e8, e16, e32;
  // Which forms the row applies to.
  bool maskedOnly = false, threeOnly = false;
};

Call row(const char* what, StatusCode all) {
  Call c;
  c.what = what;
  c.e8 = c.e16 = c.e32 = all;
  return c;
}
// Starts from the 8u status in all three columns, then replaces the 16u and 32f ones.
Call row(const char* what, StatusCode e8, StatusCode e16, StatusCode e32) {
  Call c = row(what, e8);
  c.e16 = e16;
  c.e32 = e32;
  return c;
}

// Rows with one deviation pin the status of a single check. Rows with two pin the order, because
// the expected status is that of the check that must come first. When adding a check to the
// exports, add a row that pairs it with its neighbours.
std::vector<Call> table() {
  std::vector<Call> t;
  t.push_back(row("valid", 0));
  { auto c = row("null source", -8); c.nullSrc = true; t.push_back(c); }
  { auto c = row("null mask", -8); c.nullMask = true; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("null source, width 0", -8); c.nullSrc = true; c.width = 0; t.push_back(c); }
  { auto c = row("null mask, coi 0", -8); c.nullMask = true; c.coi = 0; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("width 0", -6); c.width = 0; t.push_back(c); }
  { auto c = row("height 0", -6); c.height = 0; t.push_back(c); }
  { auto c = row("width -1", -6); c.width = -1; t.push_back(c); }
  { auto c = row("height -7", -6); c.height = -7; t.push_back(c); }
  { auto c = row("width 0, step 0", -6); c.width = 0; c.srcStep = 0; c.absoluteSrc = true; t.push_back(c); }
  { auto c = row("height 0, short step", -6); c.height = 0; c.srcStep = -1; t.push_back(c); }
  { auto c = row("width 0, coi 4", -6); c.width = 0; c.coi = 4; t.push_back(c); }
  { auto c = row("source step one byte short", -16); c.srcStep = -1; t.push_back(c); }
  { auto c = row("source step 0", -16); c.srcStep = 0; c.absoluteSrc = true; t.push_back(c); }
  { auto c = row("source step negative", -16); c.srcStep = -64; c.absoluteSrc = true; t.push_back(c); }
  { auto c = row("mask step one short", -16); c.maskStep = -1; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("mask step 0", -16); c.maskStep = 0; c.absoluteMask = true; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("mask step odd, long", 0); c.maskStep = 3; c.maskedOnly = true; t.push_back(c); }
  { auto c = row("source step one byte long", 0, -108, -108); c.srcStep = 1; t.push_back(c); }
  { auto c = row("source step two bytes long", 0, 0, -108); c.srcStep = 2; t.push_back(c); }
  { auto c = row("source step four bytes long", 0); c.srcStep = 4; t.push_back(c); }
  {
    // Only 16u reports alignment here. A one-channel row gives a source step of 11 bytes, not a
    // multiple of 2, hence -108. For 32f the step of 21 is misaligned too, but the mask step of 4
    // against width 5 is tested first, hence -16.
    auto c = row("odd source step, short mask step", -16, -108, -16);
    c.srcStep = 1;
    c.maskStep = -1;
    c.maskedOnly = true;
    t.push_back(c);
  }
  {
    // One byte less than the row is also misaligned for 16u and 32f (9 and 19 bytes with one
    // channel). Expecting -16 there shows that the length of the source step is tested before its
    // alignment.
    auto c = row("short source step, short mask step", -16);
    c.srcStep = -1;
    c.maskStep = -1;
    c.maskedOnly = true;
    t.push_back(c);
  }
  // 3 + 65536 has 3 in its low 16 bits, so it would pass as a valid channel if the argument were
  // narrowed to 16 bits.
  for (int32_t coi : {0, 4, -1, 3 + 65536}) {
    auto c = row("coi outside 1..3", -52);
    c.coi = coi;
    c.threeOnly = true;
    t.push_back(c);
  }
  { auto c = row("coi 4, short source step", -16); c.coi = 4; c.srcStep = -1; t.push_back(c); }
  {
    // Not limited to the three-channel forms: the short mask step decides the status before the
    // channel of interest matters.
    auto c = row("coi 4, short mask step", -16);
    c.coi = 4;
    c.maskStep = -1;
    c.maskedOnly = true;
    t.push_back(c);
  }
  { auto c = row("coi 4, odd source step", -52, -108, -108); c.coi = 4; c.srcStep = 1; c.threeOnly = true; t.push_back(c); }
  for (int32_t coi : {1, 3}) {
    auto c = row("coi at the ends", 0);
    c.coi = coi;
    t.push_back(c);
  }
  return t;
}

// Rows whose steps would pass if the row's bytes were formed in 32 bits:
// width x element bytes x channels wraps to a few bytes.
struct HugeCall {
  const char* what;
  int32_t width;
  int32_t srcStep;
  bool three;
};
// For example 357913942 x 12 = 4294967304, which is 8 more than 2^32. A 32-bit product would be 8
// and fit the step of 16, though the real row is over 4 GB.
const HugeCall kHugeRows[] = {
    {"12 x width wraps to 8", 357913942, 16, true},
    {"6 x width wraps to 4", 715827883, 8, true},
    {"2 x width wraps negative", 0x7FFFFFFF, 2, false},
    {"4 x width wraps to 4", 1073741825, 8, false},
};

template <typename T>
StatusCode expected(const Call& c) {
  if constexpr (std::is_same_v<T, uint8_t>) return c.e8;
  else if constexpr (std::is_same_v<T, uint16_t>) return c.e16;
  else return c.e32;
}

// Runs each applicable table row through Mean_StdDev for each form, and through Mean for the
// masked forms. The buffers are rebuilt for each call, so one row cannot affect the next.
template <typename T>
void runTable() {
  for (Form f : mstest::kAllForms) {
    for (bool meanForm : {false, true}) {
      if (meanForm && !mstest::masked(f)) continue;
      for (const Call& c : table()) {
        if (c.maskedOnly && !mstest::masked(f)) continue;
        if (c.threeOnly && !mstest::threeChannel(f)) continue;
        const int ch = mstest::channels(f);
        // A negative width counts as 0 here, which keeps the buffer sizes from going negative. The
        // region passed to the call still holds the original width.
        const int64_t rowBytes = int64_t(std::max(c.width, 0)) * ch * int64_t(sizeof(T));
        const int64_t ss = c.absoluteSrc ? c.srcStep : rowBytes + c.srcStep;
        const int64_t ms = c.absoluteMask ? c.maskStep : std::max(c.width, 0) + c.maskStep;
        // Heights of 0 and -7 still get buffers for one row, so the pointers are non-null and the
        // size check alone decides the status.
        const int64_t rows = std::max(c.height, 1);
        // Every element holds 7, so a valid call has a known result.
        std::vector<T> src(size_t(std::max<int64_t>(ss, rowBytes) * rows / int64_t(sizeof(T)) + 64),
                           T(7));
        // A mask of ones selects each pixel, so masked and unmasked forms share the same expected
        // result. A zero or short step still leaves at least 64 bytes.
        std::vector<uint8_t> mask(size_t(std::max<int64_t>(ms, 1) * rows + 64), 1);
        const T* s = c.nullSrc ? nullptr : src.data();
        const uint8_t* m = c.nullMask ? nullptr : mask.data();
        const ImageSize roi{c.width, c.height};
        const StatusCode want = expected<T>(c);
        SCOPED_TRACE(std::string(mstest::typeName<T>()) + " " + mstest::name(f) +
                     (meanForm ? " Mean: " : " Mean_StdDev: ") + c.what);
        // Neither value can be a result for a source of sevens, so a write by a failing call shows
        // up below.
        double a = -123.0, b = -456.0;
        StatusCode got;
        if (meanForm) {
          got = mstest::callMean(f, s, int32_t(ss), m, int32_t(ms), roi, c.coi, &a);
        } else {
          got = mstest::callMeanStdDev(f, s, int32_t(ss), m, int32_t(ms), roi, c.coi, &a, &b);
        }
        EXPECT_EQ(got, want);
        if (want != 0) {
          EXPECT_EQ(a, -123.0);
          EXPECT_EQ(b, -456.0);
        } else if (meanForm) {
          EXPECT_EQ(a, 7.0);
        } else {
          // For the 5 x 3 region n is 15, so the reference gets a sum of 105 and a sum of squares
          // of 735.
          const int64_t n = int64_t(c.width) * c.height;
          const bool c3cr32f = std::is_same_v<T, float> && f == Form::C3CR;
          const mstest::MeanSd want7 = mstest::ref::formulas(7.0 * n, 49.0 * n, n, c3cr32f);
          EXPECT_EQ(a, want7.mean);
          // 32f: the deviations from the mean (7) are all zero in the second pass.
          const bool second = (want7.mean * want7.mean) * 0.05 > want7.sd * want7.sd;
          // The comparison is exact. For 32f the second pass applies when 5 percent of the squared
          // mean, here 2.45, exceeds the variance from the first formula; its result is then
          // exactly 0, without the rounding left in that formula.
          EXPECT_EQ(b, (std::is_same_v<T, float> && second) ? 0.0 : want7.sd);
        }
      }
    }
  }
}

TEST(MeanChecks, OrderTable8u) { runTable<uint8_t>(); }
TEST(MeanChecks, OrderTable16u) { runTable<uint16_t>(); }
TEST(MeanChecks, OrderTable32f) { runTable<float>(); }

// The steps are long enough for a 2 x 2 region in each call, for example 24 bytes for three 32f
// channels, so the null result is the only reason for -8.
TEST(MeanChecks, NullResultOfMean) {
  std::vector<uint8_t> buf(64, 1);
  const ImageSize roi{2, 2};
  EXPECT_EQ(oxviMean_8u_C1MR(buf.data(), 8, buf.data(), 8, roi, nullptr), -8);
  EXPECT_EQ(oxviMean_8u_C3CMR(buf.data(), 8, buf.data(), 8, roi, 1, nullptr), -8);
  EXPECT_EQ(oxviMean_16u_C1MR(reinterpret_cast<uint16_t*>(buf.data()), 8, buf.data(), 8, roi, nullptr), -8);
  EXPECT_EQ(oxviMean_16u_C3CMR(reinterpret_cast<uint16_t*>(buf.data()), 12, buf.data(), 8, roi, 2, nullptr), -8);
  EXPECT_EQ(oxviMean_32f_C1MR(reinterpret_cast<float*>(buf.data()), 8, buf.data(), 8, roi, nullptr), -8);
  EXPECT_EQ(oxviMean_32f_C3CMR(reinterpret_cast<float*>(buf.data()), 24, buf.data(), 8, roi, 3, nullptr), -8);
  // The null result comes before the sizes and the channel of interest.
  EXPECT_EQ(oxviMean_8u_C3CMR(buf.data(), 8, buf.data(), 8, ImageSize{0, 2}, 9, nullptr), -8);
}

// The buffer has only 256 bytes while the widths run to hundreds of millions, so the calls must be
// refused before any pixel is read.
template <typename T>
void hugeRows() {
  std::vector<uint8_t> buf(256, 0);
  const T* s = reinterpret_cast<const T*>(buf.data());
  for (const HugeCall& h : kHugeRows) {
    // Only the rows whose wrapped product belongs to this element type.
    const int64_t bytes = int64_t(h.width) * (h.three ? 3 : 1) * int64_t(sizeof(T));
    // Keeps a row only if a 32-bit comparison would accept its step, negative products included:
    // 0x7FFFFFFF x 2 = 4294967294 becomes -2, below the step of 2.
    if (static_cast<int32_t>(static_cast<uint32_t>(bytes)) > h.srcStep) continue;
    SCOPED_TRACE(std::string(mstest::typeName<T>()) + " " + h.what);
    const ImageSize roi{h.width, 1};
    double a = -1.0, b = -1.0;
    for (Form f : mstest::kAllForms) {
      if (mstest::threeChannel(f) != h.three) continue;
      // The largest 32-bit mask step covers each width in the table and coi 1 is valid, so -16 can
      // only come from the source step.
      EXPECT_EQ(mstest::callMeanStdDev(f, s, h.srcStep, buf.data(), 0x7FFFFFFF, roi, 1, &a, &b), -16);
      if (mstest::masked(f))
        EXPECT_EQ(mstest::callMean(f, s, h.srcStep, buf.data(), 0x7FFFFFFF, roi, 1, &a), -16);
    }
    EXPECT_EQ(a, -1.0);
    EXPECT_EQ(b, -1.0);
  }
}

TEST(MeanChecks, RowBytesInSixtyFourBits) {
  hugeRows<uint16_t>();
  hugeRows<float>();
}

// The output pointers of Mean_StdDev are optional and never tested.
TEST(MeanChecks, OptionalOutputs) {
  mstest::Planes<uint8_t> p(3, 2, 1);
  p.src.fill([](int64_t x, int64_t y, int) { return 2 * (x + 3 * y); });  // 0, 2, .., 10
  const ImageSize roi = p.roi();
  // The six values sum to 30 and their squares to 220, so the mean is 5 and the deviation sqrt(220
  // / 6 - 25), about 3.416.
  const mstest::MeanSd want = mstest::ref::formulas(30.0, 220.0, 6);
  double mean = -1.0, sd = -1.0;
  EXPECT_EQ(oxviMean_StdDev_8u_C1R(p.src.data(), p.src.step32(), roi, nullptr, nullptr), 0);
  EXPECT_EQ(oxviMean_StdDev_8u_C1R(p.src.data(), p.src.step32(), roi, &mean, nullptr), 0);
  EXPECT_EQ(mean, want.mean);
  EXPECT_EQ(oxviMean_StdDev_8u_C1R(p.src.data(), p.src.step32(), roi, nullptr, &sd), 0);
  EXPECT_EQ(sd, want.sd);
  // One address for both: the mean is written first, the deviation last.
  double both = -1.0;
  // Comparing with the unmasked deviation requires the mask to select all six pixels.
  EXPECT_EQ(oxviMean_StdDev_8u_C1MR(p.src.data(), p.src.step32(), p.mask.data(), p.mask.step32(),
                                    roi, &both, &both),
            0);
  EXPECT_EQ(both, want.sd);
  std::vector<float> f(6, 3.0f);
  f[5] = 9.0f;
  double fb = -1.0;
  // Channel 3 holds 3 and 9, whose mean is 6. Reading 3 from the shared address shows that the
  // deviation was stored after the mean.
  EXPECT_EQ(oxviMean_StdDev_32f_C3CR(f.data(), 24, ImageSize{2, 1}, 3, &fb, &fb), 0);
  EXPECT_EQ(fb, 3.0);  // the deviation of 3 and 9 in channel 3
  EXPECT_EQ(oxviMean_StdDev_32f_C3CMR(f.data(), 24, p.mask.data(), 2, ImageSize{2, 1}, 3, nullptr,
                                      nullptr),
            0);
}

}  // namespace
