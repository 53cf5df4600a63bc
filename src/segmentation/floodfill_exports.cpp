// Flood fill: the exported functions, generated from the variant tables.
#include "segmentation/floodfill.h"
#include "segmentation/floodfill_fills.h"
#include "segmentation/floodfill_grad.h"

using namespace oxv;
using namespace oxv::floodfill;

// The result sizes pBuffer for the plain and range fills: a 10 x 10 region needs 6 * 100 + 32 =
// 632 bytes.
extern "C" OXV_API StatusCode oxviFloodFillGetSize(ImageSize roiSize, int32_t* pBufferSize) {
  return floodFillGetSizeBody(roiSize, pBufferSize);
}

// For the gradient fills only, which need more room: 10 x 10 gives 16 * 100 + 12 * 12 + 64 = 1808
// bytes. The fills receive no buffer length, so a caller who used the other query's size would go
// unnoticed.
extern "C" OXV_API StatusCode oxviFloodFillGetSize_Grad(ImageSize roiSize, int32_t* pBufferSize) {
  return floodFillGetSizeGradBody(roiSize, pBufferSize);
}

// `con` is both pasted into the name and passed as a template argument, so it has to be a literal
// 4 or 8. newVal arrives by value; its address serves as a one-element array, valid during the
// call and never null.
#define OXV_FLOODFILL_C1_EXPORT(con, tn, T)                                                        \
  extern "C" OXV_API StatusCode oxviFloodFill_##con##Con_##tn##_C1IR(                              \
      T* pImage, int32_t imageStep, ImageSize roiSize, ImagePoint seed, T newVal,                  \
      ConnectedComponent* pRegion, uint8_t* pBuffer) {                                             \
    return floodFillEqual<con, T, 1>(pImage, imageStep, roiSize, seed, &newVal, pRegion, pBuffer); \
  }
// Here the three new values come through the caller's pointer, which can be null and is handed on
// as it is.
#define OXV_FLOODFILL_C3_EXPORT(con, tn, T)                                                        \
  extern "C" OXV_API StatusCode oxviFloodFill_##con##Con_##tn##_C3IR(                              \
      T* pImage, int32_t imageStep, ImageSize roiSize, ImagePoint seed, const T* pNewVal,          \
      ConnectedComponent* pRegion, uint8_t* pBuffer) {                                             \
    return floodFillEqual<con, T, 3>(pImage, imageStep, roiSize, seed, pNewVal, pRegion, pBuffer); \
  }
// The fills with differences (kind Range or Grad, body its fill).
#define OXV_FLOODFILL_DIFF_EXPORTS(kind, body, con, tn, T)                                       \
  extern "C" OXV_API StatusCode oxviFloodFill_##kind##con##Con_##tn##_C1IR(                      \
      T* pImage, int32_t imageStep, ImageSize roiSize, ImagePoint seed, T newVal, T lowerDiff,   \
      T upperDiff, ConnectedComponent* pRegion, uint8_t* pBuffer) {                              \
    return body<con, T, 1>(pImage, imageStep, roiSize, seed, &newVal, &lowerDiff, &upperDiff,    \
                           pRegion, pBuffer);                                                    \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviFloodFill_##kind##con##Con_##tn##_C3IR(                      \
      T* pImage, int32_t imageStep, ImageSize roiSize, ImagePoint seed, const T* pNewVal,        \
      const T* pLowerDiff, const T* pUpperDiff, ConnectedComponent* pRegion, uint8_t* pBuffer) { \
    return body<con, T, 3>(pImage, imageStep, roiSize, seed, pNewVal, pLowerDiff, pUpperDiff,    \
                           pRegion, pBuffer);                                                    \
  }
// `Range` goes into the names, as in oxviFloodFill_Range4Con_..., and floodFillRange is the
// template called.
#define OXV_FLOODFILL_RANGE_EXPORTS(con, tn, T) OXV_FLOODFILL_DIFF_EXPORTS(Range, floodFillRange, con, tn, T)
#define OXV_FLOODFILL_GRAD_EXPORTS(con, tn, T) OXV_FLOODFILL_DIFF_EXPORTS(Grad, floodFillGrad, con, tn, T)

// X is the bare name of a macro taking (con, tn, T). The expansions are whole function
// definitions, so no separator stands between them.
#define OXV_FLOODFILL_BOTH(X, tn, T) X(4, tn, T) X(8, tn, T)
// These adapters leave (tn, T) as the parameters, the form in which the type tables call their
// argument.
#define OXV_FLOODFILL_C1(tn, T) OXV_FLOODFILL_BOTH(OXV_FLOODFILL_C1_EXPORT, tn, T)
#define OXV_FLOODFILL_C3(tn, T) OXV_FLOODFILL_BOTH(OXV_FLOODFILL_C3_EXPORT, tn, T)
// One table entry yields four functions here: two connectivities, each with one and three
// channels.
#define OXV_FLOODFILL_RANGE(tn, T) OXV_FLOODFILL_BOTH(OXV_FLOODFILL_RANGE_EXPORTS, tn, T)
#define OXV_FLOODFILL_GRAD(tn, T) OXV_FLOODFILL_BOTH(OXV_FLOODFILL_GRAD_EXPORTS, tn, T)

// An entry (8u, uint8_t) becomes oxviFloodFill_4Con_8u_C1IR and oxviFloodFill_8Con_8u_C1IR. The
// range table also drives the gradient exports, so a type added to it needs both floodFillRange
// and floodFillGrad.
OXV_FLOODFILL_C1_TYPES(OXV_FLOODFILL_C1)
OXV_FLOODFILL_C3_TYPES(OXV_FLOODFILL_C3)
OXV_FLOODFILL_RANGE_TYPES(OXV_FLOODFILL_RANGE)
OXV_FLOODFILL_RANGE_TYPES(OXV_FLOODFILL_GRAD)
