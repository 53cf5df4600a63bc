/* oxvcv: distance family.  Included by oxvcv.h.
 *
 * Chamfer metrics.  A metric array holds the step weights of a chamfer
 * distance transform: element 0 the cost of a step to an orthogonal
 * neighbour, element 1 to a diagonal neighbour and, for the 5x5 mask,
 * element 2 the cost of a knight's-move step (two pixels along one axis, one
 * along the other).  The queries write the standard weights of a mask size
 * (3 or 5) and a norm (NormKindInf, NormKindL1, NormKindL2):
 *
 *   mask, norm   float weights               integer weights
 *   3, Inf       1, 1                        1, 1
 *   3, L1        1, 2                        1, 2
 *   3, L2        0.955, 1.3693               2, 3
 *   5, Inf       1, 1, 2                     1, 1, 2
 *   5, L1        1, 2, 3                     1, 2, 3
 *   5, L2        1, 1.4, 2.1969              5, 7, 11
 *
 * A 3x3 query writes two elements and leaves the third alone.  The combined
 * code of oxviGetDistanceTransformMask is mask size * 10 + norm; its norm
 * digit is tested first (-5), before the pointer (-8) and the size (-6).
 *
 * Chamfer distance transforms.  Every source pixel of value 0 is a seed of
 * distance 0; every other value is alike.  Each destination pixel receives
 * the least total weight of a chain of steps that starts at a seed, ends at
 * the pixel and never leaves the region: the 3x3 transforms step to the
 * eight neighbours, the 5x5 transforms also by knight's moves.  Any positive
 * weights are accepted.
 *   8u16u: integer weights, results capped at 65535 (also where no seed is).
 *   8u:    integer weights, results capped at 255; the C1IR forms work in
 *          place on one plane.
 *   8u32f: float weights, single-precision sums in a fixed order, FLT_MAX
 *          where no seed is (and in place of any sum beyond FLT_MAX).
 * Checks, in order: null pointers (-8); width or height below 1 (-6); source
 * step below the width, then destination step below the destination row
 * (-16); destination step not a multiple of its element (-108, not for 8u);
 * a, b, then (5x5) c not above zero, NaN included (-56); source and
 * destination rows sharing memory (-9998), except the 8u forms' same plane
 * with the same step, which runs in place.  Bytes of a row beyond the width
 * are never touched.
 */
#ifndef OXVCV_DISTANCE_H
#define OXVCV_DISTANCE_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- chamfer metrics --------------------------------------------------------- */
typedef int32_t DistanceTransformMaskType;
enum {
  DistanceTransformMask3x3Inf = 30,
  DistanceTransformMask3x3L1 = 31,
  DistanceTransformMask3x3L2 = 32,
  DistanceTransformMask5x5Inf = 50,
  DistanceTransformMask5x5L1 = 51,
  DistanceTransformMask5x5L2 = 52
};

OXV_API StatusCode oxviGetDistanceTransformMask_32f(int32_t kerSize, NormKind norm,
                                                    float* pMetrics);
OXV_API StatusCode oxviGetDistanceTransformMask_32s(int32_t kerSize, NormKind norm,
                                                    int32_t* pMetrics);
OXV_API StatusCode oxviGetDistanceTransformMask(DistanceTransformMaskType maskType,
                                                float* pMetrics);

/* ---- chamfer distance transforms --------------------------------------------------- */
OXV_API StatusCode oxviDistanceTransform_3x3_8u16u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                       uint16_t* pDst, int32_t dstStep,
                                                       ImageSize roiSize, const int32_t* pMetrics);
OXV_API StatusCode oxviDistanceTransform_5x5_8u16u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                       uint16_t* pDst, int32_t dstStep,
                                                       ImageSize roiSize, const int32_t* pMetrics);
OXV_API StatusCode oxviDistanceTransform_3x3_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                       float* pDst, int32_t dstStep,
                                                       ImageSize roiSize, const float* pMetrics);
OXV_API StatusCode oxviDistanceTransform_5x5_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                       float* pDst, int32_t dstStep,
                                                       ImageSize roiSize, const float* pMetrics);
OXV_API StatusCode oxviDistanceTransform_3x3_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                    uint8_t* pDst, int32_t dstStep,
                                                    ImageSize roiSize, const int32_t* pMetrics);
OXV_API StatusCode oxviDistanceTransform_5x5_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                    uint8_t* pDst, int32_t dstStep,
                                                    ImageSize roiSize, const int32_t* pMetrics);
OXV_API StatusCode oxviDistanceTransform_3x3_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                     ImageSize roiSize, const int32_t* pMetrics);
OXV_API StatusCode oxviDistanceTransform_5x5_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                     ImageSize roiSize, const int32_t* pMetrics);

/* ---- exact Euclidean distance transform -------------------------------------
 * Every destination pixel receives the Euclidean distance, in pixels, to the
 * nearest source pixel of value 0 (a column pass of vertical distances, a row
 * pass of lower envelopes of parabolas, then square roots).  Where the region
 * holds no zero pixel every result is sqrt(FLT_MAX), about 1.8446743e19.  The
 * squared distances are exact integers below 2^24.  The work buffer holds at
 * least the bytes the size query reports (no alignment needed; its contents
 * do not matter and are undefined afterwards).
 * Size query: null pointer (-8), width or height below 1 (-6), a size above
 * 2^31-1 (-232); otherwise
 *   ((max(w, h) + 3) & ~3) * 52 + h * 28 + 84 bytes.
 * Run checks, in order: null pointers (-8); sizes (-6); source step below the
 * width, then destination step below 4 * width (-16); destination step not a
 * multiple of 4 (-108); sizes the query refuses and planes 64-bit offsets
 * cannot reach (-232); source, destination and buffer sharing memory (-9998).
 */
OXV_API StatusCode oxviTrueDistanceTransformGetBufferSize_8u32f_C1R(ImageSize roiSize,
                                                                   int32_t* pBufferSize);
OXV_API StatusCode oxviTrueDistanceTransform_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                       float* pDst, int32_t dstStep,
                                                       ImageSize roiSize, uint8_t* pBuffer);

/* ---- fast-marching distance -------------------------------------------------
 * Arrival times of a front that starts at the mask's zero pixels and moves at
 * unit speed (the first-order upwind eikonal scheme on the four neighbours,
 * solved by repeated raster sweeps until nothing changes): an approximation
 * of the Euclidean distance at every non-zero mask pixel.  Zero pixels hold 0
 * when radius is 0.  With a radius above 0 they hold a signed depth instead:
 * -1e-10 next to a non-zero pixel, negative values growing in magnitude
 * further inside down to -(radius + 1e-5), and 0 deeper than that.  A mask
 * without zero pixels gives 999999 at (0, 0) and more elsewhere.
 * Size query: null pointer (-8), width or height below 1 (-6), a size above
 * 2^31-1 (-232); otherwise, with W32 the width rounded up to a multiple of 32,
 *   (W32 + 5) * (h + 3) + 40 bytes.
 * Run checks, in order: null pointers (-8); sizes (-6); mask step below the
 * width, then destination step below 4 * width (-16); destination step not a
 * multiple of 4 (-108); a radius below 0 or NaN (-5); sizes the query refuses
 * and planes 64-bit offsets cannot reach (-232); mask, destination and buffer
 * sharing memory (-9998).
 */
OXV_API StatusCode oxviFastMarchingGetBufferSize_8u32f_C1R(ImageSize roiSize,
                                                          int32_t* pBufferSize);
OXV_API StatusCode oxviFastMarching_8u32f_C1R(const uint8_t* pMask, int32_t maskStep, float* pDst,
                                              int32_t dstStep, ImageSize roiSize, float radius,
                                              uint8_t* pBuffer);


/* ---- inpainting ---------------------------------------------------------------
 * Fills the masked pixels of an 8u image of one or three interleaved channels
 * from the known pixels within a radius, one pixel at a time in ascending
 * order of a caller's distance map (positive exactly at the mask's non-zero
 * pixels, as the fast-marching distance of the same mask is; equal distances
 * go in raster order).  Method 0 weighs a neighbour by its alignment with the
 * map's gradient, its distance and the map's level difference, then nudges
 * the mean by the neighbours' image gradients; method 1 weighs neighbours
 * lying across their image gradient, by 1 / (d^4 + 1).
 *
 * All work is confined to the grid: the mask's bounding rectangle grown by
 * trunc(radius) + 1 pixels on every side and clipped to the image.
 * oxviInpaintGetSize reports the state and work-buffer sizes (192 and 0 for
 * an empty mask); an Init builds the InpaintState in the state buffer (its
 * pointers point into that buffer, so it is used where it was built; no
 * alignment needed) and stores the buffer's address through ppState; a run
 * copies the source and fills the masked pixels.  One state serves any number
 * of runs on images of its size, one run at a time.
 *
 * Size query checks, in order: null pMask (-8); mask step below the width
 * (-16); width or height below 1 (-6); null pStateSize or pBufferSize (-8);
 * radius below 1 or NaN, then method other than 0 and 1 (-5); channels other
 * than 1 and 3 (-47); a size, the window (2r + 1)^2 or a grid offset above
 * 2^31 - 1, or a grid of 2^28 pixels or more (-232).
 * Init checks, in order: null pMask (-8); width or height below 1 (-6); mask
 * step below the width (-16); null pDist, then null ppState (-8); distStep
 * below 4 * width (-16), not a multiple of 4 (-108); null pStateBuffer, then
 * a null pBuffer with a non-empty mask (-8); radius, then method (-5); sizes
 * as the query (-232).  Init records how many positive map pixels it found
 * in the grid (at most the mask's count) and the run fills only those.
 * Run checks, in order: null pSrc, pDst, pState (-8); width, then height
 * below 1 (-6); a size other than the state's (-6); srcStep, then dstStep
 * below channels * width (-16); a non-empty state and a null pBuffer (-8); a
 * state built for the other channel count (-47); a state no Init laid at
 * its address (never initialised, moved, overwritten: a pointer, step,
 * size or neighbour offset not as Init writes it) (-5); an image offset of the
 * window above 2^31 - 1 (-232); source and destination sharing bytes other
 * than the same plane at the same step (-9998).  In place runs as out of
 * place.
 */
typedef struct InpaintState InpaintState;

OXV_API StatusCode oxviInpaintGetSize(const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                                      float radius, int32_t method, int32_t channels,
                                      int32_t* pStateSize, int32_t* pBufferSize);
OXV_API StatusCode oxviInpaintInit_8u_C1R(InpaintState** ppState, const float* pDist,
                                          int32_t distStep, const uint8_t* pMask, int32_t maskStep,
                                          ImageSize roiSize, float radius, int32_t method,
                                          uint8_t* pStateBuffer, uint8_t* pBuffer);
OXV_API StatusCode oxviInpaintInit_8u_C3R(InpaintState** ppState, const float* pDist,
                                          int32_t distStep, const uint8_t* pMask, int32_t maskStep,
                                          ImageSize roiSize, float radius, int32_t method,
                                          uint8_t* pStateBuffer, uint8_t* pBuffer);
OXV_API StatusCode oxviInpaint_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                      int32_t dstStep, ImageSize roiSize, InpaintState* pState,
                                      uint8_t* pBuffer);
OXV_API StatusCode oxviInpaint_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                      int32_t dstStep, ImageSize roiSize, InpaintState* pState,
                                      uint8_t* pBuffer);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_DISTANCE_H */
