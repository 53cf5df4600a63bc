// Inpainting: the state record, its sizes, and the pieces of the run.
//
// The state lives in the caller's state buffer, at any alignment:
//   bytes 0..143    the header (InpaintHeader, read and written through
//                   memcpy; its pointers point into the same buffer)
//   byte 144        windowSpec, a dilation record of the square of side
//                   2r + 1, align16 of its size reserved
//                   crossSpec, the 3x3 cross, directly behind it
//   then, from the first multiple of 64 not below the buffer's start plus
//   align64(144 + both reserved sizes), 64-byte blocks: the neighbour table
//   (room for (2r + 1)^2 records), the order keys, maskImage, workImage,
//   distanceImage, gradientImage and (method 0) distanceGradientImage, which
//   directly follows gradientImage so that one fill clears both.
// The work buffer holds the two dilations' buffers (bufA, bufB) and, during
// Init, the square mask of ones behind them.
//
// Order key: the pixel's distance as f64 with the grid index y * gridWidth +
// x in the low 28 bits of its pattern (which the conversion from f32 leaves
// zero); ascending keys give ascending distance, then raster order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "oxvcv.h"

namespace oxv::distance {

struct InpaintNeighbour {
  int32_t toPixelX;        // -dx: from the neighbour to the centre
  int32_t toPixelY;        // -dy
  float weight;            // method 0: 1 / (d2 sqrt d2); 1: 1 / ((d2^2 + 1) sqrt d2)
  int32_t maskOffset;      // bytes in maskImage / workImage
  int32_t distanceOffset;  // elements in distanceImage
  int32_t gradientOffset;  // 16-bit units in gradientImage
  int32_t imageOffset;     // bytes in the run's destination; written by every run
};
static_assert(sizeof(InpaintNeighbour) == 28);

struct InpaintHeader {
  uint8_t* maskImage;
  uint8_t* workImage;
  int16_t* gradientImage;
  int16_t* distanceGradientImage;
  float* distanceImage;
  double* orderKeys;
  InpaintNeighbour* neighbours;
  MorphologyBorderSpec* windowSpec;
  MorphologyBorderSpec* crossSpec;
  ImageSize roiSize;
  ImageSize gridSize;
  int32_t channels;
  int32_t method;
  int32_t maskCount;
  ImageRect gridRect;
  float radius;
  int32_t neighbourCount;
  int32_t maskImageStep;
  int32_t distanceStep;
  int32_t gradientStep;
  int32_t distanceGradientStep;
  int32_t keyCount;  // keys Init found (at most maskCount); the run fills these
};
static_assert(sizeof(InpaintHeader) == 144);
static_assert(offsetof(InpaintHeader, roiSize) == 72);
static_assert(offsetof(InpaintHeader, gridRect) == 100);
static_assert(offsetof(InpaintHeader, keyCount) == 140);

inline constexpr int32_t kInpaintHeaderBytes = 144;
inline constexpr int32_t kInpaintEmptyStateBytes = 192;
inline constexpr uint64_t kInpaintIndexMask = (uint64_t{1} << 28) - 1;

InpaintHeader loadInpaintHeader(const void* state);
void storeInpaintHeader(void* state, const InpaintHeader& h);

// Count and bounding rectangle (x, y, width, height) of the non-zero pixels;
// count 0 and (-1, -1, 0, 0) when there is none or the size is below 1.
void inpaintMaskScan_8u(const uint8_t* pMask, int32_t maskStep, ImageSize roiSize,
                        int32_t* pCount, int32_t* pRect);

// Keys of the positive pixels of the grid's distance plane in raster order,
// at most maxCount of them; returns how many were written.
int32_t inpaintOrderKeys_64f(const float* pDistance, int32_t distanceStep, ImageSize gridSize,
                             double* pKeys, int32_t maxCount);

// In-place ascending sort (iterative quicksort, fixed stack of 64 parts,
// selection below 10 values).  Values are ordered by IEEE total order, which
// is the ascending order of distinct numbers and keeps any NaN pattern in a
// fixed place, so the sort ends on any input.  -8 null, -6 count below 1.
StatusCode sortAscend_64f_I(double* pValues, int32_t count);

// Everything the size query and Init derive from the mask scan, formed in 64
// bits: -232 where a size, the window, a grid origin offset or the grid's
// pixel count leaves what the record can hold.
struct InpaintLayout {
  int32_t r, n;
  ImageRect grid;
  int32_t specA, bufA, specB, bufB;
  int32_t maskImageStep, distanceStep, gradientStep, distanceGradientStep;
  int64_t specsEnd;  // align64(144 + align16(specA) + align16(specB))
  int32_t stateSize, bufferSize;
};
StatusCode inpaintLayout(ImageSize roi, const int32_t rect[4], int32_t maskCount, float radius,
                         int32_t method, int32_t channels, InpaintLayout* out);

// Whether a state is what Init lays at its own address: channels, radius,
// method and sizes Init accepts, a grid inside the image, and every block
// pointer, step and neighbour offset where and as Init puts them.  False for
// memory no Init wrote, a state moved since, or one overwritten: the run
// refuses it before it follows a pointer or an offset out of it.
bool inpaintStateIntact(const InpaintHeader& h, const void* pState);

// The offset walk of the window: dy from -r to r, dx from -r to r, keeping
// offsets with dx^2 + dy^2 (as f32) at most radius * radius, except (0, 0).
template <class F>
inline void forEachWindowOffset(int32_t r, float radius, F&& f) {
  const float limit = radius * radius;
  for (int32_t dy = -r; dy <= r; ++dy)
    for (int32_t dx = -r; dx <= r; ++dx) {
      if (dx == 0 && dy == 0) continue;
      if (static_cast<float>(dx * dx + dy * dy) > limit) continue;
      f(dx, dy);
    }
}

// ---- scaled saturating subtraction --------------------------------------------
// pDst = saturate((pSrc2 - pSrc1, floored at 0) * 2^-scaleFactor), rounding
// half to even for positive factors.  -8 null, -6 size; steps unchecked; the
// destination may be either source at the same step.
StatusCode subtractScaled_8u_C1R(const uint8_t* pSrc1, int32_t src1Step, const uint8_t* pSrc2,
                                 int32_t src2Step, uint8_t* pDst, int32_t dstStep,
                                 ImageSize roiSize, int32_t scaleFactor);
void subtractRow_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width);
void subtractRowHalf_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width);
void subtractRowShiftRight_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width,
                              int32_t shift);
void subtractRowShiftLeft_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width,
                             int32_t shift);
void subtractRowFlag_8u(const uint8_t* s1, const uint8_t* s2, uint8_t* d, int32_t width);

// ---- gradient kernels of the run ------------------------------------------------
// Planes are grid planes; steps in bytes.  Band kernels write the pair of
// every non-zero band pixel (neighbours inside the grid available); boundary
// kernels replace, at every non-zero boundary pixel, each component whose
// neighbour on one side is masked or outside by the one-sided value, or 0;
// update kernels refresh the pairs around a pixel just filled.  "Abs" is
// method 1's non-negative rule, the others method 0's signed rule.
#define OXV_INPAINT_GRADIENT_KERNELS(cn)                                                      \
  void inpaintBandGradient_8u_##cn(const uint8_t* pSrc, int64_t srcStep, int16_t* pGrad,      \
                                   int64_t gradStep, const uint8_t* pBand, int64_t bandStep,  \
                                   ImageSize grid);                                           \
  void inpaintBandGradientAbs_8u_##cn(const uint8_t* pSrc, int64_t srcStep, int16_t* pGrad,   \
                                      int64_t gradStep, const uint8_t* pBand,                 \
                                      int64_t bandStep, ImageSize grid);                      \
  void inpaintBoundaryGradient_8u_##cn(const uint8_t* pSrc, int64_t srcStep, int16_t* pGrad,  \
                                       int64_t gradStep, const uint8_t* pBoundary,            \
                                       int64_t boundaryStep, const uint8_t* pMask,            \
                                       int64_t maskStep, ImageSize grid);                     \
  void inpaintBoundaryGradientAbs_8u_##cn(const uint8_t* pSrc, int64_t srcStep,               \
                                          int16_t* pGrad, int64_t gradStep,                   \
                                          const uint8_t* pBoundary, int64_t boundaryStep,     \
                                          const uint8_t* pMask, int64_t maskStep,             \
                                          ImageSize grid);                                    \
  void inpaintUpdateGradient_8u_##cn(const uint8_t* pDst, int64_t dstStep, int16_t* pGrad,    \
                                     int64_t gradStep, uint8_t* pWork, int64_t workStep,      \
                                     ImageSize grid, int32_t y, int32_t x);                   \
  void inpaintUpdateGradientAbs_8u_##cn(const uint8_t* pDst, int64_t dstStep, int16_t* pGrad, \
                                        int64_t gradStep, const uint8_t* pWork,               \
                                        int64_t workStep, ImageSize grid, int32_t y,          \
                                        int32_t x);
OXV_INPAINT_GRADIENT_KERNELS(C1R)
OXV_INPAINT_GRADIENT_KERNELS(C3R)
#undef OXV_INPAINT_GRADIENT_KERNELS

// (Dx, Dy) = the distance plane's slope times 2^-scaleFactor at every pixel
// whose mask byte is non-zero: (T+ - T-) / 2 between two neighbours inside
// the grid, the one-sided difference at the first or last column (row), 0
// across a grid one pixel wide (high); truncated, low 16 bits stored.
void inpaintDistanceGradient_32f16s_C1R(const float* pDist, int64_t distStep, int16_t* pGrad,
                                        int64_t gradStep, const uint8_t* pMask, int64_t maskStep,
                                        ImageSize grid, int32_t scaleFactor);

// A truncating conversion as the processor's: NaN and values outside int32
// give INT32_MIN.
inline int32_t truncToInt32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace oxv::distance
