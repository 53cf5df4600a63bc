// DilateErodeSpecL: sizes, the three spec functions and the two block
// builders (layout in morph_l_record.h).
#include "morphology/morph_l_record.h"

#include <algorithm>

#include "frame/check.h"
#include "frame/extent.h"
#include "morphology/morph_sizes.h"

namespace oxv::morph {
namespace {

// Rounds up to a multiple of 16: 17 becomes 32, while 16 and 0 stay as they are.
constexpr int64_t align16(int64_t n) { return (n + 15) & ~int64_t{15}; }

// Tests the upper bound only; zero and negative extents pass and are left to check::size.
bool fitsInt32(const ImageSizeL* s) { return s->width <= kInt32Max && s->height <= kInt32Max; }

// Narrows without a test, so fitsInt32 has to come first: a width of 2^32 + 1 would silently
// become 1.
ImageSize size32(const ImageSizeL* s) {
  return ImageSize{static_cast<int32_t>(s->width), static_cast<int32_t>(s->height)};
}

// The region and mask tests every spec function shares, after its pointer
// tests: -232 for a region extent above 2^31 - 1 (before -6 in the size
// queries, after it in Init), -6 for any extent below 1, -232 for a mask
// extent above 2^31 - 1, -33 for a mask wider than the lists describe.
StatusCode checkSpecArguments(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                              bool sizeFirst) {
  // The region status is formed once and applied at one of two places. With a region width of 2^31
  // and a mask width of 0, the size queries return -232 and Init returns -6.
  const StatusCode region = fitsInt32(roiSize) ? StatusNoError : StatusSizeTooLarge;
  if (sizeFirst) OXV_CHECK(region);
  OXV_CHECK(check::size(roiSize->width, roiSize->height, maskSize->width, maskSize->height));
  OXV_CHECK(region);
  if (!fitsInt32(maskSize)) return StatusSizeTooLarge;
  return checkMorphMaskWidth(size32(maskSize));
}

// The record and kernel-block sizes of checked arguments.
StatusCode specSizes(const ImageSizeL* roiSize, const ImageSizeL* maskSize, int64_t* pSpec,
                     int64_t* pKernelBlock, int64_t* pKernelData) {
  int64_t info = 0, block = 0, data = 0;
  OXV_CHECK(dilateErodeMaskInfoSize_L(maskSize, &info));
  OXV_CHECK(dilateErodeKernelDataSize_L(roiSize, maskSize, &data));
  OXV_CHECK(dilateErodeKernelBlockSize_L(roiSize, maskSize, &block));
  // The record is the header, then the mask-info block, then the kernel block, the same order
  // erodeInitCore_L lays them out in. Checked carries an overflow through the sum until status()
  // reports it.
  const Checked spec = Checked(info) + block + kDilateErodeSpecLHeaderBytes;
  OXV_CHECK(spec.status());
  // A null output means the caller does not need that size; nothing is written until all the sizes
  // have succeeded.
  if (pSpec) *pSpec = spec.value();
  if (pKernelBlock) *pKernelBlock = block;
  if (pKernelData) *pKernelData = data;
  return StatusNoError;
}

// The index counts 4-byte elements, not bytes.
void storeU32(uint8_t* base, int64_t index, uint32_t v) { storeField(base, 4 * index, v); }
uint32_t loadU32(const uint8_t* base, int64_t index) { return loadField<uint32_t>(base, 4 * index); }

}  // namespace

// ---- sizes ------------------------------------------------------------------------
StatusCode dilateErodeMaskInfoSize_L(const ImageSizeL* maskSize, int64_t* pSize) {
  // Setting the low bit pads an even extent to the next odd one. A 4 x 4 mask counts as 5 x 5 and
  // needs (5 x 5 + 4) x 5 = 145 bytes behind the block header.
  const Checked size =
      (Checked(5) * (maskSize->width | 1) + 4) * (maskSize->height | 1) + kDilateErodeBlockHeaderBytes;
  OXV_CHECK(size.status());
  *pSize = size.value();
  return StatusNoError;
}

StatusCode dilateErodeKernelDataSize_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                       int64_t* pSize) {
  // The extents are narrowed untested here, so callers must have limited them to 32 bits already.
  const ImageSize mask = size32(maskSize);
  const int32_t rw = static_cast<int32_t>(roiSize->width);
  int32_t work = 0, rows = 0;
  // Both work sizes are asked for 8u with one channel whatever the image type, since the spec is
  // built without knowing the type.
  OXV_CHECK(morphWorkBufferSize(ImageSize{rw, 1}, mask, DataType8u, 1, &work));
  OXV_CHECK(morphRowsBufferSize(rw, mask, mask.height, DataType8u, 1, &rows));
  const int64_t mw = mask.width, mh = mask.height;
  // The 24 x mh term holds the six scratch arrays of buildRunDecomposition, and 16 x mh covers the
  // four tables behind its descriptor, at most mh entries of 4 bytes in each.
  const Checked size = Checked(align16(mw * mh)) + align16(24 * mh) + 16 * mh + 64 + std::max(work, rows);
  OXV_CHECK(size.status());
  *pSize = size.value();
  return StatusNoError;
}

StatusCode dilateErodeKernelBlockSize_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                        int64_t* pSize) {
  for (int64_t v : {roiSize->width, roiSize->height, maskSize->width, maskSize->height})
    if (static_cast<int32_t>(v) < 1) return StatusSizeError;
  int64_t data = 0;
  OXV_CHECK(dilateErodeKernelDataSize_L(roiSize, maskSize, &data));
  const int64_t rw = static_cast<int32_t>(roiSize->width), mw = static_cast<int32_t>(maskSize->width);
  const int64_t mh = static_cast<int32_t>(maskSize->height);
  // For a region 100 wide and a 5 x 5 mask, 4 x 105 = 420 rounds up to 432, times 10 rows plus 16
  // gives 4336 bytes. The block takes this or the kernel-data size, whichever is larger.
  const Checked rows = roundUp(Checked(4) * (rw + mw), 16) * (2 * mh) + 16;
  OXV_CHECK(rows.status());
  *pSize = std::max(rows.value(), data);
  return StatusNoError;
}

// Works in 128 bits and clamps to INT64_MAX instead of returning a status. With one-byte elements,
// one channel, a region 100 wide and a 5 x 5 mask: 16 + 32 + 128 x 5 = 688.
uint64_t morphBufferSizeByType_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                 int32_t dataType, int32_t numChannels) {
  const Int128 e = morphElementSize(dataType), ch = numChannels;
  auto a32 = [](Int128 n) { return (n + 31) / 32 * 32; };
  const Int128 v = 16 * e + a32(Int128{maskSize->width} * ch * e) +
                   a32(Int128{roiSize->width} * ch * e) * maskSize->height;
  return v > Int128{INT64_MAX} || v < 0 ? uint64_t{INT64_MAX} : static_cast<uint64_t>(v);
}

// Reports failure through the values, not the status, which is StatusNoError on every path: a size
// that cannot be formed comes back as INT64_MAX, and callers must test for it. A null output
// pointer skips that part.
StatusCode dilateErodeSpecPartSizes_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                      int32_t dataType, int32_t numChannels,
                                      int64_t* pMaskInfoSize, int64_t* pDriverBufferSize) {
  if (pMaskInfoSize != nullptr) {
    int64_t info = INT64_MAX;
    // The status can be dropped because a failing call leaves info at its INT64_MAX start value.
    dilateErodeMaskInfoSize_L(maskSize, &info);
    *pMaskInfoSize = info;
  }
  if (pDriverBufferSize != nullptr) {
    int64_t buffer = INT64_MAX;
    // size32 would cut larger extents to wrong small ones, so these keep the saturated value.
    if (fitsInt32(roiSize) && fitsInt32(maskSize))
      morphologyBorderSpecSize(size32(roiSize), size32(maskSize), dataType, numChannels, nullptr,
                               &buffer);
    *pDriverBufferSize = buffer;
  }
  return StatusNoError;
}

// ---- the three spec functions -------------------------------------------------------
StatusCode erodeBufferSizeCore_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                                 int32_t dataType, int32_t numChannels, int64_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize, roiSize, maskSize));
  OXV_CHECK(checkSpecArguments(roiSize, maskSize, true));
  // Type and channel count are tested independently of each other, and after the extents, so a bad
  // extent is reported before a bad type.
  if (dataType != DataType1u && dataType != DataType8u && dataType != DataType16u &&
      dataType != DataType16s && dataType != DataType32f)
    return StatusDataTypeError;
  if (numChannels != 1 && numChannels != 3 && numChannels != 4) return StatusChannelCountError;
  int64_t driver = 0, block = 0;
  dilateErodeSpecPartSizes_L(roiSize, maskSize, dataType, numChannels, nullptr, &driver);
  // The kernel block's own error is returned ahead of the saturated driver size tested below.
  OXV_CHECK(dilateErodeKernelBlockSize_L(roiSize, maskSize, &block));
  // The driver size saturates where it cannot be formed.
  if (driver == INT64_MAX) return StatusSizeTooLarge;
  *pBufferSize = std::max(driver, block);
  return StatusNoError;
}

StatusCode erodeSpecSizeCore_L(const ImageSizeL* roiSize, const ImageSizeL* maskSize,
                               int64_t* pSpecSize) {
  OXV_CHECK(check::notNull(pSpecSize, roiSize, maskSize));
  OXV_CHECK(checkSpecArguments(roiSize, maskSize, true));
  int64_t spec = 0;
  // The result goes through a local so that the caller's variable changes only on success.
  OXV_CHECK(specSizes(roiSize, maskSize, &spec, nullptr, nullptr));
  *pSpecSize = spec;
  return StatusNoError;
}

// Fills the caller's memory in place; all checks and size calculations come before the first
// store, so a failing call leaves the record untouched.
StatusCode erodeInitCore_L(const ImageSizeL* roiSize, const uint8_t* pMask,
                           const ImageSizeL* maskSize, DilateErodeSpecL* pSpec) {
  OXV_CHECK(check::notNull(pMask, pSpec, roiSize, maskSize));
  OXV_CHECK(checkSpecArguments(roiSize, maskSize, false));
  int64_t info = 0, block = 0, data = 0;
  OXV_CHECK(dilateErodeMaskInfoSize_L(maskSize, &info));
  OXV_CHECK(specSizes(roiSize, maskSize, nullptr, &block, &data));

  uint8_t* const record = reinterpret_cast<uint8_t*>(pSpec);
  uint8_t* const maskInfo = record + kDilateErodeSpecLHeaderBytes;
  // The kernel block starts directly behind the mask-info block; dilateErodeSpecLIntact recomputes
  // this address and rejects a record where it differs.
  uint8_t* const kernelData = maskInfo + info;
  storeField(record, DilateErodeSpecLOffsets::maskInfo, maskInfo);
  buildDilateErodeMaskInfo_L(pMask, maskSize, maskInfo);
  storeField(record, DilateErodeSpecLOffsets::kernelData, kernelData);
  // The anchor here is (extent - 1) >> 1 on the unpadded mask, so a width of 4 gives 1, whereas
  // the mask-info block stores 4 >> 1 = 2. The decomposition takes the last `data` bytes of the
  // kernel block; when the two sizes are equal it starts at the block's first byte.
  buildDilateErodeKernelData_L(roiSize->width, pMask, maskSize,
                               static_cast<int32_t>((maskSize->width - 1) >> 1),
                               static_cast<int32_t>((maskSize->height - 1) >> 1), kernelData,
                               kernelData + (block - data));
  return StatusNoError;
}

// Recomputes where each part must lie from the record's own address and compares that with the
// stored pointers, so a record that was moved or never initialised is refused. Every pointer is
// compared before anything is read through it; keep that order when adding tests. pSpec itself
// must not be null.
bool dilateErodeSpecLIntact(const DilateErodeSpecL* pSpec, int64_t* pSpecSize) {
  using I = DilateErodeMaskInfoLOffsets;
  using K = DilateErodeKernelDataLOffsets;
  auto at = [](const void* p, const uint8_t* where) { return p == static_cast<const void*>(where); };
  const uint8_t* const record = reinterpret_cast<const uint8_t*>(pSpec);
  const uint8_t* const info = specLMaskInfo(pSpec);
  if (!at(info, record + kDilateErodeSpecLHeaderBytes)) return false;
  const int64_t w1 = maskInfoLPaddedWidth(info), h1 = maskInfoLPaddedHeight(info);
  // The padded extents must be odd and bounded before they are used to form the offsets below.
  if (w1 < 1 || h1 < 1 || (w1 & 1) == 0 || (h1 & 1) == 0 || w1 > kMaxMaskWidth ||
      h1 > kInt32Max)
    return false;
  if (loadField<int64_t>(info, I::listWidth) != w1 || loadField<int64_t>(info, I::listHeight) != h1)
    return false;
  const uint8_t* const copy = info + kDilateErodeBlockHeaderBytes;
  if (!at(maskInfoLMaskCopy(info), copy) ||
      !at(loadField<const uint8_t*>(info, I::columnLists), maskColumnLists(copy, w1, h1)) ||
      !at(loadField<const uint8_t*>(info, I::runPairs), maskRunPairs(copy, w1, h1)))
    return false;
  // Shifting the padded extent gives the same anchor as shifting the original one: for a width of
  // 4, both 4 >> 1 and 5 >> 1 are 2.
  if (loadField<int32_t>(info, I::anchorX) != (w1 >> 1) ||
      loadField<int32_t>(info, I::anchorY) != (h1 >> 1))
    return false;
  if (!morphMaskAnalysisIntact(w1, h1, maskInfoLFlags(info), loadField<int32_t>(info, I::rowRuns),
                               loadField<int32_t>(info, I::cross),
                               loadField<int32_t>(info, I::pattern)) ||
      !morphMaskDataIntact(copy, w1, h1, maskInfoLFlags(info)))
    return false;

  // The kernel-data block right behind the mask-info block.
  const int64_t infoBytes = (5 * w1 + 4) * h1 + kDilateErodeBlockHeaderBytes;
  const uint8_t* const kernel = specLKernelData(pSpec);
  if (!at(kernel, info + infoBytes)) return false;
  const int64_t mw = loadField<int64_t>(kernel, K::maskWidth);
  const int64_t mh = loadField<int64_t>(kernel, K::maskHeight);
  const int64_t rw = loadField<int64_t>(kernel, K::roiWidth);
  // The kernel block keeps the unpadded mask size, so a stored width of 4 or 5 agrees with a
  // padded 5. The match also bounds mw and mh before they are multiplied.
  if (mw < 1 || mh < 1 || (mw | 1) != w1 || (mh | 1) != h1 || rw < 1 || rw > kInt32Max)
    return false;
  const uint8_t* const bytes = kernel + kDilateErodeBlockHeaderBytes;
  if (!at(loadField<const uint8_t*>(kernel, K::maskBytes), bytes)) return false;
  const uint32_t kind = loadField<uint32_t>(kernel, K::kind);
  const int32_t ax = loadField<int32_t>(kernel, K::anchorX), ay = loadField<int32_t>(kernel, K::anchorY);
  const int32_t rx = loadField<int32_t>(kernel, K::reachRight);
  const int32_t ry = loadField<int32_t>(kernel, K::reachBottom);
  const uint8_t* const zero = loadField<const uint8_t*>(kernel, K::zeroMask);
  const uint8_t* const nonzero = loadField<const uint8_t*>(kernel, K::nonzeroMask);
  if (kind == KernelKindMask) {
    const int64_t n = (mw * mh + 15) & ~int64_t{15};
    // The two derived planes follow the mask bytes at distances n and 2n, n being the area rounded
    // up to 16.
    if (!at(zero, bytes + n) || !at(nonzero, bytes + 2 * n)) return false;
    // Anchor, reach and the anchor column itself must add up to the mask: width 4 has anchor 1 and
    // reach 2.
    if (ax != ((mw - 1) >> 1) || ay != ((mh - 1) >> 1) || rx != mw - 1 - ax || ry != mh - 1 - ay)
      return false;
  } else if (kind == KernelKindCopy) {
    // The copy kind belongs to an all-zero mask: no derived planes, and no reach in any direction.
    if (zero != nullptr || nonzero != nullptr || ax != 0 || ay != 0 || rx != 0 || ry != 0)
      return false;
  } else {
    return false;
  }
  if (pSpecSize != nullptr) {
    // A height of 1 is enough, as the record size does not depend on the region height.
    const ImageSizeL region{rw, 1}, mask{mw, mh};
    if (erodeSpecSizeCore_L(&region, &mask, pSpecSize) != StatusNoError) return false;
  }
  return true;
}

// ---- the mask-info block ------------------------------------------------------------
void buildDilateErodeMaskInfo_L(const uint8_t* pMask, const ImageSizeL* maskSize,
                                uint8_t* block) {
  using O = DilateErodeMaskInfoLOffsets;
  const int64_t w1 = maskSize->width | 1, h1 = maskSize->height | 1;
  uint8_t* const copy = block + kDilateErodeBlockHeaderBytes;
  MorphMaskAnalysis a{};
  // The analysis has to run before the stores below, which take the flags, run count, cross and
  // pattern from it.
  buildMorphMaskData(pMask, size32(maskSize), 0, copy, &a);
  storeField(block, O::maskCopy, copy);
  storeField(block, O::paddedWidth, w1);
  storeField(block, O::paddedHeight, h1);
  // In the padded grid this is the centre: a width of 4 is stored as 5 columns with the anchor in
  // column 2.
  storeField(block, O::anchorX, static_cast<int32_t>(maskSize->width >> 1));
  storeField(block, O::anchorY, static_cast<int32_t>(maskSize->height >> 1));
  storeField(block, O::listWidth, w1);
  storeField(block, O::listHeight, h1);
  storeField(block, O::columnLists, maskColumnLists(copy, w1, h1));
  storeField(block, O::rowRuns, a.rowRuns);
  storeField(block, O::runPairs, maskRunPairs(copy, w1, h1));
  storeField(block, O::flags, a.flags);
  storeField(block, O::cross, a.cross);
  storeField(block, O::pattern, a.pattern);
}

// ---- the kernel-data block ----------------------------------------------------------
namespace {

// The run decomposition, steps 2 to 5: a solid rectangle writes the first
// four descriptor fields; runs that all cover the anchor column, one length
// per offset, write the whole descriptor; anything else stops where it is.
void buildRunDecomposition(const uint8_t* pMask, int64_t mw, int64_t mh, int32_t ax, int32_t ay,
                           uint8_t* region) {
  using D = DilateErodeRunDescriptorOffsets;
  // Six arrays of mh 32-bit entries fill the first 24 x mh bytes, and the descriptor starts at the
  // next multiple of 16. The caller's empty-mask branch computes the same position.
  uint8_t* const runRow = region;
  uint8_t* const runStart = region + 4 * mh;
  uint8_t* const runLength = region + 8 * mh;
  uint8_t* const runOffset = region + 12 * mh;
  uint8_t* const uniqueLength = region + 16 * mh;
  uint8_t* const uniqueOffset = region + 20 * mh;
  uint8_t* const desc = region + align16(24 * mh);

  int64_t count = 0, minStart = mw, maxEnd = 0, uncovered = 0;
  for (int64_t r = 0; r < mh; ++r) {
    const uint8_t* row = pMask + r * mw;
    int64_t c = 0;
    while (c < mw && row[c] == 0) ++c;
    // Rows without a set byte are left out, so count may be less than mh and the recorded row
    // numbers may have gaps.
    if (c == mw) continue;
    const int64_t start = c;
    while (c < mw && row[c] != 0) ++c;
    const int64_t end = c;
    while (c < mw && row[c] == 0) ++c;
    if (c < mw) return;  // a row with two runs
    storeU32(runRow, count, static_cast<uint32_t>(r));
    storeU32(runStart, count, static_cast<uint32_t>(start));
    storeU32(runLength, count, static_cast<uint32_t>(end - start));
    // The offset is the number of columns from the run's start to the anchor. A run starting right
    // of the anchor gives a negative value, kept as its 32-bit pattern and compared only for
    // equality.
    storeU32(runOffset, count, static_cast<uint32_t>(ax - start));
    ++count;
    minStart = std::min(minStart, start);
    maxEnd = std::max(maxEnd, end);
    // Counts the runs that miss the anchor column; a single one rules out the full descriptor.
    if (start > ax || end <= ax) ++uncovered;
  }

  // Needs at least one run, or the last-row index would be -1. buildDilateErodeKernelData_L
  // therefore handles the all-zero mask itself.
  const int64_t firstRow = loadU32(runRow, 0), lastRow = loadU32(runRow, count - 1);
  // Rows were recorded in ascending order, so this equality holds exactly when no empty row lies
  // between the first and the last.
  bool rectangle = lastRow - firstRow == count - 1;
  for (int64_t i = 1; i < count && rectangle; ++i)
    rectangle = loadU32(runLength, i) == loadU32(runLength, 0) &&
                loadU32(runOffset, i) == loadU32(runOffset, 0);
  // The anchor is stored relative to the bounding box. In a 5 x 5 mask with anchor (2, 2) and ones
  // in rows and columns 1 to 3, the box is 3 x 3 with anchor (1, 1).
  auto writeBox = [&](int64_t height) {
    storeField(desc, D::boxWidth, static_cast<uint32_t>(maxEnd - minStart));
    storeField(desc, D::boxHeight, static_cast<uint32_t>(height));
    storeField(desc, D::boxAnchorX, static_cast<int32_t>(ax - minStart));
    storeField(desc, D::boxAnchorY, static_cast<int32_t>(ay - firstRow));
  };
  if (rectangle) {
    writeBox(count);
    return;
  }
  if (uncovered != 0 || firstRow > ay || ay > lastRow) return;

  // Row numbers become relative to the first row with a run, to match the box; firstRow was read
  // beforehand because entry 0 is overwritten here.
  for (int64_t i = 0; i < count; ++i)
    storeU32(runRow, i, static_cast<uint32_t>(loadU32(runRow, i) - firstRow));
  int64_t lengths = 0;
  // Collects the distinct lengths in descending order by insertion. A 3 x 3 cross has lengths 1,
  // 3, 1 with offsets 0, 1, 0 and ends with lengths 3, 1 and offsets 1, 0.
  for (int64_t i = 0; i < count; ++i) {
    const uint32_t len = loadU32(runLength, i), off = loadU32(runOffset, i);
    int64_t j = 0;
    while (j < lengths && loadU32(uniqueLength, j) > len) ++j;
    if (j < lengths && loadU32(uniqueLength, j) == len) {
      if (loadU32(uniqueOffset, j) != off) return;  // one length, two offsets
      continue;
    }
    // Moves from the end downwards so that no entry is overwritten before it has been copied.
    for (int64_t k = lengths; k > j; --k) {
      storeU32(uniqueLength, k, loadU32(uniqueLength, k - 1));
      storeU32(uniqueOffset, k, loadU32(uniqueOffset, k - 1));
    }
    storeU32(uniqueLength, j, len);
    storeU32(uniqueOffset, j, off);
    ++lengths;
  }

  // The height spans empty rows in between: runs in relative rows 0, 1 and 3 give 4.
  writeBox(int64_t{loadU32(runRow, count - 1)} + 1);
  uint8_t* const rowTable = desc + D::arrays;
  uint8_t* const lengthIndexTable = rowTable + 4 * count;
  uint8_t* const lengthTable = lengthIndexTable + 4 * count;
  uint8_t* const offsetTable = lengthTable + 4 * lengths;
  storeField(desc, D::rowCount, static_cast<uint32_t>(count));
  storeField(desc, D::lengthCount, static_cast<uint32_t>(lengths));
  storeField(desc, D::rowTable, rowTable);
  storeField(desc, D::lengthIndexTable, lengthIndexTable);
  storeField(desc, D::lengthTable, lengthTable);
  storeField(desc, D::offsetTable, offsetTable);
  for (int64_t i = 0; i < count; ++i) storeU32(rowTable, i, loadU32(runRow, i));
  for (int64_t j = 0; j < lengths; ++j) {
    storeU32(lengthTable, j, loadU32(uniqueLength, j));
    storeU32(offsetTable, j, loadU32(uniqueOffset, j));
  }
  // Each run points at its length by index; the cross above gets 1, 0, 1. The search needs no
  // bound because every run's length was entered in the list.
  for (int64_t i = 0; i < count; ++i) {
    int64_t j = 0;
    while (loadU32(lengthTable, j) != loadU32(runLength, i)) ++j;
    storeU32(lengthIndexTable, i, static_cast<uint32_t>(j));
  }
}

}  // namespace

void buildDilateErodeKernelData_L(int64_t roiWidth, const uint8_t* pMask,
                                  const ImageSizeL* maskSize, int32_t anchorX, int32_t anchorY,
                                  uint8_t* block, uint8_t* decomposition) {
  using K = DilateErodeKernelDataLOffsets;
  using D = DilateErodeRunDescriptorOffsets;
  const int64_t mw = maskSize->width, mh = maskSize->height, area = mw * mh;
  const int64_t n = align16(area);
  uint8_t* const bytes = block + kDilateErodeBlockHeaderBytes;

  // Any nonzero byte counts as set, not just 1.
  uint8_t any = 0;
  for (int64_t i = 0; i < area; ++i) any |= pMask[i];
  const bool empty = any == 0;

  if (empty) {
    // An empty mask is described as a 1 x 1 box anchored on itself.
    uint8_t* const desc = decomposition + align16(24 * mh);
    storeField(desc, D::boxWidth, uint32_t{1});
    storeField(desc, D::boxHeight, uint32_t{1});
    storeField(desc, D::boxAnchorX, int32_t{0});
    storeField(desc, D::boxAnchorY, int32_t{0});
  } else {
    buildRunDecomposition(pMask, mw, mh, anchorX, anchorY, decomposition);
  }

  // The header, written after the decomposition (it may lie over its start).
  const int32_t ax = empty ? 0 : anchorX, ay = empty ? 0 : anchorY;
  storeField(block, K::maskBytes, bytes);
  // The null planes, zero anchors and zero reaches of an empty mask are exactly what
  // dilateErodeSpecLIntact demands of the copy kind.
  storeField(block, K::zeroMask, empty ? nullptr : bytes + n);
  storeField(block, K::nonzeroMask, empty ? nullptr : bytes + 2 * n);
  storeField(block, K::scratch0, uint64_t{0});
  storeField(block, K::allZeroMask, empty ? bytes : nullptr);
  storeField(block, K::maskWidth, mw);
  storeField(block, K::maskHeight, mh);
  storeField(block, K::anchorX, ax);
  storeField(block, K::anchorY, ay);
  storeField(block, K::reachRight, empty ? 0 : static_cast<int32_t>(mw - 1 - ax));
  storeField(block, K::reachBottom, empty ? 0 : static_cast<int32_t>(mh - 1 - ay));
  const int64_t rw = static_cast<int32_t>(roiWidth);
  storeField(block, K::rowBytes, empty ? int64_t{0} : align16(rw));
  storeField(block, K::scratch1, uint64_t{0});
  storeField(block, K::scratch2, uint32_t{0});
  storeField(block, K::scratch3, uint32_t{1});
  storeField(block, K::roiWidth, rw);
  storeField(block, K::scratch4, int64_t{-1});
  storeField(block, K::kind, empty ? uint32_t{KernelKindCopy} : uint32_t{KernelKindMask});

  if (empty) {
    std::memset(bytes, 0, static_cast<size_t>(area));
    return;
  }
  std::memcpy(bytes, pMask, static_cast<size_t>(area));
  for (int64_t i = 0; i < area; ++i) {
    // The two planes are complements: mask bytes 0, 7, 1 give FF, 00, 00 here and 00, FF, FF in
    // the plane at 2n. The padding between area and n is not written.
    bytes[n + i] = bytes[i] == 0 ? 0xFF : 0x00;
    bytes[2 * n + i] = bytes[i] != 0 ? 0xFF : 0x00;
  }
}

}  // namespace oxv::morph
