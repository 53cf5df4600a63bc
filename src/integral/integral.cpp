// Integral images: checks, row drivers and the exported functions.
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "frame/cache.h"
#include "frame/check.h"
#include "frame/vector.h"
#include "integral/integral_core.h"
#include "integral/integral_kernels.h"
#include "integral/integral_planes.h"

namespace oxv::integral {
namespace {

// Rows of a plane of `bytes` bytes each, for the overlap tests.
struct PlaneExtent {
  const void* base;
  int64_t step;
  int64_t rows;
  int64_t rowBytes;
};

bool overlap(const PlaneExtent& a, const PlaneExtent& b) {
  return extentsOverlap(a.base, a.step, a.rows, a.rowBytes, b.base, b.step, b.rows, b.rowBytes);
}

// Writes `value` into n elements.
template <typename T>
void fillRow(T* row, int64_t n, T value) {
  if constexpr (sizeof(T) == 4) {
    uint32_t bits;
    __builtin_memcpy(&bits, &value, 4);
    setVectorLarge_32s(bits, row, n);
  } else {
    uint64_t bits;
    __builtin_memcpy(&bits, &value, 8);
    setVector_64s(bits, row, n);
  }
}

// ---- planes, in bands of rows ----

// An upright plane: row 0 the start value, then row y + 1 from row y and
// source row y.
template <typename Dst, typename Kernel>
struct UprightPlane {
  Dst* dst;
  int64_t step;
  Dst val;
  Kernel kernel;
  void start(int64_t w) const { fillRow(dst, w + 1, val); }
  int64_t rowBytes(int64_t w) const { return (w + 1) * int64_t{sizeof(Dst)}; }
  template <typename Src>
  void row(const Src* src, int64_t y, int64_t w) const {
    kernel(src, rowAt(dst, step, y), rowAt(dst, step, y + 1), w, val);
  }
};

// A tilted plane: rows 0 and 1 the start value, then row y + 2 from rows
// y + 1 and y and source row y.
template <typename Dst, typename Kernel>
struct TiltedPlane {
  Dst* dst;
  int64_t step;
  Dst val;
  Kernel kernel;
  void start(int64_t w) const {
    fillRow(dst, w + 2, val);
    fillRow(rowAt(dst, step, 1), w + 2, val);
  }
  int64_t rowBytes(int64_t w) const { return (w + 2) * int64_t{sizeof(Dst)}; }
  void row(const uint8_t* src, int64_t y, int64_t w) const {
    kernel(src, rowAt(dst, step, y + 1), rowAt(dst, step, y), rowAt(dst, step, y + 2), w);
  }
};

template <typename Dst, typename Kernel>
UprightPlane<Dst, Kernel> upright(Dst* dst, int64_t step, Dst val, Kernel kernel) {
  return {dst, step, val, kernel};
}
template <typename Dst, typename Kernel>
TiltedPlane<Dst, Kernel> tilted(Dst* dst, int64_t step, Dst val, Kernel kernel) {
  return {dst, step, val, kernel};
}

// The planes of one call over the rows of the source, in bands of rows:
// each plane takes the band's rows in turn, so that the second plane finds
// the band's source rows in the cache (on planes larger than the cache a
// pass per plane reads the whole source from memory again), while each
// plane still runs its rows one after another (its rows above at hand).  A
// band holds rows of the source and of all planes up to a quarter of the
// largest cache; one plane, or no answer to the cache query: one band.
template <typename Src, typename... Planes>
void planesInBands(const Src* src, int64_t srcStep, int64_t w, int64_t h, const Planes&... planes) {
  (planes.start(w), ...);
  int64_t band = h;
  int32_t cache = 0;
  if (sizeof...(Planes) > 1 && queryMaxCacheSize(&cache)) {
    const int64_t rowBytes = w * int64_t{sizeof(Src)} + (planes.rowBytes(w) + ...);
    band = std::max<int64_t>(1, (int64_t{cache} >> 2) / rowBytes);
  }
  for (int64_t y0 = 0; y0 < h; y0 += band) {
    const int64_t y1 = std::min(h, y0 + band);
    const auto rows = [&](const auto& plane) {
      for (int64_t y = y0; y < y1; ++y) plane.row(rowAt(src, srcStep, y), y, w);
    };
    (rows(planes), ...);
  }
}

// The checks every integral export shares: pointers, sizes, then the source
// step against its row, each output step against (w + extra) elements, then
// the outputs' alignment; last, outputs that overlap the source or each
// other (their rows would be read after being written).
struct Output {
  const void* base;
  int64_t step;
  int64_t elementBytes;
  int64_t extra;  // columns beyond the width (1 upright, 2 tilted)
};

StatusCode checkIntegral(const void* src, int64_t srcStep, int64_t srcElementBytes,
                         ImageSize roi, const Output* outs, int count) {
  const int64_t w = roi.width, h = roi.height;
  OXV_CHECK(check::size(w, h));
  OXV_CHECK(check::stepCovers(srcStep, w, srcElementBytes));
  for (int i = 0; i < count; ++i)
    OXV_CHECK(check::stepCovers(outs[i].step, w + outs[i].extra, outs[i].elementBytes));
  OXV_CHECK(check::stepAligned(srcStep, srcElementBytes));
  for (int i = 0; i < count; ++i) OXV_CHECK(check::stepAligned(outs[i].step, outs[i].elementBytes));
  const PlaneExtent source{src, srcStep, h, w * srcElementBytes};
  for (int i = 0; i < count; ++i) {
    const PlaneExtent out{outs[i].base, outs[i].step, h + outs[i].extra,
                          (w + outs[i].extra) * outs[i].elementBytes};
    if (overlap(source, out)) return StatusInPlaceNotSupported;
    for (int j = 0; j < i; ++j) {
      const PlaneExtent other{outs[j].base, outs[j].step, h + outs[j].extra,
                              (w + outs[j].extra) * outs[j].elementBytes};
      if (overlap(other, out)) return StatusInPlaceNotSupported;
    }
  }
  return StatusNoError;
}

}  // namespace

// ---- the exports' bodies ----------------------------------------------------------------

template <typename Src, typename Dst>
StatusCode uprightIntegral(const Src* pSrc, int32_t srcStep, Dst* pDst, int32_t dstStep,
                           ImageSize roi, Dst val) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  const Output outs[] = {{pDst, dstStep, 4, 1}};
  OXV_CHECK(checkIntegral(pSrc, srcStep, sizeof(Src), roi, outs, 1));
  const IntegralRowKernels& k = integralRowKernels();
  const int64_t w = roi.width, h = roi.height;
  if constexpr (std::is_same_v<Src, float>)
    planesInBands(pSrc, srcStep, w, h, upright(pDst, dstStep, val, k.sum32f));
  else if constexpr (std::is_integral_v<Dst>)
    planesInBands(pSrc, srcStep, w, h, upright(pDst, dstStep, val, k.sum8u32s));
  else
    planesInBands(pSrc, srcStep, w, h, upright(pDst, dstStep, val, k.sum8u32f));
  return StatusNoError;
}

template <typename Sum, typename Sqr>
StatusCode sqrIntegral(const uint8_t* pSrc, int32_t srcStep, Sum* pDst, int32_t dstStep,
                       Sqr* pSqr, int32_t sqrStep, ImageSize roi, Sum val, Sqr valSqr) {
  OXV_CHECK(check::notNull(pSrc, pDst, pSqr));
  const Output outs[] = {{pDst, dstStep, 4, 1}, {pSqr, sqrStep, sizeof(Sqr), 1}};
  OXV_CHECK(checkIntegral(pSrc, srcStep, 1, roi, outs, 2));
  const int64_t w = roi.width, h = roi.height;
  const IntegralRowKernels& k = integralRowKernels();
  const auto sum = [&] {
    if constexpr (std::is_integral_v<Sum>)
      return upright(pDst, dstStep, val, k.sum8u32s);
    else
      return upright(pDst, dstStep, val, k.sum8u32f);
  }();
  if constexpr (std::is_integral_v<Sqr>)
    planesInBands(pSrc, srcStep, w, h, sum, upright(pSqr, sqrStep, valSqr, k.sqr8u32s));
  else
    planesInBands(pSrc, srcStep, w, h, sum, upright(pSqr, sqrStep, valSqr, k.sqr8u64f));
  return StatusNoError;
}

template <typename T>
StatusCode tiltedIntegral(const uint8_t* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                          ImageSize roi, T val) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  const Output outs[] = {{pDst, dstStep, 4, 2}};
  OXV_CHECK(checkIntegral(pSrc, srcStep, 1, roi, outs, 1));
  const IntegralRowKernels& k = integralRowKernels();
  const int64_t w = roi.width, h = roi.height;
  if constexpr (std::is_integral_v<T>)
    planesInBands(pSrc, srcStep, w, h, tilted(pDst, dstStep, val, k.tilted32s));
  else
    planesInBands(pSrc, srcStep, w, h, tilted(pDst, dstStep, val, k.tilted32f));
  return StatusNoError;
}

template <typename Sum, typename Sqr>
StatusCode tiltedSqrIntegral(const uint8_t* pSrc, int32_t srcStep, Sum* pDst, int32_t dstStep,
                             Sqr* pSqr, int32_t sqrStep, ImageSize roi, Sum val, Sqr valSqr) {
  OXV_CHECK(check::notNull(pSrc, pDst, pSqr));
  const Output outs[] = {{pDst, dstStep, 4, 2}, {pSqr, sqrStep, sizeof(Sqr), 2}};
  OXV_CHECK(checkIntegral(pSrc, srcStep, 1, roi, outs, 2));
  const IntegralRowKernels& k = integralRowKernels();
  const int64_t w = roi.width, h = roi.height;
  const auto sum = [&] {
    if constexpr (std::is_integral_v<Sum>)
      return tilted(pDst, dstStep, val, k.tilted32s);
    else
      return tilted(pDst, dstStep, val, k.tilted32f);
  }();
  if constexpr (std::is_integral_v<Sqr>)
    planesInBands(pSrc, srcStep, w, h, sum, tilted(pSqr, sqrStep, valSqr, k.tiltedSqr32s));
  else
    planesInBands(pSrc, srcStep, w, h, sum, tilted(pSqr, sqrStep, valSqr, k.tiltedSqr64f));
  return StatusNoError;
}

const IntegralRowKernels& plainIntegralRowKernels() {
  static constexpr IntegralRowKernels kPlain = {
      plain::sumRow_8u32s,           plain::sqrRow_8u32s,          plain::sqrRow_8u64f,
      plain::sumRowFloat<uint8_t>,   plain::sumRowFloat<float>,    plain::tiltedRow_32s<false>,
      plain::tiltedRow_32s<true>,    plain::tiltedRow_32f,         plain::tiltedRow_64f};
  return kPlain;
}

const IntegralRowKernels& integralRowKernels() {
  if (const IntegralRowKernels* v = vectorIntegralRowKernels()) return *v;
  return plainIntegralRowKernels();
}

}  // namespace oxv::integral

using namespace oxv::integral;

extern "C" {

OXV_API StatusCode oxviIntegral_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep, int32_t* pDst,
                                          int32_t dstStep, ImageSize roiSize, int32_t val) {
  return uprightIntegral<uint8_t, int32_t>(pSrc, srcStep, pDst, dstStep, roiSize, val);
}
OXV_API StatusCode oxviIntegral_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                          int32_t dstStep, ImageSize roiSize, float val) {
  return uprightIntegral<uint8_t, float>(pSrc, srcStep, pDst, dstStep, roiSize, val);
}
OXV_API StatusCode oxviIntegral_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                        int32_t dstStep, ImageSize roiSize) {
  return uprightIntegral<float, float>(pSrc, srcStep, pDst, dstStep, roiSize, 0.0f);
}

// (name suffix, sum type, squared type): one row per squared-integral form.
#define OXV_SQR_INTEGRAL_VARIANTS(X) \
  X(8u32s, int32_t, int32_t)         \
  X(8u32s64f, int32_t, double)       \
  X(8u32f64f, float, double)

#define OXV_SQR_INTEGRAL_EXPORT(sfx, Sum, Sqr)                                                    \
  OXV_API StatusCode oxviSqrIntegral_##sfx##_C1R(const uint8_t* pSrc, int32_t srcStep, Sum* pDst, \
                                                  int32_t dstStep, Sqr* pSqr, int32_t sqrStep,    \
                                                  ImageSize roiSize, Sum val, Sqr valSqr) {       \
    return sqrIntegral<Sum, Sqr>(pSrc, srcStep, pDst, dstStep, pSqr, sqrStep, roiSize, val,      \
                                 valSqr);                                                         \
  }                                                                                               \
  OXV_API StatusCode oxviTiltedSqrIntegral_##sfx##_C1R(                                          \
      const uint8_t* pSrc, int32_t srcStep, Sum* pDst, int32_t dstStep, Sqr* pSqr,               \
      int32_t sqrStep, ImageSize roiSize, Sum val, Sqr valSqr) {                                  \
    return tiltedSqrIntegral<Sum, Sqr>(pSrc, srcStep, pDst, dstStep, pSqr, sqrStep, roiSize,     \
                                       val, valSqr);                                              \
  }

OXV_SQR_INTEGRAL_VARIANTS(OXV_SQR_INTEGRAL_EXPORT)

OXV_API StatusCode oxviTiltedIntegral_8u32s_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                int32_t* pDst, int32_t dstStep, ImageSize roiSize,
                                                int32_t val) {
  return tiltedIntegral<int32_t>(pSrc, srcStep, pDst, dstStep, roiSize, val);
}
OXV_API StatusCode oxviTiltedIntegral_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                                int32_t dstStep, ImageSize roiSize, float val) {
  return tiltedIntegral<float>(pSrc, srcStep, pDst, dstStep, roiSize, val);
}

}  // extern "C"
