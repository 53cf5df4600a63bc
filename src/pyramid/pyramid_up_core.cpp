// Pyramids, layer up: the run functions' checks, the up-range test and the
// choice between the fixed-weight doubling and the generic path.
//
// Check order (the first failing check decides; nothing is written then):
//   pSrc, pDst, pSpec null (and the _L size records)      -8
//   source height, then width below 1                      -6
//   srcStep, then dstStep below the row's bytes            -16
//   16u, 32f: a step not a multiple of the element size    -108
//   this spec's rate outside 1.0 < rate <= 10.0 (NaN too)   -5
//   a source whose up range does not fit the integers      -232
//   destination outside the up range (smallest height,
//   width, then largest height, width)                     -6
//   a spec laid for another member, or a record no Init
//   laid at this address (never initialised, overwritten)   -5
//   a source wider or higher than this spec was laid for    -6
//   a plane that 64-bit offsets cannot walk                -232
//   the doubling with source and destination sharing bytes -9998
// The generic path copies the whole source into this spec's work area before
// it writes the destination, so any overlap gives its out-of-place bytes.
#include <cstring>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "pyramid/pyramid_sizes.h"
#include "pyramid/pyramid_up.h"

namespace oxv::pyramid {
namespace {

template <typename Spec>
struct SpecConvention;
template <>
struct SpecConvention<PyramidLayerUpSpec> {
  using Size = ImageSize;
  using Step = int32_t;
  static StatusCode upRange(const ImageSize& src, ImageSize* lo, ImageSize* hi, float rate) {
    return pyramidUpRoi(src, lo, hi, rate);
  }
};
template <>
struct SpecConvention<PyramidLayerUpSpecL> {
  using Size = ImageSizeL;
  using Step = int64_t;
  static StatusCode upRange(const ImageSizeL& src, ImageSizeL* lo, ImageSizeL* hi, float rate) {
    return pyramidUpRoi_L(&src, lo, hi, rate);
  }
};

bool binomialFloatTaps(const void* pTaps, int32_t k) {
  if (k != 5) return false;
  float t[5];
  std::memcpy(t, pTaps, sizeof t);
  return t[0] == 0.0625f && t[1] == 0.25f && t[2] == 0.375f && t[3] == 0.25f && t[4] == 0.0625f;
}

// ---- the generic path ---------------------------------------------------------------------
template <typename Spec>
void runGeneric(const LayerUpMember& m, const void* pSrc, int64_t srcStep,
                const typename SpecConvention<Spec>::Size& src, void* pDst, int64_t dstStep,
                const typename SpecConvention<Spec>::Size& dst, const Spec& rec) {
  const int32_t k = rec.kernelSize;
  uint8_t* const work = static_cast<uint8_t*>(rec.pWorkArea);  // 32-byte aligned by Init
  const LayerUpGenericLayout L =
      layerUpGenericLayout(m, src.width, src.height, k, dst.width, dst.height);
  const int32_t h = static_cast<int32_t>(L.half);
  uint8_t* const w1 = work + L.work1;
  uint8_t* const w2 = work + L.work2;
  if constexpr (std::is_same_v<Spec, PyramidLayerUpSpecL>) {
    const float* s = static_cast<const float*>(pSrc);
    float* const b = reinterpret_cast<float*>(work);
    pyramidUpCopyBorder_32f_C1R_L(s, srcStep, &src, b, BorderMirror, h, h, h, h);
    const ImageSizeL bordered{L.borderedWidth, L.borderedHeight};
    pyramidUpInterpolate_32f_C1R_L(b, &bordered, L.half, static_cast<float*>(pDst), dstStep,
                                   &dst, rec.rate, static_cast<const float*>(rec.pTaps), k, w1,
                                   w2);
  } else {
    const ImageSize bordered{static_cast<int32_t>(L.borderedWidth),
                             static_cast<int32_t>(L.borderedHeight)};
    const int32_t ss = static_cast<int32_t>(srcStep), ds = static_cast<int32_t>(dstStep);
#define OXV_GENERIC_MEMBER(tc, T, Tap)                                                          \
  {                                                                                             \
    T* const b = reinterpret_cast<T*>(work);                                                    \
    pyramidUpCopyBorder_##tc(static_cast<const T*>(pSrc), ss, src, b, BorderMirror, h, h, h, h); \
    pyramidUpInterpolate_##tc(b, bordered, L.half, static_cast<T*>(pDst), ds, dst, rec.rate,    \
                              static_cast<const Tap*>(rec.pTaps), k, w1, w2);                  \
    return;                                                                                     \
  }
    switch (m.form) {
      case LayerUpForm::k8uC1: OXV_GENERIC_MEMBER(8u_C1R, uint8_t, int16_t)
      case LayerUpForm::k8uC3: OXV_GENERIC_MEMBER(8u_C3R, uint8_t, int16_t)
      case LayerUpForm::k16uC1: OXV_GENERIC_MEMBER(16u_C1R, uint16_t, int16_t)
      case LayerUpForm::k16uC3: OXV_GENERIC_MEMBER(16u_C3R, uint16_t, int16_t)
      case LayerUpForm::k32fC1: OXV_GENERIC_MEMBER(32f_C1R, float, float)
      case LayerUpForm::k32fC3: OXV_GENERIC_MEMBER(32f_C3R, float, float)
      default: return;
    }
#undef OXV_GENERIC_MEMBER
  }
}

// ---- the doubling ---------------------------------------------------------------------------
template <typename Spec>
void runRate2(const LayerUpMember& m, const void* pSrc, int64_t srcStep,
              const typename SpecConvention<Spec>::Size& src, void* pDst, int64_t dstStep,
              const typename SpecConvention<Spec>::Size& dst, const Spec& rec) {
  if constexpr (std::is_same_v<Spec, PyramidLayerUpSpecL>) {
    const float* s = static_cast<const float*>(pSrc);
    float* d = static_cast<float*>(pDst);
    if (src.height == 1) {
      pyramidUpRate2Row_32f_C1R_L(s, d, dst.height, dstStep, src.width, dst.width);
    } else if (src.width == 1) {
      pyramidUpRate2Column_32f_C1R_L(s, srcStep, d, dstStep, src.height, dst.width, dst.height);
    } else {
      pyramidUpRate2_32f_C1R_L(s, srcStep, d, dstStep, dst.height, src.width, src.height,
                               dst.width, rec.pWorkArea);
    }
  } else {
    const int32_t ss = static_cast<int32_t>(srcStep), ds = static_cast<int32_t>(dstStep);
    if (m.dataType == DataType8u) {
      const uint8_t* s = static_cast<const uint8_t*>(pSrc);
      uint8_t* d = static_cast<uint8_t*>(pDst);
      if (src.height == 1) {
        pyramidUpRate2Row_8u_C1R(s, d, dst, ds, src.width);
      } else if (src.width == 1) {
        pyramidUpRate2Column_8u_C1R(s, ss, d, ds, src.height, dst);
      } else {
        pyramidUpRate2_8u_C1R(s, ss, d, ds, src, rec.pWorkArea, dst);
      }
    } else {
      const float* s = static_cast<const float*>(pSrc);
      float* d = static_cast<float*>(pDst);
      if (src.height == 1) {
        pyramidUpRate2Row_32f_C1R(s, d, dst, ds, src.width);
      } else if (src.width == 1) {
        pyramidUpRate2Column_32f_C1R(s, ss, d, ds, src.height, dst);
      } else {
        pyramidUpRate2_32f_C1R(s, ss, d, ds, dst, src, rec.pWorkArea);
      }
    }
  }
}

template <typename Spec>
StatusCode runCore(const LayerUpMember& m, const void* pSrc,
                   typename SpecConvention<Spec>::Step srcStep,
                   const typename SpecConvention<Spec>::Size& src, void* pDst,
                   typename SpecConvention<Spec>::Step dstStep,
                   const typename SpecConvention<Spec>::Size& dst, Spec* pSpec) {
  using Conv = SpecConvention<Spec>;
  using Size = typename Conv::Size;
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec));
  OXV_CHECK(check::size(src.height, src.width));
  const int64_t pixel = m.pixelBytes();
  OXV_CHECK(check::stepCovers(srcStep, src.width, pixel));
  OXV_CHECK(check::stepCovers(dstStep, dst.width, pixel));
  // The low 32 bits carry the remainder by a power of two.
  OXV_CHECK(check::stepAligned(static_cast<int32_t>(srcStep), m.elementBytes()));
  OXV_CHECK(check::stepAligned(static_cast<int32_t>(dstStep), m.elementBytes()));
  Spec rec;
  std::memcpy(&rec, pSpec, sizeof rec);  // the record may lie at any address
  if (!rateAccepted(rec.rate)) return StatusBadArgument;
  Size lo{}, hi{};
  OXV_CHECK(Conv::upRange(src, &lo, &hi, rec.rate));
  if (lo.height > dst.height || lo.width > dst.width) return StatusSizeError;
  if (hi.height < dst.height || hi.width < dst.width) return StatusSizeError;
  if (rec.dataType != m.dataType || rec.channels != m.channels || rec.mode != 2 ||
      !layerUpSpecIntact(rec, pSpec))
    return StatusBadArgument;
  if (src.width > rec.srcWidth || src.height > rec.srcHeight) return StatusSizeError;
  RowSpan srcRows, dstRows;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, Int128{src.height} - 1, src.width, pixel, 0, 0,
                             &srcRows));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, Int128{dst.height} - 1, dst.width, pixel, 0, 0,
                             &dstRows));

  bool rate2 = false;
  if (m.hasRate2() && rec.rate == 2.0f) {
    rate2 = m.dataType == DataType8u ? rec.binomialRate2 == 1
                                     : binomialFloatTaps(rec.pTaps, rec.kernelSize);
  }
  if (rate2) {
    // The doubling reads the source while it writes the destination.
    if (rowSpansOverlap(srcRows, dstRows)) return StatusInPlaceNotSupported;
    runRate2(m, pSrc, srcStep, src, pDst, dstStep, dst, rec);
  } else {
    runGeneric(m, pSrc, srcStep, src, pDst, dstStep, dst, rec);
  }
  return StatusNoError;
}

}  // namespace

StatusCode pyramidLayerUpCore(LayerUpForm form, const void* pSrc, int32_t srcStep,
                              ImageSize srcRoi, void* pDst, int32_t dstStep, ImageSize dstRoi,
                              PyramidLayerUpSpec* pSpec) {
  return runCore(layerUpMember(form), pSrc, srcStep, srcRoi, pDst, dstStep, dstRoi, pSpec);
}

StatusCode pyramidLayerUpCore_32f_C1R_L(const float* pSrc, int64_t srcStep,
                                        const ImageSizeL* pSrcRoi, float* pDst, int64_t dstStep,
                                        const ImageSizeL* pDstRoi, PyramidLayerUpSpecL* pSpec) {
  OXV_CHECK(check::notNull(pSrc, pDst, pSpec));
  OXV_CHECK(check::notNull(pSrcRoi, pDstRoi));
  return runCore(layerUpMember(LayerUpForm::k32fC1L), pSrc, srcStep, *pSrcRoi, pDst, dstStep,
                 *pDstRoi, pSpec);
}

}  // namespace oxv::pyramid
