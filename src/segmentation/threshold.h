// Threshold with a value: every pixel of a one-channel 8u or 16u region that
// lies above (or below) a threshold takes a given value, every other pixel
// is copied unchanged.  Internal helpers, not exported: the marker
// preparation of a labelling and the mask binarisation of the inpainting use
// thresholdGreaterVal_8u_C1R.
//
// Checks, in this order; nothing is written when one fails:
//   pSrc or pDst null                          -8
//   width or height below 1                    -6
//   srcStep or dstStep below 1                 -16  (steps are not compared
//                                                    with the row's bytes)
//   mode neither ThresholdModeGreater nor
//   ThresholdModeLess (kernels only)           -14
//   a plane whose rows would run past the end
//   of the address space                       -232
//   source rows sharing bytes with destination
//   rows, other than pSrc == pDst with equal
//   steps (in place)                           -9998
//
// A pixel equal to the threshold is always copied.  Comparisons are
// unsigned.  Row y starts y * step bytes after the plane's pointer; the 16u
// forms address rows in whole elements, y * (step / 2), so an odd byte step
// acts as the next smaller even one.  Rows may overlap one another (a step
// below the row's bytes); they are then written in row order.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv {

// The comparison of the kernels: value where the source pixel is greater
// than (ThresholdModeGreater) or less than (ThresholdModeLess) the threshold.
inline constexpr int32_t ThresholdModeLess = 0;
inline constexpr int32_t ThresholdModeGreater = 4;

StatusCode thresholdKernel_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                  int32_t dstStep, ImageSize roi, uint8_t threshold, uint8_t value,
                                  int32_t mode);
StatusCode thresholdKernel_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                   int32_t dstStep, ImageSize roi, uint16_t threshold,
                                   uint16_t value, int32_t mode);

// The kernels in ThresholdModeGreater.
StatusCode thresholdGreaterVal_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                      int32_t dstStep, ImageSize roi, uint8_t threshold,
                                      uint8_t value);
StatusCode thresholdGreaterVal_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                       int32_t dstStep, ImageSize roi, uint16_t threshold,
                                       uint16_t value);

namespace threshold {

// The rows of one call after the checks: `rows` rows of n elements, row y at
// s + y * sPitch and d + y * dPitch (pitches in elements).  The plain form
// is the reference and the fallback; the vector form writes the same bytes
// and touches no element outside [0, n) of a row.
#define OXV_THRESHOLD_ROWS(X) \
  X(8u, uint8_t)              \
  X(16u, uint16_t)
#define OXV_THRESHOLD_DECLARE_ROWS(tn, T)                                                    \
  void plainRows_##tn(const T* s, int64_t sPitch, T* d, int64_t dPitch, int64_t n,           \
                      int64_t rows, T threshold, T value, bool greater);                     \
  void vectorRows_##tn(const T* s, int64_t sPitch, T* d, int64_t dPitch, int64_t n,          \
                       int64_t rows, T threshold, T value, bool greater);
OXV_THRESHOLD_ROWS(OXV_THRESHOLD_DECLARE_ROWS)
#undef OXV_THRESHOLD_DECLARE_ROWS

}  // namespace threshold
}  // namespace oxv
