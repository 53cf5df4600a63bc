// Separable filter: spec and buffer sizes, and Init.
#include "filter/separable/separable_core.h"

#include <cstring>

namespace oxv::separable {
namespace {

constexpr bool kernelTypeAccepted(DataType t) { return t == DataType16s || t == DataType32f; }
// Any type but 32f counts as 2 bytes, so callers run kernelTypeAccepted first.
constexpr int64_t coefficientBytes(DataType t) { return t == DataType32f ? 4 : 2; }
constexpr bool channelsAccepted(int32_t n) { return n == 1 || n == 3 || n == 4; }

// Writes the record and the coefficients at pSpec (any alignment).
template <typename C>
void writeSpec(FilterSeparableSpec* pSpec, const C* pRowKernel, const C* pColumnKernel,
               ImageSize kernelSize, FilterSeparableSpec record) {
  // One block holds everything: the record area, then the row coefficients, then the column
  // coefficients with no gap. With 16s taps and a 5 x 3 kernel, the column part starts 10 bytes
  // after the row part.
  uint8_t* base = reinterpret_cast<uint8_t*>(pSpec);
  uint8_t* row = base + kSpecRecordBytes;
  uint8_t* column = row + static_cast<int64_t>(sizeof(C)) * kernelSize.width;
  if constexpr (sizeof(C) == 2) {
    // The record keeps absolute addresses into this same block, so a byte copy of the spec
    // elsewhere would still refer to the original memory. The pair of the other coefficient type
    // is null.
    record.pRowKernel16s = reinterpret_cast<const int16_t*>(row);
    record.pColumnKernel16s = reinterpret_cast<const int16_t*>(column);
    record.pRowKernel32f = nullptr;
    record.pColumnKernel32f = nullptr;
  } else {
    record.pRowKernel32f = reinterpret_cast<const float*>(row);
    record.pColumnKernel32f = reinterpret_cast<const float*>(column);
    record.pRowKernel16s = nullptr;
    record.pColumnKernel16s = nullptr;
  }
  record.kernelWidth = kernelSize.width;
  record.kernelHeight = kernelSize.height;
  // Computed once every other field is final; a field changed after this point would no longer be
  // covered by the word as computed.
  record.check = specCheckWord(record);
  // The caller's arrays may lie anywhere, even in the filter spec's own memory.
  std::memmove(row, pRowKernel, sizeof(C) * static_cast<size_t>(kernelSize.width));
  std::memmove(column, pColumnKernel, sizeof(C) * static_cast<size_t>(kernelSize.height));
  // Copied as bytes because base need not be aligned for the struct, and last, so that it cannot
  // overwrite coefficients still to be read.
  std::memcpy(base, &record, sizeof record);
}

}  // namespace

StatusCode separableSpecSize(ImageSize kernelSize, DataType kernelType, int32_t numChannels,
                             int32_t* pSpecSize) {
  OXV_CHECK(check::size(kernelSize.width, kernelSize.height));
  OXV_CHECK(check::notNull(pSpecSize));
  if (!kernelTypeAccepted(kernelType)) return StatusDataTypeError;
  if (!channelsAccepted(numChannels)) return StatusChannelCountError;
  // Widened before adding, since two int32 sides can exceed int32. A 5 x 3 kernel of 16s taps
  // needs (5 + 3) * 2 = 16 bytes plus the fixed part; the channel count is validated but does not
  // change the size.
  const int64_t size =
      (int64_t(kernelSize.width) + kernelSize.height) * coefficientBytes(kernelType) +
      kSpecFixedBytes;
  OXV_CHECK(check::fitsInt32(size));
  *pSpecSize = static_cast<int32_t>(size);
  return StatusNoError;
}

// Returns the work buffer size, or -1 if it does not fit int64_t. The terms must cover what
// layoutRing() carves out: 8 bytes per row pointer, kernelHeight slots of (width + kernelWidth -
// 1) * channels floats, and the scratch behind them, which also absorbs the alignment shift.
int64_t separableBufferBytes(int64_t width, int64_t kernelWidth, int64_t kernelHeight,
                             int64_t channels, int64_t coefficientBytes) {
  // Every term in 128 bits: a width near 2^63 must not wrap before the test.
  using I = __int128;
  const I rows = (I{width} + kernelWidth - 1) * kernelHeight;
  // For width 100, a 5 x 3 kernel, one channel and 2-byte taps: rows = 104 * 3 = 312, size = 1280
  // + 24 + 4 * (10 + 312) = 2592. Pointers and slots take 1272 of it, leaving 1320 for shift and
  // scratch.
  const I size = I{256} * kernelWidth + I{8} * kernelHeight +
                 I{4} * channels * (I{coefficientBytes} * kernelWidth + rows);
  return size > INT64_MAX ? -1 : static_cast<int64_t>(size);
}

StatusCode separableBufferSize_L(const ImageSizeL* roiSize, ImageSize kernelSize,
                                 DataType dataType, DataType kernelType, int32_t numChannels,
                                 int64_t* pBufferSize) {
  OXV_CHECK(check::size(roiSize->width, roiSize->height, kernelSize.width, kernelSize.height));
  OXV_CHECK(check::notNull(pBufferSize));
  // Accepts the union of the types the two Init functions take; the type does not enter the size,
  // as ring slots hold floats throughout.
  if (dataType != DataType8u && dataType != DataType16u && dataType != DataType16s &&
      dataType != DataType32f)
    return StatusDataTypeError;
  if (!kernelTypeAccepted(kernelType)) return StatusDataTypeError;
  if (!channelsAccepted(numChannels)) return StatusChannelCountError;
  // The ROI height is only validated: the ring holds kernelHeight rows however tall the image is.
  const int64_t size = separableBufferBytes(roiSize->width, kernelSize.width, kernelSize.height,
                                            numChannels, coefficientBytes(kernelType));
  if (size < 0) return StatusSizeTooLarge;
  *pBufferSize = size;
  return StatusNoError;
}

StatusCode separableInit_16s(const int16_t* pRowKernel, const int16_t* pColumnKernel,
                             ImageSize kernelSize, int32_t divisor, int32_t scaleFactor,
                             DataType dataType, int32_t numChannels, FilterSeparableSpec* pSpec) {
  OXV_CHECK(check::notNull(pRowKernel, pSpec, pColumnKernel));
  OXV_CHECK(check::size(kernelSize.width, kernelSize.height));
  if (dataType != DataType16s && dataType != DataType8u) return StatusDataTypeError;
  if (!channelsAccepted(numChannels)) return StatusChannelCountError;
  // Only zero is refused; a negative divisor is stored as given.
  if (divisor == 0) return StatusDivisorZero;
  FilterSeparableSpec record{};
  record.kind = SeparableKernelType16s;
  record.divisor = divisor;
  record.scaleFactor = scaleFactor;
  record.numChannels = numChannels;
  writeSpec(pSpec, pRowKernel, pColumnKernel, kernelSize, record);
  return StatusNoError;
}

StatusCode separableInit_32f(const float* pRowKernel, const float* pColumnKernel,
                             ImageSize kernelSize, DataType dataType, int32_t numChannels,
                             FilterSeparableSpec* pSpec) {
  OXV_CHECK(check::notNull(pRowKernel, pSpec, pColumnKernel));
  OXV_CHECK(check::size(kernelSize.width, kernelSize.height));
  if (dataType != DataType8u && dataType != DataType16u && dataType != DataType32f)
    return StatusDataTypeError;
  if (!channelsAccepted(numChannels)) return StatusChannelCountError;
  FilterSeparableSpec record{};
  record.kind = SeparableKernelType32f;
  // Float kernels take no divisor or scale from the caller, so the record gets the neutral values
  // 1 and 0.
  record.divisor = 1;
  record.scaleFactor = 0;
  record.numChannels = numChannels;
  writeSpec(pSpec, pRowKernel, pColumnKernel, kernelSize, record);
  return StatusNoError;
}

}  // namespace oxv::separable
