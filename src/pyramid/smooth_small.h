// Pyramids: smoothing of regions the kernel is not smaller than (k >= w or
// k >= h), for all seven members: a direct convolution of the source read
// through the repeated reflection rule.
//
// Reflection: an index i outside 0 .. n - 1 maps, for n >= 2, with
// p = 2 (n - 1) and j = i mod p in 0 .. p - 1, to j when j <= n - 1 and to
// p - j otherwise; for n = 1 every index maps to 0.  Rows and columns reflect
// independently.  B(r, x) below is the source at reflected row r and column
// x; t the kernel copy (k taps), R = k / 2.
//
//   8u, 16u:  h_r(x) = sum_i ((t_i B(r, x + i - R)) >> s), s = 8 (8u) or 10
//             (16u), each product shifted arithmetically before it is added;
//             a = sum_j t_j h_{y+j-R}(x), all sums in 32 bits (wrapping);
//             one channel: v = (a + 2^(n-1)) >> n; three channels:
//             v = a >> n (no rounding term); 8u stores v saturated to i16,
//             16u as i32.
//   32f:      h_r(x) = sum_i t_i B(r, x + i - R) and a = sum_j t_j h (fma
//             onto the running sum from +0, j = 0, 1, ...), stored as it is.
//             The horizontal sum of the 32-bit one-channel member: k < 6 by
//             fma from +0 in tap order; 6 <= k < 16: the k products in 16
//             lanes (lane i product i, the others +0) folded as
//             a_l = v_l + v_(l+8), b_l = a_l + a_(l+4), c_0 = b_0 + b_2,
//             c_1 = b_1 + b_3, h = c_0 + c_1; k >= 16: taps 0 .. 16q - 1
//             (q = k / 16) accumulated by fma in lane i mod 16 and folded
//             the same way, then the r = k - 16q remaining taps added one by
//             one by fma (r < 6) or as one more folded 16-lane product
//             vector (r >= 6).  The three-channel member and the member with
//             64-bit sizes add in tap order by fma from +0 for every k.
//
// The plane: rows 0 .. h - 1 at pWork, rowLen elements apart (rowLen = c w,
// unpadded, as the layer-down operation passes it).  Behind the plane the
// work area caches the horizontal sums h_r of every source row for a strip
// of columns at a time (as many columns as the room allows), so each sum is
// formed once and nothing beyond the work area's room is touched; no
// bordered copy of the source is made.
#pragma once
#include <cstdint>

#include "pyramid/layer_down_traits.h"

namespace oxv::pyramid {

// Smooths the w x h region at pSrc (srcStep bytes) into the plane.
// workRoom: the bytes of the work area at pWork.
template <LayerDownForm F>
void pyramidDownSmoothSmall(const typename LayerDownTraits<F>::Src* pSrc, int64_t srcStep,
                            int64_t w, int64_t h, const typename LayerDownTraits<F>::Tap* pTaps,
                            int32_t kernelSize, typename LayerDownTraits<F>::Work* pWork,
                            int64_t rowLen, int32_t scaleShift, int32_t kernelRadius,
                            int64_t workRoom);

// Index i reflected into 0 .. n - 1 (repeatedly, as above).
inline int64_t reflectIndex(int64_t i, int64_t n) {
  if (i >= 0 && i < n) return i;
  if (n == 1) return 0;
  const int64_t p = 2 * (n - 1);
  int64_t j = i % p;
  if (j < 0) j += p;
  return j <= n - 1 ? j : p - j;
}

}  // namespace oxv::pyramid
