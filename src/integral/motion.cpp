// Motion history update: checks, the region driver and the exported
// functions for 8u, 16u and 32f silhouettes.
#include "integral/motion.h"

#include <cstdint>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "integral/integral_core.h"
#include "oxvcv.h"

namespace oxv::integral {
namespace {

// Updates a motion history plane in place from a silhouette plane of the same size. Arguments and
// plane extents are examined first, and no history is written before the row loop at the end. That
// loop hands one row pair at a time to a kernel, vector or plain, that applies the per-pixel rule.
// The exported functions only forward to this template, one per silhouette type.
template <typename S>
StatusCode updateMotionHistory(const S* silhouette, int32_t silhStep, float* history,
                               int32_t historyStep, ImageSize roi, float timestamp,
                               float duration) {
  OXV_CHECK(check::notNull(silhouette, history));
  const int64_t w = roi.width, h = roi.height;
  OXV_CHECK(check::size(w, h));
  OXV_CHECK(check::stepCovers(silhStep, w, sizeof(S)));
  OXV_CHECK(check::stepCovers(historyStep, w, 4));
  OXV_CHECK(check::stepAligned(silhStep, sizeof(S)));
  OXV_CHECK(check::stepAligned(historyStep, 4));
  // Ordered: -0.0 and NaN pass.
  if (duration < 0.0f) return StatusOutOfRange;
  RowSpan read, written;
  OXV_CHECK(check::planeSpan(silhouette, silhStep, 0, h - 1, w, sizeof(S), 0, 0, &read));
  OXV_CHECK(check::planeSpan(history, historyStep, 0, h - 1, w, 4, 0, 0, &written));
  // A float silhouette may be the history plane itself; nothing else shared.
  const bool samePixels = sizeof(S) == 4 && static_cast<const void*>(silhouette) == history &&
                          (silhStep == historyStep || h == 1);
  // Sharing the exact plane works because a pixel's silhouette and history are both read before
  // that position is stored. With a shifted overlap, a store could change silhouette pixels not
  // yet read.
  if (!samePixels && rowSpansOverlap(read, written)) return StatusInPlaceNotSupported;
  // With timestamp 10 and duration 3 the threshold is 7: an unset pixel holding 6.5 becomes 0,
  // while one holding 7 stays, as the compare is strict.
  const float threshold = timestamp - duration;
  // Chosen once per call; the plain row is the fallback when there is no vector table.
  const MotionRowFn<S> row = pixelRowKernel<S>(&PixelRowVectors::motion, plainMotionHistoryRow<S>);
  for (int64_t y = 0; y < h; ++y)
    row(rowAt(silhouette, silhStep, y), rowAt(history, historyStep, y), w, timestamp, threshold);
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::integral

using namespace oxv::integral;

// (name suffix, silhouette type)
#define OXV_MOTION_VARIANTS(X) \
  X(8u32f_C1IR, uint8_t)       \
  X(16u32f_C1IR, uint16_t)     \
  X(32f_C1IR, float)

#define OXV_MOTION_EXPORT(sfx, S)                                                             \
  extern "C" OXV_API StatusCode oxviUpdateMotionHistory_##sfx(                                \
      const S* pSilhouette, int32_t silhStep, float* pMHI, int32_t mhiStep, ImageSize roiSize, \
      float timestamp, float mhiDuration) {                                                   \
    return updateMotionHistory<S>(pSilhouette, silhStep, pMHI, mhiStep, roiSize, timestamp,   \
                                  mhiDuration);                                               \
  }
OXV_MOTION_VARIANTS(OXV_MOTION_EXPORT)
