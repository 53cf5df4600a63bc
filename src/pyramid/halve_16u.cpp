// Pyramids: the 16u one-pass halving in the row-window frame.
#include "pyramid/halve_16u.h"

#include "pyramid/smooth_frame.h"

namespace oxv::pyramid {
namespace {

const Halve16uRowPasses kPlainPasses{&plain::horizontalEvenRow, &plain::verticalEvenRow};

struct Halve16uPolicy {
  const Halve16uRowPasses& passes;
  Taps16u taps;
  SmoothClass cls;
  int64_t w, DW;
  int32_t ch, n;
  int64_t G;
  uint16_t* scratch;
  uint8_t* dst;
  int64_t dstStep;

  void enter(int32_t, const void* srcRow, void* sumRow) {
    passes.horizontal(static_cast<const uint16_t*>(srcRow), static_cast<int32_t*>(sumRow), w, ch,
                      scratch, taps);
  }
  void emit(int64_t y, void* const* sumRows) {
    if ((y & 1) != 0) return;
    passes.vertical(reinterpret_cast<int32_t* const*>(sumRows),
                    reinterpret_cast<uint16_t*>(dst + (y / 2) * dstStep), DW, ch, taps, cls, n, G);
  }
};

bool halve16u(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
              const PyramidLayerDownSpec* pSpec, uint16_t* pDst, int32_t dstStep, int32_t ch,
              int32_t scaleShift) {
  const int32_t k = pSpec->kernelSize;
  PyramidDownFilterContext* const ctx = pSpec->pContext;
  const Halve16uRowPasses* v = halve16uVectorPasses();
  const int64_t w = roi.width;
  const int64_t DW = (w + 1) / 2;
  Halve16uPolicy p{v != nullptr ? *v : kPlainPasses,
                   taps16uOf(ctx, k),
                   smoothClassOf(k),
                   w,
                   DW,
                   ch,
                   scaleShift,
                   ch * w / 8 * 8,
                   static_cast<uint16_t*>(pSpec->pWork),  // unused on this path
                   reinterpret_cast<uint8_t*>(pDst),
                   dstStep};
  runRowWindow(pSrc, srcStep, roi.height, k, kTopIsEdge | kBottomIsEdge, ctx, 0, p);
  return true;
}

}  // namespace

bool pyramidDownHalve_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                              const PyramidLayerDownSpec* pSpec, int32_t, uint16_t* pDst,
                              int32_t dstStep, int32_t scaleShift, int32_t, int32_t) {
  return halve16u(pSrc, srcStep, roi, pSpec, pDst, dstStep, 1, scaleShift);
}

bool pyramidDownHalve_16u_C3R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                              const PyramidLayerDownSpec* pSpec, int32_t, uint16_t* pDst,
                              int32_t dstStep, int32_t scaleShift, int32_t, int32_t) {
  return halve16u(pSrc, srcStep, roi, pSpec, pDst, dstStep, 3, scaleShift);
}

}  // namespace oxv::pyramid
