// Rounding and saturation shared by every kernel family.  Conversions round
// under the caller's MXCSR unless the name says otherwise.
#pragma once
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <limits>
#include <type_traits>

namespace oxv {

// float -> int32 under the current rounding mode (cvtss2si); NaN and values
// out of range give INT32_MIN, as the processor does.
inline int32_t roundCurrent(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
inline int32_t roundCurrent(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }
// float -> int32 truncated toward zero (cvttss2si).
inline int32_t truncate(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }

// Clamp an integer into T's range.
template <typename T, typename I>
constexpr T saturate(I v) {
  static_assert(std::is_integral_v<T> && std::is_integral_v<I>);
  using L = std::numeric_limits<T>;
  if constexpr (std::is_signed_v<I>) {
    if (v < static_cast<I>(L::min())) return L::min();
  }
  if (static_cast<std::make_unsigned_t<I>>(v) > static_cast<std::make_unsigned_t<I>>(L::max()) &&
      !(std::is_signed_v<I> && v < 0))
    return L::max();
  return static_cast<T>(v);
}

// Clamp a float into [lo, hi] before converting it (NaN is left as NaN:
// the comparisons are false).
inline float clampFloat(float v, float lo, float hi) {
  v = v < lo ? lo : v;
  return v > hi ? hi : v;
}

// float -> 8/16-bit T: clamped to T's range as a float, then rounded under
// the current mode.  NaN gives cvtss2si's INT32_MIN, saturated to T's minimum.
template <typename T>
inline T roundSaturate(float v) {
  static_assert(sizeof(T) <= 2);
  using L = std::numeric_limits<T>;
  return saturate<T>(roundCurrent(clampFloat(v, float(L::min()), float(L::max()))));
}

}  // namespace oxv
