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
// source, 32 bytes with an 8u source (the 8u members use none).
//
// The 8u-to-16s members store exact 16-bit sums (at most 1020 for Sobel
// 3x3, 4080 for Scharr, 12240 for Sobel 5x5); their engines work from the
// source and the destination alone.
//
// Gradient vectors (gradientVector*): any of gx, gy, magnitude (L1 |gx| +
// |gy| or L2 the rounded root; 16s or 32f) and angle (32f atan2(gy, gx) in
// radians), each wanted when its pointer is non-null.  The Sobel gx is the
// left column minus the right, the Scharr gx the right minus the left; both
// gy the row below minus the row above.  Checks, in this order:
//   -225 a border type above 255, or not 0xF0 and of a kind other than 1, 3, 6
//   -8   null source;  -16 source step below 1;  -108 a source step that is
//        not a multiple of its element size
//   -8   null buffer
//   -16, -108 the step of each wanted output (gx, gy, magnitude, angle, in
//        that order); after the magnitude's step a norm other than 2 and 4 -5
//   -6   width or height below 1
//   -33  a mask the filter does not take (Sobel 33, 55; Scharr 33)
//   -232 a region whose work buffer the size query cannot report
//   -9998 an output that shares bytes with the source pixels read
//
// Box filter (boxFilterBorder_32f_C1R): the mean of a mW x mH window, columns
// x - (mW - 1) / 2 .. x + mW / 2 and rows y - (mH - 1) / 2 .. y + mH / 2; the
// border kind from the low three bits (3 mirror, 1 replicate, any other the
// constant *pBorderValue), in-memory flags as above.  Checks: -8 null
// source, destination or buffer; -16 a step below 1; -6 an empty region; -33
// a mask side below 1; -8 a null border value where a constant border is
// built; -232 a work area above 2^31 - 1 bytes; -9998 a destination that
// shares bytes with the source pixels read, unless it is the source itself
// (same step, rows apart), which runs in place.
#pragma once
#include <cstdint>

#include "filter/gradient/gradient_kernels.h"
#include "oxvcv.h"

namespace oxv::gradient {

// ---- 32f derivative filters ----------------------------------------------------------------
// One signature for every member (the argument list above), T the source
// element and the border value, D the destination element.
template <class T, class D>
using DerivEntry = StatusCode(const T* pSrc, int32_t srcStep, D* pDst, int32_t dstStep,
                              ImageSize roiSize, int32_t mask, uint32_t borderType, T borderValue,
                              uint8_t* pBuffer);
DerivEntry<float, float> sobelXBorder_32f_C1R, sobelYBorder_32f_C1R, sobelNegXBorder_32f_C1R;
// Mask 33 only.
DerivEntry<float, float> scharrXBorder_32f_C1R, scharrYBorder_32f_C1R;

// ---- the passes behind them (no checks; the entries have made them) ---------------------------
using DerivPass32fFn = void(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                             ImageSize roiSize, uint32_t borderType, float borderValue,
                             uint8_t* pBuffer);
using DerivPass32f = DerivPass32fFn*;
DerivPass32fFn sobelXBorder3x3_32f_C1R, sobelNegXBorder3x3_32f_C1R, sobelYBorder3x3_32f_C1R;
DerivPass32fFn sobelXBorder5x5_32f_C1R, sobelNegXBorder5x5_32f_C1R, sobelYBorder5x5_32f_C1R;
DerivPass32fFn scharrXBorderRows_32f_C1R, scharrYBorderRows_32f_C1R;

// The source value at (x, y) relative to the region under the border rules:
// kind is 0xF0 (read memory at (x, y) wherever it lies), 1, 3 or 6; flags
// the border type AND 0xF0; value the constant.  Offsets are 64-bit.
void fetchBorderPixel_32f(const float* pSrc, int32_t srcStep, ImageSize roiSize, int32_t x,
                          int32_t y, float* pOut, int32_t kind, int32_t flags, float borderValue);

// ---- 8u-to-16s derivative filters ------------------------------------------------------------
DerivEntry<uint8_t, int16_t> sobelXBorder_8u16s_C1R, sobelNegXBorder_8u16s_C1R,
    sobelYBorder_8u16s_C1R;
// Mask 33 only.
DerivEntry<uint8_t, int16_t> scharrXBorder_8u16s_C1R, scharrYBorder_8u16s_C1R;

// The engines behind them (no checks).  Paths: per pixel below width 17 or
// height 2 (5x5: 21, 5); all four flags straight from memory; otherwise row
// by row, the border columns gathered and the rows beyond the region made
// (the constant row, or the row a replicated or mirrored row stands for).
using DerivEngine8uFn = void(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst, int32_t dstStep,
                             ImageSize roiSize, uint32_t borderType, uint8_t borderValue);
using DerivEngine8u = DerivEngine8uFn*;
DerivEngine8uFn sobelXBorder3x3_8u16s_C1R, sobelXBorder5x5_8u16s_C1R;
DerivEngine8uFn sobelNegXBorder3x3_8u16s_C1R, sobelNegXBorder5x5_8u16s_C1R;
DerivEngine8uFn sobelYBorder3x3_8u16s_C1R, sobelYBorder5x5_8u16s_C1R;
DerivEngine8uFn scharrXBorderRows_8u16s_C1R, scharrYBorderRows_8u16s_C1R;

// In-memory kernels: (source at the region, its step, destination, its
// step, size); the R rows above and below and R columns left and right of
// the region are read from memory.  An empty size computes nothing.
using DerivInMemory8uFn = void(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst,
                               int32_t dstStep, ImageSize roiSize);
using DerivInMemory8u = DerivInMemory8uFn*;
DerivInMemory8uFn sobelXInMemory3x3_8u16s, sobelXInMemory5x5_8u16s;
DerivInMemory8uFn sobelNegXInMemory3x3_8u16s, sobelNegXInMemory5x5_8u16s;
DerivInMemory8uFn sobelYInMemory3x3_8u16s, sobelYInMemory5x5_8u16s;
DerivInMemory8uFn scharrXInMemory_8u16s, scharrYInMemory_8u16s;

// The sample at (x, y) relative to the region under the border rule: mode
// 0xF0 reads memory at (x, y) wherever it lies; otherwise mode is the kind
// (1, 3, 6) and flags the in-memory sides.  Any x and y.
int32_t pixelWithBorder_8u(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize, int32_t x,
                           int32_t y, int32_t mode, int32_t flags, uint8_t borderValue);

// Border-column gatherers: (srcRow at column 0 of the first row, srcStep,
// width, leftOut, rightOut, borderValue, borderType, rowCount) write K bytes
// per row and side (K = 1, 3x3; 2, 5x5), rows one after another: columns
// -K .. -1 to leftOut, w .. w + K - 1 to rightOut.  A side whose flag is set
// in borderType (only 0x40 and 0x80 are read) gives the memory there;
// otherwise constant: the value; replicate: the edge column; mirror: columns
// K .. 1 and w - 2 .. w - 1 - K.
using BorderColumnGathererFn = void(const uint8_t* srcRow, int32_t srcStep, int32_t width,
                                    uint8_t* leftOut, uint8_t* rightOut, uint8_t borderValue,
                                    int32_t borderType, int32_t rowCount);
using BorderColumnGatherer = BorderColumnGathererFn*;
BorderColumnGathererFn borderColumnReplicate_8u, borderColumnMirror_8u, borderColumnConst_8u;
BorderColumnGathererFn borderColumnReplicate5x5_8u, borderColumnMirror5x5_8u,
    borderColumnConst5x5_8u;
// Every filter's constant gatherer is the same operation.
inline constexpr BorderColumnGatherer borderColumnConstSobelX3x3_8u = &borderColumnConst_8u;
inline constexpr BorderColumnGatherer borderColumnConstSobelNegX3x3_8u = &borderColumnConst_8u;
inline constexpr BorderColumnGatherer borderColumnConstSobelY3x3_8u = &borderColumnConst_8u;
inline constexpr BorderColumnGatherer borderColumnConstScharrX_8u = &borderColumnConst_8u;
inline constexpr BorderColumnGatherer borderColumnConstScharrY_8u = &borderColumnConst_8u;
inline constexpr BorderColumnGatherer borderColumnConstSobelX5x5_8u = &borderColumnConst5x5_8u;
inline constexpr BorderColumnGatherer borderColumnConstSobelNegX5x5_8u = &borderColumnConst5x5_8u;
inline constexpr BorderColumnGatherer borderColumnConstSobelY5x5_8u = &borderColumnConst5x5_8u;

// Gatherer tables, indexed by the kind (borderType & 7); slots 1, 3 and 6
// hold the replicate, mirror and constant gatherers, the others are null.
inline constexpr BorderColumnGatherer kBorderColumnTable3x3[8] = {
    nullptr, &borderColumnReplicate_8u, nullptr, &borderColumnMirror_8u,
    nullptr, nullptr,                   &borderColumnConst_8u, nullptr};
inline constexpr BorderColumnGatherer kBorderColumnTable5x5[8] = {
    nullptr, &borderColumnReplicate5x5_8u, nullptr, &borderColumnMirror5x5_8u,
    nullptr, nullptr,                      &borderColumnConst5x5_8u, nullptr};
// Each filter's table.
inline constexpr const BorderColumnGatherer* borderColumnTableSobelX3x3 = kBorderColumnTable3x3;
inline constexpr const BorderColumnGatherer* borderColumnTableSobelNegX3x3 = kBorderColumnTable3x3;
inline constexpr const BorderColumnGatherer* borderColumnTableSobelY3x3 = kBorderColumnTable3x3;
inline constexpr const BorderColumnGatherer* borderColumnTableScharrX = kBorderColumnTable3x3;
inline constexpr const BorderColumnGatherer* borderColumnTableScharrY = kBorderColumnTable3x3;
inline constexpr const BorderColumnGatherer* borderColumnTableSobelX5x5 = kBorderColumnTable5x5;
inline constexpr const BorderColumnGatherer* borderColumnTableSobelNegX5x5 = kBorderColumnTable5x5;
inline constexpr const BorderColumnGatherer* borderColumnTableSobelY5x5 = kBorderColumnTable5x5;

// ---- gradient vectors ------------------------------------------------------------------------
// The shared check (order above, without the mask and the last two); srcType
// and dstType select the step alignment (8u none, 16u and 16s 2 bytes, 32f
// 4; any other code fails every step); reads no memory.
StatusCode checkGradientVectorArgs(int32_t srcType, int32_t dstType, const void* pSrc,
                                   int32_t srcStep, const void* pGx, int32_t gxStep,
                                   const void* pGy, int32_t gyStep, const void* pMag,
                                   int32_t magStep, const float* pAngle, int32_t angleStep,
                                   ImageSize roiSize, int32_t normType, uint32_t borderType,
                                   const void* pBuffer);
// (region, mask, source type 8u/16u/16s/32f, channels 1 or 3, size): -8 null
// size; -6 empty region; -33 mask; -59 type; -53 channels; -232 above 2^31 - 1.
// Size: (4 * width for 8u, else 8 * width) + (max(w, h) + 2r) * channels *
// (t + 2r) * element size, r the radius, t = r when min(w, h) >= 4r, else
// min(w, h).
StatusCode gradientVectorGetBufferSize(ImageSize roiSize, int32_t mask, int32_t dataType,
                                       int32_t channels, int32_t* pBufferSize);

// The four entries: (source, step, gx, step, gy, step, magnitude, step, angle,
// step, region, mask, norm, border type, border value, buffer); T the source
// element and the border value, D the output element (16s or 32f).
template <class T, class D>
using GradientVector = StatusCode(const T* pSrc, int32_t srcStep, D* pGx, int32_t gxStep, D* pGy,
                                  int32_t gyStep, D* pMag, int32_t magStep, float* pAngle,
                                  int32_t angleStep, ImageSize roiSize, int32_t mask,
                                  int32_t normType, uint32_t borderType, T borderValue,
                                  uint8_t* pBuffer);
GradientVector<uint8_t, int16_t> gradientVectorSobel_8u16s_C1R, gradientVectorScharr_8u16s_C1R;
GradientVector<float, float> gradientVectorSobel_32f_C1R, gradientVectorScharr_32f_C1R;

// Row stages: (output mask 1 gx, 2 gy, 4 magnitude, 8 angle; source at the
// piece's first pixel, its stride (8u: bytes, 32f: elements); the outputs
// at the piece's origin with strides in elements; piece size; mask; norm;
// buffer).  The source is read r rows and columns beyond every side of the
// piece, nothing else; gx and gy not wanted are formed on the stack.
template <class T, class D>
using GradientVectorRowsFn = void(int32_t outputMask, const T* pSrc, int32_t srcStride, D* pGx,
                                  int32_t gxStride, D* pGy, int32_t gyStride, D* pMag,
                                  int32_t magStride, float* pAngle, int32_t angleStride,
                                  ImageSize size, int32_t mask, int32_t normType, T* pBuffer);
using GradientVectorRows8u = GradientVectorRowsFn<uint8_t, int16_t>*;
using GradientVectorRows32f = GradientVectorRowsFn<float, float>*;
GradientVectorRowsFn<uint8_t, int16_t> gradientVectorSobelRows_8u16s,
    gradientVectorScharrRows_8u16s;
GradientVectorRowsFn<float, float> gradientVectorScharrRows_32f, gradientVectorSobelRows_32f;
// The Sobel stage of the left and right bands (the same values).
GradientVectorRowsFn<float, float> gradientVectorSobelSideRows_32f;

// Pipelines (the entries' sixteen arguments, then the row stage): all four
// flags, the whole region from the source; a side below 4r (4 for 3x3, 8 for
// 5x5), one bordered copy in the buffer; otherwise strips of r rows at the
// top and bottom and r columns at the left and right (none on a side whose
// flag is set), each bordered in the buffer, and the interior from the
// source.  Always 0.
template <class T, class D>
using GradientVectorPipeline = StatusCode(const T* pSrc, int32_t srcStep, D* pGx, int32_t gxStep,
                                          D* pGy, int32_t gyStep, D* pMag, int32_t magStep,
                                          float* pAngle, int32_t angleStep, ImageSize roiSize,
                                          int32_t mask, int32_t normType, uint32_t borderType,
                                          T borderValue, uint8_t* pBuffer,
                                          GradientVectorRowsFn<T, D>* rowStage);
GradientVectorPipeline<uint8_t, int16_t> gradientVectorPipeline_8u16s;
GradientVectorPipeline<float, float> gradientVectorScharrPipeline_32f,
    gradientVectorSobelPipeline_32f;

// The rectangle (region coordinates, may reach beyond the region) of the
// source extended by the border rule, row by row at dstStride: available
// pixels (inside, or beyond a side whose flag is set) from memory, the
// others replicated, mirrored (folding over the available extent) or the
// constant.  The last argument (the kernel size) is not needed.
void makeBorderedRows_8u(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize, uint8_t* pDst,
                         int32_t dstStride, const ImageRect* rect, uint32_t borderType,
                         uint8_t borderValue, int32_t kernelSize);
// Strides in elements.
void makeBorderedRows_32f(const float* pSrc, int32_t srcStride, ImageSize roiSize, float* pDst,
                          int32_t dstStride, const ImageRect* rect, uint32_t borderType,
                          float borderValue, int32_t kernelSize);

// |gx| + |gy| (the 32f one clears the sign bits).
void magnitudeL1Row_16s(const int16_t* gx, const int16_t* gy, int16_t* mag, int32_t n);
void magnitudeL1Row_32f(const float* gx, const float* gy, float* mag, int32_t n);
// atan2(gy, gx) of 16s derivatives converted exactly, in chunks of 64.
void gradientAngleRow_16s32f(const int16_t* gy, const int16_t* gx, float* angle, int32_t n);

// ---- box filter ------------------------------------------------------------------------------
StatusCode boxFilterBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                   int32_t dstStep, ImageSize roiSize, ImageSize maskSize,
                                   uint32_t borderType, const float* pBorderValue,
                                   uint8_t* pBuffer);
// (region, mask, data type 8u/16u/16s/32f, channels 1, 3 or 4, size): -8
// null size; -6 empty region; -33 a mask side below 1; -59 type; -53
// channels; -232 a strip above 2^31 - 1 pixels or an answer above 2^31 - 1.
// The answer is the larger of the four partial sizes' sum and the work area.
StatusCode boxFilterBorderGetBufferSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                        int32_t channels, int32_t* pBufferSize);
// The partial sizes (saturated at 2^64 - 1) and the work area.
StatusCode boxFilterRowBufferSizes(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                   int32_t channels, uint64_t parts[4]);
StatusCode boxFilterWorkSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                             int32_t channels, uint64_t* pSize);
// The kernel on a size.width x size.height rectangle whose window pixels
// are readable around pSrc; pScratch the 64-byte-aligned kernel scratch
// (4 * mW rounded up to 64, then mH rows of the width rounded up to 16
// floats).  The running column sum restarts every 35 rows.
void boxFilterKernel_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                         ImageSize size, ImageSize maskSize, float* pScratch);
// pDst[x] = (pSrc[x] + ... + pSrc[x + mW - 1]) * *pScale for x < width, pSrc
// at column -aL of a row; stride 1 only.
void boxFilterColumnSums_32f(const float* pSrc, float* pDst, int32_t width, ImageSize maskSize,
                             int32_t stride, const float* pScale);
// Bytes of one strip area, 64-aligned plus 64, or -1 above 2^31 - 1 pixels.
int64_t boxFilterStripBytes(ImageSize roiSize, ImageSize maskSize, int32_t channels);
// 5 strip areas + the ring (mH rows of 4 * channels * width rounded up to
// 64) + 4 * channels * mW rounded up to 64 + 64; -232 for a strip too large.
StatusCode boxFilterWorkSizeChecked(ImageSize roiSize, ImageSize maskSize, int32_t channels,
                                    uint64_t* pSize);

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
