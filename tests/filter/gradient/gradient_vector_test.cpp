// The gradient-vector filters (Sobel 3x3 and 5x5, Scharr; 8u to 16s and
// 32f): every output selection against a reference on the image padded by
// the border rule (8u: exact integers, the L2 magnitude rounded exactly;
// 32f: the stated operation orders, to the bit), over regions that take the
// strip split and regions bordered whole, every border kind with subsets of
// the flags; sources holding only the declared pixels, padded outputs with
// canaries, buffers of exactly the reported size behind a guard page.  Then
// worked values, the check order, the buffer sizes and the overlap rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "filter/gradient/gradient.h"
#include "filter/gradient/gradient_kernels_8u.h"
#include "frame/simd.h"
#include "frame/vector_math.h"
#include "fake_core.h"
#include "gradient_test_support.h"
#include "guarded.h"

namespace {

using namespace oxv::gradient;
using gradtest::SourceImageT;

// Names one filter entry to the tests. is8u must agree with the pixel types a test passes to call,
// because call picks the entry from its template type and scharr and does not look at is8u.
struct GvFilter {
  const char* name;
  bool is8u, scharr;
  int32_t mask;
  // The reach of the window on each side: 2 for the 5x5 mask, 1 otherwise, so both Scharr rows of
  // the table get 1.
  int radius() const { return mask == MaskSize5x5 ? 2 : 1; }
};

// RampUnderTheMirrorBorder finds entries here by name and uses the result without a null test, so
// a renamed entry must be renamed there too.
const GvFilter kFilters[] = {
    {"Sobel8u3", true, false, 33},   {"Sobel8u5", true, false, 55},
    {"Scharr8u", true, true, 33},    {"Sobel32f3", false, false, 33},
    {"Sobel32f5", false, false, 55}, {"Scharr32f", false, true, 33},
};

// ---- references ----------------------------------------------------------------------------
// 8u: d = sum wy[j] * wx[i] * P(x + i, y + j), exact.
struct Weights {
  // Each derivative is separable: gxX and gxY are the weights of gx along x and along y, gyX and
  // gyY those of gy. The four vectors of one filter have the same length, which weighted relies
  // on.
  std::vector<int> gxX, gxY, gyX, gyY;
};

// The sign of gx differs between the families. Sobel takes left minus right and Scharr right minus
// left, while gy is the lower rows minus the upper ones in both. On a ramp s = x the 3x3 Sobel
// gives (1 - 1 - 1) * 4 around x = 0 as x - 1 - (x + 1) = -2 times 4 = -8, Scharr gives 2 * 16 =
// 32.
Weights weightsOf(const GvFilter& f) {
  if (f.scharr) return {{-1, 0, 1}, {3, 10, 3}, {3, 10, 3}, {-1, 0, 1}};
  if (f.mask == 33) return {{1, 0, -1}, {1, 2, 1}, {1, 2, 1}, {-1, 0, 1}};
  return {{1, 2, 0, -2, -1}, {1, 4, 6, 4, 1}, {1, 4, 6, 4, 1}, {-1, -2, 0, 2, 1}};
}

// Lets the references read any coordinate, also outside the region, as if the border had been laid
// around it. It keeps a reference to the source, which must outlive it. The double return holds
// every 8u and 32f value exactly, so the casts back to int or float lose nothing.
template <class T>
struct Padded {
  const SourceImageT<T>& s;
  uint32_t border;
  double value;
  double operator()(int64_t x, int64_t y) const { return gradtest::refPixel(s, x, y, border, value); }
};

// The radius is taken from wx alone and used to index wy as well, so both must have the same odd
// length. The largest result is that of the 5x5 mask: 3 * 16 * 255 = 12240, well inside int.
int weighted(const Padded<uint8_t>& p, const std::vector<int>& wx, const std::vector<int>& wy,
             int64_t x, int64_t y) {
  const int r = static_cast<int>(wx.size() / 2);
  int sum = 0;
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i) sum += wy[j + r] * wx[i + r] * static_cast<int>(p(x + i, y + j));
  return sum;
}

// The exactly rounded root: q = floor(sqrt(s)), q + 1 when s > q^2 + q.
int roundedRoot(int64_t s) {
  // The floating root is only a first guess. The two loops move it by whole steps until q * q <= s
  // < (q + 1) * (q + 1), so the result does not depend on how the double was rounded.
  int64_t q = static_cast<int64_t>(std::sqrt(static_cast<double>(s)));
  while (q * q > s) --q;
  while ((q + 1) * (q + 1) <= s) ++q;
  // The root exceeds q + 0.5 when s > q^2 + q + 0.25, which for integers is s > q^2 + q, so a tie
  // cannot occur. For s = 8, q is 2 and 8 > 6 gives 3; for s = 20, q is 4 and 20 > 20 fails,
  // giving 4.
  return static_cast<int>(s > q * q + q ? q + 1 : q);
}

// 32f: the orders of operations, written out.
void reference32f(const GvFilter& f, const Padded<float>& p, int64_t x, int64_t y, float* gx,
                  float* gy) {
  // i and j are offsets from the pixel being computed, not image coordinates.
  auto P = [&](int64_t i, int64_t j) { return static_cast<float>(p(x + i, y + j)); };
  if (f.scharr) {
    // s(i) smooths column i by 3, 10, 3, and gx is then the difference of two such columns. The
    // product by 10 is fused into the sum and rounded once; a separate multiply and add could
    // change the last bit and fail the bit comparison.
    auto s = [&](int64_t i) { return std::fma(10.0f, P(i, 0), 3.0f * (P(i, -1) + P(i, 1))); };
    auto d = [&](int64_t i) { return P(i, 1) - P(i, -1); };
    *gx = s(1) - s(-1);
    *gy = std::fma(10.0f, d(0), 3.0f * (d(-1) + d(1)));
  } else if (f.mask == 33) {
    // The weights 1, 2, 1 come from adding neighbouring pairs, with no multiplication. The
    // grouping (a + b) + (b + c) is part of the expected result, since a + 2b + c can round
    // differently.
    auto c = [&](int64_t i) { return (P(i, -1) + P(i, 0)) + (P(i, 0) + P(i, 1)); };
    auto d = [&](int64_t i) { return P(i, 1) - P(i, -1); };
    *gx = c(-1) - c(1);
    *gy = (d(-1) + d(0)) + (d(0) + d(1));
  } else {
    // Column smoothing by 1, 4, 6, 4, 1, built from the outer pair inwards: the outer pixels are
    // added first, then 6 times the middle, then 4 times the inner pair, each product fused.
    auto c = [&](int64_t i) {
      return std::fma(4.0f, P(i, -1) + P(i, 1), std::fma(6.0f, P(i, 0), P(i, -2) + P(i, 2)));
    };
    // Vertical difference of column i with weights -1, -2, 0, 2, 1. The factor 2 is t + t, which
    // is exact short of overflow, so it adds no rounding of its own.
    auto d = [&](int64_t i) {
      const float t = P(i, 1) - P(i, -1);
      return (P(i, 2) - P(i, -2)) + (t + t);
    };
    // The inner columns count twice in gx, again by adding e to itself, which gives the weights 1,
    // 2, 0, -2, -1 along x.
    const float e = c(-1) - c(1);
    *gx = (c(-2) - c(2)) + (e + e);
    *gy = std::fma(4.0f, d(-1) + d(1), std::fma(6.0f, d(0), d(-2) + d(2)));
  }
}

// Stricter than ==: +0 and -0 differ, and a NaN matches only the same bit pattern.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, 4) == 0; }

// Runs the library's own arc tangent on a single element, gy first. The comparison therefore pins
// the angle plane to that function's bits for these derivatives, wherever the pixel lies in a row;
// it does not measure how accurate the function is.
float angleOf(float gy, float gx) {
  float a;
  oxv::atan2Dispatch_32f(&gy, &gx, &a, 1);
  return a;
}

// ---- one call ------------------------------------------------------------------------------
struct Want {
  // Chooses the outputs of one call. For a false flag checkCase passes a null plane with a step
  // that is negative, odd, zero or no multiple of four, and without mag it passes norm 3, so these
  // cases also show that such arguments are ignored.
  bool gx, gy, mag, angle;
  int32_t norm;
};

// Returns a value, so it can only use EXPECT: the ASSERT macros need a function returning void. A
// refused size is reported and the test runs on.
int32_t bufferSize(const GvFilter& f, int64_t w, int64_t h) {
  int32_t size = -1;
  EXPECT_EQ(gradientVectorGetBufferSize(ImageSize{int32_t(w), int32_t(h)}, f.mask,
                                        f.is8u ? DataType8u : DataType32f, 1, &size),
            StatusNoError);
  return size;
}

// Has one signature for the four entries. The if constexpr is needed because the 8u and 32f
// entries take different pointer types, and the branch not taken would not compile for the other
// T. The mask is a parameter of its own, so f.mask has to be passed explicitly.
template <class T, class D>
StatusCode call(const GvFilter& f, const T* src, int32_t srcStep, D* gx, int32_t gxStep, D* gy,
                int32_t gyStep, D* mag, int32_t magStep, float* angle, int32_t angleStep,
                ImageSize roi, int32_t mask, int32_t norm, uint32_t border, T value,
                uint8_t* buffer) {
  if constexpr (std::is_same_v<T, uint8_t>)
    return (f.scharr ? gradientVectorScharr_8u16s_C1R : gradientVectorSobel_8u16s_C1R)(
        src, srcStep, gx, gxStep, gy, gyStep, mag, magStep, angle, angleStep, roi, mask, norm,
        border, value, buffer);
  else
    return (f.scharr ? gradientVectorScharr_32f_C1R : gradientVectorSobel_32f_C1R)(
        src, srcStep, gx, gxStep, gy, gyStep, mag, magStep, angle, angleStep, roi, mask, norm,
        border, value, buffer);
}

// Runs one call and compares every wanted output pixel by pixel. The result is false only when a
// pixel differed; a wrong status or a damaged canary is recorded as a test failure but does not
// change the return value.
template <class T, class D>
bool checkCase(const GvFilter& f, int64_t w, int64_t h, uint32_t border, Want want, int variant) {
  // Both constants are exactly representable in T, so the reference, which receives the value as a
  // double, pads with the same number as the filter.
  const T value = static_cast<T>(std::is_same_v<T, uint8_t> ? 173 : -2.5);
  SourceImageT<T> src(w, h, f.radius(), border, variant % 3, variant % 2 == 1);
  // The seed follows from the variant, and the variant is printed on failure, so a failing case
  // can be repeated on its own with the same pixels.
  src.fillRandom(900u + static_cast<uint32_t>(variant));
  // Gives the outputs different steps, so that a step used for the wrong plane shows up. With w =
  // 5, variant 2 and 16s outputs, pad is 2 and the steps are 14 bytes for gx, 18 for gy, 12 for
  // the magnitude and 28 for the angle.
  const int pad = variant % 3;
  oxvtest::GuardedPlane<D> gx(w, h, 1, (w + pad) * int64_t(sizeof(D)));
  oxvtest::GuardedPlane<D> gy(w, h, 1, (w + 2 * pad) * int64_t(sizeof(D)));
  oxvtest::GuardedPlane<D> mag(w, h, 1, (w + 1) * int64_t(sizeof(D)));
  oxvtest::GuardedPlane<float> angle(w, h, 1, (w + pad) * 4);
  oxvtest::GuardedBuffer buffer(static_cast<size_t>(bufferSize(f, w, h)));
  const ImageSize roi{int32_t(w), int32_t(h)};
  // Steps of outputs not wanted are not looked at.
  const StatusCode st = call<T, D>(
      f, src.region(), src.stepBytes(), want.gx ? gx.data() : nullptr, want.gx ? gx.step32() : -1,
      want.gy ? gy.data() : nullptr, want.gy ? gy.step32() : 3, want.mag ? mag.data() : nullptr,
      want.mag ? mag.step32() : 0, want.angle ? angle.data() : nullptr,
      want.angle ? angle.step32() : 6, roi, f.mask, want.mag ? want.norm : 3, border, value,
      buffer.data());
  EXPECT_EQ(st, StatusNoError);
  EXPECT_TRUE(gx.canariesIntact() && gy.canariesIntact() && mag.canariesIntact() &&
              angle.canariesIntact());
  const Padded<T> p{src, border, static_cast<double>(value)};
  const Weights wt = weightsOf(f);
  int bad = 0;
  // Counts every mismatch but prints only the first three, which keeps a broken filter from
  // flooding the log.
  auto fail = [&](const char* what, int64_t x, int64_t y, double got, double expect) {
    if (bad++ < 3)
      ADD_FAILURE() << f.name << " " << w << "x" << h << " border " << gradtest::borderName(border)
                    << " variant " << variant << " " << what << " at (" << x << ", " << y
                    << "): " << got << " vs " << expect;
  };
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) {
      float fx, fy;
      if constexpr (std::is_same_v<T, uint8_t>) {
        // The 16s outputs are widened to int for the comparison, so a value that wrapped on its
        // way into 16 bits is seen as a mismatch.
        const int ix = weighted(p, wt.gxX, wt.gxY, x, y), iy = weighted(p, wt.gyX, wt.gyY, x, y);
        if (want.gx && gx.at(x, y) != ix) fail("gx", x, y, gx.at(x, y), ix);
        if (want.gy && gy.at(x, y) != iy) fail("gy", x, y, gy.at(x, y), iy);
        // With derivatives of at most 12240 the L1 sum stays within 24480, so neither norm can
        // exceed 16 signed bits and the reference needs no clamp.
        const int m = want.norm == NormTypeL1 ? std::abs(ix) + std::abs(iy)
                                              : roundedRoot(int64_t(ix) * ix + int64_t(iy) * iy);
        if (want.mag && mag.at(x, y) != m) fail("magnitude", x, y, mag.at(x, y), m);
        // These integers are far below 2^24 and convert to float exactly. An integer 0 becomes +0,
        // which decides the angle: atan2 of +0 and a negative gx is pi, of -0 it would be -pi.
        fx = static_cast<float>(ix);
        fy = static_cast<float>(iy);
      } else {
        reference32f(f, p, x, y, &fx, &fy);
        if (want.gx && !sameBits(gx.at(x, y), fx)) fail("gx", x, y, gx.at(x, y), fx);
        if (want.gy && !sameBits(gy.at(x, y), fy)) fail("gy", x, y, gy.at(x, y), fy);
        // The L2 root is taken from the library for one element, as with the angle, so the test
        // asks for equal bits whether a pixel was computed alone or within a row.
        float m;
        if (want.norm == NormTypeL1)
          m = std::fabs(fx) + std::fabs(fy);
        else
          oxv::magnitude_32f(&fx, &fy, &m, 1);
        if (want.mag && !sameBits(mag.at(x, y), m)) fail("magnitude", x, y, mag.at(x, y), m);
      }
      // Common to both pixel types. The derivatives are recomputed by the reference, so the angle
      // is checked also where gx and gy were not requested.
      if (want.angle && !sameBits(angle.at(x, y), angleOf(fy, fx)))
        fail("angle", x, y, angle.at(x, y), angleOf(fy, fx));
    }
  return bad == 0;
}

// Gives 36 values: the three with all four flag bits set, then each of three kinds with eleven
// flag sets, namely none, the four single flags, four pairs and two triples.
std::vector<uint32_t> borders() {
  std::vector<uint32_t> out{0xF0, 0xF6, 0xF3};
  for (uint32_t kind : {BorderReplicate, BorderMirror, BorderConst})
    for (uint32_t flags : {0x00, 0x10, 0x20, 0x40, 0x80, 0x30, 0xC0, 0x50, 0xA0, 0x70, 0xB0})
      out.push_back(kind | flags);
  return out;
}

// The order matters. Tests below pick entries by index: 0 is every output, 1 is gx and gy alone, 2
// is the L1 magnitude alone. The last entry asks for nothing.
const Want kWants[] = {
    {true, true, true, true, NormTypeL2},
    {true, true, false, false, NormTypeL1},
    {false, false, true, false, NormTypeL1},
    {false, true, false, true, NormTypeL2},
    {true, false, true, false, NormTypeL2},
    {false, false, false, false, NormTypeL1},
};

struct Size {
  int64_t w, h;
};

// 1x1 and the sides below, at and above the strip limit (4 for 3x3, 8 for
// 5x5), long thin regions bordered whole or in strips, and a row wider than
// one column strip of the stages.
std::vector<Size> sizesFor(const GvFilter& f) {
  if (f.radius() == 1)
    return {{1, 1}, {3, 3}, {4, 4}, {3, 100}, {100, 4}, {100, 3}, {5, 9}, {17, 6}, {40, 13}};
  return {{1, 1}, {2, 5}, {7, 7}, {8, 8}, {7, 40}, {40, 8}, {9, 12}, {23, 17}};
}

TEST(GradientVector, MatchTheReferenceForEveryOutputAndBorder) {
  // Without vector kernels for 8u on this machine the second pass is left out, and only the plain
  // code is run.
  const bool vectors = gradientVectorKernels8u() != nullptr;
  int variant = 0;
  for (int vector = 0; vector <= (vectors ? 1 : 0); ++vector) {
    // Declared inside the loop, so the choice holds for one pass and ends before the next one is
    // made.
    oxv::simd::ScopedKernelChoice choice(vector == 1);
    for (const GvFilter& f : kFilters)
      for (Size s : sizesFor(f))
        for (uint32_t border : borders()) {
          // Picked before variant is raised, while checkCase prints the raised number. A failure
          // reported as variant 8 therefore used entry (8 - 1) % 6 = 1, gx and gy alone.
          const Want& want = kWants[size_t(variant) % std::size(kWants)];
          ++variant;
          const bool ok = f.is8u ? checkCase<uint8_t, int16_t>(f, s.w, s.h, border, want, variant)
                                 : checkCase<float, float>(f, s.w, s.h, border, want, variant);
          // Stops at the first bad case: the failure is already recorded, and the cases after it
          // would mostly repeat it.
          if (!ok) return;
        }
  }
}

TEST(GradientVector, MatchTheReferenceAcrossColumnStrips) {
  int variant = 0;
  for (const GvFilter& f : kFilters)
    for (uint32_t border : {0x01u, 0x83u, 0x46u, 0xF0u})
      for (const Want& want : {kWants[0], kWants[2]}) {
        ++variant;
        const bool ok = f.is8u ? checkCase<uint8_t, int16_t>(f, 2100, 9, border, want, variant)
                               : checkCase<float, float>(f, 2100, 9, border, want, variant);
        if (!ok) return;
      }
}

// Under every cache answer (tiny: small 32f planes have gx and gy written
// past the cache where nothing reads them back, and the next source rows
// requested; huge: neither) the reference bits, gx and gy alone and with
// the outputs read back, rows at every alignment (17 rows of steps one or
// two floats past the width), strips of columns, flagged sides.  gx and gy
// on one plane keep the bytes of the ordinary stores.
TEST(GradientVector, StreamedAndRequestedRowsMatchTheReference) {
  int variant = 0;
  for (const oxvtest::FakeCache& scenario : oxvtest::kCacheScenarios) {
    // Lives for one scenario, so the faked answer is in force for all the calls of that turn and
    // no longer.
    oxvtest::ScopedFakeCache cache(scenario);
    for (const GvFilter& f : kFilters) {
      if (f.is8u) continue;
      // A step of 45 floats is 13 past a multiple of 16. As 13 is odd, 17 rows start at each of
      // the 16 float positions of a 64-byte block; 131, which is 3 past a multiple of 16, does the
      // same.
      for (Size s : {Size{2100, 9}, Size{45, 17}, Size{131, 17}})
        for (uint32_t border : {0x01u, 0x83u, 0x46u, 0xF0u, 0xB6u})
          for (const Want& want : {kWants[1], kWants[0]}) {
            ++variant;
            if (!checkCase<float, float>(f, s.w, s.h, border, want, variant)) return;
          }
    }
  }
  for (const GvFilter& f : kFilters) {
    if (f.is8u) continue;
    const int64_t w = 131, h = 9;
    // Index 0 takes the result under the huge cache, index 1 that under the tiny one. What one
    // plane shared by gx and gy ends up holding depends on the order of the stores, so the two
    // runs are compared with each other and not with the reference.
    std::vector<float> got[2];
    for (int tiny = 0; tiny < 2; ++tiny) {
      // The plane has 131 * 9 * 4 = 4716 bytes of pixels, which is above 4096 and far below the
      // huge figure, so the two runs fall on different sides of the size.
      oxvtest::ScopedFakeCache cache(tiny == 1 ? oxvtest::FakeCache{0, 4096}
                                               : oxvtest::FakeCache{0, 0x7FFFFFFF});
      SourceImageT<float> src(w, h, f.radius(), 0x01u, 0, false);
      // The same fixed seed in both turns; otherwise the two results could not be compared.
      src.fillRandom(4242u);
      oxvtest::GuardedPlane<float> both(w, h, 1, (w + 1) * 4);
      oxvtest::GuardedBuffer buffer(static_cast<size_t>(bufferSize(f, w, h)));
      // The extra parentheses keep the comma in the template argument list from splitting the
      // macro's arguments.
      ASSERT_EQ((call<float, float>(f, src.region(), src.stepBytes(), both.data(), both.step32(),
                                    both.data(), both.step32(), nullptr, 0, nullptr, 0,
                                    ImageSize{int32_t(w), int32_t(h)}, f.mask, NormTypeL1, 0x01u,
                                    0.0f, buffer.data())),
                StatusNoError);
      EXPECT_TRUE(both.canariesIntact());
      // Kept outside the loop body because the plane is destroyed at the end of each turn.
      got[tiny] = both.pixels();
    }
    EXPECT_EQ(std::memcmp(got[0].data(), got[1].data(), got[0].size() * sizeof(float)), 0)
        << f.name << ": gx and gy on one plane";
  }
}

// 32f rows between the top and bottom strips are made whole, the columns
// beyond the left and right sides following the rule: every width from 1
// to 40 and just past the column strips (the last strip one or two columns
// wide, its window beyond the side), 1 to 13 rows, every kind with and
// without flagged sides, plain and vector kernels, and under every cache
// answer at the strip edges.
TEST(GradientVector, WholeRowsWithRuledSidesMatchTheReference) {
  const uint32_t kBorders[] = {0x01u, 0x03u, 0x06u, 0x43u, 0x86u, 0x31u, 0xC3u, 0xB6u};
  int variant = 0;
  for (int vector = 0; vector <= 1; ++vector) {
    oxv::simd::ScopedKernelChoice choice(vector == 1);
    for (const GvFilter& f : kFilters) {
      if (f.is8u) continue;
      // Odd widths run through all 13 heights, even widths through 1, 5, 9 and 13, which keeps the
      // count at 20 * 13 + 20 * 4 = 340 cases for each filter and kernel choice.
      for (int64_t w = 1; w <= 40; ++w)
        for (int64_t h = 1; h <= 13; h += (w % 2 == 1 ? 1 : 4)) {
          const uint32_t border = kBorders[size_t(variant) % std::size(kBorders)];
          const Want& want = kWants[size_t(variant) % std::size(kWants)];
          ++variant;
          if (!checkCase<float, float>(f, w, h, border, want, variant)) return;
        }
    }
  }
  for (const oxvtest::FakeCache& scenario : oxvtest::kCacheScenarios) {
    oxvtest::ScopedFakeCache cache(scenario);
    for (const GvFilter& f : kFilters) {
      if (f.is8u) continue;
      // Widths around multiples of 1024: 1025 and 1026 leave one and two columns after the first
      // 1024, and 2049 leaves one after the second.
      for (int64_t w : {1023, 1024, 1025, 1026, 1027, 2049})
        for (uint32_t border : {0x01u, 0x03u, 0x06u, 0x83u})
          for (const Want& want : {kWants[1], kWants[0]}) {
            ++variant;
            if (!checkCase<float, float>(f, w, 11, border, want, variant)) return;
          }
    }
  }
}

// ---- worked values -------------------------------------------------------------------------
// s(x, y) = x under the mirror border: the 3x3 Sobel gx is -8 inside and 0 in
// the first and last columns, the Scharr gx +32; gy 0; angles pi and 0.
TEST(GradientVectorWorked, RampUnderTheMirrorBorder) {
  for (const char* name : {"Sobel8u3", "Scharr8u", "Sobel32f3", "Scharr32f"}) {
    const GvFilter* f = nullptr;
    for (const GvFilter& g : kFilters)
      if (std::strcmp(g.name, name) == 0) f = &g;
    const int64_t w = 40, h = 9;
    // Under the mirror rule the column beyond a side equals the one just inside it, so at x = 0
    // both neighbours hold 1 and gx is 0. If the side pixel were repeated instead, the Sobel gx
    // there would be (0 - 1) * 4 = -4.
    const float inner = f->scharr ? 32.0f : -8.0f;
    const float pi = 3.14159265358979f;
    // A generic lambda, so that one body serves the 8u and the 32f planes. A failing ASSERT leaves
    // only the lambda, and the loop over the names goes on.
    auto check = [&](auto* src, auto* gx, auto* gy, float* angle) {
      src->fill([](int64_t x, int64_t) { return x; });
      oxvtest::GuardedBuffer buffer(static_cast<size_t>(bufferSize(*f, w, h)));
      using T = std::remove_reference_t<decltype(src->at(0, 0))>;
      // Here call deduces its types from the arguments. The magnitude is therefore a null of gx's
      // pointer type, since a bare nullptr would give nothing to deduce D from.
      ASSERT_EQ(call(*f, src->region(), src->stepBytes(), gx->data(), gx->step32(), gy->data(),
                     gy->step32(), decltype(gx->data()){nullptr}, 0, angle, int32_t(w * 4),
                     ImageSize{int32_t(w), int32_t(h)}, f->mask, 2, BorderMirror, T(0),
                     buffer.data()),
                StatusNoError);
      for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
          const bool edge = x == 0 || x == w - 1;
          ASSERT_EQ(float(gx->at(x, y)), edge ? 0.0f : inner) << name << " " << x << "," << y;
          ASSERT_EQ(float(gy->at(x, y)), 0.0f) << name;
          // Inside, the angle also settles the sign of gy's zero: with gx = -8 a gy of -0 would
          // give -pi, which the comparison with 0 above would let through.
          if (!edge) ASSERT_FLOAT_EQ(angle[y * w + x], f->scharr ? 0.0f : pi) << name;
        }
    };
    // Stored without padding, which is why the step passed is w * 4 and the lookup is y * w + x.
    std::vector<float> angle(size_t(w * h));
    if (f->is8u) {
      SourceImageT<uint8_t> src(w, h, 1, BorderMirror);
      oxvtest::GuardedPlane<int16_t> gx(w, h), gy(w, h);
      check(&src, &gx, &gy, angle.data());
    } else {
      SourceImageT<float> src(w, h, 1, BorderMirror);
      oxvtest::GuardedPlane<float> gx(w, h), gy(w, h);
      check(&src, &gx, &gy, angle.data());
    }
  }
}

// The L2 magnitude is the exactly rounded root: 1x1 regions whose 3x3
// window (read from memory) gives the derivatives.
TEST(GradientVectorWorked, RoundedL2Magnitude) {
  // Each case states the derivatives its window must give. For {3, 5, 6} the bottom row 3, 1, 0
  // gives gx = 3 and gy = 3 + 2 * 1 = 5; s = 34 has q = 5, and 34 > 30 rounds up to 6. The cases
  // 1, 1 and -2, 4 sit exactly on s = q^2 + q and must stay at q.
  struct Case {
    int gx, gy, mag;
    uint8_t window[9];  // rows -1, 0, 1, columns -1, 0, 1
  };
  const Case cases[] = {
      {1, 1, 1, {0, 0, 0, 0, 0, 0, 1, 0, 0}},  {2, 2, 3, {0, 0, 0, 0, 0, 0, 2, 0, 0}},
      {3, 3, 4, {0, 0, 0, 0, 0, 0, 3, 0, 0}},  {1, 3, 3, {0, 0, 0, 0, 0, 0, 1, 1, 0}},
      {3, 5, 6, {0, 0, 0, 0, 0, 0, 3, 1, 0}},  {6, 8, 10, {0, 0, 0, 1, 0, 0, 4, 2, 0}},
      {-2, 4, 4, {0, 0, 0, 0, 0, 0, 0, 1, 2}}, {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SourceImageT<uint8_t> src(1, 1, 1, BorderInMem);
    // fill is given coordinates relative to the region, so (-1, -1) maps to entry 0, the region's
    // only pixel to entry 4 and (1, 1) to entry 8.
    src.fill([&](int64_t x, int64_t y) { return c.window[(y + 1) * 3 + (x + 1)]; });
    int16_t gx = 0, gy = 0, mag = 0;
    float angle = 0;
    uint8_t buffer[64];
    ASSERT_EQ(gradientVectorSobel_8u16s_C1R(src.region(), src.stepBytes(), &gx, 2, &gy, 2, &mag,
                                            2, &angle, 4, ImageSize{1, 1}, 33, NormTypeL2,
                                            BorderInMem, 0, buffer),
              StatusNoError);
    EXPECT_EQ(gx, c.gx);
    EXPECT_EQ(gy, c.gy);
    EXPECT_EQ(mag, c.mag) << c.gx << ", " << c.gy;
    EXPECT_FLOAT_EQ(angle, std::atan2(float(c.gy), float(c.gx)));
  }
}

// A single pixel under replicate and constant borders: a symmetric window,
// gx = gy = 0, the angle atan2(+0, +0) = +0.
TEST(GradientVectorWorked, SinglePixel) {
  for (const GvFilter& f : kFilters)
    for (uint32_t border : {0x01u, 0x06u, 0x03u}) {
      SourceImageT<uint8_t> src8(1, 1, 2, border);
      src8.fill([](int64_t, int64_t) { return 99; });
      SourceImageT<float> src32(1, 1, 2, border);
      src32.fill([](int64_t, int64_t) { return 7.5; });
      // Preset to 5 so that the zeros checked below can only have been written by the call.
      int16_t g16[3] = {5, 5, 5};
      float g32[3] = {5, 5, 5}, angle = 5;
      uint8_t buffer[256];
      const ImageSize one{1, 1};
      const StatusCode st =
          f.is8u ? call<uint8_t, int16_t>(f, src8.region(), 1, &g16[0], 2, &g16[1], 2, &g16[2], 2,
                                          &angle, 4, one, f.mask, 4, border, 200, buffer)
                 : call<float, float>(f, src32.region(), 4, &g32[0], 4, &g32[1], 4, &g32[2], 4,
                                      &angle, 4, one, f.mask, 4, border, 1.0f, buffer);
      ASSERT_EQ(st, StatusNoError) << f.name;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(f.is8u ? float(g16[i]) : g32[i], 0.0f) << f.name;
      // Compared by bits because an angle of -0 would pass an ordinary comparison with 0.
      EXPECT_TRUE(sameBits(angle, 0.0f)) << f.name << " border " << border;
    }
}

// No output wanted: the checks pass and nothing of the caller's is written;
// only the buffer is.
TEST(GradientVectorWorked, NoOutputWritesOnlyTheBuffer) {
  for (const GvFilter& f : kFilters) {
    const int64_t w = 30, h = 12;
    SourceImageT<uint8_t> src8(w, h, 2, 0x01);
    SourceImageT<float> src32(w, h, 2, 0x01);
    src8.fillRandom(3);
    src32.fillRandom(3);
    // With no output to compare, what can fail here is the status or an access past the end of the
    // buffer.
    oxvtest::GuardedBuffer buffer(static_cast<size_t>(bufferSize(f, w, h)));
    const ImageSize roi{int32_t(w), int32_t(h)};
    const StatusCode st =
        f.is8u ? call<uint8_t, int16_t>(f, src8.region(), src8.stepBytes(), nullptr, 0, nullptr, 0,
                                        nullptr, 0, nullptr, 0, roi, f.mask, 0, 0x01, 0,
                                        buffer.data())
               : call<float, float>(f, src32.region(), src32.stepBytes(), nullptr, 0, nullptr, 0,
                                    nullptr, 0, nullptr, 0, roi, f.mask, 0, 0x01, 0.0f,
                                    buffer.data());
    EXPECT_EQ(st, StatusNoError) << f.name;
  }
}

// ---- checks ----------------------------------------------------------------------------------
TEST(GradientVectorChecks, TestInOrder) {
  // One block holds everything, with room between the parts so that the overlap rule stays out of
  // these cases. A 32f output of 8x6 at step 128 spans 5 * 128 + 32 = 672 bytes, and the float
  // planes start 2400 bytes apart.
  std::vector<uint8_t> mem(1 << 16, 1);
  uint8_t* base = mem.data() + 4096;
  auto* p16 = reinterpret_cast<int16_t*>(mem.data() + 20000);
  auto* pf = reinterpret_cast<float*>(mem.data() + 40000);
  uint8_t* buf = mem.data() + 50000;
  // A false output flag passes a null plane while its step is still handed over. The last four
  // fields are the expected answers of the four entries, which differ where pixel size or the
  // Scharr mask matters.
  struct Case {
    const char* what;
    bool nullSrc, nullBuffer;
    int32_t srcStep;
    bool gx;
    int32_t gxStep;
    bool gy;
    int32_t gyStep;
    bool mag;
    int32_t magStep, norm;
    bool angle;
    int32_t angleStep, width, height, mask;
    uint32_t border;
    StatusCode sobel8u, scharr8u, sobel32f, scharr32f;
  };
  // Cases with two errors fix the order, as the code of the earlier check must win: border before
  // null source, source step before null buffer, magnitude step before norm, norm before angle
  // step, angle step before size, size before mask. Steps 130 and 131 separate the alignments: 131
  // suits only 8u sources, 130 also 16s outputs, and neither suits 32f. Scharr refuses mask 55.
  const Case cases[] = {
      {"valid", false, false, 128, true, 128, true, 128, true, 128, 2, true, 128, 8, 6, 33, 0x01, 0, 0, 0, 0},
      {"valid 5x5", false, false, 128, true, 128, true, 128, true, 128, 4, true, 128, 8, 6, 55, 0x03, 0, -33, 0, -33},
      {"border 0x102 before a null source", true, false, 128, true, 128, true, 128, false, 0, 2, false, 0, 8, 6, 33, 0x102, -225, -225, -225, -225},
      {"border 0x15", false, false, 128, false, 0, false, 0, false, 0, 2, false, 0, 8, 6, 33, 0x15, -225, -225, -225, -225},
      {"border 0x100 with a null source", true, false, 128, false, 0, false, 0, false, 0, 2, false, 0, 8, 6, 33, 0x100, -225, -225, -225, -225},
      {"null source with mask 55", true, false, 128, false, 0, false, 0, false, 0, 2, false, 0, 8, 6, 55, 0x01, -8, -8, -8, -8},
      {"source step 0", false, false, 0, false, 0, false, 0, false, 0, 2, false, 0, 8, 6, 33, 0x01, -16, -16, -16, -16},
      {"source step 3: runs on 8u", false, false, 131, false, 0, false, 0, false, 0, 2, false, 0, 8, 6, 33, 0x01, 0, 0, -108, -108},
      {"null buffer after the source step", false, true, 0, false, 0, false, 0, false, 0, 2, false, 0, 8, 6, 33, 0x01, -16, -16, -16, -16},
      {"null buffer", false, true, 128, false, 0, false, 0, false, 0, 2, false, 0, 8, 6, 33, 0x01, -8, -8, -8, -8},
      {"gx step 0", false, false, 128, true, 0, false, 0, false, 0, 2, false, 0, 8, 6, 33, 0x01, -16, -16, -16, -16},
      {"gx step 3", false, false, 128, true, 131, false, 0, false, 0, 2, false, 0, 8, 6, 33, 0x01, -108, -108, -108, -108},
      {"gx step 130: 16s only", false, false, 128, true, 130, false, 0, false, 0, 2, false, 0, 8, 6, 33, 0x01, 0, 0, -108, -108},
      {"gx null, step 0 passes", false, false, 128, false, 0, true, 128, false, 0, 2, false, 0, 8, 6, 33, 0x01, 0, 0, 0, 0},
      {"gy step -2", false, false, 128, true, 128, true, -2, false, 0, 2, false, 0, 8, 6, 33, 0x01, -16, -16, -16, -16},
      {"gy step 129", false, false, 128, false, 0, true, 129, false, 0, 2, false, 0, 8, 6, 33, 0x01, -108, -108, -108, -108},
      {"magnitude step 0", false, false, 128, false, 0, false, 0, true, 0, 2, false, 0, 8, 6, 33, 0x01, -16, -16, -16, -16},
      {"magnitude step 3 before norm 3", false, false, 128, false, 0, false, 0, true, 131, 3, false, 0, 8, 6, 33, 0x01, -108, -108, -108, -108},
      {"norm 3", false, false, 128, false, 0, false, 0, true, 128, 3, false, 0, 8, 6, 33, 0x01, -5, -5, -5, -5},
      {"norm 3 without magnitude", false, false, 128, false, 0, false, 0, false, 0, 3, false, 0, 8, 6, 33, 0x01, 0, 0, 0, 0},
      {"norm 3 before angle step 6", false, false, 128, false, 0, false, 0, true, 128, 3, true, 6, 8, 6, 33, 0x01, -5, -5, -5, -5},
      {"angle step 0", false, false, 128, false, 0, false, 0, false, 0, 2, true, 0, 8, 6, 33, 0x01, -16, -16, -16, -16},
      {"angle step 6", false, false, 128, false, 0, false, 0, false, 0, 2, true, 6, 8, 6, 33, 0x01, -108, -108, -108, -108},
      {"angle step 6 before width 0", false, false, 128, false, 0, false, 0, false, 0, 2, true, 6, 0, 6, 33, 0x01, -108, -108, -108, -108},
      {"width 0 before a bad mask", false, false, 128, false, 0, false, 0, false, 0, 2, false, 0, 0, 6, 44, 0x01, -6, -6, -6, -6},
      {"height -1", false, false, 128, false, 0, false, 0, false, 0, 2, false, 0, 8, -1, 33, 0x01, -6, -6, -6, -6},
      {"mask 44", false, false, 128, true, 128, false, 0, false, 0, 2, false, 0, 8, 6, 44, 0x01, -33, -33, -33, -33},
      {"border 0xF6", false, false, 128, true, 128, true, 128, false, 0, 2, false, 0, 8, 6, 33, 0xF6, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ImageSize roi{c.width, c.height};
    const uint8_t* s8 = c.nullSrc ? nullptr : base;
    const float* s32 = c.nullSrc ? nullptr : reinterpret_cast<const float*>(base);
    uint8_t* b = c.nullBuffer ? nullptr : buf;
    const StatusCode got[4] = {
        gradientVectorSobel_8u16s_C1R(s8, c.srcStep, c.gx ? p16 : nullptr, c.gxStep,
                                      c.gy ? p16 + 2000 : nullptr, c.gyStep,
                                      c.mag ? p16 + 4000 : nullptr, c.magStep,
                                      c.angle ? pf : nullptr, c.angleStep, roi, c.mask, c.norm,
                                      c.border, 0, b),
        gradientVectorScharr_8u16s_C1R(s8, c.srcStep, c.gx ? p16 : nullptr, c.gxStep,
                                       c.gy ? p16 + 2000 : nullptr, c.gyStep,
                                       c.mag ? p16 + 4000 : nullptr, c.magStep,
                                       c.angle ? pf : nullptr, c.angleStep, roi, c.mask, c.norm,
                                       c.border, 0, b),
        gradientVectorSobel_32f_C1R(s32, c.srcStep, c.gx ? pf + 600 : nullptr, c.gxStep,
                                    c.gy ? pf + 1200 : nullptr, c.gyStep,
                                    c.mag ? pf + 1800 : nullptr, c.magStep,
                                    c.angle ? pf : nullptr, c.angleStep, roi, c.mask, c.norm,
                                    c.border, 0.0f, b),
        gradientVectorScharr_32f_C1R(s32, c.srcStep, c.gx ? pf + 600 : nullptr, c.gxStep,
                                     c.gy ? pf + 1200 : nullptr, c.gyStep,
                                     c.mag ? pf + 1800 : nullptr, c.magStep,
                                     c.angle ? pf : nullptr, c.angleStep, roi, c.mask, c.norm,
                                     c.border, 0.0f, b),
    };
    EXPECT_EQ(got[0], c.sobel8u) << "Sobel 8u: " << c.what;
    EXPECT_EQ(got[1], c.scharr8u) << "Scharr 8u: " << c.what;
    EXPECT_EQ(got[2], c.sobel32f) << "Sobel 32f: " << c.what;
    EXPECT_EQ(got[3], c.scharr32f) << "Scharr 32f: " << c.what;
  }
}

TEST(GradientVectorChecks, SharedCheckTakesTheTypeCodes) {
  // These four bytes serve as source, output and buffer at once, and the first call still passes,
  // so this check looks at the arguments only and not at overlap.
  uint8_t b[4];
  const ImageSize roi{4, 4};
  // 16u outputs need even steps; 32s and even codes fail every step.
  EXPECT_EQ(checkGradientVectorArgs(1, 5, b, 7, b, 6, nullptr, 0, nullptr, 0, nullptr, 0, roi, 2,
                                    1, b),
            StatusNoError);
  EXPECT_EQ(checkGradientVectorArgs(1, 5, b, 7, b, 7, nullptr, 0, nullptr, 0, nullptr, 0, roi, 2,
                                    1, b),
            StatusStepAlignmentError);
  EXPECT_EQ(checkGradientVectorArgs(11, 13, b, 8, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                    roi, 2, 1, b),
            StatusStepAlignmentError);
  EXPECT_EQ(checkGradientVectorArgs(2, 13, b, 8, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                    roi, 2, 1, b),
            StatusStepAlignmentError);
  EXPECT_EQ(checkGradientVectorArgs(13, 9, b, 8, b, 4, nullptr, 0, nullptr, 0, nullptr, 0, roi, 2,
                                    1, b),
            StatusStepAlignmentError);
}

TEST(GradientVectorChecks, BufferSizes) {
  struct Case {
    int32_t w, h, mask, type, channels;
    StatusCode status;
    int32_t size;
  };
  // Valid sizes are a row term plus padded rows. For 640x480, mask 33, 8u: 4 * 640 + 642 * 3 =
  // 4486; for 32f: 8 * 640 + 642 * 3 * 4 = 12824. Regions too small for strips count all h + 2r
  // rows: 100x2 gives 400 + 102 * 4 = 808. Channels multiply the second term only. Among errors,
  // size comes before mask and mask before type.
  const Case cases[] = {
      {640, 480, 33, DataType8u, 1, 0, 4486},
      {640, 480, 55, DataType8u, 1, 0, 6424},
      {640, 480, 33, DataType32f, 1, 0, 12824},
      {100, 2, 33, DataType8u, 1, 0, 808},
      {3, 100, 33, DataType8u, 1, 0, 522},
      {3, 100, 33, DataType8u, 3, 0, 12 + 102 * 5 * 3},
      {640, 480, 33, DataType16s, 1, 0, 5120 + 642 * 3 * 2},
      {640, 480, 55, DataType16u, 3, 0, 5120 + 644 * 3 * 6 * 2},
      {7, 7, 55, DataType8u, 1, 0, 28 + 11 * 11},
      {8, 8, 55, DataType8u, 1, 0, 32 + 12 * 6},
      {640, 480, 33, DataType32s, 1, -59, 0},
      {640, 480, 33, 2, 1, -59, 0},
      {640, 480, 33, DataType8u, 4, -53, 0},
      {640, 480, 33, DataType8u, 2, -53, 0},
      {640, 480, 44, DataType32s, 1, -33, 0},
      {0, 480, 44, DataType8u, 1, -6, 0},
      {640, -1, 33, DataType8u, 1, -6, 0},
      // The largest 8u widths of one row with mask 33: 4w + (w + 2) * 3 fits.
      {306783377, 1, 33, DataType8u, 1, 0, 2147483645},
      {306783378, 1, 33, DataType8u, 1, -232, 0},
      {0x7FFFFFFF, 0x7FFFFFFF, 55, DataType32f, 3, -232, 0},
  };
  for (const Case& c : cases) {
    // The preset -7 must survive every refused call: the size is written only on success.
    int32_t size = -7;
    EXPECT_EQ(gradientVectorGetBufferSize(ImageSize{c.w, c.h}, c.mask, c.type, c.channels, &size),
              c.status)
        << c.w << "x" << c.h << " mask " << c.mask << " type " << c.type;
    EXPECT_EQ(size, c.status == 0 ? c.size : -7) << c.w << "x" << c.h;
  }
  EXPECT_EQ(gradientVectorGetBufferSize(ImageSize{4, 4}, 33, DataType8u, 1, nullptr), -8);
}

// An output that shares bytes with the source pixels read is refused; the
// entries answer -232 for a region whose buffer cannot be reported.
TEST(GradientVectorChecks, OverlapAndHugeRegions) {
  std::vector<uint8_t> mem(1 << 16, 1);
  uint8_t* src = mem.data() + 8192;
  uint8_t buffer[4096];
  const ImageSize roi{16, 8};
  struct Case {
    const char* what;
    int64_t gxOffset;
    int32_t step;
    uint32_t border;
    StatusCode want;
  };
  // Source rows cover bytes 0 to 15 of each 64, and gx at offset 16 covers 16 to 47, so the two
  // interleave without touching. Flag 0x80 has the filter read the column at byte 16 as well,
  // which makes them collide. At offset -512 the last gx row lies on the row just above the
  // source, which is read only with flag 0x10.
  const Case cases[] = {
      {"gx on the source", 0, 64, 0x01, -9998},
      {"gx in the gaps", 16, 64, 0x01, 0},
      {"gx in the gaps, right column read", 16, 64, 0x81, -9998},
      {"gx on the memory row above", -512, 64, 0x11, -9998},
      {"gx above the source", -512, 64, 0x01, 0},
  };
  for (const Case& c : cases) {
    auto* gx = reinterpret_cast<int16_t*>(src + c.gxOffset);
    EXPECT_EQ(gradientVectorSobel_8u16s_C1R(src, c.step, gx, c.step, nullptr, 0, nullptr, 0,
                                            nullptr, 0, roi, 33, 2, c.border, 0, buffer),
              c.want)
        << c.what;
  }
  // A row of 16 floats fills the whole 64-byte step, so starting at byte 32 the angle runs to byte
  // 95 and covers the next source row, bytes 64 to 79.
  float* a = reinterpret_cast<float*>(src + 32);
  EXPECT_EQ(gradientVectorScharr_8u16s_C1R(src, 64, nullptr, 0, nullptr, 0, nullptr, 0, a, 64,
                                           roi, 33, 2, 0x01, 0, buffer),
            -9998);
  // One column more than the widest accepted region: the size would be 2147483645 + 7 =
  // 2147483652, past the int32 limit. The small buffer does no harm, as the call is refused first.
  EXPECT_EQ(gradientVectorSobel_8u16s_C1R(src, 64, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                          ImageSize{306783378, 1}, 33, 2, 0x01, 0, buffer),
            -232);
  // Planes that 64-bit addresses cannot hold: refused before memory is touched.
  const auto* low = reinterpret_cast<const uint8_t*>(uintptr_t{16});
  // Flag 0x10 asks for the row above the source, which would start at 16 - 64 = -48.
  EXPECT_EQ(gradientVectorSobel_8u16s_C1R(low, 64, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                          roi, 33, 2, 0x11, 0, buffer),
            -232);
  // The first row still fits below the top of the address space, but the next is 65536 bytes
  // further on and would wrap. The address is a multiple of 4, so alignment is not what is
  // refused.
  auto* high = reinterpret_cast<float*>(~uintptr_t{0} - 1023);
  EXPECT_EQ(gradientVectorScharr_32f_C1R(reinterpret_cast<const float*>(src), 64, high, 0x10000,
                                         nullptr, 0, nullptr, 0, nullptr, 0, roi, 33, 2, 0x01,
                                         0.0f, buffer),
            -232);
}

}  // namespace
