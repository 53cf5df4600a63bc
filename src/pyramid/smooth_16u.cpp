// Pyramids: the six 16u smoothing kernels and the stream, run in the
// row-window frame through the integer templates of smooth_int.h.
#include "pyramid/smooth_16u.h"

#include "frame/simd.h"
#include "pyramid/resample.h"

namespace oxv::pyramid {
namespace {

// Smooths 16-bit unsigned images into rows of 32-bit integers. Six kernels write those rows to a
// plane the caller supplies, while two stream functions hand them to a resampler that produces the
// 16-bit destination in the same pass. Both routes end in runSmoothing and differ mainly in the
// sink they give it. The row passes are the vector set when the query returns one, otherwise the
// plain templates.
const Smooth16uRowPasses& rowPasses() {
  const Smooth16uRowPasses* v = smooth16uVectorPasses();
  return v != nullptr ? *v : kPlainSmoothPasses<uint16_t, int32_t>;
}

// Where the stream's output rows go: a resampler fed row by row.
struct StreamSink {
  RowStreamResampler<int32_t, uint16_t>& resampler;
  // No row is declined, so the resampler is offered the whole smoothed plane.
  bool wants(int64_t) const { return true; }
  int32_t* row(int64_t y) { return resampler.rowFor(y); }
  void ready(int64_t y) { resampler.rowReady(y); }
};

template <int32_t Ch, SmoothClass Cls>
void smooth16u(const uint16_t* pSrc, int32_t srcStep, int32_t* pWork,
               PyramidDownFilterContext* pCtx, int32_t workRowLen, ImageSize roi,
               int32_t kernelSize, int32_t scaleShift, uint32_t borderFlags, int32_t sliceIndex) {
  // The kernels take srcStep in elements, so it is doubled to bytes here. Widening comes first
  // because a step of 1500000000 would overflow 32 bits when doubled.
  runSmoothing(rowPasses(), taps16uOf(pCtx, kernelSize), Cls, pSrc, int64_t{srcStep} * 2, roi, Ch, kernelSize,
               scaleShift, borderFlags, pCtx, sliceIndex, PlaneSink<int32_t>{pWork, workRowLen});
}

bool stream16u(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
               const PyramidLayerDownSpec* pSpec, uint16_t* pDst, int32_t dstStep,
               ImageSize dstRoi, int32_t ch) {
  const int32_t k = pSpec->kernelSize;
  PyramidDownFilterContext* const ctx = pSpec->pContext;
  // Row length in elements, rounded up to a multiple of 4: 5 pixels of 3 channels give 15, then
  // 16.
  const int64_t rowLen = (ch * int64_t{roi.width} + 3) / 4 * 4;
  int32_t* const work = static_cast<int32_t*>(pSpec->pWork);
  // The work area starts with two plane rows; the resampler's other storage follows them, at
  // element 32 when rowLen is 16.
  RowStreamResampler<int32_t, uint16_t> resampler(work, rowLen, work + 2 * rowLen, roi.width,
                                                  roi.height, pDst, dstStep, dstRoi.width,
                                                  dstRoi.height, pSpec->rate, ch, 3);
  // Here srcStep is already in bytes and stays unscaled. Both edge flags and slice 0 make the
  // region one whole image.
  runSmoothing(rowPasses(), taps16uOf(ctx, k), smoothClassOf(k), pSrc, int64_t{srcStep}, roi, ch, k, 11,
               kTopIsEdge | kBottomIsEdge, ctx, 0, StreamSink{resampler});
  return true;
}

}  // namespace

#define OXV_PYRAMID_SMOOTH_16U_DEFINE(name, ch, cls)                                           \
  OXV_PYRAMID_SMOOTH_16U_KERNEL(name) {                                                        \
    smooth16u<ch, SmoothClass::cls>(pSrc, srcStep, pWork, pCtx, workRowLen, roiSize,          \
                                    kernelSize, scaleShift, borderFlags, sliceIndex);          \
  }
OXV_PYRAMID_SMOOTH_16U_DEFINE(pyramidDownSmooth3_16u_C1R, 1, k3)
OXV_PYRAMID_SMOOTH_16U_DEFINE(pyramidDownSmooth5_16u_C1R, 1, k5)
OXV_PYRAMID_SMOOTH_16U_DEFINE(pyramidDownSmoothAny_16u_C1R, 1, kAny)
OXV_PYRAMID_SMOOTH_16U_DEFINE(pyramidDownSmooth3_16u_C3R, 3, k3)
OXV_PYRAMID_SMOOTH_16U_DEFINE(pyramidDownSmooth5_16u_C3R, 3, k5)
OXV_PYRAMID_SMOOTH_16U_DEFINE(pyramidDownSmoothAny_16u_C3R, 3, kAny)

bool pyramidDownStream_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                               const PyramidLayerDownSpec* pSpec, uint16_t* pDst,
                               int32_t dstStep, ImageSize dstRoi) {
  return stream16u(pSrc, srcStep, roi, pSpec, pDst, dstStep, dstRoi, 1);
}

bool pyramidDownStream_16u_C3R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                               const PyramidLayerDownSpec* pSpec, uint16_t* pDst,
                               int32_t dstStep, ImageSize dstRoi) {
  // Widths stay in pixels; the channel count is passed separately.
  return stream16u(pSrc, srcStep, roi, pSpec, pDst, dstStep, dstRoi, 3);
}

}  // namespace oxv::pyramid
