// One-bit row kernel body in vectors, compiled per target and chosen at run
// time: whole destination bytes, the bits of the plain byte loop.
//
// Sixty-four destination pixels from source bit p on are one 64-bit lane:
// with q = p >> 3 and s = p & 7, the lane holding bytes q .. q + 7 shifted
// right by s, ORed with the lane holding bytes q + 1 .. q + 8 shifted left by
// 8 - s (both place every source byte at the same bits; the second brings in
// the top s bits).  For s = 0 the first lane alone is the window, and byte
// q + 8 is not read.  Elements whose flag is neutral (0x00 for dilation,
// 0xFF for erosion) change nothing and are skipped.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph1u_row_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

#include "frame/simd.h"
#include "morphology/morph1u.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph1u::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if OXV_SIMD_FMA_TARGET

template <class D8>
HWY_INLINE hn::Vec<hn::Repartition<uint64_t, D8>> Window(D8 d8, const uint8_t* row, int64_t p) {
  const hn::Repartition<uint64_t, D8> d64;
  const uint8_t* at = row + (p >> 3);
  const int s = static_cast<int>(p & 7);
  const auto lo = hn::BitCast(d64, hn::LoadU(d8, at));
  if (s == 0) return lo;
  const auto hi = hn::BitCast(d64, hn::LoadU(d8, at + 1));
  return hn::Or(hn::ShiftRightSame(lo, s), hn::ShiftLeftSame(hi, 8 - s));
}

// K vectors of destination bytes from source bit sp on.
template <bool kDilate, int K, class D8>
HWY_INLINE void Block(D8 d8, const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst,
                      const uint8_t* flags, int64_t mW, int64_t mH) {
  const hn::Repartition<uint64_t, D8> d64;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d8));
  hn::Vec<decltype(d64)> acc[K];
  for (int k = 0; k < K; ++k) acc[k] = hn::Set(d64, kDilate ? uint64_t{0} : ~uint64_t{0});
  for (int64_t r = 0; r < mH; ++r) {
    const uint8_t* row = src + r * srcStep;
    const uint8_t* f = flags + r * mW;
    for (int64_t c = 0; c < mW; ++c) {
      if (f[c] != (kDilate ? 0xFF : 0x00)) continue;
      for (int k = 0; k < K; ++k) {
        const auto w = Window(d8, row, sp + c + 8 * L * k);
        acc[k] = kDilate ? hn::Or(acc[k], w) : hn::And(acc[k], w);
      }
    }
  }
  for (int k = 0; k < K; ++k) hn::StoreU(hn::BitCast(d8, acc[k]), d8, dst + L * k);
}

template <bool kDilate>
void RowBytes(const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst, int64_t bytes,
              const uint8_t* flags, int64_t mW, int64_t mH) {
  const hn::ScalableTag<uint8_t> d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  int64_t k = 0;
  if (bytes >= L) {
    for (; k + 4 * L <= bytes; k += 4 * L)
      Block<kDilate, 4>(d, src, srcStep, sp + 8 * k, dst + k, flags, mW, mH);
    for (; k + L <= bytes; k += L)
      Block<kDilate, 1>(d, src, srcStep, sp + 8 * k, dst + k, flags, mW, mH);
    // The last vector ends at the last byte; it rewrites bytes of the same value.
    if (k < bytes) Block<kDilate, 1>(d, src, srcStep, sp + 8 * (bytes - L), dst + bytes - L, flags, mW, mH);
    return;
  }
  const hn::CappedTag<uint8_t, 8> d8;
  for (; k + 8 <= bytes; k += 8) Block<kDilate, 1>(d8, src, srcStep, sp + 8 * k, dst + k, flags, mW, mH);
  if (k < bytes && bytes >= 8)
    Block<kDilate, 1>(d8, src, srcStep, sp + 8 * (bytes - 8), dst + bytes - 8, flags, mW, mH);
  else if (k < bytes)
    for (; k < bytes; ++k) {
      uint8_t acc = kDilate ? 0x00 : 0xFF;
      for (int64_t r = 0; r < mH; ++r) {
        const uint8_t* row = src + r * srcStep;
        const uint8_t* f = flags + r * mW;
        for (int64_t c = 0; c < mW; ++c) {
          if (f[c] != (kDilate ? 0xFF : 0x00)) continue;
          const int64_t p = sp + 8 * k + c;
          const int s = static_cast<int>(p & 7);
          const uint8_t* at = row + (p >> 3);
          const uint8_t w = s == 0 ? at[0] : static_cast<uint8_t>((at[0] >> s) | (at[1] << (8 - s)));
          acc = kDilate ? static_cast<uint8_t>(acc | w) : static_cast<uint8_t>(acc & w);
        }
      }
      dst[k] = acc;
    }
}

void RowBytesDilate(const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst, int64_t bytes,
                    const uint8_t* flags, int64_t mW, int64_t mH) {
  RowBytes<true>(src, srcStep, sp, dst, bytes, flags, mW, mH);
}
void RowBytesErode(const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst, int64_t bytes,
                   const uint8_t* flags, int64_t mW, int64_t mH) {
  RowBytes<false>(src, srcStep, sp, dst, bytes, flags, mW, mH);
}

#else  // not a vector target: never dispatched to

void RowBytesDilate(const uint8_t*, int64_t, int64_t, uint8_t*, int64_t, const uint8_t*, int64_t,
                    int64_t) {}
void RowBytesErode(const uint8_t*, int64_t, int64_t, uint8_t*, int64_t, const uint8_t*, int64_t,
                   int64_t) {}

#endif

}  // namespace oxv::morph1u::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph1u {

HWY_EXPORT(RowBytesDilate);
HWY_EXPORT(RowBytesErode);

namespace vec {
void rowBytes(bool dilate, const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst,
              int64_t bytes, const uint8_t* flags, int64_t mW, int64_t mH) {
  (dilate ? HWY_DYNAMIC_DISPATCH(RowBytesDilate) : HWY_DYNAMIC_DISPATCH(RowBytesErode))(
      src, srcStep, sp, dst, bytes, flags, mW, mH);
}
}  // namespace vec

}  // namespace oxv::morph1u
#endif  // HWY_ONCE
