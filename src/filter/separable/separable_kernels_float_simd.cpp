// Separable filter, floating-point path: the vector twins of the plain
// ranges of separable_kernels_float.h.  Each element is computed in the same
// order of operations as its plain form, lane by lane, so results do not
// depend on the vector width; the elements after the last full vector are
// left to the plain form.  Orders without a vector form here run plainly.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/separable/separable_kernels_float_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "filter/separable/separable_kernels_float.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::separable {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

HWY_INLINE VF loadAsFloat(DF d, const float* p) { return hn::LoadU(d, p); }
HWY_INLINE VF loadAsFloat(DF d, const uint16_t* p) {
  const hn::Rebind<uint16_t, DF> du16;
  const hn::Rebind<int32_t, DF> di32;
  return hn::ConvertTo(d, hn::PromoteTo(di32, hn::LoadU(du16, p)));
}

// U vectors of consecutive elements from `src`, window value k at + stride*k.
template <int U, class T>
HWY_INLINE void rowVectors(DF d, const T* src, int64_t stride, Coef c, int64_t n, Order order,
                           VF (&acc)[U]) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  auto tap = [&](int u, int64_t k) HWY_ATTR { return loadAsFloat(d, src + u * N + k * stride); };
  switch (order) {
    case Order::kSequential:
      for (int u = 0; u < U; ++u) acc[u] = hn::Zero(d);
      for (int64_t k = 0; k < n; ++k) {
        const VF ck = hn::Set(d, c[k]);
        for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(ck, tap(u, k), acc[u]);
      }
      break;
    case Order::kProductFirst: {
      const VF c0 = hn::Set(d, c[0]);
      for (int u = 0; u < U; ++u) acc[u] = hn::Mul(c0, tap(u, 0));
      for (int64_t k = 1; k < n; ++k) {
        const VF ck = hn::Set(d, c[k]);
        for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(ck, tap(u, k), acc[u]);
      }
      break;
    }
    case Order::kSecondFirst: {
      const VF c0 = hn::Set(d, c[0]), c1 = hn::Set(d, c[1]);
      for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(c0, tap(u, 0), hn::Mul(c1, tap(u, 1)));
      for (int64_t k = 2; k < n; ++k) {
        const VF ck = hn::Set(d, c[k]);
        for (int u = 0; u < U; ++u) acc[u] = hn::MulAdd(ck, tap(u, k), acc[u]);
      }
      break;
    }
    case Order::kBlock5: {
      const VF c0 = hn::Set(d, c[0]), c1 = hn::Set(d, c[1]), c2 = hn::Set(d, c[2]),
               c3 = hn::Set(d, c[3]), c4 = hn::Set(d, c[4]);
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

inline bool hasVectorRowForm(Order o) {
  return o == Order::kSequential || o == Order::kProductFirst || o == Order::kSecondFirst ||
         o == Order::kBlock5 || o == Order::kLane8 || o == Order::kOctet16;
}

template <class T>
void rowRange(const T* src, float* out, int64_t count, int64_t stride, const float* coef,
              int32_t n, Order order) {
  const DF d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  const Coef c{coef};
  int64_t e = 0;
  if (hasVectorRowForm(order)) {
    for (; e + 4 * N <= count; e += 4 * N) {
      VF acc[4];
      rowVectors<4>(d, src + e, stride, c, n, order, acc);
      for (int u = 0; u < 4; ++u) hn::StoreU(acc[u], d, out + e + u * N);
    }
    for (; e + N <= count; e += N) {
      VF acc[1];
      rowVectors<1>(d, src + e, stride, c, n, order, acc);
      hn::StoreU(acc[0], d, out + e);
    }
  }
  plainRowRange<T>(src + e, out + e, count - e, stride, coef, n, order);
}

void RowRange32f(const float* src, float* out, int64_t count, int64_t stride, const float* coef,
                 int32_t n, Order order) {
  rowRange<float>(src, out, count, stride, coef, n, order);
}
void RowRange16u(const uint16_t* src, float* out, int64_t count, int64_t stride,
                 const float* coef, int32_t n, Order order) {
  rowRange<uint16_t>(src, out, count, stride, coef, n, order);
}

// Column elements [begin, end): tap order from the rounded product of window
// row 0 (kProductFirst) or of window row 1 (kSecondFirst).
template <class Out>
void columnRange(float* const* ring, int32_t ringStart, int64_t h, Out* dst, int64_t begin,
                 int64_t end, const float* coef, Order order) {
  const DF d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  const Coef c{coef};
  int64_t x = begin;
  if (order == Order::kProductFirst || order == Order::kSecondFirst) {
    auto rowOf = [&](int64_t j) HWY_ATTR {
      int64_t r = ringStart + j;
      if (r >= h) r -= h;
      return static_cast<const float*>(ringRowAt(ring, r));
    };
    const bool second = order == Order::kSecondFirst;
    constexpr int U = 4;
    auto emit = [&](int64_t at, const VF& v) HWY_ATTR {
      if constexpr (std::is_same_v<Out, float>) {
        hn::StoreU(v, d, dst + at);
      } else {
        const hn::Rebind<uint16_t, DF> du16;
        const hn::Rebind<int32_t, DF> di32;
        const VF zero = hn::Zero(d);
        // NaN and everything not above zero give zero.
        VF s = hn::IfThenElseZero(v > zero, v);
        s = hn::Min(s, hn::Set(d, 65535.0f));
        hn::StoreU(hn::DemoteTo(du16, hn::NearestInt(s)), du16, dst + at);
        (void)di32;
      }
    };
    auto compute = [&](int64_t at, auto& acc, int units) HWY_ATTR {
      const float* r0 = rowOf(0);
      if (second) {
        const float* r1 = rowOf(1);
        const VF c0 = hn::Set(d, c[0]), c1 = hn::Set(d, c[1]);
        for (int u = 0; u < units; ++u)
          acc[u] = hn::MulAdd(c0, hn::LoadU(d, r0 + at + u * N),
                              hn::Mul(c1, hn::LoadU(d, r1 + at + u * N)));
      } else {
        const VF c0 = hn::Set(d, c[0]);
        for (int u = 0; u < units; ++u) acc[u] = hn::Mul(c0, hn::LoadU(d, r0 + at + u * N));
      }
      for (int64_t j = second ? 2 : 1; j < h; ++j) {
        const float* rj = rowOf(j);
        const VF cj = hn::Set(d, c[j]);
        for (int u = 0; u < units; ++u)
          acc[u] = hn::MulAdd(cj, hn::LoadU(d, rj + at + u * N), acc[u]);
      }
    };
    for (; x + U * N <= end; x += U * N) {
      VF acc[U];
      compute(x, acc, U);
      for (int u = 0; u < U; ++u) emit(x + u * N, acc[u]);
    }
    for (; x + N <= end; x += N) {
      VF acc[1];
      compute(x, acc, 1);
      emit(x, acc[0]);
    }
  }
  plainColumnRange<Out>(ring, ringStart, h, dst, x, end, coef, order);
}

void ColumnRange32f(float* const* ring, int32_t ringStart, int64_t h, float* dst, int64_t begin,
                    int64_t end, const float* coef, Order order) {
  columnRange<float>(ring, ringStart, h, dst, begin, end, coef, order);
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

HWY_EXPORT(RowRange32f);
HWY_EXPORT(RowRange16u);
HWY_EXPORT(ColumnRange32f);
HWY_EXPORT(ColumnRange16u);

void vectorRowRange32f(const float* src, float* out, int64_t count, int64_t stride,
                       const float* coef, int32_t n, Order order) {
  HWY_DYNAMIC_DISPATCH(RowRange32f)(src, out, count, stride, coef, n, order);
}
void vectorRowRange16u(const uint16_t* src, float* out, int64_t count, int64_t stride,
                       const float* coef, int32_t n, Order order) {
  HWY_DYNAMIC_DISPATCH(RowRange16u)(src, out, count, stride, coef, n, order);
}
void vectorColumnRange32f(float* const* ring, int32_t ringStart, int64_t h, float* dst,
                          int64_t begin, int64_t end, const float* coef, Order order) {
  HWY_DYNAMIC_DISPATCH(ColumnRange32f)(ring, ringStart, h, dst, begin, end, coef, order);
}
void vectorColumnRange16u(float* const* ring, int32_t ringStart, int64_t h, uint16_t* dst,
                          int64_t begin, int64_t end, const float* coef, Order order) {
  HWY_DYNAMIC_DISPATCH(ColumnRange16u)(ring, ringStart, h, dst, begin, end, coef, order);
}

}  // namespace oxv::separable
#endif  // HWY_ONCE
