// Exact Euclidean and fast-marching distance tests: runners over guarded
// planes (canaries between rows, the last row at a PROT_NONE page) with a
// work buffer of exactly the reported size ending at a guard page, and the
// independent references (brute-force squared distances, a heap-ordered
// upwind solver in double precision).
#pragma once
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "chamfer_test_util.h"
#include "guarded.h"
#include "oxvcv.h"

namespace euclidtest {

using chamfertest::Image;
using chamfertest::seeded;

inline uint32_t bitsOf(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Row y of a float plane `step` bytes apart.
inline float* rowAtFloat(float* base, int step, int y) {
  return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(base) + size_t(step) * y);
}

// A random region: each pixel 0 with probability `share`, else 1..255.
inline Image randomImage(std::mt19937& rng, int w, int h, double share) {
  Image im{w, h, std::vector<uint8_t>(size_t(w) * h)};
  std::uniform_real_distribution<double> u(0, 1);
  for (auto& p : im.px) p = u(rng) < share ? 0 : uint8_t(1 + rng() % 255);
  return im;
}

struct Output {
  StatusCode status = 0;
  std::vector<float> values;  // row-major, the region only
  float at(int x, int y, int w) const { return values[size_t(y) * w + x]; }
};

// Geometry of one run: extra bytes after each source row and extra floats
// after each destination row.
struct Layout {
  int srcPad = 0;
  int dstPad = 0;
};

enum class Op { kEdt, kMarching };

// Runs one export; checks the source, the gaps between rows and the bytes
// after the buffer's reported size are untouched.
inline Output run(Op op, const Image& im, float radius = 0.0f, Layout g = {}) {
  using oxvtest::GuardedBuffer;
  using oxvtest::GuardedPlane;
  Output out;
  const int w = im.w, h = im.h;
  const ImageSize roi{w, h};
  int32_t bytes = 0;
  const StatusCode q = op == Op::kEdt ? oxviTrueDistanceTransformGetBufferSize_8u32f_C1R(roi, &bytes)
                                      : oxviFastMarchingGetBufferSize_8u32f_C1R(roi, &bytes);
  EXPECT_EQ(q, StatusNoError);
  GuardedPlane<uint8_t> src(w, h, 1, w + g.srcPad);
  src.fill([&](int64_t x, int64_t y, int) { return im.at(int(x), int(y)); });
  GuardedPlane<float> dst(w, h, 1, int64_t(w + g.dstPad) * 4);
  // Exactly `bytes` bytes before the guard page (its start alignment
  // follows from the size).
  GuardedBuffer buffer{static_cast<size_t>(bytes)};
  uint8_t* pBuffer = buffer.data();
  out.status = op == Op::kEdt
                   ? oxviTrueDistanceTransform_8u32f_C1R(src.data(), src.step32(), dst.data(),
                                                         dst.step32(), roi, pBuffer)
                   : oxviFastMarching_8u32f_C1R(src.data(), src.step32(), dst.data(),
                                                dst.step32(), roi, radius, pBuffer);
  EXPECT_TRUE(dst.canariesIntact()) << "bytes past a destination row changed";
  bool intact = src.canariesIntact();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) intact = intact && src.at(x, y) == im.at(x, y);
  EXPECT_TRUE(intact) << "the source changed";
  out.values = dst.pixels();
  return out;
}

inline Output edt(const Image& im, Layout g = {}) { return run(Op::kEdt, im, 0.0f, g); }
inline Output marching(const Image& im, float radius, Layout g = {}) {
  return run(Op::kMarching, im, radius, g);
}

// Source rows of im.w bytes and destination rows of im.w floats interleaved
// in one allocation, `step` bytes apart: each destination row starts right
// after its source row, so the planes share no byte.
struct Interleaved {
  int step;
  std::vector<float> storage;
  uint8_t* src;
  float* dst;

  Interleaved(const Image& im, int rowStep)
      : step(rowStep), storage(size_t(rowStep) * im.h / 4 + 4),
        src(reinterpret_cast<uint8_t*>(storage.data())), dst(reinterpret_cast<float*>(src + im.w)) {
    for (int y = 0; y < im.h; ++y)
      for (int x = 0; x < im.w; ++x) src[y * step + x] = im.at(x, y);
  }

  // The source as it was and the destination bit for bit the separate planes' result.
  void expectSeparate(const Image& im, const Output& separate) const {
    for (int y = 0; y < im.h; ++y)
      for (int x = 0; x < im.w; ++x) {
        EXPECT_EQ(src[y * step + x], im.at(x, y));
        EXPECT_EQ(bitsOf(rowAtFloat(dst, step, y)[x]), bitsOf(separate.at(x, y, im.w)));
      }
  }
};

// Squared distance to the nearest zero pixel, by trying every zero pixel;
// -1 where the region has none.
inline std::vector<int64_t> bruteSquared(const Image& im) {
  std::vector<std::pair<int, int>> zeros;
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x)
      if (im.at(x, y) == 0) zeros.push_back({x, y});
  std::vector<int64_t> out(size_t(im.w) * im.h, -1);
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x) {
      int64_t best = -1;
      for (auto [zx, zy] : zeros) {
        const int64_t dx = x - zx, dy = y - zy, d = dx * dx + dy * dy;
        if (best < 0 || d < best) best = d;
      }
      out[size_t(y) * im.w + x] = best;
    }
  return out;
}

// Heap-ordered upwind solver in double precision: the arrival time of every
// pixel of `open` from the seeds (times given), by the four-neighbour update
// ((a + b) + sqrt(2 - (a - b)^2)) / 2 for |a - b| < 1, else min(a, b) + 1,
// with a and b the least known vertical and horizontal neighbours.  +inf
// where nothing reaches.
inline std::vector<double> heapMarching(int w, int h, const std::vector<double>& seedTime,
                                        const std::vector<bool>& open) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> t(size_t(w) * h, inf);
  std::vector<bool> done(size_t(w) * h, false);
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  for (int i = 0; i < w * h; ++i)
    if (seedTime[i] < inf) {
      t[i] = seedTime[i];
      heap.push({t[i], i});
    }
  auto known = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return inf;
    const int i = y * w + x;
    return done[i] ? t[i] : inf;
  };
  while (!heap.empty()) {
    auto [d, i] = heap.top();
    heap.pop();
    if (done[i] || d > t[i]) continue;
    done[i] = true;
    const int x = i % w, y = i / w;
    const int nx[4] = {x - 1, x + 1, x, x};
    const int ny[4] = {y, y, y - 1, y + 1};
    for (int k = 0; k < 4; ++k) {
      if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
      const int j = ny[k] * w + nx[k];
      if (done[j] || !open[j]) continue;
      const double a = std::min(known(nx[k], ny[k] - 1), known(nx[k], ny[k] + 1));
      const double b = std::min(known(nx[k] - 1, ny[k]), known(nx[k] + 1, ny[k]));
      double c;
      if (std::isinf(a) || std::isinf(b) || std::fabs(a - b) >= 1)
        c = std::min(a, b) + 1;
      else
        c = ((a + b) + std::sqrt(2 - (a - b) * (a - b))) / 2;
      if (c < t[j]) {
        t[j] = c;
        heap.push({c, j});
      }
    }
  }
  return t;
}

}  // namespace euclidtest
