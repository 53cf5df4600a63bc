// 8u vector kernels of the pattern masks (cross, diamond, disk), as templates
// over the pattern, included once per target by the per-pattern units
// morph_pattern_{cross,diamond,disk}_8u_simd.cpp (one unit each, the disk's two
// operations one each, so that they compile side by side); the bytes of the plain kernels of
// morph_mask_shapes_8u.cpp (the maximum and minimum of bytes cannot depend on
// the grouping).  Each kernel reads only the source bytes under the pattern's
// taps and writes exactly rowBytes bytes of each destination row.
//
// Each pattern row is a run centred on the middle column, so a source row's
// runs of half-widths 0, 1, 2 .. grow one column on each side at a time; four
// destination rows at a time take every run of the source rows they share as
// it grows.  Destinations past the cache are streamed (StreamsRows,
// morph_units-inl.h).
#if defined(OXV_MORPH_PATTERN_8U_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_MORPH_PATTERN_8U_INL_H_
#undef OXV_MORPH_PATTERN_8U_INL_H_
#else
#define OXV_MORPH_PATTERN_8U_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "morphology/morph_shapes.h"
#include "morphology/morph_units-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {

#if OXV_SIMD_FMA_TARGET


// ---- pattern kernels --------------------------------------------------------------
// The widest half-width source row s of a group of G destination rows needs:
// the largest half-width of the pattern rows j = s - g, g < G.
template <const MorphPatternRows& P, int G>
constexpr int PatternReach(int s) {
  int h = -1;
  for (int g = 0; g < G; ++g) {
    const int j = s - g;
    if (j >= 0 && j < P.size && P.halfWidth[j] > h) h = P.halfWidth[j];
  }
  return h;
}

// Destination rows y .. y + G - 1 at byte x: source row y + s contributes its
// centred run of half-width P.halfWidth[s - g] to row y + g.
template <bool kMax, const MorphPatternRows& P, int G, bool kStream, class D>
HWY_INLINE void PatternUnit(D d, const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                            int64_t x, int64_t c) {
  constexpr int K = P.size, kHalf = K / 2;
  hn::Vec<D> acc[G];
  Static<G + K - 1>([&](auto S) OXV_MORPH_LAMBDA_INLINE {
    constexpr int s = decltype(S)::value;
    constexpr int reach = PatternReach<P, G>(s);
    const uint8_t* q = src + s * srcStep + x + kHalf * c;
    auto run = hn::LoadU(d, q);
    Static<reach + 1>([&](auto Hc) OXV_MORPH_LAMBDA_INLINE {
      constexpr int h = decltype(Hc)::value;
      if constexpr (h > 0) run = Fold<kMax>(Fold<kMax>(run, hn::LoadU(d, q - h * c)), hn::LoadU(d, q + h * c));
      Static<G>([&](auto Gc) OXV_MORPH_LAMBDA_INLINE {
        constexpr int g = decltype(Gc)::value;
        constexpr int j = s - g;
        if constexpr (j >= 0 && j < K) {
          if constexpr (P.halfWidth[j] == h) {
            if constexpr (j == 0) acc[g] = run;  // the first contribution of row g
            else acc[g] = Fold<kMax>(acc[g], run);
          }
        }
      });
    });
  });
  for (int g = 0; g < G; ++g) {
    if constexpr (kStream) Put(acc[g], d, dst + g * dstStep + x, true);
    else hn::StoreU(acc[g], d, dst + g * dstStep + x);
  }
}

// Streamed destinations (kStream) store through Put; others directly (the
// unrolled units keep no test per store).
template <bool kMax, const MorphPatternRows& P, bool kStream>
void PatternRowsTo(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t n,
                   int64_t rows, int64_t c) {
  constexpr bool stream = kStream;
  int64_t y = 0;
  for (; y + 4 <= rows; y += 4) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* o = dst + y * dstStep;
    ForEachUnitTo<uint8_t>(n, o, stream, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      PatternUnit<kMax, P, 4, kStream>(d, s, srcStep, o, dstStep, x, c);
    });
  }
  for (; y < rows; ++y) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* o = dst + y * dstStep;
    ForEachUnitTo<uint8_t>(n, o, stream, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      PatternUnit<kMax, P, 1, kStream>(d, s, srcStep, o, dstStep, x, c);
    });
  }
  if constexpr (kStream) hwy::FlushStream();
}

template <bool kMax, const MorphPatternRows& P>
void PatternRows(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t n,
                 int64_t rows, int64_t c) {
  if (StreamsRows<uint8_t>(n, rows)) return PatternRowsTo<kMax, P, true>(src, srcStep, dst, dstStep, n, rows, c);
  PatternRowsTo<kMax, P, false>(src, srcStep, dst, dstStep, n, rows, c);
}

#endif  // OXV_SIMD_FMA_TARGET

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#ifndef OXV_MORPH_TARGET_PATTERN
// Per-target entry point of pattern P and one operation (Op Max or Min),
// named with `Name`; empty on targets without fused multiply-adds (never
// dispatched to).  Needs OXV_MORPH_VECTOR_ONLY of morph_kernels-inl.h.
#define OXV_MORPH_TARGET_PATTERN_OP(Name, P, Op, kMax)                                         \
  void MaskPattern##Op##Name(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, \
                             int64_t rowBytes, int64_t rows, int32_t channels) {               \
    OXV_MORPH_VECTOR_ONLY(PatternRows<kMax, P>(src, srcStep, dst, dstStep, rowBytes, rows, channels);) \
  }
// Both operations.
#define OXV_MORPH_TARGET_PATTERN(Name, P)                                                      \
  OXV_MORPH_TARGET_PATTERN_OP(Name, P, Max, true)                                              \
  OXV_MORPH_TARGET_PATTERN_OP(Name, P, Min, false)
// Under HWY_ONCE: the dispatch table of one operation's entry point and
// vec::maskPattern<Name><Op> (a unit may hold one operation: the disk's take
// a unit each, so that they compile side by side).
#define OXV_MORPH_EXPORT_PATTERN_OP(Name, Op)                                                  \
  HWY_EXPORT(MaskPattern##Op##Name);                                                           \
  namespace vec {                                                                              \
  void maskPattern##Name##Op(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, \
                             int64_t rowBytes, int64_t rows, int32_t channels) {               \
    HWY_DYNAMIC_DISPATCH(MaskPattern##Op##Name)(src, srcStep, dst, dstStep, rowBytes, rows, channels); \
  }                                                                                            \
  }
#define OXV_MORPH_EXPORT_PATTERN(Name)                                                         \
  OXV_MORPH_EXPORT_PATTERN_OP(Name, Max)                                                       \
  OXV_MORPH_EXPORT_PATTERN_OP(Name, Min)
#endif  // OXV_MORPH_TARGET_PATTERN

#endif  // OXV_MORPH_PATTERN_8U_INL_H_
