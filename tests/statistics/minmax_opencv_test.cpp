// The minimum and maximum against OpenCV's cv::minMaxLoc(src, &min, &max,
// &minLoc, &maxLoc, mask) on images of waves and noise (with plateaus, so
// that extremes repeat), on one-channel data and on the extracted channel of
// interest of three: identical values and positions.  Masks are half set;
// OpenCV answers (-1, -1) for an empty mask where this library gives (0, 0)
// with a warning, so empty masks are left to the exact tests.
#include <gtest/gtest.h>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "minmax_test_support.h"
#include "opencv_support.h"

namespace {

using sttest::channelOf;

using mmtest::Form;
using mmtest::Planes;

template <typename T>
void againstOpenCV() {
  std::mt19937 rng(4711);
  const bool f32 = std::is_same_v<T, float>;
  const double hi = f32 ? 1000.0 : double(std::numeric_limits<T>::max());
  for (auto [w, h] : {std::pair{1, 1}, {37, 5}, {64, 48}, {333, 77}, {640, 31}})
    for (Form f : mmtest::kAllForms) {
      const bool three = mmtest::threeChannel(f);
      Planes<T> p(w, h, three, 4 * sizeof(T), 3);
      std::uniform_real_distribution<double> noise(-0.05, 0.05);
      p.src.fill([&](int64_t x, int64_t y, int c) {
        double v = 0.5 + 0.45 * std::sin(0.05 * x + c) * std::cos(0.07 * y) + noise(rng);
        v = std::min(0.97, std::max(0.03, v));  // plateaus at both ends
        return T(f32 ? (v - 0.5) * hi : std::floor(v * hi));
      });
      p.mask.fill([&](int64_t, int64_t, int) { return rng() % 2 ? 255 : 0; });
      p.mask.at(0, 0) = 1;  // never empty
      for (int coi = 1; coi <= (three ? 3 : 1); ++coi) {
        SCOPED_TRACE(mmtest::exportName<T>(f) + " " + std::to_string(w) + "x" +
                     std::to_string(h) + " coi " + std::to_string(coi));
        const cv::Mat mask(h, w, CV_8U, p.mask.data(), size_t(p.mask.step()));
        double mn = 0.0, mx = 0.0;
        cv::Point lmn, lmx;
        cv::minMaxLoc(channelOf(p.src, coi), &mn, &mx, &lmn, &lmx,
                      mmtest::masked(f) ? mask : cv::Mat());
        const mmtest::Result r = p.run(f, coi);
        EXPECT_EQ(r.status, StatusNoError);
        EXPECT_EQ(double(r.min), mn);
        EXPECT_EQ(double(r.max), mx);
        EXPECT_EQ(r.minIndex.x, lmn.x);
        EXPECT_EQ(r.minIndex.y, lmn.y);
        EXPECT_EQ(r.maxIndex.x, lmx.x);
        EXPECT_EQ(r.maxIndex.y, lmx.y);
      }
    }
}

TEST(MinMaxOpenCV, MinMaxLocOnOneChannelAndTheChannelOfInterest) {
  againstOpenCV<uint8_t>();
  againstOpenCV<uint16_t>();
  againstOpenCV<float>();
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
