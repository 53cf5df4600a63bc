// Statistics: the masked norms of an image, of a difference and relative
// (oxviNorm, oxviNormDiff, oxviNormRel; Inf, L1, L2; one channel) against
// cv::norm(src, type, mask), cv::norm(src1, src2, type, mask) and
// type | NORM_RELATIVE with the same mask.  Masks are either all set or half
// of their bytes zero at random.
#include <opencv2/core.hpp>

#include <cmath>
#include <string>

#include "bench_common.h"
#include "statistics_calls.h"

namespace oxvbench {
namespace {

// Registers a pair of timed cases for each mix of element type, norm family, norm kind, mask and
// image size. Initializing the static registered calls registerType, which walks the combinations,
// and registerNorm then hands registerPair two closures per resolution. Both closures fetch the
// same images and mask. The library's closure first makes one untimed call, compares its result
// with cvNorm and only then enters the timed loop.
constexpr Resolution kNormResolutions[] = {{640, 480}, {1920, 1080}};

using statcall::Family;
using Kind = statcall::Norm;

const char* familyName(Family f) {
  return f == Family::Norm ? "norm" : f == Family::Diff ? "normdiff" : "normrel";
}
const char* kindName(Kind k) { return k == Kind::Inf ? "inf" : k == Kind::L1 ? "l1" : "l2"; }
int cvKind(Kind k) { return k == Kind::Inf ? cv::NORM_INF : k == Kind::L1 ? cv::NORM_L1 : cv::NORM_L2; }

// The second operand: another image of the same kind (another noise seed).
template <class T>
const cv::Mat& secondImage(int width, int height) {
  // Each T has its own static image, and only the latest size is kept. A call with another size
  // assigns to the same Mat, so a reference returned earlier then shows the new image.
  static cv::Mat image;
  if (image.empty() || image.cols != width || image.rows != height)
    image = makeImage<T>(width, height, 1, 777);
  return image;
}

double cvNorm(Family f, Kind k, const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
  switch (f) {
    case Family::Norm: return cv::norm(a, cvKind(k), mask);
    case Family::Diff: return cv::norm(a, b, cvKind(k), mask);
    // This case serves Family::Rel: NORM_RELATIVE divides the norm of a - b by the norm of b, so
    // the order of the operands matters here.
    default: return cv::norm(a, b, cvKind(k) | cv::NORM_RELATIVE, mask);
  }
}

template <class T>
void registerNorm(Family f, Kind k, bool half) {
  for (Resolution r : kNormResolutions) {
    const std::string name = std::string(familyName(f)) + "_" + kindName(k) + "_" +
                             Elem<T>::name + "_C1MR" + (half ? "_half" : "_full");
    // The cast comes before the multiplication, so the product is formed in 64 bits.
    const int64_t pixels = int64_t(r.width) * r.height;
    const std::string key = name + "/" + resolutionName(r);
    registerPair(
        "statistics", name, r,
        [=](benchmark::State& state) {
          const cv::Mat& a = sourceImage<T>(r.width, r.height, 1);
          const cv::Mat& b = secondImage<T>(r.width, r.height);
          const cv::Mat& mask = maskImage(r.width, r.height, half);
          double out = 0.0;
          auto run = [&] {
            return statcall::callNorm(f, k, false, a.ptr<T>(), stepOf(a), b.ptr<T>(), stepOf(b),
                                      mask.ptr<uint8_t>(), stepOf(mask), imageSize(a), 1, &out);
          };
          if (failed(state, run(), "oxviNorm")) return;
          // out already holds the library's result, because run() was called in the check above.
          reportDiff(state, cachedDiff(key, [&] { return std::fabs(out - cvNorm(f, k, a, b, mask)); }));
          timeLoop(state, [&] {
            run();
            benchmark::DoNotOptimize(out);
          });
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const cv::Mat& a = sourceImage<T>(r.width, r.height, 1);
          const cv::Mat& b = secondImage<T>(r.width, r.height);
          const cv::Mat& mask = maskImage(r.width, r.height, half);
          double out = 0.0;
          timeLoop(state, [&] {
            out = cvNorm(f, k, a, b, mask);
            benchmark::DoNotOptimize(out);
          });
          setPixels(state, pixels);
        });
  }
}

template <class T>
void registerType() {
  // Gives 3 x 3 x 2 = 18 calls, and with two resolutions 36 pairs for each element type.
  for (Family f : {Family::Norm, Family::Diff, Family::Rel})
    for (Kind k : {Kind::Inf, Kind::L1, Kind::L2})
      for (bool half : {false, true}) registerNorm<T>(f, k, half);
}

[[maybe_unused]] const bool registered = [] {
  registerType<uint8_t>();
  registerType<uint16_t>();
  registerType<float>();
  return true;
}();

}  // namespace
}  // namespace oxvbench
