// Line sampling: the oxviSampleLine exports.
//
// Checks in order: source, then destination null (-8); width, then height
// below 1 (-6); step below the row's bytes (-16); 16u and 32f steps of whole
// elements (-108); a negative coordinate of the start, then of the end
// point, start x >= width, start y >= height, end x >= width, end y >=
// height (-11); last, a destination sharing a byte with the rectangle the two
// points span (-9998).
//
// The walk (Bresenham): n steps along the major axis (x when |dx| > |dy|,
// else y), m = the minor extent, error e = n; per pixel: copy, e -= 2m, and
// where e < 0: e += 2n and one step along the minor axis; then one step along
// the major axis.  Pixel k thus lies at round(m * k / n) along the minor axis
// with exact halves toward the start.  The error term and the offsets are
// 64-bit, so a line of any length in any image is walked exactly.
#include <cstdlib>
#include <cstring>

#include "frame/check.h"
#include "frame/overlap.h"
#include "tracking/tracking_core.h"

using namespace oxv;

namespace {

template <typename T, int Channels>
StatusCode sampleLine(const T* pSrc, int32_t srcStep, ImageSize roi, T* pDst, ImagePoint start,
                      ImagePoint end) {
  OXV_CHECK(check::notNull(pSrc));
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(roi.width, roi.height));
  constexpr int64_t kPixelBytes = int64_t{sizeof(T)} * Channels;
  OXV_CHECK(check::stepCovers(srcStep, roi.width, kPixelBytes));
  OXV_CHECK(check::stepAligned(srcStep, sizeof(T)));
  if (start.x < 0 || start.y < 0) return StatusOutOfRange;
  if (end.x < 0 || end.y < 0) return StatusOutOfRange;
  if (start.x >= roi.width || start.y >= roi.height) return StatusOutOfRange;
  if (end.x >= roi.width || end.y >= roi.height) return StatusOutOfRange;
  const int64_t dx = int64_t{end.x} - start.x, dy = int64_t{end.y} - start.y;
  const int64_t a = dx < 0 ? -dx : dx, b = dy < 0 ? -dy : dy;
  // The rectangle the walk reads may not share a byte with the pixels written.
  const int64_t top = start.y < end.y ? start.y : end.y, left = start.x < end.x ? start.x : end.x;
  const RowSpan read{pSrc, srcStep, top, b + 1, left * kPixelBytes, (left + a + 1) * kPixelBytes};
  const RowSpan written{pDst, 0, 0, 1, 0, ((a > b ? a : b) + 1) * kPixelBytes};
  if (rowSpansOverlap(read, written)) return StatusInPlaceNotSupported;

  const int64_t stepX = dx < 0 ? -kPixelBytes : kPixelBytes;
  const int64_t stepY = dy < 0 ? -int64_t{srcStep} : int64_t{srcStep};
  const bool xMajor = a > b;
  const int64_t n = xMajor ? a : b, m = xMajor ? b : a;
  const int64_t major = xMajor ? stepX : stepY, minor = xMajor ? stepY : stepX;

  const uint8_t* base = reinterpret_cast<const uint8_t*>(pSrc);
  int64_t offset = int64_t{start.y} * srcStep + int64_t{start.x} * kPixelBytes;
  int64_t e = n;
  T* d = pDst;
  for (int64_t k = 0;; ++k) {
    std::memcpy(d, base + offset, kPixelBytes);
    d += Channels;
    if (k == n) break;
    e -= 2 * m;
    if (e < 0) {
      e += 2 * n;
      offset += minor;
    }
    offset += major;
  }
  return StatusNoError;
}

}  // namespace

#define OXV_SAMPLE_LINE_EXPORT(tn, cn, T, ch)                                                   \
  extern "C" OXV_API StatusCode oxviSampleLine_##tn##_##cn##R(const T* pSrc, int32_t srcStep,   \
                                                              ImageSize roiSize, T* pDst,       \
                                                              ImagePoint start, ImagePoint end) { \
    return sampleLine<T, ch>(pSrc, srcStep, roiSize, pDst, start, end);                         \
  }
OXV_TRACKING_PLANE_FORMS(OXV_SAMPLE_LINE_EXPORT)
