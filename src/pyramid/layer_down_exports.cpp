// Pyramids: the exported layer-down run functions, one row per member.
#include "pyramid/layer_down.h"

using namespace oxv::pyramid;

// (suffix, element type, form)
#define OXV_PYRAMID_LAYER_DOWN_RUN_MEMBERS(X) \
  X(16u_C1R, uint16_t, k16uC1)                \
  X(16u_C3R, uint16_t, k16uC3)                \
  X(32f_C1R, float, k32fC1)                   \
  X(32f_C3R, float, k32fC3)

// Each row expands to one C-linkage function that hands its arguments on unchanged. The form is a
// template argument, so the member is fixed at compile time. A row's T has to be the source type
// that LayerDownTraits gives for its form, such as uint16_t for k16uC3.
#define OXV_PYRAMID_LAYER_DOWN_RUN_EXPORT(tc, T, form)                                          \
  extern "C" OXV_API StatusCode oxviPyramidLayerDown_##tc(                                     \
      const T* pSrc, int32_t srcStep, ImageSize srcRoiSize, T* pDst, int32_t dstStep,          \
      ImageSize dstRoiSize, PyramidLayerDownSpec* pSpec) {                                     \
    return pyramidLayerDownCore<LayerDownForm::form>(pSrc, srcStep, srcRoiSize, pDst, dstStep, \
                                                     dstRoiSize, pSpec);                       \
  }

// A new 32-bit member needs a row in the list above and nothing here.
OXV_PYRAMID_LAYER_DOWN_RUN_MEMBERS(OXV_PYRAMID_LAYER_DOWN_RUN_EXPORT)

// The 64-bit form takes its sizes by pointer: copied before use.
extern "C" OXV_API StatusCode oxviPyramidLayerDown_32f_C1R_L(const float* pSrc, int64_t srcStep,
                                                            const ImageSizeL* pSrcRoiSize,
                                                            float* pDst, int64_t dstStep,
                                                            const ImageSizeL* pDstRoiSize,
                                                            PyramidLayerDownSpecL* pSpec) {
  // Both size records are read on the next line, so a null one has to be refused first. The image
  // and spec pointers go to the core untested.
  if (pSrcRoiSize == nullptr || pDstRoiSize == nullptr) return StatusNullPointer;
  const ImageSizeL srcRoi = *pSrcRoiSize, dstRoi = *pDstRoiSize;
  return pyramidLayerDownCore<LayerDownForm::k32fC1L>(pSrc, srcStep, srcRoi, pDst, dstStep,
                                                      dstRoi, pSpec);
}
