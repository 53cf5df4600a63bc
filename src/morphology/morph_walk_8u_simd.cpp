// 8u flat morphology vector kernel of the separable scheme: the fill and
// the walk over MorphRowRing for full rectangles other than 3x3, compiled per
// target and chosen at run time.  Every window row is row-passed into the
// ring slot of the plain scheme (morphSeparableScheme in morph_body.h) and
// every destination row is the fold of the mH ring rows that hold its
// window, so the bytes are the plain scheme's; only the grouping differs:
//
// - Four destination rows y .. y + 3 per step (two, then one, for the last
//   rows and rings of fewer than four rows).  With window row y + mH - 1
//   row-passed into the free slot, the ring rows all four windows share are
//   folded once; rows y + mH .. y + mH + 2 then replace rows y .. y + 2 in
//   their slots, unit by unit, right after the unit has read them.
// - Row passes of up to 8 taps fold their taps directly inside the step;
//   from 9 taps (rows of at least kMinLogLength bytes, spans up to
//   kMaxLogSpan) they are computed per chunk of the row by doubling steps
//   (2, 4, 8 ... taps per element, in place), each output folding two
//   overlapping runs of the largest power of two.
// - Narrow pieces whose rows lie back to back (the left and right border
//   strips) are folded as one flat run per block of rows (NarrowWalk).
//
// Loads stay inside the rows the piece's windows read; stores inside the
// destination rows' bytes and the ring rows' first rowBytes bytes.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "morphology/morph_walk_8u_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "frame/simd.h"
#include "morphology/morph_kernels_8u.h"
#include "morphology/morph_units-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {

#if OXV_SIMD_FMA_TARGET

constexpr int64_t kChunk = 512;
constexpr int64_t kMinLogLength = 96;
constexpr int64_t kMaxLogSpan = 2048;
constexpr int64_t kScratch = kChunk + 64 + kMaxLogSpan + 64;

// The row pass of bytes [0, len) from p into out (out of place).
template <bool kMax>
HWY_INLINE void RowChunk(const uint8_t* HWY_RESTRICT p, int64_t c, int64_t taps,
                         uint8_t* HWY_RESTRICT out, int64_t len, uint8_t* HWY_RESTRICT scratch) {
  const int64_t reach = (taps - 1) * c;
  if (taps < 9 || len < kMinLogLength || reach > kMaxLogSpan) return Reduce<kMax>(p, c, out, len, taps);
  const int64_t span = len + reach;
  // Two taps per element, from the source.
  ForEachUnit(span - c, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    hn::StoreU(Fold<kMax>(hn::LoadU(d, p + x), hn::LoadU(d, p + x + c)), d, scratch + x);
  });
  int64_t j = 2;
  for (; 2 * j <= taps; j *= 2) {
    // In place, ascending, units that never overlap: each reads only
    // elements no earlier unit of this step has written.
    const int64_t dist = j * c;
    ForEachUnitExact(span - (2 * j - 1) * c, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      hn::StoreU(Fold<kMax>(hn::LoadU(d, scratch + x), hn::LoadU(d, scratch + x + dist)), d, scratch + x);
    });
  }
  const int64_t second = (taps - j) * c;
  ForEachUnit(len, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    hn::StoreU(Fold<kMax>(hn::LoadU(d, scratch + x), hn::LoadU(d, scratch + x + second)), d, out + x);
  });
}

// Chunks of a row: kChunk bytes, the last one taking the rest when less than
// a vector would remain after it (so that every chunk of a row of at least a
// vector holds at least a vector).
HWY_INLINE int64_t ChunkLength(int64_t x0, int64_t n, int64_t lanes) {
  return n - x0 < kChunk + lanes ? n - x0 : kChunk;
}

template <bool kMax>
HWY_INLINE void RowWhole(const uint8_t* p, int64_t c, int64_t taps, uint8_t* out, int64_t n,
                         uint8_t* scratch) {
  const int64_t L = static_cast<int64_t>(hn::Lanes(DU8()));
  for (int64_t x0 = 0, len = 0; x0 < n; x0 += len) {
    len = ChunkLength(x0, n, L);
    RowChunk<kMax>(p + x0, c, taps, out + x0, len, scratch);
  }
}

// The direct row pass of one unit: fold of taps loads dist bytes apart; a
// tap count known at compile time (kTaps > 0) is unrolled.
template <bool kMax, int kTaps, class D>
HWY_INLINE hn::Vec<D> RowFold(D d, const uint8_t* p, int64_t dist, int64_t taps) {
  if constexpr (kTaps > 0) {
    auto a = hn::LoadU(d, p);
    for (int k = 1; k < kTaps; ++k) a = Fold<kMax>(a, hn::LoadU(d, p + k * dist));
    return a;
  } else {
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
}

// out[i] = fold of ring rows k0 .. k1 - 1 at byte x0 + i, folded into out
// when `into`; i < len.  Four vectors at a time, then single vectors, the
// last one ending at len (out of place: overlapping units store equal bytes).
template <bool kMax>
HWY_INLINE void FoldRingRowsRange(const uint8_t* ring, int64_t pitch, int64_t k0, int64_t k1,
                                  int64_t x0, uint8_t* out, int64_t len, bool into) {
  if (k0 >= k1) return;
  ForEachUnitBlocked(len, [=](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
    constexpr int K = decltype(blocks)::value;
    const int64_t L = static_cast<int64_t>(hn::Lanes(d));
    const uint8_t* q = ring + k0 * pitch + x0 + x;
    hn::Vec<decltype(d)> acc[K];
    for (int i = 0; i < K; ++i) acc[i] = into ? hn::LoadU(d, out + x + i * L) : hn::LoadU(d, q + i * L);
    for (int64_t k = into ? 0 : 1; k < k1 - k0; ++k)
      for (int i = 0; i < K; ++i) acc[i] = Fold<kMax>(acc[i], hn::LoadU(d, q + k * pitch + i * L));
    for (int i = 0; i < K; ++i) hn::StoreU(acc[i], d, out + x + i * L);
  });
}

// The addresses of one two-row step.
struct PairRows {
  const uint8_t* srcA;  // window row y + mH - 1 (srcB = srcA + srcStep)
  int64_t srcStep;
  uint8_t* ringA;       // its slot
  uint8_t* ringY;       // the slot of window row y, then of row y + mH
  uint8_t* out0;        // destination row y (out1 = out0 + dstStep)
  int64_t dstStep;
};

// Bytes [x0, x0 + len) of a two-row step, len at least one vector, with the
// fold of the rows both windows share besides the new one in `shared`
// (indexed from x0): whole vectors, then one vector ending at x0 + len.
// That last vector meets bytes whose slot of row y already holds row
// y + mH: for them row y's bytes come from `savedY`, loaded before the
// range began.  kTaps > 0: direct row passes of that many taps; 0: direct,
// any count; -1: the row passes are in rowA and rowB (indexed from x0).
template <bool kMax, int kTaps>
HWY_INLINE void PairRange(int64_t x0, int64_t len, const PairRows& rowsIn, const uint8_t* shared,
                          const uint8_t* rowA, const uint8_t* rowB, int64_t c, int64_t taps) {
  const DU8 d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  const PairRows r = rowsIn;  // a local copy: kept in registers across the byte stores
  auto unit = [=](int64_t at, int64_t local, hn::Vec<DU8> rowY) OXV_MORPH_LAMBDA_INLINE {
    const auto a = kTaps >= 0 ? RowFold<kMax, kTaps>(d, r.srcA + at, c, taps) : hn::LoadU(d, rowA + local);
    hn::StoreU(a, d, r.ringA + at);
    const auto common = Fold<kMax>(a, hn::LoadU(d, shared + local));
    const auto b = kTaps >= 0 ? RowFold<kMax, kTaps>(d, r.srcA + r.srcStep + at, c, taps)
                              : hn::LoadU(d, rowB + local);
    hn::StoreU(Fold<kMax>(common, rowY), d, r.out0 + at);
    hn::StoreU(b, d, r.ringY + at);
    hn::StoreU(Fold<kMax>(common, b), d, r.out0 + r.dstStep + at);
  };
  const int64_t last = x0 + len - L;
  const auto savedY = hn::LoadU(d, r.ringY + last);
  int64_t x = 0;
  for (; x + L <= len; x += L) unit(x0 + x, x, hn::LoadU(d, r.ringY + x0 + x));
  if (x < len) unit(last, len - L, savedY);
}

// The addresses of one four-row step (y .. y + 3).
struct QuadRows {
  const uint8_t* srcA;  // window row y + mH - 1; rows y + mH .. y + mH + 2 follow
  int64_t srcStep;
  uint8_t* ringA;       // its slot
  uint8_t* ring0;       // the slots of rows y, y + 1, y + 2, then of rows
  uint8_t* ring1;       // y + mH, y + mH + 1, y + mH + 2
  uint8_t* ring2;
  uint8_t* out0;        // destination row y; rows y + 1 .. y + 3 follow
  int64_t dstStep;
};

// Bytes [x0, x0 + len) of a four-row step, len at least one vector, with the
// fold of the ring rows y + 3 .. y + mH - 2 in `shared` (indexed from x0).
// With a = row y + mH - 1, r_k = row y + k and b_k = row y + mH + k:
//   row y     a, shared, r0, r1, r2
//   row y + 1 a, shared, r1, r2, b0
//   row y + 2 a, shared, r2, b0, b1
//   row y + 3 a, shared, b0, b1, b2
// The b_k replace the r_k in their slots right after the unit read them; the
// last vector, ending at x0 + len, takes the r_k of the bytes already
// replaced from copies loaded before the range began.  kTaps as PairRange.
template <bool kMax, int kTaps>
HWY_INLINE void QuadRange(int64_t x0, int64_t len, const QuadRows& rowsIn, const uint8_t* shared,
                          const uint8_t* rowA, const uint8_t* rowB0, const uint8_t* rowB1,
                          const uint8_t* rowB2, int64_t c, int64_t taps) {
  const DU8 d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  const QuadRows r = rowsIn;
  using V = hn::Vec<DU8>;
  auto rowPass = [=](int64_t k, const uint8_t* buffer, int64_t at, int64_t local) OXV_MORPH_LAMBDA_INLINE {
    return kTaps >= 0 ? RowFold<kMax, kTaps>(d, r.srcA + k * r.srcStep + at, c, taps)
                      : hn::LoadU(d, buffer + local);
  };
  auto unit = [=](int64_t at, int64_t local, V r0, V r1, V r2) OXV_MORPH_LAMBDA_INLINE {
    const V a = rowPass(0, rowA, at, local);
    hn::StoreU(a, d, r.ringA + at);
    const V cf = Fold<kMax>(a, hn::LoadU(d, shared + local));
    const V b0 = rowPass(1, rowB0, at, local);
    const V b1 = rowPass(2, rowB1, at, local);
    const V b2 = rowPass(3, rowB2, at, local);
    const V t1 = Fold<kMax>(r1, r2);
    const V u1 = Fold<kMax>(b0, b1);
    uint8_t* o = r.out0 + at;
    hn::StoreU(Fold<kMax>(cf, Fold<kMax>(r0, t1)), d, o);
    hn::StoreU(Fold<kMax>(cf, Fold<kMax>(t1, b0)), d, o + r.dstStep);
    hn::StoreU(Fold<kMax>(cf, Fold<kMax>(r2, u1)), d, o + 2 * r.dstStep);
    hn::StoreU(Fold<kMax>(cf, Fold<kMax>(u1, b2)), d, o + 3 * r.dstStep);
    hn::StoreU(b0, d, r.ring0 + at);
    hn::StoreU(b1, d, r.ring1 + at);
    hn::StoreU(b2, d, r.ring2 + at);
  };
  const int64_t last = x0 + len - L;
  const V s0 = hn::LoadU(d, r.ring0 + last), s1 = hn::LoadU(d, r.ring1 + last),
          s2 = hn::LoadU(d, r.ring2 + last);
  int64_t x = 0;
  for (; x + L <= len; x += L) {
    const int64_t at = x0 + x;
    unit(at, x, hn::LoadU(d, r.ring0 + at), hn::LoadU(d, r.ring1 + at), hn::LoadU(d, r.ring2 + at));
  }
  if (x < len) unit(last, len - L, s0, s1, s2);
}

// The slots of a cyclic run of `count` slots from `start` (start < mH):
// [start, e1) and [0, e2).
struct SlotRuns {
  int64_t start, e1, e2;
};
HWY_INLINE SlotRuns CyclicRuns(int64_t start, int64_t count, int64_t mH) {
  const int64_t e1 = std::min(start + count, mH);
  return {start, e1, count - (e1 - start)};
}

// A narrow piece whose rows lie back to back (its step is exactly the bytes
// each row's windows read), folded as one flat run per block of rows: the
// row pass folds the block's bytes as one long row, the column pass folds
// that at a distance of one step, and each destination row takes its first
// n bytes.  The bytes at the ends of the flat rows, which mix neighbouring
// rows, are never stored.
constexpr int64_t kNarrow = 64;
constexpr int64_t kFlat = 4096;

template <bool kMax>
bool NarrowWalk(const uint8_t* top, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t n,
                int64_t H, int64_t mW, int64_t mH, int64_t c) {
  if (n >= kNarrow || srcStep != n + (mW - 1) * c || mH * srcStep > kFlat) return false;
  alignas(64) uint8_t rows[kFlat];
  alignas(64) uint8_t cols[kFlat];
  const int64_t block = kFlat / srcStep - (mH - 1);
  for (int64_t y0 = 0; y0 < H; y0 += block) {
    const int64_t b = std::min(block, H - y0);
    Reduce<kMax>(top + y0 * srcStep, c, rows, (b + mH - 1) * srcStep - (mW - 1) * c, mW);
    Reduce<kMax>(rows, srcStep, cols, (b - 1) * srcStep + n, mH);
    for (int64_t y = 0; y < b; ++y)
      std::memcpy(dst + (y0 + y) * dstStep, cols + y * srcStep, static_cast<size_t>(n));
  }
  return true;
}

template <bool kMax>
void RingWalk(const uint8_t* top, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t n,
              int64_t H, int64_t mW, int64_t mH, int32_t channels, uint8_t* ring, int64_t pitch) {
  alignas(64) uint8_t scratch[kScratch];
  alignas(64) uint8_t rowA[kChunk + 64];
  alignas(64) uint8_t rowB[kChunk + 64];
  const int64_t c = channels;
  const int64_t L = static_cast<int64_t>(hn::Lanes(DU8()));
  if (NarrowWalk<kMax>(top, srcStep, dst, dstStep, n, H, mW, mH, c)) return;
  if (mH == 1) {
    // The column pass of a single ring row copies it: the row pass goes
    // straight to the destination.
    for (int64_t y = 0; y < H; ++y) RowWhole<kMax>(top + y * srcStep, c, mW, dst + y * dstStep, n, scratch);
    return;
  }
  for (int64_t k = 0; k + 1 < mH; ++k) RowWhole<kMax>(top + k * srcStep, c, mW, ring + k * pitch, n, scratch);
  const bool direct = mW < 9 || n < kMinLogLength || (mW - 1) * c > kMaxLogSpan;
  int64_t slot = mH - 1;  // the free slot: that of window row y + mH - 1
  int64_t y = 0;
  // Rows shorter than a vector take the single steps below.
  alignas(64) uint8_t shared[kChunk + 64];
  alignas(64) uint8_t rowB1[kChunk + 64];
  alignas(64) uint8_t rowB2[kChunk + 64];
  // The shared fold of a step: the ring rows of `runs`; with none (mH = 2
  // in pairs, 4 in quads) the new row stands in for them (folding it twice
  // changes nothing).
  auto foldShared = [&](const SlotRuns& runs, const uint8_t* srcA, int64_t x0, int64_t len) {
    if (runs.start < runs.e1 || runs.e2 > 0) {
      FoldRingRowsRange<kMax>(ring, pitch, runs.start, runs.e1, x0, shared, len, false);
      FoldRingRowsRange<kMax>(ring, pitch, 0, runs.e2, x0, shared, len, runs.start < runs.e1);
    } else if (direct) {
      RowChunk<kMax>(srcA + x0, c, mW, shared, len, scratch);
    } else {
      std::memcpy(shared, rowA, static_cast<size_t>(len));
    }
  };
  for (; mH >= 4 && n >= L && y + 4 <= H; y += 4) {
    auto slotAt = [&](int64_t k) { return (slot + k) % mH; };
    const QuadRows rows{top + (y + mH - 1) * srcStep, srcStep, ring + slot * pitch,
                        ring + slotAt(1) * pitch, ring + slotAt(2) * pitch, ring + slotAt(3) * pitch,
                        dst + y * dstStep, dstStep};
    const SlotRuns runs = CyclicRuns(slotAt(4), mH - 4, mH);
    for (int64_t x0 = 0, len = 0; x0 < n; x0 += len) {
      len = ChunkLength(x0, n, L);
      if (!direct) {
        RowChunk<kMax>(rows.srcA + x0, c, mW, rowA, len, scratch);
        RowChunk<kMax>(rows.srcA + srcStep + x0, c, mW, rowB, len, scratch);
        RowChunk<kMax>(rows.srcA + 2 * srcStep + x0, c, mW, rowB1, len, scratch);
        RowChunk<kMax>(rows.srcA + 3 * srcStep + x0, c, mW, rowB2, len, scratch);
      }
      foldShared(runs, rows.srcA, x0, len);
      if (!direct) QuadRange<kMax, -1>(x0, len, rows, shared, rowA, rowB, rowB1, rowB2, c, mW);
      else if (mW == 3) QuadRange<kMax, 3>(x0, len, rows, shared, nullptr, nullptr, nullptr, nullptr, c, mW);
      else if (mW == 5) QuadRange<kMax, 5>(x0, len, rows, shared, nullptr, nullptr, nullptr, nullptr, c, mW);
      else if (mW == 1) QuadRange<kMax, 1>(x0, len, rows, shared, nullptr, nullptr, nullptr, nullptr, c, mW);
      else QuadRange<kMax, 0>(x0, len, rows, shared, nullptr, nullptr, nullptr, nullptr, c, mW);
    }
    slot = slotAt(4);
  }
  for (; n >= L && y + 2 <= H; y += 2) {
    const int64_t slotY = slot + 1 == mH ? 0 : slot + 1;
    const PairRows rows{top + (y + mH - 1) * srcStep, srcStep, ring + slot * pitch,
                        ring + slotY * pitch, dst + y * dstStep, dstStep};
    // The shared rows y + 1 .. y + mH - 2: the slots after slotY.
    const SlotRuns runs = CyclicRuns(slotY + 1 == mH ? 0 : slotY + 1, mH - 2, mH);
    for (int64_t x0 = 0, len = 0; x0 < n; x0 += len) {
      len = ChunkLength(x0, n, L);
      if (!direct) {
        RowChunk<kMax>(rows.srcA + x0, c, mW, rowA, len, scratch);
        RowChunk<kMax>(rows.srcA + srcStep + x0, c, mW, rowB, len, scratch);
      }
      foldShared(runs, rows.srcA, x0, len);
      if (!direct) PairRange<kMax, -1>(x0, len, rows, shared, rowA, rowB, c, mW);
      else if (mW == 3) PairRange<kMax, 3>(x0, len, rows, shared, nullptr, nullptr, c, mW);
      else if (mW == 5) PairRange<kMax, 5>(x0, len, rows, shared, nullptr, nullptr, c, mW);
      else if (mW == 1) PairRange<kMax, 1>(x0, len, rows, shared, nullptr, nullptr, c, mW);
      else PairRange<kMax, 0>(x0, len, rows, shared, nullptr, nullptr, c, mW);
    }
    slot += 2;
    if (slot >= mH) slot -= mH;
  }
  for (; y < H; ++y) {
    RowWhole<kMax>(top + (y + mH - 1) * srcStep, c, mW, ring + slot * pitch, n, scratch);
    Reduce<kMax>(ring, pitch, dst + y * dstStep, n, mH);
    if (++slot == mH) slot = 0;
  }
}

void RingWalkMax(const uint8_t* top, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t n,
                 int64_t H, int64_t mW, int64_t mH, int32_t channels, uint8_t* ring, int64_t pitch) {
  RingWalk<true>(top, srcStep, dst, dstStep, n, H, mW, mH, channels, ring, pitch);
}
void RingWalkMin(const uint8_t* top, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t n,
                 int64_t H, int64_t mW, int64_t mH, int32_t channels, uint8_t* ring, int64_t pitch) {
  RingWalk<false>(top, srcStep, dst, dstStep, n, H, mW, mH, channels, ring, pitch);
}

#else  // not a vector target: never dispatched to

void RingWalkMax(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t, int64_t, int64_t,
                 int32_t, uint8_t*, int64_t) {}
void RingWalkMin(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t, int64_t, int64_t,
                 int32_t, uint8_t*, int64_t) {}

#endif

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace oxv::morph {

HWY_EXPORT(RingWalkMax);
HWY_EXPORT(RingWalkMin);

namespace vec {
void ringWalk(MorphOp op, const uint8_t* top, int64_t srcStep, uint8_t* dst, int64_t dstStep,
              int64_t rowBytes, int64_t height, int64_t maskW, int64_t maskH, int32_t channels,
              uint8_t* ring, int64_t pitch) {
  if (op == MorphOpDilate)
    return HWY_DYNAMIC_DISPATCH(RingWalkMax)(top, srcStep, dst, dstStep, rowBytes, height, maskW,
                                             maskH, channels, ring, pitch);
  HWY_DYNAMIC_DISPATCH(RingWalkMin)(top, srcStep, dst, dstStep, rowBytes, height, maskW, maskH,
                                    channels, ring, pitch);
}
}  // namespace vec

}  // namespace oxv::morph
#endif  // HWY_ONCE
