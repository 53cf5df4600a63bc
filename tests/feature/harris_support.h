// Plumbing of the Harris and line-suppression tests: one caller for the two
// Harris exports, source planes holding exactly the pixels a call may read
// (the in-memory margins on the flagged sides, the last row at a guard
// page), and a reference written from the definition in double:
//
//   derivatives of integer sources are exact integers; a pixel beyond an
//   unflagged side follows the border kind (replicate, mirror without
//   repeating the edge, constant value), axis by axis; the products live on
//   the derivative region (the roi grown by the window on the flagged sides)
//   and beyond it are replicated, mirrored or 0; the window sums S are exact.
//   R = scale * (Sxx Syy - Sxy^2 - k (Sxx + Syy)^2).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace harristest {

using oxvtest::GuardedBuffer;
using oxvtest::GuardedPlane;

struct Window {
  int64_t before, after;  // window reach
  int64_t d;              // derivative reach
};
inline Window windowOf(int32_t w, int32_t mask) {
  return Window{(w - 1) / 2, w / 2, mask == MaskSize5x5 ? 2 : 1};
}

// A source plane: the roi with the margins a border type declares readable.
template <class T>
struct Source {
  int32_t W, H;
  int64_t left, top, right, bottom;
  GuardedPlane<T> plane;
  Source(int32_t width, int32_t height, uint32_t border, int32_t w, int32_t mask, int64_t pad = 0)
      : W(width),
        H(height),
        left((border & BorderInMemLeft) ? windowOf(w, mask).before + windowOf(w, mask).d : 0),
        top((border & BorderInMemTop) ? windowOf(w, mask).before + windowOf(w, mask).d : 0),
        right((border & BorderInMemRight) ? windowOf(w, mask).after + windowOf(w, mask).d : 0),
        bottom((border & BorderInMemBottom) ? windowOf(w, mask).after + windowOf(w, mask).d : 0),
        plane(left + width + right, top + height + bottom, 1,
              static_cast<int64_t>(sizeof(T)) * (left + width + right + pad)) {}
  // Pixel (x, y) of roi coordinates; must lie in the plane.
  double at(int64_t x, int64_t y) const {
    const int64_t px = x + left, py = y + top;
    EXPECT_TRUE(px >= 0 && py >= 0 && px < plane.width() && py < plane.height())
        << "reference read outside the readable pixels at " << x << "," << y;
    if (px < 0 || py < 0 || px >= plane.width() || py >= plane.height()) return 0.0;
    return static_cast<double>(plane.at(px, py));
  }
  const T* roi() const { return &plane.at(left, top); }
  int32_t step() const { return plane.step32(); }
  template <class F>
  void fill(F f) {
    plane.fill([&](int64_t x, int64_t y, int) { return f(x - left, y - top); });
  }
  void fillRandom(uint32_t seed, int lo = 0, int hi = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> dist(lo, hi);
    plane.fill([&](int64_t, int64_t, int) { return dist(rng); });
  }
};

// Maps coordinate v of an axis to the one the rule reads: available is
// [lo, hi] (lo/hi unbounded on a side in memory); -1 << 40: use the value.
constexpr int64_t kValue = int64_t{-1} << 40;
inline int64_t mapAxis(int64_t v, int64_t lo, int64_t hi, bool loMem, bool hiMem, int kind) {
  if ((v >= lo || loMem) && (v <= hi || hiMem)) return v;
  if (kind == BorderReplicate) return v < lo ? lo : hi;
  if (kind == BorderMirror) {
    if (hi == lo && !loMem && !hiMem) return lo;
    for (int i = 0; i < 64; ++i) {
      if (v < lo && !loMem)
        v = 2 * lo - v;
      else if (v > hi && !hiMem)
        v = 2 * hi - v;
      else
        return v;
    }
    return v;
  }
  return kValue;
}

struct Call {
  int32_t kind = DerivativeFilterSobel;
  int32_t mask = MaskSize3x3;
  int32_t w = 3;
  double k = 0.04, scale = 1.0;
  uint32_t border = BorderReplicate;
  double value = 0.0;
};

struct Tensor {
  std::vector<double> sxx, sxy, syy;
};

// Window sums of the products over the roi.
template <class T>
Tensor referenceTensor(const Source<T>& src, const Call& c) {
  const Window win = windowOf(c.w, c.mask);
  const uint32_t flags = c.border & 0xF0;
  const int kind = static_cast<int>(c.border & 15);
  const bool L = flags & BorderInMemLeft, R = flags & BorderInMemRight;
  const bool U = flags & BorderInMemTop, D = flags & BorderInMemBottom;
  const int64_t W = src.W, H = src.H;
  auto s = [&](int64_t x, int64_t y) {
    const int64_t mx = mapAxis(x, 0, W - 1, L, R, kind), my = mapAxis(y, 0, H - 1, U, D, kind);
    if (mx == kValue || my == kValue) return c.value;
    return src.at(mx, my);
  };
  // The derivative region.
  const int64_t x0 = L ? -win.before : 0, x1 = R ? W - 1 + win.after : W - 1;
  const int64_t y0 = U ? -win.before : 0, y1 = D ? H - 1 + win.after : H - 1;
  const int64_t DW = x1 - x0 + 1, DH = y1 - y0 + 1;
  std::vector<double> pxx(DW * DH), pxy(DW * DH), pyy(DW * DH);
  static const double k3[3] = {1, 2, 1}, s3[3] = {3, 10, 3}, k5[5] = {1, 4, 6, 4, 1},
                      d5[5] = {-1, -2, 0, 2, 1};
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x) {
      double gx = 0, gy = 0;
      if (c.kind == DerivativeFilterCentral) {
        gx = s(x + 1, y) - s(x - 1, y);
        gy = s(x, y - 1) - s(x, y + 1);
      } else if (c.mask == MaskSize5x5) {
        for (int j = -2; j <= 2; ++j)
          for (int i = -2; i <= 2; ++i) {
            gx += k5[j + 2] * d5[i + 2] * s(x + i, y + j);
            gy += d5[j + 2] * k5[i + 2] * s(x + i, y + j);
          }
      } else {
        const double* wv = c.kind == DerivativeFilterScharr ? s3 : k3;
        for (int j = -1; j <= 1; ++j) {
          gx += wv[j + 1] * (s(x + 1, y + j) - s(x - 1, y + j));
          gy += wv[j + 1] * (s(x + j, y + 1) - s(x + j, y - 1));
        }
      }
      const int64_t i = (y - y0) * DW + (x - x0);
      pxx[i] = gx * gx;
      pxy[i] = gx * gy;
      pyy[i] = gy * gy;
    }
  const int productKind = kind == BorderReplicate || kind == BorderMirror ? kind : BorderConst;
  Tensor t;
  t.sxx.assign(W * H, 0.0);
  t.sxy.assign(W * H, 0.0);
  t.syy.assign(W * H, 0.0);
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x)
      for (int64_t j = -win.before; j <= win.after; ++j)
        for (int64_t i = -win.before; i <= win.after; ++i) {
          const int64_t mx = mapAxis(x + i, x0, x1, false, false, productKind);
          const int64_t my = mapAxis(y + j, y0, y1, false, false, productKind);
          if (mx == kValue || my == kValue) continue;  // products of 0
          const int64_t p = (my - y0) * DW + (mx - x0);
          t.sxx[y * W + x] += pxx[p];
          t.sxy[y * W + x] += pxy[p];
          t.syy[y * W + x] += pyy[p];
        }
  return t;
}

// The response and the size of its terms (for tolerances).
struct Response {
  std::vector<double> r, terms;
  double largestTerm() const {
    double m = 0;
    for (double v : terms) m = std::max(m, v);
    return m;
  }
};

inline Response responseOf(const Tensor& t, const Call& c) {
  Response out;
  for (size_t i = 0; i < t.sxx.size(); ++i) {
    const double a = t.sxx[i], b = t.sxy[i], cc = t.syy[i];
    out.r.push_back(c.scale * (a * cc - b * b - c.k * (a + cc) * (a + cc)));
    out.terms.push_back(std::fabs(c.scale) * (a * cc + b * b + std::fabs(c.k) * (a + cc) * (a + cc)));
  }
  return out;
}

template <class T>
StatusCode callHarris(const T* src, int32_t srcStep, float* dst, int32_t dstStep, ImageSize roi,
                      const Call& c, uint8_t* buffer) {
  if constexpr (sizeof(T) == 1)
    return oxviHarrisCorner_8u32f_C1R(src, srcStep, dst, dstStep, roi, c.kind, c.mask, c.w,
                                      static_cast<float>(c.k), static_cast<float>(c.scale),
                                      static_cast<BorderType>(c.border),
                                      static_cast<uint8_t>(c.value), buffer);
  else
    return oxviHarrisCorner_32f_C1R(src, srcStep, dst, dstStep, roi, c.kind, c.mask, c.w,
                                    static_cast<float>(c.k), static_cast<float>(c.scale),
                                    static_cast<BorderType>(c.border),
                                    static_cast<float>(c.value), buffer);
}

template <class T>
constexpr DataType dataTypeOf() {
  return sizeof(T) == 1 ? DataType8u : DataType32f;
}

inline int32_t querySize(ImageSize roi, int32_t mask, int32_t w, DataType type) {
  int32_t size = -1;
  EXPECT_EQ(oxviHarrisCornerGetBufferSize(roi, mask, static_cast<uint32_t>(w), type, 1, &size),
            StatusNoError);
  return size;
}

// Runs the export on src with a work buffer of exactly the reported size
// behind a guard page and a destination whose rows are padded with
// canaries; returns the roi row by row.
template <class T>
std::vector<float> runHarris(const Source<T>& src, const Call& c, StatusCode* status = nullptr) {
  const ImageSize roi{src.W, src.H};
  GuardedBuffer buffer(static_cast<size_t>(querySize(roi, c.mask, c.w, dataTypeOf<T>())));
  GuardedPlane<float> dst(src.W, src.H, 1, 4 * (src.W + 3));
  const StatusCode st = callHarris(src.roi(), src.step(), dst.data(), dst.step32(), roi, c,
                                   buffer.data());
  if (status != nullptr) *status = st;
  EXPECT_EQ(st, StatusNoError);
  EXPECT_TRUE(dst.canariesIntact());
  return dst.pixels();
}

}  // namespace harristest
