// Every norm export against the plain reference of norm_test_support.h, bit
// for bit: widths around every block of the arrangements (32, 16, 8 and 4
// pixels) and the vectors, padded steps (odd for 8u), random masks, every
// channel of interest, the plain and the vector kernels, and for 32f every
// rounding mode.  Unselected pixels and the other two channels hold NaN,
// infinities or the largest value, which must never reach a result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "frame/simd.h"
#include "mxcsr.h"
#include "norm_test_support.h"

namespace {

using ntest::Family;
using ntest::Norm;
using ntest::Planes;
using oxv::simd::ScopedKernelChoice;

constexpr int64_t kWidths[] = {1,  2,  3,  4,  5,  7,  8,  9,  12, 15, 16,  17,  20,  23,
                               24, 25, 28, 31, 32, 33, 36, 40, 47, 48, 49,  63,  64,  65,
                               95, 96, 97, 100, 127, 128, 129, 257, 300};
constexpr int64_t kHeights[] = {1, 2, 5};

// What unselected pixels and the other channels hold.
template <typename T>
T junk(std::mt19937& rng) {
  if constexpr (std::is_same_v<T, float>) {
    const float v[3] = {std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()};
    return v[rng() % 3];
  } else {
    return std::numeric_limits<T>::max();
  }
}

// 32f: values that round in single precision, mixed with a few large and
// many small ones (2^20 .. 2^40 against 2^-40 .. 2^-10), so that the lanes'
// partial sums lie far apart and their double totals round too.
template <typename T>
T value(std::mt19937& rng) {
  if constexpr (std::is_same_v<T, float>) {
    const uint32_t pick = rng() % 8;
    if (pick < 3) return mstest::roundingValue(rng);
    const float m = 1.0f + float(rng() % (1u << 23)) * 0x1p-23f;
    const int e = pick == 3 ? 20 + int(rng() % 21) : -40 + int(rng() % 31);
    return std::ldexp(rng() % 2 ? m : -m, e);
  } else {
    return T(rng() % (uint32_t(std::numeric_limits<T>::max()) + 1));
  }
}

// Random values at selected pixels of channel coi - 1 (all channels get
// values, then the others are overwritten with junk).
template <typename T>
void fill(Planes<T>& p, int coi, std::mt19937& rng, double zeroShare) {
  mstest::fillMask(p.mask, rng, zeroShare);
  for (oxvtest::GuardedPlane<T>* plane : {&p.a, &p.b})
    plane->fill([&](int64_t x, int64_t y, int c) {
      const bool visited = !p.three() || c == coi - 1;
      return visited && p.mask.at(x, y) != 0 ? value<T>(rng) : junk<T>(rng);
    });
}

template <typename T>
void checkPlanes(const Planes<T>& p, int coi, const std::string& where) {
  const ntest::ref::View<T> view{&p, coi};
  for (Family f : ntest::kFamilies)
    for (Norm n : ntest::kNorms) {
      const ntest::ref::Expected want = ntest::ref::result(view, f, n);
      for (bool vector : mstest::kernelChoices()) {
        const ScopedKernelChoice choice(vector);
        double out = -1.0;
        const StatusCode s = p.run(f, n, coi, &out);
        const std::string form = ntest::exportName<T>(f, n, p.three());
        EXPECT_EQ(s, want.status) << form << " " << where << (vector ? " vector" : " plain");
        EXPECT_TRUE(ntest::sameResult(out, want.value))
            << form << " " << where << (vector ? " vector" : " plain") << ": " << out
            << " != " << want.value;
      }
    }
}

template <typename T>
void sweep(uint32_t seed) {
  std::mt19937 rng(seed);
  for (int64_t h : kHeights)
    for (int64_t w : kWidths)
      for (bool three : {false, true}) {
        // Steps past the row: 8u odd, the others a whole number of elements.
        const int64_t e = sizeof(T);
        const int64_t pad1 = e == 1 ? 3 : e * (1 + rng() % 3), pad2 = e == 1 ? 0 : 2 * e;
        Planes<T> p(w, h, three, pad1, pad2, 1 + rng() % 9);
        for (int coi = 1; coi <= (three ? 3 : 1); ++coi) {
          fill(p, coi, rng, 0.3);
          checkPlanes(p, coi,
                      std::to_string(w) + "x" + std::to_string(h) + " coi " + std::to_string(coi));
        }
      }
}

TEST(NormReference, Sweep8u) { sweep<uint8_t>(8); }
TEST(NormReference, Sweep16u) { sweep<uint16_t>(16); }
TEST(NormReference, Sweep32f) { sweep<float>(32); }

// 32f under every rounding mode: the differences, partial sums and double
// totals all round under the caller's mode.
TEST(NormReference, RoundingModes32f) {
  std::mt19937 rng(4);
  for (oxvtest::RoundingMode mode : oxvtest::kAllRoundingModes)
    for (int64_t w : {5, 17, 23, 33, 61, 100})
      for (bool three : {false, true}) {
        Planes<float> p(w, 3, three, 4, 8, 2);
        fill(p, 2, rng, 0.25);
        const auto scope = oxvtest::ScopedMxcsr::rounding(mode);
        checkPlanes(p, three ? 2 : 1, std::to_string(w) + " mode " + std::to_string(mode));
      }
}

// Full and empty masks, and masks with runs of zeros across the blocks.
TEST(NormReference, MaskPatterns) {
  std::mt19937 rng(77);
  for (double zeroShare : {0.0, 1.0, 0.9})
    for (int64_t w : {9, 33, 70}) {
      Planes<uint8_t> p8(w, 3, false, 1);
      Planes<uint16_t> p16(w, 3, true);
      Planes<float> p32(w, 3, false, 4);
      fill(p8, 1, rng, zeroShare);
      fill(p16, 3, rng, zeroShare);
      fill(p32, 1, rng, zeroShare);
      const std::string where = "zero share " + std::to_string(zeroShare) + " width " +
                                std::to_string(w);
      checkPlanes(p8, 1, where);
      checkPlanes(p16, 3, where);
      checkPlanes(p32, 1, where);
    }
}

// Rows wider than the 32-bit lanes and row sums hold: 8u squares and 16u
// values pass 2^32 per lane and per row (smaller under the sanitizers).
TEST(NormReference, WideRows) {
#ifdef OXV_SANITIZE_BUILD
  const int64_t w = 540000;
#else
  const int64_t w = 1100000;
#endif
  std::mt19937 rng(5);
  Planes<uint8_t> p8(w, 2, false, 1);
  Planes<uint16_t> p16(w, 1, false);
  p8.a.fill([](int64_t x, int64_t, int) { return x % 7 == 0 ? 0 : 255; });
  p8.b.fill([](int64_t x, int64_t, int) { return x % 11 == 0 ? 255 : 0; });
  p16.a.fill([](int64_t x, int64_t, int) { return x % 5 == 0 ? 1 : 65535; });
  p16.b.fill([](int64_t x, int64_t, int) { return x % 3 == 0 ? 65535 : 0; });
  mstest::fillMask(p8.mask, rng, 0.05);
  mstest::fillMask(p16.mask, rng, 0.05);
  checkPlanes(p8, 1, "wide 8u");
  checkPlanes(p16, 1, "wide 16u");
}

}  // namespace
