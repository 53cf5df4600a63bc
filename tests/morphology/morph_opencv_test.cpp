// Cross-check of the dilation and erosion of every element type with
// OpenCV's cv::dilate and cv::erode on the same images: replicate, mirror
// (BORDER_REFLECT_101), constant and default borders (BorderDefault is
// OpenCV's default constant: the type's lowest value for dilation, its
// largest for erosion; -FLT_MAX and FLT_MAX for 32f), the anchor
// ((mW - 1) / 2, (mH - 1) / 2) for even masks.  32f images hold finite
// values, where both libraries take the window's maximum or minimum.
// In-memory sides: OpenCV runs on the larger image (region plus the flagged
// margins), whose edges are then the region's unflagged sides, and the
// region is cropped from its result.
#ifdef OXV_HAVE_OPENCV
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <random>
#include <limits>
#include <type_traits>
#include <vector>

#include "morph_support.h"
#include "morph_opencv_support.h"

namespace {

using namespace mtest;

// A smooth image with noise, so that extrema do not all sit on the edges,
// spanning most of the type's range (32f: -1000 .. 1000).
template <typename T>
cv::Mat testImage(int w, int h, int ch, uint32_t seed) {
  cv::Mat m(h, w, CV_MAKETYPE(cvDepth<T>(), ch));
  std::mt19937 rng(seed);
  const double lo = std::is_floating_point_v<T> ? -1000.0 : static_cast<double>(std::numeric_limits<T>::lowest());
  const double hi = std::is_floating_point_v<T> ? 1000.0 : static_cast<double>(std::numeric_limits<T>::max());
  const double mid = (lo + hi) / 2, amp = (hi - lo) / 4, noise = (hi - lo) / 8;
  std::uniform_real_distribution<double> u(-noise, noise);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * ch; ++x)
      m.ptr<T>(y)[x] = cv::saturate_cast<T>(mid + amp * std::sin(x * 0.11 + y * 0.07) + u(rng));
  return m;
}

Mask ellipse7() {
  const cv::Mat e = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(7, 7));
  Mask m;
  m.name = "ellipse7";
  m.w = m.h = 7;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) m.bytes.push_back(e.at<uint8_t>(y, x));
  return m;
}

template <typename T, int CH>
void crossCheck(Op op) {
  const std::vector<Mask> masks = {rectMask(3, 3), rectMask(5, 5),  rectMask(15, 15), rectMask(1, 15),
                                   rectMask(15, 1), cross3(),       ellipse7(),       randomMask(7, 7, 77, 0.5),
                                   rectMask(2, 2),  randomMask(4, 3, 78, 0.7)};
  const int kinds[] = {BorderReplicate, BorderMirror, BorderConst, BorderDefault};
  const uint32_t flagSets[] = {0x00, 0x50, 0xA0, 0xF0};
  const ImageSize roi{97, 61};
  uint32_t seed = 1;
  for (const Mask& m : masks) {
    const BuiltSpec spec = buildSpec(Members<T, CH>::getSize(), roi, m);
    for (const int kind : kinds)
      for (const uint32_t flags : flagSets) {
        SCOPED_TRACE(testing::Message() << opName(op) << " C" << CH << " " << m.name << " kind " << kind
                                        << " flags 0x" << std::hex << flags);
        const int rx = m.reachX(), ry = m.reachY();
        const int left = (flags & 0x40) ? rx : 0, right = (flags & 0x80) ? rx : 0;
        const int top = (flags & 0x10) ? ry : 0, bottom = (flags & 0x20) ? ry : 0;
        const cv::Mat parent = testImage<T>(roi.width + left + right, roi.height + top + bottom, CH, ++seed);
        const cv::Mat region = parent(cv::Rect(left, top, roi.width, roi.height));
        const T value[4] = {static_cast<T>(17), static_cast<T>(230), static_cast<T>(99), static_cast<T>(3)};
        cv::Mat expected;
        const cv::Point anchor((m.w - 1) / 2, (m.h - 1) / 2);
        const int cvBorder = kind == BorderReplicate ? cv::BORDER_REPLICATE
                             : kind == BorderMirror  ? cv::BORDER_REFLECT_101
                                                     : cv::BORDER_CONSTANT;
        const cv::Scalar cvValue = kind == BorderDefault ? cv::morphologyDefaultBorderValue()
                                                         : cv::Scalar(value[0], value[1], value[2], value[3]);
        if (op == kDilate)
          cv::dilate(parent, expected, kernelOf(m), anchor, 1, cvBorder, cvValue);
        else
          cv::erode(parent, expected, kernelOf(m), anchor, 1, cvBorder, cvValue);
        expected = expected(cv::Rect(left, top, roi.width, roi.height)).clone();

        cv::Mat got(roi.height, roi.width, CV_MAKETYPE(cvDepth<T>(), CH), cv::Scalar::all(0));
        GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
        ASSERT_EQ((runMember<T, CH>(op, region.ptr<T>(), static_cast<int32_t>(parent.step[0]), got.ptr<T>(),
                                    static_cast<int32_t>(got.step[0]), roi, flags | static_cast<uint32_t>(kind),
                                    value, spec.spec(), buffer.data())),
                  StatusNoError);
        ASSERT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0);
      }
  }
}

TEST(MorphOpenCV, DilateC1) { crossCheck<uint8_t, 1>(kDilate); }
TEST(MorphOpenCV, ErodeC1) { crossCheck<uint8_t, 1>(kErode); }
TEST(MorphOpenCV, DilateC3) { crossCheck<uint8_t, 3>(kDilate); }
TEST(MorphOpenCV, ErodeC3) { crossCheck<uint8_t, 3>(kErode); }
TEST(MorphOpenCV, DilateC4) { crossCheck<uint8_t, 4>(kDilate); }
TEST(MorphOpenCV, ErodeC4) { crossCheck<uint8_t, 4>(kErode); }
TEST(MorphOpenCV, Dilate16u) { crossCheck<uint16_t, 1>(kDilate); }
TEST(MorphOpenCV, Erode16u) { crossCheck<uint16_t, 1>(kErode); }
TEST(MorphOpenCV, Dilate16s) { crossCheck<int16_t, 1>(kDilate); }
TEST(MorphOpenCV, Erode16s) { crossCheck<int16_t, 1>(kErode); }
TEST(MorphOpenCV, Dilate32fC1) { crossCheck<float, 1>(kDilate); }
TEST(MorphOpenCV, Erode32fC1) { crossCheck<float, 1>(kErode); }
TEST(MorphOpenCV, Dilate32fC3) { crossCheck<float, 3>(kDilate); }
TEST(MorphOpenCV, Erode32fC3) { crossCheck<float, 3>(kErode); }
TEST(MorphOpenCV, Dilate32fC4) { crossCheck<float, 4>(kDilate); }
TEST(MorphOpenCV, Erode32fC4) { crossCheck<float, 4>(kErode); }

}  // namespace
#endif  // OXV_HAVE_OPENCV
