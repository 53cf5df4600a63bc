// Gaussian filter: the 8u and 16s drivers.
#include "filter/gaussian/gaussian_driver.h"

namespace oxv::gaussian {

template <>
void gaussianDriverEntry<uint8_t, 1>(const GaussianDriverArgs<uint8_t>& a) {
  gaussianDriver<uint8_t, 1>(a, gaussianKernelTable());
}
template <>
void gaussianDriverEntry<uint8_t, 3>(const GaussianDriverArgs<uint8_t>& a) {
  gaussianDriver<uint8_t, 3>(a, gaussianKernelTable());
}
template <>
void gaussianDriverEntry<int16_t, 1>(const GaussianDriverArgs<int16_t>& a) {
  gaussianDriver<int16_t, 1>(a, gaussianKernelTable());
}
template <>
void gaussianDriverEntry<int16_t, 3>(const GaussianDriverArgs<int16_t>& a) {
  gaussianDriver<int16_t, 3>(a, gaussianKernelTable());
}

}  // namespace oxv::gaussian
