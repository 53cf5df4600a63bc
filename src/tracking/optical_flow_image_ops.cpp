// Optical flow: the whole-plane operations on pyramid levels and derivative
// planes (16u to 32f conversion, float and scaled 16s multiplication).
#include <emmintrin.h>

#include <cstdint>

#include "border/border.h"
#include "frame/cache.h"
#include "frame/check.h"
#include "tracking/optical_flow.h"

namespace oxv::flow {
namespace {

// Converts 16-bit planes to float and multiplies float or 16-bit planes by a constant, working row
// by row with steps counted in bytes. The public plane functions check their arguments, choose one
// row routine for the whole region, then walk the rows through rowOf. The conversion decides once,
// from the total pixel count, whether to write around the cache. The scaled multiply picks its row
// routine from the scale factor, and each routine relies on the range of factors that selection
// gives it.
template <typename T>
T* rowOf(T* base, int64_t step, int64_t y) {
  using B = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<B*>(base) + step * y);
}

inline int16_t saturate16(int64_t v) {
  return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Pixels from which the conversion asks the cache size.
constexpr int64_t kStreamFromPixels = 87382;

}  // namespace

void convertRow_16u32f(const uint16_t* pSrc, float* pDst, int32_t len, int32_t streaming) {
  int64_t i = 0;
  const int64_t n = len;
  if (streaming != 0) {
    // _mm_stream_ps needs a 16-byte aligned address, so single pixels are written until pDst + i
    // reaches one.
    while (i < n && (reinterpret_cast<uintptr_t>(pDst + i) & 15) != 0) {
      pDst[i] = static_cast<float>(pSrc[i]);
      ++i;
    }
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + i));
      // Interleaving with zero widens without sign, so 65535 stays 65535 instead of turning into
      // -1.
      _mm_stream_ps(pDst + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero)));
      _mm_stream_ps(pDst + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero)));
    }
    for (; i < n; ++i) pDst[i] = static_cast<float>(pSrc[i]);
    // Streaming stores are weakly ordered; the fence makes them visible before any store that
    // follows.
    _mm_sfence();
    return;
  }
  for (; i < n; ++i) pDst[i] = static_cast<float>(pSrc[i]);
}

// Six bytes per pixel are touched, two read and four written. With 100000 pixels that is 600000
// bytes, so a 524288-byte cache selects streaming and a 1048576-byte one does not. A failed cache
// query means ordinary stores.
bool convertStreams(int64_t pixels) {
  if (pixels < kStreamFromPixels) return false;
  int32_t cache = 0;
  if (!queryMaxCacheSize(&cache)) return false;
  return 6 * pixels >= int64_t{cache};
}

StatusCode convert_16u32f_C1R(const uint16_t* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                              ImageSize roiSize) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  OXV_CHECK(check::stepPositive(srcStep));
  OXV_CHECK(check::stepPositive(dstStep));
  const int64_t w = roiSize.width, h = roiSize.height, n = w * h;
  const int32_t streaming = convertStreams(n) ? 1 : 0;
  // Both planes are packed here, so the region runs as one long row; n must fit the int32_t
  // length.
  if (int64_t{srcStep} == 2 * w && int64_t{dstStep} == 2 * int64_t{srcStep} && n <= kInt32Max) {
    convertRow_16u32f(pSrc, pDst, static_cast<int32_t>(n), streaming);
    return StatusNoError;
  }
  for (int64_t y = 0; y < h; ++y)
    convertRow_16u32f(rowOf(pSrc, srcStep, y), rowOf(pDst, dstStep, y), roiSize.width, streaming);
  return StatusNoError;
}

StatusCode mulC_32f_C1R(const float* pSrc, int32_t srcStep, float value, float* pDst,
                        int32_t dstStep, ImageSize roiSize) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(roiSize.height, roiSize.width));
  for (int64_t y = 0; y < roiSize.height; ++y) {
    const float* s = rowOf(pSrc, srcStep, y);
    float* d = rowOf(pDst, dstStep, y);
    for (int64_t x = 0; x < roiSize.width; ++x) d[x] = s[x] * value;
  }
  return StatusNoError;
}

void mulCRow_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width) {
  const int32_t v = value;
  for (int32_t x = 0; x < width; ++x) pDst[x] = saturate16(int32_t{pSrc[x]} * v);
}

// An even value is halved beforehand, which is exact. For an odd one, ties go to the even result:
// p = 3 gives 2, p = 5 gives 2, p = -1 gives 0.
void mulCRowHalve_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width) {
  if ((value & 1) == 0) {
    mulCRow_16s(pSrc, static_cast<int16_t>(value / 2), pDst, width);
    return;
  }
  const int32_t v = value;
  for (int32_t x = 0; x < width; ++x) {
    const int32_t p = int32_t{pSrc[x]} * v;
    pDst[x] = saturate16((p & 3) == 3 ? (p + 1) >> 1 : p >> 1);
  }
}

// Divides by 2^n with ties to even; n must be at least 1. For n = 2 the bias is 1: p = 6 gives (6
// + 1 + 1) >> 2 = 2, p = 10 gives (10 + 1 + 0) >> 2 = 2.
void mulCRowShiftRight_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width,
                           int32_t n) {
  const int64_t v = value, bias = (int64_t{1} << (n - 1)) - 1;
  for (int32_t x = 0; x < width; ++x) {
    const int64_t p = int64_t{pSrc[x]} * v;
    pDst[x] = saturate16((p + bias + ((p >> n) & 1)) >> n);
  }
}

void mulCRowShiftLeft_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width,
                          int32_t n) {
  // Limits tested before scaling. For n = 3 they are 4095 and -4096: 4095 becomes 32760, while
  // 4096 saturates to 32767.
  const int32_t v = value, hi = 32767 >> n, lo = -32768 >> n;
  for (int32_t x = 0; x < width; ++x) {
    const int32_t q = saturate16(int32_t{pSrc[x]} * v);
    pDst[x] = q > hi ? int16_t{32767} : (q < lo ? int16_t{-32768} : static_cast<int16_t>(q * (1 << n)));
  }
}

// Serves left shifts of 15 or more, where even a product of 1 reaches 32768 and saturates, so only
// the sign matters.
void mulCRowSaturateSign_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width) {
  const int32_t v = value;
  for (int32_t x = 0; x < width; ++x) {
    const int32_t p = int32_t{pSrc[x]} * v;
    pDst[x] = p == 0 ? int16_t{0} : (p > 0 ? int16_t{32767} : int16_t{-32768});
  }
}

StatusCode mulCScale_16s_C1RSfs(const int16_t* pSrc, int32_t srcStep, int16_t value,
                                int16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                int32_t scaleFactor) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(roiSize.height, roiSize.width));
  // A product is at most 2^30 in magnitude, so dividing by 2^31 gives at most one half, which
  // rounds to the even 0.
  if (value == 0 || scaleFactor >= 31)
    return fillImage_16u_C1R(0, reinterpret_cast<uint16_t*>(pDst), dstStep, roiSize);
  if (scaleFactor == 0 && value == 1) return copyRegion_16u_C1R(pSrc, srcStep, pDst, dstStep, roiSize);
  for (int64_t y = 0; y < roiSize.height; ++y) {
    const int16_t* s = rowOf(pSrc, srcStep, y);
    int16_t* d = rowOf(pDst, dstStep, y);
    const int32_t w = roiSize.width;
    if (scaleFactor == 0) mulCRow_16s(s, value, d, w);
    else if (scaleFactor == 1) mulCRowHalve_16s(s, value, d, w);
    else if (scaleFactor >= 2) mulCRowShiftRight_16s(s, value, d, w, scaleFactor);
    else if (scaleFactor >= -14) mulCRowShiftLeft_16s(s, value, d, w, -scaleFactor);
    else mulCRowSaturateSign_16s(s, value, d, w);
  }
  return StatusNoError;
}

}  // namespace oxv::flow
