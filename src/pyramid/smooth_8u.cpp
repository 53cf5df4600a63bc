// Pyramids: the six 8u smoothing kernels, one template over channels and
// kernel class, run in the row-window frame.
#include "pyramid/smooth_8u.h"

#include "pyramid/halve_compact_8u.h"

#include "pyramid/smooth_frame.h"

namespace oxv::pyramid {
namespace {

const Smooth8uRowPasses kPlainPasses{&plain8u::horizontalRow, &plain8u::verticalRow};

// Where output rows go: every row into the plane (the smoothing kernels), or
// the even rows, decimated, into the destination (the halving).
struct PlaneSink {
  int16_t* pWork;
  int64_t workRowLen;
  bool wants(int64_t) const { return true; }
  int16_t* row(int64_t y) { return pWork + y * workRowLen; }
  void ready(int64_t) {}
};

struct HalvingSink {
  int16_t* scratch;  // one row
  uint8_t* dst;
  int64_t dstStep, DW;
  int32_t ch;
  void (*decimate)(const int16_t* in, uint8_t* out, int64_t DW, int32_t ch);
  bool wants(int64_t y) const { return (y & 1) == 0; }
  int16_t* row(int64_t) { return scratch; }
  void ready(int64_t y) { decimate(scratch, dst + (y / 2) * dstStep, DW, ch); }
};

template <class Sink>
struct Smooth8uPolicy {
  const Smooth8uRowPasses& passes;
  Taps8u taps;
  SmoothClass cls;
  int64_t w, N;
  int32_t ch, n;
  Sink sink;
  PyramidDownFilterContext* slice;

  void enter(int32_t entry, const void* srcRow, void* sumRow) {
    const uint8_t* x = static_cast<const uint8_t*>(srcRow);
    const uint8_t* left = nullptr;
    const uint8_t* right = nullptr;
    if (cls == SmoothClass::kAny) {
      // The row's ends with their mirrored extension, in this entry's strips.
      uint8_t* l = static_cast<uint8_t*>(slice->pLeftStrips[entry]);
      uint8_t* r = static_cast<uint8_t*>(slice->pRightStrips[entry]);
      plain8u::fillStrip(x, w, ch, -int64_t{taps.R}, taps.R, l);
      plain8u::fillStrip(x, w, ch, w - 2 * int64_t{taps.R}, taps.R, r);
      left = l;
      right = r;
    }
    passes.horizontal(x, static_cast<int32_t*>(sumRow), w, ch, taps, left, right);
  }
  void emit(int64_t y, void* const* sumRows) {
    if (!sink.wants(y)) return;
    passes.vertical(reinterpret_cast<int32_t* const*>(sumRows), sink.row(y), N, taps, cls, n);
    sink.ready(y);
  }
};

template <int32_t Ch, SmoothClass Cls>
void smooth8u(const uint8_t* pSrc, int32_t srcStep, int16_t* pWork, PyramidDownFilterContext* pCtx,
              int32_t workRowLen, ImageSize roi, int32_t kernelSize, int32_t scaleShift,
              uint32_t borderFlags, int32_t sliceIndex) {
  Smooth8uPolicy<PlaneSink> p{smooth8uPasses(),
                              taps8uOf(pCtx, kernelSize),
                              Cls,
                              roi.width,
                              int64_t{Ch} * roi.width,
                              Ch,
                              scaleShift,
                              PlaneSink{pWork, workRowLen},
                              pCtx->pSlices[sliceIndex]};
  runRowWindow(pSrc, int64_t{srcStep}, roi.height, kernelSize, borderFlags, pCtx, sliceIndex, p);
}

}  // namespace

const Smooth8uRowPasses& smooth8uPasses() {
  const Smooth8uRowPasses* v = smooth8uVectorPasses();
  return v != nullptr ? *v : kPlainPasses;
}

#define OXV_PYRAMID_SMOOTH_8U_DEFINE(name, ch, cls)                                            \
  OXV_PYRAMID_SMOOTH_8U_KERNEL(name) {                                                         \
    smooth8u<ch, SmoothClass::cls>(pSrc, srcStep, pWork, pCtx, workRowLen, roiSize, kernelSize, \
                                   scaleShift, borderFlags, sliceIndex);                       \
  }
OXV_PYRAMID_SMOOTH_8U_DEFINE(pyramidDownSmooth3_8u_C1R, 1, k3)
OXV_PYRAMID_SMOOTH_8U_DEFINE(pyramidDownSmooth5_8u_C1R, 1, k5)
OXV_PYRAMID_SMOOTH_8U_DEFINE(pyramidDownSmoothAny_8u_C1R, 1, kAny)
OXV_PYRAMID_SMOOTH_8U_DEFINE(pyramidDownSmooth3_8u_C3R, 3, k3)
OXV_PYRAMID_SMOOTH_8U_DEFINE(pyramidDownSmooth5_8u_C3R, 3, k5)
OXV_PYRAMID_SMOOTH_8U_DEFINE(pyramidDownSmoothAny_8u_C3R, 3, kAny)

void pyramidDownHalveRows_8u(const uint8_t* pSrc, int32_t srcStep, ImageSize roi, const PyramidLayerDownSpec* pSpec,
                             uint8_t* pDst, int32_t dstStep, int32_t ch, bool anyClass) {
  const int32_t k = pSpec->kernelSize;
  if (k <= 5) return pyramidDownHalveCompact_8u(pSrc, srcStep, roi, pSpec, pDst, dstStep, ch, anyClass);
  PyramidDownFilterContext* const ctx = pSpec->pContext;
  const Decimate8u* v = decimate8uVector();
  Smooth8uPolicy<HalvingSink> p{smooth8uPasses(),
                                taps8uOf(ctx, k),
                                anyClass ? SmoothClass::kAny : smoothClassOf(k),
                                roi.width,
                                int64_t{ch} * roi.width,
                                ch,
                                15,
                                HalvingSink{static_cast<int16_t*>(pSpec->pWork), pDst, dstStep,
                                            (int64_t{roi.width} + 1) / 2, ch,
                                            v != nullptr ? *v : &plain8u::decimateRow},
                                ctx->pSlices[0]};
  runRowWindow(pSrc, int64_t{srcStep}, roi.height, k, kTopIsEdge | kBottomIsEdge, ctx, 0, p);
}

bool pyramidDownHalve_8u_C3R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi,
                             const PyramidLayerDownSpec* pSpec, int32_t, uint8_t* pDst, int32_t dstStep,
                             int32_t, int32_t, int32_t) {
  pyramidDownHalveRows_8u(pSrc, srcStep, roi, pSpec, pDst, dstStep, 3, false);
  return true;
}

}  // namespace oxv::pyramid
