// The five 32f derivative filters (Sobel x, negated x and y with both masks,
// Scharr x and y) against a double reference on the image padded by the
// border rule, over region sizes at 1 and around every route switch, every
// border kind with subsets of the in-memory flags, sources that hold only
// the pixels the flags declare readable (guard page before or after, NaN in
// the gaps, positive and negative steps), padded destinations with canaries
// and work buffers of exactly the reported size; and the same calls in place,
// which give the bytes of the call with separate planes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fake_core.h"
#include "frame/simd.h"
#include "gradient_test_support.h"

namespace {

using gradtest::Filter;
using gradtest::SourceImage;

struct Size {
  int64_t w, h;
};

// At 1, and either side of the pixel-route limits (w 17, h 2 for 3x3; w 21,
// h 5 for 5x5), plus sizes with several vectors and odd tails.
std::vector<Size> sizesFor(const Filter& f) {
  const std::vector<int64_t> ws = f.radius() == 1 ? std::vector<int64_t>{1, 2, 3, 16, 17, 18, 45}
                                                  : std::vector<int64_t>{1, 2, 4, 20, 21, 22, 45};
  const std::vector<int64_t> hs =
      f.radius() == 1 ? std::vector<int64_t>{1, 2, 3, 7} : std::vector<int64_t>{1, 2, 4, 5, 6, 9};
  std::vector<Size> out;
  for (int64_t w : ws)
    for (int64_t h : hs) out.push_back({w, h});
  return out;
}

constexpr float kValue = 3.25f;

// Runs one case out of place and checks it against the reference; returns
// the destination's region.
std::vector<float> checkAgainstReference(const Filter& f, Size s, uint32_t border, int variant) {
  SourceImage src(s.w, s.h, f.radius(), border, variant % 3, variant % 2 == 1, variant % 5 == 0);
  src.fillRandom(1000u + static_cast<uint32_t>(variant));
  oxvtest::GuardedPlane<float> dst(s.w, s.h, 1, (s.w + variant % 4) * 4);
  EXPECT_EQ(gradtest::run(f, src, dst.data(), dst.step32(), border, kValue, variant % 32),
            StatusNoError);
  EXPECT_TRUE(dst.canariesIntact());
  int bad = 0;
  for (int64_t y = 0; y < s.h; ++y)
    for (int64_t x = 0; x < s.w; ++x) {
      const auto ref = gradtest::reference(f, src, x, y, border, kValue);
      const float got = dst.at(x, y);
      if (!gradtest::closeToReference(got, ref) && bad++ < 3)
        ADD_FAILURE() << f.name << " " << s.w << "x" << s.h << " border "
                      << gradtest::borderName(border) << " variant " << variant << " at (" << x
                      << ", " << y << "): " << got << " vs " << ref.value;
    }
  return dst.pixels();
}

std::vector<float> runInPlace(const Filter& f, Size s, uint32_t border, int variant) {
  SourceImage img(s.w, s.h, f.radius(), border, variant % 3, variant % 2 == 1, variant % 5 == 0);
  img.fillRandom(1000u + static_cast<uint32_t>(variant));
  EXPECT_EQ(gradtest::run(f, img, img.region(), img.stepBytes(), border, kValue, variant % 32),
            StatusNoError);
  std::vector<float> out;
  for (int64_t y = 0; y < s.h; ++y)
    for (int64_t x = 0; x < s.w; ++x) out.push_back(img.at(x, y));
  return out;
}

bool sameBytes(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(DerivFilters32f, MatchTheReferenceOnEveryRouteAndBorderAndRunInPlace) {
  int variant = 0;
  for (const Filter& f : gradtest::allFilters())
    for (Size s : sizesFor(f))
      for (uint32_t border : gradtest::derivBorders()) {
        ++variant;
        const auto separate = checkAgainstReference(f, s, border, variant);
        const auto inPlace = runInPlace(f, s, border, variant);
        EXPECT_TRUE(sameBytes(separate, inPlace))
            << f.name << " " << s.w << "x" << s.h << " border " << gradtest::borderName(border)
            << " in place differs from separate planes";
        if (HasFailure()) return;
      }
}

// Whether the plain and the vector kernels give the same bytes for one call
// (destination rows stepBytes apart, 0: packed), canaries intact.
bool plainAndVectorAgree(const Filter& f, Size s, uint32_t border, uint32_t seed, int64_t stepBytes = 0) {
  std::vector<float> got[2];
  for (int vector = 0; vector < 2; ++vector) {
    oxv::simd::ScopedKernelChoice choice(vector == 1);
    SourceImage src(s.w, s.h, f.radius(), border, 1);
    src.fillRandom(seed);
    oxvtest::GuardedPlane<float> dst(s.w, s.h, 1, stepBytes);
    if (gradtest::run(f, src, dst.data(), dst.step32(), border, kValue) != StatusNoError ||
        !dst.canariesIntact())
      return false;
    got[vector] = dst.pixels();
  }
  return sameBytes(got[0], got[1]);
}

// The plain kernels and the vector kernels give the same bytes through every
// route (where the processor has vector kernels).
TEST(DerivFilters32f, PlainAndVectorKernelsGiveTheSameBytes) {
  if (oxv::gradient::gradientVectorKernels() == nullptr) GTEST_SKIP() << "no vector kernels";
  const std::vector<Size> sizes{{17, 2}, {21, 5}, {40, 6}, {77, 9}, {200, 3}};
  int variant = 0;
  for (const Filter& f : gradtest::allFilters())
    for (Size s : sizes)
      for (uint32_t border : {0xF0u, 0x01u, 0x03u, 0x06u, 0xC1u, 0x73u, 0xB6u}) {
        ++variant;
        EXPECT_TRUE(plainAndVectorAgree(f, s, border, 77u + static_cast<uint32_t>(variant)))
            << f.name << " " << s.w << "x" << s.h << " border " << gradtest::borderName(border);
      }
}

// Destinations of 4 MiB and more that share no byte with the source are
// written past the cache on the whole-image and row routes: the same bytes
// as the plain kernels, at any row alignment (steps one float past the
// width), every border kind.
TEST(DerivFilters32f, LargeDestinationsWrittenPastTheCacheKeepTheirBytes) {
  if (oxv::gradient::gradientVectorKernels() == nullptr) GTEST_SKIP() << "no vector kernels";
  const Size s{1031, 1029};  // 4.05 MiB of floats
  int variant = 0;
  for (const Filter& f : gradtest::allFilters())
    for (uint32_t border : {0xF0u, 0x01u, 0x36u, 0xC3u})
      for (int64_t pad : {0, 1, 3}) {
        if (border != 0xF0u && pad == 3) continue;
        ++variant;
        EXPECT_TRUE(plainAndVectorAgree(f, s, border, 500u + static_cast<uint32_t>(variant), (s.w + pad) * 4))
            << f.name << " border " << gradtest::borderName(border) << " pad " << pad;
      }
}


// Sources of half the cache and more have their next rows requested, and
// the row route runs in bands of columns when the planes are apart.  Under
// a cache answer of 4 KiB small planes take those paths: the bytes equal
// those of the call under a cache answer too large for them (one band,
// nothing requested), and the double reference; widths either side of the
// band split, destination rows at every alignment (steps one float past
// the width over 17 rows), in-memory sides, in place (the out-of-place
// bytes), destinations ending at a guard page.
TEST(DerivFilters32f, RowsRequestedAheadAndBandsKeepTheirBytes) {
  const std::vector<Size> sizes{{2047, 6}, {2048, 17}, {2049, 5}, {3073, 9}};
  const std::vector<uint32_t> kinds{0xF0u, 0x01u, 0x03u, 0x06u, 0x51u, 0xA3u, 0x36u, 0xC1u};
  int variant = 0;
  for (const Filter& f : gradtest::allFilters())
    for (Size s : sizes)
      for (uint32_t border : kinds)
        for (int64_t pad : {0, 1}) {
          ++variant;
          std::vector<float> got[2];
          for (int small = 0; small < 2; ++small) {
            oxvtest::ScopedFakeCache cache = small == 1 ? oxvtest::ScopedFakeCache::ofSize(4096)
                                                        : oxvtest::ScopedFakeCache::ofSize(0x7FFFFFFF);
            SourceImage src(s.w, s.h, f.radius(), border, variant % 3, variant % 2 == 1);
            src.fillRandom(900u + static_cast<uint32_t>(variant));
            oxvtest::GuardedPlane<float> dst(s.w, s.h, 1, (s.w + pad) * 4);
            ASSERT_EQ(gradtest::run(f, src, dst.data(), dst.step32(), border, kValue),
                      StatusNoError);
            ASSERT_TRUE(dst.canariesIntact()) << f.name;
            got[small] = dst.pixels();
            if (small == 1 && pad == 0) {
              for (int64_t y = 0; y < s.h; ++y)
                for (int64_t x : {int64_t{0}, int64_t{1}, s.w / 2 - 1, s.w / 2, s.w - 2, s.w - 1}) {
                  const auto ref = gradtest::reference(f, src, x, y, border, kValue);
                  EXPECT_TRUE(gradtest::closeToReference(dst.at(x, y), ref))
                      << f.name << " " << s.w << "x" << s.h << " border "
                      << gradtest::borderName(border) << " at (" << x << ", " << y << ")";
                }
              for (int64_t x = 0; x < s.w; x += 97) {
                const auto ref = gradtest::reference(f, src, x, s.h / 2, border, kValue);
                EXPECT_TRUE(gradtest::closeToReference(dst.at(x, s.h / 2), ref))
                    << f.name << " " << s.w << "x" << s.h << " at (" << x << ")";
              }
            }
          }
          EXPECT_TRUE(sameBytes(got[0], got[1]))
              << f.name << " " << s.w << "x" << s.h << " border " << gradtest::borderName(border)
              << " pad " << pad << ": requested or banded rows differ";
          if (pad == 0) {
            oxvtest::ScopedFakeCache cache = oxvtest::ScopedFakeCache::ofSize(4096);
            EXPECT_TRUE(sameBytes(runInPlace(f, s, border, variant), [&] {
              SourceImage img(s.w, s.h, f.radius(), border, variant % 3, variant % 2 == 1,
                              variant % 5 == 0);
              img.fillRandom(1000u + static_cast<uint32_t>(variant));
              oxvtest::GuardedPlane<float> dst(s.w, s.h, 1);
              EXPECT_EQ(gradtest::run(f, img, dst.data(), dst.step32(), border, kValue),
                        StatusNoError);
              return dst.pixels();
            }())) << f.name << " " << s.w << "x" << s.h << " border "
                  << gradtest::borderName(border) << " in place differs";
          }
          if (HasFailure()) return;
        }
}

}  // namespace
