// Opening, closing, top-hat, black-hat and gradient with a replicated border
// against cv::morphologyEx with the same (point-symmetric) mask and border:
// 8u and 32f with one, three and four channels, 16u one channel; full 3x3,
// 5x5 and 15x15 and the 3x3 cross; 1920x1080 and 3840x2160.  The record and
// the work buffer are made once per case.
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>
#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// The enumerators serve as indices into kKindNames, kCvOps and the fns table inside Adv::run, so
// the four orders have to match. kTophat is 2, for example, and selects "tophat", cv::MORPH_TOPHAT
// and the oxviMorphTophatBorder export; inserting a kind in one place alone would time one
// operation against another.
enum Kind { kOpen, kClose, kTophat, kBlackhat, kGradient };
const char* kKindNames[] = {"open", "close", "tophat", "blackhat", "gradient"};
const int kCvOps[] = {cv::MORPH_OPEN, cv::MORPH_CLOSE, cv::MORPH_TOPHAT, cv::MORPH_BLACKHAT, cv::MORPH_GRADIENT};

using GetSizeFn = StatusCode (*)(ImageSize, ImageSize, int32_t*, int32_t*);
using InitFn = StatusCode (*)(ImageSize, const uint8_t*, ImageSize, MorphAdvSpec*, uint8_t*);

// Left undefined on purpose of dispatch: a type and channel count without a specialisation below
// stops the build instead of picking a wrong export.
template <class T, int CH>
struct Adv;
// VALUE is the type of the export's border value and ARG the expression passed for it: a scalar
// for one channel, a pointer to per-channel values for three or four. The four zeros cover both
// multi-channel layouts, and the cast to void keeps the scalar expansions, which do not use the
// array, free of an unused-variable warning.
#define OXV_BENCH_ADV(T, CH, sfx, VALUE, ARG)                                                      \
  template <>                                                                                      \
  struct Adv<T, CH> {                                                                              \
    static constexpr GetSizeFn getSize = oxviMorphAdvGetSize_##sfx;                                \
    static constexpr InitFn init = oxviMorphAdvInit_##sfx;                                         \
    static StatusCode run(Kind k, const T* s, int ss, T* d, int ds, ImageSize roi, const MorphAdvSpec* spec, \
                          uint8_t* buf) {                                                          \
      using Fn = StatusCode (*)(const T*, int32_t, T*, int32_t, ImageSize, BorderType, VALUE,       \
                                const MorphAdvSpec*, uint8_t*);                                    \
      static const Fn fns[] = {oxviMorphOpenBorder_##sfx, oxviMorphCloseBorder_##sfx,              \
                               oxviMorphTophatBorder_##sfx, oxviMorphBlackhatBorder_##sfx,         \
                               oxviMorphGradientBorder_##sfx};                                     \
      static const T zeros[4] = {};                                                                \
      (void)zeros;                                                                                 \
      return fns[k](s, ss, d, ds, roi, BorderReplicate, ARG, spec, buf);                           \
    }                                                                                              \
  };
// The suffix is pasted onto each export name, so this line binds Adv<uint8_t, 1> to
// oxviMorphAdvGetSize_8u_C1R, oxviMorphAdvInit_8u_C1R and the five 8u_C1R operations. The type,
// channel count and suffix must agree.
OXV_BENCH_ADV(uint8_t, 1, 8u_C1R, uint8_t, uint8_t{})
OXV_BENCH_ADV(uint8_t, 3, 8u_C3R, const uint8_t*, zeros)
OXV_BENCH_ADV(uint8_t, 4, 8u_C4R, const uint8_t*, zeros)
OXV_BENCH_ADV(uint16_t, 1, 16u_C1R, uint16_t, uint16_t{})
OXV_BENCH_ADV(float, 1, 32f_C1R, float, 0.0f)
OXV_BENCH_ADV(float, 3, 32f_C3R, const float*, zeros)
OXV_BENCH_ADV(float, 4, 32f_C4R, const float*, zeros)
#undef OXV_BENCH_ADV

template <class T, int CH>
void registerComposites() {
  // Local to this function, while the registered lambdas run later from main; whatever a case
  // needs from a mask is therefore copied out of the list below.
  const std::vector<MaskCase> masks = {
      full("3x3", 3, 3),
      full("5x5", 5, 5),
      {"cross3", 3, 3, {0, 1, 0, 1, 1, 1, 0, 1, 0}},
      full("15x15", 15, 15),
  };
  for (Resolution r : kResolutions) {
    // Skips the entries of the shared resolution list that are narrower than 1920 pixels.
    if (r.width < 1920) continue;
    for (const MaskCase& m : masks)
      for (Kind k : {kOpen, kClose, kTophat, kBlackhat, kGradient}) {
        const std::string name = std::string(kKindNames[k]) + "_" + Elem<T>::name + "_" + channelName(CH) + "_" + m.name;
        const int type = CV_MAKETYPE(Elem<T>::depth, CH);
        const int64_t pixels = int64_t(r.width) * r.height;
        // The Mat constructor merely wraps the mask bytes, so clone() is what gives the kernel
        // storage that outlives masks. The const_cast satisfies the constructor's signature;
        // nothing writes through it.
        const cv::Mat kernel = cv::Mat(m.h, m.w, CV_8U, const_cast<uint8_t*>(m.bytes.data())).clone();
        // Captures by value, which shares the reference-counted kernel. The same callable goes to
        // both sides of the pair, so the comparison and the OpenCV timing use identical arguments.
        // Anchor (-1, -1) means the kernel centre.
        auto runCv = [=](const cv::Mat& src, cv::Mat& dst) {
          cv::morphologyEx(src, dst, kCvOps[k], kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        };
        const std::vector<uint8_t> bytes = m.bytes;
        const ImageSize maskSize{m.w, m.h};
        // Includes the resolution because name alone is the same at each size, and the difference
        // found at one size does not describe another.
        const std::string key = name + "/" + resolutionName(r);
        registerPair(
            "morphcomposite", name, r,
            [=](benchmark::State& state) {
              const cv::Mat& src = sourceImage<T>(r.width, r.height, CH);
              cv::Mat dst = makeDestination(r.width, r.height, type);
              const ImageSize roi{r.width, r.height};
              int32_t specSize = 0, bufferSize = 0;
              // The sizes depend on both the image and the mask, so this query has to come before
              // the allocations; a failure ends the case.
              if (failed(state, Adv<T, CH>::getSize(roi, maskSize, &specSize, &bufferSize), "oxviMorphAdvGetSize"))
                return;
              std::vector<uint8_t> specBytes(specSize), buffer(bufferSize);
              // Points into specBytes, which must stay alive and keep its size until timing ends.
              auto* spec = reinterpret_cast<MorphAdvSpec*>(specBytes.data());
              if (failed(state, Adv<T, CH>::init(roi, bytes.data(), maskSize, spec, buffer.data()), "oxviMorphAdvInit"))
                return;
              // Capturing by reference is enough here, since timeChecked uses the callable before
              // these locals go out of scope.
              auto call = [&] {
                return Adv<T, CH>::run(k, src.ptr<T>(), stepOf(src), dst.ptr<T>(), stepOf(dst), roi, spec,
                                       buffer.data());
              };
              timeChecked(state, kKindNames[k], call, key, runCv, src, dst, pixels);
            },
            cvSide<T>(r, CH, type, runCv, pixels));
      }
  }
}

// Initialising this constant runs the lambda during static initialisation, which puts the cases in
// place before main runs the benchmarks. Its value is not read, hence maybe_unused. A new type or
// channel count needs an Adv specialisation as well as a line here.
[[maybe_unused]] const bool registered = [] {
  registerComposites<uint8_t, 1>();
  registerComposites<uint8_t, 3>();
  registerComposites<uint8_t, 4>();
  registerComposites<uint16_t, 1>();
  registerComposites<float, 1>();
  registerComposites<float, 3>();
  registerComposites<float, 4>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
