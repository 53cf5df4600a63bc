// 32f smoothing tests: random rows, kernels, laid specs, output rows behind
// a guard page with sentinel padding, tap tables.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "guarded.h"
#include "layer_down_run_util.h"
#include "pyramid/smooth_32f.h"
#include "smooth_32f_model.h"

namespace pyrtest {

using namespace oxv::pyramid;

inline uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}
inline float fromBits(uint32_t b) {
  float v;
  std::memcpy(&v, &b, 4);
  return v;
}
constexpr uint32_t kSentinel = 0x7FC0DEADu;  // a quiet NaN no kernel forms

// Floats of many magnitudes and both signs, so that every rounding shows.
inline std::vector<float> randomFloats(std::mt19937& g, int64_t n) {
  std::vector<float> v(static_cast<size_t>(n));
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-12, 12);
  for (auto& x : v) x = std::ldexp(u(g), e(g));
  return v;
}

// Binomial-like kernels of every size, uneven enough that no tap is a power
// of two after normalisation.
inline std::vector<double> kernelOf(int32_t k) {
  std::vector<double> t;
  for (int32_t i = 0; i < k; ++i) {
    const int32_t d = std::abs(i - k / 2);
    t.push_back(3.0 + 7.0 * (k / 2 - d) + 0.37 * d * d);
  }
  return t;
}

// A spec laid for W x H (rate 1.5) and its context.
struct Laid32f {
  LaidSpec spec;
  PyramidDownFilterContext* ctx() const {
    return static_cast<PyramidLayerDownSpec*>(spec.spec)->pContext;
  }
  Taps32fModel taps(int32_t k) const {
    return Taps32fModel{static_cast<const float*>(ctx()->pHalfTaps), ctx()->pAllTapsF32x8, k};
  }
};
inline Laid32f lay32f(int64_t W, int64_t H, int32_t k, Form f = k32fC1) {
  Laid32f l{laySpec(f, W, H, 1.5f, kernelOf(k), 8)};
  EXPECT_EQ(l.spec.status, StatusNoError);
  return l;
}

using Kernel32 = void (*)(const float*, int32_t, float*, PyramidDownFilterContext*, int32_t,
                          ImageSize, int32_t, int32_t, uint32_t, int32_t);
using KernelL = void (*)(const float*, int64_t, float*, PyramidDownFilterContextL*, int64_t,
                         const ImageSizeL*, int32_t, int32_t, uint32_t, int32_t);
inline Kernel32 kernel32(int32_t k) {
  return k == 3 ? &pyramidDownSmooth3_32f_C1R : k == 5 ? &pyramidDownSmooth5_32f_C1R
                                                       : &pyramidDownSmoothAny_32f_C1R;
}
inline KernelL kernelL(int32_t k) {
  return k == 3 ? &pyramidDownSmooth3_32f_C1R_L : k == 5 ? &pyramidDownSmooth5_32f_C1R_L
                                                         : &pyramidDownSmoothAny_32f_C1R_L;
}

// An output area of h rows of outRowLen floats whose last row ends at a
// guard page after its w values, filled with the sentinel.
// (w: floats of a row.)
struct OutRows {
  int64_t w, h, len;
  oxvtest::GuardedBuffer mem;
  OutRows(int64_t w_, int64_t h_)
      : w(w_), h(h_), len((w_ + 3) / 4 * 4), mem(static_cast<size_t>(((h_ - 1) * len + w_) * 4), 4) {
    for (int64_t i = 0; i < (h - 1) * len + w; ++i) data()[i] = fromBits(kSentinel);
  }
  float* data() { return reinterpret_cast<float*>(mem.data()); }
  // Mismatches against the model, and any touched padding float.
  ::testing::AssertionResult matches(const std::vector<float>& model) {
    for (int64_t y = 0; y < h; ++y) {
      for (int64_t j = 0; j < w; ++j)
        if (bitsOf(data()[y * len + j]) != bitsOf(model[static_cast<size_t>(y * w + j)]))
          return ::testing::AssertionFailure()
                 << "row " << y << " column " << j << ": " << data()[y * len + j] << " vs "
                 << model[static_cast<size_t>(y * w + j)];
      if (y + 1 < h)
        for (int64_t j = w; j < len; ++j)
          if (bitsOf(data()[y * len + j]) != kSentinel)
            return ::testing::AssertionFailure() << "padding float " << j << " of row " << y << " written";
    }
    return ::testing::AssertionSuccess();
  }
};

// Taps of a symmetric kernel as the context lays them.
struct TapTables {
  std::vector<float> x4, x8;
  Taps32f taps() const {
    const int32_t k = static_cast<int32_t>(x8.size() / 8);
    return Taps32f{x4.data(), x8.data(), k, k / 2};
  }
};
inline TapTables tapTables(const std::vector<float>& kernel) {
  TapTables t;
  const size_t k = kernel.size();
  for (size_t i = k / 2; i < k; ++i)
    for (int c = 0; c < 4; ++c) t.x4.push_back(kernel[i]);
  for (float v : kernel)
    for (int c = 0; c < 8; ++c) t.x8.push_back(v);
  return t;
}

inline std::vector<const Smooth32fRowPasses*> passSets() {
  std::vector<const Smooth32fRowPasses*> s{&smooth32fPlainPasses()};
  if (smooth32fVectorPasses() != nullptr) s.push_back(smooth32fVectorPasses());
  return s;
}

}  // namespace pyrtest
