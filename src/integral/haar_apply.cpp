// Haar classifier stages: the evaluation of one stage over a region, in the
// plain forms (one upright integral image, corner offsets in the state's
// work area) and the mixed forms (an upright and a tilted integral image,
// chosen per classifier).
#include <cstdint>
#include <type_traits>

#include "frame/check.h"
#include "integral/haar.h"
#include "integral/integral_core.h"
#include "integral/haar_eval.h"
#include "integral/haar_rows.h"
#include "integral/integral_planes.h"

namespace oxv::haar {
namespace {

// Corner extremes over every rectangle of the state (for the read extents).
struct CornerRange {
  int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
};

CornerRange cornerRange(const uint8_t* records, int32_t L, int wantTilted /* -1 all */) {
  CornerRange c;
  for (int32_t k = 0; k < L; ++k) {
    const Classifier<int32_t> cls = classifierAt<int32_t>(records, k);
    if (wantTilted >= 0 && (cls.id & 1) != wantTilted) continue;
    for (int32_t r = 0; r < cls.n; ++r) {
      Point p[4];
      corners(cls.rects + kRectangleBytes * r, p);
      for (const Point& q : p) {
        if (!c.any) {
          c.minX = c.maxX = q.x;
          c.minY = c.maxY = q.y;
          c.any = true;
        }
        c.minX = std::min<int64_t>(c.minX, q.x);
        c.maxX = std::max<int64_t>(c.maxX, q.x);
        c.minY = std::min<int64_t>(c.minY, q.y);
        c.maxY = std::max<int64_t>(c.maxY, q.y);
      }
    }
  }
  return c;
}

// Whether the mask rows share bytes with the entries an image is read at.
bool maskMeetsImage(const uint8_t* mask, int64_t maskStep, const void* image, int64_t step,
                    ImageSize roi, const CornerRange& c, int64_t shift) {
  if (!c.any) return false;
  const auto* first = static_cast<const uint8_t*>(image) + (c.minY + shift) * step +
                      (c.minX + shift) * 4;
  return integral::extentsOverlap(first, step, roi.height + (c.maxY - c.minY),
                                  (roi.width + (c.maxX - c.minX)) * 4, mask, maskStep, roi.height,
                                  roi.width);
}

// Checks of every evaluation, in order.
template <typename Elem, typename Norm>
StatusCode checkApply(const Elem* src, int32_t srcStep, const Elem* tilted, int32_t tiltedStep,
                      bool mixed, const Norm* norm, int32_t normStep, const uint8_t* mask,
                      int32_t maskStep, ImageSize roi, const int32_t* positive, const uint8_t* s,
                      bool integerForm, int32_t scaleFactor) {
  OXV_CHECK(check::notNull(src, norm, mask, positive, s));
  if (mixed) OXV_CHECK(check::notNull(tilted));
  OXV_CHECK(check::size(roi.height, roi.width));
  OXV_CHECK(check::stepCovers(srcStep, roi.width, 4));
  if (mixed) OXV_CHECK(check::stepCovers(tiltedStep, roi.width, 4));
  OXV_CHECK(check::stepCovers(normStep, roi.width, 4));
  OXV_CHECK(check::stepCovers(maskStep, roi.width, 1));
  OXV_CHECK(check::stepAligned(srcStep, 4));
  if (mixed) OXV_CHECK(check::stepAligned(tiltedStep, 4));
  OXV_CHECK(check::stepAligned(normStep, 4));
  if (integerForm && scaleFactor > 0) return StatusBadArgument;
  return StatusNoError;
}

// The checks after the documented ones: plain forms read every corner on
// the upright image, where a corner left of column 0 or above row 0 lies
// outside it; the mask may not share bytes with what is read.
StatusCode checkPlainCorners(const uint8_t* records, int32_t L) {
  const CornerRange c = cornerRange(records, L, -1);
  if (c.any && (c.minX < 0 || c.minY < 0)) return StatusBadArgument;
  return StatusNoError;
}

// The plain forms' offset table: offset j = p_j.y * stride + p_j.x.
StatusCode fillOffsets(const uint8_t* records, int32_t L, int64_t stride, int32_t* table,
                       bool spare) {
  int64_t e = 0;
  int32_t last = 0;
  for (int32_t k = 0; k < L; ++k) {
    const Classifier<int32_t> cls = classifierAt<int32_t>(records, k);
    for (int32_t r = 0; r < cls.n; ++r) {
      Point p[4];
      corners(cls.rects + kRectangleBytes * r, p);
      for (const Point& q : p) {
        const int64_t o = int64_t{q.y} * stride + q.x;
        if (o > INT32_MAX || o < INT32_MIN) return StatusSizeTooLarge;
        table[e++] = last = static_cast<int32_t>(o);
      }
    }
  }
  if (spare)
    for (int i = 0; i < 4; ++i) table[e++] = last;
  return StatusNoError;
}

}  // namespace

// ---- one pixel -------------------------------------------------------------------------

// Stage sum of one pixel of a plain 32f or 32s32f form; `at` points at the
// pixel's entry of the upright image, offsets in the work area.
template <typename Elem>
float plainStageFloat(const uint8_t* records, int32_t L, const int32_t* offsets, const Elem* at,
                      float nu) {
  float stage = 0.0f;
  const int32_t* o = offsets;
  for (int32_t k = 0; k < L; ++k) {
    const Classifier<float> c = classifierAt<float>(records, k);
    float s;
    if constexpr (std::is_same_v<Elem, float>) {
      s = 0.0f;
      for (int32_t r = 0; r < c.n; ++r, o += 4) {
        const float d = rectSum32f(at[o[0]], at[o[1]], at[o[2]], at[o[3]]);
        const float w = weightOf<float>(c.rects, r);
        s = r == 0 ? w * d : std::fma(w, d, s);
      }
    } else {
      EightAccumulators acc;
      for (int32_t r = 0; r < c.n; ++r, o += 4)
        acc.add(r, c.n, weightOf<float>(c.rects, r), rectSum32s32f(at[o[0]], at[o[1]], at[o[2]], at[o[3]]));
      s = acc.total();
    }
    const float t = nu * c.threshold;
    stage = stage + (s < t ? c.below : c.above);
  }
  return stage;
}

int32_t plainStage32s(const uint8_t* records, int32_t L, const int32_t* offsets, const int32_t* at,
                      int32_t nu, int32_t scaleFactor) {
  uint32_t stage = 0;
  const int32_t* o = offsets;
  for (int32_t k = 0; k < L; ++k) {
    const Classifier<int32_t> c = classifierAt<int32_t>(records, k);
    int64_t s = 0;
    for (int32_t r = 0; r < c.n; ++r, o += 4)
      s = wrapAdd(s, wrapMul(weightOf<int32_t>(c.rects, r),
                             rectSum32sPlain(at[o[0]], at[o[1]], at[o[2]], at[o[3]])));
    s = shiftLeft(s, scaleFactor);
    const int64_t t = int64_t{c.threshold} * nu;
    stage += u32(s < t ? c.below : c.above);
  }
  return static_cast<int32_t>(stage);
}

// Mixed forms: corners per classifier on the upright image (up, stride in
// elements) or one row down and one column right on the tilted image.
template <typename Elem, typename Stage>
Stage mixedStage(const uint8_t* records, int32_t L, const Elem* up, int64_t upStride,
                 const Elem* ti, int64_t tiStride, Stage nu, int32_t scaleFactor) {
  using V = std::conditional_t<std::is_same_v<Stage, int32_t>, int32_t, float>;
  float stageF = 0.0f;
  uint32_t stageI = 0;
  for (int32_t k = 0; k < L; ++k) {
    const Classifier<V> c = classifierAt<V>(records, k);
    const bool tilted = (c.id & 1) != 0;
    const Elem* base = tilted ? ti + tiStride + 1 : up;
    const int64_t stride = tilted ? tiStride : upStride;
    const auto value = [&](const Point& q) { return base[int64_t{q.y} * stride + q.x]; };
    if constexpr (std::is_same_v<Stage, int32_t>) {
      int64_t s = 0;
      for (int32_t r = 0; r < c.n; ++r) {
        Point p[4];
        corners(c.rects + kRectangleBytes * r, p);
        s = wrapAdd(s, wrapMul(weightOf<int32_t>(c.rects, r),
                               rectSum32sMixed(value(p[0]), value(p[1]), value(p[2]), value(p[3]))));
      }
      s = shiftLeft(s, scaleFactor);
      const int64_t t = int64_t{c.threshold} * nu;
      stageI += u32(s < t ? c.below : c.above);
    } else if constexpr (std::is_same_v<Elem, float>) {
      float s = 0.0f;
      for (int32_t r = 0; r < c.n; ++r) {
        Point p[4];
        corners(c.rects + kRectangleBytes * r, p);
        const float d = rectSum32f(value(p[0]), value(p[1]), value(p[2]), value(p[3]));
        const float w = weightOf<float>(c.rects, r);
        s = r == 0 ? w * d : std::fma(w, d, s);
      }
      stageF = stageF + (s < nu * c.threshold ? c.below : c.above);
    } else {
      EightAccumulators acc;
      for (int32_t r = 0; r < c.n; ++r) {
        Point p[4];
        corners(c.rects + kRectangleBytes * r, p);
        acc.add(r, c.n, weightOf<float>(c.rects, r),
                rectSum32s32f(value(p[0]), value(p[1]), value(p[2]), value(p[3])));
      }
      stageF = stageF + (acc.total() < nu * c.threshold ? c.below : c.above);
    }
  }
  if constexpr (std::is_same_v<Stage, int32_t>)
    return static_cast<int32_t>(stageI);
  else
    return stageF;
}

// ---- regions -----------------------------------------------------------------------------

namespace {

// Survivor test: float forms reject when threshold > stage (a NaN stage
// survives), integer forms when stage < threshold.
inline bool rejected(float stage, float threshold) { return threshold > stage; }
inline bool rejected(int32_t stage, int32_t threshold) { return stage < threshold; }

template <typename Elem, typename Norm, typename Thr>
StatusCode applyStage(const Elem* src, int32_t srcStep, const Elem* tilted, int32_t tiltedStep,
                      bool mixed, const Norm* norm, int32_t normStep, uint8_t* mask,
                      int32_t maskStep, ImageSize roi, int32_t* positive, Thr threshold,
                      const uint8_t* s, int32_t scaleFactor) {
  constexpr bool kInteger = std::is_same_v<Thr, int32_t>;
  OXV_CHECK(checkApply(src, srcStep, tilted, tiltedStep, mixed, norm, normStep, mask, maskStep,
                       roi, positive, s, kInteger, scaleFactor));
  const int32_t L = load<int32_t>(s, off::kCount);
  const uint8_t* records = load<const uint8_t*>(s, off::kRecords);
  int32_t* work = load<int32_t*>(s, off::kWork);
  if (!mixed && work == nullptr) return StatusNullPointer;
  // A state with classifiers is read only where an Init laid it out; a plain
  // form writes its work area, which no state without classifiers has.
  if (L >= 1) OXV_CHECK(checkStateLayout(s, !mixed));
  else if (!mixed) return StatusBadArgument;
  if (!mixed) OXV_CHECK(checkPlainCorners(records, L));
  // The mask is written while the images and the normalisation plane are
  // read: they may not share bytes.
  const CornerRange all = cornerRange(records, L, mixed ? 0 : -1);
  bool meets = maskMeetsImage(mask, maskStep, src, srcStep, roi, all, 0);
  if (mixed) meets |= maskMeetsImage(mask, maskStep, tilted, tiltedStep, roi, cornerRange(records, L, 1), 1);
  meets |= integral::extentsOverlap(norm, normStep, roi.height, 4 * int64_t{roi.width}, mask,
                                    maskStep, roi.height, roi.width);
  if (meets) return StatusInPlaceNotSupported;

  const int64_t srcStride = srcStep / 4, tiltedStride = tiltedStep / 4;
  if (!mixed)
    OXV_CHECK(fillOffsets(records, L, srcStride, work, std::is_same_v<Elem, float> && !kInteger));

  const int32_t before = *positive;
  int32_t count = 0;
  // The 32f plain evaluation by the hint: every pixel of a row when many
  // survived the stage before, else groups of four or sixteen columns that
  // hold a selected pixel (the same stage sums in every form).
  const int32_t area = static_cast<int32_t>(static_cast<uint32_t>(roi.width) *
                                            static_cast<uint32_t>(roi.height));
  const int64_t group = before >= (area >> 2) ? 0 : before >= (area >> 3) ? 4 : 16;
  for (int64_t y = 0; y < roi.height; ++y) {
    const Elem* row = rowAt(src, srcStep, y);
    const Norm* nuRow = rowAt(norm, normStep, y);
    uint8_t* m = rowAt(mask, maskStep, y);
    if constexpr (std::is_same_v<Elem, float> && !kInteger) {
      if (!mixed) {
        count += stageRow32f(records, L, work, row, nuRow, m, roi.width, threshold, group);
        continue;
      }
    }
    for (int64_t x = 0; x < roi.width; ++x) {
      if (m[x] == 0) continue;
      Thr stage;
      if (mixed)
        stage = mixedStage<Elem, Thr>(records, L, row + x, srcStride,
                                      rowAt(tilted, tiltedStep, y) + x, tiltedStride,
                                      static_cast<Thr>(nuRow[x]), scaleFactor);
      else if constexpr (kInteger)
        stage = plainStage32s(records, L, work, row + x, nuRow[x], scaleFactor);
      else
        stage = plainStageFloat<Elem>(records, L, work, row + x, nuRow[x]);
      if (rejected(stage, threshold))
        m[x] = 0;
      else
        ++count;
    }
  }
  *positive = count;
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::haar

using namespace oxv::haar;

// (suffix, integral element, normalisation and threshold type, scale argument)
#define OXV_HAAR_APPLY_VARIANTS(X)          \
  X(32f_C1R, float, float, )                \
  X(32s32f_C1R, int32_t, float, )           \
  X(32s_C1RSfs, int32_t, int32_t, OXV_HAAR_SCALE_ARG)

#define OXV_HAAR_SCALE_ARG , int32_t scaleFactor
#define OXV_HAAR_SCALE_32f_C1R 0
#define OXV_HAAR_SCALE_32s32f_C1R 0
#define OXV_HAAR_SCALE_32s_C1RSfs scaleFactor

#define OXV_HAAR_APPLY_EXPORTS(sfx, Elem, Norm, scaleArg)                                         \
  extern "C" OXV_API StatusCode oxviApplyHaarClassifier_##sfx(                                    \
      const Elem* pSrc, int32_t srcStep, const Norm* pNorm, int32_t normStep, uint8_t* pMask,    \
      int32_t maskStep, ImageSize roiSize, int32_t* pPositive, Norm threshold,                    \
      HaarClassifierState* pState scaleArg) {                                                     \
    return applyStage<Elem, Norm, Norm>(pSrc, srcStep, nullptr, 0, false, pNorm, normStep, pMask, \
                                        maskStep, roiSize, pPositive, threshold,                  \
                                        reinterpret_cast<const uint8_t*>(pState),                 \
                                        OXV_HAAR_SCALE_##sfx);                                    \
  }                                                                                               \
  extern "C" OXV_API StatusCode oxviApplyMixedHaarClassifier_##sfx(                               \
      const Elem* pSrc, int32_t srcStep, const Elem* pTilted, int32_t tiltedStep,                \
      const Norm* pNorm, int32_t normStep, uint8_t* pMask, int32_t maskStep, ImageSize roiSize,   \
      int32_t* pPositive, Norm threshold, const HaarClassifierState* pState scaleArg) {           \
    return applyStage<Elem, Norm, Norm>(pSrc, srcStep, pTilted, tiltedStep, true, pNorm,         \
                                        normStep, pMask, maskStep, roiSize, pPositive, threshold, \
                                        reinterpret_cast<const uint8_t*>(pState),                 \
                                        OXV_HAAR_SCALE_##sfx);                                    \
  }

OXV_HAAR_APPLY_VARIANTS(OXV_HAAR_APPLY_EXPORTS)
