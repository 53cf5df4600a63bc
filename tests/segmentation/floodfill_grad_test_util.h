// Helpers of the gradient flood-fill tests: the twelve exports behind the
// flood-fill tests' FillCase signature, and a breadth-first reference of the
// region's definition.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "floodfill_test_util.h"

namespace fftest {

#define FFTEST_GRAD_C1(con, tn, T) FFTEST_BOUNDED_C1(Grad, con, tn, T)
#define FFTEST_GRAD_C3(con, tn, T) FFTEST_BOUNDED_C3(Grad, con, tn, T)

// clang-format off
inline const std::vector<FillCase>& gradFills() {
  static const std::vector<FillCase> fills = {
      FFTEST_GRAD_C1(4, 8u, uint8_t)   FFTEST_GRAD_C1(8, 8u, uint8_t)
      FFTEST_GRAD_C3(4, 8u, uint8_t)   FFTEST_GRAD_C3(8, 8u, uint8_t)
      FFTEST_GRAD_C1(4, 16u, uint16_t) FFTEST_GRAD_C1(8, 16u, uint16_t)
      FFTEST_GRAD_C3(4, 16u, uint16_t) FFTEST_GRAD_C3(8, 16u, uint16_t)
      FFTEST_GRAD_C1(4, 32f, float)    FFTEST_GRAD_C1(8, 32f, float)
      FFTEST_GRAD_C3(4, 32f, float)    FFTEST_GRAD_C3(8, 32f, float)};
  return fills;
}
// clang-format on

inline int32_t gradSize(int w, int h) {
  int32_t n = 0;
  EXPECT_EQ(oxviFloodFillGetSize_Grad(ImageSize{w, h}, &n), StatusNoError);
  return n;
}

// The directed step test from reference r to candidate n in one channel:
// integers r - lower <= n <= r + upper in 64 bits; floats |(n - r) + offset|
// against half in single precision (offset and half from the differences,
// once).  `seedRow` takes the rule of the seed row's extension: only a
// magnitude above half fails, so a NaN passes.
template <typename T>
bool gradStep(T r, T n, T lower, T upper, bool seedRow) {
  if constexpr (std::is_floating_point_v<T>) {
    volatile float lo = lower, up = upper;
    const float offset = (lo - up) * 0.5f, half = (lo + up) * 0.5f;
    volatile float t = n - r;
    t = t + offset;
    const float m = std::fabs(t);
    return seedRow ? !(m > half) : m <= half;
  } else {
    const int64_t v = r, c = n;
    return v - int64_t{lower} <= c && c <= v + int64_t{upper};
  }
}

// The region by its definition: the seed; then the seed's row extended from
// the seed rightwards, then leftwards, each step by the seed-row rule; then
// a breadth-first search over allowed steps to 4 or 8 neighbours.  Every
// test sees the values before the call.
template <typename T, int CH>
Expected<T> gradReference(const std::vector<T>& image, int w, int h, ImagePoint seed, int conn,
                          const T* newVal, const T* lower, const T* upper) {
  Expected<T> e;
  e.image = image;
  auto px = [&](int x, int y) { return &image[(size_t(y) * w + x) * CH]; };
  auto step = [&](int rx, int ry, int nx, int ny, bool seedRow) {
    for (int c = 0; c < CH; ++c)
      if (!gradStep<T>(px(rx, ry)[c], px(nx, ny)[c], lower[c], upper[c], seedRow)) return false;
    return true;
  };
  std::vector<uint8_t> in(size_t(w) * h, 0);
  std::deque<std::pair<int, int>> queue;
  auto take = [&](int x, int y) {
    in[size_t(y) * w + x] = 1;
    queue.emplace_back(x, y);
  };
  take(seed.x, seed.y);
  for (int x = seed.x + 1; x < w && step(x - 1, seed.y, x, seed.y, true); ++x) take(x, seed.y);
  for (int x = seed.x - 1; x >= 0 && step(x + 1, seed.y, x, seed.y, true); --x) take(x, seed.y);
  spreadRegion<T, CH>(e, w, h, conn, in, queue, newVal,
                      [&](int x, int y, int nx, int ny) { return step(x, y, nx, ny, false); });
  return e;
}

// Runs a gradient fill through the plain engine and, where the processor
// has one, the vector engine, on a guarded plane with `pad` bytes after each
// row and a buffer of exactly the reported size behind a guard page,
// starting `offset` bytes into it; each against the reference.
template <typename T, int CH>
void checkGrad(const FillCase& f, const std::vector<T>& image, int w, int h, ImagePoint seed,
               const T* newVal, const T* lower, const T* upper, int pad = 0, int offset = 0) {
  const Expected<T> e = gradReference<T, CH>(image, w, h, seed, f.conn, newVal, lower, upper);
  for (bool vector : {false, true}) {
    SCOPED_TRACE(vector ? "vector engine" : "plain engine");
    oxv::simd::ScopedKernelChoice choice(vector);
    expectMatches<T, CH>(
        runFill<T, CH>(f, image, w, h, seed, newVal, lower, upper, pad, gradSize(w, h), offset), e,
        newVal);
  }
}

}  // namespace fftest
