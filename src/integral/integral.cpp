// Integral images: checks, row drivers and the exported functions.
#include <cstdint>
#include <type_traits>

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

// ---- upright ----

// One upright plane over the rows of the source: row 0 the start value, then
// one kernel call per source row.
template <typename Src, typename Dst, typename Kernel>
void uprightPlane(const Src* src, int64_t srcStep, Dst* dst, int64_t dstStep, int64_t w,
                  int64_t h, Dst val, Kernel kernel) {
  fillRow(dst, w + 1, val);
  for (int64_t y = 0; y < h; ++y)
    kernel(rowAt(src, srcStep, y), rowAt(dst, dstStep, y), rowAt(dst, dstStep, y + 1), w, val);
}

// ---- tilted ----

template <typename Dst, typename Kernel>
void tiltedPlane(const uint8_t* src, int64_t srcStep, Dst* dst, int64_t dstStep, int64_t w,
                 int64_t h, Dst val, Kernel kernel) {
  fillRow(dst, w + 2, val);
  fillRow(rowAt(dst, dstStep, 1), w + 2, val);
  for (int64_t y = 0; y < h; ++y)
    kernel(rowAt(src, srcStep, y), rowAt(dst, dstStep, y + 1), rowAt(dst, dstStep, y),
           rowAt(dst, dstStep, y + 2), w);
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
  if constexpr (std::is_same_v<Src, float>)
    uprightPlane(pSrc, srcStep, pDst, dstStep, roi.width, roi.height, val, k.sum32f);
  else if constexpr (std::is_integral_v<Dst>)
    uprightPlane(pSrc, srcStep, pDst, dstStep, roi.width, roi.height, val, k.sum8u32s);
  else
    uprightPlane(pSrc, srcStep, pDst, dstStep, roi.width, roi.height, val, k.sum8u32f);
  return StatusNoError;
}

template <typename Sum, typename Sqr>
StatusCode sqrIntegral(const uint8_t* pSrc, int32_t srcStep, Sum* pDst, int32_t dstStep,
                       Sqr* pSqr, int32_t sqrStep, ImageSize roi, Sum val, Sqr valSqr) {
  OXV_CHECK(check::notNull(pSrc, pDst, pSqr));
  const Output outs[] = {{pDst, dstStep, 4, 1}, {pSqr, sqrStep, sizeof(Sqr), 1}};
  OXV_CHECK(checkIntegral(pSrc, srcStep, 1, roi, outs, 2));
  const int64_t w = roi.width;
  const IntegralRowKernels& k = integralRowKernels();
  if constexpr (sizeof(Sum) == 4 && std::is_integral_v<Sum>)
    uprightPlane(pSrc, srcStep, pDst, dstStep, w, roi.height, val, k.sum8u32s);
  else
    uprightPlane(pSrc, srcStep, pDst, dstStep, w, roi.height, val, k.sum8u32f);
  if constexpr (std::is_integral_v<Sqr>)
    uprightPlane(pSrc, srcStep, pSqr, sqrStep, w, roi.height, valSqr, k.sqr8u32s);
  else
    uprightPlane(pSrc, srcStep, pSqr, sqrStep, w, roi.height, valSqr, k.sqr8u64f);
  return StatusNoError;
}

template <typename T>
StatusCode tiltedIntegral(const uint8_t* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                          ImageSize roi, T val) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  const Output outs[] = {{pDst, dstStep, 4, 2}};
  OXV_CHECK(checkIntegral(pSrc, srcStep, 1, roi, outs, 1));
  const IntegralRowKernels& k = integralRowKernels();
  if constexpr (std::is_integral_v<T>)
    tiltedPlane(pSrc, srcStep, pDst, dstStep, roi.width, roi.height, val, k.tilted32s);
  else
    tiltedPlane(pSrc, srcStep, pDst, dstStep, roi.width, roi.height, val, k.tilted32f);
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
  if constexpr (std::is_integral_v<Sum>)
    tiltedPlane(pSrc, srcStep, pDst, dstStep, w, h, val, k.tilted32s);
  else
    tiltedPlane(pSrc, srcStep, pDst, dstStep, w, h, val, k.tilted32f);
  if constexpr (std::is_integral_v<Sqr>)
    tiltedPlane(pSrc, srcStep, pSqr, sqrStep, w, h, valSqr, k.tiltedSqr32s);
  else
    tiltedPlane(pSrc, srcStep, pSqr, sqrStep, w, h, valSqr, k.tiltedSqr64f);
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
