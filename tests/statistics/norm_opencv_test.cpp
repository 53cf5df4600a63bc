// The norms against OpenCV's cv::norm(src, type, mask), cv::norm(src1, src2,
// type, mask) and type | NORM_RELATIVE (which adds DBL_EPSILON to the
// denominator), on images of waves and noise with half of the mask set; the
// C3C forms against the extracted channel.  8u and 16u agree exactly (the
// sums are exact below 2^53), 32f within 1e-6 relative, relative norms
// within 1e-12 relative (8u, 16u) where the denominator is at least 1.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "norm_test_support.h"
#include "opencv_support.h"

namespace {

using sttest::channelOf;

using ntest::Family;
using ntest::Norm;
using ntest::Planes;

int cvNorm(Norm n) { return n == Norm::Inf ? cv::NORM_INF : n == Norm::L1 ? cv::NORM_L1 : cv::NORM_L2; }

// Waves plus noise within the type's range (32f: -500 .. 500); `phase`
// makes the second image differ from the first.
template <typename T>
void fillImage(oxvtest::GuardedPlane<T>& p, std::mt19937& rng, double phase) {
  const bool f32 = std::is_same_v<T, float>;
  const double hi = f32 ? 1000.0 : double(std::numeric_limits<T>::max());
  std::uniform_real_distribution<double> noise(-0.1, 0.1);
  p.fill([&](int64_t x, int64_t y, int c) {
    const double v =
        0.5 + 0.3 * std::sin(0.05 * x + c + phase) * std::cos(0.07 * y - phase) + noise(rng);
    return T(f32 ? (v - 0.5) * hi : std::floor(v * hi));
  });
}

template <typename T>
void againstOpenCV() {
  std::mt19937 rng(2025);
  const bool f32 = std::is_same_v<T, float>;
  struct Shape {
    int w, h;
  };
  for (Shape s : {Shape{640, 48}, Shape{97, 61}, Shape{13, 200}, Shape{1, 9}, Shape{35, 1}})
    for (bool three : {false, true})
      for (int coi = 1; coi <= (three ? 3 : 1); ++coi) {
        Planes<T> p(s.w, s.h, three, 2 * int64_t(sizeof(T)), 6 * int64_t(sizeof(T)), 3);
        fillImage(p.a, rng, 0.0);
        fillImage(p.b, rng, 0.4);
        mstest::fillMask(p.mask, rng, 0.5);
        const cv::Mat a = channelOf(p.a, coi), b = channelOf(p.b, coi);
        const cv::Mat mask(s.h, s.w, CV_8U, p.mask.data(), size_t(p.mask.step()));
        for (Norm n : ntest::kNorms)
          for (Family f : ntest::kFamilies) {
            const std::string what = ntest::exportName<T>(f, n, three) + " " + std::to_string(s.w) +
                                     "x" + std::to_string(s.h) + " coi " + std::to_string(coi);
            double got = -1.0;
            ASSERT_EQ(p.run(f, n, coi, &got), 0) << what;
            double want;
            double rel;
            if (f == Family::Norm) {
              want = cv::norm(a, cvNorm(n), mask);
              rel = f32 ? 1e-6 : 0.0;
            } else if (f == Family::Diff) {
              want = cv::norm(a, b, cvNorm(n), mask);
              rel = f32 ? 1e-6 : 0.0;
            } else {
              want = cv::norm(a, b, cvNorm(n) | cv::NORM_RELATIVE, mask);
              ASSERT_GE(cv::norm(b, cvNorm(n), mask), 1.0) << what;
              rel = f32 ? 1e-6 : 1e-12;
            }
            if (rel == 0.0) {
              EXPECT_EQ(got, want) << what;
            } else {
              EXPECT_LE(std::fabs(got - want), rel * std::fabs(want)) << what << ": " << got
                                                                      << " vs " << want;
            }
          }
      }
}

TEST(NormOpenCV, Peer8u) { againstOpenCV<uint8_t>(); }
TEST(NormOpenCV, Peer16u) { againstOpenCV<uint16_t>(); }
TEST(NormOpenCV, Peer32f) { againstOpenCV<float>(); }

}  // namespace
#endif
