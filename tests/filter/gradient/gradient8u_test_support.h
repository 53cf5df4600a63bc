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

using Filter = gradtest::FilterOf<Entry, int>;

inline std::vector<Filter> allFilters() {
  using namespace oxv::gradient;
  return gradtest::filtersOf<int>(&sobelXBorder_8u16s_C1R, &sobelNegXBorder_8u16s_C1R,
                                  &sobelYBorder_8u16s_C1R, &scharrXBorder_8u16s_C1R,
                                  &scharrYBorder_8u16s_C1R);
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
