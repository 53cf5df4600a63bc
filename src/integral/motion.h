// Motion history update: the per-pixel rule and the plain row kernel for 8u,
// 16u and 32f silhouettes (the vector ones: pixel_rows.h).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace oxv::integral {

// A silhouette pixel is set when non-zero; a float one when its magnitude
// bits are (so -0.0 is not set, NaN, infinities and denormals are, whatever
// the caller's denormal flags).
template <typename S>
inline bool silhouetteSet(S v) {
  if constexpr (std::is_same_v<S, float>) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (bits & 0x7FFFFFFFu) != 0;
  } else {
    return v != 0;
  }
}

// The timestamp where set; +0.0 for a value below the threshold; otherwise
// the value kept (NaN, -0.0, and anything when the threshold is NaN).
template <typename S>
inline float motionHistoryPixel(S silhouette, float history, float timestamp, float threshold) {
  if (silhouetteSet(silhouette)) return timestamp;
  return history < threshold ? 0.0f : history;
}

template <typename S>
using MotionRowFn = void (*)(const S* silhouette, float* history, int64_t n, float timestamp,
                             float threshold);

template <typename S>
void plainMotionHistoryRow(const S* silhouette, float* history, int64_t n, float timestamp,
                           float threshold) {
  for (int64_t j = 0; j < n; ++j)
    history[j] = motionHistoryPixel(silhouette[j], history[j], timestamp, threshold);
}

}  // namespace oxv::integral
