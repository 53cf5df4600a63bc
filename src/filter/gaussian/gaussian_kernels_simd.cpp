// Gaussian filter: the row and column kernels across many pixels at once,
// compiled once per target.  Every element goes through exactly the
// operations of its plain kernel (gaussian_kernels.h): MulAdd where the plain
// kernel has std::fma, Mul then Add elsewhere.  Position rules (32-element
// blocks, groups of eight) are evaluated per vector, which never straddles
// a boundary because the vector length divides 16; elements left over at the
// end of a row are computed by the plain per-element code, so no byte
// outside a row is touched.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/gaussian/gaussian_kernels_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "filter/gaussian/gaussian_kernels.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gaussian {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;

// Lanes of one vector; the position rules need it to divide 16.
HWY_INLINE int64_t vectorLanes() {
  const int64_t n = static_cast<int64_t>(hn::Lanes(DF()));
  return n <= 16 ? n : 0;
}

template <typename T>
HWY_INLINE VF loadAsFloat(const T* p) {
  const DF df;
  if constexpr (std::is_same_v<T, float>) {
    return hn::LoadU(df, p);
  } else {
    const hn::Rebind<T, DF> dt;
    return hn::ConvertTo(df, hn::PromoteTo(DI(), hn::LoadU(dt, p)));
  }
}

// Integer pairs are summed exactly in 32-bit lanes; float pairs round once.
template <typename T>
HWY_INLINE VF pairAsFloat(const T* a, const T* b) {
  const DF df;
  if constexpr (std::is_same_v<T, float>) {
    return hn::Add(hn::LoadU(df, a), hn::LoadU(df, b));
  } else {
    const hn::Rebind<T, DF> dt;
    const DI di;
    return hn::ConvertTo(df, hn::Add(hn::PromoteTo(di, hn::LoadU(dt, a)),
                                     hn::PromoteTo(di, hn::LoadU(dt, b))));
  }
}

// ---- row kernels ------------------------------------------------------------------------
// hk holds the R + 1 coefficients broadcast (the destination may alias the
// half kernel as far as the compiler knows, so they are loaded once).
template <typename T, int Ch, int R, plain::RowOrder O>
HWY_INLINE VF rowFixedVec(const T* x, int64_t e, const VF* hk) {
  auto pair = [&](int j) {
    const int64_t d = int64_t{R - j} * Ch;
    return pairAsFloat(x + e - d, x + e + d);
  };
  auto hv = [&](int j) { return hk[j]; };
  const VF c = loadAsFloat(x + e);
  if constexpr (O == plain::RowOrder::kCentreFirst) {
    VF t = hn::Mul(hv(R), c);
    for (int j = R - 1; j >= 0; --j) t = hn::MulAdd(hv(j), pair(j), t);
    return t;
  } else if constexpr (O == plain::RowOrder::kStandard) {
    VF t = hn::Mul(hv(0), pair(0));
    for (int j = 1; j < R; ++j) t = hn::MulAdd(hv(j), pair(j), t);
    return hn::MulAdd(hv(R), c, t);
  } else {
    VF t = hn::Mul(hv(1), pair(1));
    t = hn::MulAdd(hv(0), pair(0), t);
    for (int j = 2; j < R; ++j) t = hn::MulAdd(hv(j), pair(j), t);
    return hn::MulAdd(hv(R), c, t);
  }
}

template <typename T, int Ch, int R>
void rowFixed(const void* pSrc, float* pDst, int64_t length, const float* h, int32_t) {
  if (length <= 0) return;
  const DF df;
  const T* x = static_cast<const T*>(pSrc);
  const int64_t n = length * Ch;
  const int64_t N = vectorLanes();
  VF hk[R + 1];
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
  int64_t e = 0;
  if (N > 0) {
    if constexpr (std::is_integral_v<T>) {
      for (; e + N <= n; e += N)
        hn::StoreU(rowFixedVec<T, Ch, R, plain::RowOrder::kCentreFirst>(x, e, hk), df, pDst + e);
    } else {
      const int64_t blockEnd = R == 1 ? 0 : n / 32 * 32;
      for (; e < blockEnd; e += N) {
        const VF v = (Ch == 3 && R == 3 && (e % 32) < 16)
                         ? rowFixedVec<T, Ch, R, plain::RowOrder::kStandard>(x, e, hk)
                         : rowFixedVec<T, Ch, R, plain::RowOrder::kBlock>(x, e, hk);
        hn::StoreU(v, df, pDst + e);
      }
      for (; e + N <= n; e += N)
        hn::StoreU(rowFixedVec<T, Ch, R, plain::RowOrder::kStandard>(x, e, hk), df, pDst + e);
    }
  }
  for (; e < n; ++e) pDst[e] = plain::rowFixedAt<T, Ch, R>(x, e, n, h);
}

HWY_INLINE VF laneTree(const VF* v) {
  VF w[8], u[4];
  for (int l = 0; l < 8; ++l) w[l] = hn::Add(v[l], v[l + 8]);
  for (int l = 0; l < 4; ++l) u[l] = hn::Add(w[l], w[l + 4]);
  return hn::Add(hn::Add(u[0], u[2]), hn::Add(u[1], u[3]));
}

// One channel, any size: outputs in whole groups of eight by vectors.
template <typename T>
void rowAnyC1(const T* x, float* pDst, int64_t n, const float* h, int r) {
  const DF df;
  const int64_t N = vectorLanes();
  const int64_t groupEnd = n / 8 * 8;
  const int M = r - 1;
  const int G = M / 16;
  const int m = M - 16 * G;
  int64_t e = 0;
  if (N > 0 && G == 0 && m <= 6) {
    // Few middle taps, applied one after another: four vectors at a time,
    // four independent chains of the same operations.
    constexpr int U = 4;
    const VF h0 = hn::Set(df, h[0]);
    const VF hr = hn::Set(df, h[r]);
    for (; e + U * N <= groupEnd; e += U * N) {
      VF y[U], s[U];
      for (int u = 0; u < U; ++u) {
        y[u] = hn::Mul(h0, pairAsFloat(x + e + u * N - r, x + e + u * N + r));
        s[u] = hn::Zero(df);
      }
      for (int j = 1; j <= M; ++j) {
        const VF hj = hn::Set(df, h[j]);
        for (int u = 0; u < U; ++u)
          s[u] = hn::MulAdd(hj, pairAsFloat(x + e + u * N - (r - j), x + e + u * N + (r - j)), s[u]);
      }
      for (int u = 0; u < U; ++u) {
        const VF v = r >= 2 ? hn::Add(s[u], y[u]) : y[u];
        hn::StoreU(hn::MulAdd(hr, loadAsFloat(x + e + u * N), v), df, pDst + e + u * N);
      }
    }
  }
  if (N > 0) {
    for (; e + N <= groupEnd; e += N) {
      auto pair = [&](int j) { return pairAsFloat(x + e - (r - j), x + e + (r - j)); };
      VF y = hn::Mul(hn::Set(df, h[0]), pair(0));
      if (r >= 2) {
        VF s = hn::Zero(df);
        if (G >= 1) {
          VF a[16];
          for (int l = 0; l < 16; ++l) a[l] = hn::Zero(df);
          for (int g = 0; g < G; ++g)
            for (int l = 0; l < 16; ++l) {
              const int j = 16 * g + 1 + l;
              a[l] = hn::MulAdd(hn::Set(df, h[j]), pair(j), a[l]);
            }
          s = laneTree(a);
        }
        if (m >= 7) {
          VF q[16];
          for (int l = 0; l < 16; ++l) {
            const int j = 16 * G + 1 + l;
            q[l] = l < m ? hn::Mul(hn::Set(df, h[j]), pair(j)) : hn::Zero(df);
          }
          s = hn::Add(s, laneTree(q));
        } else {
          for (int j = 16 * G + 1; j <= M; ++j) s = hn::MulAdd(hn::Set(df, h[j]), pair(j), s);
        }
        y = hn::Add(s, y);
      }
      hn::StoreU(hn::MulAdd(hn::Set(df, h[r]), loadAsFloat(x + e), y), df, pDst + e);
    }
  }
  for (; e < n; ++e) pDst[e] = plain::rowAnyC1At(x, e, n, h, r);
}

// Three channels, any size: the standard order.
template <typename T>
void rowAnyC3(const T* x, float* pDst, int64_t n, const float* h, int r) {
  const DF df;
  const int64_t N = vectorLanes();
  int64_t e = 0;
  if (N > 0) {
    // Four vectors at a time: four independent chains of the same operations.
    constexpr int U = 4;
    const VF h0 = hn::Set(df, h[0]);
    const VF hr = hn::Set(df, h[r]);
    for (; e + U * N <= n; e += U * N) {
      VF t[U];
      for (int u = 0; u < U; ++u)
        t[u] = hn::Mul(h0, pairAsFloat(x + e + u * N - int64_t{r} * 3, x + e + u * N + int64_t{r} * 3));
      for (int j = 1; j < r; ++j) {
        const VF hj = hn::Set(df, h[j]);
        const int64_t d = int64_t{r - j} * 3;
        for (int u = 0; u < U; ++u)
          t[u] = hn::MulAdd(hj, pairAsFloat(x + e + u * N - d, x + e + u * N + d), t[u]);
      }
      for (int u = 0; u < U; ++u)
        hn::StoreU(hn::MulAdd(hr, loadAsFloat(x + e + u * N), t[u]), df, pDst + e + u * N);
    }
    for (; e + N <= n; e += N) {
      auto pair = [&](int j) {
        const int64_t d = int64_t{r - j} * 3;
        return pairAsFloat(x + e - d, x + e + d);
      };
      VF t = hn::Mul(hn::Set(df, h[0]), pair(0));
      for (int j = 1; j < r; ++j) t = hn::MulAdd(hn::Set(df, h[j]), pair(j), t);
      hn::StoreU(hn::MulAdd(hn::Set(df, h[r]), loadAsFloat(x + e), t), df, pDst + e);
    }
  }
  for (; e < n; ++e) pDst[e] = plain::rowAnyC3At(x, e, h, r);
}

template <typename T, int Ch>
void rowAny(const void* pSrc, float* pDst, int64_t length, const float* h, int32_t kernelSize) {
  if (length <= 0) return;
  const T* x = static_cast<const T*>(pSrc);
  if constexpr (Ch == 1) {
    rowAnyC1(x, pDst, length, h, kernelSize >> 1);
  } else {
    rowAnyC3(x, pDst, length * 3, h, kernelSize >> 1);
  }
}

// ---- column kernels ----------------------------------------------------------------------
// Float sums to the destination type: above the top bound the top, below the
// bottom bound the bottom (NaN too), else rounded in the current mode.
template <typename D>
HWY_INLINE void storeConverted(VF s, D* p) {
  const DF df;
  if constexpr (std::is_same_v<D, float>) {
    hn::StoreU(s, df, p);
  } else {
    const DI di;
    const VF lo = hn::Set(df, static_cast<float>(std::numeric_limits<D>::min()));
    const VF hi = hn::Set(df, static_cast<float>(std::numeric_limits<D>::max()));
    s = hn::IfThenElse(s > hi, hi, s);
    s = hn::IfThenElse(s >= lo, s, lo);  // NaN too
    const hn::Rebind<D, DF> dd;
    if constexpr (std::is_unsigned_v<D>) {
      // Rounded in the current mode: 0 <= s < 2^22, so s + 1.5 * 2^23 lands
      // where the float spacing is exactly 1 and rounds once, in the same
      // direction as a conversion of s (all four modes agree for s >= 0).
      const VF magic = hn::Set(df, 12582912.0f);
      const auto rounded = hn::Sub(hn::BitCast(di, hn::Add(s, magic)), hn::BitCast(di, magic));
      hn::StoreU(hn::DemoteTo(dd, rounded), dd, p);
    } else {
      hn::StoreU(hn::DemoteTo(dd, hn::NearestInt(s)), dd, p);
    }
  }
}

template <typename D, int R>
void colFixed(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
              const float* h, int32_t kernelSize, int32_t exceedsCache) {
  if (n <= 0) return;
  const DF df;
  const plain::Window w{pRing, ringStep, centre, 2 * R + 1};
  const float* rows[2 * R + 1];
  for (int d = -R; d <= R; ++d) rows[d + R] = w.row(d);
  D* out = static_cast<D*>(pDst);
  const bool centreFirst = std::is_same_v<D, float> && R == 1 && exceedsCache != 0;
  const int64_t N = vectorLanes();
  VF hk[R + 1];
  for (int j = 0; j <= R; ++j) hk[j] = hn::Set(df, h[j]);
  int64_t x = 0;
  if (N > 0) {
    for (; x + N <= n; x += N) {
      auto pair = [&](int d) {
        return hn::Add(hn::LoadU(df, rows[R - d] + x), hn::LoadU(df, rows[R + d] + x));
      };
      const VF c = hn::LoadU(df, rows[R] + x);
      VF s;
      if (centreFirst) {
        s = hn::MulAdd(hk[0], pair(1), hn::Mul(hk[1], c));
      } else {
        s = hn::Mul(hk[0], pair(R));
        for (int j = 1; j < R; ++j) s = hn::MulAdd(hk[j], pair(R - j), s);
        s = hn::MulAdd(hk[R], c, s);
      }
      storeConverted(s, out + x);
    }
  }
  for (; x < n; ++x)
    out[x] = plain::toDestination<D>(centreFirst ? plain::columnSum3CentreFirstAt(w, x, h)
                                                 : plain::columnSumAt(w, x, h, R));
  (void)kernelSize;
}

template <typename D>
void colAny(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
            const float* h, int32_t kernelSize, int32_t exceedsCache) {
  if (n <= 0) return;
  const DF df;
  const int r = kernelSize >> 1;
  const plain::Window w{pRing, ringStep, centre, kernelSize};
  float* acc = w.row(-r);
  float* spare = reinterpret_cast<float*>(pRing + int64_t{kernelSize} * ringStep);
  const float* centreRow = w.row(0);
  D* out = static_cast<D*>(pDst);
  const int64_t N = vectorLanes();
  int64_t x = 0;
  const int top = ((centre - r) % kernelSize + kernelSize) % kernelSize;
  const int bottom = (centre + r) % kernelSize;
  auto rowAt = [&](int i) { return reinterpret_cast<const float*>(pRing + i * ringStep); };
  if (N > 0) {
    // Four vectors at a time: four independent chains of the same operations.
    constexpr int U = 4;
    const VF h0 = hn::Set(df, h[0]);
    const VF hr = hn::Set(df, h[r]);
    for (; x + U * N <= n; x += U * N) {
      VF a[U];
      const float* far = rowAt(bottom);
      for (int u = 0; u < U; ++u)
        a[u] = hn::Mul(h0, hn::Add(hn::LoadU(df, acc + x + u * N), hn::LoadU(df, far + x + u * N)));
      int lo = top, hi = bottom;
      for (int j = 1; j < r; ++j) {
        lo = lo + 1 == kernelSize ? 0 : lo + 1;
        hi = hi == 0 ? kernelSize - 1 : hi - 1;
        const VF hj = hn::Set(df, h[j]);
        const float* pl = rowAt(lo);
        const float* ph = rowAt(hi);
        for (int u = 0; u < U; ++u)
          a[u] = hn::MulAdd(hj, hn::Add(hn::LoadU(df, pl + x + u * N), hn::LoadU(df, ph + x + u * N)), a[u]);
      }
      for (int u = 0; u < U; ++u) {
        hn::StoreU(a[u], df, acc + x + u * N);
        const VF s = hn::MulAdd(hr, hn::LoadU(df, centreRow + x + u * N), a[u]);
        if constexpr (!std::is_same_v<D, float>) hn::StoreU(s, df, spare + x + u * N);
        storeConverted(s, out + x + u * N);
      }
    }
    for (; x + N <= n; x += N) {
      VF a = hn::Mul(hn::Set(df, h[0]), hn::Add(hn::LoadU(df, acc + x), hn::LoadU(df, rowAt(bottom) + x)));
      // Rows at distance -(r - j) and r - j walk towards the centre.
      int lo = top, hi = bottom;
      for (int j = 1; j < r; ++j) {
        lo = lo + 1 == kernelSize ? 0 : lo + 1;
        hi = hi == 0 ? kernelSize - 1 : hi - 1;
        const VF p = hn::Add(hn::LoadU(df, rowAt(lo) + x), hn::LoadU(df, rowAt(hi) + x));
        a = hn::MulAdd(hn::Set(df, h[j]), p, a);
      }
      hn::StoreU(a, df, acc + x);
      const VF s = hn::MulAdd(hn::Set(df, h[r]), hn::LoadU(df, centreRow + x), a);
      if constexpr (!std::is_same_v<D, float>) hn::StoreU(s, df, spare + x);
      storeConverted(s, out + x);
    }
  }
  for (; x < n; ++x) {
    const float s = plain::columnAnyAt(w, x, h, r);
    if constexpr (!std::is_same_v<D, float>) spare[x] = s;
    out[x] = plain::toDestination<D>(s);
  }
  (void)exceedsCache;
}

struct VectorKernelSet {
  template <typename D, int R>
  static void colFixed(uint8_t* a, int64_t b, int32_t c, void* d, int64_t e, const float* f,
                       int32_t g, int32_t i) {
    HWY_NAMESPACE::colFixed<D, R>(a, b, c, d, e, f, g, i);
  }
  template <typename D>
  static void colAny(uint8_t* a, int64_t b, int32_t c, void* d, int64_t e, const float* f,
                     int32_t g, int32_t i) {
    HWY_NAMESPACE::colAny<D>(a, b, c, d, e, f, g, i);
  }
  template <typename T, int Ch, int R>
  static void rowFixed(const void* a, float* b, int64_t c, const float* d, int32_t e) {
    HWY_NAMESPACE::rowFixed<T, Ch, R>(a, b, c, d, e);
  }
  template <typename T, int Ch>
  static void rowAny(const void* a, float* b, int64_t c, const float* d, int32_t e) {
    HWY_NAMESPACE::rowAny<T, Ch>(a, b, c, d, e);
  }
};

const GaussianKernelTable kVectorTable = buildGaussianKernelTable<VectorKernelSet>();

}  // namespace

// Only targets whose MulAdd fuses may serve; the dispatcher may pick another
// (a processor below AVX2, or a target chosen while a test masked the others).
const GaussianKernelTable* VectorKernelTable() {
  return (HWY_TARGET & simd::kFmaTargets) != 0 ? &kVectorTable : nullptr;
}

}  // namespace HWY_NAMESPACE
}  // namespace oxv::gaussian
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::gaussian {

HWY_EXPORT(VectorKernelTable);

const GaussianKernelTable* gaussianVectorKernels() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorKernelTable)();
}

}  // namespace oxv::gaussian
#endif
