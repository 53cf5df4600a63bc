// The colour-to-gray gradient exports by element type, for the edge tests
// and benchmarks.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace edgecall {

inline StatusCode colourGradient(const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds,
                                 ImageSize r, int32_t n) {
  return oxviGradientColorToGray_8u_C3C1R(s, ss, d, ds, r, n);
}
inline StatusCode colourGradient(const uint16_t* s, int32_t ss, uint16_t* d, int32_t ds,
                                 ImageSize r, int32_t n) {
  return oxviGradientColorToGray_16u_C3C1R(s, ss, d, ds, r, n);
}
inline StatusCode colourGradient(const float* s, int32_t ss, float* d, int32_t ds, ImageSize r,
                                 int32_t n) {
  return oxviGradientColorToGray_32f_C3C1R(s, ss, d, ds, r, n);
}

}  // namespace edgecall
