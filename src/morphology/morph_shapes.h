// The stored mask patterns (the 3x3 cross, the 5x5 diamond, the 7x7 disk):
// the masks morphologyBorderSpecInit compares a mask copy with, and the same
// patterns as one run per row for the pattern kernels.
#pragma once
#include <cstdint>

#include "morphology/morph_element.h"

namespace oxv::morph {

// Row by row, '1' for a selected element.
inline constexpr char kMorphCross3x3[] = "010" "111" "010";
inline constexpr char kMorphDiamond5x5[] = "00100" "01110" "11111" "01110" "00100";
inline constexpr char kMorphDisk7x7[] =
    "0001000" "0111110" "0111110" "1111111" "0111110" "0111110" "0001000";

// A pattern as one centred run per row: row j selects the columns
// start[j] .. start[j] + length[j] - 1 of a size x size window (start[j] =
// half - halfWidth[j], length[j] = 2 halfWidth[j] + 1, half = size / 2).
struct MorphPatternRows {
  int size;
  int halfWidth[7];
  int start[7];
  int length[7];
};

constexpr MorphPatternRows morphPatternRows(const char* pattern, int size) {
  MorphPatternRows p{size, {}, {}, {}};
  for (int j = 0; j < size; ++j) {
    int first = size, count = 0;
    for (int k = 0; k < size; ++k)
      if (pattern[j * size + k] == '1') {
        if (first == size) first = k;
        ++count;
      }
    p.start[j] = first;
    p.length[j] = count;
    p.halfWidth[j] = size / 2 - first;
  }
  return p;
}

inline constexpr MorphPatternRows kMorphCrossRows = morphPatternRows(kMorphCross3x3, 3);
inline constexpr MorphPatternRows kMorphDiamondRows = morphPatternRows(kMorphDiamond5x5, 5);
inline constexpr MorphPatternRows kMorphDiskRows = morphPatternRows(kMorphDisk7x7, 7);

// Every row is one run centred on the middle column.
constexpr bool morphPatternIsCentred(const MorphPatternRows& p) {
  for (int j = 0; j < p.size; ++j)
    if (p.length[j] != 2 * p.halfWidth[j] + 1 || p.halfWidth[j] < 0) return false;
  return true;
}
static_assert(morphPatternIsCentred(kMorphCrossRows) && morphPatternIsCentred(kMorphDiamondRows) &&
              morphPatternIsCentred(kMorphDiskRows));
static_assert(kMorphDiskRows.start[0] == 3 && kMorphDiskRows.length[3] == 7 &&
              kMorphDiamondRows.length[2] == 5 && kMorphCrossRows.start[1] == 0);

// The pattern the flags name: 0x500 the disk, else 0x300 the diamond, else
// 0x100 the cross; null without 0x100.
inline const MorphPatternRows* morphPatternOf(uint32_t flags) {
  if ((flags & (MorphMaskPattern | MorphMaskDisk7x7)) == (MorphMaskPattern | MorphMaskDisk7x7))
    return &kMorphDiskRows;
  if ((flags & (MorphMaskPattern | MorphMaskDiamond5x5)) == (MorphMaskPattern | MorphMaskDiamond5x5))
    return &kMorphDiamondRows;
  if ((flags & MorphMaskPattern) != 0) return &kMorphCrossRows;
  return nullptr;
}

}  // namespace oxv::morph
