// Canny edge detection: the per-pixel rules and the plain row kernels.  The
// plain kernels are the reference for the vector kernels (which give the
// same bits) and the fallback below AVX2.
//
// Rules shared by every path:
//   - Direction of a gradient (gx, gy) with ax = |gx|, ay = |gy| in single
//     precision: vertical when ay > ax * tan 67.5, else horizontal when
//     ay < ax * tan 22.5, else the anti-diagonal when gx and gy have opposite
//     sign bits, else the diagonal (products rounded to single precision, the
//     constants the single-precision values of the tangents).
//   - A pixel of magnitude m > 0 is a candidate when it is a local maximum
//     along its direction: horizontal  left < m >= right;  vertical  above
//     < m >= below;  anti-diagonal  above-right < m > below-left;  diagonal
//     above-left < m > below-right.  Ties keep the left or upper pixel of a
//     horizontal or vertical run and no pixel of a diagonal one.
//   - A candidate above the high threshold is a seed; the edges are the
//     candidates joined to a seed through 8-adjacent candidates.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace oxv::edge {

inline constexpr float kCannyTan22 = 0.41421357f;  // bits 0x3ED413CD
inline constexpr float kCannyTan67 = 2.4142137f;   // bits 0x401A827A

// Map byte of a candidate: negative as a signed byte.
inline constexpr uint8_t kCannyCandidate = 0x80;

// Direction codes of the fused paths' map (also the code of every pixel not
// above the low threshold: diagonal).
enum CannySector : uint8_t {
  kCannySectorHorizontal = 1,
  kCannySectorAntiDiagonal = 2,
  kCannySectorVertical = 3,
  kCannySectorDiagonal = 4
};

// Seed pairs, row first.  u16 pairs serve regions of at most 65532 x 65532.
struct CannySeedPair16 {
  uint16_t row, column;
};
struct CannySeedPair32 {
  int32_t row, column;
};
inline constexpr int64_t kCannyPair16Limit = 65532;
inline bool cannyUsesPair16(int64_t w, int64_t h) {
  return w <= kCannyPair16Limit && h <= kCannyPair16Limit;
}

// Magnitude element of each derivative type.
template <class D>
using CannyMagnitude = std::conditional_t<std::is_same_v<D, int16_t>, int32_t, float>;

// How a magnitude passes the low threshold: m >= low or m > low (a NaN
// magnitude passes neither and counts as 0).
enum class CannyPass { kAtLeast, kAbove };

// One source row of a fused window: pixel c of the row is p[c & mask].  A
// row in memory has mask ~0 and p at its column 0; a row of the constant
// border has mask 0 and p at a block of kCannyConstBlock copies of it.
struct CannyWindowRow {
  const uint8_t* p;
  intptr_t mask;
};
inline constexpr int kCannyConstBlock = 128;

namespace pixel {

inline uint8_t sector(float ax, float ay, bool opposite) {
  if (ay > ax * kCannyTan67) return kCannySectorVertical;
  if (ay < ax * kCannyTan22) return kCannySectorHorizontal;
  return opposite ? kCannySectorAntiDiagonal : kCannySectorDiagonal;
}

inline float absOf(int16_t v) { return static_cast<float>(std::abs(static_cast<int32_t>(v))); }
inline float absOf(float v) { return std::fabs(v); }
inline bool opposite(int16_t a, int16_t b) { return (a ^ b) < 0; }
inline bool opposite(float a, float b) { return std::signbit(a) != std::signbit(b); }

template <class D>
inline uint8_t derivativeSector(D dx, D dy) {
  return sector(absOf(dx), absOf(dy), opposite(dx, dy));
}

// The local-maximum test of a code, on magnitude rows addressed by column.
template <class M>
inline bool localMax(uint8_t code, M m, const M* above, const M* mid, const M* below, int64_t x) {
  switch (code) {
    case kCannySectorHorizontal: return m > mid[x - 1] && m >= mid[x + 1];
    case kCannySectorVertical: return m > above[x] && m >= below[x];
    case kCannySectorAntiDiagonal: return m > above[x + 1] && m > below[x - 1];
    case kCannySectorDiagonal: return m > above[x - 1] && m > below[x + 1];
    default: return false;
  }
}

// Magnitudes of given derivatives.  16s L1: |dx| + |dy| saturated at 65535;
// 16s L2: dx^2 + dy^2 with -32768 taken as -32767 (exact in i32); 32f L1:
// |dx| + |dy|; 32f L2: dx * dx fused onto the rounded dy * dy.
inline int32_t magnitudeL1(int16_t dx, int16_t dy) {
  const int32_t s = std::abs(int32_t{dx}) + std::abs(int32_t{dy});
  return s > 65535 ? 65535 : s;
}
inline int32_t magnitudeL2(int16_t dx, int16_t dy) {
  const int32_t a = dx == -32768 ? -32767 : dx, b = dy == -32768 ? -32767 : dy;
  return a * a + b * b;
}
inline float magnitudeL1(float dx, float dy) { return std::fabs(dx) + std::fabs(dy); }
inline float magnitudeL2(float dx, float dy) { return std::fma(dx, dx, dy * dy); }

// A threshold of the 16s forms: truncated toward zero; 2^31 or more admits
// no magnitude (every magnitude is at most 2^31 - 1).
inline int32_t truncatedThreshold(float t) {
  if (!(t < 2147483648.0f)) return INT32_MAX;
  return static_cast<int32_t>(t);
}

// Magnitude and code of a fused-path pixel from its exact derivatives.  L2
// is the square root of ax * ax rounded with ay * ay fused onto it.
template <bool L2>
inline void fusedPixel(int32_t gx, int32_t gy, float low, float* mag, uint8_t* code) {
  const float ax = static_cast<float>(std::abs(gx)), ay = static_cast<float>(std::abs(gy));
  const float m = L2 ? std::sqrt(std::fma(ay, ay, ax * ax)) : ax + ay;
  if (m > low) {
    *mag = m;
    *code = sector(ax, ay, (gx ^ gy) < 0);
  } else {
    *mag = 0.0f;
    *code = kCannySectorDiagonal;
  }
}

// Pixel c of a window row: a column beyond a side whose in-memory flag is
// clear is the edge column of the row (replicate, bit 0 of the border type
// set) or the border value.
inline int32_t windowPixel(const CannyWindowRow& r, int64_t c, int64_t w, uint32_t borderType,
                           int32_t value) {
  if (c < 0 && (borderType & 0x40u) == 0) return (borderType & 1u) ? r.p[0] : value;
  if (c >= w && (borderType & 0x80u) == 0) return (borderType & 1u) ? r.p[(w - 1) & r.mask] : value;
  return r.p[c & r.mask];
}

}  // namespace pixel

namespace plain {

// Thresholded magnitudes of columns [from, to).
template <class D, int32_t Norm, CannyPass Pass>
void magnitudeRow(const D* dx, const D* dy, CannyMagnitude<D>* out, CannyMagnitude<D> low,
                  int64_t from, int64_t to) {
  for (int64_t x = from; x < to; ++x) {
    const CannyMagnitude<D> m =
        Norm == 2 ? pixel::magnitudeL1(dx[x], dy[x]) : pixel::magnitudeL2(dx[x], dy[x]);
    const bool pass = Pass == CannyPass::kAtLeast ? m >= low : m > low;
    out[x] = pass ? m : CannyMagnitude<D>(0);
  }
}

// Suppression of columns [from, to) of a row of given derivatives: marks
// candidates in the map row and pushes the seeds; returns the new count.
template <class D, class Pair>
int64_t suppressRow(const D* dx, const D* dy, const CannyMagnitude<D>* above,
                    const CannyMagnitude<D>* mid, const CannyMagnitude<D>* below, uint8_t* map,
                    Pair* stack, int64_t count, CannyMagnitude<D> high, int64_t from, int64_t to,
                    int64_t row) {
  for (int64_t x = from; x < to; ++x) {
    const CannyMagnitude<D> m = mid[x];
    if (m == 0) continue;
    if (!pixel::localMax(pixel::derivativeSector(dx[x], dy[x]), m, above, mid, below, x))
      continue;
    map[x] = kCannyCandidate;
    if (m > high) stack[count++] = Pair{static_cast<decltype(Pair::row)>(row),
                                        static_cast<decltype(Pair::column)>(x)};
  }
  return count;
}

// Suppression of columns [from, to) of a fused-path row whose codes the map
// row holds: a candidate's code becomes 0x80, the others keep theirs.
template <class Pair>
int64_t fusedSuppressRow(const float* above, const float* mid, const float* below,
                         uint8_t* code, Pair* stack, int64_t count, float high, int64_t from,
                         int64_t to, int64_t row) {
  for (int64_t x = from; x < to; ++x) {
    const float m = mid[x];
    if (m == 0.0f) continue;
    if (!pixel::localMax(code[x], m, above, mid, below, x)) continue;
    code[x] = kCannyCandidate;
    if (m > high) stack[count++] = Pair{static_cast<decltype(Pair::row)>(row),
                                        static_cast<decltype(Pair::column)>(x)};
  }
  return count;
}

// The fused row stages, pixel by pixel from the window (rows[0] the top
// window row): 3x3 with the weights (side, middle), 5x5 Sobel.
template <bool L2>
void stage3x3(const CannyWindowRow* rows, int64_t w, int32_t side, int32_t middle,
              uint32_t borderType, int32_t value, float low, float* mag, uint8_t* code,
              int64_t from, int64_t to) {
  for (int64_t x = from; x < to; ++x) {
    int32_t p[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) p[i][j] = pixel::windowPixel(rows[i], x + j - 1, w, borderType, value);
    const int32_t gx = side * (p[0][2] - p[0][0]) + middle * (p[1][2] - p[1][0]) +
                       side * (p[2][2] - p[2][0]);
    const int32_t gy = side * (p[2][0] - p[0][0]) + middle * (p[2][1] - p[0][1]) +
                       side * (p[2][2] - p[0][2]);
    pixel::fusedPixel<L2>(gx, gy, low, mag + x, code + x);
  }
}

template <bool L2>
void stage5x5(const CannyWindowRow* rows, int64_t w, uint32_t borderType, int32_t value,
              float low, float* mag, uint8_t* code, int64_t from, int64_t to) {
  static constexpr int32_t kSmooth[5] = {1, 4, 6, 4, 1};
  static constexpr int32_t kDiff[5] = {-1, -2, 0, 2, 1};
  for (int64_t x = from; x < to; ++x) {
    int32_t gx = 0, gy = 0;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) {
        const int32_t v = pixel::windowPixel(rows[i], x + j - 2, w, borderType, value);
        gx += kSmooth[i] * kDiff[j] * v;
        gy += kDiff[i] * kSmooth[j] * v;
      }
    pixel::fusedPixel<L2>(gx, gy, low, mag + x, code + x);
  }
}

}  // namespace plain

// ---- row kernels as the vector code provides them -----------------------------
// Magnitudes of count columns (count >= 1).
using CannyMagnitudeRow16sFn = void (*)(const int16_t* dx, const int16_t* dy, int32_t* out,
                                        int32_t low, int64_t count);
using CannyMagnitudeRow32fFn = void (*)(const float* dx, const float* dy, float* out, float low,
                                        int64_t count);
// Suppression of a whole row of width columns; returns the new count.
template <class D, class Pair>
using CannySuppressRowFn = int64_t (*)(const D* dx, const D* dy, const CannyMagnitude<D>* above,
                                       const CannyMagnitude<D>* mid,
                                       const CannyMagnitude<D>* below, uint8_t* map, Pair* stack,
                                       int64_t count, CannyMagnitude<D> high, int64_t width,
                                       int64_t row);
template <class Pair>
using CannyFusedSuppressFn = int64_t (*)(const float* above, const float* mid, const float* below,
                                         uint8_t* code, Pair* stack, int64_t count, float high,
                                         int64_t width, int64_t row);
// A fused row stage: rows the 2r + 1 window rows, top first.
using CannyFusedRowFn = void (*)(const CannyWindowRow* rows, int64_t width, uint32_t borderType,
                                 int32_t value, float low, float* mag, uint8_t* code);

// The vector kernels of the rows of given derivatives and of the fused
// paths; null where the vector kernels do not run (see frame/simd.h).
struct CannyRowVectors {
  CannyMagnitudeRow16sFn magnitude16sL1, magnitude16sL2;
  CannyMagnitudeRow32fFn magnitude32fL1AtLeast, magnitude32fL1Above, magnitude32fL2Above;
  CannySuppressRowFn<int16_t, CannySeedPair16> suppress16s16;
  CannySuppressRowFn<int16_t, CannySeedPair32> suppress16s32;
  CannySuppressRowFn<float, CannySeedPair16> suppress32f16;
  CannySuppressRowFn<float, CannySeedPair32> suppress32f32;
};
struct CannyFusedVectors {
  CannyFusedSuppressFn<CannySeedPair16> suppress16;
  CannyFusedSuppressFn<CannySeedPair32> suppress32;
  // [0] Sobel 3x3, [1] Scharr 3x3, [2] Sobel 5x5.
  CannyFusedRowFn rowL1[3], rowL2[3];
};
// One table per target holds both (canny_simd.cpp).
struct CannyVectors {
  CannyRowVectors rows;
  CannyFusedVectors fused;
};
const CannyVectors* cannyVectors();
const CannyRowVectors* cannyRowVectors();
const CannyFusedVectors* cannyFusedVectors();

}  // namespace oxv::edge
