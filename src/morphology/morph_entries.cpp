// Flat morphology: the entry table, the plain-copy table, the entries and the
// 8u bodies.
#include "border/border.h"
#include "morphology/morph_body.h"
#include "morphology/morph_engine.h"
#include "morphology/morph_kernels_8u.h"

namespace oxv::morph {

// ---- bodies -----------------------------------------------------------------------
void dilateBody_8u(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                   ImageSize roi, ImageSize maskSize, int32_t channels, const uint8_t* pMask,
                   uint32_t maskFlags, uint8_t* pBodyArea) {
  morphBody<uint8_t, MorphOpDilate>(pSrc, srcStep, pDst, dstStep, roi.width, roi.height,
                                    maskSize.width, maskSize.height, channels, pMask, maskFlags,
                                    pBodyArea);
}
void erodeBody_8u(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                  ImageSize roi, ImageSize maskSize, int32_t channels, const uint8_t* pMask,
                  uint32_t maskFlags, uint8_t* pBodyArea) {
  morphBody<uint8_t, MorphOpErode>(pSrc, srcStep, pDst, dstStep, roi.width, roi.height,
                                   maskSize.width, maskSize.height, channels, pMask, maskFlags,
                                   pBodyArea);
}

// ---- entries: widen the steps, add the channel count ----------------------------------
#define OXV_MORPH_ENTRY_DEF(op, suffix, ch)                                                    \
  void op##Entry_##suffix(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,    \
                          ImageSize roi, ImageSize maskSize, const uint8_t* pMask,           \
                          uint32_t maskFlags, uint8_t* pBodyArea) {                          \
    op##Body_8u(static_cast<const uint8_t*>(pSrc), srcStep, static_cast<uint8_t*>(pDst),     \
                dstStep, roi, maskSize, ch, pMask, maskFlags, pBodyArea);                    \
  }
OXV_MORPH_ENTRY_DEF(dilate, 8u_C1R, 1)
OXV_MORPH_ENTRY_DEF(dilate, 8u_C3R, 3)
OXV_MORPH_ENTRY_DEF(dilate, 8u_C4R, 4)
OXV_MORPH_ENTRY_DEF(erode, 8u_C1R, 1)
OXV_MORPH_ENTRY_DEF(erode, 8u_C3R, 3)
OXV_MORPH_ENTRY_DEF(erode, 8u_C4R, 4)
#undef OXV_MORPH_ENTRY_DEF

// ---- tables ---------------------------------------------------------------------------
// Index op x 16 + type slot x 4 + channel slot.  The 16s, 16u and 32f slots
// stay empty until their kernels are built (their exports do not exist yet);
// a type's entry is morphEntry<T, channels, Op> of morph_body.h's body, or a
// named entry like the 8u ones.
const MorphEntryTable& morphEntryTable() {
  static constexpr MorphEntryTable kTable{{
      // dilation: 8u C1, C4, C3, spare
      dilateEntry_8u_C1R, dilateEntry_8u_C4R, dilateEntry_8u_C3R, dilateEntry_8u_C3R,
      // 16s C1
      nullptr, nullptr, nullptr, nullptr,
      // 16u C1
      nullptr, nullptr, nullptr, nullptr,
      // 32f C1, C4, C3, spare
      nullptr, nullptr, nullptr, nullptr,
      // erosion
      erodeEntry_8u_C1R, erodeEntry_8u_C4R, erodeEntry_8u_C3R, erodeEntry_8u_C3R,
      nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr,
  }};
  return kTable;
}

MorphPlainCopyFn morphPlainCopy(int32_t index) {
  static constexpr MorphPlainCopyFn kTable[16] = {
      copyRegion_8u_C1R,  copyRegion_32f_C1R, copyRegion_8u_C3R,  copyRegion_8u_C3R,   // 8u
      copyRegion_16u_C1R, nullptr,            nullptr,            nullptr,             // 16s
      copyRegion_16u_C1R, nullptr,            nullptr,            nullptr,             // 16u
      copyRegion_32f_C1R, copyRegion_32f_C4R, copyRegion_32f_C3R, copyRegion_32f_C3R,  // 32f
  };
  return kTable[index];
}

}  // namespace oxv::morph
