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
//   scharrAcross8u, scharrDown8u
//                the 8u gradient window's passes over one row each: from
//                the 16s row s (n + 2 values), hd[x] = s[x + 2] - s[x] and
//                hs[x] = (3/32 s[x] + 10/32 s[x + 1]) + 3/32 s[x + 2]; from
//                three such rows (d0 d1 d2 and s0 s2), dx[x] = round16s((3/32
//                d0[x] + 10/32 d1[x]) + 3/32 d2[x]) and dy[x] = round16s(s2[x]
//                - s0[x]), single precision, rounded under the current
//                rounding mode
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
  void (*scharrAcross8u)(const int16_t* s, float* hd, float* hs, int64_t n);
  void (*scharrDown8u)(const float* d0, const float* d1, const float* d2, const float* s0,
                       const float* s2, int16_t* dx, int16_t* dy, int64_t n);
};

const FlowRows& plainRows();
// Null where the processor has no fused vectors.
const FlowRows* vectorRows();
const FlowRows& activeRows();

}  // namespace oxv::flow
