// Flat dilation and erosion with border: the checks and argument forms every
// exported member runs, as one template over element type, channel count and
// operation.
//
// A member's constants follow from its row of the export table:
//   type code          8u 1, 16u 5, 16s 7, 32f 13
//   default (kind 5)   the type's smallest value for dilation, its largest for
//                      erosion (32f: -FLT_MAX and FLT_MAX, not infinities)
//   step multiple      steps of 16- and 32-bit members are multiples of the
//                      element size (-108)
//   border-word form   oxviDilateBorder_8u_C1R alone reads bits 0x100..0x800
//                      as the in-memory flags of top, bottom, left, right
//
// Checks, in order; the first failure is returned and nothing is written:
//   1. null pSrc, pDst, pSpec or pBuffer: -8; three and four channels: a null
//      pBorderValue with kind 6: -8
//   2. width or height below 1: -6
//   3. a step below width x channels x element size (64-bit product): -16
//   4. (16- and 32-bit) a step that is not a multiple of the element size: -108
//   5. borderType above 4095: -225
//   6. neither exactly 0xF0 nor of kind 1, 3, 5 or 6: -225
//   7. a work buffer above 2^31 - 1 bytes for this region and mask (the size
//      query refuses such a geometry, so no caller holds a buffer for it): -232
//   8. rows 64-bit offsets cannot reach: -232; the source bytes the call
//      reads (the region, and beyond the sides flagged in memory as far as
//      the mask reaches) meet the destination rows it writes, pSrc == pDst
//      included: -9998
#pragma once
#include <cstdint>
#include <limits>
#include <type_traits>

#include "border/border.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "morphology/morph_engine.h"
#include "morphology/morph_element.h"

namespace oxv::morph {

template <typename T>
inline constexpr int32_t kMorphDataType = std::is_same_v<T, uint8_t>    ? DataType8u
                                          : std::is_same_v<T, uint16_t> ? DataType16u
                                          : std::is_same_v<T, int16_t>  ? DataType16s
                                                                        : DataType32f;

template <typename T, MorphOp Op>
constexpr T morphDefaultValue() {
  return Op == MorphOpDilate ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
}

// Steps 5 and 6.
constexpr StatusCode checkMorphBorderWord(uint32_t borderType) {
  if (borderType > 4095u) return StatusBorderError;
  if (borderType == BorderInMem) return StatusNoError;
  const uint32_t k = borderType & 0xFu;
  if (k == BorderDefault || k == BorderConst || (borderType & 0xDu) == 1u) return StatusNoError;
  return StatusBorderError;
}

// The engine's border word: 0xF0 as it is; kind 5 becomes kind 6 (its value
// is the member's default); the 8u one-channel dilation first moves bits
// 0x100..0x800 onto the in-memory flags.
template <typename T, int Ch, MorphOp Op>
constexpr uint32_t morphEngineBorder(uint32_t borderType) {
  if (borderType == BorderInMem) return borderType;
  if constexpr (std::is_same_v<T, uint8_t> && Ch == 1 && Op == MorphOpDilate)
    borderType = (borderType & 0xFFu) | ((borderType >> 4) & 0xF0u);
  if ((borderType & 0xFu) == BorderDefault) return (borderType & 0xF0u) | BorderConst;
  return borderType;
}

// Step 8 for a member whose engine border word is `word`: the source rows
// read (the region and, on the sides flagged in memory, the mask's reach;
// the region alone for a plain copy) against the destination rows written.
// The strips and the ring may read any source row after any destination row
// is written, so any shared byte refuses the call.  -232 where 64-bit
// offsets cannot reach those rows.
inline StatusCode morphCheckNotInPlace(const void* pSrc, int64_t srcStep, const void* pDst,
                                       int64_t dstStep, ImageSize roi, ImageSize paddedMask,
                                       uint32_t word, uint32_t maskFlags, int64_t pixelBytes) {
  const bool copyOnly =
      (paddedMask.width == 1 && paddedMask.height == 1) || (maskFlags & MorphMaskEmpty) != 0;
  const int64_t ax = (int64_t{paddedMask.width} - 1) >> 1, rx = paddedMask.width - 1 - ax;
  const int64_t ay = (int64_t{paddedMask.height} - 1) >> 1, by = paddedMask.height - 1 - ay;
  auto reach = [&](uint32_t flag, int64_t extent) {
    return !copyOnly && (word & flag) != 0 ? extent : int64_t{0};
  };
  const int64_t W = roi.width, H = roi.height;
  RowSpan read{}, written{};
  OXV_CHECK(check::planeSpan(pSrc, srcStep, -reach(BorderInMemTop, ay),
                             H - 1 + reach(BorderInMemBottom, by), W, pixelBytes,
                             reach(BorderInMemLeft, ax), reach(BorderInMemRight, rx), &read));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, H - 1, W, pixelBytes, 0, 0, &written));
  return pSrc == pDst || rowSpansOverlap(read, written) ? StatusInPlaceNotSupported : StatusNoError;
}

// The address of a member's border value: of the argument itself for one
// channel, the caller's pointer for three and four.
template <typename T, int Ch>
const T* morphValuePointer(const PixelValueArg<T, Ch>& v) {
  if constexpr (Ch == 1) return &v;
  else return v;
}

// The argument tests a flat member and a composite share, in their order:
// null pointers (-8; a null value for a constant border of several channels
// too), the region (-6), steps shorter than a row (-16), steps not a whole
// number of elements (-108).
template <typename T, int Ch>
StatusCode checkMorphArguments(const T* pSrc, int32_t srcStep, const T* pDst, int32_t dstStep,
                               ImageSize roiSize, uint32_t borderType, const T* pBorderValue,
                               const void* pSpec, const uint8_t* pBuffer) {
  constexpr int64_t e = sizeof(T);
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec, pBuffer));
  if constexpr (Ch > 1) {
    if ((borderType & 0xFu) == BorderConst && pBorderValue == nullptr) return StatusNullPointer;
  }
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  OXV_CHECK(check::stepCovers(srcStep, roiSize.width, Ch * e));
  OXV_CHECK(check::stepCovers(dstStep, roiSize.width, Ch * e));
  if constexpr (e > 1) {
    OXV_CHECK(check::stepAligned(srcStep, e));
    OXV_CHECK(check::stepAligned(dstStep, e));
  }
  return StatusNoError;
}

// A member's pass after its checks: the border value by kind, the driver.
// The caller vouches for what the checks establish (an accepted border word,
// an intact record, a work buffer of the size the record reports for this
// region, planes that do not overlap); the composites run their passes on
// pieces of a region through it.
template <typename T, int Ch, MorphOp Op>
StatusCode morphBorderRun(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                          ImageSize roiSize, uint32_t borderType, const T* pBorderValue,
                          const MorphologyBorderSpec* pSpec, uint8_t* pBuffer,
                          const MorphEntryTable& table = morphEntryTable()) {
  const ImageSize mask{specPaddedWidth(pSpec), specPaddedHeight(pSpec)};
  T value[Ch > 1 ? Ch : 1] = {};
  if (borderType != BorderInMem) {
    const uint32_t kind = borderType & 0xFu;
    for (int c = 0; c < Ch; ++c) {
      if (kind == BorderConst) value[c] = pBorderValue[c];
      else if (kind == BorderDefault) value[c] = morphDefaultValue<T, Op>();
    }
  }
  return dilateErodeBorderDriverWith(table, pSrc, srcStep, pDst, dstStep, roiSize, mask,
                                     morphEngineBorder<T, Ch, Op>(borderType), value, pBuffer,
                                     kMorphDataType<T>, Ch, Op, specMaskCopy(pSpec),
                                     specFlags(pSpec));
}

template <typename T, int Ch, MorphOp Op>
StatusCode morphBorderMember(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                             ImageSize roiSize, uint32_t borderType, const T* pBorderValue,
                             const MorphologyBorderSpec* pSpec, uint8_t* pBuffer,
                             const MorphEntryTable& table = morphEntryTable()) {
  constexpr int64_t e = sizeof(T);
  OXV_CHECK((checkMorphArguments<T, Ch>(pSrc, srcStep, pDst, dstStep, roiSize, borderType,
                                        pBorderValue, pSpec, pBuffer)));
  OXV_CHECK(checkMorphBorderWord(borderType));
  if (!morphologyBorderSpecIntact(pSpec)) return StatusNullPointer;

  const ImageSize mask{specPaddedWidth(pSpec), specPaddedHeight(pSpec)};
  const uint32_t maskFlags = specFlags(pSpec);
  int64_t bufferBytes = 0;
  morphologyBorderSpecSize(roiSize, mask, kMorphDataType<T>, Ch, nullptr, &bufferBytes);
  OXV_CHECK(check::fitsInt32(bufferBytes));

  const uint32_t word = morphEngineBorder<T, Ch, Op>(borderType);
  OXV_CHECK(morphCheckNotInPlace(pSrc, srcStep, pDst, dstStep, roiSize, mask, word, maskFlags,
                                 Ch * e));
  return morphBorderRun<T, Ch, Op>(pSrc, srcStep, pDst, dstStep, roiSize, borderType,
                                   pBorderValue, pSpec, pBuffer, table);
}

}  // namespace oxv::morph
