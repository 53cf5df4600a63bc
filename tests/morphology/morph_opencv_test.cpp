// Cross-check of the 8u dilation and erosion with OpenCV's cv::dilate and
// cv::erode on the same images: replicate, mirror (BORDER_REFLECT_101) and
// constant borders, the anchor ((mW - 1) / 2, (mH - 1) / 2) for even masks.
// In-memory sides: OpenCV runs on the larger image (region plus the flagged
// margins), whose edges are then the region's unflagged sides, and the
// region is cropped from its result.
#ifdef OXV_HAVE_OPENCV
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <random>
#include <vector>

#include "morph_support.h"

namespace {

using namespace mtest;

// A smooth image with noise, so that extrema do not all sit on the edges.
cv::Mat testImage(int w, int h, int ch, uint32_t seed) {
  cv::Mat m(h, w, CV_8UC(ch));
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * ch; ++x)
      m.ptr<uint8_t>(y)[x] = cv::saturate_cast<uint8_t>(128 + 60 * std::sin(x * 0.11 + y * 0.07) +
                                                         static_cast<int>(rng() % 61) - 30);
  return m;
}

cv::Mat kernelOf(const Mask& m) {
  cv::Mat k(m.h, m.w, CV_8U);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) k.at<uint8_t>(y, x) = m.at(x, y) != 0 ? 1 : 0;
  return k;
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

template <int CH>
void crossCheck(Op op) {
  const std::vector<Mask> masks = {rectMask(3, 3), rectMask(5, 5),  rectMask(15, 15), rectMask(1, 15),
                                   rectMask(15, 1), cross3(),       ellipse7(),       randomMask(7, 7, 77, 0.5),
                                   rectMask(2, 2),  randomMask(4, 3, 78, 0.7)};
  const int kinds[] = {BorderReplicate, BorderMirror, BorderConst};
  const uint32_t flagSets[] = {0x00, 0x50, 0xA0, 0xF0};
  const ImageSize roi{97, 61};
  uint32_t seed = 1;
  for (const Mask& m : masks) {
    const BuiltSpec spec = buildSpec(Members<uint8_t, CH>::getSize(), roi, m);
    for (const int kind : kinds)
      for (const uint32_t flags : flagSets) {
        SCOPED_TRACE(testing::Message() << opName(op) << " C" << CH << " " << m.name << " kind " << kind
                                        << " flags 0x" << std::hex << flags);
        const int rx = m.reachX(), ry = m.reachY();
        const int left = (flags & 0x40) ? rx : 0, right = (flags & 0x80) ? rx : 0;
        const int top = (flags & 0x10) ? ry : 0, bottom = (flags & 0x20) ? ry : 0;
        const cv::Mat parent = testImage(roi.width + left + right, roi.height + top + bottom, CH, ++seed);
        const cv::Mat region = parent(cv::Rect(left, top, roi.width, roi.height));
        const uint8_t value[4] = {17, 230, 99, 3};
        cv::Mat expected;
        const cv::Point anchor((m.w - 1) / 2, (m.h - 1) / 2);
        const int cvBorder = kind == BorderReplicate ? cv::BORDER_REPLICATE
                             : kind == BorderMirror  ? cv::BORDER_REFLECT_101
                                                     : cv::BORDER_CONSTANT;
        const cv::Scalar cvValue(value[0], value[1], value[2], value[3]);
        if (op == kDilate)
          cv::dilate(parent, expected, kernelOf(m), anchor, 1, cvBorder, cvValue);
        else
          cv::erode(parent, expected, kernelOf(m), anchor, 1, cvBorder, cvValue);
        expected = expected(cv::Rect(left, top, roi.width, roi.height)).clone();

        cv::Mat got(roi.height, roi.width, CV_8UC(CH), cv::Scalar::all(0));
        GuardedBuffer buffer(static_cast<size_t>(spec.sizes.buffer));
        ASSERT_EQ(run8u<CH>(op, region.ptr<uint8_t>(), static_cast<int32_t>(parent.step[0]),
                                            got.ptr<uint8_t>(), static_cast<int32_t>(got.step[0]), roi,
                                            flags | static_cast<uint32_t>(kind), value, spec.spec(), buffer.data()),
                  StatusNoError);
        ASSERT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0);
      }
  }
}

TEST(MorphOpenCV, DilateC1) { crossCheck<1>(kDilate); }
TEST(MorphOpenCV, ErodeC1) { crossCheck<1>(kErode); }
TEST(MorphOpenCV, DilateC3) { crossCheck<3>(kDilate); }
TEST(MorphOpenCV, ErodeC3) { crossCheck<3>(kErode); }
TEST(MorphOpenCV, DilateC4) { crossCheck<4>(kDilate); }
TEST(MorphOpenCV, ErodeC4) { crossCheck<4>(kErode); }

}  // namespace
#endif  // OXV_HAVE_OPENCV
