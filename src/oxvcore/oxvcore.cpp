// Largest cache size: the kernel's per-core cache topology first, then the
// processor's deterministic cache parameters, then sysconf.  The answer is
// found once per process and kept: reading the topology costs some tens of
// microseconds of system calls, and the caches do not change while the
// process runs.
#include "oxvcore.h"

#include <atomic>
#include <cstdint>

#include "cache_sources.h"

namespace {
// 0: not yet asked; -1: no source answered; else the size, clamped to i32.
std::atomic<int64_t> gLargestCache{0};
}  // namespace

extern "C" int32_t oxvGetMaxCacheSizeB(int32_t* pSizeBytes) {
  if (pSizeBytes == nullptr) return -8;
  int64_t size = gLargestCache.load(std::memory_order_relaxed);
  if (size == 0) {
    // Threads that race here find the same answer.
    size = oxvcore::largestCacheBytes(oxvcore::systemCacheSources());
    if (size <= 0) size = -1;
    if (size > INT32_MAX) size = INT32_MAX;
    gLargestCache.store(size, std::memory_order_relaxed);
  }
  if (size < 0) return -1;
  *pSizeBytes = static_cast<int32_t>(size);
  return 0;
}
