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
namespace {
template <Hat H>
StatusCode hatCore_1u(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset, uint8_t* pDst,
                      int64_t dstStep, int32_t dstBitOffset, const ImageSizeL* roiSize,
                      uint32_t borderType, const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                      uint8_t* pBuffer, FlatOp1uL first, FlatOp1uL second) {
  OXV_CHECK(check::notNull(roiSize));
  const ImageSizeL roi = *roiSize;
  if (roi.height > kLimit || roi.width > kLimit) return StatusSizeTooLarge;
  ComposePlan plan;
  OXV_CHECK(planComposite_L(pSrc, srcStep, pDst, dstStep, roi, borderType, pBorderValue, pSpec,
                            pBuffer, DataType1u, 1, 1, true, &plan));
  if (srcBitOffset < 0 || dstBitOffset < 0) return StatusSizeError;
  OXV_CHECK(regionsApart(pSrc + (srcBitOffset >> 3), srcStep, pDst + (dstBitOffset >> 3), dstStep,
                         roi.height, bitRowBytes(srcBitOffset, roi.width)));
  OXV_CHECK(runComposite_1u_L(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, roi,
                              pBorderValue, pSpec, pBuffer, plan, first, second));
  // Top-hat: source AND NOT opening; black-hat: closing AND NOT source.
  if constexpr (H == Hat::Top)
    andNotBits_1u(pDst, dstStep, dstBitOffset, pSrc, srcStep, srcBitOffset, pDst, dstStep,
                  dstBitOffset, roi.width, roi.height);
  else
    andNotBits_1u(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, pDst, dstStep,
                  dstBitOffset, roi.width, roi.height);
  return StatusNoError;
}

// One-bit: -232; -8 nulls; -6 a negative bit offset; -8 kind 6 with a null
// value; -6; -16 a step below (width + 7) / 8; -225; -225 kind 3; -9998
// pSrc == pDst.
StatusCode gradientCore_1u(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                           uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                           const ImageSizeL* roiSize, uint32_t borderType,
                           const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(roiSize));
  const ImageSizeL roi = *roiSize;
  if (roi.height > kLimit || roi.width > kLimit) return StatusSizeTooLarge;
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec, pBuffer));
  if (srcBitOffset < 0 || dstBitOffset < 0) return StatusSizeError;
  if ((borderType & 0xFu) == BorderConst && pBorderValue == nullptr) return StatusNullPointer;
  OXV_CHECK(check::size(roi.width, roi.height));
  const int64_t rowBytes = (roi.width + 7) / 8;
  if (srcStep < rowBytes || dstStep < rowBytes) return StatusStepError;
  MorphBorderParts parts;
  OXV_CHECK(decodeMorphBorderType(borderType, &parts));
  if (parts.kind == BorderMirror) return StatusBorderError;
  OXV_CHECK(check::notInPlace(pSrc, pDst));

  if (!morphSpecLIntact(pSpec)) return StatusNullPointer;
  const int64_t pass = passBytesFor(pSpec, roi, DataType1u, 1);
  const int64_t erodedStep = (roi.width + 31) & ~int64_t{31};
  const int32_t erodedBit = dstBitOffset & 7;
  uint8_t* const eroded = compositeImage_L(pBuffer, pass);
  const BorderType word = static_cast<BorderType>(borderType);
  OXV_CHECK(oxviDilate_1u_C1R_L(pSrc, srcStep, srcBitOffset, pDst, dstStep, dstBitOffset, &roi,
                                word, pBorderValue, morphSpecLFirst(pSpec), pBuffer));
  OXV_CHECK(oxviErode_1u_C1R_L(pSrc, srcStep, srcBitOffset, eroded, erodedStep, erodedBit, &roi,
                               word, pBorderValue, morphSpecLSecond(pSpec), pBuffer));
  andNotBits_1u(eroded, erodedStep, erodedBit, pDst, dstStep, dstBitOffset, pDst, dstStep,
                dstBitOffset, roi.width, roi.height);
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::morph

using namespace oxv;
using namespace oxv::morph;

#define OXV_MORPH_L_ARGS(T)                                                                    \
  const T *pSrc, int64_t srcStep, T *pDst, int64_t dstStep, const ImageSizeL *roiSize,         \
      BorderType borderType, const T *pBorderValue, const MorphSpecL *pSpec, uint8_t *pBuffer
#define OXV_MORPH_L_PASS                                                                        \
  pSrc, srcStep, pDst, dstStep, roiSize, static_cast<uint32_t>(borderType), pBorderValue, pSpec, \
      pBuffer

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
  return hatCore_1u<Hat::Top>(OXV_MORPH_1U_L_PASS, oxviErode_1u_C1R_L, oxviDilate_1u_C1R_L);
}
extern "C" OXV_API StatusCode oxviMorphBlackhat_1u_C1R_L(OXV_MORPH_1U_L_ARGS) {
  return hatCore_1u<Hat::Black>(OXV_MORPH_1U_L_PASS, oxviDilate_1u_C1R_L, oxviErode_1u_C1R_L);
}
extern "C" OXV_API StatusCode oxviMorphGradient_1u_C1R_L(OXV_MORPH_1U_L_ARGS) {
  return gradientCore_1u(OXV_MORPH_1U_L_PASS);
}
