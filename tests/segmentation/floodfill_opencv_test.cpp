// Flood fill beside cv::floodFill (OpenCV 4.6, no mask) on random images:
// plain fills as fixed-range fills with zero differences, range fills with
// FLOODFILL_FIXED_RANGE, 4 and 8 connectivity; the pixels changed, the area
// and the rectangle agree.  Gradient fills beside its floating range (no
// FLOODFILL_FIXED_RANGE: the same directed test on the values before the
// call), on values and differences that are multiples of 1/4, so that no
// rounding can separate its magnitude form from ours.  OpenCV has no 16u
// fill; NaNs are left out.
#ifdef OXV_HAVE_OPENCV
#include <gtest/gtest.h>

#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "floodfill_grad_test_util.h"
#include "floodfill_test_util.h"

namespace {

using fftest::allFills;
using fftest::FillCase;

// cv::floodFill of a copy of img (w x h, CH channels) from the seed.
struct PeerFill {
  cv::Mat image;
  cv::Rect rect;
  int area = 0;
};

template <typename T, int CH>
PeerFill peerFill(std::vector<T>& img, int w, int h, ImagePoint seed, const T* nv, const T* lower,
                  const T* upper, int flags) {
  PeerFill p;
  p.image = cv::Mat(h, w, CV_MAKETYPE(cv::traits::Depth<T>::value, CH), img.data()).clone();
  cv::Scalar nvS, loS, upS;
  for (int c = 0; c < CH; ++c) {
    nvS[c] = double(nv[c]);
    loS[c] = double(lower[c]);
    upS[c] = double(upper[c]);
  }
  p.area = cv::floodFill(p.image, cv::Point(seed.x, seed.y), nvS, &p.rect, loS, upS, flags);
  return p;
}

// The fill's area and rectangle are the peer's.
template <typename Record>
void expectPeerRecord(const Record& r, const PeerFill& p) {
  EXPECT_EQ(r.area, double(p.area));
  EXPECT_EQ(r.rect.x, p.rect.x);
  EXPECT_EQ(r.rect.y, p.rect.y);
  EXPECT_EQ(r.rect.width, p.rect.width);
  EXPECT_EQ(r.rect.height, p.rect.height);
}

TEST(FloodFillPeer, OpenCV) {
  cv::setNumThreads(1);
  std::mt19937 rng(20101);
  int compared = 0;
  for (const FillCase& f : allFills()) {
    if (f.elem == fftest::Elem::k16u) continue;
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      for (auto [w, h] : {std::pair{64, 48}, {33, 71}, {200, 3}}) {
        for (int trial = 0; trial < 6; ++trial) {
          // Values 0 .. 3 per channel, mostly 0, as integers of any type.
          std::vector<T> img(size_t(w) * h * CH);
          for (size_t i = 0; i < size_t(w) * h; ++i) {
            const int v = rng() % 10 < 6 ? 0 : int(rng() % 4);
            for (int c = 0; c < CH; ++c) img[i * CH + c] = T(c == 0 || rng() % 4 ? v : v + 1);
          }
          const ImagePoint seed{int(rng() % w), int(rng() % h)};
          const T* s = &img[(size_t(seed.y) * w + seed.x) * CH];
          T nv[CH], lower[CH], upper[CH];
          const bool inside = f.range && (trial & 1);
          for (int c = 0; c < CH; ++c) {
            lower[c] = f.range ? T(rng() % 2) : T(0);
            upper[c] = f.range ? T(rng() % 3) : T(0);
            nv[c] = inside ? s[c] : T(9 + c);
          }
          if (inside) nv[CH - 1] = T(s[CH - 1] + upper[CH - 1]);
          bool same = true;
          for (int c = 0; c < CH; ++c) same = same && nv[c] == s[c];
          if (same) continue;

          const PeerFill peer =
              peerFill<T, CH>(img, w, h, seed, nv, lower, upper, f.conn | cv::FLOODFILL_FIXED_RANGE);
          const auto run = fftest::runFill<T, CH>(f, img, w, h, seed, nv, lower, upper);
          ASSERT_EQ(run.status, 0);
          ASSERT_EQ(std::memcmp(run.image.data(), peer.image.data, run.image.size() * sizeof(T)), 0)
              << w << "x" << h << " seed " << seed.x << "," << seed.y;
          expectPeerRecord(run.record, peer);
          ++compared;
        }
      }
    });
  }
  EXPECT_GT(compared, 200);
}

TEST(FloodFillGradPeer, OpenCV) {
  cv::setNumThreads(1);
  std::mt19937 rng(20105);
  int compared = 0;
  for (const FillCase& f : fftest::gradFills()) {
    if (f.elem == fftest::Elem::k16u) continue;
    SCOPED_TRACE(f.name);
    fftest::withTypes(f, [&]<typename T, int CH>() {
      for (auto [w, h] : {std::pair{64, 48}, {33, 71}, {200, 3}, {1, 40}}) {
        for (int trial = 0; trial < 8; ++trial) {
          // A drifting field: neighbours mostly close, now and then a jump.
          std::vector<T> img(size_t(w) * h * CH);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              for (int c = 0; c < CH; ++c) {
                const int v = 40 + (x + y + c) % 9 + int(rng() % 4) + (rng() % 11 == 0 ? 20 : 0);
                img[(size_t(y) * w + x) * CH + c] =
                    std::is_floating_point_v<T> ? T(float(v) * 0.25f) : T(v);
              }
          const ImagePoint seed{int(rng() % w), int(rng() % h)};
          const T* s = &img[(size_t(seed.y) * w + seed.x) * CH];
          T nv[CH], lower[CH], upper[CH];
          for (int c = 0; c < CH; ++c) {
            const int lo = int(rng() % 3), up = int(rng() % 4);
            lower[c] = std::is_floating_point_v<T> ? T(float(lo) * 0.25f) : T(lo);
            upper[c] = std::is_floating_point_v<T> ? T(float(up) * 0.25f) : T(up);
            // newVal inside the tolerance every other trial.
            nv[c] = trial & 1 ? s[c] : T(200 + c);
          }
          const PeerFill peer = peerFill<T, CH>(img, w, h, seed, nv, lower, upper, f.conn);
          const auto run = fftest::runFill<T, CH>(f, img, w, h, seed, nv, lower, upper, 0,
                                                  fftest::gradSize(w, h));
          ASSERT_EQ(run.status, 0);
          ASSERT_EQ(std::memcmp(run.image.data(), peer.image.data, run.image.size() * sizeof(T)), 0)
              << w << "x" << h << " seed " << seed.x << "," << seed.y;
          expectPeerRecord(run.record, peer);
          ++compared;
        }
      }
    });
  }
  EXPECT_EQ(compared, 8 * 4 * 8);
}

}  // namespace
#endif  // OXV_HAVE_OPENCV
