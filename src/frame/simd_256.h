// Included first (before any Highway header) by kernel files whose kernels
// are shaped for 256-bit vectors: such a file is compiled for AVX2 only
// among the vector targets, so dynamic dispatch runs its AVX2 form on
// AVX-512 processors too (the plain kernels below AVX2, as everywhere).
//
// The separable and Gaussian kernels choose their forms by lane count (rows
// read straight from 8u sources, sliding windows of taps, strips sized by
// vectors of eight floats); at sixteen lanes those forms fall back to
// general ones, every unaligned 64-byte load splits a cache line, and the
// core runs at its 512-bit clock.  On an AVX-512 server they measured
// 10-70% slower than their AVX2 forms on the same processor.
#pragma once
#undef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4 | HWY_AVX3 | HWY_AVX3_DL)
