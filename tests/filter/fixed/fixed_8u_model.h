// An independent model of the 8-bit fixed-kernel filters and of the bordered
// 32f Laplacian, written from their definitions: the extended source (the
// border rule of the rows, then of the columns), the row values of every
// row kind with their weights, the masks evaluated directly in integers, and
// the 32f Laplacian's row profiles, sums and the order of its 5x5 sum by
// the column's place in the worker's pieces.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "oxvcv.h"

namespace fx8 {

// ---- planes --------------------------------------------------------------------------------
// A region of w x h elements with `pad` readable elements on every side and
// `extra` more at the end of each row.
template <typename T>
struct Plane {
  int64_t w = 0, h = 0, pad = 0, stride = 0;
  std::vector<T> mem;
  Plane() = default;
  Plane(int64_t w_, int64_t h_, int64_t pad_ = 3, int64_t extra = 0, T fill = T(0))
      : w(w_), h(h_), pad(pad_), stride(w_ + 2 * pad_ + extra),
        mem(static_cast<size_t>(stride * (h_ + 2 * pad_)), fill) {}
  T* row(int64_t y) { return mem.data() + (y + pad) * stride + pad; }
  const T* row(int64_t y) const { return mem.data() + (y + pad) * stride + pad; }
  T& at(int64_t x, int64_t y) { return row(y)[x]; }
  T at(int64_t x, int64_t y) const { return row(y)[x]; }
  int32_t stepBytes() const { return int32_t(stride * int64_t(sizeof(T))); }
};

// ---- the border rule ------------------------------------------------------------------------
// Reflection of i about the ends of 0 .. n-1 without repeating them, as often
// as needed (period 2n - 2); n = 1 gives 0.
inline int64_t fold(int64_t i, int64_t n) {
  if (n == 1) return 0;
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
  return i;
}

// Pixel i of a row s[0 .. w-1] (memory readable around it), by the row rule:
// a flagged side from memory; replicate the end pixel; constant the value;
// mirror a reflection that reads the far side's memory when it is flagged
// and the reflection lands there, else folds.
template <typename T>
inline T rowPixel(const T* s, int64_t w, int64_t i, uint32_t bt, T v) {
  if (i >= 0 && i < w) return s[i];
  const bool left = i < 0;
  if (bt & (left ? BorderInMemLeft : BorderInMemRight)) return s[i];
  const uint32_t kind = bt & 15;
  if (kind == BorderReplicate) return left ? s[0] : s[w - 1];
  if (kind != BorderMirror) return v;
  const int64_t j = left ? -i : 2 * (w - 1) - i;
  if (j >= 0 && j < w) return s[j];
  if (j >= w && (bt & BorderInMemRight)) return s[j];
  if (j < 0 && (bt & BorderInMemLeft)) return s[j];
  return s[fold(i, w)];
}

// The row a row y beyond the top or bottom edge of a separable filter comes
// from (mirror), -9999 for a constant row: memory rows where the side is
// flagged; the far side's memory when a reflection lands there and that side
// is flagged.
inline int64_t sourceRow(int64_t y, int64_t h, uint32_t bt) {
  if (y >= 0 && y < h) return y;
  const bool above = y < 0;
  if (bt & (above ? BorderInMemTop : BorderInMemBottom)) return y;
  const uint32_t kind = bt & 15;
  if (kind == BorderReplicate) return above ? 0 : h - 1;
  if (kind != BorderMirror) return -9999;
  const int64_t m = above ? -y : 2 * (h - 1) - y;
  if (m >= 0 && m < h) return m;
  if (bt & (above ? BorderInMemBottom : BorderInMemTop)) return m;
  return fold(y, h);
}

// The 8u source extended both ways as the separable and Sobel cross
// filters see it: the row by the vertical rule (a built constant row is v in
// every column), then the pixel by the row rule.
inline int32_t extended(const Plane<uint8_t>& src, int64_t x, int64_t y, uint32_t bt, uint8_t v) {
  const int64_t r = sourceRow(y, src.h, bt);
  if (r == -9999) return v;
  return rowPixel<uint8_t>(src.row(r), src.w, x, bt, v);
}

// ---- rows ---------------------------------------------------------------------------------
enum Kind { Sobel3 = 0, Sobel5, SecondDiff5, Binomial5, Box3, Box5, Laplacian3 };
inline int radiusOf(int kind) { return (kind == Sobel3 || kind == Box3 || kind == Laplacian3) ? 1 : 2; }

// The weights of a row kind, leftmost pixel first (the Laplacian's first half).
inline std::vector<int> weightsOf(int kind) {
  switch (kind) {
    case Sobel3: return {1, 0, -1};
    case Sobel5: return {1, 2, 0, -2, -1};
    case SecondDiff5: return {1, 0, -2, 0, 1};
    case Binomial5: return {1, 4, 6, 4, 1};
    case Box3: return {1, 1, 1};
    case Box5: return {1, 1, 1, 1, 1};
    default: return {1, 0, 1};
  }
}

inline std::vector<int> rowModel(int kind, const uint8_t* s, int64_t w, uint32_t bt, uint8_t v) {
  const std::vector<int> k = weightsOf(kind);
  const int r = radiusOf(kind);
  std::vector<int> out(static_cast<size_t>(w));
  for (int64_t x = 0; x < w; ++x) {
    int sum = 0;
    for (int i = 0; i < int(k.size()); ++i) sum += k[static_cast<size_t>(i)] * rowPixel<uint8_t>(s, w, x - r + i, bt, v);
    out[static_cast<size_t>(x)] = sum;
  }
  return out;
}

// ---- the 8u filters, as masks ----------------------------------------------------------------
enum class Filter8 { Laplacian, Lowpass, SobelCross };

inline int32_t maskValue(Filter8 f, int k, const Plane<uint8_t>& src, int64_t x, int64_t y,
                         uint32_t bt, uint8_t v) {
  static const int kB5[5] = {1, 4, 6, 4, 1}, kD5[5] = {1, 0, -2, 0, 1};
  static const int kS3[3] = {1, 0, -1}, kS5[5] = {1, 2, 0, -2, -1};
  const int r = k / 2;
  int64_t sum = 0;
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i) {
      int weight = 0;
      if (f == Filter8::Lowpass) {
        weight = 1;
      } else if (f == Filter8::SobelCross) {
        // Rows: the lower minus the upper; columns: the left minus the right.
        weight = k == 3 ? kS3[i + r] * -kS3[j + r] : kS5[i + r] * -kS5[j + r];
      } else if (k == 3) {
        weight = (i != 0 && j != 0) ? 2 : (i == 0 && j == 0 ? -8 : 0);
      } else {
        weight = kD5[j + r] * kB5[i + r] + kB5[j + r] * kD5[i + r];
      }
      if (weight != 0) sum += weight * extended(src, x + i, y + j, bt, v);
    }
  if (f == Filter8::Lowpass) {
    const int64_t n = int64_t(k) * k;
    return int32_t((2 * sum + n) / (2 * n));  // nearest; S / 9 and S / 25 never tie
  }
  return int32_t(sum);
}

// ---- the bordered 32f Laplacian -------------------------------------------------------------
// The source extended as the worker builds it: the region, widened by r on
// the sides read from memory, bordered on the others (constant v; replicate
// clamps; mirror folds within the copied rows or columns).
inline float laplacianExtended(const float* origin, int64_t stride, int64_t w, int64_t h, int r,
                               int64_t x, int64_t y, uint32_t bt, float v) {
  if ((bt & BorderInMem) == BorderInMem) return origin[y * stride + x];
  const int64_t yLo = (bt & BorderInMemTop) ? -r : 0, yHi = (bt & BorderInMemBottom) ? h - 1 + r : h - 1;
  const int64_t xLo = (bt & BorderInMemLeft) ? -r : 0, xHi = (bt & BorderInMemRight) ? w - 1 + r : w - 1;
  const uint32_t kind = bt & 15;
  auto place = [&](int64_t i, int64_t lo, int64_t hi, bool& outside) {
    if (i >= lo && i <= hi) return i;
    outside = true;
    if (kind == BorderReplicate) return i < lo ? lo : hi;
    return lo + fold(i - lo, hi - lo + 1);
  };
  bool outside = false;
  const int64_t yy = place(y, yLo, yHi, outside);
  const int64_t xx = place(x, xLo, xHi, outside);
  if (outside && kind == BorderConst) return v;
  return origin[yy * stride + xx];
}

// The pieces of the worker a pixel belongs to, as (first column, width) of
// its block: the 5x5 sum order depends on the column's place in it.
inline std::pair<int64_t, int64_t> laplacianBlock(int64_t w, int64_t h, int r, int64_t x, int64_t y,
                                                  uint32_t bt) {
  const int k = 2 * r + 1;
  if ((bt & BorderInMem) == BorderInMem || !(k < w && k < h)) return {0, w};
  const bool top = !(bt & BorderInMemTop), bottom = !(bt & BorderInMemBottom);
  const bool left = !(bt & BorderInMemLeft), right = !(bt & BorderInMemRight);
  if ((top && y < r) || (bottom && y >= h - r)) return {0, w};
  if (!left && !right) return {0, w};
  if (left && x < r) return {0, r};
  if (right && x >= w - r) return {w - r, r};
  const int64_t x0 = left ? r : 0, x1 = right ? w - r : w;
  return {x0, x1 - x0};
}

// The 32f Laplacian at (x, y) of a region at `origin` (stride in floats).
inline float laplacian32f(const float* origin, int64_t stride, int64_t w, int64_t h, int k,
                          int64_t x, int64_t y, uint32_t bt, float v) {
  const int r = k / 2;
  auto E = [&](int64_t i, int64_t j) { return laplacianExtended(origin, stride, w, h, r, i, j, bt, v); };
  if (k == 3) {
    const float up = E(x - 1, y - 1) + E(x + 1, y - 1);
    const float down = E(x - 1, y + 1) + E(x + 1, y + 1);
    const float u = up + down;
    return std::fma(E(x, y), -8.0f, u + u);
  }
  struct Profiles {
    float a, b, c;
  };
  auto profiles = [&](int64_t j) {
    const float p1 = E(x - 1, j) + E(x + 1, j), p2 = E(x - 2, j) + E(x + 2, j), c = E(x, j);
    const float m = (c + p1) * 4.0f, q = p2 * 4.0f, u = p1 * 8.0f;
    return Profiles{std::fma(p2, 2.0f, m), std::fma(c, -8.0f, q), q + std::fma(c, -24.0f, -u)};
  };
  const Profiles m2 = profiles(y - 2), m1 = profiles(y - 1), c0 = profiles(y), p1 = profiles(y + 1),
                 p2 = profiles(y + 2);
  const auto [x0, bw] = laplacianBlock(w, h, r, x, y, bt);
  if (x - x0 < bw / 16 * 16) return (((m1.b + m2.a) + c0.c) + p1.b) + p2.a;
  return ((m1.b + m2.a) + (c0.c + p1.b)) + p2.a;
}

}  // namespace fx8
