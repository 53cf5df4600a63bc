// Layer-down run tests: specs laid in exactly their reported bytes, the
// calls of the run functions, and the model's result for a call.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "guarded.h"
#include "layer_down_model.h"
#include "layer_down_test_util.h"
#include "oxvcv.h"
#include "pyramid/layer_down.h"

namespace pyrtest {

// A spec in exactly its reported bytes behind a guard page.
struct LaidSpec {
  oxvtest::GuardedBuffer mem;
  std::vector<uint8_t> initBuffer;
  void* spec = nullptr;
  StatusCode status = StatusNoError;
  int64_t size = 0;
};

inline LaidSpec laySpec(Form f, int64_t W, int64_t H, float rate, const std::vector<double>& taps,
                        size_t alignment = 1) {
  LaidSpec s;
  int64_t specBytes = 0, work = 0;
  s.status = querySizes(f, W, H, rate, static_cast<int32_t>(taps.size()), &specBytes, &work);
  if (s.status != StatusNoError) return s;
  s.size = specBytes;
  s.mem = oxvtest::GuardedBuffer(static_cast<size_t>(specBytes), alignment);
  s.initBuffer.assign(static_cast<size_t>(work > 0 ? work : 1), 0);
  s.status = initSpec(f, &s.spec, W, H, rate, taps, static_cast<int32_t>(taps.size()), 2,
                      s.mem.data(), s.initBuffer.data());
  return s;
}

// The kernel copy of a laid spec as integers (8u, 16u) or floats.
inline std::vector<int32_t> copyAsInt(Form f, const LaidSpec& s) {
  std::vector<int32_t> out;
  for (double t : kernelCopy(f, readSpec(f, s.mem.data()))) out.push_back(static_cast<int32_t>(t));
  return out;
}
inline std::vector<float> copyAsFloat(Form f, const LaidSpec& s) {
  std::vector<float> out;
  for (double t : kernelCopy(f, readSpec(f, s.mem.data()))) out.push_back(static_cast<float>(t));
  return out;
}

// The 16u exports.
inline StatusCode layerDown16u(int32_t channels, const uint16_t* src, int32_t srcStep,
                               ImageSize srcRoi, uint16_t* dst, int32_t dstStep, ImageSize dstRoi,
                               void* spec) {
  auto* sp = static_cast<PyramidLayerDownSpec*>(spec);
  return channels == 1
             ? oxviPyramidLayerDown_16u_C1R(src, srcStep, srcRoi, dst, dstStep, dstRoi, sp)
             : oxviPyramidLayerDown_16u_C3R(src, srcStep, srcRoi, dst, dstStep, dstRoi, sp);
}

inline Form form16u(int32_t channels) { return channels == 1 ? k16uC1 : k16uC3; }

// The down size by the rule (the library's own query, tested elsewhere).
inline ImageSize downOf(int64_t W, int64_t H, float rate) {
  ImageSize d{0, 0};
  oxviGetPyramidDownROI(ImageSize{static_cast<int32_t>(W), static_cast<int32_t>(H)}, &d, rate);
  return d;
}

// The model's destination for a 16u call.
inline Image<uint16_t> model16u(const Image<uint16_t>& src, const std::vector<int32_t>& copy,
                                float rate, int64_t DW, int64_t DH) {
  const int64_t k = static_cast<int64_t>(copy.size());
  if (k < src.w && k < src.h) return modelResample<uint16_t>(modelSmooth16u(src, copy), DW, DH, rate);
  std::vector<int16_t> taps(copy.begin(), copy.end());
  return modelResample<uint16_t>(modelSmoothSmall<uint16_t, int32_t>(src, taps), DW, DH, rate);
}

template <class T>
Image<T> randomImage(int64_t w, int64_t h, int32_t c, uint32_t seed, double lo, double hi) {
  std::mt19937 g(seed);
  Image<T> im{w, h, c, std::vector<T>(static_cast<size_t>(w * h * c))};
  for (auto& v : im.v) {
    const double u = std::uniform_real_distribution<double>(lo, hi)(g);
    if constexpr (std::is_same_v<T, float>)
      v = static_cast<float>(u);
    else
      v = static_cast<T>(u);
  }
  return im;
}

// A smooth integer image with texture: waves about mid (amplitude wave, a
// finer texture of amplitude texture) and a few sharp edges at the type's
// largest value and at 0.
template <class T>
Image<T> waveScene(int64_t w, int64_t h, int32_t ch, double mid, double wave, double texture) {
  const double top = std::numeric_limits<T>::max();
  Image<T> im{w, h, ch, {}};
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < ch; ++c) {
        double v = mid + wave * std::sin(0.07 * x + 0.5 * c) * std::cos(0.05 * y) +
                   texture * std::sin(0.9 * x * y / (w + h));
        if ((x / 17 + y / 13) % 5 == 0) v = top;
        if ((x + 2 * y) % 23 == 0) v = 0;
        im.v.push_back(static_cast<T>(std::lround(std::fmin(top, std::fmax(0.0, v)))));
      }
  return im;
}

// The largest |got - ref| over d.height rows of d.width * ch elements, got
// tight, ref a peer's matrix of T (its rows from ref.ptr<T>(y)).
template <class T, class Mat>
double worstDifference(const std::vector<T>& got, const Mat& ref, ImageSize d, int32_t ch) {
  double worst = 0;
  for (int64_t y = 0; y < d.height; ++y) {
    const T* r = ref.template ptr<T>(int(y));
    for (int64_t e = 0; e < d.width * ch; ++e)
      worst = std::max(worst, std::fabs(double(got[size_t(y * d.width * ch + e)]) - double(r[e])));
  }
  return worst;
}

// An image in a guarded plane (step 0: tight).
template <class T>
oxvtest::GuardedPlane<T> toPlane(const Image<T>& im, int64_t step = 0) {
  oxvtest::GuardedPlane<T> p(im.w, im.h, im.c, step);
  for (int64_t y = 0; y < im.h; ++y)
    for (int64_t e = 0; e < im.w * im.c; ++e) p.row(y)[e] = im.at(y, e);
  return p;
}

template <class T>
Image<T> fromPlane(const oxvtest::GuardedPlane<T>& p) {
  return Image<T>{p.width(), p.height(), p.channels(), p.pixels()};
}

}  // namespace pyrtest
