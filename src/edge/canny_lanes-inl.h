// Canny: vector helpers of the row kernels, compiled once per target by each
// kernel file that includes it after hwy/highway.h (the usual per-target
// include guard).  Only the fused targets (AVX2, AVX-512) use them.
//
//   coverRow        whole vectors over a row, the last one placed at its end
//   atLeast         a >= b for every lane type (false for NaN)
//   LocalMaxima     the four directions' local-maximum tests of one block of
//                   magnitudes against the rows above, at and below
//   pushSeeds       the seeds of one block, in column order
//   suppressRow     a suppression row over whole blocks: all-zero blocks
//                   skipped, the others marked, their strong candidates pushed
#if defined(OXV_EDGE_CANNY_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_EDGE_CANNY_LANES_INL_H_
#undef OXV_EDGE_CANNY_LANES_INL_H_
#else
#define OXV_EDGE_CANNY_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "edge/canny_kernels.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::edge {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace lanes {

namespace hn = hwy::HWY_NAMESPACE;

// Runs block(x, firstNew) over [0, n) (n >= N) in whole vectors, the last
// one placed at n - N; firstNew is the first column the block has not seen
// before.  Blocks that compute their columns from inputs alone may overlap.
template <class Block>
HWY_INLINE void coverRow(int64_t n, int64_t N, Block&& block) {
  int64_t x = 0;
  for (; x + N <= n; x += N) block(x, x);
  if (x < n) block(n - N, x);
}

template <class V>
HWY_INLINE auto atLeast(V a, V b) {
  return hn::Or(hn::Gt(a, b), hn::Eq(a, b));
}

// The tests of the block at column x with magnitudes m: horizontal  left
// < m >= right;  vertical  above < m >= below;  anti-diagonal  above-right
// < m > below-left;  diagonal  above-left < m > below-right.
template <class DM>
struct LocalMaxima {
  hn::Mask<DM> horizontal, vertical, anti, diagonal;

  template <class M>
  HWY_INLINE LocalMaxima(DM dm, const M* above, const M* mid, const M* below, int64_t x,
                         hn::Vec<DM> m)
      : horizontal(hn::And(hn::Gt(m, hn::LoadU(dm, mid + x - 1)),
                           atLeast(m, hn::LoadU(dm, mid + x + 1)))),
        vertical(hn::And(hn::Gt(m, hn::LoadU(dm, above + x)),
                         atLeast(m, hn::LoadU(dm, below + x)))),
        anti(hn::And(hn::Gt(m, hn::LoadU(dm, above + x + 1)),
                     hn::Gt(m, hn::LoadU(dm, below + x - 1)))),
        diagonal(hn::And(hn::Gt(m, hn::LoadU(dm, above + x - 1)),
                         hn::Gt(m, hn::LoadU(dm, below + x + 1)))) {}
};

// Pushes the set lanes of `strong` at columns x + i >= firstNew, in order.
template <class D, class Pair>
HWY_INLINE int64_t pushSeeds(D d, hn::Mask<D> strong, int64_t x, int64_t firstNew, Pair* stack,
                             int64_t count, int64_t row) {
  if (hn::AllFalse(d, strong)) return count;
  uint8_t bits[8] = {};
  hn::StoreMaskBits(d, strong, bits);
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  for (int64_t i = firstNew - x; i < N; ++i)
    if ((bits[i >> 3] >> (i & 7)) & 1)
      stack[count++] = Pair{static_cast<decltype(Pair::row)>(row),
                            static_cast<decltype(Pair::column)>(x + i)};
  return count;
}

// A suppression row over [0, width) (width >= the lanes of dm) with
// magnitudes mid: a block whose magnitudes are all zero is left as it is;
// for the others mark(x, m) writes the block's map bytes and returns its
// candidates, and those above high are pushed as seeds.  Returns the count.
template <class DM, class M, class Pair, class Mark>
HWY_INLINE int64_t suppressRow(DM dm, const M* mid, M high, int64_t width, Pair* stack,
                               int64_t count, int64_t row, Mark&& mark) {
  const auto highV = hn::Set(dm, high);
  coverRow(width, static_cast<int64_t>(hn::Lanes(dm)), [&](int64_t x, int64_t firstNew) {
    const auto m = hn::LoadU(dm, mid + x);
    if (hn::AllTrue(dm, hn::Eq(m, hn::Zero(dm)))) return;
    const hn::Mask<DM> cand = mark(x, m);
    count = pushSeeds(dm, hn::And(cand, hn::Gt(m, highV)), x, firstNew, stack, count, row);
  });
  return count;
}

}  // namespace lanes
#endif  // OXV_SIMD_FMA_TARGET
}  // namespace HWY_NAMESPACE
}  // namespace oxv::edge
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
