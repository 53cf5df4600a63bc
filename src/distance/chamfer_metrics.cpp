// Chamfer metrics: the standard step weights of the 3x3 and 5x5 chamfer
// distance transforms for the Inf, L1 and L2 norms.
#include <cstdint>
#include <cstring>

#include "frame/check.h"
#include "oxvcv.h"

namespace oxv::distance {
namespace {

// One row per (mask size, norm): float weights by their bits, integer weights.
struct MetricRow {
  int32_t code;  // mask size * 10 + norm
  int count;
  uint32_t floatBits[3];
  int32_t ints[3];
};

constexpr MetricRow kMetricRows[] = {
    {30, 2, {0x3F800000u, 0x3F800000u, 0}, {1, 1, 0}},
    {31, 2, {0x3F800000u, 0x40000000u, 0}, {1, 2, 0}},
    {32, 2, {0x3F747AE1u, 0x3FAF4539u, 0}, {2, 3, 0}},  // 0.955f, 1.3693f
    {50, 3, {0x3F800000u, 0x3F800000u, 0x40000000u}, {1, 1, 2}},
    {51, 3, {0x3F800000u, 0x40000000u, 0x40400000u}, {1, 2, 3}},
    {52, 3, {0x3F800000u, 0x3FB33333u, 0x400C9A02u}, {5, 7, 11}},  // 1, 1.4f, 2.1969f
};

const MetricRow& rowFor(int32_t kerSize, int32_t norm) {
  const int32_t code = kerSize * 10 + norm;
  for (const MetricRow& r : kMetricRows)
    if (r.code == code) return r;
  return kMetricRows[0];  // not reached: size and norm are checked
}

// Size 3 or 5 (-6), then the norm as an unsigned number at most 2 (-5).
StatusCode checkSizeAndNorm(int32_t kerSize, int32_t norm) {
  if (kerSize != 3 && kerSize != 5) return StatusSizeError;
  if (static_cast<uint32_t>(norm) > 2u) return StatusBadArgument;
  return StatusNoError;
}

StatusCode metrics32f(int32_t kerSize, int32_t norm, float* pMetrics) {
  OXV_CHECK(check::notNull(pMetrics));
  OXV_CHECK(checkSizeAndNorm(kerSize, norm));
  const MetricRow& r = rowFor(kerSize, norm);
  for (int i = 0; i < r.count; ++i) std::memcpy(&pMetrics[i], &r.floatBits[i], 4);
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::distance

using namespace oxv::distance;

extern "C" {

OXV_API StatusCode oxviGetDistanceTransformMask_32f(int32_t kerSize, NormKind norm,
                                                    float* pMetrics) {
  return metrics32f(kerSize, norm, pMetrics);
}

OXV_API StatusCode oxviGetDistanceTransformMask_32s(int32_t kerSize, NormKind norm,
                                                    int32_t* pMetrics) {
  OXV_CHECK(oxv::check::notNull(pMetrics));
  OXV_CHECK(checkSizeAndNorm(kerSize, norm));
  const MetricRow& r = rowFor(kerSize, norm);
  for (int i = 0; i < r.count; ++i) pMetrics[i] = r.ints[i];
  return StatusNoError;
}

// The size digit is the quotient truncated toward zero, the norm digit the
// remainder (negative for negative codes that are not multiples of ten).
OXV_API StatusCode oxviGetDistanceTransformMask(DistanceTransformMaskType maskType,
                                                float* pMetrics) {
  const int32_t size = maskType / 10;
  const int32_t norm = maskType - size * 10;
  if (static_cast<uint32_t>(norm) > 2u) return StatusBadArgument;
  return metrics32f(size, norm, pMetrics);
}

}  // extern "C"
