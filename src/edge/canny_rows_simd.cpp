// Canny from given derivatives: the magnitude and suppression rows across
// many columns at once, compiled once per target.  Every lane computes the
// rules of canny_kernels.h with the same operations.  A row of at least one
// vector ends with a vector placed at its last column, which recomputes some
// columns with the same results (no kernel reads what it writes) and pushes
// seeds only for the columns not yet done; shorter rows go through the plain
// kernels.  No column outside the row is read or written.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "edge/canny_rows_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "edge/canny_kernels.h"
#include "edge/canny_lanes-inl.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::edge {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using lanes::coverRow;

using D32 = hn::ScalableTag<int32_t>;
using DF = hn::Rebind<float, D32>;
using D16 = hn::Rebind<int16_t, D32>;
using D8 = hn::Rebind<uint8_t, D32>;

// ---- magnitudes ----------------------------------------------------------------

template <int32_t Norm>
void Magnitude16s(const int16_t* dx, const int16_t* dy, int32_t* out, int32_t low,
                  int64_t count) {
  const D32 d32;
  const D16 d16;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d32));
  if (count < N) return plain::magnitudeRow<int16_t, Norm, CannyPass::kAbove>(dx, dy, out, low, 0, count);
  const auto lowV = hn::Set(d32, low);
  coverRow(count, N, [&](int64_t x, int64_t) {
    auto a = hn::PromoteTo(d32, hn::LoadU(d16, dx + x));
    auto b = hn::PromoteTo(d32, hn::LoadU(d16, dy + x));
    hn::Vec<D32> m;
    if constexpr (Norm == 2) {
      m = hn::Min(hn::Add(hn::Abs(a), hn::Abs(b)), hn::Set(d32, 65535));
    } else {
      a = hn::Max(a, hn::Set(d32, -32767));
      b = hn::Max(b, hn::Set(d32, -32767));
      m = hn::Add(hn::Mul(a, a), hn::Mul(b, b));
    }
    hn::StoreU(hn::IfThenElseZero(hn::Gt(m, lowV), m), d32, out + x);
  });
}

template <int32_t Norm, CannyPass Pass>
void Magnitude32f(const float* dx, const float* dy, float* out, float low, int64_t count) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  if (count < N) return plain::magnitudeRow<float, Norm, Pass>(dx, dy, out, low, 0, count);
  const auto lowV = hn::Set(df, low);
  coverRow(count, N, [&](int64_t x, int64_t) {
    const auto a = hn::LoadU(df, dx + x), b = hn::LoadU(df, dy + x);
    const auto m = Norm == 2 ? hn::Add(hn::Abs(a), hn::Abs(b)) : hn::MulAdd(a, a, hn::Mul(b, b));
    const auto pass = Pass == CannyPass::kAtLeast ? hn::Ge(m, lowV) : hn::Gt(m, lowV);
    hn::StoreU(hn::IfThenElseZero(pass, m), df, out + x);
  });
}

// ---- suppression -----------------------------------------------------------------

// Absolute values as floats and the opposite-sign mask of one block.
HWY_INLINE void loadDerivatives(const int16_t* dx, const int16_t* dy, int64_t x,
                                hn::Vec<DF>& ax, hn::Vec<DF>& ay, hn::Mask<D32>& opposite) {
  const D32 d32;
  const D16 d16;
  const DF df;
  const auto a = hn::PromoteTo(d32, hn::LoadU(d16, dx + x));
  const auto b = hn::PromoteTo(d32, hn::LoadU(d16, dy + x));
  ax = hn::ConvertTo(df, hn::Abs(a));
  ay = hn::ConvertTo(df, hn::Abs(b));
  opposite = hn::Lt(hn::Xor(a, b), hn::Zero(d32));
}
HWY_INLINE void loadDerivatives(const float* dx, const float* dy, int64_t x, hn::Vec<DF>& ax,
                                hn::Vec<DF>& ay, hn::Mask<D32>& opposite) {
  const D32 d32;
  const DF df;
  const auto a = hn::LoadU(df, dx + x), b = hn::LoadU(df, dy + x);
  ax = hn::Abs(a);
  ay = hn::Abs(b);
  opposite = hn::Lt(hn::Xor(hn::BitCast(d32, a), hn::BitCast(d32, b)), hn::Zero(d32));
}

// The candidates of one block: v and h the vertical and horizontal
// directions, opp the anti-diagonal one among the diagonals.
template <class DM, class M>
HWY_INLINE hn::Mask<DM> localMaxima(DM dm, const M* above, const M* mid, const M* below,
                                    int64_t x, hn::Vec<DM> m, hn::Mask<DM> v, hn::Mask<DM> h,
                                    hn::Mask<DM> opp) {
  const lanes::LocalMaxima<DM> t(dm, above, mid, below, x, m);
  const auto diagonal = hn::Or(hn::And(opp, t.anti), hn::AndNot(opp, t.diagonal));
  const auto notVertical = hn::Or(hn::And(h, t.horizontal), hn::AndNot(h, diagonal));
  return hn::Or(hn::And(v, t.vertical), hn::AndNot(v, notVertical));
}

template <class D, class Pair>
int64_t Suppress(const D* dx, const D* dy, const CannyMagnitude<D>* above,
                 const CannyMagnitude<D>* mid, const CannyMagnitude<D>* below, uint8_t* map,
                 Pair* stack, int64_t count, CannyMagnitude<D> high, int64_t width, int64_t row) {
  using M = CannyMagnitude<D>;
  const hn::Rebind<M, D32> dm;
  const D32 d32;
  const DF df;
  const D8 d8;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d32));
  if (width < N)
    return plain::suppressRow<D, Pair>(dx, dy, above, mid, below, map, stack, count, high, 0,
                                       width, row);
  const auto t67 = hn::Set(df, kCannyTan67), t22 = hn::Set(df, kCannyTan22);
  auto mark = [&](int64_t x, hn::Vec<decltype(dm)> m) {
    hn::Vec<DF> ax, ay;
    hn::Mask<D32> opp;
    loadDerivatives(dx, dy, x, ax, ay, opp);
    const auto v = hn::RebindMask(dm, hn::Gt(ay, hn::Mul(ax, t67)));
    const auto h = hn::RebindMask(dm, hn::Lt(ay, hn::Mul(ax, t22)));
    const auto cand = localMaxima(dm, above, mid, below, x, m, v, h, hn::RebindMask(dm, opp));
    const auto bytes = hn::IfThenElseZero(hn::RebindMask(d32, cand), hn::Set(d32, kCannyCandidate));
    hn::StoreU(hn::DemoteTo(d8, bytes), d8, map + x);
    return cand;
  };
  return lanes::suppressRow(dm, mid, high, width, stack, count, row, mark);
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

const CannyRowVectors* RowVectors() {
#if OXV_SIMD_FMA_TARGET
  static constexpr CannyRowVectors kTable = {
      Magnitude16s<2>,
      Magnitude16s<4>,
      Magnitude32f<2, CannyPass::kAtLeast>,
      Magnitude32f<2, CannyPass::kAbove>,
      Magnitude32f<4, CannyPass::kAbove>,
      Suppress<int16_t, CannySeedPair16>,
      Suppress<int16_t, CannySeedPair32>,
      Suppress<float, CannySeedPair16>,
      Suppress<float, CannySeedPair32>};
  return &kTable;
#else
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::edge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::edge {

HWY_EXPORT(RowVectors);

const CannyRowVectors* cannyRowVectors() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(RowVectors)();
}

}  // namespace oxv::edge
#endif
