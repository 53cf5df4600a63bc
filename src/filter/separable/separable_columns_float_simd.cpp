// Separable filter, floating-point path: the vector twins of the plain
// column ranges of separable_kernels_float.h, element by element in the
// order of operations of the plain form, lane by lane, so results do not
// depend on the vector width.
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/separable/separable_columns_float_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "filter/separable/separable_kernels_float.h"
#include "filter/separable/separable_simd-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::separable {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Column elements [begin, end): tap order from the rounded product of window
// row 0 (kProductFirst) or of window row 1 (kSecondFirst).
// stream: float vectors at vector-aligned addresses bypass the cache.
template <class Out>
HWY_INLINE void emitColumn(DF d, Out* dst, int64_t at, VF v, bool stream = false) {
  if constexpr (std::is_same_v<Out, float>) {
    if (stream && reinterpret_cast<uintptr_t>(dst + at) % (hn::Lanes(d) * sizeof(float)) == 0)
      hn::Stream(v, d, dst + at);
    else
      hn::StoreU(v, d, dst + at);
  } else {
    const hn::Rebind<uint16_t, DF> du16;
    // NaN and everything not above zero give zero.
    VF s = hn::IfThenElseZero(v > hn::Zero(d), v);
    s = hn::Min(s, hn::Set(d, 65535.0f));
    hn::StoreU(hn::DemoteTo(du16, hn::NearestInt(s)), du16, dst + at);
  }
}

// Whole vectors from x on; returns where they stop.  rowOf(j) is window row j.
// kH > 0: the window has kH rows (h == kH), their pointers and coefficient
// vectors held for the whole range; the same operations.
template <bool kSecond, int kH = 0, class Out, class RowOf>
HWY_INLINE int64_t columnVectors(const RowOf& rowOf, int64_t hRun, Out* dst, int64_t x,
                                 int64_t end, Coef c, bool stream) {
  const DF d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  const int64_t h = kH > 0 ? kH : hRun;
  constexpr int kHeld = kH > 0 ? kH : 1;
  const float* heldRow[kHeld];
  VF heldCoef[kHeld];
  if constexpr (kH > 0)
    for (int j = 0; j < kH; ++j) {
      heldRow[j] = rowOf(j);
      heldCoef[j] = hn::Set(d, c[j]);
    }
  auto row = [&](int64_t j) HWY_ATTR {
    if constexpr (kH > 0)
      return heldRow[j];
    else
      return static_cast<const float*>(rowOf(j));
  };
  auto coef = [&](int64_t j) HWY_ATTR {
    if constexpr (kH > 0)
      return heldCoef[j];
    else
      return hn::Set(d, c[j]);
  };
  auto compute = [&](int64_t at, auto& acc, int units) HWY_ATTR {
    const float* r0 = row(0);
    if (kSecond) {
      const float* r1 = row(1);
      const VF c0 = coef(0), c1 = coef(1);
      for (int u = 0; u < units; ++u)
        acc[u] = hn::MulAdd(c0, hn::LoadU(d, r0 + at + u * N),
                            hn::Mul(c1, hn::LoadU(d, r1 + at + u * N)));
    } else {
      const VF c0 = coef(0);
      for (int u = 0; u < units; ++u) acc[u] = hn::Mul(c0, hn::LoadU(d, r0 + at + u * N));
    }
    for (int64_t j = kSecond ? 2 : 1; j < h; ++j) {
      const float* rj = row(j);
      const VF cj = coef(j);
      for (int u = 0; u < units; ++u)
        acc[u] = hn::MulAdd(cj, hn::LoadU(d, rj + at + u * N), acc[u]);
    }
  };
  auto steps = [&](auto units) HWY_ATTR {
    constexpr int U = decltype(units)::value;
    for (; x + U * N <= end; x += U * N) {
      VF acc[U];
      compute(x, acc, U);
      for (int u = 0; u < U; ++u) emitColumn(d, dst, x + u * N, acc[u], stream);
    }
  };
  // Tall windows (no held rows): eight independent chains a step, so that
  // their latency does not bound the multiply-adds.
  if constexpr (kH == 0) {
    if (h >= 8) steps(std::integral_constant<int, 8>());
  }
  steps(std::integral_constant<int, 4>());
  for (; x + N <= end; x += N) {
    VF acc[1];
    compute(x, acc, 1);
    emitColumn(d, dst, x, acc[0], stream);
  }
  return x;
}

template <class Out>
void columnRange(float* const* ring, int32_t ringStart, int64_t h, Out* dst, int64_t begin,
                 int64_t end, const float* coef, Order order, bool stream = false) {
  const Coef c{coef};
  int64_t x = begin;
  if (order == Order::kProductFirst || order == Order::kSecondFirst) {
    const bool second = order == Order::kSecondFirst;
    constexpr int64_t kListed = 64;
    if (h <= kListed) {
      // The window's rows, listed once per call.
      const float* rows[kListed];
      for (int64_t j = 0; j < h; ++j) {
        int64_t r = ringStart + j;
        if (r >= h) r -= h;
        rows[j] = ringRowAt(ring, r);
      }
      auto rowOf = [&](int64_t j) { return rows[j]; };
      if (h == 3)
        x = second ? columnVectors<true, 3>(rowOf, h, dst, x, end, c, stream)
                   : columnVectors<false, 3>(rowOf, h, dst, x, end, c, stream);
      else if (h == 5)
        x = second ? columnVectors<true, 5>(rowOf, h, dst, x, end, c, stream)
                   : columnVectors<false, 5>(rowOf, h, dst, x, end, c, stream);
      else if (h == 7)
        x = second ? columnVectors<true, 7>(rowOf, h, dst, x, end, c, stream)
                   : columnVectors<false, 7>(rowOf, h, dst, x, end, c, stream);
      else
        x = second ? columnVectors<true>(rowOf, h, dst, x, end, c, stream)
                   : columnVectors<false>(rowOf, h, dst, x, end, c, stream);
    } else {
      auto rowOf = [&](int64_t j) {
        int64_t r = ringStart + j;
        if (r >= h) r -= h;
        return static_cast<const float*>(ringRowAt(ring, r));
      };
      x = second ? columnVectors<true>(rowOf, h, dst, x, end, c, stream)
                 : columnVectors<false>(rowOf, h, dst, x, end, c, stream);
    }
  }
  plainColumnRange<Out>(ring, ringStart, h, dst, x, end, coef, order);
}

void ColumnRange32f(float* const* ring, int32_t ringStart, int64_t h, float* dst, int64_t begin,
                    int64_t end, const float* coef, Order order) {
  columnRange<float>(ring, ringStart, h, dst, begin, end, coef, order);
}
// The same values, the aligned vectors stored past the cache (for
// destinations much larger than it); the stores are ordered before return.
void ColumnRange32fToMemory(float* const* ring, int32_t ringStart, int64_t h, float* dst,
                            int64_t begin, int64_t end, const float* coef, Order order) {
  columnRange<float>(ring, ringStart, h, dst, begin, end, coef, order, true);
  hwy::FlushStream();
}
void ColumnRange16u(float* const* ring, int32_t ringStart, int64_t h, uint16_t* dst,
                    int64_t begin, int64_t end, const float* coef, Order order) {
  columnRange<uint16_t>(ring, ringStart, h, dst, begin, end, coef, order);
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::separable
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::separable {

HWY_EXPORT(ColumnRange32f);
HWY_EXPORT(ColumnRange16u);
HWY_EXPORT(ColumnRange32fToMemory);

void vectorColumnRange32f(float* const* ring, int32_t ringStart, int64_t h, float* dst,
                          int64_t begin, int64_t end, const float* coef, Order order) {
  HWY_DYNAMIC_DISPATCH(ColumnRange32f)(ring, ringStart, h, dst, begin, end, coef, order);
}
void vectorColumnRange16u(float* const* ring, int32_t ringStart, int64_t h, uint16_t* dst,
                          int64_t begin, int64_t end, const float* coef, Order order) {
  HWY_DYNAMIC_DISPATCH(ColumnRange16u)(ring, ringStart, h, dst, begin, end, coef, order);
}
void vectorColumnRange32fToMemory(float* const* ring, int32_t ringStart, int64_t h, float* dst,
                                  int64_t begin, int64_t end, const float* coef, Order order) {
  HWY_DYNAMIC_DISPATCH(ColumnRange32fToMemory)(ring, ringStart, h, dst, begin, end, coef, order);
}

}  // namespace oxv::separable
#endif  // HWY_ONCE
