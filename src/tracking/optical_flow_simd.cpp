// Optical flow: the vector rows of the bilinear 16s window, of the 8u
// gradient window and of the 8u window sums, compiled once per target.  The bilinear lanes go through the
// plain row's operations (four products, two sums, their sum, conversion
// under the current rounding mode, saturation to 16 bits); the sums are exact
// integers (pairs of 16-bit products in 32 bits, below 2^31 for the window
// values the refinement makes: 2 * 32640^2 < 2^31; gathered in 64-bit lanes), so any order gives
// the plain row's totals.  A row's tail is one more vector ending at the
// row's end (bilinear: the same values written again; sums: the lanes
// already counted masked to zero); rows shorter than a vector run the plain
// row, so nothing outside a row is read or written.  Where loads can be
// masked (512-bit targets, whose 32 16-bit lanes outnumber the elements of
// a row of the usual windows), the sums take such rows in one masked load
// per row and array instead: lanes past the row read nothing and count zero.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tracking/optical_flow_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <type_traits>

#include "frame/simd.h"
#include "tracking/optical_flow.h"
#include "tracking/optical_flow_rows.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::flow {
namespace HWY_NAMESPACE {
#include "frame/simd_entry-inl.h"
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;
using D16 = hn::ScalableTag<int16_t>;
using V16 = hn::Vec<D16>;
using D32 = hn::ScalableTag<int32_t>;
using V32 = hn::Vec<D32>;
using D64 = hn::ScalableTag<int64_t>;
using V64 = hn::Vec<D64>;

#include "frame/load_float-inl.h"

// float -> int32 under the caller's rounding mode, for values known to lie
// in range.
#include "frame/round_current-inl.h"

// Pairs of 16-bit products summed in 32-bit lanes.
HWY_INLINE V32 maddPairs(V16 a, V16 b) {
#if HWY_TARGET == HWY_AVX2
  return V32{_mm256_madd_epi16(a.raw, b.raw)};
#else
  return V32{_mm512_madd_epi16(a.raw, b.raw)};
#endif
}

HWY_INLINE V64 widenAdd(V64 acc, V32 v) {
  const D64 d64;
  const hn::Half<D32> dh;
  return hn::Add(acc, hn::Add(hn::PromoteTo(d64, hn::LowerHalf(dh, v)),
                              hn::PromoteTo(d64, hn::UpperHalf(dh, v))));
}

void bilinearRow(const int16_t* s0, const int16_t* s1, int16_t* d, int64_t n, const float* w) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF w00 = hn::Set(df, w[0]), w10 = hn::Set(df, w[1]), w01 = hn::Set(df, w[2]),
           w11 = hn::Set(df, w[3]);
  const hn::Rebind<int16_t, DI> ds;
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    const VF a = hn::Mul(w00, loadAsFloat(s0 + x)), b = hn::Mul(w10, loadAsFloat(s0 + x + 1));
    const VF c = hn::Mul(w01, loadAsFloat(s1 + x)), e = hn::Mul(w11, loadAsFloat(s1 + x + 1));
    const VF v = hn::Add(hn::Add(a, b), hn::Add(c, e));
    hn::StoreU(hn::DemoteTo(ds, RoundCurrent(v)), ds, d + x);
  }
  if (x == n) return;
  // The last vector again over the end of the row (the same values written
  // twice), or the plain row when the row is shorter than a vector.
  if (n < N) {
    plainRows().bilinear16s(s0, s1, d, n, w);
    return;
  }
  x = n - N;
  const VF a = hn::Mul(w00, loadAsFloat(s0 + x)), b = hn::Mul(w10, loadAsFloat(s0 + x + 1));
  const VF c = hn::Mul(w01, loadAsFloat(s1 + x)), e = hn::Mul(w11, loadAsFloat(s1 + x + 1));
  const VF v = hn::Add(hn::Add(a, b), hn::Add(c, e));
  hn::StoreU(hn::DemoteTo(ds, RoundCurrent(v)), ds, d + x);
}

// Lanes of the last vector of a row that a full vector before it counted
// already: the first `counted` are made zero.
HWY_INLINE V16 freshLanes(V16 v, int64_t counted) {
  const D16 d16;
  return hn::IfThenElseZero(hn::Not(hn::FirstN(d16, static_cast<size_t>(counted))), v);
}

HWY_INLINE int64_t total(V64 v) { return hn::GetLane(hn::SumOfLanes(D64(), v)); }

// Whether rows shorter than a vector are summed by masked loads.
#if HWY_TARGET <= HWY_AVX3
constexpr bool kMaskedRows = true;
// The first `count` elements at p; the other lanes zero, nothing read there.
HWY_INLINE V16 loadFirst(const int16_t* p, int64_t count) {
  const D16 d16;
  return hn::MaskedLoad(hn::FirstN(d16, static_cast<size_t>(count)), d16, p);
}
#else
constexpr bool kMaskedRows = false;
HWY_INLINE V16 loadFirst(const int16_t* p, int64_t) { return hn::LoadU(D16(), p); }
#endif

void sums8u(const uint16_t* a, const uint16_t* b, const int16_t* ix, const int16_t* iy,
            int64_t stride, int64_t rows, int64_t n, bool gram, int64_t* out) {
  const D16 d16;
  const D64 d64;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d16));
  if (n < N && !kMaskedRows) {
    plainRows().sums8u(a, b, ix, iy, stride, rows, n, gram, out);
    return;
  }
  V64 xx = hn::Zero(d64), xy = xx, yy = xx, bx = xx, by = xx;
  const auto* sa = reinterpret_cast<const int16_t*>(a);
  const auto* sb = reinterpret_cast<const int16_t*>(b);
  auto add = [&](V16 dx, V16 dy, V16 diff) {
    if (gram) {
      xx = widenAdd(xx, maddPairs(dx, dx));
      xy = widenAdd(xy, maddPairs(dx, dy));
      yy = widenAdd(yy, maddPairs(dy, dy));
    }
    bx = widenAdd(bx, maddPairs(diff, dx));
    by = widenAdd(by, maddPairs(diff, dy));
  };
  auto step = [&](int64_t at, int64_t counted) {
    V16 dx = hn::LoadU(d16, ix + at), dy = hn::LoadU(d16, iy + at);
    if (counted > 0) {
      dx = freshLanes(dx, counted);
      dy = freshLanes(dy, counted);
    }
    add(dx, dy, hn::Sub(hn::LoadU(d16, sa + at), hn::LoadU(d16, sb + at)));
  };
  if (n < N) {
    for (int64_t y = 0; y < rows; ++y) {
      const int64_t o = y * stride;
      add(loadFirst(ix + o, n), loadFirst(iy + o, n),
          hn::Sub(loadFirst(sa + o, n), loadFirst(sb + o, n)));
    }
  } else {
    for (int64_t y = 0; y < rows; ++y) {
      const int64_t o = y * stride;
      int64_t x = 0;
      for (; x + N <= n; x += N) step(o + x, 0);
      if (x < n) step(o + n - N, x - (n - N));
    }
  }
  if (gram) {
    out[0] = total(xx);
    out[1] = total(xy);
    out[2] = total(yy);
  }
  out[3] = total(bx);
  out[4] = total(by);
}

int64_t sqDiff8u(const uint16_t* a, const uint16_t* b, int64_t stride, int64_t rows, int64_t n) {
  const D16 d16;
  const D64 d64;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d16));
  if (n < N && !kMaskedRows) return plainRows().sqDiff8u(a, b, stride, rows, n);
  const auto* sa = reinterpret_cast<const int16_t*>(a);
  const auto* sb = reinterpret_cast<const int16_t*>(b);
  V64 s = hn::Zero(d64);
  if (n < N) {
    for (int64_t y = 0; y < rows; ++y) {
      const int64_t o = y * stride;
      const V16 diff = hn::Sub(loadFirst(sa + o, n), loadFirst(sb + o, n));
      s = widenAdd(s, maddPairs(diff, diff));
    }
    return total(s);
  }
  for (int64_t y = 0; y < rows; ++y) {
    const int64_t o = y * stride;
    int64_t x = 0;
    for (; x + N <= n; x += N) {
      const V16 diff = hn::Sub(hn::LoadU(d16, sa + o + x), hn::LoadU(d16, sb + o + x));
      s = widenAdd(s, maddPairs(diff, diff));
    }
    if (x < n) {
      const int64_t at = o + n - N;
      const V16 diff =
          freshLanes(hn::Sub(hn::LoadU(d16, sa + at), hn::LoadU(d16, sb + at)), x - (n - N));
      s = widenAdd(s, maddPairs(diff, diff));
    }
  }
  return total(s);
}

// The gradient window's passes, lane by lane the plain rows' operations;
// rows shorter than a vector run the plain row.
void scharrAcross(const int16_t* s, float* hd, float* hs, int64_t n) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  if (n < N) return plainRows().scharrAcross8u(s, hd, hs, n);
  const VF k3 = hn::Set(df, 0.09375f), k10 = hn::Set(df, 0.3125f);
  auto at = [&](int64_t x) {
    const VF a = loadAsFloat(s + x), b = loadAsFloat(s + x + 1), c = loadAsFloat(s + x + 2);
    hn::StoreU(hn::Sub(c, a), df, hd + x);
    hn::StoreU(hn::Add(hn::Add(hn::Mul(k3, a), hn::Mul(k10, b)), hn::Mul(k3, c)), df, hs + x);
  };
  int64_t x = 0;
  for (; x + N <= n; x += N) at(x);
  if (x < n) at(n - N);  // the same values again up to the row's end
}

void scharrDown(const float* d0, const float* d1, const float* d2, const float* s0,
                const float* s2, int16_t* dx, int16_t* dy, int64_t n) {
  const DF df;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  if (n < N) return plainRows().scharrDown8u(d0, d1, d2, s0, s2, dx, dy, n);
  const hn::Rebind<int16_t, DI> ds;
  const VF k3 = hn::Set(df, 0.09375f), k10 = hn::Set(df, 0.3125f);
  auto at = [&](int64_t x) {
    const VF gx = hn::Add(hn::Add(hn::Mul(k3, hn::LoadU(df, d0 + x)), hn::Mul(k10, hn::LoadU(df, d1 + x))),
                          hn::Mul(k3, hn::LoadU(df, d2 + x)));
    const VF gy = hn::Sub(hn::LoadU(df, s2 + x), hn::LoadU(df, s0 + x));
    hn::StoreU(hn::DemoteTo(ds, RoundCurrent(gx)), ds, dx + x);
    hn::StoreU(hn::DemoteTo(ds, RoundCurrent(gy)), ds, dy + x);
  };
  int64_t x = 0;
  for (; x + N <= n; x += N) at(x);
  if (x < n) at(n - N);
}

const FlowRows kVector{bilinearRow, sums8u, sqDiff8u, scharrAcross, scharrDown};

}  // namespace
#endif

OXV_SIMD_VECTOR_ENTRY(FlowRows, VectorFlowRows, kVector, true)

}  // namespace HWY_NAMESPACE
}  // namespace oxv::flow
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::flow {

OXV_SIMD_VECTOR_QUERY(FlowRows, vectorRows, VectorFlowRows)

const FlowRows& activeRows() {
  const FlowRows* v = vectorRows();
  return v != nullptr ? *v : plainRows();
}

}  // namespace oxv::flow
#endif
