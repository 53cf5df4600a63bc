// Watershed of 8u sources: the exported functions, from the label table.
#include "segmentation/watershed.h"

using namespace oxv;

// The token tn is pasted into both exported names and into the inner function's name, while L sets
// the marker pointer type and the sizeof(L) given to the size query, so the two arguments must
// describe the same label type. The query writes through pBufferSize only on StatusNoError; after
// a failure the caller's value is unchanged. Line splicing happens before comments are removed, so
// a line comment inside this body would swallow the rest of the macro.
#define OXV_WATERSHED_EXPORTS(tn, L)                                                          \
  extern "C" OXV_API StatusCode oxviSegmentWatershedGetBufferSize_##tn##_C1R(                 \
      ImageSize roiSize, int32_t* pBufferSize) {                                              \
    if (pBufferSize == nullptr) return StatusNullPointer;                                     \
    int64_t bytes = 0;                                                                        \
    const StatusCode status = watershed::bufferSize(roiSize, sizeof(L), &bytes);              \
    if (status == StatusNoError) *pBufferSize = static_cast<int32_t>(bytes);                  \
    return status;                                                                            \
  }                                                                                           \
  extern "C" OXV_API StatusCode oxviSegmentWatershed_##tn##_C1IR(                             \
      const uint8_t* pSrc, int32_t srcStep, L* pMarker, int32_t markerStep, ImageSize roiSize, \
      NormKind norm, int32_t flag, uint8_t* pBuffer) {                                        \
    return watershed::segmentWatershed_##tn##_C1IR(pSrc, srcStep, pMarker, markerStep,        \
                                                   roiSize, norm, flag, pBuffer);             \
  }
// The list applies the macro to each (tn, L) pair, the same list that instantiates the distance
// passes, so a new label type needs its kernels as well as its exports. For 8u16u with uint16_t
// the size query gets 2 as the label width. No semicolon follows, because each expansion ends in a
// function body.
OXV_WATERSHED_LABELS(OXV_WATERSHED_EXPORTS)

// The 32f watershed and the gradient segmentation.
#include "segmentation/watershed_32f.h"

extern "C" OXV_API StatusCode oxviSegmentWatershedGetBufferSize_32f16u_C1R(ImageSize roiSize,
                                                                          int32_t* pBufferSize) {
  if (pBufferSize == nullptr) return StatusNullPointer;
  int64_t bytes = 0;
  const StatusCode status = watershed::bufferSize32f(roiSize, &bytes);
  // The size is computed in 64 bits and narrowed only here, which relies on the query refusing any
  // size that does not fit in int32_t.
  if (status == StatusNoError) *pBufferSize = static_cast<int32_t>(bytes);
  return status;
}

// Labels are 16-bit only, so no label width is passed to the matching size query. pMarker is both
// input and output. No argument is checked at this level, and the inner status is returned
// unchanged.
extern "C" OXV_API StatusCode oxviSegmentWatershed_32f16u_C1IR(const float* pSrc, int32_t srcStep,
                                                              uint16_t* pMarker,
                                                              int32_t markerStep,
                                                              ImageSize roiSize, NormKind norm,
                                                              int32_t flag, uint8_t* pBuffer) {
  return watershed::segmentWatershed_32f16u_C1IR(pSrc, srcStep, pMarker, markerStep, roiSize,
                                                 norm, flag, pBuffer);
}

// One query under two names: the channel count does not enter.
#define OXV_GRADIENT_EXPORTS(cn, channels)                                                    \
  extern "C" OXV_API StatusCode oxviSegmentGradientGetBufferSize_8u_##cn##R(                  \
      ImageSize roiSize, int32_t* pBufferSize) {                                              \
    if (pBufferSize == nullptr) return StatusNullPointer;                                     \
    int64_t bytes = 0;                                                                        \
    const StatusCode status = watershed::gradientBufferSize(roiSize, &bytes);                 \
    if (status == StatusNoError) *pBufferSize = static_cast<int32_t>(bytes);                  \
    return status;                                                                            \
  }                                                                                           \
  extern "C" OXV_API StatusCode oxviSegmentGradient_8u_##cn##IR(                              \
      const uint8_t* pSrc, int32_t srcStep, uint8_t* pMarker, int32_t markerStep,             \
      ImageSize roiSize, NormKind norm, int32_t flag, uint8_t* pBuffer) {                     \
    return watershed::segmentGradient_8u_IR(pSrc, srcStep, pMarker, markerStep, roiSize,     \
                                            norm, flag, pBuffer, channels);                   \
  }
// Nothing ties the pasted name to the channel number, so the two must be kept in agreement by
// hand: C3 with 1 would still compile. The number reaches only the segmentation call.
OXV_GRADIENT_EXPORTS(C1, 1)
OXV_GRADIENT_EXPORTS(C3, 3)
