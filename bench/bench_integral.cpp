// Integral images against cv::integral: the sum alone (32S and 32F), the sum
// with the squared sum (32S with 64F), and the sum, squared sum and tilted
// sum (our plain squared integral plus the tilted squared integral against
// OpenCV's three-output call).  Rectangle standard deviations have no peer:
// they are timed against one memcpy of the bytes they read and write.
#include <opencv2/imgproc.hpp>

#include <vector>

#include "bench_common.h"

namespace oxvbench {
namespace {

// Each of our runs is checked once before it is timed. Output planes are allocated ahead of the
// loop, and the rate is based on source pixels, except for the rectangle case, which counts its
// outputs.
void registerIntegral() {
  for (Resolution r : kResolutions) {
    const int64_t pixels = int64_t(r.width) * r.height;
    const ImageSize roi{r.width, r.height};
    // Returns a Mat header by value that shares the pixels of the source image. Binding it to a
    // const reference, as the benchmarks do, keeps that header alive to the end of their scope.
    auto src = [=] { return sourceImage<uint8_t>(r.width, r.height, 1); };

    registerPair(
        "integral", "sum_8u32s", r,
        [=](benchmark::State& state) {
          const cv::Mat& s = src();
          // An integral image has one more row and column than its source, the first of each being
          // the zero border: 1920 x 1080 becomes 1921 x 1081. The roi passed to the call remains
          // the source size.
          cv::Mat dst = makeDestination(r.width + 1, r.height + 1, CV_32S);
          auto run = [&] {
            return oxviIntegral_8u32s_C1R(s.data, stepOf(s), dst.ptr<int32_t>(), stepOf(dst), roi, 0);
          };
          if (failed(state, run(), "oxviIntegral_8u32s_C1R")) return;
          // The integer sums can be compared exactly: at 1920 x 1080 the largest possible one is
          // 255 * 2073600 = 528768000, which fits in 32 bits.
          reportDiff(state, cachedDiff("sum_8u32s" + resolutionName(r), [&] {
                       cv::Mat ref;
                       cv::integral(s, ref, CV_32S);
                       return maxAbsDiff(dst, ref);
                     }));
          timeLoop(state, run);
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const cv::Mat& s = src();
          cv::Mat dst;
          timeLoop(state, [&] { cv::integral(s, dst, CV_32S); });
          setPixels(state, pixels);
        });

    // No difference is reported for this pair. A float holds every integer only up to 16777216,
    // and a bright 1920 x 1080 image can sum to 528768000, so the rounding may depend on the order
    // of addition.
    registerPair(
        "integral", "sum_8u32f", r,
        [=](benchmark::State& state) {
          const cv::Mat& s = src();
          cv::Mat dst = makeDestination(r.width + 1, r.height + 1, CV_32F);
          auto run = [&] {
            return oxviIntegral_8u32f_C1R(s.data, stepOf(s), dst.ptr<float>(), stepOf(dst), roi, 0.0f);
          };
          if (failed(state, run(), "oxviIntegral_8u32f_C1R")) return;
          timeLoop(state, run);
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const cv::Mat& s = src();
          cv::Mat dst;
          timeLoop(state, [&] { cv::integral(s, dst, CV_32F); });
          setPixels(state, pixels);
        });

    registerPair(
        "integral", "sqsum_8u32s64f", r,
        [=](benchmark::State& state) {
          const cv::Mat& s = src();
          cv::Mat sum = makeDestination(r.width + 1, r.height + 1, CV_32S);
          // Squared sums need the wider type: 255 * 255 * 2073600 is about 1.35e11, beyond 32 bits
          // but exact in a double.
          cv::Mat sq = makeDestination(r.width + 1, r.height + 1, CV_64F);
          auto run = [&] {
            return oxviSqrIntegral_8u32s64f_C1R(s.data, stepOf(s), sum.ptr<int32_t>(), stepOf(sum),
                                                sq.ptr<double>(), stepOf(sq), roi, 0, 0.0);
          };
          if (failed(state, run(), "oxviSqrIntegral_8u32s64f_C1R")) return;
          reportDiff(state, cachedDiff("sqsum" + resolutionName(r), [&] {
                       cv::Mat a, b;
                       cv::integral(s, a, b, CV_32S, CV_64F);
                       // Takes the worse of the two planes, so an error in either the sum or the
                       // squared sum shows up in the single figure.
                       return std::max(maxAbsDiff(sum, a), maxAbsDiff(sq, b));
                     }));
          timeLoop(state, run);
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const cv::Mat& s = src();
          cv::Mat a, b;
          timeLoop(state, [&] { cv::integral(s, a, b, CV_32S, CV_64F); });
          setPixels(state, pixels);
        });

    registerPair(
        "integral", "tilted_8u32s64f", r,
        [=](benchmark::State& state) {
          const cv::Mat& s = src();
          cv::Mat sum = makeDestination(r.width + 1, r.height + 1, CV_32S);
          cv::Mat sq = makeDestination(r.width + 1, r.height + 1, CV_64F);
          // Our tilted planes are two larger than the source in each direction. OpenCV's tilted
          // output is only one larger, so the planes do not line up element for element, and no
          // difference is reported.
          cv::Mat t = makeDestination(r.width + 2, r.height + 2, CV_32S);
          cv::Mat tq = makeDestination(r.width + 2, r.height + 2, CV_64F);
          // One timed run is two calls, the plain integrals and then the tilted ones. If the first
          // fails, its status is returned and the second is skipped.
          auto run = [&] {
            StatusCode st = oxviSqrIntegral_8u32s64f_C1R(s.data, stepOf(s), sum.ptr<int32_t>(),
                                                         stepOf(sum), sq.ptr<double>(), stepOf(sq),
                                                         roi, 0, 0.0);
            if (st != StatusNoError) return st;
            return oxviTiltedSqrIntegral_8u32s64f_C1R(s.data, stepOf(s), t.ptr<int32_t>(), stepOf(t),
                                                      tq.ptr<double>(), stepOf(tq), roi, 0, 0.0);
          };
          if (failed(state, run(), "oxviTiltedSqrIntegral_8u32s64f_C1R")) return;
          timeLoop(state, run);
          setPixels(state, pixels);
        },
        [=](benchmark::State& state) {
          const cv::Mat& s = src();
          cv::Mat a, b, c;
          timeLoop(state, [&] { cv::integral(s, a, b, c, CV_32S, CV_64F); });
          setPixels(state, pixels);
        });

    // RectStdDev of a 5 x 5 rectangle: reads the two integral planes, writes
    // the f32 result.
    const int ow = r.width - 5, oh = r.height - 5;
    // Prepares the inputs with OpenCV before timing. The sum is requested as 32F rather than the
    // 32S used above, because the rectangle function reads float sums and double squared sums.
    auto planes = [=](cv::Mat& sum, cv::Mat& sq) {
      const cv::Mat& s = src();
      sum.create(r.height + 1, r.width + 1, CV_32F);
      sq.create(r.height + 1, r.width + 1, CV_64F);
      cv::integral(s, sum, sq, CV_32F, CV_64F);
    };
    registerSide("integral", "rect_stddev_32f", r, "oxv", [=](benchmark::State& state) {
      cv::Mat sum, sq;
      planes(sum, sq);
      cv::Mat dst = makeDestination(ow, oh, CV_32F);
      auto run = [&] {
        // The rectangle reaches five columns and rows past each position. With ow = 1915 the last
        // x is 1914, and 1914 + 5 = 1919 still lies inside the 1921 columns of the planes.
        return oxviRectStdDev_32f_C1R(sum.ptr<float>(), stepOf(sum), sq.ptr<double>(), stepOf(sq),
                                      dst.ptr<float>(), stepOf(dst), {ow, oh}, {0, 0, 5, 5});
      };
      if (failed(state, run(), "oxviRectStdDev_32f_C1R")) return;
      timeLoop(state, run);
      setPixels(state, int64_t(ow) * oh);
    });
    registerSide("integral", "rect_stddev_32f", r, "memcpy", [=](benchmark::State& state) {
      // Twelve bytes per integral position are a float sum plus a double squared sum; four more
      // per output are the float result. At 1920 x 1080 this is 2076601 * 12 + 2058625 * 4 =
      // 33153712 bytes.
      const size_t bytes = size_t(r.width + 1) * (r.height + 1) * 12 + size_t(ow) * oh * 4;
      std::vector<uint8_t> a(bytes, 1), b(bytes);
      timeLoop(state, [&] { std::memcpy(b.data(), a.data(), bytes); });
      // Counts output pixels like the "oxv" side, so the two rates can be compared directly.
      setPixels(state, int64_t(ow) * oh);
    });
  }
}

// The registrations run when this constant is initialised.
const bool kRegistered = [] {
  registerIntegral();
  return true;
}();

}  // namespace
}  // namespace oxvbench
