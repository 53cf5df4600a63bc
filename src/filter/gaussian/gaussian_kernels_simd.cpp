// Gaussian filter: the column kernels across many pixels at once and the
// vector kernel table, compiled once per target; the row kernels are in
// gaussian_rows_simd-inl.h, what both share in gaussian_vector-inl.h.  Every
// element goes through exactly the operations of its plain kernel
// (gaussian_kernels.h): MulAdd where the plain kernel has std::fma, Mul then
// Add elsewhere.  Elements left over at the end of a row take the plain
// per-element code, so no byte outside a row is touched.
//
//   colFixed<D, R>            3, 5 and 7 taps (and past the cache, 32f)
//   colAny<D>                 any size: colAnyFixed (radii 4 .. 15
//                             unrolled) or the run-time loops
//   colNoScratchFor<D>        colAnyFixed without the scratch rows
//   colTwoRowsFor<D>          two destination rows per pass (8u, 16s)
//   columnRows8u<R>           3, 5, 7 taps, two 8u destination rows per pass
//   kVectorTable              the GaussianKernelTable of this target
#include "frame/simd_256.h"  // first: before any Highway header
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "filter/gaussian/gaussian_kernels_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/cache_control.h>
#include <hwy/highway.h>

#include <array>
#include <utility>

#include "filter/gaussian/gaussian_fixed_driver.h"
#include "filter/gaussian/gaussian_kernels.h"
#include "filter/gaussian/gaussian_rows_simd-inl.h"
#include "filter/gaussian/gaussian_store-inl.h"
#include "filter/gaussian/gaussian_vector-inl.h"
#include "frame/simd.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::gaussian {
namespace HWY_NAMESPACE {
#if OXV_SIMD_FMA_TARGET
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using store::storeConverted;
using store::storeConverted4;

// ---- column kernels ----------------------------------------------------------------------
// Column stores: with Stream (float destinations of planes written past the
// cache) a vector at a vector-aligned address is stored non-temporally, any
// other as before; the values are the same.
template <bool Stream, typename D>
HWY_INLINE void storeColumn(VF s, D* p) {
  if constexpr (Stream) {
    static_assert(std::is_same_v<D, float>);
    const DF df;
    if (reinterpret_cast<uintptr_t>(p) % (hn::Lanes(df) * sizeof(float)) == 0) {
      hn::Stream(s, df, p);
    } else {
      hn::StoreU(s, df, p);
    }
  } else {
    storeConverted(s, p);
  }
}
template <bool Stream, typename D>
HWY_INLINE void storeColumn4(const VF* s, D* p) {
  if constexpr (Stream) {
    const int64_t N = static_cast<int64_t>(hn::Lanes(DF()));
    for (int u = 0; u < 4; ++u) storeColumn<true>(s[u], p + u * N);
  } else {
    storeConverted4(s, p);
  }
}

// Where the vector loops of a streamed column row start: a row that is not
// vector-aligned but float-aligned has its first vector stored at 0 (by the
// caller) and the loops start at the first aligned element, computing the
// elements between again (the same values); otherwise at 0.
HWY_INLINE int64_t streamStart(const float* out, int64_t n) {
  const int64_t bytes = static_cast<int64_t>(hn::Lanes(DF()) * sizeof(float));
  const int64_t a = static_cast<int64_t>(reinterpret_cast<uintptr_t>(out) % static_cast<uintptr_t>(bytes));
  if (a == 0 || a % 4 != 0 || n < (bytes - a) / 4 + static_cast<int64_t>(hn::Lanes(DF()))) return 0;
  return (bytes - a) / 4;
}

// The any-size column kernel with the radius known at compile time.  With
// Scratch it leaves the accumulator row and (integer destinations) the spare
// row as colAny does; without, it writes the destination row only, for
// callers that do not read the scratch rows again.
template <typename D, int R, bool Scratch, bool Stream = false>
void colAnyFixed(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
                 const float* h) {
  static_assert(!(Scratch && Stream));
  if (n <= 0) return;
  const DF df;
  constexpr int K = 2 * R + 1;
  const plain::Window w{pRing, ringStep, centre, K};
  const float* rows[K];
  for (int d = -R; d <= R; ++d) rows[d + R] = w.row(d);
  float* acc = w.row(-R);
  float* spare = reinterpret_cast<float*>(pRing + int64_t{K} * ringStep);
  D* out = static_cast<D*>(pDst);
  VF hk[R + 1];
  broadcastTaps<R>(h, hk);
  auto sumAt = [&](int64_t i, VF& a) { return columnSumVec<R>(rows, i, hk, a); };
  const int64_t N = vectorLanes();
  // With Scratch: the accumulators and (integer destinations) the sums of
  // the U vectors from element i kept in their scratch rows.
  auto keepScratch = [&](int64_t i, const VF* a, const VF* s, int U) {
    if constexpr (Scratch) {
      for (int u = 0; u < U; ++u) {
        hn::StoreU(a[u], df, acc + i + u * N);
        if constexpr (!std::is_same_v<D, float>) hn::StoreU(s[u], df, spare + i + u * N);
      }
    }
  };
  int64_t x = 0;
  if constexpr (Stream) {
    if (N > 0 && (x = streamStart(out, n)) != 0) {
      VF a;
      hn::StoreU(sumAt(0, a), df, out);
    }
  }
  if (N > 0) {
    // Strips of eight vectors with the taps outermost: each row pointer is
    // fetched once per strip and the sums stay in registers; every element
    // still takes its taps in the order of sumAt.
    constexpr int U = 8;
    for (; x + U * N <= n; x += U * N) {
      VF s[U], a[U];
      {
        const float* p0 = rows[0] + x;
        const float* p1 = rows[2 * R] + x;
        for (int u = 0; u < U; ++u)
          a[u] = hn::Mul(hk[0], hn::Add(hn::LoadU(df, p0 + u * N), hn::LoadU(df, p1 + u * N)));
      }
      for (int j = 1; j < R; ++j) {
        const float* p0 = rows[j] + x;
        const float* p1 = rows[2 * R - j] + x;
        const VF hj = hk[j];
        for (int u = 0; u < U; ++u)
          a[u] = hn::MulAdd(hj, hn::Add(hn::LoadU(df, p0 + u * N), hn::LoadU(df, p1 + u * N)), a[u]);
      }
      {
        const float* pc = rows[R] + x;
        for (int u = 0; u < U; ++u) s[u] = hn::MulAdd(hk[R], hn::LoadU(df, pc + u * N), a[u]);
      }
      keepScratch(x, a, s, U);
      storeColumn4<Stream>(s, out + x);
      storeColumn4<Stream>(s + 4, out + x + 4 * N);
    }
    for (; x + 4 * N <= n; x += 4 * N) {
      VF s[4], a[4];
      for (int u = 0; u < 4; ++u) s[u] = sumAt(x + u * N, a[u]);
      keepScratch(x, a, s, 4);
      storeColumn4<Stream>(s, out + x);
    }
    for (; x + N <= n; x += N) {
      VF a;
      const VF s = sumAt(x, a);
      keepScratch(x, &a, &s, 1);
      storeColumn<Stream>(s, out + x);
    }
  }
  for (; x < n; ++x) {
    const float s = plain::columnAnyAt(w, x, h, R);
    if constexpr (Scratch && !std::is_same_v<D, float>) spare[x] = s;
    out[x] = plain::toDestination<D>(s);
  }
  if constexpr (Stream) hwy::FlushStream();
}

template <typename D, bool Scratch>
HWY_INLINE auto colAnyFixedFor(int r) {
  return kernelForRadius<kMinFixedRadius, kMaxFixedRadius>(
      r, []<int R>() { return &colAnyFixed<D, R, Scratch>; });
}

template <typename D, int R, bool Stream = false>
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
  broadcastTaps<R>(h, hk);
  int64_t x = 0;
  auto sumAt = [&](int64_t i) {
    if (centreFirst) {
      const VF pair = hn::Add(hn::LoadU(df, rows[0] + i), hn::LoadU(df, rows[2] + i));
      return hn::MulAdd(hk[0], pair, hn::Mul(hk[1], hn::LoadU(df, rows[1] + i)));
    }
    return columnSumVec<R>(rows, i, hk);
  };
  if constexpr (Stream) {
    if (N > 0 && (x = streamStart(out, n)) != 0) hn::StoreU(sumAt(0), df, out);
  }
  if (N > 0) {
    for (; x + 4 * N <= n; x += 4 * N) {
      VF s[4];
      for (int u = 0; u < 4; ++u) s[u] = sumAt(x + u * N);
      storeColumn4<Stream>(s, out + x);
    }
    for (; x + N <= n; x += N) storeColumn<Stream>(sumAt(x), out + x);
  }
  for (; x < n; ++x)
    out[x] = plain::toDestination<D>(centreFirst ? plain::columnSum3CentreFirstAt(w, x, h)
                                                 : plain::columnSumAt(w, x, h, R));
  if constexpr (Stream) hwy::FlushStream();
  (void)kernelSize;
}

template <typename D>
void colAny(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
            const float* h, int32_t kernelSize, int32_t exceedsCache) {
  if (n <= 0) return;
  if (const auto fixed = colAnyFixedFor<D, true>(kernelSize >> 1)) {
    fixed(pRing, ringStep, centre, pDst, n, h);
    return;
  }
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

template <typename D, int R, bool Stream>
void colAnyNoScratchEntry(uint8_t* pRing, int64_t ringStep, int32_t centre, void* pDst, int64_t n,
                          const float* h, int32_t, int32_t) {
  colAnyFixed<D, R, false, Stream>(pRing, ringStep, centre, pDst, n, h);
}

// The any-size column kernels store past the cache up to this radius: the
// fewer the taps, the more of a call the destination traffic is (measured:
// a gain at 11 taps, none at 21).
inline constexpr int kMaxStreamRadius = 7;

template <typename D, bool Stream = false>
ColumnKernel colNoScratchFor(int r) {
  return kernelForRadius<kMinFixedRadius, Stream ? kMaxStreamRadius : kMaxFixedRadius>(
      r, []<int R>() { return &colAnyNoScratchEntry<D, R, Stream>; });
}

// Destination rows y and y + 1 of the any-size column kernel in one pass over
// the window rows y - R .. y + 1 + R (ring slots counted modulo `slots` from
// the centre slot of row y): each ring row is loaded once for both rows, and
// every element still takes its taps in the order of colAnyFixed.  Row
// y + 1 is left out when pDst1 is null.  Nothing but the destination rows is
// written.
template <typename D, int R>
void colAnyTwoRows(uint8_t* pRing, int64_t ringStep, int32_t centre, int32_t slots, void* pDst0,
                   void* pDst1, int64_t n, const float* h) {
  if (n <= 0) return;
  const DF df;
  const plain::Window w0{pRing, ringStep, centre, slots};
  const plain::Window w1{pRing, ringStep, centre + 1 == slots ? 0 : centre + 1, slots};
  const float* rows[2 * R + 2];
  for (int i = 0; i < 2 * R + 2; ++i) rows[i] = w0.row(i - R);
  D* out0 = static_cast<D*>(pDst0);
  D* out1 = static_cast<D*>(pDst1);
  VF hk[R + 1];
  broadcastTaps<R>(h, hk);
  const int64_t N = vectorLanes();
  int64_t x = 0;
  if (N > 0 && out1 != nullptr) {
    // Row y takes rows j and 2R - j at tap j, row y + 1 rows j + 1 and
    // 2R + 1 - j: the low row of one tap of y + 1 is the low row of the next
    // tap of y, the high row of one tap of y the high row of the next of y + 1.
    constexpr int U = 2;
    for (; x + U * N <= n; x += U * N) {
      VF a0[U], a1[U], lo[U], hi[U];
      for (int u = 0; u < U; ++u) {
        const int64_t i = x + u * N;
        const VF hi0 = hn::LoadU(df, rows[2 * R] + i);
        lo[u] = hn::LoadU(df, rows[1] + i);
        a0[u] = hn::Mul(hk[0], hn::Add(hn::LoadU(df, rows[0] + i), hi0));
        a1[u] = hn::Mul(hk[0], hn::Add(lo[u], hn::LoadU(df, rows[2 * R + 1] + i)));
        hi[u] = hi0;
      }
      for (int j = 1; j < R; ++j) {
        for (int u = 0; u < U; ++u) {
          const int64_t i = x + u * N;
          const VF hiNew = hn::LoadU(df, rows[2 * R - j] + i);
          const VF loNew = hn::LoadU(df, rows[j + 1] + i);
          a0[u] = hn::MulAdd(hk[j], hn::Add(lo[u], hiNew), a0[u]);
          a1[u] = hn::MulAdd(hk[j], hn::Add(loNew, hi[u]), a1[u]);
          lo[u] = loNew;
          hi[u] = hiNew;
        }
      }
      // lo: row R (the centre of y), hi: row R + 1 (the centre of y + 1).
      for (int u = 0; u < U; ++u) {
        storeConverted(hn::MulAdd(hk[R], lo[u], a0[u]), out0 + x + u * N);
        storeConverted(hn::MulAdd(hk[R], hi[u], a1[u]), out1 + x + u * N);
      }
    }
  }
  if (N > 0) {
    for (int64_t e = x; e + N <= n; e += N) {
      storeConverted(columnSumVec<R>(rows, e, hk), out0 + e);
      if (out1 != nullptr) storeConverted(columnSumVec<R>(rows + 1, e, hk), out1 + e);
      x = e + N;
    }
  }
  for (; x < n; ++x) {
    out0[x] = plain::toDestination<D>(plain::columnSumAt(w0, x, h, R));
    if (out1 != nullptr) out1[x] = plain::toDestination<D>(plain::columnSumAt(w1, x, h, R));
  }
}

template <typename D>
ColumnTwoRowsKernel colTwoRowsFor(int r) {
  return kernelForRadius<kMinFixedRadius, kMaxFixedRadius>(
      r, []<int R>() { return &colAnyTwoRows<D, R>; });
}

// 3-, 5- and 7-tap column kernels of 8u destinations over two destination
// rows at a time (gaussian_fixed_driver.h): the window of row y + 1 is that
// of row y shifted by one ring row, so a step over both loads the 2R + 2
// rows once.  Each element takes its taps in the order of colFixed and the
// same conversion.  The ring has `slots` rows; ring row (centre + d) mod
// slots holds the source row at distance d from destination row y.
template <int R>
void columnRows8u(uint8_t* pRing, int64_t ringStep, int32_t centre, int32_t slots,
                  uint8_t* pDst0, uint8_t* pDst1, int64_t n, const float* h) {
  if (n <= 0) return;
  const DF df;
  constexpr int K = 2 * R + 1;
  const plain::Window w0{pRing, ringStep, centre, slots};
  // rows[i]: the source row at distance i - R from destination row y.
  const float* rows[K + 1];
  for (int i = 0; i <= K; ++i) rows[i] = w0.row(i - R);
  VF hk[R + 1];
  broadcastTaps<R>(h, hk);
  const int64_t N = static_cast<int64_t>(hn::Lanes(df));
  // The sum of destination row y + o (o = 0, 1) at element i, in the order
  // of the one-row kernel.
  auto sumAt = [&](int o, int64_t i) OXV_GAUSSIAN_LAMBDA_INLINE { return columnSumVec<R>(rows + o, i, hk); };
  int64_t x = 0;
  if (pDst1 != nullptr) {
    for (; x + 4 * N <= n; x += 4 * N) {
      VF s0[4], s1[4];
      for (int u = 0; u < 4; ++u) {
        s0[u] = sumAt(0, x + u * N);
        s1[u] = sumAt(1, x + u * N);
      }
      store::storeBounded8u4(s0, pDst0 + x);
      store::storeBounded8u4(s1, pDst1 + x);
    }
    for (; x + N <= n; x += N) {
      const VF s0 = sumAt(0, x), s1 = sumAt(1, x);
      storeConverted(s0, pDst0 + x);
      storeConverted(s1, pDst1 + x);
    }
    const plain::Window w1{pRing, ringStep, centre + 1 == slots ? 0 : centre + 1, slots};
    for (int64_t e = x; e < n; ++e) pDst1[e] = plain::toDestination<uint8_t>(plain::columnSumAt(w1, e, h, R));
  } else {
    for (; x + 4 * N <= n; x += 4 * N) {
      VF s0[4];
      for (int u = 0; u < 4; ++u) s0[u] = sumAt(0, x + u * N);
      storeConverted4(s0, pDst0 + x);
    }
    for (; x + N <= n; x += N) {
      const VF s0 = sumAt(0, x);
      storeConverted(s0, pDst0 + x);
    }
  }
  for (; x < n; ++x) pDst0[x] = plain::toDestination<uint8_t>(plain::columnSumAt(w0, x, h, R));
}

}  // namespace

// ---- per-target lookups -------------------------------------------------------------

// The two-row any-size column kernel of the 8u or 16s destination group for
// kernel size k, or null.
ColumnTwoRowsKernel VectorColumnTwoRows(int32_t group, int32_t kernelSize) {
  const int r = kernelSize >> 1;
  switch (group) {
    case kColumnGroup8u:
      return colTwoRowsFor<uint8_t>(r);
    case kColumnGroup16s:
      return colTwoRowsFor<int16_t>(r);
    default:
      return nullptr;
  }
}

// The one-channel any-size range kernel of an integer source (type index 0
// 8u, 1 16u, 2 16s) for kernel size k, or null.
RowRangeKernel VectorRowRangeC1(int32_t typeIndex, int32_t kernelSize) {
  const int r = kernelSize >> 1;
  switch (typeIndex) {
    case 0:
      return rowRangeFor<uint8_t>(r);
    case 1:
      return rowRangeFor<uint16_t>(r);
    case 2:
      return rowRangeFor<int16_t>(r);
    default:
      return nullptr;
  }
}

// The any-size column kernel of destination group g that writes the
// destination row only, or null.
ColumnKernel VectorColumnNoScratch(int32_t group, int32_t kernelSize) {
  const int r = kernelSize >> 1;
  switch (group) {
    case kColumnGroup8u:
      return colNoScratchFor<uint8_t>(r);
    case kColumnGroup16u:
      return colNoScratchFor<uint16_t>(r);
    case kColumnGroup16s:
      return colNoScratchFor<int16_t>(r);
    default:
      return colNoScratchFor<float>(r);
  }
}

// The 32f column kernel of a kernel size that stores past the cache (the
// table's fixed-tap kernel, or the any-size kernel without scratch rows,
// with the same values), or null.
ColumnKernel VectorColumnPastCache32f(int32_t kernelSize) {
  switch (gaussianTapClass(kernelSize)) {
    case 0:
      return &colFixed<float, 1, true>;
    case 1:
      return &colFixed<float, 2, true>;
    case 2:
      return &colFixed<float, 3, true>;
    default:
      return colNoScratchFor<float, true>(kernelSize >> 1);
  }
}

// The two-row 8u column kernel of tap class 0, 1 or 2, or null.
ColumnRowsKernel VectorColumnRows8u(int32_t tapClass) {
  switch (tapClass) {
    case 0:
      return &columnRows8u<1>;
    case 1:
      return &columnRows8u<2>;
    case 2:
      return &columnRows8u<3>;
    default:
      return nullptr;
  }
}

// Only targets whose MulAdd fuses may serve; the dispatcher may pick another
// (a processor below AVX2, or a target chosen while a test masked the others).
const GaussianKernelTable* VectorKernelTable() { return &kVectorTable; }

#else  // not a fused target: no vector kernels

const GaussianKernelTable* VectorKernelTable() { return nullptr; }
ColumnTwoRowsKernel VectorColumnTwoRows(int32_t, int32_t) { return nullptr; }
RowRangeKernel VectorRowRangeC1(int32_t, int32_t) { return nullptr; }
ColumnKernel VectorColumnNoScratch(int32_t, int32_t) { return nullptr; }
ColumnKernel VectorColumnPastCache32f(int32_t) { return nullptr; }
ColumnRowsKernel VectorColumnRows8u(int32_t) { return nullptr; }

#endif  // OXV_SIMD_FMA_TARGET

}  // namespace HWY_NAMESPACE
}  // namespace oxv::gaussian
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::gaussian {

HWY_EXPORT(VectorKernelTable);
HWY_EXPORT(VectorRowRangeC1);
HWY_EXPORT(VectorColumnNoScratch);
HWY_EXPORT(VectorColumnRows8u);

RowRangeKernel gaussianVectorRowRangeC1(int32_t typeIndex, int32_t kernelSize) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorRowRangeC1)(typeIndex, kernelSize);
}

ColumnKernel gaussianVectorColumnNoScratch(int32_t group, int32_t kernelSize) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorColumnNoScratch)(group, kernelSize);
}

ColumnRowsKernel gaussianVectorColumnRows8u(int32_t tapClass) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorColumnRows8u)(tapClass);
}

const GaussianKernelTable* gaussianVectorKernels() {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorKernelTable)();
}

HWY_EXPORT(VectorColumnTwoRows);
HWY_EXPORT(VectorColumnPastCache32f);

ColumnKernel gaussianVectorColumnPastCache32f(int32_t kernelSize) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorColumnPastCache32f)(kernelSize);
}

ColumnTwoRowsKernel gaussianVectorColumnTwoRows(int32_t group, int32_t kernelSize) {
  if (!simd::enabled()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(VectorColumnTwoRows)(group, kernelSize);
}

}  // namespace oxv::gaussian
#endif
