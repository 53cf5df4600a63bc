// Accumulation into 32f images: the row kernels across a vector of pixels,
// compiled once per target.  Each lane computes accumulatePixel's operations
// in its order (the same fused steps); the last pixels of a row go through
// the plain formula, so nothing past the row is touched.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "integral/accumulate_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "integral/accumulate.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::integral {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;

template <typename Src>
HWY_INLINE hn::Vec<DF> LoadAsFloat(const void* p, int64_t j) {
  const DF df;
  if constexpr (std::is_same_v<Src, float>) {
    return hn::LoadU(df, static_cast<const float*>(p) + j);
  } else {
    const DI di;
    const hn::Rebind<Src, DI> ds;
    return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(ds, static_cast<const Src*>(p) + j)));
  }
}

HWY_INLINE hn::Vec<DF> MaskFactor(const uint8_t* mask, int64_t j) {
  const DF df;
  const DI di;
  const hn::Rebind<uint8_t, DI> d8;
  const auto m = hn::PromoteTo(di, hn::LoadU(d8, mask + j));
  return hn::IfThenElseZero(hn::RebindMask(df, hn::Ne(m, hn::Zero(di))), hn::Set(df, 1.0f));
}

template <typename Src, AccOp op, bool masked>
HWY_INLINE hn::Vec<DF> Block(const AccRow& r, int64_t j, hn::Vec<DF> alpha) {
  const DF df;
  const auto s1 = LoadAsFloat<Src>(r.s1, j);
  const auto d = hn::LoadU(df, r.in + j);
  const auto m = masked ? MaskFactor(r.mask, j) : hn::Set(df, 1.0f);
  if constexpr (op == AccOp::Add) {
    return masked ? hn::MulAdd(m, s1, d) : hn::Add(s1, d);
  } else if constexpr (op == AccOp::Square) {
    if constexpr (masked && std::is_same_v<Src, float>)
      return hn::MulAdd(m, hn::Mul(s1, s1), d);
    else
      return hn::MulAdd(masked ? hn::Mul(m, s1) : s1, s1, d);
  } else if constexpr (op == AccOp::Product) {
    const auto s2 = LoadAsFloat<Src>(r.s2, j);
    return hn::MulAdd(masked ? hn::Mul(m, s1) : s1, s2, d);
  } else {
    return hn::MulAdd(masked ? hn::Mul(m, alpha) : alpha, hn::Sub(s1, d), d);
  }
}

template <typename Src, AccOp op, bool masked>
void Row(const AccRow& row, int64_t n, float alpha) {
  // The row's pointers in registers: stores through out could otherwise
  // change them, and each vector would reload them.
  const AccRow r = row;
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const auto a = hn::Set(df, alpha);
  int64_t j = 0;
  for (; j + 2 * N <= n; j += 2 * N) {
    const auto v0 = Block<Src, op, masked>(r, j, a);
    const auto v1 = Block<Src, op, masked>(r, j + N, a);
    hn::StoreU(v0, df, r.out + j);
    hn::StoreU(v1, df, r.out + j + N);
  }
  for (; j + N <= n; j += N) hn::StoreU(Block<Src, op, masked>(r, j, a), df, r.out + j);
  if (j < n) {
    const AccRow rest{static_cast<const Src*>(r.s1) + j,
                      kTwoSources<op> ? static_cast<const Src*>(r.s2) + j : nullptr,
                      masked ? r.mask + j : nullptr, r.in + j, r.out + j};
    plainAccumulateRow<Src, op, masked>(rest, n - j, alpha);
  }
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// Kernel of form (source index, operation, masked): index = 8 * source + 2 * op + masked.
AccRowFn VectorAccumulate(int index) {
#if OXV_SIMD_FMA_TARGET
#define OXV_ACC_ENTRY(Src, op)                        \
  Row<Src, AccOp::op, false>, Row<Src, AccOp::op, true>
#define OXV_ACC_SOURCE(Src) \
  OXV_ACC_ENTRY(Src, Add), OXV_ACC_ENTRY(Src, Square), OXV_ACC_ENTRY(Src, Product), \
      OXV_ACC_ENTRY(Src, Weighted)
  static const AccRowFn kTable[24] = {OXV_ACC_SOURCE(uint8_t), OXV_ACC_SOURCE(uint16_t),
                                      OXV_ACC_SOURCE(float)};
#undef OXV_ACC_SOURCE
#undef OXV_ACC_ENTRY
  return kTable[index];
#else
  (void)index;
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::integral
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::integral {

HWY_EXPORT(VectorAccumulate);

template <typename Src, AccOp op, bool masked>
AccRowFn vectorAccumulateRow() {
  if (!simd::enabled()) return nullptr;
  constexpr int src = std::is_same_v<Src, uint8_t> ? 0 : std::is_same_v<Src, uint16_t> ? 1 : 2;
  return HWY_DYNAMIC_DISPATCH(VectorAccumulate)(8 * src + 2 * static_cast<int>(op) + masked);
}

#define OXV_ACC_INSTANTIATE(Src, op)                              \
  template AccRowFn vectorAccumulateRow<Src, AccOp::op, false>(); \
  template AccRowFn vectorAccumulateRow<Src, AccOp::op, true>();
#define OXV_ACC_INSTANTIATE_SOURCE(Src)                                     \
  OXV_ACC_INSTANTIATE(Src, Add) OXV_ACC_INSTANTIATE(Src, Square)           \
  OXV_ACC_INSTANTIATE(Src, Product) OXV_ACC_INSTANTIATE(Src, Weighted)
OXV_ACC_INSTANTIATE_SOURCE(uint8_t)
OXV_ACC_INSTANTIATE_SOURCE(uint16_t)
OXV_ACC_INSTANTIATE_SOURCE(float)

}  // namespace oxv::integral
#endif
