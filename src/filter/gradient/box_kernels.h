// The 32f box filter's kernels.
//
// The mean of a mW x mH window is formed from scaled row sums: Hs(x) = (the
// mW floats from column x - aL added left to right, each partial sum
// rounded) * s, s the f32 nearest to 1 / (mW * mH).  A ring of mH rows holds
// the row sums of the rows in the window.  Output row j is the sum of the mH
// ring rows added in ring order 0 .. mH - 1 when j is a multiple of 35 (or
// mH = 1), and otherwise (out(j - 1) - the row sums that left the window) +
// the row sums that entered it, the subtraction first.  Every operation is
// one f32 addition, subtraction or product, so the plain and vector kernels
// give the same bits.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::gradient {

struct BoxKernelTable {
  // dst[x] = (src[x] + src[x + 1] + ... + src[x + mW - 1]) * scale, x < len.
  void (*rowSums)(const float* src, float* dst, int64_t len, int64_t mW, float scale);
  // The same row sums into slot, after dst[x] = (prev[x] - slot[x]) + sum.
  void (*runningRow)(const float* src, float* slot, const float* prev, float* dst, int64_t len,
                     int64_t mW, float scale);
  // dst[x] = ring row 0 + ring row 1 + ... + ring row mH - 1, in that order.
  void (*fullRow)(const float* ring, int64_t ringStride, int64_t mH, float* dst, int64_t len);
};

const BoxKernelTable& boxPlainKernels();
// The vector kernels of the best fused target, or null where there is none.
const BoxKernelTable* boxVectorKernels();
const BoxKernelTable& boxKernels();

// The f32 scale of a mW x mH mask: 1 / (mW * mH) in double, rounded once.
float boxScale(int64_t mW, int64_t mH);

// The kernel over a w x h rectangle whose window pixels (aL columns left, aR
// right, aT rows above, aB below) are readable around src; steps in bytes.
// The ring is mH rows of ringStride floats (at least w).  Each output row is
// written before the next source row is read, and a source row is read only
// when it enters the window, so dst may be src itself (same step, rows not
// overlapping one another).
void boxKernel(const BoxKernelTable& k, const float* src, int64_t srcStep, float* dst,
               int64_t dstStep, int64_t w, int64_t h, int64_t mW, int64_t mH, float* ring,
               int64_t ringStride);

}  // namespace oxv::gradient
