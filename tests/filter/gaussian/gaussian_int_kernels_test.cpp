// The Gaussian kernel table and kernels: tap classes, table layout, worked
// examples of the row and column kernels with their rounding orders, the
// padded-row ends, the integer conversions, and every vector kernel bit for
// bit against its plain kernel on random rows of many widths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "filter/gaussian/gaussian_driver.h"
#include "filter/gaussian/gaussian_fixed_driver.h"
#include "guarded.h"
#include "mxcsr.h"

namespace {

namespace g = oxv::gaussian;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }
float nextUp(float v) { return std::nextafter(v, INFINITY); }
float nextDown(float v) { return std::nextafter(v, -INFINITY); }

struct TableCase {
  const char* name;
  const g::GaussianKernelTable* table;
};
std::vector<TableCase> tables() {
  std::vector<TableCase> t{{"plain", &g::gaussianPlainKernels()}};
  if (const auto* v = g::gaussianVectorKernels()) t.push_back({"vector", v});
  return t;
}

TEST(GaussianKernelTable, TapClassesAndLayout) {
  EXPECT_EQ(g::gaussianTapClass(3), 0);
  EXPECT_EQ(g::gaussianTapClass(5), 1);
  EXPECT_EQ(g::gaussianTapClass(7), 2);
  for (int k : {9, 11, 13, 15, 101, 2147483647}) EXPECT_EQ(g::gaussianTapClass(k), 3) << k;
  // The drivers pick what the groups say.
  EXPECT_EQ((g::GaussianPixelTraits<uint8_t, 1>::kRowGroup), g::kRowGroup8uC1);
  EXPECT_EQ((g::GaussianPixelTraits<uint8_t, 3>::kRowGroup), g::kRowGroup8uC3);
  EXPECT_EQ((g::GaussianPixelTraits<int16_t, 1>::kRowGroup), g::kRowGroup16sC1);
  EXPECT_EQ((g::GaussianPixelTraits<int16_t, 3>::kRowGroup), g::kRowGroup16sC3);
  EXPECT_EQ((g::GaussianPixelTraits<uint8_t, 3>::kColumnGroup), g::kColumnGroup8u);
  EXPECT_EQ((g::GaussianPixelTraits<int16_t, 1>::kColumnGroup), g::kColumnGroup16s);
  for (const auto& tc : tables()) {
    const auto& t = *tc.table;
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(t.rowKernelTable()[i], t.rowSlot(16 + i));
      EXPECT_NE(t.row[i], nullptr);
    }
    for (int i = 0; i < 16; ++i) EXPECT_NE(t.column[i], nullptr);
  }
}

// ---- row kernels: worked examples -------------------------------------------------------------
template <typename T>
std::vector<float> runRow(const g::GaussianKernelTable& t, int slot, const std::vector<T>& withBorder,
                          int r, int ch, int64_t length, const float* h, int k) {
  oxvtest::GuardedBuffer src(withBorder.size() * sizeof(T));
  std::memcpy(src.data(), withBorder.data(), withBorder.size() * sizeof(T));
  std::vector<float> out(static_cast<size_t>(length * ch) + 2, -123.0f);
  t.rowSlot(slot)(reinterpret_cast<const T*>(src.data()) + r * ch, out.data() + 1, length, h, k);
  EXPECT_EQ(out.front(), -123.0f);
  EXPECT_EQ(out.back(), -123.0f);
  return std::vector<float>(out.begin() + 1, out.end() - 1);
}

TEST(GaussianRowKernels, WorkedExamples) {
  const float quarter[2] = {0.25f, 0.5f};
  const float h34[2] = {0.3f, 0.4f};
  for (const auto& tc : tables()) {
    // 8u, 3 taps: 10 20 30 40 50 with length 3 gives 20 30 40.
    auto y = runRow<uint8_t>(*tc.table, 16, {10, 20, 30, 40, 50}, 1, 1, 3, quarter, 3);
    EXPECT_EQ(y, (std::vector<float>{20, 30, 40})) << tc.name;
    // Three channels: the middle pixel of (10,20,30) (40,50,60) (70,80,90).
    y = runRow<uint8_t>(*tc.table, 20, {10, 20, 30, 40, 50, 60, 70, 80, 90}, 1, 3, 1, quarter, 3);
    EXPECT_EQ(y, (std::vector<float>{40, 50, 60})) << tc.name;
    // Centre first: 1 between 2 and 3 with 0.3 / 0.4 gives the float above 1.9.
    for (int slot : {16, 32}) {
      if (slot == 16) {
        y = runRow<uint8_t>(*tc.table, slot, {2, 1, 3}, 1, 1, 1, h34, 3);
      } else {
        y = runRow<int16_t>(*tc.table, slot, {2, 1, 3}, 1, 1, 1, h34, 3);
      }
      EXPECT_TRUE(sameBits(y[0], nextUp(1.9f))) << tc.name << " " << y[0];
    }
    // 16s pairs of -32768 contribute -65536; 8u pairs of 255 give 510.
    const float pairOnly[2] = {1.0f, 0.0f};
    y = runRow<int16_t>(*tc.table, 32, {-32768, 5, -32768}, 1, 1, 1, pairOnly, 3);
    EXPECT_EQ(y[0], -65536.0f);
    y = runRow<uint8_t>(*tc.table, 16, {255, 5, 255}, 1, 1, 1, pairOnly, 3);
    EXPECT_EQ(y[0], 510.0f);
    // Channel independence: channel 1 zero everywhere gives 0 there.
    std::vector<int16_t> row;
    for (int p = 0; p < 12; ++p) row.insert(row.end(), {int16_t(p * 91 - 500), 0, int16_t(-p * 17)});
    const float h5[3] = {0.1f, 0.2f, 0.4f};
    y = runRow<int16_t>(*tc.table, 37, row, 2, 3, 8, h5, 5);
    for (int p = 0; p < 8; ++p) EXPECT_EQ(y[static_cast<size_t>(3 * p + 1)], 0.0f);
  }
}

// The any-size one-channel kernel: k = 9, h near {0.02, 0.08, 0.15, 0.2, 0.1}
// on a row of 3s: outputs in whole groups of eight are the float below 3.
TEST(GaussianRowKernels, AnySizeGroupRule) {
  const float h[5] = {0.02f, 0.08f, 0.15f, 0.2f, 0.1f};
  for (const auto& tc : tables()) {
    for (int64_t length : {9, 8, 7, 17, 23}) {
      std::vector<uint8_t> row(static_cast<size_t>(length + 8), 3);
      const auto y = runRow<uint8_t>(*tc.table, 19, row, 4, 1, length, h, 9);
      for (int64_t i = 0; i < length; ++i) {
        const float want = i < length / 8 * 8 ? nextDown(3.0f) : 3.0f;
        EXPECT_TRUE(sameBits(y[static_cast<size_t>(i)], want)) << tc.name << " length " << length << " i " << i;
      }
    }
  }
}

// ---- the padded-row ends ---------------------------------------------------------------------
// One channel, k = 3, h near {0.3, 0.4}, constant border 2, row 1 3 2 1 3 5:
// output 0 is a direct end value (the float nearest 1.9); output 3, from
// the kernel on the same neighbourhood, is the float above it.
TEST(GaussianPaddedRows, EndValuesRoundInTheirOwnOrder) {
  const float h[2] = {0.3f, 0.4f};
  const uint8_t row8[6] = {1, 3, 2, 1, 3, 5};
  const uint8_t bv = 2;
  for (const auto& tc : tables()) {
    float out[6];
    uint8_t pad[64];
    g::gaussianPaddedRow<uint8_t, 1>(row8, 6, 0, out, 6, 0, BorderConst, &bv, h, 3, pad,
                                     *tc.table);
    EXPECT_TRUE(sameBits(out[0], 1.9f)) << out[0];
    EXPECT_TRUE(sameBits(out[3], nextUp(1.9f))) << out[3];
  }
}

// Mirror on a narrow row folds repeatedly: W = 2, k = 7 pads P0 P1 as
// P1 P0 P1 | P0 P1 | P0 P1 P0.  With h = {1, 0, 0, 0} output x is P[x-3] + P[x+3].
TEST(GaussianPaddedRows, NarrowMirrorFolds) {
  const float h[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  const int16_t row[2] = {100, -7};
  int16_t pad[64];
  for (const auto& tc : tables()) {
    float out[2];
    g::gaussianPaddedRow<int16_t, 1>(row, 4, 0, out, 2, 2, BorderMirror, nullptr, h, 7, pad, *tc.table);
    EXPECT_EQ(out[0], float(-7 + -7));   // P[-3] = P1, P[3] = P1
    EXPECT_EQ(out[1], float(100 + 100)); // P[-2] = P0, P[4] = P0
  }
}

// Mirror without in-memory ends: the single reflection the ends take
// directly is the folded index of the period rule, for positions one, two
// and more reflections out on either side, on lines of one pixel upwards.
TEST(GaussianPaddedRows, MirrorIndexOutsideTheLine) {
  for (int64_t n = 1; n <= 12; ++n) {
    for (int64_t x = -4 * n - 1; x < 5 * n + 1; ++x) {
      if (x >= 0 && x < n) continue;
      const uint64_t period = n > 1 ? 2 * static_cast<uint64_t>(n) - 2 : 1;
      const uint64_t f = (x < 0 ? static_cast<uint64_t>(-x) : static_cast<uint64_t>(x)) % period;
      const int64_t want = n == 1 ? 0 : static_cast<int64_t>(f < static_cast<uint64_t>(n) ? f : period - f);
      EXPECT_EQ(g::outsideIndex(x, n, BorderMirror, false, false), want) << "n=" << n << " x=" << x;
    }
  }
}

// The two-row driver's end kernels give the floats of gaussianRowEnd on the
// plain kernels: one and three channels, 3, 5 and 7 taps, both ends, every
// border kind with the flags of the other ends (mirror reflects differently
// when the far end is in memory), rows of 2r pixels upwards held in buffers
// of exactly their bytes behind a guard page, random weights so that a
// different order of the fused steps shows in the low bits.
template <int CH>
void endKernelCase(int k, int64_t W, uint32_t b, bool left, std::mt19937& gen) {
  const int r = k >> 1;
  const g::RowEndKernel end = g::gaussianVectorRowEnd8u(CH, g::gaussianTapClass(k));
  ASSERT_NE(end, nullptr);
  oxvtest::GuardedBuffer row(static_cast<size_t>(W * CH));
  auto* p = static_cast<uint8_t*>(row.data());
  for (int64_t i = 0; i < W * CH; ++i) p[i] = static_cast<uint8_t>(gen() & 0xFF);
  std::uniform_real_distribution<float> w(0.01f, 0.6f);
  float h[4];
  for (int j = 0; j <= r; ++j) h[j] = w(gen);
  const uint8_t bv[3] = {static_cast<uint8_t>(gen() & 0xFF), 9, 250};
  const g::GaussianRowPixels<uint8_t, CH> px(p, W, b, bv);
  float want[9], got[9];
  uint8_t pad[64];
  const auto& plain = g::gaussianPlainKernels();
  g::gaussianRowEnd<uint8_t, CH>(px, left, want, plain.row[4 * (CH == 3 ? 1 : 0) + g::gaussianTapClass(k)],
                                 h, k, pad);
  end(p, W, b, bv, left ? 1 : 0, got, h);
  for (int e = 0; e < r * CH; ++e)
    ASSERT_TRUE(sameBits(got[e], want[e])) << "C" << CH << " k=" << k << " W=" << W << " b=0x"
                                           << std::hex << b << " left=" << left << " e=" << e
                                           << ": " << got[e] << " != " << want[e];
}

TEST(GaussianPaddedRows, TwoRowEndKernelsMatchTheRowEnds) {
  if (g::gaussianVectorKernels() == nullptr) GTEST_SKIP() << "no fused vector target";
  std::mt19937 gen(77);
  for (int k : {3, 5, 7})
    for (int64_t W : {int64_t{k} - 1, int64_t{k}, int64_t{k} + 2, int64_t{19}})
      for (uint32_t kind : {BorderReplicate, BorderMirror, BorderConst})
        for (uint32_t flags = 0; flags < 0xF0; flags += 0x10)
          for (bool left : {true, false}) {
            const uint32_t b = kind | flags;
            if ((b & (left ? BorderInMemLeft : BorderInMemRight)) != 0) continue;
            for (int rep = 0; rep < 4; ++rep) {
              endKernelCase<1>(k, W, b, left, gen);
              endKernelCase<3>(k, W, b, left, gen);
              if (HasFatalFailure()) return;
            }
          }
}

// The two-row driver's interior kernels give the floats of the plain row
// kernel for the outputs they report, write none past them and leave fewer
// than 16 to the row kernel: one channel with 5 and 7 taps, three with 5;
// rows of 1 .. 70 pixels and two longer ones (the last windows at every
// position relative to the row's end), source rows of exactly their
// n + 2r pixels and destinations of exactly n pixels of floats behind guard
// pages, random weights.
TEST(GaussianPaddedRows, RowInteriorKernelMatchesTheRowKernel) {
  if (g::gaussianVectorKernels() == nullptr) GTEST_SKIP() << "no fused vector target";
  std::mt19937 gen(91);
  std::uniform_real_distribution<float> w(0.01f, 0.6f);
  std::vector<int64_t> widths;
  for (int64_t n = 1; n <= 70; ++n) widths.push_back(n);
  widths.push_back(257);
  widths.push_back(1000);
  struct Case {
    int ch, k;
  };
  for (const Case c : {Case{1, 5}, Case{1, 7}, Case{3, 5}}) {
    const int t = g::gaussianTapClass(c.k);
    const int64_t r = c.k >> 1;
    const g::RowInteriorKernel interior = g::gaussianVectorRowInterior8u(c.ch, t);
    if (interior == nullptr) continue;  // a target without it: the row kernel serves
    const int rowKernel = 4 * (c.ch == 3 ? g::kRowGroup8uC3 : g::kRowGroup8uC1) + t;
    for (int64_t px : widths) {
      const int64_t n = px * c.ch;
      oxvtest::GuardedBuffer src(static_cast<size_t>(n + 2 * r * c.ch));
      for (size_t i = 0; i < src.size(); ++i) src.data()[i] = static_cast<uint8_t>(gen() & 0xFF);
      oxvtest::GuardedBuffer dst(static_cast<size_t>(n) * 4);
      std::memset(dst.data(), 0x7F, dst.size());
      float h[4];
      for (int j = 0; j <= r; ++j) h[j] = w(gen);
      const uint8_t* x = src.data() + r * c.ch;
      auto* got = reinterpret_cast<float*>(dst.data());
      const int64_t m = interior(x, got, n, h);
      std::vector<float> want(static_cast<size_t>(n));
      g::gaussianPlainKernels().row[rowKernel](x, want.data(), px, h, c.k);
      const auto at = [&] { return ::testing::Message() << "ch=" << c.ch << " k=" << c.k << " px=" << px; };
      ASSERT_EQ(m % 8, 0) << at();
      ASSERT_TRUE(m >= 0 && m <= n && n - m < 16) << at() << " m=" << m;
      for (int64_t e = 0; e < m; ++e) ASSERT_TRUE(sameBits(got[e], want[e])) << at() << " e=" << e;
      for (size_t i = static_cast<size_t>(m) * 4; i < dst.size(); ++i)
        ASSERT_EQ(dst.data()[i], 0x7F) << at() << " byte " << i;
    }
  }
}

// ---- column kernels -----------------------------------------------------------------------------
struct Ring {
  int k;
  int64_t n, step;
  std::vector<float> mem;
  Ring(int kk, int64_t nn) : k(kk), n(nn), step(((nn * 4 + 63) / 64) * 64) {
    if (step == 0) step = 64;
    mem.assign(static_cast<size_t>((k + 1) * step / 4), 0.0f);
  }
  float* row(int i) { return mem.data() + i * (step / 4); }
  uint8_t* base() { return reinterpret_cast<uint8_t*>(mem.data()); }
};

TEST(GaussianColumnKernels, Conversions) {
  const float centreOnly[2] = {0.0f, 1.0f};
  struct Case8 {
    float s;
    int v;
  };
  const Case8 u8[] = {{255.3f, 255}, {300.0f, 255}, {255.0f, 255}, {254.5f, 254}, {253.5f, 254},
                      {-0.4f, 0}, {-7.0f, 0}, {0.5f, 0}, {1.5f, 2}, {NAN, 0}};
  const Case8 s16[] = {{32767.4f, 32767}, {-32768.6f, -32768}, {2.5f, 2}, {-2.5f, -2},
                       {-1.5f, -2}, {100.7f, 101}, {-100.7f, -101}, {1e9f, 32767}, {NAN, -32768}};
  for (const auto& tc : tables()) {
    for (int64_t n : {1, 5, 17}) {
      Ring ring(3, n);
      for (const auto& c : u8) {
        for (int64_t x = 0; x < n; ++x) ring.row(1)[x] = c.s;
        std::vector<uint8_t> d(static_cast<size_t>(n), 9);
        tc.table->column[0](ring.base(), ring.step, 1, d.data(), n, centreOnly, 3, 0);
        for (auto v : d) EXPECT_EQ(int(v), c.v) << tc.name << " " << c.s;
      }
      for (const auto& c : s16) {
        for (int64_t x = 0; x < n; ++x) ring.row(1)[x] = c.s;
        std::vector<int16_t> d(static_cast<size_t>(n), 9);
        tc.table->column[8](ring.base(), ring.step, 1, d.data(), n, centreOnly, 3, 0);
        for (auto v : d) EXPECT_EQ(int(v), c.v) << tc.name << " " << c.s;
      }
    }
  }
}

// The conversion rounds in the caller's mode.
TEST(GaussianColumnKernels, RoundingModes) {
  const float centreOnly[2] = {0.0f, 1.0f};
  struct Case {
    oxvtest::RoundingMode mode;
    float s;
    int v;
  };
  const Case cases[] = {{oxvtest::kRoundDown, 7.9f, 7},        {oxvtest::kRoundUp, 7.1f, 8},
                        {oxvtest::kRoundTowardZero, -7.9f, -7}, {oxvtest::kRoundDown, -7.1f, -8},
                        {oxvtest::kRoundUp, 254.1f, 255},      {oxvtest::kRoundNearest, 6.5f, 6}};
  for (const auto& tc : tables()) {
    for (const auto& c : cases) {
      const auto scoped = oxvtest::ScopedMxcsr::rounding(c.mode);
      Ring ring(3, 20);
      for (int x = 0; x < 20; ++x) ring.row(1)[x] = c.s;
      int16_t d16[20];
      tc.table->column[8](ring.base(), ring.step, 1, d16, 20, centreOnly, 3, 0);
      for (auto v : d16) EXPECT_EQ(int(v), c.v) << tc.name << " mode " << c.mode;
      uint8_t d8[20];
      tc.table->column[3](ring.base(), ring.step, 1, d8, 20, centreOnly, 3, 0);
      for (auto v : d8) EXPECT_EQ(int(v), std::max(0, c.v)) << tc.name << " mode " << c.mode;
    }
  }
}

// The window wraps around the ring; a flat window of v gives v.
TEST(GaussianColumnKernels, WindowWrapsAndFlatWindows) {
  for (const auto& tc : tables()) {
    // 3 taps, centre 0: ring rows 2, 0, 1 serve as distances -1, 0, +1.
    Ring ring(3, 4);
    for (int x = 0; x < 4; ++x) {
      ring.row(2)[x] = 10.0f;
      ring.row(0)[x] = 20.0f;
      ring.row(1)[x] = 50.0f;
    }
    const float h[2] = {0.25f, 0.5f};
    uint8_t d[4];
    tc.table->column[0](ring.base(), ring.step, 0, d, 4, h, 3, 0);
    for (auto v : d) EXPECT_EQ(int(v), 25);  // 0.25 * 60 + 0.5 * 20
    // Flat windows with kernels from Init.
    std::vector<float> hs[3];
    for (int t = 0; t < 3; ++t) {
      const int k = 2 * t + 3;
      std::vector<uint8_t> spec(static_cast<size_t>(2 * k + 130) + 64);
      uint8_t init[64];
      ASSERT_EQ(oxviFilterGaussianInit_L(ImageSizeL{1, 1}, k, t == 2 ? 2.0f : 1.0f, 1, DataType8u,
                                         1, reinterpret_cast<FilterGaussianSpecL*>(spec.data()),
                                         init),
                0);
      const float* half = g::halfKernelOf(reinterpret_cast<FilterGaussianSpecL*>(spec.data()));
      hs[t].assign(half, half + t + 2);
    }
    for (int t = 0; t < 3; ++t) {
      const int k = 2 * t + 3;
      for (int v : {0, 1, 77, 255, -32768, 32767, -1}) {
        Ring flat(k, 19);
        for (int i = 0; i < k; ++i)
          for (int x = 0; x < 19; ++x) flat.row(i)[x] = float(v);
        if (v >= 0 && v <= 255) {
          uint8_t o[19];
          tc.table->column[t](flat.base(), flat.step, k - 1, o, 19, hs[t].data(), k, 0);
          for (auto e : o) EXPECT_EQ(int(e), v) << "k=" << k;
        }
        int16_t o16[19];
        tc.table->column[8 + t](flat.base(), flat.step, 0, o16, 19, hs[t].data(), k, 0);
        for (auto e : o16) EXPECT_EQ(int(e), v) << "k=" << k;
      }
    }
  }
}

// The any-size kernels leave every term but the centre in the window row at
// distance -r, and (integer destinations) the float sums in the spare row;
// other window rows are unchanged.
TEST(GaussianColumnKernels, AnySizeScratchRows) {
  const int k = 9, centre = 2, n = 21;
  float h[5] = {0.02f, 0.08f, 0.15f, 0.2f, 0.1f};
  for (const auto& tc : tables()) {
    for (int slot : {3, 11}) {
      Ring ring(k, n);
      std::mt19937 gen(5);
      for (auto& v : ring.mem) v = std::uniform_real_distribution<float>(0.0f, 250.0f)(gen);
      const Ring before = ring;
      std::vector<uint8_t> d8(n);
      std::vector<int16_t> d16(n);
      tc.table->column[slot](ring.base(), ring.step, centre,
                             slot == 3 ? static_cast<void*>(d8.data()) : d16.data(), n, h, k, 1);
      auto R = [&](int dist) { return const_cast<Ring&>(before).row(((centre + dist) % k + k) % k); };
      for (int x = 0; x < n; ++x) {
        float a = h[0] * (R(-4)[x] + R(4)[x]);
        for (int j = 1; j < 4; ++j) a = std::fma(h[j], R(-(4 - j))[x] + R(4 - j)[x], a);
        const float s = std::fma(h[4], R(0)[x], a);
        EXPECT_TRUE(sameBits(ring.row(7)[x], a)) << tc.name << " x " << x;
        EXPECT_TRUE(sameBits(ring.row(9)[x], s)) << tc.name << " x " << x;
        const int want = int(std::nearbyint(std::clamp(s, slot == 3 ? 0.0f : -32768.0f, slot == 3 ? 255.0f : 32767.0f)));
        EXPECT_EQ(slot == 3 ? int(d8[static_cast<size_t>(x)]) : int(d16[static_cast<size_t>(x)]), want);
      }
      for (int i = 0; i < k; ++i) {
        if (i == 7) continue;
        for (int x = 0; x < n; ++x) EXPECT_TRUE(sameBits(ring.row(i)[x], const_cast<Ring&>(before).row(i)[x]));
      }
    }
  }
}

// Nothing is read or written for a count of 0 or less.
TEST(GaussianKernels, EmptyCallsTouchNothing) {
  for (const auto& tc : tables()) {
    float h[20] = {};
    for (int slot = 0; slot < 16; ++slot)
      for (int64_t n : {0, -1}) tc.table->column[slot](nullptr, 64, 0, nullptr, n, h, 9, 0);
    for (int i = 0; i < 32; ++i)
      for (int64_t n : {0, -5}) tc.table->row[i](nullptr, nullptr, n, h, 9);
  }
  SUCCEED();
}

// ---- every vector kernel against its plain kernel ------------------------------------------
template <typename T>
T randomElement(std::mt19937& gen) {
  if constexpr (std::is_same_v<T, float>) {
    return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(gen);
  } else {
    return T(std::uniform_int_distribution<int>(std::numeric_limits<T>::min(),
                                                std::numeric_limits<T>::max())(gen));
  }
}

std::vector<float> halfKernel(int k, std::mt19937& gen) {
  std::vector<float> h(static_cast<size_t>(k / 2 + 1));
  for (auto& v : h) v = std::uniform_real_distribution<float>(0.001f, 0.3f)(gen);
  return h;
}

template <typename T, int Ch>
void rowGroupAgrees(const g::GaussianKernelTable& vec, int group, std::mt19937& gen) {
  const auto& plain = g::gaussianPlainKernels();
  for (int k : {3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 33, 35, 37, 45, 49, 67}) {
    const int t = g::gaussianTapClass(k);
    const int r = k / 2;
    for (int64_t len : {1, 2, 3, 7, 8, 9, 10, 11, 15, 16, 17, 31, 32, 33, 47, 64, 65, 100}) {
      const auto h = halfKernel(k, gen);
      const int64_t elems = (len + 2 * r) * Ch;
      oxvtest::GuardedBuffer src(static_cast<size_t>(elems) * sizeof(T));
      T* s = reinterpret_cast<T*>(src.data());
      for (int64_t i = 0; i < elems; ++i) s[i] = randomElement<T>(gen);
      std::vector<float> a(static_cast<size_t>(len * Ch)), b(static_cast<size_t>(len * Ch));
      plain.row[4 * group + t](s + r * Ch, a.data(), len, h.data(), k);
      vec.row[4 * group + t](s + r * Ch, b.data(), len, h.data(), k);
      for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(sameBits(a[i], b[i]) || (std::isnan(a[i]) && std::isnan(b[i])))
            << "row group " << group << " k=" << k << " len=" << len << " i=" << i;
    }
  }
}

template <typename D>
void columnGroupAgrees(const g::GaussianKernelTable& vec, int group, std::mt19937& gen) {
  const auto& plain = g::gaussianPlainKernels();
  for (int k : {3, 5, 7, 9, 13, 31}) {
    const int t = g::gaussianTapClass(k);
    for (int64_t n : {1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100}) {
      for (int exceeds : {0, 1}) {
        const auto h = halfKernel(k, gen);
        const int centre = int(std::uniform_int_distribution<int>(0, k - 1)(gen));
        Ring a(k, n);
        for (auto& v : a.mem) v = std::uniform_real_distribution<float>(-40000.0f, 70000.0f)(gen);
        Ring b = a;
        std::vector<D> da(static_cast<size_t>(n)), db(static_cast<size_t>(n));
        plain.column[4 * group + t](a.base(), a.step, centre, da.data(), n, h.data(), k, exceeds);
        vec.column[4 * group + t](b.base(), b.step, centre, db.data(), n, h.data(), k, exceeds);
        for (int64_t x = 0; x < n; ++x) {
          if constexpr (std::is_same_v<D, float>) {
            ASSERT_TRUE(sameBits(da[static_cast<size_t>(x)], db[static_cast<size_t>(x)])) << "col group " << group << " k=" << k;
          } else {
            ASSERT_EQ(da[static_cast<size_t>(x)], db[static_cast<size_t>(x)]) << "col group " << group << " k=" << k << " n=" << n;
          }
        }
        // The scratch rows agree too.
        for (size_t i = 0; i < a.mem.size(); ++i)
          ASSERT_TRUE(sameBits(a.mem[i], b.mem[i])) << "col group " << group << " scratch " << i;
      }
    }
  }
}

TEST(GaussianKernels, VectorMatchesPlainBitForBit) {
  const auto* vec = g::gaussianVectorKernels();
  if (vec == nullptr) GTEST_SKIP() << "no fused vector target";
  std::mt19937 gen(2024);
  for (auto mode : {oxvtest::kRoundNearest, oxvtest::kRoundDown}) {
    const auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
    rowGroupAgrees<uint8_t, 1>(*vec, 0, gen);
    rowGroupAgrees<uint8_t, 3>(*vec, 1, gen);
    rowGroupAgrees<uint16_t, 1>(*vec, 2, gen);
    rowGroupAgrees<uint16_t, 3>(*vec, 3, gen);
    rowGroupAgrees<int16_t, 1>(*vec, 4, gen);
    rowGroupAgrees<int16_t, 3>(*vec, 5, gen);
    rowGroupAgrees<float, 1>(*vec, 6, gen);
    rowGroupAgrees<float, 3>(*vec, 7, gen);
    columnGroupAgrees<uint8_t>(*vec, 0, gen);
    columnGroupAgrees<uint16_t>(*vec, 1, gen);
    columnGroupAgrees<int16_t>(*vec, 2, gen);
    columnGroupAgrees<float>(*vec, 3, gen);
  }
}

// The range form of the one-channel any-size kernel gives, for any piece of
// a call, exactly the floats the whole call gives there (the rules of eight
// counted from the call's first output); also for taps that are zero,
// negative or denormal, where no lane of the middle sums may be left out.
template <typename T>
void rangeAgrees(int typeIndex, int group, std::mt19937& gen) {
  const auto& plain = g::gaussianPlainKernels();
  for (int k : {9, 11, 15, 17, 21, 29, 31}) {
    const auto range = g::gaussianVectorRowRangeC1(typeIndex, k);
    ASSERT_NE(range, nullptr) << k;
    const int r = k / 2;
    for (int64_t n : {1, 5, 7, 8, 9, 23, 100, 1301}) {
      for (int taps = 0; taps < 3; ++taps) {
        auto h = halfKernel(k, gen);
        if (taps == 1) h[1] = 0.0f;
        if (taps == 2) {
          h[0] = -0.01f;
          h[static_cast<size_t>(r - 1)] = 1e-40f;
        }
        const int64_t elems = n + 2 * r;
        oxvtest::GuardedBuffer src(static_cast<size_t>(elems) * sizeof(T));
        T* s = reinterpret_cast<T*>(src.data());
        for (int64_t i = 0; i < elems; ++i) s[i] = i % 7 == 3 ? T(0) : randomElement<T>(gen);
        std::vector<float> want(static_cast<size_t>(n));
        plain.row[4 * group + 3](s + r, want.data(), n, h.data(), k);
        std::uniform_int_distribution<int64_t> pos(0, n);
        for (int piece = 0; piece < 6; ++piece) {
          int64_t e0 = pos(gen), e1 = pos(gen);
          if (e0 > e1) std::swap(e0, e1);
          if (piece == 0) e0 = 0, e1 = n;
          std::vector<float> got(static_cast<size_t>(n) + 2, -5.0f);
          range(s + r, got.data() + 1, n, e0, e1, h.data(), k, nullptr);
          for (int64_t e = 0; e < n; ++e) {
            const float v = got[static_cast<size_t>(e + 1)];
            if (e >= e0 && e < e1) {
              ASSERT_TRUE(sameBits(v, want[static_cast<size_t>(e)]))
                  << "k=" << k << " n=" << n << " [" << e0 << "," << e1 << ") e=" << e;
            } else {
              ASSERT_EQ(v, -5.0f) << "written outside the range, k=" << k << " e=" << e;
            }
          }
          ASSERT_EQ(got.front(), -5.0f);
          ASSERT_EQ(got.back(), -5.0f);
        }
      }
    }
  }
}

TEST(GaussianRowKernels, RangeFormMatchesWholeCalls) {
  if (g::gaussianVectorKernels() == nullptr) GTEST_SKIP() << "no fused vector target";
  std::mt19937 gen(77);
  for (auto mode : {oxvtest::kRoundNearest, oxvtest::kRoundDown, oxvtest::kRoundUp}) {
    const auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
    rangeAgrees<uint8_t>(0, 0, gen);
    rangeAgrees<uint16_t>(1, 2, gen);
    rangeAgrees<int16_t>(2, 4, gen);
  }
}

// The 8u conversions of the vector column kernels on special sums.
TEST(GaussianColumnKernels, VectorConversionOfSpecialSums) {
  const auto* vec = g::gaussianVectorKernels();
  if (vec == nullptr) GTEST_SKIP() << "no fused vector target";
  const auto& plain = g::gaussianPlainKernels();
  const float specials[] = {NAN, -NAN, INFINITY, -INFINITY, 255.5f, 254.5f, 253.5f, -0.5f, -0.0f,
                            0.5f, 1.5f, 3e9f, -3e9f, 255.0f, 256.0f, 1e-30f};
  for (int k : {3, 5, 7, 9, 21}) {
    const int64_t n = 70;
    Ring a(k, n);
    for (size_t i = 0; i < a.mem.size(); ++i) a.mem[i] = 0.0f;
    // A centre row of special values and a half kernel with a centre tap of 1.
    std::vector<float> h(static_cast<size_t>(k / 2 + 1), 0.0f);
    h.back() = 1.0f;
    const int centre = k / 2;
    float* row = reinterpret_cast<float*>(a.base() + centre * a.step);
    for (int64_t x = 0; x < n; ++x) row[x] = specials[x % 16];
    for (auto mode : {oxvtest::kRoundNearest, oxvtest::kRoundDown, oxvtest::kRoundUp}) {
      const auto scoped = oxvtest::ScopedMxcsr::rounding(mode);
      Ring b = a, c = a;
      std::vector<uint8_t> da(static_cast<size_t>(n)), db(static_cast<size_t>(n));
      const int t = g::gaussianTapClass(k);
      plain.column[t](b.base(), b.step, centre, da.data(), n, h.data(), k, 0);
      vec->column[t](c.base(), c.step, centre, db.data(), n, h.data(), k, 0);
      EXPECT_EQ(da, db) << "k=" << k;
      if (t == 3) {
        Ring d = a;
        std::vector<uint8_t> dc(static_cast<size_t>(n));
        g::gaussianVectorColumnNoScratch(g::kColumnGroup8u, k)(d.base(), d.step, centre, dc.data(), n,
                                                              h.data(), k, 0);
        EXPECT_EQ(da, dc) << "k=" << k;
      }
    }
  }
}

// Independent checks of the float row orders that depend on positions.
TEST(GaussianRowKernels, FloatBlockOrders) {
  for (const auto& tc : tables()) {
    // 5 taps, h near 0.1 0.2 0.4: centre 0, inner 1 and 2, outer 0 and 1.
    const float h5[3] = {0.1f, 0.2f, 0.4f};
    for (int64_t length : {33, 31}) {
      std::vector<float> row(static_cast<size_t>(length + 4), 0.0f);
      // Output 0's neighbourhood x[-2..2] = 0 1 0 2 1.
      row[0] = 0; row[1] = 1; row[2] = 0; row[3] = 2; row[4] = 1;
      const auto y = runRow<float>(*tc.table, 41, row, 2, 1, length, h5, 5);
      const float want = length == 33 ? nextUp(0.7f) : 0.7f;
      EXPECT_TRUE(sameBits(y[0], want)) << tc.name << " length " << length << " " << y[0];
    }
    // 7 taps, h near 0.05 0.1 0.2 0.3, neighbourhood 0 1 0 0 0 2 1.
    const float h7[4] = {0.05f, 0.1f, 0.2f, 0.3f};
    for (int64_t length : {32, 31}) {
      std::vector<float> row(static_cast<size_t>(length + 6), 0.0f);
      const float nb[7] = {0, 1, 0, 0, 0, 2, 1};
      for (int i = 0; i < 7; ++i) row[static_cast<size_t>(i)] = nb[i];
      const auto y = runRow<float>(*tc.table, 42, row, 3, 1, length, h7, 7);
      const float want = length == 32 ? nextUp(0.35f) : 0.35f;
      EXPECT_TRUE(sameBits(y[0], want)) << tc.name << " length " << length;
    }
  }
}

}  // namespace
