// Eigenvalue maps (oxviEigenValsVecsBorder, oxviMinEigenValBorder; Sobel,
// mirrored border) against cv::cornerEigenValsAndVecs and
// cv::cornerMinEigenVal (BORDER_REFLECT_101), 8u and 32f sources, apertures
// 3 and 5 (the minimum: 3), blocks 3 and 5.  maxdiff is the largest
// difference of the eigenvalues after OpenCV's are brought to this library's
// scale (x255 for 8u, /255 for 32f), relative to the largest eigenvalue,
// over the pixels that are not degenerate (which this library sets to 0).
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// The 8u test image, and for 32f the same values as floats (the maps' scale
// is made for values of the 8u range: a 32f image of 0 .. 1 would be
// degenerate almost everywhere).
constexpr double k32fScale = 1.0;

template <class T>
void registerEigen(bool vecs, int aperture, int block, Resolution r) {
  const std::string name = std::string(vecs ? "eigen_vals_vecs_" : "min_eigen_") + Elem<T>::name +
                           "_a" + std::to_string(aperture) + "_b" + std::to_string(block);
  const int fields = vecs ? 6 : 1;
  const double toOurs = std::is_same_v<T, uint8_t> ? 255.0 : 1.0 / 255.0;
  registerPair(
      "feature", name, r,
      [=](benchmark::State& state) {
        const cv::Mat& src = graySource<T>(r, k32fScale);
        int32_t bytes = 0;
        const StatusCode q =
            std::is_same_v<T, uint8_t>
                ? oxviEigenValsVecsGetBufferSize_8u32f_C1R(imageSize(src), aperture, block, &bytes)
                : oxviEigenValsVecsGetBufferSize_32f_C1R(imageSize(src), aperture, block, &bytes);
        if (failed(state, q, "GetBufferSize")) return;
        std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
        cv::Mat dst = makeDestination(r.width * fields, r.height, CV_32F);
        auto run = [&]() -> StatusCode {
          const auto* p = src.ptr<T>();
          float* d = dst.ptr<float>();
          if constexpr (std::is_same_v<T, uint8_t>) {
            return vecs ? oxviEigenValsVecsBorder_8u32f_C1R(p, stepOf(src), d, stepOf(dst), imageSize(src), 2,
                                                            aperture, block, BorderMirror, 0, buffer.data())
                        : oxviMinEigenValBorder_8u32f_C1R(p, stepOf(src), d, stepOf(dst), imageSize(src), 2,
                                                          aperture, block, BorderMirror, 0, buffer.data());
          } else {
            return vecs ? oxviEigenValsVecsBorder_32f_C1R(p, stepOf(src), d, stepOf(dst), imageSize(src), 2,
                                                          aperture, block, BorderMirror, 0, buffer.data())
                        : oxviMinEigenValBorder_32f_C1R(p, stepOf(src), d, stepOf(dst), imageSize(src), 2,
                                                        aperture, block, BorderMirror, 0, buffer.data());
          }
        };
        if (failed(state, run(), name.c_str())) return;
        reportDiff(state, cachedDiff(name + resolutionName(r), [&] {
                     cv::Mat ref;
                     if (vecs)
                       cv::cornerEigenValsAndVecs(src, ref, block, aperture, cv::BORDER_REFLECT_101);
                     else
                       cv::cornerMinEigenVal(src, ref, block, aperture, cv::BORDER_REFLECT_101);
                     double largest = 0, diff = 0;
                     for (int y = 0; y < r.height; ++y)
                       for (int x = 0; x < r.width; ++x)
                         for (int k = 0; k < (vecs ? 2 : 1); ++k) {
                           const float* mine = dst.ptr<float>(y) + fields * x;
                           // Degenerate pixels hold zeros by definition.
                           if (vecs && mine[0] == 0.0f && mine[1] == 0.0f) continue;
                           const double o = mine[k];
                           const double c = toOurs * ref.ptr<float>(y)[fields * x + k];
                           largest = std::max(largest, std::fabs(o));
                           diff = std::max(diff, std::fabs(o - c));
                         }
                     return largest > 0 ? diff / largest : diff;
                   }));
        timeLoop(state, run);
        setPixels(state, int64_t(r.width) * r.height);
      },
      [=](benchmark::State& state) {
        const cv::Mat& src = graySource<T>(r, k32fScale);
        cv::Mat dst(r.height, r.width, CV_32FC(fields));  // pages mapped by the first run
        timeLoop(state, [&] {
          if (vecs)
            cv::cornerEigenValsAndVecs(src, dst, block, aperture, cv::BORDER_REFLECT_101);
          else
            cv::cornerMinEigenVal(src, dst, block, aperture, cv::BORDER_REFLECT_101);
        });
        setPixels(state, int64_t(r.width) * r.height);
      });
}

const bool kRegistered = [] {
  for (Resolution r : kResolutions)
    for (int block : {3, 5}) {
      for (int aperture : {3, 5}) {
        registerEigen<uint8_t>(true, aperture, block, r);
        registerEigen<float>(true, aperture, block, r);
      }
      registerEigen<uint8_t>(false, 3, block, r);
      registerEigen<float>(false, 3, block, r);
    }
  return true;
}();

}  // namespace
}  // namespace oxvbench
