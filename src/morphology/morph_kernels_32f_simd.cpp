// 32f flat morphology vector kernels: the row and column passes, the
// separable scheme over the row ring, the full 3x3 kernels and the
// arbitrary-mask kernel (morph_kernels-inl.h), compiled per target and chosen
// at run time.  Every element takes the comparison order of the plain
// kernels, whatever its position.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_kernels_32f_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_kernels.h"
#include "morphology/morph_kernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {
OXV_MORPH_TARGET_PASSES(32f, float)
OXV_MORPH_TARGET_MASK(32f, float)
OXV_MORPH_TARGET_3X3(32f, float)

void RingWalkMax32f(const float* top, int64_t srcStep, float* dst, int64_t dstStep, int64_t len,
                    int64_t height, int64_t maskW, int64_t maskH, int32_t channels, float* ring,
                    int64_t pitch) {
  OXV_MORPH_VECTOR_ONLY(RingWalkFloat<true>(top, srcStep, dst, dstStep, len, height, maskW,
                                            maskH, channels, ring, pitch);)
}
void RingWalkMin32f(const float* top, int64_t srcStep, float* dst, int64_t dstStep, int64_t len,
                    int64_t height, int64_t maskW, int64_t maskH, int32_t channels, float* ring,
                    int64_t pitch) {
  OXV_MORPH_VECTOR_ONLY(RingWalkFloat<false>(top, srcStep, dst, dstStep, len, height, maskW,
                                             maskH, channels, ring, pitch);)
}
}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {
OXV_MORPH_EXPORT_PASSES(32f, float)
OXV_MORPH_EXPORT_MASK(32f, float)
OXV_MORPH_EXPORT_3X3(32f, float)
OXV_MORPH_EXPORT_PAIR(RingWalk, 32f)

namespace vec {
void ringWalk(MorphOp op, const float* top, int64_t srcStep, float* dst, int64_t dstStep,
              int64_t len, int64_t height, int64_t maskW, int64_t maskH, int32_t channels,
              float* ring, int64_t pitch) {
  OXV_MORPH_DISPATCH(op, RingWalk, 32f, top, srcStep, dst, dstStep, len, height, maskW, maskH,
                     channels, ring, pitch);
}
}  // namespace vec
}  // namespace oxv::morph
#endif  // HWY_ONCE
