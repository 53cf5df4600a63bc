// Whether a filter writes its destination plane past the cache: large planes
// are written with non-temporal stores (a cached store first reads every
// destination line, a third of the traffic of a memory-bound filter), but only
// when no byte of the destination is among the source bytes the filter may
// read, so a streamed store can never be read back by the same call (in-place
// calls and overlapping planes keep cached stores).
#pragma once
#include <cstdint>

#include "frame/overlap.h"

namespace oxv {

// Destination planes from this size on are written past the cache.
inline constexpr int64_t kStreamPlaneBytes = int64_t{4} << 20;

// A destination plane of at least minBytes (width * CH elements of T per
// row) that shares no byte with `read`, the source bytes the filter reads.
template <typename T, int CH>
bool streamsDestination(const RowSpan& read, const T* pDst, int64_t dstStep, int64_t width,
                        int64_t height, int64_t minBytes = kStreamPlaneBytes) {
  const int64_t rowBytes = width * CH * static_cast<int64_t>(sizeof(T));
  if (rowBytes * height < minBytes) return false;
  const RowSpan destination{pDst, dstStep, 0, height, 0, rowBytes};
  return !rowSpansOverlap(read, destination);
}

// The same for a filter that reads the region, kh rows above and below it and
// kw pixels either side (minBytes 0: whether the planes are apart at all).
template <typename T, int CH>
bool streamsDestination(const T* pSrc, int64_t srcStep, const T* pDst, int64_t dstStep,
                        int64_t width, int64_t height, int32_t kw, int32_t kh,
                        int64_t minBytes = kStreamPlaneBytes) {
  const int64_t rowBytes = width * CH * static_cast<int64_t>(sizeof(T));
  const int64_t reachBytes = int64_t{kw} * CH * static_cast<int64_t>(sizeof(T));
  const RowSpan source{pSrc, srcStep, -int64_t{kh}, height + 2 * int64_t{kh}, -reachBytes,
                       rowBytes + reachBytes};
  return streamsDestination<T, CH>(source, pDst, dstStep, width, height, minBytes);
}

}  // namespace oxv
