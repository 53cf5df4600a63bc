// Flat morphology kernels of every element type (8u, 16s, 16u, 32f): the
// comparison step, the start values, the plain kernels of each role (the
// reference and the fallback), and the chosen kernels, which run the vector
// kernel where the processor has one and the plain kernel otherwise; both
// give the same bits.
//
// The step.  Dilation combines with the maximum step, erosion with the
// minimum step, always with a fixed operand order:
//   max step (a, b) = a when a > b, else b;  min step (a, b) = a when a < b, else b
// so a NaN operand or equal operands (+0 and -0 included) yield b: exactly
// the packed max/min instructions with a as the first source.  For the
// integer types the steps are the exact maximum and minimum, which no order
// of combining can change; for 32f the order is part of the result:
//   fold from s over x0 .. x(n-1): acc = s, then acc = step(acc, xk), k = 0 ..
//   fold without start: acc = x0, then the steps over x1 .. x(n-1)
// Start value: the type's lowest value for dilation, its largest for erosion
// (32f: -FLT_MAX and +FLT_MAX, finite); it is also what a reduction over no
// element yields.
//
// The orders, which every kernel gives for every element whatever its
// position, row address, row width or the piece it belongs to:
//   row and column passes  count 3: fold without start; other counts: fold
//                          from the start value; count < 1: the start value
//   column pass            the ring rows in window order: from the slot of
//                          the window's top row on, wrapping (first slot)
//   3x3                    v[x] = step(step(s0[x], s1[x]), s2[x]) over the
//                          three source rows, then
//                          dst[j] = step(v[j + 2d], step(v[j + d], v[j]))
//   arbitrary mask         fold from the start value over the taps in list
//                          order: mask rows from the top, within a row the
//                          listed columns (read as unsigned 16-bit values)
//
// Memory touched, exactly (counts and steps in elements):
//   row pass     reads src [0, len + (count - 1) stride), writes dst [0, len)
//   column pass  reads ring rows k < count, [0, len) of each; writes dst [0, len)
//   3x3          reads source rows 0 .. height + 1, [0, len + 2d) of each;
//                writes destination rows 0 .. height - 1, [0, len)
//   mask         reads src[(y + r) srcStep + x + c ch] for the listed (r, c),
//                y < rows, x < len, and only the mask's column lists; writes
//                rows x len elements
// A length or row count of 0 or below touches nothing; a tap count of 0 or
// below, or lists that select nothing, write the start value and read
// nothing.  Nothing is checked or reported.
#pragma once
#include <cstdint>
#include <limits>

#include <type_traits>

#include "frame/simd.h"
#include "morphology/morph_body.h"
#include "morphology/morph_element.h"
#include "morphology/morph_shapes.h"

namespace oxv::morph {

template <typename T, MorphOp Op>
inline constexpr T kMorphStart =
    Op == MorphOpDilate ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();

template <MorphOp Op, typename T>
inline T morphStep(T a, T b) {
  if constexpr (Op == MorphOpDilate) return a > b ? a : b;
  else return a < b ? a : b;
}

// ---- plain kernels: the reference and the fallback ------------------------------------
namespace plain {

// The fold of a pass over `count` taps, tap(k) for k < count.
template <typename T, MorphOp Op, class Tap>
inline T passFold(int64_t count, const Tap& tap) {
  if (count == 3) return morphStep<Op>(morphStep<Op>(tap(0), tap(1)), tap(2));
  T v = kMorphStart<T, Op>;
  for (int64_t k = 0; k < count; ++k) v = morphStep<Op>(v, tap(k));
  return v;
}

// dst[i] = the fold over src[i + k stride], k < count, for i < len.
template <typename T, MorphOp Op>
void rowKernel(const T* src, T* dst, int64_t len, int64_t count, int64_t stride) {
  for (int64_t i = 0; i < len; ++i)
    dst[i] = passFold<T, Op>(count, [&](int64_t k) { return src[i + k * stride]; });
}

// dst[i] = the fold over the ring rows first, first + 1, .., count - 1, 0,
// .., first - 1 (0 <= first < count; first 0: the slot order).
template <typename T, MorphOp Op>
void columnKernel(const T* ring, uint64_t pitch, T* dst, int64_t len, int64_t count,
                  int64_t first) {
  const int64_t p = static_cast<int64_t>(pitch);
  for (int64_t i = 0; i < len; ++i)
    dst[i] = passFold<T, Op>(count, [&](int64_t k) {
      const int64_t slot = first + k < count ? first + k : first + k - count;
      return ring[slot * p + i];
    });
}

// Full 3x3; d the distance between horizontal neighbours (the channel count).
template <typename T, MorphOp Op>
void kernel3x3(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,
               int64_t height, int64_t d) {
  for (int64_t y = 0; y < height; ++y) {
    const T* s = src + y * srcStep;
    T* o = dst + y * dstStep;
    auto v = [&](int64_t x) {
      return morphStep<Op>(morphStep<Op>(s[x], s[srcStep + x]), s[2 * srcStep + x]);
    };
    for (int64_t j = 0; j < len; ++j) o[j] = morphStep<Op>(v(j + 2 * d), morphStep<Op>(v(j + d), v(j)));
  }
}

// Arbitrary mask from its column lists (mask + maskW x maskH).
template <typename T, MorphOp Op>
void maskGeneric(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,
                 int64_t rows, int64_t maskW, int64_t maskH, const uint8_t* mask,
                 int64_t channels) {
  if (rows < 1 || len < 1) return;
  const uint8_t* lists = maskColumnLists(mask, maskW, maskH);
  for (int64_t y = 0; y < rows; ++y) {
    T* d = dst + y * dstStep;
    for (int64_t x = 0; x < len; ++x) d[x] = kMorphStart<T, Op>;
    for (int64_t r = 0; r < maskH; ++r) {
      const int64_t block = r * (maskW + 1);
      const int64_t n = loadU16(lists, block);
      const T* s = src + (y + r) * srcStep;
      for (int64_t j = 0; j < n; ++j) {
        const T* t = s + int64_t{loadU16(lists, block + 1 + j)} * channels;
        for (int64_t x = 0; x < len; ++x) d[x] = morphStep<Op>(d[x], t[x]);
      }
    }
  }
}

}  // namespace plain

// ---- vector kernels, one overload per element type ------------------------------------
// Called only where oxv::simd::enabled(), with lengths, counts and rows of
// at least 1; op 0 dilation, 1 erosion.  Defined in the *_simd.cpp files.
namespace vec {
#define OXV_MORPH_VEC_DECLS(T)                                                                  \
  void rowKernel(MorphOp op, const T* src, T* dst, int64_t len, int64_t count, int32_t stride); \
  void columnKernel(MorphOp op, const T* ring, uint64_t pitch, T* dst, int64_t len,             \
                    int64_t count, int64_t first);                                              \
  void ringWalkMax(const T* top, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,         \
                   int64_t height, int64_t maskW, int64_t maskH, int32_t channels, T* ring,     \
                   int64_t pitch);                                                              \
  void ringWalkMin(const T* top, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,         \
                   int64_t height, int64_t maskW, int64_t maskH, int32_t channels, T* ring,     \
                   int64_t pitch);                                                              \
  void maskGeneric(MorphOp op, const T* src, int64_t srcStep, T* dst, int64_t dstStep,          \
                   int64_t len, int64_t rows, int64_t maskW, int64_t maskH,                     \
                   const uint8_t* mask, int32_t channels);
OXV_MORPH_VEC_DECLS(uint8_t)
OXV_MORPH_VEC_DECLS(int16_t)
OXV_MORPH_VEC_DECLS(uint16_t)
OXV_MORPH_VEC_DECLS(float)
#undef OXV_MORPH_VEC_DECLS
// The 8u generic kernel's two operations, one unit each
// (morph_mask_{max,min}_8u_simd.cpp); maskGeneric picks one.
void maskGenericMax(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t len,
                    int64_t rows, int64_t maskW, int64_t maskH, const uint8_t* mask, int32_t channels);
void maskGenericMin(const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t len,
                    int64_t rows, int64_t maskW, int64_t maskH, const uint8_t* mask, int32_t channels);
// The arbitrary-mask kernel for the 3x3 cross (16s, 16u, 32f): the bits of
// maskGeneric on the cross's padded copy and lists at `mask`, reading only
// its listed taps.
void maskCross3(MorphOp op, const int16_t* src, int64_t srcStep, int16_t* dst, int64_t dstStep,
                int64_t len, int64_t rows, const uint8_t* mask, int32_t channels);
void maskCross3(MorphOp op, const uint16_t* src, int64_t srcStep, uint16_t* dst,
                int64_t dstStep, int64_t len, int64_t rows, const uint8_t* mask, int32_t channels);
void maskCross3(MorphOp op, const float* src, int64_t srcStep, float* dst, int64_t dstStep,
                int64_t len, int64_t rows, const uint8_t* mask, int32_t channels);
// The full 3x3 (8u, 16s, 16u, 32f).
void kernel3x3(MorphOp op, const uint8_t* src, int64_t srcStep, uint8_t* dst, int64_t dstStep,
               int64_t len, int64_t height, int32_t d);
void kernel3x3(MorphOp op, const int16_t* src, int64_t srcStep, int16_t* dst,
               int64_t dstStep, int64_t len, int64_t height, int32_t d);
void kernel3x3(MorphOp op, const uint16_t* src, int64_t srcStep, uint16_t* dst,
               int64_t dstStep, int64_t len, int64_t height, int32_t d);
void kernel3x3(MorphOp op, const float* src, int64_t srcStep, float* dst, int64_t dstStep,
               int64_t len, int64_t height, int32_t d);
}  // namespace vec

// ---- chosen kernels -------------------------------------------------------------------
// The plain or the vector kernel of a role; the arguments of the plain ones.
template <typename T, MorphOp Op>
inline void chosenRowKernel(const T* src, T* dst, int64_t len, int64_t count, int32_t stride) {
  if (len < 1) return;
  if (count >= 1 && simd::enabled()) return vec::rowKernel(Op, src, dst, len, count, stride);
  plain::rowKernel<T, Op>(src, dst, len, count, stride);
}

template <typename T, MorphOp Op>
inline void chosenColumnKernel(const T* ring, uint64_t pitch, T* dst, int64_t len, int64_t count,
                               int64_t first) {
  if (len < 1) return;
  if (count >= 1 && simd::enabled())
    return vec::columnKernel(Op, ring, pitch, dst, len, count, first);
  plain::columnKernel<T, Op>(ring, pitch, dst, len, count, first);
}

template <typename T, MorphOp Op>
inline void chosenKernel3x3(const T* src, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,
                            int64_t height, int32_t d) {
  if (len < 1 || height < 1) return;
  if (simd::enabled()) return vec::kernel3x3(Op, src, srcStep, dst, dstStep, len, height, d);
  plain::kernel3x3<T, Op>(src, srcStep, dst, dstStep, len, height, d);
}

template <typename T, MorphOp Op>
inline void chosenMaskGeneric(const T* src, int64_t srcStep, T* dst, int64_t dstStep,
                              int64_t len, int64_t rows, int64_t maskW, int64_t maskH,
                              const uint8_t* mask, int32_t channels) {
  if (len < 1 || rows < 1) return;
  if (simd::enabled())
    return vec::maskGeneric(Op, src, srcStep, dst, dstStep, len, rows, maskW, maskH, mask,
                            channels);
  plain::maskGeneric<T, Op>(src, srcStep, dst, dstStep, len, rows, maskW, maskH, mask, channels);
}

// chosenMaskGeneric for a mask whose flags are known: the 3x3 cross of the
// types other than 8u takes its own vector kernel (the same bits).
template <typename T, MorphOp Op>
inline void chosenMaskFlagged(const T* src, int64_t srcStep, T* dst, int64_t dstStep,
                              int64_t len, int64_t rows, int64_t maskW, int64_t maskH,
                              const uint8_t* mask, uint32_t flags, int32_t channels) {
  if constexpr (!std::is_same_v<T, uint8_t>) {
    if (len >= 1 && rows >= 1 && maskW == 3 && maskH == 3 &&
        morphPatternOf(flags) == &kMorphCrossRows && simd::enabled())
      return vec::maskCross3(Op, src, srcStep, dst, dstStep, len, rows, mask, channels);
  }
  chosenMaskGeneric<T, Op>(src, srcStep, dst, dstStep, len, rows, maskW, maskH, mask, channels);
}

// The plain passes as a kernel set of the plain schemes (morph_body.h).
template <typename T, MorphOp Op>
struct PlainPasses {
  static void rowPass(const T* src, T* ring, int64_t len, int64_t count, int64_t ch) {
    plain::rowKernel<T, Op>(src, ring, len, count, ch);
  }
  static void columnPass(const T* ring, uint64_t pitch, T* dst, int64_t len, int64_t count) {
    plain::columnKernel<T, Op>(ring, pitch, dst, len, count, 0);
  }
  static void columnPassFrom(const T* ring, uint64_t pitch, int64_t first, T* dst, int64_t len,
                             int64_t count) {
    plain::columnKernel<T, Op>(ring, pitch, dst, len, count, first);
  }
};

// The separable scheme of a full rectangle: the vector walk, or the plain
// scheme (32f in window order; the integer types in slot order, which gives
// the same elements).
template <typename T, MorphOp Op>
inline void chosenRingWalk(const T* top, int64_t srcStep, T* dst, int64_t dstStep, int64_t len,
                           int64_t rows, int64_t maskW, int64_t maskH, int32_t channels, T* ring,
                           int64_t pitch) {
  if (len < 1 || rows < 1) return;
  if (simd::enabled()) {
    if constexpr (Op == MorphOpDilate)
      return vec::ringWalkMax(top, srcStep, dst, dstStep, len, rows, maskW, maskH, channels, ring,
                              pitch);
    else
      return vec::ringWalkMin(top, srcStep, dst, dstStep, len, rows, maskW, maskH, channels, ring,
                              pitch);
  }
  if constexpr (std::is_floating_point_v<T>)
    morphWindowOrderScheme<T, PlainPasses<T, Op>>(top, srcStep, dst, dstStep, len, rows, maskW,
                                                  maskH, channels, ring, pitch);
  else
    morphSeparableScheme<T, PlainPasses<T, Op>>(top, srcStep, dst, dstStep, len, rows, maskW,
                                                maskH, channels, ring, pitch);
}

}  // namespace oxv::morph
