// Chamfer transforms against cv::distanceTransform on larger images with the
// same weights: DIST_L1 and DIST_C (mask 3) equal our (1, 2) and (1, 1)
// results, DIST_L1 to CV_8U our 8u form, DIST_L2 with masks 3 and 5 our
// float sets within a relative 1e-5 (OpenCV sums in fixed point).
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

#include <random>

#include "chamfer_test_util.h"

using namespace chamfertest;

namespace {

// Builds a repeatable test image in which a pixel of 0 is a seed. The generator state depends only
// on the given seed, so a failing size can be reproduced.
cv::Mat seedsImage(int w, int h, double share, uint32_t seed) {
  cv::Mat m(h, w, CV_8U);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Blobs of seeds from a few waves, plus isolated seeds.
      const double wave = std::sin(x * 0.07 + y * 0.03) * std::cos(y * 0.11 - x * 0.02);
      // Background values run from 1 to 255, so a random background pixel can never turn into an
      // extra seed. Inside a blob the || stops early and draws nothing from the generator.
      m.at<uint8_t>(y, x) = (wave > 0.85 || u(rng) < share) ? 0 : uint8_t(1 + rng() % 255);
    }
  return m;
}

struct PeerCase {
  // cvType and cvMask go to OpenCV, while mask picks our 3x3 or 5x5 export. The mask 3 rows leave
  // the third weight at 0.
  int cvType, cvMask, mask;
  float weights[3];
  bool exact;
};

TEST(ChamferOpenCv, DistanceTransformAgrees) {
  const PeerCase cases[] = {{cv::DIST_L1, 3, 3, {1, 2, 0}, true},
                            {cv::DIST_C, 3, 3, {1, 1, 0}, true},
                            {cv::DIST_L2, 3, 3, {0.955f, 1.3693f, 0}, false},
                            {cv::DIST_L2, 5, 5, {1, 1.4f, 2.1969f}, false}};
  const int sizes[][2] = {{1, 1}, {3, 40}, {57, 2}, {123, 77}, {640, 120}};
  uint32_t seed = 5;
  for (const auto& sz : sizes)
    for (double share : {0.0005, 0.02}) {
      // The seed advances here, before the skip below, so a skipped image does not shift the seeds
      // of the later ones.
      const cv::Mat src = seedsImage(sz[0], sz[1], share, seed++);
      if (cv::countNonZero(src) == src.total()) continue;  // OpenCV's value without seeds differs
      const ImageSize roi{src.cols, src.rows};
      for (const PeerCase& c : cases) {
        cv::Mat ref;
        cv::distanceTransform(src, ref, c.cvType, c.cvMask, CV_32F);
        cv::Mat ours(src.rows, src.cols, CV_32F);
        const StatusCode st =
            c.mask == 3 ? oxviDistanceTransform_3x3_8u32f_C1R(src.data, int(src.step), ours.ptr<float>(),
                                                              int(ours.step), roi, c.weights)
                        : oxviDistanceTransform_5x5_8u32f_C1R(src.data, int(src.step), ours.ptr<float>(),
                                                              int(ours.step), roi, c.weights);
        ASSERT_EQ(st, StatusNoError);
        for (int y = 0; y < src.rows; ++y)
          for (int x = 0; x < src.cols; ++x) {
            const float r = ref.at<float>(y, x), o = ours.at<float>(y, x);
            // The tolerance scales with r: a distance of 10 may be off by 1e-4, but at a seed r is
            // 0 and ours must be exactly 0.
            if (c.exact)
              ASSERT_EQ(o, r) << sz[0] << "x" << sz[1] << " type " << c.cvType << " at " << x << "," << y;
            else
              ASSERT_NEAR(o, r, 1e-5 * r) << sz[0] << "x" << sz[1] << " mask " << c.cvMask;
          }
        // OpenCV writes CV_8U distances only for DIST_L1, so the other cases have no 8-bit peer.
        if (c.cvType == cv::DIST_L1) {
          cv::Mat ref8;
          cv::distanceTransform(src, ref8, cv::DIST_L1, 3, CV_8U);
          cv::Mat ours8(src.rows, src.cols, CV_8U);
          const int32_t l1[2] = {1, 2};
          ASSERT_EQ(oxviDistanceTransform_3x3_8u_C1R(src.data, int(src.step), ours8.data,
                                                     int(ours8.step), roi, l1),
                    StatusNoError);
          // The comparison gives 255 at each differing pixel and 0 elsewhere, so a count of 0
          // means the planes are equal.
          ASSERT_EQ(cv::countNonZero(ours8 != ref8), 0) << sz[0] << "x" << sz[1];
        }
      }
    }
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
