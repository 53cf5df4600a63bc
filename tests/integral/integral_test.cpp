// Integral, squared and tilted integral images: worked values, brute-force
// references, the float grouping to the bit, checks and their order, outputs
// that overlap, vector kernels against the plain ones, and OpenCV where it
// is found.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "fake_core.h"
#include "frame/simd.h"
#include "guarded.h"
#include "integral/integral_kernels.h"
#include "mxcsr.h"
#include "oxvcv.h"

#ifdef OXV_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using oxvtest::GuardedPlane;

// Builds a destination with extra more columns and rows than the source, 1 for upright integrals
// and 2 for tilted ones. The step handed on is in bytes while pad counts elements, so any padding
// keeps the step a multiple of the element size: w = 37, extra = 1, pad = 2 for int32_t gives 40 *
// 4 = 160 bytes.
template <typename T>
GuardedPlane<T> outputPlane(int w, int h, int extra, int pad = 0) {
  return GuardedPlane<T>(w + extra, h + extra, 1, (w + extra + pad) * sizeof(T));
}

// The fixed seed makes each run see the same pixels. By default the step is three bytes wider than
// the row, so a kernel that walks the source as if it were packed reads the wrong pixels from the
// second row on. Values are drawn from 0 to maxValue inclusive.
GuardedPlane<uint8_t> randomImage(int w, int h, uint32_t seed, int maxValue = 255, int pad = 3) {
  GuardedPlane<uint8_t> img(w, h, 1, w + pad);
  std::mt19937 rng(seed);
  img.fill([&](int64_t, int64_t, int) { return rng() % (maxValue + 1); });
  return img;
}

// ---- worked values ------------------------------------------------------------------

TEST(Integral, OnePixel) {
  const uint8_t s = 7;
  int32_t i32[4];
  // A 1 x 1 source fills a 2 x 2 plane, hence the step of 8 bytes. The start value 5 stands alone
  // in row 0 and column 0, and the one entry with a pixel above and to the left is 5 + 7 = 12.
  ASSERT_EQ(oxviIntegral_8u32s_C1R(&s, 1, i32, 8, {1, 1}, 5), StatusNoError);
  EXPECT_EQ(i32[0], 5);
  EXPECT_EQ(i32[1], 5);
  EXPECT_EQ(i32[2], 5);
  EXPECT_EQ(i32[3], 12);
  float f32[4];
  const float sf = -2.5f;
  ASSERT_EQ(oxviIntegral_32f_C1R(&sf, 4, f32, 8, {1, 1}), StatusNoError);
  EXPECT_EQ(f32[0], 0.0f);
  EXPECT_EQ(f32[1], 0.0f);
  EXPECT_EQ(f32[2], 0.0f);
  EXPECT_EQ(f32[3], -2.5f);
  int32_t t[9];
  ASSERT_EQ(oxviTiltedIntegral_8u32s_C1R(&s, 1, t, 12, {1, 1}, 2), StatusNoError);
  // The tilted plane is 3 x 3. Index 7 is row 2, column 1, the one entry the pixel reaches: 2 + 7
  // = 9. The rest hold the start value 2.
  const int32_t wantT[9] = {2, 2, 2, 2, 2, 2, 2, 9, 2};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t[i], wantT[i]) << i;
  float tf[9];
  double tq[9];
  ASSERT_EQ(oxviTiltedSqrIntegral_8u32f64f_C1R(&s, 1, tf, 12, tq, 24, {1, 1}, 0.0f, 0.0),
            StatusNoError);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(tf[i], i == 7 ? 7.0f : 0.0f);
    EXPECT_EQ(tq[i], i == 7 ? 49.0 : 0.0);
  }
}

TEST(Integral, AllOnesGivesRowTimesColumn) {
  // 37 columns are four groups of eight and a tail of five, so both parts of a row are covered.
  // The largest entry is 9 * 37 = 333, which a float holds exactly, so all three planes can be
  // compared with ==.
  const int w = 37, h = 9;
  GuardedPlane<uint8_t> src(w, h, 1);
  src.fill([](int64_t, int64_t, int) { return 1; });
  auto i32 = outputPlane<int32_t>(w, h, 1, 2);
  auto f32 = outputPlane<float>(w, h, 1);
  auto q64 = outputPlane<double>(w, h, 1);
  ASSERT_EQ(oxviIntegral_8u32s_C1R(src.data(), src.step32(), i32.data(), i32.step32(), {w, h}, 0),
            StatusNoError);
  ASSERT_EQ(oxviSqrIntegral_8u32f64f_C1R(src.data(), src.step32(), f32.data(), f32.step32(),
                                         q64.data(), q64.step32(), {w, h}, 0.0f, 0.0),
            StatusNoError);
  EXPECT_TRUE(i32.canariesIntact());
  for (int r = 0; r <= h; ++r)
    for (int c = 0; c <= w; ++c) {
      EXPECT_EQ(i32.at(c, r), r * c);
      EXPECT_EQ(f32.at(c, r), float(r * c));
      EXPECT_EQ(q64.at(c, r), double(r * c));
    }
}

// 3 x 2 source, rows 1 2 3 and 4 5 6.
TEST(Integral, TiltedThreeByTwo) {
  const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  int32_t t[20], q[20];
  ASSERT_EQ(oxviTiltedSqrIntegral_8u32s_C1R(src, 3, t, 20, q, 20, {3, 2}, 0, 0), StatusNoError);
  // The plane is 5 x 4 and its first two rows hold the start value. Row 2 adds neighbouring pixels
  // of the first source row: 1 + 2 = 3, 2 + 3 = 5, then 3 alone. Inner entries of row 3 add both
  // diagonal neighbours above and two new pixels, so column 1 is 0 + 5 + 4 + 5 = 14. Columns 0 and
  // 4 take over their one diagonal neighbour, 3 and 3.
  const int32_t wantT[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 3, 0, 3, 14, 17, 11, 3};
  // The same steps on squared pixels: row 2 starts with 1 + 4 = 5 and 4 + 9 = 13, and row 3,
  // column 1 is 0 + 13 + 16 + 25 = 54.
  const int32_t wantQ[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 13, 9, 0, 5, 54, 75, 49, 9};
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(t[i], wantT[i]) << i;
    EXPECT_EQ(q[i], wantQ[i]) << i;
  }
  // One column: pixels 3 over 9.
  const uint8_t col[2] = {3, 9};
  int32_t tc[12];
  ASSERT_EQ(oxviTiltedIntegral_8u32s_C1R(col, 1, tc, 12, {1, 2}, 0), StatusNoError);
  // With one source column only the middle output column takes in pixels. Row 3 there is 9 and not
  // 12, because its diagonal neighbours in row 2 are both 0; the 3 moves out to columns 0 and 2
  // instead.
  const int32_t wantC[12] = {0, 0, 0, 0, 0, 0, 0, 3, 0, 3, 9, 3};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(tc[i], wantC[i]) << i;
}

// A single pixel: at column 0 it reaches every other column from the left
// edge; at column 3 of a 7-wide region it widens by one column per row.
TEST(Integral, TiltedSinglePixelPatterns) {
  const int w = 7, h = 8;
  for (int col : {0, 3}) {
    GuardedPlane<uint8_t> src(w, h, 1);
    src.fill([&](int64_t x, int64_t y, int) { return x == col && y == 0 ? 1 : 0; });
    auto t = outputPlane<int32_t>(w, h, 2);
    ASSERT_EQ(oxviTiltedIntegral_8u32s_C1R(src.data(), src.step32(), t.data(), t.step32(), {w, h},
                                           0),
              StatusNoError);
    // Starts at row 2, the first one a source pixel can reach; k below counts the rows from there.
    for (int r = 2; r < h + 2; ++r)
      for (int c = 0; c < w + 2; ++c) {
        int want;
        if (col == 0) {
          // Row 2: column 1; row 3: 0 and 2; row 4: 1 and 3; ...
          const int k = r - 2;
          // The parity term gives the chequered pattern and c <= k + 1 its growing right edge. For
          // k = 1 this accepts columns 0 and 2, for k = 2 columns 1 and 3.
          want = (c <= k + 1 && (c + k + 1) % 2 == 0) ? 1 : 0;
        } else {
          const int k = r - 2;  // columns 3 - k .. 4 + k, all from row 6
          want = (c >= col - k && c <= col + 1 + k) ? 1 : 0;
        }
        EXPECT_EQ(t.at(c, r), want) << col << " r" << r << " c" << c;
      }
  }
}

// ---- against brute force -------------------------------------------------------------

TEST(Integral, IntegerPlanesAgainstBruteForce) {
  // Widths lie below, at and above a group of eight, with and without a tail, and the heights go
  // down to a single row.
  for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {8, 2}, {17, 5}, {40, 7}, {100, 3}}) {
    auto src = randomImage(w, h, w * 31 + h);
    auto i32 = outputPlane<int32_t>(w, h, 1, 1);
    auto q32 = outputPlane<int32_t>(w, h, 1, 3);
    auto q64 = outputPlane<double>(w, h, 1, 1);
    auto i32b = outputPlane<int32_t>(w, h, 1);
    // Different start values for the two planes, one of them negative, show up a mix-up between
    // them. The sum plane is produced by both calls and must come out the same whichever type the
    // squares have.
    ASSERT_EQ(oxviSqrIntegral_8u32s_C1R(src.data(), src.step32(), i32.data(), i32.step32(),
                                        q32.data(), q32.step32(), {w, h}, -3, 11),
              StatusNoError);
    ASSERT_EQ(oxviSqrIntegral_8u32s64f_C1R(src.data(), src.step32(), i32b.data(), i32b.step32(),
                                           q64.data(), q64.step32(), {w, h}, -3, 0.5),
              StatusNoError);
    EXPECT_TRUE(i32.canariesIntact() && q32.canariesIntact() && q64.canariesIntact());
    for (int r = 0; r <= h; ++r)
      for (int c = 0; c <= w; ++c) {
        // For r = 0 or c = 0 the loops add nothing, so the same comparison also checks that the
        // border holds the bare start value. The largest square sum, 300 * 255 * 255 = 19507500,
        // fits in int32_t and is exact in a double.
        int64_t s = 0, q = 0;
        for (int y = 0; y < r; ++y)
          for (int x = 0; x < c; ++x) s += src.at(x, y), q += src.at(x, y) * src.at(x, y);
        EXPECT_EQ(i32.at(c, r), s - 3);
        EXPECT_EQ(i32b.at(c, r), s - 3);
        EXPECT_EQ(q32.at(c, r), q + 11);
        EXPECT_EQ(q64.at(c, r), double(q) + 0.5);
      }
  }
}

// Every four-entry combination of the tilted planes is the sum over the
// 2ab pixels of its tilted rectangle.
TEST(Integral, TiltedRectanglesAgainstBruteForce) {
  const int w = 11, h = 9;
  auto src = randomImage(w, h, 5);
  auto t = outputPlane<int32_t>(w, h, 2);
  auto q = outputPlane<double>(w, h, 2);
  auto tf = outputPlane<float>(w, h, 2);
  auto qi = outputPlane<int32_t>(w, h, 2);
  ASSERT_EQ(oxviTiltedSqrIntegral_8u32s64f_C1R(src.data(), src.step32(), t.data(), t.step32(),
                                               q.data(), q.step32(), {w, h}, 4, 1.0),
            StatusNoError);
  ASSERT_EQ(oxviTiltedSqrIntegral_8u32f64f_C1R(src.data(), src.step32(), tf.data(), tf.step32(),
                                               q.data(), q.step32(), {w, h}, 4.0f, 1.0),
            StatusNoError);
  ASSERT_EQ(oxviTiltedSqrIntegral_8u32s_C1R(src.data(), src.step32(), t.data(), t.step32(),
                                            qi.data(), qi.step32(), {w, h}, 4, 1),
            StatusNoError);
  // Pixels outside the source count as zero, which lets a tilted rectangle hang over the image
  // border and still have a defined sum.
  auto pix = [&](int r, int c) { return (r >= 0 && r < h && c >= 0 && c < w) ? src.at(c, r) : 0; };
  int checked = 0;
  // Walks all rectangles whose four corners lie inside the plane: top (R0, C0), right corner a
  // steps down and to the right, left corner b steps down and to the left, bottom a + b rows down.
  // The bounds on a and b keep at() within the plane.
  for (int R0 = 0; R0 < h + 2; ++R0)
    for (int C0 = 0; C0 < w + 2; ++C0)
      for (int a = 1; R0 + a < h + 2 && C0 + a < w + 2; ++a)
        for (int b = 1; R0 + a + b < h + 2 && C0 - b >= 0 && C0 + a - b < w + 2; ++b) {
          int64_t s = 0, s2 = 0;
          // Each step (u, v) covers two side by side pixels, so a * b steps give the 2ab pixels.
          // With R0 = 0, C0 = 1, a = b = 1 the pair is columns 0 and 1 of source row 0, which is
          // just what plane row 2, column 1 holds.
          for (int u = 0; u < a; ++u)
            for (int v = 0; v < b; ++v) {
              const int r = R0 + u + v;  // source row of the pair
              const int c0 = C0 - 1 + u - v, c1 = C0 + u - v;
              const int p0 = pix(r, c0), p1 = pix(r, c1);
              s += p0 + p1;
              s2 += p0 * p0 + p1 * p1;
            }
          // Two corners are added and two subtracted, so the start values 4 and 1 cancel and the
          // result can be compared with the bare pixel sum.
          auto comb = [&](auto& pl) {
            return pl.at(C0, R0) - pl.at(C0 + a, R0 + a) - pl.at(C0 - b, R0 + b) +
                   pl.at(C0 + a - b, R0 + a + b);
          };
          ASSERT_EQ(comb(t), s) << R0 << " " << C0 << " " << a << " " << b;
          ASSERT_EQ(comb(qi), s2);
          ASSERT_EQ(comb(q), double(s2));
          // At most 99 pixels of 255 are summed, far below 2^24, so the float plane is exact here
          // and its order of additions does not matter.
          ASSERT_EQ(comb(tf), float(s));
          ++checked;
        }
  // Keeps the test from passing with loop bounds that leave no rectangles to compare.
  EXPECT_GT(checked, 100);
}

// ---- float grouping ------------------------------------------------------------------

// The model of the float running sums: groups of eight from the row start.
std::vector<float> floatRowModel(const std::vector<float>& px) {
  // Returns the running sums of one row without the row above; the caller adds that. Float
  // addition is not associative, so the model has to add in the same order as the kernels to match
  // them to the bit.
  std::vector<float> r(px.size());
  float carry = 0.0f;
  size_t x = 0;
  for (; x + 8 <= px.size(); x += 8) {
    float g[8];
    for (int i = 0; i < 8; ++i) g[i] = px[x + i];
    // The order of additions within a group comes from the kernels' own helper, so the model
    // follows it there rather than restating it.
    oxv::integral::prefix8(g);
    // The carry is added to each finished prefix of the group, not threaded through the pixels.
    // That is one rounding against the carry per output, and only the last output of the group
    // becomes the next carry.
    for (int i = 0; i < 8; ++i) r[x + i] = carry + g[i];
    carry = r[x + 7];
  }
  // The remaining pixels, fewer than eight, are added one by one, so rows shorter than eight are
  // plain left-to-right sums.
  for (; x < px.size(); ++x) r[x] = carry = carry + px[x];
  return r;
}

TEST(Integral, EightBitRowPastTwoToThe24) {
  // 65800 is 8225 full groups. The sum of 65793 pixels of 255 is 16777215 = 2^24 - 1, so the last
  // pixels of the row lie where neighbouring floats are 2 apart and odd sums must be rounded.
  const int w = 65800;
  GuardedPlane<uint8_t> src(w, 1, 1);
  src.fill([](int64_t, int64_t, int) { return 255; });
  auto f = outputPlane<float>(w, 1, 1);
  ASSERT_EQ(oxviIntegral_8u32f_C1R(src.data(), src.step32(), f.data(), f.step32(), {w, 1}, 0.0f),
            StatusNoError);
  // Carry plus the exact group sum, rounded once per pixel of the group.
  float carry = 0.0f;
  bool differsFromPerPixel = false;
  float perPixel = 0.0f;
  for (int x = 0; x < w; ++x) {
    const int i = x % 8;
    // The first branch is a pixel in a full group: the group sum, at most 2040, is exact and only
    // the addition to the carry rounds. The second is for a tail pixel and adds a single 255.
    const float want = (x / 8) * 8 + 8 <= w ? carry + float(255 * (i + 1)) : carry + 255.0f;
    ASSERT_EQ(f.at(x + 1, 1), want) << x;
    // Within a full group the carry must stay fixed until the eighth pixel; in a tail it moves on
    // with each pixel.
    if (i == 7 || (x / 8) * 8 + 8 > w) carry = want;
    perPixel += 255.0f;
    differsFromPerPixel |= perPixel != want;
  }
  // Shows that the row is long enough to tell the two orders apart. At x = 65797 the group sum is
  // 16776960 + 1530 = 16778490, while adding pixel by pixel has already rounded three times and
  // arrives at 16778492.
  EXPECT_TRUE(differsFromPerPixel);
}

TEST(Integral, FloatRowsFollowTheGrouping) {
  std::mt19937 rng(9);
  for (int w : {1, 7, 8, 9, 16, 23, 64, 100}) {
    const int h = 3;
    GuardedPlane<float> src(w, h, 1, 4 * w + 4);
    src.fill([&](int64_t, int64_t, int) {
      // Values from -1000 to 1000 scaled by 2^-20 up to 2^19: the wide spread of exponents makes
      // most additions round, so a different grouping shows in the last bits.
      return std::ldexp(float(int(rng() % 2001) - 1000), int(rng() % 40) - 20);
    });
    auto out = outputPlane<float>(w, h, 1);
    for (auto mode : oxvtest::kAllRoundingModes) {
      // The mode is set before both the call and the model below, as the two can only agree to the
      // bit when they round the same way.
      auto scope = oxvtest::ScopedMxcsr::rounding(mode);
      ASSERT_EQ(oxviIntegral_32f_C1R(src.data(), src.step32(), out.data(), out.step32(), {w, h}),
                StatusNoError);
      std::vector<float> above(w + 1, 0.0f);
      bool sequentialDiffers = false;
      for (int y = 0; y < h; ++y) {
        std::vector<float> px(src.row(y), src.row(y) + w);
        const auto r = floatRowModel(px);
        float seq = 0.0f;
        for (int c = 1; c <= w; ++c) {
          // The row's own running sum is finished first and the entry above is added to it last.
          // Adding the pixel to left plus above minus corner would round differently.
          const float want = above[c] + r[c - 1];
          // Compares bytes, since == would let -0.0f pass for 0.0f.
          ASSERT_EQ(std::memcmp(&out.at(c, y + 1), &want, 4), 0) << w << " " << y << " " << c;
          above[c] = want;
          seq += px[c - 1];
          sequentialDiffers |= seq != r[c - 1];
        }
        EXPECT_EQ(out.at(0, y + 1), 0.0f);
      }
      // Proves that the data can tell the grouping from a left-to-right sum. It is asked of long
      // rows only; below eight pixels the two are the same by construction.
      if (w >= 64 && mode == oxvtest::kRoundNearest) EXPECT_TRUE(sequentialDiffers);
    }
  }
}

// ---- bands of rows ------------------------------------------------------------------------

// One two-plane export on untyped planes, start values 7 and -2 (integer
// squares) or 0.25.
template <typename Sum, typename Sqr, auto Fn>
StatusCode twoPlanes(const uint8_t* s, int ss, void* a, int as, void* b, int bs, ImageSize r) {
  // The exports differ in their plane types, so Fn is a template argument and the planes arrive as
  // void pointers. That gives each instance the same signature, and one table can hold them all.
  return Fn(s, ss, static_cast<Sum*>(a), as, static_cast<Sqr*>(b), bs, r, Sum(7),
            std::is_integral_v<Sqr> ? Sqr(-2) : Sqr(0.25));
}

// Calls with two planes run them in bands of rows sized from the cache
// query: bands of one row, of a few rows, of the whole image, and a failing
// query give the same bytes, and nothing between the rows is written.
TEST(Integral, TwoPlaneBandsAlike) {
  using oxvtest::FakeCache;
  // Both planes of one call as bytes; `tilted` planes have two extra rows
  // and columns.
  struct Call {
    const char* what;
    bool tilted;
    int sumBytes, sqrBytes;
    // Steps are in bytes, like those of the exports themselves.
    StatusCode (*run)(const uint8_t*, int, void*, int, void*, int, ImageSize);
  };
  const Call calls[] = {
      {"8u32s", false, 4, 4, twoPlanes<int32_t, int32_t, oxviSqrIntegral_8u32s_C1R>},
      {"8u32s64f", false, 4, 8, twoPlanes<int32_t, double, oxviSqrIntegral_8u32s64f_C1R>},
      {"8u32f64f", false, 4, 8, twoPlanes<float, double, oxviSqrIntegral_8u32f64f_C1R>},
      {"tilted 8u32s", true, 4, 4, twoPlanes<int32_t, int32_t, oxviTiltedSqrIntegral_8u32s_C1R>},
      {"tilted 8u32s64f", true, 4, 8,
       twoPlanes<int32_t, double, oxviTiltedSqrIntegral_8u32s64f_C1R>},
      {"tilted 8u32f64f", true, 4, 8, twoPlanes<float, double, oxviTiltedSqrIntegral_8u32f64f_C1R>},
  };
  for (auto [w, h] : {std::pair{37, 29}, {70, 11}, {9, 1}}) {
    auto src = randomImage(w, h, 3 * w + h);
    for (const Call& c : calls) {
      const int e = c.tilted ? 2 : 1;
      // Bytes of one row of the source and both planes: a fake cache of 4k
      // of them gives bands of k rows (the bands take a quarter of it).
      const int32_t row = w + (w + e) * (c.sumBytes + c.sqrBytes);
      // In order: a failing query, a size of zero, then bands of one row, two rows with 3 bytes
      // left over, three rows and seven rows, and last a cache large enough for the whole image.
      // With 29 or 11 rows, bands of two, three and seven leave a shorter last band.
      const FakeCache caches[] = {{-1, 0}, {0, 0}, {0, 4 * row}, {0, 8 * row + 3},
                                  {0, 12 * row}, {0, 28 * row}, {0, 0x7FFFFFFF}};
      std::vector<uint8_t> want;
      for (const FakeCache& cache : caches) {
        oxvtest::ScopedFakeCache scoped(cache);
        // The planes are handled as bytes so one comparison serves all type pairs. Their padding
        // is a whole number of elements, 3 and 1, which keeps the steps aligned and makes them
        // differ between the two planes.
        GuardedPlane<uint8_t> a((w + e) * c.sumBytes, h + e, 1, (w + e + 3) * c.sumBytes);
        GuardedPlane<uint8_t> b((w + e) * c.sqrBytes, h + e, 1, (w + e + 1) * c.sqrBytes);
        // Reset right before the call, so the count below shows that this very call asked for the
        // cache size; otherwise equal results would say nothing about the bands.
        oxvtest::resetFakeCacheQueries();
        ASSERT_EQ(
            c.run(src.data(), src.step32(), a.data(), a.step32(), b.data(), b.step32(), {w, h}),
            StatusNoError);
        EXPECT_GT(oxvtest::fakeCacheQueries(), 0) << c.what;
        EXPECT_TRUE(a.canariesIntact() && b.canariesIntact()) << c.what << " " << cache.sizeBytes;
        std::vector<uint8_t> got = a.pixels();
        const std::vector<uint8_t> q = b.pixels();
        got.insert(got.end(), q.begin(), q.end());
        // The first entry, the failing query, sets the reference; each later cache size must
        // reproduce its bytes in both planes.
        if (want.empty())
          want = got;
        else
          EXPECT_EQ(got, want) << c.what << " " << w << "x" << h << " cache " << cache.sizeBytes;
      }
    }
  }
}

// ---- vector against plain ---------------------------------------------------------------

TEST(Integral, VectorKernelsMatchPlain) {
  using namespace oxv::integral;
  const IntegralRowKernels* v = vectorIntegralRowKernels();
  if (v == nullptr) GTEST_SKIP() << "no vector kernels on this processor";
  const IntegralRowKernels& p = plainIntegralRowKernels();
  std::mt19937 rng(17);
  // Lengths just below, at and above 8, 16 and 32 exercise the vector loops with no tail, a short
  // tail and a nearly full one.
  for (int n : {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 64, 101}) {
    std::vector<uint8_t> s8(n);
    std::vector<float> s32(n), a32(n + 2), b32(n + 2), o1(n + 2), o2(n + 2);
    std::vector<int32_t> ai(n + 2), bi(n + 2), i1(n + 2), i2(n + 2);
    std::vector<double> ad(n + 2), bd(n + 2), d1(n + 2), d2(n + 2);
    // 1e-40f is subnormal and 3e38f is close enough to the largest float that adding two of them
    // overflows to infinity. Once a NaN or an infinity enters a row, it must spread in the same
    // way in both kernels.
    const float specials[] = {-0.0f, 0.0f, NAN, INFINITY, -INFINITY, 1e-40f, 3e38f, -1.5f};
    for (int i = 0; i < n; ++i) {
      s8[i] = rng();
      s32[i] = i % 5 == 4 ? specials[rng() % 8] : std::ldexp(float(int(rng() % 999) - 499), -5);
    }
    for (int i = 0; i < n + 2; ++i) {
      a32[i] = float(rng() % 100000) * 0.37f;
      b32[i] = float(rng() % 100000) * 0.11f;
      // Drawn from the whole int32_t range, so sums pass its ends and the kernels must agree there
      // too.
      ai[i] = int32_t(rng());
      bi[i] = int32_t(rng());
      // Whole numbers this small keep each double sum exact, also with the start value 0.25, so ==
      // is enough and the rounding mode has no influence.
      ad[i] = double(rng() % 1000000);
      bd[i] = double(rng() % 1000000);
    }
    for (auto mode : oxvtest::kAllRoundingModes) {
      auto scope = oxvtest::ScopedMxcsr::rounding(mode);
      p.sum8u32s(s8.data(), ai.data(), i1.data(), n, 9);
      v->sum8u32s(s8.data(), ai.data(), i2.data(), n, 9);
      EXPECT_EQ(i1, i2) << n;
      p.sqr8u32s(s8.data(), ai.data(), i1.data(), n, 9);
      v->sqr8u32s(s8.data(), ai.data(), i2.data(), n, 9);
      EXPECT_EQ(i1, i2) << n;
      p.sqr8u64f(s8.data(), ad.data(), d1.data(), n, 0.25);
      v->sqr8u64f(s8.data(), ad.data(), d2.data(), n, 0.25);
      EXPECT_EQ(d1, d2) << n;
      p.sum8u32f(s8.data(), a32.data(), o1.data(), n, 1.5f);
      v->sum8u32f(s8.data(), a32.data(), o2.data(), n, 1.5f);
      // The upright kernels write n + 1 outputs, the start value and one per pixel; the tilted
      // ones further down are compared over n + 2.
      EXPECT_EQ(std::memcmp(o1.data(), o2.data(), 4 * (n + 1)), 0) << n;
      p.sum32f(s32.data(), a32.data(), o1.data(), n, -0.0f);
      v->sum32f(s32.data(), a32.data(), o2.data(), n, -0.0f);
      // Needs a byte comparison: a NaN is not equal to itself, and the start value -0.0f makes the
      // sign of zero part of the result.
      EXPECT_EQ(std::memcmp(o1.data(), o2.data(), 4 * (n + 1)), 0) << n << " mode " << mode;
      p.tilted32s(s8.data(), ai.data(), bi.data(), i1.data(), n);
      v->tilted32s(s8.data(), ai.data(), bi.data(), i2.data(), n);
      EXPECT_EQ(i1, i2) << n;
      p.tiltedSqr32s(s8.data(), ai.data(), bi.data(), i1.data(), n);
      v->tiltedSqr32s(s8.data(), ai.data(), bi.data(), i2.data(), n);
      EXPECT_EQ(i1, i2) << n;
      p.tilted32f(s8.data(), a32.data(), b32.data(), o1.data(), n);
      v->tilted32f(s8.data(), a32.data(), b32.data(), o2.data(), n);
      EXPECT_EQ(std::memcmp(o1.data(), o2.data(), 4 * (n + 2)), 0) << n;
      p.tiltedSqr64f(s8.data(), ad.data(), bd.data(), d1.data(), n);
      v->tiltedSqr64f(s8.data(), ad.data(), bd.data(), d2.data(), n);
      EXPECT_EQ(d1, d2) << n;
    }
  }
}

// Upright row kernels at every output alignment within a 64-byte line, on
// rows up to and past the width where 8u float sums stop being exact
// integers (bright rows: sums pass 2^24 after 65793 pixels), against the
// plain kernels (the f64 squares on rows above that need a rounding, under
// every rounding mode); nothing after the row's n + 1 outputs is written.
TEST(Integral, VectorRowsAtEveryAlignmentMatchPlain) {
  using namespace oxv::integral;
  const IntegralRowKernels* v = vectorIntegralRowKernels();
  if (v == nullptr) GTEST_SKIP() << "no vector kernels on this processor";
  const IntegralRowKernels& p = plainIntegralRowKernels();
  std::mt19937 rng(23);
  struct Row {
    int n;
    int minValue;  // pixels drawn from [minValue, 255]
  };
  const Row rows[] = {{16, 0},  {31, 0},   {32, 0},      {33, 0},      {47, 0},
                      {48, 200}, {63, 0},  {640, 0},     {1001, 250},  {65793, 255},
                      {65794, 255}, {70001, 254}};
  const int kSentinels = 16;
  for (const Row& row : rows) {
    const int n = row.n;
    std::vector<uint8_t> s8(n);
    // The modulus turns into 1 for a minValue of 255, which makes the row all 255; a minValue of
    // 200 draws from 200 to 255.
    for (auto& x : s8) x = uint8_t(row.minValue + rng() % (256 - row.minValue));
    // The 16 spare elements let the row above be read from any offset up to 15 without leaving the
    // vector.
    std::vector<int32_t> ai(n + 1 + 16);
    std::vector<float> af(n + 1 + 16);
    for (auto& x : ai) x = int32_t(rng());
    for (auto& x : af) x = float(rng() % 1000000) * 0.37f;
    std::vector<double> ad(n + 1 + 16);
    // The fractional factor fills the low bits, so adding a square has to round and the result
    // depends on the mode and on the order of additions.
    for (auto& x : ad) x = double(rng()) * 1234.567;
    // Sixteen steps of 4 bytes move an int32_t or float output through all its positions in a
    // 64-byte line, wherever the vector happens to start.
    for (int offset = 0; offset < 16; ++offset) {
      // Both buffers start with the same fill, so comparing them whole also covers the elements in
      // front of the offset and those after the row.
      std::vector<int32_t> i1(n + 1 + offset + kSentinels, 77), i2 = i1;
      std::vector<float> f1(n + 1 + offset + kSentinels, -3.0f), f2 = f1;
      const int32_t* a = ai.data() + offset;
      p.sum8u32s(s8.data(), a, i1.data() + offset, n, 4);
      v->sum8u32s(s8.data(), a, i2.data() + offset, n, 4);
      EXPECT_EQ(i1, i2) << n << " at " << offset;
      p.sqr8u32s(s8.data(), a, i1.data() + offset, n, -4);
      v->sqr8u32s(s8.data(), a, i2.data() + offset, n, -4);
      EXPECT_EQ(i1, i2) << n << " at " << offset;
      p.sum8u32f(s8.data(), af.data() + offset, f1.data() + offset, n, 0.5f);
      v->sum8u32f(s8.data(), af.data() + offset, f2.data() + offset, n, 0.5f);
      EXPECT_EQ(std::memcmp(f1.data(), f2.data(), 4 * f1.size()), 0) << n << " at " << offset;
      for (auto mode : oxvtest::kAllRoundingModes) {
        auto scope = oxvtest::ScopedMxcsr::rounding(mode);
        // Filled afresh for each mode, so results of the mode before cannot hide an output that
        // was left unwritten.
        std::vector<double> d1(n + 1 + offset + kSentinels, -5.0), d2 = d1;
        p.sqr8u64f(s8.data(), ad.data() + offset, d1.data() + offset, n, 0.1);
        v->sqr8u64f(s8.data(), ad.data() + offset, d2.data() + offset, n, 0.1);
        EXPECT_EQ(std::memcmp(d1.data(), d2.data(), 8 * d1.size()), 0)
            << n << " at " << offset << " mode " << mode;
        for (int k = 0; k < kSentinels; ++k) EXPECT_EQ(d2[n + 1 + offset + k], -5.0);
      }
      // Checked against the fill value as well, because two kernels that overrun the row in the
      // same way would still compare equal above.
      for (int k = 0; k < kSentinels; ++k) {
        EXPECT_EQ(i2[n + 1 + offset + k], 77);
        EXPECT_EQ(f2[n + 1 + offset + k], -3.0f);
      }
      if (n > 1000 && offset > 2) break;  // wide rows: a few alignments suffice
    }
  }
}

// Negative zeros through the whole 32f integral under every rounding mode.
TEST(Integral, NegativeZeroRowsAlike) {
  const int w = 20, h = 2;
  GuardedPlane<float> src(w, h, 1);
  // All pixels are zeros, so only signs can differ. Adding +0 and -0 gives -0 when rounding down
  // and +0 in the other modes. 20 columns take the signs through two full groups and a tail of
  // four, and the second row also through the addition of the row above.
  src.fill([](int64_t x, int64_t, int) { return x % 3 == 0 ? -0.0f : (x % 3 == 1 ? 0.0f : -0.0f); });
  for (auto mode : oxvtest::kAllRoundingModes) {
    auto scope = oxvtest::ScopedMxcsr::rounding(mode);
    std::vector<float> a, b;
    for (bool vector : {false, true}) {
      oxv::simd::ScopedKernelChoice choice(vector);
      auto out = outputPlane<float>(w, h, 1);
      ASSERT_EQ(oxviIntegral_32f_C1R(src.data(), src.step32(), out.data(), out.step32(), {w, h}),
                StatusNoError);
      (vector ? b : a) = out.pixels();
    }
    // A value comparison would treat both zeros as equal and see nothing here.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 4 * a.size()), 0) << mode;
  }
}

// ---- checks ------------------------------------------------------------------------------

TEST(Integral, ChecksInOrder) {
  std::vector<uint8_t> s(4096, 1);
  // Backed by doubles so the same memory is aligned for int32_t and float planes; the squares get
  // a vector of their own, which keeps the successful two-plane calls free of overlap.
  std::vector<double> big(4096);
  auto* i32 = reinterpret_cast<int32_t*>(big.data());
  auto* f32 = reinterpret_cast<float*>(big.data());
  // For 10 x 4 the smallest steps are 11 * 4 = 44 bytes for upright and 12 * 4 = 48 for tilted
  // 4-byte planes, and 88 and 96 for planes of doubles. The cases below sit on or just beside
  // these limits.
  const ImageSize roi{10, 4};
  std::vector<double> sqrMem(2048);
  double* q = sqrMem.data();
  auto* qi = reinterpret_cast<int32_t*>(sqrMem.data());
  struct Case {
    const char* what;
    StatusCode got, want;
  };
  // The calls run while the table is built. Cases with two errors fix the order: null pointer,
  // then size, then a step that is too short, then a misaligned one. Short steps of all planes
  // come first: with 46 and 80 the sum step is only misaligned, but the square step is below 88,
  // so the result is StatusStepError.
  const Case cases[] = {
      {"plain ok", oxviIntegral_8u32s_C1R(s.data(), 10, i32, 44, roi, 0), StatusNoError},
      {"null source", oxviIntegral_8u32s_C1R(nullptr, 10, i32, 44, roi, 0), StatusNullPointer},
      {"null before size", oxviIntegral_8u32f_C1R(s.data(), 10, nullptr, 44, {0, 4}, 0),
       StatusNullPointer},
      {"size before step", oxviIntegral_8u32s_C1R(s.data(), 1, i32, 4, {0, 4}, 0), StatusSizeError},
      {"source step", oxviIntegral_8u32s_C1R(s.data(), 9, i32, 44, roi, 0), StatusStepError},
      {"destination 4w+3", oxviIntegral_8u32s_C1R(s.data(), 10, i32, 43, roi, 0), StatusStepError},
      {"destination 4w+6", oxviIntegral_8u32f_C1R(s.data(), 10, f32, 46, roi, 0), StatusStepAlignmentError},
      {"odd source step fine", oxviIntegral_8u32s_C1R(s.data(), 11, i32, 44, roi, 0), StatusNoError},
      {"32f source step 4w+2", oxviIntegral_32f_C1R(f32 + 1000, 42, f32, 44, roi), StatusStepAlignmentError},
      {"32f source step short", oxviIntegral_32f_C1R(f32 + 1000, 39, f32, 44, roi), StatusStepError},
      {"tilted needs 4w+8", oxviTiltedIntegral_8u32s_C1R(s.data(), 10, i32, 44, roi, 0), StatusStepError},
      {"tilted 4w+8", oxviTiltedIntegral_8u32s_C1R(s.data(), 10, i32, 48, roi, 0), StatusNoError},
      {"sqr null with width 0", oxviSqrIntegral_8u32s_C1R(s.data(), 10, i32, 44, nullptr, 44, {0, 4}, 0, 0),
       StatusNullPointer},
      {"zero width with short step", oxviSqrIntegral_8u32s_C1R(s.data(), 0, i32, 0, qi, 0, {0, 4}, 0, 0),
       StatusSizeError},
      {"64f sqr 8w+12", oxviSqrIntegral_8u32s64f_C1R(s.data(), 10, i32, 44, q, 92, roi, 0, 0),
       StatusStepAlignmentError},
      {"32s sqr 8w+12 fine", oxviSqrIntegral_8u32s_C1R(s.data(), 10, i32, 44, qi, 92, roi, 0, 0),
       StatusNoError},
      {"64f sqr short", oxviSqrIntegral_8u32f64f_C1R(s.data(), 10, f32, 44, q, 80, roi, 0, 0),
       StatusStepError},
      {"short before misaligned", oxviSqrIntegral_8u32f64f_C1R(s.data(), 10, f32, 46, q, 80, roi, 0, 0),
       StatusStepError},
      {"tilted T 4w+6", oxviTiltedSqrIntegral_8u32s_C1R(s.data(), 10, i32, 46, qi, 48, roi, 0, 0),
       StatusStepError},
      {"tilted T 4w+10", oxviTiltedSqrIntegral_8u32s_C1R(s.data(), 10, i32, 50, qi, 48, roi, 0, 0),
       StatusStepAlignmentError},
      {"tilted Q 8w+20", oxviTiltedSqrIntegral_8u32s64f_C1R(s.data(), 10, i32, 48, q, 100, roi, 0, 0),
       StatusStepAlignmentError},
      {"tilted Q 8w+20 32s fine", oxviTiltedSqrIntegral_8u32s_C1R(s.data(), 10, i32, 48, qi, 100, roi, 0, 0),
       StatusNoError},
      {"tilted source null before size",
       oxviTiltedSqrIntegral_8u32f64f_C1R(nullptr, 10, f32, 48, q, 96, {0, 1}, 0, 0), StatusNullPointer},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Outputs that share bytes with the source or with each other.
TEST(Integral, OverlappingPlanesRefused) {
  std::vector<float> mem(4096, 1.0f);
  // Source and destination start at the same address, the plain in-place call.
  EXPECT_EQ(oxviIntegral_32f_C1R(mem.data(), 64, mem.data(), 64, {10, 4}), StatusInPlaceNotSupported);
  // The source starts 160 bytes into the destination, inside its third row, which covers bytes 128
  // to 171.
  EXPECT_EQ(oxviIntegral_32f_C1R(mem.data() + 40, 64, mem.data(), 64, {10, 4}),
            StatusInPlaceNotSupported);
  std::vector<uint8_t> s(64, 3);
  auto* i32 = reinterpret_cast<int32_t*>(mem.data());
  // Each plane spans five rows of 48 bytes. The second starts at byte 80, within the second row of
  // the first, which covers bytes 48 to 91.
  EXPECT_EQ(oxviSqrIntegral_8u32s_C1R(s.data(), 10, i32, 48, i32 + 20, 48, {10, 4}, 0, 0),
            StatusInPlaceNotSupported);
  // At byte 1200 the second plane begins well after the first one ends, so the same call succeeds;
  // only the distance has changed.
  EXPECT_EQ(oxviSqrIntegral_8u32s_C1R(s.data(), 10, i32, 48, i32 + 300, 48, {10, 4}, 0, 0),
            StatusNoError);
  auto* bytes = reinterpret_cast<uint8_t*>(mem.data());
  // The source bytes 100 to 139 lie wholly inside the third row of the tilted plane, bytes 96 to
  // 143, although neither start nor end coincides.
  EXPECT_EQ(oxviTiltedIntegral_8u32s_C1R(bytes + 100, 10, i32, 48, {10, 4}, 0),
            StatusInPlaceNotSupported);
}

#ifdef OXV_HAVE_OPENCV
TEST(Integral, OpenCvAgrees) {
  // An odd width leaves one pixel after 40 groups of eight. Even an all-white image of this size
  // sums to 321 * 57 * 255 = 4665735, below 2^24, so the two libraries may add floats in different
  // orders and still agree.
  const int w = 321, h = 57;
  cv::Mat img(h, w, CV_8UC1);
  cv::randu(img, 0, 256);
  cv::Mat sum, sq, sumF, sqD;
  cv::integral(img, sum, sq, CV_32S, CV_64F);
  cv::integral(img, sumF, sqD, CV_32F, CV_64F);
  cv::Mat ours(h + 1, w + 1, CV_32S), oursQ(h + 1, w + 1, CV_64F), oursF(h + 1, w + 1, CV_32F);
  ASSERT_EQ(oxviSqrIntegral_8u32s64f_C1R(img.data, int(img.step), ours.ptr<int32_t>(),
                                         int(ours.step), oursQ.ptr<double>(), int(oursQ.step),
                                         {w, h}, 0, 0.0),
            StatusNoError);
  ASSERT_EQ(oxviIntegral_8u32f_C1R(img.data, int(img.step), oursF.ptr<float>(), int(oursF.step),
                                   {w, h}, 0.0f),
            StatusNoError);
  // The infinity norm is the largest absolute difference, so 0.0 means that each entry is equal,
  // the zero row and column included.
  EXPECT_EQ(cv::norm(ours, sum, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(oursQ, sq, cv::NORM_INF), 0.0);
  // Below 2^24 every float sum is exact on both sides.
  EXPECT_EQ(cv::norm(oursF, sumF, cv::NORM_INF), 0.0);
}
#endif

}  // namespace
