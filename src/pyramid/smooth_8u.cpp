// Pyramids: the six 8u smoothing kernels and the halving, run in the
// row-window frame through the integer templates of smooth_int.h.
#include "pyramid/smooth_8u.h"

#include "pyramid/halve_compact_8u.h"

namespace oxv::pyramid {
namespace {

// Where the halving's output rows go: the even rows, decimated, into the
// destination.
struct HalvingSink {
  // Reused for each kept row, so a row must be decimated before the next one is formed over it.
  int16_t* scratch;  // one row
  uint8_t* dst;
  // dstStep counts bytes; DW counts output pixels, not channel elements.
  int64_t dstStep, DW;
  int32_t ch;
  void (*decimate)(const int16_t* in, uint8_t* out, int64_t DW, int32_t ch);
  // Turning down odd rows saves their vertical pass only; their source rows still have to enter
  // the window, since neighbouring even rows sum over them.
  bool wants(int64_t y) const { return (y & 1) == 0; }
  int16_t* row(int64_t) { return scratch; }
  // y is even here, so the division is exact: plane row 6 lands in destination row 3.
  void ready(int64_t y) { decimate(scratch, dst + (y / 2) * dstStep, DW, ch); }
};

template <int32_t Ch, SmoothClass Cls>
void smooth8u(const uint8_t* pSrc, int32_t srcStep, int16_t* pWork, PyramidDownFilterContext* pCtx,
              int32_t workRowLen, ImageSize roi, int32_t kernelSize, int32_t scaleShift,
              uint32_t borderFlags, int32_t sliceIndex) {
  // The step is in bytes and is widened so that row offsets are computed in 64 bits; workRowLen
  // counts i16 elements.
  runSmoothing(smooth8uPasses(), taps8uOf(pCtx, kernelSize), Cls, pSrc, int64_t{srcStep}, roi, Ch, kernelSize,
               scaleShift, borderFlags, pCtx, sliceIndex, PlaneSink<int16_t>{pWork, workRowLen});
}

}  // namespace

const Smooth8uRowPasses& smooth8uPasses() {
  const Smooth8uRowPasses* v = smooth8uVectorPasses();
  // Either choice gives the same output, as the vector passes are bit-identical to the plain ones.
  return v != nullptr ? *v : kPlainSmoothPasses<uint8_t, int16_t>;
}

// The parameter names come from the declaring macro in the header, so a rename there must be
// repeated here.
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
  // Sizes 3 and 5 leave here; what follows runs for k of 7 and up.
  if (k <= 5) return pyramidDownHalveCompact_8u(pSrc, srcStep, roi, pSpec, pDst, dstStep, ch, anyClass);
  PyramidDownFilterContext* const ctx = pSpec->pContext;
  const Decimate8u* v = decimate8uVector();
  // Both edges mirror, so with k = 7 row -2 is read as row 2, which needs k < h. The output width
  // rounds up: 7 pixels give 4, taken from pixels 0, 2, 4 and 6.
  runSmoothing(smooth8uPasses(), taps8uOf(ctx, k), anyClass ? SmoothClass::kAny : smoothClassOf(k), pSrc,
               int64_t{srcStep}, roi, ch, k, 15, kTopIsEdge | kBottomIsEdge, ctx, 0,
               HalvingSink{static_cast<int16_t*>(pSpec->pWork), pDst, dstStep, (int64_t{roi.width} + 1) / 2, ch,
                           v != nullptr ? *v : &plain8u::decimateRow});
}

bool pyramidDownHalve_8u_C3R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi,
                             const PyramidLayerDownSpec* pSpec, int32_t, uint8_t* pDst, int32_t dstStep,
                             int32_t, int32_t, int32_t) {
  // The unnamed parameters only fill the table's signature; the shift is fixed at 15 in the call
  // below.
  pyramidDownHalveRows_8u(pSrc, srcStep, roi, pSpec, pDst, dstStep, 3, false);
  return true;
}

}  // namespace oxv::pyramid
