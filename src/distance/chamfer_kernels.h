// Chamfer distance transforms: arithmetic of each output type, the zero-run
// table and the row kernels of the raster passes in plain C++ (the reference
// for the vector kernels, and the fallback below AVX2).
//
// Forward rows of the 3x3 and the regular 5x5 work go in groups of four
// pixels x .. x+3 after a few single pixels: lane i takes the least of
// L + step[i] (L the final value of pixel x-1, step = (a, a + a, a*3, a*4)),
// its candidates from the rows above, and lane i of the zero-run entry of
// the group's zero mask.  A lane does not see the values just formed in the
// other lanes; with b' <= 2a (and c < a + b' in the 5x5 work) every chain
// through another lane is covered by a candidate of the lane itself.
#pragma once
#include <cfloat>
#include <cstdint>

namespace oxv::distance {

// ---- arithmetic of each output type ----------------------------------------------
// V is the working type: f32 for float output, u32 for the integer outputs,
// whose weights are capped at the output's top value (a step of that weight
// or more saturates anyway), so that no sum can wrap.

template <class Out>
struct Arith;

template <>
struct Arith<float> {
  using V = float;
  static constexpr V kFar = FLT_MAX;
  static V load(float v) { return v; }
  static float store(V v) { return v < kFar ? v : kFar; }  // infinity becomes FLT_MAX
  static V add(V x, V y) { return x + y; }
  static V mn(V x, V y) { return y < x ? y : x; }
  static V mul3(V x) { return x * 3.0f; }
  static V mul4(V x) { return x * 4.0f; }
  static V weight(float m) { return m; }
};

template <class Out, uint32_t Cap>
struct IntArith {
  using V = uint32_t;
  static constexpr V kFar = Cap;
  static V load(Out v) { return v; }
  static Out store(V v) { return static_cast<Out>(v < kFar ? v : kFar); }
  static V add(V x, V y) { return x + y; }
  static V mn(V x, V y) { return y < x ? y : x; }
  static V mul3(V x) { return x * 3; }
  static V mul4(V x) { return x * 4; }
  static V weight(int32_t m) { return m < int32_t{Cap} ? static_cast<V>(m) : Cap; }
};

template <>
struct Arith<uint16_t> : IntArith<uint16_t, 65535> {};
template <>
struct Arith<uint8_t> : IntArith<uint8_t, 255> {};

// ---- planes ----------------------------------------------------------------------
// Source and destination of one call; rows at their steps in bytes.
template <class Out>
struct Plane {
  const uint8_t* src;
  int64_t srcStep;
  Out* dst;
  int64_t dstStep;
  int64_t w, h;

  const uint8_t* s(int64_t y) const { return src + y * srcStep; }
  Out* d(int64_t y) const {
    return reinterpret_cast<Out*>(reinterpret_cast<uint8_t*>(dst) + y * dstStep);
  }
  bool corner(int64_t x, int64_t y) const {
    return (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
  }
};

// ---- zero-run table ------------------------------------------------------------
// Entry m (bit k set: pixel k of a group of four is a seed), lane k: 0 for a
// seed, j*a for the nearest seed j lanes to its left (a, a + a, a*3), far
// where there is none.  step[i] is the cost of i + 1 orthogonal steps.
template <class V>
struct ZeroRunTable {
  V lane[16][4];
  V step[4];
};

template <class Out, class V = typename Arith<Out>::V>
void buildZeroRunTable(ZeroRunTable<V>& t, V a, V far) {
  using A = Arith<Out>;
  const V mult[4] = {V(0), a, A::add(a, a), A::mul3(a)};
  for (int m = 0; m < 16; ++m)
    for (int k = 0; k < 4; ++k) {
      int j = 0;
      while (j <= k && !((m >> (k - j)) & 1)) ++j;
      t.lane[m][k] = j > k ? far : mult[j];
    }
  t.step[0] = a;
  t.step[1] = A::add(a, a);
  t.step[2] = A::mul3(a);
  t.step[3] = A::mul4(a);
}

template <class V>
inline int zeroMask4(const uint8_t* s) {
  return (s[0] == 0) | (s[1] == 0) << 1 | (s[2] == 0) << 2 | (s[3] == 0) << 3;
}

// ---- row kernels ---------------------------------------------------------------

template <class Out>
struct RowKernels {
  using V = typename Arith<Out>::V;
  // 3x3 forward row y >= 1 without diagonals (w >= 2).
  void (*forwardCross)(const uint8_t* s, const Out* up, Out* d, int64_t w, V a,
                       const ZeroRunTable<V>& t);
  // 3x3 forward row y >= 1 with diagonals (w >= 2).
  void (*forward8)(const uint8_t* s, const Out* up, Out* d, int64_t w, V a, V b,
                   const ZeroRunTable<V>& t);
  // 3x3 backward row below the last, without and with diagonals (w >= 2).
  void (*backwardCross)(Out* d, const Out* down, int64_t w, V a);
  void (*backward8)(Out* d, const Out* down, int64_t w, V a, V b);
  // Regular 5x5 forward row y >= 2 and backward row y <= h - 3 (w >= 5).
  void (*forward5x5)(const uint8_t* s, const Out* up2, const Out* up1, Out* d, int64_t w, V a,
                     V bp, V c, const ZeroRunTable<V>& t);
  void (*backward5x5)(Out* d, const Out* down1, const Out* down2, int64_t w, V a, V bp, V c);
};

namespace plain {

// Single pixels of the forward rows, i >= 1 (and i <= w - 2 for the
// 8-neighbour rule), and the chain of one group of four whose other
// candidates W_i (row above and zero run, formed apart) already lie in d.
template <class Out, class V = typename Arith<Out>::V>
inline void singleCross(const uint8_t* s, const Out* up, Out* d, int64_t i, V a) {
  using A = Arith<Out>;
  d[i] = s[i] == 0 ? Out(0) : A::store(A::add(A::mn(A::load(d[i - 1]), A::load(up[i])), a));
}

template <class Out, class V = typename Arith<Out>::V>
inline void single8(const uint8_t* s, const Out* up, Out* d, int64_t i, V a, V b) {
  using A = Arith<Out>;
  d[i] = s[i] == 0 ? Out(0)
                   : A::store(A::mn(A::add(A::mn(A::load(d[i - 1]), A::load(up[i])), a),
                                    A::add(A::mn(A::load(up[i - 1]), A::load(up[i + 1])), b)));
}

template <class Out, class V = typename Arith<Out>::V>
inline void chainGroup(Out* d, int64_t x, const V* step) {
  using A = Arith<Out>;
  const V L = A::load(d[x - 1]);
  for (int i = 0; i < 4; ++i) d[x + i] = A::store(A::mn(A::add(L, step[i]), A::load(d[x + i])));
}

template <class Out, class V = typename Arith<Out>::V>
void forwardCross(const uint8_t* s, const Out* up, Out* d, int64_t w, V a,
                  const ZeroRunTable<V>& t) {
  using A = Arith<Out>;
  d[0] = s[0] == 0 ? Out(0) : A::store(A::add(A::load(up[0]), a));
  int64_t x = 1;
  auto single = [&](int64_t i) { singleCross(s, up, d, i, a); };
  for (; x <= 3 && x < w; ++x) single(x);
  for (; x + 4 <= w; x += 4) {
    const V L = A::load(d[x - 1]);
    const V* z = t.lane[zeroMask4<V>(s + x)];
    V r[4];
    for (int i = 0; i < 4; ++i)
      r[i] = A::mn(A::mn(A::add(L, t.step[i]), A::add(A::load(up[x + i]), a)), z[i]);
    for (int i = 0; i < 4; ++i) d[x + i] = A::store(r[i]);
  }
  for (; x < w; ++x) single(x);
}

template <class Out, class V = typename Arith<Out>::V>
void forward8(const uint8_t* s, const Out* up, Out* d, int64_t w, V a, V b,
              const ZeroRunTable<V>& t) {
  using A = Arith<Out>;
  auto u = [&](int64_t i) { return A::load(up[i]); };
  d[0] = s[0] == 0 ? Out(0) : A::store(A::mn(A::add(u(0), a), A::add(u(1), b)));
  auto single = [&](int64_t i) { single8(s, up, d, i, a, b); };
  int64_t x = 1;
  for (; x <= 3 && x <= w - 2; ++x) single(x);
  for (; x + 4 <= w - 1; x += 4) {
    const V L = A::load(d[x - 1]);
    const V* z = t.lane[zeroMask4<V>(s + x)];
    V r[4];
    for (int i = 0; i < 4; ++i) {
      V v = A::mn(A::add(L, t.step[i]), A::add(u(x + i), a));
      v = A::mn(v, A::add(A::mn(u(x + i - 1), u(x + i + 1)), b));
      r[i] = A::mn(v, z[i]);
    }
    for (int i = 0; i < 4; ++i) d[x + i] = A::store(r[i]);
  }
  for (; x <= w - 2; ++x) single(x);
  const int64_t e = w - 1;
  d[e] = s[e] == 0 ? Out(0)
                   : A::store(A::mn(A::add(A::mn(u(e), A::load(d[e - 1])), a), A::add(u(e - 1), b)));
}

template <class Out, class V = typename Arith<Out>::V>
void backwardCross(Out* d, const Out* dn, int64_t w, V a) {
  using A = Arith<Out>;
  d[w - 1] = A::store(A::mn(A::load(d[w - 1]), A::add(A::load(dn[w - 1]), a)));
  for (int64_t x = w - 2; x >= 0; --x)
    d[x] = A::store(A::mn(A::load(d[x]), A::add(A::mn(A::load(d[x + 1]), A::load(dn[x])), a)));
}

template <class Out, class V = typename Arith<Out>::V>
void backward8(Out* d, const Out* dn, int64_t w, V a, V b) {
  using A = Arith<Out>;
  auto n = [&](int64_t i) { return A::load(dn[i]); };
  V r = A::mn(A::load(d[w - 1]), A::mn(A::add(n(w - 1), a), A::add(n(w - 2), b)));
  d[w - 1] = A::store(r);
  for (int64_t x = w - 2; x >= 1; --x) {
    V v = A::mn(A::load(d[x]), A::add(A::mn(r, n(x)), a));
    v = A::mn(v, A::add(A::mn(n(x - 1), n(x + 1)), b));
    d[x] = A::store(v);
    r = A::load(d[x]);
  }
  V v = A::mn(A::load(d[0]), A::add(A::mn(r, n(0)), a));
  d[0] = A::store(A::mn(v, A::add(n(1), b)));
}

// One pixel of the regular 5x5 forward rule, candidates inside the row's
// columns only.
template <class Out, class V = typename Arith<Out>::V>
inline V forward5x5Pixel(const Out* up2, const Out* up1, const Out* d, int64_t x, int64_t w, V a,
                         V bp, V c) {
  using A = Arith<Out>;
  V v = A::add(A::load(up1[x]), a);
  if (x >= 1) {
    v = A::mn(v, A::add(A::load(d[x - 1]), a));
    v = A::mn(v, A::add(A::load(up1[x - 1]), bp));
    v = A::mn(v, A::add(A::load(up2[x - 1]), c));
  }
  if (x + 1 < w) {
    v = A::mn(v, A::add(A::load(up1[x + 1]), bp));
    v = A::mn(v, A::add(A::load(up2[x + 1]), c));
  }
  if (x >= 2) v = A::mn(v, A::add(A::load(up1[x - 2]), c));
  if (x + 2 < w) v = A::mn(v, A::add(A::load(up1[x + 2]), c));
  return v;
}

template <class Out, class V = typename Arith<Out>::V>
void forward5x5(const uint8_t* s, const Out* up2, const Out* up1, Out* d, int64_t w, V a, V bp,
                V c, const ZeroRunTable<V>& t) {
  using A = Arith<Out>;
  auto single = [&](int64_t i) {
    d[i] = s[i] == 0 ? Out(0) : A::store(forward5x5Pixel(up2, up1, d, i, w, a, bp, c));
  };
  int64_t x = 0;
  for (; x <= 3; ++x) single(x);
  for (; x + 4 <= w - 2; x += 4) {
    const V L = A::load(d[x - 1]);
    const V* z = t.lane[zeroMask4<V>(s + x)];
    V r[4];
    for (int i = 0; i < 4; ++i) {
      const int64_t p = x + i;
      V v = A::mn(A::add(L, t.step[i]), A::add(A::load(up1[p]), a));
      const V kn = A::mn(A::mn(A::load(up1[p - 2]), A::load(up1[p + 2])),
                         A::mn(A::load(up2[p - 1]), A::load(up2[p + 1])));
      v = A::mn(v, A::add(kn, c));
      v = A::mn(v, A::add(A::mn(A::load(up1[p - 1]), A::load(up1[p + 1])), bp));
      r[i] = A::mn(v, z[i]);
    }
    for (int i = 0; i < 4; ++i) d[x + i] = A::store(r[i]);
  }
  for (; x < w; ++x) single(x);
}

// One pixel of the regular 5x5 backward rule, candidates inside the row's
// columns only; without kRight the right neighbour in the row is left to a
// later chain over the row.
template <bool kRight, class Out, class V = typename Arith<Out>::V>
inline void backward5x5Pixel(Out* d, const Out* dn1, const Out* dn2, int64_t x, int64_t w, V a,
                             V bp, V c) {
  using A = Arith<Out>;
  V v = A::mn(A::load(d[x]), A::add(A::load(dn1[x]), a));
  if (x + 1 < w) {
    if constexpr (kRight) v = A::mn(v, A::add(A::load(d[x + 1]), a));
    v = A::mn(v, A::add(A::load(dn1[x + 1]), bp));
    v = A::mn(v, A::add(A::load(dn2[x + 1]), c));
  }
  if (x >= 1) {
    v = A::mn(v, A::add(A::load(dn1[x - 1]), bp));
    v = A::mn(v, A::add(A::load(dn2[x - 1]), c));
  }
  if (x + 2 < w) v = A::mn(v, A::add(A::load(dn1[x + 2]), c));
  if (x >= 2) v = A::mn(v, A::add(A::load(dn1[x - 2]), c));
  d[x] = A::store(v);
}

template <class Out, class V = typename Arith<Out>::V>
void backward5x5(Out* d, const Out* dn1, const Out* dn2, int64_t w, V a, V bp, V c) {
  for (int64_t x = w - 1; x >= 0; --x) backward5x5Pixel<true>(d, dn1, dn2, x, w, a, bp, c);
}

template <class Out>
inline constexpr RowKernels<Out> kRowKernels = {forwardCross<Out>, forward8<Out>,
                                                backwardCross<Out>, backward8<Out>,
                                                forward5x5<Out>, backward5x5<Out>};

}  // namespace plain

// The vector kernels where the processor has them, else the plain ones.
template <class Out>
const RowKernels<Out>& rowKernels();

// The transform of one call whose arguments have passed the checks: weights
// w[0..2] (a, b, c) as the caller gave them, capped for the integer outputs.
template <class Out>
void chamferTransform(int mask, const Plane<Out>& P, const typename Arith<Out>::V* w);

}  // namespace oxv::distance
