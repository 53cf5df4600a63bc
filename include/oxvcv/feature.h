/* oxvcv: feature family.  Included by oxvcv.h.
 *
 * FAST-N keypoints.  A pixel is a corner when N contiguous points of the
 * ring of the spec's radius around it are all brighter than the pixel by
 * more than the threshold, or all darker.  oxviFastNGetSize sizes a spec,
 * oxviFastNInit fills it for an image of srcSize (the spec records its
 * offset in the first byte of the caller's memory: pass the same pointer to
 * every call and keep the memory where it is), oxviFastN_8u_C1R detects the
 * corners of one tile of the image into a corner map (0x40 bright, 0x80
 * dark, the orientation bin in the low six bits) and optionally a score map,
 * and oxviFastN2DToVec_8u lists them in raster order.
 *
 * options: FastNBaseFlag must be set; FastNOrientationFlag adds orientation
 * bins (orientationBins 1..64), FastNScoreFlag a score map,
 * FastNSuppressionFlag (with FastNScoreFlag) keeps only corners whose score
 * is at least that of each of their eight neighbours.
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

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_FEATURE_H */
