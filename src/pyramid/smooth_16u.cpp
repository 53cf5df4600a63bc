// Pyramids: the six 16u smoothing kernels, one template over channels and
// kernel class, run in the row-window frame.
#include "pyramid/smooth_16u.h"

#include "frame/simd.h"
#include "pyramid/smooth_frame.h"

namespace oxv::pyramid {
namespace {

const Smooth16uRowPasses kPlainPasses{&plain::horizontalRow, &plain::verticalRow};

const Smooth16uRowPasses& rowPasses() {
  const Smooth16uRowPasses* v = smooth16uVectorPasses();
  return v != nullptr ? *v : kPlainPasses;
}

struct Smooth16uPolicy {
  const Smooth16uRowPasses& passes;
  Taps16u taps;
  SmoothClass cls;
  int64_t w, N;
  int32_t ch, n;
  int32_t* pWork;
  int64_t workRowLen;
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
    passes.vertical(reinterpret_cast<int32_t* const*>(sumRows), pWork + y * workRowLen, N, taps,
                    cls, n);
  }
};

template <int32_t Ch, SmoothClass Cls>
void smooth16u(const uint16_t* pSrc, int32_t srcStep, int32_t* pWork,
               PyramidDownFilterContext* pCtx, int32_t workRowLen, ImageSize roi,
               int32_t kernelSize, int32_t scaleShift, uint32_t borderFlags, int32_t sliceIndex) {
  PyramidDownFilterContext* const slice = pCtx->pSlices[sliceIndex];
  Smooth16uPolicy p{rowPasses(),
                    taps16uOf(pCtx, kernelSize),
                    Cls,
                    roi.width,
                    int64_t{Ch} * roi.width,
                    Ch,
                    scaleShift,
                    pWork,
                    workRowLen,
                    slice};
  runRowWindow(pSrc, int64_t{srcStep} * 2, roi.height, kernelSize, borderFlags, pCtx, sliceIndex,
               p);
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

}  // namespace oxv::pyramid
