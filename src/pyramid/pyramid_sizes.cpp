// Pyramids: the level-size rules and the chain of level sizes.
#include "pyramid/pyramid_sizes.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "frame/check.h"

namespace oxv::pyramid {
namespace {

// 2^31 and 2^63 as floats: a product at or above them does not truncate into
// the integer width.
template <typename Int>
constexpr float kTruncLimit = sizeof(Int) == 4 ? 2147483648.0f : 9223372036854775808.0f;

template <typename Int>
constexpr Int kMax = std::numeric_limits<Int>::max();

// trunc(p) for a non-negative product; false when it does not fit.
template <typename Int>
bool truncateProduct(float p, Int* out) {
  if (!(p < kTruncLimit<Int>)) return false;
  *out = static_cast<Int>(p);
  return true;
}

// Upper bound of the up range of side n >= 1.  The int-to-float conversion
// and the product round under the caller's MXCSR.
template <typename Int>
bool upperBound(Int n, float rate, Int* upper) {
  Int x;
  if (!truncateProduct(rate * static_cast<float>(n), &x)) return false;
  if (x > n) {
    *upper = x;
    return true;
  }
  if (n == kMax<Int>) return false;
  *upper = n + 1;
  return true;
}

template <typename Int>
bool lowerBound(Int n, float rate, Int* lower) {
  if (n == 1) {
    *lower = 1;
    return true;
  }
  Int m;
  if (!truncateProduct(rate * static_cast<float>(n - 1), &m)) return false;
  if (m < n) {
    if (n == kMax<Int>) return false;
    *lower = n + 1;
  } else {
    *lower = m + 1;  // m is below the float limit, so m + 1 fits
  }
  return true;
}

template <typename Int>
bool upRangeSideT(Int n, float rate, Int* lower, Int* upper) {
  Int lo, hi;
  if (!lowerBound(n, rate, &lo) || !upperBound(n, rate, &hi)) return false;
  *lower = lo;
  *upper = hi;
  return true;
}

template <typename Int>
Int doubled(Int step) {
  return step > kMax<Int> / 2 ? kMax<Int> : step * 2;
}

// The one d with lower(d) <= n <= upper(d).  Since lower(d) = upper(d - 1) + 1
// and upper never decreases, that d is the smallest with upper(d) >= n: the
// one-step search goes down from the estimate while upper(d - 1) >= n and up
// while upper(d) < n.  A range that does not fit counts as holding sides
// beyond n; it fails the call only where the one-step search would compute
// it, that is at the estimate or at the result above it.
template <typename Int>
bool downSideT(Int n, float rate, Int* down) {
  const float q = 1.0f / rate;
  Int d;
  if (!truncateProduct(std::fma(static_cast<float>(n), q, 0.5f), &d)) return false;
  if (d < 1) d = 1;
  Int u;
  if (!upperBound(d, rate, &u)) return false;
  Int lo, hi;  // upper(lo) < n (lo = 0 stands for "none"), upper(hi) >= n
  if (u >= n) {
    hi = d;
    lo = 0;
    for (Int step = 1;;) {
      const Int cand = hi > step ? hi - step : 0;
      if (cand < 1) break;
      Int uc = 0;
      upperBound(cand, rate, &uc);  // fits: cand < d
      if (uc < n) {
        lo = cand;
        break;
      }
      hi = cand;
      step = doubled(step);
    }
    while (hi - lo > 1) {
      const Int mid = lo + (hi - lo) / 2;
      Int um = 0;
      upperBound(mid, rate, &um);
      (um >= n ? hi : lo) = mid;
    }
  } else {
    lo = d;
    for (Int step = 1;;) {
      const Int cand = step > kMax<Int> - lo ? kMax<Int> : lo + step;
      Int uc = 0;
      if (!upperBound(cand, rate, &uc) || uc >= n) {
        hi = cand;
        break;
      }
      lo = cand;
      step = doubled(step);
    }
    while (hi - lo > 1) {
      const Int mid = lo + (hi - lo) / 2;
      Int um = 0;
      (!upperBound(mid, rate, &um) || um >= n ? hi : lo) = mid;
    }
    if (!upperBound(hi, rate, &u)) return false;
  }
  *down = hi;
  return true;
}

template <typename Size>
bool downSizeT(const Size& src, float rate, Size* dst) {
  Size d;
  if (!downSideT(src.height, rate, &d.height) || !downSideT(src.width, rate, &d.width))
    return false;
  *dst = d;
  return true;
}

template <typename Size>
StatusCode upRoiT(const Size& src, Size* pMin, Size* pMax, float rate) {
  OXV_CHECK(check::notNull(pMin));
  OXV_CHECK(check::notNull(pMax));
  OXV_CHECK(check::size(src.height, src.width));
  if (!rateAccepted(rate)) return StatusBadArgument;
  Size lo, hi;
  if (!upRangeSideT(src.height, rate, &lo.height, &hi.height) ||
      !upRangeSideT(src.width, rate, &lo.width, &hi.width))
    return StatusSizeTooLarge;
  *pMin = lo;
  *pMax = hi;
  return StatusNoError;
}

template <typename Size>
StatusCode downRoiT(const Size& src, Size* pDst, float rate) {
  OXV_CHECK(check::notNull(pDst));
  OXV_CHECK(check::size(src.height, src.width));
  if (!rateAccepted(rate)) return StatusBadArgument;
  Size d;
  if (!downSizeT(src, rate, &d)) return StatusSizeTooLarge;
  *pDst = d;
  return StatusNoError;
}

template <typename Size>
bool countDownStepsT(const Size& size, float rate, int64_t* n, int64_t limit) {
  Size s = size;
  int64_t steps = 0;
  while ((s.width > 1 || s.height > 1) && steps < limit) {
    if (!downSizeT(s, rate, &s)) return false;
    ++steps;
  }
  *n = steps;
  return true;
}

template <typename Size>
StatusCode chainSizesT(const Size& size, float rate, int64_t* workBytes, int64_t* n,
                       int64_t limit) {
  using Count = typename SizeConvention<Size>::Count;
  const __int128 longer = size.width > size.height ? size.width : size.height;
  const __int128 work = __int128{sizeof(Size)} * longer;
  if (work > std::numeric_limits<Count>::max()) return StatusSizeTooLarge;
  int64_t steps = 0;
  if (!countDownStepsT(size, rate, &steps, limit)) return StatusSizeTooLarge;
  *workBytes = static_cast<int64_t>(work);
  *n = steps;
  return StatusNoError;
}

template <typename Size>
void writeLevelChainT(const Size& size, float rate, uint8_t* out) {
  Size s = size;
  std::memcpy(out, &s, sizeof s);
  while (s.width > 1 || s.height > 1) {
    downSizeT(s, rate, &s);
    out += sizeof s;
    std::memcpy(out, &s, sizeof s);
  }
}

}  // namespace

bool upRangeSide(int32_t n, float rate, int32_t* lower, int32_t* upper) {
  return upRangeSideT(n, rate, lower, upper);
}
bool upRangeSide(int64_t n, float rate, int64_t* lower, int64_t* upper) {
  return upRangeSideT(n, rate, lower, upper);
}
bool downSide(int32_t n, float rate, int32_t* down) { return downSideT(n, rate, down); }
bool downSide(int64_t n, float rate, int64_t* down) { return downSideT(n, rate, down); }

bool downSize(const ImageSize& src, float rate, ImageSize* dst) {
  return downSizeT(src, rate, dst);
}
bool downSize(const ImageSizeL& src, float rate, ImageSizeL* dst) {
  return downSizeT(src, rate, dst);
}

StatusCode pyramidDownRoi(ImageSize src, ImageSize* pDst, float rate) {
  return downRoiT(src, pDst, rate);
}
StatusCode pyramidUpRoi(ImageSize src, ImageSize* pMin, ImageSize* pMax, float rate) {
  return upRoiT(src, pMin, pMax, rate);
}
StatusCode pyramidDownRoi_L(const ImageSizeL* pSrc, ImageSizeL* pDst, float rate) {
  OXV_CHECK(check::notNull(pSrc));
  return downRoiT(*pSrc, pDst, rate);
}
StatusCode pyramidUpRoi_L(const ImageSizeL* pSrc, ImageSizeL* pMin, ImageSizeL* pMax,
                          float rate) {
  OXV_CHECK(check::notNull(pSrc));
  return upRoiT(*pSrc, pMin, pMax, rate);
}

bool countDownSteps(const ImageSize& size, float rate, int64_t* n, int64_t limit) {
  return countDownStepsT(size, rate, n, limit);
}
bool countDownSteps(const ImageSizeL& size, float rate, int64_t* n, int64_t limit) {
  return countDownStepsT(size, rate, n, limit);
}
StatusCode chainSizes(const ImageSize& size, float rate, int64_t* workBytes, int64_t* n,
                      int64_t limit) {
  return chainSizesT(size, rate, workBytes, n, limit);
}
StatusCode chainSizes(const ImageSizeL& size, float rate, int64_t* workBytes, int64_t* n,
                      int64_t limit) {
  return chainSizesT(size, rate, workBytes, n, limit);
}
void writeLevelChain(const ImageSize& size, float rate, uint8_t* out) {
  writeLevelChainT(size, rate, out);
}
void writeLevelChain(const ImageSizeL& size, float rate, uint8_t* out) {
  writeLevelChainT(size, rate, out);
}

}  // namespace oxv::pyramid
