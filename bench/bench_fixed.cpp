// Fixed-kernel filters, 32f one channel, mirrored border: the 3x3 and 5x5
// low-pass filter against cv::blur and the Sobel cross filter against
// cv::Sobel(src, CV_32F, 1, 1, 3 or 5) (which is minus this library's
// filter; the reported difference compares with that sign), both with
// BORDER_REFLECT_101.  The work buffer is made once per case.
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

constexpr BorderType kBorder = BorderMirror;

enum class Fixed { Lowpass, SobelCross };

StatusCode bufferSize(Fixed f, ImageSize roi, int mask, int* size) {
  return f == Fixed::Lowpass ? oxviFilterLowpassGetBufferSize_32f_C1R(roi, mask, size)
                             : oxviFilterSobelCrossGetBufferSize_32f_C1R(roi, mask, size);
}

StatusCode runFixed(Fixed f, const cv::Mat& src, cv::Mat& dst, int mask, uint8_t* buffer) {
  const ImageSize roi = imageSize(src);
  return f == Fixed::Lowpass
             ? oxviFilterLowpassBorder_32f_C1R(src.ptr<float>(), stepOf(src), dst.ptr<float>(),
                                               stepOf(dst), roi, mask, kBorder, 0.0f, buffer)
             : oxviFilterSobelCrossBorder_32f_C1R(src.ptr<float>(), stepOf(src), dst.ptr<float>(),
                                                  stepOf(dst), roi, mask, kBorder, 0.0f, buffer);
}

void runPeer(Fixed f, const cv::Mat& src, cv::Mat& dst, int k) {
  if (f == Fixed::Lowpass) {
    cv::blur(src, dst, cv::Size(k, k), cv::Point(-1, -1), cvBorder(kBorder));
  } else {
    cv::Sobel(src, dst, CV_32F, 1, 1, k, 1.0, 0.0, cvBorder(kBorder));
  }
}

void registerFixed(Fixed f) {
  for (Resolution r : kResolutions) {
    for (int k : {3, 5}) {
      const std::string name = std::string(f == Fixed::Lowpass ? "lowpass" : "sobelcross") + "_32f_k" +
                               std::to_string(k);
      const int mask = k * 11;
      const int64_t pixels = int64_t(r.width) * r.height;
      const std::string key = name + "/" + resolutionName(r);
      registerPair(
          "fixed", name, r,
          [=](benchmark::State& state) {
            const cv::Mat& src = sourceImage<float>(r.width, r.height, 1);
            cv::Mat dst = makeDestination(r.width, r.height, CV_32F);
            int size = 0;
            if (failed(state, bufferSize(f, imageSize(src), mask, &size), "GetBufferSize")) return;
            std::vector<uint8_t> buffer(static_cast<size_t>(size));
            auto run = [&] { return runFixed(f, src, dst, mask, buffer.data()); };
            if (failed(state, run(), "oxviFilter")) return;
            reportDiff(state, cachedDiff(key, [&] {
                         cv::Mat ref;
                         runPeer(f, src, ref, k);
                         if (f == Fixed::SobelCross) ref = -ref;
                         return maxAbsDiff(dst, ref);
                       }));
            timeLoop(state, run);
            setPixels(state, pixels);
          },
          [=](benchmark::State& state) {
            const cv::Mat& src = sourceImage<float>(r.width, r.height, 1);
            cv::Mat dst = makeDestination(r.width, r.height, CV_32F);
            timeLoop(state, [&] { runPeer(f, src, dst, k); });
            setPixels(state, pixels);
          });
    }
  }
}

[[maybe_unused]] const bool registered = [] {
  registerFixed(Fixed::Lowpass);
  registerFixed(Fixed::SobelCross);
  return true;
}();

}  // namespace
}  // namespace oxvbench
