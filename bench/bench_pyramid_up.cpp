// Pyramids.  Layer up: the doubling (8u and 32f one channel, kernel 1, 4, 6,
// 4, 1 at rate 2) against cv::pyrUp at twice the source size; the generic
// path (8u C3, 16u, 32f at rates 1.5 and 3, kernels of 5 and 7 taps) has no
// peer and is timed beside one memcpy of its source and destination bytes.
// Sizes in the names are the sources'.
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Times the layer-up functions and registers the cases while the program's static objects are
// initialised. A case builds its spec with makeUpSpec, runs layerUp once to check the status and
// fill the destination, and then times the same call. Those two helpers hold the choice of library
// function by element type and channel count, so the registering templates need no branches for
// it. The doubling cases also report their largest difference from cv::pyrUp, which needs the
// result of that first run; the generic cases run beside a plain memory copy.
constexpr Resolution kUpSources[] = {{320, 240}, {960, 540}, {1920, 1080}};
constexpr Resolution kGenericSources[] = {{320, 240}, {960, 540}};

// A layer-up spec of the member of T and channels, in memory the case keeps.
template <class T>
struct UpSpec {
  // Backs the spec that init sets up, so it has to live as long as layerUp is called. Moving the
  // struct keeps the heap block and the pointer valid; a copy would still point at the first
  // object's block.
  std::vector<uint8_t> memory;
  // Stays null when the size query fails, so status has to be tested before this is used.
  PyramidLayerUpSpec* spec = nullptr;
  // Holds the result of the last library call made: the size query if that failed, otherwise init.
  StatusCode status = StatusNoError;
};

// Tap has to be the tap type that the init function for T accepts: the callers pair int16_t with
// the integer images and float with float.
template <class T, class Tap>
UpSpec<T> makeUpSpec(int channels, ImageSize roi, float rate, const std::vector<Tap>& taps) {
  UpSpec<T> s;
  int32_t size = 0;
  const int32_t k = static_cast<int32_t>(taps.size());
  // A generic lambda, because the functions differ in name but take the same arguments. The
  // channel count is a run-time choice, so both the C1 and the C3 function are compiled for the
  // chosen T.
  auto query = [&](auto fn) { s.status = fn(roi, rate, k, &size); };
  if constexpr (std::is_same_v<T, uint8_t>)
    channels == 1 ? query(oxviPyramidLayerUpGetSize_8u_C1R) : query(oxviPyramidLayerUpGetSize_8u_C3R);
  else if constexpr (std::is_same_v<T, uint16_t>)
    channels == 1 ? query(oxviPyramidLayerUpGetSize_16u_C1R) : query(oxviPyramidLayerUpGetSize_16u_C3R);
  else
    channels == 1 ? query(oxviPyramidLayerUpGetSize_32f_C1R) : query(oxviPyramidLayerUpGetSize_32f_C3R);
  // Leaves early with empty memory and a null spec; the caller sees the failed status and skips
  // the case.
  if (s.status != StatusNoError) return s;
  s.memory.assign(static_cast<size_t>(size), 0);
  // Overwrites the status of the query. The if constexpr below is needed here, since init passes
  // taps.data() and an int16_t pointer would not compile against the 32f functions.
  auto init = [&](auto fn) { s.status = fn(&s.spec, roi, rate, taps.data(), k, 2, s.memory.data()); };
  if constexpr (std::is_same_v<T, uint8_t>)
    channels == 1 ? init(oxviPyramidLayerUpInit_8u_C1R) : init(oxviPyramidLayerUpInit_8u_C3R);
  else if constexpr (std::is_same_v<T, uint16_t>)
    channels == 1 ? init(oxviPyramidLayerUpInit_16u_C1R) : init(oxviPyramidLayerUpInit_16u_C3R);
  else
    channels == 1 ? init(oxviPyramidLayerUpInit_32f_C1R) : init(oxviPyramidLayerUpInit_32f_C3R);
  return s;
}

// Takes both sizes from the Mat headers, so src must have the size the spec was made for and dst
// must already be allocated at the wanted size. T has to match the element type of both images, as
// ptr<T> does not convert.
template <class T>
StatusCode layerUp(int channels, const cv::Mat& src, cv::Mat& dst, PyramidLayerUpSpec* spec) {
  const ImageSize s = imageSize(src), d = imageSize(dst);
  if constexpr (std::is_same_v<T, uint8_t>)
    return (channels == 1 ? oxviPyramidLayerUp_8u_C1R : oxviPyramidLayerUp_8u_C3R)(
        src.ptr<uint8_t>(), stepOf(src), s, dst.ptr<uint8_t>(), stepOf(dst), d, spec);
  else if constexpr (std::is_same_v<T, uint16_t>)
    return (channels == 1 ? oxviPyramidLayerUp_16u_C1R : oxviPyramidLayerUp_16u_C3R)(
        src.ptr<uint16_t>(), stepOf(src), s, dst.ptr<uint16_t>(), stepOf(dst), d, spec);
  else
    return (channels == 1 ? oxviPyramidLayerUp_32f_C1R : oxviPyramidLayerUp_32f_C3R)(
        src.ptr<float>(), stepOf(src), s, dst.ptr<float>(), stepOf(dst), d, spec);
}

// The doubling against cv::pyrUp.
template <class T, class Tap>
void registerRate2(const std::vector<Tap>& taps) {
  const std::string name = std::string("up_") + Elem<T>::name + "_c1_rate2";
  for (Resolution r : kUpSources) {
    registerPair(
        "pyramid", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
          UpSpec<T> spec = makeUpSpec<T>(1, imageSize(src), 2.0f, taps);
          if (failed(state, spec.status, "oxviPyramidLayerUpInit")) return;
          // Twice the source in both directions: 320 x 240 gives 640 x 480.
          cv::Mat dst = makeDestination(2 * r.width, 2 * r.height, src.type());
          auto run = [&] { return layerUp<T>(1, src, dst, spec.spec); };
          // Besides checking the status, this run fills dst, which the comparison below reads.
          if (failed(state, run(), "oxviPyramidLayerUp")) return;
          reportDiff(state, cachedDiff(name + resolutionName(r), [&] {
                       cv::Mat ref;
                       cv::pyrUp(src, ref, dst.size());
                       return maxAbsDiff(dst, ref);
                     }));
          timeLoop(state, run);
          // Counts destination pixels, four per source pixel, on both sides of the pair, so the
          // two rates can be compared directly.
          setPixels(state, int64_t(dst.cols) * dst.rows);
        },
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
          cv::Mat dst = makeDestination(2 * r.width, 2 * r.height, src.type());
          timeLoop(state, [&] { cv::pyrUp(src, dst, dst.size()); });
          setPixels(state, int64_t(dst.cols) * dst.rows);
        });
  }
}

// The generic path at the largest destination of the up range.
template <class T, class Tap>
void registerGeneric(int channels, float rate, const std::vector<Tap>& taps, const char* rateName) {
  // Builds names such as up_<type>_c3_r1.5_k7 from element type, channels, rate and number of
  // taps.
  const std::string name = std::string("up_") + Elem<T>::name + "_" +
                           (channels == 1 ? "c1" : "c3") + "_r" + rateName + "_k" +
                           std::to_string(taps.size());
  for (Resolution r : kGenericSources) {
    // Asked at registration, outside the lambdas, because both sides need hi: one for its
    // destination size, the other for its byte count and pixel rate.
    ImageSize lo{}, hi{};
    oxviGetPyramidUpROI({r.width, r.height}, &lo, &hi, rate);
    // Source plus destination bytes, in 64 bits. For one 32f channel, a 320 x 240 source and a 960
    // x 720 destination give (76800 + 691200) * 1 * 4 = 3072000.
    const int64_t bytes = (int64_t(r.width) * r.height + int64_t(hi.width) * hi.height) *
                          channels * int64_t(sizeof(T));
    registerSide("pyramid", name, r, "oxv", [=](benchmark::State& state) {
      const cv::Mat& src = sourceImage<T>(r.width, r.height, channels);
      UpSpec<T> spec = makeUpSpec<T>(channels, imageSize(src), rate, taps);
      if (failed(state, spec.status, "oxviPyramidLayerUpInit")) return;
      cv::Mat dst = makeDestination(hi.width, hi.height, src.type());
      auto run = [&] { return layerUp<T>(channels, src, dst, spec.spec); };
      if (failed(state, run(), "oxviPyramidLayerUp")) return;
      timeLoop(state, run);
      setPixels(state, int64_t(hi.width) * hi.height);
    });
    registerSide("pyramid", name, r, "memcpy", [=](benchmark::State& state) {
      // Both vectors are filled on construction, so their pages are first touched before the
      // timing starts.
      std::vector<uint8_t> a(static_cast<size_t>(bytes), 1), b(static_cast<size_t>(bytes));
      timeLoop(state, [&] { std::memcpy(b.data(), a.data(), a.size()); });
      // Uses the destination's pixel count, as the oxv side does, although the copy also covers
      // the source's bytes.
      setPixels(state, int64_t(hi.width) * hi.height);
    });
  }
}

void registerPyramid() {
  registerRate2<uint8_t>(std::vector<int16_t>{1, 4, 6, 4, 1});
  registerRate2<float>(std::vector<float>{1, 4, 6, 4, 1});
  const std::vector<int16_t> int5{1, 4, 6, 4, 1}, int7{1, 6, 15, 20, 15, 6, 1};
  const std::vector<float> f5{1, 4, 6, 4, 1}, f7{1, 6, 15, 20, 15, 6, 1};
  // Two rates, three element types and two tap counts make twelve calls, and each of them
  // registers both of the generic source sizes.
  for (auto [rate, rateName] : {std::pair{1.5f, "1.5"}, std::pair{3.0f, "3"}}) {
    registerGeneric<uint8_t>(3, rate, int5, rateName);
    registerGeneric<uint8_t>(3, rate, int7, rateName);
    registerGeneric<uint16_t>(1, rate, int5, rateName);
    registerGeneric<uint16_t>(1, rate, int7, rateName);
    registerGeneric<float>(1, rate, f5, rateName);
    registerGeneric<float>(1, rate, f7, rateName);
  }
}

const bool kRegistered = [] {
  registerPyramid();
  return true;
}();

}  // namespace
}  // namespace oxvbench
