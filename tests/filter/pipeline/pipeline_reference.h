// Test-side reference of the 16-bit row-border pass: its own border rule
// (reflections walked one at a time), exact integer window sums, and the
// library's documented per-output arithmetic written out independently.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "oxvcv.h"

namespace pipetest {

// A source row with readable pixels on both sides: `before` pixels, the w
// row pixels, `after` pixels, `channels` elements each.
template <typename T>
struct SourceRow {
  int64_t w = 0, before = 0, after = 0, channels = 1;
  std::vector<T> mem;
  const T* row() const { return mem.data() + before * channels; }
  // Element c of the pixel at index j of the row memory (j may be negative).
  T at(int64_t j, int64_t c) const { return mem[static_cast<size_t>((before + j) * channels + c)]; }
};

// Fills h rows of `mem` (rows of before + w + after pixels of `channels`
// elements, back to back) from value(y, j, ch), j the pixel index in the row
// (negative before it); returns the same rows for the reference.
template <typename T, typename Value>
std::vector<SourceRow<T>> fillSourceRows(T* mem, int64_t h, int64_t w, int64_t before, int64_t after,
                                         int64_t channels, Value value) {
  const int64_t rowElems = (before + w + after) * channels;
  std::vector<SourceRow<T>> ref(static_cast<size_t>(h));
  for (int64_t y = 0; y < h; ++y) {
    SourceRow<T>& r = ref[static_cast<size_t>(y)];
    r.w = w; r.before = before; r.after = after; r.channels = channels;
    for (int64_t j = -before; j < w + after; ++j)
      for (int64_t ch = 0; ch < channels; ++ch) {
        const T v = static_cast<T>(value(y, j, ch));
        r.mem.push_back(v);
        mem[y * rowElems + (j + before) * channels + ch] = v;
      }
  }
  return ref;
}

struct BorderSpec {
  int32_t type;
  int64_t w, K, a;
};

// The row-memory index (or kConst) that extended position j takes.
inline constexpr int64_t kConst = INT64_MIN;
inline int64_t refResolve(const BorderSpec& b, int64_t j) {
  const int64_t w = b.w, rR = b.K - 1 - b.a;
  const bool leftMem = (b.type & 0x40) != 0, rightMem = (b.type & 0x80) != 0;
  if (j >= 0 && j < w) return j;
  if (j < 0 && leftMem) return j;
  if (j >= w && rightMem) return j;
  const int kind = b.type & 15;
  if (kind == BorderConst) return kConst;
  if (kind == BorderReplicate) return j < 0 ? 0 : w - 1;
  // Mirror: one reflection about the near end.
  int64_t m = j < 0 ? -j : 2 * w - 2 - j;
  if (m >= 0 && m < w) return m;
  // Past the far end: that side's memory within its depth.
  if (m >= w && rightMem && m <= w - 1 + rR) return m;
  if (m < 0 && leftMem && m >= -b.a) return m;
  // Otherwise fold back and forth over the row, one reflection at a time.
  if (w == 1) return 0;
  m = j;
  while (m < 0 || m >= w) m = m < 0 ? -m : 2 * w - 2 - m;
  return m;
}

// The extended row e[-a .. w + K - 2 - a] of one channel.
template <typename T>
std::vector<int64_t> extendedRow(const SourceRow<T>& s, const BorderSpec& b, int64_t c,
                                 const T* constPixel) {
  std::vector<int64_t> e;
  for (int64_t j = -b.a; j <= b.w + b.K - 2 - b.a; ++j) {
    const int64_t m = refResolve(b, j);
    e.push_back(m == kConst ? int64_t{constPixel[c]} : int64_t{s.at(m, c)});
  }
  return e;
}

// Round half to even of the rational S / d (d a power of two, positive or
// negative), saturated to [lo, hi].
inline int64_t roundHalfEvenDiv(int64_t S, int64_t d, int64_t lo, int64_t hi) {
  if (d < 0) { S = -S; d = -d; }
  int64_t q = S / d, r = S % d;
  if (r < 0) { r += d; q -= 1; }  // floor
  if (2 * r > d || (2 * r == d && (q & 1))) q += 1;
  return q < lo ? lo : (q > hi ? hi : q);
}

inline float clampF(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int64_t roundF(float v) { return std::lrintf(v); }

// ---- the documented arithmetic of each formula, on one window x[0..K-1] ----

inline int16_t ref16sC1(const int64_t* x, const int16_t* k, int64_t K, int32_t divisor) {
  const float r = 1.0f / static_cast<float>(divisor);
  int64_t groupSize, grouped;
  if (K == 3 || K == 5) { groupSize = K; grouped = K; }
  else { groupSize = 4; grouped = K > 4 ? 4 * ((K - 1) / 4) : 0; }
  float s = 0.0f;
  int64_t t = 0;
  for (; t < grouped; t += groupSize) {
    int64_t g = 0;
    for (int64_t u = t; u < t + groupSize; ++u) g += k[u] * x[u];
    s = s + static_cast<float>(g);
  }
  for (; t < K; ++t) s = s + static_cast<float>(k[t] * x[t]);
  return static_cast<int16_t>(roundF(clampF(s * r, -32768.0f, 32767.0f)));
}

inline int16_t ref16sC3(const int64_t* x, const int16_t* k, int64_t K, int32_t divisor) {
  const float r = 1.0f / static_cast<float>(divisor);
  float s = (static_cast<float>(k[0]) * r) * static_cast<float>(x[0]);
  for (int64_t t = 1; t < K; ++t) s = std::fma(static_cast<float>(k[t]) * r, static_cast<float>(x[t]), s);
  return static_cast<int16_t>(roundF(clampF(s, -32768.0f, 32767.0f)));
}

inline uint16_t ref16u(const int64_t* x, const uint16_t* k, int64_t K, int32_t divisor, int channels) {
  const float r = 1.0f / static_cast<float>(divisor);
  auto c = [&](int64_t t) { return static_cast<float>(k[t]); };
  auto v = [&](int64_t t) { return static_cast<float>(x[t]); };
  float s;
  if (K == 3) {
    s = std::fma(c(2), v(2), std::fma(c(0), v(0), c(1) * v(1)));
  } else if (K == 5 && channels == 1) {
    const float u = std::fma(c(2), v(2), c(3) * v(3));
    float t = std::fma(c(0), v(0), c(1) * v(1));
    t = std::fma(c(4), v(4), t);
    s = u + t;
  } else if (K == 5) {
    s = std::fma(c(0), v(0), c(1) * v(1));
    for (int64_t t = 2; t < 5; ++t) s = std::fma(c(t), v(t), s);
  } else if (channels == 1 && K >= 7) {
    const int64_t groups = (K - 7) / 6 + 1;
    s = 0.0f;
    for (int64_t g = 0; g < groups; ++g) {
      float t = c(6 * g + 1) * v(6 * g + 1);
      t = std::fma(c(6 * g), v(6 * g), t);
      for (int64_t u = 6 * g + 2; u < 6 * g + 6; ++u) t = std::fma(c(u), v(u), t);
      s = s + t;
    }
    for (int64_t u = 6 * groups; u < K; ++u) s = std::fma(c(u), v(u), s);
  } else {
    s = 0.0f;
    for (int64_t t = 0; t < K; ++t) s = std::fma(c(t), v(t), s);
  }
  return static_cast<uint16_t>(roundF(clampF(s * r, 0.0f, 65535.0f)));
}

// ---- memory with an inaccessible page right before `data()` ----------------
class FrontGuarded {
 public:
  explicit FrontGuarded(size_t bytes) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    body_ = (bytes + page_ - 1) / page_ * page_ + page_;
    void* m = mmap(nullptr, body_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    map_ = static_cast<uint8_t*>(m);
    if (mprotect(map_, page_, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
  }
  ~FrontGuarded() { munmap(map_, body_ + page_); }
  FrontGuarded(const FrontGuarded&) = delete;
  FrontGuarded& operator=(const FrontGuarded&) = delete;
  uint8_t* data() { return map_ + page_; }

 private:
  uint8_t* map_ = nullptr;
  size_t page_ = 0, body_ = 0;
};

}  // namespace pipetest
