// Flat morphology kernels for one-channel 16s and 16u images: the row and
// column passes of full rectangles, the arbitrary-mask kernels (every mask
// that is not a full rectangle, from its column lists, read as unsigned
// 16-bit values by both types), the full 3x3 kernels, and the bodies, which
// are the entries of the 16-bit slots of MorphEntryTable.
//
// Each role has an entry, which the bodies call, and a kernel; both take the
// same arguments (counts and steps in elements), the entry continuing into
// its kernel.  The maximum and minimum are exact (signed for 16s, unsigned
// for 16u), so no result depends on the order of combining; a reduction over
// nothing gives the start value (dilation -32768 and 0, erosion 32767 and
// 65535).  Memory touched and degenerate counts as morph_kernels.h states.
#pragma once
#include <cstdint>

#include "morphology/morph_body.h"
#include "morphology/morph_kernels.h"
#include "oxvcv.h"

namespace oxv::morph {

#define OXV_MORPH_16_DECLS(op, sfx, T)                                                        \
  void op##Mask_##sfx(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t width,  \
                      int64_t height, int64_t maskW, int64_t maskH, const uint8_t* mask,      \
                      uint32_t flags, int32_t channels);                                      \
  void op##MaskKernel_##sfx(const T* src, int64_t srcStep, T* dst, int64_t dstStep,           \
                            int64_t width, int64_t height, int64_t maskW, int64_t maskH,      \
                            const uint8_t* mask, uint32_t flags, int32_t channels);           \
  void op##RowPass_##sfx(const T* src, T* dst, int64_t width, int64_t maskW, int64_t stride); \
  void op##RowKernel_##sfx(const T* src, T* dst, int64_t width, int64_t maskW, int32_t stride); \
  void op##ColumnPass_##sfx(const T* ring, uint64_t pitch, T* dst, int64_t width, int64_t rows); \
  void op##ColumnKernel_##sfx(const T* ring, uint64_t pitch, T* dst, int64_t width,           \
                              int64_t rows);                                                  \
  void op##Body_##sfx(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,         \
                      ImageSize roi, ImageSize maskSize, const uint8_t* pMask,                \
                      uint32_t maskFlags, uint8_t* pBodyArea);
OXV_MORPH_16_DECLS(dilate, 16s, int16_t)
OXV_MORPH_16_DECLS(erode, 16s, int16_t)
OXV_MORPH_16_DECLS(dilate, 16u, uint16_t)
OXV_MORPH_16_DECLS(erode, 16u, uint16_t)
#undef OXV_MORPH_16_DECLS

// The full 3x3: (src at the first window's top-left, srcStep, dst,
// dstStep, width, height, maskW, maskH); the mask sizes are always 3 and are
// not read.
void dilate3x3_16s_C1R(const int16_t* src, int64_t srcStep, int16_t* dst, int64_t dstStep,
                       int64_t width, int64_t height, int64_t maskW, int64_t maskH);
void erode3x3_16s_C1R(const int16_t* src, int64_t srcStep, int16_t* dst, int64_t dstStep,
                      int64_t width, int64_t height, int64_t maskW, int64_t maskH);
void dilate3x3_16u_C1R(const uint16_t* src, int64_t srcStep, uint16_t* dst, int64_t dstStep,
                       int64_t width, int64_t height, int64_t maskW, int64_t maskH);
void erode3x3_16u_C1R(const uint16_t* src, int64_t srcStep, uint16_t* dst, int64_t dstStep,
                      int64_t width, int64_t height, int64_t maskW, int64_t maskH);

// ---- the 16-bit kernel sets of the bodies -------------------------------------------------
// The named kernels of one type and operation.
template <typename T, MorphOp Op>
struct Morph16Names;
#define OXV_MORPH_16_NAMES(op, Op, sfx, T)                   \
  template <>                                                \
  struct Morph16Names<T, Op> {                               \
    static constexpr auto mask = op##Mask_##sfx;             \
    static constexpr auto rowPass = op##RowPass_##sfx;       \
    static constexpr auto columnPass = op##ColumnPass_##sfx; \
  };
OXV_MORPH_16_NAMES(dilate, MorphOpDilate, 16s, int16_t)
OXV_MORPH_16_NAMES(erode, MorphOpErode, 16s, int16_t)
OXV_MORPH_16_NAMES(dilate, MorphOpDilate, 16u, uint16_t)
OXV_MORPH_16_NAMES(erode, MorphOpErode, 16u, uint16_t)
#undef OXV_MORPH_16_NAMES

template <typename T, MorphOp Op>
struct Morph16Kernels {
  using N = Morph16Names<T, Op>;
  static void mask(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t rowLen,
                   int64_t rows, int64_t mW, int64_t mH, const uint8_t* pMask, uint32_t flags,
                   int32_t ch) {
    N::mask(src, srcStep, dst, dstStep, rowLen, rows, mW, mH, pMask, flags, ch);
  }
  static bool run3x3(int32_t, const T* src, int64_t srcStep, T* dst, int64_t dstStep,
                     int64_t /*rowLen*/, int64_t width, int64_t rows) {
    if constexpr (std::is_same_v<T, uint16_t>)
      (Op == MorphOpDilate ? dilate3x3_16u_C1R : erode3x3_16u_C1R)(src, srcStep, dst, dstStep,
                                                                  width, rows, 3, 3);
    else
      (Op == MorphOpDilate ? dilate3x3_16s_C1R : erode3x3_16s_C1R)(src, srcStep, dst, dstStep,
                                                                  width, rows, 3, 3);
    return true;
  }
  static void rowPass(const T* src, T* ringRow, int64_t rowLen, int64_t mW, int64_t ch) {
    N::rowPass(src, ringRow, rowLen, mW, ch);
  }
  static void columnPass(const T* ring, uint64_t pitch, T* dst, int64_t rowLen, int64_t mH) {
    N::columnPass(ring, pitch, dst, rowLen, mH);
  }
  static void separable(const T* top, int64_t srcStep, T* dst, int64_t dstStep, int64_t rowLen,
                        int64_t rows, int64_t mW, int64_t mH, int32_t ch, T* ring, int64_t pitch) {
    chosenRingWalk<T, Op>(top, srcStep, dst, dstStep, rowLen, rows, mW, mH, ch, ring, pitch);
  }
};

template <MorphOp Op>
struct MorphKernels<int16_t, Op> : Morph16Kernels<int16_t, Op> {};
template <MorphOp Op>
struct MorphKernels<uint16_t, Op> : Morph16Kernels<uint16_t, Op> {};

}  // namespace oxv::morph
