// Eigenvalue maps: the row kernels across many pixels at once, compiled once
// per target.  Every lane computes the plain row's formulas in the same order
// (the fused steps are MulAdd / MulSub, every other step unfused; max and min
// as compare-and-select, like the plain rows), each pixel's outcome (zeros,
// fixed vectors, computed vectors) chosen from lane masks; the pixels after
// the last full vector go through the plain row, so nothing past a row's last
// pixel is read or written.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "feature/eigen_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "feature/eigen.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::eigen {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// x > y ? x : y and x < y ? x : y, lane by lane.
template <class D>
HWY_INLINE hn::Vec<D> MaxPs(D, hn::Vec<D> x, hn::Vec<D> y) {
  return hn::IfThenElse(hn::Gt(x, y), x, y);
}
template <class D>
HWY_INLINE hn::Vec<D> MinPs(D, hn::Vec<D> x, hn::Vec<D> y) {
  return hn::IfThenElse(hn::Lt(x, y), x, y);
}

void CovarianceRow32f(const float* dx, const float* dy, float* xx, float* yy, float* xy,
                      int64_t n) {
  const hn::ScalableTag<float> d;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  int64_t x = 0;
  for (; x + 2 * N <= n; x += 2 * N) {
    const auto gx0 = hn::LoadU(d, dx + x), gy0 = hn::LoadU(d, dy + x);
    const auto gx1 = hn::LoadU(d, dx + x + N), gy1 = hn::LoadU(d, dy + x + N);
    hn::StoreU(hn::Mul(gx0, gx0), d, xx + x);
    hn::StoreU(hn::Mul(gx1, gx1), d, xx + x + N);
    hn::StoreU(hn::Mul(gy0, gy0), d, yy + x);
    hn::StoreU(hn::Mul(gy1, gy1), d, yy + x + N);
    hn::StoreU(hn::Mul(gx0, gy0), d, xy + x);
    hn::StoreU(hn::Mul(gx1, gy1), d, xy + x + N);
  }
  for (; x + N <= n; x += N) {
    const auto gx = hn::LoadU(d, dx + x), gy = hn::LoadU(d, dy + x);
    hn::StoreU(hn::Mul(gx, gx), d, xx + x);
    hn::StoreU(hn::Mul(gy, gy), d, yy + x);
    hn::StoreU(hn::Mul(gx, gy), d, xy + x);
  }
  plain::covarianceRow_32f(dx + x, dy + x, xx + x, yy + x, xy + x, n - x);
}

void CovarianceRow8u32f(const int16_t* dx, const int16_t* dy, float* xx, float* yy, float* xy,
                        int64_t n) {
  const hn::ScalableTag<float> d;
  const hn::Rebind<int32_t, decltype(d)> di;
  const hn::Rebind<int16_t, decltype(d)> dh;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    const auto gx = hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(dh, dx + x)));
    const auto gy = hn::ConvertTo(d, hn::PromoteTo(di, hn::LoadU(dh, dy + x)));
    hn::StoreU(hn::Mul(gx, gx), d, xx + x);
    hn::StoreU(hn::Mul(gy, gy), d, yy + x);
    hn::StoreU(hn::Mul(gx, gy), d, xy + x);
  }
  plain::covarianceRow_8u32f(dx + x, dy + x, xx + x, yy + x, xy + x, n - x);
}

// Eight pixels a pass: the six fields as six vectors, then interleaved into
// 48 consecutive floats by pairs (lambda1, lambda2), (x1, y1), (x2, y2) taken
// as 64-bit lanes.
void ValsVecsRow(const float* pa, const float* pc, const float* pb, float* dst, int64_t n,
                 float scale, float sign) {
  const hn::FixedTag<float, 8> d;
  const hn::Repartition<uint64_t, decltype(d)> d64;
  using V = hn::Vec<decltype(d)>;
  const V vs = hn::Set(d, scale), vsign = hn::Set(d, sign);
  const V factor = hn::Set(d, kThresholdFactor), floor = hn::Set(d, kNormFloor);
  const V four = hn::Set(d, 4.0f), half = hn::Set(d, 0.5f), one = hn::Set(d, 1.0f);
  const V zero = hn::Zero(d);
  int64_t x = 0;
  for (; x + 8 <= n; x += 8, dst += 48) {
    const V a = hn::Mul(vs, hn::LoadU(d, pa + x));
    const V b = hn::Mul(vs, hn::LoadU(d, pb + x));
    const V c = hn::Mul(vs, hn::LoadU(d, pc + x));
    const V t = hn::Mul(factor, MaxPs(d, a, c));
    const V bb = hn::Mul(b, b);
    const V det = hn::MulSub(a, c, bb);
    const auto degenerate = hn::Or(hn::Lt(det, t), hn::Lt(MinPs(d, a, c), t));
    const V amc = hn::Sub(a, c), apc = hn::Add(a, c);
    const V dd = hn::Sqrt(hn::MulAdd(amc, amc, hn::Mul(four, bb)));
    const V l1 = hn::Mul(hn::Add(apc, dd), half), l2 = hn::Mul(hn::Sub(apc, dd), half);
    const auto fixed = hn::Lt(hn::Abs(b), t);
    const V bs = hn::Mul(vsign, b);
    const V e1 = hn::Sub(l1, a), e2 = hn::Sub(l2, a);
    const V r1 = hn::Div(one, MaxPs(d, hn::Sqrt(hn::MulAdd(e1, e1, bb)), floor));
    const V r2 = hn::Div(one, MaxPs(d, hn::Sqrt(hn::MulAdd(e2, e2, bb)), floor));
    V x1 = hn::IfThenElse(fixed, zero, hn::Mul(bs, r1));
    V y1 = hn::IfThenElse(fixed, one, hn::Mul(e1, r1));
    V x2 = hn::IfThenElse(fixed, one, hn::Mul(bs, r2));
    V y2 = hn::IfThenElse(fixed, zero, hn::Mul(e2, r2));
    const V L1 = hn::IfThenZeroElse(degenerate, l1), L2 = hn::IfThenZeroElse(degenerate, l2);
    x1 = hn::IfThenZeroElse(degenerate, x1);
    y1 = hn::IfThenZeroElse(degenerate, y1);
    x2 = hn::IfThenZeroElse(degenerate, x2);
    y2 = hn::IfThenZeroElse(degenerate, y2);
    // Pairs of pixels 0, 1, 4, 5 (lower) and 2, 3, 6, 7 (upper), then in
    // pixel order: pixels 0..3 and 4..7.
    const V pLo = hn::InterleaveLower(d, L1, L2), pHi = hn::InterleaveUpper(d, L1, L2);
    const V qLo = hn::InterleaveLower(d, x1, y1), qHi = hn::InterleaveUpper(d, x1, y1);
    const V rLo = hn::InterleaveLower(d, x2, y2), rHi = hn::InterleaveUpper(d, x2, y2);
    auto* out = reinterpret_cast<uint64_t*>(dst);
    hn::StoreInterleaved3(hn::BitCast(d64, hn::ConcatLowerLower(d, pHi, pLo)),
                          hn::BitCast(d64, hn::ConcatLowerLower(d, qHi, qLo)),
                          hn::BitCast(d64, hn::ConcatLowerLower(d, rHi, rLo)), d64, out);
    hn::StoreInterleaved3(hn::BitCast(d64, hn::ConcatUpperUpper(d, pHi, pLo)),
                          hn::BitCast(d64, hn::ConcatUpperUpper(d, qHi, qLo)),
                          hn::BitCast(d64, hn::ConcatUpperUpper(d, rHi, rLo)), d64, out + 12);
  }
  plain::valsVecsRow(pa + x, pc + x, pb + x, dst, n - x, scale, sign);
}

void MinimumRow(const float* pa, const float* pc, const float* pb, float* dst, int64_t n,
                float halfScale) {
  const hn::ScalableTag<float> d;
  using V = hn::Vec<decltype(d)>;
  const int64_t N = static_cast<int64_t>(hn::Lanes(d));
  const V hs = hn::Set(d, halfScale), four = hn::Set(d, 4.0f);
  int64_t x = 0;
  for (; x + N <= n; x += N) {
    const V A = hn::LoadU(d, pa + x), B = hn::LoadU(d, pb + x), C = hn::LoadU(d, pc + x);
    const V amc = hn::Sub(A, C);
    const V q = hn::MulAdd(amc, amc, hn::Mul(four, hn::Mul(B, B)));
    hn::StoreU(hn::Mul(hs, hn::Sub(hn::Add(A, C), hn::Sqrt(q))), d, dst + x);
  }
  plain::minimumRow(pa + x, pc + x, pb + x, dst + x, n - x, halfScale);
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

VectorRows Rows() {
#if OXV_SIMD_FMA_TARGET
  return VectorRows{&CovarianceRow32f, &CovarianceRow8u32f, &ValsVecsRow, &MinimumRow};
#else
  return VectorRows{nullptr, nullptr, nullptr, nullptr};
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::eigen
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::eigen {

HWY_EXPORT(Rows);

VectorRows vectorRows() { return HWY_DYNAMIC_DISPATCH(Rows)(); }

}  // namespace oxv::eigen
#endif
