// Pyramids: the level-size rules and the chain of level sizes.
//
// Both rules treat each side alone, in single precision under the caller's
// MXCSR, converting to integers by truncation:
//   up range of n:  lower = 1 (n = 1), else m = trunc(r * f32(n - 1)) and
//                   n + 1 when m < n, m + 1 otherwise;
//                   upper = x = trunc(r * f32(n)) when x > n, n + 1 otherwise;
//   down size of n: the one d whose up range holds n.  The search starts at
//                   trunc(fma(f32(n), f32(1 / r), 0.5)), at least 1, and
//                   moves toward the range holding n.
// The ranges of 1, 2, 3, ... follow each other (lower(d + 1) = upper(d) + 1,
// both from r * f32(d)), so that d is unique; above 2^24 a range can be empty.
// The search probes by doubling steps and halving, which finds the same d as
// stepping by one, in O(log) probes however far the estimate is off.
//
// A bound that does not fit the integer width (int32_t, or int64_t in the _L
// forms) is StatusSizeTooLarge, on the sides the one-step search would visit.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::pyramid {

// 1.0 < rate <= 10.0; NaN refused.
constexpr bool rateAccepted(float rate) { return rate > 1.0f && rate <= 10.0f; }

// One side (n >= 1, rate accepted; no other checks).  False: a bound does not
// fit the integer width, nothing written.
bool upRangeSide(int32_t n, float rate, int32_t* lower, int32_t* upper);
bool upRangeSide(int64_t n, float rate, int64_t* lower, int64_t* upper);
bool downSide(int32_t n, float rate, int32_t* down);
bool downSide(int64_t n, float rate, int64_t* down);

// Whole sizes, checks included (the exports' order: destination pointers,
// height, width, rate, then -232).  The destinations are written last, so
// they may alias the source.
StatusCode pyramidDownRoi(ImageSize src, ImageSize* pDst, float rate);
StatusCode pyramidUpRoi(ImageSize src, ImageSize* pMin, ImageSize* pMax, float rate);
StatusCode pyramidDownRoi_L(const ImageSizeL* pSrc, ImageSizeL* pDst, float rate);
StatusCode pyramidUpRoi_L(const ImageSizeL* pSrc, ImageSizeL* pMin, ImageSizeL* pMax,
                          float rate);

// Down size of both sides without checks (sizes >= 1, rate accepted); false
// as for downSide.
bool downSize(const ImageSize& src, float rate, ImageSize* dst);
bool downSize(const ImageSizeL& src, float rate, ImageSizeL* dst);

// n, the down steps from `size` to 1 x 1 (0 for 1 x 1), or `limit` when
// there are more.  False: a bound does not fit.  Each step shortens every
// side above 1, so n < max(width, height); at rates just above 1 the chain
// is that long, and a caller that needs only a few levels passes a limit.
bool countDownSteps(const ImageSize& size, float rate, int64_t* n, int64_t limit = INT64_MAX);
bool countDownSteps(const ImageSizeL& size, float rate, int64_t* n, int64_t limit = INT64_MAX);

// The two size conventions: results in int32_t (ImageSize) or int64_t
// (ImageSizeL).  Chains of level sizes hold sizeof(Size) bytes per entry.
template <typename Size>
struct SizeConvention;
template <>
struct SizeConvention<ImageSize> {
  using Count = int32_t;
};
template <>
struct SizeConvention<ImageSizeL> {
  using Count = int64_t;
};

// The Init work buffer of a chain from `size` (sizeof(Size) * max(width,
// height) bytes, which holds the n + 1 entries) and n: -232 when the buffer
// size exceeds what Count holds or a level size does not fit; n at most
// `limit` (as countDownSteps).
StatusCode chainSizes(const ImageSize& size, float rate, int64_t* workBytes, int64_t* n,
                      int64_t limit = INT64_MAX);
StatusCode chainSizes(const ImageSizeL& size, float rate, int64_t* workBytes, int64_t* n,
                      int64_t limit = INT64_MAX);

// Writes the chain size, down(size), ... 1 x 1 (n + 1 entries) at `out`,
// which need not be aligned.  Call after countDownSteps succeeded.
void writeLevelChain(const ImageSize& size, float rate, uint8_t* out);
void writeLevelChain(const ImageSizeL& size, float rate, uint8_t* out);

}  // namespace oxv::pyramid
