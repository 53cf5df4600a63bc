// Pyramids: the 8u one-channel layer down at rate 2 (destination
// ceil(w / 2) x ceil(h / 2), pixel (i, j) centred on source pixel (2i, 2j)).
//
// Five taps within range take the one-pass kernel below; every other kernel
// (3 taps, 7 and more, and five taps out of range, which the any-size member
// serves) is smoothed into the work plane by the 8u kernels (smooth_8u.h)
// and decimated: (v + 4) >> 3, clamped to 0 .. 255.
//
// The one-pass five-tap kernel, all integers, taps t0, t1, t2 (Q13):
//   horizontal, at the even pixels of every source row (mirrored ends):
//     H[j] = (t0 x[2j] + t1 (x[2j-1] + x[2j+1]) + t2 (x[2j-2] + x[2j+2])) >> 8,
//     a 16-bit value with 5 fraction bits, into the five-row ring;
//   vertical, at the even rows, R(d) the ring row of source row 2i + d
//   (mirrored):  V = t0 R(0) + t1 (R(-1) + R(1)) + t2 (R(-2) + R(2));
//   destination: (V + 2^(n-1) + 2^(n-2)) >> n clamped to 0 .. 255, n = 18 (a
//   rounding term of three quarters of a level).
// Block columns: columns j < 8 floor(floor(w / 2) / 8) form V in pairs of
// columns (2m, 2m + 1) held as one 32-bit lane, even column in the low 16
// bits: the pair sums are 32-bit lane sums (the even column's carry enters
// the odd column, the odd column's is lost); each product tap x 16-bit
// window value (signed) is split into its low 16 bits (unsigned) and high 16
// bits (signed); the three low parts and the three high parts are summed as
// lanes in the same way, and V is high x 65536 + low.  Every other column
// forms the exact V.  The vector passes (halve_8u_simd.cpp) reproduce this
// whatever their width.
//
// Range: the one-pass kernel runs for taps of magnitude below 16384 whose
// positive taps (t0, t1, t1, t2, t2) add up to at most four times the
// kernel's sum and keep every horizontal value inside 16 bits; other
// five-tap kernels take the any-size member and the decimation, whose
// arithmetic is exact.
#pragma once
#include <cstdint>

#include "pyramid/pyramid_records.h"
#include "pyramid/smooth_8u.h"

namespace oxv::pyramid {

struct Halve5Taps {
  int32_t t0, t1, t2;
};

inline Halve5Taps halve5TapsOf(const PyramidDownFilterContext* ctx) {
  const int16_t* t = static_cast<const int16_t*>(ctx->pHalfTaps);
  return Halve5Taps{t[0], t[8], t[16]};
}

// The taps the one-pass kernel serves (above).
inline bool halve5InRange(const Halve5Taps& t) {
  const int32_t full[5] = {t.t0, t.t1, t.t1, t.t2, t.t2};
  int64_t positive = 0, negative = 0, sum = 0;
  for (int32_t v : full) {
    if (v >= 16384 || v <= -16384) return false;
    (v > 0 ? positive : negative) += v > 0 ? v : -v;
    sum += v;
  }
  return positive <= 4 * sum && 255 * positive <= 256 * 32767 && 255 * negative <= 256 * 32768;
}

namespace plain8u {

// H at even pixel 2j of a row of w pixels.
inline int16_t halve5HorizontalAt(const uint8_t* x, int64_t w, int64_t j, const Halve5Taps& t) {
  auto at = [&](int64_t q) { return int32_t{x[mirrorOnce(q, w)]}; };
  const int64_t p = 2 * j;
  const int32_t s = t.t0 * at(p) + t.t1 * (at(p - 1) + at(p + 1)) + t.t2 * (at(p - 2) + at(p + 2));
  return static_cast<int16_t>(s >> 8);
}

inline void halve5HorizontalRange(const uint8_t* x, int16_t* out, int64_t w, const Halve5Taps& t,
                                  int64_t j0, int64_t j1) {
  for (int64_t j = j0; j < j1; ++j) out[j] = halve5HorizontalAt(x, w, j, t);
}

inline void halve5HorizontalRow(const uint8_t* x, int16_t* out, int64_t w, const Halve5Taps& t) {
  halve5HorizontalRange(x, out, w, t, 0, (w + 1) / 2);
}

// The destination pixel of V.
inline uint8_t halve5Convert(int64_t V, int32_t n) {
  const int64_t r = (V + (int64_t{1} << (n - 1)) + (int64_t{1} << (n - 2))) >> n;
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// The exact V of column j; win[d + 2] is R(d).
inline int64_t halve5ExactV(const int16_t* const* win, int64_t j, const Halve5Taps& t) {
  return int64_t{t.t0} * win[2][j] + int64_t{t.t1} * (int64_t{win[1][j]} + win[3][j]) +
         int64_t{t.t2} * (int64_t{win[0][j]} + win[4][j]);
}

// V of block columns j and j + 1 (j even) by the lane rule.
inline void halve5BlockPair(const int16_t* const* win, int64_t j, const Halve5Taps& t, int32_t V[2]) {
  auto lane = [&](const int16_t* r) {
    return uint32_t{static_cast<uint16_t>(r[j])} | uint32_t{static_cast<uint16_t>(r[j + 1])} << 16;
  };
  const uint32_t window[3] = {lane(win[2]), lane(win[1]) + lane(win[3]), lane(win[0]) + lane(win[4])};
  const int32_t taps[3] = {t.t0, t.t1, t.t2};
  uint32_t low = 0, high = 0;
  for (int32_t k = 0; k < 3; ++k) {
    uint32_t pl = 0, ph = 0;
    for (int32_t half = 0; half < 2; ++half) {
      const int32_t p = taps[k] * static_cast<int16_t>(window[k] >> (16 * half));
      pl |= uint32_t{static_cast<uint16_t>(p)} << (16 * half);
      ph |= uint32_t{static_cast<uint16_t>(static_cast<uint32_t>(p) >> 16)} << (16 * half);
    }
    low += pl;
    high += ph;
  }
  for (int32_t half = 0; half < 2; ++half)
    V[half] = int32_t{static_cast<int16_t>(high >> (16 * half))} * 65536 +
              int32_t{static_cast<uint16_t>(low >> (16 * half))};
}

// The first column that is not a block column.
inline int64_t halve5BlockEnd(int64_t w) { return w / 2 / 8 * 8; }

// Destination columns j0 .. j1 - 1 of a row (j0 even or j0 >= B), B the
// block end.
inline void halve5VerticalRange(const int16_t* const* win, uint8_t* dst, int64_t j0, int64_t j1,
                                int64_t B, const Halve5Taps& t, int32_t n) {
  int64_t j = j0;
  for (; j + 1 < j1 && j + 1 < B; j += 2) {
    int32_t V[2];
    halve5BlockPair(win, j, t, V);
    dst[j] = halve5Convert(V[0], n);
    dst[j + 1] = halve5Convert(V[1], n);
  }
  for (; j < j1; ++j) dst[j] = halve5Convert(halve5ExactV(win, j, t), n);
}

inline void halve5VerticalRow(const int16_t* const* win, uint8_t* dst, int64_t DW, int64_t B,
                              const Halve5Taps& t, int32_t n) {
  halve5VerticalRange(win, dst, 0, DW, B, t, n);
}

}  // namespace plain8u

struct Halve5RowPasses {
  // H at the even pixels of a row of w pixels (ceil(w / 2) values).
  void (*horizontal)(const uint8_t* x, int16_t* out, int64_t w, const Halve5Taps& t);
  // A destination row of DW pixels; B the block end.
  void (*vertical)(const int16_t* const* win, uint8_t* dst, int64_t DW, int64_t B, const Halve5Taps& t,
                   int32_t n);
};

// The vector passes where the processor runs them, else null.
const Halve5RowPasses* halve5VectorPasses();

// The one-pass five-tap kernel (srcStep, dstStep in bytes; scaleShift 18,
// borderFlags 3, sliceIndex 0 from its caller).  Preconditions: w, h >= 6,
// taps within range, the destination ceil(w / 2) x ceil(h / 2).
void pyramidDownSmoothHalve5_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                    PyramidDownFilterContext* pCtx, int32_t dstStep, ImageSize roiSize,
                                    int32_t kernelSize, int32_t scaleShift, uint32_t borderFlags,
                                    int32_t sliceIndex);

// The layer-down table's halving kernel (always runs; true).
bool pyramidDownHalve_8u_C1R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi,
                             const PyramidLayerDownSpec* pSpec, int32_t workRowLen, uint8_t* pDst,
                             int32_t dstStep, int32_t scaleShift, int32_t fracBits, int32_t halvingMode);

// Whether the halving kernel's bytes for this spec are those of smoothing
// through the dispatcher and decimating: not for five taps.
bool pyramidDownHalveMatches_8u_C1R(const PyramidLayerDownSpec& spec);

}  // namespace oxv::pyramid
