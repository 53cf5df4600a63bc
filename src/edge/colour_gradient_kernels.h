// Colour-to-gray gradient: the per-pixel formulas and the plain row kernels
// (the reference for the vector kernels, and the fallback below AVX2).
//
// Every kernel reads the three interleaved values of a pixel before it
// writes the pixel's output, and pixels go left to right, so a destination
// at the source's own address with the source's step gives the result of
// separate planes.
#pragma once
#include <cstdint>

namespace oxv::edge {

// The norm argument of the exports.
enum ColourNorm : int32_t { kColourInf = 0, kColourL1 = 1, kColourL2 = 2 };

// 1/3 in single precision, the factor of every mean of squares.
inline constexpr float kOneThird = 0.33333334f;

// Pixels of one chunk of the integer root-mean-square rows: the roots go to
// a float array, then the conversion runs over the array.
inline constexpr int64_t kColourChunk = 256;

namespace pixel {

// x86 max: a > b ? a : b (the second operand when either is NaN).
inline float maxps(float a, float b) { return a > b ? a : b; }
// Absolute value as max(-x, x): -0.0 stays -0.0, a NaN keeps its sign.
inline float absMax(float x) { return maxps(-x, x); }

inline uint8_t inf(uint8_t a, uint8_t b, uint8_t c) {
  const uint8_t m = a > b ? a : b;
  return m > c ? m : c;
}
inline uint16_t inf(uint16_t a, uint16_t b, uint16_t c) {
  const uint16_t m = a > b ? a : b;
  return m > c ? m : c;
}
inline float inf(float a, float b, float c) {
  return maxps(maxps(absMax(a), absMax(b)), absMax(c));
}

// The rounded mean in fixed point: exact for 8u; the 16u factor 5461/16384
// lies below one third, so large sums come out up to 4 low.
inline uint8_t l1(uint8_t a, uint8_t b, uint8_t c) {
  const int32_t s = int32_t{a} + b + c;
  return static_cast<uint8_t>((s * 1365 + 2048) >> 12);
}
inline uint16_t l1(uint16_t a, uint16_t b, uint16_t c) {
  const int32_t s = int32_t{a} + b + c;
  return static_cast<uint16_t>((s * 5461 + 8192) >> 14);
}
// 32f: the sum of the absolute values, not their mean.
inline float l1(float a, float b, float c) { return (absMax(b) + absMax(a)) + absMax(c); }

// Mean of the squares before the root: the integer sums are exact and
// rounded once to single precision.
inline float meanSquares(uint8_t a, uint8_t b, uint8_t c) {
  const int32_t q = int32_t{a} * a + int32_t{b} * b + int32_t{c} * c;
  return static_cast<float>(q) * kOneThird;
}
inline float meanSquares(uint16_t a, uint16_t b, uint16_t c) {
  const int64_t q = int64_t{a} * a + int64_t{b} * b + int64_t{c} * c;
  return static_cast<float>(q) * kOneThird;
}
inline float meanSquares(float a, float b, float c) {
  const float b2 = b * b, a2 = a * a, c2 = c * c;
  return ((b2 + a2) + c2) * kOneThird;
}

// The root of a mean of squares, correctly rounded (the hardware square
// root under the caller's rounding mode).
inline float root(float meanOfSquares) { return __builtin_sqrtf(meanOfSquares); }

}  // namespace pixel

namespace plain {

// Inf or L1 over n pixels (n >= 0).
template <typename T, int32_t Norm>
void reduceRow(const T* src, T* dst, int64_t n) {
  for (int64_t x = 0; x < n; ++x) {
    const T a = src[3 * x], b = src[3 * x + 1], c = src[3 * x + 2];
    dst[x] = Norm == kColourInf ? pixel::inf(a, b, c) : pixel::l1(a, b, c);
  }
}

// Roots of the means of the squares of n pixels into out (floats).
template <typename T>
void rootMeanSquaresRow(const T* src, float* out, int64_t n) {
  for (int64_t x = 0; x < n; ++x)
    out[x] = pixel::root(pixel::meanSquares(src[3 * x], src[3 * x + 1], src[3 * x + 2]));
}

}  // namespace plain

// Row kernels the driver calls: n pixels from src (3n elements) to dst.
using ReduceRowFn = void (*)(const void* src, void* dst, int64_t n);
using RootMeanSquaresRowFn = void (*)(const void* src, float* out, int64_t n);

// Type index: 0 8u, 1 16u, 2 32f.
ReduceRowFn colourReduceRowKernel(int32_t typeIndex, int32_t norm);
RootMeanSquaresRowFn colourRootMeanSquaresRowKernel(int32_t typeIndex);

// The vector kernels, or null where none serves (no fused target).
ReduceRowFn colourReduceRowVector(int32_t typeIndex, int32_t norm);
RootMeanSquaresRowFn colourRootMeanSquaresRowVector(int32_t typeIndex);

}  // namespace oxv::edge
