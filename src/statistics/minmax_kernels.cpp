// Minimum and maximum with positions: the whole-image kernels, row helpers
// and the thirty primitives, on the row operations of minmax_kernels.h (the
// searches of the exports are in minmax_searches.cpp).
//
// Every named kernel and primitive of a form (8u, 16u, 32f; one channel or
// three) comes from one row of OXV_MINMAX_FORMS below, and the minimum and
// the maximum of a form from one template over the extreme it keeps (W).
// Positions are always first occurrences in raster order: a search keeps
// the first row in which an extreme strictly improves, then looks for the
// first pixel of that row holding it.  Integer searches fold each row into
// running extremes, which only changes them where the row improves on them.
#include "statistics/minmax_kernels.h"

#include <cmath>

#include "statistics/minmax_kernels_simd.h"

namespace oxv::stats::minmax {

template <>
const IntegerOps<uint8_t>& integerOps<uint8_t>() {
  if (const auto* v = vectorOps8u()) return *v;
  return plain::kIntegerOps<uint8_t>;
}
template <>
const IntegerOps<uint16_t>& integerOps<uint16_t>() {
  if (const auto* v = vectorOps16u()) return *v;
  return plain::kIntegerOps<uint16_t>;
}
const FloatOps& floatOps() {
  if (const auto* v = vectorOps32f()) return *v;
  return plain::kFloatOps;
}

int64_t firstSelected(const uint8_t* mask, int64_t width) {
  int64_t x = 0;
  while (x < width && reinterpret_cast<uintptr_t>(mask + x) % 16 != 0) {
    if (mask[x] != 0) return x;
    ++x;
  }
  for (; x + 16 <= width; x += 16) {
    uint64_t lo, hi;
    std::memcpy(&lo, mask + x, 8);
    std::memcpy(&hi, mask + x + 8, 8);
    if ((lo | hi) != 0) break;
  }
  for (; x < width; ++x)
    if (mask[x] != 0) return x;
  return -1;
}

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace

// Partials from the neutral values (32 lanes), combined.
void floatLanes(const Region& r, int which, bool stop, float* pMin, float* pMax) {
  float pmin[kLanes32], pmax[kLanes32];
  for (int k = 0; k < kLanes32; ++k) {
    pmin[k] = kInf;
    pmax[k] = -kInf;
  }
  floatOps().lanes(r, which, stop, pmin, pmax);
  if (which & kMin) *pMin = combine32<kMin>(pmin);
  if (which & kMax) *pMax = combine32<kMax>(pmax);
}

namespace {

// ---- integer image kernels ---------------------------------------------------------------------
// Every row folded into e; with `stop`, no row is read once every channel has
// reached the end of its range.
template <typename T, Span S>
void foldImage(const T* src, int64_t step, int64_t w, int64_t h, int which, bool stop,
               Extremes<T>& e) {
  const IntegerOps<T>& ops = integerOps<T>();
  const int channels = S == Span::C3 ? 3 : 1;
  for (int64_t y = 0; y < h; ++y) {
    RowArgs a;
    a.row = rowAt(src, step, y);
    a.width = w;
    ops.fold(a, S, which, e);
    if (stop && atEnds(e, which, channels)) return;
  }
}

template <typename T, Span S>
void integerImage(const T* src, int32_t step, int32_t w, int32_t h, int which, bool stop, T* pMin,
                  T* pMax) {
  Extremes<T> e;
  foldImage<T, S>(src, step, w, h, which, stop, e);
  const int channels = S == Span::C3 ? 3 : 1;
  for (int c = 0; c < channels; ++c) {
    if (which & kMin) pMin[c] = e.min[c];
    if (which & kMax) pMax[c] = e.max[c];
  }
}

// One row's extremes per channel, from the neutral values.
template <typename T, Span S>
Extremes<T> rowExtremes(const T* row, int64_t width, int which) {
  Extremes<T> e;
  RowArgs a;
  a.row = row;
  a.width = width;
  integerOps<T>().fold(a, S, which, e);
  return e;
}

// ---- 32f image kernels -------------------------------------------------------------------------
// Twelve partials over every row; with `stop` (both extremes), no row is read
// once all three minima are -inf and all three maxima +inf.
void floatQuads(const float* src, int64_t step, int64_t w, int64_t h, int which, bool stop,
                float* pMin, float* pMax) {
  float pmin[kQuadPartials], pmax[kQuadPartials];
  for (int k = 0; k < kQuadPartials; ++k) {
    pmin[k] = kInf;
    pmax[k] = -kInf;
  }
  const FloatOps& ops = floatOps();
  for (int64_t y = 0; y < h; ++y) {
    ops.quads(rowAt(src, step, y), w, which, pmin, pmax);
    if (stop) {
      float mn[3], mx[3];
      combineQuads<kMin>(pmin, mn);
      combineQuads<kMax>(pmax, mx);
      bool ends = true;
      for (int c = 0; c < 3; ++c) ends = ends && mn[c] == -kInf && mx[c] == kInf;
      if (ends) break;
    }
  }
  if (which & kMin) combineQuads<kMin>(pmin, pMin);
  if (which & kMax) combineQuads<kMax>(pmax, pMax);
}

// Whether a whole-image kernel stops reading rows once its extremes reach the
// ends of the range: the min-and-max kernels do, but for the 8u
// three-channel one, which reads every row; the single-extreme kernels do
// for 8u and 16u only.
template <typename T, Span S>
constexpr bool stopsEarly(int which) {
  if (which == kBoth) return !(std::is_same_v<T, uint8_t> && S == Span::C3);
  return !std::is_same_v<T, float>;
}

// The whole-image kernel of a form: `which` extremes into pMin, pMax.
template <typename T, Span S>
void imageKernel(const T* src, int32_t step, int32_t w, int32_t h, int which, T* pMin, T* pMax) {
  const bool stop = stopsEarly<T, S>(which);
  if constexpr (!std::is_same_v<T, float>) {
    integerImage<T, S>(src, step, w, h, which, stop, pMin, pMax);
  } else if constexpr (S == Span::C1) {
    floatLanes(plane(src, step, w, h), which, stop, pMin, pMax);
  } else {
    floatQuads(src, step, w, h, which, stop, pMin, pMax);
  }
}

// The extreme W of one row per channel (8u, 16u), from the neutral value.
template <int W, typename T, Span S>
void rowExtreme(const T* row, int64_t width, T* out) {
  const Extremes<T> e = rowExtremes<T, S>(row, width, W);
  for (int c = 0; c < (S == Span::C3 ? 3 : 1); ++c) out[c] = W == kMin ? e.min[c] : e.max[c];
}

// The extreme W of a 32f three-channel row: twelve partials from the
// neutral value, combined.
template <int W>
void rowQuadsExtreme(const float* row, int64_t width, float* out) {
  float p[kQuadPartials];
  for (float& v : p) v = W == kMin ? kInf : -kInf;
  floatOps().quads(row, width, W, W == kMin ? p : nullptr, W == kMax ? p : nullptr);
  combineQuads<W>(p, out);
}

// ---- position searches ---------------------------------------------------------------------------
// A found column, or 0 where the row holds no match (only NaN data lead there).
inline int32_t columnOr0(int64_t found, int64_t width) {
  return found >= 0 && found < width ? static_cast<int32_t>(found) : 0;
}

// The row search of the 16u and 8u position primitives: per row the row
// helper's extremes; a channel takes the row where its extreme strictly
// improves; no row is read once every channel is at the end of its range;
// then the first pixel of the channel's row holding it.
template <typename T, int W, int Channels, class RowHelper, class Find>
void integerRowSearch(const T* src, int32_t step, ImageSize roi, T* pV, int32_t* pX, int32_t* pY,
                      RowHelper rowHelper, Find find) {
  T best[3];
  int32_t row[3] = {0, 0, 0};
  for (int c = 0; c < Channels; ++c) best[c] = W == kMin ? highest<T>() : lowest<T>();
  for (int32_t y = 0; y < roi.height; ++y) {
    T r[3];
    rowHelper(rowAt(src, step, y), roi.width, r);
    bool ends = true;
    for (int c = 0; c < Channels; ++c) {
      if (W == kMin ? r[c] < best[c] : r[c] > best[c]) {
        best[c] = r[c];
        row[c] = y;
      }
      ends = ends && best[c] == (W == kMin ? lowest<T>() : highest<T>());
    }
    if (ends) break;
  }
  for (int c = 0; c < Channels; ++c) {
    int32_t col = 0;
    find(rowAt(src, step, row[c]) + c, roi.width, best[c], &col);
    pV[c] = best[c];
    pX[c] = col;
    pY[c] = row[c];
  }
}

// The 32f three-channel row search: the same, from the first pixel, with
// ordered comparisons and no early stop.
template <int W>
void floatRowSearchC3(const float* src, int32_t step, ImageSize roi, float* pV, int32_t* pX,
                      int32_t* pY) {
  float best[3];
  int32_t row[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) best[c] = src[c];
  for (int32_t y = 0; y < roi.height; ++y) {
    float r[3];
    rowQuadsExtreme<W>(rowAt(src, step, y), static_cast<uint32_t>(roi.width), r);
    for (int c = 0; c < 3; ++c)
      if (W == kMin ? r[c] < best[c] : r[c] > best[c]) {
        best[c] = r[c];
        row[c] = y;
      }
  }
  for (int c = 0; c < 3; ++c) {
    int32_t col = 0;
    findFirstEqual_32f_C3(rowAt(src, step, row[c]) + c, static_cast<uint32_t>(roi.width),
                          &best[c], &col);
    pV[c] = best[c];
    pX[c] = columnOr0(col, roi.width);
    pY[c] = row[c];
  }
}

// The 8u one-channel kernels: the running extreme over the rows, the row in
// which it last improved, no row read after it reaches 0 (minimum) or 255.
template <int W>
void byteIndexKernel(const uint8_t* src, int32_t step, uint32_t width, uint32_t height,
                     uint8_t* pV, int32_t* pX, int32_t* pY) {
  const IntegerOps<uint8_t>& ops = integerOps<uint8_t>();
  Extremes<uint8_t> e;
  int32_t bestRow = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const Extremes<uint8_t> before = e;
    RowArgs a;
    a.row = rowAt(src, step, y);
    a.width = width;
    ops.fold(a, Span::C1, W, e);
    if (W == kMin ? e.min[0] < before.min[0] : e.max[0] > before.max[0])
      bestRow = static_cast<int32_t>(y);
    if (atEnds(e, W, 1)) break;
  }
  const uint8_t v = W == kMin ? e.min[0] : e.max[0];
  *pV = v;
  *pX = findFirstEqual_8u(rowAt(src, step, bestRow), width, v);
  *pY = bestRow;
}

// The first index of the largest element by the sequential rule: element 0
// when it is NaN (nothing compares greater), else the first element equal
// to the largest number.
int64_t firstMaxIndex(const float* p, int64_t n) {
  if (std::isnan(p[0])) return 0;
  const FloatOps& ops = floatOps();
  const float m = ops.maxOverNumbers(p, n, p[0]);
  int64_t i = -1;
  ops.findTwo(p, nullptr, n, m, m, &i, nullptr);
  return i;
}

// ---- primitive checks --------------------------------------------------------------------------
template <typename... P>
StatusCode primitiveChecks(const void* src, ImageSize roi, const P*... outputs) {
  OXV_CHECK(check::notNull(src, static_cast<const void*>(outputs)...));
  OXV_CHECK(check::size(roi.width));
  return check::size(roi.height);
}

// The 32f one-channel maximum with position, row by row on
// vectorMaxIndx_32f: a row whose maximum is strictly greater (ordered) than
// the best so far, which starts at pixel (0, 0), takes it with its index.
void floatMaxIndexRows(const float* src, int32_t step, ImageSize roi, float* pV, int32_t* pX,
                       int32_t* pY) {
  float best = src[0];
  int32_t bx = 0, by = 0;
  for (int32_t y = 0; y < roi.height; ++y) {
    float m;
    int32_t i;
    vectorMaxIndx_32f(rowAt(src, step, y), roi.width, &m, &i);
    if (m > best) {
      best = m;
      bx = i;
      by = y;
    }
  }
  *pV = best;
  *pX = bx;
  *pY = by;
}

// The position primitive of a form for the extreme W.  8u and 16u other
// than 8u one-channel: the row search over the named row helpers and column
// searches; 8u one channel: the running extreme; 32f one channel: the
// minimum by eight partials, the maximum row by row; 32f three channels:
// the row search of ordered comparisons.
template <int W, typename T, Span S>
StatusCode indexPrimitive(const T* pSrc, int32_t srcStep, ImageSize roi, T* pV, int32_t* pX,
                          int32_t* pY) {
  OXV_CHECK(primitiveChecks(pSrc, roi, pV, pX, pY));
  if constexpr (std::is_same_v<T, float> && S == Span::C3) {
    floatRowSearchC3<W>(pSrc, srcStep, roi, pV, pX, pY);
  } else if constexpr (std::is_same_v<T, float> && W == kMin) {
    imageMinIndxKernel_32f_C1R(pSrc, srcStep, roi.width, roi.height, pV, pX, pY);
  } else if constexpr (std::is_same_v<T, float>) {
    floatMaxIndexRows(pSrc, srcStep, roi, pV, pX, pY);
  } else if constexpr (std::is_same_v<T, uint8_t> && S == Span::C1) {
    byteIndexKernel<W>(pSrc, srcStep, roi.width, roi.height, pV, pX, pY);
  } else {
    integerRowSearch<T, W, S == Span::C3 ? 3 : 1>(
        pSrc, srcStep, roi, pV, pX, pY,
        [](const T* row, int32_t w, T* r) { rowExtreme<W, T, S>(row, w, r); },
        [](const T* first, int32_t w, T v, int32_t* i) {
          if constexpr (std::is_same_v<T, uint8_t>) {
            findFirstEqual_8u_C3(first, w, v, i);
          } else if constexpr (S == Span::C3) {
            findFirstEqual_16u_C3(first, w, v, i);
          } else {
            findFirstEqual_16u(first, w, v, i);
          }
        });
  }
  return StatusNoError;
}

}  // namespace

// ---- the forms: whole-image kernels and primitives -------------------------------------------------
// type name, element, layout suffix, span
#define OXV_MINMAX_FORMS(X) \
  X(8u, uint8_t, C1R, C1)   \
  X(8u, uint8_t, C3R, C3)   \
  X(16u, uint16_t, C1R, C1) \
  X(16u, uint16_t, C3R, C3) \
  X(32f, float, C1R, C1)    \
  X(32f, float, C3R, C3)

// Eighteen whole-image kernels: (source, step in bytes, width, height, outputs).
#define OXV_DEFINE_IMAGE_KERNELS(tn, T, L, S)                                                     \
  void imageMinMaxKernel_##tn##_##L(const T* pSrc, int32_t srcStep, int32_t width,                \
                                    int32_t height, T* pMin, T* pMax) {                           \
    imageKernel<T, Span::S>(pSrc, srcStep, width, height, kBoth, pMin, pMax);                     \
  }                                                                                               \
  void imageMinKernel_##tn##_##L(const T* pSrc, int32_t srcStep, int32_t width, int32_t height,   \
                                 T* pMin) {                                                       \
    imageKernel<T, Span::S>(pSrc, srcStep, width, height, kMin, pMin, nullptr);                   \
  }                                                                                               \
  void imageMaxKernel_##tn##_##L(const T* pSrc, int32_t srcStep, int32_t width, int32_t height,   \
                                 T* pMax) {                                                       \
    imageKernel<T, Span::S>(pSrc, srcStep, width, height, kMax, nullptr, pMax);                   \
  }
OXV_MINMAX_FORMS(OXV_DEFINE_IMAGE_KERNELS)
#undef OXV_DEFINE_IMAGE_KERNELS

// ---- row helpers -------------------------------------------------------------------------------
void rowMin_16u(const uint16_t* pRow, int32_t length, uint16_t* pMin) {
  rowExtreme<kMin, uint16_t, Span::C1>(pRow, length, pMin);
}
void rowMax_16u(const uint16_t* pRow, int32_t length, uint16_t* pMax) {
  rowExtreme<kMax, uint16_t, Span::C1>(pRow, length, pMax);
}
void rowMin_16u_C3(const uint16_t* pRow, int32_t width, uint16_t* pMin) {
  rowExtreme<kMin, uint16_t, Span::C3>(pRow, width, pMin);
}
void rowMax_16u_C3(const uint16_t* pRow, int32_t width, uint16_t* pMax) {
  rowExtreme<kMax, uint16_t, Span::C3>(pRow, width, pMax);
}
void rowMin_8u_C3(const uint8_t* pRow, uint32_t width, uint8_t* pMin) {
  rowExtreme<kMin, uint8_t, Span::C3>(pRow, width, pMin);
}
void rowMax_8u_C3(const uint8_t* pRow, uint32_t width, uint8_t* pMax) {
  rowExtreme<kMax, uint8_t, Span::C3>(pRow, width, pMax);
}
void rowMin_32f_C3(const float* pRow, uint32_t width, float* pMin) {
  rowQuadsExtreme<kMin>(pRow, width, pMin);
}
void rowMax_32f_C3(const float* pRow, uint32_t width, float* pMax) {
  rowQuadsExtreme<kMax>(pRow, width, pMax);
}

// Four elements at a time, the lowest index of a group winning, then the
// last length mod 4 one by one; *pIndex untouched without a match.
void findFirstEqual_16u(const uint16_t* pRow, int32_t length, uint16_t value, int32_t* pIndex) {
  const int64_t i = findFirst(pRow, length, 1, nullptr, value);
  if (i >= 0) *pIndex = static_cast<int32_t>(i);
}
void findFirstEqual_16u_C3(const uint16_t* pFirst, int32_t width, uint16_t value,
                           int32_t* pIndex) {
  const int64_t i = findFirst(pFirst, width, 3, nullptr, value);
  if (i >= 0) *pIndex = static_cast<int32_t>(i);
}
int32_t findFirstEqual_32f(const float* pRow, uint32_t length, float value) {
  int64_t i = -1;
  floatOps().findTwo(pRow, nullptr, length, value, value, &i, nullptr);
  return static_cast<int32_t>(i >= 0 ? i : length);
}
int32_t findFirstEqual_8u(const uint8_t* pRow, uint32_t length, uint8_t value) {
  const int64_t i = findFirst(pRow, length, 1, nullptr, value);
  return static_cast<int32_t>(i >= 0 ? i : length);
}
void findFirstEqual_32f_C3(const float* pFirst, uint32_t width, const float* pValue,
                           int32_t* pIndex) {
  const int64_t i = findFirst(pFirst, width, 3, nullptr, *pValue);
  *pIndex = static_cast<int32_t>(i >= 0 ? i : width);
}
void findFirstEqual_8u_C3(const uint8_t* pFirst, uint32_t width, int32_t value, int32_t* pIndex) {
  const int64_t i = findFirst(pFirst, width, 3, nullptr, static_cast<uint8_t>(value));
  *pIndex = static_cast<int32_t>(i >= 0 ? i : width);
}

// ---- one-channel kernels with position -------------------------------------------------------------
// Eight partials (element x to x mod 8) over the rows; after each row their
// combination is the running minimum, and the row where it strictly falls
// is kept.  A row without the value (NaN data only) gives column 0.
void imageMinIndxKernel_32f_C1R(const float* pSrc, int32_t srcStep, uint32_t width,
                                uint32_t height, float* pMin, int32_t* pX, int32_t* pY) {
  const FloatOps& ops = floatOps();
  float p[kLanes8];
  for (float& v : p) v = kInf;
  float best = kInf;
  int32_t bestRow = 0;
  for (uint32_t y = 0; y < height; ++y) {
    ops.lanes8(rowAt(pSrc, srcStep, y), width, p);
    const float running = combine8<kMin>(p);
    if (running < best) {
      best = running;
      bestRow = static_cast<int32_t>(y);
    }
  }
  *pMin = best;
  *pX = columnOr0(findFirstEqual_32f(rowAt(pSrc, srcStep, bestRow), width, best), width);
  *pY = bestRow;
}
void imageMinIndxKernel_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint32_t width,
                               uint32_t height, uint8_t* pMin, int32_t* pX, int32_t* pY) {
  byteIndexKernel<kMin>(pSrc, srcStep, width, height, pMin, pX, pY);
}
void imageMaxIndxKernel_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint32_t width,
                               uint32_t height, uint8_t* pMax, int32_t* pX, int32_t* pY) {
  byteIndexKernel<kMax>(pSrc, srcStep, width, height, pMax, pX, pY);
}

// ---- the float vector maximum --------------------------------------------------------------------
StatusCode vectorMaxIndx_32f(const float* pSrc, int32_t len, float* pMax, int32_t* pIndex) {
  OXV_CHECK(check::notNull(pSrc, pMax));
  OXV_CHECK(check::size(len));
  if (pIndex == nullptr) return vectorMax_32f(pSrc, len, pMax);
  const int64_t i = firstMaxIndex(pSrc, len);
  *pMax = pSrc[i];
  *pIndex = static_cast<int32_t>(i);
  return StatusNoError;
}
StatusCode vectorMax_32f(const float* pSrc, int32_t len, float* pMax) {
  OXV_CHECK(check::notNull(pSrc, pMax));
  OXV_CHECK(check::size(len));
  *pMax = pSrc[firstMaxIndex(pSrc, len)];
  return StatusNoError;
}

// ---- the thirty primitives -------------------------------------------------------------------------
#define OXV_DEFINE_PRIMITIVES(tn, T, L, S)                                                      \
  StatusCode imageMinMax_##tn##_##L(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMin,     \
                                    T* pMax) {                                                  \
    OXV_CHECK(primitiveChecks(pSrc, roi, pMin, pMax));                                          \
    imageMinMaxKernel_##tn##_##L(pSrc, srcStep, roi.width, roi.height, pMin, pMax);             \
    return StatusNoError;                                                                       \
  }                                                                                             \
  StatusCode imageMin_##tn##_##L(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMin) {      \
    OXV_CHECK(primitiveChecks(pSrc, roi, pMin));                                                \
    imageMinKernel_##tn##_##L(pSrc, srcStep, roi.width, roi.height, pMin);                      \
    return StatusNoError;                                                                       \
  }                                                                                             \
  StatusCode imageMax_##tn##_##L(const T* pSrc, int32_t srcStep, ImageSize roi, T* pMax) {      \
    OXV_CHECK(primitiveChecks(pSrc, roi, pMax));                                                \
    imageMaxKernel_##tn##_##L(pSrc, srcStep, roi.width, roi.height, pMax);                      \
    return StatusNoError;                                                                       \
  }                                                                                             \
  StatusCode imageMinIndx_##tn##_##L(const T* pSrc, int32_t srcStep, ImageSize roi, T* pV,      \
                                     int32_t* pX, int32_t* pY) {                                \
    return indexPrimitive<kMin, T, Span::S>(pSrc, srcStep, roi, pV, pX, pY);                    \
  }                                                                                             \
  StatusCode imageMaxIndx_##tn##_##L(const T* pSrc, int32_t srcStep, ImageSize roi, T* pV,      \
                                     int32_t* pX, int32_t* pY) {                                \
    return indexPrimitive<kMax, T, Span::S>(pSrc, srcStep, roi, pV, pX, pY);                    \
  }
OXV_MINMAX_FORMS(OXV_DEFINE_PRIMITIVES)
#undef OXV_DEFINE_PRIMITIVES
#undef OXV_MINMAX_FORMS

}  // namespace oxv::stats::minmax
