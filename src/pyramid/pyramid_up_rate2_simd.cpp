// Pyramids, layer up: the line kernels of the fixed-weight doubling, compiled
// once per target.  Each lane does the arithmetic of the plain formulas
// (pyramid_up_rate2.h) in their order; the first and last pixels of a line,
// and those a whole vector does not cover, go through the plain formulas.
// 8u lines run in 16-bit lanes (every sum stays below 2^15) and store an
// even and an odd pixel as one 16-bit lane.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further target, so the path must
// keep naming this very file. Whatever must exist only once belongs under HWY_ONCE at the end.
#define HWY_TARGET_INCLUDE "pyramid/pyramid_up_rate2_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "frame/simd.h"
#include "pyramid/pyramid_up_rate2.h"
#include "pyramid/pyramid_up_rate2_lines.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::pyramid {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"

#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using D16 = hn::ScalableTag<uint16_t>;
using D8 = hn::Rebind<uint8_t, D16>;  // as many bytes as 16-bit lanes
using DF = hn::ScalableTag<float>;

// Zero-extends one byte per 16-bit lane, so a call reads N bytes, half a vector.
HWY_INLINE hn::Vec<D16> LoadBytes(const uint8_t* p) { return hn::PromoteTo(D16(), hn::LoadU(D8(), p)); }

// Stores even pixels in the low and odd ones in the high bytes of 16-bit lanes.
HWY_INLINE void StorePairs(hn::Vec<D16> even, hn::Vec<D16> odd, uint8_t* dst) {
  const D16 d16;
  const hn::Repartition<uint8_t, D16> dBytes;
  // The Or needs both values to be at most 255, or an even pixel would spill into its odd
  // neighbour. Pixels 10 and 20 become the lane 0x140A, stored low byte first as 10, 20.
  hn::StoreU(hn::BitCast(dBytes, hn::Or(even, hn::ShiftLeft<8>(odd))), dBytes, dst);
}

// Fused and unfused sums can differ in the last bit, so kFused must match the flag given to the
// plain formulas that finish the same line.
template <bool kFused>
HWY_INLINE hn::Vec<DF> SixPlus(hn::Vec<DF> a, hn::Vec<DF> b) {
  const DF df;
  if constexpr (kFused) return hn::MulAdd(hn::Set(df, 6.0f), a, b);
  return hn::Add(hn::Mul(hn::Set(df, 6.0f), a), b);
}

void Double8u(const uint8_t* s, int64_t n, uint8_t* out, int64_t dstW) {
  const D16 d16;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d16));
  auto load = [s](int64_t i) { return s[i]; };
  auto store = [out, dstW](int64_t j, uint8_t v) {
    if (j < dstW) out[j] = v;
  };
  // Sample 0 has no left neighbour to load, so the plain code substitutes s[1]. For n = 0 the
  // range is empty.
  rate2::double8u(n, load, store, 0, n > 0 ? 1 : 0);
  int64_t i = 1;
  const auto six = hn::Set(d16, 6), k8 = hn::Set(d16, 8), k32 = hn::Set(d16, 32);
  // `next` reads up to s[i + N], hence the n - 1, and the store fills out[2i .. 2i + 2N - 1],
  // hence the dstW test. With N = 16, n = 40 and dstW = 80, vectors start at 1 and 17 and the
  // plain code takes samples 33 to 39.
  for (; i + N <= n - 1 && 2 * (i + N) <= dstW; i += N) {
    const auto prev = LoadBytes(s + i - 1), cur = LoadBytes(s + i), next = LoadBytes(s + i + 1);
    // The largest sum is 8 * 255 * 8 + 32 = 16352, which shifts down to exactly 255.
    const auto even = hn::ShiftRight<6>(
        hn::Add(hn::Mul(hn::Add(hn::Add(prev, hn::Mul(six, cur)), next), k8), k32));
    const auto odd = hn::ShiftRight<6>(hn::Add(hn::Mul(hn::Add(cur, next), k32), k32));
    StorePairs(even, odd, out + 2 * i);
  }
  if (i < n) rate2::double8u(n, load, store, i, n);
}

template <bool kFused>
void Double32f(const float* s, int64_t n, float* out, int64_t dstW) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  auto load = [s](int64_t i) { return s[i]; };
  auto store = [out, dstW](int64_t j, float v) {
    if (j < dstW) out[j] = v;
  };
  // The first even output has its own formula, 6 s[0] + 2 s[1], so it cannot share the loop.
  rate2::double32f<kFused>(n, load, store, 0, n > 0 ? 1 : 0);
  int64_t i = 1;
  const auto eighth = hn::Set(df, 0.125f), half = hn::Set(df, 0.5f);
  for (; i + N <= n - 1 && 2 * (i + N) <= dstW; i += N) {
    const auto prev = hn::LoadU(df, s + i - 1), cur = hn::LoadU(df, s + i);
    const auto next = hn::LoadU(df, s + i + 1);
    // Keep this grouping: adding prev + next first could round differently from the plain pixels.
    const auto even = hn::Mul(hn::Add(SixPlus<kFused>(cur, prev), next), eighth);
    const auto odd = hn::Mul(half, hn::Add(cur, next));
    hn::StoreInterleaved2(even, odd, df, out + 2 * i);
  }
  if (i < n) rate2::double32f<kFused>(n, load, store, i, n);
}

void VerticalSums8u(const uint8_t* up, const uint8_t* cur, const uint8_t* down, int64_t w,
                    uint16_t* E, uint16_t* O) {
  const D16 d16;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d16));
  const auto six = hn::Set(d16, 6);
  int64_t x = 0;
  for (; x + N <= w; x += N) {
    const auto u = LoadBytes(up + x), c = LoadBytes(cur + x), d = LoadBytes(down + x);
    // Column x lands at index x + 1. Slots 0 and w + 1 stay unwritten here; padSums8u has to fill
    // them before Horizontal8u reads the row.
    hn::StoreU(hn::Add(hn::Add(u, hn::Mul(six, c)), d), d16, E + x + 1);
    hn::StoreU(hn::ShiftLeft<2>(hn::Add(c, d)), d16, O + x + 1);
  }
  rate2::verticalSums8u(up, cur, down, w, E, O, x);
}

void Horizontal8u(const uint16_t* T, int64_t dstW, uint8_t* dst) {
  const D16 d16;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d16));
  const auto six = hn::Set(d16, 6), k32 = hn::Set(d16, 32);
  int64_t x = 0;
  // The loads reach T[x + N + 1], which stays within the w + 2 padded sums as long as dstW is at
  // most 2w.
  for (; 2 * (x + N) <= dstW; x += N) {
    const auto a = hn::LoadU(d16, T + x), b = hn::LoadU(d16, T + x + 1);
    const auto c = hn::LoadU(d16, T + x + 2);
    const auto even = hn::ShiftRight<6>(hn::Add(hn::Add(hn::Add(a, hn::Mul(six, b)), c), k32));
    const auto odd = hn::ShiftRight<6>(hn::Add(hn::ShiftLeft<2>(hn::Add(b, c)), k32));
    StorePairs(even, odd, dst + 2 * x);
  }
  rate2::horizontal8u(T, dstW, dst, x);
}

template <bool kFused>
void FilterRow32f(const float* s, int64_t w, float* F) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  // Needs w >= 2, since the mirrored ends read s[1] and s[w - 2].
  rate2::filterRow32f<kFused>(s, w, F, 0, 1);
  const auto four = hn::Set(df, 4.0f);
  int64_t x = 1;
  for (; x + N <= w - 1; x += N) {
    const auto prev = hn::LoadU(df, s + x - 1), cur = hn::LoadU(df, s + x);
    const auto next = hn::LoadU(df, s + x + 1);
    hn::StoreU(hn::Add(SixPlus<kFused>(cur, prev), next), df, F + x);
    // Odd-column values go to the second half of F, w floats after the even ones.
    hn::StoreU(hn::Mul(four, hn::Add(cur, next)), df, F + w + x);
  }
  rate2::filterRow32f<kFused>(s, w, F, x, w);
}

template <bool kFused>
void Column32f(const float* A, const float* B, const float* D, int64_t w, bool odd,
               int64_t dstW, float* dst) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  // The odd scale is 4/64: the weight 4 of both rows is folded into it.
  const auto scale = hn::Set(df, odd ? 0.0625f : 0.015625f);
  int64_t x = 0;
  // `odd` means the destination row, not the column; for odd rows the row above is never read.
  auto pixel = [&](const float* a, const float* b, const float* d) {
    if (odd) return hn::Mul(scale, hn::Add(hn::LoadU(df, b), hn::LoadU(df, d)));
    return hn::Mul(hn::Add(SixPlus<kFused>(hn::LoadU(df, b), hn::LoadU(df, a)), hn::LoadU(df, d)),
                   scale);
  };
  for (; 2 * (x + N) <= dstW; x += N) {
    const auto even = pixel(A + x, B + x, D + x);
    const auto oddPixel = pixel(A + w + x, B + w + x, D + w + x);
    hn::StoreInterleaved2(even, oddPixel, df, dst + 2 * x);
  }
  rate2::column32f<kFused>(A, B, D, w, odd, dstW, dst, x);
}

// Initialised by position, so the order must follow the Rate2Lines members. Plain and fused
// entries share a signature, and swapping them would still compile.
const Rate2Lines kVectorLines = {
    Double8u,           Double32f<false>,    Double32f<true>,
    VerticalSums8u,     Horizontal8u,        FilterRow32f<false>,
    FilterRow32f<true>, Column32f<false>,    Column32f<true>,
};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// Stands outside the FMA guard, so it is also expanded for targets where kVectorLines is not
// declared.
OXV_SIMD_VECTOR_ENTRY(Rate2Lines, VectorRate2Lines, kVectorLines, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::pyramid
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::pyramid {

OXV_SIMD_VECTOR_QUERY(Rate2Lines, vectorRate2Lines, VectorRate2Lines)

}  // namespace oxv::pyramid
#endif  // HWY_ONCE
