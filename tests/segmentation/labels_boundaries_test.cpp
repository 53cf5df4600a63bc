// Segment boundaries: the checks in their order, worked rows and 2x2
// images, width 1, bands of rows, and random labels against a plain
// reference through the exports and through the plain and vector kernels.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame/simd.h"
#include "labels_calls.h"
#include "labels_test_util.h"
#include "segmentation/boundaries.h"

namespace {

using lbtest::Plane;

using labelcall::boundSegments;

// Rows with two faults pin which check wins: a null image beats width 0, width 0 beats step 0, a
// short step beats norm 7 and an odd 16u step beats norm 5. Reordering the checks inside the call
// changes the status these rows see.
TEST(BoundSegments, ChecksInOrder) {
  struct Row {
    const char* what;
    bool is16u, null;
    ImageSize roi;
    // In bytes for both pixel types: a row of 5 pixels needs 5 for 8u and 10 for 16u, where 9 is
    // too short and 11 is long enough but not a multiple of the pixel size.
    int32_t step;
    NormKind norm;
    StatusCode want;
  };
  const ImageSize r{5, 3};
  const Row rows[] = {
      {"null, bad size", false, true, {0, 3}, 5, 1, StatusNullPointer},
      {"16u null, bad norm", true, true, r, 10, 9, StatusNullPointer},
      {"width 0, bad step", false, false, {0, 3}, 0, 1, StatusSizeError},
      {"height 0", true, false, {5, 0}, 10, 1, StatusSizeError},
      {"8u step = width", false, false, r, 5, 1, StatusNoError},
      {"8u step width - 1, bad norm", false, false, r, 4, 7, StatusStepError},
      {"8u odd step", false, false, r, 7, 0, StatusNoError},
      {"16u step 2w - 1", true, false, r, 9, 1, StatusStepError},
      {"16u step 2w + 1, bad norm", true, false, r, 11, 5, StatusStepAlignmentError},
      {"16u step 2w", true, false, r, 10, 0, StatusNoError},
      {"norm 2", false, false, r, 5, 2, StatusBadArgument},
      {"norm -1", true, false, r, 10, -1, StatusBadArgument},
  };
  for (const Row& c : rows) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> data(64);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint16_t(i % 3);
    const std::vector<uint16_t> before = data;
    StatusCode s;
    if (c.is16u)
      s = boundSegments<uint16_t>(c.null ? nullptr : data.data(), c.step, c.roi, 99, c.norm);
    else
      s = boundSegments<uint8_t>(c.null ? nullptr : reinterpret_cast<uint8_t*>(data.data()), c.step,
                                 c.roi, 99, c.norm);
    EXPECT_EQ(s, c.want);
    if (s != StatusNoError) EXPECT_EQ(data, before);
  }
  // A plane that would run past the end of the address space, after the
  // norm check.
  uint8_t* const top = reinterpret_cast<uint8_t*>(~uintptr_t{0} - 4095);
  // 50 rows of step 100 span 5000 bytes, but 4096 are left from top to the end of the address
  // space. The test does not own memory at top, so the call has to return before it reads a pixel.
  EXPECT_EQ(boundSegments<uint8_t>(top, 100, {100, 50}, 9, 0), StatusSizeTooLarge);
  EXPECT_EQ(boundSegments<uint8_t>(top, 100, {100, 50}, 9, 2), StatusBadArgument);
  EXPECT_EQ(boundSegments<uint16_t>(reinterpret_cast<uint16_t*>(top), 200, {100, 50}, 9, 1),
            StatusSizeTooLarge);
}

constexpr int B = 9;  // the boundary value of the worked examples

struct Worked {
  const char* what;
  int w, h;
  std::vector<int> image;
  NormKind norm;
  std::vector<int> want;
};

// Pixels are taken in row order and changed in place, so a result depends on earlier results. In
// {1, 1, 2, 2, 3} the first 2 differs from the 1 on its left and becomes B; the second 2 now has B
// on its left, which does not count, and stays; the 3 differs from that 2 and becomes B. Label 0
// is compared like the others, as {0, 5} shows.
TEST(BoundSegments, WorkedExamples) {
  const Worked rows[] = {
      {"uniform", 3, 2, {4, 4, 4, 4, 4, 4}, 0, {4, 4, 4, 4, 4, 4}},
      {"only the boundary value", 3, 2, {B, B, B, B, B, B}, 0, {B, B, B, B, B, B}},
      {"one row", 5, 1, {1, 1, 2, 2, 3}, 1, {1, 1, B, 2, B}},
      {"one row, 8 neighbours", 5, 1, {1, 1, 2, 2, 3}, 0, {1, 1, B, 2, B}},
      {"1 2 3", 3, 1, {1, 2, 3}, 1, {1, B, 3}},
      {"1 1 2 2 3 3", 6, 1, {1, 1, 2, 2, 3, 3}, 0, {1, 1, B, 2, B, 3}},
      {"one column, norm 0", 1, 3, {1, 2, 3}, 0, {1, B, 3}},
      {"one column, norm 1", 1, 4, {1, 2, 2, 0}, 1, {1, B, 2, B}},
      {"2x2 (1 2)(2 2), 4 neighbours", 2, 2, {1, 2, 2, 2}, 1, {1, B, B, 2}},
      // The lower right pixel differs from its up-left neighbour only.
      {"2x2 (1 2)(2 2), 8 neighbours", 2, 2, {1, 2, 2, 2}, 0, {1, B, B, B}},
      {"2x2 (1 2)(2 1), 4 neighbours", 2, 2, {1, 2, 2, 1}, 1, {1, B, B, 1}},
      {"2x2 (1 2)(2 1), 8 neighbours", 2, 2, {1, 2, 2, 1}, 0, {1, B, B, 1}},
      {"background beside a label", 2, 1, {0, 5}, 1, {0, B}},
      {"the boundary value stops nothing beyond it", 4, 1, {1, B, 2, 2}, 1, {1, B, 2, 2}},
      // Up-right exists except at the last column; up-left except at the first.
      {"up-right at column 0, 8 neighbours", 2, 2, {B, 7, 5, 5}, 0, {B, 7, B, B}},
      {"up-right at column 0, 4 neighbours", 2, 2, {B, 7, 5, 5}, 1, {B, 7, 5, B}},
      // The 3 meets the second 4 of row 1 only diagonally.
      {"diagonal labels, 8 neighbours", 3, 2, {3, 4, 4, 4, 4, 4}, 0, {3, B, 4, B, B, 4}},
      {"diagonal labels, 4 neighbours", 3, 2, {3, 4, 4, 4, 4, 4}, 1, {3, B, 4, B, 4, 4}},
      // A neighbour that has just become the boundary no longer counts.
      {"masked by a new boundary", 3, 2, {1, 1, 2, 1, 1, 1}, 0, {1, 1, B, 1, 1, 1}},
  };
  for (const Worked& c : rows) {
    SCOPED_TRACE(c.what);
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      Plane<uint8_t> p8(c.w, c.h, c.w + 1);
      p8.set(std::vector<uint8_t>(c.image.begin(), c.image.end()));
      ASSERT_EQ(boundSegments<uint8_t>(p8.data(), p8.step(), {c.w, c.h}, B, c.norm), StatusNoError);
      EXPECT_EQ(p8.get(), std::vector<uint8_t>(c.want.begin(), c.want.end()));
      EXPECT_TRUE(p8.canariesIntact());
      Plane<uint16_t> p16(c.w, c.h);
      std::vector<uint16_t> img16, want16;
      // Scaling by 1000 keeps equal labels equal and different ones different, so the same
      // expected table holds while the values need more than 8 bits: 2 becomes 2000, 7 becomes
      // 7000 and B becomes 60000.
      for (int v : c.image) img16.push_back(uint16_t(v == B ? 60000 : v * 1000));
      for (int v : c.want) want16.push_back(uint16_t(v == B ? 60000 : v * 1000));
      p16.set(img16);
      ASSERT_EQ(boundSegments<uint16_t>(p16.data(), p16.step(), {c.w, c.h}, 60000, c.norm),
                StatusNoError);
      EXPECT_EQ(p16.get(), want16);
    }
  }
}

// Labels in blocks of random sizes with noise, a few boundary values, and
// runs that alternate (long chains of left comparisons).
template <typename T>
std::vector<T> labelImage(std::mt19937& rng, int w, int h, T b, int kind) {
  std::vector<T> img(size_t(w) * h);
  const int bw = 1 + int(rng() % 40), bh = 1 + int(rng() % 10);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      T v;
      // Kind 0 is noise of labels 0 to 3. Kind 1 adds 1 per block to the right and 3 per block
      // down, modulo 5, so touching blocks differ, diagonal ones too (by 4 or 2). Kind 2
      // alternates 0 1 0 1 along a row, shifted by one where y % 3 is 1, with 2 added to about one
      // pixel in 50; there a result hangs on the one to its left.
      if (kind == 0)
        v = T(rng() % 4);
      else if (kind == 1)
        v = T((x / bw + 3 * (y / bh)) % 5);
      else
        v = T((x + (y % 3)) % 2 + 2 * (rng() % 50 == 0));
      if (rng() % 40 == 0) v = b;
      img[size_t(y) * w + x] = v;
    }
  return img;
}

// Compares the exported call with the reference for one pixel type. The reference runs once per
// norm on a copy of the image, and the plain and vector runs are both held to it, so a mismatch
// shows which of them strays.
template <typename T>
void randomAgainstReference() {
  std::mt19937 rng(17);
  std::vector<int> widths;
  // Every width to 70 gives each remainder after blocks of up to 64 pixels; the list after it adds
  // widths on and next to 128 and 192.
  for (int w = 1; w <= 70; ++w) widths.push_back(w);
  for (int w : {127, 128, 129, 130, 131, 192, 193, 200, 257, 640}) widths.push_back(w);
  const T b = T(sizeof(T) == 1 ? 250 : 65000);
  for (int w : widths)
    for (int kind = 0; kind < 3; ++kind) {
      const int h = 1 + int(rng() % 6) + (w < 8 ? 6 : 0);
      const std::vector<T> img = labelImage<T>(rng, w, h, b, kind);
      for (int norm : {0, 1}) {
        std::vector<T> want = img;
        // Norm 1 means 4 neighbours and norm 0 means 8. A single column has no diagonal
        // neighbours, so there the reference takes 4 for both norms.
        lbtest::referenceBoundaries<T>(want, w, 0, h, b, norm == 1 || w == 1 ? 4 : 8);
        for (bool vector : {false, true}) {
          SCOPED_TRACE(testing::Message() << "width " << w << " height " << h << " kind " << kind
                                          << " norm " << norm << (vector ? " vector" : " plain"));
          oxv::simd::ScopedKernelChoice choice(vector);
          // The kind doubles as padding of 0, 1 or 2 pixels. It is multiplied by the pixel size
          // because a 16u step must be a multiple of 2 bytes: w = 5 with kind 1 gives 12.
          Plane<T> p(w, h, int64_t(w + kind) * int64_t(sizeof(T)));
          p.set(img);
          ASSERT_EQ(boundSegments<T>(p.data(), p.step(), {w, h}, b, norm), StatusNoError);
          ASSERT_EQ(p.get(), want);
          EXPECT_TRUE(p.canariesIntact());
        }
      }
    }
}

TEST(BoundSegments, RandomAgainstReference8u) { randomAgainstReference<uint8_t>(); }
TEST(BoundSegments, RandomAgainstReference16u) { randomAgainstReference<uint16_t>(); }

// The kernels by rows: bands that follow one another give one call's
// result, and the row above a band is read, never written.
template <typename T>
void bands() {
  std::mt19937 rng(4);
  const int w = 150, h = 12;
  const T b = T(7);
  for (int kind = 0; kind < 3; ++kind) {
    const std::vector<T> img = labelImage<T>(rng, w, h, b, kind);
    for (int nb : {4, 8}) {
      std::vector<T> want = img;
      lbtest::referenceBoundaries<T>(want, w, 0, h, b, nb);
      for (int split : {1, 2, 5, 11}) {
        for (bool vector : {false, true}) {
          SCOPED_TRACE(testing::Message() << "kind " << kind << " nb " << nb << " split " << split
                                          << (vector ? " vector" : " plain"));
          oxv::simd::ScopedKernelChoice choice(vector);
          std::vector<T> got = img;
          using namespace oxv::boundaries;
          // Picks the kernel by neighbour count instead of norm. end is exclusive, and the step is
          // counted in pixels, not bytes: the 16u call passes 150 for rows of 300 bytes.
          auto kernel = [&](int32_t first, int32_t end) {
            if constexpr (sizeof(T) == 1) {
              (nb == 4 ? boundSegmentsNb4_8u_C1IR : boundSegmentsNb8_8u_C1IR)(got.data(), w, w, b,
                                                                              first, end);
            } else {
              (nb == 4 ? boundSegmentsNb4_16u_C1IR : boundSegmentsNb8_16u_C1IR)(got.data(), w, w,
                                                                                b, first, end);
            }
          };
          // The upper band must run first. The lower one reads row split - 1 as already processed,
          // and a pixel that became the boundary there no longer counts for the pixels below it;
          // in the other order they would be compared with its old label.
          kernel(0, split);
          // The second band alone: the row above it is not written.
          const std::vector<T> rowAbove(got.begin() + (split - 1) * w, got.begin() + split * w);
          kernel(split, h);
          EXPECT_EQ(std::vector<T>(got.begin() + (split - 1) * w, got.begin() + split * w),
                    rowAbove);
          EXPECT_EQ(got, want);
          // An empty band writes nothing.
          kernel(h, h);
          // A first row above the end counts as an empty band too.
          kernel(5, 3);
          EXPECT_EQ(got, want);
        }
      }
    }
  }
}

TEST(BoundSegments, Bands8u) { bands<uint8_t>(); }
TEST(BoundSegments, Bands16u) { bands<uint16_t>(); }

// The plain and vector rows on one image, row by row from random states.
TEST(BoundSegments, PlainAndVectorRowsAgree) {
  std::mt19937 rng(9);
  for (int trial = 0; trial < 40; ++trial) {
    const int w = 2 + int(rng() % 300), h = 2 + int(rng() % 4);
    // The boundary value 3 is also a label that labelImage can draw, so these images can hold many
    // boundary pixels from the start, not just the one in 40 put in as noise.
    const std::vector<uint8_t> img = labelImage<uint8_t>(rng, w, h, 3, trial % 3);
    for (int nb : {4, 8}) {
      std::vector<uint8_t> a = img, c = img;
      if (nb == 4) {
        oxv::boundaries::plainBoundRowsNb4_8u(a.data(), w, w, 3, 0, h);
        oxv::boundaries::vectorBoundRowsNb4_8u(c.data(), w, w, 3, 0, h);
      } else {
        oxv::boundaries::plainBoundRowsNb8_8u(a.data(), w, w, 3, 0, h);
        oxv::boundaries::vectorBoundRowsNb8_8u(c.data(), w, w, 3, 0, h);
      }
      ASSERT_EQ(a, c) << "width " << w << " nb " << nb;
    }
  }
}

}  // namespace
