// Pyramids, layer up: the nine members of the fixed-weight doubling.  The
// drivers walk the rows and call line kernels: the vector ones where the
// processor has them, else the plain ones of pyramid_up_rate2.h.
#include <cstring>

#include "frame/check.h"
#include "frame/simd.h"
#include "pyramid/pyramid_up.h"
#include "pyramid/pyramid_up_rate2.h"
#include "pyramid/pyramid_up_rate2_lines.h"

namespace oxv::pyramid {
namespace {

using namespace rate2;

// ---- plain line kernels ------------------------------------------------------------------
void plainDouble8u(const uint8_t* s, int64_t n, uint8_t* out, int64_t dstW) {
  // The kernel is given only the source length, so the destination width is enforced in the sink,
  // which drops values at or beyond dstW.
  double8u(n, [s](int64_t i) { return s[i]; },
           [out, dstW](int64_t j, uint8_t v) {
             if (j < dstW) out[j] = v;
           });
}
template <bool kFused>
void plainDouble32f(const float* s, int64_t n, float* out, int64_t dstW) {
  double32f<kFused>(n, [s](int64_t i) { return s[i]; },
                    [out, dstW](int64_t j, float v) {
                      if (j < dstW) out[j] = v;
                    });
}
// These wrappers give the shared formulas ordinary function signatures, so their addresses can sit
// in the same table type as the vector kernels.
void plainVerticalSums8u(const uint8_t* up, const uint8_t* cur, const uint8_t* down, int64_t w,
                         uint16_t* E, uint16_t* O) {
  verticalSums8u(up, cur, down, w, E, O);
}
void plainHorizontal8u(const uint16_t* T, int64_t dstW, uint8_t* dst) {
  horizontal8u(T, dstW, dst);
}
template <bool kFused>
void plainFilterRow32f(const float* s, int64_t w, float* F) {
  filterRow32f<kFused>(s, w, F);
}
template <bool kFused>
void plainColumn32f(const float* A, const float* B, const float* D, int64_t w, bool odd,
                    int64_t dstW, float* dst) {
  column32f<kFused>(A, B, D, w, odd, dstW, dst);
}

// Initialisation is positional and must follow the member order of Rate2Lines. The unfused and
// fused versions have the same type, so swapping them would still compile.
constexpr Rate2Lines kPlainLines = {
    plainDouble8u,           plainDouble32f<false>,    plainDouble32f<true>,
    plainVerticalSums8u,     plainHorizontal8u,        plainFilterRow32f<false>,
    plainFilterRow32f<true>, plainColumn32f<false>,    plainColumn32f<true>,
};

// Selects a whole table at once. The plain one serves both when SIMD is off and when there is no
// vector table for the processor.
const Rate2Lines& lines() {
  const Rate2Lines* v = simd::enabled() ? vectorRate2Lines() : nullptr;
  return v != nullptr ? *v : kPlainLines;
}

template <typename T>
T* rowOf(T* base, int64_t step, int64_t y) {
  return rowAt(base, step, y);
}

// ---- drivers ---------------------------------------------------------------------------------
template <typename T, class Double>
void rowMember(const T* pSrc, T* pDst, int64_t dstW, int64_t dstH, int64_t dstStep,
               int64_t srcW, Double line) {
  // The line kernel always writes row 0, so the destination needs at least one row.
  line(pSrc, srcW, pDst, dstW);
  // A single source row gives no vertical variation, so row 1 is a copy of row 0. Only the pixels
  // are copied, not the step padding: 5 floats are 20 bytes. No row after the second is written.
  if (dstH > 1) std::memcpy(rowOf(pDst, dstStep, 1), pDst, static_cast<size_t>(dstW) * sizeof(T));
}

template <typename T, class Double>
void columnMember(const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep, int64_t srcH,
                  int64_t dstW, int64_t dstH, Double run) {
  // The vertical counterpart of rowMember: the first pixel of each source row is the input line,
  // and each result goes into one or two columns. It runs the formula passed in directly, not a
  // kernel from lines().
  run(srcH, [=](int64_t i) { return *rowOf(pSrc, srcStep, i); },
      [=](int64_t j, T v) {
        // The bound is tested before the row address is formed, so surplus results never touch
        // memory below the destination.
        if (j >= dstH) return;
        T* row = rowOf(pDst, dstStep, j);
        row[0] = v;
        if (dstW > 1) row[1] = v;
      });
}

void general8u(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep, int64_t w,
               int64_t h, int64_t dstW, int64_t dstH, void* pWork) {
  const Rate2Lines& L = lines();
  // Rounds the work pointer up to a 64-byte boundary: address 100 becomes 128. Up to 63 bytes are
  // lost this way, which the size of pWork must cover.
  const uintptr_t at = (reinterpret_cast<uintptr_t>(pWork) + 63) & ~uintptr_t{63};
  uint16_t* const E = reinterpret_cast<uint16_t*>(at);
  // Each row of sums has room for w + 2 entries, rounded up to 32 bytes and turned back into
  // elements: w = 10 needs 24 bytes, takes 32, and puts O 16 elements after E.
  uint16_t* const O = E + alignUp(2 * (w + 2), 32) / 2;
  // One source row yields two destination rows. With dstH = 5, y runs from 0 to 2 and the last
  // pass writes row 4 only.
  for (int64_t y = 0; 2 * y < dstH; ++y) {
    // The edges are treated differently: above row 0 stands row 1, so h must be at least 2, while
    // below the last row stands that row itself. general32f mirrors at both ends, so the two rules
    // cannot be shared.
    const uint8_t* up = rowOf(pSrc, srcStep, y > 0 ? y - 1 : 1);
    const uint8_t* cur = rowOf(pSrc, srcStep, y);
    const uint8_t* down = rowOf(pSrc, srcStep, y + 1 < h ? y + 1 : h - 1);
    L.verticalSums8u(up, cur, down, w, E, O);
    // The padding must follow the vertical sums and precede the horizontal pass, which is not told
    // w and so relies on the entries beyond the edge being filled.
    padSums8u(E, w);
    padSums8u(O, w);
    L.horizontal8u(E, dstW, rowOf(pDst, dstStep, 2 * y));
    if (2 * y + 1 < dstH) L.horizontal8u(O, dstW, rowOf(pDst, dstStep, 2 * y + 1));
  }
}

template <bool kFused>
void general32f(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep, int64_t w,
                int64_t h, int64_t dstW, int64_t dstH, void* pWork) {
  const Rate2Lines& L = lines();
  // Both kernels come from the same fused or unfused pair, so the horizontal and vertical steps
  // round in the same way.
  const auto filter = kFused ? L.filterRow32fFused : L.filterRow32f;
  const auto column = kFused ? L.column32fFused : L.column32f;
  const uintptr_t at = (reinterpret_cast<uintptr_t>(pWork) + 63) & ~uintptr_t{63};
  float* const ring = reinterpret_cast<float*>(at);
  const int64_t rowFloats = rate2RingRowFloats(w);
  // Records which source row each slot holds. No lookup uses -1, since row numbers are mirrored
  // into the image first, so every slot starts empty.
  int64_t tag[3] = {-1, -1, -1};
  // The filtered row of source row r (mirrored beyond both edges), each
  // filtered once: rows r - 1, r and r + 1 never share a slot.
  auto filtered = [&](int64_t r) -> const float* {
    // Mirrors without repeating the edge row: with h = 4, row -1 becomes 1 and row 4 becomes 2.
    // This needs h to be at least 2.
    if (r < 0) r = 1;
    if (r >= h) r = h - 2;
    float* F = ring + (r % 3) * rowFloats;
    // Moving from y = 1 to y = 2 needs rows 1, 2 and 3; the first two are still held, and row 3
    // replaces row 0 in slot 0, so just one row is filtered.
    if (tag[r % 3] != r) {
      filter(rowOf(pSrc, srcStep, r), w, F);
      tag[r % 3] = r;
    }
    return F;
  };
  for (int64_t y = 0; 2 * y < dstH; ++y) {
    // All three pointers stay valid together because their rows use different slots, except at the
    // edges, where A and D are the same row: at y = 0 both are row 1.
    const float* A = filtered(y - 1);
    const float* B = filtered(y);
    const float* D = filtered(y + 1);
    column(A, B, D, w, false, dstW, rowOf(pDst, dstStep, 2 * y));
    if (2 * y + 1 < dstH) column(A, B, D, w, true, dstW, rowOf(pDst, dstStep, 2 * y + 1));
  }
}

}  // namespace

// Returns the plain table whatever simd::enabled() says, unlike lines().
const Rate2Lines& plainRate2Lines() { return kPlainLines; }

// ---- the nine members ---------------------------------------------------------------------
void pyramidUpRate2Row_8u_C1R(const uint8_t* pSrc, uint8_t* pDst, ImageSize dstRoiSize,
                              int32_t dstStep, int32_t srcWidth) {
  rowMember(pSrc, pDst, dstRoiSize.width, dstRoiSize.height, dstStep, srcWidth,
            lines().double8u);
}
void pyramidUpRate2Row_32f_C1R(const float* pSrc, float* pDst, ImageSize dstRoiSize,
                               int32_t dstStep, int32_t srcWidth) {
  rowMember(pSrc, pDst, dstRoiSize.width, dstRoiSize.height, dstStep, srcWidth,
            lines().double32f);
}
void pyramidUpRate2Row_32f_C1R_L(const float* pSrc, float* pDst, int64_t dstHeight,
                                 int64_t dstStep, int64_t srcWidth, int64_t dstWidth) {
  // The _L float members use the fused kernels and the other float members the unfused ones, so
  // their results can differ in the last bit.
  rowMember(pSrc, pDst, dstWidth, dstHeight, dstStep, srcWidth, lines().double32fFused);
}

void pyramidUpRate2Column_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                 int32_t dstStep, int32_t srcHeight, ImageSize dstRoiSize) {
  // The generic lambda lets the formula accept the load and store closures that columnMember
  // creates, whose types have no name to write here.
  columnMember(pSrc, srcStep, pDst, dstStep, srcHeight, dstRoiSize.width, dstRoiSize.height,
               [](int64_t n, auto load, auto out) { double8u(n, load, out); });
}
void pyramidUpRate2Column_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst,
                                  int32_t dstStep, int32_t srcHeight, ImageSize dstRoiSize) {
  columnMember(pSrc, srcStep, pDst, dstStep, srcHeight, dstRoiSize.width, dstRoiSize.height,
               [](int64_t n, auto load, auto out) { double32f<false>(n, load, out); });
}
void pyramidUpRate2Column_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                    int64_t dstStep, int64_t srcHeight, int64_t dstWidth,
                                    int64_t dstHeight) {
  columnMember(pSrc, srcStep, pDst, dstStep, srcHeight, dstWidth, dstHeight,
               [](int64_t n, auto load, auto out) { double32f<true>(n, load, out); });
}

void pyramidUpRate2_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                           ImageSize srcRoiSize, void* pWork, ImageSize dstRoiSize) {
  general8u(pSrc, srcStep, pDst, dstStep, srcRoiSize.width, srcRoiSize.height, dstRoiSize.width,
            dstRoiSize.height, pWork);
}
// The destination size comes before the source size here, the reverse of the 8-bit member. Both
// are ImageSize, so a swapped call would compile.
void pyramidUpRate2_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                            ImageSize dstRoiSize, ImageSize srcRoiSize, void* pWork) {
  general32f<false>(pSrc, srcStep, pDst, dstStep, srcRoiSize.width, srcRoiSize.height,
                    dstRoiSize.width, dstRoiSize.height, pWork);
}
// Height and width are separate 64-bit arguments in an interleaved order, dstHeight first and
// dstWidth after the source size; the call below puts them back into the order of general32f.
void pyramidUpRate2_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst, int64_t dstStep,
                              int64_t dstHeight, int64_t srcWidth, int64_t srcHeight,
                              int64_t dstWidth, void* pWork) {
  general32f<true>(pSrc, srcStep, pDst, dstStep, srcWidth, srcHeight, dstWidth, dstHeight, pWork);
}

}  // namespace oxv::pyramid
