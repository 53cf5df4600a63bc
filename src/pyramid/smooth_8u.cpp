// Pyramids: the six 8u smoothing kernels, one template over channels and
// kernel class, run in the row-window frame.
#include "pyramid/smooth_8u.h"

#include "pyramid/smooth_frame.h"

namespace oxv::pyramid {
namespace {

const Smooth8uRowPasses kPlainPasses{&plain8u::horizontalRow, &plain8u::verticalRow};

struct Smooth8uPolicy {
  const Smooth8uRowPasses& passes;
  Taps8u taps;
  SmoothClass cls;
  int64_t w, N;
  int32_t ch, n;
  int16_t* pWork;
  int64_t workRowLen;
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
    passes.vertical(reinterpret_cast<int32_t* const*>(sumRows), pWork + y * workRowLen, N, taps, cls, n);
  }
};

template <int32_t Ch, SmoothClass Cls>
void smooth8u(const uint8_t* pSrc, int32_t srcStep, int16_t* pWork, PyramidDownFilterContext* pCtx,
              int32_t workRowLen, ImageSize roi, int32_t kernelSize, int32_t scaleShift,
              uint32_t borderFlags, int32_t sliceIndex) {
  Smooth8uPolicy p{smooth8uPasses(),
                   taps8uOf(pCtx, kernelSize),
                   Cls,
                   roi.width,
                   int64_t{Ch} * roi.width,
                   Ch,
                   scaleShift,
                   pWork,
                   workRowLen,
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

}  // namespace oxv::pyramid
