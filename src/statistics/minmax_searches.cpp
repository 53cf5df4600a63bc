// Minimum and maximum with positions: the searches behind the exports
// (minMaxIndxKernel_*, findMaskedValueIndex_*), on the row operations of
// minmax_kernels.h.
//
// Positions are first occurrences in raster order: a search keeps the first
// row in which an extreme strictly improves, then looks for the first pixel
// of that row holding it.  The 32f one-channel searches find the extremes
// first, then their positions in one raster scan.
#include "statistics/minmax_kernels.h"

namespace oxv::stats::minmax {

namespace {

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
    if (mn == lowest<float>() && mx == highest<float>()) return;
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

}  // namespace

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

#define OXV_DEFINE_MASKED_COLUMNS(tn, T)                                                         \
  void findMaskedValueIndex_##tn##_C3CMR(const T* pSrc, int32_t srcStep, const uint8_t* pMask,     \
                                         int32_t maskStep, ImageSize roi, int32_t coi, T min,      \
                                         T max, int32_t minRow, int32_t maxRow, int32_t* pMinCol,  \
                                         int32_t* pMaxCol) {                                       \
    maskedColumns(pSrc, srcStep, pMask, maskStep, roi, coi, min, max, minRow, maxRow, pMinCol,     \
                  pMaxCol);                                                                        \
  }
OXV_DEFINE_MASKED_COLUMNS(16u, uint16_t)
OXV_DEFINE_MASKED_COLUMNS(32f, float)
#undef OXV_DEFINE_MASKED_COLUMNS

}  // namespace oxv::stats::minmax
