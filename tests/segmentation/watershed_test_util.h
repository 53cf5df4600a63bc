// Shared pieces of the watershed tests: the exports by marker type, a run
// on guarded planes with a buffer of exactly the reported size, a plain
// reference of the queue mode, and the least bottleneck per label.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <queue>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace wstest {

template <typename L>
struct Api;
template <>
struct Api<uint16_t> {
  static constexpr uint16_t kB = 0xFFFF;
  static StatusCode size(ImageSize r, int32_t* n) {
    return oxviSegmentWatershedGetBufferSize_8u16u_C1R(r, n);
  }
  static StatusCode run(const uint8_t* s, int32_t ss, uint16_t* m, int32_t ms, ImageSize r,
                        NormKind norm, int32_t flag, uint8_t* b) {
    return oxviSegmentWatershed_8u16u_C1IR(s, ss, m, ms, r, norm, flag, b);
  }
};
template <>
struct Api<uint8_t> {
  static constexpr uint8_t kB = 0xFF;
  static StatusCode size(ImageSize r, int32_t* n) {
    return oxviSegmentWatershedGetBufferSize_8u_C1R(r, n);
  }
  static StatusCode run(const uint8_t* s, int32_t ss, uint8_t* m, int32_t ms, ImageSize r,
                        NormKind norm, int32_t flag, uint8_t* b) {
    return oxviSegmentWatershed_8u_C1IR(s, ss, m, ms, r, norm, flag, b);
  }
};

struct Image {
  int w, h;
  std::vector<int> src;      // 0 .. 255
  std::vector<int> markers;  // 0, labels, or the border value
};

// Runs the export on guarded planes (steps padded by `pad` bytes of
// canaries) with a buffer of exactly the reported size behind a guard page;
// checks the canaries and returns the markers afterwards.
template <typename L>
std::vector<L> run(const Image& im, int norm, int flag, int pad = 0, StatusCode* status = nullptr) {
  const ImageSize roi{im.w, im.h};
  oxvtest::GuardedPlane<uint8_t> src(im.w, im.h, 1, pad > 0 ? im.w + pad : 0);
  oxvtest::GuardedPlane<L> mk(im.w, im.h, 1, pad > 0 ? im.w * int(sizeof(L)) + 2 * pad : 0);
  src.fill([&](int64_t x, int64_t y, int) { return im.src[y * im.w + x]; });
  mk.fill([&](int64_t x, int64_t y, int) { return im.markers[y * im.w + x]; });
  int32_t bytes = 0;
  EXPECT_EQ(Api<L>::size(roi, &bytes), StatusNoError);
  oxvtest::GuardedBuffer buf(static_cast<size_t>(bytes));
  const StatusCode st =
      Api<L>::run(src.data(), src.step32(), mk.data(), mk.step32(), roi, norm, flag, buf.data());
  if (status != nullptr)
    *status = st;
  else
    EXPECT_EQ(st, StatusNoError);
  EXPECT_TRUE(src.canariesIntact());
  EXPECT_TRUE(mk.canariesIntact());
  return mk.pixels();
}

template <typename L>
std::vector<int> asInts(const std::vector<L>& v) {
  return std::vector<int>(v.begin(), v.end());
}

// A plain queue-mode flood: bounds tests instead of a ring, one std::deque
// per level.
inline std::vector<int> queueReference(const Image& im, int norm, int flag, int B) {
  const int w = im.w, h = im.h;
  std::vector<int> lab = im.markers;
  const int dx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
  const int dy[8] = {0, 0, -1, 1, -1, -1, 1, 1};
  const int reach = norm == 0 ? 8 : 4;
  const auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
  const auto real = [&](int v) { return v != 0 && v != B; };
  std::deque<int> q[256];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = lab[y * w + x];
      if (v == 0) continue;
      bool open = false;
      for (int i = 0; i < reach; ++i) {
        const int nx = x + dx[i], ny = y + dy[i];
        if (inside(nx, ny) && lab[ny * w + nx] == 0) open = true;
      }
      if (open) q[im.src[y * w + x]].push_back(y * w + x);
      if ((flag & 0xC0) != 0 && v != B) {
        const int n = (flag & 0x80) != 0 ? 8 : 4;
        for (int i = 0; i < n; ++i) {
          const int nx = x + dx[i], ny = y + dy[i];
          if (inside(nx, ny) && real(lab[ny * w + nx]) && lab[ny * w + nx] != v) {
            lab[y * w + x] = B;
            break;
          }
        }
      }
    }
  int c = 0;
  for (;;) {
    while (c < 256 && q[c].empty()) ++c;
    if (c == 256) break;
    const int p = q[c].front();
    q[c].pop_front();
    const int px = p % w, py = p / w, v = lab[p];
    for (int i = 0; i < reach; ++i) {
      const int x = px + dx[i], y = py + dy[i];
      if (!inside(x, y) || lab[y * w + x] != 0) continue;
      q[std::max(im.src[y * w + x], c)].push_back(y * w + x);
      int out = v;
      if ((flag & 0xC0) != 0) {
        const int n = (flag & 0x40) != 0 ? 4 : 8;
        int found = 0;
        bool many = false;
        for (int j = 0; j < n; ++j) {
          const int nx = x + dx[j], ny = y + dy[j];
          if (!inside(nx, ny)) continue;
          const int u = lab[ny * w + nx];
          if (!real(u)) continue;
          if (found == 0)
            found = u;
          else if (u != found)
            many = true;
        }
        out = (found == 0 || many) ? B : found;
      }
      lab[y * w + x] = out;
    }
  }
  return lab;
}

// For every pixel, the label whose markers reach it with the least
// bottleneck (largest source value met on a path through unlabelled
// pixels, the marker's own included), or -1 when no label or several
// labels attain it.
inline std::vector<int> uniqueBottleneckLabel(const Image& im, int connectivity) {
  const int w = im.w, h = im.h, n = w * h;
  std::vector<int> labels;
  for (int v : im.markers)
    if (v != 0 && std::find(labels.begin(), labels.end(), v) == labels.end()) labels.push_back(v);
  std::vector<int> best(n, 1 << 30), who(n, -1);
  const int dx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
  const int dy[8] = {0, 0, -1, 1, -1, -1, 1, 1};
  for (int l : labels) {
    std::vector<int> cost(n, 1 << 30);
    using E = std::pair<int, int>;
    std::priority_queue<E, std::vector<E>, std::greater<E>> pq;
    for (int i = 0; i < n; ++i)
      if (im.markers[i] == l) {
        cost[i] = im.src[i];
        pq.push({cost[i], i});
      }
    while (!pq.empty()) {
      const auto [c, p] = pq.top();
      pq.pop();
      if (c != cost[p]) continue;
      for (int i = 0; i < connectivity; ++i) {
        const int x = p % w + dx[i], y = p / w + dy[i];
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        const int q = y * w + x;
        if (im.markers[q] != 0) continue;
        const int nc = std::max(c, im.src[q]);
        if (nc < cost[q]) {
          cost[q] = nc;
          pq.push({nc, q});
        }
      }
    }
    for (int i = 0; i < n; ++i) {
      if (cost[i] < best[i]) {
        best[i] = cost[i];
        who[i] = l;
      } else if (cost[i] == best[i] && cost[i] < (1 << 30)) {
        who[i] = -1;
      }
    }
  }
  for (int i = 0; i < n; ++i)
    if (im.markers[i] != 0) who[i] = im.markers[i];
  return who;
}

// A random image: smooth-ish levels (few values) and `seeds` markers.
inline Image randomImage(std::mt19937& rng, int w, int h, int levels, int seeds, int maxLabel) {
  Image im{w, h, std::vector<int>(w * h), std::vector<int>(w * h, 0)};
  for (int& v : im.src) v = static_cast<int>(rng() % levels) * (255 / std::max(1, levels - 1));
  for (int i = 0; i < seeds; ++i)
    im.markers[rng() % (w * h)] = 1 + static_cast<int>(rng() % maxLabel);
  return im;
}

}  // namespace wstest
