// Statistics: the masked mean against cv::mean with the same mask, the
// mean and standard deviation against cv::meanStdDev (with the same mask
// for the masked forms), and the minimum and maximum with positions against
// cv::minMaxLoc with the same outputs and mask.  The C3C forms run against OpenCV's call on the
// whole three-channel image, which yields all three channels at once.
// Masks are either all set or half of their bytes zero at random.
#include <opencv2/core.hpp>

#include <cmath>
#include <random>
#include <string>

#include "bench_common.h"

namespace oxvbench {
namespace {

constexpr Resolution kStatisticsResolutions[] = {{640, 480}, {1920, 1080}};

enum class Layout { C1R, C3CR, C1MR, C3CMR };

const char* layoutName(Layout l) {
  switch (l) {
    case Layout::C1R: return "C1R";
    case Layout::C3CR: return "C3CR";
    case Layout::C1MR: return "C1MR";
    default: return "C3CMR";
  }
}
bool isMasked(Layout l) { return l == Layout::C1MR || l == Layout::C3CMR; }
int channelsOf(Layout l) { return l == Layout::C3CR || l == Layout::C3CMR ? 3 : 1; }

constexpr int kCoi = 2;

#define OXV_BENCH_STAT_CALLS(tn, T)                                                              \
  StatusCode meanCall(Layout l, const T* s, int ss, const uint8_t* m, int ms, ImageSize roi,     \
                      double* out) {                                                            \
    return l == Layout::C1MR ? oxviMean_##tn##_C1MR(s, ss, m, ms, roi, out)                     \
                             : oxviMean_##tn##_C3CMR(s, ss, m, ms, roi, kCoi, out);             \
  }                                                                                             \
  StatusCode meanStdDevCall(Layout l, const T* s, int ss, const uint8_t* m, int ms, ImageSize roi, \
                            double* mean, double* sd) {                                         \
    switch (l) {                                                                                \
      case Layout::C1R: return oxviMean_StdDev_##tn##_C1R(s, ss, roi, mean, sd);                \
      case Layout::C3CR: return oxviMean_StdDev_##tn##_C3CR(s, ss, roi, kCoi, mean, sd);        \
      case Layout::C1MR: return oxviMean_StdDev_##tn##_C1MR(s, ss, m, ms, roi, mean, sd);       \
      default: return oxviMean_StdDev_##tn##_C3CMR(s, ss, m, ms, roi, kCoi, mean, sd);          \
    }                                                                                           \
  }
OXV_BENCH_STAT_CALLS(8u, uint8_t)
OXV_BENCH_STAT_CALLS(16u, uint16_t)
OXV_BENCH_STAT_CALLS(32f, float)
#undef OXV_BENCH_STAT_CALLS

template <class T>
void registerMean(Layout l, bool half) {
  for (Resolution r : kStatisticsResolutions) {
    const std::string name = std::string("mean_") + Elem<T>::name + "_" + layoutName(l) +
                             (half ? "_half" : "_full");
    const int ch = channelsOf(l);
    const int64_t pixels = int64_t(r.width) * r.height;
    const std::string key = name + "/" + resolutionName(r);
    registerPair(
        "statistics", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, ch);
          const cv::Mat& mask = maskImage(r.width, r.height, half);
          double mean = 0.0;
          auto run = [&] {
            return meanCall(l, src.ptr<T>(), stepOf(src), mask.ptr<uint8_t>(), stepOf(mask),
                            imageSize(src), &mean);
          };
          if (failed(state, run(), "oxviMean")) return;
          reportDiff(state, cachedDiff(key, [&] {
                       return std::fabs(mean - cv::mean(src, mask)[ch == 3 ? kCoi - 1 : 0]);
                     }));
          timeLoop(state, [&] {
            run();
            benchmark::DoNotOptimize(mean);
          });
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, ch);
          const cv::Mat& mask = maskImage(r.width, r.height, half);
          cv::Scalar m;
          timeLoop(state, [&] {
            m = cv::mean(src, mask);
            benchmark::DoNotOptimize(m);
          });
          setPixels(state, pixels);
        });
  }
}

template <class T>
void registerMeanStdDev(Layout l) {
  for (Resolution r : kStatisticsResolutions) {
    const std::string name = std::string("meanstddev_") + Elem<T>::name + "_" + layoutName(l) +
                             (isMasked(l) ? "_half" : "");
    const int ch = channelsOf(l);
    const int64_t pixels = int64_t(r.width) * r.height;
    const std::string key = name + "/" + resolutionName(r);
    registerPair(
        "statistics", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, ch);
          const cv::Mat& mask = maskImage(r.width, r.height, true);
          double mean = 0.0, sd = 0.0;
          auto run = [&] {
            return meanStdDevCall(l, src.ptr<T>(), stepOf(src), mask.ptr<uint8_t>(), stepOf(mask),
                                  imageSize(src), &mean, &sd);
          };
          if (failed(state, run(), "oxviMean_StdDev")) return;
          reportDiff(state, cachedDiff(key, [&] {
                       cv::Scalar m, s;
                       cv::meanStdDev(src, m, s, isMasked(l) ? mask : cv::Mat());
                       const int c = ch == 3 ? kCoi - 1 : 0;
                       return std::max(std::fabs(mean - m[c]), std::fabs(sd - s[c]));
                     }));
          timeLoop(state, [&] {
            run();
            benchmark::DoNotOptimize(mean);
            benchmark::DoNotOptimize(sd);
          });
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, ch);
          const cv::Mat& mask = maskImage(r.width, r.height, true);
          const cv::Mat noMask;
          cv::Scalar m, s;
          timeLoop(state, [&] {
            cv::meanStdDev(src, m, s, isMasked(l) ? mask : noMask);
            benchmark::DoNotOptimize(m);
            benchmark::DoNotOptimize(s);
          });
          setPixels(state, pixels);
        });
  }
}

// ---- minimum and maximum with positions ------------------------------------------------------
// Output sets: all four, the minimum value only, the maximum with its position.
enum class Wanted { All, Min, MaxLoc };

const char* wantedName(Wanted w) {
  return w == Wanted::All ? "all" : w == Wanted::Min ? "min" : "maxloc";
}

#define OXV_BENCH_MINMAX_CALLS(tn, T)                                                            \
  StatusCode minMaxCall(Layout l, const T* s, int ss, const uint8_t* m, int ms, ImageSize roi,   \
                        float* mn, float* mx, ImagePoint* pmn, ImagePoint* pmx) {               \
    return l == Layout::C1MR ? oxviMinMaxIndx_##tn##_C1MR(s, ss, m, ms, roi, mn, mx, pmn, pmx)  \
                             : oxviMinMaxIndx_##tn##_C1R(s, ss, roi, mn, mx, pmn, pmx);         \
  }
OXV_BENCH_MINMAX_CALLS(8u, uint8_t)
OXV_BENCH_MINMAX_CALLS(16u, uint16_t)
OXV_BENCH_MINMAX_CALLS(32f, float)
#undef OXV_BENCH_MINMAX_CALLS

template <class T>
void registerMinMax(Layout l, Wanted w, bool half) {
  for (Resolution r : kStatisticsResolutions) {
    const std::string name = std::string("minmax_") + Elem<T>::name + "_" + layoutName(l) + "_" +
                             wantedName(w) + (isMasked(l) ? (half ? "_half" : "_full") : "");
    const int64_t pixels = int64_t(r.width) * r.height;
    const std::string key = name + "/" + resolutionName(r);
    const bool wantMin = w != Wanted::MaxLoc, wantMax = w != Wanted::Min;
    const bool wantMinLoc = w == Wanted::All, wantMaxLoc = w != Wanted::Min;
    registerPair(
        "statistics", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
          const cv::Mat& mask = maskImage(r.width, r.height, half);
          float mn = 0.0f, mx = 0.0f;
          ImagePoint pmn = {0, 0}, pmx = {0, 0};
          auto run = [&] {
            return minMaxCall(l, src.ptr<T>(), stepOf(src), mask.ptr<uint8_t>(), stepOf(mask),
                              imageSize(src), wantMin ? &mn : nullptr, wantMax ? &mx : nullptr,
                              wantMinLoc ? &pmn : nullptr, wantMaxLoc ? &pmx : nullptr);
          };
          if (failed(state, run(), "oxviMinMaxIndx")) return;
          // Values differ by their difference, a position by 1.
          reportDiff(state, cachedDiff(key, [&] {
                       double cmn = 0.0, cmx = 0.0;
                       cv::Point lmn, lmx;
                       cv::minMaxLoc(src, &cmn, &cmx, &lmn, &lmx, isMasked(l) ? mask : cv::Mat());
                       double d = 0.0;
                       if (wantMin) d = std::max(d, std::fabs(mn - cmn));
                       if (wantMax) d = std::max(d, std::fabs(mx - cmx));
                       if (wantMinLoc && (pmn.x != lmn.x || pmn.y != lmn.y)) d = std::max(d, 1.0);
                       if (wantMaxLoc && (pmx.x != lmx.x || pmx.y != lmx.y)) d = std::max(d, 1.0);
                       return d;
                     }));
          timeLoop(state, [&] {
            run();
            benchmark::DoNotOptimize(mn);
            benchmark::DoNotOptimize(mx);
            benchmark::DoNotOptimize(pmn);
            benchmark::DoNotOptimize(pmx);
          });
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
          const cv::Mat& mask = maskImage(r.width, r.height, half);
          const cv::Mat noMask;
          double mn = 0.0, mx = 0.0;
          cv::Point pmn, pmx;
          timeLoop(state, [&] {
            cv::minMaxLoc(src, wantMin ? &mn : nullptr, wantMax ? &mx : nullptr,
                          wantMinLoc ? &pmn : nullptr, wantMaxLoc ? &pmx : nullptr,
                          isMasked(l) ? mask : noMask);
            benchmark::DoNotOptimize(mn);
            benchmark::DoNotOptimize(mx);
            benchmark::DoNotOptimize(pmn);
            benchmark::DoNotOptimize(pmx);
          });
          setPixels(state, pixels);
        });
  }
}

template <class T>
void registerType() {
  for (Layout l : {Layout::C1MR, Layout::C3CMR})
    for (bool half : {false, true}) registerMean<T>(l, half);
  for (Layout l : {Layout::C1R, Layout::C3CR, Layout::C1MR, Layout::C3CMR}) registerMeanStdDev<T>(l);
  for (Wanted w : {Wanted::All, Wanted::Min, Wanted::MaxLoc}) registerMinMax<T>(Layout::C1R, w, false);
  for (bool half : {false, true}) registerMinMax<T>(Layout::C1MR, Wanted::All, half);
}

[[maybe_unused]] const bool registered = [] {
  registerType<uint8_t>();
  registerType<uint16_t>();
  registerType<float>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
