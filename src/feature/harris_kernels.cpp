// Harris response and line suppression: the plain final-step rows (the
// reference for the vector rows and the fallback below AVX2) and the choice
// between them.
#include <cmath>

#include "feature/harris.h"
#include "frame/simd.h"

namespace oxv::harris {

namespace plain {

void responseRow(const float* a, const float* b, const float* c, float* dst, int64_t n, float k,
                 float s) {
  for (int64_t x = 0; x < n; ++x) {
    const float A = a[x], B = b[x], C = c[x];
    const float t = A + C;
    const float t2 = t * t, b2 = B * B;
    const float u = std::fma(k, t2, b2);
    const float r = std::fma(C, A, -u);
    dst[x] = r * s;
  }
}

void suppressionRow(const float* a, const float* b, const float* c, const uint8_t* feature,
                    uint8_t* dst, int64_t n, float threshold) {
  for (int64_t x = 0; x < n; ++x) {
    const float A = a[x], B = b[x], C = c[x];
    const float t = A + C;
    const float t2 = t * t, b2 = B * B;
    const float det = std::fma(A, C, -b2);
    const float q = threshold * det;
    dst[x] = q < t2 ? uint8_t{0} : feature[x];
  }
}

}  // namespace plain

ResponseRow chosenResponseRow() {
  if (simd::enabled()) {
    const ResponseRow row = vectorRows().response;
    if (row != nullptr) return row;
  }
  return &plain::responseRow;
}

SuppressionRow chosenSuppressionRow() {
  if (simd::enabled()) {
    const SuppressionRow row = vectorRows().suppression;
    if (row != nullptr) return row;
  }
  return &plain::suppressionRow;
}

}  // namespace oxv::harris
