// The 32f summation orders and the row driver, written once over an
// arithmetic policy so that the plain and the vector code share them.
// Included, without a guard, inside the namespace of each code path (the
// vector file once per target).  A policy W provides:
//   using V;  V zero();  V tap(k) (the sample coefficient k weighs);
//   V coef(k);  static V mul(V, V), fma(V c, V x, V t) = c x + t, add(V, V).
// OXV_ROWS32F_UNROLL, where the includer defines it, stands before the loops
// over the taps (a code path whose windows need the taps fixed at compile
// time unrolls them whole).
#ifndef OXV_ROWS32F_UNROLL
#define OXV_ROWS32F_UNROLL
#endif
// GCC leaves the helpers of evalOrder out of line where the windows grow;
// clang inlines them by itself (and, forced, takes minutes over this file
// with the sanitizers).
#ifndef OXV_ROWS32F_HELPER
#if defined(__clang__)
#define OXV_ROWS32F_HELPER
#else
#define OXV_ROWS32F_HELPER __attribute__((always_inline))
#endif
#endif

template <class W>
inline typename W::V laneTree16(const typename W::V* a) {
  using V = typename W::V;
  V u[8], v[4];
  for (int i = 0; i < 8; ++i) u[i] = W::add(a[i], a[i + 8]);
  for (int i = 0; i < 4; ++i) v[i] = W::add(u[i], u[i + 4]);
  return W::add(W::add(v[0], v[2]), W::add(v[1], v[3]));
}

// One output (or one vector of outputs) in order O; kTaps > 0 fixes K.
template <Order32 O, int kTaps, class W>
__attribute__((always_inline)) inline typename W::V evalOrder(const W& w, int64_t taps) {
  using V = typename W::V;
  const int64_t K = kTaps > 0 ? kTaps : taps;
  auto p = [&](int64_t k) OXV_ROWS32F_HELPER { return W::mul(w.coef(k), w.tap(k)); };
  auto f = [&](int64_t k, V t) OXV_ROWS32F_HELPER { return W::fma(w.coef(k), w.tap(k), t); };
  auto chainFrom = [&](int64_t k0, V t) OXV_ROWS32F_HELPER {
    OXV_ROWS32F_UNROLL
    for (int64_t k = k0; k < K; ++k) t = f(k, t);
    return t;
  };
  if constexpr (O == Order32::ProductChain) {
    return chainFrom(1, p(0));
  } else if constexpr (O == Order32::MiddleFirst) {
    return chainFrom(2, f(0, p(1)));
  } else if constexpr (O == Order32::Split5) {
    const V q = f(4, f(0, p(1)));
    return W::add(f(2, p(3)), q);
  } else if constexpr (O == Order32::Quad5) {
    return f(4, W::add(W::add(p(0), p(2)), W::add(p(1), p(3))));
  } else if constexpr (O == Order32::Chain) {
    return chainFrom(0, w.zero());
  } else if constexpr (O == Order32::Pair) {
    V e = w.zero(), o = w.zero();
    const int64_t pairs = K / 2 * 2;
    OXV_ROWS32F_UNROLL
    for (int64_t k = 0; k < pairs; k += 2) {
      e = f(k, e);
      o = f(k + 1, o);
    }
    return chainFrom(pairs, W::add(e, o));
  } else if constexpr (O == Order32::BlockTree) {
    V a[8];
    for (int l = 0; l < 8; ++l) a[l] = w.zero();
    const int64_t whole = K / 8 * 8;
    for (int64_t m = 0; m < whole; m += 8)
      for (int l = 0; l < 8; ++l) a[l] = f(m + l, a[l]);
    const V t = W::add(W::add(W::add(a[0], a[4]), W::add(a[2], a[6])),
                       W::add(W::add(a[1], a[5]), W::add(a[3], a[7])));
    return chainFrom(whole, t);
  } else if constexpr (O == Order32::Groups5) {
    V t = w.zero();
    const int64_t groups = (K - 1) / 5;
    OXV_ROWS32F_UNROLL
    for (int64_t j = 0; j < 5 * groups; j += 5) t = W::add(f(j + 2, p(j + 3)), W::add(f(j + 4, t), f(j, p(j + 1))));
    return chainFrom(5 * groups, t);
  } else if constexpr (O == Order32::Groups6) {
    V t = w.zero();
    const int64_t groups = (K - 1) / 6;
    OXV_ROWS32F_UNROLL
    for (int64_t j = 0; j < 6 * groups; j += 6)
      t = W::add(W::add(f(j + 2, p(j + 3)), f(j, p(j + 1))), W::add(t, f(j + 4, p(j + 5))));
    return chainFrom(6 * groups, t);
  } else if constexpr (O == Order32::Groups3) {
    V t = w.zero();
    const int64_t groups = (K - 1) / 3;
    OXV_ROWS32F_UNROLL
    for (int64_t j = 0; j < 3 * groups; j += 3) t = W::add(f(j, p(j + 1)), W::add(t, p(j + 2)));
    return chainFrom(3 * groups, t);
  } else {
    static_assert(O == Order32::LaneTree8 || O == Order32::LaneTree7);
    constexpr int64_t q = O == Order32::LaneTree8 ? 8 : 7;
    const int64_t whole = K / 16 * 16, rest = K - whole;
    V t = w.zero();
    if (whole > 0) {
      V lane[16];
      for (int i = 0; i < 16; ++i) lane[i] = w.zero();
      for (int64_t g = 0; g < whole; g += 16)
        for (int i = 0; i < 16; ++i) lane[i] = f(g + i, lane[i]);
      t = laneTree16<W>(lane);
    }
    if (rest == 0) return t;
    if (rest < q) return chainFrom(whole, t);
    V prod[16];
    for (int i = 0; i < 16; ++i) prod[i] = i < rest ? p(whole + i) : w.zero();
    return W::add(t, laneTree16<W>(prod));
  }
}

// The plain policy: one output of one channel, taps `stride` floats apart.
struct ScalarWindow {
  using V = float;
  const float* win;
  int64_t stride;
  const float* table;
  V zero() const { return 0.0f; }
  V tap(int64_t k) const { return win[k * stride]; }
  V coef(int64_t k) const { return table[8 * k]; }
  static V mul(V a, V b) { return a * b; }
  static V fma(V c, V x, V t) { return std::fma(c, x, t); }
  static V add(V a, V b) { return a + b; }
};

template <int kTaps, class W>
inline typename W::V evalAt(Order32 o, const W& w, int64_t taps) {
  switch (o) {
    case Order32::ProductChain: return evalOrder<Order32::ProductChain, kTaps>(w, taps);
    case Order32::MiddleFirst: return evalOrder<Order32::MiddleFirst, kTaps>(w, taps);
    case Order32::Split5: return evalOrder<Order32::Split5, kTaps>(w, taps);
    case Order32::Quad5: return evalOrder<Order32::Quad5, kTaps>(w, taps);
    case Order32::Chain: return evalOrder<Order32::Chain, kTaps>(w, taps);
    case Order32::Pair: return evalOrder<Order32::Pair, kTaps>(w, taps);
    case Order32::BlockTree: return evalOrder<Order32::BlockTree, kTaps>(w, taps);
    case Order32::Groups5: return evalOrder<Order32::Groups5, kTaps>(w, taps);
    case Order32::Groups6: return evalOrder<Order32::Groups6, kTaps>(w, taps);
    case Order32::Groups3: return evalOrder<Order32::Groups3, kTaps>(w, taps);
    case Order32::LaneTree8: return evalOrder<Order32::LaneTree8, kTaps>(w, taps);
    case Order32::LaneTree7: break;
  }
  return evalOrder<Order32::LaneTree7, kTaps>(w, taps);
}

// `count` consecutive output elements from the windows at src + i, one by one.
inline void outputsOneByOne(Order32 o, const float* table, int64_t taps, const float* src, float* dst,
                            int64_t count, int64_t stride) {
  for (int64_t i = 0; i < count; ++i) dst[i] = evalAt<0>(o, ScalarWindow{src + i, stride, table}, taps);
}

// Every row: the edge row, then each segment of the plan.  `run` takes a
// segment's outputs: (order, first window, dst, element count, stride).
template <class Interior>
inline void runRows32f(const Rows32f& p, Interior interior) {
  const EdgeRowPlan plan(p.width, p.kernelSize, p.anchor);
  const BorderRule rule(p.width, p.kernelSize, p.anchor, p.borderType);
  const int64_t C = p.channels;
  for (int64_t y = 0; y < p.height; ++y) {
    const float* src = p.pSrc + y * p.srcStep;
    float* dst = p.ppDst[y];
    buildEdgeRow(src, C, plan, rule, p.constPixel, p.edge);
    // The windows of a segment's outputs start one pixel apart, in the
    // source row or in the edge row alike.
    for (int s = 0; s < p.plan.count; ++s) {
      const Segment32& g = p.plan.seg[s];
      const float* win = g.fromSource ? src + (g.x0 - p.anchor) * C : p.edge + plan.windowStart(g.x0) * C;
      interior(g.order, win, dst + g.x0 * C, (g.x1 - g.x0) * C, C);
    }
  }
}
