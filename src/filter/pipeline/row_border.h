// The row-border pass of the filter pipelines for 16-bit sources: the border
// rule, the edge-row builder, the per-output formulas and the row driver.
//
// Every output of a row is one formula of its window (the kernelSize pixels
// of the extended row it covers), whatever column it is in and however wide
// the row is: outputs whose window reaches past either end of the row are
// evaluated from the edge row in the work buffer, all others straight from
// the source row (plain or vector interior, with the same bits).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "border/border_index.h"
#include "frame/convert.h"
#include "oxvcv.h"

namespace oxv::pipeline {

// ---------------------------------------------------------------------------
// Border rule of a row-border pass.
//
// A side whose in-memory flag is set (BorderInMemLeft, BorderInMemRight;
// BorderInMem sets both) is read from the memory beside the row, as deep as
// that side's border: a pixels before the row, kernelSize - 1 - a after it.
// Otherwise the kind decides: replicate repeats the end pixel, constant
// gives the border value, mirror reflects about the end pixel without
// repeating it.  A reflection that passes the far end of a row narrower than
// the kernel reads the far side's memory when that side is in memory and the
// pixel lies within its border depth; anything else folds back and forth over
// the row (period 2w - 2; a one-pixel row repeats its pixel).
struct BorderRule {
  static constexpr int64_t kConstant = INT64_MIN;

  int64_t width = 0;       // w >= 1
  int64_t leftDepth = 0;   // a
  int64_t rightDepth = 0;  // kernelSize - 1 - a
  int32_t kind = 0;
  bool leftInMemory = false;
  bool rightInMemory = false;

  BorderRule(int64_t w, int64_t kernelSize, int64_t anchor, int32_t borderType)
      : width(w), leftDepth(anchor), rightDepth(kernelSize - 1 - anchor),
        kind(borderType & 0x0F),
        leftInMemory((borderType & BorderInMemLeft) != 0),
        rightInMemory((borderType & BorderInMemRight) != 0) {}

  // Index of the row memory (relative to the row's first pixel) that
  // extended position j takes its pixel from, or kConstant.
  int64_t resolve(int64_t j) const {
    const int64_t w = width;
    if (j >= 0 && j < w) return j;
    if (j < 0 && leftInMemory) return j;
    if (j >= w && rightInMemory) return j;
    if (kind == BorderConst) return kConstant;
    if (kind != BorderMirror) return j < 0 ? 0 : w - 1;
    const int64_t m = j < 0 ? -j : 2 * w - 2 - j;
    if (m >= 0 && m < w) return m;
    if (m >= w && rightInMemory && m < w + rightDepth) return m;
    if (m < 0 && leftInMemory && m >= -leftDepth) return m;
    return mirrorIndex(j, w);
  }
};

// ---------------------------------------------------------------------------
// Edge row: the extended pixels of the outputs whose windows reach past an
// end of the row, whole pixels (C elements) one after another.
//   w >= K: E[-a .. K-2] (a + K - 1 pixels), then E[w-K+1 .. w+rR-1]
//           (K - 1 + rR pixels), rR = K - 1 - a: 3K - 3 pixels in all;
//   w <  K: the whole extended row E[-a .. w+rR-1] (w + K - 1 pixels).
struct EdgeRowPlan {
  int64_t w, K, a, rR;
  EdgeRowPlan(int64_t width, int64_t kernelSize, int64_t anchor)
      : w(width), K(kernelSize), a(anchor), rR(kernelSize - 1 - anchor) {}

  bool hasInterior() const { return w >= K; }
  int64_t interiorCount() const { return w - K + 1; }  // pixels, when w >= K
  // Edge-row pixel that output x's window starts at (x an edge output).
  int64_t windowStart(int64_t x) const {
    if (!hasInterior() || x < a) return x;
    return (a + K - 1) + (x - a) - (w - K + 1);
  }
  // Most pixels an edge row of kernelSize K holds.
  static constexpr int64_t maxPixels(int64_t kernelSize) { return 3 * (kernelSize - 1); }
};

// Builds the edge row of one source row.  `constPixel` holds the C border
// values of BorderConst.
template <typename T>
void buildEdgeRow(const T* src, int64_t channels, const EdgeRowPlan& plan, const BorderRule& rule,
                  const T* constPixel, T* edge) {
  auto put = [&](int64_t j, T* out) {
    const int64_t m = rule.resolve(j);
    const T* p = m == BorderRule::kConstant ? constPixel : src + m * channels;
    for (int64_t c = 0; c < channels; ++c) out[c] = p[c];
  };
  if (plan.hasInterior()) {
    // The borders pixel by pixel, the row's own pixels as they stand.
    const int64_t left = plan.a + plan.K - 1;
    for (int64_t i = 0; i < plan.a; ++i) put(i - plan.a, edge + i * channels);
    std::memcpy(edge + plan.a * channels, src, static_cast<size_t>((plan.K - 1) * channels) * sizeof(T));
    const int64_t start = plan.w - plan.K + 1;
    std::memcpy(edge + left * channels, src + start * channels,
                static_cast<size_t>((plan.K - 1) * channels) * sizeof(T));
    for (int64_t i = 0; i < plan.rR; ++i) put(plan.w + i, edge + (left + plan.K - 1 + i) * channels);
  } else {
    for (int64_t i = 0; i < plan.w + plan.K - 1; ++i) put(i - plan.a, edge + i * channels);
  }
}

// ---------------------------------------------------------------------------
// The per-output formulas.  Each reads the K taps of one channel at
// win[0], win[stride], ... and returns the stored value.  Floating-point
// steps round under the caller's MXCSR; std::fma is the only fused step.
enum class Formula : uint8_t {
  // 16s, one channel: the taps in exact integer groups (all K taps as one
  // group for K = 3 and 5; groups of four up to groupedTaps, then single
  // products, otherwise), each group converted to f32 and added in order;
  // then times r, clamped and rounded.
  IntGroups16s,
  // 16s, three channels: s = c0 x0, then s = fma(c_t, x_t, s) with the
  // prescaled c_t = f32(K_t) * r; clamped and rounded.
  ScaledChain16s,
  // 16u, length 3: fma(c2, x2, fma(c0, x0, c1 x1)).
  Fma3_16u,
  // 16u, length 5, one channel: fma(c2, x2, c3 x3) + fma(c4, x4, fma(c0, x0, c1 x1)).
  Split5_16u,
  // 16u, length 5, three channels: fma chain over taps 2..4 on fma(c0, x0, c1 x1).
  Leading5_16u,
  // 16u, other lengths, one channel: K <= 6 a fused chain from 0; K >= 7
  // groups of six taps (second tap first, then the first, then the other
  // four), each group added to the sum, then a fused chain over the rest.
  Groups6_16u,
  // 16u, other lengths, three channels: a fused chain from 0 over all taps.
  Chain16u,
  // 8u source, 16s output, every length and channel count: the exact integer
  // sum S (64 bits where it can leave 32), then f32(S) times r, clamped and
  // rounded.
  RoundedSum8u16s,
  // Reduced precision, 16s: the wrapped 16-bit sum times the scale q,
  // shifted right by 14 and saturated (pipeline_columns.h).
  Low16s,
};

struct Coefficients {
  const int16_t* k16s = nullptr;  // IntGroups16s: the caller's coefficients
  const float* c = nullptr;       // the f32 coefficients of the other formulas
  int64_t taps = 0;
  int64_t groupSize = 0;          // IntGroups16s: taps of one exact group
  int64_t groupedTaps = 0;        // IntGroups16s: taps summed in groups
  float r = 0.0f;                 // 1 / f32(divisor)
  bool wideGroups = false;        // IntGroups16s, RoundedSum8u16s: a sum can leave 32 bits
  int32_t q = 0;                  // Low16s: the scale
};

template <typename T>
inline float tapF(const T* win, int64_t stride, int64_t t) {
  return static_cast<float>(win[t * stride]);
}

template <Formula F>
struct Eval;

template <>
struct Eval<Formula::IntGroups16s> {
  using T = int16_t;
  static int16_t at(const Coefficients& k, const int16_t* win, int64_t stride) {
    float s = 0.0f;
    int64_t t = 0;
    for (; t < k.groupedTaps; t += k.groupSize) {
      int64_t g = 0;
      for (int64_t u = t; u < t + k.groupSize; ++u) g += int64_t{k.k16s[u]} * win[u * stride];
      s = s + static_cast<float>(g);
    }
    for (; t < k.taps; ++t) s = s + static_cast<float>(int32_t{k.k16s[t]} * win[t * stride]);
    return roundSaturate<int16_t>(s * k.r);
  }
};

template <>
struct Eval<Formula::ScaledChain16s> {
  using T = int16_t;
  static int16_t at(const Coefficients& k, const int16_t* win, int64_t stride) {
    float s = k.c[0] * tapF(win, stride, 0);
    for (int64_t t = 1; t < k.taps; ++t) s = std::fma(k.c[t], tapF(win, stride, t), s);
    return roundSaturate<int16_t>(s);
  }
};

template <>
struct Eval<Formula::Fma3_16u> {
  using T = uint16_t;
  static uint16_t at(const Coefficients& k, const uint16_t* win, int64_t stride) {
    const float* c = k.c;
    const float p1 = c[1] * tapF(win, stride, 1);
    const float s = std::fma(c[2], tapF(win, stride, 2), std::fma(c[0], tapF(win, stride, 0), p1));
    return roundSaturate<uint16_t>(s * k.r);
  }
};

template <>
struct Eval<Formula::Split5_16u> {
  using T = uint16_t;
  static uint16_t at(const Coefficients& k, const uint16_t* win, int64_t stride) {
    const float* c = k.c;
    const float u = std::fma(c[2], tapF(win, stride, 2), c[3] * tapF(win, stride, 3));
    float t = std::fma(c[0], tapF(win, stride, 0), c[1] * tapF(win, stride, 1));
    t = std::fma(c[4], tapF(win, stride, 4), t);
    return roundSaturate<uint16_t>((u + t) * k.r);
  }
};

template <>
struct Eval<Formula::Leading5_16u> {
  using T = uint16_t;
  static uint16_t at(const Coefficients& k, const uint16_t* win, int64_t stride) {
    const float* c = k.c;
    float t = std::fma(c[0], tapF(win, stride, 0), c[1] * tapF(win, stride, 1));
    t = std::fma(c[2], tapF(win, stride, 2), t);
    t = std::fma(c[3], tapF(win, stride, 3), t);
    t = std::fma(c[4], tapF(win, stride, 4), t);
    return roundSaturate<uint16_t>(t * k.r);
  }
};

// Groups of six taps of the one-channel any-length 16u formula.
constexpr int64_t sixTapGroups(int64_t taps) { return taps >= 7 ? (taps - 7) / 6 + 1 : 0; }

template <>
struct Eval<Formula::Groups6_16u> {
  using T = uint16_t;
  static uint16_t at(const Coefficients& k, const uint16_t* win, int64_t stride) {
    const float* c = k.c;
    const int64_t groups = sixTapGroups(k.taps);
    float s = 0.0f;
    for (int64_t g = 0; g < groups; ++g) {
      const int64_t b = 6 * g;
      float t = c[b + 1] * tapF(win, stride, b + 1);
      t = std::fma(c[b], tapF(win, stride, b), t);
      for (int64_t u = b + 2; u < b + 6; ++u) t = std::fma(c[u], tapF(win, stride, u), t);
      s = s + t;
    }
    for (int64_t u = 6 * groups; u < k.taps; ++u) s = std::fma(c[u], tapF(win, stride, u), s);
    return roundSaturate<uint16_t>(s * k.r);
  }
};

template <>
struct Eval<Formula::Chain16u> {
  using T = uint16_t;
  static uint16_t at(const Coefficients& k, const uint16_t* win, int64_t stride) {
    float s = 0.0f;
    for (int64_t t = 0; t < k.taps; ++t) s = std::fma(k.c[t], tapF(win, stride, t), s);
    return roundSaturate<uint16_t>(s * k.r);
  }
};

template <>
struct Eval<Formula::RoundedSum8u16s> {
  using T = uint8_t;
  static int16_t at(const Coefficients& k, const uint8_t* win, int64_t stride) {
    int64_t s = 0;
    for (int64_t t = 0; t < k.taps; ++t) s += int64_t{k.k16s[t]} * win[t * stride];
    return roundSaturate<int16_t>(static_cast<float>(s) * k.r);
  }
};

// The source type of a formula (Eval<F>::T) and the type it stores.
template <Formula F>
using EvalSrc = typename Eval<F>::T;
template <Formula F>
using EvalDst = decltype(Eval<F>::at(std::declval<const Coefficients&>(),
                                     std::declval<const EvalSrc<F>*>(), int64_t{}));

// ---------------------------------------------------------------------------
// Interiors: `count` consecutive output elements, element i from the window
// at src + i with taps `stride` elements apart.
template <Formula F>
void interiorPlain(const Coefficients& k, const EvalSrc<F>* src, EvalDst<F>* dst, int64_t count,
                   int64_t stride) {
  for (int64_t i = 0; i < count; ++i) dst[i] = Eval<F>::at(k, src + i, stride);
}

// The vector interiors (row_border_simd.cpp), callable only when
// oxv::simd::enabled(); same bits as interiorPlain.
void interiorVector_16s(Formula f, const Coefficients& k, const int16_t* src, int16_t* dst,
                        int64_t count, int64_t stride);
void interiorVector_16u(Formula f, const Coefficients& k, const uint16_t* src, uint16_t* dst,
                        int64_t count, int64_t stride);
void interiorVector_8u16s(const Coefficients& k, const uint8_t* src, int16_t* dst, int64_t count,
                          int64_t stride);
void interiorVectorLow_16s(const Coefficients& k, const int16_t* src, int16_t* dst, int64_t count,
                           int64_t stride);

// ---------------------------------------------------------------------------
// Work-buffer layout of the 16-bit row-border kernels: the edge row from the
// first 16-byte boundary of pBuffer, then the f32 coefficient table from the
// next 16-byte boundary after the largest edge row.  Both end below
// pBuffer + 10K + 24 (one channel) or 22K + 12 (three channels), inside the
// reported buffer sizes.
struct RowBorderBuffer {
  uint8_t* edge;
  float* table;
};

inline uint8_t* alignUp16(uint8_t* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return p + ((16 - a % 16) % 16);
}

inline RowBorderBuffer rowBorderBuffer(uint8_t* pBuffer, int64_t kernelSize, int64_t channels,
                                       int64_t elementBytes) {
  uint8_t* edge = alignUp16(pBuffer);
  uint8_t* edgeEnd = edge + EdgeRowPlan::maxPixels(kernelSize) * channels * elementBytes;
  return {edge, reinterpret_cast<float*>(alignUp16(edgeEnd))};
}

// ---------------------------------------------------------------------------
// The row driver: every row through the edge row and the interior.  T is
// the source type, D the output type.
template <typename T, typename D = T>
struct RowPass {
  const T* pSrc;
  int64_t srcStep;       // elements
  D* const* ppDst;
  int64_t width, height, kernelSize, anchor;
  int64_t channels;
  int32_t borderType;
  const T* constPixel;   // `channels` border values
  T* edge;               // edge-row storage in the work buffer
};

// The vector row ends of the 8u16s pass.  The outputs whose windows reach
// past one end of a row (n elements, n < kEndBlock as a rule) go through the
// vector interior with the same bits as their plain formula: a local copy of
// the extended elements of max(n, kEndBlock) consecutive outputs that start
// (left end) or stop (right end) at the row's end, the outputs past the n
// computed again with the interior's bits and dropped.  Taken only where the
// interior itself runs as vectors (no 64-bit sums, at least kEndBlock
// interior elements), so the copied elements that are not border elements
// lie in the row; kEndElements bounds the local copy.  The copy and the call
// cost about as much as a few products per output of the block, so an end
// with fewer than kEndProducts products in all (centred kernels of up to 9
// taps on one channel, up to 5 on three) keeps its plain outputs.
constexpr int64_t kEndBlock = 16;
constexpr int64_t kEndElements = 320;
constexpr int64_t kEndProducts = 3 * kEndBlock;

inline bool vectorEndFits8u16s(const Coefficients& k, int64_t interiorElements, int64_t endElements,
                               int64_t channels) {
  const int64_t n = endElements > kEndBlock ? endElements : kEndBlock;
  return !k.wideGroups && interiorElements >= kEndBlock && endElements * k.taps >= kEndProducts &&
         n + (k.taps - 1) * channels <= kEndElements;
}

// One end of a row: `border` the end's border elements (from the edge row),
// `row` the row's own elements next to them, n the outputs of the end.
// Left end: the border elements first, then the row's; right end: the row's
// first, then the border's.
inline void vectorEnd8u16s(const Coefficients& k, const uint8_t* border, const uint8_t* row,
                           int64_t borderElements, int64_t n, int64_t channels, bool left, int16_t* dst) {
  const int64_t m = n > kEndBlock ? n : kEndBlock;
  const int64_t total = m + (k.taps - 1) * channels;
  const int64_t rowElements = total - borderElements;
  uint8_t ext[kEndElements];
  int16_t out[kEndElements];
  if (left) {
    std::memcpy(ext, border, static_cast<size_t>(borderElements));
    std::memcpy(ext + borderElements, row, static_cast<size_t>(rowElements));
  } else {
    std::memcpy(ext, row - rowElements, static_cast<size_t>(rowElements));
    std::memcpy(ext + rowElements, border, static_cast<size_t>(borderElements));
  }
  interiorVector_8u16s(k, ext, out, m, channels);
  std::memcpy(dst, left ? out : out + (m - n), static_cast<size_t>(n) * sizeof(int16_t));
}

template <Formula F>
void runRows(const RowPass<EvalSrc<F>, EvalDst<F>>& p, const Coefficients& k, bool vector) {
  using T = EvalSrc<F>;
  using D = EvalDst<F>;
  const EdgeRowPlan plan(p.width, p.kernelSize, p.anchor);
  const BorderRule rule(p.width, p.kernelSize, p.anchor, p.borderType);
  const int64_t C = p.channels;
  for (int64_t y = 0; y < p.height; ++y) {
    const T* src = p.pSrc + y * p.srcStep;
    D* dst = p.ppDst[y];
    buildEdgeRow(src, C, plan, rule, p.constPixel, p.edge);
    auto edgeOutputs = [&](int64_t x0, int64_t x1) {
      for (int64_t x = x0; x < x1; ++x) {
        const T* win = p.edge + plan.windowStart(x) * C;
        for (int64_t c = 0; c < C; ++c) dst[x * C + c] = Eval<F>::at(k, win + c, C);
      }
    };
    if (!plan.hasInterior()) {
      edgeOutputs(0, p.width);
      continue;
    }
    const int64_t count = plan.interiorCount() * C;
    D* out = dst + plan.a * C;
    bool leftVector = false, rightVector = false;
    if constexpr (sizeof(T) == 1) {
      leftVector = vector && plan.a > 0 && vectorEndFits8u16s(k, count, plan.a * C, C);
      rightVector = vector && plan.rR > 0 && vectorEndFits8u16s(k, count, plan.rR * C, C);
      // Left border: edge[0, aC); right border: the edge row's last rR pixels.
      if (leftVector) vectorEnd8u16s(k, p.edge, src, plan.a * C, plan.a * C, C, true, dst);
      if (rightVector)
        vectorEnd8u16s(k, p.edge + (plan.a + 2 * (plan.K - 1)) * C, src + p.width * C, plan.rR * C,
                       plan.rR * C, C, false, dst + (p.width - plan.rR) * C);
    }
    if (!leftVector) edgeOutputs(0, plan.a);
    if (vector) {
      if constexpr (sizeof(T) == 1)
        interiorVector_8u16s(k, src, out, count, C);
      else if constexpr (F == Formula::Low16s)
        interiorVectorLow_16s(k, src, out, count, C);
      else if constexpr (sizeof(T) == 2 && std::is_signed_v<T>)
        interiorVector_16s(F, k, src, out, count, C);
      else
        interiorVector_16u(F, k, src, out, count, C);
    } else {
      interiorPlain<F>(k, src, out, count, C);
    }
    if (!rightVector) edgeOutputs(p.width - plan.rR, p.width);
  }
}

}  // namespace oxv::pipeline
