// Composite morphology with 64-bit sizes: the exported top-hat, black-hat
// and gradient of every type, generated from one table, and the one-bit
// cores (morph_composite_l_hats.h holds the multi-byte ones).
//
// The one-bit gradient dilates the source into the destination, erodes it
// into an image behind the passes' work area (compositeImage_L; the width
// rounded up to 32, as bytes, at bit offset dstBitOffset & 7) and clears
// the eroded bits in place; its passes get all of the border argument.
#include "morphology/morph_composite_l_hats.h"

namespace oxv::morph {

// Computes one-bit top-hat, black-hat and gradient, and exports them together with the multi-byte
// forms. The hats reuse the composite's plan and runner and pass in a difference that turns each
// finished piece of the destination into the result. The gradient has its own tests and runs a
// dilation and an erosion on the same source, then combines them. All of them read the source
// after destination rows have been written, so the two must not overlap.
StatusCode hatCore_1u(bool top, const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                      uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                      const ImageSizeL* roiSize, uint32_t borderType, const uint8_t* pBorderValue,
                      const MorphSpecL* pSpec, uint8_t* pBuffer, FlatOp1uL first,
                      FlatOp1uL second, int64_t wantedStripRows) {
  OXV_CHECK(check::notNull(roiSize));
  const ImageSizeL roi = *roiSize;
  // Ahead of the plan, so an oversized region is reported before null pointers and step errors.
  if (roi.height > kLimit || roi.width > kLimit) return StatusSizeTooLarge;
  ComposePlan plan;
  OXV_CHECK(planComposite_L(pSrc, srcStep, pDst, dstStep, roi, borderType, pBorderValue, pSpec,
                            pBuffer, DataType1u, 1, 1, true, &plan, wantedStripRows));
  // Must precede the shifts and row sizes below, which take the offsets as non-negative.
  if (srcBitOffset < 0 || dstBitOffset < 0) return StatusSizeError;
  // The difference reads the source after the second pass has written the destination; one shared
  // byte would already hold composite bits.
  OXV_CHECK(regionsApart(pSrc + (srcBitOffset >> 3), srcStep, pDst + (dstBitOffset >> 3), dstStep,
                         roi.height, bitRowBytes(srcBitOffset, roi.width)));
  // Top-hat: source AND NOT opening; black-hat: closing AND NOT source; over
  // the rows each strip (or the whole region) wrote.
  const auto difference = [&](int64_t y0, int64_t y1) -> StatusCode {
    // Whole rows are skipped, so the bit offsets hold for every strip.
    const uint8_t* s = pSrc + y0 * srcStep;
    uint8_t* d = pDst + y0 * dstStep;
    // andNotBits_1u clears in its second operand the bits set in its first and here stores over
    // the destination. A source bit 1 with opening bit 0 gives 1; with opening bit 1 it gives 0.
    // Overwriting is fine between strips because later strips read the source and the intermediate
    // image, not finished destination rows.
    if (top)
      andNotBits_1u(d, dstStep, dstBitOffset, s, srcStep, srcBitOffset, d, dstStep, dstBitOffset,
                    roi.width, y1 - y0);
    else
      andNotBits_1u(s, srcStep, srcBitOffset, d, dstStep, dstBitOffset, d, dstStep, dstBitOffset,
                    roi.width, y1 - y0);
    return StatusNoError;
  };
  return runComposite_1u_L(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, roi,
                           pBorderValue, pSpec, pBuffer, plan, first, second, difference);
}

// Tests its arguments itself instead of calling planComposite_L, as both passes start from the
// source and no margins are needed. Here a negative bit offset is reported before a missing border
// value.
StatusCode gradientCore_1u(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                           uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                           const ImageSizeL* roiSize, uint32_t borderType,
                           const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer, int64_t wantedStripRows) {
  OXV_CHECK(check::notNull(roiSize));
  const ImageSizeL roi = *roiSize;
  if (roi.height > kLimit || roi.width > kLimit) return StatusSizeTooLarge;
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec, pBuffer));
  if (srcBitOffset < 0 || dstBitOffset < 0) return StatusSizeError;
  if ((borderType & 0xFu) == BorderConst && pBorderValue == nullptr) return StatusNullPointer;
  OXV_CHECK(check::size(roi.width, roi.height));
  // Counts the packed pixels without the bit offset: width 100 needs a step of at least 13.
  const int64_t rowBytes = (roi.width + 7) / 8;
  if (srcStep < rowBytes || dstStep < rowBytes) return StatusStepError;
  MorphBorderParts parts;
  OXV_CHECK(decodeMorphBorderType(borderType, &parts));
  // The decoder accepts this kind, so the gradient has to turn it down separately.
  if (parts.kind == BorderMirror) return StatusBorderError;
  OXV_CHECK(check::notInPlace(pSrc, pDst));

  if (!morphSpecLIntact(pSpec)) return StatusNullPointer;
  const int64_t pass = passBytesFor(pSpec, roi, DataType1u, 1);
  // Width 100 gives a step of 128 bytes, far more than the packed row and its bit offset take.
  const int64_t erodedStep = (roi.width + 31) & ~int64_t{31};
  // Gives the eroded rows the destination's position within a byte, so bits of the same pixel line
  // up: offset 13 becomes 5.
  const int32_t erodedBit = dstBitOffset & 7;
  uint8_t* const eroded = compositeImage_L(pBuffer, pass);
  // Handles rows y0..y1 completely. The eroded image is written from its first row each time, so
  // it holds one piece and must be used up before the next call.
  const auto run = [&](int64_t y0, int64_t y1, uint32_t w) -> StatusCode {
    const ImageSizeL part{roi.width, y1 - y0};
    const uint8_t* s = pSrc + y0 * srcStep;
    uint8_t* d = pDst + y0 * dstStep;
    OXV_CHECK(oxviDilate_1u_C1R_L(s, srcStep, srcBitOffset, d, dstStep, dstBitOffset, &part,
                                  static_cast<BorderType>(w), pBorderValue,
                                  morphSpecLFirst(pSpec), pBuffer));
    // Reads the same source rows as the dilation, now with the second mask. Both passes share the
    // work area at pBuffer, and `eroded` lies behind it.
    OXV_CHECK(oxviErode_1u_C1R_L(s, srcStep, srcBitOffset, eroded, erodedStep, erodedBit, &part,
                                 static_cast<BorderType>(w), pBorderValue,
                                 morphSpecLSecond(pSpec), pBuffer));
    // Keeps the dilated bits that the erosion did not set: dilated 1 and eroded 0 give 1, both 1
    // give 0.
    andNotBits_1u(eroded, erodedStep, erodedBit, d, dstStep, dstBitOffset, d, dstStep,
                  dstBitOffset, roi.width, y1 - y0);
    return StatusNoError;
  };
  // Large regions strip by strip, as the multi-byte gradient; the one-bit
  // passes read memory on the sides of bits 4..7 alone.
  using K = DilateErodeKernelDataLOffsets;
  const uint8_t* const k = specLKernelData(morphSpecLFirst(pSpec));
  const int64_t pw = loadField<int64_t>(k, K::maskWidth) | 1;
  const int64_t ph = loadField<int64_t>(k, K::maskHeight) | 1;
  const int64_t stripRows =
      compositeStripRowsOfBytes(roi.width, roi.height, pw, ph, rowBytes, wantedStripRows);
  if (stripRows > 0) {
    // Rows or columns outside the region count as read on the in-memory sides, by the first mask's
    // full extent, which is more than its reach from the anchor.
    const auto beyond = [&](uint32_t flag, int64_t extent) {
      return (borderType & flag) != 0 ? extent : int64_t{0};
    };
    const int64_t bytes =
        std::max(bitRowBytes(srcBitOffset, roi.width), bitRowBytes(dstBitOffset, roi.width));
    // Reserves room for all rows of the region, although strips reuse the start of the image.
    const int64_t imageEnd = eroded - pBuffer + roi.height * erodedStep;
    if (compositeStripsApart(pSrc + (srcBitOffset >> 3), srcStep, beyond(BorderInMemTop, ph),
                             beyond(BorderInMemBottom, ph), beyond(BorderInMemLeft, pw) / 8 + 1,
                             beyond(BorderInMemRight, pw) / 8 + 1, pDst + (dstBitOffset >> 3),
                             dstStep, bytes, roi.height, 1, pBuffer, imageEnd)) {
      const int64_t H = roi.height;
      return forEachCompositeStrip(H, stripRows, [&](int64_t y0, int64_t y1) -> StatusCode {
        // Adds the piece's side bits to the caller's word, so a cut edge reads the neighbouring
        // source rows.
        return run(y0, y1, borderType | compositeStripSides(y0, y1, H));
      });
    }
  }
  // Reached when no strips are wanted or the memory is not clearly apart; the eroded image then
  // holds the full height.
  return run(0, roi.height, borderType);
}

}  // namespace oxv::morph

using namespace oxv;
using namespace oxv::morph;

#define OXV_MORPH_L_ARGS(T)                                                                    \
  const T *pSrc, int64_t srcStep, T *pDst, int64_t dstStep, const ImageSizeL *roiSize,         \
      BorderType borderType, const T *pBorderValue, const MorphSpecL *pSpec, uint8_t *pBuffer
// Forwards the names declared by the macro above, in the order the cores take them; change both
// together.
#define OXV_MORPH_L_PASS                                                                        \
  pSrc, srcStep, pDst, dstStep, roiSize, static_cast<uint32_t>(borderType), pBorderValue, pSpec, \
      pBuffer

// The order of the operations matters: top-hat erodes first, black-hat dilates first, and the
// gradient core expects the dilation before the erosion. wantedStripRows is left at its default.
#define OXV_MORPH_HAT_L_EXPORTS(suffix, T, type, ch)                                         \
  extern "C" OXV_API StatusCode oxviMorphTophat_##suffix##_L(OXV_MORPH_L_ARGS(T)) {          \
    return hatCore<T, ch, Hat::Top>(OXV_MORPH_L_PASS, oxviErode_##suffix##_L,                \
                                    oxviDilate_##suffix##_L, type);                          \
  }                                                                                          \
  extern "C" OXV_API StatusCode oxviMorphBlackhat_##suffix##_L(OXV_MORPH_L_ARGS(T)) {        \
    return hatCore<T, ch, Hat::Black>(OXV_MORPH_L_PASS, oxviDilate_##suffix##_L,             \
                                      oxviErode_##suffix##_L, type);                         \
  }                                                                                          \
  extern "C" OXV_API StatusCode oxviMorphGradient_##suffix##_L(OXV_MORPH_L_ARGS(T)) {        \
    return gradientCore<T, ch>(OXV_MORPH_L_PASS, oxviDilate_##suffix##_L,                    \
                               oxviErode_##suffix##_L, type);                                \
  }
OXV_MORPH_TYPE_FORMS(OXV_MORPH_HAT_L_EXPORTS)
#undef OXV_MORPH_HAT_L_EXPORTS

#define OXV_MORPH_1U_L_ARGS                                                                   \
  const uint8_t *pSrc, int64_t srcStep, int32_t srcBitOffset, uint8_t *pDst, int64_t dstStep, \
      int32_t dstBitOffset, const ImageSizeL *roiSize, BorderType borderType,                 \
      const uint8_t *pBorderValue, const MorphSpecL *pSpec, uint8_t *pBuffer
#define OXV_MORPH_1U_L_PASS                                                                    \
  pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, roiSize,                           \
      static_cast<uint32_t>(borderType), pBorderValue, pSpec, pBuffer

extern "C" OXV_API StatusCode oxviMorphTophat_1u_C1R_L(OXV_MORPH_1U_L_ARGS) {
  // The flag and the pass order belong together: true subtracts an opening from the source, so the
  // erosion comes first.
  return hatCore_1u(true, OXV_MORPH_1U_L_PASS, oxviErode_1u_C1R_L, oxviDilate_1u_C1R_L);
}
extern "C" OXV_API StatusCode oxviMorphBlackhat_1u_C1R_L(OXV_MORPH_1U_L_ARGS) {
  // With false the source is removed from a closing, which needs the dilation first.
  return hatCore_1u(false, OXV_MORPH_1U_L_PASS, oxviDilate_1u_C1R_L, oxviErode_1u_C1R_L);
}
extern "C" OXV_API StatusCode oxviMorphGradient_1u_C1R_L(OXV_MORPH_1U_L_ARGS) {
  // No passes are handed over, since the one-bit gradient calls its dilation and erosion by name.
  return gradientCore_1u(OXV_MORPH_1U_L_PASS);
}
