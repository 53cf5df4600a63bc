// The flat dilation and erosion driver as one template over the size
// convention: how the pixels beyond the region are obtained and which pieces
// go to the body.  The 32-bit driver (morph_driver.cpp) is its instance for
// 32-bit sizes; a driver with 64-bit sizes supplies another convention and
// reuses the same decisions, pieces and order.
//
// A convention Conv provides (all sizes and steps as i64):
//   StatusCode plainCopy(pSrc, srcStep, pDst, dstStep, W, H)
//       the region copied unchanged (a 1x1 or empty mask)
//   void buildStrip(src, srcStep, srcW, srcH, strip, stripStep, stripW,
//                   stripH, top, left)
//       the bordered copy of one block into the strip area, by the call's
//       kind, BorderCopyForm and value (the right and bottom borders are
//       what the strip size leaves over)
//   void runPiece(src, srcStep, dst, W, H)
//       the entry of the call on one piece (destination step, mask, working
//       mask pointer, flags and body area fixed for the call)
//   void remaining(W', H')
//       the remaining region as the strips cut it (64-bit callers keep it in
//       the caller's record); may do nothing
//   int64_t bodyBytes()
//       the size of MorphBodyArea for the call
//   MorphSideForm side
//       the call's form of the left and right pieces of full rectangles
//       straight from the source (below); without one they take bordered
//       strips
//
// Algorithm, for a region W x H and an odd mask mW x mH with extents ax, rx,
// ay, by around its centre and side flags (the in-memory flags plus the
// sides the mask does not reach):
//   1. a 1x1 mask or an empty one: plainCopy, its status returned;
//   2. all four sides in memory: one piece on the source;
//   3. mW < W and mH < H: strips top, bottom, left, right (each side that is
//      not in memory), each copied with its border and run, then the centre
//      on the source; the corners go with the top and bottom strips.  With a
//      mask that is not a full rectangle, the left and right pieces are
//      widened to whole vector units of row where the region allows
//      (morphSidePieces), each built and run in blocks of rows that the
//      largest strip of the narrow form would hold; full rectangles of the
//      integer types take their left and right pieces straight from the
//      source where the border allows (conv.side);
//   4. otherwise one bordered copy of the whole region, run once.
#pragma once
#include <hwy/targets.h>

#include <algorithm>
#include <cstdint>

#include "frame/simd.h"
#include "morphology/morph_engine.h"

namespace oxv::morph {

// A widened side piece covers kMorphSidePieceBytes of destination row: the
// widest unit every vector target takes whole (a full vector of 32 bytes, or
// the widest narrow unit of wider ones).  The mask's reach alone is a few
// columns, which the kernels take in two narrow units a row, each costing
// about what a whole unit of the centre costs.  Three-byte pixels fill whole
// units at three times that (96 bytes): three vectors where they are 32
// bytes, which the centre no longer takes, against the two narrow units
// the reach costs; where vectors are wider, 96 bytes take two units as well
// and the centre loses less than one, so those keep the narrow pieces, as
// do pixels of other sizes.
constexpr int64_t kMorphSidePieceBytes = 32;

// The bytes of a vector of the kernels the calls run (0: the plain kernels).
// The processor is asked once (each question is several CPUID
// instructions, which cost microseconds under a hypervisor).
inline int64_t morphKernelVectorBytes() {
  static const int64_t kBytes = [] {
    const int64_t best = hwy::SupportedTargets() & HWY_TARGETS;
    return ((best & -best) & HWY_AVX2) != 0 ? int64_t{32} : int64_t{64};
  }();
  return simd::enabled() ? kBytes : 0;
}

// The left and right side pieces of the strip form (the region W x H after
// the top and bottom strips, h rows; reaches ax, rx, ay, by): their widths
// and the rows of each block they are built and run in.
struct MorphSidePieces {
  int64_t left, right;  // destination columns of each (ax and rx: the narrow form)
  int64_t blockRows;    // rows per block (h: one block)
};

// The narrow form is the mask's reach on each side, one block each; its
// largest strip (of those the call builds) bounds the strip area used.  The
// wide form, for masks that are not full rectangles, takes
// kMorphSidePieceBytes / bpp columns a side for pixels of a size that divides
// it, 32 columns for three-byte pixels under kernels of 32-byte vectors
// (vectorBytes), when more than the reach; it keeps at least the mask's
// width of centre and cuts the rows into blocks of a multiple of four that
// the same area holds (none below four rows: the narrow form then).  A reach
// of one pixel keeps the narrow form: its piece is already one unit of one
// pixel a row, and a three-row mask's strip area cuts the widened sides into
// many blocks (more instructions in all under 32-byte vectors).
inline MorphSidePieces morphSidePieces(int64_t W, int64_t h, int64_t mW, int64_t mH,
                                       bool buildsTop, bool buildsBottom, bool buildsLeft,
                                       bool buildsRight, uint32_t maskFlags, int64_t bpp,
                                       int64_t vectorBytes) {
  const int64_t ax = (mW - 1) >> 1, rx = mW - 1 - ax;
  const int64_t ay = (mH - 1) >> 1, by = mH - 1 - ay;
  const MorphSidePieces narrow{ax, rx, h};
  const int64_t pieceBytes = kMorphSidePieceBytes % bpp == 0            ? kMorphSidePieceBytes
                             : bpp == 3 && vectorBytes == kMorphSidePieceBytes ? 3 * kMorphSidePieceBytes
                                                                          : 0;
  if ((maskFlags & MorphMaskFull) != 0 || pieceBytes == 0 || ax < 2 ||
      (!buildsLeft && !buildsRight))
    return narrow;
  const int64_t fullW = W + mW - 1;
  int64_t area = 0;  // pixels of the largest strip of the narrow form
  if (buildsTop) area = std::max(area, (ay + mH - 1) * fullW);
  if (buildsBottom) area = std::max(area, (mH - 1 + by) * fullW);
  if (buildsLeft) area = std::max(area, (ax + mW - 1) * (h + mH - 1));
  if (buildsRight) area = std::max(area, (mW - 1 + rx) * (h + mH - 1));
  const int64_t wide = pieceBytes / bpp;
  const int64_t left = buildsLeft ? std::max(ax, wide) : 0;
  const int64_t right = buildsRight ? std::max(rx, wide) : 0;
  if ((left == ax || !buildsLeft) && (right == rx || !buildsRight)) return narrow;
  if (left + right + mW > W) return narrow;
  const int64_t stripW = std::max(left, right) + mW - 1;
  int64_t rows = area / stripW - (mH - 1);
  rows -= rows & 3;
  if (rows < 4) return narrow;
  return MorphSidePieces{buildsLeft ? left : ax, buildsRight ? right : rx, std::min(rows, h)};
}

// The side form of a call (MorphClampedSideFn, morph_engine.h): the table's
// choice for the call, its channel count and the constant border's value.
struct MorphSideForm {
  MorphClampedSideFn fn;
  int32_t channels;
  const void* value;  // null unless the border is constant

  // A left or right side piece; false where the call takes the strips.
  bool run(const uint8_t* top, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t W,
           int64_t x0, int64_t pw, int64_t h, int64_t mW, int64_t mH) const {
    if (fn == nullptr) return false;
    fn(top, srcStep, dst, dstStep, W, x0, pw, h, mW, mH, channels, value);
    return true;
  }
};

inline MorphSideForm morphSideForm(MorphClampedSideSelect select, int32_t op, int32_t dataType,
                                   int32_t channels, uint32_t borderType, int64_t mW, int64_t mH,
                                   uint32_t maskFlags, const void* pBorderValue) {
  const auto kind = static_cast<int32_t>(borderType & 0xFu);
  if (select == nullptr) return MorphSideForm{nullptr, channels, nullptr};
  return MorphSideForm{select(op, dataType, channels, kind, mW, mH, maskFlags), channels,
                       kind == BorderConst ? pBorderValue : nullptr};
}

template <class Conv>
StatusCode morphDriverPieces(Conv& conv, const uint8_t* src, int64_t srcStep, uint8_t* dst,
                             int64_t dstStep, int64_t W, int64_t H, int64_t mW, int64_t mH,
                             uint32_t sides, uint32_t maskFlags, int64_t bpp, uint8_t* bodyArea) {
  if ((mW == 1 && mH == 1) || (maskFlags & MorphMaskEmpty) != 0)
    return conv.plainCopy(src, srcStep, dst, dstStep, W, H);

  const int64_t ax = (mW - 1) >> 1, rx = mW - 1 - ax;
  const int64_t ay = (mH - 1) >> 1, by = mH - 1 - ay;
  const bool inTop = (sides & BorderInMemTop) != 0, inBottom = (sides & BorderInMemBottom) != 0;
  const bool inLeft = (sides & BorderInMemLeft) != 0, inRight = (sides & BorderInMemRight) != 0;

  if (inTop && inBottom && inLeft && inRight) {
    conv.runPiece(src, srcStep, dst, W, H);
    return StatusNoError;
  }

  uint8_t* const strip = bodyArea + conv.bodyBytes();
  // The piece of a strip image starts at its row ay, column ax.
  auto build = [&](const uint8_t* from, int64_t fromW, int64_t fromH, int64_t stripW,
                   int64_t stripH, int64_t top, int64_t left) {
    const int64_t step = bpp * stripW;
    conv.buildStrip(from, srcStep, fromW, fromH, strip, step, stripW, stripH, top, left);
    return step;
  };
  auto pieceOf = [&](int64_t stripW) { return strip + bpp * (ay * stripW + ax); };

  if (mW < W && mH < H) {
    const int64_t L = inLeft ? 0 : ax, R = inRight ? 0 : rx;
    const int64_t leftShift = inLeft ? ax * bpp : 0;
    const int64_t fullW = W + mW - 1;
    int64_t h = H, w = W;
    if (!inTop) {
      const int64_t step = build(src - leftShift, fullW - L - R, mH - 1, fullW, ay + mH - 1, ay, L);
      conv.runPiece(pieceOf(fullW), step, dst, W, ay);
      src += ay * srcStep;
      dst += ay * dstStep;
      h = H - ay;
      conv.remaining(w, h);
    }
    if (!inBottom) {
      const int64_t step = build(src + (h - mH + 1) * srcStep - leftShift, fullW - L - R, mH - 1,
                                 fullW, mH - 1 + by, 0, L);
      conv.runPiece(pieceOf(fullW), step, dst + (h - by) * dstStep, W, by);
      h -= by;
      conv.remaining(w, h);
    }
    const MorphSidePieces side =
        morphSidePieces(W, h, mW, mH, !inTop, !inBottom, !inLeft, !inRight, maskFlags, bpp,
                        morphKernelVectorBytes());
    // A side piece of `pw` columns whose strip rows are fromW source columns
    // from `from` (at the piece's first window row) and `left` border columns,
    // block by block into the destination from `out`.
    auto sidePiece = [&](const uint8_t* from, int64_t fromW, int64_t left, uint8_t* out,
                         int64_t pw) {
      const int64_t stripW = pw + mW - 1;
      for (int64_t y0 = 0; y0 < h; y0 += side.blockRows) {
        const int64_t n = std::min(side.blockRows, h - y0);
        const int64_t step = build(from + y0 * srcStep, fromW, n + mH - 1, stripW, n + mH - 1, 0, left);
        conv.runPiece(pieceOf(stripW), step, out + y0 * dstStep, pw, n);
      }
    };
    // The side pieces straight from the source, where the call allows.
    const uint8_t* const sideTop = src - ay * srcStep;
    uint8_t* const sideOut = dst;
    auto clamped = [&](int64_t x0, int64_t pw) {
      return conv.side.run(sideTop, srcStep, sideOut, dstStep, W, x0, pw, h, mW, mH);
    };
    if (!inLeft) {
      if (!clamped(0, side.left)) sidePiece(src - ay * srcStep, side.left + rx, ax, dst, side.left);
      src += side.left * bpp;
      dst += side.left * bpp;
      w = W - side.left;
      conv.remaining(w, h);
    }
    if (!inRight) {
      if (!clamped(W - side.right, side.right))
        sidePiece(src - ay * srcStep + (w - side.right - ax) * bpp, side.right + ax, 0,
                  dst + (w - side.right) * bpp, side.right);
      w -= side.right;
      conv.remaining(w, h);
    }
    conv.runPiece(src, srcStep, dst, w, h);
    return StatusNoError;
  }

  // The mask is not smaller than the region: one bordered copy of it all.
  const uint8_t* from = src - (inTop ? ay * srcStep : 0) - (inLeft ? ax * bpp : 0);
  const int64_t fromW = W + (inLeft ? ax : 0) + (inRight ? rx : 0);
  const int64_t fromH = H + (inTop ? ay : 0) + (inBottom ? by : 0);
  const int64_t stripW = W + mW - 1;
  const int64_t step = build(from, fromW, fromH, stripW, H + mH - 1, inTop ? 0 : ay, inLeft ? 0 : ax);
  conv.runPiece(pieceOf(stripW), step, dst, W, H);
  return StatusNoError;
}

inline uint8_t* morphAlignUp32(uint8_t* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<uint8_t*>((a + 31) & ~uintptr_t{31});
}

}  // namespace oxv::morph
