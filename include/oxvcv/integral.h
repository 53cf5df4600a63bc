/* oxvcv: integral family.  Included by oxvcv.h.
 *
 * Integral images of one-channel sources.  For a source region of w x h
 * pixels the plain integral I and the squared integral Q have w + 1 columns
 * and h + 1 rows: row 0 and column 0 hold the start value, and
 *   I[r][c] = val + sum of S[y][x] over y < r, x < c
 * (Q the same with the squared pixels and valSqr).  Integer sums wrap modulo
 * 2^32; float sums are rounded to single precision once per cell, with the
 * running row sum kept in groups of eight pixels.
 *
 * The tilted (45 degree) integral T has w + 2 columns and h + 2 rows; rows 0
 * and 1 hold the start value and, for r >= 2 and source row y = r - 2,
 *   T[r][0]     = T[r-1][1]
 *   T[r][c]     = T[r-1][c-1] + T[r-1][c+1] - T[r-2][c] + S[y][c-1] + S[y][c]
 *                 (c = 1 .. w, S[y][w] counting as 0)
 *   T[r][w+1]   = T[r-1][w]
 * so that T[R][C] - T[R+a][C+a] - T[R+b][C-b] + T[R+a+b][C+a-b] is the sum
 * over a rectangle tilted by 45 degrees.
 *
 * The rectangle standard deviations read four corners of an integral and of
 * a squared integral per destination pixel and give the population standard
 * deviation of the pixels in the rectangle placed at (rect.x, rect.y) from
 * that pixel (upright) or reached by rect.x steps down-right and rect.y steps
 * down-left (tilted).
 *
 * Steps are in bytes.  The caller provides the output rows; the heights
 * (h + 1, h + 2) are not checked.
 */
#ifndef OXVCV_INTEGRAL_H
#define OXVCV_INTEGRAL_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- integral images --------------------------------------------------------- */
OXV_API StatusCode oxviIntegral_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pDst,
                                          int32_t dstStep, ImageSize roiSize, int32_t val);
OXV_API StatusCode oxviIntegral_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                          int32_t dstStep, ImageSize roiSize, float val);
OXV_API StatusCode oxviIntegral_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                        int32_t dstStep, ImageSize roiSize);
OXV_API StatusCode oxviSqrIntegral_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pDst,
                                             int32_t dstStep, int32_t* pSqr, int32_t sqrStep,
                                             ImageSize roiSize, int32_t val, int32_t valSqr);
OXV_API StatusCode oxviSqrIntegral_8u32s64f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                int32_t* pDst, int32_t dstStep, double* pSqr,
                                                int32_t sqrStep, ImageSize roiSize, int32_t val,
                                                double valSqr);
OXV_API StatusCode oxviSqrIntegral_8u32f64f_C1R(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                                int32_t dstStep, double* pSqr, int32_t sqrStep,
                                                ImageSize roiSize, float val, double valSqr);
OXV_API StatusCode oxviTiltedIntegral_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                int32_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                int32_t val);
OXV_API StatusCode oxviTiltedIntegral_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                                int32_t dstStep, ImageSize roiSize, float val);
OXV_API StatusCode oxviTiltedSqrIntegral_8u32f64f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                      float* pDst, int32_t dstStep, double* pSqr,
                                                      int32_t sqrStep, ImageSize roiSize,
                                                      float val, double valSqr);
OXV_API StatusCode oxviTiltedSqrIntegral_8u32s64f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                      int32_t* pDst, int32_t dstStep,
                                                      double* pSqr, int32_t sqrStep,
                                                      ImageSize roiSize, int32_t val,
                                                      double valSqr);
OXV_API StatusCode oxviTiltedSqrIntegral_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                   int32_t* pDst, int32_t dstStep, int32_t* pSqr,
                                                   int32_t sqrStep, ImageSize roiSize, int32_t val,
                                                   int32_t valSqr);

/* ---- rectangle standard deviations ------------------------------------------------
 * 32f: f32 integral, f64 squared integral, f32 result; 32s32f: i32 integral,
 * f64 squared integral, f32 result; 32s: i32 integral and squared integral,
 * i32 result sd * scale rounded half up, the scale 1 / (1 << scaleFactor) for
 * scaleFactor >= 0 and (1 << -scaleFactor) below, the power of two formed as
 * a 32-bit integer with the shift count taken modulo 32 (exactly
 * 2^-scaleFactor from -30 to 30). */
OXV_API StatusCode oxviRectStdDev_32f_C1R(const float* pSrc, int32_t srcStep, const double* pSqr,
                                          int32_t sqrStep, float* pDst, int32_t dstStep,
                                          ImageSize roiSize, ImageRect rect);
OXV_API StatusCode oxviRectStdDev_32s32f_C1R(const int32_t* pSrc, int32_t srcStep,
                                             const double* pSqr, int32_t sqrStep, float* pDst,
                                             int32_t dstStep, ImageSize roiSize, ImageRect rect);
OXV_API StatusCode oxviRectStdDev_32s_C1RSfs(const int32_t* pSrc, int32_t srcStep,
                                             const int32_t* pSqr, int32_t sqrStep, int32_t* pDst,
                                             int32_t dstStep, ImageSize roiSize, ImageRect rect,
                                             int32_t scaleFactor);
OXV_API StatusCode oxviTiltedRectStdDev_32f_C1R(const float* pSrc, int32_t srcStep,
                                                const double* pSqr, int32_t sqrStep, float* pDst,
                                                int32_t dstStep, ImageSize roiSize,
                                                ImageRect rect);
OXV_API StatusCode oxviTiltedRectStdDev_32s32f_C1R(const int32_t* pSrc, int32_t srcStep,
                                                   const double* pSqr, int32_t sqrStep,
                                                   float* pDst, int32_t dstStep,
                                                   ImageSize roiSize, ImageRect rect);
OXV_API StatusCode oxviTiltedRectStdDev_32s_C1RSfs(const int32_t* pSrc, int32_t srcStep,
                                                   const int32_t* pSqr, int32_t sqrStep,
                                                   int32_t* pDst, int32_t dstStep,
                                                   ImageSize roiSize, ImageRect rect,
                                                   int32_t scaleFactor);

/* ---- Haar classifier stages -----------------------------------------------------------
 * A HaarClassifierState holds one stage: weak classifiers of weighted
 * rectangles with a threshold and two leaf values.  oxviHaarClassifierGetSize
 * sizes it for the largest region it will be evaluated over; an Init fills it
 * (upright rectangles, or tilted by 45 degrees about their top corner);
 * oxviTiltHaarFeatures turns chosen classifiers of an upright state into
 * tilted ones, once.  The state holds pointers into itself: use it where it
 * was initialised (a state with classifiers whose layout is not one an Init
 * left at that address, such as memory never initialised or a copy, is
 * refused with StatusBadArgument before any pointer in it is followed).  The
 * integer forms shift the 64-bit weighted sums left by -scaleFactor bits, the
 * count taken modulo 64.  The plain evaluations rewrite its work area, so one state
 * serves one plain call at a time.
 *
 * An evaluation runs the stage at every pixel whose mask byte is non-zero:
 * a pixel whose stage sum falls below the stage threshold has its mask byte
 * cleared; the survivors are counted into *pPositive.  The 32f plain form
 * reads *pPositive on entry as a hint of how many pixels survived the stage
 * before. */
typedef struct HaarClassifierState HaarClassifierState;

OXV_API StatusCode oxviHaarClassifierGetSize(DataType dataType, ImageSize roiSize,
                                             const int32_t* pCounts, int32_t length,
                                             int32_t* pSize);
OXV_API StatusCode oxviHaarClassifierInit_32f(HaarClassifierState* pState,
                                              const ImageRect* pRectangles, const float* pWeights,
                                              const float* pThresholds, const float* pValuesBelow,
                                              const float* pValuesAbove, const int32_t* pCounts,
                                              int32_t length);
OXV_API StatusCode oxviHaarClassifierInit_32s(HaarClassifierState* pState,
                                              const ImageRect* pRectangles,
                                              const int32_t* pWeights,
                                              const int32_t* pThresholds,
                                              const int32_t* pValuesBelow,
                                              const int32_t* pValuesAbove, const int32_t* pCounts,
                                              int32_t length);
OXV_API StatusCode oxviTiltedHaarClassifierInit_32f(
    HaarClassifierState* pState, const ImageRect* pRectangles, const float* pWeights,
    const float* pThresholds, const float* pValuesBelow, const float* pValuesAbove,
    const int32_t* pCounts, int32_t length);
OXV_API StatusCode oxviTiltedHaarClassifierInit_32s(
    HaarClassifierState* pState, const ImageRect* pRectangles, const int32_t* pWeights,
    const int32_t* pThresholds, const int32_t* pValuesBelow, const int32_t* pValuesAbove,
    const int32_t* pCounts, int32_t length);
/* flag non-zero: tilted about the top corner; zero: about the lower-left corner. */
OXV_API StatusCode oxviTiltHaarFeatures_32f(const uint8_t* pMask, int32_t flag,
                                            HaarClassifierState* pState);
OXV_API StatusCode oxviTiltHaarFeatures_32s(const uint8_t* pMask, int32_t flag,
                                            HaarClassifierState* pState);
OXV_API StatusCode oxviGetHaarClassifierSize_32f(const HaarClassifierState* pState,
                                                 ImageSize* pSize);
OXV_API StatusCode oxviGetHaarClassifierSize_32s(const HaarClassifierState* pState,
                                                 ImageSize* pSize);

OXV_API StatusCode oxviApplyHaarClassifier_32f_C1R(const float* pSrc, int32_t srcStep,
                                                   const float* pNorm, int32_t normStep,
                                                   uint8_t* pMask, int32_t maskStep,
                                                   ImageSize roiSize, int32_t* pPositive,
                                                   float threshold, HaarClassifierState* pState);
OXV_API StatusCode oxviApplyHaarClassifier_32s32f_C1R(const int32_t* pSrc, int32_t srcStep,
                                                      const float* pNorm, int32_t normStep,
                                                      uint8_t* pMask, int32_t maskStep,
                                                      ImageSize roiSize, int32_t* pPositive,
                                                      float threshold,
                                                      HaarClassifierState* pState);
OXV_API StatusCode oxviApplyHaarClassifier_32s_C1RSfs(const int32_t* pSrc, int32_t srcStep,
                                                      const int32_t* pNorm, int32_t normStep,
                                                      uint8_t* pMask, int32_t maskStep,
                                                      ImageSize roiSize, int32_t* pPositive,
                                                      int32_t threshold,
                                                      HaarClassifierState* pState,
                                                      int32_t scaleFactor);
OXV_API StatusCode oxviApplyMixedHaarClassifier_32f_C1R(
    const float* pSrc, int32_t srcStep, const float* pTilted, int32_t tiltedStep,
    const float* pNorm, int32_t normStep, uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
    int32_t* pPositive, float threshold, const HaarClassifierState* pState);
OXV_API StatusCode oxviApplyMixedHaarClassifier_32s32f_C1R(
    const int32_t* pSrc, int32_t srcStep, const int32_t* pTilted, int32_t tiltedStep,
    const float* pNorm, int32_t normStep, uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
    int32_t* pPositive, float threshold, const HaarClassifierState* pState);
OXV_API StatusCode oxviApplyMixedHaarClassifier_32s_C1RSfs(
    const int32_t* pSrc, int32_t srcStep, const int32_t* pTilted, int32_t tiltedStep,
    const int32_t* pNorm, int32_t normStep, uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
    int32_t* pPositive, int32_t threshold, const HaarClassifierState* pState,
    int32_t scaleFactor);

/* ---- accumulation ---------------------------------------------------------------
 * A 32f accumulator D (srcDst) takes, per pixel, an 8u, 16u or 32f source S
 * (S1, S2 for products) converted exactly to float; m is 1 where the mask
 * byte is non-zero and 0 elsewhere (every pixel is computed and written back,
 * so an infinite or NaN term turns an unselected pixel into NaN):
 *   Add          D + S            masked: fma(m, S, D)
 *   AddSquare    fma(S, S, D)     masked: fma(m*S, S, D); 32f masked:
 *                                 fma(m, S*S rounded, D)
 *   AddProduct   fma(S1, S2, D)   masked: fma(m*S1, S2, D)
 *   AddWeighted  fma(alpha, S - D rounded, D)   masked: alpha replaced by m*alpha;
 *                C1R form: dst = fma(alpha, S1 - S2 rounded, S2)
 * Results follow pixel order: where the accumulator shares bytes with a
 * source or the mask, each pixel reads its inputs after all earlier pixels
 * were written. */
OXV_API StatusCode oxviAdd_8u32f_C1IR(const uint8_t* pSrc, int32_t srcStep, float* pSrcDst,
                                      int32_t srcDstStep, ImageSize roiSize);
OXV_API StatusCode oxviAdd_16u32f_C1IR(const uint16_t* pSrc, int32_t srcStep, float* pSrcDst,
                                       int32_t srcDstStep, ImageSize roiSize);
OXV_API StatusCode oxviAdd_8u32f_C1IMR(const uint8_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                       int32_t maskStep, float* pSrcDst, int32_t srcDstStep,
                                       ImageSize roiSize);
OXV_API StatusCode oxviAdd_16u32f_C1IMR(const uint16_t* pSrc, int32_t srcStep,
                                        const uint8_t* pMask, int32_t maskStep, float* pSrcDst,
                                        int32_t srcDstStep, ImageSize roiSize);
OXV_API StatusCode oxviAdd_32f_C1IMR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                     int32_t maskStep, float* pSrcDst, int32_t srcDstStep,
                                     ImageSize roiSize);
OXV_API StatusCode oxviAddSquare_8u32f_C1IR(const uint8_t* pSrc, int32_t srcStep, float* pSrcDst,
                                            int32_t srcDstStep, ImageSize roiSize);
OXV_API StatusCode oxviAddSquare_16u32f_C1IR(const uint16_t* pSrc, int32_t srcStep,
                                             float* pSrcDst, int32_t srcDstStep,
                                             ImageSize roiSize);
OXV_API StatusCode oxviAddSquare_32f_C1IR(const float* pSrc, int32_t srcStep, float* pSrcDst,
                                          int32_t srcDstStep, ImageSize roiSize);
OXV_API StatusCode oxviAddSquare_8u32f_C1IMR(const uint8_t* pSrc, int32_t srcStep,
                                             const uint8_t* pMask, int32_t maskStep,
                                             float* pSrcDst, int32_t srcDstStep,
                                             ImageSize roiSize);
OXV_API StatusCode oxviAddSquare_16u32f_C1IMR(const uint16_t* pSrc, int32_t srcStep,
                                              const uint8_t* pMask, int32_t maskStep,
                                              float* pSrcDst, int32_t srcDstStep,
                                              ImageSize roiSize);
OXV_API StatusCode oxviAddSquare_32f_C1IMR(const float* pSrc, int32_t srcStep,
                                           const uint8_t* pMask, int32_t maskStep, float* pSrcDst,
                                           int32_t srcDstStep, ImageSize roiSize);
OXV_API StatusCode oxviAddProduct_8u32f_C1IR(const uint8_t* pSrc1, int32_t src1Step,
                                             const uint8_t* pSrc2, int32_t src2Step,
                                             float* pSrcDst, int32_t srcDstStep,
                                             ImageSize roiSize);
OXV_API StatusCode oxviAddProduct_16u32f_C1IR(const uint16_t* pSrc1, int32_t src1Step,
                                              const uint16_t* pSrc2, int32_t src2Step,
                                              float* pSrcDst, int32_t srcDstStep,
                                              ImageSize roiSize);
OXV_API StatusCode oxviAddProduct_32f_C1IR(const float* pSrc1, int32_t src1Step,
                                           const float* pSrc2, int32_t src2Step, float* pSrcDst,
                                           int32_t srcDstStep, ImageSize roiSize);
OXV_API StatusCode oxviAddProduct_8u32f_C1IMR(const uint8_t* pSrc1, int32_t src1Step,
                                              const uint8_t* pSrc2, int32_t src2Step,
                                              const uint8_t* pMask, int32_t maskStep,
                                              float* pSrcDst, int32_t srcDstStep,
                                              ImageSize roiSize);
OXV_API StatusCode oxviAddProduct_16u32f_C1IMR(const uint16_t* pSrc1, int32_t src1Step,
                                               const uint16_t* pSrc2, int32_t src2Step,
                                               const uint8_t* pMask, int32_t maskStep,
                                               float* pSrcDst, int32_t srcDstStep,
                                               ImageSize roiSize);
OXV_API StatusCode oxviAddProduct_32f_C1IMR(const float* pSrc1, int32_t src1Step,
                                            const float* pSrc2, int32_t src2Step,
                                            const uint8_t* pMask, int32_t maskStep,
                                            float* pSrcDst, int32_t srcDstStep,
                                            ImageSize roiSize);
OXV_API StatusCode oxviAddWeighted_8u32f_C1IR(const uint8_t* pSrc, int32_t srcStep,
                                              float* pSrcDst, int32_t srcDstStep,
                                              ImageSize roiSize, float alpha);
OXV_API StatusCode oxviAddWeighted_16u32f_C1IR(const uint16_t* pSrc, int32_t srcStep,
                                               float* pSrcDst, int32_t srcDstStep,
                                               ImageSize roiSize, float alpha);
OXV_API StatusCode oxviAddWeighted_32f_C1IR(const float* pSrc, int32_t srcStep, float* pSrcDst,
                                            int32_t srcDstStep, ImageSize roiSize, float alpha);
OXV_API StatusCode oxviAddWeighted_8u32f_C1IMR(const uint8_t* pSrc, int32_t srcStep,
                                               const uint8_t* pMask, int32_t maskStep,
                                               float* pSrcDst, int32_t srcDstStep,
                                               ImageSize roiSize, float alpha);
OXV_API StatusCode oxviAddWeighted_16u32f_C1IMR(const uint16_t* pSrc, int32_t srcStep,
                                                const uint8_t* pMask, int32_t maskStep,
                                                float* pSrcDst, int32_t srcDstStep,
                                                ImageSize roiSize, float alpha);
OXV_API StatusCode oxviAddWeighted_32f_C1IMR(const float* pSrc, int32_t srcStep,
                                             const uint8_t* pMask, int32_t maskStep,
                                             float* pSrcDst, int32_t srcDstStep,
                                             ImageSize roiSize, float alpha);
OXV_API StatusCode oxviAddWeighted_32f_C1R(const float* pSrc1, int32_t src1Step,
                                           const float* pSrc2, int32_t src2Step, float* pDst,
                                           int32_t dstStep, ImageSize roiSize, float alpha);

/* ---- absolute differences -------------------------------------------------------
 * dst = |S1 - S2| (or |S - value|) in the source type: exact for 8u and 16u
 * (the 8u and 16u constants clamped to the type's range), the float
 * difference with its sign bit cleared for 32f.  The C3 form treats a row of
 * three interleaved channels as one channel three times as wide.  The
 * destination may be a source plane itself (same pointer and step); planes
 * sharing bytes in any other way are refused (StatusInPlaceNotSupported). */
OXV_API StatusCode oxviAbsDiff_8u_C1R(const uint8_t* pSrc1, int32_t src1Step,
                                      const uint8_t* pSrc2, int32_t src2Step, uint8_t* pDst,
                                      int32_t dstStep, ImageSize roiSize);
OXV_API StatusCode oxviAbsDiff_8u_C3R(const uint8_t* pSrc1, int32_t src1Step,
                                      const uint8_t* pSrc2, int32_t src2Step, uint8_t* pDst,
                                      int32_t dstStep, ImageSize roiSize);
OXV_API StatusCode oxviAbsDiff_16u_C1R(const uint16_t* pSrc1, int32_t src1Step,
                                       const uint16_t* pSrc2, int32_t src2Step, uint16_t* pDst,
                                       int32_t dstStep, ImageSize roiSize);
OXV_API StatusCode oxviAbsDiff_32f_C1R(const float* pSrc1, int32_t src1Step, const float* pSrc2,
                                       int32_t src2Step, float* pDst, int32_t dstStep,
                                       ImageSize roiSize);
OXV_API StatusCode oxviAbsDiffC_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                       int32_t dstStep, ImageSize roiSize, int32_t value);
OXV_API StatusCode oxviAbsDiffC_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                        int32_t dstStep, ImageSize roiSize, int32_t value);
OXV_API StatusCode oxviAbsDiffC_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                        int32_t dstStep, ImageSize roiSize, float value);

/* ---- motion history -------------------------------------------------------------
 * Where the silhouette is non-zero (for 32f: neither +0.0 nor -0.0) the
 * history pixel becomes the timestamp; elsewhere a history value below
 * timestamp - duration (one float subtraction) becomes +0.0 and any other
 * value, NaN and -0.0 included, is kept.  A duration below zero is
 * StatusOutOfRange (-0.0 and NaN pass). */
OXV_API StatusCode oxviUpdateMotionHistory_8u32f_C1IR(const uint8_t* pSilhouette,
                                                      int32_t silhStep, float* pMHI,
                                                      int32_t mhiStep, ImageSize roiSize,
                                                      float timestamp, float mhiDuration);
OXV_API StatusCode oxviUpdateMotionHistory_16u32f_C1IR(const uint16_t* pSilhouette,
                                                       int32_t silhStep, float* pMHI,
                                                       int32_t mhiStep, ImageSize roiSize,
                                                       float timestamp, float mhiDuration);
OXV_API StatusCode oxviUpdateMotionHistory_32f_C1IR(const float* pSilhouette, int32_t silhStep,
                                                    float* pMHI, int32_t mhiStep,
                                                    ImageSize roiSize, float timestamp,
                                                    float mhiDuration);

/* ---- Gaussian-mixture background model ------------------------------------------
 * A per-pixel mixture of up to maxComponents Gaussians (mean colour, one
 * variance) of an 8u three-channel stream, kept in a caller buffer sized by
 * GetBufferSize and laid out from its first 32-byte boundary by Init, which
 * also records the region size: Foreground and Background with another size
 * answer StatusSizeError.  Foreground updates the model with a frame and
 * writes a one-channel mask (255 foreground, 0 background, shadowValue for a
 * shadow); model may be null (the stored parameters serve) and a learning
 * rate that is negative or NaN, and the first frame, use
 * 1 / min(2 * frameCount, frameWindow).  Background writes the colour of the
 * background components. */
typedef struct FGMMModel {
  uint32_t frameWindow;         /* history length of the automatic rate (at least 1) */
  uint32_t componentCount;      /* components in use per pixel, 1 .. maxComponents */
  float initialVariance;        /* variance of a new component */
  float minVariance;            /* lower clamp of an updated variance */
  float maxVariance;            /* upper clamp of an updated variance */
  float backgroundThreshold;    /* squared distance, in variances, of background */
  float backgroundRatio;        /* weight share of the background components */
  float matchThreshold;         /* squared distance, in variances, of a match */
  float complexityReduction;    /* weight lost per update, times the rate */
  uint8_t shadowValue;          /* mask value of a shadow pixel */
  uint8_t shadowDetection;      /* non-zero: test for shadows */
  uint8_t reserved[2];          /* not read */
  float shadowTau;              /* lowest brightness ratio of a shadow */
} FGMMModel;

OXV_API StatusCode oxviFGMMGetBufferSize_8u_C3R(ImageSize roiSize, int32_t maxComponents,
                                                int32_t* pSize);
OXV_API StatusCode oxviFGMMInit_8u_C3R(ImageSize roiSize, int32_t maxComponents,
                                       const FGMMModel* pModel, uint8_t* pState);
OXV_API StatusCode oxviFGMMForeground_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                             int32_t dstStep, ImageSize roiSize, uint8_t* pState,
                                             const FGMMModel* pModel, double learningRate);
OXV_API StatusCode oxviFGMMBackground_8u_C3R(uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                             uint8_t* pState);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_INTEGRAL_H */
