// The edge scan of the probabilistic Hough segments (hough_scan.h): a
// comparison per vector of pixels, its lanes as bits; blocks of 64 pixels
// give one word of bits, the rest of the row goes through the plain kernel.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "feature/hough_scan_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

#include "feature/hough_scan.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::hough {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if OXV_SIMD_FMA_TARGET
#include "segmentation/lane_bits-inl.h"

void EdgeBits(const uint8_t* row, int64_t n, uint8_t* bits) {
  const hn::ScalableTag<uint8_t> d;
  constexpr int64_t N = static_cast<int64_t>(hn::MaxLanes(d));
  static_assert(64 % N == 0, "lanes divide a block");
  const auto zero = hn::Zero(d);
  int64_t x = 0;
  for (; x + 64 <= n; x += 64) {
    uint64_t word = 0;
    for (int64_t k = 0; k < 64; k += N) word |= LaneBits(d, hn::Ne(hn::LoadU(d, row + x + k), zero)) << k;
    for (int b = 0; b < 8; ++b) bits[(x >> 3) + b] = static_cast<uint8_t>(word >> (8 * b));
  }
  if (x < n) plainEdgeBits(row + x, n - x, bits + (x >> 3));
}
#else
// Targets that never serve (see frame/simd.h) keep the plain kernel.
void EdgeBits(const uint8_t* row, int64_t n, uint8_t* bits) { plainEdgeBits(row, n, bits); }
#endif  // OXV_SIMD_FMA_TARGET

}  // namespace HWY_NAMESPACE
}  // namespace oxv::hough
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::hough {

HWY_EXPORT(EdgeBits);

void vectorEdgeBits(const uint8_t* row, int64_t n, uint8_t* bits) { HWY_DYNAMIC_DISPATCH(EdgeBits)(row, n, bits); }

void plainEdgeBits(const uint8_t* row, int64_t n, uint8_t* bits) {
  for (int64_t x = 0; x < n; x += 8) {
    uint8_t b = 0;
    for (int64_t k = 0; k < 8 && x + k < n; ++k) b |= static_cast<uint8_t>((row[x + k] != 0 ? 1u : 0u) << k);
    bits[x >> 3] = b;
  }
}

void edgeBits(const uint8_t* row, int64_t n, uint8_t* bits) {
  if (simd::enabled())
    vectorEdgeBits(row, n, bits);
  else
    plainEdgeBits(row, n, bits);
}

}  // namespace oxv::hough
#endif
