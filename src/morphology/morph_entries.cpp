// Flat morphology: the entry table, the plain-copy table, the entries and the
// 8u bodies.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "border/border.h"
#include "morphology/morph_body.h"
#include "morphology/morph_engine.h"
#include "morphology/morph_kernels_16.h"
#include "morphology/morph_kernels_32f.h"
#include "morphology/morph_kernels_8u.h"

namespace oxv::morph {

// ---- bodies -----------------------------------------------------------------------
void dilateBody_8u(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                   ImageSize roi, ImageSize maskSize, int32_t channels, const uint8_t* pMask,
                   uint32_t maskFlags, uint8_t* pBodyArea) {
  morphBody<uint8_t, MorphOpDilate>(pSrc, srcStep, pDst, dstStep, roi.width, roi.height,
                                    maskSize.width, maskSize.height, channels, pMask, maskFlags,
                                    pBodyArea);
}
void erodeBody_8u(const uint8_t* pSrc, int64_t srcStep, uint8_t* pDst, int64_t dstStep,
                  ImageSize roi, ImageSize maskSize, int32_t channels, const uint8_t* pMask,
                  uint32_t maskFlags, uint8_t* pBodyArea) {
  morphBody<uint8_t, MorphOpErode>(pSrc, srcStep, pDst, dstStep, roi.width, roi.height,
                                   maskSize.width, maskSize.height, channels, pMask, maskFlags,
                                   pBodyArea);
}

// ---- entries: widen the steps, add the channel count ----------------------------------
#define OXV_MORPH_ENTRY_DEF(op, suffix, ch)                                                    \
  void op##Entry_##suffix(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep,    \
                          ImageSize roi, ImageSize maskSize, const uint8_t* pMask,           \
                          uint32_t maskFlags, uint8_t* pBodyArea) {                          \
    op##Body_8u(static_cast<const uint8_t*>(pSrc), srcStep, static_cast<uint8_t*>(pDst),     \
                dstStep, roi, maskSize, ch, pMask, maskFlags, pBodyArea);                    \
  }
OXV_MORPH_ENTRY_DEF(dilate, 8u_C1R, 1)
OXV_MORPH_ENTRY_DEF(dilate, 8u_C3R, 3)
OXV_MORPH_ENTRY_DEF(dilate, 8u_C4R, 4)
OXV_MORPH_ENTRY_DEF(erode, 8u_C1R, 1)
OXV_MORPH_ENTRY_DEF(erode, 8u_C3R, 3)
OXV_MORPH_ENTRY_DEF(erode, 8u_C4R, 4)
#undef OXV_MORPH_ENTRY_DEF

// ---- side pieces of full rectangles straight from the source -----------------------------
// Blocks of rows: the row values of each window row (the window clamped to
// the region's columns, the constant folded in) laid back to back, pw x ch
// elements a row, then one column pass over the block at that pitch (each
// destination row's mH window rows lie one pitch apart, as in NarrowWalk),
// and each destination row takes its pw x ch elements.  This replaces a
// bordered strip copy of each of the piece's rows and a narrow walk over
// it: for a 5x5 8u C1 region of 640x480, the two side pieces of two
// columns took about a third of the call.
constexpr int64_t kClampedSideElements = 4096;
constexpr int64_t kClampedSideMinRows = 8;

// kCh, kR > 0: the channel count and the reach of an odd mask width (mW =
// 2 kR + 1, so pw = kR) fixed, the row values' folds unrolled; 0: as passed.
template <typename T, MorphOp Op, int kCh, int kR>
void clampedSide(const uint8_t* top, int64_t srcStep, uint8_t* dst, int64_t dstStep, int64_t W,
                 int64_t x0, int64_t pwArg, int64_t h, int64_t mW, int64_t mH, int32_t chArg,
                 const void* value) {
  auto fold = [](T a, T b) { return Op == MorphOpDilate ? (a < b ? b : a) : (b < a ? b : a); };
  const int64_t ch = kCh > 0 ? kCh : chArg;
  const int64_t ax = kR > 0 ? kR : (mW - 1) >> 1, rx = kR > 0 ? kR : mW - 1 - ax;
  const int64_t n = (kR > 0 ? kR : pwArg) * ch;
  const T* v = static_cast<const T*>(value);
  alignas(32) T rows[kClampedSideElements];
  alignas(32) T cols[kClampedSideElements];
  const int64_t block = kClampedSideElements / n - (mH - 1);
  // Left pieces fold columns [0, x + rx] (x + rx < W - 1, as mW < W), right
  // ones [x - ax, W - 1] (x - ax > 0): each element one fold past its
  // neighbour's, from the one nearest the region's end.
  auto rowValues = [&](const T* s, T* out) {
    if (x0 == 0) {
      for (int64_t c = 0; c < ch; ++c) {
        T acc = v != nullptr ? fold(s[c], v[c]) : s[c];
        for (int64_t k = 1; k <= rx; ++k) acc = fold(acc, s[k * ch + c]);
        out[c] = acc;
      }
      for (int64_t e = ch; e < n; ++e) out[e] = fold(out[e - ch], s[e + rx * ch]);
    } else {
      const T* end = s + (W - 1) * ch;
      T* last = out + n - ch;
      for (int64_t c = 0; c < ch; ++c) {
        T acc = v != nullptr ? fold(end[c], v[c]) : end[c];
        for (int64_t k = 1; k <= ax; ++k) acc = fold(acc, end[c - k * ch]);
        last[c] = acc;
      }
      const T* from = s + (x0 - ax) * ch;
      for (int64_t e = n - ch - 1; e >= 0; --e) out[e] = fold(out[e + ch], from[e]);
    }
  };
  for (int64_t y0 = 0; y0 < h; y0 += block) {
    const int64_t b = std::min(block, h - y0);
    for (int64_t r = 0; r < b + mH - 1; ++r)
      rowValues(reinterpret_cast<const T*>(top + (y0 + r) * srcStep), rows + r * n);
    MorphKernels<T, Op>::columnPass(rows, static_cast<uint64_t>(n), cols, b * n, mH);
    for (int64_t y = 0; y < b; ++y) {
      uint8_t* o = dst + (y0 + y) * dstStep + x0 * ch * static_cast<int64_t>(sizeof(T));
      std::memcpy(o, cols + y * n, static_cast<size_t>(n) * sizeof(T));
    }
  }
}

template <typename T, MorphOp Op>
MorphClampedSideFn clampedSideOf(int32_t channels, int64_t mW) {
  auto byReach = [mW](auto c) -> MorphClampedSideFn {
    constexpr int kCh = decltype(c)::value;
    switch (mW) {
      case 3: return clampedSide<T, Op, kCh, 1>;
      case 5: return clampedSide<T, Op, kCh, 2>;
      case 7: return clampedSide<T, Op, kCh, 3>;
      default: return clampedSide<T, Op, 0, 0>;
    }
  };
  switch (channels) {
    case 1: return byReach(std::integral_constant<int, 1>{});
    case 3: return byReach(std::integral_constant<int, 3>{});
    case 4: return byReach(std::integral_constant<int, 4>{});
    default: return clampedSide<T, Op, 0, 0>;
  }
}

MorphClampedSideFn morphClampedSideFn(int32_t op, int32_t dataType, int32_t channels,
                                      int32_t kind, int64_t mW, int64_t mH, uint32_t maskFlags) {
  if ((maskFlags & MorphMaskFull) == 0) return nullptr;
  if (kind != BorderReplicate && kind != BorderConst && !(kind == BorderMirror && (mW & 1) != 0))
    return nullptr;
  // The widest piece (the reach of one side) with a block of rows.
  const int64_t n = (mW / 2) * channels;
  if (n == 0 || kClampedSideElements / n - (mH - 1) < kClampedSideMinRows) return nullptr;
  const bool dilate = op == MorphOpDilate;
  switch (dataType) {
    case DataType8u:
      return dilate ? clampedSideOf<uint8_t, MorphOpDilate>(channels, mW)
                    : clampedSideOf<uint8_t, MorphOpErode>(channels, mW);
    case DataType16u:
      return dilate ? clampedSideOf<uint16_t, MorphOpDilate>(channels, mW)
                    : clampedSideOf<uint16_t, MorphOpErode>(channels, mW);
    case DataType16s:
      return dilate ? clampedSideOf<int16_t, MorphOpDilate>(channels, mW)
                    : clampedSideOf<int16_t, MorphOpErode>(channels, mW);
    default:
      return nullptr;
  }
}

// ---- tables ---------------------------------------------------------------------------
// Index op x 16 + type slot x 4 + channel slot.  The 16-bit bodies are their
// own entries (one channel: slots 1 to 3 of their groups are never
// selected); the 8u and 32f entries add the channel count of their slot.
const MorphEntryTable& morphEntryTable() {
  static constexpr MorphEntryTable kTable{{
      // dilation: 8u C1, C4, C3, spare
      dilateEntry_8u_C1R, dilateEntry_8u_C4R, dilateEntry_8u_C3R, dilateEntry_8u_C3R,
      // 16s C1
      dilateBody_16s, nullptr, nullptr, nullptr,
      // 16u C1
      dilateBody_16u, nullptr, nullptr, nullptr,
      // 32f C1, C4, C3, spare
      dilateEntry_32f_C1R, dilateEntry_32f_C4R, dilateEntry_32f_C3R, dilateEntry_32f_C3R,
      // erosion
      erodeEntry_8u_C1R, erodeEntry_8u_C4R, erodeEntry_8u_C3R, erodeEntry_8u_C3R,
      erodeBody_16s, nullptr, nullptr, nullptr,
      erodeBody_16u, nullptr, nullptr, nullptr,
      erodeEntry_32f_C1R, erodeEntry_32f_C4R, erodeEntry_32f_C3R, erodeEntry_32f_C3R,
  }, morphClampedSideFn};
  return kTable;
}

MorphPlainCopyFn morphPlainCopy(int32_t index) {
  static constexpr MorphPlainCopyFn kTable[16] = {
      copyRegion_8u_C1R,  copyRegion_32f_C1R, copyRegion_8u_C3R,  copyRegion_8u_C3R,   // 8u
      copyRegion_16u_C1R, nullptr,            nullptr,            nullptr,             // 16s
      copyRegion_16u_C1R, nullptr,            nullptr,            nullptr,             // 16u
      copyRegion_32f_C1R, copyRegion_32f_C4R, copyRegion_32f_C3R, copyRegion_32f_C3R,  // 32f
  };
  return kTable[index];
}

}  // namespace oxv::morph
