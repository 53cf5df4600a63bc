// Flat dilation and erosion with 64-bit sizes: the driver's convention of
// morph_driver.h.
#include "morphology/morph_l_engine.h"

#include "border/border.h"
#include "morphology/morph_driver.h"
#include "morphology/morph_l_record.h"

namespace oxv::morph {
namespace {

// Largest width, height or step accepted: 2147483646, one below the int32_t maximum. Mask sides
// within it survive the narrowing to ImageSize further down.
constexpr int64_t kDriverLimit = 0x7FFFFFFE;

// Holds what stays the same for all pieces of one call, so that morphDriverPieces passes just
// pointers and sizes to the methods. It is filled by position in dilateErodeDriverWith_L, so the
// order of the fields must match that list. The mask, border value, buffer and region size are
// held by pointer, not copied, and must outlive the call.
struct ConvL {
  MorphEntryFnL entry;
  int32_t index, kind, form;
  const void* pValue;
  int64_t dstStep;
  ImageSizeL* pRoi;
  ImageSizeL maskSize;
  // Null when the flags mark a full rectangle; the entry then has just maskSize and maskFlags to
  // go by.
  const uint8_t* workMask;
  uint32_t maskFlags;
  uint8_t* bodyArea;
  int64_t body;
  MorphSideForm side;

  StatusCode plainCopy(const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, int64_t w, int64_t h) const {
    return morphIdentityCopy_L(s, ss, d, ds, w, h, index);
  }
  void buildStrip(const uint8_t* s, int64_t ss, int64_t sw, int64_t sh, uint8_t* strip, int64_t step,
                  int64_t stripW, int64_t stripH, int64_t top, int64_t left) const {
    buildBorderedStrip_L(s, ss, sw, sh, strip, step, stripW, stripH, top, left, kind, form, pValue);
  }
  // The destination step comes from the struct, not from a parameter, so d must address rows that
  // lie dstStep apart. The entry takes both sizes by address, hence the local copies.
  void runPiece(const uint8_t* s, int64_t ss, uint8_t* d, int64_t w, int64_t h) const {
    const ImageSizeL piece{w, h}, mask = maskSize;
    entry(s, ss, d, dstStep, &piece, &mask, workMask, maskFlags, bodyArea);
  }
  // Overwrites the caller's own size struct, so a caller that uses it again must not count on its
  // old value.
  void remaining(int64_t w, int64_t h) const { *pRoi = ImageSizeL{w, h}; }
  int64_t bodyBytes() const { return body; }
};

}  // namespace

StatusCode morphIdentityCopy_L(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                               int64_t width, int64_t height, int32_t entryIndex) {
  // Bytes per pixel by entry index; the order must follow the numbering of morphEntryIndex.
  // Scaling the width lets one copy serve all types: 10 pixels at index 2 are 30 bytes, at index
  // 13 they are 160. The mask with 15 keeps the lookup inside the table.
  static constexpr int64_t kPixelBytes[16] = {1, 4, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 4, 16, 12, 12};
  const ImageSizeL bytes{width * kPixelBytes[entryIndex & 15], height};
  return copyRegion_L(pSrc, srcStep, pDst, dstStep, &bytes);
}

void buildBorderedStrip_L(const void* pSrc, int64_t srcStep, int64_t srcW, int64_t srcH,
                          void* pStrip, int64_t stripStep, int64_t stripW, int64_t stripH,
                          int64_t top, int64_t left, int32_t kind, int32_t form,
                          const void* pBorderValue) {
  const ImageSizeL from{srcW, srcH}, to{stripW, stripH};
  // The status is not needed: the arguments are valid.
  switch (kind) {
    case BorderReplicate:
      borderCopyReplicateMemberL(form)(pSrc, srcStep, &from, pStrip, stripStep, &to, top, left);
      break;
    case BorderMirror:
      borderCopyMirrorMemberL(form)(pSrc, srcStep, &from, pStrip, stripStep, &to, top, left);
      break;
    // Every kind other than replicate and mirror ends up here, and this is the one branch that
    // uses pBorderValue.
    default:
      borderCopyConstMemberL(form)(pSrc, srcStep, &from, pStrip, stripStep, &to, top, left,
                                   pBorderValue);
      break;
  }
}

StatusCode dilateErodeDriverWith_L(const MorphEntryTableL& table, const void* pSrc,
                                   int64_t srcStep, void* pDst, int64_t dstStep,
                                   ImageSizeL* pRoiSize, const ImageSizeL* pMaskSize,
                                   uint32_t borderType, const void* pBorderValue,
                                   uint8_t* pBuffer, int32_t dataType, int32_t numChannels,
                                   int32_t op, const uint8_t* pMask, uint32_t maskFlags) {
  // Sizes are tested before steps, so a call that exceeds both limits gets StatusSizeTooLarge.
  // Nothing has been written when either test returns.
  if (pRoiSize->height > kDriverLimit || pRoiSize->width > kDriverLimit ||
      pMaskSize->height > kDriverLimit || pMaskSize->width > kDriverLimit)
    return StatusSizeTooLarge;
  if (srcStep > kDriverLimit || dstStep > kDriverLimit) return StatusStepError;

  const int32_t index = morphEntryIndex(op, dataType, numChannels);
  // Copied because conv.remaining writes through pRoiSize; roi keeps the size the call came with.
  const ImageSizeL roi = *pRoiSize, mask = *pMaskSize;
  // Moves up to the next multiple of 32, so an address ending in 0x05 becomes one ending in 0x20.
  // The bytes skipped, at most 31, come out of the caller's buffer.
  uint8_t* const bodyArea = morphAlignUp32(pBuffer);
  // kind keeps the low four bits of borderType, while morphSideForm here and morphSideFlags below
  // receive the whole value.
  ConvL conv{table.entries[index],
             index,
             static_cast<int32_t>(borderType & 0xFu),
             morphBorderCopyForm(dataType, numChannels),
             pBorderValue,
             dstStep,
             pRoiSize,
             mask,
             (maskFlags & MorphMaskFull) != 0 ? nullptr : pMask,
             maskFlags,
             bodyArea,
             static_cast<int64_t>(morphBufferSizeByType_L(&roi, &mask, dataType, numChannels)),
             morphSideForm(table.side, op, dataType, numChannels, borderType, mask.width,
                           mask.height, maskFlags, pBorderValue)};
  const ImageSize mask32{static_cast<int32_t>(mask.width), static_cast<int32_t>(mask.height)};
  return morphDriverPieces(conv, static_cast<const uint8_t*>(pSrc), srcStep,
                           static_cast<uint8_t*>(pDst), dstStep, roi.width, roi.height,
                           mask.width, mask.height, morphSideFlags(borderType, mask32), maskFlags,
                           morphElementSize(dataType) * numChannels, bodyArea);
}

StatusCode dilateErodeDriver_L(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                               ImageSizeL* pRoiSize, const ImageSizeL* pMaskSize,
                               uint32_t borderType, const void* pBorderValue, uint8_t* pBuffer,
                               int32_t dataType, int32_t numChannels, int32_t op,
                               const uint8_t* pMask, const uint8_t* pMaskInfo) {
  // Uses the default entry table and turns pMaskInfo into flags; callers with their own table or
  // ready flags use dilateErodeDriverWith_L directly.
  return dilateErodeDriverWith_L(morphEntryTable_L(), pSrc, srcStep, pDst, dstStep, pRoiSize,
                                 pMaskSize, borderType, pBorderValue, pBuffer, dataType,
                                 numChannels, op, pMask, maskInfoLFlags(pMaskInfo));
}

}  // namespace oxv::morph
