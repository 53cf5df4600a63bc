// Gaussian filter: the row kernels across many pixels at once, compiled once
// per target by gaussian_kernels_simd.cpp (the usual per-target include
// guard).  Every element goes through exactly the operations of its plain
// kernel (gaussian_kernels.h): MulAdd where the plain kernel has std::fma,
// Mul then Add elsewhere.  Position rules (32-element blocks, groups of
// eight) are evaluated per vector, which never straddles a boundary because
// the vector length divides 16.  Elements left over at the end of a row are
// computed by the plain per-element code, by one more vector placed over the
// last full one (same values written twice), or by a vector over a
// zero-padded copy of their span, so no byte outside a row is touched.
//
//   rowFixed<T, Ch, R>        3, 5 and 7 taps
//   rowAny<T, Ch>             any size: rowAnyFixedFor (radii 4 .. 15
//                             unrolled: rowAnyC1Fixed, rowAnyC3Fixed), else
//                             rowAnyC1, rowAnyC3
//   rowRangeFor<T>            outputs e0 .. e1 of one call, one channel
#if defined(OXV_FILTER_GAUSSIAN_ROWS_SIMD_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_FILTER_GAUSSIAN_ROWS_SIMD_INL_H_
#undef OXV_FILTER_GAUSSIAN_ROWS_SIMD_INL_H_
#else
#define OXV_FILTER_GAUSSIAN_ROWS_SIMD_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "filter/gaussian/gaussian_kernels.h"
#include "filter/gaussian/gaussian_vector-inl.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gaussian {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

// ---- vectors over a row -----------------------------------------------------------------------
template <typename P>
using ElemOf = std::remove_cv_t<std::remove_pointer_t<P>>;

// Stores vec(xf, i) at dst + i for every vector of count >= N outputs; the
// last partial vector is computed again at count - N (the same values).
// Called with xf = x + e0, dst = pDst + e0 for the outputs e0 .. e1 - 1.
template <typename S, class Vec>
HWY_INLINE void vectorsOver(const S* xf, float* dst, int64_t count, const Vec& vec) {
  const DF df;
  const int64_t N = vectorLanes();
  int64_t i = 0;
  for (; i + 2 * N <= count; i += 2 * N) {
    const VF v0 = vec(xf, i);
    const VF v1 = vec(xf, i + N);
    hn::StoreU(v0, df, dst + i);
    hn::StoreU(v1, df, dst + i + N);
  }
  for (; i + N <= count; i += N) hn::StoreU(vec(xf, i), df, dst + i);
  if (i < count) hn::StoreU(vec(xf, count - N), df, dst + count - N);
}

// ---- row kernels ------------------------------------------------------------------------
// hk holds the R + 1 coefficients broadcast (the destination may alias the
// half kernel as far as the compiler knows, so they are loaded once).
template <typename T, int Ch, int R, plain::RowOrder O>
HWY_INLINE VF rowFixedVec(const T* x, int64_t e, const VF* hk) {
  auto pair = [&](int j) {
    const int64_t d = int64_t{R - j} * Ch;
    return pairAsFloat(x + e - d, x + e + d);
  };
  auto hv = [&](int j) { return hk[j]; };
  const VF c = loadAsFloat(x + e);
  if constexpr (O == plain::RowOrder::kCentreFirst) {
    VF t = hn::Mul(hv(R), c);
    for (int j = R - 1; j >= 0; --j) t = hn::MulAdd(hv(j), pair(j), t);
    return t;
  } else if constexpr (O == plain::RowOrder::kStandard) {
    VF t = hn::Mul(hv(0), pair(0));
    for (int j = 1; j < R; ++j) t = hn::MulAdd(hv(j), pair(j), t);
    return hn::MulAdd(hv(R), c, t);
  } else {
    VF t = hn::Mul(hv(1), pair(1));
    t = hn::MulAdd(hv(0), pair(0), t);
    for (int j = 2; j < R; ++j) t = hn::MulAdd(hv(j), pair(j), t);
    return hn::MulAdd(hv(R), c, t);
  }
}

template <typename T, int Ch, int R>
void rowFixed(const void* pSrc, float* pDst, int64_t length, const float* h, int32_t) {
  if (length <= 0) return;
  const DF df;
  const T* x = static_cast<const T*>(pSrc);
  const int64_t n = length * Ch;
  const int64_t N = vectorLanes();
  VF hk[R + 1];
  broadcastTaps<R>(h, hk);
  int64_t e = 0;
  if (N > 0) {
    if constexpr (std::is_integral_v<T>) {
      auto vec = [&](const auto* xf, int64_t i) OXV_GAUSSIAN_LAMBDA_INLINE {
        return rowFixedVec<ElemOf<decltype(xf)>, Ch, R, plain::RowOrder::kCentreFirst>(xf, i, hk);
      };
      if (n >= N) {
        vectorsOver(x, pDst, n, vec);
      } else {
        partialVector<T, int64_t{R} * Ch>(x, pDst, 0, n, vec);
      }
      e = n;
    } else {
      const int64_t blockEnd = R == 1 ? 0 : n / 32 * 32;
      for (; e < blockEnd; e += N) {
        const VF v = (Ch == 3 && R == 3 && (e % 32) < 16)
                         ? rowFixedVec<T, Ch, R, plain::RowOrder::kStandard>(x, e, hk)
                         : rowFixedVec<T, Ch, R, plain::RowOrder::kBlock>(x, e, hk);
        hn::StoreU(v, df, pDst + e);
      }
      for (; e + N <= n; e += N)
        hn::StoreU(rowFixedVec<T, Ch, R, plain::RowOrder::kStandard>(x, e, hk), df, pDst + e);
    }
  }
  for (; e < n; ++e) pDst[e] = plain::rowFixedAt<T, Ch, R>(x, e, n, h);
}

HWY_INLINE VF laneTree(const VF* v) {
  VF w[8], u[4];
  for (int l = 0; l < 8; ++l) w[l] = hn::Add(v[l], v[l + 8]);
  for (int l = 0; l < 4; ++l) u[l] = hn::Add(w[l], w[l + 4]);
  return hn::Add(hn::Add(u[0], u[2]), hn::Add(u[1], u[3]));
}

// ---- any-size kernels with the radius known at compile time --------------------------------
// Radii kMinFixedRadius .. kMaxFixedRadius (gaussian_vector-inl.h) are
// compiled with every tap unrolled; other radii take the loops further below.

// Whether zero lanes of the one-channel lane sums may be left out for an
// integer source: with every coefficient a positive normal float, no product
// of an integer pair and no sum of such products is -0, and adding +0 to
// anything else gives it back unchanged in every rounding mode.
HWY_INLINE bool zeroLanesVanish(const float* h, int r) {
  for (int j = 0; j <= r; ++j)
    if (!(h[j] >= std::numeric_limits<float>::min() && h[j] <= std::numeric_limits<float>::max()))
      return false;
  return true;
}

// The lane sum of sixteen floats of which lanes Count .. 15 are zero and left
// out (every addition of the full sum kept in its operand order); only where
// zeroLanesVanish holds.
template <int Count>
HWY_INLINE VF laneTreeOfFirst(const VF* v) {
  static_assert(Count >= 1 && Count <= 16);
  VF w[8], u[4], z[2];
  for (int l = 0; l < 8 && l < Count; ++l) w[l] = l + 8 < Count ? hn::Add(v[l], v[l + 8]) : v[l];
  for (int l = 0; l < 4 && l < Count; ++l) u[l] = l + 4 < Count ? hn::Add(w[l], w[l + 4]) : w[l];
  for (int l = 0; l < 2 && l < Count; ++l) z[l] = l + 2 < Count ? hn::Add(u[l], u[l + 2]) : u[l];
  return Count >= 2 ? hn::Add(z[0], z[1]) : z[0];
}

// The sixteen lane sums of the first 16 G pair taps (1 .. 16 G): lane l
// takes taps l + 1, l + 17, ... in that order; the first product of each is
// fused with +0 unless Skip (zeroLanesVanish).
template <int G, bool Skip, class Pair>
HWY_INLINE void laneGroups(const VF* hk, const Pair& pair, VF (&a)[16]) {
  const DF df;
  for (int l = 0; l < 16; ++l)
    a[l] = Skip ? hn::Mul(hk[1 + l], pair(1 + l)) : hn::MulAdd(hk[1 + l], pair(1 + l), hn::Zero(df));
  for (int g = 1; g < G; ++g)
    for (int l = 0; l < 16; ++l) a[l] = hn::MulAdd(hk[16 * g + 1 + l], pair(16 * g + 1 + l), a[l]);
}

// One output vector of the one-channel any-size kernel, group rule.
template <typename T, int R, bool Skip>
HWY_INLINE VF rowAnyC1Vec(const T* x, int64_t e, const VF* hk) {
  const DF df;
  auto pair = [&](int j) { return pairAsFloat(x + e - (R - j), x + e + (R - j)); };
  VF y = hn::Mul(hk[0], pair(0));
  if constexpr (R >= 2) {
    constexpr int M = R - 1;
    constexpr int G = M / 16;
    constexpr int m = M - 16 * G;
    VF s;
    if constexpr (G >= 1) {
      VF a[16];
      laneGroups<G, Skip>(hk, pair, a);
      s = laneTree(a);
    }
    if constexpr (m >= 7) {
      VF q[16];
      for (int l = 0; l < m; ++l) q[l] = hn::Mul(hk[16 * G + 1 + l], pair(16 * G + 1 + l));
      VF t;
      if constexpr (Skip) {
        t = laneTreeOfFirst<m>(q);
      } else {
        for (int l = m; l < 16; ++l) q[l] = hn::Zero(df);
        t = laneTree(q);
      }
      if constexpr (G >= 1) {
        s = hn::Add(s, t);
      } else {
        s = Skip ? t : hn::Add(hn::Zero(df), t);
      }
    } else if constexpr (m >= 1) {
      constexpr int j0 = 16 * G + 1;
      if constexpr (G >= 1) {
        s = hn::MulAdd(hk[j0], pair(j0), s);
      } else {
        s = Skip ? hn::Mul(hk[j0], pair(j0)) : hn::MulAdd(hk[j0], pair(j0), hn::Zero(df));
      }
      for (int j = j0 + 1; j <= M; ++j) s = hn::MulAdd(hk[j], pair(j), s);
    }
    y = hn::Add(s, y);
  }
  return hn::MulAdd(hk[R], loadAsFloat(x + e), y);
}

// One output vector of the one-channel any-size kernel, tail rule.
template <typename T, int R, bool Skip>
HWY_INLINE VF rowAnyC1TailVec(const T* x, int64_t e, const VF* hk) {
  const DF df;
  auto pair = [&](int j) { return pairAsFloat(x + e - (R - j), x + e + (R - j)); };
  VF y = hn::Mul(hk[0], pair(0));
  if constexpr (R >= 2) {
    constexpr int M = R - 1;
    constexpr int G = M / 16;
    constexpr int m = M - 16 * G;
    VF a[16];
    if constexpr (G >= 1) {
      laneGroups<G, Skip>(hk, pair, a);
      for (int l = 0; l < m; ++l) a[l] = hn::MulAdd(hk[16 * G + 1 + l], pair(16 * G + 1 + l), a[l]);
      y = hn::Add(laneTree(a), y);
    } else {
      for (int l = 0; l < m; ++l) {
        const int j = 1 + l;
        a[l] = Skip ? hn::Mul(hk[j], pair(j)) : hn::MulAdd(hk[j], pair(j), hn::Zero(df));
      }
      VF t;
      if constexpr (Skip) {
        t = laneTreeOfFirst<m>(a);
      } else {
        for (int l = m; l < 16; ++l) a[l] = hn::Zero(df);
        t = laneTree(a);
      }
      y = hn::Add(t, y);
    }
  }
  return hn::MulAdd(hk[R], loadAsFloat(x + e), y);
}

// Outputs e .. e + count - 1 (0 < count <= N) of vec, through a float copy of
// their span (zeros beyond it), stored element by element.
template <typename T, int64_t Halo, class Vec>
HWY_INLINE void partialVector(const T* x, float* pDst, int64_t e, int64_t count, const Vec& vec) {
  const DF df;
  alignas(64) float buf[2 * Halo + 16] = {};
  for (int64_t i = 0; i < count + 2 * Halo; ++i) buf[i] = static_cast<float>(x[e - Halo + i]);
  alignas(64) float out[16];
  hn::Store(vec(buf + Halo, 0), df, out);
  std::memcpy(pDst + e, out, static_cast<size_t>(count) * sizeof(float));
}

// Kernels that slide a window of 2R + 1 tap vectors along a row keep the
// 2R + 1 - N taps one output vector shares with the next in registers and
// load N new ones per vector: radii up to 6 only, above which the kept
// taps and the weights no longer fit the registers (measured 7 % slower for
// 21 taps).
inline constexpr int kMaxSlidingRadius = 6;

// Output vectors e0, e0 + N, ... (e1 - e0 >= N, every one under the group
// rule) of the one-channel any-size kernel of an integer source, the last
// placed over e1 - N: the source is widened to float a chunk at a time
// (integer pairs of floats sum exactly, so every value is that of
// rowAnyC1Vec) and a window slides over it.  The widening runs two blocks
// of vectors ahead of the window, so that no load waits for the stores it
// reads to leave the store buffer.
template <typename T, int R, bool Skip>
HWY_INLINE void rowAnyC1WidenedGroups(const T* x, float* pDst, int64_t e0, int64_t e1,
                                      const VF* pHk, const T* ahead) {
  static_assert(R >= 2 && R - 1 < 7, "the middle taps take the chained order");
  const DF df;
  constexpr int kN = static_cast<int>(hn::MaxLanes(DF()));
  constexpr int kKept = 2 * R + 1 - kN > 0 ? 2 * R + 1 - kN : 0;
  constexpr int64_t kBlock = 16 * kN;
  constexpr int64_t kChunk = 16 * kBlock;
  VF hk[R + 1];
  for (int j = 0; j <= R; ++j) hk[j] = pHk[j];
  alignas(64) float buf[kChunk + 2 * R + kN];
  int64_t c0 = e0;
  while (c0 + kN <= e1) {
    const int64_t vectors = (e1 - c0 < kChunk ? e1 - c0 : kChunk) / kN;
    const int64_t len = vectors * kN + 2 * R;
    const T* p = x + c0 - R;
    const T* pa = ahead != nullptr ? ahead + c0 - R : nullptr;
    int64_t filled = 0;
    auto fillTo = [&](int64_t want) {
      if (want > len) want = len;
      for (; filled + kN <= want; filled += kN) {
        if (pa != nullptr && (filled * int64_t{sizeof(T)}) % 64 == 0) __builtin_prefetch(pa + filled);
        hn::Store(loadAsFloat(p + filled), df, buf + filled);
      }
      if (want == len)
        for (; filled < len; ++filled) buf[filled] = static_cast<float>(p[filled]);
    };
    fillTo(2 * kBlock + 2 * R);
    // w[t]: the element t - R from the output vector.
    const float* q = buf + R;
    float* d = pDst + c0;
    VF w[2 * R + 1];
    for (int t = 0; t < kKept; ++t) w[t] = hn::LoadU(df, q + t - R);
    for (int64_t v = 0; v < vectors; ++v, q += kN, d += kN) {
      if (v % (kBlock / kN) == 0) fillTo(v * kN + 3 * kBlock + 2 * R);
      for (int t = kKept; t <= 2 * R; ++t) w[t] = hn::LoadU(df, q + t - R);
      const VF y0 = hn::Mul(hk[0], hn::Add(w[0], w[2 * R]));
      const VF p1 = hn::Add(w[1], w[2 * R - 1]);
      VF sm = Skip ? hn::Mul(hk[1], p1) : hn::MulAdd(hk[1], p1, hn::Zero(df));
      for (int j = 2; j < R; ++j) sm = hn::MulAdd(hk[j], hn::Add(w[j], w[2 * R - j]), sm);
      hn::StoreU(hn::MulAdd(hk[R], w[R], hn::Add(sm, y0)), df, d);
      for (int t = 0; t < kKept; ++t) w[t] = w[t + kN];
    }
    c0 += vectors * kN;
  }
  if (c0 < e1) hn::StoreU(rowAnyC1Vec<T, R, Skip>(x, e1 - kN, pHk), df, pDst + e1 - kN);
}

// Outputs e0 .. e1 - 1 of one call of the one-channel any-size kernel over n
// outputs: x and pDst point at the call's output 0.
// With `ahead`, the cache lines of the same span of that row are requested
// along the way.
template <typename T, int R>
void rowAnyC1FixedRange(const T* x, float* pDst, int64_t n, int64_t e0, int64_t e1, const float* h,
                        const T* ahead = nullptr) {
  const DF df;
  VF hk[R + 1];
  broadcastTaps<R>(h, hk);
  const int64_t groupEnd = n / 8 * 8;
  const int64_t vectorEnd = e1 < groupEnd ? e1 : groupEnd;
  const int64_t N = vectorLanes();
  int64_t e = e0;
  if (N > 0) {
    auto run = [&](auto skip) {
      constexpr bool kSkip = decltype(skip)::value;
      auto group = [&](const auto* xf, int64_t i) OXV_GAUSSIAN_LAMBDA_INLINE { return rowAnyC1Vec<ElemOf<decltype(xf)>, R, kSkip>(xf, i, hk); };
      auto tail = [&](const auto* xf, int64_t i) OXV_GAUSSIAN_LAMBDA_INLINE { return rowAnyC1TailVec<ElemOf<decltype(xf)>, R, kSkip>(xf, i, hk); };
      if (vectorEnd - e >= N) {
        if constexpr (std::is_integral_v<T> && R <= kMaxSlidingRadius) {
          if (N == static_cast<int64_t>(hn::MaxLanes(df))) {
            rowAnyC1WidenedGroups<T, R, kSkip>(x, pDst, e, vectorEnd, hk, ahead);
            e = vectorEnd;
          }
        }
        if (e < vectorEnd) {
          // Pieces of a cache line of source each, its line of `ahead`
          // requested first; the last piece takes what is left.
          constexpr int64_t kPiece = 64 / int64_t{sizeof(T)};
          if (ahead != nullptr && kPiece >= N) {
            for (; vectorEnd - e >= 2 * kPiece; e += kPiece) {
              __builtin_prefetch(ahead + e - R);
              vectorsOver(x + e, pDst + e, kPiece, group);
            }
            __builtin_prefetch(ahead + e - R);
            __builtin_prefetch(ahead + vectorEnd + R - 1);
          }
          vectorsOver(x + e, pDst + e, vectorEnd - e, group);
        }
        e = vectorEnd;
      } else if (vectorEnd > e) {
        partialVector<T, R>(x, pDst, e, vectorEnd - e, group);
        e = vectorEnd;
      }
      for (; e < e1; e += N) partialVector<T, R>(x, pDst, e, e1 - e < N ? e1 - e : N, tail);
    };
    if (std::is_integral_v<T> && zeroLanesVanish(h, R)) {
      run(std::true_type{});
    } else {
      run(std::false_type{});
    }
  }
  for (; e < e1; ++e) pDst[e] = plain::rowAnyC1At(x, e, n, h, R);
}

template <typename T, int R>
void rowAnyC1Fixed(const T* x, float* pDst, int64_t n, const float* h) {
  rowAnyC1FixedRange<T, R>(x, pDst, n, 0, n, h);
}

// Outputs 0 .. 3NJ - 1 of the three-channel any-size kernel of a float row
// (N lanes, J >= 1), in three passes over the outputs c N + 3N j (c = 0, 1,
// 2): output vector j + 1 of a pass reads the elements of vector j moved
// by N pixels, so the 2R + 1 - N taps the two share stay in registers and
// each vector loads N new ones (2R + 1 below R = N / 2).  Radii up to
// kMaxSlidingRadius only.
template <int R>
void rowAnyC3FloatPasses(const float* x, float* pDst, int64_t J, const VF* hk) {
  const DF df;
  constexpr int kN = static_cast<int>(hn::MaxLanes(DF()));
  constexpr int kKept = 2 * R + 1 - kN > 0 ? 2 * R + 1 - kN : 0;
  for (int c = 0; c < 3; ++c) {
    const float* p = x + c * kN;
    float* d = pDst + c * kN;
    // w[i]: the elements 3 (i - R) from the output vector.
    VF w[2 * R + 1];
    for (int i = 0; i < kKept; ++i) w[i] = hn::LoadU(df, p + 3 * (i - R));
    for (int64_t j = 0; j < J; ++j, p += 3 * kN, d += 3 * kN) {
      for (int i = kKept; i <= 2 * R; ++i) w[i] = hn::LoadU(df, p + 3 * (i - R));
      VF t = hn::Mul(hk[0], hn::Add(w[0], w[2 * R]));
      for (int i = 1; i < R; ++i) t = hn::MulAdd(hk[i], hn::Add(w[i], w[2 * R - i]), t);
      hn::StoreU(hn::MulAdd(hk[R], w[R], t), df, d);
      for (int i = 0; i < kKept; ++i) w[i] = w[i + kN];
    }
  }
}

// Three channels, standard order.
template <typename T, int R>
void rowAnyC3Fixed(const T* x, float* pDst, int64_t n, const float* h) {
  const DF df;
  const int64_t N = vectorLanes();
  VF hk[R + 1];
  broadcastTaps<R>(h, hk);
  int64_t e = 0;
  auto vec = [&](const auto* xf, int64_t i) OXV_GAUSSIAN_LAMBDA_INLINE {
    VF t = hn::Mul(hk[0], pairAsFloat(xf + i - 3 * R, xf + i + 3 * R));
    for (int j = 1; j < R; ++j)
      t = hn::MulAdd(hk[j], pairAsFloat(xf + i - 3 * (R - j), xf + i + 3 * (R - j)), t);
    return hn::MulAdd(hk[R], loadAsFloat(xf + i), t);
  };
  if (N > 0) {
    if constexpr (std::is_same_v<T, float> && R <= kMaxSlidingRadius) {
      if (N == static_cast<int64_t>(hn::MaxLanes(df)) && n >= 3 * N) {
        const int64_t J = n / (3 * N);
        rowAnyC3FloatPasses<R>(x, pDst, J, hk);
        const int64_t done = 3 * N * J;
        if (n - done >= N) {
          vectorsOver(x + done, pDst + done, n - done, vec);
        } else if (n > done) {
          hn::StoreU(vec(x, n - N), df, pDst + n - N);
        }
        return;
      }
    }
    if (n >= N) {
      vectorsOver(x, pDst, n, vec);
    } else {
      partialVector<T, 3 * R>(x, pDst, 0, n, vec);
    }
    e = n;
  }
  for (; e < n; ++e) pDst[e] = plain::rowAnyC3At(x, e, h, R);
}

template <typename T, int Ch, int R>
void rowAnyFixedEntry(const T* x, float* pDst, int64_t n, const float* h) {
  if constexpr (Ch == 1) {
    rowAnyC1Fixed<T, R>(x, pDst, n, h);
  } else {
    rowAnyC3Fixed<T, R>(x, pDst, n, h);
  }
}

template <typename T, int Ch>
using RowAnyFixedFn = void (*)(const T*, float*, int64_t, const float*);

// The unrolled kernel for radius r, or null.
template <typename T, int Ch>
HWY_INLINE RowAnyFixedFn<T, Ch> rowAnyFixedFor(int r) {
  return kernelForRadius<kMinFixedRadius, kMaxFixedRadius>(
      r, []<int R>() { return &rowAnyFixedEntry<T, Ch, R>; });
}

// One channel, any size: outputs in whole groups of eight by vectors.
template <typename T>
void rowAnyC1(const T* x, float* pDst, int64_t n, const float* h, int r) {
  const DF df;
  const int64_t N = vectorLanes();
  const int64_t groupEnd = n / 8 * 8;
  const int M = r - 1;
  const int G = M / 16;
  const int m = M - 16 * G;
  int64_t e = 0;
  if (N > 0 && G == 0 && m <= 6) {
    // Few middle taps, applied one after another: four vectors at a time,
    // four independent chains of the same operations.
    constexpr int U = 4;
    const VF h0 = hn::Set(df, h[0]);
    const VF hr = hn::Set(df, h[r]);
    for (; e + U * N <= groupEnd; e += U * N) {
      VF y[U], s[U];
      for (int u = 0; u < U; ++u) {
        y[u] = hn::Mul(h0, pairAsFloat(x + e + u * N - r, x + e + u * N + r));
        s[u] = hn::Zero(df);
      }
      for (int j = 1; j <= M; ++j) {
        const VF hj = hn::Set(df, h[j]);
        for (int u = 0; u < U; ++u)
          s[u] = hn::MulAdd(hj, pairAsFloat(x + e + u * N - (r - j), x + e + u * N + (r - j)), s[u]);
      }
      for (int u = 0; u < U; ++u) {
        const VF v = r >= 2 ? hn::Add(s[u], y[u]) : y[u];
        hn::StoreU(hn::MulAdd(hr, loadAsFloat(x + e + u * N), v), df, pDst + e + u * N);
      }
    }
  }
  if (N > 0) {
    for (; e + N <= groupEnd; e += N) {
      auto pair = [&](int j) { return pairAsFloat(x + e - (r - j), x + e + (r - j)); };
      VF y = hn::Mul(hn::Set(df, h[0]), pair(0));
      if (r >= 2) {
        VF s = hn::Zero(df);
        if (G >= 1) {
          VF a[16];
          for (int l = 0; l < 16; ++l) a[l] = hn::Zero(df);
          for (int g = 0; g < G; ++g)
            for (int l = 0; l < 16; ++l) {
              const int j = 16 * g + 1 + l;
              a[l] = hn::MulAdd(hn::Set(df, h[j]), pair(j), a[l]);
            }
          s = laneTree(a);
        }
        if (m >= 7) {
          VF q[16];
          for (int l = 0; l < 16; ++l) {
            const int j = 16 * G + 1 + l;
            q[l] = l < m ? hn::Mul(hn::Set(df, h[j]), pair(j)) : hn::Zero(df);
          }
          s = hn::Add(s, laneTree(q));
        } else {
          for (int j = 16 * G + 1; j <= M; ++j) s = hn::MulAdd(hn::Set(df, h[j]), pair(j), s);
        }
        y = hn::Add(s, y);
      }
      hn::StoreU(hn::MulAdd(hn::Set(df, h[r]), loadAsFloat(x + e), y), df, pDst + e);
    }
  }
  for (; e < n; ++e) pDst[e] = plain::rowAnyC1At(x, e, n, h, r);
}

// Three channels, any size: the standard order.
template <typename T>
void rowAnyC3(const T* x, float* pDst, int64_t n, const float* h, int r) {
  const DF df;
  const int64_t N = vectorLanes();
  int64_t e = 0;
  if (N > 0) {
    // Four vectors at a time: four independent chains of the same operations.
    constexpr int U = 4;
    const VF h0 = hn::Set(df, h[0]);
    const VF hr = hn::Set(df, h[r]);
    for (; e + U * N <= n; e += U * N) {
      VF t[U];
      for (int u = 0; u < U; ++u)
        t[u] = hn::Mul(h0, pairAsFloat(x + e + u * N - int64_t{r} * 3, x + e + u * N + int64_t{r} * 3));
      for (int j = 1; j < r; ++j) {
        const VF hj = hn::Set(df, h[j]);
        const int64_t d = int64_t{r - j} * 3;
        for (int u = 0; u < U; ++u)
          t[u] = hn::MulAdd(hj, pairAsFloat(x + e + u * N - d, x + e + u * N + d), t[u]);
      }
      for (int u = 0; u < U; ++u)
        hn::StoreU(hn::MulAdd(hr, loadAsFloat(x + e + u * N), t[u]), df, pDst + e + u * N);
    }
    for (; e + N <= n; e += N) {
      auto pair = [&](int j) {
        const int64_t d = int64_t{r - j} * 3;
        return pairAsFloat(x + e - d, x + e + d);
      };
      VF t = hn::Mul(hn::Set(df, h[0]), pair(0));
      for (int j = 1; j < r; ++j) t = hn::MulAdd(hn::Set(df, h[j]), pair(j), t);
      hn::StoreU(hn::MulAdd(hn::Set(df, h[r]), loadAsFloat(x + e), t), df, pDst + e);
    }
  }
  for (; e < n; ++e) pDst[e] = plain::rowAnyC3At(x, e, h, r);
}

template <typename T, int Ch>
void rowAny(const void* pSrc, float* pDst, int64_t length, const float* h, int32_t kernelSize) {
  if (length <= 0) return;
  const T* x = static_cast<const T*>(pSrc);
  if (const auto fixed = rowAnyFixedFor<T, Ch>(kernelSize >> 1)) {
    fixed(x, pDst, length * Ch, h);
    return;
  }
  if constexpr (Ch == 1) {
    rowAnyC1(x, pDst, length, h, kernelSize >> 1);
  } else {
    rowAnyC3(x, pDst, length * 3, h, kernelSize >> 1);
  }
}

template <typename T, int R>
void rowAnyC1RangeEntry(const void* pSrc, float* pDst, int64_t n, int64_t e0, int64_t e1,
                        const float* h, int32_t, const void* pAhead) {
  rowAnyC1FixedRange<T, R>(static_cast<const T*>(pSrc), pDst, n, e0, e1, h,
                           static_cast<const T*>(pAhead));
}

// The one-channel range kernel for radius r, or null.
template <typename T>
RowRangeKernel rowRangeFor(int r) {
  return kernelForRadius<kMinFixedRadius, kMaxFixedRadius>(
      r, []<int R>() { return &rowAnyC1RangeEntry<T, R>; });
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET
}  // namespace HWY_NAMESPACE
}  // namespace oxv::gaussian
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
