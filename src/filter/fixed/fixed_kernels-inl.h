// Fixed-kernel float kernels written once over a set of lane operations:
// the long-row kernels, the column kernels and the wide interior kernel of
// the 3x3 Sobel cross filter.  `Ops` is ScalarOps (one lane: the plain
// kernels) or a vector set of the same operations (fixed_simd.cpp), so
// every element goes through the same float operations whatever the lane
// count:
//
//   struct Ops {
//     using V = ...; static constexpr int64_t kLanes = ...;
//     static V load(const float*);           // any alignment
//     static void store(float*, V);          // any alignment
//     static void stream(float*, V);         // non-temporal, 32-byte aligned
//     static V add(V, V), sub(V, V), mul(V, V);
//     static V neg(V);                       // the sign flipped
//     static V mulAdd(V a, V b, V c);        // a x b + c rounded once
//     static V set(float);
//   };
//
// Elements left over after the last full vector are computed by one more
// vector over the last kLanes elements (the same values written again)
// where the kernel reads nothing it writes, else one lane at a time.  Row
// ends whose pixels come from the border are computed one lane at a time.
//
// Included inside a namespace of its own, once per instruction set (no
// include guard), after fixed_kernels.h: the kernels then carry that
// instruction set's code generation.

struct ScalarOps {
  using V = float;
  static constexpr int64_t kLanes = 1;
  static V load(const float* p) { return *p; }
  static void store(float* p, V v) { *p = v; }
  static void stream(float* p, V v) { *p = v; }
  static V add(V a, V b) { return a + b; }
  static V sub(V a, V b) { return a - b; }
  static V mul(V a, V b) { return a * b; }
  static V neg(V a) { return -a; }
  static V mulAdd(V a, V b, V c) { return std::fma(a, b, c); }
  static V set(float f) { return f; }
};

inline bool alignedTo32(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 31) == 0; }

// ---- row formulas (long path), a .. e = I(x-2) .. I(x+2) ---------------------------------
template <class O, uint32_t Op>
inline typename O::V rowLongValue(typename O::V a, typename O::V b, typename O::V c,
                                  typename O::V d, typename O::V e) {
  if constexpr (Op == kRowSobel3) {
    return O::sub(b, d);
  } else if constexpr (Op == kRowSobel5) {
    const auto d1 = O::sub(b, d);
    return O::add(O::sub(a, e), O::add(d1, d1));
  } else if constexpr (Op == kRowSecondDiff5) {
    return O::sub(O::add(a, e), O::add(c, c));
  } else if constexpr (Op == kRowBinomial5) {
    return O::add(O::add(O::add(a, e), O::mul(c, O::set(6.0f))),
                  O::mul(O::add(b, d), O::set(4.0f)));
  } else if constexpr (Op == kRowBox3) {
    return O::add(O::add(b, d), c);
  } else if constexpr (Op == kRowBox5) {
    return O::add(O::add(O::add(a, e), c), O::add(b, d));
  } else {
    static_assert(Op == kRowLaplacian3);
    return O::add(b, d);
  }
}

// The value at x of a long row, one lane, with the right-end exceptions.
template <uint32_t Op, int Slot>
inline float rowLongEdgeValue(float a, float b, float c, float d, float e, int64_t x, int64_t w,
                              int64_t borderType) {
  const bool memRight = (borderType & BorderInMemRight) != 0;
  if constexpr (Op == kRowSobel3 && Slot == kSlotMirror) {
    if (!memRight && x == w - 1) return 0.0f;
  }
  if constexpr (Op == kRowBox5 && Slot == kSlotConst) {
    if (memRight && x == w - 1) return ((a + d) + c) + (b + e);
  }
  if constexpr (Op == kRowBox5 && Slot == kSlotMirror) {
    if (memRight && x == w - 2) return ((a + c) + e) + (b + d);
  }
  return rowLongValue<ScalarOps, Op>(a, b, c, d, e);
}

// A block of long rows; the long-row kernel of (Op, Slot).
template <class O, uint32_t Op, int Slot>
void rowLongRows(const float* pSrc, float* const* ppDst, int64_t count, int64_t rows,
                 int64_t srcSkipBytes, int64_t secondPlaneBytes, const float* pBorderValue,
                 int64_t borderType) {
  constexpr int R = rowRadius(Op);
  constexpr int64_t L = O::kLanes;
  const int64_t w = count + R;
  const int64_t end = w - R;  // outputs R .. end-1 read row pixels only
  const float* s = pSrc;
  for (int64_t i = 0; i < rows; ++i) {
    float* out = ppDst[i];
    float* out8 = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(out) + secondPlaneBytes);
    float left[4] = {}, right[4] = {};  // R <= 2 used
    longRowEdges<R>(s, w, Slot, borderType, pBorderValue, left, right);
    auto px = [&](int64_t j) { return j < 0 ? left[-j - 1] : (j >= w ? right[j - w] : s[j]); };
    auto edge = [&](int64_t x) {
      const float a = R == 2 ? px(x - 2) : 0.0f, e = R == 2 ? px(x + 2) : 0.0f;
      out[x] = rowLongEdgeValue<Op, Slot>(a, px(x - 1), px(x), px(x + 1), e, x, w, borderType);
      if constexpr (Op == kRowLaplacian3) out8[x] = s[x] * 8.0f;
    };
    auto at = [&](int64_t x) {
      const auto a = R == 2 ? O::load(s + x - 2) : O::set(0.0f);
      const auto e = R == 2 ? O::load(s + x + 2) : O::set(0.0f);
      const auto c = O::load(s + x);
      O::store(out + x, rowLongValue<O, Op>(a, O::load(s + x - 1), c, O::load(s + x + 1), e));
      if constexpr (Op == kRowLaplacian3) O::store(out8 + x, O::mul(c, O::set(8.0f)));
    };
    for (int64_t x = 0; x < R; ++x) edge(x);
    int64_t x = R;
    for (; x + L <= end; x += L) at(x);
    if (L > 1 && x < end && end - R >= L) {
      at(end - L);
      x = end;
    }
    for (; x < end; ++x) {
      const float a = R == 2 ? s[x - 2] : 0.0f, e = R == 2 ? s[x + 2] : 0.0f;
      out[x] = rowLongValue<ScalarOps, Op>(a, s[x - 1], s[x], s[x + 1], e);
      if constexpr (Op == kRowLaplacian3) out8[x] = s[x] * 8.0f;
    }
    for (x = end; x < w; ++x) edge(x);
    s = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(s) + w * 4 + srcSkipBytes);
  }
}

// ---- column kernels ----------------------------------------------------------------
template <class O, uint32_t Kind>
constexpr int columnTaps() {
  return (Kind == kColumnSobel3 || Kind == kColumnLaplacian3 || Kind == kColumnBox3) ? 3 : 5;
}

// Output of one position-independent column kind at x; r = the row's window.
template <class O, uint32_t Kind>
inline typename O::V columnValue(const float* const* r, int64_t x, int64_t w4) {
  if constexpr (Kind == kColumnSobel3) {
    return O::sub(O::load(r[2] + x), O::load(r[0] + x));
  } else if constexpr (Kind == kColumnSobel5) {
    const auto d = O::sub(O::load(r[3] + x), O::load(r[1] + x));
    const auto e = O::sub(O::load(r[4] + x), O::load(r[0] + x));
    return O::add(e, O::add(d, d));
  } else if constexpr (Kind == kColumnSecondDiff5) {
    const auto c = O::load(r[2] + x);
    return O::sub(O::add(O::load(r[0] + x), O::load(r[4] + x)), O::add(c, c));
  } else if constexpr (Kind == kColumnLaplacian3) {
    const auto t = O::add(O::load(r[0] + x), O::load(r[2] + x));
    return O::sub(O::add(t, t), O::load(r[1] + w4 + x));
  } else {
    static_assert(Kind == kColumnBox3);
    const auto s = O::add(O::add(O::load(r[0] + x), O::load(r[1] + x)), O::load(r[2] + x));
    return O::mul(s, O::set(kOneNinth));
  }
}

template <class O>
inline typename O::V binomialAcc(const float* const* r, const float* dst, int64_t x) {
  const auto a = O::add(O::load(r[1] + x), O::load(r[3] + x));
  const auto e = O::add(O::load(r[0] + x), O::load(r[4] + x));
  const auto v = O::mulAdd(O::load(r[2] + x), O::set(6.0f), O::mulAdd(a, O::set(4.0f), e));
  return O::add(v, O::load(dst + x));
}

// Stores v at p: non-temporal where the row streams (vector lanes only).
template <class O>
inline void put(float* p, typename O::V v, bool nt) {
  if (nt) {
    O::stream(p, v);
  } else {
    O::store(p, v);
  }
}

// Kinds 0 .. 5: each row from its own window.  Kinds other than 4 take two
// rows a pass, both values formed before either is stored, so that the rows
// their windows share are loaded once; the values do not depend on it.
template <class O, uint32_t Kind>
void columnRows(const float* const* ppRows, float* pDst, int64_t dstStep, int64_t width,
                int64_t rowCount, bool streaming) {
  constexpr int64_t L = O::kLanes;
  const int64_t w4 = (width + 3) & ~int64_t{3};
  constexpr int taps = columnTaps<O, Kind>();
  constexpr int64_t step = Kind == kColumnBinomial5Acc ? 1 : 2;
  int64_t j = 0;
  for (; j + step <= rowCount; j += step) {
    // The windows in locals: vector stores may alias anything in memory,
    // the row-pointer array included.
    const float* r[taps + 1];
    for (int i = 0; i < taps + int(step) - 1; ++i) r[i] = ppRows[j + i];
    float* d = pDst + j * dstStep;
    if constexpr (Kind == kColumnBinomial5Acc) {
      // Reads its destination: every element once.
      const bool nt = streaming && L > 1 && alignedTo32(d);
      int64_t x = 0;
      for (; x + L <= width; x += L) put<O>(d + x, binomialAcc<O>(r, d, x), nt);
      for (; x < width; ++x) d[x] = binomialAcc<ScalarOps>(r, d, x);
    } else {
      float* e = d + dstStep;
      const bool nt = streaming && L > 1 && alignedTo32(d) && alignedTo32(e);
      auto both = [&](int64_t x, bool stream) {
        const auto v0 = columnValue<O, Kind>(r, x, w4);
        const auto v1 = columnValue<O, Kind>(r + 1, x, w4);
        put<O>(d + x, v0, stream);
        put<O>(e + x, v1, stream);
      };
      int64_t x = 0;
      for (; x + L <= width; x += L) both(x, nt);
      if (L > 1 && x < width && width >= L) {
        both(width - L, false);
        x = width;
      }
      for (; x < width; ++x) {
        d[x] = columnValue<ScalarOps, Kind>(r, x, w4);
        e[x] = columnValue<ScalarOps, Kind>(r + 1, x, w4);
      }
    }
  }
  if constexpr (Kind != kColumnBinomial5Acc) {
    if (j == rowCount) return;
    // The last row of an odd count.
    const float* r[taps];
    for (int i = 0; i < taps; ++i) r[i] = ppRows[j + i];
    float* d = pDst + j * dstStep;
    const bool nt = streaming && L > 1 && alignedTo32(d);
    int64_t x = 0;
    for (; x + L <= width; x += L) put<O>(d + x, columnValue<O, Kind>(r, x, w4), nt);
    if (L > 1 && x < width && width >= L) {
      O::store(d + width - L, columnValue<O, Kind>(r, width - L, w4));
      x = width;
    }
    for (; x < width; ++x) d[x] = columnValue<ScalarOps, Kind>(r, x, w4);
  }
}

// Kind 6: rows in pairs from the call's first row, the last one alone when
// the count is odd; full groups of 8 and the last width % 8 elements.
template <class O>
void columnBox5Rows(const float* const* ppRows, float* pDst, int64_t dstStep, int64_t width,
                    int64_t rowCount, bool streaming) {
  constexpr int64_t L = O::kLanes;
  static_assert(8 % L == 0, "a vector lies inside one group of 8");
  const auto k = O::set(kOneTwentyFifth);
  const int64_t groups = width & ~int64_t{7};
  using S = ScalarOps;
  int64_t j = 0;
  for (; j + 2 <= rowCount; j += 2) {
    const float* r[6];
    for (int i = 0; i < 6; ++i) r[i] = ppRows[j + i];
    float* d0 = pDst + j * dstStep;
    float* d1 = d0 + dstStep;
    const bool nt = streaming && L > 1 && alignedTo32(d0) && alignedTo32(d1);
    for (int64_t x = 0; x < groups; x += L) {
      const auto c = O::add(O::add(O::load(r[1] + x), O::load(r[2] + x)),
                            O::add(O::load(r[3] + x), O::load(r[4] + x)));
      put<O>(d0 + x, O::mul(O::add(c, O::load(r[0] + x)), k), nt);
      put<O>(d1 + x, O::mul(O::add(c, O::load(r[5] + x)), k), nt);
    }
    for (int64_t x = groups; x < width; ++x) {
      for (int q = 0; q < 2; ++q) {
        const float* const* t = r + q;
        const float v = ((t[0][x] + t[1][x]) + (t[2][x] + t[3][x])) + t[4][x];
        (q == 0 ? d0 : d1)[x] = v * kOneTwentyFifth;
      }
    }
  }
  if (j < rowCount) {
    const float* r[5];
    for (int i = 0; i < 5; ++i) r[i] = ppRows[j + i];
    float* d = pDst + j * dstStep;
    const bool nt = streaming && L > 1 && alignedTo32(d);
    for (int64_t x = 0; x < groups; x += L) {
      const auto v = O::add(O::add(O::add(O::load(r[1] + x), O::load(r[2] + x)), O::load(r[0] + x)),
                            O::add(O::load(r[3] + x), O::load(r[4] + x)));
      put<O>(d + x, O::mul(v, k), nt);
    }
    for (int64_t x = groups; x < width; ++x) {
      const float v = S::add(S::add(S::add(S::add(r[0][x], r[1][x]), r[2][x]), r[3][x]), r[4][x]);
      d[x] = v * kOneTwentyFifth;
    }
  }
}

// Kind 0's row pairs: the values do not depend on the pairing.
template <class O>
void columnSobel3Rows(const float* const* ppRows, float* pDst, int64_t rowGapBytes,
                      int64_t width, int64_t rowCount, bool streaming) {
  const int64_t stepBytes = width * 4 + rowGapBytes;
  columnRows<O, kColumnSobel3>(ppRows, pDst, stepBytes / 4, width, rowCount, streaming);
}

// ---- Sobel cross interior, rows of 33 pixels or more ----------------------------------
#include "filter/fixed/fixed_interior-inl.h"
