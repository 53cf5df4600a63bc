// Differences and clamps of the composite operations: the plain kernels
// (reference and fallback), the checked 32-bit functions, the vector
// functions and the 64-bit walks.
#include "morphology/morph_diff.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <limits>

#include "border/border.h"
#include "frame/check.h"
#include "frame/vector.h"

namespace oxv::morph {

namespace {

template <typename T>
T* rowOf(T* base, int64_t step, int64_t y) {
  using B = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  // The step counts bytes, not elements, hence the detour through a byte pointer of the same
  // constness: with int16_t, step 100 and y = 3 the row starts 300 bytes or 150 elements on. A
  // negative step walks towards lower addresses.
  return reinterpret_cast<T*>(reinterpret_cast<B*>(base) + y * step);
}

constexpr int32_t sat16s(int32_t v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : v; }
constexpr int32_t sat16u(int32_t v) { return v > 65535 ? 65535 : v < 0 ? 0 : v; }
// Rounds D / 2^k to nearest, ties to even (k 1..16).
constexpr int32_t shiftDown(int32_t d, int32_t k) {
  // The last term adds 1 only when the floor of the quotient is odd, which sends a tie to the even
  // neighbour. With k = 1, d = 3 gives (3 + 0 + 1) >> 1 = 2 and d = 5 gives (5 + 0 + 0) >> 1 = 2.
  // Negative d relies on the arithmetic right shift: -1 gives 0, -3 gives -2. k = 0 is not
  // allowed, since it would shift by -1.
  return (d + (1 << (k - 1)) - 1 + ((d >> k) & 1)) >> k;
}

}  // namespace

// ---- row kernels -----------------------------------------------------------------
void subtractSatKernel_16s(const int16_t* a, const int16_t* b, int16_t* d, int64_t len) {
  // The vector routine returns true when it has dealt with the row; otherwise the plain loop below
  // does the work and defines the result. As in the other subtract kernels, the first operand is
  // taken from the second: d = b - a.
  if (vec::subtractSat_16s(a, b, d, len)) return;
  // The difference needs 17 bits, up to 32767 + 32768 = 65535, so it is formed in int32_t before
  // it is clamped.
  for (int64_t i = 0; i < len; ++i) d[i] = static_cast<int16_t>(sat16s(int32_t{b[i]} - a[i]));
}

void subtractShiftDownKernel_16s(const int16_t* a, const int16_t* b, int16_t* d, int64_t len,
                                 int32_t k) {
  // The clamp comes after the rounding and is still needed for k = 1: the largest difference 65535
  // rounds to 32768, one above the int16_t range.
  for (int64_t i = 0; i < len; ++i)
    d[i] = static_cast<int16_t>(sat16s(shiftDown(int32_t{b[i]} - a[i], k)));
}

void subtractHalveKernel_16s(const int16_t* a, const int16_t* b, int16_t* d, int64_t len) {
  subtractShiftDownKernel_16s(a, b, d, len, 1);
}

void subtractShiftUpKernel_16s(const int16_t* a, const int16_t* b, int16_t* d, int64_t len,
                               int32_t k) {
  for (int64_t i = 0; i < len; ++i) {
    // Clamping first does not change the result, because a difference outside the int16_t range
    // still saturates once it is scaled up.
    const int32_t s = sat16s(int32_t{b[i]} - a[i]);
    // The bounds are tested before scaling. For k = 3 the upper one is 32767 >> 3 = 4095: 4095
    // becomes 32760, while 4096 goes straight to 32767. On the negative side -4096 * 8 is exactly
    // -32768. A multiplication is used because s may be negative, where a left shift was undefined
    // before C++20. k runs from 1 to 15.
    d[i] = static_cast<int16_t>(s > (32767 >> k) ? 32767 : s < (-32768 >> k) ? -32768 : s * (1 << k));
  }
}

void subtractSignKernel_16s(const int16_t* a, const int16_t* b, int16_t* d, int64_t len) {
  for (int64_t i = 0; i < len; ++i) {
    const int32_t s = int32_t{b[i]} - a[i];
    // Serves scales of -16 and below. A factor of at least 65536 takes even a difference of 1 or
    // -1 out of range, so only the sign matters.
    d[i] = static_cast<int16_t>(s > 0 ? 32767 : s < 0 ? -32768 : 0);
  }
}

void subtractScaledKernel_16u(const uint16_t* a, const uint16_t* b, uint16_t* d, int64_t len,
                              int32_t scale) {
  // A positive scale divides by 2^scale with rounding, a negative one multiplies by 2^-scale.
  // Scales above 16 must be handled by the caller, as shiftDown takes k up to 16 only.
  if (scale == 0) {
    if (vec::subtractSat_16u(a, b, d, len)) return;
    for (int64_t i = 0; i < len; ++i) d[i] = static_cast<uint16_t>(sat16u(int32_t{b[i]} - a[i]));
  } else if (scale > 0) {
    for (int64_t i = 0; i < len; ++i)
      d[i] = static_cast<uint16_t>(sat16u(shiftDown(int32_t{b[i]} - a[i], scale)));
  } else if (scale >= -15) {
    const int32_t k = -scale;
    for (int64_t i = 0; i < len; ++i) {
      // A negative difference becomes 0 here, so the shift below works on a value from 0 to 65535.
      const int32_t u = sat16u(int32_t{b[i]} - a[i]);
      // For k = 4 the bound is 65535 >> 4 = 4095: 4095 becomes 65520, and 4096 or more gives
      // 65535.
      d[i] = static_cast<uint16_t>(u > (65535 >> k) ? 65535 : u << k);
    }
  } else {
    // From scale -16 down, a positive difference is multiplied by at least 65536 and so always
    // saturates; the others clamp to 0.
    for (int64_t i = 0; i < len; ++i) d[i] = b[i] > a[i] ? 65535 : 0;
  }
}

void subtractKernel_32f(const float* a, const float* b, float* d, int64_t len) {
  if (vec::subtract_32f(a, b, d, len)) return;
  for (int64_t i = 0; i < len; ++i) d[i] = b[i] - a[i];
}

void thresholdLessKernel_32f(const float* s, float* d, int64_t len, float t, bool keepNaN) {
  if (vec::thresholdLess_32f(s, d, len, t, keepNaN)) return;
  // The two loops differ only where the comparison is false. With a NaN in s, t > s[i] is false
  // and picks s[i], so the NaN stays; in the other branch s[i] > t is false and picks t, so the
  // NaN is replaced. The operand order must therefore not be swapped. Likewise -0.0 against t =
  // 0.0 stays -0.0 in the first loop and becomes 0.0 in the second.
  if (keepNaN) {
    for (int64_t i = 0; i < len; ++i) d[i] = t > s[i] ? t : s[i];
  } else {
    for (int64_t i = 0; i < len; ++i) d[i] = s[i] > t ? s[i] : t;
  }
}

void thresholdLessKernel_16s(const int16_t* s, int16_t* d, int64_t len, int16_t t) {
  if (vec::thresholdLess_16s(s, d, len, t)) return;
  for (int64_t i = 0; i < len; ++i) d[i] = s[i] < t ? t : s[i];
}

void subtractSatKernel_8u(const uint8_t* a, const uint8_t* b, uint8_t* d, int64_t len) {
  if (vec::subtractSat_8u(a, b, d, len)) return;
  // The comparison keeps the unsigned result from wrapping: a = 200 and b = 10 give 0, not 66.
  for (int64_t i = 0; i < len; ++i) d[i] = b[i] > a[i] ? static_cast<uint8_t>(b[i] - a[i]) : 0;
}

void subtractClampKernel_32f(const float* a, const float* b, float* d, int64_t len) {
  if (vec::subtractClamp_32f(a, b, d, len)) return;
  for (int64_t i = 0; i < len; ++i) {
    const float r = b[i] - a[i];
    // Written so that a NaN difference fails the comparison and is stored as NaN, as with keepNaN
    // in thresholdLessKernel_32f.
    d[i] = 0.0f > r ? 0.0f : r;
  }
}

// ---- one row of a scaled difference ----------------------------------------------------
namespace {

// The 16s kernel of a scale in -inf .. 16.
void scaledRow16s(const int16_t* a, const int16_t* b, int16_t* d, int64_t len, int32_t scale) {
  // Callers deal with scales of 17 and above before they come here. The split at -15 is where
  // shifting stops being meaningful: from -16 on, each nonzero difference saturates.
  if (scale == 0) subtractSatKernel_16s(a, b, d, len);
  else if (scale == 1) subtractHalveKernel_16s(a, b, d, len);
  else if (scale > 1) subtractShiftDownKernel_16s(a, b, d, len, scale);
  else if (scale >= -15) subtractShiftUpKernel_16s(a, b, d, len, -scale);
  else subtractSignKernel_16s(a, b, d, len);
}

template <typename T, class RowFn>
void eachRow(const T* a, int64_t sa, const T* b, int64_t sb, T* d, int64_t sd, int64_t w,
             int64_t h, RowFn fn) {
  // Steps are 64-bit byte counts, so y * step is computed in 64 bits for the 32-bit callers too. A
  // height below 1 runs no row.
  for (int64_t y = 0; y < h; ++y) fn(rowOf(a, sa, y), rowOf(b, sb, y), rowOf(d, sd, y), w);
}

}  // namespace

// ---- 32-bit sizes -----------------------------------------------------------------------
StatusCode subtractScaled_16s_C1R(const int16_t* pSrc1, int32_t src1Step, const int16_t* pSrc2,
                                  int32_t src2Step, int16_t* pDst, int32_t dstStep,
                                  ImageSize roi, int32_t scale) {
  OXV_CHECK(check::notNull(pSrc1, pSrc2, pDst));
  OXV_CHECK(check::size(roi.height, roi.width));
  // The largest magnitude of a difference is 65535, and 65535 / 2^17 is just under one half, so
  // from scale 17 on each result rounds to 0 and the sources need not be read. Zero has the same
  // bits signed and unsigned, which lets the 16u fill serve here.
  if (scale >= 17)
    return fillImage_16u_C1R(0, reinterpret_cast<uint16_t*>(pDst), dstStep, roi);
  eachRow(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roi.width, roi.height,
          [scale](const int16_t* a, const int16_t* b, int16_t* d, int64_t w) {
            scaledRow16s(a, b, d, w, scale);
          });
  return StatusNoError;
}

StatusCode subtractScaled_16u_C1R(const uint16_t* pSrc1, int32_t src1Step, const uint16_t* pSrc2,
                                  int32_t src2Step, uint16_t* pDst, int32_t dstStep,
                                  ImageSize roi, int32_t scale) {
  OXV_CHECK(check::notNull(pSrc1, pSrc2));
  // Comes before the tests of pDst and roi, so at these scales both are left to fillImage_16u_C1R
  // and its status is returned unchanged. The sources must be non-null even though they are not
  // read.
  if (scale >= 17) return fillImage_16u_C1R(0, pDst, dstStep, roi);
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(roi.height, roi.width));
  eachRow(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roi.width, roi.height,
          [scale](const uint16_t* a, const uint16_t* b, uint16_t* d, int64_t w) {
            subtractScaledKernel_16u(a, b, d, w, scale);
          });
  return StatusNoError;
}

StatusCode subtract_32f_C1R(const float* pSrc1, int32_t src1Step, const float* pSrc2,
                            int32_t src2Step, float* pDst, int32_t dstStep, ImageSize roi) {
  OXV_CHECK(check::notNull(pSrc1, pSrc2, pDst));
  OXV_CHECK(check::size(roi.height, roi.width));
  eachRow(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roi.width, roi.height,
          subtractKernel_32f);
  return StatusNoError;
}

StatusCode subtract_32f_C3R(const float* pSrc1, int32_t src1Step, const float* pSrc2,
                            int32_t src2Step, float* pDst, int32_t dstStep, ImageSize roi) {
  // Tests the width before multiplying, so a width below 1 is reported ahead of a null pointer.
  // The channels are then treated as extra columns of a one-channel image, and roi.width * 3 has
  // to fit in int32_t.
  if (roi.width < 1) return StatusSizeError;
  return subtract_32f_C1R(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep,
                          ImageSize{roi.width * 3, roi.height});
}

StatusCode subtract_32f_C4R(const float* pSrc1, int32_t src1Step, const float* pSrc2,
                            int32_t src2Step, float* pDst, int32_t dstStep, ImageSize roi) {
  // Same scheme as the three-channel form, with four floats to a pixel.
  if (roi.width < 1) return StatusSizeError;
  return subtract_32f_C1R(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep,
                          ImageSize{roi.width * 4, roi.height});
}

namespace {

// Steps in whole elements; contiguous rows as one row.
template <typename T, class RowFn>
StatusCode clampRows(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep, ImageSize roi,
                     RowFn fn) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(roi.width, roi.height));
  // Unlike the subtract functions, this path takes no negative steps.
  if (srcStep < 1 || dstStep < 1) return StatusStepError;
  const int64_t se = srcStep / static_cast<int32_t>(sizeof(T));
  const int64_t de = dstStep / static_cast<int32_t>(sizeof(T));
  const int64_t w = roi.width, h = roi.height;
  // Rows that follow each other without a gap go to the kernel in one call: 32f, width 100 and
  // both steps 400 give se = de = 100 and a single run of 100 * h elements. The product is taken
  // in 64 bits, and a larger area falls back to one call per row.
  if (se == w && de == w && w * h <= kDiffLimit32) {
    fn(pSrc, pDst, w * h);
    return StatusNoError;
  }
  for (int64_t y = 0; y < h; ++y) fn(pSrc + y * se, pDst + y * de, w);
  return StatusNoError;
}

}  // namespace

StatusCode thresholdLess_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                 ImageSize roi, float threshold) {
  // Passes keepNaN as true, so a NaN in the source reaches the destination;
  // thresholdLessVector_32f passes false.
  return clampRows(pSrc, srcStep, pDst, dstStep, roi, [threshold](const float* s, float* d, int64_t n) {
    thresholdLessKernel_32f(s, d, n, threshold, true);
  });
}

StatusCode thresholdLess_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                 int32_t dstStep, ImageSize roi, int16_t threshold) {
  return clampRows(pSrc, srcStep, pDst, dstStep, roi,
                   [threshold](const int16_t* s, int16_t* d, int64_t n) {
                     thresholdLessKernel_16s(s, d, n, threshold);
                   });
}

// ---- vector functions -----------------------------------------------------------------
StatusCode subtractScaledVector_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst,
                                    int32_t len, int32_t scale) {
  OXV_CHECK(check::notNull(pSrc1, pSrc2, pDst));
  if (len < 1) return StatusSizeError;
  // Scales above 16 round each difference to 0 and lie outside what scaledRow16s accepts.
  if (scale > 16) return zeroVector_16s(pDst, len);
  scaledRow16s(pSrc1, pSrc2, pDst, len, scale);
  return StatusNoError;
}

StatusCode subtractScaledVector_16u(const uint16_t* pSrc1, const uint16_t* pSrc2, uint16_t* pDst,
                                    int32_t len, int32_t scale) {
  OXV_CHECK(check::notNull(pSrc1, pSrc2, pDst));
  if (len < 1) return StatusSizeError;
  // Only zeros are written, so the signed view of the destination changes nothing.
  if (scale > 16) return zeroVector_16s(reinterpret_cast<int16_t*>(pDst), len);
  subtractScaledKernel_16u(pSrc1, pSrc2, pDst, len, scale);
  return StatusNoError;
}

StatusCode subtractVector_32f(const float* pSrc1, const float* pSrc2, float* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pSrc1, pSrc2, pDst));
  if (len < 1) return StatusSizeError;
  subtractKernel_32f(pSrc1, pSrc2, pDst, len);
  return StatusNoError;
}

StatusCode thresholdLessVector_32f(const float* pSrc, float* pDst, int32_t len, float threshold) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  if (len < 1) return StatusSizeError;
  // With keepNaN false a NaN element is replaced by the threshold.
  thresholdLessKernel_32f(pSrc, pDst, len, threshold, false);
  return StatusNoError;
}

StatusCode thresholdLessVector_16s(const int16_t* pSrc, int16_t* pDst, int32_t len,
                                   int16_t threshold) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  if (len < 1) return StatusSizeError;
  thresholdLessKernel_16s(pSrc, pDst, len, threshold);
  return StatusNoError;
}

// ---- 64-bit sizes -----------------------------------------------------------------------
namespace {

// INT64_MIN has no positive counterpart and negating it would overflow, so it maps to INT64_MAX,
// which then fails the limit test.
constexpr int64_t absStep(int64_t s) { return s < 0 ? (s == INT64_MIN ? INT64_MAX : -s) : s; }

// The fast-path test: every step within 2^31 - 2 and |w x h| x bytes too.
bool within32(std::initializer_list<int64_t> steps, int64_t w, int64_t h, int64_t pixelBytes) {
  for (int64_t s : steps)
    if (absStep(s) > kDiffLimit32) return false;
  // The product of two 64-bit sizes may need more than 64 bits. Taking the absolute value also
  // sends small negative sizes down the 32-bit path, whose functions run check::size on them. At 2
  // bytes a pixel, 30000 x 30000 comes to 1.8e9 and passes, while 40000 x 30000 comes to 2.4e9 and
  // does not.
  __int128 area = static_cast<__int128>(w) * h;
  if (area < 0) area = -area;
  return area * pixelBytes <= kDiffLimit32;
}

constexpr ImageSize cut(const ImageSizeL& r) {
  // A plain narrowing with no test of its own; call it only after within32 has accepted the
  // region.
  return ImageSize{static_cast<int32_t>(r.width), static_cast<int32_t>(r.height)};
}

// Every row of width elements in chunks of at most `chunk` elements:
// fn(y, x, len) -> StatusCode; a negative status ends the walk.
template <class Fn>
StatusCode walkChunks(int64_t width, int64_t height, int64_t chunk, Fn fn) {
  // An empty or negative region counts as done, and fn is never called.
  if (width < 1 || height < 1) return StatusNoError;
  // A chunk of 0 would leave x where it is and the inner loop would not end.
  if (chunk < 1) chunk = 1;
  StatusCode status = StatusNoError;
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t x = 0; x < width; x += chunk) {
      // The last chunk of a row takes what is left: width 10 with chunk 4 gives lengths 4, 4 and
      // 2. Since n is narrowed for fn, chunk has to fit in int32_t.
      const int64_t n = width - x < chunk ? width - x : chunk;
      status = fn(y, x, static_cast<int32_t>(n));
      // A positive status does not stop the walk; the next chunk overwrites it, and the caller
      // receives the status of the last chunk.
      if (status < 0) return status;
    }
  }
  return status;
}

template <typename T>
T* elementAt(T* base, int64_t step, int64_t y, int64_t x) {
  // Mixed units: step is in bytes and x in elements of T.
  return rowOf(base, step, y) + x;
}

}  // namespace

StatusCode subtractScaledChunked_16s_C1R_L(const int16_t* pSrc1, int64_t src1Step,
                                           const int16_t* pSrc2, int64_t src2Step, int16_t* pDst,
                                           int64_t dstStep, const ImageSizeL* roi, int32_t scale,
                                           int64_t chunk) {
  if (roi == nullptr) return StatusNullPointer;
  // The plane pointers are tested inside the vector function, once per chunk. The first chunk has
  // y = 0 and x = 0, so that test sees the caller's own pointers before an offset has been added.
  return walkChunks(roi->width, roi->height, chunk, [&](int64_t y, int64_t x, int32_t n) {
    return subtractScaledVector_16s(elementAt(pSrc1, src1Step, y, x),
                                    elementAt(pSrc2, src2Step, y, x),
                                    elementAt(pDst, dstStep, y, x), n, scale);
  });
}

StatusCode subtractScaledChunked_16u_C1R_L(const uint16_t* pSrc1, int64_t src1Step,
                                           const uint16_t* pSrc2, int64_t src2Step,
                                           uint16_t* pDst, int64_t dstStep,
                                           const ImageSizeL* roi, int32_t scale, int64_t chunk) {
  if (roi == nullptr) return StatusNullPointer;
  return walkChunks(roi->width, roi->height, chunk, [&](int64_t y, int64_t x, int32_t n) {
    return subtractScaledVector_16u(elementAt(pSrc1, src1Step, y, x),
                                    elementAt(pSrc2, src2Step, y, x),
                                    elementAt(pDst, dstStep, y, x), n, scale);
  });
}

StatusCode subtractChunked_32f_L(const float* pSrc1, int64_t src1Step, const float* pSrc2,
                                 int64_t src2Step, float* pDst, int64_t dstStep,
                                 const ImageSizeL* roi, int32_t channels, int64_t chunk) {
  if (roi == nullptr) return StatusNullPointer;
  return walkChunks(roi->width, roi->height, chunk, [&](int64_t y, int64_t x, int32_t n) {
    // The walk counts pixels while the vector function counts floats, so both the position and the
    // length are multiplied: with 3 channels, pixel 1000 starts at float 3000. chunk * channels
    // must fit in int32_t.
    return subtractVector_32f(elementAt(pSrc1, src1Step, y, x * channels),
                              elementAt(pSrc2, src2Step, y, x * channels),
                              elementAt(pDst, dstStep, y, x * channels), n * channels);
  });
}

StatusCode clampBelowZeroChunked_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                           int64_t dstStep, int64_t width, int64_t height,
                                           int64_t chunk) {
  // The size arrives by value here, so there is no region pointer to test.
  return walkChunks(width, height, chunk, [&](int64_t y, int64_t x, int32_t n) {
    return thresholdLessVector_16s(elementAt(pSrc, srcStep, y, x), elementAt(pDst, dstStep, y, x),
                                   n, 0);
  });
}

StatusCode clampBelowZeroChunked_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                           int64_t dstStep, const ImageSizeL* roi,
                                           int64_t chunk) {
  if (roi == nullptr) return StatusNullPointer;
  return walkChunks(roi->width, roi->height, chunk, [&](int64_t y, int64_t x, int32_t n) {
    return thresholdLessVector_32f(elementAt(pSrc, srcStep, y, x), elementAt(pDst, dstStep, y, x),
                                   n, 0.0f);
  });
}

StatusCode subtractScaled_16s_C1R_L(const int16_t* pSrc1, int64_t src1Step, const int16_t* pSrc2,
                                    int64_t src2Step, int16_t* pDst, int64_t dstStep,
                                    const ImageSizeL* roi, int32_t scale) {
  if (roi == nullptr) return StatusNullPointer;
  // The 32-bit function is taken when the steps and the image's byte count fit; otherwise the rows
  // are walked in chunks whose lengths fit the vector function's int32_t.
  if (within32({src1Step, src2Step, dstStep}, roi->width, roi->height, 2))
    return subtractScaled_16s_C1R(pSrc1, static_cast<int32_t>(src1Step), pSrc2,
                                  static_cast<int32_t>(src2Step), pDst,
                                  static_cast<int32_t>(dstStep), cut(*roi), scale);
  return subtractScaledChunked_16s_C1R_L(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roi,
                                         scale, kDiffChunk16);
}

StatusCode subtractScaled_16u_C1R_L(const uint16_t* pSrc1, int64_t src1Step,
                                    const uint16_t* pSrc2, int64_t src2Step, uint16_t* pDst,
                                    int64_t dstStep, const ImageSizeL* roi, int32_t scale) {
  if (roi == nullptr) return StatusNullPointer;
  if (within32({src1Step, src2Step, dstStep}, roi->width, roi->height, 2))
    return subtractScaled_16u_C1R(pSrc1, static_cast<int32_t>(src1Step), pSrc2,
                                  static_cast<int32_t>(src2Step), pDst,
                                  static_cast<int32_t>(dstStep), cut(*roi), scale);
  return subtractScaledChunked_16u_C1R_L(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roi,
                                         scale, kDiffChunk16);
}

namespace {

using Subtract32f = StatusCode (*)(const float*, int32_t, const float*, int32_t, float*, int32_t,
                                   ImageSize);

// Shared by the three channel forms. fast, channels and chunk must belong together: fast takes its
// width in pixels, channels sets the pixel size for the limit test, and chunk is a pixel count.
StatusCode subtract32fL(Subtract32f fast, int32_t channels, int64_t chunk, const float* pSrc1,
                        int64_t src1Step, const float* pSrc2, int64_t src2Step, float* pDst,
                        int64_t dstStep, const ImageSizeL* roi) {
  if (roi == nullptr) return StatusNullPointer;
  // A pixel is 4 * channels bytes, so the four-channel form reaches the limit at a quarter of the
  // pixels of the one-channel form.
  if (within32({src1Step, src2Step, dstStep}, roi->width, roi->height, 4 * channels))
    return fast(pSrc1, static_cast<int32_t>(src1Step), pSrc2, static_cast<int32_t>(src2Step),
                pDst, static_cast<int32_t>(dstStep), cut(*roi));
  return subtractChunked_32f_L(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roi, channels,
                               chunk);
}

}  // namespace

StatusCode subtract_32f_C1R_L(const float* pSrc1, int64_t src1Step, const float* pSrc2,
                              int64_t src2Step, float* pDst, int64_t dstStep,
                              const ImageSizeL* roi) {
  return subtract32fL(subtract_32f_C1R, 1, kDiffChunk32fC1, pSrc1, src1Step, pSrc2, src2Step,
                      pDst, dstStep, roi);
}
StatusCode subtract_32f_C3R_L(const float* pSrc1, int64_t src1Step, const float* pSrc2,
                              int64_t src2Step, float* pDst, int64_t dstStep,
                              const ImageSizeL* roi) {
  return subtract32fL(subtract_32f_C3R, 3, kDiffChunk32fC3, pSrc1, src1Step, pSrc2, src2Step,
                      pDst, dstStep, roi);
}
StatusCode subtract_32f_C4R_L(const float* pSrc1, int64_t src1Step, const float* pSrc2,
                              int64_t src2Step, float* pDst, int64_t dstStep,
                              const ImageSizeL* roi) {
  return subtract32fL(subtract_32f_C4R, 4, kDiffChunk32fC4, pSrc1, src1Step, pSrc2, src2Step,
                      pDst, dstStep, roi);
}

StatusCode clampBelowZero_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                    int64_t dstStep, int64_t width, int64_t height) {
  // With 1 as the pixel size the limit applies to the number of elements, the unit in which
  // clampRows compares w * h with kDiffLimit32. The steps are still compared in bytes.
  if (within32({srcStep, dstStep}, width, height, 1))
    return thresholdLess_16s_C1R(pSrc, static_cast<int32_t>(srcStep), pDst,
                                 static_cast<int32_t>(dstStep),
                                 ImageSize{static_cast<int32_t>(width), static_cast<int32_t>(height)},
                                 0);
  return clampBelowZeroChunked_16s_C1R_L(pSrc, srcStep, pDst, dstStep, width, height,
                                         kDiffChunk16);
}

StatusCode clampBelowZero_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                    int64_t dstStep, const ImageSizeL* roi) {
  if (roi == nullptr) return StatusNullPointer;
  // Counts elements, not bytes, as the 16s form does.
  if (within32({srcStep, dstStep}, roi->width, roi->height, 1))
    return thresholdLess_32f_C1R(pSrc, static_cast<int32_t>(srcStep), pDst,
                                 static_cast<int32_t>(dstStep), cut(*roi), 0.0f);
  return clampBelowZeroChunked_32f_C1R_L(pSrc, srcStep, pDst, dstStep, roi, kDiffChunk32fC1);
}

// ---- 8u and one-bit loops -----------------------------------------------------------------
void subtractSat_8u(const uint8_t* pA, int64_t stepA, const uint8_t* pB, int64_t stepB,
                    uint8_t* pDst, int64_t dstStep, int64_t rowBytes, int64_t height) {
  // Makes no pointer or size tests, so the arguments must already be valid. The steps count bytes
  // and may be negative, and a height below 1 writes nothing.
  for (int64_t y = 0; y < height; ++y)
    subtractSatKernel_8u(pA + y * stepA, pB + y * stepB, pDst + y * dstStep, rowBytes);
}

void subtractClamp_32f(const float* pSrc1, int64_t src1Step, const float* pSrc2, int64_t src2Step,
                       float* pDst, int64_t dstStep, int64_t rowFloats, int64_t height) {
  // rowFloats counts floats over all channels, while the steps stay in bytes.
  for (int64_t y = 0; y < height; ++y)
    subtractClampKernel_32f(rowOf(pSrc1, src1Step, y), rowOf(pSrc2, src2Step, y), rowOf(pDst, dstStep, y),
                            rowFloats);
}

// Channels are handled as extra bytes of the row, so width 10 with three channels is one run of 30
// bytes. The width is widened before the multiplication to keep the product in 64 bits. The result
// is pB - pA, clamped at 0.
#define OXV_GRADIENT_DIFF_8U(cn, ch)                                                          \
  void morphGradientDiff_8u_##cn##R(const uint8_t* pA, int32_t stepA, const uint8_t* pB,     \
                                    int32_t stepB, uint8_t* pDst, int32_t dstStep,           \
                                    ImageSize roi) {                                         \
    subtractSat_8u(pA, stepA, pB, stepB, pDst, dstStep, int64_t{roi.width} * ch, roi.height); \
  }
OXV_GRADIENT_DIFF_8U(C1, 1)
OXV_GRADIENT_DIFF_8U(C3, 3)
OXV_GRADIENT_DIFF_8U(C4, 4)
#undef OXV_GRADIENT_DIFF_8U

namespace {

// n <= 8 bits of a row from bit position `bit` on, in the low bits; reads
// only the bytes holding them.
inline uint32_t fetchBits(const uint8_t* row, int64_t bit, int64_t n) {
  const uint8_t* p = row + (bit >> 3);
  const int s = static_cast<int>(bit & 7);
  uint32_t v = uint32_t{p[0]} >> s;
  // The second byte is read only when the run crosses into it. With bit offset 6 and n = 4, p[0]
  // >> 6 gives the two low bits and p[1] << 2 supplies the other two.
  if (s + n > 8) v |= uint32_t{p[1]} << (8 - s);
  return v & ((1u << n) - 1u);
}

// 64 pixels of a row from bit position `bit` on, pixel i in bit i; reads only
// the bytes holding them (the ninth only where `bit` is not byte aligned).
inline uint64_t fetchWord(const uint8_t* row, int64_t bit) {
  const uint8_t* p = row + (bit >> 3);
  const int s = static_cast<int>(bit & 7);
  uint64_t v;
  // memcpy allows an unaligned address. Pixel i lands in bit i only on a little-endian machine.
  std::memcpy(&v, p, sizeof v);
  // The early return avoids both the read of p[8] and a shift by 64, which is undefined for a
  // 64-bit value.
  if (s == 0) return v;
  // With s = 3 the shifted word holds 61 pixels, and p[8] << 61 fills the top three.
  return (v >> s) | (uint64_t{p[8]} << (64 - s));
}

}  // namespace

void andNotBits_1u(const uint8_t* pA, int64_t stepA, int64_t offA, const uint8_t* pB,
                   int64_t stepB, int64_t offB, uint8_t* pDst, int64_t dstStep, int64_t offD,
                   int64_t width, int64_t height) {
  // A result bit is set where b is set and a is clear, the one-bit form of b - a clamped at 0. The
  // three planes may start at different bit offsets.
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* a = pA + y * stepA;
    const uint8_t* b = pB + y * stepB;
    uint8_t* d = pDst + y * dstStep;
    // Destination byte by byte: the pixels [x, x + n) lie in byte (offD + x) >> 3
    // from bit (offD + x) & 7 on; whole destination bytes eight at a time (an
    // operand that is the destination has its offset, so each word reads only
    // the pixels it replaces).
    for (int64_t x = 0; x < width;) {
      const int64_t bit = offD + x;
      const int s = static_cast<int>(bit & 7);
      if (s == 0) {
        // Whole words are stored without masking, which is correct only because the destination is
        // byte aligned here and all 64 pixels lie inside the row. With offD = 5 and width 80, 3
        // pixels complete the first byte, one word takes 64, and 8 and then 5 pixels remain.
        for (; x + 64 <= width; x += 64) {
          const uint64_t bits = fetchWord(b, offB + x) & ~fetchWord(a, offA + x);
          std::memcpy(d + ((offD + x) >> 3), &bits, sizeof bits);
        }
        // Without this exit the code below would run with n = 0 and touch the byte after the last
        // one of the row. Otherwise s is still 0, because x moved in steps of 64.
        if (x == width) break;
      }
      const int64_t n = (8 - s) < (width - x) ? (8 - s) : (width - x);
      const uint32_t bits = fetchBits(b, offB + x, n) & ~fetchBits(a, offA + x, n);
      // Bits of the byte outside the region keep their value. For s = 5 and n = 3 the written bits
      // are 0xE0 and keep is 0x1F.
      const uint32_t keep = ~(((1u << n) - 1u) << s) & 0xFFu;
      uint8_t& out = d[(offD + x) >> 3];
      out = static_cast<uint8_t>((out & keep) | (bits << s));
      x += n;
    }
  }
}

void morphGradientDiff_1u_C1R(const uint8_t* pA, int32_t stepA, int32_t bitOffA, uint8_t* pB,
                              int32_t stepB, int32_t bitOffB, ImageSize roi) {
  // The result replaces pB. Passing the same step and offset for operand and destination meets the
  // condition andNotBits_1u needs to work in place.
  andNotBits_1u(pA, stepA, bitOffA, pB, stepB, bitOffB, pB, stepB, bitOffB, roi.width,
                roi.height);
}

}  // namespace oxv::morph
