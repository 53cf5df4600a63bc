// The twelve minimum and maximum exports against a plain raster scan of the
// values they visit: widths 1 to 70, heights 1 to 5, every element type,
// layout and channel of interest, padded steps whose gaps hold the ends of
// the range, random masks (dense, sparse, empty), values that tie often and
// values that rarely tie, signed zeros and infinities; each output set that
// picks a search of its own; the plain and the vector row operations.  Data
// with NaN have no reference: there the two kernel choices must give the
// same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "frame/simd.h"
#include "minmax_test_support.h"

namespace {

using mmtest::Expected;
using mmtest::Form;
using mmtest::Planes;
using mmtest::Result;
using oxv::simd::ScopedKernelChoice;

// All four outputs; each extreme alone, with and without its position;
// both values; both values with one position.
constexpr unsigned kSets[] = {15, 1, 2, 4, 8, 5, 10, 3, 7, 11};

// Mask densities: every pixel, most, a few, none.
constexpr int kDensities[] = {100, 60, 4, 0};

template <typename T>
void fillGapsWithEnds(Planes<T>& p) {
  p.fillGaps([](int64_t i) -> T {
    if constexpr (std::is_same_v<T, float>) {
      return i % 2 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    } else {
      return i % 2 ? std::numeric_limits<T>::max() : T(0);
    }
  });
}

template <typename T>
T sweepValue(std::mt19937& rng, bool tying) {
  if constexpr (std::is_same_v<T, float>) {
    // Now and then an infinity: an ordinary value.
    if (rng() % 97 == 0)
      return rng() % 2 ? std::numeric_limits<float>::infinity()
                       : -std::numeric_limits<float>::infinity();
  }
  return tying ? mmtest::tyingValue<T>(rng) : mmtest::spreadValue<T>(rng);
}

template <typename T>
void sweep() {
  std::mt19937 rng(1234 + sizeof(T));
#ifdef OXV_SANITIZE_BUILD
  const int widthStep = 3;
#else
  const int widthStep = 1;
#endif
  for (bool vector : {false, true}) {
    const ScopedKernelChoice choice(vector);
    for (int w = 1; w <= 70; w += (w < 40 ? 1 : widthStep))
      for (int h = 1; h <= 5; ++h)
        for (Form f : mmtest::kAllForms) {
          const bool three = mmtest::threeChannel(f);
          const bool m = mmtest::masked(f);
          const bool tying = (w + h) % 2 == 0;
          Planes<T> p(w, h, three, int64_t((w % 3) * 2 * sizeof(T)), (w + h) % 4);
          fillGapsWithEnds(p);
          p.src.fill([&](int64_t, int64_t, int) { return sweepValue<T>(rng, tying); });
          const int density = m ? kDensities[(w * 5 + h) % 4] : 100;
          p.mask.fill([&](int64_t, int64_t, int) {
            return int(rng() % 100) < density ? 1 + rng() % 255 : 0;
          });
          for (int coi = 1; coi <= (three ? 3 : 1); ++coi) {
            const Expected e = mmtest::scan(p, f, coi);
            for (unsigned given : kSets) {
              SCOPED_TRACE(mmtest::exportName<T>(f) + " " + std::to_string(w) + "x" +
                           std::to_string(h) + " coi " + std::to_string(coi) + " given " +
                           mmtest::givenName(given) + (vector ? " vector" : " plain"));
              const Result r = p.run(f, coi, given);
              if (given == 15u) {
                mmtest::expectMatches(r, e, m);
              } else {
                EXPECT_EQ(r.status,
                          m && e.empty ? StatusWarningNoMaskPixels : StatusNoError);
                if (given & 1u) EXPECT_TRUE(r.min == e.min) << r.min << " vs " << e.min;
                if (given & 2u) EXPECT_TRUE(r.max == e.max) << r.max << " vs " << e.max;
                if (given & 4u) EXPECT_TRUE(mmtest::samePoint(r.minIndex, e.minIndex));
                if (given & 8u) EXPECT_TRUE(mmtest::samePoint(r.maxIndex, e.maxIndex));
                if (!(given & 1u)) EXPECT_EQ(r.min, mmtest::kUntouchedValue);
                if (!(given & 8u)) EXPECT_TRUE(mmtest::samePoint(r.maxIndex, mmtest::kUntouchedPoint));
              }
              if (::testing::Test::HasFailure()) return;
            }
          }
        }
  }
}

TEST(MinMaxReference, EveryFormAgainstARasterScan8u) { sweep<uint8_t>(); }
TEST(MinMaxReference, EveryFormAgainstARasterScan16u) { sweep<uint16_t>(); }
TEST(MinMaxReference, EveryFormAgainstARasterScan32f) { sweep<float>(); }

// 32f data with NaN among few levels and signed zeros: the vector row
// operations give the plain ones' bits for every output set.
TEST(MinMaxReference, VectorEqualsPlainWithNaN) {
  if (!oxv::simd::enabled()) GTEST_SKIP() << "no vector kernels on this processor";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float levels[] = {nan, -0.0f, 0.0f, 2.0f, -2.0f, 1e30f, nan, 5.0f};
  std::mt19937 rng(77);
  for (int w : {1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 70})
    for (int h : {1, 2, 5})
      for (int rep = 0; rep < 3; ++rep)
        for (Form f : mmtest::kAllForms) {
          const bool three = mmtest::threeChannel(f);
          Planes<float> p(w, h, three, 4 * (w % 2), 1);
          // Some regions start with NaN, some are mostly NaN.
          const int n = rep == 2 ? 2 : 8;
          p.src.fill([&](int64_t, int64_t, int) { return levels[rng() % n]; });
          p.mask.fill([&](int64_t, int64_t, int) { return rng() % 3 != 0 ? 1 : 0; });
          for (int coi = 1; coi <= (three ? 3 : 1); ++coi)
            for (unsigned given = 0; given < 16; ++given) {
              Result a, b;
              {
                const ScopedKernelChoice choice(false);
                a = p.run(f, coi, given);
              }
              {
                const ScopedKernelChoice choice(true);
                b = p.run(f, coi, given);
              }
              SCOPED_TRACE(mmtest::exportName<float>(f) + " " + std::to_string(w) + "x" +
                           std::to_string(h) + " coi " + std::to_string(coi) + " given " +
                           mmtest::givenName(given));
              ASSERT_EQ(a.status, b.status);
              ASSERT_EQ(mmtest::bitsOf(a.min), mmtest::bitsOf(b.min));
              ASSERT_EQ(mmtest::bitsOf(a.max), mmtest::bitsOf(b.max));
              ASSERT_TRUE(mmtest::samePoint(a.minIndex, b.minIndex));
              ASSERT_TRUE(mmtest::samePoint(a.maxIndex, b.maxIndex));
              // Positions stay inside the region, or (-1, -1) where the
              // one-channel searches found no element equal to a NaN.
              for (ImagePoint q : {a.minIndex, a.maxIndex}) {
                if (q.x == mmtest::kUntouchedPoint.x || (q.x == -1 && q.y == -1)) continue;
                EXPECT_GE(q.x, 0);
                EXPECT_LT(q.x, w);
                EXPECT_GE(q.y, 0);
                EXPECT_LT(q.y, h);
              }
            }
        }
}

}  // namespace
