// Pyramids: the 16u smoothing kernels (3 taps, 5 taps, any other odd size;
// one or three interleaved channels), written for clarity.  These are the
// reference the vector row passes (smooth_16u_simd.cpp) are tested against,
// the fallback without fused vectors, and the per-element code of the row
// ends and tails.
//
// Terms: w pixels a row, N = c w elements (c channels, element 3x + ch is
// channel ch of pixel x), R = k / 2, taps t0 (centre) .. tR from the
// context's half taps (i16) and tf0 .. tfR (the same as floats), n the scale
// exponent (11), s = 2^-n, q = 2^(n - 1).
//
// Horizontal pass (every member), element e of a row x:
//   H[e] = (t0 x[e] + sum_j tj (x[e - jc] + x[e + jc])) >> 10
// in 32-bit two's complement (pairs, products and sum wrap; the shift is
// arithmetic, rounding toward minus infinity), pixels beyond the ends
// mirrored without repeating the end pixel, per channel.  The any-size
// members take the first and last R pixels of a row from its edge strips.
//
// Vertical pass, element e of output row y, Sj = H_{y-j}[e] + H_{y+j}[e]
// (i32, wrapping), M = H_y[e], each converted to float under MXCSR:
//   3 taps:  A = tf1 S1, A = fma(tf0, M, A)
//   5 taps:  A = tf2 S2, A = fma(tf1, S1, A), A = fma(tf0, M, A)
//   any:     A = tf0 M, then A = fma(tfj, Sj, A) for j = 1 .. R
// then, by position: e < 8 floor(N / 8): A s rounded under MXCSR, saturated
// to i32; the last N mod 8 elements: floor((V + q) / 2^n), V = A (3, 5 taps)
// or the exact i32 sum I = t0 M + sum tj Sj (any size), saturated.
#pragma once
#include <cmath>
#include <cstdint>

#include "frame/convert.h"
#include "pyramid/pow2.h"
#include "pyramid/pyramid_records.h"

namespace oxv::pyramid {

enum class SmoothClass { k3, k5, kAny };

constexpr SmoothClass smoothClassOf(int32_t k) {
  return k == 3 ? SmoothClass::k3 : k == 5 ? SmoothClass::k5 : SmoothClass::kAny;
}

// The half taps of a 16u context: i16 entries of 8 copies, f32 entries of 4.
struct Taps16u {
  const int16_t* t16;  // entry j at t16[8 j]
  const float* tf;     // entry j at tf[4 j]
  int32_t R;
  // |t0| + 2 (|t1| + ... + |tR|) below 2^15: no sum wraps and every scaled
  // vertical sum lies far inside the i32 range (vector passes may skip
  // their overflow fix-ups).
  bool bounded = false;
  int32_t tap(int32_t j) const { return t16[8 * j]; }
  float tapF(int32_t j) const { return tf[4 * j]; }
};

inline Taps16u taps16uOf(const PyramidDownFilterContext* ctx, int32_t k) {
  Taps16u t{static_cast<const int16_t*>(ctx->pHalfTaps), ctx->pHalfTapsF32, k / 2};
  int64_t sum = 0;
  for (int32_t j = 0; j <= t.R; ++j) sum += (j == 0 ? 1 : 2) * int64_t{t.tap(j) < 0 ? -t.tap(j) : t.tap(j)};
  t.bounded = sum < 32768;
  return t;
}

// 32-bit two's-complement arithmetic without undefined behaviour.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// A s under MXCSR, saturated to i32 (cvtss2si answers INT32_MIN below the
// range already).
inline int32_t roundScaledSaturated(float v) {
  if (v >= 2147483648.0f) return INT32_MAX;
  return roundCurrent(v);
}

// floor((V + 2^(n-1)) / 2^n) of an integral float V, saturated.  |V| stays
// below 2^53 for 3 and 5 taps (|Sj| < 2^32, |tfj| <= 2^15), so the double
// arithmetic is exact.
inline int32_t halfUpFromFloat(float A, int32_t n) {
  const double v = std::floor(std::ldexp(static_cast<double>(A) + std::ldexp(1.0, n - 1), -n));
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// floor((I + 2^(n-1)) / 2^n) of an i32 I (no overflow, always in range).
inline int32_t halfUpFromInt(int32_t I, int32_t n) {
  return static_cast<int32_t>((int64_t{I} + (int64_t{1} << (n - 1))) >> n);
}

namespace plain {

// Pixel index p mirrored into 0 .. w - 1 once (|overhang| < w).
inline int64_t mirrorOnce(int64_t p, int64_t w) {
  if (p < 0) return -p;
  if (p >= w) return 2 * (w - 1) - p;
  return p;
}

// H[e] with mirrored reads; `ends` (optional) supplies pixels -R .. 2R - 1
// and w - 2R .. w + R - 1 from edge strips instead.
inline int32_t horizontalAt(const uint16_t* x, int64_t e, int64_t w, int32_t ch,
                            const Taps16u& t) {
  const int64_t p = e / ch;
  const int64_t c = e - p * ch;
  auto at = [&](int64_t q) { return int32_t{x[mirrorOnce(q, w) * ch + c]}; };
  uint32_t s = static_cast<uint32_t>(t.tap(0)) * static_cast<uint32_t>(at(p));
  for (int32_t j = 1; j <= t.R; ++j)
    s += static_cast<uint32_t>(t.tap(j)) * static_cast<uint32_t>(wrapAdd(at(p - j), at(p + j)));
  return static_cast<int32_t>(s) >> 10;
}

// The same from an edge strip: strip pixel m is row pixel first + m.
inline int32_t horizontalFromStrip(const uint16_t* strip, int64_t first, int64_t p, int32_t c,
                                   int32_t ch, const Taps16u& t) {
  auto at = [&](int64_t q) { return int32_t{strip[(q - first) * ch + c]}; };
  uint32_t s = static_cast<uint32_t>(t.tap(0)) * static_cast<uint32_t>(at(p));
  for (int32_t j = 1; j <= t.R; ++j)
    s += static_cast<uint32_t>(t.tap(j)) * static_cast<uint32_t>(wrapAdd(at(p - j), at(p + j)));
  return static_cast<int32_t>(s) >> 10;
}

// Fills an edge strip of 3R pixels: row pixels first .. first + 3R - 1,
// mirrored.
inline void fillStrip(const uint16_t* x, int64_t w, int32_t ch, int64_t first, int32_t R,
                      uint16_t* strip) {
  for (int64_t m = 0; m < 3 * int64_t{R}; ++m) {
    const int64_t p = mirrorOnce(first + m, w);
    for (int32_t c = 0; c < ch; ++c) strip[m * ch + c] = x[p * ch + c];
  }
}

// Element e of the vertical pass; win[i] is the sum row of source row
// y - R + i.  `groupRule`: e lies below 8 floor(N / 8).
inline int32_t verticalAt(int32_t* const* win, int64_t e, const Taps16u& t, SmoothClass cls,
                          bool groupRule, int32_t n) {
  const int32_t R = t.R;
  auto S = [&](int32_t j) { return wrapAdd(win[R - j][e], win[R + j][e]); };
  const int32_t M = win[R][e];
  float A;
  if (cls == SmoothClass::k3) {
    A = t.tapF(1) * static_cast<float>(S(1));
    A = std::fma(t.tapF(0), static_cast<float>(M), A);
  } else if (cls == SmoothClass::k5) {
    A = t.tapF(2) * static_cast<float>(S(2));
    A = std::fma(t.tapF(1), static_cast<float>(S(1)), A);
    A = std::fma(t.tapF(0), static_cast<float>(M), A);
  } else {
    A = t.tapF(0) * static_cast<float>(M);
    for (int32_t j = 1; j <= R; ++j) A = std::fma(t.tapF(j), static_cast<float>(S(j)), A);
  }
  if (groupRule) return roundScaledSaturated(A * pow2Negative_32f(n));
  if (cls != SmoothClass::kAny) return halfUpFromFloat(A, n);
  int32_t I = wrapMul(t.tap(0), M);
  for (int32_t j = 1; j <= R; ++j) I = wrapAdd(I, wrapMul(t.tap(j), S(j)));
  return halfUpFromInt(I, n);
}

// ---- whole rows -------------------------------------------------------------------------
// Sums of elements e0 .. e1 - 1 of a row of w pixels; with strips (any-size
// members) the first and last R pixels come from them.
inline void horizontalRange(const uint16_t* x, int32_t* out, int64_t w, int32_t ch,
                            const Taps16u& t, const uint16_t* left, const uint16_t* right,
                            int64_t e0, int64_t e1) {
  const int64_t R = t.R;
  for (int64_t e = e0; e < e1; ++e) {
    const int64_t p = e / ch;
    const int32_t c = static_cast<int32_t>(e - p * ch);
    if (left != nullptr && p < R)
      out[e] = horizontalFromStrip(left, -R, p, c, ch, t);
    else if (right != nullptr && p >= w - R)
      out[e] = horizontalFromStrip(right, w - 2 * R, p, c, ch, t);
    else
      out[e] = horizontalAt(x, e, w, ch, t);
  }
}

inline void horizontalRow(const uint16_t* x, int32_t* out, int64_t w, int32_t ch,
                          const Taps16u& t, const uint16_t* left, const uint16_t* right) {
  horizontalRange(x, out, w, ch, t, left, right, 0, w * ch);
}

inline void verticalRow(int32_t* const* win, int32_t* out, int64_t N, const Taps16u& t,
                        SmoothClass cls, int32_t n) {
  const int64_t groups = N / 8 * 8;
  for (int64_t e = 0; e < N; ++e) out[e] = verticalAt(win, e, t, cls, e < groups, n);
}

}  // namespace plain

// ---- the kernels -------------------------------------------------------------------------
// Row passes of one kernel run: the plain ones, or vector ones bit-identical
// to them (smooth_16u_simd.cpp).
struct Smooth16uRowPasses {
  // Sums of a whole row (w pixels, ch channels); left/right: edge strips or
  // null (mirrored reads).
  void (*horizontal)(const uint16_t* x, int32_t* out, int64_t w, int32_t ch, const Taps16u& t,
                     const uint16_t* left, const uint16_t* right);
  // Output row of N elements from the window's k sum rows.
  void (*vertical)(int32_t* const* win, int32_t* out, int64_t N, const Taps16u& t,
                   SmoothClass cls, int32_t n);
};

// The vector row passes where the processor runs them, else null.
const Smooth16uRowPasses* smooth16uVectorPasses();

// The six members (the dispatchers' argument list; srcStep and workRowLen in
// elements).  Preconditions: k odd, k < w and k < h, workRowLen >= c w, the
// context laid for at least this region.
#define OXV_PYRAMID_SMOOTH_16U_KERNEL(name)                                                    \
  void name(const uint16_t* pSrc, int32_t srcStep, int32_t* pWork,                            \
            PyramidDownFilterContext* pCtx, int32_t workRowLen, ImageSize roiSize,             \
            int32_t kernelSize, int32_t scaleShift, uint32_t borderFlags, int32_t sliceIndex)
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmooth3_16u_C1R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmooth5_16u_C1R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmoothAny_16u_C1R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmooth3_16u_C3R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmooth5_16u_C3R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmoothAny_16u_C3R);

// Smoothing and resampling in one pass over the rows (srcStep and dstStep
// in bytes): the plane's rows go to the resampler as they are formed, two
// plane rows in the work area, the same bytes as the two stages.
bool pyramidDownStream_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                               const PyramidLayerDownSpec* pSpec, uint16_t* pDst,
                               int32_t dstStep, ImageSize dstRoi);
bool pyramidDownStream_16u_C3R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                               const PyramidLayerDownSpec* pSpec, uint16_t* pDst,
                               int32_t dstStep, ImageSize dstRoi);

}  // namespace oxv::pyramid
