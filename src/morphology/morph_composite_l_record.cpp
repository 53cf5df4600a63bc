// Composite morphology with 64-bit sizes: the MorphSpecL record, its size
// queries, Init and the mode setter.
#include <algorithm>
#include <cstring>

#include "frame/check.h"
#include "frame/extent.h"
#include "morphology/morph_composite_l.h"

namespace oxv::morph {
namespace {

bool knownDataType(int32_t t) {
  return t == DataType1u || t == DataType8u || t == DataType16u || t == DataType16s ||
         t == DataType32f;
}

// DataType1u falls to the last case, so a one-bit element is counted as a whole byte in the buffer
// size.
int64_t elementBytes(int32_t t) {
  return t == DataType16u || t == DataType16s ? 2 : t == DataType32f ? 4 : 1;
}

// Tests 1 to 5 of both size queries.
StatusCode checkQuery(const ImageSizeL* roi, const ImageSizeL* mask, int32_t dataType,
                      int32_t numChannels, const int64_t* out) {
  // The order of the tests decides which status is returned when several arguments are wrong.
  OXV_CHECK(check::notNull(roi, mask, out));
  OXV_CHECK(check::size(roi->height, roi->width, mask->width, mask->height));
  if (roi->width > kInt32Max || roi->height > kInt32Max) return StatusSizeTooLarge;
  if (!knownDataType(dataType)) return StatusDataTypeError;
  if (numChannels != 1 && numChannels != 3 && numChannels != 4) return StatusChannelCountError;
  return StatusNoError;
}

// The region widened by k times the even part of the mask, checked.
Checked widened(int64_t extent, int64_t maskExtent, int64_t k) {
  // Clearing the low bit gives the same growth for a mask extent and its padded form: 4 and 4 | 1
  // = 5 both add 4 per k. Extent 100 with k = 2 becomes 108 whichever of the two is passed.
  return Checked(extent) + Checked(maskExtent & ~int64_t{1}) * k;
}

}  // namespace

// Takes the largest flat work buffer over the region sizes for k = 0, 1 and 2, so one figure
// covers a pass over any of them. A size that overflows or that the flat query refuses is skipped,
// not reported; if all three drop out the result is 0.
int64_t compositePassBytes_L(int64_t width, int64_t height, int64_t paddedWidth,
                             int64_t paddedHeight, int32_t dataType, int32_t numChannels) {
  const ImageSizeL mask{paddedWidth, paddedHeight};
  int64_t best = 0;
  for (int64_t k = 0; k <= 2; ++k) {
    const Checked w = widened(width, paddedWidth, k), h = widened(height, paddedHeight, k);
    if (!w.fits() || !h.fits()) continue;
    const ImageSizeL region{w.value(), h.value()};
    int64_t bytes = 0;
    if (erodeBufferSizeCore_L(&region, &mask, dataType, numChannels, &bytes) == StatusNoError)
      best = std::max(best, bytes);
  }
  return best;
}

StatusCode morphGetSpecSizeCore_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                  int32_t dataType, int32_t numChannels, int64_t* pSpecSize) {
  OXV_CHECK(checkQuery(roiSize, maskSize, dataType, numChannels, pSpecSize));
  // An even extent is padded to the next odd one (4 to 5) and an odd one stays, the form in which
  // Init stores the mask.
  const int64_t w1 = maskSize->width | 1, h1 = maskSize->height | 1;
  const Checked w = widened(roiSize->width, maskSize->width, 2);
  const Checked h = widened(roiSize->height, maskSize->height, 2);
  OXV_CHECK(w.status());
  OXV_CHECK(h.status());
  const ImageSizeL region{w.value(), h.value()}, mask{w1, h1};
  int64_t inner = 0;
  OXV_CHECK(erodeSpecSizeCore_L(&region, &mask, &inner));
  // Mirrors the layout morphInitCore_L writes: header, two flat records of inner bytes, one padded
  // mask copy of w1 * h1 bytes. The two must change together.
  const Checked size = Checked(w1) * h1 + Checked(inner) * 2 + kMorphSpecLHeaderBytes;
  OXV_CHECK(size.status());
  *pSpecSize = size.value();
  return StatusNoError;
}

StatusCode morphGetBufferSizeCore_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                    int32_t dataType, int32_t numChannels,
                                    int64_t* pBufferSize) {
  OXV_CHECK(checkQuery(roiSize, maskSize, dataType, numChannels, pBufferSize));
  const int64_t w1 = maskSize->width | 1, h1 = maskSize->height | 1;
  const int64_t pass =
      compositePassBytes_L(roiSize->width, roiSize->height, w1, h1, dataType, numChannels);
  const Checked w = widened(roiSize->width, maskSize->width, 2);
  const Checked h = widened(roiSize->height, maskSize->height, 2);
  // One intermediate image at the twice widened size, its rows rounded up to 32 bytes: 16s, 3
  // channels, width 100 and mask width 5 give 2 * 3 * 108 = 648, rounded to 672.
  const Checked image = roundUp(Checked(elementBytes(dataType)) * numChannels * w, 32) * h;
  const Checked size = Checked(pass) * 2 + image + kCompositeImageAlignment;
  // w and h have no test of their own in this function; an overflow in them is left to this one.
  OXV_CHECK(size.status());
  *pBufferSize = size.value();
  return StatusNoError;
}

StatusCode morphInitCore_L(const ImageSizeL* roiSize, const uint8_t* pMask,
                           const ImageSizeL* maskSize, int32_t dataType, int32_t numChannels,
                           MorphSpecL* pSpec) {
  OXV_CHECK(check::notNull(roiSize));
  // Tested before the other pointers, so an oversized region is reported even when the mask or the
  // record is null.
  if (roiSize->width > kInt32Max || roiSize->height > kInt32Max) return StatusSizeTooLarge;
  OXV_CHECK(check::notNull(pMask, pSpec, maskSize));
  OXV_CHECK(check::size(roiSize->width, roiSize->height, maskSize->width, maskSize->height));
  if (!knownDataType(dataType)) return StatusDataTypeError;
  if (numChannels != 1 && numChannels != 3 && numChannels != 4) return StatusChannelCountError;
  const Checked w2 = widened(roiSize->width, maskSize->width, 2);
  const Checked h2 = widened(roiSize->height, maskSize->height, 2);
  // The limit applies to the twice widened region, though the flat records below are built for the
  // once widened one. Passing it also lets the k = 1 values be taken without a fits() test, since
  // they are no larger.
  if (!w2.fits() || !h2.fits() || w2.value() > kInt32Max || h2.value() > kInt32Max)
    return StatusSizeTooLarge;

  const int64_t mw = maskSize->width, mh = maskSize->height;
  const int64_t w1 = mw | 1, h1 = mh | 1;
  const ImageSizeL region{widened(roiSize->width, mw, 1).value(),
                          widened(roiSize->height, mh, 1).value()};
  const ImageSizeL padded{w1, h1};
  int64_t inner = 0;
  // The flat record's own refusals (a mask wider than 65535, sizes), before
  // the first byte is written.
  OXV_CHECK(erodeSpecSizeCore_L(&region, &padded, &inner));

  uint8_t* const record = reinterpret_cast<uint8_t*>(pSpec);
  uint8_t* const a = record + kMorphSpecLHeaderBytes;
  uint8_t* const b = a + inner;
  uint8_t* const copy = a + 2 * inner;
  // The padded mask: a zero first column (even width) and first row (even
  // height), the caller's mask in the bottom-right corner.
  const int64_t dx = w1 - mw, dy = h1 - mh;
  // Clears the padding row and column, which the copy loop does not write. A 2 x 2 mask becomes 3
  // x 3 with its elements at indices 4, 5, 7 and 8; the reversal below moves them to 4, 3, 1 and
  // 0.
  std::memset(copy, 0, static_cast<size_t>(w1 * h1));
  for (int64_t y = 0; y < mh; ++y)
    std::memcpy(copy + (y + dy) * w1 + dx, pMask + y * mw, static_cast<size_t>(mw));
  // The first record has to be built before the reversal, which turns the same bytes in place for
  // the second.
  OXV_CHECK(erodeInitCore_L(&region, copy, &padded, reinterpret_cast<DilateErodeSpecL*>(a)));
  // Turned by 180 degrees about the centre: element i becomes n - 1 - i.
  std::reverse(copy, copy + w1 * h1);
  OXV_CHECK(erodeInitCore_L(&region, copy, &padded, reinterpret_cast<DilateErodeSpecL*>(b)));
  // These are absolute addresses into this very block, so a record copied elsewhere no longer
  // passes morphSpecLIntact. secondSpec starts at the reflected record with flag 0, the state that
  // mode 0 also sets.
  storeField(record, MorphSpecLOffsets::firstSpec, a);
  storeField(record, MorphSpecLOffsets::secondSpec, b);
  storeField(record, MorphSpecLOffsets::reflectedSpec, b);
  storeField(record, MorphSpecLOffsets::modeFlag, int32_t{0});
  return StatusNoError;
}

bool morphSpecLIntact(const MorphSpecL* pSpec) {
  using K = DilateErodeKernelDataLOffsets;
  const uint8_t* const record = reinterpret_cast<const uint8_t*>(pSpec);
  const DilateErodeSpecL* const a = morphSpecLFirst(pSpec);
  int64_t inner = 0;
  // The stored pointer is compared with its one valid place before it is handed on for checking;
  // inner then tells where the second record must start.
  if (reinterpret_cast<const uint8_t*>(a) != record + kMorphSpecLHeaderBytes ||
      !dilateErodeSpecLIntact(a, &inner))
    return false;
  const auto* const b = reinterpret_cast<const DilateErodeSpecL*>(record + kMorphSpecLHeaderBytes + inner);
  const DilateErodeSpecL* const second = morphSpecLSecond(pSpec);
  // The mode decides which flat record the second pass uses, so both are valid here. The unsigned
  // cast makes a negative flag fail the same comparison.
  if (loadField<const DilateErodeSpecL*>(pSpec, MorphSpecLOffsets::reflectedSpec) != b ||
      (second != a && second != b) || static_cast<uint32_t>(morphSpecLModeFlag(pSpec)) > 1u)
    return false;
  int64_t innerB = 0;
  if (!dilateErodeSpecLIntact(b, &innerB) || innerB != inner) return false;
  const uint8_t* const ka = specLKernelData(a);
  const uint8_t* const kb = specLKernelData(b);
  // Init builds both records for one region and one padded mask, so these fields must agree.
  for (int64_t f : {K::maskWidth, K::maskHeight, K::roiWidth})
    if (loadField<int64_t>(ka, f) != loadField<int64_t>(kb, f)) return false;
  return true;
}

StatusCode morphSetModeCore_L(int32_t mode, MorphSpecL* pSpec) {
  OXV_CHECK(check::notNull(pSpec));
  const uint32_t m = static_cast<uint32_t>(mode);
  // Modes 0, 1, 4 and 5 remain. A negative mode has become a large unsigned number and fails m >
  // 5.
  if (m > 5 || m == 2 || m == 3) return StatusModeNotSupported;
  // Odd modes run the second pass with the first record, even ones with the reflected record; 4
  // and 5 also set the flag. The two source pointers stay as Init stored them, so the mode can be
  // changed repeatedly.
  const void* next = (m & 1) != 0 ? loadField<void*>(pSpec, MorphSpecLOffsets::firstSpec)
                                  : loadField<void*>(pSpec, MorphSpecLOffsets::reflectedSpec);
  storeField(pSpec, MorphSpecLOffsets::secondSpec, next);
  storeField(pSpec, MorphSpecLOffsets::modeFlag, int32_t{m >= 4 ? 1 : 0});
  return StatusNoError;
}

}  // namespace oxv::morph

using namespace oxv::morph;

extern "C" OXV_API StatusCode oxviMorphGetSpecSize_L(const ImageSizeL* roiSize,
                                                     const ImageSizeL* maskSize,
                                                     DataType dataType, int32_t numChannels,
                                                     int64_t* pSpecSize) {
  return morphGetSpecSizeCore_L(roiSize, maskSize, dataType, numChannels, pSpecSize);
}
extern "C" OXV_API StatusCode oxviMorphGetBufferSize_L(const ImageSizeL* roiSize,
                                                       const ImageSizeL* maskSize,
                                                       DataType dataType, int32_t numChannels,
                                                       int64_t* pBufferSize) {
  return morphGetBufferSizeCore_L(roiSize, maskSize, dataType, numChannels, pBufferSize);
}
extern "C" OXV_API StatusCode oxviMorphInit_L(const ImageSizeL* roiSize, const uint8_t* pMask,
                                              const ImageSizeL* maskSize, DataType dataType,
                                              int32_t numChannels, MorphSpecL* pSpec) {
  return morphInitCore_L(roiSize, pMask, maskSize, dataType, numChannels, pSpec);
}
extern "C" OXV_API StatusCode oxviMorphSetMode_L(int32_t mode, MorphSpecL* pSpec) {
  return morphSetModeCore_L(mode, pSpec);
}
