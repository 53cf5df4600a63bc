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
  int64_t w;
  int32_t ch, n;
  int64_t G;
  int64_t j0, j1;  // the strip
  uint16_t* scratch;
  uint8_t* dst;
  int64_t dstStep;
  SourceRows rows;

  void enter(int32_t, const void* srcRow, void* sumRow) {
    // Three channels: the next row requested piece by piece while this one
    // is read.
    passes.horizontal(static_cast<const uint16_t*>(srcRow), static_cast<int32_t*>(sumRow), w, ch, j0,
                      j1, scratch, ch == 3 ? static_cast<const uint16_t*>(rows.next(srcRow)) : nullptr,
                      taps);
  }
  void emit(int64_t y, void* const* sumRows) {
    if ((y & 1) != 0) return;
    passes.vertical(reinterpret_cast<int32_t* const*>(sumRows),
                    reinterpret_cast<uint16_t*>(dst + (y / 2) * dstStep), ch, j0, j1, taps, cls, n, G);
  }
};

// Destination pixels a strip.  Whole rows: strips narrower than the row
// keep the window's sum rows in the first-level cache but read each source
// row in pieces a row step apart, which costs more than it saves on images
// of a few megapixels.
int64_t stripWidth(int64_t DW) { return DW; }

bool halve16u(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
              const PyramidLayerDownSpec* pSpec, uint16_t* pDst, int32_t dstStep, int32_t ch,
              int32_t scaleShift) {
  const int32_t k = pSpec->kernelSize;
  PyramidDownFilterContext* const ctx = pSpec->pContext;
  const Halve16uRowPasses* v = halve16uVectorPasses();
  const int64_t w = roi.width;
  const int64_t DW = (w + 1) / 2;
  const int64_t S = stripWidth(DW);
  for (int64_t j0 = 0; j0 < DW; j0 += S) {
    Halve16uPolicy p{v != nullptr ? *v : kPlainPasses,
                     taps16uOf(ctx, k),
                     smoothClassOf(k),
                     w,
                     ch,
                     scaleShift,
                     ch * w / 8 * 8,
                     j0,
                     j0 + S < DW ? j0 + S : DW,
                     static_cast<uint16_t*>(pSpec->pWork),  // unused on this path
                     reinterpret_cast<uint8_t*>(pDst),
                     dstStep,
                     SourceRows(pSrc, srcStep, roi.height)};
    runRowWindow(pSrc, srcStep, roi.height, k, kTopIsEdge | kBottomIsEdge, ctx, 0, p);
  }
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
