// 8u flat morphology vector kernel for arbitrary masks (the generic kernel of
// morph_kernels-inl.h), dilation only, compiled per target and chosen at run
// time; the two operations are units of their own so that they compile side
// by side.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_mask_max_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_kernels.h"
#include "morphology/morph_kernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {
OXV_MORPH_TARGET_MASK_OP(8u, uint8_t, Max, true)
}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {
OXV_MORPH_EXPORT_MASK_OP(8u, uint8_t, Max)

namespace vec {
void maskGeneric(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t len,
                 int64_t rows, int64_t maskW, int64_t maskH, const uint8_t* mask, int32_t channels) {
  (op == MorphOpDilate ? maskGenericMax : maskGenericMin)(src, srcStep, dst, dstStep, len, rows, maskW, maskH, mask,
                                                          channels);
}
}  // namespace vec
}  // namespace oxv::morph
#endif  // HWY_ONCE
