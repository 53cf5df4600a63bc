// The gradient fills: checks, the tolerance, the visited mask, the choice of
// engine and the record; the plain engine and the three-channel 32f run
// extensions.
#include "segmentation/floodfill_grad.h"

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/cache.h"
#include "frame/simd.h"
#include "frame/vector.h"

namespace oxv::floodfill {
namespace plain {
#include "segmentation/floodfill_grad_engine-inl.h"
}  // namespace plain

template <int kConn, typename T, int CH>
FillOutcome plainGradFill(const GradJob<T, CH>& job) {
  return plain::gradRegion<kConn, T, CH, plain::NoGroup>(job);
}

void gradRowSpan4Con_32f_C3(uint8_t* maskRow, const float* row, const float* pOffset,
                            const float* pHalfRange, int32_t* pLeft, int32_t* pRight,
                            int32_t xRight, int64_t refDistance) {
  using Runs = plain::GradRuns<4, float, 3, plain::NoGroup>;
  Runs runs;
  for (int c = 0; c < 3; ++c) {
    runs.test.offset[c] = pOffset[c];
    runs.test.half[c] = pHalfRange[c];
  }
  const int64_t x = *pLeft;
  *pLeft = static_cast<int32_t>(Runs::extendLeft(runs.test, maskRow, row, x));
  *pRight = static_cast<int32_t>(runs.extendRight(maskRow, row, row + refDistance, x, 0, xRight, 0));
}

void gradRowSpan8Con_32f_C3(uint8_t* maskRow, const float* row, const float* refRow,
                            const float* pOffset, const float* pHalfRange, int32_t* pLeft,
                            int32_t* pRight, int32_t xLeft, uint32_t spanDelta) {
  using Runs = plain::GradRuns<8, float, 3, plain::NoGroup>;
  Runs runs;
  for (int c = 0; c < 3; ++c) {
    runs.test.offset[c] = pOffset[c];
    runs.test.half[c] = pHalfRange[c];
  }
  const int64_t x = *pLeft;
  *pLeft = static_cast<int32_t>(Runs::extendLeft(runs.test, maskRow, row, x));
  *pRight = static_cast<int32_t>(
      runs.extendRight(maskRow, row, refRow, x, xLeft, int64_t{xLeft} + spanDelta, 0));
}

namespace {

// The mask: frame rows and columns 1, interior 0.  The interior rows and
// the frame columns between them are one run of bytes, cleared at once.  A
// fill reads back only the mask rows its region reaches, so a mask of at
// least an eighth of the largest cache is cleared with streaming stores:
// ordinary ones would first read every line the cache no longer holds
// between calls, and push out the image and the caller's data for bytes
// that are mostly never read again.
void clearMask(uint8_t* mask, int64_t w, int64_t h) {
  const int64_t stride = w + 2;
  setVector_8u(1, mask, static_cast<int32_t>(stride));
  if (exceedsCacheShare(h * stride, 3)) {
    zeroBytesStreamed(mask + stride, h * stride);
    _mm_sfence();
  } else {
    zeroBytesUnchecked(mask + stride, h * stride);
  }
  setVector_8u(1, mask + (h + 1) * stride, static_cast<int32_t>(stride));
  for (int64_t y = 1; y <= h; ++y) {
    mask[y * stride] = 1;
    mask[y * stride + w + 1] = 1;
  }
}

template <int kConn, typename T, int CH>
FillOutcome runGradFill(const GradJob<T, CH>& job) {
  if constexpr (CH == 1 || !std::is_floating_point_v<T>) {
    if (simd::enabled()) return vectorGradFill(job, kConn);
  }
  return plainGradFill<kConn>(job);
}

}  // namespace

template <int kConn, typename T, int CH>
StatusCode floodFillGrad(T* pImage, int32_t step, ImageSize roi, ImagePoint seed, const T* pNewVal,
                         const T* pLowerDiff, const T* pUpperDiff, ConnectedComponent* pRegion,
                         uint8_t* pBuffer) {
  OXV_CHECK((checkFillArgs<T, CH>(pImage, step, roi, seed, pRegion, pBuffer, pNewVal, pLowerDiff,
                                  pUpperDiff)));
  GradJob<T, CH> job;
  for (int c = 0; c < CH; ++c) {
    const T lo = pLowerDiff[c], up = pUpperDiff[c];
    if constexpr (std::is_floating_point_v<T>) {
      // Ordered: -0 passes, a NaN is refused like a negative difference.
      if (!(lo >= 0.0f) || !(up >= 0.0f)) return StatusOutOfRange;
      job.test.offset[c] = (lo - up) * 0.5f;
      job.test.half[c] = (lo + up) * 0.5f;
    } else {
      job.test.lower[c] = lo;
      job.test.upper[c] = up;
      job.test.width[c] = uint32_t{lo} + uint32_t{up};
    }
    job.newVal[c] = pNewVal[c];
  }
  OXV_CHECK(checkGradFits(roi));
  job.image = pImage;
  job.step = step;
  job.width = roi.width;
  job.height = roi.height;
  job.seedX = seed.x;
  job.seedY = seed.y;
  job.mask = pBuffer;
  const int64_t maskBytes = (int64_t{roi.width} + 2) * (int64_t{roi.height} + 2);
  job.stack = reinterpret_cast<GradSpan*>(align8(pBuffer + maskBytes));
  clearMask(job.mask, roi.width, roi.height);
  writeRecord<T, CH>(pRegion, runGradFill<kConn>(job), job.newVal);
  return StatusNoError;
}

#define OXV_FLOODFILL_GRAD_INSTANCES(T, CH)                                                  \
  template FillOutcome plainGradFill<4, T, CH>(const GradJob<T, CH>&);                       \
  template FillOutcome plainGradFill<8, T, CH>(const GradJob<T, CH>&);                       \
  template StatusCode floodFillGrad<4, T, CH>(T*, int32_t, ImageSize, ImagePoint, const T*, \
                                              const T*, const T*, ConnectedComponent*,       \
                                              uint8_t*);                                     \
  template StatusCode floodFillGrad<8, T, CH>(T*, int32_t, ImageSize, ImagePoint, const T*, \
                                              const T*, const T*, ConnectedComponent*, uint8_t*);
OXV_FLOODFILL_GRAD_INSTANCES(uint8_t, 1)
OXV_FLOODFILL_GRAD_INSTANCES(uint16_t, 1)
OXV_FLOODFILL_GRAD_INSTANCES(float, 1)
OXV_FLOODFILL_GRAD_INSTANCES(uint8_t, 3)
OXV_FLOODFILL_GRAD_INSTANCES(uint16_t, 3)
OXV_FLOODFILL_GRAD_INSTANCES(float, 3)
#undef OXV_FLOODFILL_GRAD_INSTANCES

}  // namespace oxv::floodfill
