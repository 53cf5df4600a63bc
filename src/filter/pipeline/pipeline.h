// Filter pipelines: the row-border pass (one filtered row through each entry
// of the caller's row-pointer array) and the column pass (kernelSize rows of
// such an array combined into each row of an image plane).
//
// This header is the family's internal interface:
//   - the buffer-size functions, which the Gaussian and fixed-kernel filters
//     call to size their own row and column passes;
//   - the argument checks of every row-border and column export, in each
//     export's order, with the variant constants that drive them;
//   - the routing of a call by type, channels and kernel length, and the
//     coefficient layouts the exports prepare in the work buffer;
//   - the dispatchers of the 16s and 16u row-border pass.
#pragma once
#include <cstdint>

#include "frame/check.h"
#include "frame/overlap.h"
#include "oxvcv.h"

namespace oxv::pipeline {

// ---------------------------------------------------------------------------
// Buffer sizes.  Each takes (region, kernelSize, out) and checks, in order:
// a null out -> -8; a width, height or kernelSize below 1 -> -6.  The size is
// formed in 64 bits; one above 2^31-1 -> -232.  Nothing is written on failure.

// Row-border pass.
StatusCode rowBorderPipelineBufferSize_16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode rowBorderPipelineBufferSize_16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode rowBorderPipelineBufferSize_16u_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode rowBorderPipelineBufferSize_16u_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode rowBorderPipelineBufferSize_32f_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode rowBorderPipelineBufferSize_32f_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode rowBorderPipelineBufferSize_8u16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode rowBorderPipelineBufferSize_8u16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode rowBorderPipelineBufferSize_Low_16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode rowBorderPipelineBufferSize_Low_16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);

// Column pass.  The 16s query serves the 16s8s, 16s8u and 16s destinations;
// the 32f query serves one and three channels.
StatusCode columnPipelineBufferSize_16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode columnPipelineBufferSize_16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode columnPipelineBufferSize_16u_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode columnPipelineBufferSize_16u_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode columnPipelineBufferSize_32f(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode columnPipelineBufferSize_Low_16s_C1R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);
StatusCode columnPipelineBufferSize_Low_16s_C3R(ImageSize roiSize, int32_t kernelSize, int32_t* pBufferSize);

// ---------------------------------------------------------------------------
// Argument checks of the row-border exports.

enum class DivisorRule : uint8_t {
  None,        // no divisor argument
  NonZero,     // 0 -> StatusBadArgument
  AtLeastOne,  // below 1 -> StatusBadArgument
};

struct RowBorderVariant {
  int32_t channels;            // 1 or 3
  int32_t srcElementBytes;     // 1, 2 or 4
  bool stepAlignmentTest;      // srcStep must be a multiple of the element size
  DivisorRule divisor;
  bool divisorBeforeBorder;    // which of the two last tests comes first
};

inline constexpr RowBorderVariant kRowBorder16sC1{1, 2, true, DivisorRule::NonZero, true};
inline constexpr RowBorderVariant kRowBorder16sC3{3, 2, true, DivisorRule::NonZero, false};
inline constexpr RowBorderVariant kRowBorder16uC1{1, 2, true, DivisorRule::AtLeastOne, true};
inline constexpr RowBorderVariant kRowBorder16uC3{3, 2, true, DivisorRule::AtLeastOne, true};
inline constexpr RowBorderVariant kRowBorder32fC1{1, 4, true, DivisorRule::None, false};
inline constexpr RowBorderVariant kRowBorder32fC3{3, 4, true, DivisorRule::None, false};
// The one-channel 8u16s divisor is tested by its dispatcher, after the border.
inline constexpr RowBorderVariant kRowBorder8u16sC1{1, 1, false, DivisorRule::NonZero, false};
inline constexpr RowBorderVariant kRowBorder8u16sC3{3, 1, false, DivisorRule::NonZero, true};
inline constexpr RowBorderVariant kRowBorderLow16sC1{1, 2, true, DivisorRule::NonZero, true};
inline constexpr RowBorderVariant kRowBorderLow16sC3{3, 2, true, DivisorRule::NonZero, true};

// The row-border border test: values up to 255 that are exactly BorderInMem
// or of kind replicate, mirror or constant with any flags.
constexpr bool rowBorderAccepts(int32_t borderType) { return border::filterAccepts(borderType); }

namespace detail {
inline StatusCode divisorStatus(DivisorRule rule, int32_t divisor) {
  switch (rule) {
    case DivisorRule::NonZero: return divisor == 0 ? StatusBadArgument : StatusNoError;
    case DivisorRule::AtLeastOne: return divisor < 1 ? StatusBadArgument : StatusNoError;
    case DivisorRule::None: break;
  }
  return StatusNoError;
}
}  // namespace detail

// The last check of a row-border export: the rows are filtered top down, an
// output row written before the source bytes it meets are read (its own
// row's, or a later row's with their in-memory borders) would change them:
// -9998.  An output row may lie over source rows already filtered.
template <typename Src, typename Dst>
StatusCode checkRowBorderOutputs(const RowBorderVariant& v, const Src* pSrc, int32_t srcStep,
                                 Dst* const* ppDst, ImageSize roiSize, int32_t kernelSize,
                                 int32_t xAnchor, int32_t borderType) {
  const int64_t pixelBytes = int64_t{v.channels} * v.srcElementBytes;
  const int64_t left = (borderType & BorderInMemLeft) != 0 ? xAnchor : 0;
  const int64_t right = (borderType & BorderInMemRight) != 0 ? int64_t{kernelSize} - 1 - xAnchor : 0;
  const int64_t outBytes = int64_t{v.channels} * int64_t{sizeof(Dst)};
  for (int64_t y = 0; y < roiSize.height; ++y) {
    const RowSpan unread{pSrc, srcStep, y, roiSize.height - y, -left * pixelBytes,
                         (roiSize.width + right) * pixelBytes};
    const RowSpan out{ppDst[y], srcStep, 0, 1, 0, roiSize.width * outBytes};
    if (rowSpansOverlap(unread, out)) return StatusInPlaceNotSupported;
  }
  return StatusNoError;
}

// Every check of a row-border export, in its order; the first failure
// decides.  pBorderValue is the three-channel border value pointer (unused
// for one channel); divisor is ignored where the variant has none.
template <typename Src, typename Dst, typename Coef>
StatusCode checkRowBorderArgs(const RowBorderVariant& v, const Src* pSrc, int32_t srcStep,
                              Dst* const* ppDst, ImageSize roiSize, const Coef* pKernel,
                              int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                              const void* pBorderValue, int32_t divisor, const uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(pSrc, ppDst, pKernel, pBuffer));
  OXV_CHECK(check::size(roiSize.height));
  OXV_CHECK(check::size(roiSize.width));
  for (int64_t y = 0; y < roiSize.height; ++y)
    if (ppDst[y] == nullptr) return StatusNullPointer;
  if (v.channels == 3) OXV_CHECK(check::notNull(pBorderValue));
  OXV_CHECK(check::size(kernelSize));
  if (static_cast<uint32_t>(xAnchor) >= static_cast<uint32_t>(kernelSize)) return StatusAnchorError;
  OXV_CHECK(check::stepCovers(srcStep, roiSize.width, int64_t{v.channels} * v.srcElementBytes));
  if (v.stepAlignmentTest) OXV_CHECK(check::stepAligned(srcStep, v.srcElementBytes));
  const StatusCode borderStatus = rowBorderAccepts(borderType) ? StatusNoError : StatusBorderError;
  const StatusCode divisorStatus = detail::divisorStatus(v.divisor, divisor);
  if (v.divisorBeforeBorder) {
    OXV_CHECK(divisorStatus);
    OXV_CHECK(borderStatus);
  } else {
    OXV_CHECK(borderStatus);
    OXV_CHECK(divisorStatus);
  }
  return checkRowBorderOutputs(v, pSrc, srcStep, ppDst, roiSize, kernelSize, xAnchor, borderType);
}

// ---------------------------------------------------------------------------
// Argument checks of the column exports.

struct ColumnVariant {
  int32_t channels;          // 1 or 3
  int32_t dstElementBytes;   // 1, 2 or 4
  bool stepAlignmentTest;    // dstStep must be a multiple of the element size
  bool hasDivisor;           // integer variants; 0 -> StatusBadArgument
};

inline constexpr ColumnVariant kColumn16s8sC1{1, 1, false, true};
inline constexpr ColumnVariant kColumn16s8sC3{3, 1, false, true};
inline constexpr ColumnVariant kColumn16s8uC1{1, 1, false, true};
inline constexpr ColumnVariant kColumn16s8uC3{3, 1, false, true};
inline constexpr ColumnVariant kColumn16sC1{1, 2, true, true};
inline constexpr ColumnVariant kColumn16sC3{3, 2, true, true};
inline constexpr ColumnVariant kColumn16uC1{1, 2, true, true};
inline constexpr ColumnVariant kColumn16uC3{3, 2, true, true};
inline constexpr ColumnVariant kColumn32fC1{1, 4, true, false};
inline constexpr ColumnVariant kColumn32fC3{3, 4, true, false};
inline constexpr ColumnVariant kColumnLow16sC1{1, 2, true, true};
inline constexpr ColumnVariant kColumnLow16sC3{3, 2, true, true};

// Every check of a column export, in its order.  The window holds
// height + kernelSize - 1 row pointers (formed in 64 bits; above 2^31-1
// -> -232), each tested before kernelSize itself is.
template <typename Row, typename Dst, typename Coef>
StatusCode checkColumnArgs(const ColumnVariant& v, const Row* const* ppSrc, const Dst* pDst,
                           int32_t dstStep, ImageSize dstRoiSize, const Coef* pKernel,
                           int32_t kernelSize, int32_t divisor, const uint8_t* pBuffer) {
  OXV_CHECK(check::notNull(ppSrc, pDst, pKernel));
  OXV_CHECK(check::size(dstRoiSize.height));
  OXV_CHECK(check::size(dstRoiSize.width));
  const int64_t rows = int64_t{dstRoiSize.height} + kernelSize - 1;
  OXV_CHECK(check::fitsInt32(rows));
  for (int64_t i = 0; i < rows; ++i)
    if (ppSrc[i] == nullptr) return StatusNullPointer;
  OXV_CHECK(check::size(kernelSize));
  OXV_CHECK(check::stepCovers(dstStep, dstRoiSize.width, int64_t{v.channels} * v.dstElementBytes));
  if (v.stepAlignmentTest) OXV_CHECK(check::stepAligned(dstStep, v.dstElementBytes));
  OXV_CHECK(check::notNull(pBuffer));
  if (v.hasDivisor && divisor == 0) return StatusBadArgument;
  return StatusNoError;
}

// ---------------------------------------------------------------------------
// Routing.

// The kernel-length classes every pipeline routes by.
enum class LengthClass : uint8_t { Taps3, Taps5, Any };
constexpr LengthClass lengthClass(int32_t kernelSize) {
  return kernelSize == 3 ? LengthClass::Taps3
                         : (kernelSize == 5 ? LengthClass::Taps5 : LengthClass::Any);
}

enum class ColumnType : uint8_t { T16s8s, T16s8u, T16s, T16u, T32f, Low16s };

// The column kernels a column call can end in.
enum class ColumnKernel : uint8_t {
  Kernel3_16s8s, Kernel5_16s8s, KernelN_16s8s,
  Kernel3Wide_16s8u, Kernel3Narrow_16s8u, Kernel5_16s8u, KernelN_16s8u,
  Kernel3_16s, Kernel5_16s, KernelN_16s,
  Kernel3_16u, Kernel5_16u, KernelN_16u,
  Kernel3_32f, Kernel5_32f, KernelN_32f,
  Kernel3_Low_16s, Kernel5_Low_16s, KernelN_Low_16s,
  Symmetric5AlignedStream_Low_16s, Symmetric5Aligned_Low_16s,
  Symmetric5UnalignedStream_Low_16s, Symmetric5Unaligned_Low_16s,
  Symmetric5AlignedRowsUnalignedDst_Low_16s, Symmetric5UnalignedDst_Low_16s,
};

// The kernel of a checked column call.  rowElements is the row's element
// count (width x channels).  For the Low_16s 5-tap case this answers
// Kernel5_Low_16s; columnPipelineSelect5_Low_16s refines it.
ColumnKernel columnPipelineRoute(ColumnType type, int32_t kernelSize, int64_t rowElements);

// The Low_16s 5-tap selector: a symmetric kernel with divisor 16 over at
// least three rows takes one of the six symmetric kernels, chosen by the
// alignment of the h + 4 rows, of the destination (address a multiple of 16
// and dstStep a multiple of 8 elements) and by the element count w x h
// (262145 or more streams); every other call takes Kernel5_Low_16s.
ColumnKernel columnPipelineSelect5_Low_16s(const int16_t* const* ppSrc, const int16_t* pDst,
                                           int64_t dstStepElements, int64_t rowElements,
                                           int64_t height, const int16_t* pKernel,
                                           int32_t divisor);

// Coefficient layouts the exports prepare in the caller's work buffer.
// Row-border 32f: kernelSize vectors of eight copies from the first 32-byte
// boundary at or after pBuffer; returns that address (the work area follows
// it at + 32 x kernelSize for one channel, + 96 x kernelSize for three).
float* layRowBorderCoefficients_32f(const float* pKernel, int32_t kernelSize, uint8_t* pBuffer);
// Column 32f: the same vectors from the first 32-byte boundary.
float* layColumnCoefficients_32f(const float* pKernel, int32_t kernelSize, uint8_t* pBuffer);
// Column 16u: eight f32 copies of each unsigned coefficient per 32 bytes,
// from the first 16-byte boundary at or after pBuffer.
float* layColumnCoefficients_16u(const uint16_t* pKernel, int32_t kernelSize, uint8_t* pBuffer);

// ---------------------------------------------------------------------------
// The row-border pass after the export's checks.  `path` chooses the plain or
// the vector interior (Auto: the vector one when oxv::simd::enabled()); the
// bits are the same.

enum class KernelPath : uint8_t { Auto, Plain, Vector };

// The row-border variants, one row each: (suffix, source, output and
// coefficient types, border-value argument, variant constants, divisor
// argument: Divisor or NoDivisor).  The exports (pipeline_exports.cpp) and
// the dispatchers rowBorderPipelineDispatch_<suffix> declared here are
// generated from it.  A dispatcher takes its export's checked arguments,
// srcStep in bytes, plus `path`:
//   - 16s, 16u: srcStep even and positive; the dispatchers count it in
//     elements and route by kernel length;
//   - 8u16s: the one-channel dispatcher refuses a divisor of 0 (-5) itself;
//   - 32f (no divisor): srcStep a positive multiple of 4; pKernel is the
//     coefficient table the export laid (layRowBorderCoefficients_32f) and
//     pBuffer the work area behind it;
//   - Low_16s (pipeline_columns.cpp): every output, border or interior,
//     takes the Low formula of its window (pipeline_columns.h).
#define OXV_ROW_BORDER_RUN_VARIANTS(X)                                                   \
  X(16s_C1R, int16_t, int16_t, int16_t, int16_t, kRowBorder16sC1, Divisor)               \
  X(16s_C3R, int16_t, int16_t, int16_t, const int16_t*, kRowBorder16sC3, Divisor)        \
  X(16u_C1R, uint16_t, uint16_t, uint16_t, uint16_t, kRowBorder16uC1, Divisor)           \
  X(16u_C3R, uint16_t, uint16_t, uint16_t, const uint16_t*, kRowBorder16uC3, Divisor)    \
  X(32f_C1R, float, float, float, float, kRowBorder32fC1, NoDivisor)                     \
  X(32f_C3R, float, float, float, const float*, kRowBorder32fC3, NoDivisor)              \
  X(8u16s_C1R, uint8_t, int16_t, int16_t, uint8_t, kRowBorder8u16sC1, Divisor)           \
  X(8u16s_C3R, uint8_t, int16_t, int16_t, const uint8_t*, kRowBorder8u16sC3, Divisor)    \
  X(Low_16s_C1R, int16_t, int16_t, int16_t, int16_t, kRowBorderLow16sC1, Divisor)        \
  X(Low_16s_C3R, int16_t, int16_t, int16_t, const int16_t*, kRowBorderLow16sC3, Divisor)

#define OXV_ROW_BORDER_DIVISOR_PARAM_Divisor , int32_t divisor
#define OXV_ROW_BORDER_DIVISOR_PARAM_NoDivisor
#define OXV_ROW_BORDER_DIVISOR_ARG_Divisor divisor
#define OXV_ROW_BORDER_DIVISOR_ARG_NoDivisor 0

#define OXV_DECLARE_ROW_BORDER_DISPATCH(suffix, T, D, Coef, BorderArg, variant, div)                 \
  StatusCode rowBorderPipelineDispatch_##suffix(                                                      \
      const T* pSrc, int32_t srcStep, D* const* ppDst, ImageSize roiSize, const Coef* pKernel,        \
      int32_t kernelSize, int32_t xAnchor, int32_t borderType,                                        \
      BorderArg borderValue OXV_ROW_BORDER_DIVISOR_PARAM_##div, uint8_t* pBuffer,                     \
      KernelPath path = KernelPath::Auto);
OXV_ROW_BORDER_RUN_VARIANTS(OXV_DECLARE_ROW_BORDER_DISPATCH)
#undef OXV_DECLARE_ROW_BORDER_DISPATCH

}  // namespace oxv::pipeline
