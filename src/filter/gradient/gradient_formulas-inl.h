// The arithmetic of every 32f gradient kernel, written once over an
// operation set `O`, so that the plain kernels (gradient_kernels.cpp, O =
// scalar floats) and the vector kernels (gradient_kernels_simd.cpp, O =
// Highway vectors) evaluate each element through the same operations in the
// same order:
//
//   struct O {
//     using V = ...;
//     static V add(V, V); static V sub(V, V); static V mul(V, V);
//     static V fma(V a, V b, V c);      // a * b + c, rounded once
//     static V k(float);                // a constant
//   };
//
// A formula reads its operands through v(k), k = -R .. R, the operand k
// places along the kernel's axis from the output (a row kernel: the source
// row at x + k; a column kernel: row k of the window, same column).  Every
// operation not written as fma rounds on its own.
//
// Included inside a namespace of its own, once per instruction set (no
// include guard), after <cmath> and gradient_kernels.h (the formula ids).

#ifndef OXV_GRADIENT_FORMULA_INLINE
#define OXV_GRADIENT_FORMULA_INLINE inline __attribute__((always_inline))
#endif

template <int Id>
struct Formula;

// v(1) - v(-1): the 3-tap difference.
template <>
struct Formula<kDiff3> {
  static constexpr int kRadius = 1;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    return O::sub(v(1), v(-1));
  }
};

// v(-1) - v(1): the negated 3-tap difference.
template <>
struct Formula<kNegDiff3> {
  static constexpr int kRadius = 1;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    return O::sub(v(-1), v(1));
  }
};

// 2 * v(0) + (v(-1) + v(1)), fused: the 1 2 1 smoothing.
template <>
struct Formula<kSmooth121> {
  static constexpr int kRadius = 1;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    return O::fma(O::k(2.0f), v(0), O::add(v(-1), v(1)));
  }
};

// 2 * (v(1) - v(-1)) + (v(2) - v(-2)), fused: the 5-tap difference.
template <>
struct Formula<kDiff5> {
  static constexpr int kRadius = 2;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    return O::fma(O::k(2.0f), O::sub(v(1), v(-1)), O::sub(v(2), v(-2)));
  }
};

// 2 * (v(-1) - v(1)) + (v(-2) - v(2)), fused: the negated 5-tap difference.
template <>
struct Formula<kNegDiff5> {
  static constexpr int kRadius = 2;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    return O::fma(O::k(2.0f), O::sub(v(-1), v(1)), O::sub(v(-2), v(2)));
  }
};

// t = 6 * v(0) + (v(-2) + v(2)), fused; then 4 * (v(-1) + v(1)) + t, fused:
// the 1 4 6 4 1 smoothing.
template <>
struct Formula<kSmooth14641> {
  static constexpr int kRadius = 2;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    const auto t = O::fma(O::k(6.0f), v(0), O::add(v(-2), v(2)));
    return O::fma(O::k(4.0f), O::add(v(-1), v(1)), t);
  }
};

// v(0) * 10 + 3 * (v(-1) + v(1)), fused after the rounded product: the
// 3 10 3 smoothing.
template <>
struct Formula<kScharrSmooth> {
  static constexpr int kRadius = 1;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    return O::fma(v(0), O::k(10.0f), O::mul(O::k(3.0f), O::add(v(-1), v(1))));
  }
};

// v(0) * -10 + -3 * (v(-1) + v(1)), fused after the rounded product: the
// negated 3 10 3 smoothing.
template <>
struct Formula<kScharrSmoothNeg> {
  static constexpr int kRadius = 1;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    return O::fma(v(0), O::k(-10.0f), O::mul(O::k(-3.0f), O::add(v(-1), v(1))));
  }
};

// (v(-1) + v(0)) + (v(0) + v(1)): the 1 2 1 smoothing as two pair sums.
template <>
struct Formula<kPairSum121> {
  static constexpr int kRadius = 1;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    const auto c = v(0);
    return O::add(O::add(v(-1), c), O::add(c, v(1)));
  }
};

// (v(2) - v(-2)) + (f + f), f = v(1) - v(-1): the 5-tap difference, doubled
// by an addition.
template <>
struct Formula<kDiff5Doubled> {
  static constexpr int kRadius = 2;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    const auto f = O::sub(v(1), v(-1));
    return O::add(O::sub(v(2), v(-2)), O::add(f, f));
  }
};

// (v(-2) - v(2)) + (e + e), e = v(-1) - v(1): the negated 5-tap difference,
// doubled by an addition.
template <>
struct Formula<kNegDiff5Doubled> {
  static constexpr int kRadius = 2;
  template <class O, class G>
  static OXV_GRADIENT_FORMULA_INLINE typename O::V eval(const G& v) {
    const auto e = O::sub(v(-1), v(1));
    return O::add(O::sub(v(-2), v(2)), O::add(e, e));
  }
};

// One output of formula Id as a row kernel: s points at the output's column.
template <int Id, class O>
OXV_GRADIENT_FORMULA_INLINE float rowValue(const float* s) {
  return Formula<Id>::template eval<O>([s](int k) { return s[k]; });
}

// One output of formula Id as a column kernel: rows[0 .. 2R] are the window
// rows, x the column.
template <int Id, class O>
OXV_GRADIENT_FORMULA_INLINE float columnValue(const float* const* rows, int64_t x) {
  constexpr int R = Formula<Id>::kRadius;
  return Formula<Id>::template eval<O>([rows, x](int k) { return rows[k + R][x]; });
}

// One pixel of a separable pair of formulas: the column formula C at each
// column offset i = -R .. R, then the row formula W over those values;
// v(i, k) is the operand k rows along at column offset i.  The plain pair
// kernel, the vector pair kernel's short rows and the gradient-vector
// stages' narrow pieces compute their pixels through it.
template <int C, int W, int R, class O, class G>
OXV_GRADIENT_FORMULA_INLINE typename O::V separableValue(const G& v) {
  typename O::V a[2 * R + 1];
  for (int i = -R; i <= R; ++i)
    a[i + R] = Formula<C>::template eval<O>([&v, i](int k) { return v(i, k); });
  return Formula<W>::template eval<O>([&a](int k) { return a[k + R]; });
}
