// Flat dilation and erosion of one piece: the choice of kernel family and the
// separable scheme over MorphRowRing.  One template serves every element type
// and both operations; a type brings its kernels as MorphKernels<T, Op>.
//
// The piece: W x H pixels of `ch` interleaved channels at pSrc, readable
// ay = (mH - 1) >> 1 rows above, mH - 1 - ay below, ax = (mW - 1) >> 1 pixels
// left and mW - 1 - ax right.  Steps and counts are in elements.  Every kernel
// gets pTopLeft = pSrc - ay rows - ax pixels, the first element of the first
// mask window, and reads rows pTopLeft + r x srcStep for r = 0 .. H + mH - 2,
// each over rowLen + (mW - 1) x ch elements (rowLen = W x ch).
//
// MorphKernels<T, Op> provides, all with counts and steps in elements:
//   mask(pTopLeft, srcStep, pDst, dstStep, rowLen, H, mW, mH, pMask, flags, ch)
//       arbitrary mask (pMask not null): the whole piece
//   run3x3(ch, pTopLeft, srcStep, pDst, dstStep, rowLen, W, H) -> bool
//       the full 3x3 rectangle; false when the type has no such kernel for ch
//   rowPass(sourceRow, ringRow, rowLen, mW, ch)
//       ringRow[i] = op over k < mW of sourceRow[i + k ch], i < rowLen
//   columnPass(ringBase, pitch, dstRow, rowLen, mH)
//       dstRow[i] = op over k < mH of ringBase[k pitch + i]
//   separable(pTopLeft, srcStep, pDst, dstStep, rowLen, H, mW, mH, ch, ring, pitch)
//       the fill and the walk below (morphSeparableScheme<T, K> is the plain
//       form); a vector form runs the same row passes into the same slots
//
// MorphRowRing: mH rows at the body area (32-byte aligned by the driver), row
// k at k x pitch elements (the vector walk may move them all forward by at
// most morphRingSlackBytes); pitch: 8u align32(rowLen) bytes, 16-bit align16(rowLen)
// elements, 32f align8(rowLen) elements, so every row starts 32-byte aligned.
// Window row r of the piece always lands in ring row r mod mH, and the column
// pass reduces ring rows 0 .. mH - 1 in that order, whatever window rows they
// hold (the order decides which operand wins only for 32f NaNs and zeros);
// the 32f kernels fold each window's rows in window order instead
// (morphWindowOrderScheme), so that no result depends on where a piece
// begins.
#pragma once
#include <cstdint>

#include "morphology/morph_element.h"

namespace oxv::morph {

template <typename T, MorphOp Op>
struct MorphKernels;  // one specialisation per element type and operation

// Bytes the body area always holds past the ring's mH rows of a region row
// (bodyBytesWide, morph_element.cpp: 16 elements and align32 of a mask row of
// mW elements, here of mW - 1 at least): the vector walk may start its ring
// rows up to that many bytes after the body area (AlignedRing,
// morph_walk-inl.h).  A ring of mH rows pitch elements apart takes
// morphRingBytes.
template <typename T>
constexpr int64_t morphRingSlackBytes(int64_t mW, int64_t ch) {
  const int64_t maskRow = (mW - 1) * ch * static_cast<int64_t>(sizeof(T));
  return 16 * static_cast<int64_t>(sizeof(T)) + align32(maskRow);
}
template <typename T>
constexpr int64_t morphRingBytes(int64_t pitch, int64_t mW, int64_t mH, int64_t ch) {
  return mH * pitch * static_cast<int64_t>(sizeof(T)) + morphRingSlackBytes<T>(mW, ch);
}

template <typename T>
constexpr int64_t morphRingPitch(int64_t rowLen, int64_t /*width*/) {
  if constexpr (sizeof(T) == 1) return (rowLen + 31) & ~int64_t{31};
  else if constexpr (sizeof(T) == 2) return (rowLen + 15) & ~int64_t{15};
  else return (rowLen + 7) & ~int64_t{7};
}

template <typename T, MorphOp Op, class K = MorphKernels<T, Op>>
void morphBody(const T* pSrc, int64_t srcStep, T* pDst, int64_t dstStep, int64_t W, int64_t H,
               int64_t mW, int64_t mH, int32_t ch, const uint8_t* pMask, uint32_t maskFlags,
               uint8_t* pBodyArea) {
  const int64_t rowLen = W * ch;
  const int64_t ax = (mW - 1) >> 1, ay = (mH - 1) >> 1;
  const T* const pTopLeft = pSrc - ay * srcStep - ax * ch;

  if (pMask != nullptr) {
    K::mask(pTopLeft, srcStep, pDst, dstStep, rowLen, H, mW, mH, pMask, maskFlags, ch);
    return;
  }
  if (mW == 3 && mH == 3 && K::run3x3(ch, pTopLeft, srcStep, pDst, dstStep, rowLen, W, H)) return;

  K::separable(pTopLeft, srcStep, pDst, dstStep, rowLen, H, mW, mH, ch,
                reinterpret_cast<T*>(pBodyArea), morphRingPitch<T>(rowLen, W));
}

// The separable scheme over MorphRowRing, as the body defines it: each window
// row is row-passed once, into ring row (its index mod mH); each destination
// row is the column pass of the whole ring.  A kernel set may run the same
// passes into the same slots its own way (MorphKernels<T, Op>::separable);
// this is the plain form, built from its rowPass and columnPass.
template <typename T, class K>
void morphSeparableScheme(const T* pTopLeft, int64_t srcStep, T* pDst, int64_t dstStep,
                          int64_t rowLen, int64_t H, int64_t mW, int64_t mH, int32_t ch, T* ring,
                          int64_t pitch) {
  for (int64_t k = 0; k + 1 < mH; ++k)
    K::rowPass(pTopLeft + k * srcStep, ring + k * pitch, rowLen, mW, ch);
  int64_t slot = mH - 1;
  for (int64_t y = 0; y < H; ++y) {
    K::rowPass(pTopLeft + (y + mH - 1) * srcStep, ring + slot * pitch, rowLen, mW, ch);
    K::columnPass(ring, static_cast<uint64_t>(pitch), pDst + y * dstStep, rowLen, mH);
    if (++slot == mH) slot = 0;
  }
}

// The same passes into the same slots, with the column pass folding each
// window's rows in window order: destination row y's window starts at ring
// row y mod mH, and K::columnPassFrom(ringBase, pitch, first, dstRow, rowLen,
// mH) folds the rows first, first + 1, .., mH - 1, 0, .., first - 1.  For the
// integer types both orders give the same elements; for 32f the window order
// makes a window's result independent of where its piece begins.
template <typename T, class K>
void morphWindowOrderScheme(const T* pTopLeft, int64_t srcStep, T* pDst, int64_t dstStep,
                            int64_t rowLen, int64_t H, int64_t mW, int64_t mH, int32_t ch, T* ring,
                            int64_t pitch) {
  for (int64_t k = 0; k + 1 < mH; ++k)
    K::rowPass(pTopLeft + k * srcStep, ring + k * pitch, rowLen, mW, ch);
  int64_t slot = mH - 1, first = 0;
  for (int64_t y = 0; y < H; ++y) {
    K::rowPass(pTopLeft + (y + mH - 1) * srcStep, ring + slot * pitch, rowLen, mW, ch);
    K::columnPassFrom(ring, static_cast<uint64_t>(pitch), first, pDst + y * dstStep, rowLen, mH);
    if (++slot == mH) slot = 0;
    if (++first == mH) first = 0;
  }
}

// The steps of a body in bytes, divided by the element size as the bodies
// hand them on (an arithmetic shift; the callers pass multiples).
template <typename T>
constexpr int64_t elementStep(int64_t stepBytes) {
  return sizeof(T) == 1 ? stepBytes : sizeof(T) == 2 ? stepBytes >> 1 : stepBytes >> 2;
}

// An entry of MorphEntryTable for element type T with Ch channels: the steps
// in elements, the body of the operation.
template <typename T, int Ch, MorphOp Op>
void morphEntry(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, ImageSize roi,
                ImageSize maskSize, const uint8_t* pMask, uint32_t maskFlags,
                uint8_t* pBodyArea) {
  morphBody<T, Op>(static_cast<const T*>(pSrc), elementStep<T>(srcStep), static_cast<T*>(pDst),
                   elementStep<T>(dstStep), roi.width, roi.height, maskSize.width,
                   maskSize.height, Ch, pMask, maskFlags, pBodyArea);
}

}  // namespace oxv::morph
