// A plain Canny reference for the tests: non-maximum suppression of given
// magnitudes along given directions (zero outside the region), seeds above
// the high threshold, growth through 8-adjacent candidates by a queue.
#pragma once
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace cannyref {

enum Direction : uint8_t { kHorizontal = 1, kAntiDiagonal = 2, kVertical = 3, kDiagonal = 4 };

constexpr float kT22 = 0.41421357f, kT67 = 2.4142137f;

// The direction from absolute values in single precision and the signs.
inline uint8_t tangentDirection(float ax, float ay, bool opposite) {
  if (ay > ax * kT67) return kVertical;
  if (ay < ax * kT22) return kHorizontal;
  return opposite ? kAntiDiagonal : kDiagonal;
}

// The direction from the angle of (dx, dy) folded into [0, pi].
inline uint8_t angleDirection(int32_t dx, int32_t dy) {
  float t = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
  if (t < 0.0f) t = t + 3.1415927f;
  if (t < 0.39269909f) return kHorizontal;
  if (t <= 1.1780972f) return kDiagonal;
  if (t < 1.9634955f) return kVertical;
  if (t <= 2.7488937f) return kAntiDiagonal;
  return kHorizontal;
}

// m: thresholded magnitudes (0 where dropped), row by row; dir: directions.
inline std::vector<uint8_t> edges(const std::vector<double>& m, const std::vector<uint8_t>& dir,
                                  int64_t w, int64_t h, double high, int64_t* candidates = nullptr) {
  auto M = [&](int64_t x, int64_t y) {
    return x < 0 || y < 0 || x >= w || y >= h ? 0.0 : m[y * w + x];
  };
  std::vector<uint8_t> cand(w * h, 0), out(w * h, 0);
  std::deque<int64_t> queue;
  int64_t n = 0;
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const double v = M(x, y);
      if (v == 0.0) continue;
      bool keep = false;
      switch (dir[y * w + x]) {
        case kVertical: keep = M(x, y - 1) < v && M(x, y + 1) <= v; break;
        case kHorizontal: keep = M(x - 1, y) < v && M(x + 1, y) <= v; break;
        case kDiagonal: keep = M(x - 1, y - 1) < v && M(x + 1, y + 1) < v; break;
        case kAntiDiagonal: keep = M(x + 1, y - 1) < v && M(x - 1, y + 1) < v; break;
      }
      if (!keep) continue;
      ++n;
      cand[y * w + x] = 1;
      if (v > high) {
        out[y * w + x] = 255;
        queue.push_back(y * w + x);
      }
    }
  if (candidates) *candidates = n;
  while (!queue.empty()) {
    const int64_t p = queue.front();
    queue.pop_front();
    const int64_t x = p % w, y = p / w;
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx) {
        const int64_t nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        if (cand[ny * w + nx] && out[ny * w + nx] == 0) {
          out[ny * w + nx] = 255;
          queue.push_back(ny * w + nx);
        }
      }
  }
  return out;
}

// '#' for 255, '.' for 0, '?' otherwise; one line per row.
inline std::string picture(const std::vector<uint8_t>& map, int64_t w) {
  std::string s;
  for (size_t i = 0; i < map.size(); ++i) {
    s += map[i] == 255 ? '#' : map[i] == 0 ? '.' : '?';
    if ((i + 1) % w == 0) s += '\n';
  }
  return s;
}

#ifdef OXV_HAVE_OPENCV
// A synthetic scene: a ramp under shapes of several grays, blurred, with
// noise.
inline cv::Mat scene(int w, int h, uint32_t seed) {
  cv::Mat img(h, w, CV_8U);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at<uint8_t>(y, x) = static_cast<uint8_t>(60 + (x * 80) / w + (y * 40) / h);
  cv::RNG rng(seed);
  for (int i = 0; i < 25; ++i) {
    const cv::Point c(rng.uniform(0, w), rng.uniform(0, h));
    const int r = rng.uniform(5, w / 6);
    const cv::Scalar v(rng.uniform(0, 256));
    if (i % 3 == 0)
      cv::circle(img, c, r, v, -1, cv::LINE_AA);
    else if (i % 3 == 1)
      cv::rectangle(img, c, c + cv::Point(r, r / 2 + 3), v, -1);
    else
      cv::line(img, c, c + cv::Point(r, -r), v, 2, cv::LINE_AA);
  }
  cv::GaussianBlur(img, img, cv::Size(5, 5), 1.2);
  cv::Mat noise(h, w, CV_8U);
  rng.fill(noise, cv::RNG::NORMAL, 0, 4);
  cv::add(img, noise, img);
  return img;
}
#endif

}  // namespace cannyref
