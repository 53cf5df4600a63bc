// Pyramids: the 16u smoothing kernels: the integer templates of smooth_int.h
// over 16u sources and i32 planes (horizontal shift 10, scale exponent 11),
// and the stream of smoothing and resampling in one pass.
#pragma once
#include <cstdint>

#include "pyramid/pyramid_records.h"
#include "pyramid/smooth_int.h"

namespace oxv::pyramid {

using Taps16u = SmoothTaps;

inline Taps16u taps16uOf(const PyramidDownFilterContext* ctx, int32_t k) {
  Taps16u t{static_cast<const int16_t*>(ctx->pHalfTaps), ctx->pHalfTapsF32, k / 2};
  int64_t sum = 0;
  for (int32_t j = 0; j <= t.R; ++j) sum += (j == 0 ? 1 : 2) * int64_t{t.tap(j) < 0 ? -t.tap(j) : t.tap(j)};
  t.bounded = sum < 32768;
  return t;
}

// Row passes of one kernel run: the plain ones, or vector ones bit-identical
// to them (smooth_16u_simd.cpp).
using Smooth16uRowPasses = SmoothRowPasses<uint16_t, int32_t>;

// The vector row passes where the processor runs them, else null.
const Smooth16uRowPasses* smooth16uVectorPasses();

// The six members (the dispatchers' argument list; srcStep and workRowLen in
// elements).  Preconditions: k odd, k < w and k < h, workRowLen >= c w, the
// context laid for at least this region.
#define OXV_PYRAMID_SMOOTH_16U_KERNEL(name)                                                    \
  void name(const uint16_t* pSrc, int32_t srcStep, int32_t* pWork,                            \
            PyramidDownFilterContext* pCtx, int32_t workRowLen, ImageSize roiSize,             \
            int32_t kernelSize, int32_t scaleShift, uint32_t borderFlags, int32_t sliceIndex)
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmooth3_16u_C1R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmooth5_16u_C1R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmoothAny_16u_C1R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmooth3_16u_C3R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmooth5_16u_C3R);
OXV_PYRAMID_SMOOTH_16U_KERNEL(pyramidDownSmoothAny_16u_C3R);

// Smoothing and resampling in one pass over the rows (srcStep and dstStep
// in bytes): the plane's rows go to the resampler as they are formed, two
// plane rows in the work area, the same bytes as the two stages.
bool pyramidDownStream_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                               const PyramidLayerDownSpec* pSpec, uint16_t* pDst,
                               int32_t dstStep, ImageSize dstRoi);
bool pyramidDownStream_16u_C3R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                               const PyramidLayerDownSpec* pSpec, uint16_t* pDst,
                               int32_t dstStep, ImageSize dstRoi);

}  // namespace oxv::pyramid
