// Largest cache size from the operating system, with CPUID as fallback.
#include "oxvcore.h"

#include <cpuid.h>
#include <unistd.h>

#include <cstdint>

namespace {

int64_t cacheFromSysconf() {
  int64_t best = 0;
#if defined(_SC_LEVEL1_DCACHE_SIZE)
  const int names[] = {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE,
                       _SC_LEVEL4_CACHE_SIZE};
  for (int name : names) {
    long v = sysconf(name);
    if (v > best) best = v;
  }
#endif
  return best;
}

// Deterministic cache parameters (leaf 4): ways * partitions * line * sets.
int64_t cacheFromCpuid() {
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) < 4) return 0;
  int64_t best = 0;
  for (unsigned sub = 0; sub < 16; ++sub) {
    __cpuid_count(4, sub, a, b, c, d);
    unsigned type = a & 0x1f;
    if (type == 0) break;
    if (type == 2) continue;  // instruction cache
    int64_t ways = ((b >> 22) & 0x3ff) + 1;
    int64_t parts = ((b >> 12) & 0x3ff) + 1;
    int64_t line = (b & 0xfff) + 1;
    int64_t sets = int64_t(c) + 1;
    int64_t size = ways * parts * line * sets;
    if (size > best) best = size;
  }
  return best;
}

}  // namespace

extern "C" int32_t oxvGetMaxCacheSizeB(int32_t* pSizeBytes) {
  if (pSizeBytes == nullptr) return -8;
  int64_t size = cacheFromSysconf();
  if (size <= 0) size = cacheFromCpuid();
  if (size <= 0) return -1;
  if (size > INT32_MAX) size = INT32_MAX;
  *pSizeBytes = static_cast<int32_t>(size);
  return 0;
}
