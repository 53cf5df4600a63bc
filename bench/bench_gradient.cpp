// Gradient filters with border against OpenCV: the 32f Sobel x, negated x
// and y (3x3, 5x5) and Scharr x and y against cv::Sobel / cv::Scharr
// (CV_32F; negated x against scale -1), with a replicated border, and with
// every neighbour in memory (0xF0: the region inside an image two pixels
// larger on every side, which OpenCV reads around its region of interest).
// The work buffer is allocated once per case, as a caller filtering many
// images would.
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench_common.h"
#include "filter/gradient/gradient.h"

namespace oxvbench {
namespace {

using Entry32f = StatusCode (*)(const float*, int32_t, float*, int32_t, ImageSize, int32_t,
                                uint32_t, float, uint8_t*);

struct Derivative32f {
  const char* name;
  Entry32f entry;
  int mask;  // 33 or 55
  int dx, dy;
  double cvScale;
  bool scharr;
};

const Derivative32f kDerivatives32f[] = {
    {"sobelx_32f_k3", &oxv::gradient::sobelXBorder_32f_C1R, 33, 1, 0, 1.0, false},
    {"sobely_32f_k3", &oxv::gradient::sobelYBorder_32f_C1R, 33, 0, 1, 1.0, false},
    {"sobelnegx_32f_k3", &oxv::gradient::sobelNegXBorder_32f_C1R, 33, 1, 0, -1.0, false},
    {"sobelx_32f_k5", &oxv::gradient::sobelXBorder_32f_C1R, 55, 1, 0, 1.0, false},
    {"sobely_32f_k5", &oxv::gradient::sobelYBorder_32f_C1R, 55, 0, 1, 1.0, false},
    {"sobelnegx_32f_k5", &oxv::gradient::sobelNegXBorder_32f_C1R, 55, 1, 0, -1.0, false},
    {"scharrx_32f", &oxv::gradient::scharrXBorder_32f_C1R, 33, 1, 0, 1.0, true},
    {"scharry_32f", &oxv::gradient::scharrYBorder_32f_C1R, 33, 0, 1, 1.0, true},
};

constexpr int kMargin = 2;

void registerDerivatives32f() {
  for (Resolution r : kResolutions)
    for (const Derivative32f& d : kDerivatives32f)
      for (bool inMemory : {false, true}) {
        const std::string name = std::string(d.name) + (inMemory ? "_inmem" : "_replicate");
        const uint32_t border = inMemory ? BorderInMem : BorderReplicate;
        const int64_t pixels = int64_t(r.width) * r.height;
        // The source: the region itself, or the region inside a larger image.
        auto source = [=]() -> cv::Mat {
          if (!inMemory) return sourceImage<float>(r.width, r.height, 1);
          const cv::Mat& big = sourceImage<float>(r.width + 2 * kMargin, r.height + 2 * kMargin, 1);
          return big(cv::Rect(kMargin, kMargin, r.width, r.height));
        };
        auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
          if (d.scharr)
            cv::Scharr(src, dst, CV_32F, d.dx, d.dy, d.cvScale, 0.0, cv::BORDER_REPLICATE);
          else
            cv::Sobel(src, dst, CV_32F, d.dx, d.dy, d.mask == 55 ? 5 : 3, d.cvScale, 0.0,
                      cv::BORDER_REPLICATE);
        };
        const std::string key = name + "/" + resolutionName(r);
        registerPair(
            "gradient", name, r,
            [=](benchmark::State& state) {
              const cv::Mat src = source();
              cv::Mat dst = makeDestination(r.width, r.height, CV_32F);
              const ImageSize roi{r.width, r.height};
              int32_t bufferSize = 0;
              if (failed(state,
                         (d.scharr ? oxv::gradient::scharrBorderGetBufferSize
                                   : oxv::gradient::derivBorderGetBufferSize)(
                             roi, d.mask, DataType32f, DataType32f, 1, &bufferSize),
                         "buffer size"))
                return;
              std::vector<uint8_t> buffer(static_cast<size_t>(bufferSize));
              auto run = [&] {
                return d.entry(src.ptr<float>(), stepOf(src), dst.ptr<float>(), stepOf(dst), roi,
                               d.mask, border, 0.0f, buffer.data());
              };
              if (failed(state, run(), d.name)) return;
              reportDiff(state, cachedDiff(key, [&] {
                           cv::Mat ref;
                           runCv(src, ref);
                           return maxAbsDiff(dst, ref);
                         }));
              timeLoop(state, run);
              setPixels(state, pixels);
            },
            [=](benchmark::State& state) {
              const cv::Mat src = source();
              cv::Mat dst = makeDestination(r.width, r.height, CV_32F);
              timeLoop(state, [&] { runCv(src, dst); });
              setPixels(state, pixels);
            });
      }
}

[[maybe_unused]] const bool registered = [] {
  registerDerivatives32f();
  return true;
}();

}  // namespace
}  // namespace oxvbench
