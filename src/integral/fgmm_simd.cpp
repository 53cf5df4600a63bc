// Background model: the row of pixel updates compiled once per target, so
// that the fused steps of the update are single instructions.  The update
// itself is fgmm_pixel.h's, shared with the plain row: the same bits.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "integral/fgmm_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "integral/fgmm.h"
#include "integral/fgmm_pixel.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::integral {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

void Row(const FgmmLayout& s, const FgmmParams& prm, const FgmmRates& k, int64_t p0,
         const uint8_t* in, uint8_t* out, int64_t n) {
  fgmmRow(s, prm, k, p0, in, out, n);
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

FgmmRowFn VectorFgmmRow() {
#if OXV_SIMD_FMA_TARGET
  return Row;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::integral
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::integral {

HWY_EXPORT(VectorFgmmRow);

FgmmRowFn vectorFgmmRow() {
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorFgmmRow)() : nullptr;
}

}  // namespace oxv::integral
#endif
