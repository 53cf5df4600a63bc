// Minimum and maximum with positions: the internal searches, kernels and
// primitives, and the plain code they share with the vector kernels.
//
// Every search is built on a few row operations, the plain ones below and
// the vector ones of minmax_int_simd.cpp and minmax_float_simd.cpp (same
// arguments, same bits):
//
//   fold (8u, 16u)    a row's values folded into running extremes per
//                     channel: one channel (C1), each of three (C3), or the
//                     channel of interest of three (C3C), with an optional
//                     mask.  Integer extremes do not depend on the order.
//   lanes8, lanes     32f: element x of every row updates partial x mod 8
//                     (lanes8) or x mod 32 (lanes, a whole region, optional
//                     mask); the partials last the whole call
//   quads             32f, three channels: element j = 3x + c of a row
//                     updates partial j mod 12; a row end that leaves a
//                     block of four partials open fills it with the neutral
//                     value
//   coi               32f, channel of interest: pixel x of a row updates
//                     partial kLaneOfPixel[x mod 8]; the partials start at the
//                     running extremes; unselected pixels count as neutral
//   maxOverNumbers    32f: the largest value of an array and a start, NaN
//                     elements skipped (a value only: the sign of a zero
//                     result is not fixed, so callers only compare with it)
//   findTwo           32f: the first element equal to either of two values
//
// 32f partials follow the processor's minimum and maximum: an update of p by
// e is p = (p < e) ? p : e for minima and p = (p > e) ? p : e for maxima, so
// an equal value (-0.0 against +0.0) leaves the later element, a NaN element
// replaces the partial and a NaN partial is replaced by the next element.
// Partials are combined in fixed trees (combine8, combine32, combineQuads).
// 32f minima start at +inf and maxima at -inf, so a region of infinities
// reports them.  Updates never reach past a row: absent lanes are unchanged.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "oxvcv.h"
#include "statistics/statistics.h"

namespace oxv::stats::minmax {

// ---- values ----------------------------------------------------------------------------------
// Which extremes a search keeps.
enum Which : int { kMin = 1, kMax = 2, kBoth = 3 };

// Which values of a row a fold visits.
enum class Span { C1, C3, C3C };

// Neutral starts: the largest value for minima, the smallest for maxima.
template <typename T>
constexpr T highest() {
  if constexpr (std::is_same_v<T, float>) {
    return std::numeric_limits<float>::infinity();
  } else {
    return std::numeric_limits<T>::max();
  }
}
template <typename T>
constexpr T lowest() {
  if constexpr (std::is_same_v<T, float>) {
    return -std::numeric_limits<float>::infinity();
  } else {
    return T{0};
  }
}

// Running extremes of up to three channels.
template <typename T>
struct Extremes {
  T min[3] = {highest<T>(), highest<T>(), highest<T>()};
  T max[3] = {lowest<T>(), lowest<T>(), lowest<T>()};
};

// Whether every one of `channels` extremes has reached the end of its range.
template <typename T>
bool atEnds(const Extremes<T>& e, int which, int channels) {
  for (int c = 0; c < channels; ++c) {
    if ((which & kMin) && e.min[c] != lowest<T>()) return false;
    if ((which & kMax) && e.max[c] != highest<T>()) return false;
  }
  return true;
}

// ---- the 32f rules -----------------------------------------------------------------------------
inline float lower(float p, float e) { return p < e ? p : e; }
inline float higher(float p, float e) { return p > e ? p : e; }

template <int W>
inline float update(float p, float e) {
  return W == kMin ? lower(p, e) : higher(p, e);
}

// Eight partials: ((p0 p4) (p2 p6)) ((p1 p5) (p3 p7)).
template <int W>
inline float combine8(const float* p) {
  const auto f = update<W>;
  return f(f(f(p[0], p[4]), f(p[2], p[6])), f(f(p[1], p[5]), f(p[3], p[7])));
}

// Thirty-two partials: lane i of the four groups of eight, ((g0 g1) (g2 g3)),
// then the eight as above.
template <int W>
inline float combine32(const float* p) {
  const auto f = update<W>;
  float u[8];
  for (int i = 0; i < 8; ++i) u[i] = f(f(p[i], p[8 + i]), f(p[16 + i], p[24 + i]));
  return combine8<W>(u);
}

// Twelve partials of three channels (partial k serves channel k mod 3).
template <int W>
inline void combineQuads(const float* p, float* out) {
  const auto f = update<W>;
  out[0] = f(f(p[3], p[9]), f(p[6], p[0]));
  out[1] = f(f(p[7], p[1]), f(p[10], p[4]));
  out[2] = f(f(p[11], p[5]), f(p[2], p[8]));
}

// The partial that pixel r of a group of eight updates in the coi search:
// lane k of a group holds pixel laneOf<C3C>(k) = 3k mod 8, and 3 is its own
// inverse mod 8.
inline constexpr int kLaneOfPixel[8] = {0, 3, 6, 1, 4, 7, 2, 5};

inline constexpr int kLanes8 = 8;
inline constexpr int kLanes32 = 32;
inline constexpr int kQuadPartials = 12;

// The combined 32f extremes of a region's 32 partials are -inf and +inf.
inline bool reachedInfinities(const float* pmin, const float* pmax) {
  return combine32<kMin>(pmin) == -std::numeric_limits<float>::infinity() &&
         combine32<kMax>(pmax) == std::numeric_limits<float>::infinity();
}

// ---- row operations ----------------------------------------------------------------------------
// One row of a fold: its first element, its mask bytes (null: every pixel)
// and width; the channel (0..2) for Span::C3C.
struct RowArgs {
  const void* row = nullptr;
  const uint8_t* mask = nullptr;
  int64_t width = 0;
  int32_t channel = 0;
};

template <typename T>
struct IntegerOps {
  void (*fold)(const RowArgs& a, Span s, int which, Extremes<T>& e);
};

struct FloatOps {
  // p[8] updated by the row (minima).
  void (*lanes8)(const float* row, int64_t width, float* p);
  // pmin[32], pmax[32] updated by every row of the region (mask optional);
  // with `stop`, no row is read once a row ends with reachedInfinities.
  void (*lanes)(const Region& r, int which, bool stop, float* pmin, float* pmax);
  // pmin[12], pmax[12] updated by one row.
  void (*quads)(const float* row, int64_t width, int which, float* pmin, float* pmax);
  // *mn, *mx: in, the running extremes the partials start at; out, the
  // combined partials after the row (mask optional).
  void (*coi)(const float* row, const uint8_t* mask, int64_t width, int32_t channel, int which,
              float* mn, float* mx);
  float (*maxOverNumbers)(const float* row, int64_t n, float start);
  // For each wanted index (pointer not null, holding -1): the first selected
  // element equal to a (ia) or b (ib), left -1 when none.
  void (*findTwo)(const float* row, const uint8_t* mask, int64_t width, float a, float b,
                  int64_t* ia, int64_t* ib);
};

namespace plain {

template <typename T>
inline void take(Extremes<T>& e, int which, int c, T v) {
  if ((which & kMin) && v < e.min[c]) e.min[c] = v;
  if ((which & kMax) && v > e.max[c]) e.max[c] = v;
}

template <typename T>
void fold(const RowArgs& a, Span s, int which, Extremes<T>& e) {
  const T* row = static_cast<const T*>(a.row);
  for (int64_t x = 0; x < a.width; ++x) {
    if (a.mask != nullptr && a.mask[x] == 0) continue;
    if (s == Span::C3) {
      for (int c = 0; c < 3; ++c) take(e, which, c, row[3 * x + c]);
    } else {
      take(e, which, 0, s == Span::C1 ? row[x] : row[3 * x + a.channel]);
    }
  }
}

// Elements begin .. end of a one-channel row into `n` partials.
template <int W>
inline void lanesRange(const float* row, const uint8_t* mask, int64_t begin, int64_t end, int n,
                       float* pmin, float* pmax) {
  for (int64_t x = begin; x < end; ++x) {
    if (mask != nullptr && mask[x] == 0) continue;
    const int k = static_cast<int>(x % n);
    if (W & kMin) pmin[k] = lower(pmin[k], row[x]);
    if (W & kMax) pmax[k] = higher(pmax[k], row[x]);
  }
}

inline void lanes8(const float* row, int64_t width, float* p) {
  lanesRange<kMin>(row, nullptr, 0, width, kLanes8, p, nullptr);
}

template <int W>
void lanesRegion(const Region& r, bool stop, float* pmin, float* pmax) {
  for (int64_t y = 0; y < r.height; ++y) {
    lanesRange<W>(r.row<float>(y), r.mask != nullptr ? r.maskRow(y) : nullptr, 0, r.width,
                  kLanes32, pmin, pmax);
    if (stop && reachedInfinities(pmin, pmax)) return;
  }
}

inline void lanes(const Region& r, int which, bool stop, float* pmin, float* pmax) {
  if (which == kMin) return lanesRegion<kMin>(r, false, pmin, pmax);
  if (which == kMax) return lanesRegion<kMax>(r, false, pmin, pmax);
  lanesRegion<kBoth>(r, stop, pmin, pmax);
}

template <int W>
void quadsOf(const float* row, int64_t width, float* pmin, float* pmax) {
  const int64_t n = 3 * width;
  for (int64_t j = 0; j < n; ++j) {
    const int k = static_cast<int>(j % kQuadPartials);
    if (W & kMin) pmin[k] = lower(pmin[k], row[j]);
    if (W & kMax) pmax[k] = higher(pmax[k], row[j]);
  }
  // The block of four partials the row end leaves open takes the neutral value.
  for (int64_t j = n; j % 4 != 0; ++j) {
    const int k = static_cast<int>(j % kQuadPartials);
    if (W & kMin) pmin[k] = lower(pmin[k], highest<float>());
    if (W & kMax) pmax[k] = higher(pmax[k], lowest<float>());
  }
}

inline void quads(const float* row, int64_t width, int which, float* pmin, float* pmax) {
  if (which == kMin) return quadsOf<kMin>(row, width, pmin, pmax);
  if (which == kMax) return quadsOf<kMax>(row, width, pmin, pmax);
  quadsOf<kBoth>(row, width, pmin, pmax);
}

// Pixels begin .. end of a coi row into the eight partials.
template <int W>
inline void coiRange(const float* row, const uint8_t* mask, int64_t begin, int64_t end,
                     int32_t channel, float* pmin, float* pmax) {
  for (int64_t x = begin; x < end; ++x) {
    const int k = kLaneOfPixel[x % kLanes8];
    const float v = row[3 * x + channel];
    const bool on = mask == nullptr || mask[x] != 0;
    if (W & kMin) pmin[k] = lower(pmin[k], on ? v : highest<float>());
    if (W & kMax) pmax[k] = higher(pmax[k], on ? v : lowest<float>());
  }
}

inline void coi(const float* row, const uint8_t* mask, int64_t width, int32_t channel, int which,
                float* mn, float* mx) {
  float pmin[kLanes8], pmax[kLanes8];
  for (int k = 0; k < kLanes8; ++k) {
    pmin[k] = *mn;
    pmax[k] = *mx;
  }
  if (which == kMin) coiRange<kMin>(row, mask, 0, width, channel, pmin, pmax);
  if (which == kMax) coiRange<kMax>(row, mask, 0, width, channel, pmin, pmax);
  if (which == kBoth) coiRange<kBoth>(row, mask, 0, width, channel, pmin, pmax);
  if (which & kMin) *mn = combine8<kMin>(pmin);
  if (which & kMax) *mx = combine8<kMax>(pmax);
}

inline float maxOverNumbers(const float* row, int64_t n, float start) {
  float m = start;
  for (int64_t i = 0; i < n; ++i)
    if (row[i] > m) m = row[i];
  return m;
}

// Elements begin .. end.
inline void findTwoRange(const float* row, const uint8_t* mask, int64_t begin, int64_t end,
                         float a, float b, int64_t* ia, int64_t* ib) {
  for (int64_t x = begin; x < end; ++x) {
    if (mask != nullptr && mask[x] == 0) continue;
    if (ia != nullptr && *ia < 0 && row[x] == a) *ia = x;
    if (ib != nullptr && *ib < 0 && row[x] == b) *ib = x;
    if ((ia == nullptr || *ia >= 0) && (ib == nullptr || *ib >= 0)) return;
  }
}

inline void findTwo(const float* row, const uint8_t* mask, int64_t width, float a, float b,
                    int64_t* ia, int64_t* ib) {
  findTwoRange(row, mask, 0, width, a, b, ia, ib);
}

template <typename T>
inline constexpr IntegerOps<T> kIntegerOps = {fold<T>};

inline constexpr FloatOps kFloatOps = {lanes8, lanes, quads, coi, maxOverNumbers, findTwo};

}  // namespace plain

// ---- row searches shared by the kernels and exports ----------------------------------------------
// The first of `width` pixels whose mask byte is set, or -1:
// bytes singly up to a 16-byte aligned address, then 16 at a time, then singly.
int64_t firstSelected(const uint8_t* mask, int64_t width);

// The first pixel (selected, with a mask) whose value, element `stride` x of
// `first`, equals v, or -1.  32f compares as floats: -0.0 finds +0.0, NaN nothing.
template <typename T>
int64_t findFirst(const T* first, int64_t width, int64_t stride, const uint8_t* mask, T v) {
  for (int64_t x = 0; x < width; ++x)
    if ((mask == nullptr || mask[x] != 0) && first[stride * x] == v) return x;
  return -1;
}

// ---- shared by the kernels (minmax_kernels.cpp) and the searches (minmax_searches.cpp) --------
// A region of one plane (byte step), without a mask.
template <typename T>
Region plane(const T* src, int64_t step, int64_t width, int64_t height) {
  Region r;
  r.src = src;
  r.srcStep = step;
  r.width = width;
  r.height = height;
  return r;
}

// The 32f extremes of a one-channel region (mask optional): the lanes
// operation's 32 partials from the neutral values, combined; `stop` as the
// lanes operation takes it.
void floatLanes(const Region& r, int which, bool stop, float* pMin, float* pMax);

// ---- named kernels and primitives ------------------------------------------------------------------
// Whole-image kernels: (source, step in bytes, width, height, outputs).
#define OXV_MINMAX_IMAGE_KERNELS(tn, T, Dim)                                                    \
  void imageMinMaxKernel_##tn##_C1R(const T* pSrc, int32_t srcStep, Dim width, Dim height,      \
                                    T* pMin, T* pMax);                                          \
  void imageMinKernel_##tn##_C1R(const T* pSrc, int32_t srcStep, Dim width, Dim height,         \
                                 T* pMin);                                                      \
  void imageMaxKernel_##tn##_C1R(const T* pSrc, int32_t srcStep, Dim width, Dim height,         \
                                 T* pMax);                                                      \
  void imageMinMaxKernel_##tn##_C3R(const T* pSrc, int32_t srcStep, Dim width, Dim height,      \
                                    T* pMin, T* pMax);                                          \
  void imageMinKernel_##tn##_C3R(const T* pSrc, int32_t srcStep, Dim width, Dim height,         \
                                 T* pMin);                                                      \
  void imageMaxKernel_##tn##_C3R(const T* pSrc, int32_t srcStep, Dim width, Dim height, T* pMax);
OXV_MINMAX_IMAGE_KERNELS(8u, uint8_t, int32_t)
OXV_MINMAX_IMAGE_KERNELS(16u, uint16_t, int32_t)
OXV_MINMAX_IMAGE_KERNELS(32f, float, int32_t)
#undef OXV_MINMAX_IMAGE_KERNELS

// Row helpers of the 16u position searches.
void rowMin_16u(const uint16_t* pRow, int32_t length, uint16_t* pMin);
void rowMax_16u(const uint16_t* pRow, int32_t length, uint16_t* pMax);
void findFirstEqual_16u(const uint16_t* pRow, int32_t length, uint16_t value, int32_t* pIndex);
void rowMin_16u_C3(const uint16_t* pRow, int32_t width, uint16_t* pMin);
void rowMax_16u_C3(const uint16_t* pRow, int32_t width, uint16_t* pMax);
void findFirstEqual_16u_C3(const uint16_t* pFirst, int32_t width, uint16_t value, int32_t* pIndex);

// One-channel extremes with their first position (one pass, then one row).
void imageMinIndxKernel_32f_C1R(const float* pSrc, int32_t srcStep, uint32_t width,
                                uint32_t height, float* pMin, int32_t* pX, int32_t* pY);
void imageMinIndxKernel_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint32_t width,
                               uint32_t height, uint8_t* pMin, int32_t* pX, int32_t* pY);
void imageMaxIndxKernel_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint32_t width,
                               uint32_t height, uint8_t* pMax, int32_t* pX, int32_t* pY);
// The first element equal to the value, or the length.
int32_t findFirstEqual_32f(const float* pRow, uint32_t length, float value);
int32_t findFirstEqual_8u(const uint8_t* pRow, uint32_t length, uint8_t value);

// Three-channel row kernels and searches (the search writes the width when
// no pixel matches).
void rowMin_32f_C3(const float* pRow, uint32_t width, float* pMin);
void rowMax_32f_C3(const float* pRow, uint32_t width, float* pMax);
void rowMin_8u_C3(const uint8_t* pRow, uint32_t width, uint8_t* pMin);
void rowMax_8u_C3(const uint8_t* pRow, uint32_t width, uint8_t* pMax);
void findFirstEqual_32f_C3(const float* pFirst, uint32_t width, const float* pValue,
                           int32_t* pIndex);
void findFirstEqual_8u_C3(const uint8_t* pFirst, uint32_t width, int32_t value, int32_t* pIndex);

// The largest element and its first index (sequential rule), or the largest alone.
StatusCode vectorMaxIndx_32f(const float* pSrc, int32_t len, float* pMax, int32_t* pIndex);
StatusCode vectorMax_32f(const float* pSrc, int32_t len, float* pMax);

// The thirty primitives: -8 for a null source or output, -6 for a width,
// then a height, below 1; the step is not checked.
#define OXV_MINMAX_PRIMITIVES(tn, T)                                                            \
  StatusCode imageMinMax_##tn##_C1R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMin,     \
                                    T* pMax);                                                   \
  StatusCode imageMinIndx_##tn##_C1R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMin,    \
                                     int32_t* pX, int32_t* pY);                                 \
  StatusCode imageMaxIndx_##tn##_C1R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMax,    \
                                     int32_t* pX, int32_t* pY);                                 \
  StatusCode imageMin_##tn##_C1R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMin);       \
  StatusCode imageMax_##tn##_C1R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMax);       \
  StatusCode imageMinMax_##tn##_C3R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMin,     \
                                    T* pMax);                                                   \
  StatusCode imageMinIndx_##tn##_C3R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMin,    \
                                     int32_t* pX, int32_t* pY);                                 \
  StatusCode imageMaxIndx_##tn##_C3R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMax,    \
                                     int32_t* pX, int32_t* pY);                                 \
  StatusCode imageMin_##tn##_C3R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMin);       \
  StatusCode imageMax_##tn##_C3R(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMax);
OXV_MINMAX_PRIMITIVES(8u, uint8_t)
OXV_MINMAX_PRIMITIVES(16u, uint16_t)
OXV_MINMAX_PRIMITIVES(32f, float)
#undef OXV_MINMAX_PRIMITIVES

// The searches of the exports.  Steps in bytes, except the three-channel
// searches of 16u and 32f, whose steps count elements.
//   _C1R     both values and each given position in one pass (32f: the
//            extremes first, then one raster scan; (-1, -1) when no element
//            equals an extreme, which only NaN data can cause)
//   _C3CR    the rows of the first occurrences on the channel of interest,
//            from the extremes given in *pMin, *pMax (the columns are the
//            caller's)
//   _C1MR    every given output over the selected pixels; an empty mask
//            gives 0.0 and (0, 0)
//   _C3CMR   the extremes of the selected pixels, the rows of their first
//            occurrences and the column of the first selected pixel, with
//            *pFound = 1; nothing written when the mask selects nothing
#define OXV_MINMAX_SEARCHES(tn, T)                                                              \
  void minMaxIndxKernel_##tn##_C1R(const T* pSrc, int32_t srcStep, ImageSize roi, float* pMin,  \
                                   float* pMax, ImagePoint* pMinIndex, ImagePoint* pMaxIndex);  \
  void minMaxIndxKernel_##tn##_C3CR(const T* pSrc, int32_t srcStep, ImageSize roi, int32_t coi, \
                                    T* pMin, T* pMax, int32_t* pMinRow, int32_t* pMaxRow);      \
  void minMaxIndxKernel_##tn##_C1MR(const T* pSrc, int32_t srcStep, const uint8_t* pMask,       \
                                    int32_t maskStep, ImageSize roi, float* pMin, float* pMax,  \
                                    ImagePoint* pMinIndex, ImagePoint* pMaxIndex);              \
  void minMaxIndxKernel_##tn##_C3CMR(const T* pSrc, int32_t srcStep, const uint8_t* pMask,      \
                                     int32_t maskStep, ImageSize roi, int32_t coi, T* pMin,     \
                                     T* pMax, int32_t* pMinRow, int32_t* pMaxRow,               \
                                     int32_t* pMinCol, int32_t* pMaxCol, int32_t* pFound);
OXV_MINMAX_SEARCHES(8u, uint8_t)
OXV_MINMAX_SEARCHES(16u, uint16_t)
OXV_MINMAX_SEARCHES(32f, float)
#undef OXV_MINMAX_SEARCHES

// The column search of the masked three-channel forms: in each extreme's row
// the first selected pixel whose channel of interest equals it; a column
// without such a pixel keeps its value.
template <typename T>
using MaskedColumns = void(const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep,
                           ImageSize roi, int32_t coi, T min, T max, int32_t minRow,
                           int32_t maxRow, int32_t* pMinCol, int32_t* pMaxCol);
MaskedColumns<uint16_t> findMaskedValueIndex_16u_C3CMR;
MaskedColumns<float> findMaskedValueIndex_32f_C3CMR;

// The row operations in use: the vector ones where the processor has them.
template <typename T>
const IntegerOps<T>& integerOps();
const FloatOps& floatOps();

}  // namespace oxv::stats::minmax
