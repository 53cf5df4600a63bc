// The argument-check frame every export uses.  Checks run in the order the
// caller writes them; the first failing one decides the status and nothing
// is written.  The usual order is: null pointers (-8), sizes (-6), steps
// against the row's bytes (-16), steps against the element size (-108),
// then the family's own codes, then sizes and planes beyond 64 bits (-232,
// frame/extent.h), then in-place (-9998).
//
//   OXV_CHECK(check::notNull(pSrc, pDst));
//   OXV_CHECK(check::size(roi.width, roi.height));
//   OXV_CHECK(check::stepCovers(srcStep, roi.width, channels * sizeof(T)));
//   OXV_CHECK(check::stepAligned(srcStep, sizeof(T)));
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "oxvcv.h"

#define OXV_CHECK(expr)                                 \
  do {                                                  \
    const StatusCode oxvCheckStatus_ = (expr);          \
    if (oxvCheckStatus_ != StatusNoError) return oxvCheckStatus_; \
  } while (0)

namespace oxv {

inline constexpr int64_t kInt32Max = 0x7FFFFFFF;

namespace check {

// -8 when any pointer is null.
template <typename... P>
constexpr StatusCode notNull(const P*... ptrs) {
  return ((ptrs == nullptr) || ...) ? StatusNullPointer : StatusNoError;
}

// -6 when any extent is below 1.
template <typename... N>
constexpr StatusCode size(N... extents) {
  return ((static_cast<int64_t>(extents) < 1) || ...) ? StatusSizeError : StatusNoError;
}

// -6 unless lo <= v (a minimum count other than 1).
constexpr StatusCode atLeast(int64_t v, int64_t lo) {
  return v < lo ? StatusSizeError : StatusNoError;
}

// -16 when a step is smaller than the row: width pixels of pixelBytes bytes.
// The product is formed in 128 bits, so huge 64-bit widths cannot wrap.
constexpr StatusCode stepCovers(int64_t step, int64_t width, int64_t pixelBytes) {
  return static_cast<__int128>(step) < static_cast<__int128>(width) * pixelBytes ? StatusStepError
                                                                               : StatusNoError;
}

// -16 when a step is below 1.
constexpr StatusCode stepPositive(int64_t step) {
  return step < 1 ? StatusStepError : StatusNoError;
}

// -108 when a step is not a multiple of the element size.
constexpr StatusCode stepAligned(int64_t step, int64_t elementBytes) {
  return (elementBytes > 1 && step % elementBytes != 0) ? StatusStepAlignmentError
                                                         : StatusNoError;
}

// -232 when a value that 32-bit arithmetic follows exceeds 2^31-1.
constexpr StatusCode fitsInt32(int64_t v) {
  return v > kInt32Max ? StatusSizeTooLarge : StatusNoError;
}

// -9998 when source and destination coincide and the operation cannot run in place.
inline StatusCode notInPlace(const void* src, const void* dst) {
  return src == dst ? StatusInPlaceNotSupported : StatusNoError;
}

// A "must be above zero" test that refuses NaN too.
inline bool positive(double v) { return v > 0.0; }
inline bool finitePositive(double v) { return v > 0.0 && std::isfinite(v); }

}  // namespace check

// Border-type helpers shared by the filter families.
namespace border {

inline constexpr int32_t kKindMask = 0x0F;
inline constexpr int32_t kInMemMask = 0xF0;

constexpr int32_t kind(int32_t borderType) { return borderType & kKindMask; }
constexpr int32_t inMemFlags(int32_t borderType) { return borderType & kInMemMask; }

// Filter families: values up to 255 that are exactly BorderInMem or whose kind
// is replicate, mirror or constant (any flags).
constexpr bool filterAccepts(int32_t borderType) {
  if (borderType < 0 || borderType > 255) return false;
  if (borderType == BorderInMem) return true;
  const int32_t k = kind(borderType);
  return k == BorderReplicate || k == BorderMirror || k == BorderConst;
}

// Morphology: values up to 4095 with kinds 1, 3, 5, 6, or exactly BorderInMem.
constexpr bool morphologyAccepts(int32_t borderType) {
  if (borderType < 0 || borderType > 4095) return false;
  if (borderType == BorderInMem) return true;
  const int32_t k = kind(borderType);
  return k == BorderReplicate || k == BorderMirror || k == BorderDefault || k == BorderConst;
}

}  // namespace border

// 64-bit row bytes of width pixels of `channels` elements of `elementBytes`,
// for sizes already checked (frame/extent.h: Checked, check::spanAddressable).
constexpr int64_t rowBytes(int64_t width, int64_t channels, int64_t elementBytes) {
  return width * channels * elementBytes;
}

// Byte offset of row y at `step`, always in 64 bits: the plane's rows are
// known to be reachable (check::spanAddressable in frame/extent.h).
template <typename T>
inline T* rowAt(T* base, int64_t step, int64_t y) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + step * y);
}

}  // namespace oxv
