// Threshold with a value: checks, the contiguous one-row form and the
// plain rows.
#include "segmentation/threshold.h"

#include <cstdint>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/simd.h"

namespace oxv {
namespace threshold {
namespace {

// The direction is a template argument, so it is settled before the pixel loop. Both comparisons
// are strict: with threshold 100 and value 255, the greater form turns 101 into 255 and keeps 100,
// and the less form turns 99 into 255 and keeps 100.
template <bool kGreater, typename T>
void plainRowsOf(const T* s, int64_t sPitch, T* d, int64_t dPitch, int64_t n, int64_t rows,
                 T threshold, T value) {
  for (int64_t y = 0; y < rows; ++y) {
    // Pitches count elements, not bytes, so plain pointer arithmetic finds the row. A pitch of 0
    // visits the same row on every pass.
    const T* sr = s + y * sPitch;
    T* dr = d + y * dPitch;
    for (int64_t x = 0; x < n; ++x) {
      // The pixel is read before its place is written, which lets source and destination be the
      // same plane.
      const T p = sr[x];
      dr[x] = (kGreater ? p > threshold : p < threshold) ? value : p;
    }
  }
}

}  // namespace

// Turns the run-time flag into the template argument once per call, outside the loops.
#define OXV_THRESHOLD_DEFINE_PLAIN(tn, T)                                                      \
  void plainRows_##tn(const T* s, int64_t sPitch, T* d, int64_t dPitch, int64_t n,             \
                      int64_t rows, T threshold, T value, bool greater) {                      \
    if (greater)                                                                               \
      plainRowsOf<true>(s, sPitch, d, dPitch, n, rows, threshold, value);                      \
    else                                                                                       \
      plainRowsOf<false>(s, sPitch, d, dPitch, n, rows, threshold, value);                     \
  }
OXV_THRESHOLD_ROWS(OXV_THRESHOLD_DEFINE_PLAIN)
#undef OXV_THRESHOLD_DEFINE_PLAIN

namespace {

// The vector rows where the processor has them, else the plain ones.
#define OXV_THRESHOLD_DEFINE_RUN(tn, T)                                                     \
  void runRows(const T* s, int64_t sPitch, T* d, int64_t dPitch, int64_t n, int64_t rows,   \
               T threshold, T value, bool greater) {                                        \
    (simd::enabled() ? vectorRows_##tn : plainRows_##tn)(s, sPitch, d, dPitch, n, rows,     \
                                                         threshold, value, greater);        \
  }
// Overloads by pixel type let kernel<T> call runRows without naming the type. The plain and vector
// functions must keep identical signatures, since the conditional selects between their pointers.
OXV_THRESHOLD_ROWS(OXV_THRESHOLD_DEFINE_RUN)
#undef OXV_THRESHOLD_DEFINE_RUN

template <typename T>
StatusCode kernel(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep, ImageSize roi,
                  T threshold, T value, int32_t mode) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(roi.width, roi.height));
  // Steps only have to be positive here; they are not compared with the row width.
  OXV_CHECK(check::stepPositive(srcStep));
  OXV_CHECK(check::stepPositive(dstStep));
  if (mode != ThresholdModeGreater && mode != ThresholdModeLess) return StatusModeNotSupported;
  // A signed 64-bit size keeps the pitch arithmetic below signed and wide. The division drops any
  // remainder: a 16u step of 7 gives a pitch of 3, so rows lie 6 bytes apart.
  constexpr int64_t kBytes = sizeof(T);
  // Rows lie whole elements apart.
  const int64_t sPitch = srcStep / kBytes, dPitch = dstStep / kBytes;
  int64_t n = roi.width, rows = roi.height;
  // Planes whose last row would lie past the end of the address space are
  // refused (a 16u step of 1 puts every row at the pointer).
  RowSpan src, dst;
  // A pitch of 0 is passed as a step of 1 byte for this check alone.
  OXV_CHECK(check::planeSpan(pSrc, sPitch > 0 ? sPitch * kBytes : 1, 0, rows - 1, n, kBytes, 0, 0,
                             &src));
  OXV_CHECK(check::planeSpan(pDst, dPitch > 0 ? dPitch * kBytes : 1, 0, rows - 1, n, kBytes, 0, 0,
                             &dst));
  // The overlap test has to see the distance the row loops really use, so the true byte step,
  // possibly 0, replaces the one given to the check.
  src.step = sPitch * kBytes;
  dst.step = dPitch * kBytes;
  // In-place work needs the same pointer and the same pitch, so that each pixel is written exactly
  // where it was read. Any other overlap could overwrite source pixels before they are read.
  // Pitches are compared, not steps: 16u steps of 6 and 7 count as equal.
  if ((pSrc != pDst || sPitch != dPitch) && rowSpansOverlap(src, dst))
    return StatusInPlaceNotSupported;
  // Rows that follow one another without a gap are one row.
  if (sPitch == n && dPitch == n) {
    // Done after the span checks, which need the real row layout. A gapless 640 x 480 plane
    // becomes one row of 307200 pixels; the product is formed in 64 bits. Both planes must be
    // gapless, as they share n and rows.
    n *= rows;
    rows = 1;
  }
  // Other modes were refused above, so a false flag here means ThresholdModeLess.
  runRows(pSrc, sPitch, pDst, dPitch, n, rows, threshold, value, mode == ThresholdModeGreater);
  return StatusNoError;
}

}  // namespace
}  // namespace threshold

// The pixel type is deduced from the pointers; for 8u the byte step is also the pitch.
StatusCode thresholdKernel_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                  int32_t dstStep, ImageSize roi, uint8_t threshold, uint8_t value,
                                  int32_t mode) {
  return threshold::kernel(pSrc, srcStep, pDst, dstStep, roi, threshold, value, mode);
}

StatusCode thresholdKernel_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                   int32_t dstStep, ImageSize roi, uint16_t threshold,
                                   uint16_t value, int32_t mode) {
  return threshold::kernel(pSrc, srcStep, pDst, dstStep, roi, threshold, value, mode);
}

// The mode is fixed, so the mode error cannot occur; all other checks and the in-place rule are
// those of the general form.
StatusCode thresholdGreaterVal_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                      int32_t dstStep, ImageSize roi, uint8_t threshold,
                                      uint8_t value) {
  return thresholdKernel_8u_C1R(pSrc, srcStep, pDst, dstStep, roi, threshold, value,
                                ThresholdModeGreater);
}

StatusCode thresholdGreaterVal_16u_C1R(const uint16_t* pSrc, int32_t srcStep, uint16_t* pDst,
                                       int32_t dstStep, ImageSize roi, uint16_t threshold,
                                       uint16_t value) {
  return thresholdKernel_16u_C1R(pSrc, srcStep, pDst, dstStep, roi, threshold, value,
                                 ThresholdModeGreater);
}

}  // namespace oxv
