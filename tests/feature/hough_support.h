// Drawing for the Hough tests: the pixels of a segment, by rounding.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace houghtest {

inline void drawLine(std::vector<uint8_t>& img, int w, int x0, int y0, int x1, int y1, uint8_t v = 255) {
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int k = 0; k <= n; ++k) {
    const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * double(k) / std::max(n, 1)));
    const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * double(k) / std::max(n, 1)));
    img[static_cast<size_t>(y) * w + x] = v;
  }
}

}  // namespace houghtest
