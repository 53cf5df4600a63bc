// The pyramidal Lucas-Kanade exports by element type, for the optical-flow
// tests and benchmarks: one state init and one tracking call.
#pragma once
#include <cstdint>
#include <type_traits>

#include "oxvcv.h"

namespace flowcall {

// T appears in no parameter, so it cannot be deduced: callers must spell it out, as in
// init<uint16_t>(...).
template <typename T>
StatusCode init(OpticalFlowPyrLKState** st, ImageSize roi, int32_t win, int32_t hint,
                uint8_t* mem) {
  // Any T other than uint8_t and uint16_t, not just float, falls through to the 32f export, so
  // init<int> would compile too.
  if constexpr (std::is_same_v<T, uint8_t>)
    return oxviOpticalFlowPyrLKInit_8u_C1R(st, roi, win, hint, mem);
  else if constexpr (std::is_same_v<T, uint16_t>)
    return oxviOpticalFlowPyrLKInit_16u_C1R(st, roi, win, hint, mem);
  else
    return oxviOpticalFlowPyrLKInit_32f_C1R(st, roi, win, hint, mem);
}

// Neither the pyramid records nor the state carry T in their types, so the compiler accepts a T
// that differs from the one given to init; callers keep the two equal.
template <typename T>
StatusCode track(const PyramidRecord* p1, const PyramidRecord* p2, const ImagePointF* prev,
                 ImagePointF* next, int8_t* status, float* error, int32_t n, int32_t win,
                 int32_t maxLev, int32_t maxIter, float threshold, OpticalFlowPyrLKState* st) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return oxviOpticalFlowPyrLK_8u_C1R(p1, p2, prev, next, status, error, n, win, maxLev, maxIter,
                                       threshold, st);
  else if constexpr (std::is_same_v<T, uint16_t>)
    return oxviOpticalFlowPyrLK_16u_C1R(p1, p2, prev, next, status, error, n, win, maxLev, maxIter,
                                        threshold, st);
  else
    return oxviOpticalFlowPyrLK_32f_C1R(p1, p2, prev, next, status, error, n, win, maxLev, maxIter,
                                        threshold, st);
}

}  // namespace flowcall
