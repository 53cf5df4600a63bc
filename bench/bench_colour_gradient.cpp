// Colour-to-gray gradient against the memory-bandwidth bound (one memcpy of
// the source bytes plus one of the destination bytes) and, for the 8u mean,
// against cv::transform with the weights (1/3, 1/3, 1/3).
#include <vector>

#include "bench_common.h"
#include "edge_calls.h"

namespace oxvbench {
namespace {

// The numbers 0, 1 and 2 are also what colourGradient receives as its norm, so the order here must
// match its meaning. Anything but 0 or 1 is labelled l2.
const char* normName(int norm) { return norm == 0 ? "inf" : norm == 1 ? "l1" : "l2"; }

template <class T>
void registerColourGradient() {
  for (Resolution r : kResolutions) {
    for (int norm = 0; norm < 3; ++norm) {
      const std::string name = std::string(Elem<T>::name) + "_" + normName(norm);
      const int64_t pixels = int64_t(r.width) * r.height;
      const int dstType = CV_MAKETYPE(Elem<T>::depth, 1);
      auto oxv = [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<T>(r.width, r.height, 3);
        cv::Mat dst = makeDestination(r.width, r.height, dstType);
        auto run = [&] {
          return edgecall::colourGradient(src.ptr<T>(), stepOf(src), dst.ptr<T>(), stepOf(dst),
                                          {r.width, r.height}, norm);
        };
        if (failed(state, run(), "oxviGradientColorToGray")) return;
        // The other norms and types have no OpenCV counterpart here and report no maxdiff. This is
        // a plain if, so the body is compiled for every T and has to stay valid for all three.
        if (std::is_same_v<T, uint8_t> && norm == 1)
          reportDiff(state, cachedDiff(name + resolutionName(r), [&] {
                       cv::Mat ref;
                       // A matrix of one row and three columns turns three channels into one. A
                       // pixel (10, 20, 40) gives 70 / 3 = 23.33, stored as 23.
                       cv::transform(src, ref, cv::Matx13f(1.0f / 3, 1.0f / 3, 1.0f / 3));
                       return maxAbsDiff(dst, ref);
                     }));
        timeLoop(state, run);
        setPixels(state, pixels);
      };
      registerSide("colourgradient", name, r, "oxv", oxv);
      registerSide("colourgradient", name, r, "memcpy", [=](benchmark::State& state) {
        const cv::Mat& src = sourceImage<T>(r.width, r.height, 3);
        // The buffers match the real traffic: at 640x480 in 8u, a has 921600 bytes for three
        // channels and b has 307200 for one.
        std::vector<uint8_t> a(src.total() * src.elemSize()), b(pixels * sizeof(T));
        std::vector<uint8_t> c(b.size());
        timeLoop(state, [&] {
          std::memcpy(a.data(), src.data, a.size());
          std::memcpy(c.data(), b.data(), b.size());
        });
        // Counted in pixels and not bytes, so that the rate compares directly with the other
        // sides.
        setPixels(state, pixels);
      });
      if (std::is_same_v<T, uint8_t> && norm == 1)
        registerSide("colourgradient", name, r, "cv", [=](benchmark::State& state) {
          const cv::Mat& src = sourceImage<T>(r.width, r.height, 3);
          cv::Mat dst = makeDestination(r.width, r.height, dstType);
          timeLoop(state,
                   [&] { cv::transform(src, dst, cv::Matx13f(1.0f / 3, 1.0f / 3, 1.0f / 3)); });
          setPixels(state, pixels);
        });
    }
  }
}

// Three types, three norms and three resolutions give 27 cases with two sides each; the 8u l1 case
// adds an OpenCV side at each resolution.
const int kRegistered = [] {
  registerColourGradient<uint8_t>();
  registerColourGradient<uint16_t>();
  registerColourGradient<float>();
  return 0;
}();

}  // namespace
}  // namespace oxvbench
