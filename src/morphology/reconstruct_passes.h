// Instantiates the sixteen raster-pass kernels of one element type under
// their names, and their selection table (reconstruct_passes_*.cpp).
#pragma once
#include "morphology/reconstruct.h"
#include "morphology/reconstruct_body.h"

// Turns the pass templates firstPass and iterPass into plainly named functions for one element
// type and hands them out through a lookup by operation and connectivity. Each use of this macro
// defines a first pass and an iterating pass; of each argument pair (op and Op, pass and fwd, conn
// and eight) the left one only forms the name and the right one picks the template, so the two
// must agree. runSchedule reaches the results through passKernels.
#define OXV_RECONSTRUCT_PASS_DEF(op, Op, pass, fwd, conn, eight, sfx, T)                       \
  void reconstruct##op##First##pass##conn##_##sfx(const T* pLim, int32_t limStep, T* pMarker,   \
                                                   int32_t markerStep, int32_t width,            \
                                                   int32_t yStart, int32_t yEnd,                 \
                                                   int32_t firstRow, T* pExtremum) {             \
    firstPass<Op, eight, fwd>(pLim, limStep, pMarker, markerStep, width, yStart, yEnd,          \
                              firstRow, pExtremum);                                              \
  }                                                                                              \
  int32_t reconstruct##op##Iter##pass##conn##_##sfx(                                             \
      const T* pLim, int32_t limStep, T* pMarker, int32_t markerStep, int32_t width,            \
      int32_t yStart, int32_t yEnd, int32_t p, uint8_t* pFlags, T* pCombine, T* pExtremum) {    \
    return iterPass<Op, eight, fwd>(pLim, limStep, pMarker, markerStep, width, yStart, yEnd, p, \
                                    pFlags, pCombine, pExtremum);                                \
  }

// One table entry, filled by position: first forward, first backward, iterating forward, iterating
// backward, in the member order of PassKernels. Forward and backward functions share a signature,
// so swapping them would still compile and run the wrong sweep.
#define OXV_RECONSTRUCT_TABLE_ROW(op, conn, sfx)                                              \
  {reconstruct##op##FirstForward##conn##_##sfx, reconstruct##op##FirstBackward##conn##_##sfx, \
   reconstruct##op##IterForward##conn##_##sfx, reconstruct##op##IterBackward##conn##_##sfx}

// The unnamed pointer parameter of passKernels only selects the overload by element type, which is
// why runSchedule can pass null. The two flags index the table as 0 or 1: erode true with
// eightConnected false gives kTable[1][0], the Erode 4 entry.
#define OXV_RECONSTRUCT_PASSES(sfx, T)                                                  \
  OXV_RECONSTRUCT_PASS_DEF(Dilate, DilateOp, Forward, true, 4, false, sfx, T)           \
  OXV_RECONSTRUCT_PASS_DEF(Dilate, DilateOp, Forward, true, 8, true, sfx, T)            \
  OXV_RECONSTRUCT_PASS_DEF(Dilate, DilateOp, Backward, false, 4, false, sfx, T)         \
  OXV_RECONSTRUCT_PASS_DEF(Dilate, DilateOp, Backward, false, 8, true, sfx, T)          \
  OXV_RECONSTRUCT_PASS_DEF(Erode, ErodeOp, Forward, true, 4, false, sfx, T)             \
  OXV_RECONSTRUCT_PASS_DEF(Erode, ErodeOp, Forward, true, 8, true, sfx, T)              \
  OXV_RECONSTRUCT_PASS_DEF(Erode, ErodeOp, Backward, false, 4, false, sfx, T)           \
  OXV_RECONSTRUCT_PASS_DEF(Erode, ErodeOp, Backward, false, 8, true, sfx, T)            \
  const PassKernels<T>& passKernels(T*, bool erode, bool eightConnected) {              \
    static const PassKernels<T> kTable[2][2] = {                                        \
        {OXV_RECONSTRUCT_TABLE_ROW(Dilate, 4, sfx), OXV_RECONSTRUCT_TABLE_ROW(Dilate, 8, sfx)}, \
        {OXV_RECONSTRUCT_TABLE_ROW(Erode, 4, sfx), OXV_RECONSTRUCT_TABLE_ROW(Erode, 8, sfx)}};  \
    return kTable[erode][eightConnected];                                               \
  }
