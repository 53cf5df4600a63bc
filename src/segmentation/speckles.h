// Speckle marking: the small regions of an image are overwritten with a
// marker value, in place.  A region is a 4-connected set of pixels none of
// which holds speckleVal, in which neighbouring pixels pass the difference
// test; a region of at most maxSpeckleSize pixels is a speckle.
//
//   difference test between a pixel a and its neighbour b
//     8u, 16u   |a - b| <= maxPixDiff, unsigned
//     16s       |a - b| as a 32-bit integer <= maxPixDiff widened with its
//               sign (a negative maxPixDiff admits no neighbour)
//     32f       maxPixDiff >= |a - b|, the difference in single precision
//               under the caller's rounding mode, ordered (a NaN never
//               passes)
//
// Work buffer (oxviMarkSpecklesGetBufferSize: 13 * width * height + 64
// bytes), n = width * height, from p = pBuffer rounded up to 64:
//   p           the region stack, n entries {i32 x, i32 y}
//   p + 8n      the region map, one i32 per pixel: the region's number
//               (from 1), 0 while the pixel is not reached
//   p + 12n     one byte per region: 1 when it is a speckle
//
// Pixels are visited row by row.  A pixel that starts a region grows it
// with the explicit stack (the last entry popped first, its neighbours
// examined right, left, up, down, the difference taken as popped pixel
// minus neighbour); a neighbour is numbered as it is pushed, so the stack
// never holds more than n entries.  When the region is complete its first
// pixel is marked if the region is a speckle; its other pixels come later
// in the visit and are marked then.  Growing reads only pixels not yet
// reached, which still hold their input values.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::speckles {

// (type name, element) of the exports.
#define OXV_SPECKLE_TYPES(X) \
  X(8u, uint8_t)             \
  X(16u, uint16_t)           \
  X(16s, int16_t)            \
  X(32f, float)

// 13 * width * height + 64, or -1 above 2^31 - 1 (width, height >= 1).
constexpr int64_t speckleBufferBytes(int64_t width, int64_t height) {
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return -1;
  const int64_t pixels = width * height;
  return pixels > (0x7FFFFFFF - 64) / 13 ? -1 : 13 * pixels + 64;
}

// The marking by runs (speckles_simd.cpp) on the vector targets, for
// difference tests that are symmetric: returns false, having written
// nothing, where it does not serve (no vector target, an image of fewer
// than 10 pixels).
#define OXV_SPECKLE_DECLARE_RUNS(tn, T)                                                  \
  bool vectorSpeckles_##tn(T* image, int64_t step, int64_t w, int64_t h, T speckleVal,   \
                           int32_t maxSpeckleSize, T maxPixDiff, uint8_t* pBuffer);
OXV_SPECKLE_TYPES(OXV_SPECKLE_DECLARE_RUNS)
#undef OXV_SPECKLE_DECLARE_RUNS

StatusCode markSpecklesGetBufferSize(ImageSize roi, DataType dataType, int32_t numChannels,
                                     int32_t* pBufferSize);

#define OXV_SPECKLE_DECLARE_BODY(tn, T)                                                      \
  StatusCode markSpeckles_##tn##_C1IR(T* pSrcDst, int32_t srcDstStep, ImageSize roi,         \
                                      T speckleVal, int32_t maxSpeckleSize, T maxPixDiff,    \
                                      NormKind norm, uint8_t* pBuffer);
OXV_SPECKLE_TYPES(OXV_SPECKLE_DECLARE_BODY)
#undef OXV_SPECKLE_DECLARE_BODY

}  // namespace oxv::speckles
