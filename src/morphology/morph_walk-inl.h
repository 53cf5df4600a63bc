// The separable scheme of full rectangles other than 3x3 for the integer
// types (8u, 16s, 16u), and for 32f rows that hold only finite values and
// no -0 (morph_kernels_32f_simd.cpp), as templates over the element type and
// the operation, included once per target by the per-type walk files: the fill
// and the walk over MorphRowRing.  Every window row is row-passed into the
// ring slot of the plain scheme (morphSeparableScheme in morph_body.h) and
// every destination row is the fold of the mH ring rows that hold its
// window, so the elements are the plain scheme's (the integer maximum and
// minimum cannot depend on the grouping); only the grouping differs:
//
// - Four destination rows y .. y + 3 per step (two, then one, for the last
//   rows and rings of fewer than four rows).  With window row y + mH - 1
//   row-passed into the free slot, the ring rows all four windows share are
//   folded once; rows y + mH .. y + mH + 2 then replace rows y .. y + 2 in
//   their slots, unit by unit, right after the unit has read them.
// - Row passes of up to 8 taps fold their taps directly inside the step;
//   from 9 taps (rows of at least kMinLogLength elements, spans up to
//   kMaxLogSpan) they are computed per chunk of the row: runs of four taps
//   from the source, doubled in place (8, 16 ... taps per element) while
//   four runs would not cover the taps, each output folding four runs
//   (overlapping where they must); the four-row steps of rings of more than
//   four rows fold the outputs from the runs inside the step (QuadRunsRange),
//   so that a row pass is stored only into its ring slot.
// - Narrow pieces whose rows lie back to back (the left and right border
//   strips) are folded as one flat run per block of rows (NarrowWalk).
// - The integer types move the ring rows forward, by at most
//   morphRingSlackBytes, to the alignment of the units (AlignedRing).
//
// Loads stay inside the rows the piece's windows read; stores inside the
// destination rows' elements and the ring rows' first rowLen elements.
#if defined(OXV_MORPH_WALK_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef OXV_MORPH_WALK_INL_H_
#undef OXV_MORPH_WALK_INL_H_
#else
#define OXV_MORPH_WALK_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "morphology/morph_body.h"
#include "morphology/morph_units-inl.h"

HWY_BEFORE_NAMESPACE();
namespace oxv::morph::HWY_NAMESPACE {

// Sizes in elements of T, from their sizes in bytes.
template <typename T> inline constexpr int64_t kChunk = 512 / sizeof(T);
template <typename T> inline constexpr int64_t kPad = 64 / sizeof(T);
template <typename T> inline constexpr int64_t kMinLogLength = 96 / sizeof(T);
template <typename T> inline constexpr int64_t kMaxLogSpan = 2048 / sizeof(T);
template <typename T> inline constexpr int64_t kScratch = kChunk<T> + kPad<T> + kMaxLogSpan<T> + kPad<T>;

// The offsets, from an element, of the runs its row pass folds (RowRuns).
struct RunSteps {
  int64_t d1, d2, d3;
};

// Whether a row pass of `taps` over a chunk of len elements folds runs
// (RowRuns) rather than its taps.
template <typename T>
HWY_INLINE bool FoldsRuns(int64_t c, int64_t taps, int64_t len) {
  return taps >= 9 && len >= kMinLogLength<T> && (taps - 1) * c <= kMaxLogSpan<T>;
}

// The runs of a row pass that FoldsRuns, for elements [0, len) from p: runs
// of four taps from the source into scratch, doubled in place (8, 16 ...
// taps per element) while four runs would not cover the taps.  Each output
// is then the fold of the runs at its element and the returned offsets
// (FoldRuns): j taps at 0, j, 2j and taps - j (two to four of them, the last
// overlapping the one before where j does not divide taps).
template <bool kMax, typename T>
HWY_INLINE RunSteps RowRuns(const T* HWY_RESTRICT p, int64_t c, int64_t taps, int64_t len,
                            T* HWY_RESTRICT scratch) {
  const int64_t span = len + (taps - 1) * c;
  // Four taps per element, from the source.
  ForEachUnit<T>(span - 3 * c, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    const T* q = p + x;
    const auto a = Fold<kMax>(hn::LoadU(d, q), hn::LoadU(d, q + c));
    const auto b = Fold<kMax>(hn::LoadU(d, q + 2 * c), hn::LoadU(d, q + 3 * c));
    hn::StoreU(Fold<kMax>(a, b), d, scratch + x);
  });
  int64_t j = 4;
  for (; 4 * j < taps; j *= 2) {
    // In place, ascending, units that never overlap: each reads only
    // elements no earlier unit of this step has written.
    const int64_t dist = j * c;
    ForEachUnitExact<T>(span - (2 * j - 1) * c, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
      hn::StoreU(Fold<kMax>(hn::LoadU(d, scratch + x), hn::LoadU(d, scratch + x + dist)), d, scratch + x);
    });
  }
  return {std::min(j, taps - j) * c, std::min(2 * j, taps - j) * c, (taps - j) * c};
}

// The row pass of the element at q's runs (RowRuns).
template <bool kMax, class D, typename T>
HWY_INLINE hn::Vec<D> FoldRuns(D d, const T* q, const RunSteps& s) {
  const auto a = Fold<kMax>(hn::LoadU(d, q), hn::LoadU(d, q + s.d1));
  const auto b = Fold<kMax>(hn::LoadU(d, q + s.d2), hn::LoadU(d, q + s.d3));
  return Fold<kMax>(a, b);
}

// The row pass of elements [0, len) from p into out (out of place).
template <bool kMax, typename T>
HWY_INLINE void RowChunk(const T* HWY_RESTRICT p, int64_t c, int64_t taps,
                         T* HWY_RESTRICT out, int64_t len, T* HWY_RESTRICT scratch) {
  if (!FoldsRuns<T>(c, taps, len)) return Reduce<kMax, T>(p, c, out, len, taps);
  const RunSteps s = RowRuns<kMax, T>(p, c, taps, len, scratch);
  ForEachUnit<T>(len, [=](auto d, int64_t x, auto) OXV_MORPH_LAMBDA_INLINE {
    hn::StoreU(FoldRuns<kMax>(d, scratch + x, s), d, out + x);
  });
}

// Chunks of a row: kChunk elements (512 bytes), the last one taking the rest when less than
// a vector would remain after it (so that every chunk of a row of at least a
// vector holds at least a vector).
template <typename T>
HWY_INLINE int64_t ChunkLength(int64_t x0, int64_t n, int64_t lanes) {
  return n - x0 < kChunk<T> + lanes ? n - x0 : kChunk<T>;
}

// The same where the destination row is streamed and its first vector-aligned
// element is `head` elements in: the first chunk ends at an aligned element,
// so that the units of the later chunks store at aligned addresses.
template <typename T>
HWY_INLINE int64_t ChunkLengthTo(int64_t x0, int64_t n, int64_t lanes, int64_t head) {
  if (x0 == 0 && head != 0 && n >= kChunk<T> + lanes) return kChunk<T> - lanes + head;
  return ChunkLength<T>(x0, n, lanes);
}

template <bool kMax, typename T>
HWY_INLINE void RowWhole(const T* p, int64_t c, int64_t taps, T* out, int64_t n,
                         T* scratch) {
  const int64_t L = static_cast<int64_t>(hn::Lanes(WalkTag<T>()));
  for (int64_t x0 = 0, len = 0; x0 < n; x0 += len) {
    len = ChunkLength<T>(x0, n, L);
    RowChunk<kMax, T>(p + x0, c, taps, out + x0, len, scratch);
  }
}

// The direct row pass of one unit: fold of taps loads dist elements apart; a
// tap count known at compile time (kTaps > 0) is unrolled.
template <bool kMax, int kTaps, class D, typename T>
HWY_INLINE hn::Vec<D> RowFold(D d, const T* p, int64_t dist, int64_t taps) {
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

// out[i] = fold of ring rows k0 .. k1 - 1 at element x0 + i, folded into out
// when `into`; i < len.  Four vectors at a time, then single vectors, the
// last one ending at len (out of place: overlapping units store equal values).
template <bool kMax, typename T>
HWY_INLINE void FoldRingRowsRange(const T* ring, int64_t pitch, int64_t k0, int64_t k1,
                                  int64_t x0, T* out, int64_t len, bool into) {
  if (k0 >= k1) return;
  ForEachUnitBlocked<T>(len, [=](auto d, int64_t x, auto blocks) OXV_MORPH_LAMBDA_INLINE {
    constexpr int K = decltype(blocks)::value;
    const int64_t L = static_cast<int64_t>(hn::Lanes(d));
    const T* q = ring + k0 * pitch + x0 + x;
    hn::Vec<decltype(d)> acc[K];
    for (int i = 0; i < K; ++i) acc[i] = into ? hn::LoadU(d, out + x + i * L) : hn::LoadU(d, q + i * L);
    for (int64_t k = into ? 0 : 1; k < k1 - k0; ++k)
      for (int i = 0; i < K; ++i) acc[i] = Fold<kMax>(acc[i], hn::LoadU(d, q + k * pitch + i * L));
    for (int i = 0; i < K; ++i) hn::StoreU(acc[i], d, out + x + i * L);
  });
}

// The addresses of one two-row step.
template <typename T>
struct PairRows {
  const T* srcA;  // window row y + mH - 1 (srcB = srcA + srcStep)
  int64_t srcStep;
  T* ringA;       // its slot
  T* ringY;       // the slot of window row y, then of row y + mH
  T* out0;        // destination row y (out1 = out0 + dstStep)
  int64_t dstStep;
  bool stream;    // destination rows written as StreamsRows says
};

// Elements [x0, x0 + len) of a two-row step, len at least one vector, with the
// fold of the rows both windows share besides the new one in `shared`
// (indexed from x0): whole vectors, then one vector ending at x0 + len.
// That last vector meets elements whose slot of row y already holds row
// y + mH: for them row y's elements come from `savedY`, loaded before the
// range began.  kTaps > 0: direct row passes of that many taps; 0: direct,
// any count; -1: the row passes are in rowA and rowB (indexed from x0).
template <bool kMax, int kTaps, typename T>
HWY_INLINE void PairRange(int64_t x0, int64_t len, const PairRows<T>& rowsIn, const T* shared,
                          const T* rowA, const T* rowB, int64_t c, int64_t taps) {
  const WalkTag<T> d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  const PairRows<T> r = rowsIn;  // a local copy: kept in registers across the stores
  auto unit = [=](int64_t at, int64_t local, hn::Vec<WalkTag<T>> rowY) OXV_MORPH_LAMBDA_INLINE {
    const auto a = kTaps >= 0 ? RowFold<kMax, kTaps>(d, r.srcA + at, c, taps) : hn::LoadU(d, rowA + local);
    hn::StoreU(a, d, r.ringA + at);
    const auto common = Fold<kMax>(a, hn::LoadU(d, shared + local));
    const auto b = kTaps >= 0 ? RowFold<kMax, kTaps>(d, r.srcA + r.srcStep + at, c, taps)
                              : hn::LoadU(d, rowB + local);
    Put(Fold<kMax>(common, rowY), d, r.out0 + at, r.stream);
    hn::StoreU(b, d, r.ringY + at);
    Put(Fold<kMax>(common, b), d, r.out0 + r.dstStep + at, r.stream);
  };
  const int64_t last = x0 + len - L;
  const auto savedY = hn::LoadU(d, r.ringY + last);
  int64_t x = 0;
  for (; x + L <= len; x += L) unit(x0 + x, x, hn::LoadU(d, r.ringY + x0 + x));
  if (x < len) unit(last, len - L, savedY);
}

// The addresses of one four-row step (y .. y + 3).
template <typename T>
struct QuadRows {
  const T* srcA;  // window row y + mH - 1; rows y + mH .. y + mH + 2 follow
  int64_t srcStep;
  T* ringA;       // its slot
  T* ring0;       // the slots of rows y, y + 1, y + 2, then of rows
  T* ring1;       // y + mH, y + mH + 1, y + mH + 2
  T* ring2;
  T* out0;        // destination row y; rows y + 1 .. y + 3 follow
  int64_t dstStep;
  bool stream;    // destination rows written as StreamsRows says
};

// Elements [x0, x0 + len) of a four-row step, len at least one vector, with the
// fold of the ring rows y + 3 .. y + mH - 2 in `shared` (indexed from x0).
// With a = row y + mH - 1, r_k = row y + k and b_k = row y + mH + k:
//   row y     a, shared, r0, r1, r2
//   row y + 1 a, shared, r1, r2, b0
//   row y + 2 a, shared, r2, b0, b1
//   row y + 3 a, shared, b0, b1, b2
// The b_k replace the r_k in their slots right after the unit read them; the
// last vector, ending at x0 + len, takes the r_k of the elements already
// replaced from copies loaded before the range began.  kTaps as PairRange,
// or -2: rowA .. rowB2 hold the runs of the four rows' row passes (RowRuns),
// folded at `steps` as each unit takes them (the row passes are stored only
// into the ring).
//
// kTally (32f, direct row passes): each unit also tallies the first tap load
// of each of the four new rows (TallyCleanSigned; the units' first loads together
// cover the range's elements of those rows), and the range returns whether
// all were clean; otherwise it returns true.  kC > 0: c is kC (the tap
// offsets then need no registers).
template <bool kMax, int kTaps, typename T, bool kTally = false, int kC = 0>
HWY_INLINE bool QuadRange(int64_t x0, int64_t len, const QuadRows<T>& rowsIn, const T* shared,
                          const T* rowA, const T* rowB0, const T* rowB1,
                          const T* rowB2, int64_t c, int64_t taps,
                          const RunSteps& steps = RunSteps{}) {
  const WalkTag<T> d;
  const int64_t L = static_cast<int64_t>(hn::Lanes(d));
  const QuadRows<T> r = rowsIn;
  const RunSteps st = steps;
  const int64_t cc = kC > 0 ? kC : c;
  using V = hn::Vec<WalkTag<T>>;
  using DI = hn::Repartition<int32_t, WalkTag<T>>;
  const DI di;
  auto largest = hn::Zero(di);
  auto smallest = hn::Zero(di);
  auto rowPass = [&](int64_t k, const T* buffer, int64_t at, int64_t local) OXV_MORPH_LAMBDA_INLINE {
    const T* p = r.srcA + k * r.srcStep + at;
    if constexpr (kTally && kTaps >= 0) TallyCleanSigned(di, hn::LoadU(d, p), largest, smallest);
    if constexpr (kTaps >= 0) return RowFold<kMax, kTaps>(d, p, cc, taps);
    else if constexpr (kTaps == -2) return FoldRuns<kMax>(d, buffer + local, st);
    else return hn::LoadU(d, buffer + local);
  };
  auto unit = [&](int64_t at, int64_t local, V r0, V r1, V r2) OXV_MORPH_LAMBDA_INLINE {
    const V a = rowPass(0, rowA, at, local);
    hn::StoreU(a, d, r.ringA + at);
    const V cf = Fold<kMax>(a, hn::LoadU(d, shared + local));
    const V b0 = rowPass(1, rowB0, at, local);
    const V b1 = rowPass(2, rowB1, at, local);
    const V b2 = rowPass(3, rowB2, at, local);
    const V t1 = Fold<kMax>(r1, r2);
    const V u1 = Fold<kMax>(b0, b1);
    T* o = r.out0 + at;
    Put(Fold<kMax>(cf, Fold<kMax>(r0, t1)), d, o, r.stream);
    Put(Fold<kMax>(cf, Fold<kMax>(t1, b0)), d, o + r.dstStep, r.stream);
    Put(Fold<kMax>(cf, Fold<kMax>(r2, u1)), d, o + 2 * r.dstStep, r.stream);
    Put(Fold<kMax>(cf, Fold<kMax>(u1, b2)), d, o + 3 * r.dstStep, r.stream);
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
  if constexpr (kTally) return TallySignedIsClean(di, largest, smallest);
  else return true;
}

// The tallied form apart from the walk, where its pointers keep their
// registers (inlined into the walk they spill).
template <bool kMax, int kTaps, typename T, int kC = 0>
HWY_NOINLINE bool QuadRangeTallied(int64_t x0, int64_t len, const QuadRows<T>& rows, const T* shared,
                                   int64_t c, int64_t taps) {
  return QuadRange<kMax, kTaps, T, true, kC>(x0, len, rows, shared, nullptr, nullptr, nullptr, nullptr, c, taps);
}

// Elements [x0, x0 + len) of a four-row step whose row passes fold runs
// (FoldsRuns): the runs of the four new rows into `runs` (four buffers of
// kScratch elements), then the step folding them (QuadRange, kTaps -2).
// Apart from the walk, where its pointers keep their registers (inlined
// into the walk they spill).
template <bool kMax, typename T>
HWY_NOINLINE void QuadRunsRange(int64_t x0, int64_t len, const QuadRows<T>& rows, const T* shared,
                                int64_t c, int64_t taps, T* runs) {
  const int64_t stride = kScratch<T>;
  RunSteps steps{};
  for (int64_t k = 0; k < 4; ++k)
    steps = RowRuns<kMax, T>(rows.srcA + k * rows.srcStep + x0, c, taps, len, runs + k * stride);
  QuadRange<kMax, -2, T>(x0, len, rows, shared, runs, runs + stride, runs + 2 * stride,
                         runs + 3 * stride, c, taps, steps);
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

// A narrow piece whose rows lie back to back (its step is exactly the
// elements each row's windows read), folded as one flat run per block of
// rows: the row pass folds the block's elements as one long row, the column
// pass folds that at a distance of one step, and each destination row takes
// its first n elements.  The elements at the ends of the flat rows, which
// mix neighbouring rows, are never stored.  The integer types take the row
// pass chunk by chunk (RowChunk's doubled runs from 9 taps); the column pass,
// whose taps lie a step apart, and 32f fold every tap directly.
template <typename T> inline constexpr int64_t kNarrow = 64 / sizeof(T);
template <typename T> inline constexpr int64_t kFlat = 4096 / sizeof(T);

template <typename T>
HWY_INLINE bool NarrowFits(int64_t srcStep, int64_t n, int64_t mW, int64_t mH, int64_t c) {
  return n < kNarrow<T> && srcStep == n + (mW - 1) * c && mH * srcStep <= kFlat<T>;
}

template <bool kMax, typename T>
bool NarrowWalk(const T* top, int64_t srcStep, T* dst, int64_t dstStep, int64_t n,
                int64_t H, int64_t mW, int64_t mH, int64_t c, T* scratch) {
  if (!NarrowFits<T>(srcStep, n, mW, mH, c)) return false;
  alignas(64) T rows[kFlat<T>];
  alignas(64) T cols[kFlat<T>];
  const int64_t block = kFlat<T> / srcStep - (mH - 1);
  for (int64_t y0 = 0; y0 < H; y0 += block) {
    const int64_t b = std::min(block, H - y0);
    const T* p = top + y0 * srcStep;
    const int64_t len = (b + mH - 1) * srcStep - (mW - 1) * c;
    if constexpr (std::is_integral_v<T>) RowWhole<kMax, T>(p, c, mW, rows, len, scratch);
    else Reduce<kMax, T>(p, c, rows, len, mW);
    Reduce<kMax, T>(rows, srcStep, cols, (b - 1) * srcStep + n, mH);
    for (int64_t y = 0; y < b; ++y)
      std::memcpy(dst + (y0 + y) * dstStep, cols + y * srcStep, static_cast<size_t>(n) * sizeof(T));
  }
  return true;
}

// The ring rows moved forward so that the units' ring elements meet no more
// cache lines than their vectors fill: element x of every ring row then has
// the alignment to a vector that element x of `out` has (streamed rows,
// whose units are aligned to their destination row), or that of element x
// of a vector-aligned row (out null: units from the row start).  The move
// stays within morphRingSlackBytes (morph_body.h), which the body area holds
// past the ring; a larger one is not made.  A misaligned unit meets two lines
// in many of its ring loads and stores: streamed three- and four-channel
// 15x15 rows at 3840x2160 took a fifth more time with the ring at the body
// area's start.
template <typename T>
HWY_INLINE T* AlignedRing(T* ring, const T* out, int64_t lanes, int64_t mW, int64_t c) {
  const uintptr_t vector = static_cast<uintptr_t>(lanes) * sizeof(T);
  const uintptr_t move = (reinterpret_cast<uintptr_t>(out) - reinterpret_cast<uintptr_t>(ring)) % vector;
  if (move % sizeof(T) != 0 || static_cast<int64_t>(move) > morphRingSlackBytes<T>(mW, c)) return ring;
  return ring + move / sizeof(T);
}

// Admits every source row.
struct AnyRows {
  bool operator()(int64_t, int64_t) const { return true; }
};

// Returns the number of destination rows written: H, or fewer where
// admit(firstRow, count) refused source rows firstRow .. firstRow + count - 1
// (window rows, counted from top) before they were read: the rows before
// them are done.  The integer types admit every row.  With `fetchAhead`,
// each chunk of a four-row step requests the same elements of the source
// rows the next step adds (RowsAhead of morph_units-inl.h), so that rows
// from memory arrive while the current ones are folded.
template <bool kMax, typename T, class Admit = AnyRows>
int64_t RingWalk(const T* top, int64_t srcStep, T* dst, int64_t dstStep, int64_t n,
                 int64_t H, int64_t mW, int64_t mH, int32_t channels, T* ring, int64_t pitch,
                 const Admit& admit = Admit(), bool fetchAhead = false, bool tallied = false) {
  alignas(64) T scratch[kScratch<T>];
  // The runs of the four rows of a step (QuadRunsRange).
  alignas(64) T rowRuns[4 * kScratch<T>];
  alignas(64) T rowA[kChunk<T> + kPad<T>];
  alignas(64) T rowB[kChunk<T> + kPad<T>];
  const int64_t c = channels;
  const int64_t L = static_cast<int64_t>(hn::Lanes(WalkTag<T>()));
  if (!admit(0, mH - 1)) return 0;
  if (mH == 1) {
    // The column pass of a single ring row copies it: the row pass goes
    // straight to the destination.
    for (int64_t y = 0; y < H; ++y) {
      if (!admit(y, 1)) return y;
      RowWhole<kMax, T>(top + y * srcStep, c, mW, dst + y * dstStep, n, scratch);
    }
    return H;
  }
  if (NarrowFits<T>(srcStep, n, mW, mH, c)) {
    if (!admit(mH - 1, H)) return 0;
    NarrowWalk<kMax, T>(top, srcStep, dst, dstStep, n, H, mW, mH, c, scratch);
    return H;
  }
  const bool direct = mW < 9 || n < kMinLogLength<T> || (mW - 1) * c > kMaxLogSpan<T>;
  // 32f steps of direct row passes keep cached stores: streamed, 32f C3 5x5
  // at 1920x1080 took 1.15-1.3x the time (flat and in the composites' strips),
  // C1 and C3 5x5 openings at 3840x2160 1.1-1.5x.
  bool stream = StreamsRowsApart<T>(n, H, dstStep);
  if constexpr (std::is_same_v<T, float>) stream = stream && !direct;
  if constexpr (std::is_integral_v<T>) ring = AlignedRing(ring, stream ? dst : nullptr, L, mW, c);
  for (int64_t k = 0; k + 1 < mH; ++k) RowWhole<kMax, T>(top + k * srcStep, c, mW, ring + k * pitch, n, scratch);
  int64_t slot = mH - 1;  // the free slot: that of window row y + mH - 1
  int64_t y = 0;
  // Rows shorter than a vector take the single steps below.
  alignas(64) T sharedRows[kChunk<T> + kPad<T>];
  // The shared fold of the current chunk (indexed from its x0): sharedRows,
  // or the one ring row it is.
  const T* shared = sharedRows;
  alignas(64) T rowB1[kChunk<T> + kPad<T>];
  alignas(64) T rowB2[kChunk<T> + kPad<T>];
  // The shared fold of a step: the ring rows of `runs`; with none (mH = 2
  // in pairs, 4 in quads) the new row stands in for them (folding it twice
  // changes nothing).
  auto foldShared = [&](const SlotRuns& runs, const T* srcA, int64_t x0, int64_t len) {
    shared = sharedRows;
    if ((runs.e1 - runs.start) + runs.e2 == 1) {
      // One ring row (mH = 3 in pairs, 5 in quads), which the step does not
      // write: read in place rather than copied.
      shared = ring + (runs.start < runs.e1 ? runs.start : 0) * pitch + x0;
    } else if (runs.start < runs.e1 || runs.e2 > 0) {
      FoldRingRowsRange<kMax, T>(ring, pitch, runs.start, runs.e1, x0, sharedRows, len, false);
      FoldRingRowsRange<kMax, T>(ring, pitch, 0, runs.e2, x0, sharedRows, len, runs.start < runs.e1);
    } else if (direct) {
      RowChunk<kMax, T>(srcA + x0, c, mW, sharedRows, len, scratch);
    } else {
      std::memcpy(sharedRows, rowA, static_cast<size_t>(len) * sizeof(T));
    }
  };
  // 32f with `tallied`: the four-row steps of direct row passes tally their
  // new rows as they fold them instead of asking `admit` first; a step whose
  // rows were not all clean returns its first row as the first not written
  // (its destination rows are written again by the caller's ordered walk).
  bool tallyQuad = false;
  if constexpr (std::is_same_v<T, float>) tallyQuad = tallied && direct;
  auto quadRange = [&](auto tally, int64_t x0, int64_t len, const QuadRows<T>& rows) OXV_MORPH_LAMBDA_INLINE {
    constexpr bool kT = decltype(tally)::value;
    if (!direct) return QuadRange<kMax, -1, T>(x0, len, rows, shared, rowA, rowB, rowB1, rowB2, c, mW);
    // Tallied steps of three and five taps with their channel count fixed.
    auto fixed = [&](auto taps) OXV_MORPH_LAMBDA_INLINE {
      constexpr int kTaps = decltype(taps)::value;
      if constexpr (kT) {
        if (c == 1) return QuadRangeTallied<kMax, kTaps, T, 1>(x0, len, rows, shared, c, mW);
        if (c == 3) return QuadRangeTallied<kMax, kTaps, T, 3>(x0, len, rows, shared, c, mW);
        if (c == 4) return QuadRangeTallied<kMax, kTaps, T, 4>(x0, len, rows, shared, c, mW);
        return QuadRangeTallied<kMax, kTaps, T>(x0, len, rows, shared, c, mW);
      }
      return QuadRange<kMax, kTaps, T>(x0, len, rows, shared, nullptr, nullptr, nullptr, nullptr, c, mW);
    };
    if (mW == 3) return fixed(std::integral_constant<int, 3>{});
    if (mW == 5) return fixed(std::integral_constant<int, 5>{});
    if constexpr (kT) {
      if (mW == 1) return QuadRangeTallied<kMax, 1, T>(x0, len, rows, shared, c, mW);
      return QuadRangeTallied<kMax, 0, T>(x0, len, rows, shared, c, mW);
    }
    if (mW == 1) return QuadRange<kMax, 1, T>(x0, len, rows, shared, nullptr, nullptr, nullptr, nullptr, c, mW);
    return QuadRange<kMax, 0, T>(x0, len, rows, shared, nullptr, nullptr, nullptr, nullptr, c, mW);
  };
  for (; mH >= 4 && n >= L && y + 4 <= H; y += 4) {
    if (!tallyQuad && !admit(y + mH - 1, 4)) {
      if (stream) hwy::FlushStream();
      return y;
    }
    auto slotAt = [&](int64_t k) { return (slot + k) % mH; };
    const QuadRows<T> rows{top + (y + mH - 1) * srcStep, srcStep, ring + slot * pitch,
                        ring + slotAt(1) * pitch, ring + slotAt(2) * pitch, ring + slotAt(3) * pitch,
                        dst + y * dstStep, dstStep, stream};
    const SlotRuns slots = CyclicRuns(slotAt(4), mH - 4, mH);
    const int64_t head = stream ? AlignHead(rows.out0, L) : 0;
    const int64_t aheadRows = RowsAhead(fetchAhead, y, mH, H + mH - 1);
    const int64_t reach = (mW - 1) * c;
    bool clean = true;
    for (int64_t x0 = 0, len = 0; x0 < n; x0 += len) {
      len = ChunkLengthTo<T>(x0, n, L, head);
      // The elements this chunk's windows read beyond those of the chunks before.
      if (aheadRows > 0)
        HintRowSpans<T>(rows.srcA + 4 * srcStep, srcStep, aheadRows, x0 == 0 ? 0 : x0 + reach, x0 + len + reach);
      // Chunks whose row passes fold runs, with ring rows to share (the
      // shared fold then needs no row pass): the runs of the four rows, folded
      // inside the step.
      if (!direct && mH > 4 && FoldsRuns<T>(c, mW, len)) {
        foldShared(slots, rows.srcA, x0, len);
        QuadRunsRange<kMax, T>(x0, len, rows, shared, c, mW, rowRuns);
        continue;
      }
      if (!direct) {
        RowChunk<kMax, T>(rows.srcA + x0, c, mW, rowA, len, scratch);
        RowChunk<kMax, T>(rows.srcA + srcStep + x0, c, mW, rowB, len, scratch);
        RowChunk<kMax, T>(rows.srcA + 2 * srcStep + x0, c, mW, rowB1, len, scratch);
        RowChunk<kMax, T>(rows.srcA + 3 * srcStep + x0, c, mW, rowB2, len, scratch);
      }
      foldShared(slots, rows.srcA, x0, len);
      if constexpr (std::is_same_v<T, float>) {
        if (tallyQuad) {
          clean = quadRange(std::true_type{}, x0, len, rows) && clean;
          continue;
        }
      }
      quadRange(std::false_type{}, x0, len, rows);
    }
    if constexpr (std::is_same_v<T, float>) {
      // The elements the row passes read past those the units' first loads cover.
      if (tallyQuad && !(clean && CleanRows(rows.srcA + n, srcStep, (mW - 1) * c, 4))) {
        if (stream) hwy::FlushStream();
        return y;
      }
    }
    slot = slotAt(4);
  }
  for (; n >= L && y + 2 <= H; y += 2) {
    if (!admit(y + mH - 1, 2)) {
      if (stream) hwy::FlushStream();
      return y;
    }
    const int64_t slotY = slot + 1 == mH ? 0 : slot + 1;
    const PairRows<T> rows{top + (y + mH - 1) * srcStep, srcStep, ring + slot * pitch,
                        ring + slotY * pitch, dst + y * dstStep, dstStep, stream};
    // The shared rows y + 1 .. y + mH - 2: the slots after slotY.
    const SlotRuns runs = CyclicRuns(slotY + 1 == mH ? 0 : slotY + 1, mH - 2, mH);
    const int64_t head = stream ? AlignHead(rows.out0, L) : 0;
    for (int64_t x0 = 0, len = 0; x0 < n; x0 += len) {
      len = ChunkLengthTo<T>(x0, n, L, head);
      if (!direct) {
        RowChunk<kMax, T>(rows.srcA + x0, c, mW, rowA, len, scratch);
        RowChunk<kMax, T>(rows.srcA + srcStep + x0, c, mW, rowB, len, scratch);
      }
      foldShared(runs, rows.srcA, x0, len);
      if (!direct) PairRange<kMax, -1, T>(x0, len, rows, shared, rowA, rowB, c, mW);
      else if (mW == 3) PairRange<kMax, 3, T>(x0, len, rows, shared, nullptr, nullptr, c, mW);
      else if (mW == 5) PairRange<kMax, 5, T>(x0, len, rows, shared, nullptr, nullptr, c, mW);
      else if (mW == 1) PairRange<kMax, 1, T>(x0, len, rows, shared, nullptr, nullptr, c, mW);
      else PairRange<kMax, 0, T>(x0, len, rows, shared, nullptr, nullptr, c, mW);
    }
    slot += 2;
    if (slot >= mH) slot -= mH;
  }
  for (; y < H; ++y) {
    if (!admit(y + mH - 1, 1)) {
      if (stream) hwy::FlushStream();
      return y;
    }
    RowWhole<kMax, T>(top + (y + mH - 1) * srcStep, c, mW, ring + slot * pitch, n, scratch);
    Reduce<kMax, T>(ring, pitch, dst + y * dstStep, n, mH);
    if (++slot == mH) slot = 0;
  }
  if (stream) hwy::FlushStream();
  return H;
}

}  // namespace oxv::morph::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#ifndef OXV_MORPH_TARGET_WALK_OP
// Per-target entry point of the walk for T and one operation (Op Max or
// Min), named with `Sfx`; empty on targets without fused multiply-adds (never
// dispatched to).  Needs OXV_MORPH_VECTOR_ONLY of morph_kernels-inl.h.
#define OXV_MORPH_TARGET_WALK_OP(Sfx, T, Op, kMax)                                             \
  void RingWalk##Op##Sfx(const T* top, int64_t srcStep, T* dst, int64_t dstStep, int64_t n,    \
                         int64_t H, int64_t mW, int64_t mH, int32_t channels, T* ring,         \
                         int64_t pitch) {                                                      \
    OXV_MORPH_VECTOR_ONLY(                                                                     \
        RingWalk<kMax, T>(top, srcStep, dst, dstStep, n, H, mW, mH, channels, ring, pitch,     \
                          AnyRows(), FetchesAhead<T>(n, H));)                                  \
  }
// Under HWY_ONCE: the dispatch table of one operation's entry point and
// vec::ringWalk<Op> for T (the integer types' walks take a unit per
// operation, so that they compile side by side; the 32f walk holds both).
#define OXV_MORPH_EXPORT_WALK_OP(Sfx, T, Op)                                                   \
  HWY_EXPORT(RingWalk##Op##Sfx);                                                               \
  namespace vec {                                                                              \
  void ringWalk##Op(const T* top, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,       \
                    int64_t height, int64_t maskW, int64_t maskH, int32_t channels, T* ring,   \
                    int64_t pitch) {                                                           \
    HWY_DYNAMIC_DISPATCH(RingWalk##Op##Sfx)(top, srcStep, dst, dstStep, len, height, maskW,    \
                                            maskH, channels, ring, pitch);                     \
  }                                                                                            \
  }
#define OXV_MORPH_EXPORT_WALK(Sfx, T)                                                          \
  OXV_MORPH_EXPORT_WALK_OP(Sfx, T, Max)                                                        \
  OXV_MORPH_EXPORT_WALK_OP(Sfx, T, Min)
#endif  // OXV_MORPH_TARGET_WALK_OP

#endif  // OXV_MORPH_WALK_INL_H_
