/* oxvcv: feature family.  Included by oxvcv.h.
 *
 * FAST-N keypoints.  A pixel is a corner when N contiguous points of the
 * ring of this spec's radius around it are all brighter than the pixel by
 * more than the threshold, or all darker.  oxviFastNGetSize sizes a spec,
 * oxviFastNInit fills it for an image of srcSize (this spec records its
 * offset in the first byte of the caller's memory: pass the same pointer to
 * every call and keep the memory where it is; memory whose first byte Init
 * did not write is refused with StatusSpecMismatch), oxviFastN_8u_C1R detects the
 * corners of one tile of the image into a corner map (0x40 bright, 0x80
 * dark, the orientation bin in the low six bits) and optionally a score map,
 * and oxviFastN2DToVec_8u lists them in raster order.
 *
 * options: FastNBaseFlag must be set; FastNOrientationFlag adds orientation
 * bins (orientationBins 1..64), FastNScoreFlag a score map,
 * FastNSuppressionFlag (with FastNScoreFlag) keeps only corners whose score
 * is at least that of each of their eight neighbours.
 *
 * Eigenvalue maps.  For every pixel of the region the structure tensor
 * [A B; B C] is the mean over the blockSize x blockSize block (3 or 5)
 * centred on the pixel of [dx*dx dx*dy; dx*dy dy*dy], the derivatives taken
 * with an apertureSize x apertureSize filter (3 or 5) chosen by the kernel
 * type:
 *
 *   0  Sobel, dx the left column minus the right    apertures 3, 5
 *   1  Scharr (weights 3 10 3), dx right minus left  aperture 3
 *   2  Sobel, dx the right column minus the left    apertures 3, 5
 *
 * dy is always the row below minus the row above.  8u sources give exact
 * integer derivatives and products; 32f sources holding the same values give
 * the same maps.  With s = 1 / (255 * 2^(2 * apertureSize - 2)) (times 0.6125
 * for type 1), a = s*A, b = s*B, c = s*C and t = 0.001 * max(a, c):
 *
 *   oxviEigenValsVecs* write six floats per pixel: lambda1 >= lambda2 and
 *   the unit eigenvectors (x1, y1) and (x2, y2), with x = -b for types 0
 *   and 2 and x = b for type 1, and y = lambda - a.  A pixel where
 *   a*c - b*b < t or min(a, c) < t holds six zeros; one where |b| < t holds
 *   the vectors (0, 1) and (1, 0).
 *   oxviMinEigenVal* write lambda2 alone, without that test (it may come out
 *   slightly below zero).
 *
 * The Border functions build the pixels beyond the region by the border
 * type (BorderReplicate, BorderMirror or BorderConst with borderValue, with
 * any in-memory flags, or exactly BorderInMem; a flagged side is read from
 * memory, 1 or 2 pixels deep for apertures 3 and 5); the block means build
 * theirs by the kind alone (BorderMirror for BorderInMem).  The functions
 * without border use BorderReplicate.
 *
 * The work buffer holds the bytes the GetBufferSize query reports for the
 * region, aperture and block size (both names of a query are one function).
 * Checks, in order: -8 a null source, destination or buffer; -6 a width or
 * height below 1; -16 a source step below the row (4 or 1 bytes a pixel) or
 * a destination step below 24 (EigenValsVecs) or 4 (MinEigenVal) bytes a
 * pixel; -108 a step that is not a multiple of 4 (32f: both, 8u: the
 * destination); -5 a kernel type other than 0, 1, 2; -6 an aperture other
 * than 3 or 5, or type 1 with aperture 5; -6 a block size other than 3 or 5;
 * -225 a border type not accepted; -232 a region whose buffer would exceed
 * 2^31 - 1 bytes; -9998 a work buffer sharing bytes with the source read or
 * the destination.  The destination may share memory with the source: it is
 * written only after the source has been read.
 */
#ifndef OXVCV_FEATURE_H
#define OXVCV_FEATURE_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- FAST-N keypoints ------------------------------------------------------------------ */
enum {
  FastNOrientationFlag = 1,
  FastNSuppressionFlag = 2,
  FastNBaseFlag = 4,
  FastNScoreFlag = 32
};
enum { FastNCornerBright = 0x40, FastNCornerDark = 0x80 };

/* One listed corner: position in the region, type (1 dark, 0 bright),
 * orientation bin and angle in degrees (-1 without orientation), score (-1
 * without scores). */
typedef struct FastNCorner {
  int32_t x;
  int32_t y;
  int32_t cornerType;
  int32_t orientationBin;
  float angle;
  float score;
} FastNCorner;

OXV_API StatusCode oxviFastNGetSize(ImageSize srcSize, int32_t radius, int32_t N,
                                    int32_t orientationBins, int32_t options, DataType dataType,
                                    int32_t channels, int32_t* pSpecSize);
OXV_API StatusCode oxviFastNInit(ImageSize srcSize, int32_t radius, int32_t N,
                                 int32_t orientationBins, int32_t options, float threshold,
                                 DataType dataType, int32_t channels, uint8_t* pSpec);
OXV_API StatusCode oxviFastNGetBufferSize(const uint8_t* pSpec, ImageSize dstRoiSize,
                                          int32_t* pBufferSize);
/* Detects the corners of the tile at srcRoiOffset of size dstRoiSize of the
 * image at pSrc; the maps cover the tile (trimmed to the image:
 * StatusWarningRegionOutside). pScore may be null without FastNScoreFlag. */
OXV_API StatusCode oxviFastN_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                    int32_t dstStep, uint8_t* pScore, int32_t scoreStep,
                                    int32_t* pNumCorner, ImagePoint srcRoiOffset,
                                    ImageSize dstRoiSize, const uint8_t* pSpec,
                                    uint8_t* pBuffer);
/* Lists up to maxLen corners of the maps in raster order; *pNumCorners
 * receives how many the region holds. */
OXV_API StatusCode oxviFastN2DToVec_8u(const uint8_t* pCorners, int32_t cornerStep,
                                       const uint8_t* pScores, int32_t scoreStep,
                                       FastNCorner* pDst, ImageSize roiSize, int32_t maxLen,
                                       int32_t* pNumCorners, const uint8_t* pSpec);

/* ---- Eigenvalue and minimal-eigenvalue maps ----------------------------------------------- */
typedef int32_t DerivKernelType;

OXV_API StatusCode oxviMinEigenValGetBufferSize_32f_C1R(ImageSize roiSize, int32_t apertureSize,
                                                        int32_t blockSize, int32_t* pBufferSize);
OXV_API StatusCode oxviMinEigenValGetBufferSize_8u32f_C1R(ImageSize roiSize,
                                                          int32_t apertureSize, int32_t blockSize,
                                                          int32_t* pBufferSize);
OXV_API StatusCode oxviEigenValsVecsGetBufferSize_32f_C1R(ImageSize roiSize,
                                                          int32_t apertureSize, int32_t blockSize,
                                                          int32_t* pBufferSize);
OXV_API StatusCode oxviEigenValsVecsGetBufferSize_8u32f_C1R(ImageSize roiSize,
                                                            int32_t apertureSize,
                                                            int32_t blockSize,
                                                            int32_t* pBufferSize);

OXV_API StatusCode oxviEigenValsVecsBorder_32f_C1R(const float* pSrc, int32_t srcStep,
                                                   float* pDst, int32_t dstStep,
                                                   ImageSize roiSize, DerivKernelType kernelType,
                                                   int32_t apertureSize, int32_t blockSize,
                                                   BorderType borderType, float borderValue,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviEigenValsVecsBorder_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                     float* pDst, int32_t dstStep,
                                                     ImageSize roiSize,
                                                     DerivKernelType kernelType,
                                                     int32_t apertureSize, int32_t blockSize,
                                                     BorderType borderType, uint8_t borderValue,
                                                     uint8_t* pBuffer);
OXV_API StatusCode oxviEigenValsVecs_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                             int32_t dstStep, ImageSize roiSize,
                                             DerivKernelType kernelType, int32_t apertureSize,
                                             int32_t blockSize, uint8_t* pBuffer);
OXV_API StatusCode oxviEigenValsVecs_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                               int32_t dstStep, ImageSize roiSize,
                                               DerivKernelType kernelType, int32_t apertureSize,
                                               int32_t blockSize, uint8_t* pBuffer);

OXV_API StatusCode oxviMinEigenValBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                                 int32_t dstStep, ImageSize roiSize,
                                                 DerivKernelType kernelType,
                                                 int32_t apertureSize, int32_t blockSize,
                                                 BorderType borderType, float borderValue,
                                                 uint8_t* pBuffer);
OXV_API StatusCode oxviMinEigenValBorder_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                   float* pDst, int32_t dstStep,
                                                   ImageSize roiSize, DerivKernelType kernelType,
                                                   int32_t apertureSize, int32_t blockSize,
                                                   BorderType borderType, uint8_t borderValue,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviMinEigenVal_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                           int32_t dstStep, ImageSize roiSize,
                                           DerivKernelType kernelType, int32_t apertureSize,
                                           int32_t blockSize, uint8_t* pBuffer);
OXV_API StatusCode oxviMinEigenVal_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                             int32_t dstStep, ImageSize roiSize,
                                             DerivKernelType kernelType, int32_t apertureSize,
                                             int32_t blockSize, uint8_t* pBuffer);
/* ---- Harris response and line suppression ----------------------------------------------
 * Derivatives gx, gy by DerivativeFilterKind: DerivativeFilterSobel (mask
 * 33 or 55), DerivativeFilterScharr (33), DerivativeFilterCentral (33:
 * gx = s(x+1) - s(x-1), gy = s(y-1) - s(y+1), no smoothing).  A, B, C are the
 * means of gx*gx, gx*gy, gy*gy over a windowSize x windowSize window
 * covering columns x - (w-1)/2 .. x + w/2 and the same rows (no means for
 * w = 1).  Beyond the roi the derivatives see the border type (replicate,
 * mirror, constant borderValue, any in-memory flags, or exactly
 * BorderInMem), the window means see the products replicated, mirrored or,
 * for a constant border, 0.  A side flagged in memory must hold (w-1)/2 + d
 * readable pixels left and above, w/2 + d right and below (d = 1 for mask
 * 33, 2 for 55).
 *
 * oxviHarrisCorner*: dst = (A*C - B*B - k*(A + C)^2) * s, s = scale * w^4
 * rounded to float (the products fused as fma(C, A, -fma(k, t*t, B*B))).
 * oxviLineSuppression_8u_C1R: dst = feature unless threshold * (A*C - B*B)
 * < (A + C)^2, else 0 (mirror borders are not accepted).
 *
 * The work buffer holds oxviHarrisCornerGetBufferSize bytes for the roi,
 * mask, window and data type (1 for 8u sources, 13 for 32f; one function
 * under both names).  Checks, in order: -8 a null pointer; -6 an empty roi;
 * -108 a step not a multiple of 4 (32f: both; 8u32f: the destination); -230
 * a kind other than 2, 5, 8; -33 a mask other than 33, 55 or 55 with a kind
 * other than 2; -225 a border type not accepted; -6 windowSize <= 0; -16 a
 * step below 1; -232 a work buffer above 2^31 - 1 bytes or planes 64-bit
 * offsets cannot reach; -9998 a destination sharing bytes with the source
 * pixels read or the feature plane, or a work buffer sharing bytes with any
 * plane.  The query: -8, -6, -33, -59 data type, -53 channels, -6 a window
 * size of 0 or above 2^31 - 1, -232. */
typedef int32_t DerivativeFilterKind;
enum {
  DerivativeFilterSobel = 2,
  DerivativeFilterScharr = 5,
  DerivativeFilterCentral = 8
};

OXV_API StatusCode oxviHarrisCornerGetBufferSize(ImageSize roiSize, MaskSize mask,
                                                 uint32_t windowSize, DataType dataType,
                                                 int32_t channels, int32_t* pBufferSize);
OXV_API StatusCode oxviLineSuppressionGetBufferSize(ImageSize roiSize, MaskSize mask,
                                                    uint32_t windowSize, DataType dataType,
                                                    int32_t channels, int32_t* pBufferSize);
OXV_API StatusCode oxviHarrisCorner_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                            int32_t dstStep, ImageSize roiSize,
                                            DerivativeFilterKind filterKind, MaskSize mask,
                                            int32_t windowSize, float k, float scale,
                                            BorderType borderType, float borderValue,
                                            uint8_t* pBuffer);
OXV_API StatusCode oxviHarrisCorner_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              DerivativeFilterKind filterKind, MaskSize mask,
                                              int32_t windowSize, float k, float scale,
                                              BorderType borderType, uint8_t borderValue,
                                              uint8_t* pBuffer);
OXV_API StatusCode oxviLineSuppression_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                              const uint8_t* pFeature, int32_t featureStep,
                                              uint8_t* pDst, int32_t dstStep, ImageSize roiSize,
                                              DerivativeFilterKind filterKind, MaskSize mask,
                                              int32_t windowSize, float threshold,
                                              BorderType borderType, uint8_t borderValue,
                                              uint8_t* pBuffer);

/* ---- Hough lines ---------------------------------------------------------------------------
 * A polar line rho = x cos(theta) + y sin(theta); the step pair (deltaRho,
 * deltaTheta) is passed as one PolarPoint.  oxviHoughLine_8u32f_C1R reports
 * the strongest local maxima of the (theta, rho) accumulator of the non-zero
 * pixels above threshold, strongest first, at most maxLineCount; the region
 * variant searches dstRoi = {{rhoMin, thetaMin}, {rhoMax, thetaMax}} only
 * (and writes its theta bounds back clamped to [0, pi]).  Both take a work
 * buffer of oxviHoughLineGetSize_8u_C1R bytes. */
typedef struct PolarPoint {
  float rho;
  float theta;
} PolarPoint;

OXV_API StatusCode oxviHoughLineGetSize_8u_C1R(ImageSize roiSize, PolarPoint delta,
                                               int32_t maxLineCount, int32_t* pBufferSize);
OXV_API StatusCode oxviHoughLine_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                           PolarPoint delta, int32_t threshold, PolarPoint* pLine,
                                           int32_t maxLineCount, int32_t* pLineCount,
                                           uint8_t* pBuffer);
OXV_API StatusCode oxviHoughLine_Region_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                  ImageSize roiSize, PolarPoint* pLine,
                                                  PolarPoint dstRoi[2], int32_t maxLineCount,
                                                  int32_t* pLineCount, PolarPoint delta,
                                                  int32_t threshold, uint8_t* pBuffer);

/* Probabilistic Hough segments: edge pixels drawn in a fixed pseudo-random
 * order vote; a pixel whose best counter reaches threshold starts a segment
 * traced along the image, bridging gaps of up to lineGap pixels; segments
 * of at least lineLength in x or y are reported by their end points (two
 * ImagePoints each, maxLineCount segments at most: StatusWarningOutputFull
 * when more are found).  This spec (oxviHoughProbLineInit_8u32f_C1R) holds
 * the step's angle tables.  Run checks, in order: -8 a null pSrc, pLine,
 * pLineCount, pBuffer or pSpec; -6 a width or height below 1 or above 65536;
 * -5 threshold below 1, lineLength or lineGap below 0.  A spec record Init
 * never wrote is refused before its tables are walked: steps not above zero,
 * NaN or so small that their bins cannot be counted (10^15 or more), or a
 * rho step that leaves no bin for this region (-5); steps whose spec or work
 * buffer the size query cannot report (-232); a first table entry other than
 * the one Init writes for the stored rho step (-5).  The work buffer holds
 * what the size query reports for this region and the record's steps. */
typedef struct HoughProbLineSpec HoughProbLineSpec;

OXV_API StatusCode oxviHoughProbLineGetSize_8u_C1R(ImageSize roiSize, PolarPoint delta,
                                                   int32_t* pSpecSize, int32_t* pBufferSize);
OXV_API StatusCode oxviHoughProbLineInit_8u32f_C1R(ImageSize roiSize, PolarPoint delta,
                                                   int32_t hint, HoughProbLineSpec* pSpec);
OXV_API StatusCode oxviHoughProbLine_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                               ImageSize roiSize, int32_t threshold,
                                               int32_t lineLength, int32_t lineGap,
                                               ImagePoint* pLine, int32_t maxLineCount,
                                               int32_t* pLineCount, uint8_t* pBuffer,
                                               const HoughProbLineSpec* pSpec);

/* ---- 3x3 peaks -------------------------------------------------------------------------------
 * Positions (raster order, at most maxPeakCount) of the pixels outside a
 * frame of `border` pixels whose magnitude exceeds threshold and that are
 * the maximum (positive values) or minimum (others) of their 3x3 block
 * (NormKindInf) or cross (NormKindL1). */
OXV_API StatusCode oxviFindPeaks3x3GetBufferSize_32f_C1R(int32_t roiWidth, int32_t* pBufferSize);
OXV_API StatusCode oxviFindPeaks3x3GetBufferSize_32s_C1R(int32_t roiWidth, int32_t* pBufferSize);
OXV_API StatusCode oxviFindPeaks3x3_32f_C1R(const float* pSrc, int32_t srcStep, ImageSize roiSize,
                                            float threshold, ImagePoint* pPeak,
                                            int32_t maxPeakCount, int32_t* pPeakCount,
                                            NormKind norm, int32_t border, uint8_t* pBuffer);
OXV_API StatusCode oxviFindPeaks3x3_32s_C1R(const int32_t* pSrc, int32_t srcStep,
                                            ImageSize roiSize, int32_t threshold,
                                            ImagePoint* pPeak, int32_t maxPeakCount,
                                            int32_t* pPeakCount, NormKind norm, int32_t border,
                                            uint8_t* pBuffer);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FEATURE_H */
