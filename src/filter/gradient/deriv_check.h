// The check frame of every derivative filter with border (Sobel x, negated
// x and y; Scharr x and y; 8u-to-16s and 32f members alike).  A member's
// entry is its check and one call:
//
//   StatusCode sobelXBorder_8u16s_C1R(const uint8_t* s, int32_t ss, int16_t* d, int32_t ds,
//                                     ImageSize roi, int32_t mask, uint32_t border,
//                                     uint8_t value, uint8_t* buffer) {
//     OXV_CHECK(checkDerivBorder(s, ss, d, ds, roi, mask, border, buffer,
//                                DerivMasks::kSobel, DerivInPlace::kNone));
//     (mask == MaskSize3x3 ? engine3x3 : engine5x5)(s, ss, d, ds, roi, border, value);
//     return StatusNoError;
//   }
//
// The element types give the step tests (a step must be a multiple of its
// element size; nothing is required of an 8u step) and the work buffer the
// member needs (derivBufferBytes).  The pieces are public so that a member
// with its own order can reuse them.
#pragma once
#include <cstdint>
#include <type_traits>

#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::gradient {

enum class DerivMasks {
  kSobel,   // 33 and 55
  kScharr,  // 33
};

// What a member does with a destination that shares bytes with the source
// rows and columns it reads.
enum class DerivInPlace {
  kNone,        // -9998 for any such overlap
  kRowOrdered,  // the source plane itself (same pointer and step) runs in place when
                // its rows, with the border columns the flags declare, do not overlap
                // one another; -9998 for every other overlap
};

// 1 for mask 33, 2 for mask 55.
constexpr int derivRadius(int32_t mask) { return mask == MaskSize5x5 ? 2 : 1; }

// The type code of a member's element type.
template <class T>
constexpr int32_t derivDataType() {
  if constexpr (std::is_same_v<T, uint8_t>)
    return DataType8u;
  else if constexpr (std::is_same_v<T, int16_t>)
    return DataType16s;
  else
    return DataType32f;
}

// -33 unless the member takes the mask.
constexpr StatusCode checkDerivMask(int32_t mask, DerivMasks masks) {
  if (mask == MaskSize3x3) return StatusNoError;
  if (mask == MaskSize5x5 && masks == DerivMasks::kSobel) return StatusNoError;
  return StatusMaskSizeError;
}

// -225 for a border type above 255 (as an unsigned value), or other than
// exactly 0xF0 with a kind other than 1, 3 or 6.
constexpr StatusCode checkDerivBorderType(uint32_t borderType) {
  if (borderType > 255) return StatusBorderError;
  return border::filterAccepts(static_cast<int32_t>(borderType)) ? StatusNoError
                                                                 : StatusBorderError;
}

// Work-buffer bytes of a member with this source type (mask 33 or 55 and
// width of at least 1 already checked): 32 for an 8u source, else (12 or
// 20) * (width rounded up to 16) + 32.  64-bit; never wraps for a 32-bit
// width.
constexpr int64_t derivBufferBytes(int64_t width, int32_t mask, int32_t srcType) {
  if (srcType == DataType8u) return 32;
  const int64_t rows = mask == MaskSize5x5 ? 20 : 12;
  return rows * ((width + 15) / 16 * 16) + 32;
}

// The -9998 test: the source read (rows -rt .. h - 1 + rb, columns -rl .. w - 1
// + rr, each r the radius on a side whose in-memory flag is set, all four
// with 0xF0) against the destination region written.
StatusCode checkDerivOverlap(const void* pSrc, int64_t srcStep, int64_t srcElementBytes,
                             const void* pDst, int64_t dstStep, int64_t dstElementBytes,
                             int64_t width, int64_t height, int radius, uint32_t borderType,
                             DerivInPlace inPlace);

template <class TSrc, class TDst>
StatusCode checkDerivBorder(const TSrc* pSrc, int32_t srcStep, const TDst* pDst, int32_t dstStep,
                            ImageSize roi, int32_t mask, uint32_t borderType, const void* pBuffer,
                            DerivMasks masks, DerivInPlace inPlace) {
  OXV_CHECK(check::notNull(pSrc, pDst, pBuffer));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepAligned(srcStep, sizeof(TSrc)));
  OXV_CHECK(check::stepAligned(dstStep, sizeof(TDst)));
  OXV_CHECK(checkDerivMask(mask, masks));
  OXV_CHECK(checkDerivBorderType(borderType));
  OXV_CHECK(check::fitsInt32(derivBufferBytes(roi.width, mask, derivDataType<TSrc>())));
  return checkDerivOverlap(pSrc, srcStep, sizeof(TSrc), pDst, dstStep, sizeof(TDst), roi.width,
                           roi.height, derivRadius(mask), borderType, inPlace);
}

}  // namespace oxv::gradient
