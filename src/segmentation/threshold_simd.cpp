// Threshold with a value across many pixels at once, compiled once per
// target.  A row goes in whole vectors; its last elements are one more
// vector ending at the row's last element, overlapping the previous one
// (the operation gives the same bytes when applied twice, and source and
// destination either coincide or share no byte).  Rows narrower than a
// vector take 16-byte vectors the same way, and rows narrower than 16 bytes
// go one element at a time, so nothing outside a row is read or written.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "segmentation/threshold_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

#include "frame/simd.h"
#include "segmentation/threshold.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::threshold {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if OXV_SIMD_FMA_TARGET
template <bool kGreater, class D, typename T>
HWY_INLINE void One(D d, const T* s, T* dst, hn::Vec<D> t, hn::Vec<D> value) {
  const auto p = hn::LoadU(d, s);
  const auto pass = kGreater ? hn::Gt(p, t) : hn::Lt(p, t);
  hn::StoreU(hn::IfThenElse(pass, value, p), d, dst);
}

// Whole vectors of d over [0, n), the last one ending at n - 1; n >= Lanes(d).
template <bool kGreater, class D, typename T>
HWY_INLINE void Row(D d, const T* s, T* dst, int64_t n, T threshold, T value) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  const auto t = hn::Set(d, threshold), v = hn::Set(d, value);
  int64_t x = 0;
  for (; x + 4 * N <= n; x += 4 * N) {
    One<kGreater>(d, s + x, dst + x, t, v);
    One<kGreater>(d, s + x + N, dst + x + N, t, v);
    One<kGreater>(d, s + x + 2 * N, dst + x + 2 * N, t, v);
    One<kGreater>(d, s + x + 3 * N, dst + x + 3 * N, t, v);
  }
  for (; x + N <= n; x += N) One<kGreater>(d, s + x, dst + x, t, v);
  if (x < n) One<kGreater>(d, s + n - N, dst + n - N, t, v);
}

template <bool kGreater, typename T>
void RowsOf(const T* s, int64_t sPitch, T* d, int64_t dPitch, int64_t n, int64_t rows,
            T threshold, T value) {
  const hn::ScalableTag<T> dv;
  const hn::CappedTag<T, 16 / sizeof(T)> dq;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dv));
  const int64_t Nq = static_cast<int64_t>(hn::Lanes(dq));
  for (int64_t y = 0; y < rows; ++y) {
    const T* sr = s + y * sPitch;
    T* dr = d + y * dPitch;
    if (n >= N) {
      Row<kGreater>(dv, sr, dr, n, threshold, value);
    } else if (n >= Nq) {
      Row<kGreater>(dq, sr, dr, n, threshold, value);
    } else {
      for (int64_t x = 0; x < n; ++x) {
        const T p = sr[x];
        dr[x] = (kGreater ? p > threshold : p < threshold) ? value : p;
      }
    }
  }
}

template <typename T>
void Rows(const T* s, int64_t sPitch, T* d, int64_t dPitch, int64_t n, int64_t rows, T threshold,
          T value, bool greater) {
  if (greater)
    RowsOf<true>(s, sPitch, d, dPitch, n, rows, threshold, value);
  else
    RowsOf<false>(s, sPitch, d, dPitch, n, rows, threshold, value);
}

#define OXV_THRESHOLD_ROWS_OF(tn) Rows
#else
// Targets that never serve (see frame/simd.h) keep the plain rows.
#define OXV_THRESHOLD_ROWS_OF(tn) plainRows_##tn
#endif  // OXV_SIMD_FMA_TARGET

#define OXV_THRESHOLD_TARGET_ROWS(tn, T)                                                   \
  void Rows##tn(const T* s, int64_t sPitch, T* d, int64_t dPitch, int64_t n, int64_t rows, \
                T threshold, T value, bool greater) {                                      \
    OXV_THRESHOLD_ROWS_OF(tn)(s, sPitch, d, dPitch, n, rows, threshold, value, greater);   \
  }
OXV_THRESHOLD_ROWS(OXV_THRESHOLD_TARGET_ROWS)
#undef OXV_THRESHOLD_TARGET_ROWS
#undef OXV_THRESHOLD_ROWS_OF

}  // namespace HWY_NAMESPACE
}  // namespace oxv::threshold
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::threshold {

#define OXV_THRESHOLD_DISPATCH(tn, T)                                                          \
  HWY_EXPORT(Rows##tn);                                                                        \
  void vectorRows_##tn(const T* s, int64_t sPitch, T* d, int64_t dPitch, int64_t n,            \
                       int64_t rows, T threshold, T value, bool greater) {                     \
    HWY_DYNAMIC_DISPATCH(Rows##tn)(s, sPitch, d, dPitch, n, rows, threshold, value, greater);  \
  }
OXV_THRESHOLD_ROWS(OXV_THRESHOLD_DISPATCH)
#undef OXV_THRESHOLD_DISPATCH

}  // namespace oxv::threshold
#endif  // HWY_ONCE
