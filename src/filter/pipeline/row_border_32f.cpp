// The 32f row-border pass: dispatch by kernel length, the segments of a row
// for each kernel, and the plain row driver.
#include "filter/pipeline/row_border_32f.h"

#include <cmath>
#include <cstdint>

#include "filter/pipeline/pipeline.h"
#include "frame/simd.h"

namespace oxv::pipeline {
namespace rows32f_plain {
#include "filter/pipeline/row_border_32f-inl.h"
}  // namespace rows32f_plain

namespace {

// One channel, three taps: edge outputs start from p_0, interior ones from p_1.
SegmentPlan32 plan3_C1(int64_t w, int64_t a) {
  SegmentPlan32 plan;
  const int64_t K = 3;
  if (w < K) {
    plan.add(0, w, Order32::ProductChain, false);
    return plan;
  }
  plan.add(0, a, Order32::ProductChain, false);
  plan.add(a, a + w - K + 1, Order32::MiddleFirst, true);
  plan.add(w - (K - 1 - a), w, Order32::ProductChain, false);
  return plan;
}

// One channel, five taps: edge outputs a chain from p_0; the interior from
// p_1, except that rows of 43 pixels or more (G = floor((w - 3) / 8) >= 5)
// take the split order over their first 16 floor((G - 1) / 2) outputs.
SegmentPlan32 plan5_C1(int64_t w, int64_t a) {
  SegmentPlan32 plan;
  const int64_t K = 5;
  if (w < K) {
    plan.add(0, w, Order32::ProductChain, false);
    return plan;
  }
  plan.add(0, a, Order32::ProductChain, false);
  const int64_t n = w - K + 1;
  const int64_t G = (w - 3) / 8;
  const int64_t split = w >= 43 ? 16 * ((G - 1) / 2) : 0;
  plan.add(a, a + split, Order32::Split5, true);
  plan.add(a + split, a + n, Order32::MiddleFirst, true);
  plan.add(w - (K - 1 - a), w, Order32::ProductChain, false);
  return plan;
}

// One channel, any other length.  Left outputs: whole groups of eight take
// the block tree, the rest the pair order; right outputs the pair order.
// Interior: rows of 33 pixels or more that are wider than the kernel run
// 16-output steps (groups of five, from 6 taps), then eight outputs (groups
// of six, from 7 taps), then the last 1 .. 8 (groups of three, from 4 taps),
// each a plain chain below its length; other rows the block tree over whole
// groups of eight and the pair order for the rest.
SegmentPlan32 planN_C1(int64_t w, int64_t K, int64_t a) {
  SegmentPlan32 plan;
  const int64_t left = w < a ? w : a;
  plan.add(0, left / 8 * 8, Order32::BlockTree, false);
  plan.add(left / 8 * 8, left, Order32::Pair, false);
  if (w >= K) {
    const int64_t n = w - K + 1;
    if (w >= 33 && w > K) {
      addConvolveRowSegments(plan, a, n, K);
    } else {
      plan.add(a, a + n / 8 * 8, Order32::BlockTree, true);
      plan.add(a + n / 8 * 8, a + n, Order32::Pair, true);
    }
    plan.add(a + n, w, Order32::Pair, false);
  } else {
    plan.add(left, w, Order32::Pair, false);
  }
  return plan;
}

// Three channels: the interior in blocks of 16 outputs while 17 or more
// remain, then one of 8 when 9 or more remain, then single outputs; blocks,
// singles and edges take the orders of their kernel length.
SegmentPlan32 plan_C3(int64_t w, int64_t K, int64_t a) {
  SegmentPlan32 plan;
  Order32 block = Order32::ProductChain, single = Order32::ProductChain, right = Order32::ProductChain;
  if (K == 3) {
    block = Order32::MiddleFirst;
  } else if (K == 5) {
    block = Order32::MiddleFirst;
    single = right = Order32::Quad5;
  } else {
    single = Order32::LaneTree8;
    right = Order32::LaneTree7;
  }
  const int64_t left = w < a ? w : a;
  plan.add(0, left, single, false);
  if (w >= K) {
    const int64_t n = w - K + 1;
    int64_t blocked = n >= 17 ? 16 * ((n - 1) / 16) : 0;
    if (n - blocked >= 9) blocked += 8;
    plan.add(a, a + blocked, block, true);
    plan.add(a + blocked, a + n, single, true);
    plan.add(a + n, w, right, false);
  } else {
    plan.add(left, w, right, false);
  }
  return plan;
}

// The edge row lies at the first 32-byte boundary of the scratch area (where
// the exports hand it over, it is one already).
float* edgeRow(uint8_t* pScratch) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(pScratch);
  return reinterpret_cast<float*>(pScratch + ((32 - v % 32) % 32));
}

StatusCode run32f(Rows32f& rows, KernelPath path) {
  if (path != KernelPath::Plain && simd::enabled())
    rows32fVector(rows);
  else
    rows32fPlain(rows);
  return StatusNoError;
}

Rows32f rows32f(const float* pSrc, int32_t srcStep, float* const* ppDst, ImageSize roiSize,
                const float* pCoefficients, int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                const float* constPixel, int64_t channels, uint8_t* pScratch) {
  return Rows32f{pSrc,          int64_t{srcStep} >> 2, ppDst,      roiSize.width,
                 roiSize.height, kernelSize,           xAnchor,    channels,
                 borderType,    constPixel,            pCoefficients, edgeRow(pScratch),
                 SegmentPlan32{}};
}

}  // namespace

void addConvolveRowSegments(SegmentPlan32& plan, int64_t x0, int64_t n, int64_t K) {
  const int64_t steps = 16 * ((n - 1) / 16);
  const int64_t eight = n - steps > 8 ? 8 : 0;
  plan.add(x0, x0 + steps, K >= 6 ? Order32::Groups5 : Order32::Chain, true);
  plan.add(x0 + steps, x0 + steps + eight, K >= 7 ? Order32::Groups6 : Order32::Chain, true);
  plan.add(x0 + steps + eight, x0 + n, K >= 4 ? Order32::Groups3 : Order32::Chain, true);
}

void rowBorderPipelineConvolveRowN_32f(const float* pSrc, float* pDst, int32_t count,
                                       const float* pCoefficients, int32_t kernelSize) {
  SegmentPlan32 plan;
  addConvolveRowSegments(plan, 0, count, kernelSize);
  const bool vector = simd::enabled();
  for (int s = 0; s < plan.count; ++s) {
    const Segment32& g = plan.seg[s];
    if (vector)
      outputs32fVector(g.order, pCoefficients, kernelSize, pSrc + g.x0, pDst + g.x0, g.x1 - g.x0, 1);
    else
      rows32f_plain::outputsOneByOne(g.order, pCoefficients, kernelSize, pSrc + g.x0, pDst + g.x0, g.x1 - g.x0, 1);
  }
}

void rows32fPlain(const Rows32f& p) {
  rows32f_plain::runRows32f(p, [&](Order32 o, const float* src, float* dst, int64_t count, int64_t stride) {
    rows32f_plain::outputsOneByOne(o, p.table, p.kernelSize, src, dst, count, stride);
  });
}

StatusCode rowBorderPipelineDispatch_32f_C1R(const float* pSrc, int32_t srcStep, float* const* ppDst,
                                             ImageSize roiSize, const float* pCoefficients,
                                             int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                                             float borderValue, uint8_t* pScratch, KernelPath path) {
  const float constPixel[1] = {borderValue};
  Rows32f rows = rows32f(pSrc, srcStep, ppDst, roiSize, pCoefficients, kernelSize, xAnchor, borderType,
                         constPixel, 1, pScratch);
  switch (lengthClass(kernelSize)) {
    case LengthClass::Taps3: rows.plan = plan3_C1(rows.width, xAnchor); break;
    case LengthClass::Taps5: rows.plan = plan5_C1(rows.width, xAnchor); break;
    case LengthClass::Any: rows.plan = planN_C1(rows.width, kernelSize, xAnchor); break;
  }
  return run32f(rows, path);
}

StatusCode rowBorderPipelineDispatch_32f_C3R(const float* pSrc, int32_t srcStep, float* const* ppDst,
                                             ImageSize roiSize, const float* pCoefficients,
                                             int32_t kernelSize, int32_t xAnchor, int32_t borderType,
                                             const float* pBorderValue, uint8_t* pScratch, KernelPath path) {
  Rows32f rows = rows32f(pSrc, srcStep, ppDst, roiSize, pCoefficients, kernelSize, xAnchor, borderType,
                         pBorderValue, 3, pScratch);
  rows.plan = plan_C3(rows.width, kernelSize, xAnchor);
  return run32f(rows, path);
}

}  // namespace oxv::pipeline
