// Pyramids, layer up: the fixed-weight doubling (kernel 1, 4, 6, 4, 1 at rate
// 2), its per-pixel formulas and plain kernels (the reference, the fallback
// below AVX2 and the vector kernels' edges and tails).
//
// One direction: o[2i] = (s[i-1] + 6 s[i] + s[i+1]) / 8 and o[2i+1] =
// (4 s[i] + 4 s[i+1]) / 8, with s[-1] = s[1].  Beyond the far edge the 8u
// members and the one-row and one-column 32f members repeat the last sample
// (s[n] = s[n-1]); the two-dimensional 32f members mirror it (s[n] =
// s[n-2]).  A single sample stands for both of its neighbours.
//
// 8u: the one-dimensional members round the sum over 8 half up
// ((sum * 8 + 32) >> 6); the two-dimensional one forms the vertical sums of
// a destination row pair first (at most 8 x 255), then the horizontal ones,
// and rounds over 64.  Integer sums are exact, so the order of the passes
// changes nothing.
// 32f, in single precision: E = (6 s + s-) + s+, O = 4 (s + s+) along rows,
// then (6 F + F-) + F+ times 1/64 and (F + F+) times 1/16 down the columns;
// the one-dimensional members scale by 1/8 and 1/2, and their first even
// output is (6 s[0] + 2 s[1]) / 8.  The 64-bit members fuse each 6 a + b.
#pragma once
#include <cmath>
#include <cstdint>

namespace oxv::pyramid::rate2 {

// ---- per-pixel formulas -------------------------------------------------------------------
inline uint8_t even1D(uint32_t prev, uint32_t cur, uint32_t next) {
  return static_cast<uint8_t>(((prev + 6 * cur + next) * 8 + 32) >> 6);
}
inline uint8_t odd1D(uint32_t cur, uint32_t next) {
  return static_cast<uint8_t>(((cur + next) * 32 + 32) >> 6);
}
// On vertical sums a, b, c of three neighbouring columns (b the centre).
inline uint8_t even2D(uint32_t a, uint32_t b, uint32_t c) {
  return static_cast<uint8_t>((a + 6 * b + c + 32) >> 6);
}
inline uint8_t odd2D(uint32_t b, uint32_t c) {
  return static_cast<uint8_t>((4 * (b + c) + 32) >> 6);
}

template <bool kFused>
inline float sixPlus(float a, float b) {  // 6 a + b
  if constexpr (kFused) return std::fma(6.0f, a, b);
  return 6.0f * a + b;
}
template <bool kFused>
inline float even1D(float prev, float cur, float next) {
  return (sixPlus<kFused>(cur, prev) + next) * 0.125f;
}
template <bool kFused>
inline float firstEven1D(float cur, float next) {
  return sixPlus<kFused>(cur, 2.0f * next) * 0.125f;
}
inline float odd1D(float cur, float next) { return 0.5f * (cur + next); }
template <bool kFused>
inline float evenRow(float prev, float cur, float next) {
  return sixPlus<kFused>(cur, prev) + next;
}
inline float oddRow(float cur, float next) { return 4.0f * (cur + next); }
template <bool kFused>
inline float evenColumn(float above, float cur, float below) {
  return (sixPlus<kFused>(cur, above) + below) * 0.015625f;
}
inline float oddColumn(float cur, float below) { return 0.0625f * (cur + below); }

// ---- one direction --------------------------------------------------------------------------
// n samples at load(i); out(j, v) for the 2n outputs j = 0 .. 2n - 1 (the
// caller drops those beyond its destination).  Edge repeated.
template <class Load, class Out>
inline void double8u(int64_t n, Load load, Out out, int64_t from = 0, int64_t to = -1) {
  if (to < 0) to = n;
  for (int64_t i = from; i < to; ++i) {
    const uint32_t cur = load(i);
    const uint32_t prev = i > 0 ? load(i - 1) : (n > 1 ? load(1) : cur);
    const uint32_t next = i + 1 < n ? load(i + 1) : cur;
    out(2 * i, even1D(prev, cur, next));
    out(2 * i + 1, odd1D(cur, next));
  }
}

template <bool kFused, class Load, class Out>
inline void double32f(int64_t n, Load load, Out out, int64_t from = 0, int64_t to = -1) {
  if (to < 0) to = n;
  for (int64_t i = from; i < to; ++i) {
    const float cur = load(i);
    const float next = i + 1 < n ? load(i + 1) : cur;
    out(2 * i, i == 0 ? firstEven1D<kFused>(cur, next) : even1D<kFused>(load(i - 1), cur, next));
    out(2 * i + 1, odd1D(cur, next));
  }
}

// ---- the two-dimensional members' rows --------------------------------------------------
// 8u: the vertical sums of destination rows 2y (E) and 2y + 1 (O) from
// source rows up, cur, down, into rows of w + 2 values: index x + 1 holds
// column x, index 0 column 1 and index w + 1 column w - 1.
inline void verticalSums8u(const uint8_t* up, const uint8_t* cur, const uint8_t* down,
                           int64_t w, uint16_t* E, uint16_t* O, int64_t from = 0) {
  for (int64_t x = from; x < w; ++x) {
    E[x + 1] = static_cast<uint16_t>(up[x] + 6 * cur[x] + down[x]);
    O[x + 1] = static_cast<uint16_t>(4 * (cur[x] + down[x]));
  }
}
inline void padSums8u(uint16_t* T, int64_t w) {
  T[0] = T[2];
  T[w + 1] = T[w];
}
// One destination row of dstW pixels from padded sums T.
inline void horizontal8u(const uint16_t* T, int64_t dstW, uint8_t* dst, int64_t from = 0) {
  for (int64_t x = from; 2 * x < dstW; ++x) {
    dst[2 * x] = even2D(T[x], T[x + 1], T[x + 2]);
    if (2 * x + 1 < dstW) dst[2 * x + 1] = odd2D(T[x + 1], T[x + 2]);
  }
}

// 32f: the filtered row of source row s (w >= 2), E in F[0 .. w), O in
// F[w .. 2w), mirrored at both ends.
template <bool kFused>
inline void filterRow32f(const float* s, int64_t w, float* F, int64_t from = 0, int64_t to = -1) {
  if (to < 0) to = w;
  for (int64_t x = from; x < to; ++x) {
    const float prev = x > 0 ? s[x - 1] : s[1];
    const float next = x + 1 < w ? s[x + 1] : s[w - 2];
    F[x] = evenRow<kFused>(prev, s[x], next);
    F[w + x] = oddRow(s[x], next);
  }
}
// Destination row 2y (odd == false) or 2y + 1 from filtered rows A (above), B,
// D (below); dstW pixels.
template <bool kFused>
inline void column32f(const float* A, const float* B, const float* D, int64_t w, bool odd,
                      int64_t dstW, float* dst, int64_t from = 0) {
  for (int64_t x = from; 2 * x < dstW; ++x) {
    const float e = odd ? oddColumn(B[x], D[x]) : evenColumn<kFused>(A[x], B[x], D[x]);
    dst[2 * x] = e;
    if (2 * x + 1 < dstW) {
      dst[2 * x + 1] =
          odd ? oddColumn(B[w + x], D[w + x]) : evenColumn<kFused>(A[w + x], B[w + x], D[w + x]);
    }
  }
}

}  // namespace oxv::pyramid::rate2
