/* oxvcv: filter pipeline family.  Included by oxvcv.h.
 *
 * A separable filter run as two passes the caller drives itself, exchanging
 * rows through an array of row pointers the caller owns:
 *   - the row-border pass filters each row of a source region with a
 *     one-dimensional kernel (a correlation: pKernel[k] weighs pixel
 *     x - xAnchor + k), builds the pixels beyond the row's ends by the border
 *     type, and writes roiSize.height rows through ppDst[0 .. height-1];
 *   - the column pass combines dstRoiSize.height + kernelSize - 1 such rows
 *     into an image plane.
 * Work buffers are sized by the GetBufferSize queries (region, kernel size,
 * out), allocated by the caller, need no alignment and hold nothing between
 * calls.
 *
 * Row-border rules: a side flagged BorderInMemLeft or BorderInMemRight
 * (BorderInMem: both) is read from the memory beside the row, xAnchor pixels
 * before it and kernelSize - 1 - xAnchor after it; otherwise BorderReplicate
 * repeats the end pixel, BorderConst uses the border value (one per channel)
 * and BorderMirror reflects about the end pixel without repeating it (on a
 * row narrower than the kernel the reflection folds back and forth; it reads
 * a flagged far side's memory only within that side's border depth).
 * 16-bit results are the window's sum times the f32 reciprocal of the divisor,
 * clamped to the output type and rounded under the caller's MXCSR; the same
 * window gives the same value wherever it lies in the row.  Rows are
 * filtered top down: an output row may lie over source rows already
 * filtered, but one over bytes that its own row or a later row reads
 * (borders in memory included) answers StatusInPlaceNotSupported, after
 * every other check, and nothing is written.
 */
#ifndef OXVCV_FILTER_PIPELINE_H
#define OXVCV_FILTER_PIPELINE_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Row-border pass ------------------------------------------------------ */

/* 16-bit signed rows: divisor not 0 (a negative one changes the sign). */
OXV_API StatusCode oxviFilterRowBorderPipeline_16s_C1R(
    const int16_t* pSrc, int32_t srcStep, int16_t** ppDst, ImageSize roiSize,
    const int16_t* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    int16_t borderValue, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterRowBorderPipeline_16s_C3R(
    const int16_t* pSrc, int32_t srcStep, int16_t** ppDst, ImageSize roiSize,
    const int16_t* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    const int16_t* pBorderValue, int32_t divisor, uint8_t* pBuffer);

/* 16-bit unsigned rows and coefficients: divisor at least 1. */
OXV_API StatusCode oxviFilterRowBorderPipeline_16u_C1R(
    const uint16_t* pSrc, int32_t srcStep, uint16_t** ppDst, ImageSize roiSize,
    const uint16_t* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    uint16_t borderValue, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterRowBorderPipeline_16u_C3R(
    const uint16_t* pSrc, int32_t srcStep, uint16_t** ppDst, ImageSize roiSize,
    const uint16_t* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    const uint16_t* pBorderValue, int32_t divisor, uint8_t* pBuffer);

/* 32-bit float rows: each output's products are formed and added in an order
 * fixed by its place in the row (edge outputs, vector blocks of the interior,
 * single interior outputs), the same whatever the processor. */
OXV_API StatusCode oxviFilterRowBorderPipeline_32f_C1R(
    const float* pSrc, int32_t srcStep, float** ppDst, ImageSize roiSize,
    const float* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    float borderValue, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterRowBorderPipeline_32f_C3R(
    const float* pSrc, int32_t srcStep, float** ppDst, ImageSize roiSize,
    const float* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    const float* pBorderValue, uint8_t* pBuffer);

/* 8-bit unsigned rows filtered into 16-bit signed rows: every output is the
 * exact integer sum of its window times the f32 reciprocal of the divisor
 * (not 0; a negative one changes the sign), rounded under the caller's MXCSR
 * and saturated.  The one-channel divisor test follows the border test, the
 * three-channel one precedes it. */
OXV_API StatusCode oxviFilterRowBorderPipeline_8u16s_C1R(
    const uint8_t* pSrc, int32_t srcStep, int16_t** ppDst, ImageSize roiSize,
    const int16_t* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    uint8_t borderValue, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterRowBorderPipeline_8u16s_C3R(
    const uint8_t* pSrc, int32_t srcStep, int16_t** ppDst, ImageSize roiSize,
    const int16_t* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    const uint8_t* pBorderValue, int32_t divisor, uint8_t* pBuffer);

/* Reduced-precision 16-bit signed rows (divisor not 0).  Every output is
 * T * q >> 14 saturated to 16 bits, where T is the window's sum with every
 * product and partial sum wrapped to 16 bits and q = 16384 / divisor
 * truncated toward zero (0 when |divisor| > 16384): the result rounds
 * toward minus infinity and follows division by the divisor only while the
 * sums fit in 16 bits.  Divisor 1 gives the wrapped sum itself. */
OXV_API StatusCode oxviFilterRowBorderPipeline_Low_16s_C1R(
    const int16_t* pSrc, int32_t srcStep, int16_t** ppDst, ImageSize roiSize,
    const int16_t* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    int16_t borderValue, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterRowBorderPipeline_Low_16s_C3R(
    const int16_t* pSrc, int32_t srcStep, int16_t** ppDst, ImageSize roiSize,
    const int16_t* pKernel, int32_t kernelSize, int32_t xAnchor, BorderType borderType,
    const int16_t* pBorderValue, int32_t divisor, uint8_t* pBuffer);

/* Work-buffer sizes of the row-border pass (they depend on kernelSize). */
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_16u_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_16u_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_32f_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_32f_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_8u16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_8u16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterRowBorderPipelineGetBufferSize_Low_16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);

/* ---- Column pass ------------------------------------------------------------ */

/* Column pass: ppSrc holds dstRoiSize.height + kernelSize - 1 row pointers
 * (they may repeat and need no alignment); destination row y combines
 * elements x of ppSrc[y] ... ppSrc[y + kernelSize - 1] with pKernel[0] ...
 * pKernel[kernelSize - 1] (pKernel[0] weighs the top row; channels are
 * filtered independently).  dstStep is in bytes.  Checks, in order: a null
 * ppSrc, pDst or pKernel (StatusNullPointer); a height, then a width below 1
 * (StatusSizeError); a null row pointer among the first
 * height + kernelSize - 1 (StatusNullPointer); kernelSize below 1
 * (StatusSizeError); dstStep below the row's bytes (StatusStepError) or,
 * for 16-bit and 32f destinations, not a multiple of the element size
 * (StatusStepAlignmentError); a null pBuffer (StatusNullPointer); divisor 0
 * (StatusBadArgument); then StatusSizeTooLarge for a destination 64-bit
 * offsets cannot reach, and last StatusInPlaceNotSupported when a
 * destination row y shares a byte with ppSrc[j] for some j >= y - 1 (rows
 * are written top down, two at a time; nothing is written then).
 *
 * 16s8s, 16s8u, 16s: the sum of (pKernel[t] * (1 / divisor)) * row value in
 * f32 with fused steps, rounded under the caller's MXCSR and saturated to
 * the destination.  16u: coefficients and rows unsigned; the f32 sum times
 * 1 / divisor, clamped to 0 ... 65535 and rounded (a negative divisor gives
 * 0).  32f: the f32 sum itself.  Low_16s: the reduced-precision rule of the
 * row pass above. */
OXV_API StatusCode oxviFilterColumnPipeline_16s8s_C1R(const int16_t** ppSrc, int8_t* pDst, int32_t dstStep,
                                                      ImageSize dstRoiSize, const int16_t* pKernel,
                                                      int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_16s8s_C3R(const int16_t** ppSrc, int8_t* pDst, int32_t dstStep,
                                                      ImageSize dstRoiSize, const int16_t* pKernel,
                                                      int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_16s8u_C1R(const int16_t** ppSrc, uint8_t* pDst, int32_t dstStep,
                                                      ImageSize dstRoiSize, const int16_t* pKernel,
                                                      int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_16s8u_C3R(const int16_t** ppSrc, uint8_t* pDst, int32_t dstStep,
                                                      ImageSize dstRoiSize, const int16_t* pKernel,
                                                      int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_16s_C1R(const int16_t** ppSrc, int16_t* pDst, int32_t dstStep,
                                                    ImageSize dstRoiSize, const int16_t* pKernel,
                                                    int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_16s_C3R(const int16_t** ppSrc, int16_t* pDst, int32_t dstStep,
                                                    ImageSize dstRoiSize, const int16_t* pKernel,
                                                    int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_16u_C1R(const uint16_t** ppSrc, uint16_t* pDst, int32_t dstStep,
                                                    ImageSize dstRoiSize, const uint16_t* pKernel,
                                                    int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_16u_C3R(const uint16_t** ppSrc, uint16_t* pDst, int32_t dstStep,
                                                    ImageSize dstRoiSize, const uint16_t* pKernel,
                                                    int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_32f_C1R(const float** ppSrc, float* pDst, int32_t dstStep,
                                                    ImageSize dstRoiSize, const float* pKernel,
                                                    int32_t kernelSize, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_32f_C3R(const float** ppSrc, float* pDst, int32_t dstStep,
                                                    ImageSize dstRoiSize, const float* pKernel,
                                                    int32_t kernelSize, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_Low_16s_C1R(const int16_t** ppSrc, int16_t* pDst, int32_t dstStep,
                                                        ImageSize dstRoiSize, const int16_t* pKernel,
                                                        int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);
OXV_API StatusCode oxviFilterColumnPipeline_Low_16s_C3R(const int16_t** ppSrc, int16_t* pDst, int32_t dstStep,
                                                        ImageSize dstRoiSize, const int16_t* pKernel,
                                                        int32_t kernelSize, int32_t divisor, uint8_t* pBuffer);

/* Work-buffer sizes of the column pass (roiSize is the destination region). */
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_16s8s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_16s8s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_16s8u_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_16s8u_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_16u_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_16u_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_32f_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_32f_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_Low_16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
OXV_API StatusCode oxviFilterColumnPipelineGetBufferSize_Low_16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FILTER_PIPELINE_H */
