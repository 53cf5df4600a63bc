// Norms under a mask, 32f: the arrangements of norm_kernels.h across eight
// lanes at once, compiled once per target.  A vector of eight floats holds
// eight of the plain kernel's partial sums, whatever the target's widest
// vector, so every lane sees exactly the additions (or fused updates) of its
// plain partial sum, and the double totals take them in the same order.
// The s and q sums of a row's last pixels are the plain code itself.
//
// Groups of eight pixels come in two orders: pixel order (lane k holds
// pixel g + k; one channel, and the 16-pixel blocks of the C3C Norm and
// NormDiff sums) and the lane map of the C3C forms (lane k holds pixel
// g + laneOf<C3C>(k)).  A block of four one-channel pixels is loaded into a
// group padded with +0, and its padded mask bytes are zero: a padded lane
// adds +0 to a partial sum of non-negative terms, which leaves it as it is.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "statistics/norm_float_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "frame/simd.h"
#include "statistics/norm_kernels_simd.h"
#include "statistics/statistics_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::stats::norms {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
namespace lanes = oxv::stats::HWY_NAMESPACE::lanes;
using lanes::DD;
using lanes::DF;
using lanes::DI;
using lanes::DU32;
using lanes::gather;
using lanes::GroupLanes;
using lanes::lanesTotal;
using lanes::MF;
using lanes::VD;
using lanes::VF;

// ---- groups of terms -----------------------------------------------------------------------
// Lane k: channel value of pixel g + k of a three-element row.  Element
// 3k + channel of the group's 24 lies in lane (3k + channel) mod 8 of one of
// its three vectors, and these lanes differ for every k: one blend of the
// three, then one lane permutation.
class ChannelPixels {
 public:
  explicit ChannelPixels(int32_t channel) {
    alignas(32) int32_t from[kGroupLanes];
    alignas(32) int32_t lane[kGroupLanes];
    for (int k = 0; k < kGroupLanes; ++k) {
      const int e = 3 * k + channel;
      from[e % kGroupLanes] = e / kGroupLanes;
      lane[k] = e % kGroupLanes;
    }
    const DI di;
    fromA_ = hn::RebindMask(DF(), hn::Eq(hn::Load(di, from), hn::Zero(di)));
    fromB_ = hn::RebindMask(DF(), hn::Eq(hn::Load(di, from), hn::Set(di, 1)));
    lane_ = hn::SetTableIndices(DF(), lane);
  }

  HWY_INLINE VF values(const float* row, int64_t g) const {
    const DF df;
    const float* p = row + 3 * g;
    const VF a = hn::LoadU(df, p), b = hn::LoadU(df, p + 8), c = hn::LoadU(df, p + 16);
    return hn::TableLookupLanes(hn::IfThenElse(fromA_, a, hn::IfThenElse(fromB_, b, c)), lane_);
  }

 private:
  MF fromA_, fromB_;
  decltype(hn::SetTableIndices(DF(), static_cast<const int32_t*>(nullptr))) lane_;
};

// One row of the planes: the sources, the mask and the plain terms.
template <Family F, Layout L>
struct Row {
  Row(const Planes& p, int64_t y)
      : a(p.first.row<float>(y)),
        b(F == Family::Norm ? nullptr : p.secondRow<float>(y)),
        m(p.first.maskRow(y)),
        terms(p, y) {}

  // The plain s or q sum of terms x0 .. x1 - 1 of output k.
  template <Measure M>
  float tail(int k, int64_t x0, int64_t x1) const {
    return plain::tailSum<M>([&](int64_t x) { return terms(k, x); }, x0, x1);
  }

  const float* a;
  const float* b;
  const uint8_t* m;
  plain::RowTerms<F, float, L> terms;
};

// The terms of groups of eight pixels, blanked by the mask.
template <Family F, Layout L>
class Groups {
 public:
  static constexpr int K = kOutputs<F>;
  using Terms = VF[K];

  explicit Groups(int32_t channel) : pixels_(channel), laneMap_(channel) {}

  // Pixel order.
  HWY_INLINE void at(const Row<F, L>& r, int64_t g, Terms& t) const {
    blanked(ones_.unselected(r.m, g), pixels_, r, g, t);
  }

  // The lane map of the C3C forms (pixel order for one channel).
  HWY_INLINE void atLaneMap(const Row<F, L>& r, int64_t g, Terms& t) const {
    blanked(laneMap_.unselected(r.m, g), laneMap_, r, g, t);
  }

  // One channel: the n < 8 pixels from g, the other lanes +0.
  HWY_INLINE void first(const Row<F, L>& r, int64_t g, int64_t n, Terms& t) const {
    static_assert(L == Layout::C1);
    alignas(32) float a[kGroupLanes] = {}, b[kGroupLanes] = {};
    uint8_t m[kGroupLanes] = {};
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    std::memcpy(a, r.a + g, bytes);
    if constexpr (F != Family::Norm) std::memcpy(b, r.b + g, bytes);
    std::memcpy(m, r.m + g, static_cast<size_t>(n));
    const DF df;
    blanked(ones_.unselected(m, 0), hn::Load(df, a), hn::Load(df, b), t);
  }

 private:
  template <class Lanes>
  HWY_INLINE static void blanked(MF off, const Lanes& lanes, const Row<F, L>& r, int64_t g,
                                 Terms& t) {
    const VF a = lanes.values(r.a, g);
    blanked(off, a, F == Family::Norm ? hn::Zero(DF()) : lanes.values(r.b, g), t);
  }

  // |a| (Norm); |a - b| and, NormRel, |b|; zero where `off`.
  HWY_INLINE static void blanked(MF off, VF a, VF b, Terms& t) {
    if constexpr (F == Family::Norm) {
      t[0] = hn::IfThenZeroElse(off, hn::Abs(a));
    } else {
      t[0] = hn::IfThenZeroElse(off, hn::Abs(hn::Sub(a, b)));
      if constexpr (F == Family::Rel) t[1] = hn::IfThenZeroElse(off, hn::Abs(b));
    }
  }

  GroupLanes<Layout::C1> ones_{0};
  std::conditional_t<L == Layout::C1, GroupLanes<Layout::C1>, ChannelPixels> pixels_;
  GroupLanes<L> laneMap_;
};

// ---- arrangements ----------------------------------------------------------------------------
template <Measure M>
HWY_INLINE VF update(VF p, VF t) {
  if constexpr (M == Measure::L1) {
    return hn::Add(p, t);
  } else {
    return hn::MulAdd(t, t, p);
  }
}

constexpr int64_t roundDown(int64_t w, int64_t n) { return plain::roundDown(w, n); }

// The partial sums of K outputs (lanes of one vector each).
template <int K>
HWY_INLINE void clear(VF (&p)[K]) {
  for (auto& v : p) v = hn::Zero(DF());
}

// The group at g (pixel order, or the C3C lane map) into p.
template <Measure M, bool LaneMap = false, class G, class R, int K>
HWY_INLINE void addGroup(const G& groups, const R& r, int64_t g, VF (&p)[K]) {
  VF t[K];
  if constexpr (LaneMap) {
    groups.atLaneMap(r, g, t);
  } else {
    groups.at(r, g, t);
  }
  for (int k = 0; k < K; ++k) p[k] = update<M>(p[k], t[k]);
}

// The n < 8 one-channel pixels from g into lanes 0 .. n - 1 of p.
template <Measure M, class G, class R, int K>
HWY_INLINE void addFirst(const G& groups, const R& r, int64_t g, int64_t n, VF (&p)[K]) {
  VF t[K];
  groups.first(r, g, n, t);
  for (int k = 0; k < K; ++k) p[k] = update<M>(p[k], t[k]);
}

// Blocks of 8N pixels below `end`, in pixel order: pixel x into lane x mod 8
// of p[j], j = (x mod 8N) / 8.
template <Measure M, int N, class G, class R, int K>
HWY_INLINE void blocks(const G& groups, const R& r, int64_t end, VF (&p)[N][K]) {
  for (auto& v : p) clear(v);
  for (int64_t x = 0; x < end; x += 8 * N)
    for (int j = 0; j < N; ++j) addGroup<M>(groups, r, x + 8 * j, p[j]);
}

// p = a + b, lane by lane (a plain addition, also for L2).
template <int K>
HWY_INLINE void addInto(VF (&p)[K], const VF (&a)[K], const VF (&b)[K]) {
  for (int k = 0; k < K; ++k) p[k] = hn::Add(a[k], b[k]);
}

// The largest term as the largest bit pattern, over the whole call.
template <Family F, Layout L>
struct MaxOfTerms {
  static constexpr int K = kOutputs<F>;
  hn::Vec<DU32> m[K];
  plain::FloatMax tails[K];

  MaxOfTerms() {
    for (auto& v : m) v = hn::Zero(DU32());
  }
  HWY_INLINE void row(const Groups<F, L>& groups, const Row<F, L>& r, int64_t w) {
    const int64_t w8 = roundDown(w, 8);
    for (int64_t g = 0; g < w8; g += kGroupLanes) {
      VF t[K];
      groups.atLaneMap(r, g, t);
      for (int k = 0; k < K; ++k) m[k] = hn::Max(m[k], hn::BitCast(DU32(), t[k]));
    }
    for (int k = 0; k < K; ++k) tails[k].add([&](int64_t x) { return r.terms(k, x); }, w8, w);
  }
  double result(int k) const {
    alignas(32) uint32_t v[kGroupLanes];
    hn::Store(m[k], DU32(), v);
    plain::FloatMax all = tails[k];
    all.bits = std::max(all.bits, *std::max_element(v, v + kGroupLanes));
    return all.result();
  }
};

// The one-channel Norm and NormDiff totals: A0..A7, B0..B3 and S.
template <int K>
struct SixteenTotals {
  VD A[K][2], B[K];
  double S[K] = {};

  SixteenTotals() {
    for (int k = 0; k < K; ++k) A[k][0] = A[k][1] = B[k] = hn::Zero(DD());
  }
  // Ai = (Ai + p(8+i)) + pi for p0..7 in p0[k] and p8..15 in p1[k]; B gathers R.
  HWY_INLINE void rowEnd(const VF (&p0)[K], const VF (&p1)[K], const VF (&R)[K]) {
    const DD dd;
    const hn::Half<DF> dh;
    for (int k = 0; k < K; ++k) {
      A[k][0] = hn::Add(hn::Add(A[k][0], hn::PromoteTo(dd, hn::LowerHalf(dh, p1[k]))),
                        hn::PromoteTo(dd, hn::LowerHalf(dh, p0[k])));
      A[k][1] = hn::Add(hn::Add(A[k][1], hn::PromoteTo(dd, hn::UpperHalf(dh, p1[k]))),
                        hn::PromoteTo(dd, hn::UpperHalf(dh, p0[k])));
      B[k] = gather(B[k], R[k]);
    }
  }
  double result(int k) const { return S[k] + lanesTotal(hn::Add(A[k][1], hn::Add(B[k], A[k][0]))); }
};

// Columns below W32: P(x mod 32) in pq[0], pq[1], Q(x mod 32 - 16) in pq[2], pq[3].
template <Family F>
struct SumsC1L1 : SixteenTotals<kOutputs<F>> {
  static constexpr int K = kOutputs<F>;
  HWY_INLINE void row(const Groups<F, Layout::C1>& groups, const Row<F, Layout::C1>& r,
                      int64_t w) {
    constexpr Measure L1 = Measure::L1;
    const int64_t w32 = roundDown(w, 32), w16 = roundDown(w, 16), w8 = roundDown(w, 8),
                  w4 = roundDown(w, 4);
    VF pq[4][K], P[2][K], R[K];
    blocks<L1, 4>(groups, r, w32, pq);
    addInto(P[0], pq[0], pq[2]);
    addInto(P[1], pq[1], pq[3]);
    if (w16 > w32) {
      addGroup<L1>(groups, r, w32, P[0]);
      addGroup<L1>(groups, r, w32 + 8, P[1]);
    }
    clear(R);
    if (w8 > w16) addGroup<L1>(groups, r, w16, R);
    if (w4 > w8) addFirst<L1>(groups, r, w8, 4, R);
    this->rowEnd(P[0], P[1], R);
    for (int k = 0; k < K; ++k) this->S[k] += static_cast<double>(r.template tail<L1>(k, w4, w));
  }
};

template <Family F>
struct SumsC1L2 : SixteenTotals<kOutputs<F>> {
  static constexpr int K = kOutputs<F>;
  HWY_INLINE void row(const Groups<F, Layout::C1>& groups, const Row<F, Layout::C1>& r,
                      int64_t w) {
    constexpr Measure L2 = Measure::L2;
    const int64_t w32 = roundDown(w, 32), w16 = roundDown(w, 16), w8 = roundDown(w, 8);
    VF pq[4][K], P[2][K], R[K], T[K], U[K];
    blocks<L2, 4>(groups, r, w32, pq);
    clear(R);
    clear(T);
    if (w16 > w32) {
      addGroup<L2>(groups, r, w32, R);
      addGroup<L2>(groups, r, w32 + 8, T);
    }
    if (w8 > w16) addGroup<L2>(groups, r, w16, R);
    addInto(U, T, R);
    addInto(P[0], pq[0], pq[2]);
    addInto(P[1], pq[1], pq[3]);
    this->rowEnd(P[0], P[1], U);
    for (int k = 0; k < K; ++k) this->S[k] += static_cast<double>(r.template tail<L2>(k, w8, w));
  }
};

template <Family F, Measure M>
struct SumsC3C {
  static constexpr int K = kOutputs<F>;
  VD B[K];
  double S[K] = {};

  SumsC3C() {
    for (auto& v : B) v = hn::Zero(DD());
  }
  HWY_INLINE void row(const Groups<F, Layout::C3C>& groups, const Row<F, Layout::C3C>& r,
                      int64_t w) {
    const int64_t w16 = roundDown(w, 16), w8 = roundDown(w, 8);
    VF Z[2][K], Y[K];
    blocks<M, 2>(groups, r, w16, Z);
    addInto(Y, Z[0], Z[1]);
    if (w8 > w16) addGroup<M, true>(groups, r, w16, Y);
    for (int k = 0; k < K; ++k) {
      B[k] = gather(B[k], Y[k]);
      S[k] += static_cast<double>(r.template tail<M>(k, w8, w));
    }
  }
  double result(int k) const { return S[k] + lanesTotal(B[k]); }
};

// NormRel's totals T0..T3 and Q: Q + ((T0 + T1) + (T2 + T3)).
template <int K>
struct RelTotals {
  VD T[K];
  double Q[K] = {};

  RelTotals() {
    for (auto& v : T) v = hn::Zero(DD());
  }
  template <Measure M, class R>
  HWY_INLINE void rowEnd(const VF (&P)[K], const R& r, int64_t end, int64_t w) {
    for (int k = 0; k < K; ++k) {
      T[k] = gather(T[k], P[k]);
      Q[k] += static_cast<double>(r.template tail<M>(k, end, w));
    }
  }
  double result(int k) const {
    alignas(32) double v[4];
    hn::Store(T[k], DD(), v);
    return Q[k] + ((v[0] + v[1]) + (v[2] + v[3]));
  }
};

template <Family F, Measure M>
struct RelSumsC1 : RelTotals<kOutputs<F>> {
  static constexpr int K = kOutputs<F>;
  HWY_INLINE void row(const Groups<F, Layout::C1>& groups, const Row<F, Layout::C1>& r,
                      int64_t w) {
    const int64_t w16 = roundDown(w, 16), w8 = roundDown(w, 8), w4 = roundDown(w, 4);
    const int64_t end = plain::relLanesEnd<M>(w);
    VF a[2][K], P[K];
    blocks<M, 2>(groups, r, w16, a);
    addInto(P, a[0], a[1]);
    if (w8 > w16) addGroup<M>(groups, r, w16, P);
    if (end > w8) addFirst<M>(groups, r, w8, w4 - w8, P);  // L1 only: the four from W8
    this->template rowEnd<M>(P, r, end, w);
  }
};

template <Family F, Measure M>
struct RelSumsC3C : RelTotals<kOutputs<F>> {
  static constexpr int K = kOutputs<F>;
  HWY_INLINE void row(const Groups<F, Layout::C3C>& groups, const Row<F, Layout::C3C>& r,
                      int64_t w) {
    const int64_t w8 = roundDown(w, 8);
    VF P[K];
    clear(P);
    for (int64_t g = 0; g < w8; g += kGroupLanes) addGroup<M, true>(groups, r, g, P);
    this->template rowEnd<M>(P, r, w8, w);
  }
};

// ---- the kernel ------------------------------------------------------------------------------
template <Family F, Measure M, Layout L>
struct VectorAccumulatorOf {
  static auto pick() {
    if constexpr (M == Measure::Inf) {
      return MaxOfTerms<F, L>{};
    } else if constexpr (F == Family::Rel) {
      if constexpr (L == Layout::C1) {
        return RelSumsC1<F, M>{};
      } else {
        return RelSumsC3C<F, M>{};
      }
    } else if constexpr (L == Layout::C3C) {
      return SumsC3C<F, M>{};
    } else if constexpr (M == Measure::L1) {
      return SumsC1L1<F>{};
    } else {
      return SumsC1L2<F>{};
    }
  }
  using type = decltype(pick());
};

template <Family F, Measure M, Layout L>
Result<F> kernel(const Planes& p) {
  const Region& r = p.first;
  const Groups<F, L> groups(r.channel);
  typename VectorAccumulatorOf<F, M, L>::type acc;
  for (int64_t y = 0; y < r.height; ++y) acc.row(groups, Row<F, L>(p, y), r.width);
  if constexpr (F == Family::Rel) {
    return Pair{acc.result(0), acc.result(1)};
  } else {
    return acc.result(0);
  }
}

struct Forms {
  template <Family F, Measure M, Layout L>
  static constexpr Kernel<F> of = kernel<F, M, L>;
};

const VectorKernels kTable = tableOf<Forms>();

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

// Only targets whose MulAdd fuses serve.
OXV_SIMD_VECTOR_ENTRY(VectorKernels, Table32f, kTable, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::stats::norms
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::stats::norms {

OXV_SIMD_VECTOR_QUERY(VectorKernels, vectorKernels32f, Table32f)

}  // namespace oxv::stats::norms
#endif
