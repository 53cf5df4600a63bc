// Eigenvalue maps: the plain row kernels (the reference for the vector rows,
// and the fallback below AVX2) and the region kernels, which take the vector
// rows where the processor has them.
#include <cmath>
#include <type_traits>

#include "feature/eigen.h"
#include "frame/simd.h"

namespace oxv::eigen {

namespace {

// The vector max and min of x86: the second operand when either is NaN.
inline float maxps(float x, float y) { return x > y ? x : y; }
// Operand order matters: if either input is NaN, or both are equal, y comes back, whereas std::min
// would return x. Swapping arguments could part the plain rows from the vector rows.
inline float minps(float x, float y) { return x < y ? x : y; }

// Steps here count bytes, unlike the element steps of covarianceRows, so the pointer goes through
// a byte type that keeps T's constness.
template <class T>
inline T* rowOf(T* base, int64_t stepBytes, int64_t y) {
  using Byte = std::conditional_t<std::is_const_v<T>, const uint8_t, uint8_t>;
  return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + stepBytes * y);
}

}  // namespace

namespace plain {

void covarianceRow_32f(const float* dx, const float* dy, float* xx, float* yy, float* xy,
                       int64_t n) {
  for (int64_t x = 0; x < n; ++x) {
    const float gx = dx[x], gy = dy[x];
    xx[x] = gx * gx;
    yy[x] = gy * gy;
    xy[x] = gx * gy;
  }
}

// The 16-bit factors convert exactly, so each single-precision product is
// the exact integer product rounded once.
void covarianceRow_8u32f(const int16_t* dx, const int16_t* dy, float* xx, float* yy, float* xy,
                         int64_t n) {
  for (int64_t x = 0; x < n; ++x) {
    // Any int16 fits a float's 24-bit significand, but a product may not: 4097 * 4097 = 16785409
    // is stored as 16785408 under round-to-nearest.
    const float gx = static_cast<float>(dx[x]), gy = static_cast<float>(dy[x]);
    xx[x] = gx * gx;
    yy[x] = gy * gy;
    xy[x] = gx * gy;
  }
}

// Worked pixel with scale 1, sign -1, a = c = 3, b = 1: t = 0.003, det = 8, d = 2, so the
// eigenvalues are 4 and 2; e1 = 1, e2 = -1, and the vectors are about (-0.707, 0.707) and (-0.707,
// -0.707).
void valsVecsRow(const float* pa, const float* pc, const float* pb, float* dst, int64_t n,
                 float scale, float sign) {
  for (int64_t x = 0; x < n; ++x, dst += 6) {
    const float a = scale * pa[x], b = scale * pb[x], c = scale * pc[x];
    const float t = kThresholdFactor * maxps(a, c);
    const float bb = b * b;
    const float det = std::fma(a, c, -bb);
    // Rejects nearly singular tensors: a = b = c = 1 gives det = 0 below t = 0.001. Both tests are
    // strict, so an all-zero tensor (t = 0) is not caught here and runs on to the normalisation
    // below.
    if (det < t || minps(a, c) < t) {
      for (int i = 0; i < 6; ++i) dst[i] = 0.0f;
      continue;
    }
    const float amc = a - c, apc = a + c;
    const float d = std::sqrt(std::fma(amc, amc, 4.0f * bb));
    const float l1 = (apc + d) * 0.5f, l2 = (apc - d) * 0.5f;
    dst[0] = l1;
    dst[1] = l2;
    // The eigenvalues already stored are kept; only the vectors become fixed axes.
    if (std::fabs(b) < t) {
      dst[2] = 0.0f;
      dst[3] = 1.0f;
      dst[4] = 1.0f;
      dst[5] = 0.0f;
      continue;
    }
    const float bs = sign * b;
    const float e1 = l1 - a, e2 = l2 - a;
    // The floor keeps the reciprocal finite. For an all-zero tensor the root is 0, and without the
    // floor 0 * infinity would write NaN instead of zeros.
    const float r1 = 1.0f / maxps(std::sqrt(std::fma(e1, e1, bb)), kNormFloor);
    const float r2 = 1.0f / maxps(std::sqrt(std::fma(e2, e2, bb)), kNormFloor);
    dst[2] = bs * r1;
    dst[3] = e1 * r1;
    dst[4] = bs * r2;
    dst[5] = e2 * r2;
  }
}

// Scaling is linear, so one multiplication at the end replaces scaling each input. With A = C = 3,
// B = 1 and halfScale 0.5 the result is 0.5 * (6 - 2) = 2.
void minimumRow(const float* pa, const float* pc, const float* pb, float* dst, int64_t n,
                float halfScale) {
  for (int64_t x = 0; x < n; ++x) {
    const float A = pa[x], B = pb[x], C = pc[x];
    const float amc = A - C;
    const float q = std::fma(amc, amc, 4.0f * (B * B));
    dst[x] = halfScale * ((A + C) - std::sqrt(q));
  }
}

}  // namespace plain

namespace {
// An all-null table sends every kernel to its plain row, so callers need just one null test per
// entry.
VectorRows chosenRows() {
  if (simd::enabled()) return vectorRows();
  return VectorRows{nullptr, nullptr, nullptr, nullptr};
}
}  // namespace

namespace {
// The covariance rows of a region: the vector row where one serves, else the
// plain one.
template <class D, class Row>
void covarianceRows(const D* dx, const D* dy, float* xx, float* yy, float* xy,
                    int32_t planeStepElements, ImageSize roiSize, Row VectorRows::*vector,
                    Row plainRow) {
  const Row vec = chosenRows().*vector;
  const Row row = vec != nullptr ? vec : plainRow;
  // Widened to 64 bits so that y * step cannot overflow on large planes.
  const int64_t step = planeStepElements;
  for (int64_t y = 0; y < roiSize.height; ++y)
    row(dx + y * step, dy + y * step, xx + y * step, yy + y * step, xy + y * step,
        roiSize.width);
}
}  // namespace

void eigenCovariance_32f(const float* dx, const float* dy, float* xx, float* yy, float* xy,
                         int32_t planeStepElements, ImageSize roiSize) {
  covarianceRows(dx, dy, xx, yy, xy, planeStepElements, roiSize, &VectorRows::covariance32f,
                 &plain::covarianceRow_32f);
}

void eigenCovariance_8u32f(const int16_t* dx, const int16_t* dy, float* xx, float* yy,
                           float* xy, int32_t planeStepElements, ImageSize roiSize) {
  covarianceRows(dx, dy, xx, yy, xy, planeStepElements, roiSize, &VectorRows::covariance8u32f,
                 &plain::covarianceRow_8u32f);
}

// The cross term b comes last, after c. All three planes have the same type, so a swapped call
// would still compile.
void eigenValsVecsKernel(const float* a, const float* c, const float* b, int32_t planeStepBytes,
                         float* dst, int32_t dstStep, ImageSize roiSize, float scale,
                         int32_t sign) {
  const ValsVecsRow vec = chosenRows().valsVecs;
  const ValsVecsRow row = vec != nullptr ? vec : &plain::valsVecsRow;
  const float fsign = sign < 0 ? -1.0f : 1.0f;
  for (int64_t y = 0; y < roiSize.height; ++y)
    row(rowOf(a, planeStepBytes, y), rowOf(c, planeStepBytes, y), rowOf(b, planeStepBytes, y),
        rowOf(dst, dstStep, y), roiSize.width, scale, fsign);
}

void minEigenValKernel(const float* a, const float* c, const float* b, int32_t planeStepBytes,
                       float* dst, int32_t dstStep, ImageSize roiSize, float scale) {
  const MinimumRow vec = chosenRows().minimum;
  const MinimumRow row = vec != nullptr ? vec : &plain::minimumRow;
  // Halved once per region: kernel type 0 with aperture 3 has scale 1/4080, so rows receive
  // 1/8160.
  const float halfScale = 0.5f * scale;
  for (int64_t y = 0; y < roiSize.height; ++y)
    row(rowOf(a, planeStepBytes, y), rowOf(c, planeStepBytes, y), rowOf(b, planeStepBytes, y),
        rowOf(dst, dstStep, y), roiSize.width, halfScale);
}

}  // namespace oxv::eigen
