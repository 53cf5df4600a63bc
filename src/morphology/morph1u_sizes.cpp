// Sizes of the one-bit records and work buffers, in 64 bits.
#include <algorithm>

#include "frame/check.h"
#include "morphology/morph1u.h"
#include "morphology/morph_sizes.h"

namespace oxv::morph1u {

namespace {

constexpr int64_t align16(int64_t x) { return (x + 15) & ~int64_t{15}; }
constexpr int64_t align32(int64_t x) { return (x + 31) & ~int64_t{31}; }
constexpr int64_t kMax32 = 0x7FFFFFFF;

}  // namespace

// Sizes of one record and its work buffer. The result is written only when both fit in 32 bits.
StatusCode borderSizes(int64_t w, ImageSize maskSize, Sizes1u* out) {
  const int64_t mW = maskSize.width, mH = maskSize.height;
  // Below 2^62 for 32-bit extents: the mask area is tested before it is tripled.
  const int64_t n = align16(mW * mH);
  // Has to precede the calls below, which take the width cast to 32 bits.
  if (w > kMax32 || n > kMax32) return StatusSizeTooLarge;
  // A 3 by 3 mask has 9 elements, padded to 16, so the record takes 144 + 48 = 192 bytes.
  const int64_t spec = 144 + 3 * n;
  if (spec > kMax32) return StatusSizeTooLarge;
  int32_t work = 0, rows = 0;
  OXV_CHECK(morph::morphWorkBufferSize(ImageSize{static_cast<int32_t>(w), 1}, maskSize,
                                       DataType8u, 1, &work));
  OXV_CHECK(morph::morphRowsBufferSize(static_cast<int32_t>(w), maskSize,
                                       static_cast<int32_t>(mH), DataType8u, 1, &rows));
  const int64_t p = (16 * mH + 64) + align16(24 * mH) + n + std::max<int64_t>(work, rows);
  const int64_t q = 2 * mH * align16(4 * (w + mW)) + 16;
  // The larger of two separate needs, not their sum, so the buffer holds either p or q bytes.
  const int64_t buffer = std::max(p, q);
  if (buffer > kMax32) return StatusSizeTooLarge;
  *out = Sizes1u{spec, buffer};
  return StatusNoError;
}

// Two inner records and two inner buffers, plus room for a mask and an image.
StatusCode advSizes(ImageSize roiSize, ImageSize maskSize, Sizes1u* out) {
  Sizes1u inner;
  OXV_CHECK(borderSizes(roiSize.width, maskSize, &inner));
  const int64_t mW = maskSize.width, mH = maskSize.height;
  // Setting the low bit rounds an even extent up to odd: 4 becomes 5 and 5 stays 5. Clearing it
  // below gives 4 for both.
  const int64_t spec = (mW | 1) * (mH | 1) + 2 * inner.spec + 64;
  const int64_t buffer = align32(roiSize.width + (mW & ~int64_t{1})) *
                             (int64_t{roiSize.height} + (mH & ~int64_t{1})) +
                         2 * inner.buffer;
  if (spec > kMax32 || buffer > kMax32) return StatusSizeTooLarge;
  *out = Sizes1u{spec, buffer};
  return StatusNoError;
}

}  // namespace oxv::morph1u
