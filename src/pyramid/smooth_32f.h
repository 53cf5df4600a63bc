// Pyramids: the 32f smoothing kernels (3 taps, 5 taps, any other odd size;
// one channel with 32- and 64-bit sizes, three interleaved channels; the
// three-channel rules are in smooth_32f_c3_passes-inl.h).  Every value is formed by a fixed
// evaluation chosen by its column, written once here as templates over an
// operation set `O`: ScalarOps gives the plain kernels (the reference and the
// fallback), the vector operation set of smooth_32f_simd.cpp the same
// operations across lanes (MulAdd where the plain code has std::fma), so both
// give the same bits.
//
// Terms: w the row width, x one source row (columns beyond the ends mirrored
// about the end column without repeating it), f0 .. f(k-1) the k filtered
// rows of an output row, top first.  Taps: kt(i) tap i in kernel order (the
// context's taps x 8), h(i) the tap i places from the centre (taps x 4).
// rn: every product and sum not inside an fma is rounded on its own.
//
// 3 taps, horizontal (a, b, d = x[j - 1], x[j], x[j + 1]; c = h(0), s = h(1)):
//   P1 = fma(t2, d, fma(t1, b, t0 a))      P2 = fma(t2, d, fma(t0, a, t1 b))
//   F1 = fma(s, a + d, c b)                F2 = fma(c, b, s (a + d))
//   w <= 21: F1 everywhere; else F2 at columns 0 .. 3, blocks of 8 from
//   column 4 (n = (w - 6) / 8 of them, block q: P2 when q < 4 ((n - 1) / 4)
//   and q mod 4 != 0, else P1), F1 from 8 n + 4 on.
// 3 taps, vertical (a, b, d = f0, f1, f2; B = w / 16, B8 = 8 (B / 8)): P2,
//   except P1 in the first 8 columns of each 16-column block from 16 B8 to
//   16 B.
// 5 taps, horizontal: the four end columns as sums of four lanes
//   (lane 0 + lane 2) + (lane 1 + lane 3) from the centre-first taps; lanes
//   whose weight or tap is zero count a non-finite sample as +0 (finite
//   samples give the product's own +-0); the interior by width (spans5):
//   outer-first chain, inner-first chain, folded and fused folded sums.
// 5 taps, vertical: paired form in the whole 16-column blocks, split form
//   in the last w mod 16 columns.
// Any size (r = k / 2 >= 3): each entering row's mirrored ends go to its
//   edge rows (left: columns -r .. 2r - 1, right: w - 2r .. w + r - 1); the
//   r columns at each end take the folded form on them (16-lane sums with
//   the fixed tree, a masked remainder of 5 .. 15 taps or an fma chain of
//   1 .. 4); the interior the block form (groups of six taps) over
//   8 ceil(n / 8) columns from r, cut at w - r, n = w - r - max(r, 12), the
//   one-column form (groups of three) after it; vertically a plain chain.
//
// Halving (rate 2, destination ceil(w / 2) x ceil(h / 2)): the same
// evaluations at the even columns (three channels: the floats of the even
// pixels) of every row and the even output rows only, in compact rows
// (compact index i is column 2i; three channels: compact float 3i + ch is
// float 6i + ch), written straight to the destination: the bytes of
// smoothing followed by decimation.
#pragma once
#include <cmath>
#include <cstdint>

#include "pyramid/pyramid_records.h"

namespace oxv::pyramid {

// The taps of a 32f context.
struct Taps32f {
  const float* x4;  // h(i) at x4[4 i]
  const float* x8;  // kt(i) at x8[8 i]
  int32_t k;
  int32_t r;
  float h(int32_t i) const { return x4[4 * i]; }
  float kt(int32_t i) const { return x8[8 * i]; }
};

template <class Context>
Taps32f taps32fOf(const Context* ctx, const Context* slice, int32_t k) {
  // 3 taps read both tables from the context; the others their kernel-order
  // taps from the slice (one and the same record here).
  const float* x8 = k == 3 ? ctx->pAllTapsF32x8 : slice->pAllTapsF32x8;
  return Taps32f{static_cast<const float*>(ctx->pHalfTaps), x8, k, k / 2};
}

// ---- column classes ----------------------------------------------------------------------
enum class Form32f : int32_t { kP1, kP2, kF1, kF2, kOuter, kInner, kFolded, kFused, kPaired, kSplit };

// fn(c0, c1, form) over the horizontal 3-tap spans of columns 1 .. w - 2
// (the two end columns are separate: F1 or F2 at 0, F1 at w - 1).  The
// blocks of 8 that end at or before column `from` are left out (a caller
// that has written them already).
template <class Fn>
void spans3Horizontal(int64_t w, Fn&& fn, int64_t from = 0) {
  if (w <= 21) {
    fn(int64_t{1}, w - 1, Form32f::kF1);
    return;
  }
  fn(int64_t{1}, int64_t{4}, Form32f::kF2);
  const int64_t n = (w - 6) / 8;
  const int64_t lim = 4 * ((n - 1) / 4);
  int64_t q = from > 4 ? (from - 4) / 8 : 0;
  q = q < n ? q : n;
  while (q < n) {
    const bool isP2 = q < lim && q % 4 != 0;
    int64_t e = q + 1;
    while (e < n && ((e < lim && e % 4 != 0) == isP2)) ++e;
    fn(4 + 8 * q, 4 + 8 * e, isP2 ? Form32f::kP2 : Form32f::kP1);
    q = e;
  }
  fn(8 * n + 4, w - 1, Form32f::kF1);
}

template <class Fn>
void spans3Vertical(int64_t w, Fn&& fn) {
  const int64_t B = w / 16, B8 = 8 * (B / 8);
  fn(int64_t{0}, 16 * B8, Form32f::kP2);
  for (int64_t b = B8; b < B; ++b) {
    fn(16 * b, 16 * b + 8, Form32f::kP1);
    fn(16 * b + 8, 16 * b + 16, Form32f::kP2);
  }
  fn(16 * B, w, Form32f::kP2);
}

// The interior columns 2 .. w - 3 of a 5-tap row.
template <class Fn>
void spans5Horizontal(int64_t w, Fn&& fn) {
  if (w <= 10) {
    fn(int64_t{2}, w - 2, Form32f::kInner);
    return;
  }
  const int64_t n = (w - 3) / 8, r = (w - 3) % 8, p = 8 * n - 6;
  fn(int64_t{2}, p, Form32f::kOuter);
  fn(p, r >= 1 ? p + 8 : w - 2, Form32f::kInner);
  if (r >= 5) {
    fn(p + 8, p + 9, Form32f::kFolded);
    fn(p + 9, p + 12, Form32f::kFused);
    fn(p + 12, w - 2, Form32f::kFolded);
  } else if (r >= 2) {
    fn(p + 8, w - 2, Form32f::kFolded);
  }
}

template <class Fn>
void spans5Vertical(int64_t w, Fn&& fn) {
  fn(int64_t{0}, w / 16 * 16, Form32f::kPaired);
  fn(w / 16 * 16, w, Form32f::kSplit);
}

// The interior of an any-size row: block form over [r, blockEnd), one-column
// form over [oneStart, w - r).
struct AnyInterior {
  int64_t blockEnd, oneStart;
};
inline AnyInterior anyInterior(int64_t w, int32_t r) {
  const int64_t n = w - r - (r > 12 ? r : 12);
  if (n < 1) return AnyInterior{r, r};
  const int64_t end = r + 8 * ((n + 7) / 8);
  return AnyInterior{end < w - r ? end : w - r, end};
}

// One set of row passes: the plain ones or the vector ones.  w is the full
// row width in every pass; the Even passes write and read compact rows.
struct Smooth32fRowPasses {
  using Horizontal = void (*)(const float* x, const float* left, const float* right, float* h,
                              int64_t w, const Taps32f& t);
  // A compact pass that also requests the lines of `next` (the row that
  // enters after x) from the cache piece by piece as it reads the same
  // columns of x: a hint, never a read.
  using HorizontalAhead = void (*)(const float* x, const float* left, const float* right,
                                   const float* next, float* h, int64_t w, const Taps32f& t);
  using Vertical = void (*)(const float* const* f, float* o, int64_t w, const Taps32f& t);
  Horizontal horizontal[3];      // 3, 5, any (full rows)
  Vertical vertical[3];
  Horizontal horizontalEven[3];  // compact rows
  Vertical verticalEven[3];
  // The compact passes with the next row requested piece by piece (null
  // where a set has none: the caller then requests the whole row at once).
  HorizontalAhead horizontalEvenAhead[3];
};

// The three-channel horizontal passes (w in pixels, rows of 3w floats); the
// vertical passes are the one-channel ones over 3w floats.
struct Smooth32fC3RowPasses {
  Smooth32fRowPasses::Horizontal horizontal[3];
  // Halving (3, 5, any): the even pixels of a filtered row in a compact row
  // (`split` holds 3 W floats of work, where the any-size class splits the
  // row; left, right: the edge rows of the any-size class; `next` the row
  // entering after x, or null, a cache hint only), and the vertical pass over
  // compact rows straight to the destination row (w = 3 W).
  using HorizontalEven = void (*)(const float* x, const float* left, const float* right, const float* next,
                                  float* split, float* h, int64_t w, const Taps32f& t);
  HorizontalEven horizontalEven[3];
  Smooth32fRowPasses::Vertical verticalEven[3];
};

inline int32_t smooth32fClass(int32_t k) { return k == 3 ? 0 : k == 5 ? 1 : 2; }

// The plain passes, and the vector ones where the processor runs them
// (else null).
const Smooth32fRowPasses& smooth32fPlainPasses();
const Smooth32fRowPasses* smooth32fVectorPasses();
const Smooth32fC3RowPasses& smooth32fC3PlainPasses();
const Smooth32fC3RowPasses* smooth32fC3VectorPasses();

// ---- the kernels -------------------------------------------------------------------------
// The dispatchers' argument list (srcStep and outRowLen in floats).
// Preconditions: k odd, k < w and k < h, outRowLen >= w, the context laid
// for at least this region.
#define OXV_PYRAMID_SMOOTH_32F_KERNEL(name)                                                    \
  void name(const float* pSrc, int32_t srcStep, float* pOut, PyramidDownFilterContext* pCtx,   \
            int32_t outRowLen, ImageSize roiSize, int32_t kernelSize, int32_t scaleShift,       \
            uint32_t borderFlags, int32_t sliceIndex)
#define OXV_PYRAMID_SMOOTH_32F_KERNEL_L(name)                                                  \
  void name(const float* pSrc, int64_t srcStep, float* pOut, PyramidDownFilterContextL* pCtx,  \
            int64_t outRowLen, const ImageSizeL* pRoiSize, int32_t kernelSize,                  \
            int32_t scaleShift, uint32_t borderFlags, int32_t sliceIndex)
OXV_PYRAMID_SMOOTH_32F_KERNEL(pyramidDownSmooth3_32f_C1R);
OXV_PYRAMID_SMOOTH_32F_KERNEL(pyramidDownSmooth5_32f_C1R);
OXV_PYRAMID_SMOOTH_32F_KERNEL(pyramidDownSmoothAny_32f_C1R);
OXV_PYRAMID_SMOOTH_32F_KERNEL(pyramidDownSmooth3_32f_C3R);
OXV_PYRAMID_SMOOTH_32F_KERNEL(pyramidDownSmooth5_32f_C3R);
OXV_PYRAMID_SMOOTH_32F_KERNEL(pyramidDownSmoothAny_32f_C3R);
OXV_PYRAMID_SMOOTH_32F_KERNEL_L(pyramidDownSmooth3_32f_C1R_L);
OXV_PYRAMID_SMOOTH_32F_KERNEL_L(pyramidDownSmooth5_32f_C1R_L);
OXV_PYRAMID_SMOOTH_32F_KERNEL_L(pyramidDownSmoothAny_32f_C1R_L);

// The halving kernels of the layer-down table (steps in bytes): smoothing
// at the even columns (one channel) and rows, written to the destination;
// the bytes of the smoothing kernel followed by decimation.  Always run
// (true).
bool pyramidDownHalve_32f_C1R(const float* pSrc, int32_t srcStep, ImageSize roi,
                              const PyramidLayerDownSpec* pSpec, int32_t workRowLen, float* pDst,
                              int32_t dstStep, int32_t scaleShift, int32_t fracBits,
                              int32_t halvingMode);
// Three channels: compact rows of the even pixels, the work area holding a
// source row split into its even and odd pixels (7 taps and more).
bool pyramidDownHalve_32f_C3R(const float* pSrc, int32_t srcStep, ImageSize roi,
                              const PyramidLayerDownSpec* pSpec, int32_t workRowLen, float* pDst,
                              int32_t dstStep, int32_t scaleShift, int32_t fracBits,
                              int32_t halvingMode);
bool pyramidDownHalve_32f_C1R_L(const float* pSrc, int64_t srcStep, const ImageSizeL* pRoi,
                                const PyramidLayerDownSpecL* pSpec, int64_t workRowLen,
                                float* pDst, int64_t dstStep, int32_t scaleShift,
                                int32_t fracBits, int32_t halvingMode);

}  // namespace oxv::pyramid
