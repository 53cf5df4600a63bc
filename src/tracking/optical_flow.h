// Pyramidal Lucas-Kanade tracking: the internal pieces behind the
// oxviOpticalFlowPyrLK exports.
//
// Image operations (whole planes, row by row; nothing exported):
//   convert_16u32f_C1R    16u -> 32f, exact; gap-free planes as one row;
//                         non-temporal stores from 87382 pixels on when
//                         6 * pixels reach the largest cache (one query)
//   mulC_32f_C1R          dst = src * value, one rounded product
//   mulCScale_16s_C1RSfs  dst = saturate16(round_half_even(src * value *
//                         2^-scaleFactor)), path by value and scale factor
// Checks: -8 null, -6 sizes (convert: width then height, then -16 steps
// below 1; the multiplications: height then width, steps not checked).
//
// Window functions (opticalFlowSubpixWindow_*): place a window of dstRoiSize
// centred on `point` exactly as oxviCopySubpixIntersect does, report the
// inner rectangle [pMin, pMax] and write only that rectangle with the plain
// sub-pixel row kernels.  Float forms raise fy to 1e-6 (32f) or 1e-9 (16u)
// before making the weights.  Checks: -8, -6 (source, then window), -16,
// -108, then -5 for a NaN centre.
//
// Gradient windows (opticalFlowScharrWindow_*): the 3x3 Scharr x and y
// derivatives divided by 32 of a rows x cols block, through a horizontal
// pass (differences, 3/32 10/32 3/32 smoothing) and a vertical pass; output
// (y, x) belongs to source (y + 1, x + 1).  The 8u form reads 16-bit values
// as signed and rounds each output to 16s under the current rounding mode.
//
// opticalFlowBilinearWindow_16s: d = (w00 s00 + w10 s10) + (w01 s01 + w11
// s11) in single precision, rounded to 16s under the current rounding mode.
//
// Refinement (refineLevel): one point at one level, see optical_flow_refine.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "oxvcv.h"

namespace oxv::flow {

// ---- image operations ----------------------------------------------------------------------
StatusCode convert_16u32f_C1R(const uint16_t* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                              ImageSize roiSize);
StatusCode mulC_32f_C1R(const float* pSrc, int32_t srcStep, float value, float* pDst,
                        int32_t dstStep, ImageSize roiSize);
StatusCode mulCScale_16s_C1RSfs(const int16_t* pSrc, int32_t srcStep, int16_t value,
                                int16_t* pDst, int32_t dstStep, ImageSize roiSize,
                                int32_t scaleFactor);

void convertRow_16u32f(const uint16_t* pSrc, float* pDst, int32_t len, int32_t streaming);
void mulCRow_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width);
void mulCRowHalve_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width);
void mulCRowShiftRight_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width,
                           int32_t n);
void mulCRowShiftLeft_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width,
                          int32_t n);
void mulCRowSaturateSign_16s(const int16_t* pSrc, int16_t value, int16_t* pDst, int32_t width);

// The conversion's streaming decision for width x height pixels (asks the
// cache size from 87382 pixels on).
bool convertStreams(int64_t pixels);

// ---- window functions ------------------------------------------------------------------------
StatusCode opticalFlowSubpixWindow_32f(const float* pSrc, int32_t srcStep, ImageSize srcRoiSize,
                                       float* pDst, int32_t dstStep, ImageSize dstRoiSize,
                                       ImagePointF point, ImagePoint* pMin, ImagePoint* pMax);
StatusCode opticalFlowSubpixWindow_16u32f(const uint16_t* pSrc, int32_t srcStep,
                                          ImageSize srcRoiSize, float* pDst, int32_t dstStep,
                                          ImageSize dstRoiSize, ImagePointF point,
                                          ImagePoint* pMin, ImagePoint* pMax);
StatusCode opticalFlowSubpixWindow_8u16u(const uint8_t* pSrc, int32_t srcStep,
                                         ImageSize srcRoiSize, uint16_t* pDst, int32_t dstStep,
                                         ImageSize dstRoiSize, ImagePointF point,
                                         ImagePoint* pMin, ImagePoint* pMax, int32_t scaleFactor);

// Floors of fy in the float window functions.
inline constexpr float kFloorFy32f = 1e-6f;
inline constexpr float kFloorFy16u = 1e-9f;

void opticalFlowScharrWindow_32f(const float* pSrc, int64_t srcStep, int64_t rows, int64_t cols,
                                 float* pDx, int64_t dxStep, float* pDy, int64_t dyStep,
                                 float* pHorizDiff, float* pHorizSmooth);
void opticalFlowScharrWindow_8u(const int16_t* pSrc, int64_t srcStep, int64_t rows, int64_t cols,
                                int16_t* pDx, int64_t dxStep, int16_t* pDy, int64_t dyStep,
                                float* pHorizDiff, float* pHorizSmooth);

void opticalFlowBilinearWindow_16s(const int16_t* pSrc, int16_t* pDst, const float* pWeights,
                                   int64_t srcGap, int64_t dstGap, int64_t height, int64_t width,
                                   int64_t srcStep, int64_t dstStep);

// ---- state ----------------------------------------------------------------------------------
// Work-area layout of a state of window w and size W x H, each buffer at a
// 32-byte boundary: four windows of (w + 2)^2 elements (E = 2 bytes for 8u,
// 4 otherwise), two f32 scratch planes of (w + 2) * w, then the planes of
// (W + 5) * (H + 5) elements (two 16s for 8u; two f32 for 32f; three for
// 16u), then the Scharr buffer.
struct WorkLayout {
  int64_t window;   // bytes of one window buffer (rounded to 32)
  int64_t scratch;  // bytes of one scratch plane (rounded to 32)
  int64_t plane;    // bytes of one level plane (rounded to 32)
  int32_t planes;   // 2 or 3
  int64_t total;    // bytes from pWork on, Scharr buffer included
};
WorkLayout workLayout(int32_t dataType, int32_t winSize, ImageSize roiSize);

// ---- refinement ------------------------------------------------------------------------------
enum class Outcome { kTracked, kLostNext, kLostEmpty, kLostSingular, kPrevFailed };

struct LevelImages {
  const void* prev;  // first image, level l
  int32_t prevStep;
  const void* next;  // second image, level l
  int32_t nextStep;
  ImageSize size;    // w_l x h_l
  // Whole-level derivative planes (null: per window), row step in bytes.
  const void* dx;
  const void* dy;
  int64_t planeStep;
};

struct Windows {
  void* a;      // previous-image window, (w + 2)^2
  void* b;      // next-image window
  void* ix;     // derivative windows
  void* iy;
  float* horizDiff;    // scratch planes of the gradient windows
  float* horizSmooth;
};

struct Refinement {
  Outcome outcome;
  float gx, gy;  // final estimate (tracked) or the estimate of the moment (empty rectangle)
  float error;
};

// The 8u sums of the refinement over the inclusive interior rectangle
// [rMin, rMax] of windows dw elements wide (interior (x, y) at element
// (x + 1, y + 1)): 32-bit products, 64-bit row sums, double totals.
struct GramSums {
  double gxx, gxy, gyy, bx, by;
};
GramSums windowSums8u(const uint16_t* a, const uint16_t* b, const int16_t* ix, const int16_t* iy,
                      int64_t dw, ImagePoint rMin, ImagePoint rMax);

// dataType 1, 5 or 13 picks the element arithmetic.
Refinement refineLevel(int32_t dataType, const LevelImages& level, ImagePointF p, float gx,
                       float gy, const Windows& win, int32_t winSize, int32_t maxIter,
                       float threshold);

}  // namespace oxv::flow
