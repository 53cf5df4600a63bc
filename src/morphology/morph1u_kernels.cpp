// One-bit morphology kernels: bit runs, the region copy, the bordered copies
// into the work buffer, the row kernels and the edge columns.
#include <algorithm>
#include <cstring>

#include "frame/simd.h"
#include "morphology/morph1u.h"

namespace oxv::morph1u {

namespace {

// Pixel p is bit p & 7 of byte p >> 3, counted from the least significant bit: pixel 10 is mask
// 0x04 in byte 1. The other seven bits are kept, which lets callers write part of a byte at a
// region's edge.
inline void putBit(uint8_t* row, int64_t p, bool value) {
  uint8_t& b = row[p >> 3];
  const uint8_t bit = static_cast<uint8_t>(1u << (p & 7));
  b = value ? static_cast<uint8_t>(b | bit) : static_cast<uint8_t>(b & ~bit);
}

// Eight source pixels from bit p on (p >= 0) as one byte: reads the byte of
// pixel p and, when p is not byte aligned, the one of pixel p + 7.
inline uint8_t windowByte(const uint8_t* row, int64_t p) {
  const int64_t q = p >> 3;
  const int s = static_cast<int>(p & 7);
  // Returning early keeps byte q + 1 unread when it holds no wanted pixel; for the last pixels of
  // a row it may lie past the data.
  if (s == 0) return row[q];
  return static_cast<uint8_t>((row[q] >> s) | (row[q + 1] << (8 - s)));
}

}  // namespace

// ---- bit runs ------------------------------------------------------------------------
void fillBits(uint8_t* row, int64_t p, int64_t n, bool value) {
  if (n <= 0) return;
  row += p >> 3;
  p &= 7;
  int64_t x = 0;
  // Single bits up to a byte boundary, then whole bytes, then the rest. With p = 5 and n = 20 that
  // is 3 bits, 2 bytes and 1 bit.
  for (; x < n && ((p + x) & 7) != 0; ++x) putBit(row, p + x, value);
  if (x == n) return;
  uint8_t* bytes = row + ((p + x) >> 3);
  const int64_t full = (n - x) >> 3;
  std::memset(bytes, value ? 0xFF : 0x00, static_cast<size_t>(full));
  for (int64_t i = 0; i < ((n - x) & 7); ++i) putBit(bytes + full, i, value);
}

// Aligns on the destination, so only the source needs shifting. With sp = 3, dp = 6 and n = 20 it
// writes 2 single bits, then 2 whole bytes at source shift 5, then 2 single bits. The two runs
// must not overlap.
void copyBits(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, int64_t n) {
  if (n <= 0) return;
  // A negative sp is allowed and is used for pixels left of the region: sp = -3 becomes one byte
  // back and bit 5.
  src += sp >> 3;
  sp &= 7;
  dst += dp >> 3;
  dp &= 7;
  int64_t x = 0;
  if (dp != 0) {
    const int64_t head = std::min<int64_t>(n, 8 - dp);
    for (; x < head; ++x) putBit(dst, dp + x, bitAt(src, sp + x));
    if (x == n) return;
    ++dst;
  }
  const int64_t p = sp + x;
  const uint8_t* s = src + (p >> 3);
  const int shift = static_cast<int>(p & 7);
  const int64_t full = (n - x) >> 3;
  if (shift == 0) {
    std::memcpy(dst, s, static_cast<size_t>(full));
  } else {
    // With a nonzero shift each output byte takes pixels from both s[k] and s[k + 1], so the read
    // never goes past the byte of the last wanted pixel.
    for (int64_t k = 0; k < full; ++k)
      dst[k] = static_cast<uint8_t>((s[k] >> shift) | (s[k + 1] << (8 - shift)));
  }
  x += 8 * full;
  dst += full;
  for (int64_t i = 0; x + i < n; ++i) putBit(dst, i, bitAt(src, sp + x + i));
}

void copyRegion_1u_C1R(const uint8_t* pSrc, int64_t srcStep, uint32_t srcBitOffset, uint8_t* pDst,
                       int64_t dstStep, uint32_t dstBitOffset, int64_t width, int64_t height) {
  if (width < 1) return;
  for (int64_t y = 0; y < height; ++y)
    copyBits(pSrc + y * srcStep, srcBitOffset, pDst + y * dstStep, dstBitOffset, width);
}

void copyRegion_1u_C1R_L(const uint8_t* pSrc, int64_t srcStep, uint32_t srcBitOffset,
                         uint8_t* pDst, int64_t dstStep, uint32_t dstBitOffset, int64_t width,
                         int64_t height) {
  copyRegion_1u_C1R(pSrc + (srcBitOffset >> 3), srcStep, srcBitOffset & 7,
                    pDst + (dstBitOffset >> 3), dstStep, dstBitOffset & 7, width, height);
}

// ---- border copies ---------------------------------------------------------------
namespace {

// Builds a W x H picture in the buffer, starting at bit 0 of each row, with the source region at
// column l and row t. A side flagged as in memory is read from around the region, provided
// honourFlags is set; other sides repeat the edge pixel or take the border value.
void borderCopy(bool honourFlags, const uint8_t* pSrc, int64_t srcStep, uint32_t sb,
                const ImageSizeL* pSrcRoiSize, uint8_t* pDst, int64_t dstStep,
                const ImageSizeL* pDstRoiSize, int32_t borderType, uint8_t borderValue,
                int64_t t, int64_t l) {
  const int64_t w = pSrcRoiSize->width, h = pSrcRoiSize->height;
  const int64_t W = pDstRoiSize->width, H = pDstRoiSize->height;
  // The right and bottom borders are whatever the destination size leaves over, so the caller
  // controls them through W and H.
  const int64_t r = W - w - l, b = H - h - t;
  const uint32_t flags = honourFlags ? static_cast<uint32_t>(borderType) & 0xF0u : 0u;
  const bool inTop = flags & BorderInMemTop, inBottom = flags & BorderInMemBottom;
  const bool inLeft = flags & BorderInMemLeft, inRight = flags & BorderInMemRight;
  const bool replicate = (borderType & 0xF) == BorderReplicate;
  const bool border = borderValue != 0;
  // Makes one complete output row from source row s, side borders included. In-memory rows above
  // and below go through it too, so their corners follow the left and right rules applied to those
  // rows.
  auto build = [&](uint8_t* row, const uint8_t* s) {
    copyBits(s, sb, row, l, w);
    if (l > 0) {
      if (inLeft)
        copyBits(s, int64_t{sb} - l, row, 0, l);
      else
        fillBits(row, 0, l, replicate ? bitAt(s, sb) : border);
    }
    if (r > 0) {
      if (inRight)
        copyBits(s, int64_t{sb} + w, row, l + w, r);
      else
        fillBits(row, l + w, r, replicate ? bitAt(s, sb + w - 1) : border);
    }
  };
  // The region's rows come first because replicated rows above and below are copied from the
  // finished first and last rows, corners included.
  for (int64_t k = 0; k < h; ++k) build(pDst + (t + k) * dstStep, pSrc + k * srcStep);
  for (int64_t j = 0; j < b; ++j) {
    uint8_t* row = pDst + (t + h + j) * dstStep;
    if (inBottom)
      build(row, pSrc + (h + j) * srcStep);
    else if (replicate)
      copyBits(pDst + (t + h - 1) * dstStep, 0, row, 0, W);
    else
      fillBits(row, 0, W, border);
  }
  for (int64_t j = 0; j < t; ++j) {
    uint8_t* row = pDst + j * dstStep;
    if (inTop)
      build(row, pSrc - (t - j) * srcStep);
    else if (replicate)
      copyBits(pDst + t * dstStep, 0, row, 0, W);
    else
      fillBits(row, 0, W, border);
  }
}

}  // namespace

// Ignores the in-memory side flags in borderType, so it reads no source pixel outside the given
// region.
void copyBorder_1u_C1R(const uint8_t* pSrc, int64_t srcStep, uint32_t srcBitOffset,
                       const ImageSizeL* pSrcRoiSize, uint8_t* pDst, int64_t dstStep,
                       const ImageSizeL* pDstRoiSize, int32_t borderType, uint8_t borderValue,
                       int64_t topBorderHeight, int64_t leftBorderWidth) {
  borderCopy(false, pSrc, srcStep, srcBitOffset, pSrcRoiSize, pDst, dstStep, pDstRoiSize,
             borderType, borderValue, topBorderHeight, leftBorderWidth);
}

void copyBorderInMem_1u_C1R(const uint8_t* pSrc, int64_t srcStep, uint32_t srcBitOffset,
                            const ImageSizeL* pSrcRoiSize, uint8_t* pDst, int64_t dstStep,
                            const ImageSizeL* pDstRoiSize, int32_t borderType,
                            uint8_t borderValue, int64_t topBorderHeight,
                            int64_t leftBorderWidth) {
  borderCopy(true, pSrc, srcStep, srcBitOffset, pSrcRoiSize, pDst, dstStep, pDstRoiSize,
             borderType, borderValue, topBorderHeight, leftBorderWidth);
}

// ---- row kernels ---------------------------------------------------------------
namespace {

// Destination pixel x of a row kernel, element by element.
inline bool rowPixel(bool dilate, const uint8_t* src, int64_t srcStep, int64_t p,
                     const uint8_t* flags, int64_t mW, int64_t mH) {
  // The flags have opposite senses: for dilation a nonzero flag marks a mask element, for erosion
  // a zero flag does. The scan stops at the first element that settles the pixel.
  for (int64_t r = 0; r < mH; ++r) {
    const uint8_t* row = src + r * srcStep;
    const uint8_t* f = flags + r * mW;
    for (int64_t c = 0; c < mW; ++c) {
      if (dilate) {
        if (f[c] != 0 && bitAt(row, p + c)) return true;
      } else if (f[c] == 0 && !bitAt(row, p + c)) {
        return false;
      }
    }
  }
  // No element decided, which is also the outcome for an empty mask: 0 for dilation, 1 for
  // erosion.
  return !dilate;
}

// `bytes` whole destination bytes, pixel 0 of the first at source bit sp.
void rowBytesPlain(bool dilate, const uint8_t* src, int64_t srcStep, int64_t sp, uint8_t* dst,
                   int64_t bytes, const uint8_t* flags, int64_t mW, int64_t mH) {
  // Computes eight pixels at a time: bit i of the window byte for column c is the source pixel
  // that element c sees from destination pixel i. The flags act as byte masks here and so must be
  // 0x00 or 0xFF, while rowPixel only tests them for zero.
  for (int64_t k = 0; k < bytes; ++k) {
    uint8_t acc = dilate ? 0x00 : 0xFF;
    for (int64_t r = 0; r < mH; ++r) {
      const uint8_t* row = src + r * srcStep;
      const uint8_t* f = flags + r * mW;
      for (int64_t c = 0; c < mW; ++c) {
        const uint8_t win = windowByte(row, sp + 8 * k + c);
        // An element outside the mask contributes the neutral byte, 0x00 to the OR and 0xFF to the
        // AND.
        acc = dilate ? static_cast<uint8_t>(acc | (f[c] & win))
                     : static_cast<uint8_t>(acc & (f[c] | win));
      }
    }
    dst[k] = acc;
  }
}

using RowBytesFn = void (*)(bool, const uint8_t*, int64_t, int64_t, uint8_t*, int64_t,
                            const uint8_t*, int64_t, int64_t);

// Head pixels up to the first whole destination byte, whole bytes, tail pixels.
void rowSegment(RowBytesFn body, bool dilate, const uint8_t* src, int64_t srcStep, uint32_t sb,
                uint8_t* dst, uint32_t db, int64_t width, const uint8_t* flags, int64_t mW,
                int64_t mH) {
  // Needs db in 0 to 7. With db = 3 and width 30 it writes 5 head pixels, 3 whole bytes and 1 tail
  // pixel. Only the body writes whole bytes, so destination bits outside the run keep their
  // values.
  if (width <= 0) return;
  int64_t x = 0;
  if (db != 0) {
    const int64_t head = std::min<int64_t>(width, 8 - db);
    for (; x < head; ++x) putBit(dst, db + x, rowPixel(dilate, src, srcStep, sb + x, flags, mW, mH));
    if (x == width) return;
    ++dst;
  }
  const int64_t full = (width - x) >> 3;
  if (full > 0) body(dilate, src, srcStep, sb + x, dst, full, flags, mW, mH);
  x += 8 * full;
  dst += full;
  for (int64_t i = 0; x + i < width; ++i)
    putBit(dst, i, rowPixel(dilate, src, srcStep, sb + x + i, flags, mW, mH));
}

// Both bodies share one signature and must give identical bytes, since the choice depends on
// simd::enabled() alone.
RowBytesFn chosenBody() { return simd::enabled() ? &vec::rowBytes : &rowBytesPlain; }

}  // namespace

namespace plain {
// Uses the scalar body whatever simd::enabled() says.
void rowKernel(bool dilate, const uint8_t* src, int64_t srcStep, uint32_t sb, uint8_t* dst,
               uint32_t db, int64_t width, const uint8_t* flags, int64_t mW, int64_t mH) {
  rowSegment(&rowBytesPlain, dilate, src, srcStep, sb, dst, db, width, flags, mW, mH);
}
}  // namespace plain

void dilateRow_1u_C1R(const uint8_t* src, int64_t srcStep, uint32_t srcBitOffset, uint8_t* dst,
                      uint32_t dstBitOffset, int64_t width, const uint8_t* maskFlags,
                      int64_t maskWidth, int64_t maskHeight) {
  rowSegment(chosenBody(), true, src, srcStep, srcBitOffset, dst, dstBitOffset, width, maskFlags,
             maskWidth, maskHeight);
}

// Takes the inverse flags, nonzero where the mask is zero, unlike dilateRow_1u_C1R.
void erodeRow_1u_C1R(const uint8_t* src, int64_t srcStep, uint32_t srcBitOffset, uint8_t* dst,
                     uint32_t dstBitOffset, int64_t width, const uint8_t* maskFlags,
                     int64_t maskWidth, int64_t maskHeight) {
  rowSegment(chosenBody(), false, src, srcStep, srcBitOffset, dst, dstBitOffset, width, maskFlags,
             maskWidth, maskHeight);
}

// ---- separable passes ------------------------------------------------------------
bool buildRowRuns(const Mask1u& m, RowRuns* out) {
  // Groups equal mask rows into patterns and stores each pattern as runs of set elements. A mask
  // with rows 00100, 00100, 11111, 00100, 00100 gives 2 patterns, 2 runs, runBegin 0, 1, 2 and row
  // patterns 0, 0, 1, 0, 0. On false the tables may be partly filled and must not be used.
  const int64_t mW = m.width, mH = m.height;
  if (mH > RowRuns::kMaxRows) return false;
  const uint8_t* first[RowRuns::kMaxPatterns];  // the first mask row of each pattern
  int64_t rows = 0, patterns = 0, runs = 0, longest = 1;
  for (int64_t r = 0; r < mH; ++r) {
    const uint8_t* row = m.maskBytes + r * mW;
    // An empty row changes neither the OR nor the AND, so it gets no entry; out->rows can
    // therefore be smaller than the mask height, even 0.
    if (std::all_of(row, row + mW, [](uint8_t b) { return b == 0; })) continue;
    int64_t p = 0;
    for (; p < patterns; ++p)
      if (std::equal(row, row + mW, first[p], [](uint8_t a, uint8_t b) { return (a != 0) == (b != 0); }))
        break;
    if (p == patterns) {
      if (patterns == RowRuns::kMaxPatterns) return false;
      first[patterns] = row;
      out->runBegin[patterns] = static_cast<int32_t>(runs);
      for (int64_t c = 0; c < mW;) {
        if (row[c] == 0) {
          ++c;
          continue;
        }
        int64_t k = 1;
        while (c + k < mW && row[c + k] != 0) ++k;
        if (runs == RowRuns::kMaxRuns) return false;
        // Finds the largest power of two not above k and covers the run with one or two spans of
        // that length. A run of 6 gets level 2: spans of 4 starting at c and c + 2. Their overlap
        // is harmless, because repeating a pixel does not change an OR or an AND. A second start
        // of -1 means that one span is enough.
        int32_t level = 0;
        while ((int64_t{2} << level) <= k) ++level;
        const int64_t span = int64_t{1} << level;
        out->run[runs++] = RowRuns::Run{static_cast<int32_t>(c),
                                        k == span ? -1 : static_cast<int32_t>(c + k - span), level};
        longest = std::max(longest, k);
        c += k;
      }
      ++patterns;
    }
    out->row[rows] = static_cast<int32_t>(r);
    out->pattern[rows] = static_cast<int32_t>(p);
    ++rows;
  }
  // Closing entry: the runs of pattern p are runBegin[p] up to but not including runBegin[p + 1],
  // for the last pattern too.
  out->runBegin[patterns] = static_cast<int32_t>(runs);
  // Counts the span lengths 1, 2, 4 and so on up to the longest run: a longest run of 6 needs 3
  // levels.
  int64_t levels = 1;
  while ((int64_t{2} << (levels - 1)) <= longest) ++levels;
  out->rows = rows;
  out->patterns = patterns;
  out->levels = levels;
  return true;
}

// ---- edge columns --------------------------------------------------------------
namespace {

// Bytes of the stack tile the edge columns are computed from.
constexpr int64_t kEdgeTileBytes = 16384;
// Limits one tile row to 2048 destination pixels.
constexpr int64_t kEdgeOutBytes = 256;

// Pixels x0 .. x0 + n - 1 of rows anchorY .. anchorY + rows - 1, whole
// bytes at a time: the window rows of a chunk of destination rows, with the
// border pixels the windows reach, are copied into a tile, the row-kernel
// body runs on the tile into whole bytes, and the n pixels are copied into
// place.  False when the tile does not fit the stack budget.
bool edgeTile(bool dilate, bool inMem, const uint8_t* src, int64_t srcStep, uint32_t sb,
              uint8_t* dst, int64_t dstStep, uint32_t db, int64_t width, int64_t x0, int64_t n,
              const Mask1u& m, int64_t rows, uint32_t borderType, uint8_t borderValue) {
  const int64_t mW = m.width, mH = m.height;
  const int64_t outBytes = (n + 7) >> 3;
  // The body works in whole bytes, so the tile must also serve the unused pixels of the last one.
  // With n = 5 and mW = 3 the wanted windows cover 7 bits, but the tile row needs 10, hence 2
  // bytes.
  const int64_t tileBits = 8 * outBytes + mW - 1, used = n + mW - 1;
  const int64_t tileStep = (tileBits + 7) >> 3;
  // Besides keeping the arrays in bounds, this guarantees that a tile holds at least mH rows, so
  // chunk is at least 1 and the loop below advances.
  if (outBytes > kEdgeOutBytes || tileStep * mH > kEdgeTileBytes) return false;
  alignas(64) uint8_t tile[kEdgeTileBytes];
  uint8_t out[kEdgeOutBytes];
  // Source pixels lo .. hi, of which first .. last lie in the region.
  const int64_t lo = x0 - m.anchorX, hi = x0 + n - 1 + m.rightReach;
  // A border is needed only where the windows leave the region. With x0 = 0 and anchorX = 2, lo is
  // -2 and first is 0, which gives a left border of 2; the copied part then starts at the region's
  // own edge pixel, the one replication must repeat.
  const int64_t first = std::max<int64_t>(lo, 0), last = std::min(hi, width - 1);
  const int64_t at = int64_t{sb} + first;
  const uint8_t* part = src + (at >> 3);
  const uint32_t partBit = static_cast<uint32_t>(at & 7);
  const int64_t chunk = kEdgeTileBytes / tileStep - (mH - 1);
  const auto body = chosenBody();
  const uint8_t* flags = dilate ? m.setFlags : m.clearFlags;
  for (int64_t i0 = 0; i0 < rows; i0 += chunk) {
    // k destination rows need k + mH - 1 window rows, so consecutive chunks copy mH - 1 source
    // rows again.
    const int64_t k = std::min(chunk, rows - i0), tileRows = k + mH - 1;
    const ImageSizeL from{last - first + 1, tileRows}, to{used, tileRows};
    borderCopy(inMem, part + i0 * srcStep, srcStep, partBit, &from, tile, tileStep, &to,
               static_cast<int32_t>(borderType), borderValue, 0, first - lo);
    // The spare pixels affect only output bits from n on, which the copyBits call below leaves
    // behind.
    for (int64_t r = 0; r < tileRows; ++r) fillBits(tile + r * tileStep, used, tileBits - used, false);
    for (int64_t i = 0; i < k; ++i) {
      body(dilate, tile + i * tileStep, tileStep, 0, out, outBytes, flags, mW, mH);
      copyBits(out, 0, dst + (m.anchorY + i0 + i) * dstStep, int64_t{db} + x0, n);
    }
  }
  return true;
}

}  // namespace

template <bool kDilate, bool kInMem>
void edgePixels(const uint8_t* src, int64_t srcStep, uint32_t sb, uint8_t* dst, int64_t dstStep,
                uint32_t db, int64_t width, int64_t x0, int64_t n, const Mask1u& m, int64_t rows,
                uint32_t borderType, uint8_t borderValue) {
  // Handles destination rows whose windows fit vertically, so only columns can fall outside. Tries
  // the tile first; the loop below computes the same pixels one at a time when the tile is too
  // large for the stack budget.
  if (rows <= 0 || n <= 0) return;
  if (edgeTile(kDilate, kInMem, src, srcStep, sb, dst, dstStep, db, width, x0, n, m, rows,
               borderType, borderValue))
    return;
  const int64_t aX = m.anchorX, mW = m.width, mH = m.height;
  const bool inLeft = kInMem && (borderType & BorderInMemLeft);
  const bool inRight = kInMem && (borderType & BorderInMemRight);
  const bool replicate = (borderType & 0xF) == BorderReplicate;
  const bool border = borderValue != 0;
  for (int64_t i = 0; i < rows; ++i) {
    const uint8_t* window = src + i * srcStep;
    uint8_t* out = dst + (m.anchorY + i) * dstStep;
    // Rows top to bottom, elements left to right; stops at the deciding one.
    auto pixel = [&](int64_t x) -> bool {
      for (int64_t r = 0; r < mH; ++r) {
        const uint8_t* row = window + r * srcStep;
        const uint8_t* mask = m.maskBytes + r * mW;
        for (int64_t c = 0; c < mW; ++c) {
          if (mask[c] == 0) continue;
          // The source column under mask element c: x = 1 with aX = 2 puts element 0 at p = -1.
          // Outside the row, pixels in memory take precedence over replication, and replication
          // over the constant.
          const int64_t p = x - aX + c;
          bool v;
          if (p < 0)
            v = inLeft ? bitAt(row, sb + p) : replicate ? bitAt(row, sb) : border;
          else if (p >= width)
            v = inRight ? bitAt(row, sb + p) : replicate ? bitAt(row, sb + width - 1) : border;
          else
            v = bitAt(row, sb + p);
          // A 1 settles a dilated pixel and a 0 settles an eroded one, which is exactly v ==
          // kDilate.
          if (v == kDilate) return kDilate;
        }
      }
      return !kDilate;
    };
    for (int64_t x = x0; x < x0 + n; ++x) putBit(out, db + x, pixel(x));
  }
}

template <bool kDilate, bool kInMem>
void edgeColumns(const uint8_t* src, int64_t srcStep, uint32_t sb, uint8_t* dst, int64_t dstStep,
                 uint32_t db, int64_t width, const Mask1u& m, int64_t rows, uint32_t borderType,
                 uint8_t borderValue) {
  // Covers just the anchorX leftmost and rightReach rightmost columns, without the widening to
  // byte boundaries that run applies. A reach of zero makes its call return at once.
  edgePixels<kDilate, kInMem>(src, srcStep, sb, dst, dstStep, db, width, 0, m.anchorX, m, rows,
                              borderType, borderValue);
  edgePixels<kDilate, kInMem>(src, srcStep, sb, dst, dstStep, db, width, width - m.rightReach,
                              m.rightReach, m, rows, borderType, borderValue);
}

#define OXV_MORPH1U_EDGE_INSTANCES(d, i)                                                         \
  template void edgeColumns<d, i>(const uint8_t*, int64_t, uint32_t, uint8_t*, int64_t, uint32_t, \
                                  int64_t, const Mask1u&, int64_t, uint32_t, uint8_t);           \
  template void edgePixels<d, i>(const uint8_t*, int64_t, uint32_t, uint8_t*, int64_t, uint32_t,  \
                                 int64_t, int64_t, int64_t, const Mask1u&, int64_t, uint32_t,    \
                                 uint8_t);
// The template bodies are defined only in this file, so callers elsewhere, such as run, link
// against these instances. All four combinations of operation and border source are needed.
OXV_MORPH1U_EDGE_INSTANCES(true, false)
OXV_MORPH1U_EDGE_INSTANCES(true, true)
OXV_MORPH1U_EDGE_INSTANCES(false, false)
OXV_MORPH1U_EDGE_INSTANCES(false, true)
#undef OXV_MORPH1U_EDGE_INSTANCES

#define OXV_MORPH1U_EDGE_MEMBER(name, dilate, inMem)                                          \
  void name(const uint8_t* src, int32_t srcStep, uint32_t srcBitOffset, uint8_t* dst,        \
            int32_t dstStep, uint32_t dstBitOffset, ImageSize roiSize,                       \
            const MorphologyBorder1uSpec* spec, int32_t rows, uint32_t borderType,           \
            uint8_t borderValue) {                                                           \
    edgeColumns<dilate, inMem>(src, srcStep, srcBitOffset, dst, dstStep, dstBitOffset,       \
                               roiSize.width, readSpec(spec), rows, borderType, borderValue); \
  }
OXV_MORPH1U_EDGE_MEMBER(dilateEdgeColumns_1u_C1R, true, false)
OXV_MORPH1U_EDGE_MEMBER(dilateEdgeColumnsInMem_1u_C1R, true, true)
OXV_MORPH1U_EDGE_MEMBER(erodeEdgeColumns_1u_C1R, false, false)
OXV_MORPH1U_EDGE_MEMBER(erodeEdgeColumnsInMem_1u_C1R, false, true)
#undef OXV_MORPH1U_EDGE_MEMBER

}  // namespace oxv::morph1u
