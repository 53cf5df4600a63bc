// Hough lines and segments on Canny edges of the test image, one-degree
// angles, against cv::HoughLines and cv::HoughLinesP; 3x3 peaks of a 32f
// plane against one memcpy of the plane (no peer).
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// The line benchmarks use these two sizes in place of kResolutions; the vote threshold in
// registerLines is chosen to go with them.
constexpr Resolution kHoughSizes[] = {{640, 480}, {1920, 1080}};
// About 0.0174533 radians. Our calls take the angle step as a float, while OpenCV is given the
// double CV_PI / 180.
constexpr float kDegree = static_cast<float>(CV_PI / 180);

// Computes the Canny edge map once per size and hands the same image to both libraries, so the
// edge detection stays out of their timings as long as callers fetch it before the loop. The
// returned reference stays valid when other sizes are added, because std::map does not move its
// elements.
const cv::Mat& edges(Resolution r) {
  static std::map<std::pair<int, int>, cv::Mat> cache;
  // operator[] inserts an empty Mat for a new size, and the empty test below then fills it.
  cv::Mat& e = cache[{r.width, r.height}];
  if (e.empty()) cv::Canny(sourceImage<uint8_t>(r.width, r.height, 1), e, 60, 180);
  return e;
}

void registerLines() {
  for (Resolution r : kHoughSizes) {
    // A line's votes grow with its length in pixels, so the larger image gets the higher
    // threshold: 1920 wide uses 200, 640 wide uses 120. Both libraries receive the same number.
    const int threshold = r.width > 1000 ? 200 : 120;
    registerPair(
        "hough", "lines", r,
        [=](benchmark::State& state) {
          const cv::Mat& e = edges(r);
          const PolarPoint d{1.0f, kDegree};
          // This capacity goes into the size query, the output vector and the call, and the three
          // must agree. OpenCV's result vector has no such limit.
          const int maxLines = 4096;
          int32_t size = 0;
          if (failed(state, oxviHoughLineGetSize_8u_C1R({r.width, r.height}, d, maxLines, &size),
                     "oxviHoughLineGetSize"))
            return;
          std::vector<uint8_t> buf(static_cast<size_t>(size));
          std::vector<PolarPoint> lines(maxLines);
          int32_t n = 0;
          auto run = [&] {
            return oxviHoughLine_8u32f_C1R(e.data, stepOf(e), {r.width, r.height}, d, threshold, lines.data(),
                                           maxLines, &n, buf.data());
          };
          if (failed(state, run(), "oxviHoughLine")) return;
          // Compares only how many lines were found: 118 against 120 reports 2. A zero means equal
          // counts, not identical lines. n still holds the result of the checked run above.
          reportDiff(state, cachedDiff("lines" + resolutionName(r), [&] {
                       std::vector<cv::Vec2f> cvLines;
                       cv::HoughLines(e, cvLines, 1.0, CV_PI / 180, threshold);
                       return std::abs(double(cvLines.size()) - double(n));
                     }));
          timeLoop(state, run);
          setPixels(state, int64_t(r.width) * r.height);
        },
        [=](benchmark::State& state) {
          const cv::Mat& e = edges(r);
          std::vector<cv::Vec2f> cvLines;
          timeLoop(state, [&] { cv::HoughLines(e, cvLines, 1.0, CV_PI / 180, threshold); });
          setPixels(state, int64_t(r.width) * r.height);
        });
    registerPair(
        "hough", "segments", r,
        [=](benchmark::State& state) {
          const cv::Mat& e = edges(r);
          const PolarPoint d{1.0f, kDegree};
          int32_t specSize = 0, bufSize = 0;
          if (failed(state, oxviHoughProbLineGetSize_8u_C1R({r.width, r.height}, d, &specSize, &bufSize),
                     "oxviHoughProbLineGetSize"))
            return;
          // Two separate blocks: the spec is set up once and read by every run, while buf is
          // scratch space for the runs.
          std::vector<uint8_t> spec(static_cast<size_t>(specSize)), buf(static_cast<size_t>(bufSize));
          // s points into spec's storage, so spec must be neither resized nor destroyed while run
          // is in use.
          auto* s = reinterpret_cast<HoughProbLineSpec*>(spec.data());
          // Init has to precede the first run, and it sits outside the timed loop. OpenCV's
          // HoughLinesP has no separate setup step, so its time includes its own preparation.
          if (failed(state, oxviHoughProbLineInit_8u32f_C1R({r.width, r.height}, d, 0, s), "oxviHoughProbLineInit"))
            return;
          // A segment is two end points, so room for 20000 segments takes 40000 points. The call
          // below is given the capacity in segments, not in points.
          std::vector<ImagePoint> pts(2 * 20000);
          int32_t n = 0;
          auto run = [&] {
            // 50, 30 and 5 are the vote threshold, the minimum length and the largest gap, in the
            // order HoughLinesP takes them. Change them in both OpenCV calls as well, or the
            // counts stop being comparable.
            return oxviHoughProbLine_8u32f_C1R(e.data, stepOf(e), {r.width, r.height}, 50, 30, 5, pts.data(), 20000,
                                               &n, buf.data(), s);
          };
          if (failed(state, run(), "oxviHoughProbLine")) return;
          reportDiff(state, cachedDiff("segments" + resolutionName(r), [&] {
                       std::vector<cv::Vec4i> cvLines;
                       cv::HoughLinesP(e, cvLines, 1.0, CV_PI / 180, 50, 30, 5);
                       return std::abs(double(cvLines.size()) - double(n));
                     }));
          timeLoop(state, run);
          setPixels(state, int64_t(r.width) * r.height);
        },
        [=](benchmark::State& state) {
          const cv::Mat& e = edges(r);
          std::vector<cv::Vec4i> cvLines;
          timeLoop(state, [&] { cv::HoughLinesP(e, cvLines, 1.0, CV_PI / 180, 50, 30, 5); });
          setPixels(state, int64_t(r.width) * r.height);
        });
  }
}

// Registers two one-sided entries under one name, "oxv" and "memcpy", so that the peak search can
// be read against the cost of copying its input plane.
void registerPeaks() {
  for (Resolution r : kResolutions) {
    registerSide("hough", "peaks_32f", r, "oxv", [=](benchmark::State& state) {
      cv::Mat src;
      // With a zero kernel size OpenCV derives the size from sigma 2.0. The blur is done once,
      // before timing.
      cv::GaussianBlur(sourceImage<float>(r.width, r.height, 1), src, cv::Size(0, 0), 2.0);
      int32_t size = 0;
      oxviFindPeaks3x3GetBufferSize_32f_C1R(r.width, &size);
      std::vector<uint8_t> buf(static_cast<size_t>(size));
      // Two strict 3x3 maxima cannot be neighbours, so a 2x2 block holds at most one, which gives
      // a quarter of the pixel count: 1920 x 1080 needs 518400 entries. The vector's size is also
      // passed as the capacity.
      std::vector<ImagePoint> peaks(int64_t(r.width) * r.height / 4);
      int32_t n = 0;
      auto run = [&] {
        return oxviFindPeaks3x3_32f_C1R(src.ptr<float>(), stepOf(src), {r.width, r.height}, 1.0f, peaks.data(),
                                        int32_t(peaks.size()), &n, NormKindInf, 1, buf.data());
      };
      if (failed(state, run(), "oxviFindPeaks3x3")) return;
      timeLoop(state, run);
      setPixels(state, int64_t(r.width) * r.height);
    });
    registerSide("hough", "peaks_32f", r, "memcpy", [=](benchmark::State& state) {
      // Four bytes per float pixel, 8294400 bytes at 1920 x 1080. The first factor is widened to
      // size_t so that the product is not formed in int.
      const size_t bytes = size_t(r.width) * r.height * 4;
      std::vector<uint8_t> a(bytes, 1), b(bytes);
      timeLoop(state, [&] { std::memcpy(b.data(), a.data(), bytes); });
      setPixels(state, int64_t(r.width) * r.height);
    });
  }
}

// The initialiser registers everything in this file during static initialisation. The name has
// internal linkage, so other benchmark files can use it as well.
const bool kRegistered = [] {
  registerLines();
  registerPeaks();
  return true;
}();

}  // namespace
}  // namespace oxvbench
