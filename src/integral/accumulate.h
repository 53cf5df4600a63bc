// Accumulation into 32f images: the per-pixel formulas of every form, the
// row-kernel signature and the choice between plain and vector kernels.
//
// One template serves every form: the source type (8u, 16u, 32f), whether a
// mask selects pixels, and the operation.  Unmasked forms compute the masked
// formula with m = 1, which gives the same bits for every form but the 32f
// masked square: that one rounds the square first.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "oxvcv.h"

namespace oxv::integral {

enum class AccOp { Add, Square, Product, Weighted };

// Pointers of one row: source 1, source 2 (products; the C1R weighted form's
// second image), mask, accumulator read and accumulator written.
struct AccRow {
  const void* s1;
  const void* s2;
  const uint8_t* mask;
  const float* in;
  float* out;
};

template <typename T>
inline T loadAt(const void* p, int64_t i) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(p) + i * static_cast<int64_t>(sizeof(T)), sizeof(T));
  return v;
}

// One pixel.  s1, s2 are the source values converted to float, m the mask
// factor (1 for unmasked forms), d the accumulator (the C1R weighted form:
// its second image).
template <typename Src, AccOp op, bool masked>
inline float accumulatePixel(float s1, float s2, float m, float d, float alpha) {
  if constexpr (op == AccOp::Add) {
    return std::fma(m, s1, d);
  } else if constexpr (op == AccOp::Square) {
    if constexpr (masked && std::is_same_v<Src, float>) {
      const float sq = s1 * s1;
      return std::fma(m, sq, d);
    } else {
      return std::fma(m * s1, s1, d);
    }
  } else if constexpr (op == AccOp::Product) {
    return std::fma(m * s1, s2, d);
  } else {
    (void)s2;
    const float diff = s1 - d;
    return std::fma(m * alpha, diff, d);
  }
}

template <AccOp op>
inline constexpr bool kTwoSources = op == AccOp::Product;

using AccRowFn = void (*)(const AccRow&, int64_t n, float alpha);

// Pixel by pixel, every value loaded just before its use: the order result
// whatever the planes share.
template <typename Src, AccOp op, bool masked>
void plainAccumulateRow(const AccRow& r, int64_t n, float alpha) {
  for (int64_t j = 0; j < n; ++j) {
    const float s1 = static_cast<float>(loadAt<Src>(r.s1, j));
    const float s2 = kTwoSources<op> ? static_cast<float>(loadAt<Src>(r.s2, j)) : 0.0f;
    const float m = masked ? (loadAt<uint8_t>(r.mask, j) != 0 ? 1.0f : 0.0f) : 1.0f;
    const float d = loadAt<float>(r.in, j);
    const float v = accumulatePixel<Src, op, masked>(s1, s2, m, d, alpha);
    std::memcpy(reinterpret_cast<uint8_t*>(r.out) + 4 * j, &v, 4);
  }
}

// The vector row kernel of a form, or null (no fused vectors here).
template <typename Src, AccOp op, bool masked>
AccRowFn vectorAccumulateRow();

}  // namespace oxv::integral
