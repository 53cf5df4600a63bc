// Separable filter, floating-point path (16u and 32f images, float
// coefficients): the plain row and column kernels.
//
// A row kernel filters rows of w pixels with n coefficients c[0..n-1]
// (anchor a = (n-1)/2, right reach b = n-1-a): output i, channel ch, is the
// sum over k of c[k] * E[i-a+k][ch], E the row extended by the border rule.
// A column kernel combines the h window rows of the ring, window row j being
// ring row (ringStart + j) mod h, with the column coefficients.
//
// Each kernel fixes the order of its sums per output zone, per kernel length
// and per channel (RowPlan below); the orders themselves are defined in
// separable_orders_float.h.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "border/border_index.h"
#include "filter/separable/separable_orders_float.h"
#include "frame/check.h"
#include "frame/convert.h"
#include "oxvcv.h"

namespace oxv::separable {

// ---- row kernels ------------------------------------------------------------------
// The row kernels of the float path.  They share the border rules and the
// output zones; they differ in the order each zone's sums take.
enum class RowKernel : uint8_t {
  k32fC1Taps3, k32fC1Taps5, k32fC1TapsN,
  k32fC3Taps3, k32fC3Taps5, k32fC3TapsN,
  k32fC4,
  k16uC1Taps3, k16uC1Taps5, k16uC1TapsN,
  k16uC3Taps3, k16uC3Taps5, k16uC3TapsN,
  k16uC4,
};

// Geometry of a row of w pixels under an n-tap kernel.
struct RowGeometry {
  int64_t w, n, a, b;
  int64_t left;      // outputs 0 .. left-1 read the edge scratch
  int64_t interior;  // outputs a .. a+interior-1 read the row in place (w >= n)
  int64_t right;     // the last `right` outputs read the edge scratch
  int64_t blocks;    // blocks of eight interior outputs, from output a on

  RowGeometry(int64_t width, int64_t taps)
      : w(width), n(taps), a((taps - 1) / 2), b(taps - 1 - (taps - 1) / 2) {
    left = std::min(w, a);
    interior = w >= n ? w - n + 1 : 0;
    right = std::min(b, std::max<int64_t>(w - a, 0));
    blocks = w >= n ? (w - n) / 8 : 0;
  }
};

enum class Zone : uint8_t { kLeft, kInterior, kRight };

// A run of consecutive outputs of one zone that share their orders.
// (Left uninitialised until RowPlan::add fills it: a plan is built per row.)
struct RowSegment {
  int64_t first, count;
  Zone zone;
  bool uniform;  // every channel takes order[0]
  Order order[4];
};

struct RowPlan {
  static constexpr int kMaxSegments = 20;
  RowSegment seg[kMaxSegments];
  int count = 0;

  RowPlan() {}  // segments past `count` stay unset

  void add(Zone z, int64_t first, int64_t n, Order o) { addSplit(z, first, n, o, o); }
  // Channel 0 takes o0, the other channels oRest.
  void addSplit(Zone z, int64_t first, int64_t n, Order o0, Order oRest) {
    if (n <= 0) return;
    RowSegment& s = seg[count++];
    s.first = first;
    s.count = n;
    s.zone = z;
    s.uniform = o0 == oRest;
    s.order[0] = o0;
    s.order[1] = s.order[2] = s.order[3] = oRest;
  }
};

// The orders of every output of a row, zone by zone.
inline RowPlan planRow(RowKernel k, const RowGeometry& g) {
  RowPlan p;
  const int64_t w = g.w, n = g.n, a = g.a, B = g.blocks, M = g.interior;
  const int64_t q = M - 8 * B;  // interior outputs after the blocks (1..8), or 0
  const int64_t rightFirst = w - g.right;
  const int64_t afterBlocks = a + 8 * B;
  using O = Order;
  switch (k) {
    case RowKernel::k32fC1Taps3:
    case RowKernel::k16uC1Taps3:
      p.add(Zone::kLeft, 0, g.left, O::kEdge3);
      p.add(Zone::kInterior, a, 8 * B, O::kSecondFirst);  // fma(c2,v2, fma(c0,v0, x1))
      if (k == RowKernel::k32fC1Taps3) {
        p.add(Zone::kInterior, afterBlocks, q, O::kSingle3);
      } else {
        p.add(Zone::kInterior, afterBlocks, q / 4 * 4, O::kProductFirst);
        p.add(Zone::kInterior, afterBlocks + q / 4 * 4, q % 4, O::kEdge3);
      }
      p.add(Zone::kRight, rightFirst, g.right, O::kEdge3);
      break;
    case RowKernel::k32fC1Taps5:
    case RowKernel::k16uC1Taps5:
      if (w == 1) {
        p.add(Zone::kLeft, 0, 1, O::kSingle5);
      } else {
        p.add(Zone::kLeft, 0, g.left, O::kProductFirst);
      }
      p.add(Zone::kInterior, a, 8 * B, O::kBlock5);
      p.add(Zone::kInterior, afterBlocks, q / 2 * 2, O::kProductFirst);
      p.add(Zone::kInterior, afterBlocks + q / 2 * 2, q % 2, O::kSingle5);
      p.add(Zone::kRight, rightFirst, std::min<int64_t>(g.right, 1), O::kSingle5);
      p.add(Zone::kRight, rightFirst + 1, g.right - 1, O::kProductFirst);
      break;
    case RowKernel::k32fC1TapsN: {
      const int64_t grouped = a >= 8 ? g.left / 8 * 8 : 0;
      p.add(Zone::kLeft, 0, grouped, O::kGroupN);
      p.add(Zone::kLeft, grouped, g.left - grouped, O::kSingleN);
      p.add(Zone::kInterior, a, 8 * B, O::kSequential);
      p.add(Zone::kInterior, afterBlocks, q, q == 8 ? O::kGroupN : O::kSingleN);
      p.add(Zone::kRight, rightFirst, g.right, O::kSingleN);
      break;
    }
    case RowKernel::k32fC3Taps3:
    case RowKernel::k32fC3Taps5:
      p.add(Zone::kLeft, 0, g.left, O::kProductFirst);
      p.add(Zone::kInterior, a, 8 * B, O::kSecondFirst);
      p.addSplit(Zone::kInterior, afterBlocks, q, O::kSecondFirst, O::kProductFirst);
      p.add(Zone::kRight, rightFirst, g.right, O::kProductFirst);
      break;
    case RowKernel::k32fC3TapsN: {
      const O single = n < 16 ? O::kSequential : O::kLane16;
      p.add(Zone::kLeft, 0, g.left, single);
      p.add(Zone::kInterior, a, 8 * B, O::kProductFirst);
      p.add(Zone::kInterior, afterBlocks, q, single);
      p.add(Zone::kRight, rightFirst, g.right, single);
      break;
    }
    case RowKernel::k32fC4:
      p.add(Zone::kLeft, 0, g.left, O::kLane16Tail4);
      p.add(Zone::kInterior, a, M, n < 8 ? O::kSequential : O::kLane8);
      p.add(Zone::kRight, rightFirst, g.right, O::kLane16Tail4);
      break;
    case RowKernel::k16uC1TapsN: {
      const O single = n < 16 ? O::kSequential : O::kLane16;
      p.add(Zone::kLeft, 0, g.left, single);
      p.add(Zone::kInterior, a, 8 * B, O::kSequential);
      p.add(Zone::kInterior, afterBlocks, q, single);
      p.add(Zone::kRight, rightFirst, g.right, single);
      break;
    }
    case RowKernel::k16uC4: {
      const O all = n < 8 ? O::kSequential : O::kOctet16;
      p.add(Zone::kLeft, 0, g.left, all);
      p.add(Zone::kInterior, a, M, all);
      p.add(Zone::kRight, rightFirst, g.right, all);
      break;
    }
    case RowKernel::k16uC3Taps3:
    case RowKernel::k16uC3Taps5: {
      const bool taps3 = k == RowKernel::k16uC3Taps3;
      // Left edge: output 0 swapped in channel 0; the 5-tap kernel's output 1 chained.
      p.addSplit(Zone::kLeft, 0, std::min<int64_t>(g.left, 1), O::kSecondFirst,
                 O::kProductFirst);
      p.add(Zone::kLeft, 1, g.left - 1, O::kProductFirst);
      // Groups of eight (and the 3-tap kernel's group of four): chained.
      const int64_t grouped = 8 * B + (taps3 && q >= 5 ? 4 : 0);
      p.add(Zone::kInterior, a, grouped, O::kProductFirst);
      // The rest one at a time, in pairs: swapped, chained, ...; an odd last one swapped.
      for (int64_t i = a + grouped, s = 0; i < a + M; ++i, ++s) {
        if (s % 2 == 0)
          p.addSplit(Zone::kInterior, i, 1, O::kSecondFirst, O::kProductFirst);
        else
          p.add(Zone::kInterior, i, 1, O::kProductFirst);
      }
      p.addSplit(Zone::kRight, rightFirst, g.right, O::kSecondFirst, O::kProductFirst);
      break;
    }
    case RowKernel::k16uC3TapsN:
      p.add(Zone::kLeft, 0, g.left, O::kQuad4);
      p.add(Zone::kInterior, a, 8 * B, O::kProductFirst);
      p.add(Zone::kInterior, afterBlocks, q, O::kQuad4);
      p.add(Zone::kRight, rightFirst, g.right, O::kQuad4);
      break;
  }
  return p;
}

// Where an extended-row position x outside 0..w-1 takes its value: a pixel
// position of the row in memory (possibly beside the region), or the border
// value.  Only the kind and the left/right in-memory flags matter here.
struct EdgeSource {
  bool constant;
  int64_t pos;
};

inline EdgeSource edgeSource(int64_t x, int64_t w, int64_t a, uint32_t borderType) {
  const bool memLeft = (borderType & BorderInMemLeft) != 0;
  const bool memRight = (borderType & BorderInMemRight) != 0;
  const int32_t kind = border::kind(static_cast<int32_t>(borderType));
  if (x < 0) {
    if (memLeft) return {false, x};
    if (kind == BorderConst) return {true, 0};
    if (kind == BorderMirror) {
      // Reflected into the right side's memory when that side is there.
      if (memRight) return {false, -x};
      return {false, mirrorIndex(x, w)};
    }
    return {false, 0};
  }
  if (memRight) return {false, x};
  if (kind == BorderConst) return {true, 0};
  if (kind == BorderMirror) {
    // Reflected into the left side's memory, never deeper than its a pixels
    // (a one-pixel row with an even kernel would reach one further).
    if (memLeft) return {false, std::max(2 * (w - 1) - x, -a)};
    return {false, mirrorIndex(x, w)};
  }
  return {false, w - 1};
}

// Assembles in `scratch` the pixels the edge outputs read: the left border
// (a pixels), the first min(n-1, w) pixels, the last n-1 pixels (w >= n),
// the right border (b pixels).  When w < n this is the whole extended row.
template <class T, int C>
void buildEdgeScratch(const T* row, const RowGeometry& g, uint32_t borderType,
                      const T* borderValue, T* scratch) {
  T* out = scratch;
  auto put = [&](int64_t x) {
    const T* src;
    if (x >= 0 && x < g.w) {
      src = row + x * C;
    } else {
      const EdgeSource e = edgeSource(x, g.w, g.a, borderType);
      src = e.constant ? borderValue : row + e.pos * C;
    }
    for (int ch = 0; ch < C; ++ch) out[ch] = src[ch];
    out += C;
  };
  // Pixels of the row itself are copied as runs.
  auto copyRun = [&](int64_t from, int64_t count) {
    std::memcpy(static_cast<void*>(out), static_cast<const void*>(row + from * C),
                static_cast<size_t>(count * C) * sizeof(T));
    out += count * C;
  };
  for (int64_t x = -g.a; x < 0; ++x) put(x);
  const int64_t first = std::min(g.n - 1, g.w);
  copyRun(0, first);
  if (g.w >= g.n && g.n >= 2) copyRun(g.w - g.n + 1, g.n - 1);
  for (int64_t x = g.w; x < g.w + g.b; ++x) put(x);
}

// Computes `count` consecutive ring elements in one order: element e reads
// its window values at src[e + stride * k].  `ahead`, when not null, is the
// same place in a row read later: a vector form requests its lines as it
// goes (never reading them).  The plain form, and the type of its vector
// twin.
template <class T>
using RowRangeFn = void (*)(const T* src, float* out, int64_t count, int64_t stride,
                            const float* coef, int32_t n, Order order, const T* ahead);

template <class T>
void plainRowRange(const T* src, float* out, int64_t count, int64_t stride, const float* coef,
                   int32_t n, Order order, const T* /*ahead*/) {
  for (int64_t e = 0; e < count; ++e)
    storeFloat(out + e, evalOrder(order, StrideTaps<T>{src + e, stride}, Coef{coef}, n));
}

// The scratch area as the kernels use it: 64-byte aligned within the
// caller's scratch (the buffer size leaves 256 bytes per tap for it).
template <class T>
T* alignedScratch(void* pEdgeScratch) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(pEdgeScratch);
  return reinterpret_cast<T*>((p + 63) & ~uintptr_t(63));
}

// Uniform runs of a kernel of at most kShortRunTaps taps and at most
// kShortRunElements elements are computed in place by evalOrder, the others
// by the range function: the same values either way.  (Longer kernels chain
// more fused steps, which the plain code takes one library call each.)
inline constexpr int64_t kShortRunTaps = 3;
inline constexpr int64_t kShortRunElements = 16;

// Filters `rows` consecutive source rows of g.w pixels into the ring rows
// ppRingRows[0..], with the geometry g and the plan of that width
// (a driver builds them once for all its rows).  While each row is filtered
// the lines of the next one are requested: the next row of the call, or
// after the last, pAhead (the row read next, or null).
template <class T, int C>
void filterPlannedRows(const RowGeometry& g, const RowPlan& plan, const T* pSrc, int64_t srcStep,
                       float** ppRingRows, int64_t rows, const float* pRowKernel,
                       int32_t kernelWidth, uint32_t borderType, const T* borderValue,
                       void* pEdgeScratch, RowRangeFn<T> range, const T* pAhead = nullptr) {
  T* scratch = alignedScratch<T>(pEdgeScratch);
  const Coef c{pRowKernel};
  for (int64_t r = 0; r < rows; ++r) {
    const T* row = rowAt(pSrc, srcStep, r);
    const T* next = r + 1 < rows ? rowAt(pSrc, srcStep, r + 1) : pAhead;
    float* out = ringRowAt(ppRingRows, r);
    if (g.n > 1) buildEdgeScratch<T, C>(row, g, borderType, borderValue, scratch);
    for (int s = 0; s < plan.count; ++s) {
      const RowSegment& seg = plan.seg[s];
      // Window of output i: consecutive outputs of a zone have consecutive windows.
      auto window = [&](int64_t i) {
        if (seg.zone == Zone::kInterior) return row + (i - g.a) * C;
        if (seg.zone == Zone::kRight && g.w >= g.n)
          return static_cast<const T*>(scratch + (g.a + g.n - 1 + (i - (g.w - g.b))) * C);
        return static_cast<const T*>(scratch + i * C);
      };
      // A short run of a short kernel (the row ends, the outputs after the
      // blocks) costs less in place than through a range call.
      if (seg.uniform && (g.n > kShortRunTaps || seg.count * C > kShortRunElements)) {
        // The interior's windows lie in the row: the next row's lines at the
        // same place are requested.
        const T* ahead = seg.zone == Zone::kInterior && next != nullptr
                             ? next + (window(seg.first) - row)
                             : nullptr;
        range(window(seg.first), out + seg.first * C, seg.count * C, C, pRowKernel, kernelWidth,
              seg.order[0], ahead);
        continue;
      }
      for (int64_t i = seg.first; i < seg.first + seg.count; ++i) {
        const T* win = window(i);
        for (int ch = 0; ch < C; ++ch)
          storeFloat(out + i * C + ch,
                     evalOrder(seg.order[ch], StrideTaps<T>{win + ch, C}, c, g.n));
      }
    }
  }
}

// Filters `rows` consecutive source rows into the ring rows ppRingRows[0..].
template <class T, int C>
void filterRows(RowKernel kernel, const T* pSrc, int64_t srcStep, float** ppRingRows,
                const ImageSizeL* pSize, const float* pRowKernel, int32_t kernelWidth,
                uint32_t borderType, const T* borderValue, void* pEdgeScratch,
                RowRangeFn<T> range) {
  const ImageSizeL size = *pSize;
  if (size.height < 1 || size.width < 1) return;
  const RowGeometry g(size.width, kernelWidth);
  // Built once per call (all `rows` rows share it): a short switch over the
  // kernel, a few segments, cheap beside one row of outputs.
  const RowPlan plan = planRow(kernel, g);
  filterPlannedRows<T, C>(g, plan, pSrc, srcStep, ppRingRows, size.height, pRowKernel,
                          kernelWidth, borderType, borderValue, pEdgeScratch, range);
}

// ---- column kernels -------------------------------------------------------------------
enum class ColumnKernel : uint8_t { kTaps3, kTaps5, kTapsN };

// Elements [begin, end) of a destination row in one order (the order's
// value for each element, then for 16u the clamp and rounding).
template <class Out>
using ColumnRangeFn = void (*)(float* const* ring, int32_t ringStart, int64_t h, Out* dst,
                               int64_t begin, int64_t end, const float* coef, Order order);

// A float sum as a 16u element: clamped in float to 0 .. 65535 (NaN gives
// 0), then rounded under the current rounding mode.
inline uint16_t columnTo16u(float s) { return roundSaturate<uint16_t>(s); }

template <class Out>
void plainColumnRange(float* const* ring, int32_t ringStart, int64_t h, Out* dst, int64_t begin,
                      int64_t end, const float* coef, Order order) {
  for (int64_t x = begin; x < end; ++x) {
    const float s = evalOrder(order, ColumnTaps{ring, ringStart, h, x}, Coef{coef}, h, ringStart);
    if constexpr (std::is_same_v<Out, float>)
      dst[x] = s;
    else
      dst[x] = columnTo16u(s);
  }
}

inline int64_t columnTaps(ColumnKernel k, int64_t sizeHeight) {
  return k == ColumnKernel::kTaps3 ? 3 : k == ColumnKernel::kTaps5 ? 5 : sizeHeight;
}

// 32f: blocks of 16 elements in the block order, the rest in the order the
// kernel gives its elements after the blocks.
inline void filterColumn32f(ColumnKernel kernel, float* const* ring, float* dst,
                            const ImageSizeL* pSize, const float* coef, int32_t ringStart,
                            ColumnRangeFn<float> range) {
  const int64_t width = pSize->width;
  if (width < 1) return;
  const int64_t h = columnTaps(kernel, pSize->height);
  const int64_t blockEnd = width / 16 * 16;
  range(ring, ringStart, h, dst, 0, blockEnd,
        coef, kernel == ColumnKernel::kTapsN ? Order::kProductFirst : Order::kSecondFirst);
  Order rest = Order::kColumnRemN;
  if (kernel == ColumnKernel::kTaps3)
    rest = ringStart == 0 ? Order::kColumnRem3 : Order::kSequential;
  else if (kernel == ColumnKernel::kTaps5)
    rest = ringStart == 0 ? Order::kColumnRem5
                          : ringStart == 1 ? Order::kSingle5 : Order::kSequential;
  plainColumnRange<float>(ring, ringStart, h, dst, blockEnd, width, coef, rest);
}

// 16u: every element in tap order from the rounded product of the top row.
inline void filterColumn16u(ColumnKernel kernel, float* const* ring, uint16_t* dst,
                            const ImageSizeL* pSize, const float* coef, int32_t ringStart,
                            ColumnRangeFn<uint16_t> range) {
  const int64_t width = pSize->width;
  if (width < 1) return;
  range(ring, ringStart, columnTaps(kernel, pSize->height), dst, 0, width, coef,
        Order::kProductFirst);
}

// ---- vector twins (rows: separable_kernels_float_simd.cpp, columns: separable_columns_float_simd.cpp)
// Same bits as the plain ranges; call only when oxv::simd::enabled().
void vectorRowRange32f(const float* src, float* out, int64_t count, int64_t stride,
                       const float* coef, int32_t n, Order order, const float* ahead);
void vectorRowRange16u(const uint16_t* src, float* out, int64_t count, int64_t stride,
                       const float* coef, int32_t n, Order order, const uint16_t* ahead);
// The vector row ranges of the target the dispatch has chosen (same bits
// as the twins above; call only when oxv::simd::enabled()).
RowRangeFn<float> chosenRowRange32f();
RowRangeFn<uint16_t> chosenRowRange16u();
void vectorColumnRange32f(float* const* ring, int32_t ringStart, int64_t h, float* dst,
                          int64_t begin, int64_t end, const float* coef, Order order);
void vectorColumnRange16u(float* const* ring, int32_t ringStart, int64_t h, uint16_t* dst,
                          int64_t begin, int64_t end, const float* coef, Order order);
// vectorColumnRange32f's values, the aligned vectors stored past the cache
// (destinations much larger than it), ordered before it returns.
void vectorColumnRange32fToMemory(float* const* ring, int32_t ringStart, int64_t h, float* dst,
                                  int64_t begin, int64_t end, const float* coef, Order order);

}  // namespace oxv::separable
