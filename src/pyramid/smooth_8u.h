// Pyramids: the 8u smoothing kernels (3 taps, 5 taps, any other odd size;
// one or three interleaved channels), written for clarity.  These are the
// reference the vector row passes (smooth_8u_simd.cpp) are tested against,
// the fallback without fused vectors, and the per-element code of the row
// ends and tails.
//
// Terms: w pixels a row, N = c w elements (c channels, element 3x + ch is
// channel ch of pixel x), R = k / 2, taps t0 (centre) .. tR from the
// context's half taps (i16, Q13) and tf0 .. tfR (the same as floats), n the
// scale exponent (15), s = 2^-n, q = 2^(n - 1).
//
// Horizontal pass (every member), element e of a row x:
//   H[e] = (t0 x[e] + sum_j tj (x[e - jc] + x[e + jc])) >> 8
// in 32-bit two's complement (the shift is arithmetic, rounding toward minus
// infinity), pixels beyond the ends mirrored without repeating the end
// pixel, per channel.  The any-size members take the first and last R
// pixels of a row from its edge strips.
//
// Vertical pass, element e of output row y, Sj = H_{y-j}[e] + H_{y+j}[e]
// (i32), M = H_y[e], each converted to float:
//   3 taps:  A = fma(tf0, M, tf1 S1)
//   5 taps:  A = fma(tf0, M, fma(tf1, S1, tf2 S2))
//   any:     A = tf0 M, then A = fma(tfj, Sj, A) for j = 1 .. R
// then, by position: e < 8 floor(N / 8): A s clamped to -32768 .. 32767 as a
// float and rounded under MXCSR; the last N mod 8 elements: (a + q) >> n
// clamped to -32768 .. 32767, a = A truncated toward zero (3, 5 taps;
// saturated to i32) or the exact i32 sum t0 M + sum tj Sj (any size).
#pragma once
#include <cmath>
#include <cstdint>

#include "frame/convert.h"
#include "pyramid/pow2.h"
#include "pyramid/pyramid_records.h"
#include "pyramid/smooth_16u.h"

namespace oxv::pyramid {

// The half taps of an 8u context: i16 entries of 8 copies, f32 entries of 4.
struct Taps8u {
  const int16_t* t16;  // entry j at t16[8 j]
  const float* tf;     // entry j at tf[4 j]
  int32_t R;
  int32_t tap(int32_t j) const { return t16[8 * j]; }
  float tapF(int32_t j) const { return tf[4 * j]; }
};

inline Taps8u taps8uOf(const PyramidDownFilterContext* ctx, int32_t k) {
  return Taps8u{static_cast<const int16_t*>(ctx->pHalfTaps), ctx->pHalfTapsF32, k / 2};
}

namespace plain8u {

using plain::mirrorOnce;

// The sum of one element from a pixel reader at(q) (pixel q of its channel).
template <class At>
inline int32_t horizontalSum(int64_t p, const Taps8u& t, At at) {
  uint32_t s = static_cast<uint32_t>(t.tap(0)) * static_cast<uint32_t>(at(p));
  for (int32_t j = 1; j <= t.R; ++j)
    s += static_cast<uint32_t>(t.tap(j)) * static_cast<uint32_t>(at(p - j) + at(p + j));
  return static_cast<int32_t>(s) >> 8;
}

// H[e] with mirrored reads.
inline int32_t horizontalAt(const uint8_t* x, int64_t e, int64_t w, int32_t ch, const Taps8u& t) {
  const int64_t p = e / ch;
  const int64_t c = e - p * ch;
  return horizontalSum(p, t, [&](int64_t q) { return int32_t{x[mirrorOnce(q, w) * ch + c]}; });
}

// The same from an edge strip: strip pixel m is row pixel first + m.
inline int32_t horizontalFromStrip(const uint8_t* strip, int64_t first, int64_t p, int32_t c,
                                   int32_t ch, const Taps8u& t) {
  return horizontalSum(p, t, [&](int64_t q) { return int32_t{strip[(q - first) * ch + c]}; });
}

// Fills an edge strip of 3R pixels: row pixels first .. first + 3R - 1,
// mirrored.
inline void fillStrip(const uint8_t* x, int64_t w, int32_t ch, int64_t first, int32_t R,
                      uint8_t* strip) {
  for (int64_t m = 0; m < 3 * int64_t{R}; ++m) {
    const int64_t p = mirrorOnce(first + m, w);
    for (int32_t c = 0; c < ch; ++c) strip[m * ch + c] = x[p * ch + c];
  }
}

// A truncated toward zero, saturated to i32.
inline int64_t truncateSaturated(float A) {
  if (A >= 2147483648.0f) return INT32_MAX;
  if (A < -2147483648.0f) return INT32_MIN;
  return truncate(A);
}

// (a + 2^(n-1)) >> n clamped to i16.
inline int16_t halfUpShift(int64_t a, int32_t n) {
  return saturate<int16_t>((a + (int64_t{1} << (n - 1))) >> n);
}

// The float sum A of the kernel class from M and the pair sums S(j).
template <class Pair>
inline float verticalFloat(int32_t M, const Taps8u& t, SmoothClass cls, Pair S) {
  if (cls == SmoothClass::k3)
    return std::fma(t.tapF(0), static_cast<float>(M), t.tapF(1) * static_cast<float>(S(1)));
  if (cls == SmoothClass::k5)
    return std::fma(t.tapF(0), static_cast<float>(M),
                    std::fma(t.tapF(1), static_cast<float>(S(1)), t.tapF(2) * static_cast<float>(S(2))));
  float A = t.tapF(0) * static_cast<float>(M);
  for (int32_t j = 1; j <= t.R; ++j) A = std::fma(t.tapF(j), static_cast<float>(S(j)), A);
  return A;
}

// Element e of the vertical pass; win[i] is the sum row of source row
// y - R + i.  `groupRule`: e lies below 8 floor(N / 8).
template <class Row>
inline int16_t verticalAt(Row* const* win, int64_t e, const Taps8u& t, SmoothClass cls, bool groupRule,
                          int32_t n) {
  const int32_t R = t.R;
  auto S = [&](int32_t j) { return wrapAdd(win[R - j][e], win[R + j][e]); };
  const int32_t M = win[R][e];
  const float A = verticalFloat(M, t, cls, S);
  if (groupRule) return roundSaturate<int16_t>(A * pow2Negative_32f(n));
  if (cls != SmoothClass::kAny) return halfUpShift(truncateSaturated(A), n);
  int32_t I = wrapMul(t.tap(0), M);
  for (int32_t j = 1; j <= R; ++j) I = wrapAdd(I, wrapMul(t.tap(j), S(j)));
  return halfUpShift(I, n);
}

// ---- whole rows -------------------------------------------------------------------------
// Sums of elements e0 .. e1 - 1 of a row of w pixels; with strips (any-size
// members) the first and last R pixels come from them.
inline void horizontalRange(const uint8_t* x, int32_t* out, int64_t w, int32_t ch, const Taps8u& t,
                            const uint8_t* left, const uint8_t* right, int64_t e0, int64_t e1) {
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

inline void horizontalRow(const uint8_t* x, int32_t* out, int64_t w, int32_t ch, const Taps8u& t,
                          const uint8_t* left, const uint8_t* right) {
  horizontalRange(x, out, w, ch, t, left, right, 0, w * ch);
}

inline void verticalRow(int32_t* const* win, int16_t* out, int64_t N, const Taps8u& t,
                        SmoothClass cls, int32_t n) {
  const int64_t groups = N / 8 * 8;
  for (int64_t e = 0; e < N; ++e) out[e] = verticalAt(win, e, t, cls, e < groups, n);
}

// A destination row of DW pixels from every second pixel of a plane row:
// (v + 4) >> 3 clamped to 0 .. 255.
inline void decimateRow(const int16_t* in, uint8_t* out, int64_t DW, int32_t ch) {
  for (int64_t j = 0; j < DW; ++j)
    for (int32_t c = 0; c < ch; ++c) {
      const int32_t v = (in[2 * j * ch + c] + 4) >> 3;
      out[j * ch + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

}  // namespace plain8u

// Row passes of one kernel run: the plain ones, or vector ones bit-identical
// to them (smooth_8u_simd.cpp).
struct Smooth8uRowPasses {
  void (*horizontal)(const uint8_t* x, int32_t* out, int64_t w, int32_t ch, const Taps8u& t,
                     const uint8_t* left, const uint8_t* right);
  void (*vertical)(int32_t* const* win, int16_t* out, int64_t N, const Taps8u& t, SmoothClass cls,
                   int32_t n);
};

// The vector row passes where the processor runs them, else null.
const Smooth8uRowPasses* smooth8uVectorPasses();
// The passes a kernel runs: the vector ones where available, else the plain.
const Smooth8uRowPasses& smooth8uPasses();

// The decimation of one row (plain8u::decimateRow), vector where the
// processor runs it, else null.
using Decimate8u = void (*)(const int16_t* in, uint8_t* out, int64_t DW, int32_t ch);
const Decimate8u* decimate8uVector();

// The six members (the dispatchers' argument list; srcStep in bytes,
// workRowLen in elements).  Preconditions: k odd, k < w and k < h,
// workRowLen >= c w, the context laid for at least this region.
#define OXV_PYRAMID_SMOOTH_8U_KERNEL(name)                                                     \
  void name(const uint8_t* pSrc, int32_t srcStep, int16_t* pWork,                             \
            PyramidDownFilterContext* pCtx, int32_t workRowLen, ImageSize roiSize,             \
            int32_t kernelSize, int32_t scaleShift, uint32_t borderFlags, int32_t sliceIndex)
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmooth3_8u_C1R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmooth5_8u_C1R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmoothAny_8u_C1R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmooth3_8u_C3R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmooth5_8u_C3R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmoothAny_8u_C3R);

// Rate 2 in one pass over the rows, the bytes of the member of this spec's
// size (the any-size member with anyClass) followed by the decimation: the
// vertical pass runs at the even rows only, each into one plane row (the
// work area's first), which is decimated into the destination at once.
// The destination is ceil(w / 2) x ceil(h / 2) and shares no byte with the
// source or its spec.
void pyramidDownHalveRows_8u(const uint8_t* pSrc, int32_t srcStep, ImageSize roi, const PyramidLayerDownSpec* pSpec,
                             uint8_t* pDst, int32_t dstStep, int32_t ch, bool anyClass);

// The three-channel halving kernel of the layer-down table (always runs;
// true).
bool pyramidDownHalve_8u_C3R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi,
                             const PyramidLayerDownSpec* pSpec, int32_t workRowLen, uint8_t* pDst, int32_t dstStep,
                             int32_t scaleShift, int32_t fracBits, int32_t halvingMode);

}  // namespace oxv::pyramid
