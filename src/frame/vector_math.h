// One-dimensional arithmetic helpers: square roots, float to 8u/16u
// conversions with a rounding mode, the rounding-control setter, magnitudes
// and the two-argument arctangent.  None is exported.
//
// Checked entries return -8 for a null pointer (pointers in argument order)
// and -6 for a length below 1 before anything is read or written; the
// arctangent tests its length first.  Kernels test nothing (len >= 1).
//
// Floating-point environment: each function that changes MXCSR restores it
// before returning, as its comment says.  Every result is a function of the
// element's own inputs only: never of its position, of pointer alignment or
// of which (plain or vector) kernel ran.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv {

// ---- rounding control ----
// When MXCSR's rounding field (0x6000) differs from roundingBits, loads MXCSR
// with the field cleared and roundingBits ORed in.  Returns the whole
// previous word.  roundingBits must hold no reserved bit (16..31).
uint32_t setRoundingMode(uint32_t roundingBits);

// ---- square roots ----
// Every element replaced by its square root.  Normal positive elements take
// a reciprocal-square-root estimate and one correction step (within two
// units in the last place); zeros, denormals, negative numbers, infinities
// and NaN take the exact square root (a negative number gives the default
// NaN 0xFFC00000).  Runs with every exception masked under the caller's
// rounding, flush-to-zero and denormals-are-zero; afterwards the caller's
// control bits and invalid/divide-by-zero flags are back, the other flags as
// the run left them.
// Returns +3 when an element compared below 0.0 (-0.0 and NaN do not).
StatusCode sqrtVector_32f_I(float* pSrcDst, int32_t len);
// Report: non-zero when an element compared below 0.0.
int32_t sqrtKernel_32f_I(float* pSrcDst, int32_t len);
// pDst may equal pSrc; no other overlap.
int32_t sqrtKernel_32f(const float* pSrc, float* pDst, int32_t len);

// ---- float -> 8u / 16u ----
// Each element times 2^-scaleFactor, rounded by roundMode (0 toward zero,
// 1 to nearest even, anything else halves up) and saturated.  NaN gives 0,
// except 255 in the 8u half-up mode.  The caller's MXCSR is in force again
// afterwards (flags raised by the conversion withdrawn).
StatusCode convertVector_32f16u_Sfs(const float* pSrc, uint16_t* pDst, int32_t len,
                                    int32_t roundMode, int32_t scaleFactor);
StatusCode convertVector_32f8u_Sfs(const float* pSrc, uint8_t* pDst, int32_t len,
                                   int32_t roundMode, int32_t scaleFactor);
// Modes 0 and 1 (any other mode writes nothing); sets and restores MXCSR.
// Always StatusNoError.
StatusCode convertKernel_32f16u(const float* pSrc, uint16_t* pDst, int32_t len, int32_t roundMode,
                                int32_t scaleFactor);
StatusCode convertKernel_32f8u(const float* pSrc, uint8_t* pDst, int32_t len, int32_t roundMode,
                               int32_t scaleFactor);
// Round-half-up rows; run under rounding toward zero (set by the caller).
void convertRowHalfUp_32f16u(const float* pSrc, uint16_t* pDst, int32_t len, int32_t scaleFactor);
void convertRowHalfUp_32f8u(const float* pSrc, uint8_t* pDst, int32_t len, int32_t scaleFactor);
// 2^-scaleFactor by repeated halving (or doubling) of 1.0 under the current
// MXCSR; scaleFactor != 0.
float scalePowerOfTwo_32f(int32_t scaleFactor);

// ---- magnitudes ----
// pDst[i] = min(32767, sqrt(x^2 + y^2) * 2^-scaleFactor rounded to nearest,
// ties to even), exact for every input.  MXCSR untouched.  pDst may equal
// pX or pY.
StatusCode magnitude_16s(const int16_t* pX, const int16_t* pY, int16_t* pDst, int32_t len,
                         int32_t scaleFactor);
void magnitudeKernel_16s(const int16_t* pX, const int16_t* pY, int16_t* pDst, int32_t len,
                         int32_t scaleFactor);
// pDst[i] = sqrt(fma(x, x, y*y)): the estimate path for sums from
// 2.0000000102e-38 up to the largest float, the exact root otherwise.
// Exceptions masked for the run; afterwards the caller's control bits and
// invalid/divide-by-zero flags, the overflow and precision flags of the run,
// denormal and underflow flags clear.  pDst may equal pX or pY.
StatusCode magnitude_32f(const float* pX, const float* pY, float* pDst, int32_t len);
void magnitudeKernel_32f(const float* pX, const float* pY, float* pDst, int32_t len);

// ---- two-argument arctangent ----
// pDst[i] = atan2(pSrcY[i], pSrcX[i]) in radians, within 4 ulp; special
// operands as the standard function.  Runs under MXCSR 0x1F80 and restores
// the caller's word (or clears the five exception flags 0x1F when it did not
// have to change it).  Tests len < 1 (-6) before the pointers (-8).  pDst may
// equal pSrcY or pSrcX.
using Atan2Function = StatusCode (*)(const float*, const float*, float*, int32_t);
StatusCode atan2Vector_32f(const float* pSrcY, const float* pSrcX, float* pDst, int32_t len);
// The entry other code calls: forwards to atan2Implementation.
StatusCode atan2Dispatch_32f(const float* pSrcY, const float* pSrcX, float* pDst, int32_t len);
extern Atan2Function atan2Implementation;
// Operands that are zero, below 2^-125, at least 2^123, infinite or NaN:
// computed in double precision and rounded once to float.
void atan2SpecialValues_32f(float y, float x, float* pResult);
// Saves the x87 control word; masks all six x87 exceptions when one was
// unmasked (returns 1 then, else 0 and changes nothing).
int32_t setX87ControlWord(uint16_t* pSavedWord, uint16_t* pNewWord);

}  // namespace oxv
