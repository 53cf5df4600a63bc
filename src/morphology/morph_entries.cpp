// Flat morphology: the entry table, the plain-copy table, the entries and the
// 8u bodies.
#include "border/border.h"
#include "morphology/morph_body.h"
#include "morphology/morph_engine.h"
#include "morphology/morph_kernels_16.h"
#include "morphology/morph_kernels_32f.h"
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
// Index op x 16 + type slot x 4 + channel slot.  The 16-bit bodies are their
// own entries (one channel: slots 1 to 3 of their groups are never
// selected); the 8u and 32f entries add the channel count of their slot.
const MorphEntryTable& morphEntryTable() {
  static constexpr MorphEntryTable kTable{{
      // dilation: 8u C1, C4, C3, spare
      dilateEntry_8u_C1R, dilateEntry_8u_C4R, dilateEntry_8u_C3R, dilateEntry_8u_C3R,
      // 16s C1
      dilateBody_16s, nullptr, nullptr, nullptr,
      // 16u C1
      dilateBody_16u, nullptr, nullptr, nullptr,
      // 32f C1, C4, C3, spare
      dilateEntry_32f_C1R, dilateEntry_32f_C4R, dilateEntry_32f_C3R, dilateEntry_32f_C3R,
      // erosion
      erodeEntry_8u_C1R, erodeEntry_8u_C4R, erodeEntry_8u_C3R, erodeEntry_8u_C3R,
      erodeBody_16s, nullptr, nullptr, nullptr,
      erodeBody_16u, nullptr, nullptr, nullptr,
      erodeEntry_32f_C1R, erodeEntry_32f_C4R, erodeEntry_32f_C3R, erodeEntry_32f_C3R,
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
