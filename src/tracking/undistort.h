// Lens undistortion: the radial undistortion kernels and the camera map
// kernels, with the constants of a call.
//
// Radial undistortion.  Destination pixel (x, y) samples the source at
//   u = (dx * rad) + x,  v = (dy * rad) + y,   dx = x - cx, dy = y - cy,
//   rad = rx + c * x2 + ry,  rx = ((x2 * k2) + k1) * x2,  ry likewise of y2,
//   c = (k2 + k2) * y2,  x2 = dx^2 / fx^2,  y2 = dy^2 / fy^2,
// bilinearly, when 0 <= u < W - 1 and 0 <= v < H - 1; other pixels are left
// as they are.  The kernels run with MXCSR rounding toward zero; the order
// of the products and sums depends on the kernel (see UndistortOrder).
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::undistort {

// The single-precision constants of a call, formed under the caller's
// rounding before a kernel runs.
struct RadialConstants {
  float ifx2, ify2;  // 1 / (fx * fx), 1 / (fy * fy)
  float k1, k2, k2x2;
  float cx, cy;      // subtracted: dx = x - cx
  float wLast, hLast;  // W - 1, H - 1
};

// The three operation orders of the radial kernels.
enum class UndistortOrder {
  kIntegerBuffer,  // 8u, 16u with a buffer: x2 = (dx*dx)*ifx2, y2 = (ify2*dy)*dy, rad = rx + ((c*x2) + ry)
  kNoBuffer,       // every type without: x2 = (ifx2*dx)*dx, y2 = (ify2*dy)*dy, rad = rx + ((c*x2) + ry)
  kFloatBuffer,    // 32f with a buffer: x2 = (dx*dx)*ifx2, y2 = (dy*dy)*ify2, rad = (x2*c) + (rx + ry)
};

// One radial kernel: the whole region, under round-toward-zero (set by the
// caller), column terms from `buffer` (32-byte aligned) when not null.
struct RadialCall {
  const uint8_t* src;
  int64_t srcStep;
  uint8_t* dst;
  int64_t dstStep;
  int64_t width, height;
  const RadialConstants* k;
  float* buffer;  // null: no buffer
};
using RadialKernel = void (*)(const RadialCall&);

// Kernel by element type index (0 8u, 1 16u, 2 32f), channels (1, 3) and
// buffer.
RadialKernel radialKernel(int typeIndex, int channels, bool buffer);

// One destination row: the row terms, and the column terms from the buffer
// arrays (colDx, colX2, colRx) or computed in the kernel's order.
struct RadialRow {
  const RadialCall* call;
  int64_t y;
  int64_t x0;  // first column to process

  float dy, c, ry;
  const float* colDx;  // null: no buffer
  const float* colX2;
  const float* colRx;
};
// A row kernel processes columns x0 .. and returns the first column it left
// for the plain kernel (W when it did the whole row).
using RadialRowFn = int64_t (*)(const RadialRow&);
// The vector row kernel for (type index, channels, order index), or null.
// Rows whose sampled offsets do not fit 32 bits always take the plain one.
RadialRowFn vectorRadialRow(int typeIndex, int channels, int order);

// ---- camera maps --------------------------------------------------------------------

struct MapConstants {
  float k1, k2;
  float cx, cy;
  // radial model
  float ifx2, ify2, k2x2;
  // full model
  float ifx, ify, p2fx, p1fy, p1x2, p2x2;
};

struct MapCall {
  float* xMap;
  int64_t xStep;
  float* yMap;
  int64_t yStep;
  int64_t width, height;
  const MapConstants* k;
  float* buffer;  // null: no buffer
  bool tangential;
};
void cameraMap(const MapCall& call);

// One row of both maps: columns x0 .. of the row terms r0, r1, r2 (radial:
// y2, c, ry; full model: yn^2, ty) and the column terms from the buffer
// arrays or computed; returns the first column left for the plain code.
struct MapRow {
  const MapCall* call;
  int64_t y;
  float dy, r0, r1, r2;
  const float* col0;  // null: no buffer
  const float* col1;
  const float* col2;
  float* xRow;
  float* yRow;
  bool stream;  // 16-byte aligned rows: non-temporal stores, four floats each
};
using MapRowFn = int64_t (*)(const MapRow&);
MapRowFn vectorMapRow(bool tangential);

}  // namespace oxv::undistort
