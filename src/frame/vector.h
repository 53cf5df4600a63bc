// One-dimensional memory and arithmetic helpers (zero, copy, set, square
// roots, conversions, magnitude, arctangent).  None is exported.
//
// Checked entries return a StatusCode: -8 for a null pointer, -6 for a length
// below 1.  Unchecked helpers test nothing; their callers have validated the
// arguments.  Byte counts of the unchecked helpers are 64-bit.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv {

// ---- unchecked byte helpers (ranges never overlap; results are bit-exact
// whichever store path runs) ----
// Copies count bytes with vector loads and stores; returns pDst.
void* copyKernel_8u(const void* pSrc, void* pDst, int64_t count);
// Copies count bytes, streaming large copies past the cache; returns pDst.
void* copyBytesLarge(const void* pSrc, void* pDst, int64_t count);
// Zeroes count bytes.
void zeroBytesUnchecked(void* pDst, int64_t count);

// ---- checked entries ----
StatusCode zeroVector_8u(uint8_t* pDst, int32_t len);
StatusCode zeroVector_16s(int16_t* pDst, int32_t len);
StatusCode zeroVector_32f(float* pDst, int32_t len);
StatusCode copyVector_8u(const uint8_t* pSrc, uint8_t* pDst, int32_t len);
StatusCode copyVector_16s(const int16_t* pSrc, int16_t* pDst, int32_t len);
StatusCode copyVector_32f(const float* pSrc, float* pDst, int32_t len);
StatusCode setVector_8u(uint8_t value, uint8_t* pDst, int32_t len);
StatusCode setVector_32f(float value, float* pDst, int32_t len);

}  // namespace oxv
