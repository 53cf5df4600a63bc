// 32f flat morphology vector kernel of the separable scheme over the row
// ring, compiled per target and chosen at run time (apart from the other
// 32f kernels, morph_kernels_32f_simd.cpp, so that neither unit takes long
// to compile).  Every element takes the comparison order of the plain
// kernels, whatever its position.
//
// The walk takes the integer types' walk (morph_walk-inl.h), whose grouping
// differs, over window rows that hold only finite values and no -0
// (CleanRows): there every fold yields the true maximum or minimum, the
// start value included (it never exceeds a finite element, and equal
// elements have equal bits), so the bits are those of the ordered walk.
// Rows that are not clean take the ordered walk, which gives every window
// the same bits wherever a walk begins.  The walk requests source rows ahead
// as the integer types' walk does (FetchesAhead).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_walk_32f_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "frame/simd.h"
#include "morphology/morph_kernels.h"
#include "morphology/morph_kernels-inl.h"
#include "morphology/morph_walk-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {
// The separable walk: the integer types' walk while the window rows it takes
// in are clean; from a row that is not, the ordered walk for a block of at
// least 8 mask heights (so that the rows the integer walk refills after it
// are at most an eighth of its rows), then the integer walk again.
template <bool kMax>
HWY_INLINE void RingWalk32f(const float* top, int64_t srcStep, float* dst, int64_t dstStep,
                            int64_t len, int64_t height, int64_t maskW, int64_t maskH,
                            int32_t channels, float* ring, int64_t pitch) {
  // One-channel rows with row passes of fewer than 9 taps (which the integer
  // walk folds directly) gain from the other grouping only on destinations
  // that StreamsRows puts past the cache: there its four-row steps move
  // fewer bytes (with cached stores, as its steps of direct row passes
  // keep: RingWalk); planes that stay in the cache run the
  // ordered scheme as fast, each destination row in one sweep with its new
  // row pass, hinting source rows ahead (RingSweepFloat).
  if (channels == 1 && maskW < 9 && !StreamsRows<float>(len, height))
    return RingSweepFloat<kMax>(top, srcStep, dst, dstStep, len, height, maskW, maskH, ring, pitch);
  const int64_t readLen = len + (maskW - 1) * channels;
  const int64_t block = std::max<int64_t>(8 * maskH, 64);
  const bool ahead = FetchesAhead<float>(len, height);
  for (int64_t y = 0; y < height;) {
    const float* t = top + y * srcStep;
    auto clean = [=](int64_t firstRow, int64_t count) {
      return CleanRows(t + firstRow * srcStep, srcStep, readLen, count);
    };
    y += RingWalk<kMax, float>(t, srcStep, dst + y * dstStep, dstStep, len, height - y, maskW,
                               maskH, channels, ring, pitch, clean, ahead, true);
    if (y >= height) break;
    const int64_t rows = std::min(block, height - y);
    RingWalkFloat<kMax>(top + y * srcStep, srcStep, dst + y * dstStep, dstStep, len, rows, maskW,
                        maskH, channels, ring, pitch);
    y += rows;
  }
}

void RingWalkMax32f(const float* top, int64_t srcStep, float* dst, int64_t dstStep, int64_t len,
                    int64_t height, int64_t maskW, int64_t maskH, int32_t channels, float* ring,
                    int64_t pitch) {
  OXV_MORPH_VECTOR_ONLY(RingWalk32f<true>(top, srcStep, dst, dstStep, len, height, maskW, maskH,
                                          channels, ring, pitch);)
}
void RingWalkMin32f(const float* top, int64_t srcStep, float* dst, int64_t dstStep, int64_t len,
                    int64_t height, int64_t maskW, int64_t maskH, int32_t channels, float* ring,
                    int64_t pitch) {
  OXV_MORPH_VECTOR_ONLY(RingWalk32f<false>(top, srcStep, dst, dstStep, len, height, maskW, maskH,
                                           channels, ring, pitch);)
}
}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {
OXV_MORPH_EXPORT_WALK(32f, float)
}  // namespace oxv::morph
#endif  // HWY_ONCE
