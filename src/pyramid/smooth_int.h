// Pyramids: the integer smoothing kernels (8u and 16u sources; 3 taps, 5
// taps, any other odd size; one or three interleaved channels), written
// once over the source element T and the plane's work type Work (8u:
// int16_t, 16u: int32_t) for clarity.  These are the reference the vector
// row passes (smooth_8u_simd.cpp, smooth_16u_simd.cpp) are tested against,
// the fallback without fused vectors, and the per-element code of the row
// ends and tails.  smooth_8u.h and smooth_16u.h hold what the two differ in
// (their members' argument lists, the 8u halving, the 16u stream).
//
// Terms: w pixels a row, N = c w elements (c channels, element 3x + ch is
// channel ch of pixel x), R = k / 2, taps t0 (centre) .. tR from the
// context's half taps (i16) and tf0 .. tfR (the same as floats), n the scale
// exponent (8u: 15, 16u: 11), s = 2^-n, q = 2^(n - 1), h the horizontal
// shift (8u: 8, 16u: 10).
//
// Horizontal pass (every member), element e of a row x:
//   H[e] = (t0 x[e] + sum_j tj (x[e - jc] + x[e + jc])) >> h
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
// then, by position: e < 8 floor(N / 8) (the group rule), else the last
// N mod 8 elements (the tail rule), with I = t0 M + sum tj Sj the exact i32
// sum (any size):
//   8u:   group: A s clamped to -32768 .. 32767 as a float and rounded under
//         MXCSR; tail: (a + q) >> n clamped to -32768 .. 32767, a = A
//         truncated toward zero (3, 5 taps; saturated to i32) or I;
//   16u:  group: A s rounded under MXCSR, saturated to i32; tail:
//         floor((V + q) / 2^n), V = A (3, 5 taps) or I, saturated.
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "frame/convert.h"
#include "pyramid/pow2.h"
#include "pyramid/pyramid_records.h"
#include "pyramid/smooth_frame.h"

namespace oxv::pyramid {

enum class SmoothClass { k3, k5, kAny };

constexpr SmoothClass smoothClassOf(int32_t k) {
  return k == 3 ? SmoothClass::k3 : k == 5 ? SmoothClass::k5 : SmoothClass::kAny;
}

// The half taps of a context: i16 entries of 8 copies, f32 entries of 4.
struct SmoothTaps {
  const int16_t* t16;  // entry j at t16[8 j]
  const float* tf;     // entry j at tf[4 j]
  int32_t R;
  // |t0| + 2 (|t1| + ... + |tR|) below 2^15: no sum wraps and every scaled
  // vertical sum lies far inside the i32 range (vector passes may skip
  // their overflow fix-ups).  Set by taps16uOf only.
  bool bounded = false;
  int32_t tap(int32_t j) const { return t16[8 * j]; }
  float tapF(int32_t j) const { return tf[4 * j]; }
};

// 32-bit two's-complement arithmetic without undefined behaviour.
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The horizontal shift h of a source element type.
template <class T>
inline constexpr int kHorizontalShift = std::is_same_v<T, uint8_t> ? 8 : 10;

// The rounding rules of a work type (see above).
template <class Work>
struct SmoothRounding;

template <>
struct SmoothRounding<int16_t> {
  // (a + 2^(n-1)) >> n clamped to i16.
  static int16_t halfUpShift(int64_t a, int32_t n) {
    return saturate<int16_t>((a + (int64_t{1} << (n - 1))) >> n);
  }
  static int16_t group(float A, int32_t n) { return roundSaturate<int16_t>(A * pow2Negative_32f(n)); }
  // A truncated toward zero, saturated to i32, then shifted.
  static int16_t fromFloat(float A, int32_t n) {
    if (A >= 2147483648.0f) return halfUpShift(INT32_MAX, n);
    if (A < -2147483648.0f) return halfUpShift(INT32_MIN, n);
    return halfUpShift(truncate(A), n);
  }
  static int16_t fromInt(int32_t I, int32_t n) { return halfUpShift(I, n); }
};

template <>
struct SmoothRounding<int32_t> {
  // A s under MXCSR, saturated to i32 (cvtss2si answers INT32_MIN below the
  // range already).
  static int32_t group(float A, int32_t n) {
    const float v = A * pow2Negative_32f(n);
    if (v >= 2147483648.0f) return INT32_MAX;
    return roundCurrent(v);
  }
  // floor((V + 2^(n-1)) / 2^n) of an integral float V, saturated.  |V|
  // stays below 2^53 for 3 and 5 taps (|Sj| < 2^32, |tfj| <= 2^15), so the
  // double arithmetic is exact.
  static int32_t fromFloat(float A, int32_t n) {
    const double v = std::floor(std::ldexp(static_cast<double>(A) + std::ldexp(1.0, n - 1), -n));
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
  }
  // floor((I + 2^(n-1)) / 2^n) of an i32 I (no overflow, always in range).
  static int32_t fromInt(int32_t I, int32_t n) {
    return static_cast<int32_t>((int64_t{I} + (int64_t{1} << (n - 1))) >> n);
  }
};

namespace plain {

// Pixel index p mirrored into 0 .. w - 1 once (|overhang| < w).
inline int64_t mirrorOnce(int64_t p, int64_t w) {
  if (p < 0) return -p;
  if (p >= w) return 2 * (w - 1) - p;
  return p;
}

// The sum of one element from a pixel reader at(q) (pixel q of its channel).
template <class T, class At>
inline int32_t horizontalSum(int64_t p, const SmoothTaps& t, At at) {
  uint32_t s = static_cast<uint32_t>(t.tap(0)) * static_cast<uint32_t>(at(p));
  for (int32_t j = 1; j <= t.R; ++j)
    s += static_cast<uint32_t>(t.tap(j)) * static_cast<uint32_t>(wrapAdd(at(p - j), at(p + j)));
  return static_cast<int32_t>(s) >> kHorizontalShift<T>;
}

// H[e] with mirrored reads.
template <class T>
inline int32_t horizontalAt(const T* x, int64_t e, int64_t w, int32_t ch, const SmoothTaps& t) {
  const int64_t p = e / ch;
  const int64_t c = e - p * ch;
  return horizontalSum<T>(p, t, [&](int64_t q) { return int32_t{x[mirrorOnce(q, w) * ch + c]}; });
}

// The same from an edge strip: strip pixel m is row pixel first + m.
template <class T>
inline int32_t horizontalFromStrip(const T* strip, int64_t first, int64_t p, int32_t c, int32_t ch,
                                   const SmoothTaps& t) {
  return horizontalSum<T>(p, t, [&](int64_t q) { return int32_t{strip[(q - first) * ch + c]}; });
}

// Fills an edge strip of 3R pixels: row pixels first .. first + 3R - 1,
// mirrored.
template <class T>
inline void fillStrip(const T* x, int64_t w, int32_t ch, int64_t first, int32_t R, T* strip) {
  for (int64_t m = 0; m < 3 * int64_t{R}; ++m) {
    const int64_t p = mirrorOnce(first + m, w);
    for (int32_t c = 0; c < ch; ++c) strip[m * ch + c] = x[p * ch + c];
  }
}

// The float sum A of the kernel class from M and the pair sums S(j).
template <class Pair>
inline float verticalFloat(int32_t M, const SmoothTaps& t, SmoothClass cls, Pair S) {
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
    for (int32_t j = 1; j <= t.R; ++j) A = std::fma(t.tapF(j), static_cast<float>(S(j)), A);
  }
  return A;
}

// Element e of the vertical pass as a Work value; win[i] is the sum row of
// source row y - R + i.  `groupRule`: e lies below 8 floor(N / 8).
template <class Work, class Row>
inline Work verticalAtAs(Row* const* win, int64_t e, const SmoothTaps& t, SmoothClass cls, bool groupRule,
                         int32_t n) {
  using Rounding = SmoothRounding<Work>;
  const int32_t R = t.R;
  auto S = [&](int32_t j) { return wrapAdd(win[R - j][e], win[R + j][e]); };
  const int32_t M = win[R][e];
  const float A = verticalFloat(M, t, cls, S);
  if (groupRule) return Rounding::group(A, n);
  if (cls != SmoothClass::kAny) return Rounding::fromFloat(A, n);
  int32_t I = wrapMul(t.tap(0), M);
  for (int32_t j = 1; j <= R; ++j) I = wrapAdd(I, wrapMul(t.tap(j), S(j)));
  return Rounding::fromInt(I, n);
}

// The 16u element (the 8u one is plain8u::verticalAt).
inline int32_t verticalAt(int32_t* const* win, int64_t e, const SmoothTaps& t, SmoothClass cls, bool groupRule,
                          int32_t n) {
  return verticalAtAs<int32_t>(win, e, t, cls, groupRule, n);
}

// ---- whole rows -------------------------------------------------------------------------
// Sums of elements e0 .. e1 - 1 of a row of w pixels; with strips (any-size
// members) the first and last R pixels come from them.
template <class T>
inline void horizontalRange(const T* x, int32_t* out, int64_t w, int32_t ch, const SmoothTaps& t, const T* left,
                            const T* right, int64_t e0, int64_t e1) {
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

template <class T>
inline void horizontalRow(const T* x, int32_t* out, int64_t w, int32_t ch, const SmoothTaps& t, const T* left,
                          const T* right) {
  horizontalRange(x, out, w, ch, t, left, right, 0, w * ch);
}

template <class Work>
inline void verticalRow(int32_t* const* win, Work* out, int64_t N, const SmoothTaps& t, SmoothClass cls,
                        int32_t n) {
  const int64_t groups = N / 8 * 8;
  for (int64_t e = 0; e < N; ++e) out[e] = verticalAtAs<Work>(win, e, t, cls, e < groups, n);
}

}  // namespace plain

// Row passes of one kernel run: the plain ones, or vector ones bit-identical
// to them.
template <class T, class Work>
struct SmoothRowPasses {
  // Sums of a whole row (w pixels, ch channels); left/right: edge strips or
  // null (mirrored reads).
  void (*horizontal)(const T* x, int32_t* out, int64_t w, int32_t ch, const SmoothTaps& t, const T* left,
                     const T* right);
  // Output row of N elements from the window's k sum rows.
  void (*vertical)(int32_t* const* win, Work* out, int64_t N, const SmoothTaps& t, SmoothClass cls, int32_t n);
};

template <class T, class Work>
inline constexpr SmoothRowPasses<T, Work> kPlainSmoothPasses{&plain::horizontalRow<T>,
                                                             &plain::verticalRow<Work>};

// ---- the kernels in the row-window frame ---------------------------------------------
// Where output rows go: every row into the plane.  Other sinks (the 8u
// halving, the 16u stream) offer the same three members.
template <class Work>
struct PlaneSink {
  Work* pWork;
  int64_t workRowLen;
  bool wants(int64_t) const { return true; }
  Work* row(int64_t y) { return pWork + y * workRowLen; }
  void ready(int64_t) {}
};

// The two passes of the frame (smooth_frame.h): the horizontal one as each
// row enters (the any-size class from the row's edge strips), the vertical
// one into the sink at each output row it wants.
template <class T, class Work, class Sink>
struct SmoothPolicy {
  const SmoothRowPasses<T, Work>& passes;
  SmoothTaps taps;
  SmoothClass cls;
  int64_t w, N;
  int32_t ch, n;
  Sink sink;
  PyramidDownFilterContext* slice;

  void enter(int32_t entry, const void* srcRow, void* sumRow) {
    const T* x = static_cast<const T*>(srcRow);
    const T* left = nullptr;
    const T* right = nullptr;
    if (cls == SmoothClass::kAny) {
      // The row's ends with their mirrored extension, in this entry's strips.
      T* l = static_cast<T*>(slice->pLeftStrips[entry]);
      T* r = static_cast<T*>(slice->pRightStrips[entry]);
      plain::fillStrip(x, w, ch, -int64_t{taps.R}, taps.R, l);
      plain::fillStrip(x, w, ch, w - 2 * int64_t{taps.R}, taps.R, r);
      left = l;
      right = r;
    }
    passes.horizontal(x, static_cast<int32_t*>(sumRow), w, ch, taps, left, right);
  }
  void emit(int64_t y, void* const* sumRows) {
    if (!sink.wants(y)) return;
    passes.vertical(reinterpret_cast<int32_t* const*>(sumRows), sink.row(y), N, taps, cls, n);
    sink.ready(y);
  }
};

// Runs the frame over a region of w x h pixels of Ch channels into `sink`.
template <class T, class Work, class Sink>
void runSmoothing(const SmoothRowPasses<T, Work>& passes, const SmoothTaps& taps, SmoothClass cls, const T* pSrc,
                  int64_t srcStepBytes, ImageSize roi, int32_t ch, int32_t kernelSize, int32_t scaleShift,
                  uint32_t borderFlags, PyramidDownFilterContext* pCtx, int32_t sliceIndex, Sink sink) {
  SmoothPolicy<T, Work, Sink> p{passes,
                                taps,
                                cls,
                                roi.width,
                                int64_t{ch} * roi.width,
                                ch,
                                scaleShift,
                                sink,
                                pCtx->pSlices[sliceIndex]};
  runRowWindow(pSrc, srcStepBytes, roi.height, kernelSize, borderFlags, pCtx, sliceIndex, p);
}

}  // namespace oxv::pyramid
