// Harris response against OpenCV's cv::cornerHarris on a scene of corners,
// edges and noise, both held to the double reference: with Sobel
// derivatives OpenCV scales each derivative by 1 / (2^(ksize - 1) w 255)
// (no 255 for float images) and sums the window unnormalised, so our scale
// is that factor to the fourth.  BorderReplicate and BorderMirror are
// BORDER_REPLICATE and BORDER_REFLECT_101.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "corner_scene.h"
#include "harris_support.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace harristest {
namespace {

using cornerscene::scenePixel;

#ifdef OXV_HAVE_OPENCV
template <class T>
void peerCase(int32_t ksize, int32_t w, uint32_t border, double k) {
  const int32_t W = 131, H = 97;
  Source<T> src(W, H, border, w, ksize == 5 ? 55 : 33);
  src.fill(scenePixel);
  const double sigma =
      1.0 / (static_cast<double>(1 << (ksize - 1)) * w * (sizeof(T) == 1 ? 255.0 : 1.0));
  Call c;
  c.mask = ksize == 5 ? MaskSize5x5 : MaskSize3x3;
  c.w = w;
  c.k = k;
  c.scale = sigma * sigma * sigma * sigma;
  c.border = border;
  const std::vector<float> ours = runHarris(src, c);
  const Response model = responseOf(referenceTensor(src, c), c);

  cv::Mat img(H, W, sizeof(T) == 1 ? CV_8UC1 : CV_32FC1);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if constexpr (sizeof(T) == 1)
        img.at<uint8_t>(y, x) = static_cast<uint8_t>(src.at(x, y));
      else
        img.at<float>(y, x) = static_cast<float>(src.at(x, y));
    }
  cv::Mat peer;
  cv::cornerHarris(img, peer, w, ksize, k,
                   border == BorderReplicate ? cv::BORDER_REPLICATE : cv::BORDER_REFLECT_101);
  double largest = 0;
  for (double v : model.r) largest = std::max(largest, std::fabs(v));
  ASSERT_GT(largest, 0.0);
  double ourDiff = 0, peerDiff = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double m = model.r[static_cast<size_t>(y) * W + x];
      ourDiff = std::max(ourDiff, std::fabs(ours[static_cast<size_t>(y) * W + x] - m));
      peerDiff = std::max(peerDiff, std::fabs(peer.at<float>(y, x) - m));
      ASSERT_NEAR(ours[static_cast<size_t>(y) * W + x], peer.at<float>(y, x), 1e-5 * largest)
          << "ksize " << ksize << " w " << w << " border " << border << " at " << x << "," << y;
    }
  EXPECT_LT(ourDiff, 5e-6 * largest);
  EXPECT_LT(peerDiff, 1e-5 * largest);
}
#endif

TEST(HarrisPeer, OpenCVCornerHarris) {
#ifdef OXV_HAVE_OPENCV
  for (int32_t ksize : {3, 5})
    for (int32_t w : {3, 5, 7})
      for (uint32_t border : {uint32_t{BorderReplicate}, uint32_t{BorderMirror}}) {
        peerCase<uint8_t>(ksize, w, border, 0.04);
        peerCase<float>(ksize, w, border, 0.06);
      }
#else
  GTEST_SKIP() << "OpenCV not available";
#endif
}

}  // namespace
}  // namespace harristest
