// The sweeps of the 32f watershed: visits, candidate lists, the row passes
// of row 0, the two-dimensional halves and the sweep schedule.
//
// A candidate is what a neighbour n in direction d offers: (L(n), V(n),
// K(n) + weight(d), d) when n is labelled, else (0, unreached level,
// unreached count, 9).  Counts saturate at 0x7FFFFFFF, so no sum wraps; a
// NaN source value takes part as +infinity, so the ordered comparisons
// always decide; levels are equal only with the same bit pattern.
//
// Directions (dx, dy), y downwards: 1 right, 2 up-right, 3 up, 4 up-left,
// 5 left, 6 down-left, 7 down, 8 down-right; 0 and 9 the pixel itself.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "segmentation/watershed_32f.h"

namespace oxv::watershed {
namespace {

inline uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

inline float unreachedLevel() {
  float v;
  std::memcpy(&v, &kUnreachedLevelBits, 4);
  return v;
}

inline int32_t addCount(int32_t k, int32_t step) {
  const int64_t s = int64_t{k} + step;
  return s > kUnreachedCount ? kUnreachedCount : static_cast<int32_t>(s);
}

inline float sourceAt(const Planes32f& p, int64_t x, int64_t y) {
  float s;
  std::memcpy(&s, p.src + y * p.srcStep + x * 4, 4);
  return std::isnan(s) ? std::numeric_limits<float>::infinity() : s;
}

struct Candidate {
  uint16_t label;
  uint8_t dir;
  float level;
  int32_t count;
};

inline Candidate offer(const Planes32f& p, int64_t x, int64_t y, uint8_t dir, int32_t weight) {
  const uint16_t l = p.label[y * p.labelPitch + x];
  if (l == 0) return Candidate{0, kStateUnreached32f, unreachedLevel(), kUnreachedCount};
  const int64_t i = y * p.wpad + x;
  return Candidate{l, dir, p.level[i], addCount(p.count[i], weight)};
}

// First minimum: a later labelled candidate replaces the best at a lower
// level, or at the same level with a smaller count.
inline void keepLower(Candidate& best, const Candidate& c) {
  if (c.label == 0) return;
  if (best.level > c.level || (bitsOf(best.level) == bitsOf(c.level) && c.count < best.count))
    best = c;
}

// The square-root pair rule of r (row neighbour) and v (adjacent row).
inline Candidate pairSelect(const Candidate& r, const Candidate& v) {
  if (v.label == 0) return r;
  if (r.level > v.level) return v;
  if (bitsOf(r.level) != bitsOf(v.level)) return r;
  Candidate c = v.count < r.count ? v : r;
  const int64_t d = v.count > r.count ? int64_t{v.count} - r.count : int64_t{r.count} - v.count;
  c.count = d > 255 ? (v.count < r.count ? v.count : r.count) : pairCount(r.count, v.count);
  return c;
}

// Applies c to the non-marker pixel (x, y); true when the visit changed
// the pixel (level bits, count, or a relabelling by the parent check).
inline bool visit(const Planes32f& p, int64_t x, int64_t y, const Candidate& c, bool taking) {
  const int64_t i = y * p.wpad + x;
  const int64_t li = y * p.labelPitch + x;
  uint16_t& L = p.label[li];
  float& V = p.level[i];
  int32_t& K = p.count[i];
  uint8_t& D = p.state[i];
  const float s = sourceAt(p, x, y);
  const uint32_t v0 = bitsOf(V);
  const int32_t k0 = K;
  auto take = [&] {
    L = c.label;
    D = c.dir;
    if (s > c.level) {
      V = s;
      K = 0;
    } else {
      V = c.level;
      K = addCount(c.count, 1);
    }
  };
  if (taking) {
    take();
    return true;
  }
  bool relabelled = false;
  auto parentCheck = [&] {
    const uint16_t lq = p.label[li + p.labelAt[D]];
    if (lq == L) return;
    L = lq;
    const int64_t q = i + p.workAt[D];
    const float vq = p.level[q];
    if (bitsOf(V) == bitsOf(vq)) {
      K = addCount(p.count[q], 1);
    } else {
      V = s > vq ? s : vq;
      K = 0;
    }
    relabelled = true;
  };
  if (L == 0) {
    take();
  } else if (V > c.level) {
    if (bitsOf(V) != bitsOf(s)) {
      take();
    } else if (K >= 2) {
      L = c.label;
      D = c.dir;
      K = 0;
    } else {
      parentCheck();
    }
  } else if (bitsOf(V) == bitsOf(c.level) && K > addCount(c.count, 1)) {
    L = c.label;
    D = c.dir;
    V = c.level;
    K = addCount(c.count, 1);
  } else {
    parentCheck();
  }
  return relabelled || bitsOf(V) != v0 || K != k0;
}

inline bool isMarker(const Planes32f& p, int64_t x, int64_t y) {
  return p.state[y * p.wpad + x] == 0;
}

// Row 0 with the in-row neighbour only.
bool rowPass(Planes32f& p, int32_t weight, bool takingForward) {
  const int64_t w = p.width;
  bool c = false;
  for (int64_t x = 1; x < w; ++x)
    if (!isMarker(p, x, 0)) c |= visit(p, x, 0, offer(p, x - 1, 0, 5, weight), takingForward);
  for (int64_t x = w - 2; x >= 0; --x)
    if (!isMarker(p, x, 0)) c |= visit(p, x, 0, offer(p, x + 1, 0, 1, weight), false);
  return c;
}

void finishRowPass(Planes32f& p, bool c) {
  p.flag[0] = c ? 1 : 0;
  p.flag[1] |= p.flag[0];
}

enum class Rule { Four, Eight, Pair };

// One half of row y against the adjacent row a (y - 1 or y + 1).
template <Rule kRule>
bool half(const Planes32f& p, int64_t y, int64_t a, bool forward, bool taking) {
  const int64_t w = p.width;
  const bool up = a < y;
  // The adjacent row's directions at x - 1, x, x + 1.
  const uint8_t dl = up ? 4 : 6, dc = up ? 3 : 7, dr = up ? 2 : 8;
  const int32_t st = p.straight, dg = p.diagonal;
  bool c = false;
  if (forward) {
    if (!isMarker(p, 0, y)) c |= visit(p, 0, y, offer(p, 0, a, dc, st), taking);
    for (int64_t x = 1; x < w; ++x) {
      if (isMarker(p, x, y)) continue;
      Candidate best = offer(p, x - 1, y, 5, st);
      if constexpr (kRule == Rule::Eight) {
        keepLower(best, offer(p, x - 1, a, dl, dg));
        keepLower(best, offer(p, x, a, dc, st));
        if (x + 1 < w) keepLower(best, offer(p, x + 1, a, dr, dg));
      } else if constexpr (kRule == Rule::Four) {
        keepLower(best, offer(p, x, a, dc, st));
      } else {
        best = pairSelect(best, offer(p, x, a, dc, st));
      }
      c |= visit(p, x, y, best, taking);
    }
  } else {
    if (!isMarker(p, w - 1, y)) c |= visit(p, w - 1, y, offer(p, w - 1, a, dc, st), false);
    for (int64_t x = w - 2; x >= 0; --x) {
      if (isMarker(p, x, y)) continue;
      Candidate best = offer(p, x + 1, y, 1, st);
      if constexpr (kRule == Rule::Eight) {
        keepLower(best, offer(p, x + 1, a, dr, dg));
        keepLower(best, offer(p, x, a, dc, st));
        if (x > 0) keepLower(best, offer(p, x - 1, a, dl, dg));
      } else if constexpr (kRule == Rule::Four) {
        keepLower(best, offer(p, x, a, dc, st));
      } else {
        best = pairSelect(best, offer(p, x, a, dc, st));
      }
      c |= visit(p, x, y, best, false);
    }
  }
  return c;
}

// Both halves of row y (top-down: forward then backward; bottom-up:
// backward then forward) and its flags; returns c.
template <Rule kRule>
bool row(Planes32f& p, int64_t y, bool topDown, bool takingForward) {
  bool c;
  if (topDown) {
    c = half<kRule>(p, y, y - 1, true, takingForward);
    c |= half<kRule>(p, y, y - 1, false, false);
  } else {
    c = half<kRule>(p, y, y + 1, false, false);
    c |= half<kRule>(p, y, y + 1, true, false);
  }
  const uint8_t f = c ? 1 : 0;
  p.flag[y - 1] |= f;
  p.flag[y] = f;
  p.flag[y + 1] |= f;
  return c;
}

template <Rule kRule>
void sweeps(Planes32f& p, int32_t rowWeight, int64_t maxRounds) {
  const int64_t h = p.height;
  watershedRowFirst_32f16u(p, rowWeight);
  if (h >= 2) {
    for (int64_t y = 1; y < h; ++y) row<kRule>(p, y, true, true);
    for (int64_t y = h - 2; y >= 0; --y) row<kRule>(p, y, false, false);
  }
  for (int64_t round = 0; round < maxRounds; ++round) {
    bool a = false;
    if (p.flag[0] != 0) {
      watershedRowRepeat_32f16u(p, rowWeight);
      if (h == 1) return;
      a = p.flag[-1] != 0;
    } else if (h == 1) {
      return;
    }
    for (int64_t y = 1; y < h; ++y)
      if (p.flag[y] != 0) a |= row<kRule>(p, y, true, false);
    if (!a) return;
    bool b = false;
    for (int64_t y = h - 2; y >= 0; --y)
      if (p.flag[y] != 0) b |= row<kRule>(p, y, false, false);
    if (!b) return;
  }
}

}  // namespace

int32_t pairCount(int32_t a, int32_t b) {
  const int64_t d = a > b ? int64_t{a} - b : int64_t{b} - a;
  const double t = static_cast<double>(int64_t{a} + b) + std::sqrt(static_cast<double>(131072 - d * d));
  const int64_t k = static_cast<int64_t>(std::fma(0.5, t, 0.5)) - 255;
  return k > kUnreachedCount ? kUnreachedCount : static_cast<int32_t>(k);
}

void watershedRowFirst_32f16u(Planes32f& p, int32_t weight) {
  finishRowPass(p, p.width >= 2 && rowPass(p, weight, true));
}

void watershedRowRepeat_32f16u(Planes32f& p, int32_t weight) {
  finishRowPass(p, p.width >= 2 && rowPass(p, weight, false));
}

void segmentWatershed32f(Planes32f& p, int32_t norm, int32_t flag, int64_t maxRounds) {
  // A single column steps vertically with weight 0 whatever the norm.
  if (p.width == 1 || norm == NormKindL1) {
    p.straight = p.diagonal = 0;
    sweeps<Rule::Four>(p, 0, maxRounds);
  } else if (norm == NormKindInf) {
    p.straight = p.diagonal = 0;
    sweeps<Rule::Eight>(p, 0, maxRounds);
  } else if (norm == NormKindL2) {
    p.straight = 10;
    p.diagonal = 14;
    sweeps<Rule::Eight>(p, 10, maxRounds);
  } else {
    p.straight = p.diagonal = 255;
    sweeps<Rule::Pair>(p, 255, maxRounds);
  }
  if ((flag & (WatershedFlagBorder4 | WatershedFlagBorder8)) != 0)
    markWatershedBorders_32f16u(p.label, p.labelPitch, p.level, p.count, p.wpad,
                                ImageSize{static_cast<int32_t>(p.width),
                                          static_cast<int32_t>(p.height)},
                                (flag & WatershedFlagBorder8) == 0 ? 1 : 0);
}

}  // namespace oxv::watershed
