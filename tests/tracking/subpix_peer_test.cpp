// Cross-check against OpenCV's cv::getRectSubPix, an independent bilinear
// sampler with edge replication: sub-pixel copies and windows inside the
// image and across its edges, 8u -> 8u within 1 and 32f -> 32f within 1e-3
// on data of 0 .. 255; 8u -> 32f within 0.02, the error of OpenCV's own
// reduced-precision weights for that form.  Built where OpenCV is found.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

#include "oxvcv.h"

namespace {

cv::Mat smoothImage(int w, int h, int type, uint32_t seed) {
  std::mt19937 g(seed);
  cv::Mat m(h, w, CV_32F);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      m.at<float>(y, x) = float(127.5 + 90 * std::sin(x * 0.31 + y * 0.17) + double(g() % 60) - 30);
  cv::Mat out;
  m.convertTo(out, type);
  return out;
}

// Largest absolute difference over all pixels. Both sides are widened to double, so one helper
// serves 8u and 32f results.
double maxDiff(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat fa, fb;
  a.convertTo(fa, CV_64F);
  b.convertTo(fb, CV_64F);
  return cv::norm(fa, fb, cv::NORM_INF);
}

struct Place {
  float cx, cy;  // window centre
  int w, h;
};

// The plain copies do not clamp: they read one column and one row beyond the window, so every
// place here must leave room for that inside the 90 x 70 image.
TEST(SubpixPeer, CopySubpixInside) {
  const cv::Mat img8 = smoothImage(90, 70, CV_8U, 1);
  cv::Mat img32;
  img8.convertTo(img32, CV_32F);
  // The last two places start on whole pixels, (5, 5) and (8, 8), so they cover zero fractions;
  // the first starts at about (20.3, 15.6).
  const Place places[] = {{40.3f, 30.6f, 41, 31}, {20.75f, 33.1f, 9, 65}, {44.5f, 34.5f, 80, 60},
                          {10.0f, 10.0f, 5, 5}};
  for (const Place& p : places) {
    // The window's first sample point, split into a whole part and fractions.
    const float vx = p.cx - (p.w - 1) * 0.5f, vy = p.cy - (p.h - 1) * 0.5f;
    const int x0 = int(std::floor(vx)), y0 = int(std::floor(vy));
    const float dx = vx - x0, dy = vy - y0;
    const cv::Size size(p.w, p.h);
    cv::Mat ref8, ref8f, ref32;
    // OpenCV takes the window's centre, whereas the copies below take a pointer to the first whole
    // pixel plus the fractions.
    cv::getRectSubPix(img8, size, {p.cx, p.cy}, ref8, CV_8U);
    cv::getRectSubPix(img8, size, {p.cx, p.cy}, ref8f, CV_32F);
    cv::getRectSubPix(img32, size, {p.cx, p.cy}, ref32, CV_32F);
    cv::Mat d8(size, CV_8U), d8f(size, CV_32F), d32(size, CV_32F);
    const ImageSize roi{p.w, p.h};
    ASSERT_EQ(oxviCopySubpix_8u_C1R(img8.ptr<uint8_t>(y0) + x0, int(img8.step), d8.ptr<uint8_t>(),
                                    int(d8.step), roi, dx, dy), 0);
    ASSERT_EQ(oxviCopySubpix_8u32f_C1R(img8.ptr<uint8_t>(y0) + x0, int(img8.step), d8f.ptr<float>(),
                                       int(d8f.step), roi, dx, dy), 0);
    ASSERT_EQ(oxviCopySubpix_32f_C1R(img32.ptr<float>(y0) + x0, int(img32.step), d32.ptr<float>(),
                                     int(d32.step), roi, dx, dy), 0);
    // These are EXPECTs so that one place out of tolerance does not hide the others; a non-zero
    // status above ends the test.
    EXPECT_LE(maxDiff(d8, ref8), 1.0) << p.cx << "," << p.cy;
    EXPECT_LE(maxDiff(d8f, ref8f), 0.02) << p.cx << "," << p.cy;
    EXPECT_LE(maxDiff(d32, ref32), 1e-3) << p.cx << "," << p.cy;
  }
}

// Here the library gets the whole image and the centre, and does the splitting and edge
// replication itself.
TEST(SubpixPeer, WindowsAcrossTheEdge) {
  const cv::Mat img8 = smoothImage(60, 45, CV_8U, 2);
  cv::Mat img32;
  img8.convertTo(img32, CV_32F);
  // On the 60 x 45 image the first window lies fully inside. Others cross one edge or a corner,
  // the one at (-30, -30) sees nothing but the replicated corner pixel, and the 70 x 50 one sticks
  // out at the left, top and bottom at once.
  const Place places[] = {{30.4f, 20.7f, 21, 21}, {2.3f, 3.8f, 21, 21},  {58.6f, 1.2f, 31, 31},
                          {-4.5f, 22.25f, 11, 9}, {59.9f, 44.9f, 7, 7},  {30.0f, 50.0f, 15, 15},
                          {-30.0f, -30.0f, 5, 5}, {20.2f, 20.6f, 70, 50}};
  for (const Place& p : places) {
    const cv::Size size(p.w, p.h);
    cv::Mat ref8, ref8f, ref32;
    cv::getRectSubPix(img8, size, {p.cx, p.cy}, ref8, CV_8U);
    cv::getRectSubPix(img8, size, {p.cx, p.cy}, ref8f, CV_32F);
    cv::getRectSubPix(img32, size, {p.cx, p.cy}, ref32, CV_32F);
    cv::Mat d8(size, CV_8U), d8f(size, CV_32F), d32(size, CV_32F);
    // The calls report the inner region through these, but the test compares pixels only.
    ImagePoint lo{}, hi{};
    const ImageSize src{img8.cols, img8.rows}, win{p.w, p.h};
    const ImagePointF c{p.cx, p.cy};
    // The source pointer is pixel (0, 0) of the image, not the window's first sample as in the
    // test above.
    ASSERT_EQ(oxviCopySubpixIntersect_8u_C1R(img8.ptr<uint8_t>(), int(img8.step), src,
                                             d8.ptr<uint8_t>(), int(d8.step), win, c, &lo, &hi), 0);
    ASSERT_EQ(oxviCopySubpixIntersect_8u32f_C1R(img8.ptr<uint8_t>(), int(img8.step), src,
                                                d8f.ptr<float>(), int(d8f.step), win, c, &lo, &hi), 0);
    ASSERT_EQ(oxviCopySubpixIntersect_32f_C1R(img32.ptr<float>(), int(img32.step), src,
                                              d32.ptr<float>(), int(d32.step), win, c, &lo, &hi), 0);
    EXPECT_LE(maxDiff(d8, ref8), 1.0) << p.cx << "," << p.cy;
    EXPECT_LE(maxDiff(d8f, ref8f), 0.02) << p.cx << "," << p.cy;
    EXPECT_LE(maxDiff(d32, ref32), 1e-3) << p.cx << "," << p.cy;
  }
}

}  // namespace

#else
// Keeps the suite visible as skipped in a build without OpenCV, instead of silently absent.
TEST(SubpixPeer, NotBuilt) { GTEST_SKIP() << "OpenCV not found: no cross-check"; }
#endif
