// Lens undistortion: the size query, the radial undistortion exports and the
// camera map export: checks, constants under the caller's rounding, and the
// kernel's run under round-toward-zero.
#include <xmmintrin.h>

#include <cstdint>

#include "frame/check.h"
#include "frame/overlap.h"
#include "tracking/tracking_core.h"

namespace oxv::undistort {
namespace {

int64_t bufferBytes(int64_t width) { return 24 * ((width + 3) & ~int64_t{3}) + 32; }

float* alignedBuffer(uint8_t* p) {
  if (p == nullptr) return nullptr;
  const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31};
  return reinterpret_cast<float*>(a);
}

// fx or fy of either zero, or NaN, is refused.
bool badFocal(float f) { return !(f < 0.0f || f > 0.0f); }

// The work buffer holds column terms written before the first pixel is read
// or written and read again for every row: a buffer sharing a byte with a
// plane the call reads or writes would be read after it changed.
bool bufferMeetsPlane(const uint8_t* pBuffer, int32_t width, const void* plane, int32_t step,
                      int32_t height, int64_t rowBytes) {
  if (pBuffer == nullptr) return false;
  return rowSpansOverlap({pBuffer, 0, 0, 1, 0, bufferBytes(width)},
                         {plane, step, 0, height, 0, rowBytes});
}

template <typename T, int C>
StatusCode undistortRadial(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                           ImageSize roi, float fx, float fy, float cx, float cy, float k1,
                           float k2, uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc));
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(roi.width, roi.height));
  OXV_CHECK(check::stepCovers(srcStep, roi.width, C * sizeof(T)));
  OXV_CHECK(check::stepCovers(dstStep, roi.width, C * sizeof(T)));
  OXV_CHECK(check::stepAligned(srcStep, sizeof(T)));
  OXV_CHECK(check::stepAligned(dstStep, sizeof(T)));
  if (badFocal(fx) || badFocal(fy)) return StatusBadArgument;
  // Any source pixel may be sampled: the destination may not share a byte
  // with the source region.
  const int64_t rowBytes = int64_t{roi.width} * C * sizeof(T);
  if (rowSpansOverlap({pSrc, srcStep, 0, roi.height, 0, rowBytes},
                      {pDst, dstStep, 0, roi.height, 0, rowBytes}) ||
      bufferMeetsPlane(pBuffer, roi.width, pSrc, srcStep, roi.height, rowBytes) ||
      bufferMeetsPlane(pBuffer, roi.width, pDst, dstStep, roi.height, rowBytes))
    return StatusInPlaceNotSupported;

  // The constants under the caller's rounding, then the kernel under
  // round-toward-zero.
  RadialConstants k;
  k.ifx2 = 1.0f / (fx * fx);
  k.ify2 = 1.0f / (fy * fy);
  k.k1 = k1;
  k.k2 = k2;
  k.k2x2 = k2 + k2;
  k.cx = cx;
  k.cy = cy;
  k.wLast = static_cast<float>(roi.width - 1);
  k.hLast = static_cast<float>(roi.height - 1);
  constexpr int typeIndex = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : 2;
  const RadialCall call{reinterpret_cast<const uint8_t*>(pSrc), srcStep,
                        reinterpret_cast<uint8_t*>(pDst), dstStep, roi.width, roi.height, &k,
                        alignedBuffer(pBuffer)};
  const RadialKernel kernel = radialKernel(typeIndex, C, pBuffer != nullptr);
  // Keep every constant formed before the rounding changes.
  asm volatile("" : : "m"(k) : "memory");
  const uint32_t saved = _mm_getcsr();
  _mm_setcsr(saved | 0x6000u);
  kernel(call);
  asm volatile("" : : : "memory");
  _mm_setcsr(saved);
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::undistort

using namespace oxv;
using namespace oxv::undistort;

extern "C" {

OXV_API StatusCode oxviUndistortGetSize(ImageSize roiSize, int32_t* pBufferSize) {
  OXV_CHECK(check::notNull(pBufferSize));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  const int64_t bytes = bufferBytes(roiSize.width);
  OXV_CHECK(check::fitsInt32(bytes));
  *pBufferSize = static_cast<int32_t>(bytes);
  return StatusNoError;
}

#define OXV_UNDISTORT_EXPORT(tn, cn, T, C)                                                        \
  OXV_API StatusCode oxviUndistortRadial_##tn##_##cn##R(                                          \
      const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep, ImageSize roiSize, float fx,     \
      float fy, float cx, float cy, float k1, float k2, uint8_t* pBuffer) {                      \
    return undistortRadial<T, C>(pSrc, srcStep, pDst, dstStep, roiSize, fx, fy, cx, cy, k1, k2,  \
                                 pBuffer);                                                        \
  }

OXV_TRACKING_PLANE_FORMS(OXV_UNDISTORT_EXPORT)

OXV_API StatusCode oxviCreateMapCameraUndistort_32f_C1R(float* pxMap, int32_t xStep, float* pyMap,
                                                        int32_t yStep, ImageSize roiSize, float fx,
                                                        float fy, float cx, float cy, float k1,
                                                        float k2, float p1, float p2,
                                                        uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pxMap));
  OXV_CHECK(check::notNull(pyMap));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  OXV_CHECK(check::stepCovers(xStep, roiSize.width, 4));
  OXV_CHECK(check::stepCovers(yStep, roiSize.width, 4));
  OXV_CHECK(check::stepAligned(xStep, 4));
  OXV_CHECK(check::stepAligned(yStep, 4));
  if (badFocal(fx) || badFocal(fy)) return StatusBadArgument;
  const int64_t mapRowBytes = int64_t{roiSize.width} * 4;
  if (bufferMeetsPlane(pBuffer, roiSize.width, pxMap, xStep, roiSize.height, mapRowBytes) ||
      bufferMeetsPlane(pBuffer, roiSize.width, pyMap, yStep, roiSize.height, mapRowBytes))
    return StatusInPlaceNotSupported;
  MapConstants k{};
  k.k1 = k1;
  k.k2 = k2;
  k.cx = cx;
  k.cy = cy;
  const bool tangential = !(p1 == 0.0f && p2 == 0.0f);
  if (!tangential) {
    k.ifx2 = 1.0f / (fx * fx);
    k.ify2 = 1.0f / (fy * fy);
    k.k2x2 = k2 + k2;
  } else {
    k.ifx = 1.0f / fx;
    k.ify = 1.0f / fy;
    k.p2fx = p2 * fx;
    k.p1fy = p1 * fy;
    k.p1x2 = p1 + p1;
    k.p2x2 = p2 + p2;
  }
  cameraMap({pxMap, xStep, pyMap, yStep, roiSize.width, roiSize.height, &k, alignedBuffer(pBuffer),
             tangential});
  return StatusNoError;
}

}  // extern "C"
