// Chamfer transform tests: one runner over every export (guarded planes with
// canaries between rows) and an independent shortest-path reference.
#pragma once
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace chamfertest {

// The output forms: 16u, 32f, 8u with a separate destination, 8u in place.
enum class Form { k16u, k32f, k8u, k8uInPlace };

inline const char* formName(Form f) {
  switch (f) {
    case Form::k16u: return "16u";
    case Form::k32f: return "32f";
    case Form::k8u: return "8u";
    default: return "8u_IR";
  }
}

inline bool isFloat(Form f) { return f == Form::k32f; }
inline double capOf(Form f) {
  return f == Form::k16u ? 65535.0 : f == Form::k32f ? double(FLT_MAX) : 255.0;
}

constexpr Form kAllForms[] = {Form::k16u, Form::k32f, Form::k8u, Form::k8uInPlace};

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // row-major source pixels
  uint8_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// A region whose pixels are 1 except the listed seeds (x, y).
inline Image seeded(int w, int h, std::initializer_list<std::pair<int, int>> seeds,
                    uint8_t background = 1) {
  Image im{w, h, std::vector<uint8_t>(size_t(w) * h, background)};
  for (auto [x, y] : seeds) im.px[size_t(y) * w + x] = 0;
  return im;
}

struct Result {
  StatusCode status = 0;
  std::vector<double> values;  // row-major
  std::vector<uint32_t> bits;  // 32f: the bit patterns
  double at(int x, int y, int w) const { return values[size_t(y) * w + x]; }
};

// Runs one export on guarded planes whose steps exceed the rows by `pad`
// bytes (in elements of the destination for its plane), checks that the
// source and the gaps between rows are untouched and nothing past the last
// row is touched (the guard page).
inline Result run(int mask, Form form, const Image& im, const double* weights, int pad = 3) {
  using oxvtest::GuardedPlane;
  Result r;
  const int w = im.w, h = im.h;
  const ImageSize roi{w, h};
  int32_t iw[3];
  float fw[3];
  for (int i = 0; i < 3; ++i) {
    iw[i] = static_cast<int32_t>(weights[i]);
    fw[i] = static_cast<float>(weights[i]);
  }
  GuardedPlane<uint8_t> src(w, h, 1, w + pad);
  src.fill([&](int64_t x, int64_t y, int) { return im.at(int(x), int(y)); });
  auto readBack = [&](auto& plane) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) r.values.push_back(double(plane.at(x, y)));
  };
  auto sourceIntact = [&] {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (src.at(x, y) != im.at(x, y)) return false;
    return src.canariesIntact();
  };
  switch (form) {
    case Form::k16u: {
      GuardedPlane<uint16_t> dst(w, h, 1, (w + pad) * 2);
      r.status = mask == 3 ? oxviDistanceTransform_3x3_8u16u_C1R(src.data(), src.step32(), dst.data(),
                                                                 dst.step32(), roi, iw)
                           : oxviDistanceTransform_5x5_8u16u_C1R(src.data(), src.step32(), dst.data(),
                                                                 dst.step32(), roi, iw);
      EXPECT_TRUE(dst.canariesIntact());
      readBack(dst);
      break;
    }
    case Form::k32f: {
      GuardedPlane<float> dst(w, h, 1, (w + pad) * 4);
      r.status = mask == 3 ? oxviDistanceTransform_3x3_8u32f_C1R(src.data(), src.step32(), dst.data(),
                                                                 dst.step32(), roi, fw)
                           : oxviDistanceTransform_5x5_8u32f_C1R(src.data(), src.step32(), dst.data(),
                                                                 dst.step32(), roi, fw);
      EXPECT_TRUE(dst.canariesIntact());
      readBack(dst);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          uint32_t b;
          std::memcpy(&b, &dst.at(x, y), 4);
          r.bits.push_back(b);
        }
      break;
    }
    case Form::k8u: {
      GuardedPlane<uint8_t> dst(w, h, 1, w + pad);
      r.status = mask == 3 ? oxviDistanceTransform_3x3_8u_C1R(src.data(), src.step32(), dst.data(),
                                                              dst.step32(), roi, iw)
                           : oxviDistanceTransform_5x5_8u_C1R(src.data(), src.step32(), dst.data(),
                                                              dst.step32(), roi, iw);
      EXPECT_TRUE(dst.canariesIntact());
      readBack(dst);
      break;
    }
    case Form::k8uInPlace: {
      r.status = mask == 3 ? oxviDistanceTransform_3x3_8u_C1IR(src.data(), src.step32(), roi, iw)
                           : oxviDistanceTransform_5x5_8u_C1IR(src.data(), src.step32(), roi, iw);
      EXPECT_TRUE(src.canariesIntact());
      readBack(src);
      return r;
    }
  }
  EXPECT_TRUE(sourceIntact()) << "the source changed";
  return r;
}

// Shortest chains inside the region from the seeds: Dijkstra over the 8
// (mask 3) or 16 (mask 5) steps, in double precision (exact for integer
// weights).  +inf where no seed exists.
inline std::vector<double> chainDistances(const Image& im, int mask, const double* wt) {
  const int w = im.w, h = im.h;
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> dist(size_t(w) * h, inf);
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  for (int i = 0; i < w * h; ++i)
    if (im.px[i] == 0) {
      dist[i] = 0;
      queue.push({0.0, i});
    }
  std::vector<std::tuple<int, int, double>> steps;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int ax = std::abs(dx), ay = std::abs(dy);
      if (ax + ay == 1) steps.emplace_back(dx, dy, wt[0]);
      if (ax == 1 && ay == 1) steps.emplace_back(dx, dy, wt[1]);
      if (mask == 5 && ax + ay == 3 && ax && ay) steps.emplace_back(dx, dy, wt[2]);
    }
  while (!queue.empty()) {
    auto [d, i] = queue.top();
    queue.pop();
    if (d > dist[i]) continue;
    const int x = i % w, y = i / w;
    for (auto [dx, dy, c] : steps) {
      const int qx = x + dx, qy = y + dy;
      if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
      const int q = qy * w + qx;
      if (d + c < dist[q]) {
        dist[q] = d + c;
        queue.push({d + c, q});
      }
    }
  }
  return dist;
}

// What a form should hold for a chain distance: capped for the integer
// outputs, FLT_MAX where no seed is.
inline double expected(Form form, double d) {
  if (isFloat(form)) return std::isinf(d) ? double(FLT_MAX) : d;
  return std::min(d, capOf(form));
}

}  // namespace chamfertest
