// Pyramids: the 32f three-channel horizontal passes, written once over an
// operation set `O` (smooth_32f.h).  A row is n = 3W floats, channel ch of
// pixel p at float 3p + ch; the neighbours of float j lie 3 and 6 floats
// away; the pixels beyond the ends are mirrored whole (float -3 + ch is
// float 3 + ch).  The vertical passes are the one-channel ones over n floats.
//
// Included inside a namespace of its own, once per instruction set (no
// include guard), after smooth_32f_passes-inl.h.

namespace c3 {

// The compact floats of the even pixels of a three-channel row: compact
// float 3i + ch is float 6i + ch.  firstIndex(c) is the first compact float
// at or after float c.
struct C3EvenPixels {
  static constexpr int64_t kStride = 2;
  static int64_t lastRead(int64_t j, int64_t L, int64_t maxOff) { return j + L - 1 + maxOff; }
  static int64_t firstIndex(int64_t c) {
    const int64_t p = c / 3;
    return p % 2 == 0 ? 3 * (p / 2) + c % 3 : 3 * ((p + 1) / 2);
  }
};

// The pixels of a row of W pixels apart: even pixels to e, odd ones to o.
inline void splitPixelsPlain(const float* x, int64_t p0, int64_t W, float* e, float* o) {
  for (int64_t p = p0; p < W; ++p) {
    float* to = (p % 2 == 0 ? e : o) + 3 * (p / 2);
    for (int64_t ch = 0; ch < 3; ++ch) to[ch] = x[3 * p + ch];
  }
}

// 3 taps, floats 3 .. n - 4 by rule; pixels 0 and W - 1 by the end rules.
template <class O>
void horizontal3Row(const float* x, const float*, const float*, float* h, int64_t W, const Taps32f& t) {
  using S = ScalarOps;
  const int64_t n = 3 * W;
  const float c = t.h(0), s = t.h(1);
  for (int64_t ch = 0; ch < 3; ++ch) {
    const float a = x[ch + 3];
    h[ch] = W <= 8 ? forms::f1<S>(a, x[ch], a, c, s) : forms::f2<S>(a, x[ch], a, c, s);
    const float e = x[n - 6 + ch];
    h[n - 3 + ch] = forms::f1<S>(e, x[n - 3 + ch], e, c, s);
  }
  auto run = [&](int64_t j0, int64_t j1, Form32f form) {
    runColumns<O, FullColumns>(j0, j1, 3, n - 1, h, [=](auto ops, int64_t j) {
      using Q = decltype(ops);
      const auto a = Q::load(x + j - 3), b = Q::load(x + j), d = Q::load(x + j + 3);
      const auto C = Q::set(c), Sd = Q::set(s);
      switch (form) {
        case Form32f::kP2: return forms::p2<Q>(a, b, d, Sd, C, Sd);
        case Form32f::kF2: return forms::f2<Q>(a, b, d, C, Sd);
        default: return forms::f1<Q>(a, b, d, C, Sd);
      }
    });
  };
  if (W <= 8) {
    run(3, n - 3, Form32f::kF1);
    return;
  }
  const int64_t N = (n - 10) / 12;
  run(3, 4, Form32f::kF2);
  run(4, 12 * N + 4, Form32f::kP2);
  run(12 * N + 4, n - 3, Form32f::kF1);
}

// 5 taps (c, s1, s2 centre first).  The float rules; m3 = x[j - 3] etc.
template <class O, class V>
V interior5(V m6, V m3, V x0, V p3, V p6, V c, V s1, V s2) {
  return O::fma(c, x0, O::fma(O::add(m6, p6), s2, O::mul(O::add(m3, p3), s1)));
}

inline float rule5(const float* x, int64_t j, int64_t n, bool narrow, float c, float s1, float s2) {
  auto X = [&](int64_t i) { return x[i]; };
  const auto ruleMinus8 = [&] {  // the rule of float n - 8 of a wide row
    return std::fma(X(j - 6) + X(j + 6), s2, c * X(j) + (X(j - 3) + X(j + 3)) * s1);
  };
  const auto ruleMinus7 = [&] {
    return std::fma(X(j - 6) + X(j + 6), s2, std::fma(c, X(j), (X(j - 3) + X(j + 3)) * s1));
  };
  if (j < 3) {
    if (narrow) return std::fma(std::fma(X(j + 3), s1, X(j + 6) * s2), 2.0f, c * X(j));
    return std::fma(c, X(j), std::fma(X(j + 3) + X(j + 3), s1, (X(j + 6) + X(j + 6)) * s2));
  }
  if (j < 6) {
    if (narrow) return std::fma(c, X(j), std::fma(X(j - 3) + X(j + 3), s1, (X(j) + X(j + 6)) * s2));
    return std::fma(X(j) + X(j + 6), s2, std::fma(c, X(j), (X(j - 3) + X(j + 3)) * s1));
  }
  if (j >= n - 3) return std::fma(std::fma(X(j - 3), s1, X(j - 6) * s2), 2.0f, c * X(j));
  if (j >= n - 5) return std::fma(c, X(j), std::fma(X(j - 3) + X(j + 3), s1, (X(j - 6) + X(j)) * s2));
  if (j == n - 6) return std::fma(X(j - 6) + X(j), s2, c * X(j) + (X(j - 3) + X(j + 3)) * s1);
  if (narrow) return (j % 2 == 0) ? ruleMinus8() : ruleMinus7();
  if (j == n - 8) return ruleMinus8();
  if (j == n - 7) return ruleMinus7();
  return std::fma(c, X(j), std::fma(X(j - 6) + X(j + 6), s2, (X(j - 3) + X(j + 3)) * s1));
}

template <class O>
void horizontal5Row(const float* x, const float*, const float*, float* h, int64_t W, const Taps32f& t) {
  const int64_t n = 3 * W;
  const float c = t.h(0), s1 = t.h(1), s2 = t.h(2);
  const bool narrow = n < 20;
  const int64_t i0 = narrow ? n : 6, i1 = narrow ? n : n - 8;  // the interior rule
  for (int64_t j = 0; j < n; ++j) {
    if (j == i0) j = i1;
    if (j >= n) break;
    h[j] = rule5(x, j, n, narrow, c, s1, s2);
  }
  if (!narrow)
    runColumns<O, FullColumns>(6, n - 8, 6, n - 1, h, [=](auto ops, int64_t j) {
      using Q = decltype(ops);
      return interior5<Q>(Q::load(x + j - 6), Q::load(x + j - 3), Q::load(x + j), Q::load(x + j + 3),
                          Q::load(x + j + 6), Q::set(c), Q::set(s1), Q::set(s2));
    });
}

// Halving: the floats of the even pixels only, in a compact row (compact
// float 3i + ch is float 6i + ch), each by the rule of its float in the full
// row.  The 3- and 5-tap interiors read their samples straight from the
// row, one even pixel a vector (runEvenPixels); the any-size interior from
// the row split into its even and odd pixels once (split: 3 ceil(W / 2)
// floats of the even pixels, then
// those of the odd ones): the sample d pixels from even pixel 2i is even
// pixel i + d / 2 (d even) or odd pixel i + (d - 1) / 2 (d odd), at compact
// offset evenOffset(d) of e or o.
inline int64_t evenOffset(int32_t d) { return 3 * int64_t{(d % 2 != 0 ? d - 1 : d) / 2}; }
template <class O>
typename O::V evenSample(const float* e, const float* o, int64_t m, int32_t d) {
  return O::load((d % 2 != 0 ? o : e) + m + evenOffset(d));
}

// Splits the row (W pixels) into e and o and runs interior(from, to) over
// compact floats m .. mB - 1, whose samples reach `reach` floats past their
// own in e and o.  With vectors a piece of the row is split, then the
// outputs whose samples it completes (the split pixels below p give e and o
// below 3 p / 2), so that both stay in the first-level cache; `next` (the
// row entering after x, or null) is requested from the cache meanwhile.
template <class O, class Interior>
void splitAndRun(const float* x, const float* next, int64_t W, float* e, float* o, int64_t m, int64_t mB,
                 int64_t reach, Interior&& interior) {
  int64_t p = 0;
  if constexpr (O::kLanes > 1) {
    constexpr int64_t kPiece = 256;  // pixels
    const int64_t groups = W >= 17 ? ((W - 17) / 16 + 1) * 16 : 0;
    while (p < groups) {
      const int64_t p1 = p + kPiece < groups ? p + kPiece : groups;
      O::splitGroups(x, next, p, p1, e, o);
      p = p1;
      // Two vectors from m read up to float m + 15 + reach.
      const int64_t ready = 3 * (p / 2) - reach - m;
      const int64_t to = ready >= 16 ? m + ready / 16 * 16 : m;
      if (to > m) {
        interior(m, to < mB ? to : mB);
        m = to < mB ? to : mB;
      }
    }
  }
  splitPixelsPlain(x, p, W, e, o);
  interior(m, mB);
}

inline int64_t fullFloat(int64_t m) { return 6 * (m / 3) + m % 3; }

// Compact floats m0 .. m1 - 1 of the even pixels straight from the row x
// (n floats), h[m] = fn(ops, sample) with sample(d) the float d pixels (3 d
// floats) from float fullFloat(m), |d| <= kReach.  With vectors one even
// pixel a vector (O::PixelOps: its three floats and the next one, whose
// result is dropped) where its reads stay in the row and its store below
// m1 (the dropped lane lands on the next pixel's first float, which the next
// pixel or the single floats after them write), the samples of each pixel
// kept for the next one (pixel i + 1 reads two pixels pixel i did not); one
// float at a time elsewhere.  `next` (the row entering after x, or null) is
// requested from the cache meanwhile, a hint only.
template <int kReach, class O, class Fn>
void runEvenPixels(const float* x, const float* next, float* h, int64_t n, int64_t m0, int64_t m1, Fn&& fn) {
  int64_t m = m0;
  if constexpr (O::kLanes > 1) {
    using P = typename O::PixelOps;
    constexpr int kWindow = 2 * kReach + 1;
    int64_t i = (m0 + 2) / 3;
    if (2 * i < kReach) i = (kReach + 1) / 2;
    // Pixel i reads floats 6 i - 3 kReach .. 6 i + 3 kReach + 3.
    auto fits = [&](int64_t p) { return 3 * p + 3 < m1 && 6 * p + 3 * kReach + 3 < n; };
    if (fits(i)) {
      for (; m < 3 * i; ++m) h[m] = fn(ScalarOps{}, [&](int32_t d) { return x[fullFloat(m) + 3 * d]; });
      // w[t]: the pixel t - kReach pixels from even pixel 2 i.
      typename P::V w[kWindow];
      for (int t = 0; t + 2 < kWindow; ++t) w[t] = P::load(x + 6 * i + 3 * (t - kReach));
      auto pixel = [&](int64_t p) __attribute__((always_inline)) {
        w[kWindow - 2] = P::load(x + 6 * p + 3 * (kReach - 1));
        w[kWindow - 1] = P::load(x + 6 * p + 3 * kReach);
        P::store(fn(P{}, [&](int32_t d) __attribute__((always_inline)) { return w[d + kReach]; }), h + 3 * p);
        for (int t = 0; t + 2 < kWindow; ++t) w[t] = w[t + 2];
      };
      for (; fits(i + 7); i += 8) {
        if (next != nullptr) {
          O::prefetch(next + 6 * i);
          O::prefetch(next + 6 * i + 16);
          O::prefetch(next + 6 * i + 32);
        }
        for (int64_t q = 0; q < 8; ++q) pixel(i + q);
      }
      for (; fits(i); ++i) pixel(i);
      m = 3 * i;
    }
  }
  for (; m < m1; ++m) h[m] = fn(ScalarOps{}, [&](int32_t d) { return x[fullFloat(m) + 3 * d]; });
}

// 3 taps: the rule of float j of the full row (horizontal3Row).
inline float rule3(const float* x, int64_t j, int64_t n, float c, float s) {
  using S = ScalarOps;
  const float a = j < 3 ? x[j + 3] : x[j - 3];
  const float d = j >= n - 3 ? x[j - 3] : x[j + 3];
  if (n <= 24 || j >= n - 3) return forms::f1<S>(a, x[j], d, c, s);
  if (j < 4) return forms::f2<S>(a, x[j], d, c, s);
  if (j < 12 * ((n - 10) / 12) + 4) return forms::p2<S>(a, x[j], d, s, c, s);
  return forms::f1<S>(a, x[j], d, c, s);
}

template <class O>
void horizontal3Even(const float* x, const float*, const float*, const float* next, float*, float* h,
                     int64_t W, const Taps32f& t) {
  const int64_t n = 3 * W, m1 = 3 * ((W + 1) / 2);
  const float c = t.h(0), s = t.h(1);
  if (W <= 8) {
    for (int64_t m = 0; m < m1; ++m) h[m] = rule3(x, fullFloat(m), n, c, s);
    return;
  }
  // Pixel 0 and the last pixel by their end rules; P2 from float 4 to
  // 12 N + 4, F1 from there.
  const int64_t mA = 3, mP = C3EvenPixels::firstIndex(12 * ((n - 10) / 12) + 4),
                mB = C3EvenPixels::firstIndex(n - 3);
  for (int64_t m = 0; m < mA; ++m) h[m] = rule3(x, fullFloat(m), n, c, s);
  for (int64_t m = mB; m < m1; ++m) h[m] = rule3(x, fullFloat(m), n, c, s);
  auto run = [&](int64_t from, int64_t to, bool p2) {
    runEvenPixels<1, O>(x, next, h, n, from, to, [=](auto ops, auto sample) __attribute__((always_inline)) {
      using Q = decltype(ops);
      const auto a = sample(-1), b = sample(0), d = sample(1);
      const auto C = Q::set(c), Sd = Q::set(s);
      return p2 ? forms::p2<Q>(a, b, d, Sd, C, Sd) : forms::f1<Q>(a, b, d, C, Sd);
    });
  };
  run(mA, mP < mB ? mP : mB, true);
  run(mP > mA ? mP : mA, mB, false);
}

template <class O>
void horizontal5Even(const float* x, const float*, const float*, const float* next, float*, float* h,
                     int64_t W, const Taps32f& t) {
  const int64_t n = 3 * W, m1 = 3 * ((W + 1) / 2);
  const float c = t.h(0), s1 = t.h(1), s2 = t.h(2);
  const bool narrow = n < 20;
  if (narrow) {
    for (int64_t m = 0; m < m1; ++m) h[m] = rule5(x, fullFloat(m), n, true, c, s1, s2);
    return;
  }
  const int64_t mA = 3, mB = C3EvenPixels::firstIndex(n - 8);
  for (int64_t m = 0; m < mA; ++m) h[m] = rule5(x, fullFloat(m), n, false, c, s1, s2);
  for (int64_t m = mB; m < m1; ++m) h[m] = rule5(x, fullFloat(m), n, false, c, s1, s2);
  runEvenPixels<2, O>(x, next, h, n, mA, mB, [=](auto ops, auto sample) __attribute__((always_inline)) {
    using Q = decltype(ops);
    return interior5<Q>(sample(-2), sample(-1), sample(0), sample(1), sample(2), Q::set(c), Q::set(s1),
                        Q::set(s2));
  });
}

// Any size.  Edge rows of 3r pixels: left pixel i is pixel i - r, right
// pixel i is pixel W - 2r + i (both mirrored).
inline void fillEdgeRows(const float* x, int64_t W, int32_t r, float* left, float* right) {
  for (int64_t i = 0; i < 3 * int64_t{r}; ++i) {
    const int64_t pl = i - r, pr = W - 2 * r + i;
    const int64_t ml = pl < 0 ? -pl : pl, mr = pr > W - 1 ? 2 * (W - 1) - pr : pr;
    for (int64_t ch = 0; ch < 3; ++ch) {
      left[3 * i + ch] = x[3 * ml + ch];
      right[3 * i + ch] = x[3 * mr + ch];
    }
  }
}

// The end scheme at float p of an edge row, limit L.
inline float endScheme(const float* e, int64_t p, int32_t L, const Taps32f& t) {
  const int32_t r = t.r;
  auto S = [&](int32_t q) { return e[p - 3 * q] + e[p + 3 * q]; };
  float acc = t.h(0) * e[p];
  const int32_t B = r / 16;
  if (B >= 1) {
    float a[16] = {};
    for (int32_t b = 0; b < B; ++b)
      for (int32_t l = 0; l < 16; ++l) {
        const int32_t q = 16 * b + l + 1;
        a[l] = std::fma(t.h(q), S(q), a[l]);
      }
    acc = acc + plain32f::tree16(a);
  }
  const int32_t m = r % 16, q0 = 16 * B + 1;
  if (m >= L) {
    float pp[16] = {};
    for (int32_t l = 0; l < m; ++l) pp[l] = t.h(q0 + l) * S(q0 + l);
    acc = acc + plain32f::tree16(pp);
  } else {
    for (int32_t q = q0; q <= r; ++q) acc = std::fma(t.h(q), S(q), acc);
  }
  return acc;
}

// The single-float scheme at float j of the row.
inline float singleFloat(const float* x, int64_t j, const Taps32f& t) {
  const int32_t r = t.r;
  float a[8] = {};
  for (int32_t q = 1; q <= r; ++q) a[(q - 1) % 8] = std::fma(x[j - 3 * q] + x[j + 3 * q], t.h(q), a[(q - 1) % 8]);
  const float c0 = a[0] + a[4], c1 = a[1] + a[5], c2 = a[2] + a[6], c3 = a[3] + a[7];
  return t.h(0) * x[j] + ((c0 + c2) + (c1 + c3));
}

template <class O>
void horizontalAnyRow(const float* x, const float* left, const float* right, float* h, int64_t W,
                      const Taps32f& t) {
  const int32_t r = t.r, k = t.k;
  const int64_t n = 3 * W;
  for (int64_t j = 0; j < 3 * int64_t{r}; ++j) h[j] = endScheme(left, j + 3 * r, 7, t);
  for (int64_t j = 3 * (W - r); j < n; ++j) h[j] = endScheme(right, j - 3 * (W - 2 * r), 6, t);
  int64_t single = 3 * int64_t{r};
  if (W >= k + r) {
    const int64_t last = 3 * (W - r - 1);  // the last float of the four-float scheme
    runColumns<O, FullColumns>(3 * int64_t{r}, last + 1, 3 * int64_t{r}, n - 1, h, [=](auto ops, int64_t j) {
      using Q = decltype(ops);
      auto P = [&](int32_t q) {
        return Q::mul(Q::set(t.h(q)), Q::add(Q::load(x + j - 3 * q), Q::load(x + j + 3 * q)));
      };
      auto acc = Q::fma(Q::set(t.h(0)), Q::load(x + j),
                        Q::fma(Q::set(t.h(2)), Q::add(Q::load(x + j - 6), Q::load(x + j + 6)), P(1)));
      for (int32_t q = r; q >= 3; --q) acc = Q::add(acc, P(q));
      return acc;
    });
    single = last + 1;
  }
  for (int64_t j = single; j < 3 * (W - r); ++j) h[j] = singleFloat(x, j, t);
}

// Halving, any size: the rules of horizontalAnyRow at the even pixels, the
// four-float scheme from the split row.
template <class O>
void horizontalAnyEven(const float* x, const float* left, const float* right, const float* next, float* split,
                       float* h, int64_t W, const Taps32f& t) {
  const int32_t r = t.r, k = t.k;
  const int64_t m1 = 3 * ((W + 1) / 2);
  // The float rule outside the four-float scheme.
  const int64_t last = 3 * (W - r - 1);  // its last float (W >= k + r)
  const bool four = W >= k + r;
  auto rule = [&](int64_t j) {
    if (j < 3 * int64_t{r}) return endScheme(left, j + 3 * r, 7, t);
    if (j >= 3 * (W - r)) return endScheme(right, j - 3 * (W - 2 * r), 6, t);
    return singleFloat(x, j, t);
  };
  const int64_t mA = C3EvenPixels::firstIndex(3 * int64_t{r});
  const int64_t mB = four ? C3EvenPixels::firstIndex(last + 1) : mA;
  for (int64_t m = 0; m < mA; ++m) h[m] = rule(fullFloat(m));
  for (int64_t m = mB; m < m1; ++m) h[m] = rule(fullFloat(m));
  if (!four) return;
  float* const e = split;
  float* const o = split + m1;
  splitAndRun<O>(x, next, W, e, o, mA, mB, evenOffset(r), [&](int64_t from, int64_t to) {
    runColumns<O, FullColumns>(from, to, 0, INT64_MAX, h, [&](auto ops, int64_t m) {
      using Q = decltype(ops);
      auto P = [&](int32_t q) {
        return Q::mul(Q::set(t.h(q)), Q::add(evenSample<Q>(e, o, m, -q), evenSample<Q>(e, o, m, q)));
      };
      auto acc = Q::fma(Q::set(t.h(0)), Q::load(e + m),
                        Q::fma(Q::set(t.h(2)), Q::add(evenSample<Q>(e, o, m, -2), evenSample<Q>(e, o, m, 2)), P(1)));
      for (int32_t q = r; q >= 3; --q) acc = Q::add(acc, P(q));
      return acc;
    });
  });
}

// The vertical chain is the same at every float: the compact row as a row.
template <class O>
void verticalAnyEven(const float* const* f, float* o, int64_t n, const Taps32f& t) {
  verticalAnyRow<O, FullColumns>(f, o, C3EvenPixels::firstIndex(n), t);
}

}  // namespace c3

template <class O>
constexpr Smooth32fC3RowPasses rowPasses32fC3() {
  return Smooth32fC3RowPasses{{&c3::horizontal3Row<O>, &c3::horizontal5Row<O>, &c3::horizontalAnyRow<O>},
                              {&c3::horizontal3Even<O>, &c3::horizontal5Even<O>, &c3::horizontalAnyEven<O>},
                              {&vertical3Row<O, c3::C3EvenPixels>, &vertical5Row<O, c3::C3EvenPixels>,
                               &c3::verticalAnyEven<O>}};
}
