// Composite morphology with 32-bit sizes: the MorphAdvSpec sizes and Init,
// the one-bit mode setter, and the exported composite members.
#include "morphology/morph_adv.h"

#include "morphology/morph1u.h"

namespace oxv::morph {

namespace {

// Clamps only from above: a sum beyond INT64_MAX comes back as INT64_MAX instead of wrapping to a
// small or negative size that could pass for a valid one.
constexpr int64_t saturate(__int128 v) {
  return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v);
}

}  // namespace

// Does the arithmetic in 128 bits and saturates at the end, so the sums themselves need no
// overflow tests. It checks no argument; morphAdvGetSize and morphAdvInit do that before calling
// it.
MorphAdvSizes morphAdvSizes(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                            int32_t channels) {
  int64_t specBytes = 0, pass = 0;
  morphologyBorderSpecSize(roiSize, maskSize, dataType, channels, &specBytes, &pass);
  // The mask extents rounded up to odd: 4 becomes 5 and 5 stays 5.
  const __int128 w1 = maskSize.width | 1, h1 = maskSize.height | 1;
  // Half the mask on each side of the region, so widths 4 and 5 both widen the row by 4 pixels in
  // all.
  const __int128 hw = maskSize.width >> 1, hh = maskSize.height >> 1;
  const __int128 rowBytes = (roiSize.width + 2 * hw) * morphElementSize(dataType) * channels;
  // Rounds the row up to a multiple of 32 bytes. A region 100 pixels wide with a mask 5 wide and
  // one-byte pixels gives 104 bytes, hence a step of 128.
  const __int128 step = (rowBytes + 31) & ~__int128{31};
  MorphAdvSizes out;
  // One mask copy, two nested records and the header, the same parts that morphAdvInit lays out.
  out.spec = saturate(w1 * h1 + __int128{2} * specBytes + MorphAdvOffsets::header);
  out.buffer = saturate((roiSize.height + 2 * hh) * step + __int128{2} * pass +
                        compositeImageSlack(dataType));
  // The need of a single pass, reported apart from the total, which counts it twice.
  out.pass = pass;
  return out;
}

// Both outputs are written only after both sizes have passed, so a failing call leaves them
// untouched.
StatusCode morphAdvGetSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                           int32_t channels, int32_t* pSpecSize, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pSpecSize, pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height, maskSize.width, maskSize.height));
  OXV_CHECK(checkMorphMaskWidth(maskSize));
  const MorphAdvSizes s = morphAdvSizes(roiSize, maskSize, dataType, channels);
  OXV_CHECK(check::fitsInt32(s.spec));
  OXV_CHECK(check::fitsInt32(s.buffer));
  *pSpecSize = static_cast<int32_t>(s.spec);
  *pBufferSize = static_cast<int32_t>(s.buffer);
  return StatusNoError;
}

// Lays the record out as header, first nested record, second nested record and turned mask. The
// buffer is tested for null but not otherwise used.
StatusCode morphAdvInit(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                        MorphAdvSpec* pSpec, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pMask, pSpec, pBuffer));
  OXV_CHECK(check::size(roiSize.width, roiSize.height, maskSize.width, maskSize.height));
  OXV_CHECK(checkMorphMaskWidth(maskSize));
  // The record does not depend on the type: its size is the 8u one's.
  OXV_CHECK(check::fitsInt32(morphAdvSizes(roiSize, maskSize, DataType8u, 1).spec));
  // The distance between the nested records; twice this distance past the header starts the turned
  // mask.
  const int64_t s = morphologyBorderSpecBytes(maskSize);
  uint8_t* rec = reinterpret_cast<uint8_t*>(pSpec);
  auto* specA = reinterpret_cast<MorphologyBorderSpec*>(rec + MorphAdvOffsets::header);
  auto* specB = reinterpret_cast<MorphologyBorderSpec*>(rec + MorphAdvOffsets::header + s);
  uint8_t* turned = rec + MorphAdvOffsets::header + 2 * s;
  morphologyBorderSpecInit(pMask, maskSize, specA, 0);
  const int64_t n = int64_t{maskSize.width} * maskSize.height;
  // Reading the mask backwards turns it by 180 degrees. For a mask 3 wide and 2 high, n is 6, and
  // element 0 (row 0, column 0) comes from element 5 (row 1, column 2).
  for (int64_t i = 0; i < n; ++i) turned[i] = pMask[n - 1 - i];
  // Has to follow the loop above, since it reads the turned mask. This call differs from the first
  // in its last argument as well as in its mask.
  morphologyBorderSpecInit(turned, maskSize, specB, 1);
  // The stored pointers are absolute addresses inside this record, so in a byte copy at another
  // place they would still point into the old one.
  storeField<void*>(rec, MorphAdvOffsets::first, specA);
  storeField<void*>(rec, MorphAdvOffsets::second, specB);
  return StatusNoError;
}

}  // namespace oxv::morph

using namespace oxv;
using namespace oxv::morph;

// ---- sizes and Init ------------------------------------------------------------------
#define OXV_MORPH_ADV_SPEC_EXPORTS(suffix, T, code, channels)                                 \
  extern "C" OXV_API StatusCode oxviMorphAdvGetSize_##suffix(                                 \
      ImageSize roiSize, ImageSize maskSize, int32_t* pSpecSize, int32_t* pBufferSize) {      \
    return morphAdvGetSize(roiSize, maskSize, code, channels, pSpecSize, pBufferSize);        \
  }                                                                                           \
  extern "C" OXV_API StatusCode oxviMorphAdvInit_##suffix(ImageSize roiSize,                  \
                                                          const uint8_t* pMask,               \
                                                          ImageSize maskSize,                 \
                                                          MorphAdvSpec* pSpec,                \
                                                          uint8_t* pBuffer) {                 \
    return morphAdvInit(roiSize, pMask, maskSize, pSpec, pBuffer);                            \
  }
// Makes a size function and an Init for each row of the type table. The size functions pass on the
// type code and channels; the Init functions do not, so they all write the same record for the
// same mask.
OXV_MORPH_TYPE_FORMS(OXV_MORPH_ADV_SPEC_EXPORTS)
#undef OXV_MORPH_ADV_SPEC_EXPORTS

// ---- the one-bit mode setter -------------------------------------------------------------
extern "C" OXV_API StatusCode oxviMorphSetMode(int32_t mode, MorphAdv1uSpec* pSpec) {
  using A = morph1u::Adv1uOffsets;
  // The record has to be initialized already, because the pointers read below come from it.
  if (pSpec == nullptr) return StatusNullPointer;
  // A negative mode becomes a large unsigned number and is refused by the comparison with 5. The
  // modes left are 0, 1, 4 and 5.
  const uint32_t m = static_cast<uint32_t>(mode);
  if (m > 5u || m == 2u || m == 3u) return StatusModeNotSupported;
  // Bit 0 picks the record of the second pass: modes 1 and 5 take the first one, 0 and 4 the
  // reflected one. Both source pointers stay unchanged, so the mode can be set again later in any
  // order.
  void* next = loadField<void*>(pSpec, (m & 1u) != 0 ? A::first : A::reflected);
  storeField<void*>(pSpec, A::second, next);
  // Bit 2 becomes the stored mode: 4 and 5 store 1, 0 and 1 store 0. These are the two values that
  // adv1uIntact accepts.
  storeField<int32_t>(pSpec, A::mode, (m & 4u) != 0 ? 1 : 0);
  return StatusNoError;
}

// ---- composite members -----------------------------------------------------------------
#define OXV_MORPH_COMPOSITE_EXPORT(name, kind, suffix, T, ch)                                 \
  extern "C" OXV_API StatusCode oxviMorph##name##Border_##suffix(                             \
      const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep, ImageSize roiSize,            \
      BorderType borderType, PixelValueArg<T, ch> borderValue, const MorphAdvSpec* pSpec,     \
      uint8_t* pBuffer) {                                                                     \
    return compositeMember<T, ch, kind>(pSrc, srcStep, pDst, dstStep, roiSize,                \
                                        static_cast<uint32_t>(borderType),                    \
                                        morphValuePointer<T, ch>(borderValue), pSpec, pBuffer); \
  }
// One export per composite and row of the type table.
#define OXV_MORPH_OPEN_EXPORT(suffix, T, code, ch) \
  OXV_MORPH_COMPOSITE_EXPORT(Open, Composite::Open, suffix, T, ch)
// The type table hands over four arguments. The type code is dropped here, since compositeMember
// is chosen by the element type, the channel count and the composite.
#define OXV_MORPH_CLOSE_EXPORT(suffix, T, code, ch) \
  OXV_MORPH_COMPOSITE_EXPORT(Close, Composite::Close, suffix, T, ch)
// The first argument is pasted into the exported name, as in oxviMorphTophatBorder_ followed by
// the suffix, and the second selects the template. Changing the first therefore renames an
// exported function.
#define OXV_MORPH_TOPHAT_EXPORT(suffix, T, code, ch) \
  OXV_MORPH_COMPOSITE_EXPORT(Tophat, Composite::Tophat, suffix, T, ch)
#define OXV_MORPH_BLACKHAT_EXPORT(suffix, T, code, ch) \
  OXV_MORPH_COMPOSITE_EXPORT(Blackhat, Composite::Blackhat, suffix, T, ch)
#define OXV_MORPH_GRADIENT_EXPORT(suffix, T, code, ch) \
  OXV_MORPH_COMPOSITE_EXPORT(Gradient, Composite::Gradient, suffix, T, ch)
// Each line goes through the whole type table once, so a row added to the table gains all five
// composites together with its size function and Init.
OXV_MORPH_TYPE_FORMS(OXV_MORPH_OPEN_EXPORT)
OXV_MORPH_TYPE_FORMS(OXV_MORPH_CLOSE_EXPORT)
OXV_MORPH_TYPE_FORMS(OXV_MORPH_TOPHAT_EXPORT)
OXV_MORPH_TYPE_FORMS(OXV_MORPH_BLACKHAT_EXPORT)
OXV_MORPH_TYPE_FORMS(OXV_MORPH_GRADIENT_EXPORT)
#undef OXV_MORPH_OPEN_EXPORT
#undef OXV_MORPH_CLOSE_EXPORT
#undef OXV_MORPH_TOPHAT_EXPORT
#undef OXV_MORPH_BLACKHAT_EXPORT
#undef OXV_MORPH_GRADIENT_EXPORT
#undef OXV_MORPH_COMPOSITE_EXPORT
