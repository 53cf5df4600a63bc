// Gaussian filter: the row and column kernels across many pixels at once,
// compiled once per target.  Every element goes through exactly the
// operations of its plain kernel (gaussian_kernels.h): MulAdd where the plain
// kernel has std::fma, Mul then Add elsewhere.  Position rules (32-element
// blocks, groups of eight) are evaluated per vector, which never straddles
// a boundary because the vector length divides 16.  Elements left over at
// the end of a row are computed by the plain per-element code, by one more
// vector placed over the last full one (same values written twice), or by
// a vector over a zero-padded copy of their span, so no byte outside a row
// is touched.  Radii 4 .. 15 of the any-size kernels are compiled unrolled.
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/gaussian/gaussian_kernels_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <array>
#include <limits>
#include <utility>

#include "filter/gaussian/gaussian_fixed_driver.h"
#include "filter/gaussian/gaussian_kernels.h"
#include "filter/gaussian/gaussian_store-inl.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gaussian {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using store::storeConverted;
using store::storeConverted4;

// Lambdas handed to the per-vector loops are inlined into them: a call per
// vector costs more than the vector's own arithmetic.
#define OXV_GAUSSIAN_LAMBDA_INLINE __attribute__((always_inline))

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;

// Lanes of one vector; the position rules need it to divide 16.
HWY_INLINE int64_t vectorLanes() {
  const int64_t n = static_cast<int64_t>(hn::Lanes(DF()));
  return n <= 16 ? n : 0;
}

template <typename T>
HWY_INLINE VF loadAsFloat(const T* p) {
  const DF df;
  if constexpr (std::is_same_v<T, float>) {
    return hn::LoadU(df, p);
  } else {
    const hn::Rebind<T, DF> dt;
    return hn::ConvertTo(df, hn::PromoteTo(DI(), hn::LoadU(dt, p)));
  }
}

// Integer pairs are summed exactly in 32-bit lanes; float pairs round once.
template <typename T>
HWY_INLINE VF pairAsFloat(const T* a, const T* b) {
  const DF df;
  if constexpr (std::is_same_v<T, float>) {
    return hn::Add(hn::LoadU(df, a), hn::LoadU(df, b));
  } else {
    const hn::Rebind<T, DF> dt;
    const DI di;
    return hn::ConvertTo(df, hn::Add(hn::PromoteTo(di, hn::LoadU(dt, a)),
                                     hn::PromoteTo(di, hn::LoadU(dt, b))));
  }
}

// ---- vectors over a row -----------------------------------------------------------------------
template <typename P>
using ElemOf = std::remove_cv_t<std::remove_pointer_t<P>>;

// Stores vec(xf, i) at dst + i for every vector of count >= N outputs; the
// last partial vector is computed again at count - N (the same values).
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

// Outputs e0 .. e1 - 1 (e1 - e0 >= N) of vec(x, e), stored at pDst + e.
template <typename T, int64_t Halo, class Vec>
HWY_INLINE void vectorsOverSource(const T* x, float* pDst, int64_t e0, int64_t e1, const Vec& vec) {
  vectorsOver(x + e0, pDst + e0, e1 - e0, vec);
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
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
  int64_t e = 0;
  if (N > 0) {
    if constexpr (std::is_integral_v<T>) {
      auto vec = [&](const auto* xf, int64_t i) OXV_GAUSSIAN_LAMBDA_INLINE {
        return rowFixedVec<ElemOf<decltype(xf)>, Ch, R, plain::RowOrder::kCentreFirst>(xf, i, hk);
      };
      if (n >= N) {
        vectorsOverSource<T, int64_t{R} * Ch>(x, pDst, 0, n, vec);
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
// Radii 4 .. kMaxFixedRadius (kernel sizes 9 .. 31) are compiled with every
// tap unrolled; other radii take the loops further below.
inline constexpr int kMinFixedRadius = 4;
inline constexpr int kMaxFixedRadius = 15;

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
      for (int l = 0; l < 16; ++l)
        a[l] = Skip ? hn::Mul(hk[1 + l], pair(1 + l)) : hn::MulAdd(hk[1 + l], pair(1 + l), hn::Zero(df));
      for (int g = 1; g < G; ++g)
        for (int l = 0; l < 16; ++l) a[l] = hn::MulAdd(hk[16 * g + 1 + l], pair(16 * g + 1 + l), a[l]);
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
      for (int l = 0; l < 16; ++l)
        a[l] = Skip ? hn::Mul(hk[1 + l], pair(1 + l)) : hn::MulAdd(hk[1 + l], pair(1 + l), hn::Zero(df));
      for (int g = 1; g < G; ++g)
        for (int l = 0; l < 16; ++l) a[l] = hn::MulAdd(hk[16 * g + 1 + l], pair(16 * g + 1 + l), a[l]);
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
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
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
              vectorsOverSource<T, R>(x, pDst, e, e + kPiece, group);
            }
            __builtin_prefetch(ahead + e - R);
            __builtin_prefetch(ahead + vectorEnd + R - 1);
          }
          vectorsOverSource<T, R>(x, pDst, e, vectorEnd, group);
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
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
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
          vectorsOverSource<T, 3 * R>(x, pDst, done, n, vec);
        } else if (n > done) {
          hn::StoreU(vec(x, n - N), df, pDst + n - N);
        }
        return;
      }
    }
    if (n >= N) {
      vectorsOverSource<T, 3 * R>(x, pDst, 0, n, vec);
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

template <typename T, int Ch, int... I>
constexpr auto makeRowAnyFixedTable(std::integer_sequence<int, I...>) {
  return std::array<RowAnyFixedFn<T, Ch>, sizeof...(I)>{
      &rowAnyFixedEntry<T, Ch, kMinFixedRadius + I>...};
}

// The unrolled kernel for radius r, or null.
template <typename T, int Ch>
HWY_INLINE RowAnyFixedFn<T, Ch> rowAnyFixedFor(int r) {
  static constexpr auto kTable = makeRowAnyFixedTable<T, Ch>(
      std::make_integer_sequence<int, kMaxFixedRadius - kMinFixedRadius + 1>());
  if (r < kMinFixedRadius || r > kMaxFixedRadius) return nullptr;
  return kTable[static_cast<size_t>(r - kMinFixedRadius)];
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

// ---- column kernels ----------------------------------------------------------------------
// Column stores: with Stream (float destinations of planes written past the
// cache) a vector at a vector-aligned address is stored non-temporally, any
// other as before; the values are the same.
template <bool Stream, typename D>
HWY_INLINE void storeColumn(VF s, D* p) {
  if constexpr (Stream) {
    static_assert(std::is_same_v<D, float>);
    const DF df;
    if (reinterpret_cast<uintptr_t>(p) % (hn::Lanes(df) * sizeof(float)) == 0) {
      hn::Stream(s, df, p);
    } else {
      hn::StoreU(s, df, p);
    }
  } else {
    storeConverted(s, p);
  }
}
template <bool Stream, typename D>
HWY_INLINE void storeColumn4(const VF* s, D* p) {
  if constexpr (Stream) {
    const int64_t N = static_cast<int64_t>(hn::Lanes(DF()));
    for (int u = 0; u < 4; ++u) storeColumn<true>(s[u], p + u * N);
  } else {
    storeConverted4(s, p);
  }
}

// Where the vector loops of a streamed column row start: a row that is not
// vector-aligned but float-aligned has its first vector stored at 0 (by the
// caller) and the loops start at the first aligned element, computing the
// elements between again (the same values); otherwise at 0.
HWY_INLINE int64_t streamStart(const float* out, int64_t n) {
  const int64_t bytes = static_cast<int64_t>(hn::Lanes(DF()) * sizeof(float));
  const int64_t a = static_cast<int64_t>(reinterpret_cast<uintptr_t>(out) % static_cast<uintptr_t>(bytes));
  if (a == 0 || a % 4 != 0 || n < (bytes - a) / 4 + static_cast<int64_t>(hn::Lanes(DF()))) return 0;
  return (bytes - a) / 4;
}

// The any-size column kernel with the radius known at compile time.  With
// Scratch it leaves the accumulator row and (integer destinations) the spare
// row as colAny does; without, it writes the destination row only, for
// callers that do not read the scratch rows again.
template <typename D, int R, bool Scratch, bool Stream = false>
void colAnyFixed(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
                 const float* h) {
  static_assert(!(Scratch && Stream));
  if (n <= 0) return;
  const DF df;
  constexpr int K = 2 * R + 1;
  const plain::Window w{pRing, ringStep, centre, K};
  const float* rows[K];
  for (int d = -R; d <= R; ++d) rows[d + R] = w.row(d);
  float* acc = w.row(-R);
  float* spare = reinterpret_cast<float*>(pRing + int64_t{K} * ringStep);
  D* out = static_cast<D*>(pDst);
  VF hk[R + 1];
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
  auto sumAt = [&](int64_t i, VF& a) {
    a = hn::Mul(hk[0], hn::Add(hn::LoadU(df, rows[0] + i), hn::LoadU(df, rows[2 * R] + i)));
    for (int j = 1; j < R; ++j)
      a = hn::MulAdd(hk[j], hn::Add(hn::LoadU(df, rows[j] + i), hn::LoadU(df, rows[2 * R - j] + i)), a);
    return hn::MulAdd(hk[R], hn::LoadU(df, rows[R] + i), a);
  };
  const int64_t N = vectorLanes();
  int64_t x = 0;
  if constexpr (Stream) {
    if (N > 0 && (x = streamStart(out, n)) != 0) {
      VF a;
      hn::StoreU(sumAt(0, a), df, out);
    }
  }
  if (N > 0) {
    // Strips of eight vectors with the taps outermost: each row pointer is
    // fetched once per strip and the sums stay in registers; every element
    // still takes its taps in the order of sumAt.
    constexpr int U = 8;
    for (; x + U * N <= n; x += U * N) {
      VF s[U], a[U];
      {
        const float* p0 = rows[0] + x;
        const float* p1 = rows[2 * R] + x;
        for (int u = 0; u < U; ++u)
          a[u] = hn::Mul(hk[0], hn::Add(hn::LoadU(df, p0 + u * N), hn::LoadU(df, p1 + u * N)));
      }
      for (int j = 1; j < R; ++j) {
        const float* p0 = rows[j] + x;
        const float* p1 = rows[2 * R - j] + x;
        const VF hj = hk[j];
        for (int u = 0; u < U; ++u)
          a[u] = hn::MulAdd(hj, hn::Add(hn::LoadU(df, p0 + u * N), hn::LoadU(df, p1 + u * N)), a[u]);
      }
      {
        const float* pc = rows[R] + x;
        for (int u = 0; u < U; ++u) s[u] = hn::MulAdd(hk[R], hn::LoadU(df, pc + u * N), a[u]);
      }
      if constexpr (Scratch) {
        for (int u = 0; u < U; ++u) {
          hn::StoreU(a[u], df, acc + x + u * N);
          if constexpr (!std::is_same_v<D, float>) hn::StoreU(s[u], df, spare + x + u * N);
        }
      }
      storeColumn4<Stream>(s, out + x);
      storeColumn4<Stream>(s + 4, out + x + 4 * N);
    }
    for (; x + 4 * N <= n; x += 4 * N) {
      VF s[4], a[4];
      for (int u = 0; u < 4; ++u) s[u] = sumAt(x + u * N, a[u]);
      if constexpr (Scratch) {
        for (int u = 0; u < 4; ++u) {
          hn::StoreU(a[u], df, acc + x + u * N);
          if constexpr (!std::is_same_v<D, float>) hn::StoreU(s[u], df, spare + x + u * N);
        }
      }
      storeColumn4<Stream>(s, out + x);
    }
    for (; x + N <= n; x += N) {
      VF a;
      const VF s = sumAt(x, a);
      if constexpr (Scratch) {
        hn::StoreU(a, df, acc + x);
        if constexpr (!std::is_same_v<D, float>) hn::StoreU(s, df, spare + x);
      }
      storeColumn<Stream>(s, out + x);
    }
  }
  for (; x < n; ++x) {
    const float s = plain::columnAnyAt(w, x, h, R);
    if constexpr (Scratch && !std::is_same_v<D, float>) spare[x] = s;
    out[x] = plain::toDestination<D>(s);
  }
  if constexpr (Stream) hwy::FlushStream();
}

template <typename D, bool Scratch, int... I>
constexpr auto makeColAnyFixedTable(std::integer_sequence<int, I...>) {
  return std::array<void (*)(uint8_t*, int64_t, int32_t, void*, int64_t, const float*), sizeof...(I)>{
      &colAnyFixed<D, kMinFixedRadius + I, Scratch>...};
}

template <typename D, bool Scratch>
HWY_INLINE auto colAnyFixedFor(int r) {
  static constexpr auto kTable = makeColAnyFixedTable<D, Scratch>(
      std::make_integer_sequence<int, kMaxFixedRadius - kMinFixedRadius + 1>());
  using Fn = typename decltype(kTable)::value_type;
  if (r < kMinFixedRadius || r > kMaxFixedRadius) return Fn{nullptr};
  return kTable[static_cast<size_t>(r - kMinFixedRadius)];
}

template <typename D, int R, bool Stream = false>
void colFixed(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
              const float* h, int32_t kernelSize, int32_t exceedsCache) {
  if (n <= 0) return;
  const DF df;
  const plain::Window w{pRing, ringStep, centre, 2 * R + 1};
  const float* rows[2 * R + 1];
  for (int d = -R; d <= R; ++d) rows[d + R] = w.row(d);
  D* out = static_cast<D*>(pDst);
  const bool centreFirst = std::is_same_v<D, float> && R == 1 && exceedsCache != 0;
  const int64_t N = vectorLanes();
  VF hk[R + 1];
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
  int64_t x = 0;
  auto sumAt = [&](int64_t i) {
    auto pair = [&](int d) {
      return hn::Add(hn::LoadU(df, rows[R - d] + i), hn::LoadU(df, rows[R + d] + i));
    };
    const VF c = hn::LoadU(df, rows[R] + i);
    VF s;
    if (centreFirst) {
      s = hn::MulAdd(hk[0], pair(1), hn::Mul(hk[1], c));
    } else {
      s = hn::Mul(hk[0], pair(R));
      for (int j = 1; j < R; ++j) s = hn::MulAdd(hk[j], pair(R - j), s);
      s = hn::MulAdd(hk[R], c, s);
    }
    return s;
  };
  if constexpr (Stream) {
    if (N > 0 && (x = streamStart(out, n)) != 0) hn::StoreU(sumAt(0), df, out);
  }
  if (N > 0) {
    for (; x + 4 * N <= n; x += 4 * N) {
      VF s[4];
      for (int u = 0; u < 4; ++u) s[u] = sumAt(x + u * N);
      storeColumn4<Stream>(s, out + x);
    }
    for (; x + N <= n; x += N) storeColumn<Stream>(sumAt(x), out + x);
  }
  for (; x < n; ++x)
    out[x] = plain::toDestination<D>(centreFirst ? plain::columnSum3CentreFirstAt(w, x, h)
                                                 : plain::columnSumAt(w, x, h, R));
  if constexpr (Stream) hwy::FlushStream();
  (void)kernelSize;
}

template <typename D>
void colAny(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
            const float* h, int32_t kernelSize, int32_t exceedsCache) {
  if (n <= 0) return;
  if (const auto fixed = colAnyFixedFor<D, true>(kernelSize >> 1)) {
    fixed(pRing, ringStep, centre, pDst, n, h);
    return;
  }
  const DF df;
  const int r = kernelSize >> 1;
  const plain::Window w{pRing, ringStep, centre, kernelSize};
  float* acc = w.row(-r);
  float* spare = reinterpret_cast<float*>(pRing + int64_t{kernelSize} * ringStep);
  const float* centreRow = w.row(0);
  D* out = static_cast<D*>(pDst);
  const int64_t N = vectorLanes();
  int64_t x = 0;
  const int top = ((centre - r) % kernelSize + kernelSize) % kernelSize;
  const int bottom = (centre + r) % kernelSize;
  auto rowAt = [&](int i) { return reinterpret_cast<const float*>(pRing + i * ringStep); };
  if (N > 0) {
    // Four vectors at a time: four independent chains of the same operations.
    constexpr int U = 4;
    const VF h0 = hn::Set(df, h[0]);
    const VF hr = hn::Set(df, h[r]);
    for (; x + U * N <= n; x += U * N) {
      VF a[U];
      const float* far = rowAt(bottom);
      for (int u = 0; u < U; ++u)
        a[u] = hn::Mul(h0, hn::Add(hn::LoadU(df, acc + x + u * N), hn::LoadU(df, far + x + u * N)));
      int lo = top, hi = bottom;
      for (int j = 1; j < r; ++j) {
        lo = lo + 1 == kernelSize ? 0 : lo + 1;
        hi = hi == 0 ? kernelSize - 1 : hi - 1;
        const VF hj = hn::Set(df, h[j]);
        const float* pl = rowAt(lo);
        const float* ph = rowAt(hi);
        for (int u = 0; u < U; ++u)
          a[u] = hn::MulAdd(hj, hn::Add(hn::LoadU(df, pl + x + u * N), hn::LoadU(df, ph + x + u * N)), a[u]);
      }
      for (int u = 0; u < U; ++u) {
        hn::StoreU(a[u], df, acc + x + u * N);
        const VF s = hn::MulAdd(hr, hn::LoadU(df, centreRow + x + u * N), a[u]);
        if constexpr (!std::is_same_v<D, float>) hn::StoreU(s, df, spare + x + u * N);
        storeConverted(s, out + x + u * N);
      }
    }
    for (; x + N <= n; x += N) {
      VF a = hn::Mul(hn::Set(df, h[0]), hn::Add(hn::LoadU(df, acc + x), hn::LoadU(df, rowAt(bottom) + x)));
      // Rows at distance -(r - j) and r - j walk towards the centre.
      int lo = top, hi = bottom;
      for (int j = 1; j < r; ++j) {
        lo = lo + 1 == kernelSize ? 0 : lo + 1;
        hi = hi == 0 ? kernelSize - 1 : hi - 1;
        const VF p = hn::Add(hn::LoadU(df, rowAt(lo) + x), hn::LoadU(df, rowAt(hi) + x));
        a = hn::MulAdd(hn::Set(df, h[j]), p, a);
      }
      hn::StoreU(a, df, acc + x);
      const VF s = hn::MulAdd(hn::Set(df, h[r]), hn::LoadU(df, centreRow + x), a);
      if constexpr (!std::is_same_v<D, float>) hn::StoreU(s, df, spare + x);
      storeConverted(s, out + x);
    }
  }
  for (; x < n; ++x) {
    const float s = plain::columnAnyAt(w, x, h, r);
    if constexpr (!std::is_same_v<D, float>) spare[x] = s;
    out[x] = plain::toDestination<D>(s);
  }
  (void)exceedsCache;
}

struct VectorKernelSet {
  template <typename D, int R>
  static void colFixed(uint8_t* a, int64_t b, int32_t c, void* d, int64_t e, const float* f,
                       int32_t g, int32_t i) {
    HWY_NAMESPACE::colFixed<D, R>(a, b, c, d, e, f, g, i);
  }
  template <typename D>
  static void colAny(uint8_t* a, int64_t b, int32_t c, void* d, int64_t e, const float* f,
                     int32_t g, int32_t i) {
    HWY_NAMESPACE::colAny<D>(a, b, c, d, e, f, g, i);
  }
  template <typename T, int Ch, int R>
  static void rowFixed(const void* a, float* b, int64_t c, const float* d, int32_t e) {
    HWY_NAMESPACE::rowFixed<T, Ch, R>(a, b, c, d, e);
  }
  template <typename T, int Ch>
  static void rowAny(const void* a, float* b, int64_t c, const float* d, int32_t e) {
    HWY_NAMESPACE::rowAny<T, Ch>(a, b, c, d, e);
  }
};

const GaussianKernelTable kVectorTable = buildGaussianKernelTable<VectorKernelSet>();

template <typename T, int R>
void rowAnyC1RangeEntry(const void* pSrc, float* pDst, int64_t n, int64_t e0, int64_t e1,
                        const float* h, int32_t, const void* pAhead) {
  rowAnyC1FixedRange<T, R>(static_cast<const T*>(pSrc), pDst, n, e0, e1, h,
                           static_cast<const T*>(pAhead));
}

template <typename T, int... I>
constexpr auto makeRowRangeTable(std::integer_sequence<int, I...>) {
  return std::array<RowRangeKernel, sizeof...(I)>{&rowAnyC1RangeEntry<T, kMinFixedRadius + I>...};
}

template <typename T>
RowRangeKernel rowRangeFor(int r) {
  static constexpr auto kTable = makeRowRangeTable<T>(
      std::make_integer_sequence<int, kMaxFixedRadius - kMinFixedRadius + 1>());
  if (r < kMinFixedRadius || r > kMaxFixedRadius) return nullptr;
  return kTable[static_cast<size_t>(r - kMinFixedRadius)];
}

template <typename D, int R, bool Stream>
void colAnyNoScratchEntry(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
                          const float* h, int32_t, int32_t) {
  colAnyFixed<D, R, false, Stream>(pRing, ringStep, centre, pDst, n, h);
}

template <typename D, bool Stream, int... I>
constexpr auto makeColNoScratchTable(std::integer_sequence<int, I...>) {
  return std::array<ColumnKernel, sizeof...(I)>{
      &colAnyNoScratchEntry<D, kMinFixedRadius + I, Stream>...};
}

// The any-size column kernels store past the cache up to this radius: the
// fewer the taps, the more of a call the destination traffic is (measured:
// a gain at 11 taps, none at 21).
inline constexpr int kMaxStreamRadius = 7;

template <typename D, bool Stream = false>
ColumnKernel colNoScratchFor(int r) {
  constexpr int kMax = Stream ? kMaxStreamRadius : kMaxFixedRadius;
  static constexpr auto kTable = makeColNoScratchTable<D, Stream>(
      std::make_integer_sequence<int, kMax - kMinFixedRadius + 1>());
  if (r < kMinFixedRadius || r > kMax) return nullptr;
  return kTable[static_cast<size_t>(r - kMinFixedRadius)];
}

// Destination rows y and y + 1 of the any-size column kernel in one pass over
// the window rows y - R .. y + 1 + R (ring slots counted modulo `slots` from
// the centre slot of row y): each ring row is loaded once for both rows, and
// every element still takes its taps in the order of colAnyFixed.  Row
// y + 1 is left out when pDst1 is null.  Nothing but the destination rows is
// written.
template <typename D, int R>
void colAnyTwoRows(uint8_t* pRing, int64_t ringStep, int32_t centre, int32_t slots, void* pDst0,
                   void* pDst1, int64_t n, const float* h) {
  if (n <= 0) return;
  const DF df;
  const plain::Window w0{pRing, ringStep, centre, slots};
  const plain::Window w1{pRing, ringStep, centre + 1 == slots ? 0 : centre + 1, slots};
  const float* rows[2 * R + 2];
  for (int i = 0; i < 2 * R + 2; ++i) rows[i] = w0.row(i - R);
  D* out0 = static_cast<D*>(pDst0);
  D* out1 = static_cast<D*>(pDst1);
  VF hk[R + 1];
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
  const int64_t N = vectorLanes();
  int64_t x = 0;
  if (N > 0 && out1 != nullptr) {
    // Row y takes rows j and 2R - j at tap j, row y + 1 rows j + 1 and
    // 2R + 1 - j: the low row of one tap of y + 1 is the low row of the next
    // tap of y, the high row of one tap of y the high row of the next of y + 1.
    constexpr int U = 2;
    for (; x + U * N <= n; x += U * N) {
      VF a0[U], a1[U], lo[U], hi[U];
      for (int u = 0; u < U; ++u) {
        const int64_t i = x + u * N;
        const VF hi0 = hn::LoadU(df, rows[2 * R] + i);
        lo[u] = hn::LoadU(df, rows[1] + i);
        a0[u] = hn::Mul(hk[0], hn::Add(hn::LoadU(df, rows[0] + i), hi0));
        a1[u] = hn::Mul(hk[0], hn::Add(lo[u], hn::LoadU(df, rows[2 * R + 1] + i)));
        hi[u] = hi0;
      }
      for (int j = 1; j < R; ++j) {
        for (int u = 0; u < U; ++u) {
          const int64_t i = x + u * N;
          const VF hiNew = hn::LoadU(df, rows[2 * R - j] + i);
          const VF loNew = hn::LoadU(df, rows[j + 1] + i);
          a0[u] = hn::MulAdd(hk[j], hn::Add(lo[u], hiNew), a0[u]);
          a1[u] = hn::MulAdd(hk[j], hn::Add(loNew, hi[u]), a1[u]);
          lo[u] = loNew;
          hi[u] = hiNew;
        }
      }
      // lo: row R (the centre of y), hi: row R + 1 (the centre of y + 1).
      for (int u = 0; u < U; ++u) {
        storeConverted(hn::MulAdd(hk[R], lo[u], a0[u]), out0 + x + u * N);
        storeConverted(hn::MulAdd(hk[R], hi[u], a1[u]), out1 + x + u * N);
      }
    }
  }
  if (N > 0) {
    for (int64_t e = x; e + N <= n; e += N) {
      auto sumAt = [&](const float* const* rw) {
        VF a = hn::Mul(hk[0], hn::Add(hn::LoadU(df, rw[0] + e), hn::LoadU(df, rw[2 * R] + e)));
        for (int j = 1; j < R; ++j)
          a = hn::MulAdd(hk[j], hn::Add(hn::LoadU(df, rw[j] + e), hn::LoadU(df, rw[2 * R - j] + e)), a);
        return hn::MulAdd(hk[R], hn::LoadU(df, rw[R] + e), a);
      };
      storeConverted(sumAt(rows), out0 + e);
      if (out1 != nullptr) storeConverted(sumAt(rows + 1), out1 + e);
      x = e + N;
    }
  }
  for (; x < n; ++x) {
    out0[x] = plain::toDestination<D>(plain::columnSumAt(w0, x, h, R));
    if (out1 != nullptr) out1[x] = plain::toDestination<D>(plain::columnSumAt(w1, x, h, R));
  }
}

template <typename D, int... I>
constexpr auto makeColTwoRowsTable(std::integer_sequence<int, I...>) {
  return std::array<ColumnTwoRowsKernel, sizeof...(I)>{&colAnyTwoRows<D, kMinFixedRadius + I>...};
}

template <typename D>
ColumnTwoRowsKernel colTwoRowsFor(int r) {
  static constexpr auto kTable = makeColTwoRowsTable<D>(
      std::make_integer_sequence<int, kMaxFixedRadius - kMinFixedRadius + 1>());
  if (r < kMinFixedRadius || r > kMaxFixedRadius) return nullptr;
  return kTable[static_cast<size_t>(r - kMinFixedRadius)];
}

// 3-, 5- and 7-tap column kernels of 8u destinations over two destination
// rows at a time (gaussian_fixed_driver.h): the window of row y + 1 is that
// of row y shifted by one ring row, so a step over both loads the 2R + 2
// rows once.  Each element takes its taps in the order of colFixed and the
// same conversion.  The ring has `slots` rows; ring row (centre + d) mod
// slots holds the source row at distance d from destination row y.
template <int R>
void columnRows8u(uint8_t* pRing, int64_t ringStep, int32_t centre, int32_t slots,
                  uint8_t* pDst0, uint8_t* pDst1, int64_t n, const float* h) {
  if (n <= 0) return;
  const DF df;
  constexpr int K = 2 * R + 1;
  const plain::Window w0{pRing, ringStep, centre, slots};
  // rows[i]: the source row at distance i - R from destination row y.
  const float* rows[K + 1];
  for (int i = 0; i <= K; ++i) rows[i] = w0.row(i - R);
  VF hk[R + 1];
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  // The sum of destination row y + o (o = 0, 1) at element i, in the order
  // of the one-row kernel.
  auto sumAt = [&](int o, int64_t i) __attribute__((always_inline)) {
    const float* const* q = rows + o;
    VF s = hn::Mul(hk[0], hn::Add(hn::LoadU(df, q[0] + i), hn::LoadU(df, q[2 * R] + i)));
    for (int j = 1; j < R; ++j)
      s = hn::MulAdd(hk[j], hn::Add(hn::LoadU(df, q[j] + i), hn::LoadU(df, q[2 * R - j] + i)), s);
    return hn::MulAdd(hk[R], hn::LoadU(df, q[R] + i), s);
  };
  int64_t x = 0;
  if (pDst1 != nullptr) {
    for (; x + 4 * N <= n; x += 4 * N) {
      VF s0[4], s1[4];
      for (int u = 0; u < 4; ++u) {
        s0[u] = sumAt(0, x + u * N);
        s1[u] = sumAt(1, x + u * N);
      }
      store::storeBounded8u4(s0, pDst0 + x);
      store::storeBounded8u4(s1, pDst1 + x);
    }
    for (; x + N <= n; x += N) {
      const VF s0 = sumAt(0, x), s1 = sumAt(1, x);
      storeConverted(s0, pDst0 + x);
      storeConverted(s1, pDst1 + x);
    }
    const plain::Window w1{pRing, ringStep, centre + 1 == slots ? 0 : centre + 1, slots};
    for (int64_t e = x; e < n; ++e) pDst1[e] = plain::toDestination<uint8_t>(plain::columnSumAt(w1, e, h, R));
  } else {
    for (; x + 4 * N <= n; x += 4 * N) {
      VF s0[4];
      for (int u = 0; u < 4; ++u) s0[u] = sumAt(0, x + u * N);
      storeConverted4(s0, pDst0 + x);
    }
    for (; x + N <= n; x += N) {
      const VF s0 = sumAt(0, x);
      storeConverted(s0, pDst0 + x);
    }
  }
  for (; x < n; ++x) pDst0[x] = plain::toDestination<uint8_t>(plain::columnSumAt(w0, x, h, R));
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// The two-row any-size column kernel of the 8u or 16s destination group for
// kernel size k, or null.
ColumnTwoRowsKernel VectorColumnTwoRows(int32_t group, int32_t kernelSize) {
#if !OXV_SIMD_FMA_TARGET
  (void)group;
  (void)kernelSize;
  return nullptr;
#else
  const int r = kernelSize >> 1;
  switch (group) {
    case kColumnGroup8u:
      return colTwoRowsFor<uint8_t>(r);
    case kColumnGroup16s:
      return colTwoRowsFor<int16_t>(r);
    default:
      return nullptr;
  }
#endif
}

// The one-channel any-size range kernel of an integer source (type index 0
// 8u, 1 16u, 2 16s) for kernel size k, or null.
RowRangeKernel VectorRowRangeC1(int32_t typeIndex, int32_t kernelSize) {
#if !OXV_SIMD_FMA_TARGET
  (void)typeIndex;
  (void)kernelSize;
  return nullptr;
#else
  const int r = kernelSize >> 1;
  switch (typeIndex) {
    case 0:
      return rowRangeFor<uint8_t>(r);
    case 1:
      return rowRangeFor<uint16_t>(r);
    case 2:
      return rowRangeFor<int16_t>(r);
    default:
      return nullptr;
  }
#endif
}

// The any-size column kernel of destination group g that writes the
// destination row only, or null.
ColumnKernel VectorColumnNoScratch(int32_t group, int32_t kernelSize) {
#if !OXV_SIMD_FMA_TARGET
  (void)group;
  (void)kernelSize;
  return nullptr;
#else
  const int r = kernelSize >> 1;
  switch (group) {
    case kColumnGroup8u:
      return colNoScratchFor<uint8_t>(r);
    case kColumnGroup16u:
      return colNoScratchFor<uint16_t>(r);
    case kColumnGroup16s:
      return colNoScratchFor<int16_t>(r);
    default:
      return colNoScratchFor<float>(r);
  }
#endif
}

// The 32f column kernel of a kernel size that stores past the cache (the
// table's fixed-tap kernel, or the any-size kernel without scratch rows,
// with the same values), or null.
ColumnKernel VectorColumnPastCache32f(int32_t kernelSize) {
#if !OXV_SIMD_FMA_TARGET
  (void)kernelSize;
  return nullptr;
#else
  switch (gaussianTapClass(kernelSize)) {
    case 0:
      return &colFixed<float, 1, true>;
    case 1:
      return &colFixed<float, 2, true>;
    case 2:
      return &colFixed<float, 3, true>;
    default:
      return colNoScratchFor<float, true>(kernelSize >> 1);
  }
#endif
}

// The two-row 8u column kernel of tap class 0, 1 or 2, or null.
ColumnRowsKernel VectorColumnRows8u(int32_t tapClass) {
#if !OXV_SIMD_FMA_TARGET
  (void)tapClass;
  return nullptr;
#else
  switch (tapClass) {
    case 0:
      return &columnRows8u<1>;
    case 1:
      return &columnRows8u<2>;
    case 2:
      return &columnRows8u<3>;
    default:
      return nullptr;
  }
#endif
}

// Only targets whose MulAdd fuses may serve; the dispatcher may pick another
// (a processor below AVX2, or a target chosen while a test masked the others).
const GaussianKernelTable* VectorKernelTable() {
#if OXV_SIMD_FMA_TARGET
  return &kVectorTable;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::gaussian
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::gaussian {

HWY_EXPORT(VectorKernelTable);
HWY_EXPORT(VectorRowRangeC1);
HWY_EXPORT(VectorColumnNoScratch);
HWY_EXPORT(VectorColumnRows8u);

RowRangeKernel gaussianVectorRowRangeC1(int32_t typeIndex, int32_t kernelSize) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorRowRangeC1)(typeIndex, kernelSize);
}

ColumnKernel gaussianVectorColumnNoScratch(int32_t group, int32_t kernelSize) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorColumnNoScratch)(group, kernelSize);
}

ColumnRowsKernel gaussianVectorColumnRows8u(int32_t tapClass) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorColumnRows8u)(tapClass);
}

const GaussianKernelTable* gaussianVectorKernels() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorKernelTable)();
}

HWY_EXPORT(VectorColumnTwoRows);
HWY_EXPORT(VectorColumnPastCache32f);

ColumnKernel gaussianVectorColumnPastCache32f(int32_t kernelSize) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorColumnPastCache32f)(kernelSize);
}

ColumnTwoRowsKernel gaussianVectorColumnTwoRows(int32_t group, int32_t kernelSize) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorColumnTwoRows)(group, kernelSize);
}

}  // namespace oxv::gaussian
#endif
