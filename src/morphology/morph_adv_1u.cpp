// One-bit composite members: opening, closing, top-hat, black-hat and
// gradient on a MorphAdv1uSpec, through the one-bit dilation and erosion.
//
// Checks, in order (first failure returned, nothing written):
//   -8    null pSrc, pDst, pSpec or pBuffer
//   opening, top-hat, gradient: -6 a negative bit offset, -6 a width or
//   height below 1, -16 a step below (width + 7) / 8;
//   closing, black-hat: -6 the sizes, -16 the steps, -6 a negative offset
//   -225  opening to black-hat: above 4095, or neither exactly 0xF0 nor of
//         kind 1, 5 or 6; gradient: above 255, or neither 0xF0 nor kind 1 or 6
//   -232  a work buffer of this geometry above 2^31 - 1, or (top-hat,
//         black-hat, gradient) planes 64-bit offsets cannot reach
//   -9998 (top-hat, black-hat, gradient) source bytes read after the
//         destination is written that share a byte with it
// The intermediate image lies 2P bytes into the buffer at bit offset 0; the
// gradient's eroded image at bit offset dstBitOffset & 7 (so its rows fit the
// (width + 31) & ~31 bytes of a row for any destination offset).  Large
// regions run in strips, as the multi-byte composites (compositeStrips).
#include "frame/check.h"
#include "morphology/morph1u.h"
#include "morphology/morph_adv.h"
#include "morphology/morph_diff.h"

using namespace oxv;
using namespace oxv::morph1u;
using morph::Composite;
using morph::loadField;

namespace {

template <Composite C>
StatusCode member1u(const uint8_t* pSrc, int32_t srcStep, int32_t srcBitOffset, uint8_t* pDst,
                    int32_t dstStep, int32_t dstBitOffset, ImageSize roiSize, uint32_t borderType,
                    uint8_t borderValue, const MorphAdv1uSpec* pSpec, uint8_t* pBuffer,
                    int64_t wantedStripRows = 0) {
  constexpr bool kOffsetsFirst = C != Composite::Close && C != Composite::Blackhat;
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec, pBuffer));
  const bool badOffset = srcBitOffset < 0 || dstBitOffset < 0;
  if (kOffsetsFirst && badOffset) return StatusSizeError;
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  const int64_t rowBytes = (int64_t{roiSize.width} + 7) >> 3;
  if (srcStep < rowBytes || dstStep < rowBytes) return StatusStepError;
  if (!kOffsetsFirst && badOffset) return StatusSizeError;
  if (C == Composite::Gradient) {
    if (borderType > 255u) return StatusBorderError;
    const uint32_t k = borderType & 0xFu;
    if (borderType != BorderInMem && k != BorderReplicate && k != BorderConst)
      return StatusBorderError;
  }
  uint32_t normalised = 0;
  uint8_t bit = 0;
  OXV_CHECK(normaliseBorder(true, borderType, borderValue, &normalised, &bit));
  if (!adv1uIntact(pSpec)) return StatusNullPointer;

  const auto* specA =
      loadField<const MorphologyBorder1uSpec*>(pSpec, Adv1uOffsets::first);
  const ImageSize mask{loadField<int32_t>(specA, Spec1uOffsets::maskWidth),
                       loadField<int32_t>(specA, Spec1uOffsets::maskHeight)};
  Sizes1u adv, pass;
  OXV_CHECK(advSizes(roiSize, mask, &adv));
  OXV_CHECK(borderSizes(roiSize.width, mask, &pass));
  if constexpr (C != Composite::Open && C != Composite::Close) {
    // Top-hat and black-hat read the source region after the destination is
    // written; the gradient's erosion reads it with its flagged sides.
    const Mask1u m = readSpec(specA);
    const uint32_t sides = C == Composite::Gradient ? normalised : uint32_t{BorderReplicate};
    const uint8_t* src = pSrc + (srcBitOffset >> 3);
    const uint8_t* dst = pDst + (dstBitOffset >> 3);
    if (pSrc == pDst) return StatusInPlaceNotSupported;
    OXV_CHECK(checkPlanes(src, srcStep, static_cast<uint32_t>(srcBitOffset & 7), dst, dstStep,
                          static_cast<uint32_t>(dstBitOffset & 7), roiSize.width, roiSize.height,
                          sides, m));
  }

  uint8_t* inner = pBuffer + 2 * pass.buffer;
  const int32_t innerStep = static_cast<int32_t>((int64_t{roiSize.width} + 31) & ~int64_t{31});
  const int64_t W = roiSize.width, H = roiSize.height;
  const auto piece = [W](int64_t rows) { return ImageSize{static_cast<int32_t>(W),
                                                          static_cast<int32_t>(rows)}; };
  const auto word = [](uint32_t w) { return static_cast<BorderType>(w); };
  const uint8_t* const srcAt = pSrc;
  const auto srcRow = [&](int64_t y) { return srcAt + y * srcStep; };
  const auto dstRow = [&](int64_t y) { return pDst + y * dstStep; };
  constexpr bool kErodeFirst = C == Composite::Open || C == Composite::Tophat;
  const auto* specB = loadField<const MorphologyBorder1uSpec*>(pSpec, Adv1uOffsets::second);
  const uint32_t secondWord = morph::secondPassBorder(borderType);
  // What follows the passes over destination rows [y0, y1): the hats'
  // differences (the gradient forms its own).
  const auto after = [&](int64_t y0, int64_t y1) -> StatusCode {
    if constexpr (C == Composite::Tophat)
      morph::andNotBits_1u(dstRow(y0), dstStep, dstBitOffset, srcRow(y0), srcStep, srcBitOffset,
                           dstRow(y0), dstStep, dstBitOffset, W, y1 - y0);
    else if constexpr (C == Composite::Blackhat)
      morph::andNotBits_1u(srcRow(y0), srcStep, srcBitOffset, dstRow(y0), dstStep, dstBitOffset,
                           dstRow(y0), dstStep, dstBitOffset, W, y1 - y0);
    return StatusNoError;
  };
  const int32_t innerOffset = C == Composite::Gradient ? dstBitOffset & 7 : 0;
  const auto gradientRows = [&](int64_t y0, int64_t y1, uint32_t w) -> StatusCode {
    OXV_CHECK(oxviDilateBorder_1u_C1R(srcRow(y0), srcStep, srcBitOffset, dstRow(y0), dstStep,
                                      dstBitOffset, piece(y1 - y0), word(w), borderValue, specA,
                                      pBuffer));
    OXV_CHECK(oxviErodeBorder_1u_C1R(srcRow(y0), srcStep, srcBitOffset, inner, innerStep,
                                     innerOffset, piece(y1 - y0), word(w), borderValue, specA,
                                     pBuffer));
    morph::morphGradientDiff_1u_C1R(inner, innerStep, innerOffset, dstRow(y0), dstStep,
                                    dstBitOffset, piece(y1 - y0));
    return StatusNoError;
  };
  auto firstPass = kErodeFirst ? oxviErodeBorder_1u_C1R : oxviDilateBorder_1u_C1R;
  auto secondPass = kErodeFirst ? oxviDilateBorder_1u_C1R : oxviErodeBorder_1u_C1R;

  // Large regions in strips (morph::compositeStrips): planes and work
  // buffer apart, as there; the first pass reads memory beyond the sides the
  // call flags.
  const int64_t stripRows = morph::compositeStripRowsOfBytes(W, H, mask.width, mask.height,
                                                             rowBytes, wantedStripRows);
  if (stripRows > 0) {
    const auto beyond = [&](uint32_t flag, int64_t extent) {
      return (normalised & flag) != 0 ? extent : int64_t{0};
    };
    const int64_t bytes = std::max(morph::bitRowBytes(srcBitOffset, W),
                                   morph::bitRowBytes(dstBitOffset, W));
    const int64_t imageEnd = 2 * pass.buffer + H * int64_t{innerStep};
    if (morph::compositeStripsApart(
            pSrc + (srcBitOffset >> 3), srcStep, beyond(BorderInMemTop, mask.height),
            beyond(BorderInMemBottom, mask.height), beyond(BorderInMemLeft, mask.width) / 8 + 1,
            beyond(BorderInMemRight, mask.width) / 8 + 1, pDst + (dstBitOffset >> 3), dstStep,
            bytes, H, 1, pBuffer, imageEnd)) {
      if constexpr (C == Composite::Gradient) {
        return morph::forEachCompositeStrip(H, stripRows, [&](int64_t y0, int64_t y1) {
          return gradientRows(y0, y1, borderType | morph::compositeStripSides(y0, y1, H));
        });
      } else {
        const Mask1u mb = readSpec(specB);
        return morph::walkCompositeStrips(
            H, 0, 0, std::max(mb.anchorY, mb.bottomReach), stripRows, inner, innerStep,
            [&](int64_t a, int64_t b, int64_t at) {
              return firstPass(srcRow(a), srcStep, srcBitOffset, inner + at * innerStep,
                               innerStep, 0, piece(b - a),
                               word(borderType | morph::compositeStripSides(a, b, H)),
                               borderValue, specA, pBuffer);
            },
            [&](int64_t y0, int64_t y1, int64_t from) {
              return secondPass(inner + from * innerStep, innerStep, 0, dstRow(y0), dstStep,
                                dstBitOffset, piece(y1 - y0),
                                word(secondWord | morph::compositeStripSides(y0, y1, H)),
                                borderValue, specB, pBuffer);
            },
            after);
      }
    }
  }
  if constexpr (C == Composite::Gradient) {
    return gradientRows(0, H, borderType);
  } else {
    OXV_CHECK(firstPass(pSrc, srcStep, srcBitOffset, inner, innerStep, 0, roiSize,
                        word(borderType), borderValue, specA, pBuffer));
    OXV_CHECK(secondPass(inner, innerStep, 0, pDst, dstStep, dstBitOffset, roiSize,
                         word(secondWord), borderValue, specB, pBuffer));
    return after(0, H);
  }
}

}  // namespace

namespace oxv::morph {
StatusCode composite1u(Composite c, const uint8_t* pSrc, int32_t srcStep, int32_t srcBitOffset,
                       uint8_t* pDst, int32_t dstStep, int32_t dstBitOffset, ImageSize roiSize,
                       uint32_t borderType, uint8_t borderValue, const MorphAdv1uSpec* pSpec,
                       uint8_t* pBuffer, int64_t wantedStripRows) {
  switch (c) {
#define OXV_MORPH_COMPOSITE_1U_CASE(kind)                                                     \
  case kind:                                                                                 \
    return member1u<kind>(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, roiSize, \
                          borderType, borderValue, pSpec, pBuffer, wantedStripRows);
    OXV_MORPH_COMPOSITE_1U_CASE(Composite::Open)
    OXV_MORPH_COMPOSITE_1U_CASE(Composite::Close)
    OXV_MORPH_COMPOSITE_1U_CASE(Composite::Tophat)
    OXV_MORPH_COMPOSITE_1U_CASE(Composite::Blackhat)
    OXV_MORPH_COMPOSITE_1U_CASE(Composite::Gradient)
#undef OXV_MORPH_COMPOSITE_1U_CASE
  }
  return StatusBadArgument;
}
}  // namespace oxv::morph

#define OXV_MORPH_COMPOSITE_1U(name, kind)                                                     \
  extern "C" OXV_API StatusCode oxviMorph##name##Border_1u_C1R(                                \
      const uint8_t* pSrc, int32_t srcStep, int32_t srcBitOffset, uint8_t* pDst,               \
      int32_t dstStep, int32_t dstBitOffset, ImageSize roiSize, BorderType borderType,         \
      uint8_t borderValue, const MorphAdv1uSpec* pSpec, uint8_t* pBuffer) {                    \
    return member1u<kind>(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, roiSize,   \
                          static_cast<uint32_t>(borderType), borderValue, pSpec, pBuffer);     \
  }
OXV_MORPH_COMPOSITE_1U(Open, Composite::Open)
OXV_MORPH_COMPOSITE_1U(Close, Composite::Close)
OXV_MORPH_COMPOSITE_1U(Tophat, Composite::Tophat)
OXV_MORPH_COMPOSITE_1U(Blackhat, Composite::Blackhat)
OXV_MORPH_COMPOSITE_1U(Gradient, Composite::Gradient)
#undef OXV_MORPH_COMPOSITE_1U
