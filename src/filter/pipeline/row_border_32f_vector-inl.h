// The vector 32f row-border driver's templates: the summation orders of
// row_border_32f-inl.h over Lanes(d) consecutive output elements at once
// (lane i takes the window at src + i), runs shorter than a vector one by
// one; the same bits as the plain driver.  Included once per target by the
// units that compile them, apart so that they compile side by side:
// row_border_32f_simd.cpp (the row driver, the choice of order and the other
// orders), row_border_32f_chains_simd.cpp (the chained orders) and
// row_border_32f_groups{5,6,3}_simd.cpp (one grouped order each).
#if defined(OXV_ROW_BORDER_32F_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_ROW_BORDER_32F_VECTOR_INL_H_
#undef OXV_ROW_BORDER_32F_VECTOR_INL_H_
#else
#define OXV_ROW_BORDER_32F_VECTOR_INL_H_
#endif

#include <hwy/highway.h>

#include <cmath>
#include <cstdint>

#include "filter/pipeline/row_border_32f.h"
#include "frame/simd.h"
#include "frame/window_shift-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pipeline {
namespace HWY_NAMESPACE {
namespace rows32f_vector {
namespace hn = hwy::HWY_NAMESPACE;

// The AVX2 windows are shuffled out of shared loads at offsets fixed when
// the tap loops unroll (VectorWindow::at); GCC unrolls them only when told
// (clang, told, takes minutes over this file with the sanitizers).
#undef OXV_ROWS32F_UNROLL
#if HWY_TARGET == HWY_AVX2 && !defined(__clang__)
#define OXV_ROWS32F_UNROLL _Pragma("GCC unroll 16")
#else
#define OXV_ROWS32F_UNROLL
#endif
#include "filter/pipeline/row_border_32f-inl.h"

// Whether the windows of VectorWindow::at are shuffled out of shared loads.
template <class D, int kTaps, int kStride>
constexpr bool kShuffled = HWY_TARGET == HWY_AVX2 && kStride > 0 && kTaps > 0 && hn::MaxLanes(D()) == 8;

// Floats in a cache line (64 bytes on x86-64 processors), and whether groups
// of U eight-float vectors are whole lines, so that the group loop can start
// them on lines of the source (runD).
constexpr int64_t kLineFloats = 64 / sizeof(float);
template <int U>
constexpr bool kLineGroups = 8 * U % kLineFloats == 0;

// U vectors of consecutive outputs at once: independent sums side by side,
// so that the long dependency chains of the orders overlap.
// kStride > 0 fixes the tap stride (1 or 3 floats) at compile time, kTaps > 0
// the kernel length.
template <class D, int U, int kStride = 0, int kTaps = 0>
struct VectorWindow {
  struct V {
    hn::Vec<D> v[U];
  };
  D d;
  const float* win;
  int64_t stride;
  const float* table;
  HWY_INLINE V zero() const {
    V r;
    for (int u = 0; u < U; ++u) r.v[u] = hn::Zero(d);
    return r;
  }
  HWY_INLINE V tap(int64_t k) const {
    const int64_t n = static_cast<int64_t>(hn::Lanes(d));
    V r;
    const int64_t step = kStride > 0 ? kStride : stride;
    for (int u = 0; u < U; ++u) r.v[u] = at(k * step + u * n);
    return r;
  }
  // The eight floats at win + m.  With 256-bit vectors and the whole window
  // span fixed, a window that does not start on an eight-float step of win
  // is shifted out of the two steps around it (loaded once for all the
  // windows that share them) where the second step still lies inside the
  // span: one or two shuffles in place of a load split across cache lines.
  // Groups of whole lines start on a line of the source (runD), and there
  // only the windows that cross a line are shifted: a window within a line
  // is one plain load.  The loads and the shuffles share this pass's limit
  // on such processors; shifting every window left the shuffles the limit
  // (15 taps: 5.1 against 3.9 ns per 8 outputs).
  HWY_INLINE hn::Vec<D> at(int64_t m) const {
#if HWY_TARGET == HWY_AVX2
    if constexpr (kShuffled<D, kTaps, kStride>) {
      constexpr int64_t kSpan = (kTaps - 1) * kStride + 8 * U;  // floats the windows cover
      const int64_t q = m / 8 * 8, s = m % 8;
      if (s != 0 && (!kLineGroups<U> || m % kLineFloats > 8) && q + 16 <= kSpan) {
        const auto lo = hn::LoadU(d, win + q), hi = hn::LoadU(d, win + q + 8);
        return oxv::HWY_NAMESPACE::shiftedWindow(d, lo, hi, s);
      }
    }
#endif
    return hn::LoadU(d, win + m);
  }
  HWY_INLINE V coef(int64_t k) const {
    V r;
    const auto c = hn::Set(d, table[8 * k]);
    for (int u = 0; u < U; ++u) r.v[u] = c;
    return r;
  }
  HWY_INLINE static V mul(const V& a, const V& b) {
    V r;
    for (int u = 0; u < U; ++u) r.v[u] = hn::Mul(a.v[u], b.v[u]);
    return r;
  }
  HWY_INLINE static V fma(const V& c, const V& x, const V& t) {
    V r;
    for (int u = 0; u < U; ++u) r.v[u] = hn::MulAdd(c.v[u], x.v[u], t.v[u]);
    return r;
  }
  HWY_INLINE static V add(const V& a, const V& b) {
    V r;
    for (int u = 0; u < U; ++u) r.v[u] = hn::Add(a.v[u], b.v[u]);
    return r;
  }
};

// Groups of U vectors, then single vectors, then one vector ending at the
// last element (it recomputes a few outputs with the same bits), so that no
// load passes the window of the run's last output; runs shorter than a
// vector take vectors of 8 or 4 lanes where they hold one, else go one by
// one.
template <Order32 O, int kTaps, int kStride, class D>
void runD(D d, const float* table, int64_t taps, const float* src, float* dst, int64_t count, int64_t stride) {
  // The tree orders keep eight or sixteen sums per output already.
  constexpr bool kTree = O == Order32::BlockTree || O == Order32::LaneTree8 || O == Order32::LaneTree7;
  // Shuffled windows stay live in the 16 registers of AVX2 while the vectors
  // of a group that share their loads use them: fewer vectors at once for
  // one channel, fewest where a window serves taps k and k + 8.
  constexpr int kShuffledU = kStride == 1 ? (kTaps > 8 ? 2 : 3) : 4;
  constexpr int kU = kTree ? 1 : (kShuffled<D, kTaps, kStride> ? kShuffledU : 4);
  const int64_t n = static_cast<int64_t>(hn::Lanes(d));
  if (count < n) {
    if constexpr (hn::MaxLanes(D()) > 8)
      return runD<O, kTaps, kStride>(hn::CappedTag<float, 8>(), table, taps, src, dst, count, stride);
    else if constexpr (hn::MaxLanes(D()) > 4)
      return runD<O, kTaps, kStride>(hn::CappedTag<float, 4>(), table, taps, src, dst, count, stride);
    else
      return outputsOneByOne(O, table, taps, src, dst, count, stride);
  }
  auto block = [&](int64_t at) {
    hn::StoreU(evalOrder<O, kTaps>(VectorWindow<D, 1, kStride, kTaps>{d, src + at, stride, table}, taps).v[0], d,
               dst + at);
  };
  int64_t i = 0;
  if constexpr (kShuffled<D, kTaps, kStride> && kLineGroups<kU>) {
    // Start the groups on a cache line of the source (see VectorWindow::at):
    // the outputs before it by one or two vectors (a few recomputed with the
    // same bits).
    constexpr uintptr_t kLine = kLineFloats * sizeof(float);
    const uintptr_t addr = reinterpret_cast<uintptr_t>(src);
    const int64_t lead =
        addr % sizeof(float) == 0 ? static_cast<int64_t>((kLine - addr % kLine) % kLine / sizeof(float)) : 0;
    if (lead > 0 && lead + kU * n <= count) {
      block(0);
      if (lead > n) block(lead - n);
      i = lead;
    }
  }
  for (; i + kU * n <= count; i += kU * n) {
    const auto r = evalOrder<O, kTaps>(VectorWindow<D, kU, kStride, kTaps>{d, src + i, stride, table}, taps);
    for (int u = 0; u < kU; ++u) hn::StoreU(r.v[u], d, dst + i + u * n);
  }
  for (; i + n <= count; i += n) block(i);
  if (i < count) block(count - n);
}

template <Order32 O, int kTaps>
void run(const float* table, int64_t taps, const float* src, float* dst, int64_t count, int64_t stride) {
  const hn::ScalableTag<float> d;
  if (stride == 1) return runD<O, kTaps, 1>(d, table, taps, src, dst, count, stride);
  if (stride == 3) return runD<O, kTaps, 3>(d, table, taps, src, dst, count, stride);
  runD<O, kTaps, 0>(d, table, taps, src, dst, count, stride);
}

template <Order32 O>
void runGroups(const float* table, int64_t taps, const float* src, float* dst, int64_t count,
               int64_t stride);

template <Order32 O>
void runTaps(const float* table, int64_t taps, const float* src, float* dst, int64_t count,
             int64_t stride) {
  if (taps == 3) return run<O, 3>(table, taps, src, dst, count, stride);
  if (taps == 5) return run<O, 5>(table, taps, src, dst, count, stride);
  // The shuffled windows want the length fixed.
  if (HWY_TARGET == HWY_AVX2) return runGroups<O>(table, taps, src, dst, count, stride);
  return run<O, 0>(table, taps, src, dst, count, stride);
}

// The grouped interior orders with the common odd lengths fixed.
template <Order32 O>
void runGroups(const float* table, int64_t taps, const float* src, float* dst, int64_t count,
               int64_t stride) {
  switch (taps) {
    case 7: return run<O, 7>(table, taps, src, dst, count, stride);
    case 9: return run<O, 9>(table, taps, src, dst, count, stride);
    case 11: return run<O, 11>(table, taps, src, dst, count, stride);
    case 13: return run<O, 13>(table, taps, src, dst, count, stride);
    case 15: return run<O, 15>(table, taps, src, dst, count, stride);
    default: return run<O, 0>(table, taps, src, dst, count, stride);
  }
}

// Instantiated by units of their own, so that they compile side by side: the
// chained orders by row_border_32f_chains_simd.cpp, each grouped order by
// row_border_32f_groups<n>_simd.cpp.
#define OXV_ROWS32F_INSTANCE(fn, O)                                                            \
  template void fn<O>(const float* table, int64_t taps, const float* src, float* dst, int64_t count, \
                      int64_t stride);
extern OXV_ROWS32F_INSTANCE(runTaps, Order32::ProductChain)
extern OXV_ROWS32F_INSTANCE(runTaps, Order32::MiddleFirst)
extern OXV_ROWS32F_INSTANCE(runTaps, Order32::Chain)
extern OXV_ROWS32F_INSTANCE(runGroups, Order32::Groups5)
extern OXV_ROWS32F_INSTANCE(runGroups, Order32::Groups6)
extern OXV_ROWS32F_INSTANCE(runGroups, Order32::Groups3)

}  // namespace rows32f_vector
}  // namespace HWY_NAMESPACE
}  // namespace oxv::pipeline
HWY_AFTER_NAMESPACE();

#endif  // OXV_ROW_BORDER_32F_VECTOR_INL_H_
