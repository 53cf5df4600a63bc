// What the absolute-difference and motion-history tests share (one vector
// unit serves both): float bit patterns, a quiet NaN, and the walk over both
// kernels and a table of plane sizes.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "frame/simd.h"

namespace oxvtest::pixelrows {

inline uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// With the plain kernel, then the vector kernel, body(width, height, gap)
// for each {width, height, gap} row of sizes, under a trace naming
// them; a fatal failure ends the walk.
template <size_t N, typename Body>
void forKernelsAndSizes(const int (&sizes)[N][3], Body body) {
  for (const bool vector : {false, true}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (const auto& s : sizes) {
      SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " gap " << s[2] << " vector "
                                      << vector);
      body(s[0], s[1], s[2]);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace oxvtest::pixelrows
