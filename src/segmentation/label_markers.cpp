// Marker labelling: the size query, the checks, and the plain engine.
#include <cstdint>
#include <limits>
#include <type_traits>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/simd.h"
#include "segmentation/floodfill.h"
#include "segmentation/labels.h"

namespace oxv::labels {
namespace plain {

// One pixel at a time.
template <typename S>
void NonzeroWords(const S* p, int64_t n, uint64_t* words) {
  for (int64_t k = 0; 64 * k < n; ++k) {
    uint64_t m = 0;
    const int64_t end = n - 64 * k < 64 ? n - 64 * k : 64;
    for (int64_t i = 0; i < end; ++i) m |= uint64_t{p[64 * k + i] != 0} << i;
    words[k] = m;
  }
}

template <typename D>
void FillSpan(D* d, int64_t n, D value) {
  for (int64_t i = 0; i < n; ++i) d[i] = value;
}
template <typename D>
void ZeroWord(D* d) {
  FillSpan<D>(d, 64, D{0});
}

#include "segmentation/label_markers-inl.h"

}  // namespace plain

#define OXV_LABEL_DEFINE_PLAIN(tn, S, D) \
  int64_t plainLabels_##tn(const LabelJob& job) { return plain::Labels<S, D>(job); }
OXV_LABEL_ENGINES(OXV_LABEL_DEFINE_PLAIN)
#undef OXV_LABEL_DEFINE_PLAIN

namespace {

// The checks every labelling makes after its pointer, size and step checks:
// the label range and the norm (-5), then the region's size (-232: the
// buffer the query would refuse to size).  The plane and buffer spans
// (-232) and, for 8u32s, shared planes (-9998) follow.
StatusCode checkLabels(ImageSize roi, int32_t minLabel, int32_t maxLabel, int64_t labelLimit,
                       NormKind norm) {
  if (minLabel < 1 || maxLabel > labelLimit || minLabel > maxLabel ||
      static_cast<uint32_t>(norm) > 1u)
    return StatusBadArgument;
  if (floodfill::fillBufferBytes(roi.width, roi.height) < 0) return StatusSizeTooLarge;
  return StatusNoError;
}

// -232 for planes and buffers whose last byte would lie past the end of the
// address space; *span describes the plane's rows.
StatusCode planeFits(const void* base, int32_t step, ImageSize roi, int64_t pixelBytes,
                     RowSpan* span) {
  return check::planeSpan(base, step, 0, roi.height - 1, roi.width, pixelBytes, 0, 0, span);
}
StatusCode bufferFits(const void* buffer, ImageSize roi) {
  RowSpan unused;
  return check::planeSpan(buffer, 1, 0, 0, floodfill::fillBufferBytes(roi.width, roi.height), 1,
                          0, 0, &unused);
}

LabelJob jobOf(const void* src, int32_t srcStep, void* dst, int32_t dstStep, ImageSize roi,
               int32_t minLabel, int32_t maxLabel, NormKind norm, uint8_t* pBuffer) {
  return LabelJob{src,        srcStep,  dst, dstStep, roi.width, roi.height, minLabel,
                  maxLabel, norm == NormKindInf ? 8 : 4, pBuffer};
}

}  // namespace

StatusCode labelMarkersGetBufferSize(ImageSize roi, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roi.width, roi.height));
  return floodfill::floodFillGetSizeBody(roi, pBufferSize);
}

namespace {

// The in-place forms: markers of T labelled where they stand (labels up to
// the type's maximum - 1).
template <typename T>
StatusCode labelInPlace(T* pMarker, int32_t markerStep, ImageSize roi, int32_t minLabel,
                        int32_t maxLabel, NormKind norm, int32_t* pNumber, uint8_t* pBuffer) {
  constexpr int64_t kBytes = sizeof(T);
  OXV_CHECK(check::notNull(pMarker, pBuffer, pNumber));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepCovers(markerStep, roi.width, kBytes));
  OXV_CHECK(check::stepAligned(markerStep, kBytes));
  OXV_CHECK(checkLabels(roi, minLabel, maxLabel, std::numeric_limits<T>::max() - 1, norm));
  RowSpan plane;
  OXV_CHECK(planeFits(pMarker, markerStep, roi, kBytes, &plane));
  OXV_CHECK(bufferFits(pBuffer, roi));
  const LabelJob job =
      jobOf(pMarker, markerStep, pMarker, markerStep, roi, minLabel, maxLabel, norm, pBuffer);
  if constexpr (std::is_same_v<T, uint8_t>)
    *pNumber = static_cast<int32_t>(simd::enabled() ? vectorLabels_8u(job) : plainLabels_8u(job));
  else
    *pNumber =
        static_cast<int32_t>(simd::enabled() ? vectorLabels_16u(job) : plainLabels_16u(job));
  return StatusNoError;
}

}  // namespace

StatusCode labelMarkers_8u_C1IR(uint8_t* pMarker, int32_t markerStep, ImageSize roi,
                                int32_t minLabel, int32_t maxLabel, NormKind norm,
                                int32_t* pNumber, uint8_t* pBuffer) {
  return labelInPlace(pMarker, markerStep, roi, minLabel, maxLabel, norm, pNumber, pBuffer);
}

StatusCode labelMarkers_16u_C1IR(uint16_t* pMarker, int32_t markerStep, ImageSize roi,
                                 int32_t minLabel, int32_t maxLabel, NormKind norm,
                                 int32_t* pNumber, uint8_t* pBuffer) {
  return labelInPlace(pMarker, markerStep, roi, minLabel, maxLabel, norm, pNumber, pBuffer);
}

StatusCode labelMarkers_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pDst,
                                  int32_t dstStep, ImageSize roi, int32_t minLabel,
                                  int32_t maxLabel, NormKind norm, int32_t* pNumber,
                                  uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pDst, pBuffer, pNumber));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepCovers(srcStep, roi.width, 1));
  OXV_CHECK(check::stepCovers(dstStep, roi.width, 4));
  OXV_CHECK(check::stepAligned(dstStep, 4));
  OXV_CHECK(checkLabels(roi, minLabel, maxLabel, kInt32Max - 1, norm));
  RowSpan src, dst;
  OXV_CHECK(planeFits(pSrc, srcStep, roi, 1, &src));
  OXV_CHECK(planeFits(pDst, dstStep, roi, 4, &dst));
  OXV_CHECK(bufferFits(pBuffer, roi));
  // The labels are written while the markers are still read.
  if (rowSpansOverlap(src, dst)) return StatusInPlaceNotSupported;
  const LabelJob job =
      jobOf(pSrc, srcStep, pDst, dstStep, roi, minLabel, maxLabel, norm, pBuffer);
  *pNumber =
      static_cast<int32_t>(simd::enabled() ? vectorLabels_8u32s(job) : plainLabels_8u32s(job));
  return StatusNoError;
}

}  // namespace oxv::labels
