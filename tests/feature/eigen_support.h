// Plumbing of the eigenvalue-map tests: one caller for the eight run
// functions, images whose in-memory borders hold exactly the pixels a call
// may read, work buffers of exactly the reported size behind a guard page,
// and two references written from the maps' definition:
//
//   referenceMaps   bit for bit for sources of integer values: exact integer
//                   derivatives from the image padded by the border rule,
//                   products rounded once to float, the block means of the
//                   low-pass filter (called on planes of the test's own), and
//                   the per-pixel formulas in single precision;
//   doubleMaps      every step in double (the model the peers are held to).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "guarded.h"
#include "oxvcv.h"

namespace eigentest {

using oxvtest::GuardedBuffer;

enum class MapKind { kValsVecs, kMinimum };

struct Variant {
  MapKind map;
  bool source8u;
  bool bordered;
  std::string name() const {
    std::string s = map == MapKind::kValsVecs ? "EigenValsVecs" : "MinEigenVal";
    s += bordered ? "Border" : "";
    s += source8u ? "_8u32f" : "_32f";
    return s;
  }
  int fields() const { return map == MapKind::kValsVecs ? 6 : 1; }
};

inline std::vector<Variant> allVariants() {
  std::vector<Variant> v;
  for (MapKind m : {MapKind::kValsVecs, MapKind::kMinimum})
    for (bool s8 : {false, true})
      for (bool b : {true, false}) v.push_back({m, s8, b});
  return v;
}

// Calls the variant; the source is read as u8 or f32 by the variant, the
// border value converted to the source type (8u: truncated to a byte).
inline StatusCode callEigen(const Variant& v, const void* src, int32_t srcStep, float* dst,
                            int32_t dstStep, ImageSize roi, int32_t kernelType, int32_t aperture,
                            int32_t block, int32_t border, float value, uint8_t* buffer) {
  const auto* s8 = static_cast<const uint8_t*>(src);
  const auto* s32 = static_cast<const float*>(src);
  const auto v8 = static_cast<uint8_t>(value);
  if (v.map == MapKind::kValsVecs) {
    if (v.source8u)
      return v.bordered ? oxviEigenValsVecsBorder_8u32f_C1R(s8, srcStep, dst, dstStep, roi,
                                                            kernelType, aperture, block, border,
                                                            v8, buffer)
                        : oxviEigenValsVecs_8u32f_C1R(s8, srcStep, dst, dstStep, roi, kernelType,
                                                      aperture, block, buffer);
    return v.bordered ? oxviEigenValsVecsBorder_32f_C1R(s32, srcStep, dst, dstStep, roi,
                                                        kernelType, aperture, block, border,
                                                        value, buffer)
                      : oxviEigenValsVecs_32f_C1R(s32, srcStep, dst, dstStep, roi, kernelType,
                                                  aperture, block, buffer);
  }
  if (v.source8u)
    return v.bordered ? oxviMinEigenValBorder_8u32f_C1R(s8, srcStep, dst, dstStep, roi,
                                                        kernelType, aperture, block, border, v8,
                                                        buffer)
                      : oxviMinEigenVal_8u32f_C1R(s8, srcStep, dst, dstStep, roi, kernelType,
                                                  aperture, block, buffer);
  return v.bordered ? oxviMinEigenValBorder_32f_C1R(s32, srcStep, dst, dstStep, roi, kernelType,
                                                    aperture, block, border, value, buffer)
                    : oxviMinEigenVal_32f_C1R(s32, srcStep, dst, dstStep, roi, kernelType,
                                              aperture, block, buffer);
}

// The size query of the variant, alternating between its two names.
inline StatusCode querySize(const Variant& v, ImageSize roi, int32_t aperture, int32_t block,
                            int32_t* size, bool otherName = false) {
  const bool valsName = (v.map == MapKind::kValsVecs) != otherName;
  if (v.source8u)
    return valsName ? oxviEigenValsVecsGetBufferSize_8u32f_C1R(roi, aperture, block, size)
                    : oxviMinEigenValGetBufferSize_8u32f_C1R(roi, aperture, block, size);
  return valsName ? oxviEigenValsVecsGetBufferSize_32f_C1R(roi, aperture, block, size)
                  : oxviMinEigenValGetBufferSize_32f_C1R(roi, aperture, block, size);
}

inline std::string borderName(int32_t b) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%X", static_cast<unsigned>(b));
  return s;
}

// ---- border rule ------------------------------------------------------------------------
// One axis of the rule: a position inside the run, or beyond a side whose
// in-memory flag is set, is read where it lies; otherwise replicate takes
// the edge pixel, mirror reflects about the edge pixel (again, as long as
// the position stays beyond an unflagged side; a run of one pixel gives that
// pixel), and the constant kind answers false.
inline bool resolveAxis(int64_t v, int64_t n, bool memLow, bool memHigh, int kind, int64_t* out) {
  for (int i = 0; i < 16; ++i) {
    if ((v >= 0 && v < n) || (v < 0 && memLow) || (v >= n && memHigh)) return *out = v, true;
    if (kind == BorderConst) return false;
    if (kind == BorderReplicate) return *out = (v < 0 ? 0 : n - 1), true;
    v = v < 0 ? -v : 2 * (n - 1) - v;
  }
  return *out = 0, true;  // a run of one pixel
}

// An image region with the pixels around it that a call may read: `margin`
// pixels on each side whose flag is set (all four for 0xF0), nothing on the
// others; the last byte read ends at a guard page.
template <class T>
class SourceImage {
 public:
  SourceImage(int32_t w, int32_t h, int32_t border, int32_t margin, int64_t padBytes = 0)
      : w_(w), h_(h), border_(border) {
    const int32_t f = border & 0xF0;
    top_ = (f & BorderInMemTop) ? margin : 0;
    bottom_ = (f & BorderInMemBottom) ? margin : 0;
    left_ = (f & BorderInMemLeft) ? margin : 0;
    right_ = (f & BorderInMemRight) ? margin : 0;
    outerW_ = w + left_ + right_;
    outerH_ = h + top_ + bottom_;
    step_ = outerW_ * static_cast<int64_t>(sizeof(T)) + padBytes;
    const int64_t bytes = (outerH_ - 1) * step_ + outerW_ * static_cast<int64_t>(sizeof(T));
    mem_ = GuardedBuffer(static_cast<size_t>(bytes));
    std::memset(mem_.data(), 0xCD, mem_.size());  // gaps: values no call may read
  }
  // Fill every held pixel (region coordinates) with f(x, y).
  template <class F>
  void fill(F f) {
    for (int64_t y = -top_; y < h_ + bottom_; ++y)
      for (int64_t x = -left_; x < w_ + right_; ++x) at(x, y) = static_cast<T>(f(x, y));
  }
  T& at(int64_t x, int64_t y) {
    return reinterpret_cast<T*>(mem_.data() + (y + top_) * step_)[x + left_];
  }
  // The value at any position under the border rule (value for constants).
  double padded(int64_t x, int64_t y, double value) {
    const int kind = border_ == BorderInMem ? BorderReplicate : (border_ & 15);
    const int32_t f = border_ & 0xF0;
    int64_t rx = 0, ry = 0;
    if (!resolveAxis(y, h_, f & BorderInMemTop, f & BorderInMemBottom, kind, &ry)) return value;
    if (!resolveAxis(x, w_, f & BorderInMemLeft, f & BorderInMemRight, kind, &rx)) return value;
    return static_cast<double>(at(rx, ry));
  }
  // Whether the image holds the pixel (region coordinates).
  bool holds(int64_t x, int64_t y) const {
    return x >= -left_ && x < w_ + right_ && y >= -top_ && y < h_ + bottom_;
  }
  const T* region() { return &at(0, 0); }
  int32_t step() const { return static_cast<int32_t>(step_); }
  int32_t width() const { return w_; }
  int32_t height() const { return h_; }

 private:
  int32_t w_, h_, border_;
  int32_t top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
  int64_t outerW_ = 0, outerH_ = 0, step_ = 0;
  GuardedBuffer mem_;
};

// A work buffer of exactly `bytes` ending at a guard page, starting `offset`
// bytes into a mapping whose leading bytes are checked afterwards.
class WorkBuffer {
 public:
  WorkBuffer(int64_t bytes, int64_t offset)
      : mem_(static_cast<size_t>(bytes + offset)), offset_(offset) {
    std::memset(mem_.data(), 0x5A, mem_.size());
  }
  uint8_t* data() { return mem_.data() + offset_; }
  bool leadIntact() const {
    for (int64_t i = 0; i < offset_; ++i)
      if (mem_.data()[i] != 0x5A) return false;
    return true;
  }

 private:
  GuardedBuffer mem_;
  int64_t offset_;
};

// ---- derivatives ---------------------------------------------------------------------------
// Weights across (kx) and down (ky) the window of the x derivative (right
// minus left) and the y derivative (below minus above) of a kernel type.
struct Weights {
  std::vector<int> smooth, diff;
};
inline Weights weightsOf(int kernelType, int aperture) {
  if (kernelType == 1) return {{3, 10, 3}, {-1, 0, 1}};
  if (aperture == 3) return {{1, 2, 1}, {-1, 0, 1}};
  return {{1, 4, 6, 4, 1}, {-1, -2, 0, 2, 1}};
}

// dx and dy at every pixel, in double (exact for integer images): type 0's
// dx is the left column minus the right.
template <class T>
void derivatives(SourceImage<T>& img, int kernelType, int aperture, double value,
                 std::vector<double>* dx, std::vector<double>* dy) {
  const Weights wt = weightsOf(kernelType, aperture);
  const int r = aperture / 2;
  const int64_t w = img.width(), h = img.height();
  dx->assign(static_cast<size_t>(w * h), 0.0);
  dy->assign(static_cast<size_t>(w * h), 0.0);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      double sx = 0, sy = 0;
      for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
          const double p = img.padded(x + i, y + j, value);
          sx += (kernelType == 0 ? -wt.diff[i + r] : wt.diff[i + r]) * wt.smooth[j + r] * p;
          sy += wt.smooth[i + r] * wt.diff[j + r] * p;
        }
      (*dx)[y * w + x] = sx;
      (*dy)[y * w + x] = sy;
    }
}

// ---- per-pixel formulas ----------------------------------------------------------------------
inline float scaleOf(int kernelType, int aperture) {
  const float s = 1.0f / static_cast<float>(aperture == 3 ? 4080 : 65280);
  return kernelType == 1 ? s * 0.6125f : s;
}
inline float signOf(int kernelType) { return kernelType == 1 ? 1.0f : -1.0f; }

// The six fields in single precision, each fused step an explicit fma.
inline void valsVecsPixel(float A, float B, float C, float s, float sign, float* out) {
  const float a = s * A, b = s * B, c = s * C;
  const float t = 0.001f * (a > c ? a : c);
  const float bb = b * b;
  const float det = std::fma(a, c, -bb);
  if (det < t || (a < c ? a : c) < t) {
    std::fill(out, out + 6, 0.0f);
    return;
  }
  const float d = std::sqrt(std::fma(a - c, a - c, 4.0f * bb));
  out[0] = ((a + c) + d) * 0.5f;
  out[1] = ((a + c) - d) * 0.5f;
  if (std::fabs(b) < t) {
    out[2] = 0.0f, out[3] = 1.0f, out[4] = 1.0f, out[5] = 0.0f;
    return;
  }
  for (int k = 0; k < 2; ++k) {
    const float e = out[k] - a;
    const float n = std::sqrt(std::fma(e, e, bb));
    const float r = 1.0f / (n > 1.1920929e-07f ? n : 1.1920929e-07f);
    out[2 + 2 * k] = (sign * b) * r;
    out[3 + 2 * k] = e * r;
  }
}

inline float minimumPixel(float A, float B, float C, float s) {
  const float half = 0.5f * s;
  return half * ((A + C) - std::sqrt(std::fma(A - C, A - C, 4.0f * (B * B))));
}

// ---- the bit-exact reference -------------------------------------------------------------------
// The border of the block means: the kind alone, BorderInMem as mirror.
inline int32_t meanBorderOf(const Variant& v, int32_t border) {
  if (!v.bordered) return BorderReplicate;
  return border == BorderInMem ? BorderMirror : (border & 15);
}

// The maps (fields() floats per pixel, row after row) for an image of
// integer values.
template <class T>
std::vector<float> referenceMaps(const Variant& v, SourceImage<T>& img, int kernelType,
                                 int aperture, int block, int32_t border, float value) {
  const int32_t w = img.width(), h = img.height();
  std::vector<double> dx, dy;
  const double derivValue = v.bordered ? static_cast<double>(v.source8u ? static_cast<uint8_t>(value)
                                                                        : value)
                                       : 0.0;
  derivatives(img, kernelType, aperture, derivValue, &dx, &dy);
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<float> xx(n), xy(n), yy(n), A(n), B(n), C(n);
  for (size_t i = 0; i < n; ++i) {
    xx[i] = static_cast<float>(dx[i] * dx[i]);
    xy[i] = static_cast<float>(dx[i] * dy[i]);
    yy[i] = static_cast<float>(dy[i] * dy[i]);
  }
  int32_t bytes = 0;
  EXPECT_EQ(oxviFilterLowpassGetBufferSize_32f_C1R({w, h}, block * 11, &bytes), StatusNoError);
  std::vector<uint8_t> scratch(static_cast<size_t>(bytes));
  const float meanValue =
      v.bordered ? (v.source8u ? static_cast<float>(static_cast<uint8_t>(value)) : value) : 0.0f;
  const int32_t meanBorder = meanBorderOf(v, border);
  const std::pair<std::vector<float>*, std::vector<float>*> planes[] = {
      {&xx, &A}, {&xy, &B}, {&yy, &C}};
  for (const auto& p : planes)
    EXPECT_EQ(oxviFilterLowpassBorder_32f_C1R(p.first->data(), 4 * w, p.second->data(), 4 * w,
                                              {w, h}, block * 11, meanBorder, meanValue,
                                              scratch.data()),
              StatusNoError);
  const float s = scaleOf(kernelType, aperture);
  std::vector<float> out(n * v.fields());
  for (size_t i = 0; i < n; ++i) {
    if (v.map == MapKind::kValsVecs)
      valsVecsPixel(A[i], B[i], C[i], s, signOf(kernelType), &out[6 * i]);
    else
      out[i] = minimumPixel(A[i], B[i], C[i], s);
  }
  return out;
}

// ---- the double model --------------------------------------------------------------------------
struct DoublePixel {
  double a, b, c;  // scaled block means
  double l1, l2;
  bool degenerate, fixedVectors;
  double x1, y1, x2, y2;
};

// Every step in double: derivatives, products, block means over the planes
// padded by `meanKind` (1 replicate, 3 mirror, 6 the value), the scale, the
// eigenvalues and unit eigenvectors (x = sign * b, y = lambda - a).
template <class T>
std::vector<DoublePixel> doubleMaps(SourceImage<T>& img, int kernelType, int aperture, int block,
                                    double derivValue, int meanKind, double meanValue) {
  const int64_t w = img.width(), h = img.height();
  std::vector<double> dx, dy;
  derivatives(img, kernelType, aperture, derivValue, &dx, &dy);
  const double s = 1.0 / (255.0 * (aperture == 3 ? 16 : 256)) * (kernelType == 1 ? 0.6125 : 1.0);
  const int r = block / 2;
  std::vector<DoublePixel> out(static_cast<size_t>(w * h));
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      double m[3] = {0, 0, 0};
      for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
          int64_t px = 0, py = 0;
          if (!resolveAxis(y + j, h, false, false, meanKind, &py) ||
              !resolveAxis(x + i, w, false, false, meanKind, &px)) {
            for (double& v : m) v += meanValue;
            continue;
          }
          const double gx = dx[py * w + px], gy = dy[py * w + px];
          m[0] += gx * gx;
          m[1] += gx * gy;
          m[2] += gy * gy;
        }
      DoublePixel& p = out[y * w + x];
      p.a = s * m[0] / (block * block);
      p.b = s * m[1] / (block * block);
      p.c = s * m[2] / (block * block);
      const double t = 0.001 * std::max(p.a, p.c);
      const double d = std::sqrt((p.a - p.c) * (p.a - p.c) + 4 * p.b * p.b);
      p.l1 = (p.a + p.c + d) / 2;
      p.l2 = (p.a + p.c - d) / 2;
      p.degenerate = p.a * p.c - p.b * p.b < t || std::min(p.a, p.c) < t;
      p.fixedVectors = std::fabs(p.b) < t;
      const double bs = signOf(kernelType) * p.b;
      const double e1 = p.l1 - p.a, e2 = p.l2 - p.a;
      const double n1 = std::hypot(e1, bs), n2 = std::hypot(e2, bs);
      p.x1 = n1 > 0 ? bs / n1 : 0;
      p.y1 = n1 > 0 ? e1 / n1 : 0;
      p.x2 = n2 > 0 ? bs / n2 : 0;
      p.y2 = n2 > 0 ? e2 / n2 : 0;
    }
  return out;
}

// Random integer pixels with structure (a ramp, a blob and noise), so that
// every outcome of the per-pixel test occurs.
inline double texturedPixel(int64_t x, int64_t y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663) ^ seed;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const double blob = 90.0 * std::exp(-((x - 6) * (x - 6) + (y - 4) * (y - 4)) / 18.0);
  return std::floor(std::clamp(40.0 + 3.0 * x + 2.0 * y + blob + (h % 64), 0.0, 255.0));
}

}  // namespace eigentest
