// One-bit dilation and erosion on checked arguments: the border rule, the
// plane checks, the separable passes where vectors serve, and otherwise the
// three plans (strips only where the window leaves the image; the interior
// straight from the source).
#include <algorithm>

#include "frame/check.h"
#include "frame/extent.h"
#include "frame/overlap.h"
#include "frame/simd.h"
#include "morphology/morph1u.h"

namespace oxv::morph1u {

// Bytes for width + maskWidth - 1 pixels, rounded up to whole bytes and then to a multiple of 16.
// Width 130 with mask width 5 gives 134 bits, 17 bytes, stride 32.
int64_t borderedRowStride(int64_t width, int64_t maskWidth) {
  return (((width + maskWidth + 6) >> 3) + 15) & ~int64_t{15};
}

// Splits borderType into a kind (low four bits) and side flags (bits 4 to 7); bits 8 to 11 are
// accepted and dropped. The outputs are written only on success.
StatusCode normaliseBorder(bool dilate, uint32_t borderType, uint8_t borderValue,
                           uint32_t* outType, uint8_t* outValue) {
  if (borderType > 4095) return StatusBorderError;
  if (borderType == BorderInMem) {
    *outType = BorderInMem;
    *outValue = 0;
    return StatusNoError;
  }
  const uint32_t flags = borderType & 0xF0u;
  switch (borderType & 0xFu) {
    case BorderReplicate:
      *outType = BorderReplicate | flags;
      *outValue = 0;
      return StatusNoError;
    // The default border is the neutral constant: a 0 cannot set a dilated pixel and a 1 cannot
    // clear an eroded one.
    case BorderDefault:
      *outType = BorderConst | flags;
      *outValue = dilate ? 0 : 1;
      return StatusNoError;
    case BorderConst:
      *outType = BorderConst | flags;
      *outValue = borderValue != 0 ? 1 : 0;
      return StatusNoError;
    default:
      return StatusBorderError;
  }
}

StatusCode checkPlanes(const uint8_t* src, int64_t srcStep, uint32_t sb, const uint8_t* dst,
                       int64_t dstStep, uint32_t db, int64_t width, int64_t height,
                       uint32_t borderType, const Mask1u& m) {
  const bool copy = m.kind == kKindCopy;
  const auto side = [&](uint32_t flag, int64_t reach) {
    return !copy && (borderType & flag) ? reach : int64_t{0};
  };
  // Source bits read: the region and, on sides in memory, the mask's reach.
  const int64_t firstBit = int64_t{sb} - side(BorderInMemLeft, m.anchorX);
  const int64_t lastBit = int64_t{sb} + width - 1 + side(BorderInMemRight, m.rightReach);
  // The shift rounds down for negative positions too: sb = 2 with a reach of 5 gives firstBit = -3
  // and byteBegin = -1, the byte before the row pointer.
  const int64_t byteBegin = firstBit >> 3, byteEnd = (lastBit >> 3) + 1;
  RowSpan read, written;
  OXV_CHECK(check::planeSpan(src, srcStep, -side(BorderInMemTop, m.anchorY),
                             Int128{height} - 1 + side(BorderInMemBottom, m.bottomReach), byteEnd,
                             1, -byteBegin, 0, &read));
  OXV_CHECK(check::planeSpan(dst, dstStep, 0, Int128{height} - 1,
                             ((int64_t{db} + width - 1) >> 3) + 1, 1, 0, 0, &written));
  // The read span includes border pixels taken from memory, so a destination that overlaps only
  // those is refused as well.
  if (rowSpansOverlap(read, written)) return StatusInPlaceNotSupported;
  return StatusNoError;
}

// Expects checked arguments, a border from normaliseBorder and bit offsets of 0 to 7. The buffer
// must hold up to 2 * mH - 1 rows of borderedRowStride bytes, the tallest strip plan B builds.
void run(bool dilate, const uint8_t* src, int64_t srcStep, uint32_t sb, uint8_t* dst,
         int64_t dstStep, uint32_t db, int64_t w, int64_t h, uint32_t borderType,
         uint8_t borderValue, const Mask1u& m, uint8_t* buffer) {
  if (m.kind == kKindCopy) {
    copyRegion_1u_C1R(src, srcStep, sb, dst, dstStep, db, w, h);
    return;
  }
  if (simd::enabled()) {
    RowRuns runs;
    // A mask that does not fit the run tables, or a call that the passes decline, falls through to
    // the three plans, which take any mask shape.
    if (buildRowRuns(m, &runs)) {
      const PassCall call{src,   srcStep, sb, dst,         dstStep, db, w,
                          h,     borderType,  borderValue, &m,      &runs};
      if (vec::passes(dilate, call)) return;
    }
  }
  const int64_t mW = m.width, mH = m.height, aX = m.anchorX, aY = m.anchorY;
  const int64_t bR = m.bottomReach;
  const int64_t S = borderedRowStride(w, mW);
  const int64_t W = w + mW - 1;
  const bool inMem = (borderType & 0xF0u) != 0;
  const int32_t bt = static_cast<int32_t>(borderType);
  const uint8_t* flags = dilate ? m.setFlags : m.clearFlags;
  const auto row = dilate ? &dilateRow_1u_C1R : &erodeRow_1u_C1R;

  // A strip of `hs` source rows from `first` on, `H` buffer rows, `top` above.
  const auto strip = [&](const uint8_t* first, int64_t hs, int64_t H, int64_t top) {
    const ImageSizeL from{w, hs}, to{W, H};
    if (inMem)
      copyBorderInMem_1u_C1R(first, srcStep, sb, &from, buffer, S, &to, bt, borderValue, top, aX);
    else
      copyBorder_1u_C1R(first, srcStep, sb, &from, buffer, S, &to, bt, borderValue, top, aX);
  };
  const auto fromStrip = [&](int64_t rows, int64_t y0) {
    for (int64_t i = 0; i < rows; ++i)
      row(buffer + i * S, S, 0, dst + (y0 + i) * dstStep, db, w, flags, mW, mH);
  };

  // A window may cross the top and the bottom at once here, so the whole image is bordered in one
  // go. With h = 2, mH = 5 and aY = 2 the strip has 2 border, 2 source and 2 border rows.
  if (h < mH) {  // plan C: one strip
    strip(src, h, h + mH - 1, aY);
    fromStrip(h, 0);
    return;
  }
  // No column has its whole window inside the row, so there is no interior. With h = 7, mH = 3 and
  // aY = 1 the strips start at source rows 0, 2 and 5 and yield 3, 3 and 1 destination rows.
  if (mW > w) {  // plan B: strips of mH destination rows
    for (int64_t y = 0; y < h; y += mH) {
      const int64_t bh = std::min(mH, h - y);
      if (y == 0) {
        strip(src, std::min(bh + bR, h), mH - 1 + bh, aY);
      } else {
        const int64_t first = y - aY;
        strip(src + first * srcStep, std::min(aY + bh + bR, h - first), mH - 1 + bh, 0);
      }
      fromStrip(bh, y);
    }
    return;
  }
  // plan A
  if (aY > 0) {
    strip(src, mH - 1, aY + mH - 1, aY);
    fromStrip(aY, 0);
  }
  if (bR > 0) {
    strip(src + (h - mH + 1) * srcStep, mH - 1, mH - 1 + bR, 0);
    fromStrip(bR, h - bR);
  }
  // The edge columns, widened to the destination's byte boundaries (up to 7
  // pixels each way), so that the interior is whole destination bytes.
  const int64_t rR = m.rightReach, rows = h - mH + 1;
  // The first x from aX on where db + x is a multiple of 8: db = 3 and aX = 2 give xl = 5.
  int64_t xl = aX + ((8 - ((db + aX) & 7)) & 7);
  xl = std::min(xl, w - rR);
  int64_t xr = (w - rR) - ((db + w - rR) & 7);
  // In a narrow image no whole byte may be left. Then xr equals xl, the two edge calls cover the
  // row between them and the interior is skipped.
  xr = std::max(xr, xl);
  const auto edge = inMem ? (dilate ? &edgePixels<true, true> : &edgePixels<false, true>)
                          : (dilate ? &edgePixels<true, false> : &edgePixels<false, false>);
  edge(src, srcStep, sb, dst, dstStep, db, w, 0, xl, m, rows, borderType, borderValue);
  edge(src, srcStep, sb, dst, dstStep, db, w, xr, w - xr, m, rows, borderType, borderValue);
  if (xr > xl) {
    // xl is at least aX, so `from` is never negative. When xr > xl, xl was not clamped, so `to` is
    // byte aligned and xr - xl is a multiple of 8.
    const int64_t from = int64_t{sb} + xl - aX, to = int64_t{db} + xl;
    for (int64_t r = 0; r < rows; ++r)
      row(src + r * srcStep + (from >> 3), srcStep, static_cast<uint32_t>(from & 7),
          dst + (r + aY) * dstStep + (to >> 3), static_cast<uint32_t>(to & 7), xr - xl, flags, mW,
          mH);
  }
}

}  // namespace oxv::morph1u
