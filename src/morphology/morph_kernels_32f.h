// Flat morphology kernels for 32f images with one, three or four channels:
// the arbitrary-mask kernel, the full 3x3 kernels, the row and column
// passes, the bodies and their entries.
//
// Elements are only compared, never converted: every output is one of its
// input elements or the start value (-FLT_MAX for dilation, +FLT_MAX for
// erosion), bit for bit.  The comparison order of every role is the one
// morph_kernels.h states, for every element whatever its position, so that a
// window gives the same bits at any column, row address, row width or strip
// cut:
//   arbitrary mask  fold from the start value over the taps in list order
//   3x3             v = step(step(s0, s1), s2) per column, then
//                   step(v[j + 2d], step(v[j + d], v[j]))
//   row pass        count 3: fold without start; others: from the start value
//   column pass     the same over the ring rows in window order (first slot)
// So NaN wins exactly when it is the last tap; a NaN elsewhere discards the
// taps before it (and the start value); among equal values (+0 and -0) the
// later one wins; all -infinity gives -FLT_MAX from a fold with start value
// and -infinity from a fold without (the 3x3 and three-tap passes).
#pragma once
#include <cstdint>

#include "morphology/morph_body.h"
#include "morphology/morph_kernels.h"
#include "oxvcv.h"

namespace oxv::morph {

#define OXV_MORPH_32F_DECLS(op)                                                                 \
  void op##Mask_32f(const float* src, int64_t srcStep, float* dst, int64_t dstStep,             \
                    int64_t rowLen, int64_t height, int64_t maskW, int64_t maskH,               \
                    const uint8_t* mask, uint32_t flags, int32_t channels);                     \
  void op##3x3_32f_C1R(const float* src, int64_t srcStep, float* dst, int64_t dstStep,          \
                       int64_t rowLen, int64_t height);                                         \
  void op##3x3_32f_C3R(const float* src, int64_t srcStep, float* dst, int64_t dstStep,          \
                       int64_t rowLen, int64_t height);                                         \
  void op##3x3_32f_C4R(const float* src, int64_t srcStep, float* dst, int64_t dstStep,          \
                       int64_t rowLen, int64_t height);                                         \
  void op##RowPass_32f(const float* src, float* dst, int64_t len, int64_t count, int32_t stride); \
  /* The ring rows first, first + 1, .., count - 1, 0, .., first - 1. */                       \
  void op##ColumnPass_32f(const float* ring, uint64_t pitch, float* dst, int64_t len,           \
                          int64_t count, int64_t first);                                        \
  void op##Body_32f(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,           \
                    ImageSize roi, ImageSize maskSize, int32_t channels, const uint8_t* pMask,  \
                    uint32_t maskFlags, uint8_t* pBodyArea);                                    \
  void op##Entry_32f_C1R(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,        \
                         ImageSize roi, ImageSize maskSize, const uint8_t* pMask,               \
                         uint32_t maskFlags, uint8_t* pBodyArea);                               \
  void op##Entry_32f_C3R(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,        \
                         ImageSize roi, ImageSize maskSize, const uint8_t* pMask,               \
                         uint32_t maskFlags, uint8_t* pBodyArea);                               \
  void op##Entry_32f_C4R(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,        \
                         ImageSize roi, ImageSize maskSize, const uint8_t* pMask,               \
                         uint32_t maskFlags, uint8_t* pBodyArea);
OXV_MORPH_32F_DECLS(dilate)
OXV_MORPH_32F_DECLS(erode)
#undef OXV_MORPH_32F_DECLS

// ---- the 32f kernel set of the bodies ---------------------------------------------------
template <MorphOp Op>
struct MorphKernels<float, Op> {
  static constexpr bool kDilate = Op == MorphOpDilate;

  static void mask(const float* src, int64_t srcStep, float* dst, int64_t dstStep, int64_t rowLen,
                   int64_t rows, int64_t mW, int64_t mH, const uint8_t* pMask, uint32_t flags,
                   int32_t ch) {
    (kDilate ? dilateMask_32f : erodeMask_32f)(src, srcStep, dst, dstStep, rowLen, rows, mW, mH,
                                               pMask, flags, ch);
  }
  static bool run3x3(int32_t ch, const float* src, int64_t srcStep, float* dst, int64_t dstStep,
                     int64_t rowLen, int64_t /*width*/, int64_t rows) {
    auto* k = ch == 1 ? (kDilate ? dilate3x3_32f_C1R : erode3x3_32f_C1R)
              : ch == 3 ? (kDilate ? dilate3x3_32f_C3R : erode3x3_32f_C3R)
                        : (kDilate ? dilate3x3_32f_C4R : erode3x3_32f_C4R);
    k(src, srcStep, dst, dstStep, rowLen, rows);
    return true;
  }
  static void rowPass(const float* src, float* ringRow, int64_t rowLen, int64_t mW, int64_t ch) {
    (kDilate ? dilateRowPass_32f : erodeRowPass_32f)(src, ringRow, rowLen, mW,
                                                     static_cast<int32_t>(ch));
  }
  static void columnPassFrom(const float* ring, uint64_t pitch, int64_t first, float* dst,
                             int64_t rowLen, int64_t mH) {
    (kDilate ? dilateColumnPass_32f : erodeColumnPass_32f)(ring, pitch, dst, rowLen, mH, first);
  }
  static void columnPass(const float* ring, uint64_t pitch, float* dst, int64_t rowLen,
                         int64_t mH) {
    columnPassFrom(ring, pitch, 0, dst, rowLen, mH);
  }
  // The fill and the walk in window order (morphWindowOrderScheme).
  static void separable(const float* top, int64_t srcStep, float* dst, int64_t dstStep,
                        int64_t rowLen, int64_t rows, int64_t mW, int64_t mH, int32_t ch,
                        float* ring, int64_t pitch) {
    chosenRingWalk<float, Op>(top, srcStep, dst, dstStep, rowLen, rows, mW, mH, ch, ring, pitch);
  }
};

}  // namespace oxv::morph
