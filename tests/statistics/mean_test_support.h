// Shared plumbing of the mean and standard-deviation tests: one call through
// any export by element type and form, guarded test planes, and a plain
// reference of every result worked out here from the accumulation orders
// (integer sums in 64 bits; the 32f partial sums, block counter, lane map,
// row scalars and final combinations step by step).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"
#include "statistics_calls.h"

namespace mstest {

using statcall::channels;
using statcall::Form;
using statcall::kAllForms;
using statcall::kMaskedForms;
using statcall::masked;
using statcall::name;
using statcall::threeChannel;

// Plain kernels, and the vector kernels where the processor has them (for
// oxv::simd::ScopedKernelChoice).
inline std::vector<bool> kernelChoices() {
  std::vector<bool> v{false};
  if (oxv::simd::enabled()) v.push_back(true);
  return v;
}

template <typename T>
inline const char* typeName() {
  return std::is_same_v<T, uint8_t> ? "8u" : std::is_same_v<T, uint16_t> ? "16u" : "32f";
}

// ---- calls -----------------------------------------------------------------------------------
using statcall::callMean;
using statcall::callMeanStdDev;

// ---- planes ----------------------------------------------------------------------------------
// A source plane (width x height pixels of 1 or 3 elements, step = row bytes
// + pad) and a mask plane (step = width + maskPad), both ending at a guard page.
template <typename T>
struct Planes {
  Planes(int64_t w, int64_t h, int ch, int64_t pad = 0, int64_t maskPad = 0)
      : src(w, h, ch, w * ch * int64_t(sizeof(T)) + pad), mask(w, h, 1, w + maskPad) {
    mask.fill([](int64_t, int64_t, int) { return 1; });
  }
  ImageSize roi() const { return {int32_t(src.width()), int32_t(src.height())}; }
  oxvtest::GuardedPlane<T> src;
  oxvtest::GuardedPlane<uint8_t> mask;
};

// Values that make single-precision sums round: a few thousand with random
// low bits, signs mixed, now and then tiny or large.
inline float roundingValue(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-3000.0f, 5000.0f);
  const uint32_t pick = rng() % 16;
  if (pick == 0) return u(rng) * 1e-6f;
  if (pick == 1) return u(rng) * 300.0f;
  return u(rng);
}

template <typename T>
void fillRandom(oxvtest::GuardedPlane<T>& p, std::mt19937& rng) {
  p.fill([&](int64_t, int64_t, int) -> T {
    if constexpr (std::is_same_v<T, float>) {
      return roundingValue(rng);
    } else {
      return T(rng() % (uint32_t(std::numeric_limits<T>::max()) + 1));
    }
  });
}

// Mask bytes: zero with probability `zeroShare`, else 1, 128 or 255 at random.
inline void fillMask(oxvtest::GuardedPlane<uint8_t>& m, std::mt19937& rng, double zeroShare) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const uint8_t on[3] = {1, 128, 255};
  m.fill([&](int64_t, int64_t, int) { return u(rng) < zeroShare ? 0 : on[rng() % 3]; });
}

// ---- results ---------------------------------------------------------------------------------
struct MeanSd {
  double mean = 0.0, sd = 0.0;
};

inline bool sameBits(double a, double b) {
  uint64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  return x == y;
}

#define EXPECT_SAME_BITS(a, b) \
  EXPECT_TRUE(mstest::sameBits((a), (b))) << #a " = " << (a) << ", " #b " = " << (b)

// ---- reference -------------------------------------------------------------------------------
namespace ref {

// Lane k of a C3C group starting at pixel g holds pixel g + kC3CLanes[k].
inline constexpr int kC3CLanes[8] = {0, 3, 6, 1, 4, 7, 2, 5};

// Value x of row y (channel coi - 1 of three for the C3C forms) and its mask byte.
template <typename T>
struct View {
  const oxvtest::GuardedPlane<T>* src;
  const oxvtest::GuardedPlane<uint8_t>* mask;  // null: every pixel counts
  int coi = 1;
  const int* c3cLanes = kC3CLanes;  // lane k of a C3C group holds pixel g + c3cLanes[k]
  int64_t w() const { return src->width(); }
  int64_t h() const { return src->height(); }
  T at(int64_t x, int64_t y) const {
    return src->channels() == 3 ? src->at(x, y, coi - 1) : src->at(x, y);
  }
  bool on(int64_t x, int64_t y) const { return mask == nullptr || mask->at(x, y) != 0; }
  bool three() const { return src->channels() == 3; }
};

// Integer sums in 64 bits.
struct IntSums {
  int64_t s1 = 0, s2 = 0, n = 0;
};
template <typename T>
IntSums intSums(const View<T>& v) {
  IntSums s;
  for (int64_t y = 0; y < v.h(); ++y)
    for (int64_t x = 0; x < v.w(); ++x)
      if (v.on(x, y)) {
        const int64_t a = v.at(x, y);
        s.s1 += a;
        s.s2 += a * a;
        s.n += 1;
      }
  return s;
}

// The double formulas: r = 1/n, mean = S1 r, var = fma(-mean, mean, S2 r)
// (32f C3CR: fma(r, S2, -(mean mean))), sd = sqrt(|var|).
inline MeanSd formulas(double s1, double s2, int64_t n, bool otherFusedProduct = false) {
  if (n == 0) return {};
  const double r = 1.0 / double(n);
  MeanSd out;
  out.mean = s1 * r;
  double var;
  if (otherFusedProduct) {
    const double m2 = out.mean * out.mean;
    var = std::fma(r, s2, -m2);
  } else {
    var = std::fma(-out.mean, out.mean, s2 * r);
  }
  out.sd = std::sqrt(std::fabs(var));
  return out;
}

inline float blanked(float x, bool on) { return on ? x : 0.0f; }

// Masked mean of 32f values: the partial sums span the call and move into
// the double lanes when the block counter has reached 480 (moveAt).
struct FloatMean {
  double sum = 0.0;
  int64_t n = 0;
};
inline FloatMean maskedSum32f(const View<float>& v, int64_t moveAt = 480) {
  const int64_t w = v.w();
  const int64_t groups = w / 8;
  float S[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  double D[4] = {0, 0, 0, 0};
  double T = 0.0;
  int64_t counter = 0;
  FloatMean out;
  auto move = [&] {
    for (int j = 0; j < 4; ++j) D[j] = (D[j] + double(S[j + 4])) + double(S[j]);
    for (float& s : S) s = 0.0f;
  };
  for (int64_t y = 0; y < v.h(); ++y) {
    auto addGroup = [&](int64_t gi) {
      for (int k = 0; k < 8; ++k) {
        const int64_t x = 8 * gi + (v.three() ? v.c3cLanes[k] : k);
        S[k] = S[k] + blanked(v.at(x, y), v.on(x, y));
        out.n += v.on(x, y);
      }
    };
    if (w >= 16) {
      const int64_t blocks = w / 16;
      for (int64_t b = 0; b < blocks; ++b) {
        addGroup(2 * b);
        addGroup(2 * b + 1);
        if (counter >= moveAt) {
          move();
          counter = 0;
        }
        counter += 2;
      }
      if (groups % 2 == 1) {
        addGroup(groups - 1);
        counter += 1;
      }
    } else if (w >= 8) {
      addGroup(0);
    }
    float t = 0.0f;
    for (int64_t x = groups * 8; x < w; ++x) {
      t = t + blanked(v.at(x, y), v.on(x, y));
      out.n += v.on(x, y);
    }
    T += double(t);
  }
  move();
  out.sum = w >= 8 ? ((D[0] + D[2]) + (D[1] + D[3])) + T : T;
  return out;
}

inline double meanOf(const FloatMean& m) { return m.n ? m.sum / double(m.n) : 0.0; }

// First pass of the 32f mean and standard deviation.
struct FloatSums {
  double s1 = 0.0, s2 = 0.0;
  int64_t n = 0;
};
inline FloatSums firstPass32f(const View<float>& v) {
  const int64_t w = v.w();
  const int64_t full = w / 8 * 8;
  const bool c1r = !v.three() && v.mask == nullptr;
  double d[4] = {0, 0, 0, 0}, e[4] = {0, 0, 0, 0}, T1 = 0.0, T2 = 0.0;
  FloatSums out;
  for (int64_t y = 0; y < v.h(); ++y) {
    float s[8] = {0, 0, 0, 0, 0, 0, 0, 0}, q[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int64_t g = 0; g < full; g += 8)
      for (int k = 0; k < 8; ++k) {
        const int64_t x = g + (v.three() ? v.c3cLanes[k] : k);
        const float a = blanked(v.at(x, y), v.on(x, y));
        s[k] = s[k] + a;
        q[k] = std::fma(a, a, q[k]);
        out.n += v.on(x, y);
      }
    if (c1r) {
      for (int64_t x = full; x < w; ++x) {
        const float a = v.at(x, y);
        s[x - full] = s[x - full] + a;
        q[x - full] = std::fma(a, a, q[x - full]);
        out.n += 1;
      }
    } else {
      float t = 0.0f, u = 0.0f;
      for (int64_t x = full; x < w; ++x) {
        const float a = blanked(v.at(x, y), v.on(x, y));
        const float sq = a * a;
        t = t + a;
        u = u + sq;
        out.n += v.on(x, y);
      }
      T1 += double(t);
      T2 += double(u);
    }
    for (int j = 0; j < 4; ++j) {
      d[j] = (d[j] + double(s[j + 4])) + double(s[j]);
      e[j] = (e[j] + double(q[j + 4])) + double(q[j]);
    }
  }
  out.s1 = (d[0] + d[2]) + (d[1] + d[3]);
  out.s2 = (e[0] + e[2]) + (e[1] + e[3]);
  if (!c1r) {
    out.s1 += T1;
    out.s2 += T2;
  }
  return out;
}

// Second pass: the sum of the squared deviations from m32, fused in the
// lanes and in the row scalars.
inline double secondPass32f(const View<float>& v, float m32) {
  const int64_t w = v.w();
  const int64_t full = w / 8 * 8;
  const bool c1r = !v.three() && v.mask == nullptr;
  double f[4] = {0, 0, 0, 0}, tails = 0.0;
  for (int64_t y = 0; y < v.h(); ++y) {
    float l[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int64_t g = 0; g < full; g += 8)
      for (int k = 0; k < 8; ++k) {
        const int64_t x = g + (v.three() ? v.c3cLanes[k] : k);
        if (!v.on(x, y)) continue;
        const float dev = v.at(x, y) - m32;
        l[k] = std::fma(dev, dev, l[k]);
      }
    float t = 0.0f;
    for (int64_t x = full; x < w; ++x) {
      if (!v.on(x, y)) continue;
      const float dev = v.at(x, y) - m32;
      if (c1r) {
        l[x - full] = std::fma(dev, dev, l[x - full]);
      } else {
        t = std::fma(dev, dev, t);
      }
    }
    tails += double(t);
    for (int j = 0; j < 4; ++j) f[j] = (f[j] + double(l[j + 4])) + double(l[j]);
  }
  const double total = (f[0] + f[2]) + (f[1] + f[3]);
  return c1r ? total : total + tails;
}

// The whole 32f mean and standard deviation.
inline MeanSd meanStdDev32f(const View<float>& v) {
  const FloatSums s = firstPass32f(v);
  const bool c3cr = v.three() && v.mask == nullptr;
  MeanSd out = formulas(s.s1, s.s2, s.n, c3cr);
  if (s.n != 0 && (out.mean * out.mean) * 0.05 > out.sd * out.sd) {
    const float m32 = float(out.mean);
    out.sd = std::sqrt(secondPass32f(v, m32) / double(s.n));
  }
  return out;
}

template <typename T>
MeanSd meanStdDev(const View<T>& v) {
  if constexpr (std::is_same_v<T, float>) {
    return meanStdDev32f(v);
  } else {
    const IntSums s = intSums(v);
    return formulas(double(s.s1), double(s.s2), s.n);
  }
}

template <typename T>
double mean(const View<T>& v) {
  if constexpr (std::is_same_v<T, float>) {
    return meanOf(maskedSum32f(v));
  } else {
    const IntSums s = intSums(v);
    return s.n ? double(s.s1) / double(s.n) : 0.0;
  }
}

}  // namespace ref

// The reference view of planes for a form.
template <typename T>
ref::View<T> viewOf(const Planes<T>& p, Form f, int coi) {
  return {&p.src, masked(f) ? &p.mask : nullptr, coi};
}

}  // namespace mstest
