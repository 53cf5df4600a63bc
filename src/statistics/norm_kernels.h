// Norms under a mask: the kernels.
//
// Three families share one template over family x norm x type x layout:
//   Norm      one source; term t = |a|
//   NormDiff  two sources; t = |a - b|
//   NormRel   two sources; two norms side by side, of t = |a - b| and of |b|,
//             in identical arrangements that never mix
// For 8u and 16u, |a - b| is the exact distance; for 32f it is the
// single-precision difference with its sign bit cleared.  A term of a pixel
// whose mask byte is zero is +0 (integer 0), which changes no maximum and no
// partial sum: every partial sum is a sum of non-negative terms begun at +0.
//
// Inf: the largest term.  8u and 16u exactly; 32f as the largest bit pattern
// of the (non-negative) terms, which orders them as their values do and puts
// any NaN above +inf, so a selected NaN makes the result NaN, and a zero
// result is +0.0.
//
// L1, L2 of 8u and 16u: exact sums of t (L1) or t * t (L2); a row's sum fits
// in 64 bits, the totals are 128-bit, so any order gives the same value, and
// the one rounding to f64 is at the end (toDouble).
//
// L1, L2 of 32f: single-precision partial sums that last one row, updated by
// p + t (L1) or fma(t, t, p) (L2), widened one by one into double totals at
// the row's end.  W32, W16, W8, W4: the width rounded down to a multiple of
// 32, 16, 8, 4.  q(i) = 3i mod 8 (laneOf<C3C>).
//   Norm, NormDiff, C1, L1 (SumsC1L1):  columns below W32 into P(x mod 32)
//     (x mod 32 < 16) or Q(x mod 32 - 16); P += Q; a block W32 .. W16 into
//     P; W16 .. W8 into R0..R7; W8 .. W4 into R0..R3; W4 .. W into s.
//     Row end: Ai = (Ai + P(8+i)) + Pi, Bi = (Bi + R(4+i)) + Ri, S += s.
//     Result: S + ((t0 + t2) + (t1 + t3)), ti = A(4+i) + (Bi + Ai).
//   Norm, NormDiff, C1, L2 (SumsC1L2):  P, Q below W32; W32 .. W32+8 into R,
//     W32+8 .. W16 into T; W16 .. W8 into R; W8 .. W into s.  Row end:
//     U = T + R, Bi = (Bi + U(4+i)) + Ui; P' = P + Q, Ai = (Ai + P'(8+i)) + P'i.
//     Result as L1.
//   Norm, NormDiff, C3C (SumsC3C):  pixels below W16 into Z(x mod 16);
//     Y = Z(0..7) + Z(8..15) (a plain addition also for L2); pixel W16 + q(i)
//     into Yi; W8 .. W into s.  Row end: Bi = (Bi + Y(4+i)) + Yi, S += s.
//     Result: S + ((B0 + B2) + (B1 + B3)).
//   NormRel, C1 (RelSumsC1):  pixels below W16 into a(x mod 16);
//     P = a(0..7) + a(8..15); then up to E (L1: W4, L2: W8) into P(x mod 8);
//     E .. W into q.  Row end: Tj = (Tj + P(j+4)) + Pj, Q += q.
//     Result: Q + ((T0 + T1) + (T2 + T3)).
//   NormRel, C3C (RelSumsC3C):  pixel x below W8 into P(3x mod 8); W8 .. W
//     into q.  Row end and result as RelSumsC1.
//
// The named kernels (normInfKernel_8u_C1MR … normRelL2Kernel_32f_C3CMR) run
// the vector kernels of norm_int_simd.cpp and norm_float_simd.cpp where the
// processor has them, else the plain kernels below: the reference the
// vector kernels are tested against bit for bit, the fallback, and the code
// the vector kernels run on the last pixels of a row.
#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "statistics/statistics.h"

namespace oxv::stats::norms {

enum class Family { Norm, Diff, Rel };
enum class Measure { Inf, L1, L2 };

// What a norm kernel reads: the first source (pSrc, pSrc1) with the mask,
// size and channel, and for NormDiff and NormRel the second source.
struct Planes {
  Region first;
  const void* second = nullptr;
  int64_t secondStep = 0;

  template <typename T>
  const T* secondRow(int64_t y) const {
    return rowAt(static_cast<const T*>(second), secondStep, y);
  }
};

// The two norms of a relative norm: of the differences and of the second source.
struct Pair {
  double diff = 0.0;
  double src2 = 0.0;
};

template <Family F>
using Result = std::conditional_t<F == Family::Rel, Pair, double>;

template <Family F>
using Kernel = Result<F> (*)(const Planes&);

template <Family F>
inline constexpr int kOutputs = F == Family::Rel ? 2 : 1;

// Terms: 32-bit unsigned for 8u and 16u, f32 for 32f.
template <typename T>
using Term = std::conditional_t<std::is_same_v<T, float>, float, uint32_t>;

namespace plain {

// ---- terms ---------------------------------------------------------------------------------
inline uint32_t magnitude(uint32_t v) { return v; }
inline float magnitude(float v) {
  return std::bit_cast<float>(std::bit_cast<uint32_t>(v) & 0x7FFFFFFFu);
}
inline uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }
inline float distance(float a, float b) { return magnitude(a - b); }

// The terms of the pixels of row y, blanked by their mask bytes: output 0
// (|a| or |a - b|) and, for NormRel, output 1 (|b|).
template <Family F, typename T, Layout L>
class RowTerms {
 public:
  RowTerms(const Planes& p, int64_t y)
      : a_(p.first.row<T>(y)),
        b_(F == Family::Norm ? nullptr : p.secondRow<T>(y)),
        m_(p.first.maskRow(y)),
        channel_(p.first.channel) {}

  Term<T> operator()(int output, int64_t x) const {
    const int64_t e = x * kElementsPerPixel<L> + channel_;
    const Term<T> a = a_[e];
    Term<T> t;
    if constexpr (F == Family::Norm) {
      t = magnitude(a);
    } else {
      const Term<T> b = b_[e];
      t = output == 0 ? distance(a, b) : magnitude(b);
    }
    return blank(t, m_[x]);
  }

 private:
  const T* a_;
  const T* b_;
  const uint8_t* m_;
  int32_t channel_;
};

// ---- integer accumulators ------------------------------------------------------------------
// The largest term of 8u and 16u.
struct IntegerMax {
  uint32_t m = 0;
  template <class Terms>
  void add(const Terms& t, int64_t x0, int64_t x1) {
    for (int64_t x = x0; x < x1; ++x) m = std::max(m, t(x));
  }
  template <class Terms>
  void row(int64_t w, const Terms& t) {
    add(t, 0, w);
  }
  double result() const { return static_cast<double>(m); }
};

// Exact sums of terms (L1) or squares (L2): 64 bits per row, 128 in total.
template <Measure M>
struct ExactSum {
  WideSum total = 0;
  template <class Terms>
  static uint64_t sum(const Terms& t, int64_t x0, int64_t x1) {
    uint64_t s = 0;
    for (int64_t x = x0; x < x1; ++x) {
      const uint64_t v = t(x);
      s += M == Measure::L2 ? v * v : v;
    }
    return s;
  }
  template <class Terms>
  void row(int64_t w, const Terms& t) {
    total += sum(t, 0, w);
  }
  double result() const { return toDouble(total); }
};

// ---- 32f accumulators ----------------------------------------------------------------------
// The largest term as the largest bit pattern (see the top of this file).
struct FloatMax {
  uint32_t bits = 0;
  template <class Terms>
  void add(const Terms& t, int64_t x0, int64_t x1) {
    for (int64_t x = x0; x < x1; ++x) bits = std::max(bits, std::bit_cast<uint32_t>(t(x)));
  }
  template <class Terms>
  void row(int64_t w, const Terms& t) {
    add(t, 0, w);
  }
  double result() const { return static_cast<double>(std::bit_cast<float>(bits)); }
};

// A partial sum updated by a term: p + t (L1) or fma(t, t, p) (L2).
template <Measure M>
inline float update(float p, float t) {
  if constexpr (M == Measure::L1) {
    return p + t;
  } else {
    return std::fma(t, t, p);
  }
}

// The single-precision sum of terms x0 .. x1 - 1 (the s and q of a row's end).
template <Measure M, class Terms>
inline float tailSum(const Terms& t, int64_t x0, int64_t x1) {
  float s = 0.0f;
  for (int64_t x = x0; x < x1; ++x) s = update<M>(s, t(x));
  return s;
}

constexpr int64_t roundDown(int64_t w, int64_t n) { return w - w % n; }

// Ai = (Ai + p(8+i)) + pi for eight double totals A and sixteen partials p.
inline void gatherSixteen(double* A, const float* p) {
  for (int i = 0; i < 8; ++i) A[i] = (A[i] + static_cast<double>(p[8 + i])) + static_cast<double>(p[i]);
}

// The one-channel Norm/NormDiff totals A0..A7, B0..B3 (DoubleLanes) and S.
struct SixteenTotals {
  double A[8] = {};
  DoubleLanes B;
  double S = 0.0;
  // S + ((t0 + t2) + (t1 + t3)), ti = A(4+i) + (Bi + Ai).
  double result() const {
    double t[4];
    for (int i = 0; i < 4; ++i) t[i] = A[4 + i] + (B.v[i] + A[i]);
    return S + ((t[0] + t[2]) + (t[1] + t[3]));
  }
};

struct SumsC1L1 : SixteenTotals {
  template <class Terms>
  void row(int64_t w, const Terms& t) {
    const int64_t w32 = roundDown(w, 32), w16 = roundDown(w, 16), w8 = roundDown(w, 8),
                  w4 = roundDown(w, 4);
    float P[16] = {}, Q[16] = {}, R[8] = {};
    for (int64_t x = 0; x < w32; ++x) {
      const int64_t j = x % 32;
      if (j < 16) {
        P[j] = P[j] + t(x);
      } else {
        Q[j - 16] = Q[j - 16] + t(x);
      }
    }
    for (int j = 0; j < 16; ++j) P[j] = P[j] + Q[j];
    if (w16 > w32)
      for (int j = 0; j < 16; ++j) P[j] = P[j] + t(w32 + j);
    if (w8 > w16)
      for (int i = 0; i < 8; ++i) R[i] = R[i] + t(w16 + i);
    if (w4 > w8)
      for (int i = 0; i < 4; ++i) R[i] = R[i] + t(w8 + i);
    gatherSixteen(A, P);
    B.add(R);
    S += static_cast<double>(tailSum<Measure::L1>(t, w4, w));
  }
};

struct SumsC1L2 : SixteenTotals {
  template <class Terms>
  void row(int64_t w, const Terms& t) {
    constexpr Measure L2 = Measure::L2;
    const int64_t w32 = roundDown(w, 32), w16 = roundDown(w, 16), w8 = roundDown(w, 8);
    float P[16] = {}, Q[16] = {}, R[8] = {}, T[8] = {};
    for (int64_t x = 0; x < w32; ++x) {
      const int64_t j = x % 32;
      if (j < 16) {
        P[j] = update<L2>(P[j], t(x));
      } else {
        Q[j - 16] = update<L2>(Q[j - 16], t(x));
      }
    }
    if (w16 > w32) {
      for (int i = 0; i < 8; ++i) {
        R[i] = update<L2>(R[i], t(w32 + i));
        T[i] = update<L2>(T[i], t(w32 + 8 + i));
      }
    }
    if (w8 > w16)
      for (int i = 0; i < 8; ++i) R[i] = update<L2>(R[i], t(w16 + i));
    float U[8];
    for (int i = 0; i < 8; ++i) U[i] = T[i] + R[i];
    B.add(U);
    for (int j = 0; j < 16; ++j) P[j] = P[j] + Q[j];
    gatherSixteen(A, P);
    S += static_cast<double>(tailSum<L2>(t, w8, w));
  }
};

template <Measure M>
struct SumsC3C {
  DoubleLanes B;
  double S = 0.0;
  template <class Terms>
  void row(int64_t w, const Terms& t) {
    const int64_t w16 = roundDown(w, 16), w8 = roundDown(w, 8);
    float Z[16] = {}, Y[8];
    for (int64_t x = 0; x < w16; ++x) Z[x % 16] = update<M>(Z[x % 16], t(x));
    for (int i = 0; i < 8; ++i) Y[i] = Z[i] + Z[8 + i];
    if (w8 > w16)
      for (int i = 0; i < 8; ++i) Y[i] = update<M>(Y[i], t(w16 + laneOf<Layout::C3C>(i)));
    B.add(Y);
    S += static_cast<double>(tailSum<M>(t, w8, w));
  }
  double result() const { return S + B.total(); }
};

// NormRel's totals T0..T3 (DoubleLanes) and Q: Q + ((T0 + T1) + (T2 + T3)).
struct RelTotals {
  DoubleLanes T;
  double Q = 0.0;
  double result() const { return Q + ((T.v[0] + T.v[1]) + (T.v[2] + T.v[3])); }
};

// The end of NormRel's eight one-channel partial sums: W4 (L1) or W8 (L2).
template <Measure M>
constexpr int64_t relLanesEnd(int64_t w) {
  return roundDown(w, M == Measure::L1 ? 4 : 8);
}

template <Measure M>
struct RelSumsC1 : RelTotals {
  template <class Terms>
  void row(int64_t w, const Terms& t) {
    const int64_t w16 = roundDown(w, 16), end = relLanesEnd<M>(w);
    float a[16] = {}, P[8];
    for (int64_t x = 0; x < w16; ++x) a[x % 16] = update<M>(a[x % 16], t(x));
    for (int k = 0; k < 8; ++k) P[k] = a[k] + a[k + 8];
    for (int64_t x = w16; x < end; ++x) P[x % 8] = update<M>(P[x % 8], t(x));
    T.add(P);
    Q += static_cast<double>(tailSum<M>(t, end, w));
  }
};

template <Measure M>
struct RelSumsC3C : RelTotals {
  template <class Terms>
  void row(int64_t w, const Terms& t) {
    const int64_t w8 = roundDown(w, 8);
    float P[8] = {};
    for (int64_t x = 0; x < w8; ++x) P[3 * x % 8] = update<M>(P[3 * x % 8], t(x));
    T.add(P);
    Q += static_cast<double>(tailSum<M>(t, w8, w));
  }
};

// ---- the kernel ------------------------------------------------------------------------------
template <Family F, Measure M, typename T, Layout L>
struct AccumulatorOf {
  static auto pick() {
    if constexpr (!std::is_same_v<T, float>) {
      if constexpr (M == Measure::Inf) {
        return IntegerMax{};
      } else {
        return ExactSum<M>{};
      }
    } else if constexpr (M == Measure::Inf) {
      return FloatMax{};
    } else if constexpr (F == Family::Rel) {
      if constexpr (L == Layout::C1) {
        return RelSumsC1<M>{};
      } else {
        return RelSumsC3C<M>{};
      }
    } else if constexpr (L == Layout::C3C) {
      return SumsC3C<M>{};
    } else if constexpr (M == Measure::L1) {
      return SumsC1L1{};
    } else {
      return SumsC1L2{};
    }
  }
  using type = decltype(pick());
};

template <Family F, Measure M, typename T, Layout L>
using Accumulator = typename AccumulatorOf<F, M, T, L>::type;

template <Family F, class Acc>
Result<F> results(const Acc* acc) {
  if constexpr (F == Family::Rel) {
    return Pair{acc[0].result(), acc[1].result()};
  } else {
    return acc[0].result();
  }
}

template <Family F, Measure M, typename T, Layout L>
Result<F> norms(const Planes& p) {
  Accumulator<F, M, T, L> acc[kOutputs<F>];
  for (int64_t y = 0; y < p.first.height; ++y) {
    const RowTerms<F, T, L> terms(p, y);
    for (int k = 0; k < kOutputs<F>; ++k)
      acc[k].row(p.first.width, [&](int64_t x) { return terms(k, x); });
  }
  return results<F>(acc);
}

}  // namespace plain

// ---- the named kernels -------------------------------------------------------------------------
// (norm, type name, element type, layout) of every kernel of a family.
#define OXV_NORM_KERNEL_FORMS(X) \
  X(Inf, 8u, uint8_t, C1)        \
  X(Inf, 8u, uint8_t, C3C)       \
  X(Inf, 16u, uint16_t, C1)      \
  X(Inf, 16u, uint16_t, C3C)     \
  X(Inf, 32f, float, C1)         \
  X(Inf, 32f, float, C3C)        \
  X(L1, 8u, uint8_t, C1)         \
  X(L1, 8u, uint8_t, C3C)        \
  X(L1, 16u, uint16_t, C1)       \
  X(L1, 16u, uint16_t, C3C)      \
  X(L1, 32f, float, C1)          \
  X(L1, 32f, float, C3C)         \
  X(L2, 8u, uint8_t, C1)         \
  X(L2, 8u, uint8_t, C3C)        \
  X(L2, 16u, uint16_t, C1)       \
  X(L2, 16u, uint16_t, C3C)      \
  X(L2, 32f, float, C1)          \
  X(L2, 32f, float, C3C)

#define OXV_DECLARE_NORM_KERNELS(n, tn, T, L)                \
  double norm##n##Kernel_##tn##_##L##MR(const Planes& p);     \
  double normDiff##n##Kernel_##tn##_##L##MR(const Planes& p); \
  Pair normRel##n##Kernel_##tn##_##L##MR(const Planes& p);
OXV_NORM_KERNEL_FORMS(OXV_DECLARE_NORM_KERNELS)
#undef OXV_DECLARE_NORM_KERNELS

}  // namespace oxv::stats::norms
