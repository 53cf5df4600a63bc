// Harris response and line suppression: the family's internal interface.
//
// How a call travels:
//
//   export   oxviHarrisCorner_{32f,8u32f}_C1R, oxviLineSuppression_8u_C1R   harris.cpp
//            oxviHarrisCornerGetBufferSize (also oxviLineSuppressionGetBufferSize)
//   checks   checkHarrisArgs / checkSuppressionArgs                          harris.cpp
//   driver   driveRegions: edge strips in order, then interior tiles row by
//            row (tile plan below)                                           this header
//   engine   the structure tensor of one strip or tile (six members, one
//            template): derivatives -> products -> window means -> final step
//                                                                            harris_engine.cpp
//   kernels  responseRow, suppressionRow (plain and Highway)                 harris_kernels.cpp,
//                                                                            harris_simd.cpp
//
// Window geometry of a window size w >= 1 and a derivative mask (33: reach
// d = 1, 55: d = 2): windowBefore = (w - 1) / 2 columns left and rows above
// a pixel, windowAfter = w / 2 right and below (w = 4 covers x - 1 .. x + 2),
// ov = w - 1; a pixel's response depends on reachBefore = windowBefore + d
// source pixels left and above and reachAfter = windowAfter + d right and
// below.  All of these are 64-bit: w may be as large as 2^31 - 1.
//
// Work buffer of one strip or tile (from the first 64-byte boundary of the
// buffer), e = 4 (32f source) or 2 (8u source), DW x DH the derivative
// region (the region grown by windowBefore / windowAfter on the sides read
// from memory; an interior tile grows on all four):
//   D0 gx, D1 gy      rows align32(e * DW) bytes, DH rows each
//   Q0 gx*gx, Q1 gx*gy, Q2 gy*gy   rows align32(4 * DW), DH rows each
//   scratch           the derivative filter's buffer; in a bordered region
//                     also one bordered product plane and the box filter's
//                     buffer after it
// The window means A, B, C (compact rows align32(4 * width)) go to D0, Q0,
// Q1 in a tile and to Q0, Q1, Q2 in a bordered region; with w = 1 they are
// Q0, Q1, Q2 themselves.
#pragma once
#include <algorithm>
#include <cstdint>

#include "oxvcv.h"

namespace oxv::harris {

// Derivative kinds.
enum : int32_t { DerivSobel = 2, DerivScharr = 5, DerivCentral = 8 };

// Tile budgets: source pixels of one tile with its overlap.
inline constexpr int32_t kTileBudget8u = 8827;
inline constexpr int32_t kTileBudget32f = 7111;

struct Geometry {
  int64_t w, windowBefore, windowAfter, ov, d, reachBefore, reachAfter;
};

constexpr Geometry geometryOf(int64_t w, int32_t mask) {
  const int64_t half = w / 2, even = w % 2 == 0 ? 1 : 0;
  const int64_t d = mask == MaskSize5x5 ? 2 : 1;
  return Geometry{w, half - even, half, 2 * half - even, d, half - even + d, half + d};
}

// A region whose response reaches over its whole width or height: one
// bordered run on it.
constexpr bool coversRegion(const Geometry& g, ImageSize roi) {
  const int64_t reach = g.reachBefore + g.reachAfter;
  return reach >= roi.width || reach >= roi.height;
}

// ---- tile plan ---------------------------------------------------------------
struct TilePlan {
  int32_t tileW, tileH;
};
// budget S: t = the f32 root of S truncated, w0 = max(t - ov, 0) rounded up
// to 16, h0 = S / (w0 + ov) - ov; tileW = min(max(w0, 8w), width), tileH =
// min(max(h0, 8w), height).
TilePlan tilePlan(ImageSize region, int64_t w, int32_t budget);
// The size query's plan: the budget of the data type (1: 8u, else 32f).
TilePlan harrisTilePlanSize(ImageSize region, int64_t w, int32_t dataType);
TilePlan harrisTilePlan_32f(ImageSize region, int64_t w);
TilePlan harrisTilePlan_8u(ImageSize region, int64_t w);

// ---- region driver -----------------------------------------------------------
// One strip or tile handed out by the driver: its origin in the roi, its
// size, whether it is a bordered region and the border type it gets.
struct Region {
  int32_t x, y;
  ImageSize size;
  bool bordered;
  uint32_t borderType;
};

// Walks the roi as the run functions do and calls run(region) for every
// strip (in the order top, left, right, bottom, each with the flags of the
// sides facing the interior added) and every interior tile (tile rows from
// the top, full tiles left to right, then the remainder tile; the remainder
// row last); a roi that the reach covers is one bordered region.  The first
// non-zero status of a run is returned at once.
template <class Plan, class Run>
StatusCode driveRegions(ImageSize roi, const Geometry& g, uint32_t borderType, Plan plan,
                        Run run) {
  if (coversRegion(g, roi)) return run(Region{0, 0, roi, true, borderType});
  const int32_t rb = static_cast<int32_t>(g.reachBefore), ra = static_cast<int32_t>(g.reachAfter);
  const int32_t left = (borderType & BorderInMemLeft) ? 0 : rb;
  const int32_t top = (borderType & BorderInMemTop) ? 0 : rb;
  const int32_t right = (borderType & BorderInMemRight) ? 0 : ra;
  const int32_t bottom = (borderType & BorderInMemBottom) ? 0 : ra;
  const int32_t middle = roi.height - top - bottom;
  const Region strips[4] = {
      {0, 0, {roi.width, top}, true, borderType | BorderInMemBottom},
      {0, top, {left, middle}, true, borderType | 0xB0u},
      {roi.width - ra, top, {right, middle}, true, borderType | 0x70u},
      {0, roi.height - ra, {roi.width, bottom}, true, borderType | BorderInMemTop},
  };
  for (const Region& s : strips)
    if (s.size.width > 0 && s.size.height > 0) {
      const StatusCode status = run(s);
      if (status != StatusNoError) return status;
    }
  const int32_t innerW = roi.width - left - right, innerH = roi.height - top - bottom;
  if (innerW <= 0 || innerH <= 0) return StatusNoError;
  const TilePlan p = plan(ImageSize{innerW, innerH});
  const int32_t remW = innerW % p.tileW, remH = innerH % p.tileH;
  auto tileRow = [&](int32_t ty, int32_t th) -> StatusCode {
    for (int32_t tx = 0; tx < innerW - remW; tx += p.tileW) {
      const StatusCode status = run(Region{left + tx, top + ty, {p.tileW, th}, false, 0});
      if (status != StatusNoError) return status;
    }
    if (remW > 0) return run(Region{left + innerW - remW, top + ty, {remW, th}, false, 0});
    return StatusNoError;
  };
  for (int32_t ty = 0; ty < innerH - remH; ty += p.tileH) {
    const StatusCode status = tileRow(ty, p.tileH);
    if (status != StatusNoError) return status;
  }
  if (remH > 0) return tileRow(innerH - remH, remH);
  return StatusNoError;
}

// ---- size rules (64-bit; a failing inner query's status is returned) -----------
// Interior tile {TW, TH}: H'(3 align32(4W') + 2 align32(eW')) + max(g, b) +
// 64 with W' = TW + ov, H' = TH + ov, g the gradient-vector buffer of
// {W', H'}, b the box filter's of the tile with a w x w mask.
StatusCode harrisTileBufferSize(ImageSize tile, int32_t mask, int64_t w, int32_t dataType,
                                int64_t* pBytes);
// Bordered region {RW, RH}: max(P + b, g) + 3P + 2Pd + 64, P = align32(4W')
// H', Pd = align32(eW') H'; g the largest gradient-vector buffer of the
// derivative regions the region can have (its width grown by 0,
// windowBefore, windowAfter or ov, its height likewise), and at least the
// one-pixel bordered copy (RW + 2)(RH + 2) e' (e' = 4 or 1) when RW or RH
// is 1.
StatusCode harrisBorderedBufferSize(ImageSize region, int32_t mask, int64_t w, int32_t dataType,
                                    int64_t* pBytes);
// The size query's answer in 64 bits, arguments checked: the bordered size
// of the roi when the reach covers it, otherwise the largest of the plan's
// four tile sizes on the whole roi and the four strips' bordered sizes.
StatusCode harrisBufferBytes(ImageSize roi, int32_t mask, int64_t w, int32_t dataType,
                             int64_t* pBytes);

// ---- derivative step -----------------------------------------------------------
// gx and gy of the region by kind: 2 the Sobel gradient vectors (mask 33 or
// 55), 5 the Scharr ones, 8 central differences (gx = s(x + 1) - s(x - 1), gy
// = s(y - 1) - s(y + 1); pixels beyond an unflagged side replicated,
// mirrored without repeating the edge, or the border value; a one-pixel run
// mirrors onto itself).  Any other kind computes nothing and returns 0.
StatusCode harrisDerivatives_32f(const float* pSrc, int32_t srcStep, float* pGx, int32_t gxStep,
                                 float* pGy, int32_t gyStep, ImageSize region, int32_t kind,
                                 int32_t mask, uint32_t borderType, float borderValue,
                                 uint8_t* pScratch);
StatusCode harrisDerivatives_8u16s(const uint8_t* pSrc, int32_t srcStep, int16_t* pGx,
                                   int32_t gxStep, int16_t* pGy, int32_t gyStep,
                                   ImageSize region, int32_t kind, int32_t mask,
                                   uint32_t borderType, uint8_t borderValue, uint8_t* pScratch);
inline constexpr auto lineSuppressionDerivatives_8u16s = &harrisDerivatives_8u16s;

// ---- engine members (no checks: the exports have made them) ---------------------
StatusCode harrisBordered_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                              ImageSize region, int32_t kind, int32_t mask, int32_t w, float k,
                              float scale, uint32_t borderType, float borderValue,
                              uint8_t* pBuffer);
StatusCode harrisBordered_8u32f(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                int32_t dstStep, ImageSize region, int32_t kind, int32_t mask,
                                int32_t w, float k, float scale, uint32_t borderType,
                                uint8_t borderValue, uint8_t* pBuffer);
StatusCode harrisInterior_32f(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                              ImageSize tile, int32_t kind, int32_t mask, int32_t w, float k,
                              float scale, uint8_t* pBuffer);
StatusCode harrisInterior_8u32f(const uint8_t* pSrc, int32_t srcStep, float* pDst,
                                int32_t dstStep, ImageSize tile, int32_t kind, int32_t mask,
                                int32_t w, float k, float scale, uint8_t* pBuffer);
StatusCode lineSuppressionBordered_8u(const uint8_t* pSrc, int32_t srcStep,
                                      const uint8_t* pFeature, int32_t featureStep,
                                      uint8_t* pDst, int32_t dstStep, ImageSize region,
                                      int32_t kind, int32_t mask, int32_t w, float threshold,
                                      uint32_t borderType, uint8_t borderValue,
                                      uint8_t* pBuffer);
StatusCode lineSuppressionInterior_8u(const uint8_t* pSrc, int32_t srcStep,
                                      const uint8_t* pFeature, int32_t featureStep,
                                      uint8_t* pDst, int32_t dstStep, ImageSize tile,
                                      int32_t kind, int32_t mask, int32_t w, float threshold,
                                      uint8_t* pBuffer);

// ---- final-step rows -------------------------------------------------------------
// Harris: t = A + C, u = fma(k, t*t, B*B), dst = fma(C, A, -u) * s.
// Suppression: det = fma(A, C, -(B*B)); dst = feature unless threshold*det <
// (A + C)^2, else 0 (an unordered comparison keeps the feature pixel).
using ResponseRow = void (*)(const float* a, const float* b, const float* c, float* dst,
                             int64_t n, float k, float s);
using SuppressionRow = void (*)(const float* a, const float* b, const float* c,
                                const uint8_t* feature, uint8_t* dst, int64_t n,
                                float threshold);
namespace plain {
void responseRow(const float* a, const float* b, const float* c, float* dst, int64_t n, float k,
                 float s);
void suppressionRow(const float* a, const float* b, const float* c, const uint8_t* feature,
                    uint8_t* dst, int64_t n, float threshold);
}  // namespace plain

struct VectorRows {
  ResponseRow response;
  SuppressionRow suppression;
};
// The vector rows where the processor has them (null members otherwise).
VectorRows vectorRows();
// The rows a run uses: the vector rows when enabled, else the plain ones.
ResponseRow chosenResponseRow();
SuppressionRow chosenSuppressionRow();

// The scale of a strip or tile: the f32 rounding of scale * w^4 in double.
inline float responseScale(float scale, int64_t w) {
  const double dw = static_cast<double>(w);
  return static_cast<float>(static_cast<double>(scale) * (dw * dw * dw * dw));
}

}  // namespace oxv::harris
