// Plumbing of the 16u / 32f separable tests: random data, a row rig that
// runs one row kernel on rows with readable memory beside them, and the
// kernel each (type, channels, width) pair selects.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "filter/separable/separable_kernels_float.h"
#include "guarded.h"
#include "separable_float_reference.h"

namespace sepftest {

using oxv::separable::RowKernel;
using oxvtest::GuardedBuffer;

inline uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Floats with varied exponents and signs, so that orders of addition give
// different last bits.
inline float randomFloat(std::mt19937& g, int spread = 4) {
  std::uniform_real_distribution<float> m(0.5f, 1.0f);
  std::uniform_int_distribution<int> e(-spread, spread), s(0, 1);
  const float v = std::ldexp(m(g), e(g));
  return s(g) ? -v : v;
}
inline Coefs randomCoefs(std::mt19937& g, int n) {
  Coefs c(static_cast<size_t>(n));
  for (float& v : c) v = randomFloat(g, 3);
  return c;
}

template <class T>
T randomPixel(std::mt19937& g) {
  if constexpr (std::is_same_v<T, float>) {
    return randomFloat(g);
  } else {
    std::uniform_int_distribution<int> d(0, 65535);
    return static_cast<T>(d(g));
  }
}

template <class T>
constexpr Kernel familyOf(int C) {
  if constexpr (std::is_same_v<T, float>)
    return C == 1 ? Kernel::f32C1 : C == 3 ? Kernel::f32C3 : Kernel::f32C4;
  else
    return C == 1 ? Kernel::u16C1 : C == 3 ? Kernel::u16C3 : Kernel::u16C4;
}

// The kernel the row pass picks for n taps.
template <class T>
RowKernel kernelFor(int C, int n) {
  const bool f = std::is_same_v<T, float>;
  if (C == 4) return f ? RowKernel::k32fC4 : RowKernel::k16uC4;
  if (C == 1) {
    if (n == 3) return f ? RowKernel::k32fC1Taps3 : RowKernel::k16uC1Taps3;
    if (n == 5) return f ? RowKernel::k32fC1Taps5 : RowKernel::k16uC1Taps5;
    return f ? RowKernel::k32fC1TapsN : RowKernel::k16uC1TapsN;
  }
  if (n == 3) return f ? RowKernel::k32fC3Taps3 : RowKernel::k16uC3Taps3;
  if (n == 5) return f ? RowKernel::k32fC3Taps5 : RowKernel::k16uC3Taps5;
  return f ? RowKernel::k32fC3TapsN : RowKernel::k16uC3TapsN;
}

// Rows of w pixels with the a pixels before and b after them readable (the
// in-memory depths), a pad of sentinels before each row, the last row
// ending at a guard page, ring rows with a sentinel tail and an edge
// scratch of the smallest size a driver can leave (guarded).
template <class T>
struct RowRig {
  static constexpr int kPad = 4;
  static constexpr float kRingSentinel = 12345.5f;
  int C;
  int64_t w, n, a, b, rows, stepPixels;
  GuardedBuffer src;
  GuardedBuffer scratch;
  GuardedBuffer coef;  // the coefficients at an odd address
  std::vector<std::vector<float>> ring;
  std::vector<float*> ptrs;
  Coefs c;
  std::vector<T> borderValue;

  RowRig(int channels, int64_t width, const Coefs& coefs, int64_t rowCount, std::mt19937& g)
      : C(channels), w(width), n(static_cast<int64_t>(coefs.size())), a((n - 1) / 2),
        b(n - 1 - (n - 1) / 2), rows(rowCount), c(coefs) {
    stepPixels = kPad + a + w + b;
    src = GuardedBuffer(static_cast<size_t>(rows * stepPixels * C) * sizeof(T));
    T* p = reinterpret_cast<T*>(src.data());
    for (int64_t r = 0; r < rows; ++r)
      for (int64_t x = 0; x < stepPixels; ++x)
        for (int ch = 0; ch < C; ++ch) {
          T& v = p[(r * stepPixels + x) * C + ch];
          if (x < kPad) {
            if constexpr (std::is_same_v<T, float>)
              v = std::nanf("");
            else
              v = 0xBEEF;
          } else {
            v = randomPixel<T>(g);
          }
        }
    const size_t scratchBytes = static_cast<size_t>(256 * n + 16 * C * n - 63);
    scratch = GuardedBuffer(scratchBytes);
    coef = GuardedBuffer(4 * c.size() + 2);
    std::memcpy(coef.data() + 2, c.data(), 4 * c.size());
    ring.assign(static_cast<size_t>(rows),
                std::vector<float>(static_cast<size_t>((w + n - 1) * C), kRingSentinel));
    for (auto& r : ring) ptrs.push_back(r.data());
    for (int ch = 0; ch < C; ++ch) borderValue.push_back(randomPixel<T>(g));
  }

  T* pixel0() { return reinterpret_cast<T*>(src.data()) + (kPad + a) * C; }
  int64_t stepBytes() const { return stepPixels * C * int64_t(sizeof(T)); }
  const float* coefPtr() { return reinterpret_cast<const float*>(coef.data() + 2); }
  float mem(int64_t r, int64_t pos, int ch) {
    return static_cast<float>(pixel0()[(r * stepPixels + pos) * C + ch]);
  }

  template <int CH>
  void run(RowKernel k, int32_t border, oxv::separable::RowRangeFn<T> range) {
    for (auto& r : ring) std::fill(r.begin(), r.end(), kRingSentinel);
    const ImageSizeL size{w, rows};
    oxv::separable::filterRows<T, CH>(k, pixel0(), stepBytes(), ptrs.data(), &size, coefPtr(),
                                      static_cast<int32_t>(n), static_cast<uint32_t>(border),
                                      borderValue.data(), scratch.data(), range);
  }

  std::vector<float> reference(Kernel k, int64_t r, int32_t border) {
    std::vector<float> bv;
    for (T v : borderValue) bv.push_back(static_cast<float>(v));
    return referenceRow(k, C, w, c, border, bv.data(),
                        [&](int64_t pos, int ch) { return mem(r, pos, ch); });
  }

  // Ring row r equals `want` bit for bit and its tail is untouched.
  ::testing::AssertionResult ringMatches(int64_t r, const std::vector<float>& want) const {
    const auto& got = ring[static_cast<size_t>(r)];
    for (size_t e = 0; e < want.size(); ++e)
      if (bitsOf(got[e]) != bitsOf(want[e]))
        return ::testing::AssertionFailure()
               << "row " << r << " element " << e << " (pixel " << e / C << " channel "
               << e % C << "): got " << got[e] << " want " << want[e];
    for (size_t e = want.size(); e < got.size(); ++e)
      if (bitsOf(got[e]) != bitsOf(kRingSentinel))
        return ::testing::AssertionFailure() << "row " << r << " tail element " << e << " written";
    return ::testing::AssertionSuccess();
  }
};

}  // namespace sepftest
