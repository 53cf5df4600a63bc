// Eigenvalue and minimal-eigenvalue maps: the family's internal interface.
//
// How a call travels:
//
//   export   oxviEigenValsVecs{Border,}_{32f,8u32f}_C1R      eigen.cpp, generated from
//            oxviMinEigenVal{Border,}_{32f,8u32f}_C1R        one table of (map, source)
//            oxvi{MinEigenVal,EigenValsVecs}GetBufferSize_…  one query under two names
//   checks   checkEigenArgs                                  eigen.cpp
//   pipeline derivatives (gradient filters with border) -> products -> three
//            block means (oxviFilterLowpassBorder_32f_C1R) -> eigen kernel
//   kernels  eigenCovariance_*, eigenValsVecsKernel,         eigen_kernels.cpp (plain),
//            minEigenValKernel                               eigen_simd.cpp (Highway)
//
// For every pixel the structure tensor [A B; B C] is the block mean of
// [dx·dx dx·dy; dx·dy dy·dy] over a blockSize x blockSize block.  The maps
// hold its eigenvalues (scaled by s) and eigenvectors, or its smaller
// eigenvalue alone.
//
// Work buffer (from the first 32-byte boundary `base` of the caller's
// buffer): aw = width rounded up to 16, P = height * aw * 4 bytes; every plane
// row is aw elements long.  32f sources: float planes at base + i * P, i = 0
// (dx), 1 (dy), 2 (dx·dx), 3 (dx·dy), 4 (dy·dy), scratch at 5P.  8u sources:
// the 16s derivative planes dx at base and dy at base + P/2 share float plane
// 0; products in float planes 1, 2, 3, scratch at 4P.  The bordered variants
// smooth each product plane into the plane before it; the others smooth each
// plane onto itself (the low-pass filter gives the same bytes either way).
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::eigen {

// The two maps.
enum class Map : uint8_t { kValsVecs, kMinimum };

// 2^-23: the floor of the eigenvector norms.
inline constexpr float kNormFloor = 1.1920929e-07f;
// The factor of max(a, c) that gives the threshold t.
inline constexpr float kThresholdFactor = 0.001f;
// The factor of the Scharr kernel type (type 1).
inline constexpr float kScharrFactor = 0.6125f;

// The scale s of a kernel type (0, 1, 2) and aperture (3, 5), in single
// precision: 1 / float(255 << (2 * aperture - 2)), times 0.6125 for type 1.
inline float scaleOf(int32_t kernelType, int32_t aperture) {
  const float s = 1.0f / static_cast<float>(255 << (2 * aperture - 2));
  return kernelType == 1 ? s * kScharrFactor : s;
}

// The sign applied to the eigenvectors: +1 for type 1, -1 for types 0, 2.
constexpr int32_t signOf(int32_t kernelType) { return kernelType == 1 ? 1 : -1; }

// ---- kernels (no checks: the export has made them) ---------------------------
// Products of the derivative planes: xx = dx·dx, yy = dy·dy, xy = dx·dy for
// every pixel of the region; the five planes share one step in elements.
void eigenCovariance_32f(const float* dx, const float* dy, float* xx, float* yy, float* xy,
                         int32_t planeStepElements, ImageSize roiSize);
// From 16s derivatives: each product is the exact integer product rounded to
// single precision (under the caller's rounding mode).
void eigenCovariance_8u32f(const int16_t* dx, const int16_t* dy, float* xx, float* yy,
                           float* xy, int32_t planeStepElements, ImageSize roiSize);

// Six floats per pixel (lambda1, lambda2, x1, y1, x2, y2) from the smoothed
// planes A (dx·dx), C (dy·dy) and B (dx·dy), with a = s·A, b = s·B, c = s·C:
//   t = 0.001·max(a, c); det = fma(a, c, -(b·b));
//   det < t or min(a, c) < t: all six 0;
//   otherwise d = sqrt(fma(a - c, a - c, 4·(b·b))), lambda1 = ((a + c) + d)·0.5,
//   lambda2 = ((a + c) - d)·0.5;
//   |b| < t: (x1, y1) = (0, 1), (x2, y2) = (1, 0);
//   otherwise b' = sign·b, ei = lambda_i - a, ri = 1 / max(sqrt(fma(ei, ei, b·b)),
//   2^-23), (xi, yi) = (b'·ri, ei·ri).
// Exactly 24 bytes are written per pixel of the region.
void eigenValsVecsKernel(const float* a, const float* c, const float* b, int32_t planeStepBytes,
                         float* dst, int32_t dstStep, ImageSize roiSize, float scale,
                         int32_t sign);
// (0.5·s)·((A + C) - sqrt(fma(A - C, A - C, 4·(B·B)))), not clamped.
void minEigenValKernel(const float* a, const float* c, const float* b, int32_t planeStepBytes,
                       float* dst, int32_t dstStep, ImageSize roiSize, float scale);

// ---- row kernels: plain (the reference and the fallback) and vector ----------
using CovarianceRow32f = void (*)(const float* dx, const float* dy, float* xx, float* yy,
                                  float* xy, int64_t n);
using CovarianceRow8u32f = void (*)(const int16_t* dx, const int16_t* dy, float* xx, float* yy,
                                    float* xy, int64_t n);
using ValsVecsRow = void (*)(const float* a, const float* c, const float* b, float* dst,
                             int64_t n, float scale, float sign);
using MinimumRow = void (*)(const float* a, const float* c, const float* b, float* dst,
                            int64_t n, float halfScale);

namespace plain {
void covarianceRow_32f(const float* dx, const float* dy, float* xx, float* yy, float* xy,
                       int64_t n);
void covarianceRow_8u32f(const int16_t* dx, const int16_t* dy, float* xx, float* yy, float* xy,
                         int64_t n);
void valsVecsRow(const float* a, const float* c, const float* b, float* dst, int64_t n,
                 float scale, float sign);
void minimumRow(const float* a, const float* c, const float* b, float* dst, int64_t n,
                float halfScale);
}  // namespace plain

// The vector rows where the processor has them (null otherwise).  Each
// gives the plain row's bits.
struct VectorRows {
  CovarianceRow32f covariance32f;
  CovarianceRow8u32f covariance8u32f;
  ValsVecsRow valsVecs;
  MinimumRow minimum;
};
VectorRows vectorRows();

// ---- sizes -------------------------------------------------------------------
// The work-buffer bytes of a call on (region, aperture, block) for an 8u or
// 32f source (sizes already checked): max(D, L) + perPixel·aw·height + 224,
// D the derivative filters' buffer and L the low-pass filter's, perPixel 20
// (32f) or 16 (8u); in 64 bits.  A status other than 0 when a size query it
// asks refuses the region.
StatusCode eigenBufferBytes(bool source8u, ImageSize roiSize, int32_t aperture, int32_t block,
                            int64_t* pBytes);

}  // namespace oxv::eigen
