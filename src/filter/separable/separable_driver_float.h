// Separable filter, floating-point path: the driver template behind the six
// 16u and 32f drivers.  The ring walk (top fill, short regions, every border
// kind and in-memory flag, bottom phase) is the one every separable driver
// shares (separable_driver.h); this template supplies the 16u/32f row and
// column passes and the constant row of the float coefficients.
#pragma once
#include <cstdint>

#include "filter/separable/separable_core.h"
#include "filter/separable/separable_driver.h"
#include "filter/separable/separable_passes_float.h"
#include "frame/stream_destination.h"
#include "oxvcv.h"

namespace oxv::separable {

template <typename T>
using FloatColumnPassFn = StatusCode (*)(float** ppRingRows, T* pDstRow, int64_t dstStep,
                                         const ImageSizeL* pSize, const float* pColumnKernel,
                                         int32_t kernelHeight, int32_t ringStart,
                                         void* pEdgeScratch);

// The constant row under BorderConst: channel c holds S * v_c, S the float
// sum of the row coefficients taken one at a time in ascending order from
// +0, v_c the border value of channel c as a float (exact for 16u).
template <typename T, int CH>
void floatConstantValues(const FilterSeparableSpec& spec, BorderArg<T, CH> borderValue,
                         float* values) {
  float sum = 0.0f;
  for (int32_t k = 0; k < spec.kernelWidth; ++k) sum += loadCoef32f(spec.pRowKernel32f, k);
  for (int c = 0; c < CH; ++c) {
    T v;
    if constexpr (CH == 1)
      v = borderValue;
    else
      v = borderValue[c];
    values[c] = sum * static_cast<float>(v);
  }
}

// Large destinations that share no byte with the source bytes the driver
// reads are written by LargeColumnPass, where the variant has one
// (frame/stream_destination.h).  Those bytes are separableReadSpan's: the
// region, and the rows above and below it, the pixels before and after each
// row, only where that border lies in memory.
using oxv::streamsDestination;

template <typename T, int CH>
bool floatStreamsDestination(const T* pSrc, int64_t srcStep, const T* pDst, int64_t dstStep,
                             const ImageSizeL& roi, BorderType borderType, int32_t kw, int32_t kh) {
  RowSpan read;
  if (separableReadSpan(pSrc, srcStep, roi, borderType, kw, kh,
                        CH * static_cast<int64_t>(sizeof(T)), &read) != StatusNoError)
    return false;
  return streamsDestination<T, CH>(read, pDst, dstStep, roi.width, roi.height);
}

// RowPass is built once per call from (width, kernelWidth) and then filters
// `rows` source rows into ring slots per call (PlannedRowPass's interface).
template <typename T, int CH, FloatColumnPassFn<T> ColumnPass,
          FloatColumnPassFn<T> LargeColumnPass = nullptr, class RowPass = PlannedRowPass<T, CH>>
StatusCode floatDriver(const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep,
                       const ImageSizeL* roiSize, BorderType borderType,
                       BorderArg<T, CH> borderValue, const FilterSeparableSpec* pSpec,
                       uint8_t* pBuffer) {
  const FilterSeparableSpec spec = readSpec(pSpec);
  const int64_t width = roiSize->width, height = roiSize->height;
  const int32_t kw = spec.kernelWidth, kh = spec.kernelHeight;
  const RingLayout ring = layoutRingAlignedInSlots(pBuffer, width, kw, kh, CH);
  T* scratch = reinterpret_cast<T*>(ring.scratch);

  float values[CH] = {};
  if ((borderType & kBorderKindMask) == BorderConst)
    floatConstantValues<T, CH>(spec, borderValue, values);

  const T* pBorderValue;
  if constexpr (CH == 1)
    pBorderValue = &borderValue;
  else
    pBorderValue = borderValue;
  const RowPass planned(width, kw);
  // The row after a run is requested while the run ends, where it is an
  // image row (the next run reads it in the steady state).
  auto rowPass = [&](int64_t firstRow, int32_t firstSlot, int64_t count) {
    const int64_t after = firstRow + count;
    const T* ahead = after >= 0 && after < height ? rowAt(pSrc, srcStep, after) : nullptr;
    planned(rowAt(pSrc, srcStep, firstRow), srcStep, ring.rows + firstSlot, count,
            spec.pRowKernel32f, static_cast<uint32_t>(borderType), pBorderValue, scratch, ahead);
  };
  FloatColumnPassFn<T> columnFn = ColumnPass;
  if (LargeColumnPass != nullptr &&
      floatStreamsDestination<T, CH>(pSrc, srcStep, pDst, dstStep, *roiSize, borderType,
                                     kw, kh))
    columnFn = LargeColumnPass;
  auto columnPass = [&](int64_t dstRow, int32_t ringStart) {
    const ImageSizeL size{width * CH, kh};
    columnFn(ring.rows, rowAt(pDst, dstStep, dstRow), dstStep, &size, spec.pColumnKernel32f, kh,
               ringStart, ring.scratch);
  };
  auto constantRow = [&](float* slot, int64_t elements) {
    fillConstantRow(slot, elements, values, CH);
  };
  return walkRing(ring, height, borderType, rowPass, columnPass, constantRow);
}

}  // namespace oxv::separable
