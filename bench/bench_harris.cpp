// Harris response (oxviHarrisCorner_{8u32f,32f}_C1R, Sobel, replicated
// border) against cv::cornerHarris (BORDER_REPLICATE), windows 3, 5, 7 and
// kernel sizes 3 and 5; the scale is OpenCV's derivative factor to the
// fourth, so both give one response.  maxdiff is the largest difference
// relative to the largest |R|.  Line suppression (oxviLineSuppression_8u_C1R)
// rides the same engine and is timed beside the 8u case, without a peer.
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// The 8u test image, and for 32f the same image scaled to 0 .. 1.
constexpr double k32fScale = 1.0 / 255.0;

// Both libraries must be given this same value. OpenCV takes it as a double and our call as a
// float, so the tiny narrowing error is part of the reported difference.
constexpr double kK = 0.04;

// Inverts the derivative gain 2^(ksize-1) times the window width, with a further 255 for 8u, and
// raises it to the fourth power. For 8u, ksize 3 and w 3, sigma is 1 / (4 * 3 * 255) = 1 / 3060
// and the result is about 1.14e-14; for 32f it is 1 / 12^4, about 4.8e-5.
template <class T>
float scaleOf(int ksize, int w) {
  const double sigma =
      1.0 / (static_cast<double>(1 << (ksize - 1)) * w * (std::is_same_v<T, uint8_t> ? 255.0 : 1.0));
  // The response is of fourth degree in the derivatives, hence four factors of sigma. The product
  // is formed in double and rounded to float once, at the end.
  return static_cast<float>(sigma * sigma * sigma * sigma);
}

// The first lambda runs our function once, compares that output with OpenCV's, and then times the
// same closure. The second times OpenCV alone with equal image, window, kernel and k. Both capture
// by value, because they run after this function has returned.
template <class T>
void registerHarris(int ksize, int w, Resolution r) {
  const std::string name = std::string("harris_") + Elem<T>::name + "_k" + std::to_string(ksize) +
                           "_w" + std::to_string(w);
  // Every ksize other than 5 selects the 3x3 mask. A new size in the registration loop needs a
  // case here too, or our side would run 3x3 while the name, the scale and OpenCV follow ksize.
  const int32_t mask = ksize == 5 ? MaskSize5x5 : MaskSize3x3;
  const DataType type = std::is_same_v<T, uint8_t> ? DataType8u : DataType32f;
  registerPair(
      "harris", name, r,
      [=](benchmark::State& state) {
        const cv::Mat& src = graySource<T>(r, k32fScale);
        int32_t bytes = 0;
        if (failed(state, oxviHarrisCornerGetBufferSize(imageSize(src), mask, w, type, 1, &bytes),
                   "GetBufferSize"))
          return;
        // Allocated once, before timing, so the timed loop measures the filter and not the
        // allocation.
        std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
        cv::Mat dst = makeDestination(r.width, r.height, CV_32F);
        const float scale = scaleOf<T>(ksize, w);
        // The two entry points take different pointer types, so if constexpr drops the branch that
        // does not fit T. The closure holds references to dst and buffer, which therefore have to
        // outlive the timing loop.
        auto run = [&]() -> StatusCode {
          if constexpr (std::is_same_v<T, uint8_t>)
            return oxviHarrisCorner_8u32f_C1R(src.ptr<uint8_t>(), stepOf(src), dst.ptr<float>(),
                                              stepOf(dst), imageSize(src), DerivativeFilterSobel,
                                              mask, w, static_cast<float>(kK), scale,
                                              BorderReplicate, 0, buffer.data());
          else
            return oxviHarrisCorner_32f_C1R(src.ptr<float>(), stepOf(src), dst.ptr<float>(),
                                            stepOf(dst), imageSize(src), DerivativeFilterSobel,
                                            mask, w, static_cast<float>(kK), scale,
                                            BorderReplicate, 0.0f, buffer.data());
        };
        if (failed(state, run(), name.c_str())) return;
        // The key combines type, kernel, window and resolution, because each combination has a
        // difference of its own. The lambda reads dst, so the checked run above has to come first.
        reportDiff(state, cachedDiff(name + resolutionName(r), [&] {
                     cv::Mat ref;
                     cv::cornerHarris(src, ref, w, ksize, kK, cv::BORDER_REPLICATE);
                     double largest = 0, diff = 0;
                     for (int y = 0; y < r.height; ++y)
                       for (int x = 0; x < r.width; ++x) {
                         const double c = ref.ptr<float>(y)[x];
                         largest = std::max(largest, std::fabs(c));
                         diff = std::max(diff, std::fabs(dst.ptr<float>(y)[x] - c));
                       }
                     // Relative error: a largest |R| of 0.02 with a largest deviation of 0.000001
                     // gives 0.00005. If the reference is zero everywhere, the absolute difference
                     // is returned instead of dividing by zero.
                     return largest > 0 ? diff / largest : diff;
                   }));
        timeLoop(state, run);
        setPixels(state, int64_t(r.width) * r.height);
      },
      [=](benchmark::State& state) {
        const cv::Mat& src = graySource<T>(r, k32fScale);
        // It already has the size and type cornerHarris produces, so OpenCV reuses this memory on
        // each call.
        cv::Mat dst(r.height, r.width, CV_32F);
        timeLoop(state, [&] { cv::cornerHarris(src, dst, w, ksize, kK, cv::BORDER_REPLICATE); });
        setPixels(state, int64_t(r.width) * r.height);
      });
}

// Follows the steps of registerHarris for one side: query the buffer size, allocate, do one
// checked run, then time. No difference is reported, as there is no reference output.
void registerSuppression(int ksize, int w, Resolution r) {
  const std::string name =
      "line_suppression_8u_k" + std::to_string(ksize) + "_w" + std::to_string(w);
  const int32_t mask = ksize == 5 ? MaskSize5x5 : MaskSize3x3;
  registerSide("harris", name, r, "oxv", [=](benchmark::State& state) {
    const cv::Mat& src = graySource<uint8_t>(r, k32fScale);
    int32_t bytes = 0;
    if (failed(state, oxviLineSuppressionGetBufferSize(imageSize(src), mask, w, DataType8u, 1, &bytes),
               "GetBufferSize"))
      return;
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    cv::Mat dst = makeDestination(r.width, r.height, CV_8U);
    // The same image is passed for both source arguments; the output is an 8u plane of equal size.
    auto run = [&]() -> StatusCode {
      return oxviLineSuppression_8u_C1R(src.ptr<uint8_t>(), stepOf(src), src.ptr<uint8_t>(),
                                        stepOf(src), dst.ptr<uint8_t>(), stepOf(dst),
                                        imageSize(src), DerivativeFilterSobel, mask, w, 8.0f,
                                        BorderReplicate, 0, buffer.data());
    };
    if (failed(state, run(), name.c_str())) return;
    timeLoop(state, run);
    setPixels(state, int64_t(r.width) * r.height);
  });
}

// Initialising this constant performs the registrations as a side effect, so nothing has to call
// into the file. Two kernels times three windows give six combinations per resolution, each with
// two Harris pairs and one suppression entry.
const bool kRegistered = [] {
  for (Resolution r : kResolutions)
    for (int ksize : {3, 5})
      for (int w : {3, 5, 7}) {
        registerHarris<uint8_t>(ksize, w, r);
        registerHarris<float>(ksize, w, r);
        registerSuppression(ksize, w, r);
      }
  return true;
}();

}  // namespace
}  // namespace oxvbench
