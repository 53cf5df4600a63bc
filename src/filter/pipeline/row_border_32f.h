// The 32f row-border pass: the summation orders its outputs take, the
// segments of a row (which order each output takes, and whether its window
// comes from the edge row or straight from the source row), and the row
// driver's arguments.
//
// The order in which an output's products are formed and added is part of
// its value, and it depends on the output's segment: edge outputs, vector
// blocks of the interior and single interior outputs take different orders.
// Every output takes its segment's order by formula, whatever vector width
// runs it; the segments are fixed per call by (width, kernelSize, anchor).
#pragma once
#include <cstdint>

#include "filter/pipeline/row_border.h"

namespace oxv::pipeline {

// p_k = c_k x_k rounded once; fma(c, x, t) rounded once; K = kernelSize.
enum class Order32 : uint8_t {
  ProductChain,  // t = p_0; t = fma(c_k, x_k, t) for k = 1 .. K-1
  MiddleFirst,   // t = p_1; t = fma(c_0, x_0, t); then fma for k = 2 .. K-1
  Split5,        // q = fma(c_4, x_4, fma(c_0, x_0, p_1)); (fma(c_2, x_2, p_3)) + q
  Quad5,         // fma(c_4, x_4, (p_0 + p_2) + (p_1 + p_3))
  Chain,         // t = +0; t = fma(c_k, x_k, t) for k = 0 .. K-1
  Pair,          // even and odd taps in two chains from +0, added; the odd last tap fused on
  BlockTree,     // eight lane chains over whole groups of eight, a fixed tree, then a chain
  Groups5,       // groups of five taps folded into the sum, then a chain
  Groups6,       // groups of six taps, then a chain
  Groups3,       // groups of three taps, then a chain
  LaneTree8,     // sixteen lane chains, a tree; the rest as a tree when 8 or more, else a chain
  LaneTree7,     // the same with threshold 7
};

// A run of outputs [x0, x1) of one order, from the edge row or the source.
struct Segment32 {
  int64_t x0 = 0, x1 = 0;
  Order32 order = Order32::Chain;
  bool fromSource = false;
};

struct SegmentPlan32 {
  static constexpr int kMax = 8;
  Segment32 seg[kMax];
  int count = 0;
  void add(int64_t x0, int64_t x1, Order32 order, bool fromSource) {
    if (x1 > x0) seg[count++] = Segment32{x0, x1, order, fromSource};
  }
};

// One checked call of the 32f pass.
struct Rows32f {
  const float* pSrc;
  int64_t srcStep;  // elements
  float* const* ppDst;
  int64_t width, height, kernelSize, anchor, channels;
  int32_t borderType;
  const float* constPixel;  // `channels` border values
  const float* table;       // coefficient k at table[8k]
  float* edge;              // edge-row storage in the work buffer
  SegmentPlan32 plan;
};

// The row driver, plain and vector (row_border_32f_simd.cpp, callable only
// when oxv::simd::enabled()); the same bits.
void rows32fPlain(const Rows32f& p);
void rows32fVector(const Rows32f& p);
// One run of `count` output elements of order o, element i from the window
// at src + i with taps `stride` floats apart (coefficient k at table[8k]).
void outputs32fVector(Order32 o, const float* table, int64_t taps, const float* src, float* dst,
                      int64_t count, int64_t stride);

// The orders of a run of n interior outputs convolved straight from a row
// (one channel, any length, rows of 33 pixels or more wider than the
// kernel), outputs x0 .. x0 + n - 1.
void addConvolveRowSegments(SegmentPlan32& plan, int64_t x0, int64_t n, int64_t kernelSize);

// pDst[i] = sum over k of c_k pSrc[i + k], i < count, in the orders of
// addConvolveRowSegments; reads pSrc[0 .. count + kernelSize - 2] and the
// coefficient table (coefficient k at pCoefficients[8k]).
void rowBorderPipelineConvolveRowN_32f(const float* pSrc, float* pDst, int32_t count,
                                       const float* pCoefficients, int32_t kernelSize);

}  // namespace oxv::pipeline
