// Image statistics: vector helpers of the statistics kernels, compiled once
// per target by each kernel file that includes it after hwy/highway.h (the
// usual per-target include guard).  Only the fused targets (AVX2, AVX-512)
// use them; all vectors are 256 bits wide on both.
//
//   GroupLanes<L>     a 32f group of eight pixels in lane order (lane k holds
//                     pixel g + laneOf<L>(k)) and its lanes with a zero mask byte
//   ChannelOfThree<T> one channel of 32 bytes' worth of three-element 8u or
//                     16u pixels, in pixel order, from 96 bytes
//   loadFirst         the first n < 8 floats of a row end, the rest +0
//   gather            four double lanes += eight partial sums (DoubleLanes::add)
//   lanesTotal        their total (DoubleLanes::total)
//   sumOfLanes        the sum of four 64-bit lanes (eight 32-bit lanes)
//   addWidened        eight u32 lanes widened and added into four u64 lanes
//   pairSquares       sums of pairs of squares of 16-bit values, as u32
#if defined(OXV_STATISTICS_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_STATISTICS_LANES_INL_H_
#undef OXV_STATISTICS_LANES_INL_H_
#else
#define OXV_STATISTICS_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>
#include <cstring>

#include "frame/simd.h"
#include "statistics/statistics.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::stats {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace lanes {

namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::FixedTag<float, 8>;
using DD = hn::FixedTag<double, 4>;
using DI = hn::FixedTag<int32_t, 8>;
using DU32 = hn::FixedTag<uint32_t, 8>;
using DU64 = hn::FixedTag<uint64_t, 4>;
using DB8 = hn::FixedTag<uint8_t, 8>;
using DB16 = hn::FixedTag<uint8_t, 16>;
using DB32 = hn::FixedTag<uint8_t, 32>;
using VF = hn::Vec<DF>;
using VD = hn::Vec<DD>;
using MF = hn::Mask<DF>;

// ---- 32f groups ----------------------------------------------------------------------------
template <Layout L>
class GroupLanes {
 public:
  explicit GroupLanes(int32_t channel) {
    if constexpr (L == Layout::C3C) {
      // Lane j of the blend takes lane j of the vector (of three) holding
      // element 3 * laneOf(k) + channel, k = (j - channel) mod 8; rotating
      // by `channel` lanes then puts it in lane k.
      alignas(32) int32_t from[kGroupLanes];
      alignas(32) int32_t rotate[kGroupLanes];
      alignas(16) uint8_t order[16] = {};
      for (int j = 0; j < kGroupLanes; ++j) {
        const int k = (j - channel + kGroupLanes) % kGroupLanes;
        from[j] = (3 * laneOf<L>(k) + channel) / kGroupLanes;
        rotate[j] = (j + channel) % kGroupLanes;
        order[j] = static_cast<uint8_t>(laneOf<L>(j));
      }
      const DI di;
      fromA_ = hn::RebindMask(DF(), hn::Eq(hn::Load(di, from), hn::Zero(di)));
      fromB_ = hn::RebindMask(DF(), hn::Eq(hn::Load(di, from), hn::Set(di, 1)));
      rotate_ = hn::SetTableIndices(DF(), rotate);
      order_ = hn::Load(DB8(), order);
    } else {
      (void)channel;
    }
  }

  // Lane k: value of pixel g + laneOf<L>(k) of the row.
  HWY_INLINE VF values(const float* row, int64_t g) const {
    const DF df;
    if constexpr (L == Layout::C1) {
      return hn::LoadU(df, row + g);
    } else {
      const float* p = row + 3 * g;
      const VF a = hn::LoadU(df, p), b = hn::LoadU(df, p + 8), c = hn::LoadU(df, p + 16);
      return hn::TableLookupLanes(hn::IfThenElse(fromA_, a, hn::IfThenElse(fromB_, b, c)), rotate_);
    }
  }

  // Lane k: whether the mask byte of pixel g + laneOf<L>(k) is zero.
  HWY_INLINE MF unselected(const uint8_t* m, int64_t g) const {
    auto bytes = hn::LoadU(DB8(), m + g);
    if constexpr (L == Layout::C3C) bytes = hn::TableLookupBytes(bytes, order_);
    const DU32 du;
    return hn::RebindMask(DF(), hn::Eq(hn::PromoteTo(du, bytes), hn::Zero(du)));
  }

 private:
  MF fromA_, fromB_;
  decltype(hn::SetTableIndices(DF(), static_cast<const int32_t*>(nullptr))) rotate_;
  hn::Vec<DB8> order_;
};

// The first n (0 .. 7) floats at p, the other lanes +0.
HWY_INLINE VF loadFirst(const float* p, int64_t n) {
  alignas(32) float buf[kGroupLanes] = {};
  std::memcpy(buf, p, static_cast<size_t>(n) * sizeof(float));
  return hn::Load(DF(), buf);
}

// d = (d + widened upper half of s) + widened lower half of s.
HWY_INLINE VD gather(VD d, VF s) {
  const DD dd;
  const hn::Half<DF> dh;
  return hn::Add(hn::Add(d, hn::PromoteTo(dd, hn::UpperHalf(dh, s))),
                 hn::PromoteTo(dd, hn::LowerHalf(dh, s)));
}

HWY_INLINE double lanesTotal(VD d) {
  DoubleLanes lanes;
  hn::StoreU(d, DD(), lanes.v);
  return lanes.total();
}

HWY_INLINE uint64_t sumOfLanes(hn::Vec<DU64> v) {
  alignas(32) uint64_t a[4];
  hn::Store(v, DU64(), a);
  return (a[0] + a[1]) + (a[2] + a[3]);
}

HWY_INLINE int64_t sumOfLanes(hn::Vec<DI> v) {
  alignas(32) int32_t a[8];
  hn::Store(v, DI(), a);
  int64_t total = 0;
  for (int32_t x : a) total += x;
  return total;
}

// u32 lanes widened and added into u64 lanes.
HWY_INLINE hn::Vec<DU64> addWidened(hn::Vec<DU64> acc, hn::Vec<DU32> v) {
  const DU32 d32;
  const DU64 d64;
  const auto zero = hn::Zero(d32);
  acc = hn::Add(acc, hn::BitCast(d64, hn::InterleaveLower(v, zero)));
  return hn::Add(acc, hn::BitCast(d64, hn::InterleaveUpper(d32, v, zero)));
}

// Sums of pairs of squares of 16-bit values below 2^15, as u32.
HWY_INLINE hn::Vec<DU32> pairSquares(hn::Vec<hn::FixedTag<int16_t, 16>> v) {
  const DI di32;
  hn::Vec<DI> unused = hn::Zero(di32);
  return hn::BitCast(DU32(), hn::ReorderWidenMulAccumulate(di32, v, v, hn::Zero(di32), unused));
}

// ---- one channel of three, 8u and 16u --------------------------------------------------------
// 96 bytes hold 32 8u or 16 16u pixels of three elements.  Each 128-bit half
// of the three vectors below holds 16 bytes of one 48-byte half of them; a
// byte shuffle per vector picks the channel's bytes into place.
template <typename T>
class ChannelOfThree {
 public:
  static constexpr int kPixels = 32 / static_cast<int>(sizeof(T));
  using D = hn::FixedTag<T, kPixels>;

  explicit ChannelOfThree(int32_t channel) {
    constexpr int e = sizeof(T);
    for (int j = 0; j < 3; ++j) {
      alignas(32) uint8_t idx[32];
      for (int o = 0; o < 16; ++o) {
        const int src = 3 * e * (o / e) + e * channel + o % e - 16 * j;
        idx[o] = idx[o + 16] = (src >= 0 && src < 16) ? static_cast<uint8_t>(src) : 0x80;
      }
      pick_[j] = hn::Load(DB32(), idx);
    }
  }

  // The channel of kPixels consecutive pixels starting at p.
  HWY_INLINE hn::Vec<D> load(const T* p) const {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
    const DB16 d16;
    const DB32 d32;
    const auto v0 = hn::Combine(d32, hn::LoadU(d16, b + 48), hn::LoadU(d16, b));
    const auto v1 = hn::Combine(d32, hn::LoadU(d16, b + 64), hn::LoadU(d16, b + 16));
    const auto v2 = hn::Combine(d32, hn::LoadU(d16, b + 80), hn::LoadU(d16, b + 32));
    const auto out = hn::Or(hn::Or(hn::TableLookupBytesOr0(v0, pick_[0]),
                                   hn::TableLookupBytesOr0(v1, pick_[1])),
                            hn::TableLookupBytesOr0(v2, pick_[2]));
    return hn::BitCast(D(), out);
  }

 private:
  hn::Vec<DB32> pick_[3];
};

}  // namespace lanes
#endif  // OXV_SIMD_FMA_TARGET
}  // namespace HWY_NAMESPACE
}  // namespace oxv::stats
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
