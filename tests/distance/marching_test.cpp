// Fast-marching distance: worked examples to the bit, both modes against a
// heap-ordered upwind solver in double precision, size queries, check
// order, shared memory and huge geometries.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "distance/marching.h"
#include "euclid_test_util.h"

namespace {

using namespace euclidtest;

// Value expected in a zero pixel that touches a non-zero one in limited mode. Being non-zero, it
// differs from the 0 stored beyond the limit, yet it vanishes in float sums: -1e-10 - 1 rounds to
// exactly -1, so the depths next to it can be compared as whole numbers.
const float kBoundary = -1e-10f;

TEST(FastMarching, Constants) {
  // Pins the float bit patterns, since the tests below compare results by bits and build their
  // limit from the same 1e-5.
  EXPECT_EQ(bitsOf(kBoundary), 0xAEDBE6FFu);
  EXPECT_EQ(bitsOf(1e-5f), 0x3727C5ACu);
  EXPECT_EQ(bitsOf(999999.0f), 0x497423F0u);
}

// ---- worked examples ---------------------------------------------------------

TEST(FastMarching, WorkedExamples) {
  // Update from two neighbours that both hold 1: ((a + b) + sqrt(2 - (a - b)^2)) / 2. It is
  // computed in float and in this order, so that the rounding matches bit for bit.
  const float r2 = ((1.0f + 1.0f) + std::sqrt(2.0f)) * 0.5f;  // 1.7071068
  const float n = std::numeric_limits<float>::quiet_NaN();     // not checked
  struct Case {
    const char* name;
    Image im;
    float radius;
    std::vector<float> want;  // NaN: any value
  };
  // In the radius 2 row the zeros at x = 4, 3 and 2 get the boundary value, -1 and -2. The zero at
  // x = 1 would be -3, past the limit, and so reads 0. With radius 0 or -0 every zero pixel stays
  // 0.
  const std::vector<Case> cases = {
      {"seed at origin", seeded(3, 3, {{0, 0}}), 0.0f, {0, 1, 2, 1, r2, n, 2, n, n}},
      {"row [n n 0 n]", Image{4, 1, {9, 9, 0, 9}}, 0.0f, {2, 1, 0, 1}},
      {"column [n n 0 n]", Image{1, 4, {9, 9, 0, 9}}, 0.0f, {2, 1, 0, 1}},
      {"all zeros", Image{3, 2, {0, 0, 0, 0, 0, 0}}, 0.0f, {0, 0, 0, 0, 0, 0}},
      {"all zeros, limited", Image{3, 2, {0, 0, 0, 0, 0, 0}}, 4.0f, {0, 0, 0, 0, 0, 0}},
      {"radius 2 row", Image{8, 1, {0, 0, 0, 0, 0, 7, 7, 7}}, 2.0f,
       {0, 0, -2, -1, kBoundary, 1, 2, 3}},
      {"radius 2 column", Image{1, 8, {0, 0, 0, 0, 0, 7, 7, 7}}, 2.0f,
       {0, 0, -2, -1, kBoundary, 1, 2, 3}},
      {"radius 0 row", Image{8, 1, {0, 0, 0, 0, 0, 7, 7, 7}}, 0.0f, {0, 0, 0, 0, 0, 1, 2, 3}},
      {"radius -0 row", Image{8, 1, {0, 0, 0, 0, 0, 7, 7, 7}}, -0.0f, {0, 0, 0, 0, 0, 1, 2, 3}},
      // A zero pixel whose vertical and horizontal neighbours hold the
      // boundary value: ((b + a) - sqrt 2) * 0.5; the non-zero corner takes
      // those neighbours as 0: (0 + sqrt 2) * 0.5.
      {"diagonal depth", seeded(3, 3, {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}),
       5.0f,
       {std::sqrt(2.0f) * 0.5f, kBoundary, -1, kBoundary, -std::sqrt(2.0f) * 0.5f, n, -1, n, n}},
      {"1x1 zero", Image{1, 1, {0}}, 3.0f, {0}},
      {"1x1 non-zero", Image{1, 1, {4}}, 0.0f, {999999.0f}},
  };
  for (const Case& c : cases) {
    const Output out = marching(c.im, c.radius, Layout{2, 3});
    ASSERT_EQ(out.status, StatusNoError) << c.name;
    // Comparing bits rather than values also tells -0 from +0, so a zero pixel has to come out as
    // +0.
    for (size_t i = 0; i < c.want.size(); ++i)
      if (!std::isnan(c.want[i]))
        EXPECT_EQ(bitsOf(out.values[i]), bitsOf(c.want[i]))
            << c.name << " at " << i << ": " << out.values[i] << " vs " << c.want[i];
  }
}

// No zero pixel: row 0 starts at 999999 + x; (0, 0) keeps 999999 and every
// other pixel ends above it, in both modes.
TEST(FastMarching, NoZeroPixel) {
  for (float radius : {0.0f, 2.0f})
    for (auto [w, h] : {std::pair{6, 1}, std::pair{1, 5}, std::pair{9, 7}}) {
      // The byte count is widened to size_t before the product. Every pixel is 5, so there is no
      // seed for a distance to start from.
      const Image im{w, h, std::vector<uint8_t>(size_t(w) * h, 5)};
      const Output out = marching(im, radius);
      ASSERT_EQ(out.status, StatusNoError);
      EXPECT_EQ(out.values[0], 999999.0f);
      for (size_t i = 1; i < out.values.size(); ++i) EXPECT_GT(out.values[i], 999999.0f) << i;
      // Only the single-row shape has exact values for all its pixels. 999999 + x lies far below
      // 2^24, so each sum is a whole number that float holds exactly and equality is a fair check.
      if (h == 1)
        for (int x = 0; x < w; ++x) EXPECT_EQ(out.values[x], 999999.0f + float(x));
    }
}

// ---- against the heap-ordered solver ------------------------------------------------

struct Sample {
  Image im;
  const char* kind;
};

// Builds 46 pictures: 11 sizes at 4 shares, then the two blob pictures. The fixed generator seed
// repeats the same sequence on each run, so a failing index can be reproduced. Adding a size or
// another draw in the middle shifts all later random pictures.
std::vector<Sample> samples() {
  std::mt19937 rng(1906);
  std::vector<Sample> out;
  const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 3}, {17, 13},
                          {31, 32}, {64, 64}, {64, 7}, {3, 64}, {40, 50}};
  for (auto [w, h] : sizes)
    for (double share : {0.002, 0.02, 0.2, 0.6}) {
      Image im = randomImage(rng, w, h, share);
      // Forces at least one zero pixel. Without one the heap solver would have no finite seed and
      // return infinity, which no output near 999999 could match within 1e-3.
      im.px[rng() % im.px.size()] = 0;
      out.push_back({im, "random"});
    }
  // Blobs: zero discs in a non-zero field and the reverse, where the bands
  // of the limited mode are wide.
  for (int invert = 0; invert < 2; ++invert) {
    const int w = 48, h = 40;
    Image im{w, h, std::vector<uint8_t>(size_t(w) * h)};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Two discs that do not meet: their centres are about 22 apart and their radii add up to
        // 15.5. Pixel (35, 25) is inside the second one, so it becomes 0 when invert is 0 and 200
        // when invert is 1.
        const bool inside = std::hypot(x - 14.3, y - 17.6) < 9.5 || std::hypot(x - 35, y - 25) < 6;
        im.px[size_t(y) * w + x] = (inside != (invert == 1)) ? 0 : 200;
      }
    out.push_back({im, invert ? "holes" : "discs"});
  }
  return out;
}

// Unlimited mode: every non-zero pixel within 1e-3 of the heap solution.
TEST(FastMarching, MatchesHeapSolverUnlimited) {
  for (const Sample& s : samples()) {
    const Image& im = s.im;
    const int w = im.w, h = im.h;
    // The reference starts from 0 at zero pixels and infinity elsewhere, and only the non-zero
    // pixels are open to being solved. As each sample holds a zero pixel, the whole grid is
    // reached and ref is finite.
    std::vector<double> seeds(im.px.size(), std::numeric_limits<double>::infinity());
    std::vector<bool> open(im.px.size());
    for (size_t i = 0; i < im.px.size(); ++i) {
      if (im.px[i] == 0) seeds[i] = 0;
      open[i] = im.px[i] != 0;
    }
    const std::vector<double> ref = heapMarching(w, h, seeds, open);
    const Output out = marching(im, 0.0f);
    ASSERT_EQ(out.status, StatusNoError);
    for (size_t i = 0; i < ref.size(); ++i)
      ASSERT_NEAR(out.values[i], ref[i], 1e-3)
          << s.kind << " " << w << "x" << h << " at " << i % w << ", " << i / w;
  }
}

// Limited mode: non-zero pixels as in the unlimited mode; zero pixels next
// to a non-zero one hold the boundary value, and those further in the
// negative arrival time from the boundary pixels, 0 beyond the limit.
TEST(FastMarching, MatchesHeapSolverLimited) {
  const double inf = std::numeric_limits<double>::infinity();
  // The radii run from less than one pixel to 1e6, which is deeper than any sample, so the last
  // one checks the negative side without a cut-off.
  for (const Sample& s : samples())
    for (float radius : {0.5f, 1.0f, 3.0f, 7.5f, 1e6f}) {
      const Image& im = s.im;
      const int w = im.w, h = im.h;
      // Two separate problems: outer marches from the zero pixels into the non-zero ones, inner
      // from the boundary pixels into the remaining zero ones. Non-zero pixels are neither seeded
      // nor open in inner, so depth cannot take a short cut through them.
      std::vector<double> outer(im.px.size(), inf), inner(im.px.size(), inf);
      std::vector<bool> open(im.px.size()), openInner(im.px.size());
      std::vector<bool> boundary(im.px.size(), false);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const size_t i = size_t(y) * w + x;
          open[i] = im.px[i] != 0;
          if (im.px[i] != 0) continue;
          outer[i] = 0;
          // Only the four direct neighbours make a boundary pixel. A diagonal non-zero neighbour
          // does not count, nor does the edge of the picture.
          const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
          for (int k = 0; k < 4; ++k)
            if (nx[k] >= 0 && ny[k] >= 0 && nx[k] < w && ny[k] < h && im.at(nx[k], ny[k]) != 0)
              boundary[i] = true;
          // The inner seeds are 0 rather than -1e-10, a difference far below the 1e-3 tolerance
          // used for depths.
          if (boundary[i])
            inner[i] = 0;
          else
            openInner[i] = true;
        }
      const std::vector<double> ref = heapMarching(w, h, outer, open);
      const std::vector<double> depth = heapMarching(w, h, inner, openInner);
      const Output out = marching(im, radius);
      ASSERT_EQ(out.status, StatusNoError);
      // The limit includes a margin of 1e-5, so that a depth equal to the radius still counts as
      // inside despite small rounding errors.
      const double limit = double(radius) + 1e-5;
      for (size_t i = 0; i < ref.size(); ++i) {
        const float got = out.values[i];
        const char* where = s.kind;
        if (open[i]) {
          ASSERT_NEAR(got, ref[i], 1e-3) << where << " " << w << "x" << h << " r " << radius << " at " << i;
        } else if (boundary[i]) {
          ASSERT_EQ(bitsOf(got), bitsOf(kBoundary)) << where << " r " << radius << " at " << i;
        } else if (std::fabs(depth[i] - limit) < 1e-3) {
          ASSERT_TRUE(got == 0.0f || std::fabs(got + depth[i]) < 1e-3) << where << " at " << i;
        } else if (depth[i] < limit) {
          ASSERT_NEAR(got, -depth[i], 1e-3) << where << " " << w << "x" << h << " r " << radius
                                            << " at " << i % w << ", " << i / w;
        } else {
          ASSERT_EQ(got, 0.0f) << where << " r " << radius << " at " << i;
        }
      }
    }
}

// ---- sizes and checks ---------------------------------------------------------------

TEST(FastMarching, BufferSizes) {
  struct Case {
    int w, h;
    int32_t bytes;
  };
  // Sizes follow (W32 + 5) * (h + 3) + 40, with W32 the width rounded up to a multiple of 32. For
  // 640x480 that is 645 * 483 + 40 = 311575; width 33 rounds up to 64, hence the factor 69.
  const Case cases[] = {
      {640, 480, 311575}, {1, 1, 188}, {32, 1, 37 * 4 + 40}, {33, 2, 69 * 5 + 40},
      {1, 100, 37 * 103 + 40},
  };
  for (Case c : cases) {
    int32_t got = -1;
    EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({c.w, c.h}, &got), StatusNoError);
    EXPECT_EQ(got, c.bytes) << c.w << "x" << c.h;
  }
  int32_t got = 77;
  // A null result pointer is reported ahead of a bad size, as the second call, wrong in both ways,
  // shows.
  EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({4, 4}, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({-1, 4}, nullptr), StatusNullPointer);
  EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({-1, 4}, &got), StatusSizeError);
  EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({4, 0}, &got), StatusSizeError);
  // (W32 + 5) * (h + 3) + 40 above 2^31 - 1: refused, never wrapped.
  EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({46368, 46368}, &got), StatusSizeTooLarge);
  // The two heights around the largest accepted one at width 1: 37 * 58040098 + 40 = 2147483666 is
  // 19 above 2^31 - 1, while one row less gives 2147483629 and fits.
  EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({1, 58040095}, &got), StatusSizeTooLarge);
  EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({INT32_MAX, INT32_MAX}, &got),
            StatusSizeTooLarge);
  // None of the refused calls may have written the size; 77 is the value set before them.
  EXPECT_EQ(got, 77);
  EXPECT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({1, 58040094}, &got), StatusNoError);
  EXPECT_EQ(got, 2147483629);
}

TEST(FastMarching, CheckOrder) {
  uint8_t mask[64] = {};
  float dst[64];
  uint8_t buffer[4096];
  const ImageSize roi{4, 4};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Members stand in the order of the call's arguments, followed by the expected status. Steps are
  // in bytes, so 16 is the tight destination step for four floats. Rows with two faults fix which
  // check wins.
  struct Case {
    const char* name;
    const uint8_t* m;
    int32_t ms;
    float* d;
    int32_t ds;
    ImageSize roi;
    float radius;
    uint8_t* b;
    StatusCode want;
  };
  const Case cases[] = {
      {"null mask", nullptr, 4, dst, 16, roi, 0, buffer, StatusNullPointer},
      {"null destination", mask, 4, nullptr, 16, roi, 0, buffer, StatusNullPointer},
      {"null buffer before sizes", mask, 4, dst, 16, {0, 0}, -1, nullptr, StatusNullPointer},
      {"height 0", mask, 4, dst, 16, {4, 0}, 0, buffer, StatusSizeError},
      {"width 0 before steps and radius", mask, 0, dst, 0, {0, 4}, -1, buffer, StatusSizeError},
      {"mask step w-1 with a bad destination step", mask, 3, dst, 18, roi, 0, buffer,
       StatusStepError},
      {"destination step below 4w", mask, 4, dst, 15, roi, 0, buffer, StatusStepError},
      {"destination step 4w+2 before the radius", mask, 4, dst, 18, roi, -1, buffer,
       StatusStepAlignmentError},
      {"radius -1", mask, 4, dst, 16, roi, -1, buffer, StatusBadArgument},
      {"radius NaN", mask, 4, dst, 16, roi, nan, buffer, StatusBadArgument},
      {"radius -inf", mask, 4, dst, 16, roi, -INFINITY, buffer, StatusBadArgument},
      {"radius below 0 before shared memory", reinterpret_cast<uint8_t*>(dst), 16, dst, 16, roi,
       -0.5f, buffer, StatusBadArgument},
      {"mask inside the destination", reinterpret_cast<uint8_t*>(dst) + 60, 16, dst, 16, roi, 0,
       buffer, StatusInPlaceNotSupported},
      {"buffer over the mask", mask, 4, dst, 16, roi, 0, mask + 63, StatusInPlaceNotSupported},
      {"buffer over the destination", mask, 4, dst, 16, {2, 2}, 1, reinterpret_cast<uint8_t*>(dst),
       StatusInPlaceNotSupported},
      {"valid", mask, 4, dst, 16, roi, 0, buffer, StatusNoError},
      {"valid limited", mask, 4, dst, 16, roi, 1.5f, buffer, StatusNoError},
      {"radius inf", mask, 4, dst, 16, roi, INFINITY, buffer, StatusNoError},
      {"wide steps", mask, 16, dst, 64, {4, 4}, 0, buffer, StatusNoError},
  };
  for (const Case& c : cases) {
    // Refilled before each case, because valid calls overwrite dst. The check below then proves
    // that a refused call left all 64 floats alone.
    for (float& f : dst) f = -3.0f;
    EXPECT_EQ(oxviFastMarching_8u32f_C1R(c.m, c.ms, c.d, c.ds, c.roi, c.radius, c.b), c.want)
        << c.name;
    if (c.want != StatusNoError)
      for (float f : dst) ASSERT_EQ(f, -3.0f) << c.name << ": written on failure";
  }
}

TEST(FastMarching, HugeGeometries) {
  uint8_t mask[16] = {};
  float dst[16];
  uint8_t buffer[4096];
  // The arrays hold just 16 elements, so the refusal must come before any pixel is touched. The
  // same geometry with radius -1 reports the radius, which places that check ahead of the size
  // limit.
  EXPECT_EQ(oxviFastMarching_8u32f_C1R(mask, 46368, dst, 46368 * 4, {46368, 46368}, 0, buffer),
            StatusSizeTooLarge);
  EXPECT_EQ(oxviFastMarching_8u32f_C1R(mask, 46368, dst, 46368 * 4, {46368, 46368}, -1, buffer),
            StatusBadArgument);
  // Address ranges that would run past the end of the address space. Here the fourth mask row
  // would start 6000 bytes on, with only 4096 left. The pointers are made up, so the call must
  // refuse them without reading or writing through them.
  auto* far = reinterpret_cast<uint8_t*>(UINTPTR_MAX - 4096);
  EXPECT_EQ(oxviFastMarching_8u32f_C1R(far, 2000, dst, 16, {4, 4}, 0, buffer), StatusSizeTooLarge);
  EXPECT_EQ(oxviFastMarching_8u32f_C1R(mask, 4, reinterpret_cast<float*>(UINTPTR_MAX - 31), 16,
                                       {4, 4}, 0, buffer),
            StatusSizeTooLarge);
  // A 4x4 picture needs 37 * 7 + 40 = 299 buffer bytes, but about 100 remain above this address.
  EXPECT_EQ(oxviFastMarching_8u32f_C1R(mask, 4, dst, 16, {4, 4}, 0,
                                       reinterpret_cast<uint8_t*>(UINTPTR_MAX - 100)),
            StatusSizeTooLarge);
}

// Mask and destination rows interleaved in one allocation share no byte:
// the call runs and gives the bytes of separate planes.
TEST(FastMarching, InterleavedPlanesRun) {
  std::mt19937 rng(10);
  // One step holds a mask row of w bytes and a destination row of 4 * w bytes, 12 + 48 = 60. The
  // two planes overlap as whole ranges but not row by row, so an overlap check on start and end
  // addresses alone would refuse them.
  const int w = 12, h = 7, step = 5 * w;
  const Image im = randomImage(rng, w, h, 0.1);
  Interleaved planes(im, step);
  int32_t size = 0;
  ASSERT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({w, h}, &size), StatusNoError);
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  for (float radius : {0.0f, 3.0f}) {
    ASSERT_EQ(oxviFastMarching_8u32f_C1R(planes.src, step, planes.dst, step, {w, h}, radius, buffer.data()),
              StatusNoError);
    planes.expectSeparate(im, marching(im, radius));
  }
}

// A second call on the same buffer gives the same result: marks and flags
// are cleared at the start of every call.
TEST(FastMarching, BufferReuse) {
  std::mt19937 rng(2);
  const Image a = randomImage(rng, 23, 19, 0.05), b = randomImage(rng, 23, 19, 0.3);
  int32_t bytes = 0;
  ASSERT_EQ(oxviFastMarchingGetBufferSize_8u32f_C1R({23, 19}, &bytes), StatusNoError);
  // Filled with 0xFF so that even the first call meets a dirty buffer. Later calls find what the
  // previous picture, or the previous radius, left behind.
  std::vector<uint8_t> buffer(size_t(bytes), 0xFF);
  std::vector<float> first(23 * 19), second(23 * 19);
  for (float radius : {0.0f, 2.5f}) {
    ASSERT_EQ(oxviFastMarching_8u32f_C1R(a.px.data(), 23, first.data(), 92, {23, 19}, radius,
                                         buffer.data()),
              StatusNoError);
    ASSERT_EQ(oxviFastMarching_8u32f_C1R(b.px.data(), 23, second.data(), 92, {23, 19}, radius,
                                         buffer.data()),
              StatusNoError);
    // Only the second result is compared. Picture a serves to leave marks that differ from those
    // of b.
    const Output fresh = marching(b, radius);
    for (size_t i = 0; i < second.size(); ++i) ASSERT_EQ(bitsOf(second[i]), bitsOf(fresh.values[i]));
  }
}

// The passes' early returns: a full pass from a negative row and a sweep
// between equal rows change nothing and touch nothing; a first pass over
// one row does nothing.
TEST(FastMarching, PassesWithoutRows) {
  using namespace oxv::distance;
  const uint8_t mask[4] = {0, 1, 1, 1};
  float dst[4] = {5, 6, 7, 8};
  // Three rows of 32 marks for a picture of one row: the planes point at the middle one, which
  // leaves a spare row above and below. The flags are offset by one entry in the same way.
  uint8_t marks[3 * 32] = {};
  uint8_t flags[3] = {1, 1, 1};
  const MarchPlanes p{mask, 4, dst, 4, marks + 32, 32, 4, 1, flags + 1};
  EXPECT_FALSE(fastMarchingFullPass(p, -1, MarchUnlimited{}));
  EXPECT_FALSE(fastMarchingFullPass(p, -1, MarchLimited{1.0f}));
  EXPECT_FALSE(fastMarchingSweep(p, 0, 0, MarchUnlimited{}));
  EXPECT_FALSE(fastMarchingSweep(p, 0, 0, MarchLimited{1.0f}));
  fastMarchingFirstPass(p, MarchUnlimited{});
  fastMarchingFirstPass(p, MarchLimited{1.0f});
  // Distinct start values 5 to 8 reveal any write. This check has to stand before the row is
  // initialised, which overwrites dst.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dst[i], float(5 + i));
  for (uint8_t m : marks) EXPECT_EQ(m, 0);
  // Row 0 alone: assigned left to right, improved right to left.
  fastMarchingInitRow(p, MarchUnlimited{});
  EXPECT_EQ(dst[0], 0.0f);
  EXPECT_EQ(dst[3], 3.0f);
}

}  // namespace
