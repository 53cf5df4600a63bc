// Composite morphology with 64-bit sizes: top-hat (source minus opening),
// black-hat (closing minus source) and the morphological gradient (dilation
// minus erosion) of every type, generated from one table.
//
// Top-hat and black-hat run the opening or closing straight into the
// destination and form the difference there, reading the source again: a
// source that shares a byte with the destination is refused (-9998) after
// the composite's tests.  The 16s and 32f forms raise negative differences
// to 0 while the record's mode flag is 0.
//
// The gradient dilates the source into the destination, erodes it into an
// image behind the passes' work area (compositeImage_L) (step align32(row bytes); one-bit: the
// width rounded up to 32, as bytes, at bit offset dstBitOffset & 7) and
// subtracts that image in place.  The multi-byte passes get the low eight
// bits of the border argument, the one-bit passes all of it; differences of
// 32f are not clamped.
#include <algorithm>
#include <type_traits>

#include "frame/check.h"
#include "frame/extent.h"
#include "morphology/morph_composite_l.h"
#include "morphology/morph_diff.h"

namespace oxv::morph {
namespace {

constexpr int64_t kLimit = 0x7FFFFFFE;
// Bytes of destination rows a band of the 16s top-hat and black-hat
// difference covers before its clamp.
constexpr int64_t kHatBandBytes = 64 * 1024;

// dst = b - a over the region (pixels of CH elements), and the clamp of
// negative values; the one-byte forms cannot go below 0.
template <typename T, int CH>
struct Difference;

template <int CH>
struct Difference<uint8_t, CH> {
  static StatusCode run(const uint8_t* a, int64_t sa, const uint8_t* b, int64_t sb, uint8_t* d,
                        int64_t sd, const ImageSizeL& roi) {
    subtractSat_8u(a, sa, b, sb, d, sd, roi.width * CH, roi.height);
    return StatusNoError;
  }
  static StatusCode clamp(uint8_t*, int64_t, const ImageSizeL&) { return StatusNoError; }
  static constexpr bool kSigned = false;
};
template <>
struct Difference<uint16_t, 1> {
  static StatusCode run(const uint16_t* a, int64_t sa, const uint16_t* b, int64_t sb,
                        uint16_t* d, int64_t sd, const ImageSizeL& roi) {
    return subtractScaled_16u_C1R_L(a, sa, b, sb, d, sd, &roi, 0);
  }
  static StatusCode clamp(uint16_t*, int64_t, const ImageSizeL&) { return StatusNoError; }
  static constexpr bool kSigned = false;
};
template <>
struct Difference<int16_t, 1> {
  static StatusCode run(const int16_t* a, int64_t sa, const int16_t* b, int64_t sb, int16_t* d,
                        int64_t sd, const ImageSizeL& roi) {
    return subtractScaled_16s_C1R_L(a, sa, b, sb, d, sd, &roi, 0);
  }
  static StatusCode clamp(int16_t* d, int64_t sd, const ImageSizeL& roi) {
    return clampBelowZero_16s_C1R_L(d, sd, d, sd, roi.width, roi.height);
  }
  static constexpr bool kSigned = true;
};
template <int CH>
struct Difference<float, CH> {
  static StatusCode run(const float* a, int64_t sa, const float* b, int64_t sb, float* d,
                        int64_t sd, const ImageSizeL& roi) {
    if constexpr (CH == 1) return subtract_32f_C1R_L(a, sa, b, sb, d, sd, &roi);
    else if constexpr (CH == 3) return subtract_32f_C3R_L(a, sa, b, sb, d, sd, &roi);
    else return subtract_32f_C4R_L(a, sa, b, sb, d, sd, &roi);
  }
  static StatusCode clamp(float* d, int64_t sd, const ImageSizeL& roi) {
    const ImageSizeL floats{roi.width * CH, roi.height};
    return clampBelowZero_32f_C1R_L(d, sd, d, sd, &floats);
  }
  // The difference and the clamp in one pass (the same bits; a NaN stays NaN
  // at every size).
  static void runClamped(const float* a, int64_t sa, const float* b, int64_t sb, float* d,
                         int64_t sd, const ImageSizeL& roi) {
    subtractClamp_32f(a, sa, b, sb, d, sd, roi.width * CH, roi.height);
  }
  static constexpr bool kSigned = true;
};

// -9998 when rows of `bytes` bytes at a and b share a byte (-232 for planes
// 64-bit offsets cannot reach).
StatusCode regionsApart(const void* a, int64_t stepA, const void* b, int64_t stepB,
                        int64_t height, int64_t bytes) {
  RowSpan ra{}, rb{};
  OXV_CHECK(check::planeSpan(a, stepA, 0, height - 1, bytes, 1, 0, 0, &ra));
  OXV_CHECK(check::planeSpan(b, stepB, 0, height - 1, bytes, 1, 0, 0, &rb));
  return rowSpansOverlap(ra, rb) ? StatusInPlaceNotSupported : StatusNoError;
}

// The bytes of a one-bit row of `width` pixels from bit `offset`.
int64_t bitRowBytes(int32_t offset, int64_t width) { return ((offset & 7) + width + 7) >> 3; }

enum class Hat { Top, Black };

template <typename T, int CH, Hat H>
StatusCode hatCore(const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep,
                   const ImageSizeL* roiSize, uint32_t borderType, const T* pBorderValue,
                   const MorphSpecL* pSpec, uint8_t* pBuffer, FlatOpL<T> first, FlatOpL<T> second,
                   int32_t dataType) {
  OXV_CHECK(check::notNull(roiSize));
  const ImageSizeL roi = *roiSize;
  if (roi.height > kLimit || roi.width > kLimit) return StatusSizeTooLarge;
  ComposePlan plan;
  OXV_CHECK(planComposite_L(pSrc, srcStep, pDst, dstStep, roi, borderType, pBorderValue, pSpec,
                            pBuffer, dataType, sizeof(T), CH, false, &plan));
  OXV_CHECK(regionsApart(pSrc, srcStep, pDst, dstStep, roi.height,
                         roi.width * CH * static_cast<int64_t>(sizeof(T))));
  OXV_CHECK(runComposite_L(pSrc, srcStep, pDst, dstStep, roi, pBorderValue, pSpec, pBuffer, plan,
                           CH, first, second));
  using D = Difference<T, CH>;
  const bool clamp = D::kSigned && morphSpecLModeFlag(pSpec) == 0;
  if constexpr (std::is_same_v<T, float>) {
    if (clamp) {
      if constexpr (H == Hat::Top) D::runClamped(pDst, dstStep, pSrc, srcStep, pDst, dstStep, roi);
      else D::runClamped(pSrc, srcStep, pDst, dstStep, pDst, dstStep, roi);
      return StatusNoError;
    }
  }
  // 16s with the clamp: the difference and the clamp run band by band, so
  // that the clamp finds its rows still in the cache.
  const int64_t rowBytes = roi.width * CH * static_cast<int64_t>(sizeof(T));
  const int64_t band = clamp ? std::max<int64_t>(1, kHatBandBytes / rowBytes) : roi.height;
  for (int64_t y = 0; y < roi.height; y += band) {
    const ImageSizeL part{roi.width, std::min(band, roi.height - y)};
    const T* s = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(pSrc) + y * srcStep);
    T* d = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pDst) + y * dstStep);
    if constexpr (H == Hat::Top) OXV_CHECK(D::run(d, dstStep, s, srcStep, d, dstStep, part));
    else OXV_CHECK(D::run(s, srcStep, d, dstStep, d, dstStep, part));
    if (clamp) OXV_CHECK(D::clamp(d, dstStep, part));
  }
  return StatusNoError;
}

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

// The pass work area of a call with the record's first mask.
int64_t passBytesFor(const MorphSpecL* pSpec, const ImageSizeL& roi, int32_t dataType,
                     int32_t channels) {
  const DilateErodeSpecL* a = morphSpecLFirst(pSpec);
  if (dataType == DataType1u) {
    using K = DilateErodeKernelDataLOffsets;
    const uint8_t* k = specLKernelData(a);
    return compositePassBytes_L(roi.width, roi.height, loadField<int64_t>(k, K::maskWidth) | 1,
                                loadField<int64_t>(k, K::maskHeight) | 1, dataType, channels);
  }
  const uint8_t* info = specLMaskInfo(a);
  return compositePassBytes_L(roi.width, roi.height, maskInfoLPaddedWidth(info),
                              maskInfoLPaddedHeight(info), dataType, channels);
}

// Gradient checks (first failure returned, nothing written):
//   -232 height, then width above 2^31 - 2; -8 nulls; (not 32f) -8 kind 6
//   with a null value; (32f C3, C4) -225; -6; -16; -108; (others) -225;
//   -232 an eroded image whose rows exceed 2^31 - 2 bytes; -9998 pSrc == pDst
//   (a partial overlap is refused by the dilation pass).
template <typename T, int CH>
StatusCode gradientCore(const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep,
                        const ImageSizeL* roiSize, uint32_t borderType, const T* pBorderValue,
                        const MorphSpecL* pSpec, uint8_t* pBuffer, FlatOpL<T> dilate,
                        FlatOpL<T> erode, int32_t dataType) {
  constexpr bool k32f = std::is_same_v<T, float>;
  constexpr bool kBorderFirst = k32f && CH > 1;
  constexpr int64_t e = sizeof(T), pixel = e * CH;
  OXV_CHECK(check::notNull(roiSize));
  const ImageSizeL roi = *roiSize;
  if (roi.height > kLimit || roi.width > kLimit) return StatusSizeTooLarge;
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec, pBuffer));
  if constexpr (!k32f) {
    if ((borderType & 0xFu) == BorderConst && pBorderValue == nullptr) return StatusNullPointer;
  }
  MorphBorderParts parts;
  if constexpr (kBorderFirst) OXV_CHECK(decodeMorphBorderType(borderType, &parts));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepCovers(srcStep, roi.width, pixel));
  OXV_CHECK(check::stepCovers(dstStep, roi.width, pixel));
  OXV_CHECK(check::stepAligned(srcStep, e));
  OXV_CHECK(check::stepAligned(dstStep, e));
  if constexpr (!kBorderFirst) OXV_CHECK(decodeMorphBorderType(borderType, &parts));
  const Checked erodedStep = roundUp(Checked(roi.width) * pixel, 32);
  if (!erodedStep.fits() || erodedStep.value() > kLimit) return StatusSizeTooLarge;
  OXV_CHECK(check::notInPlace(pSrc, pDst));

  if (!morphSpecLIntact(pSpec)) return StatusNullPointer;
  const int64_t pass = passBytesFor(pSpec, roi, dataType, CH);
  T* const eroded = reinterpret_cast<T*>(compositeImage_L(pBuffer, pass));
  const BorderType word = static_cast<BorderType>(borderType & 0xFFu);
  OXV_CHECK(dilate(pSrc, srcStep, pDst, dstStep, &roi, word, pBorderValue, morphSpecLFirst(pSpec),
                   pBuffer));
  OXV_CHECK(erode(pSrc, srcStep, eroded, erodedStep.value(), &roi, word, pBorderValue,
                  morphSpecLSecond(pSpec), pBuffer));
  return Difference<T, CH>::run(eroded, erodedStep.value(), pDst, dstStep, pDst, dstStep, roi);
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
