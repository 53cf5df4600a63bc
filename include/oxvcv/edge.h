/* oxvcv: edge family.  Included by oxvcv.h.
 *
 * Colour-to-gray gradient: a three-channel image of per-channel gradient
 * values reduced to one channel per pixel by a norm (NormKind):
 *   NormKindInf  the largest value (32f: the largest absolute value)
 *   NormKindL1   8u, 16u: the mean of the three values, in fixed point;
 *                32f: the sum of the absolute values
 *   NormKindL2   the square root of the mean of the squares, the root
 *                correctly rounded (8u, 16u then rounded to the nearest
 *                integer, ties to even)
 * Steps are in bytes; the 16u and 32f steps are multiples of the element size.
 * The destination may be the source itself (same pointer and step).
 *
 * Canny edge detection: an 8u edge map of 255 on edge pixels and 0
 * elsewhere.  The gradient magnitude of every pixel is kept when it passes
 * the low threshold and is a local maximum across the gradient direction
 * (quantised to horizontal, vertical and the two diagonals; of a run of
 * equal maxima along the horizontal or the vertical the left or upper pixel
 * is kept, of one along a diagonal none); a kept pixel above the high
 * threshold is an edge, and so is every kept pixel joined to an edge
 * through 8-adjacent kept pixels.  Pixels outside the region count as
 * magnitude 0.  Thresholds: 0 <= low <= high, neither NaN
 * (StatusBadArgument otherwise).
 *
 * oxviCanny_16s8u_C1R, oxviCanny_32f8u_C1R and their _L forms take the x
 * derivative (positive where the image grows to the right) and the y
 * derivative (positive where it grows downward) of the caller.  The
 * magnitude is |dx| + |dy| (16s: saturated at 65535), or for the _L forms
 * with NormTypeL2 dx^2 + dy^2 compared with the squared thresholds.  A 16s
 * magnitude passes the low threshold when above it; a 32f one when at
 * least the low threshold in the 32-bit forms and above it in the _L forms.
 * The work buffer holds oxviCannyGetSize (_L) bytes.  Checks: null
 * pointers -8; (_L: a width, height or step above 2^31 - 1 -232); a width
 * or height below 1 -6; a derivative step below the row, or the
 * destination step below the width -16; a derivative step not a multiple
 * of the element -108; the thresholds -5; (_L: a norm other than 2 and 4
 * -229); a buffer larger than the size query can report (above 2^31 - 1
 * bytes for the 32-bit forms) or planes 64-bit addresses cannot hold -232;
 * a buffer that shares bytes with a plane -9998.  The destination may
 * share memory with the derivatives: it is written after they are read.
 *
 * oxviCannyBorder_8u_C1R computes its own derivatives of an 8u image with
 * a 3x3 or 5x5 Sobel (CannyFilterSobel) or a 3x3 Scharr (CannyFilterScharr)
 * filter, the pixels beyond the region built by the border type
 * (BorderReplicate or BorderConst with any in-memory flags, or
 * BorderInMem), the magnitude L1 (NormTypeL1, |gx| + |gy|) or L2
 * (NormTypeL2, the root of gx^2 + gy^2); a magnitude passes the low
 * threshold when above it.  Regions of fewer than 4 rows take the gradient
 * direction from its angle (atan2), the others from |gy| against |gx|
 * times the tangents of 22.5 and 67.5 degrees; the two agree but for
 * gradients within rounding of those boundaries.  Its work buffer holds oxviCannyBorderGetSize
 * bytes.  Checks: a mask other than 33 and 55, or Scharr with 55 -33; null
 * pointers -8; an empty region -6; the filter type, the norm, then the
 * thresholds -5; the border type -225; a step below the width -16; a buffer
 * above 2^31 - 1 bytes or planes 64-bit addresses cannot hold -232; a buffer
 * that shares bytes with the source pixels read or the destination -9998.
 * Source and destination may share memory.
 */
#ifndef OXVCV_EDGE_H
#define OXVCV_EDGE_H

#ifdef __cplusplus
extern "C" {
#endif

OXV_API StatusCode oxviGradientColorToGray_8u_C3C1R(const uint8_t* pSrc, int32_t srcStep,
                                                    uint8_t* pDst, int32_t dstStep,
                                                    ImageSize roiSize, NormKind norm);
OXV_API StatusCode oxviGradientColorToGray_16u_C3C1R(const uint16_t* pSrc, int32_t srcStep,
                                                     uint16_t* pDst, int32_t dstStep,
                                                     ImageSize roiSize, NormKind norm);
OXV_API StatusCode oxviGradientColorToGray_32f_C3C1R(const float* pSrc, int32_t srcStep,
                                                     float* pDst, int32_t dstStep,
                                                     ImageSize roiSize, NormKind norm);

/* ---- Canny from given derivatives ---------------------------------------- */
OXV_API StatusCode oxviCannyGetSize(ImageSize roiSize, int32_t* pBufferSize);
OXV_API StatusCode oxviCannyGetSize_L(ImageSizeL roiSize, int64_t* pBufferSize);
OXV_API StatusCode oxviCanny_16s8u_C1R(const int16_t* pSrcDx, int32_t srcDxStep,
                                       const int16_t* pSrcDy, int32_t srcDyStep, uint8_t* pDst,
                                       int32_t dstStep, ImageSize roiSize, float lowThreshold,
                                       float highThreshold, uint8_t* pBuffer);
OXV_API StatusCode oxviCanny_32f8u_C1R(const float* pSrcDx, int32_t srcDxStep,
                                       const float* pSrcDy, int32_t srcDyStep, uint8_t* pDst,
                                       int32_t dstStep, ImageSize roiSize, float lowThreshold,
                                       float highThreshold, uint8_t* pBuffer);
OXV_API StatusCode oxviCanny_16s8u_C1R_L(const int16_t* pSrcDx, int64_t srcDxStep,
                                         const int16_t* pSrcDy, int64_t srcDyStep,
                                         uint8_t* pDst, int64_t dstStep, ImageSizeL roiSize,
                                         float lowThreshold, float highThreshold, NormType norm,
                                         uint8_t* pBuffer);
OXV_API StatusCode oxviCanny_32f8u_C1R_L(const float* pSrcDx, int64_t srcDxStep,
                                         const float* pSrcDy, int64_t srcDyStep, uint8_t* pDst,
                                         int64_t dstStep, ImageSizeL roiSize, float lowThreshold,
                                         float highThreshold, NormType norm, uint8_t* pBuffer);

/* ---- Canny with its own derivative pass ----------------------------------- */
typedef int32_t CannyFilterType;
enum { CannyFilterSobel = 2, CannyFilterScharr = 5 };

/* The second and fourth arguments are accepted and not examined. */
OXV_API StatusCode oxviCannyBorderGetSize(ImageSize roiSize, CannyFilterType filterType,
                                          MaskSize mask, int32_t reserved,
                                          int32_t* pBufferSize);
OXV_API StatusCode oxviCannyBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                          int32_t dstStep, ImageSize roiSize,
                                          CannyFilterType filterType, MaskSize mask,
                                          BorderType borderType, uint8_t borderValue,
                                          float lowThreshold, float highThreshold,
                                          NormType norm, uint8_t* pBuffer);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_EDGE_H */
