// Gaussian filter: size rules, the kernel computation and the Init cores.
#include <cmath>
#include <cstring>

#include "filter/gaussian/gaussian_core.h"
#include "filter/gaussian/gaussian_driver.h"
#include "filter/pipeline/pipeline.h"
#include "frame/vector.h"

namespace oxv::gaussian {
namespace {

using i128 = __int128;
constexpr i128 kI64Max = INT64_MAX;

// Clamps at the top only, which is enough because the sizes passed in are sums of non-negative
// terms.
int64_t clampToI64(i128 v) { return v > kI64Max ? INT64_MAX : static_cast<int64_t>(v); }

// ---- work-area terms of the row-border and column pipelines -----------------------------
// The 32-bit buffer size includes the buffer sizes of a row-border pipeline
// and of a column pipeline over the region {W, m} with kernel size k.  A size
// that does not fit 32 bits comes back as kTooLarge.
constexpr i128 kTooLarge = kI64Max;

// Each member is either a size that a 32-bit query returned or kTooLarge; callers must test for
// kTooLarge before using a sum built from it.
struct PipelineSizes {
  i128 row;
  i128 col;
};

// Every status other than StatusNoError becomes kTooLarge, whatever the reason for the failure, so
// the cause is not passed on.
i128 pipelineSize(StatusCode (*query)(ImageSize, int32_t, int32_t*), ImageSize roi, int32_t k) {
  int32_t size = 0;
  return query(roi, k, &size) == StatusNoError ? i128{size} : kTooLarge;
}

// Expects a data type and channel count that checkKernelTypeChannels has accepted: the default
// branch takes whatever is left as 32f, and a channel count other than 3 is treated as 1. The 32f
// column query is the same for both channel counts.
PipelineSizes pipelineBufferSizes(int32_t dataType, int32_t channels, ImageSize roi, int32_t k) {
  using namespace oxv::pipeline;
  const bool c3 = channels == 3;
  switch (dataType) {
    case DataType8u:
      return {pipelineSize(c3 ? rowBorderPipelineBufferSize_8u16s_C3R
                              : rowBorderPipelineBufferSize_8u16s_C1R, roi, k),
              pipelineSize(c3 ? columnPipelineBufferSize_16s_C3R : columnPipelineBufferSize_16s_C1R,
                           roi, k)};
    case DataType16u:
      return {pipelineSize(c3 ? rowBorderPipelineBufferSize_16u_C3R
                              : rowBorderPipelineBufferSize_16u_C1R, roi, k),
              pipelineSize(c3 ? columnPipelineBufferSize_16u_C3R : columnPipelineBufferSize_16u_C1R,
                           roi, k)};
    case DataType16s:
      return {pipelineSize(c3 ? rowBorderPipelineBufferSize_16s_C3R
                              : rowBorderPipelineBufferSize_16s_C1R, roi, k),
              pipelineSize(c3 ? columnPipelineBufferSize_16s_C3R : columnPipelineBufferSize_16s_C1R,
                           roi, k)};
    default:  // DataType32f
      return {pipelineSize(c3 ? rowBorderPipelineBufferSize_32f_C3R
                              : rowBorderPipelineBufferSize_32f_C1R, roi, k),
              pipelineSize(columnPipelineBufferSize_32f, roi, k)};
  }
}

// The first checks of the size queries and the Init functions, in order.
StatusCode checkKernelTypeChannels(int32_t kernelSize, int32_t dataType, int32_t numChannels) {
  // The order decides which status a call with several bad arguments returns, so a new check must
  // not be put ahead of these.
  if (!isOddKernelSize(kernelSize)) return StatusBadArgument;
  if (!isGaussianDataType(dataType)) return StatusDataTypeError;
  if (numChannels != 1 && numChannels != 3) return StatusChannelCountError;
  return StatusNoError;
}

}  // namespace

// Bytes of one ring row: one 4-byte float per element, rounded up to a multiple of 64. Width 10
// with 3 channels gives 120 bytes, stored as 128. Returns -1 when the result does not fit 64 bits.
int64_t ringStepBytes(int64_t width, int64_t channels) {
  const i128 v = (i128{width} * channels * 4 + 63) & ~i128{63};
  return v > kI64Max ? -1 : static_cast<int64_t>(v);
}

// Adds k + 1 ring rows, the 12k-byte tail and 64 bytes of slack that let the driver align the
// start of the buffer. For width 10, 3 channels and k = 5 that is 6 * 128 + 60 + 64 = 892. An
// overflow in either step gives -1.
int64_t lBufferSize(int64_t width, int32_t k, int32_t channels) {
  const int64_t a = ringStepBytes(width, channels);
  if (a < 0) return -1;
  const i128 size = (i128{k} + 1) * a + 12 * i128{k} + 64;
  return size > kI64Max ? -1 : static_cast<int64_t>(size);
}

// Unnormalised weight at distance x, with s = 1 / sigma^2. The centre is answered without exp: for
// a tiny sigma s is infinite, and 0 times infinity would make the centre NaN, while the other taps
// correctly fall to 0.
float gaussianTap(int64_t x, float s) {
  if (x == 0) return 1.0f;
  const float xf = static_cast<float>(x);
  const float a = -0.5f * (xf * xf);
  return std::exp(a * s);
}

// ---- vector helpers of the Init path --------------------------------------------------
StatusCode multiplyByScalar_32f_I(float value, float* pSrcDst, int32_t len) {
  OXV_CHECK(check::notNull(pSrcDst));
  OXV_CHECK(check::size(len));
  if (value == 1.0f) return StatusNoError;
  if (value == 0.0f) return zeroVector_32f(pSrcDst, len);
  for (int32_t i = 0; i < len; ++i) pSrcDst[i] = pSrcDst[i] * value;
  return StatusNoError;
}

// Multiplies by the rounded reciprocal instead of dividing each element, so the last bit can
// differ from a true division. Negative zero is refused as well, since it compares equal to 0.
StatusCode divideByScalar_32f_I(float value, float* pSrcDst, int32_t len) {
  OXV_CHECK(check::notNull(pSrcDst));
  OXV_CHECK(check::size(len));
  if (value == 0.0f) return StatusDivideByZero;
  return multiplyByScalar_32f_I(1.0f / value, pSrcDst, len);
}

// ---- sizes ---------------------------------------------------------------------------------
StatusCode gaussianSpecPrefixSizes64(ImageSize roiSize, int32_t kernelSize, int32_t dataType,
                                     int32_t numChannels, int64_t* pPrefixSize,
                                     int64_t* pAreaSize) {
  OXV_CHECK(check::notNull(pAreaSize));
  OXV_CHECK(check::notNull(pPrefixSize));
  OXV_CHECK(check::size(roiSize.height, roiSize.width));
  OXV_CHECK(checkKernelTypeChannels(kernelSize, dataType, numChannels));
  const i128 k = kernelSize;
  const i128 W = roiSize.width;
  const i128 H = roiSize.height;
  // The pipelines are sized for at most k rows: m is the smaller of the kernel size and the region
  // height.
  const i128 m = k < H ? k : H;
  // Elements of a row widened by k pixels, rounded up to a multiple of 8: W = 10, k = 5 and 3
  // channels give 45, hence 48.
  const i128 R = ((W + k) * numChannels + 7) & ~i128{7};
  const PipelineSizes p = pipelineBufferSizes(
      dataType, numChannels, ImageSize{roiSize.width, static_cast<int32_t>(m)}, kernelSize);
  // Computed even when a pipeline size is kTooLarge: 128 bits hold the sum of two such values, and
  // the result is then replaced by INT64_MAX.
  i128 area;
  if (dataType == DataType32f) {
    area = 4 * R * (m + 2 * k) + 96 + p.row + 32 + p.col + 32 + 8 * (m + k) + 32;
  } else {
    // Integer types count 2-byte elements where 32f counts 4-byte ones. The 8-byte entries here
    // number H + k, not m + k, so the area keeps growing with the region height.
    area = 2 * R * (k - 1) + 2 * R * (m + k) + 96 + p.row + 32 + p.col + 32 + 8 * (H + k) + 32;
  }
  *pAreaSize = (p.row == kTooLarge || p.col == kTooLarge) ? INT64_MAX : clampToI64(area);
  *pPrefixSize = prefixSize(kernelSize, dataType);
  return StatusNoError;
}

StatusCode gaussianSpecPrefixSizes(ImageSize roiSize, int32_t kernelSize, int32_t dataType,
                                   int32_t numChannels, int32_t* pPrefixSize,
                                   int32_t* pAreaSize) {
  // These checks cannot be left to the 64-bit query, which is given the addresses of two locals
  // and would never see a null from the caller.
  OXV_CHECK(check::notNull(pAreaSize));
  OXV_CHECK(check::notNull(pPrefixSize));
  int64_t prefix = 0, area = 0;
  OXV_CHECK(gaussianSpecPrefixSizes64(roiSize, kernelSize, dataType, numChannels, &prefix, &area));
  OXV_CHECK(check::fitsInt32(prefix));
  // Also turns the INT64_MAX of a failed pipeline query into an error. Both outputs are written
  // only after both sizes have passed.
  OXV_CHECK(check::fitsInt32(area));
  *pAreaSize = static_cast<int32_t>(area);
  *pPrefixSize = static_cast<int32_t>(prefix);
  return StatusNoError;
}

StatusCode filterGaussianGetBufferSizeCore_L(const ImageSizeL* roiSize, int32_t kernelSize,
                                             int32_t dataType, uint32_t borderType,
                                             int32_t numChannels, int64_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize, roiSize));
  OXV_CHECK(check::size(roiSize->height, roiSize->width));
  OXV_CHECK(checkKernelTypeChannels(kernelSize, dataType, numChannels));
  if (!borderAcceptedL(borderType)) return StatusBorderError;
  // Height, data type and border type are validated but do not change the size, because the ring
  // rows hold floats for every source type.
  const int64_t size = lBufferSize(roiSize->width, kernelSize, numChannels);
  if (size < 0) return StatusSizeTooLarge;
  *pBufferSize = size;
  return StatusNoError;
}

// ---- Init -------------------------------------------------------------------------------------
StatusCode filterGaussianInitCore_L(const ImageSizeL* roiSize, int32_t kernelSize, float sigma,
                                    uint32_t borderType, int32_t dataType, int32_t numChannels,
                                    FilterGaussianSpecL* pSpec, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSpec));
  OXV_CHECK(check::notNull(pBuffer, roiSize));
  OXV_CHECK(check::size(roiSize->height, roiSize->width));
  OXV_CHECK(checkKernelTypeChannels(kernelSize, dataType, numChannels));
  if (!check::positive(sigma)) return StatusBadArgument;  // NaN refused too
  if (!borderAcceptedL(borderType)) return StatusBorderError;

  const int32_t r = kernelSize >> 1;
  // halfKernelOf gives the read-only view the drivers use; Init is the writer of the same floats
  // inside the spec.
  float* h = const_cast<float*>(halfKernelOf(pSpec));
  const float s = 1.0f / (sigma * sigma);
  float sides = 0.0f;
  for (int32_t j = 0; j < r; ++j) {
    // Taps are stored from the outermost inwards, with the centre at h[r]. For k = 5 and sigma = 1
    // they are 0.1353, 0.6065 and 1; d is 2.4837, and the stored values become 0.0545, 0.2442 and
    // 0.4026. Summing in another order can change the low bits.
    h[j] = gaussianTap(r - j, s);
    sides = sides + h[j];
  }
  const float d = 1.0f + 2.0f * sides;
  h[r] = 1.0f;
  divideByScalar_32f_I(d, h, r + 1);  // d >= 1: cannot fail

  storeU32(pSpec, 0, static_cast<uint32_t>(kernelSize));
  storeU32(pSpec, 4, kSpecLHeaderConstant);
  storeU32(pSpec, 8, static_cast<uint32_t>(dataType));
  storeU32(pSpec, 16, 0);
  return StatusNoError;
}

StatusCode gaussianSpecPrefixInit(ImageSize roiSize, int32_t kernelSize, float sigma,
                                  uint32_t borderType, int32_t dataType, int32_t numChannels,
                                  uint8_t* pSpec, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSpec));
  OXV_CHECK(check::notNull(pBuffer));
  OXV_CHECK(check::size(roiSize.height, roiSize.width));
  OXV_CHECK(checkKernelTypeChannels(kernelSize, dataType, numChannels));
  if (!check::positive(sigma)) return StatusBadArgument;
  if (!borderAccepted32(borderType)) return StatusBorderError;
  // The filter spec this Init writes must be describable by the 32-bit size query.
  const int64_t prefix = prefixSize(kernelSize, dataType);
  OXV_CHECK(check::fitsInt32(prefix + specSizeL(kernelSize)));

  const int32_t k = kernelSize;
  const int32_t r = k >> 1;
  uint8_t* kernelAt = alignUp(pSpec + kSpecHeaderBytes, 16);
  // The scratch buffer holds k floats from the first 16-byte boundary, so up to 15 bytes ahead of
  // them are skipped.
  float* b = reinterpret_cast<float*>(alignUp(pBuffer, 16));
  const float s = 1.0f / (sigma * sigma);
  // Unlike filterGaussianInitCore_L, this builds all k taps and sums them from left to right, so
  // the two normalisations may differ in the last bits.
  for (int32_t j = 0; j < k; ++j) b[j] = gaussianTap(j - r, s);
  float sum = 0.0f;
  for (int32_t j = 0; j < k; ++j) sum = sum + b[j];
  const float inv = 1.0f / sum;

  uint32_t fractionBits = 0;
  if (dataType == DataType32f) {
    // Block j: eight copies of coefficient j.  The blocks stay inside the
    // prefix: where the alignment gap leaves less room, the last block holds
    // the copies that fit.
    uint8_t* const end = pSpec + prefix;
    for (int32_t j = 0; j < k; ++j) {
      const float v = inv * b[j];
      b[j] = v;
      uint8_t* block = kernelAt + int64_t{32} * j;
      for (int c = 0; c < 8 && block + 4 * (c + 1) <= end; ++c) std::memcpy(block + 4 * c, &v, 4);
    }
  } else {
    fractionBits = dataType == DataType8u ? 12 : 15;
    const float one = dataType == DataType8u ? 4096.0f : 32768.0f;
    for (int32_t j = 0; j < k; ++j) {
      const float t = (one * b[j]) * inv;
      // Adding 0.5 and truncating rounds to nearest, as t is never negative; in float, 0.49999997
      // + 0.5 would already round up to 1. Each tap is rounded alone: 8u with k = 3 and sigma = 1
      // gives 1123, 1851, 1123, which add up to 4097 rather than 4096.
      int32_t q = static_cast<int32_t>(static_cast<double>(t) + 0.5);
      if (q > 32767) q = 32767;  // a 16-bit centre of exactly 32768
      const int16_t entry = static_cast<int16_t>(q);
      std::memcpy(kernelAt + 2 * int64_t{j}, &entry, 2);
    }
  }

  storeU32(pSpec, 0, static_cast<uint32_t>(k));
  storeU32(pSpec, 4, kPrefixHeaderConstant);
  storeU32(pSpec, 8, static_cast<uint32_t>(dataType));
  storeU32(pSpec, 12, borderType);
  storeU32(pSpec, 16, fractionBits);
  return StatusNoError;
}

// ---- planes and in place ---------------------------------------------------------------
StatusCode gaussianReadSpan(const void* pSrc, int64_t srcStep, ImageSizeL roi, int32_t kernelSize,
                            uint32_t normalisedBorder, int64_t pixelBytes, RowSpan* span) {
  const int64_t r = kernelSize >> 1;
  const uint32_t b = normalisedBorder;
  // Rows outside the region count as read only where the border flag says they are in memory. For
  // height 100 and k = 5 the span is rows -2 to 101 with both flags set, and 0 to 99 with neither.
  const Int128 first = (b & BorderInMemTop) != 0 ? -r : 0;
  const Int128 last = Int128{roi.height} - 1 + ((b & BorderInMemBottom) != 0 ? r : 0);
  return check::planeSpan(pSrc, srcStep, first, last, roi.width, pixelBytes,
                          (b & BorderInMemLeft) != 0 ? r : 0, (b & BorderInMemRight) != 0 ? r : 0,
                          span);
}

// True when a source row would be read after a destination row has overwritten it. Rows above the
// region need no extra test, as they are made before the first destination row is written.
bool gaussianReadsAfterWrite(const RowSpan& read, const RowSpan& written, int64_t height,
                             int32_t kernelSize, uint32_t normalisedBorder) {
  const int64_t r = kernelSize >> 1;
  // Source row s is made just before destination row s - r is written.
  if (readsAfterWrite(read, r, written)) return true;
  const uint32_t b = normalisedBorder;
  // Bottom rows in memory are part of the span already tested, and a constant border reads no
  // source row.
  if ((b & BorderInMemBottom) != 0 || (b & 0x0F) == BorderConst) return false;
  // The last r destination rows: row y + r below the region stands for a
  // row read again just before destination row y is written.
  const bool top = (b & BorderInMemTop) != 0;
  for (int64_t y = height - r > 0 ? height - r : 0; y < height; ++y) {
    // With height 10, r = 2 and a mirror border that does not repeat the edge, y = 9 needs row 11,
    // which stands for row 7. The lag m - y is then -2: row 7 is read again after destination rows
    // 7 and 8 are written.
    const int64_t m = outsideIndex(y + r, height, b & 0x0F, top, false);
    RowSpan row = read;
    row.firstRow = m;
    row.rows = 1;
    if (readsAfterWrite(row, m - y, written)) return true;
  }
  return false;
}

}  // namespace oxv::gaussian
