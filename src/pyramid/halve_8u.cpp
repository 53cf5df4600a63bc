// Pyramids: the 8u one-channel layer down at rate 2: the one-pass five-tap
// kernel in the row-window frame, and the smoothing-and-decimation branch.
#include "pyramid/halve_8u.h"

#include "pyramid/smooth_frame.h"

namespace oxv::pyramid {
namespace {

// Halves one-channel 8u images, in one pass for five taps that halve5InRange accepts and through
// pyramidDownHalveRows_8u otherwise. In the one-pass case runRowWindow drives a Halve5Policy,
// whose enter turns a source row into i16 sums and whose emit turns a window of such rows into a
// destination row.
const Halve5RowPasses kPlainPasses{&plain8u::halve5HorizontalRow, &plain8u::halve5VerticalRow};

struct Halve5Policy {
  // Held by reference, so the chosen table must outlive the run; kPlainPasses has static storage.
  const Halve5RowPasses& passes;
  Halve5Taps taps;
  int64_t w, DW, B;
  int32_t n;
  uint8_t* dst;
  int64_t dstStep;

  void enter(int32_t, const void* srcRow, void* sumRow) {
    passes.horizontal(static_cast<const uint8_t*>(srcRow), static_cast<int16_t*>(sumRow), w, taps);
  }
  void emit(int64_t y, void* const* sumRows) {
    // Only even rows give output: y = 6 writes destination row 3, y = 7 nothing.
    if ((y & 1) != 0) return;
    passes.vertical(reinterpret_cast<const int16_t* const*>(sumRows), dst + (y / 2) * dstStep, DW, B,
                    taps, n);
  }
};

}  // namespace

void pyramidDownSmoothHalve5_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                    PyramidDownFilterContext* pCtx, int32_t dstStep, ImageSize roiSize,
                                    int32_t kernelSize, int32_t scaleShift, uint32_t borderFlags,
                                    int32_t sliceIndex) {
  const Halve5RowPasses* v = halve5VectorPasses();
  const int64_t w = roiSize.width;
  // DW rounds up, so an odd width keeps its last pixel: w = 7 gives 4.
  Halve5Policy p{v != nullptr ? *v : kPlainPasses,
                 halve5TapsOf(pCtx),
                 w,
                 (w + 1) / 2,
                 plain8u::halve5BlockEnd(w),
                 scaleShift,
                 pDst,
                 dstStep};
  runRowWindow(pSrc, srcStep, roiSize.height, kernelSize, borderFlags, pCtx, sliceIndex, p);
}

bool pyramidDownHalve_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi,
                             const PyramidLayerDownSpec* pSpec, int32_t workRowLen, uint8_t* pDst,
                             int32_t dstStep, int32_t scaleShift, int32_t fracBits, int32_t) {
  const int32_t k = pSpec->kernelSize;
  PyramidDownFilterContext* const ctx = pSpec->pContext;
  // The size test comes first, so the five taps are read only for a kernel of 5.
  if (k == 5 && halve5InRange(halve5TapsOf(ctx))) {
    // The vertical pass takes a single shift n, here the sum of both.
    pyramidDownSmoothHalve5_8u_C1R(pSrc, srcStep, pDst, ctx, dstStep, roi, 5, scaleShift + fracBits,
                                   kTopIsEdge | kBottomIsEdge, 0);
    return true;
  }
  // Smoothing with the 3-tap or the any-size member, then the decimation,
  // the vertical pass at the even rows only (the same bytes).
  (void)workRowLen;
  (void)fracBits;
  // A kernel of 5 with taps out of range also lands here, with the last argument true.
  pyramidDownHalveRows_8u(pSrc, srcStep, roi, pSpec, pDst, dstStep, 1, k != 3);
  return true;
}

// Looks at the size alone, whatever the taps.
bool pyramidDownHalveMatches_8u_C1R(const PyramidLayerDownSpec& spec) { return spec.kernelSize != 5; }

}  // namespace oxv::pyramid
