// Separable filter, k×k, one channel, mirrored border, against
// cv::sepFilter2D with the same row and column kernels and BORDER_REFLECT_101.
// The 8u and 16s cases use 16-bit taps with their sum as divisor (each pass
// divides by it, so the kernel OpenCV gets is taps / sum in both directions);
// the 32f case uses those normalised taps as floats.
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Times the separable filter for three element types and five kernel sizes against
// cv::sepFilter2D. For each case one set of integer taps is the origin of both kernels, so the two
// sides compute the same filter. The oxv side queries the spec and work buffer sizes, initialises
// the spec and then hands its run, together with the OpenCV call, to timeChecked. The border
// constant is shared by both sides, so changing it here changes them together.
constexpr BorderType kBorder = BorderMirror;

// Picks the library function from T at compile time. Types other than uint8_t and int16_t fall to
// the 32f function, where a pointer that is not float fails to compile.
template <class T>
StatusCode separable(const T* src, int srcStep, T* dst, int dstStep, ImageSize roi, const FilterSeparableSpec* spec,
                     uint8_t* buffer) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return oxviFilterSeparable_8u_C1R(src, srcStep, dst, dstStep, roi, kBorder, 0, spec, buffer);
  else if constexpr (std::is_same_v<T, int16_t>)
    return oxviFilterSeparable_16s_C1R(src, srcStep, dst, dstStep, roi, kBorder, 0, spec, buffer);
  else
    return oxviFilterSeparable_32f_C1R(src, srcStep, dst, dstStep, roi, kBorder, 0.0f, spec, buffer);
}

template <class T>
void registerSeparable() {
  constexpr bool kFloat = std::is_same_v<T, float>;
  // The type of the taps, not of the image: 8u and 16s images both use 16-bit taps. The two size
  // queries and the choice of init function have to agree on it.
  constexpr DataType kernelType = kFloat ? DataType32f : DataType16s;
  std::vector<Resolution> resolutions(std::begin(kResolutions), std::end(kResolutions));
  // A plain if is enough, since push_back compiles for any T; the wide size is added for 8u alone.
  if (std::is_same_v<T, uint8_t>) resolutions.push_back(kWideResolution);
  for (Resolution r : resolutions) {
    for (int k : {3, 5, 7, 15, 31}) {
      const std::string name = std::string(Elem<T>::name) + "_C1_k" + std::to_string(k);
      const int type = CV_MAKETYPE(Elem<T>::depth, 1);
      const std::vector<int16_t> taps = bellTaps(k);
      const int divisor = tapSum(taps);
      cv::Mat kernel(1, k, CV_32F);
      // Scales the taps to a sum of one, up to rounding. Taps of 1, 2, 1 would have the divisor 4
      // and become 0.25, 0.5, 0.25.
      for (int i = 0; i < k; ++i) kernel.at<float>(i) = static_cast<float>(taps[i]) / static_cast<float>(divisor);
      const int64_t pixels = int64_t(r.width) * r.height;
      // Used for the OpenCV side and for the check on the oxv side. The captured kernel is a Mat
      // header that shares its data with the original, which is not written after this point.
      auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
        cv::sepFilter2D(src, dst, Elem<T>::depth, kernel, kernel, cv::Point(-1, -1), 0, cvBorder(kBorder));
      };
      const std::string key = name + "/" + resolutionName(r);
      registerPair(
          "separable", name, r,
          [=](benchmark::State& state) {
            const cv::Mat& src = sourceImage<T>(r.width, r.height, 1);
            cv::Mat dst = makeDestination(r.width, r.height, type);
            const ImageSize roi{r.width, r.height}, ksize{k, k};
            int specSize = 0, bufferSize = 0;
            // The || stops at the first failure, so the buffer query is skipped when the spec
            // query has failed.
            if (failed(state, oxviFilterSeparableGetSpecSize(ksize, kernelType, 1, &specSize),
                       "oxviFilterSeparableGetSpecSize") ||
                failed(state,
                       oxviFilterSeparableGetBufferSize(roi, ksize, Elem<T>::dataType, kernelType, 1, &bufferSize),
                       "oxviFilterSeparableGetBufferSize"))
              return;
            // These vectors own the spec and the work buffer. They are allocated once per case,
            // outside the timed call, and outlive it.
            std::vector<uint8_t> specBytes(specSize), buffer(bufferSize);
            auto* spec = reinterpret_cast<FilterSeparableSpec*>(specBytes.data());
            StatusCode init;
            // The float init reads the normalised taps straight from the Mat that OpenCV uses and
            // takes no divisor. The 16s init gets the raw taps and divides by their sum. In both,
            // the same taps serve as row and column kernel.
            if constexpr (kFloat) {
              const float* f = kernel.ptr<float>();
              init = oxviFilterSeparableInit_32f(f, f, ksize, Elem<T>::dataType, 1, spec);
            } else {
              init = oxviFilterSeparableInit_16s(taps.data(), taps.data(), ksize, divisor, 0, Elem<T>::dataType, 1,
                                                 spec);
            }
            if (failed(state, init, "oxviFilterSeparableInit")) return;
            auto run = [&] {
              return separable<T>(src.ptr<T>(), stepOf(src), dst.ptr<T>(), stepOf(dst), roi, spec, buffer.data());
            };
            timeChecked(state, "oxviFilterSeparable", run, key, runCv, src, dst, pixels);
          },
          cvSide<T>(r, 1, type, runCv, pixels));
    }
  }
}

[[maybe_unused]] const bool registered = [] {
  registerSeparable<uint8_t>();
  registerSeparable<int16_t>();
  registerSeparable<float>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
