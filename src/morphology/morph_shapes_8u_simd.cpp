// 8u vector kernels of the recognised mask shapes, compiled per target and
// chosen at run time; the bytes of the plain kernels of
// morph_mask_shapes_8u.cpp (the maximum and minimum of bytes cannot depend on
// the grouping).  Every kernel reads only the source bytes under its shape's
// taps and writes exactly rowBytes bytes of each destination row.
//
// - Pattern (cross, diamond, disk): morph_pattern_8u-inl.h, one unit per
//   pattern; vec::maskPattern here picks the unit.
// - The row-and-column kernels stream destinations past the cache
//   (StreamsRows, morph_units-inl.h).
// - Row and column (one full row R, one full column C): the row part of each
//   destination row is folded directly; the column parts of four
//   destination rows share the rows their windows have in common.
// - Row runs: the distinct runs of the mask rows are folded once per source
//   row, each from a shorter run it contains where there is one, into a ring
//   of row chunks on the stack; each destination row then folds one run per
//   mask row.  Masks whose ring would not fit take the runs directly, four
//   destination rows at a time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_shapes_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "frame/simd.h"
#include "morphology/morph_kernels-inl.h"
#include "morphology/morph_kernels_8u.h"
#include "morphology/morph_shapes.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {

#if OXV_SIMD_FMA_TARGET

// ---- row-and-column kernels ---------------------------------------------------------
// The fold of `taps` loads `dist` bytes apart.
template <bool kMax, class D>
HWY_INLINE hn::Vec<D> LineFold(D d, const uint8_t* p, int64_t dist, int64_t taps) {
  auto a = hn::LoadU(d, p);
  auto b = a;
  int64_t k = 1;
  for (; k + 2 <= taps; k += 2) {
    a = Fold<kMax>(a, hn::LoadU(d, p + k * dist));
    b = Fold<kMax>(b, hn::LoadU(d, p + (k + 1) * dist));
  }
  if (k < taps) a = Fold<kMax>(a, hn::LoadU(d, p + k * dist));
  return Fold<kMax>(a, b);
}

template <bool kMax>
void MaskRowColumnT(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                    int64_t n, int64_t rows, int64_t maskW, int64_t maskH, const uint8_t* mask,
                    int32_t channels) {
  const uint8_t* pairs = maskRunPairs(mask, maskW, maskH);
  const int64_t R = loadU16(pairs, 0), C = loadU16(pairs, 1);
  const int64_t c = channels;
  const bool stream = StreamsRows<uint8_t>(n, rows);
  const bool fetchAhead = FetchesAhead<uint8_t>(n, rows);
  int64_t y = 0;
  // Four rows: with r_k = column row k and b_k = column row mH + k, the
  // column parts are r0 r1 r2 + m, r1 r2 + m + b0, r2 + m + b0 b1 and
  // m + b0 b1 b2, m the fold of column rows 3 .. mH - 1 (none for mH = 3).
  for (; maskH >= 3 && y + 4 <= rows; y += 4) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* o = dst + y * dstStep;
    // The rows ahead are formed only where some remain (none may lie past
    // the plane).
    const int64_t aheadRows = RowsAhead(fetchAhead, y, maskH, rows + maskH - 1);
    const uint8_t* ahead = aheadRows > 0 ? src + (y + maskH + 3) * srcStep : nullptr;
    WithAhead(aheadRows > 0, [&](auto hint) OXV_MORPH_LAMBDA_INLINE {
      ForEachUnitTo<uint8_t>(n, o, stream, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
        if constexpr (decltype(hint)::value) PrefetchAhead<1>(d, ahead, srcStep, aheadRows, x);
        const uint8_t* col = s + x + C * c;
        auto at = [&](int64_t k) OXV_MORPH_LAMBDA_INLINE { return hn::LoadU(d, col + k * srcStep); };
        const auto r0 = at(0), r1 = at(1), r2 = at(2);
        const auto b0 = at(maskH), b1 = at(maskH + 1), b2 = at(maskH + 2);
        auto t1 = Fold<kMax>(r1, r2);
        auto u1 = Fold<kMax>(b0, b1);
        auto p0 = Fold<kMax>(r0, t1), p1 = Fold<kMax>(t1, b0), p2 = Fold<kMax>(r2, u1),
             p3 = Fold<kMax>(u1, b2);
        if (maskH > 3) {
          const auto m = LineFold<kMax>(d, col + 3 * srcStep, srcStep, maskH - 3);
          p0 = Fold<kMax>(p0, m);
          p1 = Fold<kMax>(p1, m);
          p2 = Fold<kMax>(p2, m);
          p3 = Fold<kMax>(p3, m);
        }
        const uint8_t* row = s + R * srcStep + x;
        Put(Fold<kMax>(p0, LineFold<kMax>(d, row, c, maskW)), d, o + x, stream);
        Put(Fold<kMax>(p1, LineFold<kMax>(d, row + srcStep, c, maskW)), d, o + dstStep + x, stream);
        Put(Fold<kMax>(p2, LineFold<kMax>(d, row + 2 * srcStep, c, maskW)), d, o + 2 * dstStep + x, stream);
        Put(Fold<kMax>(p3, LineFold<kMax>(d, row + 3 * srcStep, c, maskW)), d, o + 3 * dstStep + x, stream);
      });
    });
  }
  for (; y < rows; ++y) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* o = dst + y * dstStep;
    ForEachUnitTo<uint8_t>(n, o, stream, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      const auto colPart = LineFold<kMax>(d, s + x + C * c, srcStep, maskH);
      Put(Fold<kMax>(colPart, LineFold<kMax>(d, s + R * srcStep + x, c, maskW)), d, o + x, stream);
    });
  }  if (stream) hwy::FlushStream();
}

// ---- row-run kernels ---------------------------------------------------------------
// The distinct runs of the mask rows, in the order they are built (shorter
// first), each with the longest earlier run it contains (its base, -1: none).
struct RunPlan {
  static constexpr int kMaxRuns = 64;
  int64_t count = 0;
  int64_t start[kMaxRuns], length[kMaxRuns], base[kMaxRuns];
  int64_t rowRun[kMaxRuns];  // per mask row: its run, -1 for an empty row
};

// False when the mask has more rows or runs than the plan holds.
inline bool MakeRunPlan(const uint8_t* pairs, int64_t maskH, RunPlan* plan) {
  if (maskH > RunPlan::kMaxRuns) return false;
  int64_t order[RunPlan::kMaxRuns];
  int64_t n = 0;
  int64_t start[RunPlan::kMaxRuns], length[RunPlan::kMaxRuns];
  for (int64_t j = 0; j < maskH; ++j) {
    const int64_t L = loadU16(pairs, 2 * j), a = loadU16(pairs, 2 * j + 1);
    plan->rowRun[j] = -1;
    if (L == 0) continue;
    int64_t id = 0;
    while (id < n && !(start[id] == a && length[id] == L)) ++id;
    if (id == n) {
      start[n] = a;
      length[n] = L;
      ++n;
    }
    plan->rowRun[j] = id;
  }
  // Build order: by length, then start.
  for (int64_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order, order + n, [&](int64_t p, int64_t q) {
    return length[p] != length[q] ? length[p] < length[q] : start[p] < start[q];
  });
  int64_t rank[RunPlan::kMaxRuns];
  for (int64_t i = 0; i < n; ++i) rank[order[i]] = i;
  plan->count = n;
  for (int64_t i = 0; i < n; ++i) {
    plan->start[i] = start[order[i]];
    plan->length[i] = length[order[i]];
    plan->base[i] = -1;
    for (int64_t b = 0; b < i; ++b) {
      const bool inside = plan->start[b] >= plan->start[i] &&
                          plan->start[b] + plan->length[b] <= plan->start[i] + plan->length[i];
      if (inside && (plan->base[i] < 0 || plan->length[b] > plan->length[plan->base[i]])) plan->base[i] = b;
    }
  }
  for (int64_t j = 0; j < maskH; ++j)
    if (plan->rowRun[j] >= 0) plan->rowRun[j] = rank[plan->rowRun[j]];
  return true;
}

// The ring of run chunks: slot k of run i at ring + (k * runs + i) * chunk,
// the chunk the widest of kRunChunks whose ring fits kRingBytes.
constexpr int64_t kRingBytes = 48 * 1024;
constexpr int64_t kRunChunks[] = {1024, 512, 256};

template <bool kMax>
void MaskRowRunsDirect(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                       int64_t n, int64_t rows, int64_t maskH, const uint8_t* pairs, int64_t c) {
  auto rowsOf = [&](auto group) {
    constexpr int G = decltype(group)::value;
    return [=](const uint8_t* s, uint8_t* o) {
      ForEachUnit<uint8_t>(n, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
        hn::Vec<decltype(d)> acc[G];
        for (int g = 0; g < G; ++g) acc[g] = hn::Set(d, StartValue<kMax, uint8_t>());
        for (int64_t j = 0; j < maskH; ++j) {
          const int64_t L = loadU16(pairs, 2 * j);
          if (L == 0) continue;
          const uint8_t* q = s + j * srcStep + x + int64_t{loadU16(pairs, 2 * j + 1)} * c;
          for (int64_t k = 0; k < L; ++k)
            for (int g = 0; g < G; ++g) acc[g] = Fold<kMax>(acc[g], hn::LoadU(d, q + g * srcStep + k * c));
        }
        for (int g = 0; g < G; ++g) hn::StoreU(acc[g], d, o + g * dstStep + x);
      });
    };
  };
  int64_t y = 0;
  const auto four = rowsOf(Four{});
  const auto one = rowsOf(One{});
  for (; y + 4 <= rows; y += 4) four(src + y * srcStep, dst + y * dstStep);
  for (; y < rows; ++y) one(src + y * srcStep, dst + y * dstStep);
}

// Folds of one chunk: out[x] = the fold of the pointers' elements at x, for
// x < len, four vectors at a time.
template <bool kMax>
HWY_INLINE void FoldChunks(const uint8_t* const* p, int64_t count, uint8_t* out, int64_t len) {
  ForEachUnitBlocked<uint8_t>(len, [=](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
    constexpr int K = decltype(blocks)::value;
    const int64_t L = static_cast<int64_t>(hn::Lanes(d));
    hn::Vec<decltype(d)> acc[K];
    for (int i = 0; i < K; ++i) acc[i] = hn::LoadU(d, p[0] + x + i * L);
    for (int64_t j = 1; j < count; ++j)
      for (int i = 0; i < K; ++i) acc[i] = Fold<kMax>(acc[i], hn::LoadU(d, p[j] + x + i * L));
    for (int i = 0; i < K; ++i) hn::StoreU(acc[i], d, out + x + i * L);
  });
}

// One run over a chunk: out[x] = the base chunk's element (or the run's first
// column) folded with the columns [k0, k1) and [k2, k3) of the row.
template <bool kMax>
HWY_INLINE void BuildRun(const uint8_t* row, const uint8_t* base, int64_t first, int64_t k0, int64_t k1,
                         int64_t k2, int64_t k3, int64_t c, uint8_t* out, int64_t len) {
  ForEachUnitBlocked<uint8_t>(len, [=](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
    constexpr int K = decltype(blocks)::value;
    const int64_t L = static_cast<int64_t>(hn::Lanes(d));
    const uint8_t* q = row + x;
    hn::Vec<decltype(d)> v[K];
    for (int i = 0; i < K; ++i) v[i] = base != nullptr ? hn::LoadU(d, base + x + i * L) : hn::LoadU(d, q + first * c + i * L);
    for (int64_t k = k0; k < k1; ++k)
      for (int i = 0; i < K; ++i) v[i] = Fold<kMax>(v[i], hn::LoadU(d, q + k * c + i * L));
    for (int64_t k = k2; k < k3; ++k)
      for (int i = 0; i < K; ++i) v[i] = Fold<kMax>(v[i], hn::LoadU(d, q + k * c + i * L));
    for (int i = 0; i < K; ++i) hn::StoreU(v[i], d, out + x + i * L);
  });
}

template <bool kMax>
void MaskRowRunsT(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t n,
                  int64_t rows, int64_t maskW, int64_t maskH, const uint8_t* mask,
                  int32_t channels) {
  const uint8_t* pairs = maskRunPairs(mask, maskW, maskH);
  const int64_t c = channels;
  RunPlan plan;
  int64_t chunk = 0;
  if (MakeRunPlan(pairs, maskH, &plan) && plan.count > 0)
    for (const int64_t cw : kRunChunks)
      if (plan.count * maskH * cw <= kRingBytes) {
        chunk = cw;
        break;
      }
  if (chunk == 0) return MaskRowRunsDirect<kMax>(src, srcStep, dst, dstStep, n, rows, maskH, pairs, c);

  alignas(64) uint8_t ring[kRingBytes];
  const int64_t runs = plan.count;
  auto chunkOf = [&](int64_t slot, int64_t run) { return ring + (slot * runs + run) * chunk; };
  // Which runs source row s needs (for destination rows s - j, j a mask
  // row), with the bases they are built from.
  bool needed[RunPlan::kMaxRuns];
  auto neededBy = [&](int64_t s) {
    std::fill(needed, needed + runs, false);
    for (int64_t j = std::max<int64_t>(0, s - rows + 1); j <= std::min(maskH - 1, s); ++j)
      if (plan.rowRun[j] >= 0) needed[plan.rowRun[j]] = true;
    for (int64_t i = runs - 1; i >= 0; --i)
      if (needed[i] && plan.base[i] >= 0) needed[plan.base[i]] = true;
  };
  // The runs of source row s over bytes [x0, x0 + len) into its slot.
  auto buildRow = [&](int64_t s, int64_t x0, int64_t len) {
    neededBy(s);
    const uint8_t* row = src + s * srcStep + x0;
    const int64_t slot = s % maskH;
    for (int64_t i = 0; i < runs; ++i) {
      if (!needed[i]) continue;
      const int64_t a = plan.start[i], e = a + plan.length[i], b = plan.base[i];
      if (b < 0) {
        BuildRun<kMax>(row, nullptr, a, a + 1, e, 0, 0, c, chunkOf(slot, i), len);
      } else {
        const int64_t ba = plan.start[b], be = ba + plan.length[b];
        BuildRun<kMax>(row, chunkOf(slot, b), 0, a, ba, be, e, c, chunkOf(slot, i), len);
      }
    }
  };
  const uint8_t* taps[RunPlan::kMaxRuns];
  // Planes past a quarter of the cache: each row's chunk requests the same
  // bytes of the source row four rows further down (the walk goes down a
  // strip of the plane, a pattern the processor's own fetches follow late).
  const bool fetchAhead = FetchesAhead<uint8_t>(n, rows);
  const int64_t sourceRows = rows + maskH - 1, reach = (maskW - 1) * c;
  for (int64_t x0 = 0; x0 < n; x0 += chunk) {
    const int64_t len = std::min(chunk, n - x0);
    if (fetchAhead) HintRowSpans<uint8_t>(src + x0, srcStep, std::min<int64_t>(sourceRows, maskH + 3), 0, len + reach);
    for (int64_t s = 0; s + 1 < maskH; ++s) buildRow(s, x0, len);
    for (int64_t y = 0; y < rows; ++y) {
      if (fetchAhead && y + maskH + 3 < sourceRows)
        HintRowSpans<uint8_t>(src + (y + maskH + 3) * srcStep + x0, srcStep, 1, 0, len + reach);
      buildRow(y + maskH - 1, x0, len);
      int64_t count = 0, slot = y % maskH;
      for (int64_t j = 0; j < maskH; ++j) {
        if (plan.rowRun[j] >= 0) taps[count++] = chunkOf(slot, plan.rowRun[j]);
        if (++slot == maskH) slot = 0;
      }
      FoldChunks<kMax>(taps, count, dst + y * dstStep + x0, len);
    }
  }
}

#define OXV_MORPH_SHAPE_TARGETS(Name, kMax)                                                     \
  void MaskRowColumn##Name(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,  \
                           int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,        \
                           const uint8_t* mask, int32_t channels) {                             \
    MaskRowColumnT<kMax>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask,       \
                         channels);                                                             \
  }                                                                                             \
  void MaskRowRuns##Name(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,    \
                         int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,          \
                         const uint8_t* mask, int32_t channels) {                               \
    MaskRowRunsT<kMax>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask,         \
                       channels);                                                               \
  }

#else  // not a vector target: never dispatched to

#define OXV_MORPH_SHAPE_TARGETS(Name, kMax)                                                     \
  void MaskRowColumn##Name(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t,        \
                           int64_t, int64_t, const uint8_t*, int32_t) {}                        \
  void MaskRowRuns##Name(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t,          \
                         int64_t, int64_t, const uint8_t*, int32_t) {}

#endif

OXV_MORPH_SHAPE_TARGETS(Max, true)
OXV_MORPH_SHAPE_TARGETS(Min, false)
#undef OXV_MORPH_SHAPE_TARGETS

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {

HWY_EXPORT(MaskRowColumnMax);
HWY_EXPORT(MaskRowColumnMin);
HWY_EXPORT(MaskRowRunsMax);
HWY_EXPORT(MaskRowRunsMin);

namespace vec {
// The pattern units' entries by the pattern of flags.
void maskPattern(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, uint32_t flags, int32_t channels) {
  const MorphPatternRows* p = morphPatternOf(flags);
  const bool max = op == MorphOpDilate;
  if (p == &kMorphDiskRows)
    (max ? maskPatternDiskMax : maskPatternDiskMin)(src, srcStep, dst, dstStep, rowBytes, rows, channels);
  else if (p == &kMorphDiamondRows)
    (max ? maskPatternDiamondMax : maskPatternDiamondMin)(src, srcStep, dst, dstStep, rowBytes, rows, channels);
  else if (p == &kMorphCrossRows)
    (max ? maskPatternCrossMax : maskPatternCrossMin)(src, srcStep, dst, dstStep, rowBytes, rows, channels);
}
void maskRowColumn(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst,
                   int64_t dstStep, int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                   const uint8_t* mask, int32_t channels) {
  (op == MorphOpDilate ? HWY_DYNAMIC_DISPATCH(MaskRowColumnMax) : HWY_DYNAMIC_DISPATCH(MaskRowColumnMin))(
      src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}
void maskRowRuns(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                 const uint8_t* mask, int32_t channels) {
  (op == MorphOpDilate ? HWY_DYNAMIC_DISPATCH(MaskRowRunsMax) : HWY_DYNAMIC_DISPATCH(MaskRowRunsMin))(
      src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}
}  // namespace vec

}  // namespace oxv::morph
#endif  // HWY_ONCE
