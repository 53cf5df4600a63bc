// Segment boundaries: checks, the plain rows and the kernels' dispatch.
#include "segmentation/boundaries.h"

#include <cstdint>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/simd.h"

namespace oxv::boundaries {
namespace {

// Marks segment boundaries in place by overwriting pixels with border. Only neighbours above and
// to the left are examined, and these already hold their final values, so a pixel that became
// border no longer counts as different. With border 0, a top row 5 5 7 9 becomes 5 5 0 9: the 7
// differs from the 5, but the 9 then sees only a 0 to its left. Scan order is therefore part of
// the result.
template <int kNb, typename T>
void plainRows(T* base, int64_t pitch, int64_t w, T border, int64_t firstRow, int64_t endRow) {
  // The first row of a range still reads the row above it, so when a plane is split into ranges
  // they must run from top to bottom, one after the other.
  for (int64_t y = firstRow > 0 ? firstRow : 0; y < endRow; ++y) {
    T* row = base + y * pitch;
    const T* up = y > 0 ? row - pitch : nullptr;
    for (int64_t x = 0; x < w; ++x) {
      const T v = row[x];
      if (v == border) continue;
      const auto differs = [&](T n) { return n != border && n != v; };
      bool mark = false;
      if (up != nullptr) {
        // The column tests keep the diagonal reads inside the row above at x = 0 and x = w - 1.
        if (kNb == 8)
          mark = (x > 0 && differs(up[x - 1])) || differs(up[x]) ||
                 (x + 1 < w && differs(up[x + 1]));
        else
          mark = differs(up[x]);
      }
      if (!mark && x > 0 && differs(row[x - 1])) mark = true;
      if (mark) row[x] = border;
    }
  }
}

template <typename T>
StatusCode body(T* pMarker, int32_t markerStep, ImageSize roi, T borderVal, NormKind norm,
                void (*nb4)(T*, int32_t, int32_t, T, int32_t, int32_t),
                void (*nb8)(T*, int32_t, int32_t, T, int32_t, int32_t)) {
  OXV_CHECK(check::notNull(pMarker));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepCovers(markerStep, roi.width, sizeof(T)));
  OXV_CHECK(check::stepAligned(markerStep, sizeof(T)));
  // The unsigned cast turns negative values into large ones, so a single comparison rejects
  // everything except 0 and 1.
  if (static_cast<uint32_t>(norm) > 1u) return StatusBadArgument;
  // A plane whose last row would lie past the end of the address space.
  RowSpan span;
  OXV_CHECK(check::planeSpan(pMarker, markerStep, 0, roi.height - 1, roi.width, sizeof(T), 0, 0,
                             &span));
  // The kernels step in elements, not bytes: a 16u step of 640 becomes 320. A plane one pixel wide
  // has no diagonal neighbours, so the 4-neighbour kernel gives the 8-neighbour result there.
  const int32_t pitch = markerStep / static_cast<int32_t>(sizeof(T));
  (norm == NormKindL1 || roi.width == 1 ? nb4 : nb8)(pMarker, pitch, roi.width, borderVal, 0,
                                                     roi.height);
  return StatusNoError;
}

}  // namespace

// For each neighbourhood and element type this defines the plain row function and a dispatcher
// that asks simd::enabled() on every call. Both branches of the conditional need the same
// signature, so a change to the plain parameters must be made to the vector function too.
#define OXV_BOUNDARY_DEFINE_KERNELS(nb, tn, T)                                                   \
  void plainBoundRowsNb##nb##_##tn(T* pMarker, int64_t elementStep, int64_t width, T borderVal,  \
                                   int64_t firstRow, int64_t endRow) {                           \
    plainRows<nb, T>(pMarker, elementStep, width, borderVal, firstRow, endRow);                  \
  }                                                                                              \
  void boundSegmentsNb##nb##_##tn##_C1IR(T* pMarker, int32_t elementStep, int32_t width,         \
                                         T borderVal, int32_t firstRow, int32_t endRow) {        \
    (simd::enabled() ? vectorBoundRowsNb##nb##_##tn : plainBoundRowsNb##nb##_##tn)(              \
        pMarker, elementStep, width, borderVal, firstRow, endRow);                               \
  }
OXV_BOUNDARY_KERNELS(OXV_BOUNDARY_DEFINE_KERNELS)
#undef OXV_BOUNDARY_DEFINE_KERNELS

StatusCode boundSegments_8u_C1IR(uint8_t* pMarker, int32_t markerStep, ImageSize roi,
                                 uint8_t borderVal, NormKind norm) {
  return body<uint8_t>(pMarker, markerStep, roi, borderVal, norm, boundSegmentsNb4_8u_C1IR,
                       boundSegmentsNb8_8u_C1IR);
}

StatusCode boundSegments_16u_C1IR(uint16_t* pMarker, int32_t markerStep, ImageSize roi,
                                  uint16_t borderVal, NormKind norm) {
  return body<uint16_t>(pMarker, markerStep, roi, borderVal, norm, boundSegmentsNb4_16u_C1IR,
                        boundSegmentsNb8_16u_C1IR);
}

}  // namespace oxv::boundaries
