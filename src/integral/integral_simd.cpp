// Integral images: the row kernels across many pixels at once, compiled once
// per target.  Upright rows go in groups of eight pixels whatever the
// vector width (the float sums are tied to that grouping); tilted rows have
// no dependence within a row and run over as many columns as a vector holds.
// Every lane computes the operations of integral_kernels.h; the last pixels
// of a row go through the plain formulas, so nothing past a row is touched.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "integral/integral_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "integral/integral_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::integral {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Eight lanes: one group of the running sums.
using D8F = hn::FixedTag<float, 8>;
using D8I = hn::FixedTag<int32_t, 8>;
using D8U = hn::FixedTag<uint32_t, 8>;
using D8B = hn::FixedTag<uint8_t, 8>;
using D4D = hn::FixedTag<double, 4>;
using D4I = hn::FixedTag<int32_t, 4>;

// Inclusive prefix of eight lanes: pairs, pairs of pairs within each half,
// then the lower half's total onto the upper half (for floats the order of
// prefix8; the zeros shifted in change no sum that is later added to the
// carry).
template <class D>
HWY_INLINE hn::Vec<D> Prefix8(D d, hn::Vec<D> v) {
  v = hn::Add(v, hn::ShiftLeftLanes<1>(d, v));
  v = hn::Add(v, hn::ShiftLeftLanes<2>(d, v));
  const auto low3 = hn::Broadcast<3>(v);
  return hn::Add(v, hn::ConcatLowerLower(d, low3, hn::Zero(d)));
}

// Lane 7 in every lane.  The carries take the group's total this way, off
// the chain from one group to the next.
template <class D>
HWY_INLINE hn::Vec<D> Last8(D d, hn::Vec<D> v) {
  const auto t = hn::Broadcast<3>(v);
  return hn::ConcatUpperUpper(d, t, t);
}

template <bool Square>
void SumRow32s(const uint8_t* src, const int32_t* above, int32_t* out, int64_t n, int32_t first) {
  const D8U du;
  const D8B db;
  out[0] = first;
  auto carry = hn::Zero(du);
  int64_t x = 0;
  for (; x + 8 <= n; x += 8) {
    auto p = hn::PromoteTo(du, hn::LoadU(db, src + x));
    if (Square) p = hn::Mul(p, p);
    p = Prefix8(du, p);
    const auto r = hn::Add(carry, p);
    const auto a = hn::BitCast(du, hn::LoadU(D8I(), above + x + 1));
    hn::StoreU(hn::BitCast(D8I(), hn::Add(a, r)), D8I(), out + x + 1);
    carry = hn::Add(carry, Last8(du, p));
  }
  uint32_t c = hn::GetLane(carry);
  for (; x < n; ++x) {
    c += Square ? uint32_t{src[x]} * src[x] : uint32_t{src[x]};
    out[x + 1] = static_cast<int32_t>(static_cast<uint32_t>(above[x + 1]) + c);
  }
}

void SumRow8u32s(const uint8_t* s, const int32_t* a, int32_t* o, int64_t n, int32_t f) {
  SumRow32s<false>(s, a, o, n, f);
}
void SqrRow8u32s(const uint8_t* s, const int32_t* a, int32_t* o, int64_t n, int32_t f) {
  SumRow32s<true>(s, a, o, n, f);
}

// Exact squares: integer prefixes of eight, then double sums (all integers
// below 2^53).
void SqrRow8u64f(const uint8_t* src, const double* above, double* out, int64_t n, double first) {
  const D8I di;
  const D8B db;
  const D4D dd;
  const D4I di4;
  out[0] = first;
  auto carry = hn::Zero(dd);
  int64_t x = 0;
  for (; x + 8 <= n; x += 8) {
    auto p = hn::PromoteTo(di, hn::LoadU(db, src + x));
    p = Prefix8(di, hn::Mul(p, p));
    const auto pHi = hn::PromoteTo(dd, hn::UpperHalf(di4, p));
    const auto lo = hn::Add(carry, hn::PromoteTo(dd, hn::LowerHalf(di4, p)));
    const auto hi = hn::Add(carry, pHi);
    hn::StoreU(hn::Add(hn::LoadU(dd, above + x + 1), lo), dd, out + x + 1);
    hn::StoreU(hn::Add(hn::LoadU(dd, above + x + 5), hi), dd, out + x + 5);
    carry = hn::Add(carry, hn::Broadcast<1>(hn::ConcatUpperUpper(dd, pHi, pHi)));
  }
  double c = hn::GetLane(carry);
  for (; x < n; ++x) {
    c += static_cast<double>(int32_t{src[x]} * src[x]);
    out[x + 1] = above[x + 1] + c;
  }
}

template <typename Src>
void SumRowFloat(const Src* src, const float* above, float* out, int64_t n, float first) {
  const D8F df;
  out[0] = first;
  auto carry = hn::Zero(df);
  int64_t x = 0;
  for (; x + 8 <= n; x += 8) {
    hn::Vec<D8F> p;
    if constexpr (sizeof(Src) == 1) {
      const D8I di;
      p = hn::ConvertTo(df, Prefix8(di, hn::PromoteTo(di, hn::LoadU(D8B(), src + x))));
    } else {
      p = Prefix8(df, hn::LoadU(df, src + x));
    }
    // The next carry, C + P_7, is lane 7 of r; adding P_7 to C directly
    // gives the same rounding without waiting for the whole vector.
    const auto r = hn::Add(carry, p);
    hn::StoreU(hn::Add(hn::LoadU(df, above + x + 1), r), df, out + x + 1);
    carry = hn::Add(carry, Last8(df, p));
  }
  float c = hn::GetLane(carry);
  for (; x < n; ++x) {
    c = c + static_cast<float>(src[x]);
    out[x + 1] = above[x + 1] + c;
  }
}

void SumRow8u32f(const uint8_t* s, const float* a, float* o, int64_t n, float f) {
  SumRowFloat<uint8_t>(s, a, o, n, f);
}
void SumRow32f(const float* s, const float* a, float* o, int64_t n, float f) {
  SumRowFloat<float>(s, a, o, n, f);
}

// ---- tilted rows: columns 1 .. n - 1 by vectors, the rest one by one ----

template <bool Square>
void TiltedRow32s(const uint8_t* p, const int32_t* prev1, const int32_t* prev2, int32_t* out,
                  int64_t n) {
  const hn::ScalableTag<uint32_t> du;
  const hn::Rebind<uint8_t, decltype(du)> db;
  const hn::RebindToSigned<decltype(du)> di;
  const int64_t N = static_cast<int64_t>(hn::Lanes(du));
  out[0] = prev1[1];
  int64_t c = 1;
  for (; c + N <= n; c += N) {
    const auto a = hn::PromoteTo(du, hn::LoadU(db, p + c - 1));
    const auto b = hn::PromoteTo(du, hn::LoadU(db, p + c));
    const auto s = Square ? hn::Add(hn::Mul(a, a), hn::Mul(b, b)) : hn::Add(a, b);
    const auto l = hn::BitCast(du, hn::LoadU(di, prev1 + c - 1));
    const auto up = hn::BitCast(du, hn::LoadU(di, prev2 + c));
    const auto r = hn::BitCast(du, hn::LoadU(di, prev1 + c + 1));
    hn::StoreU(hn::BitCast(di, hn::Add(hn::Add(hn::Sub(l, up), r), s)), di, out + c);
  }
  const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  for (; c <= n; ++c) {
    const uint32_t a = p[c - 1], b = c < n ? p[c] : 0;
    const uint32_t s = Square ? a * a + b * b : a + b;
    out[c] = static_cast<int32_t>(u(prev1[c - 1]) - u(prev2[c]) + u(prev1[c + 1]) + s);
  }
  out[n + 1] = prev1[n];
}

void Tilted32s(const uint8_t* p, const int32_t* a, const int32_t* b, int32_t* o, int64_t n) {
  TiltedRow32s<false>(p, a, b, o, n);
}
void TiltedSqr32s(const uint8_t* p, const int32_t* a, const int32_t* b, int32_t* o, int64_t n) {
  TiltedRow32s<true>(p, a, b, o, n);
}

void Tilted32f(const uint8_t* p, const float* prev1, const float* prev2, float* out, int64_t n) {
  const hn::ScalableTag<double> dd;
  const hn::Rebind<float, decltype(dd)> df;
  const hn::Rebind<int32_t, decltype(dd)> di;
  const hn::Rebind<uint8_t, decltype(dd)> db;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dd));
  out[0] = prev1[1];
  int64_t c = 1;
  for (; c + N <= n; c += N) {
    const auto s = hn::Add(hn::PromoteTo(di, hn::LoadU(db, p + c - 1)),
                           hn::PromoteTo(di, hn::LoadU(db, p + c)));
    const auto l = hn::PromoteTo(dd, hn::LoadU(df, prev1 + c - 1));
    const auto up = hn::PromoteTo(dd, hn::LoadU(df, prev2 + c));
    const auto r = hn::PromoteTo(dd, hn::LoadU(df, prev1 + c + 1));
    const auto t = hn::Add(hn::Add(hn::Sub(l, up), r), hn::PromoteTo(dd, s));
    hn::StoreU(hn::DemoteTo(df, t), df, out + c);
  }
  for (; c <= n; ++c) {
    const int32_t s = p[c - 1] + (c < n ? p[c] : 0);
    const double t = (double{prev1[c - 1]} - double{prev2[c]}) + double{prev1[c + 1]};
    out[c] = static_cast<float>(t + static_cast<double>(s));
  }
  out[n + 1] = prev1[n];
}

void TiltedSqr64f(const uint8_t* p, const double* prev1, const double* prev2, double* out,
                  int64_t n) {
  const hn::ScalableTag<double> dd;
  const hn::Rebind<int32_t, decltype(dd)> di;
  const hn::Rebind<uint8_t, decltype(dd)> db;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dd));
  out[0] = prev1[1];
  int64_t c = 1;
  for (; c + N <= n; c += N) {
    const auto a = hn::PromoteTo(di, hn::LoadU(db, p + c - 1));
    const auto b = hn::PromoteTo(di, hn::LoadU(db, p + c));
    const auto s = hn::PromoteTo(dd, hn::Add(hn::Mul(a, a), hn::Mul(b, b)));
    const auto t = hn::Add(hn::Sub(hn::LoadU(dd, prev1 + c - 1), hn::LoadU(dd, prev2 + c)),
                           hn::LoadU(dd, prev1 + c + 1));
    hn::StoreU(hn::Add(t, s), dd, out + c);
  }
  for (; c <= n; ++c) {
    const int32_t a = p[c - 1], b = c < n ? p[c] : 0;
    out[c] = ((prev1[c - 1] - prev2[c]) + prev1[c + 1]) + static_cast<double>(a * a + b * b);
  }
  out[n + 1] = prev1[n];
}

const IntegralRowKernels kVectorKernels = {SumRow8u32s, SqrRow8u32s, SqrRow8u64f,
                                           SumRow8u32f, SumRow32f,   Tilted32s,
                                           TiltedSqr32s, Tilted32f,  TiltedSqr64f};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

const IntegralRowKernels* VectorKernels() {
#if OXV_SIMD_FMA_TARGET
  return &kVectorKernels;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::integral
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::integral {

HWY_EXPORT(VectorKernels);

const IntegralRowKernels* vectorIntegralRowKernels() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorKernels)();
}

}  // namespace oxv::integral
#endif
