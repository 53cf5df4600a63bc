// 8u flat morphology kernels: the plain reference kernels, the named kernels
// that choose between them and the vector kernels, and the arbitrary-mask
// dispatchers.
#include "morphology/morph_kernels_8u.h"

#include <algorithm>

namespace oxv::morph {
namespace plain {
namespace {

template <MorphOp Op>
constexpr uint8_t kIdentity = Op == MorphOpDilate ? 0 : 255;

template <MorphOp Op>
inline uint8_t combine(uint8_t a, uint8_t b) {
  if constexpr (Op == MorphOpDilate) return a > b ? a : b;
  else return a < b ? a : b;
}

}  // namespace

template <MorphOp Op>
void rowKernel(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
               int32_t channels) {
  for (int64_t i = 0; i < rowBytes; ++i) {
    uint8_t v = kIdentity<Op>;
    for (int64_t k = 0; k < maskW; ++k) v = combine<Op>(v, src[i + k * channels]);
    dst[i] = v;
  }
}

template <MorphOp Op>
void columnKernel(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst, int64_t rowBytes,
                  int64_t maskH) {
  const int64_t p = static_cast<int64_t>(pitch);
  for (int64_t i = 0; i < rowBytes; ++i) {
    uint8_t v = kIdentity<Op>;
    for (int64_t k = 0; k < maskH; ++k) v = combine<Op>(v, ringBase[k * p + i]);
    dst[i] = v;
  }
}

template <MorphOp Op>
void kernel3x3(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
               int64_t rowBytes, int64_t height, int32_t channels) {
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* s = src + y * srcStep;
    uint8_t* d = dst + y * dstStep;
    for (int64_t x = 0; x < rowBytes; ++x) {
      uint8_t v = s[x];
      for (int64_t r = 0; r < 3; ++r)
        for (int64_t c = 0; c < 3; ++c) v = combine<Op>(v, s[r * srcStep + x + c * channels]);
      d[x] = v;
    }
  }
}

template <MorphOp Op>
void maskGeneric(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                 int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                 const uint8_t* mask, int32_t channels) {
  if (rows < 1 || rowBytes < 1) return;
  const uint8_t* lists = maskColumnLists(mask, maskW, maskH);
  for (int64_t y = 0; y < rows; ++y) {
    uint8_t* d = dst + y * dstStep;
    std::fill(d, d + rowBytes, kIdentity<Op>);
    for (int64_t r = 0; r < maskH; ++r) {
      const int64_t block = r * (maskW + 1);
      const int64_t n = loadU16(lists, block);
      const uint8_t* s = src + (y + r) * srcStep;
      for (int64_t j = 0; j < n; ++j) {
        const uint8_t* t = s + int64_t{loadU16(lists, block + 1 + j)} * channels;
        for (int64_t x = 0; x < rowBytes; ++x) d[x] = combine<Op>(d[x], t[x]);
      }
    }
  }
}

#define OXV_MORPH_PLAIN_INSTANCES(Op)                                                          \
  template void rowKernel<Op>(const uint8_t*, uint8_t*, int64_t, int64_t, int32_t);           \
  template void columnKernel<Op>(const uint8_t*, uint64_t, uint8_t*, int64_t, int64_t);       \
  template void kernel3x3<Op>(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t,   \
                              int32_t);                                                       \
  template void maskGeneric<Op>(const uint8_t*, int64_t, uint8_t*, int64_t, int64_t, int64_t, \
                                int64_t, int64_t, const uint8_t*, int32_t);
OXV_MORPH_PLAIN_INSTANCES(MorphOpDilate)
OXV_MORPH_PLAIN_INSTANCES(MorphOpErode)
#undef OXV_MORPH_PLAIN_INSTANCES

}  // namespace plain

namespace {

template <MorphOp Op>
void rowKernelChoice(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                     int32_t channels) {
  if (rowBytes < 1) return;
  if (maskW >= 1 && simd::enabled()) return vec::rowKernel(Op, src, dst, rowBytes, maskW, channels);
  plain::rowKernel<Op>(src, dst, rowBytes, maskW, channels);
}

template <MorphOp Op>
void columnKernelChoice(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst, int64_t rowBytes,
                        int64_t maskH) {
  if (rowBytes < 1) return;
  if (maskH >= 1 && simd::enabled()) return vec::columnKernel(Op, ringBase, pitch, dst, rowBytes, maskH);
  plain::columnKernel<Op>(ringBase, pitch, dst, rowBytes, maskH);
}

template <MorphOp Op>
void kernel3x3Choice(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                     int64_t rowBytes, int64_t height, int32_t channels) {
  if (rowBytes < 1 || height < 1) return;
  if (simd::enabled()) return vec::kernel3x3(Op, src, srcStep, dst, dstStep, rowBytes, height, channels);
  plain::kernel3x3<Op>(src, srcStep, dst, dstStep, rowBytes, height, channels);
}

template <MorphOp Op>
void maskGenericChoice(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                       int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                       const uint8_t* mask, int32_t channels) {
  if (rowBytes < 1 || rows < 1) return;
  if (simd::enabled())
    return vec::maskGeneric(Op, src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask,
                            channels);
  plain::maskGeneric<Op>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
}

// The plain passes as a kernel set of the plain scheme.
template <MorphOp Op>
struct PlainPasses {
  static void rowPass(const uint8_t* src, uint8_t* ring, int64_t rowLen, int64_t mW, int64_t ch) {
    plain::rowKernel<Op>(src, ring, rowLen, mW, static_cast<int32_t>(ch));
  }
  static void columnPass(const uint8_t* ring, uint64_t pitch, uint8_t* dst, int64_t rowLen, int64_t mH) {
    plain::columnKernel<Op>(ring, pitch, dst, rowLen, mH);
  }
};

template <MorphOp Op>
void ringWalkChoice(const uint8_t* top, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                    int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH, int32_t channels,
                    uint8_t* ring, int64_t pitch) {
  if (rowBytes < 1 || rows < 1) return;
  if (simd::enabled())
    return vec::ringWalk(Op, top, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, channels,
                         ring, pitch);
  morphSeparableScheme<uint8_t, PlainPasses<Op>>(top, srcStep, dst, dstStep, rowBytes, rows, maskW,
                                                 maskH, channels, ring, pitch);
}

template <MorphOp Op>
void maskDispatch(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                  int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                  const uint8_t* mask, uint32_t flags, int32_t channels) {
  constexpr bool kDilate = Op == MorphOpDilate;
  if ((flags & MorphMaskPattern) != 0)
    return (kDilate ? dilateMaskPattern_8u : erodeMaskPattern_8u)(
        src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, flags, channels);
  if ((flags & MorphMaskStartPair) != 0)
    return (kDilate ? dilateMaskRowColumn_8u : erodeMaskRowColumn_8u)(
        src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
  if ((flags & MorphMaskRowRuns) != 0)
    return (kDilate ? dilateMaskRowRuns_8u : erodeMaskRowRuns_8u)(
        src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask, channels);
  (kDilate ? dilateMaskGeneric_8u : erodeMaskGeneric_8u)(src, srcStep, dst, dstStep, rowBytes,
                                                         rows, maskW, maskH, mask, channels);
}

}  // namespace

// ---- named kernels ------------------------------------------------------------------------
void dilateRowKernel_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                        int32_t channels) {
  rowKernelChoice<MorphOpDilate>(src, dst, rowBytes, maskW, channels);
}
void erodeRowKernel_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                       int32_t channels) {
  rowKernelChoice<MorphOpErode>(src, dst, rowBytes, maskW, channels);
}
void dilateRowPass_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                      int64_t channels) {
  dilateRowKernel_8u(src, dst, rowBytes, maskW, static_cast<int32_t>(channels));
}
void erodeRowPass_8u(const uint8_t* src, uint8_t* dst, int64_t rowBytes, int64_t maskW,
                     int64_t channels) {
  erodeRowKernel_8u(src, dst, rowBytes, maskW, static_cast<int32_t>(channels));
}

void dilateColumnKernel_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                           int64_t rowBytes, int64_t maskH) {
  columnKernelChoice<MorphOpDilate>(ringBase, pitch, dst, rowBytes, maskH);
}
void erodeColumnKernel_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                          int64_t rowBytes, int64_t maskH) {
  columnKernelChoice<MorphOpErode>(ringBase, pitch, dst, rowBytes, maskH);
}
void dilateColumnPass_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                         int64_t rowBytes, int64_t maskH) {
  dilateColumnKernel_8u(ringBase, pitch, dst, rowBytes, maskH);
}
void erodeColumnPass_8u(const uint8_t* ringBase, uint64_t pitch, uint8_t* dst,
                        int64_t rowBytes, int64_t maskH) {
  erodeColumnKernel_8u(ringBase, pitch, dst, rowBytes, maskH);
}

void dilateRingWalk_8u(const uint8_t* pTopLeft, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                       int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                       int32_t channels, uint8_t* ring, int64_t pitch) {
  ringWalkChoice<MorphOpDilate>(pTopLeft, srcStep, pDst, dstStep, rowBytes, rows, maskW, maskH,
                                channels, ring, pitch);
}
void erodeRingWalk_8u(const uint8_t* pTopLeft, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                      int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                      int32_t channels, uint8_t* ring, int64_t pitch) {
  ringWalkChoice<MorphOpErode>(pTopLeft, srcStep, pDst, dstStep, rowBytes, rows, maskW, maskH,
                               channels, ring, pitch);
}

#define OXV_MORPH_3X3_DEF(op, Op, cn, ch)                                                   \
  void op##3x3_8u_##cn##R(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, \
                          int64_t rowBytes, int64_t height) {                               \
    kernel3x3Choice<Op>(src, srcStep, dst, dstStep, rowBytes, height, ch);                  \
  }
OXV_MORPH_3X3_DEF(dilate, MorphOpDilate, C1, 1)
OXV_MORPH_3X3_DEF(dilate, MorphOpDilate, C3, 3)
OXV_MORPH_3X3_DEF(dilate, MorphOpDilate, C4, 4)
OXV_MORPH_3X3_DEF(erode, MorphOpErode, C1, 1)
OXV_MORPH_3X3_DEF(erode, MorphOpErode, C3, 3)
OXV_MORPH_3X3_DEF(erode, MorphOpErode, C4, 4)
#undef OXV_MORPH_3X3_DEF

void dilateMaskGeneric_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                          int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                          const uint8_t* mask, int32_t channels) {
  maskGenericChoice<MorphOpDilate>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH,
                                   mask, channels);
}
void erodeMaskGeneric_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                         int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                         const uint8_t* mask, int32_t channels) {
  maskGenericChoice<MorphOpErode>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH,
                                  mask, channels);
}

void dilateMask_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                   int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                   const uint8_t* mask, uint32_t flags, int32_t channels) {
  maskDispatch<MorphOpDilate>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask,
                              flags, channels);
}
void erodeMask_8u(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
                  int64_t rowBytes, int64_t rows, int64_t maskW, int64_t maskH,
                  const uint8_t* mask, uint32_t flags, int32_t channels) {
  maskDispatch<MorphOpErode>(src, srcStep, dst, dstStep, rowBytes, rows, maskW, maskH, mask,
                             flags, channels);
}

}  // namespace oxv::morph
