// Byte ranges of planes, for the tests of outputs against inputs.
#pragma once
#include <cstdint>

namespace oxv::integral {

// Whether rows 0 .. rowsA - 1 of plane A (rowBytesA bytes each, stepA apart)
// and the rows of plane B share their address ranges (first byte of the
// first row to the last byte of the last row).
inline bool extentsOverlap(const void* a, int64_t stepA, int64_t rowsA, int64_t rowBytesA,
                           const void* b, int64_t stepB, int64_t rowsB, int64_t rowBytesB) {
  const __int128 a0 = static_cast<__int128>(reinterpret_cast<uintptr_t>(a));
  const __int128 b0 = static_cast<__int128>(reinterpret_cast<uintptr_t>(b));
  const __int128 a1 = a0 + __int128{rowsA - 1} * stepA + rowBytesA;
  const __int128 b1 = b0 + __int128{rowsB - 1} * stepB + rowBytesB;
  return a0 < b1 && b0 < a1;
}

}  // namespace oxv::integral
