// 8u flat morphology vector kernels: row and column passes of full
// rectangles and the full 3x3 kernels, compiled per target and chosen at run
// time.  They give the bytes of the plain kernels in morph_kernels_8u.cpp and
// touch exactly the bytes stated in morph_kernels_8u.h.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_kernels_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "morphology/morph_kernels_8u.h"
#include "morphology/morph_units-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {

#if OXV_SIMD_FMA_TARGET

template <bool kMax>
void RowKernel(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
               int32_t channels) {
  Reduce<kMax>(src, channels, dst, rowBytes, maskW);
}

template <bool kMax>
void ColumnKernel(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst, int64_t rowBytes,
                  int64_t maskH) {
  Reduce<kMax>(ringBase, static_cast<int64_t>(pitch), dst, rowBytes, maskH);
}

// Full 3x3: per source row r the horizontal fold h_r(x) = fold of bytes x,
// x + c, x + 2c; destination row y = fold of h_y, h_{y+1}, h_{y+2}.  Four
// destination rows share the six source rows they need.
template <bool kMax, class D>
HWY_INLINE hn::Vec<D> Fold3(D d, const uint8_t* q, int64_t c) {
  return Fold<kMax>(Fold<kMax>(hn::LoadU(d, q), hn::LoadU(d, q + c)), hn::LoadU(d, q + 2 * c));
}

template <bool kMax>
void Kernel3x3(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
               int64_t rowBytes, int64_t height, int32_t channels) {
  const int64_t c = channels;
  int64_t y = 0;
  for (; y + 4 <= height; y += 4) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* o = dst + y * dstStep;
    ForEachUnit(rowBytes, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      auto h = [&](int64_t r) OXV_MORPH_LAMBDA_INLINE { return Fold3<kMax>(d, s + r * srcStep + x, c); };
      const auto h0 = h(0), h1 = h(1), h2 = h(2), h3 = h(3), h4 = h(4), h5 = h(5);
      const auto m12 = Fold<kMax>(h1, h2), m34 = Fold<kMax>(h3, h4);
      hn::StoreU(Fold<kMax>(h0, m12), d, o + x);
      hn::StoreU(Fold<kMax>(m12, h3), d, o + dstStep + x);
      hn::StoreU(Fold<kMax>(h2, m34), d, o + 2 * dstStep + x);
      hn::StoreU(Fold<kMax>(m34, h5), d, o + 3 * dstStep + x);
    });
  }
  for (; y < height; ++y) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* o = dst + y * dstStep;
    ForEachUnit(rowBytes, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      const uint8_t* q = s + x;
      hn::StoreU(Fold<kMax>(Fold<kMax>(Fold3<kMax>(d, q, c), Fold3<kMax>(d, q + srcStep, c)),
                            Fold3<kMax>(d, q + 2 * srcStep, c)),
                 d, o + x);
    });
  }
}

#define OXV_MORPH_TARGET_PAIR(name, params, args)               \
  void name##Max params { name<true> args; }                    \
  void name##Min params { name<false> args; }

#else  // not a vector target: never dispatched to

#define OXV_MORPH_TARGET_PAIR(name, params, args) \
  void name##Max params {}                        \
  void name##Min params {}

#endif

OXV_MORPH_TARGET_PAIR(RowKernel,
                      (const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                       int32_t channels),
                      (src, dst, rowBytes, maskW, channels))
OXV_MORPH_TARGET_PAIR(ColumnKernel,
                      (const uint8_t* ringBase, uint64_t pitch, uint8_t* dst, int64_t rowBytes,
                       int64_t maskH),
                      (ringBase, pitch, dst, rowBytes, maskH))
OXV_MORPH_TARGET_PAIR(Kernel3x3,
                      (const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                       int64_t rowBytes, int64_t height, int32_t channels),
                      (src, srcStep, dst, dstStep, rowBytes, height, channels))
#undef OXV_MORPH_TARGET_PAIR

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {

HWY_EXPORT(RowKernelMax);
HWY_EXPORT(RowKernelMin);
HWY_EXPORT(ColumnKernelMax);
HWY_EXPORT(ColumnKernelMin);
HWY_EXPORT(Kernel3x3Max);

HWY_EXPORT(Kernel3x3Min);

namespace vec {
void rowKernel(MorphOp op, const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
               int32_t channels) {
  if (op == MorphOpDilate) return HWY_DYNAMIC_DISPATCH(RowKernelMax)(src, dst, rowBytes, maskW, channels);
  HWY_DYNAMIC_DISPATCH(RowKernelMin)(src, dst, rowBytes, maskW, channels);
}
void columnKernel(MorphOp op, const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                  int64_t rowBytes, int64_t maskH) {
  if (op == MorphOpDilate)
    return HWY_DYNAMIC_DISPATCH(ColumnKernelMax)(ringBase, pitch, dst, rowBytes, maskH);
  HWY_DYNAMIC_DISPATCH(ColumnKernelMin)(ringBase, pitch, dst, rowBytes, maskH);
}
void kernel3x3(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
               int64_t rowBytes, int64_t height, int32_t channels) {
  if (op == MorphOpDilate)
    return HWY_DYNAMIC_DISPATCH(Kernel3x3Max)(src, srcStep, dst, dstStep, rowBytes, height, channels);
  HWY_DYNAMIC_DISPATCH(Kernel3x3Min)(src, srcStep, dst, dstStep, rowBytes, height, channels);
}
}  // namespace vec

}  // namespace oxv::morph
#endif  // HWY_ONCE
