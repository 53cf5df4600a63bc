// The arbitrary-mask plumbing of the flat morphology kernel tests: the mask
// block a spec holds (its odd-sized copy and analysis flags, read from a
// spec built by Init), the tap-count masks every element type runs, and the
// direct definition of a mask kernel over a source window.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "morph_support.h"
#include "morphology/morph_element.h"

namespace mtest {

// The mask block the kernels read (copy, lists, pairs), as a spec holds it.
struct MaskBlock {
  BuiltSpec spec;
  const uint8_t* copy;
  int w1, h1;
  uint32_t flags;
};

inline MaskBlock maskBlock(const Mask& m) {
  MaskBlock b{buildSpec(oxviMorphologyBorderGetSize_8u_C1R, {8, 8}, m), nullptr, m.w | 1, m.h | 1, 0};
  std::memcpy(&b.copy, b.spec.memory->bytes(), sizeof b.copy);
  b.flags = oxv::morph::specFlags(b.spec.spec());
  return b;
}

// One tap, 127 taps and 128 taps.
inline std::vector<Mask> tapCountMasks() {
  std::vector<Mask> masks;
  Mask single = rectMask(5, 5, 0);
  single.name = "single (3, 1)";
  single.bytes[3 * 5 + 1] = 1;
  masks.push_back(single);
  Mask t127 = rectMask(13, 11, 0);
  t127.name = "127 taps";
  for (int i = 0; i < 127; ++i) t127.bytes[i + 8] = 1;
  masks.push_back(t127);
  Mask t128 = t127;
  t128.name = "128 taps";
  t128.bytes[7] = 1;
  masks.push_back(t128);
  return masks;
}

// Rows x n destination elements: from `start`, `fold` over the block's
// selected elements of the source window at `src` (rows `step` elements
// apart, pixels `ch` elements apart), rows from the top, columns from the left.
template <typename T, typename Fold>
std::vector<T> maskReference(const MaskBlock& b, const T* src, int64_t step, int64_t n, int64_t rows,
                             int ch, T start, Fold fold) {
  std::vector<T> expected;
  for (int64_t y = 0; y < rows; ++y)
    for (int64_t x = 0; x < n; ++x) {
      T v = start;
      for (int r = 0; r < b.h1; ++r)
        for (int c = 0; c < b.w1; ++c)
          if (b.copy[r * b.w1 + c] != 0) v = fold(v, src[(y + r) * step + x + int64_t{c} * ch]);
      expected.push_back(v);
    }
  return expected;
}

}  // namespace mtest
