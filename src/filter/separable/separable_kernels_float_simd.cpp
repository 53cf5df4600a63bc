// Separable filter, floating-point path: the vector twins of the plain row
// ranges of separable_kernels_float.h (the column ranges:
// separable_columns_float_simd.cpp).  Each element is computed in the same
// order of operations as its plain form, lane by lane, so results do not
// depend on the vector width.  A range's last elements are taken by one
// more vector ending at its last element; a range shorter than a vector
// reads and writes its first lanes only.  Orders without a vector form here
// run plainly.
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/separable/separable_kernels_float_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <cstring>

#include "filter/separable/separable_kernels_float.h"
#include "filter/separable/separable_simd-inl.h"
#include "frame/window_shift-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::separable {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

HWY_INLINE VF loadAsFloat(DF d, const float* p) { return hn::LoadU(d, p); }
HWY_INLINE VF loadAsFloat(DF d, const uint16_t* p) {
  const hn::Rebind<uint16_t, DF> du16;
  const hn::Rebind<int32_t, DF> di32;
  return hn::ConvertTo(d, hn::PromoteTo(di32, hn::LoadU(du16, p)));
}

// Window loads: whole vectors, or (float rows shorter than a vector) the
// first lanes only, the others zero and never touched in memory.
struct FullLoad {
  template <class T>
  HWY_INLINE VF operator()(DF d, const T* p) const { return loadAsFloat(d, p); }
};
struct FirstLanesLoad {
  hn::Mask<DF> m;
  HWY_INLINE VF operator()(DF d, const float* p) const { return hn::MaskedLoad(m, d, p); }
};

// Coefficient k as a vector: broadcast where it is used, or (kernels of a
// length known at compile time) broadcast once per range and held.
struct BroadcastCoefs {
  Coef c;
  HWY_INLINE BroadcastCoefs(DF, Coef coefs) : c(coefs) {}
  HWY_INLINE VF operator()(DF d, int64_t k) const { return hn::Set(d, c[k]); }
};
template <int kTaps>
struct HeldCoefs {
  VF v[kTaps];
  HWY_INLINE HeldCoefs(DF d, Coef c) {
    for (int k = 0; k < kTaps; ++k) v[k] = hn::Set(d, c[k]);
  }
  // (k < kTaps wherever a kernel of kTaps taps asks.)
  HWY_INLINE VF operator()(DF, int64_t k) const { return v[k < kTaps ? k : 0]; }
};

#if HWY_TARGET == HWY_AVX2
// Windows of one-channel float rows (taps one element apart, at most five)
// for vectors of eight from a 64-byte aligned `src`: a vector that starts a
// cache line reads its windows with plain loads, which stay inside the line;
// the vector in the line's second half shifts its window k out of its own
// aligned vector and the next one (shiftedWindow), since its unaligned
// windows would cross the line.  The same values as the loads.
struct LineWindows {
  HWY_INLINE VF window(DF d, const float* src, int u, int64_t k) const {
    const float* p = src + 8 * u;
    if (u % 2 == 0 || k == 0) return hn::LoadU(d, p + k);
    return oxv::HWY_NAMESPACE::shiftedWindow(d, hn::Load(d, p), hn::Load(d, p + 8), k);
  }
};
template <class Load>
constexpr bool kLineWindows = std::is_same_v<Load, LineWindows>;
#else
template <class Load>
constexpr bool kLineWindows = false;
#endif

// U vectors of consecutive elements from `src`, window value k at + stride*k.
template <Order kOrder, int U, class T, class Load = FullLoad, class Coefs = BroadcastCoefs>
HWY_INLINE void rowVectors(DF d, const T* src, int64_t stride, Coef c, int64_t n, VF (&acc)[U],
                           Load ld = {}, const Coefs* held = nullptr) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  auto tap = [&](int u, int64_t k) HWY_ATTR {
    if constexpr (kLineWindows<Load>)
      return ld.window(d, src, u, k);
    else
      return ld(d, src + u * N + k * stride);
  };
  auto cv = [&](int64_t k) HWY_ATTR {
    if constexpr (std::is_same_v<Coefs, BroadcastCoefs>)
      return hn::Set(d, c[k]);
    else
      return (*held)(d, k);
  };
  switch (kOrder) {
    case Order::kSequential:
      for (int u = 0; u < U; ++u) acc[u] = hn::Zero(d);
      for (int64_t k = 0; k < n; ++k) {
        const VF ck = cv(k);
        for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(ck, tap(u, k), acc[u]);
      }
      break;
    case Order::kProductFirst: {
      const VF c0 = cv(0);
      for (int u = 0; u < U; ++u) acc[u] = hn::Mul(c0, tap(u, 0));
      for (int64_t k = 1; k < n; ++k) {
        const VF ck = cv(k);
        for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(ck, tap(u, k), acc[u]);
      }
      break;
    }
    case Order::kSecondFirst: {
      const VF c0 = cv(0), c1 = cv(1);
      for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(c0, tap(u, 0), hn::Mul(c1, tap(u, 1)));
      for (int64_t k = 2; k < n; ++k) {
        const VF ck = cv(k);
        for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(ck, tap(u, k), acc[u]);
      }
      break;
    }
    case Order::kBlock5: {
      const VF c0 = cv(0), c1 = cv(1), c2 = cv(2), c3 = cv(3), c4 = cv(4);
      for (int u = 0; u < U; ++u) {
        const VF x = hn::MulAdd(c2, tap(u, 2), hn::Mul(c3, tap(u, 3)));
        const VF y = hn::MulAdd(c4, tap(u, 4), hn::MulAdd(c0, tap(u, 0), hn::Mul(c1, tap(u, 1))));
        acc[u] = hn::Add(x, y);
      }
      break;
    }
    case Order::kLane8: {
      // Eight partial sums per lane, folded; then the tail taps, the U
      // vectors' chains interleaved.
      const int64_t k8 = n / 8 * 8;
      for (int u = 0; u < U; ++u) {
        VF s[8];
        for (int j = 0; j < 8; ++j) s[j] = hn::Zero(d);
        for (int64_t k = 0; k < k8; k += 8)
          for (int j = 0; j < 8; ++j) s[j] = hn::MulAdd(hn::Set(d, c[k + j]), tap(u, k + j), s[j]);
        VF v[4];
        for (int j = 0; j < 4; ++j) v[j] = hn::Add(s[j], s[j + 4]);
        acc[u] = hn::Add(hn::Add(v[0], v[2]), hn::Add(v[1], v[3]));
      }
      for (int64_t k = k8; k < n; ++k) {
        const VF ck = hn::Set(d, c[k]);
        for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(ck, tap(u, k), acc[u]);
      }
      break;
    }
    case Order::kOctet16: {
      const int64_t k16 = n / 16 * 16, k8 = n / 8 * 8;
      for (int u = 0; u < U; ++u) {
        VF t[8];
        for (int j = 0; j < 8; ++j) t[j] = hn::Zero(d);
        if (n >= 16) {
          VF s[16];
          for (int j = 0; j < 16; ++j) s[j] = hn::Zero(d);
          for (int64_t k = 0; k < k16; k += 16)
            for (int j = 0; j < 16; ++j)
              s[j] = hn::MulAdd(hn::Set(d, c[k + j]), tap(u, k + j), s[j]);
          for (int j = 0; j < 8; ++j) t[j] = hn::Add(s[j], s[j + 8]);
        }
        if (k8 > k16)
          for (int j = 0; j < 8; ++j)
            t[j] = hn::MulAdd(hn::Set(d, c[k16 + j]), tap(u, k16 + j), t[j]);
        VF v[4];
        for (int j = 0; j < 4; ++j) v[j] = hn::Add(t[j], t[j + 4]);
        acc[u] = hn::Add(hn::Add(v[0], v[2]), hn::Add(v[1], v[3]));
      }
      for (int64_t k = k8; k < n; ++k) {
        const VF ck = hn::Set(d, c[k]);
        for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(ck, tap(u, k), acc[u]);
      }
      break;
    }
    default:  // no vector form: callers run these plainly
      for (int u = 0; u < U; ++u) acc[u] = hn::Zero(d);
      break;
  }
}

// ---- orders taken one vector at a time ------------------------------------------
// The orders of the row ends and of the outputs after the blocks, lane by
// lane the same operations as evalOrder().
template <class Tap>
HWY_INLINE VF vFmaRun(DF d, const Tap& v, Coef c, int64_t k0, int64_t k1, VF s) {
  for (int64_t k = k0; k < k1; ++k) s = hn::MulAdd(hn::Set(d, c[k]), v(k), s);
  return s;
}
HWY_INLINE VF vFold16(const VF* s) {
  VF t[8], u[4];
  for (int j = 0; j < 8; ++j) t[j] = hn::Add(s[j], s[j + 8]);
  for (int j = 0; j < 4; ++j) u[j] = hn::Add(t[j], t[j + 4]);
  return hn::Add(hn::Add(u[0], u[2]), hn::Add(u[1], u[3]));
}
HWY_INLINE VF vFold8(const VF* s) {
  VF u[4];
  for (int j = 0; j < 4; ++j) u[j] = hn::Add(s[j], s[j + 4]);
  return hn::Add(hn::Add(u[0], u[2]), hn::Add(u[1], u[3]));
}
// Sixteen partial sums over taps k0..k1-1, partial (k - k0) mod 16, unfolded.
template <class Tap>
HWY_INLINE void vLanePartials16(DF d, const Tap& v, Coef c, int64_t k0, int64_t k1, VF (&s)[16]) {
  for (int j = 0; j < 16; ++j) s[j] = hn::Zero(d);
  int64_t k = k0;
  for (; k + 16 <= k1; k += 16)
    for (int j = 0; j < 16; ++j) s[j] = hn::MulAdd(hn::Set(d, c[k + j]), v(k + j), s[j]);
  for (int j = 0; k + j < k1; ++j) s[j] = hn::MulAdd(hn::Set(d, c[k + j]), v(k + j), s[j]);
}
template <class Tap>
HWY_INLINE VF vLaneRun16(DF d, const Tap& v, Coef c, int64_t k0, int64_t k1) {
  VF s[16];
  vLanePartials16(d, v, c, k0, k1, s);
  return vFold16(s);
}
template <class Tap>
HWY_NOINLINE VF vQuadLane(DF d, const Tap& v, Coef c, int64_t k64) {
  VF A[4][16];
  for (int q = 0; q < 4; ++q)
    for (int j = 0; j < 16; ++j) A[q][j] = hn::Zero(d);
  for (int64_t k = 0; k < k64; k += 64)
    for (int q = 0; q < 4; ++q)
      for (int j = 0; j < 16; ++j) {
        const int64_t t = k + 16 * q + j;
        A[q][j] = hn::MulAdd(hn::Set(d, c[t]), v(t), A[q][j]);
      }
  VF V[16];
  for (int j = 0; j < 16; ++j)
    V[j] = hn::Add(hn::Add(A[0][j], A[1][j]), hn::Add(A[2][j], A[3][j]));
  return vFold16(V);
}

template <class Tap>
HWY_INLINE VF wideVector(DF d, const Tap& v, Coef c, int64_t n, Order order) {
  auto x = [&](int64_t k) HWY_ATTR { return hn::Mul(hn::Set(d, c[k]), v(k)); };
  auto cs = [&](int64_t k) HWY_ATTR { return hn::Set(d, c[k]); };
  switch (order) {
    case Order::kEdge3:
      return hn::Add(hn::MulAdd(cs(0), v(0), x(1)), x(2));
    case Order::kSingle3:
      return hn::MulAdd(cs(2), v(2), hn::Add(x(0), x(1)));
    case Order::kSingle5:
      return hn::MulAdd(cs(4), v(4), hn::Add(hn::Add(x(0), x(2)), hn::Add(x(1), x(3))));
    case Order::kLane16: {
      const int64_t k16 = n / 16 * 16;
      return vFmaRun(d, v, c, k16, n, vLaneRun16(d, v, c, 0, k16));
    }
    case Order::kLane16Tail4: {
      const int64_t k16 = n / 16 * 16;
      const VF S = vLaneRun16(d, v, c, 0, k16);
      const int64_t t = n - k16;
      if (t <= 8) return vFmaRun(d, v, c, k16, n, S);
      VF q[16];
      for (int l = 0; l < 16; ++l) q[l] = l < t ? x(k16 + l) : hn::Zero(d);
      return hn::Add(S, vFold16(q));
    }
    case Order::kQuad4: {
      const int64_t k16 = n / 16 * 16, k4 = n / 4 * 4;
      VF R[4];
      for (int j = 0; j < 4; ++j) R[j] = hn::Zero(d);
      if (n >= 16) {
        VF P[16], Q[8];
        vLanePartials16(d, v, c, 0, k16, P);
        for (int j = 0; j < 8; ++j) Q[j] = hn::Add(P[j], P[j + 8]);
        for (int j = 0; j < 4; ++j) R[j] = hn::Add(Q[j], Q[j + 4]);
      }
      for (int64_t k = k16; k < k4; ++k) R[k % 4] = hn::MulAdd(cs(k), v(k), R[k % 4]);
      return vFmaRun(d, v, c, k4, n, hn::Add(hn::Add(R[0], R[2]), hn::Add(R[1], R[3])));
    }
    case Order::kGroupN: {
      if (n <= 8) return vFmaRun(d, v, c, 0, n, hn::Zero(d));
      if (n < 16) return vLaneRun16(d, v, c, 0, n);
      const int64_t k16 = n / 16 * 16, rest = n - k16;
      const VF r = vLaneRun16(d, v, c, 0, k16);
      if (rest <= 8) return vFmaRun(d, v, c, k16, n, r);
      return hn::Add(r, vLaneRun16(d, v, c, k16, n));
    }
    case Order::kSingleN: {
      if (n <= 10) return vFmaRun(d, v, c, 0, n, hn::Zero(d));
      if (n < 64) return vLaneRun16(d, v, c, 0, n);
      const int64_t k64 = n / 64 * 64, rest = n - k64;
      const VF r = vQuadLane(d, v, c, k64);
      if (rest <= 10) return vFmaRun(d, v, c, k64, n, r);
      return hn::Add(r, vLaneRun16(d, v, c, k64, n));
    }
    default:
      return hn::Zero(d);
  }
}

// Orders with a form for U vectors at once (rowVectors), and orders taken
// one vector at a time (wideVector).
inline bool hasBlockRowForm(Order o) {
  return o == Order::kSequential || o == Order::kProductFirst || o == Order::kSecondFirst ||
         o == Order::kBlock5 || o == Order::kLane8 || o == Order::kOctet16;
}
inline bool hasWideRowForm(Order o) {
  return o == Order::kEdge3 || o == Order::kSingle3 || o == Order::kSingle5 ||
         o == Order::kLane16 || o == Order::kLane16Tail4 || o == Order::kQuad4 ||
         o == Order::kGroupN || o == Order::kSingleN;
}

// The orders of rowVectors, each loop compiled for its order.
#define OXV_BLOCK_ORDERS(X) \
  X(kSequential) X(kProductFirst) X(kSecondFirst) X(kBlock5) X(kLane8) X(kOctet16)

template <Order kOrder, class T, class Load = FullLoad>
HWY_INLINE VF blockVector(DF d, const T* src, int64_t stride, Coef c, int64_t n, Load ld = {}) {
  VF acc[1];
  rowVectors<kOrder, 1>(d, src, stride, c, n, acc, ld);
  return acc[0];
}

// Elements e .. count-1 (count >= N, e <= count) of a block order: four
// vectors at a time, then one; the last elements by one more vector ending
// at the last element (each element's value depends on its own window only).
// kTaps > 0: the kernel has kTaps taps (n == kTaps), its coefficient
// vectors held in registers for the whole range; the same operations.
// kStride > 0: the taps are kStride elements apart (stride == kStride), so
// that every load's offset is a constant.
// `ahead`: the same place in a row read later, whose lines are requested
// along the way (or null).
template <Order kOrder, class T, int kTaps = 0, int kStride = 0>
HWY_NOINLINE void blockRange(const T* src, float* out, int64_t count, int64_t stride, Coef c,
                             int64_t n, const T* ahead) {
  const DF d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  using Coefs = std::conditional_t<(kTaps > 0), HeldCoefs<(kTaps > 0 ? kTaps : 1)>, BroadcastCoefs>;
  const int64_t taps = kTaps > 0 ? kTaps : n;
  const int64_t apart = kStride > 0 ? kStride : stride;
  const Coefs held(d, c);
  auto vectors = [&](int64_t at, auto& acc, auto ld) HWY_ATTR {
    rowVectors<kOrder>(d, src + at, apart, c, taps, acc, ld, &held);
  };
  int64_t e = 0;
  // U vectors a step while they fit (and `slack` elements more), the lines
  // of `ahead` requested first.
  auto steps = [&](auto units, auto ld, int64_t slack) HWY_ATTR {
    constexpr int U = decltype(units)::value;
    for (; e + U * N + slack <= count; e += U * N) {
      if (ahead != nullptr) {
        const char* line = reinterpret_cast<const char*>(ahead + e);
        for (int64_t b = 0; b < U * N * int64_t{sizeof(T)}; b += 64) __builtin_prefetch(line + b, 0, 2);
      }
      VF acc[U];
      vectors(e, acc, ld);
      for (int u = 0; u < U; ++u) hn::StoreU(acc[u], d, out + e + u * N);
    }
  };
  auto one = [&](int64_t at) HWY_ATTR {
    VF acc[1];
    vectors(at, acc, FullLoad{});
    hn::StoreU(acc[0], d, out + at);
  };
  // Long chained kernels: eight independent chains a step, so that their
  // latency does not bound the multiply-adds.
  constexpr bool kChained = kOrder == Order::kSequential || kOrder == Order::kProductFirst ||
                            kOrder == Order::kSecondFirst;
  if constexpr (kChained && kTaps == 0) {
    if (taps >= 8) steps(std::integral_constant<int, 8>(), FullLoad{}, 0);
  }
#if HWY_TARGET == HWY_AVX2
  // One-channel float kernels of 3 and 5 taps on a 32-byte aligned row:
  // from the first cache line on, windows that would cross a line are
  // shifted from aligned vectors (LineWindows).  The step's last aligned
  // vector ends 9 - kTaps elements past the step's last window: `slack`
  // keeps it in the range's windows.  (At 7 taps the shifts cost more than
  // the split loads they replace.)
  if constexpr (std::is_same_v<T, float> && kStride == 1 && (kTaps == 3 || kTaps == 5)) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(src);
    if (at % 32 == 0) {
      if (at % 64 != 0 && e + N <= count) {
        one(e);
        e += N;
      }
      steps(std::integral_constant<int, 4>(), LineWindows{}, N + 1 - kTaps);
    }
  }
#endif
  steps(std::integral_constant<int, 4>(), FullLoad{}, 0);
  for (; e + N <= count; e += N) one(e);
  // The last elements: one more vector ending at the last element.
  if (e < count) one(count - N);
}

// The block orders of the short kernels, by tap count.
template <Order kOrder, class T>
HWY_INLINE void blockRangeByTaps(const T* src, float* out, int64_t count, int64_t stride, Coef c,
                                 int64_t n, const T* ahead) {
  constexpr bool kChained = kOrder == Order::kSequential || kOrder == Order::kProductFirst ||
                            kOrder == Order::kSecondFirst;
  // One-channel rows (taps one element apart) with constant offsets.
  auto held = [&](auto taps) HWY_ATTR {
    constexpr int kTaps = decltype(taps)::value;
    if (stride == 1) return blockRange<kOrder, T, kTaps, 1>(src, out, count, stride, c, n, ahead);
    blockRange<kOrder, T, kTaps>(src, out, count, stride, c, n, ahead);
  };
  if constexpr (kChained) {
    if (n == 3) return held(std::integral_constant<int, 3>());
    if (n == 5) return held(std::integral_constant<int, 5>());
    if (n == 7) return held(std::integral_constant<int, 7>());
  }
  if constexpr (kOrder == Order::kBlock5) {
    if (n == 5) return held(std::integral_constant<int, 5>());
  }
  blockRange<kOrder, T>(src, out, count, stride, c, n, ahead);
}

template <class T, class Load = FullLoad>
HWY_INLINE VF rowVector(DF d, const T* src, int64_t stride, Coef c, int64_t n, Order order,
                        Load ld = {}) {
  switch (order) {
#define OXV_CASE(o) \
  case Order::o:    \
    return blockVector<Order::o>(d, src, stride, c, n, ld);
    OXV_BLOCK_ORDERS(OXV_CASE)
#undef OXV_CASE
    default:
      break;
  }
  auto tap = [&](int64_t k) HWY_ATTR { return ld(d, src + k * stride); };
  return wideVector(d, tap, c, n, order);
}

// Window copies for ranges shorter than a vector: the lanes past `count`
// read zeros and are not stored.
constexpr int64_t kWindowCopy = 4096;

// Fewer elements than a vector (kept out of rowRange: its window copy would
// give every call a large stack frame).
template <class T>
HWY_NOINLINE void shortRowRange(const T* src, float* out, int64_t count, int64_t stride,
                                const float* coef, int32_t n, Order order) {
  const DF d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  const Coef c{coef};
  const int64_t span = (count - 1) + stride * (n - 1) + 1;
  const int64_t full = (N - 1) + stride * (n - 1) + 1;
  if (full > kWindowCopy) {
    plainRowRange<T>(src, out, count, stride, coef, n, order, nullptr);
    return;
  }
  HWY_ALIGN T window[kWindowCopy];
  std::memcpy(window, src, static_cast<size_t>(span) * sizeof(T));
  std::memset(window + span, 0, static_cast<size_t>(full - span) * sizeof(T));
  HWY_ALIGN float lanes[HWY_MAX_BYTES / sizeof(float)];
  hn::Store(rowVector(d, window, stride, c, n, order), d, lanes);
  std::memcpy(out, lanes, static_cast<size_t>(count) * sizeof(float));
}

// The orders taken one vector at a time over count >= N elements (kept out
// of rowRange, like shortRowRange: their partial sums would give every call
// a large stack frame).
template <class T>
HWY_NOINLINE void wideRowRange(const T* src, float* out, int64_t count, int64_t stride, Coef c,
                               int64_t n, Order order) {
  const DF d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  int64_t e = 0;
  for (; e + N <= count; e += N) hn::StoreU(rowVector(d, src + e, stride, c, n, order), d, out + e);
  // The last elements: one more vector ending at the last element.
  if (e < count) {
    e = count - N;
    hn::StoreU(rowVector(d, src + e, stride, c, n, order), d, out + e);
  }
}

// Fewer float elements than a vector: the first lanes only.
HWY_NOINLINE void firstLanesAnyOrder(const float* src, float* out, int64_t count, int64_t stride,
                                     Coef c, int64_t n, Order order) {
  const DF d;
  const auto m = hn::FirstN(d, static_cast<size_t>(count));
  hn::BlendedStore(rowVector(d, src, stride, c, n, order, FirstLanesLoad{m}), m, d, out);
}

// The orders of the short kernels' row ends and of their outputs after the
// blocks, one small function each (with the frame of no other order).
template <Order kOrder>
HWY_NOINLINE void firstLanesRowRange(const float* src, float* out, int64_t count, int64_t stride,
                                     Coef c, int64_t n) {
  const DF d;
  const auto m = hn::FirstN(d, static_cast<size_t>(count));
  const FirstLanesLoad ld{m};
  VF v;
  if constexpr (kOrder == Order::kProductFirst || kOrder == Order::kSecondFirst) {
    v = blockVector<kOrder>(d, src, stride, c, n, ld);
  } else {
    auto tap = [&](int64_t k) HWY_ATTR { return ld(d, src + k * stride); };
    v = wideVector(d, tap, c, n, kOrder);
  }
  hn::BlendedStore(v, m, d, out);
}

template <class T>
void rowRange(const T* src, float* out, int64_t count, int64_t stride, const float* coef,
              int32_t n, Order order, const T* ahead) {
  const DF d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  const Coef c{coef};
  if (count <= 0) return;
  if (!hasBlockRowForm(order) && !hasWideRowForm(order)) {
    plainRowRange<T>(src, out, count, stride, coef, n, order, ahead);
    return;
  }
  if (count >= N) {
    switch (order) {
#define OXV_CASE(o)                                        \
  case Order::o:                                           \
    blockRangeByTaps<Order::o, T>(src, out, count, stride, c, n, ahead); \
    return;
      OXV_BLOCK_ORDERS(OXV_CASE)
#undef OXV_CASE
      default:
        break;
    }
    wideRowRange<T>(src, out, count, stride, c, n, order);
    return;
  }
  if constexpr (std::is_same_v<T, float>) {
    switch (order) {
#define OXV_CASE(o)                                                 \
  case Order::o:                                                    \
    firstLanesRowRange<Order::o>(src, out, count, stride, c, n);    \
    return;
      OXV_CASE(kProductFirst) OXV_CASE(kSecondFirst) OXV_CASE(kEdge3) OXV_CASE(kSingle3)
      OXV_CASE(kSingle5)
#undef OXV_CASE
      default:
        firstLanesAnyOrder(src, out, count, stride, c, n, order);
        return;
    }
  } else {
    shortRowRange<T>(src, out, count, stride, coef, n, order);
  }
}

void RowRange32f(const float* src, float* out, int64_t count, int64_t stride, const float* coef,
                 int32_t n, Order order, const float* ahead) {
  rowRange<float>(src, out, count, stride, coef, n, order, ahead);
}
void RowRange16u(const uint16_t* src, float* out, int64_t count, int64_t stride,
                 const float* coef, int32_t n, Order order, const uint16_t* ahead) {
  rowRange<uint16_t>(src, out, count, stride, coef, n, order, ahead);
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::separable
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::separable {

HWY_EXPORT(RowRange32f);
HWY_EXPORT(RowRange16u);

// The chosen target's row ranges, for passes that call them once per row
// segment: fetched once per pass instead of dispatched per call.  Before
// the first dispatch has chosen a target, the dispatching twins.
RowRangeFn<float> chosenRowRange32f() {
  const size_t index = hwy::GetChosenTarget().GetIndex();
  if (index == 0) return &vectorRowRange32f;
  return HWY_DISPATCH_TABLE(RowRange32f)[index];
}
RowRangeFn<uint16_t> chosenRowRange16u() {
  const size_t index = hwy::GetChosenTarget().GetIndex();
  if (index == 0) return &vectorRowRange16u;
  return HWY_DISPATCH_TABLE(RowRange16u)[index];
}
void vectorRowRange32f(const float* src, float* out, int64_t count, int64_t stride,
                       const float* coef, int32_t n, Order order, const float* ahead) {
  HWY_DYNAMIC_DISPATCH(RowRange32f)(src, out, count, stride, coef, n, order, ahead);
}
void vectorRowRange16u(const uint16_t* src, float* out, int64_t count, int64_t stride,
                       const float* coef, int32_t n, Order order, const uint16_t* ahead) {
  HWY_DYNAMIC_DISPATCH(RowRange16u)(src, out, count, stride, coef, n, order, ahead);
}

}  // namespace oxv::separable
#endif  // HWY_ONCE
