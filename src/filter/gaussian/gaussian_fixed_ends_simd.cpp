// Gaussian filter: the row ends of 8u rows with 3-, 5- and 7-tap kernels for
// the two-row driver, compiled once per target so that every fused step is
// the processor's own (the drivers are built for the base target, where
// std::fma is a library call).  Each output takes the operations of the end
// it replaces (gaussianRowEnd): one-channel rows of 3 and 5 taps the direct
// order (outermost pair first, then the inner pair, then the centre, each
// fused), the others the row kernel's centre-first order over the padded
// copy of the 3r pixels around the end.
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/gaussian/gaussian_fixed_ends_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <cstring>

#include "filter/gaussian/gaussian_driver.h"
#include "filter/gaussian/gaussian_fixed_driver.h"
#include "filter/gaussian/gaussian_kernels.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gaussian {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

template <int Ch, int R>
void rowEnd8u(const uint8_t* pRow, int64_t width, uint32_t borderType, const uint8_t* pBorderValue,
              int32_t left, float* pOut, const float* h) {
  const GaussianRowPixels<uint8_t, Ch> px(pRow, width, borderType, pBorderValue);
  const int64_t x0 = left != 0 ? 0 : width - R;
  // Pixels x0 - R .. x0 + 2R - 1: the 2R inside the row copied, the R
  // outside it by the border rule.
  uint8_t pad[3 * R * Ch];
  if (left != 0) {
    px.copyPixels(pad, -R, R);
    std::memcpy(pad + R * Ch, pRow, 2 * R * Ch);
  } else {
    std::memcpy(pad, pRow + (width - 2 * R) * Ch, 2 * R * Ch);
    px.copyPixels(pad + 2 * R * Ch, width, R);
  }
  const uint8_t* x = pad + R * Ch;
  for (int e = 0; e < R * Ch; ++e) {
    if constexpr (GaussianPixelTraits<uint8_t, Ch>::kDirectEnds && R <= 2) {
      const auto pair = [&](int j) {  // the pair weighted by h[j]
        const int d = (R - j) * Ch;
        return pairSum(x[e - d], x[e + d]);
      };
      float t = h[0] * pair(0);
      if constexpr (R == 2) t = std::fma(h[1], pair(1), t);
      pOut[e] = std::fma(h[R], static_cast<float>(x[e]), t);
    } else {
      // The row kernel's own order over the padded copy.
      pOut[e] = plain::rowFixedAt<uint8_t, Ch, R>(x, e, R * Ch, h);
    }
  }
}

}  // namespace
#endif

RowEndKernel VectorRowEnd8u(int32_t channels, int32_t tapClass) {
#if !OXV_SIMD_FMA_TARGET
  (void)channels;
  (void)tapClass;
  return nullptr;
#else
  static constexpr RowEndKernel kEnds[2][3] = {
      {&rowEnd8u<1, 1>, &rowEnd8u<1, 2>, &rowEnd8u<1, 3>},
      {&rowEnd8u<3, 1>, &rowEnd8u<3, 2>, &rowEnd8u<3, 3>}};
  return byChannelsAndTapClass(kEnds, channels, tapClass);
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::gaussian
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::gaussian {

HWY_EXPORT(VectorRowEnd8u);

RowEndKernel gaussianVectorRowEnd8u(int32_t channels, int32_t tapClass) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorRowEnd8u)(channels, tapClass);
}

}  // namespace oxv::gaussian
#endif
