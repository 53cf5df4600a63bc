// Watershed of 32f sources on 16u markers, and the gradient segmentation
// of 8u sources of one or three channels on 8u markers.
//
//   oxviSegmentWatershedGetBufferSize_32f16u_C1R   h + 9 * h * wpad + 66
//   oxviSegmentWatershed_32f16u_C1IR               relaxation sweeps
//   oxviSegmentGradientGetBufferSize_8u_{C1,C3}R   17 * w * h + 115
//   oxviSegmentGradient_8u_{C1,C3}IR               priority flood
//
// 32f (watershed_32f.cpp, sweeps in watershed_32f_sweeps.cpp): per pixel a
// level (the highest source value on the way from the marker), a count of
// weighted steps since that level was reached and a state byte naming the
// parent, in planes of rows of wpad = w rounded up to 4 from pBuffer
// rounded up to 64; then a row flag per row.  Raster sweeps in
// alternating directions until a sweep changes nothing, then the border
// marking of watershed_borders.cpp when the flag asks for it.
//
// Gradient (gradient_segment.cpp): 256 first-in first-out levels of the
// pixel difference (segmentation/level_queues.h) over a work copy of the
// markers with a ring of 255, copied back when something was queued.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::watershed {

// ---- 32f watershed ------------------------------------------------------------

inline constexpr uint32_t kUnreachedLevelBits = 0x7F7FFFFFu;  // 3.4028235e38
inline constexpr int32_t kUnreachedCount = 0x7FFFFFFF;
inline constexpr uint8_t kStateUnreached32f = 9;

// The query's bytes in 64 bits; -6, then -232 above 2^31 - 1.
StatusCode bufferSize32f(ImageSize roi, int64_t* bytes);

// The planes and the neighbourhood of one call.
struct Planes32f {
  const uint8_t* src;  // first pixel, rows of srcStep bytes
  int64_t srcStep;
  uint16_t* label;
  int64_t labelPitch;  // elements
  float* level;        // rows of wpad
  int32_t* count;
  uint8_t* state;
  int64_t wpad;
  uint8_t* flag;       // F[0]; F[-1] and F[h] exist
  int64_t width, height;
  int32_t straight, diagonal;   // weights
  int64_t workAt[10];           // neighbour offsets by direction code
  int64_t labelAt[10];
};

// The square-root pair rule's count for two candidates of one level whose
// counts a and b (weights included) are at most 255 apart:
// trunc(fma(0.5, (a + b) + sqrt(131072 - d * d), 0.5)) - 255, d = |a - b|,
// saturated at 0x7FFFFFFF.
int32_t pairCount(int32_t a, int32_t b);

// Row 0 passes: forward half (left neighbour) then backward half (right
// neighbour) with one step weight; the first passes take in the forward
// half.  Each writes flag[0] = c and flag[1] |= c.  Widths below 2 visit
// nothing.
void watershedRowFirst_32f16u(Planes32f& p, int32_t weight);
void watershedRowRepeat_32f16u(Planes32f& p, int32_t weight);

// The whole segmentation after the checks (sweeps, then border marking).
void segmentWatershed32f(Planes32f& p, int32_t norm, int32_t flag, int64_t maxRounds);

// Of every compared pair of differing labels, the one of higher level, then
// of larger count, then the later one becomes 65535 (planes of planePitch
// elements).  fourNeighbour != 0 or a width of 1: the four edge pairs;
// otherwise the eight, without the last column's vertical pair.
void markWatershedBorders_32f16u(uint16_t* pLabel, int64_t labelPitch, const float* pLevel,
                                 const int32_t* pCount, int64_t planePitch, ImageSize roi,
                                 int32_t fourNeighbour);

StatusCode segmentWatershed_32f16u_C1IR(const float* pSrc, int32_t srcStep, uint16_t* pMarker,
                                        int32_t markerStep, ImageSize roi, NormKind norm,
                                        int32_t flag, uint8_t* pBuffer);

// ---- gradient segmentation ----------------------------------------------------------

// The query's bytes in 64 bits; -6, then -232 above 2^31 - 1.
StatusCode gradientBufferSize(ImageSize roi, int64_t* bytes);

StatusCode segmentGradient_8u_IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pMarker,
                                 int32_t markerStep, ImageSize roi, NormKind norm, int32_t flag,
                                 uint8_t* pBuffer, int channels);

}  // namespace oxv::watershed
