// Line suppression: the mask rule against a double reference of the window
// sums, the worked cases (constant source, one vertical edge, thresholds 0,
// 2 and NaN), and every kind, border and size through the tiled driver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "harris_support.h"

namespace harristest {
namespace {

struct Suppressed {
  std::vector<uint8_t> feature, out;
};

Suppressed suppress(const Source<uint8_t>& src, const Call& c, float threshold, uint32_t seed = 3) {
  const ImageSize roi{src.W, src.H};
  Suppressed r;
  std::mt19937 rng(seed);
  r.feature.resize(static_cast<size_t>(src.W) * src.H);
  for (uint8_t& f : r.feature) f = static_cast<uint8_t>(1 + rng() % 255);  // never 0
  GuardedBuffer buffer(static_cast<size_t>(querySize(roi, c.mask, c.w, DataType8u)));
  GuardedPlane<uint8_t> dst(src.W, src.H, 1, src.W + 7);
  EXPECT_EQ(oxviLineSuppression_8u_C1R(src.roi(), src.step(), r.feature.data(), src.W, dst.data(),
                                       dst.step32(), roi, c.kind, c.mask, c.w, threshold,
                                       static_cast<BorderType>(c.border),
                                       static_cast<uint8_t>(c.value), buffer.data()),
            StatusNoError);
  EXPECT_TRUE(dst.canariesIntact());
  r.out = dst.pixels();
  return r;
}

// The rule in double: keep when threshold (Sxx Syy - Sxy^2) >= (Sxx + Syy)^2
// (the means' w^4 cancels), or when the comparison is unordered.  Pixels
// within a relative 1e-4 of the boundary are skipped.
void expectMaskRule(const Source<uint8_t>& src, const Call& c, float threshold, const Suppressed& r,
                    const std::string& what) {
  const Tensor t = referenceTensor(src, c);
  int bad = 0, decided = 0;
  for (size_t i = 0; i < r.out.size() && bad < 5; ++i) {
    const double a = t.sxx[i], b = t.sxy[i], cc = t.syy[i];
    const double q = threshold * (a * cc - b * b), t2 = (a + cc) * (a + cc);
    bool keep;
    if (std::isnan(q)) {
      keep = true;
    } else {
      if (std::fabs(q - t2) <= 1e-4 * (t2 + std::fabs(threshold) * (a * cc + b * b))) continue;
      keep = !(q < t2);
    }
    ++decided;
    if (r.out[i] != (keep ? r.feature[i] : 0)) {
      ADD_FAILURE() << what << " pixel (" << i % src.W << "," << i / src.W << "): " << int(r.out[i])
                    << ", want " << (keep ? "kept" : "cleared");
      ++bad;
    }
  }
  EXPECT_GT(decided, static_cast<int>(r.out.size()) / 2) << what;
}

TEST(LineSuppression, ConstantSourceKeepsAll) {
  for (int32_t kind : {2, 5, 8})
    for (int32_t w : {1, 3, 4})
      for (float threshold : {0.0f, 2.0f, -7.0f, 1e30f}) {
        Call c;
        c.kind = kind;
        c.w = w;
        Source<uint8_t> src(41, 23, c.border, w, c.mask);
        src.fill([](int64_t, int64_t) { return 99; });
        const Suppressed r = suppress(src, c, threshold);
        EXPECT_EQ(r.out, r.feature) << kind << " " << w << " " << threshold;
      }
}

// One vertical step edge over the full height: B = C = 0, det = 0, so the
// pixels whose window holds a non-zero derivative are cleared whatever the
// finite threshold, and the others kept.
TEST(LineSuppression, VerticalEdgeClearsExactlyTheWindowsItReaches) {
  for (int32_t kind : {2, 5, 8})
    for (int32_t mask : {33, 55})
      for (int32_t w : {1, 2, 3, 5})
        for (float threshold : {0.0f, 2.0f, 4.0f, 1e6f, -3.0f}) {
          if (mask == 55 && kind != 2) continue;
          Call c;
          c.kind = kind;
          c.mask = mask;
          c.w = w;
          Source<uint8_t> src(130, 97, c.border, w, mask);
          src.fill([](int64_t x, int64_t) { return x < 61 ? 20 : 180; });
          const Suppressed r = suppress(src, c, threshold);
          const Tensor t = referenceTensor(src, c);
          for (size_t i = 0; i < r.out.size(); ++i) {
            ASSERT_EQ(t.sxy[i], 0.0);
            ASSERT_EQ(t.syy[i], 0.0);
            ASSERT_EQ(r.out[i], t.sxx[i] > 0 ? 0 : r.feature[i])
                << "kind " << kind << " mask " << mask << " w " << w << " threshold " << threshold
                << " column " << i % 130;
          }
        }
}

// Thresholds 0 and 2 clear every pixel whose window holds a non-zero
// derivative (q <= t2 / 2 there) and keep the flat ones; NaN keeps every
// pixel.  The flat part is the top-left quadrant: the box filter's running
// sums carry a residue of the texture before a pixel (left of it in its
// row, above it in its tile) into the means, so a flat pixel after texture
// need not have means of exactly 0.
TEST(LineSuppression, SmallAndNanThresholds) {
  Call c;
  c.w = 3;
  Source<uint8_t> src(120, 100, c.border, c.w, c.mask);
  std::mt19937 rng(8);
  src.fill([&](int64_t x, int64_t y) {
    return (x < 60 && y < 50) ? 60 : static_cast<int>(rng() % 256);
  });
  for (float threshold : {0.0f, 2.0f}) {
    const Suppressed r = suppress(src, c, threshold);
    const Tensor t = referenceTensor(src, c);
    int kept = 0;
    for (size_t i = 0; i < r.out.size(); ++i) {
      const bool flat = t.sxx[i] == 0 && t.syy[i] == 0;
      ASSERT_EQ(r.out[i], flat ? r.feature[i] : 0) << threshold << " pixel " << i;
      kept += flat;
    }
    EXPECT_GT(kept, 2000);
  }
  const Suppressed all = suppress(src, c, NAN);
  EXPECT_EQ(all.out, all.feature);
}

// Random sources (with flat and structured parts) through every kind,
// window and accepted border, plain and vector kernels.
TEST(LineSuppression, MatchesTheRuleEverywhere) {
  const uint32_t borders[] = {BorderReplicate, BorderConst, BorderInMem, BorderReplicate | 0x90,
                              BorderConst | 0x60};
  const ImageSize sizes[] = {{1, 1}, {5, 5}, {6, 4}, {17, 30}, {110, 95}};
  uint32_t seed = 21;
  for (bool vector : {true, false}) {
    oxv::simd::ScopedKernelChoice choice(vector);
    for (int32_t kind : {2, 5, 8})
      for (int32_t w : {1, 3, 4})
        for (uint32_t border : borders)
          for (const ImageSize size : sizes) {
            Call c;
            c.kind = kind;
            c.w = w;
            c.border = border;
            c.value = 140;
            Source<uint8_t> src(size.width, size.height, border, w, c.mask, 2);
            src.fillRandom(seed++, 90, 110);
            const std::string what = "kind " + std::to_string(kind) + " w " + std::to_string(w) +
                                     " border " + std::to_string(border) + " size " +
                                     std::to_string(size.width) + "x" + std::to_string(size.height);
            for (float threshold : {4.5f, 9.0f, 40.0f}) {
              const Suppressed r = suppress(src, c, threshold, seed);
              if (size.width * size.height > 4) expectMaskRule(src, c, threshold, r, what);
            }
          }
  }
}

}  // namespace
}  // namespace harristest
