// Shared plumbing of the reconstruction tests: the exported members per
// element type (reconstruct_members.h, shared with the benchmarks), work
// buffers of exactly the reported size behind a guard page, and a plain
// reference written from the documented behaviour only:
//
//   dilation: M = min(marker, limit); then, again and again until nothing
//   changes, every pixel becomes min(limit, max of itself and its 4 or 8
//   neighbours inside the image) (a whole-image sweep from a copy);
//   erosion: the same with max and min exchanged.
//
// Nothing here shares code with the library.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"
#include "reconstruct_members.h"

namespace rtest {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

template <class T>
int32_t bufferSize(int w, int h) {
  int32_t size = -1;
  EXPECT_EQ(oxviMorphReconstructGetBufferSize(ImageSize{w, h}, Type<T>::kCode, 1, &size), 0);
  return size;
}

// The reference: a dense image of w x h values, row after row.
template <class T>
std::vector<T> reference(Op op, const std::vector<T>& limit, std::vector<T> marker, int w, int h,
                         int norm) {
  auto better = [op](T a, T b) { return op == kDilate ? std::max(a, b) : std::min(a, b); };
  auto bound = [op](T v, T l) { return op == kDilate ? std::min(v, l) : std::max(v, l); };
  for (size_t i = 0; i < marker.size(); ++i) marker[i] = bound(marker[i], limit[i]);
  for (bool changed = true; changed;) {
    changed = false;
    const std::vector<T> prev = marker;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        T v = prev[static_cast<size_t>(y) * w + x];
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            if (norm == NormKindL1 && dx != 0 && dy != 0) continue;
            const int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
            v = better(v, prev[static_cast<size_t>(yy) * w + xx]);
          }
        v = bound(v, limit[static_cast<size_t>(y) * w + x]);
        if (v != marker[static_cast<size_t>(y) * w + x]) changed = true;
        marker[static_cast<size_t>(y) * w + x] = v;
      }
  }
  return marker;
}

// Runs one export on dense images through guarded planes of row step
// `stepBytes` (0: exactly the row) and a work buffer of exactly the
// reported size behind a guard page; checks the gaps between rows.
template <class T>
std::vector<T> runGuarded(Op op, const std::vector<T>& limit, const std::vector<T>& marker, int w,
                          int h, int norm, int64_t stepBytes = 0, StatusCode* status = nullptr) {
  GuardedPlane<T> lim(w, h, 1, stepBytes), mark(w, h, 1, stepBytes);
  lim.fill([&](int64_t x, int64_t y, int) { return limit[y * w + x]; });
  mark.fill([&](int64_t x, int64_t y, int) { return marker[y * w + x]; });
  GuardedBuffer buf(static_cast<size_t>(bufferSize<T>(w, h)));
  const StatusCode st = call(op, lim.data(), lim.step32(), mark.data(), mark.step32(),
                             ImageSize{w, h}, buf.data(), norm);
  if (status != nullptr) *status = st;
  else EXPECT_EQ(st, 0);
  EXPECT_TRUE(mark.canariesIntact());
  std::vector<T> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = mark.at(x, y);
  return out;
}

template <class T>
uint64_t bits(T v) {
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof(T));
  return b;
}

}  // namespace rtest
