// Flood fill: what every fill family shares (the plain and range fills here,
// the gradient fills and the marker labelling beside them).
//
//   buffer sizes      fillBufferBytes, gradBufferBytes, floodFillGetSizeBody,
//                     floodFillGetSizeGradBody
//   argument checks   checkFillArgs (-8, -6, -16, -108, -11 in this order),
//                     then checkFillFits / checkGradFits (-232)
//   span codes        SpanCodes: a pending span as one 64-bit word
//   the record        writeRecord
//   the bodies        floodFill{4,8}Con_{8u,16u,32s}_C1IR, the whole behaviour
//                     of the exports of the same names
#pragma once
#include <cstdint>
#include <cstring>

#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::floodfill {

// ---- buffer sizes -------------------------------------------------------------------

// Bytes of the work buffer of the plain and range fills for a width x height
// region (both at least 1): 6 * width * height + 32, or -1 above 2^31 - 1.
constexpr int64_t fillBufferBytes(int64_t width, int64_t height) {
  if (width > kInt32Max || height > kInt32Max) return -1;
  const int64_t pixels = width * height;  // below 2^62
  if (pixels > (kInt32Max - 32) / 6) return -1;
  return 6 * pixels + 32;
}

// Bytes of the work buffer of the gradient fills: 16 * width * height +
// (width + 2) * (height + 2) + 64, or -1 above 2^31 - 1.
constexpr int64_t gradBufferBytes(int64_t width, int64_t height) {
  if (width > kInt32Max || height > kInt32Max) return -1;
  const int64_t pixels = width * height;
  if (pixels > kInt32Max / 16) return -1;
  const int64_t bytes = 16 * pixels + (width + 2) * (height + 2) + 64;
  return bytes > kInt32Max ? -1 : bytes;
}

// The queries' common body: -8 for a null pBufferSize, -6 for a width or
// height below 1, -232 where the size exceeds 2^31 - 1; else stores it.
StatusCode floodFillGetSizeBody(ImageSize roi, int32_t* pBufferSize);
StatusCode floodFillGetSizeGradBody(ImageSize roi, int32_t* pBufferSize);

// ---- argument checks ------------------------------------------------------------------

// The checks every flood fill makes first, in their order: any pointer null
// (the image, then `pointers`: record, buffer, value pointers) -8; width
// then height below 1 -6; step below width * CH * sizeof(T) -16; a 16- or
// 32-bit step that is not a multiple of the element size -108; seed.x, then
// seed.y outside the region -11.
template <typename T, int CH, typename... P>
StatusCode checkFillArgs(const T* pImage, int32_t step, ImageSize roi, ImagePoint seed,
                         const P*... pointers) {
  OXV_CHECK(check::notNull(pImage, pointers...));
  OXV_CHECK(check::size(roi.width));
  OXV_CHECK(check::size(roi.height));
  OXV_CHECK(check::stepCovers(step, roi.width, CH * static_cast<int64_t>(sizeof(T))));
  OXV_CHECK(check::stepAligned(step, sizeof(T)));
  if (seed.x < 0 || seed.x >= roi.width) return StatusOutOfRange;
  if (seed.y < 0 || seed.y >= roi.height) return StatusOutOfRange;
  return StatusNoError;
}

// -232 for a region whose plain-fill buffer oxviFloodFillGetSize refuses to
// size: the plain and range fills refuse it too (after checkFillArgs).
inline StatusCode checkFillFits(ImageSize roi) {
  return fillBufferBytes(roi.width, roi.height) < 0 ? StatusSizeTooLarge : StatusNoError;
}
// The same for the gradient fills and oxviFloodFillGetSize_Grad.
inline StatusCode checkGradFits(ImageSize roi) {
  return gradBufferBytes(roi.width, roi.height) < 0 ? StatusSizeTooLarge : StatusNoError;
}

// ---- span codes ------------------------------------------------------------------------
//
// A pending span (row y, first column l, last column r, and which of its
// two neighbour rows are still to be scanned) is one 64-bit word: y in the
// high bits, then l, then r, each field as wide as its largest value needs
// for this region (at least one bit), then the two row bits.  For any
// region the size queries accept (width * height <= 357913935) the fields
// take at most 59 bits, 61 with the row bits.
struct Span {
  int64_t y, l, r;
  unsigned rows;  // kRowAbove | kRowBelow
};
constexpr unsigned kRowAbove = 1, kRowBelow = 2;

// Bits that hold every value 0 .. maxValue (at least 1).
constexpr int bitsFor(int64_t maxValue) {
  int bits = 1;
  while (bits < 63 && (maxValue >> bits) != 0) ++bits;
  return bits;
}

class SpanCodes {
 public:
  // Whether the codes of a region fit in 64 bits.
  static constexpr bool fits(int64_t width, int64_t height) {
    return bitsFor(height - 1) + 2 * bitsFor(width - 1) + 2 <= 64;
  }
  SpanCodes(int64_t width, int64_t /*height*/)
      : bits_(bitsFor(width - 1)), mask_((uint64_t{1} << bits_) - 1) {}

  uint64_t encode(int64_t y, int64_t l, int64_t r, unsigned rows) const {
    return (static_cast<uint64_t>(y) << (2 * bits_ + 2)) |
           (static_cast<uint64_t>(l) << (bits_ + 2)) | (static_cast<uint64_t>(r) << 2) | rows;
  }
  Span decode(uint64_t code) const {
    return Span{static_cast<int64_t>(code >> (2 * bits_ + 2)),
                static_cast<int64_t>((code >> (bits_ + 2)) & mask_),
                static_cast<int64_t>((code >> 2) & mask_), static_cast<unsigned>(code & 3)};
  }

 private:
  int bits_;
  uint64_t mask_;
};

// The first 8-byte boundary at or after p.
inline uint8_t* align8(uint8_t* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return p + ((8 - (a & 7)) & 7);
}

// ---- the record --------------------------------------------------------------------------

// Bounding box and count of the pixels a fill set.
struct FillOutcome {
  int64_t count = 0;
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Writes the whole record: area, the new value of each channel (one channel:
// value[1] = value[2] = 0), the bounding rectangle.
template <typename T, int CH>
void writeRecord(ConnectedComponent* pRegion, const FillOutcome& o, const T* newVal) {
  ConnectedComponent r;
  r.area = static_cast<double>(o.count);
  for (int c = 0; c < 3; ++c) r.value[c] = c < CH ? static_cast<double>(newVal[c]) : 0.0;
  r.rect.x = static_cast<int32_t>(o.minX);
  r.rect.y = static_cast<int32_t>(o.minY);
  r.rect.width = static_cast<int32_t>(o.maxX - o.minX + 1);
  r.rect.height = static_cast<int32_t>(o.maxY - o.minY + 1);
  std::memcpy(pRegion, &r, sizeof(r));
}

// ---- the bodies of the one-channel plain fills -----------------------------------------------
//
// Each is the whole behaviour of the export of the same name: the checks, the
// early return when the seed pixel already holds newVal, the fill, the
// record.  They use at most fillBufferBytes(roi) bytes of pBuffer (none for
// a one-row region) and keep nothing between calls.
#define OXV_FLOODFILL_BODY_TYPES(X) \
  X(8u, uint8_t)                    \
  X(16u, uint16_t)                  \
  X(32s, int32_t)

#define OXV_FLOODFILL_DECLARE_BODY(tn, T)                                                        \
  StatusCode floodFill4Con_##tn##_C1IR(T* pImage, int32_t step, ImageSize roi, ImagePoint seed,  \
                                       T newVal, ConnectedComponent* pRegion, uint8_t* pBuffer); \
  StatusCode floodFill8Con_##tn##_C1IR(T* pImage, int32_t step, ImageSize roi, ImagePoint seed,  \
                                       T newVal, ConnectedComponent* pRegion, uint8_t* pBuffer);
OXV_FLOODFILL_BODY_TYPES(OXV_FLOODFILL_DECLARE_BODY)
#undef OXV_FLOODFILL_DECLARE_BODY

}  // namespace oxv::floodfill
