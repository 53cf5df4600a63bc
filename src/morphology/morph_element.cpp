// Flat morphology spec: size rules, mask analysis and the record writer.
#include <algorithm>

#include "frame/check.h"
#include "morphology/morph_shapes.h"
#include "morphology/morph_element.h"

namespace oxv::morph {
namespace {

// Reads side * side elements and characters, so the caller must have matched both mask dimensions
// to the pattern first.
bool equalsPattern(const uint8_t* copy, int64_t side, const char* pattern) {
  for (int64_t i = 0; i < side * side; ++i)
    if ((copy[i] != 0) != (pattern[i] == '1')) return false;
  return true;
}

// index counts 16-bit entries, not bytes. The lists start after w1 * h1 mask bytes, an odd number
// since both sides are odd, so an entry may be misaligned and is copied with memcpy.
void storeU16(uint8_t* base, int64_t index, uint16_t v) { std::memcpy(base + 2 * index, &v, 2); }

// A square copy whose selected elements are exactly one full row and one full
// column: a plus sign spanning the mask, crossing anywhere.
bool wholeMaskCross(const uint8_t* copy, int64_t w1, int64_t h1, int64_t* row, int64_t* col) {
  // row and col are written only on success; the caller must not use them otherwise.
  if (w1 != h1 || w1 < 3) return false;
  const int64_t n = w1;
  int64_t count = 0;
  for (int64_t i = 0; i < n * n; ++i) count += copy[i] != 0;
  // The row and the column share one element: a 5x5 plus has 5 + 5 - 1 = 9. Two full rows would
  // need 2n elements, so with this count the first full row found is the only one, and likewise
  // the column.
  if (count != 2 * n - 1) return false;
  int64_t fullRow = -1, fullCol = -1;
  for (int64_t r = 0; r < n && fullRow < 0; ++r) {
    bool full = true;
    for (int64_t c = 0; c < n && full; ++c) full = copy[r * n + c] != 0;
    if (full) fullRow = r;
  }
  for (int64_t c = 0; c < n && fullCol < 0; ++c) {
    bool full = true;
    for (int64_t r = 0; r < n && full; ++r) full = copy[r * n + c] != 0;
    if (full) fullCol = c;
  }
  // A full row and a full column hold 2n - 1 elements together, so with that
  // count nothing else is selected.
  if (fullRow < 0 || fullCol < 0) return false;
  *row = fullRow;
  *col = fullCol;
  return true;
}

}  // namespace

namespace {

using Wide = __int128;

// Rounds a non-negative count up to a multiple of 32: 33 gives 64, 64 stays 64.
constexpr Wide align32Wide(Wide n) { return (n + 31) / 32 * 32; }
// The sizes are computed in 128 bits so that products of 32-bit sizes cannot wrap, then capped
// here. A capped value still fails the 32-bit check in morphologyBorderGetSize.
constexpr int64_t saturate(Wide v) { return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v); }

// Sixteen elements, one aligned row of mask width and one aligned row of region width per mask
// row. For a 100x50 region, a 5x5 mask and one-byte single-channel pixels: 16 + 32 + 5 * 128 = 688
// bytes.
Wide bodyBytesWide(ImageSize roiSize, ImageSize maskSize, int32_t dataType, int32_t numChannels) {
  const Wide e = morphElementSize(dataType), ch = numChannels;
  return 16 * e + align32Wide(Wide{maskSize.width} * ch * e) +
         Wide{maskSize.height} * align32Wide(Wide{roiSize.width} * ch * e);
}

// The strips are built one after another in the same area, so the largest one counts, not their
// sum. A top strip has ay + mH - 1 rows, which is 3 * hh. A 100x50 region with a 5x5 mask needs
// max(6 * 104, 6 * 54) = 624 pixels.
Wide stripPixelsWide(ImageSize roiSize, ImageSize maskSize) {
  const Wide w = roiSize.width, h = roiSize.height;
  const Wide hw = maskSize.width >> 1, hh = maskSize.height >> 1;
  const Wide w1 = maskSize.width | 1, h1 = maskSize.height | 1;
  // Must stay the same test as in morphDriverPieces, which otherwise would build a whole bordered
  // copy in an area sized for strips.
  if (w1 < w && h1 < h) {
    const Wide rows = hh == 0 ? 0 : 3 * hh * (w + 2 * hw);
    const Wide cols = hw == 0 ? 0 : 3 * hw * (h + 2 * hh);
    return std::max(rows, cols);
  }
  return (w + 2 * hw) * (h + 2 * hh);
}

}  // namespace

// The driver also uses this value as the offset of its strips from the aligned body area, so a
// change here moves them as well.
int64_t morphBorderBufferSizeByType(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                    int32_t numChannels) {
  return saturate(bodyBytesWide(roiSize, maskSize, dataType, numChannels));
}

int64_t morphStripAreaPixels(ImageSize roiSize, ImageSize maskSize) {
  return saturate(stripPixelsWide(roiSize, maskSize));
}

// Either output may be null when it is not wanted. The arguments are not checked here, and the
// status is always success.
StatusCode morphologyBorderSpecSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                    int32_t numChannels, int64_t* pSpecSize,
                                    int64_t* pBufferSize) {
  const ImageSize padded{maskSize.width | 1, maskSize.height | 1};
  const Wide e = morphElementSize(dataType);
  // Each row takes w mask bytes, 2w + 2 bytes of column list and 2w + 2 for the run pairs, of
  // which the 4 written always fit. A padded 5x5 mask takes 29 * 5 = 145 bytes after the header.
  if (pSpecSize != nullptr)
    *pSpecSize = saturate((5 * Wide{padded.width} + 4) * padded.height + kMorphSpecHeaderBytes);
  // For the 100x50 example above this is 688 + 640 + 64 = 1392 bytes: the 624 strip bytes round up
  // to 640, and the 64 leave room to align the start.
  if (pBufferSize != nullptr)
    *pBufferSize = saturate(bodyBytesWide(roiSize, padded, dataType, numChannels) +
                            align32Wide(stripPixelsWide(roiSize, maskSize) * e * numChannels) + 64);
  return StatusNoError;
}

StatusCode morphologyBorderGetSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                   int32_t numChannels, int32_t* pSpecSize,
                                   int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pSpecSize, pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height, maskSize.width, maskSize.height));
  OXV_CHECK(checkMorphMaskWidth(maskSize));
  int64_t spec = 0, buffer = 0;
  morphologyBorderSpecSize(roiSize, maskSize, dataType, numChannels, &spec, &buffer);
  // Both sizes are tested before either output is written, so a failure leaves the caller's values
  // untouched.
  OXV_CHECK(check::fitsInt32(spec));
  OXV_CHECK(check::fitsInt32(buffer));
  *pSpecSize = static_cast<int32_t>(spec);
  *pBufferSize = static_cast<int32_t>(buffer);
  return StatusNoError;
}

// Needs at least one row and one column, because the edge test reads the first and last of each.
void analyzeMorphMask(const uint8_t* mask, ImageSize size, uint32_t* out) {
  const int64_t w = size.width, h = size.height;
  uint32_t flags = MorphMaskFull | MorphMaskEmpty;
  // Both flags start set and each element clears one of them, so a mixed mask ends the loop as
  // soon as both are gone. An all-zero mask keeps the empty flag.
  for (int64_t i = 0; i < w * h && (flags & (MorphMaskFull | MorphMaskEmpty)) != 0; ++i)
    flags &= mask[i] != 0 ? ~uint32_t{MorphMaskEmpty} : ~uint32_t{MorphMaskFull};
  auto rowSelects = [&](int64_t r) {
    for (int64_t c = 0; c < w; ++c)
      if (mask[r * w + c] != 0) return true;
    return false;
  };
  auto columnSelects = [&](int64_t c) {
    for (int64_t r = 0; r < h; ++r)
      if (mask[r * w + c] != 0) return true;
    return false;
  };
  // Set when at least one of the four outer lines selects nothing. A mask padded from an even size
  // always gets it, as its padding line is zero.
  if (!rowSelects(0) || !rowSelects(h - 1) || !columnSelects(0) || !columnSelects(w - 1))
    flags |= MorphMaskEmptyEdge;
  *out = flags;
}

// Fills three consecutive arrays from copy on: the mask bytes, the column lists and the run pairs.
// The caller provides the space, sized as in morphologyBorderSpecSize.
void buildMorphMaskData(const uint8_t* pMask, ImageSize maskSize, int32_t padSide, uint8_t* copy,
                        MorphMaskAnalysis* out) {
  const int64_t mw = maskSize.width, mh = maskSize.height;
  const int64_t w1 = mw | 1, h1 = mh | 1;
  uint8_t* lists = copy + w1 * h1;
  // A row's list block is one count and room for w1 columns, two bytes each. For 5x5 the lists
  // start at byte 25 and the pairs at 25 + 60 = 85.
  uint8_t* pairs = lists + 2 * h1 * (w1 + 1);

  // The padded copy: the caller's mask after the padding (padSide 0) or
  // before it.
  const int64_t dx = padSide == 0 ? w1 - mw : 0;
  // A 4x4 mask with padSide 0 gets a zero row 0 and column 0, so the centre (2, 2) of the 5x5 copy
  // is the caller's element (1, 1); with padding at the end it is the caller's (2, 2).
  const int64_t dy = padSide == 0 ? h1 - mh : 0;
  // The loop below writes only the caller's elements, so the padding gets its zeros here.
  std::memset(copy, 0, static_cast<size_t>(w1 * h1));
  for (int64_t y = 0; y < mh; ++y)
    for (int64_t x = 0; x < mw; ++x)
      copy[(y + dy) * w1 + x + dx] = pMask[y * mw + x] != 0 ? 0xFF : 0x00;

  // Column lists.
  for (int64_t r = 0; r < h1; ++r) {
    // For w1 = 5, row 2 has its count at entry 12 and its columns from entry 13.
    const int64_t block = r * (w1 + 1);
    uint16_t n = 0;
    for (int64_t c = 0; c < w1; ++c)
      if (copy[r * w1 + c] != 0) storeU16(lists, block + 1 + n++, static_cast<uint16_t>(c));
    storeU16(lists, block, n);
  }

  // Row runs, until the first row holding two runs.
  int32_t rowRuns = 1;
  // Rows after the first one with two runs keep unwritten pairs, so pairs may be read as runs only
  // when MorphMaskRowRuns is set.
  for (int64_t r = 0; r < h1 && rowRuns == 1; ++r) {
    const uint8_t* row = copy + r * w1;
    int64_t c = 0;
    while (c < w1 && row[c] == 0) ++c;
    if (c == w1) {
      // An empty row has length 0 and a marker instead of a start column, so readers must test the
      // length first.
      storeU16(pairs, 2 * r, 0);
      storeU16(pairs, 2 * r + 1, kEmptyRunStart);
      continue;
    }
    const int64_t start = c;
    while (c < w1 && row[c] != 0) ++c;
    const int64_t length = c - start;
    while (c < w1 && row[c] == 0) ++c;
    // Stopping short of the end means a second run begins. In 1 0 1 1 0 the first run is column 0
    // and c stops at 2.
    if (c < w1) rowRuns = 0;
    storeU16(pairs, 2 * r, static_cast<uint16_t>(length));
    storeU16(pairs, 2 * r + 1, static_cast<uint16_t>(start));
  }

  int64_t crossRow = 0, crossCol = 0;
  const int32_t cross = wholeMaskCross(copy, w1, h1, &crossRow, &crossCol) ? 1 : 0;
  // This overwrites the run pair of row 0 with the crossing point. Such a cross also has one run
  // in each row, so readers must test MorphMaskStartPair before MorphMaskRowRuns.
  if (cross) {
    storeU16(pairs, 0, static_cast<uint16_t>(crossRow));
    storeU16(pairs, 1, static_cast<uint16_t>(crossCol));
  }

  uint32_t patternBits = 0;
  if (w1 == 3 && h1 == 3 && equalsPattern(copy, 3, kMorphCross3x3))
    patternBits = MorphMaskPattern;
  else if (w1 == 5 && h1 == 5 && equalsPattern(copy, 5, kMorphDiamond5x5))
    patternBits = MorphMaskPattern | MorphMaskDiamond5x5;
  else if (w1 == 7 && h1 == 7 && equalsPattern(copy, 7, kMorphDisk7x7))
    patternBits = MorphMaskPattern | MorphMaskDisk7x7;

  uint32_t flags = 0;
  // Analyses the padded copy, not the caller's mask, so an even-sized mask is never flagged full
  // even if all its elements are set.
  analyzeMorphMask(copy, ImageSize{static_cast<int32_t>(w1), static_cast<int32_t>(h1)}, &flags);
  if (rowRuns) flags |= MorphMaskRowRuns;
  if (cross) flags |= MorphMaskStartPair;
  flags |= patternBits;
  *out = MorphMaskAnalysis{rowRuns, cross, patternBits != 0 ? 1 : 0, flags};
}

// Writes the header fields and places the mask data right behind the header. It checks nothing
// itself; morphologyBorderInit does so before calling it.
StatusCode morphologyBorderSpecInit(const uint8_t* pMask, ImageSize maskSize,
                                    MorphologyBorderSpec* pSpec, int32_t padSide) {
  using O = MorphSpecOffsets;
  const int64_t mw = maskSize.width, mh = maskSize.height;
  const int64_t w1 = mw | 1, h1 = mh | 1;
  uint8_t* record = reinterpret_cast<uint8_t*>(pSpec);
  uint8_t* copy = record + kMorphSpecHeaderBytes;
  MorphMaskAnalysis a{};
  buildMorphMaskData(pMask, maskSize, padSide, copy, &a);

  // The stored pointers are absolute addresses into the record, so a record copied bytewise to
  // another place no longer passes morphologyBorderSpecIntact.
  storeField(record, O::maskCopy, copy);
  storeField(record, O::paddedWidth, static_cast<int32_t>(w1));
  storeField(record, O::paddedHeight, static_cast<int32_t>(h1));
  // Halving the unpadded size gives the padded centre too: 4 and 5 both give 2.
  storeField(record, O::anchorX, static_cast<int32_t>(mw >> 1));
  storeField(record, O::anchorY, static_cast<int32_t>(mh >> 1));
  storeField(record, O::columnLists, copy + w1 * h1);
  storeField(record, O::runPairs, maskRunPairs(copy, w1, h1));
  storeField(record, O::rowRuns, a.rowRuns);
  storeField(record, O::cross, a.cross);
  storeField(record, O::pattern, a.pattern);
  storeField(record, O::flags, a.flags);
  return StatusNoError;
}

bool morphMaskAnalysisIntact(int64_t w1, int64_t h1, uint32_t flags, int32_t rowRuns,
                             int32_t cross, int32_t pattern) {
  constexpr uint32_t kKnown = MorphMaskFull | MorphMaskEmpty | MorphMaskEmptyEdge |
                              MorphMaskRowRuns | MorphMaskStartPair | MorphMaskPattern |
                              MorphMaskDiamond5x5 | MorphMaskDisk7x7;
  if ((flags & ~kKnown) != 0) return false;
  // A full mask selects something in each outer line, so it can carry neither of the other two
  // flags.
  if ((flags & MorphMaskFull) != 0 && (flags & (MorphMaskEmpty | MorphMaskEmptyEdge)) != 0)
    return false;
  // The three integers repeat flag bits and must be exactly 0 or 1 in agreement with them.
  if (rowRuns != ((flags & MorphMaskRowRuns) != 0 ? 1 : 0)) return false;
  if (cross != ((flags & MorphMaskStartPair) != 0 ? 1 : 0)) return false;
  if (pattern != ((flags & MorphMaskPattern) != 0 ? 1 : 0)) return false;
  if (cross != 0 && (w1 != h1 || w1 < 3)) return false;
  const uint32_t shape = flags & (MorphMaskPattern | MorphMaskDiamond5x5 | MorphMaskDisk7x7);
  // A 5x5 or 7x7 bit without the pattern bit, or both together, gives -1 and is rejected; 0 means
  // no pattern and allows any size.
  const int64_t side = shape == 0                                          ? 0
                       : shape == MorphMaskPattern                         ? 3
                       : shape == (MorphMaskPattern | MorphMaskDiamond5x5) ? 5
                       : shape == (MorphMaskPattern | MorphMaskDisk7x7)    ? 7
                                                                           : -1;
  return side == 0 || (side > 0 && w1 == side && h1 == side);
}

bool morphMaskDataIntact(const uint8_t* copy, int64_t w1, int64_t h1, uint32_t flags) {
  // The drivers hand a full mask to no kernel (the rectangle passes), so
  // nothing reads its lists or pairs.
  if ((flags & MorphMaskFull) != 0) return true;
  const uint8_t* lists = maskColumnLists(copy, w1, h1);
  for (int64_t r = 0; r < h1; ++r) {
    const int64_t block = r * (w1 + 1), n = loadU16(lists, block);
    // Bounding the count first keeps the inner loop inside this row's block.
    if (n > w1) return false;
    for (int64_t j = 0; j < n; ++j)
      if (loadU16(lists, block + 1 + j) >= w1) return false;
  }
  const uint8_t* pairs = maskRunPairs(copy, w1, h1);
  // A crossing pair is row then column, while a run pair is length then start, hence the different
  // limits.
  if ((flags & MorphMaskStartPair) != 0) return loadU16(pairs, 0) < h1 && loadU16(pairs, 1) < w1;
  if ((flags & MorphMaskRowRuns) == 0) return true;
  for (int64_t r = 0; r < h1; ++r) {
    const int64_t length = loadU16(pairs, 2 * r), start = loadU16(pairs, 2 * r + 1);
    // With w1 = 5, a run of 3 from column 2 ends at 5 and passes; from column 3 it ends at 6 and
    // fails.
    if (length != 0 && start + length > w1) return false;
  }
  return true;
}

// Goes from the sizes to the pointers, the anchor, the flags and last the lists, as each step
// relies on values the earlier ones have accepted.
bool morphologyBorderSpecIntact(const MorphologyBorderSpec* pSpec) {
  using O = MorphSpecOffsets;
  const int64_t w1 = loadField<int32_t>(pSpec, O::paddedWidth);
  const int64_t h1 = loadField<int32_t>(pSpec, O::paddedHeight);
  if (w1 < 1 || h1 < 1 || (w1 & 1) == 0 || (h1 & 1) == 0 || w1 > kMaxMaskWidth) return false;
  if ((5 * w1 + 4) * h1 + kMorphSpecHeaderBytes > INT32_MAX) return false;
  // The expected addresses are derived from the record's own address and compared as integers, so
  // a stored pointer is not followed.
  const uintptr_t copy = reinterpret_cast<uintptr_t>(pSpec) + kMorphSpecHeaderBytes;
  auto at = [](const void* p, uintptr_t where) { return reinterpret_cast<uintptr_t>(p) == where; };
  if (!at(loadField<const uint8_t*>(pSpec, O::maskCopy), copy) ||
      !at(loadField<const uint8_t*>(pSpec, O::columnLists), copy + static_cast<uintptr_t>(w1 * h1)) ||
      !at(loadField<const uint8_t*>(pSpec, O::runPairs),
          copy + static_cast<uintptr_t>(w1 * h1 + (2 * w1 + 2) * h1)))
    return false;
  if (loadField<int32_t>(pSpec, O::anchorX) != (w1 >> 1) ||
      loadField<int32_t>(pSpec, O::anchorY) != (h1 >> 1))
    return false;
  const uint32_t flags = loadField<uint32_t>(pSpec, O::flags);
  // The flags must be accepted first, since they decide how the run pairs are read.
  return morphMaskAnalysisIntact(w1, h1, flags, loadField<int32_t>(pSpec, O::rowRuns),
                                 loadField<int32_t>(pSpec, O::cross),
                                 loadField<int32_t>(pSpec, O::pattern)) &&
         morphMaskDataIntact(reinterpret_cast<const uint8_t*>(copy), w1, h1, flags);
}

// All checks come before the first write to the record. The region size and the buffer are only
// validated, and padSide 0 puts the padding of even masks first.
StatusCode morphologyBorderInit(ImageSize roiSize, const uint8_t* pMask, ImageSize maskSize,
                                MorphologyBorderSpec* pSpec, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pMask, pSpec, pBuffer));
  OXV_CHECK(check::size(roiSize.width, roiSize.height, maskSize.width, maskSize.height));
  OXV_CHECK(checkMorphMaskWidth(maskSize));
  OXV_CHECK(check::fitsInt32(morphologyBorderSpecBytes(maskSize)));
  return morphologyBorderSpecInit(pMask, maskSize, pSpec, 0);
}

}  // namespace oxv::morph
