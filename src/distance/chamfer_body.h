// Chamfer distance transforms: the routes of the 3x3 and 5x5 work, one
// template over the output type (u16 and u8 capped at 65535 and 255, f32 with
// FLT_MAX where no seed is reached).
//
// Each destination pixel ends with the least cost of a chain of steps inside
// the region from a zero source pixel.  The routes differ in the work done:
//   3x3: a column route (width 1), a cross route without diagonals (b >= 2a),
//        and the 8-neighbour route, whose last row is formed once more with
//        the zig-zag d(x-2) + 2b through the row above;
//   5x5: the 3x3 work when a knight's move never shortens a chain
//        (a + min(b, 2a) <= c, for floats up to a relative 1e-7); two raster
//        passes for the regular class; for the general class a forward pass
//        over a 12-position half window of derived weights, iterated
//        relaxation of the last four rows and a backward pass over the rows
//        above them; regions under 4 pixels wide or high relax a 12-position
//        half window once each way for the regular class, and the whole
//        window in sweeps along the strip until nothing changes for the
//        general class.
// Integer sums are exact; float sums are single-precision additions of a
// stored value and one weight, in the order the passes below form them
// (groups of four pixels of a forward row take L + (a, a + a, a*3, a*4) from
// the pixel left of the group).  Rounding is monotonic, so a minimum of
// neighbours plus one weight equals the minimum of the sums.
//
// A source pixel is read only while its own destination pixel is formed for
// the first time, so the 8u forms may share one plane for both.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "distance/chamfer_kernels.h"

namespace oxv::distance {

// ---- small helpers ----------------------------------------------------------------


// One window position: offset and weight; `diagonal` marks the one-pixel
// diagonal steps, which the corner rule may price at b' instead.
template <class V>
struct Tap {
  int dx, dy;
  V w;
  bool diagonal;
};

template <class V>
struct Window {
  Tap<V> tap[24];
  int count = 0;
  V cornerDiagonal;  // b': a diagonal step with a corner pixel at one end
  bool cornerRule = false;
  void add(int dx, int dy, V w, bool diagonal = false) { tap[count++] = {dx, dy, w, diagonal}; }
};

// The least of d(q) + weight over the window's positions inside the region.
template <class Out, class V = typename Arith<Out>::V>
inline V windowMin(const Plane<Out>& P, const Window<V>& W, int64_t x, int64_t y, V best) {
  using A = Arith<Out>;
  for (int i = 0; i < W.count; ++i) {
    const Tap<V>& t = W.tap[i];
    const int64_t qx = x + t.dx, qy = y + t.dy;
    if (qx < 0 || qx >= P.w || qy < 0 || qy >= P.h) continue;
    V wt = t.w;
    if (W.cornerRule && t.diagonal && (P.corner(x, y) || P.corner(qx, qy))) wt = W.cornerDiagonal;
    best = A::mn(best, A::add(A::load(P.d(qy)[qx]), wt));
  }
  return best;
}

// The same for a pixel whose window lies inside the region and away from its
// corners.
template <class Out, class V = typename Arith<Out>::V>
inline V windowMinInside(const Plane<Out>& P, const Window<V>& W, int64_t x, int64_t y, V best) {
  using A = Arith<Out>;
  const Out* row = P.d(y);
  for (int i = 0; i < W.count; ++i) {
    const Tap<V>& t = W.tap[i];
    const Out* q = reinterpret_cast<const Out*>(reinterpret_cast<const uint8_t*>(row) +
                                                t.dy * P.dstStep) +
                   x + t.dx;
    best = A::mn(best, A::add(A::load(*q), t.w));
  }
  return best;
}

// ---- 3x3 ----------------------------------------------------------------------------

template <class Out, class V = typename Arith<Out>::V>
void chamfer3x3(const Plane<Out>& P, V a, V b) {
  using A = Arith<Out>;
  const int64_t w = P.w, h = P.h;
  constexpr V kFar = A::kFar;
  auto zero = [&](int64_t x, int64_t y) { return P.s(y)[x] == 0; };
  auto ld = [&](int64_t x, int64_t y) { return A::load(P.d(y)[x]); };
  auto st = [&](int64_t x, int64_t y, V v) { P.d(y)[x] = A::store(v); };

  st(0, 0, zero(0, 0) ? V(0) : kFar);

  if (w == 1) {  // column route
    for (int64_t y = 1; y < h; ++y) st(0, y, zero(0, y) ? V(0) : A::add(ld(0, y - 1), a));
    for (int64_t y = h - 2; y >= 0; --y) st(0, y, A::mn(ld(0, y), A::add(ld(0, y + 1), a)));
    return;
  }

  ZeroRunTable<V> table;
  buildZeroRunTable<Out>(table, a, kFar);
  const RowKernels<Out>& k = rowKernels<Out>();

  // Row 0: the chain from the left.
  {
    const uint8_t* s = P.s(0);
    Out* d = P.d(0);
    for (int64_t x = 1; x < w; ++x) d[x] = A::store(s[x] == 0 ? V(0) : A::add(A::load(d[x - 1]), a));
  }

  if (!(b < A::add(a, a))) {  // cross route: diagonals never beat two orthogonal steps
    for (int64_t y = 1; y < h; ++y) k.forwardCross(P.s(y), P.d(y - 1), P.d(y), w, a, table);
    // Backward: the last row from the right, then every row above.
    {
      Out* d = P.d(h - 1);
      for (int64_t x = w - 2; x >= 0; --x) d[x] = A::store(A::mn(A::load(d[x]), A::add(A::load(d[x + 1]), a)));
    }
    for (int64_t y = h - 2; y >= 0; --y) k.backwardCross(P.d(y), P.d(y + 1), w, a);
    return;
  }

  // 8-neighbour route.
  const bool zigzag = b < a && h >= 2;
  const V m2 = zigzag ? A::add(b, b) : A::add(a, a);
  const int64_t kernelRows = zigzag ? h - 2 : h - 1;
  for (int64_t y = 1; y <= kernelRows; ++y) k.forward8(P.s(y), P.d(y - 1), P.d(y), w, a, b, table);

  const int64_t Y = h - 1;
  if (h >= 2) {  // the last row once more, with the zig-zag through the row above
    const uint8_t* s = P.s(Y);
    const Out* up = P.d(Y - 1);
    Out* d = P.d(Y);
    auto u = [&](int64_t x) { return A::load(up[x]); };
    auto c = [&](int64_t x) { return A::load(d[x]); };
    d[0] = A::store(s[0] == 0 ? V(0) : A::mn(A::add(u(0), a), A::add(u(1), b)));
    if (w == 2) {
      d[1] = A::store(s[1] == 0 ? V(0)
                                : A::mn(A::add(A::mn(c(0), u(1)), a), A::add(u(0), b)));
    } else {
      d[1] = A::store(s[1] == 0 ? V(0)
                                : A::mn(A::add(A::mn(c(0), u(1)), a),
                                        A::add(A::mn(u(0), u(2)), b)));
      for (int64_t x = 2; x <= w - 2; ++x) {
        if (s[x] == 0) {
          d[x] = 0;
          continue;
        }
        V v = A::add(c(x - 2), m2);
        v = A::mn(v, A::add(A::mn(c(x - 1), u(x)), a));
        v = A::mn(v, A::add(A::mn(u(x - 1), u(x + 1)), b));
        d[x] = A::store(v);
      }
      const int64_t x = w - 1;
      if (s[x] == 0) {
        d[x] = 0;
      } else {
        V v = A::add(c(x - 2), m2);
        v = A::mn(v, A::add(A::mn(c(x - 1), u(x)), a));
        v = A::mn(v, A::add(u(x - 1), b));
        d[x] = A::store(v);
      }
    }
  }
  // Backward, last row.
  {
    Out* d = P.d(Y);
    d[w - 2] = A::store(A::mn(A::load(d[w - 2]), A::add(A::load(d[w - 1]), a)));
    for (int64_t x = w - 3; x >= 0; --x) {
      V v = A::mn(A::load(d[x]), A::add(A::load(d[x + 1]), a));
      if (zigzag) v = A::mn(v, A::add(A::load(d[x + 2]), m2));
      d[x] = A::store(v);
    }
  }
  for (int64_t y = h - 2; y >= 0; --y) k.backward8(P.d(y), P.d(y + 1), w, a, b);
}

// ---- 5x5 ----------------------------------------------------------------------------

// Whether a knight's move can never shorten a chain, and the class of the
// weights, under each arithmetic's rule.
template <class V>
struct Knight5x5Tests;

template <>
struct Knight5x5Tests<float> {
  // -1e-7 as the double constant 0xBE7AD7F29ABCAF48.
  static constexpr double kTolerance = -1e-7;
  static bool handOver(float a, float bp, float c) {
    const float s = a + bp;
    const float diff = c - s;
    return static_cast<double>(diff) > kTolerance * std::fabs(static_cast<double>(s));
  }
  static bool general(float a, float bp, float c) {
    const double absBp = std::fabs(static_cast<double>(bp));
    const double absC = std::fabs(static_cast<double>(c));
    const float d1 = a - bp;
    const float d2 = (a + a) - c;
    const double d3 = std::fma(1.5, static_cast<double>(bp), -static_cast<double>(c));
    return static_cast<double>(d1) > kTolerance * absBp ||
           static_cast<double>(d2) > kTolerance * absC || d3 > kTolerance * absC;
  }
};

template <>
struct Knight5x5Tests<uint32_t> {
  static bool handOver(uint32_t a, uint32_t bp, uint32_t c) { return a + bp <= c; }
  static bool general(uint32_t a, uint32_t bp, uint32_t c) {
    return bp <= a || c <= 2 * a || 2 * c <= 3 * bp;
  }
};

template <class Out, class V = typename Arith<Out>::V>
void chamfer5x5(const Plane<Out>& P, V a, V b, V c) {
  using A = Arith<Out>;
  using T = Knight5x5Tests<V>;
  const int64_t w = P.w, h = P.h;
  constexpr V kFar = A::kFar;
  const V bp = A::mn(A::add(a, a), b);
  if (T::handOver(a, bp, c)) {
    chamfer3x3<Out>(P, a, b);
    return;
  }
  const bool general = T::general(a, bp, c);
  auto ld = [&](int64_t x, int64_t y) { return A::load(P.d(y)[x]); };

  if (w < 4 || h < 4) {
    // Small region: seeds 0, everything else far, then relaxation of the
    // 12-position half windows.
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t* s = P.s(y);
      Out* d = P.d(y);
      for (int64_t x = 0; x < w; ++x) d[x] = s[x] == 0 ? Out(0) : A::store(kFar);
    }
    const V a2 = A::add(a, a), b2 = A::add(bp, bp);
    Window<V> fw, bw, all;
    const struct {
      int dx, dy;
      V wt;
    } half[12] = {{-1, 0, a},  {-2, 0, a2}, {0, -1, a},  {-1, -1, bp}, {1, -1, bp}, {-2, -1, c},
                  {2, -1, c},  {0, -2, a2}, {-1, -2, c}, {1, -2, c},   {-2, -2, b2}, {2, -2, b2}};
    for (const auto& t : half) {
      fw.add(t.dx, t.dy, t.wt);
      bw.add(-t.dx, -t.dy, t.wt);
      all.add(t.dx, t.dy, t.wt);
      all.add(-t.dx, -t.dy, t.wt);
    }
    auto relax = [&](const Window<V>& W, int64_t x, int64_t y) {
      const V v = ld(x, y);
      const V m = windowMin(P, W, x, y, v);
      if (!(m < v)) return false;
      P.d(y)[x] = A::store(m);
      return true;
    };
    if (!general) {
      // One forward and one backward raster pass with the half windows.
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) relax(fw, x, y);
      for (int64_t y = h - 1; y >= 0; --y)
        for (int64_t x = w - 1; x >= 0; --x) relax(bw, x, y);
      return;
    }
    // General class: sweeps along the long side of the strip (rows when it
    // is under 4 wide, columns otherwise) over the whole window, both ways,
    // until a pair of sweeps lowers nothing.  A chain that advances along
    // the strip is found within one sweep however it zig-zags across it, so
    // the iterations stay few; each counted change lowers a value, so they
    // end.
    for (;;) {
      bool changed = false;
      if (w < 4) {
        for (int64_t y = 0; y < h; ++y)
          for (int64_t x = 0; x < w; ++x) changed |= relax(all, x, y);
        for (int64_t y = h - 1; y >= 0; --y)
          for (int64_t x = w - 1; x >= 0; --x) changed |= relax(all, x, y);
      } else {
        for (int64_t x = 0; x < w; ++x)
          for (int64_t y = 0; y < h; ++y) changed |= relax(all, x, y);
        for (int64_t x = w - 1; x >= 0; --x)
          for (int64_t y = h - 1; y >= 0; --y) changed |= relax(all, x, y);
      }
      if (!changed) break;
    }
    return;
  }

  ZeroRunTable<V> table;
  buildZeroRunTable<Out>(table, a, kFar);
  const RowKernels<Out>& k = rowKernels<Out>();
  const uint8_t* s0 = P.s(0);
  Out* d0 = P.d(0);
  d0[0] = s0[0] == 0 ? Out(0) : A::store(kFar);

  if (!general) {
    // Regular class: two raster passes with the classic half masks.
    Window<V> fw, bw;
    const struct {
      int dx, dy;
      V wt;
    } half[8] = {{-1, 0, a}, {0, -1, a}, {-1, -1, bp}, {1, -1, bp},
                 {-2, -1, c}, {2, -1, c}, {-1, -2, c}, {1, -2, c}};
    for (const auto& t : half) {
      fw.add(t.dx, t.dy, t.wt);
      bw.add(-t.dx, -t.dy, t.wt);
    }
    for (int64_t x = 1; x < w; ++x) d0[x] = s0[x] == 0 ? Out(0) : A::store(A::add(A::load(d0[x - 1]), a));
    for (int64_t y = 1; y < h; ++y) {
      const uint8_t* s = P.s(y);
      Out* d = P.d(y);
      if (y >= 2 && w >= 5) {
        k.forward5x5(s, P.d(y - 2), P.d(y - 1), d, w, a, bp, c, table);
        continue;
      }
      for (int64_t x = 0; x < w; ++x)
        d[x] = s[x] == 0 ? Out(0) : A::store(windowMin(P, fw, x, y, kFar));
    }
    {
      Out* d = P.d(h - 1);
      for (int64_t x = w - 2; x >= 0; --x) d[x] = A::store(A::mn(A::load(d[x]), A::add(A::load(d[x + 1]), a)));
    }
    for (int64_t y = h - 2; y >= 0; --y) {
      if (y <= h - 3 && w >= 5) {
        k.backward5x5(P.d(y), P.d(y + 1), P.d(y + 2), w, a, bp, c);
        continue;
      }
      Out* d = P.d(y);
      for (int64_t x = w - 1; x >= 0; --x) d[x] = A::store(windowMin(P, bw, x, y, A::load(d[x])));
    }
    return;
  }

  // General class: derived weights of the 5x5 window.
  const V as = A::mn(a, A::mul3(c));
  const V bs = A::mn(bp, A::add(c, c));
  const V c20 = A::mn(A::add(c, c), A::mn(A::add(bs, bs), A::add(as, as)));
  const V c22 = A::mn(A::add(as, c), A::add(bs, bs));
  Window<V> fw, bw, all;
  const struct {
    int dx, dy;
    V wt;
    bool diag;
  } half[12] = {{-1, 0, as, false}, {-2, 0, c20, false}, {0, -1, as, false}, {-1, -1, bs, true},
                {1, -1, bs, true},  {-2, -1, c, false},  {2, -1, c, false},  {0, -2, c20, false},
                {-1, -2, c, false}, {1, -2, c, false},   {-2, -2, c22, false}, {2, -2, c22, false}};
  for (const auto& t : half) {
    fw.add(t.dx, t.dy, t.wt, t.diag);
    bw.add(-t.dx, -t.dy, t.wt, t.diag);
    all.add(t.dx, t.dy, t.wt, t.diag);
    all.add(-t.dx, -t.dy, t.wt, t.diag);
  }
  for (Window<V>* W : {&fw, &bw, &all}) {
    W->cornerRule = true;
    W->cornerDiagonal = bp;
  }

  // Forward pass over every row.
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* s = P.s(y);
    Out* d = P.d(y);
    const bool inside = y >= 2;
    for (int64_t x = (y == 0 ? 1 : 0); x < w; ++x) {
      if (s[x] == 0) {
        d[x] = 0;
        continue;
      }
      const V m = (inside && x >= 2 && x <= w - 3) ? windowMinInside(P, fw, x, y, kFar)
                                                   : windowMin(P, fw, x, y, kFar);
      d[x] = A::store(m);
    }
  }
  // Band relaxation of the last four rows, until an iteration lowers nothing.
  for (;;) {
    bool changed = false;
    auto relax = [&](int64_t x, int64_t y) {
      const V v = ld(x, y);
      const V m = windowMin(P, all, x, y, v);
      if (m < v) {
        P.d(y)[x] = A::store(m);
        changed = true;
      }
    };
    for (int64_t x = 0; x < w; ++x)
      for (int64_t y = h - 4; y < h; ++y) relax(x, y);
    for (int64_t x = w - 1; x >= 0; --x)
      for (int64_t y = h - 1; y >= h - 4; --y) relax(x, y);
    if (!changed) break;
  }
  // Backward pass over the rows above the band.
  for (int64_t y = h - 5; y >= 0; --y) {
    Out* d = P.d(y);
    for (int64_t x = w - 1; x >= 0; --x) {
      const V v = A::load(d[x]);
      const V m = (y >= 1 && x >= 2 && x <= w - 3) ? windowMinInside(P, bw, x, y, v)
                                                  : windowMin(P, bw, x, y, v);
      d[x] = A::store(m);
    }
  }
}

}  // namespace oxv::distance

namespace oxv::distance {

// The transform of one call whose arguments have passed the checks: weights
// w[0..2] (a, b, c) as the caller gave them, capped for the integer outputs.
template <class Out>
void chamferTransform(int mask, const Plane<Out>& P, const typename Arith<Out>::V* w) {
  if (mask == 3)
    chamfer3x3<Out>(P, w[0], w[1]);
  else
    chamfer5x5<Out>(P, w[0], w[1], w[2]);
}

}  // namespace oxv::distance
