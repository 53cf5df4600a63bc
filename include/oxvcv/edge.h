/* oxvcv: edge family.  Included by oxvcv.h.
 *
 * Colour-to-gray gradient: a three-channel image of per-channel gradient
 * values reduced to one channel per pixel by a norm (NormKind):
 *   NormKindInf  the largest value (32f: the largest absolute value)
 *   NormKindL1   8u, 16u: the mean of the three values, in fixed point;
 *                32f: the sum of the absolute values
 *   NormKindL2   the square root of the mean of the squares (8u, 16u rounded
 *                to the nearest integer, ties to even)
 * Steps are in bytes; the 16u and 32f steps are multiples of the element size.
 * The destination may be the source itself (same pointer and step).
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

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_EDGE_H */
