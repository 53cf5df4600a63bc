// Gray-scale morphology vector rows (the columns whose windows lie inside the
// row), compiled per target and chosen at run time; the bits of the plain row
// loop of morph_gray.cpp.
//
// 8u: clamping into [0, 255] is monotone, so it commutes with the maximum
// and the minimum: the clamped maximum of 0 and the sums (the dilation) is
// the maximum of the clamped sums, and the clamped minimum of 255 and the
// sums (the erosion) their minimum.  A clamped sum is a saturating byte sum:
// pixel + b for b >= 0, pixel - (-b) for b < 0, with |b| capped at 255 (a
// larger value saturates the same way).  So the sums are taken in byte lanes
// with saturating adds and subtracts and folded from 0 or 255, which no byte
// passes.
// 32f: f32 sums folded with the max / min step (the accumulator first) from
// -FLT_MAX or +FLT_MAX in mask order.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_gray_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_gray.h"
#include "morphology/morph_element.h"
#include "morphology/morph_units-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {

#if OXV_SIMD_FMA_TARGET

HWY_INLINE const uint8_t* GrayRowOf(const uint8_t* base, int64_t elementBytes, const MorphGrayRow& r,
                                    int64_t j) {
  int64_t y = r.y + j - r.ay;
  y = y < 0 ? 0 : y >= r.h ? r.h - 1 : y;
  return base + y * r.srcStep * elementBytes;
}

template <bool kDilate>
void GrayRow8u(const uint8_t* src, const MorphGrayRow& r, uint8_t* dst, int64_t x0, int64_t x1) {
  const uint8_t* base = src + x0 - r.ax;
  ForEachUnitBlocked<uint8_t>(x1 - x0, [&](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
    constexpr int K = decltype(blocks)::value;
    const int64_t L = static_cast<int64_t>(hn::Lanes(d));
    hn::Vec<decltype(d)> acc[K];
    for (int k = 0; k < K; ++k) acc[k] = hn::Set(d, uint8_t{kDilate ? 0 : 255});
    for (int64_t j = 0; j < r.maskH; ++j) {
      const uint8_t* row = GrayRowOf(base, 1, r, j) + x;
      const uint8_t* values = r.values + 4 * j * r.maskW;
      for (int64_t i = 0; i < r.maskW; ++i) {
        const int32_t b = loadField<int32_t>(values, 4 * i);
        const bool add = b >= 0;
        const auto bv = hn::Set(d, static_cast<uint8_t>(add ? (b > 255 ? 255 : b) : (b < -255 ? 255 : -b)));
        for (int k = 0; k < K; ++k) {
          const auto p = hn::LoadU(d, row + i + k * L);
          const auto v = add ? hn::SaturatedAdd(p, bv) : hn::SaturatedSub(p, bv);
          acc[k] = kDilate ? hn::Max(acc[k], v) : hn::Min(acc[k], v);
        }
      }
    }
    for (int k = 0; k < K; ++k) hn::StoreU(acc[k], d, dst + x0 + x + k * L);
  });
}

template <bool kDilate>
void GrayRow32f(const float* src, const MorphGrayRow& r, float* dst, int64_t x0, int64_t x1) {
  const float* base = src + x0 - r.ax;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(base);
  ForEachUnitBlocked<float>(x1 - x0, [&](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
    constexpr int K = decltype(blocks)::value;
    const int64_t L = static_cast<int64_t>(hn::Lanes(d));
    hn::Vec<decltype(d)> acc[K];
    for (int k = 0; k < K; ++k) acc[k] = hn::Set(d, StartValue<kDilate, float>());
    for (int64_t j = 0; j < r.maskH; ++j) {
      const float* row = reinterpret_cast<const float*>(GrayRowOf(bytes, 4, r, j)) + x;
      const uint8_t* values = r.values + 4 * j * r.maskW;
      for (int64_t i = 0; i < r.maskW; ++i) {
        const auto bv = hn::Set(d, loadField<float>(values, 4 * i));
        for (int k = 0; k < K; ++k)
          acc[k] = Fold<kDilate>(acc[k], hn::Add(hn::LoadU(d, row + i + k * L), bv));
      }
    }
    for (int k = 0; k < K; ++k) hn::StoreU(acc[k], d, dst + x0 + x + k * L);
  });
}

void GrayRowMax8u(const uint8_t* src, const MorphGrayRow& r, uint8_t* dst, int64_t x0, int64_t x1) {
  GrayRow8u<true>(src, r, dst, x0, x1);
}
void GrayRowMin8u(const uint8_t* src, const MorphGrayRow& r, uint8_t* dst, int64_t x0, int64_t x1) {
  GrayRow8u<false>(src, r, dst, x0, x1);
}
void GrayRowMax32f(const float* src, const MorphGrayRow& r, float* dst, int64_t x0, int64_t x1) {
  GrayRow32f<true>(src, r, dst, x0, x1);
}
void GrayRowMin32f(const float* src, const MorphGrayRow& r, float* dst, int64_t x0, int64_t x1) {
  GrayRow32f<false>(src, r, dst, x0, x1);
}

#else  // not a vector target: never dispatched to

void GrayRowMax8u(const uint8_t*, const MorphGrayRow&, uint8_t*, int64_t, int64_t) {}
void GrayRowMin8u(const uint8_t*, const MorphGrayRow&, uint8_t*, int64_t, int64_t) {}
void GrayRowMax32f(const float*, const MorphGrayRow&, float*, int64_t, int64_t) {}
void GrayRowMin32f(const float*, const MorphGrayRow&, float*, int64_t, int64_t) {}

#endif

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {

HWY_EXPORT(GrayRowMax8u);
HWY_EXPORT(GrayRowMin8u);
HWY_EXPORT(GrayRowMax32f);
HWY_EXPORT(GrayRowMin32f);

namespace vec {
void grayRow(bool dilate, const uint8_t* src, const MorphGrayRow& r, uint8_t* dst, int64_t x0,
             int64_t x1) {
  (dilate ? HWY_DYNAMIC_DISPATCH(GrayRowMax8u) : HWY_DYNAMIC_DISPATCH(GrayRowMin8u))(src, r, dst, x0, x1);
}
void grayRow(bool dilate, const float* src, const MorphGrayRow& r, float* dst, int64_t x0,
             int64_t x1) {
  (dilate ? HWY_DYNAMIC_DISPATCH(GrayRowMax32f) : HWY_DYNAMIC_DISPATCH(GrayRowMin32f))(src, r, dst, x0, x1);
}
}  // namespace vec

}  // namespace oxv::morph
#endif  // HWY_ONCE
