// Shared pieces of the flat morphology vector kernels, for every element
// type, included once per target by each kernel file (after hwy/highway.h,
// inside foreach_target).
//
// A row of n elements is covered by units: whole vectors from the start,
// then one vector ending exactly at element n (it recomputes elements already
// written, with the same values: every element's value depends only on its
// taps, and destination and source never overlap).  A row shorter than a
// vector takes the widest smaller vector that fits (32, 16, 8, 4, 2 or 1
// bytes; the narrow ones load and store exactly their elements), the same
// way.  So every load and store of a unit at element x touches elements
// [x, x + lanes) of its row and no unit reaches outside [0, n).
//
// Fold<kMax>(a, b) is the step of morph_kernels.h with a first: the packed
// max/min instructions (for floats, NaN or equal operands yield b).
#if defined(OXV_MORPH_UNITS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_MORPH_UNITS_INL_H_
#undef OXV_MORPH_UNITS_INL_H_
#else
#define OXV_MORPH_UNITS_INL_H_
#endif

#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "frame/cache.h"
#include "frame/request_ahead.h"
#include "frame/stream_destination.h"
#include "morphology/morph_stream.h"

// Lambdas handed to the unit walkers are inlined into them.
#ifndef OXV_MORPH_LAMBDA_INLINE
#define OXV_MORPH_LAMBDA_INLINE __attribute__((always_inline))
#endif

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DU8 = hn::ScalableTag<uint8_t>;

template <bool kMax, class V>
HWY_INLINE V Fold(V a, V b) {
  if constexpr (kMax) return hn::Max(a, b);
  else return hn::Min(a, b);
}

// The start value of a fold: the lowest value for the maximum, the largest
// for the minimum (32f: the finite extremes).
template <bool kMax, typename T>
constexpr T StartValue() {
  return kMax ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
}

// f(integral_constant<int, I>) for I = 0 .. N - 1, unrolled at compile time.
template <int N, class F>
HWY_INLINE void Static(const F& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) OXV_MORPH_LAMBDA_INLINE {
    (f(std::integral_constant<int, I>{}), ...);
  }(std::make_integer_sequence<int, N>{});
}

using One = std::integral_constant<int, 1>;
using Four = std::integral_constant<int, 4>;

// fn(d, x, One{}) for every unit of one vector of tag d.
template <class D, class Fn>
HWY_INLINE void UnitsOf(D d, int64_t n, const Fn& fn) {
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  int64_t x = 0;
  for (; x + L <= n; x += L) fn(d, x, One{});
  if (x < n) fn(d, n - L, One{});
}

// Rows shorter than a full vector: the widest vector of at most kLanes lanes
// that fits, halving down to one lane.
template <typename T, size_t kLanes, class Fn>
HWY_INLINE void NarrowFrom(int64_t n, const Fn& fn) {
  if (n >= static_cast<int64_t>(kLanes)) return UnitsOf(hn::CappedTag<T, kLanes>(), n, fn);
  if constexpr (kLanes > 1) NarrowFrom<T, kLanes / 2>(n, fn);
}

// The widest narrow vector: 32 bytes where vectors are wider, else 16.
template <typename T>
constexpr size_t NarrowLanes() {
  return hn::MaxLanes(hn::ScalableTag<T>()) * sizeof(T) > 32 ? 32 / sizeof(T) : 16 / sizeof(T);
}

template <typename T, class Fn>
HWY_INLINE void NarrowUnits(int64_t n, const Fn& fn) {
  NarrowFrom<T, NarrowLanes<T>()>(n, fn);
}

// Units of single vectors over [0, n).
template <typename T, class Fn>
HWY_INLINE void ForEachUnit(int64_t n, const Fn& fn) {
  const hn::ScalableTag<T> d;
  if (n >= static_cast<int64_t>(hn::Lanes(d))) return UnitsOf(d, n, fn);
  NarrowUnits<T>(n, fn);
}

// The rest of a row in pieces that never overlap: kLanes lanes, then half
// as many, down to one lane.
template <typename T, size_t kLanes, class Fn>
HWY_INLINE void ExactFrom(int64_t n, int64_t x, const Fn& fn) {
  if (n - x >= static_cast<int64_t>(kLanes)) {
    fn(hn::CappedTag<T, kLanes>(), x, One{});
    x += static_cast<int64_t>(kLanes);
  }
  if constexpr (kLanes > 1) ExactFrom<T, kLanes / 2>(n, x, fn);
}

// Units that never overlap: whole vectors, then the rest in pieces of 32
// bytes (where vectors are wider), 16, 8, 4, 2 and 1 bytes.  For passes that
// update in place or read what an earlier unit of the same pass wrote.
template <typename T, class Fn>
HWY_INLINE void ForEachUnitExact(int64_t n, const Fn& fn) {
  const hn::ScalableTag<T> d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  int64_t x = 0;
  for (; x + L <= n; x += L) fn(d, x, One{});
  ExactFrom<T, NarrowLanes<T>()>(n, x, fn);
}

// The same with blocks of four whole vectors first: fn(d, x, Four{}) covers
// [x, x + 4 lanes), fn(d, x, One{}) one vector.
template <typename T, class Fn>
HWY_INLINE void ForEachUnitBlocked(int64_t n, const Fn& fn) {
  const hn::ScalableTag<T> d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  if (n < L) return NarrowUnits<T>(n, fn);
  int64_t x = 0;
  for (; x + 4 * L <= n; x += 4 * L) fn(d, x, Four{});
  for (; x + L <= n; x += L) fn(d, x, One{});
  if (x < n) fn(d, n - L, One{});
}

// The vectors of the separable walk's direct steps (morph_walk-inl.h): the
// full width for the integer types, at most 32 bytes for 32f.  Those steps
// read 32f source rows at every tap offset and are bound by the lines they
// move: with 64-byte units every such load meets two lines.
template <typename T>
using WalkTag = std::conditional_t<std::is_same_v<T, float>, hn::CappedTag<float, 8>, hn::ScalableTag<T>>;

// ---- destinations written past the cache ---------------------------------------------
// A kernel writing `rows` destination rows of `len` elements streams them
// when they fill at least kStreamPlaneBytes and half the largest cache (then
// the source and the destination cannot both stay in it): a vector of the
// full width at a vector-aligned address is stored non-temporally, any other
// store as usual.  The values are the same either way.  The exports never
// hand a kernel a destination that meets its source.  A composite writing a
// large plane strip by strip asks for streaming on its last pass
// (MorphStreamScope, morph_stream.h).
template <typename T>
HWY_INLINE bool StreamsRows(int64_t len, int64_t rows) {
  if (morphStreamsPlane()) return true;
  const int64_t bytes = len * rows * static_cast<int64_t>(sizeof(T));
  return bytes >= kStreamPlaneBytes && exceedsCacheShare(bytes, 1);
}

// StreamsRows for destination rows dstStep elements apart: rows whose step
// is a multiple of 2 KiB lie at two offsets within a 4 KiB page at most;
// there a step's streamed rows and the rows it loads at the same offsets
// wait on each other, so they keep cached stores.
template <typename T>
HWY_INLINE bool StreamsRowsApart(int64_t len, int64_t rows, int64_t dstStep) {
  return StreamsRows<T>(len, rows) && (dstStep * static_cast<int64_t>(sizeof(T))) % 2048 != 0;
}

template <class D, typename T>
HWY_INLINE void Put(hn::Vec<D> v, D d, T* p, bool stream) {
  if constexpr (std::is_same_v<D, hn::ScalableTag<T>> || std::is_same_v<D, WalkTag<T>>) {
    if (stream && reinterpret_cast<uintptr_t>(p) % (hn::Lanes(d) * sizeof(T)) == 0) {
      hn::Stream(v, d, p);
      return;
    }
  }
  hn::StoreU(v, d, p);
}

// Elements from out to its first vector-aligned element (0 when out is
// aligned or not aligned to its element size).
template <typename T>
HWY_INLINE int64_t AlignHead(const T* out, int64_t lanes) {
  const int64_t bytes = lanes * static_cast<int64_t>(sizeof(T));
  const int64_t a = static_cast<int64_t>(reinterpret_cast<uintptr_t>(out) % static_cast<uintptr_t>(bytes));
  if (a == 0 || a % static_cast<int64_t>(sizeof(T)) != 0) return 0;
  return (bytes - a) / static_cast<int64_t>(sizeof(T));
}

// ForEachUnit over a destination row `out`: with `stream` the whole vectors
// after the first start at out's first vector-aligned element (the elements
// between are computed twice, with the same values).
template <typename T, class Fn>
HWY_INLINE void ForEachUnitTo(int64_t n, const T* out, bool stream, const Fn& fn) {
  const hn::ScalableTag<T> d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  const int64_t head = stream && n >= 2 * L ? AlignHead(out, L) : 0;
  if (head == 0) return ForEachUnit<T>(n, fn);
  fn(d, 0, One{});
  int64_t x = head;
  for (; x + L <= n; x += L) fn(d, x, One{});
  if (x < n) fn(d, n - L, One{});
}

// ForEachUnitExact over a destination row `out`: with `stream` the whole
// vectors start at out's first vector-aligned element, the elements before it
// in exact narrower units (no element computed twice, so passes that update
// in place may stream).
template <typename T, class Fn>
HWY_INLINE void ForEachUnitExactTo(int64_t n, const T* out, bool stream, const Fn& fn) {
  const int64_t L = static_cast<int64_t>(hn::Lanes(hn::ScalableTag<T>()));
  const int64_t head = stream ? std::min<int64_t>(n, AlignHead(out, L)) : 0;
  if (head > 0) ForEachUnitExact<T>(head, fn);
  ForEachUnitExact<T>(n - head, [&](auto d, int64_t x, auto u) OXV_MORPH_LAMBDA_INLINE {
    fn(d, x + head, u);
  });
}

// ---- source rows requested ahead ------------------------------------------------------
// The four-row kernels hint, while they fold four destination rows, the
// source rows the next four add (rows 0 .. rows - 1 of `ahead`, step
// elements apart, at the unit's elements [x, x + K lanes)): those rows then
// arrive from memory while the current ones are folded, where otherwise the
// windows would wait on them when they reach them.  A hint reads nothing and
// changes no value.
template <int K, class D, typename T>
HWY_INLINE void PrefetchAhead(D d, const T* ahead, int64_t step, int64_t rows, int64_t x) {
  const int64_t l = static_cast<int64_t>(hn::Lanes(d));
  for (int64_t r = 0; r < rows; ++r)
    for (int k = 0; k < K; ++k) hwy::Prefetch(ahead + r * step + x + k * l);
}

// Requests the lines of elements [from, to) of `rows` rows from `first`,
// step elements apart, ahead of their turn (requestAhead per row: a hint
// that reads nothing and changes no value; every line holds elements of the
// span).
template <typename T>
HWY_INLINE void HintRowSpans(const T* first, int64_t step, int64_t rows, int64_t from, int64_t to) {
  for (int64_t r = 0; r < rows; ++r)
    requestAhead(first + r * step + from, (to - from) * int64_t{sizeof(T)});
}

// f(std::true_type{}) when `ahead`, else f(std::false_type{}): the loops
// that hint and those that do not are compiled apart (a test in the unit
// would cost the folds of planes that stay in the cache).
template <class F>
HWY_INLINE void WithAhead(bool ahead, const F& f) {
  if (ahead) f(std::true_type{});
  else f(std::false_type{});
}

// Kernels hint ahead where the source and the destination of `rows` rows of
// `len` elements together take at least a quarter of the largest cache:
// that cache is shared with the other cores, so such planes are in practice
// read from memory; smaller ones stay near and gain nothing from the hints.
template <typename T>
HWY_INLINE bool FetchesAhead(int64_t len, int64_t rows) {
  return exceedsCacheShare(2 * len * rows * static_cast<int64_t>(sizeof(T)), 2);
}

// The source rows the four destination rows from y + 4 on add to those of
// rows y .. y + 3 (windows of `window` rows; `sourceRows` source rows in
// all): at most four, from row y + window + 3; none without `ahead`.
HWY_INLINE int64_t RowsAhead(bool ahead, int64_t y, int64_t window, int64_t sourceRows) {
  if (!ahead) return 0;
  const int64_t left = sourceRows - (y + window + 3);
  return left < 0 ? 0 : left < 4 ? left : 4;
}

// out[i] = fold over k < taps of p[i + k * dist], i < n (taps >= 1).
// Integer types: any grouping (taps 3 and 5 unrolled, other counts four
// vectors at a time).  Floats: the order of the passes in morph_kernels.h,
// for every element: three taps without start value, other counts from the
// start value in tap order.
template <bool kMax, typename T>
HWY_INLINE void Reduce(const T* HWY_RESTRICT p, int64_t dist, T* HWY_RESTRICT out, int64_t n,
                       int64_t taps) {
  if (taps == 3) {
    ForEachUnit<T>(n, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      const T* q = p + x;
      const auto a = Fold<kMax>(hn::LoadU(d, q), hn::LoadU(d, q + dist));
      hn::StoreU(Fold<kMax>(a, hn::LoadU(d, q + 2 * dist)), d, out + x);
    });
    return;
  }
  if constexpr (std::is_floating_point_v<T>) {
    ForEachUnitBlocked<T>(n, [=](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
      constexpr int K = decltype(blocks)::value;
      const int64_t L = static_cast<int64_t>(hn::Lanes(d));
      const T* q = p + x;
      hn::Vec<decltype(d)> acc[K];
      for (int i = 0; i < K; ++i) acc[i] = hn::Set(d, StartValue<kMax, T>());
      for (int64_t k = 0; k < taps; ++k) {
        const T* t = q + k * dist;
        for (int i = 0; i < K; ++i) acc[i] = Fold<kMax>(acc[i], hn::LoadU(d, t + i * L));
      }
      for (int i = 0; i < K; ++i) hn::StoreU(acc[i], d, out + x + i * L);
    });
    return;
  } else {
    if (taps == 5) {
      ForEachUnit<T>(n, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
        const T* q = p + x;
        const auto a = Fold<kMax>(hn::LoadU(d, q), hn::LoadU(d, q + dist));
        const auto b = Fold<kMax>(hn::LoadU(d, q + 2 * dist), hn::LoadU(d, q + 3 * dist));
        hn::StoreU(Fold<kMax>(Fold<kMax>(a, b), hn::LoadU(d, q + 4 * dist)), d, out + x);
      });
      return;
    }
    ForEachUnitBlocked<T>(n, [=](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
      constexpr int K = decltype(blocks)::value;
      const int64_t L = static_cast<int64_t>(hn::Lanes(d));
      const T* q = p + x;
      hn::Vec<decltype(d)> acc[K];
      for (int i = 0; i < K; ++i) acc[i] = hn::LoadU(d, q + i * L);
      for (int64_t k = 1; k < taps; ++k) {
        const T* t = q + k * dist;
        for (int i = 0; i < K; ++i) acc[i] = Fold<kMax>(acc[i], hn::LoadU(d, t + i * L));
      }
      for (int i = 0; i < K; ++i) hn::StoreU(acc[i], d, out + x + i * L);
    });
  }
}

// The tally of clean elements (finite, not -0) over float vectors: the
// largest magnitude and the lanes holding -0 seen so far, both zero before
// the first vector.  Magnitudes above that of FLT_MAX are infinities and NaNs.
template <class DI, class VF>
HWY_INLINE void TallyClean(DI di, VF v, hn::Vec<DI>& largest, hn::Vec<DI>& zeros) {
  const auto u = hn::BitCast(di, v);
  largest = hn::Max(largest, hn::And(u, hn::Set(di, 0x7FFFFFFF)));
  zeros = hn::Or(zeros, hn::VecFromMask(di, hn::Eq(u, hn::Set(di, INT32_MIN))));
}
template <class DI>
HWY_INLINE bool TallyIsClean(DI di, hn::Vec<DI> largest, hn::Vec<DI> zeros) {
  return hn::GetLane(hn::MaxOfLanes(di, largest)) <= 0x7F7FFFFF && hn::AllTrue(di, hn::Eq(zeros, hn::Zero(di)));
}

// The same tally in three operations a vector: the largest magnitude, and
// the smallest bits read as a signed integer (INT32_MIN only where a lane
// held -0); both zero before the first vector.
template <class DI, class VF>
HWY_INLINE void TallyCleanSigned(DI di, VF v, hn::Vec<DI>& largest, hn::Vec<DI>& smallest) {
  const auto u = hn::BitCast(di, v);
  largest = hn::Max(largest, hn::And(u, hn::Set(di, 0x7FFFFFFF)));
  smallest = hn::Min(smallest, u);
}
template <class DI>
HWY_INLINE bool TallySignedIsClean(DI di, hn::Vec<DI> largest, hn::Vec<DI> smallest) {
  return hn::GetLane(hn::MaxOfLanes(di, largest)) <= 0x7F7FFFFF && hn::GetLane(hn::MinOfLanes(di, smallest)) != INT32_MIN;
}

// True when elements [0, n) of rows 0 .. rows - 1 (step apart) are all
// finite and none is -0.
HWY_INLINE bool CleanRows(const float* p, int64_t step, int64_t n, int64_t rows) {
  const hn::ScalableTag<int32_t> di;
  const hn::ScalableTag<float> df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  if (n < L) {
    for (int64_t r = 0; r < rows; ++r)
      for (int64_t x = 0; x < n; ++x) {
        uint32_t u;
        std::memcpy(&u, p + r * step + x, sizeof(u));
        if ((u & 0x7F800000u) == 0x7F800000u || u == 0x80000000u) return false;
      }
    return true;
  }
  // Two tallies of three operations a vector (TallyCleanSigned), two
  // vectors a step.
  auto largest0 = hn::Zero(di), smallest0 = hn::Zero(di);
  auto largest1 = hn::Zero(di), smallest1 = hn::Zero(di);
  for (int64_t r = 0; r < rows; ++r) {
    const float* row = p + r * step;
    int64_t x = 0;
    for (; x + 2 * L <= n; x += 2 * L) {
      TallyCleanSigned(di, hn::LoadU(df, row + x), largest0, smallest0);
      TallyCleanSigned(di, hn::LoadU(df, row + x + L), largest1, smallest1);
    }
    if (x + L <= n) {
      TallyCleanSigned(di, hn::LoadU(df, row + x), largest0, smallest0);
      x += L;
    }
    if (x < n) TallyCleanSigned(di, hn::LoadU(df, row + n - L), largest1, smallest1);
  }
  return TallySignedIsClean(di, hn::Max(largest0, largest1), hn::Min(smallest0, smallest1));
}

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // OXV_MORPH_UNITS_INL_H_
