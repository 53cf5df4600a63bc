// Pyramid layer down, the cases' common steps: the members of an element type
// and channel count, a spec laid once per case with the destination size of
// its layer, and the library's side of a one-layer case.
#pragma once

#include <opencv2/imgproc.hpp>

#include <string>
#include <type_traits>
#include <vector>

#include "bench_common.h"

namespace oxvbench::pyrdown {

// The taps of an element type's specs.
template <typename T>
using Tap = std::conditional_t<std::is_same_v<T, float>, float, int16_t>;

// The call of member `fn` for T and CH.
#define OXV_BENCH_PYR_DOWN_MEMBER(fn, ...)                                          \
  if constexpr (std::is_same_v<T, uint8_t>)                                         \
    return CH == 1 ? fn##_8u_C1R(__VA_ARGS__) : fn##_8u_C3R(__VA_ARGS__);           \
  else if constexpr (std::is_same_v<T, uint16_t>)                                   \
    return CH == 1 ? fn##_16u_C1R(__VA_ARGS__) : fn##_16u_C3R(__VA_ARGS__);         \
  else                                                                              \
    return CH == 1 ? fn##_32f_C1R(__VA_ARGS__) : fn##_32f_C3R(__VA_ARGS__)

template <typename T, int CH>
StatusCode layerDown(const T* src, int srcStep, ImageSize srcRoi, T* dst, int dstStep, ImageSize dstRoi,
                     PyramidLayerDownSpec* spec) {
  OXV_BENCH_PYR_DOWN_MEMBER(oxviPyramidLayerDown, src, srcStep, srcRoi, dst, dstStep, dstRoi, spec);
}

template <typename T, int CH>
StatusCode layerDownGetSize(ImageSize roi, float rate, int k, int* specSize, int* bufSize) {
  OXV_BENCH_PYR_DOWN_MEMBER(oxviPyramidLayerDownGetSize, roi, rate, k, specSize, bufSize);
}

template <typename T, int CH>
StatusCode layerDownInit(PyramidLayerDownSpec** spec, ImageSize roi, float rate, const Tap<T>* taps, int k,
                         uint8_t* mem, uint8_t* buf) {
  OXV_BENCH_PYR_DOWN_MEMBER(oxviPyramidLayerDownInit, spec, roi, rate, taps, k, 2, mem, buf);
}

#undef OXV_BENCH_PYR_DOWN_MEMBER

// A laid spec and the destination size of one layer.
struct Laid {
  std::vector<uint8_t> mem, buf;
  PyramidLayerDownSpec* spec = nullptr;
  ImageSize dst{0, 0};
};

// Lays l for roi at rate with the taps (the state skips where a step fails).
template <typename T, int CH>
bool lay(benchmark::State& state, Laid& l, ImageSize roi, float rate, const std::vector<Tap<T>>& taps) {
  const int k = static_cast<int>(taps.size());
  int specSize = 0, bufSize = 0;
  if (failed(state, layerDownGetSize<T, CH>(roi, rate, k, &specSize, &bufSize), "oxviPyramidLayerDownGetSize"))
    return false;
  l.mem.assign(static_cast<size_t>(specSize) + 8, 0);
  l.buf.assign(static_cast<size_t>(bufSize) + 8, 0);
  if (failed(state, layerDownInit<T, CH>(&l.spec, roi, rate, taps.data(), k, l.mem.data(), l.buf.data()),
             "oxviPyramidLayerDownInit"))
    return false;
  return !failed(state, oxviGetPyramidDownROI(roi, &l.dst, rate), "oxviGetPyramidDownROI");
}

// The library's side of one layer of the source of r at the rate with the
// taps, checked once against cv::pyrDown where that computes the same
// (pyrDown set: rate 2, 1-4-6-4-1).
template <typename T, int CH>
void timeLayer(benchmark::State& state, const std::string& key, Resolution r, float rate,
               const std::vector<Tap<T>>& taps, bool pyrDown) {
  const cv::Mat& src = sourceImage<T>(r.width, r.height, CH);
  const ImageSize roi{r.width, r.height};
  Laid l;
  if (!lay<T, CH>(state, l, roi, rate, taps)) return;
  cv::Mat dst = makeDestination(l.dst.width, l.dst.height, CV_MAKETYPE(cv::DataType<T>::depth, CH));
  auto run = [&] {
    return layerDown<T, CH>(src.ptr<T>(), stepOf(src), roi, dst.ptr<T>(), stepOf(dst), l.dst, l.spec);
  };
  if (failed(state, run(), "oxviPyramidLayerDown")) return;
  if (pyrDown)
    reportDiff(state, cachedDiff(key, [&] {
                 cv::Mat ref;
                 cv::pyrDown(src, ref, cv::Size(l.dst.width, l.dst.height), cv::BORDER_REFLECT_101);
                 return maxAbsDiff(dst, ref);
               }));
  timeLoop(state, run);
  setPixels(state, int64_t(r.width) * r.height);
}

}  // namespace oxvbench::pyrdown
