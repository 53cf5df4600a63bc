// Pyramids, layer up: the generic pass, its placement rule, the arithmetic
// of each element type, and the plain kernel (the reference and the fallback
// below AVX2).
//
// Placing source position s (an index along one direction; negative and
// large positions lie in the border): x = f32(s) * rate; f = floor(x),
// formed as trunc(x + 100) - 100 in single precision for x >= -100 (when that
// sum rounds up, f is the next integer and phi a tiny negative number);
// phi = x - f.  |phi| <= 2^-126 is the exact case: s reaches d = f - hk + t,
// t = sigma .. 2hk - sigma, with weight k[t] (sigma = 1 when k[0] is zero);
// otherwise s reaches d = f - hk + u, u = 1 .. 2hk, with weight
// phi k[u - 1] + (1 - phi) k[u].  hk = kernelSize / 2.
//
// The pass: a weight table, the sum of the weights reaching each destination
// coordinate (both directions share it), turned into factors R = N / sum; a
// row pass over every bordered row into the intermediate; a column pass over
// the intermediate into the destination.  Every accumulator starts at zero
// and takes its contributions in ascending s.  Positions that reach no
// coordinate inside the extent read nothing; the passes read only positions
// inside the bordered copy (the up range guarantees that the others reach
// nothing).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/convert.h"
#include "frame/vector.h"

namespace oxv::pyramid::up {

inline constexpr float kTiny = 0x1p-126f;  // the smallest normal float

struct Placement {
  int64_t f;
  float phi;
  bool exact;
};

inline Placement place(int64_t s, float rate) {
  const float x = static_cast<float>(s) * rate;
  Placement p;
  if (x >= -100.0f) {
    const float y = x + 100.0f;
    // Beyond 2^62 nothing can be reached (no extent is that large): saturate.
    p.f = (y < 0x1p62f ? static_cast<int64_t>(y) : (int64_t{1} << 62)) - 100;
  } else {
    p.f = static_cast<int64_t>(std::floor(x));
  }
  p.phi = x - static_cast<float>(p.f);
  p.exact = std::fabs(p.phi) <= kTiny;
  return p;
}

// The first and last destination coordinates position p reaches (before
// clipping), and its first tap index.
struct Reach {
  int64_t lo, hi;  // coordinates
  int64_t t0;      // tap (exact) or u (fractional) of coordinate lo
};
inline Reach reachOf(const Placement& p, int64_t hk, int64_t sigma) {
  const int64_t base = p.f - hk;
  if (p.exact) return {base + sigma, base + 2 * hk - sigma, sigma};
  return {base + 1, base + 2 * hk, 1};
}

// The reach c: trunc(f64(f32(hk) / rate) + 0.5); at most hk.
inline int64_t reachC(int64_t hk, float rate) {
  const float q = static_cast<float>(hk) / rate;
  const int64_t c = static_cast<int64_t>(static_cast<double>(q) + 0.5);
  return std::min(c, hk);
}

// Float -> int32 toward zero, saturating, NaN giving 0 (the vector kernels'
// conversion does the same).
inline int32_t truncSaturate(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return truncate(v);
}

inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// ---- arithmetic of the types --------------------------------------------------------------
// w: a fractional-case weight; t: an exact-case tap; v: a source value; a: an
// intermediate value; A, V: row and column sums; R: a factor.  Every step is
// rounded to single precision unless the policy fuses it (the 64-bit 32f
// member).

// The weights of the unfused members: each product and sum rounded.
struct UnfusedWeights {
  static constexpr bool kFused = false;
  static float weight(float phi, float oneMinusPhi, float kPrev, float kCur) {
    return phi * kPrev + oneMinusPhi * kCur;
  }
  static float tableFractional(float E, float phi, float kPrev, float kCur, float w) {
    return E + w;
  }
};

struct Arith8u : UnfusedWeights {
  using Pixel = uint8_t;
  using Tap = int16_t;
  using Acc = int32_t;  // row sums, row results (value x 128), column sums
  static constexpr float kN = 32768.0f;
  static Acc rowExact(Acc A, Tap t, Pixel v) { return wrapAdd(A, int32_t{t} * int32_t{v}); }
  // The product rounded to single precision, then trunc(f64(p) + 0.5); |p| <
  // 2^23, so the conversion stays in range.
  static Acc rowFractional(Acc A, float w, Pixel v) {
    const float p = w * static_cast<float>(v);
    return wrapAdd(A, static_cast<int32_t>(static_cast<double>(p) + 0.5));
  }
  static Acc rowResult(Acc A, float R) {
    return truncSaturate(static_cast<float>(A) * R + 128.0f) >> 8;
  }
  static Acc columnExact(Acc V, Tap t, Acc a) { return wrapAdd(V, wrapMul(t, a)); }
  static Acc columnFractional(Acc V, float w, Acc a) {
    return wrapAdd(V, truncSaturate(w * static_cast<float>(a)));
  }
  static Pixel columnResult(Acc V, float R) {
    const int32_t r = truncSaturate(static_cast<float>(V) * R + 2097152.0f) >> 22;
    return static_cast<Pixel>(r < 0 ? 0 : r > 255 ? 255 : r);
  }
};

struct Arith16u : UnfusedWeights {
  using Pixel = uint16_t;
  using Tap = int16_t;
  using Acc = float;
  static constexpr float kN = 1.0f;
  static Acc rowExact(Acc A, Tap t, Pixel v) {
    return A + static_cast<float>(t) * static_cast<float>(v);
  }
  static Acc rowFractional(Acc A, float w, Pixel v) { return A + w * static_cast<float>(v); }
  static Acc rowResult(Acc A, float R) { return A * R; }
  static Acc columnExact(Acc V, Tap t, Acc a) { return V + static_cast<float>(t) * a; }
  static Acc columnFractional(Acc V, float w, Acc a) { return V + w * a; }
  // 65535 above 65535, 0 at or below 0 (and for NaN), else truncated.
  static Pixel columnResult(Acc V, float R) {
    const float y = V * R;
    if (y > 65535.0f) return 65535;
    if (!(y > 0.0f)) return 0;
    return static_cast<Pixel>(truncate(y));
  }
};

struct Arith32f : UnfusedWeights {
  using Pixel = float;
  using Tap = float;
  using Acc = float;
  static constexpr float kN = 1.0f;
  static Acc rowExact(Acc A, Tap t, Pixel v) { return A + t * v; }
  static Acc rowFractional(Acc A, float w, Pixel v) { return A + w * v; }
  static Acc rowResult(Acc A, float R) { return A * R; }
  static Acc columnExact(Acc V, Tap t, Acc a) { return V + t * a; }
  static Acc columnFractional(Acc V, float w, Acc a) { return V + w * a; }
  static Pixel columnResult(Acc V, float R) { return V * R; }
};

// The 64-bit member: its multiply-adds round once.
struct Arith32fFused : Arith32f {
  static constexpr bool kFused = true;
  static float weight(float phi, float /*oneMinusPhi*/, float kPrev, float kCur) {
    return std::fma(phi, kPrev - kCur, kCur);
  }
  static float tableFractional(float E, float phi, float kPrev, float kCur, float /*w*/) {
    return std::fma(phi, kPrev - kCur, E + kCur);
  }
  static Acc rowExact(Acc A, Tap t, Pixel v) { return std::fma(t, v, A); }
  static Acc rowFractional(Acc A, float w, Pixel v) { return std::fma(w, v, A); }
  static Acc columnExact(Acc V, Tap t, Acc a) { return std::fma(t, a, V); }
  static Acc columnFractional(Acc V, float w, Acc a) { return std::fma(w, a, V); }
};

// ---- the geometry of one call ------------------------------------------------------------
struct PassGeometry {
  int64_t half;            // kernelSize >> 1 (= hk)
  int64_t sigma;           // 1 when the first tap is zero
  int64_t c;               // the reach
  int64_t srcW, srcH;      // the source (bordered size minus 2 half)
  int64_t bw, bh;          // the bordered copy
  int64_t dstW, dstH, maxDst;
  int64_t channels;
  float rate;
  // Positions of each pass: [-c, rowLast] and [-c, columnLast].
  int64_t rowLast() const { return std::min(srcW + half + c - 1, srcW + half - 1); }
  int64_t columnLast() const { return std::min(dstH + c - 1, srcH + half - 1); }
  int64_t interStride() const { return (dstW + 2 * half) * channels; }  // in values
};

template <typename Tap>
inline PassGeometry passGeometry(int64_t bw, int64_t bh, int64_t half, int64_t dstW, int64_t dstH,
                                 int64_t channels, float rate, const Tap* taps) {
  PassGeometry g;
  g.half = half;
  g.sigma = taps[0] == 0 ? 1 : 0;  // for floats also -0.0
  g.c = reachC(half, rate);
  g.bw = bw;
  g.bh = bh;
  g.srcW = bw - 2 * half;
  g.srcH = bh - 2 * half;
  g.dstW = dstW;
  g.dstH = dstH;
  g.maxDst = std::max(dstW, dstH);
  g.channels = channels;
  g.rate = rate;
  return g;
}

// The weight of position p at coordinate d (d inside its reach).
template <class P>
inline float weightAt(const Placement& p, int64_t d, int64_t hk, const typename P::Tap* taps) {
  const int64_t i = d - (p.f - hk);  // t (exact) or u (fractional)
  if (p.exact) return static_cast<float>(taps[i]);
  return P::weight(p.phi, 1.0f - p.phi, static_cast<float>(taps[i - 1]),
                   static_cast<float>(taps[i]));
}

// Phase 1: the table at `table` (maxDst + 2 half floats; coordinate d at
// index half + d), then the factors.
template <class P>
void buildWeightTable(const PassGeometry& g, const typename P::Tap* taps, float* table) {
  const int64_t entries = g.maxDst + 2 * g.half;
  for (int64_t i = 0; i < entries; ++i) table[i] = 0.0f;
  for (int64_t s = -g.c; s <= g.maxDst + g.c - 1; ++s) {
    const Placement p = place(s, g.rate);
    const Reach r = reachOf(p, g.half, g.sigma);
    if (r.lo >= g.maxDst) break;  // so are all later positions
    for (int64_t d = std::max<int64_t>(r.lo, 0); d <= std::min(r.hi, g.maxDst - 1); ++d) {
      float& E = table[g.half + d];
      const int64_t i = d - (p.f - g.half);
      if (p.exact) {
        E = E + static_cast<float>(taps[i]);
      } else {
        const float kPrev = static_cast<float>(taps[i - 1]), kCur = static_cast<float>(taps[i]);
        E = P::tableFractional(E, p.phi, kPrev, kCur, P::weight(p.phi, 1.0f - p.phi, kPrev, kCur));
      }
    }
  }
  for (int64_t i = g.half; i < entries; ++i)
    if (std::fabs(table[i]) > kTiny) table[i] = P::kN / table[i];
}

// ---- the plain kernel ------------------------------------------------------------------------
// inter: bh rows of interStride Acc values; colAcc: channels x dstH Acc values
// (8u and 16u; the 32f members accumulate in the destination).
template <class P>
void rowPassPlain(const PassGeometry& g, const typename P::Pixel* bordered,
                  const typename P::Tap* taps, const float* R, typename P::Acc* inter) {
  using Acc = typename P::Acc;
  const int64_t C = g.channels;
  zeroBytesUnchecked(inter, g.bh * g.interStride() * static_cast<int64_t>(sizeof(Acc)));
  for (int64_t y = 0; y < g.bh; ++y) {
    const typename P::Pixel* row = bordered + y * g.bw * C;
    Acc* A = inter + y * g.interStride() + g.half * C;  // coordinate 0
    for (int64_t s = -g.c; s <= g.rowLast(); ++s) {
      const Placement p = place(s, g.rate);
      const Reach r = reachOf(p, g.half, g.sigma);
      if (r.lo >= g.dstW) break;
      const typename P::Pixel* v = row + (s + g.half) * C;
      for (int64_t d = std::max<int64_t>(r.lo, 0); d <= std::min(r.hi, g.dstW - 1); ++d) {
        const int64_t i = d - (p.f - g.half);
        for (int64_t j = 0; j < C; ++j) {
          Acc& a = A[d * C + j];
          if (p.exact) {
            a = P::rowExact(a, taps[i], v[j]);
          } else {
            a = P::rowFractional(a, weightAt<P>(p, d, g.half, taps), v[j]);
          }
        }
      }
    }
    for (int64_t d = 0; d < g.dstW; ++d)
      for (int64_t j = 0; j < C; ++j) A[d * C + j] = P::rowResult(A[d * C + j], R[d]);
  }
}

template <class P>
void columnPassPlain(const PassGeometry& g, const typename P::Acc* inter,
                     const typename P::Tap* taps, const float* R, typename P::Pixel* dst,
                     int64_t dstStep, typename P::Acc* colAcc) {
  using Acc = typename P::Acc;
  using Pixel = typename P::Pixel;
  constexpr bool kInDestination = std::is_same_v<Pixel, float>;
  const int64_t C = g.channels;
  auto dstRow = [&](int64_t r) {
    return reinterpret_cast<Pixel*>(reinterpret_cast<uint8_t*>(dst) + r * dstStep);
  };
  if constexpr (kInDestination)
    for (int64_t r = 0; r < g.dstH; ++r)
      zeroBytesUnchecked(dstRow(r), g.dstW * C * static_cast<int64_t>(sizeof(Pixel)));
  for (int64_t i = 0; i < g.dstW; ++i) {
    auto acc = [&](int64_t r, int64_t j) -> Acc& {
      if constexpr (kInDestination) return dstRow(r)[i * C + j];
      else return colAcc[r * C + j];
    };
    if constexpr (!kInDestination)
      zeroBytesUnchecked(colAcc, g.dstH * C * static_cast<int64_t>(sizeof(Acc)));
    for (int64_t s = -g.c; s <= g.columnLast(); ++s) {
      const Placement p = place(s, g.rate);
      const Reach rr = reachOf(p, g.half, g.sigma);
      if (rr.lo >= g.dstH) break;
      const Acc* a = inter + (s + g.half) * g.interStride() + (g.half + i) * C;
      for (int64_t r = std::max<int64_t>(rr.lo, 0); r <= std::min(rr.hi, g.dstH - 1); ++r) {
        const int64_t t = r - (p.f - g.half);
        for (int64_t j = 0; j < C; ++j) {
          Acc& V = acc(r, j);
          if (p.exact) {
            V = P::columnExact(V, taps[t], a[j]);
          } else {
            V = P::columnFractional(V, weightAt<P>(p, r, g.half, taps), a[j]);
          }
        }
      }
    }
    for (int64_t r = 0; r < g.dstH; ++r)
      for (int64_t j = 0; j < C; ++j) dstRow(r)[i * C + j] = P::columnResult(acc(r, j), R[r]);
  }
}

// ---- the vector passes ------------------------------------------------------------------------
// The vector kernels compute the same sums in gather form: each output takes
// the contributions of the positions that reach it, in ascending s, from
// lists the drivers build once per output (the placements are computed once
// per position, the weights once per position and output).
//
// Row pass, one chunk: outputs o = 0 .. outputs - 1 (destination columns) of
// every bordered row; the kernel runs the rows as vector lanes, reading the
// chunk's source window through a tile of positions x channels x lanes on its
// stack.
inline constexpr int32_t kFractional = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kTileValues = 2048;  // positions x channels x 16 lanes at most
inline constexpr int32_t kTileLanes = 16;     // the widest vector's 32-bit lanes

struct RowChunk {
  const void* bordered;    // bordered row 0 at the window's first position (Pixel)
  int64_t borderedStride;  // values per bordered row
  int64_t rows;            // bordered rows
  int32_t positions;       // pixels of the window
  int32_t outputs;
  const int32_t* first;    // outputs + 1 offsets into the entries
  const int32_t* pos;      // entry: the position, an index into the window
  const int32_t* tap;      // entry: the integer tap (exact case) or kFractional
  const float* w;          // entry: the weight (the tap as a float in the exact case)
  const float* R;          // the outputs' factors
  void* inter;             // intermediate row 0 at output 0 (Acc)
  int64_t interStride;     // values per intermediate row
};

// Column pass, one destination row: `values` (dstW x channels) lanes.
struct ColumnRow {
  const void* const* rows;  // per entry: the intermediate row of its position at column 0 (Acc)
  const int32_t* tap;
  const float* w;
  int32_t count;
  int64_t values;
  float R;
  void* dst;                // the destination row (Pixel)
};

using RowChunkFn = void (*)(const RowChunk&);
using ColumnRowFn = void (*)(const ColumnRow&);

// The vector kernels of one member's arithmetic, or null where the processor
// has no fused-multiply-add vectors.
enum class UpKernel : int32_t { k8uC1, k8uC3, k16uC1, k16uC3, k32fC1, k32fC3, k32fC1Fused };
RowChunkFn vectorRowChunk(UpKernel kernel);
ColumnRowFn vectorColumnRow(UpKernel kernel);

}  // namespace oxv::pyramid::up
