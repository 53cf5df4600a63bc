// Pyramids, layer up: the exported size queries, Inits and runs.  The size
// queries and Inits hand their arguments to the spec builder; the _L exports
// copy the caller's size records before they call their cores.
#include "frame/check.h"
#include "pyramid/pyramid_up.h"

using namespace oxv;
using namespace oxv::pyramid;

// One row per member with 32-bit sizes: (suffix, pixel, tap, data type, channels, form).
#define OXV_PYRAMID_LAYER_UP_MEMBERS(X)             \
  X(8u_C1R, uint8_t, int16_t, DataType8u, 1, k8uC1)    \
  X(8u_C3R, uint8_t, int16_t, DataType8u, 3, k8uC3)    \
  X(16u_C1R, uint16_t, int16_t, DataType16u, 1, k16uC1) \
  X(16u_C3R, uint16_t, int16_t, DataType16u, 3, k16uC3) \
  X(32f_C1R, float, float, DataType32f, 1, k32fC1)      \
  X(32f_C3R, float, float, DataType32f, 3, k32fC3)

// The last argument of pyramidLayerUpSpecBuild picks the path. With 0 it returns once the size is
// stored, before the tests of mode, kernel and buffer, so the query can pass 0 and nulls there.
// With 1 it goes on to lay the spec and never touches pSpecSize. The kernel travels as const void*
// and is cast back by data type (float for DataType32f, else int16_t), so Tap and type in a row
// must agree: the compiler cannot catch a mismatch.
#define OXV_PYRAMID_LAYER_UP_EXPORTS(tc, T, Tap, type, C, form)                                  \
  extern "C" OXV_API StatusCode oxviPyramidLayerUpGetSize_##tc(                                 \
      ImageSize srcRoi, float rate, int32_t kernelSize, int32_t* pSpecSize) {                    \
    return pyramidLayerUpSpecBuild(nullptr, srcRoi, rate, type, C, nullptr, kernelSize, 0,       \
                                   pSpecSize, nullptr, 0);                                       \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviPyramidLayerUpInit_##tc(                                    \
      PyramidLayerUpSpec** ppSpec, ImageSize srcRoi, float rate, const Tap* pKernel,             \
      int32_t kernelSize, int32_t mode, uint8_t* pSpecBuf) {                                     \
    return pyramidLayerUpSpecBuild(ppSpec, srcRoi, rate, type, C, pKernel, kernelSize, mode,     \
                                   nullptr, pSpecBuf, 1);                                        \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviPyramidLayerUp_##tc(                                        \
      const T* pSrc, int32_t srcStep, ImageSize srcRoiSize, T* pDst, int32_t dstStep,            \
      ImageSize dstRoiSize, PyramidLayerUpSpec* pSpec) {                                         \
    return pyramidLayerUpCore(LayerUpForm::form, pSrc, srcStep, srcRoiSize, pDst, dstStep,       \
                              dstRoiSize, pSpec);                                                \
  }

// Six rows give 18 functions. The 64-bit member takes its sizes by pointer, so its three exports
// are written out below.
OXV_PYRAMID_LAYER_UP_MEMBERS(OXV_PYRAMID_LAYER_UP_EXPORTS)

extern "C" {

OXV_API StatusCode oxviPyramidLayerUpGetSize_32f_C1R_L(const ImageSizeL* pSrcRoi, float rate,
                                                       int32_t kernelSize, int64_t* pSpecSize) {
  // Must precede the copy, which reads through the pointer; the builder's own null test then sees
  // only the address of the local.
  OXV_CHECK(check::notNull(pSrcRoi));
  const ImageSizeL roi = *pSrcRoi;
  return pyramidLayerUpGetSizeCore_32f_C1R_L(&roi, rate, kernelSize, pSpecSize);
}

// *ppSpec is set last, and also when an asymmetric kernel yields StatusWarningKernelNotSymmetric.
// The record holds pointers into pSpecBuf, so the buffer must stay in place while the spec is in
// use.
OXV_API StatusCode oxviPyramidLayerUpInit_32f_C1R_L(PyramidLayerUpSpecL** ppSpec,
                                                    const ImageSizeL* pSrcRoi, float rate,
                                                    const float* pKernel, int32_t kernelSize,
                                                    int32_t mode, uint8_t* pSpecBuf) {
  OXV_CHECK(check::notNull(pSrcRoi));
  // The builder writes the taps into pSpecBuf before it stores the source size in the record; the
  // copy keeps that size right even if the caller's record lies inside the buffer.
  const ImageSizeL roi = *pSrcRoi;
  return pyramidLayerUpInitCore_32f_C1R_L(ppSpec, &roi, rate, pKernel, kernelSize, mode,
                                          pSpecBuf);
}

OXV_API StatusCode oxviPyramidLayerUp_32f_C1R_L(const float* pSrc, int64_t srcStep,
                                                const ImageSizeL* pSrcRoiSize, float* pDst,
                                                int64_t dstStep, const ImageSizeL* pDstRoiSize,
                                                PyramidLayerUpSpecL* pSpec) {
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec));
  OXV_CHECK(check::notNull(pSrcRoiSize, pDstRoiSize));
  // Both sizes are fixed before any pixel is written, so a size record that overlaps the
  // destination cannot change the extents midway.
  const ImageSizeL src = *pSrcRoiSize, dst = *pDstRoiSize;
  return pyramidLayerUpCore_32f_C1R_L(pSrc, srcStep, &src, pDst, dstStep, &dst, pSpec);
}

}  // extern "C"
