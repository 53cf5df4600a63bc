// How the core library finds the largest cache, with each source behind a
// seam so that the order of the sources can be tested with fakes.
//
//   oxvGetMaxCacheSizeB (oxvcore.cpp)  the export: real sources, clamps to i32
//   largestCacheBytes                  the order: sysfs, then CPUID, then sysconf
//   cacheFromSysfs / Cpuid / Sysconf   one source each; 0 when it has no answer
//
// The per-core view comes first: the kernel's cache topology for cpu0 names
// the caches that core uses (on parts whose last-level cache is split among
// core complexes, the complex's share), where sysconf may report the whole
// package's last level.
#pragma once
#include <cstdint>

namespace oxvcore {

// One CPUID query: regs[0..3] = eax, ebx, ecx, edx of (leaf, subleaf).
using CpuidReader = void (*)(unsigned leaf, unsigned subleaf, unsigned regs[4]);
// One sysconf query: the value for a _SC_ name, or a value <= 0 for none.
using SysconfReader = long (*)(int name);

struct CacheSources {
  const char* sysfsCacheDir;  // e.g. "/sys/devices/system/cpu/cpu0/cache"; null skips
  CpuidReader cpuid;          // null skips
  SysconfReader sysconf;      // null skips
};

// The largest data or unified cache listed under dir/index0, index1, ...
int64_t cacheFromSysfs(const char* dir);
// The largest data or unified cache in the deterministic cache parameters:
// leaf 0x8000001D on AMD and Hygon parts that have it, else leaf 4.
int64_t cacheFromCpuid(CpuidReader cpuid);
// The largest of the level 1 data, 2, 3 and 4 cache sizes.
int64_t cacheFromSysconf(SysconfReader sysconf);

// The first source with a positive answer, in the order above; 0 for none.
int64_t largestCacheBytes(const CacheSources& sources);

// The real sources of this process.
CacheSources systemCacheSources();

}  // namespace oxvcore
