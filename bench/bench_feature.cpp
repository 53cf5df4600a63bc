// FAST-9 keypoints at 1080p: detection plus the point list against
// cv::FAST (TYPE_9_16), plain, with scores, and with non-maximum
// suppression (OpenCV's nonmax flag).
#include <opencv2/features2d.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Registers three FAST-9 pairs at 1920x1080 that differ in their option bits. This library's side
// sizes and initialises a spec, sizes a work buffer from it, then times detection into corner and
// score maps together with their conversion to a point list. OpenCV's side times cv::FAST, which
// delivers a keypoint vector directly.
void registerFast() {
  const Resolution r{1920, 1080};
  const int t = 20;
  // 0x24 is 0x04 plus 0x20, which adds scores; 0x26 also sets 0x02 for suppression. The first two
  // cases therefore run against the same OpenCV call, with nonmax false.
  for (int32_t options : {0x04, 0x24, 0x26}) {
    const std::string name = options == 0x04 ? "fast9_plain" : options == 0x24 ? "fast9_scores" : "fast9_suppressed";
    const bool nonmax = options == 0x26;
    registerPair(
        "feature", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, 1);
          int32_t specSize = 0, bufSize = 0;
          if (failed(state, oxviFastNGetSize({r.width, r.height}, 3, 9, 16, options, DataType8u, 1, &specSize),
                     "oxviFastNGetSize"))
            return;
          std::vector<uint8_t> spec(static_cast<size_t>(specSize));
          if (failed(state, oxviFastNInit({r.width, r.height}, 3, 9, 16, options, float(t), DataType8u, 1, spec.data()),
                     "oxviFastNInit"))
            return;
          oxviFastNGetBufferSize(spec.data(), {r.width, r.height}, &bufSize);
          std::vector<uint8_t> buf(static_cast<size_t>(bufSize));
          cv::Mat corners(r.height, r.width, CV_8U), scores(r.height, r.width, CV_8U);
          // The length is passed on as the list's capacity and must leave room for the corners
          // found.
          std::vector<FastNCorner> list(200000);
          int32_t n = 0, listed = 0;
          // Both stages share the spec, and the list stage reads the maps that detection has just
          // written, so a failed detection returns early.
          auto run = [&] {
            StatusCode s = oxviFastN_8u_C1R(src.data, stepOf(src), corners.data, stepOf(corners), scores.data,
                                            stepOf(scores), &n, {0, 0}, {r.width, r.height}, spec.data(), buf.data());
            if (s != StatusNoError) return s;
            return oxviFastN2DToVec_8u(corners.data, stepOf(corners), scores.data, stepOf(scores), list.data(),
                                       {r.width, r.height}, int32_t(list.size()), &listed, spec.data());
          };
          if (failed(state, run(), "oxviFastN")) return;
          reportDiff(state, cachedDiff(name, [&] {
                       std::vector<cv::KeyPoint> kp;
                       cv::FAST(src, kp, t, nonmax, cv::FastFeatureDetector::TYPE_9_16);
                       // Compares the number of points, not their positions or scores; 0 means
                       // equal counts.
                       return std::abs(double(kp.size()) - double(listed));
                     }));
          timeLoop(state, run);
          setPixels(state, int64_t(r.width) * r.height);
        },
        [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, 1);
          std::vector<cv::KeyPoint> kp;
          timeLoop(state, [&] { cv::FAST(src, kp, t, nonmax, cv::FastFeatureDetector::TYPE_9_16); });
          setPixels(state, int64_t(r.width) * r.height);
        });
  }
}

const bool kRegistered = [] {
  registerFast();
  return true;
}();

}  // namespace
}  // namespace oxvbench
