// Separable filter, integer path: the nine drivers (8u, 8u16s and 16s images
// of one, three and four channels).  One template; the variants differ in
// their row pass (source type and channel count), their column pass
// (destination type) and the form of the border value.
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "filter/separable/separable_core.h"
#include "filter/separable/separable_driver.h"
#include "filter/separable/separable_kernels.h"

namespace oxv::separable {
namespace {

template <typename Src, int CH>
using RowPassFn = StatusCode (*)(const Src*, int64_t, float**, const ImageSizeL*, const int16_t*,
                                 int32_t, int32_t, BorderArg<Src, CH>, int32_t, uint8_t*, bool);
template <typename Dst>
using ColumnPassFn = StatusCode (*)(float* const*, Dst*, ImageSizeL, const int16_t*, int32_t,
                                    int32_t, int32_t, bool, float);

template <typename Src, int CH>
const Src* borderValues(const BorderArg<Src, CH>& value) {
  if constexpr (CH == 1)
    return &value;
  else
    return value;
}

// The constant row of the integer path: S, the f32 sum of the row
// coefficients taken in order, times the border value, divided by the
// divisor (one channel) or times its f32 reciprocal (three and four).
template <typename Src, int CH>
void constantValues(const FilterSeparableSpec& spec, const Src* border, float* values) {
  float sum = 0.0f;
  for (int32_t k = 0; k < spec.kernelWidth; ++k)
    sum += static_cast<float>(loadCoef16s(spec.pRowKernel16s, k));
  const float d = static_cast<float>(spec.divisor);
  if constexpr (CH == 1) {
    values[0] = (sum * static_cast<float>(border[0])) / d;
  } else {
    const float inv = 1.0f / d;
    for (int c = 0; c < CH; ++c) values[c] = (sum * static_cast<float>(border[c])) * inv;
  }
}

// One-channel 8u images from this many pixels on request each next source row
// ahead of its use (below it the rows are still in the caches).
inline constexpr int64_t kAheadPixels = int64_t{4} << 20;

template <typename Src, typename Dst, int CH, RowPassFn<Src, CH> RowPass,
          ColumnPassFn<Dst> ColumnPass>
StatusCode integerDriver(const Src* pSrc, int64_t srcStep, Dst* pDst, int64_t dstStep,
                         const ImageSizeL* roiSize, BorderType borderType,
                         BorderArg<Src, CH> borderValue, const FilterSeparableSpec* pSpec,
                         uint8_t* pBuffer) {
  const FilterSeparableSpec spec = readSpec(pSpec);
  const int64_t width = roiSize->width, height = roiSize->height;
  const int32_t kw = spec.kernelWidth, kh = spec.kernelHeight;
  // The buffer holds at least what the size query reports for this call.
  const RingLayout ring =
      layoutAlignedRing(pBuffer, separableBufferBytes(width, kw, kh, CH, 2), width, kw, kh, CH,
                        rowScratchBytes(kw));
  const bool vector = simd::enabled();

  // Every ring value is at most the largest pixel times the sum of the row
  // coefficients' magnitudes over the divisor (1% covers the roundings).
  double coefSum = 0.0;
  for (int32_t k = 0; k < kw; ++k) coefSum += std::abs(int32_t(loadCoef16s(spec.pRowKernel16s, k)));
  const float ringBound = static_cast<float>(double(kPixelMagnitude<Src>) * coefSum * 1.01 /
                                             std::abs(double(spec.divisor)));

  float values[CH] = {};
  if ((borderType & kBorderKindMask) == BorderConst)
    constantValues<Src, CH>(spec, borderValues<Src, CH>(borderValue), values);

  auto constantRow = [&](float* slot, int64_t elements) {
    fillConstantRow(slot, elements, values, CH);
  };

  // One-channel 8u rows on the vector kernels: the row constants, the border
  // pixels' sources and the column weights are resolved once per call.
  if constexpr (std::is_same_v<Src, uint8_t> && CH == 1) {
    if (vector && width >= kVectorMinElements && kh <= ColumnWindow::kMaxTaps) {
      const WidenedRows8u rows(width, spec.pRowKernel16s, kw, borderType, borderValue,
                               spec.divisor, ring.scratch, vector);
      if (rows.applies()) {
        ColumnWindow win;
        columnWeights(spec.pColumnKernel16s, kh, spec.divisor, ringBound, win);
        // In images too large for the caches, each row requests the next
        // image row's lines as it goes.
        const bool ahead = width * height >= kAheadPixels;
        auto preparedRows = [&](int64_t firstRow, int32_t firstSlot, int64_t count) {
          for (int64_t i = 0; i < count; ++i) {
            const int64_t y = firstRow + i;
            const uint8_t* next =
                ahead && y + 1 >= 0 && y + 1 < height ? rowAt(pSrc, srcStep, y + 1) : nullptr;
            rows.run(rowAt(pSrc, srcStep, y), ring.rows[firstSlot + i], next);
          }
        };
        auto preparedColumn = [&](int64_t dstRow, int32_t ringStart) {
          columnRows(ring.rows, ringStart, win);
          if constexpr (sizeof(Dst) == 1)
            columnVector8u(win, width, rowAt(pDst, dstStep, dstRow));
          else
            columnVector16s(win, width, rowAt(pDst, dstStep, dstRow));
        };
        return walkRing(ring, height, borderType, preparedRows, preparedColumn, constantRow);
      }
    }
  }

  auto rowPass = [&](int64_t firstRow, int32_t firstSlot, int64_t count) {
    const ImageSizeL size{width, count};
    RowPass(rowAt(pSrc, srcStep, firstRow), srcStep, ring.rows + firstSlot, &size,
            spec.pRowKernel16s, kw, borderType, borderValue, spec.divisor, ring.scratch, vector);
  };
  auto columnPass = [&](int64_t dstRow, int32_t ringStart) {
    ColumnPass(ring.rows, rowAt(pDst, dstStep, dstRow), ImageSizeL{width * CH, kh},
               spec.pColumnKernel16s, kh, spec.divisor, ringStart, vector, ringBound);
  };
  return walkRing(ring, height, borderType, rowPass, columnPass, constantRow);
}

}  // namespace

#define OXV_SEPARABLE_INTEGER_DRIVER(types, ch, Src, Dst, nch, rowPass, columnPass)            \
  StatusCode separableDriver_##types##_##ch##R(                                                \
      const Src* pSrc, int64_t srcStep, Dst* pDst, int64_t dstStep, const ImageSizeL* roiSize, \
      BorderType borderType, BorderArg<Src, nch> borderValue, const FilterSeparableSpec* pSpec, \
      uint8_t* pBuffer) {                                                                      \
    return integerDriver<Src, Dst, nch, &rowPass, &columnPass>(                                \
        pSrc, srcStep, pDst, dstStep, roiSize, borderType, borderValue, pSpec, pBuffer);       \
  }

OXV_SEPARABLE_INTEGER_DRIVER(16s, C1, int16_t, int16_t, 1, separableRowPass_16s_C1,
                             separableColumnPass_16s)
OXV_SEPARABLE_INTEGER_DRIVER(16s, C3, int16_t, int16_t, 3, separableRowPass_16s_C3,
                             separableColumnPass_16s)
OXV_SEPARABLE_INTEGER_DRIVER(16s, C4, int16_t, int16_t, 4, separableRowPass_16s_C4,
                             separableColumnPass_16s)
OXV_SEPARABLE_INTEGER_DRIVER(8u16s, C1, uint8_t, int16_t, 1, separableRowPass_8u_C1,
                             separableColumnPass_16s)
OXV_SEPARABLE_INTEGER_DRIVER(8u16s, C3, uint8_t, int16_t, 3, separableRowPass_8u_C3,
                             separableColumnPass_16s)
OXV_SEPARABLE_INTEGER_DRIVER(8u16s, C4, uint8_t, int16_t, 4, separableRowPass_8u_C4,
                             separableColumnPass_16s)
OXV_SEPARABLE_INTEGER_DRIVER(8u, C1, uint8_t, uint8_t, 1, separableRowPass_8u_C1,
                             separableColumnPass_8u)
OXV_SEPARABLE_INTEGER_DRIVER(8u, C3, uint8_t, uint8_t, 3, separableRowPass_8u_C3,
                             separableColumnPass_8u)
OXV_SEPARABLE_INTEGER_DRIVER(8u, C4, uint8_t, uint8_t, 4, separableRowPass_8u_C4,
                             separableColumnPass_8u)

}  // namespace oxv::separable
