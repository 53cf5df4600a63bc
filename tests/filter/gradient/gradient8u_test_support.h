// Shared plumbing of the 8u-to-16s derivative tests: the five filters with
// both masks as test cases, an exact integer reference on the image padded
// by the test's own border rule, and one call with a 32-byte buffer behind
// a guard page.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "filter/gradient/gradient.h"
#include "filter/gradient/gradient_kernels_8u.h"
#include "gradient_test_support.h"
#include "guarded.h"

namespace gradtest8u {

using Entry = StatusCode (*)(const uint8_t*, int32_t, int16_t*, int32_t, ImageSize, int32_t,
                             uint32_t, uint8_t, uint8_t*);
using Image = gradtest::SourceImageT<uint8_t>;

struct Filter {
  const char* name;
  Entry entry;
  int32_t mask;
  // d(x, y) = sum wy[j] * wx[i] * P(x + i, y + j), offsets -r .. r.
  std::vector<int> wx, wy;
  int radius() const { return mask == MaskSize5x5 ? 2 : 1; }
};

inline const std::vector<int> kDiff3{-1, 0, 1}, kNegDiff3{1, 0, -1}, kSmooth121{1, 2, 1};
inline const std::vector<int> kDiff5{-1, -2, 0, 2, 1}, kNegDiff5{1, 2, 0, -2, -1};
inline const std::vector<int> kSmooth14641{1, 4, 6, 4, 1}, kScharr{3, 10, 3};

inline std::vector<Filter> allFilters() {
  using namespace oxv::gradient;
  return {
      {"SobelX3", &sobelXBorder_8u16s_C1R, MaskSize3x3, kDiff3, kSmooth121},
      {"SobelNegX3", &sobelNegXBorder_8u16s_C1R, MaskSize3x3, kNegDiff3, kSmooth121},
      {"SobelY3", &sobelYBorder_8u16s_C1R, MaskSize3x3, kSmooth121, kDiff3},
      {"SobelX5", &sobelXBorder_8u16s_C1R, MaskSize5x5, kDiff5, kSmooth14641},
      {"SobelNegX5", &sobelNegXBorder_8u16s_C1R, MaskSize5x5, kNegDiff5, kSmooth14641},
      {"SobelY5", &sobelYBorder_8u16s_C1R, MaskSize5x5, kSmooth14641, kDiff5},
      {"ScharrX", &scharrXBorder_8u16s_C1R, MaskSize3x3, kDiff3, kScharr},
      {"ScharrY", &scharrYBorder_8u16s_C1R, MaskSize3x3, kScharr, kDiff3},
  };
}

// The exact derivative at (x, y) of the padded image.
inline int reference(const Filter& f, const Image& s, int64_t x, int64_t y, uint32_t border,
                     uint8_t value) {
  const int r = f.radius();
  int sum = 0;
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i) {
      const int wgt = f.wy[j + r] * f.wx[i + r];
      if (wgt != 0)
        sum += wgt * static_cast<int>(gradtest::refPixel(s, x + i, y + j, border, value));
    }
  return sum;
}

// The filter on src into dst (16s, its own step) with a 32-byte buffer (what
// the size queries report for an 8u source) ending at a guard page.
inline StatusCode run(const Filter& f, const Image& src, int16_t* dst, int32_t dstStep,
                      uint32_t border, uint8_t value) {
  oxvtest::GuardedBuffer buffer(32);
  const ImageSize roi{static_cast<int32_t>(src.width()), static_cast<int32_t>(src.height())};
  return f.entry(src.region(), src.stepBytes(), dst, dstStep, roi, f.mask, border, value,
                 buffer.data());
}

}  // namespace gradtest8u
