// Fixed-kernel float column kernels and the 3x3 Sobel cross interior: the
// table entries (vector kernels where the processor has them, else the
// plain ones), the narrow interior path and its row edges.
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>

#include "filter/fixed/fixed_kernels.h"
#include "filter/fixed/fixed_plain.h"

namespace oxv::fixed {
namespace {

// Runs the vector kernel of this kind if a table is available, else the plain one. A zero fits
// asks for streaming stores. The vector branch returns early, so the fence at the end belongs to
// the plain path alone.
template <uint32_t Kind>
void columnEntry(const float* const* ppRows, float* pDst, int32_t dstStep, ImageSize size,
                 uint8_t*, int32_t fits) {
  // With no rows to write, the call ends before any store or fence.
  if (size.height < 1) return;
  const bool streaming = fits == 0;
  if (const FixedVectorColumnKernels* v = fixedVectorColumnKernels()) {
    v->column[Kind](ppRows, pDst, dstStep, size, nullptr, fits);
    return;
  }
  // Box5 has a row function of its own; if constexpr keeps columnRows from being instantiated for
  // that kind at all.
  if constexpr (Kind == kColumnBox5) {
    plain::columnBox5Rows<plain::ScalarOps>(ppRows, pDst, dstStep, size.width, size.height,
                                            streaming);
  } else {
    plain::columnRows<plain::ScalarOps, Kind>(ppRows, pDst, dstStep, size.width, size.height,
                                              streaming);
  }
  // Streaming stores are weakly ordered, so the fence puts them ahead of whatever the caller
  // stores next. Ordinary stores need none.
  if (streaming) _mm_sfence();
}

// Hands one border slot's interior to the vector or the plain kernel. The plain one takes no fits
// flag, so on that path the flag changes nothing.
template <int Slot>
void interiorEntry(const float* pSrc, float* pDst, float** ppRing, int64_t count,
                   int64_t sourceRows, int64_t srcSkipBytes, int64_t dstSkipBytes, int64_t fits,
                   const float* pBorderValue, int64_t borderType) {
  if (const FixedVectorColumnKernels* v = fixedVectorColumnKernels()) {
    v->interior[Slot](pSrc, pDst, ppRing, count, sourceRows, srcSkipBytes, dstSkipBytes, fits,
                      pBorderValue, borderType);
    return;
  }
  plain::interiorRowsOf<plain::ScalarOps, Slot>(pSrc, pDst, ppRing, count, sourceRows, srcSkipBytes,
                                                dstSkipBytes, pBorderValue, borderType);
}

}  // namespace

// ---- column kernels ------------------------------------------------------------------
void fixedColumnSobel3Sse_32f(const float* const* ppRows, float* pDst, int64_t rowGapBytes,
                              int64_t, int64_t width, int64_t rowCount) {
  // The fourth parameter is ignored and the row stride in bytes is rebuilt from the width and the
  // gap: width 10 with a gap of 24 gives 10 * 4 + 24 = 64. The gap and the width alone therefore
  // decide where each row starts.
  if (const FixedVectorColumnKernels* v = fixedVectorColumnKernels()) {
    v->sobel3Pairs[0](ppRows, pDst, rowGapBytes, width * 4 + rowGapBytes, width, rowCount);
    return;
  }
  plain::columnSobel3Rows<plain::ScalarOps>(ppRows, pDst, rowGapBytes, width, rowCount, false);
}

// The streaming twin of fixedColumnSobel3Sse_32f: entry 1 of the pair instead of 0, and a fence
// after the plain kernel.
void fixedColumnSobel3SseStream_32f(const float* const* ppRows, float* pDst, int64_t rowGapBytes,
                                    int64_t, int64_t width, int64_t rowCount) {
  if (const FixedVectorColumnKernels* v = fixedVectorColumnKernels()) {
    v->sobel3Pairs[1](ppRows, pDst, rowGapBytes, width * 4 + rowGapBytes, width, rowCount);
    return;
  }
  plain::columnSobel3Rows<plain::ScalarOps>(ppRows, pDst, rowGapBytes, width, rowCount, true);
  _mm_sfence();
}

// Unlike the other kinds, Sobel3 does not go through columnEntry; it turns the step, counted in
// floats, into the byte gap that the two functions above expect.
void fixedColumnSobel3_32f(const float* const* ppRows, float* pDst, int32_t dstStep,
                           ImageSize size, uint8_t*, int32_t fits) {
  if (size.height < 1) return;
  // The bytes from the end of one row to the start of the next: step 16 and width 10 give 6 * 4 =
  // 24. The step is widened first so that the product is formed in 64 bits.
  const int64_t gap = (int64_t{dstStep} - size.width) * 4;
  if (fits != 0) {
    fixedColumnSobel3Sse_32f(ppRows, pDst, gap, int64_t{dstStep} * 4, size.width, size.height);
  } else {
    fixedColumnSobel3SseStream_32f(ppRows, pDst, gap, int64_t{dstStep} * 4, size.width,
                                   size.height);
  }
}

// Gives each columnEntry instance a plain function name with the signature of the kernel table.
// The uint8_t pointer is there for that signature only; columnEntry leaves it unnamed.
#define OXV_FIXED_COLUMN_MEMBER(name, kind)                                                 \
  void fixedColumn##name##_32f(const float* const* r, float* d, int32_t step, ImageSize size, \
                               uint8_t* c, int32_t fits) {                                   \
    columnEntry<kind>(r, d, step, size, c, fits);                                            \
  }
OXV_FIXED_COLUMN_MEMBER(Sobel5, kColumnSobel5)
OXV_FIXED_COLUMN_MEMBER(SecondDiff5, kColumnSecondDiff5)
OXV_FIXED_COLUMN_MEMBER(Laplacian3, kColumnLaplacian3)
OXV_FIXED_COLUMN_MEMBER(Binomial5Acc, kColumnBinomial5Acc)
OXV_FIXED_COLUMN_MEMBER(Box3, kColumnBox3)
OXV_FIXED_COLUMN_MEMBER(Box5, kColumnBox5)
#undef OXV_FIXED_COLUMN_MEMBER

const FixedColumnKernel_32f fixedColumnKernels_32f[kColumnKinds] = {
    &fixedColumnSobel3_32f,     &fixedColumnSobel5_32f,       &fixedColumnSecondDiff5_32f,
    &fixedColumnLaplacian3_32f, &fixedColumnBinomial5Acc_32f, &fixedColumnBox3_32f,
    &fixedColumnBox5_32f};

// ---- Sobel cross interior ----------------------------------------------------------------
// The entries keep their table names; they run the widest fused vector
// target the processor has (or the plain kernels).
void sobelCrossInteriorConstSse_32f(const float* s, float* d, float** ring, int64_t n,
                                    int64_t rows, int64_t ss, int64_t ds, int64_t f,
                                    const float* v, int64_t b) {
  interiorEntry<kSlotConst>(s, d, ring, n, rows, ss, ds, f, v, b);
}
void sobelCrossInteriorReplicateSse_32f(const float* s, float* d, float** ring, int64_t n,
                                        int64_t rows, int64_t ss, int64_t ds, int64_t f,
                                        const float* v, int64_t b) {
  interiorEntry<kSlotReplicate>(s, d, ring, n, rows, ss, ds, f, v, b);
}
void sobelCrossInteriorMirrorSse_32f(const float* s, float* d, float** ring, int64_t n,
                                     int64_t rows, int64_t ss, int64_t ds, int64_t f,
                                     const float* v, int64_t b) {
  interiorEntry<kSlotMirror>(s, d, ring, n, rows, ss, ds, f, v, b);
}

// Entry 2 is never selected; it repeats the replicate entry.
const BorderKernelTableOf<SobelCrossInteriorKernel_32f> sobelCrossInteriorKernels_32f{
    {&sobelCrossInteriorConstSse_32f, &sobelCrossInteriorReplicateSse_32f,
     &sobelCrossInteriorReplicateSse_32f, &sobelCrossInteriorMirrorSse_32f,
     &sobelCrossInteriorReplicateSse_32f}};

// Gathers the pixels needed for the first and last differences of a row: up to six floats, the
// left neighbour first and the right one last. The first difference is scratch[0] - scratch[2];
// the last is scratch[r] - scratch[r + 2], r being the result. The row 10 20 30 40 50 with
// replicate gives 10 10 20 40 50 50 and r = 3, so both differences are -10. The width must be at
// least 1, as s[0] is read unconditionally.
int32_t buildRowEdges_32f(const float* s, float* scratch, int32_t width, int32_t,
                          uint32_t borderType, float borderValue) {
  const int64_t w = width;
  const uint32_t kind = borderType & 15;
  const bool memLeft = (borderType & BorderInMemLeft) != 0;
  const bool memRight = (borderType & BorderInMemRight) != 0;
  float left, right;
  // Both neighbours equal the pixel itself, so the single difference of the row is 0.
  if (w == 1 && kind != BorderConst && !memLeft && !memRight) {
    left = right = s[0];  // the replicate rule
  } else if (w == 1 && kind == BorderMirror && memLeft != memRight) {
    // Reflecting about the only pixel lands on the opposite side, which is in memory, so both
    // neighbours are that one value and the difference is again 0.
    left = right = memLeft ? s[-1] : s[1];  // the one memory pixel on both sides
  } else {
    left = memLeft                   ? s[-1]
           : kind == BorderConst     ? borderValue
           : kind == BorderMirror    ? (w == 1 ? s[0] : s[1])
                                     : s[0];
    right = memRight                 ? s[w]
            : kind == BorderConst    ? borderValue
            : kind == BorderMirror   ? (w == 1 ? s[0] : s[w - 2])
                                     : s[w - 1];
  }
  scratch[0] = left;
  scratch[1] = s[0];
  // One pixel has only the difference scratch[0] - scratch[2]; the caller does not use the result
  // at this width.
  if (w == 1) {
    scratch[2] = right;
    return 1;
  }
  scratch[2] = s[1];
  if (w == 2) {
    scratch[3] = right;
    return 1;
  }
  // At width 3 the middle pixel is stored twice, in scratch[2] and scratch[3], which keeps the two
  // differences independent of each other.
  scratch[3] = s[w - 2];
  scratch[4] = s[w - 1];
  scratch[5] = right;
  return 3;
}

// Each output row is the horizontal difference of the source row below it minus that of the row
// above it. The row above pSrc is not read here: its differences must already be in
// ppRing[kRingOlder] on entry. Source rows 0 to size.height are read, one more than are written.
// The narrow path needs 39 bytes of pScratch at worst, six floats plus 15 bytes lost to alignment.
int32_t sobelCrossInterior3x3_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                  float** ppRing, uint8_t* pScratch, int32_t half, ImageSize size,
                                  uint32_t borderType, float borderValue, int32_t fits) {
  const int64_t w = size.width, rows = size.height;
  if (rows < 1) return 0;
  const int64_t bt = static_cast<int32_t>(borderType);
  // With half = 1 the long kernels start at width 33; a width of 32 still takes the narrow path.
  if (w - half >= 32) {
    // The steps count floats but the kernel wants byte gaps: step 40 and width 36 give 16. It also
    // gets rows + 1, the number of source rows to read.
    sobelCrossInteriorKernels_32f.select(bt)(pSrc, pDst, ppRing, w - 1, rows + 1,
                                             (int64_t{srcStep} - w) * 4,
                                             (int64_t{dstStep} - w) * 4, fits, &borderValue, bt);
    return 0;
  }
  // Narrow rows: the edges of each row through the scratch row, the inner
  // differences straight from the source row.
  float* edges = reinterpret_cast<float*>(
      (reinterpret_cast<uintptr_t>(pScratch) + 15) & ~uintptr_t{15});
  float* older = ppRing[kRingOlder];
  float* newer = ppRing[kRingNewer];
  float* spare = ppRing[kRingSpare];
  // Pass 0 only fills newer with the differences of the first source row; pass q writes output row
  // q - 1.
  for (int64_t q = 0; q <= rows; ++q) {
    const float* s = pSrc + q * int64_t{srcStep};
    const int32_t last = buildRowEdges_32f(s, edges, size.width, half, borderType, borderValue);
    float* into = q == 0 ? newer : spare;
    float* out = q == 0 ? nullptr : pDst + (q - 1) * int64_t{dstStep};
    auto put = [&](int64_t x, float v) {
      into[x] = v;
      // older holds the differences of the source row two above the current one, which is the row
      // above the output row.
      if (out != nullptr) out[x] = v - older[x];
    };
    put(0, edges[0] - edges[2]);
    for (int64_t x = 1; x + 1 < w; ++x) put(x, s[x - 1] - s[x + 1]);
    // A one-pixel row is complete after put(0); a second put would store to x = 0 again from slots
    // that were not filled.
    if (w >= 2) put(w - 1, edges[last] - edges[last + 2]);
    // The turn must follow every put of the row, which still reads older. Pass 0 skips it, because
    // older is needed unchanged in pass 1.
    if (q > 0) turnRing(older, newer, spare);
  }
  ppRing[kRingOlder] = older;
  ppRing[kRingNewer] = newer;
  return 0;
}

}  // namespace oxv::fixed
