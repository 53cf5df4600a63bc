// Fast-marching distance: candidate rules, the passes of both modes, the
// solver, checks and the exported functions.
#include "distance/marching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "distance/transform_checks.h"
#include "frame/check.h"
#include "frame/vector.h"
#include "oxvcv.h"

namespace oxv::distance {

namespace {

// ---- candidates ------------------------------------------------------------

// A zero-set pixel's candidate: none (or rejected by the limit), a depth, or
// the boundary value.
enum class Kind : uint8_t { kNone, kValue, kBoundary };
// For kNone the value carries no meaning; callers look at kind first.
struct Candidate {
  Kind kind;
  float value;
};

constexpr Candidate kNoCandidate{Kind::kNone, 0.0f};
constexpr Candidate kBoundaryCandidate{Kind::kBoundary, kMarchingBoundary};

// The upwind update of two neighbours at most one apart:
// ((b + a) +/- sqrt(2 - d*d)) * 0.5, with 2 - d*d one fused step.
inline float rootTerm(float a, float b) {
  // Callers come here only with |a - b| below 1, so the root's argument stays above 1. For a = b =
  // 2 the root is 1.414 and the inward update (4 + 1.414) / 2 = 2.707.
  const float d = a - b;
  return std::sqrt(std::fma(-d, d, 2.0f));
}

// Non-zero pixel, from the vertical neighbour a only (or the row neighbour
// along row 0).
template <class Mode>
inline float inwardOne(float a) {
  // In limited mode a zero-set neighbour may hold a negative depth. It counts as 0 here, so the
  // pixel beside it gets 1.
  if constexpr (Mode::kLimited) return a > 0.0f ? a + 1.0f : 1.0f;
  return a + 1.0f;
}

// Non-zero pixel, from a and b.
template <class Mode>
inline float inwardTwo(float a, float b) {
  if constexpr (Mode::kLimited) {
    a = std::max(a, 0.0f);
    b = std::max(b, 0.0f);
  }
  // When the neighbours differ by one or more, only the nearer one matters: 1 and 3 give 2.
  if (std::fabs(a - b) >= 1.0f) return std::min(a, b) + 1.0f;
  return ((b + a) + rootTerm(a, b)) * 0.5f;
}

// Depths are negative, so the limit bounds them from below: with limit 3.5, -3 is kept and -4 is
// dropped.
inline Candidate limited(float c, float limit) {
  // Written as an acceptance test, so that no comparison with NaN accepts.
  return c >= -limit ? Candidate{Kind::kValue, c} : kNoCandidate;
}

// Zero-set pixel (limited mode), from a only.
inline Candidate outwardOne(float a, float limit) {
  // A positive neighbour is a non-zero pixel, so this zero-set pixel lies on the edge of the set.
  // A negative one passes its depth on, one step deeper: -1 gives -2. Zero means the neighbour has
  // no depth to pass on.
  if (a > 0.0f) return kBoundaryCandidate;
  if (a < 0.0f) return limited(a - 1.0f, limit);
  return kNoCandidate;
}

// Zero-set pixel (limited mode), from a and b.
inline Candidate outwardTwo(float a, float b, float limit) {
  if (a > 0.0f || b > 0.0f) return kBoundaryCandidate;
  if (a == 0.0f && b == 0.0f) return kNoCandidate;
  // A neighbour at 0 has no depth yet and is left out, so the other one decides alone.
  if (a == 0.0f) return limited(b - 1.0f, limit);
  if (b == 0.0f) return limited(a - 1.0f, limit);
  // The mirror image of the inward rule: the shallower depth is the larger number, so -1 and -3
  // give -2. Closer pairs take the minus sign of the root, and -2 with -2 gives -2.707.
  if (std::fabs(a - b) >= 1.0f) return limited(std::max(a, b) - 1.0f, limit);
  return limited(((b + a) - rootTerm(a, b)) * 0.5f, limit);
}

// ---- steps -----------------------------------------------------------------

// Assigning steps: the candidate, or 0 at a zero-set pixel without one.
template <class Mode>
inline void assignOne(float& px, bool zeroSet, float a, const Mode& m) {
  // The old content of px is never read, which lets the first visit to each pixel work on an
  // uninitialised destination.
  if (!zeroSet) {
    px = inwardOne<Mode>(a);
  } else if constexpr (Mode::kLimited) {
    const Candidate c = outwardOne(a, m.limit);
    px = c.kind == Kind::kNone ? 0.0f : c.value;
  } else {
    px = 0.0f;
  }
}

template <class Mode>
inline void assignTwo(float& px, bool zeroSet, float a, float b, const Mode& m) {
  if (!zeroSet) {
    px = inwardTwo<Mode>(a, b);
  } else if constexpr (Mode::kLimited) {
    const Candidate c = outwardTwo(a, b, m.limit);
    px = c.kind == Kind::kNone ? 0.0f : c.value;
  } else {
    px = 0.0f;
  }
}

// Improving steps at a zero-set pixel: the boundary value whenever it is the
// candidate (a change only where kBoundaryCounts), a depth where the pixel
// has none yet or the depth is shallower.
template <bool kBoundaryCounts>
inline bool improveOutward(float& px, Candidate c) {
  // Writing the boundary value again would count as a change each time. The full pass wants that,
  // so that the neighbours get marked; the sweeps pass false, since repeated changes would keep
  // them running forever.
  if (c.kind == Kind::kBoundary) {
    px = kMarchingBoundary;
    return kBoundaryCounts;
  }
  // 0 stands for no depth yet, so any accepted depth replaces it; afterwards only values closer to
  // 0 do.
  if (c.kind == Kind::kValue && (px == 0.0f || c.value > px)) {
    px = c.value;
    return true;
  }
  return false;
}

template <class Mode, bool kBoundaryCounts>
inline bool improveOne(float& px, bool zeroSet, float a, const Mode& m) {
  if (!zeroSet) {
    const float c = inwardOne<Mode>(a);
    // Only a strictly smaller value counts, so a non-zero pixel can only fall and a settled one
    // raises no new marks.
    if (c < px) {
      px = c;
      return true;
    }
    return false;
  }
  // In unlimited mode zero-set pixels stay at the 0 they were assigned.
  if constexpr (Mode::kLimited) return improveOutward<kBoundaryCounts>(px, outwardOne(a, m.limit));
  return false;
}

template <class Mode, bool kBoundaryCounts>
inline bool improveTwo(float& px, bool zeroSet, float a, float b, const Mode& m) {
  if (!zeroSet) {
    const float c = inwardTwo<Mode>(a, b);
    if (c < px) {
      px = c;
      return true;
    }
    return false;
  }
  if constexpr (Mode::kLimited)
    return improveOutward<kBoundaryCounts>(px, outwardTwo(a, b, m.limit));
  return false;
}

// ---- rows ------------------------------------------------------------------

struct Rows {
  // Holds a reference, so the planes must outlive it. Mask and mark steps are in bytes, the dst
  // step in floats. marks() may be asked for rows -1 and h, which are guard rows.
  const MarchPlanes& p;
  const uint8_t* mask(int64_t y) const { return rowAt(p.mask, p.maskStep, y); }
  float* dst(int64_t y) const { return p.dst + y * p.dstStep; }
  uint8_t* marks(int64_t y) const { return p.marks + y * p.markStep; }
};

// Eight mark bytes as one word, and a bit in each of its bytes.
inline uint64_t markWord(const uint8_t* p) {
  // memcpy allows any address, which the backward scan needs because its words start at x - 7.
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
constexpr uint64_t spread(uint8_t bit) { return uint64_t{bit} * 0x0101010101010101ull; }

// The flags of row y and its neighbours after the row: its own is whether
// it changed; a change raises the neighbours'.
inline void flagAfterRow(uint8_t* flags, int64_t y, bool changed) {
  // Rows y - 1 and y + 1 may lie just outside the image; the guard flags at -1 and h take those
  // writes.
  flags[y] = changed ? 1 : 0;
  if (changed) {
    flags[y - 1] = 1;
    flags[y + 1] = 1;
  }
}

}  // namespace

// ---- passes ----------------------------------------------------------------

template <class Mode>
void fastMarchingInitRow(const MarchPlanes& p, const Mode& m) {
  // Row 0 has no row above, so it is seeded from its first pixel and spread left to right, then
  // improved right to left. Later passes correct the rough start values.
  const uint8_t* mask = p.mask;
  float* d = p.dst;
  const int64_t w = p.w;
  d[0] = mask[0] != 0 ? kMarchingStart : 0.0f;
  for (int64_t x = 1; x < w; ++x) assignOne(d[x], mask[x] == 0, d[x - 1], m);
  for (int64_t x = w - 2; x >= 0; --x) improveOne<Mode, false>(d[x], mask[x] == 0, d[x + 1], m);
  // With a single row, flags[1] is the lower guard.
  p.flags[0] = 1;
  p.flags[1] = 1;
}

template <class Mode>
void fastMarchingFirstPass(const MarchPlanes& p, const Mode& m) {
  // Goes down the rows, assigning each pixel from above and left, then improving it from above and
  // right. Row y - 1 must already hold values, so fastMarchingInitRow comes first.
  const Rows r{p};
  const int64_t w = p.w;
  for (int64_t y = 1; y < p.h; ++y) {
    const uint8_t* mask = r.mask(y);
    const float* up = r.dst(y - 1);
    float* d = r.dst(y);
    assignOne(d[0], mask[0] == 0, up[0], m);
    for (int64_t x = 1; x < w; ++x) assignTwo(d[x], mask[x] == 0, up[x], d[x - 1], m);
    for (int64_t x = w - 2; x >= 0; --x)
      improveTwo<Mode, false>(d[x], mask[x] == 0, up[x], d[x + 1], m);
    // No changes are tracked yet, so each row is flagged and the full pass skips none.
    p.flags[y - 1] = 1;
    p.flags[y] = 1;
    p.flags[y + 1] = 1;
  }
}

template <class Mode>
bool fastMarchingFullPass(const MarchPlanes& p, int64_t firstRow, const Mode& m) {
  // Goes up from firstRow, testing each pixel of the flagged rows against the row below and both
  // sides. It reads no marks but sets those the first downward sweep starts from, and returns
  // whether anything changed.
  if (firstRow < 0) return false;
  const Rows r{p};
  const int64_t w = p.w;
  bool any = false;
  for (int64_t y = firstRow; y >= 0; --y) {
    if (p.flags[y] == 0) continue;
    const uint8_t* mask = r.mask(y);
    const float* below = r.dst(y + 1);
    float* d = r.dst(y);
    uint8_t* here = r.marks(y);
    uint8_t* next = r.marks(y + 1);
    bool changed = false;
    // The marks name the scan that must look again. The left pixel has a new right neighbour, so
    // it needs the backward scan; the right pixel needs the forward one. The pixel below has a new
    // upper neighbour, which both scans read.
    auto marked = [&](int64_t x) {
      if (x > 0) here[x - 1] |= MarkDownBackward;
      if (x + 1 < w) here[x + 1] |= MarkDownForward;
      next[x] |= MarkDownForward | MarkDownBackward;
      changed = true;
    };
    if (improveOne<Mode, true>(d[0], mask[0] == 0, below[0], m)) marked(0);
    for (int64_t x = 1; x < w; ++x)
      if (improveTwo<Mode, true>(d[x], mask[x] == 0, below[x], d[x - 1], m)) marked(x);
    for (int64_t x = w - 2; x >= 0; --x)
      if (improveTwo<Mode, true>(d[x], mask[x] == 0, below[x], d[x + 1], m)) marked(x);
    // A change also raises the flag of row y - 1, which this loop visits next.
    flagAfterRow(p.flags, y, changed);
    any = any || changed;
  }
  return any;
}

template <class Mode>
bool fastMarchingSweep(const MarchPlanes& p, int64_t firstRow, int64_t endRow, const Mode& m) {
  // Runs from firstRow up to but not including endRow, and their order sets the direction. Unlike
  // the full pass it tests just the marked pixels and those following a change.
  if (firstRow == endRow) return false;
  const bool down = firstRow < endRow;
  const int64_t D = down ? 1 : -1;
  // F and B are the marks this sweep consumes in its forward and backward scans; F2 and B2 are
  // those it leaves for the next sweep in the opposite direction.
  const uint8_t F = down ? MarkDownForward : MarkUpForward;
  const uint8_t B = down ? MarkDownBackward : MarkUpBackward;
  const uint8_t F2 = down ? MarkUpForward : MarkDownForward;
  const uint8_t B2 = down ? MarkUpBackward : MarkDownBackward;
  const Rows r{p};
  const int64_t w = p.w;
  bool any = false;
  // True while the pixel visited last has changed, so the next one is tested even without a mark.
  // It carries over from the end of the forward scan to the backward one, where pixel w - 1 is the
  // right neighbour of w - 2. Carried into another row, it costs at most one needless test.
  bool chain = false;
  for (int64_t y = firstRow; y != endRow; y += D) {
    if (p.flags[y] == 0) continue;
    const uint8_t* mask = r.mask(y);
    const float* vert = r.dst(y - D);
    float* d = r.dst(y);
    uint8_t* here = r.marks(y);
    uint8_t* ahead = r.marks(y + D);
    uint8_t* behind = r.marks(y - D);
    bool changed = false;
    // The row ahead is still to come in this sweep and gets its bits. The row behind and the side
    // pixels get the opposite sweep's bits, as that sweep reads this row as their vertical
    // neighbour or side.
    auto marked = [&](int64_t x) {
      ahead[x] |= F | B;
      behind[x] |= F2 | B2;
      if (x > 0) here[x - 1] |= B2;
      if (x + 1 < w) here[x + 1] |= F2;
      changed = true;
    };
    for (int64_t x = 0; x < w; ++x) {
      // Skipping is allowed only without a chain; otherwise the pixel after a change could be
      // jumped over.
      if (!chain) {
        // Runs of pixels without the pass's bit, eight at a time (the mark
        // rows are padded to 32 bytes, so whole words stay in the row).
        while (x + 8 <= w && (markWord(here + x) & spread(F)) == 0) x += 8;
        if (x >= w) break;
      }
      if ((here[x] & F) == 0 && !chain) continue;
      // The mark is cleared before the test, so it asks for one visit, and only a new change
      // nearby sets it again.
      here[x] &= static_cast<uint8_t>(~F);
      chain = x == 0 ? improveOne<Mode, false>(d[0], mask[0] == 0, vert[0], m)
                     : improveTwo<Mode, false>(d[x], mask[x] == 0, vert[x], d[x - 1], m);
      if (chain) marked(x);
    }
    for (int64_t x = w - 2; x >= 0; --x) {
      if (!chain) {
        while (x >= 7 && (markWord(here + x - 7) & spread(B)) == 0) x -= 8;
        if (x < 0) break;
      }
      if ((here[x] & B) == 0 && !chain) continue;
      here[x] &= static_cast<uint8_t>(~B);
      chain = improveTwo<Mode, false>(d[x], mask[x] == 0, vert[x], d[x + 1], m);
      if (chain) marked(x);
    }
    flagAfterRow(p.flags, y, changed);
    any = any || changed;
  }
  return any;
}

template <class Mode>
void fastMarchingSolve(const MarchPlanes& p, const Mode& m) {
  // Row 0, the first pass down and the full pass up build the start values. Then downward and
  // upward sweeps alternate until one changes nothing. The planes are cleared first, since stale
  // marks or flags would cause needless visits.
  const int64_t h = p.h;
  // The mark plane with its guard rows, then the flags with their guards.
  (void)zeroVector_8u(p.marks - p.markStep, static_cast<int32_t>((h + 2) * p.markStep));
  (void)zeroVector_8u(p.flags - 1, static_cast<int32_t>(h + 2));
  fastMarchingInitRow(p, m);
  if (h == 1) return;
  fastMarchingFirstPass(p, m);
  // The upward pass starts at h - 2 and never resets the last row's flag. Cleared here, it is
  // raised again only if row h - 2 changes, so the next downward sweep skips that row otherwise.
  p.flags[h - 1] = 0;
  if (!fastMarchingFullPass(p, h - 2, m)) return;
  for (;;) {
    // The same for row 0, which a downward sweep only reads: the flag returns if row 1 changes.
    p.flags[0] = 0;
    if (!fastMarchingSweep(p, 1, h, m)) return;
    p.flags[h - 1] = 0;
    if (!fastMarchingSweep(p, h - 2, -1, m)) return;
  }
}

// The templates are defined in this source file, so each mode must be listed here to be usable
// from others.
#define OXV_MARCHING_MODES(X) X(MarchUnlimited) X(MarchLimited)
#define OXV_MARCHING_INSTANTIATE(Mode)                                                     \
  template void fastMarchingInitRow<Mode>(const MarchPlanes&, const Mode&);               \
  template void fastMarchingFirstPass<Mode>(const MarchPlanes&, const Mode&);             \
  template bool fastMarchingFullPass<Mode>(const MarchPlanes&, int64_t, const Mode&);     \
  template bool fastMarchingSweep<Mode>(const MarchPlanes&, int64_t, int64_t, const Mode&); \
  template void fastMarchingSolve<Mode>(const MarchPlanes&, const Mode&);
OXV_MARCHING_MODES(OXV_MARCHING_INSTANTIATE)
#undef OXV_MARCHING_INSTANTIATE

namespace {

constexpr int64_t kMarkAlign = 32;

int64_t markStepOf(int64_t w) { return (w + 31) / 32 * 32; }

}  // namespace

// Room for up to 31 bytes of alignment, h + 2 mark rows and h + 2 flags, with some to spare. For
// 100 by 50, the step is 128 and the result 133 * 53 + 40 = 7089, of which at most 6739 are used.
int64_t marchingBufferBytes(int64_t w, int64_t h) { return (markStepOf(w) + 5) * (h + 3) + 40; }

namespace {

StatusCode marchingRun(const uint8_t* pMask, int32_t maskStep, float* pDst, int32_t dstStep,
                       ImageSize roi, float radius, uint8_t* pBuffer) {
  OXV_CHECK(checkPlanes8u32f(pMask, maskStep, pDst, dstStep, roi, pBuffer));
  if (!(radius >= 0.0f)) return StatusBadArgument;  // NaN too
  int64_t bytes = 0;
  // The buffer's size must be known before checkApart can compare its extent with the two images.
  OXV_CHECK(bufferSize(roi, marchingBufferBytes, &bytes));
  OXV_CHECK(checkApart(pMask, maskStep, pDst, dstStep, roi, pBuffer, bytes));
  const int64_t w = roi.width, h = roi.height;
  const int64_t markStep = markStepOf(w);
  const uintptr_t at = reinterpret_cast<uintptr_t>(pBuffer);
  // Moves up to the next multiple of 32: an address with remainder 5 moves by 27, and the outer
  // remainder turns 32 into 0 for an aligned one.
  uint8_t* const plane = pBuffer + (kMarkAlign - static_cast<int64_t>(at % kMarkAlign)) % kMarkAlign;
  // marks points one row into the plane and flags one byte past its end, so index -1 is valid for
  // both. dstStep is turned from bytes into floats.
  const MarchPlanes planes{pMask, maskStep, pDst, dstStep / 4, plane + markStep, markStep,
                           w,     h,        plane + (h + 2) * markStep + 1};
  // Radius 0 selects the mode without depths, where zero-set pixels stay 0. Any other radius gives
  // them negative depths down to the padded limit.
  if (radius == 0.0f)
    fastMarchingSolve(planes, MarchUnlimited{});
  else
    fastMarchingSolve(planes, MarchLimited{radius + kMarchingLimitPad});
  return StatusNoError;
}

}  // namespace
}  // namespace oxv::distance

extern "C" {

OXV_API StatusCode oxviFastMarchingGetBufferSize_8u32f_C1R(ImageSize roiSize,
                                                          int32_t* pBufferSize) {
  return oxv::distance::reportBufferSize(roiSize, oxv::distance::marchingBufferBytes,
                                        pBufferSize);
}

OXV_API StatusCode oxviFastMarching_8u32f_C1R(const uint8_t* pMask, int32_t maskStep, float* pDst,
                                              int32_t dstStep, ImageSize roiSize, float radius,
                                              uint8_t* pBuffer) {
  return oxv::distance::marchingRun(pMask, maskStep, pDst, dstStep, roiSize, radius, pBuffer);
}

}  // extern "C"
