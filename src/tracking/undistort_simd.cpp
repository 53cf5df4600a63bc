// Lens undistortion: the radial row kernel across many pixels at once,
// compiled once per target.  Positions and weights take the plain kernel's
// single-precision operations lane by lane (no fused step); the source
// pixels are loaded lane by lane (8u three channels: gathered, the same
// bytes), blended in the same order and written for the lanes whose
// position is inside; outside lanes sample pixel (0, 0) and are not
// written.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tracking/undistort_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <xmmintrin.h>

#include <type_traits>

#include "frame/simd.h"
#include "tracking/undistort.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::undistort {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
constexpr size_t kMaxLanes = HWY_MAX_BYTES / sizeof(float);

template <typename T, int C, int O>
int64_t Row(const RadialRow& r) {
  const RadialCall& a = *r.call;
  const RadialConstants& k = *a.k;
  const DF df;
  const DI di;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const int64_t W = a.width;
  // The 32f three-channel kernel with a buffer chains the last W mod 4
  // columns: the plain kernel does them.
  const int64_t end = (std::is_same_v<T, float> && C == 3 && O == 2) ? W - W % 4 : W;
  const bool noBuffer = O == static_cast<int>(UndistortOrder::kNoBuffer);
  const bool floatOrder = O == static_cast<int>(UndistortOrder::kFloatBuffer);
  const VF cx = hn::Set(df, k.cx), ifx2 = hn::Set(df, k.ifx2), k1 = hn::Set(df, k.k1), k2 = hn::Set(df, k.k2);
  const VF c = hn::Set(df, r.c), ry = hn::Set(df, r.ry), dy = hn::Set(df, r.dy);
  const VF fy = hn::Set(df, static_cast<float>(r.y));
  const VF zero = hn::Zero(df), one = hn::Set(df, 1.0f), half = hn::Set(df, 0.5f);
  const VF wl = hn::Set(df, k.wLast), hl = hn::Set(df, k.hLast);
  const VI step = hn::Set(di, static_cast<int32_t>(a.srcStep));
  const VI pixelBytes = hn::Set(di, static_cast<int32_t>(C * sizeof(T)));
  T* out = reinterpret_cast<T*>(a.dst + r.y * a.dstStep);
  int64_t x = r.x0;
  // Column numbers as integers, converted each step (exactly the plain
  // kernel's conversions).
  VI ix = hn::Iota(di, static_cast<int32_t>(x));
  const VI lanes = hn::Set(di, static_cast<int32_t>(N));
  for (; x + N <= end; x += N, ix = hn::Add(ix, lanes)) {
    const VF fx = hn::ConvertTo(df, ix);
    VF dx, x2, rx;
    if (r.colDx != nullptr) {
      dx = hn::LoadU(df, r.colDx + x);
      x2 = hn::LoadU(df, r.colX2 + x);
      rx = hn::LoadU(df, r.colRx + x);
    } else {
      dx = hn::Sub(fx, cx);
      x2 = noBuffer ? hn::Mul(hn::Mul(ifx2, dx), dx) : hn::Mul(hn::Mul(dx, dx), ifx2);
      rx = hn::Mul(hn::Add(hn::Mul(x2, k2), k1), x2);
    }
    const VF rad = floatOrder ? hn::Add(hn::Mul(x2, c), hn::Add(rx, ry))
                              : hn::Add(rx, hn::Add(hn::Mul(c, x2), ry));
    const VF u = hn::Add(hn::Mul(dx, rad), fx), v = hn::Add(hn::Mul(dy, rad), fy);
    const auto inside = hn::And(hn::And(hn::Ge(u, zero), hn::Lt(u, wl)), hn::And(hn::Ge(v, zero), hn::Lt(v, hl)));
    if (hn::AllFalse(df, inside)) continue;
    const VF uu = hn::IfThenElseZero(inside, u), vv = hn::IfThenElseZero(inside, v);
    const VI i = hn::ConvertTo(di, uu), j = hn::ConvertTo(di, vv);
    const VF fa = hn::Sub(uu, hn::ConvertTo(df, i)), fb = hn::Sub(vv, hn::ConvertTo(df, j));
    const VF ra = hn::Sub(one, fa), rb = hn::Sub(one, fb);
    const VF w00 = hn::Mul(ra, rb), w10 = hn::Mul(fa, rb), w01 = hn::Mul(ra, fb), w11 = hn::Mul(fa, fb);
    const VI off0 = hn::Add(hn::Mul(j, step), hn::Mul(i, pixelBytes));
    alignas(64) T res[C][kMaxLanes];
    // The four neighbours of every lane and channel, loaded one by one
    // (exactly the elements the plain kernel reads), then blended across
    // the lanes.
    // Integer samples stay integers until a whole vector converts them.
    // 8u, three channels: the six bytes of a pixel pair in a row are the
    // two 32-bit words at its first byte and two bytes on (bytes 2 and 3 in
    // both), gathered for all lanes at once.
    constexpr bool kGathered = std::is_same_v<T, uint8_t> && C == 3;
    using Q = std::conditional_t<std::is_same_v<T, float>, float, int32_t>;
    alignas(64) Q q[kGathered ? 1 : C][4][kMaxLanes];
    VI g[4];  // rows j, j + 1: words at 0 and 2
    if constexpr (kGathered) {
      const int32_t* base = reinterpret_cast<const int32_t*>(a.src);
      const VI off1 = hn::Add(off0, step), two = hn::Set(di, 2);
      g[0] = hn::GatherOffset(di, base, off0);
      g[1] = hn::GatherOffset(di, base, hn::Add(off0, two));
      g[2] = hn::GatherOffset(di, base, off1);
      g[3] = hn::GatherOffset(di, base, hn::Add(off1, two));
    } else {
      alignas(64) int32_t o0[kMaxLanes];
      hn::Store(off0, di, o0);
      for (int64_t l = 0; l < N; ++l) {
        const T* r0 = reinterpret_cast<const T*>(a.src + o0[l]);
        const T* r1 = reinterpret_cast<const T*>(a.src + o0[l] + a.srcStep);
        for (int ch = 0; ch < C; ++ch) {
          q[ch][0][l] = r0[ch];
          q[ch][1][l] = r0[C + ch];
          q[ch][2][l] = r1[ch];
          q[ch][3][l] = r1[C + ch];
        }
      }
    }
    // Neighbour n (0: (i, j), 1: (i + 1, j), 2: (i, j + 1), 3: (i + 1, j + 1)).
    const auto sample = [&](int ch, int n) {
      if constexpr (std::is_same_v<T, float>) {
        return hn::Load(df, q[ch][n]);
      } else if constexpr (kGathered) {
        // Byte e of the pair: word 0 byte e (e < 4), word 2 byte e - 2.
        const int e = (n & 1) * C + ch;
        const VI word = g[(n & 2) + (e < 4 ? 0 : 1)];
        const int shift = 8 * (e < 4 ? e : e - 2);
        const VI bytes = shift == 0 ? word : shift == 8 ? hn::ShiftRight<8>(word)
                                         : shift == 16 ? hn::ShiftRight<16>(word) : hn::ShiftRight<24>(word);
        return hn::ConvertTo(df, hn::And(bytes, hn::Set(di, 0xFF)));
      } else {
        return hn::ConvertTo(df, hn::Load(di, q[ch][n]));
      }
    };
    for (int ch = 0; ch < C; ++ch) {
      const VF p00 = sample(ch, 0), p10 = sample(ch, 1), p01 = sample(ch, 2), p11 = sample(ch, 3);
      if constexpr (std::is_same_v<T, float>) {
        const VF s = hn::Add(hn::Add(hn::Mul(p00, w00), hn::Mul(p10, w10)),
                             hn::Add(hn::Mul(p01, w01), hn::Mul(p11, w11)));
        hn::Store(s, df, reinterpret_cast<float*>(res[ch]));
      } else {
        const VF s = hn::Add(hn::Add(hn::Mul(p00, w00), hn::Mul(p01, w01)),
                             hn::Add(hn::Mul(p10, w10), hn::Mul(p11, w11)));
        alignas(64) int32_t t[kMaxLanes];
        hn::Store(hn::ConvertTo(di, hn::Add(s, half)), di, t);
        for (int64_t l = 0; l < N; ++l) res[ch][l] = static_cast<T>(t[l]);
      }
    }
    alignas(64) int32_t flag[kMaxLanes];
    hn::Store(hn::VecFromMask(di, hn::RebindMask(di, inside)), di, flag);
    for (int64_t l = 0; l < N; ++l)
      if (flag[l] != 0)
        for (int ch = 0; ch < C; ++ch) out[(x + l) * C + ch] = res[ch][l];
  }
  return x;
}

template <bool Tangential>
int64_t MapRowKernel(const MapRow& r) {
  const MapCall& a = *r.call;
  const MapConstants& k = *a.k;
  const DF df;
  const DI di;
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  const VF cx = hn::Set(df, k.cx), k1 = hn::Set(df, k.k1), k2 = hn::Set(df, k.k2);
  const VF dy = hn::Set(df, r.dy), fy = hn::Set(df, static_cast<float>(r.y));
  const VF r0 = hn::Set(df, r.r0), r1 = hn::Set(df, r.r1), r2 = hn::Set(df, r.r2);
  const VF ifx2 = hn::Set(df, k.ifx2), ifx = hn::Set(df, k.ifx), p2x2 = hn::Set(df, k.p2x2);
  const VF p2fx = hn::Set(df, k.p2fx), p1fy = hn::Set(df, k.p1fy);
  VI ix = hn::Iota(di, 0);
  const VI lanes = hn::Set(di, static_cast<int32_t>(N));
  int64_t x = 0;
  for (; x + N <= a.width; x += N, ix = hn::Add(ix, lanes)) {
    const VF fx = hn::ConvertTo(df, ix);
    VF c0, c1, c2;
    if (r.col0 != nullptr) {
      c0 = hn::LoadU(df, r.col0 + x);
      c1 = hn::LoadU(df, r.col1 + x);
      c2 = hn::LoadU(df, r.col2 + x);
    } else {
      c0 = hn::Sub(fx, cx);
      if (!Tangential) {
        c1 = hn::Mul(hn::Mul(c0, c0), ifx2);
        c2 = hn::Mul(hn::Add(hn::Mul(c1, k2), k1), c1);
      } else {
        const VF xn = hn::Mul(c0, ifx);
        c1 = hn::Mul(xn, p2x2);
        c2 = hn::Mul(xn, xn);
      }
    }
    VF mx, my;
    if (!Tangential) {
      const VF rad = hn::Add(hn::Mul(c1, r1), hn::Add(c2, r2));
      mx = hn::Add(hn::Mul(c0, rad), fx);
      my = hn::Add(hn::Mul(dy, rad), fy);
    } else {
      const VF rr = hn::Add(c2, r0);
      const VF rad = hn::Mul(hn::Add(hn::Mul(rr, k2), k1), rr);
      const VF t = hn::Add(hn::Add(rad, c1), r1);
      mx = hn::Add(hn::Mul(t, c0), hn::Add(hn::Mul(rr, p2fx), fx));
      my = hn::Add(hn::Mul(t, dy), hn::Add(hn::Mul(rr, p1fy), fy));
    }
    if (r.stream) {
      alignas(64) float bx[kMaxLanes], by[kMaxLanes];
      hn::Store(mx, df, bx);
      hn::Store(my, df, by);
      for (int64_t l = 0; l < N; l += 4) {
        _mm_stream_ps(r.xRow + x + l, _mm_load_ps(bx + l));
        _mm_stream_ps(r.yRow + x + l, _mm_load_ps(by + l));
      }
    } else {
      hn::StoreU(mx, df, r.xRow + x);
      hn::StoreU(my, df, r.yRow + x);
    }
  }
  return x;
}

template <typename T, int C>
RadialRowFn ForOrder(int order) {
  switch (order) {
    case 0: return Row<T, C, 0>;
    case 1: return Row<T, C, 1>;
    default: return Row<T, C, 2>;
  }
}

}  // namespace
#endif  // OXV_SIMD_FMA_TARGET

RadialRowFn VectorRow(int typeIndex, int channels, int order) {
#if OXV_SIMD_FMA_TARGET
  if (typeIndex == 0) return channels == 1 ? ForOrder<uint8_t, 1>(order) : ForOrder<uint8_t, 3>(order);
  if (typeIndex == 1) return channels == 1 ? ForOrder<uint16_t, 1>(order) : ForOrder<uint16_t, 3>(order);
  return channels == 1 ? ForOrder<float, 1>(order) : ForOrder<float, 3>(order);
#else
  (void)typeIndex;
  (void)channels;
  (void)order;
  return nullptr;
#endif
}

MapRowFn VectorMap(bool tangential) {
#if OXV_SIMD_FMA_TARGET
  return tangential ? MapRowKernel<true> : MapRowKernel<false>;
#else
  (void)tangential;
  return nullptr;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::undistort
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::undistort {

HWY_EXPORT(VectorRow);
HWY_EXPORT(VectorMap);

MapRowFn vectorMapRow(bool tangential) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorMap)(tangential);
}

RadialRowFn vectorRadialRow(int typeIndex, int channels, int order) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorRow)(typeIndex, channels, order);
}

}  // namespace oxv::undistort
#endif
