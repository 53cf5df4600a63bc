// Labelling and speckle marking against OpenCV 4.6 on random images:
// cv::connectedComponents gives the same partition into components (its
// numbering may differ), cv::filterSpeckles the same image for 8u and 16s.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "oxvcv.h"

namespace {

// Blobs of random values on a zero background, plus noise of a given density.
cv::Mat markerImage(std::mt19937& rng, int w, int h, int density) {
  // The background is 0, which both labellers leave out. Discs can overlap and touch, and a later
  // disc overwrites an earlier one.
  cv::Mat m(h, w, CV_8U, cv::Scalar(0));
  for (int i = 0; i < 12; ++i)
    cv::circle(m, cv::Point(int(rng() % w), int(rng() % h)), 2 + int(rng() % 25),
               cv::Scalar(1 + double(rng() % 254)), -1);
  // Density is a percentage. About a third of the hits write 0 and punch holes into discs, the
  // others write 1 to 254. Density 0 changes nothing.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (int(rng() % 100) < density) m.at<uint8_t>(y, x) = uint8_t(rng() % 3 == 0 ? 0 : 1 + rng() % 254);
  return m;
}

TEST(LabelsOpenCV, SamePartitionAsConnectedComponents) {
  cv::setNumThreads(1);
  std::mt19937 rng(41);
  for (int trial = 0; trial < 12; ++trial) {
    const int w = 40 + int(rng() % 300), h = 30 + int(rng() % 200);
    // The density runs through 0, 15, 30 and 45 percent: trial 5 gives 5 % 4 * 15 = 15.
    const cv::Mat m = markerImage(rng, w, h, trial % 4 * 15);
    for (int conn : {4, 8}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " trial " << trial << " conn " << conn);
      cv::Mat cvLabels;
      // OpenCV takes each non-zero pixel as foreground, so touching discs of different values make
      // one component.
      const int n = cv::connectedComponents(m, cvLabels, conn, CV_32S);
      int32_t bytes = 0;
      ASSERT_EQ(oxviLabelMarkersGetBufferSize_8u32s_C1R({w, h}, &bytes), StatusNoError);
      // The buffer is sized in bytes for this region and used again by both in-place calls below.
      std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
      cv::Mat ours(h, w, CV_32S);
      int32_t number = -1;
      // Both steps are in bytes, for the 32-bit labels too. Norm 0 goes with 8 neighbours and norm
      // 1 with 4.
      ASSERT_EQ(oxviLabelMarkers_8u32s_C1R(m.data, int32_t(m.step), ours.ptr<int32_t>(),
                                           int32_t(ours.step), {w, h}, 1, 0x7FFFFFFE,
                                           conn == 8 ? 0 : 1, &number, buffer.data()),
                StatusNoError);
      // OpenCV counts the background as a label and ours does not: with five components n is 6 and
      // number is 5.
      EXPECT_EQ(number, n - 1);
      // One label of ours for each of OpenCV's and back, background to 0.
      std::map<int32_t, int32_t> toOurs, toCv;
      bool same = true;
      for (int y = 0; y < h && same; ++y)
        for (int x = 0; x < w && same; ++x) {
          const int32_t a = cvLabels.at<int32_t>(y, x), b = ours.at<int32_t>(y, x);
          // emplace keeps the first partner of a label and returns it. Pairs (1,3) then (1,4) fail
          // in toOurs, a component split by ours; pairs (1,3) then (2,3) fail in toCv, two
          // components merged.
          same = (a == 0) == (b == 0) && toOurs.emplace(a, b).first->second == b &&
                 toCv.emplace(b, a).first->second == a;
        }
      EXPECT_TRUE(same);
      // The in-place forms give the same labels when they fit.
      if (number <= 254) {
        // A clone, because m is labelled again for the other connectivity and is the source of the
        // 16u image.
        cv::Mat inPlace = m.clone();
        ASSERT_EQ(oxviLabelMarkers_8u_C1IR(inPlace.data, int32_t(inPlace.step), {w, h}, 1, 254,
                                           conn == 8 ? 0 : 1, &number, buffer.data()),
                  StatusNoError);
        cv::Mat widened;
        // cv::norm needs both images of one type, so the 8-bit labels are widened first.
        inPlace.convertTo(widened, CV_32S);
        EXPECT_EQ(cv::norm(widened, ours, cv::NORM_INF), 0.0);
      }
      cv::Mat m16;
      // Times 200 keeps 0 at 0 and the rest non-zero, and 254 * 200 = 50800 stays below
      // saturation, so the components are the same.
      m.convertTo(m16, CV_16U, 200.0);
      ASSERT_EQ(oxviLabelMarkers_16u_C1IR(m16.ptr<uint16_t>(), int32_t(m16.step), {w, h}, 1,
                                          65534, conn == 8 ? 0 : 1, &number, buffer.data()),
                StatusNoError);
      cv::Mat widened16;
      m16.convertTo(widened16, CV_32S);
      // Here number comes from the 16u call just above, not from the 32-bit one.
      if (number <= 65534) EXPECT_EQ(cv::norm(widened16, ours, cv::NORM_INF), 0.0);
    }
  }
}

// A disparity-like image: a smooth surface with noise and outliers.
template <typename T>
cv::Mat disparity(std::mt19937& rng, int w, int h, double scale) {
  cv::Mat d(h, w, cv::DataType<T>::type);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The surface stays between 10 and 70. With the largest outlier of 59 that is at most 129,
      // or 2064 at scale 16, so neither type saturates.
      double v = 40 + 20 * std::sin(x * 0.05) + 10 * std::cos(y * 0.07);
      v += int(rng() % 100) < 12 ? double(rng() % 60) : double(rng() % 3) * 0.5;
      // About one pixel in 50 becomes 0, which equals newVal in the trials that draw 0.
      if (rng() % 50 == 0) v = 0;
      d.at<T>(y, x) = cv::saturate_cast<T>(v * scale);
    }
  return d;
}

template <typename T>
void compareFilterSpeckles(DataType type) {
  cv::setNumThreads(1);
  std::mt19937 rng(type);
  int changed = 0;
  for (int trial = 0; trial < 10; ++trial) {
    const int w = 30 + int(rng() % 400), h = 20 + int(rng() % 150);
    const double scale = sizeof(T) == 1 ? 1.0 : 16.0;
    const cv::Mat img = disparity<T>(rng, w, h, scale);
    // Value and difference are scaled like the pixels: 3 is 3 in 8u and 48 in 16s, and maxDiff is
    // 0 to 3 steps of scale.
    const int newVal = int(rng() % 2 == 0 ? 0 : 3 * scale);
    const int maxSize = int(rng() % 200);
    const int maxDiff = int(double(rng() % 4) * scale);
    SCOPED_TRACE(testing::Message() << w << "x" << h << " newVal " << newVal << " size "
                                    << maxSize << " diff " << maxDiff);
    // Both functions work in place, so each gets its own copy and img stays for the check that
    // something changed.
    cv::Mat theirs = img.clone(), ours = img.clone(), buf;
    cv::filterSpeckles(theirs, newVal, maxSize, maxDiff, buf);
    int32_t bytes = 0;
    ASSERT_EQ(oxviMarkSpecklesGetBufferSize({w, h}, type, 1, &bytes), StatusNoError);
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    StatusCode s;
    if constexpr (sizeof(T) == 1)
      s = oxviMarkSpeckles_8u_C1IR(ours.data, int32_t(ours.step), {w, h}, uint8_t(newVal),
                                   maxSize, uint8_t(maxDiff), 1, buffer.data());
    else
      s = oxviMarkSpeckles_16s_C1IR(ours.ptr<int16_t>(), int32_t(ours.step), {w, h},
                                    int16_t(newVal), maxSize, int16_t(maxDiff), 1, buffer.data());
    ASSERT_EQ(s, StatusNoError);
    EXPECT_EQ(cv::norm(theirs, ours, cv::NORM_INF), 0.0);
    // Adds 1 for a trial in which at least one pixel changed. This guards against two functions
    // that agree because neither does anything.
    changed += cv::norm(img, ours, cv::NORM_INF) > 0;
  }
  EXPECT_GT(changed, 5);  // most trials mark something
}

TEST(SpecklesOpenCV, SameAsFilterSpeckles8u) { compareFilterSpeckles<uint8_t>(DataType8u); }
TEST(SpecklesOpenCV, SameAsFilterSpeckles16s) { compareFilterSpeckles<int16_t>(DataType16s); }

}  // namespace
#endif  // OXV_HAVE_OPENCV
