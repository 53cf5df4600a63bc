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
#include "statistics_calls.h"

namespace oxvbench {
namespace {

// Registers benchmark pairs for the mean, the mean with standard deviation, and the minimum and
// maximum, for three element types. On the oxv side a case runs its function once, compares the
// outputs with OpenCV's on the same image and mask, and then times repeated runs that overwrite
// the same outputs. The form passed in decides how many channels the source has and whether a mask
// applies. The names carry form, mask and output set, and the key adds the resolution so that
// stored differences stay apart.
constexpr Resolution kStatisticsResolutions[] = {{640, 480}, {1920, 1080}};

using statcall::channels;
using statcall::Form;
using statcall::masked;

// Counted from one, as the library calls take it; the matching cv::Scalar element is kCoi - 1,
// here index 1.
constexpr int kCoi = 2;

// Both sides pass the mask unconditionally, so l has to be a masked form, as it is in
// registerType.
template <class T>
void registerMean(Form l, bool half) {
  for (Resolution r : kStatisticsResolutions) {
    const std::string name =
        std::string("mean_") + Elem<T>::name + "_" + statcall::name(l) + (half ? "_half" : "_full");
    const int ch = channels(l);
    const int64_t pixels = int64_t(r.width) * r.height;
    const std::string key = name + "/" + resolutionName(r);
    registerPair(
        "statistics", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, ch);
          const cv::Mat& mask = maskImage(r.width, r.height, half);
          // Captured by reference in run, which writes it on each call; the comparison and the
          // timed loop read it from here.
          double mean = 0.0;
          auto run = [&] {
            return statcall::callMean(l, src.ptr<T>(), stepOf(src), mask.ptr<uint8_t>(),
                                      stepOf(mask), imageSize(src), kCoi, &mean);
          };
          if (failed(state, run(), "oxviMean")) return;
          reportDiff(state, cachedDiff(key, [&] {
                       // OpenCV returns a mean per channel. With three channels the one at kCoi -
                       // 1 = 1 is compared, otherwise element 0.
                       return std::fabs(mean - cv::mean(src, mask)[ch == 3 ? kCoi - 1 : 0]);
                     }));
          // The status is ignored in here because the same call has just succeeded with the same
          // arguments. DoNotOptimize keeps the compiler from dropping the result.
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

// Masked forms are timed with the half-set mask alone, so the name gets its suffix just for them.
template <class T>
void registerMeanStdDev(Form l) {
  for (Resolution r : kStatisticsResolutions) {
    const std::string name = std::string("meanstddev_") + Elem<T>::name + "_" + statcall::name(l) +
                             (masked(l) ? "_half" : "");
    const int ch = channels(l);
    const int64_t pixels = int64_t(r.width) * r.height;
    const std::string key = name + "/" + resolutionName(r);
    registerPair(
        "statistics", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, ch);
          // Fetched for unmasked forms too, as callMeanStdDev has the same parameter list for them
          // all.
          const cv::Mat& mask = maskImage(r.width, r.height, true);
          double mean = 0.0, sd = 0.0;
          auto run = [&] {
            return statcall::callMeanStdDev(l, src.ptr<T>(), stepOf(src), mask.ptr<uint8_t>(),
                                            stepOf(mask), imageSize(src), kCoi, &mean, &sd);
          };
          if (failed(state, run(), "oxviMean_StdDev")) return;
          reportDiff(state, cachedDiff(key, [&] {
                       cv::Scalar m, s;
                       // An empty Mat tells OpenCV to use the whole image, which matches the
                       // unmasked forms.
                       cv::meanStdDev(src, m, s, masked(l) ? mask : cv::Mat());
                       const int c = ch == 3 ? kCoi - 1 : 0;
                       // Reports the larger of the two errors: a mean off by 0.1 and a deviation
                       // off by 0.3 give 0.3.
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
          // A named object made outside the loop. Both arms of the conditional below are then
          // const lvalues, so choosing the mask copies no Mat header inside the timed code.
          const cv::Mat noMask;
          cv::Scalar m, s;
          timeLoop(state, [&] {
            cv::meanStdDev(src, m, s, masked(l) ? mask : noMask);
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

// The source always has one channel, so l has to be a one-channel form, with or without a mask.
template <class T>
void registerMinMax(Form l, Wanted w, bool half) {
  for (Resolution r : kStatisticsResolutions) {
    // The mask suffix is left out for unmasked forms, where half has no effect on the name.
    const std::string name = std::string("minmax_") + Elem<T>::name + "_" + statcall::name(l) +
                             "_" + wantedName(w) + (masked(l) ? (half ? "_half" : "_full") : "");
    const int64_t pixels = int64_t(r.width) * r.height;
    const std::string key = name + "/" + resolutionName(r);
    // All asks for both values and both positions, Min for the minimum value alone, and MaxLoc for
    // the maximum and its position.
    const bool wantMin = w != Wanted::MaxLoc, wantMax = w != Wanted::Min;
    const bool wantMinLoc = w == Wanted::All, wantMaxLoc = w != Wanted::Min;
    registerPair(
        "statistics", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
          const cv::Mat& mask = maskImage(r.width, r.height, half);
          // The library writes float values while cv::minMaxLoc writes doubles. 8u and 16u values
          // fit a float exactly, so the change of type adds no difference.
          float mn = 0.0f, mx = 0.0f;
          ImagePoint pmn = {0, 0}, pmx = {0, 0};
          auto run = [&] {
            // A null pointer marks an output that is not wanted, and the OpenCV side is timed with
            // the same set of nulls.
            return statcall::callMinMax(l, src.ptr<T>(), stepOf(src), mask.ptr<uint8_t>(),
                                        stepOf(mask), imageSize(src), kCoi, wantMin ? &mn : nullptr,
                                        wantMax ? &mx : nullptr, wantMinLoc ? &pmn : nullptr,
                                        wantMaxLoc ? &pmx : nullptr);
          };
          if (failed(state, run(), "oxviMinMaxIndx")) return;
          // Values differ by their difference, a position by 1.
          reportDiff(state, cachedDiff(key, [&] {
                       double cmn = 0.0, cmx = 0.0;
                       cv::Point lmn, lmx;
                       // Asks for all four outputs whatever the case wants; the flags below decide
                       // which are compared.
                       cv::minMaxLoc(src, &cmn, &cmx, &lmn, &lmx, masked(l) ? mask : cv::Mat());
                       // Collects the worst mismatch. A minimum off by 3 with a wrong position
                       // gives 3, and equal values at different positions give 1. Where the
                       // extreme value occurs more than once, both libraries have to pick the same
                       // occurrence to give 0.
                       double d = 0.0;
                       if (wantMin) d = std::max(d, std::fabs(mn - cmn));
                       if (wantMax) d = std::max(d, std::fabs(mx - cmx));
                       if (wantMinLoc && (pmn.x != lmn.x || pmn.y != lmn.y)) d = std::max(d, 1.0);
                       if (wantMaxLoc && (pmx.x != lmx.x || pmx.y != lmx.y)) d = std::max(d, 1.0);
                       return d;
                     }));
          timeLoop(state, [&] {
            run();
            // Outputs that were not requested just keep their initial zeros, so the same four
            // lines serve every output set.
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
                          masked(l) ? mask : noMask);
            benchmark::DoNotOptimize(mn);
            benchmark::DoNotOptimize(mx);
            benchmark::DoNotOptimize(pmn);
            benchmark::DoNotOptimize(pmx);
          });
          setPixels(state, pixels);
        });
  }
}

// Registers 13 cases per element type at both resolutions: four for the mean, four for the mean
// with deviation, three unmasked output sets and two masked ones.
template <class T>
void registerType() {
  for (Form l : {Form::C1MR, Form::C3CMR})
    for (bool half : {false, true}) registerMean<T>(l, half);
  for (Form l : {Form::C1R, Form::C3CR, Form::C1MR, Form::C3CMR}) registerMeanStdDev<T>(l);
  for (Wanted w : {Wanted::All, Wanted::Min, Wanted::MaxLoc})
    registerMinMax<T>(Form::C1R, w, false);
  for (bool half : {false, true}) registerMinMax<T>(Form::C1MR, Wanted::All, half);
}

[[maybe_unused]] const bool registered = [] {
  registerType<uint8_t>();
  registerType<uint16_t>();
  registerType<float>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
