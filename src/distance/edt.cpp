// Exact Euclidean distance transform: layout, plain column pass, row pass,
// square roots, checks and the exported functions.
#include "distance/edt.h"

#include <xmmintrin.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>

#include "distance/transform_checks.h"
#include "frame/check.h"
#include "frame/simd.h"
#include "frame/vector_math.h"

namespace oxv::distance {

namespace {

constexpr int64_t kBaseAlign = 64;

// Elements of one row-pass array: w + 1 rounded up to 8 (32 bytes).
int64_t rowArrayElements(int64_t w) { return (w + 1 + 7) / 8 * 8; }

uint8_t* alignUp(uint8_t* p, int64_t a) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  return p + ((a - static_cast<int64_t>(u % a)) % a);
}

// The exact square of a distance, rounded once to float.
inline float square(int64_t k) { return static_cast<float>(k * k); }

}  // namespace

int64_t edtFormulaBytes(int64_t w, int64_t h) {
  const int64_t m = w > h ? w : h;
  return (m + 3) / 4 * 4 * 52 + h * 28 + 84;
}

int64_t edtLayoutBytes(int64_t w, int64_t h) {
  const int64_t columns = kEdtGroup * h * 4;
  const int64_t rows = 7 * rowArrayElements(w) * 4;
  return (columns > rows ? columns : rows) + kBaseAlign - 1;
}

void edtColumnsPlain(const EdtPlane& p, int64_t x0, int64_t x1, int32_t* b) {
  const int64_t h = p.h;
  // h - 1 < 2^31 - 1, so every clamped distance fits int32.
  const int32_t top = static_cast<int32_t>(h);
  for (int64_t x = x0; x < x1; ++x) {
    int32_t prev = top - 1;
    for (int64_t y = h - 1; y >= 0; --y) {
      const int32_t up = prev + 1 < top ? prev + 1 : top;
      prev = rowAt(p.src, p.srcStep, y)[x] == 0 ? 0 : up;
      b[y] = prev;
    }
    prev = top - 1;
    for (int64_t y = 0; y < h; ++y) {
      const int32_t down = prev + 1 < top ? prev + 1 : top;
      const int32_t m = down < b[y] ? down : b[y];
      prev = m;
      rowAt(p.dst, p.dstStep, y)[x] = m < top ? square(m) : FLT_MAX;
    }
  }
}

void edtTables(int64_t w, EdtRowScratch& s) {
  s.half[0] = 0.0f;
  for (int64_t k = 0; k < w; ++k) {
    s.sq[k] = square(k);
    if (k > 0) s.half[k] = static_cast<float>(0.5 / static_cast<double>(k));
  }
}

namespace {

// The envelope of the parabolas listed in u[0 .. n) (n >= 1, increasing
// positions): v and z as the scan over every position leaves them, for
// the listed ones.  Returns the index of the top parabola.
inline int64_t envelope(const int32_t* u, int64_t n, const EdtRowScratch& s) {
  const float* const g = s.g;
  const float* const half = s.half;
  float* const z = s.z;
  int32_t* const v = s.v;
  int64_t k = 0;
  v[0] = u[0];
  z[0] = -FLT_MAX;
  z[1] = FLT_MAX;
  for (int64_t i = 1; i < n; ++i) {
    const int32_t q = u[i];
    const float a = g[q];
    float t;
    for (;;) {
      const int32_t p = v[k];
      t = (a - g[p]) * half[q - p];
      // Under rounding to nearest |t| <= FLT_MAX / 2, so z[0] = -FLT_MAX
      // stops the scan at k = 0; the test on k keeps that true for the
      // infinities of directed rounding too.
      if (t > z[k] || k == 0) break;
      --k;
    }
    ++k;
    v[k] = q;
    z[k] = t;
    z[k + 1] = FLT_MAX;
  }
  return k;
}

}  // namespace

void edtRow(float* row, int64_t w, const EdtRowScratch& s) {
  float* const f = s.f;
  float* const g = s.g;
  int32_t* const u = s.u;
  const float* const sq = s.sq;
  for (int64_t q = 0; q < w; ++q) {
    f[q] = row[q];
    g[q] = row[q] + sq[q];
  }
  // Under rounding to nearest a column without a zero pixel (FLT_MAX)
  // changes nothing the envelope gives: such a parabola never removes one
  // of a finite column (its boundary lies near FLT_MAX / (2 (q - p)), far
  // beyond the row), is removed by the next finite one, and is read back at
  // no pixel.  The scan then runs over the finite columns only; with none,
  // or under directed rounding, over every column.
  int64_t n = 0;
  if ((_mm_getcsr() & 0x6000u) == 0) {
    for (int64_t q = 0; q < w; ++q) {
      u[n] = static_cast<int32_t>(q);
      n += f[q] < FLT_MAX ? 1 : 0;
    }
  }
  if (n == 0) {
    for (int64_t q = 0; q < w; ++q) u[q] = static_cast<int32_t>(q);
    n = w;
  }
  envelope(u, n, s);
  // Read the envelope back.
  const float* const z = s.z;
  const int32_t* const v = s.v;
  int64_t k = 0;
  for (int64_t x = 0; x < w; ++x) {
    const float fx = static_cast<float>(x);
    while (fx > z[k + 1]) ++k;
    const int64_t p = v[k];
    row[x] = f[p] + sq[x > p ? x - p : p - x];
  }
}

StatusCode sqrtRowWithStatus_32f(const float* pSrc, float* pDst, int32_t len) {
  OXV_CHECK(check::notNull(pSrc, pDst));
  OXV_CHECK(check::size(len));
  return sqrtKernel_32f(pSrc, pDst, len) != 0 ? StatusWarningSqrtNegative : StatusNoError;
}

void edtTransform(const EdtPlane& p, uint8_t* buffer) {
  uint8_t* const base = alignUp(buffer, kBaseAlign);
  const int64_t w = p.w, h = p.h;
  // Column pass: whole groups through the vector kernel where it runs.
  int32_t* const b = reinterpret_cast<int32_t*>(base);
  int64_t x = 0;
  if (h <= (int64_t{1} << 24)) {
    if (const EdtColumnGroup group = edtColumnGroupKernel())
      for (; x + kEdtGroup <= w; x += kEdtGroup) group(p, x, b);
  }
  edtColumnsPlain(p, x, w, b);
  // Row pass and square roots, row by row.
  const int64_t n = rowArrayElements(w);
  float* const arrays = reinterpret_cast<float*>(base);
  EdtRowScratch s{arrays,
                  arrays + n,
                  arrays + 2 * n,
                  arrays + 3 * n,
                  arrays + 4 * n,
                  reinterpret_cast<int32_t*>(arrays + 5 * n),
                  reinterpret_cast<int32_t*>(arrays + 6 * n)};
  edtTables(w, s);
  for (int64_t y = 0; y < h; ++y) {
    float* const row = rowAt(p.dst, p.dstStep, y);
    edtRow(row, w, s);
    (void)sqrtRowWithStatus_32f(row, row, static_cast<int32_t>(w));
  }
}

namespace {

StatusCode edtRun(const uint8_t* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                  ImageSize roi, uint8_t* pBuffer) {
  OXV_CHECK(checkPlanes8u32f(pSrc, srcStep, pDst, dstStep, roi, pBuffer));
  int64_t bytes = 0;
  OXV_CHECK(bufferSize(roi, edtBufferBytes, &bytes));
  OXV_CHECK(checkApart(pSrc, srcStep, pDst, dstStep, roi, pBuffer, bytes));
  edtTransform(EdtPlane{pSrc, srcStep, pDst, dstStep, roi.width, roi.height}, pBuffer);
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::distance

extern "C" {

OXV_API StatusCode oxviTrueDistanceTransformGetBufferSize_8u32f_C1R(ImageSize roiSize,
                                                                   int32_t* pBufferSize) {
  return oxv::distance::reportBufferSize(roiSize, oxv::distance::edtBufferBytes, pBufferSize);
}

OXV_API StatusCode oxviTrueDistanceTransform_8u32f_C1R(const uint8_t* pSrc, int32_t srcStep,
                                                       float* pDst, int32_t dstStep,
                                                       ImageSize roiSize, uint8_t* pBuffer) {
  return oxv::distance::edtRun(pSrc, srcStep, pDst, dstStep, roiSize, pBuffer);
}

}  // extern "C"
