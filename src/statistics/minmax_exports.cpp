// Minimum and maximum with positions: the exported functions, generated for
// every element type from one table.  Each checks its arguments, then runs
// the search that covers the outputs it was given:
//
//   unmasked  the minimum or maximum alone, with or without its position, or
//             both values, through the primitives; both extremes with a
//             position through the combined search (values into locals
//             where the caller did not ask for them)
//   masked    the masked search, then the warning status read back from
//             the outputs it wrote
#include "statistics/statistics_core.h"

using namespace oxv;
using namespace oxv::stats;
using namespace oxv::stats::minmax;

namespace {

// The primitives and searches of one element type.
template <typename T>
struct Searches;

// The primary template is only declared, so a T without a line in this table fails to compile. The
// suffix tn is pasted into each name and must agree with T, as in 8u with uint8_t. One-channel and
// three-channel entries sit side by side because the templates below name both.
#define OXV_MINMAX_SEARCH_TABLE(tn, T)                                                          \
  template <>                                                                                   \
  struct Searches<T> {                                                                          \
    static constexpr auto minMax = imageMinMax_##tn##_C1R;                                      \
    static constexpr auto minIndx = imageMinIndx_##tn##_C1R;                                    \
    static constexpr auto maxIndx = imageMaxIndx_##tn##_C1R;                                    \
    static constexpr auto min = imageMin_##tn##_C1R;                                            \
    static constexpr auto max = imageMax_##tn##_C1R;                                            \
    static constexpr auto minMax3 = imageMinMax_##tn##_C3R;                                     \
    static constexpr auto minIndx3 = imageMinIndx_##tn##_C3R;                                   \
    static constexpr auto maxIndx3 = imageMaxIndx_##tn##_C3R;                                   \
    static constexpr auto min3 = imageMin_##tn##_C3R;                                           \
    static constexpr auto max3 = imageMax_##tn##_C3R;                                           \
    static constexpr auto combined = minMaxIndxKernel_##tn##_C1R;                               \
    static constexpr auto combinedRows = minMaxIndxKernel_##tn##_C3CR;                          \
    static constexpr auto masked = minMaxIndxKernel_##tn##_C1MR;                                \
    static constexpr auto maskedRows = minMaxIndxKernel_##tn##_C3CMR;                           \
  };
OXV_MINMAX_SEARCH_TABLE(8u, uint8_t)
OXV_MINMAX_SEARCH_TABLE(16u, uint16_t)
OXV_MINMAX_SEARCH_TABLE(32f, float)
#undef OXV_MINMAX_SEARCH_TABLE

template <typename T>
void put(float* out, T v) {
  // A null output means the caller did not ask for it, so callers may pass their pointers on
  // untested. The conversion is exact for 8u and 16u, since float holds every integer up to 65535.
  if (out != nullptr) *out = static_cast<float>(v);
}
void put(ImagePoint* out, int32_t x, int32_t y) {
  if (out != nullptr) *out = {x, y};
}

// The three-channel searches take their step in bytes (8u) or elements.
template <typename T>
int32_t searchStep(int32_t srcStep) {
  // For 16u a step of 1280 bytes becomes 640 elements, for 32f it becomes 320, and for 8u it stays
  // 1280. The division drops a remainder. Casting sizeof keeps the arithmetic signed.
  return srcStep / static_cast<int32_t>(sizeof(T));
}

// The column of the first pixel (selected, with a mask) of row y whose
// channel of interest equals v; `otherwise` where none does.
template <typename T>
int32_t columnOf(const T* src, int32_t srcStep, const uint8_t* mask, int32_t maskStep,
                 ImageSize roi, int32_t coi, int32_t y, T v, int32_t otherwise) {
  // Adding coi - 1 puts the channel of interest of pixel x at element 3 * x, hence the stride of
  // 3. The step goes to rowAt undivided, unlike in the calls of the three-channel searches.
  const int64_t x = findFirst(rowAt(src, srcStep, y) + (coi - 1), roi.width, 3,
                              mask != nullptr ? rowAt(mask, maskStep, y) : nullptr, v);
  // A negative x means that no pixel of the row matched, which for 32f includes a NaN v, as NaN
  // equals nothing. The cast cannot overflow because x stays below roi.width, itself an int32_t.
  return x >= 0 ? static_cast<int32_t>(x) : otherwise;
}

// Picks the cheapest search that covers the requested outputs. Both extremes with a position
// return early from the combined search; the other cases run one primitive into local arrays and
// copy out entry c.
template <typename T, Layout L>
StatusCode unmasked(const T* pSrc, int32_t srcStep, ImageSize roi, int32_t coi, float* pMin,
                    float* pMax, ImagePoint* pMinIndex, ImagePoint* pMaxIndex) {
  OXV_CHECK(check::notNull(pSrc));
  // No mask takes part here, so the mask step is passed as 0 and the masked flag is false.
  OXV_CHECK((checkPlanes<T, L, false>(srcStep, 0, roi, MaskStepTest::kWithSourceStep)));
  // This has to come before c is derived, because coi - 1 indexes the three-entry arrays below.
  if constexpr (L == Layout::C3C) OXV_CHECK(checkChannelOfInterest(coi));
  using S = Searches<T>;
  // Asking for a position alone also counts as wanting that extreme, since the position comes out
  // of the same search.
  const bool wantMin = pMin != nullptr || pMinIndex != nullptr;
  const bool wantMax = pMax != nullptr || pMaxIndex != nullptr;
  const bool positions = pMinIndex != nullptr || pMaxIndex != nullptr;
  // Entry c of the three-channel primitives' arrays: the channel of interest.
  const int c = L == Layout::C3C ? coi - 1 : 0;
  // Three entries serve the three-channel primitives, which fill one per channel; the one-channel
  // forms use entry 0 only.
  T mn[3], mx[3];
  int32_t x[3], y[3];

  // One position is enough to come here. With only pMin and pMaxIndex given, for example, both
  // extremes are wanted and one position is, so a single combined search replaces two separate
  // ones.
  if (wantMin && wantMax && positions) {
    if constexpr (L == Layout::C1) {
      // These take a value the caller did not ask for, so the kernel gets a real address for both
      // values. The position pointers are handed over as they are and may be null.
      float a, b;
      S::combined(pSrc, srcStep, roi, pMin != nullptr ? pMin : &a, pMax != nullptr ? pMax : &b,
                  pMinIndex, pMaxIndex);
    } else {
      // Each extreme starts at the opposite end of the type's range, so that pixels can only pull
      // lo down and push hi up.
      T lo = highest<T>(), hi = lowest<T>();
      int32_t minRow = 0, maxRow = 0;
      S::combinedRows(pSrc, searchStep<T>(srcStep), roi, coi, &lo, &hi, &minRow, &maxRow);
      // The combined search reports only the row of each extreme. The column comes from a second
      // look at that one row, and is 0 if no pixel there equals the value.
      if (pMinIndex != nullptr)
        put(pMinIndex, columnOf(pSrc, srcStep, nullptr, 0, roi, coi, minRow, lo, 0), minRow);
      put(pMin, lo);
      put(pMax, hi);
      if (pMaxIndex != nullptr)
        put(pMaxIndex, columnOf(pSrc, srcStep, nullptr, 0, roi, coi, maxRow, hi, 0), maxRow);
    }
    return StatusNoError;
  }

  StatusCode status;
  // Positions are not wanted here, because that combination has already returned above.
  if (wantMin && wantMax) {
    // Both arms of the conditional are compiled for either layout, though only one runs. This is
    // why Searches needs both entries for every T and why the arrays have three entries even for
    // one channel.
    status = L == Layout::C1 ? S::minMax(pSrc, srcStep, roi, mn, mx)
                             : S::minMax3(pSrc, srcStep, roi, mn, mx);
    // The caller's outputs are written only after the primitive succeeds; on failure they keep
    // their old contents and the status is passed on.
    if (status == StatusNoError) {
      put(pMin, mn[c]);
      put(pMax, mx[c]);
    }
  } else if (wantMax) {
    // The position primitive delivers the value as well, so either branch leaves mx filled for the
    // shared put below, which does nothing if pMax is null.
    if (pMaxIndex != nullptr) {
      status = L == Layout::C1 ? S::maxIndx(pSrc, srcStep, roi, mx, x, y)
                               : S::maxIndx3(pSrc, srcStep, roi, mx, x, y);
      if (status == StatusNoError) put(pMaxIndex, x[c], y[c]);
    } else {
      status = L == Layout::C1 ? S::max(pSrc, srcStep, roi, mx) : S::max3(pSrc, srcStep, roi, mx);
    }
    if (status == StatusNoError) put(pMax, mx[c]);
  } else {
    // The minimum, or with no output at all the minimum search, its result dropped.
    if (pMinIndex != nullptr) {
      status = L == Layout::C1 ? S::minIndx(pSrc, srcStep, roi, mn, x, y)
                               : S::minIndx3(pSrc, srcStep, roi, mn, x, y);
      if (status == StatusNoError) put(pMinIndex, x[c], y[c]);
    } else {
      status = L == Layout::C1 ? S::min(pSrc, srcStep, roi, mn) : S::min3(pSrc, srcStep, roi, mn);
    }
    if (status == StatusNoError) put(pMin, mn[c]);
  }
  return status;
}

// The warning of the masked forms, from the outputs just written.
StatusCode maskedStatus(const uint8_t* pMask, int32_t maskStep, ImageSize roi, const float* pMin,
                        const float* pMax, const ImagePoint* pMinIndex,
                        const ImagePoint* pMaxIndex) {
  // Either position will do. The result (0, 0) is ambiguous: it may be a pixel found there or the
  // untouched start value. The first mask byte decides: a pixel selected at (0, 0) has a nonzero
  // byte, so 255 there gives no warning, while 0 gives the warning.
  const ImagePoint* p = pMinIndex != nullptr ? pMinIndex : pMaxIndex;
  if (p != nullptr)
    return p->x == 0 && p->y == 0 && pMask[0] == 0 ? StatusWarningNoMaskPixels : StatusNoError;
  // With no output to read back, the warning is returned whatever the mask holds.
  if (pMin == nullptr && pMax == nullptr) return StatusWarningNoMaskPixels;
  // Anything but zero, NaN included.
  if ((pMin != nullptr && !(*pMin == 0.0f)) || (pMax != nullptr && !(*pMax == 0.0f)))
    return StatusNoError;
  // Every value given is zero, which a selected black pixel and an empty mask produce alike, so
  // the mask itself is scanned. The scan stops at the first row with a selected pixel.
  for (int32_t y = 0; y < roi.height; ++y)
    if (firstSelected(rowAt(pMask, maskStep, y), roi.width) >= 0) return StatusNoError;
  return StatusWarningNoMaskPixels;
}

// Runs the masked search, fills the outputs, and derives the status from them. The one-channel
// kernel writes straight to the caller's pointers; the three-channel path works in locals, because
// its columns are settled in a further step.
template <typename T, Layout L>
StatusCode masked(const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep,
                  ImageSize roi, int32_t coi, float* pMin, float* pMax, ImagePoint* pMinIndex,
                  ImagePoint* pMaxIndex) {
  OXV_CHECK(check::notNull(pSrc, pMask));
  OXV_CHECK((checkPlanes<T, L, true>(srcStep, maskStep, roi, MaskStepTest::kWithSourceStep)));
  if constexpr (L == Layout::C3C) OXV_CHECK(checkChannelOfInterest(coi));
  using S = Searches<T>;
  if constexpr (L == Layout::C1) {
    S::masked(pSrc, srcStep, pMask, maskStep, roi, pMin, pMax, pMinIndex, pMaxIndex);
  } else {
    // An empty mask leaves these as they start: values 0, positions (0, 0).
    T lo = 0, hi = 0;
    int32_t minRow = 0, maxRow = 0, minCol = 0, maxCol = 0, found = 0;
    S::maskedRows(pSrc, searchStep<T>(srcStep), pMask, maskStep, roi, coi, &lo, &hi, &minRow,
                  &maxRow, &minCol, &maxCol, &found);
    // With nothing found the column searches are skipped, so the zeros set above reach the
    // outputs.
    if (found != 0) {
      // 16u and 32f have their own column search, which takes the step in elements and handles
      // both extremes in one call.
      if constexpr (std::is_same_v<T, uint16_t>) {
        findMaskedValueIndex_16u_C3CMR(pSrc, searchStep<T>(srcStep), pMask, maskStep, roi, coi,
                                       lo, hi, minRow, maxRow, &minCol, &maxCol);
      } else if constexpr (std::is_same_v<T, float>) {
        findMaskedValueIndex_32f_C3CMR(pSrc, searchStep<T>(srcStep), pMask, maskStep, roi, coi,
                                       lo, hi, minRow, maxRow, &minCol, &maxCol);
      } else {
        // For 8u the mask goes along, so an equal but unselected pixel is passed over. The column
        // from the search stays if none matches.
        minCol = columnOf(pSrc, srcStep, pMask, maskStep, roi, coi, minRow, lo, minCol);
        maxCol = columnOf(pSrc, srcStep, pMask, maskStep, roi, coi, maxRow, hi, maxCol);
      }
    }
    put(pMinIndex, minCol, minRow);
    put(pMaxIndex, maxCol, maxRow);
    put(pMin, lo);
    put(pMax, hi);
  }
  // This must follow the writes above, since it reads the caller's outputs to tell whether the
  // mask was empty.
  return maskedStatus(pMask, maskStep, roi, pMin, pMax, pMinIndex, pMaxIndex);
}

}  // namespace

// ---- exports -------------------------------------------------------------------------------
#define OXV_MINMAX_EXPORT_TYPES(X) \
  X(8u, uint8_t)                   \
  X(16u, uint16_t)                 \
  X(32f, float)

// The one-channel exports pass 1 for coi, a filler that Layout::C1 neither checks nor uses. The
// extern "C" wrappers give the templates plain, unmangled names such as oxviMinMaxIndx_8u_C1R.
#define OXV_MINMAX_EXPORTS(tn, T)                                                               \
  extern "C" OXV_API StatusCode oxviMinMaxIndx_##tn##_C1R(                                      \
      const T* pSrc, int32_t srcStep, ImageSize roiSize, float* pMinVal, float* pMaxVal,        \
      ImagePoint* pMinIndex, ImagePoint* pMaxIndex) {                                           \
    return unmasked<T, Layout::C1>(pSrc, srcStep, roiSize, 1, pMinVal, pMaxVal, pMinIndex,      \
                                   pMaxIndex);                                                  \
  }                                                                                             \
  extern "C" OXV_API StatusCode oxviMinMaxIndx_##tn##_C3CR(                                     \
      const T* pSrc, int32_t srcStep, ImageSize roiSize, int32_t coi, float* pMinVal,           \
      float* pMaxVal, ImagePoint* pMinIndex, ImagePoint* pMaxIndex) {                           \
    return unmasked<T, Layout::C3C>(pSrc, srcStep, roiSize, coi, pMinVal, pMaxVal, pMinIndex,   \
                                    pMaxIndex);                                                 \
  }                                                                                             \
  extern "C" OXV_API StatusCode oxviMinMaxIndx_##tn##_C1MR(                                     \
      const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep, ImageSize roiSize, \
      float* pMinVal, float* pMaxVal, ImagePoint* pMinIndex, ImagePoint* pMaxIndex) {           \
    return masked<T, Layout::C1>(pSrc, srcStep, pMask, maskStep, roiSize, 1, pMinVal, pMaxVal,  \
                                 pMinIndex, pMaxIndex);                                         \
  }                                                                                             \
  extern "C" OXV_API StatusCode oxviMinMaxIndx_##tn##_C3CMR(                                    \
      const T* pSrc, int32_t srcStep, const uint8_t* pMask, int32_t maskStep, ImageSize roiSize, \
      int32_t coi, float* pMinVal, float* pMaxVal, ImagePoint* pMinIndex,                       \
      ImagePoint* pMaxIndex) {                                                                  \
    return masked<T, Layout::C3C>(pSrc, srcStep, pMask, maskStep, roiSize, coi, pMinVal,        \
                                  pMaxVal, pMinIndex, pMaxIndex);                               \
  }

// Expands to twelve functions: four forms for each of the three element types. A type added here
// also needs its line in the search table above.
OXV_MINMAX_EXPORT_TYPES(OXV_MINMAX_EXPORTS)
