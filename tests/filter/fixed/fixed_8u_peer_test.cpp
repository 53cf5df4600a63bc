// OpenCV as an independent peer, beside the exact checks: the 8u16s
// Laplacian against cv::Laplacian(CV_16S, ksize 3 or 5) (identical), the 32f
// Laplacian against cv::Laplacian(CV_32F) (a few units in the last place;
// OpenCV sums in another order), the 8u low-pass against cv::blur
// (identical: S / 9 and S / 25 never tie) and the 8u16s Sobel cross against
// minus cv::Sobel(CV_16S, 1, 1, 3 or 5) (identical), on random images with
// replicated and mirrored (reflect-101) borders, and constant ones through
// cv::copyMakeBorder; and the Sobel kernels against cv::getDerivKernels.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "fixed_8u_support.h"

namespace {

using fx8::Export;

cv::Mat randomImage(int w, int h, int type, uint32_t seed) {
  cv::Mat m(h, w, type);
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-50.0f, 50.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (type == CV_8U) m.at<uint8_t>(y, x) = uint8_t(g());
      else m.at<float>(y, x) = u(g);
    }
  return m;
}

cv::Mat ours(Export e, const cv::Mat& src, int k, uint32_t bt, float v) {
  const int type = e == Export::Laplacian32f ? CV_32F : (e == Export::Lowpass8u ? CV_8U : CV_16S);
  cv::Mat dst(src.rows, src.cols, type);
  const ImageSize roi{src.cols, src.rows};
  auto buf = fx8::workBuffer(e, roi, k * 11);
  EXPECT_EQ(fx8::run(e, src.data, int32_t(src.step[0]), dst.data, int32_t(dst.step[0]), roi, k * 11,
                     bt, v, buf.data()),
            StatusNoError);
  return dst;
}

cv::Mat peer(Export e, const cv::Mat& src, int k, uint32_t bt, float v) {
  auto apply = [&](const cv::Mat& in, cv::Mat& out, int border) {
    switch (e) {
      case Export::Laplacian32f: cv::Laplacian(in, out, CV_32F, k, 1.0, 0.0, border); break;
      case Export::Laplacian8u16s: cv::Laplacian(in, out, CV_16S, k, 1.0, 0.0, border); break;
      case Export::Lowpass8u: cv::blur(in, out, cv::Size(k, k), cv::Point(-1, -1), border); break;
      default:
        cv::Sobel(in, out, CV_16S, 1, 1, k, 1.0, 0.0, border);
        out = -out;
    }
  };
  cv::Mat dst;
  if ((bt & 15) == BorderConst) {
    const int r = k / 2;
    cv::Mat padded, full;
    cv::copyMakeBorder(src, padded, r, r, r, r, cv::BORDER_CONSTANT, cv::Scalar(v));
    apply(padded, full, cv::BORDER_REPLICATE);
    dst = full(cv::Rect(r, r, src.cols, src.rows)).clone();
  } else {
    apply(src, dst, (bt & 15) == BorderReplicate ? cv::BORDER_REPLICATE : cv::BORDER_REFLECT_101);
  }
  return dst;
}

TEST(Fixed8uPeer, AgreesWithOpenCV) {
  cv::setNumThreads(1);
  for (Export e : {Export::Laplacian32f, Export::Laplacian8u16s, Export::Lowpass8u,
                   Export::SobelCross8u16s})
    for (int k : {3, 5})
      for (uint32_t bt : {uint32_t(BorderReplicate), uint32_t(BorderMirror), uint32_t(BorderConst)})
        for (auto [w, h] : {std::pair<int, int>{97, 61}, {300, 40}, {8, 5}, {3, 7}}) {
          if ((w <= k / 2 || h <= k / 2) && bt == BorderMirror) continue;  // reflect-101 needs r + 1 pixels
          const bool f32 = e == Export::Laplacian32f;
          const cv::Mat src = randomImage(w, h, f32 ? CV_32F : CV_8U, uint32_t(w + 31 * k + bt));
          const float v = f32 ? 0.25f : 77.0f;
          const cv::Mat a = ours(e, src, k, bt, v), b = peer(e, src, k, bt, v);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              if (f32) {
                // Sums of up to 25 weighted values below 50 (weights up to 24).
                ASSERT_NEAR(a.at<float>(y, x), b.at<float>(y, x), 64 * 50 * 24 * FLT_EPSILON)
                    << fx8::exportName(e) << " k " << k << " border " << bt << " (" << x << ", " << y << ")";
              } else if (e == Export::Lowpass8u) {
                ASSERT_EQ(a.at<uint8_t>(y, x), b.at<uint8_t>(y, x))
                    << fx8::exportName(e) << " k " << k << " border " << bt << " (" << x << ", " << y << ")";
              } else {
                ASSERT_EQ(a.at<int16_t>(y, x), b.at<int16_t>(y, x))
                    << fx8::exportName(e) << " k " << k << " border " << bt << " (" << x << ", " << y << ")";
              }
            }
        }
}

// OpenCV's derivative kernels for every odd length it makes (up to 31) and
// every order below it: the same f32 values while the sums stay below 2^24
// (n up to 27); beyond, OpenCV rounds each exact coefficient once while the
// f32 passes round their sums, a few units in the last place apart.
TEST(Fixed8uPeer, SobelKernelsAgreeWithOpenCV) {
  for (int n = 1; n <= 31; n += 2)
    for (int dx = 0; dx < n; ++dx) {
      cv::Mat kx, ky;
      // OpenCV wants some derivative: for dx 0 the second kernel carries it.
      cv::getDerivKernels(kx, ky, dx, dx == 0 ? 1 : 0, n, false, CV_32F);
      std::vector<float> ours32(static_cast<size_t>(n));
      ASSERT_EQ(oxviGenSobelKernel_32f(ours32.data(), n, dx, 1), StatusNoError);
      ASSERT_EQ(int(kx.total()), n);
      double largest = 0;
      for (int i = 0; i < n; ++i) largest = std::max(largest, std::abs(double(kx.at<float>(i))));
      for (int i = 0; i < n; ++i) {
        const float a = ours32[static_cast<size_t>(i)], b = kx.at<float>(i);
        if (n <= 27) {
          ASSERT_EQ(a, b) << "n " << n << " dx " << dx << " i " << i;
        } else {
          ASSERT_NEAR(a, b, 8 * FLT_EPSILON * largest)
              << "n " << n << " dx " << dx << " i " << i;
        }
      }
    }
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
