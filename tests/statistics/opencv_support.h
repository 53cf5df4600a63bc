// The statistics tests' OpenCV views of a guarded plane: the depth of an
// element type and one channel of interest (the plane itself for one
// channel).  Included only where OXV_HAVE_OPENCV is defined.
#pragma once
#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "guarded.h"

namespace sttest {

template <typename T>
cv::Mat channelOf(const oxvtest::GuardedPlane<T>& p, int coi) {
  const cv::Mat m(int(p.height()), int(p.width()),
                  CV_MAKETYPE(cv::traits::Depth<T>::value, p.channels()), const_cast<T*>(p.data()),
                  size_t(p.step()));
  if (p.channels() == 1) return m;
  cv::Mat c;
  cv::extractChannel(m, c, coi - 1);
  return c;
}

}  // namespace sttest
