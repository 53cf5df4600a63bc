// Flat dilation and erosion with 64-bit sizes: the checks and argument forms
// of every exported member, as one template over element type, channel
// count, operation and the member's final range statuses.
//
// Checks, in order; the first failure is returned and nothing is written:
//   1. null pSrc, pDst, roiSize, pSpec or pBuffer: -8; three and four
//      channels: then a null pBorderValue with kind 6: -8
//   2. width, then height below 1: -6
//   3. width or height above 2^31 - 1: -232
//   4. a step below width x pixel bytes (64-bit): -16
//   5. (16- and 32-bit) a step that is not a multiple of the element size: -108
//   6. the border: the effective word (borderType & 0xFF) | ((borderType >> 4)
//      & 0xF0) exactly 0xF0, or kind 5 or 6, or kind 1 or 3; else -225
//   7. pSrc == pDst: -9998 (the driver overwrites rows it still reads)
//   8. height, then width above 2^31 - 2: the member's size status (-6 or
//      -232); a step above 2^31 - 2: its step status (-16 or -232)
//   9. one channel: a null pBorderValue with kind 6: -8
//  10. rows 64-bit offsets cannot reach: -232; source bytes the call reads
//      (the region and, on the sides in memory, the mask's reach) that share a
//      byte with the destination rows: -9998
// then the driver word and value: kind 5 becomes kind 6 with the member's
// default in every channel, kind 6 copies the caller's values, kinds 1 and 3
// and 0xF0 take a zero value.
#pragma once
#include <cstdint>

#include "frame/check.h"
#include "morphology/morph_l_engine.h"
#include "morphology/morph_l_record.h"
#include "morphology/morph_member.h"

namespace oxv::morph {

// The effective border word: bits 8..11 moved onto the in-memory flags,
// bits 12 and above dropped.
constexpr uint32_t morphEffectiveBorderL(uint32_t borderType) {
  return (borderType & 0xFFu) | ((borderType >> 4) & 0xF0u);
}

// Step 6.
constexpr StatusCode checkMorphBorderWordL(uint32_t borderType) {
  if (morphEffectiveBorderL(borderType) == BorderInMem) return StatusNoError;
  const uint32_t k = borderType & 0xFu;
  if (k == BorderDefault || k == BorderConst || (borderType & 0xDu) == 1u) return StatusNoError;
  return StatusBorderError;
}

template <typename T, int Ch, MorphOp Op, StatusCode SizeStatus, StatusCode StepStatus>
StatusCode morphMemberL(const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep,
                        const ImageSizeL* roiSize, uint32_t borderType, const T* pBorderValue,
                        const DilateErodeSpecL* pSpec, uint8_t* pBuffer,
                        const MorphEntryTableL& table = morphEntryTable_L()) {
  constexpr int64_t e = sizeof(T), limit = 0x7FFFFFFE;
  const bool constKind = (borderType & 0xFu) == BorderConst;
  OXV_CHECK(check::notNull(pSrc, pDst, roiSize, pSpec, pBuffer));
  if constexpr (Ch > 1) {
    if (constKind && pBorderValue == nullptr) return StatusNullPointer;
  }
  const int64_t W = roiSize->width, H = roiSize->height;
  OXV_CHECK(check::size(W, H));
  if (W > kInt32Max || H > kInt32Max) return StatusSizeTooLarge;
  OXV_CHECK(check::stepCovers(srcStep, W, Ch * e));
  OXV_CHECK(check::stepCovers(dstStep, W, Ch * e));
  if constexpr (e > 1) {
    OXV_CHECK(check::stepAligned(srcStep, e));
    OXV_CHECK(check::stepAligned(dstStep, e));
  }
  OXV_CHECK(checkMorphBorderWordL(borderType));
  if (static_cast<const void*>(pSrc) == static_cast<const void*>(pDst))
    return StatusInPlaceNotSupported;
  if (H > limit || W > limit) return SizeStatus;
  if (srcStep > limit || dstStep > limit) return StepStatus;
  if constexpr (Ch == 1) {
    if (constKind && pBorderValue == nullptr) return StatusNullPointer;
  }

  if (!dilateErodeSpecLIntact(pSpec)) return StatusNullPointer;
  const uint8_t* const info = specLMaskInfo(pSpec);
  const ImageSizeL mask{maskInfoLPaddedWidth(info), maskInfoLPaddedHeight(info)};
  const uint32_t effective = morphEffectiveBorderL(borderType);
  const uint32_t kind = borderType & 0xFu;
  const uint32_t word =
      effective != BorderInMem && kind == BorderDefault ? (effective & 0xF0u) | BorderConst : effective;
  const ImageSize roi32{static_cast<int32_t>(W), static_cast<int32_t>(H)};
  const ImageSize mask32{static_cast<int32_t>(mask.width), static_cast<int32_t>(mask.height)};
  OXV_CHECK(morphCheckNotInPlace(pSrc, srcStep, pDst, dstStep, roi32, mask32, word,
                                 maskInfoLFlags(info), Ch * e));

  T value[Ch] = {};
  if (effective != BorderInMem) {
    for (int c = 0; c < Ch; ++c) {
      if (kind == BorderConst) value[c] = pBorderValue[c];
      else if (kind == BorderDefault) value[c] = morphDefaultValue<T, Op>();
    }
  }
  ImageSizeL running{W, H};
  return dilateErodeDriverWith_L(table, pSrc, srcStep, pDst, dstStep, &running, &mask, word, value,
                                 pBuffer, kMorphDataType<T>, Ch, Op, maskInfoLMaskCopy(info),
                                 maskInfoLFlags(info));
}

}  // namespace oxv::morph
