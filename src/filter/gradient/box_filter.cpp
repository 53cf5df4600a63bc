// The 32f box filter with border: checks, work sizes, the strips and the
// interior, and the buffer-size query.
#include <algorithm>
#include <array>
#include <cstdint>

#include "border/border.h"
#include "filter/gradient/bordered_rect.h"
#include "filter/gradient/box_kernels.h"
#include "filter/gradient/gradient_core.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"

namespace oxv::gradient {

namespace {

using Wide = __int128;

constexpr Wide align(Wide v, Wide n) { return (v + n - 1) / n * n; }

// The window of a mW x mH mask and the sides that read no pixels beyond the
// region (in memory by flag, or not needed by the mask).
struct BoxGeometry {
  int64_t W, H, mW, mH;
  int64_t aL, aR, aT, aB;
  int64_t nB, nR;  // rows of the bottom strip, columns of the right strip
  bool whole;      // the mask reaches over the region: one bordered copy
  uint32_t flags;  // the effective in-memory set F
  int kind;        // 1 replicate, 3 mirror, 6 constant

  BoxGeometry(ImageSize roi, ImageSize mask, uint32_t borderType)
      : W(roi.width), H(roi.height), mW(mask.width), mH(mask.height) {
    aL = (mW - 1) / 2;
    aR = mW - 1 - aL;
    aT = (mH - 1) / 2;
    aB = mH - 1 - aT;
    whole = mW >= W || mH >= H;
    nB = !whole && mH == 2 ? 2 : aB;
    nR = !whole && mW == 2 ? 2 : aR;
    flags = borderType & BorderInMem;
    if (mW <= 2) flags |= BorderInMemLeft;
    if (mW == 1) flags |= BorderInMemRight;
    if (mH <= 2) flags |= BorderInMemTop;
    if (mH == 1) flags |= BorderInMemBottom;
    const uint32_t low = borderType & 7;
    kind = low == BorderMirror ? BorderMirror : low == BorderReplicate ? BorderReplicate : BorderConst;
  }
  bool in(uint32_t side) const { return (flags & side) != 0; }
  int64_t readLeft() const { return in(BorderInMemLeft) ? aL : 0; }
  int64_t readRight() const { return in(BorderInMemRight) ? aR : 0; }
  int64_t readTop() const { return in(BorderInMemTop) ? aT : 0; }
  int64_t readBottom() const { return in(BorderInMemBottom) ? aB : 0; }
};

// Pixels of the largest strip (or of the whole bordered image), exact.
Wide stripPixels(ImageSize roi, ImageSize mask) {
  const Wide W = roi.width, H = roi.height, mW = mask.width, mH = mask.height;
  if (mW >= W || mH >= H) return (W + mW - 1) * (H + mH - 1);
  const Wide aR = mW - 1 - (mW - 1) / 2, aB = mH - 1 - (mH - 1) / 2;
  const Wide nB = mH == 2 ? 2 : aB, nR = mW == 2 ? 2 : aR;
  const Wide rows = nB > 0 ? (nB + mH - 1) * (W + mW - 1) : 0;
  const Wide cols = nR > 0 ? (nR + mW - 1) * (H + mH - 1) : 0;
  return std::max(rows, cols);
}

// The work area: five strips, the ring, the row-sum area, 64 bytes of
// alignment room; exact, or -1 for a strip above 2^31 - 1 pixels.
Wide workBytes(ImageSize roi, ImageSize mask, int32_t channels) {
  const int64_t S = boxFilterStripBytes(roi, mask, channels);
  if (S < 0) return -1;
  return 5 * Wide{S} + Wide{mask.height} * align(Wide{4} * channels * roi.width, 64) +
         align(Wide{4} * channels * mask.width, 64) + 64;
}

}  // namespace

int64_t boxFilterStripBytes(ImageSize roiSize, ImageSize maskSize, int32_t channels) {
  const Wide P = stripPixels(roiSize, maskSize);
  if (P > kInt32Max) return -1;
  return static_cast<int64_t>(align(4 * Wide{channels} * P, 64) + 64);
}

StatusCode boxFilterWorkSizeChecked(ImageSize roiSize, ImageSize maskSize, int32_t channels,
                                    uint64_t* pSize) {
  const Wide bytes = workBytes(roiSize, maskSize, channels);
  if (bytes < 0) return StatusSizeTooLarge;
  *pSize = static_cast<uint64_t>(bytes);
  return StatusNoError;
}

StatusCode boxFilterWorkSize(ImageSize roiSize, ImageSize maskSize, int32_t, int32_t channels,
                             uint64_t* pSize) {
  return boxFilterWorkSizeChecked(roiSize, maskSize, channels, pSize);
}

namespace {

// The four partial sizes of the buffer query, exact.
std::array<Wide, 4> rowBufferParts(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                   int32_t channels) {
  const Wide W = roiSize.width, H = roiSize.height, mW = maskSize.width, mH = maskSize.height;
  const Wide aT = (mH - 1) / 2, aR = mW - 1 - (mW - 1) / 2, aB = mH - 1 - aT;
  const Wide c = channels;
  const Wide e = dataType == DataType8u ? 1 : dataType == DataType32f ? 4 : 2;
  const bool large = W - (mW - 1) > mW && H - (mH - 1) > mH;
  const bool plain32f = dataType == DataType32f && channels == 1;
  Wide V = 2 * ((mW + aR - 1) * (H + mH - 1) + (mH + aB - 1) * (W + mW - 1));
  if (mW == 2) V += H + mH - 1;
  if (mH == 2) V += W + mW - 1;
  const Wide part0 = std::max(4 * c * V, V);
  Wide part1;
  if (channels >= 2) {
    part1 = 16 * (W + mW + 3);
  } else if (dataType == DataType16u || dataType == DataType16s) {
    if (mW == 5 && mH == 5)
      part1 = (16 * W + 124) / 128 * 128 + 64;
    else if (mW == 3 && mH == 3)
      part1 = (8 * W + 62) / 64 * 64 + 64;
    else
      part1 = 8 * (W + mW + 3) + 128;
  } else {
    part1 = 4 * (W + mW + 3);
  }
  const Wide rowArea = (aT + 1) * align(c * W * e, 32) + 64;
  Wide part2;
  if (large && plain32f)
    part2 = 4 * mH * align(W, 8) + 64;
  else if (large)
    part2 = rowArea;
  else
    part2 = std::max(rowArea, e * c * (H + mH - 1) * (W + mW - 1));
  const Wide part3 = large && plain32f ? 0 : 8 * (aT + 1);
  return {part0, part1, part2, part3};
}

}  // namespace

StatusCode boxFilterRowBufferSizes(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                   int32_t channels, uint64_t parts[4]) {
  const std::array<Wide, 4> exact = rowBufferParts(roiSize, maskSize, dataType, channels);
  constexpr Wide kMax = static_cast<Wide>(~uint64_t{0});
  for (int i = 0; i < 4; ++i) parts[i] = static_cast<uint64_t>(std::min(exact[i], kMax));
  return StatusNoError;
}

StatusCode boxFilterBorderGetBufferSize(ImageSize roiSize, ImageSize maskSize, int32_t dataType,
                                        int32_t channels, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (maskSize.width < 1 || maskSize.height < 1) return StatusMaskSizeError;
  if (dataType != DataType8u && dataType != DataType16u && dataType != DataType16s &&
      dataType != DataType32f)
    return StatusDataTypeError;
  if (channels != 1 && channels != 3 && channels != 4) return StatusChannelsNotSupported;
  Wide sum = 0;
  for (Wide p : rowBufferParts(roiSize, maskSize, dataType, channels)) sum += p;
  const Wide work = workBytes(roiSize, maskSize, channels);
  if (work < 0) return StatusSizeTooLarge;
  const Wide bytes = std::max(sum, work);
  if (bytes > kInt32Max) return StatusSizeTooLarge;
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

void boxFilterKernel_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                         ImageSize size, ImageSize maskSize, float* pScratch) {
  if (size.width < 1 || size.height < 1) return;
  const int64_t ringStride = (int64_t{size.width} + 15) / 16 * 16;
  float* ring = pScratch + (int64_t{maskSize.width} + 15) / 16 * 16;
  boxKernel(boxKernels(), pSrc, srcStep, pDst, dstStep, size.width, size.height, maskSize.width,
            maskSize.height, ring, ringStride);
}

void boxFilterColumnSums_32f(const float* pSrc, float* pDst, int32_t width, ImageSize maskSize,
                             int32_t, const float* pScale) {
  if (width < 1) return;
  boxKernels().rowSums(pSrc, pDst, width, maskSize.width, *pScale);
}

// ---- the filter ------------------------------------------------------------------------------
namespace {

// -232 for planes 64-bit offsets cannot reach; then -9998 for a destination
// that shares bytes with the source pixels read, unless it is the source
// itself with the same step and rows that, with the columns read beyond
// them, do not overlap one another.
StatusCode checkBoxOverlap(const float* pSrc, int64_t srcStep, const float* pDst,
                           int64_t dstStep, const BoxGeometry& g) {
  RowSpan read, written;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, -g.readTop(), g.H - 1 + g.readBottom(), g.W, 4,
                             g.readLeft(), g.readRight(), &read));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, g.H - 1, g.W, 4, 0, 0, &written));
  if (pSrc == pDst) {
    const int64_t span = 4 * (g.W + g.readLeft() + g.readRight());
    return srcStep == dstStep && srcStep >= span ? StatusNoError : StatusInPlaceNotSupported;
  }
  return rowSpansOverlap(read, written) ? StatusInPlaceNotSupported : StatusNoError;
}

struct Piece {
  int64_t x, y, w, h;
};

}  // namespace

StatusCode boxFilterBorder_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                   int32_t dstStep, ImageSize roiSize, ImageSize maskSize,
                                   uint32_t borderType, const float* pBorderValue,
                                   uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pDst, pBuffer));
  OXV_CHECK(check::stepPositive(srcStep));
  OXV_CHECK(check::stepPositive(dstStep));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  if (maskSize.width < 1 || maskSize.height < 1) return StatusMaskSizeError;
  const BoxGeometry g(roiSize, maskSize, borderType);
  const bool allInMemory = g.flags == BorderInMem;
  if (g.kind == BorderConst && !allInMemory && pBorderValue == nullptr) return StatusNullPointer;
  const Wide work = workBytes(roiSize, maskSize, 1);
  if (work < 0 || work > kInt32Max) return StatusSizeTooLarge;
  // Steps are taken in whole floats.
  const int64_t srcStepF = srcStep & ~int32_t{3}, dstStepF = dstStep & ~int32_t{3};
  OXV_CHECK(checkBoxOverlap(pSrc, srcStepF, pDst, dstStepF, g));
  if (g.mW == 1 && g.mH == 1)
    return copyRegion_32f_C1R(pSrc, static_cast<int32_t>(srcStepF), pDst,
                              static_cast<int32_t>(dstStepF), roiSize);

  const BoxKernelTable& k = boxKernels();
  // Work area: the ring (mH rows of the width rounded up to 16 floats) after
  // the row-sum area, then the strip and the four held areas; the 64 spare
  // bytes of the kernel scratch absorb the alignment of its start.
  uint8_t* A = pBuffer + ((64 - (reinterpret_cast<uintptr_t>(pBuffer) & 63)) & 63);
  const int64_t ringStride = (g.W + 15) / 16 * 16;
  float* ring = reinterpret_cast<float*>(A + (4 * g.mW + 63) / 64 * 64);
  const int64_t S = boxFilterStripBytes(roiSize, maskSize, 1);
  float* strip = ring + g.mH * ringStride;
  auto held = [&](int i) { return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(strip) + (i + 1) * S); };
  const float value = pBorderValue != nullptr ? *pBorderValue : 0.0f;

  auto kernel = [&](const float* s, int64_t sStep, float* d, int64_t dStep, int64_t w, int64_t h) {
    boxKernel(k, s, sStep, d, dStep, w, h, g.mW, g.mH, ring, ringStride);
  };
  if (allInMemory) {
    kernel(pSrc, srcStepF, pDst, dstStepF, g.W, g.H);
    return StatusNoError;
  }
  // Copies rect (region coordinates) into the strip area; returns its pixel
  // (aL, aT), the first output's window corner.
  auto border = [&](RegionRect rect) {
    makeBorderedRect(pSrc, srcStepF, g.W, g.H, strip, 4 * rect.width, rect, g.flags, g.kind, value);
    return strip + g.aT * rect.width + g.aL;
  };
  if (g.whole) {
    const int64_t bw = g.W + g.mW - 1;
    kernel(border({-g.aL, -g.aT, bw, g.H + g.mH - 1}), 4 * bw, pDst, dstStepF, g.W, g.H);
    return StatusNoError;
  }
  const bool inPlace = pSrc == pDst;
  const int64_t bw = g.W + g.mW - 1;
  Piece pieces[4];
  int count = 0;
  int64_t t = 0, b = 0, l = 0, r = 0;
  // Each strip writes to the destination, or in place to its held area.
  auto run = [&](RegionRect rect, Piece p) {
    const float* s = border(rect);
    float* d = inPlace ? held(count) : rowAt(pDst, dstStepF, p.y) + p.x;
    kernel(s, 4 * rect.width, d, inPlace ? 4 * p.w : dstStepF, p.w, p.h);
    pieces[count++] = p;
  };
  if (!g.in(BorderInMemTop)) {
    run({-g.aL, -g.aT, bw, g.aT + g.mH - 1}, {0, 0, g.W, g.aT});
    t = g.aT;
  }
  if (!g.in(BorderInMemBottom)) {
    run({-g.aL, g.H - g.nB - g.aT, bw, g.mH - 1 + g.nB}, {0, g.H - g.nB, g.W, g.nB});
    b = g.nB;
  }
  const int64_t rows = g.H - t - b;
  if (!g.in(BorderInMemLeft)) {
    run({-g.aL, t - g.aT, g.aL + g.mW - 1, rows + g.mH - 1}, {0, t, g.aL, rows});
    l = g.aL;
  }
  if (!g.in(BorderInMemRight)) {
    run({g.W - g.nR - g.aL, t - g.aT, g.nR + g.mW - 1, rows + g.mH - 1},
        {g.W - g.nR, t, g.nR, rows});
    r = g.nR;
  }
  kernel(rowAt(pSrc, srcStepF, t) + l, srcStepF, rowAt(pDst, dstStepF, t) + l, dstStepF,
         g.W - l - r, rows);
  if (inPlace)
    for (int i = 0; i < count; ++i) {
      const Piece& p = pieces[i];
      copyByteRows(held(i), 4 * p.w, rowAt(pDst, dstStepF, p.y) + p.x, dstStepF, 4 * p.w, p.h);
    }
  return StatusNoError;
}

}  // namespace oxv::gradient
