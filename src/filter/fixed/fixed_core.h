// Fixed-kernel filters: the family frame shared by every filter of the
// family (Laplacian, low-pass and Sobel cross; 32f, 8u, 8u16s).
//
// How a call travels (export -> checks -> work -> driver -> kernels; the
// family has no 64-bit interface: the checks compute in 64 bits):
//
//   export  oxviFilter<Name>Border_<types>_C1R     fixed_exports.cpp, one line per
//           oxviFilter<Name>GetBufferSize_<types>   row of OXV_FIXED_FILTERS
//                                                   (OXV_FIXED_EXPORTS)
//   checks  checkFixedArgs(variant, ...),          this header, fixed_core.cpp:
//           fixedBufferSizeQuery                    the one check sequence of all
//                                                   six filters; variants kLowpass32f ..
//   work    lowpassWork_32f, sobelCrossWork_32f     fixed_drivers_32f.cpp -> the
//           lowpassWork_8u, sobelCrossWork_8u16s    templates lowpassWork<S>,
//                                                   sobelCrossWork<S> (fixed_driver.h)
//           laplacianWork_8u16s                     fixed_drivers_8u.cpp
//           laplacianWork_32f                       fixed_laplacian_32f.cpp (its own
//                                                   block worker, fixedBorderKernels)
//   driver  fixedSeparableDriver<S>                 fixed_driver.h: ring of filtered
//           sobelCross3x3Driver<S>                  rows, border rows, blocks; S is
//                                                   Driver32f (fixed_drivers_32f.cpp),
//                                                   Driver8u16s, Driver8u
//                                                   (fixed_drivers_8u.cpp)
//   kernels fixedRowKernels_32f, fixedColumnKernels_32f   fixed_rows.cpp, fixed_columns.cpp
//                                                   (fixed_kernels.h)
//           fixedRowKernels_8u16s, fixedColumnKernels_16s,  fixed_rows_8u.cpp,
//           lowpassColumnKernels_8u                 fixed_columns_8u.cpp (fixed_kernels_8u.h)
//           bodies written once over a lane operation set: fixed_kernels-inl.h
//           (floats), fixed_int_kernels-inl.h (16-bit lanes), fixed_interior-inl.h
//           (the 3x3 Sobel cross interior of both), fixed_laplacian-inl.h; the
//           plain sets in fixed_plain.h, fixed_int_plain.h, the vector sets in
//           fixed_vector-inl.h (fixed_simd.cpp), fixed_int_vector-inl.h
//           (fixed_8u_simd.cpp); their tables' ends OXV_SIMD_VECTOR_ENTRY /
//           _QUERY (frame/simd_entry-inl.h)
//
// Adding a filter of the family (8u, 8u16s, the Laplacian): a FixedVariant
// (element sizes, step-alignment rule, buffer-size rule and whether the same
// plane may be source and destination), a driver settings struct for
// fixed_driver.h (or a worker of its own), and one line in the export table.
#pragma once
#include <cstdint>

#include "frame/cache.h"
#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::fixed {

// ---- kinds -------------------------------------------------------------------
// Indices into the row-kernel tables (fixedRowKernels_32f and the integer
// tables), and into the column-kernel tables.
enum FixedRowKind : uint32_t {
  kRowSobel3 = 0,       // (1, 0, -1)
  kRowSobel5 = 1,       // (1, 2, 0, -2, -1)
  kRowSecondDiff5 = 2,  // (1, 0, -2, 0, 1)
  kRowBinomial5 = 3,    // (1, 4, 6, 4, 1)
  kRowBox3 = 4,         // (1, 1, 1)
  kRowBox5 = 5,         // (1, 1, 1, 1, 1)
  kRowLaplacian3 = 6,   // neighbour sums and 8 x centre, two half-rows
};
inline constexpr int kRowKinds = 7;

enum FixedColumnKind : uint32_t {
  kColumnSobel3 = 0,        // (1, 0, -1)
  kColumnSobel5 = 1,        // (1, 2, 0, -2, -1)
  kColumnSecondDiff5 = 2,   // (1, 0, -2, 0, 1)
  kColumnLaplacian3 = 3,    // 2 x (top + bottom) - second half of the middle row
  kColumnBinomial5Acc = 4,  // (1, 4, 6, 4, 1) added onto the destination
  kColumnBox3 = 5,          // sum of 3 rows x 0.11111111
  kColumnBox5 = 6,          // sum of 5 rows x 0.04
};
inline constexpr int kColumnKinds = 7;

// Radius of a mask (33 -> 1, 55 -> 2) and its kernel length.
constexpr int32_t maskLength(int32_t mask) { return mask == MaskSize3x3 ? 3 : 5; }
constexpr bool maskAccepted(int32_t mask) { return mask == MaskSize3x3 || mask == MaskSize5x5; }

// ---- cache -------------------------------------------------------------------
// The largest cache size, and whether the core library answered at all.
struct CacheSize {
  bool known;
  int32_t bytes;
};

// One query of the core library per call.
inline CacheSize maxCacheSizeBytes() {
  int32_t bytes = 0;
  const bool known = queryMaxCacheSize(&bytes);
  return CacheSize{known, known ? bytes : 0};
}

// fitsInCache of a w x h region: 1 when the 64-bit pixel count is below (or,
// `inclusive`, at most) the cache size shifted right by `shift`; 1 too when
// the query failed (ordinary stores).  0 selects non-temporal stores and
// never changes a value.
inline int32_t fitsInCache(int64_t width, int64_t height, int shift, bool inclusive) {
  const CacheSize cache = maxCacheSizeBytes();
  if (!cache.known) return 1;
  const int64_t limit = int64_t{cache.bytes} >> shift;
  const int64_t area = width * height;  // both below 2^31: no overflow
  return (inclusive ? area <= limit : area < limit) ? 1 : 0;
}

// ---- buffer sizes ------------------------------------------------------------
// A query's size for (region, k = 3 or 5), formed in 64 bits; negative when
// a size it adds up cannot be formed (a scratch query refused the region).
using BufferSizeRule = int64_t (*)(ImageSize roiSize, int32_t k);

// The separable layout of the family: 2k + 15 work rows (k border rows and
// a ring of k + 15), each of the row's bytes rounded up to `rowAlignment`,
// the row-pointer array with its alignment gaps (24k + fixedBytes), and the
// row-kernel and column-kernel scratch of the pipeline size queries.
struct SeparableBufferRule {
  int32_t workPixelBytes;  // bytes per pixel counted for a work row
  int32_t rowAlignment;    // 64 or 32
  int32_t perLength;       // bytes per unit of k besides the rows (24, 48)
  int32_t fixedBytes;      // constant bytes
  StatusCode (*rowScratch)(ImageSize, int32_t, int32_t*);
  StatusCode (*columnScratch)(ImageSize, int32_t, int32_t*);
};

int64_t separableBufferSize(const SeparableBufferRule& rule, ImageSize roiSize, int32_t k);

// The bytes a pipeline size query reports for (region, k): the drivers' row
// and column scratch.  They ask for regions their export has checked, where
// the query cannot fail.
inline int32_t pipelineScratchBytes(StatusCode (*query)(ImageSize, int32_t, int32_t*),
                                    ImageSize roiSize, int32_t k) {
  int32_t bytes = 0;
  query(roiSize, k, &bytes);
  return bytes;
}

// The rules of the filters.  The 8u low-pass and the 8u16s Sobel cross
// share one rule (one size query under two names).
int64_t lowpassBufferSize_32f(ImageSize roiSize, int32_t k);
int64_t sobelCrossBufferSize_32f(ImageSize roiSize, int32_t k);
int64_t lowpassBufferSize_8u(ImageSize roiSize, int32_t k);
int64_t laplacianBufferSize_8u16s(ImageSize roiSize, int32_t k);
// The bordered 32f Laplacian: 32 bytes of alignment, the kernel scratch of
// 3 (k = 3) or 12 (k = 5) rows of align32(4w) bytes, and the copy area for
// the largest bordered piece: 3r x (max(w, h) + 2r) pixels when the region
// exceeds the kernel both ways (strips), else (w + 2r) x (h + 2r).
int64_t laplacianBufferSize_32f(ImageSize roiSize, int32_t k);

// A size query: null out -8, width or height below 1 -6, mask -33, a size
// above 2^31-1 -232; nothing is written on failure.
StatusCode fixedBufferSizeQuery(BufferSizeRule rule, ImageSize roiSize, int32_t mask,
                                int32_t* pBufferSize);

// ---- checks ------------------------------------------------------------------
enum class StepAlignment : uint8_t {
  BothSteps,        // both steps multiples of 4 (32f planes)
  DestinationOnly,  // the destination step even (i16 destination)
  None,             // never tested (8u planes)
};

struct FixedVariant {
  int32_t srcElementBytes;
  int32_t dstElementBytes;
  StepAlignment alignment;
  BufferSizeRule bufferSize;
  // The driver gives the separate-plane result when source and destination
  // are one plane (same address, same step).
  bool samePlaneAllowed;
};

// The fixed-kernel border rule: values up to 255 that are exactly
// BorderInMem, or of kind replicate, mirror or constant with any flags.
constexpr bool fixedBorderAccepts(uint32_t borderType) {
  return borderType <= 255 && border::filterAccepts(static_cast<int32_t>(borderType));
}

// True when the bytes the call reads from the source (the region, and r
// rows or columns beyond each side flagged in memory) share a byte with the
// destination region.  Steps are positive.
bool sourceMeetsDestination(const void* pSrc, int64_t srcStep, int64_t srcPixelBytes,
                            const void* pDst, int64_t dstStep, int64_t dstPixelBytes, int64_t width,
                            int64_t height, int32_t radius, uint32_t borderType);

// Every check of a fixed-kernel filter, in order; the first failure decides:
//   -8 null source, destination, buffer; -6 width or height below 1;
//   -16 a step below its row's bytes; -108 the variant's step alignment;
//   -225 the border type; -33 the mask; -232 a work buffer above 2^31-1
//   bytes; -9998 a destination overlapping the source memory read, unless
//   both are the same plane and the variant allows it.
StatusCode checkFixedArgs(const FixedVariant& v, const void* pSrc, int32_t srcStep,
                          const void* pDst, int32_t dstStep, ImageSize roiSize, int32_t mask,
                          uint32_t borderType, const void* pBuffer);

// The variants of the filters.
extern const FixedVariant kLowpass32f;
extern const FixedVariant kSobelCross32f;
extern const FixedVariant kLaplacian32f;
extern const FixedVariant kLaplacian8u16s;
extern const FixedVariant kLowpass8u;
extern const FixedVariant kSobelCross8u16s;

}  // namespace oxv::fixed
