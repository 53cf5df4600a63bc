/* oxvcv: fixed-kernel filters.  Included by oxvcv.h.
 *
 * Filters of one-channel images with a fixed 3x3 or 5x5 mask (MaskSize3x3
 * = 33, MaskSize5x5 = 55) and a border rule:
 *
 *   Laplacian     3x3 [2 0 2; 0 -8 0; 2 0 2]; 5x5 rows (2 4 4 4 2),
 *                 (4 0 -8 0 4), (4 -8 -24 -8 4), (4 0 -8 0 4), (2 4 4 4 2);
 *                 unscaled (8u16s: exact, within -2040..2040 or
 *                 -14280..14280);
 *   low-pass      the mean of the 3x3 or 5x5 neighbourhood (32f: the sum of
 *                 the pixels times the float nearest 1/9 or 1/25; 8u: the
 *                 sum divided by 9 or 25, rounded to nearest);
 *   Sobel cross   the mixed second derivative, rows weighted (1, 0, -1) or
 *                 (1, 2, 0, -2, -1) across the row and then down the column
 *                 (8u16s: exact).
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
 * multiple of the element size -108 (32f: both steps; 8u16s: the destination
 * step; the 8u low-pass: none); a border type not accepted -225; a mask other
 * than 33 or 55 -33; a region whose work buffer would exceed 2^31-1 bytes
 * -232; a destination that overlaps the source memory the call reads -9998,
 * except that the low-pass filters accept the very same plane (same address
 * and step) and give the result of separate planes.
 *
 * oxviGenSobelKernel_16s and _32f write the n coefficients of
 * (t + 1)^(n-1-dx) (t - 1)^dx in increasing powers of t, negated for a
 * negative sign: -8 for a null array, -6 for n below 1 or even or dx outside
 * 0 .. n-1; the 16s form also -6 (nothing written) when a coefficient falls
 * outside -32768 .. 32767 (from n = 19).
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

/* ---- Laplacian --------------------------------------------------------------- */
OXV_API StatusCode oxviFilterLaplacianGetBufferSize_32f_C1R(ImageSize roiSize, MaskSize mask,
                                                            int32_t* pBufferSize);
OXV_API StatusCode oxviFilterLaplacianBorder_32f_C1R(const float* pSrc, int32_t srcStep,
                                                     float* pDst, int32_t dstStep,
                                                     ImageSize roiSize, MaskSize mask,
                                                     BorderType borderType, float borderValue,
                                                     uint8_t* pBuffer);
OXV_API StatusCode oxviFilterLaplacianGetBufferSize_8u16s_C1R(ImageSize roiSize, MaskSize mask,
                                                              int32_t* pBufferSize);
OXV_API StatusCode oxviFilterLaplacianBorder_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                       int16_t* pDst, int32_t dstStep,
                                                       ImageSize roiSize, MaskSize mask,
                                                       BorderType borderType,
                                                       uint8_t borderValue, uint8_t* pBuffer);

/* ---- 8u low-pass and 8u16s Sobel cross (one size query under two names) --- */
OXV_API StatusCode oxviFilterLowpassGetBufferSize_8u_C1R(ImageSize roiSize, MaskSize mask,
                                                         int32_t* pBufferSize);
OXV_API StatusCode oxviFilterLowpassBorder_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                  uint8_t* pDst, int32_t dstStep,
                                                  ImageSize roiSize, MaskSize mask,
                                                  BorderType borderType, uint8_t borderValue,
                                                  uint8_t* pBuffer);
OXV_API StatusCode oxviFilterSobelCrossGetBufferSize_8u16s_C1R(ImageSize roiSize, MaskSize mask,
                                                               int32_t* pBufferSize);
OXV_API StatusCode oxviFilterSobelCrossBorder_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                        int16_t* pDst, int32_t dstStep,
                                                        ImageSize roiSize, MaskSize mask,
                                                        BorderType borderType,
                                                        uint8_t borderValue, uint8_t* pBuffer);

/* ---- Sobel kernels ------------------------------------------------------------ */
OXV_API StatusCode oxviGenSobelKernel_16s(int16_t* pDst, int32_t kernelSize, int32_t dx,
                                          int32_t sign);
OXV_API StatusCode oxviGenSobelKernel_32f(float* pDst, int32_t kernelSize, int32_t dx,
                                          int32_t sign);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FILTER_FIXED_H */
