// Mean and standard deviation: the exported functions, generated for every
// element type from one table.  Each checks its arguments, runs its kernels
// on the checked region and finishes the result in double precision.
#include <cmath>
#include <type_traits>

#include "statistics/statistics_core.h"

using namespace oxv;
using namespace oxv::stats;

namespace {

// The mean family tests a 16u mask step after the source step's alignment,
// an 8u or 32f one together with the source step.
template <typename T>
constexpr MaskStepTest kMaskStepAt =
    std::is_same_v<T, uint16_t> ? MaskStepTest::kAfterAlignment : MaskStepTest::kWithSourceStep;

// Region carries no element type, so the compiler can't tell whether the kernel fits T and L; each
// caller must pass the one whose name matches both.
template <typename T, Layout L>
StatusCode mean(const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep,
                ImageSize roi, int32_t coi, double* pMean, SumCount (*kernel)(const Region&)) {
  OXV_CHECK(check::notNull(pSrc, pMask, pMean));
  OXV_CHECK((checkPlanes<T, L, true>(srcStep, maskStep, roi, kMaskStepAt<T>)));
  // The one-channel exports pass a fixed coi of 1, so only the three-channel forms have a caller's
  // value to check, and it is checked before makeRegion uses it.
  if constexpr (L == Layout::C3C) OXV_CHECK(checkChannelOfInterest(coi));
  // A mask that selects no pixel gives a count of 0. The mean is then set to 0.0 and the call
  // still succeeds, where the bare quotient would divide by zero.
  const SumCount sc = kernel(makeRegion<L>(pSrc, srcStep, pMask, maskStep, roi, coi));
  *pMean = sc.count != 0 ? sc.sum / static_cast<double>(sc.count) : 0.0;
  return StatusNoError;
}

using FirstPassKernel = SumsOfSquares (*)(const Region&);
using SecondPassKernel = double (*)(const Region&, float);

// Mean and standard deviation of n values from S1 and S2; the 32f forms
// take the second pass where the first-pass deviation is small against the mean.
template <typename T, Layout L, bool Masked>
StatusCode meanStdDev(const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep,
                      ImageSize roi, int32_t coi, double* pMean, double* pStdDev,
                      FirstPassKernel firstPass, SecondPassKernel secondPass) {
  // pMean and pStdDev are left out of the null checks on purpose: null there means the caller
  // doesn't want that result, and the writes at the end skip it.
  if constexpr (Masked) {
    OXV_CHECK(check::notNull(pSrc, pMask));
  } else {
    OXV_CHECK(check::notNull(pSrc));
  }
  OXV_CHECK((checkPlanes<T, L, Masked>(srcStep, maskStep, roi, kMaskStepAt<T>)));
  if constexpr (L == Layout::C3C) OXV_CHECK(checkChannelOfInterest(coi));

  // Unmasked forms put a null mask in the region, and their n below is the full pixel count, not a
  // count from the kernel.
  const Region region = makeRegion<L>(pSrc, srcStep, Masked ? pMask : nullptr, maskStep, roi, coi);
  const SumsOfSquares sums = firstPass(region);
  const int64_t n = Masked ? sums.count : region.pixels();
  double mean = 0.0, sd = 0.0;
  if (n != 0) {
    // Multiplying by the rounded reciprocal can differ in the last bit from the division in
    // mean(): in round-to-nearest, a sum of 49 over 49 pixels gives 0.9999999999999999 here and
    // 1.0 there.
    const double r = 1.0 / static_cast<double>(n);
    mean = sums.s1 * r;
    double var;
    // Both branches compute S2/n - mean^2 but round differently. This one rounds the squared mean
    // and keeps r * S2 exact inside the fma; the other rounds S2 * r and keeps the squared mean
    // exact. Merging them could change the last bits of a result.
    if constexpr (std::is_same_v<T, float> && L == Layout::C3C && !Masked) {
      const double m2 = mean * mean;
      var = std::fma(r, sums.s2, -m2);
    } else {
      const double e2 = sums.s2 * r;
      // For the values 1, 2, 3, 4: S1 = 10, S2 = 30, mean = 2.5, e2 = 7.5, so var = 7.5 - 6.25 =
      // 1.25 and sd is about 1.118.
      var = std::fma(-mean, mean, e2);
    }
    // When the pixels are nearly equal, rounding can leave var slightly below zero; without fabs
    // the square root would be NaN.
    sd = std::sqrt(std::fabs(var));
    // The integer forms pass a null secondPass, so this compile-time test is also what keeps the
    // null pointer from being called.
    if constexpr (std::is_same_v<T, float>) {
      // True when sd is below about 0.224 of the mean's magnitude, where the subtraction above
      // cancels most leading digits. With mean 100, sd 10 gives 500 > 100 and takes the second
      // pass; sd 30 gives 500 > 900 and keeps the first result. A mean of 0 never takes it.
      if ((mean * mean) * 0.05 > sd * sd) {
        const float m32 = static_cast<float>(mean);  // rounds under the caller's mode
        // Replaces sd with one built from squared deviations around the float mean, which avoids
        // the cancelling subtraction. The divisor stays n, not n - 1, and the reported mean
        // remains the double from the first pass.
        sd = std::sqrt(secondPass(region, m32) / static_cast<double>(n));
      }
    }
  }
  // With no pixel selected, both outputs receive their initial 0.0.
  if (pMean != nullptr) *pMean = mean;
  if (pStdDev != nullptr) *pStdDev = sd;
  return StatusNoError;
}

}  // namespace

// ---- exports -------------------------------------------------------------------------------
// (type name, element type); OXV_SECOND_PASS names each form's second pass (32f only).
#define OXV_STATISTICS_MEAN_TYPES(X) \
  X(8u, uint8_t)                     \
  X(16u, uint16_t)                   \
  X(32f, float)

// Pastes the type name to choose a macro below: (32f, C1R) becomes squaredDeviationSum_32f_C1R,
// while 8u and 16u become nullptr, so no integer second-pass kernel has to exist.
#define OXV_SECOND_PASS(tn, form) OXV_SECOND_PASS_##tn(form)
#define OXV_SECOND_PASS_8u(form) nullptr
#define OXV_SECOND_PASS_16u(form) nullptr
#define OXV_SECOND_PASS_32f(form) squaredDeviationSum_32f_##form

// Generates six functions per type. Layout, mask flag and kernel suffix must agree within each
// body, since only the suffix ties a kernel to its layout and mask use.
#define OXV_MEAN_EXPORTS(tn, T)                                                                  \
  extern "C" OXV_API StatusCode oxviMean_##tn##_C1MR(const T* pSrc, int32_t srcStep,             \
                                                     const uint8_t* pMask, int32_t maskStep,     \
                                                     ImageSize roiSize, double* pMean) {         \
    return mean<T, Layout::C1>(pSrc, srcStep, pMask, maskStep, roiSize, 1, pMean,                \
                               maskedSumCount_##tn##_C1MR);                                      \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviMean_##tn##_C3CMR(const T* pSrc, int32_t srcStep,            \
                                                      const uint8_t* pMask, int32_t maskStep,    \
                                                      ImageSize roiSize, int32_t coi,            \
                                                      double* pMean) {                           \
    return mean<T, Layout::C3C>(pSrc, srcStep, pMask, maskStep, roiSize, coi, pMean,             \
                                maskedSumCount_##tn##_C3CMR);                                    \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviMean_StdDev_##tn##_C1R(                                      \
      const T* pSrc, int32_t srcStep, ImageSize roiSize, double* pMean, double* pStdDev) {       \
    return meanStdDev<T, Layout::C1, false>(pSrc, srcStep, nullptr, 0, roiSize, 1, pMean,        \
                                            pStdDev, sumAndSquares_##tn##_C1R,                   \
                                            OXV_SECOND_PASS(tn, C1R));                           \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviMean_StdDev_##tn##_C3CR(const T* pSrc, int32_t srcStep,      \
                                                            ImageSize roiSize, int32_t coi,      \
                                                            double* pMean, double* pStdDev) {    \
    return meanStdDev<T, Layout::C3C, false>(pSrc, srcStep, nullptr, 0, roiSize, coi, pMean,     \
                                             pStdDev, sumAndSquares_##tn##_C3CR,                 \
                                             OXV_SECOND_PASS(tn, C3CR));                         \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviMean_StdDev_##tn##_C1MR(                                     \
      const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep, ImageSize roiSize, \
      double* pMean, double* pStdDev) {                                                          \
    return meanStdDev<T, Layout::C1, true>(pSrc, srcStep, pMask, maskStep, roiSize, 1, pMean,    \
                                           pStdDev, sumAndSquares_##tn##_C1MR,                   \
                                           OXV_SECOND_PASS(tn, C1MR));                           \
  }                                                                                              \
  extern "C" OXV_API StatusCode oxviMean_StdDev_##tn##_C3CMR(                                    \
      const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep, ImageSize roiSize, \
      int32_t coi, double* pMean, double* pStdDev) {                                             \
    return meanStdDev<T, Layout::C3C, true>(pSrc, srcStep, pMask, maskStep, roiSize, coi, pMean, \
                                            pStdDev, sumAndSquares_##tn##_C3CMR,                 \
                                            OXV_SECOND_PASS(tn, C3CMR));                         \
  }

// Three types give eighteen exports. Another type in the list also needs its own OXV_SECOND_PASS_
// macro and a set of kernels under its name.
OXV_STATISTICS_MEAN_TYPES(OXV_MEAN_EXPORTS)
