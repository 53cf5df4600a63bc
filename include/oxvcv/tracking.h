/* oxvcv: sub-pixel sampling and tracking family.  Included by oxvcv.h.
 *
 * Sub-pixel copies.  oxviCopySubpix_<types>_C1R copies a one-channel region
 * shifted by the fractional parts of dx and dy: destination pixel (x, y) is
 * the bilinear interpolation of source pixels (x, y), (x+1, y), (x, y+1) and
 * (x+1, y+1).  The caller places pSrc at the integer part of the shift and
 * provides one valid column right of the region and one valid row below it:
 * every call reads (width + 1) x (height + 1) source pixels.  The 8u16u form
 * stores the interpolated value times 2^-scaleFactor, rounded half up and
 * saturated to 0..65535.
 *
 * Sub-pixel windows.  oxviCopySubpixIntersect_<types>_C1R cuts a window of
 * dstRoiSize centred on `point` (source pixel (c, r) lies at (c, r)) out of
 * a source that is extended by repeating its edge pixels, and reports in
 * *pMin and *pMax the inclusive corners of the rectangle of window pixels
 * whose four neighbours all lie inside the source (pMax = pMin - 1 in a
 * direction without such pixels).  A NaN coordinate is StatusBadArgument.
 *
 * Line sampling.  oxviSampleLine_<type>_<C>R copies the pixels of the
 * digital line from `start` to `end` (both inside the region) into pDst, in
 * order from the start: max(|dx|, |dy|) + 1 pixels, ties toward the start.
 *
 * The source pixels a call reads may not share a byte with the pixels it
 * writes (StatusInPlaceNotSupported): for the copies the (width + 1) x
 * (height + 1) pixels, for the windows the whole source region, for the
 * lines the rectangle the two points span.
 */
#ifndef OXVCV_TRACKING_H
#define OXVCV_TRACKING_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- sub-pixel copies ---------------------------------------------------- */
OXV_API StatusCode oxviCopySubpix_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                         int32_t dstStep, ImageSize roiSize, float dx, float dy);
OXV_API StatusCode oxviCopySubpix_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                          int32_t dstStep, ImageSize roiSize, float dx, float dy);
OXV_API StatusCode oxviCopySubpix_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                          int32_t dstStep, ImageSize roiSize, float dx, float dy);
OXV_API StatusCode oxviCopySubpix_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                            int32_t dstStep, ImageSize roiSize, float dx,
                                            float dy);
OXV_API StatusCode oxviCopySubpix_16u32f_C1R(const uint16_t* pSrc, int32_t srcStep, float* pDst,
                                             int32_t dstStep, ImageSize roiSize, float dx,
                                             float dy);
OXV_API StatusCode oxviCopySubpix_8u16u_C1R_Sfs(const uint8_t* pSrc, int32_t srcStep,
                                                uint16_t* pDst, int32_t dstStep,
                                                ImageSize roiSize, float dx, float dy,
                                                int32_t scaleFactor);

/* ---- sub-pixel windows with the inner rectangle --------------------------- */
OXV_API StatusCode oxviCopySubpixIntersect_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                  ImageSize srcRoiSize, uint8_t* pDst,
                                                  int32_t dstStep, ImageSize dstRoiSize,
                                                  ImagePointF point, ImagePoint* pMin,
                                                  ImagePoint* pMax);
OXV_API StatusCode oxviCopySubpixIntersect_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                                   ImageSize srcRoiSize, uint16_t* pDst,
                                                   int32_t dstStep, ImageSize dstRoiSize,
                                                   ImagePointF point, ImagePoint* pMin,
                                                   ImagePoint* pMax);
OXV_API StatusCode oxviCopySubpixIntersect_32f_C1R(const float* pSrc, int32_t srcStep,
                                                   ImageSize srcRoiSize, float* pDst,
                                                   int32_t dstStep, ImageSize dstRoiSize,
                                                   ImagePointF point, ImagePoint* pMin,
                                                   ImagePoint* pMax);
OXV_API StatusCode oxviCopySubpixIntersect_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                     ImageSize srcRoiSize, float* pDst,
                                                     int32_t dstStep, ImageSize dstRoiSize,
                                                     ImagePointF point, ImagePoint* pMin,
                                                     ImagePoint* pMax);
OXV_API StatusCode oxviCopySubpixIntersect_16u32f_C1R(const uint16_t* pSrc, int32_t srcStep,
                                                      ImageSize srcRoiSize, float* pDst,
                                                      int32_t dstStep, ImageSize dstRoiSize,
                                                      ImagePointF point, ImagePoint* pMin,
                                                      ImagePoint* pMax);
OXV_API StatusCode oxviCopySubpixIntersect_8u16u_C1R_Sfs(const uint8_t* pSrc, int32_t srcStep,
                                                         ImageSize srcRoiSize, uint16_t* pDst,
                                                         int32_t dstStep, ImageSize dstRoiSize,
                                                         ImagePointF point, ImagePoint* pMin,
                                                         ImagePoint* pMax, int32_t scaleFactor);

/* ---- line sampling --------------------------------------------------------- */
OXV_API StatusCode oxviSampleLine_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                         uint8_t* pDst, ImagePoint start, ImagePoint end);
OXV_API StatusCode oxviSampleLine_8u_C3R(const uint8_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                         uint8_t* pDst, ImagePoint start, ImagePoint end);
OXV_API StatusCode oxviSampleLine_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                          uint16_t* pDst, ImagePoint start, ImagePoint end);
OXV_API StatusCode oxviSampleLine_16u_C3R(const uint16_t* pSrc, int32_t srcStep, ImageSize roiSize,
                                          uint16_t* pDst, ImagePoint start, ImagePoint end);
OXV_API StatusCode oxviSampleLine_32f_C1R(const float* pSrc, int32_t srcStep, ImageSize roiSize,
                                          float* pDst, ImagePoint start, ImagePoint end);
OXV_API StatusCode oxviSampleLine_32f_C3R(const float* pSrc, int32_t srcStep, ImageSize roiSize,
                                          float* pDst, ImagePoint start, ImagePoint end);

/* ---- lens undistortion ----------------------------------------------------------------
 * oxviUndistortRadial_<t>_<C>R removes radial distortion (coefficients k1 of
 * r^2 and k2 of r^4, r in normalised coordinates of focal lengths fx, fy and
 * principal point cx, cy): destination pixel (x, y) takes the bilinear sample of the source at
 * its distorted position, computed and blended in single precision rounding toward zero (8u
 * and 16u rounded half up); a pixel whose position falls outside [0, W - 1) x [0, H - 1) keeps
 * its value.  pBuffer is null, or a work buffer of oxviUndistortGetSize bytes.  Source,
 * destination and work buffer may not share a byte (StatusInPlaceNotSupported, the last test).
 *
 * oxviCreateMapCameraUndistort_32f_C1R writes the distorted position of every pixel into an x
 * map and a y map, under the caller's rounding, with the radial terms and the tangential terms
 * p1, p2; pBuffer as above, sharing no byte with a map (StatusInPlaceNotSupported, the last
 * test). */
OXV_API StatusCode oxviUndistortGetSize(ImageSize roiSize, int32_t* pBufferSize);
OXV_API StatusCode oxviUndistortRadial_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                              int32_t dstStep, ImageSize roiSize, float fx,
                                              float fy, float cx, float cy, float k1, float k2,
                                              uint8_t* pBuffer);
OXV_API StatusCode oxviUndistortRadial_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                              int32_t dstStep, ImageSize roiSize, float fx,
                                              float fy, float cx, float cy, float k1, float k2,
                                              uint8_t* pBuffer);
OXV_API StatusCode oxviUndistortRadial_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                               uint16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                               float fx, float fy, float cx, float cy, float k1,
                                               float k2, uint8_t* pBuffer);
OXV_API StatusCode oxviUndistortRadial_16u_C3R(const uint16_t* pSrc, int32_t srcStep,
                                               uint16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                               float fx, float fy, float cx, float cy, float k1,
                                               float k2, uint8_t* pBuffer);
OXV_API StatusCode oxviUndistortRadial_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                               int32_t dstStep, ImageSize roiSize, float fx,
                                               float fy, float cx, float cy, float k1, float k2,
                                               uint8_t* pBuffer);
OXV_API StatusCode oxviUndistortRadial_32f_C3R(const float* pSrc, int32_t srcStep, float* pDst,
                                               int32_t dstStep, ImageSize roiSize, float fx,
                                               float fy, float cx, float cy, float k1, float k2,
                                               uint8_t* pBuffer);
OXV_API StatusCode oxviCreateMapCameraUndistort_32f_C1R(float* pxMap, int32_t xStep, float* pyMap,
                                                        int32_t yStep, ImageSize roiSize, float fx,
                                                        float fy, float cx, float cy, float k1,
                                                        float k2, float p1, float p2,
                                                        uint8_t* pBuffer);

/* ---- pyramidal Lucas-Kanade tracking -------------------------------------------------------
 * oxviOpticalFlowPyrLKGetSize reports the bytes of a tracking state for a
 * window side and an image size (usually level 0's); the Init of an element
 * type lays an OpticalFlowPyrLKState at the start of that memory (at the
 * address given, which need not be aligned for the record: the library reads
 * and writes it as bytes), to be used where it was laid; the four bytes
 * between winSize and pWork hold Init's check of the record.  Levels narrower and lower than the state's size get
 * whole-level Scharr derivative planes inside the state; larger levels get
 * derivatives per window.
 *
 * oxviOpticalFlowPyrLK_<t>_C1R tracks numFeat points (level-0 coordinates)
 * from the pyramid of a first image to that of a second (same level sizes),
 * from level maxLev down to 0, at most maxIter iterations per level, a level
 * ending when the step is shorter than threshold.  pNext holds the estimates
 * on entry and the tracked positions on return; pStatus[i] is 0 for a point
 * tracked through level 0 and l + 1 for a point lost at level l (its error
 * 0); pError[i] is the root-mean-square window difference in intensity
 * units.  A lost point keeps its estimate in pNext, except when its window
 * left the second image: then pNext holds that last estimate.
 *
 * Checks of the run, in order: -8 null record, state or array; -6 numFeat or winSize below 1 or
 * a winSize unlike the state's; -5 maxLev below 0, maxIter below 1, threshold below 0 or NaN;
 * -59 a state of another element type; -5 a state no Init laid at its address (never
 * initialised, moved, overwritten: its size, window or work-area pointer not as Init writes
 * them); -5 maxLev above either record's level or above 126; over levels 0..maxLev of both
 * records, in this order: -8 a null level image, -6 a level size below 1 or a second-pyramid
 * size unlike the first's, -16 a step below the row's bytes, -108 a step that is not a
 * multiple of the element size; -9998 output arrays that share bytes with pPrev or with one
 * another; -16 a level that gets whole-level planes wider by more than 5 than the finest such
 * level (the planes' rows are that level's width + 5: a pyramid whose levels grow again);
 * -9998 pPrev, an output array or a level image (levels 0..maxLev) sharing bytes with the
 * state's work area.  Nothing is written before these checks pass.  The records' level arrays
 * (images, sizes, rates, steps) are read before anything is written: the outputs may share
 * bytes with them. */
typedef struct OpticalFlowPyrLKState {
  ImageSize roiSize; /* the size given to Init */
  int32_t dataType;  /* DataType8u, DataType16u or DataType32f: the Init that laid it */
  int32_t hint;      /* stored, not read */
  int32_t winSize;   /* the window side every tracking call must pass */
  void* pWork;       /* the work area: first 16-byte boundary after the record */
} OpticalFlowPyrLKState;

OXV_API StatusCode oxviOpticalFlowPyrLKGetSize(int32_t winSize, ImageSize roiSize,
                                               int32_t dataType, int32_t hint,
                                               int32_t* pStateSize);
OXV_API StatusCode oxviOpticalFlowPyrLKInit_8u_C1R(OpticalFlowPyrLKState** ppState,
                                                   ImageSize roiSize, int32_t winSize, int32_t hint,
                                                   uint8_t* pStateBuf);
OXV_API StatusCode oxviOpticalFlowPyrLKInit_16u_C1R(OpticalFlowPyrLKState** ppState,
                                                    ImageSize roiSize, int32_t winSize,
                                                    int32_t hint, uint8_t* pStateBuf);
OXV_API StatusCode oxviOpticalFlowPyrLKInit_32f_C1R(OpticalFlowPyrLKState** ppState,
                                                    ImageSize roiSize, int32_t winSize,
                                                    int32_t hint, uint8_t* pStateBuf);

OXV_API StatusCode oxviOpticalFlowPyrLK_8u_C1R(const PyramidRecord* pPyr1,
                                               const PyramidRecord* pPyr2, const ImagePointF* pPrev,
                                               ImagePointF* pNext, int8_t* pStatus, float* pError,
                                               int32_t numFeat, int32_t winSize, int32_t maxLev,
                                               int32_t maxIter, float threshold,
                                               OpticalFlowPyrLKState* pState);
OXV_API StatusCode oxviOpticalFlowPyrLK_16u_C1R(const PyramidRecord* pPyr1,
                                                const PyramidRecord* pPyr2,
                                                const ImagePointF* pPrev, ImagePointF* pNext,
                                                int8_t* pStatus, float* pError, int32_t numFeat,
                                                int32_t winSize, int32_t maxLev, int32_t maxIter,
                                                float threshold, OpticalFlowPyrLKState* pState);
OXV_API StatusCode oxviOpticalFlowPyrLK_32f_C1R(const PyramidRecord* pPyr1,
                                                const PyramidRecord* pPyr2,
                                                const ImagePointF* pPrev, ImagePointF* pNext,
                                                int8_t* pStatus, float* pError, int32_t numFeat,
                                                int32_t winSize, int32_t maxLev, int32_t maxIter,
                                                float threshold, OpticalFlowPyrLKState* pState);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_TRACKING_H */
