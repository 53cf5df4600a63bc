// Rectangle standard deviations: the call record, the per-pixel formulas
// and the row kernels (plain and vector).
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "oxvcv.h"

namespace oxv::integral {

struct RectStdDevCall {
  const void* src;
  int64_t srcStep;
  const void* sqr;
  int64_t sqrStep;
  void* dst;
  int64_t dstStep;
  ImageSize roi;
  ImageRect rect;
  int32_t scaleFactor;
  bool tilted;
};

// Once per call: 1 / area in double and in single precision, the scale
// (rectStdDevScale).
struct RectStdDevConstants {
  double inv;
  float invF;
  float scale;
};

RectStdDevConstants rectStdDevConstants(int64_t area, int32_t scaleFactor);
float rectStdDevScale(int32_t scaleFactor);

// The four corner entries of one destination row in each plane: A, B, C, D.
template <typename Src, typename Sqr>
struct RectStdDevRow {
  const Src* s[4];
  const Sqr* q[4];
  bool tilted;
};

// A negative variance becomes 0; -0.0 and NaN pass.
template <typename F>
inline F clampBelowZero(F v) {
  return F(0) > v ? F(0) : v;
}

// One pixel from its corners.  Sums: upright (A - B) - (C - D), tilted
// (A - C) - (B - D) (float and double), integers A - B - C + D wrapping.
template <typename Dst, typename Src, typename Sqr>
inline Dst rectStdDevPixel(Src a, Src b, Src c, Src d, Sqr qa, Sqr qb, Sqr qc, Sqr qd,
                           const RectStdDevConstants& k, bool tilted) {
  const auto wrap = [](int32_t p, int32_t q, int32_t r, int32_t s) {
    return static_cast<int32_t>(static_cast<uint32_t>(p) - static_cast<uint32_t>(q) -
                                static_cast<uint32_t>(r) + static_cast<uint32_t>(s));
  };
  if constexpr (std::is_same_v<Dst, float>) {
    double sum;
    if constexpr (std::is_same_v<Src, float>)
      sum = tilted ? (a - c) - (b - d) : (a - b) - (c - d);
    else
      sum = static_cast<double>(wrap(a, b, c, d));
    const double q = tilted ? (qa - qc) - (qb - qd) : (qa - qb) - (qc - qd);
    const double mean = sum * k.inv, p = q * k.inv;
    const float var = clampBelowZero(static_cast<float>(std::fma(-mean, mean, p)));
    return std::sqrt(var);
  } else {
    const float sum = static_cast<float>(wrap(a, b, c, d));
    const float q = static_cast<float>(wrap(qa, qb, qc, qd));
    const float mean = k.invF * sum, p = k.invF * q;
    const float sd = std::sqrt(clampBelowZero(std::fma(-mean, mean, p)));
    const float t = std::fma(sd, k.scale, 0.5f);
    // Truncation; NaN, 2^31 or more and -2^31 or less (a negative scale)
    // give INT32_MIN, as the processor's truncating conversion does.
    if (!(t < 2147483648.0f && t > -2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(t);
  }
}

template <typename Src, typename Sqr, typename Dst>
using RectStdDevRowFn = void (*)(const RectStdDevRow<Src, Sqr>&, Dst*, int64_t,
                                 const RectStdDevConstants&);

template <typename Src, typename Sqr, typename Dst>
RectStdDevRowFn<Src, Sqr, Dst> plainRectStdDevRow();
// The vector row kernel, or null.
RectStdDevRowFn<float, double, float> vectorRectStdDevRow_32f();
RectStdDevRowFn<int32_t, double, float> vectorRectStdDevRow_32s32f();
RectStdDevRowFn<int32_t, int32_t, int32_t> vectorRectStdDevRow_32s();

template <typename Src, typename Sqr, typename Dst>
RectStdDevRowFn<Src, Sqr, Dst> rectStdDevRowKernel() {
  RectStdDevRowFn<Src, Sqr, Dst> v = nullptr;
  if constexpr (std::is_same_v<Src, float>)
    v = vectorRectStdDevRow_32f();
  else if constexpr (std::is_same_v<Sqr, double>)
    v = vectorRectStdDevRow_32s32f();
  else
    v = vectorRectStdDevRow_32s();
  return v != nullptr ? v : plainRectStdDevRow<Src, Sqr, Dst>();
}

}  // namespace oxv::integral
