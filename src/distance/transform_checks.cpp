// The checks the exact Euclidean transform and fast marching share.
#include "distance/transform_checks.h"

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"

namespace oxv::distance {

// Guards the exact Euclidean transform and fast marching: the first check that fails ends a call
// with its status. Arguments go through checkPlanes8u32f first, because checkApart takes the last
// row as h - 1 and so relies on a height of at least 1. The size query and the overlap test share
// one byte count, which a function of the caller's choice computes from the region.
StatusCode checkPlanes8u32f(const uint8_t* pSrc, int32_t srcStep, const float* pDst,
                            int32_t dstStep, ImageSize roi, const uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pDst, pBuffer));
  const int64_t w = roi.width, h = roi.height;
  OXV_CHECK(check::size(w, h));
  OXV_CHECK(check::stepCovers(srcStep, w, 1));
  OXV_CHECK(check::stepCovers(dstStep, w, 4));
  return check::stepAligned(dstStep, 4);
}

StatusCode bufferSize(ImageSize roi, BufferBytes bytesOf, int64_t* bytes) {
  OXV_CHECK(check::size(roi.width, roi.height));
  *bytes = bytesOf(roi.width, roi.height);
  return check::fitsInt32(*bytes);
}

// The count lands in a 64-bit local first, so the caller's integer is written only once the value
// is known to fit.
StatusCode reportBufferSize(ImageSize roi, BufferBytes bytesOf, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  int64_t bytes = 0;
  OXV_CHECK(bufferSize(roi, bytesOf, &bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

StatusCode checkApart(const uint8_t* pSrc, int32_t srcStep, const float* pDst, int32_t dstStep,
                      ImageSize roi, const uint8_t* pBuffer, int64_t bytes) {
  const int64_t w = roi.width, h = roi.height;
  RowSpan read, written, scratch;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, h - 1, w, 1, 0, 0, &read));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, h - 1, w, 4, 0, 0, &written));
  // The buffer is described as a plane of one row, `bytes` long.
  OXV_CHECK(check::planeSpan(pBuffer, bytes, 0, 0, bytes, 1, 0, 0, &scratch));
  if (rowSpansOverlap(read, written) || rowSpansOverlap(scratch, read) ||
      rowSpansOverlap(scratch, written))
    return StatusInPlaceNotSupported;
  return StatusNoError;
}

}  // namespace oxv::distance
