// Flat dilation and erosion with border, 32-bit sizes: how the pixels beyond
// the region are obtained, and which pieces go to the body.
#include "border/border.h"
#include "morphology/morph_engine.h"

namespace oxv::morph {
namespace {

uint8_t* alignUp32(uint8_t* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<uint8_t*>((a + 31) & ~uintptr_t{31});
}

ImageSize size32(int64_t w, int64_t h) {
  return ImageSize{static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

// Copies a source block with its border into the strip area, by kind and
// BorderCopyForm; the right and bottom borders are what the strip size
// leaves over.  The status is not needed: the arguments are valid.
struct StripBuilder {
  int32_t kind;
  int32_t form;
  const void* pValue;
  uint8_t* strip;
  int64_t bpp;

  // Returns the strip's step.
  int64_t build(const uint8_t* src, int64_t srcStep, int64_t srcW, int64_t srcH, int64_t stripW,
                int64_t stripH, int64_t top, int64_t left) const {
    const int64_t step = bpp * stripW;
    const ImageSize from = size32(srcW, srcH), to = size32(stripW, stripH);
    const int32_t ss = static_cast<int32_t>(srcStep), ds = static_cast<int32_t>(step);
    const int32_t t = static_cast<int32_t>(top), l = static_cast<int32_t>(left);
    switch (kind) {
      case BorderReplicate:
        borderCopyReplicateMember(form)(src, ss, from, strip, ds, to, t, l);
        break;
      case BorderMirror:
        borderCopyMirrorMember(form)(src, ss, from, strip, ds, to, t, l);
        break;
      default:
        borderCopyConstMember(form)(src, ss, from, strip, ds, to, t, l, pValue);
        break;
    }
    return step;
  }
};

}  // namespace

StatusCode dilateErodeBorderDriverWith(const MorphEntryTable& table, const void* pSrcV,
                                       int32_t srcStep32, void* pDstV, int32_t dstStep32,
                                       ImageSize roiSize, ImageSize maskSize,
                                       uint32_t borderType, const void* pBorderValue,
                                       uint8_t* pBuffer, int32_t dataType, int32_t numChannels,
                                       int32_t op, const uint8_t* pMask, uint32_t maskFlags) {
  const int32_t slot = morphTypeSlot(dataType) * 4 + morphChannelSlot(numChannels);
  const int64_t W = roiSize.width, H = roiSize.height;
  const int64_t mW = maskSize.width, mH = maskSize.height;

  // A single element or none: the region unchanged, for both operations.
  if ((mW == 1 && mH == 1) || (maskFlags & MorphMaskEmpty) != 0)
    return morphPlainCopy(slot)(pSrcV, srcStep32, pDstV, dstStep32, roiSize);

  const MorphEntryFn entry = table.entries[morphEntryIndex(op, dataType, numChannels)];
  uint8_t* const bodyArea = alignUp32(pBuffer);
  const uint8_t* const workMask = (maskFlags & MorphMaskFull) != 0 ? nullptr : pMask;
  const int64_t ax = (mW - 1) >> 1, rx = mW - 1 - ax;
  const int64_t ay = (mH - 1) >> 1, by = mH - 1 - ay;
  const uint32_t sides = morphSideFlags(borderType, maskSize);
  const bool inTop = (sides & BorderInMemTop) != 0, inBottom = (sides & BorderInMemBottom) != 0;
  const bool inLeft = (sides & BorderInMemLeft) != 0, inRight = (sides & BorderInMemRight) != 0;

  const int64_t srcStep = srcStep32, dstStep = dstStep32;
  const int64_t bpp = morphElementSize(dataType) * numChannels;
  const uint8_t* src = static_cast<const uint8_t*>(pSrcV);
  uint8_t* dst = static_cast<uint8_t*>(pDstV);

  // One piece: source at its first pixel with its step, destination, size.
  auto run = [&](const uint8_t* s, int64_t sStep, uint8_t* d, int64_t w, int64_t h) {
    entry(s, static_cast<int32_t>(sStep), d, dstStep32, size32(w, h), maskSize, workMask,
          maskFlags, bodyArea);
  };

  if (inTop && inBottom && inLeft && inRight) {
    run(src, srcStep, dst, W, H);
    return StatusNoError;
  }

  const int64_t bodyBytes = morphBorderBufferSizeByType(roiSize, maskSize, dataType, numChannels);
  const StripBuilder strips{static_cast<int32_t>(borderType & 0xFu),
                            morphBorderCopyForm(dataType, numChannels), pBorderValue,
                            bodyArea + bodyBytes, bpp};
  // The piece of a strip image starts at its row ay, column ax.
  auto pieceOf = [&](int64_t stripW) { return strips.strip + bpp * (ay * stripW + ax); };

  if (mW < W && mH < H) {
    // Strips along the sides that need a border; the corners go with the top
    // and bottom strips, which span the full width.
    const int64_t L = inLeft ? 0 : ax, R = inRight ? 0 : rx;
    const int64_t leftShift = inLeft ? ax * bpp : 0;
    const int64_t fullW = W + mW - 1;
    int64_t h = H, w = W;
    if (!inTop) {
      const int64_t stripH = ay + mH - 1;
      const int64_t step =
          strips.build(src - leftShift, srcStep, fullW - L - R, mH - 1, fullW, stripH, ay, L);
      run(pieceOf(fullW), step, dst, W, ay);
      src += ay * srcStep;
      dst += ay * dstStep;
      h = H - ay;
    }
    if (!inBottom) {
      const int64_t stripH = mH - 1 + by;
      const int64_t step = strips.build(src + (h - mH + 1) * srcStep - leftShift, srcStep,
                                        fullW - L - R, mH - 1, fullW, stripH, 0, L);
      run(pieceOf(fullW), step, dst + (h - by) * dstStep, W, by);
      h -= by;
    }
    if (!inLeft) {
      const int64_t stripW = ax + mW - 1;
      const int64_t step =
          strips.build(src - ay * srcStep, srcStep, mW - 1, h + mH - 1, stripW, h + mH - 1, 0, ax);
      run(pieceOf(stripW), step, dst, ax, h);
      src += ax * bpp;
      dst += ax * bpp;
      w = W - ax;
    }
    if (!inRight) {
      const int64_t stripW = mW - 1 + rx;
      const int64_t step = strips.build(src - ay * srcStep + (w - (mW - 1)) * bpp, srcStep, mW - 1,
                                        h + mH - 1, stripW, h + mH - 1, 0, 0);
      run(pieceOf(stripW), step, dst + (w - rx) * bpp, rx, h);
      w -= rx;
    }
    run(src, srcStep, dst, w, h);
    return StatusNoError;
  }

  // The mask is not smaller than the region: one bordered copy of it all.
  const uint8_t* from = src - (inTop ? ay * srcStep : 0) - (inLeft ? ax * bpp : 0);
  const int64_t fromW = W + (inLeft ? ax : 0) + (inRight ? rx : 0);
  const int64_t fromH = H + (inTop ? ay : 0) + (inBottom ? by : 0);
  const int64_t stripW = W + mW - 1, stripH = H + mH - 1;
  const int64_t step =
      strips.build(from, srcStep, fromW, fromH, stripW, stripH, inTop ? 0 : ay, inLeft ? 0 : ax);
  run(pieceOf(stripW), step, dst, W, H);
  return StatusNoError;
}

StatusCode dilateErodeBorderDriver(const void* pSrc, int32_t srcStep, void* pDst,
                                   int32_t dstStep, ImageSize roiSize, ImageSize maskSize,
                                   uint32_t borderType, const void* pBorderValue,
                                   uint8_t* pBuffer, int32_t dataType, int32_t numChannels,
                                   int32_t op, const uint8_t* pMask,
                                   const MorphologyBorderSpec* pSpec) {
  return dilateErodeBorderDriverWith(morphEntryTable(), pSrc, srcStep, pDst, dstStep, roiSize,
                                     maskSize, borderType, pBorderValue, pBuffer, dataType,
                                     numChannels, op, pMask, specFlags(pSpec));
}

}  // namespace oxv::morph
