// Fixed-kernel integer kernels written once over a set of 16-bit lane
// operations: the row kernels from 8u pixels (long rows and rows with an
// excerpt of their ends), the column kernels to 16s and to 8u, and the wide
// interior kernel of the 3x3 Sobel cross filter.  `Ops` is ScalarIntOps
// (one lane: the plain kernels) or a vector set of the same operations
// (fixed_int_vector-inl.h):
//
//   struct Ops {
//     using V = ...; static constexpr int64_t kLanes = ...;
//     static V loadPixels(const uint8_t*);     // kLanes pixels, zero-extended
//     static V load(const int16_t*);  static void store(int16_t*, V);
//     static void stream(int16_t*, V);          // non-temporal, kLanes x 2 aligned
//     static void storePixels(uint8_t*, V);     // saturated to 0 .. 255
//     static void streamPixels(uint8_t*, V);    // the same, non-temporal
//     static V add(V, V), sub(V, V);            // wrapping 16-bit lanes
//     template <int N> static V shiftLeft(V), shiftRight(V);   // right: arithmetic
//     static V mulHigh(V, V);                   // (a x b) >> 16 of 16-bit lanes
//     static V set(int16_t);
//   };
//
// Every value is exact in 16 bits, so the lane count never changes a
// result.  Elements left over after the last full vector are computed again
// by one vector over the last kLanes elements where the kernel reads nothing
// it writes, else one lane at a time.
//
// Included inside a namespace of its own, once per instruction set (no
// include guard), after fixed_kernels_8u.h.

struct ScalarIntOps {
  using V = int16_t;
  static constexpr int64_t kLanes = 1;
  static V loadPixels(const uint8_t* p) { return V(*p); }
  static V load(const int16_t* p) { return *p; }
  static void store(int16_t* p, V v) { *p = v; }
  static void stream(int16_t* p, V v) { *p = v; }
  static void storePixels(uint8_t* p, V v) { *p = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }
  static void streamPixels(uint8_t* p, V v) { storePixels(p, v); }
  static V add(V a, V b) { return V(uint16_t(a) + uint16_t(b)); }
  static V sub(V a, V b) { return V(uint16_t(a) - uint16_t(b)); }
  template <int N>
  static V shiftLeft(V a) {
    return V(uint16_t(a) << N);
  }
  template <int N>
  static V shiftRight(V a) {
    return V(a >> N);
  }
  static V mulHigh(V a, V b) { return V((int32_t{a} * int32_t{b}) >> 16); }
  static V set(int16_t v) { return v; }
};

// ---- row values, a .. e = p(x-2) .. p(x+2) -----------------------------------------------
template <class O, uint32_t K>
inline typename O::V rowValue8u(typename O::V a, typename O::V b, typename O::V c,
                                typename O::V d, typename O::V e) {
  if constexpr (K == kRowSobel3) {
    return O::sub(b, d);
  } else if constexpr (K == kRowSobel5) {
    return O::add(O::sub(a, e), O::template shiftLeft<1>(O::sub(b, d)));
  } else if constexpr (K == kRowSecondDiff5) {
    return O::sub(O::add(a, e), O::template shiftLeft<1>(c));
  } else if constexpr (K == kRowBinomial5) {
    const auto six = O::add(O::template shiftLeft<2>(c), O::template shiftLeft<1>(c));
    return O::add(O::add(O::add(a, e), O::template shiftLeft<2>(O::add(b, d))), six);
  } else if constexpr (K == kRowBox3) {
    return O::add(O::add(b, c), d);
  } else if constexpr (K == kRowBox5) {
    return O::add(O::add(O::add(a, b), O::add(c, d)), e);
  } else {
    static_assert(K == kRowLaplacian3);
    return O::add(b, d);
  }
}

// Outputs x0 .. x1-1 of a row whose window lies inside it, from the
// source: out[x], and for kind 6 centre[x] = 8 p(x).
template <class O, uint32_t K>
inline void rowMiddle8u(const uint8_t* s, int16_t* out, int16_t* centre, int64_t x0, int64_t x1) {
  constexpr int R = rowRadius(K);
  constexpr int64_t L = O::kLanes;
  using S = ScalarIntOps;
  auto at = [&](int64_t x) {
    const auto z = O::set(0);
    const auto a = R == 2 ? O::loadPixels(s + x - 2) : z;
    const auto e = R == 2 ? O::loadPixels(s + x + 2) : z;
    const auto c = O::loadPixels(s + x);
    O::store(out + x, rowValue8u<O, K>(a, O::loadPixels(s + x - 1), c, O::loadPixels(s + x + 1), e));
    if constexpr (K == kRowLaplacian3) O::store(centre + x, O::template shiftLeft<3>(c));
  };
  int64_t x = x0;
  for (; x + L <= x1; x += L) at(x);
  if (L > 1 && x < x1 && x1 - x0 >= L) {
    at(x1 - L);
    x = x1;
  }
  for (; x < x1; ++x) {
    const S::V a = R == 2 ? S::V(s[x - 2]) : 0, e = R == 2 ? S::V(s[x + 2]) : 0;
    out[x] = rowValue8u<S, K>(a, S::V(s[x - 1]), S::V(s[x]), S::V(s[x + 1]), e);
    if constexpr (K == kRowLaplacian3) centre[x] = S::shiftLeft<3>(S::V(s[x]));
  }
}

// The border-kind kernel of (K, Slot): count = w - R >= 16, so every
// reflected pixel lies inside the row.
template <class O, uint32_t K, int Slot>
void rowLongRows8u(const uint8_t* pSrc, int16_t* const* ppDst, int64_t count, int64_t rows,
                   int64_t srcGap, int64_t centreOffset, uint8_t borderValue, int64_t borderType) {
  constexpr int R = rowRadius(K);
  using S = ScalarIntOps;
  const int64_t w = count + R;
  const uint8_t* s = pSrc;
  for (int64_t i = 0; i < rows; ++i) {
    int16_t* out = ppDst[i];
    int16_t* centre = reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(out) + centreOffset);
    uint8_t left[2] = {}, right[2] = {};
    longRowEdges<R>(s, w, Slot, borderType, &borderValue, left, right);
    auto px = [&](int64_t j) {
      return S::V(j < 0 ? left[-j - 1] : (j >= w ? right[j - w] : s[j]));
    };
    auto edge = [&](int64_t x) {
      const S::V a = R == 2 ? px(x - 2) : 0, e = R == 2 ? px(x + 2) : 0;
      out[x] = rowValue8u<S, K>(a, px(x - 1), px(x), px(x + 1), e);
      if constexpr (K == kRowLaplacian3) centre[x] = S::shiftLeft<3>(S::V(s[x]));
    };
    for (int64_t x = 0; x < R; ++x) edge(x);
    rowMiddle8u<O, K>(s, out, centre, R, w - R);
    for (int64_t x = w - R; x < w; ++x) edge(x);
    s += w + srcGap;
  }
}

// Rows whose ends go through an excerpt (the short path, and the wide
// Laplacian body): the extended row's end pieces by the border rule,
//   width <= 2R:  p(-R) .. p(w-1+R)                      (w + 2R bytes)
//   wider:        p(-R) .. p(2R-1), p(w-2R) .. p(w-1+R)   (6R bytes)
// then the outputs whose window passes an end from the excerpt and the
// others straight from the source row.  Kind 6's second half-row starts
// centreElements after each destination row.
template <class O, uint32_t K>
void excerptRows8u(const uint8_t* pSrc, int16_t* const* ppDst, uint8_t* excerpt, int64_t srcStep,
                   int64_t w, int64_t rows, uint32_t borderType, uint8_t borderValue,
                   int64_t centreElements) {
  constexpr int R = rowRadius(K);
  using S = ScalarIntOps;
  const bool whole = w <= 2 * R;
  for (int64_t i = 0; i < rows; ++i) {
    const uint8_t* s = pSrc + i * srcStep;
    int16_t* out = ppDst[i];
    int16_t* centre = out + centreElements;
    auto pixel = [&](int64_t j) { return shortRowPixel<uint8_t>(s, w, j, borderType, borderValue); };
    if (whole) {
      for (int64_t j = -R; j < w + R; ++j) excerpt[j + R] = pixel(j);
    } else {
      for (int64_t j = -R; j < 2 * R; ++j) excerpt[j + R] = pixel(j);
      for (int64_t j = w - 2 * R; j < w + R; ++j) excerpt[3 * R + j - (w - 2 * R)] = pixel(j);
    }
    // Window of output x from the excerpt: e[first + 0 .. 2R].
    auto fromExcerpt = [&](int64_t x, int64_t first) {
      const uint8_t* e = excerpt + first;
      const S::V a = R == 2 ? S::V(e[0]) : 0, ee = R == 2 ? S::V(e[4]) : 0;
      const int m = R == 2 ? 1 : 0;  // offset of p(x-1) in the window
      out[x] = rowValue8u<S, K>(a, S::V(e[m]), S::V(e[m + 1]), S::V(e[m + 2]), ee);
      if constexpr (K == kRowLaplacian3) centre[x] = S::shiftLeft<3>(S::V(s[x]));
    };
    if (whole) {
      for (int64_t x = 0; x < w; ++x) fromExcerpt(x, x);
      continue;
    }
    for (int64_t x = 0; x < R; ++x) fromExcerpt(x, x);
    rowMiddle8u<O, K>(s, out, centre, R, w - R);
    for (int64_t x = w - R; x < w; ++x) fromExcerpt(x, 3 * R + (x - R) - (w - 2 * R));
  }
}

// ---- column kernels to 16s ------------------------------------------------------------
template <uint32_t Kind>
constexpr int columnTaps16s() {
  return (Kind == kColumnSobel3 || Kind == kColumnLaplacian3) ? 3 : 5;
}

template <class O, uint32_t Kind>
inline typename O::V columnValue16s(const int16_t* const* r, int64_t x, int64_t half,
                                    const int16_t* dst) {
  if constexpr (Kind == kColumnSobel3) {
    return O::sub(O::load(r[2] + x), O::load(r[0] + x));
  } else if constexpr (Kind == kColumnSobel5) {
    const auto d = O::sub(O::load(r[3] + x), O::load(r[1] + x));
    return O::add(O::sub(O::load(r[4] + x), O::load(r[0] + x)), O::template shiftLeft<1>(d));
  } else if constexpr (Kind == kColumnSecondDiff5) {
    return O::sub(O::add(O::load(r[0] + x), O::load(r[4] + x)),
                  O::template shiftLeft<1>(O::load(r[2] + x)));
  } else if constexpr (Kind == kColumnLaplacian3) {
    const auto t = O::add(O::load(r[0] + x), O::load(r[2] + x));
    return O::sub(O::template shiftLeft<1>(t), O::load(r[1] + half + x));
  } else {
    static_assert(Kind == kColumnBinomial5Acc);
    const auto c = O::load(r[2] + x);
    const auto six = O::add(O::template shiftLeft<2>(c), O::template shiftLeft<1>(c));
    const auto sum = O::add(O::add(O::add(O::load(r[0] + x), O::load(r[4] + x)),
                                   O::template shiftLeft<2>(O::add(O::load(r[1] + x),
                                                                   O::load(r[3] + x)))),
                            six);
    return O::add(O::load(dst + x), sum);
  }
}

inline bool alignedTo(const void* p, uintptr_t a) {
  return (reinterpret_cast<uintptr_t>(p) & (a - 1)) == 0;
}

// Kinds 0 .. 4, row by row.  With `streaming`, the full vectors of rows
// whose start is aligned to a vector go out non-temporal (kind 4 reads its
// destination and always stores normally).
template <class O, uint32_t Kind>
void columnRows16s(const int16_t* const* ppRows, int16_t* pDst, int64_t dstStep, int64_t width,
                   int64_t rowCount, bool streaming) {
  constexpr int64_t L = O::kLanes;
  constexpr int taps = columnTaps16s<Kind>();
  constexpr bool accumulates = Kind == kColumnBinomial5Acc;
  using S = ScalarIntOps;
  const int64_t half = (width + 7) & ~int64_t{7};
  for (int64_t j = 0; j < rowCount; ++j) {
    // The window in locals: stores may alias the row-pointer array.
    const int16_t* r[taps];
    for (int i = 0; i < taps; ++i) r[i] = ppRows[j + i];
    int16_t* d = pDst + j * dstStep;
    const bool nt = !accumulates && streaming && L > 1 && alignedTo(d, L * 2);
    int64_t x = 0;
    for (; x + L <= width; x += L) {
      const auto v = columnValue16s<O, Kind>(r, x, half, d);
      if (nt) {
        O::stream(d + x, v);
      } else {
        O::store(d + x, v);
      }
    }
    if (!accumulates && L > 1 && x < width && width >= L) {
      O::store(d + width - L, columnValue16s<O, Kind>(r, width - L, half, d));
      x = width;
    }
    for (; x < width; ++x) d[x] = columnValue16s<S, Kind>(r, x, half, d);
  }
}

// ---- low-pass column kernels to 8u ------------------------------------------------------
template <class O, int Taps>
inline typename O::V lowpassMean(const int16_t* const* r, int64_t x) {
  if constexpr (Taps == 3) {
    const auto s = O::add(O::add(O::load(r[0] + x), O::load(r[1] + x)), O::load(r[2] + x));
    return O::mulHigh(O::add(s, O::set(5)), O::set(kBox3Multiplier));
  } else {
    const auto s = O::add(O::add(O::add(O::load(r[0] + x), O::load(r[1] + x)),
                                 O::add(O::load(r[2] + x), O::load(r[3] + x))),
                          O::load(r[4] + x));
    return O::template shiftRight<3>(O::mulHigh(O::add(s, O::set(12)), O::set(kBox5Multiplier)));
  }
}

template <class O, int Taps>
void lowpassRows8u(const int16_t* const* ppRows, uint8_t* pDst, int64_t dstStep, int64_t width,
                   int64_t rowCount, bool streaming) {
  constexpr int64_t L = O::kLanes;
  using S = ScalarIntOps;
  for (int64_t j = 0; j < rowCount; ++j) {
    const int16_t* r[Taps];
    for (int i = 0; i < Taps; ++i) r[i] = ppRows[j + i];
    uint8_t* d = pDst + j * dstStep;
    const bool nt = streaming && L > 1 && alignedTo(d, L);
    int64_t x = 0;
    for (; x + L <= width; x += L) {
      const auto v = lowpassMean<O, Taps>(r, x);
      if (nt) {
        O::streamPixels(d + x, v);
      } else {
        O::storePixels(d + x, v);
      }
    }
    if (L > 1 && x < width && width >= L) {
      O::storePixels(d + width - L, lowpassMean<O, Taps>(r, width - L));
      x = width;
    }
    for (; x < width; ++x) S::storePixels(d + x, lowpassMean<S, Taps>(r, x));
  }
}

// ---- Sobel cross interior, rows of 33 pixels or more ----------------------------------
#include "filter/fixed/fixed_interior-inl.h"
