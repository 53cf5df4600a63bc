// Colour-to-gray gradient: checks, kernel choice, the row driver and the
// exported functions.
#include <cstdint>

#include "edge/edge_core.h"
#include "frame/check.h"
#include "frame/overlap.h"
#include "frame/vector_math.h"

namespace oxv::edge {
namespace {

// Element size alone picks the index: 1 byte gives 0, 2 bytes give 1, anything else 2. The order
// must match the rows of the kernel tables, plain and vector.
template <typename T>
constexpr int32_t typeIndexOf() {
  if constexpr (sizeof(T) == 1) return 0;
  if constexpr (sizeof(T) == 2) return 1;
  return 2;
}

// Gives the typed template the untyped signature of ReduceRowFn, so kernels of different element
// types fit in one table.
template <typename T, int32_t Norm>
void reduceRowPlain(const void* src, void* dst, int64_t n) {
  plain::reduceRow<T, Norm>(static_cast<const T*>(src), static_cast<T*>(dst), n);
}

template <typename T>
void rootMeanSquaresRowPlain(const void* src, float* out, int64_t n) {
  plain::rootMeanSquaresRow<T>(static_cast<const T*>(src), out, n);
}

// The integer rows: chunks of float roots through the rounding conversion
// (round to nearest, ties to even, at most the type's maximum).  A chunk is
// read whole before any of it is written.
template <typename T>
void rootMeanSquareRow(RootMeanSquaresRowFn roots, const T* src, T* dst, int64_t n) {
  // One float per pixel of a chunk, so stack use stays fixed however wide the row is.
  float scratch[kColourChunk];
  for (int64_t x = 0; x < n; x += kColourChunk) {
    // The last chunk may be short: n = 600 runs as 256, 256 and 88 pixels.
    const int32_t len = static_cast<int32_t>(n - x < kColourChunk ? n - x : kColourChunk);
    // Reading at 3 * x and writing at x keeps the in-place form exact: the chunk at x = 256 reads
    // elements 768 to 1535, then writes 256 to 511, which were read already.
    roots(src + 3 * x, scratch, len);
    if constexpr (sizeof(T) == 1)
      convertVector_32f8u_Sfs(scratch, dst + x, len, 1, 0);
    else
      convertVector_32f16u_Sfs(scratch, dst + x, len, 1, 0);
  }
}

// The destination shares bytes with the source in another way than at the
// same address with the same step: rows could be overwritten before they
// are read.
bool overlapsOtherwise(const void* src, int64_t srcStep, int64_t srcRowBytes, const void* dst,
                       int64_t dstStep, int64_t dstRowBytes, int64_t height) {
  if (src == dst && srcStep == dstStep) return false;
  return rowSpansOverlap({src, srcStep, 0, height, 0, srcRowBytes},
                         {dst, dstStep, 0, height, 0, dstRowBytes});
}

template <typename T>
StatusCode colorGradient(const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep,
                         ImageSize roiSize, int32_t norm) {
  // Held in 64 bits so that the row sizes in bytes below can't overflow: 200,000,000 float pixels
  // take 2,400,000,000 bytes in the source.
  constexpr int64_t e = sizeof(T);
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(roiSize.width, roiSize.height));
  OXV_CHECK(check::stepCovers(srcStep, roiSize.width, 3 * e));
  OXV_CHECK(check::stepCovers(dstStep, roiSize.width, e));
  OXV_CHECK(check::stepAligned(srcStep, e));
  OXV_CHECK(check::stepAligned(dstStep, e));
  // The unsigned cast rejects negative values with the same comparison, as -1 becomes 4294967295.
  // Past this point norm is a valid column for the kernel tables or kColourL2.
  if (static_cast<uint32_t>(norm) > kColourL2) return StatusBadArgument;
  const int64_t width = roiSize.width, height = roiSize.height;
  if (overlapsOtherwise(pSrc, srcStep, 3 * e * width, pDst, dstStep, e * width, height))
    return StatusInPlaceNotSupported;

  constexpr int32_t type = typeIndexOf<T>();
  for (int64_t y = 0; y < height; ++y) {
    const T* src = rowAt(pSrc, srcStep, y);
    T* dst = rowAt(pDst, dstStep, y);
    // Inf and L1 write the element type directly; L2 has its own branches because its kernels
    // produce floats.
    if (norm != kColourL2) {
      colourReduceRowKernel(type, norm)(src, dst, width);
    } else if constexpr (sizeof(T) < 4) {
      rootMeanSquareRow<T>(colourRootMeanSquaresRowKernel(type), src, dst, width);
    } else {
      // Float roots need no conversion and go straight to dst. The constexpr test above discards
      // this call for integer types, whose dst isn't a float pointer.
      colourRootMeanSquaresRowKernel(type)(src, dst, width);
    }
  }
  return StatusNoError;
}

}  // namespace

// Takes the vector kernel if there is one, else the plain row. norm must be kColourInf or
// kColourL1, since the table has no column for kColourL2.
ReduceRowFn colourReduceRowKernel(int32_t typeIndex, int32_t norm) {
  if (ReduceRowFn v = colourReduceRowVector(typeIndex, norm)) return v;
  static constexpr ReduceRowFn kPlain[3][2] = {
      {reduceRowPlain<uint8_t, kColourInf>, reduceRowPlain<uint8_t, kColourL1>},
      {reduceRowPlain<uint16_t, kColourInf>, reduceRowPlain<uint16_t, kColourL1>},
      {reduceRowPlain<float, kColourInf>, reduceRowPlain<float, kColourL1>}};
  return kPlain[typeIndex][norm];
}

// Same fallback for the roots; typeIndex must be 0 to 2, as the plain table is indexed unchecked.
RootMeanSquaresRowFn colourRootMeanSquaresRowKernel(int32_t typeIndex) {
  if (RootMeanSquaresRowFn v = colourRootMeanSquaresRowVector(typeIndex)) return v;
  static constexpr RootMeanSquaresRowFn kPlain[3] = {rootMeanSquaresRowPlain<uint8_t>,
                                                     rootMeanSquaresRowPlain<uint16_t>,
                                                     rootMeanSquaresRowPlain<float>};
  return kPlain[typeIndex];
}

}  // namespace oxv::edge

// One row per element type: (type name, element type).
#define OXV_COLOUR_GRADIENT_VARIANTS(X) \
  X(8u, uint8_t)                        \
  X(16u, uint16_t)                      \
  X(32f, float)

// Pastes tn into the exported name, so 8u yields oxviGradientColorToGray_8u_C3C1R; C linkage rules
// out overloading on T.
#define OXV_COLOUR_GRADIENT_EXPORT(tn, T)                                                   \
  extern "C" OXV_API StatusCode oxviGradientColorToGray_##tn##_C3C1R(                       \
      const T* pSrc, int32_t srcStep, T* pDst, int32_t dstStep, ImageSize roiSize,          \
      NormKind norm) {                                                                      \
    return oxv::edge::colorGradient<T>(pSrc, srcStep, pDst, dstStep, roiSize, norm);        \
  }

OXV_COLOUR_GRADIENT_VARIANTS(OXV_COLOUR_GRADIENT_EXPORT)
