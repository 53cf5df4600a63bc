// Marker labelling, speckle marking and segment boundaries: the exported
// functions, generated from the variant tables.
#include "segmentation/boundaries.h"
#include "segmentation/labels.h"
#include "segmentation/segmentation_core.h"
#include "segmentation/speckles.h"

using namespace oxv;

// ---- marker labelling ----------------------------------------------------------

// One query under the three names.
#define OXV_LABEL_SIZE_NAMES(X) \
  X(8u)                         \
  X(8u32s)                      \
  X(16u)
// The query needs no element type: the union-find layout depends on width and height alone, so the
// three names forward to one body and give the same answer. By the formula in labels.h, a 100 x 10
// region takes 6 * 1000 + 32 = 6032 bytes under each name.
#define OXV_LABEL_SIZE_EXPORT(tn)                                                    \
  extern "C" OXV_API StatusCode oxviLabelMarkersGetBufferSize_##tn##_C1R(            \
      ImageSize roiSize, int32_t* pBufferSize) {                                     \
    return labels::labelMarkersGetBufferSize(roiSize, pBufferSize);                  \
  }
// C linkage rules out overloads, so the type name is pasted into each exported symbol. Changing an
// entry of the list changes a public name.
OXV_LABEL_SIZE_NAMES(OXV_LABEL_SIZE_EXPORT)

// (type name, element) of the in-place forms.
#define OXV_LABEL_INPLACE_TYPES(X) \
  X(8u, uint8_t)                   \
  X(16u, uint16_t)
#define OXV_LABEL_INPLACE_EXPORT(tn, T)                                                      \
  extern "C" OXV_API StatusCode oxviLabelMarkers_##tn##_C1IR(                                \
      T* pMarker, int32_t markerStep, ImageSize roiSize, int32_t minLabel, int32_t maxLabel, \
      NormKind norm, int32_t* pNumber, uint8_t* pBuffer) {                                   \
    return labels::labelMarkers_##tn##_C1IR(pMarker, markerStep, roiSize, minLabel,          \
                                            maxLabel, norm, pNumber, pBuffer);               \
  }
OXV_LABEL_INPLACE_TYPES(OXV_LABEL_INPLACE_EXPORT)

extern "C" OXV_API StatusCode oxviLabelMarkers_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                        int32_t* pDst, int32_t dstStep,
                                                        ImageSize roiSize, int32_t minLabel,
                                                        int32_t maxLabel, NormKind norm,
                                                        int32_t* pNumber, uint8_t* pBuffer) {
  // Unlike the in-place forms, this one rejects source and destination planes that overlap,
  // because labels are written while markers are still being read. *pNumber receives the count of
  // components, not of distinct labels: five components with labels limited to 1..2 are numbered
  // 1, 2, 1, 2, 1 and the count is 5.
  return labels::labelMarkers_8u32s_C1R(pSrc, srcStep, pDst, dstStep, roiSize, minLabel,
                                        maxLabel, norm, pNumber, pBuffer);
}

// ---- speckle marking ------------------------------------------------------------

extern "C" OXV_API StatusCode oxviMarkSpecklesGetBufferSize(ImageSize roiSize, DataType dataType,
                                                            int32_t numChannels,
                                                            int32_t* pBufferSize) {
  // Data type and channel count are passed on unchecked here; the body's status is returned as it
  // is.
  return speckles::markSpecklesGetBufferSize(roiSize, dataType, numChannels, pBufferSize);
}

// speckleVal and maxPixDiff have the pixel type T, so their range and the C signature change with
// the entry, while maxSpeckleSize is int32_t in every form. The type name is pasted into both the
// export and the call, so an entry compiles only if speckles has a markSpeckles function of the
// same suffix.
#define OXV_SPECKLE_EXPORT(tn, T)                                                             \
  extern "C" OXV_API StatusCode oxviMarkSpeckles_##tn##_C1IR(                                 \
      T* pSrcDst, int32_t srcDstStep, ImageSize roiSize, T speckleVal, int32_t maxSpeckleSize, \
      T maxPixDiff, NormKind norm, uint8_t* pBuffer) {                                        \
    return speckles::markSpeckles_##tn##_C1IR(pSrcDst, srcDstStep, roiSize, speckleVal,      \
                                              maxSpeckleSize, maxPixDiff, norm, pBuffer);     \
  }
// The type table is not defined in this file but comes from an included header, so a type added
// there also becomes an exported function here.
OXV_SPECKLE_TYPES(OXV_SPECKLE_EXPORT)

// ---- segment boundaries -------------------------------------------------------------

#define OXV_BOUNDARY_TYPES(X) \
  X(8u, uint8_t)              \
  X(16u, uint16_t)
#define OXV_BOUNDARY_EXPORT(tn, T)                                                              \
  extern "C" OXV_API StatusCode oxviBoundSegments_##tn##_C1IR(                                  \
      T* pMarker, int32_t markerStep, ImageSize roiSize, T borderVal, NormKind norm) {          \
    return boundaries::boundSegments_##tn##_C1IR(pMarker, markerStep, roiSize, borderVal, norm); \
  }
OXV_BOUNDARY_TYPES(OXV_BOUNDARY_EXPORT)
