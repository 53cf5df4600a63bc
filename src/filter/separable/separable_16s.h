// Separable filter, one-channel 16s rows in the exact form by pairwise
// integer products: each output's sum S = sum_k c_k * p_k is taken two taps at
// a time (c_k * p_k + c_{k+1} * p_{k+1} in one 32-bit lane) and added in
// int32, then f32(S) * r as in the plain kernel.  While every partial sum of
// coefficient magnitudes times 32768 fits an int32 (rc.sumFitsInt32) no step
// wraps, so S is the exact sum in any order and the bits are the plain
// kernel's.  The row ends run the same blocks on their extended pixels in the
// scratch, so the whole row is vector code.
#pragma once
#include <cstdint>

#include "filter/separable/separable_kernels.h"

namespace oxv::separable {

// Kernels of up to 7 taps sum their row ends and short rows one by one
// (no padded blocks), so from 3 taps on the row scratch (rowScratchBytes)
// holds what they use; kernels of 1 and 2 taps keep the stream kernels.
// One-channel rows take this form before the widened one.
inline bool pairRows16sApply(const RowConstants& rc, int32_t kw) {
  return rc.sumFitsInt32 && kw >= 3;
}

// Filters rowCount rows of w pixels (srcStep bytes apart) into ringRows with
// the side borders of borderType; rc holds the per-call constants (rc.coef,
// rc.reciprocal).  pairs has room for kw / 2 + 2 int32 values, pixels for
// max(2 kw - 2, kw + 31) pixels (kernels of up to 7 taps: max(2 kw - 2,
// kw + 15)).  Each row requests the lines of the next
// (after the last, `ahead`; nullptr: none) as it goes.  Call only when
// simd::enabled() and pairRows16sApply().
void pairRows16s(const int16_t* pSrc, int64_t srcStep, float** ringRows, int64_t w,
                 int64_t rowCount, int32_t kw, int32_t borderType, int16_t borderValue,
                 const RowConstants& rc, int32_t* pairs, int16_t* pixels,
                 const int16_t* ahead = nullptr);

// The pairs of the products above (kw / 2 + 2 values): pairs[i] packs
// (c_2i, c_2i+1) for i < kw / 2, then (c, 0) and (0, c) of the last tap.
inline void pairWeights(const int32_t* coef, int32_t kw, int32_t* pairs) {
  const int32_t paired = kw & ~1;
  for (int32_t k = 0; k < paired; k += 2)
    pairs[k / 2] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(coef[k])) |
                                        (static_cast<uint32_t>(coef[k + 1]) << 16));
  pairs[paired / 2] = static_cast<int32_t>(static_cast<uint16_t>(coef[kw - 1]));
  pairs[paired / 2 + 1] = static_cast<int32_t>(static_cast<uint32_t>(coef[kw - 1]) << 16);
}

// The same sums of any row of 16-bit pixels: out[0 ... n-1] (n >= 1) from
// p[0 ... n + kw - 2], f32(S) * reciprocal.  p has room for max(n, 32) +
// kw - 1 pixels: a run shorter than a block gets zeros behind its windows.
// Call only when simd::enabled().
void pairSums16(int16_t* p, int64_t n, const int32_t* pairs, int32_t kw, float reciprocal,
                float* out);
// out[i] = p[i] for i < n, as 16-bit pixels.  With `ahead`, the lines of
// ahead[0 ... n-1] are requested (never read).  Call only when
// simd::enabled().
void widen8uTo16(const uint8_t* p, int64_t n, int16_t* out, const uint8_t* ahead);

}  // namespace oxv::separable
