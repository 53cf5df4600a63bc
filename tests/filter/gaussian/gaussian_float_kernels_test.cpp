// The kernels the 16u and 32f drivers take from the Gaussian kernel table
// (row slots of the 16u C1, 16u C3, 32f C1 and 32f C3 groups, column slots of
// the 16u and 32f groups), plain and vector, checked bit for bit against the
// independent model on random rows of many widths, with the source window
// ending at a guard page and the destination fenced; the 16u conversion of
// the column sums; and the row ends of the 16u and 32f padded rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "filter/gaussian/gaussian_driver.h"
#include "gaussian_float_model.h"
#include "guarded.h"
#include "mxcsr.h"

namespace {

using oxv::gaussian::GaussianKernelTable;

struct TableCase {
  const char* name;
  const GaussianKernelTable* table;
};

std::vector<TableCase> tables() {
  std::vector<TableCase> t = {{"plain", &oxv::gaussian::gaussianPlainKernels()}};
  if (const auto* v = oxv::gaussian::gaussianVectorKernels()) t.push_back({"vector", v});
  return t;
}

template <typename T>
T randomElement(std::mt19937& g) {
  if constexpr (std::is_same_v<T, uint16_t>) {
    return static_cast<uint16_t>(g() & 0xFFFF);
  } else {
    return std::uniform_real_distribution<float>(-500.0f, 500.0f)(g);
  }
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

constexpr float kFence = -12345.5f;

// One row slot over lengths 1 .. maxLen: the window [centre - r*ch, centre +
// (n + r)*ch) is the last thing before a guard page, the destination has
// fences on both sides; a length of 0 reads and writes nothing.
template <typename T, int Ch>
void checkRowSlot(const TableCase& tc, int group, int tapClass, int k, int maxLen, uint32_t seed) {
  const int r = k >> 1;
  const auto half = gfmodel::gaussHalf(k, 0.5 + 0.25 * k);
  std::mt19937 g(seed);
  for (int n = 0; n <= maxLen; ++n) {
    const int64_t window = int64_t(n + 2 * r) * Ch;
    oxvtest::GuardedBuffer src(size_t(window) * sizeof(T));
    T* s = reinterpret_cast<T*>(src.data());
    for (int64_t i = 0; i < window; ++i) s[i] = randomElement<T>(g);
    std::vector<float> dst(size_t(n * Ch + 2), kFence);
    const auto kernel = tc.table->row[4 * group + tapClass];
    kernel(s + r * Ch, dst.data() + 1, n, half.data(), k);
    std::vector<float> want(size_t(n * Ch) + 1);
    gfmodel::rowKernel(s + r * Ch, want.data(), n, Ch, k, half.data(), tapClass);
    EXPECT_TRUE(sameBits(dst[0], kFence) && sameBits(dst[size_t(n * Ch + 1)], kFence))
        << tc.name << " slot " << 16 + 4 * group + tapClass << " n=" << n;
    for (int64_t e = 0; e < int64_t(n) * Ch; ++e) {
      ASSERT_TRUE(sameBits(dst[size_t(e + 1)], want[size_t(e)]))
          << tc.name << " slot " << 16 + 4 * group + tapClass << " k=" << k << " n=" << n
          << " element " << e << ": " << dst[size_t(e + 1)] << " vs " << want[size_t(e)];
    }
  }
}

TEST(GaussianFloatKernels, RowSlotsMatchTheModel) {
  using oxv::gaussian::kRowGroup16uC1;
  using oxv::gaussian::kRowGroup16uC3;
  using oxv::gaussian::kRowGroup32fC1;
  using oxv::gaussian::kRowGroup32fC3;
  uint32_t seed = 1;
  for (const auto& tc : tables()) {
    for (int k : {3, 5, 7}) {
      const int t = oxv::gaussian::gaussianTapClass(k);
      checkRowSlot<uint16_t, 1>(tc, kRowGroup16uC1, t, k, 75, seed++);
      checkRowSlot<uint16_t, 3>(tc, kRowGroup16uC3, t, k, 40, seed++);
      checkRowSlot<float, 1>(tc, kRowGroup32fC1, t, k, 75, seed++);
      checkRowSlot<float, 3>(tc, kRowGroup32fC3, t, k, 40, seed++);
    }
    // Any size: every branch of the one-channel middle taps, the eight-tap
    // sweeps of three channels, and the any-size kernel called with 3.
    for (int k : {3, 9, 11, 15, 17, 19, 21, 33, 35, 37, 49, 67}) {
      checkRowSlot<uint16_t, 1>(tc, kRowGroup16uC1, 3, k, 41, seed++);
      checkRowSlot<uint16_t, 3>(tc, kRowGroup16uC3, 3, k, 19, seed++);
      checkRowSlot<float, 1>(tc, kRowGroup32fC1, 3, k, 41, seed++);
      checkRowSlot<float, 3>(tc, kRowGroup32fC3, 3, k, 19, seed++);
    }
    if (HasFatalFailure()) return;
  }
}

TEST(GaussianFloatKernels, RowExamples) {
  // 16u, every pixel 65535, 3 taps: fma(h0, 131070, h1 * 65535), exactly.
  const auto half = gfmodel::gaussHalf(3, 0.85);
  std::vector<uint16_t> s(40, 65535);
  for (const auto& tc : tables()) {
    std::vector<float> d(36);
    tc.table->row[4 * oxv::gaussian::kRowGroup16uC1 + 0](s.data() + 1, d.data(), 36,
                                                         half.data(), 3);
    const float want = std::fma(half[0], 131070.0f, half[1] * 65535.0f);
    for (float v : d) EXPECT_TRUE(sameBits(v, want)) << tc.name;
    // Three channels holding 0, 1000 and 65535: each its own constant.
    std::vector<uint16_t> c3(3 * 12);
    for (int p = 0; p < 12; ++p) c3[3 * p] = 0, c3[3 * p + 1] = 1000, c3[3 * p + 2] = 65535;
    std::vector<float> d3(30);
    tc.table->row[4 * oxv::gaussian::kRowGroup16uC3 + 0](c3.data() + 3, d3.data(), 10,
                                                         half.data(), 3);
    for (int p = 0; p < 10; ++p) {
      EXPECT_EQ(d3[size_t(3 * p)], 0.0f);
      EXPECT_TRUE(sameBits(d3[size_t(3 * p + 1)], std::fma(half[0], 2000.0f, half[1] * 1000.0f)));
      EXPECT_TRUE(sameBits(d3[size_t(3 * p + 2)], want));
    }
  }
  // Rounding order, 3 taps, h nearest 0.3 and 0.4, centre 1 between 2 and 3:
  // the 16u kernel (centre first) gives 1.9000001, the 32f one 1.9.
  const float h34[2] = {0.3f, 0.4f};
  const uint16_t s16[3] = {2, 1, 3};
  const float s32[3] = {2.0f, 1.0f, 3.0f};
  for (const auto& tc : tables()) {
    float a = 0, b = 0;
    tc.table->row[4 * oxv::gaussian::kRowGroup16uC1](s16 + 1, &a, 1, h34, 3);
    tc.table->row[4 * oxv::gaussian::kRowGroup32fC1](s32 + 1, &b, 1, h34, 3);
    EXPECT_TRUE(sameBits(a, std::nextafter(1.9f, 2.0f))) << tc.name << " " << a;
    EXPECT_TRUE(sameBits(b, 1.9f)) << tc.name << " " << b;
  }
}

// ---- column slots ----

struct Ring {
  int k;
  int64_t n, step;
  std::vector<float> mem;
  uint8_t* base() { return reinterpret_cast<uint8_t*>(mem.data()); }
  float* row(int i) { return mem.data() + i * (step / 4); }
  Ring(int kk, int64_t nn) : k(kk), n(nn), step(((nn * 4 + 63) / 64) * 64) {
    mem.assign(size_t((k + 1) * step / 4), kFence);
  }
};

template <typename D>
D convertModel(float v) {
  if constexpr (std::is_same_v<D, float>) {
    return v;
  } else {
    if (v > 65535.0f) return 65535;
    if (v < 0.0f) return 0;
    return static_cast<uint16_t>(oxv::roundCurrent(v));
  }
}

template <typename D>
void checkColumnSlot(const TableCase& tc, int tapClass, int k, int exceeds, uint32_t seed) {
  const int r = k >> 1;
  const auto half = gfmodel::gaussHalf(k, 0.3 + 0.3 * k);
  const int group = std::is_same_v<D, float> ? oxv::gaussian::kColumnGroup32f
                                             : oxv::gaussian::kColumnGroup16u;
  std::mt19937 g(seed);
  for (int64_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100}) {
    for (int centre : {0, r, k - 1}) {
      Ring ring(k, n);
      for (int i = 0; i < k; ++i)
        for (int64_t x = 0; x < n; ++x)
          ring.row(i)[x] = std::is_same_v<D, float>
                               ? std::uniform_real_distribution<float>(-300.0f, 300.0f)(g)
                               : std::uniform_real_distribution<float>(-2000.0f, 67000.0f)(g);
      const Ring before = ring;
      std::vector<D> dst(size_t(n + 2), D(7));
      tc.table->column[4 * group + tapClass](ring.base(), ring.step, centre, dst.data() + 1, n,
                                             half.data(), k, exceeds);
      auto R = [&](int d) { return before.mem.data() + ((centre + d + k) % k) * (before.step / 4); };
      const int top = ((centre - r) % k + k) % k;
      for (int64_t x = 0; x < n; ++x) {
        float s;
        if (std::is_same_v<D, float> && tapClass == 0 && exceeds) {
          s = std::fma(half[0], R(-1)[x] + R(1)[x], R(0)[x] * half[1]);
        } else {
          s = half[0] * (R(-r)[x] + R(r)[x]);
          for (int j = 1; j < r; ++j) s = std::fma(half[j], R(-(r - j))[x] + R(r - j)[x], s);
          const float partial = s;
          s = std::fma(half[r], R(0)[x], s);
          if (tapClass == 3) {
            ASSERT_TRUE(sameBits(ring.row(top)[x], partial)) << tc.name << " top row " << x;
            if constexpr (!std::is_same_v<D, float>)
              ASSERT_TRUE(sameBits(ring.row(k)[x], s)) << tc.name << " spare row " << x;
          }
        }
        const D want = convertModel<D>(s);
        if constexpr (std::is_same_v<D, float>) {
          ASSERT_TRUE(sameBits(dst[size_t(x + 1)], want))
              << tc.name << " k=" << k << " n=" << n << " x=" << x << " exceeds=" << exceeds;
        } else {
          ASSERT_EQ(dst[size_t(x + 1)], want) << tc.name << " k=" << k << " n=" << n << " x=" << x;
        }
      }
      EXPECT_EQ(dst[0], D(7));
      EXPECT_EQ(dst[size_t(n + 1)], D(7));
      // Nothing else of the ring changes: other window rows, elements past n.
      for (int i = 0; i <= k; ++i)
        for (int64_t x = 0; x < ring.step / 4; ++x) {
          // Scratch: the any-size kernels' accumulator row, and the spare row
          // where 16u kernels may stage their sums.
          const bool scratch = x < n && ((tapClass == 3 && i == top) ||
                                         (i == k && !std::is_same_v<D, float>));
          if (!scratch)
            ASSERT_TRUE(sameBits(ring.row(i)[x], before.mem[size_t(i * (ring.step / 4) + x)]))
                << tc.name << " ring row " << i << " element " << x << " k=" << k;
        }
    }
  }
}

TEST(GaussianFloatKernels, ColumnSlotsMatchTheModel) {
  uint32_t seed = 77;
  for (const auto& tc : tables()) {
    for (int exceeds : {0, 1}) {
      for (int k : {3, 5, 7}) {
        const int t = oxv::gaussian::gaussianTapClass(k);
        checkColumnSlot<float>(tc, t, k, exceeds, seed++);
        checkColumnSlot<uint16_t>(tc, t, k, exceeds, seed++);
      }
      for (int k : {3, 9, 11, 21, 31}) {
        checkColumnSlot<float>(tc, 3, k, exceeds, seed++);
        checkColumnSlot<uint16_t>(tc, 3, k, exceeds, seed++);
      }
      if (HasFatalFailure()) return;
    }
  }
}

// The 16u conversion of a column sum: with h = {0, 1} the sum is the centre
// row's value itself.
TEST(GaussianFloatKernels, SixteenBitConversion) {
  const float unit[2] = {0.0f, 1.0f};
  struct Row {
    oxvtest::RoundingMode mode;
    float sum;
    uint16_t want;
  } rows[] = {{oxvtest::kRoundNearest, 65535.4f, 65535}, {oxvtest::kRoundNearest, 65534.5f, 65534},
              {oxvtest::kRoundNearest, 2.5f, 2},         {oxvtest::kRoundNearest, 1.5f, 2},
              {oxvtest::kRoundNearest, 0.5f, 0},         {oxvtest::kRoundNearest, -0.3f, 0},
              {oxvtest::kRoundNearest, -0.0f, 0},        {oxvtest::kRoundNearest, 70000.0f, 65535},
              {oxvtest::kRoundNearest, 65535.5f, 65535}, {oxvtest::kRoundNearest, -1.0f, 0},
              {oxvtest::kRoundTowardZero, 65534.9f, 65534}, {oxvtest::kRoundDown, 2.5f, 2},
              {oxvtest::kRoundUp, 2.25f, 3},             {oxvtest::kRoundUp, 65534.01f, 65535},
              {oxvtest::kRoundDown, 0.75f, 0},           {oxvtest::kRoundTowardZero, 1.999f, 1}};
  for (const auto& tc : tables()) {
    for (int slot : {4, 7}) {  // 3-tap and any-size (called with 3)
      for (const auto& row : rows) {
        Ring ring(3, 20);
        for (int i = 0; i < 3; ++i)
          for (int x = 0; x < 20; ++x) ring.row(i)[x] = i == 1 ? row.sum : 5.0f;
        std::vector<uint16_t> dst(20, 1);
        {
          auto m = oxvtest::ScopedMxcsr::rounding(row.mode);
          tc.table->column[slot](ring.base(), ring.step, 1, dst.data(), 20, unit, 3, 0);
        }
        for (auto v : dst) ASSERT_EQ(v, row.want) << tc.name << " slot " << slot << " " << row.sum;
      }
    }
  }
}

// The 32f column kernels for planes written past the cache: the values of
// the plain kernel of the same size (the fixed sizes under both cache flags)
// at every width up to past five vectors of the widest target, into a row of
// exactly its size ending at a guard page (so the widths also give every
// alignment of its start: the unaligned first vector, the aligned loops and
// the tail); the window rows are only read.
TEST(GaussianFloatKernels, PastCacheColumnsGiveThePlainValues) {
  if (oxv::gaussian::gaussianVectorKernels() == nullptr) GTEST_SKIP() << "no fused vector target";
  const auto& plain = oxv::gaussian::gaussianPlainKernels();
  std::mt19937 g(91);
  for (int k : {3, 5, 7, 9, 11, 13, 15}) {
    const auto past = oxv::gaussian::gaussianVectorColumnPastCache32f(k);
    ASSERT_NE(past, nullptr) << k;
    const int t = oxv::gaussian::gaussianTapClass(k);
    const auto half = gfmodel::gaussHalf(k, 0.3 + 0.3 * k);
    for (int exceeds : {0, 1}) {
      for (int64_t n = 1; n <= 5 * 16 + 1; ++n) {
        const int centre = static_cast<int>(n % k);
        Ring ring(k, n);
        for (int i = 0; i < k; ++i)
          for (int64_t x = 0; x < n; ++x)
            ring.row(i)[x] = std::uniform_real_distribution<float>(-300.0f, 300.0f)(g);
        Ring scratch = ring;  // the plain any-size kernel writes its accumulator row
        std::vector<float> want(static_cast<size_t>(n));
        plain.column[4 * oxv::gaussian::kColumnGroup32f + t](scratch.base(), scratch.step, centre,
                                                             want.data(), n, half.data(), k,
                                                             exceeds);
        const Ring before = ring;
        oxvtest::GuardedBuffer row(size_t(n) * 4);
        float* dst = reinterpret_cast<float*>(row.data());
        past(ring.base(), ring.step, centre, dst, n, half.data(), k, exceeds);
        for (int64_t x = 0; x < n; ++x)
          ASSERT_TRUE(sameBits(dst[x], want[size_t(x)]))
              << "k=" << k << " n=" << n << " x=" << x << " exceeds=" << exceeds;
        // Only the any-size kernels' accumulator row may change, and only
        // where the row-end elements leave their partial sums.
        const int top = ((centre - (k >> 1)) % k + k) % k;
        for (int i = 0; i <= k; ++i)
          for (int64_t x = 0; x < ring.step / 4; ++x)
            if (!(t == 3 && i == top && x < n))
              ASSERT_TRUE(sameBits(ring.row(i)[x], before.mem[size_t(i * (ring.step / 4) + x)]))
                  << "ring row " << i << " element " << x << " k=" << k << " n=" << n;
      }
    }
  }
  // Longer kernels keep the cached stores.
  for (int k : {17, 21, 31, 33}) EXPECT_EQ(oxv::gaussian::gaussianVectorColumnPastCache32f(k), nullptr) << k;
}

// ---- padded-row ends ----

// 16u one channel, 3 taps, h nearest 0.3 and 0.4, constant border 2, row
// 1 3 2 1 3 5: output 0 (an end value, centre 1 between 2 and 3) is the
// float nearest 1.9; output 3, filtered by the row kernel from the same
// neighbourhood, is the float above it.  32f ends go through the kernel.
TEST(GaussianFloatRows, EndValuesOfWideRows) {
  const float h[2] = {0.3f, 0.4f};
  const uint16_t row16[6] = {1, 3, 2, 1, 3, 5};
  const float row32[6] = {1, 3, 2, 1, 3, 5};
  const uint16_t bv16 = 2;
  const float bv32 = 2;
  for (const auto& tc : tables()) {
    float out[6];
    uint16_t pad16[16];
    oxv::gaussian::gaussianPaddedRow<uint16_t, 1>(row16, 12, 0, out, 6, 0, BorderConst, &bv16, h,
                                                  3, pad16, *tc.table);
    EXPECT_TRUE(sameBits(out[0], 1.9f)) << tc.name << " " << out[0];
    EXPECT_TRUE(sameBits(out[3], std::nextafter(1.9f, 2.0f))) << tc.name << " " << out[3];
    float pad32[16];
    oxv::gaussian::gaussianPaddedRow<float, 1>(row32, 24, 0, out, 6, 0, BorderConst, &bv32, h, 3,
                                               pad32, *tc.table);
    EXPECT_TRUE(sameBits(out[0], 1.9f)) << tc.name << " " << out[0];
    EXPECT_TRUE(sameBits(out[3], 1.9f)) << tc.name << " " << out[3];
  }
}

// The 32f constant row is the border value itself, every bit (also -0.0 and
// a NaN payload); the 16u one its exact float.
TEST(GaussianFloatRows, ConstantRowsHoldTheValue) {
  const float values[3] = {-0.0f, std::numeric_limits<float>::denorm_min(), 3.4e38f};
  for (int64_t W : {1, 15, 16, 17, 40}) {
    std::vector<float> row(size_t(3 * W + 1), kFence);
    oxv::gaussian::gaussianConstantRow<float, 3>(row.data(), W, values);
    for (int64_t x = 0; x < W; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_TRUE(sameBits(row[size_t(3 * x + c)], values[c]));
    EXPECT_TRUE(sameBits(row[size_t(3 * W)], kFence));
    const uint16_t v16 = 65535;
    std::vector<float> r16(size_t(W + 1), kFence);
    oxv::gaussian::gaussianConstantRow<uint16_t, 1>(r16.data(), W, &v16);
    for (int64_t x = 0; x < W; ++x) EXPECT_EQ(r16[size_t(x)], 65535.0f);
    EXPECT_TRUE(sameBits(r16[size_t(W)], kFence));
  }
}

}  // namespace
