// The OpenCV side of the morphology cross-checks (built with OpenCV only):
// the matrix depth of an element type and a mask as an OpenCV kernel.
#pragma once
#include <opencv2/core.hpp>

#include <cstdint>
#include <type_traits>

#include "morph_support.h"

namespace mtest {

template <typename T>
constexpr int cvDepth() {
  return std::is_same_v<T, uint8_t> ? CV_8U : std::is_same_v<T, uint16_t> ? CV_16U
         : std::is_same_v<T, int16_t> ? CV_16S : CV_32F;
}

// The mask's nonzero elements as 1, the others 0.
inline cv::Mat kernelOf(const Mask& m) {
  cv::Mat k(m.h, m.w, CV_8U);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) k.at<uint8_t>(y, x) = m.at(x, y) != 0 ? 1 : 0;
  return k;
}

}  // namespace mtest
