// Mean and standard deviation: the kernels.
//
// The named kernels (maskedSumCount_*, sumAndSquares_*, squaredDeviationSum_32f_*)
// take a checked Region and run the vector kernels of mean_int_simd.cpp and
// mean_float_simd.cpp where the processor has them, else the plain kernels
// below.  The plain kernels are written for clarity: they are the reference
// the vector kernels are tested against bit for bit, the fallback, and the
// per-pixel code the vector kernels use at the ends of rows.
//
// 8u and 16u: exact integer sums (any order gives the same), one rounding to
// f64 at the end.
//
// 32f, masked mean (maskedSum32f): eight single-precision partial sums over
// groups of eight pixels (laneOf), gathered into four double lanes
// (DoubleLanes::add) whenever a block counter over the whole call has
// reached 480 after a 16-pixel block; a single group adds 1 to the counter
// untested; a row's last w mod 8 values go through a per-row float sum into
// a double tail total; the sum is lanes' total + tail (tail alone below width 8).
//
// 32f, first and second pass (sumAndSquares32f, squaredDeviationSum32f):
// the partial sums last one row and are gathered at every row end; squares
// and squared deviations are fused (std::fma) in the lanes.  The unmasked
// one-channel form puts a row's last w mod 8 values into the lanes as a
// part-filled group; the other forms sum them in per-row float scalars
// (first pass: value and separately rounded square; second pass: fused
// squared deviation) added into double tail totals.
#pragma once
#include <cmath>
#include <cstdint>

#include "statistics/statistics.h"

namespace oxv::stats {

// A sum and the number of values selected.
struct SumCount {
  double sum = 0.0;
  int64_t count = 0;
};

// First pass of the mean and standard deviation: sum S1, sum of squares S2,
// and the number of values selected (the region's pixels when unmasked).
struct SumsOfSquares {
  double s1 = 0.0;
  double s2 = 0.0;
  int64_t count = 0;
};

// Exact integer totals.
struct IntegerTotals {
  WideSum sum = 0;
  WideSum squares = 0;
  int64_t count = 0;
};

namespace plain {

template <typename T, Layout L>
inline T valueAt(const T* row, int64_t x, int32_t channel) {
  return row[x * kElementsPerPixel<L> + channel];
}

// The mask byte of value x (1 in the unmasked forms).
template <bool Masked>
inline uint8_t maskAt(const uint8_t* m, int64_t x) {
  if constexpr (Masked) {
    return m[x];
  } else {
    (void)m;
    (void)x;
    return 1;
  }
}

// ---- 8u and 16u ----------------------------------------------------------------------------
// Exact sums of values x0 .. x1 - 1 of one row (and of their squares), added
// to s, q and n.  A row's sums fit in 64 bits.
template <typename T, Layout L, bool Masked, bool Squares>
inline void integerRow(const T* row, const uint8_t* m, int64_t x0, int64_t x1, int32_t channel,
                       uint64_t& s, uint64_t& q, int64_t& n) {
  for (int64_t x = x0; x < x1; ++x) {
    const uint8_t mb = maskAt<Masked>(m, x);
    const uint64_t v = blank(valueAt<T, L>(row, x, channel), mb);
    s += v;
    if constexpr (Squares) q += v * v;
    n += isSelected(mb);
  }
}

template <typename T, Layout L, bool Masked, bool Squares>
IntegerTotals integerTotals(const Region& r) {
  IntegerTotals t;
  for (int64_t y = 0; y < r.height; ++y) {
    uint64_t s = 0, q = 0;
    int64_t n = 0;
    integerRow<T, L, Masked, Squares>(r.row<T>(y), Masked ? r.maskRow(y) : nullptr, 0, r.width,
                                      r.channel, s, q, n);
    t.sum += s;
    t.squares += q;
    t.count += n;
  }
  return t;
}

// ---- 32f masked mean ---------------------------------------------------------------------------
inline constexpr int64_t kMoveAtCount = 480;

// The per-row float sum of values x0 .. x1 - 1; counts the selected ones into n.
template <Layout L, bool Masked>
inline float tailSum(const float* row, const uint8_t* m, int64_t x0, int64_t x1, int32_t channel,
                     int64_t& n) {
  float t = 0.0f;
  for (int64_t x = x0; x < x1; ++x) {
    const uint8_t mb = maskAt<Masked>(m, x);
    t = t + blank(valueAt<float, L>(row, x, channel), mb);
    n += isSelected(mb);
  }
  return t;
}

template <Layout L>
SumCount maskedSum32f(const Region& r) {
  const int64_t w = r.width;
  const int64_t blockEnd = w - w % kGroupLanes;
  float s[kGroupLanes] = {};
  DoubleLanes d;
  double tail = 0.0;
  int64_t counter = 0, count = 0;
  auto group = [&](const float* row, const uint8_t* m, int64_t g) {
    for (int k = 0; k < kGroupLanes; ++k) {
      const int64_t x = g + laneOf<L>(k);
      s[k] = s[k] + blank(valueAt<float, L>(row, x, r.channel), m[x]);
      count += isSelected(m[x]);
    }
  };
  auto move = [&] {
    d.add(s);
    for (float& p : s) p = 0.0f;
  };
  for (int64_t y = 0; y < r.height; ++y) {
    const float* row = r.row<float>(y);
    const uint8_t* m = r.maskRow(y);
    if (w >= 16) {
      int64_t g = 0;
      for (; g + 16 <= w; g += 16) {
        group(row, m, g);
        group(row, m, g + 8);
        if (counter >= kMoveAtCount) {
          move();
          counter = 0;
        }
        counter += 2;
      }
      if (g + 8 <= w) {
        group(row, m, g);
        counter += 1;
      }
    } else if (w >= 8) {
      group(row, m, 0);
    }
    tail += static_cast<double>(tailSum<L, true>(row, m, blockEnd, w, r.channel, count));
  }
  move();
  return {w >= kGroupLanes ? d.total() + tail : tail, count};
}

// ---- 32f mean and standard deviation ---------------------------------------------------------------
// Whether a form sums a row's last w mod 8 values in scalars (all but C1R).
template <Layout L, bool Masked>
inline constexpr bool kHasTail = L == Layout::C3C || Masked;

// The per-row first-pass scalars: t + x, and u + x * x with the square rounded
// on its own.
template <Layout L, bool Masked>
inline void tailSumSquares(const float* row, const uint8_t* m, int64_t x0, int64_t x1,
                           int32_t channel, float& t, float& u, int64_t& n) {
  t = 0.0f;
  u = 0.0f;
  for (int64_t x = x0; x < x1; ++x) {
    const uint8_t mb = maskAt<Masked>(m, x);
    const float v = blank(valueAt<float, L>(row, x, channel), mb);
    t = t + v;
    u = u + v * v;
    n += isSelected(mb);
  }
}

// The per-row second-pass scalar: fma(d, d, t) with d = x - m32.
template <Layout L, bool Masked>
inline float tailDeviations(const float* row, const uint8_t* m, int64_t x0, int64_t x1,
                            int32_t channel, float m32) {
  float t = 0.0f;
  for (int64_t x = x0; x < x1; ++x) {
    const float dev = blank(valueAt<float, L>(row, x, channel) - m32, maskAt<Masked>(m, x));
    t = std::fma(dev, dev, t);
  }
  return t;
}

template <Layout L, bool Masked>
SumsOfSquares sumAndSquares32f(const Region& r) {
  const int64_t w = r.width;
  const int64_t blockEnd = w - w % kGroupLanes;
  DoubleLanes d, e;
  double t1 = 0.0, t2 = 0.0;
  int64_t count = 0;
  for (int64_t y = 0; y < r.height; ++y) {
    const float* row = r.row<float>(y);
    const uint8_t* m = Masked ? r.maskRow(y) : nullptr;
    float s[kGroupLanes] = {}, q[kGroupLanes] = {};
    for (int64_t g = 0; g < blockEnd; g += kGroupLanes) {
      for (int k = 0; k < kGroupLanes; ++k) {
        const int64_t x = g + laneOf<L>(k);
        const uint8_t mb = maskAt<Masked>(m, x);
        const float v = blank(valueAt<float, L>(row, x, r.channel), mb);
        s[k] = s[k] + v;
        q[k] = std::fma(v, v, q[k]);
        count += isSelected(mb);
      }
    }
    if constexpr (kHasTail<L, Masked>) {
      float t, u;
      tailSumSquares<L, Masked>(row, m, blockEnd, w, r.channel, t, u, count);
      t1 += static_cast<double>(t);
      t2 += static_cast<double>(u);
    } else {
      // A part-filled group; its missing lanes add nothing.
      for (int64_t x = blockEnd; x < w; ++x) {
        const int64_t k = x - blockEnd;
        const float v = row[x];
        s[k] = s[k] + v;
        q[k] = std::fma(v, v, q[k]);
      }
      count += w - blockEnd;
    }
    d.add(s);
    e.add(q);
  }
  if constexpr (kHasTail<L, Masked>) return {d.total() + t1, e.total() + t2, count};
  return {d.total(), e.total(), count};
}

template <Layout L, bool Masked>
double squaredDeviationSum32f(const Region& r, float m32) {
  const int64_t w = r.width;
  const int64_t blockEnd = w - w % kGroupLanes;
  DoubleLanes f;
  double tail = 0.0;
  for (int64_t y = 0; y < r.height; ++y) {
    const float* row = r.row<float>(y);
    const uint8_t* m = Masked ? r.maskRow(y) : nullptr;
    float l[kGroupLanes] = {};
    for (int64_t g = 0; g < blockEnd; g += kGroupLanes) {
      for (int k = 0; k < kGroupLanes; ++k) {
        const int64_t x = g + laneOf<L>(k);
        const float dev =
            blank(valueAt<float, L>(row, x, r.channel) - m32, maskAt<Masked>(m, x));
        l[k] = std::fma(dev, dev, l[k]);
      }
    }
    if constexpr (kHasTail<L, Masked>) {
      tail += static_cast<double>(tailDeviations<L, Masked>(row, m, blockEnd, w, r.channel, m32));
    } else {
      for (int64_t x = blockEnd; x < w; ++x) {
        const float dev = row[x] - m32;
        l[x - blockEnd] = std::fma(dev, dev, l[x - blockEnd]);
      }
    }
    f.add(l);
  }
  if constexpr (kHasTail<L, Masked>) return f.total() + tail;
  return f.total();
}

}  // namespace plain

// ---- the named kernels -----------------------------------------------------------------------
// (type name, element type, layout, mask) of every kernel form.
#define OXV_MEAN_KERNEL_FORMS(X)       \
  X(8u, uint8_t, C1, MR, true)         \
  X(8u, uint8_t, C3C, MR, true)        \
  X(16u, uint16_t, C1, MR, true)       \
  X(16u, uint16_t, C3C, MR, true)      \
  X(32f, float, C1, MR, true)          \
  X(32f, float, C3C, MR, true)

#define OXV_STDDEV_KERNEL_FORMS(X)     \
  X(8u, uint8_t, C1, R, false)         \
  X(8u, uint8_t, C3C, R, false)        \
  X(8u, uint8_t, C1, MR, true)         \
  X(8u, uint8_t, C3C, MR, true)        \
  X(16u, uint16_t, C1, R, false)       \
  X(16u, uint16_t, C3C, R, false)      \
  X(16u, uint16_t, C1, MR, true)       \
  X(16u, uint16_t, C3C, MR, true)      \
  X(32f, float, C1, R, false)          \
  X(32f, float, C3C, R, false)         \
  X(32f, float, C1, MR, true)          \
  X(32f, float, C3C, MR, true)

#define OXV_SECOND_PASS_FORMS(X)       \
  X(32f, float, C1, R, false)          \
  X(32f, float, C3C, R, false)         \
  X(32f, float, C1, MR, true)          \
  X(32f, float, C3C, MR, true)

// The masked sum of the selected values and their count.
#define OXV_DECLARE_MEAN_KERNEL(tn, T, L, M, masked) \
  SumCount maskedSumCount_##tn##_##L##M(const Region& r);
// S1, S2 and the count.
#define OXV_DECLARE_STDDEV_KERNEL(tn, T, L, M, masked) \
  SumsOfSquares sumAndSquares_##tn##_##L##M(const Region& r);
// The sum of the squared deviations from m32 of the selected values.
#define OXV_DECLARE_SECOND_PASS_KERNEL(tn, T, L, M, masked) \
  double squaredDeviationSum_##tn##_##L##M(const Region& r, float m32);

OXV_MEAN_KERNEL_FORMS(OXV_DECLARE_MEAN_KERNEL)
OXV_STDDEV_KERNEL_FORMS(OXV_DECLARE_STDDEV_KERNEL)
OXV_SECOND_PASS_FORMS(OXV_DECLARE_SECOND_PASS_KERNEL)

}  // namespace oxv::stats
