// Pyramid layer down, 8u.  At rate 2 with the 1-4-6-4-1 kernel against
// cv::pyrDown (the same operation: a reflected border, every second pixel of
// every second row), one layer and a whole pyramid down to 1 x 1 (a loop of
// cv::pyrDown); 3 and 7 taps at rate 2 beside cv::sepFilter2D (CV_16S) of
// the same kernel over the whole source, as a yardstick.  Specs are laid
// once per case, as a caller building many pyramids would.
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"
#include "bench_pyramid_down.h"

namespace oxvbench {
namespace {

using pyrdown::Laid;
using pyrdown::layerDown;
using pyrdown::lay;

const std::vector<int16_t> k5 = {1, 4, 6, 4, 1};

template <int CH>
void registerLayer(Resolution r, const char* variant, std::vector<int16_t> taps) {
  const int type = CV_MAKETYPE(CV_8U, CH);
  const std::string name = std::string("down_8u_") + channelName(CH) + "_" + variant;
  const std::string key = name + "/" + resolutionName(r);
  const bool pyr = taps.size() == 5;
  registerSide("pyramid", name, r, "oxv", [=](benchmark::State& state) {
    pyrdown::timeLayer<uint8_t, CH>(state, key, r, 2.0f, taps, pyr);
  });
  registerSide("pyramid", name, r, "cv", [=](benchmark::State& state) {
    const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, CH);
    if (pyr) {
      cv::Mat dst = makeDestination((r.width + 1) / 2, (r.height + 1) / 2, type);
      timeLoop(state, [&] { cv::pyrDown(src, dst, dst.size(), cv::BORDER_REFLECT_101); });
    } else {
      cv::Mat kernel(1, static_cast<int>(taps.size()), CV_32F);
      float sum = 0;
      for (int16_t t : taps) sum += t;
      for (size_t i = 0; i < taps.size(); ++i) kernel.at<float>(0, static_cast<int>(i)) = taps[i] / sum;
      cv::Mat dst = makeDestination(r.width, r.height, CV_MAKETYPE(CV_16S, CH));
      timeLoop(state, [&] { cv::sepFilter2D(src, dst, CV_16S, kernel, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101); });
    }
    setPixels(state, int64_t(r.width) * r.height);
  });
}

// The whole pyramid from 1920 x 1080 down to 1 x 1.
template <int CH>
void registerChain() {
  const Resolution r{1920, 1080};
  const int type = CV_MAKETYPE(CV_8U, CH);
  const std::string name = std::string("down_8u_pyramid_") + channelName(CH) + "_k5";
  registerSide("pyramid", name, r, "oxv", [=](benchmark::State& state) {
    const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, CH);
    std::vector<Laid> specs;
    std::vector<cv::Mat> levels{src};
    ImageSize s{r.width, r.height};
    while (s.width > 1 || s.height > 1) {
      specs.emplace_back();
      if (!lay<uint8_t, CH>(state, specs.back(), s, 2.0f, k5)) return;
      s = specs.back().dst;
      levels.push_back(makeDestination(s.width, s.height, type));
    }
    auto run = [&] {
      StatusCode st = StatusNoError;
      for (size_t i = 0; i < specs.size() && st == StatusNoError; ++i)
        st = layerDown<uint8_t, CH>(levels[i].ptr<uint8_t>(), stepOf(levels[i]), imageSize(levels[i]),
                           levels[i + 1].ptr<uint8_t>(), stepOf(levels[i + 1]), specs[i].dst, specs[i].spec);
      return st;
    };
    if (failed(state, run(), "oxviPyramidLayerDown")) return;
    timeLoop(state, run);
    setPixels(state, int64_t(r.width) * r.height);
  });
  registerSide("pyramid", name, r, "cv", [=](benchmark::State& state) {
    const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, CH);
    std::vector<cv::Mat> levels{src};
    while (levels.back().cols > 1 || levels.back().rows > 1)
      levels.push_back(makeDestination((levels.back().cols + 1) / 2, (levels.back().rows + 1) / 2, type));
    timeLoop(state, [&] {
      for (size_t i = 0; i + 1 < levels.size(); ++i)
        cv::pyrDown(levels[i], levels[i + 1], levels[i + 1].size(), cv::BORDER_REFLECT_101);
    });
    setPixels(state, int64_t(r.width) * r.height);
  });
}

const bool kRegistered = [] {
  for (Resolution r : kResolutions) {
    registerLayer<1>(r, "k5", k5);
    registerLayer<3>(r, "k5", k5);
  }
  registerChain<1>();
  registerChain<3>();
  for (Resolution r : kResolutions) {
    registerLayer<1>(r, "k3_vs_sep", {1, 2, 1});
    registerLayer<1>(r, "k7_vs_sep", {1, 6, 15, 20, 15, 6, 1});
    registerLayer<3>(r, "k3_vs_sep", {1, 2, 1});
    registerLayer<3>(r, "k7_vs_sep", {1, 6, 15, 20, 15, 6, 1});
  }
  return true;
}();

}  // namespace
}  // namespace oxvbench
