// Mean and standard deviation, 8u and 16u: exact sums across many pixels at
// once, compiled once per target.  Integer sums do not depend on their
// order, so the lanes take pixels in whatever order loads them fastest; the
// last pixels of a row that fill no vector go through the plain row code.
//
//   8u   values: byte sums against zero into 64-bit lanes; squares: pairwise
//        16-bit multiply-adds into 32-bit lanes
//   16u  values: zero-extended into 32-bit lanes; squares: 32 x 32 -> 64-bit
//        products into 64-bit lanes
//
// The 32-bit lanes move into 64-bit lanes every kFlushVectors vectors and at
// every row end, so that no lane can pass 2^32 - 1 in any row; a row's sums
// then go into 128-bit totals.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "statistics/mean_int_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "frame/simd.h"
#include "statistics/mean_kernels_simd.h"
#include "statistics/statistics_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::stats {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using lanes::addWidened;
using lanes::ChannelOfThree;
using lanes::pairSquares;
using lanes::sumOfLanes;

// Per vector a 32-bit lane gains at most 4 * 255^2 (8u squares), 2 * 65535
// (16u values) or 1 (16u count of zero mask bytes, in 16-bit lanes); 16384
// vectors keep every lane exact.
constexpr int64_t kFlushVectors = 16384;

using D8 = lanes::DB32;
using D16 = hn::FixedTag<uint16_t, 16>;
using DI16 = hn::FixedTag<int16_t, 16>;
using D32 = lanes::DU32;
using D64 = lanes::DU64;
using V32 = hn::Vec<D32>;
using V64 = hn::Vec<D64>;

// One row of 8u: values 0 .. vecEnd - 1 (a multiple of 32).
template <Layout L, bool Masked, bool Squares>
HWY_INLINE void row8u(const uint8_t* row, const uint8_t* m, int64_t vecEnd,
                      const ChannelOfThree<uint8_t>& channel, uint64_t& s, uint64_t& q,
                      int64_t& n) {
  const D8 d8;
  const DI16 di16;
  const auto zero8 = hn::Zero(d8);
  V64 s64 = hn::Zero(D64()), q64 = hn::Zero(D64()), zeros64 = hn::Zero(D64());
  for (int64_t x = 0; x < vecEnd;) {
    const int64_t end = std::min(vecEnd, x + kFlushVectors * 32);
    V32 q32 = hn::Zero(D32());
    for (; x < end; x += 32) {
      auto v = L == Layout::C1 ? hn::LoadU(d8, row + x) : channel.load(row + 3 * x);
      if constexpr (Masked) {
        const auto unselected = hn::Eq(hn::LoadU(d8, m + x), zero8);
        v = hn::IfThenZeroElse(unselected, v);
        zeros64 = hn::Add(zeros64, hn::SumsOf8(hn::VecFromMask(d8, unselected)));  // 255 each
      }
      s64 = hn::Add(s64, hn::SumsOf8(v));
      if constexpr (Squares) {
        q32 = hn::Add(q32, pairSquares(hn::BitCast(di16, hn::InterleaveLower(v, zero8))));
        q32 = hn::Add(q32, pairSquares(hn::BitCast(di16, hn::InterleaveUpper(d8, v, zero8))));
      }
    }
    if constexpr (Squares) q64 = addWidened(q64, q32);
  }
  s += sumOfLanes(s64);
  if constexpr (Squares) q += sumOfLanes(q64);
  n += Masked ? vecEnd - static_cast<int64_t>(sumOfLanes(zeros64) / 255) : vecEnd;
}

// One row of 16u: values 0 .. vecEnd - 1 (a multiple of 16).
template <Layout L, bool Masked, bool Squares>
HWY_INLINE void row16u(const uint16_t* row, const uint8_t* m, int64_t vecEnd,
                       const ChannelOfThree<uint16_t>& channel, uint64_t& s, uint64_t& q,
                       int64_t& n) {
  const D16 d16;
  const D32 d32;
  const D64 d64;
  const auto zero16 = hn::Zero(d16);
  V64 s64 = hn::Zero(d64), q64 = hn::Zero(d64), zeros64 = hn::Zero(d64);
  for (int64_t x = 0; x < vecEnd;) {
    const int64_t end = std::min(vecEnd, x + kFlushVectors * 16);
    V32 s32 = hn::Zero(d32);
    auto zeros16 = hn::Zero(d16);
    for (; x < end; x += 16) {
      auto v = L == Layout::C1 ? hn::LoadU(d16, row + x) : channel.load(row + 3 * x);
      if constexpr (Masked) {
        const auto unselected =
            hn::Eq(hn::PromoteTo(d16, hn::LoadU(lanes::DB16(), m + x)), zero16);
        v = hn::IfThenZeroElse(unselected, v);
        zeros16 = hn::Sub(zeros16, hn::VecFromMask(d16, unselected));  // +1 each
      }
      const V32 lo = hn::BitCast(d32, hn::InterleaveLower(v, zero16));
      const V32 hi = hn::BitCast(d32, hn::InterleaveUpper(d16, v, zero16));
      s32 = hn::Add(s32, hn::Add(lo, hi));
      if constexpr (Squares) {
        const V32 loOdd = hn::BitCast(d32, hn::ShiftRight<32>(hn::BitCast(d64, lo)));
        const V32 hiOdd = hn::BitCast(d32, hn::ShiftRight<32>(hn::BitCast(d64, hi)));
        q64 = hn::Add(q64, hn::Add(hn::MulEven(lo, lo), hn::MulEven(loOdd, loOdd)));
        q64 = hn::Add(q64, hn::Add(hn::MulEven(hi, hi), hn::MulEven(hiOdd, hiOdd)));
      }
    }
    s64 = addWidened(s64, s32);
    if constexpr (Masked) {
      const V32 z32 = hn::Add(hn::BitCast(d32, hn::InterleaveLower(zeros16, zero16)),
                              hn::BitCast(d32, hn::InterleaveUpper(d16, zeros16, zero16)));
      zeros64 = addWidened(zeros64, z32);
    }
  }
  s += sumOfLanes(s64);
  if constexpr (Squares) q += sumOfLanes(q64);
  n += Masked ? vecEnd - static_cast<int64_t>(sumOfLanes(zeros64)) : vecEnd;
}

template <typename T, Layout L, bool Masked, bool Squares>
IntegerTotals integerTotals(const Region& r) {
  constexpr int64_t kPixels = ChannelOfThree<T>::kPixels;
  const int64_t w = r.width;
  const int64_t vecEnd = w - w % kPixels;
  const ChannelOfThree<T> channel(r.channel);
  IntegerTotals t;
  for (int64_t y = 0; y < r.height; ++y) {
    const T* row = r.row<T>(y);
    const uint8_t* m = Masked ? r.maskRow(y) : nullptr;
    uint64_t s = 0, q = 0;
    int64_t n = 0;
    if (vecEnd > 0) {
      if constexpr (sizeof(T) == 1) {
        row8u<L, Masked, Squares>(row, m, vecEnd, channel, s, q, n);
      } else {
        row16u<L, Masked, Squares>(row, m, vecEnd, channel, s, q, n);
      }
    }
    plain::integerRow<T, L, Masked, Squares>(row, m, vecEnd, w, r.channel, s, q, n);
    t.sum += s;
    t.squares += q;
    t.count += n;
  }
  return t;
}

#define OXV_INTEGER_FORMS(T, Squares)                                                   \
  {                                                                                     \
    integerTotals<T, Layout::C1, false, Squares>, integerTotals<T, Layout::C1, true, Squares>, \
        integerTotals<T, Layout::C3C, false, Squares>,                                  \
        integerTotals<T, Layout::C3C, true, Squares>                                    \
  }

const IntegerVectorKernels kTable = {
    {OXV_INTEGER_FORMS(uint8_t, false), OXV_INTEGER_FORMS(uint16_t, false)},
    {OXV_INTEGER_FORMS(uint8_t, true), OXV_INTEGER_FORMS(uint16_t, true)},
};
#undef OXV_INTEGER_FORMS

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// Only targets whose vectors this file was written for serve.
OXV_SIMD_VECTOR_ENTRY(IntegerVectorKernels, IntegerVectorTable, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::stats
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::stats {

OXV_SIMD_VECTOR_QUERY(IntegerVectorKernels, integerVectorKernels, IntegerVectorTable)

}  // namespace oxv::stats
#endif
