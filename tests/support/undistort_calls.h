// The radial undistortion exports by element type and channel count, for
// the undistortion tests and benchmarks.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace undistortcall {

template <typename T>
StatusCode radial(int channels, const T* s, int32_t ss, T* d, int32_t ds, ImageSize r, float fx,
                  float fy, float cx, float cy, float k1, float k2, uint8_t* b) {
#define OXV_RADIAL(tn)                                                                          \
  return channels == 1 ? oxviUndistortRadial_##tn##_C1R(s, ss, d, ds, r, fx, fy, cx, cy, k1, k2, b) \
                       : oxviUndistortRadial_##tn##_C3R(s, ss, d, ds, r, fx, fy, cx, cy, k1, k2, b)
  if constexpr (sizeof(T) == 1) OXV_RADIAL(8u);
  else if constexpr (sizeof(T) == 2) OXV_RADIAL(16u);
  else OXV_RADIAL(32f);
#undef OXV_RADIAL
}

}  // namespace undistortcall
