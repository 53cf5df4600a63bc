// Pyramids: resampling the smoothed plane of a layer-down call into the
// destination (8u, 16u, 32f; one or three channels).
//
// The plane: H rows of W pixels (c interleaved channels), rowLen elements
// apart: i16 (8u) or i32 (16u) holding the smoothed value times 8, or f32.
// The destination: DW x DH pixels at dstStep bytes.
//
// Decimation, when the rate r (widened to double) lies in 1.99998 .. 2.00002
// and the destination is ceil(W / 2) x ceil(H / 2): destination pixel (i, j)
// is plane pixel (2i, 2j), converted.  Any other rate or destination size
// interpolates, rows first, then columns:
//   positions  output k samples p = f32(k) * r (one rounded product), base
//              b = trunc(p), fraction f = p - b, and 1 - f in single
//              precision; the last output of a side takes sample b unchanged
//              when b + 1 is beyond the side (and so does any output whose
//              b + 1 would be, which the level-size rule never gives);
//   row pass   each plane row that a destination row uses is resampled to
//              DW pixels through the scratch row and copied over its start;
//   column pass  destination row i interpolates rows b and b + 1 of that.
// Evaluation (w0 = sample b, w1 = sample b + 1; integers converted to float
// under MXCSR; fma one rounding):
//   one channel     integer: fma(f, w1 - w0, w0 + 0.5); 32f: fma(w1 - w0, f, w0)
//   8u, 3 channels  channel 0: fma(f, w1, fma(w0, 1 - f, 0.5)); channels 1, 2:
//                   fma(1 - f, w0, fma(w1, f, 0.5)); both passes
//   16u, 3 channels row pass: fma(1 - f, w0, fma(w1, f, 0.5)) for every
//                   channel; column pass as 8u
//   32f, 3 channels channel 0: fma(f, w1, (1 - f) w0); channels 1, 2:
//                   fma(1 - f, w0, f w1)
// Integer results are truncated toward zero into the plane's type (clamped
// to it).  Conversion of an integer plane value v: (v + 4) >> 3, arithmetic,
// clamped to 0 .. 255 or 0 .. 65535; 32f values are stored as they are.
//
// The column pass runs destination row by destination row, each plane row
// is row-resampled once, just before the first destination row that needs
// it, and rows no destination row uses are left alone: the destination is
// what the full row pass followed by the column pass gives.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/convert.h"
#include "oxvcv.h"

namespace oxv::pyramid {

// Where output k samples a side of n samples.
struct SamplePosition {
  int64_t base;       // b, clamped into 0 .. n - 1
  float f, omf;       // f and 1 - f
  bool interpolate;   // b + 1 < n
};

inline SamplePosition samplePosition(int64_t k, float rate, int64_t n) {
  const float p = static_cast<float>(k) * rate;
  // p < n + 1 for every output the level-size rule allows, far below 2^63.
  int64_t b = p < 9.0e18f ? static_cast<int64_t>(p) : n;
  const float f = p - static_cast<float>(b);
  SamplePosition s;
  s.interpolate = b + 1 < n;
  s.base = b < n ? b : n - 1;
  s.f = f;
  s.omf = 1.0f - f;
  return s;
}

// 1.99998 <= r <= 2.00002 in double precision.
inline bool decimationRate(float rate) {
  const double r = rate;
  return r >= 1.99998 && r <= 2.00002;
}

enum class ResamplePass { kRow, kColumn };

// float -> Work truncated toward zero, clamped to Work's range.
template <class Work>
inline Work truncateToWork(float v) {
  if constexpr (std::is_same_v<Work, int32_t>) {
    if (v >= 2147483648.0f) return INT32_MAX;
    return truncate(v);  // INT32_MIN below the range
  } else {
    if (v >= 32768.0f) return 32767;
    if (v <= -32769.0f) return -32768;
    return static_cast<Work>(truncate(v));
  }
}

// One interpolated value (channel ch of Ch channels).
template <class Work, int32_t Ch>
inline Work interpolateSample(Work w0, Work w1, float f, float omf, int32_t ch, ResamplePass pass) {
  if constexpr (std::is_same_v<Work, float>) {
    if constexpr (Ch == 1) {
      return std::fma(w1 - w0, f, w0);
    } else {
      return ch == 0 ? std::fma(f, w1, omf * w0) : std::fma(omf, w0, f * w1);
    }
  } else {
    const float a = static_cast<float>(w0);
    const float b = static_cast<float>(w1);
    float v;
    if constexpr (Ch == 1) {
      v = std::fma(f, b - a, a + 0.5f);
    } else {
      const bool allSecond = std::is_same_v<Work, int32_t> && pass == ResamplePass::kRow;
      v = (ch == 0 && !allSecond) ? std::fma(f, b, std::fma(a, omf, 0.5f))
                                  : std::fma(omf, a, std::fma(b, f, 0.5f));
    }
    return truncateToWork<Work>(v);
  }
}

// A plane value as a destination pixel.
template <class Dst, class Work>
inline Dst convertToDestination(Work v, int32_t fracBits) {
  if constexpr (std::is_same_v<Dst, float>) {
    return v;
  } else {
    const int64_t round = fracBits > 0 ? int64_t{1} << (fracBits - 1) : 0;
    const int64_t r = (int64_t{v} + round) >> fracBits;
    constexpr int64_t kMax = std::is_same_v<Dst, uint8_t> ? 255 : 65535;
    return static_cast<Dst>(r < 0 ? 0 : r > kMax ? kMax : r);
  }
}

// The row-level passes of a resampler: plain, or vector ones bit-identical
// to them (resample_simd.cpp).
template <class Work, class Dst>
struct ResampleRowPasses {
  // DW pixels of one plane row (W pixels) into `out`.
  void (*rowPass)(const Work* in, Work* out, int64_t W, int64_t DW, int32_t ch, float rate);
  // One destination row of N elements from plane rows r0 and r1 (r1 unused
  // when !interp).
  void (*columnPass)(const Work* r0, const Work* r1, Dst* out, int64_t N, int32_t ch, float f,
                     float omf, bool interp, int32_t fracBits);
  // Destination row from every second pixel of a plane row.
  void (*decimateRow)(const Work* in, Dst* out, int64_t DW, int32_t ch, int32_t fracBits);
};

namespace plain {

// Outputs j0 .. DW - 1 of a row (the vector passes end their rows here).
template <class Work, int32_t Ch>
__attribute__((always_inline)) inline void rowPassFrom(const Work* in, Work* out, int64_t W,
                                                       int64_t j0, int64_t DW, float rate) {
  for (int64_t j = j0; j < DW; ++j) {
    const SamplePosition s = samplePosition(j, rate, W);
    const Work* p0 = in + s.base * Ch;
    for (int32_t c = 0; c < Ch; ++c)
      out[j * Ch + c] = s.interpolate ? interpolateSample<Work, Ch>(p0[c], p0[Ch + c], s.f, s.omf,
                                                                    c, ResamplePass::kRow)
                                      : p0[c];
  }
}

template <class Work, int32_t Ch>
void rowPassT(const Work* in, Work* out, int64_t W, int64_t DW, float rate) {
  rowPassFrom<Work, Ch>(in, out, W, 0, DW, rate);
}

template <class Work>
void rowPass(const Work* in, Work* out, int64_t W, int64_t DW, int32_t ch, float rate) {
  if (ch == 1)
    rowPassT<Work, 1>(in, out, W, DW, rate);
  else
    rowPassT<Work, 3>(in, out, W, DW, rate);
}

template <class Work, class Dst, int32_t Ch>
void columnPassT(const Work* r0, const Work* r1, Dst* out, int64_t N, float f, float omf,
                 bool interp, int32_t fracBits) {
  for (int64_t e = 0; e < N; ++e) {
    const int32_t c = static_cast<int32_t>(e % Ch);
    const Work v = interp ? interpolateSample<Work, Ch>(r0[e], r1[e], f, omf, c,
                                                        ResamplePass::kColumn)
                          : r0[e];
    out[e] = convertToDestination<Dst>(v, fracBits);
  }
}

template <class Work, class Dst>
void columnPass(const Work* r0, const Work* r1, Dst* out, int64_t N, int32_t ch, float f,
                float omf, bool interp, int32_t fracBits) {
  if (ch == 1)
    columnPassT<Work, Dst, 1>(r0, r1, out, N, f, omf, interp, fracBits);
  else
    columnPassT<Work, Dst, 3>(r0, r1, out, N, f, omf, interp, fracBits);
}

// Outputs j0 .. DW - 1 (the vector passes end their rows here).
template <class Work, class Dst>
__attribute__((always_inline)) inline void decimateFrom(const Work* in, Dst* out, int64_t j0,
                                                        int64_t DW, int32_t ch, int32_t fracBits) {
  for (int64_t j = j0; j < DW; ++j)
    for (int32_t c = 0; c < ch; ++c)
      out[j * ch + c] = convertToDestination<Dst>(in[2 * j * ch + c], fracBits);
}

template <class Work, class Dst>
void decimateRow(const Work* in, Dst* out, int64_t DW, int32_t ch, int32_t fracBits) {
  decimateFrom(in, out, 0, DW, ch, fracBits);
}

template <class Work, class Dst>
inline constexpr ResampleRowPasses<Work, Dst> kRowPasses{&rowPass<Work>, &columnPass<Work, Dst>,
                                                         &decimateRow<Work, Dst>};

}  // namespace plain

// The vector passes where the processor runs them, else null.
const ResampleRowPasses<int16_t, uint8_t>* resampleVectorPasses8u();
const ResampleRowPasses<int32_t, uint16_t>* resampleVectorPasses16u();
const ResampleRowPasses<float, float>* resampleVectorPasses32f();

template <class Work, class Dst>
inline const ResampleRowPasses<Work, Dst>* resampleVectorPasses() {
  if constexpr (std::is_same_v<Work, int16_t>) {
    return resampleVectorPasses8u();
  } else if constexpr (std::is_same_v<Work, int32_t>) {
    return resampleVectorPasses16u();
  } else {
    return resampleVectorPasses32f();
  }
}

// The whole pass (both ways above) with the given row passes.  pScratch:
// room for DW * ch elements.
template <class Work, class Dst>
void resampleWith(const ResampleRowPasses<Work, Dst>& passes, Work* pWork, int64_t rowLen,
                  int64_t W, int64_t H, Dst* pDst, int64_t dstStep, int64_t DW, int64_t DH,
                  float rate, int32_t ch, Work* pScratch, int32_t fracBits) {
  auto dstRow = [&](int64_t i) {
    return reinterpret_cast<Dst*>(reinterpret_cast<uint8_t*>(pDst) + i * dstStep);
  };
  if (decimationRate(rate) && DW == (W + 1) / 2 && DH == (H + 1) / 2) {
    for (int64_t i = 0; i < DH; ++i)
      passes.decimateRow(pWork + 2 * i * rowLen, dstRow(i), DW, ch, fracBits);
    return;
  }
  int64_t done = -1;  // the last plane row resampled
  auto rowResampled = [&](int64_t r) {
    Work* row = pWork + r * rowLen;
    if (r > done) {
      passes.rowPass(row, pScratch, W, DW, ch, rate);
      std::memcpy(row, pScratch, static_cast<size_t>(DW * ch) * sizeof(Work));
      done = r;
    }
    return row;
  };
  for (int64_t i = 0; i < DH; ++i) {
    const SamplePosition s = samplePosition(i, rate, H);
    const Work* r0 = rowResampled(s.base);
    const Work* r1 = s.interpolate ? rowResampled(s.base + 1) : r0;
    passes.columnPass(r0, r1, dstRow(i), DW * ch, ch, s.f, s.omf, s.interpolate, fracBits);
  }
}

// The row passes the resampling of a W x H plane runs (the vector ones from
// 25 columns and 4 rows on, where the processor has them).
template <class Work, class Dst>
const ResampleRowPasses<Work, Dst>& resamplePassesFor(int64_t W, int64_t H) {
  const ResampleRowPasses<Work, Dst>* v =
      W >= 25 && H >= 4 ? resampleVectorPasses<Work, Dst>() : nullptr;
  return v != nullptr ? *v : plain::kRowPasses<Work, Dst>;
}

// The same resampling fed one smoothed row at a time, rows 0 .. H - 1 in
// order, each written at rowFor(y) before rowReady(y): every destination row
// is formed as soon as the rows it needs are in, so two plane rows suffice
// (a destination row needs rows b and b + 1, and b + 1 is the row just in).
// `rows`: 2 rowLen elements; `scratch`: DW ch elements.
template <class Work, class Dst>
class RowStreamResampler {
 public:
  RowStreamResampler(Work* rows, int64_t rowLen, Work* scratch, int64_t W, int64_t H, Dst* pDst,
                     int64_t dstStep, int64_t DW, int64_t DH, float rate, int32_t ch,
                     int32_t fracBits)
      : passes_(resamplePassesFor<Work, Dst>(W, H)), rows_(rows), rowLen_(rowLen),
        scratch_(scratch), W_(W), H_(H), dst_(reinterpret_cast<uint8_t*>(pDst)),
        dstStep_(dstStep), DW_(DW), DH_(DH), rate_(rate), ch_(ch), fracBits_(fracBits),
        decimate_(decimationRate(rate) && DW == (W + 1) / 2 && DH == (H + 1) / 2) {}

  Work* rowFor(int64_t y) { return rows_ + (y & 1) * rowLen_; }

  void rowReady(int64_t y) {
    passed_[y & 1] = -1;
    for (; next_ < DH_; ++next_) {
      Dst* const out = reinterpret_cast<Dst*>(dst_ + next_ * dstStep_);
      if (decimate_) {
        if (2 * next_ > y) return;
        passes_.decimateRow(rowFor(2 * next_), out, DW_, ch_, fracBits_);
        continue;
      }
      const SamplePosition s = samplePosition(next_, rate_, H_);
      if ((s.interpolate ? s.base + 1 : s.base) > y) return;
      const Work* r0 = resampled(s.base);
      const Work* r1 = s.interpolate ? resampled(s.base + 1) : r0;
      passes_.columnPass(r0, r1, out, DW_ * ch_, ch_, s.f, s.omf, s.interpolate, fracBits_);
    }
  }

 private:
  // Row r (one of the two held) after its row pass.
  Work* resampled(int64_t r) {
    Work* row = rowFor(r);
    if (passed_[r & 1] != r) {
      passes_.rowPass(row, scratch_, W_, DW_, ch_, rate_);
      std::memcpy(row, scratch_, static_cast<size_t>(DW_ * ch_) * sizeof(Work));
      passed_[r & 1] = r;
    }
    return row;
  }

  const ResampleRowPasses<Work, Dst>& passes_;
  Work* rows_;
  int64_t rowLen_;
  Work* scratch_;
  int64_t W_, H_;
  uint8_t* dst_;
  int64_t dstStep_, DW_, DH_;
  float rate_;
  int32_t ch_, fracBits_;
  bool decimate_;
  int64_t next_ = 0;
  int64_t passed_[2] = {-1, -1};
};

// The row resampler: sources of at least 25 columns and 4 rows.  -53 for a
// channel count other than 1 or 3, nothing written.
template <class Work, class Dst>
StatusCode pyramidDownResampleRows(Work* pWork, int64_t rowLen, int64_t W, int64_t H, Dst* pDst,
                                   int64_t dstStep, int64_t DW, int64_t DH, float rate,
                                   int32_t channels, Work* pScratch, int32_t fracBits) {
  if (channels != 1 && channels != 3) return StatusChannelsNotSupported;
  const ResampleRowPasses<Work, Dst>* v = resampleVectorPasses<Work, Dst>();
  resampleWith(v != nullptr ? *v : plain::kRowPasses<Work, Dst>, pWork, rowLen, W, H, pDst,
               dstStep, DW, DH, rate, channels, pScratch, fracBits);
  return StatusNoError;
}

// The resampling driver of a layer-down call: the row resampler for sources
// of at least 25 columns and 4 rows, the plain passes (the same results)
// below that.
template <class Work, class Dst>
void pyramidDownResample(Work* pWork, int64_t rowLen, int64_t W, int64_t H, Dst* pDst,
                         int64_t dstStep, int64_t DW, int64_t DH, float rate, int32_t channels,
                         Work* pScratch, int32_t fracBits) {
  if (W >= 25 && H >= 4) {
    (void)pyramidDownResampleRows(pWork, rowLen, W, H, pDst, dstStep, DW, DH, rate, channels,
                                  pScratch, fracBits);
    return;
  }
  resampleWith(plain::kRowPasses<Work, Dst>, pWork, rowLen, W, H, pDst, dstStep, DW, DH, rate,
               channels, pScratch, fracBits);
}

}  // namespace oxv::pyramid
