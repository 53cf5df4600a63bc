// Pyramids: the row-window frame every layer-down smoothing kernel runs in
// (8u, 16u and 32f alike).
//
// The smoothing is separable: each source row that enters the vertical
// window is filtered along the row into a sum row (the horizontal pass);
// each output row is then formed column by column from the k sum rows of
// source rows y - R .. y + R (the vertical pass), k = 2R + 1.
//
// The window lives in the slice record of the smoothing context (slice 0 is
// the context itself): entry i of `pSrcRows` and of `pRingRows` belong to
// source row y - R + i while output row y is formed.  The frame
//   1. primes the window: entry i takes source row i - R (with bit 0 of the
//      border flags set, row -d is row d, so entries R - d and R + d both
//      hold row d and both are filtered), then forms output row 0;
//   2. main loop, y = 1 .. H - R - 1 (bit 1 set; .. H - 1 when clear): the
//      window advances by one (entry i takes the row pointer of entry i + 1,
//      and the sum-row pointers of entries i and i + 1 are exchanged, so the
//      buffer of the oldest row ends in entry k - 1: pointers move, no sum
//      is copied), source row y + R enters entry k - 1 (read from memory
//      below the region when bit 1 is clear), output row y is formed;
//   3. bottom steps (bit 1 set), y = H - R .. H - 1: the same, the entering
//      row being 2H - 2 - (y + R), the mirror of y + R about the last row.
// Mirrors reflect about the edge row without repeating it; the callers
// guarantee k < H, so one reflection always lands inside the region.  A
// clear bit 0 (bit 1) reads the R rows above (below) the region from memory
// at the same step.
//
// The context's `extraRows` is not read: every Init writes 0, which is the
// case built here (one output row per step).
//
// A kernel supplies the two passes as a policy:
//   void enter(int32_t entry, const void* srcRow, void* sumRow);  // horizontal
//   void emit(int64_t y, void* const* sumRows);                   // vertical
// `emit` gets the k sum rows of the window in entry order; a policy may skip
// rows it does not need (the every-other-row variants do).
#pragma once
#include <cstdint>
#include <utility>

#include "frame/request_ahead.h"

namespace oxv::pyramid {

// The source rows of a region as the frame enters them: top to bottom, a
// step apart, except the mirrored rows at the ends.  next(row) is the row
// after `row` where that is a row of the region, else null; ahead(row,
// bytes) asks the cache for its bytes before their turn (a hint, never a
// read).
struct SourceRows {
  uintptr_t first, last;
  int64_t stepBytes;
  SourceRows(const void* pSrc, int64_t step, int64_t height)
      : first(reinterpret_cast<uintptr_t>(pSrc)),
        last(first + static_cast<uintptr_t>((height - 1) * step)),
        stepBytes(step) {}
  const void* next(const void* row) const {
    const uintptr_t n = reinterpret_cast<uintptr_t>(row) + static_cast<uintptr_t>(stepBytes);
    return n >= first && n <= last ? reinterpret_cast<const void*>(n) : nullptr;
  }
  static void ahead(const void* row, int64_t bytes) { requestAhead(row, bytes); }
};

// Bits of the border flags.
inline constexpr uint32_t kTopIsEdge = 1;
inline constexpr uint32_t kBottomIsEdge = 2;

template <class Context, class Policy>
void runRowWindow(const void* pSrc, int64_t srcStepBytes, int64_t height, int32_t kernelSize,
                  uint32_t borderFlags, Context* pCtx, int32_t sliceIndex, Policy& policy) {
  Context* const slice = pCtx->pSlices[sliceIndex];
  const void** const srcRows = slice->pSrcRows;
  void** const sumRows = slice->pRingRows;
  const int32_t k = kernelSize;
  const int64_t R = k / 2;
  const int64_t H = height;
  const bool topEdge = (borderFlags & kTopIsEdge) != 0;
  const bool bottomEdge = (borderFlags & kBottomIsEdge) != 0;
  // Row r's address as an integer: r may lie above or below the region when
  // a flag is clear, and only the caller's memory is formed into a pointer.
  const intptr_t base = reinterpret_cast<intptr_t>(pSrc);
  auto rowAt = [&](int64_t r) {
    return reinterpret_cast<const void*>(base + static_cast<intptr_t>(r * srcStepBytes));
  };
  auto enter = [&](int32_t entry, int64_t r) {
    srcRows[entry] = rowAt(r);
    policy.enter(entry, srcRows[entry], sumRows[entry]);
  };
  // Every row one place up, the first sum row to the end (its slot takes
  // the entering row).  Each pointer is read before any store to its place
  // (swapping neighbours in turn read back each pointer just stored).
  auto advance = [&] {
    void* const first = sumRows[0];
    for (int32_t i = 0; i + 1 < k; ++i) {
      srcRows[i] = srcRows[i + 1];
      sumRows[i] = sumRows[i + 1];
    }
    sumRows[k - 1] = first;
  };

  for (int32_t i = 0; i < k; ++i) {
    const int64_t r = i - R;
    enter(i, (topEdge && r < 0) ? -r : r);
  }
  policy.emit(0, sumRows);

  const int64_t mainEnd = bottomEdge ? H - R : H;
  int64_t y = 1;
  for (; y < mainEnd; ++y) {
    advance();
    enter(k - 1, y + R);
    policy.emit(y, sumRows);
  }
  if (!bottomEdge) return;
  for (; y < H; ++y) {
    advance();
    const int64_t r = y + R;
    enter(k - 1, r >= H ? 2 * H - 2 - r : r);
    policy.emit(y, sumRows);
  }
}

}  // namespace oxv::pyramid
