// Marker-driven watershed of 8u sources, 16u or 8u markers in place.
//
//   oxviSegmentWatershedGetBufferSize_{8u16u,8u}_C1R   work-buffer sizes
//   oxviSegmentWatershed_{8u16u,8u}_C1IR              the segmentation
//
// The flag bits (WatershedFlagQueue, ...Distance, ...Border4, ...Border8)
// and WatershedNormThree are public, in include/oxvcv/segmentation.h; the
// 32f watershed and the gradient segmentation use the same constants.
//
// Two modes, chosen by the flag (queue before distance):
//
// Queue mode (watershed_queue.cpp): a priority flood over 256 first-in
// first-out levels.  The markers are copied into a bordered copy in the
// work buffer (a ring of the border value B around them), seeded in raster
// order and flooded; each pixel is labelled the moment it is queued, by the
// label rule of the flag (spread the label; or the one real label among its
// 4 or 8 neighbours, else B).  The result is copied back at the end.
//
// Distance mode (watershed_distance.cpp, kernels in watershed_passes.cpp):
// raster relaxation of a cost word per pixel (level << 23 plus a distance
// count), with a state byte naming the parent, a mark byte per pixel and a
// flag per row, first forward, first backward, then repeat cycles until a
// backward pass changes no row; then the border marking
// (watershed_borders.cpp) when the flag asks for it.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::watershed {

// ---- sizes -------------------------------------------------------------------

// Both terms of the queries, in 64 bits, for width, height >= 1.
//   distance:  (6h + 2) * A + h + 66, A = elementBytes * w rounded up to 32
//   queue:     16wh + (w + 2)(h + 2) * elementBytes + 48
int64_t distanceTermBytes(int64_t w, int64_t h, int64_t elementBytes);
int64_t queueTermBytes(int64_t w, int64_t h, int64_t elementBytes);
// The larger term: -8, -6, then -232 above 2^31 - 1.
StatusCode bufferSize(ImageSize roi, int64_t elementBytes, int64_t* bytes);

// ---- queue mode ----------------------------------------------------------------

// The two bodies; the export's checks have passed.  They use the bytes from
// pBuffer rounded up to 8: w * h nodes of 16 bytes, then the bordered copy.
void segmentWatershedQueue_8u16u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint16_t* pMarker,
                                      int32_t markerStep, ImageSize roi, NormKind norm,
                                      int32_t flag, uint8_t* pBuffer);
void segmentWatershedQueue_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pMarker,
                                   int32_t markerStep, ImageSize roi, NormKind norm,
                                   int32_t flag, uint8_t* pBuffer);

// ---- distance mode -------------------------------------------------------------

// A cost word nothing has reached (larger than every level base 255 << 23).
inline constexpr int32_t kUnreachedCost = 0x7fc00000;
inline constexpr uint8_t kStateMarker = 0;
inline constexpr uint8_t kStateUnreached = 9;

// The pair rule's correction: T[d] = 64 - (d + sqrt(2 * 64 * 64 - d * d)) / 2
// rounded, d = 0 .. 63.
extern const int32_t kPairCorrection[64];

// The planes of one call, laid out from pBuffer rounded up to 32.
template <typename L>
struct DistancePlanes {
  const uint8_t* src;
  int64_t srcStep;         // bytes
  L* label;
  int64_t labelPitch;      // elements
  int32_t* cost;           // h rows of stride words
  uint8_t* state;          // h rows of stride bytes
  uint8_t* mark;           // h + 2 rows; image row r is plane row r + 1
  uint8_t* rowFlag;        // entry of image row 0 (guards at -1 and h)
  int64_t stride;          // w rounded up to 32
  int64_t width, height;
  int32_t straight, diagonal;
  int64_t parentOffset[10];  // label elements, by state
  int64_t changes;
};

// One pass over rows first .. last (top-down when !backward, bottom-up
// otherwise).  Tables by rule: norm 1, norm 2, norm 3.
template <typename L>
using DistancePass = void (*)(DistancePlanes<L>& p, int64_t first, int64_t last, bool backward);

#define OXV_WATERSHED_LABELS(X) \
  X(8u16u, uint16_t)            \
  X(8u, uint8_t)

#define OXV_WATERSHED_DECLARE_PASSES(tn, L)                      \
  extern const DistancePass<L> watershedFirstForwardTable_##tn[3];  \
  extern const DistancePass<L> watershedFirstBackwardTable_##tn[3]; \
  extern const DistancePass<L> watershedRepeatTable_##tn[3];
OXV_WATERSHED_LABELS(OXV_WATERSHED_DECLARE_PASSES)
#undef OXV_WATERSHED_DECLARE_PASSES

// Row 0 from the markers and the straight weight (before the passes).
template <typename L>
void prepareFirstRow(DistancePlanes<L>& p);

// The whole mode; the export's checks have passed.
void segmentWatershedDistance_8u16u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint16_t* pMarker,
                                         int32_t markerStep, ImageSize roi, NormKind norm,
                                         int32_t flag, uint8_t* pBuffer);
void segmentWatershedDistance_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pMarker,
                                      int32_t markerStep, ImageSize roi, NormKind norm,
                                      int32_t flag, uint8_t* pBuffer);

// ---- border marking ---------------------------------------------------------------

// Of every compared pair of neighbours with different labels, the one with
// the larger cost (the later one in raster order on equal costs) becomes B,
// in one top-down sweep: row 0 horizontally; then per row the vertical and
// horizontal pairs (fourNeighbour, or width 1), or the straight pairs
// (without the last column's vertical pair) and then the diagonal ones.
// Steps in bytes; costs are 32-bit words.
void markWatershedBorders_8u16u(uint16_t* pLabel, int64_t labelStep, const int32_t* pCost,
                                int64_t costStep, ImageSize roi, uint16_t border,
                                int32_t fourNeighbour);
void markWatershedBorders_8u(uint8_t* pLabel, int64_t labelStep, const int32_t* pCost,
                             int64_t costStep, ImageSize roi, uint8_t border,
                             int32_t fourNeighbour);

// ---- the export bodies -----------------------------------------------------------

StatusCode segmentWatershed_8u16u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint16_t* pMarker,
                                       int32_t markerStep, ImageSize roi, NormKind norm,
                                       int32_t flag, uint8_t* pBuffer);
StatusCode segmentWatershed_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pMarker,
                                    int32_t markerStep, ImageSize roi, NormKind norm,
                                    int32_t flag, uint8_t* pBuffer);

}  // namespace oxv::watershed
