// 32f flat morphology vector kernels: the row and column passes, the full
// 3x3 kernels and the arbitrary-mask kernel and its form for the 3x3 cross
// (morph_kernels-inl.h), compiled per target and chosen at run time (the
// separable scheme over the row ring is morph_walk_32f_simd.cpp).  Every
// element takes the comparison order of the plain kernels, whatever its
// position.
//
// The full 3x3 folds four destination rows in the grouping of the integer
// types where their source rows hold only finite values and no -0
// (CleanRows): there every fold yields the true maximum or minimum, so the
// bits are those of the ordered fold; steps whose rows are not clean fold in
// order (Kernel3x3Float in morph_kernels-inl.h; on planes whose destination
// is streamed, Kernel3x3Float32f below, which also requests the source rows
// of the next step ahead).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_kernels_32f_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "frame/simd.h"
#include "morphology/morph_kernels.h"
#include "morphology/morph_kernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {
OXV_MORPH_TARGET_PASSES(32f, float)
OXV_MORPH_TARGET_MASK(32f, float)
OXV_MORPH_TARGET_CROSS(32f, float)

// The full 3x3 on planes whose destination is streamed (StreamsRows): each
// four-row step folds its rows in the grouping of clean windows while it
// tallies source rows 2 .. 5 (Kernel3x3QuadTallied's tally) and requests the
// lines of the source rows the next step adds, at the unit's elements, so
// that they arrive from memory while this step folds and stores.  Measured
// faster there than examining each row by CleanRows first (one sequential
// read of the row, then the folds), which leaves the reads and the streamed
// stores to take turns.  A step whose rows are not clean is folded again in
// order (CleanQuadWalk), over the same destination elements.
//
// Units of at most 32 bytes, whatever the vector width: the step is bound by
// memory, and with 64-byte units (every load of a window row then meets two
// lines) it measured at half the speed on 3840x2160 planes, interleaved on
// one core, whether its streamed stores took 64 or 32 bytes.
template <bool kMax>
HWY_INLINE bool Kernel3x3QuadAhead(const float* s, int64_t srcStep, float* o, int64_t dstStep,
                                   int64_t len, int64_t c, int64_t aheadRows) {
  const hn::CappedTag<float, 8> d;
  const hn::Repartition<int32_t, decltype(d)> di;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  auto largest = hn::Zero(di);
  auto zeros = hn::Zero(di);
  // The rows ahead, formed only where some remain (none may lie past the plane).
  const float* ahead = aheadRows > 0 ? s + 6 * srcStep : nullptr;
  auto put = [&](hn::Vec<decltype(d)> v, float* p) OXV_MORPH_LAMBDA_INLINE {
    if (reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(L * 4) == 0) hn::Stream(v, d, p);
    else hn::StoreU(v, d, p);
  };
  auto unit = [&](int64_t x) OXV_MORPH_LAMBDA_INLINE {
    for (int64_t r = 0; r < aheadRows; ++r) hwy::Prefetch(ahead + r * srcStep + x);
    auto h = [&](int64_t r) OXV_MORPH_LAMBDA_INLINE {
      const float* q = s + r * srcStep + x;
      const auto first = hn::LoadU(d, q);
      if (r >= 2) TallyClean(di, first, largest, zeros);
      return Fold<kMax>(Fold<kMax>(first, hn::LoadU(d, q + c)), hn::LoadU(d, q + 2 * c));
    };
    const auto h0 = h(0), h1 = h(1), h2 = h(2), h3 = h(3), h4 = h(4), h5 = h(5);
    const auto m12 = Fold<kMax>(h1, h2), m34 = Fold<kMax>(h3, h4);
    put(Fold<kMax>(h0, m12), o + x);
    put(Fold<kMax>(m12, h3), o + dstStep + x);
    put(Fold<kMax>(h2, m34), o + 2 * dstStep + x);
    put(Fold<kMax>(m34, h5), o + 3 * dstStep + x);
  };
  // Units from the first aligned destination element on (the elements before
  // it computed twice, with the same values), the last one ending at len.
  const int64_t head = AlignHead(o, L);
  int64_t x = 0;
  if (head != 0) {
    unit(0);
    x = head;
  }
  for (; x + L <= len; x += L) unit(x);
  if (x < len) unit(len - L);
  return TallyIsClean(di, largest, zeros) && CleanRows(s + 2 * srcStep + len, srcStep, 2 * c, 4);
}

template <bool kMax>
HWY_INLINE void Kernel3x3Float32f(const float* src, int64_t srcStep, float* dst, int64_t dstStep,
                                  int64_t len, int64_t height, int32_t channels) {
  const int64_t L = static_cast<int64_t>(hn::Lanes(hn::CappedTag<float, 8>()));
  if (!StreamsRows<float>(len, height) || len < 2 * L)
    return Kernel3x3Float<kMax>(src, srcStep, dst, dstStep, len, height, channels);
  const int64_t c = channels;
  const int64_t readLen = len + 2 * c;
  CleanQuadWalk(
      height, true,
      [&](int64_t r) OXV_MORPH_LAMBDA_INLINE {
        return CleanRows(src + r * srcStep, srcStep, readLen, 1);
      },
      [&](int64_t y) OXV_MORPH_LAMBDA_INLINE {
        // The source rows y + 6 .. y + 9 that exist (height + 2 in all).
        const int64_t aheadRows = std::clamp<int64_t>(height + 2 - (y + 6), 0, 4);
        return Kernel3x3QuadAhead<kMax>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep,
                                        len, c, aheadRows);
      },
      [&](int64_t y) OXV_MORPH_LAMBDA_INLINE {
        Kernel3x3Quad<kMax, float>(src + y * srcStep, srcStep, dst + y * dstStep, dstStep, len, c,
                                   true);
      },
      [&](int64_t y) OXV_MORPH_LAMBDA_INLINE {
        Kernel3x3Single<kMax, float>(src + y * srcStep, srcStep, dst + y * dstStep, len, c, true);
      },
      [&](int64_t y, int64_t rows) OXV_MORPH_LAMBDA_INLINE {
        for (int64_t k = 0; k < rows; ++k)
          Kernel3x3Ordered<kMax>(src + (y + k) * srcStep, srcStep, dst + (y + k) * dstStep, len, c);
      });
  hwy::FlushStream();
}

void Kernel3x3Max32f(const float* src, int64_t srcStep, float* dst, int64_t dstStep, int64_t len,
                     int64_t height, int32_t d) {
  OXV_MORPH_VECTOR_ONLY(Kernel3x3Float32f<true>(src, srcStep, dst, dstStep, len, height, d);)
}
void Kernel3x3Min32f(const float* src, int64_t srcStep, float* dst, int64_t dstStep, int64_t len,
                     int64_t height, int32_t d) {
  OXV_MORPH_VECTOR_ONLY(Kernel3x3Float32f<false>(src, srcStep, dst, dstStep, len, height, d);)
}

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {
OXV_MORPH_EXPORT_PASSES(32f, float)
OXV_MORPH_EXPORT_MASK(32f, float)
OXV_MORPH_EXPORT_CROSS(32f, float)
OXV_MORPH_EXPORT_3X3(32f, float)
}  // namespace oxv::morph
#endif  // HWY_ONCE
