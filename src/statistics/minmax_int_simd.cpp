// Minimum and maximum, 8u and 16u: the fold of a row into running extremes,
// 32 8u or 16 16u values per vector, compiled once per target.  Integer
// extremes do not depend on the order in which values meet, so the lanes
// take values in load order, a row end is covered by one more vector ending
// at the row's last pixel (overlapping the one before), and rows narrower
// than a vector go through the plain code.
//
// The lanes start at the running extremes (per channel for C3: lane j of
// vector k of a block holds channel (kN + j) mod 3), and a row changes the
// extremes only where some lane moved from its start, so rows that improve
// nothing cost no reduction.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "statistics/minmax_int_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "statistics/minmax_kernels_simd.h"
#include "statistics/statistics_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::stats::minmax {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
namespace lanes = oxv::stats::HWY_NAMESPACE::lanes;
using lanes::ChannelOfThree;

template <typename T>
using D = hn::FixedTag<T, 32 / sizeof(T)>;
template <typename T>
using V = hn::Vec<D<T>>;
template <typename T>
inline constexpr int64_t kN = 32 / sizeof(T);
using D16 = hn::FixedTag<uint16_t, 16>;

// Lanes whose mask byte is zero, for the kN<T> pixels at m.
template <typename T>
HWY_INLINE hn::Mask<D<T>> unselected(const uint8_t* m) {
  if constexpr (sizeof(T) == 1) {
    const lanes::DB32 d;
    return hn::Eq(hn::LoadU(d, m), hn::Zero(d));
  } else {
    const D16 d;
    return hn::Eq(hn::PromoteTo(d, hn::LoadU(lanes::DB16(), m)), hn::Zero(d));
  }
}

template <typename T>
HWY_INLINE T lowestLane(V<T> v) {
  if constexpr (sizeof(T) == 2) {
    return hn::GetLane(hn::MinOfLanes(D<T>(), v));
  } else {
    const hn::Half<D<T>> dh;
    const D16 d16;
    const auto m = hn::Min(hn::PromoteTo(d16, hn::LowerHalf(dh, v)),
                           hn::PromoteTo(d16, hn::UpperHalf(dh, v)));
    return static_cast<T>(hn::GetLane(hn::MinOfLanes(d16, m)));
  }
}
template <typename T>
HWY_INLINE T highestLane(V<T> v) {
  if constexpr (sizeof(T) == 2) {
    return hn::GetLane(hn::MaxOfLanes(D<T>(), v));
  } else {
    const hn::Half<D<T>> dh;
    const D16 d16;
    const auto m = hn::Max(hn::PromoteTo(d16, hn::LowerHalf(dh, v)),
                           hn::PromoteTo(d16, hn::UpperHalf(dh, v)));
    return static_cast<T>(hn::GetLane(hn::MaxOfLanes(d16, m)));
  }
}

// Running extremes in vector lanes.
template <typename T, int W>
struct Acc {
  V<T> mn, mx;
  HWY_INLINE void take(V<T> v) {
    if constexpr ((W & kMin) != 0) mn = hn::Min(mn, v);
    if constexpr ((W & kMax) != 0) mx = hn::Max(mx, v);
  }
  // Unselected values count as the largest value (minima) and 0 (maxima).
  HWY_INLINE void take(V<T> v, hn::Mask<D<T>> off) {
    const D<T> d;
    if constexpr ((W & kMin) != 0) mn = hn::Min(mn, hn::Or(v, hn::VecFromMask(d, off)));
    if constexpr ((W & kMax) != 0) mx = hn::Max(mx, hn::IfThenZeroElse(off, v));
  }
  HWY_INLINE void merge(const Acc& o) {
    if constexpr ((W & kMin) != 0) mn = hn::Min(mn, o.mn);
    if constexpr ((W & kMax) != 0) mx = hn::Max(mx, o.mx);
  }
};

// ---- one value per pixel: C1, or the channel of interest of three -----------------------------------
template <typename T, Span S, int Channel>
class Values {
 public:
  Values() : three_(Channel) {}
  HWY_INLINE V<T> at(const T* row, int64_t x) const {
    if constexpr (S == Span::C1) {
      return hn::LoadU(D<T>(), row + x);
    } else {
      return three_.load(row + 3 * x);
    }
  }

 private:
  ChannelOfThree<T> three_;
};

template <typename T, Span S, int Channel, int W, bool Masked>
void foldOne(const RowArgs& a, Extremes<T>& e) {
  constexpr int64_t N = kN<T>;
  const int64_t w = a.width;
  if (w < N) return plain::fold<T>(a, S, W, e);
  const D<T> d;
  const T* row = static_cast<const T*>(a.row);
  const Values<T, S, Channel> values;
  const V<T> startMin = hn::Set(d, e.min[0]), startMax = hn::Set(d, e.max[0]);
  Acc<T, W> acc0{startMin, startMax}, acc1 = acc0;
  auto take = [&](Acc<T, W>& acc, int64_t x) HWY_ATTR {
    if constexpr (Masked) {
      acc.take(values.at(row, x), unselected<T>(a.mask + x));
    } else {
      acc.take(values.at(row, x));
    }
  };
  int64_t x = 0;
  for (; x + 2 * N <= w; x += 2 * N) {
    take(acc0, x);
    take(acc1, x + N);
  }
  if (x + N <= w) {
    take(acc0, x);
    x += N;
  }
  if (x < w) take(acc1, w - N);
  acc0.merge(acc1);
  if constexpr ((W & kMin) != 0)
    if (!hn::AllTrue(d, hn::Eq(acc0.mn, startMin))) e.min[0] = lowestLane<T>(acc0.mn);
  if constexpr ((W & kMax) != 0)
    if (!hn::AllTrue(d, hn::Eq(acc0.mx, startMax))) e.max[0] = highestLane<T>(acc0.mx);
}

// ---- every channel of three --------------------------------------------------------------------
// A block of N pixels is three vectors; lane j of vector k holds channel
// (kN + j) mod 3 of some pixel.
template <typename T, int W>
void foldThree(const RowArgs& a, Extremes<T>& e) {
  constexpr int64_t N = kN<T>;
  const int64_t w = a.width;
  if (w < N) return plain::fold<T>(a, Span::C3, W, e);
  const D<T> d;
  const T* row = static_cast<const T*>(a.row);
  alignas(32) T lo[3 * N], hi[3 * N];
  for (int64_t i = 0; i < 3 * N; ++i) {
    lo[i] = e.min[i % 3];
    hi[i] = e.max[i % 3];
  }
  Acc<T, W> start[3], acc[3];
  for (int k = 0; k < 3; ++k) {
    start[k] = {hn::Load(d, lo + k * N), hn::Load(d, hi + k * N)};
    acc[k] = start[k];
  }
  auto take = [&](int64_t x) HWY_ATTR {
    const T* p = row + 3 * x;
    for (int k = 0; k < 3; ++k) acc[k].take(hn::LoadU(d, p + k * N));
  };
  int64_t x = 0;
  for (; x + N <= w; x += N) take(x);
  if (x < w) take(w - N);
  bool moved = false;
  for (int k = 0; k < 3; ++k) {
    if constexpr ((W & kMin) != 0) moved = moved || !hn::AllTrue(d, hn::Eq(acc[k].mn, start[k].mn));
    if constexpr ((W & kMax) != 0) moved = moved || !hn::AllTrue(d, hn::Eq(acc[k].mx, start[k].mx));
  }
  if (!moved) return;
  for (int k = 0; k < 3; ++k) {
    hn::Store(acc[k].mn, d, lo + k * N);
    hn::Store(acc[k].mx, d, hi + k * N);
  }
  for (int64_t i = 0; i < 3 * N; ++i) {
    if constexpr ((W & kMin) != 0) plain::take(e, kMin, static_cast<int>(i % 3), lo[i]);
    if constexpr ((W & kMax) != 0) plain::take(e, kMax, static_cast<int>(i % 3), hi[i]);
  }
}

// ---- dispatch ------------------------------------------------------------------------------------
template <typename T, int W, bool Masked>
void foldCoi(const RowArgs& a, Extremes<T>& e) {
  switch (a.channel) {
    case 0: return foldOne<T, Span::C3C, 0, W, Masked>(a, e);
    case 1: return foldOne<T, Span::C3C, 1, W, Masked>(a, e);
    default: return foldOne<T, Span::C3C, 2, W, Masked>(a, e);
  }
}

template <typename T, int W>
void foldWhich(const RowArgs& a, Span s, Extremes<T>& e) {
  const bool masked = a.mask != nullptr;
  switch (s) {
    case Span::C1:
      return masked ? foldOne<T, Span::C1, 0, W, true>(a, e) : foldOne<T, Span::C1, 0, W, false>(a, e);
    case Span::C3C:
      return masked ? foldCoi<T, W, true>(a, e) : foldCoi<T, W, false>(a, e);
    default:
      return foldThree<T, W>(a, e);
  }
}

template <typename T>
void fold(const RowArgs& a, Span s, int which, Extremes<T>& e) {
  if (which == kMin) return foldWhich<T, kMin>(a, s, e);
  if (which == kMax) return foldWhich<T, kMax>(a, s, e);
  foldWhich<T, kBoth>(a, s, e);
}

const IntegerOps<uint8_t> kOps8u = {fold<uint8_t>};
const IntegerOps<uint16_t> kOps16u = {fold<uint16_t>};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(IntegerOps<uint8_t>, Table8u, kOps8u, true)
OXV_SIMD_VECTOR_ENTRY(IntegerOps<uint16_t>, Table16u, kOps16u, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::stats::minmax
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::stats::minmax {

OXV_SIMD_VECTOR_QUERY(IntegerOps<uint8_t>, vectorOps8u, Table8u)
OXV_SIMD_VECTOR_QUERY(IntegerOps<uint16_t>, vectorOps16u, Table16u)

}  // namespace oxv::stats::minmax
#endif
