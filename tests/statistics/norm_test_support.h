// Shared plumbing of the norm tests: one call through any of the norm
// exports by family, norm, element type and layout, and a plain reference
// of every result worked out here from the accumulation orders: integer
// sums in 128 bits, the 32f partial sums and their double totals step by
// step, maxima with NaN taken as the largest value.
#pragma once
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "guarded.h"
#include "mean_test_support.h"
#include "oxvcv.h"
#include "statistics_calls.h"

namespace ntest {

using statcall::Family;
using statcall::kFamilies;
using statcall::kNorms;
using statcall::Norm;

inline const char* name(Family f) {
  return f == Family::Norm ? "Norm" : f == Family::Diff ? "NormDiff" : "NormRel";
}
inline const char* name(Norm n) { return n == Norm::Inf ? "Inf" : n == Norm::L1 ? "L1" : "L2"; }
inline bool twoSources(Family f) { return f != Family::Norm; }

// "NormRel_L2_16u_C3CMR"
template <typename T>
std::string exportName(Family f, Norm n, bool three) {
  return std::string(name(f)) + "_" + name(n) + "_" + mstest::typeName<T>() +
         (three ? "_C3CMR" : "_C1MR");
}

// ---- calls -----------------------------------------------------------------------------------
using statcall::callNorm;

// ---- planes ----------------------------------------------------------------------------------
// Two source planes and a mask, each ending at a guard page; pads are bytes
// past the row.  The mask starts all set.
template <typename T>
struct Planes {
  Planes(int64_t w, int64_t h, bool three, int64_t pad1 = 0, int64_t pad2 = 0, int64_t maskPad = 0)
      : a(w, h, three ? 3 : 1, w * (three ? 3 : 1) * int64_t(sizeof(T)) + pad1),
        b(w, h, three ? 3 : 1, w * (three ? 3 : 1) * int64_t(sizeof(T)) + pad2),
        mask(w, h, 1, w + maskPad) {
    a.fill([](int64_t, int64_t, int) { return 0; });
    b.fill([](int64_t, int64_t, int) { return 0; });
    mask.fill([](int64_t, int64_t, int) { return 1; });
  }
  ImageSize roi() const { return {int32_t(a.width()), int32_t(a.height())}; }
  bool three() const { return a.channels() == 3; }

  StatusCode run(Family f, Norm n, int coi, double* out) const {
    return callNorm(f, n, three(), a.data(), a.step32(), b.data(), b.step32(), mask.data(),
                    mask.step32(), roi(), coi, out);
  }

  oxvtest::GuardedPlane<T> a, b;
  oxvtest::GuardedPlane<uint8_t> mask;
};

// Same bits, or both NaN (which NaN a sum ends with is not fixed).
inline bool sameResult(double x, double y) {
  return (std::isnan(x) && std::isnan(y)) || mstest::sameBits(x, y);
}
inline uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }

// ---- reference -------------------------------------------------------------------------------
namespace ref {

// What the reference reads: value x of row y of each source (channel coi - 1
// of three) and whether its mask byte selects it.
template <typename T>
struct View {
  const Planes<T>* p;
  int coi = 1;
  int64_t w() const { return p->a.width(); }
  int64_t h() const { return p->a.height(); }
  T a(int64_t x, int64_t y) const { return p->three() ? p->a.at(x, y, coi - 1) : p->a.at(x, y); }
  T b(int64_t x, int64_t y) const { return p->three() ? p->b.at(x, y, coi - 1) : p->b.at(x, y); }
  bool on(int64_t x, int64_t y) const { return p->mask.at(x, y) != 0; }
};

// The term of output k (0: |a| or |a - b|; 1, NormRel: |b|) of pixel (x, y), as a double
// (exact for every integer term and every f32 term).
template <typename T>
double term(const View<T>& v, Family f, int k, int64_t x, int64_t y) {
  if constexpr (std::is_same_v<T, float>) {
    if (f == Family::Norm) return std::fabs(double(v.a(x, y)));
    if (k == 1) return std::fabs(double(v.b(x, y)));
    const float d = v.a(x, y) - v.b(x, y);  // rounded to f32 under the caller's mode
    return std::fabs(double(d));
  } else {
    const int64_t a = v.a(x, y);
    if (f == Family::Norm) return double(a);
    const int64_t b = v.b(x, y);
    return double(k == 1 ? b : (a > b ? a - b : b - a));
  }
}

// Integer sums of terms or their squares, exactly.
template <typename T>
double integerSum(const View<T>& v, Family f, int k, bool squares) {
  unsigned __int128 s = 0;
  for (int64_t y = 0; y < v.h(); ++y)
    for (int64_t x = 0; x < v.w(); ++x)
      if (v.on(x, y)) {
        const uint64_t t = uint64_t(term(v, f, k, x, y));
        s += squares ? t * t : t;
      }
  // Sums the tests build stay below 2^64.
  EXPECT_EQ(uint64_t(s >> 64), 0u);
  return double(uint64_t(s));
}

// The largest term; NaN if any selected term is NaN.
template <typename T>
double largest(const View<T>& v, Family f, int k) {
  double m = 0.0;
  bool nan = false;
  for (int64_t y = 0; y < v.h(); ++y)
    for (int64_t x = 0; x < v.w(); ++x)
      if (v.on(x, y)) {
        const double t = term(v, f, k, x, y);
        if (std::isnan(t)) nan = true;
        m = std::max(m, t);
      }
  return nan ? std::numeric_limits<double>::quiet_NaN() : m;
}

// ---- 32f sums, row by row ----------------------------------------------------------------------
// One row's selected terms (+0 where unselected, which adds nothing to a
// partial sum of non-negative terms).
struct Terms {
  std::vector<float> t;
  int64_t w() const { return int64_t(t.size()); }
  float operator[](int64_t x) const { return t[size_t(x)]; }
};
template <typename T>
Terms rowTerms(const View<T>& v, Family f, int k, int64_t y) {
  Terms r;
  for (int64_t x = 0; x < v.w(); ++x)
    r.t.push_back(v.on(x, y) ? float(term(v, f, k, x, y)) : 0.0f);
  return r;
}

// p + t (L1), or p + t * t rounded once (L2).
inline float add(bool l2, float p, float t) { return l2 ? std::fma(t, t, p) : p + t; }

inline int64_t down(int64_t w, int64_t n) { return w / n * n; }

// Norm and NormDiff, one channel: P/Q/R(/T)/s into A/B/S.
struct OneChannelSums {
  bool l2;
  double A[8] = {}, B[4] = {}, S = 0.0;

  void row(const Terms& t) {
    const int64_t w = t.w(), w32 = down(w, 32), w16 = down(w, 16), w8 = down(w, 8),
                  w4 = down(w, 4);
    float P[16] = {}, Q[16] = {}, R[8] = {}, Tt[8] = {}, s = 0.0f;
    for (int64_t base = 0; base < w32; base += 32)
      for (int j = 0; j < 16; ++j) {
        P[j] = add(l2, P[j], t[base + j]);
        Q[j] = add(l2, Q[j], t[base + 16 + j]);
      }
    int64_t next = w32;
    if (!l2) {
      for (int j = 0; j < 16; ++j) P[j] += Q[j];
      if (w16 > w32)
        for (int j = 0; j < 16; ++j) P[j] += t[w32 + j];
      if (w8 > w16)
        for (int j = 0; j < 8; ++j) R[j] += t[w16 + j];
      if (w4 > w8)
        for (int j = 0; j < 4; ++j) R[j] += t[w8 + j];
      next = w4;
    } else {
      if (w16 > w32)
        for (int j = 0; j < 8; ++j) {
          R[j] = add(true, R[j], t[w32 + j]);
          Tt[j] = add(true, Tt[j], t[w32 + 8 + j]);
        }
      if (w8 > w16)
        for (int j = 0; j < 8; ++j) R[j] = add(true, R[j], t[w16 + j]);
      for (int j = 0; j < 8; ++j) R[j] = Tt[j] + R[j];
      for (int j = 0; j < 16; ++j) P[j] = P[j] + Q[j];
      next = w8;
    }
    for (int64_t x = next; x < w; ++x) s = add(l2, s, t[x]);
    for (int i = 0; i < 8; ++i) A[i] = (A[i] + double(P[8 + i])) + double(P[i]);
    for (int i = 0; i < 4; ++i) B[i] = (B[i] + double(R[4 + i])) + double(R[i]);
    S += double(s);
  }
  double result() const {
    double r[4];
    for (int i = 0; i < 4; ++i) r[i] = A[4 + i] + (B[i] + A[i]);
    return S + ((r[0] + r[2]) + (r[1] + r[3]));
  }
};

// Lane i of an eight-pixel C3C block holds pixel q[i] of the block.
inline constexpr int kLaneMap[8] = {0, 3, 6, 1, 4, 7, 2, 5};

// Norm and NormDiff, channel of interest: Z/Y/s into B/S.
struct ThreeChannelSums {
  bool l2;
  double B[4] = {}, S = 0.0;

  void row(const Terms& t) {
    const int64_t w = t.w(), w16 = down(w, 16), w8 = down(w, 8);
    float Z[16] = {}, Y[8], s = 0.0f;
    for (int64_t x = 0; x < w16; ++x) Z[x % 16] = add(l2, Z[x % 16], t[x]);
    for (int i = 0; i < 8; ++i) Y[i] = Z[i] + Z[8 + i];
    if (w8 > w16)
      for (int i = 0; i < 8; ++i) Y[i] = add(l2, Y[i], t[w16 + kLaneMap[i]]);
    for (int64_t x = w8; x < w; ++x) s = add(l2, s, t[x]);
    for (int i = 0; i < 4; ++i) B[i] = (B[i] + double(Y[4 + i])) + double(Y[i]);
    S += double(s);
  }
  double result() const { return S + ((B[0] + B[2]) + (B[1] + B[3])); }
};

// NormRel: a/P/q into T/Q (one channel), P/q into T/Q (channel of interest).
struct RelativeSums {
  bool l2, three;
  double T[4] = {}, Q = 0.0;

  void row(const Terms& t) {
    const int64_t w = t.w(), w16 = down(w, 16);
    float P[8] = {}, q = 0.0f;
    int64_t end;
    if (three) {
      end = down(w, 8);
      for (int64_t x = 0; x < end; ++x) P[3 * x % 8] = add(l2, P[3 * x % 8], t[x]);
    } else {
      end = down(w, l2 ? 8 : 4);
      float a[16] = {};
      for (int64_t x = 0; x < w16; ++x) a[x % 16] = add(l2, a[x % 16], t[x]);
      for (int k = 0; k < 8; ++k) P[k] = a[k] + a[k + 8];
      for (int64_t x = w16; x < end; ++x) P[x % 8] = add(l2, P[x % 8], t[x]);
    }
    for (int64_t x = end; x < w; ++x) q = add(l2, q, t[x]);
    for (int j = 0; j < 4; ++j) T[j] = (T[j] + double(P[j + 4])) + double(P[j]);
    Q += double(q);
  }
  double result() const { return Q + ((T[0] + T[1]) + (T[2] + T[3])); }
};

template <class Sums>
double floatSum(Sums s, const View<float>& v, Family f, int k) {
  for (int64_t y = 0; y < v.h(); ++y) s.row(rowTerms(v, f, k, y));
  return s.result();
}

// The kernel's value of output k: the maximum, or the sum (of squares).
template <typename T>
double kernelValue(const View<T>& v, Family f, Norm n, int k) {
  if (n == Norm::Inf) return largest(v, f, k);
  const bool l2 = n == Norm::L2;
  if constexpr (std::is_same_v<T, float>) {
    const bool three = v.p->three();
    if (f == Family::Rel) return floatSum(RelativeSums{l2, three}, v, f, k);
    if (three) return floatSum(ThreeChannelSums{l2}, v, f, k);
    return floatSum(OneChannelSums{l2}, v, f, k);
  } else {
    return integerSum(v, f, k, l2);
  }
}

struct Expected {
  double value;
  StatusCode status;
};

// The export's result: the kernel's value, its square root (L2), or the
// relative norm with its zero rule.
template <typename T>
Expected result(const View<T>& v, Family f, Norm n) {
  const double d = kernelValue(v, f, n, 0);
  if (f != Family::Rel) return {n == Norm::L2 ? std::sqrt(d) : d, StatusNoError};
  const double r = kernelValue(v, f, n, 1);
  if (r == 0.0) {
    const double inf = std::numeric_limits<double>::infinity();
    return {d == 0.0 ? std::bit_cast<double>(uint64_t{0xFFF8000000000000}) : d > 0.0 ? inf : -inf,
            StatusWarningDivideByZero};
  }
  return {n == Norm::L2 ? std::sqrt(d / r) : d / r, StatusNoError};
}

}  // namespace ref
}  // namespace ntest
