// Gaussian filter: the plain row and column kernels, written for clarity.
// They are the reference the vector kernels (gaussian_kernels_simd.cpp) are
// tested against, the fallback on processors without fused vectors, and
// the per-element code those kernels use for the last elements of a row.
//
// Every fused step is an explicit std::fma; every other operation rounds
// once.  Rounding orders, per kernel (h[0] outermost tap, h[r] centre; a
// pair sum P_d adds the two elements d pixels either side of the output):
//
//   row, integer source, 3/5/7 taps   centre first: t = h[r] * c, then
//                                      t = fma(h[j], P_(r-j), t), j = r-1 .. 0
//   row, float source, 3/5/7 taps     standard: t = h[0] * P_r, then
//                                      fma(h[j], P_(r-j), t) j = 1 .. r-1,
//                                      then fma(h[r], c, t); 5 and 7 taps use
//                                      the block order (first two terms
//                                      exchanged) inside whole 32-element
//                                      blocks (three channels, 7 taps: only in
//                                      the second half of each block)
//   row, any size, three channels     the standard order
//   row, any size, one channel        h[0] * P_r, plus the middle taps summed
//                                      in sixteen lanes (group rule for
//                                      outputs in whole groups of eight, tail
//                                      rule for the rest), then fma centre
//   column, every kernel              the standard order; 3-tap float with
//                                      exceedsCache: fma(h[0], P_1, h[1] * c)
//
// Positions (blocks, groups) count from each call's first output.
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "filter/gaussian/gaussian_driver.h"
#include "frame/convert.h"

namespace oxv::gaussian::plain {

// ---- row kernels --------------------------------------------------------------------------
enum class RowOrder { kCentreFirst, kStandard, kBlock };

// The order of a fixed-size row kernel (3, 5 or 7 taps) for output element
// e of n elements in the call.
template <typename T, int Ch, int R>
constexpr RowOrder fixedRowOrder(int64_t e, int64_t n) {
  if constexpr (std::is_integral_v<T>) {
    return RowOrder::kCentreFirst;
  } else {
    if (R == 1) return RowOrder::kStandard;
    const int64_t blockEnd = n / 32 * 32;
    if (e >= blockEnd) return RowOrder::kStandard;
    if (Ch == 3 && R == 3 && (e % 32) < 16) return RowOrder::kStandard;
    return RowOrder::kBlock;
  }
}

// Output element e of a fixed-size row kernel; x points at element 0.
template <typename T, int Ch, int R>
inline float rowFixedAt(const T* x, int64_t e, int64_t n, const float* h) {
  // pair(j): the pair weighted by h[j], distance R - j pixels.
  auto pair = [&](int j) {
    const int64_t d = int64_t{R - j} * Ch;
    return pairSum(x[e - d], x[e + d]);
  };
  const float c = static_cast<float>(x[e]);
  switch (fixedRowOrder<T, Ch, R>(e, n)) {
    case RowOrder::kCentreFirst: {
      float t = h[R] * c;
      for (int j = R - 1; j >= 0; --j) t = std::fma(h[j], pair(j), t);
      return t;
    }
    case RowOrder::kStandard: {
      float t = h[0] * pair(0);
      for (int j = 1; j < R; ++j) t = std::fma(h[j], pair(j), t);
      return std::fma(h[R], c, t);
    }
    default: {
      float t = h[1] * pair(1);
      t = std::fma(h[0], pair(0), t);
      for (int j = 2; j < R; ++j) t = std::fma(h[j], pair(j), t);
      return std::fma(h[R], c, t);
    }
  }
}

template <typename T, int Ch, int R>
void rowFixed(const void* pSrc, float* pDst, int64_t length, const float* h, int32_t) {
  if (length <= 0) return;
  const T* x = static_cast<const T*>(pSrc);
  const int64_t n = length * Ch;
  for (int64_t e = 0; e < n; ++e) pDst[e] = rowFixedAt<T, Ch, R>(x, e, n, h);
}

// The lane sum of sixteen floats: halves, quarters, eighths, then the pair.
inline float laneTree(const float* v) {
  float w[8], u[4], z[2];
  for (int l = 0; l < 8; ++l) w[l] = v[l] + v[l + 8];
  for (int l = 0; l < 4; ++l) u[l] = w[l] + w[l + 4];
  for (int l = 0; l < 2; ++l) z[l] = u[l] + u[l + 2];
  return z[0] + z[1];
}

// Output e of the one-channel any-size kernel (n outputs in the call).
template <typename T>
inline float rowAnyC1At(const T* x, int64_t e, int64_t n, const float* h, int r) {
  auto pair = [&](int j) { return pairSum(x[e - (r - j)], x[e + (r - j)]); };
  float y = h[0] * pair(0);
  if (r >= 2) {
    const int M = r - 1;
    const int G = M / 16;
    const int m = M - 16 * G;
    float a[16] = {};
    for (int g = 0; g < G; ++g)
      for (int l = 0; l < 16; ++l) {
        const int j = 16 * g + 1 + l;
        a[l] = std::fma(h[j], pair(j), a[l]);
      }
    float s;
    if (e < n / 8 * 8) {  // group rule
      s = G >= 1 ? laneTree(a) : 0.0f;
      if (m >= 7) {
        float q[16] = {};
        for (int l = 0; l < m; ++l) q[l] = h[16 * G + 1 + l] * pair(16 * G + 1 + l);
        s = s + laneTree(q);
      } else {
        for (int j = 16 * G + 1; j <= M; ++j) s = std::fma(h[j], pair(j), s);
      }
    } else {  // tail rule
      for (int l = 0; l < m; ++l) a[l] = std::fma(h[16 * G + 1 + l], pair(16 * G + 1 + l), a[l]);
      s = laneTree(a);
    }
    y = s + y;
  }
  return std::fma(h[r], static_cast<float>(x[e]), y);
}

// Output element e of the three-channel any-size kernel: the standard order.
template <typename T>
inline float rowAnyC3At(const T* x, int64_t e, const float* h, int r) {
  auto pair = [&](int j) {
    const int64_t d = int64_t{r - j} * 3;
    return pairSum(x[e - d], x[e + d]);
  };
  float t = h[0] * pair(0);
  for (int j = 1; j < r; ++j) t = std::fma(h[j], pair(j), t);
  return std::fma(h[r], static_cast<float>(x[e]), t);
}

template <typename T, int Ch>
void rowAny(const void* pSrc, float* pDst, int64_t length, const float* h, int32_t kernelSize) {
  if (length <= 0) return;
  const T* x = static_cast<const T*>(pSrc);
  const int r = kernelSize >> 1;
  const int64_t n = length * Ch;
  for (int64_t e = 0; e < n; ++e) {
    if constexpr (Ch == 1) {
      pDst[e] = rowAnyC1At(x, e, n, h, r);
    } else {
      pDst[e] = rowAnyC3At(x, e, h, r);
    }
  }
}

// ---- column kernels ------------------------------------------------------------------------
// The k ring rows of the window: row(d) for d = -r .. r.
struct Window {
  uint8_t* ring;
  int64_t step;
  int32_t centre;
  int32_t k;
  float* row(int d) const {
    int i = (centre + d) % k;
    if (i < 0) i += k;
    return reinterpret_cast<float*>(ring + i * step);
  }
};

// The float sum of element x in the standard order over r pairs.
inline float columnSumAt(const Window& w, int64_t x, const float* h, int r) {
  float s = h[0] * (w.row(-r)[x] + w.row(r)[x]);
  for (int j = 1; j < r; ++j) s = std::fma(h[j], w.row(-(r - j))[x] + w.row(r - j)[x], s);
  return std::fma(h[r], w.row(0)[x], s);
}

// The 3-tap order with exceedsCache set: the centre product first.
inline float columnSum3CentreFirstAt(const Window& w, int64_t x, const float* h) {
  return std::fma(h[0], w.row(-1)[x] + w.row(1)[x], h[1] * w.row(0)[x]);
}

template <typename D>
inline D toDestination(float s) {
  if constexpr (std::is_same_v<D, float>) {
    return s;
  } else {
    return roundSaturate<D>(s);
  }
}

// 3-, 5- and 7-tap column kernels (R = 1, 2, 3), the window only read.
template <typename D, int R>
void columnFixed(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
                 const float* h, int32_t, int32_t exceedsCache) {
  if (n <= 0) return;
  const Window w{pRing, ringStep, centre, 2 * R + 1};
  D* out = static_cast<D*>(pDst);
  const bool centreFirst = std::is_same_v<D, float> && R == 1 && exceedsCache != 0;
  for (int64_t x = 0; x < n; ++x)
    out[x] = toDestination<D>(centreFirst ? columnSum3CentreFirstAt(w, x, h)
                                          : columnSumAt(w, x, h, R));
}

// Element x of the any-size kernel, leaving its side results where the
// passes leave them: the sum of every term but the centre in the window row
// at distance -r (the accumulator), the float sum in *sum.
inline float columnAnyAt(const Window& w, int64_t x, const float* h, int r) {
  float* acc = w.row(-r);
  float a = h[0] * (acc[x] + w.row(r)[x]);
  for (int j = 1; j < r; ++j) a = std::fma(h[j], w.row(-(r - j))[x] + w.row(r - j)[x], a);
  acc[x] = a;
  return std::fma(h[r], w.row(0)[x], a);
}

template <typename D>
void columnAny(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
               const float* h, int32_t kernelSize, int32_t) {
  if (n <= 0) return;
  const int r = kernelSize >> 1;
  const Window w{pRing, ringStep, centre, kernelSize};
  if constexpr (std::is_same_v<D, float>) {
    float* out = static_cast<float*>(pDst);
    for (int64_t x = 0; x < n; ++x) out[x] = columnAnyAt(w, x, h, r);
  } else {
    // Sums staged in the spare row, then converted.
    float* spare = reinterpret_cast<float*>(pRing + int64_t{kernelSize} * ringStep);
    D* out = static_cast<D*>(pDst);
    for (int64_t x = 0; x < n; ++x) spare[x] = columnAnyAt(w, x, h, r);
    for (int64_t x = 0; x < n; ++x) out[x] = toDestination<D>(spare[x]);
  }
}

}  // namespace oxv::gaussian::plain

namespace oxv::gaussian {

// The plain kernels as a kernel set for buildGaussianKernelTable.
struct PlainKernelSet {
  template <typename D, int R>
  static void colFixed(uint8_t* a, int64_t b, int32_t c, void* d, int64_t e, const float* f,
                       int32_t g, int32_t i) {
    plain::columnFixed<D, R>(a, b, c, d, e, f, g, i);
  }
  template <typename D>
  static void colAny(uint8_t* a, int64_t b, int32_t c, void* d, int64_t e, const float* f,
                     int32_t g, int32_t i) {
    plain::columnAny<D>(a, b, c, d, e, f, g, i);
  }
  template <typename T, int Ch, int R>
  static void rowFixed(const void* a, float* b, int64_t c, const float* d, int32_t e) {
    plain::rowFixed<T, Ch, R>(a, b, c, d, e);
  }
  template <typename T, int Ch>
  static void rowAny(const void* a, float* b, int64_t c, const float* d, int32_t e) {
    plain::rowAny<T, Ch>(a, b, c, d, e);
  }
};

}  // namespace oxv::gaussian
