// Flat morphology: the MorphologyBorderSpec record, its mask analysis, and
// the size rules of a flat dilation or erosion with 32-bit sizes.
//
// The record lies in caller memory at any alignment; every field is read and
// written through memcpy at its offset.  Layout (offsets in bytes):
//
//   header, 136 bytes (only the fields below are written):
//     0  maskCopy      u8*   the padded mask copy, at record + 136
//     8  paddedWidth   i32   W1 = maskW | 1
//    12  paddedHeight  i32   H1 = maskH | 1
//    16  anchorX       i32   maskW >> 1, the centre column of the copy
//    20  anchorY       i32   maskH >> 1
//    24  columnLists   u16*  maskCopy + W1 * H1
//    32  rowRuns       i32   1 when every row holds at most one run
//    40  runPairs      u16*  columnLists + 2 * H1 * (W1 + 1)
//    48  flags         u32   MorphMaskFlags
//    52  cross         i32   1 for a whole-mask plus sign (one full row, one
//                            full column, nothing else) in a square copy
//    56  pattern       i32   1 when the copy equals a stored pattern
//   variable data, directly one behind the other, no alignment:
//     mask copy    H1 rows of W1 bytes, 0xFF selected, 0x00 not
//     column lists H1 blocks of W1 + 1 u16: count, then the selected columns
//                  in ascending order (the slots behind them are not written)
//     run pairs    H1 pairs of u16 {run length, start column}; an empty row
//                  is {0, 0xFFFF}; with `cross` the first pair is {row, column}
//                  of the plus sign.
//   The u16 values stand at odd offsets whenever W1 * H1 is odd (always):
//   readers use memcpy.
//
// Size rules are formed in 128 bits and answered in 64, saturated at
// INT64_MAX for any arguments (no buffer has that size); the exported queries
// refuse a result above 2^31 - 1 with StatusSizeTooLarge.  The 16-bit lists and pairs describe masks
// up to 65535 columns wide (kMaxMaskWidth); wider masks are refused with
// StatusMaskSizeError by the queries and Init.
#pragma once
#include <cstdint>
#include <cstring>

#include "oxvcv.h"

// One row per multi-byte element type and layout of the exports: (suffix,
// element type, type code, channels).
#define OXV_MORPH_TYPE_FORMS(X)          \
  X(8u_C1R, uint8_t, DataType8u, 1)     \
  X(8u_C3R, uint8_t, DataType8u, 3)     \
  X(8u_C4R, uint8_t, DataType8u, 4)     \
  X(16u_C1R, uint16_t, DataType16u, 1)  \
  X(16s_C1R, int16_t, DataType16s, 1)   \
  X(32f_C1R, float, DataType32f, 1)     \
  X(32f_C3R, float, DataType32f, 3)     \
  X(32f_C4R, float, DataType32f, 4)

namespace oxv::morph {

// ---- the analysis word --------------------------------------------------------
enum MorphMaskFlag : uint32_t {
  MorphMaskFull = 0x2,         // every element selected
  MorphMaskEmpty = 0x4,        // no element selected
  MorphMaskEmptyEdge = 0x8,    // an outermost row or column selects nothing
  MorphMaskRowRuns = 0x10,     // every row holds at most one run (rowRuns)
  MorphMaskStartPair = 0x20,   // whole-mask plus sign; first run pair = {R, C}
  MorphMaskPattern = 0x100,    // a stored pattern; alone: the 3x3 cross
  MorphMaskDiamond5x5 = 0x200, // with 0x100: the 5x5 diamond
  MorphMaskDisk7x7 = 0x400,    // with 0x100: the 7x7 disk
};

enum MorphOp : int32_t { MorphOpDilate = 0, MorphOpErode = 1 };

inline constexpr int64_t kMorphSpecHeaderBytes = 136;
inline constexpr int64_t kMaxMaskWidth = 65535;
inline constexpr uint16_t kEmptyRunStart = 0xFFFF;

// Field offsets of the header.
struct MorphSpecOffsets {
  static constexpr int64_t maskCopy = 0, paddedWidth = 8, paddedHeight = 12, anchorX = 16,
                           anchorY = 20, columnLists = 24, rowRuns = 32, runPairs = 40,
                           flags = 48, cross = 52, pattern = 56;
};

// ---- field access -------------------------------------------------------------
template <typename V>
inline V loadField(const void* base, int64_t offset) {
  V v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}
template <typename V>
inline void storeField(void* base, int64_t offset, V v) {
  std::memcpy(static_cast<uint8_t*>(base) + offset, &v, sizeof v);
}

inline const uint8_t* specMaskCopy(const MorphologyBorderSpec* s) {
  return loadField<const uint8_t*>(s, MorphSpecOffsets::maskCopy);
}
inline int32_t specPaddedWidth(const MorphologyBorderSpec* s) {
  return loadField<int32_t>(s, MorphSpecOffsets::paddedWidth);
}
inline int32_t specPaddedHeight(const MorphologyBorderSpec* s) {
  return loadField<int32_t>(s, MorphSpecOffsets::paddedHeight);
}
inline uint32_t specFlags(const MorphologyBorderSpec* s) {
  return loadField<uint32_t>(s, MorphSpecOffsets::flags);
}

// The u16 at element `index` of an array that may stand at any address.
inline uint16_t loadU16(const uint8_t* base, int64_t index) {
  uint16_t v;
  std::memcpy(&v, base + 2 * index, sizeof v);
  return v;
}

// Where the kernels find the lists and the run pairs: from the mask copy and
// its odd sizes alone.
inline const uint8_t* maskColumnLists(const uint8_t* maskCopy, int64_t w1, int64_t h1) {
  return maskCopy + w1 * h1;
}
inline const uint8_t* maskRunPairs(const uint8_t* maskCopy, int64_t w1, int64_t h1) {
  return maskCopy + w1 * h1 + (2 * w1 + 2) * h1;
}

// ---- element sizes ------------------------------------------------------------
// 2 for DataType16u and DataType16s, 4 for DataType32f, 1 for every other code.
constexpr int64_t morphElementSize(int32_t dataType) {
  return (dataType == DataType16u || dataType == DataType16s) ? 2
         : dataType == DataType32f                             ? 4
                                                               : 1;
}
constexpr int64_t align32(int64_t n) { return (n + 31) & ~int64_t{31}; }

// ---- size rules (64-bit, unchecked) ---------------------------------------------
// (5 * W1 + 4) * H1 + 136 (fits 64 bits for any 32-bit sizes).
constexpr int64_t morphologyBorderSpecBytes(ImageSize maskSize) {
  const int64_t w1 = maskSize.width | 1, h1 = maskSize.height | 1;
  return (5 * w1 + 4) * h1 + kMorphSpecHeaderBytes;
}

// The body's part of the work buffer: 16 e + align32(W1 ch e) +
// H1 align32(W ch e); the last term is the ring of row-pass results.
int64_t morphBorderBufferSizeByType(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                    int32_t numChannels);

// Pixels of the largest bordered strip a call builds: the whole enlarged region when the padded mask is not
// smaller than the region in both directions, else the larger of the top or
// bottom strip, 3 hh (W + 2 hw), and the left or right strip, 3 hw (H + 2 hh).
int64_t morphStripAreaPixels(ImageSize roiSize, ImageSize maskSize);

// Spec size and work-buffer size of one flat pass:
//   buffer = morphBorderBufferSizeByType + align32(strip pixels x e x ch) + 64.
// Writes through the pointers that are not null; checks nothing.
StatusCode morphologyBorderSpecSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                    int32_t numChannels, int64_t* pSpecSize,
                                    int64_t* pBufferSize);

// -33 for a mask wider than the lists can describe.
constexpr StatusCode checkMorphMaskWidth(ImageSize maskSize) {
  return maskSize.width > kMaxMaskWidth ? StatusMaskSizeError : StatusNoError;
}

// ---- the record ---------------------------------------------------------------
// Flags 0x2, 0x4 and 0x8 of a mask of `size`, rows directly one after another.
void analyzeMorphMask(const uint8_t* mask, ImageSize size, uint32_t* out);

// The data area of a spec for the caller's mask at `copy`: the padded copy
// (padSide as below), the column lists and the run pairs, one behind the
// other, and their analysis.  Both flat specs (this record and the 64-bit
// one) are built on it.
struct MorphMaskAnalysis {
  int32_t rowRuns, cross, pattern;
  uint32_t flags;
};
void buildMorphMaskData(const uint8_t* pMask, ImageSize maskSize, int32_t padSide, uint8_t* copy,
                        MorphMaskAnalysis* out);

// Writes the whole record for the caller's mask.  padSide 0 pads an even
// dimension before the mask (a zero first column or row), any other value
// after it (a zero last column or row); odd dimensions are not padded.
// Always StatusNoError.
StatusCode morphologyBorderSpecInit(const uint8_t* pMask, ImageSize maskSize,
                                    MorphologyBorderSpec* pSpec, int32_t padSide);

// Whether the analysis word and the fields beside it are values the data
// writer stores for a padded copy of w1 x h1 (both odd): the flags Init sets,
// the three indicator fields agreeing with them, a stored pattern only at its
// own size, a plus sign only in a square of at least 3.
bool morphMaskAnalysisIntact(int64_t w1, int64_t h1, uint32_t flags, int32_t rowRuns,
                             int32_t cross, int32_t pattern);

// Whether the column lists and run pairs behind a padded copy of w1 x h1
// stay inside the copy's columns and rows as the kernels walk them: every
// count and listed column below w1; with MorphMaskStartPair the plus sign's
// row below h1 and column below w1, else with MorphMaskRowRuns every run
// ending by column w1.  O(w1 h1): a body overwritten behind an intact
// header is refused before a kernel follows it beyond the mask's window.
bool morphMaskDataIntact(const uint8_t* copy, int64_t w1, int64_t h1, uint32_t flags);

// Whether the record at pSpec is one Init wrote there: odd padded sizes of a
// mask Init accepts, every pointer where Init puts it for a record at this
// address, the anchors derived from the sizes, the analysis and the lists
// and pairs intact (morphMaskDataIntact).  A record
// never initialised, moved since or overwritten is refused before a run
// follows anything in it.
bool morphologyBorderSpecIntact(const MorphologyBorderSpec* pSpec);

// Init as exported: -8 for a null pMask, pSpec or pBuffer; -6 for a width or
// height of roiSize or maskSize below 1; -33 for a mask wider than 65535;
// -232 for a spec larger than 2^31 - 1; then morphologyBorderSpecInit with
// padSide 0.  roiSize and pBuffer are only checked.
StatusCode morphologyBorderInit(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                MorphologyBorderSpec* pSpec, uint8_t* pBuffer);

// The size query as exported, for one type code and channel count: -8 for a
// null pSpecSize or pBufferSize, -6 for a size below 1, -33 for a mask wider
// than 65535, -232 for a size above 2^31 - 1; nothing written on failure.
StatusCode morphologyBorderGetSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                   int32_t numChannels, int32_t* pSpecSize,
                                   int32_t* pBufferSize);

}  // namespace oxv::morph
