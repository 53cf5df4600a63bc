// Flat morphology: the exported size queries, Init and the dilation and
// erosion functions with border.
#include "morphology/morph_core.h"
#include "morphology/morph_member.h"

using namespace oxv;
using namespace oxv::morph;

// ---- size queries and Init -------------------------------------------------------
#define OXV_MORPHOLOGY_GET_SIZE(suffix, T, code, channels)                                  \
  extern "C" OXV_API StatusCode oxviMorphologyBorderGetSize_##suffix(                       \
      ImageSize roiSize, ImageSize maskSize, int32_t* pSpecSize, int32_t* pBufferSize) {    \
    return morphologyBorderGetSize(roiSize, maskSize, code, channels, pSpecSize, pBufferSize); \
  }
// Each row of the type list becomes one exported query that differs only in the type code and
// channel count it passes on; the element type T is not used in the expansion. The spec formula
// takes the mask size alone, so a 4x4 mask, padded to 5x5, needs (5 * 5 + 4) * 5 + 136 = 281 bytes
// for every type, while the buffer size also depends on the region, type and channels.
OXV_MORPH_TYPE_FORMS(OXV_MORPHOLOGY_GET_SIZE)
#undef OXV_MORPHOLOGY_GET_SIZE

// A spec does not depend on the element type: the eight Init names are one
// function.
extern "C" OXV_API StatusCode oxviMorphologyBorderInit_8u_C1R(ImageSize roiSize,
                                                              const uint8_t* pMask,
                                                              ImageSize maskSize,
                                                              MorphologyBorderSpec* pSpec,
                                                              uint8_t* pBuffer) {
  // The record keeps absolute addresses into its own variable data, so Init has to run at the
  // address where the record will be used; a byte copy elsewhere still points into the old one.
  // With padSide 0 a mask 4 wide becomes 5 wide with a zero column 0, its own columns at 1 to 4
  // and the anchor at 4 >> 1 = 2.
  return morphologyBorderInit(roiSize, pMask, maskSize, pSpec, pBuffer);
}
// An alias adds a second symbol at the same address, not a wrapper. The target must be defined in
// this translation unit, and its extern "C" linkage is what lets the plain name in the string
// match the symbol.
#define OXV_MORPHOLOGY_INIT_ALIAS(suffix, code, channels)                                    \
  extern "C" OXV_API StatusCode oxviMorphologyBorderInit_##suffix(                           \
      ImageSize, const uint8_t*, ImageSize, MorphologyBorderSpec*, uint8_t*)                 \
      __attribute__((alias("oxviMorphologyBorderInit_8u_C1R")));
// The last two arguments stay empty because the expansion ignores them. 8u_C1R has no row, being
// the alias target itself. These rows are kept by hand: a form added to OXV_MORPH_TYPE_FORMS gains
// its size query automatically but needs its own row here.
OXV_MORPHOLOGY_INIT_ALIAS(8u_C3R, , )
OXV_MORPHOLOGY_INIT_ALIAS(8u_C4R, , )
OXV_MORPHOLOGY_INIT_ALIAS(16u_C1R, , )
OXV_MORPHOLOGY_INIT_ALIAS(16s_C1R, , )
OXV_MORPHOLOGY_INIT_ALIAS(32f_C1R, , )
OXV_MORPHOLOGY_INIT_ALIAS(32f_C3R, , )
OXV_MORPHOLOGY_INIT_ALIAS(32f_C4R, , )
#undef OXV_MORPHOLOGY_INIT_ALIAS

// ---- dilation and erosion with border -----------------------------------------------
// One row per exported member: (operation name, MorphOp, suffix, element type,
// channels).  The member's type code, default border value, step-multiple
// test and border-word form follow from these (morph_member.h).
#define OXV_MORPHOLOGY_BORDER_MEMBERS(X)           \
  X(Dilate, MorphOpDilate, 8u_C1R, uint8_t, 1)     \
  X(Dilate, MorphOpDilate, 8u_C3R, uint8_t, 3)     \
  X(Dilate, MorphOpDilate, 8u_C4R, uint8_t, 4)     \
  X(Dilate, MorphOpDilate, 16u_C1R, uint16_t, 1)   \
  X(Dilate, MorphOpDilate, 16s_C1R, int16_t, 1)    \
  X(Dilate, MorphOpDilate, 32f_C1R, float, 1)      \
  X(Dilate, MorphOpDilate, 32f_C3R, float, 3)      \
  X(Dilate, MorphOpDilate, 32f_C4R, float, 4)      \
  X(Erode, MorphOpErode, 8u_C1R, uint8_t, 1)       \
  X(Erode, MorphOpErode, 8u_C3R, uint8_t, 3)       \
  X(Erode, MorphOpErode, 8u_C4R, uint8_t, 4)       \
  X(Erode, MorphOpErode, 16u_C1R, uint16_t, 1)     \
  X(Erode, MorphOpErode, 16s_C1R, int16_t, 1)      \
  X(Erode, MorphOpErode, 32f_C1R, float, 1)        \
  X(Erode, MorphOpErode, 32f_C3R, float, 3)        \
  X(Erode, MorphOpErode, 32f_C4R, float, 4)

#define OXV_MORPHOLOGY_BORDER_EXPORT(name, Op, suffix, T, ch)                                 \
  extern "C" OXV_API StatusCode oxvi##name##Border_##suffix(                                  \
      const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep, ImageSize roiSize,            \
      BorderType borderType, PixelValueArg<T, ch> borderValue,                                \
      const MorphologyBorderSpec* pSpec, uint8_t* pBuffer) {                                  \
    return morphBorderMember<T, ch, Op>(pSrc, srcStep, pDst, dstStep, roiSize,                \
                                        static_cast<uint32_t>(borderType),                    \
                                        morphValuePointer<T, ch>(borderValue), pSpec, pBuffer); \
  }
OXV_MORPHOLOGY_BORDER_MEMBERS(OXV_MORPHOLOGY_BORDER_EXPORT)
#undef OXV_MORPHOLOGY_BORDER_EXPORT
