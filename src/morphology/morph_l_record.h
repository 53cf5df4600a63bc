// Flat dilation and erosion with 64-bit sizes: the DilateErodeSpecL record,
// its two blocks, their sizes and the internal entry points of the three spec
// functions.
//
// The record lies in caller memory at any alignment and holds pointers into
// itself; every field is read and written through memcpy at its offset
// (loadField / storeField, morph_element.h).  Layout (byte offsets):
//
//   DilateErodeSpecL, 16 bytes, then the two blocks one behind the other:
//      0  maskInfo    pointer to the mask-info block, at spec + 16
//      8  kernelData  pointer to the kernel-data block, at maskInfo + the
//                     mask-info size (5 W' + 4) H' + 160
//
//   DilateErodeMaskInfoL (what the 8u/16u/16s/32f driver reads), a 160-byte
//   header, then the data area of MorphologyBorderSpec (morph_element.h):
//      0  maskCopy      u8*   the padded mask, at block + 160
//      8  paddedWidth   i64   W' = mw | 1
//     16  paddedHeight  i64   H' = mh | 1
//     24  anchorX       i32   mw >> 1
//     28  anchorY       i32   mh >> 1
//     32  listWidth     i64   W'
//     40  listHeight    i64   H'
//     48  columnLists   u16*  maskCopy + W' H'
//     56  rowRuns       i32   1 when every padded row holds at most one run
//     64  runPairs      u16*  columnLists + 2 H' (W' + 1)
//     72  flags         u32   MorphMaskFlags
//     76  cross         i32
//     80  pattern       i32
//     (84 .. 159 not written)
//     160 padded mask (H' rows of W' bytes, 0xFF / 0x00, the caller's mask in
//         the bottom-right corner), column lists, run pairs
//
//   DilateErodeKernelDataL (what the one-bit operations read), a 160-byte
//   header, three byte arrays, and the run decomposition in its last
//   kernel-data-size bytes:
//      0  maskBytes    u8*  block + 160: the caller's mask as given (mw mh bytes)
//      8  zeroMask     u8*  maskBytes + n: 0xFF where the mask byte is zero;
//                           null for an all-zero mask (n = align16(mw mh))
//     16  nonzeroMask  u8*  maskBytes + 2 n: 0xFF where it is nonzero; null
//                           for an all-zero mask
//     24  scratch0     u64  0
//     32  allZeroMask  u8*  maskBytes for an all-zero mask, else null
//     40  maskWidth    i64  mw
//     48  maskHeight   i64  mh
//     56  anchorX      i32  (mw - 1) >> 1      (0 for an all-zero mask)
//     60  anchorY      i32  (mh - 1) >> 1      (0)
//     64  reachRight   i32  mw - 1 - anchorX   (0)
//     68  reachBottom  i32  mh - 1 - anchorY   (0)
//     72  rowBytes     i64  (Init's region width + 15) & ~15   (0)
//     80  scratch1     u64  0
//     88  scratch2     u32  0
//     92  scratch3     u32  1
//     96  roiWidth     i64  Init's region width
//    104  scratch4     i64  -1
//    112  kind         u32  0 for a mask with a nonzero byte, 3 for none
//    (116 .. 159 not written)
//
//   Run decomposition, at kernel-block size - kernel-data size bytes into the
//   kernel-data block (it is written first; when it starts at the block's
//   start, the header and the arrays written after it lie over its first
//   bytes): six u32 arrays of mh entries (runRow, runStart, runLength,
//   runOffset, uniqueLength, uniqueOffset), then at align16(24 mh) the
//   descriptor:
//      0  boxWidth u32, 4 boxHeight u32, 8 boxAnchorX i32, 12 boxAnchorY i32,
//     16, 20 not written, 24 rowCount u32, 28 lengthCount u32,
//     32 rowTable, 40 lengthIndexTable, 48 lengthTable, 56 offsetTable
//        (u32* each), then from 64 the four u32 arrays in that order, no gaps.
//
// Sizes (64-bit; a size that cannot be formed is StatusSizeTooLarge):
//   mask-info size   (5 W' + 4) H' + 160
//   driver buffer    morphBufferSizeByType_L(region, (W', H'), type, ch)
//                    + align32(strip pixels x e x ch) + 64
//   kernel-data      align16(mw mh) + align16(24 mh) + 16 mh + 64
//                    + max(morphWorkBufferSize({rw, 1}, mask, 8u, 1),
//                          morphRowsBufferSize(rw, mask, mh, 8u, 1))
//   kernel-block     max(align16(4 (rw + mw)) x 2 mh + 16, kernel-data)
//   spec             mask-info + kernel-block + 16
//   work buffer      max(driver buffer, kernel-block)
#pragma once
#include <cstdint>

#include "morphology/morph_element.h"
#include "oxvcv.h"

namespace oxv::morph {

// ---- offsets --------------------------------------------------------------------
inline constexpr int64_t kDilateErodeSpecLHeaderBytes = 16;
inline constexpr int64_t kDilateErodeBlockHeaderBytes = 160;

struct DilateErodeSpecLOffsets {
  static constexpr int64_t maskInfo = 0, kernelData = 8;
};

struct DilateErodeMaskInfoLOffsets {
  static constexpr int64_t maskCopy = 0, paddedWidth = 8, paddedHeight = 16, anchorX = 24,
                           anchorY = 28, listWidth = 32, listHeight = 40, columnLists = 48,
                           rowRuns = 56, runPairs = 64, flags = 72, cross = 76, pattern = 80;
};

struct DilateErodeKernelDataLOffsets {
  static constexpr int64_t maskBytes = 0, zeroMask = 8, nonzeroMask = 16, scratch0 = 24,
                           allZeroMask = 32, maskWidth = 40, maskHeight = 48, anchorX = 56,
                           anchorY = 60, reachRight = 64, reachBottom = 68, rowBytes = 72,
                           scratch1 = 80, scratch2 = 88, scratch3 = 92, roiWidth = 96,
                           scratch4 = 104, kind = 112;
};

// Offsets within the run decomposition: the six working arrays are u32 [mh]
// at k x 4 mh (k = 0 .. 5); the descriptor at align16(24 mh).
struct DilateErodeRunDescriptorOffsets {
  static constexpr int64_t boxWidth = 0, boxHeight = 4, boxAnchorX = 8, boxAnchorY = 12,
                           rowCount = 24, lengthCount = 28, rowTable = 32,
                           lengthIndexTable = 40, lengthTable = 48, offsetTable = 56,
                           arrays = 64;
};

enum DilateErodeKernelKind : uint32_t { KernelKindMask = 0, KernelKindCopy = 3 };

// ---- field access ---------------------------------------------------------------
inline const uint8_t* specLMaskInfo(const DilateErodeSpecL* s) {
  return loadField<const uint8_t*>(s, DilateErodeSpecLOffsets::maskInfo);
}
inline const uint8_t* specLKernelData(const DilateErodeSpecL* s) {
  return loadField<const uint8_t*>(s, DilateErodeSpecLOffsets::kernelData);
}
inline const uint8_t* maskInfoLMaskCopy(const uint8_t* info) {
  return loadField<const uint8_t*>(info, DilateErodeMaskInfoLOffsets::maskCopy);
}
inline int64_t maskInfoLPaddedWidth(const uint8_t* info) {
  return loadField<int64_t>(info, DilateErodeMaskInfoLOffsets::paddedWidth);
}
inline int64_t maskInfoLPaddedHeight(const uint8_t* info) {
  return loadField<int64_t>(info, DilateErodeMaskInfoLOffsets::paddedHeight);
}
inline uint32_t maskInfoLFlags(const uint8_t* info) {
  return loadField<uint32_t>(info, DilateErodeMaskInfoLOffsets::flags);
}

// ---- sizes ------------------------------------------------------------------------
// (5 W' + 4) H' + 160, checked.
StatusCode dilateErodeMaskInfoSize_L(const ImageSizeL* maskSize, int64_t* pSize);

// The kernel-data size: -232 where the row-buffer formulas refuse (a size
// above 2^31 - 1); the arguments are positive and at most 2^31 - 1.
StatusCode dilateErodeKernelDataSize_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                       int64_t* pSize);

// The kernel-block size: -6 for a region or mask extent that is not positive
// as a 32-bit value, -232 as above.
StatusCode dilateErodeKernelBlockSize_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                        int64_t* pSize);

// The mask-info size and the driver buffer size into whichever pointer is not
// null; checks nothing (sizes saturate at INT64_MAX where they cannot be formed).
StatusCode dilateErodeSpecPartSizes_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                      int32_t dataType, int32_t numChannels,
                                      int64_t* pMaskInfoSize, int64_t* pDriverBufferSize);

// 16 e + align32(mW ch e) + align32(W ch e) x mH (mask given padded),
// saturating; checks nothing.
uint64_t morphBufferSizeByType_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                 int32_t dataType, int32_t numChannels);

// ---- the three spec functions (the bodies of the Erode and Dilate exports) ---------
//   buffer size: -8 null pBufferSize, roiSize or maskSize; -232 region width, then height above
//     2^31 - 1; -6 region, then mask extents below 1; -232 mask extent above
//     2^31 - 1; -33 mask wider than 65535; -59 dataType not 0, 1, 5, 7, 13;
//     -47 channels not 1, 3, 4; then the sizes (-232 where they cannot be formed).
//   spec size: -8 (null pSpecSize, roiSize or maskSize), -232, -6, -232 mask,
//     -33, then the sizes.
//   Init: -8 null pMask, pSpec, roiSize or maskSize; -6; -232 region; -232 mask; -33; -232
//     sizes; then the record.
StatusCode erodeBufferSizeCore_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                 int32_t dataType, int32_t numChannels, int64_t* pBufferSize);
StatusCode erodeSpecSizeCore_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                               int64_t* pSpecSize);
StatusCode erodeInitCore_L(const ImageSizeL* roiSize, const uint8_t* pMask,
                           const ImageSizeL* maskSize, DilateErodeSpecL* pSpec);

// Whether the record at pSpec is one Init wrote there: both block pointers
// where Init puts them for a record at this address, the mask-info block's
// sizes, pointers, anchors and analysis as its writer stores them
// (morphMaskAnalysisIntact), its column lists and run pairs inside the copy
// (morphMaskDataIntact), and the kernel-data fields the one-bit runs read
// (mask sizes agreeing with the padded ones, the three array pointers, the
// anchors and reaches derived from the sizes, a kind Init writes).  On success
// *pSpecSize (when not null) is the record's size for Init's region width.
bool dilateErodeSpecLIntact(const DilateErodeSpecL* pSpec, int64_t* pSpecSize = nullptr);

// The two block builders (no checks; the sizes are valid).  The kernel-data
// builder writes the decomposition at `decomposition` (inside the block),
// then the header and the arrays.
void buildDilateErodeMaskInfo_L(const uint8_t* pMask, const ImageSizeL* maskSize,
                                uint8_t* block);
void buildDilateErodeKernelData_L(int64_t roiWidth, const uint8_t* pMask,
                                  const ImageSizeL* maskSize, int32_t anchorX, int32_t anchorY,
                                  uint8_t* block, uint8_t* decomposition);

}  // namespace oxv::morph
