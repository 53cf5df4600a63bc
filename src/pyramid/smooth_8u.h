// Pyramids: the 8u smoothing kernels: the integer templates of smooth_int.h
// over 8u sources and i16 planes (horizontal shift 8, scale exponent 15),
// and the halving (smoothing and decimation in one pass).
#pragma once
#include <cstdint>

#include "pyramid/pyramid_records.h"
#include "pyramid/smooth_int.h"

namespace oxv::pyramid {

using Taps8u = SmoothTaps;

inline Taps8u taps8uOf(const PyramidDownFilterContext* ctx, int32_t k) {
  return Taps8u{static_cast<const int16_t*>(ctx->pHalfTaps), ctx->pHalfTapsF32, k / 2};
}

namespace plain8u {

using plain::fillStrip;
using plain::horizontalAt;
using plain::horizontalRange;
using plain::horizontalRow;
using plain::mirrorOnce;
using plain::verticalRow;

// Element e of the vertical pass (i32 or i16 sum rows).
template <class Row>
inline int16_t verticalAt(Row* const* win, int64_t e, const Taps8u& t, SmoothClass cls, bool groupRule,
                          int32_t n) {
  return plain::verticalAtAs<int16_t>(win, e, t, cls, groupRule, n);
}

// A destination row of DW pixels from every second pixel of a plane row:
// (v + 4) >> 3 clamped to 0 .. 255.
inline void decimateRow(const int16_t* in, uint8_t* out, int64_t DW, int32_t ch) {
  for (int64_t j = 0; j < DW; ++j)
    for (int32_t c = 0; c < ch; ++c) {
      const int32_t v = (in[2 * j * ch + c] + 4) >> 3;
      out[j * ch + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

}  // namespace plain8u

// Row passes of one kernel run: the plain ones, or vector ones bit-identical
// to them (smooth_8u_simd.cpp).
using Smooth8uRowPasses = SmoothRowPasses<uint8_t, int16_t>;

// The vector row passes where the processor runs them, else null.
const Smooth8uRowPasses* smooth8uVectorPasses();
// The passes a kernel runs: the vector ones where available, else the plain.
const Smooth8uRowPasses& smooth8uPasses();

// The decimation of one row (plain8u::decimateRow), vector where the
// processor runs it, else null.
using Decimate8u = void (*)(const int16_t* in, uint8_t* out, int64_t DW, int32_t ch);
const Decimate8u* decimate8uVector();

// The six members (the dispatchers' argument list; srcStep in bytes,
// workRowLen in elements).  Preconditions: k odd, k < w and k < h,
// workRowLen >= c w, the context laid for at least this region.
#define OXV_PYRAMID_SMOOTH_8U_KERNEL(name)                                                     \
  void name(const uint8_t* pSrc, int32_t srcStep, int16_t* pWork,                             \
            PyramidDownFilterContext* pCtx, int32_t workRowLen, ImageSize roiSize,             \
            int32_t kernelSize, int32_t scaleShift, uint32_t borderFlags, int32_t sliceIndex)
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmooth3_8u_C1R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmooth5_8u_C1R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmoothAny_8u_C1R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmooth3_8u_C3R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmooth5_8u_C3R);
OXV_PYRAMID_SMOOTH_8U_KERNEL(pyramidDownSmoothAny_8u_C3R);

// Rate 2 in one pass over the rows, the bytes of the member of this spec's
// size (the any-size member with anyClass) followed by the decimation: the
// vertical pass runs at the even rows only, each into one plane row (the
// work area's first), which is decimated into the destination at once.
// The destination is ceil(w / 2) x ceil(h / 2) and shares no byte with the
// source or its spec.
void pyramidDownHalveRows_8u(const uint8_t* pSrc, int32_t srcStep, ImageSize roi, const PyramidLayerDownSpec* pSpec,
                             uint8_t* pDst, int32_t dstStep, int32_t ch, bool anyClass);

// The three-channel halving kernel of the layer-down table (always runs;
// true).
bool pyramidDownHalve_8u_C3R(const uint8_t* pSrc, int32_t srcStep, ImageSize roi,
                             const PyramidLayerDownSpec* pSpec, int32_t workRowLen, uint8_t* pDst, int32_t dstStep,
                             int32_t scaleShift, int32_t fracBits, int32_t halvingMode);

}  // namespace oxv::pyramid
