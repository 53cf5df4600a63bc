// Gaussian filter: the interior of 8u rows with 5- and 7-tap kernels for the
// two-row driver.  Each output takes the row kernel's centre-first order
// (t = h[r] * c, then t = fma(h[j], P_(r-j), t) for j = r-1 .. 0); only the
// way the integers reach the conversions differs.  Each 128-bit half of a
// vector holds a 16-byte window of the source, the 6r + 4 elements of four
// neighbouring three-channel outputs (one channel: the 2r + 8 of all eight,
// loaded once into both halves); per pair one byte shuffle puts its two elements side by
// side in each 32-bit lane (zeros above) and vpmaddubsw with weights 1 adds
// them, where the row kernel extends each element separately and adds in
// 32 bits.  The sums are the same integers (at most 510), so the floats are
// the same.  (Three-channel 7-tap windows need 22 bytes, and 3-tap rows
// save too little to pay for the windows: the row kernel serves them.)
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/gaussian/gaussian_fixed_rows_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

#include "filter/gaussian/gaussian_driver.h"
#include "filter/gaussian/gaussian_fixed_driver.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gaussian {
namespace HWY_NAMESPACE {
#if HWY_TARGET == HWY_AVX2
namespace {

// Shuffle control for the windows of outputs e .. e + 7 (one channel: one
// window from element e - R, in both halves; three channels: the half for
// outputs e + 4h .. e + 4h + 3 from element e + 4h - 3R): 32-bit lane i holds
// the elements at distance d either side of output i in its low two bytes
// (d = 0: the centre alone), zeros above.
template <int Ch, int R>
HWY_INLINE __m256i pairControl(int d) {
  constexpr int kHalo = Ch * R;
  alignas(32) int8_t c[32];
  for (int i = 0; i < 8; ++i) {
    const int at = (Ch == 1 ? i : i % 4) + kHalo;  // output i in its window
    int8_t* q = c + 4 * i;
    q[0] = static_cast<int8_t>(at - d);
    q[1] = static_cast<int8_t>(d == 0 ? -128 : at + d);
    q[2] = -128;
    q[3] = -128;
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(c));
}

template <int Ch, int R>
int64_t rowInterior8u(const uint8_t* x, float* pDst, int64_t n, const float* h) {
  constexpr int kHalo = Ch * R;
  // The last window of step e starts here, relative to e.
  constexpr int kLastWindow = (Ch == 1 ? 0 : 4) - kHalo;
  static_assert(Ch == 1 ? 2 * R + 8 <= 16 : 2 * kHalo + 4 <= 16,
                "the outputs of a half and their pairs fill one window");
  __m256i pairs[R];
  for (int j = 0; j < R; ++j) pairs[j] = pairControl<Ch, R>((R - j) * Ch);
  const __m256i centre = pairControl<Ch, R>(0);
  const __m256i ones = _mm256_set1_epi8(1);
  __m256 hk[R + 1];
  for (int j = 0; j <= R; ++j) hk[j] = _mm256_set1_ps(h[j]);
  int64_t e = 0;
  // The windows of step e lie inside the elements -Ch R .. n - 1 + Ch R the
  // row kernel may read.
  for (; e + 8 <= n && e + kLastWindow + 16 <= n + kHalo; e += 8) {
    __m256i win;
    if constexpr (Ch == 1) {
      win = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + e - R)));
    } else {
      win = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + e - kHalo))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + e + kLastWindow)), 1);
    }
    __m256 t = _mm256_mul_ps(hk[R], _mm256_cvtepi32_ps(_mm256_shuffle_epi8(win, centre)));
    for (int j = R - 1; j >= 0; --j) {
      const __m256i p = _mm256_maddubs_epi16(_mm256_shuffle_epi8(win, pairs[j]), ones);
      t = _mm256_fmadd_ps(hk[j], _mm256_cvtepi32_ps(p), t);
    }
    _mm256_storeu_ps(pDst + e, t);
  }
  return e;
}

}  // namespace
#endif

RowInteriorKernel VectorRowInterior8u(int32_t channels, int32_t tapClass) {
#if HWY_TARGET != HWY_AVX2
  (void)channels;
  (void)tapClass;
  return nullptr;
#else
  static constexpr RowInteriorKernel kInterior[2][3] = {
      {nullptr, &rowInterior8u<1, 2>, &rowInterior8u<1, 3>},
      {nullptr, &rowInterior8u<3, 2>, nullptr}};
  return byChannelsAndTapClass(kInterior, channels, tapClass);
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::gaussian
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::gaussian {

HWY_EXPORT(VectorRowInterior8u);

RowInteriorKernel gaussianVectorRowInterior8u(int32_t channels, int32_t tapClass) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorRowInterior8u)(channels, tapClass);
}

}  // namespace oxv::gaussian
#endif
