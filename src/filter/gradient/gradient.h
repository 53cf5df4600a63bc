// Gradient filters with border: the family's internal interface.  None of
// these functions is exported; the corner detectors, the optical flow and
// Canny call them, and the tests reach them through the static archive.
//
// Derivative filters with border.  One argument list:
//   (source at the region's first pixel, source step in bytes, destination,
//    destination step in bytes, region size, mask 33 or 55, border type,
//    border value, work buffer)
// and one check frame (deriv_check.h) for every member, in this order:
//   -8   null source, destination or buffer
//   -6   width or height below 1
//   -108 a step that is not a multiple of its element size (8u sources: only
//        the 16s destination step is tested); no step is compared with the
//        width, so a zero or negative step passes
//   -33  a mask the member does not take (Sobel: 33, 55; Scharr: 33)
//   -225 a border type above 255, or other than exactly 0xF0 and of a kind
//        other than replicate (1), mirror (3) or constant (6)
//   -232 a work buffer the size query could not report (above 2^31 - 1)
//   -9998 a destination that overlaps the rows and columns read from the
//        source, unless it is the source itself, with the same step, and
//        rows that, with the border columns the flags declare, do not
//        overlap one another: that case runs in place and gives the bytes of
//        the call with separate planes
//
// Signs: x is the right column minus the left, y the row below minus the row
// above, negated x the left minus the right.  Sums are not scaled.  A border
// type with all four in-memory flags behaves as 0xF0 whatever its kind: every
// pixel around the region is read from memory, 1 deep (3x3) or 2 deep (5x5).
// A side whose flag is set is read from memory; the others follow the kind,
// rows first, then columns within the chosen row.  The border value is read
// only for the constant kind.
//
// Work buffers are sized by the size queries below: 12 * (width rounded up
// to 16) + 32 bytes for mask 33 and 20 * (...) + 32 for mask 55 with a 32f
// source, 32 bytes with an 8u source.
#pragma once
#include <cstdint>

#include "filter/gradient/gradient_kernels.h"
#include "oxvcv.h"

namespace oxv::gradient {

// ---- 32f derivative filters ----------------------------------------------------------------
StatusCode sobelXBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                ImageSize roiSize, int32_t mask, uint32_t borderType,
                                float borderValue, uint8_t* pBuffer);
StatusCode sobelYBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                ImageSize roiSize, int32_t mask, uint32_t borderType,
                                float borderValue, uint8_t* pBuffer);
StatusCode sobelNegXBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                   ImageSize roiSize, int32_t mask, uint32_t borderType,
                                   float borderValue, uint8_t* pBuffer);
// Mask 33 only.
StatusCode scharrXBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                 ImageSize roiSize, int32_t mask, uint32_t borderType,
                                 float borderValue, uint8_t* pBuffer);
StatusCode scharrYBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                 ImageSize roiSize, int32_t mask, uint32_t borderType,
                                 float borderValue, uint8_t* pBuffer);

// ---- the passes behind them (no checks; the entries have made them) ---------------------------
using DerivPass32f = void (*)(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                              ImageSize roiSize, uint32_t borderType, float borderValue,
                              uint8_t* pBuffer);
void sobelXBorder3x3_32f_C1R(const float*, int32_t, float*, int32_t, ImageSize, uint32_t, float,
                             uint8_t*);
void sobelNegXBorder3x3_32f_C1R(const float*, int32_t, float*, int32_t, ImageSize, uint32_t, float,
                                uint8_t*);
void sobelYBorder3x3_32f_C1R(const float*, int32_t, float*, int32_t, ImageSize, uint32_t, float,
                             uint8_t*);
void sobelXBorder5x5_32f_C1R(const float*, int32_t, float*, int32_t, ImageSize, uint32_t, float,
                             uint8_t*);
void sobelNegXBorder5x5_32f_C1R(const float*, int32_t, float*, int32_t, ImageSize, uint32_t, float,
                                uint8_t*);
void sobelYBorder5x5_32f_C1R(const float*, int32_t, float*, int32_t, ImageSize, uint32_t, float,
                             uint8_t*);
void scharrXBorderRows_32f_C1R(const float*, int32_t, float*, int32_t, ImageSize, uint32_t, float,
                               uint8_t*);
void scharrYBorderRows_32f_C1R(const float*, int32_t, float*, int32_t, ImageSize, uint32_t, float,
                               uint8_t*);

// The source value at (x, y) relative to the region under the border rules:
// kind is 0xF0 (read memory at (x, y) wherever it lies), 1, 3 or 6; flags
// the border type AND 0xF0; value the constant.  Offsets are 64-bit.
void fetchBorderPixel_32f(const float* pSrc, int32_t srcStep, ImageSize roiSize, int32_t x,
                          int32_t y, float* pOut, int32_t kind, int32_t flags, float borderValue);

// ---- work-buffer sizes ---------------------------------------------------------------------
// (region, mask, source type, destination type, channels, size).  Checks in
// this order: null size -8; width, then height, below 1 -6; mask not 33 or
// 55 -33; a 32f destination needs a 32f source, a 16s destination an 8u or
// 16s source, any other destination type -59; channels other than 1 -53.
// Size: 32 bytes for an 8u source, else (12 for 33, 20 for 55) * (width
// rounded up to 16) + 32, in 64 bits; above 2^31 - 1 it is -232.
StatusCode derivBorderGetBufferSize(ImageSize roiSize, int32_t mask, int32_t srcType,
                                    int32_t dstType, int32_t channels, int32_t* pBufferSize);
// -59 for a 16s source before any other test, then as above.
StatusCode derivBorderGetBufferSizeNo16sSrc(ImageSize roiSize, int32_t mask, int32_t srcType,
                                            int32_t dstType, int32_t channels,
                                            int32_t* pBufferSize);
// The same as derivBorderGetBufferSize.
StatusCode derivBorderGetBufferSizeEntry(ImageSize roiSize, int32_t mask, int32_t srcType,
                                         int32_t dstType, int32_t channels, int32_t* pBufferSize);
// Every Scharr filter: -33 for a mask other than 33 before any other test,
// then derivBorderGetBufferSize with mask 33.
StatusCode scharrBorderGetBufferSize(ImageSize roiSize, int32_t mask, int32_t srcType,
                                     int32_t dstType, int32_t channels, int32_t* pBufferSize);

}  // namespace oxv::gradient
