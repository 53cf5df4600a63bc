// Cross-check with OpenCV 4.6 cv::morphologyEx: opening, closing, top-hat and
// black-hat for point-symmetric masks (OpenCV does not turn the mask for the
// second pass), the gradient for any mask; replicate, constant and the
// default border (OpenCV's morphologyDefaultBorderValue).  Identical results.
#ifdef OXV_HAVE_OPENCV
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

#include "composite_support.h"
#include "../morph_opencv_support.h"

using namespace ctest;

namespace {

int cvOp(Kind k) {
  static const int ops[] = {cv::MORPH_OPEN, cv::MORPH_CLOSE, cv::MORPH_TOPHAT, cv::MORPH_BLACKHAT,
                            cv::MORPH_GRADIENT};
  return ops[k];
}

template <typename T, int CH>
void crossCheck(const Mask& m, bool symmetric) {
  using C = Composites<T, CH>;
  cv::setNumThreads(1);
  const int W = 61, H = 37;
  cv::Mat img(H, W, CV_MAKETYPE(cvDepth<T>(), CH));
  std::mt19937 rng(3);
  // A smooth image with noise: values spread over the type's range.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < CH; ++c) {
        const double base = 100.0 * std::sin(x * 0.2 + c) + 80.0 * std::cos(y * 0.3) + 180.0;
        const double v = base + static_cast<double>(rng() % 40);
        img.ptr<T>(y)[x * CH + c] = static_cast<T>(std::is_same_v<T, int16_t> ? v * 50 - 12000 : v);
      }
  cv::Mat kernel(m.h, m.w, CV_8U);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) kernel.at<uint8_t>(y, x) = m.at(x, y) ? 1 : 0;
  auto adv = makeAdv<T, CH>(ImageSize{W, H}, m);
  T value[CH];
  for (int c = 0; c < CH; ++c) value[c] = static_cast<T>(57 + c);
  struct B {
    uint32_t ours;
    int cv;
    bool constant;
  } borders[] = {{BorderReplicate, cv::BORDER_REPLICATE, false},
                 {BorderConst, cv::BORDER_CONSTANT, true},
                 {BorderDefault, cv::BORDER_CONSTANT, false}};
  for (Kind k : kAllKinds) {
    if (!symmetric && k != kGradient) continue;
    for (const B& b : borders) {
      if (k == kGradient && b.ours == BorderDefault) continue;
      cv::Mat want;
      const cv::Scalar bv = b.constant ? cv::Scalar(value[0], CH > 1 ? value[1] : 0, CH > 2 ? value[2] : 0,
                                                    CH > 3 ? value[3] : 0)
                                       : cv::morphologyDefaultBorderValue();
      cv::morphologyEx(img, want, cvOp(k), kernel, cv::Point(-1, -1), 1, b.cv, bv);
      // Our 32f differences are raised to 0 below 0 (a constant border can put
      // the opening above the source); OpenCV keeps them.
      if (std::is_floating_point_v<T>) want = cv::max(want, 0.0);
      cv::Mat got(H, W, img.type());
      ASSERT_EQ(C::run(k, img.ptr<T>(), static_cast<int32_t>(img.step), got.ptr<T>(),
                                       static_cast<int32_t>(got.step), ImageSize{W, H}, b.ours, value,
                                       adv->get(), adv->buffer.data()),
                StatusNoError);
      cv::Mat diff;
      cv::absdiff(got, want, diff);
      EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0)
          << kindName(k) << " " << m.name << " border " << b.ours << " depth " << cvDepth<T>() << "x" << CH;
    }
  }
}

template <typename T, int CH>
void allMasks() {
  crossCheck<T, CH>(rectMask(3, 3), true);
  crossCheck<T, CH>(rectMask(5, 5), true);
  crossCheck<T, CH>(cross3(), true);
  crossCheck<T, CH>(diamond5(), true);
  crossCheck<T, CH>(maskFrom("corner", {"110", "011", "001"}), false);
}

}  // namespace

TEST(CompositeOpenCV, MorphologyEx) {
  allMasks<uint8_t, 1>();
  allMasks<uint8_t, 3>();
  allMasks<uint16_t, 1>();
  allMasks<int16_t, 1>();
  allMasks<float, 1>();
  allMasks<float, 4>();
}
#endif  // OXV_HAVE_OPENCV
