// Separable filter, integer path: the nine drivers (8u, 8u16s and 16s images
// of one, three and four channels).  One template; the variants differ in
// their row pass (source type and channel count), their column pass
// (destination type) and the form of the border value.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "filter/separable/separable_core.h"
#include "filter/separable/separable_driver.h"
#include "filter/separable/separable_kernels.h"
#include "frame/stream_destination.h"

namespace oxv::separable {
namespace {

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

// Whether the destination plane shares a byte with what the call reads.
template <typename Src, typename Dst>
bool planesMeet(const Src* pSrc, int64_t srcStep, const Dst* pDst, int64_t dstStep,
                const ImageSizeL& roi, int32_t borderType, int32_t kw, int32_t kh) {
  RowSpan read, written;
  if (separableReadSpan(pSrc, srcStep, roi, borderType, kw, kh, int64_t(sizeof(Src)), &read) !=
          StatusNoError ||
      check::planeSpan(pDst, dstStep, 0, Int128{roi.height} - 1, roi.width, int64_t(sizeof(Dst)),
                       0, 0, &written) != StatusNoError)
    return true;
  return rowSpansOverlap(read, written);
}

// Large destination planes that share no byte with what the call reads are
// written past the cache (frame/stream_destination.h), from a larger size
// than float planes: 8u planes of 3840x2160 (just below 8 MiB) measured
// slower streamed (a large last-level cache still holds them), 16s planes
// of that size (16 MB) faster.
inline constexpr int64_t kIntegerStreamPlaneBytes = int64_t{8} << 20;

template <typename Src, typename Dst, int CH>
bool streamsIntegerDestination(const Src* pSrc, int64_t srcStep, const Dst* pDst, int64_t dstStep,
                               const ImageSizeL& roi, int32_t borderType, int32_t kw,
                               int32_t kh) {
  RowSpan read;
  if (separableReadSpan(pSrc, srcStep, roi, borderType, kw, kh, CH * int64_t(sizeof(Src)),
                        &read) != StatusNoError)
    return false;
  return streamsDestination<Dst, CH>(read, pDst, dstStep, roi.width, roi.height,
                                     kIntegerStreamPlaneBytes);
}

// One-channel 8u images step two destination rows at once from rings of more
// than this many bytes and windows of this many rows.
inline constexpr int64_t kPairedRingBytes = int64_t{32} << 10;
inline constexpr int32_t kPairedMinRows = 5;

template <typename Src, typename Dst, int CH>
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
  const bool stream = vector && streamsIntegerDestination<Src, Dst, CH>(
                                    pSrc, srcStep, pDst, dstStep, *roiSize, borderType, kw, kh);

  // Every ring value is at most the largest pixel times the sum of the row
  // coefficients' magnitudes over the divisor (1% covers the roundings).
  double coefSum = 0.0;
  for (int32_t k = 0; k < kw; ++k) coefSum += std::abs(int32_t(loadCoef16s(spec.pRowKernel16s, k)));
  const float ringBound = static_cast<float>(double(kPixelMagnitude<Src>) * coefSum * 1.01 /
                                             std::abs(double(spec.divisor)));

  float values[CH] = {};
  if ((borderType & kBorderKindMask) == BorderConst)
    constantValues<Src, CH>(spec, pixelValues<Src, CH>(borderValue), values);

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
        win.stream = stream;
        // Each row requests the next image row's lines as it goes.
        auto preparedRows = [&](int64_t firstRow, int32_t firstSlot, int64_t count) {
          for (int64_t i = 0; i < count; ++i) {
            const int64_t y = firstRow + i;
            const uint8_t* next =
                y + 1 >= 0 && y + 1 < height ? rowAt(pSrc, srcStep, y + 1) : nullptr;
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
        // Two destination rows per step, with the row that enters for the
        // second one made a part at a time beside the ring: each ring row is
        // loaded once for both.  The part is written into the ring slot as
        // soon as the first row has read that slot, and the source row is
        // read a part at a time among the writes, so only where the
        // destination shares no byte with what the call reads.  It pays
        // where the window's loads come from beyond the first-level cache
        // (a ring of more than kPairedRingBytes) and are not too few to
        // matter (kPairedMinRows rows).
        const bool paired =
            kh >= kPairedMinRows && int64_t{kh} * ring.rowElements * 4 > kPairedRingBytes &&
            !planesMeet(pSrc, srcStep, pDst, dstStep, *roiSize, borderType, kw, kh);
        const int64_t part = rows.partOutputs();
        alignas(64) float entering[WidenedRows8u::kMaxPart];
        auto preparedPair = [&](int64_t dstRow, int32_t ringStart, int64_t y) {
          if (!paired) return false;
          const uint8_t* srcRow = rowAt(pSrc, srcStep, y);
          const uint8_t* next = y + 1 < height ? rowAt(pSrc, srcStep, y + 1) : nullptr;
          Dst* dst0 = rowAt(pDst, dstStep, dstRow);
          Dst* dst1 = rowAt(pDst, dstStep, dstRow + 1);
          columnRows(ring.rows, ringStart, win);
          rows.prepare(srcRow);
          for (int64_t x = 0; x < width; x += part) {
            const int64_t n = std::min(part, width - x);
            rows.runPart(srcRow, x, n, entering, next);
            columnPairVector(win, x, entering, n, dst0, dst1, ring.rows[ringStart]);
          }
          return true;
        };
        return walkRing(ring, height, borderType, preparedRows, preparedColumn, constantRow,
                        preparedPair);
      }
    }
  }

  // The rows request the image row after them as they go.
  auto rowPass = [&](int64_t firstRow, int32_t firstSlot, int64_t count) {
    const ImageSizeL size{width, count};
    const int64_t after = firstRow + count;
    const Src* ahead = after >= 0 && after < height ? rowAt(pSrc, srcStep, after) : nullptr;
    separableRowPass<Src, CH>(rowAt(pSrc, srcStep, firstRow), srcStep, ring.rows + firstSlot,
                              &size, spec.pRowKernel16s, kw, borderType,
                              pixelValues<Src, CH>(borderValue), spec.divisor, ring.scratch,
                              vector, ahead);
  };
  // On the vector kernels the column weights are resolved once per call
  // (the column pass's own weights and window, so the same values).
  const bool heldColumn = vector && width * CH >= kVectorMinElements && kh <= ColumnWindow::kMaxTaps;
  ColumnWindow held;
  if (heldColumn) {
    columnWeights(spec.pColumnKernel16s, kh, spec.divisor, ringBound, held);
    held.stream = stream;
  }
  auto columnPass = [&](int64_t dstRow, int32_t ringStart) {
    if (heldColumn) {
      columnRows(ring.rows, ringStart, held);
      if constexpr (sizeof(Dst) == 1)
        columnVector8u(held, width * CH, rowAt(pDst, dstStep, dstRow));
      else
        columnVector16s(held, width * CH, rowAt(pDst, dstStep, dstRow));
      return;
    }
    separableColumnPass<Dst>(ring.rows, rowAt(pDst, dstStep, dstRow), ImageSizeL{width * CH, kh},
                             spec.pColumnKernel16s, kh, spec.divisor, ringStart, vector, ringBound,
                             stream);
  };
  // One-channel 16s rows in pairwise integer sums: the row constants are
  // resolved once per call.
  if constexpr (std::is_same_v<Src, int16_t> && CH == 1) {
    const PreparedPairRows16s pairRows(spec.pRowKernel16s, kw, spec.divisor, ring.scratch, vector);
    if (pairRows.applies()) {
      auto preparedRows = [&](int64_t firstRow, int32_t firstSlot, int64_t count) {
        const int64_t after = firstRow + count;
        const Src* ahead = after >= 0 && after < height ? rowAt(pSrc, srcStep, after) : nullptr;
        pairRows.run(rowAt(pSrc, srcStep, firstRow), srcStep, ring.rows + firstSlot, width, count, borderType,
                     *pixelValues<Src, CH>(borderValue), ahead);
      };
      return walkRing(ring, height, borderType, preparedRows, columnPass, constantRow);
    }
  }
  return walkRing(ring, height, borderType, rowPass, columnPass, constantRow);
}

}  // namespace

#define OXV_SEPARABLE_INTEGER_DRIVER(types, ch, Src, Dst, nch, pair)                          \
  StatusCode separableDriver_##types##_##ch##R(                                                \
      const Src* pSrc, int64_t srcStep, Dst* pDst, int64_t dstStep, const ImageSizeL* roiSize, \
      BorderType borderType, BorderArg<Src, nch> borderValue, const FilterSeparableSpec* pSpec, \
      uint8_t* pBuffer) {                                                                      \
    return integerDriver<Src, Dst, nch>(pSrc, srcStep, pDst, dstStep, roiSize, borderType,     \
                                        borderValue, pSpec, pBuffer);                          \
  }
OXV_SEPARABLE_INTEGER_VARIANTS(OXV_SEPARABLE_INTEGER_DRIVER)
#undef OXV_SEPARABLE_INTEGER_DRIVER

}  // namespace oxv::separable
