// The core service library: the size of the processor's largest cache.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Writes the size in bytes of the largest processor cache to *pSizeBytes and
// returns 0; any other result is a failure and *pSizeBytes is not to be used.
__attribute__((visibility("default"))) int32_t oxvGetMaxCacheSizeB(int32_t* pSizeBytes);

#ifdef __cplusplus
}
#endif
