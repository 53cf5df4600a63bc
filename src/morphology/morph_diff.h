// Differences and clamps of the composite morphology operations (top-hat,
// black-hat, gradient), 32-bit and 64-bit sizes.  Internal: none of these is
// exported.
//
// Every difference is dst = src2 - src1: the operand subtracted comes first.
// The destination may be either source (same base and step); the clamp's
// destination may be its source.  Steps are in bytes and signed; the
// difference functions never check them.
//
//   16-bit scaled differences: the exact difference D times 2^-scale, rounded
//   to nearest with ties to even, saturated to the element range.  The scale
//   ladder (16s; 16u in one kernel that branches on the scale):
//     0          the saturated difference
//     1 .. 16    (D + 2^(k-1) - 1 + ((D >> k) & 1)) >> k, arithmetic shifts on
//                32-bit values (ties to even)
//     17 and up  0 everywhere: the destination is filled, the sources are not
//                read (|D| <= 65535 is below half of 2^17)
//     -15 .. -1  the saturated difference shifted up, saturating
//     -16 down   the sign: the type's largest value, its smallest (16u: 0) or 0
//   32f: one IEEE subtraction per element under the caller's environment.
//   Clamps: thresholdLess_* keep the source unless the threshold is strictly
//   greater (a NaN or -0.0 source stays with threshold 0.0); the vector form
//   thresholdLessVector_32f keeps the source only where it compares strictly
//   greater than the threshold (NaN and -0.0 become the threshold).
//
// Checks (first failure returned, nothing written):
//   subtractScaled_16s_C1R, subtractScaled_16u_C1R, subtract_32f_C1R:
//     -8 a null pointer; -6 a height or width below 1.  16u with a scale of 17
//     or more: -8 for null sources, then the fill's own -8 and -6.
//   subtract_32f_C3R, _C4R: -6 for a width below 1 first, then as C1 on rows
//     of 3 x width or 4 x width floats (the caller keeps that within an i32).
//   thresholdLess_*: -8 a null pointer; -6 a width or height below 1; -16 a
//     step below 1.  Steps count in whole elements (byte step / element size,
//     rounded down); contiguous rows (both element steps equal to the width
//     and width x height <= 2^31 - 2) run as one row.
//   vector functions: -8 a null pointer; -6 len below 1.
//   _L forms: within the 32-bit limits (|step| <= 2^31 - 2 for every step and
//     |width x height| x pixel bytes <= 2^31 - 2) the 32-bit form with its
//     checks; beyond them a width or height below 1 is StatusNoError with
//     nothing written, a null pointer (or null roiSize) -8, and the rows are
//     walked left to right in chunks through the vector functions.  Chunks:
//     16-bit 0x1fffffff elements, 32f C1 0xfffffff floats, C3 89478484 and C4
//     0x3ffffff pixels.  The *Chunked_* names run that walk with any chunk
//     length (the record's lengths are the defaults of the plain names).
//   clampBelowZero_16s_C1R_L beyond the limits walks rows in chunks of
//   0x1fffffff elements through thresholdLessVector_16s (threshold 0).
//
// 8u and one-bit loops (no checks, no result; the composites call them after
// their own checks):
//   subtractSat_8u: dst byte = max(b - a, 0) over rowBytes bytes of height
//     rows; pDst may be pB or pA (same base and step).
//   morphGradientDiff_8u_C{1,3,4}R: the same over width x channels bytes,
//     pB minus pA into pDst.
//   andNotBits_1u: dst bit = B bit AND NOT A bit, pixel x of row r at bit
//     offset off + x of the row at base + r x step; only the region's bits of
//     the destination change.  Any of A and B may be the destination plane
//     (same base, step and offset).
//   morphGradientDiff_1u_C1R: B = B AND NOT A.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::morph {

// ---- chunk lengths of the 64-bit walks --------------------------------------------
inline constexpr int64_t kDiffChunk16 = 0x1fffffff;     // elements
inline constexpr int64_t kDiffChunk32fC1 = 0xfffffff;   // floats
inline constexpr int64_t kDiffChunk32fC3 = 89478484;    // pixels (268435452 floats)
inline constexpr int64_t kDiffChunk32fC4 = 0x3ffffff;   // pixels (268435452 floats)
// The 32-bit limit of the fast paths: steps and region bytes up to 2^31 - 2.
inline constexpr int64_t kDiffLimit32 = 0x7FFFFFFE;

// ---- row kernels (no checks, len elements) ---------------------------------------
void subtractSatKernel_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int64_t len);
void subtractShiftDownKernel_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst,
                                 int64_t len, int32_t k);
void subtractHalveKernel_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst,
                             int64_t len);
void subtractShiftUpKernel_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst,
                               int64_t len, int32_t k);
void subtractSignKernel_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst,
                            int64_t len);
// Every scale up to 16 (17 and above never reach it).
void subtractScaledKernel_16u(const uint16_t* pSrc1, const uint16_t* pSrc2, uint16_t* pDst,
                              int64_t len, int32_t scale);
void subtractKernel_32f(const float* pSrc1, const float* pSrc2, float* pDst, int64_t len);
// keepNaN: the thresholdLess_32f_C1R form (src kept unless threshold > src),
// else the vector form (src kept only where src > threshold).
void thresholdLessKernel_32f(const float* pSrc, float* pDst, int64_t len, float threshold,
                             bool keepNaN);
void thresholdLessKernel_16s(const int16_t* pSrc, int16_t* pDst, int64_t len, int16_t threshold);
void subtractSatKernel_8u(const uint8_t* pA, const uint8_t* pB, uint8_t* pDst, int64_t len);
// The 32f difference and the clamp at 0 in one pass: r = src2 - src1, then
// 0 where 0 > r (NaN and -0.0 kept): the bits of subtract_32f_* followed by
// thresholdLess_32f_C1R at 0.
void subtractClampKernel_32f(const float* pSrc1, const float* pSrc2, float* pDst, int64_t len);

// ---- 32-bit sizes -------------------------------------------------------------
StatusCode subtractScaled_16s_C1R(const int16_t* pSrc1, int32_t src1Step, const int16_t* pSrc2,
                                  int32_t src2Step, int16_t* pDst, int32_t dstStep,
                                  ImageSize roiSize, int32_t scaleFactor);
StatusCode subtractScaled_16u_C1R(const uint16_t* pSrc1, int32_t src1Step, const uint16_t* pSrc2,
                                  int32_t src2Step, uint16_t* pDst, int32_t dstStep,
                                  ImageSize roiSize, int32_t scaleFactor);
StatusCode subtract_32f_C1R(const float* pSrc1, int32_t src1Step, const float* pSrc2,
                            int32_t src2Step, float* pDst, int32_t dstStep, ImageSize roiSize);
StatusCode subtract_32f_C3R(const float* pSrc1, int32_t src1Step, const float* pSrc2,
                            int32_t src2Step, float* pDst, int32_t dstStep, ImageSize roiSize);
StatusCode subtract_32f_C4R(const float* pSrc1, int32_t src1Step, const float* pSrc2,
                            int32_t src2Step, float* pDst, int32_t dstStep, ImageSize roiSize);
StatusCode thresholdLess_32f_C1R(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep,
                                 ImageSize roiSize, float threshold);
StatusCode thresholdLess_16s_C1R(const int16_t* pSrc, int32_t srcStep, int16_t* pDst,
                                 int32_t dstStep, ImageSize roiSize, int16_t threshold);

// ---- vector functions -------------------------------------------------------------
StatusCode subtractScaledVector_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst,
                                    int32_t len, int32_t scaleFactor);
StatusCode subtractScaledVector_16u(const uint16_t* pSrc1, const uint16_t* pSrc2, uint16_t* pDst,
                                    int32_t len, int32_t scaleFactor);
StatusCode subtractVector_32f(const float* pSrc1, const float* pSrc2, float* pDst, int32_t len);
StatusCode thresholdLessVector_32f(const float* pSrc, float* pDst, int32_t len, float threshold);
StatusCode thresholdLessVector_16s(const int16_t* pSrc, int16_t* pDst, int32_t len,
                                   int16_t threshold);

// ---- 64-bit sizes -------------------------------------------------------------------
StatusCode subtractScaled_16s_C1R_L(const int16_t* pSrc1, int64_t src1Step, const int16_t* pSrc2,
                                    int64_t src2Step, int16_t* pDst, int64_t dstStep,
                                    const ImageSizeL* roiSize, int32_t scaleFactor);
StatusCode subtractScaled_16u_C1R_L(const uint16_t* pSrc1, int64_t src1Step,
                                    const uint16_t* pSrc2, int64_t src2Step, uint16_t* pDst,
                                    int64_t dstStep, const ImageSizeL* roiSize,
                                    int32_t scaleFactor);
StatusCode subtract_32f_C1R_L(const float* pSrc1, int64_t src1Step, const float* pSrc2,
                              int64_t src2Step, float* pDst, int64_t dstStep,
                              const ImageSizeL* roiSize);
StatusCode subtract_32f_C3R_L(const float* pSrc1, int64_t src1Step, const float* pSrc2,
                              int64_t src2Step, float* pDst, int64_t dstStep,
                              const ImageSizeL* roiSize);
StatusCode subtract_32f_C4R_L(const float* pSrc1, int64_t src1Step, const float* pSrc2,
                              int64_t src2Step, float* pDst, int64_t dstStep,
                              const ImageSizeL* roiSize);
StatusCode clampBelowZero_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                    int64_t dstStep, int64_t width, int64_t height);
StatusCode clampBelowZero_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                    int64_t dstStep, const ImageSizeL* roiSize);

// The chunked walks alone (no fast path), chunk lengths in pixels.
StatusCode subtractScaledChunked_16s_C1R_L(const int16_t* pSrc1, int64_t src1Step,
                                           const int16_t* pSrc2, int64_t src2Step, int16_t* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           int32_t scaleFactor, int64_t chunk);
StatusCode subtractScaledChunked_16u_C1R_L(const uint16_t* pSrc1, int64_t src1Step,
                                           const uint16_t* pSrc2, int64_t src2Step,
                                           uint16_t* pDst, int64_t dstStep,
                                           const ImageSizeL* roiSize, int32_t scaleFactor,
                                           int64_t chunk);
StatusCode subtractChunked_32f_L(const float* pSrc1, int64_t src1Step, const float* pSrc2,
                                 int64_t src2Step, float* pDst, int64_t dstStep,
                                 const ImageSizeL* roiSize, int32_t channels, int64_t chunk);
StatusCode clampBelowZeroChunked_16s_C1R_L(const int16_t* pSrc, int64_t srcStep, int16_t* pDst,
                                           int64_t dstStep, int64_t width, int64_t height,
                                           int64_t chunk);
StatusCode clampBelowZeroChunked_32f_C1R_L(const float* pSrc, int64_t srcStep, float* pDst,
                                           int64_t dstStep, const ImageSizeL* roiSize,
                                           int64_t chunk);

// ---- 8u and one-bit loops -----------------------------------------------------------
void subtractSat_8u(const uint8_t* pA, int64_t stepA, const uint8_t* pB, int64_t stepB,
                    uint8_t* pDst, int64_t dstStep, int64_t rowBytes, int64_t height);
// subtractClampKernel_32f over rowFloats floats of height rows (no checks).
void subtractClamp_32f(const float* pSrc1, int64_t src1Step, const float* pSrc2, int64_t src2Step,
                       float* pDst, int64_t dstStep, int64_t rowFloats, int64_t height);
void morphGradientDiff_8u_C1R(const uint8_t* pA, int32_t stepA, const uint8_t* pB, int32_t stepB,
                              uint8_t* pDst, int32_t dstStep, ImageSize roiSize);
void morphGradientDiff_8u_C3R(const uint8_t* pA, int32_t stepA, const uint8_t* pB, int32_t stepB,
                              uint8_t* pDst, int32_t dstStep, ImageSize roiSize);
void morphGradientDiff_8u_C4R(const uint8_t* pA, int32_t stepA, const uint8_t* pB, int32_t stepB,
                              uint8_t* pDst, int32_t dstStep, ImageSize roiSize);
void andNotBits_1u(const uint8_t* pA, int64_t stepA, int64_t bitOffA, const uint8_t* pB,
                   int64_t stepB, int64_t bitOffB, uint8_t* pDst, int64_t dstStep,
                   int64_t bitOffDst, int64_t width, int64_t height);
void morphGradientDiff_1u_C1R(const uint8_t* pA, int32_t stepA, int32_t bitOffA, uint8_t* pB,
                              int32_t stepB, int32_t bitOffB, ImageSize roiSize);

// ---- vector kernels (morph_diff_simd.cpp; the plain ones above are the reference) ----
namespace vec {
bool subtractSat_16s(const int16_t* pSrc1, const int16_t* pSrc2, int16_t* pDst, int64_t len);
bool subtractSat_16u(const uint16_t* pSrc1, const uint16_t* pSrc2, uint16_t* pDst, int64_t len);
bool subtract_32f(const float* pSrc1, const float* pSrc2, float* pDst, int64_t len);
bool thresholdLess_32f(const float* pSrc, float* pDst, int64_t len, float threshold,
                       bool keepNaN);
bool thresholdLess_16s(const int16_t* pSrc, int16_t* pDst, int64_t len, int16_t threshold);
bool subtractSat_8u(const uint8_t* pA, const uint8_t* pB, uint8_t* pDst, int64_t len);
bool subtractClamp_32f(const float* pSrc1, const float* pSrc2, float* pDst, int64_t len);
}  // namespace vec

}  // namespace oxv::morph
