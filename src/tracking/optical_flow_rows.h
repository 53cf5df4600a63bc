// Optical flow: the row kernels that run over many pixels at once, plain
// and vector (optical_flow_simd.cpp); both give the same bits.
//
//   bilinear16s  d[x] = round16s((w[0] s0[x] + w[1] s0[x + 1]) +
//                (w[2] s1[x] + w[3] s1[x + 1])), single precision, rounded
//                under the current rounding mode; reads n + 1 of each row
//   sums8u       over `rows` rows of n positions, `stride` elements apart:
//                out = {sum ix^2, sum ix iy, sum iy^2, sum (a - b) ix,
//                sum (a - b) iy} (the first three only when gram is set;
//                left as they were otherwise), values read as signed
//                16-bit, each product in 32 bits, summed exactly; window
//                values within 0..32640 (derivatives within +-16320)
//   sqDiff8u     the exact sum of (a - b)^2 over the same kind of block
#pragma once
#include <cstdint>

namespace oxv::flow {

struct FlowRows {
  void (*bilinear16s)(const int16_t* s0, const int16_t* s1, int16_t* d, int64_t n,
                      const float* w);
  void (*sums8u)(const uint16_t* a, const uint16_t* b, const int16_t* ix, const int16_t* iy,
                 int64_t stride, int64_t rows, int64_t n, bool gram, int64_t* out);
  int64_t (*sqDiff8u)(const uint16_t* a, const uint16_t* b, int64_t stride, int64_t rows,
                      int64_t n);
};

const FlowRows& plainRows();
// Null where the processor has no fused vectors.
const FlowRows* vectorRows();
const FlowRows& activeRows();

}  // namespace oxv::flow
