// Row-border pipeline, 16s, one channel: every row filtered with a 1×k kernel
// (16-bit taps, divided by their sum) under a mirrored border, against
// cv::filter2D with the 1×k kernel taps / sum and BORDER_REFLECT_101.
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Registers one 16s row-filter pair for each resolution and kernel length. The integer taps and
// their sum go to the library, and the same weights as floats go to OpenCV. runCv is shared by the
// library's checked run and by the OpenCV side, so the reference and the timed peer are the same
// call.
constexpr BorderType kBorder = BorderMirror;

void registerPipeline() {
  for (Resolution r : kResolutions) {
    for (int k : {3, 5, 15}) {
      const std::string name = "16s_C1_k" + std::to_string(k);
      const std::vector<int16_t> taps = bellTaps(k);
      const int divisor = tapSum(taps);
      const int anchor = k / 2;
      // A new Mat is made for each k. The closures copy only its header and share its data, so
      // reusing one Mat across lengths would change the kernels of cases already registered.
      cv::Mat kernel(1, k, CV_32F);
      for (int i = 0; i < k; ++i) kernel.at<float>(i) = static_cast<float>(taps[i]) / static_cast<float>(divisor);
      const int64_t pixels = int64_t(r.width) * r.height;
      auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
        cv::filter2D(src, dst, CV_16S, kernel, cv::Point(anchor, 0), 0, cvBorder(kBorder));
      };
      const std::string key = name + "/" + resolutionName(r);
      registerPair(
          "pipeline", name, r,
          [=](benchmark::State& state) {
            const cv::Mat& src = sourceImage<int16_t>(r.width, r.height, 1);
            cv::Mat dst = makeDestination(r.width, r.height, CV_16S);
            const ImageSize roi{r.width, r.height};
            std::vector<int16_t*> rows(r.height);
            // The library writes through row pointers. They point into dst, so the result is in
            // place for the comparison without a copy.
            for (int y = 0; y < r.height; ++y) rows[y] = dst.ptr<int16_t>(y);
            int bufferSize = 0;
            if (failed(state, oxviFilterRowBorderPipelineGetBufferSize_16s_C1R(roi, k, &bufferSize),
                       "oxviFilterRowBorderPipelineGetBufferSize_16s_C1R"))
              return;
            std::vector<uint8_t> buffer(bufferSize);
            auto run = [&] {
              return oxviFilterRowBorderPipeline_16s_C1R(src.ptr<int16_t>(), stepOf(src), rows.data(), roi,
                                                         taps.data(), k, anchor, kBorder, 0, divisor, buffer.data());
            };
            timeChecked(state, "oxviFilterRowBorderPipeline_16s_C1R", run, key, runCv, src, dst, pixels);
          },
          cvSide<int16_t>(r, 1, CV_16S, runCv, pixels));
    }
  }
}

[[maybe_unused]] const bool registered = [] {
  registerPipeline();
  return true;
}();

}  // namespace
}  // namespace oxvbench
