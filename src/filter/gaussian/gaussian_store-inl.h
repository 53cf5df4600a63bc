// Gaussian filter: the conversions of column sums to the destination type,
// compiled once per target by each kernel file that includes it after
// hwy/highway.h (the usual per-target include guard).  Only the fused
// targets (AVX2, AVX-512) use them.
//
//   storeConverted     one vector of float sums to the destination type
//   packConverted8u4   AVX2: four vectors of sums to 32 bytes, each element
//                      as storeConverted would store it
//   storeConverted4    four vectors at consecutive positions
//   storeBounded8u4    the same for 8u sums known to lie in [0, 256)
#if defined(OXV_FILTER_GAUSSIAN_STORE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_FILTER_GAUSSIAN_STORE_INL_H_
#undef OXV_FILTER_GAUSSIAN_STORE_INL_H_
#else
#define OXV_FILTER_GAUSSIAN_STORE_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>
#include <limits>
#include <type_traits>

#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gaussian {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace store {

// Float sums to the destination type: above the top bound the top, below the
// bottom bound the bottom (NaN too), else rounded in the current mode.
template <typename D>
HWY_INLINE void storeConverted(hwy::HWY_NAMESPACE::Vec<hwy::HWY_NAMESPACE::ScalableTag<float>> s,
                               D* p) {
  namespace hn = hwy::HWY_NAMESPACE;
  const hn::ScalableTag<float> df;
  if constexpr (std::is_same_v<D, float>) {
    hn::StoreU(s, df, p);
  } else {
    const hn::RebindToSigned<decltype(df)> di;
    const auto lo = hn::Set(df, static_cast<float>(std::numeric_limits<D>::min()));
    const auto hi = hn::Set(df, static_cast<float>(std::numeric_limits<D>::max()));
    s = hn::IfThenElse(s > hi, hi, s);
    s = hn::IfThenElse(s >= lo, s, lo);  // NaN too
    const hn::Rebind<D, decltype(df)> dd;
    if constexpr (std::is_unsigned_v<D>) {
      // Rounded in the current mode: 0 <= s < 2^22, so s + 1.5 * 2^23 lands
      // where the float spacing is exactly 1 and rounds once, in the same
      // direction as a conversion of s (all four modes agree for s >= 0).
      const auto magic = hn::Set(df, 12582912.0f);
      const auto rounded = hn::Sub(hn::BitCast(di, hn::Add(s, magic)), hn::BitCast(di, magic));
      hn::StoreU(hn::DemoteTo(dd, rounded), dd, p);
    } else {
      hn::StoreU(hn::DemoteTo(dd, hn::NearestInt(s)), dd, p);
    }
  }
}

#if HWY_TARGET == HWY_AVX2
// Four vectors of rounded sums to 32 bytes, saturated to 0 .. 255 (bytes
// 8u .. 8u + 7 are vector u).
HWY_INLINE __m256i packRounded8u4(__m256i i0, __m256i i1, __m256i i2, __m256i i3) {
  const __m256i b = _mm256_packus_epi16(_mm256_packs_epi32(i0, i1), _mm256_packs_epi32(i2, i3));
  // Four bytes per 32-bit group, in the order i0 i1 i2 i3 (low halves), i0 i1 i2 i3 (high).
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  return _mm256_permutevar8x32_epi32(b, order);
}

// Four vectors of float sums to 8u: bytes 8u .. 8u + 7 are vector u.
// min(255, s) keeps NaN (the second operand) and caps the rest at 255; the
// conversion rounds in the current mode and gives a negative value or
// INT32_MIN for NaN and everything below 0, which the unsigned saturation of
// the second pack turns into 0.
HWY_INLINE __m256i packConverted8u4(const hwy::HWY_NAMESPACE::Vec<hwy::HWY_NAMESPACE::ScalableTag<float>>* s) {
  const __m256 hi = _mm256_set1_ps(255.0f);
  const __m256i i0 = _mm256_cvtps_epi32(_mm256_min_ps(hi, s[0].raw));
  const __m256i i1 = _mm256_cvtps_epi32(_mm256_min_ps(hi, s[1].raw));
  const __m256i i2 = _mm256_cvtps_epi32(_mm256_min_ps(hi, s[2].raw));
  const __m256i i3 = _mm256_cvtps_epi32(_mm256_min_ps(hi, s[3].raw));
  return packRounded8u4(i0, i1, i2, i3);
}

// packConverted8u4 for sums of a plane filtered by weights in [0, 1] that
// add up to about 1: every sum lies in [0, 256), where the conversion alone
// gives what the capped one gives and the packs saturate 256 to 255.
HWY_INLINE __m256i packBounded8u4(const hwy::HWY_NAMESPACE::Vec<hwy::HWY_NAMESPACE::ScalableTag<float>>* s) {
  return packRounded8u4(_mm256_cvtps_epi32(s[0].raw), _mm256_cvtps_epi32(s[1].raw),
                        _mm256_cvtps_epi32(s[2].raw), _mm256_cvtps_epi32(s[3].raw));
}
#endif

// Four vectors of float sums (4 * Lanes elements from p), each as
// storeConverted would store it.
template <typename D>
HWY_INLINE void storeConverted4(const hwy::HWY_NAMESPACE::Vec<hwy::HWY_NAMESPACE::ScalableTag<float>>* s,
                                D* p) {
#if HWY_TARGET == HWY_AVX2
  if constexpr (std::is_same_v<D, uint8_t>) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), packConverted8u4(s));
    return;
  }
#endif
  const int64_t N = static_cast<int64_t>(hwy::HWY_NAMESPACE::Lanes(hwy::HWY_NAMESPACE::ScalableTag<float>()));
  for (int u = 0; u < 4; ++u) storeConverted(s[u], p + u * N);
}

// storeConverted4 for 8u sums known to lie in [0, 256) (packBounded8u4).
HWY_INLINE void storeBounded8u4(const hwy::HWY_NAMESPACE::Vec<hwy::HWY_NAMESPACE::ScalableTag<float>>* s,
                                uint8_t* p) {
#if HWY_TARGET == HWY_AVX2
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), packBounded8u4(s));
#else
  storeConverted4(s, p);
#endif
}

}  // namespace store
#endif
}  // namespace HWY_NAMESPACE
}  // namespace oxv::gaussian
HWY_AFTER_NAMESPACE();

#endif  // OXV_FILTER_GAUSSIAN_STORE_INL_H_
