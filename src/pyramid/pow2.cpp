// Pyramids: the table behind pow2Negative_32f.
#include "pyramid/pow2.h"

#include <array>
#include <bit>
#include <cstddef>

namespace oxv::pyramid {
namespace {

// 2^e as float bits: +infinity above 127, 0 below -149.
constexpr uint32_t pow2Bits(int32_t e) {
  if (e > 127) return 0x7F800000u;
  // Normal range: the biased exponent alone. For e = 3, 130 << 23 is 8.0f.
  if (e >= -126) return static_cast<uint32_t>(e + 127) << 23;
  // Subnormal range: a single mantissa bit, from bit 0 at e = -149 to bit 22 at e = -127.
  if (e >= -149) return 1u << (e + 149);
  return 0;
}

constexpr std::array<float, 279> makeTable() {
  std::array<float, 279> t{};
  for (int32_t i = 0; i < 279; ++i) t[static_cast<std::size_t>(i)] = std::bit_cast<float>(pow2Bits(128 - i));
  return t;
}

constexpr std::array<float, 279> kPow2Table = makeTable();

}  // namespace

float pow2Negative_32f(int32_t n) {
  // Clamping keeps the index within 0 .. 278. For n = 3, index 131 holds 2^-3.
  const int32_t c = n < -128 ? -128 : n > 150 ? 150 : n;
  return kPow2Table[static_cast<std::size_t>(128 + c)];
}

}  // namespace oxv::pyramid
