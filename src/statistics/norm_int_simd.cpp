// Norms under a mask, 8u and 16u: the terms of 32 8u or 16 16u pixels at
// once, compiled once per target.  Maxima and exact sums do not depend on
// their order, so the lanes take pixels in load order; the last pixels of a
// row that fill no vector go through the plain code.
//
//   terms  |a|: the value; |a - b|: the two saturating differences or'ed;
//          unselected lanes zeroed (in both operands alike)
//   Inf    running maxima over the call
//   L1     8u: byte sums into 64-bit lanes; 16u: zero-extended into 32-bit lanes
//   L2     8u: pairwise 16-bit multiply-adds into 32-bit lanes; 16u: 32 x 32
//          -> 64-bit products into 64-bit lanes
//
// The 32-bit lanes move into 64-bit lanes every kFlushVectors vectors and at
// every row end, so no lane can pass 2^32 - 1 in a row of any width; a row's
// sums then go into 128-bit totals.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "statistics/norm_int_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "frame/simd.h"
#include "statistics/norm_kernels_simd.h"
#include "statistics/statistics_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::stats::norms {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
namespace lanes = oxv::stats::HWY_NAMESPACE::lanes;
using lanes::addWidened;
using lanes::ChannelOfThree;
using lanes::pairSquares;
using lanes::sumOfLanes;

// Per vector a 32-bit lane gains at most 4 * 255^2 (8u squares) or
// 2 * 65535 (16u values); 16384 vectors keep every lane exact.
constexpr int64_t kFlushVectors = 16384;

using D16 = hn::FixedTag<uint16_t, 16>;
using DI16 = hn::FixedTag<int16_t, 16>;
using D32 = lanes::DU32;
using D64 = lanes::DU64;
using V32 = hn::Vec<D32>;
using V64 = hn::Vec<D64>;

template <typename T>
using D = typename ChannelOfThree<T>::D;
template <typename T>
using V = hn::Vec<D<T>>;
template <typename T>
inline constexpr int64_t kPixels = ChannelOfThree<T>::kPixels;

// The terms of kPixels consecutive pixels of a row, blanked by the mask.
template <Family F, typename T, Layout L>
class VectorTerms {
 public:
  explicit VectorTerms(int32_t channel) : three_(channel) {}

  HWY_INLINE void at(const T* a, const T* b, const uint8_t* m, int64_t x,
                     V<T> (&t)[kOutputs<F>]) const {
    const auto off = unselected(m, x);
    const V<T> va = load(a, x);
    if constexpr (F == Family::Norm) {
      t[0] = hn::IfThenZeroElse(off, va);
    } else {
      const V<T> vb = load(b, x);
      t[0] = hn::IfThenZeroElse(off, hn::Or(hn::SaturatedSub(va, vb), hn::SaturatedSub(vb, va)));
      if constexpr (F == Family::Rel) t[1] = hn::IfThenZeroElse(off, vb);
    }
  }

 private:
  HWY_INLINE V<T> load(const T* row, int64_t x) const {
    if constexpr (L == Layout::C1) {
      return hn::LoadU(D<T>(), row + x);
    } else {
      return three_.load(row + 3 * x);
    }
  }
  HWY_INLINE auto unselected(const uint8_t* m, int64_t x) const {
    if constexpr (sizeof(T) == 1) {
      const lanes::DB32 d8;
      return hn::Eq(hn::LoadU(d8, m + x), hn::Zero(d8));
    } else {
      const D16 d16;
      return hn::Eq(hn::PromoteTo(d16, hn::LoadU(lanes::DB16(), m + x)), hn::Zero(d16));
    }
  }

  ChannelOfThree<T> three_;
};

// The largest term, over the whole call.
template <typename T>
struct VectorMax {
  V<T> m;
  VectorMax() : m(hn::Zero(D<T>())) {}
  HWY_INLINE void startChunk() {}
  HWY_INLINE void add(V<T> t) { m = hn::Max(m, t); }
  HWY_INLINE void endChunk() {}
  HWY_INLINE uint32_t value() const {
    alignas(32) T v[kPixels<T>];
    hn::Store(m, D<T>(), v);
    return *std::max_element(v, v + kPixels<T>);
  }
};

// A row's exact sum of terms (L1) or squares (L2).
template <Measure M, typename T>
struct VectorSum {
  V64 s64;
  V32 s32;
  VectorSum() : s64(hn::Zero(D64())), s32(hn::Zero(D32())) {}

  HWY_INLINE void startChunk() { s32 = hn::Zero(D32()); }
  HWY_INLINE void add(V<T> t) {
    const D32 d32;
    const D64 d64;
    const V<T> zero = hn::Zero(D<T>());
    if constexpr (sizeof(T) == 1 && M == Measure::L1) {
      s64 = hn::Add(s64, hn::SumsOf8(t));
    } else if constexpr (sizeof(T) == 1) {
      const DI16 di16;
      s32 = hn::Add(s32, pairSquares(hn::BitCast(di16, hn::InterleaveLower(t, zero))));
      s32 = hn::Add(s32, pairSquares(hn::BitCast(di16, hn::InterleaveUpper(D<T>(), t, zero))));
    } else {
      const V32 lo = hn::BitCast(d32, hn::InterleaveLower(t, zero));
      const V32 hi = hn::BitCast(d32, hn::InterleaveUpper(D<T>(), t, zero));
      if constexpr (M == Measure::L1) {
        s32 = hn::Add(s32, hn::Add(lo, hi));
      } else {
        const V32 loOdd = hn::BitCast(d32, hn::ShiftRight<32>(hn::BitCast(d64, lo)));
        const V32 hiOdd = hn::BitCast(d32, hn::ShiftRight<32>(hn::BitCast(d64, hi)));
        s64 = hn::Add(s64, hn::Add(hn::MulEven(lo, lo), hn::MulEven(loOdd, loOdd)));
        s64 = hn::Add(s64, hn::Add(hn::MulEven(hi, hi), hn::MulEven(hiOdd, hiOdd)));
      }
    }
  }
  HWY_INLINE void endChunk() {
    if constexpr (!(sizeof(T) == 1 && M == Measure::L1) && !(sizeof(T) == 2 && M == Measure::L2))
      s64 = addWidened(s64, s32);
  }
  HWY_INLINE uint64_t value() const { return sumOfLanes(s64); }
};

template <Measure M, typename T>
using VectorAccumulator = std::conditional_t<M == Measure::Inf, VectorMax<T>, VectorSum<M, T>>;

// Values 0 .. vecEnd - 1 of one row (vecEnd a multiple of kPixels) into acc.
template <Family F, Measure M, typename T, Layout L>
HWY_INLINE void vectorRow(const VectorTerms<F, T, L>& terms, const T* a, const T* b,
                          const uint8_t* m, int64_t vecEnd,
                          VectorAccumulator<M, T> (&acc)[kOutputs<F>]) {
  constexpr int K = kOutputs<F>;
  for (int64_t x = 0; x < vecEnd;) {
    const int64_t end = std::min(vecEnd, x + kFlushVectors * kPixels<T>);
    for (int k = 0; k < K; ++k) acc[k].startChunk();
    for (; x < end; x += kPixels<T>) {
      V<T> t[K];
      terms.at(a, b, m, x, t);
      for (int k = 0; k < K; ++k) acc[k].add(t[k]);
    }
    for (int k = 0; k < K; ++k) acc[k].endChunk();
  }
}

template <Family F, Measure M, typename T, Layout L>
Result<F> kernel(const Planes& p) {
  constexpr int K = kOutputs<F>;
  const Region& r = p.first;
  const int64_t w = r.width;
  const int64_t vecEnd = w - w % kPixels<T>;
  const VectorTerms<F, T, L> terms(r.channel);
  plain::Accumulator<F, M, T, L> out[K];
  VectorMax<T> maxima[K];
  for (int64_t y = 0; y < r.height; ++y) {
    const T* a = r.row<T>(y);
    const T* b = F == Family::Norm ? nullptr : p.secondRow<T>(y);
    const uint8_t* m = r.maskRow(y);
    const plain::RowTerms<F, T, L> tail(p, y);
    if constexpr (M == Measure::Inf) {
      vectorRow<F, M, T, L>(terms, a, b, m, vecEnd, maxima);
      for (int k = 0; k < K; ++k) out[k].add([&](int64_t x) { return tail(k, x); }, vecEnd, w);
    } else {
      VectorSum<M, T> sums[K];
      vectorRow<F, M, T, L>(terms, a, b, m, vecEnd, sums);
      for (int k = 0; k < K; ++k)
        out[k].total += sums[k].value() + plain::ExactSum<M>::sum(
                                              [&](int64_t x) { return tail(k, x); }, vecEnd, w);
    }
  }
  if constexpr (M == Measure::Inf)
    for (int k = 0; k < K; ++k) out[k].m = std::max(out[k].m, maxima[k].value());
  return plain::results<F>(out);
}

template <typename T>
struct Forms {
  template <Family F, Measure M, Layout L>
  static constexpr Kernel<F> of = kernel<F, M, T, L>;
};

const VectorKernels kTable8u = tableOf<Forms<uint8_t>>();
const VectorKernels kTable16u = tableOf<Forms<uint16_t>>();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// Only targets whose vectors this file was written for serve.
OXV_SIMD_VECTOR_ENTRY(VectorKernels, Table8u, kTable8u, true)
OXV_SIMD_VECTOR_ENTRY(VectorKernels, Table16u, kTable16u, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::stats::norms
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::stats::norms {

OXV_SIMD_VECTOR_QUERY(VectorKernels, vectorKernels8u, Table8u)
OXV_SIMD_VECTOR_QUERY(VectorKernels, vectorKernels16u, Table16u)

}  // namespace oxv::stats::norms
#endif
