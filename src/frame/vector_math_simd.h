// Vector row kernels of frame/vector_math.cpp (frame/vector_math_simd.cpp,
// one build per target).  Each gives exactly the bits of the plain loop over
// frame/vector_math_lanes.h; callers use them only when simd::enabled().
#pragma once
#include <cstdint>

namespace oxv::simdrow {

// Square roots of n elements (pDst may equal pSrc); returns non-zero when an
// element compared below 0.0.
int32_t sqrtRow(const float* pSrc, float* pDst, int64_t n);
void magnitude32fRow(const float* pX, const float* pY, float* pDst, int64_t n);
// Scale factor 0 only.
void magnitude16sRow(const int16_t* pX, const int16_t* pY, int16_t* pDst, int64_t n);
// Modes 0 and 1 with the factor f (applied when scaled); the MXCSR is the
// kernel's.
void convert16uRow(const float* pSrc, uint16_t* pDst, int64_t n, bool truncateMode, bool scaled,
                   float f);
void convert8uRow(const float* pSrc, uint8_t* pDst, int64_t n, bool truncateMode, bool scaled,
                  float f);
void halfUp16uRow(const float* pSrc, uint16_t* pDst, int64_t n, bool scaled, float f);
void halfUp8uRow(const float* pSrc, uint8_t* pDst, int64_t n, bool scaled, float f);

// The arctangent's lanes that leave the vector path: the caller's finisher,
// given the lane's operands.
struct Atan2EdgeFinisher {
  float (*finish)(float y, float x, void* context);
  void* context;
};
void atan2Row(const float* pSrcY, const float* pSrcX, float* pDst, int64_t n,
              const Atan2EdgeFinisher& edge);

}  // namespace oxv::simdrow
