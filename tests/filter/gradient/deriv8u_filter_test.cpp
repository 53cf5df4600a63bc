// The five 8u-to-16s derivative filters (Sobel x, negated x and y with both
// masks, Scharr x and y) against an exact integer reference on the image
// padded by the border rule: region sizes at 1 and either side of every path
// switch, and one wider than a column strip; every border kind with subsets
// of the in-memory flags, and 0xF0; sources that hold only the pixels the
// flags declare readable (guard page before or after, other bytes in the
// gaps, positive and negative steps); padded destinations with canaries;
// plain and vector kernels alike.
#include <gtest/gtest.h>

#include <vector>

#include "frame/simd.h"
#include "gradient8u_test_support.h"

namespace {

using gradtest8u::Filter;
using gradtest8u::Image;

struct Size {
  int64_t w, h;
};

constexpr uint8_t kValue = 201;

// One case out of place, against the reference; false after a failure.
bool checkCase(const Filter& f, Size s, uint32_t border, int variant) {
  Image src(s.w, s.h, f.radius(), border, variant % 3, variant % 2 == 1, variant % 5 == 0);
  src.fillRandom(500u + static_cast<uint32_t>(variant));
  oxvtest::GuardedPlane<int16_t> dst(s.w, s.h, 1, (s.w + variant % 4) * 2);
  EXPECT_EQ(gradtest8u::run(f, src, dst.data(), dst.step32(), border, kValue), StatusNoError);
  EXPECT_TRUE(dst.canariesIntact()) << f.name << " " << s.w << "x" << s.h;
  int bad = 0;
  for (int64_t y = 0; y < s.h; ++y)
    for (int64_t x = 0; x < s.w; ++x) {
      const int want = gradtest8u::reference(f, src, x, y, border, kValue);
      if (dst.at(x, y) != want && bad++ < 3)
        ADD_FAILURE() << f.name << " " << s.w << "x" << s.h << " border "
                      << gradtest::borderName(border) << " variant " << variant << " at (" << x
                      << ", " << y << "): " << dst.at(x, y) << " vs " << want;
    }
  return bad == 0;
}

void runTable(const std::vector<int64_t>& ws3, const std::vector<int64_t>& ws5,
              const std::vector<int64_t>& hs3, const std::vector<int64_t>& hs5,
              const std::vector<uint32_t>& bs) {
  const bool vectors = oxv::gradient::gradientVectorKernels8u() != nullptr;
  int variant = 0;
  for (int vector = 0; vector <= (vectors ? 1 : 0); ++vector) {
    oxv::simd::ScopedKernelChoice choice(vector == 1);
    for (const Filter& f : gradtest8u::allFilters()) {
      const bool five = f.radius() == 2;
      for (int64_t w : five ? ws5 : ws3)
        for (int64_t h : five ? hs5 : hs3)
          for (uint32_t border : bs)
            if (!checkCase(f, {w, h}, border, ++variant)) return;
    }
  }
}

// At 1 and either side of the per-pixel limits (w 17, h 2 for 3x3; w 21,
// h 5 for 5x5), plus a width with several vectors and an odd tail.
TEST(DerivFilters8u, MatchTheReferenceOnEveryPathAndBorder) {
  runTable({1, 2, 16, 17, 18, 45}, {1, 2, 4, 20, 21, 22, 45}, {1, 2, 3, 6}, {1, 2, 4, 5, 6, 9},
           gradtest::derivBorders());
}

// Rows wider than one column strip of the engine (1024 columns), and tall
// regions either side of the per-pixel width limit.
TEST(DerivFilters8u, MatchTheReferenceAcrossColumnStripsAndTallRegions) {
  runTable({1030, 2049}, {1030, 2049}, {2, 3}, {5, 6}, {0x01, 0x43, 0x86, 0xB3, 0xF0});
  runTable({16, 17}, {20, 21}, {150}, {150}, {0x01, 0x43, 0x86, 0x33, 0xF0});
}

}  // namespace
