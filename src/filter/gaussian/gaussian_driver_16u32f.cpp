// Gaussian filter: the 16u and 32f drivers.
//
// They are the family's driver template with these types' constants
// (GaussianPixelTraits): 16u rows use the 16u row kernels and convert the
// column sums to 16u (clamped to 0 .. 65535, rounded in the caller's mode);
// one-channel 16u rows compute the ends of 3- and 5-tap kernels directly,
// 32f rows always filter their ends through the padded copy; the cache
// measure is 4 (16u) or 8 (32f) bytes per element, which only the 3-tap
// 32f column pass reads (it changes that kernel's rounding order).
#include "filter/gaussian/gaussian_driver.h"

namespace oxv::gaussian {

static_assert(GaussianPixelTraits<uint16_t, 1>::kCacheBytesPerElement == 4 &&
              GaussianPixelTraits<float, 1>::kCacheBytesPerElement == 8);
static_assert(GaussianPixelTraits<uint16_t, 1>::kDirectEnds &&
              !GaussianPixelTraits<uint16_t, 3>::kDirectEnds &&
              !GaussianPixelTraits<float, 1>::kDirectEnds);
static_assert(GaussianPixelTraits<uint16_t, 1>::kRowGroup == kRowGroup16uC1 &&
              GaussianPixelTraits<uint16_t, 3>::kRowGroup == kRowGroup16uC3 &&
              GaussianPixelTraits<float, 1>::kRowGroup == kRowGroup32fC1 &&
              GaussianPixelTraits<float, 3>::kRowGroup == kRowGroup32fC3 &&
              GaussianPixelTraits<uint16_t, 3>::kColumnGroup == kColumnGroup16u &&
              GaussianPixelTraits<float, 3>::kColumnGroup == kColumnGroup32f);

template <>
void gaussianDriverEntry<uint16_t, 1>(const GaussianDriverArgs<uint16_t>& a) {
  gaussianDriver<uint16_t, 1>(a, gaussianKernelTable());
}
template <>
void gaussianDriverEntry<uint16_t, 3>(const GaussianDriverArgs<uint16_t>& a) {
  gaussianDriver<uint16_t, 3>(a, gaussianKernelTable());
}
template <>
void gaussianDriverEntry<float, 1>(const GaussianDriverArgs<float>& a) {
  gaussianDriver<float, 1>(a, gaussianKernelTable());
}
template <>
void gaussianDriverEntry<float, 3>(const GaussianDriverArgs<float>& a) {
  gaussianDriver<float, 3>(a, gaussianKernelTable());
}

}  // namespace oxv::gaussian
