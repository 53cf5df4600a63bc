// Flat morphology kernels, bodies and entries for 32f images: the named
// functions over the chosen kernels of morph_kernels.h.
#include "morphology/morph_kernels_32f.h"

namespace oxv::morph {

// Gives the shared morphology templates plain float names, for one operation per expansion, and
// adds typed entries on top. A call enters through an entry, which casts the pointers and supplies
// a channel count, and goes on to the one body that serves all counts. That body passes both steps
// through elementStep before morphBody, so callers hand over unconverted steps.
// MorphKernels<float, Op> in the header leads back to the mask, 3x3, row and column functions
// here. Unlike the 16-bit column pass, this one takes the first ring slot from its caller, because
// the order of float comparisons can change the result.
#define OXV_MORPH_32F_DEFS(op, Op)                                                              \
  void op##Mask_32f(const float* src, int64_t srcStep, float* dst, int64_t dstStep,             \
                    int64_t rowLen, int64_t height, int64_t maskW, int64_t maskH,               \
                    const uint8_t* mask, uint32_t flags, int32_t channels) {                    \
    chosenMaskFlagged<float, Op>(src, srcStep, dst, dstStep, rowLen, height, maskW, maskH,     \
                                 mask, flags, channels);                                        \
  }                                                                                             \
  void op##3x3_32f_C1R(const float* src, int64_t srcStep, float* dst, int64_t dstStep,          \
                       int64_t rowLen, int64_t height) {                                        \
    chosenKernel3x3<float, Op>(src, srcStep, dst, dstStep, rowLen, height, 1);                  \
  }                                                                                             \
  void op##3x3_32f_C3R(const float* src, int64_t srcStep, float* dst, int64_t dstStep,          \
                       int64_t rowLen, int64_t height) {                                        \
    chosenKernel3x3<float, Op>(src, srcStep, dst, dstStep, rowLen, height, 3);                  \
  }                                                                                             \
  void op##3x3_32f_C4R(const float* src, int64_t srcStep, float* dst, int64_t dstStep,          \
                       int64_t rowLen, int64_t height) {                                        \
    chosenKernel3x3<float, Op>(src, srcStep, dst, dstStep, rowLen, height, 4);                  \
  }                                                                                             \
  void op##RowPass_32f(const float* src, float* dst, int64_t len, int64_t count, int32_t stride) { \
    chosenRowKernel<float, Op>(src, dst, len, count, stride);                                   \
  }                                                                                             \
  void op##ColumnPass_32f(const float* ring, uint64_t pitch, float* dst, int64_t len,           \
                          int64_t count, int64_t first) {                                       \
    chosenColumnKernel<float, Op>(ring, pitch, dst, len, count, first);                         \
  }                                                                                             \
  void op##Body_32f(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,           \
                    ImageSize roi, ImageSize maskSize, int32_t channels, const uint8_t* pMask,  \
                    uint32_t maskFlags, uint8_t* pBodyArea) {                                   \
    morphBody<float, Op>(pSrc, elementStep<float>(srcStep), pDst, elementStep<float>(dstStep),  \
                         roi.width, roi.height, maskSize.width, maskSize.height, channels,      \
                         pMask, maskFlags, pBodyArea);                                          \
  }
// With three ring rows and first = 2, the column pass compares slots 2, 0, 1, so a NaN in slot 1
// is the last tap and wins; starting at slot 0 would make slot 2 the last tap and discard that
// NaN. The 3x3 functions differ only in the final channel argument, which spaces the taps: with 3
// channels, output j combines columns j, j + 3 and j + 6, all of one channel. In the entries
// below, suffix and count are independent arguments and must agree, because run3x3 tests for 1 and
// 3 and sends every other count to the C4R kernel.
OXV_MORPH_32F_DEFS(dilate, MorphOpDilate)
OXV_MORPH_32F_DEFS(erode, MorphOpErode)
#undef OXV_MORPH_32F_DEFS

// ---- entries: widen the steps, add the channel count --------------------------------------
#define OXV_MORPH_32F_ENTRY_DEF(op, suffix, ch)                                                 \
  void op##Entry_##suffix(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,     \
                          ImageSize roi, ImageSize maskSize, const uint8_t* pMask,            \
                          uint32_t maskFlags, uint8_t* pBodyArea) {                           \
    op##Body_32f(static_cast<const float*>(pSrc), srcStep, static_cast<float*>(pDst), dstStep, \
                 roi, maskSize, ch, pMask, maskFlags, pBodyArea);                             \
  }
OXV_MORPH_32F_ENTRY_DEF(dilate, 32f_C1R, 1)
OXV_MORPH_32F_ENTRY_DEF(dilate, 32f_C3R, 3)
OXV_MORPH_32F_ENTRY_DEF(dilate, 32f_C4R, 4)
OXV_MORPH_32F_ENTRY_DEF(erode, 32f_C1R, 1)
OXV_MORPH_32F_ENTRY_DEF(erode, 32f_C3R, 3)
OXV_MORPH_32F_ENTRY_DEF(erode, 32f_C4R, 4)
#undef OXV_MORPH_32F_ENTRY_DEF

}  // namespace oxv::morph
