// Sub-pixel copies: the oxviCopySubpix exports.
//
// Checks in order: null pointers (-8); height, then width (-6); source step,
// then destination step against the row's bytes (-16); the variant's step
// alignment (-108); then a non-finite offset for the integer destinations
// (-5: its fraction is NaN), and last source pixels read that share a byte
// with the destination pixels written (-9998, source equal to destination
// included).
#include <cmath>

#include "frame/check.h"
#include "frame/overlap.h"
#include "tracking/tracking_core.h"

using namespace oxv;
using namespace oxv::subpix;

namespace {

enum class Form { k8u, k16u, k32f, k8u32f, k16u32f, k8u16u };

template <typename S, typename D>
StatusCode checkCopy(const S* pSrc, int32_t srcStep, const D* pDst, int32_t dstStep,
                     ImageSize roi, int64_t srcAlign, int64_t dstAlign) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(roi.height, roi.width));
  OXV_CHECK(check::stepCovers(srcStep, roi.width, sizeof(S)));
  OXV_CHECK(check::stepCovers(dstStep, roi.width, sizeof(D)));
  OXV_CHECK(check::stepAligned(srcStep, srcAlign));
  OXV_CHECK(check::stepAligned(dstStep, dstAlign));
  return StatusNoError;
}

template <typename S, typename D>
StatusCode copySubpix(Form form, const S* pSrc, int32_t srcStep, D* pDst, int32_t dstStep,
                      ImageSize roi, float dx, float dy, int32_t scaleFactor) {
  // Step alignment: 16u and 32f rows of either plane, 8u32f and 8u16u the
  // destination, 16u32f a source step of whole elements and a float
  // destination.
  const int64_t srcAlign = (form == Form::k16u || form == Form::k32f || form == Form::k16u32f)
                               ? int64_t{sizeof(S)} : 1;
  const int64_t dstAlign = form == Form::k8u ? 1 : int64_t{sizeof(D)};
  OXV_CHECK(checkCopy(pSrc, srcStep, pDst, dstStep, roi, srcAlign, dstAlign));
  const bool integerDst = form == Form::k8u || form == Form::k16u || form == Form::k8u16u;
  if (integerDst && !(std::isfinite(dx) && std::isfinite(dy))) return StatusBadArgument;
  // The (width + 1) x (height + 1) pixels read may not share a byte with the
  // pixels written.
  const RowSpan read{pSrc, srcStep, 0, int64_t{roi.height} + 1, 0,
                     (int64_t{roi.width} + 1) * int64_t{sizeof(S)}};
  const RowSpan written{pDst, dstStep, 0, roi.height, 0, int64_t{roi.width} * int64_t{sizeof(D)}};
  if (rowSpansOverlap(read, written)) return StatusInPlaceNotSupported;

  const uint64_t h = static_cast<uint64_t>(roi.height), w = static_cast<uint64_t>(roi.width);
  const int64_t srcGap = int64_t{srcStep} - int64_t{roi.width} * int64_t{sizeof(S)};
  const int64_t dstGap = int64_t{dstStep} - int64_t{roi.width} * int64_t{sizeof(D)};
  const uint64_t sStep = static_cast<uint32_t>(srcStep), dStep = static_cast<uint32_t>(dstStep);

  if (form == Form::k8u || form == Form::k8u16u) {
    SubpixWeightsQ14 q;
    fillWeightsQ14(makeQ14(fractionQ14(dx), fractionQ14(dy)), form == Form::k8u16u, scaleFactor, &q);
    if constexpr (std::is_same_v<S, uint8_t> && std::is_same_v<D, uint8_t>) {
      copySubpixKernel_8u_C1R(pSrc, pDst, &q, srcGap, dstGap, h, w, sStep);
    } else if constexpr (std::is_same_v<S, uint8_t> && std::is_same_v<D, uint16_t>) {
      copySubpixKernel_8u16u_C1RSfs(pSrc, pDst, &q, srcGap, dstGap, h, w, sStep);
    }
    return StatusNoError;
  }

  float fx = fractionFloat(dx), fy = fractionFloat(dy);
  if (form != Form::k16u) {
    // Floors keep rowRatio finite; NaN passes through.
    const float floorX = 1e-6f;
    const float floorY = form == Form::k32f ? 1e-6f : 1e-9f;
    if (fx < floorX) fx = floorX;
    if (fy < floorY) fy = floorY;
  }
  SubpixWeights32f weights;
  makeWeights32f(fx, fy, &weights);
  if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, uint16_t>) {
    copySubpixKernel_16u_C1R(pSrc, pDst, &weights, srcGap, dstGap, h, w, sStep, dStep);
  } else if constexpr (std::is_same_v<S, float> && std::is_same_v<D, float>) {
    if (roi.width <= 64 && roi.height <= 64)
      copySubpixSmall_32f_C1R(pSrc, pDst, &weights, srcGap, dstGap, h, w, sStep, dStep);
    else
      copySubpixKernel_32f_C1R(pSrc, pDst, &weights, srcGap, dstGap, h, w, sStep);
  } else if constexpr (std::is_same_v<S, uint8_t> && std::is_same_v<D, float>) {
    if (roi.width > kNarrowMaxWidth)
      copySubpixWide_8u32f_C1R(pSrc, pDst, &weights, srcGap, dstGap, h, w, sStep, dStep);
    else
      copySubpixNarrow_8u32f_C1R(pSrc, pDst, &weights, srcGap, dstGap, h, w, sStep, dStep);
  } else if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, float>) {
    if (roi.width > kNarrowMaxWidth)
      copySubpixWide_16u32f_C1R(pSrc, pDst, &weights, srcGap, dstGap, h, w, sStep, dStep);
    else
      copySubpixNarrow_16u32f_C1R(pSrc, pDst, &weights, srcGap, dstGap, h, w, sStep, dStep);
  }
  return StatusNoError;
}

}  // namespace

// (name, form, source type, destination type)
#define OXV_COPY_SUBPIX_VARIANTS(X)   \
  X(8u, k8u, uint8_t, uint8_t)        \
  X(16u, k16u, uint16_t, uint16_t)    \
  X(32f, k32f, float, float)          \
  X(8u32f, k8u32f, uint8_t, float)    \
  X(16u32f, k16u32f, uint16_t, float)

#define OXV_COPY_SUBPIX_EXPORT(tn, form, S, D)                                                  \
  extern "C" OXV_API StatusCode oxviCopySubpix_##tn##_C1R(const S* pSrc, int32_t srcStep,       \
                                                          D* pDst, int32_t dstStep,             \
                                                          ImageSize roiSize, float dx, float dy) { \
    return copySubpix(Form::form, pSrc, srcStep, pDst, dstStep, roiSize, dx, dy, 0);            \
  }
OXV_COPY_SUBPIX_VARIANTS(OXV_COPY_SUBPIX_EXPORT)

extern "C" OXV_API StatusCode oxviCopySubpix_8u16u_C1R_Sfs(const uint8_t* pSrc, int32_t srcStep,
                                                           uint16_t* pDst, int32_t dstStep,
                                                           ImageSize roiSize, float dx, float dy,
                                                           int32_t scaleFactor) {
  return copySubpix(Form::k8u16u, pSrc, srcStep, pDst, dstStep, roiSize, dx, dy, scaleFactor);
}
