// Sub-pixel sampling: the spans across many pixels at once, compiled once
// per target.  Every lane goes through exactly the operations of the plain
// span (subpix_pixels.h): Mul then Add where the plain code rounds twice,
// MulAdd where it has std::fma; integer sums are exact in 32-bit lanes.
// A row of at least one vector ends with one more vector placed over the
// last full one (the same values written again); shorter rows run the plain
// code, so no byte outside the row is read or written.  The 16u to 16u
// spans take blocks of two vectors' pixels the same way, two pixels to a
// lane; rows shorter than a block take the single vectors.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tracking/subpix_spans_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <type_traits>

#include "frame/simd.h"
#include "tracking/subpix.h"
#include "tracking/subpix_pixels.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::subpix {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;

#include "frame/load_float-inl.h"

template <typename S>
HWY_INLINE VI loadI(const S* p) {
  const hn::Rebind<S, DI> ds;
  return hn::PromoteTo(DI(), hn::LoadU(ds, p));
}

// float -> int32 under the caller's rounding mode, for values known to lie
// in range.
#include "frame/round_current-inl.h"

// The float result as D; 16u: limited to 0..65535 (NaN to 0, as the plain
// conversion saturates its integer-indefinite result), rounded under the
// current mode.
HWY_INLINE VI roundTo16u(VF v) {
  const DF df;
  // Max(v, 0) answers its second operand, 0, for a NaN v (maxps).
  return RoundCurrent(hn::Min(hn::Max(v, hn::Zero(df)), hn::Set(df, 65535.0f)));
}

template <typename D>
HWY_INLINE void storeAs(VF v, D* p) {
  const DF df;
  if constexpr (std::is_same_v<D, float>) {
    hn::StoreU(v, df, p);
  } else {
    const hn::Rebind<uint16_t, DF> du;
    hn::StoreU(hn::DemoteTo(du, roundTo16u(v)), du, p);
  }
}

struct VW {
  VF w00, w10, w01, w11, ratio;
  explicit VW(const Weights4& w)
      : w00(hn::Set(DF(), w.w00)),
        w10(hn::Set(DF(), w.w10)),
        w01(hn::Set(DF(), w.w01)),
        w11(hn::Set(DF(), w.w11)),
        ratio(hn::Set(DF(), w.ratio)) {}
};

// 16u rows two pixels to a 32-bit lane, so that no lane crosses a shuffle:
// one vector of 16u pixels from p gives even = S(p, 2k), odd = S(p, 2k + 1)
// and next = S(p, 2k + 2) as floats, k = 0 .. Lanes(DF) - 1; it reads the
// 2 * Lanes(DF) + 1 pixels from p.
using DU = hn::RebindToUnsigned<DF>;
using D16 = hn::Repartition<uint16_t, DF>;
struct Pairs16u {
  VF even, odd, next;
};
HWY_INLINE Pairs16u loadPairs(const uint16_t* p) {
  const DF df;
  const DU du;
  const D16 d16;
  const auto here = hn::BitCast(du, hn::LoadU(d16, p));
  const auto ahead = hn::BitCast(du, hn::LoadU(d16, p + 1));
  const auto low = hn::Set(du, 0xFFFFu);
  return {hn::ConvertTo(df, hn::BitCast(DI(), hn::And(here, low))),
          hn::ConvertTo(df, hn::BitCast(DI(), hn::ShiftRight<16>(here))),
          hn::ConvertTo(df, hn::BitCast(DI(), hn::ShiftRight<16>(ahead)))};
}
// The direct sums of the even and the odd pixels, stored as 2 * Lanes(DF)
// 16u pixels from p.  kUnit: every weight lies in [0, 1], so that no sum
// reaches 2^31 in magnitude and the saturating pack alone limits it (a NaN
// converts to the negative integer-indefinite value and packs to 0, as the
// clamped form gives); the pack's per-block order is then undone by one
// byte shuffle within each 16-byte block.
template <bool kUnit>
HWY_INLINE void storePairs(VF even, VF odd, uint16_t* p) {
  const DU du;
  const D16 d16;
#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
  if constexpr (kUnit) {
    const hn::Repartition<uint8_t, DF> d8;
    alignas(16) static constexpr uint8_t kOrder[16] = {0, 1, 8,  9,  2, 3, 10, 11,
                                                       4, 5, 12, 13, 6, 7, 14, 15};
    const VI e = RoundCurrent(even), o = RoundCurrent(odd);
#if HWY_TARGET == HWY_AVX2
    const hn::Vec<decltype(d8)> packed{_mm256_packus_epi32(e.raw, o.raw)};
#else
    const hn::Vec<decltype(d8)> packed{_mm512_packus_epi32(e.raw, o.raw)};
#endif
    hn::StoreU(hn::BitCast(d16, hn::TableLookupBytes(packed, hn::LoadDup128(d8, kOrder))), d16, p);
    return;
  }
#endif
  const auto lo = hn::BitCast(du, roundTo16u(even));
  const auto hi = hn::BitCast(du, roundTo16u(odd));
  hn::StoreU(hn::BitCast(d16, hn::Or(lo, hn::ShiftLeft<16>(hi))), d16, p);
}
HWY_INLINE bool unitWeights(const Weights4& w) {
  auto unit = [](float x) { return x >= 0.0f && x <= 1.0f; };
  return unit(w.w00) && unit(w.w10) && unit(w.w01) && unit(w.w11);
}
HWY_INLINE VF upperPart(VF s00, VF s10, const VW& v) {
  return hn::Add(hn::Mul(s00, v.w00), hn::Mul(s10, v.w10));
}
HWY_INLINE VF lowerPart(VF s01, VF s11, const VW& v) {
  return hn::Add(hn::Mul(s01, v.w01), hn::Mul(s11, v.w11));
}
template <bool kUnit>
HWY_INLINE void directPairs16u(const Pairs16u& t, const Pairs16u& b, const VW& v, uint16_t* d) {
  storePairs<kUnit>(hn::Add(upperPart(t.even, t.odd, v), lowerPart(b.even, b.odd, v)),
                    hn::Add(upperPart(t.odd, t.next, v), lowerPart(b.odd, b.next, v)), d);
}

// Calls body(x) for x = 0, 2N, 4N ... and once more at n - 2N for a
// partial last block, N = Lanes(DF); answers the pixels done (0 for rows
// shorter than a block).
template <class Body>
HWY_INLINE int64_t pairBlocksOver(int64_t n, const Body& body) {
  const int64_t B = 2 * static_cast<int64_t>(hn::Lanes(DF()));
  if (n < B) return 0;
  int64_t x = 0;
  for (; x + B <= n; x += B) body(x);
  if (x < n) body(n - B);
  return n;
}

// Calls body(x) for x = 0, N, 2N ... and once more at n - N for a partial
// last vector; rows shorter than N go to the plain span.
template <class Body>
HWY_INLINE bool vectorsOver(int64_t n, const Body& body) {
  const int64_t N = static_cast<int64_t>(hn::Lanes(DF()));
  if (n < N) return false;
  int64_t x = 0;
  for (; x + N <= n; x += N) body(x);
  if (x < n) body(n - N);
  return true;
}

template <typename S, typename D>
void directSpan(const S* r0, const S* r1, D* d, int64_t n, const Weights4& w) {
  const VW v(w);
  if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, uint16_t>) {
    const auto rows = [&](auto unit) HWY_ATTR {
      return pairBlocksOver(n, [&](int64_t x) HWY_ATTR {
        directPairs16u<decltype(unit)::value>(loadPairs(r0 + x), loadPairs(r1 + x), v, d + x);
      });
    };
    if ((unitWeights(w) ? rows(std::true_type()) : rows(std::false_type())) != 0) return;
  }
  const bool done = vectorsOver(n, [&](int64_t x) HWY_ATTR {
    const VF a =
        hn::Add(hn::Mul(loadAsFloat(r0 + x), v.w00), hn::Mul(loadAsFloat(r0 + x + 1), v.w10));
    const VF b =
        hn::Add(hn::Mul(loadAsFloat(r1 + x), v.w01), hn::Mul(loadAsFloat(r1 + x + 1), v.w11));
    storeAs<D>(hn::Add(a, b), d + x);
  });
  if (!done) pixel::directSpan<S, D>(r0, r1, d, n, w);
}

template <typename S, typename D>
void directPairSpan(const S* r0, const S* r1, const S* r2, D* d0, D* d1, int64_t n,
                    const Weights4& w) {
  const VW v(w);
  if constexpr (std::is_same_v<S, uint16_t> && std::is_same_v<D, uint16_t>) {
    const auto rows = [&](auto unit) HWY_ATTR {
      return pairBlocksOver(n, [&](int64_t x) HWY_ATTR {
        constexpr bool kUnit = decltype(unit)::value;
        const Pairs16u middle = loadPairs(r1 + x);
        directPairs16u<kUnit>(loadPairs(r0 + x), middle, v, d0 + x);
        directPairs16u<kUnit>(middle, loadPairs(r2 + x), v, d1 + x);
      });
    };
    if ((unitWeights(w) ? rows(std::true_type()) : rows(std::false_type())) != 0) return;
  }
  const bool done = vectorsOver(n, [&](int64_t x) HWY_ATTR {
    const VF a0 =
        hn::Add(hn::Mul(loadAsFloat(r0 + x), v.w00), hn::Mul(loadAsFloat(r0 + x + 1), v.w10));
    const VF m0 = loadAsFloat(r1 + x), m1 = loadAsFloat(r1 + x + 1);
    const VF b0 = hn::Add(hn::Mul(m0, v.w01), hn::Mul(m1, v.w11));
    const VF a1 = hn::Add(hn::Mul(m0, v.w00), hn::Mul(m1, v.w10));
    const VF b1 =
        hn::Add(hn::Mul(loadAsFloat(r2 + x), v.w01), hn::Mul(loadAsFloat(r2 + x + 1), v.w11));
    storeAs<D>(hn::Add(a0, b0), d0 + x);
    storeAs<D>(hn::Add(a1, b1), d1 + x);
  });
  if (!done) pixel::directPairSpan<S, D>(r0, r1, r2, d0, d1, n, w);
}

template <typename S>
void carriedSpan(const S* r0, const S* r1, const S* r2, float* d0, float* d1, int64_t n,
                 const Weights4& w, float* cache, float* cacheNext, int64_t cached,
                 bool topFromCache) {
  const DF df;
  const VW v(w);
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const bool done = vectorsOver(n, [&](int64_t x) HWY_ATTR {
    const bool fromCache = topFromCache && x + N <= cached;
    const VF s00 = fromCache ? hn::LoadU(df, cache + x) : loadAsFloat(r0 + x);
    const VF s10 = fromCache ? hn::LoadU(df, cacheNext + x) : loadAsFloat(r0 + x + 1);
    const VF upper = hn::Add(hn::Mul(s00, v.w00), hn::Mul(s10, v.w10));
    const VF lower =
        hn::Add(hn::Mul(loadAsFloat(r1 + x), v.w01), hn::Mul(loadAsFloat(r1 + x + 1), v.w11));
    const VF below =
        hn::Add(hn::Mul(loadAsFloat(r2 + x), v.w01), hn::Mul(loadAsFloat(r2 + x + 1), v.w11));
    hn::StoreU(hn::Add(upper, lower), df, d0 + x);
    hn::StoreU(hn::Add(hn::Mul(lower, v.ratio), below), df, d1 + x);
  });
  if (!done) {
    pixel::carriedSpan<S>(r0, r1, r2, d0, d1, n, w, cache, cacheNext, cached, topFromCache);
    return;
  }
  if (cache == nullptr) return;
  int64_t x = 0;
  for (; x + N <= cached; x += N) {
    hn::StoreU(loadAsFloat(r2 + x), df, cache + x);
    hn::StoreU(loadAsFloat(r2 + x + 1), df, cacheNext + x);
  }
  pixel::cacheRow(r2, cache, cacheNext, x, cached);
}

template <typename S>
void fusedSpan(const S* r0, const S* r1, float* d, int64_t n, const Weights4& w) {
  const DF df;
  const VW v(w);
  const bool done = vectorsOver(n, [&](int64_t x) HWY_ATTR {
    VF t = hn::Mul(v.w00, loadAsFloat(r0 + x));
    t = hn::MulAdd(v.w10, loadAsFloat(r0 + x + 1), t);
    t = hn::MulAdd(v.w01, loadAsFloat(r1 + x), t);
    t = hn::MulAdd(v.w11, loadAsFloat(r1 + x + 1), t);
    hn::StoreU(t, df, d + x);
  });
  if (!done) pixel::fusedSpan<S>(r0, r1, d, n, w);
}

template <typename D>
void q14Span(const uint8_t* r0, const uint8_t* r1, D* d, int64_t n, const int32_t* w,
             int32_t shift) {
  const DI di;
  if (!std::is_same_v<D, uint8_t> && (shift < 1 || shift > 31)) {
    pixel::q14Span<D>(r0, r1, d, n, w, shift);
    return;
  }
  const VI w00 = hn::Set(di, w[0]), w10 = hn::Set(di, w[1]);
  const VI w01 = hn::Set(di, w[2]), w11 = hn::Set(di, w[3]);
  const int32_t k = std::is_same_v<D, uint8_t> ? 14 : shift;
  const VI half = hn::Set(di, int32_t{1} << (k - 1));
  const VI top = hn::Set(di, 65535);
  const hn::Rebind<D, DI> dd;
  const bool done = vectorsOver(n, [&](int64_t x) HWY_ATTR {
    const VI a = hn::Add(hn::Mul(loadI(r0 + x), w00), hn::Mul(loadI(r0 + x + 1), w10));
    const VI b = hn::Add(hn::Mul(loadI(r1 + x), w01), hn::Mul(loadI(r1 + x + 1), w11));
    VI r = hn::ShiftRightSame(hn::Add(hn::Add(a, b), half), k);
    if constexpr (!std::is_same_v<D, uint8_t>) r = hn::Min(r, top);
    hn::StoreU(hn::DemoteTo(dd, r), dd, d + x);
  });
  if (!done) pixel::q14Span<D>(r0, r1, d, n, w, shift);
}

constexpr SpanTable kVector{
    directSpan<uint16_t, uint16_t>, directSpan<float, float>, directSpan<uint16_t, float>,
    directSpan<uint8_t, float>,     directPairSpan<uint16_t, uint16_t>,
    directPairSpan<uint16_t, float>, carriedSpan<float>,       carriedSpan<uint16_t>,
    carriedSpan<uint8_t>,           fusedSpan<float>,         fusedSpan<uint8_t>,
    q14Span<uint8_t>,               q14Span<uint16_t>,
};

}  // namespace
#endif

// Only targets whose MulAdd fuses serve; the others answer null.
OXV_SIMD_VECTOR_ENTRY(SpanTable, VectorSpanTable, kVector, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::subpix
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::subpix {

OXV_SIMD_VECTOR_QUERY(SpanTable, vectorSpans, VectorSpanTable)

}  // namespace oxv::subpix
#endif
