// Marker labelling: every 4- or 8-connected component of the nonzero pixels
// of a marker image gets its own label, in the order of the components'
// first pixels in a row-by-row scan, from minLabel up to maxLabel and then
// from minLabel again; zero pixels stay (or become) 0.
//
//   oxviLabelMarkers_8u_C1IR, _16u_C1IR   in place
//   oxviLabelMarkers_8u32s_C1R           8u markers to a separate 32s plane
//
// The work buffer (oxviLabelMarkersGetBufferSize, the plain flood fill's
// 6 * width * height + 32 bytes) holds run-length union-find labelling:
//
//   at pBuffer rounded up to 8:
//     row masks  one bit per pixel (nonzero), 64 pixels a word, for the row
//                and the row above (one row for a one-row image)
//     parents    one i32 per run of the image: a row never holds more than
//                ceil(w / 2) runs, so at most h * ceil(w / 2); the
//                union-find forest, then each run's label
//
// Room: with W = ceil(w / 64) and R = ceil(w / 2) <= (w + 1) / 2 the layout
// takes 16W + 4hR <= w / 4 + 16 + 2h(w + 1) bytes (8W + 4R for h = 1),
// within the 6wh + 25 left after the alignment for every w, h >= 1.
//
// The labelling (label_markers-inl.h), per row: the row's mask from vector
// compares; runs start where a set bit follows a clear one and are numbered
// in scan order.  Every pair of a run and a run of the row above that it
// meets is found once from the two masks (where their overlap begins, and
// for 8-connectivity where one starts just after the other ends) and the
// two are united, the union keeping the smaller root.  Run numbers grow in
// scan order, so a component's root is the run of its first pixel: one pass
// over the runs in number order gives the roots their labels in scan order
// and every other run its root's label.  A last pass forms the masks again
// and writes the labels run by run.  The outcome is the one of a flood fill
// per component started from the scan: same components, same label order.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::labels {

// One labelling after the checks: `width` x `height` pixels (the source
// elements S, 8u or 16u; nonzero = foreground) written as labels into the
// destination (same plane in place; 32s beside it), `conn` 4 or 8,
// minLabel <= maxLabel.  A separate destination has its background pixels
// written 0; in place they are 0 already and left alone.  The buffer has
// 6 * width * height + 32 bytes.  Returns the number of components.
struct LabelJob {
  const void* src;
  int64_t srcStep;
  void* dst;
  int64_t dstStep;
  int64_t width, height;
  int32_t minLabel, maxLabel;
  int conn;
  uint8_t* buffer;
};

// (name, source, destination) of the labelling engines.
#define OXV_LABEL_ENGINES(X)    \
  X(8u, uint8_t, uint8_t)       \
  X(16u, uint16_t, uint16_t)    \
  X(8u32s, uint8_t, int32_t)

// The plain engine (one pixel at a time: the reference and the fallback) and
// the vector one (the same runs from vector compares).
#define OXV_LABEL_DECLARE_ENGINES(tn, S, D)      \
  int64_t plainLabels_##tn(const LabelJob& job); \
  int64_t vectorLabels_##tn(const LabelJob& job);
OXV_LABEL_ENGINES(OXV_LABEL_DECLARE_ENGINES)
#undef OXV_LABEL_DECLARE_ENGINES

// The bodies of the exports.
StatusCode labelMarkersGetBufferSize(ImageSize roi, int32_t* pBufferSize);
StatusCode labelMarkers_8u_C1IR(uint8_t* pMarker, int32_t markerStep, ImageSize roi,
                                int32_t minLabel, int32_t maxLabel, NormKind norm,
                                int32_t* pNumber, uint8_t* pBuffer);
StatusCode labelMarkers_16u_C1IR(uint16_t* pMarker, int32_t markerStep, ImageSize roi,
                                 int32_t minLabel, int32_t maxLabel, NormKind norm,
                                 int32_t* pNumber, uint8_t* pBuffer);
StatusCode labelMarkers_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pDst,
                                  int32_t dstStep, ImageSize roi, int32_t minLabel,
                                  int32_t maxLabel, NormKind norm, int32_t* pNumber,
                                  uint8_t* pBuffer);

}  // namespace oxv::labels
