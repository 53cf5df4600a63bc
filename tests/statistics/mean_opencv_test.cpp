// The means and standard deviations against OpenCV's cv::mean and
// cv::meanStdDev (population deviation) on non-constant images with and
// without masks; for the C3C forms, channel coi - 1 of OpenCV's result for
// the three-channel image.  8u and 16u agree within 1e-12 relative, 32f
// within 1e-6.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "mean_test_support.h"
#include "opencv_support.h"

namespace {

using mstest::Form;
using mstest::Planes;

// Smooth waves plus noise, within the type's range (32f: 0 .. 1000).
template <typename T>
void fillImage(Planes<T>& p, std::mt19937& rng) {
  // The wave and noise keep v between about 0.1 and 0.9, so scaled 8u values stay near 25 to 230
  // and the cast cannot overflow.
  const double hi = std::is_same_v<T, float> ? 1000.0 : double(std::numeric_limits<T>::max());
  std::uniform_real_distribution<double> noise(-0.1, 0.1);
  p.src.fill([&](int64_t x, int64_t y, int c) {
    // The channel number shifts the phase of the sine, so the channels differ and reading the
    // wrong one changes the result.
    const double v = 0.5 + 0.3 * std::sin(0.05 * x + c) * std::cos(0.07 * y) + noise(rng);
    return T(std::is_same_v<T, float> ? v * hi : std::floor(v * hi));
  });
}

// The tolerance scales with the expected value: 1e-12 at 100 allows 1e-10, and an expected 0
// demands an exact match. A NaN fails, since the comparison is then false.
void expectClose(double got, double want, double rel, const std::string& what) {
  EXPECT_LE(std::fabs(got - want), rel * std::fabs(want)) << what << ": " << got << " vs " << want;
}

template <typename T>
void againstOpenCV() {
  // The fixed seed makes the images and masks the same on each run, as long as the loops draw from
  // it in the same order.
  std::mt19937 rng(2024);
  const double rel = std::is_same_v<T, float> ? 1e-6 : 1e-12;
  struct Shape {
    int w, h;
  };
  for (Shape s : {Shape{640, 48}, Shape{97, 61}, Shape{13, 200}, Shape{1, 9}}) {
    for (Form f : mstest::kAllForms) {
      // One-channel forms run once with coi 1, so coi - 1 picks the first entry of OpenCV's
      // result.
      for (int coi = 1; coi <= (mstest::threeChannel(f) ? 3 : 1); ++coi) {
        const int ch = mstest::channels(f);
        Planes<T> p(s.w, s.h, ch, 4 * int64_t(sizeof(T)), 3);
        fillImage(p, rng);
        mstest::fillMask(p.mask, rng, 0.5);
        // The Mat wraps the plane's memory without copying, using its step in bytes, so both
        // libraries read the same pixels and p must outlive it.
        const cv::Mat src(s.h, s.w, CV_MAKETYPE(cv::traits::Depth<T>::value, ch), p.src.data(),
                          size_t(p.src.step()));
        const cv::Mat mask(s.h, s.w, CV_8U, p.mask.data(), size_t(p.mask.step()));
        // OpenCV takes an empty Mat as no mask, which matches the unmasked forms.
        const cv::Mat cvMask = mstest::masked(f) ? mask : cv::Mat();
        cv::Scalar cvMean, cvSd;
        cv::meanStdDev(src, cvMean, cvSd, cvMask);
        const std::string what = std::string(mstest::typeName<T>()) + " " + mstest::name(f) + " " +
                                 std::to_string(s.w) + "x" + std::to_string(s.h) + " coi " +
                                 std::to_string(coi);
        mstest::MeanSd got;
        // A refused call ends the run for this type, because the values left in got would mean
        // nothing; a value out of tolerance is only recorded.
        ASSERT_EQ(mstest::callMeanStdDev(f, p.src.data(), p.src.step32(), p.mask.data(),
                                         p.mask.step32(), p.roi(), coi, &got.mean, &got.sd),
                  0);
        expectClose(got.mean, cvMean[coi - 1], rel, what + " mean");
        expectClose(got.sd, cvSd[coi - 1], rel, what + " sd");
        if (mstest::masked(f)) {
          double m = 0.0;
          ASSERT_EQ(mstest::callMean(f, p.src.data(), p.src.step32(), p.mask.data(), p.mask.step32(),
                                     p.roi(), coi, &m),
                    0);
          expectClose(m, cv::mean(src, mask)[coi - 1], rel, what + " Mean");
        }
      }
    }
  }
}

TEST(MeanOpenCV, Peer8u) { againstOpenCV<uint8_t>(); }
TEST(MeanOpenCV, Peer16u) { againstOpenCV<uint16_t>(); }
TEST(MeanOpenCV, Peer32f) { againstOpenCV<float>(); }

}  // namespace
#endif
