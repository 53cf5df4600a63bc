// 32f layer-down smoothing: a plain model written from the rules per value
// (each filtered value by the evaluation its column takes, each row of the
// window by its mirrored index; no row window, no edge rows, no vectors),
// for comparison with the library bit by bit.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace pyrtest {

// The taps as a 32f context holds them: x4 centre first (4 copies), x8 in
// kernel order (8 copies).
struct Taps32fModel {
  // Borrowed, as is x8: the struct copies and frees nothing, so the memory behind both must
  // outlive it.
  const float* x4;
  const float* x8;
  int32_t k;
  // Tap at distance i from the centre, i in 0 .. k / 2; t(i) instead counts from the window's
  // first sample, so h(0) pairs with t(k / 2).
  float h(int64_t i) const { return x4[4 * i]; }
  float t(int64_t i) const { return x8[8 * i]; }
};

// Rounds once, where a * b + c rounds the product and then the sum. The two can differ in the last
// bit, so swapping one for the other in a rule below breaks the bit-for-bit match.
inline float fmaF(float a, float b, float c) { return std::fma(a, b, c); }

// Reflects without repeating the edge sample: for w = 5, -2 gives 2 and 5 gives 3. It reflects
// once only, so c must lie in -(w - 1) .. 2 * (w - 1).
inline int64_t mirrorColumn(int64_t c, int64_t w) { return c < 0 ? -c : c >= w ? 2 * (w - 1) - c : c; }

// ---- horizontal, one value ----------------------------------------------------------------
inline float modelH3(const float* x, int64_t w, int64_t j, const Taps32fModel& T) {
  const float a = x[mirrorColumn(j - 1, w)], b = x[j], d = x[mirrorColumn(j + 1, w)];
  const float c = T.h(0), s = T.h(1), t0 = T.t(0), t1 = T.t(1), t2 = T.t(2);
  // The four forms are the same sum mathematically; they differ in which product is rounded before
  // the fused steps: F1 the centre, F2 the outer pair, P1 the left sample, P2 the centre.
  const float F1 = fmaF(s, a + d, c * b), F2 = fmaF(c, b, s * (a + d));
  const float P1 = fmaF(t2, d, fmaF(t1, b, t0 * a)), P2 = fmaF(t2, d, fmaF(t0, a, t1 * b));
  if (w <= 21) return F1;
  if (j <= 3) return F2;
  // Columns from 4 go in n blocks of eight, and what is left takes F1. With w = 46, n = 5: blocks
  // 0 and 4 (columns 4..11 and 36..43) take P1, blocks 1 to 3 (12..35) take P2, and columns 44 and
  // 45 take F1.
  const int64_t n = (w - 6) / 8;
  if (j > 8 * n + 3) return F1;
  const int64_t q = (j - 4) / 8;
  return (q < 4 * ((n - 1) / 4) && q % 4 != 0) ? P2 : P1;
}

// An infinity or NaN times zero is NaN. Counting it as +0 keeps a sample of zero weight from
// spoiling an end column whose window does not hold it.
inline float zeroIfNaN(float v) { return std::isnan(v) ? 0.0f : v; }

inline float modelH5(const float* s, int64_t w, int64_t j, const Taps32fModel& T) {
  const float c = T.h(0), s1 = T.h(1), s2 = T.h(2);
  // The four end columns are sums of two rounded pairs with no fused step. At column 0 both
  // neighbours mirror onto s[1] and s[2], hence the factors of two. The zero-weight terms read
  // s[3] and s[w - 4], so a row needs at least four samples.
  if (j == 0)
    return (s[0] * c + (2.0f * s[2]) * s2) + ((2.0f * s[1]) * s1 + zeroIfNaN(s[3] * 0.0f));
  if (j == 1)
    return (zeroIfNaN((s[0] + 0.0f) * 0.0f) + (s[2] + s[0]) * s1) + ((s[1] + 0.0f) * c + (s[3] + s[1]) * s2);
  if (j == w - 2)
    return ((s[w - 4] + s[w - 2]) * s2 + (s[w - 2] + 0.0f) * c) +
           ((s[w - 3] + s[w - 1]) * s1 + zeroIfNaN((s[w - 1] + 0.0f) * 0.0f));
  if (j == w - 1)
    return (zeroIfNaN((s[w - 4] * 0.0f) * 0.0f) + (2.0f * s[w - 2]) * s1) +
           ((2.0f * s[w - 3]) * s2 + s[w - 1] * c);
  const float t0 = T.t(0), t1 = T.t(1), t2 = T.t(2);
  const float m2 = s[j - 2], m1 = s[j - 1], x0 = s[j], p1 = s[j + 1], p2 = s[j + 2];
  // The order of accumulation is the whole difference: outer starts from the leftmost product,
  // inner from its neighbour.
  auto outer = [&] {
    float a = t0 * m2;
    a = fmaF(t1, m1, a);
    a = fmaF(t2, x0, a);
    a = fmaF(t1, p1, a);
    return fmaF(t0, p2, a);
  };
  auto inner = [&] {
    float a = t1 * m1;
    a = fmaF(t0, m2, a);
    a = fmaF(t2, x0, a);
    a = fmaF(t1, p1, a);
    return fmaF(t0, p2, a);
  };
  const float u = m1 + p1, v = m2 + p2;
  const float folded = fmaF(t0, v, t2 * x0 + t1 * u);
  const float fused = fmaF(t0, v, fmaF(t1, u, t2 * x0));
  if (w <= 10) return inner();
  // Splits the interior of wider rows. With w = 24: n = 2, r = 5, p = 10, so columns 2..9 are
  // outer, 10..17 inner, 18 folded and 19..21 fused.
  const int64_t n = (w - 3) / 8, r = (w - 3) % 8, p = 8 * n - 6;
  if (j < p) return outer();
  if (j < p + 8) return inner();
  const int64_t i = j - (p + 8);  // the folded-form columns, from 0
  return (r >= 5 && i >= 1 && i <= 3) ? fused : folded;
}

// Adds lanes eight apart, then four, two and one. Float addition is not associative, so a plain
// loop over z could give other bits.
inline float tree16Model(const float* z) {
  return (((z[0] + z[8]) + (z[4] + z[12])) + ((z[2] + z[10]) + (z[6] + z[14]))) +
         (((z[1] + z[9]) + (z[5] + z[13])) + ((z[3] + z[11]) + (z[7] + z[15])));
}

inline float modelHAny(const float* x, int64_t w, int64_t c, const Taps32fModel& T) {
  const int64_t k = T.k, r = k / 2;
  auto X = [&](int64_t col) { return x[mirrorColumn(col, w)]; };
  // Only these columns have windows that cross a row end, so only here is mirroring needed; the
  // interior reads x directly.
  if (c < r || c >= w - r) {  // folded form
    float acc = T.h(0) * X(c);
    const int64_t B = r / 16;
    if (B >= 1) {
      float L[16] = {};
      // Sixteen running sums, with distance t going to lane (t - 1) % 16; they are joined only
      // after the last full block.
      for (int64_t t = 1; t <= 16 * B; ++t) L[(t - 1) % 16] = fmaF(X(c + t) + X(c - t), T.h(t), L[(t - 1) % 16]);
      acc = acc + tree16Model(L);
    }
    const int64_t q = r - 16 * B;
    // Five or more leftover distances are rounded as products and summed by the tree, with unused
    // lanes at zero; fewer are fused onto acc one by one. k = 43 has r = 21, so one block and q =
    // 5 take the tree; k = 35 leaves q = 1 for the chain.
    if (q >= 5) {
      float P[16] = {};
      for (int64_t l = 0; l < q; ++l) {
        const int64_t t = 16 * B + 1 + l;
        P[l] = (X(c + t) + X(c - t)) * T.h(t);
      }
      acc = acc + tree16Model(P);
    } else {
      for (int64_t t = 16 * B + 1; t <= r; ++t) acc = fmaF(X(c + t) + X(c - t), T.h(t), acc);
    }
    return acc;
  }
  auto wv = [&](int64_t t) { return x[c - r + t]; };
  // Block columns are counted in eights, rounded up. With k = 7 and w = 39, n = 24 and columns
  // 3..26 are block columns, 27..35 single ones; at w = 40, n = 25 moves the limit to column 35.
  const int64_t n = w - r - std::max<int64_t>(r, 12);
  const bool block = n >= 1 && c < r + 8 * ((n + 7) / 8);
  float acc = 0.0f;
  if (block) {
    // Dividing k - 1 leaves at least one tap for the fused loop after the groups: k = 13 gives two
    // groups and tap 12, k = 9 one group and taps 6..8.
    const int64_t G = (k - 1) / 6;
    for (int64_t u = 0; u < 6 * G; u += 6) {
      const float P = fmaF(T.t(u), wv(u), T.t(u + 1) * wv(u + 1));
      const float Q = fmaF(T.t(u + 2), wv(u + 2), T.t(u + 3) * wv(u + 3));
      const float S = fmaF(T.t(u + 4), wv(u + 4), T.t(u + 5) * wv(u + 5));
      acc = (Q + P) + (acc + S);
    }
    for (int64_t t = 6 * G; t < k; ++t) acc = fmaF(T.t(t), wv(t), acc);
  } else {
    const int64_t G3 = (k - 1) / 3;
    for (int64_t u = 0; u < 3 * G3; u += 3)
      acc = fmaF(T.t(u), wv(u), T.t(u + 1) * wv(u + 1)) + (acc + T.t(u + 2) * wv(u + 2));
    for (int64_t t = 3 * G3; t < k; ++t) acc = fmaF(T.t(t), wv(t), acc);
  }
  return acc;
}

inline float modelH(const float* x, int64_t w, int64_t j, const Taps32fModel& T) {
  return T.k == 3 ? modelH3(x, w, j, T) : T.k == 5 ? modelH5(x, w, j, T) : modelHAny(x, w, j, T);
}

// ---- vertical, one value: f(i) the value of window row i ------------------------------
template <class F>
float modelV(F&& f, int64_t w, int64_t j, const Taps32fModel& T) {
  const float t0 = T.t(0), t1 = T.t(1), t2 = T.t(2);
  if (T.k == 3) {
    // w counts floats, so three-channel callers pass 3 * W. With w = 150, B = 9 and B8 = 8, and
    // columns 128..135 start from the top row's product; with w = 37 it is columns 0..7 and
    // 16..23. Other columns start from the middle row.
    const int64_t B = w / 16, B8 = 8 * (B / 8);
    const bool P1 = j >= 16 * B8 && j < 16 * B && j % 16 < 8;
    return P1 ? fmaF(t2, f(2), fmaF(t1, f(1), t0 * f(0))) : fmaF(t2, f(2), fmaF(t0, f(0), t1 * f(1)));
  }
  if (T.k == 5) {
    // Whole groups of 16 columns add the mirrored row pairs first; the remaining columns fuse each
    // row separately.
    if (j < w / 16 * 16) return fmaF(t0, f(0) + f(4), fmaF(t2, f(2), t1 * (f(1) + f(3))));
    return fmaF(t0, f(4), fmaF(t0, f(0), t1 * f(1)) + fmaF(t2, f(2), t1 * f(3)));
  }
  float acc = T.t(0) * f(0);
  for (int64_t t = 1; t < T.k; ++t) acc = fmaF(T.t(t), f(t), acc);
  return acc;
}

// The smoothed plane (h rows of w floats).  srcRow(r) is source row r for
// r = -k/2 .. h - 1 + k/2 (only rows a clear flag reads from memory are
// asked for outside 0 .. h - 1).
inline std::vector<float> modelSmooth32f(const std::function<const float*(int64_t)>& srcRow,
                                         int64_t w, int64_t h, const Taps32fModel& T,
                                         bool mirrorTop = true, bool mirrorBottom = true) {
  const int64_t R = T.k / 2;
  std::map<int64_t, std::vector<float>> filtered;
  // Filters a source row on first use and keeps it under its mirrored index, so overlapping
  // windows share it. The returned reference survives later insertions because std::map does not
  // move its elements.
  auto F = [&](int64_t r) -> const std::vector<float>& {
    if (r < 0 && mirrorTop) r = -r;
    if (r >= h && mirrorBottom) r = 2 * (h - 1) - r;
    auto it = filtered.find(r);
    if (it != filtered.end()) return it->second;
    std::vector<float> row(static_cast<size_t>(w));
    const float* x = srcRow(r);
    for (int64_t j = 0; j < w; ++j) row[static_cast<size_t>(j)] = modelH(x, w, j, T);
    return filtered.emplace(r, std::move(row)).first->second;
  };
  std::vector<float> out(static_cast<size_t>(w * h));
  for (int64_t y = 0; y < h; ++y)
    for (int64_t j = 0; j < w; ++j)
      out[static_cast<size_t>(y * w + j)] =
          modelV([&](int64_t i) { return F(y - R + i)[static_cast<size_t>(j)]; }, w, j, T);
  return out;
}

}  // namespace pyrtest

// ---- three channels ------------------------------------------------------------------------
namespace pyrtest {

// Float i of a row of W pixels extended by whole mirrored pixels, read in
// the channel of float j.
inline float extendedC3(const float* x, int64_t W, int64_t i) {
  // % keeps the sign of a negative i, so the remainder is brought into 0 .. 2 first. For i = -2
  // the channel is 1 and the pixel -1, which mirrors to pixel 1: float 4.
  const int64_t ch = ((i % 3) + 3) % 3;
  const int64_t p = (i - ch) / 3;
  return x[3 * mirrorColumn(p, W) + ch];
}

inline float modelH3C3(const float* x, int64_t W, int64_t j, const Taps32fModel& T) {
  const int64_t n = 3 * W;
  const float a = extendedC3(x, W, j - 3), b = x[j], d = extendedC3(x, W, j + 3);
  const float c = T.h(0), s = T.h(1);
  const float F1 = fmaF(a + d, s, c * b), F2 = fmaF(c, b, (a + d) * s);
  if (W <= 8) return F1;
  if (j <= 3) return F2;
  // With W = 9, n = 27 and N = 1: floats 0..3 take F2, 4..15 fuse each neighbour separately, and
  // 16..26 take F1.
  const int64_t N = (n - 10) / 12;
  if (j <= 12 * N + 3) return fmaF(s, d, fmaF(s, a, c * b));
  return F1;
}

inline float modelH5C3(const float* x, int64_t W, int64_t j, const Taps32fModel& T) {
  const int64_t n = 3 * W;
  auto X = [&](int64_t d) { return extendedC3(x, W, j + d); };  // d floats from j
  const float c = T.h(0), s1 = T.h(1), s2 = T.h(2), v = x[j];
  const float ruleN8 = fmaF(X(-6) + X(6), s2, c * v + (X(-3) + X(3)) * s1);
  const float ruleN7 = fmaF(X(-6) + X(6), s2, fmaF(c, v, (X(-3) + X(3)) * s1));
  // In the last pixel both neighbours mirror to the left, so one side is summed and doubled.
  if (j >= n - 3) return fmaF(fmaF(X(-3), s1, X(-6) * s2), 2.0f, c * v);
  if (j >= n - 5) return fmaF(c, v, fmaF(X(-3) + X(3), s1, (X(-6) + X(6)) * s2));
  if (j == n - 6) return fmaF(X(-6) + X(6), s2, c * v + (X(-3) + X(3)) * s1);
  // Only W = 6 gets here among widths above five taps; floats 6..11 then alternate between the two
  // rules by parity.
  if (n < 20) {
    if (j < 3) return fmaF(fmaF(X(3), s1, X(6) * s2), 2.0f, c * v);
    if (j < 6) return fmaF(c, v, fmaF(X(-3) + X(3), s1, (X(-6) + X(6)) * s2));
    return j % 2 == 0 ? ruleN8 : ruleN7;
  }
  if (j < 3) return fmaF(c, v, fmaF(2.0f * X(3), s1, (2.0f * X(6)) * s2));
  if (j < 6) return fmaF(X(-6) + X(6), s2, fmaF(c, v, (X(-3) + X(3)) * s1));
  if (j == n - 8) return ruleN8;
  if (j == n - 7) return ruleN7;
  return fmaF(c, v, fmaF(X(-6) + X(6), s2, (X(-3) + X(3)) * s1));
}

inline float modelHAnyC3(const float* x, int64_t W, int64_t j, const Taps32fModel& T) {
  const int64_t k = T.k, r = k / 2, n = 3 * W;
  auto S = [&](int64_t t) { return extendedC3(x, W, j - 3 * t) + extendedC3(x, W, j + 3 * t); };
  auto P = [&](int64_t t) { return T.h(t) * S(t); };
  const float h0x = T.h(0) * x[j];
  if (j < 3 * r || j >= 3 * (W - r)) {  // end scheme, limit 7 on the left, 6 on the right
    // The limits differ only in effect when six distances are left over: for k = 13 the left end
    // fuses them one by one while the right end uses the tree.
    const int64_t L = j < 3 * r ? 7 : 6;
    float acc = h0x;
    if (r >= 16) {
      float a[16] = {};
      for (int64_t t = 1; t <= r / 16 * 16; ++t) a[(t - 1) % 16] = fmaF(T.h(t), S(t), a[(t - 1) % 16]);
      acc = acc + tree16Model(a);
    }
    const int64_t m = r % 16, t0 = r / 16 * 16 + 1;
    if (m >= L) {
      float p[16] = {};
      for (int64_t l = 0; l < m; ++l) p[l] = P(t0 + l);
      acc = acc + tree16Model(p);
    } else {
      for (int64_t t = t0; t <= r; ++t) acc = fmaF(T.h(t), S(t), acc);
    }
    return acc;
  }
  // With k = 7 and W = 10 this covers floats 9..18, leaving 19 and 20 to the single-float scheme;
  // at W = 9 the whole interior is single-float. Distances 1 and 2 are fused with the centre, then
  // the rest are added from the outermost inwards.
  if (W >= k + r && j <= 3 * (W - r - 1)) {  // four-float scheme
    float acc = fmaF(T.h(0), x[j], fmaF(T.h(2), S(2), P(1)));
    for (int64_t t = r; t >= 3; --t) acc = acc + P(t);
    return acc;
  }
  // Distances go round eight lanes, and the centre product joins last, after the lanes are summed.
  float a[8] = {};  // single-float scheme
  for (int64_t t = 1; t <= r; ++t) a[(t - 1) % 8] = fmaF(S(t), T.h(t), a[(t - 1) % 8]);
  return h0x + (((a[0] + a[4]) + (a[2] + a[6])) + ((a[1] + a[5]) + (a[3] + a[7])));
}

// The smoothed plane of a three-channel region (rows of 3w floats),
// mirrored rows at both edges.
inline std::vector<float> modelSmooth32fC3(const std::function<const float*(int64_t)>& srcRow,
                                           int64_t w, int64_t h, const Taps32fModel& T) {
  const int64_t R = T.k / 2, n = 3 * w;
  std::map<int64_t, std::vector<float>> filtered;
  auto F = [&](int64_t r) -> const std::vector<float>& {
    r = mirrorColumn(r, h);
    auto it = filtered.find(r);
    if (it != filtered.end()) return it->second;
    std::vector<float> row(static_cast<size_t>(n));
    const float* x = srcRow(r);
    for (int64_t j = 0; j < n; ++j)
      row[static_cast<size_t>(j)] = T.k == 3 ? modelH3C3(x, w, j, T) : T.k == 5 ? modelH5C3(x, w, j, T)
                                                                             : modelHAnyC3(x, w, j, T);
    return filtered.emplace(r, std::move(row)).first->second;
  };
  std::vector<float> out(static_cast<size_t>(n * h));
  // The vertical pass gets n, not w: its column groups count floats and may split a pixel.
  for (int64_t y = 0; y < h; ++y)
    for (int64_t j = 0; j < n; ++j)
      out[static_cast<size_t>(y * n + j)] =
          modelV([&](int64_t i) { return F(y - R + i)[static_cast<size_t>(j)]; }, n, j, T);
  return out;
}

}  // namespace pyrtest
