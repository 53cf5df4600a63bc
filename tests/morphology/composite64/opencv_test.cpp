// OpenCV 4.6 as an independent peer: cv::morphologyEx (opening, closing,
// top-hat, black-hat, gradient) with a replicated border on smooth noisy
// images equals the 64-bit composites bit for bit.  OpenCV places the same
// kernel in both passes, so the peer runs point-symmetric masks through
// morphologyEx and asymmetric ones as cv::erode / cv::dilate with the
// kernel turned by 180 degrees in the second pass.
#ifdef OXV_HAVE_OPENCV
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "composite64_support.h"
#include "../morph_opencv_support.h"

namespace {

using namespace ctest;

using mtest::cvDepth;
using mtest::kernelOf;

template <typename T>
cv::Mat testImage(int w, int h, int ch, uint32_t seed) {
  cv::Mat m(h, w, CV_MAKETYPE(cvDepth<T>(), ch));
  std::mt19937 rng(seed);
  const double lo = std::is_floating_point_v<T> ? -1000.0 : double(std::numeric_limits<T>::lowest());
  const double hi = std::is_floating_point_v<T> ? 1000.0 : double(std::numeric_limits<T>::max());
  std::uniform_real_distribution<double> noise(-0.15, 0.15);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < ch; ++c) {
        const double t = 0.5 + 0.3 * std::sin(0.11 * x + 0.07 * y + c) + noise(rng);
        const double v = lo + (hi - lo) * std::min(1.0, std::max(0.0, t));
        m.ptr<T>(y)[x * ch + c] = std::is_floating_point_v<T> ? T(v) : T(std::lround(v));
      }
  return m;
}

// The peer's result for an odd mask.
cv::Mat peer(const cv::Mat& src, const Mask& m, Composition c, bool symmetric) {
  const cv::Mat k = kernelOf(m);
  cv::Mat out;
  const int ops[] = {cv::MORPH_OPEN, cv::MORPH_CLOSE, cv::MORPH_TOPHAT, cv::MORPH_BLACKHAT,
                     cv::MORPH_GRADIENT};
  if (symmetric) {
    cv::morphologyEx(src, out, ops[c], k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    return out;
  }
  cv::Mat turned, mid;
  cv::flip(k, turned, -1);
  if (c == kGradient) {
    cv::Mat d, e;
    cv::dilate(src, d, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::erode(src, e, turned, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::subtract(d, e, out);
    return out;
  }
  if (basisOf(c) == kOpen) {
    cv::erode(src, mid, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::dilate(mid, out, turned, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
  } else {
    cv::dilate(src, mid, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::erode(mid, out, turned, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
  }
  if (c == kTophat) cv::subtract(src, out.clone(), out);
  if (c == kBlackhat) cv::subtract(out.clone(), src, out);
  // Near the edges the second pass reads the replicated intermediate image,
  // so the opening can exceed the source there: the 16s and 32f top-hat and
  // black-hat raise those differences to 0 while the mode flag is 0.
  if (c == kTophat || c == kBlackhat) out = cv::max(out, 0);
  return out;
}

template <typename T, int CH>
void compareWithPeer(uint32_t seed) {
  struct Case {
    Mask mask;
    bool symmetric;
  };
  const Case cases[] = {{mtest::rectMask(3, 3), true},
                        {mtest::rectMask(5, 5), true},
                        {mtest::cross3(), true},
                        {mtest::diamond5(), true},
                        {mtest::maskFrom("L", {"100", "110", "111"}), false},
                        {mtest::maskFrom("row", {"11100"}), false}};
  const int w = 67, h = 41;
  const cv::Mat src = testImage<T>(w, h, CH, seed);
  const ImageSizeL roi{w, h};
  for (const Case& cs : cases)
    for (const Composition c : {kOpen, kClose, kTophat, kBlackhat, kGradient}) {
      SCOPED_TRACE(testing::Message() << cs.mask.name << " " << compositionName(c));
      const cv::Mat want = peer(src, cs.mask, c, cs.symmetric);
      const Composite comp = makeComposite(roi, cs.mask, dataTypeOf<T>(), CH);
      cv::Mat got(h, w, src.type());
      const auto run = &Composites<T, CH>::run;
      ASSERT_EQ(run(c, src.ptr<T>(), src.step, got.ptr<T>(), got.step, &roi, BorderReplicate,
                    nullptr, comp.get(), comp.work()),
                StatusNoError);
      EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0.0);
    }
}

TEST(CompositeL, OpenCvPeer) {
  compareWithPeer<uint8_t, 1>(1);
  compareWithPeer<uint8_t, 3>(2);
  compareWithPeer<uint16_t, 1>(3);
  compareWithPeer<int16_t, 1>(4);
  compareWithPeer<float, 1>(5);
  compareWithPeer<float, 4>(6);
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
