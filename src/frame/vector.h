// One-dimensional memory helpers: zero, copy and set runs of elements.
// None is exported.
//
// Checked entries return a StatusCode: -8 for a null pointer, -6 for a length
// below 1, tested in argument order before anything is written.  Unchecked
// helpers and kernels test nothing; their callers guarantee valid pointers,
// counts of at least 1 (a kernel given 0 writes nothing) and non-overlapping
// ranges.  Byte counts below the checked entries are 64-bit, so no count is
// ever cut to 32 bits.
//
// Three ways of writing are chosen by size: vector stores for short runs,
// string instructions for long runs, and non-temporal stores (ended by a
// store fence) for runs that exceed a share of the largest cache.  The bytes
// written never depend on the path taken.
//
// The square roots, conversions, magnitudes and arctangent live in
// frame/vector_math.h.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv {

// ---- unchecked byte helpers ----
// Copies count bytes with vector loads and stores; returns pDst.
void* copyKernel_8u(const void* pSrc, void* pDst, int64_t count);
// Copies count bytes: vector kernel up to 32767 bytes, string moves or a
// backward block copy above, streaming stores from 0x400001 bytes when the
// count is at least half the largest cache; returns pDst.
void* copyBytesLarge(const void* pSrc, void* pDst, int64_t count);
// Copies count bytes, the whole 64-byte lines of the destination with
// non-temporal stores and the bytes before and after them with ordinary
// ones.  No fence: the caller issues it.
void copyBytesStreamed(const void* pSrc, void* pDst, int64_t count);
// Zeroes count bytes: vector kernel up to 32768 bytes, string store above;
// returns pDst.
void* zeroBytesUnchecked(void* pDst, int64_t count);
// Zeroes count bytes, the whole 64-byte lines with non-temporal stores and
// the bytes before and after them with ordinary ones.  No fence: the caller
// issues it.
void zeroBytesStreamed(void* pDst, int64_t count);
// Stores the byte value len times; streams above 0x200000 bytes when the data
// exceed the whole cache.
void setVectorLarge_8u(uint8_t value, void* pDst, int64_t len);
// Stores the 32-bit pattern len times; streams from 0x80001 elements at a
// 4-byte-aligned address when the data exceed the whole cache.
void setVectorLarge_32s(uint32_t value, void* pDst, int64_t len);
// Stores the 64-bit pattern len times (nothing for len < 1).
void setVector_64s(uint64_t value, void* pDst, int64_t len);

// ---- kernels (what the helpers above run) ----
void zeroKernel_8u(void* pDst, int64_t count);
void fillKernel_8u(uint8_t value, void* pDst, int64_t count);
// count 32-bit elements; element by element when pDst is not 4-byte aligned.
void fillKernel_32s(uint32_t value, void* pDst, int64_t count);
// String store / string move; the caller's direction flag survives.
void zeroBytesRepStos(void* pDst, int64_t count);
void copyBytesRepMovs(const void* pSrc, void* pDst, int64_t count);
// count a positive multiple of 64 and pDst 64-byte aligned: 64-byte blocks,
// first to last, with non-temporal stores (no fence: the caller issues it).
void copyBlocks64NonTemporal(const void* pSrc, void* pDst, int64_t count);
// count a positive multiple of 64 and pDst + count 64-byte aligned: 64-byte
// blocks, last to first, with ordinary aligned stores.
void copyBlocks64Backward(const void* pSrc, void* pDst, int64_t count);

// The 16-byte (SSE2) forms of the vector kernels, which run where the
// processor has no 256-bit vectors; the wide forms write the same bytes.
namespace plainvec {
void fill(uint8_t* d, int64_t n, uint32_t word, bool mayRunBackward);
void copy(const uint8_t* s, uint8_t* d, int64_t n);
void copyBlocksNonTemporal(const uint8_t* s, uint8_t* d, int64_t count);
void copyBlocksBackward(const uint8_t* s, uint8_t* d, int64_t count);
void streamFill(uint8_t* d, int64_t bytes, uint32_t word);
}  // namespace plainvec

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
