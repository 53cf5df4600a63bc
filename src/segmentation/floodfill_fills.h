// The plain and range fills of every element type and channel count, and
// the variant tables their exports are generated from.
#pragma once
#include <cstdint>

#include "segmentation/floodfill.h"

namespace oxv::floodfill {

// (type name, element type) of the plain fills' variants.
#define OXV_FLOODFILL_C1_TYPES(X) \
  X(8u, uint8_t)                  \
  X(16u, uint16_t)                \
  X(32s, int32_t)                 \
  X(32f, float)
#define OXV_FLOODFILL_C3_TYPES(X) \
  X(8u, uint8_t)                  \
  X(16u, uint16_t)                \
  X(32f, float)
// The range fills' variants, one and three channels alike.
#define OXV_FLOODFILL_RANGE_TYPES(X) \
  X(8u, uint8_t)                     \
  X(16u, uint16_t)                   \
  X(32f, float)

// The region of pixels equal to the seed pixel (kConn 4 or 8, CH 1 or 3):
// the whole behaviour of an oxviFloodFill_<kConn>Con export, pNewVal
// pointing at its CH new values.
template <int kConn, typename T, int CH>
StatusCode floodFillEqual(T* pImage, int32_t step, ImageSize roi, ImagePoint seed, const T* pNewVal,
                          ConnectedComponent* pRegion, uint8_t* pBuffer);

// The region of pixels within the seed pixel's range: the whole behaviour
// of an oxviFloodFill_Range<kConn>Con export.
template <int kConn, typename T, int CH>
StatusCode floodFillRange(T* pImage, int32_t step, ImageSize roi, ImagePoint seed, const T* pNewVal,
                          const T* pLowerDiff, const T* pUpperDiff, ConnectedComponent* pRegion,
                          uint8_t* pBuffer);

}  // namespace oxv::floodfill
