// Minimum and maximum with positions: the named kernels, row helpers,
// primitives and searches, on the row operations of minmax_kernels.h.
//
// Positions are always first occurrences in raster order: a search keeps the
// first row in which an extreme strictly improves, then looks for the first
// pixel of that row holding it.  Integer searches fold each row into running
// extremes, which only changes them where the row improves on them.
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
    if (W == kMin) {
      rowMin_32f_C3(rowAt(src, step, y), static_cast<uint32_t>(roi.width), r);
    } else {
      rowMax_32f_C3(rowAt(src, step, y), static_cast<uint32_t>(roi.width), r);
    }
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

// The 32f raster scan for the first selected elements equal to mn (*pMin)
// and mx (*pMax); a null position is not searched.  The scan ends when each
// wanted position is known and, with `anyMatch`, one position has matched.
// Unmatched positions are (-1, -1).  Returns whether either matched.
bool scanPositions(const Region& r, float mn, float mx, ImagePoint* pMin, ImagePoint* pMax,
                   bool anyMatch) {
  const FloatOps& ops = floatOps();
  int64_t ia = -1, ib = -1;
  bool wantA = true, wantB = true;
  ImagePoint a = {-1, -1}, b = {-1, -1};
  for (int64_t y = 0; y < r.height && (wantA || wantB); ++y) {
    ops.findTwo(r.row<float>(y), r.mask != nullptr ? r.maskRow(y) : nullptr, r.width, mn, mx,
                wantA ? &ia : nullptr, wantB ? &ib : nullptr);
    if (wantA && ia >= 0) {
      a = {static_cast<int32_t>(ia), static_cast<int32_t>(y)};
      wantA = false;
    }
    if (wantB && ib >= 0) {
      b = {static_cast<int32_t>(ib), static_cast<int32_t>(y)};
      wantB = false;
    }
    // Positions nobody asked for are needed only to tell whether one matched.
    const bool matched = a.y >= 0 || b.y >= 0;
    if (pMin == nullptr && (!anyMatch || matched)) wantA = false;
    if (pMax == nullptr && (!anyMatch || matched)) wantB = false;
  }
  if (pMin != nullptr) *pMin = a;
  if (pMax != nullptr) *pMax = b;
  return a.y >= 0 || b.y >= 0;
}

// ---- combined and masked searches ----------------------------------------------------------------
template <typename T>
void writeOutputs(T mn, T mx, ImagePoint pmn, ImagePoint pmx, float* pMin, float* pMax,
                  ImagePoint* pMinIndex, ImagePoint* pMaxIndex) {
  if (pMin != nullptr) *pMin = static_cast<float>(mn);
  if (pMax != nullptr) *pMax = static_cast<float>(mx);
  if (pMinIndex != nullptr) *pMinIndex = pmn;
  if (pMaxIndex != nullptr) *pMaxIndex = pmx;
}

// Integer one channel, masked or not, from row y0 with running extremes e:
// the rows in which each extreme strictly improves (kept as they come in).
template <typename T>
void integerRows(const Region& r, int64_t y0, Span s, Extremes<T>& e, int64_t& minRow,
                 int64_t& maxRow) {
  const IntegerOps<T>& ops = integerOps<T>();
  for (int64_t y = y0; y < r.height; ++y) {
    const Extremes<T> before = e;
    RowArgs a;
    a.row = r.row<T>(y);
    a.mask = r.mask != nullptr ? r.maskRow(y) : nullptr;
    a.width = r.width;
    a.channel = r.channel;
    ops.fold(a, s, kBoth, e);
    if (e.min[0] < before.min[0]) minRow = y;
    if (e.max[0] > before.max[0]) maxRow = y;
    // No later row can improve on the ends of the range.
    if (atEnds(e, kBoth, 1)) return;
  }
}

// 32f channel of interest, masked or not: the same with the coi partials.
inline void floatCoiRows(const Region& r, int64_t y0, float& mn, float& mx, int64_t& minRow,
                         int64_t& maxRow) {
  const FloatOps& ops = floatOps();
  for (int64_t y = y0; y < r.height; ++y) {
    float rmn = mn, rmx = mx;
    ops.coi(r.row<float>(y), r.mask != nullptr ? r.maskRow(y) : nullptr, r.width, r.channel,
            kBoth, &rmn, &rmx);
    if (rmn < mn) {
      mn = rmn;
      minRow = y;
    }
    if (rmx > mx) {
      mx = rmx;
      maxRow = y;
    }
    if (mn == -kInf && mx == kInf) return;
  }
}

template <typename T>
void combinedC1(const T* src, int32_t step, ImageSize roi, float* pMin, float* pMax,
                ImagePoint* pMinIndex, ImagePoint* pMaxIndex) {
  const Region r = plane(src, step, roi.width, roi.height);
  if constexpr (std::is_same_v<T, float>) {
    float mn, mx;
    floatLanes(r, kBoth, true, &mn, &mx);
    *pMin = mn;
    *pMax = mx;
    if (pMinIndex != nullptr || pMaxIndex != nullptr)
      scanPositions(r, mn, mx, pMinIndex, pMaxIndex, false);
  } else {
    Extremes<T> e;
    int64_t minRow = -1, maxRow = -1;
    integerRows<T>(r, 0, Span::C1, e, minRow, maxRow);
    // A row never taken: every pixel holds the start value, pixel (0, 0) first.
    ImagePoint pmn = {0, 0}, pmx = {0, 0};
    if (minRow >= 0)
      pmn = {static_cast<int32_t>(findFirst(r.row<T>(minRow), r.width, 1, nullptr, e.min[0])),
             static_cast<int32_t>(minRow)};
    if (maxRow >= 0)
      pmx = {static_cast<int32_t>(findFirst(r.row<T>(maxRow), r.width, 1, nullptr, e.max[0])),
             static_cast<int32_t>(maxRow)};
    writeOutputs(e.min[0], e.max[0], pmn, pmx, pMin, pMax, pMinIndex, pMaxIndex);
  }
}

// The first selected pixel of a masked region in raster order: false when none.
bool firstSelectedPixel(const Region& r, int64_t& x0, int64_t& y0) {
  for (int64_t y = 0; y < r.height; ++y) {
    const int64_t x = firstSelected(r.maskRow(y), r.width);
    if (x >= 0) {
      x0 = x;
      y0 = y;
      return true;
    }
  }
  return false;
}

template <typename T>
void maskedC1(const T* src, int32_t step, const uint8_t* mask, int32_t maskStep, ImageSize roi,
              float* pMin, float* pMax, ImagePoint* pMinIndex, ImagePoint* pMaxIndex) {
  // Nothing asked, nothing to find.
  if (pMin == nullptr && pMax == nullptr && pMinIndex == nullptr && pMaxIndex == nullptr) return;
  const Region r = makeRegion<Layout::C1>(src, step, mask, maskStep, roi, 1);
  if constexpr (std::is_same_v<T, float>) {
    float mn, mx;
    floatLanes(r, kBoth, false, &mn, &mx);
    ImagePoint pmn = {0, 0}, pmx = {0, 0};
    if (!scanPositions(r, mn, mx, &pmn, &pmx, true)) {
      writeOutputs(0.0f, 0.0f, ImagePoint{0, 0}, ImagePoint{0, 0}, pMin, pMax, pMinIndex,
                   pMaxIndex);
      return;
    }
    writeOutputs(mn, mx, pmn, pmx, pMin, pMax, pMinIndex, pMaxIndex);
  } else {
    int64_t x0 = 0, y0 = 0;
    if (!firstSelectedPixel(r, x0, y0)) {
      writeOutputs(0.0f, 0.0f, ImagePoint{0, 0}, ImagePoint{0, 0}, pMin, pMax, pMinIndex,
                   pMaxIndex);
      return;
    }
    const T v = r.row<T>(y0)[x0];
    Extremes<T> e;
    e.min[0] = e.max[0] = v;
    int64_t minRow = y0, maxRow = y0;
    integerRows<T>(r, y0, Span::C1, e, minRow, maxRow);
    const ImagePoint pmn = {
        static_cast<int32_t>(findFirst(r.row<T>(minRow), r.width, 1, r.maskRow(minRow), e.min[0])),
        static_cast<int32_t>(minRow)};
    const ImagePoint pmx = {
        static_cast<int32_t>(findFirst(r.row<T>(maxRow), r.width, 1, r.maskRow(maxRow), e.max[0])),
        static_cast<int32_t>(maxRow)};
    writeOutputs(e.min[0], e.max[0], pmn, pmx, pMin, pMax, pMinIndex, pMaxIndex);
  }
}

// Byte step of a three-channel search's step (bytes for 8u, elements else).
template <typename T>
int64_t byteStep(int32_t step) {
  return static_cast<int64_t>(step) * (sizeof(T) == 1 ? 1 : static_cast<int64_t>(sizeof(T)));
}

template <typename T>
void combinedC3C(const T* src, int32_t step, ImageSize roi, int32_t coi, T* pMin, T* pMax,
                 int32_t* pMinRow, int32_t* pMaxRow) {
  Region r = plane(src, byteStep<T>(step), roi.width, roi.height);
  r.channel = coi - 1;
  int64_t minRow = *pMinRow, maxRow = *pMaxRow;
  if constexpr (std::is_same_v<T, float>) {
    floatCoiRows(r, 0, *pMin, *pMax, minRow, maxRow);
  } else {
    Extremes<T> e;
    e.min[0] = *pMin;
    e.max[0] = *pMax;
    integerRows<T>(r, 0, Span::C3C, e, minRow, maxRow);
    *pMin = e.min[0];
    *pMax = e.max[0];
  }
  *pMinRow = static_cast<int32_t>(minRow);
  *pMaxRow = static_cast<int32_t>(maxRow);
}

template <typename T>
void maskedC3C(const T* src, int32_t step, const uint8_t* mask, int32_t maskStep, ImageSize roi,
               int32_t coi, T* pMin, T* pMax, int32_t* pMinRow, int32_t* pMaxRow,
               int32_t* pMinCol, int32_t* pMaxCol, int32_t* pFound) {
  Region r = makeRegion<Layout::C3C>(src, 0, mask, maskStep, roi, coi);
  r.srcStep = byteStep<T>(step);
  int64_t x0 = 0, y0 = 0;
  if (!firstSelectedPixel(r, x0, y0)) return;
  T mn = r.row<T>(y0)[3 * x0 + r.channel], mx = mn;
  int64_t minRow = y0, maxRow = y0;
  if constexpr (std::is_same_v<T, float>) {
    floatCoiRows(r, y0, mn, mx, minRow, maxRow);
  } else {
    Extremes<T> e;
    e.min[0] = mn;
    e.max[0] = mx;
    integerRows<T>(r, y0, Span::C3C, e, minRow, maxRow);
    mn = e.min[0];
    mx = e.max[0];
  }
  *pMin = mn;
  *pMax = mx;
  *pMinRow = static_cast<int32_t>(minRow);
  *pMaxRow = static_cast<int32_t>(maxRow);
  *pMinCol = *pMaxCol = static_cast<int32_t>(x0);
  *pFound = 1;
}

template <typename T>
void maskedColumns(const T* src, int32_t step, const uint8_t* mask, int32_t maskStep,
                   ImageSize roi, int32_t coi, T mn, T mx, int32_t minRow, int32_t maxRow,
                   int32_t* pMinCol, int32_t* pMaxCol) {
  const int64_t s = byteStep<T>(step);
  const int64_t a = findFirst(rowAt(src, s, minRow) + (coi - 1), roi.width, 3,
                              rowAt(mask, maskStep, minRow), mn);
  if (a >= 0) *pMinCol = static_cast<int32_t>(a);
  const int64_t b = findFirst(rowAt(src, s, maxRow) + (coi - 1), roi.width, 3,
                              rowAt(mask, maskStep, maxRow), mx);
  if (b >= 0) *pMaxCol = static_cast<int32_t>(b);
}

// ---- primitive checks --------------------------------------------------------------------------
template <typename... P>
StatusCode primitiveChecks(const void* src, ImageSize roi, const P*... outputs) {
  OXV_CHECK(check::notNull(src, static_cast<const void*>(outputs)...));
  OXV_CHECK(check::size(roi.width));
  return check::size(roi.height);
}

}  // namespace

// ---- 15 whole-image kernels of 8u and 16u, one channel and three --------------------------------
#define OXV_DEFINE_INTEGER_IMAGE_KERNELS(tn, T, stopMinMaxC3)                                   \
  void imageMinMaxKernel_##tn##_C1R(const T* pSrc, int32_t srcStep, int32_t width,              \
                                    int32_t height, T* pMin, T* pMax) {                         \
    integerImage<T, Span::C1>(pSrc, srcStep, width, height, kBoth, true, pMin, pMax);           \
  }                                                                                             \
  void imageMinKernel_##tn##_C1R(const T* pSrc, int32_t srcStep, int32_t width, int32_t height, \
                                 T* pMin) {                                                     \
    integerImage<T, Span::C1>(pSrc, srcStep, width, height, kMin, true, pMin, nullptr);         \
  }                                                                                             \
  void imageMaxKernel_##tn##_C1R(const T* pSrc, int32_t srcStep, int32_t width, int32_t height, \
                                 T* pMax) {                                                     \
    integerImage<T, Span::C1>(pSrc, srcStep, width, height, kMax, true, nullptr, pMax);         \
  }                                                                                             \
  void imageMinMaxKernel_##tn##_C3R(const T* pSrc, int32_t srcStep, int32_t width,              \
                                    int32_t height, T* pMin, T* pMax) {                         \
    integerImage<T, Span::C3>(pSrc, srcStep, width, height, kBoth, stopMinMaxC3, pMin, pMax);   \
  }                                                                                             \
  void imageMinKernel_##tn##_C3R(const T* pSrc, int32_t srcStep, int32_t width, int32_t height, \
                                 T* pMin) {                                                     \
    integerImage<T, Span::C3>(pSrc, srcStep, width, height, kMin, true, pMin, nullptr);         \
  }                                                                                             \
  void imageMaxKernel_##tn##_C3R(const T* pSrc, int32_t srcStep, int32_t width, int32_t height, \
                                 T* pMax) {                                                     \
    integerImage<T, Span::C3>(pSrc, srcStep, width, height, kMax, true, nullptr, pMax);         \
  }
// The 8u three-channel min-and-max kernel reads every row; the 16u one stops.
OXV_DEFINE_INTEGER_IMAGE_KERNELS(8u, uint8_t, false)
OXV_DEFINE_INTEGER_IMAGE_KERNELS(16u, uint16_t, true)
#undef OXV_DEFINE_INTEGER_IMAGE_KERNELS

// ---- 32f whole-image kernels ----------------------------------------------------------------------
void imageMinMaxKernel_32f_C1R(const float* pSrc, int32_t srcStep, int32_t width, int32_t height,
                               float* pMin, float* pMax) {
  floatLanes(plane(pSrc, srcStep, width, height), kBoth, true, pMin, pMax);
}
void imageMinKernel_32f_C1R(const float* pSrc, int32_t srcStep, int32_t width, int32_t height,
                            float* pMin) {
  floatLanes(plane(pSrc, srcStep, width, height), kMin, false, pMin, nullptr);
}
void imageMaxKernel_32f_C1R(const float* pSrc, int32_t srcStep, int32_t width, int32_t height,
                            float* pMax) {
  floatLanes(plane(pSrc, srcStep, width, height), kMax, false, nullptr, pMax);
}
void imageMinMaxKernel_32f_C3R(const float* pSrc, int32_t srcStep, int32_t width, int32_t height,
                               float* pMin, float* pMax) {
  floatQuads(pSrc, srcStep, width, height, kBoth, true, pMin, pMax);
}
void imageMinKernel_32f_C3R(const float* pSrc, int32_t srcStep, int32_t width, int32_t height,
                            float* pMin) {
  floatQuads(pSrc, srcStep, width, height, kMin, false, pMin, nullptr);
}
void imageMaxKernel_32f_C3R(const float* pSrc, int32_t srcStep, int32_t width, int32_t height,
                            float* pMax) {
  floatQuads(pSrc, srcStep, width, height, kMax, false, nullptr, pMax);
}

// ---- row helpers -------------------------------------------------------------------------------
void rowMin_16u(const uint16_t* pRow, int32_t length, uint16_t* pMin) {
  *pMin = rowExtremes<uint16_t, Span::C1>(pRow, length, kMin).min[0];
}
void rowMax_16u(const uint16_t* pRow, int32_t length, uint16_t* pMax) {
  *pMax = rowExtremes<uint16_t, Span::C1>(pRow, length, kMax).max[0];
}
void rowMin_16u_C3(const uint16_t* pRow, int32_t width, uint16_t* pMin) {
  const auto e = rowExtremes<uint16_t, Span::C3>(pRow, width, kMin);
  for (int c = 0; c < 3; ++c) pMin[c] = e.min[c];
}
void rowMax_16u_C3(const uint16_t* pRow, int32_t width, uint16_t* pMax) {
  const auto e = rowExtremes<uint16_t, Span::C3>(pRow, width, kMax);
  for (int c = 0; c < 3; ++c) pMax[c] = e.max[c];
}
void rowMin_8u_C3(const uint8_t* pRow, uint32_t width, uint8_t* pMin) {
  const auto e = rowExtremes<uint8_t, Span::C3>(pRow, width, kMin);
  for (int c = 0; c < 3; ++c) pMin[c] = e.min[c];
}
void rowMax_8u_C3(const uint8_t* pRow, uint32_t width, uint8_t* pMax) {
  const auto e = rowExtremes<uint8_t, Span::C3>(pRow, width, kMax);
  for (int c = 0; c < 3; ++c) pMax[c] = e.max[c];
}
void rowMin_32f_C3(const float* pRow, uint32_t width, float* pMin) {
  float p[kQuadPartials];
  for (float& v : p) v = kInf;
  floatOps().quads(pRow, width, kMin, p, nullptr);
  combineQuads<kMin>(p, pMin);
}
void rowMax_32f_C3(const float* pRow, uint32_t width, float* pMax) {
  float p[kQuadPartials];
  for (float& v : p) v = -kInf;
  floatOps().quads(pRow, width, kMax, nullptr, p);
  combineQuads<kMax>(p, pMax);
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
#define OXV_DEFINE_VALUE_PRIMITIVES(tn, T, L)                                                   \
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
  }
OXV_DEFINE_VALUE_PRIMITIVES(8u, uint8_t, C1R)
OXV_DEFINE_VALUE_PRIMITIVES(8u, uint8_t, C3R)
OXV_DEFINE_VALUE_PRIMITIVES(16u, uint16_t, C1R)
OXV_DEFINE_VALUE_PRIMITIVES(16u, uint16_t, C3R)
OXV_DEFINE_VALUE_PRIMITIVES(32f, float, C1R)
OXV_DEFINE_VALUE_PRIMITIVES(32f, float, C3R)
#undef OXV_DEFINE_VALUE_PRIMITIVES

#define OXV_PRIMITIVE_CHECKS() OXV_CHECK(primitiveChecks(pSrc, roi, pV, pX, pY))

StatusCode imageMinIndx_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                                uint16_t* pV, int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  integerRowSearch<uint16_t, kMin, 1>(
      pSrc, srcStep, roi, pV, pX, pY,
      [](const uint16_t* row, int32_t w, uint16_t* r) { rowMin_16u(row, w, r); },
      findFirstEqual_16u);
  return StatusNoError;
}
StatusCode imageMaxIndx_16u_C1R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                                uint16_t* pV, int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  integerRowSearch<uint16_t, kMax, 1>(
      pSrc, srcStep, roi, pV, pX, pY,
      [](const uint16_t* row, int32_t w, uint16_t* r) { rowMax_16u(row, w, r); },
      findFirstEqual_16u);
  return StatusNoError;
}
StatusCode imageMinIndx_16u_C3R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                                uint16_t* pV, int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  integerRowSearch<uint16_t, kMin, 3>(pSrc, srcStep, roi, pV, pX, pY, rowMin_16u_C3,
                                      findFirstEqual_16u_C3);
  return StatusNoError;
}
StatusCode imageMaxIndx_16u_C3R(const uint16_t* pSrc, int32_t srcStep, ImageSize roi,
                                uint16_t* pV, int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  integerRowSearch<uint16_t, kMax, 3>(pSrc, srcStep, roi, pV, pX, pY, rowMax_16u_C3,
                                      findFirstEqual_16u_C3);
  return StatusNoError;
}
StatusCode imageMinIndx_8u_C3R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi, uint8_t* pV,
                               int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  integerRowSearch<uint8_t, kMin, 3>(
      pSrc, srcStep, roi, pV, pX, pY,
      [](const uint8_t* row, int32_t w, uint8_t* r) { rowMin_8u_C3(row, w, r); },
      [](const uint8_t* first, int32_t w, uint8_t v, int32_t* i) {
        findFirstEqual_8u_C3(first, w, v, i);
      });
  return StatusNoError;
}
StatusCode imageMaxIndx_8u_C3R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi, uint8_t* pV,
                               int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  integerRowSearch<uint8_t, kMax, 3>(
      pSrc, srcStep, roi, pV, pX, pY,
      [](const uint8_t* row, int32_t w, uint8_t* r) { rowMax_8u_C3(row, w, r); },
      [](const uint8_t* first, int32_t w, uint8_t v, int32_t* i) {
        findFirstEqual_8u_C3(first, w, v, i);
      });
  return StatusNoError;
}
StatusCode imageMinIndx_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi, uint8_t* pV,
                               int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  imageMinIndxKernel_8u_C1R(pSrc, srcStep, roi.width, roi.height, pV, pX, pY);
  return StatusNoError;
}
StatusCode imageMaxIndx_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi, uint8_t* pV,
                               int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  imageMaxIndxKernel_8u_C1R(pSrc, srcStep, roi.width, roi.height, pV, pX, pY);
  return StatusNoError;
}
StatusCode imageMinIndx_32f_C1R(const float* pSrc, int32_t srcStep, ImageSize roi, float* pV,
                                int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  imageMinIndxKernel_32f_C1R(pSrc, srcStep, roi.width, roi.height, pV, pX, pY);
  return StatusNoError;
}
// Row by row on vectorMaxIndx_32f: a row whose maximum is strictly greater
// (ordered) than the best so far, which starts at pixel (0, 0), takes it with
// its index.
StatusCode imageMaxIndx_32f_C1R(const float* pSrc, int32_t srcStep, ImageSize roi, float* pV,
                                int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  float best = pSrc[0];
  int32_t bx = 0, by = 0;
  for (int32_t y = 0; y < roi.height; ++y) {
    float m;
    int32_t i;
    vectorMaxIndx_32f(rowAt(pSrc, srcStep, y), roi.width, &m, &i);
    if (m > best) {
      best = m;
      bx = i;
      by = y;
    }
  }
  *pV = best;
  *pX = bx;
  *pY = by;
  return StatusNoError;
}
StatusCode imageMinIndx_32f_C3R(const float* pSrc, int32_t srcStep, ImageSize roi, float* pV,
                                int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  floatRowSearchC3<kMin>(pSrc, srcStep, roi, pV, pX, pY);
  return StatusNoError;
}
StatusCode imageMaxIndx_32f_C3R(const float* pSrc, int32_t srcStep, ImageSize roi, float* pV,
                                int32_t* pX, int32_t* pY) {
  OXV_PRIMITIVE_CHECKS();
  floatRowSearchC3<kMax>(pSrc, srcStep, roi, pV, pX, pY);
  return StatusNoError;
}
#undef OXV_PRIMITIVE_CHECKS

// ---- the searches of the exports -----------------------------------------------------------------
#define OXV_DEFINE_SEARCHES(tn, T)                                                              \
  void minMaxIndxKernel_##tn##_C1R(const T* pSrc, int32_t srcStep, ImageSize roi, float* pMin,  \
                                   float* pMax, ImagePoint* pMinIndex, ImagePoint* pMaxIndex) { \
    combinedC1(pSrc, srcStep, roi, pMin, pMax, pMinIndex, pMaxIndex);                           \
  }                                                                                             \
  void minMaxIndxKernel_##tn##_C3CR(const T* pSrc, int32_t srcStep, ImageSize roi, int32_t coi, \
                                    T* pMin, T* pMax, int32_t* pMinRow, int32_t* pMaxRow) {     \
    combinedC3C(pSrc, srcStep, roi, coi, pMin, pMax, pMinRow, pMaxRow);                         \
  }                                                                                             \
  void minMaxIndxKernel_##tn##_C1MR(const T* pSrc, int32_t srcStep, const uint8_t* pMask,       \
                                    int32_t maskStep, ImageSize roi, float* pMin, float* pMax,  \
                                    ImagePoint* pMinIndex, ImagePoint* pMaxIndex) {             \
    maskedC1(pSrc, srcStep, pMask, maskStep, roi, pMin, pMax, pMinIndex, pMaxIndex);            \
  }                                                                                             \
  void minMaxIndxKernel_##tn##_C3CMR(const T* pSrc, int32_t srcStep, const uint8_t* pMask,      \
                                     int32_t maskStep, ImageSize roi, int32_t coi, T* pMin,     \
                                     T* pMax, int32_t* pMinRow, int32_t* pMaxRow,               \
                                     int32_t* pMinCol, int32_t* pMaxCol, int32_t* pFound) {     \
    maskedC3C(pSrc, srcStep, pMask, maskStep, roi, coi, pMin, pMax, pMinRow, pMaxRow, pMinCol,  \
              pMaxCol, pFound);                                                                 \
  }
OXV_DEFINE_SEARCHES(8u, uint8_t)
OXV_DEFINE_SEARCHES(16u, uint16_t)
OXV_DEFINE_SEARCHES(32f, float)
#undef OXV_DEFINE_SEARCHES

void findMaskedValueIndex_16u_C3CMR(const uint16_t* pSrc, int32_t srcStep, const uint8_t* pMask,
                                    int32_t maskStep, ImageSize roi, int32_t coi, uint16_t min,
                                    uint16_t max, int32_t minRow, int32_t maxRow, int32_t* pMinCol,
                                    int32_t* pMaxCol) {
  maskedColumns(pSrc, srcStep, pMask, maskStep, roi, coi, min, max, minRow, maxRow, pMinCol,
                pMaxCol);
}
void findMaskedValueIndex_32f_C3CMR(const float* pSrc, int32_t srcStep, const uint8_t* pMask,
                                    int32_t maskStep, ImageSize roi, int32_t coi, float min,
                                    float max, int32_t minRow, int32_t maxRow, int32_t* pMinCol,
                                    int32_t* pMaxCol) {
  maskedColumns(pSrc, srcStep, pMask, maskStep, roi, coi, min, max, minRow, maxRow, pMinCol,
                pMaxCol);
}

}  // namespace oxv::stats::minmax
