// Pyramids: the exported level-size rules, pyramid record and layer-down
// spec functions.  The _L exports copy the caller's size record before they
// call their cores, so that a destination may be that record.
#include "frame/check.h"
#include "pyramid/pyramid_core.h"
#include "pyramid/pyramid_sizes.h"

using namespace oxv;
using namespace oxv::pyramid;

extern "C" {

// ---- level sizes -----------------------------------------------------------------------
OXV_API StatusCode oxviGetPyramidDownROI(ImageSize srcRoi, ImageSize* pDstRoi, float rate) {
  // Each side is solved on its own: the result is the smallest d whose up range reaches the source
  // side. At rate 2 a side of 5 gives 3, because 2 reaches only 4 and 3 reaches 6. The destination
  // is written only when both sides succeed.
  return pyramidDownRoi(srcRoi, pDstRoi, rate);
}

OXV_API StatusCode oxviGetPyramidUpROI(ImageSize srcRoi, ImageSize* pDstRoiMin,
                                       ImageSize* pDstRoiMax, float rate) {
  // The range holds the sides that shrink back to the given one: at rate 2 a side of 3 gives 5 to
  // 6, and a side of 1 gives 1 to 2.
  return pyramidUpRoi(srcRoi, pDstRoiMin, pDstRoiMax, rate);
}

OXV_API StatusCode oxviGetPyramidDownROI_L(const ImageSizeL* pSrcRoi, ImageSizeL* pDstRoi,
                                           float rate) {
  // Must come before the copy below, which dereferences the pointer; the core's own null test sees
  // only the address of the local copy.
  OXV_CHECK(check::notNull(pSrcRoi));
  const ImageSizeL src = *pSrcRoi;
  return pyramidDownRoi_L(&src, pDstRoi, rate);
}

OXV_API StatusCode oxviGetPyramidUpROI_L(const ImageSizeL* pSrcRoi, ImageSizeL* pDstRoiMin,
                                         ImageSizeL* pDstRoiMax, float rate) {
  OXV_CHECK(check::notNull(pSrcRoi));
  const ImageSizeL src = *pSrcRoi;
  return pyramidUpRoi_L(&src, pDstRoiMin, pDstRoiMax, rate);
}

// ---- pyramid record ------------------------------------------------------------------------
OXV_API StatusCode oxviPyramidGetSize(int32_t* pPyrSize, int32_t* pBufSize, int32_t level,
                                      ImageSize roiSize, float rate) {
  // The work size is 8 bytes times the longer side, while the record is sized for the smaller of
  // level and the steps down to 1 x 1. At rate 2, 5 x 5 shrinks to 3, 2 and 1, so level 10 counts
  // as 3 and the work buffer takes 40 bytes.
  return pyramidGetSizeCore(pPyrSize, pBufSize, level, roiSize, rate);
}

OXV_API StatusCode oxviPyramidInit(PyramidRecord** ppPyr, int32_t level, ImageSize roiSize,
                                   float rate, uint8_t* pPyrBuffer, uint8_t* pBuffer) {
  // Pass the level, size and rate given to the size query, since the whole chain down to 1 x 1
  // goes into pBuffer even when level is smaller. The record then points into pPyrBuffer, so that
  // memory must stay in place; pBuffer is not referenced afterwards.
  return pyramidInitCore(ppPyr, level, roiSize, rate, pPyrBuffer, pBuffer);
}

OXV_API StatusCode oxviPyramidGetSize_L(int64_t* pPyrSize, int64_t* pBufSize, int32_t level,
                                        const ImageSizeL* pRoiSize, float rate) {
  OXV_CHECK(check::notNull(pRoiSize));
  const ImageSizeL roi = *pRoiSize;
  // Entries here are 16 bytes, so a longer side of 5 needs 80 work bytes.
  return pyramidGetSizeCore_L(pPyrSize, pBufSize, level, &roi, rate);
}

OXV_API StatusCode oxviPyramidInit_L(PyramidRecordL** ppPyr, int32_t level,
                                     const ImageSizeL* pRoiSize, float rate,
                                     uint8_t* pPyrBuffer, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pRoiSize));
  const ImageSizeL roi = *pRoiSize;
  // Handing over the address of a local is fine: the core copies the sizes into the buffers and
  // the record keeps no pointer to it.
  return pyramidInitCore_L(ppPyr, level, &roi, rate, pPyrBuffer, pBuffer);
}

// ---- layer-down specs ------------------------------------------------------------------------
OXV_API StatusCode oxviPyramidLayerDownGetSize_32f_C1R_L(const ImageSizeL* pSrcRoi, float rate,
                                                         int32_t kernelSize,
                                                         int64_t* pSpecSize,
                                                         int64_t* pBufSize) {
  OXV_CHECK(check::notNull(pSrcRoi));
  const ImageSizeL roi = *pSrcRoi;
  return pyramidLayerDownGetSizeCore_32f_C1R_L(&roi, rate, kernelSize, pSpecSize, pBufSize);
}

// The spec holds pointers into its own memory at offsets that depend on the address modulo 32, so
// it can't be moved after Init.
OXV_API StatusCode oxviPyramidLayerDownInit_32f_C1R_L(PyramidLayerDownSpecL** ppSpec,
                                                      const ImageSizeL* pSrcRoi, float rate,
                                                      const float* pKernel, int32_t kernelSize,
                                                      int32_t mode, uint8_t* pMemInit,
                                                      uint8_t* pBuffer) {
  // A wrong mode together with a null pSrcRoi therefore reports StatusBadArgument, not the
  // null-pointer status.
  if (mode != 2) return StatusBadArgument;  // before any other check
  OXV_CHECK(check::notNull(pSrcRoi));
  const ImageSizeL roi = *pSrcRoi;
  return pyramidLayerDownInitCore_32f_C1R_L(ppSpec, &roi, rate, pKernel, kernelSize, mode,
                                            pMemInit, pBuffer);
}

}  // extern "C"

// One row per member with 32-bit sizes: (suffix, tap type, form).
#define OXV_PYRAMID_LAYER_DOWN_MEMBERS(X) \
  X(8u_C1R, int16_t, k8uC1)               \
  X(8u_C3R, int16_t, k8uC3)               \
  X(16u_C1R, int16_t, k16uC1)             \
  X(16u_C3R, int16_t, k16uC3)             \
  X(32f_C1R, float, k32fC1)               \
  X(32f_C3R, float, k32fC3)

// The suffix is pasted into both names and form must be a LayerDownForm enumerator: the 8u_C3R row
// defines oxviPyramidLayerDownGetSize_8u_C3R and its Init, both passing k8uC3. Tap only sets the
// type of pKernel.
#define OXV_PYRAMID_LAYER_DOWN_SPEC_EXPORTS(tc, Tap, form)                                       \
  extern "C" OXV_API StatusCode oxviPyramidLayerDownGetSize_##tc(                               \
      ImageSize srcRoi, float rate, int32_t kernelSize, int32_t* pSpecSize, int32_t* pBufSize) { \
    return layerDownGetSizeCore(LayerDownForm::form, srcRoi, rate, kernelSize, pSpecSize,       \
                                pBufSize);                                                      \
  }                                                                                             \
  extern "C" OXV_API StatusCode oxviPyramidLayerDownInit_##tc(                                  \
      PyramidLayerDownSpec** ppSpec, ImageSize srcRoi, float rate, const Tap* pKernel,          \
      int32_t kernelSize, int32_t mode, uint8_t* pMemInit, uint8_t* pBuffer) {                  \
    return layerDownInitCore(LayerDownForm::form, ppSpec, srcRoi, rate, pKernel, kernelSize,    \
                             mode, pMemInit, pBuffer);                                          \
  }

// Expands to a GetSize and Init pair per row. k32fC1L has no row because its exports take the size
// by pointer and report 64-bit sizes.
OXV_PYRAMID_LAYER_DOWN_MEMBERS(OXV_PYRAMID_LAYER_DOWN_SPEC_EXPORTS)
