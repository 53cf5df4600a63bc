// Sub-pixel copies: the weight records, the row kernels and the weight
// builders.  The row kernels are entry points of their own: the optical-flow
// window functions build a record and call them directly.
//
// Row kernel arguments, in order:
//   pSrc      source pixel S(0, 0); pixel (x, y) of the output is interpolated
//             from S(x, y), S(x+1, y), S(x, y+1), S(x+1, y+1), so a call reads
//             (width + 1) x (height + 1) source pixels whatever the weights
//   pDst      destination pixel (0, 0)
//   pWeights  the weight record (16-byte aligned)
//   srcGap    srcStep - width * source element size (bytes)
//   dstGap    dstStep - width * destination element size (bytes)
//   height    rows to produce; width  pixels per row (0 produces nothing)
//   srcStep   the source step in bytes
//   dstStep   the destination step (the kernels producing two rows per pass)
//
// Sums (S converted exactly to float, every operation rounded once):
//   direct   A = S00*w00 + S10*w10, B = S01*w01 + S11*w11, result A + B
//   carried  second row of a pair: B(x, y) * rowRatio + (S(x, y+2)*w01 +
//            S(x+1, y+2)*w11), with B(x, y) from the first row of the pair
// Two-row kernels take rows (0, 1), (2, 3) ...; an odd last row is produced
// alone with the direct sum.
//
//   kernel                          types      record                 pass  second row
//   copySubpixKernel_8u_C1R         8u->8u     Q14                      1   -
//   copySubpixKernel_8u16u_C1RSfs   8u->16u    Q14 with shift           1   -
//   copySubpixKernel_16u_C1R        16u->16u   four weights             2   direct
//   copySubpixKernel_32f_C1R        32f->32f   four weights             1   -
//   copySubpixSmall_32f_C1R         32f->32f   weights, rowRatio        2   carried
//   copySubpixWide_16u32f_C1R       16u->32f   four weights             2   direct
//   copySubpixWide_8u32f_C1R        8u->32f    weights, rowRatio        2   carried
//   copySubpixNarrow_16u32f_C1R     16u->32f   whole record, width<=128 2*  carried
//   copySubpixNarrow_8u32f_C1R      8u->32f    whole record, width<=128 2*  carried
// (* from height 4 up; heights 1 to 3 are produced row by row, direct.)
//
// Q14 results: acc = w00*S00 + w10*S10 + w01*S01 + w11*S11 (exact); 8u
// stores (acc + 8192) >> 14; 8u16u stores acc * 2^-shift rounded half up in
// 64-bit arithmetic and saturated to 0..65535 (shift = scaleFactor + 14,
// read as a signed 32-bit count from the record's low half).
#pragma once
#include <cstddef>
#include <cstdint>

#include "oxvcv.h"

namespace oxv::subpix {

// Weight record of the 16u, 32f, 8u32f and 16u32f kernels.  A caller that
// runs no narrow kernel may pass the first 80 bytes only.
struct alignas(16) SubpixWeights32f {
  float w00[4];           // weight of S(x, y), four copies
  float w10[4];           // S(x+1, y)
  float w01[4];           // S(x, y+1)
  float w11[4];           // S(x+1, y+1)
  float rowRatio[4];      // (1 - fy) / fy, read by the carried-sum kernels
  float rowCache[128];    // narrow kernels: source row y+2 as floats, columns x
  float rowCacheNext[128];  // the same row, columns x + 1
};
static_assert(offsetof(SubpixWeights32f, rowRatio) == 64);
static_assert(offsetof(SubpixWeights32f, rowCache) == 80);
static_assert(sizeof(SubpixWeights32f) == 80 + 1024);
inline constexpr size_t kWeights32fShortBytes = 80;
inline constexpr int64_t kNarrowMaxWidth = 128;

// Weight record of the 8u and 8u16u kernels; the four weights are
// non-negative and add up to 16384.  The 8u kernel reads the first 48 bytes.
struct alignas(16) SubpixWeightsQ14 {
  int16_t top[8];        // (w00, w10) four times
  int16_t bottom[8];     // (w01, w11) four times
  int32_t rounding[4];   // 8192 for 8u; 2^(scaleFactor + 13) for 8u16u
  uint64_t shift;        // 8u16u: scaleFactor + 14, formed in 32 bits, zero-extended
  uint64_t reserved;     // 8u16u: zero
};
static_assert(offsetof(SubpixWeightsQ14, rounding) == 32);
static_assert(offsetof(SubpixWeightsQ14, shift) == 48);
static_assert(sizeof(SubpixWeightsQ14) == 64);

// ---- the row kernels -----------------------------------------------------------------
void copySubpixKernel_8u_C1R(const uint8_t* pSrc, uint8_t* pDst, const SubpixWeightsQ14* pWeights,
                             int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                             uint64_t srcStep);
void copySubpixKernel_8u16u_C1RSfs(const uint8_t* pSrc, uint16_t* pDst,
                                   const SubpixWeightsQ14* pWeights, int64_t srcGap,
                                   int64_t dstGap, uint64_t height, uint64_t width,
                                   uint64_t srcStep);
void copySubpixKernel_16u_C1R(const uint16_t* pSrc, uint16_t* pDst,
                              const SubpixWeights32f* pWeights, int64_t srcGap, int64_t dstGap,
                              uint64_t height, uint64_t width, uint64_t srcStep, uint64_t dstStep);
void copySubpixKernel_32f_C1R(const float* pSrc, float* pDst, const SubpixWeights32f* pWeights,
                              int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                              uint64_t srcStep);
void copySubpixSmall_32f_C1R(const float* pSrc, float* pDst, const SubpixWeights32f* pWeights,
                             int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                             uint64_t srcStep, uint64_t dstStep);
void copySubpixWide_16u32f_C1R(const uint16_t* pSrc, float* pDst,
                               const SubpixWeights32f* pWeights, int64_t srcGap, int64_t dstGap,
                               uint64_t height, uint64_t width, uint64_t srcStep,
                               uint64_t dstStep);
void copySubpixWide_8u32f_C1R(const uint8_t* pSrc, float* pDst, const SubpixWeights32f* pWeights,
                              int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                              uint64_t srcStep, uint64_t dstStep);
void copySubpixNarrow_16u32f_C1R(const uint16_t* pSrc, float* pDst, SubpixWeights32f* pWeights,
                                 int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                                 uint64_t srcStep, uint64_t dstStep);
void copySubpixNarrow_8u32f_C1R(const uint8_t* pSrc, float* pDst, SubpixWeights32f* pWeights,
                                int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                                uint64_t srcStep, uint64_t dstStep);

// ---- weights ---------------------------------------------------------------------------
// Fractional part of d in [0, 1], single precision: d - trunc(d), plus one
// where negative (exactly 1 for tiny negative d such as -1e-9).  NaN for a
// non-finite d.
float fractionFloat(float d);
// The 8u form: where d - trunc(d) < 0 it is computed again as
// (d + 1) - trunc(d).
float fractionQ14(float d);

// Float weights of fractions fx, fy: a = 1 - fx, b = 1 - fy, w00 = a*b,
// w10 = fx*b, w01 = a*fy, w11 = fx*fy, rowRatio = b / fy (each rounded once).
void makeWeights32f(float fx, float fy, SubpixWeights32f* w);

// Q14 weights (w00, w10, w01, w11) of fractions in [0, 1]: q = trunc(fma(f,
// 16384, 0.5)); each weight is its truncated product plus one; the excess
// over 16384 comes off the largest weight (ties: w00, w01, w10, w11).
struct Q14 {
  int32_t qx, qy;
  int32_t w00, w10, w01, w11;
};
Q14 makeQ14(float fx, float fy);
// The record of an 8u (scaleFactor ignored, rounding 8192, no shift) or an
// 8u16u kernel.
void fillWeightsQ14(const Q14& q, bool scaled, int32_t scaleFactor, SubpixWeightsQ14* w);

// acc * 2^-shift rounded half up and saturated to 0..65535, for any shift.
inline uint16_t scaleQ14(int64_t acc, int32_t shift) {
  int64_t r;
  if (shift > 0) {
    if (shift >= 62) return 0;
    r = (acc + (int64_t{1} << (shift - 1))) >> shift;
  } else if (shift == 0) {
    r = acc;
  } else {
    if (acc <= 0) return 0;
    if (shift <= -32) return 65535;
    r = acc << -shift;
  }
  return static_cast<uint16_t>(r > 65535 ? 65535 : (r < 0 ? 0 : r));
}

// The signed shift held in an 8u16u record.
inline int32_t recordShift(const SubpixWeightsQ14* w) {
  return static_cast<int32_t>(static_cast<uint32_t>(w->shift));
}

// ---- window placement ----------------------------------------------------------------
// One axis of a window of `size` pixels centred on `centre` over a source of
// srcSize pixels: v = centre - (size - 1) / 2 (one fused multiply-add), the
// corner trunc(v + size) - size in 64 bits (clamped to +-2^40), the first
// source pixel read, the inner range [lo, hi] (hi = lo - 1 when empty) and
// the fraction v - corner (0 where the range is empty).
struct WindowAxis {
  int64_t corner;
  int64_t start;
  int64_t lo, hi;
  float fraction;
};
WindowAxis placeWindowAxis(float centre, int32_t size, int32_t srcSize);

// ---- spans: one row of outputs from two (or three) source rows ---------------------------
// The row kernels above and the window kernels run these; the vector table
// gives the same bits as the plain one.
struct Weights4 {
  float w00, w10, w01, w11, ratio;
};

template <typename S, typename D>
using DirectSpan = void (*)(const S* r0, const S* r1, D* d, int64_t n, const Weights4& w);
// Row pair, both rows direct: d0 from rows r0, r1 and d1 from r1, r2.
template <typename S, typename D>
using DirectPairSpan = void (*)(const S* r0, const S* r1, const S* r2, D* d0, D* d1, int64_t n,
                                const Weights4& w);
// Row pair: d0 from rows r0, r1 (direct), d1 from r1, r2 (carried).  With
// top != nullptr the floats of row r0 at columns x and x+1 for x < cached
// come from top[x] and topNext[x]; with cacheOut != nullptr the converted
// row r2 is stored in cacheOut[x], cacheOutNext[x] for x < cached.
template <typename S>
using CarriedSpan = void (*)(const S* r0, const S* r1, const S* r2, float* d0, float* d1, int64_t n,
                             const Weights4& w, float* cache, float* cacheNext, int64_t cached,
                             bool topFromCache);
// Fused chain: t = w00*a; t = fma(w10, b, t); fma(w01, c, .); fma(w11, d, .).
template <typename S>
using FusedSpan = void (*)(const S* r0, const S* r1, float* d, int64_t n, const Weights4& w);
// Q14: the destination is 8u ((acc + 8192) >> 14) or 16u (scaleQ14(acc, shift)).
template <typename D>
using Q14Span = void (*)(const uint8_t* r0, const uint8_t* r1, D* d, int64_t n, const int32_t* w,
                         int32_t shift);

struct SpanTable {
  DirectSpan<uint16_t, uint16_t> direct16u;
  DirectSpan<float, float> direct32f;
  DirectSpan<uint16_t, float> direct16u32f;
  DirectSpan<uint8_t, float> direct8u32f;
  DirectPairSpan<uint16_t, uint16_t> direct16uPair;
  DirectPairSpan<uint16_t, float> direct16u32fPair;
  CarriedSpan<float> carried32f;
  CarriedSpan<uint16_t> carried16u32f;
  CarriedSpan<uint8_t> carried8u32f;
  FusedSpan<float> fused32f;
  FusedSpan<uint8_t> fused8u32f;
  Q14Span<uint8_t> q14To8u;
  Q14Span<uint16_t> q14To16u;
};

// The plain spans: the reference, and what runs below AVX2.
const SpanTable& plainSpans();
// The vector spans, or null where the processor has no fused vectors.
const SpanTable* vectorSpans();
// The spans the kernels run: vector where available, else plain.
const SpanTable& activeSpans();

}  // namespace oxv::subpix
