// 8u kernels for the mask shapes morphologyBorderSpecInit recognises: the stored
// patterns (cross, diamond, disk), the whole-mask plus sign (one full row R
// and one full column C), and one run per row.  Each gives the generic
// kernel's bytes for its masks; the plain kernels here are the reference and
// the fallback of the vector ones (morph_shapes_8u_simd.cpp).
#include "morphology/morph_kernels_8u.h"
#include "morphology/morph_shapes.h"

namespace oxv::morph {
namespace plain {

// Computes 8u dilation or erosion for masks whose shape allows a shorter walk than testing every
// mask cell. Three plain templates fold source bytes into each destination byte, taking the shape
// from a pattern table chosen by flags, from one row and column index, or from one run per mask
// row. The named dilate and erode functions at the end drop empty regions, then pass the call to
// the vector version when simd::enabled() holds and to the plain template otherwise. In all three
// templates src addresses the mask's top-left cell for the first output pixel, so offsets only go
// right and down and no anchor is applied.
template <MorphOp Op>
void maskPattern(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, uint32_t flags, int32_t channels) {
  const MorphPatternRows* p = morphPatternOf(flags);
  // Flags that select no stored pattern leave the destination untouched.
  if (p == nullptr) return;
  for (int64_t y = 0; y < rows; ++y)
    for (int64_t x = 0; x < rowBytes; ++x) {
      uint8_t v = kMorphStart<uint8_t, Op>;
      for (int j = 0; j < p->size; ++j) {
        const uint8_t* s = src + (y + j) * srcStep + x;
        // x counts bytes, not pixels, so stepping by channels stays within one channel: start 1,
        // length 3 and 3 channels read bytes 3, 6 and 9 past s.
        for (int k = p->start[j]; k < p->start[j] + p->length[j]; ++k)
          v = morphStep<Op>(v, s[int64_t{k} * channels]);
      }
      // Later pixels still read source rows y to y + size - 1, so the destination must not share
      // bytes with the source.
      dst[y * dstStep + x] = v;
    }
}

// Folds one full mask row and one full column, maskW + maskH reads per byte instead of one per
// mask cell.
template <MorphOp Op>
void maskRowColumn(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                   int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                   const uint8_t* mask, int32_t channels) {
  const uint8_t* pairs = maskRunPairs(mask, maskW, maskH);
  // For this shape the run-pair area starts with two 16-bit indices, the full row and then the
  // full column, not with length and start pairs.
  const int64_t R = loadU16(pairs, 0), C = loadU16(pairs, 1);
  for (int64_t y = 0; y < rows; ++y)
    for (int64_t x = 0; x < rowBytes; ++x) {
      uint8_t v = kMorphStart<uint8_t, Op>;
      const uint8_t* row = src + (y + R) * srcStep + x;
      for (int64_t k = 0; k < maskW; ++k) v = morphStep<Op>(v, row[k * channels]);
      // In a 3 x 3 plus with R = 1 and C = 1, the row pass reads columns 0 to 2 of row 1 and this
      // pass rows 0 to 2 of column 1. The centre is folded twice, which changes nothing for a
      // minimum or maximum.
      const uint8_t* col = src + y * srcStep + x + C * channels;
      for (int64_t j = 0; j < maskH; ++j) v = morphStep<Op>(v, col[j * srcStep]);
      dst[y * dstStep + x] = v;
    }
}

// Handles masks with at most one run per row, each row stored as a 16-bit length followed by a
// 16-bit start column.
template <MorphOp Op>
void maskRowRuns(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                 const uint8_t* mask, int32_t channels) {
  const uint8_t* pairs = maskRunPairs(mask, maskW, maskH);
  for (int64_t y = 0; y < rows; ++y)
    for (int64_t x = 0; x < rowBytes; ++x) {
      uint8_t v = kMorphStart<uint8_t, Op>;
      for (int64_t j = 0; j < maskH; ++j) {
        const int64_t length = loadU16(pairs, 2 * j);
        // An empty mask row adds nothing, and its start entry is not read. If every row is empty,
        // the output is kMorphStart.
        if (length == 0) continue;
        // The start column is in pixels: start 2 with 3 channels begins 6 bytes after x.
        const uint8_t* s = src + (y + j) * srcStep + x + int64_t{loadU16(pairs, 2 * j + 1)} * channels;
        for (int64_t k = 0; k < length; ++k) v = morphStep<Op>(v, s[k * channels]);
      }
      dst[y * dstStep + x] = v;
    }
}

// The template bodies live in this source file, so other translation units can link only to the
// versions instantiated here.
#define OXV_MORPH_SHAPE_INSTANCES(Op)                                                           \
  template void maskPattern<Op>(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t,   \
                                uint32_t, int32_t);                                             \
  template void maskRowColumn<Op>(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t, \
                                  int64_t, int64_t, const uint8_t*, int32_t);                   \
  template void maskRowRuns<Op>(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t,   \
                                int64_t, int64_t, const uint8_t*, int32_t);
OXV_MORPH_SHAPE_INSTANCES(MorphOpDilate)
OXV_MORPH_SHAPE_INSTANCES(MorphOpErode)
#undef OXV_MORPH_SHAPE_INSTANCES

}  // namespace plain

// ---- named kernels ------------------------------------------------------------------------
#define OXV_MORPH_PATTERN_DEF(op, Op)                                                          \
  void op##MaskPattern_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, \
                          int64_t rowBytes, int64_t rows, int64_t, int64_t, const uint8_t*,   \
                          uint32_t flags, int32_t channels) {                                 \
    if (rowBytes < 1 || rows < 1) return;                                                     \
    if (simd::enabled())                                                                      \
      return vec::maskPattern(Op, src, srcStep, dst, dstStep, rowBytes, rows, flags, channels); \
    plain::maskPattern<Op>(src, srcStep, dst, dstStep, rowBytes, rows, flags, channels);      \
  }
// The pattern wrappers leave the mask size and mask pointer unnamed because flags alone determines
// the shape.
OXV_MORPH_PATTERN_DEF(dilate, MorphOpDilate)
OXV_MORPH_PATTERN_DEF(erode, MorphOpErode)
#undef OXV_MORPH_PATTERN_DEF

#define OXV_MORPH_SHAPE_DEF(op, Op, Name, name)                                                 \
  void op##Mask##Name##_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, \
                           int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,       \
                           const uint8_t* mask, int32_t channels) {                            \
    if (rowBytes < 1 || rows < 1) return;                                                      \
    if (simd::enabled())                                                                       \
      return vec::name(Op, src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask,     \
                       channels);                                                              \
    plain::name<Op>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels); \
  }
OXV_MORPH_SHAPE_DEF(dilate, MorphOpDilate, RowColumn, maskRowColumn)
OXV_MORPH_SHAPE_DEF(erode, MorphOpErode, RowColumn, maskRowColumn)
OXV_MORPH_SHAPE_DEF(dilate, MorphOpDilate, RowRuns, maskRowRuns)
OXV_MORPH_SHAPE_DEF(erode, MorphOpErode, RowRuns, maskRowRuns)
#undef OXV_MORPH_SHAPE_DEF

}  // namespace oxv::morph
