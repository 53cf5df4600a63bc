// Flat dilation and erosion with border, 32-bit sizes: the driver's
// convention of morph_driver.h for the 32-bit entries, region copies and
// border copies.  The exports guarantee a work buffer of at most 2^31 - 1
// bytes, so every strip's sizes and steps fit the 32-bit copies.
#include "morphology/morph_driver.h"

#include "border/border.h"

namespace oxv::morph {
namespace {

ImageSize size32(int64_t w, int64_t h) {
  return ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

// Holds what stays fixed for one call, so the template passes only what varies from piece to
// piece. It is filled by brace initialisation in dilateErodeBorderDriverWith, so the order of the
// fields must match the order of the values there.
struct Conv32 {
  MorphEntryFn entry;
  MorphPlainCopyFn copy;
  int32_t kind, form;
  const void* pValue;
  // One step serves every piece, because strips and source pieces alike write straight into the
  // destination; only the source step varies.
  int32_t dstStep;
  ImageSize maskSize;
  const uint8_t* workMask;
  uint32_t maskFlags;
  uint8_t* bodyArea;
  int64_t body;
  MorphSideForm side;

  StatusCode plainCopy(const uint8_t* s, int64_t ss, uint8_t* d, int64_t ds, int64_t w, int64_t h) const {
    return copy(s, static_cast<int32_t>(ss), d, static_cast<int32_t>(ds), size32(w, h));
  }
  // The right and bottom borders are implied by the sizes. For a 100-column region and a 5-wide
  // mask the top strip is 104 wide; with 100 source columns and left = 2, the copy has 104 - 100 -
  // 2 = 2 columns left for the right border.
  void buildStrip(const uint8_t* s, int64_t ss, int64_t sw, int64_t sh, uint8_t* strip, int64_t step,
                  int64_t stripW, int64_t stripH, int64_t top, int64_t left) const {
    const ImageSize from = size32(sw, sh), to = size32(stripW, stripH);
    const auto s32 = static_cast<int32_t>(ss), d32 = static_cast<int32_t>(step);
    const auto t = static_cast<int32_t>(top), l = static_cast<int32_t>(left);
    // The status is not needed: the arguments are valid.
    switch (kind) {
      case BorderReplicate: borderCopyReplicateMember(form)(s, s32, from, strip, d32, to, t, l); break;
      case BorderMirror: borderCopyMirrorMember(form)(s, s32, from, strip, d32, to, t, l); break;
      default: borderCopyConstMember(form)(s, s32, from, strip, d32, to, t, l, pValue); break;
    }
  }
  // s is the pixel under the mask's centre for the first output, not the corner of the strip, so
  // the rows above it and the columns to its left must be readable.
  void runPiece(const uint8_t* s, int64_t ss, uint8_t* d, int64_t w, int64_t h) const {
    entry(s, static_cast<int32_t>(ss), d, dstStep, size32(w, h), maskSize, workMask, maskFlags, bodyArea);
  }
  void remaining(int64_t, int64_t) const {}
  int64_t bodyBytes() const { return body; }
};

}  // namespace

// Taking the table as a parameter lets a caller choose the set of entries; the other driver passes
// the current one. The mask flags arrive already computed and must describe pMask.
StatusCode dilateErodeBorderDriverWith(const MorphEntryTable& table, const void* pSrc,
                                       int32_t srcStep, void* pDst, int32_t dstStep,
                                       ImageSize roiSize, ImageSize maskSize,
                                       uint32_t borderType, const void* pBorderValue,
                                       uint8_t* pBuffer, int32_t dataType, int32_t numChannels,
                                       int32_t op, const uint8_t* pMask, uint32_t maskFlags) {
  // Alignment can skip up to 31 bytes of the buffer, which the 64 spare bytes added in
  // morphologyBorderSpecSize cover.
  uint8_t* const bodyArea = morphAlignUp32(pBuffer);
  Conv32 conv{table.entries[morphEntryIndex(op, dataType, numChannels)],
              morphPlainCopy(morphTypeSlot(dataType) * 4 + morphChannelSlot(numChannels)),
              static_cast<int32_t>(borderType & 0xFu),
              morphBorderCopyForm(dataType, numChannels),
              pBorderValue,
              dstStep,
              maskSize,
              (maskFlags & MorphMaskFull) != 0 ? nullptr : pMask,
              maskFlags,
              bodyArea,
              morphBorderBufferSizeByType(roiSize, maskSize, dataType, numChannels),
              morphSideForm(table.side, op, dataType, numChannels, borderType, maskSize.width,
                            maskSize.height, maskFlags, pBorderValue)};
  // The body area comes first in the buffer and the strips follow it at conv.bodyBytes(). Only the
  // plain copy can return a status of its own, since the pieces return nothing.
  return morphDriverPieces(conv, static_cast<const uint8_t*>(pSrc), srcStep,
                           static_cast<uint8_t*>(pDst), dstStep, roiSize.width, roiSize.height,
                           maskSize.width, maskSize.height, morphSideFlags(borderType, maskSize),
                           maskFlags, morphElementSize(dataType) * numChannels, bodyArea);
}

StatusCode dilateErodeBorderDriver(const void* pSrc, int32_t srcStep, void* pDst,
                                   int32_t dstStep, ImageSize roiSize, ImageSize maskSize,
                                   uint32_t borderType, const void* pBorderValue,
                                   uint8_t* pBuffer, int32_t dataType, int32_t numChannels,
                                   int32_t op, const uint8_t* pMask,
                                   const MorphologyBorderSpec* pSpec) {
  return dilateErodeBorderDriverWith(morphEntryTable(), pSrc, srcStep, pDst, dstStep, roiSize,
                                     maskSize, borderType, pBorderValue, pBuffer, dataType,
                                     numChannels, op, pMask, specFlags(pSpec));
}

}  // namespace oxv::morph
