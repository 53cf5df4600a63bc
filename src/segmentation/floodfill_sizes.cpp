// Work-buffer sizes of the flood fills.
#include "segmentation/floodfill.h"

namespace oxv::floodfill {
namespace {

// The callback supplies the byte formula and answers a negative count for a region too large to
// size. *pBufferSize is written only on success.
StatusCode sizeQuery(ImageSize roi, int32_t* pBufferSize, int64_t (*bytes)(int64_t, int64_t)) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roi.width, roi.height));
  const int64_t n = bytes(roi.width, roi.height);
  // This must come before the narrowing cast, which relies on the callback refusing counts beyond
  // int32.
  if (n < 0) return StatusSizeTooLarge;
  *pBufferSize = static_cast<int32_t>(n);
  return StatusNoError;
}

}  // namespace

StatusCode floodFillGetSizeBody(ImageSize roi, int32_t* pBufferSize) {
  return sizeQuery(roi, pBufferSize, fillBufferBytes);
}

StatusCode floodFillGetSizeGradBody(ImageSize roi, int32_t* pBufferSize) {
  return sizeQuery(roi, pBufferSize, gradBufferBytes);
}

}  // namespace oxv::floodfill
