// Haar classifier stages: the dense-row chunk across many pixels at once,
// compiled once per target; each lane takes the operations of the plain
// chunk in its order (one product, then fused multiply-adds).
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again under this name for the targets it compiles, so the
// string must stay equal to the file's own path.
#define HWY_TARGET_INCLUDE "integral/haar_rows_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "integral/haar_eval.h"
#include "integral/haar_rows.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::haar {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Has the same contract as plain::denseChunk32f, so stageRow32f can call either through one
// pointer: n at most kDenseChunk, and four offsets per rectangle in record order.
void DenseChunk(const uint8_t* records, int32_t L, const int32_t* offsets, const float* row,
                const float* nu, int64_t n, float* stage) {
  const hn::ScalableTag<float> df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  // With n = 250 and 8 lanes, full is 248 and the last two pixels go through the scalar loops.
  const int64_t full = n - n % N;
  float cls[kDenseChunk];
  for (int64_t i = 0; i < n; ++i) stage[i] = 0.0f;
  const int32_t* o = offsets;
  for (int32_t k = 0; k < L; ++k) {
    const Classifier<float> c = classifierAt<float>(records, k);
    for (int32_t r = 0; r < c.n; ++r, o += 4) {
      const float w = weightOf<float>(c.rects, r);
      const auto wv = hn::Set(df, w);
      int64_t i = 0;
      for (; i < full; i += N) {
        const float* at = row + i;
        const auto d = hn::Add(hn::Sub(hn::Sub(hn::LoadU(df, at + o[0]), hn::LoadU(df, at + o[1])),
                                       hn::LoadU(df, at + o[2])),
                               hn::LoadU(df, at + o[3]));
        // MulAdd is fused on the targets this block is built for, so lanes round as std::fma does
        // in the tail and a pixel's sum does not depend on its column.
        const auto v = r == 0 ? hn::Mul(wv, d) : hn::MulAdd(wv, d, hn::LoadU(df, cls + i));
        hn::StoreU(v, df, cls + i);
      }
      for (; i < n; ++i) {
        const float* at = row + i;
        const float d = rectSum32f(at[o[0]], at[o[1]], at[o[2]], at[o[3]]);
        cls[i] = r == 0 ? w * d : std::fma(w, d, cls[i]);
      }
    }
    const auto thr = hn::Set(df, c.threshold), below = hn::Set(df, c.below),
               above = hn::Set(df, c.above);
    int64_t i = 0;
    for (; i < full; i += N) {
      const auto t = hn::Mul(hn::LoadU(df, nu + i), thr);
      // Lt is false for equal or NaN operands, which picks above just as the scalar tail does.
      const auto leaf = hn::IfThenElse(hn::Lt(hn::LoadU(df, cls + i), t), below, above);
      hn::StoreU(hn::Add(hn::LoadU(df, stage + i), leaf), df, stage + i);
    }
    for (; i < n; ++i) stage[i] = stage[i] + (cls[i] < nu[i] * c.threshold ? c.below : c.above);
  }
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// Defined outside the FMA condition because the dispatch table needs an entry from each compiled
// target; null sends stageRow32f to the plain chunk.
DenseChunkFn VectorDenseChunk() {
#if OXV_SIMD_FMA_TARGET
  return DenseChunk;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::haar
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::haar {

HWY_EXPORT(VectorDenseChunk);

DenseChunkFn vectorDenseChunk32f() {
  // The trailing call runs the chosen target's getter, so the result is the chunk function itself.
  return simd::enabled() ? HWY_DYNAMIC_DISPATCH(VectorDenseChunk)() : nullptr;
}

}  // namespace oxv::haar
#endif
