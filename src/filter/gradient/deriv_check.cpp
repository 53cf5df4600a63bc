// The overlap test of the derivative filters' check frame and the four
// work-buffer size queries.
#include "filter/gradient/deriv_check.h"

#include "filter/gradient/gradient.h"
#include "frame/overlap.h"

namespace oxv::gradient {

StatusCode checkDerivOverlap(const void* pSrc, int64_t srcStep, int64_t srcElementBytes,
                             const void* pDst, int64_t dstStep, int64_t dstElementBytes,
                             int64_t width, int64_t height, int radius, uint32_t borderType,
                             DerivInPlace inPlace) {
  const uint32_t flags = borderType & BorderInMem;
  const int64_t top = (flags & BorderInMemTop) ? radius : 0;
  const int64_t bottom = (flags & BorderInMemBottom) ? radius : 0;
  const int64_t left = (flags & BorderInMemLeft) ? radius : 0;
  const int64_t right = (flags & BorderInMemRight) ? radius : 0;
  if (pSrc == pDst) {
    // Every route reads a source row before it writes the destination row
    // at the same address, and no row after writing it; that holds when no
    // row's bytes, border columns included, reach into another row.
    const int64_t span = (width + left + right) * srcElementBytes;
    const int64_t stride = srcStep < 0 ? -srcStep : srcStep;
    const bool rowOrdered = inPlace == DerivInPlace::kRowOrdered && srcStep == dstStep &&
                            srcElementBytes == dstElementBytes && stride >= span;
    return rowOrdered ? StatusNoError : StatusInPlaceNotSupported;
  }
  const RowSpan read{pSrc,
                     srcStep,
                     -top,
                     height + top + bottom,
                     -left * srcElementBytes,
                     (width + right) * srcElementBytes};
  const RowSpan written{pDst, dstStep, 0, height, 0, width * dstElementBytes};
  return rowSpansOverlap(read, written) ? StatusInPlaceNotSupported : StatusNoError;
}

StatusCode derivBorderGetBufferSize(ImageSize roiSize, int32_t mask, int32_t srcType,
                                    int32_t dstType, int32_t channels, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width));
  OXV_CHECK(check::size(roiSize.height));
  if (mask != MaskSize5x5 && mask != MaskSize3x3) return StatusMaskSizeError;
  if (dstType == DataType32f) {
    if (srcType != DataType32f) return StatusDataTypeError;
  } else if (dstType == DataType16s) {
    if (srcType != DataType8u && srcType != DataType16s) return StatusDataTypeError;
  } else {
    return StatusDataTypeError;
  }
  if (channels != 1) return StatusChannelsNotSupported;
  const int64_t bytes = derivBufferBytes(roiSize.width, mask, srcType);
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

StatusCode derivBorderGetBufferSizeNo16sSrc(ImageSize roiSize, int32_t mask, int32_t srcType,
                                            int32_t dstType, int32_t channels,
                                            int32_t* pBufferSize) {
  if (srcType == DataType16s) return StatusDataTypeError;
  return derivBorderGetBufferSize(roiSize, mask, srcType, dstType, channels, pBufferSize);
}

StatusCode derivBorderGetBufferSizeEntry(ImageSize roiSize, int32_t mask, int32_t srcType,
                                         int32_t dstType, int32_t channels, int32_t* pBufferSize) {
  return derivBorderGetBufferSize(roiSize, mask, srcType, dstType, channels, pBufferSize);
}

StatusCode scharrBorderGetBufferSize(ImageSize roiSize, int32_t mask, int32_t srcType,
                                     int32_t dstType, int32_t channels, int32_t* pBufferSize) {
  if (mask != MaskSize3x3) return StatusMaskSizeError;
  return derivBorderGetBufferSize(roiSize, MaskSize3x3, srcType, dstType, channels, pBufferSize);
}

}  // namespace oxv::gradient
