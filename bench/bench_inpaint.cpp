// Inpainting against cv::inpaint(..., INPAINT_TELEA) with the same radius,
// single thread, 1080p, one and three channels, masks of scattered discs
// covering about 1 % and 5 % of the image.  Our side times the whole work
// OpenCV does: the fast-marching distance of the mask, the size query, Init
// (method 0) and the run.  maxdiff is the largest difference between both
// libraries' fills (the two fill the same way, not with the same bits).
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <random>
#include <string>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Three is exact in float, so widening it to the double that cv::inpaint takes leaves both radii
// equal.
constexpr float kRadius = 3.0f;

// Keeps one mask, the latest. A call with other arguments replaces the contents behind the
// returned reference, so a caller should finish with one mask before asking for another.
const cv::Mat& discMask(int w, int h, int percent) {
  static cv::Mat mask;
  static int key[3] = {0, 0, 0};
  if (mask.empty() || key[0] != w || key[1] != h || key[2] != percent) {
    mask = cv::Mat::zeros(h, w, CV_8U);
    // The fixed seed makes a rebuilt mask equal to the earlier one, so both libraries fill the
    // same holes even when other masks were built in between.
    std::mt19937 rng(41);
    const int64_t want = int64_t(w) * h * percent / 100;
    // Coverage is counted after every 200 discs, so it ends somewhat above the target. For 1 % of
    // 1920 x 1080 the target is 20736 pixels; radii run from 2 to 10, averaging about 134 pixels a
    // disc, so one batch is usually enough.
    while (cv::countNonZero(mask) < want) {
      for (int i = 0; i < 200; ++i)
        cv::circle(mask, cv::Point(int(rng() % w), int(rng() % h)), 2 + int(rng() % 9),
                   cv::Scalar(255), -1);
    }
    key[0] = w;
    key[1] = h;
    key[2] = percent;
  }
  return mask;
}

// Holds the work memory between calls, so that repeated timed calls do not allocate again. One
// object serves one image size, because marching and dist are sized on the first call only.
struct Ours {
  std::vector<uint8_t> marching, state, buffer;
  cv::Mat dist;
  StatusCode operator()(const cv::Mat& s, const cv::Mat& m, cv::Mat& d) {
    const ImageSize roi = imageSize(s);
    int32_t bytes = 0;
    if (marching.empty()) {
      oxviFastMarchingGetBufferSize_8u32f_C1R(roi, &bytes);
      marching.resize(size_t(bytes));
      dist = cv::Mat(s.rows, s.cols, CV_32F);
    }
    // The distance plane is an input of Init below, so this step must come first. Any failing step
    // returns its status and skips the rest.
    StatusCode st = oxviFastMarching_8u32f_C1R(m.data, stepOf(m), dist.ptr<float>(), stepOf(dist),
                                               roi, 0.0f, marching.data());
    if (st != StatusNoError) return st;
    int32_t stateSize = 0, bufferSize = 0;
    st = oxviInpaintGetSize(m.data, stepOf(m), roi, kRadius, 0, s.channels(), &stateSize,
                            &bufferSize);
    if (st != StatusNoError) return st;
    // The vectors only grow, so later calls with the same mask reuse them.
    if (state.size() < size_t(stateSize)) state.resize(size_t(stateSize));
    // The extra byte keeps the vector non-empty, so data() points to real storage even when the
    // query reports zero bytes.
    if (buffer.size() < size_t(bufferSize) + 1) buffer.resize(size_t(bufferSize) + 1);
    InpaintState* p = nullptr;
    // One channel takes the C1R pair and any other count the C3R pair. Init and run must choose
    // alike, since the run uses the state that Init prepared.
    const auto init = s.channels() == 1 ? oxviInpaintInit_8u_C1R : oxviInpaintInit_8u_C3R;
    st = init(&p, dist.ptr<float>(), stepOf(dist), m.data, stepOf(m), roi, kRadius, 0,
              state.data(), buffer.data());
    if (st != StatusNoError) return st;
    const auto run = s.channels() == 1 ? oxviInpaint_8u_C1R : oxviInpaint_8u_C3R;
    return run(s.data, stepOf(s), d.data, stepOf(d), roi, p, buffer.data());
  }
};

// Registers four pairs: one and three channels, each with both mask densities. The size is fixed,
// which is why the name alone is enough as the cache key below.
void registerInpaint() {
  const Resolution r{1920, 1080};
  for (int channels : {1, 3})
    for (int percent : {1, 5}) {
      const std::string name =
          std::string("telea_") + channelName(channels) + "_mask" + std::to_string(percent);
      const int64_t pixels = int64_t(r.width) * r.height;
      registerPair(
          "inpaint", name, r,
          [=](benchmark::State& state) {
            const cv::Mat& s = sourceImage<uint8_t>(r.width, r.height, channels);
            const cv::Mat& m = discMask(r.width, r.height, percent);
            cv::Mat d = makeDestination(r.width, r.height, CV_8UC(channels));
            Ours ours;
            // This first call sizes the work vectors and produces the d that is compared with
            // OpenCV, so it must stay ahead of both the comparison and the timing.
            if (failed(state, ours(s, m, d), "inpainting")) return;
            reportDiff(state, cachedDiff(name, [&] {
                         cv::Mat ref;
                         cv::inpaint(s, m, ref, kRadius, cv::INPAINT_TELEA);
                         return maxAbsDiff(d, ref);
                       }));
            timeLoop(state, [&] { ours(s, m, d); });
            setPixels(state, pixels);
          },
          [=](benchmark::State& state) {
            const cv::Mat& s = sourceImage<uint8_t>(r.width, r.height, channels);
            const cv::Mat& m = discMask(r.width, r.height, percent);
            cv::Mat d;
            timeLoop(state, [&] { cv::inpaint(s, m, d, kRadius, cv::INPAINT_TELEA); });
            setPixels(state, pixels);
          });
    }
}

// Static initialisation runs the registration; the value itself carries no information.
const bool kRegistered = [] {
  registerInpaint();
  return true;
}();

}  // namespace
}  // namespace oxvbench
