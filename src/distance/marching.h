// Fast-marching distance: the sweeps of the upwind eikonal solver.
//
// A front starts at the mask's zero pixels; every other pixel receives its
// arrival time from the update of its vertical neighbour a (the row the
// sweep came from) and horizontal neighbour b (the pixel the pass came
// from):  |a - b| >= 1 gives min(a, b) + 1, otherwise
// ((b + a) + sqrt(2 - (a - b)^2)) * 0.5 with 2 - d*d one fused step.  Raster
// sweeps, downward and upward, each a left-to-right and a right-to-left pass
// along every row, repeat until one changes nothing; per-pixel marks and
// per-row flags restrict the repeated sweeps to where something changed.
//
// Two modes: Unlimited (radius 0: zero pixels hold 0 and never change) and
// Limited (radius > 0: zero pixels take a signed depth, the boundary value
// -1e-10 next to a non-zero pixel and negative values further in, none below
// -limit).  Every pass is a template over the mode.
#pragma once
#include <cstdint>

namespace oxv::distance {

// Mark bits: visit the pixel again in this kind of pass.
enum : uint8_t {
  MarkDownForward = 0x1,
  MarkDownBackward = 0x2,
  MarkUpForward = 0x4,
  MarkUpBackward = 0x8,
};

inline constexpr float kMarchingStart = 999999.0f;
inline constexpr float kMarchingBoundary = -1e-10f;
inline constexpr float kMarchingLimitPad = 1e-5f;

struct MarchUnlimited {
  static constexpr bool kLimited = false;
};
struct MarchLimited {
  static constexpr bool kLimited = true;
  float limit;  // radius + 1e-5
};

// The planes of one call.  flags[y] is row y's flag, flags[-1] and flags[h]
// the guards; marks points at row 0 of the mark plane, whose rows -1 and h
// are guard rows.
struct MarchPlanes {
  const uint8_t* mask;
  int64_t maskStep;  // bytes
  float* dst;
  int64_t dstStep;  // elements
  uint8_t* marks;
  int64_t markStep;
  int64_t w, h;
  uint8_t* flags;
};

// Row 0 along the row; flags rows 0 and 1.
template <class Mode>
void fastMarchingInitRow(const MarchPlanes& p, const Mode& mode);
// The first downward sweep over rows 1 .. h-1, every pixel, no marks.
template <class Mode>
void fastMarchingFirstPass(const MarchPlanes& p, const Mode& mode);
// The first upward sweep from firstRow to row 0, every pixel of the flagged
// rows, setting the down marks of changes; true when it changed anything.
template <class Mode>
bool fastMarchingFullPass(const MarchPlanes& p, int64_t firstRow, const Mode& mode);
// One marked sweep from firstRow to endRow (exclusive): downward when
// firstRow < endRow, upward otherwise; true when it changed anything.
template <class Mode>
bool fastMarchingSweep(const MarchPlanes& p, int64_t firstRow, int64_t endRow, const Mode& mode);
// The whole solver on checked arguments, marks and flags cleared first.
template <class Mode>
void fastMarchingSolve(const MarchPlanes& p, const Mode& mode);

// Buffer bytes: the size query's formula (which covers the layout: the mark
// plane of h + 2 rows of W32 bytes at a 32-byte boundary, then h + 2 flags).
int64_t marchingBufferBytes(int64_t w, int64_t h);

}  // namespace oxv::distance
