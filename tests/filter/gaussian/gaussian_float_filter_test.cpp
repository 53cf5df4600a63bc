// End-to-end tests of the 16u and 32f Gaussian run functions: bit-exact
// agreement with the independent model for every border kind and flag,
// sizes narrower and shorter than the kernel, the three exported forms, the
// cache-dependent 3-tap order, rounding modes, special float values and
// accuracy against a double-precision Gaussian.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "fake_core.h"
#include "gaussian_float_support.h"
#include "mxcsr.h"

namespace {

using gftest::Form;
using gftest::Source;

// Every kind with and without each in-memory flag, the flag pairs that change
// the paths (both sides, top and bottom), and values with all four flags.
// The images here stay below the cache-query threshold.
constexpr uint32_t kBorders[] = {
    BorderReplicate, BorderMirror, BorderConst,
    BorderReplicate | BorderInMemTop, BorderMirror | BorderInMemTop,
    BorderConst | BorderInMemTop,                                     // 0x16
    BorderMirror | BorderInMemBottom,                                 // 0x23
    BorderReplicate | BorderInMemTop | BorderInMemBottom,             // 0x31
    BorderMirror | BorderInMemLeft, BorderMirror | BorderInMemRight,  // 0x43, 0x83
    BorderConst | BorderInMemLeft,                                    // 0x46
    BorderReplicate | BorderInMemLeft | BorderInMemRight,             // 0xC1
    BorderMirror | BorderInMemLeft | BorderInMemRight | BorderInMemBottom,  // 0xE3
    BorderConst | BorderInMemRight | BorderInMemTop | BorderInMemLeft,      // 0xD6
    BorderInMem, 0xF6, 0xFF};

struct SizeCase {
  int64_t W, H;
};

// One call against the model: through the exported form (kernels as the
// processor selects them) or, with plainDriver, the driver on the plain kernels.
template <typename T, int CH>
void checkAgainstModel(int k, uint32_t border, SizeCase sz, Form form, uint32_t seed,
                       int64_t extraStep = 0, bool plainDriver = false) {
  const int r = k >> 1;
  const bool anyFlag = (border & 0xF0) != 0;
  Source<T> src(sz.W, sz.H, CH, anyFlag ? r + 1 : 0, extraStep);
  std::mt19937 g(seed);
  src.fill([&](int64_t, int64_t, int) { return gftest::randomValue<T>(g); });
  T bv[3];
  for (auto& v : bv) v = gftest::randomValue<T>(g);
  const auto half = gfmodel::gaussHalf(k, 0.4 + 0.3 * k);
  StatusCode st = StatusNoError;
  const auto got = plainDriver
                       ? gftest::runPlainDriver<T, CH>(src, k, half, border, bv, extraStep)
                       : gftest::runFilter<T, CH>(form, src, k, half, border, bv, &st, extraStep);
  ASSERT_EQ(st, StatusNoError);
  const auto want = gftest::modelFor(src, k, half, border, bv, 0).run();
  const int64_t at = gftest::firstDifference(got, want);
  ASSERT_EQ(at, -1) << gftest::Variant<T, CH>::name << (plainDriver ? " plain" : "")
                    << " k=" << k << " border=0x" << std::hex << border << std::dec
                    << " W=" << sz.W << " H=" << sz.H << " element " << at << " got "
                    << +got[size_t(at < 0 ? 0 : at)] << " want " << +want[size_t(at < 0 ? 0 : at)];
}

// Every case runs through the export and again through the driver on the
// plain kernels.
template <typename T, int CH>
void sweep(const std::vector<int>& kernels, const std::vector<SizeCase>& sizes) {
  for (bool plainDriver : {false, true}) {
    uint32_t seed = 1;
    for (int k : kernels)
      for (uint32_t b : kBorders)
        for (const auto& sz : sizes) {
          checkAgainstModel<T, CH>(k, b, sz, Form::kL, seed++, 0, plainDriver);
          if (::testing::Test::HasFatalFailure()) return;
        }
  }
}

// Widths around the narrow/wide threshold (kernelSize - 1) and heights at and
// below the radius.
const std::vector<SizeCase> kSmallSizes = {{1, 1}, {2, 3}, {3, 2}, {4, 1}, {6, 4},
                                           {7, 7}, {9, 5}, {17, 3}, {40, 9}};

TEST(GaussianFloatModel, OneChannel16uAllBorders) {
  sweep<uint16_t, 1>({3, 5, 7, 9}, kSmallSizes);
}
TEST(GaussianFloatModel, ThreeChannel16uAllBorders) {
  sweep<uint16_t, 3>({3, 5, 7, 9}, kSmallSizes);
}
TEST(GaussianFloatModel, OneChannel32fAllBorders) {
  sweep<float, 1>({3, 5, 7, 9}, kSmallSizes);
}
TEST(GaussianFloatModel, ThreeChannel32fAllBorders) {
  sweep<float, 3>({3, 5, 7, 9}, kSmallSizes);
}

// Long kernels exercise every branch of the any-size kernels' middle taps
// (sequential remainder, products and reduction, full sixteen-tap blocks, the
// eight-tap sweeps of three channels); rows wide enough for groups of eight
// outputs and blocks of 32 elements.
TEST(GaussianFloatModel, LongKernels) {
  const std::vector<SizeCase> sizes = {{3, 2}, {45, 4}, {83, 3}};
  const uint32_t borders[] = {BorderMirror, BorderConst, BorderReplicate | BorderInMemRight,
                              BorderInMem};
  uint32_t seed = 100;
  for (int k : {11, 17, 19, 21, 33, 35, 37, 49, 71}) {
    for (uint32_t b : borders)
      for (const auto& sz : sizes) {
        checkAgainstModel<uint16_t, 1>(k, b, sz, Form::kL, seed++);
        checkAgainstModel<float, 1>(k, b, sz, Form::kL, seed++);
        checkAgainstModel<uint16_t, 3>(k, b, sz, Form::kL, seed++);
        checkAgainstModel<float, 3>(k, b, sz, Form::kL, seed++);
        if (HasFatalFailure()) return;
      }
  }
}

// Wide images: many vectors per row, the 32-element blocks of the 5- and
// 7-tap float kernels, and steps wider than the rows.
TEST(GaussianFloatModel, WideRowsAndPaddedSteps) {
  uint32_t seed = 500;
  for (int k : {3, 5, 7, 13})
    for (uint32_t b : {uint32_t(BorderReplicate), uint32_t(BorderMirror | BorderInMemLeft),
                       uint32_t(BorderConst), uint32_t(BorderInMem)}) {
      checkAgainstModel<uint16_t, 1>(k, b, {131, 6}, Form::k32, seed++, 6);
      checkAgainstModel<uint16_t, 3>(k, b, {70, 5}, Form::k32, seed++, 2);
      checkAgainstModel<float, 1>(k, b, {131, 6}, Form::k32, seed++, 12);
      checkAgainstModel<float, 3>(k, b, {70, 5}, Form::k32, seed++, 4);
      if (HasFatalFailure()) return;
    }
}

// The three forms of one call give the same image; the Border form takes the
// border type stored in the filter spec.
template <typename T, int CH>
void threeForms(int k, uint32_t border) {
  Source<T> src(23, 6, CH, (border & 0xF0) ? (k >> 1) + 1 : 0);
  std::mt19937 g(7 + k);
  src.fill([&](int64_t, int64_t, int) { return gftest::randomValue<T>(g); });
  const T bv[3] = {gftest::randomValue<T>(g), gftest::randomValue<T>(g), gftest::randomValue<T>(g)};
  const auto half = gfmodel::gaussHalf(k, 1.3);
  StatusCode s1, s2, s3;
  const auto a = gftest::runFilter<T, CH>(Form::k32, src, k, half, border, bv, &s1);
  const auto b = gftest::runFilter<T, CH>(Form::kL, src, k, half, border, bv, &s2);
  const auto c = gftest::runFilter<T, CH>(Form::kBorder, src, k, half, border, bv, &s3);
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(s2, 0);
  EXPECT_EQ(s3, 0);
  EXPECT_EQ(gftest::firstDifference(a, b), -1);
  EXPECT_EQ(gftest::firstDifference(a, c), -1);
}

TEST(GaussianFloatForms, AllThreeAgree) {
  for (int k : {3, 9})
    for (uint32_t b : {uint32_t(BorderConst), uint32_t(BorderMirror | BorderInMemTop)}) {
      threeForms<uint16_t, 1>(k, b);
      threeForms<uint16_t, 3>(k, b);
      threeForms<float, 1>(k, b);
      threeForms<float, 3>(k, b);
    }
}

// ---- the cache-dependent order of the 3-tap float column pass ----

// The bytes the decision measures: source and destination together.
template <typename T, int CH>
int64_t cacheMeasure(int64_t W, int64_t H) {
  return W * H * CH * (std::is_same_v<T, float> ? 8 : 4);
}

template <typename T, int CH>
void cacheCase(int64_t W, int64_t H, int k, oxvtest::FakeCache cache, bool expectQuery,
               int expectExceeds, uint32_t seed) {
  oxvtest::ScopedFakeCache scoped(cache);
  Source<T> src(W, H, CH, 0);
  std::mt19937 g(seed);
  src.fill([&](int64_t, int64_t, int) { return gftest::randomValue<T>(g); });
  const auto half = gfmodel::gaussHalf(k, 0.85);
  oxvtest::resetFakeCacheQueries();
  StatusCode st;
  const auto got = gftest::runFilter<T, CH>(Form::kL, src, k, half, BorderMirror, nullptr, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(oxvtest::fakeCacheQueries(), expectQuery ? 1 : 0) << W << "x" << H;
  const auto want = gftest::modelFor(src, k, half, BorderMirror, nullptr, expectExceeds).run();
  EXPECT_EQ(gftest::firstDifference(got, want), -1)
      << W << "x" << H << " exceeds=" << expectExceeds;
  if (std::is_same_v<T, float> && k == 3 && H >= 16) {
    // The other order really gives other bits somewhere on random data.
    const auto other = gftest::modelFor(src, k, half, BorderMirror, nullptr, 1 - expectExceeds).run();
    EXPECT_NE(gftest::firstDifference(got, other), -1);
  }
}

TEST(GaussianFloatCache, QueryThresholdPerVariant) {
  const oxvtest::FakeCache huge{0, 0x7FFFFFFF};
  // 8 bytes per pixel for 32f C1: 65535 pixels stay below 0x80000, 65536 reach it.
  cacheCase<float, 1>(65535, 1, 3, huge, false, 0, 1);
  cacheCase<float, 1>(65536, 1, 3, huge, true, 0, 2);
  cacheCase<float, 1>(256, 256, 3, huge, true, 0, 3);
  // 4 bytes per pixel for 16u C1: 512 x 256 queries, 511 x 256 does not.
  cacheCase<uint16_t, 1>(511, 256, 3, huge, false, 0, 4);
  cacheCase<uint16_t, 1>(512, 256, 3, huge, true, 0, 5);
  // 12 and 24 bytes per pixel for three channels: up to 43690 (16u) and
  // 21845 (32f) pixels no query.
  cacheCase<uint16_t, 3>(43690, 1, 3, huge, false, 0, 6);
  cacheCase<uint16_t, 3>(43691, 1, 3, huge, true, 0, 7);
  cacheCase<float, 3>(21845, 1, 3, huge, false, 0, 8);
  cacheCase<float, 3>(21846, 1, 3, huge, true, 0, 9);
  // Below the threshold even a failing query would not be made.
  cacheCase<float, 1>(255, 256, 3, {-1, 0}, false, 0, 10);
}

TEST(GaussianFloatCache, ScenariosSelectTheOrder) {
  // 256 x 256 32f C1: 524288 bytes.  A failed query or a size of 0 counts as
  // a cache of 0 bytes: the data exceed it.
  struct Row {
    oxvtest::FakeCache cache;
    int exceeds;
  } rows[] = {{{-1, 0}, 1}, {{0, 0}, 1}, {{0, 4096}, 1}, {{0, 524288}, 1},
              {{0, 524289}, 0}, {{0, 0x7FFFFFFF}, 0}};
  uint32_t seed = 40;
  for (const auto& row : rows) cacheCase<float, 1>(256, 256, 3, row.cache, true, row.exceeds, seed++);
  // Three channels: 128 x 171 x 24 = 525312 bytes.
  for (const auto& c : oxvtest::kCacheScenarios) {
    const int64_t bytes = cacheMeasure<float, 3>(128, 171);
    const int exceeds = bytes >= (c.status == 0 ? c.sizeBytes : 0) ? 1 : 0;
    cacheCase<float, 3>(128, 171, 3, c, true, exceeds, seed++);
  }
  cacheCase<float, 3>(128, 171, 3, {0, 525312}, true, 1, seed++);
  cacheCase<float, 3>(128, 171, 3, {0, 525313}, true, 0, seed++);
  // Kernels other than the 3-tap float column pass ignore the flag.
  cacheCase<float, 1>(256, 256, 5, {-1, 0}, true, 1, 60);
  cacheCase<uint16_t, 1>(512, 256, 3, {-1, 0}, true, 1, 61);
  cacheCase<float, 1>(256, 256, 9, {0, 4096}, true, 1, 62);
}

// ---- large 32f planes, written past the cache ----

// One large call against the model under a given cache answer; the model
// takes the 3-tap column order that answer selects.
template <typename T, int CH>
void largeCase(int64_t W, int64_t H, int k, uint32_t border, Form form, int64_t extraStep,
               oxvtest::FakeCache cache, int exceeds, uint32_t seed) {
  oxvtest::ScopedFakeCache scoped(cache);
  Source<T> src(W, H, CH, (border & 0xF0) ? (k >> 1) + 1 : 0, extraStep);
  std::mt19937 g(seed);
  src.fill([&](int64_t, int64_t, int) { return gftest::randomValue<T>(g); });
  const T bv[3] = {gftest::randomValue<T>(g), gftest::randomValue<T>(g), gftest::randomValue<T>(g)};
  const auto half = gfmodel::gaussHalf(k, 0.4 + 0.3 * k);
  StatusCode st;
  const auto got = gftest::runFilter<T, CH>(form, src, k, half, border, bv, &st, extraStep);
  ASSERT_EQ(st, 0);
  const auto want = gftest::modelFor(src, k, half, border, bv, exceeds).run();
  const int64_t at = gftest::firstDifference(got, want);
  EXPECT_EQ(at, -1) << gftest::Variant<T, CH>::name << " " << W << "x" << H << " k=" << k
                    << " border=0x" << std::hex << border << std::dec << " extra " << extraStep
                    << " element " << at;
}

// Planes of 4 MiB and more apart from the source are written past the cache:
// one and three channels, the fixed and any-size column kernels, the 3-tap
// kernel under both cache answers (its two orders), through both exported
// forms, with steps a few floats wider than the rows (rows at mixed
// alignment) and with in-memory borders.  The destinations are guarded with
// canaries between the rows.
TEST(GaussianFloatLarge, PlanesWrittenPastTheCache) {
  const oxvtest::FakeCache huge{0, 0x7FFFFFFF}, small{0, 4096};
  struct Case {
    int ch;
    int k;
    uint32_t border;
    Form form;
    int64_t extraStep;
    oxvtest::FakeCache cache;
    int exceeds;
  } cases[] = {
      {1, 3, BorderMirror, Form::k32, 8, huge, 0},
      {1, 3, BorderReplicate, Form::kL, 4, small, 1},
      {1, 5, BorderConst, Form::kL, 12, small, 1},
      {1, 7, BorderInMem, Form::k32, 0, huge, 0},
      {1, 11, BorderMirror | BorderInMemTop | BorderInMemRight, Form::kL, 20, huge, 0},
      {3, 3, BorderMirror, Form::k32, 4, small, 1},
      {3, 5, BorderReplicate | BorderInMemLeft, Form::kL, 8, huge, 0},
      {3, 9, BorderConst | BorderInMemBottom, Form::k32, 12, huge, 0},
  };
  uint32_t seed = 700;
  for (const Case& c : cases) {
    // 1030 x 1020 one-channel and 600 x 590 three-channel floats: just over 4 MiB.
    if (c.ch == 1) {
      largeCase<float, 1>(1030, 1020, c.k, c.border, c.form, c.extraStep, c.cache, c.exceeds, seed++);
    } else {
      largeCase<float, 3>(600, 590, c.k, c.border, c.form, c.extraStep, c.cache, c.exceeds, seed++);
    }
    if (HasFatalFailure()) return;
  }
}

// When a call writes past the cache: 32f planes of at least 4 MiB that share
// no byte with the source bytes the driver reads (the region, r rows above
// and below where a border row is in memory, r pixels either side where a
// border column is).  Only addresses are formed in the memory, nothing is read.
TEST(GaussianFloatLarge, WhichPlanesAreWrittenPastTheCache) {
  const int64_t W = 1024, H = 1024, row = W * 4;  // 4 MiB of 32f C1 with tight rows
  const int k = 5, r = 2;
  const int64_t plane = row * H;
  std::vector<uint8_t> memory(static_cast<size_t>(5 * plane));
  uint8_t* const mid = memory.data() + 2 * plane;  // the source starts here
  const auto half = gfmodel::gaussHalf(k, 1.1);
  struct Case {
    const char* what;
    int64_t dstAt;  // destination start minus source start, bytes
    int64_t height;
    int64_t step;
    uint32_t border;
    bool streams;
  } cases[] = {
      {"apart", plane + 64 * row, H, row, BorderMirror, true},
      {"apart, all borders in memory", plane + 64 * row, H, row, BorderInMem, true},
      {"one row short of 4 MiB", plane + 64 * row, H - 1, row, BorderMirror, false},
      {"in place", 0, H, row, BorderMirror, false},
      {"one row down", row, H, row, BorderReplicate, false},
      {"right below the region", plane, H, row, BorderMirror, true},
      {"right below, bottom rows read", plane, H, row, BorderMirror | BorderInMemBottom, false},
      {"below the rows read", plane + r * row, H, row, BorderMirror | BorderInMemBottom, true},
      {"one pixel into the rows read", plane + r * row - 4, H, row, BorderMirror | BorderInMemBottom,
       false},
      {"right above the region", -plane, H, row, BorderConst, true},
      {"right above, top rows read", -plane, H, row, BorderConst | BorderInMemTop, false},
      {"above the rows read", -plane - r * row, H, row, BorderConst | BorderInMemTop, true},
      // Rows of both planes interleaved in one buffer, one pixel apart.
      {"interleaved", row + 4, H, 2 * row + 8, BorderReplicate, true},
      {"interleaved, right pixels read", row + 4, H, 2 * row + 8,
       BorderReplicate | BorderInMemRight, false},
      {"interleaved, left pixels read", row + 4, H, 2 * row + 8,
       BorderReplicate | BorderInMemLeft, false},
  };
  for (const auto& c : cases) {
    gfmodel::HandSpec spec(k, half.data(), true, c.border);
    const oxv::gaussian::GaussianDriverArgs<float> args{
        reinterpret_cast<const float*>(mid), c.step, reinterpret_cast<float*>(mid + c.dstAt), c.step,
        ImageSizeL{W, c.height}, gftest::normalise(c.border), nullptr,
        reinterpret_cast<const FilterGaussianSpecL*>(spec.specL), nullptr};
    EXPECT_EQ((oxv::gaussian::gaussianStreamsDestination<float, 1>(args)), c.streams) << c.what;
  }
  // Three channels: 1024 x 342 pixels of 12 bytes reach 4 MiB, one row fewer does not.
  for (int64_t h : {342, 341}) {
    gfmodel::HandSpec spec(k, half.data(), true, BorderMirror);
    const oxv::gaussian::GaussianDriverArgs<float> args{
        reinterpret_cast<const float*>(mid), 3 * row, reinterpret_cast<float*>(mid - 2 * plane), 3 * row,
        ImageSizeL{W, h}, BorderMirror, nullptr,
        reinterpret_cast<const FilterGaussianSpecL*>(spec.specL), nullptr};
    EXPECT_EQ((oxv::gaussian::gaussianStreamsDestination<float, 3>(args)), h == 342) << h;
  }
  // 16u planes keep cached stores whatever their size.
  gfmodel::HandSpec spec16(k, half.data(), false, BorderMirror);
  const oxv::gaussian::GaussianDriverArgs<uint16_t> args16{
      reinterpret_cast<const uint16_t*>(mid), row, reinterpret_cast<uint16_t*>(mid + plane), row,
      ImageSizeL{2 * W, H}, BorderMirror, nullptr,
      reinterpret_cast<const FilterGaussianSpecL*>(spec16.specL), nullptr};
  EXPECT_FALSE((oxv::gaussian::gaussianStreamsDestination<uint16_t, 1>(args16)));
}

// ---- 16u clamping and rounding under every rounding mode ----

// A kernel {0.25, 0.5} passes a row constant along x through the row pass
// unchanged, so the column pass forms 0.25 (a + b) + 0.5 c exactly.
TEST(GaussianFloat16u, ClampAndRoundUnderEveryMode) {
  const std::vector<float> quarter = {0.25f, 0.5f};
  struct Row {
    uint16_t a, c, b;  // rows above, centre, below (replicated beyond)
    float exact;       // the column sum
    uint16_t nearest;  // its value under round to nearest, ties to even
  } rows[] = {{0, 1, 0, 0.5f, 0},         {0, 3, 0, 1.5f, 2},
              {0, 5, 0, 2.5f, 2},         {1, 0, 2, 0.75f, 1},
              {65535, 65534, 65534, 65534.25f, 65534}, {65535, 65534, 65535, 65534.5f, 65534}};
  // A one-row region between memory rows a (above) and b (below).
  for (auto mode : oxvtest::kAllRoundingModes) {
    for (const auto& row : rows) {
      Source<uint16_t> src(5, 1, 1, 2);
      src.fill([&](int64_t, int64_t y, int) { return y < 0 ? row.a : y == 0 ? row.c : row.b; });
      StatusCode st;
      std::vector<uint16_t> got;
      uint16_t want;
      {
        auto m = oxvtest::ScopedMxcsr::rounding(mode);
        const uint32_t before = oxvtest::currentMxcsr();
        got = gftest::runFilter<uint16_t, 1>(Form::kL, src, 3, quarter, BorderInMem, nullptr, &st);
        EXPECT_EQ(oxvtest::currentMxcsr(), before);
        want = static_cast<uint16_t>(oxv::roundCurrent(row.exact));
      }
      ASSERT_EQ(st, 0);
      if (mode == oxvtest::kRoundNearest) {
        EXPECT_EQ(want, row.nearest);
      }
      for (auto v : got) EXPECT_EQ(v, want) << "mode " << mode << " sum " << row.exact;
    }
  }
}

TEST(GaussianFloat16u, SaturatesBothWays) {
  // Weights summing to more than 1 push a bright image above 65535; a
  // negative outer weight pushes a dark centre below 0.
  Source<uint16_t> bright(9, 4, 1, 0);
  bright.fill([](int64_t, int64_t, int) { return uint16_t(65535); });
  StatusCode st;
  auto got = gftest::runFilter<uint16_t, 1>(Form::kL, bright, 3, {0.5f, 0.5f}, BorderReplicate,
                                            nullptr, &st);
  ASSERT_EQ(st, 0);
  for (auto v : got) EXPECT_EQ(v, 65535);
  Source<uint16_t> dark(9, 3, 1, 0);
  dark.fill([](int64_t, int64_t y, int) { return uint16_t(y == 1 ? 0 : 1000); });
  got = gftest::runFilter<uint16_t, 1>(Form::kL, dark, 3, {-0.25f, 1.5f}, BorderReplicate, nullptr,
                                       &st);
  ASSERT_EQ(st, 0);
  for (int64_t x = 0; x < 9; ++x) EXPECT_EQ(got[size_t(9 + x)], 0);
  // Every mode, long kernel and three channels against the model.
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto m = oxvtest::ScopedMxcsr::rounding(mode);
    checkAgainstModel<uint16_t, 1>(9, BorderMirror, {30, 5}, Form::kL, 900 + mode);
    checkAgainstModel<uint16_t, 3>(5, BorderConst, {12, 4}, Form::kL, 901 + mode);
    checkAgainstModel<float, 1>(7, BorderReplicate, {40, 4}, Form::kL, 902 + mode);
    checkAgainstModel<float, 3>(11, BorderMirror, {13, 3}, Form::kL, 903 + mode);
  }
}

// ---- special float values ----

TEST(GaussianFloat32f, NaNAndInfinitiesPropagate) {
  for (int k : {3, 5, 7, 9, 17}) {
    const int r = k >> 1;
    Source<float> src(20, 12, 1, 0);
    src.fill([](int64_t x, int64_t y, int) { return float(x + 2 * y); });
    src.at(5, 3, 0) = std::numeric_limits<float>::quiet_NaN();
    src.at(15, 8, 0) = std::numeric_limits<float>::infinity();
    src.at(15, 10, 0) = -std::numeric_limits<float>::infinity();
    StatusCode st;
    const auto half = gfmodel::gaussHalf(k, 1.1);
    const auto got = gftest::runFilter<float, 1>(Form::kL, src, k, half, BorderReplicate, nullptr, &st);
    ASSERT_EQ(st, 0);
    const auto want = gftest::modelFor(src, k, half, BorderReplicate, nullptr, 0).run();
    EXPECT_EQ(gftest::firstDifference(got, want), -1) << k;
    for (int64_t y = 0; y < 12; ++y)
      for (int64_t x = 0; x < 20; ++x) {
        const float v = got[size_t(y * 20 + x)];
        const bool nearNaN = std::abs(x - 5) <= r && std::abs(y - 3) <= r;
        const bool nearPlus = std::abs(x - 15) <= r && std::abs(y - 8) <= r;
        const bool nearMinus = std::abs(x - 15) <= r && std::abs(y - 10) <= r;
        if (nearNaN || (nearPlus && nearMinus)) {
          EXPECT_TRUE(std::isnan(v)) << x << "," << y << " k=" << k;
        } else if (nearPlus) {
          EXPECT_EQ(v, std::numeric_limits<float>::infinity()) << x << "," << y;
        } else if (nearMinus) {
          EXPECT_EQ(v, -std::numeric_limits<float>::infinity()) << x << "," << y;
        } else {
          EXPECT_TRUE(std::isfinite(v)) << x << "," << y;
        }
      }
  }
}

TEST(GaussianFloat32f, NegativeZeroFollowsTheRoundingOrder) {
  // An image of -0.0: the pair sums, products and fused steps of the fixed
  // kernels keep the sign; the one-channel any-size kernel adds its middle
  // sum to +0 in some branches and the model says where.
  for (int k : {3, 5, 7, 9, 17, 19, 35, 37}) {
    for (bool three : {false, true}) {
      const int ch = three ? 3 : 1;
      Source<float> src(19, 4, ch, 0);
      src.fill([](int64_t, int64_t, int) { return -0.0f; });
      const auto half = gfmodel::gaussHalf(k, 2.0);
      const float bv[3] = {-0.0f, -0.0f, -0.0f};
      StatusCode st;
      const auto got = three
          ? gftest::runFilter<float, 3>(Form::kL, src, k, half, BorderConst, bv, &st)
          : gftest::runFilter<float, 1>(Form::kL, src, k, half, BorderConst, bv, &st);
      ASSERT_EQ(st, 0);
      const auto want = gftest::modelFor(src, k, half, BorderConst, bv, 0).run();
      EXPECT_EQ(gftest::firstDifference(got, want), -1) << k << " ch=" << ch;
      if (k <= 7) {
        for (float v : got) EXPECT_TRUE(v == 0.0f && std::signbit(v)) << k;
      }
    }
  }
}

// ---- accuracy against a double-precision Gaussian ----

template <typename T, int CH>
void accuracy(int k, double sigma, uint32_t border) {
  const int64_t W = 61, H = 37;
  Source<T> src(W, H, CH, (border & 0xF0) ? (k >> 1) + 1 : 0);
  std::mt19937 g(k * 31 + CH);
  std::normal_distribution<double> noise(0.0, 1.0);
  // A smooth scene (gradients, a disc, a ridge) with noise.
  src.fill([&](int64_t x, int64_t y, int c) {
    const double base = 0.35 + 0.25 * std::sin(0.11 * x + 0.07 * y + c) +
                        ((x - 30) * (x - 30) + (y - 18) * (y - 18) < 120 ? 0.3 : 0.0) +
                        0.03 * noise(g);
    const double v = std::min(1.0, std::max(0.0, base));
    if constexpr (std::is_same_v<T, uint16_t>)
      return static_cast<uint16_t>(std::lround(v * 65535.0));
    else
      return static_cast<float>(v * 255.0 - 40.0);
  });
  const T bv[3] = {T(100), T(200), T(50)};
  const auto half = gfmodel::gaussHalf(k, sigma);
  StatusCode st;
  const auto got = gftest::runFilter<T, CH>(Form::kL, src, k, half, border, bv, &st);
  ASSERT_EQ(st, 0);
  const auto model = gftest::modelFor(src, k, half, border, bv, 0);
  const auto ref = gfmodel::referenceDouble(model);
  double worst = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const double e = std::abs(double(got[i]) - ref[i]);
    if constexpr (std::is_same_v<T, uint16_t>) {
      ASSERT_LE(e, 1.0) << "element " << i << " k=" << k;
    } else {
      // A few ulp of the largest magnitude the sums pass through.
      const double bound = 8.0 * std::ldexp(1.0, -23) * 256.0;
      ASSERT_LE(e, bound) << "element " << i << " k=" << k << " got " << got[i] << " ref " << ref[i];
    }
    worst = std::max(worst, e);
  }
  if constexpr (std::is_same_v<T, uint16_t>) {
    EXPECT_LE(worst, 1.0);
  }
}

TEST(GaussianFloatAccuracy, AgainstDoubleReference) {
  for (int k : {3, 5, 7, 9, 15, 31}) {
    const double sigma = 0.3 * ((k - 1) * 0.5 - 1) + 0.8;
    for (uint32_t b : {uint32_t(BorderReplicate), uint32_t(BorderMirror), uint32_t(BorderConst),
                       uint32_t(BorderMirror | BorderInMemTop | BorderInMemLeft)}) {
      accuracy<uint16_t, 1>(k, sigma, b);
      accuracy<uint16_t, 3>(k, sigma, b);
      accuracy<float, 1>(k, sigma, b);
      accuracy<float, 3>(k, sigma, b);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
