// 3x3 peak finding of 32f and 32s images: 3-wide row extrema, combined over
// three rows (block) or with the pixels above and below (cross), then the
// threshold and equality test of every pixel inside the frame.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "feature/find_peaks.h"
#include "frame/check.h"
#include "frame/simd.h"
#include "oxvcv.h"

namespace oxv::peaks {
namespace {

// Finds local extrema of one image and lists their coordinates in row order. The exported
// functions enter findPeaks, which checks the arguments, carves row buffers out of the caller's
// work buffer and walks the rows inside the border. For a row it first calls the extrema kernel
// and then the test kernel, which needs those extrema to compare a pixel with its neighbourhood.
// The block norm keeps the extrema of three successive rows in a ring, so their order of filling
// matters, while the cross norm reads the rows above and below straight from the source. The
// running count is both the write position in the output and the limit on what is still accepted.
template <typename T>
bool aboveThreshold(T v, T threshold) {
  if constexpr (std::is_same_v<T, float>) {
    // For a NaN the comparison v > -v fails, maxOf hands back -v, and NaN > threshold is false, so
    // a NaN pixel is never a peak. The test is strict: a magnitude equal to the threshold is
    // rejected.
    return maxOf(v, -v) > threshold;
  } else {
    // -v in two's complement: -2^31 keeps its sign and never passes.
    const int32_t m = v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
    return m > threshold;
  }
}

// Tells whether a pixel is its own neighbourhood extremum. Ties count, so two adjacent pixels of 5
// that top their surroundings are both reported.
template <typename T>
bool equal(T v, T e) {
  if constexpr (std::is_same_v<T, float>) {
    const float d = v - e;
    // Differences up to the smallest normal float count as equal. An infinite pixel fails: inf -
    // inf is NaN, and NaN <= x is false.
    return maxOf(d, -d) <= 1.1754944e-38f;
  } else {
    return v == e;
  }
}

}  // namespace

// The extrema kernel reads n + 2 source elements for n outputs, so the caller must pass a pointer
// one column left of the first tested pixel. The test kernel compares positive pixels with the
// maxima and the rest, zero included, with the minima. It tests count < room before a pixel is
// looked at, so it never writes past the room given. The nesting order of the operands must match
// the vector kernels, because with a NaN among them the order decides the result.
#define OXV_PEAK_PLAIN_KERNELS(tn, T)                                                              \
  void plainRowExtrema_##tn(const T* src, T* rowMax, T* rowMin, int64_t n) {                      \
    for (int64_t j = 0; j < n; ++j) {                                                              \
      rowMax[j] = maxOf(maxOf(src[j + 1], src[j + 2]), src[j]);                                    \
      rowMin[j] = minOf(minOf(src[j + 1], src[j + 2]), src[j]);                                    \
    }                                                                                              \
  }                                                                                                \
  int64_t plainTestRow_##tn(const T* row, const Rows3<T>& hi, const Rows3<T>& lo, int64_t n,     \
                            T threshold, ImagePoint* out, int64_t room, int32_t x0, int32_t y) {   \
    int64_t count = 0;                                                                             \
    for (int64_t j = 0; j < n && count < room; ++j) {                                              \
      const T v = row[j];                                                                          \
      if (!aboveThreshold(v, threshold)) continue;                                                 \
      const T nb = v > 0 ? maxOf(maxOf(hi.a[j], hi.b[j]), hi.c[j])                                 \
                         : minOf(minOf(lo.a[j], lo.b[j]), lo.c[j]);                                \
      if (!equal(v, nb)) continue;                                                                 \
      out[count++] = {x0 + static_cast<int32_t>(j), y};                                            \
    }                                                                                              \
    return count;                                                                                  \
  }
// Expanded outside the unnamed namespace because the header declares these functions with external
// linkage.
OXV_PEAK_KERNELS(OXV_PEAK_PLAIN_KERNELS)
#undef OXV_PEAK_PLAIN_KERNELS

namespace {

// The kernels of an element type: vector where the processor has them.
template <typename T>
struct Kernels;
// The choice between vector and plain is made per call, so both must give the same output for the
// same input. The maxima come before the minima in both argument lists, and swapping them would
// still compile.
#define OXV_PEAK_TABLE(tn, T)                                                                   \
  template <>                                                                                   \
  struct Kernels<T> {                                                                           \
    static void extrema(const T* s, T* mx, T* mn, int64_t n) {                                  \
      simd::enabled() ? vectorRowExtrema_##tn(s, mx, mn, n) : plainRowExtrema_##tn(s, mx, mn, n); \
    }                                                                                           \
    static int64_t test(const T* r, const Rows3<T>& mx, const Rows3<T>& mn, int64_t n, T t,     \
                        ImagePoint* o,                                                          \
                        int64_t room, int32_t x0, int32_t y) {                                  \
      return simd::enabled() ? vectorTestRow_##tn(r, mx, mn, n, t, o, room, x0, y)              \
                             : plainTestRow_##tn(r, mx, mn, n, t, o, room, x0, y);              \
    }                                                                                           \
  };
OXV_PEAK_KERNELS(OXV_PEAK_TABLE)
#undef OXV_PEAK_TABLE

template <typename T>
StatusCode findPeaks(const T* pSrc, int32_t srcStep, ImageSize roi, T threshold, ImagePoint* pPeak,
                     int32_t maxPeakCount, int32_t* pPeakCount, int32_t norm, int32_t border,
                     uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, pPeak, pPeakCount, pBuffer));
  if (roi.height < 1 || roi.width < 1 || maxPeakCount < 1 || border < 1) return StatusSizeError;
  // A border of exactly half a side passes here and finds nothing later. With width 7 a border of
  // 4 fails, since 4 > 3.5; with width 8 it passes and leaves n = 0.
  if (static_cast<float>(border) > static_cast<float>(roi.width) * 0.5f ||
      static_cast<float>(border) > static_cast<float>(roi.height) * 0.5f)
    return StatusSizeError;
  // Division truncates, so the order of the two step tests sets the status: for width 10 a step of
  // 38 is a step error (9 < 10), while 42 passes this line and fails the alignment test. Negative
  // steps fail here too.
  if (srcStep / 4 < roi.width) return StatusStepError;
  if (srcStep % 4 != 0) return StatusStepAlignmentError;
  if (norm != NormKindInf && norm != NormKindL1) return StatusBadArgument;
  *pPeakCount = 0;
  // n is the number of tested pixels in a row. The count is already zero, so an empty interior
  // returns success with no peaks.
  const int64_t b = border, n = int64_t{roi.width} - 2 * b;
  if (n <= 0 || 2 * b >= roi.height) return StatusNoError;
  // Row slots are a multiple of four elements long, 12 for a width of 10.
  const int64_t w4 = (int64_t{roi.width} + 3) & ~int64_t{3};
  // Aligning up may use 31 bytes of the buffer, which the size query has to cover along with the
  // rows. For width 10 the last slot ends at 7 * 12 elements, 336 bytes, so 367 bytes are enough
  // and the query reports 416.
  T* base = reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(pBuffer) + 31) & ~uintptr_t{31});
  // Ring of three rows of row maxima and three of row minima, then the
  // combined extrema.
  T* rmax[3] = {base, base + w4, base + 2 * w4};
  T* rmin[3] = {base + 4 * w4, base + 5 * w4, base + 6 * w4};
  const auto row = [&](int64_t y) { return rowAt(pSrc, srcStep, y); };
  using K = Kernels<T>;
  // Starting at column b - 1 centres output j on column b + j. As b is at least 1, the reads run
  // from column 0 or later to column width - b, which is still inside the row.
  const auto fill = [&](int64_t y) { K::extrema(row(y) + b - 1, rmax[y % 3], rmin[y % 3], n); };
  // The infinity norm compares with all eight neighbours, L1 with the four that share an edge.
  const bool block = norm == NormKindInf;
  if (block) {
    // Rows b - 1 and b must be in the ring before the loop, which adds just row y + 1. With b = 2,
    // rows 1 and 2 fill slots 1 and 2, row 3 goes to slot 0, and row 4 then replaces row 1, which
    // is no longer needed.
    fill(b - 1);
    fill(b);
  }
  int64_t count = 0;
  for (int64_t y = b; y < roi.height - b; ++y) {
    Rows3<T> hi, lo;
    if (block) {
      fill(y + 1);
      hi = {rmax[(y - 1) % 3], rmax[y % 3], rmax[(y + 1) % 3]};
      lo = {rmin[(y - 1) % 3], rmin[y % 3], rmin[(y + 1) % 3]};
    } else {
      // The cross needs the extrema of its own row only, so slot 0 is overwritten row after row.
      // The pointers up and down are shifted by b to line up with output j.
      K::extrema(row(y) + b - 1, rmax[0], rmin[0], n);
      const T* up = row(y - 1) + b;
      const T* down = row(y + 1) + b;
      hi = {up, down, rmax[0]};
      lo = {up, down, rmin[0]};
    }
    // x0 = b and the row index y make the coordinates relative to the first pixel of the image
    // region, not to the tested interior.
    count += K::test(row(y) + b, hi, lo, n, threshold, pPeak + count, maxPeakCount - count,
                     static_cast<int32_t>(b), static_cast<int32_t>(y));
    *pPeakCount = static_cast<int32_t>(count);
    // A full list ends the search with the same status as a complete one, so a count equal to
    // maxPeakCount may mean that more peaks exist.
    if (count == maxPeakCount) return StatusNoError;
  }
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::peaks

using namespace oxv;
using namespace oxv::peaks;

extern "C" {

// One function under two names: the size depends on the width alone.
OXV_API StatusCode oxviFindPeaks3x3GetBufferSize_32f_C1R(int32_t roiWidth, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiWidth));
  // Computed in 64 bits so that a large width is refused by the range test instead of wrapping.
  // For width 10, 480 rounds down to 384 and the result is 416. If findPeaks gets more row slots,
  // this formula must grow with it.
  const int64_t bytes = ((32 * int64_t{roiWidth} + 160) & ~int64_t{127}) + 32;
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}
// The alias holds because both element types take four bytes and the signatures agree; it needs
// its target defined in the same source file.
OXV_API StatusCode oxviFindPeaks3x3GetBufferSize_32s_C1R(int32_t roiWidth, int32_t* pBufferSize)
    __attribute__((alias("oxviFindPeaks3x3GetBufferSize_32f_C1R")));

OXV_API StatusCode oxviFindPeaks3x3_32f_C1R(const float* pSrc, int32_t srcStep, ImageSize roiSize,
                                            float threshold, ImagePoint* pPeak,
                                            int32_t maxPeakCount, int32_t* pPeakCount,
                                            NormKind norm, int32_t border, uint8_t* pBuffer) {
  return findPeaks<float>(pSrc, srcStep, roiSize, threshold, pPeak, maxPeakCount, pPeakCount, norm,
                          border, pBuffer);
}
OXV_API StatusCode oxviFindPeaks3x3_32s_C1R(const int32_t* pSrc, int32_t srcStep,
                                            ImageSize roiSize, int32_t threshold,
                                            ImagePoint* pPeak, int32_t maxPeakCount,
                                            int32_t* pPeakCount, NormKind norm, int32_t border,
                                            uint8_t* pBuffer) {
  return findPeaks<int32_t>(pSrc, srcStep, roiSize, threshold, pPeak, maxPeakCount, pPeakCount,
                            norm, border, pBuffer);
}

}  // extern "C"
