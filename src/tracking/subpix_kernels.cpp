// Sub-pixel copies: weights, the plain span table and the row kernels.
#include <cmath>

#include "frame/simd.h"
#include "tracking/subpix.h"
#include "tracking/subpix_pixels.h"

namespace oxv::subpix {

// ---- weights ---------------------------------------------------------------------------
float fractionFloat(float d) {
  float f = d - std::trunc(d);
  // A negative d leaves a negative remainder, which one whole step brings back into range: -2.25
  // gives -0.25, then 0.75. For a tiny negative d the sum rounds to exactly 1.0f, so callers must
  // accept a fraction of 1 as well as 0.
  if (f < 0.0f) f = f + 1.0f;
  return f;
}

float fractionQ14(float d) {
  const float t = std::trunc(d);
  float f = d - t;
  if (f < 0.0f) {
    // Here the 1 is added to d itself before the whole part comes off: for d = -2.25, t is -2, up
    // is -1.25 and f is 0.75.
    const float up = d + 1.0f;
    f = up - t;
  }
  return f;
}

// Each weight is written to four equal lanes. The conversions to Weights4 below read lane 0 only,
// so the lanes must stay identical.
void makeWeights32f(float fx, float fy, SubpixWeights32f* w) {
  const float a = 1.0f - fx;
  const float b = 1.0f - fy;
  const float w00 = a * b, w10 = fx * b, w01 = a * fy, w11 = fx * fy;
  // Multiplying a row's lower half by (1 - fy) / fy turns it into the upper half of the next row,
  // since both use the same source pixels. With fy = 0.25 the ratio is 3, and a * 0.25 becomes a *
  // 0.75. The ratio is finite only for a non-zero fy, which the carried sums therefore need; the
  // direct sums never read it.
  const float ratio = b / fy;
  for (int i = 0; i < 4; ++i) {
    w->w00[i] = w00;
    w->w10[i] = w10;
    w->w01[i] = w01;
    w->w11[i] = w11;
    w->rowRatio[i] = ratio;
  }
}

namespace {
// trunc(fma(f, 16384, 0.5)), kept in 0 .. 16384 (where a fraction of [0, 1]
// lies already) so that no product below can overflow.
int32_t q14Fraction(float f) {
  // Adding 0.5 before truncating rounds to the nearest step: 0.3 gives 4915.7 and so 4915.
  const float t = std::trunc(std::fma(f, 16384.0f, 0.5f));
  // Written as a negated comparison so that NaN also ends up as 0 and never reaches the integer
  // cast.
  if (!(t > 0.0f)) return 0;
  return t < 16384.0f ? static_cast<int32_t>(t) : 16384;
}
}  // namespace

// Builds four integer weights that sum to exactly 16384, so a flat area of value p accumulates p *
// 16384 and comes back as p after the shift by 14.
Q14 makeQ14(float fx, float fy) {
  Q14 q{};
  q.qx = q14Fraction(fx);
  q.qy = q14Fraction(fy);
  const int32_t ax = 16384 - q.qx, ay = 16384 - q.qy;
  // Adding 16384 before the shift makes each weight the floor of its product plus one, so a zero
  // product still yields 1. The products are at most 2^28, which fits in 32 bits.
  q.w00 = (ax * ay + 16384) >> 14;
  q.w10 = (q.qx * ay + 16384) >> 14;
  q.w01 = (ax * q.qy + 16384) >> 14;
  q.w11 = (q.qx * q.qy + 16384) >> 14;
  // The four floors fall short of 16384 by 0 to 3 and the added ones contribute 4, so the excess
  // is 1 to 4. For fx = fy = 0 the weights are 16385, 1, 1, 1; the excess of 4 leaves 16381, 1, 1,
  // 1.
  const int32_t excess = q.w00 + q.w10 + q.w01 + q.w11 - 16384;
  if (excess > 0) {
    // The largest weight absorbs the excess, where it matters least and cannot turn negative. Ties
    // go to w00, then w01, then w10, so the order of these tests affects results: at fx = fy = 0.5
    // all four are 4097 and w00 becomes 4093.
    if (q.w00 >= q.w01 && q.w00 >= q.w10 && q.w00 >= q.w11) {
      q.w00 -= excess;
    } else if (q.w01 >= q.w10 && q.w01 >= q.w11) {
      q.w01 -= excess;
    } else if (q.w10 >= q.w11) {
      q.w10 -= excess;
    } else {
      q.w11 -= excess;
    }
  }
  return q;
}

void fillWeightsQ14(const Q14& q, bool scaled, int32_t scaleFactor, SubpixWeightsQ14* w) {
  for (int i = 0; i < 4; ++i) {
    // Weights are interleaved as left, right pairs, matching neighbouring pixels of a row. q14Rows
    // takes its four weights from the first pair of each array.
    w->top[2 * i] = static_cast<int16_t>(q.w00);
    w->top[2 * i + 1] = static_cast<int16_t>(q.w10);
    w->bottom[2 * i] = static_cast<int16_t>(q.w01);
    w->bottom[2 * i + 1] = static_cast<int16_t>(q.w11);
  }
  // The power and the count are formed in 32 bits, as the record holds them.
  const uint32_t power = scaled ? uint32_t{1} << ((static_cast<uint32_t>(scaleFactor) + 13u) & 31u)
                                : 8192u;
  // The rounding term is half of the final divisor: scaleFactor 2 gives a shift of 16 and a term
  // of 32768. Unsigned arithmetic and the mask keep the shift count defined for negative or large
  // scale factors.
  for (int i = 0; i < 4; ++i) w->rounding[i] = static_cast<int32_t>(power);
  // Unscaled records store 0 here, so the 8u kernel passes its own shift of 14 instead of reading
  // this field.
  w->shift = scaled ? static_cast<uint64_t>(static_cast<uint32_t>(scaleFactor) + 14u) : 0;
  w->reserved = 0;
}

// ---- span tables ----------------------------------------------------------------------
const SpanTable& plainSpans() {
  // Entries are positional and must follow the field order of SpanTable. directSpan<float, float>
  // and fusedSpan<float> share a signature, as do their uint8_t counterparts, so swapping them
  // would still compile but change the rounding.
  static constexpr SpanTable kPlain{
      pixel::directSpan<uint16_t, uint16_t>, pixel::directSpan<float, float>,
      pixel::directSpan<uint16_t, float>,    pixel::directSpan<uint8_t, float>,
      pixel::directPairSpan<uint16_t, uint16_t>, pixel::directPairSpan<uint16_t, float>,
      pixel::carriedSpan<float>,             pixel::carriedSpan<uint16_t>,
      pixel::carriedSpan<uint8_t>,           pixel::fusedSpan<float>,
      pixel::fusedSpan<uint8_t>,             pixel::q14Span<uint8_t>,
      pixel::q14Span<uint16_t>,
  };
  return kPlain;
}

const SpanTable& activeSpans() {
  if (simd::enabled()) {
    // A null vector table falls through to the plain one, so callers always get a usable
    // reference.
    if (const SpanTable* v = vectorSpans()) return *v;
  }
  return plainSpans();
}

// ---- row kernels ------------------------------------------------------------------------
namespace {

// Steps and gaps are counted in bytes, whatever the pixel type, so pointers are moved through
// uint8_t.
template <typename T>
const T* advance(const T* p, int64_t bytes) {
  return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(p) + bytes);
}
template <typename T>
T* advance(T* p, int64_t bytes) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(p) + bytes);
}

Weights4 weights4(const SubpixWeights32f* w) {
  return Weights4{w->w00[0], w->w10[0], w->w01[0], w->w11[0], w->rowRatio[0]};
}
// The four weights only: the kernels that never read rowRatio.
Weights4 weights4NoRatio(const SubpixWeights32f* w) {
  return Weights4{w->w00[0], w->w10[0], w->w01[0], w->w11[0], 0.0f};
}

// One row per pass, direct sums.
template <typename S, typename D>
void directRows(DirectSpan<S, D> span, const S* src, D* dst, const Weights4& w, int64_t srcGap,
                int64_t dstGap, uint64_t height, uint64_t width, uint64_t srcStep) {
  if (height == 0 || width == 0) return;
  const int64_t n = static_cast<int64_t>(width);
  // A gap is the number of bytes from the end of one row's pixels to the start of the next row: 10
  // floats with a step of 64 bytes have a gap of 24. srcStep only locates the lower neighbour row,
  // so gap and step must describe the same layout. The spans also read one column and one row
  // beyond width x height.
  const int64_t srcAdvance = n * int64_t{sizeof(S)} + srcGap;
  const int64_t dstAdvance = n * int64_t{sizeof(D)} + dstGap;
  for (uint64_t y = 0; y < height; ++y) {
    span(src, advance(src, static_cast<int64_t>(srcStep)), dst, n, w);
    src = advance(src, srcAdvance);
    dst = advance(dst, dstAdvance);
  }
}

// Two rows per pass, both direct (the middle row is loaded once); an odd
// last row alone.
template <typename S, typename D>
void directPairRows(DirectPairSpan<S, D> pair, DirectSpan<S, D> single, const S* src, D* dst,
                    const Weights4& w, int64_t srcGap, int64_t dstGap, uint64_t height,
                    uint64_t width, uint64_t srcStep, uint64_t dstStep) {
  if (height == 0 || width == 0) return;
  const int64_t n = static_cast<int64_t>(width);
  const int64_t sStep = static_cast<int64_t>(srcStep), dStep = static_cast<int64_t>(dstStep);
  const int64_t srcAdvance = n * int64_t{sizeof(S)} + srcGap;
  const int64_t dstAdvance = n * int64_t{sizeof(D)} + dstGap;
  uint64_t y = 0;
  // Testing y + 1 avoids the unsigned wrap of height - 1. A height of 5 makes pairs at rows 0 and
  // 2 and leaves row 4 for the single span.
  for (; y + 1 < height; y += 2) {
    const S* r1 = advance(src, sStep);
    pair(src, r1, advance(r1, sStep), dst, advance(dst, dStep), n, w);
    // The advance already covers one row, so one more step moves past both rows of the pair.
    src = advance(src, srcAdvance + sStep);
    dst = advance(dst, dstAdvance + dStep);
  }
  if (y < height) single(src, advance(src, sStep), dst, n, w);
}

// Two rows per pass with a carried second row; an odd last row alone.
// With a cache (narrow kernels) the source row below each pair is kept for
// the next pair's top row.
template <typename S>
void carriedRows(CarriedSpan<S> pair, DirectSpan<S, float> single,
                 const S* src, float* dst, const Weights4& w, int64_t srcGap, int64_t dstGap,
                 uint64_t height, uint64_t width, uint64_t srcStep, uint64_t dstStep,
                 SubpixWeights32f* cacheRecord) {
  if (height == 0 || width == 0) return;
  const int64_t n = static_cast<int64_t>(width);
  const int64_t sStep = static_cast<int64_t>(srcStep), dStep = static_cast<int64_t>(dstStep);
  const int64_t srcAdvance = n * int64_t{sizeof(S)} + srcGap;
  const int64_t dstAdvance = n * int64_t{sizeof(float)} + dstGap;
  float* cache = cacheRecord != nullptr ? cacheRecord->rowCache : nullptr;
  float* cacheNext = cacheRecord != nullptr ? cacheRecord->rowCacheNext : nullptr;
  // Only whole groups of four columns are cached: with n = 10, columns 0 to 7 come from the cache
  // and 8 and 9 from the source. Both cache arrays must hold at least this many floats.
  const int64_t cached = cacheRecord != nullptr ? n / 4 * 4 : 0;
  uint64_t y = 0;
  // The first pair has to read its top row from the source, because the cache still holds whatever
  // an earlier call left there.
  bool cacheValid = false;
  for (; y + 1 < height; y += 2) {
    const S* r1 = advance(src, sStep);
    const S* r2 = advance(r1, sStep);
    // The second output row is derived from the first row's lower half through the ratio, so its
    // last bits can differ from a direct sum. Which rows are paired is thus part of the result.
    pair(src, r1, r2, dst, advance(dst, dStep), n, w, cache, cacheNext, cached, cacheValid);
    cacheValid = cache != nullptr;
    src = advance(src, srcAdvance + sStep);
    dst = advance(dst, dstAdvance + dStep);
  }
  if (y < height) single(src, advance(src, sStep), dst, n, w);
}

template <typename S>
void narrowRows(CarriedSpan<S> pair, DirectSpan<S, float> single,
                const S* src, float* dst, SubpixWeights32f* w, int64_t srcGap, int64_t dstGap,
                uint64_t height, uint64_t width, uint64_t srcStep, uint64_t dstStep) {
  if (height == 0 || width == 0) return;
  // Below four rows there is no second pair to profit from the cache, so every row is a direct sum
  // and the record is left untouched.
  if (height < 4) {
    directRows(single, src, dst, weights4(w), srcGap, dstGap, height, width, srcStep);
    return;
  }
  // The weights are copied out first; the record itself is passed on as writable cache storage, so
  // concurrent calls must not share one.
  carriedRows(pair, single, src, dst, weights4(w), srcGap, dstGap, height, width, srcStep,
              dstStep, w);
}

template <typename D>
void q14Rows(Q14Span<D> span, const uint8_t* src, D* dst, const SubpixWeightsQ14* w,
             int32_t shift, int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
             uint64_t srcStep) {
  if (height == 0 || width == 0) return;
  // The order w00, w10, w01, w11 is the one q14Acc multiplies by.
  const int32_t q[4] = {w->top[0], w->top[1], w->bottom[0], w->bottom[1]};
  const int64_t n = static_cast<int64_t>(width);
  const int64_t srcAdvance = n + srcGap;
  const int64_t dstAdvance = n * int64_t{sizeof(D)} + dstGap;
  for (uint64_t y = 0; y < height; ++y) {
    span(src, src + srcStep, dst, n, q, shift);
    src += srcAdvance;
    dst = advance(dst, dstAdvance);
  }
}

}  // namespace

void copySubpixKernel_8u_C1R(const uint8_t* pSrc, uint8_t* pDst, const SubpixWeightsQ14* pWeights,
                             int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                             uint64_t srcStep) {
  q14Rows(activeSpans().q14To8u, pSrc, pDst, pWeights, 14, srcGap, dstGap, height, width, srcStep);
}

void copySubpixKernel_8u16u_C1RSfs(const uint8_t* pSrc, uint16_t* pDst,
                                   const SubpixWeightsQ14* pWeights, int64_t srcGap,
                                   int64_t dstGap, uint64_t height, uint64_t width,
                                   uint64_t srcStep) {
  // The shift comes from the record, which must have been filled with scaled set.
  q14Rows(activeSpans().q14To16u, pSrc, pDst, pWeights, recordShift(pWeights), srcGap, dstGap,
          height, width, srcStep);
}

void copySubpixKernel_16u_C1R(const uint16_t* pSrc, uint16_t* pDst,
                              const SubpixWeights32f* pWeights, int64_t srcGap, int64_t dstGap,
                              uint64_t height, uint64_t width, uint64_t srcStep, uint64_t dstStep) {
  const SpanTable& t = activeSpans();
  directPairRows(t.direct16uPair, t.direct16u, pSrc, pDst, weights4NoRatio(pWeights), srcGap,
                 dstGap, height, width, srcStep, dstStep);
}

void copySubpixKernel_32f_C1R(const float* pSrc, float* pDst, const SubpixWeights32f* pWeights,
                              int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                              uint64_t srcStep) {
  directRows(activeSpans().direct32f, pSrc, pDst, weights4NoRatio(pWeights), srcGap, dstGap, height,
             width, srcStep);
}

void copySubpixSmall_32f_C1R(const float* pSrc, float* pDst, const SubpixWeights32f* pWeights,
                             int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                             uint64_t srcStep, uint64_t dstStep) {
  const SpanTable& t = activeSpans();
  // No cache record is passed, so each pair rereads its top row and the caller's weights stay
  // const.
  carriedRows(t.carried32f, t.direct32f, pSrc, pDst, weights4(pWeights), srcGap, dstGap, height,
              width, srcStep, dstStep, nullptr);
}

void copySubpixWide_16u32f_C1R(const uint16_t* pSrc, float* pDst,
                               const SubpixWeights32f* pWeights, int64_t srcGap, int64_t dstGap,
                               uint64_t height, uint64_t width, uint64_t srcStep,
                               uint64_t dstStep) {
  const SpanTable& t = activeSpans();
  directPairRows(t.direct16u32fPair, t.direct16u32f, pSrc, pDst, weights4NoRatio(pWeights), srcGap,
                 dstGap, height, width, srcStep, dstStep);
}

void copySubpixWide_8u32f_C1R(const uint8_t* pSrc, float* pDst, const SubpixWeights32f* pWeights,
                              int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                              uint64_t srcStep, uint64_t dstStep) {
  const SpanTable& t = activeSpans();
  carriedRows(t.carried8u32f, t.direct8u32f, pSrc, pDst, weights4(pWeights), srcGap, dstGap,
              height, width, srcStep, dstStep, nullptr);
}

void copySubpixNarrow_16u32f_C1R(const uint16_t* pSrc, float* pDst, SubpixWeights32f* pWeights,
                                 int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                                 uint64_t srcStep, uint64_t dstStep) {
  const SpanTable& t = activeSpans();
  narrowRows(t.carried16u32f, t.direct16u32f, pSrc, pDst, pWeights, srcGap, dstGap, height,
             width, srcStep, dstStep);
}

void copySubpixNarrow_8u32f_C1R(const uint8_t* pSrc, float* pDst, SubpixWeights32f* pWeights,
                                int64_t srcGap, int64_t dstGap, uint64_t height, uint64_t width,
                                uint64_t srcStep, uint64_t dstStep) {
  const SpanTable& t = activeSpans();
  narrowRows(t.carried8u32f, t.direct8u32f, pSrc, pDst, pWeights, srcGap, dstGap, height, width,
             srcStep, dstStep);
}

}  // namespace oxv::subpix
