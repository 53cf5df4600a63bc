// Composite morphology with 64-bit sizes: the exported opening and closing
// of every type, generated from one table.
#include "frame/check.h"
#include "morphology/morph_composite_l.h"

using namespace oxv;
using namespace oxv::morph;

// Opening: erosion, then dilation; closing: dilation, then erosion.
#define OXV_MORPH_COMPOSE_L_EXPORT(name, firstOp, secondOp, suffix, T, type, ch)               \
  extern "C" OXV_API StatusCode oxviMorph##name##_##suffix##_L(                                \
      const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep, const ImageSizeL* roiSize,     \
      BorderType borderType, const T* pBorderValue, const MorphSpecL* pSpec,                   \
      uint8_t* pBuffer) {                                                                      \
    if (roiSize == nullptr) return StatusNullPointer;                                          \
    const ImageSizeL roi = *roiSize;                                                           \
    return composeTwoOps_L<T>(pSrc, srcStep, pDst, dstStep, roi,                               \
                              static_cast<uint32_t>(borderType), pBorderValue, pSpec, pBuffer, \
                              oxvi##firstOp##_##suffix##_L, oxvi##secondOp##_##suffix##_L,     \
                              type, ch);                                                       \
  }
// The pass named first works with the record's first mask on the source, the other with the second
// mask on the intermediate image. The suffix is pasted into both pass names, so a table row needs
// an exported erosion and dilation of that suffix, and its T, type and ch must describe the same
// pixel.
#define OXV_MORPH_OPEN_L_EXPORT(suffix, T, type, ch) \
  OXV_MORPH_COMPOSE_L_EXPORT(Open, Erode, Dilate, suffix, T, type, ch)
// Swapping the two operations is the whole difference from opening; the argument tests and their
// order stay the same.
#define OXV_MORPH_CLOSE_L_EXPORT(suffix, T, type, ch) \
  OXV_MORPH_COMPOSE_L_EXPORT(Close, Dilate, Erode, suffix, T, type, ch)
// Each expansion defines exported functions, so a row added to the table creates an opening here
// and a closing on the next line, and the hats and gradient expand the same table. One-bit images
// stay outside it because their functions also take bit offsets. The generated functions test
// roiSize themselves, since they copy it before any other test.
OXV_MORPH_TYPE_FORMS(OXV_MORPH_OPEN_L_EXPORT)
OXV_MORPH_TYPE_FORMS(OXV_MORPH_CLOSE_L_EXPORT)

#define OXV_MORPH_COMPOSE_1U_L_EXPORT(name, firstOp, secondOp)                                  \
  extern "C" OXV_API StatusCode oxviMorph##name##_1u_C1R_L(                                     \
      const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset, uint8_t* pDst,                \
      int64_t dstStep, int32_t dstBitOffset, const ImageSizeL* roiSize, BorderType borderType,  \
      const uint8_t* pBorderValue, const MorphSpecL* pSpec, uint8_t* pBuffer) {                 \
    if (roiSize == nullptr) return StatusNullPointer;                                           \
    const ImageSizeL roi = *roiSize;                                                            \
    return composeTwoOps_1u_L(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, roi,    \
                              static_cast<uint32_t>(borderType), pBorderValue, pSpec, pBuffer,  \
                              oxvi##firstOp##_1u_C1R_L, oxvi##secondOp##_1u_C1R_L);             \
  }
OXV_MORPH_COMPOSE_1U_L_EXPORT(Open, Erode, Dilate)
OXV_MORPH_COMPOSE_1U_L_EXPORT(Close, Dilate, Erode)
