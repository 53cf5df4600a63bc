// The scalar operation sets of the gradient formulas (gradient_formulas-inl.h):
// f32 with every step rounded on its own and fma fused, and exact integers
// for the 8u-to-16s members (a fused step is a product and a sum).
#pragma once
#include <cmath>
#include <cstdint>

namespace oxv::gradient {

struct GradientFloatOps {
  using V = float;
  static V add(V a, V b) { return a + b; }
  static V sub(V a, V b) { return a - b; }
  static V mul(V a, V b) { return a * b; }
  static V fma(V a, V b, V c) { return std::fma(a, b, c); }
  static V k(float c) { return c; }
};

struct GradientIntOps {
  using V = int32_t;
  static V add(V a, V b) { return a + b; }
  static V sub(V a, V b) { return a - b; }
  static V mul(V a, V b) { return a * b; }
  static V fma(V a, V b, V c) { return a * b + c; }
  static V k(float c) { return static_cast<V>(c); }
};

}  // namespace oxv::gradient
