/*
 * Computes buffer sizes in bytes from roi, mask, element type and channel count, without
 * allocating or touching pixels. Both formulas build their total in Checked arithmetic and finish
 * in store, which turns an unrepresentable total into a status.
 */
#include "morphology/morph_sizes.h"

#include "frame/extent.h"

namespace oxv::morph {

namespace {

Checked align32(Checked v) { return roundUp(v, 32); }

// The range test precedes the cast, so narrowing to int32_t cannot change the value.
StatusCode store(Checked size, int32_t* pSize) {
  if (!size.fits() || size.value() > INT32_MAX || size.value() < 0) return StatusSizeTooLarge;
  *pSize = static_cast<int32_t>(size.value());
  return StatusNoError;
}

}  // namespace

StatusCode morphWorkBufferSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                               int32_t channels, int32_t* pSize) {
  if (!pSize) return StatusNullPointer;
  if (roiSize.width < 1 || roiSize.height < 1) return StatusSizeError;
  if (maskSize.width < 1 || maskSize.height < 1) return StatusMaskSizeError;
  if (channels != 1 && channels != 3 && channels != 4) return StatusChannelsNotSupported;
  if (dataType != DataType8u && dataType != DataType16u && dataType != DataType16s &&
      dataType != DataType32f)
    return StatusDataTypeError;

  // Widened first, so sums such as w + mW - 1 cannot overflow; the products that can grow further
  // go through Checked.
  const int64_t w = roiSize.width, h = roiSize.height;
  const int64_t mW = maskSize.width, mH = maskSize.height;
  const int64_t e = morphElementSize(dataType);

  // The bordered area: the whole enlarged roi when the mask is at least as
  // wide or as high as the roi, else the larger of the horizontal and the
  // vertical border strips.
  Checked area(0);
  if (mW >= w || mH >= h) {
    area = Checked(w + mW - 1) * (h + mH - 1);
  } else {
    // Half of mH - 1, rounded up: mH = 4 gives 2, mH = 5 also 2. It is 0 only for a mask one row
    // high, which then needs no strip.
    const int64_t down = mH - 1 - ((mH - 1) >> 1);
    const int64_t right = mW - 1 - ((mW - 1) >> 1);
    const Checked a1 = down > 0 ? Checked(mH - 1 + down) * (w + mW - 1) : Checked(0);
    if (right > 0) {
      const Checked a2 = Checked(mW - 1 + right) * (h + mH - 1);
      area = a2.value() > a1.value() ? a2 : a1;
    } else {
      area = a1;
    }
  }
  // Example, 8u, one channel, roi 10x10, mask 3x3: both strips are 3 * 12 = 36, so 64 + 32 * 3 +
  // 32 + 0 + 32 = 224.
  const Checked size = align32(area * e * channels) + align32(Checked(w) * channels * e) * mH +
                       align32(Checked(mW) * channels * e) + (dataType == DataType32f ? 64 : 0) +
                       32;
  return store(size, pSize);
}

StatusCode morphWorkBufferSizeForward(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                      int32_t channels, int32_t* pSize) {
  return morphWorkBufferSize(roiSize, maskSize, dataType, channels, pSize);
}

StatusCode morphRowsBufferSize(int32_t width, ImageSize maskSize, int32_t rowFactor,
                               int32_t dataType, int32_t channels, int32_t* pSize) {
  if (!pSize) return StatusNullPointer;
  const int64_t mH = maskSize.height;
  const int64_t e = morphElementSize(dataType);
  // Example, 8u, one channel, width 10, mask height 3, rowFactor 2: 8 * 16 + 7 * 42 + 32 = 454;
  // this total is not rounded to 32.
  const Checked size = Checked(8) * (Checked(5) * mH + 1) +
                       (Checked(rowFactor) * mH + 1) * (Checked(width) * channels * e + 32) + 32;
  return store(size, pSize);
}

}  // namespace oxv::morph
