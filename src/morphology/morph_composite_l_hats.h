// Composite morphology with 64-bit sizes: the cores of top-hat (source minus
// opening), black-hat (closing minus source) and the morphological gradient
// (dilation minus erosion) of the multi-byte types, and their differences.
//
// Top-hat and black-hat run the opening or closing straight into the
// destination and form the difference there, reading the source again: a
// source that shares a byte with the destination is refused (-9998) after
// the composite's tests.  The 16s and 32f forms raise negative differences
// to 0 while the record's mode flag is 0.  At large regions the difference
// follows each strip's second pass (runComposite_L).
//
// The gradient dilates the source into the destination, erodes it into an
// image behind the passes' work area (compositeImage_L, step align32(row
// bytes)) and subtracts that image in place; at large regions strip by
// strip.  The passes get the low eight bits of the border argument;
// differences of 32f are not clamped.  A trailing wantedStripRows stands for
// compositeStripRows' `wanted` (tests).
#pragma once
#include <algorithm>
#include <type_traits>

#include "frame/check.h"
#include "frame/extent.h"
#include "morphology/morph_composite_l.h"
#include "morphology/morph_diff.h"

namespace oxv::morph {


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
inline StatusCode regionsApart(const void* a, int64_t stepA, const void* b, int64_t stepB,
                        int64_t height, int64_t bytes) {
  RowSpan ra{}, rb{};
  OXV_CHECK(check::planeSpan(a, stepA, 0, height - 1, bytes, 1, 0, 0, &ra));
  OXV_CHECK(check::planeSpan(b, stepB, 0, height - 1, bytes, 1, 0, 0, &rb));
  return rowSpansOverlap(ra, rb) ? StatusInPlaceNotSupported : StatusNoError;
}


enum class Hat { Top, Black };

template <typename T, int CH, Hat H>
StatusCode hatCore(const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep,
                   const ImageSizeL* roiSize, uint32_t borderType, const T* pBorderValue,
                   const MorphSpecL* pSpec, uint8_t* pBuffer, FlatOpL<T> first, FlatOpL<T> second,
                   int32_t dataType, int64_t wantedStripRows = 0) {
  OXV_CHECK(check::notNull(roiSize));
  const ImageSizeL roi = *roiSize;
  if (roi.height > kLimit || roi.width > kLimit) return StatusSizeTooLarge;
  ComposePlan plan;
  OXV_CHECK(planComposite_L(pSrc, srcStep, pDst, dstStep, roi, borderType, pBorderValue, pSpec,
                            pBuffer, dataType, sizeof(T), CH, false, &plan, wantedStripRows));
  OXV_CHECK(regionsApart(pSrc, srcStep, pDst, dstStep, roi.height,
                         roi.width * CH * static_cast<int64_t>(sizeof(T))));
  using D = Difference<T, CH>;
  const bool clamp = D::kSigned && morphSpecLModeFlag(pSpec) == 0;
  const int64_t rowBytes = roi.width * CH * static_cast<int64_t>(sizeof(T));
  // The difference over destination rows [y0, y1), behind each strip (or
  // the whole region) while its rows are still in the cache.  16s with the
  // clamp: the difference and the clamp run band by band, so that the clamp
  // finds its rows still in the cache.
  // A difference with a separate clamp reads its rows again: it does not
  // take the second pass's rows from elsewhere nor stream.
  const bool clampApart = clamp && !std::is_same_v<T, float>;
  const auto difference = [&](int64_t y0, int64_t y1, T* out, int64_t outStep) -> StatusCode {
    const T* s0 = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(pSrc) + y0 * srcStep);
    T* d0 = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pDst) + y0 * dstStep);
    if constexpr (std::is_same_v<T, float>) {
      if (clamp) {
        const ImageSizeL part{roi.width, y1 - y0};
        if constexpr (H == Hat::Top) D::runClamped(out, outStep, s0, srcStep, d0, dstStep, part);
        else D::runClamped(s0, srcStep, out, outStep, d0, dstStep, part);
        return StatusNoError;
      }
    }
    const int64_t band = clamp ? std::max<int64_t>(1, kHatBandBytes / rowBytes) : y1 - y0;
    for (int64_t y = y0; y < y1; y += band) {
      const ImageSizeL part{roi.width, std::min(band, y1 - y)};
      const T* s = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(pSrc) + y * srcStep);
      const T* o = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(out) + (y - y0) * outStep);
      T* d = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pDst) + y * dstStep);
      if constexpr (H == Hat::Top) OXV_CHECK(D::run(o, outStep, s, srcStep, d, dstStep, part));
      else OXV_CHECK(D::run(s, srcStep, o, outStep, d, dstStep, part));
      if (clamp) OXV_CHECK(D::clamp(d, dstStep, part));
    }
    return StatusNoError;
  };
  return runComposite_L(pSrc, srcStep, pDst, dstStep, roi, pBorderValue, pSpec, pBuffer, plan, CH,
                        first, second, difference,
                        clampApart ? CompositeLast::Neither : CompositeLast::After);
}

// The pass work area of a call with the record's first mask.
inline int64_t passBytesFor(const MorphSpecL* pSpec, const ImageSizeL& roi, int32_t dataType,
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
                        FlatOpL<T> erode, int32_t dataType, int64_t wantedStripRows = 0) {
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
  const int64_t es = erodedStep.value();
  const uint32_t word = borderType & 0xFFu;
  const auto run = [&](int64_t y0, int64_t y1, uint32_t w) -> StatusCode {
    const ImageSizeL part{roi.width, y1 - y0};
    const T* s = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(pSrc) + y0 * srcStep);
    T* d = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pDst) + y0 * dstStep);
    OXV_CHECK(dilate(s, srcStep, d, dstStep, &part, static_cast<BorderType>(w), pBorderValue,
                     morphSpecLFirst(pSpec), pBuffer));
    OXV_CHECK(erode(s, srcStep, eroded, es, &part, static_cast<BorderType>(w), pBorderValue,
                    morphSpecLSecond(pSpec), pBuffer));
    return Difference<T, CH>::run(eroded, es, d, dstStep, d, dstStep, part);
  };
  // Large regions in strips: the dilation, the erosion into the image area
  // and the difference strip by strip, the eroded rows and the destination
  // rows still in the cache when the difference reads them.
  const uint8_t* const info = specLMaskInfo(morphSpecLFirst(pSpec));
  const int64_t pw = maskInfoLPaddedWidth(info), ph = maskInfoLPaddedHeight(info);
  const int64_t stripRows =
      compositeStripRows(roi.width, roi.height, pw, ph, pixel, wantedStripRows);
  if (stripRows > 0) {
    const auto beyond = [&](uint32_t flag, int64_t extent) {
      return (word & flag) != 0 ? extent : int64_t{0};
    };
    const int64_t imageEnd =
        reinterpret_cast<uint8_t*>(eroded) - pBuffer + roi.height * es;
    if (compositeStripsApart(pSrc, srcStep, beyond(BorderInMemTop, ph),
                             beyond(BorderInMemBottom, ph), beyond(BorderInMemLeft, pw),
                             beyond(BorderInMemRight, pw), pDst, dstStep, roi.width, roi.height,
                             pixel, pBuffer, imageEnd)) {
      const int64_t H = roi.height;
      return forEachCompositeStrip(H, stripRows, [&](int64_t y0, int64_t y1) -> StatusCode {
        return run(y0, y1, word | compositeStripSides(y0, y1, H));
      });
    }
  }
  return run(0, roi.height, word);
}

// One-bit top-hat (top) or black-hat, and gradient: the checks of the
// multi-byte forms in the one-bit order (morph_composite_l_hats.cpp), the
// differences by bits, strips as the multi-byte forms.
StatusCode hatCore_1u(bool top, const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                      uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                      const ImageSizeL* roiSize, uint32_t borderType, const uint8_t* pBorderValue,
                      const MorphSpecL* pSpec, uint8_t* pBuffer, FlatOp1uL first,
                      FlatOp1uL second, int64_t wantedStripRows = 0);
// -232; -8 nulls; -6 a negative bit offset; -8 kind 6 with a null value;
// -6; -16 a step below (width + 7) / 8; -225; -225 kind 3; -9998 pSrc == pDst.
StatusCode gradientCore_1u(const uint8_t* pSrc, int64_t srcStep, int32_t srcBitOffset,
                           uint8_t* pDst, int64_t dstStep, int32_t dstBitOffset,
                           const ImageSizeL* roiSize, uint32_t borderType,
                           const uint8_t* pBorderValue, const MorphSpecL* pSpec,
                           uint8_t* pBuffer, int64_t wantedStripRows = 0);

}  // namespace oxv::morph
