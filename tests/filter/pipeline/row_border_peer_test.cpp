// The 32f and 8u16s row-border pass beside OpenCV's cv::filter2D with the
// same 1 x k kernel and anchor (k, 0): the border built by
// cv::copyMakeBorder (replicate, reflect-101, constant), in-memory sides by
// cutting the region out of a larger image.  32f within 4 ulp of the
// window's absolute sum; 8u -> 16s (taps / divisor) within 1 of OpenCV and
// equal to the exact quotient rounded half to even away from ties.  Built
// where OpenCV is installed.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "oxvcv.h"

namespace {

// Fills a repeatable test image: a smooth wave plus xorshift noise. The state restarts at 7 on
// each call and the sequence runs on across rows, so equal size and type give equal pixels and a
// failure can be reproduced.
cv::Mat texture(int w, int h, int type) {
  cv::Mat m(h, w, type);
  uint32_t s = 7;
  // Channels are interleaved, so x below counts samples, not pixels, and the channels of one pixel
  // get different values; a mixed-up channel order would show.
  const int C = m.channels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * C; ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      // The wave spans 10 to 190 and the noise -30 to 29, so v lies between -20 and 219. The 8u
      // branch therefore needs its clamp at 0, while the 32f branch recentres to about -44 to 44
      // to get both signs.
      const float v = 100.0f + 90.0f * std::sin(0.05f * x) * std::cos(0.09f * y) + static_cast<float>(s % 60) - 30.0f;
      if (m.depth() == CV_32F)
        m.ptr<float>(y)[x] = (v - 100.0f) * 0.37f;
      else
        m.ptr<uint8_t>(y)[x] = static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v)));
    }
  return m;
}

// Pairs the border code handed to the tested call with the OpenCV constant that peerRows must use
// for the same case.
struct Kind {
  int32_t kind;
  int cv;
};
constexpr Kind kKinds[] = {{BorderReplicate, cv::BORDER_REPLICATE},
                           {BorderMirror, cv::BORDER_REFLECT_101},
                           {BorderConst, cv::BORDER_CONSTANT}};

// OpenCV's rows: the region's columns with the border the call describes
// (memory of the parent on flagged sides), then filter2D, then the region.
cv::Mat peerRows(const cv::Mat& parent, cv::Rect roi, int K, int a, int32_t border, int cvKind,
                 const cv::Scalar& value, const cv::Mat& kernel, int ddepth) {
  // Bit 0x40 marks the left side as readable memory and 0x80 the right; the low bits hold the
  // border kind and still apply to an unflagged side.
  const bool leftMem = (border & 0x40) != 0, rightMem = (border & 0x80) != 0;
  // The window for column i covers i - a to i + K - 1 - a. With K = 7 and a = 2 that takes 2
  // columns on the left and 4 on the right.
  const int left = a, right = K - 1 - a;
  const cv::Mat inner = parent(roi);
  cv::Mat padded;
  // BORDER_ISOLATED is needed because inner is a view into parent: without it OpenCV would take
  // real neighbouring pixels instead of synthesising the border.
  cv::copyMakeBorder(inner, padded, 0, 0, left, right, cvKind | cv::BORDER_ISOLATED, value);
  // Flagged sides are overwritten with parent pixels after padding, so roi must leave at least
  // left and right columns of parent around it.
  if (leftMem) parent(cv::Rect(roi.x - left, roi.y, left, roi.height)).copyTo(padded(cv::Rect(0, 0, left, roi.height)));
  if (rightMem)
    parent(cv::Rect(roi.x + roi.width, roi.y, right, roi.height))
        .copyTo(padded(cv::Rect(left + roi.width, 0, right, roi.height)));
  cv::Mat out;
  // The constant border given here affects only columns outside the returned region: its windows
  // lie wholly within padded, which already holds the border under test.
  cv::filter2D(padded, out, ddepth, kernel, cv::Point(a, 0), 0, cv::BORDER_CONSTANT);
  return out(cv::Rect(left, 0, roi.width, roi.height)).clone();
}

TEST(RowBorderPeer, AgreesWithOpenCvFilter2D) {
  // The largest K, 33, needs 13 columns on the left and 19 on the right. Starting at x = 40 and
  // ending by 640 keeps both inside the 800-column parent. Width 5 makes some windows wider than
  // the region.
  const cv::Rect rois[] = {{40, 3, 200, 9}, {40, 3, 37, 4}, {40, 3, 5, 3}, {40, 3, 600, 2}};
  for (int C : {1, 3})
    for (int K : {3, 5, 7, 15, 33})
      for (const Kind& kind : kKinds)
        for (int32_t flags : {0x00, 0x40, 0x80, 0xC0})
          for (const cv::Rect& roi : rois) {
            // Only width 5 with K of 7 or more is skipped. For K = 15 the right side needs 8
            // columns, but one reflection of 5 pixels supplies just 4.
            if (roi.width < K && kind.kind == BorderMirror) continue;  // reflect-101 folds once only
            // Gives 1, 2, 2, 6 and 13 for the five sizes, so from K = 7 on the anchor is off
            // centre and swapped left and right extents would change the result.
            const int a = (K * 2) / 5;
            const int32_t border = kind.kind | flags;
            // 32f.
            {
              const cv::Mat parent = texture(800, 16, CV_MAKETYPE(CV_32F, C));
              std::vector<float> taps(static_cast<size_t>(K));
              // Taps have mixed signs and no symmetry: K = 3 gives -0.4, 0.3, -0.1. A reversed
              // kernel would not pass unnoticed.
              for (int k = 0; k < K; ++k) taps[static_cast<size_t>(k)] = 0.1f * static_cast<float>((k * 7) % 11) - 0.4f;
              // This Mat wraps the vector's storage without copying, so taps must stay alive and
              // unresized while kernel is used.
              const cv::Mat kernel(1, K, CV_32F, taps.data());
              const float value[3] = {1.25f, -3.5f, 7.0f};
              const cv::Mat want =
                  peerRows(parent, roi, K, a, border, kind.cv, cv::Scalar(value[0], value[1], value[2]), kernel, CV_32F);
              cv::Mat got(roi.height, roi.width, CV_MAKETYPE(CV_32F, C));
              std::vector<float*> rows;
              for (int y = 0; y < roi.height; ++y) rows.push_back(got.ptr<float>(y));
              int32_t size = 0;
              const ImageSize r{roi.width, roi.height};
              ASSERT_EQ(C == 1 ? oxviFilterRowBorderPipelineGetBufferSize_32f_C1R(r, K, &size)
                               : oxviFilterRowBorderPipelineGetBufferSize_32f_C3R(r, K, &size),
                        StatusNoError);
              std::vector<uint8_t> buf(static_cast<size_t>(size));
              const cv::Mat region = parent(roi);
              // region shares parent's pixels, so the byte step is the parent's; that also lets
              // the call reach real neighbours on flagged sides.
              const int32_t step = static_cast<int32_t>(parent.step[0]);
              ASSERT_EQ(C == 1 ? oxviFilterRowBorderPipeline_32f_C1R(region.ptr<float>(), step, rows.data(), r,
                                                                     taps.data(), K, a, border, value[0], buf.data())
                               : oxviFilterRowBorderPipeline_32f_C3R(region.ptr<float>(), step, rows.data(), r,
                                                                     taps.data(), K, a, border, value, buf.data()),
                        StatusNoError);
              // Bound: 4 ulp of the sum of |c_k x_k| (OpenCV's magnitudes stand in for the window).
              cv::Mat absK = cv::abs(kernel), absIn = cv::abs(parent);
              // Running the same border and window over absolute values yields the sum of |c_k
              // x_k| per sample. Scaling by the result itself would be too strict where positive
              // and negative terms cancel.
              const cv::Mat bound = peerRows(absIn, roi, K, a, border, kind.cv,
                                             cv::Scalar(std::fabs(value[0]), std::fabs(value[1]), std::fabs(value[2])),
                                             absK, CV_32F);
              for (int y = 0; y < roi.height; ++y)
                for (int i = 0; i < roi.width * C; ++i) {
                  const float g = got.ptr<float>(y)[i], w = want.ptr<float>(y)[i];
                  // The factor 1.1920929e-7 is the float epsilon, so a bound of 100 allows about
                  // 4.8e-5. The tiny addend keeps the tolerance above zero when the bound is zero.
                  const float tol = 4.0f * 1.1920929e-7f * bound.ptr<float>(y)[i] + 1e-30f;
                  ASSERT_LE(std::fabs(g - w), tol) << "32f C" << C << " K" << K << " border 0x" << std::hex << border
                                                   << std::dec << " w" << roi.width << " y" << y << " i" << i;
                }
            }
            // 8u -> 16s.
            {
              const cv::Mat parent = texture(800, 16, CV_MAKETYPE(CV_8U, C));
              std::vector<int16_t> taps(static_cast<size_t>(K));
              // Taps lie between -9 and 19, so a sum is at most 33 * 19 * 255 = 159885 in
              // magnitude, and after division it stays under 4845: int16 saturation plays no part
              // here.
              for (int k = 0; k < K; ++k) taps[static_cast<size_t>(k)] = static_cast<int16_t>((k * 37) % 29 - 9);
              const int32_t divisor = 3 + K;
              cv::Mat kernel(1, K, CV_32F);
              // Quotients such as 7 / 6 are inexact in float, so OpenCV may round a near tie the
              // other way; hence want is compared within 1, and kernelInt supplies undivided sums
              // for the strict check.
              for (int k = 0; k < K; ++k) kernel.at<float>(k) = static_cast<float>(taps[static_cast<size_t>(k)]) / divisor;
              cv::Mat kernelInt(1, K, CV_32F);
              for (int k = 0; k < K; ++k) kernelInt.at<float>(k) = static_cast<float>(taps[static_cast<size_t>(k)]);
              const uint8_t value[3] = {5, 250, 128};
              const cv::Scalar sv(value[0], value[1], value[2]);
              const cv::Mat want = peerRows(parent, roi, K, a, border, kind.cv, sv, kernel, CV_16S);
              cv::Mat parent32;
              parent.convertTo(parent32, CV_MAKETYPE(CV_32F, C));
              // The exact integer sums (every term and partial sum is an integer below 2^24).
              const cv::Mat sums = peerRows(parent32, roi, K, a, border, kind.cv, sv, kernelInt, CV_32F);
              cv::Mat got(roi.height, roi.width, CV_MAKETYPE(CV_16S, C));
              std::vector<int16_t*> rows;
              for (int y = 0; y < roi.height; ++y) rows.push_back(got.ptr<int16_t>(y));
              int32_t size = 0;
              const ImageSize r{roi.width, roi.height};
              ASSERT_EQ(C == 1 ? oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R(r, K, &size)
                               : oxviFilterRowBorderPipelineGetBufferSize_8u16s_C3R(r, K, &size),
                        StatusNoError);
              std::vector<uint8_t> buf(static_cast<size_t>(size));
              const cv::Mat region = parent(roi);
              const int32_t step = static_cast<int32_t>(parent.step[0]);
              ASSERT_EQ(C == 1 ? oxviFilterRowBorderPipeline_8u16s_C1R(region.ptr<uint8_t>(), step, rows.data(), r,
                                                                       taps.data(), K, a, border, value[0], divisor,
                                                                       buf.data())
                               : oxviFilterRowBorderPipeline_8u16s_C3R(region.ptr<uint8_t>(), step, rows.data(), r,
                                                                       taps.data(), K, a, border, value, divisor,
                                                                       buf.data()),
                        StatusNoError);
              for (int y = 0; y < roi.height; ++y)
                for (int i = 0; i < roi.width * C; ++i) {
                  const int g = got.ptr<int16_t>(y)[i], w = want.ptr<int16_t>(y)[i];
                  ASSERT_LE(std::abs(g - w), 1) << "8u16s C" << C << " K" << K << " border 0x" << std::hex << border;
                  const double q = static_cast<double>(sums.ptr<float>(y)[i]) / divisor;
                  // Subtracting the floor keeps the fraction in [0, 1) for negative quotients too:
                  // -2.5 gives 0.5.
                  const double frac = q - std::floor(q);
                  // Ties are left out because lround rounds half away from zero: 15 / 6 = 2.5
                  // gives 3, where half to even gives 2. The divisors are even and at most 36, so
                  // any other fraction is at least 1/36 from 0.5 and still gets checked.
                  if (std::fabs(frac - 0.5) > 0.01) {
                    ASSERT_EQ(g, static_cast<int>(std::lround(q))) << "8u16s C" << C << " K" << K << " y" << y << " i" << i;
                  }
                }
            }
          }
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
