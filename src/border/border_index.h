// Where a pixel outside a run of n pixels takes its value from, for the
// border kinds every family shares.  Offsets are 64-bit and may lie far
// outside the run (wide borders fold repeatedly).
#pragma once
#include <cstdint>

namespace oxv {

// Replicate: the nearest edge pixel.
constexpr int64_t replicateIndex(int64_t x, int64_t n) {
  return x < 0 ? 0 : (x >= n ? n - 1 : x);
}

// Mirror about the edge pixel without repeating it: offset -k takes pixel k,
// offset n-1+k takes n-1-k, folding with period 2n-2; a run of one pixel
// repeats that pixel (no division by a zero period).  The rule is symmetric
// about offset 0; the period and the remainder are formed unsigned, so no
// n or x of the 64-bit range overflows.
constexpr int64_t mirrorIndex(int64_t x, int64_t n) {
  if (n <= 1) return 0;
  if (x >= 0 && x < n) return x;
  const uint64_t period = 2 * static_cast<uint64_t>(n) - 2;
  const uint64_t ax = x < 0 ? 0 - static_cast<uint64_t>(x) : static_cast<uint64_t>(x);
  const uint64_t r = ax % period;
  return static_cast<int64_t>(r < static_cast<uint64_t>(n) ? r : period - r);
}

}  // namespace oxv
