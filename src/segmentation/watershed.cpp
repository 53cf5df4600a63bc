// Watershed of 8u sources: the buffer sizes, the argument checks and the
// choice of mode.
#include <cstdint>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "segmentation/watershed.h"

namespace oxv::watershed {

// The terms saturate at INT64_MAX: the largest regions exceed 64 bits.
int64_t distanceTermBytes(int64_t w, int64_t h, int64_t elementBytes) {
  const Checked a = roundUp(Checked(elementBytes) * w, 32);
  const Checked n = (Checked(6) * h + 2) * a + h + 66;
  return n.fits() ? n.value() : INT64_MAX;
}

int64_t queueTermBytes(int64_t w, int64_t h, int64_t elementBytes) {
  const Checked n = Checked(16) * w * h + (Checked(w) + 2) * (Checked(h) + 2) * elementBytes + 48;
  return n.fits() ? n.value() : INT64_MAX;
}

StatusCode bufferSize(ImageSize roi, int64_t elementBytes, int64_t* bytes) {
  OXV_CHECK(check::size(roi.width, roi.height));
  const int64_t d = distanceTermBytes(roi.width, roi.height, elementBytes);
  const int64_t q = queueTermBytes(roi.width, roi.height, elementBytes);
  const int64_t n = d > q ? d : q;
  OXV_CHECK(check::fitsInt32(n));
  *bytes = n;
  return StatusNoError;
}

namespace {

template <typename L>
using ModeBody = void (*)(const uint8_t*, int32_t, L*, int32_t, ImageSize, NormKind, int32_t,
                          uint8_t*);

template <typename L>
StatusCode body(const uint8_t* pSrc, int32_t srcStep, L* pMarker, int32_t markerStep,
                ImageSize roi, NormKind norm, int32_t flag, uint8_t* pBuffer, ModeBody<L> queue,
                ModeBody<L> distance) {
  OXV_CHECK(check::notNull(pSrc, pMarker, pBuffer));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepCovers(srcStep, roi.width, 1));
  OXV_CHECK(check::stepCovers(markerStep, roi.width, sizeof(L)));
  OXV_CHECK(check::stepAligned(markerStep, sizeof(L)));
  const bool queueMode = (flag & WatershedFlagQueue) != 0;
  if (queueMode) {
    if (static_cast<uint32_t>(norm) > 1u) return StatusBadArgument;
  } else {
    if ((flag & WatershedFlagDistance) == 0) return StatusBadArgument;
    if (static_cast<uint32_t>(norm) > 3u) return StatusBadArgument;
  }
  // Regions the queries refuse, and planes past the end of the address space.
  int64_t bytes = 0;
  OXV_CHECK(bufferSize(roi, sizeof(L), &bytes));
  RowSpan src, marker, buffer;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, roi.height - 1, roi.width, 1, 0, 0, &src));
  OXV_CHECK(check::planeSpan(pMarker, markerStep, 0, roi.height - 1, roi.width, sizeof(L), 0, 0,
                             &marker));
  OXV_CHECK(check::planeSpan(pBuffer, bytes, 0, 0, bytes, 1, 0, 0, &buffer));
  // The work buffer is written before the planes are read for the last
  // time; distance mode writes labels while it still reads the source.
  // Queue mode reads the markers only into its copy and writes them back
  // last, so a source sharing bytes with the markers gives the bytes of
  // separate planes there.
  if (rowSpansOverlap(buffer, src) || rowSpansOverlap(buffer, marker))
    return StatusInPlaceNotSupported;
  if (!queueMode && rowSpansOverlap(src, marker)) return StatusInPlaceNotSupported;
  (queueMode ? queue : distance)(pSrc, srcStep, pMarker, markerStep, roi, norm, flag, pBuffer);
  return StatusNoError;
}

}  // namespace

StatusCode segmentWatershed_8u16u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint16_t* pMarker,
                                       int32_t markerStep, ImageSize roi, NormKind norm,
                                       int32_t flag, uint8_t* pBuffer) {
  return body<uint16_t>(pSrc, srcStep, pMarker, markerStep, roi, norm, flag, pBuffer,
                        segmentWatershedQueue_8u16u_C1IR, segmentWatershedDistance_8u16u_C1IR);
}

StatusCode segmentWatershed_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pMarker,
                                    int32_t markerStep, ImageSize roi, NormKind norm,
                                    int32_t flag, uint8_t* pBuffer) {
  return body<uint8_t>(pSrc, srcStep, pMarker, markerStep, roi, norm, flag, pBuffer,
                       segmentWatershedQueue_8u_C1IR, segmentWatershedDistance_8u_C1IR);
}

}  // namespace oxv::watershed
