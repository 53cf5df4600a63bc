// 8u flat morphology kernels: the named kernels, which choose between the
// plain reference kernels and the vector kernels, and the arbitrary-mask
// dispatchers.
#include "morphology/morph_kernels_8u.h"

namespace oxv::morph {
namespace {

template <MorphOp Op>
void maskDispatch(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                  int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                  const uint8_t* mask, uint32_t flags, int32_t channels) {
  constexpr bool kDilate = Op == MorphOpDilate;
  if ((flags & MorphMaskPattern) != 0)
    return (kDilate ? dilateMaskPattern_8u : erodeMaskPattern_8u)(
        src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, flags, channels);
  if ((flags & MorphMaskStartPair) != 0)
    return (kDilate ? dilateMaskRowColumn_8u : erodeMaskRowColumn_8u)(
        src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
  if ((flags & MorphMaskRowRuns) != 0)
    return (kDilate ? dilateMaskRowRuns_8u : erodeMaskRowRuns_8u)(
        src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
  (kDilate ? dilateMaskGeneric_8u : erodeMaskGeneric_8u)(src, srcStep, dst, dstStep, rowBytes,
                                                         rows, maskW, maskH, mask, channels);
}

}  // namespace

// ---- named kernels ------------------------------------------------------------------------
void dilateRowKernel_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                        int32_t channels) {
  chosenRowKernel<uint8_t, MorphOpDilate>(src, dst, rowBytes, maskW, channels);
}
void erodeRowKernel_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                       int32_t channels) {
  chosenRowKernel<uint8_t, MorphOpErode>(src, dst, rowBytes, maskW, channels);
}
void dilateRowPass_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                      int64_t channels) {
  dilateRowKernel_8u(src, dst, rowBytes, maskW, static_cast<int32_t>(channels));
}
void erodeRowPass_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                     int64_t channels) {
  erodeRowKernel_8u(src, dst, rowBytes, maskW, static_cast<int32_t>(channels));
}

void dilateColumnKernel_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                           int64_t rowBytes, int64_t maskH) {
  chosenColumnKernel<uint8_t, MorphOpDilate>(ringBase, pitch, dst, rowBytes, maskH, 0);
}
void erodeColumnKernel_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                          int64_t rowBytes, int64_t maskH) {
  chosenColumnKernel<uint8_t, MorphOpErode>(ringBase, pitch, dst, rowBytes, maskH, 0);
}
void dilateColumnPass_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                         int64_t rowBytes, int64_t maskH) {
  dilateColumnKernel_8u(ringBase, pitch, dst, rowBytes, maskH);
}
void erodeColumnPass_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                        int64_t rowBytes, int64_t maskH) {
  erodeColumnKernel_8u(ringBase, pitch, dst, rowBytes, maskH);
}

void dilateRingWalk_8u(const uint8_t* pTopLeft, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                       int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                       int32_t channels, uint8_t* ring, int64_t pitch) {
  chosenRingWalk<uint8_t, MorphOpDilate>(pTopLeft, srcStep, pDst, dstStep, rowBytes, rows, maskW, maskH,
                                channels, ring, pitch);
}
void erodeRingWalk_8u(const uint8_t* pTopLeft, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                      int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                      int32_t channels, uint8_t* ring, int64_t pitch) {
  chosenRingWalk<uint8_t, MorphOpErode>(pTopLeft, srcStep, pDst, dstStep, rowBytes, rows, maskW, maskH,
                               channels, ring, pitch);
}

#define OXV_MORPH_3X3_DEF(op, Op, cn, ch)                                                   \
  void op##3x3_8u_##cn##R(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, \
                          int64_t rowBytes, int64_t height) {                               \
    chosenKernel3x3<uint8_t, Op>(src, srcStep, dst, dstStep, rowBytes, height, ch);                  \
  }
OXV_MORPH_3X3_DEF(dilate, MorphOpDilate, C1, 1)
OXV_MORPH_3X3_DEF(dilate, MorphOpDilate, C3, 3)
OXV_MORPH_3X3_DEF(dilate, MorphOpDilate, C4, 4)
OXV_MORPH_3X3_DEF(erode, MorphOpErode, C1, 1)
OXV_MORPH_3X3_DEF(erode, MorphOpErode, C3, 3)
OXV_MORPH_3X3_DEF(erode, MorphOpErode, C4, 4)
#undef OXV_MORPH_3X3_DEF

void dilateMaskGeneric_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                          int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                          const uint8_t* mask, int32_t channels) {
  chosenMaskGeneric<uint8_t, MorphOpDilate>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH,
                                   mask, channels);
}
void erodeMaskGeneric_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                         int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                         const uint8_t* mask, int32_t channels) {
  chosenMaskGeneric<uint8_t, MorphOpErode>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH,
                                  mask, channels);
}

void dilateMask_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                   int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                   const uint8_t* mask, uint32_t flags, int32_t channels) {
  maskDispatch<MorphOpDilate>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask,
                              flags, channels);
}
void erodeMask_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                  int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                  const uint8_t* mask, uint32_t flags, int32_t channels) {
  maskDispatch<MorphOpErode>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask,
                             flags, channels);
}

}  // namespace oxv::morph
