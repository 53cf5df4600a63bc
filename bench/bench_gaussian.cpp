// Gaussian filter with a mirrored border against cv::GaussianBlur with the
// same kernel size, sigma and border (BORDER_REFLECT_101).  The filter spec and the
// work buffer are made once per case, as a caller filtering many images would.
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

constexpr BorderType kBorder = BorderMirror;

// Picks the library entry from the element type and channel count at compile time, so the timed
// call carries no runtime dispatch.
template <class T, int CH>
StatusCode gaussian(const T* src, int srcStep, T* dst, int dstStep, ImageSize roi, const T* value,
                    const FilterGaussianSpec* spec, uint8_t* buffer) {
// The arguments are pasted into the entry's name: (8u, C1) gives oxviFilterGaussian_8u_C1R. The
// expansion ends without a semicolon, so the one written at each use closes the statement and the
// next else still binds.
#define OXV_GAUSSIAN_CALL(t, c)                                                                           \
  return oxviFilterGaussian_##t##_##c##R(src, srcStep, dst, dstStep, roi, kBorder, value, spec, buffer)
  if constexpr (std::is_same_v<T, uint8_t> && CH == 1) OXV_GAUSSIAN_CALL(8u, C1);
  else if constexpr (std::is_same_v<T, uint8_t> && CH == 3) OXV_GAUSSIAN_CALL(8u, C3);
  else if constexpr (std::is_same_v<T, uint16_t> && CH == 1) OXV_GAUSSIAN_CALL(16u, C1);
  else if constexpr (std::is_same_v<T, float> && CH == 1) OXV_GAUSSIAN_CALL(32f, C1);
  else {
    // The condition depends on T and CH, so an unlisted combination fails to compile instead of
    // falling through to the 32f C3 entry.
    static_assert(std::is_same_v<T, float> && CH == 3);
    OXV_GAUSSIAN_CALL(32f, C3);
  }
#undef OXV_GAUSSIAN_CALL
}

template <class T, int CH>
void registerGaussian() {
  std::vector<Resolution> resolutions(std::begin(kResolutions), std::end(kResolutions));
  // Only the 8u cases add the wide resolution, hence the copy of the shared list into a vector
  // that can grow.
  if (std::is_same_v<T, uint8_t>) resolutions.push_back(kWideResolution);
  for (Resolution r : resolutions) {
    for (int k : {3, 5, 7, 11, 21}) {
      const std::string name = std::string(Elem<T>::name) + "_" + channelName(CH) + "_k" + std::to_string(k);
      const int type = CV_MAKETYPE(Elem<T>::depth, CH);
      const float sigma = static_cast<float>(gaussianSigma(k));
      const int64_t pixels = int64_t(r.width) * r.height;
      // Captured by value, so the callable stays valid after this loop iteration. The check and
      // OpenCV's own timing share it.
      auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
        cv::GaussianBlur(src, dst, cv::Size(k, k), sigma, sigma, cvBorder(kBorder));
      };
      const std::string key = name + "/" + resolutionName(r);
      registerPair(
          "gaussian", name, r,
          [=](benchmark::State& state) {
            const cv::Mat& src = sourceImage<T>(r.width, r.height, CH);
            cv::Mat dst = makeDestination(r.width, r.height, type);
            const ImageSize roi{r.width, r.height};
            int specSize = 0, bufferSize = 0;
            if (failed(state, oxviFilterGaussianGetBufferSize(roi, k, Elem<T>::dataType, CH, &specSize, &bufferSize),
                       "oxviFilterGaussianGetBufferSize"))
              return;
            // Both sizes come from the query above. run holds a raw pointer into specBytes, so
            // that vector must outlive it and never be resized.
            std::vector<uint8_t> specBytes(specSize), buffer(bufferSize);
            auto* spec = reinterpret_cast<FilterGaussianSpec*>(specBytes.data());
            // Must succeed before the first run, since it prepares the spec. It uses the same work
            // buffer as the filter.
            if (failed(state,
                       oxviFilterGaussianInit(roi, k, sigma, kBorder, Elem<T>::dataType, CH, spec, buffer.data()),
                       "oxviFilterGaussianInit"))
              return;
            // Three zeros are enough for one or three channels.
            const T value[3] = {};
            auto run = [&] {
              return gaussian<T, CH>(src.ptr<T>(), stepOf(src), dst.ptr<T>(), stepOf(dst), roi, value, spec,
                                     buffer.data());
            };
            timeChecked(state, "oxviFilterGaussian", run, key, runCv, src, dst, pixels);
          },
          cvSide<T>(r, CH, type, runCv, pixels));
    }
  }
}

[[maybe_unused]] const bool registered = [] {
  // Each pair needs its own branch in gaussian().
  registerGaussian<uint8_t, 1>();
  registerGaussian<uint8_t, 3>();
  registerGaussian<uint16_t, 1>();
  registerGaussian<float, 1>();
  registerGaussian<float, 3>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
