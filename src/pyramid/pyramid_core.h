// Pyramids: the cores behind the exports of the pyramid record and the
// layer-down specs.  The exports with 32-bit sizes widen nothing: each core
// is a template over the size convention, instantiated for both.
//
// Check orders (the first failing check decides; nothing is written on
// failure):
//   record size query   pPyrSize, pBufSize null -8; height, width < 1 -6;
//                       levels < 1 -5; rate -5; a size above the result's
//                       width -232
//   record Init         ppPyr, record buffer, work buffer null -8; height,
//                       width < 1 -6; rate -5; levels < 1 -5; -232 as its query
//   layer size query    pSpecSize, pBufSize null -8; height, width < 1 -6;
//                       rate -5; kernel size < 3, even -5; -232
//   layer Init          mode != 2 -5; ppSpec, kernel, spec memory null -8;
//                       work buffer null in the normal case -8; height, width
//                       < 1 -6; rate -5; kernel size < 3, even -5; -232 as its
//                       query; normalised integer taps beyond 16 bits -5
// The _L exports refuse a null size record (-8) before reading it; the layer
// Init_L tests its mode first.
#pragma once
#include <cstdint>

#include "oxvcv.h"
#include "pyramid/pyramid_records.h"

namespace oxv::pyramid {

StatusCode pyramidGetSizeCore(int32_t* pPyrSize, int32_t* pBufSize, int32_t level,
                              const ImageSize& roi, float rate);
StatusCode pyramidGetSizeCore_L(int64_t* pPyrSize, int64_t* pBufSize, int32_t level,
                                const ImageSizeL* pRoi, float rate);
StatusCode pyramidInitCore(PyramidRecord** ppPyr, int32_t level, const ImageSize& roi,
                           float rate, uint8_t* pPyrBuffer, uint8_t* pBuffer);
StatusCode pyramidInitCore_L(PyramidRecordL** ppPyr, int32_t level, const ImageSizeL* pRoi,
                             float rate, uint8_t* pPyrBuffer, uint8_t* pBuffer);

// The record's fields end 44 bytes into the record buffer; its arrays follow.
inline constexpr int64_t kPyramidRecordFieldBytes = 44;
// Record size for L levels: 52 L + 152 (both conventions).
constexpr int64_t pyramidRecordSize(int64_t levels) { return 52 * levels + 152; }

// ---- layer-down specs --------------------------------------------------------------
StatusCode layerDownGetSizeCore(LayerDownForm form, ImageSize roi, float rate,
                                int32_t kernelSize, int32_t* pSpecSize, int32_t* pBufSize);
StatusCode pyramidLayerDownGetSizeCore_32f_C1R_L(const ImageSizeL* pRoi, float rate,
                                                 int32_t kernelSize, int64_t* pSpecSize,
                                                 int64_t* pBufSize);
// pKernel: int16_t taps for 8u and 16u, float for 32f.
StatusCode layerDownInitCore(LayerDownForm form, PyramidLayerDownSpec** ppSpec, ImageSize roi,
                             float rate, const void* pKernel, int32_t kernelSize, int32_t mode,
                             uint8_t* pMem, uint8_t* pBuffer);
StatusCode pyramidLayerDownInitCore_32f_C1R_L(PyramidLayerDownSpecL** ppSpec,
                                              const ImageSizeL* pRoi, float rate,
                                              const float* pKernel, int32_t kernelSize,
                                              int32_t mode, uint8_t* pMem, uint8_t* pBuffer);

}  // namespace oxv::pyramid
