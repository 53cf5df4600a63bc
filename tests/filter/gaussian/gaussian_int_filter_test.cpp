// The 8u and 16s Gaussian filter end to end: every border kind and flag on
// regions narrower and shorter than the kernel, bit for bit against the
// model; the three forms of one call; the plain and the vector kernels;
// accuracy against a double-precision Gaussian; in-place calls; the cache
// query.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "fake_core.h"
#include "filter/gaussian/gaussian_driver.h"
#include "filter/gaussian/gaussian_fixed_driver.h"
#include "filter/gaussian/gaussian_kernels.h"
#include "gaussian_int_support.h"
#include "mxcsr.h"

namespace {

using gitest::Form;
using gitest::Model;
using gitest::Source;

// Margins for the flags of a border type: r pixels (rows) on a flagged side.
template <typename T>
Source<T> sourceFor(int64_t W, int64_t H, int ch, int k, uint32_t b, uint32_t seed,
                    int64_t extraStep = 0) {
  const int64_t r = k >> 1;
  const bool all = (b & 0xF0) == 0xF0;
  Source<T> s(W, H, ch, (all || (b & 0x40)) ? r : 0, (all || (b & 0x10)) ? r : 0,
              (all || (b & 0x80)) ? r : 0, (all || (b & 0x20)) ? r : 0, extraStep);
  std::mt19937 g(seed);
  s.fillAll([&](int64_t, int64_t, int) { return gitest::randomValue<T>(g); });
  return s;
}

// Every combination of kind and flags that reaches the driver differently.
std::vector<uint32_t> borderTypes() {
  std::vector<uint32_t> t;
  for (uint32_t kind : {BorderReplicate, BorderMirror, BorderConst})
    for (uint32_t flags = 0; flags < 0xF0; flags += 0x10) t.push_back(kind | flags);
  t.push_back(0xF0);
  t.push_back(0xF3);  // all four flags, any kind: runs as 0xF0
  return t;
}

// One region through the `_L` form against the model.
template <typename T, int CH>
void modelCase(int k, int64_t W, int64_t H, uint32_t b, uint32_t seed, const T (&bv)[3]) {
  const auto src = sourceFor<T>(W, H, CH, k, b, seed);
  StatusCode st = -1;
  std::vector<float> half;
  const auto got = gitest::runFilter<T, CH>(Form::kL, src, k, 0.3f * k, b, bv, &st, &half);
  ASSERT_EQ(st, 0);
  const auto want = Model<T>(src, k, half.data(), b, bv).run();
  ASSERT_EQ(gitest::firstDifference(got, want), -1)
      << gitest::Variant<T, CH>::name << " k=" << k << " W=" << W << " H=" << H << " border=0x"
      << std::hex << b;
}

template <typename T, int CH>
void allBordersCase(const std::vector<int64_t>& widths, const std::vector<int64_t>& heights,
                    const std::vector<int>& kernels, uint32_t seed) {
  const T bv[3] = {T(std::is_same_v<T, uint8_t> ? 200 : -32768), T(7),
                   T(std::is_same_v<T, uint8_t> ? 255 : 32767)};
  for (int k : kernels)
    for (int64_t W : widths)
      for (int64_t H : heights)
        for (uint32_t b : borderTypes()) {
          modelCase<T, CH>(k, W, H, b, seed++, bv);
          if (::testing::Test::HasFatalFailure()) return;
        }
}

// Wide regions with kernels of 9 taps and more are filtered in vertical
// strips, each with a ring of its own: the strips' edges (also one that cuts
// a row end or the block of eight of a row call), a last narrower strip and
// every way a row is made must give the whole-row values.
template <typename T, int CH>
void wideStripsCase(const int64_t (&widths)[3], uint32_t seed) {
  const T bv[3] = {T(std::is_same_v<T, uint8_t> ? 200 : -32768), T(7),
                   T(std::is_same_v<T, uint8_t> ? 255 : 32767)};
  const uint32_t kinds[] = {BorderMirror, BorderReplicate | 0x40, BorderConst | 0x90,
                            BorderMirror | 0xE0, BorderConst, BorderReplicate | 0xC0, 0xF0};
  // Two border types per kernel size, rotating through the list over the
  // variants (seed), and heights below and above r.
  const uint32_t rotation = seed / 100;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      const uint32_t b = kinds[(rotation + 2 * i + j) % 7];
      const int k = 9 + 10 * i;
      const int64_t W = widths[i];
      const int64_t H = 5 + 4 * i;
      modelCase<T, CH>(k, W, H, b, seed++, bv);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(GaussianIntFilter, WideRegionsInStrips) {
  // Widths for 9, 19 and 29 taps; some end with a strip narrower than r.
  wideStripsCase<uint8_t, 1>({1203, 579, 363}, 700);
  wideStripsCase<uint8_t, 3>({397, 211, 203}, 800);
  wideStripsCase<int16_t, 1>({1181, 587, 357}, 900);
  wideStripsCase<int16_t, 3>({389, 215, 197}, 1000);
}

// Strips are ws = 128 KiB / (4 k ch) pixels rounded down to 16 (rings of
// 256 KiB and more): three whole strips and a last one of 1, r - 1, r,
// r + 1, 2r + 1 or ws - 1 pixels, so that a strip edge falls inside, at and
// just past the right row end; three-channel rows are widened to float per
// strip.
template <typename T, int CH>
void stripEdgesCase(int k, int64_t W, int64_t H, uint32_t b, uint32_t seed) {
  const T bv[3] = {T(std::is_same_v<T, uint8_t> ? 31 : -7), T(255), T(0)};
  modelCase<T, CH>(k, W, H, b, seed, bv);
}

TEST(GaussianIntFilter, StripEdgesAgainstTheModel) {
  struct Case {
    int type;  // 0 8u C1, 1 8u C3, 2 16s C1, 3 16s C3
    int k;
  };
  const Case cases[] = {{0, 9}, {0, 29}, {1, 9}, {1, 21}, {2, 19}, {3, 11}, {3, 31}};
  const uint32_t kinds[] = {BorderMirror, BorderReplicate | 0x40, BorderConst | 0x90,
                            BorderMirror | 0xE0, BorderConst, BorderReplicate | 0x30, 0xF0};
  const int channels[] = {1, 3, 1, 3};
  uint32_t seed = 1100;
  for (const Case& c : cases) {
    const int64_t r = c.k >> 1;
    const int64_t ws = 128 * 1024 / (4 * int64_t{c.k} * channels[c.type]) / 16 * 16;
    for (const int64_t last : {int64_t{1}, r - 1, r, r + 1, 2 * r + 1, ws - 1}) {
      const int64_t W = 3 * ws + last;
      const int64_t H = 2 + seed % 5;
      const uint32_t b = kinds[seed % 7];
      switch (c.type) {
        case 0: stripEdgesCase<uint8_t, 1>(c.k, W, H, b, seed); break;
        case 1: stripEdgesCase<uint8_t, 3>(c.k, W, H, b, seed); break;
        case 2: stripEdgesCase<int16_t, 1>(c.k, W, H, b, seed); break;
        default: stripEdgesCase<int16_t, 3>(c.k, W, H, b, seed); break;
      }
      if (HasFatalFailure()) return;
      ++seed;
    }
  }
}

// Three-channel strips of 17 taps and more are ws = 256 KiB / (12 k) pixels
// rounded down to 16 where the region holds two of them, else the width
// above (and so for 15 taps always): two whole strips
// and a last one of 0, 1, r - 1, r, r + 1 or 2r + 1 pixels, and one pixel
// short of two strips (the narrower strips).
TEST(GaussianIntFilter, ThreeChannelWideStripEdgesAgainstTheModel) {
  struct Case {
    bool is16s;
    int k;
  };
  const Case cases[] = {{false, 17}, {false, 21}, {false, 15}, {true, 19}};
  const uint32_t kinds[] = {BorderReplicate, BorderMirror | 0x50, BorderConst | 0xA0, 0xF0,
                            BorderConst | 0x30, BorderMirror, BorderReplicate | 0xC0};
  uint32_t seed = 1500;
  for (const Case& c : cases) {
    const int64_t r = c.k >> 1;
    const int64_t ws = 256 * 1024 / (12 * int64_t{c.k}) / 16 * 16;
    for (const int64_t W : {2 * ws, 2 * ws + 1, 2 * ws + r - 1, 2 * ws + r, 2 * ws + r + 1,
                            2 * ws + 2 * r + 1, 2 * ws - 1}) {
      const int64_t H = 2 + seed % 5;
      const uint32_t b = kinds[seed % 7];
      if (c.is16s) {
        stripEdgesCase<int16_t, 3>(c.k, W, H, b, seed);
      } else {
        stripEdgesCase<uint8_t, 3>(c.k, W, H, b, seed);
      }
      if (HasFatalFailure()) return;
      ++seed;
    }
  }
}

// One-channel strips step two destination rows at a time over a ring of
// k + 1 rows: heights of one row, fewer rows than the radius, odd and even,
// and several turns of the ring, with every vertical border form.
TEST(GaussianIntFilter, StripTwoRowStepsAgainstTheModel) {
  struct Case {
    int type;  // 0 8u C1, 2 16s C1
    int k;
  };
  const Case cases[] = {{0, 9}, {0, 23}, {0, 31}, {2, 13}};
  const uint32_t kinds[] = {BorderConst, BorderMirror | 0x30, BorderReplicate | 0xC0, 0xF0,
                            BorderMirror | 0x10, BorderReplicate | 0x20, BorderConst | 0x50};
  uint32_t seed = 1300;
  for (const Case& c : cases) {
    const int64_t r = c.k >> 1;
    const int64_t ws = 128 * 1024 / (4 * int64_t{c.k}) / 16 * 16;
    for (const int64_t H : {int64_t{1}, int64_t{2}, r - 1, r, 2 * r + 1, 2 * r + 2,
                            3 * int64_t{c.k} + 1, 3 * int64_t{c.k} + 2}) {
      const int64_t W = 3 * ws + 1 + seed % 17;
      const uint32_t b = kinds[seed % 7];
      if (c.type == 0) {
        stripEdgesCase<uint8_t, 1>(c.k, W, H, b, seed);
      } else {
        stripEdgesCase<int16_t, 1>(c.k, W, H, b, seed);
      }
      if (HasFatalFailure()) return;
      ++seed;
    }
  }
}

// 8u strips step four destination rows at a time over a ring of k + 3 rows
// (the one to three rows left at the bottom take the two-row steps) and,
// for rings of 128 KiB to 256 KiB, cut the region into two strips of half
// its width rounded down to 16 pixels and a last strip of the 0 .. 31
// pixels left: every remainder of the height by four with several turns of
// the ring, last strips at every position relative to the radius and the
// vector width, every border kind with and without rows and sides in memory.
template <int CH>
void fourRowStepsCase(std::initializer_list<int> kernels, uint32_t& seed) {
  const uint32_t kinds[] = {BorderConst | 0x30, BorderMirror, BorderReplicate | 0x50, 0xF0,
                            BorderMirror | 0xC0, BorderReplicate, BorderConst | 0xA0};
  for (const int k : kernels) {
    const int64_t r = k >> 1;
    // The narrowest width of 32q pixels whose ring takes 128 KiB.
    const int64_t W0 = (128 * 1024 / (4 * int64_t{k} * CH) + 31) / 32 * 32 + 32;
    const int64_t slots = k + 3;
#ifdef OXV_SANITIZE_BUILD
    const int64_t lasts[] = {0, 1, 8, r, 2 * r + 1, 31};
#else
    const int64_t lasts[] = {0, 1, 7, 8, 9, r - 1, r, r + 1, 2 * r + 1, 31};
#endif
    for (const int64_t last : lasts) {
      for (const int64_t H : {int64_t{3} + seed % 2, int64_t{6} + seed % 2, slots + seed % 4,
                              2 * slots + 1 + seed % 3}) {
        const uint32_t b = kinds[seed % 7];
        stripEdgesCase<uint8_t, CH>(k, W0 + last, H, b, seed);
        if (::testing::Test::HasFatalFailure()) return;
        ++seed;
      }
    }
  }
}

TEST(GaussianIntFilter, StripFourRowStepsAgainstTheModel) {
  uint32_t seed = 1500;
  fourRowStepsCase<1>({9, 11, 21, 31}, seed);
  if (HasFatalFailure()) return;
  fourRowStepsCase<3>({9, 11, 21}, seed);
  if (HasFatalFailure()) return;
  const uint32_t kinds[] = {BorderConst | 0x30, BorderMirror, BorderReplicate | 0x50, 0xF0,
                            BorderMirror | 0xC0, BorderReplicate, BorderConst | 0xA0};
  // Regions of three whole strips and more: four-row steps in strips of the
  // full width, heights of every remainder by four.
  for (const int ch : {1, 3}) {
    for (const int k : {13, 27}) {
      const int64_t ws = 128 * 1024 / (4 * int64_t{k} * ch) / 16 * 16;
      for (const int64_t H : {int64_t{4}, int64_t{5}, int64_t{k} + 5, int64_t{2 * k} + 7}) {
        const int64_t W = 3 * ws + 1 + seed % 29;
        if (ch == 1) {
          stripEdgesCase<uint8_t, 1>(k, W, H, kinds[seed % 7], seed);
        } else {
          stripEdgesCase<uint8_t, 3>(k, W, H, kinds[seed % 7], seed);
        }
        if (HasFatalFailure()) return;
        ++seed;
      }
    }
  }
}

// 8u regions take the four-row strips from whole-row rings of 64 KiB on
// (two strips of half the width rounded down to 16 pixels and the rest):
// the narrowest such width, one pixel less (whole rows) and a few more, at
// heights of one row, of a remainder by four and of several turns of the
// ring, with one- and three-channel kernels of 9 to 31 taps.
TEST(GaussianIntFilter, FourRowStripsFromHalfTheStripRing) {
  const uint32_t kinds[] = {BorderMirror | 0x30, BorderConst, BorderReplicate | 0xC0, 0xF0,
                            BorderReplicate, BorderConst | 0x50, BorderMirror | 0xA0};
  struct Case {
    int ch;
    int k;
  };
  const Case cases[] = {{1, 9}, {1, 11}, {1, 31}, {3, 11}, {3, 15}, {3, 31}};
  uint32_t seed = 1700;
  for (const Case& c : cases) {
    const int64_t ringRow = 4 * int64_t{c.k} * c.ch;
    const int64_t W1 = (64 * 1024 + ringRow - 1) / ringRow;
    for (const int64_t W : {W1 - 1, W1, W1 + 1 + int64_t{seed % 17}}) {
      for (const int64_t H : {int64_t{1}, int64_t{4} + seed % 4, int64_t{c.k} + 5}) {
        const uint32_t b = kinds[seed % 7];
        if (c.ch == 1) {
          stripEdgesCase<uint8_t, 1>(c.k, W, H, b, seed);
        } else {
          stripEdgesCase<uint8_t, 3>(c.k, W, H, b, seed);
        }
        if (HasFatalFailure()) return;
        ++seed;
      }
    }
  }
}

TEST(GaussianIntFilter, AllBordersOneChannel8u) {
  allBordersCase<uint8_t, 1>({1, 2, 3, 4, 5, 6, 9, 20}, {1, 2, 3, 5}, {3, 5}, 1);
  allBordersCase<uint8_t, 1>({1, 2, 5, 6, 7, 13}, {1, 3, 4, 8}, {7, 9}, 2);
}
TEST(GaussianIntFilter, AllBordersThreeChannel8u) {
  allBordersCase<uint8_t, 3>({1, 2, 3, 4, 7}, {1, 2, 4}, {3, 5}, 3);
  allBordersCase<uint8_t, 3>({1, 3, 5, 6, 8}, {1, 3, 5}, {7, 11}, 4);
}
TEST(GaussianIntFilter, AllBordersOneChannel16s) {
  allBordersCase<int16_t, 1>({1, 2, 3, 4, 5, 19}, {1, 2, 4}, {3, 5, 7}, 5);
  allBordersCase<int16_t, 1>({2, 9, 10, 17}, {1, 6}, {9, 11}, 6);
}
TEST(GaussianIntFilter, AllBordersThreeChannel16s) {
  allBordersCase<int16_t, 3>({1, 2, 4, 6}, {1, 3}, {3, 5, 7}, 7);
  allBordersCase<int16_t, 3>({1, 8, 9}, {2, 5}, {9}, 8);
}

// Long kernels: every branch of the one-channel any-size middle pass, rows
// narrower than the kernel, many more rows than the kernel.
TEST(GaussianIntFilter, LongKernels) {
  uint32_t seed = 100;
  for (int k : {17, 35, 37, 49, 67}) {
    for (uint32_t b : {0x03u, 0x06u, 0xC6u, 0xF0u}) {
      for (int64_t W : {int64_t{1}, int64_t{k - 2}, int64_t{k - 1}, int64_t{k + 21}}) {
        const int64_t H = k == 67 ? 2 : 5;
        const uint8_t bv8[3] = {9, 99, 250};
        const int16_t bv16[3] = {-5, 1234, -32000};
        auto s8 = sourceFor<uint8_t>(W, H, 1, k, b, seed++);
        StatusCode st = -1;
        std::vector<float> half;
        auto got8 = gitest::runFilter<uint8_t, 1>(Form::kL, s8, k, 0.2f * k, b, bv8, &st, &half);
        ASSERT_EQ(st, 0);
        ASSERT_EQ(gitest::firstDifference(got8, Model<uint8_t>(s8, k, half.data(), b, bv8).run()), -1)
            << "8u k=" << k << " W=" << W << " b=" << b;
        auto s16 = sourceFor<int16_t>(W, 3, 3, k, b, seed++);
        auto got16 = gitest::runFilter<int16_t, 3>(Form::kL, s16, k, 0.2f * k, b, bv16, &st, &half);
        ASSERT_EQ(st, 0);
        ASSERT_EQ(gitest::firstDifference(got16, Model<int16_t>(s16, k, half.data(), b, bv16).run()), -1)
            << "16s C3 k=" << k << " W=" << W << " b=" << b;
      }
    }
  }
}

// Each ring row, as a float row, bit for bit: the source-row function for
// every row index the driver asks for, through both kernel tables.
template <typename T, int CH>
void ringRowsCase(const std::vector<int64_t>& widths, const std::vector<int64_t>& heights,
                  const std::vector<int>& kernels, uint32_t seed) {
  std::vector<const oxv::gaussian::GaussianKernelTable*> tables{&oxv::gaussian::gaussianPlainKernels()};
  if (const auto* v = oxv::gaussian::gaussianVectorKernels()) tables.push_back(v);
  const T bv[3] = {T(std::is_same_v<T, uint8_t> ? 201 : -31000), T(3), T(77)};
  for (int k : kernels)
    for (int64_t W : widths)
      for (int64_t H : heights)
        for (uint32_t b : borderTypes()) {
          if ((b & 0xF0) == 0xF0) continue;
          const auto src = sourceFor<T>(W, H, CH, k, b, seed++);
          std::vector<float> half(static_cast<size_t>(k / 2 + 1));
          std::mt19937 g(seed);
          for (auto& v : half) v = std::uniform_real_distribution<float>(0.01f, 0.3f)(g);
          const Model<T> model(src, k, half.data(), b, bv);
          const int r = k >> 1;
          std::vector<T> pad(static_cast<size_t>((W + 2 * r) * CH + 64));
          for (const auto* table : tables)
            for (int64_t s = -r; s < H + r; ++s) {
              std::vector<float> got(static_cast<size_t>(W * CH), NAN);
              oxv::gaussian::gaussianSourceRow<T, CH>(src.origin(), src.step(), s, got.data(), W, H,
                                                      oxv::gaussian::gaussianTapClass(k), b, bv,
                                                      half.data(), k, pad.data(), *table);
              const auto want = model.ringRow(s);
              for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(std::memcmp(&got[i], &want[i], 4), 0)
                    << gitest::Variant<T, CH>::name << " k=" << k << " W=" << W << " H=" << H
                    << " border=0x" << std::hex << b << std::dec << " row " << s << " element " << i
                    << ": " << got[i] << " vs " << want[i];
            }
        }
}

TEST(GaussianIntRows, EveryRingRowBitForBit) {
  ringRowsCase<uint8_t, 1>({1, 2, 3, 4, 5, 6, 40}, {1, 3}, {3, 5, 7, 9, 37}, 11);
  ringRowsCase<uint8_t, 3>({1, 2, 4, 5, 23}, {1, 3}, {3, 5, 11}, 12);
  ringRowsCase<int16_t, 1>({1, 3, 4, 5, 33}, {1, 4}, {3, 5, 7, 49}, 13);
  ringRowsCase<int16_t, 3>({1, 2, 6, 7, 20}, {2}, {3, 5, 9}, 14);
}

// The one-channel row kernel of an integer source widens the row to float
// in chunks of 2048 outputs and slides a window of taps over it (up to 13
// taps; longer kernels go a cache line of source at a time when they
// request a row read later): ranges
// that start and end inside and at chunk and vector edges, long and short
// calls, extreme values, bit for bit against the plain per-element code.
// The source ends right before a guard page.
template <typename T>
void rowRangesCase(int typeIndex, int k, uint32_t seed) {
  const auto range = oxv::gaussian::gaussianVectorRowRangeC1(typeIndex, k);
  if (range == nullptr) GTEST_SKIP() << "no fused vector target";
  const int64_t r = k >> 1;
  // Weights of a sampled bell, outermost first, summing to one over the kernel.
  std::vector<float> half(static_cast<size_t>(r) + 1);
  double total = 0;
  for (int64_t j = 0; j <= r; ++j) {
    const double d = static_cast<double>(r - j) / (0.37 * k);
    half[static_cast<size_t>(j)] = static_cast<float>(std::exp(-0.5 * d * d));
    total += (j == r ? 1 : 2) * half[static_cast<size_t>(j)];
  }
  for (float& v : half) v = static_cast<float>(v / total);
  struct Case {
    int64_t n, e0, e1;
  } cases[] = {{4200, 0, 4200}, {4200, 3, 4197}, {2057, 1, 2056}, {2048, 0, 2048},
               {2056, 0, 2049}, {8, 0, 8},       {17, 0, 17},     {4200, 2040, 2061},
               {6150, 9, 6144}, {300, 5, 13}};
  std::mt19937 g(seed);
  for (const Case& c : cases) {
    oxvtest::GuardedBuffer src(static_cast<size_t>(c.n + 2 * r) * sizeof(T));
    T* x = reinterpret_cast<T*>(src.data());
    for (int64_t i = 0; i < c.n + 2 * r; ++i) {
      const uint32_t v = g();
      x[i] = (v & 7) == 0 ? std::numeric_limits<T>::max()
             : (v & 7) == 1 ? std::numeric_limits<T>::min()
                            : static_cast<T>(v >> 8);
    }
    std::vector<float> dst(static_cast<size_t>(c.n), -1.0f);
    // Every other case names a row read later (the same row: requests only).
    const void* ahead = (&c - cases) % 2 == 0 ? static_cast<const void*>(x + r) : nullptr;
    range(x + r, dst.data(), c.n, c.e0, c.e1, half.data(), k, ahead);
    for (int64_t e = c.e0; e < c.e1; ++e) {
      const float want = oxv::gaussian::plain::rowAnyC1At(x + r, e, c.n, half.data(), static_cast<int>(r));
      ASSERT_EQ(std::memcmp(&dst[static_cast<size_t>(e)], &want, 4), 0)
          << "k=" << k << " n=" << c.n << " [" << c.e0 << ", " << c.e1 << ") e=" << e;
    }
    for (int64_t e = 0; e < c.n; ++e)
      if (e < c.e0 || e >= c.e1) ASSERT_EQ(dst[static_cast<size_t>(e)], -1.0f) << "e=" << e;
  }
}

TEST(GaussianIntRows, WidenedRowRangesBitForBit) {
  uint32_t seed = 77;
  for (int k : {9, 11, 13, 15, 21}) {
    rowRangesCase<uint8_t>(0, k, seed++);
    rowRangesCase<uint16_t>(1, k, seed++);
    rowRangesCase<int16_t>(2, k, seed++);
    if (HasFatalFailure() || IsSkipped()) return;
  }
}

// The plain kernels give the same image as the vector kernels, for the
// driver as a whole (rounding modes included).
template <typename T, int CH>
void plainEqualsVector(int64_t W, int64_t H, int k, uint32_t b, uint32_t seed) {
  const auto* vector = oxv::gaussian::gaussianVectorKernels();
  if (vector == nullptr) GTEST_SKIP() << "no fused vector target";
  const auto src = sourceFor<T>(W, H, CH, k, b, seed);
  const T bv[3] = {T(3), T(100), T(17)};
  auto spec = gitest::makeSpecL(W, H, k, 0.37f * k, b, gitest::Variant<T, CH>::type, CH);
  int64_t bufSize = 0;
  ASSERT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{W, H}, k, gitest::Variant<T, CH>::type,
                                              BorderType(b), CH, &bufSize),
            0);
  for (auto mode : oxvtest::kAllRoundingModes) {
    const auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
    std::vector<std::vector<T>> out;
    for (const auto* table : {&oxv::gaussian::gaussianPlainKernels(), vector}) {
      oxvtest::GuardedBuffer buf(static_cast<size_t>(bufSize));
      oxvtest::GuardedPlane<T> dst(W, H, CH);
      uint32_t nb = (b & 0xF0) == 0xF0 ? 0xF0 : b;
      oxv::gaussian::gaussianDriver<T, CH>(
          {src.origin(), src.step(), dst.data(), dst.step(), ImageSizeL{W, H}, nb, bv,
           spec.spec(), buf.data()},
          *table);
      out.push_back(dst.pixels());
    }
    ASSERT_EQ(gitest::firstDifference(out[0], out[1]), -1)
        << gitest::Variant<T, CH>::name << " W=" << W << " k=" << k << " mode=" << mode;
    if (mode != oxvtest::kRoundNearest && W > 17) continue;
    const auto want = Model<T>(src, k, spec.half(), b, bv).run();
    ASSERT_EQ(gitest::firstDifference(out[0], want), -1) << "mode " << mode;
  }
}

TEST(GaussianIntFilter, PlainAndVectorKernelsAgree) {
  uint32_t seed = 300;
  for (int k : {3, 5, 7, 9, 19, 39}) {
    for (int64_t W : {1, 7, 8, 17, 33, 64, 101}) {
      plainEqualsVector<uint8_t, 1>(W, 5, k, 0x03, seed++);
      plainEqualsVector<uint8_t, 3>(W, 4, k, 0x06, seed++);
      plainEqualsVector<int16_t, 1>(W, 4, k, 0xC1, seed++);
      plainEqualsVector<int16_t, 3>(W, 3, k, 0xF0, seed++);
      if (HasFatalFailure() || IsSkipped()) return;
    }
  }
}

// 8u regions with 3, 5 and 7 taps run two destination rows per column step
// over a ring of k + 1 rows: odd and even heights (a last single row),
// heights below the kernel, widths that put the end of a row at every
// position of the vector blocks, every border kind and flag (rotating), work
// buffers of exactly the queried size; bit for bit against the one-row
// driver on the plain kernels.
template <int CH>
void twoRowsCase(int64_t W, int64_t H, int k, uint32_t b, uint32_t seed) {
  const auto* vector = oxv::gaussian::gaussianVectorKernels();
  const auto src = sourceFor<uint8_t>(W, H, CH, k, b, seed);
  const uint8_t bv[3] = {200, 7, 255};
  auto spec = gitest::makeSpecL(W, H, k, 0.37f * k, b, gitest::Variant<uint8_t, CH>::type, CH);
  int64_t bufSize = 0;
  ASSERT_EQ(oxviFilterGaussianGetBufferSize_L(ImageSizeL{W, H}, k,
                                              gitest::Variant<uint8_t, CH>::type, BorderType(b),
                                              CH, &bufSize),
            0);
  const uint32_t nb = (b & 0xF0) == 0xF0 ? 0xF0 : b;
  std::vector<std::vector<uint8_t>> out;
  for (int pass = 0; pass < 2; ++pass) {
    oxvtest::GuardedBuffer buf(static_cast<size_t>(bufSize));
    oxvtest::GuardedPlane<uint8_t> dst(W, H, CH);
    const oxv::gaussian::GaussianDriverArgs<uint8_t> args{
        src.origin(), src.step(), dst.data(), dst.step(), ImageSizeL{W, H}, nb, bv,
        spec.spec(), buf.data()};
    if (pass == 0) {
      oxv::gaussian::gaussianDriver<uint8_t, CH>(args, oxv::gaussian::gaussianPlainKernels());
    } else {
      ASSERT_TRUE(oxv::gaussian::gaussianDriverTwoRows<CH>(args, *vector));
    }
    out.push_back(dst.pixels());
  }
  ASSERT_EQ(gitest::firstDifference(out[0], out[1]), -1)
      << "C" << CH << " W=" << W << " H=" << H << " k=" << k << " border=0x" << std::hex << b;
}

TEST(GaussianIntFilter, TwoRowStepsAgainstTheOneRowDriver) {
  if (oxv::gaussian::gaussianVectorKernels() == nullptr) GTEST_SKIP() << "no fused vector target";
  const auto types = borderTypes();
  uint32_t seed = 700;
  size_t turn = 0;
  for (int k : {3, 5, 7})
    for (int64_t W : {1, 2, 3, 5, 6, 7, 8, 9, 11, 15, 16, 17, 31, 32, 33, 34, 47, 64, 65, 97})
      for (int64_t H : {1, 2, 3, 4, 5, 6, 7, 9})
        for (int j = 0; j < 2; ++j) {
          const uint32_t b = types[(turn++ * 7) % types.size()];
          twoRowsCase<1>(W, H, k, b, seed++);
          twoRowsCase<3>(W, H, k, b, seed++);
          if (HasFatalFailure()) return;
        }
}

// The two-row driver computes the ends of rows that are not in memory with
// end kernels of its own: every border kind and flag, widths below the
// kernel (the whole row padded), of exactly 2r pixels (two ends, no
// interior), 2r + 1 (one interior pixel) and past a vector, one and three
// channels, one row and several.
TEST(GaussianIntFilter, TwoRowEndsEveryBorder) {
  if (oxv::gaussian::gaussianVectorKernels() == nullptr) GTEST_SKIP() << "no fused vector target";
  uint32_t seed = 900;
  for (int k : {3, 5, 7})
    for (int64_t W : {int64_t{k} - 2, int64_t{k} - 1, int64_t{k}, int64_t{k} + 1, 2 * int64_t{k} + 1,
                      int64_t{40}})
      for (uint32_t b : borderTypes())
        for (int64_t H : {1, 4}) {
          twoRowsCase<1>(W, H, k, b, seed++);
          twoRowsCase<3>(W, H, k, b, seed++);
          if (HasFatalFailure()) return;
        }
}

// Steps wider than the row, and regions that are wide and tall.
TEST(GaussianIntFilter, WideRowsAndPaddedSteps) {
  uint32_t seed = 500;
  for (int k : {3, 5, 7, 13}) {
    for (uint32_t b : {0x01u, 0x03u, 0x06u, 0x36u}) {
      auto s = sourceFor<uint8_t>(131, 13, 3, k, b, seed++, 13);
      const uint8_t bv[3] = {1, 2, 3};
      StatusCode st = -1;
      std::vector<float> half;
      const auto got = gitest::runFilter<uint8_t, 3>(Form::k32, s, k, 1.1f, b, bv, &st, &half);
      ASSERT_EQ(st, 0);
      EXPECT_EQ(gitest::firstDifference(got, Model<uint8_t>(s, k, half.data(), b, bv).run()), -1)
          << "k=" << k << " b=" << b;
      auto s16 = sourceFor<int16_t>(120, 11, 1, k, b, seed++, 18);
      const int16_t bv16[1] = {-77};
      const auto got16 = gitest::runFilter<int16_t, 1>(Form::k32, s16, k, 2.5f, b, bv16, &st, &half);
      ASSERT_EQ(st, 0);
      EXPECT_EQ(gitest::firstDifference(got16, Model<int16_t>(s16, k, half.data(), b, bv16).run()), -1)
          << "16s k=" << k << " b=" << b;
    }
  }
}

// The 32-bit, _L and Border forms of one call give one image.
template <typename T, int CH>
void threeForms(uint32_t b, int k, uint32_t seed) {
  const auto src = sourceFor<T>(29, 11, CH, k, b, seed);
  const T bv[3] = {T(50), T(60), T(70)};
  StatusCode s1 = -1, s2 = -1, s3 = -1;
  const auto a = gitest::runFilter<T, CH>(Form::k32, src, k, 1.3f, b, bv, &s1);
  const auto l = gitest::runFilter<T, CH>(Form::kL, src, k, 1.3f, b, bv, &s2);
  const auto c = gitest::runFilter<T, CH>(Form::kBorder, src, k, 1.3f, b, bv, &s3);
  ASSERT_EQ(s1, 0);
  ASSERT_EQ(s2, 0);
  ASSERT_EQ(s3, 0);
  EXPECT_EQ(gitest::firstDifference(a, l), -1) << gitest::Variant<T, CH>::name << " b=" << b;
  EXPECT_EQ(gitest::firstDifference(a, c), -1) << gitest::Variant<T, CH>::name << " b=" << b;
}

TEST(GaussianIntForms, AllThreeAgree) {
  uint32_t seed = 700;
  for (uint32_t b : {0x01u, 0x03u, 0x06u, 0xF0u, 0x56u})
    for (int k : {3, 7, 15}) {
      threeForms<uint8_t, 1>(b, k, seed++);
      threeForms<uint8_t, 3>(b, k, seed++);
      threeForms<int16_t, 1>(b, k, seed++);
      threeForms<int16_t, 3>(b, k, seed++);
    }
}

// ---- accuracy against a double-precision Gaussian ---------------------------------------
// A smooth scene with edges and a little noise; the reference filters it
// in double precision with the exact normalised Gaussian under the same
// border rule, so the result may differ only by the final rounding.
template <typename T, int CH>
void accuracyCase(int k, float sigma, uint32_t b) {
  const int64_t W = 97, H = 61;
  const double amp = std::is_same_v<T, uint8_t> ? 255.0 : 30000.0;
  const double base = std::is_same_v<T, uint8_t> ? 0.0 : -15000.0;
  Source<T> src(W, H, CH, 0, 0, 0, 0);
  std::mt19937 g(42);
  std::normal_distribution<double> noise(0.0, 0.02);
  src.fillAll([&](int64_t x, int64_t y, int c) {
    double v = 0.5 + 0.3 * std::sin(0.11 * x + 0.7 * c) * std::cos(0.07 * y);
    if ((x - 40) * (x - 40) + (y - 30) * (y - 30) < 200) v = 0.95 - 0.1 * c;  // a disc
    if (x > 70) v *= 0.4;                                                   // an edge
    v = std::clamp(v + noise(g), 0.0, 1.0);
    return base + amp * v;
  });
  const T bv[3] = {T(std::is_same_v<T, uint8_t> ? 128 : -1000), T(0), T(std::is_same_v<T, uint8_t> ? 255 : 32767)};
  StatusCode st = -1;
  const auto got = gitest::runFilter<T, CH>(Form::k32, src, k, sigma, b, bv, &st);
  ASSERT_EQ(st, 0);
  // Reference weights.
  const int r = k >> 1;
  std::vector<double> w(static_cast<size_t>(k));
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += w[static_cast<size_t>(i + r)] = std::exp(-0.5 * i * i / (double(sigma) * sigma));
  for (auto& v : w) v /= sum;
  const int kind = int(b & 15);
  auto value = [&](int64_t x, int64_t y, int c) -> double {
    const int64_t yy = (y >= 0 && y < H) ? y : gitest::outside(y, H, kind, false, false);
    const int64_t xx = (x >= 0 && x < W) ? x : gitest::outside(x, W, kind, false, false);
    if (yy == gitest::kConst || xx == gitest::kConst) return double(bv[c]);
    return double(src.at(xx, yy, c));
  };
  int64_t worst = 0;
  size_t i = 0;
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < CH; ++c, ++i) {
        double acc = 0;
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx)
            acc += w[static_cast<size_t>(dy + r)] * w[static_cast<size_t>(dx + r)] * value(x + dx, y + dy, c);
        const int64_t ref = std::llround(acc);
        worst = std::max<int64_t>(worst, std::llabs(ref - int64_t(got[i])));
      }
  EXPECT_LE(worst, 1) << gitest::Variant<T, CH>::name << " k=" << k << " sigma=" << sigma
                      << " border=" << b;
}

TEST(GaussianIntAccuracy, AgainstDoubleReference) {
  for (uint32_t b : {BorderReplicate, BorderMirror, BorderConst}) {
    accuracyCase<uint8_t, 1>(3, 0.8f, b);
    accuracyCase<uint8_t, 1>(7, 1.5f, b);
    accuracyCase<uint8_t, 3>(5, 1.0f, b);
    accuracyCase<uint8_t, 3>(15, 3.0f, b);
    accuracyCase<int16_t, 1>(9, 2.0f, b);
    accuracyCase<int16_t, 1>(5, 1.2f, b);
    accuracyCase<int16_t, 3>(3, 0.6f, b);
    accuracyCase<int16_t, 3>(21, 4.0f, b);
  }
}

// A flat image stays flat: every output is the input value (kernel sums to 1).
TEST(GaussianIntAccuracy, FlatImagesStayFlat) {
  for (int k : {3, 5, 7, 9, 31}) {
    Source<uint8_t> s8(40, 9, 3, 0, 0, 0, 0);
    s8.fillAll([](int64_t, int64_t, int c) { return c == 0 ? 0 : (c == 1 ? 128 : 255); });
    const uint8_t bv[3] = {0, 128, 255};
    StatusCode st = -1;
    const auto got = gitest::runFilter<uint8_t, 3>(Form::kL, s8, k, 1.7f, BorderConst, bv, &st);
    ASSERT_EQ(st, 0);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], bv[i % 3]) << "k=" << k << " i=" << i;
    Source<int16_t> s16(33, 5, 1, 0, 0, 0, 0);
    s16.fillAll([](int64_t, int64_t, int) { return -32768; });
    const auto got16 = gitest::runFilter<int16_t, 1>(Form::kL, s16, k, 1.7f, BorderMirror, nullptr, &st);
    ASSERT_EQ(st, 0);
    for (auto v : got16) ASSERT_EQ(v, -32768) << "k=" << k;
  }
}

// ---- in place ----------------------------------------------------------------------------
template <typename T, int CH>
StatusCode inPlace(uint32_t b, int k, int64_t W, int64_t H, std::vector<T>* out,
                   std::vector<T>* expect) {
  auto src = sourceFor<T>(W, H, CH, k, b, 900 + uint32_t(k));
  const T bv[3] = {T(5), T(6), T(7)};
  std::vector<float> half;
  StatusCode st = -1;
  *expect = gitest::runFilter<T, CH>(Form::kL, src, k, 1.2f, b, bv, &st, &half);
  EXPECT_EQ(st, 0);
  auto spec = gitest::makeSpecL(W, H, k, 1.2f, b, gitest::Variant<T, CH>::type, CH);
  int64_t bufSize = 0;
  oxviFilterGaussianGetBufferSize_L(ImageSizeL{W, H}, k, gitest::Variant<T, CH>::type,
                                    BorderType(b), CH, &bufSize);
  oxvtest::GuardedBuffer buf(static_cast<size_t>(bufSize));
  T* p = const_cast<T*>(src.origin());
  const auto before = src.plane.pixels();
  st = gitest::Variant<T, CH>::runL(p, src.step(), p, src.step(), ImageSizeL{W, H}, BorderType(b),
                                    bv, spec.spec(), buf.data());
  out->clear();
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < CH; ++c) out->push_back(src.at(x, y, c));
  if (st != 0) EXPECT_EQ(src.plane.pixels(), before) << "nothing written on failure";
  return st;
}

TEST(GaussianIntInPlace, WhereTheResultIsRight) {
  for (int k : {3, 5, 9, 13}) {
    for (int64_t H : {1, 2, 3, 8, 20}) {
      for (uint32_t b : {0x01u, 0x06u, 0xF0u, 0x23u, 0x33u, 0x46u, 0x21u}) {
        std::vector<uint8_t> got, want;
        ASSERT_EQ((inPlace<uint8_t, 1>(b, k, 23, H, &got, &want)), 0) << "k=" << k << " b=" << b;
        EXPECT_EQ(got, want) << "k=" << k << " H=" << H << " b=" << b;
        std::vector<int16_t> got16, want16;
        ASSERT_EQ((inPlace<int16_t, 3>(b, k, 11, H, &got16, &want16)), 0);
        EXPECT_EQ(got16, want16) << "k=" << k << " H=" << H << " b=" << b;
      }
    }
  }
}

// Three channels and 7 taps in place (two destination rows per step, a last
// single row at odd heights).
TEST(GaussianIntInPlace, TwoRowStepsWhereTheResultIsRight) {
  for (int k : {3, 5, 7}) {
    for (int64_t H : {1, 2, 3, 4, 7, 10}) {
      for (uint32_t b : {0x01u, 0x06u, 0xF0u, 0x23u, 0x33u, 0x46u, 0x21u}) {
        std::vector<uint8_t> got, want;
        ASSERT_EQ((inPlace<uint8_t, 3>(b, k, 19, H, &got, &want)), 0) << "k=" << k << " b=" << b;
        EXPECT_EQ(got, want) << "k=" << k << " H=" << H << " b=" << b;
      }
    }
  }
}

TEST(GaussianIntInPlace, MirroredBottomRowsAreRefused) {
  std::vector<uint8_t> got, want;
  // Mirror without the bottom flag re-reads rows already overwritten.
  for (uint32_t b : {0x03u, 0x13u, 0xC3u}) {
    EXPECT_EQ((inPlace<uint8_t, 1>(b, 5, 16, 10, &got, &want)), StatusInPlaceNotSupported) << b;
    EXPECT_EQ((inPlace<uint8_t, 3>(b, 3, 16, 2, &got, &want)), StatusInPlaceNotSupported) << b;
  }
  // A one-row region reads its row before writing it.
  EXPECT_EQ((inPlace<uint8_t, 1>(0x03, 9, 16, 1, &got, &want)), 0);
  EXPECT_EQ(got, want);
  // With the top flag the bottom rows may mirror into the memory above.
  EXPECT_EQ((inPlace<uint8_t, 1>(0x13, 9, 16, 2, &got, &want)), 0);
  EXPECT_EQ(got, want);
}

TEST(GaussianIntInPlace, StepsMustMatch) {
  oxvtest::GuardedPlane<uint8_t> plane(16, 8, 1, 32);
  auto spec = gitest::makeSpecL(16, 4, 3, 1.0f, 1, DataType8u, 1);
  int64_t bufSize = 0;
  oxviFilterGaussianGetBufferSize_L(ImageSizeL{16, 4}, 3, DataType8u, 1, 1, &bufSize);
  oxvtest::GuardedBuffer buf(static_cast<size_t>(bufSize));
  EXPECT_EQ(oxviFilterGaussian_8u_C1R_L(plane.data(), 32, plane.data(), 16, ImageSizeL{16, 4},
                                        BorderReplicate, nullptr, spec.spec(), buf.data()),
            StatusInPlaceNotSupported);
  EXPECT_EQ(oxviFilterGaussian_8u_C1R_L(plane.data(), 16, plane.data(), 32, ImageSizeL{16, 4},
                                        BorderReplicate, nullptr, spec.spec(), buf.data()),
            StatusInPlaceNotSupported);
  // The in-place test comes after every other check.
  EXPECT_EQ(oxviFilterGaussian_8u_C1R_L(plane.data(), 32, plane.data(), 16, ImageSizeL{16, 4},
                                        0x05, nullptr, spec.spec(), buf.data()),
            StatusBorderError);
}

// ---- the cache query -------------------------------------------------------------------------
TEST(GaussianIntCache, QueriedFromTheThresholdOn) {
  const oxvtest::FakeCache huge{0, 0x7FFFFFFF};
  struct Case {
    int64_t W, H;
    int type;  // 0: 8u C1, 1: 16s C1, 2: 8u C3
    bool query;
  };
  const Case cases[] = {{1024, 511, 0, false}, {1024, 512, 0, true}, {512, 255, 1, false},
                        {512, 256, 1, true},   {1024, 170, 2, false}, {1024, 171, 2, true}};
  for (const auto& c : cases) {
    for (const auto& cache : {huge, oxvtest::FakeCache{-1, 0}, oxvtest::FakeCache{0, 16}}) {
      oxvtest::ScopedFakeCache scoped(cache);
      oxvtest::resetFakeCacheQueries();
      StatusCode st = -1;
      if (c.type == 1) {
        Source<int16_t> s(c.W, c.H, 1, 0, 0, 0, 0);
        s.fillAll([](int64_t x, int64_t y, int) { return (x * 7 + y * 3) % 1000 - 500; });
        const auto got = gitest::runFilter<int16_t, 1>(Form::kL, s, 3, 1.0f, 1, nullptr, &st);
      } else if (c.type == 0) {
        Source<uint8_t> s(c.W, c.H, 1, 0, 0, 0, 0);
        s.fillAll([](int64_t x, int64_t y, int) { return (x * 7 + y * 3) % 256; });
        const auto got = gitest::runFilter<uint8_t, 1>(Form::kL, s, 3, 1.0f, 1, nullptr, &st);
      } else {
        Source<uint8_t> s(c.W, c.H, 3, 0, 0, 0, 0);
        s.fillAll([](int64_t x, int64_t y, int ch) { return (x * 7 + y * 3 + ch) % 256; });
        const auto got = gitest::runFilter<uint8_t, 3>(Form::kL, s, 3, 1.0f, 1, nullptr, &st);
      }
      ASSERT_EQ(st, 0);
      EXPECT_EQ(oxvtest::fakeCacheQueries(), c.query ? 1 : 0) << c.W << "x" << c.H;
    }
  }
}

}  // namespace
