// Fixed-kernel integer column kernels (16s destinations and the 8u means)
// and the 3x3 Sobel cross interior from 8u sources: the table entries
// (vector kernels where the processor has them, else the plain ones), the
// narrow interior path and its row-end excerpt.
#include <xmmintrin.h>

#include <cstdint>

#include "filter/fixed/fixed_int_plain.h"
#include "filter/fixed/fixed_kernels_8u.h"

namespace oxv::fixed {
namespace {

// Both the vector and the plain branch fall through to the fence below, so neither has to be
// fenced separately here.
template <uint32_t Kind>
void columnEntry(const int16_t* const* ppRows, int16_t* pDst, int32_t dstStep, ImageSize size,
                 int32_t fits) {
  // Binomial5Acc never asks for streaming, even when fits is 0.
  const bool streaming = fits == 0 && Kind != kColumnBinomial5Acc;
  if (size.height >= 1) {
    if (const FixedVectorColumnKernels_8u* v = fixedVectorColumnKernels_8u()) {
      v->column[Kind](ppRows, pDst, dstStep, size.width, size.height, streaming);
    } else {
      plain::columnRows16s<plain::ScalarIntOps, Kind>(ppRows, pDst, dstStep, size.width,
                                                     size.height, streaming);
    }
  }
  // Kinds 1 and 3 fence at the end of every call, 0 and 2 after streams;
  // kind 4 stores normally.
  constexpr bool alwaysFence = Kind == kColumnSobel5 || Kind == kColumnLaplacian3;
  // Outside the height test on purpose of the kind rule: Sobel5 and Laplacian3 fence even for a
  // call with no rows, while Sobel3 and SecondDiff5 fence only if they had rows to stream. The
  // fence orders the weakly ordered streaming stores before later ones.
  if (alwaysFence || (streaming && size.height >= 1)) _mm_sfence();
}

// Turns 16-bit row sums into 8-bit means with 3 or 5 taps. Height below 1 writes nothing but still
// reaches the fence.
template <int Taps>
void lowpassEntry(const int16_t* const* ppRows, uint8_t* pDst, int32_t dstStep, ImageSize size,
                  int32_t fits) {
  if (size.height >= 1) {
    const bool streaming = fits == 0;
    if (const FixedVectorColumnKernels_8u* v = fixedVectorColumnKernels_8u()) {
      // Maps 3 taps to entry 0 and 5 taps to entry 1, the order in which buildColumnTable fills
      // the vector table.
      v->lowpass[Taps == 3 ? 0 : 1](ppRows, pDst, dstStep, size.width, size.height, streaming);
    } else {
      plain::lowpassRows8u<plain::ScalarIntOps, Taps>(ppRows, pDst, dstStep, size.width,
                                                      size.height, streaming);
    }
  }
  _mm_sfence();  // every call, whatever the flag
}

// Passes the call on to the vector or the plain interior of one slot. The vector entry takes the
// border value itself, the plain kernel its address, here that of the parameter, which lives until
// the call returns.
template <int Slot>
int32_t interiorEntry(const uint8_t* s, int16_t* d, int16_t** ring, int64_t count,
                      int64_t rowsPlusOne, int64_t srcGap, int64_t dstGap, int64_t fits,
                      uint8_t value, int64_t borderType) {
  if (const FixedVectorColumnKernels_8u* v = fixedVectorColumnKernels_8u())
    return v->interior[Slot](s, d, ring, count, rowsPlusOne, srcGap, dstGap, fits, value,
                             borderType);
  plain::interiorRowsOf<plain::ScalarIntOps, Slot>(s, d, ring, count, rowsPlusOne, srcGap, dstGap, &value,
                                                   borderType);
  // The plain kernel's call yields no status, so this path reports 0, the same result as the
  // vector entry.
  return 0;
}

}  // namespace

// ---- column kernels to 16s --------------------------------------------------------------
#define OXV_FIXED_COLUMN_16S(name, kind)                                                        \
  void fixedColumn##name##_16s(const int16_t* const* r, int16_t* d, int32_t step, ImageSize size, \
                               uint8_t*, int32_t fits) {                                         \
    columnEntry<kind>(r, d, step, size, fits);                                                   \
  }
// The 16s destinations have no box kinds; the box means are written to 8u by the low-pass kernels
// further down.
OXV_FIXED_COLUMN_16S(Sobel3, kColumnSobel3)
OXV_FIXED_COLUMN_16S(Sobel5, kColumnSobel5)
OXV_FIXED_COLUMN_16S(SecondDiff5, kColumnSecondDiff5)
OXV_FIXED_COLUMN_16S(Laplacian3, kColumnLaplacian3)
OXV_FIXED_COLUMN_16S(Binomial5Acc, kColumnBinomial5Acc)
#undef OXV_FIXED_COLUMN_16S

const FixedColumnKernel_16s fixedColumnKernels_16s[kColumnKinds16s] = {
    &fixedColumnSobel3_16s, &fixedColumnSobel5_16s, &fixedColumnSecondDiff5_16s,
    &fixedColumnLaplacian3_16s, &fixedColumnBinomial5Acc_16s};

// ---- low-pass column kernels to 8u -------------------------------------------------------
void fixedColumnBox3_16s8u(const int16_t* const* r, uint8_t* d, int32_t step, ImageSize size,
                           uint8_t*, int32_t fits) {
  lowpassEntry<3>(r, d, step, size, fits);
}
void fixedColumnBox5_16s8u(const int16_t* const* r, uint8_t* d, int32_t step, ImageSize size,
                           uint8_t*, int32_t fits) {
  lowpassEntry<5>(r, d, step, size, fits);
}

// Entry 0 is the 3-tap mean and entry 1 the 5-tap one, so an index here agrees with the vector
// table's.
const LowpassColumnKernel_8u lowpassColumnKernels_8u[2] = {&fixedColumnBox3_16s8u,
                                                           &fixedColumnBox5_16s8u};

// ---- Sobel cross interior ------------------------------------------------------------------
int32_t sobelCrossInteriorConst_8u16s(const uint8_t* s, int16_t* d, int16_t** ring, int64_t n,
                                      int64_t rows, int64_t sg, int64_t dg, int64_t f, uint8_t v,
                                      int64_t b) {
  return interiorEntry<kSlotConst>(s, d, ring, n, rows, sg, dg, f, v, b);
}
int32_t sobelCrossInteriorReplicate_8u16s(const uint8_t* s, int16_t* d, int16_t** ring,
                                          int64_t n, int64_t rows, int64_t sg, int64_t dg,
                                          int64_t f, uint8_t v, int64_t b) {
  return interiorEntry<kSlotReplicate>(s, d, ring, n, rows, sg, dg, f, v, b);
}
int32_t sobelCrossInteriorMirror_8u16s(const uint8_t* s, int16_t* d, int16_t** ring, int64_t n,
                                       int64_t rows, int64_t sg, int64_t dg, int64_t f, uint8_t v,
                                       int64_t b) {
  return interiorEntry<kSlotMirror>(s, d, ring, n, rows, sg, dg, f, v, b);
}

// Entries 2 and 4 are never selected; they repeat the replicate entry.
const BorderKernelTableOf<SobelCrossInteriorKernel_8u16s> sobelCrossInteriorKernels_8u16s{
    {&sobelCrossInteriorConst_8u16s, &sobelCrossInteriorReplicate_8u16s,
     &sobelCrossInteriorReplicate_8u16s, &sobelCrossInteriorMirror_8u16s,
     &sobelCrossInteriorReplicate_8u16s}};

// Collects the bytes for the first and last differences of a row: e[0] - e[2] and e[k] - e[k + 2],
// k being the result. It writes 3 bytes for width 1, 4 for width 2 and 6 otherwise. The width must
// be at least 1.
int32_t sobelCrossInteriorRows3x3_8u16s(const uint8_t* s, uint8_t* e, int32_t width, int32_t,
                                        uint32_t borderType, uint8_t borderValue) {
  const int64_t w = width;
  const uint32_t kind = borderType & 15;
  const bool memLeft = (borderType & BorderInMemLeft) != 0;
  const bool memRight = (borderType & BorderInMemRight) != 0;
  uint8_t left, right;
  // With no memory on either side, a single pixel is its own neighbour left and right, so its
  // difference is 0 for mirror as well as replicate.
  if (w == 1 && kind != BorderConst && !memLeft && !memRight) {
    left = right = s[0];  // the replicate rule
  } else if (w == 1 && kind == BorderMirror && memLeft != memRight) {
    left = right = memLeft ? s[-1] : s[1];  // the one memory byte on both sides
  } else {
    // The mirror arms are reached only with w >= 2: at width 1 the branches above take mirror with
    // no side or one side in memory, and with both sides in memory the flags win first. So s[1]
    // here and s[w - 2] below stay inside the row.
    left = memLeft                  ? s[-1]
           : kind == BorderConst    ? borderValue
           : kind == BorderMirror   ? s[1]
                                    : s[0];
    right = memRight                ? s[w]
            : kind == BorderConst   ? borderValue
            : kind == BorderMirror  ? s[w - 2]
                                    : s[w - 1];
  }
  e[0] = left;
  e[1] = s[0];
  // For one pixel the neighbours sit directly around it in e[0] and e[2], and the caller does not
  // use the result.
  if (w == 1) {
    e[2] = right;
    return 1;
  }
  e[2] = s[1];
  // With two pixels the two differences share the middle bytes: e[0] - e[2] and e[1] - e[3], hence
  // the result 1.
  if (w == 2) {
    e[3] = right;
    return 1;
  }
  e[3] = s[w - 2];
  e[4] = s[w - 1];
  e[5] = right;
  return 3;
}

// Computes the difference of the row below minus that of the row above, as 16-bit integers. On
// entry ppRing[kRingOlder] must hold the differences of the row above pSrc, and rows + 1 source
// rows must be readable. pScratch takes up to 6 bytes on the narrow path and needs no alignment.
int32_t sobelCrossInterior3x3_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst,
                                    int32_t dstStep, int16_t** ppRing, uint8_t* pScratch,
                                    int32_t anchor, ImageSize size, uint32_t borderType,
                                    uint8_t borderValue, int32_t fits) {
  const int64_t w = size.width, rows = size.height;
  const int64_t bt = static_cast<int32_t>(borderType);
  // With anchor = 1 the long kernels need a width of 33 or more. A call with no rows goes to the
  // loop below whatever its width.
  if (w - anchor >= 32 && rows >= 1) {
    // Both gaps are in bytes, with 1 byte per source pixel and 2 per destination value: steps of
    // 48 and 40 at width 36 give gaps of 12 and 8.
    sobelCrossInteriorKernels_8u16s.select(bt)(pSrc, pDst, ppRing, w - anchor, rows + 1,
                                               int64_t{srcStep} - w, (int64_t{dstStep} - w) * 2,
                                               fits, borderValue, bt);
    return 0;
  }
  // Narrow rows: the ends of each row through the excerpt, the inner
  // differences straight from the source row.
  int16_t* older = ppRing[kRingOlder];
  int16_t* newer = ppRing[kRingNewer];
  int16_t* spare = ppRing[kRingSpare];
  // With rows = 0 the loop still runs once and puts the differences of the first source row into
  // newer, without writing any output.
  for (int64_t q = 0; q <= rows; ++q) {
    const uint8_t* s = pSrc + q * int64_t{srcStep};
    const int32_t k =
        sobelCrossInteriorRows3x3_8u16s(s, pScratch, size.width, anchor, borderType, borderValue);
    int16_t* into = q == 0 ? newer : spare;
    int16_t* out = q == 0 ? nullptr : pDst + (q - 1) * int64_t{dstStep};
    // Stores a difference in the ring and, from pass 1 on, the output value. A difference of two
    // bytes lies in -255..255 and the difference of two of those in -510..510, so neither cast to
    // int16_t loses anything.
    auto put = [&](int64_t x, int v) {
      into[x] = int16_t(v);
      if (out != nullptr) out[x] = int16_t(v - older[x]);
    };
    // The row 10 20 40 80 with replicate gives the excerpt 10 10 20 40 80 80 and k = 3. This line
    // stores 10 - 20 = -10, the loop 10 - 40 = -30 and 20 - 80 = -60, and the last put 40 - 80 =
    // -40.
    put(0, pScratch[0] - pScratch[2]);
    // Runs for widths of 3 and up; narrower rows consist of end pixels only.
    for (int64_t x = 1; x + 1 < w; ++x) put(x, s[x - 1] - s[x + 1]);
    if (w >= 2) put(w - 1, pScratch[k] - pScratch[k + 2]);
    // Turning earlier would change older while put still reads it, and turning in pass 0 would
    // lose the row that pass 1 subtracts.
    if (q > 0) turnRing(older, newer, spare);
  }
  ppRing[kRingOlder] = older;
  ppRing[kRingNewer] = newer;
  return 0;
}

}  // namespace oxv::fixed
