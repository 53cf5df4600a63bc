// Gray-scale morphology: dilation and erosion of 8u and 32f one-channel
// images with a non-flat structuring element, whose every element carries a
// value added to the source pixel it covers, with a replicated border.
//
// MorphGraySpec, in caller memory at any alignment (fields through memcpy):
//    0  maskValues    pointer to the values, spec + 32
//    8  maskWidth     i32
//   12  maskHeight    i32
//   16  anchorX       i32   the mask column that lies on the output pixel
//   20  anchorY       i32
//   24  maxRoiWidth   i32   the region given to Init
//   28  maxRoiHeight  i32
//   32  maskWidth x maskHeight values, row after row: i32 (8u), f32 (32f)
// Size: maskWidth x maskHeight x 4 + 32 bytes, formed in 64 bits.
//
// Result, with S(x, y) the source pixel at the column and row clamped into
// the region (no pixel outside the region is read) and b(i, j) the value of
// mask column i, row j:
//   dilation  max over every mask element of S(x + i - ax, y + j - ay) + b(i, j)
//   erosion   min of the same sums (the value is added, as for dilation)
//   8u        exact integer sums; dilation from 0, stored min(max, 255);
//             erosion from 255, stored max(min, 0)
//   32f       f32 sums, folded in mask order (rows from the top, columns from
//             the left) with the comparison step of morph_kernels.h from
//             -FLT_MAX (dilation) or +FLT_MAX (erosion); stored unclamped
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::morph {

inline constexpr int64_t kMorphGrayHeaderBytes = 32;

struct MorphGrayOffsets {
  static constexpr int64_t maskValues = 0, maskWidth = 8, maskHeight = 12, anchorX = 16,
                           anchorY = 20, maxRoiWidth = 24, maxRoiHeight = 28;
};

// The fields the run functions use, read from a spec.
struct MorphGrayFields {
  const uint8_t* values;  // maskWidth x maskHeight values of 4 bytes, any alignment
  int32_t maskWidth, maskHeight, anchorX, anchorY, maxRoiWidth, maxRoiHeight;
};
MorphGrayFields morphGrayFields(const MorphGraySpec* spec);
// Whether the fields read from the record at `spec` are those Init writes
// there: the values right behind the header, mask and region sizes Init
// accepts, the anchor inside the mask.
bool morphGraySpecIntact(const MorphGrayFields& f, const MorphGraySpec* spec);

// The record's size, formed in 128 bits (w x h x 4 passes 2^63 for extents
// near 2^31); the caller refuses one above 2^31 - 1.
constexpr __int128 morphGraySpecBytes(ImageSize maskSize) {
  return __int128{maskSize.width} * maskSize.height * 4 + kMorphGrayHeaderBytes;
}

// The exported forms.
StatusCode morphGrayGetSize(ImageSize roiSize, const void* pMask, ImageSize maskSize,
                            int32_t* pSize);
StatusCode morphGrayInit(MorphGraySpec* pState, ImageSize roiSize, const void* pMask,
                         ImageSize maskSize, ImagePoint anchor);
template <typename T, bool kDilate>
StatusCode morphGrayRun(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                        ImageSize roiSize, int32_t borderType, const MorphGraySpec* pState);

// One destination row y: dst[x] for x in [x0, x1), the mask rows taking the
// source rows clamped into [0, h), the columns clamped into [0, w).  The
// vector form serves only columns whose windows lie inside the row
// (ax <= x and x + maskWidth - 1 - ax < w), where no column is clamped.
struct MorphGrayRow {
  int64_t srcStep;   // in elements
  int64_t w, h, y;   // region size, destination row
  int64_t maskW, maskH, ax, ay;
  const uint8_t* values;  // maskW x maskH values of 4 bytes, any alignment
};
namespace plain {
template <typename T, bool kDilate>
void grayRow(const T* src, const MorphGrayRow& r, T* dst, int64_t x0, int64_t x1);
}  // namespace plain
namespace vec {
void grayRow(bool dilate, const uint8_t* src, const MorphGrayRow& r, uint8_t* dst, int64_t x0,
             int64_t x1);
void grayRow(bool dilate, const float* src, const MorphGrayRow& r, float* dst, int64_t x0,
             int64_t x1);
}  // namespace vec

}  // namespace oxv::morph
