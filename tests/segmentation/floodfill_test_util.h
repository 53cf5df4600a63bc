// Helpers of the flood-fill tests: every export behind one signature, a
// breadth-first reference of its own, guarded images and exact-size buffers.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/simd.h"
#include "guarded.h"
#include "oxvcv.h"

namespace fftest {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

enum class Elem { k8u, k16u, k32s, k32f };

// One export: C1 forms take their values by value, C3 forms by pointer; the
// uniform call passes pointers to CH values (ignored lower/upper for plain
// fills).
struct FillCase {
  std::string name;
  Elem elem;
  int elementBytes;
  int channels;
  int conn;
  bool range;
  StatusCode (*call)(void* image, int32_t step, ImageSize roi, ImagePoint seed, const void* newVal,
                     const void* lower, const void* upper, ConnectedComponent* region,
                     uint8_t* buffer);
  int pixelBytes() const { return elementBytes * channels; }
};

template <typename T>
constexpr Elem elemOf() {
  if constexpr (std::is_same_v<T, uint8_t>)
    return Elem::k8u;
  else if constexpr (std::is_same_v<T, uint16_t>)
    return Elem::k16u;
  else if constexpr (std::is_same_v<T, int32_t>)
    return Elem::k32s;
  else
    return Elem::k32f;
}

#define FFTEST_PLAIN_C1(con, tn, T)                                                           \
  FillCase{"FloodFill_" #con "Con_" #tn "_C1IR",                                              \
           elemOf<T>(),                                                                       \
           int(sizeof(T)),                                                                    \
           1,                                                                                 \
           con,                                                                               \
           false,                                                                             \
           [](void* im, int32_t st, ImageSize r, ImagePoint s, const void* nv, const void*,   \
              const void*, ConnectedComponent* reg, uint8_t* b) {                             \
             return oxviFloodFill_##con##Con_##tn##_C1IR(static_cast<T*>(im), st, r, s,       \
                                                         *static_cast<const T*>(nv), reg, b); \
           }},
#define FFTEST_PLAIN_C3(con, tn, T)                                                          \
  FillCase{"FloodFill_" #con "Con_" #tn "_C3IR",                                             \
           elemOf<T>(),                                                                      \
           int(sizeof(T)),                                                                   \
           3,                                                                                \
           con,                                                                              \
           false,                                                                            \
           [](void* im, int32_t st, ImageSize r, ImagePoint s, const void* nv, const void*,  \
              const void*, ConnectedComponent* reg, uint8_t* b) {                            \
             return oxviFloodFill_##con##Con_##tn##_C3IR(static_cast<T*>(im), st, r, s,      \
                                                         static_cast<const T*>(nv), reg, b); \
           }},
// The bounded fills (Range and Grad) share one signature: a new value and the
// lower and upper differences, by value for one channel, by pointer for three.
#define FFTEST_BOUNDED_C1(kind, con, tn, T)                                                    \
  FillCase{"FloodFill_" #kind #con "Con_" #tn "_C1IR",                                         \
           elemOf<T>(),                                                                        \
           int(sizeof(T)),                                                                     \
           1,                                                                                  \
           con,                                                                                \
           true,                                                                               \
           [](void* im, int32_t st, ImageSize r, ImagePoint s, const void* nv, const void* lo, \
              const void* up, ConnectedComponent* reg, uint8_t* b) {                           \
             return oxviFloodFill_##kind##con##Con_##tn##_C1IR(                                \
                 static_cast<T*>(im), st, r, s, *static_cast<const T*>(nv),                    \
                 *static_cast<const T*>(lo), *static_cast<const T*>(up), reg, b);              \
           }},
#define FFTEST_BOUNDED_C3(kind, con, tn, T)                                                    \
  FillCase{"FloodFill_" #kind #con "Con_" #tn "_C3IR",                                         \
           elemOf<T>(),                                                                        \
           int(sizeof(T)),                                                                     \
           3,                                                                                  \
           con,                                                                                \
           true,                                                                               \
           [](void* im, int32_t st, ImageSize r, ImagePoint s, const void* nv, const void* lo, \
              const void* up, ConnectedComponent* reg, uint8_t* b) {                           \
             return oxviFloodFill_##kind##con##Con_##tn##_C3IR(                                \
                 static_cast<T*>(im), st, r, s, static_cast<const T*>(nv),                     \
                 static_cast<const T*>(lo), static_cast<const T*>(up), reg, b);                \
           }},
#define FFTEST_RANGE_C1(con, tn, T) FFTEST_BOUNDED_C1(Range, con, tn, T)
#define FFTEST_RANGE_C3(con, tn, T) FFTEST_BOUNDED_C3(Range, con, tn, T)

inline const std::vector<FillCase>& allFills() {
  static const std::vector<FillCase> fills = {
      FFTEST_PLAIN_C1(4, 8u, uint8_t) FFTEST_PLAIN_C1(8, 8u, uint8_t) FFTEST_PLAIN_C1(
          4, 16u, uint16_t) FFTEST_PLAIN_C1(8, 16u, uint16_t) FFTEST_PLAIN_C1(4, 32s, int32_t)
          FFTEST_PLAIN_C1(8, 32s, int32_t) FFTEST_PLAIN_C1(4, 32f, float) FFTEST_PLAIN_C1(
              8, 32f, float) FFTEST_PLAIN_C3(4, 8u, uint8_t) FFTEST_PLAIN_C3(8, 8u, uint8_t)
              FFTEST_PLAIN_C3(4, 16u, uint16_t) FFTEST_PLAIN_C3(8, 16u, uint16_t) FFTEST_PLAIN_C3(
                  4, 32f, float) FFTEST_PLAIN_C3(8, 32f, float) FFTEST_RANGE_C1(4, 8u, uint8_t)
                  FFTEST_RANGE_C1(8, 8u, uint8_t) FFTEST_RANGE_C3(4, 8u, uint8_t)
                      FFTEST_RANGE_C3(8, 8u, uint8_t) FFTEST_RANGE_C1(4, 16u, uint16_t)
                          FFTEST_RANGE_C1(8, 16u, uint16_t) FFTEST_RANGE_C3(4, 16u, uint16_t)
                              FFTEST_RANGE_C3(8, 16u, uint16_t) FFTEST_RANGE_C1(4, 32f, float)
                                  FFTEST_RANGE_C1(8, 32f, float) FFTEST_RANGE_C3(4, 32f, float)
                                      FFTEST_RANGE_C3(8, 32f, float)};
  return fills;
}

// Calls fn.template operator()<T, CH>() (a lambda [&]<typename T, int CH>())
// for the element type and channel count of a fill.
template <class F>
void withTypes(const FillCase& f, F&& fn) {
  switch (f.elem) {
    case Elem::k8u:
      return f.channels == 1 ? fn.template operator()<uint8_t, 1>()
                             : fn.template operator()<uint8_t, 3>();
    case Elem::k16u:
      return f.channels == 1 ? fn.template operator()<uint16_t, 1>()
                             : fn.template operator()<uint16_t, 3>();
    case Elem::k32s:
      return fn.template operator()<int32_t, 1>();
    case Elem::k32f:
      return f.channels == 1 ? fn.template operator()<float, 1>()
                             : fn.template operator()<float, 3>();
  }
}

// ---- the reference -------------------------------------------------------------------

// What a fill should leave: the image, and the record unless it returned early.
template <typename T>
struct Expected {
  std::vector<T> image;  // width * height * CH elements, rows packed
  bool filled = false;
  int64_t area = 0;
  ImageRect rect{};
};

// Range bounds worked out in 64-bit integers (clamped) or, for floats, the
// exact difference rounded once to float under the current MXCSR.
template <typename T>
void referenceBounds(T s, T lower, T upper, T* lo, T* hi) {
  if constexpr (std::is_floating_point_v<T>) {
    volatile double ds = s, dl = lower, du = upper;
    volatile double a = ds - dl, b = ds + du;  // exact for the values the tests use
    *lo = static_cast<float>(a);
    *hi = static_cast<float>(b);
  } else {
    const int64_t mx = std::numeric_limits<T>::max();
    const int64_t l = int64_t{s} - int64_t{lower}, h = int64_t{s} + int64_t{upper};
    *lo = static_cast<T>(l < 0 ? 0 : l);
    *hi = static_cast<T>(h > mx ? mx : h);
  }
}

// Breadth-first search from the pixels already marked in `in` and queued, to
// the 4 or 8 neighbours that `allowed(x, y, nx, ny)` admits; writes newVal into
// every reached pixel of e.image and the area and bounding rectangle into e.
template <typename T, int CH, typename Allowed>
void spreadRegion(Expected<T>& e, int w, int h, int conn, std::vector<uint8_t>& in,
                  std::deque<std::pair<int, int>>& queue, const T* newVal, Allowed allowed) {
  int minX = w, maxX = -1, minY = h, maxY = -1;
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    ++e.area;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || (conn == 4 && dx != 0 && dy != 0)) continue;
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || in[size_t(ny) * w + nx]) continue;
        if (!allowed(x, y, nx, ny)) continue;
        in[size_t(ny) * w + nx] = 1;
        queue.emplace_back(nx, ny);
      }
  }
  for (size_t i = 0; i < in.size(); ++i)
    if (in[i])
      for (int c = 0; c < CH; ++c) e.image[i * CH + c] = newVal[c];
  e.filled = true;
  e.rect = ImageRect{minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// Breadth-first search from the seed over pixels that pass the fill's test,
// on the values before the fill.  The seed is always taken.
template <typename T, int CH>
Expected<T> referenceFill(const std::vector<T>& image, int w, int h, ImagePoint seed, int conn,
                          bool range, const T* newVal, const T* lower, const T* upper) {
  Expected<T> e;
  e.image = image;
  const T* s = &image[(size_t(seed.y) * w + seed.x) * CH];
  bool same = true;
  for (int c = 0; c < CH; ++c) same = same && s[c] == newVal[c];
  if (same) return e;
  T lo[CH], hi[CH];
  if (range)
    for (int c = 0; c < CH; ++c) referenceBounds<T>(s[c], lower[c], upper[c], &lo[c], &hi[c]);
  T sv[CH];
  for (int c = 0; c < CH; ++c) sv[c] = s[c];
  auto passes = [&](int x, int y) {
    const T* p = &image[(size_t(y) * w + x) * CH];
    for (int c = 0; c < CH; ++c) {
      if (range ? !(lo[c] <= p[c] && p[c] <= hi[c]) : !(p[c] == sv[c])) return false;
    }
    return true;
  };
  std::vector<uint8_t> in(size_t(w) * h, 0);
  std::deque<std::pair<int, int>> queue{{seed.x, seed.y}};
  in[size_t(seed.y) * w + seed.x] = 1;
  spreadRegion<T, CH>(e, w, h, conn, in, queue, newVal,
                      [&](int, int, int nx, int ny) { return passes(nx, ny); });
  return e;
}

// ---- running a fill on guarded memory ---------------------------------------------------

inline int32_t reportedSize(int w, int h) {
  int32_t n = 0;
  EXPECT_EQ(oxviFloodFillGetSize(ImageSize{w, h}, &n), StatusNoError);
  return n;
}

// A record whose every byte is a canary.
inline ConnectedComponent canaryRecord() {
  ConnectedComponent r;
  std::memset(&r, 0x5A, sizeof(r));
  return r;
}

// Runs one fill of a packed image on a guarded plane with `pad` bytes after
// each row and a buffer of exactly `bufferBytes` (the reported size when 0)
// that ends at a guard page and starts `offset` bytes into its allocation.
template <typename T, int CH>
struct Run {
  StatusCode status = 0;
  std::vector<T> image;
  ConnectedComponent record{};
  bool canariesIntact = true;
};

template <typename T, int CH>
Run<T, CH> runFill(const FillCase& f, const std::vector<T>& image, int w, int h, ImagePoint seed,
                   const T* newVal, const T* lower, const T* upper, int pad = 0,
                   int64_t bufferBytes = 0, int offset = 0) {
  const int64_t rowBytes = int64_t(w) * CH * int64_t(sizeof(T));
  GuardedPlane<T> plane(w, h, CH, rowBytes + pad);
  for (int y = 0; y < h; ++y)
    std::memcpy(plane.row(y), &image[size_t(y) * w * CH], size_t(rowBytes));
  if (bufferBytes == 0) bufferBytes = reportedSize(w, h);
  GuardedBuffer buffer(size_t(bufferBytes + offset));
  Run<T, CH> r;
  r.record = canaryRecord();
  r.status = f.call(plane.data(), plane.step32(), ImageSize{w, h}, seed, newVal, lower, upper,
                    &r.record, buffer.data() + offset);
  r.image = plane.pixels();
  r.canariesIntact = plane.canariesIntact();
  return r;
}

// Checks a run against the reference: status 0, the same bytes, and either
// the whole record or (early return) the untouched canary record.
template <typename T, int CH>
void expectMatches(const Run<T, CH>& r, const Expected<T>& e, const T* newVal) {
  ASSERT_EQ(r.status, StatusNoError);
  EXPECT_TRUE(r.canariesIntact);
  ASSERT_EQ(r.image.size(), e.image.size());
  EXPECT_EQ(std::memcmp(r.image.data(), e.image.data(), e.image.size() * sizeof(T)), 0)
      << "pixels differ";
  if (!e.filled) {
    const ConnectedComponent canary = canaryRecord();
    EXPECT_EQ(std::memcmp(&r.record, &canary, sizeof(canary)), 0) << "record written";
    return;
  }
  EXPECT_EQ(r.record.area, double(e.area));
  EXPECT_EQ(r.record.rect.x, e.rect.x);
  EXPECT_EQ(r.record.rect.y, e.rect.y);
  EXPECT_EQ(r.record.rect.width, e.rect.width);
  EXPECT_EQ(r.record.rect.height, e.rect.height);
  for (int c = 0; c < 3; ++c) {
    const double want = c < CH ? double(newVal[c]) : 0.0;
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(r.record.value[c]));
    else
      EXPECT_EQ(r.record.value[c], want) << "value[" << c << "]";
  }
}

// Runs a fill through the plain engine and, where the processor has one,
// the vector engine, each against the reference.
template <typename T, int CH>
void checkBothEngines(const FillCase& f, const std::vector<T>& image, int w, int h, ImagePoint seed,
                      const T* newVal, const T* lower, const T* upper, int pad = 0) {
  const Expected<T> e =
      referenceFill<T, CH>(image, w, h, seed, f.conn, f.range, newVal, lower, upper);
  for (bool vector : {false, true}) {
    SCOPED_TRACE(vector ? "vector engine" : "plain engine");
    oxv::simd::ScopedKernelChoice choice(vector);
    expectMatches<T, CH>(runFill<T, CH>(f, image, w, h, seed, newVal, lower, upper, pad), e,
                         newVal);
  }
}

// A value of the fill's type from a small integer.
template <typename T>
T val(int v) {
  return static_cast<T>(v);
}

}  // namespace fftest
