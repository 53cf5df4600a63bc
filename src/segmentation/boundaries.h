// Segment boundaries: a one-pixel boundary between the segments of a
// labelled 8u or 16u image, in place.  Pixels are visited row by row, each
// row left to right; a pixel P holding v that is not borderVal becomes
// borderVal as soon as one of its causal neighbours (those visited before
// it) holds a value that is neither borderVal nor v, read as it is when P
// is visited:
//
//   Nb4 kernels   left, up
//   Nb8 kernels   up-left, up, up-right, left   (width at least 2)
//
// Neighbours outside the image do not exist.  Every value other than
// borderVal is a label, 0 included.
//
// The kernels take the step in elements and process rows firstRow ..
// endRow - 1; with firstRow > 0 the row firstRow - 1 is read (the row above)
// but never written, so consecutive bands of rows give the result of one
// call over all of them.  Row 0 has left neighbours only.
//
// The vector kernels (boundaries_simd.cpp) take 64 pixels at a time: the
// tests against the row above and against the left pixel's input value as
// bit masks U and L; within the block a pixel becomes borderVal when
// b[i] = U[i] | (L[i] & ~b[i - 1]), which they solve with word arithmetic
// (see there).  Columns 0 and, for Nb8, width - 1 go one pixel at a time.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::boundaries {

// (neighbourhood, type name, element) of the kernels.
#define OXV_BOUNDARY_KERNELS(X) \
  X(4, 8u, uint8_t)             \
  X(8, 8u, uint8_t)             \
  X(4, 16u, uint16_t)           \
  X(8, 16u, uint16_t)

// The kernels: vector rows where the processor has them, else the plain
// ones; plain and vector rows also by name, for tests.
#define OXV_BOUNDARY_DECLARE_KERNELS(nb, tn, T)                                                  \
  void boundSegmentsNb##nb##_##tn##_C1IR(T* pMarker, int32_t elementStep, int32_t width,         \
                                         T borderVal, int32_t firstRow, int32_t endRow);         \
  void plainBoundRowsNb##nb##_##tn(T* pMarker, int64_t elementStep, int64_t width, T borderVal,  \
                                   int64_t firstRow, int64_t endRow);                            \
  void vectorBoundRowsNb##nb##_##tn(T* pMarker, int64_t elementStep, int64_t width, T borderVal, \
                                    int64_t firstRow, int64_t endRow);
OXV_BOUNDARY_KERNELS(OXV_BOUNDARY_DECLARE_KERNELS)
#undef OXV_BOUNDARY_DECLARE_KERNELS

// The bodies of the exports: checks (-8, -6, -16, 16u -108, norm -5), then
// the Nb4 kernel for norm 1 or width 1, the Nb8 kernel otherwise.
StatusCode boundSegments_8u_C1IR(uint8_t* pMarker, int32_t markerStep, ImageSize roi,
                                 uint8_t borderVal, NormKind norm);
StatusCode boundSegments_16u_C1IR(uint16_t* pMarker, int32_t markerStep, ImageSize roi,
                                  uint16_t borderVal, NormKind norm);

}  // namespace oxv::boundaries
