// Sub-pixel sampling: the arithmetic of one output pixel, and the plain
// spans built from it.  The vector spans (subpix_spans_simd.cpp) compute the
// same operations lane by lane and use these functions for the last pixels
// of a row.  Every fused step is an explicit std::fma; every other operation
// rounds once (the library is built with -ffp-contract=off).
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "frame/convert.h"
#include "tracking/subpix.h"

namespace oxv::subpix::pixel {

template <typename S>
inline float toFloat(S v) {
  return static_cast<float>(v);
}

// Direct sum: (S00*w00 + S10*w10) + (S01*w01 + S11*w11).
inline float lowerHalf(float s01, float s11, const Weights4& w) {
  const float p = s01 * w.w01;
  const float q = s11 * w.w11;
  return p + q;
}
inline float direct(float s00, float s10, float s01, float s11, const Weights4& w) {
  const float a0 = s00 * w.w00;
  const float a1 = s10 * w.w10;
  const float a = a0 + a1;
  return a + lowerHalf(s01, s11, w);
}
// Carried sum of the second row of a pair: B * rowRatio + lower half.
inline float carried(float upperB, float s02, float s12, const Weights4& w) {
  const float c = upperB * w.ratio;
  return c + lowerHalf(s02, s12, w);
}
// Fused chain of the window kernels.
inline float fused(float a, float b, float c, float d, const Weights4& w) {
  float t = w.w00 * a;
  t = std::fma(w.w10, b, t);
  t = std::fma(w.w01, c, t);
  return std::fma(w.w11, d, t);
}

// Float result stored as D: a float, or 16u limited to 0..65535 and rounded
// under the caller's rounding mode.
template <typename D>
inline D store(float v) {
  if constexpr (std::is_same_v<D, float>) {
    return v;
  } else {
    static_assert(std::is_same_v<D, uint16_t>);
    return roundSaturate<uint16_t>(v);
  }
}

inline int32_t q14Acc(int32_t a, int32_t b, int32_t c, int32_t d, const int32_t* w) {
  return w[0] * a + w[1] * b + w[2] * c + w[3] * d;
}
template <typename D>
inline D q14Store(int64_t acc, int32_t shift) {
  if constexpr (std::is_same_v<D, uint8_t>) {
    // 0 .. 255 whenever the weights are those of a fraction in [0, 1].
    const int64_t r = (acc + 8192) >> 14;
    return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
  } else {
    return scaleQ14(acc, shift);
  }
}

// ---- plain spans ----------------------------------------------------------------------
template <typename S, typename D>
void directSpan(const S* r0, const S* r1, D* d, int64_t n, const Weights4& w) {
  for (int64_t x = 0; x < n; ++x)
    d[x] = store<D>(direct(toFloat(r0[x]), toFloat(r0[x + 1]), toFloat(r1[x]), toFloat(r1[x + 1]), w));
}

template <typename S, typename D>
void directPairSpan(const S* r0, const S* r1, const S* r2, D* d0, D* d1, int64_t n,
                    const Weights4& w) {
  directSpan<S, D>(r0, r1, d0, n, w);
  directSpan<S, D>(r1, r2, d1, n, w);
}

// Columns [x0, n) of a carried pair.
template <typename S>
void carriedColumns(const S* r0, const S* r1, const S* r2, float* d0, float* d1, int64_t x0,
                    int64_t n, const Weights4& w, const float* top, const float* topNext,
                    int64_t cached) {
  for (int64_t x = x0; x < n; ++x) {
    const bool fromCache = top != nullptr && x < cached;
    const float s00 = fromCache ? top[x] : toFloat(r0[x]);
    const float s10 = fromCache ? topNext[x] : toFloat(r0[x + 1]);
    const float s01 = toFloat(r1[x]), s11 = toFloat(r1[x + 1]);
    const float a0 = s00 * w.w00;
    const float a1 = s10 * w.w10;
    const float upper = a0 + a1;
    const float lower = lowerHalf(s01, s11, w);
    d0[x] = upper + lower;
    d1[x] = carried(lower, toFloat(r2[x]), toFloat(r2[x + 1]), w);
  }
}

template <typename S>
void cacheRow(const S* r2, float* cache, float* cacheNext, int64_t x0, int64_t cached) {
  for (int64_t x = x0; x < cached; ++x) {
    cache[x] = toFloat(r2[x]);
    cacheNext[x] = toFloat(r2[x + 1]);
  }
}

template <typename S>
void carriedSpan(const S* r0, const S* r1, const S* r2, float* d0, float* d1, int64_t n,
                 const Weights4& w, float* cache, float* cacheNext, int64_t cached,
                 bool topFromCache) {
  carriedColumns(r0, r1, r2, d0, d1, 0, n, w, topFromCache ? cache : nullptr,
                 topFromCache ? cacheNext : nullptr, cached);
  if (cache != nullptr) cacheRow(r2, cache, cacheNext, 0, cached);
}

template <typename S>
void fusedSpan(const S* r0, const S* r1, float* d, int64_t n, const Weights4& w) {
  for (int64_t x = 0; x < n; ++x)
    d[x] = fused(toFloat(r0[x]), toFloat(r0[x + 1]), toFloat(r1[x]), toFloat(r1[x + 1]), w);
}

template <typename D>
void q14Span(const uint8_t* r0, const uint8_t* r1, D* d, int64_t n, const int32_t* w,
             int32_t shift) {
  for (int64_t x = 0; x < n; ++x)
    d[x] = q14Store<D>(q14Acc(r0[x], r0[x + 1], r1[x], r1[x + 1], w), shift);
}

}  // namespace oxv::subpix::pixel
