// Haar classifier stages: rows of the 32f plain evaluation.  Pixels are
// evaluated classifier by classifier across a run of columns (through
// buffers of its own), then the mask is applied: the same stage sums as
// pixel by pixel.  With group 0 every pixel of the row is evaluated; with a
// group of 4 or 16 only the groups of columns holding a selected pixel (the
// last width mod group columns as one run).  Returns the survivors among the
// row's selected pixels and clears the mask bytes of the rejected ones.
#pragma once
#include <cstdint>

namespace oxv::haar {

inline constexpr int64_t kDenseChunk = 256;

int32_t stageRow32f(const uint8_t* records, int32_t L, const int32_t* offsets, const float* row,
                    const float* nu, uint8_t* mask, int64_t width, float threshold, int64_t group);

namespace plain {
// One chunk of at most kDenseChunk pixels: the stage sums into `stage`.
void denseChunk32f(const uint8_t* records, int32_t L, const int32_t* offsets, const float* row,
                   const float* nu, int64_t n, float* stage);
}  // namespace plain

using DenseChunkFn = void (*)(const uint8_t*, int32_t, const int32_t*, const float*, const float*,
                              int64_t, float*);
// The vector form, or null.
DenseChunkFn vectorDenseChunk32f();

}  // namespace oxv::haar
