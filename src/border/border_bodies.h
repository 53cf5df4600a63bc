// The bodies of the border copies: what the members run once their checks
// have passed.  They test nothing and always succeed.  All positions, counts
// and offsets are 64-bit.  Pixels are moved as P-byte bit patterns.
//
// The larger (destination) image is dstW x dstH pixels at `dst` (its top-left
// pixel) with `dstStep` bytes between rows; the source region of srcW x srcH
// pixels lands at column left and row top.  right and bottom are what the
// destination leaves over; all four border widths are at least 0.
#pragma once
#include <cstdint>
#include <cstring>

#include "border/border_fill.h"
#include "border/border_index.h"
#include "border/border_kernels.h"
#include "frame/vector.h"

namespace oxv::bcopy {

struct Geometry {
  int64_t srcW, srcH, dstW, dstH, top, left, right, bottom;
};

// ---- row services ----------------------------------------------------------
// Rows of up to 32767 bytes are copied inline with ordinary stores (what the
// library's copy services do for them, without their call chain).
constexpr int64_t kShortCopy = 32767;

// Ordinary stores at any length.
inline void ordinaryCopy(const uint8_t* s, uint8_t* d, int64_t bytes) {
  if (bytes <= kShortCopy)
    borderk::copyBytes(d, s, bytes);
  else
    copyKernel_8u(s, d, bytes);
}

// Whole-row copies of the mirror bodies and the middle of their rows: the
// large copy (which may stream long rows) with 32-bit sizes, ordinary stores
// with 64-bit sizes.
template <bool kLong>
inline void mirrorRowCopy(const uint8_t* s, uint8_t* d, int64_t bytes) {
  if (kLong || bytes <= kShortCopy)
    ordinaryCopy(s, d, bytes);
  else
    copyBytesLarge(s, d, bytes);
}

// Row copies of the replicate and multi-channel constant copying bodies:
// ordinary stores with 32-bit sizes; with 64-bit sizes the vector copy of
// any length, which may stream long rows.
template <bool kLong>
inline void vectorRowCopy(const uint8_t* s, uint8_t* d, int64_t bytes) {
  if (!kLong || bytes <= kShortCopy)
    ordinaryCopy(s, d, bytes);
  else
    copyBytesLarge(s, d, bytes);
}

// count copies of one P-byte pixel, ordinary stores.  The pixel may lie in
// the same image (never inside the run).
template <int64_t P>
inline void repeatPixel(uint8_t* dst, const uint8_t* pixel, int64_t count) {
  if (count <= 0) return;
  if constexpr (P == 1) {
    borderk::setBytes(dst, *pixel, count);
  } else {
    uint8_t px[P];
    std::memcpy(px, pixel, P);
    if (count * P < 128) {
      for (int64_t k = 0; k < count; ++k) std::memcpy(dst + k * P, px, P);
      return;
    }
    borderk::Pattern pat;
    borderk::makePattern(pat, px, P);
    borderk::fillPattern(dst, count * P, pat, false);
  }
}

// The one-pass vector kernel for rows of ordinary stores: destination rows
// of at most 32767 bytes (every row service above stores them ordinarily)
// and source rows of at least 32 bytes.  False: nothing was written.
inline bool oneRowPass(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                       const Geometry& g, int64_t P, int32_t kind,
                       const borderk::Pattern* pat = nullptr, bool bands = false) {
  if (g.dstW * P > borderk::kBorderRowsMaxRowBytes ||
      g.srcW * P < borderk::kBorderRowsMinSrcBytes)
    return false;
  const borderk::BorderRowsJob job{src,    srcStep, dst,   dstStep, g.srcW,
                                   g.srcH, g.dstW,  g.dstH, g.top,  g.left,
                                   static_cast<int32_t>(P), kind, pat, bands};
  return borderk::borderRows(job);
}

// ---- constant border ---------------------------------------------------------
// Top band, then each region row (left run, source row, right run; 8-bit rows
// take both runs before the source bytes), then the bottom band.  The bands
// of 16-bit C3 and C4 and 32f C3 images go through the region fill and its
// store policy; every other store is ordinary except the source rows of the
// 16-bit and 32f multi-channel 64-bit-size forms (vectorRowCopy).  Rows the
// one-pass kernel takes (oneRowPass) are built by it, bands included except
// those that go through the region fill.
template <typename T, int C, bool kLong>
void constBody(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
               const Geometry& g, const T* pValue) {
  constexpr int64_t P = C * static_cast<int64_t>(sizeof(T));
  constexpr bool kBandFill = (sizeof(T) == 2 && C != 1) || (sizeof(T) == 4 && C == 3);
  borderk::Pattern pat;
  borderk::makePattern(pat, pValue, static_cast<int>(P));
  const int64_t rowBytes = g.dstW * P;
  if (!kBandFill && oneRowPass(src, srcStep, dst, dstStep, g, P, borderk::kBorderRowsConstant,
                               &pat, true))
    return;
  auto band = [&](uint8_t* first, int64_t rows) {
    if (rows <= 0) return;
    if constexpr (kBandFill) {
      fill::kernel<T, C, kLong>(pValue, reinterpret_cast<T*>(first), dstStep, g.dstW, rows);
    } else {
      fill::patternRows(first, dstStep, rowBytes, rows, pat, false);
    }
  };
  band(dst, g.top);
  if (kBandFill && oneRowPass(src, srcStep, dst, dstStep, g, P, borderk::kBorderRowsConstant,
                              &pat, false)) {
    band(dst + (g.top + g.srcH) * dstStep, g.bottom);
    return;
  }
  const int64_t leftBytes = g.left * P;
  const int64_t srcBytes = g.srcW * P;
  const int64_t rightBytes = g.right * P;
  for (int64_t y = 0; y < g.srcH; ++y) {
    uint8_t* row = dst + (g.top + y) * dstStep;
    const uint8_t* s = src + y * srcStep;
    if (leftBytes > 0) borderk::fillPattern(row, leftBytes, pat, false);
    if constexpr (sizeof(T) == 1) {
      // 8-bit rows: both value runs, then the source bytes.
      if (rightBytes > 0) borderk::fillPattern(row + leftBytes + srcBytes, rightBytes, pat, false);
      ordinaryCopy(s, row + leftBytes, srcBytes);
    } else {
      if constexpr (C > 1) {
        vectorRowCopy<kLong>(s, row + leftBytes, srcBytes);
      } else {
        ordinaryCopy(s, row + leftBytes, srcBytes);
      }
      if (rightBytes > 0) borderk::fillPattern(row + leftBytes + srcBytes, rightBytes, pat, false);
    }
  }
  band(dst + (g.top + g.srcH) * dstStep, g.bottom);
}

// ---- replicate border --------------------------------------------------------
// 8u C1: every destination row is built from its source row (rows above from
// row 0, rows below from the last row); the destination is never read.
// Others: the region rows with their side runs, then the rows below as copies
// of the last finished row, then the rows above as copies of the first.
// Rows the one-pass kernel takes: every row from its source row, as 8u C1.
template <typename T, int C, bool kLong>
void replicateBody(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                   const Geometry& g) {
  constexpr int64_t P = C * static_cast<int64_t>(sizeof(T));
  if (oneRowPass(src, srcStep, dst, dstStep, g, P, borderk::kBorderRowsReplicate)) return;
  const int64_t leftBytes = g.left * P;
  const int64_t srcBytes = g.srcW * P;
  if constexpr (P == 1) {
    for (int64_t r = 0; r < g.dstH; ++r) {
      const int64_t y = replicateIndex(r - g.top, g.srcH);
      const uint8_t* s = src + y * srcStep;
      uint8_t* row = dst + r * dstStep;
      borderk::setBytes(row, s[0], g.left);
      ordinaryCopy(s, row + g.left, g.srcW);
      borderk::setBytes(row + g.left + g.srcW, s[g.srcW - 1], g.right);
    }
  } else {
    for (int64_t y = 0; y < g.srcH; ++y) {
      const uint8_t* s = src + y * srcStep;
      uint8_t* row = dst + (g.top + y) * dstStep;
      repeatPixel<P>(row, s, g.left);
      vectorRowCopy<kLong>(s, row + leftBytes, srcBytes);
      repeatPixel<P>(row + leftBytes + srcBytes, s + srcBytes - P, g.right);
    }
    const int64_t rowBytes = g.dstW * P;
    const uint8_t* last = dst + (g.top + g.srcH - 1) * dstStep;
    for (int64_t b = 0; b < g.bottom; ++b)
      vectorRowCopy<kLong>(last, dst + (g.top + g.srcH + b) * dstStep, rowBytes);
    const uint8_t* first = dst + g.top * dstStep;
    for (int64_t t = 0; t < g.top; ++t) vectorRowCopy<kLong>(first, dst + t * dstStep, rowBytes);
  }
}

// In place: `dst` is the larger image's top-left pixel and the region lies
// inside it.  Reads only the end pixels of each region row and the finished
// rows top and top+srcH-1; never writes the region.
//   32-bit sizes: all side runs, then the rows above, then the rows below.
//   64-bit sizes: the first region row's runs, the rows above, the other
//   region rows' runs, the rows below.
template <int64_t P, bool kLong>
void replicateInPlaceBody(uint8_t* dst, int64_t step, const Geometry& g) {
  const int64_t leftBytes = g.left * P;
  const int64_t srcBytes = g.srcW * P;
  const int64_t rowBytes = g.dstW * P;
  auto sides = [&](int64_t y) {
    uint8_t* row = dst + (g.top + y) * step;
    repeatPixel<P>(row, row + leftBytes, g.left);
    repeatPixel<P>(row + leftBytes + srcBytes, row + leftBytes + srcBytes - P, g.right);
  };
  auto above = [&] {
    const uint8_t* first = dst + g.top * step;
    for (int64_t t = 0; t < g.top; ++t) ordinaryCopy(first, dst + t * step, rowBytes);
  };
  auto below = [&] {
    const uint8_t* last = dst + (g.top + g.srcH - 1) * step;
    for (int64_t b = 0; b < g.bottom; ++b)
      ordinaryCopy(last, dst + (g.top + g.srcH + b) * step, rowBytes);
  };
  const bool sideRuns = g.left > 0 || g.right > 0;
  if constexpr (kLong) {
    if (sideRuns) sides(0);
    above();
    if (sideRuns)
      for (int64_t y = 1; y < g.srcH; ++y) sides(y);
    below();
  } else {
    if (sideRuns)
      for (int64_t y = 0; y < g.srcH; ++y) sides(y);
    above();
    below();
  }
}

// ---- mirror border -------------------------------------------------------------
// Where a border of `border` pixels before a run of n pixels starts: the
// mirror position of offset -border, and whether the positions then descend.
struct MirrorStart {
  int64_t pos;
  bool backward;
};

inline MirrorStart mirrorStart(int64_t border, int64_t n) {
  const int64_t pos = mirrorIndex(-border, n);
  // Positions move by one pixel per offset; the next one tells the way.
  const bool backward = border > 0 && n >= 2 && mirrorIndex(1 - border, n) < pos;
  return {pos, backward};
}

// A border of `count` pixels from source row `s` of n pixels: alternating
// forward runs (pos .. n-1, then 0 .. n-1) and backward runs (pos .. 1, then
// n-2 .. 1), starting as `start` says; the last run stops at the border's
// end.  The left border starts at mirrorStart(left, n); the right one with
// a backward run from n-2 (empty for n <= 2): rightMirrorStart(n).
template <int64_t P>
inline void mirrorRun(uint8_t* d, const uint8_t* s, int64_t n, int64_t count, MirrorStart start) {
  int64_t c = 0;
  int64_t pos = start.pos;
  bool backward = start.backward;
  while (c < count) {
    const int64_t room = count - c;
    if (backward) {
      const int64_t cnt = pos < room ? pos : room;
      borderk::copyReversed<P>(d + c * P, s + pos * P, cnt);
      c += cnt;
      pos = 0;
      backward = false;
    } else {
      const int64_t cnt = n - pos < room ? n - pos : room;
      borderk::copyBytes(d + c * P, s + pos * P, cnt * P);
      c += cnt;
      if (n >= 3) {
        pos = n - 2;
        backward = true;
      } else {
        pos = 0;
      }
    }
  }
}

inline MirrorStart rightMirrorStart(int64_t n) { return {n >= 2 ? n - 2 : 0, true}; }

// Copy form (kInPlace false): `src` is the source region; every destination
// pixel is written.  In place: `src` is the region inside `dst` (srcStep the
// image's step) and only the frame is written.
//   Fast path (both vertical borders below srcH rows): the region rows with
//   their side borders, then each bottom row as a copy of finished row
//   top+srcH-2-b, then each top row t as a copy of finished row 2*top-t.
//   General path: every row from first to last, from the source row of a
//   running reflected index.
//   Copy form with rows the one-pass kernel takes: every row from its
//   reflected source row.
template <int64_t P, bool kLong, bool kInPlace>
void mirrorBody(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                const Geometry& g) {
  const int64_t n = g.srcW;
  const int64_t m = g.srcH;
  const int64_t leftBytes = g.left * P;
  const int64_t srcBytes = n * P;
  const int64_t rowBytes = g.dstW * P;
  if constexpr (!kInPlace) {
    if (oneRowPass(src, srcStep, dst, dstStep, g, P, borderk::kBorderRowsMirror)) return;
  }
  const MirrorStart colStart = mirrorStart(g.left, n);
  const MirrorStart rightStart = rightMirrorStart(n);
  auto buildRow = [&](uint8_t* row, const uint8_t* s, bool middle) {
    if (g.left > 0) mirrorRun<P>(row, s, n, g.left, colStart);
    if (middle) {
      if constexpr (kInPlace) {
        ordinaryCopy(s, row + leftBytes, srcBytes);
      } else {
        mirrorRowCopy<kLong>(s, row + leftBytes, srcBytes);
      }
    }
    if (g.right > 0) mirrorRun<P>(row + leftBytes + srcBytes, s, n, g.right, rightStart);
  };

  if (g.top < m && g.bottom < m) {
    if (!kInPlace || g.left > 0 || g.right > 0)
      for (int64_t i = 0; i < m; ++i) buildRow(dst + (g.top + i) * dstStep, src + i * srcStep, !kInPlace);
    for (int64_t b = 0; b < g.bottom; ++b)
      mirrorRowCopy<kLong>(dst + (g.top + m - 2 - b) * dstStep, dst + (g.top + m + b) * dstStep,
                           rowBytes);
    for (int64_t t = 0; t < g.top; ++t)
      mirrorRowCopy<kLong>(dst + (2 * g.top - t) * dstStep, dst + t * dstStep, rowBytes);
    return;
  }

  const MirrorStart rowStart = mirrorStart(g.top, m);
  int64_t i = rowStart.pos;
  int64_t dir = rowStart.backward ? -1 : 1;
  for (int64_t r = 0; r < g.dstH; ++r) {
    const bool inRegion = r >= g.top && r - g.top < m;
    buildRow(dst + r * dstStep, src + i * srcStep, !kInPlace || !inRegion);
    int64_t next = i + dir < 0 ? 0 : i + dir;
    if (next >= m - 1) next = m - 1;
    if (next == 0 || next == m - 1) dir = -dir;
    i = next;
  }
}

}  // namespace oxv::bcopy
