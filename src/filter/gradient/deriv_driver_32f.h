// The pass template of the 32f derivative filters: one template over the
// filter traits of deriv_filters_32f.h (direction, weights and mask size).
//
// Routes, chosen in this order (R the radius; wMin, hMin = 17, 2 for 3x3 and
// 21, 5 for 5x5):
//   pixel route   w < wMin or h < hMin: ring rows built value by value from
//                 fetched pixels, the pass combining them itself;
//   whole image   all four in-memory flags: every pixel by the separable sums
//                 straight from memory, no ring;
//   row route     otherwise: the row pass of each source row into a ring of
//                 2R + 1 rows (vector kernels inside, border rules at the
//                 ends), the column pass of the ring into the destination row.
// Each source row is read once, before the destination row at its address
// is written, and no source row is read after that, so the pass runs in
// place on the source plane itself (same step) whenever its rows, border
// columns included, do not overlap one another (the check frame enforces
// it).  The whole-image route in place keeps the last R + 1 output rows in
// the work buffer and stores each once no later output reads its source
// row, so the bytes equal those of the call with separate planes.
//
// Destinations of 4 MiB and more that share no byte with the source bytes
// a route may read are written past the cache on the whole-image and row
// routes (frame/stream_destination.h); the values are the same.  Sources of
// half the cache and more (the library's cache query) have their next row
// requested while the routes work on the rows they hold: the row route runs
// its column pass in pieces, each requesting the same columns of the next
// source row (frame/request_ahead.h), and, when source and destination are
// apart, in bands of columns (derivRowRoute); the same values.
//
// Work buffer (deriv_check.h sizes it): base = the buffer rounded up to 32
// bytes; the row route keeps its 2R + 1 ring rows of the width rounded up to
// 8 floats there; the pixel route 2R + 1 rows of w floats; the in-place
// whole-image route R + 1 rows.
#pragma once
#include <hwy/cache_control.h>

#include <algorithm>
#include <cstdint>

#include "filter/gradient/deriv_border_index.h"
#include "filter/gradient/deriv_filters_32f.h"
#include "filter/gradient/gradient_kernels.h"
#include "frame/cache.h"
#include "frame/check.h"
#include "frame/request_ahead.h"
#include "frame/stream_destination.h"
#include "frame/vector.h"
#include "oxvcv.h"

namespace oxv::gradient {

inline constexpr int kKindInMem = BorderInMem;

// The border type as the passes use it: kind 0xF0 when all four flags are
// set, else its low three bits (1, 3 or 6 once checked).
struct DerivBorder {
  int kind;
  int flags;
  float value;
  bool top, bottom, left, right;
};

inline DerivBorder derivBorder(uint32_t borderType, float value) {
  const int flags = static_cast<int>(borderType & BorderInMem);
  const int kind = flags == BorderInMem ? kKindInMem : static_cast<int>(borderType & 7);
  return DerivBorder{kind,
                     flags,
                     value,
                     (flags & BorderInMemTop) != 0,
                     (flags & BorderInMemBottom) != 0,
                     (flags & BorderInMemLeft) != 0,
                     (flags & BorderInMemRight) != 0};
}

// The source value at (x, y) relative to the region: the row first, then the
// column within it.
inline float derivFetch(const float* src, int64_t srcStep, int64_t w, int64_t h, int64_t x,
                        int64_t y, const DerivBorder& b) {
  if (b.kind == kKindInMem) return rowAt(src, srcStep, y)[x];
  int64_t r, c;
  if (!derivBorderIndex(y, h, b.top, b.bottom, b.kind, &r)) return b.value;
  if (!derivBorderIndex(x, w, b.left, b.right, b.kind, &c)) return b.value;
  return rowAt(src, srcStep, r)[c];
}

template <int R>
struct DerivRouteLimits {
  static constexpr int64_t kMinWidth = R == 1 ? 17 : 21;
  static constexpr int64_t kMinHeight = R == 1 ? 2 : 5;
};

inline float* derivWorkBase(uint8_t* pBuffer) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(pBuffer);
  return reinterpret_cast<float*>(pBuffer + ((32 - (a & 31)) & 31));
}

template <int N>
inline void rotateSlots(float* (&slot)[N]) {
  float* first = slot[0];
  for (int i = 0; i + 1 < N; ++i) slot[i] = slot[i + 1];
  slot[N - 1] = first;
}

// Sources of at least half the cache have their rows requested ahead.
inline bool derivRequestsAhead(int64_t w, int64_t h, int R) {
  return exceedsCacheShare((h + 2 * int64_t{R}) * w * int64_t{sizeof(float)}, 1);
}

// The columns the row route and the whole-image route work on at a time
// while the next source row's same columns are requested.
inline constexpr int64_t kDerivAheadPiece = 1024;

struct DerivPlanes {
  const float* src;
  int64_t srcStep;
  float* dst;
  int64_t dstStep;
  int64_t w, h;
};

template <class F>
void derivPixelRoute(const DerivPlanes& p, const DerivBorder& b, float* base) {
  constexpr int R = F::kRadius;
  float* slot[2 * R + 1];
  for (int i = 0; i <= 2 * R; ++i) slot[i] = base + i * p.w;
  auto build = [&](int64_t y, float* d) {
    for (int64_t x = 0; x < p.w; ++x)
      d[x] =
          F::pixelRow([&](int k) { return derivFetch(p.src, p.srcStep, p.w, p.h, x + k, y, b); });
  };
  for (int j = 0; j < 2 * R; ++j) build(j - R, slot[j]);
  const bool mirrorLast = b.kind == BorderMirror && !b.bottom;
  const int64_t rows = mirrorLast ? p.h - 1 : p.h;
  for (int64_t y = 0; y < rows; ++y) {
    build(y + R, slot[2 * R]);
    float* out = rowAt(p.dst, p.dstStep, y);
    for (int64_t x = 0; x < p.w; ++x) out[x] = F::pixelCombine(slot, x);
    rotateSlots(slot);
  }
  if (mirrorLast) {
    float* out = rowAt(p.dst, p.dstStep, p.h - 1);
    for (int64_t x = 0; x < p.w; ++x) out[x] = F::pixelMirrorLast(slot, x);
  }
}

// The row route over one band of columns of the region (p the band).  A cut
// side is one where the band meets another band: its columns beyond are
// source pixels of the region, so the row pass runs across it by the
// formula, as over the inside of the region.
template <class F>
void derivRowBand(const DerivPlanes& p, const DerivBorder& b, float* base,
                  const GradientKernelTable& k, bool stream, bool ahead, bool cutLeft,
                  bool cutRight) {
  constexpr int R = F::kRadius;
  const int64_t w = p.w, h = p.h;
  const int32_t w32 = static_cast<int32_t>(w);
  const int64_t stride = (w + 7) / 8 * 8;
  float* slot[2 * R + 1];
  for (int i = 0; i <= 2 * R; ++i) slot[i] = base + i * stride;
  const RowKernel rowPass = k.row[F::kRowFormula];
  const ColumnKernel columnPass = (stream ? k.columnStream : k.column)[F::kColumnFormula];
  auto source = [&](int64_t y) { return rowAt(p.src, p.srcStep, y); };
  // A row pass with its ends by the border rules (memory on a flagged side),
  // by the formula across a cut side.
  const int64_t from = cutLeft ? 0 : R, to = cutRight ? w : w - R;
  auto edgeRow = [&](int64_t y, float* d) {
    const float* s = source(y);
    rowPass(s + from, d + from, to - from);
    if (!cutLeft) F::leftEdge(s, d, b.kind, b.left, b.value);
    if (!cutRight) F::rightEdge(s, d, w, b.kind, b.right, b.value);
  };
  const bool sides = b.left && b.right;
  auto passRow = [&](int64_t y, float* d) {
    if (sides)
      rowPass(source(y), d, w);
    else
      edgeRow(y, d);
  };
  auto constantRow = [&](float* d) {
    if (F::kConstantRowScale == 0.0f)
      zeroVector_32f(d, w32);
    else
      setVector_32f(b.value * F::kConstantRowScale, d, w32);
  };
  // Output row y; `next` (null: none) the source row the next turn passes,
  // requested piece by piece as the column pass runs.
  auto combine = [&](int64_t y, const float* next = nullptr) {
    float* out = rowAt(p.dst, p.dstStep, y);
    if (next == nullptr) {
      columnPass(slot, out, w);
      return;
    }
    const float* piece[2 * R + 1];
    for (int64_t x0 = 0; x0 < w; x0 += kDerivAheadPiece) {
      const int64_t n = std::min(kDerivAheadPiece, w - x0);
      requestAhead(next + x0, n * int64_t{sizeof(float)});
      for (int i = 0; i <= 2 * R; ++i) piece[i] = slot[i] + x0;
      columnPass(piece, out + x0, n);
    }
  };

  // Rows -R .. -1: from memory, the constant, the mirror rows R .. 1 or copies of row 0.
  if (b.top) {
    for (int j = 0; j < R; ++j) edgeRow(j - R, slot[j]);
  } else if (b.kind == BorderMirror) {
    for (int j = 0; j < R; ++j) edgeRow(R - j, slot[j]);
  } else {
    if (b.kind == BorderConst)
      constantRow(slot[0]);
    else
      edgeRow(0, slot[0]);
    for (int j = 1; j < R; ++j) copyVector_32f(slot[0], slot[j], w32);
  }
  for (int j = 0; j < R; ++j) passRow(j, slot[R + j]);
  const int64_t loopRows = b.bottom ? h : h - R;
  for (int64_t y = 0; y < loopRows; ++y) {
    passRow(y + R, slot[2 * R]);
    combine(y, ahead && y + 1 < loopRows ? source(y + 1 + R) : nullptr);
    rotateSlots(slot);
  }
  if (b.bottom) {
    if (stream) hwy::FlushStream();
    return;
  }
  // Rows h .. h + R - 1 from the ring: slots 0 .. 2R - 1 hold rows
  // h - 2R + i .. h - 1 + i before output h - R + i.
  for (int i = 0; i < R; ++i) {
    if (b.kind == BorderConst) {
      if (i == 0)
        constantRow(slot[2 * R]);
      else
        slot[2 * R] = slot[2 * R - 1];
    } else if (b.kind == BorderReplicate) {
      slot[2 * R] = slot[2 * R - 1];
    } else {
      slot[2 * R] = slot[2 * R - 2 - 2 * i];  // row h + i mirrors row h - 2 - i
    }
    combine(h - R + i);
    rotateSlots(slot);
  }
  if (stream) hwy::FlushStream();
}

// Large destinations apart from every source byte read go past the cache.
// Sources of half the cache and more, apart from the destination, run in
// bands of about kDerivAheadPiece columns, each band top to bottom, so the
// ring rows of a band stay in the nearest cache; the row pass crosses the
// cuts by its formula, as the single band does, so the values are the same.
template <class F>
void derivRowRoute(const DerivPlanes& p, const DerivBorder& b, float* base,
                   const GradientKernelTable& k) {
  constexpr int R = F::kRadius;
  const int64_t w = p.w, h = p.h;
  const bool stream = streamsDestination<float, 1>(p.src, p.srcStep, p.dst, p.dstStep, w, h, R, R);
  const bool ahead = derivRequestsAhead(w, h, R);
  if (!ahead || w < 2 * kDerivAheadPiece ||
      !streamsDestination<float, 1>(p.src, p.srcStep, p.dst, p.dstStep, w, h, R, R, 0)) {
    derivRowBand<F>(p, b, base, k, stream, ahead, false, false);
    return;
  }
  const int64_t bands = (w + kDerivAheadPiece - 1) / kDerivAheadPiece;
  int64_t x0 = 0;
  for (int64_t i = 0; i < bands; ++i) {
    const int64_t bw = w / bands + (i < w % bands ? 1 : 0);
    const DerivPlanes band{p.src + x0, p.srcStep, p.dst + x0, p.dstStep, bw, h};
    derivRowBand<F>(band, b, base, k, stream, ahead, i > 0, i + 1 < bands);
    x0 += bw;
  }
}

template <class F>
void derivWholeImage(const DerivPlanes& p, float* base, const GradientKernelTable& k) {
  constexpr int R = F::kRadius;
  if (p.src != p.dst) {
    const bool stream = streamsDestination<float, 1>(p.src, p.srcStep, p.dst, p.dstStep, p.w, p.h, R, R);
    gradientInMemory(k, F::kWholeColumn, F::kWholeRow, p.src, p.srcStep, p.dst, p.dstStep, p.w,
                     p.h, stream, derivRequestsAhead(p.w, p.h, R));
    return;
  }
  // In place: output row y waits in the buffer until output y + R, the last
  // that reads source row y, is made.
  const int64_t stride = (p.w + 7) / 8 * 8;
  const int32_t w32 = static_cast<int32_t>(p.w);
  auto pending = [&](int64_t y) { return base + (y % (R + 1)) * stride; };
  for (int64_t y = 0; y < p.h; ++y) {
    gradientInMemory(k, F::kWholeColumn, F::kWholeRow, rowAt(p.src, p.srcStep, y), p.srcStep,
                     pending(y), 0, p.w, 1);
    if (y >= R) copyVector_32f(pending(y - R), rowAt(p.dst, p.dstStep, y - R), w32);
  }
  for (int64_t y = p.h - R; y < p.h; ++y)
    copyVector_32f(pending(y), rowAt(p.dst, p.dstStep, y), w32);
}

template <class F>
void derivPass(const float* pSrc, int32_t srcStep, float* pDst, int32_t dstStep, ImageSize roi,
               uint32_t borderType, float borderValue, uint8_t* pBuffer) {
  using Limits = DerivRouteLimits<F::kRadius>;
  const DerivPlanes p{pSrc, srcStep, pDst, dstStep, roi.width, roi.height};
  const DerivBorder b = derivBorder(borderType, borderValue);
  float* base = derivWorkBase(pBuffer);
  if (p.w < Limits::kMinWidth || p.h < Limits::kMinHeight) {
    derivPixelRoute<F>(p, b, base);
    return;
  }
  const GradientKernelTable& k = gradientKernels();
  if (b.kind == kKindInMem)
    derivWholeImage<F>(p, base, k);
  else
    derivRowRoute<F>(p, b, base, k);
}

}  // namespace oxv::gradient
