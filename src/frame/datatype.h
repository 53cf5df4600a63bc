// DataType codes as table indices.
//
// The codes are odd (8u 1, 16u 5, 16s 7, 32s 11, 32f 13, 64f 19) except
// DataType1u (0).  A function that accepts a subset of them forms the index
// (code - 1) rotated right by one bit: an odd code c gives (c - 1) / 2, and
// every even code (0 included) or negative code sets a high bit, so it falls
// outside any table.  A subset is then a bit mask over indices:
//
//   constexpr uint32_t kAccepts = dataTypeBit(DataType8u) | dataTypeBit(DataType32f);
//   if (!dataTypeIn(dataType, kAccepts)) return StatusDataTypeError;
#pragma once
#include <cstdint>

namespace oxv {

// (dataType - 1) rotated right by one bit, as an unsigned 32-bit index.
constexpr uint32_t dataTypeIndex(int32_t dataType) {
  const uint32_t v = static_cast<uint32_t>(dataType) - 1u;
  return (v >> 1) | (v << 31);
}

// The mask bit of one code (an index below 32: any positive odd code up to 63).
constexpr uint32_t dataTypeBit(int32_t dataType) { return uint32_t{1} << dataTypeIndex(dataType); }

// Whether dataType's index is below 32 and its bit is set in indexMask.
constexpr bool dataTypeIn(int32_t dataType, uint32_t indexMask) {
  const uint32_t i = dataTypeIndex(dataType);
  return i < 32 && ((indexMask >> i) & 1u) != 0;
}

}  // namespace oxv
