// Flat morphology engine: the dilation and erosion driver with border (32-bit
// sizes), its tables and entries, and the bodies that run one piece.
//
// A call travels:
//
//   export  oxviDilateBorder_<t>, oxviErodeBorder_<t>   (morph_exports.cpp)
//           checks, border word and value, then
//   driver  dilateErodeBorderDriver                    (morph_driver.cpp, the
//           32-bit convention of morphDriverPieces in morph_driver.h)
//           plain copy for a 1x1 or empty mask; else pieces: the whole region
//           on the source when no side needs a border, border strips copied
//           into the work buffer plus the centre on the source when the mask
//           is smaller than the region, else one bordered copy of the region;
//           each piece goes to
//   entry   MorphEntryTable[op x 16 + type slot x 4 + channel slot]
//           (morph_entries.cpp), which widens the steps and calls
//   body    morphBody<T, Op>                           (morph_body.h)
//           arbitrary-mask kernel, full 3x3 kernel, or row and column passes
//           through MorphRowRing
//   kernels MorphKernels<T, Op>                        (8u: morph_kernels_8u.h)
//
// Adding an element type (16s, 16u, 32f): define MorphKernels<T, Op> for it
// (the roles of morph_body.h), set its entry slots in morph_entries.cpp to
// morphEntry<T, channels, Op>, and add its rows to the export table of
// morph_exports.cpp; the checks (morph_member.h), the driver, the border
// strips and the plain copies serve every type already.  A driver with
// 64-bit sizes is another convention of morphDriverPieces (morph_driver.h)
// over the same bodies (morphBody takes 64-bit sizes).
//
// MorphWorkBuffer, as the driver lays it: the buffer rounded up to 32 bytes
// (A), then MorphBodyArea of morphBorderBufferSizeByType bytes (the ring of the
// bodies at its start), then MorphStripArea, where each bordered strip is
// built in turn (rows bpp x strip width apart, no gap).
//
// All sizes, steps and offsets are formed in 64 bits.  The exports guarantee
// what the driver relies on: pointers, sizes of at least 1, steps covering
// their rows, accepted border words (kinds 1, 3, 6 or exactly 0xF0), a work
// buffer of the reported size (at most 2^31 - 1 bytes, so every strip's sizes
// fit the 32-bit copies), and planes that do not overlap.
#pragma once
#include <cstdint>

#include "morphology/morph_element.h"
#include "oxvcv.h"

namespace oxv::morph {

// ---- slots and indices ----------------------------------------------------------
// MorphTypeSlot: 0 for 8u (every code but 5, 7, 13), 1 for 16s, 2 for 16u, 3 for 32f.
constexpr int32_t morphTypeSlot(int32_t dataType) {
  return dataType == DataType16s ? 1 : dataType == DataType16u ? 2 : dataType == DataType32f ? 3 : 0;
}
// MorphChannelSlot: 0 for one channel, 1 for four, 2 for three.
constexpr int32_t morphChannelSlot(int32_t channels) {
  return channels == 4 ? 1 : channels == 3 ? 2 : 0;
}
constexpr int32_t morphEntryIndex(int32_t op, int32_t dataType, int32_t channels) {
  return op * 16 + morphTypeSlot(dataType) * 4 + morphChannelSlot(channels);
}
// BorderCopyForm: 3 x (8u 0, 16-bit 1, 32f 2) + (C1 0, C3 1, C4 2).
constexpr int32_t morphBorderCopyForm(int32_t dataType, int32_t channels) {
  const int32_t group = morphElementSize(dataType) == 1 ? 0 : morphElementSize(dataType) == 2 ? 1 : 2;
  return 3 * group + (channels == 3 ? 1 : channels == 4 ? 2 : 0);
}

// ---- entries --------------------------------------------------------------------
// One piece: pSrc at the piece's first pixel (in the source or in a strip),
// readable (mW - 1) / 2 pixels and (mH - 1) / 2 rows around it; writes exactly
// the piece of the destination; may use the body area as scratch.
using MorphEntryFn = void (*)(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,
                              ImageSize roi, ImageSize maskSize, const uint8_t* pMask,
                              uint32_t maskFlags, uint8_t* pBodyArea);

// The left or right side piece of a full rectangle (the narrow form: the
// mask's reach, pw columns from x0 = 0 or ending at W, of a region W wide
// with mW < W), every window row in memory, straight from the source: with
// a replicated border the columns beyond the region hold the region's end
// pixel, which every window of the piece holds too, and with a mirrored one
// of odd width (the same reach on both sides) pixels the window holds as
// well; so the window clamped to the region's columns gives the same
// maximum and minimum, and a constant border adds its value (every window
// of a side piece reaches beyond the region).  top: column 0 of the piece's
// first window row (rows top + r srcStep, r < h + mH - 1, read over the
// columns its windows reach within [0, W)); dst: column 0 of the piece's
// first destination row; steps in bytes; value: the border value per
// channel (constant border) or null.
using MorphClampedSideFn = void (*)(const uint8_t* top, int64_t srcStep, uint8_t* dst,
                                    int64_t dstStep, int64_t W, int64_t x0, int64_t pw,
                                    int64_t h, int64_t mW, int64_t mH, int32_t ch,
                                    const void* value);
// The side form of a call, or null: full rectangles of 8u, 16u and 16s with
// a replicated or constant border, or a mirrored one of odd width, whose
// row values fit the form's block (morph_entries.cpp).  32f keeps the
// bordered strips (its comparison order decides NaNs and zeros).
MorphClampedSideFn morphClampedSideFn(int32_t op, int32_t dataType, int32_t channels,
                                      int32_t kind, int64_t mW, int64_t mH, uint32_t maskFlags);
using MorphClampedSideSelect = MorphClampedSideFn (*)(int32_t op, int32_t dataType,
                                                      int32_t channels, int32_t kind, int64_t mW,
                                                      int64_t mH, uint32_t maskFlags);

// The entries, and the side form's choice that goes with them (null: the
// side pieces always take bordered strips through the entries).  32 entries,
// index op x 16 + type slot x 4 + channel slot; slot 3 of each group of four
// repeats slot 2 and is never selected.  A null entry belongs to a type whose
// kernels are not built.
struct MorphEntryTable {
  MorphEntryFn entries[32];
  MorphClampedSideSelect side = nullptr;
};
const MorphEntryTable& morphEntryTable();

// MorphPlainCopyTable: index type slot x 4 + channel slot (the op is not part
// of it); 8u C4 copies its 4-byte pixels with the 32f C1 copy.
using MorphPlainCopyFn = StatusCode (*)(const void* pSrc, int32_t srcStep, void* pDst,
                                        int32_t dstStep, ImageSize roiSize);
MorphPlainCopyFn morphPlainCopy(int32_t index);

// The named entries (steps widened, channel count added).
#define OXV_MORPH_ENTRY_DECL(op, suffix)                                                   \
  void op##Entry_##suffix(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, \
                          ImageSize roi, ImageSize maskSize, const uint8_t* pMask,        \
                          uint32_t maskFlags, uint8_t* pBodyArea);
OXV_MORPH_ENTRY_DECL(dilate, 8u_C1R)
OXV_MORPH_ENTRY_DECL(dilate, 8u_C3R)
OXV_MORPH_ENTRY_DECL(dilate, 8u_C4R)
OXV_MORPH_ENTRY_DECL(erode, 8u_C1R)
OXV_MORPH_ENTRY_DECL(erode, 8u_C3R)
OXV_MORPH_ENTRY_DECL(erode, 8u_C4R)
#undef OXV_MORPH_ENTRY_DECL

// ---- bodies ---------------------------------------------------------------------
// One flat dilation or erosion of a piece (steps in bytes, channels 1, 3, 4).
void dilateBody_8u(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                   ImageSize roi, ImageSize maskSize, int32_t channels, const uint8_t* pMask,
                   uint32_t maskFlags, uint8_t* pBodyArea);
void erodeBody_8u(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                  ImageSize roi, ImageSize maskSize, int32_t channels, const uint8_t* pMask,
                  uint32_t maskFlags, uint8_t* pBodyArea);

// ---- the driver -----------------------------------------------------------------
// Writes to every destination pixel, channel by channel, the maximum (op 0)
// or minimum (op 1) of the source under the selected elements of the padded
// mask (maskSize {W1, H1}, pMask its W1 x H1 bytes followed by the lists and
// pairs) placed with its centre on the pixel.  borderType: kind 1, 3 or 6 in
// bits 0..3 (6 reads one value per channel at pBorderValue) and the in-memory
// flags in bits 4..7; higher bits are ignored; or exactly 0xF0.  Reads only
// the MorphMaskFlags of pSpec.  Returns the copy's status on the plain-copy
// path, else StatusNoError.
StatusCode dilateErodeBorderDriver(const void* pSrc, int32_t srcStep, void* pDst,
                                   int32_t dstStep, ImageSize roiSize, ImageSize maskSize,
                                   uint32_t borderType, const void* pBorderValue,
                                   uint8_t* pBuffer, int32_t dataType, int32_t numChannels,
                                   int32_t op, const uint8_t* pMask,
                                   const MorphologyBorderSpec* pSpec);

// The same with another entry table (tests, and types whose entries are not
// in the library's table yet) and the flags given directly.
StatusCode dilateErodeBorderDriverWith(const MorphEntryTable& table, const void* pSrc,
                                       int32_t srcStep, void* pDst, int32_t dstStep,
                                       ImageSize roiSize, ImageSize maskSize,
                                       uint32_t borderType, const void* pBorderValue,
                                       uint8_t* pBuffer, int32_t dataType, int32_t numChannels,
                                       int32_t op, const uint8_t* pMask, uint32_t maskFlags);

// The side flags the driver works with: borderType & 0xF0, plus the sides the
// mask does not reach (0x40 | 0x80 for a width of 1, 0x40 for 2; 0x10 | 0x20
// for a height of 1, 0x10 for 2).
constexpr uint32_t morphSideFlags(uint32_t borderType, ImageSize maskSize) {
  uint32_t sides = borderType & 0xF0u;
  if (maskSize.width == 1) sides |= 0xC0u;
  if (maskSize.width == 2) sides |= 0x40u;
  if (maskSize.height == 1) sides |= 0x30u;
  if (maskSize.height == 2) sides |= 0x10u;
  return sides;
}

}  // namespace oxv::morph
