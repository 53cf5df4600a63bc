// Helpers of the labelling, speckle and boundary tests: planes with any
// start offset ending at a guard page, exact-size work buffers, and plain
// references of the three operations written from their definitions.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace lbtest {

using oxvtest::GuardedBuffer;

// An image of T behind a guard page: `offset` bytes before the first pixel,
// rows `step` bytes apart, the last row ending at the guard.  Every byte
// outside the rows holds a canary.
template <typename T>
class Plane {
 public:
  static constexpr uint8_t kCanary = 0xC3;
  Plane(int64_t w, int64_t h, int64_t step = 0, int64_t offset = 0)
      : w_(w), h_(h), step_(step > 0 ? step : w * int64_t(sizeof(T))), offset_(offset) {
    rowBytes_ = w * int64_t(sizeof(T));
    buf_ = GuardedBuffer(size_t(offset_ + (h - 1) * step_ + rowBytes_));
    std::memset(buf_.data(), kCanary, buf_.size());
  }
  T* data() { return reinterpret_cast<T*>(buf_.data() + offset_); }
  T* row(int64_t y) { return reinterpret_cast<T*>(buf_.data() + offset_ + y * step_); }
  const T* row(int64_t y) const {
    return reinterpret_cast<const T*>(buf_.data() + offset_ + y * step_);
  }
  T& at(int64_t x, int64_t y) { return row(y)[x]; }
  int32_t step() const { return int32_t(step_); }
  int64_t width() const { return w_; }
  int64_t height() const { return h_; }

  void set(const std::vector<T>& pixels) {
    for (int64_t y = 0; y < h_; ++y)
      std::memcpy(row(y), pixels.data() + y * w_, size_t(rowBytes_));
  }
  std::vector<T> get() const {
    std::vector<T> out(size_t(w_ * h_));
    for (int64_t y = 0; y < h_; ++y)
      std::memcpy(out.data() + y * w_, row(y), size_t(rowBytes_));
    return out;
  }
  // The bytes before the first row and between rows hold their canaries.
  bool canariesIntact() const {
    const uint8_t* b = buf_.data();
    for (int64_t i = 0; i < offset_; ++i)
      if (b[i] != kCanary) return false;
    for (int64_t y = 0; y + 1 < h_; ++y)
      for (int64_t i = rowBytes_; i < step_; ++i)
        if (b[offset_ + y * step_ + i] != kCanary) return false;
    return true;
  }

 private:
  int64_t w_, h_, step_, offset_;
  int64_t rowBytes_ = 0;
  GuardedBuffer buf_;
};

// A work buffer of exactly `bytes` bytes.  With misalign < 0 it ends at a
// guard page (its start then falls where the size puts it); otherwise it
// starts `misalign` bytes past a 64-byte boundary and canary bytes fill the
// rest of the page up to the guard.
class WorkBuffer {
 public:
  static constexpr uint8_t kCanary = 0x5A;
  WorkBuffer(int32_t bytes, int misalign = -1) : buf_(size_t(bytes) + 128) {
    const uintptr_t end = reinterpret_cast<uintptr_t>(buf_.guard());
    uintptr_t start = end - uintptr_t(bytes);
    if (misalign >= 0) start = (start - 64) / 64 * 64 + uintptr_t(misalign);
    data_ = reinterpret_cast<uint8_t*>(start);
    tail_ = data_ + bytes;
    std::memset(tail_, kCanary, size_t(buf_.guard() - tail_));
    guard_ = buf_.guard();
  }
  uint8_t* data() { return data_; }
  // Nothing was written past the buffer.
  bool tailIntact() const {
    for (const uint8_t* p = tail_; p < guard_; ++p)
      if (*p != kCanary) return false;
    return true;
  }

 private:
  GuardedBuffer buf_;
  uint8_t* data_;
  uint8_t* tail_;
  const uint8_t* guard_;
};

// Components of the nonzero pixels by a breadth-first search started at
// each unlabelled pixel in scan order; labels minLabel .. maxLabel then
// minLabel again.  Returns the labels (0 for background) and the count.
template <typename T>
std::vector<int64_t> referenceLabels(const std::vector<T>& m, int64_t w, int64_t h, int conn,
                                     int64_t minLabel, int64_t maxLabel, int64_t* count) {
  std::vector<int64_t> out(m.size(), 0);
  std::vector<char> seen(m.size(), 0);
  std::vector<int64_t> queue;
  int64_t label = minLabel;
  *count = 0;
  for (int64_t i = 0; i < w * h; ++i) {
    if (m[i] == 0 || seen[i]) continue;
    queue.assign(1, i);
    seen[i] = 1;
    for (size_t q = 0; q < queue.size(); ++q) {
      const int64_t p = queue[q];
      out[p] = label;
      const int64_t px = p % w, py = p / w;
      for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (conn == 4 && dx != 0 && dy != 0)) continue;
          const int64_t nx = px + dx, ny = py + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const int64_t n = ny * w + nx;
          if (m[n] != 0 && !seen[n]) {
            seen[n] = 1;
            queue.push_back(n);
          }
        }
    }
    ++*count;
    label = label >= maxLabel ? minLabel : label + 1;
  }
  return out;
}

// Speckle marking from its definition: pixels visited in scan order; an
// unvisited pixel not equal to speckleVal starts a region, which takes
// every unvisited neighbour (not speckleVal) that passes the difference
// test against a region pixel it touches (popped pixel minus neighbour);
// a region of at most maxSize pixels becomes speckleVal.
template <typename T>
bool referenceNear(T a, T b, T maxDiff) {
  if constexpr (std::is_same_v<T, float>) {
    volatile float d = a - b;  // in single precision, under the current rounding
    const float dv = d;
    return maxDiff >= (dv < 0 ? -dv : dv);
  } else {
    return int64_t(std::llabs(int64_t(a) - int64_t(b))) <= int64_t(maxDiff);
  }
}

template <typename T>
std::vector<T> referenceSpeckles(std::vector<T> img, int64_t w, int64_t h, T sv, int32_t maxSize,
                                 T maxDiff) {
  std::vector<int64_t> region(img.size(), 0);
  std::vector<char> small;
  std::vector<int64_t> stack;
  const std::vector<T> input = img;
  for (int64_t i = 0; i < w * h; ++i) {
    if (input[i] == sv) continue;
    if (region[i] != 0) {
      if (small[size_t(region[i] - 1)]) img[i] = sv;
      continue;
    }
    const int64_t id = int64_t(small.size()) + 1;
    region[i] = id;
    stack.assign(1, i);
    int64_t count = 0;
    while (!stack.empty()) {
      const int64_t p = stack.back();
      stack.pop_back();
      ++count;
      const int64_t px = p % w, py = p / w;
      const int64_t nx[4] = {px + 1, px - 1, px, px}, ny[4] = {py, py, py - 1, py + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
        const int64_t n = ny[k] * w + nx[k];
        if (region[n] != 0 || input[n] == sv || !referenceNear(input[p], input[n], maxDiff))
          continue;
        region[n] = id;
        stack.push_back(n);
      }
    }
    small.push_back(count <= maxSize);
    if (count <= maxSize) img[i] = sv;
  }
  return img;
}

// Segment boundaries from their definition, pixel after pixel in scan
// order, rows firstRow .. endRow - 1 (row firstRow - 1, if any, is read).
template <typename T>
void referenceBoundaries(std::vector<T>& img, int64_t w, int64_t firstRow, int64_t endRow, T b,
                         int nb) {
  for (int64_t y = firstRow; y < endRow; ++y)
    for (int64_t x = 0; x < w; ++x) {
      const T v = img[y * w + x];
      if (v == b) continue;
      std::vector<std::pair<int64_t, int64_t>> causal;
      if (nb == 8) causal = {{x - 1, y - 1}, {x, y - 1}, {x + 1, y - 1}, {x - 1, y}};
      else causal = {{x - 1, y}, {x, y - 1}};
      for (auto [nx, ny] : causal) {
        if (nx < 0 || ny < 0 || nx >= w) continue;
        const T n = img[ny * w + nx];
        if (n != b && n != v) {
          img[y * w + x] = b;
          break;
        }
      }
    }
}

}  // namespace lbtest
