// The checks the exact Euclidean transform and fast marching share: an 8u
// plane (source or mask) to a 32f plane with a work buffer, and the size
// query of that buffer.
#pragma once

#include <cstdint>

#include "oxvcv.h"

namespace oxv::distance {

// The bytes a transform's buffer takes for a w x h region.
using BufferBytes = int64_t (*)(int64_t w, int64_t h);

// -8 a null pointer; -6 a width or height below 1; then a step that does not
// cover its row, a 32f step that is not a multiple of 4.
StatusCode checkPlanes8u32f(const uint8_t* pSrc, int32_t srcStep, const float* pDst,
                            int32_t dstStep, ImageSize roi, const uint8_t* pBuffer);

// The buffer's bytes: -6 a width or height below 1, -232 above 2^31 - 1.
StatusCode bufferSize(ImageSize roi, BufferBytes bytesOf, int64_t* bytes);

// The size query: -8 a null pointer, then bufferSize's codes.
StatusCode reportBufferSize(ImageSize roi, BufferBytes bytesOf, int32_t* pBufferSize);

// -9998 where any two of the source plane, the destination plane and the
// buffer's `bytes` bytes share a byte.
StatusCode checkApart(const uint8_t* pSrc, int32_t srcStep, const float* pDst, int32_t dstStep,
                      ImageSize roi, const uint8_t* pBuffer, int64_t bytes);

}  // namespace oxv::distance
