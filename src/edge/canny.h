// Canny edge detection: the internal interface behind the exports of
// include/oxvcv/edge.h (sizes, cores, paths, the named row kernels and the
// hysteresis).  The rules every path shares are in canny_kernels.h.
//
// CannyBuffer (given derivatives), from the caller's pointer:
//   M = the pointer rounded up to 32: the map, (w + 2) x (h + 2) bytes with a
//       frame of zero cells; pixel (x, y) is cell (y + 1)(w + 2) + x + 1,
//       0x80 for a candidate, else 0;
//   A = M + map rounded up to 32; the ring at A + 12: four rows of w + 2
//       32-bit magnitudes (i32 for 16s, f32 for 32f), element 0 and w + 1 of
//       each a zero frame, image row y in ring row (y + 1) mod 4;
//   the seed stack after the ring: (row, column) pairs, u16 while w and h
//       are at most 65532, else i32.
// Its size is 16 w + k (w + 2)(h + 2) + 160 bytes, k = 5 (u16 pairs) or 9.
//
// CannyBorderBuffer: with k the mask side, W = w + k - 1, H = h + k - 1,
// P = W H, a32 rounding up to 32 and B the pointer rounded up to 32:
//   B: the map, a32(P) bytes (used (w + 2)(h + 2), as above, holding a
//      direction code 1..4 per pixel or 0x80);
//   then the ring, a32(16 W) bytes (used: four rows of w + 2 floats);
//   then the seed stack, a32(4 P) bytes of u16 pairs while w and h are at
//      most 65532, else a32(8 P) bytes of i32 pairs;
//   then the bordered copy of a small source, P bytes, rows of W.
// Regions of fewer than 4 rows (the generic path) lay it out anew from B:
// the x and y derivative planes (i16, rows of w), the gradient-vector
// filter's buffer, then the framed magnitudes (f32), the framed map and the
// seed stack.
//
// The derivatives' planes are read and the source is read before the
// destination is written: the edge map is cleared, seeded and grown at the
// end of a call.  A destination that shares memory with the derivatives or
// the source therefore gets the bytes of separate planes.
#pragma once
#include <cstdint>

#include "edge/canny_kernels.h"
#include "frame/extent.h"
#include "oxvcv.h"

namespace oxv::edge {

// ---- sizes -------------------------------------------------------------------------
// 16 w + k (w + 2)(h + 2) + 160, checked (w, h >= 1).
Checked cannyBufferBytes(int64_t w, int64_t h);
// The 64-bit size query: -8 null size pointer; -232 a width, then a height,
// above 2^31 - 1; -6 below 1; -232 a size beyond 64 bits.
StatusCode cannyGetSizeL(const ImageSizeL* roiSize, int64_t* pBufferSize);
// CannyBorder's size for a region (w, h >= 1) and mask 33 or 55, checked.
Checked cannyBorderBufferBytes(int64_t w, int64_t h, int32_t mask);

// ---- cores of the given-derivative exports ------------------------------------------
// `wide` is true for the _L forms: their -232 limits and norm test, and the
// 32f magnitude's strict low test; the 32-bit forms take the L1 norm, pass a
// 32f magnitude equal to the low threshold and refuse regions whose buffer
// exceeds 2^31 - 1 bytes.
// D is int16_t or float (instantiated in canny.cpp).
template <class D>
StatusCode cannyCore(const D* pSrcDx, int64_t srcDxStep, const D* pSrcDy, int64_t srcDyStep,
                     uint8_t* pDst, int64_t dstStep, const ImageSizeL* roiSize, float lowThreshold,
                     float highThreshold, int32_t norm, uint8_t* pBuffer, bool wide);

// ---- magnitude rows (count >= 1 columns; vector where it runs) -----------------------
// 32-bit forms: L1; 16s m > low, 32f m >= low.  _L forms: the norm's
// magnitude, m > low (the low threshold squared for L2).
void cannyMagnitudeRowSse_16s(const int16_t* dx, const int16_t* dy, int32_t* out, int32_t low,
                              int64_t count);
void cannyMagnitudeRow_16s(const int16_t* dx, const int16_t* dy, int32_t* out, int32_t low,
                           int64_t count, int32_t norm);
void cannyMagnitudeRowSse_32f(const float* dx, const float* dy, float* out, float low,
                              int64_t count);
void cannyMagnitudeRow_32f(const float* dx, const float* dy, float* out, float low,
                           int64_t count, int32_t norm);

// ---- suppression rows of given derivatives --------------------------------------------
// Where the middle ring row lies: rows 1 and 2 find both neighbours beside it
// (w + 2 elements before and after), row 0 takes the row above (ring row 3)
// and row 3 the row below (ring row 0) from `wrap`.
enum class CannyRingSlot { kMiddle, kTop, kBottom };

// One row: dx, dy its derivatives; mid its magnitudes at column 0; mapRow
// its map cells from column 0; seeds pushed at stack[*count], (row, x).
template <class D, class Pair, CannyRingSlot Slot>
void cannySuppressRow(const D* dx, const D* dy, const CannyMagnitude<D>* mid,
                      const CannyMagnitude<D>* wrap, uint8_t* mapRow, Pair* stack,
                      int64_t* count, CannyMagnitude<D> high, int64_t width, int64_t row) {
  const int64_t pitch = width + 2;
  const CannyMagnitude<D>* above = Slot == CannyRingSlot::kTop ? wrap : mid - pitch;
  const CannyMagnitude<D>* below = Slot == CannyRingSlot::kBottom ? wrap : mid + pitch;
  CannySuppressRowFn<D, Pair> vector = nullptr;
  if (const CannyRowVectors* v = cannyRowVectors()) {
    constexpr bool k16 = std::is_same_v<Pair, CannySeedPair16>;
    if constexpr (std::is_same_v<D, int16_t> && k16)
      vector = v->suppress16s16;
    else if constexpr (std::is_same_v<D, int16_t>)
      vector = v->suppress16s32;
    else if constexpr (k16)
      vector = v->suppress32f16;
    else
      vector = v->suppress32f32;
  }
  *count = vector != nullptr
               ? vector(dx, dy, above, mid, below, mapRow, stack, *count, high, width, row)
               : plain::suppressRow<D, Pair>(dx, dy, above, mid, below, mapRow, stack, *count,
                                             high, 0, width, row);
}

using CannySlot = CannyRingSlot;
inline constexpr auto cannySuppressRowSse_16s =
    &cannySuppressRow<int16_t, CannySeedPair32, CannySlot::kMiddle>;
inline constexpr auto cannySuppressRowSse32Top_16s =
    &cannySuppressRow<int16_t, CannySeedPair32, CannySlot::kTop>;
inline constexpr auto cannySuppressRowSse32Bottom_16s =
    &cannySuppressRow<int16_t, CannySeedPair32, CannySlot::kBottom>;
inline constexpr auto cannySuppressRowSse16_16s =
    &cannySuppressRow<int16_t, CannySeedPair16, CannySlot::kMiddle>;
inline constexpr auto cannySuppressRowSse16Top_16s =
    &cannySuppressRow<int16_t, CannySeedPair16, CannySlot::kTop>;
inline constexpr auto cannySuppressRowSse16Bottom_16s =
    &cannySuppressRow<int16_t, CannySeedPair16, CannySlot::kBottom>;
inline constexpr auto cannySuppressRowSse_32f =
    &cannySuppressRow<float, CannySeedPair16, CannySlot::kMiddle>;
inline constexpr auto cannySuppressRowSse16Top_32f =
    &cannySuppressRow<float, CannySeedPair16, CannySlot::kTop>;
inline constexpr auto cannySuppressRowSse16Bottom_32f =
    &cannySuppressRow<float, CannySeedPair16, CannySlot::kBottom>;
inline constexpr auto cannySuppressRowSse32_32f =
    &cannySuppressRow<float, CannySeedPair32, CannySlot::kMiddle>;
inline constexpr auto cannySuppressRowSse32Top_32f =
    &cannySuppressRow<float, CannySeedPair32, CannySlot::kTop>;
inline constexpr auto cannySuppressRowSse32Bottom_32f =
    &cannySuppressRow<float, CannySeedPair32, CannySlot::kBottom>;

// ---- hysteresis -------------------------------------------------------------------
// Clears the w x h destination and sets the count seeds to 255, then pops a
// pair at a time and takes each of its eight neighbours ((x-1, y-1),
// (x, y-1), (x+1, y-1), (x-1, y), (x+1, y), (x-1, y+1), (x, y+1),
// (x+1, y+1)) whose map cell (framed, mapStride cells a row) is negative:
// 255, pushed.  A pixel taken (a seed, or a neighbour pushed) has its map
// cell cleared, so it is pushed at most once and the stack holds at most
// one pair per candidate; the map is scratch afterwards.
template <class Pair>
void cannyHysteresis(uint8_t* map, int64_t mapStride, Pair* stack, int64_t count,
                     uint8_t* pDst, int64_t dstStep, int64_t w, int64_t h);
inline constexpr auto cannyHysteresis16 = &cannyHysteresis<CannySeedPair16>;
inline constexpr auto cannyHysteresis32 = &cannyHysteresis<CannySeedPair32>;
// The fused and generic paths use the same growth.
template <class Pair>
inline constexpr auto cannyHysteresisFused = &cannyHysteresis<Pair>;

// ---- the ring of four magnitude rows ------------------------------------------------
// Rows 0..h-1 are computed in order, image row y into ring slot (y + 1) mod
// 4 (slot 0 starts as the zero row above the image); row y - 2 is suppressed
// once row y exists, with slots y mod 4, (y + 1) mod 4, (y + 2) mod 4 above,
// at and below it; the slot below the last row is cleared before the last
// rows are suppressed.
template <class Compute, class Suppress, class Clear>
void cannyRingPipeline(int64_t h, Compute&& compute, Suppress&& suppress, Clear&& clear) {
  const int64_t q = h < 2 ? h : 2;
  for (int64_t y = 0; y < q; ++y) compute(y, (y + 1) & 3);
  for (int64_t i = 2; i < h; ++i) {
    compute(i, (i + 1) & 3);
    suppress(i - 2, (i - 2) & 3, (i - 1) & 3, i & 3);
  }
  clear((h + 1) & 3);
  for (int64_t y = h - q; y < h; ++y) suppress(y, y & 3, (y + 1) & 3, (y + 2) & 3);
}

// ---- CannyBorder --------------------------------------------------------------------
// Row stages (one image row from its window rows, top first; any width >= 1):
// the plain stages, and the named kernels that take the vector stages from a
// width of 8.  filterType 2 Sobel, otherwise Scharr; norm 2 L1, otherwise L2.
void cannyBorderStage3x3(const CannyWindowRow* rows, int64_t width, int32_t filterType,
                         int32_t norm, uint32_t borderType, int32_t borderValue,
                         float lowThreshold, float* pMag, uint8_t* pCode);
void cannyBorderStage5x5(const CannyWindowRow* rows, int64_t width, int32_t norm,
                         uint32_t borderType, int32_t borderValue, float lowThreshold,
                         float* pMag, uint8_t* pCode);
void cannyFusedRow3x3(const CannyWindowRow* rows, int64_t width, int32_t filterType, int32_t norm,
                      uint32_t borderType, int32_t borderValue, float lowThreshold, float* pMag,
                      uint8_t* pCode);
void cannyFusedRow5x5(const CannyWindowRow* rows, int64_t width, int32_t norm, uint32_t borderType,
                      int32_t borderValue, float lowThreshold, float* pMag, uint8_t* pCode);

// Suppression of one fused-path row: rows[0..2] the magnitudes above, at and
// below it (column 0; readable from -1 to width), pMapRow its codes; seeds
// (row, x) at pStack[*pCount].
template <class Pair>
void cannyFusedSuppressRow(const float* const rows[3], uint8_t* pMapRow, int64_t width,
                           Pair* pStack, int64_t* pCount, float highThreshold, int64_t row);

// The window rows of image row y of a region of h rows, radius r, from the
// source at its region's first pixel: memory for rows inside, or beyond a
// side whose in-memory flag is set; else row 0 or h - 1 (replicate) or the
// constant block.
void cannyWindowRows(const uint8_t* pSrc, int64_t srcStep, int64_t h, int64_t y, int r,
                     uint32_t borderType, const uint8_t* constBlock, CannyWindowRow* rows);

// The paths, after the export's checks, carve and clearing.
struct CannyBorderArgs {
  const uint8_t* pSrc;
  int64_t srcStep;
  uint8_t* pDst;
  int64_t dstStep;
  int64_t width, height;
  int32_t filterType, mask, norm;
  uint32_t borderType;
  uint8_t borderValue;
  float lowThreshold, highThreshold;
};
void cannyBorderFused3x3_8u(const CannyBorderArgs& a, float* pRing, uint8_t* pMap,
                            uint8_t* pStack);
void cannyBorderFused5x5_8u(const CannyBorderArgs& a, float* pRing, uint8_t* pMap,
                            uint8_t* pStack);
// Height 1 to 3; pBuffer the caller's buffer.
StatusCode cannyBorderGeneric_8u(const CannyBorderArgs& a, uint8_t* pBuffer);
// The generic path's own need: its planes from the buffer rounded up to 32.
Checked cannyBorderGenericBytes(int64_t w, int64_t h, int64_t gradientBuffer);

}  // namespace oxv::edge
