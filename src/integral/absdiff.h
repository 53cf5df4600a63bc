// Absolute differences of two images, or of an image and a constant, in the
// source type: the per-pixel formula and the plain row kernel (the vector
// ones: pixel_rows.h).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "oxvcv.h"

namespace oxv::integral {

// |a - b|: exact for the integer types; for float the rounded difference
// with its sign bit cleared (NaN and -0.0 included).
template <typename T>
inline T absDiffPixel(T a, T b) {
  if constexpr (std::is_same_v<T, float>) {
    const float d = a - b;
    uint32_t bits;
    std::memcpy(&bits, &d, 4);
    bits &= 0x7FFFFFFFu;
    float r;
    std::memcpy(&r, &bits, 4);
    return r;
  } else {
    return static_cast<T>(a > b ? a - b : b - a);
  }
}

// One row of n pixels: dst[j] = |a[j] - b[j]|, or |a[j] - value| when b is
// null.  A destination equal to a source row is read before it is written.
template <typename T>
using AbsDiffRowFn = void (*)(const T* a, const T* b, T value, T* dst, int64_t n);

template <typename T>
void plainAbsDiffRow(const T* a, const T* b, T value, T* dst, int64_t n) {
  if (b != nullptr)
    for (int64_t j = 0; j < n; ++j) dst[j] = absDiffPixel(a[j], b[j]);
  else
    for (int64_t j = 0; j < n; ++j) dst[j] = absDiffPixel(a[j], value);
}

// The region drivers, no checks: the kernels of the exported functions.
template <typename T>
void absDiffRegion(const T* src1, int64_t src1Step, const T* src2, int64_t src2Step, T value,
                   T* dst, int64_t dstStep, int64_t width, int64_t height);

// The checked body of the 8u two-image forms, width in 64 bits (the C3 form
// passes three times its width).
StatusCode absDiffBody_8u_C1R(const uint8_t* src1, int32_t src1Step, const uint8_t* src2,
                              int32_t src2Step, uint8_t* dst, int32_t dstStep, int64_t width,
                              int64_t height);

}  // namespace oxv::integral
