// Flat morphology kernels and bodies for one-channel 16s and 16u images: the
// named entries and kernels over the chosen kernels of morph_kernels.h.
#include "morphology/morph_kernels_16.h"

namespace oxv::morph {

// Defines, for one operation and one 16-bit element type, a set of thin named functions that fix
// the template arguments and leave all pixel work to the shared templates. A body hands its
// untyped pointers to morphEntry with the channel count fixed at 1. The mask, row and column
// entries, which Morph16Names binds for MorphKernels, each go through their kernel to a chosen
// template. The column pass starts at ring slot 0, because an integer maximum or minimum is the
// same from any slot: 5, 9, 7 and 7, 5, 9 both give 9. No state is kept between calls.
#define OXV_MORPH_16_DEFS(op, Op, sfx, T)                                                       \
  void op##MaskKernel_##sfx(const T* src, int64_t srcStep, T* dst, int64_t dstStep,             \
                            int64_t width, int64_t height, int64_t maskW, int64_t maskH,        \
                            const uint8_t* mask, uint32_t flags, int32_t channels) {            \
    chosenMaskFlagged<T, Op>(src, srcStep, dst, dstStep, width, height, maskW, maskH, mask,    \
                             flags, channels);                                                  \
  }                                                                                             \
  void op##Mask_##sfx(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t width,    \
                      int64_t height, int64_t maskW, int64_t maskH, const uint8_t* mask,        \
                      uint32_t flags, int32_t channels) {                                       \
    op##MaskKernel_##sfx(src, srcStep, dst, dstStep, width, height, maskW, maskH, mask, flags,  \
                         channels);                                                             \
  }                                                                                             \
  void op##RowKernel_##sfx(const T* src, T* dst, int64_t width, int64_t maskW, int32_t stride) { \
    chosenRowKernel<T, Op>(src, dst, width, maskW, stride);                                     \
  }                                                                                             \
  void op##RowPass_##sfx(const T* src, T* dst, int64_t width, int64_t maskW, int64_t stride) {  \
    op##RowKernel_##sfx(src, dst, width, maskW, static_cast<int32_t>(stride));                  \
  }                                                                                             \
  void op##ColumnKernel_##sfx(const T* ring, uint64_t pitch, T* dst, int64_t width,             \
                              int64_t rows) {                                                   \
    chosenColumnKernel<T, Op>(ring, pitch, dst, width, rows, 0);                                \
  }                                                                                             \
  void op##ColumnPass_##sfx(const T* ring, uint64_t pitch, T* dst, int64_t width, int64_t rows) { \
    op##ColumnKernel_##sfx(ring, pitch, dst, width, rows);                                      \
  }                                                                                             \
  void op##Body_##sfx(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,           \
                      ImageSize roi, ImageSize maskSize, const uint8_t* pMask,                  \
                      uint32_t maskFlags, uint8_t* pBodyArea) {                                 \
    morphEntry<T, 1, Op>(pSrc, srcStep, pDst, dstStep, roi, maskSize, pMask, maskFlags,         \
                         pBodyArea);                                                            \
  }                                                                                             \
  void op##3x3_##sfx##_C1R(const T* src, int64_t srcStep, T* dst, int64_t dstStep,              \
                           int64_t width, int64_t height, int64_t, int64_t) {                   \
    chosenKernel3x3<T, Op>(src, srcStep, dst, dstStep, width, height, 1);                      \
  }
// The four lines must match the declaration lines of the header, since Morph16Names takes the
// addresses of the mask, row and column functions made here. The pasted name and the operation are
// separate arguments that nothing compares: dilate paired with MorphOpErode would compile and
// return minima. Suffix and type must agree too, and the body has only void pointers, so its
// signature does not show the type. Signedness changes results: for the bit patterns 0xFFFF and
// 0x0001, dilation gives 1 in 16s (-1 against 1) but 0xFFFF in 16u (65535 against 1).
OXV_MORPH_16_DEFS(dilate, MorphOpDilate, 16s, int16_t)
OXV_MORPH_16_DEFS(erode, MorphOpErode, 16s, int16_t)
OXV_MORPH_16_DEFS(dilate, MorphOpDilate, 16u, uint16_t)
OXV_MORPH_16_DEFS(erode, MorphOpErode, 16u, uint16_t)
#undef OXV_MORPH_16_DEFS

}  // namespace oxv::morph
