/* oxvcv: image statistics.  Included by oxvcv.h.
 *
 * Statistics of one image region: means, standard deviations, norms, and
 * the minimum and maximum with their positions.  Layouts: C1 (one channel),
 * C3C (one channel of interest, coi = 1, 2 or 3, of three interleaved
 * channels: value x of a row is element 3x + coi - 1) and their masked forms
 * M, whose 8-bit mask plane has one byte per pixel with its own step; a
 * non-zero byte selects the pixel, and unselected pixels never reach a
 * result, whatever their value.  Results are doubles (the minimum and
 * maximum: floats and positions), written only when the call succeeds.
 * The channel of interest is tested after every other argument (-52); the
 * mask step is compared with the width alone.
 *
 * Sums of 8u and 16u values are exact and rounded once to double; sums of
 * 32f values gather single-precision partial sums into double precision in
 * a fixed order, so that results do not depend on the processor.
 */
#ifndef OXVCV_STATISTICS_H
#define OXVCV_STATISTICS_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- mean under a mask -------------------------------------------------------
 * oxviMean_<t>_C1MR and oxviMean_<t>_C3CMR write the mean of the selected
 * values to *pMean, 0.0 when the mask selects none (still StatusNoError).
 * Checks, in order: pSrc, pMask or pMean null (-8); width, then height,
 * below 1 (-6); srcStep below the row's bytes (-16); then for 8u and 32f
 * maskStep below the width (-16) and, 32f, srcStep not a multiple of 4
 * (-108); for 16u srcStep odd (-108), then maskStep below the width (-16);
 * last the channel of interest (-52). */
OXV_API StatusCode oxviMean_8u_C1MR(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                    int32_t maskStep, ImageSize roiSize, double* pMean);
OXV_API StatusCode oxviMean_8u_C3CMR(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                     int32_t maskStep, ImageSize roiSize, int32_t coi,
                                     double* pMean);
OXV_API StatusCode oxviMean_16u_C1MR(const uint16_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                     int32_t maskStep, ImageSize roiSize, double* pMean);
OXV_API StatusCode oxviMean_16u_C3CMR(const uint16_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                      int32_t maskStep, ImageSize roiSize, int32_t coi,
                                      double* pMean);
OXV_API StatusCode oxviMean_32f_C1MR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                     int32_t maskStep, ImageSize roiSize, double* pMean);
OXV_API StatusCode oxviMean_32f_C3CMR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                      int32_t maskStep, ImageSize roiSize, int32_t coi,
                                      double* pMean);

/* ---- mean and standard deviation ----------------------------------------------
 * oxviMean_StdDev_<t>_<layout> write the mean and the population standard
 * deviation (divisor n) of the values visited: every pixel of the region
 * (C1R, C3CR) or the selected ones (C1MR, C3CMR; 0.0 and 0.0 when the mask
 * selects none).  pMean and pStdDev are optional: a null one is not written;
 * the mean is written first.  With n values, sum S1 and sum of squares S2:
 * r = 1/n, mean = S1 r, var = S2 r - mean^2 (one fused step), sd = sqrt(|var|).
 * The 32f forms sum the squared deviations from the mean again when
 * (mean mean) 0.05 > sd sd, and then report sd = sqrt(T / n) from them.
 * Checks, in order: pSrc null, or pMask null (-8); width, then height,
 * below 1 (-6); srcStep below the row's bytes (-16); 8u and 32f: maskStep
 * below the width (-16), then 32f srcStep not a multiple of 4 (-108); 16u:
 * srcStep odd (-108), then maskStep below the width (-16); last the channel
 * of interest (-52).  The output pointers are never tested. */
OXV_API StatusCode oxviMean_StdDev_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                          double* pMean, double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_8u_C3CR(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                           int32_t coi, double* pMean, double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_8u_C1MR(const uint8_t* pSrc, int32_t srcStep,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, double* pMean, double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_8u_C3CMR(const uint8_t* pSrc, int32_t srcStep,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, double* pMean,
                                            double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                           double* pMean, double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_16u_C3CR(const uint16_t* pSrc, int32_t srcStep,
                                            ImageSize roiSize, int32_t coi, double* pMean,
                                            double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_16u_C1MR(const uint16_t* pSrc, int32_t srcStep,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, double* pMean, double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_16u_C3CMR(const uint16_t* pSrc, int32_t srcStep,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, int32_t coi, double* pMean,
                                             double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_32f_C1R(const float* pSrc, int32_t srcStep, ImageSize roiSize,
                                           double* pMean, double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_32f_C3CR(const float* pSrc, int32_t srcStep, ImageSize roiSize,
                                            int32_t coi, double* pMean, double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_32f_C1MR(const float* pSrc, int32_t srcStep,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, double* pMean, double* pStdDev);
OXV_API StatusCode oxviMean_StdDev_32f_C3CMR(const float* pSrc, int32_t srcStep,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, int32_t coi, double* pMean,
                                             double* pStdDev);

/* ---- norms under a mask ---------------------------------------------------------
 * Over the values a mask selects (one channel, C1MR, or the channel of
 * interest of three, C3CMR):
 *   oxviNorm_<n>_<t>        the norm of pSrc's values a
 *   oxviNormDiff_<n>_<t>    the norm of the differences a - b of pSrc1 and pSrc2
 *   oxviNormRel_<n>_<t>     the norm of the differences relative to pSrc2's:
 *                           ||a - b|| / ||b|| (Inf, L1), sqrt(sum (a-b)^2 / sum b^2) (L2)
 * with <n> one of Inf (the largest magnitude), L1 (the sum of magnitudes) and
 * L2 (the square root of the sum of squares).  A mask that selects no value
 * gives 0.0 (Norm, NormDiff).  8u and 16u sums are exact and rounded once;
 * 32f magnitudes and differences are single precision, summed per row in
 * single-precision partial sums (squares fused) that meet in double
 * precision.  A selected 32f term (|a|, |a - b| or |b|) that is NaN makes its
 * norm NaN; one that is infinite makes it +inf.  A zero 32f Inf norm is +0.0.
 * NormRel, when ||b|| is zero: the NaN with the sign bit set when ||a - b||
 * is zero as well (so also when the mask selects nothing), +inf when it is
 * above zero, -inf when it is NaN; each with StatusWarningDivideByZero (+2).
 * Checks, in order; *pNorm is written only on success:
 *   Norm: pSrc, pMask or pNorm null (-8); width, then height, below 1 (-6);
 *     srcStep below the row's bytes (-16); 16u and 32f srcStep not a
 *     multiple of the element size (-108); maskStep below the width (-16);
 *   NormDiff, NormRel: pSrc1, pSrc2, pMask or pNorm null (-8); width, then
 *     height, below 1 (-6); src1Step or src2Step below the row's bytes, or
 *     maskStep below the width (-16); 16u and 32f src1Step or src2Step not a
 *     multiple of the element size (-108);
 *   last, C3CMR: coi other than 1, 2 or 3 (-52). */
OXV_API StatusCode oxviNorm_Inf_8u_C1MR(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                        int32_t maskStep, ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNorm_Inf_8u_C3CMR(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                         int32_t maskStep, ImageSize roiSize, int32_t coi,
                                         double* pNorm);
OXV_API StatusCode oxviNorm_Inf_16u_C1MR(const uint16_t* pSrc, int32_t srcStep,
                                         const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                                         double* pNorm);
OXV_API StatusCode oxviNorm_Inf_16u_C3CMR(const uint16_t* pSrc, int32_t srcStep,
                                          const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                                          int32_t coi, double* pNorm);
OXV_API StatusCode oxviNorm_Inf_32f_C1MR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                         int32_t maskStep, ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNorm_Inf_32f_C3CMR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                          int32_t maskStep, ImageSize roiSize, int32_t coi,
                                          double* pNorm);
OXV_API StatusCode oxviNorm_L1_8u_C1MR(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                       int32_t maskStep, ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNorm_L1_8u_C3CMR(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                        int32_t maskStep, ImageSize roiSize, int32_t coi,
                                        double* pNorm);
OXV_API StatusCode oxviNorm_L1_16u_C1MR(const uint16_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                        int32_t maskStep, ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNorm_L1_16u_C3CMR(const uint16_t* pSrc, int32_t srcStep,
                                         const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                                         int32_t coi, double* pNorm);
OXV_API StatusCode oxviNorm_L1_32f_C1MR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                        int32_t maskStep, ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNorm_L1_32f_C3CMR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                         int32_t maskStep, ImageSize roiSize, int32_t coi,
                                         double* pNorm);
OXV_API StatusCode oxviNorm_L2_8u_C1MR(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                       int32_t maskStep, ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNorm_L2_8u_C3CMR(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                        int32_t maskStep, ImageSize roiSize, int32_t coi,
                                        double* pNorm);
OXV_API StatusCode oxviNorm_L2_16u_C1MR(const uint16_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                        int32_t maskStep, ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNorm_L2_16u_C3CMR(const uint16_t* pSrc, int32_t srcStep,
                                         const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                                         int32_t coi, double* pNorm);
OXV_API StatusCode oxviNorm_L2_32f_C1MR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                        int32_t maskStep, ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNorm_L2_32f_C3CMR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                         int32_t maskStep, ImageSize roiSize, int32_t coi,
                                         double* pNorm);

OXV_API StatusCode oxviNormDiff_Inf_8u_C1MR(const uint8_t* pSrc1, int32_t src1Step,
                                            const uint8_t* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormDiff_Inf_8u_C3CMR(const uint8_t* pSrc1, int32_t src1Step,
                                             const uint8_t* pSrc2, int32_t src2Step,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormDiff_Inf_16u_C1MR(const uint16_t* pSrc1, int32_t src1Step,
                                             const uint16_t* pSrc2, int32_t src2Step,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormDiff_Inf_16u_C3CMR(const uint16_t* pSrc1, int32_t src1Step,
                                              const uint16_t* pSrc2, int32_t src2Step,
                                              const uint8_t* pMask, int32_t maskStep,
                                              ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormDiff_Inf_32f_C1MR(const float* pSrc1, int32_t src1Step,
                                             const float* pSrc2, int32_t src2Step,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormDiff_Inf_32f_C3CMR(const float* pSrc1, int32_t src1Step,
                                              const float* pSrc2, int32_t src2Step,
                                              const uint8_t* pMask, int32_t maskStep,
                                              ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormDiff_L1_8u_C1MR(const uint8_t* pSrc1, int32_t src1Step,
                                           const uint8_t* pSrc2, int32_t src2Step,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormDiff_L1_8u_C3CMR(const uint8_t* pSrc1, int32_t src1Step,
                                            const uint8_t* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormDiff_L1_16u_C1MR(const uint16_t* pSrc1, int32_t src1Step,
                                            const uint16_t* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormDiff_L1_16u_C3CMR(const uint16_t* pSrc1, int32_t src1Step,
                                             const uint16_t* pSrc2, int32_t src2Step,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormDiff_L1_32f_C1MR(const float* pSrc1, int32_t src1Step,
                                            const float* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormDiff_L1_32f_C3CMR(const float* pSrc1, int32_t src1Step,
                                             const float* pSrc2, int32_t src2Step,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormDiff_L2_8u_C1MR(const uint8_t* pSrc1, int32_t src1Step,
                                           const uint8_t* pSrc2, int32_t src2Step,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormDiff_L2_8u_C3CMR(const uint8_t* pSrc1, int32_t src1Step,
                                            const uint8_t* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormDiff_L2_16u_C1MR(const uint16_t* pSrc1, int32_t src1Step,
                                            const uint16_t* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormDiff_L2_16u_C3CMR(const uint16_t* pSrc1, int32_t src1Step,
                                             const uint16_t* pSrc2, int32_t src2Step,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormDiff_L2_32f_C1MR(const float* pSrc1, int32_t src1Step,
                                            const float* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormDiff_L2_32f_C3CMR(const float* pSrc1, int32_t src1Step,
                                             const float* pSrc2, int32_t src2Step,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, int32_t coi, double* pNorm);

OXV_API StatusCode oxviNormRel_Inf_8u_C1MR(const uint8_t* pSrc1, int32_t src1Step,
                                           const uint8_t* pSrc2, int32_t src2Step,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormRel_Inf_8u_C3CMR(const uint8_t* pSrc1, int32_t src1Step,
                                            const uint8_t* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormRel_Inf_16u_C1MR(const uint16_t* pSrc1, int32_t src1Step,
                                            const uint16_t* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormRel_Inf_16u_C3CMR(const uint16_t* pSrc1, int32_t src1Step,
                                             const uint16_t* pSrc2, int32_t src2Step,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormRel_Inf_32f_C1MR(const float* pSrc1, int32_t src1Step,
                                            const float* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormRel_Inf_32f_C3CMR(const float* pSrc1, int32_t src1Step,
                                             const float* pSrc2, int32_t src2Step,
                                             const uint8_t* pMask, int32_t maskStep,
                                             ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormRel_L1_8u_C1MR(const uint8_t* pSrc1, int32_t src1Step,
                                          const uint8_t* pSrc2, int32_t src2Step,
                                          const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                                          double* pNorm);
OXV_API StatusCode oxviNormRel_L1_8u_C3CMR(const uint8_t* pSrc1, int32_t src1Step,
                                           const uint8_t* pSrc2, int32_t src2Step,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormRel_L1_16u_C1MR(const uint16_t* pSrc1, int32_t src1Step,
                                           const uint16_t* pSrc2, int32_t src2Step,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormRel_L1_16u_C3CMR(const uint16_t* pSrc1, int32_t src1Step,
                                            const uint16_t* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormRel_L1_32f_C1MR(const float* pSrc1, int32_t src1Step, const float* pSrc2,
                                           int32_t src2Step, const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormRel_L1_32f_C3CMR(const float* pSrc1, int32_t src1Step,
                                            const float* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormRel_L2_8u_C1MR(const uint8_t* pSrc1, int32_t src1Step,
                                          const uint8_t* pSrc2, int32_t src2Step,
                                          const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                                          double* pNorm);
OXV_API StatusCode oxviNormRel_L2_8u_C3CMR(const uint8_t* pSrc1, int32_t src1Step,
                                           const uint8_t* pSrc2, int32_t src2Step,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormRel_L2_16u_C1MR(const uint16_t* pSrc1, int32_t src1Step,
                                           const uint16_t* pSrc2, int32_t src2Step,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormRel_L2_16u_C3CMR(const uint16_t* pSrc1, int32_t src1Step,
                                            const uint16_t* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, double* pNorm);
OXV_API StatusCode oxviNormRel_L2_32f_C1MR(const float* pSrc1, int32_t src1Step, const float* pSrc2,
                                           int32_t src2Step, const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, double* pNorm);
OXV_API StatusCode oxviNormRel_L2_32f_C3CMR(const float* pSrc1, int32_t src1Step,
                                            const float* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, double* pNorm);

/* ---- minimum and maximum with positions -------------------------------------------
 * oxviMinMaxIndx_<t>_<layout> write the smallest and the largest value of the
 * values visited (every pixel, C1R and C3CR, or the selected ones, C1MR and
 * C3CMR; one channel or the channel of interest of three) as floats, and the
 * position {x = column in pixels, y = row} of the first pixel in raster order
 * holding each (rows from the top, then columns from the left).  Each of the
 * four outputs is optional: a null one is neither read nor written, and
 * every output given is written on success.
 * 32f: values compare as floats, so -0.0 and +0.0 are equal (either zero may
 * be reported, at the first zero of either sign), and infinities are
 * ordinary values.  With NaN in the data which values are reported is not
 * fixed (a NaN is never equal to anything, so it is never found at a
 * position); a position that no pixel matches is (-1, -1) in the
 * one-channel searches of both extremes with a position (C1R, C1MR), else a
 * pixel of the extreme's row.
 * Masked forms: a mask selecting no pixel gives 0.0 and (0, 0) in every
 * output given, with StatusWarningNoMaskPixels (+1).  The warning is read
 * from the outputs: given a minimum position (else a maximum position), +1
 * when it is (0, 0) and pixel (0, 0) is not selected; with no output at all,
 * +1; else 0 when a value output holds anything but 0, and otherwise +1
 * exactly when the mask selects nothing.
 * Checks, in order; nothing is written on failure:
 *   pSrc null, or pMask null (-8); width, then height, below 1 (-6);
 *   srcStep below the row's bytes, then maskStep below the width (-16);
 *   16u srcStep odd, 32f srcStep not a multiple of 4 (-108);
 *   last, C3CR and C3CMR: coi other than 1, 2 or 3 (-52). */
OXV_API StatusCode oxviMinMaxIndx_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                         float* pMinVal, float* pMaxVal, ImagePoint* pMinIndex,
                                         ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_8u_C3CR(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                          int32_t coi, float* pMinVal, float* pMaxVal,
                                          ImagePoint* pMinIndex, ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_8u_C1MR(const uint8_t* pSrc, int32_t srcStep,
                                          const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                                          float* pMinVal, float* pMaxVal, ImagePoint* pMinIndex,
                                          ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_8u_C3CMR(const uint8_t* pSrc, int32_t srcStep,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, int32_t coi, float* pMinVal,
                                           float* pMaxVal, ImagePoint* pMinIndex,
                                           ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                          float* pMinVal, float* pMaxVal, ImagePoint* pMinIndex,
                                          ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_16u_C3CR(const uint16_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                           int32_t coi, float* pMinVal, float* pMaxVal,
                                           ImagePoint* pMinIndex, ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_16u_C1MR(const uint16_t* pSrc, int32_t srcStep,
                                           const uint8_t* pMask, int32_t maskStep,
                                           ImageSize roiSize, float* pMinVal, float* pMaxVal,
                                           ImagePoint* pMinIndex, ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_16u_C3CMR(const uint16_t* pSrc, int32_t srcStep,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, float* pMinVal,
                                            float* pMaxVal, ImagePoint* pMinIndex,
                                            ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_32f_C1R(const float* pSrc, int32_t srcStep, ImageSize roiSize,
                                          float* pMinVal, float* pMaxVal, ImagePoint* pMinIndex,
                                          ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_32f_C3CR(const float* pSrc, int32_t srcStep, ImageSize roiSize,
                                           int32_t coi, float* pMinVal, float* pMaxVal,
                                           ImagePoint* pMinIndex, ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_32f_C1MR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                           int32_t maskStep, ImageSize roiSize, float* pMinVal,
                                           float* pMaxVal, ImagePoint* pMinIndex,
                                           ImagePoint* pMaxIndex);
OXV_API StatusCode oxviMinMaxIndx_32f_C3CMR(const float* pSrc, int32_t srcStep,
                                            const uint8_t* pMask, int32_t maskStep,
                                            ImageSize roiSize, int32_t coi, float* pMinVal,
                                            float* pMaxVal, ImagePoint* pMinIndex,
                                            ImagePoint* pMaxIndex);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_STATISTICS_H */
