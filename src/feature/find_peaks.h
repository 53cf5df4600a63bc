// 3x3 peak finding kernels, for f32 and i32 planes.
//
// Row extrema: out[j] = max (min) of src[j], src[j + 1], src[j + 2] for
// j = 0 .. n - 1, every output formed the same way, pick(pick(src[j + 1],
// src[j + 2]), src[j]), with x86 max (min) semantics: pick(a, b) is b unless
// a > b (a < b).  So a NaN decides an output the same way in every column.
//
// Row test: the neighbourhood maximum of pixel j is
// max(max(hi.a[j], hi.b[j]), hi.c[j]) and its minimum
// min(min(lo.a[j], lo.b[j]), lo.c[j]): for the 3x3 block the row extrema of
// the rows above, at and below; for the cross the pixels above and below
// and the row's own extrema.  Pixel j of a tested row with value v is a peak when its
// magnitude (f32: max(v, -v); i32: two's-complement |v|, -2^31 staying
// negative) exceeds the threshold and v equals the neighbourhood maximum
// (v > 0) or minimum (v <= 0); f32 equality is a difference of at most
// 1.1754944e-38.  The kernel writes {x0 + j, y} for the peaks in ascending
// j, at most `room` of them, and returns how many it wrote.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::peaks {

// x86 max and min: the second operand unless the first is greater (less).
template <typename T>
inline T maxOf(T a, T b) {
  return a > b ? a : b;
}
template <typename T>
inline T minOf(T a, T b) {
  return a < b ? a : b;
}

template <typename T>
struct Rows3 {
  const T *a, *b, *c;
};

// (type name, element) of the kernels.
#define OXV_PEAK_KERNELS(X) \
  X(32f, float)             \
  X(32s, int32_t)

#define OXV_PEAK_DECLARE_KERNELS(tn, T)                                                           \
  void plainRowExtrema_##tn(const T* src, T* rowMax, T* rowMin, int64_t n);                      \
  void vectorRowExtrema_##tn(const T* src, T* rowMax, T* rowMin, int64_t n);                     \
  int64_t plainTestRow_##tn(const T* row, const Rows3<T>& hi, const Rows3<T>& lo, int64_t n,     \
                            T threshold, ImagePoint* out, int64_t room, int32_t x0, int32_t y);    \
  int64_t vectorTestRow_##tn(const T* row, const Rows3<T>& hi, const Rows3<T>& lo, int64_t n,    \
                             T threshold, ImagePoint* out, int64_t room, int32_t x0, int32_t y);
OXV_PEAK_KERNELS(OXV_PEAK_DECLARE_KERNELS)
#undef OXV_PEAK_DECLARE_KERNELS

}  // namespace oxv::peaks
