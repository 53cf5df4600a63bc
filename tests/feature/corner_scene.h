// The scene the corner peers (eigenvalue maps, Harris response) compare on:
// two rectangles and a disc over a flat ground, with a little hashed noise,
// so that there are corners, edges and flat areas.
#pragma once

#include <algorithm>
#include <cstdint>

namespace cornerscene {

inline double scenePixel(int64_t x, int64_t y) {
  double v = 60;
  if (x >= 10 && x < 40 && y >= 8 && y < 30) v = 190;
  if (x >= 50 && x < 70 && y >= 20 && y < 50) v = 30;
  if ((x - 80) * (x - 80) + (y - 14) * (y - 14) < 81) v = 240;
  uint32_t h = static_cast<uint32_t>(x * 2654435761u) ^ static_cast<uint32_t>(y * 40503u);
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return std::clamp(v + static_cast<double>(h % 21) - 10.0, 0.0, 255.0);
}

}  // namespace cornerscene
