// Eigenvalue maps against OpenCV's cv::cornerEigenValsAndVecs and
// cv::cornerMinEigenVal on one 8u image, both held to a double model of the
// maps: our maps are 255 times OpenCV's (OpenCV leaves the 255 of the 8u
// range in its derivative scale).  Kernel types 0 and 2 are OpenCV's Sobel;
// BorderReplicate and BorderMirror are BORDER_REPLICATE and
// BORDER_REFLECT_101.  Eigenvalues within 1e-5 of the map's largest value;
// eigenvectors equal up to sign where the pixel is neither degenerate nor
// takes the fixed vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corner_scene.h"
#include "eigen_support.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace eigentest {
namespace {

using cornerscene::scenePixel;

double largestAbs(const std::vector<double>& v) {
  double m = 0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

// Distance between two unit vectors up to sign.
double vectorDistance(double x0, double y0, double x1, double y1) {
  return std::min(std::hypot(x0 - x1, y0 - y1), std::hypot(x0 + x1, y0 + y1));
}

TEST(EigenPeer, DoubleModelAndOpenCV) {
  const int32_t w = 96, h = 64;
  for (int32_t border : {BorderReplicate, BorderMirror})
    for (int kernelType : {0, 2})
      for (int aperture : {3, 5})
        for (int block : {3, 5})
          for (bool bordered : {true, false}) {
            if (!bordered && border != BorderReplicate) continue;
            SourceImage<uint8_t> img(w, h, border, 0);
            img.fill(scenePixel);
            const std::vector<DoublePixel> model =
                doubleMaps(img, kernelType, aperture, block, 0.0, border, 0.0);
            const Variant vv{MapKind::kValsVecs, true, bordered}, vm{MapKind::kMinimum, true, bordered};
            int32_t bytes = 0;
            ASSERT_EQ(querySize(vv, {w, h}, aperture, block, &bytes), StatusNoError);
            std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
            std::vector<float> vals(6 * w * h), mins(w * h);
            ASSERT_EQ(callEigen(vv, img.region(), img.step(), vals.data(), 24 * w, {w, h}, kernelType,
                                aperture, block, border, 0, buffer.data()),
                      StatusNoError);
            ASSERT_EQ(callEigen(vm, img.region(), img.step(), mins.data(), 4 * w, {w, h}, kernelType,
                                aperture, block, border, 0, buffer.data()),
                      StatusNoError);
            std::vector<double> l1(w * h), l2(w * h);
            for (int i = 0; i < w * h; ++i) l1[i] = model[i].l1, l2[i] = model[i].l2;
            const double tol1 = 1e-5 * largestAbs(l1), tol2 = 1e-5 * largestAbs(l2);
            const std::string where = "type " + std::to_string(kernelType) + " aperture " +
                                      std::to_string(aperture) + " block " + std::to_string(block) +
                                      " border " + std::to_string(border) +
                                      (bordered ? " bordered" : "");
            int vectorsCompared = 0;
            for (int i = 0; i < w * h; ++i) {
              const DoublePixel& p = model[i];
              const float* o = &vals[6 * i];
              EXPECT_NEAR(mins[i], p.l2, tol2) << where << " at " << i;
              // Pixels near the thresholds may fall either way.
              const double margin = 1e-4 * std::max(p.a, p.c);
              const double t = 0.001 * std::max(p.a, p.c);
              const bool clear = std::fabs(p.a * p.c - p.b * p.b - t) > margin &&
                                 std::fabs(std::min(p.a, p.c) - t) > margin &&
                                 std::fabs(std::fabs(p.b) - t) > margin;
              if (!clear) continue;
              if (p.degenerate) {
                for (int k = 0; k < 6; ++k) EXPECT_EQ(o[k], 0.0f) << where << " at " << i;
                continue;
              }
              EXPECT_NEAR(o[0], p.l1, tol1) << where << " at " << i;
              EXPECT_NEAR(o[1], p.l2, tol2) << where << " at " << i;
              if (p.fixedVectors) {
                EXPECT_EQ(o[2], 0.0f);
                EXPECT_EQ(o[3], 1.0f);
                EXPECT_EQ(o[4], 1.0f);
                EXPECT_EQ(o[5], 0.0f);
                continue;
              }
              // The model's vectors carry the sign of the kernel type.
              EXPECT_NEAR(o[2], p.x1, 1e-3) << where << " at " << i;
              EXPECT_NEAR(o[3], p.y1, 1e-3) << where << " at " << i;
              EXPECT_NEAR(o[4], p.x2, 1e-3) << where << " at " << i;
              EXPECT_NEAR(o[5], p.y2, 1e-3) << where << " at " << i;
              ++vectorsCompared;
            }
            EXPECT_GT(vectorsCompared, 200) << where;

#ifdef OXV_HAVE_OPENCV
            cv::Mat src(h, w, CV_8U);
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) src.at<uint8_t>(y, x) = img.at(x, y);
            const int cvBorder = border == BorderReplicate ? cv::BORDER_REPLICATE : cv::BORDER_REFLECT_101;
            cv::Mat cvVals, cvMins;
            cv::cornerEigenValsAndVecs(src, cvVals, block, aperture, cvBorder);
            int cvCompared = 0;
            for (int i = 0; i < w * h; ++i) {
              const float* c = cvVals.ptr<float>(i / w) + 6 * (i % w);
              const float* o = &vals[6 * i];
              const DoublePixel& p = model[i];
              EXPECT_NEAR(255.0 * c[0], p.l1, tol1) << where << " OpenCV at " << i;
              EXPECT_NEAR(255.0 * c[1], p.l2, tol2) << where << " OpenCV at " << i;
              if (o[0] == 0.0f && o[1] == 0.0f) continue;          // degenerate
              if (o[2] == 0.0f && o[3] == 1.0f && o[4] == 1.0f) continue;  // fixed vectors
              EXPECT_NEAR(o[0], 255.0 * c[0], tol1) << where << " OpenCV at " << i;
              EXPECT_NEAR(o[1], 255.0 * c[1], tol2) << where << " OpenCV at " << i;
              // OpenCV's x component is +b of its right-minus-left derivative,
              // which is type 0's convention; type 2's x components are negated.
              const double flip = kernelType == 2 ? -1.0 : 1.0;
              EXPECT_LT(vectorDistance(flip * o[2], o[3], c[2], c[3]), 1e-3) << where << " OpenCV at " << i;
              EXPECT_LT(vectorDistance(flip * o[4], o[5], c[4], c[5]), 1e-3) << where << " OpenCV at " << i;
              ++cvCompared;
            }
            EXPECT_GT(cvCompared, 200) << where;
            // cv::cornerMinEigenVal returns the smaller eigenvalue for aperture 3.
            if (aperture == 3) {
              cv::cornerMinEigenVal(src, cvMins, block, aperture, cvBorder);
              for (int i = 0; i < w * h; ++i)
                EXPECT_NEAR(mins[i], 255.0 * cvMins.at<float>(i / w, i % w), tol2)
                    << where << " OpenCV minimum at " << i;
            }
#endif
          }
}

}  // namespace
}  // namespace eigentest
