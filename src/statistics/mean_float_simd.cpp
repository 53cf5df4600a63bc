// Mean and standard deviation, 32f: the sums of mean_kernels.h across eight
// lanes at once, compiled once per target.  One vector of eight floats holds
// the eight partial sums, whatever the target's widest vector, so every lane
// sees exactly the additions of its plain partial sum; the per-row scalars
// at the ends of rows are the plain code itself.
//
// The partial sums of the first and second pass last one row, so several
// rows are summed side by side (their additions are independent) and then
// gathered into the double lanes in row order.  The masked mean's partial
// sums span the whole call and run in one chain.
//
// The unmasked one-channel form loads a row's last w mod 8 values into a
// vector padded with +0, so a padded lane adds +0 where the plain kernel adds
// nothing.  That turns a partial sum of -0 into +0 (except rounding toward
// -inf, where -0 + +0 stays -0) and changes nothing else, and no result can
// tell: the double lanes start at +0, and in those modes a sum is -0 only
// when both of its operands are.  The second pass zeroes the padded lanes'
// deviations.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "statistics/mean_float_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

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
using lanes::DD;
using lanes::DF;
using lanes::DI;
using lanes::gather;
using lanes::GroupLanes;
using lanes::lanesTotal;
using lanes::loadFirst;
using lanes::MF;
using lanes::sumOfLanes;
using lanes::VD;
using lanes::VF;
using VI = hn::Vec<DI>;

// Rows summed side by side.
template <Layout L>
inline constexpr int kRowsAtOnce = L == Layout::C1 ? 4 : 2;

// ---- masked mean -------------------------------------------------------------------------------
template <Layout L>
SumCount maskedSum(const Region& r) {
  const DF df;
  const DI di;
  const GroupLanes<L> group(r.channel);
  const int64_t w = r.width;
  const int64_t blockEnd = w - w % kGroupLanes;
  VF s = hn::Zero(df);
  VD d = hn::Zero(DD());
  double tail = 0.0;
  int64_t counter = 0, count = 0;
  for (int64_t y = 0; y < r.height; ++y) {
    const float* row = r.row<float>(y);
    const uint8_t* m = r.maskRow(y);
    VI zeros = hn::Zero(di);
    auto add = [&](int64_t g) HWY_ATTR {
      const MF unselected = group.unselected(m, g);
      s = hn::Add(s, hn::IfThenZeroElse(unselected, group.values(row, g)));
      zeros = hn::Sub(zeros, hn::BitCast(di, hn::VecFromMask(df, unselected)));
    };
    if (w >= 16) {
      int64_t g = 0;
      for (; g + 16 <= w; g += 16) {
        add(g);
        add(g + 8);
        if (counter >= plain::kMoveAtCount) {
          d = gather(d, s);
          s = hn::Zero(df);
          counter = 0;
        }
        counter += 2;
      }
      if (g + 8 <= w) {
        add(g);
        counter += 1;
      }
    } else if (w >= 8) {
      add(0);
    }
    count += blockEnd - sumOfLanes(zeros);
    tail += static_cast<double>(plain::tailSum<L, true>(row, m, blockEnd, w, r.channel, count));
  }
  d = gather(d, s);
  return {w >= kGroupLanes ? lanesTotal(d) + tail : tail, count};
}

// ---- first pass ------------------------------------------------------------------------------
struct FirstPassTotals {
  VD d, e;
  double t1 = 0.0, t2 = 0.0;
  int64_t count = 0;
};

// Rows y0 .. y0 + R - 1.
template <Layout L, bool Masked, int R>
HWY_INLINE void firstPassRows(const Region& r, const GroupLanes<L>& group, int64_t y0,
                              FirstPassTotals& t) {
  const DF df;
  const DI di;
  const int64_t w = r.width;
  const int64_t blockEnd = w - w % kGroupLanes;
  const float* rows[R];
  const uint8_t* masks[R];
  VF s[R], q[R];
  VI zeros[R];
  for (int i = 0; i < R; ++i) {
    rows[i] = r.row<float>(y0 + i);
    masks[i] = Masked ? r.maskRow(y0 + i) : nullptr;
    s[i] = hn::Zero(df);
    q[i] = hn::Zero(df);
    zeros[i] = hn::Zero(di);
  }
  for (int64_t g = 0; g < blockEnd; g += kGroupLanes) {
    for (int i = 0; i < R; ++i) {
      VF v = group.values(rows[i], g);
      if constexpr (Masked) {
        const MF unselected = group.unselected(masks[i], g);
        v = hn::IfThenZeroElse(unselected, v);
        zeros[i] = hn::Sub(zeros[i], hn::BitCast(di, hn::VecFromMask(df, unselected)));
      }
      s[i] = hn::Add(s[i], v);
      q[i] = hn::MulAdd(v, v, q[i]);
    }
  }
  if constexpr (!plain::kHasTail<L, Masked>) {
    if (blockEnd < w) {
      for (int i = 0; i < R; ++i) {
        const VF v = loadFirst(rows[i] + blockEnd, w - blockEnd);
        s[i] = hn::Add(s[i], v);
        q[i] = hn::MulAdd(v, v, q[i]);
      }
    }
    t.count += (w - blockEnd) * R;
  }
  for (int i = 0; i < R; ++i) {
    t.d = gather(t.d, s[i]);
    t.e = gather(t.e, q[i]);
    t.count += blockEnd;
    if constexpr (Masked) t.count -= sumOfLanes(zeros[i]);
    if constexpr (plain::kHasTail<L, Masked>) {
      float tv, tu;
      plain::tailSumSquares<L, Masked>(rows[i], masks[i], blockEnd, w, r.channel, tv, tu, t.count);
      t.t1 += static_cast<double>(tv);
      t.t2 += static_cast<double>(tu);
    }
  }
}

template <Layout L, bool Masked>
SumsOfSquares firstPass(const Region& r) {
  constexpr int R = kRowsAtOnce<L>;
  const GroupLanes<L> group(r.channel);
  FirstPassTotals t;
  t.d = hn::Zero(DD());
  t.e = hn::Zero(DD());
  int64_t y = 0;
  for (; y + R <= r.height; y += R) firstPassRows<L, Masked, R>(r, group, y, t);
  for (; y < r.height; ++y) firstPassRows<L, Masked, 1>(r, group, y, t);
  if constexpr (plain::kHasTail<L, Masked>)
    return {lanesTotal(t.d) + t.t1, lanesTotal(t.e) + t.t2, t.count};
  return {lanesTotal(t.d), lanesTotal(t.e), t.count};
}

// ---- second pass -------------------------------------------------------------------------------
template <Layout L, bool Masked, int R>
HWY_INLINE void secondPassRows(const Region& r, const GroupLanes<L>& group, int64_t y0, float m32,
                               VD& f, double& tail) {
  const DF df;
  const VF mean = hn::Set(df, m32);
  const int64_t w = r.width;
  const int64_t blockEnd = w - w % kGroupLanes;
  const float* rows[R];
  const uint8_t* masks[R];
  VF l[R];
  for (int i = 0; i < R; ++i) {
    rows[i] = r.row<float>(y0 + i);
    masks[i] = Masked ? r.maskRow(y0 + i) : nullptr;
    l[i] = hn::Zero(df);
  }
  for (int64_t g = 0; g < blockEnd; g += kGroupLanes) {
    for (int i = 0; i < R; ++i) {
      VF dev = hn::Sub(group.values(rows[i], g), mean);
      if constexpr (Masked) dev = hn::IfThenZeroElse(group.unselected(masks[i], g), dev);
      l[i] = hn::MulAdd(dev, dev, l[i]);
    }
  }
  if constexpr (!plain::kHasTail<L, Masked>) {
    if (blockEnd < w) {
      const auto present = hn::FirstN(df, static_cast<size_t>(w - blockEnd));
      for (int i = 0; i < R; ++i) {
        const VF dev =
            hn::IfThenElseZero(present, hn::Sub(loadFirst(rows[i] + blockEnd, w - blockEnd), mean));
        l[i] = hn::MulAdd(dev, dev, l[i]);
      }
    }
  }
  for (int i = 0; i < R; ++i) {
    f = gather(f, l[i]);
    if constexpr (plain::kHasTail<L, Masked>)
      tail += static_cast<double>(
          plain::tailDeviations<L, Masked>(rows[i], masks[i], blockEnd, w, r.channel, m32));
  }
}

template <Layout L, bool Masked>
double secondPass(const Region& r, float m32) {
  constexpr int R = kRowsAtOnce<L>;
  const GroupLanes<L> group(r.channel);
  VD f = hn::Zero(DD());
  double tail = 0.0;
  int64_t y = 0;
  for (; y + R <= r.height; y += R) secondPassRows<L, Masked, R>(r, group, y, m32, f, tail);
  for (; y < r.height; ++y) secondPassRows<L, Masked, 1>(r, group, y, m32, f, tail);
  if constexpr (plain::kHasTail<L, Masked>) return lanesTotal(f) + tail;
  return lanesTotal(f);
}

const FloatVectorKernels kTable = {
    {maskedSum<Layout::C1>, maskedSum<Layout::C3C>},
    {firstPass<Layout::C1, false>, firstPass<Layout::C1, true>, firstPass<Layout::C3C, false>,
     firstPass<Layout::C3C, true>},
    {secondPass<Layout::C1, false>, secondPass<Layout::C1, true>, secondPass<Layout::C3C, false>,
     secondPass<Layout::C3C, true>},
};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// Only targets whose MulAdd fuses serve.
OXV_SIMD_VECTOR_ENTRY(FloatVectorKernels, FloatVectorTable, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::stats
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::stats {

OXV_SIMD_VECTOR_QUERY(FloatVectorKernels, floatVectorKernels, FloatVectorTable)

}  // namespace oxv::stats
#endif
