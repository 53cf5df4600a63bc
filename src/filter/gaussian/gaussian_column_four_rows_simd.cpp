// Gaussian filter: the any-size column kernel of 8u destinations over four
// destination rows at a time (one-channel strips, gaussian_driver.h),
// compiled once per target.  The windows of rows y .. y + 3 are that of row
// y shifted by one ring row each, so one step over the 2R + 4 ring rows
// loads each of them once for all four rows (2R + 7 loads per four output
// vectors instead of 2R + 2 per two), one vector wide so that the four sums
// and the low and high rows they share stay in registers.  Every element
// takes its taps in the order of colAnyFixed (h[0] * P_R, then
// fma(h[j], P_(R-j), .) for j = 1 .. R - 1, then fma(h[R], centre, .)) and
// the same conversion; the last elements of a row take the plain
// per-element code.
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/gaussian/gaussian_column_four_rows_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <array>
#include <utility>

#include "filter/gaussian/gaussian_driver.h"
#include "filter/gaussian/gaussian_kernels.h"
#include "filter/gaussian/gaussian_store-inl.h"
#include "filter/gaussian/gaussian_vector-inl.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gaussian {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// The ring has `slots` (>= 2R + 4) rows; ring row (centre + d) mod slots
// holds the source row at distance d from destination row y; destination
// row y + o starts at pDst + o * dstStep.
template <int R>
void colAnyFourRows8u(uint8_t* pRing, int64_t ringStep, int32_t centre, int32_t slots, uint8_t* pDst,
                      int64_t dstStep, int64_t n, const float* h) {
  if (n <= 0) return;
  const DF df;
  const plain::Window w0{pRing, ringStep, centre, slots};
  // rows[i]: the source row at distance i - R from destination row y.
  const float* rows[2 * R + 4];
  for (int i = 0; i < 2 * R + 4; ++i) rows[i] = w0.row(i - R);
  uint8_t* out[4];
  for (int o = 0; o < 4; ++o) out[o] = pDst + o * dstStep;
  VF hk[R + 1];
  broadcastTaps<R>(h, hk);
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    // At tap j row y + o takes rows o + j (lo[o]) and o + 2R - j (hi[o]):
    // from one tap to the next the low rows move up one and the high rows
    // down one, so each tap loads one new low and one new high row.
    VF a[4], lo[4], hi[4];
    for (int o = 0; o < 4; ++o) {
      lo[o] = hn::LoadU(df, rows[o] + x);
      hi[o] = hn::LoadU(df, rows[2 * R + o] + x);
      a[o] = hn::Mul(hk[0], hn::Add(lo[o], hi[o]));
    }
    for (int j = 1; j < R; ++j) {
      for (int o = 0; o < 3; ++o) lo[o] = lo[o + 1];
      lo[3] = hn::LoadU(df, rows[j + 3] + x);
      for (int o = 3; o > 0; --o) hi[o] = hi[o - 1];
      hi[0] = hn::LoadU(df, rows[2 * R - j] + x);
      for (int o = 0; o < 4; ++o) a[o] = hn::MulAdd(hk[j], hn::Add(lo[o], hi[o]), a[o]);
    }
    // The centres: rows R + o.
    for (int o = 0; o < 3; ++o) lo[o] = lo[o + 1];
    lo[3] = hn::LoadU(df, rows[R + 3] + x);
    VF s[4];
    for (int o = 0; o < 4; ++o) s[o] = hn::MulAdd(hk[R], lo[o], a[o]);
#if HWY_TARGET == HWY_AVX2
    const __m256i b = store::packBounded8u4(s);  // Gaussian sums: in [0, 256)
    const __m128i b01 = _mm256_castsi256_si128(b);
    const __m128i b23 = _mm256_extracti128_si256(b, 1);
    // Unaligned 8-byte stores (movq, movhps).
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[0] + x), b01);
    _mm_storeh_pi(reinterpret_cast<__m64*>(out[1] + x), _mm_castsi128_ps(b01));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2] + x), b23);
    _mm_storeh_pi(reinterpret_cast<__m64*>(out[3] + x), _mm_castsi128_ps(b23));
#else
    for (int o = 0; o < 4; ++o) store::storeConverted(s[o], out[o] + x);
#endif
  }
  for (int o = 0; o < 4; ++o) {
    const plain::Window w{pRing, ringStep, (centre + o) % slots, slots};
    for (int64_t e = x; e < n; ++e) out[o][e] = plain::toDestination<uint8_t>(plain::columnSumAt(w, e, h, R));
  }
}

}  // namespace
#endif

ColumnFourRowsKernel VectorColumnFourRows8u(int32_t kernelSize) {
#if !OXV_SIMD_FMA_TARGET
  (void)kernelSize;
  return nullptr;
#else
  return kernelForRadius<kMinFixedRadius, kMaxFixedRadius>(
      kernelSize >> 1, []<int R>() { return &colAnyFourRows8u<R>; });
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::gaussian
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::gaussian {

HWY_EXPORT(VectorColumnFourRows8u);

ColumnFourRowsKernel gaussianVectorColumnFourRows8u(int32_t kernelSize) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorColumnFourRows8u)(kernelSize);
}

}  // namespace oxv::gaussian
#endif
