// The edge scan of the probabilistic Hough segments: the nonzero pixels of
// a source row as bits, bit (x & 7) of bits[x >> 3] set exactly where
// row[x] != 0, for x < n.  The kernels write the (n + 7) / 8 bytes of the
// row's bits, every bit of them (the last byte's bits past n clear), and
// nothing else.
#pragma once
#include <cstdint>

namespace oxv::hough {

void plainEdgeBits(const uint8_t* row, int64_t n, uint8_t* bits);
// Callable only when oxv::simd::enabled(); the bits of plainEdgeBits.
void vectorEdgeBits(const uint8_t* row, int64_t n, uint8_t* bits);
// The vector kernel where the processor has it, else the plain one.
void edgeBits(const uint8_t* row, int64_t n, uint8_t* bits);

}  // namespace oxv::hough
