// The internal minimum and maximum kernels whose results the records tie to
// an order of comparisons: the float vector maximum with its index (the
// sequential rule, whatever the grouping and alignment), the twelve
// three-channel partials with their fixed combination and the neutral tail
// fill, the first-equal searches, and the whole-image kernels' early stops.
// Each runs with the plain and with the vector row operations.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "statistics/minmax_kernels.h"

namespace {

namespace mm = oxv::stats::minmax;
using oxv::simd::ScopedKernelChoice;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// Equal bits, or both NaN.
bool sameFloat(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

constexpr bool kChoices[] = {false, true};

// ---- vectorMaxIndx_32f ----------------------------------------------------------------------------
struct VectorCase {
  const char* what;
  std::vector<float> v;
  float max;
  int32_t index;
};

std::vector<VectorCase> vectorCases() {
  std::vector<float> forty(40, 0.0f);
  forty[0] = 1.0f;
  forty[8] = kNaN;
  forty[16] = 5.0f;
  return {
      {"length 1", {4.5f}, 4.5f, 0},
      {"{3, 7, 7, 2}", {3, 7, 7, 2}, 7.0f, 1},
      {"{-0, +0}", {-0.0f, 0.0f}, -0.0f, 0},
      {"{+0, -0}", {0.0f, -0.0f}, 0.0f, 0},
      {"{1, NaN, 5}", {1, kNaN, 5}, 5.0f, 2},
      {"{NaN, 5, 9}", {kNaN, 5, 9}, kNaN, 0},
      {"forty: 1, NaN at 8, 5 at 16", forty, 5.0f, 16},
      {"all -inf", std::vector<float>(19, -kInf), -kInf, 0},
      {"all +inf", std::vector<float>(19, kInf), kInf, 0},
      {"-inf then numbers", {-kInf, -kInf, -3.0f, -3.0f}, -3.0f, 2},
  };
}

TEST(MinMaxKernels, VectorMaxIndexWorkedCases) {
  for (bool vector : kChoices) {
    const ScopedKernelChoice choice(vector);
    for (const VectorCase& c : vectorCases()) {
      SCOPED_TRACE(std::string(c.what) + (vector ? " (vector)" : " (plain)"));
      float m = 123.0f;
      int32_t i = -5;
      EXPECT_EQ(mm::vectorMaxIndx_32f(c.v.data(), int32_t(c.v.size()), &m, &i), StatusNoError);
      EXPECT_TRUE(sameFloat(m, c.max)) << m;
      EXPECT_EQ(i, c.index);
    }
  }
}

TEST(MinMaxKernels, VectorMaxIndexChecks) {
  const float v[3] = {1, 9, 2};
  float m = -1.0f;
  int32_t i = -1;
  EXPECT_EQ(mm::vectorMaxIndx_32f(v, 0, &m, &i), StatusSizeError);
  EXPECT_EQ(mm::vectorMaxIndx_32f(v, -3, &m, &i), StatusSizeError);
  EXPECT_EQ(mm::vectorMaxIndx_32f(nullptr, 0, &m, &i), StatusNullPointer);
  EXPECT_EQ(mm::vectorMaxIndx_32f(v, 0, nullptr, &i), StatusNullPointer);
  EXPECT_EQ(mm::vectorMaxIndx_32f(v, 3, nullptr, &i), StatusNullPointer);
  EXPECT_EQ(mm::vectorMax_32f(nullptr, 3, &m), StatusNullPointer);
  EXPECT_EQ(mm::vectorMax_32f(v, 0, &m), StatusSizeError);
  EXPECT_EQ(m, -1.0f);
  EXPECT_EQ(i, -1);
  // No index pointer: the maximum alone.
  EXPECT_EQ(mm::vectorMaxIndx_32f(v, 3, &m, nullptr), StatusNoError);
  EXPECT_EQ(m, 9.0f);
  EXPECT_EQ(i, -1);
  m = 0.0f;
  EXPECT_EQ(mm::vectorMax_32f(v, 3, &m), StatusNoError);
  EXPECT_EQ(m, 9.0f);
}

// The sequential rule against random arrays of few levels, NaN and signed
// zeros among them, at every start alignment and lengths around the vector
// groups; the array ends at a guard page.
TEST(MinMaxKernels, VectorMaxIndexFollowsTheSequentialRule) {
  std::mt19937 rng(33);
  const float levels[] = {-0.0f, 0.0f, 1.0f, -2.0f, kNaN, kInf, -kInf, 3.0f};
  for (bool vector : kChoices) {
    const ScopedKernelChoice choice(vector);
    for (int len = 1; len <= 80; ++len)
      for (int offset = 0; offset < 8; ++offset)
        for (int rep = 0; rep < 4; ++rep) {
          oxvtest::GuardedPlane<float> buf(len + offset, 1);
          float* v = buf.row(0) + offset;
          // Fewer levels in some arrays, so that ties and NaN runs occur.
          const int n = rep == 0 ? 2 : rep == 1 ? 5 : 8;
          for (int k = 0; k < len; ++k) v[k] = levels[(rng() % n + (rep == 3 ? 3 : 0)) % 8];
          float best = v[0];
          int32_t at = 0;
          for (int k = 1; k < len; ++k)
            if (v[k] > best) {
              best = v[k];
              at = k;
            }
          float m = 0.0f;
          int32_t i = -1;
          ASSERT_EQ(mm::vectorMaxIndx_32f(v, len, &m, &i), StatusNoError);
          ASSERT_TRUE(sameFloat(m, best)) << "len " << len << " offset " << offset << " " << vector;
          ASSERT_EQ(i, at) << "len " << len << " offset " << offset << " " << vector;
        }
  }
}

// Index 20,000,001 of a longer array (shorter under the sanitizers).
TEST(MinMaxKernels, VectorMaxIndexFarIndex) {
#ifdef OXV_SANITIZE_BUILD
  const int32_t at = 2000001;
#else
  const int32_t at = 20000001;
#endif
  std::vector<float> v(size_t(at) + 77, 1.0f);
  v[size_t(at)] = 2.0f;
  v[size_t(at) + 5] = 2.0f;
  for (bool vector : kChoices) {
    const ScopedKernelChoice choice(vector);
    float m = 0.0f;
    int32_t i = -1;
    EXPECT_EQ(mm::vectorMaxIndx_32f(v.data(), int32_t(v.size()), &m, &i), StatusNoError);
    EXPECT_EQ(m, 2.0f);
    EXPECT_EQ(i, at);
  }
}

// ---- the twelve three-channel partials ------------------------------------------------------------
// A plain model of the rule: element j of a row updates partial j mod 12;
// a row of width w with w mod 4 = r leaves partials {3}, {6, 7} or
// {9, 10, 11} to take the neutral value; the fixed combination at the end.
struct Quads {
  bool minima;
  float p[12];
  explicit Quads(bool mn) : minima(mn) {
    for (float& v : p) v = mn ? FLT_MAX : -FLT_MAX;
  }
  float f(float a, float b) const { return minima ? (a < b ? a : b) : (a > b ? a : b); }
  void row(const float* r, int w, float neutral) {
    for (int j = 0; j < 3 * w; ++j) p[j % 12] = f(p[j % 12], r[j]);
    static const std::vector<int> open[4] = {{}, {3}, {6, 7}, {9, 10, 11}};
    for (int k : open[w % 4]) p[k] = f(p[k], neutral);
  }
  void result(float* out) const {
    out[0] = f(f(p[3], p[9]), f(p[6], p[0]));
    out[1] = f(f(p[7], p[1]), f(p[10], p[4]));
    out[2] = f(f(p[11], p[5]), f(p[2], p[8]));
  }
};

struct QuadCase {
  const char* what;
  std::vector<float> row;  // three elements per pixel
  float min0, max0;        // channel 0
};

std::vector<QuadCase> quadCases() {
  return {
      {"one pixel", {2.0f, 5.0f, 7.0f}, 2.0f, 2.0f},
      {"-0 then +0", {-0.0f, 1, 1, 0.0f, 1, 1}, -0.0f, -0.0f},
      {"+0 then -0", {0.0f, 1, 1, -0.0f, 1, 1}, 0.0f, 0.0f},
      {"NaN alone", {kNaN, 1, 1}, kNaN, kNaN},
      {"NaN then 5", {kNaN, 1, 1, 5.0f, 1, 1}, kNaN, kNaN},
      {"5 then NaN", {5.0f, 1, 1, kNaN, 1, 1}, 5.0f, 5.0f},
  };
}

TEST(MinMaxKernels, ThreeChannelPartialsWorkedCases) {
  for (bool vector : kChoices) {
    const ScopedKernelChoice choice(vector);
    for (const QuadCase& c : quadCases()) {
      SCOPED_TRACE(std::string(c.what) + (vector ? " (vector)" : " (plain)"));
      const uint32_t w = uint32_t(c.row.size() / 3);
      float mn[3], mx[3];
      mm::rowMin_32f_C3(c.row.data(), w, mn);
      mm::rowMax_32f_C3(c.row.data(), w, mx);
      EXPECT_TRUE(sameFloat(mn[0], c.min0)) << mn[0];
      EXPECT_TRUE(sameFloat(mx[0], c.max0)) << mx[0];
      if (w == 1) {
        EXPECT_EQ(mn[1], c.row[1]);
        EXPECT_EQ(mx[2], c.row[2]);
      }
      float imn[3];
      mm::imageMinKernel_32f_C3R(c.row.data(), int32_t(4 * c.row.size()), int32_t(w), 1, imn);
      EXPECT_TRUE(sameFloat(imn[0], c.min0)) << imn[0];
    }
  }
}

// Random rows of few levels with NaN and signed zeros, widths 1 to 21 (every
// w mod 4), one to three rows: the row and image kernels against the model,
// bit for bit.  The row ends at a guard page.
TEST(MinMaxKernels, ThreeChannelPartialsFollowTheModel) {
  std::mt19937 rng(210);
  const float levels[] = {kNaN, -0.0f, 0.0f, 4.0f, -4.0f, kNaN, 1.0f};
  for (bool vector : kChoices) {
    const ScopedKernelChoice choice(vector);
    for (int w = 1; w <= 21; ++w)
      for (int h = 1; h <= 3; ++h)
        for (int rep = 0; rep < 12; ++rep) {
          oxvtest::GuardedPlane<float> p(w, h, 3);
          p.fill([&](int64_t, int64_t, int) { return levels[rng() % 7]; });
          for (bool minima : {true, false}) {
            SCOPED_TRACE("w " + std::to_string(w) + " h " + std::to_string(h) +
                         (minima ? " min" : " max") + (vector ? " vector" : " plain"));
            Quads image(minima);
            for (int y = 0; y < h; ++y) {
              Quads one(minima);
              one.row(p.row(y), w, minima ? FLT_MAX : -FLT_MAX);
              image.row(p.row(y), w, minima ? FLT_MAX : -FLT_MAX);
              float want[3], got[3];
              one.result(want);
              if (minima) {
                mm::rowMin_32f_C3(p.row(y), uint32_t(w), got);
              } else {
                mm::rowMax_32f_C3(p.row(y), uint32_t(w), got);
              }
              // Where the model gives the neutral +-FLT_MAX (a channel of
              // NaN only turned neutral), this library starts at +-inf.
              for (int c = 0; c < 3; ++c) {
                const float neutral = minima ? kInf : -kInf;
                const float expect = std::fabs(want[c]) == FLT_MAX ? neutral : want[c];
                ASSERT_TRUE(sameFloat(got[c], expect)) << "row " << y << " c " << c << ": "
                                                      << got[c] << " vs " << expect;
              }
            }
            float want[3], got[3];
            image.result(want);
            if (minima) {
              mm::imageMinKernel_32f_C3R(p.data(), p.step32(), w, h, got);
            } else {
              mm::imageMaxKernel_32f_C3R(p.data(), p.step32(), w, h, got);
            }
            for (int c = 0; c < 3; ++c) {
              const float neutral = minima ? kInf : -kInf;
              const float expect = std::fabs(want[c]) == FLT_MAX ? neutral : want[c];
              ASSERT_TRUE(sameFloat(got[c], expect)) << "c " << c;
            }
          }
        }
  }
}

// ---- first-equal searches -------------------------------------------------------------------------
TEST(MinMaxKernels, FirstEqualSearches) {
  for (bool vector : kChoices) {
    const ScopedKernelChoice choice(vector);
    SCOPED_TRACE(vector ? "vector" : "plain");
    const uint16_t a[] = {5, 3, 3};
    int32_t i = 77;
    mm::findFirstEqual_16u(a, 3, 3, &i);
    EXPECT_EQ(i, 1);
    i = 77;
    mm::findFirstEqual_16u(a, 3, 9, &i);
    EXPECT_EQ(i, 77);  // untouched without a match
    const uint16_t nine[] = {1, 1, 1, 1, 1, 1, 1, 1, 6};
    mm::findFirstEqual_16u(nine, 9, 6, &i);
    EXPECT_EQ(i, 8);
    // Channel 2 of five pixels holds 4, 1, 1, 0, 1.
    const uint16_t three[] = {1, 1, 4, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
    i = 77;
    mm::findFirstEqual_16u_C3(three + 2, 5, 1, &i);
    EXPECT_EQ(i, 1);
    i = 77;
    mm::findFirstEqual_16u_C3(three + 2, 5, 9, &i);
    EXPECT_EQ(i, 77);

    // Pixels 4 and 7 of channel 1 hold 6; absent values give the width.
    std::vector<float> f(3 * 10, 2.0f);
    std::vector<uint8_t> b(3 * 10, 2);
    for (int x : {4, 7}) {
      f[3 * x + 1] = 6.0f;
      b[3 * x + 1] = 6;
    }
    f[3 * 5 + 1] = 0.0f;
    const float six = 6.0f, nine9 = 9.0f, negZero = -0.0f, nan = kNaN;
    mm::findFirstEqual_32f_C3(f.data() + 1, 10, &six, &i);
    EXPECT_EQ(i, 4);
    mm::findFirstEqual_32f_C3(f.data() + 1, 10, &nine9, &i);
    EXPECT_EQ(i, 10);
    mm::findFirstEqual_32f_C3(f.data() + 1, 10, &negZero, &i);
    EXPECT_EQ(i, 5);  // -0.0 finds +0.0
    mm::findFirstEqual_32f_C3(f.data() + 1, 10, &nan, &i);
    EXPECT_EQ(i, 10);  // NaN equals nothing
    mm::findFirstEqual_8u_C3(b.data() + 1, 10, 6, &i);
    EXPECT_EQ(i, 4);
    mm::findFirstEqual_8u_C3(b.data() + 1, 10, 9, &i);
    EXPECT_EQ(i, 10);

    // One channel: the width when absent, -0.0 finding +0.0, NaN nothing;
    // matches around the vector groups.
    for (uint32_t len : {1u, 7u, 8u, 9u, 16u, 17u, 33u}) {
      std::vector<float> row(len, 1.0f);
      std::vector<uint8_t> bytes(len, 1);
      EXPECT_EQ(mm::findFirstEqual_32f(row.data(), len, 2.0f), int32_t(len));
      EXPECT_EQ(mm::findFirstEqual_8u(bytes.data(), len, 2), int32_t(len));
      row[len - 1] = 0.0f;
      bytes[len - 1] = 2;
      EXPECT_EQ(mm::findFirstEqual_32f(row.data(), len, -0.0f), int32_t(len - 1));
      EXPECT_EQ(mm::findFirstEqual_32f(row.data(), len, kNaN), int32_t(len));
      EXPECT_EQ(mm::findFirstEqual_8u(bytes.data(), len, 2), int32_t(len - 1));
    }
  }
}

// ---- whole-image kernels ----------------------------------------------------------------------------
// Early stops: the region's height passes the plane, whose next row lies in
// the guard page, so a kernel that read on would fault.
TEST(MinMaxKernels, EarlyStopsLeaveLaterRowsUnread) {
  for (bool vector : kChoices) {
    const ScopedKernelChoice choice(vector);
    SCOPED_TRACE(vector ? "vector" : "plain");
    for (int w : {3, 40}) {
      // 16u: the first row holds 0 and 65535.
      oxvtest::GuardedPlane<uint16_t> a(w, 1);
      a.fill([](int64_t x, int64_t, int) { return 100 + x; });
      a.at(w - 1, 0) = 0;
      a.at(1, 0) = 65535;
      uint16_t mn = 1, mx = 1;
      mm::imageMinMaxKernel_16u_C1R(a.data(), a.step32(), w, 5, &mn, &mx);
      EXPECT_EQ(mn, 0);
      EXPECT_EQ(mx, 65535);
      // 8u: the first 0 in row 3 (rows 4 and 5 unread).
      oxvtest::GuardedPlane<uint8_t> b(w, 4);
      b.fill([](int64_t x, int64_t y, int) { return 9 + x % 5 + y; });
      b.at(w - 1, 3) = 0;
      b.at(0, 2) = 1;
      uint8_t v = 7;
      int32_t x = -1, y = -1;
      mm::imageMinIndxKernel_8u_C1R(b.data(), b.step32(), w, 6, &v, &x, &y);
      EXPECT_EQ(v, 0);
      EXPECT_EQ(x, w - 1);
      EXPECT_EQ(y, 3);
      uint8_t m8 = 9;
      mm::imageMinKernel_8u_C1R(b.data(), b.step32(), w, 6, &m8);
      EXPECT_EQ(m8, 0);
      // Three channels, 16u: channel 1 holds 7 everywhere; the minimum
      // kernel reads on until every channel is at 0 (row 2 here).
      oxvtest::GuardedPlane<uint16_t> c(w, 3, 3);
      c.fill([](int64_t x, int64_t y, int ch) { return ch == 1 ? 7 : 50 + x + y + ch; });
      c.at(0, 0, 0) = 0;
      c.at(0, 1, 2) = 0;
      uint16_t c3[3] = {1, 1, 1};
      mm::imageMaxKernel_16u_C3R(c.data(), c.step32(), w, 3, c3);
      EXPECT_EQ(c3[1], 7);
      c.at(w - 1, 2, 1) = 0;
      mm::imageMinKernel_16u_C3R(c.data(), c.step32(), w, 5, c3);
      EXPECT_EQ(c3[0], 0);
      EXPECT_EQ(c3[1], 0);
      EXPECT_EQ(c3[2], 0);
      // 8u three channels: every channel's 0 in row 0.
      oxvtest::GuardedPlane<uint8_t> d(w, 1, 3);
      d.fill([](int64_t x, int64_t, int ch) { return x == 0 ? 0 : 90 + ch; });
      uint8_t d3[3] = {5, 5, 5};
      mm::imageMinKernel_8u_C3R(d.data(), d.step32(), w, 4, d3);
      EXPECT_EQ(d3[0] | d3[1] | d3[2], 0);
    }
  }
}

TEST(MinMaxKernels, FloatImageKernelsEdgeValues) {
  for (bool vector : kChoices) {
    const ScopedKernelChoice choice(vector);
    SCOPED_TRACE(vector ? "vector" : "plain");
    for (int w : {1, 9, 40}) {
      // All FLT_MAX: FLT_MAX at (0, 0).
      oxvtest::GuardedPlane<float> p(w, 3);
      p.fill([](int64_t, int64_t, int) { return FLT_MAX; });
      float v = 0.0f;
      int32_t x = -1, y = -1;
      mm::imageMinIndxKernel_32f_C1R(p.data(), p.step32(), w, 3, &v, &x, &y);
      EXPECT_EQ(v, FLT_MAX);
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
      // All +inf (decided: +inf at the first pixel, not FLT_MAX past the row).
      p.fill([](int64_t, int64_t, int) { return kInf; });
      mm::imageMinIndxKernel_32f_C1R(p.data(), p.step32(), w, 3, &v, &x, &y);
      EXPECT_EQ(v, kInf);
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
      float mn = 0.0f, mx = 0.0f;
      mm::imageMinMaxKernel_32f_C1R(p.data(), p.step32(), w, 3, &mn, &mx);
      EXPECT_EQ(mn, kInf);
      EXPECT_EQ(mx, kInf);
      // The ends of the finite range in row 0, infinities in row 2: the
      // min-and-max kernels stop only at the infinities (decided), so they
      // read on and report them.
      for (int channels : {1, 3}) {
        if (w == 1) break;
        oxvtest::GuardedPlane<float> q(w, 3, channels);
        q.fill([](int64_t x, int64_t, int) { return float(x); });
        for (int c = 0; c < channels; ++c) {
          q.at(0, 0, c) = -FLT_MAX;
          q.at(w - 1, 0, c) = FLT_MAX;
          q.at(w - 1, 2, c) = -kInf;
          q.at(0, 2, c) = kInf;
        }
        float lo[3] = {}, hi[3] = {};
        if (channels == 1) {
          mm::imageMinMaxKernel_32f_C1R(q.data(), q.step32(), w, 3, lo, hi);
        } else {
          mm::imageMinMaxKernel_32f_C3R(q.data(), q.step32(), w, 3, lo, hi);
        }
        for (int c = 0; c < channels; ++c) {
          EXPECT_EQ(lo[c], -kInf) << channels << " channels, c " << c;
          EXPECT_EQ(hi[c], kInf) << channels << " channels, c " << c;
        }
      }
      // -0.0 and +0.0 as the minimum: the first zero of either sign.
      p.fill([](int64_t, int64_t, int) { return 3.0f; });
      p.at(w - 1, 1) = 0.0f;
      p.at(0, 2) = -0.0f;
      mm::imageMinIndxKernel_32f_C1R(p.data(), p.step32(), w, 3, &v, &x, &y);
      EXPECT_EQ(v, 0.0f);
      EXPECT_EQ(x, w - 1);
      EXPECT_EQ(y, 1);
    }
  }
}

}  // namespace
