// Fixed-kernel filters: buffer sizes, the overlap test and the check sequence.
#include "filter/fixed/fixed_core.h"

#include <algorithm>

#include "filter/pipeline/pipeline.h"
#include "frame/overlap.h"

namespace oxv::fixed {
namespace {

// Rounds up by division, so a need not be a power of two; v must not be negative. For example,
// alignUp(404, 32) is 435 / 32 * 32 = 416.
constexpr int64_t alignUp(int64_t v, int64_t a) { return (v + a - 1) / a * a; }

}  // namespace

// Returns -1 as soon as a scratch query refuses the region. For kLowpass32fRule with width 100 and
// k = 3, a row is 400 bytes rounded up to 448, and 21 rows take 9408; adding 72 and 304 gives 9784
// before the two scratch sizes.
int64_t separableBufferSize(const SeparableBufferRule& rule, ImageSize roiSize, int32_t k) {
  int32_t rowScratch = 0, columnScratch = 0;
  if (rule.rowScratch(roiSize, k, &rowScratch) != StatusNoError) return -1;
  if (rule.columnScratch(roiSize, k, &columnScratch) != StatusNoError) return -1;
  // The width is widened before it is multiplied: at 4 bytes a pixel, a width of 2^29 would
  // already overflow 32 bits.
  const int64_t row = alignUp(int64_t{roiSize.width} * rule.workPixelBytes, rule.rowAlignment);
  return (2 * int64_t{k} + 15) * row + int64_t{rule.perLength} * k + rule.fixedBytes +
         rowScratch + columnScratch;
}

namespace {
// fixedSeparableDriver lays out 3k + 30 row pointers. At 8 bytes each, 24k covers the first part,
// and 304 covers the other 240 bytes plus two alignment gaps of up to 31 bytes, 302 in all.
constexpr SeparableBufferRule kLowpass32fRule{4, 64, 24, 304,
                                              &pipeline::rowBorderPipelineBufferSize_32f_C1R,
                                              &pipeline::columnPipelineBufferSize_32f};
// With k = 3 this gives 72 + 368 = 440 bytes beside the rows, enough for the 3x3 driver's 312
// bytes of slots and its gaps of up to 31 and 63 bytes, 406 in all.
constexpr SeparableBufferRule kSobelCross32fRule{4, 64, 24, 368,
                                                 &pipeline::rowBorderPipelineBufferSize_32f_C1R,
                                                 &pipeline::columnPipelineBufferSize_32f};
// 8-bit sources: 16-bit work rows (the Laplacian's 3x3 pass keeps two
// half-rows per work row, counted at 4 bytes a pixel).
constexpr SeparableBufferRule kLowpass8uRule{2, 32, 24, 368,
                                             &pipeline::rowBorderPipelineBufferSize_8u16s_C1R,
                                             &pipeline::columnPipelineBufferSize_16s_C1R};
constexpr SeparableBufferRule kLaplacian8u16sRule{4, 64, 48, 576,
                                                  &pipeline::rowBorderPipelineBufferSize_8u16s_C1R,
                                                  &pipeline::columnPipelineBufferSize_16s_C1R};
}  // namespace

int64_t lowpassBufferSize_8u(ImageSize roiSize, int32_t k) {
  return separableBufferSize(kLowpass8uRule, roiSize, k);
}
int64_t laplacianBufferSize_8u16s(ImageSize roiSize, int32_t k) {
  return separableBufferSize(kLaplacian8u16sRule, roiSize, k);
}

// For 100 x 50 and k = 5, r is 2 and the strips need 3 * 2 * 104 = 624 pixels, so the size is 32 +
// 12 * 416 + 2496 = 7520 bytes. No scratch query is asked, so a checked region never gives a
// negative result.
int64_t laplacianBufferSize_32f(ImageSize roiSize, int32_t k) {
  const int64_t w = roiSize.width, h = roiSize.height, r = k / 2;
  const int64_t scratchRows = k == 3 ? 3 : 12;
  // One of w, h is at most k for the whole copy: no product can overflow.
  const int64_t piecePixels = (k < w && k < h) ? 3 * r * (std::max(w, h) + 2 * r)
                                                : (w + 2 * r) * (h + 2 * r);
  return 32 + scratchRows * alignUp(4 * w, 32) + alignUp(4 * piecePixels, 32);
}

int64_t lowpassBufferSize_32f(ImageSize roiSize, int32_t k) {
  return separableBufferSize(kLowpass32fRule, roiSize, k);
}
int64_t sobelCrossBufferSize_32f(ImageSize roiSize, int32_t k) {
  return separableBufferSize(kSobelCross32fRule, roiSize, k);
}

StatusCode fixedBufferSizeQuery(BufferSizeRule rule, ImageSize roiSize, int32_t mask,
                                int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  // maskLength turns anything but 3x3 into 5, so an unknown mask has to be refused before it is
  // called.
  if (!maskAccepted(mask)) return StatusMaskSizeError;
  const int64_t bytes = rule(roiSize, maskLength(mask));
  // A negative value marks a refused scratch query and is not a size, so it is sorted out before
  // the range test.
  if (bytes < 0) return StatusSizeTooLarge;
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

bool sourceMeetsDestination(const void* pSrc, int64_t srcStep, int64_t srcPixelBytes,
                            const void* pDst, int64_t dstStep, int64_t dstPixelBytes, int64_t width,
                            int64_t height, int32_t radius, uint32_t borderType) {
  // Rows yLo .. yHi of the source are read, each from byte `begin` to byte
  // `end` of the row (relative to its first pixel).
  const int64_t yLo = (borderType & BorderInMemTop) ? -radius : 0;
  const int64_t yHi = (borderType & BorderInMemBottom) ? height - 1 + radius : height - 1;
  const int64_t begin = (borderType & BorderInMemLeft) ? -int64_t{radius} * srcPixelBytes : 0;
  const int64_t end =
      ((borderType & BorderInMemRight) ? width + radius : width) * srcPixelBytes;
  // yHi is inclusive, hence the + 1 in the row count: with height 50, radius 1 and only the top in
  // memory, rows -1 to 49 are read, which is 51 rows.
  const RowSpan read{pSrc, srcStep, yLo, yHi - yLo + 1, begin, end};
  const RowSpan written{pDst, dstStep, 0, height, 0, width * dstPixelBytes};
  return rowSpansOverlap(read, written);
}

StatusCode checkFixedArgs(const FixedVariant& v, const void* pSrc, int32_t srcStep,
                          const void* pDst, int32_t dstStep, ImageSize roiSize, int32_t mask,
                          uint32_t borderType, const void* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pDst, pBuffer));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  OXV_CHECK(check::stepCovers(srcStep, roiSize.width, v.srcElementBytes));
  OXV_CHECK(check::stepCovers(dstStep, roiSize.width, v.dstElementBytes));
  switch (v.alignment) {
    case StepAlignment::BothSteps:
      OXV_CHECK(check::stepAligned(srcStep, v.srcElementBytes));
      OXV_CHECK(check::stepAligned(dstStep, v.dstElementBytes));
      break;
    case StepAlignment::DestinationOnly:
      OXV_CHECK(check::stepAligned(dstStep, v.dstElementBytes));
      break;
    case StepAlignment::None:
      break;
  }
  if (!fixedBorderAccepts(borderType)) return StatusBorderError;
  if (!maskAccepted(mask)) return StatusMaskSizeError;
  const int32_t k = maskLength(mask);
  const int64_t bytes = v.bufferSize(roiSize, k);
  if (bytes < 0) return StatusSizeTooLarge;
  OXV_CHECK(check::fitsInt32(bytes));
  // Equal addresses with different steps are not one plane, since the rows drift apart after the
  // first; they go to the overlap test. An allowed same plane skips that test, which it would
  // fail.
  const bool samePlane = pSrc == pDst && srcStep == dstStep;
  if (!(samePlane && v.samePlaneAllowed) &&
      sourceMeetsDestination(pSrc, srcStep, v.srcElementBytes, pDst, dstStep, v.dstElementBytes,
                             roiSize.width, roiSize.height, k / 2, borderType))
    return StatusInPlaceNotSupported;
  return StatusNoError;
}

const FixedVariant kLowpass32f{4, 4, StepAlignment::BothSteps, &lowpassBufferSize_32f, true};
const FixedVariant kSobelCross32f{4, 4, StepAlignment::BothSteps, &sobelCrossBufferSize_32f, true};
// The bordered Laplacian reads rows it has already written (strips, and the
// kernel rows beside a piece): no overlap at all.
const FixedVariant kLaplacian32f{4, 4, StepAlignment::BothSteps, &laplacianBufferSize_32f, false};
// Different element sizes: one plane cannot serve both.
const FixedVariant kLaplacian8u16s{1, 2, StepAlignment::DestinationOnly, &laplacianBufferSize_8u16s,
                                   false};
// Shares the low-pass size rule, so a change to kLowpass8uRule must leave room for the layouts of
// both filters.
const FixedVariant kSobelCross8u16s{1, 2, StepAlignment::DestinationOnly, &lowpassBufferSize_8u,
                                    false};
const FixedVariant kLowpass8u{1, 1, StepAlignment::None, &lowpassBufferSize_8u, true};

}  // namespace oxv::fixed
