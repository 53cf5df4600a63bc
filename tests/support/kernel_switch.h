// Test-only switch to the plain kernels: with OXV_TEST_PLAIN_KERNELS set
// (to anything but 0), the test programs' main tells Highway, before the
// library's first call, that the processor has no vector target.  Every
// kernel choice then falls to the plain kernels, as on a processor without
// AVX2, and the tests expect the same results.
#pragma once
#include <hwy/targets.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace oxvtest {

inline bool plainKernelsRequested() {
  const char* v = std::getenv("OXV_TEST_PLAIN_KERNELS");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// Highway's own test hook: SupportedTargets() answers the portable targets
// only.  (DisableTargets is not enough: each later SupportedTargets() call
// chooses the processor's best target again for the dispatch tables.)
inline void usePlainKernels() { hwy::SetSupportedTargetsForTest(HWY_EMU128 | HWY_SCALAR); }

}  // namespace oxvtest
