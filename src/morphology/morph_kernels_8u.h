// Flat morphology kernels for 8u images with one, three or four channels:
// the row and column passes of full rectangles, the full 3x3 kernels, and the
// arbitrary-mask dispatchers with the generic kernel.
//
// Every kernel treats a row as rowBytes = width x channels bytes; the channel
// count is only the distance between horizontal taps, so each output byte
// combines bytes of its own channel.  Dilation takes the maximum, erosion the
// minimum; both are exact, associative and commutative, so no result depends
// on the order in which taps are combined.  Nothing is checked or reported.
//
// Memory touched, exactly (nothing before or after is loaded or stored):
//   row kernel     reads src [0, rowBytes + (maskW - 1) ch), writes dst [0, rowBytes)
//   column kernel  reads ring row k [0, rowBytes), k < maskH; writes dst [0, rowBytes)
//   3x3            reads source rows 0 .. height + 1, bytes [0, rowBytes + 2 ch);
//                  writes destination rows 0 .. height - 1, bytes [0, rowBytes)
//   generic mask   reads src[(y + r) srcStep + x + c ch] for the listed (r, c),
//                  y < rows, x < rowBytes (rows and bytes of mask rows and
//                  columns that select nothing are never touched); reads only
//                  the mask's column lists; writes rows x rowBytes bytes.
// A count of 0 or below (rowBytes, rows, height) touches nothing; a tap count
// (maskW, maskH) of 0 or below, or lists that select nothing, write the
// identity (0 for dilation, 255 for erosion) and read nothing.
//
// Each named kernel runs the vector kernel where the processor has one and
// the plain kernel (namespace plain, the reference; morph_kernels.h holds
// those every type shares) otherwise; both give the same bytes.
#pragma once
#include <cstdint>

#include "morphology/morph_body.h"
#include "morphology/morph_kernels.h"
#include "morphology/morph_element.h"

namespace oxv::morph {

// Every named kernel comes as a dilation and an erosion with one signature:
// OXV_MORPH_8U_PAIR(Name, parameters) declares dilateName and erodeName.
#define OXV_MORPH_8U_PAIR(Name, ...) \
  void dilate##Name(__VA_ARGS__);     \
  void erode##Name(__VA_ARGS__);

// ---- row and column passes of full rectangles ------------------------------------
OXV_MORPH_8U_PAIR(RowPass_8u, const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                  int64_t channels)
OXV_MORPH_8U_PAIR(RowKernel_8u, const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                  int32_t channels)
OXV_MORPH_8U_PAIR(ColumnPass_8u, const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                  int64_t rowBytes, int64_t maskH)
OXV_MORPH_8U_PAIR(ColumnKernel_8u, const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                  int64_t rowBytes, int64_t maskH)

// The fill and the walk of the separable scheme (morph_body.h) with these
// passes: pTopLeft at the first window, steps in bytes, rowBytes, rows, the
// mask size, channels, the ring at the 32-byte aligned body area and its pitch.
OXV_MORPH_8U_PAIR(RingWalk_8u, const uint8_t* pTopLeft, int64_t srcStep, uint8_t* pDst,
                  int64_t dstStep, int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                  int32_t channels, uint8_t* ring, int64_t pitch)

// ---- full 3x3 rectangles -----------------------------------------------------------
// (src at the top-left of the first window, srcStep, dst, dstStep, rowBytes, height).
#define OXV_MORPH_3X3_DECL(cn)                                                              \
  OXV_MORPH_8U_PAIR(3x3_8u_##cn##R, const uint8_t* src, int64_t srcStep, uint8_t* dst,      \
                    int64_t dstStep, int64_t rowBytes, int64_t height)
OXV_MORPH_3X3_DECL(C1)
OXV_MORPH_3X3_DECL(C3)
OXV_MORPH_3X3_DECL(C4)
#undef OXV_MORPH_3X3_DECL

// ---- arbitrary masks -----------------------------------------------------------------
// Dispatchers: flags with MorphMaskPattern go to the pattern kernel, else
// with MorphMaskStartPair to the row-and-column kernel, else with
// MorphMaskRowRuns to the row-run kernel, else to the generic kernel.  The
// order matters: with MorphMaskStartPair the first run pair holds the plus
// sign's row and column, so such a mask never reaches the row-run kernel.
// Every mask kernel takes these first, then the flags (dispatchers and
// pattern kernels) and the channel count.
#define OXV_MORPH_8U_MASK_ARGS                                                            \
  const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t rowBytes, \
      int64_t rows, int64_t maskW, int64_t maskH, const uint8_t* mask
OXV_MORPH_8U_PAIR(Mask_8u, OXV_MORPH_8U_MASK_ARGS, uint32_t flags, int32_t channels)

// The generic kernel: every mask, from its column lists (at mask + maskW x
// maskH).  Up to 127 selected elements it folds a local table of byte
// offsets; from 128 on it walks the lists for every unit of a row.
OXV_MORPH_8U_PAIR(MaskGeneric_8u, OXV_MORPH_8U_MASK_ARGS, int32_t channels)

// The kernels of recognised shapes, with the arguments the dispatchers pass
// (the pattern kernels also take the flags).  They give the generic kernel's
// bytes; defined in morph_mask_shapes_8u.cpp.
OXV_MORPH_8U_PAIR(MaskPattern_8u, OXV_MORPH_8U_MASK_ARGS, uint32_t flags, int32_t channels)
OXV_MORPH_8U_PAIR(MaskRowColumn_8u, OXV_MORPH_8U_MASK_ARGS, int32_t channels)
OXV_MORPH_8U_PAIR(MaskRowRuns_8u, OXV_MORPH_8U_MASK_ARGS, int32_t channels)
#undef OXV_MORPH_8U_MASK_ARGS
#undef OXV_MORPH_8U_PAIR

// ---- plain shape kernels: the reference and the fallback ---------------------------------
namespace plain {
// The stored pattern the flags name (0x500 disk, else 0x300 diamond, else
// 0x100 cross; none: nothing written); fold from the start value over its
// taps, row by row.
template <MorphOp Op>
void maskPattern(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, uint32_t flags, int32_t channels);
// The full row R and the full column C of the first run pair: the row part
// (mask row R), then the column part (mask column C), from the start value.
template <MorphOp Op>
void maskRowColumn(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                   int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                   const uint8_t* mask, int32_t channels);
// One run per mask row from the run pairs; rows of length 0 skipped.
template <MorphOp Op>
void maskRowRuns(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                 const uint8_t* mask, int32_t channels);
}  // namespace plain

// ---- vector shape kernels (morph_shapes_8u_simd.cpp) ------------------------------------------
// Called only where oxv::simd::enabled(), with rowBytes and rows of at least 1.
namespace vec {
void maskPattern(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, uint32_t flags, int32_t channels);
// One pattern and operation each (morph_pattern_<pattern>_8u_simd.cpp,
// the disk's morph_pattern_disk_{max,min}_8u_simd.cpp), picked by maskPattern.
#define OXV_MORPH_PATTERN_DECLS(Name)                                                           \
  void maskPattern##Name##Max(const uint8_t* src, int64_t srcStep, uint8_t* dst,                \
                              int64_t dstStep, int64_t rowBytes, int64_t rows, int32_t channels); \
  void maskPattern##Name##Min(const uint8_t* src, int64_t srcStep, uint8_t* dst,                \
                              int64_t dstStep, int64_t rowBytes, int64_t rows, int32_t channels);
OXV_MORPH_PATTERN_DECLS(Cross)
OXV_MORPH_PATTERN_DECLS(Diamond)
OXV_MORPH_PATTERN_DECLS(Disk)
#undef OXV_MORPH_PATTERN_DECLS
void maskRowColumn(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst,
                   int64_t dstStep, int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                   const uint8_t* mask, int32_t channels);
void maskRowRuns(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                 const uint8_t* mask, int32_t channels);
}  // namespace vec

// ---- the 8u kernel set of the bodies ------------------------------------------------------
template <MorphOp Op>
struct MorphKernels<uint8_t, Op> {
  static constexpr bool kDilate = Op == MorphOpDilate;

  static void mask(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                   int64_t rowLen, int64_t rows, int64_t mW, int64_t mH, const uint8_t* pMask,
                   uint32_t flags, int32_t ch) {
    (kDilate ? dilateMask_8u : erodeMask_8u)(src, srcStep, dst, dstStep, rowLen, rows, mW, mH,
                                             pMask, flags, ch);
  }
  static bool run3x3(int32_t ch, const uint8_t* src, int64_t srcStep, uint8_t* dst,
                     int64_t dstStep, int64_t rowLen, int64_t /*width*/, int64_t rows) {
    auto* k = ch == 1 ? (kDilate ? dilate3x3_8u_C1R : erode3x3_8u_C1R)
              : ch == 3 ? (kDilate ? dilate3x3_8u_C3R : erode3x3_8u_C3R)
                        : (kDilate ? dilate3x3_8u_C4R : erode3x3_8u_C4R);
    k(src, srcStep, dst, dstStep, rowLen, rows);
    return true;
  }
  static void rowPass(const uint8_t* src, uint8_t* ringRow, int64_t rowLen, int64_t mW,
                      int64_t ch) {
    (kDilate ? dilateRowPass_8u : erodeRowPass_8u)(src, ringRow, rowLen, mW, ch);
  }
  static void columnPass(const uint8_t* ring, uint64_t pitch, uint8_t* dst, int64_t rowLen,
                         int64_t mH) {
    (kDilate ? dilateColumnPass_8u : erodeColumnPass_8u)(ring, pitch, dst, rowLen, mH);
  }
  static void separable(const uint8_t* top, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                        int64_t rowLen, int64_t rows, int64_t mW, int64_t mH, int32_t ch,
                        uint8_t* ring, int64_t pitch) {
    (kDilate ? dilateRingWalk_8u : erodeRingWalk_8u)(top, srcStep, dst, dstStep, rowLen, rows, mW,
                                                     mH, ch, ring, pitch);
  }
};

}  // namespace oxv::morph
