// The scan-line engine of the plain and range fills: pixel tests, the job a
// body hands to the engine, and the engine's entries (plain and vector).
//
// The engine (floodfill_engine-inl.h) sets the seed pixel, extends the seed
// row's run both ways, then keeps pending spans on a stack of 64-bit span
// codes.  A popped span [l, r] of row y has its rows y - 1 and y + 1 scanned
// over [l, r] (4-connected) or [l - 1, r + 1] clipped to the row
// (8-connected); every passing pixel found starts a run, extended both ways
// as far as pixels pass, set at once and pushed.  The row a span was found
// from is scanned again (over all its columns) only when the span's columns
// reach past those of the scan that found it: within them that row holds
// the span that found it, set, and the pixels beside it, which failed when
// it was extended; a set pixel never passes (the equality fills: newVal
// differs from the seed value; range fills with newVal outside the range:
// it fails the test; range fills with newVal in the range: a bitmap of set
// pixels makes them fail), and a failing pixel is never set, so it fails
// for good.
//
// Room: passing only ever turns into failing, so the run a span is extended
// to stops at a pixel that never passes later, and two spans of one row are
// never adjacent: a row holds at most ceil(w / 2) spans, a region at most
// h * ceil(w / 2), each pushed once.  The buffer of fillBufferBytes holds,
// after at most 7 bytes of alignment, floor((6wh + 25) / 8) codes, and at
// least h * ceil(w / 2) of them for w >= 2 (with the bitmap of ceil(wh / 8)
// bytes, rounded up to 8, in front as well).  A one-column region never has
// more than two pending spans: every span but the seed's is found from one
// neighbour row and has only the other left to find.
#pragma once
#include <cstdint>
#include <type_traits>

#include "segmentation/floodfill.h"

namespace oxv::floodfill {

// Equality with the seed value in every channel; floats compare ordered
// (a NaN equals nothing, -0 equals +0).
template <typename T, int CH>
struct Equal {
  T seed[CH];
  bool operator()(const T* p) const {
    bool eq = true;
    for (int c = 0; c < CH; ++c) eq = eq && p[c] == seed[c];
    return eq;
  }
};

// lo <= p <= hi in every channel; floats compare ordered (a NaN pixel or
// bound fails).  Integer bounds always have lo <= hi.
template <typename T, int CH>
struct InRange {
  T lo[CH], hi[CH];
  bool operator()(const T* p) const {
    bool in = true;
    for (int c = 0; c < CH; ++c) {
      if constexpr (std::is_integral_v<T>) {
        // lo <= hi: one unsigned comparison tests both bounds.
        in = in && static_cast<uint32_t>(p[c] - lo[c]) <= static_cast<uint32_t>(hi[c] - lo[c]);
      } else {
        in = in && lo[c] <= p[c] && p[c] <= hi[c];
      }
    }
    return in;
  }
};

// One fill, as the body hands it to the engine.  The seed lies inside the
// region and `codes` has room for every span of it; `marks` (one bit per
// pixel, cleared, bit y * width + x) is given where set pixels would still
// pass the test.
template <typename T, int CH, class Test>
struct FillJob {
  T* image;
  int64_t step;
  int64_t width, height;
  int64_t seedX, seedY;
  Test test;
  T newVal[CH];
  uint64_t* codes;
  uint8_t* marks;
};

// The plain engine: the reference, and the fill on processors without a
// vector target; every test, channel count and connectivity.
template <int kConn, typename T, int CH, class Test>
FillOutcome plainFill(const FillJob<T, CH, Test>& job);

// The vector engine of the fills without marks: the same pixels, count and
// box as plainFill.  `conn` is 4 or 8.
#define OXV_FLOODFILL_VECTOR_FILLS(X) \
  X(8uEqual, uint8_t, 1, Equal)       \
  X(8uRange, uint8_t, 1, InRange)     \
  X(16uEqual, uint16_t, 1, Equal)     \
  X(16uRange, uint16_t, 1, InRange)   \
  X(32sEqual, int32_t, 1, Equal)      \
  X(32fEqual, float, 1, Equal)        \
  X(32fRange, float, 1, InRange)      \
  X(8uEqualC3, uint8_t, 3, Equal)     \
  X(8uRangeC3, uint8_t, 3, InRange)   \
  X(16uEqualC3, uint16_t, 3, Equal)   \
  X(16uRangeC3, uint16_t, 3, InRange) \
  X(32fEqualC3, float, 3, Equal)      \
  X(32fRangeC3, float, 3, InRange)

#define OXV_FLOODFILL_DECLARE_VECTOR_FILL(name, T, CH, Test) \
  FillOutcome vectorFill(const FillJob<T, CH, Test<T, CH>>& job, int conn);
OXV_FLOODFILL_VECTOR_FILLS(OXV_FLOODFILL_DECLARE_VECTOR_FILL)
#undef OXV_FLOODFILL_DECLARE_VECTOR_FILL

}  // namespace oxv::floodfill
