// Separable filter, integer path: vector stream and column kernels, compiled
// per target and chosen at run time.  Each computes, lane by lane, exactly
// the operations of its plain kernel in separable_kernels.h; tails run the
// plain arithmetic element by element, so no byte outside a row is touched.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/separable/separable_kernels_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "filter/separable/separable_kernels.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::separable {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;

template <typename Src>
HWY_INLINE hn::Vec<DI> LoadWide(const Src* p) {
  const DI di;
  const hn::Rebind<Src, DI> ds;
  return hn::PromoteTo(di, hn::LoadU(ds, p));
}

// Four vectors per step keep four independent chains in flight.
// out[e] = f32(sum_k c_k * p[e + k*stride]) * r.  When every partial sum is
// an integer of at most 2^24 the sum is formed in f32 by fused multiply-adds
// (every step exact, so the same value); otherwise in int32.
template <typename Src>
void ExactStream(const Src* HWY_RESTRICT p, int64_t n, int64_t stride, const RowConstants& rc,
                 int32_t kw, float* HWY_RESTRICT out) {
  const DF df;
  const DI di;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  const auto r = hn::Set(df, rc.reciprocal);
  auto loadF = [&](const Src* q) { return hn::ConvertTo(df, LoadWide(q)); };
  // f32 of an integer sum of 0 is +0; the float chain may end on -0.
  const auto zero = hn::Zero(df);
  auto scale = [&](hn::Vec<DF> sum) { return hn::Mul(hn::IfThenElseZero(hn::Ne(sum, zero), sum), r); };
  int64_t e = 0;
  if (rc.sumExactInFloat) {
    for (; e + 4 * L <= n; e += 4 * L) {
      const auto c0 = hn::Set(df, rc.coefFloat[0]);
      auto s0 = hn::Mul(c0, loadF(p + e));
      auto s1 = hn::Mul(c0, loadF(p + e + L));
      auto s2 = hn::Mul(c0, loadF(p + e + 2 * L));
      auto s3 = hn::Mul(c0, loadF(p + e + 3 * L));
      for (int32_t k = 1; k < kw; ++k) {
        const auto c = hn::Set(df, rc.coefFloat[k]);
        const Src* q = p + e + k * stride;
        s0 = hn::MulAdd(c, loadF(q), s0);
        s1 = hn::MulAdd(c, loadF(q + L), s1);
        s2 = hn::MulAdd(c, loadF(q + 2 * L), s2);
        s3 = hn::MulAdd(c, loadF(q + 3 * L), s3);
      }
      hn::StoreU(scale(s0), df, out + e);
      hn::StoreU(scale(s1), df, out + e + L);
      hn::StoreU(scale(s2), df, out + e + 2 * L);
      hn::StoreU(scale(s3), df, out + e + 3 * L);
    }
    for (; e + L <= n; e += L) {
      auto s0 = hn::Mul(hn::Set(df, rc.coefFloat[0]), loadF(p + e));
      for (int32_t k = 1; k < kw; ++k)
        s0 = hn::MulAdd(hn::Set(df, rc.coefFloat[k]), loadF(p + e + k * stride), s0);
      hn::StoreU(scale(s0), df, out + e);
    }
  } else {
    for (; e + 2 * L <= n; e += 2 * L) {
      const auto c0 = hn::Set(di, rc.coef[0]);
      auto s0 = hn::Mul(c0, LoadWide(p + e));
      auto s1 = hn::Mul(c0, LoadWide(p + e + L));
      for (int32_t k = 1; k < kw; ++k) {
        const auto c = hn::Set(di, rc.coef[k]);
        const Src* q = p + e + k * stride;
        s0 = hn::Add(s0, hn::Mul(c, LoadWide(q)));
        s1 = hn::Add(s1, hn::Mul(c, LoadWide(q + L)));
      }
      hn::StoreU(hn::Mul(hn::ConvertTo(df, s0), r), df, out + e);
      hn::StoreU(hn::Mul(hn::ConvertTo(df, s1), r), df, out + e + L);
    }
    for (; e + L <= n; e += L) {
      auto s0 = hn::Mul(hn::Set(di, rc.coef[0]), LoadWide(p + e));
      for (int32_t k = 1; k < kw; ++k)
        s0 = hn::Add(s0, hn::Mul(hn::Set(di, rc.coef[k]), LoadWide(p + e + k * stride)));
      hn::StoreU(hn::Mul(hn::ConvertTo(df, s0), r), df, out + e);
    }
  }
  exactStreamPlain(p + e, n - e, stride, rc, kw, out + e);
}

// t = c'_0 * p_0, then t = fma(c'_k, p_k, t).
template <typename Src>
void BlockStream(const Src* HWY_RESTRICT p, int64_t n, int64_t stride, const RowConstants& rc,
                 int32_t kw, float* HWY_RESTRICT out) {
  const DF df;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  auto load = [&](const Src* q) { return hn::ConvertTo(df, LoadWide(q)); };
  int64_t e = 0;
  for (; e + 4 * L <= n; e += 4 * L) {
    const auto c0 = hn::Set(df, rc.scaled[0]);
    auto t0 = hn::Mul(c0, load(p + e));
    auto t1 = hn::Mul(c0, load(p + e + L));
    auto t2 = hn::Mul(c0, load(p + e + 2 * L));
    auto t3 = hn::Mul(c0, load(p + e + 3 * L));
    for (int32_t k = 1; k < kw; ++k) {
      const auto c = hn::Set(df, rc.scaled[k]);
      const Src* q = p + e + k * stride;
      t0 = hn::MulAdd(c, load(q), t0);
      t1 = hn::MulAdd(c, load(q + L), t1);
      t2 = hn::MulAdd(c, load(q + 2 * L), t2);
      t3 = hn::MulAdd(c, load(q + 3 * L), t3);
    }
    hn::StoreU(t0, df, out + e);
    hn::StoreU(t1, df, out + e + L);
    hn::StoreU(t2, df, out + e + 2 * L);
    hn::StoreU(t3, df, out + e + 3 * L);
  }
  for (; e + L <= n; e += L) {
    auto t0 = hn::Mul(hn::Set(df, rc.scaled[0]), load(p + e));
    for (int32_t k = 1; k < kw; ++k)
      t0 = hn::MulAdd(hn::Set(df, rc.scaled[k]), load(p + e + k * stride), t0);
    hn::StoreU(t0, df, out + e);
  }
  blockStreamPlain(p + e, n - e, stride, rc, kw, out + e);
}

void ExactStream8u(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                   int32_t kw, float* out) {
  ExactStream(p, n, stride, rc, kw, out);
}
void ExactStream16s(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                    int32_t kw, float* out) {
  ExactStream(p, n, stride, rc, kw, out);
}
void BlockStream8u(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                   int32_t kw, float* out) {
  BlockStream(p, n, stride, rc, kw, out);
}
void BlockStream16s(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                    int32_t kw, float* out) {
  BlockStream(p, n, stride, rc, kw, out);
}

// acc = w_0 * R_0[x], acc = fma(w_k, R_k[x], acc); clamp; round under MXCSR.
template <typename Dst>
void Column(const ColumnWindow& win, int64_t n, Dst* HWY_RESTRICT dst) {
  const DF df;
  const DI di;
  const hn::Rebind<Dst, DI> dd;
  const int64_t L = static_cast<int64_t>(hn::Lanes(df));
  const auto lo = hn::Set(df, sizeof(Dst) == 1 ? 0.0f : -32768.0f);
  const auto hi = hn::Set(df, sizeof(Dst) == 1 ? 255.0f : 32767.0f);
  auto finish = [&](hn::Vec<DF> acc) {
    // Max(acc, lo) gives lo for NaN, as the plain kernel does.
    acc = hn::Min(hn::Max(acc, lo), hi);
    return hn::DemoteTo(dd, hn::NearestInt(acc));
  };
  int64_t x = 0;
  for (; x + 4 * L <= n; x += 4 * L) {
    const auto w0 = hn::Set(df, win.weights[0]);
    const float* r0 = win.rows[0] + x;
    auto a0 = hn::Mul(w0, hn::LoadU(df, r0));
    auto a1 = hn::Mul(w0, hn::LoadU(df, r0 + L));
    auto a2 = hn::Mul(w0, hn::LoadU(df, r0 + 2 * L));
    auto a3 = hn::Mul(w0, hn::LoadU(df, r0 + 3 * L));
    for (int32_t k = 1; k < win.taps; ++k) {
      const auto wk = hn::Set(df, win.weights[k]);
      const float* rk = win.rows[k] + x;
      a0 = hn::MulAdd(wk, hn::LoadU(df, rk), a0);
      a1 = hn::MulAdd(wk, hn::LoadU(df, rk + L), a1);
      a2 = hn::MulAdd(wk, hn::LoadU(df, rk + 2 * L), a2);
      a3 = hn::MulAdd(wk, hn::LoadU(df, rk + 3 * L), a3);
    }
    hn::StoreU(finish(a0), dd, dst + x);
    hn::StoreU(finish(a1), dd, dst + x + L);
    hn::StoreU(finish(a2), dd, dst + x + 2 * L);
    hn::StoreU(finish(a3), dd, dst + x + 3 * L);
  }
  for (; x + L <= n; x += L) {
    auto a0 = hn::Mul(hn::Set(df, win.weights[0]), hn::LoadU(df, win.rows[0] + x));
    for (int32_t k = 1; k < win.taps; ++k)
      a0 = hn::MulAdd(hn::Set(df, win.weights[k]), hn::LoadU(df, win.rows[k] + x), a0);
    hn::StoreU(finish(a0), dd, dst + x);
  }
  for (; x < n; ++x) {
    float acc = win.weights[0] * win.rows[0][x];
    for (int32_t k = 1; k < win.taps; ++k) acc = std::fma(win.weights[k], win.rows[k][x], acc);
    acc = acc > (sizeof(Dst) == 1 ? 0.0f : -32768.0f) ? acc : (sizeof(Dst) == 1 ? 0.0f : -32768.0f);
    acc = acc < (sizeof(Dst) == 1 ? 255.0f : 32767.0f) ? acc : (sizeof(Dst) == 1 ? 255.0f : 32767.0f);
    dst[x] = static_cast<Dst>(roundCurrent(acc));
  }
  (void)di;
}

void Column16s(const ColumnWindow& win, int64_t n, int16_t* dst) { Column(win, n, dst); }
void Column8u(const ColumnWindow& win, int64_t n, uint8_t* dst) { Column(win, n, dst); }

}  // namespace HWY_NAMESPACE
}  // namespace oxv::separable
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::separable {

HWY_EXPORT(ExactStream8u);
HWY_EXPORT(ExactStream16s);
HWY_EXPORT(BlockStream8u);
HWY_EXPORT(BlockStream16s);
HWY_EXPORT(Column16s);
HWY_EXPORT(Column8u);

void exactStreamVector(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out) {
  HWY_DYNAMIC_DISPATCH(ExactStream8u)(p, n, stride, rc, kw, out);
}
void exactStreamVector(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out) {
  HWY_DYNAMIC_DISPATCH(ExactStream16s)(p, n, stride, rc, kw, out);
}
void blockStreamVector(const uint8_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out) {
  HWY_DYNAMIC_DISPATCH(BlockStream8u)(p, n, stride, rc, kw, out);
}
void blockStreamVector(const int16_t* p, int64_t n, int64_t stride, const RowConstants& rc,
                       int32_t kw, float* out) {
  HWY_DYNAMIC_DISPATCH(BlockStream16s)(p, n, stride, rc, kw, out);
}
void columnVector16s(const ColumnWindow& win, int64_t n, int16_t* dst) {
  HWY_DYNAMIC_DISPATCH(Column16s)(win, n, dst);
}
void columnVector8u(const ColumnWindow& win, int64_t n, uint8_t* dst) {
  HWY_DYNAMIC_DISPATCH(Column8u)(win, n, dst);
}

}  // namespace oxv::separable
#endif  // HWY_ONCE
