// Sobel kernel generation: the coefficients of (t + 1)^(n-1-dx) (t - 1)^dx
// in increasing powers of t, negated for a negative sign.
#include <cstdint>
#include <cstring>

#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::fixed {
namespace {

// -8 for a null array; -6 for n below 1 or even, dx below 0 or not below n.
StatusCode checkSobelKernel(const void* pDst, int32_t n, int32_t dx) {
  OXV_CHECK(check::notNull(pDst));
  if (n < 1 || n % 2 == 0 || dx < 0 || dx >= n) return StatusSizeError;
  return StatusNoError;
}

// From a[n-1] = 1: n-1-dx smoothing passes (a[k] += a[k+1]) and dx
// differencing passes (a[k] -= a[k+1]), k rising, a[k+1] still as before
// the pass; then the sign.
template <typename T>
void sobelPasses(T* a, int64_t n, int64_t dx, int32_t sign) {
  for (int64_t i = 0; i + 1 < n; ++i) a[i] = T(0);
  a[n - 1] = T(1);
  for (int64_t p = 0; p < n - 1 - dx; ++p)
    for (int64_t k = n - 2 - p; k <= n - 2; ++k) a[k] = a[k] + a[k + 1];
  for (int64_t q = 0; q < dx; ++q)
    for (int64_t k = dx - 1 - q; k <= n - 2; ++k) a[k] = a[k] - a[k + 1];
  if (sign < 0)
    for (int64_t i = 0; i < n; ++i) a[i] = -a[i];
}

// The 16-bit form has no kernel beyond this length: for n >= 43 some
// coefficient exceeds 32767 in magnitude (the polynomial's value at t = i has
// modulus 2^((n-1)/2), and it is at most n times the largest coefficient), so
// the exact coefficients are formed in 64 bits only up to here, where no
// value reaches 2^62.
constexpr int32_t kLongest16s = 63;

}  // namespace
}  // namespace oxv::fixed

using namespace oxv::fixed;

// Refuses (StatusSizeError, nothing written) a kernel with a coefficient
// outside -32768 .. 32767 instead of wrapping it: from n = 19 (dx 0 and 18)
// and for every dx from n = 37.
extern "C" OXV_API StatusCode oxviGenSobelKernel_16s(int16_t* pDst, int32_t kernelSize,
                                                    int32_t dx, int32_t sign) {
  OXV_CHECK(checkSobelKernel(pDst, kernelSize, dx));
  if (kernelSize > kLongest16s) return StatusSizeError;
  int64_t a[kLongest16s];
  sobelPasses(a, kernelSize, dx, sign);
  for (int32_t i = 0; i < kernelSize; ++i)
    if (a[i] < INT16_MIN || a[i] > INT16_MAX) return StatusSizeError;
  for (int32_t i = 0; i < kernelSize; ++i) pDst[i] = static_cast<int16_t>(a[i]);
  return StatusNoError;
}

// Every step an f32 addition or subtraction (exact while the values stay
// below 2^24); the sign flips the sign bit, so +0 becomes -0.
extern "C" OXV_API StatusCode oxviGenSobelKernel_32f(float* pDst, int32_t kernelSize, int32_t dx,
                                                    int32_t sign) {
  OXV_CHECK(checkSobelKernel(pDst, kernelSize, dx));
  sobelPasses(pDst, kernelSize, dx, sign);
  return StatusNoError;
}
