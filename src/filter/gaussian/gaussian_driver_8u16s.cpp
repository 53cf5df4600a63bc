// Gaussian filter: the 8u and 16s drivers.
#include "filter/gaussian/gaussian_driver.h"
#include "filter/gaussian/gaussian_fixed_driver.h"
#include "filter/separable/separable_kernels.h"

namespace oxv::gaussian {

// Strip rows of three-channel sources (see kStripWidensRows).
void widenRowToFloat(const uint8_t* p, int64_t n, float* out, const uint8_t* ahead) {
  // Passes on the look-ahead pointer, which the 16s overload accepts but ignores; the matching
  // parameter lists let one template call either type.
  separable::widenVector(p, n, out, ahead);
}
void widenRowToFloat(const int16_t* p, int64_t n, float* out, const int16_t*) {
  separable::widenVector(p, n, out);
}

template <>
void gaussianDriverEntry<uint8_t, 1>(const GaussianDriverArgs<uint8_t>& a) {
  // True means the two-row driver has done the whole call; on false the general driver handles it
  // from the start with the same arguments.
  if (gaussianDriverTwoRows<1>(a, gaussianKernelTable())) return;
  gaussianDriver<uint8_t, 1>(a, gaussianKernelTable());
}
template <>
void gaussianDriverEntry<uint8_t, 3>(const GaussianDriverArgs<uint8_t>& a) {
  if (gaussianDriverTwoRows<3>(a, gaussianKernelTable())) return;
  gaussianDriver<uint8_t, 3>(a, gaussianKernelTable());
}
template <>
void gaussianDriverEntry<int16_t, 1>(const GaussianDriverArgs<int16_t>& a) {
  // 16s has no two-row attempt and enters the general driver directly, which itself tries the
  // strip driver first.
  gaussianDriver<int16_t, 1>(a, gaussianKernelTable());
}
template <>
void gaussianDriverEntry<int16_t, 3>(const GaussianDriverArgs<int16_t>& a) {
  gaussianDriver<int16_t, 3>(a, gaussianKernelTable());
}

}  // namespace oxv::gaussian
