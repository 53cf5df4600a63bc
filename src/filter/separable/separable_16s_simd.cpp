// Separable filter, one-channel 16s rows by pairwise integer products
// (separable_16s.h), compiled per target and chosen at run time.
//
// A block is 2L outputs (L int32 lanes): lane j of the even sums holds output
// 2j, lane j of the odd sums output 2j + 1.  A 32-bit load at pixel e + k
// gives lane j the pair (p[e + k + 2j], p[e + k + 2j + 1]), the taps k and
// k + 1 of output 2j; the load at e + k + 1 gives those of output 2j + 1.  A
// lone last tap (odd kw) takes one load, with the pair (c, 0) for the even
// sums and (0, c) for the odd ones.  A block reads the pixels of its outputs'
// windows and no others: p[e ... e + 2L + kw - 2].
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/separable/separable_16s_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

#include "filter/separable/separable_16s.h"
#include "frame/check.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::separable {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if OXV_SIMD_FMA_TARGET

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using DS = hn::Repartition<int16_t, DI>;

// Outputs per block.
HWY_INLINE int64_t BlockOutputs() { return 2 * static_cast<int64_t>(hn::Lanes(DI())); }

HWY_INLINE hn::Vec<DS> PairsAt(const int16_t* p) {
  const DI di;
  return hn::BitCast(DS(), hn::LoadU(di, reinterpret_cast<const int32_t*>(p)));
}

// U blocks of outputs out[0 ... U * 2L - 1] from p.  pairs[i] packs
// (c_2i, c_2i+1) for i < kw / 2, then (c, 0) and (0, c) of a lone last tap.
template <int U>
HWY_INLINE void PairBlocks(const int16_t* HWY_RESTRICT p, const int32_t* pairs, int32_t kw,
                           hn::Vec<DF> r, float* HWY_RESTRICT out) {
  const DF df;
  const DI di;
  const DS ds;
  const int64_t B = BlockOutputs();
  hn::Vec<DI> even[U], odd[U], even1[U], odd1[U];
  for (int u = 0; u < U; ++u) even[u] = odd[u] = even1[u] = odd1[u] = hn::Zero(di);
  const int32_t paired = kw & ~1;
  for (int32_t k = 0; k < paired; k += 2) {
    const auto c = hn::BitCast(ds, hn::Set(di, pairs[k / 2]));
    for (int u = 0; u < U; ++u) {
      even[u] = hn::ReorderWidenMulAccumulate(di, PairsAt(p + u * B + k), c, even[u], even1[u]);
      odd[u] = hn::ReorderWidenMulAccumulate(di, PairsAt(p + u * B + k + 1), c, odd[u], odd1[u]);
    }
  }
  if (kw & 1) {
    const auto low = hn::BitCast(ds, hn::Set(di, pairs[paired / 2]));
    const auto high = hn::BitCast(ds, hn::Set(di, pairs[paired / 2 + 1]));
    for (int u = 0; u < U; ++u) {
      const auto q = PairsAt(p + u * B + paired);
      even[u] = hn::ReorderWidenMulAccumulate(di, q, low, even[u], even1[u]);
      odd[u] = hn::ReorderWidenMulAccumulate(di, q, high, odd[u], odd1[u]);
    }
  }
  for (int u = 0; u < U; ++u) {
    const auto e = hn::ConvertTo(df, hn::RearrangeToOddPlusEven(even[u], even1[u]));
    const auto o = hn::ConvertTo(df, hn::RearrangeToOddPlusEven(odd[u], odd1[u]));
    hn::StoreInterleaved2(hn::Mul(e, r), hn::Mul(o, r), df, out + u * B);
  }
}

// out[0 ... n-1] from p[0 ... n + kw - 2], n >= 2L: whole blocks, then one
// block ending at the last output (it repeats some outputs with the same
// values).  The pair steps request the same span of `ahead` (nullptr: none).
void PairStream(const int16_t* p, int64_t n, const int32_t* pairs, int32_t kw, hn::Vec<DF> r,
                float* out, const int16_t* ahead = nullptr) {
  const int64_t B = BlockOutputs();
  int64_t e = 0;
  for (; e + 2 * B <= n; e += 2 * B) {
    if (ahead != nullptr)
      for (int64_t i = 0; i < 2 * B; i += 32) __builtin_prefetch(ahead + e + i);
    PairBlocks<2>(p + e, pairs, kw, r, out + e);
  }
  for (; e + B <= n; e += B) PairBlocks<1>(p + e, pairs, kw, r, out + e);
  if (e < n) PairBlocks<1>(p + n - B, pairs, kw, r, out + n - B);
}

// The same from pixels in the scratch (buf, room for 2L + kw - 1 of them,
// 2L <= 32), any n >= 1: fewer outputs than a block get zero pixels behind
// their windows and a block of their own, of which n outputs are kept.
void PairEnd(int16_t* buf, int64_t n, const int32_t* pairs, int32_t kw, hn::Vec<DF> r,
             float* out) {
  const int64_t B = BlockOutputs();
  if (n >= B) return PairStream(buf, n, pairs, kw, r, out);
  const int64_t have = n + kw - 1;
  std::memset(buf + have, 0, static_cast<size_t>(B - n) * sizeof(int16_t));
  alignas(64) float block[2 * HWY_MAX_BYTES / 4];
  PairBlocks<1>(buf, pairs, kw, r, block);
  std::memcpy(out, block, static_cast<size_t>(n) * sizeof(float));
}

// Extended pixels from ... to-1 into out: the image part copied, the rest by
// the side-border rule.
void ExtendedPixels(const int16_t* row, int64_t w, int64_t from, int64_t to, SideReach reach,
                    int32_t borderType, const int16_t* borderValue, int16_t* out) {
  const int64_t inFrom = from > 0 ? from : 0, inTo = to < w ? to : w;
  if (inFrom >= inTo)
    return extendRow<int16_t, 1>(row, w, from, to, reach, borderType, borderValue, out);
  extendRow<int16_t, 1>(row, w, from, inFrom, reach, borderType, borderValue, out);
  std::memcpy(out + (inFrom - from), row + inFrom, static_cast<size_t>(inTo - inFrom) * 2);
  extendRow<int16_t, 1>(row, w, inTo, to, reach, borderType, borderValue, out + (inTo - from));
}

// Outputs from their extended pixels in the scratch (the row ends, and
// rows too short for a block): for kernels of up to kPlainEndTaps taps one
// by one in the plain kernel's int32 sums (the same exact sums; a vector
// block there loads the pixels just stored one by one, and waits for them;
// and it reads no pixel past the n + kw - 1 given), else as PairEnd.
inline constexpr int32_t kPlainEndTaps = 7;
void EndSums(int16_t* buf, int64_t n, const int32_t* pairs, int32_t kw, const RowConstants& rc,
             hn::Vec<DF> r, float* out) {
  if (kw <= kPlainEndTaps) return exactStreamPlain(buf, n, 1, rc, kw, out);
  PairEnd(buf, n, pairs, kw, r, out);
}

void PairRows16s(const int16_t* pSrc, int64_t srcStep, float** ringRows, int64_t w,
                 int64_t rowCount, int32_t kw, int32_t borderType, int16_t borderValue,
                 const RowConstants& rc, int32_t* pairs, int16_t* buf, const int16_t* ahead) {
  pairWeights(rc.coef, kw, pairs);
  const auto r = hn::Set(DF(), rc.reciprocal);
  const SideReach reach = sideReach(kw);
  const int64_t a = reach.left, right = reach.right;
  const int64_t B = BlockOutputs();
  for (int64_t row = 0; row < rowCount; ++row) {
    const int16_t* src = rowAt(pSrc, srcStep, row);
    const int16_t* next = row + 1 < rowCount ? rowAt(pSrc, srcStep, row + 1) : ahead;
    float* out = ringRows[row];
    if (w < kw) {
      ExtendedPixels(src, w, -a, w + right, reach, borderType, &borderValue, buf);
      EndSums(buf, w, pairs, kw, rc, r, out);
      continue;
    }
    if (a > 0) {
      ExtendedPixels(src, w, -a, kw - 1, reach, borderType, &borderValue, buf);
      EndSums(buf, a, pairs, kw, rc, r, out);
    }
    const int64_t n = w - kw + 1;
    if (n >= B) {
      PairStream(src, n, pairs, kw, r, out + a, next);
    } else {
      std::memcpy(buf, src, static_cast<size_t>(w) * 2);
      EndSums(buf, n, pairs, kw, rc, r, out + a);
    }
    if (right > 0) {
      ExtendedPixels(src, w, w - kw + 1, w + right, reach, borderType, &borderValue, buf);
      EndSums(buf, right, pairs, kw, rc, r, out + (w - right));
    }
  }
}

void PairSums16(int16_t* p, int64_t n, const int32_t* pairs, int32_t kw, float reciprocal,
                float* out) {
  PairEnd(p, n, pairs, kw, hn::Set(DF(), reciprocal), out);
}

void Widen8uTo16(const uint8_t* HWY_RESTRICT p, int64_t n, int16_t* HWY_RESTRICT out,
                 const uint8_t* ahead) {
  const DS ds;
  const hn::Rebind<uint8_t, DS> d8;
  const int64_t L = static_cast<int64_t>(hn::Lanes(ds));
  int64_t i = 0;
  for (; i + 4 * L <= n; i += 4 * L) {
    if (ahead != nullptr && i % 64 == 0) __builtin_prefetch(ahead + i);
    for (int u = 0; u < 4; ++u)
      hn::StoreU(hn::BitCast(ds, hn::PromoteTo(hn::RebindToUnsigned<DS>(), hn::LoadU(d8, p + i + u * L))),
                 ds, out + i + u * L);
  }
  for (; i < n; ++i) out[i] = static_cast<int16_t>(p[i]);
}

#else  // not a vector target: never dispatched to

void PairRows16s(const int16_t*, int64_t, float**, int64_t, int64_t, int32_t, int32_t, int16_t,
                 const RowConstants&, int32_t*, int16_t*, const int16_t*) {}
void PairSums16(int16_t*, int64_t, const int32_t*, int32_t, float, float*) {}
void Widen8uTo16(const uint8_t*, int64_t, int16_t*, const uint8_t*) {}

#endif

}  // namespace HWY_NAMESPACE
}  // namespace oxv::separable
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::separable {

HWY_EXPORT(PairRows16s);
HWY_EXPORT(PairSums16);
HWY_EXPORT(Widen8uTo16);

void pairSums16(int16_t* p, int64_t n, const int32_t* pairs, int32_t kw, float reciprocal,
                float* out) {
  HWY_DYNAMIC_DISPATCH(PairSums16)(p, n, pairs, kw, reciprocal, out);
}
void widen8uTo16(const uint8_t* p, int64_t n, int16_t* out, const uint8_t* ahead) {
  HWY_DYNAMIC_DISPATCH(Widen8uTo16)(p, n, out, ahead);
}

void pairRows16s(const int16_t* pSrc, int64_t srcStep, float** ringRows, int64_t w,
                 int64_t rowCount, int32_t kw, int32_t borderType, int16_t borderValue,
                 const RowConstants& rc, int32_t* pairs, int16_t* pixels, const int16_t* ahead) {
  HWY_DYNAMIC_DISPATCH(PairRows16s)(pSrc, srcStep, ringRows, w, rowCount, kw, borderType,
                                    borderValue, rc, pairs, pixels, ahead);
}

}  // namespace oxv::separable
#endif  // HWY_ONCE
