// The 8u-to-16s derivatives, the gradient vectors and the box filter beside
// OpenCV on a textured image: cv::Sobel / cv::Scharr (CV_16S) identical
// under replicate and reflect-101, and under a constant border by padding
// with cv::copyMakeBorder; cv::spatialGradient identical with dx negated;
// the 32f gradient vectors within a few ulp of two cv::Sobel / cv::Scharr
// calls; cv::boxFilter (CV_32F, anchor at the window's left and top
// extents) within 1e-5 relative.  Built where OpenCV is installed.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "filter/gradient/gradient.h"
#include "gradient8u_test_support.h"

namespace {

using namespace oxv::gradient;

// The noise comes from a fixed seed, so a given size yields the same pixels on each run. Before
// rounding, v stays between 128 - 90 - 20 = 18 and 128 + 90 + 19 = 237, so the saturating cast
// never clips and the texture keeps its detail.
cv::Mat texture8u(int w, int h) {
  cv::Mat m(h, w, CV_8U);
  uint32_t s = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The xorshift state must start nonzero, since zero would map to zero for ever; it advances
      // once per pixel in row order, so the noise at (x, y) changes with the width.
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      const double v = 128 + 90 * std::sin(0.09 * x) * std::cos(0.06 * y) + (s % 40) - 20;
      m.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(v);
    }
  return m;
}

struct Kind {
  uint32_t kind;
  int cv;
};
const Kind kKinds[] = {{BorderReplicate, cv::BORDER_REPLICATE},
                       {BorderMirror, cv::BORDER_REFLECT_101},
                       {BorderConst, cv::BORDER_CONSTANT}};
constexpr uint8_t kValue = 40;

// OpenCV's result under the kind; a constant border by padding first.
template <class Fn>
cv::Mat peer(const cv::Mat& src, const Kind& k, int r, Fn fn) {
  // Replicate and reflect-101 go to OpenCV as they are. cv::Sobel and cv::Scharr take no border
  // value, so the constant kind needs the padded copy below.
  if (k.kind != BorderConst) return fn(src, k.cv);
  cv::Mat padded;
  // A margin of r is the whole reach of the mask, so no window centred in the original region
  // leaves the padded image, and the outer replicate rule can't affect the part cut out. With r =
  // 2 a 12x4 image grows to 16x8 and the result is cut at (2, 2).
  cv::copyMakeBorder(src, padded, r, r, r, r, cv::BORDER_CONSTANT, cv::Scalar(kValue));
  return fn(padded, cv::BORDER_REPLICATE)(cv::Rect(r, r, src.cols, src.rows)).clone();
}

TEST(Gradient8uPeer, DerivativesEqualOpenCv) {
  // With 300x2 the 5x5 masks reach past the image both above and below from either row, and
  // reflection has to fold twice: row -2 goes to 2 and then to 0.
  const int shapes[][2] = {{160, 90}, {33, 7}, {12, 4}, {21, 5}, {300, 2}};
  for (const gradtest8u::Filter& f : gradtest8u::allFilters())
    for (auto s : shapes)
      for (const Kind& k : kKinds) {
        const cv::Mat src = texture8u(s[0], s[1]);
        const bool y = f.alongY();
        const cv::Mat want = peer(src, k, f.radius(), [&](const cv::Mat& in, int border) {
          cv::Mat out;
          // The sign goes in as OpenCV's scale, -1 for the negated x filters. The largest result,
          // from the 5x5 Sobel, is 3 * 16 * 255 = 12240, so nothing saturates in 16 bits and the
          // negation is exact.
          if (f.scharr())
            cv::Scharr(in, out, CV_16S, y ? 0 : 1, y ? 1 : 0, f.sign(), 0.0, border);
          else
            cv::Sobel(in, out, CV_16S, y ? 0 : 1, y ? 1 : 0, f.radius() == 2 ? 5 : 3, f.sign(),
                      0.0, border);
          return out;
        });
        cv::Mat got(s[1], s[0], CV_16S);
        uint8_t buffer[32];
        ASSERT_EQ(f.entry(src.ptr<uint8_t>(), int32_t(src.step), got.ptr<int16_t>(),
                          int32_t(got.step), ImageSize{s[0], s[1]}, f.mask, k.kind, kValue,
                          buffer),
                  StatusNoError);
        EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0.0)
            << f.name << " " << s[0] << "x" << s[1] << " kind " << k.kind;
      }
}

TEST(Gradient8uPeer, GradientVectorsEqualOpenCv) {
  const int shapes[][2] = {{160, 90}, {3, 40}, {40, 3}, {9, 9}};
  struct F {
    bool scharr;
    int mask;
  };
  for (F f : {F{false, 33}, F{false, 55}, F{true, 33}})
    for (auto s : shapes)
      for (const Kind& k : kKinds) {
        const cv::Mat src = texture8u(s[0], s[1]);
        const int r = f.mask == 55 ? 2 : 1;
        cv::Mat wantX, wantY;
        // cv::spatialGradient serves just the 3x3 Sobel without a constant border; the other cases
        // take two separate derivatives through peer().
        if (!f.scharr && f.mask == 33 && k.kind != BorderConst) {
          cv::spatialGradient(src, wantX, wantY, 3, k.cv);
          // The Sobel x output of the vector call is left minus right, the opposite of OpenCV,
          // while its y output and both Scharr outputs keep OpenCV's sign. The same rule sets the
          // -1 scale further down.
          wantX = -wantX;
        } else {
          auto d = [&](int dx, int dy, double scale) {
            return peer(src, k, r, [&](const cv::Mat& in, int border) {
              cv::Mat out;
              if (f.scharr)
                cv::Scharr(in, out, CV_16S, dx, dy, scale, 0.0, border);
              else
                cv::Sobel(in, out, CV_16S, dx, dy, f.mask == 55 ? 5 : 3, scale, 0.0, border);
              return out;
            });
          };
          wantX = d(1, 0, f.scharr ? 1.0 : -1.0);
          wantY = d(0, 1, 1.0);
        }
        cv::Mat gx(s[1], s[0], CV_16S), gy(s[1], s[0], CV_16S);
        int32_t size = 0;
        ASSERT_EQ(gradientVectorGetBufferSize(ImageSize{s[0], s[1]}, f.mask, DataType8u, 1, &size), 0);
        std::vector<uint8_t> buffer(static_cast<size_t>(size));
        ASSERT_EQ((f.scharr ? gradientVectorScharr_8u16s_C1R : gradientVectorSobel_8u16s_C1R)(
                      src.ptr<uint8_t>(), int32_t(src.step), gx.ptr<int16_t>(), int32_t(gx.step),
                      gy.ptr<int16_t>(), int32_t(gy.step), nullptr, 0, nullptr, 0,
                      ImageSize{s[0], s[1]}, f.mask, 2, k.kind, kValue, buffer.data()),
                  StatusNoError);
        EXPECT_EQ(cv::norm(gx, wantX, cv::NORM_INF), 0.0)
            << s[0] << "x" << s[1] << " mask " << f.mask << " kind " << k.kind;
        EXPECT_EQ(cv::norm(gy, wantY, cv::NORM_INF), 0.0)
            << s[0] << "x" << s[1] << " mask " << f.mask << " kind " << k.kind;
      }
}

TEST(Gradient8uPeer, GradientVectors32fCloseToOpenCv) {
  cv::Mat src;
  // The factor 0.37 gives pixels with fractions, so float sums round and can differ with the order
  // of the additions; hence a tolerance here where the 8u derivative tests ask for equality.
  texture8u(150, 70).convertTo(src, CV_32F, 0.37);
  for (int mask : {33, 55})
    for (bool scharr : {false, true}) {
      if (scharr && mask == 55) continue;
      cv::Mat wantX, wantY;
      if (scharr) {
        cv::Scharr(src, wantX, CV_32F, 1, 0, 1.0, 0.0, cv::BORDER_REPLICATE);
        cv::Scharr(src, wantY, CV_32F, 0, 1, 1.0, 0.0, cv::BORDER_REPLICATE);
      } else {
        const int k = mask == 55 ? 5 : 3;
        cv::Sobel(src, wantX, CV_32F, 1, 0, k, -1.0, 0.0, cv::BORDER_REPLICATE);
        cv::Sobel(src, wantY, CV_32F, 0, 1, k, 1.0, 0.0, cv::BORDER_REPLICATE);
      }
      cv::Mat gx(src.size(), CV_32F), gy(src.size(), CV_32F);
      int32_t size = 0;
      ASSERT_EQ(gradientVectorGetBufferSize(ImageSize{src.cols, src.rows}, mask, DataType32f, 1,
                                            &size),
                0);
      std::vector<uint8_t> buffer(static_cast<size_t>(size));
      ASSERT_EQ((scharr ? gradientVectorScharr_32f_C1R : gradientVectorSobel_32f_C1R)(
                    src.ptr<float>(), int32_t(src.step), gx.ptr<float>(), int32_t(gx.step),
                    gy.ptr<float>(), int32_t(gy.step), nullptr, 0, nullptr, 0,
                    ImageSize{src.cols, src.rows}, mask, 2, BorderReplicate, 0.0f, buffer.data()),
                StatusNoError);
      // Sums of at most 25 terms of up to 94 * 16: a few ulp of 2^15.
      EXPECT_LE(cv::norm(gx, wantX, cv::NORM_INF), 1e-2) << "mask " << mask << " scharr " << scharr;
      // Neighbouring floats at 2^15 lie 2^-8, about 0.0039, apart, so 1e-2 allows between two and
      // three such steps.
      EXPECT_LE(cv::norm(gy, wantY, cv::NORM_INF), 1e-2) << "mask " << mask << " scharr " << scharr;
    }
}

TEST(Gradient8uPeer, BoxFilterCloseToOpenCv) {
  cv::Mat src;
  texture8u(97, 61).convertTo(src, CV_32F, 1.0 / 7.0);
  const float value = 3.5f;
  for (auto m : {cv::Size(3, 3), cv::Size(4, 4), cv::Size(5, 3), cv::Size(2, 7), cv::Size(15, 15),
                 cv::Size(80, 9)})
    for (const Kind& k : kKinds) {
      // The extra column or row of an even mask falls to the right or below: width 4 gives 1 to
      // the left and 2 to the right. OpenCV's default anchor would be 2, so it has to be passed
      // explicitly.
      const int aL = (m.width - 1) / 2, aT = (m.height - 1) / 2;
      cv::Mat want;
      if (k.kind == BorderConst) {
        cv::Mat padded;
        cv::copyMakeBorder(src, padded, m.height, m.height, m.width, m.width, cv::BORDER_CONSTANT,
                           cv::Scalar(value));
        cv::boxFilter(padded, want, CV_32F, m, cv::Point(aL, aT), true, cv::BORDER_REPLICATE);
        want = want(cv::Rect(m.width, m.height, src.cols, src.rows)).clone();
      } else {
        cv::boxFilter(src, want, CV_32F, m, cv::Point(aL, aT), true, k.cv);
      }
      cv::Mat got(src.size(), CV_32F);
      int32_t size = 0;
      ASSERT_EQ(boxFilterBorderGetBufferSize(ImageSize{src.cols, src.rows},
                                             ImageSize{m.width, m.height}, DataType32f, 1, &size),
                0);
      std::vector<uint8_t> buffer(static_cast<size_t>(size));
      ASSERT_EQ(boxFilterBorder_32f_C1R(src.ptr<float>(), int32_t(src.step), got.ptr<float>(),
                                        int32_t(got.step), ImageSize{src.cols, src.rows},
                                        ImageSize{m.width, m.height}, k.kind, &value,
                                        buffer.data()),
                StatusNoError);
      // Mirror over a mask wider than the region folds differently in OpenCV.
      if (k.kind == BorderMirror && m.width > src.cols / 2) continue;
      // The skip comes after the call, so the 80x9 mask, wider than 97 / 2 = 48, still has its
      // status checked under the mirror border.
      double worst = 0;
      for (int y = 0; y < src.rows; ++y)
        for (int x = 0; x < src.cols; ++x) {
          const double a = got.at<float>(y, x), b = want.at<float>(y, x);
          // The error is relative to OpenCV's value, with the divisor held at 1 or more so that a
          // small mean can't inflate it.
          worst = std::max(worst, std::fabs(a - b) / std::max(1.0, std::fabs(b)));
        }
      EXPECT_LE(worst, 1e-5) << m.width << "x" << m.height << " kind " << k.kind;
    }
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
