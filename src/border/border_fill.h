// The region fill template behind every fillImage entry and kernel, and the
// fill of the constant border bands.
//
// Store policy, in this order:
//  1. 16-bit and 32f: a destination pointer or step that is not a multiple of
//     the element size is filled row by row with ordinary stores.
//  2. Size guard: with 32-bit sizes, when bitLength(units per row) +
//     bitLength(height) >= 32, or with 64-bit sizes when a row holds more than
//     2^31-1 units, non-temporal stores at once, row by row.
//  3. n = units per row x height; rows whose step equals the row's bytes are
//     merged into one run.
//  4. n below the floor (6 MiB and one unit): ordinary stores.
//  5. Otherwise the cache size is asked: a failed query gives ordinary
//     stores; else n at least the cache size in units streams.
// The unit is the element (byte for 8u), or the pixel for four channels.
// A non-temporal path ends with a store fence.  The bytes written are the
// same on every path.
#pragma once
#include <cstdint>
#include <cstring>

#include "border/border_kernels.h"
#include "frame/cache.h"
#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::fill {

template <typename T, int C>
struct Policy {
  static constexpr int64_t kPixelBytes = C * static_cast<int64_t>(sizeof(T));
  static constexpr int64_t kUnitBytes = C == 4 ? kPixelBytes : static_cast<int64_t>(sizeof(T));
  static constexpr int kUnitShift = kUnitBytes == 1    ? 0
                                    : kUnitBytes == 2  ? 1
                                    : kUnitBytes == 4  ? 2
                                    : kUnitBytes == 8  ? 3
                                                       : 4;
  static constexpr int64_t kFloorUnits = 0x600000 / kUnitBytes + 1;
  static constexpr int64_t kElementBytes = static_cast<int64_t>(sizeof(T));
};

inline int bitLength(uint64_t x) { return x == 0 ? 0 : 64 - __builtin_clzll(x); }

// Writes height rows of rowBytes bytes of the pattern.
inline void patternRows(uint8_t* dst, int64_t dstStep, int64_t rowBytes, int64_t height,
                        const borderk::Pattern& pat, bool stream) {
  for (int64_t y = 0; y < height; ++y) borderk::fillPattern(dst + y * dstStep, rowBytes, pat, stream);
}

// The kernel: no checks; width at least 1; a height below 1 writes nothing.
template <typename T, int C, bool kLong>
void kernel(const T* pValue, T* pDst, int64_t dstStep, int64_t width, int64_t height) {
  using P = Policy<T, C>;
  if (height < 1) return;
  borderk::Pattern pat;
  borderk::makePattern(pat, pValue, static_cast<int>(P::kPixelBytes));
  auto* dst = reinterpret_cast<uint8_t*>(pDst);
  const int64_t rowBytes = width * P::kPixelBytes;

  if constexpr (P::kElementBytes > 1) {
    if ((reinterpret_cast<uintptr_t>(dst) % P::kElementBytes) != 0 ||
        (dstStep % P::kElementBytes) != 0) {
      patternRows(dst, dstStep, rowBytes, height, pat, false);
      return;
    }
  }
  const int64_t units = rowBytes / P::kUnitBytes;
  const bool guard = kLong ? units > kInt32Max
                           : bitLength(static_cast<uint64_t>(units)) +
                                     bitLength(static_cast<uint64_t>(height)) >=
                                 32;
  if (guard) {
    patternRows(dst, dstStep, rowBytes, height, pat, true);
    borderk::storeFence();
    return;
  }
  int64_t n = 0;
  if (__builtin_mul_overflow(units, height, &n)) {
    patternRows(dst, dstStep, rowBytes, height, pat, true);
    borderk::storeFence();
    return;
  }
  const bool merged = dstStep == rowBytes;
  bool stream = false;
  if (n >= P::kFloorUnits) {
    int32_t cache = 0;
    if (queryMaxCacheSize(&cache)) stream = n >= (int64_t{cache} >> P::kUnitShift);
  }
  if (merged)
    borderk::fillPattern(dst, rowBytes * height, pat, stream);
  else
    patternRows(dst, dstStep, rowBytes, height, pat, stream);
  if (stream) borderk::storeFence();
}

// The checked entry: -8 for a null pDst, then a null pValue; -6 for a width,
// then a height, below 1.
template <typename T, int C>
StatusCode entry(const T* pValue, T* pDst, int32_t dstStep, ImageSize roi) {
  OXV_CHECK(check::notNull(pDst, pValue));
  OXV_CHECK(check::size(roi.width, roi.height));
  kernel<T, C, false>(pValue, pDst, dstStep, roi.width, roi.height);
  return StatusNoError;
}

}  // namespace oxv::fill
