// The 32f derivative filters beside OpenCV's cv::Sobel and cv::Scharr
// (CV_32F; replicate, reflect-101 and a zero constant) on a textured image:
// within 4 ulp of the window's absolute sum.  In-memory flags are exercised
// by cutting the region out of a larger image, whose pixels OpenCV reads
// beyond a region that does not touch the image's edge.  Built where
// OpenCV is installed.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "gradient_test_support.h"

namespace {

using gradtest::Filter;

cv::Mat texture(int w, int h) {
  cv::Mat m(h, w, CV_32F);
  uint32_t s = 99;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      m.at<float>(y, x) = 100.0f * std::sin(0.07f * x) * std::cos(0.05f * y) +
                          static_cast<float>(s % 1000) * 0.013f;
    }
  return m;
}

void peer(const Filter& f, const cv::Mat& roi, cv::Mat& out, int cvBorder) {
  const int k = f.radius() == 2 ? 5 : 3;
  const bool y = f.alongY();
  if (f.scharr())
    cv::Scharr(roi, out, CV_32F, y ? 0 : 1, y ? 1 : 0, f.sign(), 0.0, cvBorder);
  else
    cv::Sobel(roi, out, CV_32F, y ? 0 : 1, y ? 1 : 0, k, f.sign(), 0.0, cvBorder);
}

TEST(DerivPeer, AgreesWithOpenCvSobelAndScharr) {
  struct Shape {
    int w, h;
  } shapes[] = {{160, 90}, {33, 7}, {12, 4}, {21, 5}, {1000, 3}};
  struct Kind {
    uint32_t kind;
    int cv;
  } kinds[] = {{BorderReplicate, cv::BORDER_REPLICATE},
               {BorderMirror, cv::BORDER_REFLECT_101},
               {BorderConst, cv::BORDER_CONSTANT}};
  const cv::Mat parent = texture(1100, 120);
  for (const Filter& f : gradtest::allFilters())
    for (Shape s : shapes)
      for (Kind k : kinds)
        for (uint32_t flags : {0x00u, 0x10u, 0x60u, 0x90u, 0xF0u}) {
          const int r = f.radius();
          // The region at (left, top) of a parent cut to end at the region's
          // sides that are not in memory.
          const int top = (flags & 0x10) ? 7 : 0, left = (flags & 0x40) ? 9 : 0;
          const int bottom = (flags & 0x20) ? 5 : 0, right = (flags & 0x80) ? 6 : 0;
          const cv::Mat image =
              parent(cv::Rect(0, 0, left + s.w + right, top + s.h + bottom)).clone();
          const cv::Mat roi = image(cv::Rect(left, top, s.w, s.h));
          const uint32_t border = flags == 0xF0 ? 0xF0 : (k.kind | flags);
          if (flags == 0xF0 && k.kind != BorderReplicate) continue;
          cv::Mat want;
          peer(f, roi, want, k.cv);
          // The same pixels in a guarded source for this library.
          gradtest::SourceImage src(s.w, s.h, r, border, 3);
          src.fill(
              [&](int64_t x, int64_t y) { return image.at<float>(int(top + y), int(left + x)); });
          oxvtest::GuardedPlane<float> dst(s.w, s.h);
          ASSERT_EQ(gradtest::run(f, src, dst.data(), dst.step32(), border, 0.0f), StatusNoError);
          int bad = 0;
          for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
              const auto ref = gradtest::reference(f, src, x, y, border, 0.0f);
              const double tol = 4.0 * std::ldexp(ref.absSum, -23);
              const double d = std::fabs(double(dst.at(x, y)) - double(want.at<float>(y, x)));
              if (!(d <= tol) && bad++ < 3)
                ADD_FAILURE() << f.name << " " << s.w << "x" << s.h << " "
                              << gradtest::borderName(border) << " at (" << x << ", " << y
                              << "): " << dst.at(x, y) << " vs OpenCV " << want.at<float>(y, x);
            }
        }
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
