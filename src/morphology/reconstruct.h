// Morphological reconstruction: the internal pieces behind the
// oxviMorphReconstruct* exports.
//
// A call runs four raster-pass kernels of its element type and operation:
// a first forward and a first backward pass, then iterated forward and
// backward passes that revisit only flagged rows, until a pass changes no
// row.  The passes combine each marker row with its neighbour row (or that
// row's 3-wide extremum, 8-connected) by an element-wise extremum, then run
// a limited recurrence along the row.
//
// Float extrema keep a fixed operand order: max(a, b) is a when a > b and b
// otherwise, min(a, b) is a when a < b and b otherwise, so the second operand
// wins ties of signed zeros and NaN.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::reconstruct {

struct DilateOp {
  static constexpr bool kErode = false;
};
struct ErodeOp {
  static constexpr bool kErode = true;
};

// ---- work buffer ------------------------------------------------------------
// Four scratch rows at 32-byte boundaries, a spare byte, then one flag per row.
struct WorkLayout {
  uint8_t* row[4];
  uint8_t* flags;
  uint8_t* end;  // one past the last flag
};
WorkLayout layoutWorkBuffer(uint8_t* pBuffer, int64_t rowBytes, int64_t height);

// Bytes the size query reports for a width and height (64-bit), or -1 for a
// data type the query does not accept.
int64_t workBufferBytes(int32_t dataType, int64_t width, int64_t height);

// ---- element-wise extremum of two rows; pDst may be pA or pB ----------------
// Row extrema (window length 3, anchor 1 are the only arguments the passes
// pass): rowMax3_* serves rows of 4 or more pixels, rowMaxWindow_* rows of 1 to 3.
#define OXV_RECONSTRUCT_ROW_DECLS(sfx, T)                                                     \
  StatusCode maxVector_##sfx(const T* pA, const T* pB, T* pDst, uint32_t len);                \
  StatusCode minVector_##sfx(const T* pA, const T* pB, T* pDst, uint32_t len);                \
  void maxVectorKernel_##sfx(const T* pA, const T* pB, T* pDst, uint32_t len);                \
  void minVectorKernel_##sfx(const T* pA, const T* pB, T* pDst, uint32_t len);                \
  void rowMax3_##sfx(const T* pSrc, T* pDst, int32_t width, int32_t windowLength,             \
                     int32_t anchor);                                                         \
  void rowMin3_##sfx(const T* pSrc, T* pDst, int32_t width, int32_t windowLength,             \
                     int32_t anchor);                                                         \
  void rowMaxWindow_##sfx(const T* pSrc, T* pDst, int32_t width, int32_t windowLength,        \
                          int32_t anchor);                                                    \
  void rowMinWindow_##sfx(const T* pSrc, T* pDst, int32_t width, int32_t windowLength,        \
                          int32_t anchor);                                                    \
  inline StatusCode extremumVector(DilateOp, const T* pA, const T* pB, T* pDst, uint32_t n) { \
    return maxVector_##sfx(pA, pB, pDst, n);                                                  \
  }                                                                                           \
  inline StatusCode extremumVector(ErodeOp, const T* pA, const T* pB, T* pDst, uint32_t n) {  \
    return minVector_##sfx(pA, pB, pDst, n);                                                  \
  }                                                                                           \
  inline void rowExtremum3(DilateOp, const T* pSrc, T* pDst, int32_t w, int32_t l, int32_t a) { \
    rowMax3_##sfx(pSrc, pDst, w, l, a);                                                       \
  }                                                                                           \
  inline void rowExtremum3(ErodeOp, const T* pSrc, T* pDst, int32_t w, int32_t l, int32_t a) { \
    rowMin3_##sfx(pSrc, pDst, w, l, a);                                                       \
  }                                                                                           \
  inline void rowExtremumWindow(DilateOp, const T* pSrc, T* pDst, int32_t w, int32_t l,       \
                                int32_t a) {                                                  \
    rowMaxWindow_##sfx(pSrc, pDst, w, l, a);                                                  \
  }                                                                                           \
  inline void rowExtremumWindow(ErodeOp, const T* pSrc, T* pDst, int32_t w, int32_t l,        \
                                int32_t a) {                                                  \
    rowMinWindow_##sfx(pSrc, pDst, w, l, a);                                                  \
  }

OXV_RECONSTRUCT_ROW_DECLS(8u, uint8_t)
OXV_RECONSTRUCT_ROW_DECLS(16u, uint16_t)
OXV_RECONSTRUCT_ROW_DECLS(32f, float)
OXV_RECONSTRUCT_ROW_DECLS(64f, double)

// ---- 16u limited runs ----------------------------------------------------------
// Dilation: v = min(max(r, S[x]), L[x]); erosion: v = max(min(r, S[x]), L[x]);
// r starts at the first source pixel of the run.  The flagged runs store 1 at
// *pChanged when a written pixel differs from the one it replaced, else 0.
void dilateRunLR_16u_I(const uint16_t* pLim, uint16_t* pRow, int32_t width);
void dilateRunLRFlag_16u_I(const uint16_t* pLim, uint16_t* pRow, int32_t width, uint8_t* pChanged);
void dilateRunLRFlag_16u(const uint16_t* pSrc, const uint16_t* pLim, uint16_t* pDst, int32_t width,
                         uint8_t* pChanged);
void dilateRunRLFlag_16u(const uint16_t* pSrc, const uint16_t* pLim, uint16_t* pDst, int32_t width,
                         uint8_t* pChanged);
void erodeRunLR_16u_I(const uint16_t* pLim, uint16_t* pRow, int32_t width);
void erodeRunLRFlag_16u_I(const uint16_t* pLim, uint16_t* pRow, int32_t width, uint8_t* pChanged);
void erodeRunLRFlag_16u(const uint16_t* pSrc, const uint16_t* pLim, uint16_t* pDst, int32_t width,
                        uint8_t* pChanged);
void erodeRunRLFlag_16u(const uint16_t* pSrc, const uint16_t* pLim, uint16_t* pDst, int32_t width,
                        uint8_t* pChanged);

// ---- raster-pass kernels -----------------------------------------------------
// First passes: (limit at start row, limit step in elements, marker at start
// row, marker step in elements, width, start row, end row (excluded),
// firstRow, extremum scratch row).  Iterated passes: (the same seven, pass
// parameter p, flags of row 0, combine scratch row, extremum scratch row),
// returning the rows counted as changed.
template <class T>
struct PassKernels {
  using First = void (*)(const T*, int32_t, T*, int32_t, int32_t, int32_t, int32_t, int32_t, T*);
  using Iter = int32_t (*)(const T*, int32_t, T*, int32_t, int32_t, int32_t, int32_t, int32_t,
                           uint8_t*, T*, T*);
  First firstForward;
  First firstBackward;
  Iter iterForward;
  Iter iterBackward;
};

#define OXV_RECONSTRUCT_PASS_DECL(op, pass, conn, sfx, T)                                        \
  void reconstruct##op##First##pass##conn##_##sfx(const T* pLim, int32_t limStep, T* pMarker,    \
                                                   int32_t markerStep, int32_t width,             \
                                                   int32_t yStart, int32_t yEnd, int32_t firstRow, \
                                                   T* pExtremum);                                 \
  int32_t reconstruct##op##Iter##pass##conn##_##sfx(                                             \
      const T* pLim, int32_t limStep, T* pMarker, int32_t markerStep, int32_t width,             \
      int32_t yStart, int32_t yEnd, int32_t p, uint8_t* pFlags, T* pCombine, T* pExtremum);
#define OXV_RECONSTRUCT_PASS_DECLS(sfx, T)                        \
  OXV_RECONSTRUCT_PASS_DECL(Dilate, Forward, 4, sfx, T)           \
  OXV_RECONSTRUCT_PASS_DECL(Dilate, Forward, 8, sfx, T)           \
  OXV_RECONSTRUCT_PASS_DECL(Dilate, Backward, 4, sfx, T)          \
  OXV_RECONSTRUCT_PASS_DECL(Dilate, Backward, 8, sfx, T)          \
  OXV_RECONSTRUCT_PASS_DECL(Erode, Forward, 4, sfx, T)            \
  OXV_RECONSTRUCT_PASS_DECL(Erode, Forward, 8, sfx, T)            \
  OXV_RECONSTRUCT_PASS_DECL(Erode, Backward, 4, sfx, T)           \
  OXV_RECONSTRUCT_PASS_DECL(Erode, Backward, 8, sfx, T)           \
  const PassKernels<T>& passKernels(T*, bool erode, bool eightConnected);

OXV_RECONSTRUCT_PASS_DECLS(8u, uint8_t)
OXV_RECONSTRUCT_PASS_DECLS(16u, uint16_t)
OXV_RECONSTRUCT_PASS_DECLS(32f, float)
OXV_RECONSTRUCT_PASS_DECLS(64f, double)

// The pass schedule of the run functions on checked arguments (steps in
// elements): first forward and backward passes, then iterated passes until
// one changes no row.  Returns the number of passes run.
template <class T>
int32_t runSchedule(const T* pLim, int32_t limStep, T* pMarker, int32_t markerStep, int32_t width,
                    int32_t height, uint8_t* pBuffer, bool erode, bool eightConnected);

}  // namespace oxv::reconstruct
