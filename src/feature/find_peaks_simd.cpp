// 3x3 peak finding kernels, compiled once per target: the same formulas as
// the plain kernels (find_peaks.h), a vector of pixels at a time, the row
// tails one by one.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "feature/find_peaks_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

#include "feature/find_peaks.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::peaks {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if OXV_SIMD_FMA_TARGET

// Lane-wise x86 max and min: b unless a > b (a < b), as the plain kernels.
template <class V>
HWY_INLINE V MaxOf(V a, V b) {
  return hn::IfThenElse(hn::Gt(a, b), a, b);
}
template <class V>
HWY_INLINE V MinOf(V a, V b) {
  return hn::IfThenElse(hn::Lt(a, b), a, b);
}

template <typename T>
void RowExtrema(const T* src, T* rowMax, T* rowMin, int64_t n) {
  const hn::ScalableTag<T> d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  int64_t j = 0;
  for (; j + N <= n; j += N) {
    const auto s0 = hn::LoadU(d, src + j), s1 = hn::LoadU(d, src + j + 1), s2 = hn::LoadU(d, src + j + 2);
    hn::StoreU(MaxOf(MaxOf(s1, s2), s0), d, rowMax + j);
    hn::StoreU(MinOf(MinOf(s1, s2), s0), d, rowMin + j);
  }
  for (; j < n; ++j) {
    rowMax[j] = maxOf(maxOf(src[j + 1], src[j + 2]), src[j]);
    rowMin[j] = minOf(minOf(src[j + 1], src[j + 2]), src[j]);
  }
}

// The peaks of one vector of pixels as lane bits.
template <class D, typename T>
HWY_INLINE uint64_t PeakBits(D d, const T* row, const Rows3<T>& hi, const Rows3<T>& lo, int64_t j, T threshold) {
  const auto v = hn::LoadU(d, row + j);
  const auto zero = hn::Zero(d);
  const auto nbMax = MaxOf(MaxOf(hn::LoadU(d, hi.a + j), hn::LoadU(d, hi.b + j)), hn::LoadU(d, hi.c + j));
  const auto nbMin = MinOf(MinOf(hn::LoadU(d, lo.a + j), hn::LoadU(d, lo.b + j)), hn::LoadU(d, lo.c + j));
  const auto nb = hn::IfThenElse(hn::Gt(v, zero), nbMax, nbMin);
  hn::Mask<D> peak;
  if constexpr (hwy::IsFloat<T>()) {
    // max(v, -v) and max(dv, -dv): -v where v > -v fails (NaN, zeros).
    const auto mag = MaxOf(v, hn::Neg(v));
    const auto dv = hn::Sub(v, nb);
    peak = hn::And(hn::Gt(mag, hn::Set(d, threshold)),
                   hn::Le(MaxOf(dv, hn::Neg(dv)), hn::Set(d, 1.1754944e-38f)));
  } else {
    peak = hn::And(hn::Gt(hn::Abs(v), hn::Set(d, threshold)), hn::Eq(v, nb));
  }
  uint8_t bits[8] = {};
  hn::StoreMaskBits(d, peak, bits);
  uint64_t word = 0;
  for (size_t k = 0; k < (hn::Lanes(d) + 7) / 8; ++k) word |= uint64_t{bits[k]} << (8 * k);
  return word;
}

// Blocks of 64 pixels: their peaks as one word of lane bits, then the
// positions of its set bits (most blocks of a response map have none).
template <typename T>
int64_t TestRow(const T* row, const Rows3<T>& hi, const Rows3<T>& lo, int64_t n, T threshold, ImagePoint* out,
                int64_t room, int32_t x0, int32_t y) {
  const hn::ScalableTag<T> d;
  constexpr int64_t N = static_cast<int64_t>(hn::MaxLanes(d));
  static_assert(64 % N == 0, "lanes divide a block");
  int64_t count = 0, j = 0;
  for (; j + 64 <= n && count < room; j += 64) {
    uint64_t bits = 0;
    for (int64_t k = 0; k < 64; k += N) bits |= PeakBits(d, row, hi, lo, j + k, threshold) << k;
    while (bits != 0 && count < room) {
      out[count++] = {x0 + static_cast<int32_t>(j + __builtin_ctzll(bits)), y};
      bits &= bits - 1;
    }
  }
  for (; j + N <= n && count < room; j += N) {
    uint64_t bits = PeakBits(d, row, hi, lo, j, threshold);
    while (bits != 0 && count < room) {
      out[count++] = {x0 + static_cast<int32_t>(j + __builtin_ctzll(bits)), y};
      bits &= bits - 1;
    }
  }
  // The tail: one pixel at a time through a single lane.
  const hn::CappedTag<T, 1> d1;
  for (; j < n && count < room; ++j)
    if (PeakBits(d1, row, hi, lo, j, threshold) != 0) out[count++] = {x0 + static_cast<int32_t>(j), y};
  return count;
}

#define OXV_PEAK_TARGET_KERNELS(tn, T)                                                             \
  void RowExtrema_##tn(const T* s, T* mx, T* mn, int64_t n) { RowExtrema(s, mx, mn, n); }         \
  int64_t TestRow_##tn(const T* r, const Rows3<T>& mx, const Rows3<T>& mn, int64_t n, T t, ImagePoint* o, \
                       int64_t room, int32_t x0, int32_t y) {                                      \
    return TestRow(r, mx, mn, n, t, o, room, x0, y);                                               \
  }
#else
// Targets that never serve (see frame/simd.h) keep the plain kernels.
#define OXV_PEAK_TARGET_KERNELS(tn, T)                                                             \
  void RowExtrema_##tn(const T* s, T* mx, T* mn, int64_t n) { plainRowExtrema_##tn(s, mx, mn, n); } \
  int64_t TestRow_##tn(const T* r, const Rows3<T>& mx, const Rows3<T>& mn, int64_t n, T t, ImagePoint* o, \
                       int64_t room, int32_t x0, int32_t y) {                                      \
    return plainTestRow_##tn(r, mx, mn, n, t, o, room, x0, y);                                     \
  }
#endif  // OXV_SIMD_FMA_TARGET
OXV_PEAK_KERNELS(OXV_PEAK_TARGET_KERNELS)
#undef OXV_PEAK_TARGET_KERNELS

}  // namespace HWY_NAMESPACE
}  // namespace oxv::peaks
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::peaks {

#define OXV_PEAK_DISPATCH(tn, T)                                                                    \
  HWY_EXPORT(RowExtrema_##tn);                                                                      \
  HWY_EXPORT(TestRow_##tn);                                                                         \
  void vectorRowExtrema_##tn(const T* s, T* mx, T* mn, int64_t n) {                                 \
    HWY_DYNAMIC_DISPATCH(RowExtrema_##tn)(s, mx, mn, n);                                            \
  }                                                                                                 \
  int64_t vectorTestRow_##tn(const T* r, const Rows3<T>& mx, const Rows3<T>& mn, int64_t n, T t,   \
                             ImagePoint* o,                                                         \
                             int64_t room, int32_t x0, int32_t y) {                                 \
    return HWY_DYNAMIC_DISPATCH(TestRow_##tn)(r, mx, mn, n, t, o, room, x0, y);                     \
  }
OXV_PEAK_KERNELS(OXV_PEAK_DISPATCH)
#undef OXV_PEAK_DISPATCH

}  // namespace oxv::peaks
#endif  // HWY_ONCE
