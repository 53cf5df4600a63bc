// 8u flat morphology kernels: the named kernels, which choose between the
// plain reference kernels and the vector kernels, and the arbitrary-mask
// dispatchers.
#include "morphology/morph_kernels_8u.h"

namespace oxv::morph {
namespace {

// Both operations share this body. Op is fixed at compile time, so only the tests on flags remain
// at run time, and exactly one kernel is called for the whole area. The mask itself is not looked
// at here: flags that do not describe it lead to a kernel that folds a different shape, with
// nothing reported. The four kernel pairs are declared in the header, which is why this template
// can name the generic ones before the macro below defines them.
template <MorphOp Op>
void maskDispatch(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                  int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                  const uint8_t* mask, uint32_t flags, int32_t channels) {
  constexpr bool kDilate = Op == MorphOpDilate;
  // Only this kernel is handed the flags again, because they also tell it which stored pattern to
  // fold. The other kernels find their shape in the data that follows the mask. All callees return
  // void, so each return here just ends the dispatch.
  if ((flags & MorphMaskPattern) != 0)
    return (kDilate ? dilateMaskPattern_8u : erodeMaskPattern_8u)(
        src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, flags, channels);
  // This test has to stay ahead of the row-run test. For flags holding both MorphMaskStartPair and
  // MorphMaskRowRuns, the row-run kernel would take the first pair, a row and a column index, for
  // the run of one mask row.
  if ((flags & MorphMaskStartPair) != 0)
    return (kDilate ? dilateMaskRowColumn_8u : erodeMaskRowColumn_8u)(
        src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
  // With none of the three bits set, say flags == 0, control falls through to the generic kernel.
  // It accepts every mask, so leaving out a shape flag costs speed but does not change the output
  // bytes.
  if ((flags & MorphMaskRowRuns) != 0)
    return (kDilate ? dilateMaskRowRuns_8u : erodeMaskRowRuns_8u)(
        src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
  (kDilate ? dilateMaskGeneric_8u : erodeMaskGeneric_8u)(src, srcStep, dst, dstStep, rowBytes,
                                                         rows, maskW, maskH, mask, channels);
}

}  // namespace

// ---- named kernels ------------------------------------------------------------------------
// One set per operation: the vector or plain kernel chosen at run time, and
// the arbitrary-mask dispatcher.
#define OXV_MORPH_8U_NAMED(op, Op)                                                            \
  void op##RowKernel_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,     \
                        int32_t channels) {                                                   \
    chosenRowKernel<uint8_t, Op>(src, dst, rowBytes, maskW, channels);                        \
  }                                                                                           \
  void op##RowPass_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,       \
                      int64_t channels) {                                                     \
    op##RowKernel_8u(src, dst, rowBytes, maskW, static_cast<int32_t>(channels));              \
  }                                                                                           \
  void op##ColumnKernel_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,             \
                           int64_t rowBytes, int64_t maskH) {                                 \
    chosenColumnKernel<uint8_t, Op>(ringBase, pitch, dst, rowBytes, maskH, 0);                \
  }                                                                                           \
  void op##ColumnPass_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,               \
                         int64_t rowBytes, int64_t maskH) {                                   \
    op##ColumnKernel_8u(ringBase, pitch, dst, rowBytes, maskH);                               \
  }                                                                                           \
  void op##RingWalk_8u(const uint8_t* pTopLeft, int64_t srcStep, uint8_t* pDst,               \
                       int64_t dstStep, int64_t rowBytes, int64_t rows, int64_t maskW,        \
                       int64_t maskH, int32_t channels, uint8_t* ring, int64_t pitch) {       \
    chosenRingWalk<uint8_t, Op>(pTopLeft, srcStep, pDst, dstStep, rowBytes, rows, maskW,      \
                                maskH, channels, ring, pitch);                                \
  }                                                                                           \
  void op##MaskGeneric_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, \
                          int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,       \
                          const uint8_t* mask, int32_t channels) {                            \
    chosenMaskGeneric<uint8_t, Op>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH,  \
                                   mask, channels);                                           \
  }                                                                                           \
  void op##Mask_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,        \
                   int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,              \
                   const uint8_t* mask, uint32_t flags, int32_t channels) {                   \
    maskDispatch<Op>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, flags,   \
                     channels);                                                               \
  }
// Each use defines seven functions. The first argument is pasted in as the name prefix and the
// second picks the template, so the two must name the same operation: a mixed pair would still
// compile and give a dilate function that erodes. The parameter lists must match the header's
// declarations, since a differing list makes a new overload and leaves the declared function
// undefined until linking. RowPass and ColumnPass only forward to their Kernel twins; RowPass
// narrows the channel count to int32_t, which loses nothing for 1, 3 or 4.
OXV_MORPH_8U_NAMED(dilate, MorphOpDilate)
OXV_MORPH_8U_NAMED(erode, MorphOpErode)
#undef OXV_MORPH_8U_NAMED

#define OXV_MORPH_3X3_DEF(op, Op, cn, ch)                                                     \
  void op##3x3_8u_##cn##R(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, \
                          int64_t rowBytes, int64_t height) {                                 \
    chosenKernel3x3<uint8_t, Op>(src, srcStep, dst, dstStep, rowBytes, height, ch);           \
  }
OXV_MORPH_3X3_DEF(dilate, MorphOpDilate, C1, 1)
OXV_MORPH_3X3_DEF(dilate, MorphOpDilate, C3, 3)
OXV_MORPH_3X3_DEF(dilate, MorphOpDilate, C4, 4)
OXV_MORPH_3X3_DEF(erode, MorphOpErode, C1, 1)
OXV_MORPH_3X3_DEF(erode, MorphOpErode, C3, 3)
OXV_MORPH_3X3_DEF(erode, MorphOpErode, C4, 4)
#undef OXV_MORPH_3X3_DEF

}  // namespace oxv::morph
