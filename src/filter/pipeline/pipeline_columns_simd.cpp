// Vector rows of the float column formulas (pipeline_columns.h): many
// consecutive elements of one output row at once, the same bits as the plain
// rows.  A row is cut into ranges of one order (the 32f exception columns
// are a range of their own); each range runs whole blocks, then one block
// ending at its last element, or element by element when it is shorter than
// a block, so no load or store passes the row.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/pipeline/pipeline_columns_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include "filter/pipeline/pipeline_columns.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pipeline {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class DF, typename Src>
HWY_INLINE hn::Vec<DF> loadTap(DF df, const Src* p) {
  if constexpr (std::is_same_v<Src, float>) {
    return hn::LoadU(df, p);
  } else {
    const hn::RebindToSigned<DF> di;
    const hn::Rebind<Src, DF> d16;
    return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d16, p)));
  }
}

// Coefficients of a block, copied once per range: kTaps of them, or (any
// length) the first kCached, the rest read through the column's accessor.
inline constexpr int kCached = 32;
template <int kTaps>
struct BlockCoefficients {
  float c[kTaps > 0 ? kTaps : kCached];
  const FloatColumn* f;
  explicit BlockCoefficients(const FloatColumn& column) : f(&column) {
    const int64_t n = kTaps > 0 ? kTaps : (column.taps < kCached ? column.taps : kCached);
    for (int64_t t = 0; t < n; ++t) c[t] = column.coef(t);
  }
  float operator()(int64_t t) const { return kTaps > 0 || t < kCached ? c[t] : f->coef(t); }
};

// Two blocks of the any-length chain at once (x and x + N), tap by tap.
template <int kTaps, class DF, typename Src>
HWY_INLINE void chainPair(DF df, const BlockCoefficients<kTaps>& coef, int64_t K, const Src* const* rows,
                          int64_t x, hn::Vec<DF>& a, hn::Vec<DF>& b) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const int64_t taps = kTaps > 0 ? kTaps : K;
  auto k = hn::Set(df, coef(0));
  a = k * loadTap(df, rows[0] + x);
  b = k * loadTap(df, rows[0] + x + N);
  for (int64_t t = 1; t < taps; ++t) {
    k = hn::Set(df, coef(t));
    a = hn::MulAdd(k, loadTap(df, rows[t] + x), a);
    b = hn::MulAdd(k, loadTap(df, rows[t] + x + N), b);
  }
}

// The sum of one block in the order, from the tap values v(t).
template <ColumnOrder kOrder, int kTaps, class DF, class V>
HWY_INLINE hn::Vec<DF> orderSum(DF df, const BlockCoefficients<kTaps>& coef, int64_t K, const V& v) {
  auto k = [&](int64_t t) { return hn::Set(df, coef(t)); };
  if constexpr (kOrder == ColumnOrder::Mid3) {
    auto s = k(1) * v(1);
    s = hn::MulAdd(k(0), v(0), s);
    return hn::MulAdd(k(2), v(2), s);
  } else if constexpr (kOrder == ColumnOrder::Split5) {
    auto a = k(1) * v(1);
    a = hn::MulAdd(k(0), v(0), a);
    a = hn::MulAdd(k(4), v(4), a);
    auto b = k(3) * v(3);
    b = hn::MulAdd(k(2), v(2), b);
    return b + a;
  } else if constexpr (kOrder == ColumnOrder::Split5Alt) {
    auto a = k(0) * v(0);
    a = hn::MulAdd(k(1), v(1), a);
    a = hn::MulAdd(k(4), v(4), a);
    auto b = k(2) * v(2);
    b = hn::MulAdd(k(3), v(3), b);
    return b + a;
  } else {
    const int64_t taps = kTaps > 0 ? kTaps : K;
    auto s = k(0) * v(0);
    for (int64_t t = 1; t < taps; ++t) s = hn::MulAdd(k(t), v(t), s);
    return s;
  }
}

template <ColumnOrder kOrder, int kTaps, class DF, typename Src>
HWY_INLINE hn::Vec<DF> blockSum(DF df, const BlockCoefficients<kTaps>& coef, int64_t K,
                                const Src* const* rows, int64_t x) {
  return orderSum<kOrder, kTaps>(df, coef, K, [&](int64_t t) { return loadTap(df, rows[t] + x); });
}

// One block of two output rows (taps rows[0 .. K-1] and rows[1 .. K]), each
// source row loaded once; every sum keeps its own order.
template <ColumnOrder kOrder, int kTaps, class DF, typename Src>
HWY_INLINE void blockPair(DF df, const BlockCoefficients<kTaps>& coef, int64_t K, const Src* const* rows,
                          int64_t x, hn::Vec<DF>& a, hn::Vec<DF>& b) {
  if constexpr (kTaps > 0) {
    hn::Vec<DF> v[kTaps + 1];
    for (int t = 0; t <= kTaps; ++t) v[t] = loadTap(df, rows[t] + x);
    a = orderSum<kOrder, kTaps>(df, coef, K, [&](int64_t t) { return v[t]; });
    b = orderSum<kOrder, kTaps>(df, coef, K, [&](int64_t t) { return v[t + 1]; });
  } else {
    static_assert(kOrder == ColumnOrder::Chain);
    auto v = loadTap(df, rows[0] + x);
    a = hn::Set(df, coef(0)) * v;
    v = loadTap(df, rows[1] + x);
    b = hn::Set(df, coef(0)) * v;
    for (int64_t t = 1; t < K; ++t) {
      a = hn::MulAdd(hn::Set(df, coef(t)), v, a);
      v = loadTap(df, rows[t + 1] + x);
      b = hn::MulAdd(hn::Set(df, coef(t)), v, b);
    }
  }
}

// The any-length chain over two blocks (x, x + N) of two output rows.
template <class DF, typename Src>
HWY_INLINE void chainQuad(DF df, const BlockCoefficients<0>& coef, int64_t K, const Src* const* rows, int64_t x,
                          hn::Vec<DF>& a0, hn::Vec<DF>& a1, hn::Vec<DF>& b0, hn::Vec<DF>& b1) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  auto k = hn::Set(df, coef(0));
  auto v0 = loadTap(df, rows[0] + x), v1 = loadTap(df, rows[0] + x + N);
  a0 = k * v0;
  a1 = k * v1;
  v0 = loadTap(df, rows[1] + x);
  v1 = loadTap(df, rows[1] + x + N);
  b0 = k * v0;
  b1 = k * v1;
  for (int64_t t = 1; t < K; ++t) {
    k = hn::Set(df, coef(t));
    a0 = hn::MulAdd(k, v0, a0);
    a1 = hn::MulAdd(k, v1, a1);
    v0 = loadTap(df, rows[t + 1] + x);
    v1 = loadTap(df, rows[t + 1] + x + N);
    b0 = hn::MulAdd(k, v0, b0);
    b1 = hn::MulAdd(k, v1, b1);
  }
}

template <class DF, typename Src, typename Dst>
HWY_INLINE void storeBlock(DF df, const FloatColumn& f, hn::Vec<DF> s, Dst* out) {
  if constexpr (std::is_same_v<Dst, float>) {
    hn::StoreU(s, df, out);
  } else {
    using L = std::numeric_limits<Dst>;
    if constexpr (std::is_same_v<Src, uint16_t>) s = s * hn::Set(df, f.scale);
    s = hn::Min(hn::Max(s, hn::Set(df, float(L::min()))), hn::Set(df, float(L::max())));
    const hn::Rebind<Dst, DF> dd;
    hn::StoreU(hn::DemoteTo(dd, hn::NearestInt(s)), dd, out);
  }
}

template <ColumnOrder kOrder, int kTaps, typename Src, typename Dst>
HWY_INLINE void range(const FloatColumn& f, const Src* const* rows, Dst* dst, int64_t x0, int64_t x1) {
  const hn::ScalableTag<float> df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  if (x1 - x0 < N) {
    floatColumnRowPlain<Src, Dst>(f, TapsByPointer<Src>{rows}, dst, x0, x1);
    return;
  }
  const BlockCoefficients<kTaps> coef(f);
  auto block = [&](int64_t x) {
    storeBlock<decltype(df), Src>(df, f, blockSum<kOrder, kTaps>(df, coef, f.taps, rows, x), dst + x);
  };
  int64_t x = x0;
  if constexpr (kOrder == ColumnOrder::Chain) {
    for (; x + 2 * N <= x1; x += 2 * N) {
      hn::Vec<decltype(df)> a, b;
      chainPair<kTaps>(df, coef, f.taps, rows, x, a, b);
      storeBlock<decltype(df), Src>(df, f, a, dst + x);
      storeBlock<decltype(df), Src>(df, f, b, dst + x + N);
    }
  }
  for (; x + N <= x1; x += N) block(x);
  if (x < x1) block(x1 - N);
}

// Requests element x of the next pair's source rows (nullptr: none).  Kept
// out of lambdas: GCC dropped the requests from one.
template <typename Src>
HWY_INLINE void requestRows(const Src* ahead0, const Src* ahead1, int64_t x) {
  if (ahead0 != nullptr) hwy::Prefetch(ahead0 + x);
  if (ahead1 != nullptr) hwy::Prefetch(ahead1 + x);
}

// Output rows y (dst) and y + 1 (next) together over [x0, x1).  The source
// rows the next pair adds are requested as the blocks run; streaming 32f
// rows write ordinary blocks up to the first cache line of dst, then whole
// blocks from there (non-temporal where the address is vector-aligned), then
// one ordinary block ending at x1.
template <ColumnOrder kOrder, int kTaps, typename Src, typename Dst>
HWY_INLINE void rangePair(const FloatColumn& f, const Src* const* rows, Dst* dst, Dst* next, int64_t x0,
                          int64_t x1) {
  const hn::ScalableTag<float> df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  if (x1 - x0 < N) {
    floatColumnRowPlain<Src, Dst>(f, TapsByPointer<Src>{rows}, dst, x0, x1);
    floatColumnRowPlain<Src, Dst>(f, TapsByPointer<Src>{rows + 1}, next, x0, x1);
    return;
  }
  const BlockCoefficients<kTaps> coef(f);
  const Src* ahead0 = static_cast<const Src*>(f.ahead[0]);
  const Src* ahead1 = static_cast<const Src*>(f.ahead[1]);
  auto block = [&](int64_t x) {
    hn::Vec<decltype(df)> a, b;
    blockPair<kOrder, kTaps>(df, coef, f.taps, rows, x, a, b);
    storeBlock<decltype(df), Src>(df, f, a, dst + x);
    storeBlock<decltype(df), Src>(df, f, b, next + x);
  };
  int64_t x = x0;
  bool streamA = false, streamB = false;
  if constexpr (std::is_same_v<Dst, float>) {
    // Whole cache lines of dst stream (at least a vector).
    const uintptr_t vectorBytes = static_cast<uintptr_t>(N) * sizeof(float);
    const uintptr_t lineBytes = vectorBytes > 64 ? vectorBytes : 64;
    const auto at = reinterpret_cast<uintptr_t>(dst + x0);
    const auto head = static_cast<int64_t>((lineBytes - at % lineBytes) % lineBytes / sizeof(float));
    if (f.stream && at % sizeof(float) == 0 && x0 + head + N <= x1) {
      for (; x < x0 + head; x += N) block(x);
      x = x0 + head;
      streamA = true;
      streamB = reinterpret_cast<uintptr_t>(next + x) % vectorBytes == 0;
    }
  }
  auto put = [&](hn::Vec<decltype(df)> v, Dst* p, bool stream) {
    if constexpr (std::is_same_v<Dst, float>) {
      if (stream) return hn::Stream(v, df, p);
    }
    storeBlock<decltype(df), Src>(df, f, v, p);
  };
  if constexpr (kTaps == 0) {
    for (; x + 2 * N <= x1; x += 2 * N) {
      requestRows(ahead0, ahead1, x);
      requestRows(ahead0, ahead1, x + N);
      hn::Vec<decltype(df)> a0, a1, b0, b1;
      chainQuad(df, coef, f.taps, rows, x, a0, a1, b0, b1);
      put(a0, dst + x, streamA);
      put(a1, dst + x + N, streamA);
      put(b0, next + x, streamB);
      put(b1, next + x + N, streamB);
    }
  }
  for (; x + N <= x1; x += N) {
    requestRows(ahead0, ahead1, x);
    hn::Vec<decltype(df)> a, b;
    blockPair<kOrder, kTaps>(df, coef, f.taps, rows, x, a, b);
    put(a, dst + x, streamA);
    put(b, next + x, streamB);
  }
  if (x < x1) block(x1 - N);
}

// One row (next == nullptr) or a pair of rows over [x0, x1) in `order`.
template <typename Src, typename Dst>
HWY_INLINE void rangeOf(ColumnOrder order, const FloatColumn& f, const Src* const* rows, Dst* dst, Dst* next,
                        int64_t x0, int64_t x1) {
  if (x0 >= x1) return;
  auto run = [&](auto orderTag, auto tapsTag) {
    constexpr ColumnOrder kOrder = decltype(orderTag)::value;
    constexpr int kTaps = decltype(tapsTag)::value;
    if (next != nullptr) return rangePair<kOrder, kTaps>(f, rows, dst, next, x0, x1);
    return range<kOrder, kTaps>(f, rows, dst, x0, x1);
  };
  using O = ColumnOrder;
  switch (order) {
    case O::Mid3: return run(std::integral_constant<O, O::Mid3>(), std::integral_constant<int, 3>());
    case O::Split5: return run(std::integral_constant<O, O::Split5>(), std::integral_constant<int, 5>());
    case O::Split5Alt: return run(std::integral_constant<O, O::Split5Alt>(), std::integral_constant<int, 5>());
    case O::Chain: break;
  }
  if (f.taps == 3) return run(std::integral_constant<O, O::Chain>(), std::integral_constant<int, 3>());
  if (f.taps == 5) return run(std::integral_constant<O, O::Chain>(), std::integral_constant<int, 5>());
  return run(std::integral_constant<O, O::Chain>(), std::integral_constant<int, 0>());
}

template <typename Src, typename Dst>
HWY_INLINE void row(const FloatColumn& f, const Src* const* rows, Dst* dst, Dst* next, int64_t n) {
  if (f.exceptionBegin < 0) return rangeOf(f.order, f, rows, dst, next, 0, n);
  const int64_t e = f.exceptionBegin;
  rangeOf(f.order, f, rows, dst, next, 0, e);
  rangeOf(f.exceptionOrder, f, rows, dst, next, e, e + 8);
  rangeOf(f.order, f, rows, dst, next, e + 8, n);
}

// One output row, or two (next: the row below dst) from one pass over the
// source rows.
#define OXV_COLUMN_ROW(name, Src, Dst)                                                         \
  void name(const FloatColumn& f, const Src* const* rows, Dst* dst, Dst* next, int64_t n) { \
    row(f, rows, dst, next, n);                                                                \
  }
OXV_COLUMN_ROW(Row8s, int16_t, int8_t)
OXV_COLUMN_ROW(Row8u, int16_t, uint8_t)
OXV_COLUMN_ROW(Row16s, int16_t, int16_t)
OXV_COLUMN_ROW(Row16u, uint16_t, uint16_t)
OXV_COLUMN_ROW(Row32f, float, float)
#undef OXV_COLUMN_ROW

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pipeline
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pipeline {

HWY_EXPORT(Row8s);
HWY_EXPORT(Row8u);
HWY_EXPORT(Row16s);
HWY_EXPORT(Row16u);
HWY_EXPORT(Row32f);

#define OXV_COLUMN_ROW_DISPATCH(name, Src, Dst)                                                    \
  void floatColumnRowVector(const FloatColumn& f, const Src* const* rows, Dst* dst, Dst* next,    \
                            int64_t n) {                                                          \
    HWY_DYNAMIC_DISPATCH(name)(f, rows, dst, next, n);                                            \
  }
OXV_COLUMN_ROW_DISPATCH(Row8s, int16_t, int8_t)
OXV_COLUMN_ROW_DISPATCH(Row8u, int16_t, uint8_t)
OXV_COLUMN_ROW_DISPATCH(Row16s, int16_t, int16_t)
OXV_COLUMN_ROW_DISPATCH(Row16u, uint16_t, uint16_t)
OXV_COLUMN_ROW_DISPATCH(Row32f, float, float)
#undef OXV_COLUMN_ROW_DISPATCH

}  // namespace oxv::pipeline
#endif  // HWY_ONCE
