// Chamfer distance transforms: argument checks and the exported functions,
// generated from one table of output types.
#include <cstdint>

#include "distance/chamfer_kernels.h"
#include "distance/distance_core.h"
#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"

namespace oxv::distance {
namespace {

template <class M>
bool weightBelowOne(M m) {
  if constexpr (sizeof(M) == 4 && static_cast<M>(0.5) != 0)
    return !(m > 0);  // floats: zero, negative and NaN weights fail
  else
    return m < 1;
}

// The checks every chamfer export shares, in order: pointers (-8), sizes
// (-6), source then destination step against its row (-16), destination
// step alignment (-108, not for 8u), weights a, b (and c) (-56), planes that
// 64-bit offsets cannot reach (-232), then source and destination rows that
// share memory (-9998), except the same plane at the same step in the 8u
// forms, which run in place.
template <class Out, class M>
StatusCode checkChamfer(int mask, const uint8_t* pSrc, int32_t srcStep, const Out* pDst,
                        int32_t dstStep, ImageSize roi, const M* pMetrics) {
  OXV_CHECK(check::notNull(pSrc, pDst, pMetrics));
  const int64_t w = roi.width, h = roi.height;
  OXV_CHECK(check::size(w, h));
  OXV_CHECK(check::stepCovers(srcStep, w, 1));
  OXV_CHECK(check::stepCovers(dstStep, w, sizeof(Out)));
  OXV_CHECK(check::stepAligned(dstStep, sizeof(Out)));
  const int weights = mask == 3 ? 2 : 3;
  for (int i = 0; i < weights; ++i)
    if (weightBelowOne(pMetrics[i])) return StatusMetricError;
  RowSpan read, written;
  OXV_CHECK(check::planeSpan(pSrc, srcStep, 0, h - 1, w, 1, 0, 0, &read));
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, h - 1, w, sizeof(Out), 0, 0, &written));
  const bool samePlane = sizeof(Out) == 1 && static_cast<const void*>(pSrc) == pDst &&
                         srcStep == dstStep;
  if (!samePlane && rowSpansOverlap(read, written)) return StatusInPlaceNotSupported;
  return StatusNoError;
}

template <class Out, class M>
StatusCode chamferRun(int mask, const uint8_t* pSrc, int32_t srcStep, Out* pDst, int32_t dstStep,
                      ImageSize roi, const M* pMetrics) {
  OXV_CHECK(checkChamfer(mask, pSrc, srcStep, pDst, dstStep, roi, pMetrics));
  using A = Arith<Out>;
  typename A::V w[3] = {A::weight(pMetrics[0]), A::weight(pMetrics[1]), 0};
  if (mask == 5) w[2] = A::weight(pMetrics[2]);
  const Plane<Out> plane{pSrc, srcStep, pDst, dstStep, roi.width, roi.height};
  chamferTransform<Out>(mask, plane, w);
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::distance

using oxv::distance::chamferRun;

extern "C" {

// (name, output type, metric type): one row per output type.
#define OXV_CHAMFER_VARIANTS(X) \
  X(8u16u, uint16_t, int32_t)   \
  X(8u32f, float, float)        \
  X(8u, uint8_t, int32_t)

#define OXV_CHAMFER_EXPORT(mask, sfx, Out, M)                                                  \
  OXV_API StatusCode oxviDistanceTransform_##mask##x##mask##_##sfx##_C1R(                      \
      const uint8_t* pSrc, int32_t srcStep, Out* pDst, int32_t dstStep, ImageSize roiSize,    \
      const M* pMetrics) {                                                                     \
    return chamferRun<Out, M>(mask, pSrc, srcStep, pDst, dstStep, roiSize, pMetrics);          \
  }
#define OXV_CHAMFER_EXPORTS(sfx, Out, M) \
  OXV_CHAMFER_EXPORT(3, sfx, Out, M)     \
  OXV_CHAMFER_EXPORT(5, sfx, Out, M)

OXV_CHAMFER_VARIANTS(OXV_CHAMFER_EXPORTS)

// In place: the C1R body with the plane as source and destination.
OXV_API StatusCode oxviDistanceTransform_3x3_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                     ImageSize roiSize, const int32_t* pMetrics) {
  return chamferRun<uint8_t, int32_t>(3, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize,
                                      pMetrics);
}
OXV_API StatusCode oxviDistanceTransform_5x5_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep,
                                                     ImageSize roiSize, const int32_t* pMetrics) {
  return chamferRun<uint8_t, int32_t>(5, pSrcDst, srcDstStep, pSrcDst, srcDstStep, roiSize,
                                      pMetrics);
}

}  // extern "C"
