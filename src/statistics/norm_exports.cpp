// Norms under a mask: the exported functions, generated for every norm and
// element type from one table.  Each checks its arguments, runs its kernel
// on the checked planes and finishes the result: the square root of an L2
// sum, the quotient of a relative norm with its zero rule.
#include <bit>
#include <cmath>
#include <limits>

#include "statistics/statistics_core.h"

using namespace oxv;
using namespace oxv::stats;
using namespace oxv::stats::norms;

namespace {

template <Measure M>
double finish(double sum) {
  return M == Measure::L2 ? std::sqrt(sum) : sum;
}

// Norm: the source step's alignment is tested before the mask step.
template <Measure M, typename T, Layout L>
StatusCode norm(const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep,
                ImageSize roi, int32_t coi, double* pNorm, Kernel<Family::Norm> kernel) {
  OXV_CHECK(check::notNull(pSrc, pMask, pNorm));
  OXV_CHECK((checkPlanes<T, L, true>(srcStep, maskStep, roi, MaskStepTest::kAfterAlignment)));
  if constexpr (L == Layout::C3C) OXV_CHECK(checkChannelOfInterest(coi));
  Planes p;
  p.first = makeRegion<L>(pSrc, srcStep, pMask, maskStep, roi, coi);
  *pNorm = finish<M>(kernel(p));
  return StatusNoError;
}

// d / r (Inf, L1) or sqrt(d / r) (L2).  Where r is zero: the NaN with the
// sign bit set when d is zero too, +inf when d is above zero, -inf when d is
// NaN; each with the divide-by-zero warning.
template <Measure M>
StatusCode relative(Pair n, double* pNorm) {
  if (n.src2 == 0.0) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    *pNorm = n.diff == 0.0  ? std::bit_cast<double>(uint64_t{0xFFF8000000000000})
             : n.diff > 0.0 ? kInf
                            : -kInf;
    return StatusWarningDivideByZero;
  }
  *pNorm = finish<M>(n.diff / n.src2);
  return StatusNoError;
}

// NormDiff and NormRel: both source steps and the mask step are tested
// before the alignments.
template <Family F, Measure M, typename T, Layout L>
StatusCode twoSources(const T* pSrc1, int32_t src1Step, const T* pSrc2, int32_t src2Step,
                      const uint8_t* pMask, int32_t maskStep, ImageSize roi, int32_t coi,
                      double* pNorm, Kernel<F> kernel) {
  OXV_CHECK(check::notNull(pSrc1, pSrc2, pMask, pNorm));
  OXV_CHECK((checkPlanePair<T, L>(src1Step, src2Step, maskStep, roi)));
  if constexpr (L == Layout::C3C) OXV_CHECK(checkChannelOfInterest(coi));
  Planes p;
  p.first = makeRegion<L>(pSrc1, src1Step, pMask, maskStep, roi, coi);
  p.second = pSrc2;
  p.secondStep = src2Step;
  if constexpr (F == Family::Rel) {
    return relative<M>(kernel(p), pNorm);
  } else {
    *pNorm = finish<M>(kernel(p));
    return StatusNoError;
  }
}

}  // namespace

// ---- exports -------------------------------------------------------------------------------
// (norm, type name, element type): six exports each.
#define OXV_NORM_EXPORT_TYPES(X) \
  X(Inf, 8u, uint8_t)            \
  X(Inf, 16u, uint16_t)          \
  X(Inf, 32f, float)             \
  X(L1, 8u, uint8_t)             \
  X(L1, 16u, uint16_t)           \
  X(L1, 32f, float)              \
  X(L2, 8u, uint8_t)             \
  X(L2, 16u, uint16_t)           \
  X(L2, 32f, float)

// NormDiff and NormRel (fam Diff or Rel) for one norm and type.
#define OXV_TWO_SOURCE_EXPORTS(fam, n, tn, T)                                                    \
  extern "C" OXV_API StatusCode oxviNorm##fam##_##n##_##tn##_C1MR(                               \
      const T* pSrc1, int32_t src1Step, const T* pSrc2, int32_t src2Step, const uint8_t* pMask,  \
      int32_t maskStep, ImageSize roiSize, double* pNorm) {                                      \
    return twoSources<Family::fam, Measure::n, T, Layout::C1>(                                   \
        pSrc1, src1Step, pSrc2, src2Step, pMask, maskStep, roiSize, 1, pNorm,                    \
        norm##fam##n##Kernel_##tn##_C1MR);                                                       \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviNorm##fam##_##n##_##tn##_C3CMR(                              \
      const T* pSrc1, int32_t src1Step, const T* pSrc2, int32_t src2Step, const uint8_t* pMask,  \
      int32_t maskStep, ImageSize roiSize, int32_t coi, double* pNorm) {                         \
    return twoSources<Family::fam, Measure::n, T, Layout::C3C>(                                  \
        pSrc1, src1Step, pSrc2, src2Step, pMask, maskStep, roiSize, coi, pNorm,                  \
        norm##fam##n##Kernel_##tn##_C3CMR);                                                      \
  }

#define OXV_NORM_EXPORTS(n, tn, T)                                                               \
  extern "C" OXV_API StatusCode oxviNorm_##n##_##tn##_C1MR(const T* pSrc, int32_t srcStep,       \
                                                           const uint8_t* pMask, int32_t maskStep, \
                                                           ImageSize roiSize, double* pNorm) {   \
    return norm<Measure::n, T, Layout::C1>(pSrc, srcStep, pMask, maskStep, roiSize, 1, pNorm,    \
                                           norm##n##Kernel_##tn##_C1MR);                         \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviNorm_##n##_##tn##_C3CMR(                                     \
      const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep, ImageSize roiSize, \
      int32_t coi, double* pNorm) {                                                              \
    return norm<Measure::n, T, Layout::C3C>(pSrc, srcStep, pMask, maskStep, roiSize, coi, pNorm, \
                                            norm##n##Kernel_##tn##_C3CMR);                       \
  }                                                                                              \
  OXV_TWO_SOURCE_EXPORTS(Diff, n, tn, T)                                                         \
  OXV_TWO_SOURCE_EXPORTS(Rel, n, tn, T)

OXV_NORM_EXPORT_TYPES(OXV_NORM_EXPORTS)
