// Rectangle standard deviations over integral images: checks, the per-pixel
// formulas of the three element-type forms for upright and tilted
// rectangles, and the exported functions.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "frame/check.h"
#include "frame/extent.h"
#include "integral/integral_planes.h"
#include "integral/integral_core.h"

namespace oxv::integral {
namespace {

// Entry (r, c) of a plane, c possibly negative.
template <typename T>
const T* entry(const T* base, int64_t step, int64_t r, int64_t c) {
  return rowAt(base, step, r) + c;
}

}  // namespace

StatusCode rectStdDevChecks(const RectStdDevCall& c, int64_t srcElementBytes,
                            int64_t sqrElementBytes) {
  OXV_CHECK(check::notNull(c.src, c.dst, c.sqr));
  const int64_t w = c.roi.width, h = c.roi.height;
  OXV_CHECK(check::size(w, h));
  const ImageRect& r = c.rect;
  // Entries of each integral row the last pixel reaches.
  const int64_t n = c.tilted ? int64_t{r.x} + r.y + r.width + r.height + w - 1
                             : int64_t{r.x} + w + r.width;
  OXV_CHECK(check::stepCovers(c.srcStep, n, 4));
  OXV_CHECK(check::stepCovers(c.dstStep, w, 4));
  OXV_CHECK(check::stepCovers(c.sqrStep, n, sqrElementBytes));
  OXV_CHECK(check::stepAligned(c.srcStep, 4));
  OXV_CHECK(check::stepAligned(c.dstStep, 4));
  OXV_CHECK(check::stepAligned(c.sqrStep, sqrElementBytes));
  if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1) return StatusSizeError;
  // The integral entries read, and the destination written, must not meet.
  const int64_t rows = c.tilted ? int64_t{r.x} + r.y + r.width + r.height + h
                                : int64_t{r.y} + r.height + h;
  const int64_t firstCol = c.tilted ? int64_t{r.x} - r.y - r.height : int64_t{r.x};
  const int64_t lastCol = c.tilted ? int64_t{r.x} - r.y + r.width + w - 1 : n;
  // Integral entries that 64-bit offsets from their pointers cannot reach
  // belong to no plane (-232).
  RowSpan span;
  OXV_CHECK(check::planeSpan(c.src, c.srcStep, 0, rows - 1, 0, 4, -firstCol, lastCol + 1, &span));
  OXV_CHECK(check::planeSpan(c.sqr, c.sqrStep, 0, rows - 1, 0, sqrElementBytes, -firstCol, lastCol + 1,
                             &span));
  const auto* dst = static_cast<const uint8_t*>(c.dst);
  const auto readsOf = [&](const void* base, int64_t step, int64_t e) {
    const uint8_t* first = static_cast<const uint8_t*>(base) + firstCol * e;
    return extentsOverlap(first, step, rows, (lastCol - firstCol + 1) * e, dst, c.dstStep, h, 4 * w);
  };
  (void)srcElementBytes;
  if (readsOf(c.src, c.srcStep, 4) || readsOf(c.sqr, c.sqrStep, sqrElementBytes))
    return StatusInPlaceNotSupported;
  return StatusNoError;
}

namespace plain {

// One row of destination pixels; a, b, c, d the corner offsets in entries.
template <typename Src, typename Sqr, typename Dst>
void rectStdDevRow(const RectStdDevRow<Src, Sqr>& row, Dst* out, int64_t n,
                   const RectStdDevConstants& k) {
  for (int64_t j = 0; j < n; ++j) {
    const Src a = row.s[0][j], b = row.s[1][j], c = row.s[2][j], d = row.s[3][j];
    const Sqr qa = row.q[0][j], qb = row.q[1][j], qc = row.q[2][j], qd = row.q[3][j];
    out[j] = rectStdDevPixel<Dst>(a, b, c, d, qa, qb, qc, qd, k, row.tilted);
  }
}

}  // namespace plain

template <typename Src, typename Sqr, typename Dst>
StatusCode rectStdDev(const RectStdDevCall& c) {
  OXV_CHECK(rectStdDevChecks(c, sizeof(Src), sizeof(Sqr)));
  const ImageRect& r = c.rect;
  const int64_t area = (c.tilted ? 2 : 1) * int64_t{r.width} * r.height;
  const RectStdDevConstants k = rectStdDevConstants(area, c.scaleFactor);
  // Corner positions (row, column) relative to the destination pixel.
  int64_t cr[4], cc[4];
  if (!c.tilted) {
    cr[0] = r.y, cc[0] = r.x;
    cr[1] = r.y, cc[1] = int64_t{r.x} + r.width;
    cr[2] = int64_t{r.y} + r.height, cc[2] = r.x;
    cr[3] = int64_t{r.y} + r.height, cc[3] = int64_t{r.x} + r.width;
  } else {
    const int64_t x = r.x, y = r.y, w = r.width, h = r.height;
    cr[0] = x + y, cc[0] = x - y;
    cr[1] = x + y + w, cc[1] = x - y + w;
    cr[2] = x + y + h, cc[2] = x - y - h;
    cr[3] = x + y + w + h, cc[3] = x - y + w - h;
  }
  const auto* src = static_cast<const Src*>(c.src);
  const auto* sqr = static_cast<const Sqr*>(c.sqr);
  auto* dst = static_cast<Dst*>(c.dst);
  const auto kernel = rectStdDevRowKernel<Src, Sqr, Dst>();
  for (int64_t i = 0; i < c.roi.height; ++i) {
    RectStdDevRow<Src, Sqr> row;
    row.tilted = c.tilted;
    for (int k4 = 0; k4 < 4; ++k4) {
      row.s[k4] = entry(src, c.srcStep, i + cr[k4], cc[k4]);
      row.q[k4] = entry(sqr, c.sqrStep, i + cr[k4], cc[k4]);
    }
    kernel(row, rowAt(dst, c.dstStep, i), c.roi.width, k);
  }
  return StatusNoError;
}

// The power of two 1 << |scaleFactor| formed as a 32-bit integer, the shift
// count taken modulo 32 (so 1 << 31 is -2^31), then converted to float: its
// reciprocal for scaleFactor >= 0, itself below.  Exactly 2^-scaleFactor from
// -30 to 30.  The count is formed in unsigned arithmetic, so INT32_MIN (whose
// magnitude is a multiple of 32) gives the power 1.
float rectStdDevScale(int32_t scaleFactor) {
  const uint32_t u = static_cast<uint32_t>(scaleFactor);
  const uint32_t count = (scaleFactor >= 0 ? u : 0u - u) & 31;
  const float power = count == 31 ? -2147483648.0f : static_cast<float>(uint32_t{1} << count);
  return scaleFactor >= 0 ? 1.0f / power : power;
}

RectStdDevConstants rectStdDevConstants(int64_t area, int32_t scaleFactor) {
  RectStdDevConstants k;
  k.inv = 1.0 / static_cast<double>(area);
  k.invF = 1.0f / static_cast<float>(area);
  k.scale = rectStdDevScale(scaleFactor);
  return k;
}

template <typename Src, typename Sqr, typename Dst>
RectStdDevRowFn<Src, Sqr, Dst> plainRectStdDevRow() {
  return plain::rectStdDevRow<Src, Sqr, Dst>;
}

template RectStdDevRowFn<float, double, float> plainRectStdDevRow<float, double, float>();
template RectStdDevRowFn<int32_t, double, float> plainRectStdDevRow<int32_t, double, float>();
template RectStdDevRowFn<int32_t, int32_t, int32_t> plainRectStdDevRow<int32_t, int32_t, int32_t>();

}  // namespace oxv::integral

using namespace oxv::integral;

// (name suffix, integral type, squared-integral type, result type, scale argument)
#define OXV_RECT_STDDEV_VARIANTS(X)          \
  X(32f_C1R, float, double, float, )         \
  X(32s32f_C1R, int32_t, double, float, )    \
  X(32s_C1RSfs, int32_t, int32_t, int32_t, OXV_SCALE_ARG)

#define OXV_SCALE_ARG , int32_t scaleFactor
#define OXV_RECT_STDDEV_EXPORT(sfx, Src, Sqr, Dst, scaleArg)                                      \
  extern "C" OXV_API StatusCode oxviRectStdDev_##sfx(                                             \
      const Src* pSrc, int32_t srcStep, const Sqr* pSqr, int32_t sqrStep, Dst* pDst,             \
      int32_t dstStep, ImageSize roiSize, ImageRect rect scaleArg) {                              \
    return rectStdDev<Src, Sqr, Dst>({pSrc, srcStep, pSqr, sqrStep, pDst, dstStep, roiSize, rect, \
                                      OXV_SCALE_VALUE_##sfx, false});                             \
  }                                                                                               \
  extern "C" OXV_API StatusCode oxviTiltedRectStdDev_##sfx(                                       \
      const Src* pSrc, int32_t srcStep, const Sqr* pSqr, int32_t sqrStep, Dst* pDst,             \
      int32_t dstStep, ImageSize roiSize, ImageRect rect scaleArg) {                              \
    return rectStdDev<Src, Sqr, Dst>({pSrc, srcStep, pSqr, sqrStep, pDst, dstStep, roiSize, rect, \
                                      OXV_SCALE_VALUE_##sfx, true});                              \
  }
#define OXV_SCALE_VALUE_32f_C1R 0
#define OXV_SCALE_VALUE_32s32f_C1R 0
#define OXV_SCALE_VALUE_32s_C1RSfs scaleFactor

OXV_RECT_STDDEV_VARIANTS(OXV_RECT_STDDEV_EXPORT)
