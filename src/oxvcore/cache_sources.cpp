// The sources of the largest cache size and their order (see cache_sources.h).
// Nothing here allocates: files are read with open and read into the stack.
#include "cache_sources.h"

#include <cpuid.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace oxvcore {
namespace {

// Reads up to size-1 bytes of a small file into buf, NUL-terminated; false
// when the file cannot be opened or read.
bool readSmallFile(const char* path, char* buf, int size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int used = 0;
  while (used < size - 1) {
    const ssize_t got = read(fd, buf + used, static_cast<size_t>(size - 1 - used));
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    used += static_cast<int>(got);
  }
  close(fd);
  buf[used] = '\0';
  return true;
}

bool startsWith(const char* s, const char* prefix) {
  while (*prefix != '\0')
    if (*s++ != *prefix++) return false;
  return true;
}

// "48K", "32768K", "2M", "1048576": a decimal count with an optional binary
// unit; 0 for anything else or above 2^40.
int64_t parseCacheSize(const char* s) {
  int64_t value = 0;
  int digits = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    if (++digits > 12) return 0;
    value = value * 10 + (*s - '0');
  }
  if (digits == 0) return 0;
  int shift = 0;
  if (*s == 'K') shift = 10, ++s;
  else if (*s == 'M') shift = 20, ++s;
  else if (*s == 'G') shift = 30, ++s;
  if (*s != '\0' && *s != '\n') return 0;
  if (value > (int64_t{1} << (40 - shift))) return 0;
  return value << shift;
}

void realCpuid(unsigned leaf, unsigned subleaf, unsigned regs[4]) {
  __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
}

long realSysconf(int name) { return sysconf(name); }

// The largest data or unified cache of one deterministic-parameters leaf
// (4 and 0x8000001D share the layout): ways * partitions * line * sets.
int64_t cacheFromLeaf(CpuidReader cpuid, unsigned leaf) {
  int64_t best = 0;
  for (unsigned sub = 0; sub < 16; ++sub) {
    unsigned r[4] = {0, 0, 0, 0};
    cpuid(leaf, sub, r);
    const unsigned type = r[0] & 0x1f;
    if (type == 0) break;
    if (type != 1 && type != 3) continue;  // instruction or unknown
    const int64_t ways = ((r[1] >> 22) & 0x3ff) + 1;
    const int64_t parts = ((r[1] >> 12) & 0x3ff) + 1;
    const int64_t line = (r[1] & 0xfff) + 1;
    const int64_t sets = int64_t{r[2]} + 1;
    const int64_t size = ways * parts * line * sets;
    if (size > best) best = size;
  }
  return best;
}

}  // namespace

int64_t cacheFromSysfs(const char* dir) {
  if (dir == nullptr) return 0;
  int64_t best = 0;
  for (int index = 0; index < 64; ++index) {
    char path[512];
    char text[64];
    int n = snprintf(path, sizeof path, "%s/index%d/type", dir, index);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return 0;
    if (!readSmallFile(path, text, sizeof text)) break;  // the indices are contiguous
    if (!startsWith(text, "Data") && !startsWith(text, "Unified")) continue;
    n = snprintf(path, sizeof path, "%s/index%d/size", dir, index);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return 0;
    if (!readSmallFile(path, text, sizeof text)) continue;
    const int64_t size = parseCacheSize(text);
    if (size > best) best = size;
  }
  return best;
}

int64_t cacheFromCpuid(CpuidReader cpuid) {
  if (cpuid == nullptr) return 0;
  unsigned r[4] = {0, 0, 0, 0};
  cpuid(0, 0, r);
  const unsigned maxBasic = r[0];
  // The vendor string is ebx, edx, ecx.
  const bool amd = (r[1] == 0x68747541u && r[3] == 0x69746e65u && r[2] == 0x444d4163u) ||  // AuthenticAMD
                   (r[1] == 0x6f677948u && r[3] == 0x6e65476eu && r[2] == 0x656e6975u);    // HygonGenuine
  if (amd) {
    cpuid(0x80000000u, 0, r);
    const unsigned maxExtended = r[0];
    if (maxExtended >= 0x8000001Du) {
      cpuid(0x80000001u, 0, r);
      if ((r[2] >> 22) & 1u) {  // topology extensions: leaf 0x8000001D is valid
        const int64_t size = cacheFromLeaf(cpuid, 0x8000001Du);
        if (size > 0) return size;
      }
    }
  }
  if (maxBasic < 4) return 0;
  return cacheFromLeaf(cpuid, 4);
}

int64_t cacheFromSysconf(SysconfReader query) {
  if (query == nullptr) return 0;
  int64_t best = 0;
#if defined(_SC_LEVEL1_DCACHE_SIZE)
  const int names[] = {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE,
                       _SC_LEVEL4_CACHE_SIZE};
  for (int name : names) {
    const long v = query(name);
    if (v > best) best = v;
  }
#endif
  return best;
}

int64_t largestCacheBytes(const CacheSources& sources) {
  int64_t size = cacheFromSysfs(sources.sysfsCacheDir);
  if (size <= 0) size = cacheFromCpuid(sources.cpuid);
  if (size <= 0) size = cacheFromSysconf(sources.sysconf);
  return size > 0 ? size : 0;
}

CacheSources systemCacheSources() {
  return {"/sys/devices/system/cpu/cpu0/cache", &realCpuid, &realSysconf};
}

}  // namespace oxvcore
