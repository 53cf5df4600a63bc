// Flat dilation and erosion of 8u images with a replicated border against
// cv::dilate and cv::erode with the same mask bytes, anchor and border
// (BORDER_REPLICATE).  A spec and a work buffer are made once per case,
// as a caller filtering many images would.
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

struct MaskCase {
  const char* name;
  int w, h;
  std::vector<uint8_t> bytes;
};

std::vector<MaskCase> maskCases() {
  auto full = [](const char* name, int w, int h) {
    return MaskCase{name, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 1)};
  };
  return {full("3x3", 3, 3),   full("5x5", 5, 5),   full("15x15", 15, 15),
          full("1x15", 1, 15), full("15x1", 15, 1), MaskCase{"cross3", 3, 3, {0, 1, 0, 1, 1, 1, 0, 1, 0}}};
}

using GetSizeFn = StatusCode (*)(ImageSize, ImageSize, int32_t*, int32_t*);

template <int CH>
StatusCode run(bool dilate, const uint8_t* s, int ss, uint8_t* d, int ds, ImageSize roi,
               const MorphologyBorderSpec* spec, uint8_t* buffer) {
  const uint8_t value[4] = {};
  if constexpr (CH == 1)
    return dilate ? oxviDilateBorder_8u_C1R(s, ss, d, ds, roi, BorderReplicate, 0, spec, buffer)
                  : oxviErodeBorder_8u_C1R(s, ss, d, ds, roi, BorderReplicate, 0, spec, buffer);
  else if constexpr (CH == 3)
    return dilate ? oxviDilateBorder_8u_C3R(s, ss, d, ds, roi, BorderReplicate, value, spec, buffer)
                  : oxviErodeBorder_8u_C3R(s, ss, d, ds, roi, BorderReplicate, value, spec, buffer);
  else
    return dilate ? oxviDilateBorder_8u_C4R(s, ss, d, ds, roi, BorderReplicate, value, spec, buffer)
                  : oxviErodeBorder_8u_C4R(s, ss, d, ds, roi, BorderReplicate, value, spec, buffer);
}

template <int CH>
void registerMorphology() {
  const GetSizeFn getSize = CH == 1   ? oxviMorphologyBorderGetSize_8u_C1R
                            : CH == 3 ? oxviMorphologyBorderGetSize_8u_C3R
                                      : oxviMorphologyBorderGetSize_8u_C4R;
  for (Resolution r : kResolutions)
    for (const MaskCase& m : maskCases())
      for (const bool dilate : {true, false}) {
        const std::string name = std::string(dilate ? "dilate" : "erode") + "_8u_" + channelName(CH) + "_" + m.name;
        const int type = CV_8UC(CH);
        const int64_t pixels = int64_t(r.width) * r.height;
        // A copy of its own: the mask list is gone by the time the cases run.
        const cv::Mat kernel = cv::Mat(m.h, m.w, CV_8U, const_cast<uint8_t*>(m.bytes.data())).clone();
        const cv::Point anchor((m.w - 1) / 2, (m.h - 1) / 2);
        auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
          if (dilate)
            cv::dilate(src, dst, kernel, anchor, 1, cv::BORDER_REPLICATE);
          else
            cv::erode(src, dst, kernel, anchor, 1, cv::BORDER_REPLICATE);
        };
        const std::string key = name + "/" + resolutionName(r);
        registerPair(
            "morphology", name, r,
            [=](benchmark::State& state) {
              const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, CH);
              cv::Mat dst = makeDestination(r.width, r.height, type);
              const ImageSize roi{r.width, r.height};
              const ImageSize maskSize{m.w, m.h};
              int specSize = 0, bufferSize = 0;
              if (failed(state, getSize(roi, maskSize, &specSize, &bufferSize), "oxviMorphologyBorderGetSize")) return;
              std::vector<uint8_t> specBytes(specSize), buffer(bufferSize);
              auto* spec = reinterpret_cast<MorphologyBorderSpec*>(specBytes.data());
              if (failed(state, oxviMorphologyBorderInit_8u_C1R(roi, m.bytes.data(), maskSize, spec, buffer.data()),
                         "oxviMorphologyBorderInit"))
                return;
              auto call = [&] {
                return run<CH>(dilate, src.ptr<uint8_t>(), stepOf(src), dst.ptr<uint8_t>(), stepOf(dst), roi, spec,
                               buffer.data());
              };
              if (failed(state, call(), dilate ? "oxviDilateBorder" : "oxviErodeBorder")) return;
              reportDiff(state, cachedDiff(key, [&] {
                           cv::Mat ref;
                           runCv(src, ref);
                           return maxAbsDiff(dst, ref);
                         }));
              timeLoop(state, call);
              setPixels(state, pixels);
            },
            [=](benchmark::State& state) {
              const cv::Mat& src = sourceImage<uint8_t>(r.width, r.height, CH);
              cv::Mat dst = makeDestination(r.width, r.height, type);
              timeLoop(state, [&] { runCv(src, dst); });
              setPixels(state, pixels);
            });
      }
}

[[maybe_unused]] const bool registered = [] {
  registerMorphology<1>();
  registerMorphology<3>();
  registerMorphology<4>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
