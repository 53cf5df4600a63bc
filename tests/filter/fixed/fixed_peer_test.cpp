// OpenCV as an independent peer, beside the exact checks: the low-pass
// filter against cv::blur and the Sobel cross filter against minus
// cv::Sobel(src, CV_32F, 1, 1, 3 or 5), on a smooth noisy image, with
// replicated, mirrored (reflect-101) and constant borders (the constant one
// through cv::copyMakeBorder).  Both sum in a different order, so they agree
// to a few units in the last place of the sums involved.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fixed_test_support.h"

namespace {

using fxtest::Filter;

cv::Mat smoothImage(int w, int h, uint32_t seed) {
  cv::Mat m(h, w, CV_32F);
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      m.at<float>(y, x) = 0.5f + 0.3f * std::sin(float(x) * 0.11f) * std::cos(float(y) * 0.07f) + noise(g);
  return m;
}

cv::Mat ours(Filter f, const cv::Mat& src, int k, uint32_t bt, float v) {
  cv::Mat dst(src.rows, src.cols, CV_32F);
  const ImageSize roi{src.cols, src.rows};
  auto buf = fxtest::workBuffer(f, roi, k * 11);
  EXPECT_EQ(fxtest::run(f, src.ptr<float>(), int32_t(src.step[0]), dst.ptr<float>(), int32_t(dst.step[0]),
                        roi, k * 11, bt, v, buf.data()),
            StatusNoError);
  return dst;
}

cv::Mat peer(Filter f, const cv::Mat& src, int k, uint32_t bt, float v) {
  cv::Mat dst;
  const int r = k / 2;
  auto apply = [&](const cv::Mat& in, cv::Mat& out, int border) {
    if (f == Filter::Lowpass) {
      cv::blur(in, out, cv::Size(k, k), cv::Point(-1, -1), border);
    } else {
      cv::Sobel(in, out, CV_32F, 1, 1, k, 1.0, 0.0, border);
      out = -out;
    }
  };
  if ((bt & 15) == BorderConst) {
    cv::Mat padded;
    cv::copyMakeBorder(src, padded, r, r, r, r, cv::BORDER_CONSTANT, cv::Scalar(v));
    cv::Mat full;
    apply(padded, full, cv::BORDER_REPLICATE);
    dst = full(cv::Rect(r, r, src.cols, src.rows)).clone();
  } else {
    apply(src, dst, (bt & 15) == BorderReplicate ? cv::BORDER_REPLICATE : cv::BORDER_REFLECT_101);
  }
  return dst;
}

TEST(FixedPeer, AgreesWithOpenCV) {
  cv::setNumThreads(1);
  for (Filter f : {Filter::Lowpass, Filter::SobelCross})
    for (int k : {3, 5})
      for (uint32_t bt : {uint32_t(BorderReplicate), uint32_t(BorderMirror), uint32_t(BorderConst)})
        for (auto [w, h] : {std::pair<int, int>{97, 61}, {8, 5}, {1, 3}}) {
          if (w < k && bt == BorderMirror) continue;  // reflect-101 needs k/2 + 1 pixels
          const cv::Mat src = smoothImage(w, h, uint32_t(w + 31 * k + bt));
          const float v = 0.25f;
          const cv::Mat a = ours(f, src, k, bt, v), b = peer(f, src, k, bt, v);
          // Sums of up to 25 values below 1 (Sobel weights up to 4): a few ulp
          // of the largest partial sum.
          const double bound = (f == Filter::Lowpass ? 4.0 : 16.0) * FLT_EPSILON;
          double worst = 0.0;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              worst = std::max(worst, std::abs(double(a.at<float>(y, x)) - b.at<float>(y, x)));
          EXPECT_LE(worst, bound) << fxtest::filterName(f) << " k " << k << " border " << bt << " "
                                  << w << "x" << h;
        }
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
