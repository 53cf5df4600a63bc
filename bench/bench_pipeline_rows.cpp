// Row-border pipeline, 32f and 8u16s, one and three channels: every row
// filtered with a 1×k kernel under a mirrored border, against cv::filter2D
// with the same 1×k kernel (8u16s: taps / divisor into CV_16S) and
// BORDER_REFLECT_101.
#include <opencv2/imgproc.hpp>

#include <type_traits>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Registers row-filter pairs for 32f and 8u16s with one and three channels. registerRows derives
// float weights and integer taps from one bell, sizes the work buffer, and times runRows, which
// picks the library call from the source type and channel count. Rows are written through pointers
// into dst, and runCv supplies both the reference for the check and the OpenCV side.
constexpr BorderType kBorder = BorderMirror;

// Both tap sets are passed in, but each instantiation reads one: fk for float, ik with divisor for
// 8u. The row pointers are float for a float source and int16_t otherwise.
template <class S, int C>
StatusCode runRows(const cv::Mat& src, std::vector<typename std::conditional_t<std::is_same_v<S, float>, float, int16_t>*>& rows,
                   ImageSize roi, const std::vector<float>& fk, const std::vector<int16_t>& ik, int k, int anchor,
                   int divisor, uint8_t* buffer) {
  // The branch has to be settled at compile time: rows.data() has a different type for each
  // source, so the calls of the other branch would not compile.
  if constexpr (std::is_same_v<S, float>) {
    // The three-channel call takes a pointer to one border value per channel, the one-channel call
    // a single value.
    const float border[3] = {0, 0, 0};
    if constexpr (C == 1)
      return oxviFilterRowBorderPipeline_32f_C1R(src.ptr<float>(), stepOf(src), rows.data(), roi, fk.data(), k,
                                                 anchor, kBorder, 0.0f, buffer);
    else
      return oxviFilterRowBorderPipeline_32f_C3R(src.ptr<float>(), stepOf(src), rows.data(), roi, fk.data(), k,
                                                 anchor, kBorder, border, buffer);
  } else {
    const uint8_t border[3] = {0, 0, 0};
    if constexpr (C == 1)
      return oxviFilterRowBorderPipeline_8u16s_C1R(src.ptr<uint8_t>(), stepOf(src), rows.data(), roi, ik.data(), k,
                                                   anchor, kBorder, 0, divisor, buffer);
    else
      return oxviFilterRowBorderPipeline_8u16s_C3R(src.ptr<uint8_t>(), stepOf(src), rows.data(), roi, ik.data(), k,
                                                   anchor, kBorder, border, divisor, buffer);
  }
}

template <class S, int C>
void registerRows(const char* type) {
  using D = std::conditional_t<std::is_same_v<S, float>, float, int16_t>;
  constexpr bool kFloat = std::is_same_v<S, float>;
  for (Resolution r : kResolutions) {
    for (int k : {3, 5, 7, 15}) {
      const std::string name = std::string(type) + "_C" + std::to_string(C) + "_k" + std::to_string(k);
      const std::vector<int16_t> taps = bellTaps(k);
      const int divisor = tapSum(taps);
      std::vector<float> fk(k);
      // The weights sum to about 1, so the float calls need no divisor.
      for (int i = 0; i < k; ++i) fk[i] = static_cast<float>(taps[i]) / static_cast<float>(divisor);
      const int anchor = k / 2;
      cv::Mat kernel(1, k, CV_32F);
      // OpenCV gets these same floats for both source types, while the 8u16s library call works
      // from the integer taps and divisor.
      for (int i = 0; i < k; ++i) kernel.at<float>(i) = fk[i];
      const int64_t pixels = int64_t(r.width) * r.height;
      const int dstType = kFloat ? CV_MAKETYPE(CV_32F, C) : CV_MAKETYPE(CV_16S, C);
      auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
        cv::filter2D(src, dst, kFloat ? CV_32F : CV_16S, kernel, cv::Point(anchor, 0), 0, cvBorder(kBorder));
      };
      // The prefix keeps these keys apart from those of other groups with the same case name.
      const std::string key = "pipeline/" + name + "/" + resolutionName(r);
      registerPair(
          "pipeline", name, r,
          [=](benchmark::State& state) {
            const cv::Mat& src = sourceImage<S>(r.width, r.height, C);
            cv::Mat dst = makeDestination(r.width, r.height, dstType);
            const ImageSize roi{r.width, r.height};
            // D must match the depth in dstType, since dst.ptr<D> only reinterprets the row's
            // bytes: float with CV_32F, int16_t with CV_16S.
            std::vector<D*> rows(r.height);
            for (int y = 0; y < r.height; ++y) rows[y] = dst.ptr<D>(y);
            int bufferSize = 0;
            // Plain conditionals are enough here, unlike in runRows: the four size functions take
            // the same arguments, so all of them compile for every S and C.
            const StatusCode sized =
                kFloat ? (C == 1 ? oxviFilterRowBorderPipelineGetBufferSize_32f_C1R(roi, k, &bufferSize)
                                 : oxviFilterRowBorderPipelineGetBufferSize_32f_C3R(roi, k, &bufferSize))
                       : (C == 1 ? oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R(roi, k, &bufferSize)
                                 : oxviFilterRowBorderPipelineGetBufferSize_8u16s_C3R(roi, k, &bufferSize));
            if (failed(state, sized, "oxviFilterRowBorderPipelineGetBufferSize")) return;
            std::vector<uint8_t> buffer(bufferSize);
            auto run = [&] { return runRows<S, C>(src, rows, roi, fk, taps, k, anchor, divisor, buffer.data()); };
            timeChecked(state, "oxviFilterRowBorderPipeline", run, key, runCv, src, dst, pixels);
          },
          cvSide<S>(r, C, dstType, runCv, pixels));
    }
  }
}

// Four instantiations with four kernel lengths give 16 pairs per resolution.
[[maybe_unused]] const bool registered = [] {
  registerRows<float, 1>("32f");
  registerRows<float, 3>("32f");
  registerRows<uint8_t, 1>("8u16s");
  registerRows<uint8_t, 3>("8u16s");
  return true;
}();

}  // namespace
}  // namespace oxvbench
