// Exact Euclidean distance transform: the work-buffer layout, the column
// pass (plain reference and vector kernel), the row pass and the square
// roots.
//
// Column pass: for each column, the squared distance g^2 to the nearest zero
// pixel of the same column (FLT_MAX for a column without one), from an
// upward scan of one-sided distances b into the work buffer and a downward
// scan taking min(prev + 1, b) into the destination.  Distances are clamped
// at h (any value of at least h means "no zero pixel"), so they never wrap.
// Squares are k^2 from a 64-bit product rounded once to float.
//
// Row pass: the lower envelope of the parabolas (x - q)^2 + f[q] of a row,
// in single precision with the tables sq[k] = k^2 and half[k] = 0.5 / k; a
// tie removes the parabola on the stack, a boundary equal to x keeps the
// left one.  Then the row's square roots.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::distance {

// Columns one column-pass group covers (the vector kernel's width, two AVX2
// vectors or one AVX-512 vector of 32-bit lanes).
inline constexpr int64_t kEdtGroup = 16;

// The size query's formula, in 64 bits (no overflow below 2^40 pixels a side).
int64_t edtFormulaBytes(int64_t w, int64_t h);
// The bytes this transform's own layout uses (alignment slack included).
int64_t edtLayoutBytes(int64_t w, int64_t h);
// What the query reports: the larger of the two.
inline int64_t edtBufferBytes(int64_t w, int64_t h) {
  const int64_t f = edtFormulaBytes(w, h), l = edtLayoutBytes(w, h);
  return f > l ? f : l;
}

// The destination plane and the work buffer of one call.
struct EdtPlane {
  const uint8_t* src;
  int64_t srcStep;
  float* dst;
  int64_t dstStep;  // bytes
  int64_t w, h;
};

// Column pass over columns [x0, x1): b holds h int32 of scratch.
void edtColumnsPlain(const EdtPlane& p, int64_t x0, int64_t x1, int32_t* b);
// Column pass over kEdtGroup columns from x0 (x0 + kEdtGroup <= w, h <= 2^24):
// b holds h * kEdtGroup int32.  Null where no vector kernel runs.
using EdtColumnGroup = void (*)(const EdtPlane& p, int64_t x0, int32_t* b);
EdtColumnGroup edtColumnGroupKernel();

// The row pass's scratch, each array at least w + 1 elements.
struct EdtRowScratch {
  float* sq;    // k^2
  float* half;  // 0.5 / k (half[0] = 0)
  float* f;     // the row's column values
  float* g;     // f[q] + sq[q]
  float* z;     // envelope boundaries
  int32_t* v;   // envelope parabola positions
  int32_t* u;   // the positions the envelope scans
};
void edtTables(int64_t w, EdtRowScratch& s);
// One row: squared distances in place of its column values.
void edtRow(float* row, int64_t w, const EdtRowScratch& s);

// The whole transform on checked arguments; buffer of edtBufferBytes bytes.
void edtTransform(const EdtPlane& p, uint8_t* buffer);

// Square roots of a row (pSrc may equal pDst): -8 for a null pointer, -6 for
// len below 1, +3 when an element was negative, else 0.
StatusCode sqrtRowWithStatus_32f(const float* pSrc, float* pDst, int32_t len);

}  // namespace oxv::distance
