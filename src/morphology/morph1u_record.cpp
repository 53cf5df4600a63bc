// One-bit morphology records: the record of one dilation or erosion, the record of
// the composite operations, and their sizes.
#include <algorithm>

#include "frame/vector.h"
#include "morphology/morph1u.h"
#include "morphology/morph_element.h"

namespace oxv::morph1u {

using morph::loadField;
using morph::storeField;
using O = Spec1uOffsets;

namespace {

// Adds 15 and clears the low four bits: 16 stays 16, 17 becomes 32 and 0 stays 0.
constexpr int64_t align16(int64_t x) { return (x + 15) & ~int64_t{15}; }

// Bytes one mask table takes in the record. The width is widened before the multiplication, so the
// product is formed in 64 bits. A 5 by 5 mask has 25 elements and takes 32 bytes.
int64_t padded(ImageSize maskSize) {
  return align16(int64_t{maskSize.width} * maskSize.height);
}

}  // namespace

// Copies the fields as they stand and tests none of them. The three pointers are the stored ones,
// so they mean something only once spec1uIntact has compared them with the record's own address.
Mask1u readSpec(const MorphologyBorder1uSpec* spec) {
  Mask1u m;
  m.maskBytes = loadField<const uint8_t*>(spec, O::maskBytes);
  m.clearFlags = loadField<const uint8_t*>(spec, O::clearFlags);
  m.setFlags = loadField<const uint8_t*>(spec, O::setFlags);
  m.width = loadField<int32_t>(spec, O::maskWidth);
  m.height = loadField<int32_t>(spec, O::maskHeight);
  m.anchorX = loadField<int32_t>(spec, O::anchorX);
  m.anchorY = loadField<int32_t>(spec, O::anchorY);
  m.rightReach = loadField<int32_t>(spec, O::rightReach);
  m.bottomReach = loadField<int32_t>(spec, O::bottomReach);
  m.kind = loadField<uint32_t>(spec, O::kind);
  return m;
}

// Recomputes the layout from the stored mask size and compares every stored pointer and reach with
// it. The pointers are absolute addresses into the record itself, so a record copied byte by byte
// to another address fails here.
bool spec1uIntact(const MorphologyBorder1uSpec* spec) {
  const uint8_t* const rec = reinterpret_cast<const uint8_t*>(spec);
  const Mask1u m = readSpec(spec);
  // Comes before the area is formed: with both extents at least 1, the padded size below is at
  // least 16.
  if (m.width < 1 || m.height < 1) return false;
  const int64_t n = padded(ImageSize{static_cast<int32_t>(m.width), static_cast<int32_t>(m.height)});
  // header + 3 n within 32 bits, asked without forming 3 n (n reaches 2^62).
  if (n > (INT32_MAX - O::header) / 3) return false;
  const uint8_t* const bytes = rec + O::header;
  if (m.maskBytes != bytes) return false;
  const int32_t roiWidth = loadField<int32_t>(spec, O::roiWidth);
  const int32_t rowStride = loadField<int32_t>(spec, O::rowStride);
  if (roiWidth < 1) return false;
  // A copy record has no flag tables: Init stores null flags, zero anchor and reaches and a zero
  // stride for it, and exactly that is expected here.
  if (m.kind == kKindCopy)
    return m.clearFlags == nullptr && m.setFlags == nullptr && m.anchorX == 0 && m.anchorY == 0 &&
           m.rightReach == 0 && m.bottomReach == 0 && rowStride == 0;
  // The three tables follow the header n bytes apart: mask bytes at 0, clear flags at n, set flags
  // at 2 n. The anchor has to lie inside the mask, which keeps both reaches from being negative.
  return m.kind == kKindMask && m.clearFlags == bytes + n && m.setFlags == bytes + 2 * n &&
         m.anchorX >= 0 && m.anchorX < m.width && m.anchorY >= 0 && m.anchorY < m.height &&
         m.rightReach == m.width - 1 - m.anchorX && m.bottomReach == m.height - 1 - m.anchorY &&
         rowStride == align16(roiWidth);
}

// Checks the wrapper and the two records nested in it. The order matters: the first record has to
// pass before its mask size is used to find the second one, and the second has to pass before its
// own mask size is compared.
bool adv1uIntact(const MorphAdv1uSpec* spec) {
  using A = Adv1uOffsets;
  const uint8_t* const rec = reinterpret_cast<const uint8_t*>(spec);
  const auto* specA = loadField<const MorphologyBorder1uSpec*>(spec, A::first);
  if (reinterpret_cast<const uint8_t*>(specA) != rec + A::inner || !spec1uIntact(specA))
    return false;
  const int32_t mw = loadField<int32_t>(specA, O::maskWidth);
  const int32_t mh = loadField<int32_t>(specA, O::maskHeight);
  // The distance from the first nested record to the second. A copy record is counted with all
  // three tables too, although it fills only one. The bound in spec1uIntact keeps this sum within
  // 32 bits.
  const int64_t s = O::header + 3 * padded(ImageSize{mw, mh});
  const auto* specB = reinterpret_cast<const MorphologyBorder1uSpec*>(rec + A::inner + s);
  const auto* second = loadField<const MorphologyBorder1uSpec*>(spec, A::second);
  // The second pass may use either nested record, but no other. The cast to unsigned makes a
  // negative mode large, so one comparison leaves only 0 and 1.
  return loadField<const MorphologyBorder1uSpec*>(spec, A::reflected) == specB &&
         (second == specA || second == specB) &&
         static_cast<uint32_t>(loadField<int32_t>(spec, A::mode)) <= 1u && spec1uIntact(specB) &&
         loadField<int32_t>(specB, O::maskWidth) == mw &&
         loadField<int32_t>(specB, O::maskHeight) == mh;
}

// Writes the header first and the tables after it. The tables are spaced by the padded size n but
// filled only up to the mask area, so the padding bytes between are left as they were.
StatusCode morphologyBorderSpecInit_1u(int32_t roiWidth, const uint8_t* pMask, ImageSize maskSize,
                                       ImagePoint anchor, MorphologyBorder1uSpec* pSpec,
                                       uint8_t* /*pBuffer*/) {
  uint8_t* rec = reinterpret_cast<uint8_t*>(pSpec);
  const int64_t area = int64_t{maskSize.width} * maskSize.height;
  const int64_t n = padded(maskSize);
  uint8_t any = 0;
  // The OR stays zero only if every mask byte is zero. Such a mask has no element to take part,
  // and the record becomes a copy record.
  for (int64_t i = 0; i < area; ++i) any |= pMask[i];
  uint8_t* bytes = rec + O::header;
  const bool copy = any == 0;
  storeField<const uint8_t*>(rec, O::maskBytes, bytes);
  storeField<const uint8_t*>(rec, O::clearFlags, copy ? nullptr : bytes + n);
  storeField<const uint8_t*>(rec, O::setFlags, copy ? nullptr : bytes + 2 * n);
  storeField<uint64_t>(rec, O::reserved24, 0);
  storeField<const uint8_t*>(rec, O::reservedPointer, copy ? bytes : nullptr);
  storeField<int32_t>(rec, O::maskWidth, maskSize.width);
  storeField<int32_t>(rec, O::maskHeight, maskSize.height);
  storeField<int32_t>(rec, O::anchorX, copy ? 0 : anchor.x);
  storeField<int32_t>(rec, O::anchorY, copy ? 0 : anchor.y);
  // The mask columns right of the anchor: width 5 with anchor 1 gives 3. spec1uIntact recomputes
  // the same difference.
  storeField<int32_t>(rec, O::rightReach, copy ? 0 : maskSize.width - 1 - anchor.x);
  storeField<int32_t>(rec, O::bottomReach, copy ? 0 : maskSize.height - 1 - anchor.y);
  storeField<int32_t>(rec, O::rowStride,
                      copy ? 0 : static_cast<int32_t>(align16(int64_t{roiWidth})));
  storeField<int32_t>(rec, O::reserved68, 0);
  storeField<int32_t>(rec, O::reserved72, 0);
  storeField<int32_t>(rec, O::reserved76, 1);
  storeField<int32_t>(rec, O::roiWidth, roiWidth);
  storeField<int32_t>(rec, O::reserved84, -1);
  storeField<uint32_t>(rec, O::kind, copy ? kKindCopy : kKindMask);
  if (copy) {
    // Returns before the flag tables are reached, which is why their pointers were stored as null
    // above.
    zeroVector_8u(bytes, static_cast<int32_t>(area));
    return StatusNoError;
  }
  copyVector_8u(pMask, bytes, static_cast<int32_t>(area));
  for (int64_t i = 0; i < area; ++i) {
    const bool set = bytes[i] != 0;
    // The two flag tables are complements, and any nonzero mask byte counts as set: a mask byte of
    // 7 gives 0x00 here and 0xFF in the set table. The row kernel uses elements flagged 0xFF when
    // dilating and 0x00 when eroding, so either table can select the set elements.
    bytes[n + i] = set ? 0x00 : 0xFF;
    bytes[2 * n + i] = set ? 0xFF : 0x00;
  }
  return StatusNoError;
}

void widenImageSize(ImageSizeL* out, ImageSize size) {
  out->width = static_cast<int64_t>(size.width);
  out->height = static_cast<int64_t>(size.height);
}

}  // namespace oxv::morph1u
