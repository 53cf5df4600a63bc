// Morphological reconstruction exports: the work-buffer size query and the
// run functions, generated from one table of element types.
#include <cstdint>

#include "frame/check.h"
#include "frame/datatype.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/vector.h"
#include "morphology/reconstruct.h"

namespace oxv::reconstruct {
namespace {

StatusCode bufferSize(ImageSize roi, int32_t dataType, int32_t numChannels, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roi.width, roi.height));
  const int64_t bytes = workBufferBytes(dataType, roi.width, roi.height);
  if (bytes < 0) return StatusDataTypeError;
  if (numChannels != 1) return StatusChannelsNotSupported;
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

// Checks in order: pointers (-8), width then height (-6), the limit's step
// then the marker's against the row (-16), either step against the element
// (-108, not 8u), the norm (-5), planes 64-bit offsets cannot reach (-232),
// then a limit plane or work buffer sharing a byte with the marker plane, or
// a work buffer sharing one with the limit plane (-9998): the passes read
// the limit and their scratch rows after writing the marker.
template <class T>
StatusCode checkRun(const T* pLim, int32_t limStep, const T* pMarker, int32_t markerStep,
                    ImageSize roi, const uint8_t* pBuffer, int32_t norm) {
  OXV_CHECK(check::notNull(pLim, pMarker, pBuffer));
  const int64_t w = roi.width, h = roi.height;
  OXV_CHECK(check::size(w, h));
  OXV_CHECK(check::stepCovers(limStep, w, sizeof(T)));
  OXV_CHECK(check::stepCovers(markerStep, w, sizeof(T)));
  OXV_CHECK(check::stepAligned(limStep, sizeof(T)));
  OXV_CHECK(check::stepAligned(markerStep, sizeof(T)));
  if (static_cast<uint32_t>(norm) > 1u) return StatusBadArgument;
  RowSpan limit, marker;
  OXV_CHECK(check::planeSpan(pLim, limStep, 0, h - 1, w, sizeof(T), 0, 0, &limit));
  OXV_CHECK(check::planeSpan(pMarker, markerStep, 0, h - 1, w, sizeof(T), 0, 0, &marker));
  // The work buffer's extent: its layout for this size from pBuffer on.
  const WorkLayout layout =
      layoutWorkBuffer(const_cast<uint8_t*>(pBuffer), w * static_cast<int64_t>(sizeof(T)), h);
  const int64_t used = layout.end - pBuffer;
  RowSpan buffer;
  OXV_CHECK(check::planeSpan(pBuffer, used, 0, 0, used, 1, 0, 0, &buffer));
  if (rowSpansOverlap(limit, marker) || rowSpansOverlap(buffer, marker) ||
      rowSpansOverlap(buffer, limit))
    return StatusInPlaceNotSupported;
  return StatusNoError;
}

template <class T, class Op>
StatusCode run(const T* pLim, int32_t limStep, T* pMarker, int32_t markerStep, ImageSize roi,
               uint8_t* pBuffer, int32_t norm) {
  OXV_CHECK(checkRun(pLim, limStep, pMarker, markerStep, roi, pBuffer, norm));
  runSchedule(pLim, limStep / static_cast<int32_t>(sizeof(T)), pMarker,
              markerStep / static_cast<int32_t>(sizeof(T)), roi.width, roi.height, pBuffer,
              Op::kErode, norm == NormKindInf);
  return StatusNoError;
}

}  // namespace

template <class T>
int32_t runSchedule(const T* pLim, int32_t le, T* pMarker, int32_t me, int32_t w, int32_t h,
                    uint8_t* pBuffer, bool erode, bool eightConnected) {
  const WorkLayout buf = layoutWorkBuffer(pBuffer, int64_t{w} * sizeof(T), h);
  T* row[4];
  for (int i = 0; i < 4; ++i) row[i] = reinterpret_cast<T*>(buf.row[i]);
  const PassKernels<T>& k = passKernels(static_cast<T*>(nullptr), erode, eightConnected);
  setVector_8u(1, buf.flags, h);
  // Rows h - 2 and h - 1 of each plane, addressed in 64 bits.
  const int64_t last = int64_t{h} - 1;
  const T* limLast = pLim + last * le;
  T* markerLast = pMarker + last * me;
  k.firstForward(pLim, le, pMarker, me, w, 0, h, 1, row[0]);
  if (h > 1) k.firstBackward(limLast - le, le, markerLast - me, me, w, h - 2, -1, 0, row[1]);
  int32_t passes = 2;
  int32_t p = 2;
  for (;;) {
    const int32_t a = k.iterForward(pLim, le, pMarker, me, w, 0, h, p, buf.flags, row[0], row[2]);
    ++passes;
    if (a == 0) return passes;
    const int32_t b =
        k.iterBackward(limLast, le, markerLast, me, w, h - 1, -1, p, buf.flags, row[0], row[3]);
    ++passes;
    // Every p below 0 runs the same passes: p stops at -2 rather than wrap.
    if (static_cast<double>(b) > static_cast<double>(a) * 0.9 && p > -2) p -= 2;
    if (b == 0) return passes;
  }
}

template int32_t runSchedule(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t,
                             uint8_t*, bool, bool);
template int32_t runSchedule(const uint16_t*, int32_t, uint16_t*, int32_t, int32_t, int32_t,
                             uint8_t*, bool, bool);
template int32_t runSchedule(const float*, int32_t, float*, int32_t, int32_t, int32_t, uint8_t*,
                             bool, bool);
template int32_t runSchedule(const double*, int32_t, double*, int32_t, int32_t, int32_t, uint8_t*,
                             bool, bool);

}  // namespace oxv::reconstruct

using oxv::reconstruct::DilateOp;
using oxv::reconstruct::ErodeOp;

extern "C" {

OXV_API StatusCode oxviMorphReconstructGetBufferSize(ImageSize roiSize, int32_t dataType,
                                                     int32_t numChannels, int32_t* pBufferSize) {
  return oxv::reconstruct::bufferSize(roiSize, dataType, numChannels, pBufferSize);
}

// (suffix, element type): one row per element type.
#define OXV_RECONSTRUCT_VARIANTS(X) \
  X(8u, uint8_t)                    \
  X(16u, uint16_t)                  \
  X(32f, float)                     \
  X(64f, double)

#define OXV_RECONSTRUCT_EXPORT(name, Op, sfx, T)                                             \
  OXV_API StatusCode oxviMorphReconstruct##name##_##sfx##_C1IR(                               \
      const T* pSrc, int32_t srcStep, T* pSrcDst, int32_t srcDstStep, ImageSize roiSize,     \
      uint8_t* pBuffer, NormKind norm) {                                                       \
    return oxv::reconstruct::run<T, Op>(pSrc, srcStep, pSrcDst, srcDstStep, roiSize, pBuffer, \
                                        norm);                                                \
  }
#define OXV_RECONSTRUCT_EXPORTS(sfx, T)            \
  OXV_RECONSTRUCT_EXPORT(Dilate, DilateOp, sfx, T) \
  OXV_RECONSTRUCT_EXPORT(Erode, ErodeOp, sfx, T)

OXV_RECONSTRUCT_VARIANTS(OXV_RECONSTRUCT_EXPORTS)

}  // extern "C"
