/* oxvcv: fixed-kernel filters.  Included by oxvcv.h.
 *
 * Filters of one-channel images with a fixed 3x3 or 5x5 mask (MaskSize3x3
 * = 33, MaskSize5x5 = 55) and a border rule:
 *
 *   low-pass      the mean of the 3x3 or 5x5 neighbourhood (the sum of the
 *                 pixels times the float nearest 1/9 or 1/25);
 *   Sobel cross   the mixed second derivative, rows weighted (1, 0, -1) or
 *                 (1, 2, 0, -2, -1) across the row and then down the column.
 *
 * Every filter takes (source, source step in bytes, destination, destination
 * step in bytes, region, mask, border type, border value, work buffer); the
 * work buffer holds at least the bytes its GetBufferSize query reports for
 * the same region and mask.  Border types: BorderReplicate, BorderMirror or
 * BorderConst with any in-memory flags, or exactly BorderInMem; the border
 * value is read only under BorderConst.  A side flagged in memory is read
 * from the pixels beyond the region (two rows or columns for 5x5, one for
 * 3x3).
 *
 * Checks, in order: a null source, destination or buffer -8; a width or
 * height below 1 -6; a step below the row's bytes -16; a step that is not a
 * multiple of the element size -108; a border type not accepted -225; a mask
 * other than 33 or 55 -33; a region whose work buffer would exceed 2^31-1
 * bytes -232; a destination that overlaps the source memory the call reads,
 * other than the very same plane (same address and step), -9998.  The same
 * plane as source and destination gives the result of separate planes.
 */
#ifndef OXVCV_FILTER_FIXED_H
#define OXVCV_FILTER_FIXED_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- 32f ----------------------------------------------------------------- */
OXV_API StatusCode oxviFilterLowpassGetBufferSize_32f_C1R(ImageSize roiSize, MaskSize mask,
                                                          int32_t* pBufferSize);
OXV_API StatusCode oxviFilterLowpassBorder_32f_C1R(const float* pSrc, int32_t srcStep,
                                                   float* pDst, int32_t dstStep,
                                                   ImageSize roiSize, MaskSize mask,
                                                   BorderType borderType, float borderValue,
                                                   uint8_t* pBuffer);

OXV_API StatusCode oxviFilterSobelCrossGetBufferSize_32f_C1R(ImageSize roiSize, MaskSize mask,
                                                             int32_t* pBufferSize);
OXV_API StatusCode oxviFilterSobelCrossBorder_32f_C1R(const float* pSrc, int32_t srcStep,
                                                      float* pDst, int32_t dstStep,
                                                      ImageSize roiSize, MaskSize mask,
                                                      BorderType borderType, float borderValue,
                                                      uint8_t* pBuffer);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FILTER_FIXED_H */
