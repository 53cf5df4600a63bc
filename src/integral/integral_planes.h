// Planes as sets of rows, for the tests of outputs against inputs.
#pragma once
#include <cstdint>

#include "frame/overlap.h"

namespace oxv::integral {

// Whether rows 0 .. rowsA - 1 of plane A (rowBytesA bytes each, stepA apart)
// and the rows of plane B share a byte.
inline bool extentsOverlap(const void* a, int64_t stepA, int64_t rowsA, int64_t rowBytesA,
                           const void* b, int64_t stepB, int64_t rowsB, int64_t rowBytesB) {
  return rowSpansOverlap({a, stepA, 0, rowsA, 0, rowBytesA}, {b, stepB, 0, rowsB, 0, rowBytesB});
}

}  // namespace oxv::integral
