// The 32f box filter's plain kernels (the reference, and the kernels used
// below AVX2) and the kernel loop shared by both sets.
#include "filter/gradient/box_kernels.h"

#include "frame/check.h"

namespace oxv::gradient {
namespace plainbox {

inline float rowSum(const float* s, int64_t mW, float scale) {
  float acc = s[0];
  for (int64_t i = 1; i < mW; ++i) acc += s[i];
  return acc * scale;
}

void rowSums(const float* src, float* dst, int64_t len, int64_t mW, float scale) {
  for (int64_t x = 0; x < len; ++x) dst[x] = rowSum(src + x, mW, scale);
}

// Each slot value must be read before it is overwritten: it still holds the row sum from mH rows
// earlier, which is what has to leave prev.
void runningRow(const float* src, float* slot, const float* prev, float* dst, int64_t len,
                int64_t mW, float scale) {
  for (int64_t x = 0; x < len; ++x) {
    const float entering = rowSum(src + x, mW, scale);
    dst[x] = (prev[x] - slot[x]) + entering;
    slot[x] = entering;
  }
}

void fullRow(const float* ring, int64_t ringStride, int64_t mH, float* dst, int64_t len) {
  for (int64_t x = 0; x < len; ++x) {
    float acc = ring[x];
    for (int64_t i = 1; i < mH; ++i) acc += ring[i * ringStride + x];
    dst[x] = acc;
  }
}

constexpr BoxKernelTable kTable{&rowSums, &runningRow, &fullRow};

}  // namespace plainbox

const BoxKernelTable& boxPlainKernels() { return plainbox::kTable; }

// Falls back to the plain table when boxVectorKernels returns null, so callers need no check of
// their own.
const BoxKernelTable& boxKernels() {
  const BoxKernelTable* vector = boxVectorKernels();
  return vector != nullptr ? *vector : plainbox::kTable;
}

// The area is multiplied as int64_t and divided in double, so only the final cast rounds to float;
// a 3 x 3 mask gives the float nearest 1/9.
float boxScale(int64_t mW, int64_t mH) {
  return static_cast<float>(1.0 / static_cast<double>(mW * mH));
}

void boxKernel(const BoxKernelTable& k, const float* src, int64_t srcStep, float* dst,
               int64_t dstStep, int64_t w, int64_t h, int64_t mW, int64_t mH, float* ring,
               int64_t ringStride) {
  // Even masks reach one pixel further right and down: mH = 4 gives aT = 1 and aB = 2.
  const int64_t aL = (mW - 1) / 2, aT = (mH - 1) / 2, aB = mH - 1 - aT;
  const float scale = boxScale(mW, mH);
  // Source row -aT + i goes to ring row i mod mH.
  int64_t slot = 0;
  auto next = [&] {
    float* p = ring + slot * ringStride;
    slot = slot + 1 == mH ? 0 : slot + 1;
    return p;
  };
  // Primes the ring with the first mH - 1 window rows, leaving the last slot for row aB at j = 0.
  // With mH = 1 nothing is primed.
  for (int64_t i = 0; i + 1 < mH; ++i) k.rowSums(rowAt(src, srcStep, i - aT) - aL, next(), w, mW, scale);
  for (int64_t j = 0; j < h; ++j) {
    const float* entering = rowAt(src, srcStep, j + aB) - aL;
    float* out = rowAt(dst, dstStep, j);
    // Row 0 has no previous output to update, so it needs the full sum; repeating that every 35
    // rows discards the rounding error gathered by the running updates.
    if (j % 35 == 0 || mH == 1) {
      k.rowSums(entering, next(), w, mW, scale);
      k.fullRow(ring, ringStride, mH, out, w);
    } else {
      // next() yields the slot of the row leaving the window. With mH = 3, j = 1 takes slot 0,
      // which holds source row -1, and refills it from row 2. Output row j - 1 must still be
      // intact in dst.
      k.runningRow(entering, next(), rowAt(dst, dstStep, j - 1), out, w, mW, scale);
    }
  }
}

}  // namespace oxv::gradient
