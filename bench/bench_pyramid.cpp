// Pyramid layer down.  At rate 2 with the 1-4-6-4-1 kernel against
// cv::pyrDown (the same operation: a reflected border, every second pixel of
// every second row); at rate 1.5 and with a 7-tap kernel, which OpenCV does
// not offer, against one memcpy of the source and destination bytes.  The
// spec is laid once per case, as a caller building many pyramids would.
// The 32f cases follow (registerLayerDown32f).
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <vector>

#include "bench_common.h"
#include "bench_pyramid_down.h"

namespace oxvbench {
namespace {

template <int CH>
void registerLayerDown() {
  const int type = CV_MAKETYPE(CV_16U, CH);
  struct Variant {
    const char* name;
    float rate;
    std::vector<int16_t> taps;
    bool peer;  // cv::pyrDown computes the same
  };
  const Variant variants[] = {
      {"k5", 2.0f, {1, 4, 6, 4, 1}, true},
      {"r1.5_k5", 1.5f, {1, 4, 6, 4, 1}, false},
      {"k7", 2.0f, {1, 6, 15, 20, 15, 6, 1}, false},
  };
  for (Resolution r : kResolutions)
    for (const Variant& v : variants) {
      const std::string name = std::string("down_16u_") + channelName(CH) + "_" + v.name;
      const std::string key = name + "/" + resolutionName(r);
      const ImageSize roi{r.width, r.height};
      const float rate = v.rate;
      const std::vector<int16_t> taps = v.taps;
      const bool peer = v.peer;
      registerSide("pyramid", name, r, "oxv", [=](benchmark::State& state) {
        pyrdown::timeLayer<uint16_t, CH>(state, key, r, rate, taps, peer);
      });
      if (peer) {
        registerSide("pyramid", name, r, "cv", [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<uint16_t>(r.width, r.height, CH);
          cv::Mat dst = makeDestination((r.width + 1) / 2, (r.height + 1) / 2, type);
          timeLoop(state, [&] { cv::pyrDown(src, dst, dst.size(), cv::BORDER_REFLECT_101); });
          setPixels(state, int64_t(r.width) * r.height);
        });
      } else {
        registerSide("pyramid", name, r, "memcpy", [=](benchmark::State& state) {
          ImageSize d{0, 0};
          oxviGetPyramidDownROI(roi, &d, rate);
          const size_t bytes = (size_t(r.width) * r.height + size_t(d.width) * d.height) * 2 * CH;
          std::vector<uint8_t> a(bytes, 1), b(bytes);
          timeLoop(state, [&] { std::memcpy(b.data(), a.data(), bytes); });
          setPixels(state, int64_t(r.width) * r.height);
        });
      }
    }
}

// 32f: rate 2 with 1-4-6-4-1 against cv::pyrDown; rate 2 with 3, 7, 13 (and
// 33, one channel) taps against cv::sepFilter2D of the same kernel (the
// full-resolution smoothing alone, a reflected border).
template <int CH>
void registerLayerDown32f() {
  struct Variant {
    const char* name;
    std::vector<float> taps;
    bool pyrDown;
  };
  auto binomialLike = [](int k) {
    std::vector<float> t;
    for (int i = 0; i < k; ++i) t.push_back(1.0f + float(k / 2 - std::abs(i - k / 2)));
    return t;
  };
  const Variant variants[] = {{"k5", {1, 4, 6, 4, 1}, true},   {"k3", {1, 2, 1}, false},
                              {"k7", binomialLike(7), false},  {"k13", binomialLike(13), false},
                              {"k33", binomialLike(33), false}};
  const int type = CV_MAKETYPE(CV_32F, CH);
  for (Resolution r : kResolutions)
    for (const Variant& v : variants) {
      if (CH == 3 && v.taps.size() == 33) continue;
      const std::string name = std::string("down_32f_") + channelName(CH) + "_" + v.name;
      const std::string key = name + "/" + resolutionName(r);
      const std::vector<float> taps = v.taps;
      const bool pyrDown = v.pyrDown;
      registerSide("pyramid", name, r, "oxv", [=](benchmark::State& state) {
        pyrdown::timeLayer<float, CH>(state, key, r, 2.0f, taps, pyrDown);
      });
      registerSide("pyramid", name, r, "cv", [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<float>(r.width, r.height, CH);
        if (pyrDown) {
          cv::Mat dst = makeDestination((r.width + 1) / 2, (r.height + 1) / 2, type);
          timeLoop(state, [&] { cv::pyrDown(src, dst, dst.size(), cv::BORDER_REFLECT_101); });
        } else {
          float sum = 0;
          for (float t : taps) sum += t;
          cv::Mat kernel(1, int(taps.size()), CV_32F);
          for (size_t i = 0; i < taps.size(); ++i) kernel.at<float>(0, int(i)) = taps[i] / sum;
          cv::Mat dst = makeDestination(r.width, r.height, type);
          timeLoop(state, [&] {
            cv::sepFilter2D(src, dst, CV_32F, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
          });
        }
        setPixels(state, int64_t(r.width) * r.height);
      });
    }
}

const bool kRegistered32f = [] {
  registerLayerDown32f<1>();
  registerLayerDown32f<3>();
  return true;
}();

const bool kRegistered = [] {
  registerLayerDown<1>();
  registerLayerDown<3>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
