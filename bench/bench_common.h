// Shared harness of the benchmarks: test images, case registration, and the
// pairing of this library's call with OpenCV's on the same data.
//
// Every case is registered once per resolution and once per side, under the
// names
//
//   <family>/<case>/<width>x<height>/oxv      this library
//   <family>/<case>/<width>x<height>/cv       OpenCV (single thread)
//   <family>/<case>/<width>x<height>/memcpy   a plain copy of the same bytes
//
// bench/report.py pairs the sides by the name before the last component and
// writes the ratios.  The oxv side also reports the largest absolute
// difference between both libraries' outputs as the counter "maxdiff", so
// that a case comparing two different operations shows at once.
#pragma once

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "oxvcv.h"

namespace oxvbench {

struct Resolution {
  int width;
  int height;
};

inline constexpr Resolution kResolutions[] = {{640, 480}, {1920, 1080}, {3840, 2160}};
// Beside kResolutions for the families whose cache behaviour on very wide
// rows is measured (8u separable and Gaussian filters).
inline constexpr Resolution kWideResolution = {7680, 4320};

inline std::string resolutionName(Resolution r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height);
}

// ---- element types ---------------------------------------------------------

template <class T> struct Elem;
template <> struct Elem<uint8_t> {
  static constexpr int depth = CV_8U;
  static constexpr DataType dataType = DataType8u;
  static constexpr double lo = 0, hi = 255;
  static constexpr const char* name = "8u";
};
template <> struct Elem<uint16_t> {
  static constexpr int depth = CV_16U;
  static constexpr DataType dataType = DataType16u;
  static constexpr double lo = 0, hi = 65535;
  static constexpr const char* name = "16u";
};
template <> struct Elem<int16_t> {
  // Kept inside the range so that smoothed results never saturate.
  static constexpr int depth = CV_16S;
  static constexpr DataType dataType = DataType16s;
  static constexpr double lo = -20000, hi = 20000;
  static constexpr const char* name = "16s";
};
template <> struct Elem<float> {
  static constexpr int depth = CV_32F;
  static constexpr DataType dataType = DataType32f;
  static constexpr double lo = 0, hi = 1;
  static constexpr const char* name = "32f";
};

inline const char* channelName(int channels) {
  return channels == 1 ? "C1" : channels == 3 ? "C3" : "C4";
}

// ---- images ----------------------------------------------------------------

// A smooth image (a sum of a horizontal and a vertical wave per channel) with
// uniform noise of a tenth of the range, deterministic for a given size.
// Rows are contiguous; OpenCV aligns the data to 64 bytes.
template <class T>
cv::Mat makeImage(int width, int height, int channels, uint32_t seed = 12345) {
  cv::Mat m(height, width, CV_MAKETYPE(Elem<T>::depth, channels));
  const double lo = Elem<T>::lo, hi = Elem<T>::hi;
  const double mid = 0.5 * (lo + hi), amp = 0.5 * (hi - lo);
  std::vector<double> rowWave(static_cast<size_t>(width) * channels);
  for (int x = 0; x < width; ++x)
    for (int c = 0; c < channels; ++c)
      rowWave[static_cast<size_t>(x) * channels + c] = 0.4 * amp * std::sin(x * (6.2831853 / 173.0) + c);
  uint32_t s = seed;
  for (int y = 0; y < height; ++y) {
    T* row = m.ptr<T>(y);
    const double colWave = 0.4 * amp * std::cos(y * (6.2831853 / 131.0));
    for (int i = 0; i < width * channels; ++i) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      const double noise = (static_cast<double>(s) * (1.0 / 4294967296.0) - 0.5) * 0.2 * amp;
      row[i] = cv::saturate_cast<T>(mid + rowWave[i] + colWave + noise);
    }
  }
  return m;
}

// The last image made, kept while consecutive cases ask for the same one
// (both sides of a case, and every kernel size of one resolution).
template <class T>
const cv::Mat& sourceImage(int width, int height, int channels) {
  static cv::Mat image;
  static int key[3] = {0, 0, 0};
  if (image.empty() || key[0] != width || key[1] != height || key[2] != channels) {
    image.release();
    image = makeImage<T>(width, height, channels);
    key[0] = width;
    key[1] = height;
    key[2] = channels;
  }
  return image;
}

// The one-channel 8u source image, or for 32f its values times floatScale
// (the last 32f image made is kept, as sourceImage keeps its own).
template <class T>
const cv::Mat& graySource(Resolution r, double floatScale) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    return sourceImage<uint8_t>(r.width, r.height, 1);
  } else {
    static cv::Mat image;
    static double scale = 0.0;
    if (image.cols != r.width || image.rows != r.height || scale != floatScale) {
      sourceImage<uint8_t>(r.width, r.height, 1).convertTo(image, CV_32F, floatScale);
      scale = floatScale;
    }
    return image;
  }
}

// An 8-bit mask: every byte 255, or each byte zero with probability 1/2.
inline const cv::Mat& maskImage(int width, int height, bool half) {
  static cv::Mat full, halfMask;
  cv::Mat& m = half ? halfMask : full;
  if (m.empty() || m.cols != width || m.rows != height) {
    m.create(height, width, CV_8U);
    std::mt19937 rng(77);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) m.at<uint8_t>(y, x) = half ? ((rng() & 1) ? 255 : 0) : 255;
  }
  return m;
}

// A destination of the given shape, written once so that its pages are mapped
// before timing starts.
inline cv::Mat makeDestination(int width, int height, int type) {
  cv::Mat m(height, width, type);
  m.setTo(cv::Scalar::all(0));
  return m;
}

inline ImageSize imageSize(const cv::Mat& m) { return ImageSize{m.cols, m.rows}; }
inline int stepOf(const cv::Mat& m) { return static_cast<int>(m.step[0]); }

// Largest absolute difference of two images of one shape, over all channels.
inline double maxAbsDiff(const cv::Mat& a, const cv::Mat& b) {
  return cv::norm(a.reshape(1), b.reshape(1), cv::NORM_INF);
}

// ---- structuring elements ------------------------------------------------------

// A morphology mask: w x h bytes, nonzero where the element reaches.
struct MaskCase {
  std::string name;
  int w, h;
  std::vector<uint8_t> bytes;
};

// The full w x h rectangle.
inline MaskCase full(const char* name, int w, int h) {
  return MaskCase{name, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 1)};
}

// ---- timing ----------------------------------------------------------------

// Runs fn once outside the timing (warms caches and maps pages), then times it.
template <class Fn>
void timeLoop(benchmark::State& state, Fn&& fn) {
  fn();
  for (auto _ : state) {
    fn();
    benchmark::ClobberMemory();
  }
}

// Times fn on a fresh copy of src in work each iteration (the copy is not
// timed), for calls that change their input in place.
template <class Fn>
void timeRestoredLoop(benchmark::State& state, const cv::Mat& src, cv::Mat& work, Fn&& fn) {
  for (auto _ : state) {
    state.PauseTiming();
    src.copyTo(work);
    state.ResumeTiming();
    fn();
    benchmark::ClobberMemory();
  }
}

// The same after one untimed call on a fresh copy.
template <class Fn>
void timeRestored(benchmark::State& state, const cv::Mat& src, cv::Mat& work, Fn&& fn) {
  src.copyTo(work);
  fn();
  timeRestoredLoop(state, src, work, fn);
}

// Throughput counters: bytes written per second, or pixels per second.
inline void setBytes(benchmark::State& state, int64_t bytesPerCall) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerCall);
}
inline void setPixels(benchmark::State& state, int64_t pixelsPerCall) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pixelsPerCall);
}

// The difference of one case between both libraries, computed once per case
// (Google Benchmark calls a benchmark function several times).
inline double cachedDiff(const std::string& key, const std::function<double()>& compute) {
  static std::map<std::string, double> cache;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, compute()).first;
  return it->second;
}

inline void reportDiff(benchmark::State& state, double diff) {
  state.counters["maxdiff"] = benchmark::Counter(diff);
}

// A library call that failed makes its benchmark an error instead of a time.
inline bool failed(benchmark::State& state, StatusCode status, const char* what) {
  if (status == StatusNoError) return false;
  state.SkipWithError((std::string(what) + " returned status " + std::to_string(status)).c_str());
  return true;
}

// The largest difference of dst from OpenCV's result runCv(src, ·), computed
// once per key, as the case's counter.
template <class RunCv>
void reportCvDiff(benchmark::State& state, const std::string& key, const RunCv& runCv,
                  const cv::Mat& src, const cv::Mat& dst) {
  reportDiff(state, cachedDiff(key, [&] {
               cv::Mat ref;
               runCv(src, ref);
               return maxAbsDiff(dst, ref);
             }));
}

// This library's side of a case after its call is set up: the first call's
// status (a failure makes the case an error), the difference from OpenCV's
// result, then the timed calls.
template <class Run, class RunCv>
void timeChecked(benchmark::State& state, const char* what, Run&& run, const std::string& key,
                 const RunCv& runCv, const cv::Mat& src, const cv::Mat& dst, int64_t pixels) {
  if (failed(state, run(), what)) return;
  reportCvDiff(state, key, runCv, src, dst);
  timeLoop(state, run);
  setPixels(state, pixels);
}

// OpenCV's side of a case: runCv from src into dst, timed.
template <class RunCv>
void timeCv(benchmark::State& state, const RunCv& runCv, const cv::Mat& src, cv::Mat& dst,
            int64_t pixels) {
  timeLoop(state, [&] { runCv(src, dst); });
  setPixels(state, pixels);
}

// ---- registration ------------------------------------------------------------

using CaseFn = std::function<void(benchmark::State&)>;

// Registers one side of one case at one resolution.
inline void registerSide(const std::string& family, const std::string& name, Resolution r,
                         const char* side, CaseFn fn) {
  const std::string full = family + "/" + name + "/" + resolutionName(r) + "/" + side;
  benchmark::RegisterBenchmark(full.c_str(), [fn](benchmark::State& s) { fn(s); })
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
}

// Registers this library's side and OpenCV's side of one case.
inline void registerPair(const std::string& family, const std::string& name, Resolution r,
                         CaseFn oxv, CaseFn cv) {
  registerSide(family, name, r, "oxv", std::move(oxv));
  registerSide(family, name, r, "cv", std::move(cv));
}

// OpenCV's side of a case on the usual source of T (channels channels, the
// case's resolution) into a destination of the cv type `type`.
template <class T, class RunCv>
CaseFn cvSide(Resolution r, int channels, int type, RunCv runCv, int64_t pixels) {
  return [=](benchmark::State& state) {
    const cv::Mat& src = sourceImage<T>(r.width, r.height, channels);
    cv::Mat dst = makeDestination(r.width, r.height, type);
    timeCv(state, runCv, src, dst, pixels);
  };
}

// Map from this library's border kinds to OpenCV's.
inline int cvBorder(BorderType b) {
  switch (b & 0xF) {
    case BorderReplicate: return cv::BORDER_REPLICATE;
    case BorderMirror: return cv::BORDER_REFLECT_101;
    default: return cv::BORDER_CONSTANT;
  }
}

inline const char* borderName(BorderType b) {
  switch (b & 0xF) {
    case BorderReplicate: return "replicate";
    case BorderMirror: return "mirror";
    default: return "const";
  }
}

// Sigma OpenCV derives from a kernel size; both sides are given it explicitly.
inline double gaussianSigma(int k) { return 0.3 * ((k - 1) * 0.5 - 1) + 0.8; }

// Integer taps of a bell of k taps (k odd): the Gaussian of gaussianSigma(k)
// scaled to a peak of 256, every tap at least 1.
inline std::vector<int16_t> bellTaps(int k) {
  std::vector<int16_t> taps(k);
  const double sigma = gaussianSigma(k);
  const int r = k / 2;
  for (int i = 0; i < k; ++i) {
    const double x = i - r;
    taps[i] = static_cast<int16_t>(std::lround(std::max(1.0, 256.0 * std::exp(-0.5 * x * x / (sigma * sigma)))));
  }
  return taps;
}

inline int tapSum(const std::vector<int16_t>& taps) {
  int s = 0;
  for (int16_t t : taps) s += t;
  return s;
}

}  // namespace oxvbench
