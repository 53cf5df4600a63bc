// Flat dilation and erosion with 64-bit sizes: the driver, its entry table,
// the identity copy and the strip builder.
//
// dilateErodeDriver_L is the convention of morphDriverPieces (morph_driver.h)
// for 64-bit sizes: the same decisions, pieces and order as the 32-bit
// driver, with 64-bit steps, the region copy copyRegion_L, the border copies'
// _L forms, entries taking both size records by pointer, and the running
// region written into the caller's record as the strips cut it.  Its bodies
// are the 32-bit family's (morphBody takes 64-bit sizes already).
#pragma once
#include <cstdint>

#include "morphology/morph_engine.h"
#include "oxvcv.h"

namespace oxv::morph {

// One piece (as MorphEntryFn, with 64-bit steps and the sizes by pointer).
using MorphEntryFnL = void (*)(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                               const ImageSizeL* pRoi, const ImageSizeL* pMaskSize,
                               const uint8_t* pMask, uint32_t maskFlags, uint8_t* pBodyArea);

// MorphEntryTable_L: index op x 16 + type slot x 4 + channel slot, as the
// 32-bit table; the spare slots repeat their neighbours.
// The entries and the side form's choice, as MorphEntryTable (morph_engine.h).
struct MorphEntryTableL {
  MorphEntryFnL entries[32];
  MorphClampedSideSelect side = nullptr;
};
const MorphEntryTableL& morphEntryTable_L();

// The region copied unchanged, width x the pixel bytes of the entry index's
// form (1, 4, 3; 2; 4, 16, 12) per row; copyRegion_L's status.
StatusCode morphIdentityCopy_L(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                               int64_t width, int64_t height, int32_t entryIndex);

// The bordered copy of one block (srcW x srcH at pSrc) into a strip image of
// stripW x stripH pixels, `top` rows and `left` columns of border before the
// block, by kind (1 replicate, 3 mirror, else constant from pBorderValue) and
// BorderCopyForm.  Every strip of the driver and its whole-region copy go
// through it.
void buildBorderedStrip_L(const void* pSrc, int64_t srcStep, int64_t srcW, int64_t srcH,
                          void* pStrip, int64_t stripStep, int64_t stripW, int64_t stripH,
                          int64_t top, int64_t left, int32_t kind, int32_t form,
                          const void* pBorderValue);

// Checks of its own first: -232 for a region height or width or a mask
// height or width above 2^31 - 2, then -16 for a step above 2^31 - 2.  Then
// as dilateErodeBorderDriver; pRoiSize is the caller's copy of the region,
// overwritten with the remaining region as the strips are cut.
StatusCode dilateErodeDriver_L(const void* pSrc, int64_t srcStep, void* pDst, int64_t dstStep,
                               ImageSizeL* pRoiSize, const ImageSizeL* pMaskSize,
                               uint32_t borderType, const void* pBorderValue, uint8_t* pBuffer,
                               int32_t dataType, int32_t numChannels, int32_t op,
                               const uint8_t* pMask, const uint8_t* pMaskInfo);

// The same with another entry table and the flags given directly (tests).
StatusCode dilateErodeDriverWith_L(const MorphEntryTableL& table, const void* pSrc,
                                   int64_t srcStep, void* pDst, int64_t dstStep,
                                   ImageSizeL* pRoiSize, const ImageSizeL* pMaskSize,
                                   uint32_t borderType, const void* pBorderValue,
                                   uint8_t* pBuffer, int32_t dataType, int32_t numChannels,
                                   int32_t op, const uint8_t* pMask, uint32_t maskFlags);

}  // namespace oxv::morph
