// Fixed-kernel filters: the pixels beyond the left and right ends of a row,
// shared by the float and the 8-bit row kernels (T = float or uint8_t).
//
// Each side is decided on its own: a side flagged BorderInMemLeft or
// BorderInMemRight is read from the memory beside the row whatever the kind;
// otherwise replicate repeats the end pixel, mirror reflects about it without
// repeating it and constant gives the border value.  BorderInMemTop and
// BorderInMemBottom play no part in a row.
#pragma once
#include <cstdint>

#include "oxvcv.h"

namespace oxv::fixed {

// Long-row entries of a BorderKernelTable, by slot: 0 constant (and
// BorderInMem), 1 replicate, 2 mirror (table entry 3).
enum BorderSlot : int { kSlotConst = 0, kSlotReplicate = 1, kSlotMirror = 2 };

// The pixels beyond the ends of a long row (width > radius) for an entry:
// left[k-1] = I(-k), right[k-1] = I(w-1+k), k = 1 .. R.  A side flagged in
// memory is read beside the row; the border value only on an unflagged side
// of the constant entry.
template <int R, typename T>
inline void longRowEdges(const T* s, int64_t w, int slot, int64_t borderType,
                         const T* pBorderValue, T* left, T* right) {
  const bool memLeft = (borderType & BorderInMemLeft) != 0;
  const bool memRight = (borderType & BorderInMemRight) != 0;
  for (int k = 1; k <= R; ++k) {
    left[k - 1] = memLeft                        ? s[-k]
                  : slot == kSlotConst           ? *pBorderValue
                  : slot == kSlotReplicate       ? s[0]
                                                 : s[k];
    right[k - 1] = memRight                      ? s[w - 1 + k]
                   : slot == kSlotConst          ? *pBorderValue
                   : slot == kSlotReplicate      ? s[w - 1]
                                                 : s[w - 1 - k];
  }
}

// Pixel i (-R <= i < w + R) of a short row by the border rule: a flagged
// side from memory; replicate repeats the end pixel; mirror reflects about
// it without repeating it (past the opposite end: the memory there when that
// side is flagged, else the reflection continues with period 2w - 2, a
// one-pixel row giving its pixel); constant (and every other kind) the value.
template <typename T>
inline T shortRowPixel(const T* s, int64_t w, int64_t i, uint32_t borderType, T borderValue) {
  if (i >= 0 && i < w) return s[i];
  const bool left = i < 0;
  if ((borderType & (left ? BorderInMemLeft : BorderInMemRight)) != 0) return s[i];
  const uint32_t kind = borderType & 15;
  if (kind == 1 || kind == 2 || kind == 4) return left ? s[0] : s[w - 1];
  if (kind != BorderMirror) return borderValue;
  const int64_t j = left ? -i : 2 * (w - 1) - i;
  if (j >= 0 && j < w) return s[j];
  if (j >= w && (borderType & BorderInMemRight) != 0) return s[j];
  if (j < 0 && (borderType & BorderInMemLeft) != 0) return s[j];
  if (w == 1) return s[0];
  const int64_t p = 2 * w - 2;
  int64_t m = i % p;
  if (m < 0) m += p;
  if (m >= w) m = p - m;
  return s[m];
}

}  // namespace oxv::fixed
