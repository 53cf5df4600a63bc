// Haar classifier stages: the arithmetic of one pixel's stage sum, shared by
// the plain evaluation and the vector row kernels.
#pragma once
#include <cmath>
#include <cstdint>

#include "integral/haar.h"

namespace oxv::haar {

// One classifier record as the evaluation reads it.
template <typename V>
struct Classifier {
  int32_t n;
  const uint8_t* rects;
  V threshold, below, above;
  int32_t id;
};

template <typename V>
inline Classifier<V> classifierAt(const uint8_t* records, int32_t k) {
  const uint8_t* rec = records + kClassifierBytes * k;
  return {load<int32_t>(rec, off::kN), load<const uint8_t*>(rec, off::kFirstRect),
          load<V>(rec, off::kThreshold), load<V>(rec, off::kBelow), load<V>(rec, off::kAbove),
          load<int32_t>(rec, off::kId)};
}

template <typename V>
inline V weightOf(const uint8_t* rects, int32_t r) {
  return load<V>(rects + kRectangleBytes * r, off::kWeight);
}

inline uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }

// Rectangle sums from the four corner values.
inline float rectSum32f(float i0, float i1, float i2, float i3) { return ((i0 - i1) - i2) + i3; }
inline float rectSum32s32f(int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
  return static_cast<float>(static_cast<int32_t>(u32(i0) + u32(i3) - (u32(i1) + u32(i2))));
}
// 32s plain form: the 32-bit I0 - (I1 + I2), widened, plus I3.
inline int64_t rectSum32sPlain(int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
  return int64_t{static_cast<int32_t>(u32(i0) - (u32(i1) + u32(i2)))} + i3;
}
// 32s mixed form: the 32s32f forms' 32-bit sum, widened.
inline int64_t rectSum32sMixed(int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
  return static_cast<int32_t>(u32(i0) + u32(i3) - (u32(i1) + u32(i2)));
}

// The 32s32f weighted sum: eight accumulators, fused within complete groups
// of eight rectangles, unfused in the last incomplete group, then a fixed tree.
struct EightAccumulators {
  float a[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  void add(int32_t r, int32_t n, float w, float d) {
    const int32_t j = r & 7;
    if (r < (n & ~7))
      a[j] = std::fma(w, d, a[j]);
    else
      a[j] = a[j] + w * d;
  }
  float total() const {
    return ((a[0] + a[4]) + (a[2] + a[6])) + ((a[1] + a[5]) + (a[3] + a[7]));
  }
};

// 64-bit integer arithmetic that wraps.
inline int64_t wrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t wrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
// s shifted left by -scaleFactor bits, the count modulo 64; the count is
// negated in unsigned arithmetic (INT32_MIN gives 0).
inline int64_t shiftLeft(int64_t s, int32_t scaleFactor) {
  return static_cast<int64_t>(static_cast<uint64_t>(s) << ((0u - static_cast<uint32_t>(scaleFactor)) & 63));
}

}  // namespace oxv::haar
