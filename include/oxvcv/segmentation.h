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
 *
 * with connectivity c = 4 (edge neighbours) or 8 (also the diagonal ones).
 * The seed pixel is always set.  A fill whose seed pixel already holds the
 * new value (in every channel; for 32f by floating-point equality, so that
 * -0 equals +0 and a NaN equals nothing) returns StatusNoError at once and
 * writes neither pixels nor record.
 *
 * The work buffer is sized by oxviFloodFillGetSize for the plain and range
 * fills; it needs no initialisation and may start at any address.  Regions
 * whose buffer size would exceed 2^31 - 1 bytes are refused by the queries
 * and the fills with StatusSizeTooLarge.
 *
 * Argument checks, in this order: null pointers (-8), width and height below
 * 1 (-6), a step below the row's bytes (-16), a 16-bit or 32-bit step that is
 * not a multiple of the element size (-108), a seed outside the region
 * (-11), a region too large for a buffer (-232).  Nothing is written when a
 * check fails.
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
#define OXV_FLOODFILL_C1_PROTOTYPES(con, tn, T)                                             \
  OXV_API StatusCode oxviFloodFill_##con##_##tn##_C1IR(T* pImage, int32_t imageStep,        \
                                                       ImageSize roiSize, ImagePoint seed,  \
                                                       T newVal, ConnectedComponent* pRegion, \
                                                       uint8_t* pBuffer);
#define OXV_FLOODFILL_C3_PROTOTYPES(con, tn, T)                                             \
  OXV_API StatusCode oxviFloodFill_##con##_##tn##_C3IR(T* pImage, int32_t imageStep,        \
                                                       ImageSize roiSize, ImagePoint seed,  \
                                                       const T* pNewVal,                    \
                                                       ConnectedComponent* pRegion,         \
                                                       uint8_t* pBuffer);

OXV_FLOODFILL_C1_PROTOTYPES(4Con, 8u, uint8_t)
OXV_FLOODFILL_C1_PROTOTYPES(8Con, 8u, uint8_t)
OXV_FLOODFILL_C1_PROTOTYPES(4Con, 16u, uint16_t)
OXV_FLOODFILL_C1_PROTOTYPES(8Con, 16u, uint16_t)
OXV_FLOODFILL_C1_PROTOTYPES(4Con, 32s, int32_t)
OXV_FLOODFILL_C1_PROTOTYPES(8Con, 32s, int32_t)
OXV_FLOODFILL_C1_PROTOTYPES(4Con, 32f, float)
OXV_FLOODFILL_C1_PROTOTYPES(8Con, 32f, float)
OXV_FLOODFILL_C3_PROTOTYPES(4Con, 8u, uint8_t)
OXV_FLOODFILL_C3_PROTOTYPES(8Con, 8u, uint8_t)
OXV_FLOODFILL_C3_PROTOTYPES(4Con, 16u, uint16_t)
OXV_FLOODFILL_C3_PROTOTYPES(8Con, 16u, uint16_t)
OXV_FLOODFILL_C3_PROTOTYPES(4Con, 32f, float)
OXV_FLOODFILL_C3_PROTOTYPES(8Con, 32f, float)

/* ---- range fills -------------------------------------------------------------
 * One channel: newVal, lowerDiff, upperDiff by value; three channels: pointers
 * to three values each, in channel order. */
#define OXV_FLOODFILL_RANGE_C1_PROTOTYPES(con, tn, T)                                       \
  OXV_API StatusCode oxviFloodFill_Range##con##_##tn##_C1IR(                                \
      T* pImage, int32_t imageStep, ImageSize roiSize, ImagePoint seed, T newVal,           \
      T lowerDiff, T upperDiff, ConnectedComponent* pRegion, uint8_t* pBuffer);
#define OXV_FLOODFILL_RANGE_C3_PROTOTYPES(con, tn, T)                                       \
  OXV_API StatusCode oxviFloodFill_Range##con##_##tn##_C3IR(                                \
      T* pImage, int32_t imageStep, ImageSize roiSize, ImagePoint seed, const T* pNewVal,   \
      const T* pLowerDiff, const T* pUpperDiff, ConnectedComponent* pRegion,                \
      uint8_t* pBuffer);

OXV_FLOODFILL_RANGE_C1_PROTOTYPES(4Con, 8u, uint8_t)
OXV_FLOODFILL_RANGE_C1_PROTOTYPES(8Con, 8u, uint8_t)
OXV_FLOODFILL_RANGE_C3_PROTOTYPES(4Con, 8u, uint8_t)
OXV_FLOODFILL_RANGE_C3_PROTOTYPES(8Con, 8u, uint8_t)
OXV_FLOODFILL_RANGE_C1_PROTOTYPES(4Con, 16u, uint16_t)
OXV_FLOODFILL_RANGE_C1_PROTOTYPES(8Con, 16u, uint16_t)
OXV_FLOODFILL_RANGE_C3_PROTOTYPES(4Con, 16u, uint16_t)
OXV_FLOODFILL_RANGE_C3_PROTOTYPES(8Con, 16u, uint16_t)
OXV_FLOODFILL_RANGE_C1_PROTOTYPES(4Con, 32f, float)
OXV_FLOODFILL_RANGE_C1_PROTOTYPES(8Con, 32f, float)
OXV_FLOODFILL_RANGE_C3_PROTOTYPES(4Con, 32f, float)
OXV_FLOODFILL_RANGE_C3_PROTOTYPES(8Con, 32f, float)

#ifdef __cplusplus
}
#endif

#endif /* OXVCV_SEGMENTATION_H */
