// Minimum and maximum, 32f: the partials of minmax_kernels.h in vector lanes,
// compiled once per target.  A vector of eight floats (four for the twelve
// three-channel partials) holds consecutive partials, whatever the target's
// widest vector, and every update is the processor's minimum or maximum with
// the partial first: exactly the plain rule p = (p < e) ? p : e (and > for
// maxima).  The last elements of a row that fill no vector are copied into a
// small buffer; the lanes past the row leave their partials as they are, or,
// in the three-channel partials, take the neutral value the rule gives them.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "statistics/minmax_float_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>
#include <limits>

#include "frame/simd.h"
#include "statistics/minmax_kernels_simd.h"
#include "statistics/statistics_lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::stats::minmax {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
namespace lanes = oxv::stats::HWY_NAMESPACE::lanes;
using lanes::DF;
using lanes::DI;
using lanes::GroupLanes;
using lanes::MF;
using lanes::VF;
using DQ = hn::FixedTag<float, 4>;
using VQ = hn::Vec<DQ>;

constexpr float kInf = std::numeric_limits<float>::infinity();

// The partial updates, the partial first.
template <int W, class Vec>
HWY_INLINE Vec update(Vec p, Vec e) {
  if constexpr (W == kMin) {
    return hn::Min(p, e);
  } else {
    return hn::Max(p, e);
  }
}

// The first n (0 .. 7) floats at p, the other lanes `fill`.
HWY_INLINE VF loadFirst(const float* p, int64_t n, float fill) {
  alignas(32) float buf[kLanes8];
  for (float& v : buf) v = fill;
  std::memcpy(buf, p, static_cast<size_t>(n) * sizeof(float));
  return hn::Load(DF(), buf);
}

// ---- eight partials over a row (minima) ------------------------------------------------------------
void lanes8(const float* row, int64_t width, float* p) {
  const DF d;
  VF acc = hn::LoadU(d, p);
  int64_t x = 0;
  for (; x + kLanes8 <= width; x += kLanes8) acc = hn::Min(acc, hn::LoadU(d, row + x));
  if (x < width) {
    const int64_t rem = width - x;
    acc = hn::IfThenElse(hn::FirstN(d, static_cast<size_t>(rem)),
                         hn::Min(acc, loadFirst(row + x, rem, 0.0f)), acc);
  }
  hn::StoreU(acc, d, p);
}

// ---- thirty-two partials over a region ---------------------------------------------------------------
template <int W, bool Masked>
struct Partials32 {
  VF mn[4], mx[4];

  explicit Partials32(const float* pmin, const float* pmax) {
    const DF d;
    for (int k = 0; k < 4; ++k) {
      mn[k] = (W & kMin) ? hn::LoadU(d, pmin + kLanes8 * k) : hn::Zero(d);
      mx[k] = (W & kMax) ? hn::LoadU(d, pmax + kLanes8 * k) : hn::Zero(d);
    }
  }
  void store(float* pmin, float* pmax) const {
    const DF d;
    for (int k = 0; k < 4; ++k) {
      if (W & kMin) hn::StoreU(mn[k], d, pmin + kLanes8 * k);
      if (W & kMax) hn::StoreU(mx[k], d, pmax + kLanes8 * k);
    }
  }

  // Group k takes v where `on` (every lane when unmasked and whole).
  HWY_INLINE void take(int k, VF v) {
    if constexpr ((W & kMin) != 0) mn[k] = hn::Min(mn[k], v);
    if constexpr ((W & kMax) != 0) mx[k] = hn::Max(mx[k], v);
  }
  HWY_INLINE void take(int k, VF v, MF off) {
    if constexpr ((W & kMin) != 0) mn[k] = hn::IfThenElse(off, mn[k], hn::Min(mn[k], v));
    if constexpr ((W & kMax) != 0) mx[k] = hn::IfThenElse(off, mx[k], hn::Max(mx[k], v));
  }

  HWY_INLINE void group(const GroupLanes<Layout::C1>& g, int k, const float* row,
                        const uint8_t* m, int64_t x) {
    if constexpr (Masked) {
      take(k, g.values(row, x), g.unselected(m, x));
    } else {
      take(k, g.values(row, x));
    }
  }

  void row(const GroupLanes<Layout::C1>& g, const float* row, const uint8_t* m, int64_t w) {
    int64_t x = 0;
    for (; x + kLanes32 <= w; x += kLanes32)
      for (int k = 0; k < 4; ++k) group(g, k, row, m, x + kLanes8 * k);
    int k = 0;
    for (; x + kLanes8 <= w; x += kLanes8, ++k) group(g, k, row, m, x);
    if (x < w) {
      const int64_t rem = w - x;
      const VF v = loadFirst(row + x, rem, 0.0f);
      if constexpr (Masked) {
        alignas(8) uint8_t bytes[kLanes8] = {};
        std::memcpy(bytes, m + x, static_cast<size_t>(rem));
        take(k, v, g.unselected(bytes, 0));
      } else {
        take(k, v, hn::Not(hn::FirstN(DF(), static_cast<size_t>(rem))));
      }
    }
  }

  // Some maximum partial is +inf and some minimum partial -inf: the
  // combined extremes may be -inf and +inf.
  bool mayHaveReachedInfinities() const {
    const DF d;
    const VF inf = hn::Set(d, kInf), ninf = hn::Set(d, -kInf);
    const MF top = hn::Or(hn::Or(hn::Eq(mx[0], inf), hn::Eq(mx[1], inf)),
                          hn::Or(hn::Eq(mx[2], inf), hn::Eq(mx[3], inf)));
    if (hn::AllFalse(d, top)) return false;
    const MF bottom = hn::Or(hn::Or(hn::Eq(mn[0], ninf), hn::Eq(mn[1], ninf)),
                             hn::Or(hn::Eq(mn[2], ninf), hn::Eq(mn[3], ninf)));
    return !hn::AllFalse(d, bottom);
  }
};

template <int W, bool Masked>
void lanesOf(const Region& r, bool stop, float* pmin, float* pmax) {
  const GroupLanes<Layout::C1> g(0);
  Partials32<W, Masked> p(pmin, pmax);
  for (int64_t y = 0; y < r.height; ++y) {
    p.row(g, r.row<float>(y), Masked ? r.maskRow(y) : nullptr, r.width);
    if constexpr (W == kBoth) {
      if (stop && p.mayHaveReachedInfinities()) {
        p.store(pmin, pmax);
        if (reachedInfinities(pmin, pmax)) return;
      }
    }
  }
  p.store(pmin, pmax);
}

template <int W>
void lanesWhich(const Region& r, bool stop, float* pmin, float* pmax) {
  if (r.mask != nullptr) return lanesOf<W, true>(r, stop, pmin, pmax);
  lanesOf<W, false>(r, stop, pmin, pmax);
}

void lanesOfRegion(const Region& r, int which, bool stop, float* pmin, float* pmax) {
  if (which == kMin) return lanesWhich<kMin>(r, false, pmin, pmax);
  if (which == kMax) return lanesWhich<kMax>(r, false, pmin, pmax);
  lanesWhich<kBoth>(r, stop, pmin, pmax);
}

// ---- twelve partials of three channels ----------------------------------------------------------------
// Partials 4q .. 4q + 3 in quad q; four pixels are three quads of elements.
template <int W>
void quadsOf(const float* row, int64_t width, float* pmin, float* pmax) {
  const DQ d;
  VQ a[3], b[3];
  for (int q = 0; q < 3; ++q) {
    a[q] = (W & kMin) ? hn::LoadU(d, pmin + 4 * q) : hn::Zero(d);
    b[q] = (W & kMax) ? hn::LoadU(d, pmax + 4 * q) : hn::Zero(d);
  }
  int64_t x = 0;
  for (; x + 4 <= width; x += 4) {
    const float* p = row + 3 * x;
    for (int q = 0; q < 3; ++q) {
      const VQ e = hn::LoadU(d, p + 4 * q);
      if constexpr ((W & kMin) != 0) a[q] = hn::Min(a[q], e);
      if constexpr ((W & kMax) != 0) b[q] = hn::Max(b[q], e);
    }
  }
  if (x < width) {
    // The open block of four partials takes the neutral value.
    const int64_t n = 3 * (width - x);
    alignas(16) float lo[kQuadPartials], hi[kQuadPartials];
    for (int i = 0; i < kQuadPartials; ++i) {
      lo[i] = kInf;
      hi[i] = -kInf;
    }
    std::memcpy(lo, row + 3 * x, static_cast<size_t>(n) * sizeof(float));
    std::memcpy(hi, row + 3 * x, static_cast<size_t>(n) * sizeof(float));
    for (int q = 0; 4 * q < n; ++q) {
      if constexpr ((W & kMin) != 0) a[q] = hn::Min(a[q], hn::Load(d, lo + 4 * q));
      if constexpr ((W & kMax) != 0) b[q] = hn::Max(b[q], hn::Load(d, hi + 4 * q));
    }
  }
  for (int q = 0; q < 3; ++q) {
    if (W & kMin) hn::StoreU(a[q], d, pmin + 4 * q);
    if (W & kMax) hn::StoreU(b[q], d, pmax + 4 * q);
  }
}

void quads(const float* row, int64_t width, int which, float* pmin, float* pmax) {
  if (which == kMin) return quadsOf<kMin>(row, width, pmin, pmax);
  if (which == kMax) return quadsOf<kMax>(row, width, pmin, pmax);
  quadsOf<kBoth>(row, width, pmin, pmax);
}

// ---- channel of interest ---------------------------------------------------------------------------
// Lane k of a group takes pixel laneOf<C3C>(k) of the group: the plain
// kLaneOfPixel order.
template <int W, bool Masked>
void coiOf(const float* row, const uint8_t* mask, int64_t width, int32_t channel, float* mn,
           float* mx) {
  const DF d;
  const GroupLanes<Layout::C3C> g(channel);
  const VF top = hn::Set(d, kInf), bottom = hn::Set(d, -kInf);
  VF a = hn::Set(d, *mn), b = hn::Set(d, *mx);
  auto take = [&](VF v, MF off) HWY_ATTR {
    if constexpr ((W & kMin) != 0) a = hn::Min(a, hn::IfThenElse(off, top, v));
    if constexpr ((W & kMax) != 0) b = hn::Max(b, hn::IfThenElse(off, bottom, v));
  };
  int64_t x = 0;
  for (; x + kLanes8 <= width; x += kLanes8) {
    if constexpr (Masked) {
      take(g.values(row, x), g.unselected(mask, x));
    } else {
      const VF v = g.values(row, x);
      if constexpr ((W & kMin) != 0) a = hn::Min(a, v);
      if constexpr ((W & kMax) != 0) b = hn::Max(b, v);
    }
  }
  if (x < width) {
    const int64_t rem = width - x;
    alignas(32) float values[3 * kLanes8] = {};
    alignas(8) uint8_t bytes[kLanes8] = {};
    std::memcpy(values, row + 3 * x, static_cast<size_t>(3 * rem) * sizeof(float));
    if (Masked) {
      std::memcpy(bytes, mask + x, static_cast<size_t>(rem));
    } else {
      std::memset(bytes, 1, static_cast<size_t>(rem));
    }
    alignas(32) int32_t pixel[kLanes8];
    for (int k = 0; k < kLanes8; ++k) pixel[k] = laneOf<Layout::C3C>(k);
    const MF inside = hn::RebindMask(
        d, hn::Lt(hn::Load(DI(), pixel), hn::Set(DI(), static_cast<int32_t>(rem))));
    const VF keepA = a, keepB = b;
    take(g.values(values, 0), g.unselected(bytes, 0));
    a = hn::IfThenElse(inside, a, keepA);
    b = hn::IfThenElse(inside, b, keepB);
  }
  alignas(32) float pa[kLanes8], pb[kLanes8];
  hn::Store(a, d, pa);
  hn::Store(b, d, pb);
  if (W & kMin) *mn = combine8<kMin>(pa);
  if (W & kMax) *mx = combine8<kMax>(pb);
}

template <int W>
void coiWhich(const float* row, const uint8_t* mask, int64_t width, int32_t channel, float* mn,
              float* mx) {
  if (mask != nullptr) return coiOf<W, true>(row, mask, width, channel, mn, mx);
  coiOf<W, false>(row, mask, width, channel, mn, mx);
}

void coi(const float* row, const uint8_t* mask, int64_t width, int32_t channel, int which,
         float* mn, float* mx) {
  if (which == kMin) return coiWhich<kMin>(row, mask, width, channel, mn, mx);
  if (which == kMax) return coiWhich<kMax>(row, mask, width, channel, mn, mx);
  coiWhich<kBoth>(row, mask, width, channel, mn, mx);
}

// ---- the largest number ----------------------------------------------------------------------------
// Max(e, acc) keeps acc where e is NaN; acc is never NaN.
float maxOverNumbers(const float* row, int64_t n, float start) {
  const DF d;
  VF acc[4];
  for (VF& v : acc) v = hn::Set(d, start);
  int64_t x = 0;
  for (; x + kLanes32 <= n; x += kLanes32)
    for (int k = 0; k < 4; ++k) acc[k] = hn::Max(hn::LoadU(d, row + x + kLanes8 * k), acc[k]);
  for (; x + kLanes8 <= n; x += kLanes8) acc[0] = hn::Max(hn::LoadU(d, row + x), acc[0]);
  if (x < n) acc[1] = hn::Max(loadFirst(row + x, n - x, -kInf), acc[1]);
  const VF m = hn::Max(hn::Max(acc[0], acc[1]), hn::Max(acc[2], acc[3]));
  return hn::GetLane(hn::MaxOfLanes(d, m));
}

// ---- first equal elements --------------------------------------------------------------------------
void findTwo(const float* row, const uint8_t* mask, int64_t width, float a, float b, int64_t* ia,
             int64_t* ib) {
  const DF d;
  const GroupLanes<Layout::C1> g(0);
  int64_t x = 0;
  for (;;) {
    const bool wantA = ia != nullptr && *ia < 0, wantB = ib != nullptr && *ib < 0;
    if (!wantA && !wantB) return;
    const VF va = hn::Set(d, wantA ? a : b), vb = hn::Set(d, wantB ? b : a);
    for (; x + kLanes8 <= width; x += kLanes8) {
      const VF v = hn::LoadU(d, row + x);
      MF hit = hn::Or(hn::Eq(v, va), hn::Eq(v, vb));
      if (mask != nullptr) hit = hn::AndNot(g.unselected(mask, x), hit);
      if (!hn::AllFalse(d, hit)) break;
    }
    if (x + kLanes8 > width) break;
    plain::findTwoRange(row, mask, x, x + kLanes8, a, b, ia, ib);
    x += kLanes8;
  }
  plain::findTwoRange(row, mask, x, width, a, b, ia, ib);
}

const FloatOps kOps = {lanes8, lanesOfRegion, quads, coi, maxOverNumbers, findTwo};

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

OXV_SIMD_VECTOR_ENTRY(FloatOps, Table32f, kOps, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::stats::minmax
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::stats::minmax {

OXV_SIMD_VECTOR_QUERY(FloatOps, vectorOps32f, Table32f)

}  // namespace oxv::stats::minmax
#endif
