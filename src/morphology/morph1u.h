// One-bit morphology: the records, the kernels and the driver behind the
// one-bit dilation and erosion exports.
//
// One-bit rows are a byte pointer and a bit offset 0 to 7: pixel x lies in
// byte (offset + x) >> 3 (floor, x may be negative) at bit (offset + x) & 7,
// the least significant bit first.  The exports split larger offsets into a
// byte advance and the remainder before any function here sees them.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::morph1u {

// ---- records ----------------------------------------------------------------------
inline constexpr uint32_t kKindMask = 0;  // the mask has a set element
inline constexpr uint32_t kKindCopy = 3;  // all-zero mask: the region is copied

// Byte offsets of MorphologyBorder1uSpec; the record lies at any address.
struct Spec1uOffsets {
  static constexpr int64_t maskBytes = 0, clearFlags = 8, setFlags = 16, reserved24 = 24,
                           reservedPointer = 32, maskWidth = 40, maskHeight = 44, anchorX = 48,
                           anchorY = 52, rightReach = 56, bottomReach = 60, rowStride = 64,
                           reserved68 = 68, reserved72 = 72, reserved76 = 76, roiWidth = 80,
                           reserved84 = 84, kind = 88, header = 144;
};

// Byte offsets of MorphAdv1uSpec.
struct Adv1uOffsets {
  static constexpr int64_t first = 0, second = 8, intermediate = 16, intermediateBytes = 24,
                           passOffset = 28, reflected = 32, mode = 40, inner = 64;
};

// What the kernels read of a one-bit spec or of a kernel-data block, in one
// width: the mask bytes as given and its 0x00/0xFF flags, sizes, anchor and
// reaches.
struct Mask1u {
  const uint8_t* maskBytes;
  const uint8_t* clearFlags;  // 0xFF where the mask byte is zero
  const uint8_t* setFlags;    // 0xFF where the mask byte is nonzero
  int64_t width, height;
  int64_t anchorX, anchorY, rightReach, bottomReach;
  uint32_t kind;
};

Mask1u readSpec(const MorphologyBorder1uSpec* spec);
// The kernel-data block of a DilateErodeSpecL (morph_l_record.h).
Mask1u readKernelDataL(const uint8_t* block);

// 64-bit spec and buffer sizes of one one-bit dilation for a region of width
// `roiWidth` and a mask; -232 when one exceeds 2^31 - 1.  No other checks.
struct Sizes1u {
  int64_t spec, buffer;
};
StatusCode borderSizes(int64_t roiWidth, ImageSize maskSize, Sizes1u* out);
StatusCode advSizes(ImageSize roiSize, ImageSize maskSize, Sizes1u* out);

// The fill step: writes the record for `roiWidth` from the mask with the anchor
// as given (inside the mask).  No checks of its own; always StatusNoError.
StatusCode morphologyBorderSpecInit_1u(int32_t roiWidth, const uint8_t* pMask, ImageSize maskSize,
                                       ImagePoint anchor, MorphologyBorder1uSpec* pSpec,
                                       uint8_t* pBuffer);

void widenImageSize(ImageSizeL* out, ImageSize size);

// ---- bit runs ---------------------------------------------------------------------
// Bit p of the row at `row` (p may be negative).
inline bool bitAt(const uint8_t* row, int64_t p) { return (row[p >> 3] >> (p & 7)) & 1; }
// Sets or clears bits p .. p + n - 1 of `row`.
void fillBits(uint8_t* row, int64_t p, int64_t n, bool value);
// Copies n pixels from bit sp of `src` to bit dp of `dst` (either may be
// negative): reads exactly the bytes holding the source pixels, writes only
// the destination bits.
void copyBits(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, int64_t n);

// The whole-region copy of an all-zero mask.  Offsets 0 to 7; the _L form
// reduces larger offsets itself.
void copyRegion_1u_C1R(const uint8_t* pSrc, int64_t srcStep, uint32_t srcBitOffset, uint8_t* pDst,
                       int64_t dstStep, uint32_t dstBitOffset, int64_t width, int64_t height);
void copyRegion_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint32_t srcBitOffset,
                         uint8_t* pDst, int64_t dstStep, uint32_t dstBitOffset, int64_t width,
                         int64_t height);

// ---- border copies ------------------------------------------------------------------
// Fills buffer rows 0 .. H - 1 (W pixels from bit 0, dstStep bytes apart) with
// source rows -top .. H - top - 1 and pixels -left .. W - left - 1 extended by
// the border: a flagged side reads memory, the others replicate the nearest
// copied pixel (kind 1) or hold the border bit (kind 6; value nonzero = 1).
// copyBorder_1u_C1R ignores the in-memory flags.  One implementation.
void copyBorder_1u_C1R(const uint8_t* pSrc, int64_t srcStep, uint32_t srcBitOffset,
                       const ImageSizeL* pSrcRoiSize, uint8_t* pDst, int64_t dstStep,
                       const ImageSizeL* pDstRoiSize, int32_t borderType, uint8_t borderValue,
                       int64_t topBorderHeight, int64_t leftBorderWidth);
void copyBorderInMem_1u_C1R(const uint8_t* pSrc, int64_t srcStep, uint32_t srcBitOffset,
                            const ImageSizeL* pSrcRoiSize, uint8_t* pDst, int64_t dstStep,
                            const ImageSizeL* pDstRoiSize, int32_t borderType,
                            uint8_t borderValue, int64_t topBorderHeight,
                            int64_t leftBorderWidth);
// The same function under the name the 64-bit cores use.
inline constexpr auto* copyBorderInMem_1u_C1R_L = &copyBorderInMem_1u_C1R;

// ---- row kernels ----------------------------------------------------------------
// One destination segment of `width` pixels from maskHeight source rows:
// pixel x is the OR (dilation, flags = set flags) or the AND (erosion, flags =
// clear flags) over the set elements (r, c) of source pixel x + c of row r.
// Reads only the bytes of source pixels 0 .. width + maskWidth - 2.
void dilateRow_1u_C1R(const uint8_t* src, int64_t srcStep, uint32_t srcBitOffset, uint8_t* dst,
                      uint32_t dstBitOffset, int64_t width, const uint8_t* maskFlags,
                      int64_t maskWidth, int64_t maskHeight);
void erodeRow_1u_C1R(const uint8_t* src, int64_t srcStep, uint32_t srcBitOffset, uint8_t* dst,
                     uint32_t dstBitOffset, int64_t width, const uint8_t* maskFlags,
                     int64_t maskWidth, int64_t maskHeight);

// ---- separable passes -------------------------------------------------------------
// A mask as runs of set elements along its rows: equal rows share one pattern.
// Run k pixels long from column c is covered by two windows of 2^j pixels
// (2^j <= k < 2^(j+1)) at columns `first` = c and `second` = c + k - 2^j
// (negative when k = 2^j and one window covers it).
struct RowRuns {
  static constexpr int64_t kMaxRows = 512, kMaxPatterns = 64, kMaxRuns = 512;
  struct Run {
    int32_t first, second, level;
  };
  int64_t rows = 0, patterns = 0, levels = 0;  // levels: largest j + 1
  int32_t row[kMaxRows], pattern[kMaxRows];     // mask rows with a set element
  int32_t runBegin[kMaxPatterns + 1];           // runs of pattern p: runBegin[p] ..
  Run run[kMaxRuns];
};
// False when the mask exceeds the limits above.
bool buildRowRuns(const Mask1u& m, RowRuns* out);

// One dilation or erosion on checked arguments (offsets 0 to 7, border
// normalised) by a row pass and a column pass over the bordered rows.
struct PassCall {
  const uint8_t* src;
  int64_t srcStep;
  uint32_t sb;
  uint8_t* dst;
  int64_t dstStep;
  uint32_t db;
  int64_t width, height;
  uint32_t borderType;
  uint8_t borderValue;
  const Mask1u* mask;
  const RowRuns* runs;
};

namespace plain {
void rowKernel(bool dilate, const uint8_t* src, int64_t srcStep, uint32_t sb, uint8_t* dst,
               uint32_t db, int64_t width, const uint8_t* flags, int64_t mW, int64_t mH);
}  // namespace plain
namespace vec {
// Whole destination bytes only: `bytes` bytes at dst, pixel 0 of the first at
// source bit sp of src.  Defined where the processor has vector kernels.
void rowBytes(bool dilate, const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst,
              int64_t bytes, const uint8_t* flags, int64_t mW, int64_t mH);
// The separable passes; false (nothing written) when the ring of pattern
// rows does not fit the tile at one vector of width.
bool passes(bool dilate, const PassCall& call);
}  // namespace vec

// ---- edge columns ---------------------------------------------------------------
// Destination pixels 0 .. anchorX - 1 and width - rightReach .. width - 1 of
// rows anchorY .. anchorY + rows - 1, each from source rows i .. i + mH - 1,
// the pixels beyond the region taken by the border (borderType normalised:
// kind 1 or 6, or exactly 0xF0).  Preconditions: mask width <= width.
template <bool kDilate, bool kInMem>
void edgeColumns(const uint8_t* src, int64_t srcStep, uint32_t sb, uint8_t* dst, int64_t dstStep,
                 uint32_t db, int64_t width, const Mask1u& m, int64_t rows, uint32_t borderType,
                 uint8_t borderValue);

// Pixels x0 .. x0 + n - 1 (0 <= x0, x0 + n <= width) of the same rows, by the
// same rules: the edge columns are its two ranges, and the driver widens them
// to the destination's byte boundaries.
template <bool kDilate, bool kInMem>
void edgePixels(const uint8_t* src, int64_t srcStep, uint32_t sb, uint8_t* dst, int64_t dstStep,
                uint32_t db, int64_t width, int64_t x0, int64_t n, const Mask1u& m, int64_t rows,
                uint32_t borderType, uint8_t borderValue);

void dilateEdgeColumns_1u_C1R(const uint8_t* src, int32_t srcStep, uint32_t srcBitOffset,
                              uint8_t* dst, int32_t dstStep, uint32_t dstBitOffset,
                              ImageSize roiSize, const MorphologyBorder1uSpec* spec, int32_t rows,
                              uint32_t borderType, uint8_t borderValue);
void dilateEdgeColumnsInMem_1u_C1R(const uint8_t* src, int32_t srcStep, uint32_t srcBitOffset,
                                   uint8_t* dst, int32_t dstStep, uint32_t dstBitOffset,
                                   ImageSize roiSize, const MorphologyBorder1uSpec* spec,
                                   int32_t rows, uint32_t borderType, uint8_t borderValue);
void erodeEdgeColumns_1u_C1R(const uint8_t* src, int32_t srcStep, uint32_t srcBitOffset,
                             uint8_t* dst, int32_t dstStep, uint32_t dstBitOffset,
                             ImageSize roiSize, const MorphologyBorder1uSpec* spec, int32_t rows,
                             uint32_t borderType, uint8_t borderValue);
void erodeEdgeColumnsInMem_1u_C1R(const uint8_t* src, int32_t srcStep, uint32_t srcBitOffset,
                                  uint8_t* dst, int32_t dstStep, uint32_t dstBitOffset,
                                  ImageSize roiSize, const MorphologyBorder1uSpec* spec,
                                  int32_t rows, uint32_t borderType, uint8_t borderValue);

void dilateEdgeColumns_1u_C1R_L(const uint8_t* src, int64_t srcStep, uint32_t srcBitOffset,
                                uint8_t* dst, int64_t dstStep, uint32_t dstBitOffset, int64_t width,
                                const uint8_t* kernelData, int64_t rows, uint32_t borderType,
                                uint8_t borderValue);
void dilateEdgeColumnsInMem_1u_C1R_L(const uint8_t* src, int64_t srcStep, uint32_t srcBitOffset,
                                     uint8_t* dst, int64_t dstStep, uint32_t dstBitOffset,
                                     int64_t width, const uint8_t* kernelData, int64_t rows,
                                     uint32_t borderType, uint8_t borderValue);
void erodeEdgeColumns_1u_C1R_L(const uint8_t* src, int64_t srcStep, uint32_t srcBitOffset,
                               uint8_t* dst, int64_t dstStep, uint32_t dstBitOffset, int64_t width,
                               const uint8_t* kernelData, int64_t rows, uint32_t borderType,
                               uint8_t borderValue);
void erodeEdgeColumnsInMem_1u_C1R_L(const uint8_t* src, int64_t srcStep, uint32_t srcBitOffset,
                                    uint8_t* dst, int64_t dstStep, uint32_t dstBitOffset,
                                    int64_t width, const uint8_t* kernelData, int64_t rows,
                                    uint32_t borderType, uint8_t borderValue);

// ---- driver ---------------------------------------------------------------------
// Bytes of one bordered row of a call: (width + maskWidth + 6) >> 3 rounded up
// to 16.  The work buffer holds 2 x maskHeight - 1 of them.
int64_t borderedRowStride(int64_t width, int64_t maskWidth);

// Border argument of a run function: -225 unless accepted; else the kind
// (1 or 6, or 0 for exactly 0xF0) with the in-memory flags, and the border bit.
StatusCode normaliseBorder(bool dilate, uint32_t borderType, uint8_t borderValue,
                           uint32_t* outType, uint8_t* outValue);

// The checks a run function makes after its own ones (in order): -232 for a
// work buffer above 2^31 - 1 or planes 64-bit offsets cannot reach, -9998 for
// source bytes read that share a byte with the destination rows.  Offsets
// 0 to 7, pointers advanced.
StatusCode checkPlanes(const uint8_t* src, int64_t srcStep, uint32_t sb, const uint8_t* dst,
                       int64_t dstStep, uint32_t db, int64_t width, int64_t height,
                       uint32_t borderType, const Mask1u& m);

// Runs one dilation or erosion on checked arguments (offsets 0 to 7, border
// normalised).
void run(bool dilate, const uint8_t* src, int64_t srcStep, uint32_t sb, uint8_t* dst,
         int64_t dstStep, uint32_t db, int64_t width, int64_t height, uint32_t borderType,
         uint8_t borderValue, const Mask1u& m, uint8_t* buffer);

// The cores of the exports with 64-bit sizes (checks, then run).
StatusCode dilateCore_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                               uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                               const ImageSizeL* pRoiSize, int32_t borderType,
                               const uint8_t* pBorderValue, const DilateErodeSpecL* pSpec,
                               uint8_t* pBuffer);
StatusCode erodeCore_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                              uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                              const ImageSizeL* pRoiSize, int32_t borderType,
                              const uint8_t* pBorderValue, const DilateErodeSpecL* pSpec,
                              uint8_t* pBuffer);

}  // namespace oxv::morph1u
