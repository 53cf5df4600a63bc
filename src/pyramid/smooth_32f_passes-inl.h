// Pyramids: the 32f one-channel row passes, written once over an operation
// set `O` (smooth_32f.h): ScalarOps for the plain passes (smooth_32f.cpp),
// Highway vectors for the vector passes (smooth_32f_simd.cpp).
//
// Included inside a namespace of its own, once per instruction set (no
// include guard), after pyramid/smooth_32f.h and pyramid/smooth_frame.h.

// The plain operation set.
struct ScalarOps {
  using V = float;
  static constexpr int64_t kLanes = 1;
  static float mul(float a, float b) { return a * b; }
  static float add(float a, float b) { return a + b; }
  static float fma(float a, float b, float c) { return std::fma(a, b, c); }
  static float set(float v) { return v; }
  static float load(const float* p) { return *p; }
  static float loadEven(const float* p) { return *p; }
  static void loadPair(const float* p, float& even, float& odd) {
    even = p[0];
    odd = p[1];
  }
  static void store(float v, float* p) { *p = v; }
  // No block-ordered loads (evenOuterBlocks runs with vectors only).
  static constexpr bool kBlockOrder = false;
};

// Where a run of lanes reads and writes: the full row (lane l is column
// j + l) or the compact even columns (lane l is column 2 (j + l)).
struct FullColumns {
  static constexpr int64_t kStride = 1;
  template <class O>
  static typename O::V sample(const float* x, int64_t j, int64_t off) {
    return O::load(x + j + off);
  }
  // Samples at offsets off and off + 1.
  template <class O, class V>
  static void samplePair(const float* x, int64_t j, int64_t off, V& a, V& b) {
    a = O::load(x + j + off);
    b = O::load(x + j + off + 1);
  }
  // The last float a vector of L lanes at j reads with offsets up to maxOff.
  static int64_t lastRead(int64_t j, int64_t L, int64_t maxOff) { return j + L - 1 + maxOff; }
  static int64_t firstIndex(int64_t c) { return c; }  // first index at or after column c
};
struct EvenColumns {
  static constexpr int64_t kStride = 2;
  template <class O>
  static typename O::V sample(const float* x, int64_t j, int64_t off) {
    return O::loadEven(x + 2 * j + off);
  }
  template <class O, class V>
  static void samplePair(const float* x, int64_t j, int64_t off, V& a, V& b) {
    O::loadPair(x + 2 * j + off, a, b);
  }
  // An even-lane load of L lanes reads 2L floats.
  static int64_t lastRead(int64_t j, int64_t L, int64_t maxOff) {
    return L == 1 ? 2 * j + maxOff : 2 * (j + L) - 1 + maxOff;
  }
  static int64_t firstIndex(int64_t c) { return (c + 1) >> 1; }
};

// Indices [Cols::firstIndex(c0), Cols::firstIndex(c1)) of the columns
// c0 .. c1 - 1, vectors where the reads stay at or below `lastOk` (offsets
// up to maxOff), one lane at a time elsewhere.  fn(Ops, index) -> Ops::V.
template <class O, class Cols, class Fn>
inline void runColumns(int64_t c0, int64_t c1, int64_t maxOff, int64_t lastOk, float* out, Fn&& fn) {
  int64_t j = Cols::firstIndex(c0);
  const int64_t j1 = Cols::firstIndex(c1);
  if constexpr (O::kLanes > 1) {
    for (; j + 2 * O::kLanes <= j1 && Cols::lastRead(j, 2 * O::kLanes, maxOff) <= lastOk;
         j += 2 * O::kLanes) {
      const auto a = fn(O{}, j), b = fn(O{}, j + O::kLanes);
      O::store(a, out + j);
      O::store(b, out + j + O::kLanes);
    }
    for (; j + O::kLanes <= j1 && Cols::lastRead(j, O::kLanes, maxOff) <= lastOk; j += O::kLanes)
      O::store(fn(O{}, j), out + j);
  }
  for (; j < j1; ++j) ScalarOps::store(fn(ScalarOps{}, j), out + j);
}

// N vectors of an operation set side by side (lane l of vector i is lane
// i L + l): the same operations on each, so that one evaluation keeps N
// independent chains in flight.
template <class O, int N>
struct MultiOps {
  struct V {
    typename O::V v[N];
  };
  static constexpr int64_t kLanes = N * O::kLanes;
  template <class Fn>
  static V each(Fn&& fn) {
    V r;
    for (int i = 0; i < N; ++i) r.v[i] = fn(i);
    return r;
  }
  static V mul(V a, V b) { return each([&](int i) { return O::mul(a.v[i], b.v[i]); }); }
  static V add(V a, V b) { return each([&](int i) { return O::add(a.v[i], b.v[i]); }); }
  static V fma(V a, V b, V c) { return each([&](int i) { return O::fma(a.v[i], b.v[i], c.v[i]); }); }
  static V set(float x) { return each([&](int) { return O::set(x); }); }
  static V load(const float* p) { return each([&](int i) { return O::load(p + i * O::kLanes); }); }
  static void store(V a, float* p) {
    for (int i = 0; i < N; ++i) O::store(a.v[i], p + i * O::kLanes);
  }
};

// ---- evaluations -------------------------------------------------------------------------
namespace forms {

template <class O, class V>
V p1(V a, V b, V d, V t0, V t1, V t2) {
  return O::fma(t2, d, O::fma(t1, b, O::mul(t0, a)));
}
template <class O, class V>
V p2(V a, V b, V d, V t0, V t1, V t2) {
  return O::fma(t2, d, O::fma(t0, a, O::mul(t1, b)));
}
template <class O, class V>
V f1(V a, V b, V d, V c, V s) {
  return O::fma(s, O::add(a, d), O::mul(c, b));
}
template <class O, class V>
V f2(V a, V b, V d, V c, V s) {
  return O::fma(c, b, O::mul(s, O::add(a, d)));
}

// Five taps, samples m2 .. p2 at x - 2 .. x + 2.
template <class O, class V>
V outerFirst(V m2, V m1, V c0, V p1, V p2, V t0, V t1, V t2) {
  V acc = O::mul(t0, m2);
  acc = O::fma(t1, m1, acc);
  acc = O::fma(t2, c0, acc);
  acc = O::fma(t1, p1, acc);
  return O::fma(t0, p2, acc);
}
template <class O, class V>
V innerFirst(V m2, V m1, V c0, V p1, V p2, V t0, V t1, V t2) {
  V acc = O::mul(t1, m1);
  acc = O::fma(t0, m2, acc);
  acc = O::fma(t2, c0, acc);
  acc = O::fma(t1, p1, acc);
  return O::fma(t0, p2, acc);
}
template <class O, class V>
V folded(V m2, V m1, V c0, V p1, V p2, V t0, V t1, V t2) {
  const V u = O::add(m1, p1), v = O::add(m2, p2);
  return O::fma(t0, v, O::add(O::mul(t2, c0), O::mul(t1, u)));
}
template <class O, class V>
V fusedFolded(V m2, V m1, V c0, V p1, V p2, V t0, V t1, V t2) {
  const V u = O::add(m1, p1), v = O::add(m2, p2);
  return O::fma(t0, v, O::fma(t1, u, O::mul(t2, c0)));
}
template <class O, class V>
V paired5(V f0, V f1, V f2, V f3, V f4, V t0, V t1, V t2) {
  return O::fma(t0, O::add(f0, f4), O::fma(t2, f2, O::mul(t1, O::add(f1, f3))));
}
template <class O, class V>
V split5(V f0, V f1, V f2, V f3, V f4, V t0, V t1, V t2) {
  return O::fma(t0, f4, O::add(O::fma(t0, f0, O::mul(t1, f1)), O::fma(t2, f2, O::mul(t1, f3))));
}

// Any size: w(t) the sample of tap t (t = 0 .. k - 1), kt(t) its tap.
template <class O, class Win, class Tap>
typename O::V blockForm(int32_t k, Win&& w, Tap&& kt) {
  using V = typename O::V;
  V acc = O::set(0.0f);
  const int32_t G = (k - 1) / 6;
  for (int32_t u = 0; u < 6 * G; u += 6) {
    const V P = O::fma(kt(u), w(u), O::mul(kt(u + 1), w(u + 1)));
    const V Q = O::fma(kt(u + 2), w(u + 2), O::mul(kt(u + 3), w(u + 3)));
    const V S = O::fma(kt(u + 4), w(u + 4), O::mul(kt(u + 5), w(u + 5)));
    acc = O::add(O::add(Q, P), O::add(acc, S));
  }
  for (int32_t t = 6 * G; t < k; ++t) acc = O::fma(kt(t), w(t), acc);
  return acc;
}
template <class O, class Win, class Tap>
typename O::V oneColumnForm(int32_t k, Win&& w, Tap&& kt) {
  using V = typename O::V;
  V acc = O::set(0.0f);
  const int32_t G3 = (k - 1) / 3;
  for (int32_t u = 0; u < 3 * G3; u += 3)
    acc = O::add(O::fma(kt(u), w(u), O::mul(kt(u + 1), w(u + 1))),
                 O::add(acc, O::mul(kt(u + 2), w(u + 2))));
  for (int32_t t = 3 * G3; t < k; ++t) acc = O::fma(kt(t), w(t), acc);
  return acc;
}
template <class O, class Rows, class Tap>
typename O::V chain(int32_t k, Rows&& f, Tap&& kt) {
  typename O::V acc = O::mul(kt(0), f(0));
  for (int32_t t = 1; t < k; ++t) acc = O::fma(kt(t), f(t), acc);
  return acc;
}

}  // namespace forms

// ---- scalar pieces -------------------------------------------------------------------------
namespace plain32f {

// A non-finite sample in a lane of zero weight or tap counts as +0.
inline float zeroLane(float product) { return std::isnan(product) ? 0.0f : product; }

// The four end columns of a 5-tap row (taps from the centre-first table).
inline float end5Column0(const float* s, const Taps32f& t) {
  const float L0 = (s[0] * 1.0f) * t.h(0), L1 = (s[1] * 2.0f) * t.h(1),
              L2 = (s[2] * 2.0f) * t.h(2), L3 = zeroLane((s[3] * 1.0f) * 0.0f);
  return (L0 + L2) + (L1 + L3);
}
inline float end5Column1(const float* s, const Taps32f& t) {
  const float L0 = zeroLane((s[0] + 0.0f) * 0.0f), L1 = (s[1] + 0.0f) * t.h(0),
              L2 = (s[2] + s[0]) * t.h(1), L3 = (s[3] + s[1]) * t.h(2);
  return (L0 + L2) + (L1 + L3);
}
// s points at column w - 4.
inline float end5ColumnBeforeLast(const float* s, const Taps32f& t) {
  const float L0 = (s[0] + s[2]) * t.h(2), L1 = (s[1] + s[3]) * t.h(1),
              L2 = (s[2] + 0.0f) * t.h(0), L3 = zeroLane((s[3] + 0.0f) * 0.0f);
  return (L0 + L2) + (L1 + L3);
}
inline float end5ColumnLast(const float* s, const Taps32f& t) {
  const float L0 = zeroLane((s[0] * 0.0f) * 0.0f), L1 = (s[1] * 2.0f) * t.h(2),
              L2 = (s[2] * 2.0f) * t.h(1), L3 = (s[3] * 1.0f) * t.h(0);
  return (L0 + L2) + (L1 + L3);
}

// The fixed tree over sixteen lanes.
inline float tree16(const float* z) {
  return (((z[0] + z[8]) + (z[4] + z[12])) + ((z[2] + z[10]) + (z[6] + z[14]))) +
         (((z[1] + z[9]) + (z[5] + z[13])) + ((z[3] + z[11]) + (z[7] + z[15])));
}

// The folded form at position p of an edge row.
inline float foldedAt(const float* e, int64_t p, const Taps32f& t) {
  const int32_t r = t.r;
  float acc = t.h(0) * e[p];
  const int32_t B = r / 16;
  if (B >= 1) {
    float L[16] = {};
    for (int32_t b = 0; b < B; ++b)
      for (int32_t l = 0; l < 16; ++l) {
        const int32_t q = 16 * b + l + 1;
        L[l] = std::fma(e[p + q] + e[p - q], t.h(q), L[l]);
      }
    acc = acc + tree16(L);
  }
  const int32_t q = r - 16 * B, u = 16 * B;
  if (q >= 5) {
    float P[16] = {};
    for (int32_t l = 0; l < q; ++l)
      P[l] = (e[p + u + 1 + l] + e[p - u - 1 - l]) * t.h(u + 1 + l);
    acc = acc + tree16(P);
  } else {
    for (int32_t s = u + 1; s <= r; ++s) acc = std::fma(e[p + s] + e[p - s], t.h(s), acc);
  }
  return acc;
}

// Fills the edge rows of a row (3r floats each).
inline void fillEdgeRows(const float* x, int64_t w, int32_t r, float* left, float* right) {
  for (int64_t i = 0; i < 3 * int64_t{r}; ++i) {
    const int64_t cl = i - r;
    left[i] = x[cl < 0 ? -cl : cl];
    const int64_t cr = w - 2 * r + i;
    right[i] = x[cr > w - 1 ? 2 * (w - 1) - cr : cr];
  }
}

}  // namespace plain32f

// ---- row passes ----------------------------------------------------------------------------
// A horizontal pass writes one filtered value per column of the layout
// (compact: the even columns) of a row x of w floats; a vertical pass one
// output value per column from the k filtered rows f[0 .. k - 1].
template <class O, class Cols>
void horizontal3Row(const float* x, float* h, int64_t w, const Taps32f& t) {
  using S = ScalarOps;
  const float c = t.h(0), s = t.h(1), t0 = t.kt(0), t1 = t.kt(1), t2 = t.kt(2);
  // The end columns (mirrored neighbour).
  h[0] = w <= 21 ? forms::f1<S>(x[1], x[0], x[1], c, s) : forms::f2<S>(x[1], x[0], x[1], c, s);
  if ((w - 1) % Cols::kStride == 0)
    h[(w - 1) / Cols::kStride] = forms::f1<S>(x[w - 2], x[w - 1], x[w - 2], c, s);
  // Compact rows in vectors of eight: a vector holds two blocks of the
  // plain form (four even columns each), P1 or P2 by halves.
  constexpr bool kHalves = Cols::kStride == 2 && O::kLanes == 8;
  int64_t plainDone = 0;  // full column up to which the plain form is written
  if constexpr (kHalves) {
    if (w >= 22) {
      const int64_t n = (w - 6) / 8, lim = 4 * ((n - 1) / 4);
      auto isP2 = [&](int64_t q) { return q < lim && q % 4 != 0; };
      const auto T0 = O::set(t0), T1 = O::set(t1), T2 = O::set(t2);
      int64_t j = 2;
      for (; j + 8 <= 4 * n + 2 && Cols::lastRead(j, 8, 1) <= w - 1; j += 8) {
        typename O::V a, b;
        Cols::template samplePair<O>(x, j, -1, a, b);
        const auto d = Cols::template sample<O>(x, j, 1);
        const int64_t q = (j - 2) / 4;
        const bool lo = isP2(q), hi = isP2(q + 1);
        const auto P1 = forms::p1<O>(a, b, d, T0, T1, T2), P2 = forms::p2<O>(a, b, d, T0, T1, T2);
        O::store(lo == hi ? (lo ? P2 : P1) : lo ? O::lowerUpper(P2, P1) : O::lowerUpper(P1, P2), h + j);
      }
      plainDone = 2 * j;
    }
  }
  spans3Horizontal(w, [&](int64_t c0, int64_t c1, Form32f form) {
    if (kHalves && (form == Form32f::kP1 || form == Form32f::kP2)) c0 = c0 > plainDone ? c0 : plainDone;
    if (c0 >= c1) return;
    runColumns<O, Cols>(c0, c1, 1, w - 1, h, [=](auto ops, int64_t j) {
      using Q = decltype(ops);
      typename Q::V a, b;
      Cols::template samplePair<Q>(x, j, -1, a, b);
      const auto d = Cols::template sample<Q>(x, j, 1);
      switch (form) {
        case Form32f::kP1: return forms::p1<Q>(a, b, d, Q::set(t0), Q::set(t1), Q::set(t2));
        case Form32f::kP2: return forms::p2<Q>(a, b, d, Q::set(t0), Q::set(t1), Q::set(t2));
        case Form32f::kF2: return forms::f2<Q>(a, b, d, Q::set(c), Q::set(s));
        default: return forms::f1<Q>(a, b, d, Q::set(c), Q::set(s));
      }
    });
  }, plainDone);
}

// Requests floats c .. c + n - 1 of row `next` (null: none) from the cache.
inline void aheadColumns(const float* next, int64_t c, int64_t n) {
  if (next != nullptr) SourceRows::ahead(next + c, 4 * n);
}

// The outer-first form of a 5-tap compact row over the full columns
// c0 .. c1 - 1, in chunks whose source columns split once into their even
// and odd columns (one de-interleaving load per 8 outputs instead of three;
// compact index j reads columns 2 j - 2 .. 2 j + 2), where the vectors
// runColumns would run stay inside the row.  Returns the full column where
// it stopped (the caller runs the rest).  The same columns of `next` are
// requested from the cache chunk by chunk.
template <class O>
int64_t evenOuterSplit(const float* x, float* h, int64_t w, int64_t c0, int64_t c1, const Taps32f& t,
                       const float* next) {
  constexpr int64_t kChunk = 256, L = O::kLanes;
  int64_t j = EvenColumns::firstIndex(c0);
  const int64_t j1 = EvenColumns::firstIndex(c1);
  if (j < 1) return c0;
  // The last vector at q reads up to column 2 (q + L) + 1 in runColumns.
  const int64_t jLimit = (w - 2 - 2 * L) / 2 + L < j1 ? (w - 2 - 2 * L) / 2 + L : j1;
  const auto a = O::set(t.kt(0)), b = O::set(t.kt(1)), d = O::set(t.kt(2));
  float even[kChunk + 2 * L], odd[kChunk + 2 * L];
  while (j + L <= jLimit) {
    const int64_t left = (jLimit - j) / L * L;
    const int64_t n = left < kChunk ? left : kChunk;
    // even[i], odd[i]: columns 2 (j - 1 + i) and 2 (j - 1 + i) + 1, i = 0 .. n + 1.
    const float* s = x + 2 * (j - 1);
    aheadColumns(next, 2 * (j - 1), 2 * (n + 2));
    int64_t i = 0;
    for (; i + L <= n + 2 && 2 * (j - 1 + i + L) <= w; i += L) {
      typename O::V e, o;
      O::loadPair(s + 2 * i, e, o);
      O::store(e, even + i);
      O::store(o, odd + i);
    }
    for (; i < n + 2; ++i) {
      even[i] = s[2 * i];
      odd[i] = s[2 * i + 1];
    }
    for (int64_t q = 0; q < n; q += L)
      O::store(forms::outerFirst<O>(O::load(even + q), O::load(odd + q), O::load(even + q + 1),
                                    O::load(odd + q + 1), O::load(even + q + 2), a, b, d),
               h + j + q);
    j += n;
  }
  return 2 * j;
}

// The outer-first form of a 5-tap compact row over the full columns
// c0 .. c1 - 1, two vectors a step, from samples de-interleaved within each
// 128-bit block only (O::loadPairBlocks, O::loadEvenBlocks): every sample
// vector holds its outputs in the same lane order, so each lane takes the
// chain of its own column as in runColumns, and one O::fromBlocks per
// vector puts the results in column order (no lane-crossing shuffle per
// sample).  Runs where the vectors runColumns would run stay inside the row
// (a vector at compact index j reads columns 2 j - 2 .. 2 j + 17); returns
// the full column where it stopped (the caller runs the rest).
template <class O>
int64_t evenOuterBlocks(const float* x, float* h, int64_t w, int64_t c0, int64_t c1, const Taps32f& t) {
  constexpr int64_t L = O::kLanes;
  int64_t j = EvenColumns::firstIndex(c0);
  const int64_t j1 = EvenColumns::firstIndex(c1);
  if (j < 1) return c0;
  const auto a = O::set(t.kt(0)), b = O::set(t.kt(1)), d = O::set(t.kt(2));
  auto one = [&](int64_t q) {
    typename O::V m2, m1, c, p1;
    O::loadPairBlocks(x + 2 * q - 2, m2, m1);
    O::loadPairBlocks(x + 2 * q, c, p1);
    const auto p2 = O::loadEvenBlocks(x + 2 * q + 2);
    return O::fromBlocks(forms::outerFirst<O>(m2, m1, c, p1, p2, a, b, d));
  };
  for (; j + 2 * L <= j1 && EvenColumns::lastRead(j, 2 * L, 2) <= w - 1; j += 2 * L) {
    const auto u = one(j), v = one(j + L);
    O::store(u, h + j);
    O::store(v, h + j + L);
  }
  return 2 * j;
}

// kSplit: the outer-first span through evenOuterSplit (the form whose
// chunks request `next`; in the cache the three-load form measured faster
// at 640x480).
template <class O, class Cols, bool kSplit = false>
void horizontal5Row(const float* x, float* h, int64_t w, const Taps32f& t, const float* next = nullptr) {
  const float t0 = t.kt(0), t1 = t.kt(1), t2 = t.kt(2);
  h[0] = plain32f::end5Column0(x, t);
  if (Cols::kStride == 1) h[1] = plain32f::end5Column1(x, t);
  if ((w - 2) % Cols::kStride == 0)
    h[(w - 2) / Cols::kStride] = plain32f::end5ColumnBeforeLast(x + w - 4, t);
  if ((w - 1) % Cols::kStride == 0) h[(w - 1) / Cols::kStride] = plain32f::end5ColumnLast(x + w - 4, t);
  spans5Horizontal(w, [&](int64_t c0, int64_t c1, Form32f form) {
    if constexpr (kSplit && Cols::kStride == 2 && O::kLanes > 1) {
      if (form == Form32f::kOuter) c0 = evenOuterSplit<O>(x, h, w, c0, c1, t, next);
    } else if constexpr (Cols::kStride == 2 && O::kBlockOrder) {
      if (form == Form32f::kOuter) c0 = evenOuterBlocks<O>(x, h, w, c0, c1, t);
    }
    runColumns<O, Cols>(c0, c1, 2, w - 1, h, [=](auto ops, int64_t j) {
      using Q = decltype(ops);
      typename Q::V m2, m1, c, p1;
      Cols::template samplePair<Q>(x, j, -2, m2, m1);
      Cols::template samplePair<Q>(x, j, 0, c, p1);
      const auto p2 = Cols::template sample<Q>(x, j, 2);
      const auto a = Q::set(t0), b = Q::set(t1), d = Q::set(t2);
      switch (form) {
        case Form32f::kOuter: return forms::outerFirst<Q>(m2, m1, c, p1, p2, a, b, d);
        case Form32f::kInner: return forms::innerFirst<Q>(m2, m1, c, p1, p2, a, b, d);
        case Form32f::kFused: return forms::fusedFolded<Q>(m2, m1, c, p1, p2, a, b, d);
        default: return forms::folded<Q>(m2, m1, c, p1, p2, a, b, d);
      }
    });
  });
}

// The block form of an any-size compact row from compact index (r + 1) / 2
// on, in chunks: the source columns a chunk reads split once into their
// even and odd columns, so that every tap reads one plain vector (the
// sample of tap u at compact index j is column 2 j - r + u).  Returns the
// full column where it stopped (the caller runs the rest); taps reaching
// further than kMaxR columns are left to the caller.
template <class O>
int64_t evenBlockSplit(const float* x, float* h, int64_t w, const Taps32f& t, int64_t blockEnd,
                       const float* next) {
  constexpr int64_t kChunk = 256, kMaxR = 64;
  using M = MultiOps<O, 4>;
  const int32_t r = t.r;
  int64_t j = (r + 1) / 2;
  if (r > kMaxR) return 2 * j;
  const int64_t jLimit = EvenColumns::firstIndex(blockEnd);
  float even[kChunk + kMaxR], odd[kChunk + kMaxR];
  auto kt = [&](int32_t u) { return M::set(t.kt(u)); };
  while (j + M::kLanes <= jLimit) {
    const int64_t left = (jLimit - j) / M::kLanes * M::kLanes;
    const int64_t n = left < kChunk ? left : kChunk;
    // Columns base .. base + 2 (n - 1 + r), all inside the row.
    const int64_t base = 2 * j - r, ne = n + r;
    const float* s = x + base;
    aheadColumns(next, base, 2 * ne);
    int64_t i = 0;
    for (; i + O::kLanes <= ne && base + 2 * (i + O::kLanes) <= w; i += O::kLanes) {
      typename O::V e, o;
      O::loadPair(s + 2 * i, e, o);
      O::store(e, even + i);
      O::store(o, odd + i);
    }
    for (; i < ne; ++i) {
      even[i] = s[2 * i];
      if (i + 1 < ne) odd[i] = s[2 * i + 1];
    }
    for (int64_t q = 0; q < n; q += M::kLanes) {
      auto win = [&](int32_t u) { return M::load(((u & 1) != 0 ? odd : even) + q + (u >> 1)); };
      M::store(forms::blockForm<M>(t.k, win, kt), h + j + q);
    }
    j += n;
  }
  return 2 * j;
}

// left, right: the row's edge rows (filled by the caller).
template <class O, class Cols>
void horizontalAnyRow(const float* x, const float* left, const float* right, float* h, int64_t w,
                      const Taps32f& t, const float* next) {
  const int32_t r = t.r, k = t.k;
  for (int64_t c = 0; c < r; c += Cols::kStride) h[c / Cols::kStride] = plain32f::foldedAt(left, c + r, t);
  for (int64_t c = Cols::firstIndex(w - r) * Cols::kStride; c < w; c += Cols::kStride)
    h[c / Cols::kStride] = plain32f::foldedAt(right, c - (w - r) + r, t);
  const AnyInterior in = anyInterior(w, r);
  auto interior = [&](int64_t c0, int64_t c1, bool block) {
    runColumns<O, Cols>(c0, c1, r, w - 1, h, [&](auto ops, int64_t j) {
      using Q = decltype(ops);
      auto win = [&](int32_t u) { return Cols::template sample<Q>(x, j, u - r); };
      auto kt = [&](int32_t u) { return Q::set(t.kt(u)); };
      return block ? forms::blockForm<Q>(k, win, kt) : forms::oneColumnForm<Q>(k, win, kt);
    });
  };
  // The one-column form runs one column at a time.
  int64_t from = r;
  if constexpr (Cols::kStride == 2 && O::kLanes > 1) from = evenBlockSplit<O>(x, h, w, t, in.blockEnd, next);
  interior(from, in.blockEnd, true);
  runColumns<ScalarOps, Cols>(in.oneStart, w - r, r, w - 1, h, [&](auto, int64_t j) {
    auto win = [&](int32_t u) { return Cols::template sample<ScalarOps>(x, j, u - r); };
    auto kt = [&](int32_t u) { return t.kt(u); };
    return forms::oneColumnForm<ScalarOps>(k, win, kt);
  });
}

// Vertical passes: n values of each row (compact rows: n = its length), the
// classes by full-row column (Cols).
template <class O, class Cols>
void vertical3Row(const float* const* f, float* o, int64_t w, const Taps32f& t) {
  const float t0 = t.kt(0), t1 = t.kt(1), t2 = t.kt(2);
  const float *f0 = f[0], *f1 = f[1], *f2 = f[2];
  auto run = [&](int64_t c0, int64_t c1, Form32f form) {
    runColumns<O, Cols>(c0, c1, 0, INT64_MAX, o, [=](auto ops, int64_t j) {
      using Q = decltype(ops);
      const auto a = Q::load(f0 + j), b = Q::load(f1 + j), d = Q::load(f2 + j);
      return form == Form32f::kP1 ? forms::p1<Q>(a, b, d, Q::set(t0), Q::set(t1), Q::set(t2))
                                  : forms::p2<Q>(a, b, d, Q::set(t0), Q::set(t1), Q::set(t2));
    });
  };
  if constexpr (std::is_same_v<Cols, EvenColumns> && O::kLanes == 8) {
    // Compact rows: each 16-column block of the mixed range is one vector,
    // P1 in its lower half, P2 in its upper half.
    const int64_t B = w / 16, B8 = 8 * (B / 8);
    run(0, 16 * B8, Form32f::kP2);
    const auto T0 = O::set(t0), T1 = O::set(t1), T2 = O::set(t2);
    for (int64_t b = B8; b < B; ++b) {
      const int64_t j = 8 * b;
      const auto a = O::load(f[0] + j), bb = O::load(f[1] + j), d = O::load(f[2] + j);
      O::store(O::lowerUpper(forms::p1<O>(a, bb, d, T0, T1, T2), forms::p2<O>(a, bb, d, T0, T1, T2)), o + j);
    }
    run(16 * B, w, Form32f::kP2);
  } else {
    spans3Vertical(w, run);
  }
}

template <class O, class Cols>
void vertical5Row(const float* const* f, float* o, int64_t w, const Taps32f& t) {
  const float t0 = t.kt(0), t1 = t.kt(1), t2 = t.kt(2);
  const float *f0 = f[0], *f1 = f[1], *f2 = f[2], *f3 = f[3], *f4 = f[4];
  spans5Vertical(w, [&](int64_t c0, int64_t c1, Form32f form) {
    runColumns<O, Cols>(c0, c1, 0, INT64_MAX, o, [=](auto ops, int64_t j) {
      using Q = decltype(ops);
      const auto a = Q::load(f0 + j), b = Q::load(f1 + j), c = Q::load(f2 + j),
                 d = Q::load(f3 + j), e = Q::load(f4 + j);
      return form == Form32f::kPaired
                 ? forms::paired5<Q>(a, b, c, d, e, Q::set(t0), Q::set(t1), Q::set(t2))
                 : forms::split5<Q>(a, b, c, d, e, Q::set(t0), Q::set(t1), Q::set(t2));
    });
  });
}

template <class O, class Cols>
void verticalAnyRow(const float* const* f, float* o, int64_t w, const Taps32f& t) {
  int64_t j0 = 0;
  if constexpr (O::kLanes > 1) {
    // Four vectors at a time: four chains in flight.
    using M = MultiOps<O, 4>;
    const int64_t n = Cols::firstIndex(w);
    for (; j0 + M::kLanes <= n; j0 += M::kLanes)
      M::store(forms::chain<M>(t.k, [&](int32_t u) { return M::load(f[u] + j0); },
                               [&](int32_t u) { return M::set(t.kt(u)); }),
               o + j0);
  }
  runColumns<O, Cols>(Cols::kStride * j0, w, 0, INT64_MAX, o, [&](auto ops, int64_t j) {
    using Q = decltype(ops);
    return forms::chain<Q>(t.k, [&](int32_t u) { return Q::load(f[u] + j); },
                           [&](int32_t u) { return Q::set(t.kt(u)); });
  });
}

template <class O, class Cols>
void horizontalRowOf3(const float* x, const float*, const float*, float* h, int64_t w, const Taps32f& t) {
  horizontal3Row<O, Cols>(x, h, w, t);
}
template <class O, class Cols>
void horizontalRowOf5(const float* x, const float*, const float*, float* h, int64_t w, const Taps32f& t) {
  horizontal5Row<O, Cols>(x, h, w, t);
}
template <class O, class Cols>
void horizontalRowOfAny(const float* x, const float* left, const float* right, float* h, int64_t w,
                        const Taps32f& t) {
  horizontalAnyRow<O, Cols>(x, left, right, h, w, t, nullptr);
}
template <class O>
void horizontalAheadOf5(const float* x, const float*, const float*, const float* next, float* h, int64_t w,
                        const Taps32f& t) {
  horizontal5Row<O, EvenColumns, true>(x, h, w, t, next);
}
template <class O>
void horizontalAheadOfAny(const float* x, const float* left, const float* right, const float* next, float* h,
                          int64_t w, const Taps32f& t) {
  horizontalAnyRow<O, EvenColumns>(x, left, right, h, w, t, next);
}

template <class O>
constexpr Smooth32fRowPasses rowPasses32f() {
  return Smooth32fRowPasses{
      {&horizontalRowOf3<O, FullColumns>, &horizontalRowOf5<O, FullColumns>,
       &horizontalRowOfAny<O, FullColumns>},
      {&vertical3Row<O, FullColumns>, &vertical5Row<O, FullColumns>, &verticalAnyRow<O, FullColumns>},
      {&horizontalRowOf3<O, EvenColumns>, &horizontalRowOf5<O, EvenColumns>,
       &horizontalRowOfAny<O, EvenColumns>},
      {&vertical3Row<O, EvenColumns>, &vertical5Row<O, EvenColumns>, &verticalAnyRow<O, EvenColumns>},
      {nullptr, O::kLanes > 1 ? &horizontalAheadOf5<O> : nullptr,
       O::kLanes > 1 ? &horizontalAheadOfAny<O> : nullptr}};
}

