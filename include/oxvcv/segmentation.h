/* oxvcv: segmentation family.  Included by oxvcv.h.
 *
 * Flood fill sets, in place, the connected region around a seed pixel to a
 * new value and describes the region in a ConnectedComponent record:
 *
 *   oxviFloodFill_<c>Con_<t>_<C>IR       the region of pixels equal to the
 *                                         seed pixel's value
 *   oxviFloodFill_Range<c>Con_<t>_<C>IR  the region of pixels within
 *                                         [seed - lowerDiff, seed + upperDiff]
 *                                         in every channel (8u and 16u
 *                                         saturated; 32f in single precision
 *                                         under the caller's rounding mode)
 *   oxviFloodFill_Grad<c>Con_<t>_<C>IR   the region reachable from the seed
 *                                         by steps from a pixel v to a
 *                                         neighbour n with v - lowerDiff <=
 *                                         n <= v + upperDiff in every channel
 *
 * with connectivity c = 4 (edge neighbours) or 8 (also the diagonal ones).
 * The seed pixel is always set.  A plain or range fill whose seed pixel
 * already holds the new value (in every channel; for 32f by floating-point
 * equality, so that -0 equals +0 and a NaN equals nothing) returns
 * StatusNoError at once and writes neither pixels nor record.
 *
 * Gradient fills always fill, and test every step on the values before the
 * call, so newVal never changes the region.  8u and 16u bounds do not
 * saturate: a bound beyond the element's range does not restrict.  32f: with
 * offset = (lowerDiff - upperDiff) * 0.5 and half = (lowerDiff + upperDiff)
 * * 0.5, a step passes when |(n - v) + offset| <= half in single precision;
 * along the seed's own row, extended from the seed, a step fails only when
 * |(n - v) + offset| > half, so a NaN there passes (infinite differences, a
 * NaN pixel next to the seed).  Their work buffer is sized by
 * oxviFloodFillGetSize_Grad.
 *
 * The work buffer is sized by oxviFloodFillGetSize for the plain and range
 * fills; it needs no initialisation and may start at any address.  Regions
 * whose buffer size would exceed 2^31 - 1 bytes are refused by the queries
 * and the fills with StatusSizeTooLarge.
 *
 * Argument checks, in this order: null pointers (-8), width and height below
 * 1 (-6), a step below the row's bytes (-16), a 16-bit or 32-bit step that is
 * not a multiple of the element size (-108), a seed outside the region
 * (-11), for 32f gradient fills a negative or NaN difference (-11; -0 is
 * accepted), a region too large for a buffer (-232).  Nothing is written
 * when a check fails.
 */
#ifndef OXVCV_SEGMENTATION_H
#define OXVCV_SEGMENTATION_H

#ifdef __cplusplus
extern "C" {
#endif

/* The region a flood fill set: 48 bytes, no padding. */
typedef struct ConnectedComponent {
  double area;     /* pixels set, the seed pixel included */
  double value[3]; /* the new value per channel; one-channel fills: value[1] = value[2] = 0 */
  ImageRect rect;  /* bounding rectangle of the pixels set, in region coordinates */
} ConnectedComponent;

/* ---- work-buffer sizes ---------------------------------------------------- */
/* Plain and range fills: 6 * width * height + 32 bytes. */
OXV_API StatusCode oxviFloodFillGetSize(ImageSize roiSize, int32_t* pBufferSize);
/* Gradient fills: 16 * width * height + (width + 2) * (height + 2) + 64 bytes. */
OXV_API StatusCode oxviFloodFillGetSize_Grad(ImageSize roiSize, int32_t* pBufferSize);

/* ---- plain fills ------------------------------------------------------------ */
OXV_API StatusCode oxviFloodFill_4Con_8u_C1IR(uint8_t* pImage, int32_t imageStep, ImageSize roiSize,
                                              ImagePoint seed, uint8_t newVal,
                                              ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_8Con_8u_C1IR(uint8_t* pImage, int32_t imageStep, ImageSize roiSize,
                                              ImagePoint seed, uint8_t newVal,
                                              ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_4Con_16u_C1IR(uint16_t* pImage, int32_t imageStep,
                                               ImageSize roiSize, ImagePoint seed, uint16_t newVal,
                                               ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_8Con_16u_C1IR(uint16_t* pImage, int32_t imageStep,
                                               ImageSize roiSize, ImagePoint seed, uint16_t newVal,
                                               ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_4Con_32s_C1IR(int32_t* pImage, int32_t imageStep,
                                               ImageSize roiSize, ImagePoint seed, int32_t newVal,
                                               ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_8Con_32s_C1IR(int32_t* pImage, int32_t imageStep,
                                               ImageSize roiSize, ImagePoint seed, int32_t newVal,
                                               ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_4Con_32f_C1IR(float* pImage, int32_t imageStep, ImageSize roiSize,
                                               ImagePoint seed, float newVal,
                                               ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_8Con_32f_C1IR(float* pImage, int32_t imageStep, ImageSize roiSize,
                                               ImagePoint seed, float newVal,
                                               ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_4Con_8u_C3IR(uint8_t* pImage, int32_t imageStep, ImageSize roiSize,
                                              ImagePoint seed, const uint8_t* pNewVal,
                                              ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_8Con_8u_C3IR(uint8_t* pImage, int32_t imageStep, ImageSize roiSize,
                                              ImagePoint seed, const uint8_t* pNewVal,
                                              ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_4Con_16u_C3IR(uint16_t* pImage, int32_t imageStep,
                                               ImageSize roiSize, ImagePoint seed,
                                               const uint16_t* pNewVal, ConnectedComponent* pRegion,
                                               uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_8Con_16u_C3IR(uint16_t* pImage, int32_t imageStep,
                                               ImageSize roiSize, ImagePoint seed,
                                               const uint16_t* pNewVal, ConnectedComponent* pRegion,
                                               uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_4Con_32f_C3IR(float* pImage, int32_t imageStep, ImageSize roiSize,
                                               ImagePoint seed, const float* pNewVal,
                                               ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_8Con_32f_C3IR(float* pImage, int32_t imageStep, ImageSize roiSize,
                                               ImagePoint seed, const float* pNewVal,
                                               ConnectedComponent* pRegion, uint8_t* pBuffer);

/* ---- range fills -------------------------------------------------------------
 * One channel: newVal, lowerDiff, upperDiff by value; three channels: pointers
 * to three values each, in channel order. */
OXV_API StatusCode oxviFloodFill_Range4Con_8u_C1IR(uint8_t* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   uint8_t newVal, uint8_t lowerDiff,
                                                   uint8_t upperDiff, ConnectedComponent* pRegion,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range8Con_8u_C1IR(uint8_t* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   uint8_t newVal, uint8_t lowerDiff,
                                                   uint8_t upperDiff, ConnectedComponent* pRegion,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range4Con_8u_C3IR(uint8_t* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   const uint8_t* pNewVal,
                                                   const uint8_t* pLowerDiff,
                                                   const uint8_t* pUpperDiff,
                                                   ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range8Con_8u_C3IR(uint8_t* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   const uint8_t* pNewVal,
                                                   const uint8_t* pLowerDiff,
                                                   const uint8_t* pUpperDiff,
                                                   ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range4Con_16u_C1IR(uint16_t* pImage, int32_t imageStep,
                                                    ImageSize roiSize, ImagePoint seed,
                                                    uint16_t newVal, uint16_t lowerDiff,
                                                    uint16_t upperDiff, ConnectedComponent* pRegion,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range8Con_16u_C1IR(uint16_t* pImage, int32_t imageStep,
                                                    ImageSize roiSize, ImagePoint seed,
                                                    uint16_t newVal, uint16_t lowerDiff,
                                                    uint16_t upperDiff, ConnectedComponent* pRegion,
                                                    uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range4Con_16u_C3IR(uint16_t* pImage, int32_t imageStep,
                                                    ImageSize roiSize, ImagePoint seed,
                                                    const uint16_t* pNewVal,
                                                    const uint16_t* pLowerDiff,
                                                    const uint16_t* pUpperDiff,
                                                    ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range8Con_16u_C3IR(uint16_t* pImage, int32_t imageStep,
                                                    ImageSize roiSize, ImagePoint seed,
                                                    const uint16_t* pNewVal,
                                                    const uint16_t* pLowerDiff,
                                                    const uint16_t* pUpperDiff,
                                                    ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range4Con_32f_C1IR(float* pImage, int32_t imageStep,
                                                    ImageSize roiSize, ImagePoint seed,
                                                    float newVal, float lowerDiff, float upperDiff,
                                                    ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range8Con_32f_C1IR(float* pImage, int32_t imageStep,
                                                    ImageSize roiSize, ImagePoint seed,
                                                    float newVal, float lowerDiff, float upperDiff,
                                                    ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range4Con_32f_C3IR(float* pImage, int32_t imageStep,
                                                    ImageSize roiSize, ImagePoint seed,
                                                    const float* pNewVal, const float* pLowerDiff,
                                                    const float* pUpperDiff,
                                                    ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Range8Con_32f_C3IR(float* pImage, int32_t imageStep,
                                                    ImageSize roiSize, ImagePoint seed,
                                                    const float* pNewVal, const float* pLowerDiff,
                                                    const float* pUpperDiff,
                                                    ConnectedComponent* pRegion, uint8_t* pBuffer);

/* ---- gradient fills ----------------------------------------------------------
 * The same arguments as the range fills; the buffer from
 * oxviFloodFillGetSize_Grad. */
OXV_API StatusCode oxviFloodFill_Grad4Con_8u_C1IR(uint8_t* pImage, int32_t imageStep,
                                                  ImageSize roiSize, ImagePoint seed,
                                                  uint8_t newVal, uint8_t lowerDiff,
                                                  uint8_t upperDiff, ConnectedComponent* pRegion,
                                                  uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad8Con_8u_C1IR(uint8_t* pImage, int32_t imageStep,
                                                  ImageSize roiSize, ImagePoint seed,
                                                  uint8_t newVal, uint8_t lowerDiff,
                                                  uint8_t upperDiff, ConnectedComponent* pRegion,
                                                  uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad4Con_8u_C3IR(uint8_t* pImage, int32_t imageStep,
                                                  ImageSize roiSize, ImagePoint seed,
                                                  const uint8_t* pNewVal, const uint8_t* pLowerDiff,
                                                  const uint8_t* pUpperDiff,
                                                  ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad8Con_8u_C3IR(uint8_t* pImage, int32_t imageStep,
                                                  ImageSize roiSize, ImagePoint seed,
                                                  const uint8_t* pNewVal, const uint8_t* pLowerDiff,
                                                  const uint8_t* pUpperDiff,
                                                  ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad4Con_16u_C1IR(uint16_t* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   uint16_t newVal, uint16_t lowerDiff,
                                                   uint16_t upperDiff, ConnectedComponent* pRegion,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad8Con_16u_C1IR(uint16_t* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   uint16_t newVal, uint16_t lowerDiff,
                                                   uint16_t upperDiff, ConnectedComponent* pRegion,
                                                   uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad4Con_16u_C3IR(uint16_t* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   const uint16_t* pNewVal,
                                                   const uint16_t* pLowerDiff,
                                                   const uint16_t* pUpperDiff,
                                                   ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad8Con_16u_C3IR(uint16_t* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   const uint16_t* pNewVal,
                                                   const uint16_t* pLowerDiff,
                                                   const uint16_t* pUpperDiff,
                                                   ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad4Con_32f_C1IR(float* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed, float newVal,
                                                   float lowerDiff, float upperDiff,
                                                   ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad8Con_32f_C1IR(float* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed, float newVal,
                                                   float lowerDiff, float upperDiff,
                                                   ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad4Con_32f_C3IR(float* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   const float* pNewVal, const float* pLowerDiff,
                                                   const float* pUpperDiff,
                                                   ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_API StatusCode oxviFloodFill_Grad8Con_32f_C3IR(float* pImage, int32_t imageStep,
                                                   ImageSize roiSize, ImagePoint seed,
                                                   const float* pNewVal, const float* pLowerDiff,
                                                   const float* pUpperDiff,
                                                   ConnectedComponent* pRegion, uint8_t* pBuffer);

/* ---- marker labelling ----------------------------------------------------------
 * Every 4-connected (norm NormKindL1) or 8-connected (norm NormKindInf)
 * component of the nonzero pixels gets a label, in the order of the
 * components' first pixels in a row-by-row scan: minLabel, minLabel + 1, ...,
 * maxLabel, then minLabel again.  Zero pixels are 0 in the result; every
 * nonzero value counts alike.  The number of components is stored at
 * pNumber.  The 8u and 16u forms work in place; the 8u32s form writes the
 * labels of 8u markers into a separate plane.
 *
 * Work buffer: oxviLabelMarkersGetBufferSize_* (one size for all three,
 * 6 * width * height + 32 bytes; StatusSizeTooLarge above 2^31 - 1).
 *
 * Checks, in this order: null pointers (-8); width or height below 1 (-6);
 * a step below the row's bytes (-16) and, for 16u markers and the 32s
 * destination, a step that is not a multiple of the element size (-108);
 * minLabel below 1, maxLabel above 254 (8u), 65534 (16u) or equal to
 * 2147483647 (8u32s), minLabel above maxLabel, or a norm other than 0 and 1
 * (-5); a region too large for a buffer, or a plane or buffer that would
 * run past the end of the address space (-232); 8u32s: source rows that
 * share bytes with destination rows (-9998).  Nothing is written when a
 * check fails. */
OXV_API StatusCode oxviLabelMarkersGetBufferSize_8u_C1R(ImageSize roiSize, int32_t* pBufferSize);
OXV_API StatusCode oxviLabelMarkersGetBufferSize_8u32s_C1R(ImageSize roiSize,
                                                           int32_t* pBufferSize);
OXV_API StatusCode oxviLabelMarkersGetBufferSize_16u_C1R(ImageSize roiSize, int32_t* pBufferSize);
OXV_API StatusCode oxviLabelMarkers_8u_C1IR(uint8_t* pMarker, int32_t markerStep,
                                            ImageSize roiSize, int32_t minLabel,
                                            int32_t maxLabel, NormKind norm, int32_t* pNumber,
                                            uint8_t* pBuffer);
OXV_API StatusCode oxviLabelMarkers_16u_C1IR(uint16_t* pMarker, int32_t markerStep,
                                             ImageSize roiSize, int32_t minLabel,
                                             int32_t maxLabel, NormKind norm, int32_t* pNumber,
                                             uint8_t* pBuffer);
OXV_API StatusCode oxviLabelMarkers_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pDst,
                                              int32_t dstStep, ImageSize roiSize,
                                              int32_t minLabel, int32_t maxLabel, NormKind norm,
                                              int32_t* pNumber, uint8_t* pBuffer);

/* ---- speckle marking ------------------------------------------------------------
 * In place: every 4-connected region of at most maxSpeckleSize pixels, in
 * which neighbouring pixels differ by at most maxPixDiff and none holds
 * speckleVal, is set to speckleVal; other pixels are unchanged.  Pixels
 * holding speckleVal separate regions.  Differences: 8u and 16u unsigned;
 * 16s as 32-bit integers (a negative maxPixDiff joins nothing); 32f in
 * single precision, where a NaN difference never passes (and a NaN pixel
 * never equals speckleVal).
 *
 * Work buffer: oxviMarkSpecklesGetBufferSize, 13 * width * height + 64
 * bytes, for dataType DataType8u, DataType16u, DataType16s or DataType32f
 * (else -59) and one channel (else -53); StatusSizeTooLarge above 2^31 - 1.
 *
 * Checks, in this order: null pointers (-8); width or height below 1 (-6);
 * a step below the row's bytes (-16); a 16u, 16s or 32f step that is not a
 * multiple of the element size (-108); a norm other than NormKindL1 (-229);
 * a region too large for a buffer, or a plane or buffer that would run past
 * the end of the address space (-232). */
OXV_API StatusCode oxviMarkSpecklesGetBufferSize(ImageSize roiSize, DataType dataType,
                                                 int32_t numChannels, int32_t* pBufferSize);
OXV_API StatusCode oxviMarkSpeckles_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, ImageSize roiSize,
                                            uint8_t speckleVal, int32_t maxSpeckleSize,
                                            uint8_t maxPixDiff, NormKind norm, uint8_t* pBuffer);
OXV_API StatusCode oxviMarkSpeckles_16u_C1IR(uint16_t* pSrcDst, int32_t srcDstStep,
                                             ImageSize roiSize, uint16_t speckleVal,
                                             int32_t maxSpeckleSize, uint16_t maxPixDiff,
                                             NormKind norm, uint8_t* pBuffer);
OXV_API StatusCode oxviMarkSpeckles_16s_C1IR(int16_t* pSrcDst, int32_t srcDstStep,
                                             ImageSize roiSize, int16_t speckleVal,
                                             int32_t maxSpeckleSize, int16_t maxPixDiff,
                                             NormKind norm, uint8_t* pBuffer);
OXV_API StatusCode oxviMarkSpeckles_32f_C1IR(float* pSrcDst, int32_t srcDstStep, ImageSize roiSize,
                                             float speckleVal, int32_t maxSpeckleSize,
                                             float maxPixDiff, NormKind norm, uint8_t* pBuffer);

/* ---- segment boundaries ----------------------------------------------------------
 * In place: a pixel that is not borderVal becomes borderVal when one of its
 * neighbours visited before it in row order (left and up for norm
 * NormKindL1 or width 1; up-left, up, up-right and left for norm
 * NormKindInf) holds neither borderVal nor the pixel's value at that
 * moment.  Of two adjacent pixels with different labels the later one
 * becomes the boundary, unless the earlier one has just become it.
 *
 * Checks, in this order: null pointer (-8); width or height below 1 (-6);
 * a step below the row's bytes (-16); 16u: an odd step (-108); a norm other
 * than 0 and 1 (-5); a plane that would run past the end of the address
 * space (-232). */
OXV_API StatusCode oxviBoundSegments_8u_C1IR(uint8_t* pMarker, int32_t markerStep,
                                             ImageSize roiSize, uint8_t borderVal, NormKind norm);
OXV_API StatusCode oxviBoundSegments_16u_C1IR(uint16_t* pMarker, int32_t markerStep,
                                              ImageSize roiSize, uint16_t borderVal,
                                              NormKind norm);

/* ---- watershed -------------------------------------------------------------------
 * The flag bits of the watershed and gradient-segmentation exports (other
 * bits are ignored), and the norm code they accept beyond NormKind. */
enum {
  WatershedFlagQueue = 0x1,    /* queue mode: priority flood by source level */
  WatershedFlagDistance = 0x2, /* distance mode: raster relaxation of a cost */
  WatershedFlagBorder4 = 0x40, /* mark borders judged over the 4 edge neighbours */
  WatershedFlagBorder8 = 0x80  /* mark borders judged over all 8 neighbours */
};
enum { WatershedNormThree = 3 };

/* Marker-driven watershed of an 8u source, in place on 16u markers
 * (labels 1 to 65534, border value 65535) or 8u markers (labels 1 to 254,
 * border value 255); 0 is unlabelled.  Every pixel joined to a marker
 * through unlabelled pixels ends with a label or, where asked, the border
 * value.
 *
 *   flag with WatershedFlagQueue (tested first): a priority flood, lowest
 *     source level first, first in first out within a level; a pixel is
 *     labelled when it is first reached.  norm NormKindL1 grows over the 4
 *     edge neighbours, NormKindInf over all 8.  Without border bits a pixel
 *     takes the value of the pixel that reached it; with WatershedFlagBorder4
 *     (winning over 0x80) it takes the one label among its 4 edge
 *     neighbours, with WatershedFlagBorder8 among its 8, and the border value
 *     where there are none or several.  With either border bit, a marker
 *     touching another label (diagonally too whenever 0x80 is set) before
 *     the flooding becomes the border value, the first in raster order of
 *     two touching markers.
 *   flag with WatershedFlagDistance: passes over a cost of level << 23 plus
 *     the distance walked on that level, until nothing changes: norm
 *     NormKindInf (8 neighbours, steps 1), NormKindL1 (4, steps 1),
 *     NormKindL2 (8, steps 11 and 15) or WatershedNormThree (4, steps 64
 *     and two close neighbours combined to a rounded Euclidean step); a
 *     width of 1 always steps 1 vertically.  Then the border value is set
 *     on one pixel of every differing pair of neighbours (the later reached
 *     one): over 4 neighbours for WatershedFlagBorder4, else over 8 for
 *     WatershedFlagBorder8 (the last column's vertical pair is not judged).
 *
 * Work buffer: oxviSegmentWatershedGetBufferSize_*, any alignment, no
 * initialisation; StatusSizeTooLarge above 2^31 - 1 bytes.
 *
 * Checks, in this order: null pointers (-8); width or height below 1 (-6);
 * srcStep below the width or markerStep below the marker row's bytes (-16);
 * 16u: an odd markerStep (-108); queue mode with a norm other than 0 and 1,
 * neither mode bit, or distance mode with a norm above 3 (-5); a region too
 * large for a buffer, or a plane that would run past the end of the address
 * space (-232); a work buffer sharing bytes with the source or the markers,
 * or in distance mode source rows sharing bytes with marker rows (-9998).
 * Queue mode on a source that shares bytes with the markers reads the
 * source as it was before the call.  Nothing is written when a check
 * fails. */
OXV_API StatusCode oxviSegmentWatershedGetBufferSize_8u16u_C1R(ImageSize roiSize,
                                                               int32_t* pBufferSize);
OXV_API StatusCode oxviSegmentWatershedGetBufferSize_8u_C1R(ImageSize roiSize,
                                                            int32_t* pBufferSize);
OXV_API StatusCode oxviSegmentWatershed_8u16u_C1IR(const uint8_t* pSrc, int32_t srcStep,
                                                   uint16_t* pMarker, int32_t markerStep,
                                                   ImageSize roiSize, NormKind norm,
                                                   int32_t flag, uint8_t* pBuffer);
OXV_API StatusCode oxviSegmentWatershed_8u_C1IR(const uint8_t* pSrc, int32_t srcStep,
                                                uint8_t* pMarker, int32_t markerStep,
                                                ImageSize roiSize, NormKind norm, int32_t flag,
                                                uint8_t* pBuffer);

/* Marker-driven watershed of a 32f source, in place on 16u markers (0
 * unlabelled, every other value a marker that keeps its label, 65535
 * included).  Each unlabelled pixel takes the label of the neighbour that
 * offers the lowest flooding level (the highest source value on the way
 * from its marker) and, at equal levels, the fewest weighted steps since
 * that level was reached; raster sweeps in alternating directions repeat
 * the choice until a sweep changes nothing.  norm: NormKindInf (8
 * neighbours, steps 1), NormKindL1 (4, steps 1), NormKindL2 (8, steps 11
 * and 15) or WatershedNormThree (4, steps 256, two neighbours of one level
 * combined to a rounded Euclidean step); a width of 1 always steps 1
 * vertically.  flag must hold WatershedFlagDistance; then
 * WatershedFlagBorder8 (winning over 0x40) or WatershedFlagBorder4 marks
 * one pixel of each differing pair of neighbours with 65535 (the higher
 * level, then the larger count, then the later one; over 8 neighbours the
 * last column's vertical pair is not judged).  Counts saturate at
 * 0x7FFFFFFF, a NaN source value takes part as +infinity, and the sweeps
 * stop after at most 2 * width * height + 2 rounds.
 *
 * Work buffer: oxviSegmentWatershedGetBufferSize_32f16u_C1R, any alignment,
 * no initialisation; StatusSizeTooLarge above 2^31 - 1 bytes.
 *
 * Checks, in this order: null pointers (-8); width or height below 1 (-6);
 * srcStep below 4 * width or markerStep below 2 * width (-16); srcStep not
 * a multiple of 4 or markerStep odd (-108); WatershedFlagQueue
 * (StatusModeNotSupported); no WatershedFlagDistance, or norm above 3
 * (-5); a region too large for a buffer, or a plane that would run past
 * the end of the address space (-232); a work buffer sharing bytes with
 * the source or the markers, or source rows sharing bytes with marker rows
 * (-9998).  Nothing is written when a check fails. */
OXV_API StatusCode oxviSegmentWatershedGetBufferSize_32f16u_C1R(ImageSize roiSize,
                                                                int32_t* pBufferSize);
OXV_API StatusCode oxviSegmentWatershed_32f16u_C1IR(const float* pSrc, int32_t srcStep,
                                                    uint16_t* pMarker, int32_t markerStep,
                                                    ImageSize roiSize, NormKind norm,
                                                    int32_t flag, uint8_t* pBuffer);

/* Gradient segmentation of an 8u source of one or three interleaved
 * channels, in place on 8u markers: 0 unlabelled, 1 to 253 labels, 254 the
 * boundary value (a label that loses ties), 255 a barrier.  Unlabelled
 * inner pixels reached from a label are processed in the order of the
 * pixel difference (absolute, or the largest channel's) at which they were
 * reached, first in first out within a difference, and take the label of
 * the neighbour of least difference (the last one in the order left,
 * right, up, down, up-left, up-right, down-left, down-right that is not 254
 * among equals).  norm: NormKindL1 (4 neighbours) or NormKindInf (8).
 * WatershedFlagBorder8 (winning over 0x40), or WatershedFlagBorder4, turns
 * a processed pixel that touches a different label 1..253 among its 8, or
 * 4, neighbours into 254.  The outer ring of the region is never
 * labelled: when any pixel was reached, the whole plane is written back
 * with the ring set to 255; otherwise nothing is written.
 *
 * Work buffer: oxviSegmentGradientGetBufferSize_8u_{C1,C3}R (one size for
 * both), any alignment, no initialisation; StatusSizeTooLarge above
 * 2^31 - 1 bytes.
 *
 * Checks, in this order: null pointers (-8); width or height below 1 (-6);
 * srcStep below channels * width or markerStep below the width (-16); norm
 * other than 0 and 1 (-5); a region too large for a buffer, or a plane
 * that would run past the end of the address space (-232); a work buffer
 * sharing bytes with the source or the markers (-9998).  A source sharing
 * bytes with the markers reads as it was before the call.  Nothing is
 * written when a check fails. */
OXV_API StatusCode oxviSegmentGradientGetBufferSize_8u_C1R(ImageSize roiSize,
                                                           int32_t* pBufferSize);
OXV_API StatusCode oxviSegmentGradientGetBufferSize_8u_C3R(ImageSize roiSize,
                                                           int32_t* pBufferSize);
OXV_API StatusCode oxviSegmentGradient_8u_C1IR(const uint8_t* pSrc, int32_t srcStep,
                                               uint8_t* pMarker, int32_t markerStep,
                                               ImageSize roiSize, NormKind norm, int32_t flag,
                                               uint8_t* pBuffer);
OXV_API StatusCode oxviSegmentGradient_8u_C3IR(const uint8_t* pSrc, int32_t srcStep,
                                               uint8_t* pMarker, int32_t markerStep,
                                               ImageSize roiSize, NormKind norm, int32_t flag,
                                               uint8_t* pBuffer);

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_SEGMENTATION_H */
