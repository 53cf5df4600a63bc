// Accumulation into 32f images: the row kernels across a vector of pixels,
// compiled once per target.  Each lane computes accumulatePixel's operations
// in its order (the same fused steps), or where the mask is applied to
// whole-number source values, steps with the same result; the last pixels of
// a row go through the plain formula, so nothing past the row is touched.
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

// v, held in a register.  The weighted formula reads the accumulator twice
// (s1 - d, then the fma's addend); left alone the compiler takes both from
// memory, and the second load of every accumulator vector made the loop a
// third slower.
template <class V>
HWY_INLINE V InRegister(V v) {
  asm("" : "+v"(v.raw));
  return v;
}

// Lanes whose mask byte is 0.
HWY_INLINE hn::Mask<DI> MaskOff(const uint8_t* mask, int64_t j) {
  const DI di;
  const hn::Rebind<uint8_t, DI> d8;
  return hn::Eq(hn::PromoteTo(di, hn::LoadU(d8, mask + j)), hn::Zero(di));
}

// MaskOff at pixels j..j+2N-1 as two masks.  With vector masks (AVX2): one
// load of 2N mask bytes compared as bytes, widened by halves; a load and a
// widening of N mask bytes for every vector made the masked 32f loops a
// quarter slower than the unmasked ones in L1 and L2 (the mask is a twelfth
// of the bytes they move).  With mask registers, splitting one register of
// 2N bits went through general registers and was slower than a load and a
// compare per vector.
HWY_INLINE void MaskOffPair(const uint8_t* mask, int64_t j, hn::Mask<DI>& off0,
                            hn::Mask<DI>& off1) {
#if HWY_TARGET <= HWY_AVX3
  const int64_t N = static_cast<int64_t>(hn::Lanes(DI()));
  off0 = MaskOff(mask, j);
  off1 = MaskOff(mask, j + N);
#else
  const DI di;
  const hn::Rebind<int8_t, hn::Repartition<int16_t, DI>> d8x2;
  const hn::Half<decltype(d8x2)> d8;
  const auto off = hn::VecFromMask(
      d8x2, hn::Eq(hn::LoadU(d8x2, reinterpret_cast<const int8_t*>(mask) + j), hn::Zero(d8x2)));
  off0 = hn::MaskFromVec(hn::PromoteTo(di, hn::LowerHalf(d8, off)));
  off1 = hn::MaskFromVec(hn::PromoteTo(di, hn::UpperHalf(d8, off)));
#endif
}

// The mask factor m from MaskOff's lanes: 1 where the mask byte is set, else 0.
HWY_INLINE hn::Vec<DF> MaskFactor(hn::Mask<DI> off) {
  const DF df;
  return hn::IfThenZeroElse(hn::RebindMask(df, off), hn::Set(df, 1.0f));
}

// Forms of whole-number sources whose mask is applied to the source values:
// for non-negative whole numbers m * s1 is s1 where the mask is set and +0
// elsewhere, and the formulas below take that for m * s1 (fma(0, s1, d)
// adds +0 to d, as d + 0 does).
template <typename Src, AccOp op, bool masked>
inline constexpr bool kMaskedSource =
    masked && !std::is_same_v<Src, float> && op != AccOp::Weighted;

// Source 1 at pixels j..j+N-1 as float (for kMaskedSource: m * s1).
template <typename Src, AccOp op, bool masked>
HWY_INLINE hn::Vec<DF> Source(const AccRow& r, int64_t j) {
  if constexpr (kMaskedSource<Src, op, masked>) {
    const DF df;
    const DI di;
    const hn::Rebind<Src, DI> ds;
    const auto v = hn::PromoteTo(di, hn::LoadU(ds, static_cast<const Src*>(r.s1) + j));
    return hn::ConvertTo(df, hn::IfThenZeroElse(MaskOff(r.mask, j), v));
  } else {
    return LoadAsFloat<Src>(r.s1, j);
  }
}

// Source 1 at pixels j..j+2N-1 as two vectors.  Masked whole-number sources
// are masked before widening: 8-bit ones and their mask in one load of 2N
// bytes each, 16-bit ones in one load of 2N values with their mask widened
// to 16 bits, then widened by halves.  Other sources load each vector.
template <typename Src, AccOp op, bool masked>
HWY_INLINE void SourcePair(const AccRow& r, int64_t j, hn::Vec<DF>& v0, hn::Vec<DF>& v1) {
  if constexpr (std::is_same_v<Src, uint8_t> && kMaskedSource<Src, op, masked>) {
    const DF df;
    const DI di;
    const hn::Rebind<uint8_t, hn::Repartition<uint16_t, DF>> d8x2;
    const hn::Half<decltype(d8x2)> d8;
    const auto s = hn::IfThenZeroElse(hn::Eq(hn::LoadU(d8x2, r.mask + j), hn::Zero(d8x2)),
                                      hn::LoadU(d8x2, static_cast<const uint8_t*>(r.s1) + j));
    v0 = hn::ConvertTo(df, hn::PromoteTo(di, hn::LowerHalf(d8, s)));
    v1 = hn::ConvertTo(df, hn::PromoteTo(di, hn::UpperHalf(d8, s)));
  } else if constexpr (std::is_same_v<Src, uint16_t> && kMaskedSource<Src, op, masked>) {
    const DF df;
    const DI di;
    const hn::Repartition<uint16_t, DF> d16;
    const hn::Rebind<uint8_t, decltype(d16)> d8x2;
    const hn::Half<decltype(d16)> dh;
    auto s = hn::LoadU(d16, static_cast<const uint16_t*>(r.s1) + j);
    const auto m = hn::PromoteTo(d16, hn::LoadU(d8x2, r.mask + j));
    s = hn::IfThenZeroElse(hn::Eq(m, hn::Zero(d16)), s);
    v0 = hn::ConvertTo(df, hn::PromoteTo(di, hn::LowerHalf(dh, s)));
    v1 = hn::ConvertTo(df, hn::PromoteTo(di, hn::UpperHalf(dh, s)));
  } else {
    const int64_t N = static_cast<int64_t>(hn::Lanes(DF()));
    v0 = Source<Src, op, masked>(r, j);
    v1 = Source<Src, op, masked>(r, j + N);
  }
}

// Forms whose mask enters the formula as the factor m (kMaskedSource forms
// take it in Source instead).
template <typename Src, AccOp op, bool masked>
inline constexpr bool kMaskFactor = masked && !kMaskedSource<Src, op, masked>;

// The accumulator at pixels j..j+N-1 from s1 (Source's value there) and, for
// kMaskFactor forms, off (MaskOff's lanes there).  alpha1 and alpha0: the
// weighted forms' m * alpha for m = 1 and m = 0.
template <typename Src, AccOp op, bool masked>
HWY_INLINE hn::Vec<DF> Block(const AccRow& r, int64_t j, hn::Vec<DF> s1, hn::Mask<DI> off,
                             hn::Vec<DF> alpha1, hn::Vec<DF> alpha0) {
  const DF df;
  const auto d = op == AccOp::Weighted ? InRegister(hn::LoadU(df, r.in + j))
                                       : hn::LoadU(df, r.in + j);
  if constexpr (kMaskedSource<Src, op, masked>) {
    if constexpr (op == AccOp::Add) {
      return hn::Add(s1, d);
    } else if constexpr (op == AccOp::Square) {
      return hn::MulAdd(s1, s1, d);
    } else {
      return hn::MulAdd(s1, LoadAsFloat<Src>(r.s2, j), d);
    }
  } else if constexpr (op == AccOp::Weighted) {
    const auto a = masked ? hn::IfThenElse(hn::RebindMask(df, off), alpha0, alpha1) : alpha1;
    return hn::MulAdd(a, hn::Sub(s1, d), d);
  } else {
    const auto m = masked ? MaskFactor(off) : hn::Set(df, 1.0f);
    if constexpr (op == AccOp::Add) {
      return masked ? hn::MulAdd(m, s1, d) : hn::Add(s1, d);
    } else if constexpr (op == AccOp::Square) {
      if constexpr (masked)
        return hn::MulAdd(m, hn::Mul(s1, s1), d);
      else
        return hn::MulAdd(s1, s1, d);
    } else {
      const auto s2 = LoadAsFloat<Src>(r.s2, j);
      return hn::MulAdd(masked ? hn::Mul(m, s1) : s1, s2, d);
    }
  }
}

template <typename Src, AccOp op, bool masked>
void Row(const AccRow& row, int64_t n, float alpha) {
  // The row's pointers in registers: stores through out could otherwise
  // change them, and each vector would reload them.
  const AccRow r = row;
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const auto a1 = masked ? hn::Mul(hn::Set(df, 1.0f), hn::Set(df, alpha)) : hn::Set(df, alpha);
  const auto a0 = hn::Mul(hn::Zero(df), hn::Set(df, alpha));
  constexpr bool kFactor = kMaskFactor<Src, op, masked>;
  // Lanes of the mask factor at pixels j..j+2N-1 (none where unused).
  const auto offPair = [&](int64_t j, hn::Mask<DI>& off0, hn::Mask<DI>& off1) {
    if constexpr (kFactor) {
      MaskOffPair(r.mask, j, off0, off1);
    } else {
      off0 = off1 = hn::MaskFromVec(hn::Zero(DI()));
    }
  };
  int64_t j = 0;
  for (; j + 4 * N <= n; j += 4 * N) {
    hn::Vec<DF> s0, s1, s2, s3;
    hn::Mask<DI> m0, m1, m2, m3;
    SourcePair<Src, op, masked>(r, j, s0, s1);
    SourcePair<Src, op, masked>(r, j + 2 * N, s2, s3);
    offPair(j, m0, m1);
    offPair(j + 2 * N, m2, m3);
    const auto v0 = Block<Src, op, masked>(r, j, s0, m0, a1, a0);
    const auto v1 = Block<Src, op, masked>(r, j + N, s1, m1, a1, a0);
    const auto v2 = Block<Src, op, masked>(r, j + 2 * N, s2, m2, a1, a0);
    const auto v3 = Block<Src, op, masked>(r, j + 3 * N, s3, m3, a1, a0);
    hn::StoreU(v0, df, r.out + j);
    hn::StoreU(v1, df, r.out + j + N);
    hn::StoreU(v2, df, r.out + j + 2 * N);
    hn::StoreU(v3, df, r.out + j + 3 * N);
  }
  for (; j + 2 * N <= n; j += 2 * N) {
    hn::Vec<DF> s0, s1;
    hn::Mask<DI> m0, m1;
    SourcePair<Src, op, masked>(r, j, s0, s1);
    offPair(j, m0, m1);
    const auto v0 = Block<Src, op, masked>(r, j, s0, m0, a1, a0);
    const auto v1 = Block<Src, op, masked>(r, j + N, s1, m1, a1, a0);
    hn::StoreU(v0, df, r.out + j);
    hn::StoreU(v1, df, r.out + j + N);
  }
  for (; j + N <= n; j += N) {
    const auto off = kFactor ? MaskOff(r.mask, j) : hn::MaskFromVec(hn::Zero(DI()));
    hn::StoreU(Block<Src, op, masked>(r, j, Source<Src, op, masked>(r, j), off, a1, a0), df,
               r.out + j);
  }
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
