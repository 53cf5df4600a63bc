// The column pass of the filter pipelines and the reduced-precision (Low)
// arithmetic, shared by the Low column and row-border passes.
//
// A column core computes one output row of n elements: element x weighs
// element x of the K tap rows (tap t of a column call is row-array entry
// y + t; of a Low row-border interior it is the source row read t pixels
// further on).  Every element of every row takes the same formula, whatever
// its column, the row width or the pointers' alignment, except the eight
// exception columns of the 3- and 5-tap 32f kernels, which take their own
// order by formula (below).
//
// Float formulas (16s8s, 16s8u, 16s, 16u, 32f).  A product a*b rounds once,
// fma(a, b, s) rounds once; the orders are
//   Chain   s = c0 x0, then s = fma(ct, xt, s) for t = 1 .. K-1
//   Mid3    s = c1 x1; s = fma(c0, x0, s); s = fma(c2, x2, s)
//   Split5  a = c1 x1; a = fma(c0, x0, a); a = fma(c4, x4, a);
//           b = c3 x3; b = fma(c2, x2, b); s = b + a
//   Split5Alt  a = c0 x0; a = fma(c1, x1, a); a = fma(c4, x4, a);
//           b = c2 x2; b = fma(c3, x3, b); s = b + a
// 16s sources take the prescaled coefficients ct = f32(kt) * (1 / f32(d)) and
// store s clamped to the destination range, rounded under MXCSR; 16u takes
// ct = f32(kt) and stores s * (1 / f32(d)) clamped to [0, 65535], rounded;
// 32f stores s.
//
// Low formula: T is the sum of kt * xt with every product and partial sum
// wrapped to 16 bits; the output is (T * q) >> 14 (arithmetic), saturated to
// 16 bits, q = lowScale(d).
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "filter/pipeline/pipeline.h"
#include "frame/convert.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "oxvcv.h"

namespace oxv::pipeline {

enum class ColumnOrder : uint8_t { Chain, Mid3, Split5, Split5Alt };

// The reduced-precision scale: 16384 / d truncated toward zero, as the f32
// quotient truncates (it equals the integer quotient for every d != 0).
inline int32_t lowScale(int32_t divisor) {
  return static_cast<int16_t>(truncate(16384.0f / static_cast<float>(divisor)));
}

// ---------------------------------------------------------------------------
// Tap rows: by pointer (a row array) or by stride (one row read further on).
template <typename T>
struct TapsByPointer {
  const T* const* rows;
  const T* row(int64_t t) const { return rows[t]; }
};
template <typename T>
struct TapsByStride {
  const T* base;
  int64_t stride;  // elements
  const T* row(int64_t t) const { return base + t * stride; }
};

// ---------------------------------------------------------------------------
// Plain formulas of one element.
template <typename T, class Taps>
inline float tapValue(const Taps& taps, int64_t t, int64_t x) {
  return static_cast<float>(taps.row(t)[x]);
}

template <typename T, class Taps, class Coef>
float columnSum(ColumnOrder order, const Coef& coef, int64_t K, const Taps& taps, int64_t x) {
  auto v = [&](int64_t t) { return tapValue<T>(taps, t, x); };
  float c[5] = {};
  if (order != ColumnOrder::Chain)
    for (int t = 0; t < 5 && t < K; ++t) c[t] = coef(t);
  switch (order) {
    case ColumnOrder::Mid3: {
      float s = c[1] * v(1);
      s = std::fma(c[0], v(0), s);
      return std::fma(c[2], v(2), s);
    }
    case ColumnOrder::Split5: {
      float a = c[1] * v(1);
      a = std::fma(c[0], v(0), a);
      a = std::fma(c[4], v(4), a);
      float b = c[3] * v(3);
      b = std::fma(c[2], v(2), b);
      return b + a;
    }
    case ColumnOrder::Split5Alt: {
      float a = c[0] * v(0);
      a = std::fma(c[1], v(1), a);
      a = std::fma(c[4], v(4), a);
      float b = c[2] * v(2);
      b = std::fma(c[3], v(3), b);
      return b + a;
    }
    case ColumnOrder::Chain: break;
  }
  float s = coef(0) * v(0);
  for (int64_t t = 1; t < K; ++t) s = std::fma(coef(t), v(t), s);
  return s;
}

template <class Taps>
int16_t lowElement(const int16_t* k, int64_t K, int32_t q, const Taps& taps, int64_t x) {
  uint16_t T = 0;
  for (int64_t t = 0; t < K; ++t)
    T = static_cast<uint16_t>(T + static_cast<uint16_t>(int32_t{k[t]} * taps.row(t)[x]));
  const int32_t scaled = int32_t{static_cast<int16_t>(T)} * q;
  return saturate<int16_t>(scaled >> 14);
}

// ---------------------------------------------------------------------------
// One output row of a column call.
struct FloatColumn {
  // Coefficient t: f32(k16[t]) * r for 16s sources (formed where it is
  // used), else c[t * cStride] (the laid vectors of eight copies).
  const int16_t* k16 = nullptr;
  float r = 1.0f;
  const float* c = nullptr;
  int64_t cStride = 8;
  int64_t taps = 0;
  ColumnOrder order = ColumnOrder::Chain;
  // 32f: the exception columns [exceptionBegin, exceptionBegin + 8) take
  // exceptionOrder; -1 when the row has none.
  int64_t exceptionBegin = -1;
  ColumnOrder exceptionOrder = ColumnOrder::Chain;
  float scale = 1.0f;        // 16u: 1 / f32(divisor)
  // The source rows the next pair of output rows adds (nullptr: none);
  // requested into the cache as the pair runs.
  const void* ahead[2] = {nullptr, nullptr};
  // 32f pairs of rows: non-temporal stores at vector-aligned addresses (the
  // call then ends with streamFence()).
  bool stream = false;

  float coef(int64_t t) const {
    return k16 != nullptr ? static_cast<float>(k16[t]) * r : c[t * cStride];
  }
};

// The exception columns of a 32f row of n elements: 32 floor(n / 32) when
// n mod 32 >= 16, else none.
constexpr int64_t exceptionColumns32f(int64_t n) { return n % 32 >= 16 ? n / 32 * 32 : -1; }

template <typename Src, typename Dst, class Taps>
Dst floatColumnElement(const FloatColumn& f, const Taps& taps, int64_t x) {
  const bool exception = f.exceptionBegin >= 0 && x >= f.exceptionBegin && x < f.exceptionBegin + 8;
  const float s = columnSum<Src>(exception ? f.exceptionOrder : f.order,
                                 [&f](int64_t t) { return f.coef(t); }, f.taps, taps, x);
  if constexpr (std::is_same_v<Dst, float>) {
    return s;
  } else if constexpr (std::is_same_v<Src, uint16_t>) {
    return roundSaturate<uint16_t>(s * f.scale);
  } else {
    return roundSaturate<Dst>(s);
  }
}

template <typename Src, typename Dst, class Taps>
void floatColumnRowPlain(const FloatColumn& f, const Taps& taps, Dst* dst, int64_t x0, int64_t x1) {
  for (int64_t x = x0; x < x1; ++x) dst[x] = floatColumnElement<Src, Dst>(f, taps, x);
}

struct LowColumn {
  const int16_t* k = nullptr;
  int64_t taps = 0;
  int32_t q = 0;
  bool stream = false;  // non-temporal stores where the row allows them
};

template <class Taps>
void lowColumnRowPlain(const LowColumn& f, const Taps& taps, int16_t* dst, int64_t x0, int64_t x1) {
  for (int64_t x = x0; x < x1; ++x) dst[x] = lowElement(f.k, f.taps, f.q, taps, x);
}

// ---------------------------------------------------------------------------
// Vector rows (pipeline_columns_simd.cpp, pipeline_low_simd.cpp), callable
// only when oxv::simd::enabled(): the same bits as the plain rows, elements
// [0, n).  A call whose rows stream ends with streamFence().
// next: nullptr, or the output row below dst, computed in the same pass.
void floatColumnRowVector(const FloatColumn& f, const int16_t* const* rows, int8_t* dst, int8_t* next, int64_t n);
void floatColumnRowVector(const FloatColumn& f, const int16_t* const* rows, uint8_t* dst, uint8_t* next,
                          int64_t n);
void floatColumnRowVector(const FloatColumn& f, const int16_t* const* rows, int16_t* dst, int16_t* next,
                          int64_t n);
void floatColumnRowVector(const FloatColumn& f, const uint16_t* const* rows, uint16_t* dst, uint16_t* next,
                          int64_t n);
void floatColumnRowVector(const FloatColumn& f, const float* const* rows, float* dst, float* next, int64_t n);
void lowColumnRowVector(const LowColumn& f, const int16_t* const* rows, int16_t* dst, int16_t* next,
                        int64_t n);
void lowStridedRowVector(const LowColumn& f, const int16_t* base, int64_t stride, int16_t* dst,
                         int64_t n);
void streamFence();

// ---------------------------------------------------------------------------
// The checks of a column export after checkColumnArgs: destination rows that
// 64-bit offsets cannot reach (-232), then the in-place rule (-9998).  Rows
// are written top down, in pairs: output rows y and y + 1 are written while
// entries y .. y + K are read.  A destination row y that shares a byte with a
// row-array entry j >= y - 1 could be written before (or while) that entry
// is read, and is refused; entries below y - 1 are read for the last time
// before row y is written.
template <typename Src, typename Dst>
StatusCode checkColumnOutputs(const ColumnVariant& v, const Src* const* ppSrc, const Dst* pDst,
                              int32_t dstStep, ImageSize dstRoiSize, int32_t kernelSize) {
  const int64_t H = dstRoiSize.height;
  const int64_t n = int64_t{dstRoiSize.width} * v.channels;
  RowSpan written;
  OXV_CHECK(check::planeSpan(pDst, dstStep, 0, H - 1, n, sizeof(Dst), 0, 0, &written));
  const int64_t rows = H + kernelSize - 1;
  for (int64_t j = 0; j < rows; ++j) {
    const RowSpan read{ppSrc[j], 0, 0, 1, 0, n * static_cast<int64_t>(sizeof(Src))};
    RowSpan out = written;
    out.rows = (j + 1 < H - 1 ? j + 1 : H - 1) + 1;
    if (rowSpansOverlap(read, out)) return StatusInPlaceNotSupported;
  }
  return StatusNoError;
}

// ---------------------------------------------------------------------------
// The column pass after the export's checks: dstStep in destination
// elements, size.width the row's element count (width x channels).  `path`
// chooses the plain or the vector rows (Auto: vector when
// oxv::simd::enabled()); the bits are the same.
// One dispatcher per row type and destination type: (suffix, row and
// coefficient type, destination type).
#define OXV_COLUMN_DISPATCHERS(X) \
  X(16s8s, int16_t, int8_t)       \
  X(16s8u, int16_t, uint8_t)      \
  X(16s, int16_t, int16_t)        \
  X(16u, uint16_t, uint16_t)      \
  X(32f, float, float)            \
  X(Low_16s, int16_t, int16_t)
#define OXV_DECLARE_COLUMN_DISPATCH(suffix, Src, Dst)                                                \
  StatusCode columnPipelineDispatch_##suffix(const Src* const* ppSrc, Dst* pDst, int64_t dstStep,    \
                                             ImageSizeL size, const Src* pKernel, int32_t kernelSize, \
                                             int32_t divisor, uint8_t* pBuffer,                       \
                                             KernelPath path = KernelPath::Auto);
OXV_COLUMN_DISPATCHERS(OXV_DECLARE_COLUMN_DISPATCH)
#undef OXV_DECLARE_COLUMN_DISPATCH

// The reduced-precision row-border dispatchers are declared with the others
// from OXV_ROW_BORDER_RUN_VARIANTS (pipeline.h) and defined in
// pipeline_columns.cpp.

}  // namespace oxv::pipeline
