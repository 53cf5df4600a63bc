// Absolute differences: checks in the frame's order, the region driver and
// the exported functions.
#include "integral/absdiff.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "integral/integral_core.h"

namespace oxv::integral {
namespace {

// A plane read and the plane written: the same pixels (same pointer and, for
// more than one row, the same step) run in place; any other shared byte is
// refused.
StatusCode readAgainstWritten(const void* src, int64_t srcStep, int64_t srcPixel,
                              const RowSpan& written, int64_t width, int64_t height) {
  RowSpan read;
  // Only the bytes the rows really use count here, so two planes interleaved in the padding of
  // each other's rows can be told apart from planes that truly collide.
  OXV_CHECK(check::planeSpan(src, srcStep, 0, height - 1, width, srcPixel, 0, 0, &read));
  // With one row the steps never matter, so they may differ and the call still runs in place. The
  // last test compares the bytes used per row: written.end is the end of the written row counted
  // from its origin.
  const bool samePixels = src == written.origin && (srcStep == written.step || height == 1) &&
                          srcPixel * width == written.end;
  // Exact in-place is accepted because the row kernels load a pixel before storing to it. A plane
  // shifted by even one pixel would have source values overwritten before a later pixel reads
  // them.
  if (!samePixels && rowSpansOverlap(read, written)) return StatusInPlaceNotSupported;
  return StatusNoError;
}

// The frame's checks for e-byte elements: null pointers, sizes (a width
// above 2^31 - 1 counts as a size error), step lengths, then (e > 1)
// alignments; then spans and in-place.  src2 is null for the constant forms
// (hasSecond false).
StatusCode absDiffChecks(int64_t e, const void* src1, int64_t src1Step, bool hasSecond,
                         const void* src2, int64_t src2Step, const void* dst, int64_t dstStep,
                         int64_t w, int64_t h) {
  // The order of these checks is part of the behaviour: when several arguments are bad, the first
  // failing check decides the status the caller sees.
  OXV_CHECK(check::notNull(src1, dst));
  if (hasSecond) OXV_CHECK(check::notNull(src2));
  OXV_CHECK(check::size(w, h));
  // Reachable through the three-channel form, whose width arrives tripled: 715827883 pixels become
  // 2147483649 samples, just above the limit, while 715827882 become 2147483646 and pass.
  if (w > kInt32Max) return StatusSizeError;
  OXV_CHECK(check::stepCovers(src1Step, w, e));
  if (hasSecond) OXV_CHECK(check::stepCovers(src2Step, w, e));
  OXV_CHECK(check::stepCovers(dstStep, w, e));
  // Alignment is separate from length: 160 floats need 640 bytes, so a step of 642 is long enough
  // yet not a multiple of 4.
  OXV_CHECK(check::stepAligned(src1Step, e));
  if (hasSecond) OXV_CHECK(check::stepAligned(src2Step, e));
  OXV_CHECK(check::stepAligned(dstStep, e));
  RowSpan written;
  // One written span serves both comparisons below. The two sources are never compared with each
  // other, so they may overlap or be the same image.
  OXV_CHECK(check::planeSpan(dst, dstStep, 0, h - 1, w, e, 0, 0, &written));
  OXV_CHECK(readAgainstWritten(src1, src1Step, e, written, w, h));
  if (hasSecond) OXV_CHECK(readAgainstWritten(src2, src2Step, e, written, w, h));
  return StatusNoError;
}

}  // namespace

template <typename T>
void absDiffRegion(const T* src1, int64_t src1Step, const T* src2, int64_t src2Step, T value,
                   T* dst, int64_t dstStep, int64_t width, int64_t height) {
  // The kernel is picked once per region, not per row; plainAbsDiffRow is the scalar candidate
  // with the same signature.
  const AbsDiffRowFn<T> row = pixelRowKernel<T>(&PixelRowVectors::absDiff, plainAbsDiffRow<T>);
  // A null src2 is handed down as a null row, which is how the kernel knows to use value; no row
  // address is computed from the null pointer. A height of 0 writes nothing.
  for (int64_t y = 0; y < height; ++y)
    row(rowAt(src1, src1Step, y), src2 != nullptr ? rowAt(src2, src2Step, y) : nullptr, value,
        rowAt(dst, dstStep, y), width);
}

// The template body lives in this source file, so users of the header link against these three
// instantiations; another pixel type needs its own line here.
template void absDiffRegion<uint8_t>(const uint8_t*, int64_t, const uint8_t*, int64_t, uint8_t,
                                     uint8_t*, int64_t, int64_t, int64_t);
template void absDiffRegion<uint16_t>(const uint16_t*, int64_t, const uint16_t*, int64_t,
                                      uint16_t, uint16_t*, int64_t, int64_t, int64_t);
template void absDiffRegion<float>(const float*, int64_t, const float*, int64_t, float, float*,
                                   int64_t, int64_t, int64_t);

StatusCode absDiffBody_8u_C1R(const uint8_t* src1, int32_t src1Step, const uint8_t* src2,
                              int32_t src2Step, uint8_t* dst, int32_t dstStep, int64_t width,
                              int64_t height) {
  // The element size is 1 even for three channels, because width already counts samples: steps are
  // then checked against width bytes.
  OXV_CHECK(absDiffChecks(1, src1, src1Step, true, src2, src2Step, dst, dstStep, width, height));
  // The 0 is a filler: src2 has passed the null check, so the kernel never reads value.
  absDiffRegion<uint8_t>(src1, src1Step, src2, src2Step, 0, dst, dstStep, width, height);
  return StatusNoError;
}

namespace {

template <typename T>
StatusCode absDiff(const T* src1, int32_t src1Step, const T* src2, int32_t src2Step, T* dst,
                   int32_t dstStep, ImageSize roi) {
  // sizeof(T) is the element size in bytes, which turns on the alignment checks for 16u and 32f.
  OXV_CHECK(absDiffChecks(sizeof(T), src1, src1Step, true, src2, src2Step, dst, dstStep,
                          roi.width, roi.height));
  absDiffRegion<T>(src1, src1Step, src2, src2Step, T{}, dst, dstStep, roi.width, roi.height);
  return StatusNoError;
}

// value already clamped for the integer types.
template <typename T>
StatusCode absDiffC(const T* src, int32_t srcStep, T* dst, int32_t dstStep, ImageSize roi,
                    T value) {
  OXV_CHECK(absDiffChecks(sizeof(T), src, srcStep, false, nullptr, 0, dst, dstStep, roi.width,
                          roi.height));
  // The null second source selects the constant branch of the row kernel.
  absDiffRegion<T>(src, srcStep, nullptr, 0, value, dst, dstStep, roi.width, roi.height);
  return StatusNoError;
}

// Clamping comes before the narrowing cast, which would otherwise wrap: 300 as 8u becomes 255
// rather than 44, and -5 becomes 0. A pixel of 10 with value 300 therefore gives |10 - 255| = 245.
template <typename T>
T clampedConstant(int32_t value) {
  return static_cast<T>(std::clamp<int32_t>(value, 0, std::numeric_limits<T>::max()));
}

}  // namespace
}  // namespace oxv::integral

using namespace oxv::integral;

extern "C" OXV_API StatusCode oxviAbsDiff_8u_C1R(const uint8_t* pSrc1, int32_t src1Step,
                                                 const uint8_t* pSrc2, int32_t src2Step,
                                                 uint8_t* pDst, int32_t dstStep,
                                                 ImageSize roiSize) {
  return absDiffBody_8u_C1R(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize.width,
                            roiSize.height);
}

// Three interleaved channels as one channel three times as wide.
extern "C" OXV_API StatusCode oxviAbsDiff_8u_C3R(const uint8_t* pSrc1, int32_t src1Step,
                                                 const uint8_t* pSrc2, int32_t src2Step,
                                                 uint8_t* pDst, int32_t dstStep,
                                                 ImageSize roiSize) {
  // The int64_t factor makes the product 64-bit, so a large width cannot overflow before it is
  // checked. Steps stay as given since they are in bytes, and a negative width stays negative for
  // the size check.
  return absDiffBody_8u_C1R(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep,
                            int64_t{3} * roiSize.width, roiSize.height);
}

extern "C" OXV_API StatusCode oxviAbsDiff_16u_C1R(const uint16_t* pSrc1, int32_t src1Step,
                                                  const uint16_t* pSrc2, int32_t src2Step,
                                                  uint16_t* pDst, int32_t dstStep,
                                                  ImageSize roiSize) {
  return absDiff<uint16_t>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize);
}

extern "C" OXV_API StatusCode oxviAbsDiff_32f_C1R(const float* pSrc1, int32_t src1Step,
                                                  const float* pSrc2, int32_t src2Step,
                                                  float* pDst, int32_t dstStep,
                                                  ImageSize roiSize) {
  return absDiff<float>(pSrc1, src1Step, pSrc2, src2Step, pDst, dstStep, roiSize);
}

extern "C" OXV_API StatusCode oxviAbsDiffC_8u_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                  uint8_t* pDst, int32_t dstStep,
                                                  ImageSize roiSize, int32_t value) {
  return absDiffC<uint8_t>(pSrc, srcStep, pDst, dstStep, roiSize,
                           clampedConstant<uint8_t>(value));
}

extern "C" OXV_API StatusCode oxviAbsDiffC_16u_C1R(const uint16_t* pSrc, int32_t srcStep,
                                                   uint16_t* pDst, int32_t dstStep,
                                                   ImageSize roiSize, int32_t value) {
  return absDiffC<uint16_t>(pSrc, srcStep, pDst, dstStep, roiSize,
                            clampedConstant<uint16_t>(value));
}

extern "C" OXV_API StatusCode oxviAbsDiffC_32f_C1R(const float* pSrc, int32_t srcStep,
                                                   float* pDst, int32_t dstStep,
                                                   ImageSize roiSize, float value) {
  // The float constant is used unclamped: a pixel of 2 with value -3 gives 5, and a NaN value
  // makes every result NaN.
  return absDiffC<float>(pSrc, srcStep, pDst, dstStep, roiSize, value);
}
