// Pyramids: the six 16u smoothing kernels, one template over channels and
// kernel class, run in the row-window frame.
#include "pyramid/smooth_16u.h"

#include "frame/simd.h"
#include "pyramid/resample.h"
#include "pyramid/smooth_frame.h"

namespace oxv::pyramid {
namespace {

const Smooth16uRowPasses kPlainPasses{&plain::horizontalRow, &plain::verticalRow};

const Smooth16uRowPasses& rowPasses() {
  const Smooth16uRowPasses* v = smooth16uVectorPasses();
  return v != nullptr ? *v : kPlainPasses;
}

// Where output rows go: the plane (two-stage path) or a resampler fed row
// by row.
struct PlaneSink {
  int32_t* pWork;
  int64_t workRowLen;
  int32_t* row(int64_t y) { return pWork + y * workRowLen; }
  void ready(int64_t) {}
};

struct StreamSink {
  RowStreamResampler<int32_t, uint16_t>& resampler;
  int32_t* row(int64_t y) { return resampler.rowFor(y); }
  void ready(int64_t y) { resampler.rowReady(y); }
};

template <class Sink>
struct Smooth16uPolicy {
  const Smooth16uRowPasses& passes;
  Taps16u taps;
  SmoothClass cls;
  int64_t w, N;
  int32_t ch, n;
  Sink sink;
  PyramidDownFilterContext* slice;

  void enter(int32_t entry, const void* srcRow, void* sumRow) {
    const uint16_t* x = static_cast<const uint16_t*>(srcRow);
    const uint16_t* left = nullptr;
    const uint16_t* right = nullptr;
    if (cls == SmoothClass::kAny) {
      // The row's ends with their mirrored extension, in this entry's strips.
      uint16_t* l = static_cast<uint16_t*>(slice->pLeftStrips[entry]);
      uint16_t* r = static_cast<uint16_t*>(slice->pRightStrips[entry]);
      plain::fillStrip(x, w, ch, -int64_t{taps.R}, taps.R, l);
      plain::fillStrip(x, w, ch, w - 2 * int64_t{taps.R}, taps.R, r);
      left = l;
      right = r;
    }
    passes.horizontal(x, static_cast<int32_t*>(sumRow), w, ch, taps, left, right);
  }
  void emit(int64_t y, void* const* sumRows) {
    passes.vertical(reinterpret_cast<int32_t* const*>(sumRows), sink.row(y), N, taps, cls, n);
    sink.ready(y);
  }
};

template <int32_t Ch, SmoothClass Cls>
void smooth16u(const uint16_t* pSrc, int32_t srcStep, int32_t* pWork,
               PyramidDownFilterContext* pCtx, int32_t workRowLen, ImageSize roi,
               int32_t kernelSize, int32_t scaleShift, uint32_t borderFlags, int32_t sliceIndex) {
  PyramidDownFilterContext* const slice = pCtx->pSlices[sliceIndex];
  Smooth16uPolicy<PlaneSink> p{rowPasses(),
                               taps16uOf(pCtx, kernelSize),
                               Cls,
                               roi.width,
                               int64_t{Ch} * roi.width,
                               Ch,
                               scaleShift,
                               PlaneSink{pWork, workRowLen},
                               slice};
  runRowWindow(pSrc, int64_t{srcStep} * 2, roi.height, kernelSize, borderFlags, pCtx, sliceIndex,
               p);
}

bool stream16u(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
               const PyramidLayerDownSpec* pSpec, uint16_t* pDst, int32_t dstStep,
               ImageSize dstRoi, int32_t ch) {
  const int32_t k = pSpec->kernelSize;
  PyramidDownFilterContext* const ctx = pSpec->pContext;
  const int64_t rowLen = (ch * int64_t{roi.width} + 3) / 4 * 4;
  int32_t* const work = static_cast<int32_t*>(pSpec->pWork);
  RowStreamResampler<int32_t, uint16_t> resampler(work, rowLen, work + 2 * rowLen, roi.width,
                                                  roi.height, pDst, dstStep, dstRoi.width,
                                                  dstRoi.height, pSpec->rate, ch, 3);
  Smooth16uPolicy<StreamSink> p{rowPasses(),
                                taps16uOf(ctx, k),
                                smoothClassOf(k),
                                roi.width,
                                int64_t{ch} * roi.width,
                                ch,
                                11,
                                StreamSink{resampler},
                                ctx->pSlices[0]};
  runRowWindow(pSrc, srcStep, roi.height, k, kTopIsEdge | kBottomIsEdge, ctx, 0, p);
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
  return stream16u(pSrc, srcStep, roi, pSpec, pDst, dstStep, dstRoi, 3);
}

}  // namespace oxv::pyramid
