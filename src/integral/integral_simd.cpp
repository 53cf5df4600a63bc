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

#include <type_traits>

#include "frame/simd.h"
#include "integral/integral_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::integral {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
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

// Full-width running sums of 8u pixels (or of their squares) in uint32 lanes,
// for rows whose sums need no particular order: integer sums (which wrap
// modulo 2^32 in any order), and float sums while every running sum is an
// integer below 2^24 (the float additions of the groups are then exact, and
// each output is one rounding of above + the exact sum).  Each vector takes
// the prefix within its 128-bit blocks, then adds the blocks' totals in
// log steps across the vector, then the carry of the row so far (plain sums
// of two vectors take their prefixes in 16-bit lanes first, see
// sumsOfTwoAt).  The first vectors of a row are stored from pixel 0 and the
// rest from the output's next 64-byte boundary, so that the vector stores do
// not split cache lines.
// Lane tables of the scans (vectors of 8 or 16 uint32 lanes take the first
// lanes): lane i names the last lane of the block one back, of the block two
// back (lane 0 where there is none; those lanes are zeroed), or the last lane.
alignas(64) constexpr int32_t kBlockBack1[16] = {0, 0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11};
alignas(64) constexpr int32_t kBlockBack2[16] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 7, 7, 7, 7};
alignas(64) constexpr int32_t kLastOf16[16] = {15, 15, 15, 15, 15, 15, 15, 15,
                                               15, 15, 15, 15, 15, 15, 15, 15};
alignas(64) constexpr int32_t kLastOf8[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
// The same for 32 16-bit lanes in blocks of 8: the last lane of the block
// one back, of the block two back (lanes without one are zeroed).
alignas(64) constexpr uint16_t kBlockBack1Of32[32] = {0,  0,  0,  0,  0,  0,  0,  0,  7,  7,  7,
                                                      7,  7,  7,  7,  7,  15, 15, 15, 15, 15, 15,
                                                      15, 15, 23, 23, 23, 23, 23, 23, 23, 23};
alignas(64) constexpr uint16_t kBlockBack2Of32[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7,
                                                      7, 7, 15, 15, 15, 15, 15, 15, 15, 15};
// Byte indices within a 128-bit block: the bytes of 16-bit lane 3 in lanes
// 4 to 7, zero (index with the top bit set) in lanes 0 to 3.
alignas(16) constexpr uint8_t kGroupTotalBytes[16] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                                      0x80, 0x80, 6,    7,    6,    7,
                                                      6,    7,    6,    7};

template <class D>
struct RowScan {
  using V = hn::Vec<D>;
  using I = decltype(hn::SetTableIndices(D(), static_cast<const int32_t*>(nullptr)));
  static constexpr size_t kLanes = HWY_MAX_BYTES / 4;
  static_assert(kLanes == 8 || kLanes == 16, "vectors of 8 or 16 lanes");
  D d;
  I back1, back2, last;
  hn::Mask<D> keep1, keep2;

  RowScan()
      : back1(hn::SetTableIndices(d, kBlockBack1)),
        back2(hn::SetTableIndices(d, kBlockBack2)),
        last(hn::SetTableIndices(d, kLanes == 16 ? kLastOf16 : kLastOf8)),
        keep1(hn::Not(hn::FirstN(d, 4))),
        keep2(hn::Not(hn::FirstN(d, 8))) {}

  // Inclusive prefix of the lanes of v.
  HWY_INLINE V Prefix(V v) const {
    v = hn::Add(v, hn::ShiftLeftLanes<1>(d, v));
    v = hn::Add(v, hn::ShiftLeftLanes<2>(d, v));
    v = hn::Add(v, hn::IfThenElseZero(keep1, hn::TableLookupLanes(v, back1)));
    if (kLanes == 16) v = hn::Add(v, hn::IfThenElseZero(keep2, hn::TableLookupLanes(v, back2)));
    return v;
  }
  HWY_INLINE V Last(V v) const { return hn::TableLookupLanes(v, last); }
};

template <bool Square, typename Out>
void SumRowExact(const uint8_t* src, const Out* above, Out* out, int64_t n) {
  using DU = hn::ScalableTag<uint32_t>;
  const DU du;
  const hn::Rebind<uint8_t, DU> db;
  const hn::Rebind<Out, DU> dout;
  const int64_t N = static_cast<int64_t>(hn::Lanes(du));
  const RowScan<DU> scan;
  const auto term = [](uint8_t v) { return Square ? uint32_t{v} * v : uint32_t{v}; };
  const auto put = [&](int64_t x, uint32_t c) {
    if constexpr (std::is_same_v<Out, float>)
      out[x + 1] = above[x + 1] + static_cast<float>(static_cast<int32_t>(c));
    else
      out[x + 1] = static_cast<int32_t>(static_cast<uint32_t>(above[x + 1]) + c);
  };
  // Sums of pixels x .. x + N - 1 from pixel x on.
  const auto sumsAt = [&](int64_t x) {
    auto p = hn::PromoteTo(du, hn::LoadU(db, src + x));
    if (Square) p = hn::Mul(p, p);
    return scan.Prefix(p);
  };
  // Sums of pixels x .. x + 2N - 1 from pixel x on, in two vectors.  With
  // 8 lanes, plain sums take the prefixes of 8 pixels in 16-bit lanes (at
  // most 8 x 255), a whole 16-pixel load in one vector.
  const auto sumsOfTwoAt = [&](int64_t x, hn::Vec<DU>& lo, hn::Vec<DU>& hi) {
#if HWY_TARGET <= HWY_AVX3 || HWY_TARGET == HWY_AVX2
    // The 2N pixels from x in 16-bit lanes, each summed with those before it
    // in its block of 8.
    const auto blockPrefixes16 = [&](auto d16) {
      const hn::Repartition<uint64_t, decltype(d16)> d64;
      const hn::Repartition<uint8_t, decltype(d16)> d8;
      auto v = hn::PromoteTo(d16, hn::LoadU(hn::Half<decltype(d8)>(), src + x));
      // Within each 64-bit lane (4 pixels) every 16-bit lane becomes its sum
      // with the lanes below it, by bit shifts of the whole lane rather than
      // lane shuffles (the sums are at most 4 x 255 and never carry into the
      // next 16 bits); then the total of each block's first 4 pixels goes
      // onto its last 4.
      auto q = hn::BitCast(d64, v);
      q = hn::Add(q, hn::ShiftLeft<16>(q));
      q = hn::Add(q, hn::ShiftLeft<32>(q));
      v = hn::BitCast(d16, q);
      return hn::Add(v, hn::BitCast(d16, hn::TableLookupBytesOr0(
                                             v, hn::LoadDup128(d8, kGroupTotalBytes))));
    };
#endif
#if HWY_TARGET <= HWY_AVX3
    // With 16 lanes, plain sums take the prefixes of all 32 pixels in 16-bit
    // lanes (at most 32 x 255): within each block of 8, then the totals of
    // the blocks before; each half widens to its vector.
    if constexpr (!Square) {
      const hn::Repartition<uint16_t, DU> d16;
      const hn::Half<decltype(d16)> d16h;
      auto v = blockPrefixes16(d16);
      v = hn::Add(v, hn::Vec<decltype(d16)>{_mm512_maskz_permutexvar_epi16(
                         0xFFFFFF00u, hn::LoadU(d16, kBlockBack1Of32).raw, v.raw)});
      v = hn::Add(v, hn::Vec<decltype(d16)>{_mm512_maskz_permutexvar_epi16(
                         0xFFFF0000u, hn::LoadU(d16, kBlockBack2Of32).raw, v.raw)});
      lo = hn::PromoteTo(du, hn::LowerHalf(d16h, v));
      hi = hn::PromoteTo(du, hn::UpperHalf(d16h, v));
      return;
    }
#endif
#if HWY_TARGET == HWY_AVX2
    if constexpr (!Square) {
      const hn::Repartition<uint16_t, DU> d16;
      const hn::Half<decltype(d16)> d16h;
      auto v = blockPrefixes16(d16);
      lo = hn::PromoteTo(du, hn::LowerHalf(d16h, v));
      hi = hn::Add(hn::PromoteTo(du, hn::UpperHalf(d16h, v)), scan.Last(lo));
      return;
    }
#endif
    lo = sumsAt(x);
    hi = hn::Add(sumsAt(x + N), scan.Last(lo));
  };
  // The outputs of pixels x .. x + N - 1, their running sums r.
  const auto store = [&](int64_t x, hn::Vec<DU> r) {
    if constexpr (std::is_same_v<Out, float>) {
      const auto v = hn::ConvertTo(dout, hn::BitCast(hn::RebindToSigned<DU>(), r));
      hn::StoreU(hn::Add(hn::LoadU(dout, above + x + 1), v), dout, out + x + 1);
    } else {
      const auto a = hn::BitCast(du, hn::LoadU(dout, above + x + 1));
      hn::StoreU(hn::BitCast(dout, hn::Add(a, r)), dout, out + x + 1);
    }
  };
  // Lane k of v in every lane.
  const auto lane = [&](hn::Vec<DU> v, int64_t k) {
    const auto i = hn::Set(hn::RebindToSigned<DU>(), static_cast<int32_t>(k));
    return hn::TableLookupLanes(v, hn::IndicesFromVec(du, i));
  };
  auto carry = hn::Zero(du);
  int64_t x = 0;
  if (n >= 2 * N) {
    // Rows of two vectors and more start with two vectors at pixel 0, go on
    // from the pixel N on from the one whose output starts a 64-byte line,
    // and end with one or two vectors that end at pixel n - 1; the overlaps
    // are written twice, with the same values.
    const uintptr_t first = reinterpret_cast<uintptr_t>(out + 1);
    const int64_t head = first % sizeof(Out) == 0
                             ? static_cast<int64_t>((-first % 64) / sizeof(Out)) % N
                             : 0;
    if (head != 0) {
      hn::Vec<DU> lo, hi;
      sumsOfTwoAt(0, lo, hi);
      store(0, lo);
      store(N, hi);
      carry = lane(hi, head - 1);
      x = head + N;
    }
    for (; x + 2 * N <= n; x += 2 * N) {
      hn::Vec<DU> lo, hi;
      sumsOfTwoAt(x, lo, hi);
      store(x, hn::Add(carry, lo));
      store(x + N, hn::Add(carry, hi));
      carry = hn::Add(carry, scan.Last(hi));
    }
    // carry holds the sum of pixels before x, n - 2N < x <= n.
    const int64_t rest = n - x;
    if (rest > N) {
      // lo and hi: the sums from n - 2N on; x - 1 falls in lo.
      hn::Vec<DU> lo, hi;
      sumsOfTwoAt(n - 2 * N, lo, hi);
      const auto c = hn::Sub(carry, lane(lo, x - (n - 2 * N) - 1));
      store(n - 2 * N, hn::Add(c, lo));
      store(n - N, hn::Add(c, hi));
    } else if (rest == N) {
      store(x, hn::Add(carry, sumsAt(x)));
    } else if (rest > 0) {
      // p: the sums from n - N on.
      const auto p = sumsAt(n - N);
      store(n - N, hn::Add(hn::Sub(carry, lane(p, x - (n - N) - 1)), p));
    }
    return;
  }
  for (; x + N <= n; x += N) {
    const auto p = sumsAt(x);
    store(x, hn::Add(carry, p));
    carry = hn::Add(carry, scan.Last(p));
  }
  uint32_t c = hn::GetLane(carry);
  for (; x < n; ++x) put(x, c += term(src[x]));
}

// Rows of 8u pixels whose float sums stay exact integers: below this many
// pixels every running sum is at most 255 * 65793 < 2^24.
constexpr int64_t kExactFloatPixels = 65793;

void SumRow8u32s(const uint8_t* s, const int32_t* a, int32_t* o, int64_t n, int32_t f) {
  o[0] = f;
  SumRowExact<false, int32_t>(s, a, o, n);
}
void SqrRow8u32s(const uint8_t* s, const int32_t* a, int32_t* o, int64_t n, int32_t f) {
  o[0] = f;
  SumRowExact<true, int32_t>(s, a, o, n);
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
  if (n > kExactFloatPixels) return SumRowFloat<uint8_t>(s, a, o, n, f);
  o[0] = f;
  SumRowExact<false, float>(s, a, o, n);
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
  const hn::Twice<decltype(di)> di2;
  const hn::Rebind<uint8_t, decltype(di2)> db2;
  const int64_t N = static_cast<int64_t>(hn::Lanes(dd));
  out[0] = prev1[1];
  int64_t c = 1;
  // The outputs of columns x .. x + N - 1 from their pixel terms s.
  const auto put = [&](int64_t x, hn::Vec<decltype(dd)> s) {
    const auto t = hn::Add(hn::Sub(hn::LoadU(dd, prev1 + x - 1), hn::LoadU(dd, prev2 + x)),
                           hn::LoadU(dd, prev1 + x + 1));
    hn::StoreU(hn::Add(t, s), dd, out + x);
  };
  // Two vectors of outputs a step: the pixel terms of both in one vector of
  // 32-bit lanes.
  for (; c + 2 * N <= n; c += 2 * N) {
    const auto a = hn::PromoteTo(di2, hn::LoadU(db2, p + c - 1));
    const auto b = hn::PromoteTo(di2, hn::LoadU(db2, p + c));
    const auto s = hn::Add(hn::Mul(a, a), hn::Mul(b, b));
    put(c, hn::PromoteTo(dd, hn::LowerHalf(di, s)));
    put(c + N, hn::PromoteTo(dd, hn::UpperHalf(di, s)));
  }
  for (; c + N <= n; c += N) {
    const auto a = hn::PromoteTo(di, hn::LoadU(db, p + c - 1));
    const auto b = hn::PromoteTo(di, hn::LoadU(db, p + c));
    put(c, hn::PromoteTo(dd, hn::Add(hn::Mul(a, a), hn::Mul(b, b))));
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

OXV_SIMD_VECTOR_ENTRY(IntegralRowKernels, VectorKernels, kVectorKernels, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::integral
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::integral {

OXV_SIMD_VECTOR_QUERY(IntegralRowKernels, vectorIntegralRowKernels, VectorKernels)

}  // namespace oxv::integral
#endif
