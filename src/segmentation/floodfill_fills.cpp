// The plain and range fills: checks, the early return, the range bounds, the
// buffer layout, the choice of engine and the record.
#include "segmentation/floodfill_fills.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "frame/simd.h"
#include "segmentation/floodfill_engine.h"

namespace oxv::floodfill {
namespace {

// Fills a connected region of an image in place, starting at a seed pixel. Both entry points
// validate their arguments, copy the seed pixel and the new value, return early if the two are
// equal, and otherwise pack geometry, membership test and work buffer into a FillJob. The test is
// a type parameter fixed before the fill starts: equality with the seed, or per-channel bounds
// around it. The engine is chosen by runFill, which reads job.marks, so that field must be set
// first; the engine's outcome then goes to writeRecord.
template <int kConn, typename T, int CH, class Test>
FillOutcome runFill(const FillJob<T, CH, Test>& job) {
  // A job carrying a bitmap takes the plain engine even when SIMD is enabled.
  if (job.marks == nullptr && simd::enabled()) return vectorFill(job, kConn);
  return plainFill<kConn>(job);
}

// Sets the geometry only; the test, newVal, codes and marks are left to the caller, which must set
// them before runFill.
template <typename T, int CH, class Test>
void describeRegion(FillJob<T, CH, Test>* job, T* pImage, int32_t step, ImageSize roi,
                    ImagePoint seed) {
  job->image = pImage;
  job->step = step;
  job->width = roi.width;
  job->height = roi.height;
  job->seedX = seed.x;
  job->seedY = seed.y;
}

// Copies the channels out, because the fill overwrites the seed pixel while the test still needs
// its value.
template <typename T, int CH>
void readPixel(const T* p, T* out) {
  for (int c = 0; c < CH; ++c) out[c] = p[c];
}

// Bounds of the range fill around the seed value s: integers saturate at the
// element's limits; floats are s - lowerDiff and s + upperDiff in single
// precision under the caller's rounding mode, unclamped.
template <typename T>
void rangeBounds(T s, T lowerDiff, T upperDiff, T* lo, T* hi) {
  if constexpr (std::is_floating_point_v<T>) {
    *lo = s - lowerDiff;
    *hi = s + upperDiff;
  } else {
    // Each comparison comes before the arithmetic, so nothing wraps. For 8-bit values, s = 250
    // with upperDiff 10 gives 255 - 250 = 5 < 10, hence hi = 255; s = 3 with lowerDiff 10 gives lo
    // = 0. The literal zero as lower limit suits unsigned types only.
    constexpr T kMax = std::numeric_limits<T>::max();
    *lo = s > lowerDiff ? static_cast<T>(s - lowerDiff) : T{0};
    *hi = kMax - s < upperDiff ? kMax : static_cast<T>(s + upperDiff);
  }
}

}  // namespace

// Needs no bitmap: past the early return newVal differs from the seed value, so a pixel already
// set fails the equality test and is not taken again.
template <int kConn, typename T, int CH>
StatusCode floodFillEqual(T* pImage, int32_t step, ImageSize roi, ImagePoint seed, const T* pNewVal,
                          ConnectedComponent* pRegion, uint8_t* pBuffer) {
  OXV_CHECK((checkFillArgs<T, CH>(pImage, step, roi, seed, pRegion, pBuffer, pNewVal)));
  OXV_CHECK(checkFillFits(roi));
  FillJob<T, CH, Equal<T, CH>> job;
  describeRegion(&job, pImage, step, roi, seed);
  // The column is widened to 64 bits before the multiplication by CH.
  readPixel<T, CH>(rowAt(pImage, step, seed.y) + int64_t{seed.x} * CH, job.test.seed);
  readPixel<T, CH>(pNewVal, job.newVal);
  // A seed pixel holding newVal already: nothing to do.
  if (job.test(job.newVal)) return StatusNoError;
  job.codes = reinterpret_cast<uint64_t*>(align8(pBuffer));
  job.marks = nullptr;
  writeRecord<T, CH>(pRegion, runFill<kConn>(job), job.newVal);
  return StatusNoError;
}

// Bounds come from the seed pixel alone, so values cannot drift along a path as they can in a
// gradient fill.
template <int kConn, typename T, int CH>
StatusCode floodFillRange(T* pImage, int32_t step, ImageSize roi, ImagePoint seed, const T* pNewVal,
                          const T* pLowerDiff, const T* pUpperDiff, ConnectedComponent* pRegion,
                          uint8_t* pBuffer) {
  OXV_CHECK((checkFillArgs<T, CH>(pImage, step, roi, seed, pRegion, pBuffer, pNewVal, pLowerDiff,
                                  pUpperDiff)));
  OXV_CHECK(checkFillFits(roi));
  // Serves the early return only. A newVal merely inside the range still needs a fill: seed 100,
  // range 90 to 110 and newVal 105 must rewrite the region.
  Equal<T, CH> seedValue;
  readPixel<T, CH>(rowAt(pImage, step, seed.y) + int64_t{seed.x} * CH, seedValue.seed);
  FillJob<T, CH, InRange<T, CH>> job;
  readPixel<T, CH>(pNewVal, job.newVal);
  // A seed pixel holding newVal already: nothing to do.
  if (seedValue(job.newVal)) return StatusNoError;
  for (int c = 0; c < CH; ++c)
    rangeBounds<T>(seedValue.seed[c], pLowerDiff[c], pUpperDiff[c], &job.test.lo[c],
                   &job.test.hi[c]);
  describeRegion(&job, pImage, step, roi, seed);
  uint8_t* work = align8(pBuffer);
  job.marks = nullptr;
  // With newVal inside the range a set pixel would pass again: a bitmap of
  // the pixels set keeps it out.  One row never meets a pixel twice.
  if (roi.height > 1 && job.test(job.newVal)) {
    // One bit per pixel, rounded up to whole bytes: 10 x 5 pixels give (50 + 7) / 8 = 7 bytes.
    // They are cleared because a leftover bit would pass for a pixel already set.
    const int64_t markBytes = (int64_t{roi.width} * roi.height + 7) / 8;
    std::memset(work, 0, static_cast<size_t>(markBytes));
    job.marks = work;
    // Rounds the bitmap up to a multiple of 8, 7 bytes becoming 8, so that the codes behind it
    // stay aligned for uint64_t.
    work += (markBytes + 7) & ~int64_t{7};
  }
  job.codes = reinterpret_cast<uint64_t*>(work);
  writeRecord<T, CH>(pRegion, runFill<kConn>(job), job.newVal);
  return StatusNoError;
}

// The template bodies live in this source file, so a type and channel count used elsewhere needs a
// line here or linking fails.
#define OXV_FLOODFILL_INSTANCES(T, CH)                                                       \
  template StatusCode floodFillEqual<4, T, CH>(T*, int32_t, ImageSize, ImagePoint, const T*, \
                                               ConnectedComponent*, uint8_t*);               \
  template StatusCode floodFillEqual<8, T, CH>(T*, int32_t, ImageSize, ImagePoint, const T*, \
                                               ConnectedComponent*, uint8_t*);
OXV_FLOODFILL_INSTANCES(uint8_t, 1)
OXV_FLOODFILL_INSTANCES(uint16_t, 1)
OXV_FLOODFILL_INSTANCES(int32_t, 1)
OXV_FLOODFILL_INSTANCES(float, 1)
OXV_FLOODFILL_INSTANCES(uint8_t, 3)
OXV_FLOODFILL_INSTANCES(uint16_t, 3)
OXV_FLOODFILL_INSTANCES(float, 3)
#undef OXV_FLOODFILL_INSTANCES

#define OXV_FLOODFILL_INSTANCES(T, CH)                                                             \
  template StatusCode floodFillRange<4, T, CH>(T*, int32_t, ImageSize, ImagePoint, const T*,       \
                                               const T*, const T*, ConnectedComponent*, uint8_t*); \
  template StatusCode floodFillRange<8, T, CH>(T*, int32_t, ImageSize, ImagePoint, const T*,       \
                                               const T*, const T*, ConnectedComponent*, uint8_t*);
OXV_FLOODFILL_INSTANCES(uint8_t, 1)
OXV_FLOODFILL_INSTANCES(uint16_t, 1)
OXV_FLOODFILL_INSTANCES(float, 1)
OXV_FLOODFILL_INSTANCES(uint8_t, 3)
OXV_FLOODFILL_INSTANCES(uint16_t, 3)
OXV_FLOODFILL_INSTANCES(float, 3)
#undef OXV_FLOODFILL_INSTANCES

// The one-channel bodies the labelling calls.
#define OXV_FLOODFILL_DEFINE_BODY(tn, T)                                                          \
  StatusCode floodFill4Con_##tn##_C1IR(T* pImage, int32_t step, ImageSize roi, ImagePoint seed,   \
                                       T newVal, ConnectedComponent* pRegion, uint8_t* pBuffer) { \
    return floodFillEqual<4, T, 1>(pImage, step, roi, seed, &newVal, pRegion, pBuffer);           \
  }                                                                                               \
  StatusCode floodFill8Con_##tn##_C1IR(T* pImage, int32_t step, ImageSize roi, ImagePoint seed,   \
                                       T newVal, ConnectedComponent* pRegion, uint8_t* pBuffer) { \
    return floodFillEqual<8, T, 1>(pImage, step, roi, seed, &newVal, pRegion, pBuffer);           \
  }
OXV_FLOODFILL_BODY_TYPES(OXV_FLOODFILL_DEFINE_BODY)
#undef OXV_FLOODFILL_DEFINE_BODY

}  // namespace oxv::floodfill
