// The zero, fill and copy kernels of frame/vector_kernels-inl.h with 32-byte
// registers (frame/vector_simd.cpp, one build per target); called only when
// simd::enabled().  Same arguments and bytes as the plain kernels.
#pragma once
#include <cstdint>

namespace oxv::simdvec {

void fill(uint8_t* d, int64_t n, uint32_t word, bool mayRunBackward);
void copy(const uint8_t* s, uint8_t* d, int64_t n);
void copyBlocksNonTemporal(const uint8_t* s, uint8_t* d, int64_t count);
void copyBlocksBackward(const uint8_t* s, uint8_t* d, int64_t count);
void streamFill(uint8_t* d, int64_t bytes, uint32_t word);

}  // namespace oxv::simdvec
