// The one imported service: the size of the largest cache, used only to
// choose between ordinary and non-temporal stores and whether to fetch
// source rows ahead of their turn.  Every decision asks afresh; nothing is
// remembered between calls.
#pragma once
#include <cstdint>

#include "oxvcore.h"

namespace oxv {

// True and the size in *bytes when the core library answers with status 0.
inline bool queryMaxCacheSize(int32_t* bytes) {
  int32_t size = 0;
  if (oxvGetMaxCacheSizeB(&size) != 0) return false;
  *bytes = size;
  return true;
}

// The common decision: data of `bytes` bytes exceed the cache size shifted
// right by `shift` (a failed query keeps ordinary stores).
inline bool exceedsCacheShare(int64_t bytes, int shift) {
  int32_t cache = 0;
  if (!queryMaxCacheSize(&cache)) return false;
  return bytes >= (int64_t{cache} >> shift);
}

}  // namespace oxv
