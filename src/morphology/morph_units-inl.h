// Shared pieces of the 8u morphology vector kernels, included once per
// target by each kernel file (after hwy/highway.h, inside foreach_target).
//
// A row of n bytes is covered by units: whole vectors from the start, then
// one vector ending exactly at byte n (it recomputes bytes already written,
// with the same values, since destination and source never overlap).  A row
// shorter than a vector takes the widest smaller vector that fits (32, 16,
// 8, 4, 2 or 1 bytes; the narrow ones load and store exactly their bytes),
// the same way.  So every load and store of a unit at byte x touches bytes
// [x, x + lanes) of its row and no unit reaches outside [0, n).
#if defined(OXV_MORPH_UNITS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_MORPH_UNITS_INL_H_
#undef OXV_MORPH_UNITS_INL_H_
#else
#define OXV_MORPH_UNITS_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>
#include <type_traits>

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

// Rows shorter than a full vector.
template <class Fn>
HWY_INLINE void NarrowUnits(int64_t n, const Fn& fn) {
  if constexpr (hn::MaxLanes(DU8()) > 32) {
    if (n >= 32) return UnitsOf(hn::CappedTag<uint8_t, 32>(), n, fn);
  }
  if (n >= 16) return UnitsOf(hn::CappedTag<uint8_t, 16>(), n, fn);
  if (n >= 8) return UnitsOf(hn::CappedTag<uint8_t, 8>(), n, fn);
  if (n >= 4) return UnitsOf(hn::CappedTag<uint8_t, 4>(), n, fn);
  if (n >= 2) return UnitsOf(hn::CappedTag<uint8_t, 2>(), n, fn);
  if (n >= 1) UnitsOf(hn::CappedTag<uint8_t, 1>(), n, fn);
}

// Units of single vectors over [0, n).
template <class Fn>
HWY_INLINE void ForEachUnit(int64_t n, const Fn& fn) {
  const DU8 d;
  if (n >= static_cast<int64_t>(hn::Lanes(d))) return UnitsOf(d, n, fn);
  NarrowUnits(n, fn);
}

// Units that never overlap: whole vectors, then the rest in pieces of 32
// (where vectors are wider), 16, 8, 4, 2 and 1 bytes.  For passes that
// update in place or read what an earlier unit of the same pass wrote.
template <class Fn>
HWY_INLINE void ForEachUnitExact(int64_t n, const Fn& fn) {
  const DU8 d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  int64_t x = 0;
  for (; x + L <= n; x += L) fn(d, x, One{});
  if constexpr (hn::MaxLanes(DU8()) > 32) {
    if (n - x >= 32) {
      fn(hn::CappedTag<uint8_t, 32>(), x, One{});
      x += 32;
    }
  }
  if (n - x >= 16) {
    fn(hn::CappedTag<uint8_t, 16>(), x, One{});
    x += 16;
  }
  if (n - x >= 8) {
    fn(hn::CappedTag<uint8_t, 8>(), x, One{});
    x += 8;
  }
  if (n - x >= 4) {
    fn(hn::CappedTag<uint8_t, 4>(), x, One{});
    x += 4;
  }
  if (n - x >= 2) {
    fn(hn::CappedTag<uint8_t, 2>(), x, One{});
    x += 2;
  }
  if (n - x >= 1) fn(hn::CappedTag<uint8_t, 1>(), x, One{});
}

// The same with blocks of four whole vectors first: fn(d, x, Four{}) covers
// [x, x + 4 lanes), fn(d, x, One{}) one vector.
template <class Fn>
HWY_INLINE void ForEachUnitBlocked(int64_t n, const Fn& fn) {
  const DU8 d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  if (n < L) return NarrowUnits(n, fn);
  int64_t x = 0;
  for (; x + 4 * L <= n; x += 4 * L) fn(d, x, Four{});
  for (; x + L <= n; x += L) fn(d, x, One{});
  if (x < n) fn(d, n - L, One{});
}

// out[i] = fold over k < taps of p[i + k * dist], i < n (taps >= 1); taps 3
// and 5 unrolled, other counts four vectors at a time.
template <bool kMax>
HWY_INLINE void Reduce(const uint8_t* HWY_RESTRICT p, int64_t dist, uint8_t* HWY_RESTRICT out,
                       int64_t n, int64_t taps) {
  if (taps == 3) {
    ForEachUnit(n, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      const uint8_t* q = p + x;
      const auto a = Fold<kMax>(hn::LoadU(d, q), hn::LoadU(d, q + dist));
      hn::StoreU(Fold<kMax>(a, hn::LoadU(d, q + 2 * dist)), d, out + x);
    });
    return;
  }
  if (taps == 5) {
    ForEachUnit(n, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      const uint8_t* q = p + x;
      const auto a = Fold<kMax>(hn::LoadU(d, q), hn::LoadU(d, q + dist));
      const auto b = Fold<kMax>(hn::LoadU(d, q + 2 * dist), hn::LoadU(d, q + 3 * dist));
      hn::StoreU(Fold<kMax>(Fold<kMax>(a, b), hn::LoadU(d, q + 4 * dist)), d, out + x);
    });
    return;
  }
  ForEachUnitBlocked(n, [=](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
    constexpr int K = decltype(blocks)::value;
    const int64_t L = static_cast<int64_t>(hn::Lanes(d));
    const uint8_t* q = p + x;
    hn::Vec<decltype(d)> acc[K];
    for (int i = 0; i < K; ++i) acc[i] = hn::LoadU(d, q + i * L);
    for (int64_t k = 1; k < taps; ++k) {
      const uint8_t* t = q + k * dist;
      for (int i = 0; i < K; ++i) acc[i] = Fold<kMax>(acc[i], hn::LoadU(d, t + i * L));
    }
    for (int i = 0; i < K; ++i) hn::StoreU(acc[i], d, out + x + i * L);
  });
}

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // OXV_MORPH_UNITS_INL_H_
