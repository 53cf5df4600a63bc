// Pyramids: exact negative powers of two, the scale of the integer smoothing
// kernels.
#pragma once
#include <cstdint>

namespace oxv::pyramid {

// 2^-n as an exact float: +infinity for n <= -128, 2^-n for -127 <= n <= 149
// (subnormal from n = 127 on), 0 for n >= 150.  A lookup in a read-only table
// of 2^(128 - i), i = 0 .. 278, at index 128 + n with n clamped to -128 .. 150.
float pow2Negative_32f(int32_t n);

}  // namespace oxv::pyramid
